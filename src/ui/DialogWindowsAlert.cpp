/*
 * Builds and runs the full-width message band. MontarTela creates the title strip, the message
 * text and the footer buttons once. Preparar fills them for one message: text, height, button set,
 * colour and countdown. doExibeDialog binds a fresh instance to gAtual for the length of its modal
 * exec. Buttons never take focus, so the dialog itself handles the keys, and a "Tag" property of 1
 * marks the button that Enter clicks. The countdown runs on tmrContagem at the interval stored in
 * gIntervaloContagem, which all instances share.
 */
#include "ui/DialogWindowsAlert.h"

#include "ui/ArrasteJanela.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// The default height leaves 200 - 35 - 44 = 121 px for the message between the fixed title and
// footer heights.
constexpr int cAlturaPadrao = 200;
constexpr int cAlturaTitulo = 35;
constexpr int cAlturaRodape = 44;
constexpr int cLarguraBotao = 120;
constexpr int cAlturaBotao = 35;
constexpr int cIntervaloPadrao = 1000;

// Shared by every instance; DefinirIntervaloContagem sets it, and showEvent reads it when it
// starts the timer.
int gIntervaloContagem = cIntervaloPadrao;
// Set only by doExibeDialog around exec, and restored to the previous value afterwards.
TfrmWindowsAlert* gAtual = nullptr;

// Uses the primary screen's full geometry, falling back to an 800x600 rectangle when
// QGuiApplication reports no primary screen.
QRect doAreaTela() {
    const QScreen* tela = QGuiApplication::primaryScreen();
    return tela ? tela->geometry() : QRect(0, 0, 800, 600);
}

} // namespace

TfrmWindowsAlert::TfrmWindowsAlert(QWidget* aParent)
    : QDialog(aParent, Qt::Dialog | Qt::FramelessWindowHint) {
    // MontarTela must run first because ConectarSinais connects to the buttons and timer that it
    // creates.
    MontarTela();
    ConectarSinais();
}

TfrmWindowsAlert::~TfrmWindowsAlert() = default;

void TfrmWindowsAlert::MontarTela() {
    setObjectName(QStringLiteral("frmWindowsAlert"));
    setModal(true);
    // The dialog itself takes the keys; buttons and text never hold Qt focus,
    // the "focused" button is the one tagged 1.
    setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlTitulo = new QWidget(this);
    pnlTitulo->setObjectName(QStringLiteral("pnlTitulo"));
    pnlTitulo->setFixedHeight(cAlturaTitulo);
    pnlTitulo->setAttribute(Qt::WA_StyledBackground);
    // The window is frameless, so this title strip is the only part that moves it.
    TArrasteJanela::Instalar(pnlTitulo);
    auto* layoutTitulo = new QHBoxLayout(pnlTitulo);
    layoutTitulo->setContentsMargins(15, 0, 15, 0);
    lblTitulo = new QLabel(pnlTitulo);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    // Mouse presses on the title text pass through to pnlTitulo, where the drag filter is
    // installed.
    lblTitulo->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont fonteTitulo = lblTitulo->font();
    fonteTitulo.setPointSize(14);
    fonteTitulo.setBold(true);
    lblTitulo->setFont(fonteTitulo);
    layoutTitulo->addWidget(lblTitulo);
    layout->addWidget(pnlTitulo);

    memMensagem = new QPlainTextEdit(this);
    memMensagem->setObjectName(QStringLiteral("memMensagem"));
    memMensagem->setReadOnly(true);
    // No focus and no text interaction keep the arrow, Enter and letter keys going to the dialog's
    // keyPressEvent.
    memMensagem->setFocusPolicy(Qt::NoFocus);
    memMensagem->setFrameShape(QFrame::NoFrame);
    memMensagem->setTextInteractionFlags(Qt::NoTextInteraction);
    memMensagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memMensagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memMensagem->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont fonteMensagem = memMensagem->font();
    fonteMensagem.setPointSize(12);
    memMensagem->setFont(fonteMensagem);
    memMensagem->document()->setDocumentMargin(15);
    // Stretch factor 1 gives the message all the height left over by the fixed title and footer.
    layout->addWidget(memMensagem, 1);

    // The footer has no layout; PosicionarBotoes places its buttons by hand.
    pnlRodape = new QWidget(this);
    pnlRodape->setObjectName(QStringLiteral("pnlRodape"));
    pnlRodape->setFixedHeight(cAlturaRodape);
    pnlRodape->setAttribute(Qt::WA_StyledBackground);
    layout->addWidget(pnlRodape);

    QFont fonteBotao = font();
    fonteBotao.setPointSize(11);
    // Both buttons start with Tag 0 and route their hover events through this dialog's
    // eventFilter.
    for (auto** botao : {&btnConfirmar, &btnCancelar}) {
        *botao = new QPushButton(pnlRodape);
        (*botao)->setFocusPolicy(Qt::NoFocus);
        (*botao)->setAutoDefault(false);
        (*botao)->setCursor(Qt::PointingHandCursor);
        (*botao)->setFixedSize(cLarguraBotao, cAlturaBotao);
        (*botao)->setFont(fonteBotao);
        (*botao)->setProperty("Tag", 0);
        (*botao)->installEventFilter(this);
    }
    btnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    btnConfirmar->setText(QStringLiteral("OK"));
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setText(QStringLiteral("NÃO"));
    // Stays hidden until Preparar receives a question kind.
    btnCancelar->hide();

    tmrContagem = new QTimer(this);
    tmrContagem->setObjectName(QStringLiteral("tmrContagem"));

    const QRect tela = doAreaTela();
    resize(tela.width(), cAlturaPadrao);
    // Starts as an information dialog with OK marked, so an instance is coherent even before
    // Preparar runs.
    fCor = CorDoTipo(tmInformation);
    AplicarCor();
    FocarBotao(btnConfirmar);
}

void TfrmWindowsAlert::ConectarSinais() {
    // Each button closes with a result code that RespostaDe maps back to a TRespostaDialogo.
    connect(btnConfirmar, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(tmrContagem, &QTimer::timeout, this, [this] { doTickContagem(); });
}

// Each question kind shares its colour with the plain kind of the same tone. tmInformation,
// tmQuestion and any unlisted value fall through to the blue after the switch.
QColor TfrmWindowsAlert::CorDoTipo(TTipoMensagem aTipo) {
    switch (aTipo) {
    case tmDanger:
    case tmQuestionDanger:
        return {234, 32, 39};
    case tmSuccess:
    case tmQuestionSuccess:
        return {16, 172, 132};
    case tmWarning:
    case tmQuestionWarning:
        return {202, 154, 30};
    case tmInformation:
    case tmQuestion:
        break;
    }
    return {41, 128, 185};
}

bool TfrmWindowsAlert::IsDoisBotoes(TTipoMensagem aTipo) {
    return aTipo == tmQuestion || aTipo == tmQuestionWarning || aTipo == tmQuestionDanger ||
           aTipo == tmQuestionSuccess;
}

// The whole sheet is keyed by object name and painted in one colour. For example, tmDanger's
// (234,32,39) gives "#ea2027" for %1. The QPushButton rule is unscoped, so it styles both buttons.
void TfrmWindowsAlert::AplicarCor() {
    const QString cor = fCor.name();
    setStyleSheet(
        QStringLiteral(
            "QDialog#frmWindowsAlert, QWidget#pnlTitulo, QWidget#pnlRodape,"
            " QPlainTextEdit#memMensagem { background-color: %1; color: white; border: none; }"
            " QLabel#lblTitulo { color: white; background: transparent; }"
            " QPushButton { background-color: %1; color: white; border: 1px solid white;"
            " padding: 0px; }"
            " QScrollBar:vertical { background: rgba(255, 255, 255, 60); width: 10px; border: none; }"
            " QScrollBar::handle:vertical { background: white; min-height: 20px; border-radius: 5px; }"
            " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
            " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(cor));
}

void TfrmWindowsAlert::Preparar(TTipoMensagem aTipo, const QString& aTitulo, const QString& aMensagem,
                                int aMilisegundos) {
    const QRect tela = doAreaTela();
    // Resetting to the default height on every call stops a previous long message's growth from
    // carrying over.
    resize(tela.width(), cAlturaPadrao);

    lblTitulo->setText(aTitulo);
    QString mensagem = aMensagem;
    // CRLF has to be replaced before a lone CR; in the other order, "\r\n" would become "\n\n" and
    // add a blank line.
    mensagem.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    mensagem.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    memMensagem->setPlainText(mensagem);
    // blockCount counts paragraphs, not wrapped lines. Five lines give 5 * 25 + 200 - 100 = 225
    // px, because height() is still 200 from the resize above; three or fewer lines keep 200 px
    // with no scroll bar.
    const int linhas = memMensagem->document()->blockCount();
    if (linhas > 3) {
        resize(width(), linhas * 25 + height() - 100);
        memMensagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        memMensagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    fDoisBotoes = IsDoisBotoes(aTipo);
    btnConfirmar->setText(fDoisBotoes ? QStringLiteral("SIM") : QStringLiteral("OK"));
    btnCancelar->setVisible(fDoisBotoes);
    btnCancelar->setText(QStringLiteral("NÃO"));
    FocarBotao(btnConfirmar);
    PosicionarBotoes();

    fCor = CorDoTipo(aTipo);
    AplicarCor();

    fContagem = 0;
    // A null fFimContagem means no countdown, and showEvent checks exactly that before starting
    // the timer.
    fFimContagem = QDateTime();
    if (aMilisegundos > 0) {
        fContagem = aMilisegundos;
        fFimContagem = QDateTime::currentDateTime().addMSecs(aMilisegundos);
    }

    // Moves to the start so the top of the text is shown, and a zero-width cursor hides the caret.
    QTextCursor cursor = memMensagem->textCursor();
    cursor.movePosition(QTextCursor::Start);
    memMensagem->setTextCursor(cursor);
    memMensagem->setCursorWidth(0);

    // Centred vertically at the screen's left edge. For example, a 1080 px screen and a 225 px
    // dialog give y = 427 plus the screen's own y.
    move(tela.x(), tela.y() + (tela.height() - height()) / 2);
}

// For a footer 1920 px wide, meio is 960. Two buttons go to x 830 and 970, 20 px apart, while a
// single button goes to x 900.
void TfrmWindowsAlert::PosicionarBotoes() {
    const int meio = pnlRodape->width() / 2;
    if (fDoisBotoes) {
        btnConfirmar->move(meio - 10 - btnConfirmar->width(), 3);
        btnCancelar->move(meio + 10, 3);
    } else {
        btnConfirmar->move(meio - btnConfirmar->width() / 2, 3);
    }
}

// Tag 1 marks the button that Enter clicks; the marked button is shown bold and underlined and the
// other plain.
void TfrmWindowsAlert::FocarBotao(QPushButton* aBotao) {
    QPushButton* outro = aBotao == btnConfirmar ? btnCancelar : btnConfirmar;
    aBotao->setProperty("Tag", 1);
    outro->setProperty("Tag", 0);
    MarcarBotao(aBotao, true);
    MarcarBotao(outro, false);
}

void TfrmWindowsAlert::MarcarBotao(QPushButton* aBotao, bool aDestacado) {
    QFont fonte = aBotao->font();
    fonte.setBold(aDestacado);
    fonte.setUnderline(aDestacado);
    aBotao->setFont(fonte);
}

// Closes only when two things hold: the tick counter has reached 0 and the clock has passed
// fFimContagem. For example, aMilisegundos 3 with a 1000 ms tick shows 2, then 1, and the third
// tick, near 3 s, finds the 3 ms end long past and closes with mrOk.
void TfrmWindowsAlert::doTickContagem() {
    --fContagem;
    if (fContagem <= 0 && QDateTime::currentDateTime() > fFimContagem) {
        tmrContagem->stop();
        done(mrOk);
        return;
    }
    btnConfirmar->setText(QStringLiteral("OK ( %1 )").arg(fContagem));
}

// Buttons are placed once the footer has its shown width. Focus goes to the dialog because no
// child accepts it, and the timer starts only when Preparar set a countdown.
void TfrmWindowsAlert::showEvent(QShowEvent* aEvento) {
    QDialog::showEvent(aEvento);
    PosicionarBotoes();
    setFocus();
    if (fFimContagem.isValid()) {
        tmrContagem->start(gIntervaloContagem);
    }
}

void TfrmWindowsAlert::resizeEvent(QResizeEvent* aEvento) {
    QDialog::resizeEvent(aEvento);
    // The footer gets its final width from the layout only after this returns.
    QTimer::singleShot(0, this, [this] { PosicionarBotoes(); });
    // The immediate call places the buttons using the footer's current width; the queued one
    // corrects them afterwards.
    PosicionarBotoes();
}

void TfrmWindowsAlert::keyPressEvent(QKeyEvent* aEvento) {
    switch (aEvento->key()) {
    // Escape's mrCancel becomes Cancelar, while S and N answer Sim and Não even on one-button
    // dialogs.
    case Qt::Key_Escape:
        done(mrCancel);
        return;
    case Qt::Key_S:
        done(mrYes);
        return;
    case Qt::Key_N: // also on one-button dialogs
        done(mrNo);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        (btnCancelar->property("Tag").toInt() == 1 ? btnCancelar : btnConfirmar)->click();
        return;
    case Qt::Key_Left:
        if (btnCancelar->property("Tag").toInt() == 1) {
            FocarBotao(btnConfirmar);
        }
        return;
    case Qt::Key_Right:
        // Right moves the mark only on two-button dialogs, so the hidden NÃO button can never be
        // marked.
        if (fDoisBotoes && btnConfirmar->property("Tag").toInt() == 1) {
            FocarBotao(btnCancelar);
        }
        return;
    default:
        QDialog::keyPressEvent(aEvento);
    }
}

// Hovering shows a button as marked, and leaving restores the look its Tag calls for. The event is
// always passed on.
bool TfrmWindowsAlert::eventFilter(QObject* aObjeto, QEvent* aEvento) {
    if (aObjeto == btnConfirmar || aObjeto == btnCancelar) {
        auto* botao = static_cast<QPushButton*>(aObjeto);
        if (aEvento->type() == QEvent::Enter) {
            MarcarBotao(botao, true);
        } else if (aEvento->type() == QEvent::Leave) {
            MarcarBotao(botao, botao->property("Tag").toInt() == 1);
        }
    }
    return QDialog::eventFilter(aObjeto, aEvento);
}

TfrmWindowsAlert* TfrmWindowsAlert::Atual() {
    return gAtual;
}

void TfrmWindowsAlert::DefinirIntervaloContagem(int aMilisegundos) {
    gIntervaloContagem = aMilisegundos > 0 ? aMilisegundos : cIntervaloPadrao;
}

TRespostaDialogo TfrmWindowsAlert::RespostaDe(int aResultado) {
    switch (aResultado) {
    case mrOk:
        return TRespostaDialogo::Ok;
    case mrYes:
        return TRespostaDialogo::Sim;
    case mrNo:
        return TRespostaDialogo::Nao;
    default:
        return TRespostaDialogo::Cancelar;
    }
}

TRespostaDialogo TfrmWindowsAlert::doExibeDialog(TTipoMensagem TipoMensagem, const QString& ATitulo,
                                                 const QString& AMensagem, int AMilisegundos) {
    // One instance at a time: a fresh dialog per call, gone when the call returns.
    TfrmWindowsAlert* anterior = gAtual;
    auto dialogo = std::make_unique<TfrmWindowsAlert>();
    gAtual = dialogo.get();
    dialogo->Preparar(TipoMensagem, ATitulo, AMensagem, AMilisegundos);
    const int resultado = dialogo->exec();
    gAtual = anterior;
    return RespostaDe(resultado);
}

// Each of these wrappers fixes the kind and passes 0, so no countdown runs.
TRespostaDialogo TfrmWindowsAlert::doExibeDialogDanger(const QString& ATitulo, const QString& AMensagem) {
    return doExibeDialog(tmDanger, ATitulo, AMensagem, 0);
}

TRespostaDialogo TfrmWindowsAlert::doExibeDialogSuccess(const QString& ATitulo, const QString& AMensagem) {
    return doExibeDialog(tmSuccess, ATitulo, AMensagem, 0);
}

TRespostaDialogo TfrmWindowsAlert::doExibeDialogInformation(const QString& ATitulo,
                                                            const QString& AMensagem) {
    return doExibeDialog(tmInformation, ATitulo, AMensagem, 0);
}

TRespostaDialogo TfrmWindowsAlert::doExibeDialogWarning(const QString& ATitulo, const QString& AMensagem) {
    return doExibeDialog(tmWarning, ATitulo, AMensagem, 0);
}

TRespostaDialogo TfrmWindowsAlert::doExibeConfirmation(const QString& ATitulo, const QString& AMensagem) {
    return doExibeDialog(tmQuestion, ATitulo, AMensagem, 0);
}

TRespostaDialogo TfrmWindowsAlert::doExibeConfirmationDanger(const QString& ATitulo,
                                                             const QString& AMensagem) {
    return doExibeDialog(tmQuestionDanger, ATitulo, AMensagem, 0);
}

TRespostaDialogo TfrmWindowsAlert::doExibeConfirmationWarning(const QString& ATitulo,
                                                              const QString& AMensagem) {
    return doExibeDialog(tmQuestionWarning, ATitulo, AMensagem, 0);
}

TRespostaDialogo TfrmWindowsAlert::doExibeConfirmationSuccess(const QString& ATitulo,
                                                              const QString& AMensagem) {
    return doExibeDialog(tmQuestionSuccess, ATitulo, AMensagem, 0);
}
