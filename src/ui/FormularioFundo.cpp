#include "ui/FormularioFundo.h"

#include "ui/ComposicaoJanelas.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

TfrmFundo::TfrmFundo(QWidget* aParent) : QWidget(aParent, Qt::Tool | Qt::FramelessWindowHint) {
    doMontarTela();
}

void TfrmFundo::doMontarTela() {
    setObjectName(QStringLiteral("frmFundo"));
    // Being shown must not take activation away from the modal window it sits under.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowOpacity(cAlfa / 255.0);

    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, Qt::black);
    paleta.setColor(QPalette::WindowText, Qt::white);
    setPalette(paleta);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lblMensagem = new QLabel(this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setAlignment(Qt::AlignCenter);
    QFont fonte = lblMensagem->font();
    fonte.setBold(true);
    lblMensagem->setFont(fonte);
    layout->addWidget(lblMensagem, 0, Qt::AlignCenter);

    AjustarArea();
}

void TfrmFundo::AjustarArea() {
    const QScreen* tela = QGuiApplication::primaryScreen();
    if (tela) {
        setGeometry(tela->availableGeometry());
    }
}

void TfrmFundo::doPrepararExibicao() {
    AjustarArea();
    if (TComposicaoJanelas::IsAtiva()) {
        fImagem = QPixmap();
        setWindowOpacity(cAlfa / 255.0);
    } else {
        fImagem = doCapturarTela();
        setWindowOpacity(1.0);
    }
    update();
}

QPixmap TfrmFundo::doCapturarTela() const {
    const QRect area = geometry();
    QPixmap imagem;
    if (QScreen* tela = QGuiApplication::primaryScreen()) {
        // Window 0 is the whole screen; the offset counts from the screen's corner.
        const QPoint inicio = area.topLeft() - tela->geometry().topLeft();
        imagem = tela->grabWindow(0, inicio.x(), inicio.y(), area.width(), area.height());
    }
    if (imagem.size() != area.size()) {
        imagem = QPixmap(area.size());
        imagem.fill(Qt::black);
    }
    QPainter pintor(&imagem);
    // The program's own windows as they are drawn, not as the screen last showed them: a
    // window that has just closed may still be there, the one below not yet painted again.
    // Main windows first, the smaller ones (wait band, tool windows) over them.
    QWidgetList janelas = QApplication::topLevelWidgets();
    std::stable_partition(janelas.begin(), janelas.end(),
                          [](const QWidget* aJanela) { return aJanela->inherits("QMainWindow"); });
    for (QWidget* janela : janelas) {
        if (janela == this || !janela->isVisible() || janela->isMinimized() ||
            janela->windowModality() != Qt::NonModal) {
            continue;
        }
        pintor.drawPixmap(janela->geometry().topLeft() - area.topLeft(), janela->grab());
    }
    pintor.fillRect(imagem.rect(), QColor(0, 0, 0, cAlfa));
    return imagem;
}

void TfrmFundo::paintEvent(QPaintEvent* aEvento) {
    QWidget::paintEvent(aEvento);
    if (!fImagem.isNull()) {
        QPainter(this).drawPixmap(0, 0, fImagem);
    }
}

TFundoModal::TFundoModal(QObject* aParent) : QObject(aParent) {}

// The curtain is a child of the parent widget or held here; QPointer covers a parent that went first.
TFundoModal::~TFundoModal() = default;

bool TFundoModal::IsModal(const QWidget* aJanela) const {
    return aJanela->isWindow() && aJanela != fFundo && aJanela->windowModality() != Qt::NonModal;
}

bool TFundoModal::IsOutroModalVisivel(const QWidget* aSaindo) const {
    const QWidgetList janelas = QApplication::topLevelWidgets();
    return std::any_of(janelas.cbegin(), janelas.cend(), [this, aSaindo](const QWidget* aJanela) {
        return aJanela != aSaindo && aJanela->isVisible() && IsModal(aJanela);
    });
}

void TFundoModal::doExibirFundo() {
    if (!fFundo) {
        auto* dono = qobject_cast<QWidget*>(parent());
        if (dono) {
            fFundo = new TfrmFundo(dono);
        } else {
            fFundoSemDono = std::make_unique<TfrmFundo>();
            fFundo = fFundoSemDono.get();
        }
    }
    if (!fFundo->isVisible()) {
        fFundo->doPrepararExibicao();
        fFundo->show();
    } else if (fFundo->IsTranslucido()) {
        // A nested modal: the translucent curtain goes over the one below it as well.
        fFundo->AjustarArea();
        fFundo->raise();
    }
    // A nested modal over the darkened picture just opens above everything: the picture
    // would have to be taken again to dim the modal below it too.
}

void TFundoModal::doManterAcimaDoFundo(QWidget* aJanela) {
    QTimer::singleShot(0, aJanela, [aJanela, fundo = fFundo] {
        if (aJanela->isVisible() && fundo && fundo->isVisible()) {
            aJanela->raise();
        }
    });
}

bool TFundoModal::eventFilter(QObject* aObjeto, QEvent* aEvento) {
    const QEvent::Type tipo = aEvento->type();
    if ((tipo == QEvent::Show || tipo == QEvent::Hide) && aObjeto->isWidgetType()) {
        auto* janela = static_cast<QWidget*>(aObjeto);
        if (IsModal(janela)) {
            // Show reaches filters before the window itself appears, so the curtain lands beneath it.
            if (tipo == QEvent::Show) {
                doExibirFundo();
                doManterAcimaDoFundo(janela);
            } else if (fFundo && fFundo->isVisible() && !IsOutroModalVisivel(janela)) {
                fFundo->hide();
            }
        }
    }
    return QObject::eventFilter(aObjeto, aEvento);
}
