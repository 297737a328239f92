#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QEvent;
class QLabel;

// Dark translucent curtain over the work area, shown behind modal windows.
class TfrmFundo : public QWidget {
    Q_OBJECT
public:
    static constexpr int cAlfa = 180; // of 255

    explicit TfrmFundo(QWidget* aParent = nullptr);

    // Covers the primary screen's work area again (it may have changed since the last time).
    void AjustarArea();

private:
    void doMontarTela();

    QLabel* lblMensagem = nullptr;
};

// Application-wide event filter: shows the curtain just before any modal top-level window
// appears and hides it once the last visible modal window is gone.
class TFundoModal : public QObject {
    Q_OBJECT
public:
    // aParent (normally the main window) also owns the curtain when it is a widget.
    explicit TFundoModal(QObject* aParent = nullptr);
    ~TFundoModal() override;

    // The curtain, or nullptr before the first modal window.
    TfrmFundo* Fundo() const { return fFundo; }

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;

private:
    bool IsModal(const QWidget* aJanela) const;
    bool IsOutroModalVisivel(const QWidget* aSaindo) const;
    void doExibirFundo();

    QPointer<TfrmFundo> fFundo;
    std::unique_ptr<TfrmFundo> fFundoSemDono; // only when the parent is not a widget
};
