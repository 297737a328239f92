/*
 * Drives one IBPT update per dialog through three flags. fIniciado lets only the first show start
 * the delay timer, fTarefaLancada keeps a second task from ever starting, and fExecutando blocks
 * closing while the task runs. The task runs on the global thread pool and reaches the dialog only
 * through queued calls, ending in doSucesso or doFalha on the UI thread. It releases the shared
 * semaphore after its last post, and the destructor waits for that release. A configuration error
 * found before the launch ends in doFalha with no task, so nothing is waited for.
 */
#include "registers/telas/FormularioIbptDownload.h"

#include "core/Erro.h"
#include "ui/FaixaTitulo.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QShowEvent>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// "00": at least two digits.
QString doTextoQuantidade(qsizetype aQuantidade) {
    // Pads to width 2 with zeros: 5 gives "05", while 1234 stays "1234".
    return QStringLiteral("%1").arg(aQuantidade, 2, 10, QLatin1Char('0'));
}

} // namespace

// The semaphore starts with no permits, so the destructor's acquire can only return after the
// task's release.
TfrmIbptDownload::TfrmIbptDownload(int aQtdeAtual, TDependenciasIbpt aIbpt,
                                   std::shared_ptr<iDialogos> aDialogos, QWidget* aParent)
    : QDialog(aParent), fQtdeAtual(aQtdeAtual), fIbpt(std::move(aIbpt)), fDialogos(std::move(aDialogos)),
      fTarefaLivre(std::make_shared<QSemaphore>()) {
    doMontarTela();
}

TfrmIbptDownload::~TfrmIbptDownload() {
    // The task posts to this dialog until it says it is done; what it posted
    // afterwards dies with the dialog, unseen.
    if (fTarefaLancada) {
        // This blocks the UI thread until the task calls release. A dialog that never launched a
        // task skips the wait.
        fTarefaLivre->acquire();
    }
}

void TfrmIbptDownload::doMontarTela() {
    setObjectName(QStringLiteral("frmIbptDownload"));
    setWindowTitle(QStringLiteral("DOWNLOAD TABELA IBPT"));
    // The window is frameless, so the TFaixaTitulo strip and its close button take the place of
    // the window frame.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    resize(620, 440);
    setStyleSheet(QStringLiteral("TfrmIbptDownload { background-color: #f4f6f8; border: 1px solid #2b4a6f; }"
                                 " QLabel#lblQtdeAtual, QLabel#lblQtdeAtualizada { font-weight: bold; }"));

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(1, 1, 1, 1);
    principal->setSpacing(0);

    auto* faixa = new TFaixaTitulo(QStringLiteral("DOWNLOAD TABELA IBPT"), this);
    // The strip's close button is wired to reject at the end of this method.
    imgFechar = faixa->Fechar();
    principal->addWidget(faixa);

    auto* conteudo = new QWidget(this);
    conteudo->setObjectName(QStringLiteral("pnlConteudo"));
    auto* grade = new QGridLayout(conteudo);
    grade->setContentsMargins(20, 16, 20, 16);
    grade->setHorizontalSpacing(8);
    grade->setVerticalSpacing(8);

    lblQtdeAtual = new QLabel(conteudo);
    lblQtdeAtual->setObjectName(QStringLiteral("lblQtdeAtual"));
    lblQtdeAtualizada = new QLabel(conteudo);
    lblQtdeAtualizada->setObjectName(QStringLiteral("lblQtdeAtualizada"));
    for (QLabel* quantidade : {lblQtdeAtual, lblQtdeAtualizada}) {
        quantidade->setMinimumWidth(90);
    }
    grade->addWidget(new QLabel(QStringLiteral("Qtde Atual: "), conteudo), 0, 0);
    grade->addWidget(lblQtdeAtual, 0, 1);
    grade->addWidget(new QLabel(QStringLiteral("Qtde Atualizada: "), conteudo), 0, 3);
    grade->addWidget(lblQtdeAtualizada, 0, 4);
    // Columns 2 and 5 stretch, which pushes each label and count pair to the left of its half.
    grade->setColumnStretch(2, 1);
    grade->setColumnStretch(5, 1);

    pbProgress = new QProgressBar(conteudo);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    // The range is 0 to 100 until the first progress event sets the task's own maximum.
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    grade->addWidget(pbProgress, 1, 0, 1, 6);

    mmLog = new QPlainTextEdit(conteudo);
    mmLog->setObjectName(QStringLiteral("mmLog"));
    mmLog->setReadOnly(true);
    mmLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    grade->addWidget(mmLog, 2, 0, 1, 6);
    grade->setRowStretch(2, 1);
    principal->addWidget(conteudo, 1);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    // Single shot, so the run is started once after the delay and not again.
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, &TfrmIbptDownload::TimerTimer);
    connect(imgFechar, &QToolButton::clicked, this, &TfrmIbptDownload::reject);
}

void TfrmIbptDownload::doEnviaLog(const QString& aMensagem) {
    mmLog->appendPlainText(aMensagem);
}

// The setup runs on the first show only; a dialog hidden and shown again neither relogs nor
// restarts the timer.
void TfrmIbptDownload::showEvent(QShowEvent* aEvento) {
    QDialog::showEvent(aEvento);
    if (fIniciado) {
        return;
    }
    fIniciado = true;
    doEnviaLog(QStringLiteral("Iniciando ..."));
    lblQtdeAtual->setText(doTextoQuantidade(fQtdeAtual));
    // A negative delay is clamped to 0. With 0, the timer still fires from the event loop after
    // the dialog is shown.
    Timer->start(qMax(0, fIbpt.atrasoInicioMs));
}

// While the task runs, Escape and the close button only log a waiting line. Otherwise the pending
// timer is stopped, so a dialog closed during the delay never starts the run.
void TfrmIbptDownload::reject() {
    if (fExecutando) {
        doEnviaLog(QStringLiteral("Aguarde o término da atualização ..."));
        return;
    }
    Timer->stop();
    QDialog::reject();
}

// A window close follows the same rule: the event is ignored while the task runs.
void TfrmIbptDownload::closeEvent(QCloseEvent* aEvento) {
    if (fExecutando) {
        aEvento->ignore();
        doEnviaLog(QStringLiteral("Aguarde o término da atualização ..."));
        return;
    }
    Timer->stop();
    QDialog::closeEvent(aEvento);
}

void TfrmIbptDownload::TimerTimer() {
    // If the timer fires after the dialog was hidden, the run never starts.
    if (isVisible()) {
        doExecutar();
    }
}

void TfrmIbptDownload::doExecutar() {
    // fTarefaLancada is never cleared, so a dialog launches at most one task, even after a
    // failure.
    if (fExecutando || fTarefaLancada) {
        return;
    }
    pbProgress->setValue(0);
    TAtualizacaoIbpt::TConfiguracao configuracao;
    try {
        // Both callbacks are needed: configuracao is read here on the UI thread, and novaSessao is
        // called later on the worker.
        if (!fIbpt.configuracao || !fIbpt.novaSessao) {
            throw EKardoException(QStringLiteral("Atualização da tabela IBPT não configurada !"));
        }
        configuracao = fIbpt.configuracao();
    } catch (const std::exception& e) {
        doEnviaLog(doMensagemDe(e));
        doFalha(doMensagemDe(e));
        return;
    }

    // These flags are set only after the configuration is read. A configuration error therefore
    // leaves the dialog closable and the destructor with no wait.
    fExecutando = true;
    fTarefaLancada = true;
    // The task holds this raw pointer, and the destructor waits for the semaphore, so the dialog
    // outlives every line the task runs.
    TfrmIbptDownload* dialogo = this;
    // Every event goes to the dialog's thread; a call posted to a dialog
    // already destroyed is dropped by Qt.
    const auto naTela = [dialogo](std::function<void()> aAcao) {
        QMetaObject::invokeMethod(dialogo, std::move(aAcao), Qt::QueuedConnection);
    };
    TAtualizacaoIbpt::TEventos eventos;
    eventos.log = [dialogo, naTela](const QString& aMensagem) {
        naTela([dialogo, aMensagem] { dialogo->doEnviaLog(aMensagem); });
    };
    eventos.progresso = [dialogo, naTela](int aPosicao, int aMaximo) {
        naTela([dialogo, aPosicao, aMaximo] { dialogo->doProgresso(aPosicao, aMaximo); });
    };

    // Everything the task uses is captured by copy, including novaSessao and the semaphore's
    // shared_ptr, so the task reads no member of the dialog.
    QThreadPool::globalInstance()->start([dialogo, naTela, eventos, configuracao,
                                          novaSessao = fIbpt.novaSessao, livre = fTarefaLivre]() mutable {
        // A null resultado tells the final call that the run failed; erro then carries the
        // message.
        auto resultado = std::make_shared<TAtualizacaoIbpt::TResultado>();
        QString erro;
        try {
            // The session is opened, used and dropped on this thread: a
            // database connection belongs to the thread that opened it.
            TSessaoBancoPtr sessao;
            try {
                sessao = novaSessao();
                if (!sessao) {
                    throw EKardoException(QStringLiteral("Sessão do banco de dados não disponível !"));
                }
            } catch (const std::exception& e) {
                // Not the update's own failure: nobody logged it yet.
                eventos.log(doMensagemDe(e));
                throw;
            }
            TAtualizacaoIbpt atualizacao(sessao, std::move(configuracao), eventos);
            *resultado = atualizacao.doExecutar();
        } catch (const std::exception& e) {
            erro = doMensagemDe(e);
            // Both catch paths drop the result, so the final call goes to doFalha.
            resultado.reset();
        } catch (...) {
            erro = QStringLiteral("Erro desconhecido na atualização da tabela IBPT !");
            eventos.log(erro);
            resultado.reset();
        }
        // The outcome is posted before the release below, so the task's last use of dialogo
        // happens while the destructor still waits.
        naTela([dialogo, resultado, erro] {
            if (resultado) {
                dialogo->doSucesso(*resultado);
            } else {
                dialogo->doFalha(erro);
            }
        });
        livre->release();
    });
}

void TfrmIbptDownload::doProgresso(int aPosicao, int aMaximo) {
    // The maximum changes only when it differs, clamped at 0. For example, (30, 120) sets the
    // maximum to 120 and shows 25%.
    if (pbProgress->maximum() != aMaximo) {
        pbProgress->setMaximum(qMax(0, aMaximo));
    }
    pbProgress->setValue(aPosicao);
}

void TfrmIbptDownload::doSucesso(TAtualizacaoIbpt::TResultado& aResultado) {
    // The flag is cleared first, so the dialog can close even if the handoff below fails.
    fExecutando = false;
    lblQtdeAtualizada->setText(doTextoQuantidade(aResultado.Quantidade));
    try {
        // Without a copiaAtualizada callback, the new copy is dropped and the run still counts as
        // a success.
        if (fIbpt.copiaAtualizada) {
            fIbpt.copiaAtualizada(std::move(aResultado.Copia));
        }
    } catch (const std::exception& e) {
        doEnviaLog(doMensagemDe(e));
        // A failing handoff turns the run into a failure: the danger dialog appears and
        // execucaoTerminada carries false, although lblQtdeAtualizada already shows the new count.
        doFalha(doMensagemDe(e));
        return;
    }
    Q_EMIT execucaoTerminada(true);
}

void TfrmIbptDownload::doFalha(const QString& aMensagem) {
    fExecutando = false;
    // Without dialogs no message is shown, but the signal still fires.
    if (fDialogos) {
        fDialogos->doExibeDialogDanger(QStringLiteral("ERRO"), aMensagem);
    }
    Q_EMIT execucaoTerminada(false);
}
