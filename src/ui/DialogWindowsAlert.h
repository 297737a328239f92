#pragma once

#include "core/TipoMensagem.h"
#include "ui/RespostaDialogo.h"

#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;

// The program's one message/question dialog: a borderless band as wide as the
// screen, coloured by the kind of message. Modal; returns which button closed it.
class TfrmWindowsAlert : public QDialog {
    Q_OBJECT
public:
    // Result codes of the dialog (QDialog::done) for each answer.
    static constexpr int mrOk = static_cast<int>(TRespostaDialogo::Ok);
    static constexpr int mrCancel = static_cast<int>(TRespostaDialogo::Cancelar);
    static constexpr int mrYes = static_cast<int>(TRespostaDialogo::Sim);
    static constexpr int mrNo = static_cast<int>(TRespostaDialogo::Nao);

    // The answer of a result code; any other code (a plain reject) is Cancelar.
    static TRespostaDialogo RespostaDe(int aResultado);

    explicit TfrmWindowsAlert(QWidget* aParent = nullptr);
    ~TfrmWindowsAlert() override;

    // AMilisegundos above 0 starts a countdown of that many ticks; the dialog
    // then closes itself with mrOk.
    static TRespostaDialogo doExibeDialog(TTipoMensagem TipoMensagem, const QString& ATitulo,
                                          const QString& AMensagem, int AMilisegundos);
    static TRespostaDialogo doExibeDialogDanger(const QString& ATitulo, const QString& AMensagem);
    static TRespostaDialogo doExibeDialogSuccess(const QString& ATitulo, const QString& AMensagem);
    static TRespostaDialogo doExibeDialogInformation(const QString& ATitulo, const QString& AMensagem);
    static TRespostaDialogo doExibeDialogWarning(const QString& ATitulo, const QString& AMensagem);
    static TRespostaDialogo doExibeConfirmation(const QString& ATitulo, const QString& AMensagem);
    static TRespostaDialogo doExibeConfirmationDanger(const QString& ATitulo, const QString& AMensagem);
    static TRespostaDialogo doExibeConfirmationWarning(const QString& ATitulo, const QString& AMensagem);
    static TRespostaDialogo doExibeConfirmationSuccess(const QString& ATitulo, const QString& AMensagem);

    // The dialog being shown by doExibeDialog, or nullptr.
    static TfrmWindowsAlert* Atual();
    // Tick of the countdown (1000 ms); tests shorten it. 0 or less restores the default.
    static void DefinirIntervaloContagem(int aMilisegundos);

    static QColor CorDoTipo(TTipoMensagem aTipo);
    static bool IsDoisBotoes(TTipoMensagem aTipo);

    // Fills the dialog without showing it (doExibeDialog = Preparar + exec).
    void Preparar(TTipoMensagem aTipo, const QString& aTitulo, const QString& aMensagem, int aMilisegundos);
    QColor Cor() const { return fCor; }
    int ContagemRegressiva() const { return fContagem; }

protected:
    void keyPressEvent(QKeyEvent* aEvento) override;
    void resizeEvent(QResizeEvent* aEvento) override;
    void showEvent(QShowEvent* aEvento) override;
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;

private:
    void MontarTela();
    void ConectarSinais();
    void AplicarCor();
    void PosicionarBotoes();
    void FocarBotao(QPushButton* aBotao);
    void MarcarBotao(QPushButton* aBotao, bool aDestacado);
    void doTickContagem();

    QWidget* pnlTitulo = nullptr;
    QLabel* lblTitulo = nullptr;
    QPlainTextEdit* memMensagem = nullptr;
    QWidget* pnlRodape = nullptr;
    QPushButton* btnConfirmar = nullptr;
    QPushButton* btnCancelar = nullptr;
    QTimer* tmrContagem = nullptr;

    QColor fCor;
    bool fDoisBotoes = false;
    int fContagem = 0;
    QDateTime fFimContagem; // null when there is no countdown
};
