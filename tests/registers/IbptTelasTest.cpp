// The IBPT table screens: the read-only list with its search and rate format,
// "BAIXAR TABELA", and the download dialog against the update server's
// stand-in.

#include "core/ClienteCurl.h"
#include "data/IbptMemoria.h"
#include "registers/ServiceIbpt.h"
#include "registers/TabelaIbpt.h"
#include "registers/apoio/ApoioConsultas.h"
#include "registers/apoio/ApoioTelasRegistros.h"
#include "registers/telas/FormularioIbptConsulta.h"
#include "registers/telas/FormularioIbptDownload.h"
#include "support/Apoio.h"
#include "support/DialogosFake.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Upper bound, in milliseconds, for each QTest::qWaitFor below; the wait for the run to start and
// the wait for its end signal each get the full amount.
constexpr int kEsperaMs = 60000;

// aLinhas NCM rows "ITEM nnnnn" and, first, a beer of known rates.
TTabelaIbpt doTabela(int aLinhas) {
    // The version and validity dates fill the list's Versão, Início and Fim columns; for example,
    // 2026-01-01 is shown as "01/01/2026".
    TTabelaIbpt t;
    t.Versao = QStringLiteral("26.1.A");
    t.VigenciaInicio = QDate(2026, 1, 1);
    t.VigenciaFim = QDate(2026, 3, 31);
    for (int i = 0; i < aLinhas; ++i) {
        TItemIbpt item;
        // Codes start at 10000000, so every row has an eight-digit code; row 0's code is
        // overwritten below with 22030000.
        item.Codigo = QStringLiteral("%1").arg(10000000 + i);
        // Descriptions are zero-padded to five digits, e.g. "ITEM 00099" for i = 99. Because of
        // this padding, the search "item 0099" matches only ITEM 00990 to ITEM 00999, which is ten
        // rows.
        item.Descricao = QStringLiteral("ITEM %1").arg(i, 5, 10, QLatin1Char('0'));
        item.Nacional = 10;
        item.Estadual = 18;
        t.Itens.append(item);
    }
    // The beer replaces row 0 after the loop, so the table still has exactly aLinhas rows with the
    // known rates on the first one; aLinhas must be at least 1 or this indexes an empty list.
    TItemIbpt& cerveja = t.Itens[0];
    cerveja.Codigo = QStringLiteral("22030000");
    cerveja.Descricao = QStringLiteral("Cervejas de malte");
    cerveja.Nacional = 4.5;
    // Three decimals here check the list's rounding: 13.456 is shown as "% 13,46".
    cerveja.Importado = 13.456;
    cerveja.Estadual = 25;
    cerveja.Municipal = 0;
    return t;
}

// If the log control is not found, this yields an empty list, so a comparison fails rather than
// dereferencing null.
QStringList linhasLog(TfrmIbptDownload& aDialogo) {
    auto* log = controle<QPlainTextEdit>(aDialogo, "mmLog");
    return log ? log->toPlainText().split(QLatin1Char('\n')) : QStringList();
}

// Uses the same fallback for labels: a label that is not found reads as empty text.
QString texto(QWidget& aTela, const char* aNome) {
    auto* rotulo = controle<QLabel>(aTela, aNome);
    return rotulo ? rotulo->text() : QString();
}

class IbptTelas : public TTesteTelasBanco {
protected:
    // Counts every row of TB_IBPT through the fixture's session; the tests use it to tell whether
    // a run replaced the table or left it as it was.
    int contar() const { return doContar(QStringLiteral("SELECT * FROM TB_IBPT")); }

    // The configuration is captured by value, so every call of dep.configuracao returns the same
    // copy made here.
    TDependenciasIbpt ibpt(const TAtualizacaoIbpt::TConfiguracao& aConfiguracao = {}) {
        TDependenciasIbpt dep;
        dep.sessao = fSessao;
        // The worker's own session on the test's database, from its settings file.
        dep.novaSessao = [ini = fBanco->ArquivoIni()] { return TSessaoBanco::New(ini); };
        dep.configuracao = [aConfiguracao] { return aConfiguracao; };
        // Keeps each copy the run hands over, so tests can check that exactly one arrived, or
        // none.
        dep.copiaAtualizada = [this](TIbptMemoria&& aCopia) { fCopias.push_back(std::move(aCopia)); };
        dep.atrasoInicioMs = 0;
        return dep;
    }

    // The list is shown at a fixed size, which gives the visibility checks and the screen capture
    // a stable layout.
    std::unique_ptr<TfrmIbptConsulta> consulta(TDependenciasIbpt aIbpt) {
        auto tela =
            std::make_unique<TfrmIbptConsulta>(TDependenciasConsulta{fDialogos, {}}, std::move(aIbpt));
        tela->resize(1200, 500);
        tela->show();
        return tela;
    }

    // The update server's stand-in, with the reachability probe always true;
    // false: the stand-in is not running (the test is already skipped).
    bool configuracao(const QString& aUf, TAtualizacaoIbpt::TConfiguracao& aConfiguracao) {
        TServidorConsultasTeste servidor;
        // When this returns false the caller returns at once, so the test passes with no checks.
        if (!TServidorConsultasTeste::doObter(servidor)) {
            return false;
        }
        aConfiguracao.UrlServidor = servidor.Url;
        aConfiguracao.ArquivoCa = servidor.Ca;
        // Downloaded files land in the fixture's folder, where the tests later look for e.g.
        // TabelaIBPTaxXX.csv or TabelaIBPTaxSP.csv.
        aConfiguracao.Pasta = fPasta.Caminho();
        aConfiguracao.Uf = aUf;
        aConfiguracao.internet = [] { return true; };
        return true;
    }

    // Shows the dialog and waits until its run has ended; aDuranteExecucao
    // is called once while it runs, when the run was seen running.
    static void executar(TfrmIbptDownload& aDialogo, const std::function<void()>& aDuranteExecucao = {}) {
        // The spy exists before show(), so an end signal emitted by a very short run is not
        // missed.
        QSignalSpy fim(&aDialogo, &TfrmIbptDownload::execucaoTerminada);
        aDialogo.resize(620, 440);
        aDialogo.show();
        // Waits for either a running state or an end already seen, because a fast failure can end
        // before IsExecutando is ever observed as true.
        ASSERT_TRUE(QTest::qWaitFor([&] { return aDialogo.IsExecutando() || !fim.isEmpty(); }, kEsperaMs));
        // The callback is skipped if the run has already ended, which is why the success test
        // records in recusado whether it actually ran.
        if (aDuranteExecucao && aDialogo.IsExecutando()) {
            aDuranteExecucao();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fim.isEmpty(); }, kEsperaMs));
        // Each run must emit exactly one end signal.
        EXPECT_EQ(fim.size(), 1);
        EXPECT_FALSE(aDialogo.IsExecutando());
    }

    // False when the stand-in answers 404 for that table.
    static bool IsTabelaPublicada(const TAtualizacaoIbpt::TConfiguracao& aConfiguracao,
                                  const QString& aArquivo) {
        TClienteCurl::TConfiguracao http;
        http.ArquivoCa = aConfiguracao.ArquivoCa;
        TClienteCurl cliente(http);
        TClienteCurl::TPedido pedido;
        // Requests the same path the dialog downloads from, using the configuration's CA file.
        pedido.Url = aConfiguracao.UrlServidor + QStringLiteral("/atualizacao/ibpt/") + aArquivo;
        const TClienteCurl::TResultado r = cliente.Executar(pedido);
        // Only a completed request with status 404 counts as unpublished; a transport failure or
        // any other status counts as published, so the test continues and fails later instead of
        // skipping.
        return !(r.IsOk() && r.Status == 404);
    }

    // Copies delivered through dep.copiaAtualizada, in the order they arrive.
    std::vector<TIbptMemoria> fCopias;
};

TEST_P(IbptTelas, ListaSomenteLeituraPesquisaPorNcmOuDescricaoEFormataAliquotas) {
    // In gtest an early return counts as a pass, so nothing below is checked unless the fixture
    // set fPronto.
    if (!fPronto) {
        return;
    }
    TServiceIbpt(fSessao).doCarregar(doTabela(1000));
    auto tela = consulta(ibpt());

    EXPECT_EQ(texto(*tela, "lblTitulo"), "TABELA IBPT");
    EXPECT_EQ(controle<QLineEdit>(*tela, "edtPesquisa")->placeholderText(), "DIGITE O NCM OU A DESCRIÇÃO");
    // This list is read-only: it has no record buttons and no include button, only BAIXAR TABELA.
    EXPECT_EQ(tela->Modelo().QuantidadeBotoes(), 0);
    EXPECT_FALSE(controle<QPushButton>(*tela, "btnIncluir")->isVisible());
    EXPECT_TRUE(controle<QPushButton>(*tela, "btnBaixarTabela")->isVisible());
    EXPECT_EQ(controle<QPushButton>(*tela, "btnBaixarTabela")->text(), "BAIXAR TABELA");
    QStringList titulos;
    for (int c = 0; c < tela->Modelo().columnCount(); ++c) {
        titulos.append(tela->Modelo().headerData(c, Qt::Horizontal).toString());
    }
    EXPECT_EQ(titulos, QStringList({"NCM", "Descrição", "% Nacional", "% Estadual", "% Municipal",
                                    "% Importado", "Versão", "Início", "Fim"}));
    // All 1000 rows are listed before any search.
    EXPECT_EQ(tela->Modelo().rowCount(), 1000);

    // The NCM's fragment; then the description's, typed in lower case and
    // searched as shown, in upper case.
    struct TCaso {
        const char* Digitado;
        int Linhas;
    };
    // "2203" matches only the code 22030000; "cerveja" matches "Cervejas de malte" once
    // upper-cased; "item 0099" matches ITEM 00990 to 00999; "XYZ" matches nothing.
    for (const TCaso& caso :
         {TCaso{"2203", 1}, TCaso{"cerveja", 1}, TCaso{"item 0099", 10}, TCaso{"XYZ", 0}}) {
        digitar(*tela, "edtPesquisa", QString::fromUtf8(caso.Digitado));
        EXPECT_EQ(tela->cdsRegistro.RecordCount(), caso.Linhas) << caso.Digitado;
    }
    // The field keeps the last text typed; text already in upper case stays unchanged.
    EXPECT_EQ(controle<QLineEdit>(*tela, "edtPesquisa")->text(), "XYZ");
    digitar(*tela, "edtPesquisa", QStringLiteral("cerveja"));
    // Lower-case typing is turned into upper case in the field itself, not only in the query.
    EXPECT_EQ(controle<QLineEdit>(*tela, "edtPesquisa")->text(), "CERVEJA");
    EXPECT_EQ(coluna(*tela, "ID_CODIGO"), QStringList({"22030000"}));
    EXPECT_EQ(coluna(*tela, "DESCRICAO"), QStringList({"Cervejas de malte"}));
    // Rates have two decimals, a comma and a "% " prefix: 4.5 is shown as "% 4,50" and 0 as "%
    // 0,00".
    EXPECT_EQ(coluna(*tela, "ALIQ_NACIONAL"), QStringList({"% 4,50"}));
    EXPECT_EQ(coluna(*tela, "ALIQ_ESTADUAL"), QStringList({"% 25,00"}));
    EXPECT_EQ(coluna(*tela, "ALIQ_MUNICIPAL"), QStringList({"% 0,00"}));
    EXPECT_EQ(coluna(*tela, "ALIQ_IMPORTADO"), QStringList({"% 13,46"}));
    EXPECT_EQ(coluna(*tela, "VERSAO"), QStringList({"26.1.A"}));
    EXPECT_EQ(coluna(*tela, "DATA_INICIO"), QStringList({"01/01/2026"}));
    EXPECT_EQ(coluna(*tela, "DATA_FIM"), QStringList({"31/03/2026"}));
    // Searching and listing never open a dialog.
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());

    // "item 00" matches the 999 ITEM rows (row 0 is the beer), which fill the capture.
    digitar(*tela, "edtPesquisa", QStringLiteral("item 00"));
    EXPECT_TRUE(tela->grab().save(doPastaCapturas() + QStringLiteral("/ibpt-consulta.png")));
}

TEST_P(IbptTelas, BaixarTabelaConfirmaEAbreODownloadComAsLinhasListadas) {
    if (!fPronto) {
        return;
    }
    TServiceIbpt(fSessao).doCarregar(doTabela(1000));
    TDependenciasIbpt dep = ibpt();
    // The run never starts here: only the opening is looked at.
    dep.atrasoInicioMs = 3600 * 1000;
    // The flag shows that opening the dialog alone does not read the configuration.
    bool configuracaoLida = false;
    dep.configuracao = [&configuracaoLida] {
        configuracaoLida = true;
        return TAtualizacaoIbpt::TConfiguracao{};
    };
    auto tela = consulta(dep);
    // "item 0001" matches ITEM 00010 to 00019, so ten rows; the dialog must show that number, not
    // 1000.
    digitar(*tela, "edtPesquisa", QStringLiteral("item 0001"));
    ASSERT_EQ(tela->cdsRegistro.RecordCount(), 10);

    // "No": nothing opens.
    fDialogos->Responder(TRespostaDialogo::Nao);
    clicar(*tela, "btnBaixarTabela");
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas()[0].Tipo, tmQuestion);
    EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, "CONFIRMAÇÃO");
    EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem,
              "Essa operação pode demorar alguns MINUTOS !\r\nDeseja continuar ?");
    // After the answer "No", no modal window is up.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // "Yes": the dialog, modal, with the rows listed.
    fDialogos->Responder(TRespostaDialogo::Sim);
    bool aberto = false;
    // The checks run inside the callback while the dialog is open; aberto confirms that the
    // callback actually ran.
    naJanelaModal<TfrmIbptDownload>([&aberto](TfrmIbptDownload& aDialogo) {
        aberto = true;
        EXPECT_EQ(aDialogo.windowTitle(), "DOWNLOAD TABELA IBPT");
        EXPECT_EQ(texto(aDialogo, "lblTitulo"), "DOWNLOAD TABELA IBPT");
        // The current count is the number of rows listed after the search, not the table's total.
        EXPECT_EQ(texto(aDialogo, "lblQtdeAtual"), "10");
        EXPECT_EQ(texto(aDialogo, "lblQtdeAtualizada"), "");
        EXPECT_EQ(linhasLog(aDialogo), QStringList({"Iniciando ..."}));
        EXPECT_TRUE(controle<QPlainTextEdit>(aDialogo, "mmLog")->isReadOnly());
        EXPECT_FALSE(aDialogo.IsExecutando());
    });
    clicar(*tela, "btnBaixarTabela");
    EXPECT_TRUE(aberto);
    // The second call is the confirmation answered "Yes"; the dialog itself showed no message.
    EXPECT_EQ(fDialogos->Chamadas().size(), 2);
    EXPECT_FALSE(configuracaoLida);
    // The list is not reloaded when the dialog closes.
    EXPECT_EQ(tela->cdsRegistro.RecordCount(), 10);
}

TEST_P(IbptTelas, FalhaNoDownloadMostraErroNoLogENaoTocaATabela) {
    if (!fPronto) {
        return;
    }
    TServiceIbpt(fSessao).doCarregar(doTabela(1000));
    TAtualizacaoIbpt::TConfiguracao cfg;
    // A state the server has no table for: 404.
    if (!configuracao(QStringLiteral("XX"), cfg)) {
        return;
    }
    // The current count 7 is shown as "07" below, while 10 and 11832 are shown as they are.
    TfrmIbptDownload dialogo(7, ibpt(cfg), fDialogos);
    executar(dialogo);

    // The error is the only dialog call, and its message must also appear in the log.
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    const TDialogosFake::TChamada erro = fDialogos->Chamadas()[0];
    EXPECT_EQ(erro.Tipo, tmDanger);
    EXPECT_EQ(erro.Titulo, "ERRO");
    EXPECT_FALSE(erro.Mensagem.isEmpty());
    const QStringList log = linhasLog(dialogo);
    // These three steps are logged before the failure.
    EXPECT_EQ(log.mid(0, 3),
              QStringList({"Iniciando ...", "Verificando internet ...", "Iniciando Download ..."}))
        << log.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(log.join(QLatin1Char('\n')).contains(erro.Mensagem)) << erro.Mensagem.toStdString();
    EXPECT_EQ(texto(dialogo, "lblQtdeAtual"), "07");
    EXPECT_EQ(texto(dialogo, "lblQtdeAtualizada"), "");
    EXPECT_TRUE(dialogo.isVisible());
    // After the failure, no copy was delivered, the 1000 rows are intact and no XX file is left in
    // the folder.
    EXPECT_TRUE(fCopias.empty());
    EXPECT_EQ(contar(), 1000);
    EXPECT_FALSE(QFile::exists(fPasta.Arquivo(QStringLiteral("TabelaIBPTaxXX.csv"))));

    // Once the run is over the dialog closes.
    dialogo.reject();
    EXPECT_FALSE(dialogo.isVisible());
}

TEST_P(IbptTelas, DownloadSubstituiATabelaEEntregaANovaCopia) {
    if (!fPronto) {
        return;
    }
    TAtualizacaoIbpt::TConfiguracao cfg;
    if (!configuracao(QStringLiteral("SP"), cfg)) {
        return;
    }
    // If the test server lacks the SP table, the test skips, or fails where the servers are
    // required.
    if (!IsTabelaPublicada(cfg, QStringLiteral("TabelaIBPTaxSP.csv"))) {
        // Under ./test the stand-in always publishes the shared tables.
        ASSERT_FALSE(IsServidoresObrigatorios())
            << "o servidor de teste não publica atualizacao/ibpt/TabelaIBPTaxSP.csv";
        GTEST_SKIP() << "o servidor de teste não publica atualizacao/ibpt/TabelaIBPTaxSP.csv";
    }
    // The table of another state before: the dialog replaces it by São Paulo's.
    TServiceIbpt(fSessao).doCarregar(TTabelaIbpt::doLerArquivo(QStringLiteral(KARDO_IBPT_DADOS) +
                                                               QStringLiteral("/TabelaIBPTaxMG19.2.B.csv")));
    ASSERT_EQ(contar(), 11832);

    // The count passed in is what lblQtdeAtual shows.
    TfrmIbptDownload dialogo(contar(), ibpt(cfg), fDialogos);
    bool recusado = false;
    executar(dialogo, [&] {
        // It does not close while the run goes on.
        dialogo.reject();
        EXPECT_TRUE(dialogo.isVisible());
        recusado = true;
    });
    EXPECT_TRUE(recusado);

    // On success, any dialog call is a failure, reported with its title and message.
    for (const TDialogosFake::TChamada& c : fDialogos->Chamadas()) {
        ADD_FAILURE() << c.Titulo.toStdString() << ": " << c.Mensagem.toStdString();
    }
    EXPECT_EQ(texto(dialogo, "lblQtdeAtual"), "11832");
    EXPECT_EQ(texto(dialogo, "lblQtdeAtualizada"), "11832");
    const QStringList log = linhasLog(dialogo);
    const QString tudo = log.join(QLatin1Char('|'));
    // Reading is logged in steps such as 1000 of 11832, then at the full count, before the table
    // is cleared and the inserts run.
    for (const char* linha : {"Iniciando ...", "Verificando internet ...", "Iniciando Download ...",
                              "Lendo 1000 de 11832 registros ...", "Lendo 11832 de 11832 registros ...",
                              "Limpando dados da tabela atual ...", "Executando 11832 Inserções, aguarde ...",
                              "Download e Atualização finalizados com sucesso ..."}) {
        EXPECT_TRUE(log.contains(QString::fromUtf8(linha)))
            << linha << " / " << tudo.left(2000).toStdString();
    }
    // The waiting line appears exactly when a close was attempted during the run.
    EXPECT_EQ(log.contains(QStringLiteral("Aguarde o término da atualização ...")), recusado);
    EXPECT_EQ(log.first(), "Iniciando ...");
    EXPECT_EQ(log.last(), "Download e Atualização finalizados com sucesso ...");
    auto* progresso = controle<QProgressBar>(dialogo, "pbProgress");
    // The progress bar ends full.
    EXPECT_EQ(progresso->value(), progresso->maximum());
    EXPECT_TRUE(dialogo.grab().save(doPastaCapturas() + QStringLiteral("/ibpt-download.png")));

    // Exactly one copy is delivered, with the beer's SP rates rather than the loaded ones.
    ASSERT_EQ(fCopias.size(), 1u);
    EXPECT_EQ(fCopias[0].Quantidade(), 11832);
    const std::optional<TAliquotasIbpt> cerveja = fCopias[0].Localizar(QStringLiteral("22030000"));
    ASSERT_TRUE(cerveja.has_value());
    EXPECT_DOUBLE_EQ(cerveja->Nacional, 13.54);
    EXPECT_DOUBLE_EQ(cerveja->Importado, 15.81);
    EXPECT_DOUBLE_EQ(cerveja->Estadual, 22.00);
    EXPECT_EQ(contar(), 11832);
    TRecordSet gravada;
    TServiceIbpt(fSessao).doConsultar(QStringLiteral("22030000"), gravada);
    ASSERT_FALSE(gravada.IsEmpty());
    EXPECT_DOUBLE_EQ(gravada.FieldByName("ALIQ_NACIONAL").AsFloat(), 13.54);
    EXPECT_EQ(gravada.FieldByName("VERSAO").AsString(), "19.2.B");
    // The downloaded CSV is kept in the configured folder.
    EXPECT_TRUE(QFile::exists(fPasta.Arquivo(QStringLiteral("TabelaIBPTaxSP.csv"))));

    dialogo.reject();
    EXPECT_FALSE(dialogo.isVisible());
}

TEST_P(IbptTelas, DialogoDestruidoDuranteAExecucaoEsperaATarefa) {
    if (!fPronto) {
        return;
    }
    TAtualizacaoIbpt::TConfiguracao cfg;
    if (!configuracao(QStringLiteral("MG"), cfg)) {
        return;
    }
    if (!IsTabelaPublicada(cfg, QStringLiteral("TabelaIBPTaxMG.csv"))) {
        // Under ./test the stand-in always publishes the shared tables.
        ASSERT_FALSE(IsServidoresObrigatorios())
            << "o servidor de teste não publica atualizacao/ibpt/TabelaIBPTaxMG.csv";
        GTEST_SKIP() << "o servidor de teste não publica atualizacao/ibpt/TabelaIBPTaxMG.csv";
    }
    // Starts with a current count of 0 and the MG table.
    auto dialogo = std::make_unique<TfrmIbptDownload>(0, ibpt(cfg), fDialogos);
    dialogo->show();
    // The destruction must happen while the run is active, so this waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogo->IsExecutando(); }, kEsperaMs));
    // The destruction waits for the task, which runs to its end on its own
    // session; what it then posted goes with the dialog, unseen.
    dialogo.reset();
    // Flushes the events the task posted; they must not reach the destroyed dialog or the fixture.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The task still completed, leaving 11832 rows, yet no copy was delivered and no dialog was
    // shown.
    EXPECT_EQ(contar(), 11832);
    EXPECT_TRUE(fCopias.empty());
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
}

// Runs every test once for each database in kBancosTeste, with instance names from
// kNomeBancoTeste.
INSTANTIATE_TEST_SUITE_P(Bancos, IbptTelas, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

} // namespace
