#pragma once

#include "support/Apoio.h"
#include "support/BancoEsquemaTeste.h"
#include "support/DialogosFake.h"
#include "ui/FormularioPadraoConsulta.h"

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The control of that objectName on the screen; a missing one fails the test
// and gives nullptr.
template <typename T> T* controle(QWidget& aTela, const char* aNome) {
    auto* c = aTela.findChild<T*>(QString::fromLatin1(aNome));
    EXPECT_NE(c, nullptr) << aNome;
    return c;
}

// A mouse click on the button of that name.
void clicar(QWidget& aTela, const char* aNome);
// Replaces the text of the line edit of that name as typed.
void digitar(QWidget& aTela, const char* aNome, const QString& aTexto);

// Runs aAcao on the modal dialog of type T the next action opens, then closes
// it if it is still open.
template <typename T> void naJanelaModal(const std::function<void(T&)>& aAcao) {
    QTimer::singleShot(0, [aAcao] {
        auto* janela = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(janela, nullptr);
        aAcao(*janela);
        if (janela->isVisible()) {
            janela->reject();
        }
    });
}

// Clicks the row button aLegenda of row aLinha (0-based) of the grid.
void clicarLinha(TfrmPadraoConsulta& aTela, const QString& aLegenda, int aLinha);
// The values of that field in the grid, top to bottom, as shown.
QStringList coluna(TfrmPadraoConsulta& aTela, const QString& aCampo);

// A screen test on a database of its own with every table and the delivered
// rows, with a session on it (fSessao, fDados), and a scripted dialog service.
class TTesteTelasBanco : public TTesteBancoEsquema {
protected:
    void SetUp() override;

    std::shared_ptr<TDialogosFake> fDialogos;
};
