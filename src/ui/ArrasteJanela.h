#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Lets a borderless window be dragged by one of its parts (a title strip):
// installed on that part, owned by it.
class TArrasteJanela : public QObject {
    Q_OBJECT
public:
    static void Instalar(QWidget* aAlca);

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;

private:
    explicit TArrasteJanela(QWidget* aAlca);

    bool fArrastando = false;
    QPoint fPosicaoArraste;
};
