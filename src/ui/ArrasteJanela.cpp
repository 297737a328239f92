/*
 * An event filter moves the handle's top-level window while the left button is held on the handle.
 * The filter is a child of the handle, so it is deleted along with it.
 */
#include "ui/ArrasteJanela.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

TArrasteJanela::TArrasteJanela(QWidget* aAlca) : QObject(aAlca) {}

void TArrasteJanela::Instalar(QWidget* aAlca) {
    aAlca->installEventFilter(new TArrasteJanela(aAlca));
}

bool TArrasteJanela::eventFilter(QObject* aObjeto, QEvent* aEvento) {
    auto* janela = static_cast<QWidget*>(aObjeto)->window();
    switch (aEvento->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(aEvento);
        if (mouse->button() == Qt::LeftButton) {
            fArrastando = true;
            // Stores the cursor's offset from the frame corner. For example, a cursor at (500,300)
            // over a frame at (400,250) stores (100,50), and a later move to (520,310) places the
            // frame at (420,260). Press and move events are consumed, but release is passed on.
            fPosicaoArraste = mouse->globalPosition().toPoint() - janela->frameGeometry().topLeft();
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(aEvento);
        if (fArrastando && (mouse->buttons() & Qt::LeftButton)) {
            janela->move(mouse->globalPosition().toPoint() - fPosicaoArraste);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        fArrastando = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(aObjeto, aEvento);
}
