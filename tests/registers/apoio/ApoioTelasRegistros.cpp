/*
 * Test helpers that drive screens through QTest by objectName: clicking buttons, typing into line
 * edits, clicking a row's button in a search grid and reading a column from the search model. They
 * also set up the screen fixture, adding a fresh dialog fake after the schema. clicar and digitar
 * do nothing when controle finds no control.
 */
#include "registers/apoio/ApoioTelasRegistros.h"
#include "support/Apoio.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

void clicar(QWidget& aTela, const char* aNome) {
    if (auto* botao = controle<QAbstractButton>(aTela, aNome)) {
        QTest::mouseClick(botao, Qt::LeftButton);
    }
}

void digitar(QWidget& aTela, const char* aNome, const QString& aTexto) {
    if (auto* editor = controle<QLineEdit>(aTela, aNome)) {
        editor->clear();
        // Key events exist for ASCII only; accented text goes in as a paste.
        bool ascii = true;
        // Any character at or above 128 sends the whole text through insert: "praça da sé" is
        // pasted, "rua digitada" is keyed.
        for (QChar c : aTexto) {
            ascii = ascii && c.unicode() < 128;
        }
        if (ascii) {
            QTest::keyClicks(editor, aTexto);
        } else {
            editor->insert(aTexto);
        }
    }
}

// Rows count in model order. The legend picks the button column, and scrolling first makes the
// cell's rectangle valid before its centre is clicked.
void clicarLinha(TfrmPadraoConsulta& aTela, const QString& aLegenda, int aLinha) {
    QTableView* grade = aTela.Grade();
    const QModelIndex indice = grade->model()->index(aLinha, aTela.Modelo().ColunaBotao(aLegenda));
    grade->scrollTo(indice);
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, grade->visualRect(indice).center());
}

// Returns each row's displayed value, e.g. keys already padded as "000041".
QStringList coluna(TfrmPadraoConsulta& aTela, const QString& aCampo) {
    QStringList valores;
    const int c = aTela.Modelo().ColunaCampo(aCampo);
    for (int i = 0; i < aTela.Modelo().rowCount(); ++i) {
        valores.append(aTela.Modelo().data(aTela.Modelo().index(i, c)).toString());
    }
    return valores;
}

void TTesteTelasBanco::SetUp() {
    // The schema is set up first, then a new fake is created, so each test starts with no recorded
    // calls and no queued answers.
    TTesteBancoEsquema::SetUp();
    fDialogos = std::make_shared<TDialogosFake>();
}
