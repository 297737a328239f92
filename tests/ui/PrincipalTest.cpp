/*
 * Tests the splash screen and the main window through injected dependencies: TPassosSplash
 * callbacks for the start-up steps and TDependenciasPrincipal fields for dialogs, data, clock,
 * version and dashboard counters. The splash tests run FormActivate with the wait callback
 * replaced by a recorder, then read the visited progress positions and the final label. The
 * main-window fixture fills an in-memory issuer record set with two issuers and builds the window
 * with Principal(). Tests then register TFormTeste factories on menu buttons, click them, and
 * check tabs, highlights and the calls recorded by TDialogosFake. doRegistrar and the helpers read
 * fPrincipal, so Principal() has to run before them.
 */
#include "core/Erro.h"
#include "data/ConexaoQtSql.h"
#include "data/DataModuleDados.h"
#include "data/RecordSet.h"
#include "support/Apoio.h"
#include "support/DialogosFake.h"
#include "ui/telas/FormularioPrincipal.h"
#include "ui/telas/FormularioSplash.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// --- splash ----------------------------------------------------------------------

struct TExecucaoSplash {
    // Progress values in the order the splash visited them, as returned by PosicoesVisitadas.
    QList<int> posicoes;
    // Every pause in milliseconds the splash asked for, in order, captured by the replaced esperar
    // callback.
    QList<int> esperas;
    // Final text and stylesheet of the status label, read after the run.
    QString texto;
    QString estilo;
    // Whether the run ended in a fatal failure and whether an update was reported.
    bool finalizar = false;
    bool atualizacao = false;
};

// Takes the steps by value, so replacing esperar here leaves the caller's copy untouched and lets
// one TPassosSplash be reused across runs.
TExecucaoSplash doExecutarSplash(TPassosSplash aPassos) {
    TExecucaoSplash r;
    // No real sleeping happens: each pause is only appended to r.esperas, so a run takes no
    // wall-clock time.
    aPassos.esperar = [&r](int aMs) { r.esperas << aMs; };
    TfrmSplash splash(aPassos);
    // FormActivate runs the whole start-up sequence synchronously here, so every read below sees
    // its final state.
    splash.FormActivate();
    r.posicoes = splash.PosicoesVisitadas();
    const auto* label = splash.findChild<QLabel*>(QStringLiteral("Label1"));
    r.texto = label->text();
    r.estilo = label->styleSheet();
    r.finalizar = splash.IsFinalizar();
    r.atualizacao = splash.IsPossuiAtualizacao();
    return r;
}

// Steps that succeed: loading issuers, locating the default issuer, and an ini file that exists.
// carregarIbpt and verificarAtualizacao are left unset, and the first test expects a run with them
// unset to finish without failure.
TPassosSplash doPassosOk(int* aChamadas = nullptr) {
    TPassosSplash p;
    // A null aChamadas means the call is not counted. Otherwise each call to carregarEmissores
    // adds one to the caller's integer.
    p.carregarEmissores = [aChamadas] {
        if (aChamadas) {
            ++*aChamadas;
        }
    };
    p.localizarEmissorPadrao = [] {};
    p.existeArquivoIni = [] { return true; };
    return p;
}

// Eleven positions, 10 to 110 in steps of 10, each followed by a pause of 0. The final 300 ms
// makes 11 + 1 = 12 recorded waits. The issuer loader must run exactly once.
TEST(SplashTest, SemFalhaPercorreOnzePosicoesEAnunciaOInicio) {
    int chamadas = 0;
    const TExecucaoSplash r = doExecutarSplash(doPassosOk(&chamadas));
    EXPECT_EQ(r.posicoes, (QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}));
    EXPECT_EQ(chamadas, 1);
    EXPECT_FALSE(r.finalizar);
    EXPECT_EQ(r.texto, QStringLiteral("Inicializando o programa..."));
    // One pause of 0 after each position, then 300 ms at the end.
    EXPECT_EQ(r.esperas.size(), 12);
    EXPECT_EQ(r.esperas.last(), 300);
}

// Each case breaks one step and gives the last position reached before the splash stops: a
// throwing issuer loader stops at 20, a missing ini at 80, a throwing IBPT load at 90.
TEST(SplashTest, FalhasFataisParamNaPosicaoComSeuTexto) {
    struct TCaso {
        const char* nome;
        std::function<void(TPassosSplash&)> quebrar;
        int posicaoFinal;
    };
    const TCaso casos[] = {
        {"emissores",
         [](TPassosSplash& p) { p.carregarEmissores = [] { throw std::runtime_error("sem banco"); }; }, 20},
        {"ini", [](TPassosSplash& p) { p.existeArquivoIni = [] { return false; }; }, 80},
        {"ibpt", [](TPassosSplash& p) { p.carregarIbpt = [] { throw std::runtime_error("x"); }; }, 90},
    };
    for (const TCaso& caso : casos) {
        // Tags any failure inside the loop with the case name, since all cases share the same
        // assertions.
        SCOPED_TRACE(caso.nome);
        // A fresh set of working steps for each case, so a break from an earlier case does not
        // carry over.
        TPassosSplash passos = doPassosOk();
        caso.quebrar(passos);
        const TExecucaoSplash r = doExecutarSplash(passos);
        EXPECT_TRUE(r.finalizar);
        EXPECT_EQ(r.posicoes.last(), caso.posicaoFinal);
        EXPECT_EQ(r.texto, QStringLiteral("Finalizando programa..."));
        // QColor::name gives the colour as "#rrggbb", so this only checks that the failure colour
        // appears somewhere in the label's stylesheet.
        EXPECT_TRUE(r.estilo.contains(TfrmSplash::CorFalha.name()));
        // The failure stays 150 ms on screen, then 50 ms before ending.
        EXPECT_EQ(r.esperas.mid(r.esperas.size() - 2), (QList<int>{150, 50}));
    }
}

// A throwing update check is not fatal: the run still reaches 110 and does not finish. The 150 ms
// wait shows the failure was displayed before going on.
TEST(SplashTest, FalhaNaVerificacaoDeAtualizacaoNaoImpedeOInicio) {
    TPassosSplash passos = doPassosOk();
    passos.verificarAtualizacao = []() -> bool { throw std::runtime_error("offline"); };
    const TExecucaoSplash r = doExecutarSplash(passos);
    EXPECT_FALSE(r.finalizar);
    EXPECT_FALSE(r.atualizacao);
    EXPECT_EQ(r.posicoes.last(), 110);
    EXPECT_TRUE(r.esperas.contains(150));
    // Position 80 paints the label white again.
    EXPECT_TRUE(r.estilo.contains(QStringLiteral("white")));

    // Reuses the same steps with a check that returns true, showing that the atualizacao flag
    // follows the check's result.
    passos.verificarAtualizacao = [] { return true; };
    EXPECT_TRUE(doExecutarSplash(passos).atualizacao);
}

// Only fills the progress bar and label by hand, without FormActivate, to save a screenshot. The
// fixed size 735x441 is asserted before grabbing.
TEST(SplashTest, Captura) {
    TfrmSplash splash(doPassosOk());
    splash.show();
    splash.findChild<QProgressBar*>(QStringLiteral("ProgressBar"))->setValue(60);
    splash.findChild<QLabel*>(QStringLiteral("Label1"))
        ->setText(QStringLiteral("Verificando Emissor Padrão ..."));
    EXPECT_EQ(splash.size(), QSize(735, 441));
    EXPECT_TRUE(splash.grab().save(doPastaCapturas() + QStringLiteral("/splash.png")));
}

// --- main window -------------------------------------------------------------

// An embedded form as the consult screens are: a refresh button and a close button
// that asks the main window to remove it.
class TFormTeste : public QWidget {
public:
    // The close lambda keeps a reference to aPrincipal, so the main window must still exist
    // whenever the form's close button is clicked. In the fixture fPrincipal outlives the forms it
    // opens.
    explicit TFormTeste(TfrmPrincipal& aPrincipal) {
        auto* layout = new QVBoxLayout(this);
        auto* atualizar = new QPushButton(QStringLiteral("ATUALIZAR"), this);
        atualizar->setObjectName(QStringLiteral("btnAtualizar"));
        auto* fechar = new QPushButton(QStringLiteral("FECHAR"), this);
        fechar->setObjectName(QStringLiteral("btnFechar"));
        layout->addWidget(atualizar);
        layout->addWidget(fechar);
        // Only btnAtualizar's clicked signal raises fAtualizacoes, so a count of 1 in a test means
        // the main window fired that button once.
        QObject::connect(atualizar, &QPushButton::clicked, this, [this] { ++fAtualizacoes; });
        // The main window names the form when it embeds it.
        QObject::connect(fechar, &QPushButton::clicked, this,
                         [this, &aPrincipal] { aPrincipal.doRemoveFormulario(objectName()); });
        // Counts constructions across every instance. Being static, it lives across tests and is
        // reset in SetUp.
        ++gInstancias;
    }
    int fAtualizacoes = 0;
    static inline int gInstancias = 0;
};

class PrincipalTest : public testing::Test {
protected:
    // Builds a TdmDados over a MySQL Qt SQL session. The tests only use cdsEmissores, which gets
    // its structure here and is filled in memory.
    void SetUp() override {
        fDados = std::make_unique<TdmDados>(TSessaoBanco::New(TConexaoQtSql::New(TipoBanco::MySQL)));
        TRecordSet& cds = fDados->cdsEmissores;
        cds.DefinirEstrutura({{QStringLiteral("ID_EMPRESA"), TTipoCampo::tcInteger},
                              {QStringLiteral("LABEL"), TTipoCampo::tcString, 200},
                              {QStringLiteral("EMISSOR_PADRAO"), TTipoCampo::tcInteger},
                              {QStringLiteral("TIPO_CERTIFICADO"), TTipoCampo::tcString, 10},
                              {QStringLiteral("CERTIFICADO"), TTipoCampo::tcBlob},
                              {QStringLiteral("CERTIFICADO_NUMERO"), TTipoCampo::tcString, 255}});
        // Issuer 1 uses an A3 certificate with no file. Issuer 2 is A1 with a path that does not
        // exist. Neither is marked default (EMISSOR_PADRAO 0), so the window opens with no issuer
        // unless a test sets one.
        doAdicionarEmissor(1, "ALFA COMERCIO LTDA - 11222333000181", "A3", "");
        doAdicionarEmissor(2, "BETA INDUSTRIA SA - 44555666000172", "A1", "/nao/existe/beta.pfx");
        fDialogos = std::make_shared<TDialogosFake>();
        TFormTeste::gInstancias = 0;
    }

    // Appends and posts one issuer. CERTIFICADO is left unset, so an A1 issuer added here has no
    // stored certificate bytes.
    void doAdicionarEmissor(int aId, const char* aLabel, const char* aTipo, const char* aArquivo) {
        TRecordSet& cds = fDados->cdsEmissores;
        cds.Append();
        cds.FieldByName(QStringLiteral("ID_EMPRESA")).DefinirValor(aId);
        cds.FieldByName(QStringLiteral("LABEL")).DefinirValor(QString::fromUtf8(aLabel));
        cds.FieldByName(QStringLiteral("EMISSOR_PADRAO")).DefinirValor(0);
        cds.FieldByName(QStringLiteral("TIPO_CERTIFICADO")).DefinirValor(QString::fromUtf8(aTipo));
        cds.FieldByName(QStringLiteral("CERTIFICADO_NUMERO")).DefinirValor(QString::fromUtf8(aArquivo));
        cds.Post();
    }

    TfrmPrincipal& Principal(std::function<void(TDependenciasPrincipal&)> aAjuste = {}) {
        TDependenciasPrincipal dep;
        dep.dialogos = fDialogos;
        dep.dados = fDados.get();
        dep.versao = QStringLiteral("3.0.0.1");
        dep.agora = [] { return QDateTime(QDate(2026, 12, 16), QTime(9, 5, 30)); };
        // Reads fExibeDashboard at each call, so a test can flip the flag after construction and
        // have the next dashboard adjustment see it.
        dep.exibeDashboard = [this] { return fExibeDashboard; };
        dep.contadores.autorizadas = [this](int aId) {
            ++fLeiturasContadores;
            return aId * 10 + 1;
        };
        dep.contadores.canceladas = [](int) { return 2; };
        dep.contadores.emDigitacao = [](int) { return 3; };
        if (aAjuste) {
            aAjuste(dep);
        }
        fPrincipal = std::make_unique<TfrmPrincipal>(std::move(dep));
        return *fPrincipal;
    }

    // Registers test forms on the given menu buttons.
    void doRegistrar(const QStringList& aBotoes) {
        // Each button gets a factory that creates a new TFormTeste bound to the window. Requires
        // Principal() to have run, since fPrincipal is dereferenced.
        for (const QString& botao : aBotoes) {
            fPrincipal->doRegistrarFormulario(
                botao, [](TfrmPrincipal& aPrincipal) -> QWidget* { return new TFormTeste(aPrincipal); });
        }
    }

    // processEvents lets events queued by show run before the assertions, such as the start-up
    // dialogs checked in VersaoNovaEDataDoComputador.
    void doMostrar() {
        fPrincipal->show();
        QCoreApplication::processEvents();
    }

    // ASSERT_NE in a void helper only returns from the helper. The calling test goes on with its
    // next statement.
    void doClicar(const char* aBotao) {
        auto* botao = fPrincipal->findChild<QPushButton*>(QString::fromUtf8(aBotao));
        ASSERT_NE(botao, nullptr) << aBotao;
        botao->click();
    }

    // Looks a child up by object name and type. It returns null when no child matches both.
    template <typename T> T* Controle(const char* aNome) {
        return fPrincipal->findChild<T*>(QString::fromUtf8(aNome));
    }

    // From the tests: -1 for a form not open, otherwise its tab index, which starts at 1 because
    // tab 0 is "Principal".
    int Tag(const QString& aForm) const { return fPrincipal->doFormularioEmMemoria(aForm); }

    // Members are destroyed in reverse declaration order, so fPrincipal goes before fDados. The
    // window is given fDados.get() as a raw pointer.
    std::unique_ptr<TdmDados> fDados;
    std::shared_ptr<TDialogosFake> fDialogos;
    std::unique_ptr<TfrmPrincipal> fPrincipal;
    bool fExibeDashboard = true;
    int fLeiturasContadores = 0;
};

// First display with no default issuer: both issuers are listed but none is selected, the
// dashboard and certificate label stay hidden, counters are never read, and no dialog appears.
TEST_F(PrincipalTest, PrimeiraExibicaoSemEmissorPadrao) {
    Principal();
    doMostrar();
    EXPECT_TRUE(fPrincipal->IsMenuExpandido());
    EXPECT_EQ(Controle<QLabel>("lblHora")->text(), QStringLiteral("09:05"));
    EXPECT_EQ(Controle<QLabel>("lblData")->text(), QStringLiteral("16/12/2026"));
    EXPECT_EQ(Controle<QLabel>("lblVersao")->text(), QStringLiteral("Versão: [ 3.0.0.1 ]"));
    auto* combo = Controle<QComboBox>("cmbEmpresaEmissora");
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_FALSE(Controle<QWidget>("pnlDashboard")->isVisible());
    EXPECT_FALSE(Controle<QLabel>("lblCertificado")->isVisible());
    EXPECT_EQ(fLeiturasContadores, 0);
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
    EXPECT_TRUE(fPrincipal->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(Controle<QTabWidget>("pgcContainer")->tabText(0), QStringLiteral("Principal"));
}

// With no issuer selected, each registered entry that needs one raises one danger alert and opens
// nothing. Limpar before each click makes the count of 1 per click.
TEST_F(PrincipalTest, EntradasQueExigemEmissorPedemAEmpresa) {
    Principal();
    doRegistrar({QStringLiteral("btnMenuClientes"), QStringLiteral("btnMenuProdutos"),
                 QStringLiteral("btnMenuEmitirNFe")});
    doMostrar();
    for (const char* botao : {"btnMenuClientes", "btnMenuProdutos", "btnMenuEmitirNFe"}) {
        fDialogos->Limpar();
        doClicar(botao);
        ASSERT_EQ(fDialogos->Chamadas().size(), 1) << botao;
        EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, QStringLiteral("ALERTA"));
        EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem, QStringLiteral("Selecione uma Empresa Emissora !"));
        EXPECT_EQ(fDialogos->Chamadas()[0].Tipo, tmDanger);
    }
    EXPECT_TRUE(fPrincipal->ListaFormularios().empty());
    EXPECT_EQ(Controle<QTabWidget>("pgcContainer")->count(), 1);
}

// Only btnMenuEmissores gets a form, so the six entries checked first have none and must be
// disabled with the "not yet available" tooltip. Cadastros, Configuração and Sair stay enabled
// without a registration.
TEST_F(PrincipalTest, EntradasSemTelaFicamDesabilitadasComAviso) {
    Principal();
    doRegistrar({QStringLiteral("btnMenuEmissores")});
    for (const char* nome : {"btnMenuClientes", "btnMenuProdutos", "btnMenuTransportadoras",
                             "btnMenuEmailContador", "btnMenuEmitirNFe", "btnSubMenuCfop"}) {
        auto* botao = Controle<QPushButton>(nome);
        ASSERT_NE(botao, nullptr) << nome;
        EXPECT_FALSE(botao->isEnabled()) << nome;
        EXPECT_TRUE(botao->toolTip().contains(QStringLiteral("ainda não disponível"))) << nome;
    }
    for (const char* nome : {"btnMenuEmissores", "btnMenuCadatros", "btnMenuConfiguracao", "btnMenuSair"}) {
        EXPECT_TRUE(Controle<QPushButton>(nome)->isEnabled()) << nome;
    }
    EXPECT_EQ(Controle<QPushButton>("btnMenuEmissores")->toolTip(), QStringLiteral("CADASTRO DE EMISSORES"));
    EXPECT_EQ(Controle<QPushButton>("btnMenuEmitirNFe")->text(), QStringLiteral("EMITIR NF-e"));
}

// Opening three forms gives tabs 1 to 3 after "Principal", and each form's Tag equals its tab
// index. Removing the middle one shifts CFOP from 3 to 2, and its menu entry then activates tab 2.
TEST_F(PrincipalTest, RegistroDeFormulariosAbreUmaVezEReordenaAoFechar) {
    Principal();
    doRegistrar({QStringLiteral("btnMenuEmissores"), QStringLiteral("btnMenuTransportadoras"),
                 QStringLiteral("btnSubMenuCfop")});
    doMostrar();
    auto* paginas = Controle<QTabWidget>("pgcContainer");

    doClicar("btnMenuEmissores");
    doClicar("btnMenuTransportadoras");
    doClicar("btnSubMenuCfop");
    ASSERT_EQ(fPrincipal->ListaFormularios().size(), 3u);
    EXPECT_EQ(paginas->count(), 4);
    EXPECT_EQ(paginas->tabText(1), QStringLiteral("Emissores"));
    EXPECT_EQ(paginas->tabText(2), QStringLiteral("Transportadora"));
    EXPECT_EQ(paginas->tabText(3), QStringLiteral("CFOP"));
    EXPECT_EQ(Tag(QStringLiteral("frmCfopConsulta")), 3);
    EXPECT_EQ(paginas->currentIndex(), 3);

    // The same entry again activates its tab; no second instance.
    doClicar("btnMenuEmissores");
    // Three instances in total after four clicks: clicking an open entry only switches tabs.
    EXPECT_EQ(TFormTeste::gInstancias, 3);
    EXPECT_EQ(paginas->currentIndex(), 1);

    // Closing the second: the third becomes tag 2 and its entry activates tab 2.
    fPrincipal->doRemoveFormulario(QStringLiteral("frmTransportadoraConsulta"));
    EXPECT_EQ(fPrincipal->ListaFormularios().size(), 2u);
    EXPECT_EQ(paginas->count(), 3);
    EXPECT_EQ(paginas->currentIndex(), 2);
    EXPECT_EQ(Tag(QStringLiteral("frmTransportadoraConsulta")), -1);
    EXPECT_EQ(Tag(QStringLiteral("frmCfopConsulta")), 2);
    paginas->setCurrentIndex(0);
    doClicar("btnSubMenuCfop");
    EXPECT_EQ(paginas->currentIndex(), 2);
    EXPECT_EQ(paginas->tabText(2), QStringLiteral("CFOP"));

    // A form's own close button removes it; an unknown name changes nothing.
    fPrincipal->doRemoveFormulario(QStringLiteral("frmNaoExiste"));
    EXPECT_EQ(fPrincipal->ListaFormularios().size(), 2u);
    // Goes through TFormTeste's own close lambda. Deferred deletions are flushed before counting,
    // and afterwards only CFOP remains, at tag 1, with two tabs.
    fPrincipal->ListaFormularios()[0]->findChild<QPushButton*>(QStringLiteral("btnFechar"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(fPrincipal->ListaFormularios().size(), 1u);
    EXPECT_EQ(Tag(QStringLiteral("frmCfopConsulta")), 1);
    EXPECT_EQ(paginas->count(), 2);
}

// The highlight is read from the dynamic property "destacado". The sub-menu panel opens with
// Cadastros and closes on a side-menu click, a sub-menu entry or the imgClose label.
TEST_F(PrincipalTest, DestaqueDoMenuESubMenu) {
    Principal();
    doRegistrar({QStringLiteral("btnMenuEmissores"), QStringLiteral("btnMenuTransportadoras"),
                 QStringLiteral("btnSubMenuCfop")});
    doMostrar();
    auto destacado = [this](const char* aNome) {
        return Controle<QPushButton>(aNome)->property("destacado").toBool();
    };
    doClicar("btnMenuEmissores");
    EXPECT_TRUE(destacado("btnMenuEmissores"));
    EXPECT_FALSE(destacado("btnMenuTransportadoras"));

    auto* subMenu = Controle<QFrame>("pnlSubMenuAuxiliares");
    doClicar("btnMenuCadatros");
    EXPECT_TRUE(subMenu->isVisible());
    EXPECT_EQ(subMenu->findChild<QLabel*>(QStringLiteral("lblSubMenuTitulo"))->text(),
              QStringLiteral("CADASTROS AUXILIARES"));
    doClicar("btnMenuTransportadoras");
    EXPECT_FALSE(subMenu->isVisible());
    EXPECT_TRUE(destacado("btnMenuTransportadoras"));
    EXPECT_FALSE(destacado("btnMenuEmissores"));

    doClicar("btnMenuCadatros");
    doClicar("btnSubMenuCfop");
    EXPECT_FALSE(subMenu->isVisible());
    // A sub-menu entry does not change the side menu's highlight.
    EXPECT_TRUE(destacado("btnMenuTransportadoras"));

    doClicar("btnMenuCadatros");
    // A QLabel has no clicked signal, so this sends a real mouse press and release to the label.
    QTest::mouseClick(Controle<QLabel>("imgClose"), Qt::LeftButton);
    EXPECT_FALSE(subMenu->isVisible());
}

// Collapsing and expanding restores the expanded width, 258 pixels, and the entry texts such as
// "Clientes".
TEST_F(PrincipalTest, MenuRecolheEExpande) {
    Principal();
    doMostrar();
    auto* menu = Controle<QFrame>("pnlMenu");
    EXPECT_EQ(menu->width(), TfrmPrincipal::LarguraMenuExpandido);
    Controle<QToolButton>("img")->click();
    EXPECT_EQ(menu->width(), TfrmPrincipal::LarguraMenuRecolhido);
    EXPECT_FALSE(fPrincipal->IsMenuExpandido());
    Controle<QToolButton>("img")->click();
    EXPECT_EQ(menu->width(), 258);
    EXPECT_EQ(Controle<QPushButton>("btnMenuClientes")->text(), QStringLiteral("Clientes"));
}

// A throwing counter shows "—" with the exception message as tooltip. The other counters still
// fill (issuer 1 gives 11) and no dialog appears. Once the counter stops throwing,
// doAjustaDashboard shows 7 and clears the tooltip.
TEST_F(PrincipalTest, FalhaDeContagemMostraTracoSemDialogo) {
    bool falhar = true;
    Principal([&falhar](TDependenciasPrincipal& aDep) {
        aDep.contadores.canceladas = [&falhar](int) {
            if (falhar) {
                throw EKardoException(QStringLiteral("conexão perdida"));
            }
            return 7;
        };
    });
    doMostrar();
    fPrincipal->doSelecionarEmissor(1);
    EXPECT_EQ(Controle<QLabel>("lblNfeCancelada")->text(), QStringLiteral("—"));
    EXPECT_EQ(Controle<QLabel>("lblNfeCancelada")->toolTip(), QStringLiteral("conexão perdida"));
    EXPECT_EQ(Controle<QLabel>("lblNfeAutorizada")->text(), QStringLiteral("11"));
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());

    falhar = false;
    fPrincipal->doAjustaDashboard();
    EXPECT_EQ(Controle<QLabel>("lblNfeCancelada")->text(), QStringLiteral("7"));
    EXPECT_TRUE(Controle<QLabel>("lblNfeCancelada")->toolTip().isEmpty());
}

// A modal entry's factory runs on each click (twice here), adds no tab and raises no alert with an
// issuer selected. Its nullptr return is accepted.
TEST_F(PrincipalTest, EntradaModalAbreAJanelaSemAbaERelerOPainel) {
    Principal();
    int aberturas = 0;
    fPrincipal->doRegistrarJanelaModal(QStringLiteral("btnMenuEmitirNFe"),
                                       [&aberturas](TfrmPrincipal&) -> QWidget* {
                                           ++aberturas;
                                           return nullptr;
                                       });
    doMostrar();
    EXPECT_TRUE(Controle<QPushButton>("btnMenuEmitirNFe")->isEnabled());
    fPrincipal->doSelecionarEmissor(1);
    const int leituras = fLeiturasContadores;
    doClicar("btnMenuEmitirNFe");
    doClicar("btnMenuEmitirNFe");
    EXPECT_EQ(aberturas, 2);
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
    EXPECT_TRUE(fPrincipal->ListaFormularios().empty());
    EXPECT_EQ(Controle<QTabWidget>("pgcContainer")->count(), 1);
    // An invoice typed there changes the counts on the dashboard.
    EXPECT_GT(fLeiturasContadores, leituras);
}

// Selecting issuer 1 shows 11, 2 and 3 from the fake counters. With fExibeDashboard off, adjusting
// hides the panel without reading any counter. Selecting id 0 hides it and clears the combo
// selection.
TEST_F(PrincipalTest, DashboardSegueEmissorEConfiguracao) {
    Principal();
    doMostrar();
    fPrincipal->doSelecionarEmissor(1);
    EXPECT_EQ(fDados->IdEmpresaEmissora(), 1);
    EXPECT_TRUE(Controle<QWidget>("pnlDashboard")->isVisible());
    EXPECT_EQ(Controle<QLabel>("lblNfeAutorizada")->text(), QStringLiteral("11"));
    EXPECT_EQ(Controle<QLabel>("lblNfeCancelada")->text(), QStringLiteral("2"));
    EXPECT_EQ(Controle<QLabel>("lblNfeEmDigitacao")->text(), QStringLiteral("3"));
    // A count whose service is not part of this build reads 0.
    EXPECT_EQ(Controle<QLabel>("lblInutilizacao")->text(), QStringLiteral("0"));

    fExibeDashboard = false;
    const int leituras = fLeiturasContadores;
    fPrincipal->doAjustaDashboard();
    EXPECT_FALSE(Controle<QWidget>("pnlDashboard")->isVisible());
    EXPECT_EQ(fLeiturasContadores, leituras);

    fExibeDashboard = true;
    fPrincipal->doSelecionarEmissor(0);
    EXPECT_FALSE(Controle<QWidget>("pnlDashboard")->isVisible());
    EXPECT_EQ(Controle<QComboBox>("cmbEmpresaEmissora")->currentIndex(), -1);
}

// The issuer id is set on the data module before the window is built, so the window starts with
// issuer 1 chosen.
TEST_F(PrincipalTest, EmissorPadraoSelecionadoNaAbertura) {
    fDados->DefinirIdEmpresaEmissora(1);
    Principal();
    doMostrar();
    auto* combo = Controle<QComboBox>("cmbEmpresaEmissora");
    EXPECT_EQ(combo->currentText(), QStringLiteral("ALFA COMERCIO LTDA - 11222333000181"));
    EXPECT_TRUE(Controle<QWidget>("pnlDashboard")->isVisible());
    // A3 certificates give no warning.
    EXPECT_FALSE(Controle<QLabel>("lblCertificado")->isVisible());
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
}

// Produtos and Clientes are opened and Clientes is closed. Activating combo row 1 then picks
// issuer 2, and only the still-open Produtos form is refreshed, once.
TEST_F(PrincipalTest, TrocaDeEmissorAtualizaSoAsListasAbertas) {
    Principal();
    fPrincipal->doRegistrarFormulario(QStringLiteral("btnMenuProdutos"),
                                      [](TfrmPrincipal& p) -> QWidget* { return new TFormTeste(p); });
    fPrincipal->doRegistrarFormulario(QStringLiteral("btnMenuClientes"),
                                      [](TfrmPrincipal& p) -> QWidget* { return new TFormTeste(p); });
    doMostrar();
    fPrincipal->doSelecionarEmissor(1);
    doClicar("btnMenuProdutos");
    doClicar("btnMenuClientes");
    // The static_cast holds because every factory registered in this test creates a TFormTeste.
    auto* produtos = static_cast<TFormTeste*>(fPrincipal->ListaFormularios()[0].data());
    fPrincipal->ListaFormularios()[1]->findChild<QPushButton*>(QStringLiteral("btnFechar"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(fPrincipal->ListaFormularios().size(), 1u);

    // The user picks the other issuer in the list.
    Q_EMIT Controle<QComboBox>("cmbEmpresaEmissora")->activated(1);
    EXPECT_EQ(fDados->IdEmpresaEmissora(), 2);
    EXPECT_EQ(produtos->fAtualizacoes, 1);
}

// Static and needs no window. The threshold is 30 days inclusive: 31 days ahead gives plain white
// "vence em", 30 or 0 days give bold "vencendo" in CorAviso, and one day past gives "* ...
// vencido".
TEST_F(PrincipalTest, AvisoDeValidadeDoCertificado) {
    const QDate hoje(2026, 12, 16);
    struct TCaso {
        QDate vencimento;
        const char* inicio;
        bool negrito;
    };
    const TCaso casos[] = {
        {hoje.addDays(31), "Certificado vence em ", false},
        {hoje.addDays(30), "Certificado vencendo ", true},
        {hoje, "Certificado vencendo ", true},
        {hoje.addDays(-1), "* Certificado vencido ", true},
    };
    for (const TCaso& caso : casos) {
        const TAvisoCertificado aviso = TfrmPrincipal::doAvisoValidadeCertificado(caso.vencimento, hoje);
        EXPECT_EQ(aviso.texto,
                  QString::fromUtf8(caso.inicio) + caso.vencimento.toString(QStringLiteral("dd/MM/yyyy")));
        EXPECT_EQ(aviso.negrito, caso.negrito);
        EXPECT_EQ(aviso.cor, caso.negrito ? TfrmPrincipal::CorAviso : QColor(Qt::white));
    }
}

// Issuer 2 is A1 with no stored bytes and a missing file. One error dialog names the path after
// "\r\n", and the certificate label stays hidden.
TEST_F(PrincipalTest, CertificadoA1AusenteMostraErro) {
    Principal();
    doMostrar();
    fPrincipal->doSelecionarEmissor(2);
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, QStringLiteral("ERRO AO LER CERTIFICADO DIGITAL"));
    EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem,
              QStringLiteral("Certificado não encontrado: \r\n/nao/existe/beta.pfx"));
    EXPECT_FALSE(Controle<QLabel>("lblCertificado")->isVisible());
}

// The injected expiry is 10/01/2027, which is 25 days after the fixed today of 16/12/2026, so the
// label reads "vencendo".
TEST_F(PrincipalTest, CertificadoA1ComVencimentoMostraAviso) {
    Principal([](TDependenciasPrincipal& d) {
        d.vencimentoCertificadoA1 = [](TRecordSet&) { return QDate(2027, 1, 10); };
    });
    // Position 2 is issuer 2, the second record appended. With bytes in CERTIFICADO the test
    // expects no missing-file dialog, unlike CertificadoA1AusenteMostraErro.
    fDados->cdsEmissores.MoverPara(2);
    fDados->cdsEmissores.Edit();
    fDados->cdsEmissores.FieldByName(QStringLiteral("CERTIFICADO")).DefinirValor(QByteArray("pfx"));
    fDados->cdsEmissores.Post();
    doMostrar();
    fPrincipal->doSelecionarEmissor(2);
    auto* label = Controle<QLabel>("lblCertificado");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("Certificado vencendo 10/01/2027"));
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
}

// Walks one issuer through edit, delete and a new default, calling doEmissoresAlterados after each
// change to the record set.
TEST_F(PrincipalTest, EmissorAlteradoOuExcluidoRecarregaEmissorAtualEAviso) {
    // The stored "certificate" is its expiry date, so an edit can change it.
    Principal([](TDependenciasPrincipal& d) {
        d.vencimentoCertificadoA1 = [](TRecordSet& aEmissor) {
            return QDate::fromString(
                QString::fromLatin1(aEmissor.FieldByName(QStringLiteral("CERTIFICADO")).AsBytes()),
                Qt::ISODate);
        };
    });
    doRegistrar({QStringLiteral("btnMenuProdutos")});
    TRecordSet& cds = fDados->cdsEmissores;
    // Positions count from 1: MoverPara(2) reaches issuer 2 here, and after the deletion
    // MoverPara(1) reaches ALFA, the only record left.
    const auto gravarCertificado = [&cds](const char* aVencimento) {
        cds.MoverPara(2);
        cds.Edit();
        cds.FieldByName(QStringLiteral("CERTIFICADO")).DefinirValor(QByteArray(aVencimento));
        cds.Post();
    };
    gravarCertificado("2027-01-10");
    doMostrar();
    fPrincipal->doSelecionarEmissor(2);
    doClicar("btnMenuProdutos");
    auto* produtos = static_cast<TFormTeste*>(fPrincipal->ListaFormularios()[0].data());
    auto* aviso = Controle<QLabel>("lblCertificado");
    EXPECT_EQ(aviso->text(), QStringLiteral("Certificado vencendo 10/01/2027"));

    // Edited: same issuer, its new certificate's date; the open lists stay as they are.
    gravarCertificado("2028-05-20");
    fPrincipal->doEmissoresAlterados();
    EXPECT_EQ(fDados->IdEmpresaEmissora(), 2);
    EXPECT_TRUE(aviso->isVisible());
    // 20/05/2028 is well over 30 days away, so the warning switches to the plain "vence em" form.
    EXPECT_EQ(aviso->text(), QStringLiteral("Certificado vence em 20/05/2028"));
    EXPECT_EQ(produtos->fAtualizacoes, 0);

    // Deleted: no issuer (none is the default), no warning, no dashboard, lists reloaded.
    cds.MoverPara(2);
    cds.Delete();
    fPrincipal->doEmissoresAlterados();
    // The checks below, including isVisible on the first-steps panel, are made with the first tab
    // in front.
    Controle<QTabWidget>("pgcContainer")->setCurrentIndex(0);
    EXPECT_EQ(fDados->IdEmpresaEmissora(), 0);
    EXPECT_FALSE(aviso->isVisible());
    EXPECT_FALSE(Controle<QWidget>("pnlDashboard")->isVisible());
    auto* combo = Controle<QComboBox>("cmbEmpresaEmissora");
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->currentIndex(), -1);
    // Losing the selected issuer refreshes the open list once, while the earlier edit refreshed
    // nothing.
    EXPECT_EQ(produtos->fAtualizacoes, 1);
    EXPECT_TRUE(Controle<QWidget>("pnlPrimeirosPassos")->isVisible());
    EXPECT_EQ(Controle<QLabel>("lblPrimeirosPassosTitulo")->text(),
              QStringLiteral("Escolha a empresa emissora"));

    // The issuer marked default since then takes the empty place, as at start-up.
    cds.MoverPara(1);
    cds.Edit();
    cds.FieldByName(QStringLiteral("EMISSOR_PADRAO")).DefinirValor(1);
    cds.Post();
    // With issuer 1 now marked default and no issuer chosen, the reload selects it, shows the
    // dashboard and hides the first-steps panel.
    fPrincipal->doEmissoresAlterados();
    EXPECT_EQ(fDados->IdEmpresaEmissora(), 1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("ALFA COMERCIO LTDA - 11222333000181"));
    EXPECT_TRUE(Controle<QWidget>("pnlDashboard")->isVisible());
    EXPECT_FALSE(Controle<QWidget>("pnlPrimeirosPassos")->isVisible());
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
}

// With no issuers, the welcome panel shows a button that is disabled until the issuer screen is
// registered. Registering it after show enables the button, and a click opens "Emissores" as tab 1
// and highlights its menu entry.
TEST_F(PrincipalTest, SemEmissorMostraOPrimeiroPassoComBotaoParaOCadastro) {
    fDados->cdsEmissores.EmptyDataSet();
    Principal();
    doMostrar();
    auto* painel = Controle<QWidget>("pnlPrimeirosPassos");
    auto* botao = Controle<QPushButton>("btnPrimeirosPassos");
    EXPECT_TRUE(painel->isVisible());
    EXPECT_EQ(Controle<QLabel>("lblPrimeirosPassosTitulo")->text(), QStringLiteral("Bem-vindo ao Kardo"));
    EXPECT_EQ(botao->text(), QStringLiteral("Cadastrar o primeiro emissor"));
    // Without the issuer screen in the build the button says so instead of doing nothing.
    EXPECT_FALSE(botao->isEnabled());
    doRegistrar({QStringLiteral("btnMenuEmissores")});
    EXPECT_TRUE(botao->isEnabled());
    botao->click();
    auto* paginas = Controle<QTabWidget>("pgcContainer");
    ASSERT_EQ(paginas->count(), 2);
    EXPECT_EQ(paginas->tabText(1), QStringLiteral("Emissores"));
    EXPECT_EQ(paginas->currentIndex(), 1);
    EXPECT_TRUE(Controle<QPushButton>("btnMenuEmissores")->property("destacado").toBool());
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
}

// Principal() is called for each case and replaces the previous window. The second processEvents
// gives start-up work queued after show a chance to run. The date in the first message comes from
// the fixed clock, and a throwing date check raises its own error dialog.
TEST_F(PrincipalTest, VersaoNovaEDataDoComputador) {
    struct TCaso {
        bool atualizacao;
        std::function<bool()> data;
        const char* versao;
        const char* titulo;
        const char* mensagem;
    };
    const TCaso casos[] = {
        {true, [] { return true; }, "Nova Versão disponível, clique aqui !", "DATA DO COMPUTADOR ERRADA",
         "A Data do seu Computador pode estar errada e causar problemas: 16/12/2026"},
        {false, []() -> bool { throw std::runtime_error("sem rede"); }, "Versão: [ 3.0.0.1 ]",
         "ERRO AO CONSULTAR DATA VIA INTERNET", "Clique no botão \"OK\" para continuar."},
        {false, [] { return false; }, "Versão: [ 3.0.0.1 ]", nullptr, nullptr},
    };
    for (const TCaso& caso : casos) {
        fDialogos->Limpar();
        Principal([&caso](TDependenciasPrincipal& d) {
            d.possuiAtualizacao = caso.atualizacao;
            d.dataInternetDiferente = caso.data;
        });
        doMostrar();
        QCoreApplication::processEvents();
        EXPECT_EQ(Controle<QLabel>("lblVersao")->text(), QString::fromUtf8(caso.versao));
        if (caso.titulo) {
            ASSERT_EQ(fDialogos->Chamadas().size(), 1);
            EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, QString::fromUtf8(caso.titulo));
            EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem, QString::fromUtf8(caso.mensagem));
        } else {
            EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
        }
    }
}

// abrirConfiguracao receives a parent widget. After it returns, the dashboard is read again:
// autorizadas is the only counted counter, so one reread adds exactly one.
TEST_F(PrincipalTest, ConfiguracoesAbreModalEReleDashboard) {
    int aberturas = 0;
    Principal([&aberturas](TDependenciasPrincipal& d) {
        d.abrirConfiguracao = [&aberturas](QWidget*) { ++aberturas; };
    });
    doMostrar();
    fPrincipal->doSelecionarEmissor(1);
    const int leituras = fLeiturasContadores;
    doClicar("btnMenuConfiguracao");
    EXPECT_EQ(aberturas, 1);
    EXPECT_EQ(fLeiturasContadores, leituras + 1);
}

// Saves two screenshots at 1366x768 with issuer 1 selected, the second with the auxiliary sub-menu
// open.
TEST_F(PrincipalTest, Captura) {
    fDados->DefinirIdEmpresaEmissora(1);
    Principal();
    doRegistrar({QStringLiteral("btnMenuEmissores")});
    fPrincipal->resize(1366, 768);
    doMostrar();
    EXPECT_TRUE(fPrincipal->grab().save(doPastaCapturas() + QStringLiteral("/principal.png")));
    doClicar("btnMenuCadatros");
    EXPECT_TRUE(
        fPrincipal->grab().save(doPastaCapturas() + QStringLiteral("/principal-cadastros-auxiliares.png")));
}

} // namespace
