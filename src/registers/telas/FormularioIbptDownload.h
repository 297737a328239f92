#pragma once

#include "data/IbptMemoria.h"
#include "data/SessaoBanco.h"
#include "registers/AtualizacaoIbpt.h"
#include "ui/Dialogos.h"

#include <QDialog>
#include <QSemaphore>
#include <QString>

#include <functional>
#include <memory>

class QCloseEvent;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QShowEvent;
class QTimer;
class QToolButton;

// What the IBPT screens need from the program.
struct TDependenciasIbpt {
    // The program's session (the consult screen's search).
    TSessaoBancoPtr sessao;
    // Opens a session for the worker thread; called ON the worker thread.
    std::function<TSessaoBancoPtr()> novaSessao;
    // Read on the UI thread when the download starts (server, CA, folder, UF
    // of the current issuer).
    std::function<TAtualizacaoIbpt::TConfiguracao()> configuracao;
    // Puts the new in-memory copy in place; called on the UI thread after a
    // successful run.
    std::function<void(TIbptMemoria&&)> copiaAtualizada;
    // The delay before the run starts (tests use 0).
    int atrasoInicioMs = 2000;
};

// "DOWNLOAD TABELA IBPT": a borderless modal dialog that replaces the IBPT
// table by the file of the update server. Shown, it logs "Iniciando ..." and
// the rows before (lblQtdeAtual); atrasoInicioMs later the run
// (TAtualizacaoIbpt::doExecutar) starts as a task of the global thread pool,
// on a session of its own opened on that thread. Its log lines and progress
// steps reach mmLog and pbProgress through the dialog's thread. Success puts
// the new in-memory copy in place and shows the rows after
// (lblQtdeAtualizada); a failure shows the "ERRO" danger dialog and the dialog
// stays open. The dialog does not close while the run goes on, and its
// destruction waits for the task.
class TfrmIbptDownload final : public QDialog {
    Q_OBJECT
public:
    TfrmIbptDownload(int aQtdeAtual, TDependenciasIbpt aIbpt, std::shared_ptr<iDialogos> aDialogos,
                     QWidget* aParent = nullptr);
    ~TfrmIbptDownload() override;

    bool IsExecutando() const { return fExecutando; }
    // Adds a line to the log memo.
    void doEnviaLog(const QString& aMensagem);

    void reject() override;

Q_SIGNALS:
    // The run ended (with success or not), after its outcome was shown.
    void execucaoTerminada(bool aSucesso);

protected:
    void showEvent(QShowEvent* aEvento) override;
    void closeEvent(QCloseEvent* aEvento) override;

private:
    void doMontarTela();
    void TimerTimer();
    // Starts the run on the thread pool (UI thread).
    void doExecutar();
    // The task's end, on the UI thread.
    void doSucesso(TAtualizacaoIbpt::TResultado& aResultado);
    void doFalha(const QString& aMensagem);
    void doProgresso(int aPosicao, int aMaximo);

    int fQtdeAtual = 0;
    TDependenciasIbpt fIbpt;
    std::shared_ptr<iDialogos> fDialogos;
    bool fExecutando = false;
    bool fIniciado = false;
    bool fTarefaLancada = false;
    // Released by the task when it no longer touches the dialog; shared, so
    // the release never outlives its semaphore.
    std::shared_ptr<QSemaphore> fTarefaLivre;

    QTimer* Timer = nullptr;
    QToolButton* imgFechar = nullptr;
    QLabel* lblQtdeAtual = nullptr;
    QLabel* lblQtdeAtualizada = nullptr;
    QProgressBar* pbProgress = nullptr;
    QPlainTextEdit* mmLog = nullptr;
};
