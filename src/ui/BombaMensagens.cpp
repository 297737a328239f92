/*
 * Two waits that keep processing pending events while the caller blocks.
 */
#include "ui/BombaMensagens.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

void TBombaMensagens::doEsperar(int aMilisegundos) {
    QElapsedTimer relogio;
    relogio.start();
    // The do-while gives one pass even for 0 ms, and the 1 ms sleep is skipped once the time is
    // up.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (relogio.elapsed() < aMilisegundos) {
            QThread::msleep(1);
        }
    } while (relogio.elapsed() < aMilisegundos);
}

void TBombaMensagens::doSleepNoFreeze(int aSegundo, int aPassosCurtos) {
    const qint64 n = aSegundo == 0 ? aPassosCurtos : static_cast<qint64>(aSegundo) * 1000;
    // Using <= makes n+1 steps: aSegundo 2 gives 2001 steps, each taking at least 1 ms plus the
    // time spent on events.
    for (qint64 i = 0; i <= n; ++i) {
        QThread::msleep(1);
        QCoreApplication::processEvents();
    }
}
