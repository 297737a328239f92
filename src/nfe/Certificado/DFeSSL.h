#pragma once

#include "nfe/Certificado/DadosCertificado.h"
#include "nfe/Configuracao/CamadaSeguranca.h"
#include "nfe/TiposMotor.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

enum class TSSLHashOutput { outHexa, outBase64, outBinary };

// The engine's security layer: loads the issuer's certificate (PKCS#12 bytes,
// file or download for A1; a PKCS#11 token for A3), signs XML, checks
// signatures, computes hashes and validates against the XSD schemas.
//
// On this platform libOpenSSL and libWinCrypt are one working path: OpenSSL 3
// for keys and hashing, PKCS#11 tokens in place of the system store, libxml2
// for canonicalisation and schema validation. Capicom, MSXML and xmlsec
// choices raise "not available" when used (not when set, so stored issuers
// still configure).
class TDFeSSL final : public iCamadaSeguranca {
public:
    TDFeSSL();
    ~TDFeSSL() override;
    TDFeSSL(const TDFeSSL&) = delete;
    TDFeSSL& operator=(const TDFeSSL&) = delete;

    // Settings pushed by the engine configuration.
    void setSSLLib(TSSLLib aValor) override;
    void setSSLCryptLib(TSSLCryptLib aValor) override;
    void setSSLHttpLib(TSSLHttpLib aValor) override;
    void setSSLXmlSignLib(TSSLXmlSignLib aValor) override;
    void setTimeOut(int aMs) override;
    void setTimeOutPorThread(bool aValor) override;
    void setSSLType(TSSLType aValor) override;
    void setNumeroSerie(const QString& aValor) override;
    void setSenha(const QString& aValor) override;
    void setArquivoPFX(const QString& aValor) override;
    void setDadosPFX(const QByteArray& aValor) override;
    void setURLPFX(const QString& aValor) override;
    void setVerificarValidade(bool aValor) override;

    TSSLLib SSLLib() const;
    TSSLCryptLib SSLCryptLib() const;
    TSSLHttpLib SSLHttpLib() const;
    TSSLXmlSignLib SSLXmlSignLib() const;
    int TimeOut() const;
    bool TimeOutPorThread() const;
    TSSLType SSLType() const;
    QString NumeroSerie() const;
    // For the HTTPS transport only; never log it.
    QString Senha() const;
    QString ArquivoPFX() const;
    QByteArray DadosPFX() const;
    QString URLPFX() const;
    bool VerificarValidade() const;

    QString StoreName() const;
    void setStoreName(const QString& aValor);
    TSSLStoreLocation StoreLocation() const;
    void setStoreLocation(TSSLStoreLocation aValor);
    TSSLDgst SSLDgst() const;
    void setSSLDgst(TSSLDgst aValor);
    bool UseCertificateHTTP() const;
    void setUseCertificateHTTP(bool aValor);
    QString ProxyHost() const;
    void setProxyHost(const QString& aValor);
    QString ProxyPort() const;
    void setProxyPort(const QString& aValor);
    QString ProxyUser() const;
    void setProxyUser(const QString& aValor);
    QString ProxyPass() const;
    void setProxyPass(const QString& aValor);
    QString NameSpaceURI() const;
    void setNameSpaceURI(const QString& aValor);
    // PEM file of certificate authorities the HTTPS transport trusts besides
    // the system's (empty: the system's only).
    QString ArquivoCA() const;
    void setArquivoCA(const QString& aValor);

    // PKCS#11 module of the A3 tokens. Default: KARDO_PKCS11_MODULO from the
    // environment, else the system's p11-kit proxy (every registered module).
    QString ModuloPKCS11() const;
    void setModuloPKCS11(const QString& aValor);

    // Certificate.
    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    void DescarregarCertificado() override;
    bool CertificadoLido() const;
    // The data of the loaded certificate (loads it when needed).
    const TDadosCertificado& DadosCertificado();

    QString GetCertNumeroSerie();
    QString GetCertThumbPrint();
    QString GetCertSubjectName();
    QString GetCertIssuerName();
    QString GetCertCNPJ();
    QString GetCertRazaoSocial();
    QString GetCertCertificadora();
    QDateTime GetCertDataVenc();
    QDateTime GetCertDataInicioValidade();
    TSSLTipoCertificado GetCertTipo();
    QString GetCertDER64base();

    // A3 only (empty for A1): the RFC 7512 address of the token key, for the
    // HTTPS transport's PKCS#11 engine (the PIN is Senha(), kept out of it).
    QString GetCertURIPKCS11();

    // A1 only (empty for A3): the PKCS#12 bytes the loaded certificate came
    // from, for the HTTPS transport's client certificate (with Senha()). They
    // hold the private key: never log them.
    QByteArray GetCertPFX();

    // Raises "Data de Validade do Certificado já expirou: dd/mm/yyyy" for an
    // expired certificate when VerificarValidade is on.
    void doVerificarValidadeCertificado();

    // Company root of the document's CNPJ against the certificate's.
    void ValidarCNPJCertificado(const QString& aCNPJDocumento);

    // Digest of aDados (or, with aAssinar, its RSA signature by the
    // certificate's key) in the form asked.
    QString CalcHash(const QByteArray& aDados, TSSLDgst aDgst, TSSLHashOutput aSaida, bool aAssinar = false);

    // XML signature (document element, signed element, optional Ids).
    QString Assinar(const QString& aXml, const QString& aDocElement, const QString& aSignedElement,
                    const QStringList& aIds = {});
    QByteArray AssinarUtf8(const QByteArray& aXml, const QByteArray& aDocElement,
                           const QByteArray& aSignedElement, const QStringList& aIds = {});
    bool VerificarAssinatura(const QString& aXml, const QString& aSignedElement, QString& aMsgErro);
    bool Validar(const QString& aXml, const QString& aArquivoSchema, QString& aMsgErro);

    // Every certificate of the configured tokens, read as the loaded one is
    // (Tipo stays unknown).
    void LerCertificadosStore();
    const TListaCertificados& ListaCertificados() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> fImpl;
};
