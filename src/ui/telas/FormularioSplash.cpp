/*
 * Runs the start-up steps behind the splash window. FormActivate walks the bar in steps of ten and
 * calls doExecutarPasso at each position. doExecutarPasso shows the step's text and runs the
 * matching callback from fPassos; positions without a case only move the bar. A failing step goes
 * through doFalha, which paints the label red and, when the failure is fatal, sets fFinalizar so
 * FormActivate stops at once. Every pause goes through doEsperarPasso, which uses the injected
 * esperar first, so tests can record the pauses or skip them.
 */
#include "ui/telas/FormularioSplash.h"

#include "ui/BombaMensagens.h"

#include "core/HelperSystem.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TfrmSplash::TfrmSplash(TPassosSplash aPassos, QWidget* aParent)
    : QDialog(aParent, Qt::FramelessWindowHint | Qt::SplashScreen), fPassos(std::move(aPassos)) {
    setObjectName(QStringLiteral("frmSplash"));
    doMontarTela();
}

void TfrmSplash::doMontarTela() {
    setFixedSize(735, 441);
    setAutoFillBackground(true);
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, QColor(0x1f, 0x2d, 0x3d));
    setPalette(paleta);

    auto* pnlEsquerdo = new QWidget(this);
    pnlEsquerdo->setObjectName(QStringLiteral("pnlEsquerdo"));
    pnlEsquerdo->setStyleSheet(QStringLiteral("#pnlEsquerdo { background-color: #16202b; }"));

    auto* lblTitulo = new QLabel(QStringLiteral("Kardo"), pnlEsquerdo);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->setStyleSheet(QStringLiteral("color: white; font-size: 34pt; font-weight: bold;"));
    auto* lblSubtitulo = new QLabel(QStringLiteral("Nota Fiscal Eletrônica"), pnlEsquerdo);
    lblSubtitulo->setStyleSheet(QStringLiteral("color: #b8c4d0; font-size: 13pt;"));

    ProgressBar = new QProgressBar(pnlEsquerdo);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setFixedHeight(6);
    ProgressBar->setStyleSheet(QStringLiteral("QProgressBar { background: #2c3e50; border: none; }"
                                              "QProgressBar::chunk { background: white; }"));

    Label1 = new QLabel(QStringLiteral("Iniciando ..."), pnlEsquerdo);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: white;"));

    // If the build information cannot be read, the version constant compiled into the program is
    // shown instead.
    QString versao;
    try {
        versao = THelperSystem::doGetBuildInfo();
    } catch (const std::exception&) {
        versao = QStringLiteral(KARDO_VERSAO);
    }
    lblVersao = new QLabel(QStringLiteral("Versão: ") + versao, pnlEsquerdo);
    lblVersao->setObjectName(QStringLiteral("lblVersao"));
    lblVersao->setStyleSheet(QStringLiteral("color: #b8c4d0;"));

    auto* colunaEsquerda = new QVBoxLayout(pnlEsquerdo);
    colunaEsquerda->setContentsMargins(32, 40, 32, 24);
    colunaEsquerda->addWidget(lblTitulo);
    colunaEsquerda->addWidget(lblSubtitulo);
    colunaEsquerda->addStretch(1);
    colunaEsquerda->addWidget(Label1);
    colunaEsquerda->addWidget(ProgressBar);
    colunaEsquerda->addSpacing(12);
    colunaEsquerda->addWidget(lblVersao);

    auto* pnlDireito = new QWidget(this);
    pnlDireito->setObjectName(QStringLiteral("pnlDireito"));
    pnlDireito->setStyleSheet(
        QStringLiteral("#pnlDireito { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                       "stop:0 #2980b9, stop:1 #1f2d3d); }"));

    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);
    linha->addWidget(pnlEsquerdo, 5);
    linha->addWidget(pnlDireito, 4);

    // The window is centred on the primary screen at construction. With no screen, the default
    // position stays.
    if (const QScreen* tela = QGuiApplication::primaryScreen()) {
        move(tela->availableGeometry().center() - rect().center());
    }
}

void TfrmSplash::doEsperar(int aMilisegundos) {
    TBombaMensagens::doEsperar(aMilisegundos);
}

// The injected pause is used first. Without it, a zero-length pause only lets pending events
// through, and any longer pause waits through doEsperar.
void TfrmSplash::doEsperarPasso(int aMilisegundos) {
    if (fPassos.esperar) {
        fPassos.esperar(aMilisegundos);
    } else if (aMilisegundos == 0) {
        TBombaMensagens::doSleepNoFreeze(0);
    } else {
        doEsperar(aMilisegundos);
    }
}

void TfrmSplash::doRepintar() {
    // A splash that is not visible skips the forced synchronous paint.
    if (isVisible()) {
        repaint();
    }
}

void TfrmSplash::doMostrarTexto(const QString& aTexto) {
    Label1->setText(aTexto);
}

void TfrmSplash::doFalha(const QString& aTexto, bool aFatal) {
    // The label takes the red of CorFalha. The 150 ms pause keeps the failure readable. A fatal
    // failure adds the closing text and another 50 ms, and FormActivate ends after this step.
    Label1->setStyleSheet(QStringLiteral("color: %1;").arg(CorFalha.name()));
    doMostrarTexto(aTexto);
    doRepintar();
    doEsperarPasso(150);
    if (aFatal) {
        fFinalizar = true;
        doMostrarTexto(QStringLiteral("Finalizando programa..."));
        doEsperarPasso(50);
    }
}

void TfrmSplash::doExecutarPasso(int aPosicao) {
    switch (aPosicao) {
    case 10:
        doMostrarTexto(QStringLiteral("Iniciando ..."));
        break;
    case 20:
        doMostrarTexto(QStringLiteral("Carregando Emissores ..."));
        if (fPassos.carregarEmissores) {
            try {
                fPassos.carregarEmissores();
            } catch (const std::exception&) {
                doFalha(QStringLiteral("Erro ao carregar Emissores ..."), true);
            }
        }
        break;
    case 60:
        doMostrarTexto(QStringLiteral("Verificando Emissor Padrão ..."));
        if (fPassos.localizarEmissorPadrao) {
            fPassos.localizarEmissorPadrao();
        }
        break;
    case 70:
        doMostrarTexto(QStringLiteral("Verificando Atualizações Online ..."));
        if (fPassos.verificarAtualizacao) {
            try {
                // An exception counts as no update available and is not fatal, so start-up goes on
                // to position 80.
                fPossuiAtualizacao = fPassos.verificarAtualizacao();
            } catch (const std::exception&) {
                fPossuiAtualizacao = false;
                doFalha(QStringLiteral("Erro ao verificar atualizações ..."), false);
            }
        }
        break;
    case 80:
        // The colour goes back to white here, so a red left by a non-fatal failure at 70 lasts
        // only until this step.
        Label1->setStyleSheet(QStringLiteral("color: white;"));
        doMostrarTexto(QStringLiteral("Carregando arquivo INI..."));
        // An empty existeArquivoIni skips the check entirely; only a callback that returns false
        // is fatal.
        if (fPassos.existeArquivoIni && !fPassos.existeArquivoIni()) {
            doFalha(QStringLiteral("Arquivo INI não encontrado ..."), true);
        }
        break;
    case 90:
        if (fPassos.carregarIbpt) {
            try {
                fPassos.carregarIbpt();
                doMostrarTexto(QStringLiteral("Carregando Tabela IBPT ..."));
            } catch (const std::exception&) {
                doFalha(QStringLiteral("Erro ao carregar Tabela IBPT ..."), true);
            }
        }
        break;
    default:
        break;
    }
}

void TfrmSplash::FormActivate() {
    // The window can be activated more than once, but the sequence runs only the first time.
    if (fExecutado) {
        return;
    }
    fExecutado = true;
    int posicao = 0;
    // The increment comes before the step, so the positions are 10, 20, … 110, eleven in all. 110
    // is past the bar's range of 0 to 100: qMin holds the bar at 100, and 110 falls into the
    // default case and runs nothing.
    while (posicao <= 100) {
        posicao += 10;
        fPosicoes << posicao;
        ProgressBar->setValue(qMin(posicao, ProgressBar->maximum()));
        doExecutarPasso(posicao);
        // After a fatal step the method returns without repainting, without the pauses and without
        // the closing 300 ms. IsFinalizar stays true for the caller.
        if (fFinalizar) {
            return;
        }
        doRepintar();
        // The zero pause between positions lets pending events and the repaint through.
        doEsperarPasso(0);
    }
    doMostrarTexto(QStringLiteral("Inicializando o programa..."));
    doRepintar();
    doEsperarPasso(300);
}
