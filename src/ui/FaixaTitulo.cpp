/*
 * Builds the title strip. It sets the object name and the fixed height, builds a style sheet keyed
 * on the configured object names, and then fills a row with the title, a stretch and, when
 * NomeFechar is not empty, the close button. When Arrastar is set, dragging is installed on the
 * strip and the title lets mouse presses pass through to it.
 */
#include "ui/FaixaTitulo.h"

#include "ui/ArrasteJanela.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

// Delegates with the default options: name pnlTopo, close button imgFechar, height 40, title at 11
// pt and dragging on.
TFaixaTitulo::TFaixaTitulo(const QString& aTitulo, QWidget* aParent)
    : TFaixaTitulo(aTitulo, TOpcoes{}, aParent) {}

TFaixaTitulo::TFaixaTitulo(const QString& aTitulo, const TOpcoes& aOpcoes, QWidget* aParent)
    : QWidget(aParent) {
    setObjectName(aOpcoes.Nome);
    // Without this attribute a plain QWidget subclass does not paint the background-color rule
    // from its style sheet.
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(aOpcoes.Altura);
    // The selectors match the configured object names, so the rules reach only this strip, its
    // title and its own button. Renaming one of those widgets without updating the option detaches
    // its style.
    QString estilo = QStringLiteral("QWidget#%1 { background-color: #2b4a6f; }"
                                    " QLabel#lblTitulo { color: white; font-weight: bold; font-size: %2pt; }")
                         .arg(aOpcoes.Nome)
                         .arg(aOpcoes.TamanhoTitulo);
    if (!aOpcoes.NomeFechar.isEmpty()) {
        estilo +=
            QStringLiteral(" QToolButton#%1 { border: none; color: white; font-weight: bold; font-size: 12pt;"
                           " padding: 2px 8px; }"
                           " QToolButton#%1:hover { background-color: #c0392b; }")
                .arg(aOpcoes.NomeFechar);
    }
    setStyleSheet(estilo);

    fLinha = new QHBoxLayout(this);
    fLinha->setContentsMargins(14, 0, 8, 0);
    lblTitulo = new QLabel(aTitulo, this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    fLinha->addWidget(lblTitulo);
    fLinha->addStretch();
    if (aOpcoes.Arrastar) {
        TArrasteJanela::Instalar(this);
        // Presses on the title reach the strip, which moves the window.
        lblTitulo->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    if (!aOpcoes.NomeFechar.isEmpty()) {
        fFechar = new QToolButton(this);
        fFechar->setObjectName(aOpcoes.NomeFechar);
        fFechar->setText(QStringLiteral("X"));
        fFechar->setToolTip(QStringLiteral("Fechar"));
        fFechar->setCursor(Qt::PointingHandCursor);
        fLinha->addWidget(fFechar);
    }
}
