#pragma once

#include "core/Erro.h"
#include "nfe/Certificado/DFeSSL.h"

#include <QByteArray>
#include <QString>

#include <memory>

// A time-out of the transport ("Connection Time Out" ...): the web services re-raise it
// where other transport failures only fail the run.
class ETempoEsgotadoHttp : public EKardoException {
public:
    using EKardoException::EKardoException;
};

struct TRequisicaoHttp {
    QString Url;
    QByteArray Corpo;   // sent as is: POST, or GET when empty
    QString SoapAction; // "SOAPAction: \"<action>\"" when not empty
    QString ContentType = QStringLiteral("application/soap+xml; charset=utf-8");
    QString Authorization; // header when not empty
};

struct TRespostaHttp {
    int HttpStatus = 0;
    QByteArray Corpo;
};

// HTTPS posts of one engine component, on TClienteCurl: the security layer's certificate as TLS client
// certificate (when UseCertificateHTTP), its SSLType, TimeOut (ms), proxy (system proxy when none) and extra
// CA file; redirects followed; one request at a time. The connection (and its TLS session) stays open for the
// next post to the same host while those settings stay the same; a failed transfer closes it.
class TTransporteHttp {
public:
    explicit TTransporteHttp(TDFeSSL& aSSL);
    ~TTransporteHttp();
    TTransporteHttp(const TTransporteHttp&) = delete;
    TTransporteHttp& operator=(const TTransporteHttp&) = delete;

    // HTTP 200-202 → the answer. Any other status, and every failure, throws EKardoException
    // ("Erro Interno: %d\r\nErro HTTP: %d\r\nURL: %s" + "\r\n" + description + "\r\n" + body);
    // a time-out throws ETempoEsgotadoHttp.
    TRespostaHttp Enviar(const TRequisicaoHttp& aRequisicao);

private:
    struct TImpl;
    std::unique_ptr<TImpl> fImpl;
};
