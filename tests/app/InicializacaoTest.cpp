/*
 * Start-up tests of TInicializacao run against a real installation in a temporary folder. Each
 * test builds the settings file and database it needs, runs Executar with a fake dialog service,
 * and checks either the main window returned or the null returned when start-up ends.
 * doPrepararInstalacao seeds the issuers. doOpcoes turns off the visible splash and the internet
 * date check and records every pause. The password tests answer the modal TfrmSenhaBanco from a
 * timer, because Executar blocks inside that dialog.
 */
#include "app/Inicializacao.h"
#include "core/ChaveInstalacao.h"
#include "core/HelperIni.h"
#include "core/ProtecaoSegredo.h"
#include "data/DataModuleDados.h"
#include "data/ServiceGeral.h"
#include "registers/ServiceIbpt.h"
#include "registers/TabelaIbpt.h"
#include "registers/telas/FormularioEmissoresConsulta.h"
#include "schema/ServiceCriacaoBanco.h"
#include "support/Apoio.h"
#include "support/BancosTeste.h"
#include "support/DialogosFake.h"
#include "ui/BombaMensagens.h"
#include "ui/telas/FormularioPrincipal.h"
#include "ui/telas/FormularioSenhaBanco.h"
#include "ui/telas/FormularioSplash.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A new installation in the test folder: settings file and embedded Firebird
// database with every table, plus aEmissores issuers (the third one the default).
void doPrepararInstalacao(const TPastaTeste& aPasta, int aEmissores) {
    TServiceCriacaoBanco::doCriarIni(aPasta.Caminho());
    TServiceCriacaoBanco::doCriarBanco();
    const TSessaoBancoPtr sessao = TSessaoBanco::New();
    // For i = 3 the row is 'EMPRESA 03 LTDA' with CNPJ '11222333000103' and EMISSOR_PADRAO 1.
    // Every other row gets 0, so the third issuer is the only default.
    for (int i = 1; i <= aEmissores; ++i) {
        TServiceGeral(sessao).doExecSQL(
            QStringLiteral("INSERT INTO TB_EMPRESA (RAZAO_SOCIAL, CNPJ, STATUS, EMISSOR_PADRAO, "
                           "TIPO_CERTIFICADO) VALUES ('EMPRESA %1 LTDA', '%2', 'ATIVO', %3, 'A3')")
                .arg(i, 2, 10, QLatin1Char('0'))
                .arg(QStringLiteral("112223330001%1").arg(i, 2, 10, QLatin1Char('0')))
                .arg(i == 3 ? 1 : 0));
    }
    // The seeding connection is closed before the start-up under test opens its own.
    sessao->Conexao()->Desconectar();
}

// aEsperas records the pauses; with aPausar they are also really made.
TInicializacao::TOpcoes doOpcoes(const std::shared_ptr<TDialogosFake>& aDialogos, QList<int>* aEsperas,
                                 bool aPausar = false) {
    TInicializacao::TOpcoes opcoes;
    opcoes.dialogos = aDialogos;
    // Each pause is appended to aEsperas when given. With aPausar, the pause is also made the same
    // way the splash makes it by default: 0 only lets events through, and longer values really
    // wait.
    opcoes.esperar = [aEsperas, aPausar](int aMs) {
        if (aEsperas) {
            *aEsperas << aMs;
        }
        if (aPausar) {
            if (aMs == 0) {
                TBombaMensagens::doSleepNoFreeze(0);
            } else {
                TfrmSplash::doEsperar(aMs);
            }
        }
    };
    // The internet date check and the visible splash stay off unless a test turns them back on.
    opcoes.verificarDataInternet = false;
    opcoes.exibirSplash = false;
    return opcoes;
}

TEST(InicializacaoTest, AbreAJanelaPrincipalComOEmissorPadrao) {
    TPastaTeste pasta;
    doPrepararInstalacao(pasta, 10);
    auto dialogos = std::make_shared<TDialogosFake>();
    QList<int> esperas;

    QElapsedTimer relogio;
    relogio.start();
    // aPausar is true here, so the measured time includes the splash's real pauses.
    TInicializacao inicializacao(doOpcoes(dialogos, &esperas, true));
    std::unique_ptr<TfrmPrincipal> principal = inicializacao.Executar();
    ASSERT_NE(principal, nullptr);
    principal->show();
    QCoreApplication::processEvents();
    const qint64 ms = relogio.elapsed();
    int pausas = 0;
    // Adds up the fixed pauses; the zero-length ones are counted separately in the printout.
    for (int e : esperas) {
        pausas += e;
    }
    // Start-up time with the splash's own pauses (measured, not asserted).
    std::printf("[ tempo    ] início até a janela principal, Firebird embarcado, 10 emissores: %lld ms, "
                "dos quais %d ms são pausas fixas da abertura (mais %lld pausas de repintura)\n",
                static_cast<long long>(ms), pausas, static_cast<long long>(esperas.count(0)));

    EXPECT_TRUE(dialogos->Chamadas().isEmpty());
    EXPECT_EQ(inicializacao.dmDados->cdsEmissores.RecordCount(), 10);
    auto* combo = principal->findChild<QComboBox*>(QStringLiteral("cmbEmpresaEmissora"));
    EXPECT_EQ(combo->count(), 10);
    // The combo shows name and CNPJ, and it starts on the third seeded issuer, the only one marked
    // as default.
    EXPECT_EQ(combo->currentText(), QStringLiteral("EMPRESA 03 LTDA - 11222333000103"));
    // The combo's item data holds the issuer id, which must match the one the data module
    // selected.
    EXPECT_EQ(inicializacao.dmDados->IdEmpresaEmissora(), combo->currentData().toInt());
    EXPECT_TRUE(principal->findChild<QWidget*>(QStringLiteral("pnlDashboard"))->isVisible());
    // 11 positions, 300 ms at the end of the splash, 400 ms before it closes.
    EXPECT_EQ(esperas.mid(esperas.size() - 2), (QList<int>{300, 400}));

    // The code-table screens of this build open from the sub-menu and close by their own button.
    auto* cfop = principal->findChild<QPushButton*>(QStringLiteral("btnSubMenuCfop"));
    ASSERT_TRUE(cfop->isEnabled());
    cfop->click();
    auto* paginas = principal->findChild<QTabWidget*>(QStringLiteral("pgcContainer"));
    // Tab 0 is the main page, so the CFOP form opens as the second tab.
    ASSERT_EQ(paginas->count(), 2);
    EXPECT_EQ(paginas->tabText(1), QStringLiteral("CFOP"));
    EXPECT_TRUE(dialogos->Chamadas().isEmpty());
    paginas->widget(1)->findChild<QPushButton*>(QStringLiteral("btnFechar"))->click();
    // The closed form is deleted later. Delivering the posted deletions lets it go before the tab
    // count and the form list are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(paginas->count(), 1);
    EXPECT_TRUE(principal->ListaFormularios().empty());
    principal.reset();
}

// The item calculation finds the rates of the stored IBPT table from the first
// screen on, without going to the database.
TEST(InicializacaoTest, CarregaATabelaIbptNaMemoria) {
    TPastaTeste pasta;
    doPrepararInstalacao(pasta, 1);
    {
        const TSessaoBancoPtr sessao = TSessaoBanco::New();
        // The stored table is loaded from the CSV before start-up, so the splash's step at
        // position 90 finds rows to bring into memory.
        TServiceIbpt(sessao).doCarregar(
            TTabelaIbpt::doLerArquivo(QStringLiteral(KARDO_IBPT_DADOS "/TabelaIBPTaxSP19.2.B.csv")));
        sessao->Conexao()->Desconectar();
    }
    auto dialogos = std::make_shared<TDialogosFake>();
    TInicializacao inicializacao(doOpcoes(dialogos, nullptr));
    std::unique_ptr<TfrmPrincipal> principal = inicializacao.Executar();
    ASSERT_NE(principal, nullptr);
    EXPECT_TRUE(dialogos->Chamadas().isEmpty());
    const TIbptMemoria& ibpt = inicializacao.dmDados->cdsIBPT;
    // All of the file's rows are held in memory.
    EXPECT_EQ(ibpt.Quantidade(), 11832);
    const std::optional<TAliquotasIbpt> cavalos = ibpt.Localizar(QStringLiteral("01012100"));
    ASSERT_TRUE(cavalos.has_value());
    EXPECT_DOUBLE_EQ(cavalos->Nacional, 4.20);
    EXPECT_DOUBLE_EQ(cavalos->Importado, 6.20);
    EXPECT_DOUBLE_EQ(cavalos->Estadual, 18.00);
    EXPECT_EQ(cavalos->Versao, QStringLiteral("19.2.B"));

    // The menu entry opens the table's consult screen in a page of its own.
    principal->show();
    auto* entrada = principal->findChild<QPushButton*>(QStringLiteral("btnSubMenuIbpt"));
    ASSERT_NE(entrada, nullptr);
    ASSERT_TRUE(entrada->isEnabled());
    entrada->click();
    auto* paginas = principal->findChild<QTabWidget*>(QStringLiteral("pgcContainer"));
    ASSERT_EQ(paginas->count(), 2);
    EXPECT_EQ(paginas->tabText(1), QStringLiteral("Tabela IBPT"));
    EXPECT_EQ(paginas->widget(1)->findChild<QLabel*>(QStringLiteral("lblTitulo"))->text(),
              QStringLiteral("TABELA IBPT"));
    EXPECT_TRUE(dialogos->Chamadas().isEmpty());
    principal.reset();
}

TEST(InicializacaoTest, PainelContaAsNFeDoEmissorEImpedeExcluirEmissorComNFeProcessada) {
    TPastaTeste pasta;
    doPrepararInstalacao(pasta, 3);
    {
        // The default issuer (id 3): authorized in both environments, one cancelled, one being
        // typed, one denied; issuer 1 has only a denied one, issuer 2 one being typed.
        const TSessaoBancoPtr sessao = TSessaoBanco::New();
        struct Nota {
            int empresa;
            int numero;
            const char* ambiente;
            const char* situacao;
        };
        // Each entry is issuer, number, environment and situation. Issuer 3's two rows numbered 1
        // differ only in environment.
        for (const Nota& n :
             {Nota{3, 1, "P", "E"}, Nota{3, 1, "H", "E"}, Nota{3, 2, "P", "C"}, Nota{3, 3, "H", "A"},
              Nota{3, 4, "P", "D"}, Nota{1, 1, "P", "D"}, Nota{2, 1, "P", "A"}}) {
            TServiceGeral(sessao).doExecSQL(
                QStringLiteral("INSERT INTO TB_NFE (ID_EMPRESA, SERIE, NUMERO, AMBIENTE, SITUACAO) "
                               "VALUES (%1, 1, %2, '%3', '%4')")
                    .arg(n.empresa)
                    .arg(n.numero)
                    .arg(QLatin1String(n.ambiente), QLatin1String(n.situacao)));
        }
        sessao->Conexao()->Desconectar();
    }
    auto dialogos = std::make_shared<TDialogosFake>();
    TInicializacao inicializacao(doOpcoes(dialogos, nullptr));
    std::unique_ptr<TfrmPrincipal> principal = inicializacao.Executar();
    ASSERT_NE(principal, nullptr);
    principal->show();
    QCoreApplication::processEvents();
    const auto texto = [&](const char* aRotulo) {
        return principal->findChild<QLabel*>(QString::fromLatin1(aRotulo))->text();
    };
    // Only the current issuer, 3, reaches the panel. Its two authorized rows, one per environment,
    // give 2. The notes of issuers 1 and 2 are not counted.
    EXPECT_EQ(texto("lblNfeAutorizada"), QStringLiteral("2"));
    EXPECT_EQ(texto("lblNfeCancelada"), QStringLiteral("1"));
    EXPECT_EQ(texto("lblNfeEmDigitacao"), QStringLiteral("1"));

    // The issuer list is ordered by name: row 1 is issuer 2 (nothing processed), row 0 issuer 1.
    principal->findChild<QPushButton*>(QStringLiteral("btnMenuEmissores"))->click();
    auto* emissores = principal->findChild<TfrmEmissoresConsulta*>();
    ASSERT_NE(emissores, nullptr);
    // Row 0 is issuer 1, whose only note is denied, and deletion is still refused. The warning is
    // the single dialog, and all three issuers remain.
    emissores->doExcluirEmissor(0);
    ASSERT_EQ(dialogos->Chamadas().size(), 1);
    EXPECT_EQ(dialogos->Chamadas().at(0).Titulo, QStringLiteral("ATENÇÃO"));
    EXPECT_EQ(dialogos->Chamadas().at(0).Mensagem,
              QStringLiteral("Esse emissor possui NF-e gravada e não pode ser excluído !"));
    EXPECT_EQ(inicializacao.dmDados->cdsEmissores.RecordCount(), 3);
    principal.reset();
}

TEST(InicializacaoTest, SemArquivoIniNaPastaDoProgramaTermina) {
    TPastaTeste pasta;
    doPrepararInstalacao(pasta, 1);
    // The settings are read from the working directory, but the program's folder has none.
    TPastaTeste outra;
    // The copy goes to a separate folder, so the program's own folder, set below, has no settings
    // file.
    QFile::copy(pasta.Arquivo(QStringLiteral("String_Conexao.ini")),
                outra.Arquivo(QStringLiteral("String_Conexao.ini")));
    auto dialogos = std::make_shared<TDialogosFake>();
    // Asked whether to create a new database there, the user says no.
    dialogos->Responder(TRespostaDialogo::Nao);
    auto opcoes = doOpcoes(dialogos, nullptr);
    // The program's folder points at a subfolder that does not exist.
    opcoes.pastaExecutavel = pasta.Caminho() + QStringLiteral("/sem-ini");
    TInicializacao inicializacao(opcoes);
    EXPECT_EQ(inicializacao.Executar(), nullptr);
    // Asked before anything reads the database, and nothing was created.
    ASSERT_EQ(dialogos->Chamadas().size(), 1);
    EXPECT_EQ(dialogos->Chamadas()[0].Titulo,
              QStringLiteral("CONFIGURAÇÃO DO BANCO DE DADOS NÃO ENCONTRADA"));
    // The refusal created nothing, not even that folder.
    EXPECT_FALSE(QFile::exists(opcoes.pastaExecutavel));
}

TEST(InicializacaoTest, SemArquivoIniCriaOBancoEmbarcadoQuandoOUsuarioAceita) {
    TPastaTeste pasta;
    // Nothing is prepared, so the folder starts empty.
    auto dialogos = std::make_shared<TDialogosFake>();
    dialogos->Responder(TRespostaDialogo::Sim);
    TInicializacao inicializacao(doOpcoes(dialogos, nullptr));
    std::unique_ptr<TfrmPrincipal> principal = inicializacao.Executar();
    ASSERT_NE(principal, nullptr);
    ASSERT_EQ(dialogos->Chamadas().size(), 1);
    const TDialogosFake::TChamada& pergunta = dialogos->Chamadas()[0];
    EXPECT_EQ(pergunta.Tipo, tmQuestionWarning);
    // Says what is missing, where, what a yes creates and how to do it by hand instead.
    for (const QString& trecho :
         {QStringLiteral("Falta o arquivo String_Conexao.ini na pasta do programa (%1)").arg(pasta.Caminho()),
          pasta.Arquivo(QStringLiteral("dados/KARDO.FDB")), QStringLiteral("kardo-admin criar-ini")}) {
        EXPECT_TRUE(pergunta.Mensagem.contains(trecho)) << pergunta.Mensagem.toStdString();
    }
    EXPECT_TRUE(QFile::exists(pasta.Arquivo(QStringLiteral("String_Conexao.ini"))));
    EXPECT_TRUE(QFile::exists(pasta.Arquivo(QStringLiteral("dados/KARDO.FDB"))));
    // The newly created database has no issuers.
    EXPECT_EQ(inicializacao.dmDados->cdsEmissores.RecordCount(), 0);
    principal.reset();
}

TEST(InicializacaoTest, PrimeiraExecucaoSemEmissorNaoMostraDialogoEIndicaOPrimeiroPasso) {
    TPastaTeste pasta;
    doPrepararInstalacao(pasta, 0);
    // The deployment settings as shipped: the provider's address is not filled.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KARDO_IMPLANTACAO_EXEMPLO),
                            pasta.Arquivo(QStringLiteral("Implantacao.ini"))));
    auto dialogos = std::make_shared<TDialogosFake>();
    auto opcoes = doOpcoes(dialogos, nullptr);
    // The date check is switched on, but the log then records that the computer's date was not
    // checked against the internet.
    opcoes.verificarDataInternet = true;
    TInicializacao inicializacao(opcoes);
    std::unique_ptr<TfrmPrincipal> principal = inicializacao.Executar();
    ASSERT_NE(principal, nullptr);
    principal->resize(1366, 768);
    principal->show();
    // The computer-date check runs just after the first show.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // gtest evaluates the streamed message only when the expectation fails, so the index [0] is
    // read only when there is at least one call.
    EXPECT_TRUE(dialogos->Chamadas().isEmpty()) << dialogos->Chamadas()[0].Titulo.toStdString();
    const QString log =
        QString::fromUtf8(pasta.Ler(QStringLiteral("Log/Inicializacao/LogInicializacao.txt")));
    EXPECT_TRUE(log.contains(QStringLiteral("Data do computador não conferida pela internet")))
        << log.toStdString();

    auto* passos = principal->findChild<QWidget*>(QStringLiteral("pnlPrimeirosPassos"));
    ASSERT_NE(passos, nullptr);
    EXPECT_TRUE(passos->isVisible());
    // While there is no issuer, the first-step panel replaces the dashboard.
    EXPECT_FALSE(principal->findChild<QWidget*>(QStringLiteral("pnlDashboard"))->isVisible());
    EXPECT_TRUE(principal->grab().save(doPastaCapturas() + QStringLiteral("/primeira_execucao.png")));

    // The first step's button opens the issuer screen.
    auto* botao = principal->findChild<QPushButton*>(QStringLiteral("btnPrimeirosPassos"));
    EXPECT_EQ(botao->text(), QStringLiteral("Cadastrar o primeiro emissor"));
    botao->click();
    auto* paginas = principal->findChild<QTabWidget*>(QStringLiteral("pgcContainer"));
    ASSERT_EQ(paginas->count(), 2);
    EXPECT_NE(principal->findChild<TfrmEmissoresConsulta*>(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        principal->grab().save(doPastaCapturas() + QStringLiteral("/primeira_execucao_emissores.png")));
    EXPECT_TRUE(dialogos->Chamadas().isEmpty());
    principal.reset();
}

TEST(InicializacaoTest, EmissorAtualExcluidoDeixaAJanelaSemEmissor) {
    TPastaTeste pasta;
    doPrepararInstalacao(pasta, 3);
    auto dialogos = std::make_shared<TDialogosFake>();
    TInicializacao inicializacao(doOpcoes(dialogos, nullptr));
    std::unique_ptr<TfrmPrincipal> principal = inicializacao.Executar();
    ASSERT_NE(principal, nullptr);
    principal->show();
    QCoreApplication::processEvents();
    // The seeded default issuer is current before the deletion.
    ASSERT_EQ(inicializacao.dmDados->IdEmpresaEmissora(), 3);

    principal->findChild<QPushButton*>(QStringLiteral("btnMenuEmissores"))->click();
    auto* emissores = principal->findChild<TfrmEmissoresConsulta*>();
    ASSERT_NE(emissores, nullptr);
    // Ordered by name, the default issuer (EMPRESA 03) is the third row; the confirmation says yes.
    emissores->doExcluirEmissor(2);
    EXPECT_EQ(inicializacao.dmDados->cdsEmissores.RecordCount(), 2);
    // No remaining issuer is marked as default, so none becomes current: the id is 0, the combo
    // has no selection and the dashboard is hidden.
    EXPECT_EQ(inicializacao.dmDados->IdEmpresaEmissora(), 0);
    auto* combo = principal->findChild<QComboBox*>(QStringLiteral("cmbEmpresaEmissora"));
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_FALSE(principal->findChild<QWidget*>(QStringLiteral("pnlDashboard"))->isVisible());
    // Only the question whether to delete: no error about an issuer that is gone.
    ASSERT_EQ(dialogos->Chamadas().size(), 1);
    EXPECT_EQ(dialogos->Chamadas()[0].Tipo, tmQuestionDanger);
    principal.reset();
}

TEST(InicializacaoTest, BancoInacessivelTerminaAoCarregarEmissores) {
    TPastaTeste pasta;
    // The settings point at a database file inside a folder that does not exist.
    pasta.Escrever(QStringLiteral("String_Conexao.ini"),
                   "[CONEXAO]\r\nTIPO_BANCO=0\r\nTIPO_ENGINE=0\r\nDatabase=" +
                       pasta.Arquivo(QStringLiteral("nao-existe/KARDO.FDB")).toUtf8() + "\r\n");
    auto dialogos = std::make_shared<TDialogosFake>();
    TInicializacao inicializacao(doOpcoes(dialogos, nullptr));
    EXPECT_EQ(inicializacao.Executar(), nullptr);
    // The failed schema check was shown under its title; start-up went on to the splash.
    ASSERT_FALSE(dialogos->Chamadas().isEmpty());
    EXPECT_EQ(dialogos->Chamadas()[0].Titulo, QStringLiteral("ERRO AO ATUALIZAR BANCO !"));
}

// A settings file copied from another computer: its password cannot be read
// here, so the start-up asks for it, saves it protected for this computer and
// goes on; the session gets this workstation's installation key.
TEST(InicializacaoTest, SenhaDoBancoDeOutroComputadorPedidaNaAbertura) {
    TPastaTeste pasta;
    TBancoDescartavel banco(kPostgreSQL, pasta);
    if (!banco.Disponivel()) {
        // Without a reachable server, the test reports the server as absent and stops here.
        doServidorAusente(kPostgreSQL);
        return;
    }
    TServiceCriacaoBanco::doCriarBanco();
    // Reads the password the new database was set up with. It is written back protected under
    // another machine identity, so after switching identities the stored value cannot be read
    // here.
    const QString senha = THelperIni::doLeString("CONEXAO", "Password", {});
    TProtecaoSegredo::DefinirIdentidadeMaquina("outro-computador");
    THelperIni::doGravaString("CONEXAO", "Password", senha);
    TProtecaoSegredo::DefinirIdentidadeMaquina("este-computador");
    // The installation key is made under this computer's identity and saved to Implantacao.ini,
    // where the session is expected to pick it up.
    const TChaveInstalacaoPtr chave = TChaveInstalacao::doGerar();
    chave->doGravar(pasta.Arquivo(QStringLiteral("Implantacao.ini")));

    QStringList erros;
    bool respondeu = false;
    QTimer relogio;
    relogio.setInterval(20);
    // Executar blocks inside the dialog's own loop, so a 20 ms timer looks for the dialog from
    // within that loop. respondeu makes it answer only once, even though the timer keeps firing.
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        auto* pedido = qobject_cast<TfrmSenhaBanco*>(QApplication::activeModalWidget());
        if (!pedido || respondeu) {
            return;
        }
        respondeu = true;
        const auto tentar = [&](const QString& aSenha) {
            for (const char* campo : {"edtSenha", "edtConfirmacao"}) {
                auto* edt = pedido->findChild<QLineEdit*>(QString::fromLatin1(campo));
                edt->clear();
                QTest::keyClicks(edt, aSenha);
            }
            // The click is delivered synchronously: btnGravarClick and the connection attempt
            // finish before the caller reads lblErro.
            QTest::mouseClick(pedido->findChild<QPushButton*>(QStringLiteral("btnGravar")), Qt::LeftButton);
        };
        // A wrong password: the server refuses it, and the dialog stays to try again.
        tentar(QStringLiteral("senha errada"));
        erros << pedido->findChild<QLabel*>(QStringLiteral("lblErro"))->text();
        EXPECT_TRUE(pedido->isVisible());
        pedido->grab().save(QDir(doPastaCapturas()).absoluteFilePath("inicializacao-senha-banco.png"));
        tentar(senha);
    });
    relogio.start();

    auto dialogos = std::make_shared<TDialogosFake>();
    TInicializacao inicializacao(doOpcoes(dialogos, nullptr));
    std::unique_ptr<TfrmPrincipal> principal = inicializacao.Executar();
    relogio.stop();
    ASSERT_TRUE(respondeu);
    ASSERT_NE(principal, nullptr);
    EXPECT_TRUE(dialogos->Chamadas().isEmpty()) << dialogos->Chamadas().value(0).Mensagem.toStdString();
    ASSERT_EQ(erros.size(), 1);
    // The refusal explains the connection failure, and its text does not reveal the password.
    EXPECT_TRUE(erros[0].startsWith("Não foi possível conectar ao banco de dados")) << erros[0].toStdString();
    EXPECT_FALSE(erros[0].contains(senha));
    // Saved protected for this computer.
    EXPECT_TRUE(
        THelperIni::doLeStringGravada("CONEXAO", "Password", {}).startsWith(TProtecaoSegredo::Prefixo()));
    EXPECT_EQ(THelperIni::doLeString("CONEXAO", "Password", {}), senha);
    ASSERT_NE(inicializacao.sessao->ChaveInstalacao(), nullptr);
    EXPECT_TRUE(inicializacao.sessao->ChaveInstalacao()->IsMesmaChave(*chave));
    principal.reset();
    inicializacao.sessao->Conexao()->Desconectar();
    // Clears the machine identity set in this test, so the tests that follow do not inherit it.
    TProtecaoSegredo::DefinirIdentidadeMaquina({});
}

// Leaving the dialog ends the start-up quietly; without Implantacao.ini the
// session's key is absent and says how to bring it.
TEST(InicializacaoTest, SairDoPedidoDeSenhaTerminaESemChaveDizComoTrazer) {
    TPastaTeste pasta;
    doPrepararInstalacao(pasta, 1);
    TProtecaoSegredo::DefinirIdentidadeMaquina("outro-computador");
    THelperIni::doGravaString("CONEXAO", "Password", QStringLiteral("masterkey"));
    TProtecaoSegredo::DefinirIdentidadeMaquina("este-computador");

    const auto responder = [](const char* aBotao) {
        auto relogio = std::make_shared<QTimer>();
        relogio->setInterval(20);
        QTimer* proprio = relogio.get();
        // The lambda captures the raw pointer, not the shared_ptr, so the connection does not keep
        // the timer alive. The timer stops itself on finding the dialog, so it answers only once.
        QObject::connect(proprio, &QTimer::timeout, [proprio, aBotao] {
            if (auto* pedido = qobject_cast<TfrmSenhaBanco*>(QApplication::activeModalWidget())) {
                proprio->stop();
                if (QString::fromLatin1(aBotao) == QLatin1String("btnGravar")) {
                    for (const char* campo : {"edtSenha", "edtConfirmacao"}) {
                        QTest::keyClicks(pedido->findChild<QLineEdit*>(QString::fromLatin1(campo)),
                                         "masterkey");
                    }
                }
                QTest::mouseClick(pedido->findChild<QPushButton*>(QString::fromLatin1(aBotao)),
                                  Qt::LeftButton);
            }
        });
        relogio->start();
        // The caller keeps the timer alive. The timer being inactive afterwards shows that the
        // dialog appeared and was answered.
        return relogio;
    };
    auto dialogos = std::make_shared<TDialogosFake>();
    {
        auto relogio = responder("btnSair");
        TInicializacao inicializacao(doOpcoes(dialogos, nullptr));
        EXPECT_EQ(inicializacao.Executar(), nullptr);
        EXPECT_FALSE(relogio->isActive());
    }
    // Leaving through SAIR produces no dialog from the fake service.
    EXPECT_TRUE(dialogos->Chamadas().isEmpty());

    // The embedded database takes any password: saved, the start-up goes on.
    auto relogio = responder("btnGravar");
    TInicializacao inicializacao(doOpcoes(dialogos, nullptr));
    std::unique_ptr<TfrmPrincipal> principal = inicializacao.Executar();
    ASSERT_NE(principal, nullptr);
    EXPECT_FALSE(relogio->isActive());
    const TChaveInstalacaoPtr& chave = inicializacao.sessao->ChaveInstalacao();
    ASSERT_NE(chave, nullptr);
    // This folder has no Implantacao.ini, so the key is unavailable and its reason is the message
    // for an absent key.
    EXPECT_FALSE(chave->IsDisponivel());
    EXPECT_EQ(chave->Motivo(), TChaveInstalacao::MensagemAusente());
    principal.reset();
    TProtecaoSegredo::DefinirIdentidadeMaquina({});
}

} // namespace
