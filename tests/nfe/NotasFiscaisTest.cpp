// The engine component and its NF-e collection: generation with the settings,
// file names and folders, loading documents back, the status views.

#include "nfe/MotorNFe.h"
#include "nfe/apoio/DocumentosNFeTeste.h"
#include "support/Apoio.h"
#include "support/MensagemErro.h"

#include "core/Erro.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Each test gets its own folder and engine. fPasta is declared first, so it is built before the
// engine and destroyed after it.
class NotasFiscaisTest : public ::testing::Test {
protected:
    // Adds an empty note through the engine's collection, moves the document into it, and returns
    // the stored note so the test can work on it.
    NotaFiscal& doAdicionar(TNFe aNFe) {
        NotaFiscal& nota = fMotor.NotasFiscais().Add();
        nota.NFe = std::move(aNFe);
        return nota;
    }

    TPastaTeste fPasta;
    TMotorNFe fMotor;
};

TEST_F(NotasFiscaisTest, ColecaoAdicionaAcessaELimpa) {
    doAdicionar(doNFeSimplesNacional());
    doAdicionar(doNFeIPI());
    // Indexing is zero-based: [1] is the second document (nNF 1003), and GetItem(2) is past the
    // end, so it throws.
    ASSERT_EQ(fMotor.NotasFiscais().Count(), 2);
    EXPECT_EQ(fMotor.NotasFiscais()[1].NFe.Ide.nNF, 1003);
    EXPECT_THROW(fMotor.NotasFiscais().GetItem(2), EKardoException);

    // GerarNFe generates every note. With no protocol, the stored text starts at the NFe element
    // and has no declaration.
    fMotor.NotasFiscais().GerarNFe();
    EXPECT_FALSE(fMotor.NotasFiscais()[0].XMLOriginal().isEmpty());
    EXPECT_TRUE(fMotor.NotasFiscais()[1].XMLOriginal().startsWith("<NFe xmlns="));

    fMotor.NotasFiscais().Clear();
    EXPECT_EQ(fMotor.NotasFiscais().Count(), 0);
}

TEST_F(NotasFiscaisTest, GeracaoUsaAsConfiguracoesDoMotor) {
    // The note follows the engine's settings: the alert format yields "tag: message", and the
    // configured ";" replaces line breaks inside the document's text fields.
    fMotor.Configuracoes().Geral().setFormatoAlerta(QStringLiteral("%TAG%: %MSG%"));
    fMotor.Configuracoes().WebServices().setQuebradeLinha(QStringLiteral(";"));
    TNFe nfe = doNFeSimplesNacional();
    nfe.Ide.natOp.clear();
    NotaFiscal& nota = doAdicionar(nfe);

    // GerarXML returns the text and also stores it as XMLOriginal. NumID is the Id without its
    // three-letter prefix.
    const QString xml = nota.GerarXML();
    EXPECT_EQ(xml, nota.XMLOriginal());
    EXPECT_EQ(nota.Alertas(), QStringLiteral("natOp: Nenhum valor informado"));
    EXPECT_TRUE(xml.contains("SIMPLES NACIONAL.;PERMITE"));
    EXPECT_EQ(nota.NumID(), nota.NFe.infNFe.ID.mid(3));
}

TEST_F(NotasFiscaisTest, GravarXMLNaPastaDasConfiguracoes) {
    TArquivosConfNFe& arquivos = fMotor.Configuracoes().Arquivos();
    // With every folder option on, the file goes under the base path in folders for the issuer
    // CNPJ, the model, the emission year-month and a literal folder. It is named after the key
    // with the -nfe.xml suffix.
    arquivos.setPathNFe(fPasta.Caminho());
    arquivos.setSepararPorCNPJ(true);
    arquivos.setSepararPorModelo(true);
    arquivos.setSepararPorMes(true);
    arquivos.setAdicionarLiteral(true);
    arquivos.setEmissaoPathNFe(true);
    NotaFiscal& nota = doAdicionar(doNFeSimplesNacional());

    ASSERT_TRUE(nota.GravarXML());

    const QString esperado = fPasta.Caminho() + "/11222333000181/NFe/202511/NFe/" + nota.NumID() + "-nfe.xml";
    EXPECT_EQ(QDir::cleanPath(nota.NomeArq()), QDir::cleanPath(esperado));
    QFile arquivo(esperado);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    // The file holds a UTF-8 declaration followed directly by XMLOriginal, with no line break
    // between them.
    EXPECT_EQ(arquivo.readAll(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nota.XMLOriginal().toUtf8());
}

TEST_F(NotasFiscaisTest, NomeEPastaInformadosENomeQueSegueAChave) {
    NotaFiscal& nota = doAdicionar(doNFeSimplesNacional());
    // An explicit folder replaces the configured one, while the file name still comes from the
    // key.
    ASSERT_TRUE(nota.GravarXML(QString(), fPasta.Caminho()));
    EXPECT_EQ(QDir::cleanPath(nota.NomeArq()), QDir::cleanPath(fPasta.Arquivo(nota.NumID() + "-nfe.xml")));

    // An explicit file name wins, and the folder argument is then ignored.
    ASSERT_TRUE(nota.GravarXML(fPasta.Arquivo("minha.xml"), "/pasta/ignorada"));
    EXPECT_TRUE(QFile::exists(fPasta.Arquivo("minha.xml")));

    // A later generation with another key renames the file in the same folder.
    nota.NFe.Ide.nNF = 999;
    nota.GerarXML();
    EXPECT_EQ(QDir::cleanPath(nota.NomeArq()), QDir::cleanPath(fPasta.Arquivo(nota.NumID() + "-nfe.xml")));
}

TEST_F(NotasFiscaisTest, SemChaveNaoHaNomeDeArquivo) {
    TNFe nfe = doNFeSimplesNacional();
    nfe.Ide.serie = 1000;
    NotaFiscal& nota = doAdicionar(nfe);
    // Without a key no file name can be formed, so GravarXML raises an error carrying this text.
    EXPECT_EQ(mensagemDe([&] { nota.GravarXML(QString(), fPasta.Caminho()); }),
              QStringLiteral("ID Inválido. Impossível Salvar XML"));
}

TEST_F(NotasFiscaisTest, LerXMLGuardaOriginalSemDeclaracao) {
    NotaFiscal& origem = doAdicionar(doNFeDifal());
    const QString xml = origem.GerarXML();

    NotaFiscal& lida = fMotor.NotasFiscais().Add();
    // Reading drops the declaration and newline, so XMLOriginal equals the generated text and
    // regenerating gives it back unchanged.
    lida.LerXML("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml);
    EXPECT_EQ(lida.XMLOriginal(), xml);
    EXPECT_EQ(lida.NFe.infNFe.ID, origem.NFe.infNFe.ID);
    EXPECT_EQ(lida.GerarXML(), xml);
}

TEST_F(NotasFiscaisTest, LerXMLInvalidoNaoMudaNada) {
    NotaFiscal& nota = doAdicionar(doNFeIPI());
    nota.GerarXML();
    const QString antes = nota.XMLOriginal();
    // A malformed text throws and leaves both the stored text and the tree (nNF 1003) as they
    // were.
    EXPECT_THROW(nota.LerXML(QStringLiteral("<NFe><infNFe>")), EKardoException);
    EXPECT_EQ(nota.XMLOriginal(), antes);
    EXPECT_EQ(nota.NFe.Ide.nNF, 1003);
}

TEST_F(NotasFiscaisTest, LoadFromStringComDoisNfeProc) {
    QString texto;
    // Each element of the list is copied into documento, so it can be signed and filled here.
    for (auto documento : {doNFeIPI(), doNFeSTRetido()}) {
        doPreencherAssinaturaFicticia(documento);
        documento.procNFe.verAplic = QStringLiteral("SP_NFE_PL009_V4");
        documento.procNFe.dhRecbto =
            QDateTime(QDate(2025, 11, 10), QTime(10, 31), Qt::OffsetFromUTC, -3 * 3600);
        documento.procNFe.nProt = QStringLiteral("135250000123456");
        documento.procNFe.digVal = documento.signature.DigestValue;
        documento.procNFe.cStat = 100;
        documento.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
        TNFeXmlWriter writer(documento);
        writer.GerarXml(); // the key first, then the protocol that names it
        // chNFe can only be set after the first pass has written infNFe.ID; mid(3) drops the "NFe"
        // prefix.
        documento.procNFe.chNFe = documento.infNFe.ID.mid(3);
        // The second pass writes the full nfeProc, and CRLF separates the documents.
        texto += writer.GerarXml() + "\r\n";
    }

    ASSERT_TRUE(fMotor.NotasFiscais().LoadFromString(texto, true));
    ASSERT_EQ(fMotor.NotasFiscais().Count(), 2);
    EXPECT_EQ(fMotor.NotasFiscais()[0].NFe.Ide.nNF, 1003);
    EXPECT_EQ(fMotor.NotasFiscais()[1].NFe.Ide.nNF, 1007);
    // cStat 100 makes the second note confirmed, and its stored text keeps the nfeProc wrapper.
    EXPECT_TRUE(fMotor.NotasFiscais()[1].Confirmada());
    EXPECT_TRUE(fMotor.NotasFiscais()[1].XMLOriginal().startsWith("<nfeProc"));
}

TEST_F(NotasFiscaisTest, LoadSemDocumentoOuComDocumentoRuimNaoAcrescenta) {
    EXPECT_FALSE(fMotor.NotasFiscais().LoadFromString(QStringLiteral("nada aqui"), false));
    NotaFiscal& nota = doAdicionar(doNFeIPI());
    const QString bom = nota.GerarXML();
    fMotor.NotasFiscais().Clear();

    // A good document followed by a broken one throws, and neither is added.
    EXPECT_THROW(fMotor.NotasFiscais().LoadFromString(bom + "<NFe><infNFe></NFe>", false), EKardoException);
    EXPECT_EQ(fMotor.NotasFiscais().Count(), 0);
}

// The program's loaders get false and the reason instead of an exception.
TEST_F(NotasFiscaisTest, TentarLoadFromStringNaoLevanta) {
    NotaFiscal& nota = doAdicionar(doNFeIPI());
    const QString bom = nota.GerarXML();
    fMotor.NotasFiscais().Clear();

    QString erro;
    // TentarLoadFromString reports failure through its return value and erro, and adds nothing. On
    // success it clears erro.
    EXPECT_FALSE(fMotor.NotasFiscais().TentarLoadFromString(bom + "<NFe><infNFe></NFe>", erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_EQ(fMotor.NotasFiscais().Count(), 0);
    EXPECT_FALSE(fMotor.NotasFiscais().TentarLoadFromString(QStringLiteral("nada aqui"), erro));
    EXPECT_EQ(erro, QStringLiteral("Nenhuma NF-e encontrada no XML."));

    EXPECT_TRUE(fMotor.NotasFiscais().TentarLoadFromString(bom, erro));
    EXPECT_TRUE(erro.isEmpty());
    EXPECT_EQ(fMotor.NotasFiscais().Count(), 1);
}

TEST_F(NotasFiscaisTest, LoadFromFileComMarcaDeOrdemEStream) {
    NotaFiscal& nota = doAdicionar(doNFeCombustivel());
    const QByteArray xml = nota.GerarXML().toUtf8();
    fMotor.NotasFiscais().Clear();
    // The file starts with the UTF-8 byte order mark, which loading accepts. NomeArq then holds
    // the path that was read.
    fPasta.Escrever("nota.xml", "\xEF\xBB\xBF" + xml);

    ASSERT_TRUE(fMotor.NotasFiscais().LoadFromFile(fPasta.Arquivo("nota.xml")));
    EXPECT_EQ(fMotor.NotasFiscais()[0].NFe.Det[0].Prod.comb.cProdANP, 320102001);
    EXPECT_EQ(fMotor.NotasFiscais()[0].NomeArq(), fPasta.Arquivo("nota.xml"));

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // The buffer first holds longer text, so the check shows that GravarStream leaves exactly the
    // XML, with no declaration and no leftover bytes.
    buffer.write("conteudo anterior bem mais longo que nada");
    fMotor.NotasFiscais()[0].GravarStream(buffer);
    EXPECT_EQ(buffer.data(), xml);
    // Loading from the same buffer adds a second note to the collection.
    ASSERT_TRUE(fMotor.NotasFiscais().LoadFromStream(buffer));
    EXPECT_EQ(fMotor.NotasFiscais().Count(), 2);
}

TEST_F(NotasFiscaisTest, CodigoNumericoDaFonteInjetada) {
    // The engine's draw source reaches generation. cNF 0 triggers the draw, and the key then ends
    // with the drawn code followed by cDV.
    fMotor.setSorteioCodigo([](int) { return 24681357; });
    TNFe nfe = doNFeIPI();
    nfe.Ide.cNF = 0;
    NotaFiscal& nota = doAdicionar(nfe);
    nota.GerarXML();
    EXPECT_EQ(nota.NFe.Ide.cNF, 24681357);
    EXPECT_TRUE(nota.NumID().endsWith(QStringLiteral("24681357") + QString::number(nota.NFe.Ide.cDV)));
}

TEST_F(NotasFiscaisTest, SituacaoPeloProtocolo) {
    NotaFiscal& nota = doAdicionar(doNFeIPI());
    struct TCaso {
        int cStat;
        bool confirmada;
        bool cancelada;
        // Defaulted, so cases listed with three values count as not denied.
        bool denegada = false;
    };
    // Expected status per cStat: 100 and 150 confirmed; 101, 135, 151 and 155 cancelled; 110, 301,
    // 302 and 303 denied; 204 none of these.
    for (const TCaso caso :
         {TCaso{100, true, false}, TCaso{150, true, false}, TCaso{101, false, true}, TCaso{135, false, true},
          TCaso{151, false, true}, TCaso{155, false, true}, TCaso{110, false, false, true},
          TCaso{301, false, false, true}, TCaso{302, false, false, true}, TCaso{303, false, false, true},
          TCaso{204, false, false}}) {
        // Only procNFe changes between cases, and Msg returns its xMotivo.
        nota.NFe.procNFe.cStat = caso.cStat;
        nota.NFe.procNFe.xMotivo = QStringLiteral("motivo %1").arg(caso.cStat);
        EXPECT_EQ(nota.Confirmada(), caso.confirmada) << caso.cStat;
        EXPECT_EQ(nota.Denegada(), caso.denegada) << caso.cStat;
        // Authorized or denied: final, the nfeProc is kept.
        EXPECT_EQ(nota.Processada(), caso.confirmada || caso.denegada) << caso.cStat;
        EXPECT_EQ(nota.Cancelada(), caso.cancelada) << caso.cStat;
        EXPECT_EQ(nota.cStat(), caso.cStat);
        EXPECT_EQ(nota.Msg(), nota.NFe.procNFe.xMotivo);
    }
}

} // namespace
