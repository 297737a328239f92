#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>

class QEvent;
class QLabel;
class QPaintEvent;

// Dark curtain over the work area, shown behind modal windows. Where a
// compositing manager blends windows it is a black window drawn at cAlfa
// opacity. Without one (X11 with no compositor: lightweight desktops, remote
// sessions, Xvfb) opacity is ignored and a black window would hide the whole
// screen: the curtain then shows a picture of the screen taken just before,
// darkened by the same amount, at full opacity.
class TfrmFundo : public QWidget {
    Q_OBJECT
public:
    static constexpr int cAlfa = 180; // of 255

    explicit TfrmFundo(QWidget* aParent = nullptr);

    // Covers the primary screen's work area again (it may have changed since the last time).
    void AjustarArea();
    // Area and look for the next showing: asks whether windows are composed now and,
    // when they are not, takes the darkened picture of the screen.
    void doPrepararExibicao();

    // The curtain is drawn translucent by the compositor (false: the darkened picture).
    bool IsTranslucido() const { return fImagem.isNull(); }
    const QPixmap& Imagem() const { return fImagem; }

protected:
    void paintEvent(QPaintEvent* aEvento) override;

private:
    void doMontarTela();
    // The screen under the curtain as it looks now, darkened.
    QPixmap doCapturarTela() const;

    QLabel* lblMensagem = nullptr;
    QPixmap fImagem;
};

// Application-wide event filter: shows the curtain just before any modal top-level window
// appears, keeps the modal window above it and hides it once the last visible modal window
// is gone.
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
    // Raises the modal window over the curtain once it is on screen: without a window
    // manager nothing else keeps the two in order.
    void doManterAcimaDoFundo(QWidget* aJanela);

    QPointer<TfrmFundo> fFundo;
    std::unique_ptr<TfrmFundo> fFundoSemDono; // only when the parent is not a widget
};
