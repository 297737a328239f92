#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;

// What the splash runs at each position of its bar. An empty step is not
// available in this build: its position only advances the bar.
struct TPassosSplash {
    std::function<void()> carregarEmissores;      // 20, fatal
    std::function<void()> localizarEmissorPadrao; // 60
    std::function<bool()> verificarAtualizacao;   // 70, not fatal; true = newer version
    std::function<bool()> existeArquivoIni;       // 80, fatal when false
    std::function<void()> carregarIbpt;           // 90, fatal
    // Pauses the given milliseconds keeping the window painted.
    std::function<void(int aMilisegundos)> esperar;
};

// Start-up window: loads what the program needs before the main window,
// showing each step on its bar and label.
class TfrmSplash : public QDialog {
    Q_OBJECT
public:
    static inline const QColor CorFalha{255, 0, 0};

    explicit TfrmSplash(TPassosSplash aPassos, QWidget* aParent = nullptr);

    // The whole start-up sequence (run when the window is first activated).
    void FormActivate();

    // A fatal step failed: the program must end without its main window.
    bool IsFinalizar() const { return fFinalizar; }
    // Result of the online update check (false when it failed or is unavailable).
    bool IsPossuiAtualizacao() const { return fPossuiAtualizacao; }
    // Positions the bar went through, in order (10, 20, ...).
    const QList<int>& PosicoesVisitadas() const { return fPosicoes; }

    // Pauses keeping the interface painted.
    static void doEsperar(int aMilisegundos);

private:
    void doMontarTela();
    void doExecutarPasso(int aPosicao);
    // Shows a failure; a fatal one ends the sequence.
    void doFalha(const QString& aTexto, bool aFatal);
    void doMostrarTexto(const QString& aTexto);
    void doRepintar();
    void doEsperarPasso(int aMilisegundos);

    TPassosSplash fPassos;
    bool fFinalizar = false;
    bool fPossuiAtualizacao = false;
    bool fExecutado = false;
    QList<int> fPosicoes;

    QProgressBar* ProgressBar = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblVersao = nullptr;
};
