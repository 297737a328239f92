#include "models/ModeloRecordSet.h"
#include "support/Apoio.h"
#include "ui/GradeRecordSet.h"

#include <QDir>
#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// A grid of invoice items as a screen builds it: a button column, then data.
TEST(Grade, RecordSetVazioMostraOAvisoDaGradeCentralizado) {
    TRecordSet itens;
    itens.DefinirEstrutura({{"ITEM", TTipoCampo::tcInteger},
                            {"DESCRICAO", TTipoCampo::tcString, 120},
                            {"VALOR", TTipoCampo::tcBCD, 0, 2}});
    itens.FieldByName("VALOR").DefinirFormatoExibicao("R$ #,##0.00");
    TModeloRecordSet modelo(itens);
    modelo.doAdicionarBotao("Excluir");
    modelo.doAdicionarColuna({"ITEM", "Item"});
    modelo.doAdicionarColuna({"DESCRICAO", "Descrição"});
    modelo.doAdicionarColuna({"VALOR", "Valor", {}, Qt::AlignRight | Qt::AlignVCenter});
    modelo.DefinirTextoVazio("Nenhum item informado");

    QTableView grade;
    grade.resize(600, 160);
    grade.horizontalHeader()->setStretchLastSection(true);
    grade.setColumnWidth(2, 250);
    doVincularGrade(grade, modelo);
    grade.show();

    // One row, the notice spanning every data column, centered.
    ASSERT_EQ(modelo.rowCount(), 1);
    EXPECT_EQ(grade.columnSpan(0, 1), 3);
    EXPECT_EQ(grade.columnSpan(0, 0), 1);
    const QModelIndex aviso = modelo.index(0, 1);
    EXPECT_EQ(aviso.data().toString(), "Nenhum item informado");
    EXPECT_EQ(aviso.data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::Alignment(Qt::AlignCenter));
    grade.grab().save(QDir(doPastaCapturas()).filePath("grade_vazia.png"));

    // Rows in: the span goes, the rows show with their formats.
    itens.Append();
    itens.FieldByName("ITEM").DefinirValor(1);
    itens.FieldByName("DESCRICAO").DefinirValor("PARAFUSO SEXTAVADO");
    itens.FieldByName("VALOR").DefinirValor(1234.5);
    itens.Post();
    modelo.doAtualizar();
    EXPECT_EQ(grade.columnSpan(0, 1), 1);
    EXPECT_EQ(modelo.index(0, 3).data().toString(), "R$ 1.234,50");
    grade.grab().save(QDir(doPastaCapturas()).filePath("grade_com_item.png"));

    // Emptied again: the notice comes back over the whole row.
    itens.EmptyDataSet();
    modelo.doAtualizar();
    EXPECT_EQ(grade.columnSpan(0, 1), 3);
}

} // namespace
