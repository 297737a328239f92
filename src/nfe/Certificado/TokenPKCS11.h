#pragma once

#include "nfe/Certificado/ArquivoPKCS12.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// Certificates on PKCS#11 tokens and smart cards (A3). The module is loaded
// with dlopen and driven through the PKCS#11 function list directly: the key
// never leaves the token, and the module stays loaded and its tokens logged
// in for the rest of the run, so a PIN is presented once per serial number.
class TModuloPKCS11 {
public:
    ~TModuloPKCS11();
    TModuloPKCS11(const TModuloPKCS11&) = delete;
    TModuloPKCS11& operator=(const TModuloPKCS11&) = delete;

    // One object per module path for the whole process. Throws "Provedor de
    // Criptografia não encontrado. Verifique a configuração do Certificado"
    // when the module cannot be loaded or initialised.
    static std::shared_ptr<TModuloPKCS11> doAbrir(const QString& aCaminho);

    // DER of every certificate on every token present.
    QList<QByteArray> doListarCertificados();

    // The certificate whose serial number (upper-case hexadecimal) is
    // aNumeroSerie, with a key that signs on the token after logging in with
    // aPIN (unless this serial was logged in before in this run).
    TCertificadoComChave doCarregar(const QString& aNumeroSerie, const QString& aPIN);

    QString Caminho() const;

    struct TImpl; // the module's state, shared with the keys it hands out

private:
    explicit TModuloPKCS11(std::unique_ptr<TImpl> aImpl);
    std::shared_ptr<TImpl> fImpl;
};
