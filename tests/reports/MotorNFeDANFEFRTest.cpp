// The report component of the engine: template settings and their messages,
// the documents it is given, the PDF names and folders, the presenter.

#include "reports/MotorNFeDANFEFR.h"
#include "core/Erro.h"
#include "nfe/MotorNFe.h"
#include "reports/apoio/DocumentosImpressos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the action and returns the message that doMensagemDe builds from any std::exception it
// throws. If nothing is thrown it returns an empty string, so the tests can compare whole messages
// and treat an empty result as success.
QString mensagemDe(const std::function<void()>& aAcao) {
    try {
        aAcao();
    } catch (const std::exception& e) {
        return doMensagemDe(e);
    }
    return {};
}

// Runs the pdfinfo tool on the file, waits up to 30 seconds and returns its standard output. If
// the tool cannot start, the output is empty and the callers' contains checks fail with the empty
// text printed.
QString infoPdf(const QString& aArquivo) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {aArquivo});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each test gets a new temporary folder, engine and report component. The component is configured
// by doConfigurarComponenteTeste and registered on the engine through setDANFE, so the engine's
// print calls reach it.
class ComponenteDanfe : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fPasta.isValid());
        doConfigurarComponenteTeste(fComponente);
        fComponente.PathPDF = fPasta.filePath(QStringLiteral("DOCUMENTOS/PDF"));
        fMotor.setDANFE(&fComponente);
    }

    // Clear runs first so that item 0 is always the note just loaded. The returned reference
    // points into the engine's collection and is only valid until the next Clear.
    NotaFiscal& carregar(const QString& aCaso, int acStat = 100) {
        fMotor.NotasFiscais().Clear();
        EXPECT_TRUE(fMotor.NotasFiscais().LoadFromString(doNFeProcTeste(aCaso, acStat)));
        return fMotor.NotasFiscais().GetItem(0);
    }

    // Adds one cancellation event for the test key, with a registered return (cStat 135 and its
    // own protocol), and returns the engine's whole event collection ready for ImprimirEventoPDF.
    TEventoNFe& cancelamento() {
        TInfEventoCollectionItem& item = fMotor.EventoNFe().Add();
        item.InfEvento.Chave = QStringLiteral("35251111222333000181550010000010021203040509");
        item.InfEvento.CNPJ = QStringLiteral("11222333000181");
        item.InfEvento.tpAmbiente = TMotorTipoAmbiente::taProducao;
        item.InfEvento.TpEvento = TMotorTipoEvento::teCancelamento;
        item.InfEvento.DataEvento =
            QDateTime::fromString(QStringLiteral("2025-11-10T15:00:00-03:00"), Qt::ISODate);
        item.InfEvento.DetEvento.nProt = kProtocoloTeste;
        item.InfEvento.DetEvento.xJust = QStringLiteral("DESISTENCIA DO COMPRADOR ANTES DA ENTREGA");
        item.RetInfEvento.cStat = 135;
        item.RetInfEvento.xMotivo = QStringLiteral("Evento registrado e vinculado a NF-e");
        item.RetInfEvento.nProt = QStringLiteral("135250009999999");
        return fMotor.EventoNFe();
    }

    QTemporaryDir fPasta;
    TMotorNFe fMotor;
    TMotorNFeDANFEFR fComponente;
};

// For each of the three templates, a blank path must give the "não assinalado" message and a path
// to a missing file must give the "inválido" message with that path. Both errors come before
// anything is written.
TEST_F(ComponenteDanfe, ModeloNaoAssinaladoOuInexistenteTemAMensagemDeCadaDocumento) {
    carregar(QStringLiteral("normal-st"));
    cancelamento();
    const QString inexistente = fPasta.filePath(QStringLiteral("nao-existe/DANFE.KRT"));
    struct TCaso {
        QString* Modelo;
        std::function<void()> Imprimir;
        QString NaoAssinalado;
        QString Invalido;
    };
    const TCaso casos[] = {
        {&fComponente.FastFile, [&] { fMotor.NotasFiscais().GetItem(0).ImprimirPDF(); },
         QStringLiteral("Caminho do arquivo de impressão do DANFE não assinalado."),
         QStringLiteral("Caminho do arquivo de impressão do DANFE \"%1\" inválido.")},
        {&fComponente.FastFileEvento, [&] { fMotor.ImprimirEventoPDF(); },
         QStringLiteral("Caminho do arquivo de impressão do EVENTO não assinalado."),
         QStringLiteral("Caminho do arquivo de impressão do EVENTO \"%1\" inválido.")},
        {&fComponente.FastFileInutilizacao, [&] { fMotor.ImprimirInutilizacaoPDF(); },
         QStringLiteral("Caminho do arquivo de impressão de INUTILIZAÇÃO não assinalado."),
         QStringLiteral("Caminho do arquivo de impressão de INUTILIZAÇÃO \"%1\" inválido.")},
    };
    for (const TCaso& caso : casos) {
        // The template path is saved and put back after each case, so the component returns to the
        // settings SetUp gave it.
        const QString original = *caso.Modelo;
        *caso.Modelo = QStringLiteral("  ");
        EXPECT_EQ(mensagemDe(caso.Imprimir), caso.NaoAssinalado);
        *caso.Modelo = inexistente;
        EXPECT_EQ(mensagemDe(caso.Imprimir), caso.Invalido.arg(inexistente));
        *caso.Modelo = original;
    }
    // Every print attempt failed, so the PDF folder must not have been created.
    EXPECT_FALSE(QDir(fComponente.PathPDF).exists()) << "nenhum PDF deve ter sido gravado";
}

TEST_F(ComponenteDanfe, SemDocumentoOuSemComponenteDizOQueFalta) {
    // A null note and engine must be rejected with a message that names the missing engine
    // property.
    EXPECT_EQ(mensagemDe([&] { fComponente.ImprimirDANFEPDF(nullptr, nullptr); }),
              QStringLiteral("Propriedade MotorNFe não assinalada."));
    EXPECT_EQ(mensagemDe([&] { fMotor.ImprimirEventoPDF(); }), QStringLiteral("Evento não foi assinalado."));
    EXPECT_EQ(mensagemDe([&] { fComponente.ImprimirINUTILIZACAOPDF(nullptr); }),
              QStringLiteral("INUTILIZAÇÃO não foi assinalada."));
    EXPECT_EQ(mensagemDe([&] { fMotor.ImprimirInutilizacaoPDF(); }),
              QStringLiteral("INUTILIZAÇÃO não foi assinalada."));
    // With only the event added by cancelamento, index 2 points past it, and printing reports the
    // event as not set, the same as having no event at all.
    cancelamento();
    fComponente.IndexImpressaoEventosIndividual = 2;
    EXPECT_EQ(mensagemDe([&] { fMotor.ImprimirEventoPDF(); }), QStringLiteral("Evento não foi assinalado."));

    // An engine that never received setDANFE has no component, so printing a note or an event must
    // report that no DANFE component is associated.
    TMotorNFe semComponente;
    ASSERT_TRUE(semComponente.NotasFiscais().LoadFromString(doNFeProcTeste(QStringLiteral("normal-st"))));
    EXPECT_EQ(mensagemDe([&] { semComponente.NotasFiscais().GetItem(0).Imprimir(); }),
              QStringLiteral("Componente DANFE não associado."));
    EXPECT_EQ(mensagemDe([&] { semComponente.ImprimirEvento(); }),
              QStringLiteral("Componente DANFE não associado."));
}

// By default the PDF is named from the note's 44-digit key plus "-nfe.pdf" and goes in PathPDF,
// whose folders are created on demand. The file must start with the PDF signature, and pdfinfo
// must show the title and the test author.
TEST_F(ComponenteDanfe, PdfDaChaveNaPastaDosPdfsCriadaQuandoFalta) {
    NotaFiscal& nota = carregar(QStringLiteral("normal-st"));
    const QString arquivo = nota.ImprimirPDF();
    EXPECT_EQ(arquivo, QDir(fComponente.PathPDF)
                           .filePath(QStringLiteral("35251111222333000181550010000010021203040509-nfe.pdf")));
    QFile pdf(arquivo);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    const QString info = infoPdf(arquivo);
    EXPECT_TRUE(info.contains(QStringLiteral("Title:           Nota Fiscal Eletrônica")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Kardo Teste"))) << info.toStdString();

    // A document name replaces the key's name; a relative one sits in the PDF folder.
    fComponente.NomeDocumento = QStringLiteral("copia/nota.pdf");
    EXPECT_EQ(nota.ImprimirPDF(), QDir(fComponente.PathPDF).filePath(QStringLiteral("copia/nota.pdf")));
    // The subfolder "copia" did not exist before; it is created just as the main PDF folder was.
    EXPECT_TRUE(QFileInfo::exists(QDir(fComponente.PathPDF).filePath(QStringLiteral("copia/nota.pdf"))));
}

// The event PDF is named after the event record, not after the note alone: its digits enclose the
// note key and it ends in "-procEventoNFe.pdf".
TEST_F(ComponenteDanfe, EventoEInutilizacaoTemSeusNomesDePdf) {
    carregar(QStringLiteral("normal-st"));
    cancelamento();
    EXPECT_EQ(QFileInfo(fMotor.ImprimirEventoPDF()).fileName(),
              QStringLiteral("11011135251111222333000181550010000010021203040509"
                             "01-procEventoNFe.pdf"));

    // The fields set here are the ones IDInutilizacao and the printout use. The expected file name
    // is that ID without its first two characters, plus "-procInutNFe.pdf".
    TinutNFe& inutilizacao = fMotor.InutNFe();
    inutilizacao.cUF = 35;
    inutilizacao.ano = 25;
    inutilizacao.CNPJ = QStringLiteral("11222333000181");
    inutilizacao.serie = 1;
    inutilizacao.nNFIni = 1010;
    inutilizacao.nNFFin = 1015;
    inutilizacao.xJust = QStringLiteral("NUMERACAO PULADA POR FALHA NO SISTEMA");
    inutilizacao.RetInutNFe.cStat = 102;
    inutilizacao.RetInutNFe.nProt = QStringLiteral("135250007777777");
    EXPECT_EQ(QFileInfo(fMotor.ImprimirInutilizacaoPDF()).fileName(),
              inutilizacao.IDInutilizacao().mid(2) + QStringLiteral("-procInutNFe.pdf"));
}

TEST_F(ComponenteDanfe, ModeloDadoComoTextoEDocumentoSemItens) {
    NotaFiscal& nota = carregar(QStringLiteral("normal-st"));
    // FastFile may hold the template's XML itself instead of a path. PrepararDANFE fills its
    // fields from the note, giving the emitter name in the page text.
    fComponente.FastFile = QStringLiteral(
        "<relatorio nome=\"Minimo\" papel=\"A4\" orientacao=\"retrato\" margens=\"10 10 10 10\">"
        "<banda tipo=\"titulo\" altura=\"20\"><texto x=\"0\" y=\"0\" largura=\"150\" altura=\"8\">"
        "NF-e [Identificacao.NNF] de [Emitente.XNome]</texto></banda></relatorio>");
    const TRelatorioPreparado& preparado = fComponente.PrepararDANFE(nota);
    ASSERT_EQ(preparado.Paginas(), 1);
    EXPECT_TRUE(preparado.Texto(0).contains(QStringLiteral("KARDO COMERCIO DE MATERIAIS LTDA")))
        << preparado.Texto(0).toStdString();

    // With its items removed the note cannot be printed with the real template. The error mentions
    // the missing items, and no PDF folder is created.
    nota.NFe.Det.clear();
    fComponente.FastFile = doModeloTeste(QStringLiteral("DANFeRetrato.krt"));
    EXPECT_TRUE(mensagemDe([&] { nota.ImprimirPDF(); }).contains(QStringLiteral("não tem itens")));
    EXPECT_FALSE(QDir(fComponente.PathPDF).exists());
}

TEST_F(ComponenteDanfe, ImprimirEntregaORelatorioPreparadoAoApresentador) {
    NotaFiscal& nota = carregar(QStringLiteral("normal-st"));
    // Imprimir shows the report through a presenter; before one is set the call must fail with
    // some message.
    EXPECT_FALSE(mensagemDe([&] { nota.Imprimir(); }).isEmpty()) << "sem apresentador não há como mostrar";

    int chamadas = 0;
    int paginas = 0;
    TApresentacaoRelatorio recebida;
    // The presenter gets the prepared report and the display options; the lambda counts calls and
    // keeps the last options it was given.
    fComponente.setApresentar(
        [&](const TRelatorioPreparado& aRelatorio, const TApresentacaoRelatorio& aApresentacao) {
            ++chamadas;
            paginas = aRelatorio.Paginas();
            recebida = aApresentacao;
        });
    nota.Imprimir();
    EXPECT_EQ(chamadas, 1);
    // The presenter receives the same prepared report the component keeps in PreparedReport.
    EXPECT_EQ(paginas, fComponente.PreparedReport().Paginas());
    EXPECT_GE(paginas, 1);
    EXPECT_TRUE(recebida.Visualizar);
    EXPECT_EQ(recebida.Titulo, QStringLiteral("Nota Fiscal Eletrônica"));

    // MostraPreview false reaches the presenter as Visualizar false, and the copies, printer and
    // setup flag pass through unchanged.
    fComponente.MostraPreview = false;
    fComponente.MostraSetup = false;
    fComponente.NumCopias = 2;
    fComponente.Impressora = QStringLiteral("Balcao");
    // Printing through the note collection, with one note loaded, also goes through the presenter
    // exactly once more.
    fMotor.NotasFiscais().Imprimir();
    EXPECT_EQ(chamadas, 2);
    EXPECT_FALSE(recebida.Visualizar);
    EXPECT_FALSE(recebida.MostraSetup);
    EXPECT_EQ(recebida.NumCopias, 2);
    EXPECT_EQ(recebida.Impressora, QStringLiteral("Balcao"));
}

} // namespace
