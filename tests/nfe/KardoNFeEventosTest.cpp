// kardo-nfe cancelar, cce and inutilizar against the SEFAZ simulator over TLS.

#include "nfe/apoio/ApoioNFe.h"
#include "nfe/apoio/CertificadosTeste.h"
#include "nfe/apoio/SimuladorSefaz.h"

#include "support/Apoio.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs kardo-nfe through the shared helper and returns its exit code, with its output placed in
// aSaida.
int kardo(const QStringList& aArgs, QString* aSaida) {
    return doExecutar(doCaminhoKardoNFe(), aArgs, aSaida);
}

// Each test gets its own SEFAZ simulator and temporary folder.
class KardoNFeEventos : public testing::Test {
protected:
    // Stops the test before any call if the simulator failed to start, and reports the simulator's
    // error.
    void SetUp() override { ASSERT_TRUE(fSimulador.Iniciado()) << fSimulador.Erro().toStdString(); }

    // Options that every networked call needs: the test certificate and password, the simulator's
    // service list, and its CA so TLS to it is accepted. They also set UF SP, environment 2 and
    // the schema folder. Tests append them after the subcommand's own arguments.
    QStringList doOpcoes() const {
        return {QStringLiteral("--pfx"),      TCertificadosTeste::Instancia().Principal.Pfx,
                QStringLiteral("--senha"),    TCertificadosTeste::kSenha,
                QStringLiteral("--servicos"), fSimulador.ArquivoServicos(),
                QStringLiteral("--ca"),       fSimulador.CaPem(),
                QStringLiteral("--uf"),       QStringLiteral("SP"),
                QStringLiteral("--ambiente"), QStringLiteral("2"),
                QStringLiteral("--schemas"),  doPastaSchemasNFe()};
    }

    // The NF-e of the tests authorized by the simulator: its nfeProc file and its key.
    QString doAutorizar(QString& aChave) {
        // Writes the test NF-e into the temporary folder and sends it synchronously, with the
        // nfeProc written to nfe-proc.xml. A failed send is reported, but the test carries on.
        const QString entrada = fPasta.filePath(QStringLiteral("nfe.xml"));
        const QString proc = fPasta.filePath(QStringLiteral("nfe-proc.xml"));
        EXPECT_TRUE(doGravarArquivo(entrada, doNFeTeste()));
        QString saida;
        EXPECT_EQ(kardo(QStringList{QStringLiteral("enviar"), entrada, QStringLiteral("--sincrono"),
                                    QStringLiteral("-o"), proc} +
                            doOpcoes(),
                        &saida),
                  0)
            << saida.toStdString();
        // The key comes from the helper, not from the program's output.
        aChave = doChaveNFeTeste();
        return proc;
    }

    // Checks a written file twice: against the named XSD with xmllint, and its signature over the
    // element named by aAssinado with xmlsec, using the test certificate.
    static void doConferirArquivo(const QString& aArquivo, const QString& aSchema, const QString& aAssinado) {
        QString saida;
        EXPECT_EQ(doValidarComXmllint(aArquivo, doPastaSchemasNFe() + QLatin1Char('/') + aSchema, &saida), 0)
            << saida.toStdString();
        EXPECT_EQ(doVerificarComXmlsec(aArquivo, aAssinado, TCertificadosTeste::Instancia().Principal.CertPem,
                                       &saida),
                  0)
            << saida.toStdString();
    }

    TSimuladorSefaz fSimulador;
    QTemporaryDir fPasta;
};

// Expected output of an accepted event: exactly three lines, with cStat 135, a non-empty xMotivo
// and a 15-digit nProt.
const QRegularExpression kRegistrado(QStringLiteral("^cStat: 135\nxMotivo: [^\n]+\nnProt: \\d{15}\n$"));

TEST_F(KardoNFeEventos, CancelaComANotaECartaDeCorrecaoSemDuplicar) {
    QString chave;
    const QString proc = doAutorizar(chave);
    QString saida;
    const QString cancelamento = fPasta.filePath(QStringLiteral("canc.xml"));
    // The CC-e first (a cancelled NF-e takes none).
    const QString cce = fPasta.filePath(QStringLiteral("cce.xml"));
    // Kept in a variable so the same request can be sent a second time unchanged.
    const QStringList argsCCe =
        QStringList{QStringLiteral("cce"),         chave,
                    QStringLiteral("--correcao"),  QStringLiteral("Corrigir o endereço"),
                    QStringLiteral("--sequencia"), QStringLiteral("2"),
                    QStringLiteral("-o"),          cce} +
        doOpcoes();
    ASSERT_EQ(kardo(argsCCe, &saida), 0) << saida.toStdString();
    EXPECT_TRUE(kRegistrado.match(saida).hasMatch()) << saida.toStdString();
    doConferirArquivo(cce, QStringLiteral("procEventoNFe_v1.00.xsd"), QStringLiteral("infEvento"));
    QFile arquivoCCe(cce);
    ASSERT_TRUE(arquivoCCe.open(QIODevice::ReadOnly));
    const QByteArray xmlCCe = arquivoCCe.readAll();
    // The sequence given on the command line reaches the event, and the program adds the fixed
    // conditions-of-use text.
    EXPECT_TRUE(xmlCCe.contains("<nSeqEvento>2</nSeqEvento>"));
    EXPECT_TRUE(xmlCCe.contains("<xCondUso>A Carta de Correcao e disciplinada"));
    arquivoCCe.close();
    // Removing the file lets the exists check after the second run prove that the duplicate wrote
    // nothing.
    ASSERT_TRUE(QFile::remove(cce));

    // The same sequence again: a duplicate, nothing written.
    EXPECT_EQ(kardo(argsCCe, &saida), 1);
    // A duplicate exits 1, not 2. The arguments were accepted, and the authority refused the event
    // with cStat 573.
    EXPECT_TRUE(saida.startsWith(QStringLiteral("cStat: 573\n"))) << saida.toStdString();
    EXPECT_FALSE(QFile::exists(cce));

    // --nfe passes the authorized nfeProc from doAutorizar along with the key.
    ASSERT_EQ(kardo(QStringList{QStringLiteral("cancelar"), chave, QStringLiteral("--justificativa"),
                                QStringLiteral("Cancelamento por erro de digitação"), QStringLiteral("--nfe"),
                                proc, QStringLiteral("-o"), cancelamento} +
                        doOpcoes(),
                    &saida),
              0)
        << saida.toStdString();
    EXPECT_TRUE(kRegistrado.match(saida).hasMatch()) << saida.toStdString();
    doConferirArquivo(cancelamento, QStringLiteral("procEventoNFe_v1.00.xsd"), QStringLiteral("infEvento"));

    // The authority now says cancelled.
    EXPECT_EQ(kardo(QStringList{QStringLiteral("consultar"), chave} + doOpcoes(), &saida), 0);
    // cStat 101 from the query confirms that the cancellation changed the simulator's state.
    EXPECT_TRUE(saida.startsWith(QStringLiteral("cStat: 101\n"))) << saida.toStdString();
}

TEST_F(KardoNFeEventos, CancelaPelaChaveComONomeDoEventoNaPastaDeTrabalho) {
    QString chave;
    // Only the key is used here. The nfeProc path is not passed, so the cancel goes by key alone.
    doAutorizar(chave);
    TPastaTeste trabalho; // the working folder while it lives
    QString saida;
    const QStringList args = QStringList{QStringLiteral("cancelar"), chave, QStringLiteral("--justificativa"),
                                         QStringLiteral("Cancelamento por erro de digitação")} +
                             doOpcoes();
    ASSERT_EQ(doExecutar(doCaminhoKardoNFe(), args, &saida), 0) << saida.toStdString();
    // With no -o, the output name is built from the fixed prefix, the key and the fixed suffix.
    // The file lands in the current working folder that trabalho provides.
    const QString nome = QStringLiteral("110111") + chave + QStringLiteral("01-procEventoNFe.xml");
    // On failure, the folder listing is printed to show which name was written instead.
    EXPECT_TRUE(QFile::exists(QDir(trabalho.Caminho()).filePath(nome)))
        << QDir(trabalho.Caminho()).entryList().join(' ').toStdString();
}

TEST_F(KardoNFeEventos, InutilizaEDepoisJaInutilizada) {
    const QString arquivo = fPasta.filePath(QStringLiteral("inu.xml"));
    const QStringList args = QStringList{QStringLiteral("inutilizar"),
                                         QStringLiteral("--serie"),
                                         QStringLiteral("3"),
                                         QStringLiteral("--inicio"),
                                         QStringLiteral("5"),
                                         QStringLiteral("--fim"),
                                         QStringLiteral("9"),
                                         QStringLiteral("--ano"),
                                         QStringLiteral("2025"),
                                         QStringLiteral("--justificativa"),
                                         QStringLiteral("Numeração pulada por erro no sistema"),
                                         QStringLiteral("-o"),
                                         arquivo} +
                             doOpcoes();
    QString saida;
    ASSERT_EQ(kardo(args, &saida), 0) << saida.toStdString();
    // Voiding answers cStat 102 instead of the event's 135, in the same three-line form.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^cStat: 102\nxMotivo: [^\n]+\nnProt: \\d{15}\n$"))
                    .match(saida)
                    .hasMatch())
        << saida.toStdString();
    doConferirArquivo(arquivo, QStringLiteral("procInutNFe_v4.00.xsd"), QStringLiteral("infInut"));
    QFile lido(arquivo);
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    // Checks the start of infInut as written, including the Id built from the request and the year
    // cut to two digits, 2025 to 25.
    EXPECT_TRUE(lido.readAll().contains(
        "<infInut "
        "Id=\"ID35251234567800019555003000000005000000009\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>"
        "<cUF>35</cUF><ano>25</ano>"));
    lido.close();
    // Removed so the exists check below shows that the second run wrote the file again.
    ASSERT_TRUE(QFile::remove(arquivo));

    // Again: already voided; the processed file is still written, the exit says failed.
    EXPECT_EQ(kardo(args, &saida), 1);
    // The repeated range gets cStat 563. Unlike the duplicate CC-e, the processed file exists
    // afterwards.
    EXPECT_TRUE(saida.startsWith(QStringLiteral("cStat: 563\n"))) << saida.toStdString();
    EXPECT_TRUE(QFile::exists(arquivo));
}

// These runs get no simulator, no service list and no CA, only the certificate and password. Each
// case must therefore be refused with exit 2 while arguments are checked.
TEST(KardoNFeEventosArgumentos, ArgumentosErradosSaoRecusadosSemRede) {
    const QStringList base = {QStringLiteral("--pfx"), TCertificadosTeste::Instancia().Principal.Pfx,
                              QStringLiteral("--senha"), TCertificadosTeste::kSenha};
    const QString chave = doChaveNFeTeste();
    const QString just = QStringLiteral("Cancelamento por erro de digitação");
    // One fault per case: no justification, a 14-character justification, the key with its last
    // character replaced by 0, a short protocol, a short correction, and sequence 21. The voiding
    // cases are a start after the end, model 57, and a 14-character justification.
    const QList<QStringList> casos = {
        {QStringLiteral("cancelar"), chave},
        {QStringLiteral("cancelar"), chave, QStringLiteral("--justificativa"),
         QStringLiteral("curta demais!!")},
        {QStringLiteral("cancelar"), chave.left(43) + QStringLiteral("0"), QStringLiteral("--justificativa"),
         just},
        {QStringLiteral("cancelar"), chave, QStringLiteral("--justificativa"), just,
         QStringLiteral("--protocolo"), QStringLiteral("12")},
        {QStringLiteral("cce"), chave, QStringLiteral("--correcao"), QStringLiteral("curta")},
        {QStringLiteral("cce"), chave, QStringLiteral("--correcao"), just, QStringLiteral("--sequencia"),
         QStringLiteral("21")},
        {QStringLiteral("inutilizar"), QStringLiteral("--serie"), QStringLiteral("1"),
         QStringLiteral("--inicio"), QStringLiteral("10"), QStringLiteral("--fim"), QStringLiteral("9"),
         QStringLiteral("--justificativa"), just},
        {QStringLiteral("inutilizar"), QStringLiteral("--serie"), QStringLiteral("1"),
         QStringLiteral("--inicio"), QStringLiteral("1"), QStringLiteral("--fim"), QStringLiteral("9"),
         QStringLiteral("--justificativa"), just, QStringLiteral("--modelo"), QStringLiteral("57")},
        {QStringLiteral("inutilizar"), QStringLiteral("--serie"), QStringLiteral("1"),
         QStringLiteral("--inicio"), QStringLiteral("1"), QStringLiteral("--fim"), QStringLiteral("9"),
         QStringLiteral("--justificativa"), QStringLiteral("Numeracao pula")},
    };
    for (const QStringList& c : casos) {
        QString saida;
        // base goes after the case so the subcommand stays first.
        EXPECT_EQ(kardo(c + base, &saida), 2) << c.join(' ').toStdString() << "\n" << saida.toStdString();
        EXPECT_TRUE(saida.startsWith(QStringLiteral("Erro: "))) << saida.toStdString();
    }
}

} // namespace
