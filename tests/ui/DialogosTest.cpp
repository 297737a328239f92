/*
 * Tests for the alert dialog TfrmWindowsAlert, the dialog service behind iDialogos (fake and
 * production) and the TfrmAguarde waiting banner. The static doExibe* calls block until the alert
 * closes. So each modal test first schedules a polling timer through doQuandoModal, then makes the
 * call. The timer fires inside the dialog's own event loop and drives keys, clicks or checks
 * there, and the test then compares the returned TRespostaDialogo. Widgets are found by
 * objectName, and some tests save PNG screenshots under doPastaCapturas().
 */
#include "support/Apoio.h"
#include "support/DialogosFake.h"
#include "ui/DialogWindowsAlert.h"
#include "ui/SistemaFormularioAguarde.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs aAcao on the alert dialog once it is up as the active modal window.
void doQuandoModal(std::function<void(TfrmWindowsAlert*)> aAcao) {
    // The timer has no parent; it removes itself through deleteLater once the action runs. It
    // polls every 5 ms because the caller is about to block in a doExibe* call, so the action can
    // only run from the dialog's event loop. All three conditions are required so that keys never
    // reach a dialog that exists but is not yet shown and active.
    auto* sonda = new QTimer();
    sonda->setInterval(5);
    QObject::connect(sonda, &QTimer::timeout, [sonda, aAcao] {
        TfrmWindowsAlert* dialogo = TfrmWindowsAlert::Atual();
        if (dialogo && QApplication::activeModalWidget() == dialogo && dialogo->isVisible()) {
            // Stopping before aAcao runs matters when the action processes events itself, as
            // keyClick or reject do: otherwise the timer could fire again inside it and run the
            // action twice.
            sonda->stop();
            sonda->deleteLater();
            aAcao(dialogo);
        }
    });
    sonda->start();
}

void doTeclas(TfrmWindowsAlert* aDialogo, const QList<int>& aTeclas) {
    for (int tecla : aTeclas) {
        QTest::keyClick(aDialogo, static_cast<Qt::Key>(tecla));
    }
}

// findChild searches all descendants by default. A missing widget is recorded as a non-fatal
// failure that names it, and the null result is still returned to the caller.
template <typename T> T* doFilho(QWidget* aTela, const char* aNome) {
    T* filho = aTela->findChild<T*>(QString::fromLatin1(aNome));
    EXPECT_NE(filho, nullptr) << aNome;
    return filho;
}

// A button counts as highlighted only when its font is both bold and underlined.
bool IsDestacado(const QPushButton* aBotao) {
    return aBotao->font().bold() && aBotao->font().underline();
}

// The file name is the capture folder plus aNome plus ".png", and the failure message shows the
// full path.
void doCapturar(QWidget* aTela, const QString& aNome) {
    const QString arquivo = doPastaCapturas() + QLatin1Char('/') + aNome + QStringLiteral(".png");
    EXPECT_TRUE(aTela->grab().save(arquivo)) << arquivo.toStdString();
}

// Joins with CRLF, so for 5 the text is "Linha 1 da mensagem" through "Linha 5 da mensagem". The
// test below checks that this becomes exactly 5 blocks.
QString doLinhas(int aQuantidade) {
    QStringList linhas;
    for (int i = 1; i <= aQuantidade; ++i) {
        linhas << QStringLiteral("Linha %1 da mensagem").arg(i);
    }
    return linhas.join(QStringLiteral("\r\n"));
}

} // namespace

TEST(WindowsAlert, MensagemLongaAumentaAlturaEGanhaBarraDeRolagem) {
    TfrmWindowsAlert tres;
    tres.Preparar(tmInformation, QStringLiteral("TRÊS"), doLinhas(3), 0);
    TfrmWindowsAlert cinco;
    cinco.Preparar(tmInformation, QStringLiteral("CINCO"), doLinhas(5), 0);

    // Going from three to five lines adds exactly 25 pixels of height, while the width always
    // spans the primary screen.
    EXPECT_EQ(cinco.height(), tres.height() + 25);
    EXPECT_EQ(cinco.width(), QGuiApplication::primaryScreen()->geometry().width());

    tres.show();
    cinco.show();
    // Lets the shows and layouts settle before scroll bar visibility is read; before that, both
    // bars would report hidden.
    QCoreApplication::processEvents();
    auto* memTres = doFilho<QPlainTextEdit>(&tres, "memMensagem");
    auto* memCinco = doFilho<QPlainTextEdit>(&cinco, "memMensagem");
    EXPECT_FALSE(memTres->verticalScrollBar()->isVisible());
    EXPECT_TRUE(memCinco->verticalScrollBar()->isVisible());
    EXPECT_EQ(memCinco->document()->blockCount(), 5);
    // The cursor is expected at the start, so the first lines are the ones in view.
    EXPECT_EQ(memCinco->textCursor().position(), 0);
    doCapturar(&cinco, QStringLiteral("alerta_cinco_linhas"));
}

// One keyboard scenario: keys pressed in order on the dialog and the answer it must return.
struct TCasoTeclas {
    const char* Nome;
    QList<int> Teclas;
    TRespostaDialogo Esperado;
};

constexpr TRespostaDialogo Sim = TRespostaDialogo::Sim;
constexpr TRespostaDialogo Nao = TRespostaDialogo::Nao;
constexpr TRespostaDialogo Cancelar = TRespostaDialogo::Cancelar;

// A one-button dialog still tells answers apart: Enter or keypad Enter or S gives Sim, N gives
// Nao, and Escape gives Cancelar. Right has no other button to move to.
TEST(WindowsAlert, DialogoDeUmBotaoRespondeAsTeclas) {
    const QList<TCasoTeclas> casos = {
        {"Enter", {Qt::Key_Return}, Sim},
        {"Enter numérico", {Qt::Key_Enter}, Sim},
        {"Escape", {Qt::Key_Escape}, Cancelar},
        {"N", {Qt::Key_N}, Nao},
        {"S", {Qt::Key_S}, Sim},
        {"Direita não muda o foco", {Qt::Key_Right, Qt::Key_Return}, Sim},
    };
    for (const auto& caso : casos) {
        // Capturing caso by reference is fine here because the doExibe call below blocks until the
        // dialog closes, so the action runs within this same iteration.
        doQuandoModal([&](TfrmWindowsAlert* d) { doTeclas(d, caso.Teclas); });
        EXPECT_EQ(TfrmWindowsAlert::doExibeDialogDanger(QStringLiteral("ERRO"), QStringLiteral("Falhou.")),
                  caso.Esperado)
            << caso.Nome;
    }
    // Lower-case letters arrive with the same key code and their text.
    doQuandoModal([](TfrmWindowsAlert* d) { QTest::keyClicks(d, QStringLiteral("n")); });
    EXPECT_EQ(TfrmWindowsAlert::doExibeDialogWarning(QStringLiteral("AVISO"), QStringLiteral("x")), Nao);
    doQuandoModal([](TfrmWindowsAlert* d) { QTest::keyClicks(d, QStringLiteral("s")); });
    EXPECT_EQ(TfrmWindowsAlert::doExibeDialogSuccess(QStringLiteral("OK"), QStringLiteral("x")), Sim);
}

// With two buttons, Right moves focus from btnConfirmar to btnCancelar and Left moves it back.
// Left on the first button leaves it where it is.
TEST(WindowsAlert, ConfirmacaoMoveOFocoComAsSetas) {
    const QList<TCasoTeclas> casos = {
        {"Direita e Enter", {Qt::Key_Right, Qt::Key_Return}, Nao},
        {"Direita, esquerda e Enter", {Qt::Key_Right, Qt::Key_Left, Qt::Key_Return}, Sim},
        {"Esquerda no primeiro botão", {Qt::Key_Left, Qt::Key_Return}, Sim},
        {"Escape", {Qt::Key_Escape}, Cancelar},
    };
    for (const auto& caso : casos) {
        doQuandoModal([&](TfrmWindowsAlert* d) { doTeclas(d, caso.Teclas); });
        EXPECT_EQ(TfrmWindowsAlert::doExibeConfirmation(QStringLiteral("CONFIRMA"), QStringLiteral("?")),
                  caso.Esperado)
            << caso.Nome;
    }

    // Set only inside the action, so the final check proves the expectations in the lambda
    // actually ran.
    bool verificado = false;
    doQuandoModal([&](TfrmWindowsAlert* d) {
        auto* sim = doFilho<QPushButton>(d, "btnConfirmar");
        auto* nao = doFilho<QPushButton>(d, "btnCancelar");
        EXPECT_TRUE(IsDestacado(sim));
        EXPECT_FALSE(IsDestacado(nao));
        // The Tag property follows the highlight: it is 1 on the focused button and 0 on the other
        // once focus moves.
        EXPECT_EQ(sim->property("Tag").toInt(), 1);

        QTest::keyClick(d, Qt::Key_Right);
        EXPECT_FALSE(IsDestacado(sim));
        EXPECT_TRUE(IsDestacado(nao));
        EXPECT_EQ(nao->property("Tag").toInt(), 1);
        EXPECT_EQ(sim->property("Tag").toInt(), 0);

        // Hovering highlights; leaving keeps the focused one highlighted only.
        QEnterEvent entrada(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // A synthetic enter highlights the hovered button even though it lacks focus. A leave
        // removes the highlight from sim because focus is on nao. A leave sent to nao keeps it
        // highlighted.
        QCoreApplication::sendEvent(sim, &entrada);
        EXPECT_TRUE(IsDestacado(sim));
        QEvent saida(QEvent::Leave);
        QCoreApplication::sendEvent(sim, &saida);
        EXPECT_FALSE(IsDestacado(sim));
        QCoreApplication::sendEvent(nao, &saida);
        EXPECT_TRUE(IsDestacado(nao));
        verificado = true;
        // Closing through reject rather than a button press must come back as Cancelar.
        d->reject();
    });
    // Closed without an answer: no "yes" to act on.
    EXPECT_EQ(TfrmWindowsAlert::doExibeConfirmationDanger(QStringLiteral("EXCLUIR"), QStringLiteral("?")),
              Cancelar);
    EXPECT_TRUE(verificado);
}

// Mouse clicks map as keys do: btnConfirmar gives Sim and btnCancelar gives Nao. The single button
// of an information dialog also gives Sim.
TEST(WindowsAlert, CliqueNosBotoes) {
    doQuandoModal([](TfrmWindowsAlert* d) {
        QTest::mouseClick(doFilho<QPushButton>(d, "btnConfirmar"), Qt::LeftButton);
    });
    EXPECT_EQ(TfrmWindowsAlert::doExibeConfirmationWarning(QStringLiteral("A"), QStringLiteral("b")), Sim);
    doQuandoModal([](TfrmWindowsAlert* d) {
        QTest::mouseClick(doFilho<QPushButton>(d, "btnCancelar"), Qt::LeftButton);
    });
    EXPECT_EQ(TfrmWindowsAlert::doExibeConfirmationSuccess(QStringLiteral("A"), QStringLiteral("b")), Nao);
    doQuandoModal([](TfrmWindowsAlert* d) {
        QTest::mouseClick(doFilho<QPushButton>(d, "btnConfirmar"), Qt::LeftButton);
    });
    EXPECT_EQ(TfrmWindowsAlert::doExibeDialogInformation(QStringLiteral("A"), QStringLiteral("b")), Sim);
}

TEST(WindowsAlert, ContagemRegressivaFechaSozinhaComResultado1) {
    // Shortens the countdown tick so a count of 3 finishes quickly in the test.
    TfrmWindowsAlert::DefinirIntervaloContagem(200);
    QStringList legendas;
    doQuandoModal([&](TfrmWindowsAlert* d) {
        auto* ok = doFilho<QPushButton>(d, "btnConfirmar");
        legendas << ok->text();
        // Parented to the dialog so it dies with it. It samples the caption every 5 ms and records
        // a caption only when it changes, which yields the sequence of legends shown.
        auto* vigia = new QTimer(d);
        QObject::connect(vigia, &QTimer::timeout, [ok, &legendas] {
            if (legendas.last() != ok->text()) {
                legendas << ok->text();
            }
        });
        vigia->start(5);
    });
    const TRespostaDialogo resultado = TfrmWindowsAlert::doExibeDialog(
        tmSuccess, QStringLiteral("SUCESSO"), QStringLiteral("SERVIÇO EM OPERAÇÃO !"), 3);
    // Set back to 0 after the call so later tests do not run with the 200 setting.
    TfrmWindowsAlert::DefinirIntervaloContagem(0);

    EXPECT_EQ(resultado, TRespostaDialogo::Ok);
    // For a count of 3 the caption goes OK, OK ( 2 ), OK ( 1 ), then the dialog closes by itself
    // with Ok rather than Sim.
    EXPECT_EQ(legendas,
              QStringList({QStringLiteral("OK"), QStringLiteral("OK ( 2 )"), QStringLiteral("OK ( 1 )")}));
}

TEST(WindowsAlert, CorELegendasPorTipo) {
    struct TCaso {
        TTipoMensagem Tipo;
        const char* Nome;
        QColor Cor;
        QString Legenda;
        bool DoisBotoes;
    };
    const QList<TCaso> casos = {
        {tmDanger, "tmDanger", QColor(234, 32, 39), QStringLiteral("OK"), false},
        {tmSuccess, "tmSuccess", QColor(16, 172, 132), QStringLiteral("OK"), false},
        {tmWarning, "tmWarning", QColor(202, 154, 30), QStringLiteral("OK"), false},
        {tmInformation, "tmInformation", QColor(41, 128, 185), QStringLiteral("OK"), false},
        {tmQuestion, "tmQuestion", QColor(41, 128, 185), QStringLiteral("SIM"), true},
        {tmQuestionWarning, "tmQuestionWarning", QColor(202, 154, 30), QStringLiteral("SIM"), true},
        {tmQuestionDanger, "tmQuestionDanger", QColor(234, 32, 39), QStringLiteral("SIM"), true},
        {tmQuestionSuccess, "tmQuestionSuccess", QColor(16, 172, 132), QStringLiteral("SIM"), true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        TfrmWindowsAlert dialogo;
        dialogo.Preparar(caso.Tipo, QStringLiteral("TÍTULO DA MENSAGEM"),
                         QStringLiteral("Primeira linha da mensagem.\nSegunda linha."), 0);
        dialogo.show();
        QCoreApplication::processEvents();

        EXPECT_EQ(dialogo.Cor(), caso.Cor);
        auto* sim = doFilho<QPushButton>(&dialogo, "btnConfirmar");
        auto* nao = doFilho<QPushButton>(&dialogo, "btnCancelar");
        EXPECT_EQ(sim->text(), caso.Legenda);
        EXPECT_EQ(nao->isVisible(), caso.DoisBotoes);
        EXPECT_EQ(nao->text(), QStringLiteral("NÃO"));

        auto* rodape = doFilho<QWidget>(&dialogo, "pnlRodape");
        // Two buttons sit 10 pixels either side of the footer's middle. For a footer 400 wide,
        // meio is 200, so btnConfirmar's right edge is at 189 and btnCancelar starts at x 210. A
        // lone button is centred.
        const int meio = rodape->width() / 2;
        EXPECT_EQ(sim->y(), 3);
        if (caso.DoisBotoes) {
            EXPECT_EQ(sim->geometry().right() + 1, meio - 10);
            EXPECT_EQ(nao->x(), meio + 10);
        } else {
            EXPECT_EQ(sim->geometry().center().x(), rodape->rect().center().x());
        }

        // Title bar, message area and footer are all painted in the kind's colour;
        // the button panels have a white border.
        const QImage imagem = dialogo.grab().toImage();
        // Column 3 is sampled at the top, the middle and the bottom of the dialog. The border
        // sample is the left edge of btnConfirmar at half its height.
        const int x = 3;
        EXPECT_EQ(QColor(imagem.pixel(x, 2)), caso.Cor) << "barra de título";
        EXPECT_EQ(QColor(imagem.pixel(x, dialogo.height() / 2)), caso.Cor) << "área da mensagem";
        EXPECT_EQ(QColor(imagem.pixel(x, dialogo.height() - 2)), caso.Cor) << "rodapé";
        const QPoint borda = sim->mapTo(&dialogo, QPoint(0, sim->height() / 2));
        EXPECT_EQ(QColor(imagem.pixel(borda)), QColor(Qt::white)) << "borda do botão";
        doCapturar(&dialogo, QStringLiteral("alerta_%1").arg(QLatin1String(caso.Nome)));
    }
}

TEST(WindowsAlert, ArrastarPelaBarraDeTitulo) {
    TfrmWindowsAlert dialogo;
    dialogo.Preparar(tmInformation, QStringLiteral("T"), QStringLiteral("m"), 0);
    dialogo.show();
    QCoreApplication::processEvents();
    auto* titulo = doFilho<QWidget>(&dialogo, "pnlTitulo");
    const QPoint antes = dialogo.pos();
    // Press at (50,10) and release at (50,40) on the title panel: the dialog must move by the same
    // 30 pixels down.
    QTest::mousePress(titulo, Qt::LeftButton, {}, QPoint(50, 10));
    QTest::mouseMove(titulo, QPoint(50, 40));
    QTest::mouseRelease(titulo, Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_EQ(dialogo.pos(), antes + QPoint(0, 30));
}

TEST(Dialogos, FakeRegistraChamadasERespondeDaFila) {
    TDialogosFake fake;
    // Queues one answer: the first call returns Nao. With the queue used up, the second call
    // returns Sim here.
    fake.Responder(Nao);
    iDialogos& dialogos = fake;
    EXPECT_EQ(dialogos.doExibeConfirmationDanger(QStringLiteral("EXCLUIR"), QStringLiteral("Excluir?")), Nao);
    EXPECT_EQ(dialogos.doExibeDialogWarning(QStringLiteral("AVISO"), QStringLiteral("Atenção")), Sim);
    // Each call is recorded with its message kind, so a confirmation-danger call is logged as
    // tmQuestionDanger.
    ASSERT_EQ(fake.Chamadas().size(), 2);
    EXPECT_EQ(fake.Chamadas()[0].Tipo, tmQuestionDanger);
    EXPECT_EQ(fake.Chamadas()[0].Titulo, QStringLiteral("EXCLUIR"));
    EXPECT_EQ(fake.Chamadas()[1].Tipo, tmWarning);
    EXPECT_EQ(fake.Chamadas()[1].Mensagem, QStringLiteral("Atenção"));
}

TEST(Dialogos, ServicoDeProducaoMostraOAlerta) {
    doQuandoModal([](TfrmWindowsAlert* d) {
        EXPECT_EQ(doFilho<QLabel>(d, "lblTitulo")->text(), QStringLiteral("CONFIRMA"));
        EXPECT_EQ(doFilho<QPlainTextEdit>(d, "memMensagem")->toPlainText(), QStringLiteral("Gravar?"));
        QTest::keyClick(d, Qt::Key_N);
    });
    // The production service goes through the real alert, so title and message reach lblTitulo and
    // memMensagem unchanged, and N comes back as Nao.
    EXPECT_EQ(TDialogosWindowsAlert::New()->doExibeConfirmation(QStringLiteral("CONFIRMA"),
                                                                QStringLiteral("Gravar?")),
              Nao);
}

TEST(Aguarde, FaixaMostraMensagemPadraoEFecha) {
    // An empty message falls back to "Processando ...", with a fixed subtitle.
    TfrmAguarde::AguardeProcessamento(QString());
    TfrmAguarde* aguarde = TfrmAguarde::Instancia();
    ASSERT_NE(aguarde, nullptr);
    EXPECT_TRUE(aguarde->isVisible());
    EXPECT_EQ(doFilho<QLabel>(aguarde, "lblMensagem")->text(), QStringLiteral("Processando ..."));
    EXPECT_EQ(doFilho<QLabel>(aguarde, "lblTitulo")->text(), QStringLiteral("por favor, aguarde ..."));
    const QRect tela = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(aguarde->height(), 120);
    EXPECT_EQ(aguarde->width(), tela.width());
    // The banner is 120 high and vertically centred. For a screen 800 high at y 0 it sits at y
    // 340.
    EXPECT_EQ(aguarde->y(), tela.y() + (tela.height() - 120) / 2);
    EXPECT_EQ(QColor(aguarde->grab().toImage().pixel(2, 2)), QColor(41, 128, 185));

    // A second call reuses the same instance and only replaces the text.
    TfrmAguarde::AguardeProcessamento(QStringLiteral("Gerando XML da NF-e 123 ..."));
    EXPECT_EQ(TfrmAguarde::Instancia(), aguarde);
    EXPECT_EQ(doFilho<QLabel>(aguarde, "lblMensagem")->text(), QStringLiteral("Gerando XML da NF-e 123 ..."));
    doCapturar(aguarde, QStringLiteral("aguarde"));

    TfrmAguarde::Fechar();
    EXPECT_FALSE(aguarde->isVisible());
}

TEST(Aguarde, SleepNoFreezeProcessaEventosPendentes) {
    bool executou = false;
    // A zero-delay single shot runs only if SleepNoFreeze processes pending events.
    QTimer::singleShot(0, [&] { executou = true; });
    QElapsedTimer relogio;
    relogio.start();
    TfrmAguarde::SleepNoFreeze(0);
    EXPECT_TRUE(executou);
    // Even with 0 requested, at least 31 ms are expected to pass.
    EXPECT_GE(relogio.elapsed(), 31);
}
