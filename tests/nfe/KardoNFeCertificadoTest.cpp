/*
 * Runs the command-line tool as a separate process and checks its exit codes and its exact output
 * for showing, signing, verifying and validating. Exit code 0 means success, 1 means a refused
 * operation, and 2 means incomplete or conflicting arguments. Certificates and the software token
 * come from one shared test fixture. Token cases run only when that fixture reports the token as
 * available. Each signed file is then verified by xmlsec and the tool itself, and validated
 * against the schemas, including via xmllint.
 */
#include "nfe/apoio/ApoioNFe.h"
#include "nfe/apoio/CertificadosTeste.h"

#include "support/Apoio.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

const TCertificadosTeste& certs() {
    return TCertificadosTeste::Instancia();
}

// Returns the process exit code, and puts the tool's output into aSaida when a pointer is given.
int kardo(const QStringList& aArgs, QString* aSaida = nullptr) {
    return doExecutar(doCaminhoKardoNFe(), aArgs, aSaida);
}

// The default argument is evaluated on each call, so it always names the main certificate's PFX
// unless another is passed.
QStringList opcoesPfx(const QString& aPfx = certs().Principal.Pfx) {
    return {QStringLiteral("--pfx"), aPfx, QStringLiteral("--senha"), TCertificadosTeste::kSenha};
}

QStringList opcoesToken() {
    return {QStringLiteral("--pkcs11"),    certs().ModuloSoftHSM,   QStringLiteral("--serie"),
            certs().Principal.NumeroSerie, QStringLiteral("--pin"), TCertificadosTeste::kPIN};
}

QString schemas() {
    return doPastaSchemasNFe();
}

} // namespace

TEST(KardoNFeCertificado, MostraOsDadosDoA1EDoA3) {
    QString saida;
    ASSERT_EQ(kardo(QStringList{QStringLiteral("certificado")} + opcoesPfx(), &saida), 0)
        << saida.toStdString();
    // The test certificate expires a year after it is generated. A run near midnight may therefore
    // see the expiry as 364 days away, which the second comparison allows.
    const QString venc = QDateTime::currentDateTime().addDays(365).toString(QStringLiteral("dd/MM/yyyy"));
    const QString esperado =
        QStringLiteral("NumeroSerie: 1A2B3C4D5E6F7081\nRazaoSocial: EMPRESA TESTE LTDA\n"
                       "CNPJ: 12345678000195\nCertificadora: AC TESTE\nDataVenc: %1\nTipo: A1\n");
    // The validity ends a year after generation, give or take midnight.
    EXPECT_TRUE(saida == esperado.arg(venc) ||
                saida == esperado.arg(QDateTime::currentDateTime().addDays(364).toString(
                             QStringLiteral("dd/MM/yyyy"))))
        << saida.toStdString();

    // The token output must describe the same certificate, with only its type reported as A3.
    if (certs().TokenDisponivel) {
        ASSERT_EQ(kardo(QStringList{QStringLiteral("certificado")} + opcoesToken(), &saida), 0)
            << saida.toStdString();
        EXPECT_TRUE(saida.endsWith(QStringLiteral("Tipo: A3\n"))) << saida.toStdString();
        EXPECT_TRUE(saida.startsWith(QStringLiteral("NumeroSerie: 1A2B3C4D5E6F7081\n")));
    }
}

TEST(KardoNFeCertificado, ArgumentosErradosESenhaErrada) {
    QString saida;
    // Each call lacks a required input or mixes two certificate sources, and must end with code 2
    // before any work is done.
    EXPECT_EQ(kardo({QStringLiteral("certificado")}, &saida), 2);
    EXPECT_EQ(kardo({QStringLiteral("certificado"), QStringLiteral("--pfx"), QStringLiteral("a.pfx"),
                     QStringLiteral("--pkcs11"), QStringLiteral("m.so")},
                    &saida),
              2);
    EXPECT_EQ(
        kardo({QStringLiteral("certificado"), QStringLiteral("--pkcs11"), QStringLiteral("m.so")}, &saida),
        2);
    EXPECT_EQ(kardo({QStringLiteral("assinar"), QStringLiteral("--pfx"), QStringLiteral("a.pfx")}, &saida),
              2);
    EXPECT_EQ(kardo({QStringLiteral("validar"), QStringLiteral("x.xml")}, &saida), 2);
    EXPECT_EQ(kardo({QStringLiteral("verificar-assinatura")}, &saida), 2);

    // A wrong password is a refusal (code 1) rather than an argument error, and the output must
    // not contain the real password.
    EXPECT_EQ(kardo({QStringLiteral("certificado"), QStringLiteral("--pfx"), certs().Principal.Pfx,
                     QStringLiteral("--senha"), QStringLiteral("errada")},
                    &saida),
              1);
    EXPECT_EQ(saida.trimmed(), QStringLiteral("PFXDataToCertContextWinApi: Senha informada está errada"));
    EXPECT_FALSE(saida.contains(TCertificadosTeste::kSenha));
}

TEST(KardoNFeCertificado, AssinaVerificaEValidaOsTresDocumentos) {
    TPastaTeste pasta;
    pasta.Escrever(QStringLiteral("nfe.xml"), doNFeTeste(4));
    pasta.Escrever(QStringLiteral("env.xml"), doEnvEventoTeste());
    pasta.Escrever(QStringLiteral("inut.xml"), doInutNFeTeste());
    struct TCaso {
        QString entrada;
        QString elemento;
    } casos[] = {{QStringLiteral("nfe.xml"), QStringLiteral("infNFe")},
                 {QStringLiteral("env.xml"), QStringLiteral("infEvento")},
                 {QStringLiteral("inut.xml"), QStringLiteral("infInut")}};
    // Each document type is signed on its own element name, which xmlsec is told when verifying
    // the signed copy against the certificate PEM.
    for (const auto& c : casos) {
        const QString saidaXml = pasta.Arquivo(QStringLiteral("assinado-") + c.entrada);
        QString saida;
        ASSERT_EQ(kardo(QStringList{QStringLiteral("assinar")} + opcoesPfx() +
                            QStringList{pasta.Arquivo(c.entrada), QStringLiteral("-o"), saidaXml},
                        &saida),
                  0)
            << saida.toStdString();
        EXPECT_EQ(doVerificarComXmlsec(saidaXml, c.elemento, certs().Principal.CertPem, &saida), 0)
            << saida.toStdString();
        // The tool's own verifier and validator both print exactly "OK\n" on success.
        EXPECT_EQ(kardo({QStringLiteral("verificar-assinatura"), saidaXml}, &saida), 0)
            << saida.toStdString();
        EXPECT_EQ(saida, QStringLiteral("OK\n"));
        EXPECT_EQ(
            kardo({QStringLiteral("validar"), QStringLiteral("--schemas"), schemas(), saidaXml}, &saida), 0)
            << saida.toStdString();
        EXPECT_EQ(saida, QStringLiteral("OK\n"));
    }
    // The NF-e also against xmllint directly.
    QString saida;
    EXPECT_EQ(doValidarComXmllint(pasta.Arquivo(QStringLiteral("assinado-nfe.xml")),
                                  schemas() + QStringLiteral("/nfe_v4.00.xsd"), &saida),
              0)
        << saida.toStdString();
}

TEST(KardoNFeCertificado, AssinaComTokenA3) {
    if (!certs().TokenDisponivel) {
        GTEST_SKIP() << certs().MotivoSemToken.toStdString();
    }
    TPastaTeste pasta;
    pasta.Escrever(QStringLiteral("nfe.xml"), doNFeTeste(2));
    const QString saidaXml = pasta.Arquivo(QStringLiteral("a3.xml"));
    QString saida;
    ASSERT_EQ(kardo(QStringList{QStringLiteral("assinar")} + opcoesToken() +
                        QStringList{pasta.Arquivo(QStringLiteral("nfe.xml")), QStringLiteral("-o"), saidaXml},
                    &saida),
              0)
        << saida.toStdString();
    // For the token signature, xmlsec checks the chain against the CA PEM instead of being given
    // the certificate.
    EXPECT_EQ(doVerificarComXmlsec(saidaXml, QStringLiteral("infNFe"), {}, &saida, certs().CaPem), 0)
        << saida.toStdString();
    EXPECT_EQ(doValidarComXmllint(saidaXml, schemas() + QStringLiteral("/nfe_v4.00.xsd"), &saida), 0)
        << saida.toStdString();

    // The PIN "0000" is wrong for the token, so signing fails with code 1 and the card's message.
    EXPECT_EQ(kardo({QStringLiteral("assinar"), QStringLiteral("--pkcs11"), certs().ModuloSoftHSM,
                     QStringLiteral("--serie"), certs().Principal.NumeroSerie, QStringLiteral("--pin"),
                     QStringLiteral("0000"), pasta.Arquivo(QStringLiteral("nfe.xml"))},
                    &saida),
              1);
    EXPECT_EQ(saida.trimmed(),
              QStringLiteral("O cartão não pode ser acessado porque o PIN errado foi apresentado."));
}

TEST(KardoNFeCertificado, RecusasDeAssinaturaEDeValidacao) {
    TPastaTeste pasta;
    pasta.Escrever(QStringLiteral("nfe.xml"), doNFeTeste());
    pasta.Escrever(QStringLiteral("outro.xml"), "<consStatServ versao=\"4.00\"/>");
    QString saida;
    // Another company's certificate.
    EXPECT_EQ(kardo(QStringList{QStringLiteral("assinar")} + opcoesPfx(certs().OutraRaiz.Pfx) +
                        QStringList{pasta.Arquivo(QStringLiteral("nfe.xml")), QStringLiteral("-o"),
                                    pasta.Arquivo(QStringLiteral("nao.xml"))},
                    &saida),
              1);
    EXPECT_EQ(saida.trimmed(),
              QStringLiteral("O CNPJ do Documento é diferente do CNPJ do Certificado Digital"));
    EXPECT_FALSE(QFile::exists(pasta.Arquivo(QStringLiteral("nao.xml"))));
    // A document of a type the signer does not handle is refused.
    EXPECT_EQ(kardo(QStringList{QStringLiteral("assinar")} + opcoesPfx() +
                        QStringList{pasta.Arquivo(QStringLiteral("outro.xml"))},
                    &saida),
              1);
    EXPECT_TRUE(saida.startsWith(QStringLiteral("Documento não reconhecido"))) << saida.toStdString();

    // Unsigned, and signed then changed.
    EXPECT_EQ(
        kardo({QStringLiteral("verificar-assinatura"), pasta.Arquivo(QStringLiteral("nfe.xml"))}, &saida), 1);
    EXPECT_EQ(saida.trimmed(), QStringLiteral("Assinatura não encontrada no XML."));
    // An unsigned NF-e fails schema validation because the schema requires the Signature element.
    EXPECT_EQ(kardo({QStringLiteral("validar"), QStringLiteral("--schemas"), schemas(),
                     pasta.Arquivo(QStringLiteral("nfe.xml"))},
                    &saida),
              1);
    EXPECT_TRUE(saida.contains(QStringLiteral("Signature"))) << saida.toStdString();

    ASSERT_EQ(kardo(QStringList{QStringLiteral("assinar")} + opcoesPfx() +
                        QStringList{pasta.Arquivo(QStringLiteral("nfe.xml")), QStringLiteral("-o"),
                                    pasta.Arquivo(QStringLiteral("ok.xml"))},
                    &saida),
              0);
    QByteArray alterado = pasta.Ler(QStringLiteral("ok.xml"));
    // Changing a signed field after signing breaks the reference digest, so verification must
    // report it.
    alterado.replace("<xNome>EMPRESA TESTE LTDA</xNome>", "<xNome>EMPRESA FALSA LTDA</xNome>");
    pasta.Escrever(QStringLiteral("alterado.xml"), alterado);
    EXPECT_EQ(kardo({QStringLiteral("verificar-assinatura"), pasta.Arquivo(QStringLiteral("alterado.xml"))},
                    &saida),
              1);
    EXPECT_TRUE(saida.contains(QStringLiteral("DigestValue não confere"))) << saida.toStdString();
}
