/*
 * Signs XML built by the simulator, using a server certificate and private key loaded once from
 * PEM. The constructor turns the certificate into base64 DER text and keeps the key in TImpl.
 * Assinar passes the certificate text to TAssinadorXml::doAssinar, together with a callback that
 * signs the given bytes with the key through OpenSSL.
 */
#include "AssinadorServidor.h"

#include "core/Erro.h"
#include "nfe/Assinatura/AssinadorXml.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace kardosim {

struct TAssinadorServidor::TImpl {
    EVP_PKEY* Chave = nullptr;
    QString CertificadoBase64;
    // Frees the key when the signer is destroyed. EVP_PKEY_free accepts null, so this also runs
    // when no key was loaded.
    ~TImpl() { EVP_PKEY_free(Chave); }
};

TAssinadorServidor::TAssinadorServidor(const QByteArray& aCertificadoPem, const QByteArray& aChavePem)
    : fImpl(std::make_unique<TImpl>()) {
    BIO* b = BIO_new_mem_buf(aCertificadoPem.constData(), static_cast<int>(aCertificadoPem.size()));
    X509* cert = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    if (cert == nullptr) {
        throw EKardoException(QStringLiteral("O certificado do servidor não é um PEM X.509 válido."));
    }
    unsigned char* der = nullptr;
    // Passing a pointer to null makes i2d_X509 allocate the DER buffer, which is released below
    // with OPENSSL_free.
    const int n = i2d_X509(cert, &der);
    fImpl->CertificadoBase64 =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(der), n).toBase64());
    OPENSSL_free(der);
    X509_free(cert);
    b = BIO_new_mem_buf(aChavePem.constData(), static_cast<int>(aChavePem.size()));
    // A null password callback result makes an encrypted key fail instead of prompting.
    fImpl->Chave = PEM_read_bio_PrivateKey(
        b, nullptr, [](char*, int, int, void*) { return 0; }, nullptr);
    BIO_free(b);
    // Throwing from the constructor body still destroys the already-built fImpl. The certificate
    // was freed above.
    if (fImpl->Chave == nullptr) {
        throw EKardoException(
            QStringLiteral("A chave do servidor não é uma chave privada PEM sem senha válida."));
    }
}

TAssinadorServidor::~TAssinadorServidor() = default;

QString TAssinadorServidor::Assinar(const QString& aXml, const QString& aDocElement,
                                    const QString& aSignedElement) const {
    EVP_PKEY* chave = fImpl->Chave;
    // SHA-1 is the digest requested here; the callback would switch to SHA-256 only if doAssinar
    // asked for it.
    return TAssinadorXml::doAssinar(
        aXml, aDocElement, aSignedElement, {}, TSSLDgst::dgstSHA1, fImpl->CertificadoBase64,
        [chave](const QByteArray& aDados, TSSLDgst aDgst) {
            const EVP_MD* md = aDgst == TSSLDgst::dgstSHA256 ? EVP_sha256() : EVP_sha1();
            EVP_MD_CTX* ctx = EVP_MD_CTX_new();
            std::size_t tamanho = 0;
            QByteArray assinatura;
            const auto* dados = reinterpret_cast<const unsigned char*>(aDados.constData());
            const auto n = static_cast<std::size_t>(aDados.size());
            // The first EVP_DigestSign call, with a null output buffer, only reports the maximum
            // signature size.
            bool ok = ctx != nullptr && EVP_DigestSignInit(ctx, nullptr, md, nullptr, chave) == 1 &&
                      EVP_DigestSign(ctx, nullptr, &tamanho, dados, n) == 1;
            if (ok) {
                assinatura.resize(static_cast<qsizetype>(tamanho));
                ok = EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho, dados,
                                    n) == 1;
                // The second resize trims the buffer to the length actually written, which can be
                // shorter than the maximum.
                assinatura.resize(static_cast<qsizetype>(tamanho));
            }
            // The context is freed before any throw, so a signing failure does not leave it
            // allocated.
            EVP_MD_CTX_free(ctx);
            if (!ok) {
                throw EKardoException(QStringLiteral("Falha ao assinar com a chave do servidor."));
            }
            return assinatura;
        });
}

} // namespace kardosim
