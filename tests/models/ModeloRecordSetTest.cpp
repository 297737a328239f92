/*
 * Checks how the grid model shows a record set. The fixture builds a four-field record set with
 * display formats, adds two button columns ahead of four field columns (TIPO through a converter),
 * and offers helpers that append posted rows and read a cell's text for a role. Tests that add
 * rows or change the filter call doAtualizar before reading counts and texts. They cover the
 * empty-grid notice, filtering, pt-BR number and date formats, the edit buffer and the row-colour
 * hook.
 */
#include "models/ModeloRecordSet.h"

#include <QBrush>
#include <QDate>

#include <gtest/gtest.h>

namespace {

class ModeloRecordSet : public ::testing::Test {
protected:
    void SetUp() override {
        fRs.DefinirEstrutura({{"ID", TTipoCampo::tcInteger},
                              {"VALOR", TTipoCampo::tcFloat},
                              {"DATA", TTipoCampo::tcDate},
                              {"TIPO", TTipoCampo::tcString, 1}});
        fRs.FieldByName("ID").DefinirFormatoExibicao("000000");
        fRs.FieldByName("VALOR").DefinirFormatoExibicao("#0.00");
        // Buttons are added first and take columns 0 and 1, so the fields land at 2 to 5 (ID 2,
        // VALOR 3, DATA 4, TIPO 5), the indices texto and ColunaCampo use below.
        fModelo.doAdicionarBotao("Editar");
        fModelo.doAdicionarBotao("Excluir");
        fModelo.doAdicionarColuna({"ID", "Código"});
        fModelo.doAdicionarColuna({"VALOR", "Valor"});
        fModelo.doAdicionarColuna({"DATA", "Data"});
        // The stored "E" becomes ENTRADA and any other value becomes SAÍDA.
        fModelo.doAdicionarColuna({"TIPO", "Entrada/Saída", [](const QVariant& v) {
                                       return v.toString() == "E" ? "ENTRADA" : "SAÍDA";
                                   }});
    }

    void linha(int aId, double aValor, QDate aData, const char* aTipo) {
        fRs.Append();
        fRs.FieldByName("ID").DefinirValor(aId);
        fRs.FieldByName("VALOR").DefinirValor(aValor);
        fRs.FieldByName("DATA").DefinirValor(aData);
        fRs.FieldByName("TIPO").DefinirValor(QString::fromLatin1(aTipo));
        fRs.Post();
    }

    QString texto(int aLinha, int aColuna, int aPapel = Qt::DisplayRole) {
        return fModelo.data(fModelo.index(aLinha, aColuna), aPapel).toString();
    }

    TRecordSet fRs;
    // fModelo is built from fRs, and members are constructed in declaration order, so fRs already
    // exists when the model receives it.
    TModeloRecordSet fModelo{fRs};
};

TEST_F(ModeloRecordSet, VazioMostraAvisoNumaLinhaSemSelecao) {
    EXPECT_EQ(fModelo.rowCount(), 1);
    EXPECT_EQ(fModelo.columnCount(), 6);
    EXPECT_EQ(texto(0, 2), "Não existem registros");
    EXPECT_EQ(texto(0, 0), "");
    EXPECT_FALSE(fModelo.flags(fModelo.index(0, 2)) & Qt::ItemIsSelectable);
    EXPECT_EQ(fModelo.headerData(0, Qt::Horizontal).toString(), "Editar");
    EXPECT_EQ(fModelo.headerData(5, Qt::Horizontal).toString(), "Entrada/Saída");
}

TEST_F(ModeloRecordSet, AvisoDeVazioDaGradeCentralizado) {
    // The replacement notice shows in the first field column, centred, and gives way to the data
    // once a row exists and the model is refreshed.
    fModelo.DefinirTextoVazio("Nenhum item informado");
    EXPECT_EQ(texto(0, 2), "Nenhum item informado");
    EXPECT_EQ(fModelo.data(fModelo.index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::Alignment(Qt::AlignCenter));
    linha(1, 1, QDate(2026, 1, 1), "E");
    fModelo.doAtualizar();
    EXPECT_EQ(texto(0, 2), "000001");
}

TEST_F(ModeloRecordSet, LinhasFiltradasEFormatoComSimbolo) {
    // A prefix and a thousands group: 1234.56 shows as R$ 1.234,56 with pt-BR separators.
    fRs.FieldByName("VALOR").DefinirFormatoExibicao("R$ #,##0.00");
    linha(1, 1234.56, QDate(2026, 1, 1), "E");
    linha(2, 4.5, QDate(2026, 1, 2), "S");
    linha(3, 7, QDate(2026, 1, 3), "E");
    fRs.DefinirFiltro("TIPO", "E");
    fModelo.doAtualizar();
    ASSERT_EQ(fModelo.rowCount(), 2);
    EXPECT_EQ(texto(0, 3), "R$ 1.234,56");
    EXPECT_EQ(texto(1, 2), "000003");
    EXPECT_EQ(texto(1, 3), "R$ 7,00");
    // While a row is edited the other rows keep their formats.
    fRs.Edit();
    EXPECT_EQ(texto(1, 3), "R$ 7,00");
    fRs.Cancel();
    fRs.DefinirFiltro("TIPO", "X");
    fModelo.doAtualizar();
    EXPECT_TRUE(fModelo.IsVazio());
    EXPECT_EQ(texto(0, 2), "Não existem registros");
}

TEST_F(ModeloRecordSet, FormatosPtBrEValorBrutoNaEdicao) {
    // 0.456 with #0.00 rounds to 0,46, and 1234.5 with no group in the format gives 1234,50.
    linha(7, 1234.5, QDate(2026, 3, 9), "E");
    linha(12, 0.456, QDate(2025, 12, 31), "S");
    fRs.First();
    fModelo.doAtualizar();
    ASSERT_EQ(fModelo.rowCount(), 2);
    // Rows other than the current one get the same formats.
    EXPECT_EQ(texto(1, 2), "000012");
    EXPECT_EQ(texto(1, 3), "0,46");
    EXPECT_EQ(texto(1, 4), "31/12/2025");
    EXPECT_EQ(texto(1, 5), "SAÍDA");
    EXPECT_EQ(texto(0, 2), "000007");
    EXPECT_EQ(texto(0, 3), "1234,50");
    EXPECT_EQ(texto(0, 5), "ENTRADA");
    EXPECT_EQ(fModelo.data(fModelo.index(0, 3), Qt::EditRole).toDouble(), 1234.5);
    EXPECT_EQ(texto(1, 0), "Editar");
    EXPECT_EQ(texto(1, 1), "Excluir");
    // Reading the rows leaves the cursor where it was.
    EXPECT_EQ(fRs.RecNo(), 1);

    // While the current row is edited, the grid shows the edit buffer there
    // and the stored values elsewhere.
    fRs.Edit();
    // No refresh here: the edited row shows the buffered 2.0 as 2,00 at once, while row 1 still
    // reads its stored values.
    fRs.FieldByName("VALOR").DefinirValor(2.0);
    EXPECT_EQ(texto(0, 3), "2,00");
    EXPECT_EQ(texto(1, 3), "0,46");
    EXPECT_EQ(texto(1, 2), "000012");
    EXPECT_EQ(texto(1, 4), "31/12/2025");
}

TEST_F(ModeloRecordSet, CorDaLinhaPeloGancho) {
    linha(1, 1, QDate(2026, 1, 1), "E");
    linha(2, 1, QDate(2026, 1, 1), "S");
    fModelo.DefinirCorLinha([this](int aLinha) -> std::optional<QColor> {
        if (fRs.ValorNaLinha(aLinha, fRs.FieldByName("TIPO").Indice()).toString() == "S") {
            return QColor(255, 200, 200);
        }
        return std::nullopt;
    });
    EXPECT_FALSE(fModelo.data(fModelo.index(0, 2), Qt::BackgroundRole).isValid());
    EXPECT_EQ(fModelo.data(fModelo.index(1, 2), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(255, 200, 200));
    // Excluir is the second button, so column 1; the field lookup ignores case, as "tipo" finds
    // TIPO at column 5.
    EXPECT_EQ(fModelo.ColunaBotao("Excluir"), 1);
    EXPECT_EQ(fModelo.ColunaCampo("tipo"), 5);
}

} // namespace
