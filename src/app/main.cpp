// Quilvaren: the Kardo desktop program.

#include "app/Inicializacao.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QMetaObject>

#ifdef Q_OS_UNIX
#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>
#endif

namespace {

#ifdef Q_OS_UNIX
std::atomic<bool> gAplicacaoCriada{false};
std::atomic<bool> gEncerramentoPedido{false};

// Ctrl+C, a termination request or the end of the session (SIGHUP) closes the
// program the normal way, so the database is detached cleanly. The signals are
// blocked in every thread (the mask is inherited by the threads the database
// engine starts later, whose waits must not be interrupted) and taken here by
// one waiting thread.
//
// QCoreApplication::exit ends every event loop that is running, the one of a
// modal dialog included, and makes any later dialog return at once; main then
// skips or leaves its own loop. A request before the application object exists
// is seen by main as soon as it does.
void doEncerrarPorSinal() {
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    std::thread([sinais] {
        int sinal = 0;
        while (sigwait(&sinais, &sinal) == 0) {
            gEncerramentoPedido = true;
            if (gAplicacaoCriada) {
                QMetaObject::invokeMethod(
                    qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
            }
        }
    }).detach();
}

bool IsEncerramentoPedido() {
    return gEncerramentoPedido;
}
#else
bool IsEncerramentoPedido() {
    return false;
}
#endif

} // namespace

int main(int argc, char* argv[]) {
#ifdef Q_OS_UNIX
    doEncerrarPorSinal();
#endif
    QApplication app(argc, argv);
#ifdef Q_OS_UNIX
    gAplicacaoCriada = true;
#endif
    QApplication::setApplicationName(QStringLiteral("Quilvaren"));
    QApplication::setOrganizationName(QStringLiteral("Kardo"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Settings, logs and the embedded database are found next to the executable.
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    int resultado = 1;
    {
        TInicializacao inicializacao({});
        std::unique_ptr<TfrmPrincipal> principal;
        if (!IsEncerramentoPedido()) {
            principal = inicializacao.Executar();
        }
        if (IsEncerramentoPedido()) {
            resultado = 0;
        } else if (principal) {
            principal->show();
            resultado = QApplication::exec();
        }
    }
    return IsEncerramentoPedido() ? 0 : resultado;
}
