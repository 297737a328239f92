/*
 * Draws and manages the full-width "please wait" band: a window with a title and a message,
 * centered vertically on the primary screen, holding a spinner driven by its own timer. A single
 * instance is kept in a guarded pointer, created on first use and scheduled for deletion when the
 * application quits. AguardeProcessamento updates the message, shows the band if hidden and pumps
 * events so the band paints while the caller keeps the interface thread busy. The spinner turns
 * only while the band is visible: showEvent starts it and hideEvent stops it.
 */
#include "ui/SistemaFormularioAguarde.h"

#include "ui/BombaMensagens.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Height of the band in pixels; the width is always the screen's.
constexpr int cAlturaFaixa = 120;
constexpr int cRaios = 12;

// The pointer becomes null once the band is deleted, and both Instancia and Fechar check it.
QPointer<TfrmAguarde> gInstancia;

} // namespace

TIndicadorAtividade::TIndicadorAtividade(QWidget* aParent) : QWidget(aParent) {
    setObjectName(QStringLiteral("aniIndicador"));
    setFixedSize(48, 48);
    setAttribute(Qt::WA_TranslucentBackground);
    fTimer = new QTimer(this);
    fTimer->setInterval(80);
    connect(fTimer, &QTimer::timeout, this, [this] {
        // The step cycles through 0 to 11 every 80 ms, one full turn in 960 ms.
        fPasso = (fPasso + 1) % cRaios;
        update();
    });
}

void TIndicadorAtividade::Iniciar() {
    fTimer->start();
}

void TIndicadorAtividade::Parar() {
    fTimer->stop();
}

void TIndicadorAtividade::paintEvent(QPaintEvent*) {
    QPainter pintor(this);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.translate(width() / 2.0, height() / 2.0);
    const double raio = qMin(width(), height()) / 2.0;
    QPen caneta(Qt::white, raio / 5.0, Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < cRaios; ++i) {
        // Spokes fade behind the leading one, which gives the turning effect.
        const int distancia = (fPasso - i + cRaios) % cRaios;
        QColor cor(Qt::white);
        cor.setAlphaF(1.0 - 0.8 * distancia / cRaios);
        caneta.setColor(cor);
        pintor.setPen(caneta);
        // For the 48 px widget the radius is 24, so each spoke runs from 10.8 to 20.4 px out with
        // a 4.8 px pen.
        pintor.drawLine(QPointF(0, -raio * 0.45), QPointF(0, -raio * 0.85));
        // Twelve 30° turns add up to 360°, so the painter ends where it began.
        pintor.rotate(360.0 / cRaios);
    }
}

TfrmAguarde::TfrmAguarde(QWidget* aParent)
    : QWidget(aParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    MontarTela();
}

void TfrmAguarde::MontarTela() {
    setObjectName(QStringLiteral("frmAguarde"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#frmAguarde { background-color: rgb(41, 128, 185); }"
                                 " QLabel { color: white; background: transparent; }"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    // The stretches on both sides keep the spinner and the texts centered horizontally.
    layout->addStretch(1);

    aniIndicador = new TIndicadorAtividade(this);
    layout->addWidget(aniIndicador, 0, Qt::AlignVCenter);

    auto* textos = new QVBoxLayout();
    textos->setSpacing(4);
    textos->addStretch(1);
    lblTitulo = new QLabel(QStringLiteral("por favor, aguarde ..."), this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont fonteTitulo = lblTitulo->font();
    fonteTitulo.setPointSize(16);
    fonteTitulo.setBold(true);
    lblTitulo->setFont(fonteTitulo);
    textos->addWidget(lblTitulo);
    lblMensagem = new QLabel(QStringLiteral("Processando ..."), this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    QFont fonteMensagem = lblMensagem->font();
    fonteMensagem.setPointSize(12);
    lblMensagem->setFont(fonteMensagem);
    textos->addWidget(lblMensagem);
    textos->addStretch(1);
    layout->addLayout(textos);
    layout->addStretch(1);

    Centralizar();
}

void TfrmAguarde::Centralizar() {
    const QScreen* tela = QGuiApplication::primaryScreen();
    // Without a primary screen an 800x600 area is assumed.
    const QRect area = tela ? tela->geometry() : QRect(0, 0, 800, 600);
    setFixedSize(area.width(), cAlturaFaixa);
    // On a 1920x1080 screen the band is 1920x120 at y = 480.
    move(area.x(), area.y() + (area.height() - cAlturaFaixa) / 2);
}

void TfrmAguarde::showEvent(QShowEvent* aEvento) {
    QWidget::showEvent(aEvento);
    aniIndicador->Iniciar();
}

void TfrmAguarde::hideEvent(QHideEvent* aEvento) {
    aniIndicador->Parar();
    QWidget::hideEvent(aEvento);
}

TfrmAguarde* TfrmAguarde::Instancia() {
    if (!gInstancia) {
        // The band has no parent; deleteLater on aboutToQuit is what destroys it.
        gInstancia = new TfrmAguarde();
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, gInstancia.data(),
                         &QObject::deleteLater);
    }
    return gInstancia.data();
}

void TfrmAguarde::AguardeProcessamento(const QString& AMessage) {
    TfrmAguarde* aguarde = Instancia();
    aguarde->lblMensagem->setText(AMessage.isEmpty() ? QStringLiteral("Processando ...") : AMessage);
    // The band is re-centered only when hidden, so a visible band is never moved between messages.
    if (!aguarde->isVisible()) {
        aguarde->Centralizar();
        aguarde->show();
    }
    aguarde->raise();
    // Pending events are processed so the band and its new message paint before the caller's long
    // work begins.
    SleepNoFreeze(0);
}

void TfrmAguarde::Fechar() {
    if (gInstancia) {
        gInstancia->hide();
    }
}

void TfrmAguarde::SleepNoFreeze(int aSegundo) {
    TBombaMensagens::doSleepNoFreeze(aSegundo, 30);
}
