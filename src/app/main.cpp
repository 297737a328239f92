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
std::atomic<bool> gAplicacaoViva{false};
std::atomic<bool> gSairPendente{false};

// Ctrl+C or a termination request closes the program the normal way, so the
// database is detached cleanly. The signals are blocked in every thread (the
// mask is inherited by the threads the database engine starts later, whose
// waits must not be interrupted) and taken here by one waiting thread.
void doEncerrarPorSinal() {
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    std::thread([sinais] {
        int sinal = 0;
        while (sigwait(&sinais, &sinal) == 0) {
            if (gAplicacaoViva) {
                QMetaObject::invokeMethod(
                    qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
            } else {
                // Still starting: end as soon as the start-up is over.
                gSairPendente = true;
            }
        }
    }).detach();
}
#endif

} // namespace

int main(int argc, char* argv[]) {
#ifdef Q_OS_UNIX
    doEncerrarPorSinal();
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quilvaren"));
    QApplication::setOrganizationName(QStringLiteral("Kardo"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Settings, logs and the embedded database are found next to the executable.
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    int resultado = 1;
    {
        TInicializacao inicializacao({});
        std::unique_ptr<TfrmPrincipal> principal = inicializacao.Executar();
        if (principal) {
#ifdef Q_OS_UNIX
            gAplicacaoViva = true;
            if (gSairPendente) {
                return 0;
            }
#endif
            principal->show();
            resultado = QApplication::exec();
        }
    }
#ifdef Q_OS_UNIX
    gAplicacaoViva = false;
#endif
    return resultado;
}
