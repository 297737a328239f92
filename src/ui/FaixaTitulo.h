#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The title strip of the program's windows: a dark blue band (pnlTopo) with
// the title at the left (lblTitulo) and the close button "X" at the right
// (imgFechar), with its own style sheet so every window shows it alike. On a
// borderless window a press on it (the title included) drags the window.
// The close button only closes what its owner connects it to.
class TFaixaTitulo final : public QWidget {
    Q_OBJECT
public:
    struct TOpcoes {
        QString Nome = QStringLiteral("pnlTopo");
        // objectName of the close button; empty: no close button.
        QString NomeFechar = QStringLiteral("imgFechar");
        int Altura = 40;
        int TamanhoTitulo = 11; // points
        bool Arrastar = true;
    };

    TFaixaTitulo(const QString& aTitulo, QWidget* aParent);
    TFaixaTitulo(const QString& aTitulo, const TOpcoes& aOpcoes, QWidget* aParent);

    QLabel* Titulo() const { return lblTitulo; }
    // nullptr when the strip has none.
    QToolButton* Fechar() const { return fFechar; }
    // The strip's row: title, stretch, then the buttons (the close one last).
    QHBoxLayout* Linha() const { return fLinha; }

private:
    QLabel* lblTitulo = nullptr;
    QToolButton* fFechar = nullptr;
    QHBoxLayout* fLinha = nullptr;
};
