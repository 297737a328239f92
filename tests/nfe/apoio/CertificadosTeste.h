#pragma once

// Test certificates, PFX files and a SoftHSM2 token, all generated with
// OpenSSL when a test program first asks for them (one throw-away folder per
// process), plus small hand-written NF-e, event and voiding documents.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TCertificadoTeste {
    QString Pfx;         // PKCS#12 file, password TCertificadosTeste::kSenha
    QString CertPem;     // the certificate alone (for xmlsec1 --pubkey-cert-pem)
    QString NumeroSerie; // upper-case hexadecimal
    QString CNPJ;
};

class TCertificadosTeste {
public:
    static inline const QString kSenha = QStringLiteral("senha-1234");
    static inline const QString kPIN = QStringLiteral("4321");

    // Generated once per process; throws std::runtime_error when OpenSSL fails.
    static const TCertificadosTeste& Instancia();

    QString Pasta;
    QString CaPem; // the test CA (for xmlsec1 --trusted-pem)

    // "CN=EMPRESA TESTE LTDA:12345678000195", issued by "AC TESTE RFB v5".
    TCertificadoTeste Principal;
    // The same certificate and key in a PFX encrypted with RC2-40/3DES.
    QString PfxLegado;
    // "CN=EMPRESA SAN LTDA": the CNPJ (11222333000181) only in the ICP-Brasil
    // other-name 2.16.76.1.3.3.
    TCertificadoTeste SoSAN;
    // A personal certificate: CPF in other-name 2.16.76.1.3.1.
    TCertificadoTeste PessoaFisica;
    // Expired yesterday.
    TCertificadoTeste Vencido;
    // Another company root: 11444777000161.
    TCertificadoTeste OutraRaiz;
    // "CN=EMPRESA ALFA LTDA:12ABC34501DE35": an alphanumeric CNPJ.
    TCertificadoTeste Alfanumerico;

    // TLS server certificate for 127.0.0.1/localhost issued by the test CA,
    // and its key (PEM), for local HTTPS servers.
    QString ServidorPem;
    QString ServidorChavePem;

    // SoftHSM2: token "KARDO-A3" holds Principal's key and certificate; token
    // "KARDO-PIN" holds SoSAN's (for the wrong-PIN case, never logged in).
    bool TokenDisponivel = false;
    QString MotivoSemToken;
    QString ModuloSoftHSM;
    QString ConfSoftHSM; // value of SOFTHSM2_CONF (already set in this process)
};

// Runs a program; returns its exit status (-1 when it did not run) and its
// standard output + error in aSaida.
int doExecutar(const QString& aPrograma, const QStringList& aArgs, QString* aSaida = nullptr,
               int aTempoMs = 60000);

// An unsigned NF-e 4.00 that validates once signed: issuer 12345678000195,
// aItens items.
QByteArray doNFeTeste(int aItens = 1, const QString& aCNPJEmitente = QStringLiteral("12345678000195"));
// Its access key (44 digits).
QString doChaveNFeTeste(const QString& aCNPJEmitente = QStringLiteral("12345678000195"));
// An envEvento with two cancellation events of that NF-e.
QByteArray doEnvEventoTeste();
// A voiding request (inutNFe) of numbers 1 to 10, series 1.
QByteArray doInutNFeTeste();

// Independent checks of a signed file: xmlsec1 --verify with the certificate
// (or, with aCaPem, trusting the test CA) and xmllint against a schema.
// Return the exit status; the tool's text in aSaida.
int doVerificarComXmlsec(const QString& aArquivo, const QString& aElementoAssinado, const QString& aCertPem,
                         QString* aSaida = nullptr, const QString& aCaPem = {});
int doValidarComXmllint(const QString& aArquivo, const QString& aSchema, QString* aSaida = nullptr);

// Writes aConteudo to aArquivo (creating folders); false on failure.
bool doGravarArquivo(const QString& aArquivo, const QByteArray& aConteudo);
