#pragma once

#include "core/TipoMensagem.h"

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
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;
    static constexpr int mrYes = 6;
    static constexpr int mrNo = 7;

    explicit TfrmWindowsAlert(QWidget* aParent = nullptr);
    ~TfrmWindowsAlert() override;

    // AMilisegundos above 0 starts a countdown of that many ticks; the dialog
    // then closes itself with mrOk.
    static int doExibeDialog(TTipoMensagem TipoMensagem, const QString& ATitulo, const QString& AMensagem,
                             int AMilisegundos);
    static int doExibeDialogDanger(const QString& ATitulo, const QString& AMensagem);
    static int doExibeDialogSuccess(const QString& ATitulo, const QString& AMensagem);
    static int doExibeDialogInformation(const QString& ATitulo, const QString& AMensagem);
    static int doExibeDialogWarning(const QString& ATitulo, const QString& AMensagem);
    static int doExibeConfirmation(const QString& ATitulo, const QString& AMensagem);
    static int doExibeConfirmationDanger(const QString& ATitulo, const QString& AMensagem);
    static int doExibeConfirmationWarning(const QString& ATitulo, const QString& AMensagem);
    static int doExibeConfirmationSuccess(const QString& ATitulo, const QString& AMensagem);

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
