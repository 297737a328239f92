/*
 * Runs kardo-nfe regras on a simples-nacional NF-e built by the writer and checks the
 * business-rule report. Before each test, the fixture writes the document to nfe.xml with a UTF-8
 * declaration. executar can set TZ for the child so that a --agora without an offset is read in
 * that zone. A passing document prints OK and exits 0; rejections print a heading with the nNF,
 * then one CRLF-ended line per code, and exit 1. Bad arguments exit 2 with a message starting with
 * "Erro: ", and an unreadable file exits 1 with the reader's message on stderr.
 */
#include "nfe/Modelo/NFe.h"
#include "nfe/Xml/NFeXmlWriter.h"
#include "nfe/apoio/ApoioNFe.h"
#include "nfe/apoio/DocumentosNFeTeste.h"
#include "support/Apoio.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

struct TExecucao {
    int Codigo = -1;
    QString Saida;
    QString Erro;
};

// An empty aFuso leaves the inherited environment untouched. Otherwise the system environment is
// copied with only TZ replaced.
TExecucao executar(const QStringList& aArgs, const QString& aFuso = {}) {
    QProcess p;
    if (!aFuso.isEmpty()) {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("TZ"), aFuso);
        p.setProcessEnvironment(ambiente);
    }
    p.start(doCaminhoKardoNFe(), QStringList{QStringLiteral("regras")} + aArgs);
    EXPECT_TRUE(p.waitForFinished(60000)) << aArgs.join(' ').toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// The document was issued at 2025-11-10T10:30:00-03:00 (13:30 UTC), by an issuer in
// São Paulo, in the test environment, with normal emission.
class KardoNFeRegras : public ::testing::Test {
protected:
    TPastaTeste fPasta;
    TNFe fNFe = doNFeSimplesNacional();
    QString fArquivo;

    void SetUp() override {
        const QString xml = TNFeXmlWriter(fNFe).GerarXml();
        fPasta.Escrever(QStringLiteral("nfe.xml"),
                        (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + xml).toUtf8());
        fArquivo = fPasta.Arquivo(QStringLiteral("nfe.xml"));
    }

    QString titulo() const {
        // First line of every rejection report: CRLF-ended and carrying the document's nNF.
        return QStringLiteral("Erro(s) nas Regras de negócios da NF-e: %1\r\n").arg(fNFe.Ide.nNF);
    }
};

// The rejection expected when --agora is earlier than the issue time.
const QString k703 =
    QStringLiteral("703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento\r\n");

TEST_F(KardoNFeRegras, DocumentoValidoDaOK) {
    // 12:00 is an hour and a half after the 10:30 issue in the same offset, so no time rule fires.
    const TExecucao r =
        executar({fArquivo, QStringLiteral("--agora"), QStringLiteral("2025-11-10T12:00:00-03:00")});
    EXPECT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    EXPECT_EQ(r.Saida, QStringLiteral("OK\n"));
}

TEST_F(KardoNFeRegras, ImprimeOTextoDoMotorESai1) {
    // Each override breaks one rule: UF rj against the São Paulo issuer, tpEmis 6, and environment
    // 1 against the test environment. The lines are expected in this order: 226, 713, 252.
    const TExecucao r =
        executar({fArquivo, QStringLiteral("--agora"), QStringLiteral("2025-11-10T12:00:00-03:00"),
                  QStringLiteral("--uf"), QStringLiteral("rj"), QStringLiteral("--ambiente"),
                  QStringLiteral("1"), QStringLiteral("--tpemis"), QStringLiteral("6")});
    EXPECT_EQ(r.Codigo, 1) << r.Erro.toStdString();
    EXPECT_EQ(r.Saida.toStdString(),
              (titulo() +
               QStringLiteral("226-Rejeição: Código da UF do Emitente diverge da UF autorizadora\r\n"
                              "713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da "
                              "SVC acessada\r\n"
                              "252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo "
                              "do ambiente da NF-e difere do ambiente do Web Service)\r\n"))
                  .toStdString());
    // The report goes to stdout only, and stderr stays empty.
    EXPECT_TRUE(r.Erro.isEmpty()) << r.Erro.toStdString();
}

// The issue time is 13:30:00 UTC. A now one second earlier, in any zone, counts as the future and
// gives 703, while the exact same instant does not. For example, 22:30:00 in Asia/Tokyo (UTC+9) is
// 13:30:00 UTC and passes, but 22:29:59 fails.
TEST_F(KardoNFeRegras, AgoraComFusoComparaOInstante) {
    struct TCaso {
        const char* Agora;
        const char* Fuso; // TZ of the process, for a "now" without offset
        // True when the document should count as issued after now.
        bool Futuro;
    } casos[] = {
        {"2025-11-10T09:30:00-04:00", nullptr, false}, // the same instant in Manaus
        {"2025-11-10T10:29:59-03:00", nullptr, true},        {"2025-11-10T13:29:59+00:00", nullptr, true},
        {"2025-11-10T10:30:00", "America/Sao_Paulo", false}, {"2025-11-10T22:29:59", "Asia/Tokyo", true},
        {"2025-11-10T22:30:00", "Asia/Tokyo", false},
    };
    for (const TCaso& c : casos) {
        // TZ is set only for the cases without an offset; the others carry their own.
        const TExecucao r = executar({fArquivo, QStringLiteral("--agora"), QString::fromLatin1(c.Agora)},
                                     c.Fuso ? QString::fromLatin1(c.Fuso) : QString());
        EXPECT_EQ(r.Codigo, c.Futuro ? 1 : 0) << c.Agora << " " << r.Erro.toStdString();
        EXPECT_EQ(r.Saida, c.Futuro ? titulo() + k703 : QStringLiteral("OK\n")) << c.Agora;
    }
}

TEST_F(KardoNFeRegras, ArgumentosInvalidosSaem2) {
    // Each case breaks one thing: no file, only options, two files, environment 3, UF XX, UF EX,
    // and tpEmis 0 and A. The --agora cases are month 13, a space instead of T, offset +15:00, and
    // --agora without a value; the last case is --modelo 65.
    const QStringList casos[] = {
        {},
        {QStringLiteral("--agora"), QStringLiteral("2025-11-10T12:00:00-03:00")},
        {fArquivo, fArquivo},
        {fArquivo, QStringLiteral("--ambiente"), QStringLiteral("3")},
        {fArquivo, QStringLiteral("--uf"), QStringLiteral("XX")},
        {fArquivo, QStringLiteral("--uf"), QStringLiteral("EX")},
        {fArquivo, QStringLiteral("--tpemis"), QStringLiteral("0")},
        {fArquivo, QStringLiteral("--tpemis"), QStringLiteral("A")},
        {fArquivo, QStringLiteral("--agora"), QStringLiteral("2025-13-01T00:00:00")},
        {fArquivo, QStringLiteral("--agora"), QStringLiteral("2025-11-10 12:00")},
        {fArquivo, QStringLiteral("--agora"), QStringLiteral("2025-11-10T12:00:00+15:00")},
        {fArquivo, QStringLiteral("--agora")},
        {fArquivo, QStringLiteral("--modelo"), QStringLiteral("65")},
    };
    for (const QStringList& args : casos) {
        const TExecucao r = executar(args);
        EXPECT_EQ(r.Codigo, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.Erro.startsWith(QStringLiteral("Erro: "))) << r.Erro.toStdString();
        EXPECT_TRUE(r.Saida.isEmpty());
    }
}

TEST_F(KardoNFeRegras, ArquivoIlegivelSai1ComAMensagemDoLeitor) {
    // A missing file exits 1, not 2: the arguments parse, and the failure comes from reading.
    const TExecucao ausente = executar({fPasta.Arquivo(QStringLiteral("nao-existe.xml"))});
    EXPECT_EQ(ausente.Codigo, 1);
    EXPECT_TRUE(ausente.Erro.contains(QStringLiteral("Não foi possível abrir o arquivo")))
        << ausente.Erro.toStdString();
    EXPECT_TRUE(ausente.Saida.isEmpty());

    // Unclosed tags. Only a non-empty message is required; its wording is left to the reader.
    fPasta.Escrever(QStringLiteral("quebrado.xml"), "<NFe><infNFe>");
    const TExecucao quebrado = executar({fPasta.Arquivo(QStringLiteral("quebrado.xml"))});
    EXPECT_EQ(quebrado.Codigo, 1);
    EXPECT_FALSE(quebrado.Erro.trimmed().isEmpty());
    EXPECT_TRUE(quebrado.Saida.isEmpty()) << quebrado.Saida.toStdString();
}

} // namespace
