#pragma once

#include "nfe/TiposMotor.h"

#include <QByteArray>
#include <QString>

// What the engine settings hand to the security layer the moment they change,
// so the layer never works with stale certificate or transport choices.
class iCamadaSeguranca {
public:
    virtual ~iCamadaSeguranca() = default;
    virtual void setSSLLib(TSSLLib aValor) = 0; // sets the three parts too
    virtual void setSSLCryptLib(TSSLCryptLib aValor) = 0;
    virtual void setSSLHttpLib(TSSLHttpLib aValor) = 0;
    virtual void setSSLXmlSignLib(TSSLXmlSignLib aValor) = 0;
    virtual void setTimeOut(int aMs) = 0;
    virtual void setTimeOutPorThread(bool aValor) = 0;
    virtual void setSSLType(TSSLType aValor) = 0;
    virtual void setNumeroSerie(const QString& aValor) = 0;
    virtual void setSenha(const QString& aValor) = 0; // clear text, in memory only
    virtual void setArquivoPFX(const QString& aValor) = 0;
    virtual void setDadosPFX(const QByteArray& aValor) = 0;
    virtual void setURLPFX(const QString& aValor) = 0;
    virtual void setVerificarValidade(bool aValor) = 0;
    virtual void DescarregarCertificado() = 0;
};
