// kardo-nfe danfe, imprimir-evento and imprimir-inutilizacao: the PDFs written,
// their names, the exit status of each kind of failure.

#include "nfe/Eventos/EventoNFe.h"
#include "nfe/Eventos/InutilizacaoNFe.h"
#include "nfe/MotorNFe.h"
#include "nfe/apoio/ApoioNFe.h"
#include "reports/apoio/ApoioPdf.h"
#include "reports/apoio/DocumentosImpressos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the kardo-nfe executable as a child process against XML files written into a temporary
// folder, then checks its exit code, the PDF path it prints and the text of that PDF. executar
// starts the program and gathers its result, gravar writes the inputs, and ler plus doTextoPdf
// turn the written PDF back into searchable text. One test covers the DANFE and its options, one
// covers the exit code of each kind of failure, and one covers the event and inutilização PDFs,
// whose input XML is generated in-process through TMotorNFe.
struct TExecucao {
    // Stays -1 when the process did not exit normally, so a crash never matches the codes 0, 1 or
    // 2 the tests expect.
    int Codigo = -1;
    // Trimmed so it compares directly with the PDF path the program prints.
    QString Saida;
    QString Erro;
};

// Waits up to 120000 ms. A timeout is recorded as a test failure, but the function still returns
// whatever the process produced.
TExecucao executar(const QStringList& aArgs) {
    QProcess p;
    p.start(doCaminhoKardoNFe(), aArgs);
    EXPECT_TRUE(p.waitForFinished(120000)) << aArgs.join(' ').toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError())};
}

// Returns the path even if opening fails, leaving the failure to the EXPECT. The QFile closes when
// it goes out of scope, so the data is on disk before any child process reads it.
QString gravar(const QTemporaryDir& aPasta, const QString& aNome, const QString& aTexto) {
    const QString caminho = aPasta.filePath(aNome);
    QFile arquivo(caminho);
    EXPECT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(aTexto.toUtf8());
    return caminho;
}

// If the file cannot be opened, readAll returns an empty array, so the caller's text checks fail
// instead of crashing.
QByteArray ler(const QString& aCaminho) {
    QFile arquivo(aCaminho);
    EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly)) << aCaminho.toStdString();
    return arquivo.readAll();
}

const QString kChave = QStringLiteral("35251111222333000181550010000010021203040509");

TEST(KardoNFeImprimir, DanfeDaNotaAutorizadaAoLadoDaEntradaOuNoDestino) {
    QTemporaryDir pasta;
    const QString entrada =
        gravar(pasta, QStringLiteral("nota.xml"), doNFeProcTeste(QStringLiteral("normal-st")));

    // Without -o, the PDF is placed in the input's folder and named from the access key plus
    // "-nfe.pdf".
    const TExecucao padrao = executar({QStringLiteral("danfe"), entrada});
    ASSERT_EQ(padrao.Codigo, 0) << padrao.Erro.toStdString();
    EXPECT_EQ(padrao.Saida, pasta.filePath(kChave + QStringLiteral("-nfe.pdf")));
    const QString texto = doTextoPdf(ler(padrao.Saida));
    // On the DANFE the 44-digit key is printed in groups of four separated by spaces.
    EXPECT_TRUE(texto.contains(QStringLiteral("3525 1111 2223 3300 0181 5500 1000 0010 0212 0304 0509")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("KARDO COMERCIO DE MATERIAIS LTDA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("CLIENTE EXEMPLO LTDA")));

    // The test never creates the saida subfolder, so this call must succeed with a destination
    // folder that does not exist yet.
    const QString destino = pasta.filePath(QStringLiteral("saida/paisagem.pdf"));
    const TExecucao paisagem = executar({QStringLiteral("danfe"), entrada, QStringLiteral("--paisagem"),
                                         QStringLiteral("-o"), destino, QStringLiteral("--cancelada")});
    ASSERT_EQ(paisagem.Codigo, 0) << paisagem.Erro.toStdString();
    EXPECT_EQ(paisagem.Saida, destino);
    const QString textoPaisagem = doTextoPdf(ler(destino));
    EXPECT_TRUE(textoPaisagem.contains(QStringLiteral("NFE CANCELADA"))) << textoPaisagem.toStdString();
    // Relies on pdfinfo being on the PATH. If it is absent there is no output, the regex finds no
    // match and the ASSERT fails.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {destino});
    info.waitForFinished(30000);
    const QRegularExpressionMatch tamanho =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"))
            .match(QString::fromUtf8(info.readAllStandardOutput()));
    ASSERT_TRUE(tamanho.hasMatch());
    // Width greater than height means the page is in landscape.
    EXPECT_GT(tamanho.captured(1).toDouble(), tamanho.captured(2).toDouble()) << "página deitada";
}

TEST(KardoNFeImprimir, FalhasTemSeuCodigoDeSaida) {
    QTemporaryDir pasta;
    const QString naoNota =
        gravar(pasta, QStringLiteral("outro.xml"), QStringLiteral("<raiz><a>1</a></raiz>"));
    const QString nota =
        gravar(pasta, QStringLiteral("nota.xml"), doNFeProcTeste(QStringLiteral("normal-st")));
    struct TCaso {
        QStringList Args;
        int Codigo;
    };
    // Usage errors, a missing file argument or an unknown option, expect 2. Unreadable, non-NF-e,
    // or missing logo or model files expect 1. Every path built with filePath here points to a
    // file that is never created.
    const TCaso casos[] = {
        {{QStringLiteral("danfe")}, 2},
        {{QStringLiteral("danfe"), nota, QStringLiteral("--desconhecida")}, 2},
        {{QStringLiteral("danfe"), pasta.filePath(QStringLiteral("nao-existe.xml"))}, 1},
        {{QStringLiteral("danfe"), naoNota}, 1},
        {{QStringLiteral("danfe"), nota, QStringLiteral("--logo"),
          pasta.filePath(QStringLiteral("sem-logo.png"))},
         1},
        {{QStringLiteral("danfe"), nota, QStringLiteral("--modelo"), pasta.filePath(QStringLiteral("x.krt"))},
         1},
        {{QStringLiteral("imprimir-evento"), naoNota}, 1},
        {{QStringLiteral("imprimir-inutilizacao"), naoNota}, 1},
    };
    for (const TCaso& caso : casos) {
        const TExecucao execucao = executar(caso.Args);
        EXPECT_EQ(execucao.Codigo, caso.Codigo) << caso.Args.join(' ').toStdString() << "\n"
                                                << execucao.Erro.toStdString();
        // Only failures with code 1 must explain themselves on stderr. Usage errors are not
        // checked for a message.
        if (caso.Codigo == 1) {
            EXPECT_FALSE(execucao.Erro.trimmed().isEmpty()) << caso.Args.join(' ').toStdString();
        }
    }
    // The folder holds only the two XML inputs, so any PDF found here was left behind by a failed
    // run.
    const QStringList pdfs = QDir(pasta.path()).entryList({QStringLiteral("*.pdf")});
    EXPECT_TRUE(pdfs.isEmpty()) << pdfs.join(' ').toStdString();
}

TEST(KardoNFeImprimir, EventoComANotaEInutilizacao) {
    QTemporaryDir pasta;
    const QString nota =
        gravar(pasta, QStringLiteral("nota.xml"), doNFeProcTeste(QStringLiteral("normal-st")));

    // The engine serves only to build the input XML. The printing itself happens in the child
    // process.
    TMotorNFe motor;
    TInfEventoCollectionItem& item = motor.EventoNFe().Add();
    item.InfEvento.Chave = kChave;
    item.InfEvento.CNPJ = QStringLiteral("11222333000181");
    item.InfEvento.tpAmbiente = TMotorTipoAmbiente::taProducao;
    item.InfEvento.TpEvento = TMotorTipoEvento::teCCe;
    item.InfEvento.DataEvento =
        QDateTime::fromString(QStringLiteral("2025-11-11T09:00:00-03:00"), Qt::ISODate);
    item.InfEvento.DetEvento.xCorrecao = QStringLiteral("ENDERECO DE ENTREGA: RUA DAS FLORES, 123");
    // The generation time passed here is the current clock, so the file name and text checks below
    // avoid anything that depends on it.
    const QString evento =
        gravar(pasta, QStringLiteral("evento.xml"),
               motor.EventoNFe().GerarXML(motor.Configuracoes(), QDateTime::currentDateTime()));
    // --nfe loads the note as well, which is why the recipient's name is expected in the event
    // PDF.
    const TExecucao cce =
        executar({QStringLiteral("imprimir-evento"), evento, QStringLiteral("--nfe"), nota});
    ASSERT_EQ(cce.Codigo, 0) << cce.Erro.toStdString();
    // Default name, worked from this event: "110110", then the 44-digit key, then "01", then
    // "-procEventoNFe.pdf". Only the file name is compared, because the folder is the program's
    // choice.
    EXPECT_EQ(QFileInfo(cce.Saida).fileName(),
              QStringLiteral("110110") + kChave + QStringLiteral("01-procEventoNFe.pdf"));
    const QString textoCce = doTextoPdf(ler(cce.Saida));
    EXPECT_TRUE(textoCce.contains(QStringLiteral("RUA DAS FLORES, 123"))) << textoCce.toStdString();
    EXPECT_TRUE(textoCce.contains(QStringLiteral("CLIENTE EXEMPLO LTDA"))) << "dados da NF-e carregada";

    // Marks numbers 1010 to 1015 of series 1 as unused. Only the justification text is checked in
    // the PDF.
    TinutNFe inutilizacao;
    inutilizacao.tpAmb = TMotorTipoAmbiente::taProducao;
    inutilizacao.cUF = 35;
    inutilizacao.ano = 25;
    inutilizacao.CNPJ = QStringLiteral("11222333000181");
    inutilizacao.serie = 1;
    inutilizacao.nNFIni = 1010;
    inutilizacao.nNFFin = 1015;
    inutilizacao.xJust = QStringLiteral("NUMERACAO PULADA POR FALHA NO SISTEMA");
    const QString inut =
        gravar(pasta, QStringLiteral("inut.xml"), inutilizacao.GerarXML(motor.Configuracoes()));
    const QString destino = pasta.filePath(QStringLiteral("inut.pdf"));
    const TExecucao impressa =
        executar({QStringLiteral("imprimir-inutilizacao"), inut, QStringLiteral("-o"), destino});
    ASSERT_EQ(impressa.Codigo, 0) << impressa.Erro.toStdString();
    EXPECT_EQ(impressa.Saida, destino);
    const QString textoInut = doTextoPdf(ler(destino));
    EXPECT_TRUE(textoInut.contains(QStringLiteral("NUMERACAO PULADA POR FALHA NO SISTEMA")))
        << textoInut.toStdString();
}

} // namespace
