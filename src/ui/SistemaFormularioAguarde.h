#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

// Small white spinner: twelve spokes, the brightest one moving round on a timer.
class TIndicadorAtividade : public QWidget {
    Q_OBJECT
public:
    explicit TIndicadorAtividade(QWidget* aParent = nullptr);
    void Iniciar();
    void Parar();

protected:
    void paintEvent(QPaintEvent* aEvento) override;

private:
    QTimer* fTimer = nullptr;
    int fPasso = 0;
};

// The non-modal "please wait" band shown while a long operation runs on the
// interface thread. One instance for the whole program, hidden between uses.
class TfrmAguarde : public QWidget {
    Q_OBJECT
public:
    explicit TfrmAguarde(QWidget* aParent = nullptr);

    // The shared instance. Created on first use (the application's widgets must
    // exist by then) and deleted when the application quits.
    static TfrmAguarde* Instancia();

    // Shows the band with AMessage ("Processando ..." when empty) without blocking.
    static void AguardeProcessamento(const QString& AMessage);
    static void Fechar();
    // Keeps the interface painted: n+1 rounds of a 1 ms sleep plus pending events,
    // n = aSegundo * 1000, or 30 when aSegundo is 0.
    static void SleepNoFreeze(int aSegundo);

protected:
    void showEvent(QShowEvent* aEvento) override;
    void hideEvent(QHideEvent* aEvento) override;

private:
    void MontarTela();
    void Centralizar();

    TIndicadorAtividade* aniIndicador = nullptr;
    QLabel* lblTitulo = nullptr;
    QLabel* lblMensagem = nullptr;
};
