/*
 * Builds a frameless main window with a top bar, a side menu, a floating auxiliary sub-menu and a
 * tab container whose first tab holds the dashboard or a first-steps panel. The menu is a fixed
 * table of TEntradaMenu. Screens attach later through doRegistrarFormulario or
 * doRegistrarJanelaModal, and an entry without a factory stays disabled. Opening an entry either
 * runs a modal factory or embeds the factory's widget in a new tab, tracked in fListaFormularios
 * with the tab index in its Tag. Issuer changes refresh the combo, dashboard, open screens'
 * filters and certificate warning; a minute timer refreshes clock and dashboard.
 */
#include "ui/telas/FormularioPrincipal.h"

#include "core/Erro.h"
#include "core/HelperIni.h"
#include "data/DataModuleDados.h"
#include "data/RecordSet.h"
#include "ui/FormularioFundo.h"
#include "ui/telas/FormularioConfiguracao.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Dynamic property holding an embedded form's tab index in pgcContainer. Tab 0 is Principal, so
// the first embedded form is 1.
const char* const kPropriedadeTag = "Tag";
// Property read by the menu style sheet's destacado selector to highlight the entry last opened.
const char* const kPropriedadeDestacado = "destacado";

const QString kIndisponivel = QStringLiteral("(tela ainda não disponível nesta versão)");

// Shared by the side menu and the sub-menu. The property selector is applied only after a
// re-polish; see doAjustaCoresMenu.
QString doEstiloBotaoMenu() {
    return QStringLiteral(
        "QPushButton { color: white; background: transparent; border: none; text-align: left;"
        " padding: 10px 14px; font-size: 11pt; }"
        "QPushButton:hover { background: #2c3e50; }"
        "QPushButton:disabled { color: #7f8c8d; }"
        "QPushButton[destacado=\"true\"] { background: #2980b9; }");
}

// Builds one white card in row 0, column aColuna, and returns its number label. The card's name
// replaces the label name's first three characters with "pnl", so lblNfeAutorizada gives
// pnlNfeAutorizada.
QLabel* doNovoContador(QWidget* aPai, QGridLayout* aGrade, int aColuna, const QString& aNome,
                       const QString& aLegenda) {
    auto* cartao = new QFrame(aPai);
    cartao->setObjectName(QStringLiteral("pnl") + aNome.mid(3));
    cartao->setStyleSheet(QStringLiteral("QFrame { background: white; border-radius: 6px; }"));
    cartao->setMinimumSize(180, 110);
    auto* numero = new QLabel(QStringLiteral("0"), cartao);
    numero->setObjectName(aNome);
    numero->setAlignment(Qt::AlignCenter);
    numero->setStyleSheet(QStringLiteral("color: #2c3e50; font-size: 28pt; font-weight: bold;"));
    auto* legenda = new QLabel(aLegenda, cartao);
    legenda->setAlignment(Qt::AlignCenter);
    legenda->setStyleSheet(QStringLiteral("color: #7f8c8d; font-size: 11pt;"));
    auto* coluna = new QVBoxLayout(cartao);
    coluna->addWidget(numero);
    coluna->addWidget(legenda);
    aGrade->addWidget(cartao, 0, aColuna);
    return numero;
}

// Shows one count. The dashboard is refreshed by the minute timer as well, so a
// database failure must not raise a dialog every minute: the counter shows a
// dash and the reason in its tooltip until the next successful read.
void doExibirContagem(QLabel* aRotulo, const std::function<int(int)>& aContador, int aIdEmpresa) {
    try {
        // A missing counter function shows 0, so a dashboard without injected counters shows
        // zeros.
        aRotulo->setText(QString::number(aContador ? aContador(aIdEmpresa) : 0));
        aRotulo->setToolTip(QString());
    } catch (const std::exception& e) {
        aRotulo->setText(QStringLiteral("—"));
        aRotulo->setToolTip(doMensagemDe(e));
    }
}

} // namespace

TfrmPrincipal::TfrmPrincipal(TDependenciasPrincipal aDependencias, QWidget* aParent)
    : QMainWindow(aParent, Qt::FramelessWindowHint | Qt::Window), fDep(std::move(aDependencias)) {
    // Without injected dialogs a default implementation is used, so later calls through
    // fDep.dialogos need no null check.
    if (!fDep.dialogos) {
        fDep.dialogos = TDialogosWindowsAlert::New();
    }
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("Kardo - Nota Fiscal Eletrônica"));

    using F = TFinalizacao;
    // Adds one menu entry with these values: its button's object name, caption, tooltip, form
    // name, tab caption, whether an issuer must be chosen, the step after opening, and whether it
    // belongs to the sub-menu. An empty form name marks an entry that is handled specially or run
    // as a modal window.
    auto entrada = [this](const char* aBotao, const char* aLegenda, const char* aDica, const char* aForm,
                          const char* aAba, bool aExigeEmissor, F aFinalizacao, bool aSubMenu = false) {
        auto e = std::make_unique<TEntradaMenu>();
        e->botao = QString::fromUtf8(aBotao);
        e->legenda = QString::fromUtf8(aLegenda);
        e->dica = QString::fromUtf8(aDica);
        e->formulario = QString::fromUtf8(aForm);
        e->aba = QString::fromUtf8(aAba);
        e->exigeEmissor = aExigeEmissor;
        e->finalizacao = aFinalizacao;
        e->subMenu = aSubMenu;
        fEntradas.push_back(std::move(e));
    };
    // The order of these calls is the order of the buttons in the side menu and the sub-menu.
    entrada("btnMenuEmissores", "Emissores", "CADASTRO DE EMISSORES", "frmEmissoresConsulta", "Emissores",
            false, F::Destacar);
    entrada("btnMenuClientes", "Clientes", "CADASTRO DE CLIENTES", "frmClientesConsulta", "Clientes", true,
            F::Destacar);
    entrada("btnMenuProdutos", "Produtos", "CADASTRO DE PRODUTOS", "frmProdutoConsulta", "Produtos", true,
            F::Destacar);
    entrada("btnMenuTransportadoras", "Transportadoras", "CADASTRO DE TRANSPORTADORAS",
            "frmTransportadoraConsulta", "Transportadora", false, F::OcultarSubMenuEDestacar);
    entrada("btnMenuEmailContador", "E-mail Contador", "ENVIAR E-MAIL CONTABILIDADE", "", "", true,
            F::Nenhuma);
    entrada("btnMenuCadatros", "Cadastros Auxiliares", "CADASTROS AUXILIARES", "", "", false, F::Nenhuma);
    entrada("btnMenuEmitirNFe", "EMITIR NF-e", "EMITIR NOTA FISCAL ELETRÔNICA", "frmNfeConsulta",
            "Nota Fiscal Eletrônica", true, F::OcultarSubMenuEDestacar);
    entrada("btnMenuConfiguracao", "Configurações", "CONFIGURAÇÕES", "", "", false, F::Nenhuma);
    entrada("btnMenuSair", "Sair do Sistema", "SAIR DO SISTEMA", "", "", false, F::Nenhuma);
    entrada("btnSubMenuIbpt", "Tabela IBPT", "TABELA IBPT", "frmIbptConsulta", "Tabela IBPT", false,
            F::OcultarSubMenu, true);
    entrada("btnSubMenuCfop", "Cadastro de CFOP", "CADASTRO DE CFOP", "frmCfopConsulta", "CFOP", false,
            F::OcultarSubMenu, true);
    entrada("btnSubMenuMensagemRodape", "Mensagens Rodapé NF-e", "MENSAGENS RODAPÉ NF-E",
            "frmMensagemRodapeConsulta", "Mensagem NF-e", false, F::OcultarSubMenu, true);
    entrada("btnSubMenuNaturezaOperacao", "Natureza da Operação", "NATUREZA DA OPERAÇÃO",
            "frmNaturezaOperacaoConsulta", "Natureza da Operação", false, F::OcultarSubMenu, true);
    entrada("btnSubMenuUnidadeMedida", "Unidade de Medida", "UNIDADE DE MEDIDA", "frmUnidadeMedidaConsulta",
            "Unidade de Medida", false, F::OcultarSubMenu, true);

    // The entries must exist before the layout builds their buttons and before doConectarSinais
    // connects every entry's widget.
    doMontarTela();
    doConectarSinais();
    // Every modal window of the program is shown over the translucent curtain.
    qApp->installEventFilter(new TFundoModal(this));
}

TfrmPrincipal::~TfrmPrincipal() {
    // Embedded forms still alive are deleted here. QPointer reads null for those already gone, and
    // deleting null does nothing.
    for (const QPointer<QWidget>& form : fListaFormularios) {
        delete form.data();
    }
}

// --- layout ------------------------------------------------------------------

void TfrmPrincipal::doMontarTela() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlPrincipal"));
    auto* coluna = new QVBoxLayout(central);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    // The top bar sits above, with the menu and content side by side below it; the content takes
    // the spare width.
    doMontarTopo(central, coluna);

    auto* corpo = new QWidget(central);
    auto* linha = new QHBoxLayout(corpo);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);
    doMontarMenu(corpo);
    linha->addWidget(pnlMenu);
    doMontarConteudo(corpo);
    linha->addWidget(pnlConteudo, 1);
    coluna->addWidget(corpo, 1);
    setCentralWidget(central);
    // The sub-menu is a child of the content panel but is not in its layout, so when shown it
    // floats over the tabs.
    doMontarSubMenu(pnlConteudo);

    tmr1Minuto = new QTimer(this);
    tmr1Minuto->setObjectName(QStringLiteral("tmr1Minuto"));
    // Not started here; FormShow starts it on the first show.
    tmr1Minuto->setInterval(60000);

    // Fills the primary screen's available area. Without a screen, a fixed size is used.
    if (const QScreen* tela = QGuiApplication::primaryScreen()) {
        setGeometry(tela->availableGeometry());
    } else {
        resize(1280, 800);
    }
}

void TfrmPrincipal::doMontarTopo(QWidget* aPai, QVBoxLayout* aLayout) {
    pnlTopo = new QWidget(aPai);
    pnlTopo->setObjectName(QStringLiteral("pnlTopo"));
    pnlTopo->setFixedHeight(64);
    pnlTopo->setStyleSheet(QStringLiteral("#pnlTopo { background: #1f2d3d; } QLabel { color: white; }"));
    auto* linha = new QHBoxLayout(pnlTopo);
    linha->setContentsMargins(8, 4, 12, 4);

    img = new QToolButton(pnlTopo);
    img->setObjectName(QStringLiteral("img"));
    img->setText(QStringLiteral("☰"));
    img->setToolTip(QStringLiteral("Recolher / expandir o menu"));
    img->setStyleSheet(QStringLiteral("QToolButton { color: white; background: transparent; border: none;"
                                      " font-size: 20pt; }"));
    linha->addWidget(img);

    auto* pnlDataHora = new QWidget(pnlTopo);
    auto* dataHora = new QVBoxLayout(pnlDataHora);
    dataHora->setContentsMargins(12, 0, 12, 0);
    dataHora->setSpacing(0);
    lblHora = new QLabel(pnlDataHora);
    lblHora->setObjectName(QStringLiteral("lblHora"));
    lblHora->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold;"));
    lblData = new QLabel(pnlDataHora);
    lblData->setObjectName(QStringLiteral("lblData"));
    dataHora->addWidget(lblHora);
    dataHora->addWidget(lblData);
    linha->addWidget(pnlDataHora);
    linha->addStretch(1);

    auto* pnlEmissor = new QWidget(pnlTopo);
    pnlEmissor->setObjectName(QStringLiteral("pnlEmpresaEmissora"));
    auto* emissor = new QGridLayout(pnlEmissor);
    emissor->setContentsMargins(0, 0, 0, 0);
    emissor->setVerticalSpacing(2);
    lblEmpresaEmissora = new QLabel(QStringLiteral("Empresa Emissora"), pnlEmissor);
    lblEmpresaEmissora->setObjectName(QStringLiteral("lblEmpresaEmissora"));
    lblCertificado = new QLabel(pnlEmissor);
    lblCertificado->setObjectName(QStringLiteral("lblCertificado"));
    // Hidden until doAlertaValidadeCertificado has a warning to show.
    lblCertificado->setVisible(false);
    cmbEmpresaEmissora = new QComboBox(pnlEmissor);
    cmbEmpresaEmissora->setObjectName(QStringLiteral("cmbEmpresaEmissora"));
    cmbEmpresaEmissora->setMinimumWidth(420);
    cmbEmpresaEmissora->setPlaceholderText(QStringLiteral("Selecione a empresa emissora"));
    emissor->addWidget(lblEmpresaEmissora, 0, 0);
    emissor->addWidget(lblCertificado, 0, 1, Qt::AlignRight);
    emissor->addWidget(cmbEmpresaEmissora, 1, 0, 1, 2);
    linha->addWidget(pnlEmissor);

    lblVersao = new QLabel(pnlTopo);
    lblVersao->setObjectName(QStringLiteral("lblVersao"));
    lblVersao->setContentsMargins(16, 0, 16, 0);
    lblVersao->setToolTip(
        QStringLiteral("Atualização do programa: ferramenta ainda não disponível nesta versão"));
    linha->addWidget(lblVersao);

    // The minimise and close labels act as buttons through the event filter, which reacts to their
    // left-button release.
    imgMinimizar = new QLabel(QStringLiteral("—"), pnlTopo);
    imgMinimizar->setObjectName(QStringLiteral("imgMinimizar"));
    imgMinimizar->setToolTip(QStringLiteral("Minimizar"));
    imgMinimizar->setCursor(Qt::PointingHandCursor);
    imgMinimizar->setStyleSheet(QStringLiteral("font-size: 16pt; padding: 0 8px;"));
    imgFechar = new QLabel(QStringLiteral("✕"), pnlTopo);
    imgFechar->setObjectName(QStringLiteral("imgFechar"));
    imgFechar->setToolTip(QStringLiteral("Fechar"));
    imgFechar->setCursor(Qt::PointingHandCursor);
    imgFechar->setStyleSheet(QStringLiteral("font-size: 16pt; padding: 0 8px;"));
    linha->addWidget(imgMinimizar);
    linha->addWidget(imgFechar);

    aLayout->addWidget(pnlTopo);
}

void TfrmPrincipal::doMontarMenu(QWidget* aPai) {
    pnlMenu = new QFrame(aPai);
    pnlMenu->setObjectName(QStringLiteral("pnlMenu"));
    // Starts expanded, matching fMenuExpandido, which FormShow sets to true.
    pnlMenu->setFixedWidth(LarguraMenuExpandido);
    pnlMenu->setStyleSheet(QStringLiteral("#pnlMenu { background: #16202b; }") + doEstiloBotaoMenu());
    auto* coluna = new QVBoxLayout(pnlMenu);
    coluna->setContentsMargins(0, 8, 0, 8);
    coluna->setSpacing(2);
    for (auto& e : fEntradas) {
        if (e->subMenu) {
            continue;
        }
        // The stretch before Sair pushes it to the bottom of the menu.
        if (e->botao == QStringLiteral("btnMenuSair")) {
            coluna->addStretch(1);
        }
        e->widget = new QPushButton(e->legenda, pnlMenu);
        e->widget->setObjectName(e->botao);
        // Starts false so the style sheet selector has a value to compare.
        e->widget->setProperty(kPropriedadeDestacado, false);
        e->widget->setCursor(Qt::PointingHandCursor);
        coluna->addWidget(e->widget);
        // Registration comes after construction, so at this point only the always-available
        // entries end up enabled.
        doAtualizarEstadoEntrada(*e);
    }
}

void TfrmPrincipal::doMontarConteudo(QWidget* aPai) {
    pnlConteudo = new QWidget(aPai);
    pnlConteudo->setObjectName(QStringLiteral("pnlConteudo"));
    pnlConteudo->setStyleSheet(QStringLiteral("#pnlConteudo { background: #ecf0f1; }"));
    auto* coluna = new QVBoxLayout(pnlConteudo);
    coluna->setContentsMargins(0, 0, 0, 0);

    pgcContainer = new QTabWidget(pnlConteudo);
    pgcContainer->setObjectName(QStringLiteral("pgcContainer"));
    auto* tabPrincipal = new QWidget(pgcContainer);
    tabPrincipal->setObjectName(QStringLiteral("tabPrincipal"));
    auto* colunaPrincipal = new QVBoxLayout(tabPrincipal);

    pnlDashboard = new QWidget(tabPrincipal);
    pnlDashboard->setObjectName(QStringLiteral("pnlDashboard"));
    auto* grade = new QGridLayout(pnlDashboard);
    grade->setSpacing(16);
    lblNfeAutorizada = doNovoContador(pnlDashboard, grade, 0, QStringLiteral("lblNfeAutorizada"),
                                      QStringLiteral("NF-e Autorizadas"));
    lblNfeCancelada = doNovoContador(pnlDashboard, grade, 1, QStringLiteral("lblNfeCancelada"),
                                     QStringLiteral("NF-e Canceladas"));
    lblNfeEmDigitacao = doNovoContador(pnlDashboard, grade, 2, QStringLiteral("lblNfeEmDigitacao"),
                                       QStringLiteral("Em Digitação"));
    lblInutilizacao = doNovoContador(pnlDashboard, grade, 3, QStringLiteral("lblInutilizacao"),
                                     QStringLiteral("Inutilizações"));
    // Both the dashboard and the first-steps panel start hidden; doAjustaDashboard decides which
    // one shows.
    pnlDashboard->setVisible(false);
    colunaPrincipal->addWidget(pnlDashboard);

    // What a new installation shows in place of the dashboard: the step to take first.
    pnlPrimeirosPassos = new QFrame(tabPrincipal);
    pnlPrimeirosPassos->setObjectName(QStringLiteral("pnlPrimeirosPassos"));
    pnlPrimeirosPassos->setStyleSheet(
        QStringLiteral("#pnlPrimeirosPassos { background: white; border-radius: 6px; }"));
    pnlPrimeirosPassos->setFixedWidth(680);
    auto* passos = new QVBoxLayout(pnlPrimeirosPassos);
    passos->setContentsMargins(32, 28, 32, 28);
    passos->setSpacing(14);
    lblPrimeirosPassosTitulo = new QLabel(pnlPrimeirosPassos);
    lblPrimeirosPassosTitulo->setObjectName(QStringLiteral("lblPrimeirosPassosTitulo"));
    lblPrimeirosPassosTitulo->setStyleSheet(
        QStringLiteral("color: #2c3e50; font-size: 18pt; font-weight: bold;"));
    lblPrimeirosPassos = new QLabel(pnlPrimeirosPassos);
    lblPrimeirosPassos->setObjectName(QStringLiteral("lblPrimeirosPassos"));
    lblPrimeirosPassos->setWordWrap(true);
    lblPrimeirosPassos->setStyleSheet(QStringLiteral("color: #34495e; font-size: 11pt;"));
    btnPrimeirosPassos = new QPushButton(pnlPrimeirosPassos);
    btnPrimeirosPassos->setObjectName(QStringLiteral("btnPrimeirosPassos"));
    btnPrimeirosPassos->setCursor(Qt::PointingHandCursor);
    btnPrimeirosPassos->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: #2980b9; border: none; border-radius: 4px;"
                       " padding: 10px 22px; font-size: 11pt; font-weight: bold; }"
                       "QPushButton:hover { background: #3498db; }"
                       "QPushButton:disabled { background: #95a5a6; }"));
    passos->addWidget(lblPrimeirosPassosTitulo);
    passos->addWidget(lblPrimeirosPassos);
    passos->addWidget(btnPrimeirosPassos, 0, Qt::AlignLeft);
    pnlPrimeirosPassos->setVisible(false);
    colunaPrincipal->addSpacing(24);
    // Centred by stretches, not by alignment: an aligned item gets its size hint, which cuts
    // the wrapped text's last lines.
    auto* linhaPassos = new QHBoxLayout;
    linhaPassos->addStretch(1);
    linhaPassos->addWidget(pnlPrimeirosPassos);
    linhaPassos->addStretch(1);
    colunaPrincipal->addLayout(linhaPassos);
    colunaPrincipal->addStretch(1);
    // The Principal tab is index 0. Embedded forms follow from index 1, which the Tag bookkeeping
    // relies on.
    pgcContainer->addTab(tabPrincipal, QStringLiteral("Principal"));
    coluna->addWidget(pgcContainer);
}

void TfrmPrincipal::doMontarSubMenu(QWidget* aPai) {
    pnlSubMenuAuxiliares = new QFrame(aPai);
    pnlSubMenuAuxiliares->setObjectName(QStringLiteral("pnlSubMenuAuxiliares"));
    pnlSubMenuAuxiliares->setStyleSheet(QStringLiteral("#pnlSubMenuAuxiliares { background: #1f2d3d; }"
                                                       " QLabel { color: white; }") +
                                        doEstiloBotaoMenu());
    auto* coluna = new QVBoxLayout(pnlSubMenuAuxiliares);
    coluna->setContentsMargins(0, 0, 0, 8);
    auto* titulo = new QHBoxLayout;
    titulo->setContentsMargins(14, 8, 8, 8);
    auto* lblTitulo = new QLabel(QStringLiteral("CADASTROS AUXILIARES"), pnlSubMenuAuxiliares);
    lblTitulo->setObjectName(QStringLiteral("lblSubMenuTitulo"));
    lblTitulo->setStyleSheet(QStringLiteral("font-weight: bold;"));
    imgClose = new QLabel(QStringLiteral("✕"), pnlSubMenuAuxiliares);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setCursor(Qt::PointingHandCursor);
    titulo->addWidget(lblTitulo, 1);
    titulo->addWidget(imgClose);
    coluna->addLayout(titulo);
    for (auto& e : fEntradas) {
        if (!e->subMenu) {
            continue;
        }
        e->widget = new QPushButton(e->legenda, pnlSubMenuAuxiliares);
        e->widget->setObjectName(e->botao);
        e->widget->setCursor(Qt::PointingHandCursor);
        coluna->addWidget(e->widget);
        doAtualizarEstadoEntrada(*e);
    }
    // Fixed width, with the height taken from its contents. doAbrirEntrada places it at the
    // content panel's top left when it opens.
    pnlSubMenuAuxiliares->setFixedWidth(260);
    pnlSubMenuAuxiliares->adjustSize();
    pnlSubMenuAuxiliares->setVisible(false);
}

void TfrmPrincipal::doAtualizarEstadoEntrada(TEntradaMenu& aEntrada) {
    if (!aEntrada.widget) {
        return;
    }
    // These three entries act without a factory, so they are always enabled.
    static const QStringList kSempreDisponiveis{QStringLiteral("btnMenuCadatros"),
                                                QStringLiteral("btnMenuConfiguracao"),
                                                QStringLiteral("btnMenuSair")};
    const bool disponivel =
        kSempreDisponiveis.contains(aEntrada.botao) || static_cast<bool>(aEntrada.fabrica);
    aEntrada.widget->setEnabled(disponivel);
    aEntrada.widget->setToolTip(disponivel ? aEntrada.dica
                                           : aEntrada.dica + QLatin1Char('\n') + kIndisponivel);
}

// --- signals -------------------------------------------------------------------

void TfrmPrincipal::doConectarSinais() {
    for (auto& e : fEntradas) {
        TEntradaMenu* entrada = e.get();
        // Captures the entry by raw pointer. Entries are owned by unique_ptr in fEntradas, so they
        // keep their address when the vector grows.
        connect(entrada->widget, &QPushButton::clicked, this, [this, entrada] { doAbrirEntrada(*entrada); });
    }
    // The first-steps button opens the same entry as the Emissores menu button.
    connect(btnPrimeirosPassos, &QPushButton::clicked, this, [this] {
        if (TEntradaMenu* emissores = doEntrada(QStringLiteral("btnMenuEmissores"))) {
            doAbrirEntrada(*emissores);
        }
    });
    connect(img, &QToolButton::clicked, this, [this] { doAlternarMenu(); });
    // activated fires only when the user chooses an item, not on setCurrentIndex from code, so the
    // selections made in doAtualizarListaEmissores do not come back here.
    connect(cmbEmpresaEmissora, &QComboBox::activated, this, [this](int aIndice) {
        doSelecionarEmissor(aIndice >= 0 ? cmbEmpresaEmissora->itemData(aIndice).toInt() : 0);
    });
    connect(tmr1Minuto, &QTimer::timeout, this, [this] {
        doAjustaDataHora();
        doAjustaDashboard();
    });
    for (QWidget* w : {static_cast<QWidget*>(imgFechar), static_cast<QWidget*>(imgMinimizar),
                       static_cast<QWidget*>(lblHora), static_cast<QWidget*>(lblEmpresaEmissora),
                       static_cast<QWidget*>(imgClose), static_cast<QWidget*>(pgcContainer),
                       static_cast<QWidget*>(pnlDashboard)}) {
        // Filters the click-like labels, the drag areas and the areas whose mouse entry hides the
        // sub-menu; see eventFilter.
        w->installEventFilter(this);
    }
}

bool TfrmPrincipal::eventFilter(QObject* aObjeto, QEvent* aEvento) {
    if (aEvento->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(aEvento);
        if (mouse->button() == Qt::LeftButton && (aObjeto == lblHora || aObjeto == lblEmpresaEmissora)) {
            // Borderless window: these areas act as its caption bar.
            if (QWindow* janela = windowHandle()) {
                janela->startSystemMove();
            }
            // Consumed so the label does not handle the press itself.
            return true;
        }
    } else if (aEvento->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(aEvento);
        if (mouse->button() == Qt::LeftButton) {
            if (aObjeto == imgFechar) {
                // close is followed by quit, so the application ends even if other top-level
                // windows remain.
                close();
                QCoreApplication::quit();
                return true;
            }
            if (aObjeto == imgMinimizar) {
                showMinimized();
                return true;
            }
            if (aObjeto == imgClose) {
                doOcultarSubMenu();
                return true;
            }
        }
    } else if (aEvento->type() == QEvent::Enter && (aObjeto == pgcContainer || aObjeto == pnlDashboard)) {
        doOcultarSubMenu();
    }
    return QMainWindow::eventFilter(aObjeto, aEvento);
}

// --- first show ----------------------------------------------------------------

void TfrmPrincipal::showEvent(QShowEvent* aEvento) {
    QMainWindow::showEvent(aEvento);
    // FormShow runs only on the first show; showing again after minimising does not reload.
    if (!fMostrado) {
        fMostrado = true;
        FormShow();
    }
}

void TfrmPrincipal::FormShow() {
    fListaFormularios.clear();
    fMenuExpandido = true;
    doAtualizarListaEmissores();
    doAjustaDataHora();
    doAjustaDashboard();
    if (fDep.dados && fDep.dados->IdEmpresaEmissora() > 0) {
        cmbEmpresaEmissora->setCurrentIndex(cmbEmpresaEmissora->findData(fDep.dados->IdEmpresaEmissora()));
    }
    doAlertaValidadeCertificado();
    doAjustaVersao();
    // Started only now, so clock and dashboard refresh every minute from the first show.
    tmr1Minuto->start();
    // After the window is on screen: the check may show a modal dialog.
    QTimer::singleShot(0, this, [this] { doVerificarDataComputador(); });
}

void TfrmPrincipal::doAjustaVersao() {
    if (fDep.possuiAtualizacao) {
        lblVersao->setText(QStringLiteral("Nova Versão disponível, clique aqui !"));
        lblVersao->setStyleSheet(
            QStringLiteral("color: rgb(255, 255, 0); font-weight: bold; text-decoration: underline;"));
    } else {
        lblVersao->setText(QStringLiteral("Versão: [ %1 ]").arg(fDep.versao));
        lblVersao->setStyleSheet(QStringLiteral("color: white; text-decoration: underline;"));
    }
}

void TfrmPrincipal::doVerificarDataComputador() {
    if (!fDep.dataInternetDiferente) {
        return;
    }
    try {
        // A true result means the check found the computer's date wrong. The message shows the
        // date the program is using.
        if (fDep.dataInternetDiferente()) {
            fDep.dialogos->doExibeDialogDanger(
                QStringLiteral("DATA DO COMPUTADOR ERRADA"),
                QStringLiteral("A Data do seu Computador pode estar errada e causar problemas: ") +
                    doAgora().date().toString(QStringLiteral("dd/MM/yyyy")));
        }
    } catch (const std::exception&) {
        // Any failure of the check itself shows a generic error in place of the date warning.
        fDep.dialogos->doExibeDialogDanger(QStringLiteral("ERRO AO CONSULTAR DATA VIA INTERNET"),
                                           QStringLiteral("Clique no botão \"OK\" para continuar."));
    }
}

void TfrmPrincipal::closeEvent(QCloseEvent* aEvento) {
    // Refreshes stop before the embedded forms are destroyed. The list is cleared so the
    // destructor finds nothing left to delete.
    tmr1Minuto->stop();
    for (const QPointer<QWidget>& form : fListaFormularios) {
        delete form.data();
    }
    fListaFormularios.clear();
    QMainWindow::closeEvent(aEvento);
}

QDateTime TfrmPrincipal::doAgora() const {
    // An injected clock replaces the system time.
    return fDep.agora ? fDep.agora() : QDateTime::currentDateTime();
}

// --- top bar -------------------------------------------------------------------

void TfrmPrincipal::doAjustaDataHora() {
    const QDateTime agora = doAgora();
    lblHora->setText(agora.time().toString(QStringLiteral("hh:mm")));
    lblData->setText(agora.date().toString(QStringLiteral("dd/MM/yyyy")));
}

void TfrmPrincipal::doAtualizarListaEmissores() {
    // Cleared first so the list always matches the record set. Without a data module or either of
    // the two fields, it stays empty.
    cmbEmpresaEmissora->clear();
    if (!fDep.dados) {
        return;
    }
    TRecordSet& cds = fDep.dados->cdsEmissores;
    if (!cds.FindField(QStringLiteral("ID_EMPRESA")) || !cds.FindField(QStringLiteral("LABEL"))) {
        return;
    }
    // Rows are numbered from 1, matching the loop. A value of 0 or less means there was no current
    // row, so nothing is restored.
    const int atual = cds.RecNo();
    // Visiting every row moves the record set's current row, which is put back afterwards.
    for (int linha = 1; linha <= cds.RecordCount(); ++linha) {
        cds.MoverPara(linha);
        cmbEmpresaEmissora->addItem(
            cds.FieldByName(QStringLiteral("LABEL")).AsString(),
            static_cast<int>(cds.FieldByName(QStringLiteral("ID_EMPRESA")).AsInteger()));
    }
    if (atual > 0) {
        cds.MoverPara(atual);
    }
    // Selects the chosen issuer, or no item (-1) when there is none. findData also gives -1 when
    // the issuer is no longer listed.
    cmbEmpresaEmissora->setCurrentIndex(fDep.dados->IdEmpresaEmissora() > 0
                                            ? cmbEmpresaEmissora->findData(fDep.dados->IdEmpresaEmissora())
                                            : -1);
}

void TfrmPrincipal::doEmissoresAlterados() {
    const int anterior = fDep.dados ? fDep.dados->IdEmpresaEmissora() : 0;
    int atual = anterior;
    // An issuer no longer listed is dropped. For example, if issuer 7 was chosen and then deleted,
    // the id becomes 0, then the default issuer's id, or 0 if none is marked.
    if (atual > 0 && !IsEmissorNaLista(atual)) {
        atual = 0;
    }
    // As at start-up: with none chosen, the issuer marked as the default one, if any.
    if (atual <= 0) {
        atual = doIdEmissorPadrao();
    }
    if (fDep.dados) {
        fDep.dados->DefinirIdEmpresaEmissora(atual);
    }
    doAtualizarListaEmissores();
    doAjustaDashboard();
    // Open screens refresh their filters only when the issuer actually changed.
    if (atual != anterior) {
        doAjustaFiltrosTelas();
    }
    // Also for the same issuer: its certificate may have changed.
    doAlertaValidadeCertificado();
}

int TfrmPrincipal::doIdEmissorPadrao() const {
    if (!fDep.dados) {
        return 0;
    }
    TRecordSet& cds = fDep.dados->cdsEmissores;
    if (!cds.FindField(QStringLiteral("EMISSOR_PADRAO")) || !cds.FindField(QStringLiteral("ID_EMPRESA"))) {
        return 0;
    }
    const int linhaAtual = cds.RecNo();
    int id = 0;
    // Stops at the first row whose EMISSOR_PADRAO is 1. With no such row, it returns 0.
    for (int linha = 1; linha <= cds.RecordCount() && id == 0; ++linha) {
        cds.MoverPara(linha);
        if (cds.FieldByName(QStringLiteral("EMISSOR_PADRAO")).AsInteger() == 1) {
            id = static_cast<int>(cds.FieldByName(QStringLiteral("ID_EMPRESA")).AsInteger());
        }
    }
    if (linhaAtual > 0) {
        cds.MoverPara(linhaAtual);
    }
    return id;
}

bool TfrmPrincipal::IsEmissorNaLista(int aIdEmpresa) const {
    if (!fDep.dados) {
        return false;
    }
    TRecordSet& cds = fDep.dados->cdsEmissores;
    if (!cds.FindField(QStringLiteral("ID_EMPRESA"))) {
        return false;
    }
    const int linhaAtual = cds.RecNo();
    bool achou = false;
    // Stops at the first matching id, then restores the current row as above.
    for (int linha = 1; linha <= cds.RecordCount() && !achou; ++linha) {
        cds.MoverPara(linha);
        achou = cds.FieldByName(QStringLiteral("ID_EMPRESA")).AsInteger() == aIdEmpresa;
    }
    if (linhaAtual > 0) {
        cds.MoverPara(linhaAtual);
    }
    return achou;
}

void TfrmPrincipal::doAjustaPrimeirosPassos() {
    // The panel shows only while no issuer is chosen. Its text depends on whether any issuer is
    // registered.
    const bool comEmissor = fDep.dados && fDep.dados->IdEmpresaEmissora() > 0;
    pnlPrimeirosPassos->setVisible(!comEmissor);
    if (comEmissor) {
        return;
    }
    const bool cadastrados = fDep.dados && fDep.dados->cdsEmissores.RecordCount() > 0;
    if (cadastrados) {
        lblPrimeirosPassosTitulo->setText(QStringLiteral("Escolha a empresa emissora"));
        lblPrimeirosPassos->setText(QStringLiteral(
            "Selecione na lista \"Empresa Emissora\", no alto da tela, a empresa que vai emitir as notas. "
            "Para que ela já venha escolhida ao abrir o programa, marque \"Emissor Padrão\" no "
            "cadastro dela."));
        btnPrimeirosPassos->setText(QStringLiteral("Abrir o cadastro de emissores"));
    } else {
        lblPrimeirosPassosTitulo->setText(QStringLiteral("Bem-vindo ao Kardo"));
        lblPrimeirosPassos->setText(QStringLiteral(
            "O primeiro passo é cadastrar a empresa que vai emitir as notas fiscais (o emissor): dados "
            "da empresa, endereço e certificado digital. Os demais cadastros e as notas usam a empresa "
            "escolhida na lista \"Empresa Emissora\", no alto da tela."));
        btnPrimeirosPassos->setText(QStringLiteral("Cadastrar o primeiro emissor"));
    }
    const TEntradaMenu* emissores = doEntrada(QStringLiteral("btnMenuEmissores"));
    // The button opens the Emissores entry, so it is enabled only once that entry has a factory.
    const bool disponivel = emissores && emissores->fabrica;
    btnPrimeirosPassos->setEnabled(disponivel);
    btnPrimeirosPassos->setToolTip(disponivel ? QString() : kIndisponivel);
}

void TfrmPrincipal::doSelecionarEmissor(int aIdEmpresa) {
    if (fDep.dados) {
        fDep.dados->DefinirIdEmpresaEmissora(aIdEmpresa);
    }
    // Keeps the combo in step when the selection comes from code. For 0 or an unlisted id, no item
    // is selected.
    cmbEmpresaEmissora->setCurrentIndex(aIdEmpresa > 0 ? cmbEmpresaEmissora->findData(aIdEmpresa) : -1);
    doAjustaDashboard();
    doAjustaFiltrosTelas();
    doAlertaValidadeCertificado();
}

void TfrmPrincipal::doAjustaDashboard() {
    const int idEmpresa = fDep.dados ? fDep.dados->IdEmpresaEmissora() : 0;
    // An injected setting wins; otherwise the INI value is read, true when it is absent.
    const bool exibe = fDep.exibeDashboard ? fDep.exibeDashboard()
                                           : THelperIni::doLeBoolean(QStringLiteral("PARAMETROS"),
                                                                     QStringLiteral("EXIBE_DASHBOARD"), true);
    // Shown only with an issuer chosen and the setting on.
    const bool visivel = idEmpresa > 0 && exibe;
    pnlDashboard->setVisible(visivel);
    // Runs before the early return, so the first-steps panel follows every change.
    doAjustaPrimeirosPassos();
    if (!visivel) {
        return;
    }
    doExibirContagem(lblNfeAutorizada, fDep.contadores.autorizadas, idEmpresa);
    doExibirContagem(lblNfeCancelada, fDep.contadores.canceladas, idEmpresa);
    doExibirContagem(lblNfeEmDigitacao, fDep.contadores.emDigitacao, idEmpresa);
    doExibirContagem(lblInutilizacao, fDep.contadores.inutilizacoes, idEmpresa);
}

TAvisoCertificado TfrmPrincipal::doAvisoValidadeCertificado(const QDate& aVencimento, const QDate& aHoje) {
    const QString data = aVencimento.toString(QStringLiteral("dd/MM/yyyy"));
    // Three cases. Already past gives "vencido"; more than 30 days away gives plain white;
    // otherwise "vencendo" in bold warning colour. For example, 31 days ahead is white, while 30
    // days ahead or the expiry day itself counts as vencendo.
    if (aVencimento < aHoje) {
        return {QStringLiteral("* Certificado vencido ") + data, true, CorAviso};
    }
    if (aHoje.daysTo(aVencimento) > 30) {
        return {QStringLiteral("Certificado vence em ") + data, false, QColor(Qt::white)};
    }
    return {QStringLiteral("Certificado vencendo ") + data, true, CorAviso};
}

void TfrmPrincipal::doAlertaValidadeCertificado() {
    // Hidden first, so every early return leaves no stale warning.
    lblCertificado->setVisible(false);
    // No issuer chosen: there is no certificate to warn about.
    if (!fDep.dados || fDep.dados->IdEmpresaEmissora() <= 0) {
        return;
    }
    try {
        TRecordSet& cds = fDep.dados->cdsEmissores;
        // The fields below are read from the issuers record set's current row after
        // doLocalizaEmissor.
        fDep.dados->doLocalizaEmissor();
        if (cds.IsEmpty()) {
            return;
        }
        const TCampo* tipo = cds.FindField(QStringLiteral("TIPO_CERTIFICADO"));
        // Only A1 certificates are checked; another type, or no type field, shows nothing.
        if (!tipo || tipo->AsString().trimmed() != QStringLiteral("A1")) {
            return;
        }
        const TCampo* conteudo = cds.FindField(QStringLiteral("CERTIFICADO"));
        // Without stored certificate content, the file named in CERTIFICADO_NUMERO must exist, or
        // the error dialog below is shown.
        if (!conteudo || conteudo->IsNulo() || conteudo->AsBytes().isEmpty()) {
            const QString arquivo = cds.FieldByName(QStringLiteral("CERTIFICADO_NUMERO")).AsString();
            if (!QFile::exists(arquivo)) {
                throw EKardoException(QStringLiteral("Certificado não encontrado: \r\n") + arquivo);
            }
        }
        // Without an injected expiry reader, no warning is shown.
        if (!fDep.vencimentoCertificadoA1) {
            return;
        }
        const TAvisoCertificado aviso =
            doAvisoValidadeCertificado(fDep.vencimentoCertificadoA1(cds), doAgora().date());
        lblCertificado->setText(aviso.texto);
        lblCertificado->setStyleSheet(
            QStringLiteral("color: %1; font-weight: %2;")
                .arg(aviso.cor.name(), aviso.negrito ? QStringLiteral("bold") : QStringLiteral("normal")));
        lblCertificado->setVisible(true);
    } catch (const std::exception& e) {
        lblCertificado->setVisible(false);
        fDep.dialogos->doExibeDialogDanger(QStringLiteral("ERRO AO LER CERTIFICADO DIGITAL"),
                                           doMensagemDe(e));
    }
}

// --- side menu -----------------------------------------------------------------

void TfrmPrincipal::doAlternarMenu() {
    // The state is read before it is flipped at the end.
    const bool recolher = fMenuExpandido;
    pnlMenu->setFixedWidth(recolher ? LarguraMenuRecolhido : LarguraMenuExpandido);
    for (auto& e : fEntradas) {
        if (!e->subMenu) {
            // Collapsed buttons keep the first two characters of their caption, so "Clientes"
            // shows "Cl".
            e->widget->setText(recolher ? e->legenda.left(2) : e->legenda);
        }
    }
    fMenuExpandido = !fMenuExpandido;
}

void TfrmPrincipal::doOcultarSubMenu() {
    pnlSubMenuAuxiliares->setVisible(false);
}

void TfrmPrincipal::doAjustaCoresMenu(const QString& aBotaoMenu) {
    for (auto& e : fEntradas) {
        if (e->subMenu) {
            continue;
        }
        // Only the named button is highlighted. A name that matches no side-menu button clears
        // every highlight.
        e->widget->setProperty(kPropriedadeDestacado, e->botao == aBotaoMenu);
        // Re-evaluates the style sheet's property selector.
        e->widget->style()->unpolish(e->widget);
        e->widget->style()->polish(e->widget);
    }
}

// Linear search by button name; returns null when no entry has that name.
TfrmPrincipal::TEntradaMenu* TfrmPrincipal::doEntrada(const QString& aBotao) {
    for (auto& e : fEntradas) {
        if (e->botao == aBotao) {
            return e.get();
        }
    }
    return nullptr;
}

void TfrmPrincipal::doRegistrarFormulario(const QString& aBotao, TFabricaFormulario aFabrica) {
    TEntradaMenu* entrada = doEntrada(aBotao);
    if (!entrada) {
        // An unknown name is an error rather than a silent no-op.
        throw EKardoException(QStringLiteral("Entrada de menu desconhecida: %1").arg(aBotao));
    }
    entrada->fabrica = std::move(aFabrica);
    // Reset on every registration; doRegistrarJanelaModal sets it back to true.
    entrada->modal = false;
    doAtualizarEstadoEntrada(*entrada);
    // The first-steps button depends on the Emissores factory, so it is re-evaluated.
    doAjustaPrimeirosPassos();
}

void TfrmPrincipal::doRegistrarJanelaModal(const QString& aBotao, TFabricaFormulario aFabrica) {
    doRegistrarFormulario(aBotao, std::move(aFabrica));
    // Cannot be null here, because doRegistrarFormulario already threw for an unknown name.
    doEntrada(aBotao)->modal = true;
}

void TfrmPrincipal::doAbrirEntrada(TEntradaMenu& aEntrada) {
    try {
        if (aEntrada.botao == QStringLiteral("btnMenuCadatros")) {
            // Placed at the content panel's top left and raised above the tabs only when it is
            // about to open.
            if (!pnlSubMenuAuxiliares->isVisible()) {
                pnlSubMenuAuxiliares->move(0, 0);
                pnlSubMenuAuxiliares->raise();
            }
            // Toggles, so a second click hides it.
            pnlSubMenuAuxiliares->setVisible(!pnlSubMenuAuxiliares->isVisible());
            return;
        }
        if (aEntrada.botao == QStringLiteral("btnMenuConfiguracao")) {
            if (fDep.abrirConfiguracao) {
                fDep.abrirConfiguracao(this);
            } else {
                // Without an injected opener, a settings dialog is shown modally and destroyed
                // when exec returns.
                TfrmConfiguracao configuracao(fDep.dialogos, this);
                configuracao.exec();
            }
            // The settings may have changed the dashboard switch, so the dashboard is
            // re-evaluated.
            doAjustaDashboard();
            return;
        }
        if (aEntrada.botao == QStringLiteral("btnMenuSair")) {
            close();
            QCoreApplication::quit();
            return;
        }
        if (!aEntrada.fabrica) {
            return;
        }
        // Entries with no form name, or registered as modal, are run rather than embedded.
        if (aEntrada.formulario.isEmpty() || aEntrada.modal) {
            // A modal entry: its factory shows the window and returns nothing.
            if (aEntrada.exigeEmissor && (!fDep.dados || fDep.dados->IdEmpresaEmissora() <= 0)) {
                fDep.dialogos->doExibeDialogDanger(QStringLiteral("ALERTA"),
                                                   QStringLiteral("Selecione uma Empresa Emissora !"));
                return;
            }
            // Whatever the factory returns is deleted at once; deleting a null result does
            // nothing.
            delete aEntrada.fabrica(*this);
            if (aEntrada.modal) {
                doAjustaDashboard();
            }
            return;
        }
        const bool ibpt = aEntrada.botao == QStringLiteral("btnSubMenuIbpt");
        if (ibpt) {
            // The minute timer pauses while the IBPT screen opens. It restarts afterwards, whether
            // opening succeeds or fails, but only if the first show had already started it.
            tmr1Minuto->stop();
        }
        try {
            doAbrirFormulario(aEntrada);
        } catch (...) {
            if (ibpt && fMostrado) {
                tmr1Minuto->start();
            }
            // Rethrown after the restart so the outer handler shows the error dialog.
            throw;
        }
        if (ibpt && fMostrado) {
            tmr1Minuto->start();
        }
    } catch (const std::exception& e) {
        fDep.dialogos->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
    }
}

void TfrmPrincipal::doAbrirFormulario(TEntradaMenu& aEntrada) {
    if (aEntrada.exigeEmissor && (!fDep.dados || fDep.dados->IdEmpresaEmissora() <= 0)) {
        fDep.dialogos->doExibeDialogDanger(QStringLiteral("ALERTA"),
                                           QStringLiteral("Selecione uma Empresa Emissora !"));
        return;
    }
    // An open form with the same name is brought forward instead of creating a second one; its Tag
    // is its tab index.
    const int indice = doFormularioEmMemoria(aEntrada.formulario);
    if (indice >= 0) {
        pgcContainer->setCurrentIndex(indice);
    } else {
        // Owned by the unique_ptr until it is handed to the list, so a throw before that point
        // deletes it.
        std::unique_ptr<QWidget> form(aEntrada.fabrica(*this));
        if (!form) {
            throw EKardoException(QStringLiteral("A tela \"%1\" não pôde ser criada.").arg(aEntrada.aba));
        }
        form->setObjectName(aEntrada.formulario);
        auto* aba = new QWidget(pgcContainer);
        auto* layout = new QVBoxLayout(aba);
        layout->setContentsMargins(0, 0, 0, 0);
        form->setParent(aba);
        // Qt::Widget turns a window-type form into a plain child that fits inside the tab.
        form->setWindowFlags(Qt::Widget);
        layout->addWidget(form.get());
        // The list size plus one is the tab index the page will get, since tab 0 is Principal and
        // pages are appended in list order.
        form->setProperty(kPropriedadeTag, static_cast<int>(fListaFormularios.size()) + 1);
        pgcContainer->addTab(aba, aEntrada.aba);
        form->show();
        doAddFormualario(form.release());
        pgcContainer->setCurrentIndex(pgcContainer->count() - 1);
    }
    // Runs both after a new form is created and after an open one is reselected: it highlights the
    // button, hides the sub-menu, or both.
    switch (aEntrada.finalizacao) {
    case TFinalizacao::Destacar:
        doAjustaCoresMenu(aEntrada.botao);
        break;
    case TFinalizacao::OcultarSubMenu:
        doOcultarSubMenu();
        break;
    case TFinalizacao::OcultarSubMenuEDestacar:
        doOcultarSubMenu();
        doAjustaCoresMenu(aEntrada.botao);
        break;
    case TFinalizacao::Nenhuma:
        break;
    }
}

// --- embedded forms ------------------------------------------------------------

int TfrmPrincipal::doFormularioEmMemoria(const QString& aForm) const {
    for (const QPointer<QWidget>& form : fListaFormularios) {
        if (form && form->objectName() == aForm) {
            // Returns the Tag, which is the form's tab index, or -1 when the form is not open.
            return form->property(kPropriedadeTag).toInt();
        }
    }
    return -1;
}

void TfrmPrincipal::doAddFormualario(QWidget* aForm) {
    fListaFormularios.emplace_back(aForm);
}

void TfrmPrincipal::doRemoveFormulario(const QString& aForm) {
    if (fListaFormularios.empty()) {
        return;
    }
    // The form at list position i is on tab i + 1.
    for (std::size_t i = 0; i < fListaFormularios.size(); ++i) {
        QPointer<QWidget> form = fListaFormularios[i];
        if (form && form->objectName() == aForm) {
            // Erased before the tab is removed; doAjustaIndiceLista below renumbers the remaining
            // forms' Tags to their new tab indexes.
            fListaFormularios.erase(fListaFormularios.begin() + static_cast<std::ptrdiff_t>(i));
            const int aba = static_cast<int>(i) + 1;
            QWidget* pagina = pgcContainer->widget(aba);
            pgcContainer->removeTab(aba);
            // The form may be inside its own close handler: destroy it when control returns
            // to the event loop. It leaves the tab now, so it is never seen again.
            form->hide();
            if (pagina) {
                pagina->deleteLater();
            }
            // Shows the last tab after removal; with no embedded forms left, that is Principal.
            pgcContainer->setCurrentIndex(pgcContainer->count() - 1);
            break;
        }
    }
    doAjustaIndiceLista();
}

void TfrmPrincipal::doAjustaIndiceLista() {
    // For example, forms A, B and C have Tags 1, 2 and 3. After B is removed, A keeps 1 and C goes
    // from 3 to 2, matching its tab.
    int tag = 1;
    for (const QPointer<QWidget>& form : fListaFormularios) {
        if (form) {
            form->setProperty(kPropriedadeTag, tag);
        }
        // Counted for dead entries too, so Tags stay equal to list position plus one.
        ++tag;
    }
}

void TfrmPrincipal::doAjustaFiltrosTelas() {
    // Issuer-filtered screens refresh by clicking their own btnAtualizar, found by object name. A
    // screen without one is skipped.
    for (const QString& nome : {QStringLiteral("frmProdutoConsulta"), QStringLiteral("frmClientesConsulta"),
                                QStringLiteral("frmNfeConsulta")}) {
        for (const QPointer<QWidget>& form : fListaFormularios) {
            if (form && form->objectName() == nome) {
                if (auto* atualizar = form->findChild<QAbstractButton*>(QStringLiteral("btnAtualizar"))) {
                    atualizar->click();
                }
                // Only the first open form with that name is refreshed.
                break;
            }
        }
    }
}
