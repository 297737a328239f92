#pragma once

#include "data/RecordSet.h"
#include "models/ModeloRecordSet.h"

#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QTableView;
class QWidget;

// A search box with its drop-down grid, for choosing a row by keyboard:
// - typing a non-empty text searches and shows the grid exactly when it has
//   rows (an emptied box hides it);
// - a double click on the box hides the shown grid, or searches with an empty
//   text (the first rows) and shows it;
// - Down or Enter in the box moves into the shown grid (Enter is swallowed
//   while it is hidden);
// - in the grid, Esc hides it and returns to the box, Up on the first row
//   returns to the box, Enter or a double click chooses the current row.
// Choosing positions the record set on that row and emits escolhido; the
// owner copies what it needs and hides the grid (doExibir(false)). Search
// errors hide the grid and are emitted as erro.
class TPesquisaGrade final : public QObject {
    Q_OBJECT
public:
    using TPesquisar = std::function<void(const QString& aTermo, TRecordSet& aRegistros)>;

    struct TOpcoes {
        QString NomeGrade;       // objectName of the grid
        int LarguraMinima = 520; // the grid is at least this wide, or as wide as the box
        int Altura = 250;
        // Widths of the first columns (the last one stretches).
        QList<int> LargurasColunas;
    };

    // aJanela holds the grid, above its other children, below the box.
    TPesquisaGrade(QLineEdit* aCaixa, QWidget* aJanela, TRecordSet& aRegistros,
                   const QList<TModeloRecordSet::TColuna>& aColunas, TPesquisar aPesquisar, TOpcoes aOpcoes);
    ~TPesquisaGrade() override;

    QTableView* Grade() const { return fGrade; }
    TModeloRecordSet& Modelo() { return *fModelo; }

    void doPesquisar(const QString& aTermo);
    void doExibir(bool aExibir);
    // Positions the record set on the grid's current row; false when there is none.
    bool IsLinhaEscolhida();

Q_SIGNALS:
    void escolhido();
    void erro(const QString& aMensagem);

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;

private:
    void doEscolher();

    QPointer<QLineEdit> fCaixa;
    QWidget* fJanela;
    TRecordSet& fRegistros;
    TPesquisar fPesquisar;
    TOpcoes fOpcoes;
    std::unique_ptr<TModeloRecordSet> fModelo;
    QTableView* fGrade = nullptr;
};
