#pragma once

class QTableView;
class TModeloRecordSet;

// Grids over a record set model. An empty record set is one notice row: the
// view spans it over every data column so the notice shows centered across
// the grid. doVincularGrade sets the model on the view and keeps the span in
// step with every reset of the model; doAjustarLinhaVazia redoes it now (for
// screens that lay the grid out themselves after a reset).
void doVincularGrade(QTableView& aGrade, TModeloRecordSet& aModelo);
void doAjustarLinhaVazia(QTableView& aGrade, const TModeloRecordSet& aModelo);
