// Signature, schema check, signature check and business rules of the NF-e
// collection, through the engine component as the program drives it.

#include "nfe/MotorNFe.h"
#include "nfe/Xml/NFeXmlWriter.h"
#include "nfe/apoio/ApoioNFe.h"
#include "nfe/apoio/CertificadosTeste.h"
#include "nfe/apoio/DocumentosNFeTeste.h"
#include "support/MensagemErro.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AssinarNotaFiscalTest : public testing::Test {
protected:
    void SetUp() override {
        const TCertificadosTeste& certificados = TCertificadosTeste::Instancia();
        TConfiguracoesNFe& conf = fMotor.Configuracoes();
        conf.Arquivos().setSalvar(false);
        conf.Arquivos().setPathSchemas(doPastaSchemasNFe());
        // The documents of the tests are issued by 11.222.333/0001-81.
        doUsarCertificado(certificados.SoSAN.Pfx);
    }

    void doUsarCertificado(const QString& aPfx) {
        TConfiguracoesNFe& conf = fMotor.Configuracoes();
        conf.Certificados().setArquivoPFX(aPfx);
        conf.Certificados().setSenha(TCertificadosTeste::kSenha);
        fMotor.SSL().DescarregarCertificado();
    }

    NotaFiscal& doNova(TNFe aNFe = doNFeSimplesNacional()) {
        NotaFiscal& nota = fMotor.NotasFiscais().Add();
        nota.NFe = std::move(aNFe);
        return nota;
    }

    TMotorNFe fMotor;
};

TEST_F(AssinarNotaFiscalTest, AssinaValidaEVerificaERegeneraIgual) {
    NotaFiscal& nota = doNova();
    nota.Assinar();
    const QString assinado = nota.XMLAssinado();
    ASSERT_FALSE(assinado.isEmpty());
    EXPECT_EQ(nota.XMLOriginal(), assinado);
    EXPECT_EQ(assinado.count(QStringLiteral("<Signature ")), 1);
    EXPECT_TRUE(assinado.endsWith(QStringLiteral("</Signature></NFe>")));
    EXPECT_EQ(nota.NFe.signature.URI, QStringLiteral("#") + nota.NFe.infNFe.ID);
    EXPECT_FALSE(nota.NFe.signature.DigestValue.isEmpty());
    EXPECT_FALSE(nota.NFe.signature.X509Certificate.isEmpty());

    EXPECT_NO_THROW(nota.Validar());
    EXPECT_TRUE(nota.VerificarAssinatura());
    // The signature read back into the tree: a new generation gives the signed text.
    EXPECT_EQ(nota.GerarXML(), assinado);

    // Signing again leaves one signature.
    nota.Assinar();
    EXPECT_EQ(nota.XMLAssinado().count(QStringLiteral("<Signature ")), 1);

    // An independent check of the signature.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("nfe.xml"));
    ASSERT_TRUE(doGravarArquivo(arquivo, nota.XMLAssinado().toUtf8()));
    QString saida;
    EXPECT_EQ(doVerificarComXmlsec(arquivo, QStringLiteral("infNFe"),
                                   TCertificadosTeste::Instancia().SoSAN.CertPem, &saida),
              0)
        << saida.toStdString();
}

TEST_F(AssinarNotaFiscalTest, CertificadoDeOutraEmpresaEGancho) {
    doUsarCertificado(TCertificadosTeste::Instancia().OutraRaiz.Pfx);
    NotaFiscal& nota = doNova();
    EXPECT_EQ(mensagemDe([&] { nota.Assinar(); }),
              QStringLiteral("O CNPJ do Documento é diferente do CNPJ do Certificado Digital"));
    EXPECT_TRUE(nota.XMLAssinado().isEmpty());

    // A hook signs in place of the security layer: no CNPJ check.
    fMotor.setAntesDeAssinar([](const QString& aXml) { return aXml + QStringLiteral("<!-- assinado -->"); });
    NotaFiscal& outra = doNova();
    outra.Assinar();
    EXPECT_TRUE(outra.XMLAssinado().endsWith(QStringLiteral("<!-- assinado -->")));
}

TEST_F(AssinarNotaFiscalTest, FalhaDeSchemaDaTextoCurtoOuCompleto) {
    TNFe nfe = doNFeSimplesNacional();
    nfe.Emit.xNome.clear(); // required: an empty element and an alert
    NotaFiscal& nota = doNova(nfe);
    nota.Assinar();
    const QString completo = mensagemDe([&] { nota.Validar(); });
    const QString curto =
        QStringLiteral("Falha na validação dos dados da nota: %1\r\n").arg(nfe.Ide.nNF) + nota.Alertas();
    EXPECT_TRUE(nota.Alertas().contains(QStringLiteral("xNome")));
    EXPECT_EQ(nota.ErroValidacao(), curto);
    EXPECT_TRUE(nota.ErroValidacaoCompleto().startsWith(curto + QStringLiteral("\r\n")));
    EXPECT_GT(nota.ErroValidacaoCompleto().size(), curto.size() + 2);
    EXPECT_EQ(completo, nota.ErroValidacaoCompleto());

    fMotor.Configuracoes().Geral().setExibirErroSchema(false);
    EXPECT_EQ(mensagemDe([&] { nota.Validar(); }), curto);
}

TEST_F(AssinarNotaFiscalTest, AssinaturaAlteradaNaoConfere) {
    NotaFiscal& nota = doNova();
    nota.Assinar();
    QString alterado = nota.XMLAssinado();
    alterado.replace(QStringLiteral("<natOp>"), QStringLiteral("<natOp>X"));
    nota.setXMLAssinado(alterado);
    EXPECT_FALSE(nota.VerificarAssinatura());
    EXPECT_TRUE(nota.ErroValidacao().startsWith(
        QStringLiteral("Falha na validação da assinatura da nota: %1\r\n").arg(nota.NFe.Ide.nNF)));
}

TEST_F(AssinarNotaFiscalTest, SemNFeNoXml) {
    NotaFiscal& nota = doNova();
    nota.setXMLAssinado(QStringLiteral("<outro/>"));
    EXPECT_EQ(mensagemDe([&] { nota.Validar(); }), QStringLiteral("NFe não encontrada no XML"));
}

TEST_F(AssinarNotaFiscalTest, GravaOAssinadoQuandoConfigurado) {
    QTemporaryDir pasta;
    TConfiguracoesNFe& conf = fMotor.Configuracoes();
    conf.Arquivos().setSalvar(true);
    conf.Arquivos().setPathSalvar(pasta.path());
    NotaFiscal& nota = doNova();
    nota.Assinar();
    ASSERT_FALSE(nota.NomeArq().isEmpty());
    EXPECT_TRUE(nota.NomeArq().endsWith(nota.NumID() + QStringLiteral("-nfe.xml")));
    QFile arquivo(nota.NomeArq());
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(arquivo.readAll()),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + nota.XMLAssinado());

    // Only processed documents are saved: nothing is written at signing.
    conf.Arquivos().setSalvarApenasNFeProcessadas(true);
    NotaFiscal& outra = doNova(doNFeIPI());
    outra.Assinar();
    EXPECT_TRUE(outra.NomeArq().isEmpty());
}

TEST_F(AssinarNotaFiscalTest, RegrasDeNegocioDaColecao) {
    TNFe boa = doNFeSimplesNacional();
    const QDateTime agora = boa.Ide.dEmi.addSecs(3600);
    TNFe ruim = boa;
    ruim.Ide.cNF = ruim.Ide.nNF; // 897
    doNova(boa);
    doNova(ruim);
    doNova(ruim);
    fMotor.Configuracoes().WebServices().setAmbiente(boa.Ide.tpAmb);
    // The rules run on generated documents (the key is computed then).
    fMotor.NotasFiscais().GerarNFe();
    QString erros;
    EXPECT_FALSE(fMotor.NotasFiscais().ValidarRegrasdeNegocios(erros, agora));
    EXPECT_TRUE(fMotor.NotasFiscais()[0].ErroRegrasdeNegocios().isEmpty())
        << fMotor.NotasFiscais()[0].ErroRegrasdeNegocios().toStdString();
    const QString esperado = fMotor.NotasFiscais()[1].ErroRegrasdeNegocios();
    EXPECT_TRUE(esperado.startsWith(
        QStringLiteral("Erro(s) nas Regras de negócios da NF-e: %1\r\n").arg(ruim.Ide.nNF)));
    EXPECT_TRUE(esperado.contains(QStringLiteral("897-Rejeição: Código numérico em formato inválido ")));
    // The same text of two documents is collected once.
    EXPECT_EQ(erros.toStdString(), (esperado + QStringLiteral("\r\n")).toStdString());
}

} // namespace

// An issuer with an alphanumeric CNPJ: the key keeps its letters (and its check digit counts
// them), the document is valid and signed, read back by its key, checked against the
// certificate's CNPJ with the letters, filed in the issuer's folder and passes the rules.
TEST_F(AssinarNotaFiscalTest, EmitenteComCNPJAlfanumerico) {
    TNFe nfe = doNFeSimplesNacional();
    nfe.Emit.CNPJCPF = QStringLiteral("12.ABC.345/01DE-35");
    const QDateTime agora = nfe.Ide.dEmi.addSecs(3600);
    fMotor.Configuracoes().WebServices().setAmbiente(nfe.Ide.tpAmb);

    // A certificate of another company whose CNPJ has the same digits is refused.
    doUsarCertificado(TCertificadosTeste::Instancia().Principal.Pfx);
    EXPECT_EQ(mensagemDe([&] { doNova(nfe).Assinar(); }),
              QStringLiteral("O CNPJ do Documento é diferente do CNPJ do Certificado Digital"));
    fMotor.NotasFiscais().Clear();

    doUsarCertificado(TCertificadosTeste::Instancia().Alfanumerico.Pfx);
    NotaFiscal& nota = doNova(nfe);
    nota.Assinar();
    const QString chave = nota.NumID();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.mid(6, 14), QStringLiteral("12ABC34501DE35"));
    EXPECT_TRUE(IsChaveAcessoValida(chave));
    EXPECT_EQ(nota.NFe.Ide.cDV, chave.right(1).toInt());
    EXPECT_EQ(nota.NFe.signature.URI, QStringLiteral("#NFe") + chave);
    EXPECT_TRUE(nota.XMLAssinado().contains(QStringLiteral("<CNPJ>12ABC34501DE35</CNPJ>")));
    EXPECT_NO_THROW(nota.Validar());
    EXPECT_TRUE(nota.VerificarAssinatura());
    EXPECT_EQ(nota.GerarXML(), nota.XMLAssinado());

    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("nfe.xml"));
    ASSERT_TRUE(doGravarArquivo(arquivo, nota.XMLAssinado().toUtf8()));
    QString saida;
    EXPECT_EQ(doVerificarComXmlsec(arquivo, QStringLiteral("infNFe"),
                                   TCertificadosTeste::Instancia().Alfanumerico.CertPem, &saida),
              0)
        << saida.toStdString();

    QString erros;
    EXPECT_TRUE(fMotor.NotasFiscais().ValidarRegrasdeNegocios(erros, agora)) << erros.toStdString();

    TArquivosConfNFe& arquivos = fMotor.Configuracoes().Arquivos();
    arquivos.setPathNFe(pasta.path());
    arquivos.setSepararPorCNPJ(true);
    EXPECT_TRUE(
        nota.CalcularNomeArquivoCompleto().startsWith(pasta.path() + QStringLiteral("/12ABC34501DE35/")))
        << nota.CalcularNomeArquivoCompleto().toStdString();

    // Read back: the same key.
    TMotorNFe outro;
    ASSERT_TRUE(outro.NotasFiscais().LoadFromString(nota.XMLAssinado()));
    EXPECT_EQ(outro.NotasFiscais()[0].NumID(), chave);
    EXPECT_EQ(outro.NotasFiscais()[0].NFe.Emit.CNPJCPF, QStringLiteral("12ABC34501DE35"));
}

// The Signature block names the digest the signer uses: a document signed with SHA-256
// regenerates the same and still verifies; an unsigned placeholder names the setting's.
TEST_F(AssinarNotaFiscalTest, AssinaturaSHA256RegeneraIgual) {
    fMotor.SSL().setSSLDgst(TSSLDgst::dgstSHA256);
    NotaFiscal& nota = doNova();
    nota.Assinar();
    const QString assinado = nota.XMLAssinado();
    EXPECT_TRUE(assinado.contains(QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256")));
    EXPECT_TRUE(assinado.contains(QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha256")));
    EXPECT_EQ(nota.GerarXML(), assinado);
    EXPECT_TRUE(nota.VerificarAssinatura());

    // Read back, then generated with the setting back at SHA-1: the algorithms signed stay.
    fMotor.SSL().setSSLDgst(TSSLDgst::dgstSHA1);
    TMotorNFe outro;
    ASSERT_TRUE(outro.NotasFiscais().LoadFromString(assinado));
    EXPECT_EQ(outro.NotasFiscais()[0].GerarXML(), assinado);

    TNFe nfe = doNFeSimplesNacional();
    TNFeXmlWriter escritor(nfe);
    escritor.Opcoes.GerarTagAssinatura = TMotorTagAssinatura::taSempre;
    escritor.Opcoes.DigestAssinatura = TSSLDgst::dgstSHA256;
    const QString marcador = escritor.GerarXml();
    EXPECT_TRUE(marcador.contains(
        QStringLiteral("<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>")))
        << marcador.toStdString();
    EXPECT_TRUE(marcador.contains(
        QStringLiteral("<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>")));
}
