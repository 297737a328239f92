/*
 * Keeps the empty-state notice row of a record set grid spanned across its data columns, either
 * now or after every model reset.
 */
#include "ui/GradeRecordSet.h"

#include "models/ModeloRecordSet.h"

#include <QTableView>

void doAjustarLinhaVazia(QTableView& aGrade, const TModeloRecordSet& aModelo) {
    aGrade.clearSpans();
    const int botoes = aModelo.QuantidadeBotoes();
    const int colunas = aModelo.columnCount() - botoes;
    // The span needs at least two data columns: with 2 buttons and 5 columns it starts at column 2
    // and is 3 wide.
    if (aModelo.IsVazio() && colunas > 1) {
        aGrade.setSpan(0, botoes, 1, colunas);
    }
}

void doVincularGrade(QTableView& aGrade, TModeloRecordSet& aModelo) {
    aGrade.setModel(&aModelo);
    QObject::connect(&aModelo, &QAbstractItemModel::modelReset, &aGrade,
                     [&aGrade, &aModelo] { doAjustarLinhaVazia(aGrade, aModelo); });
    doAjustarLinhaVazia(aGrade, aModelo);
}
