// The modal backdrop on a real X server without a compositing manager or a
// window manager: the suite starts its own Xvfb on a free display and checks
// a picture of the root window, as a user would see the screen.

#include "support/Apoio.h"
#include "ui/ComposicaoJanelas.h"
#include "ui/DialogWindowsAlert.h"
#include "ui/FormularioFundo.h"

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// An X server of the suite's own: Xvfb picks a free display number and writes it
// on a pipe once it accepts connections.
class TServidorX {
public:
    TServidorX() {
        int canal[2];
        if (pipe(canal) != 0) {
            return;
        }
        const std::string fd = std::to_string(canal[1]);
        const char* argumentos[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen",  "0",
                                    "1280x800x24", "-nolisten",  "tcp",      "-noreset", nullptr};
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        posix_spawn_file_actions_addclose(&acoes, canal[0]);
        const int erro =
            posix_spawnp(&fPid, "Xvfb", &acoes, nullptr, const_cast<char**>(argumentos), environ);
        posix_spawn_file_actions_destroy(&acoes);
        close(canal[1]);
        if (erro != 0) {
            fPid = -1;
            close(canal[0]);
            return;
        }
        std::string numero;
        pollfd espera{canal[0], POLLIN, 0};
        while (poll(&espera, 1, 15000) > 0) {
            char c = 0;
            if (read(canal[0], &c, 1) != 1 || c == '\n') {
                break;
            }
            numero += c;
        }
        close(canal[0]);
        if (!numero.empty()) {
            fDisplay = ":" + numero;
        }
    }
    ~TServidorX() {
        if (fPid > 0) {
            kill(fPid, SIGTERM);
            waitpid(fPid, nullptr, 0);
        }
    }
    TServidorX(const TServidorX&) = delete;
    TServidorX& operator=(const TServidorX&) = delete;

    const std::string& Display() const { return fDisplay; }

private:
    pid_t fPid = -1;
    std::string fDisplay;
};

bool gComServidorX = false;

// A compositing manager as far as the check can tell: a window of this test owns the
// selection _NET_WM_CM_S0 while the object lives.
class TCompositorFalso {
public:
    TCompositorFalso() : fConexao(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* tela = xcb_setup_roots_iterator(xcb_get_setup(fConexao)).data;
        fJanela = xcb_generate_id(fConexao);
        xcb_create_window(fConexao, XCB_COPY_FROM_PARENT, fJanela, tela->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char nome[] = "_NET_WM_CM_S0";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atomo(
            xcb_intern_atom_reply(fConexao, xcb_intern_atom(fConexao, 0, sizeof(nome) - 1, nome), nullptr),
            &std::free);
        xcb_set_selection_owner(fConexao, fJanela, atomo->atom, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(fConexao, xcb_get_input_focus(fConexao), nullptr)); // round trip
    }
    ~TCompositorFalso() {
        // The selection loses its owner with the window.
        xcb_destroy_window(fConexao, fJanela);
        xcb_disconnect(fConexao);
    }
    TCompositorFalso(const TCompositorFalso&) = delete;
    TCompositorFalso& operator=(const TCompositorFalso&) = delete;

private:
    xcb_connection_t* fConexao;
    xcb_window_t fJanela = 0;
};

// Colour of the stand-in main window: light enough that black, dimmed and plain differ.
const QColor kCorPrincipal(240, 200, 80);

// A colour as the curtain leaves it: black at TfrmFundo::cAlfa over it.
QColor doEscurecida(const QColor& aCor) {
    const double resto = 1.0 - TfrmFundo::cAlfa / 255.0;
    return {qRound(aCor.red() * resto), qRound(aCor.green() * resto), qRound(aCor.blue() * resto)};
}

bool IsProxima(const QColor& aCor, const QColor& aEsperada, int aTolerancia = 6) {
    return std::abs(aCor.red() - aEsperada.red()) <= aTolerancia &&
           std::abs(aCor.green() - aEsperada.green()) <= aTolerancia &&
           std::abs(aCor.blue() - aEsperada.blue()) <= aTolerancia;
}

std::string doTexto(const QColor& aCor) {
    return QStringLiteral("(%1, %2, %3)").arg(aCor.red()).arg(aCor.green()).arg(aCor.blue()).toStdString();
}

class FundoX11Test : public testing::Test {
protected:
    void SetUp() override {
        if (!gComServidorX) {
            if (IsServidoresObrigatorios()) {
                FAIL() << "Xvfb não pôde ser iniciado";
            }
            GTEST_SKIP() << "Xvfb não disponível";
        }
        // The program's main window stands in: frameless, over the whole work area.
        fPrincipal = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        fPrincipal->setAutoFillBackground(true);
        QPalette paleta = fPrincipal->palette();
        paleta.setColor(QPalette::Window, kCorPrincipal);
        fPrincipal->setPalette(paleta);
        auto* layout = new QVBoxLayout(fPrincipal.get());
        layout->addWidget(new QLabel(QStringLiteral("Janela principal"), fPrincipal.get()), 0, Qt::AlignTop);
        fPrincipal->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        fPrincipal->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fPrincipal.get()));
        QTest::qWait(200);
        fModal = new TFundoModal(fPrincipal.get());
        qApp->installEventFilter(fModal);
    }
    void TearDown() override { fPrincipal.reset(); }

    // The whole screen as the X server shows it.
    static QImage doTela() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

    // Runs aAcao with the alert up, on screen and painted.
    static void doComAlerta(std::function<void(TfrmWindowsAlert*)> aAcao) {
        QTimer::singleShot(0, qApp, [aAcao] {
            TfrmWindowsAlert* alerta = TfrmWindowsAlert::Atual();
            if (!alerta || !QTest::qWaitForWindowExposed(alerta)) {
                if (alerta) {
                    alerta->done(TfrmWindowsAlert::mrOk);
                }
                return;
            }
            QTest::qWait(300);
            aAcao(alerta);
            alerta->done(TfrmWindowsAlert::mrOk);
        });
    }

    std::unique_ptr<QWidget> fPrincipal;
    TFundoModal* fModal = nullptr;
};

} // namespace

TEST_F(FundoX11Test, CompositorDetectadoPeloDonoDaSelecao) {
    EXPECT_FALSE(TComposicaoJanelas::IsAtiva());
    {
        TCompositorFalso compositor;
        EXPECT_TRUE(TComposicaoJanelas::IsAtiva());
        // With a compositor the curtain is the translucent black window.
        QDialog dialogo(fPrincipal.get());
        dialogo.open();
        ASSERT_NE(fModal->Fundo(), nullptr);
        EXPECT_TRUE(fModal->Fundo()->IsTranslucido());
        EXPECT_DOUBLE_EQ(fModal->Fundo()->windowOpacity(), TfrmFundo::cAlfa / 255.0);
        dialogo.reject();
    }
    EXPECT_FALSE(TComposicaoJanelas::IsAtiva());
}

TEST_F(FundoX11Test, AlertaVisivelSobreATelaEscurecida) {
    QImage tela;
    QRect areaAlerta;
    bool fundoVisivel = false;
    doComAlerta([&](TfrmWindowsAlert* aAlerta) {
        areaAlerta = aAlerta->geometry();
        fundoVisivel = fModal->Fundo() && fModal->Fundo()->isVisible();
        tela = doTela();
    });
    TfrmWindowsAlert::doExibeDialogInformation(QStringLiteral("INFORMAÇÃO"),
                                               QStringLiteral("Janela modal sobre a tela escurecida."));
    ASSERT_FALSE(tela.isNull());
    const QString arquivo = doPastaCapturas() + QStringLiteral("/fundo_modal_x11.png");
    EXPECT_TRUE(tela.save(arquivo)) << arquivo.toStdString();
    EXPECT_TRUE(fundoVisivel);
    ASSERT_NE(fModal->Fundo(), nullptr);
    EXPECT_FALSE(fModal->Fundo()->IsTranslucido());
    EXPECT_DOUBLE_EQ(fModal->Fundo()->windowOpacity(), 1.0);

    // The alert's own colour where it is (title band, left margin): above the curtain.
    const QColor corAlerta = TfrmWindowsAlert::CorDoTipo(tmInformation);
    const QColor noAlerta = tela.pixelColor(areaAlerta.left() + 5, areaAlerta.top() + 5);
    EXPECT_TRUE(IsProxima(noAlerta, corAlerta)) << doTexto(noAlerta) << " esperado " << doTexto(corAlerta);
    // Elsewhere the main window, dimmed: neither black nor as bright as before.
    const QColor esperada = doEscurecida(kCorPrincipal);
    for (const QPoint ponto : {QPoint(tela.width() - 20, 20), QPoint(20, tela.height() - 20),
                               QPoint(tela.width() / 2, areaAlerta.bottom() + 40)}) {
        const QColor cor = tela.pixelColor(ponto);
        EXPECT_TRUE(IsProxima(cor, esperada))
            << doTexto(cor) << " esperado " << doTexto(esperada) << " em " << ponto.x() << "," << ponto.y();
    }

    // Gone with the alert: the main window is seen as it is again.
    EXPECT_FALSE(fModal->Fundo()->isVisible());
    QTest::qWait(300);
    const QColor depois = doTela().pixelColor(tela.width() - 20, 20);
    EXPECT_TRUE(IsProxima(depois, kCorPrincipal)) << doTexto(depois);
}

TEST_F(FundoX11Test, ModalAninhadoAbreAcimaDoPrimeiro) {
    QDialog externo(fPrincipal.get());
    externo.setWindowFlag(Qt::FramelessWindowHint);
    externo.setAutoFillBackground(true);
    QPalette paleta = externo.palette();
    paleta.setColor(QPalette::Window, QColor(30, 160, 60));
    externo.setPalette(paleta);
    externo.setGeometry(100, 100, 500, 500);
    QImage tela;
    QRect areaAlerta;
    QTimer::singleShot(0, &externo, [&] {
        if (QTest::qWaitForWindowExposed(&externo)) {
            QTest::qWait(200);
            doComAlerta([&](TfrmWindowsAlert* aAlerta) {
                areaAlerta = aAlerta->geometry();
                tela = doTela();
            });
            TfrmWindowsAlert::doExibeDialogWarning(QStringLiteral("ATENÇÃO"), QStringLiteral("Aninhado."));
        }
        externo.accept();
    });
    externo.exec();
    ASSERT_FALSE(tela.isNull());
    EXPECT_TRUE(IsProxima(tela.pixelColor(areaAlerta.left() + 5, areaAlerta.top() + 5),
                          TfrmWindowsAlert::CorDoTipo(tmWarning)));
    // The first modal is still seen (the curtain stays under it), the rest dimmed.
    EXPECT_TRUE(IsProxima(tela.pixelColor(110, 110), QColor(30, 160, 60)));
    EXPECT_TRUE(IsProxima(tela.pixelColor(tela.width() - 20, 20), doEscurecida(kCorPrincipal)));
    EXPECT_FALSE(fModal->Fundo()->isVisible());
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<TServidorX> servidor;
    if (!GTEST_FLAG_GET(list_tests)) {
        servidor = std::make_unique<TServidorX>();
        gComServidorX = !servidor->Display().empty();
    }
    if (gComServidorX) {
        qputenv("DISPLAY", QByteArray::fromStdString(servidor->Display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int resultado = 0;
    {
        QApplication aplicacao(argc, argv);
        resultado = RUN_ALL_TESTS();
    }
    return resultado;
}
