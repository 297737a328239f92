#include "ui/FormularioFundo.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QScreen>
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
    fFundo->AjustarArea();
    if (fFundo->isVisible()) {
        // A nested modal: keep the curtain under the newest one.
        fFundo->raise();
    } else {
        fFundo->show();
    }
}

bool TFundoModal::eventFilter(QObject* aObjeto, QEvent* aEvento) {
    const QEvent::Type tipo = aEvento->type();
    if ((tipo == QEvent::Show || tipo == QEvent::Hide) && aObjeto->isWidgetType()) {
        const auto* janela = static_cast<QWidget*>(aObjeto);
        if (IsModal(janela)) {
            // Show reaches filters before the window itself appears, so the curtain lands beneath it.
            if (tipo == QEvent::Show) {
                doExibirFundo();
            } else if (fFundo && fFundo->isVisible() && !IsOutroModalVisivel(janela)) {
                fFundo->hide();
            }
        }
    }
    return QObject::eventFilter(aObjeto, aEvento);
}
