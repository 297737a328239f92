/*
 * Tests TVinculoRegistro, which ties Qt editors to fields of the current row of a TRecordSet: it
 * shows the row in each widget, writes each edit straight back to its field, and applies the
 * configured text case. The fixture posts and accepts one row, then binds one widget of each kind,
 * so tests start in navigation state with known original values. Editing any widget puts the
 * record set in edit state, and Cancel restores the accepted values. Bind errors name the field,
 * and a bad value typed at run time is reported by signal instead.
 */
#include "ui/VinculoRegistro.h"

#include "support/MensagemErro.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// One row with a field of each kind the register screens edit.
class VinculoRegistro : public ::testing::Test {
protected:
    // Posting and then accepting makes these values the originals, with the set in navigation
    // state. OBS is left null, so the memo starts empty.
    void SetUp() override {
        fRs.DefinirEstrutura({{"NOME", TTipoCampo::tcString, 40},
                              {"OBS", TTipoCampo::tcString, 200},
                              {"UF", TTipoCampo::tcString, 2},
                              {"ATIVO", TTipoCampo::tcInteger},
                              {"QTDE", TTipoCampo::tcInteger},
                              {"PRECO", TTipoCampo::tcFloat},
                              {"DATA", TTipoCampo::tcDate},
                              {"TIPO", TTipoCampo::tcString, 1}});
        fRs.Append();
        fRs.FieldByName("NOME").DefinirValor("ANA");
        fRs.FieldByName("UF").DefinirValor("SP");
        fRs.FieldByName("ATIVO").DefinirValor(1);
        fRs.FieldByName("QTDE").DefinirValor(3);
        fRs.FieldByName("PRECO").DefinirValor(2.5);
        fRs.FieldByName("DATA").DefinirValor(QDate(2026, 1, 2));
        fRs.FieldByName("TIPO").DefinirValor("S");
        fRs.Post();
        fRs.AceitarAlteracoes();

        // The items exist before binding, because binding shows the row at once and UF "SP"
        // selects the item whose data is "SP".
        fUf->addItem("São Paulo", "SP");
        fUf->addItem("Minas Gerais", "MG");
        fQtde->setRange(0, 100);
        fPreco->setRange(0, 100);
        // Both text boxes are bound in upper case.
        fVinculo.doVincular(fNome, "NOME", {TCaixaTexto::Maiusculas, 1, 0});
        fVinculo.doVincular(fObs, "OBS", {TCaixaTexto::Maiusculas, 1, 0});
        fVinculo.doVincular(fUf, "UF");
        fVinculo.doVincular(fAtivo, "ATIVO");
        fVinculo.doVincular(fQtde, "QTDE");
        fVinculo.doVincular(fPreco, "PRECO");
        fVinculo.doVincular(fData, "DATA");
        // The radio buttons map by position: fEntrada to "E", fSaida to "S".
        fVinculo.doVincularOpcoes({fEntrada, fSaida}, {"E", "S"}, "TIPO");
    }

    // Declared before fVinculo, which takes it by reference, so it is constructed first. fTela
    // comes before the widgets parented to it, and deleting it deletes them.
    TRecordSet fRs;
    TVinculoRegistro fVinculo{fRs};
    QWidget fTela;
    QLineEdit* fNome = new QLineEdit(&fTela);
    QPlainTextEdit* fObs = new QPlainTextEdit(&fTela);
    QComboBox* fUf = new QComboBox(&fTela);
    QCheckBox* fAtivo = new QCheckBox(&fTela);
    QSpinBox* fQtde = new QSpinBox(&fTela);
    QDoubleSpinBox* fPreco = new QDoubleSpinBox(&fTela);
    QDateEdit* fData = new QDateEdit(&fTela);
    QRadioButton* fEntrada = new QRadioButton(&fTela);
    QRadioButton* fSaida = new QRadioButton(&fTela);
};

// No doCarregar was called, so binding alone showed the row.
TEST_F(VinculoRegistro, ALinhaApareceNosControles) {
    EXPECT_EQ(fNome->text(), "ANA");
    EXPECT_EQ(fObs->toPlainText(), "");
    EXPECT_EQ(fUf->currentText(), "São Paulo");
    EXPECT_TRUE(fAtivo->isChecked());
    EXPECT_EQ(fQtde->value(), 3);
    EXPECT_DOUBLE_EQ(fPreco->value(), 2.5);
    EXPECT_EQ(fData->date(), QDate(2026, 1, 2));
    EXPECT_TRUE(fSaida->isChecked());
    // Showing the row changes nothing in it.
    EXPECT_EQ(fRs.Estado(), TEstadoRecordSet::Navegacao);

    // A row changed in code shows after doCarregar.
    fRs.Edit();
    fRs.FieldByName("UF").DefinirValor("MG");
    fRs.FieldByName("TIPO").DefinirValor("E");
    fVinculo.doCarregar();
    EXPECT_EQ(fUf->currentText(), "Minas Gerais");
    EXPECT_TRUE(fEntrada->isChecked());
    fRs.Cancel();
}

TEST_F(VinculoRegistro, EdicoesChegamALinhaEmMaiusculas) {
    fNome->clear();
    // Lower-case keystrokes appear in upper case in the box and in the field, and the first
    // keystroke starts the edit.
    QTest::keyClicks(fNome, "beatriz");
    EXPECT_EQ(fRs.Estado(), TEstadoRecordSet::Edicao);
    EXPECT_EQ(fNome->text(), "BEATRIZ");
    EXPECT_EQ(fRs.FieldByName("NOME").AsString(), "BEATRIZ");
    QTest::keyClicks(fObs, "ok");
    EXPECT_EQ(fRs.FieldByName("OBS").AsString(), "OK");
    fUf->setCurrentIndex(1);
    fAtivo->setChecked(false);
    fQtde->setValue(7);
    fPreco->setValue(9.75);
    fData->setDate(QDate(2026, 5, 6));
    fEntrada->setChecked(true);
    EXPECT_EQ(fRs.FieldByName("UF").AsString(), "MG");
    EXPECT_EQ(fRs.FieldByName("ATIVO").AsInteger(), 0);
    EXPECT_EQ(fRs.FieldByName("QTDE").AsInteger(), 7);
    EXPECT_DOUBLE_EQ(fRs.FieldByName("PRECO").AsFloat(), 9.75);
    EXPECT_EQ(fRs.FieldByName("DATA").AsDate(), QDate(2026, 5, 6));
    EXPECT_EQ(fRs.FieldByName("TIPO").AsString(), "E");
    // Emptying a text writes null.
    fNome->clear();
    EXPECT_TRUE(fRs.FieldByName("NOME").IsNulo());
    // Cancel drops every edit.
    fRs.Cancel();
    EXPECT_EQ(fRs.FieldByName("NOME").AsString(), "ANA");
}

// For each case mode, a line edit and a memo are typed into in mixed case and must show and store
// the same converted text.
TEST(CaixaTexto, CadaEditorEscreveOTextoNaSuaCaixa) {
    struct TCaso {
        TCaixaTexto Caixa;
        const char* Linha;
        const char* Memo;
    };
    const TCaso casos[] = {
        {TCaixaTexto::Maiusculas, "ANA.SOUZA@EMPRESA.COM", "RUA B, 10\nSALA 2"},
        {TCaixaTexto::Minusculas, "ana.souza@empresa.com", "rua b, 10\nsala 2"},
        {TCaixaTexto::Livre, "Ana.Souza@Empresa.com", "Rua B, 10\nSala 2"},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Linha);
        TRecordSet rs;
        rs.DefinirEstrutura({{"EMAIL", TTipoCampo::tcString, 60}, {"OBS", TTipoCampo::tcString, 200}});
        rs.Append();
        TVinculoRegistro vinculo(rs);
        QWidget tela;
        auto* linha = new QLineEdit(&tela);
        auto* memo = new QPlainTextEdit(&tela);
        vinculo.doVincular(linha, "EMAIL", {caso.Caixa, 1, 0});
        vinculo.doVincular(memo, "OBS", {caso.Caixa, 1, 0});

        QTest::keyClicks(linha, "Ana.Souza@Empresa.com");
        QTest::keyClicks(memo, "Rua B, 10");
        // Return puts the line break in the memo, and it survives the conversion.
        QTest::keyClick(memo, Qt::Key_Return);
        // Typing goes on where the cursor was left by the rewrite.
        QTest::keyClicks(memo, "Sala 2");
        EXPECT_EQ(linha->text(), caso.Linha);
        EXPECT_EQ(rs.FieldByName("EMAIL").AsString(), caso.Linha);
        EXPECT_EQ(memo->toPlainText(), caso.Memo);
        EXPECT_EQ(rs.FieldByName("OBS").AsString(), caso.Memo);
    }
}

// An unknown field and an unsupported widget are both refused with a message naming the field.
TEST_F(VinculoRegistro, RecusasSaoMensagensClaras) {
    EXPECT_TRUE(mensagemDe([this] {
                    fVinculo.doVincular(new QLineEdit(&fTela), "INEXISTENTE");
                }).contains("INEXISTENTE"));
    EXPECT_TRUE(mensagemDe([this] { fVinculo.doVincular(new QWidget(&fTela), "NOME"); }).contains("NOME"));

    // A text the field cannot take is reported, not thrown through the event loop.
    auto* qtdeTexto = new QLineEdit(&fTela);
    fVinculo.doVincular(qtdeTexto, "QTDE");
    // "abc" cannot become an integer: erroVinculo fires once, and QTDE keeps its value 3.
    QSignalSpy erros(&fVinculo, &TVinculoRegistro::erroVinculo);
    qtdeTexto->setText("abc");
    EXPECT_EQ(erros.count(), 1);
    EXPECT_EQ(fRs.FieldByName("QTDE").AsInteger(), 3);
}

} // namespace
