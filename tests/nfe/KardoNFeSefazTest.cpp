// kardo-nfe status, enviar and consultar: against a simulator of this test
// program and, when ./test started one (KARDO_TESTE_SEFAZ_*), against that one.

#include "nfe/apoio/ApoioNFe.h"
#include "nfe/apoio/CertificadosTeste.h"
#include "nfe/apoio/DocumentosNFeTeste.h"
#include "nfe/apoio/SimuladorSefaz.h"

#include "support/Apoio.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The four settings that point kardo-nfe at one SEFAZ server. Servicos is passed as --servicos and
// is the services table, which ArgumentosErrados shows must exist. Ca is passed as --ca. Pfx and
// Senha are the client certificate and its password.
struct TServidorSefaz {
    QString Servicos;
    QString Ca;
    QString Pfx;
    QString Senha;
};

// Runs the kardo-nfe executable with aArgs and puts its output in aSaida. The tests read the
// returned exit status as 0 for success, 1 for an answer that refuses or denies, and 2 for
// arguments the tool rejects.
int kardo(const QStringList& aArgs, QString* aSaida) {
    return doExecutar(doCaminhoKardoNFe(), aArgs, aSaida);
}

// These are the options shared by every server call. --uf SP and --ambiente 2 are fixed here, and
// ArgumentosErrados shows that other values such as XX or 3 end with status 2.
QStringList doOpcoes(const TServidorSefaz& s) {
    return {QStringLiteral("--pfx"),      s.Pfx,
            QStringLiteral("--senha"),    s.Senha,
            QStringLiteral("--servicos"), s.Servicos,
            QStringLiteral("--ca"),       s.Ca,
            QStringLiteral("--uf"),       QStringLiteral("SP"),
            QStringLiteral("--ambiente"), QStringLiteral("2"),
            QStringLiteral("--schemas"),  doPastaSchemasNFe()};
}

// status, enviar (synchronous and not) and consultar of the documents sent.
void doExercitar(const TServidorSefaz& aServidor, int anNFBase) {
    QString saida;
    ASSERT_EQ(kardo(QStringList{QStringLiteral("status")} + doOpcoes(aServidor), &saida), 0)
        << saida.toStdString();
    // Only the start of the output is matched: cStat must be 107, and any xMotivo text is
    // accepted, so the reason wording can differ between servers.
    EXPECT_TRUE(saida.startsWith(QStringLiteral("cStat: 107\nxMotivo: "))) << saida.toStdString();

    // One temporary folder holds the inputs and outputs of both passes. This lets the duplicate
    // send at the end reuse the input file of the synchronous pass.
    QTemporaryDir pasta;
    for (const bool sincrono : {true, false}) {
        SCOPED_TRACE(sincrono ? "síncrono" : "assíncrono");
        // The two passes need different numbers. With base 30 the synchronous send uses nNF 30 and
        // the asynchronous one uses 31, and the file names follow the same numbers.
        const int nNF = anNFBase + (sincrono ? 0 : 1);
        QByteArray nfe = doNFeTeste();
        // The test document carries nNF 123. Swapping in the pass number makes each pass a
        // different document, so neither send is refused as a repeat of the other.
        nfe.replace("<nNF>123</nNF>", QByteArray("<nNF>") + QByteArray::number(nNF) + "</nNF>");
        const QString entrada = pasta.filePath(QStringLiteral("nfe-%1.xml").arg(nNF));
        const QString proc = pasta.filePath(QStringLiteral("proc-%1.xml").arg(nNF));
        ASSERT_TRUE(doGravarArquivo(entrada, nfe));
        // --lote takes the batch id from nNF, and -o names where the nfeProc is written.
        // --sincrono is added only in the first pass.
        QStringList args =
            QStringList{QStringLiteral("enviar"), entrada, QStringLiteral("--lote"), QString::number(nNF),
                        QStringLiteral("-o"),     proc} +
            doOpcoes(aServidor);
        if (sincrono) {
            args << QStringLiteral("--sincrono");
        }
        ASSERT_EQ(kardo(args, &saida), 0) << saida.toStdString();
        // The output must be exactly three lines, ending in a 15-digit nProt. The captured
        // protocol is compared later with what consultar prints.
        const QRegularExpression linhas(
            QStringLiteral("^cStat: 100\nxMotivo: Autorizado o uso da NF-e\nnProt: (\\d{15})\n$"));
        const auto m = linhas.match(saida);
        ASSERT_TRUE(m.hasMatch()) << saida.toStdString();
        QFile arquivo(proc);
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
        const QByteArray xml = arquivo.readAll();
        // The written file must be an nfeProc 4.00 that starts with the UTF-8 declaration. It must
        // pass the schema check here and also kardo-nfe's own validar command.
        EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\""));
        EXPECT_EQ(doErrosSchemaNFe(xml), QString());
        QString validar;
        EXPECT_EQ(kardo({QStringLiteral("validar"), QStringLiteral("--schemas"), doPastaSchemasNFe(), proc},
                        &validar),
                  0)
            << validar.toStdString();

        // The 44-digit access key is taken from the Id attribute of the nfeProc just written, so
        // consultar asks about exactly the document that was authorized.
        const QString chave = QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\""))
                                  .match(QString::fromUtf8(xml))
                                  .captured(1);
        ASSERT_EQ(kardo(QStringList{QStringLiteral("consultar"), chave} + doOpcoes(aServidor), &saida), 0)
            << saida.toStdString();
        // consultar must report the same authorization and the same nProt that the send printed.
        EXPECT_EQ(
            saida,
            QStringLiteral("cStat: 100\nxMotivo: Autorizado o uso da NF-e\nnProt: %1\n").arg(m.captured(1)));
    }

    // Sent twice: refused, nothing written.
    const QString entrada = pasta.filePath(QStringLiteral("nfe-%1.xml").arg(anNFBase));
    // The synchronous pass's input (nNF = anNFBase) is sent again under a new output name. Exit
    // status 1 and no file at proc show the repeat was refused and nothing was written.
    const QString proc = pasta.filePath(QStringLiteral("de-novo.xml"));
    EXPECT_EQ(kardo(QStringList{QStringLiteral("enviar"), entrada, QStringLiteral("--sincrono"),
                                QStringLiteral("-o"), proc} +
                        doOpcoes(aServidor),
                    &saida),
              1)
        << saida.toStdString();
    EXPECT_FALSE(QFile::exists(proc));
}

TEST(KardoNFeSefaz, StatusEnviarEConsultarNoSimulador) {
    // The rule given to the simulator makes a consulta with nnf 99 answer cstat 217, which the
    // unknown-key check at the end expects.
    TSimuladorSefaz simulador(
        QStringLiteral("[regra desconhecida]\nservico = consulta\nnnf = 99\ncstat = 217\n"));
    ASSERT_TRUE(simulador.Iniciado()) << simulador.Erro().toStdString();
    // The services table and the CA come from the simulator, and the client certificate is the
    // shared test one.
    const TServidorSefaz servidor{simulador.ArquivoServicos(), simulador.CaPem(),
                                  TCertificadosTeste::Instancia().Principal.Pfx, TCertificadosTeste::kSenha};
    doExercitar(servidor, 30);
    // Of the two sends, only the asynchronous one must ask for its result, so the simulator is
    // expected to count exactly one retautorizacao request.
    EXPECT_EQ(simulador.QuantidadePedidos(QStringLiteral("retautorizacao")), 1);

    // An unknown key: the answer is printed and the exit status says refused.
    QString saida;
    // These are 43 digits of a key. The loop below appends its check digit, giving the 44 digits
    // that consultar accepts.
    QString chave = QStringLiteral("3526121234567800019555001000000099112345678");
    int soma = 0;
    // The check digit uses modulus 11. Digits are weighted from the right with 2, 3 and so on up
    // to 9, then 2 again. A remainder of 0 or 1 gives 0, and any other remainder r gives 11 - r;
    // for example, remainder 7 gives 4.
    for (int i = 42, peso = 2; i >= 0; --i, peso = peso == 9 ? 2 : peso + 1) {
        soma += chave.at(i).digitValue() * peso;
    }
    chave += QString::number(soma % 11 < 2 ? 0 : 11 - soma % 11);
    // A refusal from the server still prints the answer, but the command ends with status 1.
    EXPECT_EQ(kardo(QStringList{QStringLiteral("consultar"), chave} + doOpcoes(servidor), &saida), 1);
    EXPECT_TRUE(saida.startsWith(QStringLiteral("cStat: 217\n"))) << saida.toStdString();
}

// A denied document: the answer printed, its nfeProc written with the denial protocol,
// and the exit status says it was not authorized.
TEST(KardoNFeSefaz, EnviarDenegada) {
    // This rule makes the simulator answer the authorization service with cstat 110.
    TSimuladorSefaz simulador(QStringLiteral("[regra denegada]\nservico = autorizacao\ncstat = 110\n"));
    ASSERT_TRUE(simulador.Iniciado()) << simulador.Erro().toStdString();
    const TServidorSefaz servidor{simulador.ArquivoServicos(), simulador.CaPem(),
                                  TCertificadosTeste::Instancia().Principal.Pfx, TCertificadosTeste::kSenha};
    QTemporaryDir pasta;
    const QString entrada = pasta.filePath(QStringLiteral("nfe.xml"));
    const QString proc = pasta.filePath(QStringLiteral("proc.xml"));
    ASSERT_TRUE(doGravarArquivo(entrada, doNFeTeste()));
    QString saida;
    // A denied document still yields a protocol. The command exits with 1 and prints cStat 110
    // with a reason and a 15-digit nProt.
    EXPECT_EQ(kardo(QStringList{QStringLiteral("enviar"), entrada, QStringLiteral("--sincrono"),
                                QStringLiteral("-o"), proc} +
                        doOpcoes(servidor),
                    &saida),
              1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^cStat: 110\nxMotivo: [^\n]+\nnProt: \\d{15}\n$"))
                    .match(saida)
                    .hasMatch())
        << saida.toStdString();
    // The nfeProc is still written, now carrying the denial's cStat 110, and it must pass the
    // schema check.
    QFile arquivo(proc);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray xml = arquivo.readAll();
    EXPECT_TRUE(xml.contains("<cStat>110</cStat>"));
    EXPECT_EQ(doErrosSchemaNFe(xml), QString());
}

TEST(KardoNFeSefaz, ArgumentosErrados) {
    // Every call in this test must end with status 2. Here the services table path does not exist,
    // and the tool is expected to name that problem.
    const TServidorSefaz servidor{QStringLiteral("/nao/existe.ini"), TCertificadosTeste::Instancia().CaPem,
                                  TCertificadosTeste::Instancia().Principal.Pfx, TCertificadosTeste::kSenha};
    QString saida;
    // A bare status with no options at all is also rejected.
    EXPECT_EQ(kardo({QStringLiteral("status")}, &saida), 2);
    EXPECT_EQ(kardo(QStringList{QStringLiteral("status")} + doOpcoes(servidor), &saida), 2);
    EXPECT_TRUE(saida.contains(QStringLiteral("tabela de serviços não encontrada"))) << saida.toStdString();
    // base has only the certificate and password. Each call below adds one bad or missing
    // argument: uf XX, ambiente 3, no key, a 3-digit key, no input file, or a non-numeric --lote.
    const QStringList base = {QStringLiteral("--pfx"), servidor.Pfx, QStringLiteral("--senha"),
                              servidor.Senha};
    EXPECT_EQ(
        kardo(QStringList{QStringLiteral("status"), QStringLiteral("--uf"), QStringLiteral("XX")} + base,
              &saida),
        2);
    EXPECT_EQ(
        kardo(QStringList{QStringLiteral("status"), QStringLiteral("--ambiente"), QStringLiteral("3")} + base,
              &saida),
        2);
    EXPECT_EQ(kardo(QStringList{QStringLiteral("consultar")} + base, &saida), 2);
    EXPECT_EQ(kardo(QStringList{QStringLiteral("consultar"), QStringLiteral("123")} + base, &saida), 2);
    EXPECT_EQ(kardo(QStringList{QStringLiteral("enviar")} + base, &saida), 2);
    EXPECT_EQ(kardo(QStringList{QStringLiteral("enviar"), QStringLiteral("x.xml"), QStringLiteral("--lote"),
                                QStringLiteral("abc")} +
                        base,
                    &saida),
              2);
}

TEST(KardoNFeSefaz, SimuladorDoTest) {
    // The external simulator is used only when ./test exported its URL. Without it the test fails
    // if servers are required, and is skipped otherwise.
    const QString url = doVariavelAmbiente("KARDO_TESTE_SEFAZ_URL");
    if (url.isEmpty()) {
        if (IsServidoresObrigatorios()) {
            // FAIL returns from the test function, so the skip below is not reached in that case.
            FAIL() << "KARDO_TESTE_SEFAZ_URL não definida";
        }
        GTEST_SKIP() << "sem simulador externo (KARDO_TESTE_SEFAZ_URL)";
    }
    // All four server settings come from the environment that ./test prepared.
    const TServidorSefaz servidor{
        doVariavelAmbiente("KARDO_TESTE_SEFAZ_SERVICOS"), doVariavelAmbiente("KARDO_TESTE_SEFAZ_CA"),
        doVariavelAmbiente("KARDO_TESTE_SEFAZ_PFX"), doVariavelAmbiente("KARDO_TESTE_SEFAZ_SENHA")};
    // The server keeps its keys between runs: numbers of this moment.
    doExercitar(servidor, 100000 + static_cast<int>(QDateTime::currentSecsSinceEpoch() % 400000) * 2);
}

} // namespace
