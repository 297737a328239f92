/*
 * Tests TFundoModal, an event filter installed on the whole application that puts a TfrmFundo
 * curtain up behind modal windows. The fixture builds a main window, creates the filter on it and
 * installs it on qApp, as at start-up. The tests cover the curtain being up by the time the modal
 * gets its Show event, going away when the modal ends or is destroyed, being reused, ignoring
 * non-modal windows and child widgets, and staying through nested modals. Curtain appearance and a
 * screenshot under the real alert are checked too.
 */
#include "support/Apoio.h"
#include "ui/DialogWindowsAlert.h"
#include "ui/FormularioFundo.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The main window with the filter installed on the application, as at start-up.
class FundoTest : public testing::Test {
protected:
    void SetUp() override {
        fPrincipal = std::make_unique<QWidget>();
        fModal = new TFundoModal(fPrincipal.get());
        qApp->installEventFilter(fModal);
    }
    // The curtain is parented to the main window, so resetting it here also removes any curtain a
    // test created.
    void TearDown() override { fPrincipal.reset(); }

    // Fundo() is null until the first modal has been seen.
    bool IsFundoVisivel() const { return fModal->Fundo() && fModal->Fundo()->isVisible(); }

    // Runs aAcao from the event loop of the next exec().
    static void doDepois(std::function<void()> aAcao) { QTimer::singleShot(0, qApp, std::move(aAcao)); }

    std::unique_ptr<QWidget> fPrincipal;
    TFundoModal* fModal = nullptr;
};

// Records whether the curtain was already up when the window received its own Show.
class TSondaExibicao : public QObject {
public:
    explicit TSondaExibicao(const TFundoModal* aModal) : fModal(aModal) {}
    bool fFundoAntes = false;

protected:
    // Installed on the dialog itself. Application-wide filters such as TFundoModal see each event
    // before per-object filters, so this records whether the curtain was up when Show arrived.
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override {
        if (aEvento->type() == QEvent::Show) {
            fFundoAntes = fModal->Fundo() && fModal->Fundo()->isVisible();
        }
        return QObject::eventFilter(aObjeto, aEvento);
    }

private:
    const TFundoModal* fModal;
};

} // namespace

TEST_F(FundoTest, ExecModalExibeFundoAntesEEscondeAoTerminar) {
    EXPECT_EQ(fModal->Fundo(), nullptr);
    QDialog dialogo(fPrincipal.get());
    TSondaExibicao sonda(fModal);
    dialogo.installEventFilter(&sonda);
    bool visivelDurante = false;
    doDepois([&] {
        visivelDurante = IsFundoVisivel();
        dialogo.accept();
    });
    // Blocks until the scheduled action accepts the dialog from inside this loop.
    dialogo.exec();
    EXPECT_TRUE(sonda.fFundoAntes);
    EXPECT_TRUE(visivelDurante);
    ASSERT_NE(fModal->Fundo(), nullptr);
    EXPECT_FALSE(fModal->Fundo()->isVisible());
    // Owned by the main window, so it goes with it.
    EXPECT_EQ(fModal->Fundo()->parent(), fPrincipal.get());
}

// open() makes a window modal without exec(), and the curtain must react to it too. The second
// modal must reuse the first curtain rather than create a new one.
TEST_F(FundoTest, OpenJanelaModalTambemExibeFundoEReusaOMesmo) {
    QDialog primeiro(fPrincipal.get());
    primeiro.open();
    EXPECT_TRUE(IsFundoVisivel());
    TfrmFundo* fundo = fModal->Fundo();
    primeiro.reject();
    EXPECT_FALSE(IsFundoVisivel());

    QDialog segundo(fPrincipal.get());
    segundo.open();
    EXPECT_EQ(fModal->Fundo(), fundo);
    EXPECT_TRUE(IsFundoVisivel());
    segundo.close();
    EXPECT_FALSE(IsFundoVisivel());
}

TEST_F(FundoTest, JanelaNaoModalEWidgetFilhoNaoExibemFundo) {
    fPrincipal->show();
    QDialog naoModal(fPrincipal.get());
    naoModal.show();
    QWidget solta;
    solta.show();
    auto* filho = new QWidget(&naoModal);
    // Modality on a widget that is not a window must be ignored.
    filho->setWindowModality(Qt::ApplicationModal); // not a window: ignored
    filho->show();
    EXPECT_FALSE(IsFundoVisivel());
    naoModal.hide();
    solta.hide();
    EXPECT_FALSE(IsFundoVisivel());
}

// The inner dialog lives inside the outer one's event loop. When it closes the outer is still
// modal, so the curtain must stay until the outer closes too.
TEST_F(FundoTest, ModaisAninhadosMantemFundoAteOUltimoFechar) {
    QDialog externo(fPrincipal.get());
    bool comInterno = false;
    bool depoisDoInterno = false;
    doDepois([&] {
        QDialog interno(&externo);
        doDepois([&] {
            comInterno = IsFundoVisivel();
            interno.accept();
        });
        interno.exec();
        depoisDoInterno = IsFundoVisivel();
        externo.accept();
    });
    externo.exec();
    EXPECT_TRUE(comInterno);
    EXPECT_TRUE(depoisDoInterno);
    EXPECT_FALSE(IsFundoVisivel());
}

// Destroying a modal while it is still open must also take the curtain down.
TEST_F(FundoTest, ModalDestruidoAbertoEscondeFundo) {
    auto dialogo = std::make_unique<QDialog>(fPrincipal.get());
    dialogo->open();
    EXPECT_TRUE(IsFundoVisivel());
    dialogo.reset();
    EXPECT_FALSE(IsFundoVisivel());
}

TEST_F(FundoTest, AparenciaDoFundo) {
    QDialog dialogo(fPrincipal.get());
    dialogo.open();
    const TfrmFundo* fundo = fModal->Fundo();
    ASSERT_NE(fundo, nullptr);
    // A fixed opacity of 180 out of 255 over a black, frameless Tool window covering the available
    // screen area.
    EXPECT_DOUBLE_EQ(fundo->windowOpacity(), 180.0 / 255.0);
    EXPECT_TRUE(fundo->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(fundo->windowType(), Qt::Tool);
    EXPECT_EQ(fundo->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_EQ(fundo->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_TRUE(fundo->autoFillBackground());
    const auto* rotulo = fundo->findChild<QLabel*>(QStringLiteral("lblMensagem"));
    ASSERT_NE(rotulo, nullptr);
    EXPECT_TRUE(rotulo->text().isEmpty());
    EXPECT_TRUE(rotulo->font().bold());
    EXPECT_EQ(rotulo->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(rotulo->alignment(), Qt::AlignCenter);
    dialogo.reject();
}

// grab() captures one window only, so the curtain and the alert are composed by hand. The alert is
// closed with mrOk once the picture is taken.
TEST_F(FundoTest, CapturaDoFundoSobAlerta) {
    // The real alert dialog runs through exec(), so the curtain comes up by itself.
    QPixmap captura;
    bool visivel = false;
    doDepois([&] {
        TfrmWindowsAlert* alerta = TfrmWindowsAlert::Atual();
        visivel = IsFundoVisivel();
        if (alerta && fModal->Fundo()) {
            TfrmFundo* fundo = fModal->Fundo();
            // Compose by hand: the curtain (with its opacity) over a white desktop, the alert on top.
            captura = QPixmap(fundo->size());
            captura.fill(Qt::white);
            QPainter pintor(&captura);
            pintor.setOpacity(fundo->windowOpacity());
            pintor.drawPixmap(0, 0, fundo->grab());
            pintor.setOpacity(1.0);
            pintor.drawPixmap(alerta->geometry().topLeft() - fundo->geometry().topLeft(), alerta->grab());
            pintor.end();
            alerta->done(TfrmWindowsAlert::mrOk);
        }
    });
    TfrmWindowsAlert::doExibeDialogInformation(QStringLiteral("INFORMAÇÃO"), QStringLiteral("Mensagem"));
    EXPECT_TRUE(visivel);
    EXPECT_FALSE(IsFundoVisivel());
    ASSERT_FALSE(captura.isNull());
    const QString arquivo = doPastaCapturas() + QStringLiteral("/fundo_modal.png");
    EXPECT_TRUE(captura.save(arquivo)) << arquivo.toStdString();
}
