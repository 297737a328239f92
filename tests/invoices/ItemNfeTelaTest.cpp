/*
 * Drives the NFe item dialog TfrmNfeCadastroProduto through its own widgets against each test
 * database, checking the product search, the copy of a product's fiscal profile into the item row,
 * which tax groups show, the checks made on save and the tax amounts worked out. The fixture
 * inserts two issuers and opens an empty item row that has the extra columns the dialog reads.
 * Each test inserts products, sets the issuer and the row, and only then opens a dialog over that
 * row with a fake dialog service. It then acts through keys, clicks and editingFinished signals,
 * and reads back both the row's fields and the widgets. Every message box the dialog raises is
 * recorded by the fake and compared as "title: message" text.
 */
#include "core/Erro.h"
#include "data/DataModuleDados.h"
#include "invoices/LinhaItem.h"
#include "invoices/telas/FormularioNfeCadastroProduto.h"
#include "registers/apoio/ApoioTelasRegistros.h"
#include "support/DialogosFake.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// A product's fiscal profile, as the tests vary it.
struct TPerfil {
    // The default code 101 is a Simples Nacional CSOSN with credit, so a product inserted with the
    // defaults makes the dialog show the credit group.
    QString Cst = QStringLiteral("101");
    double IcmsAliquota = 18;
    // All zero by default, so only tests that set these get an ST base to compute from.
    double IcmsStBase = 0, IcmsStAliquota = 0, IcmsStMva = 0;
    double PisAliquota = 1.65, CofinsAliquota = 7.6;
};

// Issuers ALFA (Simples Nacional, credit rate 2.5 %) and BETA (regime normal)
// and the invoice item row the invoice screen would give.
class ItemNfeTela : public TTesteTelasBanco {
protected:
    // Runs once per test and per database, and leaves fItem in insertion state for the dialog to
    // fill.
    void SetUp() override {
        TTesteTelasBanco::SetUp();
        // When the base fixture did not get ready, no issuer or row is made.
        if (!fPronto) {
            return;
        }
        // CRT 1 puts ALFA under Simples Nacional and CRT 3 puts BETA under the normal regime;
        // TituloAbasERegime checks both through IsSimples.
        fAlfa = emissor(QStringLiteral("ALFA COMERCIO LTDA"), QStringLiteral("11222333000181"), 1);
        fBeta = emissor(QStringLiteral("BETA INDUSTRIA SA"), QStringLiteral("99888777000166"), 3);
        // ALFA is the issuer unless a test switches it before opening its dialog.
        fDados->DefinirIdEmpresaEmissora(fAlfa);
        // The 1 = 0 filter returns no rows, so fItem gets TB_NFE_ITEM's columns with nothing in
        // them.
        fSessao->NovaConsulta()->Sql(QStringLiteral("SELECT * FROM TB_NFE_ITEM WHERE 1 = 0")).OpenSQL(&fItem);
        // DESCRICAO and NCM_TEMP are added on top of the table's columns so the dialog has
        // somewhere to write the product's description and NCM.
        fItem.AdicionarCampo({QStringLiteral("DESCRICAO"), TTipoCampo::tcString, 120});
        fItem.AdicionarCampo({QStringLiteral("NCM_TEMP"), TTipoCampo::tcString, 8});
        // The per-unit retained ST the invoice screen keeps beside the totals.
        for (const QString& unitario : {TLinhaItem::RetBaseUnitario, TLinhaItem::RetRetidoUnitario,
                                        TLinhaItem::RetSubstitutoUnitario}) {
            // These per-unit columns let the quantity scale the retained ST, e.g. a unit base of
            // 10 becomes 30 at quantity 3 in CalculoAoSairDaQuantidadeEExplicacao.
            fItem.AdicionarCampo({unitario, TTipoCampo::tcFloat});
        }
        // Leaves the row in insertion state; ValidacoesDaGravacao expects a failed save to keep it
        // there.
        fItem.Append();
    }

    // Inserts an active issuer with a Simples credit rate of 2.5 and returns the id the database
    // gave it.
    int emissor(const QString& aRazao, const QString& aCnpj, int aCrt) const {
        fSessao->NovaConsulta()
            ->Sql(
                QStringLiteral("INSERT INTO TB_EMPRESA (RAZAO_SOCIAL, CNPJ, CRT, ALIQUOTA_SN, STATUS) VALUES "
                               "(:RAZAO, :CNPJ, :CRT, 2.5, 'ATIVO')"))
            .ParamString(QStringLiteral("RAZAO"), aRazao)
            .ParamString(QStringLiteral("CNPJ"), aCnpj)
            .ParamInteger(QStringLiteral("CRT"), aCrt)
            .ExecSQL();
        // Looks the new row up by its CNPJ, so the two issuers need different CNPJs.
        return doValor(QStringLiteral("SELECT ID_EMPRESA FROM TB_EMPRESA WHERE CNPJ = '%1'").arg(aCnpj))
            .toInt();
    }

    // Inserts a product for an issuer. Apart from the profile fields, every product gets the same
    // values: NCM 73181500, unit price 50, CFOPs 5102/6102 for sale and 1202/2202 for return,
    // retained ST base 10, rate 18, earlier retained amount 1.8 and extra info LOTE 7.
    void produto(int aId, int aEmpresa, const QString& aDescricao, const TPerfil& aPerfil = {}) const {
        fSessao->NovaConsulta()
            ->Sql(QStringLiteral(
                "INSERT INTO TB_PRODUTO (ID_PRODUTO, ID_EMPRESA, CODIGO, GTIN, DESCRICAO, UND, "
                "UND_TRIBUTAVEL, "
                "NCM, ORIGEM, CST, ID_CSTPIS, ID_CSTCOFINS, ID_CSTIPI, QUANTIDADE_TRIBUTAVEL, VL_UNITARIO, "
                "ICMS_BASE, ICMS_ALIQUOTA, ICMSST_BASE, ICMSST_ALIQUOTA, ICMSST_MVA, PIS_ALIQUOTA, "
                "COFINS_ALIQUOTA, VENDA_CFOP_DENTRO, VENDA_CFOP_FORA, DEVOL_CFOP_DENTRO, DEVOL_CFOP_FORA, "
                "ICMSST_RETVALOR_BASE, ICMSST_RETALIQUOTA, ICMSST_RETIDO_ANTERIORMENTE, ICMSST_SUBSTITUTO, "
                "INFO_PRODUTO, ESCALA_RELEVANTE) VALUES (:ID, :EMPRESA, :CODIGO, 'SEM GTIN', :DESCRICAO, "
                "'UN', "
                "'UN', '73181500', '0', :CST, '01', '01', '53', 1, 50, 0, :ICMS, :STBASE, :STALIQ, :MVA, "
                ":PIS, :COFINS, '5102', '6102', '1202', '2202', 10, 18, 1.8, 1.2, 'LOTE 7', 'NENHUM')"))
            .ParamInteger(QStringLiteral("ID"), aId)
            .ParamInteger(QStringLiteral("EMPRESA"), aEmpresa)
            .ParamString(QStringLiteral("CODIGO"), QStringLiteral("P-%1").arg(aId))
            .ParamString(QStringLiteral("DESCRICAO"), aDescricao)
            .ParamString(QStringLiteral("CST"), aPerfil.Cst)
            .ParamFloat(QStringLiteral("ICMS"), aPerfil.IcmsAliquota)
            .ParamFloat(QStringLiteral("STBASE"), aPerfil.IcmsStBase)
            .ParamFloat(QStringLiteral("STALIQ"), aPerfil.IcmsStAliquota)
            .ParamFloat(QStringLiteral("MVA"), aPerfil.IcmsStMva)
            .ParamFloat(QStringLiteral("PIS"), aPerfil.PisAliquota)
            .ParamFloat(QStringLiteral("COFINS"), aPerfil.CofinsAliquota)
            .ExecSQL();
    }

    // Opens the dialog over fItem and the data module; the tests read the row's fields back after
    // the dialog has written them.
    std::unique_ptr<TfrmNfeCadastroProduto> tela(TDependenciasItemNfe aDependencias = {}) {
        // Whatever dialog service the caller set is replaced by the fake, so messages are recorded
        // instead of shown.
        aDependencias.Dialogos = fDialogos;
        auto t = std::make_unique<TfrmNfeCadastroProduto>(fItem, *fDados, std::move(aDependencias));
        // Shown so that isVisible on the grid and the tabs reports real visibility, and so the
        // dialog can get focus.
        t->show();
        return t;
    }

    // Types the text into the search box and chooses the first row with the keyboard.
    static void escolher(TfrmNfeCadastroProduto& aTela, const QString& aTexto) {
        // Typing opens the result grid; Down moves from the box into the grid and Return chooses
        // the row there.
        digitar(aTela, "DESCRICAO", aTexto);
        auto* descricao = controle<QLineEdit>(aTela, "DESCRICAO");
        ASSERT_TRUE(aTela.GradeProduto()->isVisible());
        QTest::keyClick(descricao, Qt::Key_Down);
        QTest::keyClick(aTela.GradeProduto(), Qt::Key_Return);
    }

    // Types a number into a box and leaves it, as the operator does.
    static void informar(TfrmNfeCadastroProduto& aTela, const char* aNome, double aValor) {
        // Setting the value by code does not emit editingFinished in Qt, so the signal is emitted
        // by hand to start the dialog's recalculation.
        auto* caixa = controle<QDoubleSpinBox>(aTela, aNome);
        caixa->setValue(aValor);
        Q_EMIT caixa->editingFinished();
    }

    // A row every check of the save accepts.
    void preencherValido(bool aSimples) {
        // Writes into the row before the dialog is opened, so the dialog starts from these values.
        const auto definir = [this](const char* aCampo, const QVariant& aValor) {
            fItem.FieldByName(QString::fromLatin1(aCampo)).DefinirValor(aValor);
        };
        definir("DESCRICAO", QStringLiteral("PARAFUSO"));
        definir("UND", QStringLiteral("UN"));
        definir("CFOP", QStringLiteral("5102"));
        definir("QUANTIDADE", 1);
        definir("VL_UNITARIO", 10);
        // SUB_TOTAL and VL_TOTAL both hold 1 × 10, consistent with QUANTIDADE and VL_UNITARIO.
        definir("SUB_TOTAL", 10);
        definir("VL_TOTAL", 10);
        definir("ORIGEM", QStringLiteral("0"));
        // 102 is a CSOSN with no credit for the Simples issuer; 00 is a plain CST for the normal
        // one.
        definir("CST", aSimples ? QStringLiteral("102") : QStringLiteral("00"));
        definir("PIS_CST", QStringLiteral("01"));
        definir("COFINS_CST", QStringLiteral("01"));
        definir("IPI_CST", QStringLiteral("53"));
    }

    // Both readers look the field up by a Latin-1 name and convert its value.
    double campo(const char* aNome) const { return fItem.FieldByName(QString::fromLatin1(aNome)).AsFloat(); }
    QString texto(const char* aNome) const {
        return fItem.FieldByName(QString::fromLatin1(aNome)).AsString();
    }

    // Formats each recorded call as title, ": ", message, which is the form the tests compare,
    // e.g. "ERRO: PRODUTO não encontrado !".
    QStringList mensagens() const {
        QStringList r;
        for (const TDialogosFake::TChamada& c : fDialogos->Chamadas()) {
            r << c.Titulo + QStringLiteral(": ") + c.Mensagem;
        }
        return r;
    }

    // Database ids of the issuers made in SetUp; 0 until then.
    int fAlfa = 0;
    int fBeta = 0;
    // The single item row every dialog of a test edits.
    TRecordSet fItem;
};

// Checks the title, the tab order, and which tabs and fields each regime gets.
TEST_P(ItemNfeTela, TituloAbasERegime) {
    auto t = tela();
    EXPECT_EQ(t->windowTitle(), QStringLiteral("PRODUTO - NOTA FISCAL ELETRÔNICA"));
    QStringList abas;
    for (int i = 0; i < t->Abas()->count(); ++i) {
        abas << t->Abas()->tabText(i);
    }
    EXPECT_EQ(abas, (QStringList{"Simples Nacional", "Regime Normal", "IPI", "PIS", "COFINS",
                                 "Inf. Adicionais", "Combustível", "Partilha de ICMS"}));
    // ALFA is under Simples Nacional.
    EXPECT_TRUE(t->IsSimples());
    // ALFA's framing is reported as 0.
    EXPECT_EQ(t->EnquadramentoEmpresa(), 0);
    // Tab 0 is Simples Nacional, 1 is Regime Normal and 7 is Partilha de ICMS; under Simples only
    // the first of those shows.
    EXPECT_TRUE(t->Abas()->isTabVisible(0));
    EXPECT_FALSE(t->Abas()->isTabVisible(1));
    EXPECT_FALSE(t->Abas()->isTabVisible(7));
    // Discount stays disabled unless the dependencies allow it, as the second dialog does.
    EXPECT_FALSE(controle<QDoubleSpinBox>(*t, "VALOR_DESCONTO")->isEnabled());
    // Closes the first dialog before the row is reset for the second.
    t.reset();

    // Cancel then Append gives the second dialog a fresh insertion row.
    fItem.Cancel();
    fItem.Append();
    fDados->DefinirIdEmpresaEmissora(fBeta);
    TDependenciasItemNfe d;
    d.PermiteDesconto = true;
    d.Pedido = QStringLiteral("PED-9");
    // BETA is under the normal regime, so the normal-regime tab and the Partilha tab show instead.
    t = tela(d);
    EXPECT_FALSE(t->IsSimples());
    EXPECT_FALSE(t->Abas()->isTabVisible(0));
    EXPECT_TRUE(t->Abas()->isTabVisible(1));
    EXPECT_TRUE(t->Abas()->isTabVisible(7));
    EXPECT_TRUE(controle<QDoubleSpinBox>(*t, "VALOR_DESCONTO")->isEnabled());
    // A new row takes the order number from the dependencies, both in the field and in its box.
    EXPECT_EQ(texto("PEDIDO"), QStringLiteral("PED-9"));
    EXPECT_EQ(controle<QLineEdit>(*t, "PEDIDO")->text(), QStringLiteral("PED-9"));
}

// Covers the search by keyboard and by double click, and checks which product fields reach the row
// when one is chosen.
TEST_P(ItemNfeTela, PesquisaComTecladoEEscolhaCopiaOPerfil) {
    produto(1, fAlfa, QStringLiteral("PARAFUSO SEXTAVADO"));
    produto(2, fAlfa, QStringLiteral("ARRUELA LISA"));
    produto(3, fBeta, QStringLiteral("PARAFUSO DO BETA"));
    auto t = tela();
    auto* descricao = controle<QLineEdit>(*t, "DESCRICAO");

    digitar(*t, "DESCRICAO", QStringLiteral("PARAF"));
    ASSERT_TRUE(t->GradeProduto()->isVisible());
    // Three products exist but only one matches: BETA's "PARAFUSO DO BETA" is left out because
    // ALFA is the issuer.
    EXPECT_EQ(t->ProdutosPesquisa().RecordCount(), 1); // the other issuer's product stays out
    // Esc in the grid hides it; Enter in the box is swallowed while it is hidden.
    QTest::keyClick(descricao, Qt::Key_Down);
    QTest::keyClick(t->GradeProduto(), Qt::Key_Escape);
    EXPECT_FALSE(t->GradeProduto()->isVisible());
    // With the grid hidden, Return in the box chooses nothing, so the row keeps a null product id.
    QTest::keyClick(descricao, Qt::Key_Return);
    EXPECT_TRUE(fItem.FieldByName("ID_PRODUTO").IsNulo());
    // Nothing found: no grid.
    digitar(*t, "DESCRICAO", QStringLiteral("XYZ"));
    EXPECT_FALSE(t->GradeProduto()->isVisible());
    // A double click lists every product of the issuer.
    QTest::mouseDClick(descricao, Qt::LeftButton);
    ASSERT_TRUE(t->GradeProduto()->isVisible());
    EXPECT_EQ(t->ProdutosPesquisa().RecordCount(), 2);
    QTest::mouseDClick(descricao, Qt::LeftButton);
    EXPECT_FALSE(t->GradeProduto()->isVisible());

    // Chooses product 1, whose profile has the default CSOSN 101.
    escolher(*t, QStringLiteral("PARAF"));
    EXPECT_FALSE(t->GradeProduto()->isVisible());
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty()) << mensagens().join('\n').toStdString();
    EXPECT_EQ(texto("DESCRICAO"), QStringLiteral("PARAFUSO SEXTAVADO"));
    EXPECT_EQ(descricao->text(), QStringLiteral("PARAFUSO SEXTAVADO"));
    EXPECT_EQ(fItem.FieldByName("ID_PRODUTO").AsInteger(), 1);
    EXPECT_EQ(texto("UND"), QStringLiteral("UN"));
    EXPECT_EQ(texto("CFOP"), QStringLiteral("5102"));
    EXPECT_EQ(texto("CST"), QStringLiteral("101"));
    // The NCM goes to the added NCM_TEMP column.
    EXPECT_EQ(texto("NCM_TEMP"), QStringLiteral("73181500"));
    EXPECT_EQ(texto("PIS_CST"), QStringLiteral("01"));
    EXPECT_EQ(texto("IPI_CST"), QStringLiteral("53"));
    EXPECT_EQ(texto("INF_ADICIONAL"), QStringLiteral("LOTE 7"));
    // The unit price is copied from the product's 50.
    EXPECT_DOUBLE_EQ(campo("VL_UNITARIO"), 50);
    EXPECT_DOUBLE_EQ(campo("ICMS_ALIQUOTA"), 18);
    // The retained ST rate and amount come from the product's 18 and 1.8.
    EXPECT_DOUBLE_EQ(campo("ICMSSTRET_ALIQUOTA"), 18);
    EXPECT_DOUBLE_EQ(campo("ICMSSTRET_RETIDO_ANTERIORMENTE"), 1.8);
    // CSOSN 101: the credit group with the issuer's rate.
    EXPECT_DOUBLE_EQ(campo("SN_ALIQCREDITO"), 2.5);
    EXPECT_FALSE(controle<QGroupBox>(*t, "grbCreditoSimplesNacional")->isHidden());
    EXPECT_EQ(controle<QComboBox>(*t, "CSOSN")->currentData().toString(), QStringLiteral("101"));
    EXPECT_EQ(controle<QComboBox>(*t, "CFOP")->currentData().toString(), QStringLiteral("5102"));
}

// A return that goes to another state on an entry invoice takes the product's DEVOL_CFOP_FORA,
// 2202, and leaves the ICMS rate at 0 instead of copying the product's 18.
TEST_P(ItemNfeTela, EscolhaDeDevolucaoInterestadualCopiaSoOCfopDeDevolucao) {
    produto(1, fAlfa, QStringLiteral("PARAFUSO SEXTAVADO"));
    TDependenciasItemNfe d;
    d.FinalidadeNotaFiscal = TFinalidadeNfe::Devolucao;
    d.DestinoOperacao = TDestinoOperacao::Interestadual;
    d.TipoNotaFiscal = TTipoNotaFiscal::Entrada;
    auto t = tela(d);
    escolher(*t, QStringLiteral("PARAF"));
    EXPECT_EQ(texto("CFOP"), QStringLiteral("2202"));
    EXPECT_DOUBLE_EQ(campo("ICMS_ALIQUOTA"), 0);
    EXPECT_EQ(controle<QComboBox>(*t, "CFOP")->currentData().toString(), QStringLiteral("2202"));
}

// Loading with no grid row chosen raises an error message instead of loading anything.
TEST_P(ItemNfeTela, EscolhaSemLinhaNaGrade) {
    auto t = tela();
    t->doCarregaProduto();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("ERRO: Seleciona um PRODUTO na grade !")});
}

// For each type and destination, every CFOP offered in the combo must begin with the matching
// digit: 1, 2 or 3 for entry and 5, 6 or 7 for exit, by internal, interstate and foreign
// destination.
TEST_P(ItemNfeTela, CfopFiltradoPorTipoEDestino) {
    struct TCaso {
        TTipoNotaFiscal Tipo;
        TDestinoOperacao Destino;
        QChar Digito;
    };
    const TCaso casos[] = {
        {TTipoNotaFiscal::Entrada, TDestinoOperacao::Interna, '1'},
        {TTipoNotaFiscal::Entrada, TDestinoOperacao::Interestadual, '2'},
        {TTipoNotaFiscal::Entrada, TDestinoOperacao::Exterior, '3'},
        {TTipoNotaFiscal::Saida, TDestinoOperacao::Interna, '5'},
        {TTipoNotaFiscal::Saida, TDestinoOperacao::Interestadual, '6'},
        {TTipoNotaFiscal::Saida, TDestinoOperacao::Exterior, '7'},
    };
    for (const TCaso& caso : casos) {
        TDependenciasItemNfe d;
        d.TipoNotaFiscal = caso.Tipo;
        d.DestinoOperacao = caso.Destino;
        auto t = tela(d);
        auto* cfop = controle<QComboBox>(*t, "CFOP");
        // An empty list would pass the loop below trivially, so at least one item is required.
        ASSERT_GT(cfop->count(), 0) << caso.Digito.toLatin1();
        for (int i = 0; i < cfop->count(); ++i) {
            EXPECT_TRUE(cfop->itemData(i).toString().startsWith(caso.Digito))
                << cfop->itemText(i).toStdString() << " / " << caso.Digito.toLatin1();
        }
    }
}

// Each case picks a code in the CSOSN list (Simples) or the CST list (normal) and checks which
// groups show. For example CSOSN 900 shows ST, credit, the 900 group and the IPI return group,
// while CST 40 shows none of them.
TEST_P(ItemNfeTela, GruposPorCstECsosn) {
    struct TCaso {
        bool Simples;
        const char* Codigo;
        bool Proprio, St, Credito, Csosn900, IpiDevolucao;
    };
    const TCaso casos[] = {
        {true, "101", false, false, true, false, false},  {true, "102", false, false, false, false, false},
        {true, "201", false, true, true, false, false},   {true, "203", false, true, false, false, false},
        {true, "900", false, true, true, true, true},     {false, "00", true, false, false, false, false},
        {false, "10", true, true, false, false, false},   {false, "30", false, true, false, false, false},
        {false, "40", false, false, false, false, false}, {false, "90", true, true, false, false, true},
    };
    for (const TCaso& caso : casos) {
        // The issuer is set before each dialog, because it decides which of the two lists is used.
        fDados->DefinirIdEmpresaEmissora(caso.Simples ? fAlfa : fBeta);
        auto t = tela();
        auto* lista = controle<QComboBox>(*t, caso.Simples ? "CSOSN" : "CST");
        // findData gives -1 for a code the list lacks, so ASSERT_GE stops the test there.
        const int indice = lista->findData(QString::fromLatin1(caso.Codigo));
        ASSERT_GE(indice, 0) << caso.Codigo;
        lista->setCurrentIndex(indice);
        const auto visivel = [&t](const char* aGrupo) {
            return !controle<QGroupBox>(*t, aGrupo)->isHidden();
        };
        EXPECT_EQ(visivel("grbICMS_PROPRIO"), caso.Proprio) << caso.Codigo;
        // ST sits in a different group for each regime.
        EXPECT_EQ(visivel(caso.Simples ? "grbST_SIMPLES" : "grbST_RN"), caso.St) << caso.Codigo;
        EXPECT_EQ(visivel("grbCreditoSimplesNacional"), caso.Credito) << caso.Codigo;
        EXPECT_EQ(visivel("grbCsosn900"), caso.Csosn900) << caso.Codigo;
        EXPECT_EQ(visivel("grbIpiDevolucao"), caso.IpiDevolucao) << caso.Codigo;
        // A normal invoice never types the tax values.
        EXPECT_TRUE(controle<QDoubleSpinBox>(*t, "VALOR_ICMS")->isReadOnly());
        // Outside a return, the ICMS and ST amounts can only be computed, never typed.
        EXPECT_TRUE(controle<QDoubleSpinBox>(*t, "VALOR_ST")->isReadOnly());
    }
}

// A return invoice starts the row with the catch-all code: 900 under Simples, 90 under the normal
// regime, with the amounts open to typing.
TEST_P(ItemNfeTela, DevolucaoPresetaOCodigo) {
    TDependenciasItemNfe d;
    d.FinalidadeNotaFiscal = TFinalidadeNfe::Devolucao;
    auto t = tela(d);
    EXPECT_EQ(texto("CST"), QStringLiteral("900"));
    EXPECT_EQ(controle<QComboBox>(*t, "CSOSN")->currentData().toString(), QStringLiteral("900"));
    EXPECT_FALSE(controle<QGroupBox>(*t, "grbCsosn900")->isHidden());
    EXPECT_FALSE(controle<QGroupBox>(*t, "grbIpiDevolucao")->isHidden());
    EXPECT_FALSE(controle<QDoubleSpinBox>(*t, "VALOR_ICMS_SIMPLES")->isReadOnly());
    EXPECT_FALSE(controle<QDoubleSpinBox>(*t, "VALOR_ST")->isReadOnly());
    t.reset();

    // A fresh row and BETA as issuer for the normal-regime half.
    fItem.Cancel();
    fItem.Append();
    fDados->DefinirIdEmpresaEmissora(fBeta);
    t = tela(d);
    EXPECT_EQ(texto("CST"), QStringLiteral("90"));
    EXPECT_FALSE(controle<QGroupBox>(*t, "grbICMS_PROPRIO")->isHidden());
    EXPECT_FALSE(controle<QGroupBox>(*t, "grbIpiDevolucao")->isHidden());
    EXPECT_FALSE(controle<QDoubleSpinBox>(*t, "VALOR_ICMS")->isReadOnly());
}

// Choosing reads the product again from the database, so a product deleted after the search gives
// "PRODUTO não encontrado" and no product id.
TEST_P(ItemNfeTela, ProdutoRemovidoDepoisDaPesquisa) {
    produto(1, fAlfa, QStringLiteral("PARAFUSO SEXTAVADO"));
    auto t = tela();
    digitar(*t, "DESCRICAO", QStringLiteral("PARAF"));
    ASSERT_TRUE(t->GradeProduto()->isVisible());
    fSessao->NovaConsulta()->Sql(QStringLiteral("DELETE FROM TB_PRODUTO WHERE ID_PRODUTO = 1")).ExecSQL();
    QTest::keyClick(controle<QLineEdit>(*t, "DESCRICAO"), Qt::Key_Down);
    QTest::keyClick(t->GradeProduto(), Qt::Key_Return);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("ERRO: PRODUTO não encontrado !")});
    EXPECT_TRUE(fItem.FieldByName("ID_PRODUTO").IsNulo());
}

// Return in a box moves focus to the next one, here from QUANTIDADE to VALOR_UNITARIO.
TEST_P(ItemNfeTela, EnterFuncionaComoTab) {
    auto t = tela();
    t->activateWindow();
    // Focus checks need an active window, so the test stops if the window never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(t.get()));
    auto* quantidade = controle<QDoubleSpinBox>(*t, "QUANTIDADE");
    quantidade->setFocus();
    QTest::keyClick(quantidade, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), controle<QDoubleSpinBox>(*t, "VALOR_UNITARIO"));
}

// Every check of the save, in its order, on a row that passes all the others.
TEST_P(ItemNfeTela, ValidacoesDaGravacao) {
    // One case per check of the save; each empties one field of an otherwise valid row and expects
    // exactly that field's message.
    struct TCaso {
        bool Simples;
        const char* Campo; // emptied (0 for the amounts)
        const char* Mensagem;
    };
    // The order matters: a row failing several checks reports only the first. The Simples issuer
    // names the CST field CSOSN in its message, and the final null case passes every check.
    const TCaso casos[] = {
        {true, "DESCRICAO", "Informe a DESCRICAO do Produto !"},
        {true, "UND", "Preencha o campo UND !"},
        {true, "CFOP", "Preencha o campo CFOP !"},
        {true, "QUANTIDADE", "Preencha o campo QUANTIDADE !"},
        {true, "VL_TOTAL", "Não existe VALOR TOTAL calculado !"},
        {true, "ORIGEM", "Preencha o campo ORIGEM !"},
        {true, "CST", "Preencha o campo CSOSN !"},
        {false, "ORIGEM", "Preencha o campo ORIGEM !"},
        {false, "CST", "Preencha o campo CST !"},
        {true, "PIS_CST", "Preencha o campo PIS !"},
        {true, "COFINS_CST", "Preencha o campo COFINS !"},
        {true, "IPI_CST", "Preencha o campo IPI !"},
        {true, nullptr, nullptr},
    };
    for (const TCaso& caso : casos) {
        fDialogos->Limpar();
        fDados->DefinirIdEmpresaEmissora(caso.Simples ? fAlfa : fBeta);
        // Each case starts from a fresh insertion row.
        fItem.Cancel();
        fItem.Append();
        preencherValido(caso.Simples);
        if (caso.Campo != nullptr) {
            // Limpar empties the field, and the checks treat a zero amount as missing, as the
            // QUANTIDADE and VL_TOTAL cases show.
            fItem.FieldByName(QString::fromLatin1(caso.Campo)).Limpar();
        }
        auto t = tela();
        clicar(*t, "btnGravar");
        if (caso.Mensagem == nullptr) {
            EXPECT_TRUE(fDialogos->Chamadas().isEmpty()) << mensagens().join('\n').toStdString();
            EXPECT_EQ(t->result(), QDialog::Accepted);
            // A passing save accepts the dialog and posts the row, leaving it out of insertion
            // state.
            EXPECT_EQ(fItem.Estado(), TEstadoRecordSet::Navegacao);
        } else {
            EXPECT_EQ(mensagens(), QStringList{QStringLiteral("ERRO: ") + QString::fromUtf8(caso.Mensagem)})
                << caso.Campo;
            EXPECT_TRUE(t->isVisible());
            // A failing save keeps the dialog open and the row still in insertion.
            EXPECT_EQ(fItem.Estado(), TEstadoRecordSet::Insercao);
        }
    }
}

// A complementar or ajuste item has no quantity or total of its own.
TEST_P(ItemNfeTela, ComplementarSemQuantidadeGrava) {
    // With a zero quantity and total, which would fail the save on a normal invoice, both purposes
    // still save with no message.
    for (TFinalidadeNfe finalidade : {TFinalidadeNfe::Complementar, TFinalidadeNfe::Ajuste}) {
        fDialogos->Limpar();
        fItem.Cancel();
        fItem.Append();
        preencherValido(true);
        fItem.FieldByName("QUANTIDADE").DefinirValor(0);
        fItem.FieldByName("VL_TOTAL").DefinirValor(0);
        TDependenciasItemNfe d;
        d.FinalidadeNotaFiscal = finalidade;
        auto t = tela(d);
        clicar(*t, "btnGravar");
        EXPECT_TRUE(fDialogos->Chamadas().isEmpty()) << mensagens().join('\n').toStdString();
        EXPECT_EQ(t->result(), QDialog::Accepted);
    }
}

// Normal regime, CST 00 with ICMS at 18. A unit price of 50.025 times 2 gives 100.05 for subtotal,
// total and ICMS base, and 18 % of 100.05 is 18.009, which rounds to 18.01.
TEST_P(ItemNfeTela, CalculoAoSairDaQuantidadeEExplicacao) {
    fDados->DefinirIdEmpresaEmissora(fBeta);
    TPerfil perfil;
    perfil.Cst = QStringLiteral("00");
    produto(1, fBeta, QStringLiteral("PARAFUSO SEXTAVADO"), perfil);
    auto t = tela();
    escolher(*t, QStringLiteral("PARAF"));
    EXPECT_FALSE(controle<QGroupBox>(*t, "grbICMS_PROPRIO")->isHidden());

    informar(*t, "VALOR_UNITARIO", 50.025);
    informar(*t, "QUANTIDADE", 2);
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty()) << mensagens().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(campo("SUB_TOTAL"), 100.05);
    EXPECT_DOUBLE_EQ(campo("VL_TOTAL"), 100.05);
    EXPECT_DOUBLE_EQ(campo("ICMS_VBASE"), 100.05);
    EXPECT_DOUBLE_EQ(campo("ICMS_VIMPOSTO"), 18.01);
    // PIS and COFINS come from the calculation too (their bases are its own tests' business).
    EXPECT_GT(campo("PIS_VIMPOSTO"), 0);
    EXPECT_GT(campo("COFINS_VIMPOSTO"), 0);
    EXPECT_DOUBLE_EQ(controle<QDoubleSpinBox>(*t, "VALOR_ICMS")->value(), 18.01);
    EXPECT_DOUBLE_EQ(controle<QDoubleSpinBox>(*t, "SUB_TOTAL")->value(), 100.05);

    // The ICMS box with the focus: the panel says how 18,01 was reached.
    auto* icms = controle<QDoubleSpinBox>(*t, "VALOR_ICMS");
    // The focus event is sent straight to the box, so the panel updates without the window having
    // to be active.
    QFocusEvent foco(QEvent::FocusIn);
    QApplication::sendEvent(icms, &foco);
    // The dialog keeps its explanations keyed by field name; the one for ICMS_VIMPOSTO must exist
    // and its text must be in the panel.
    const auto achou = t->Explicacoes().constFind(QStringLiteral("ICMS_VIMPOSTO"));
    ASSERT_NE(achou, t->Explicacoes().constEnd());
    const TExplicacao* explicacao = &achou.value();
    const QString painel = t->PainelExplicacao()->toPlainText();
    EXPECT_TRUE(painel.contains(explicacao->Texto())) << painel.toStdString();
    // The panel writes numbers with a decimal comma.
    EXPECT_TRUE(painel.contains(QStringLiteral("18,01"))) << painel.toStdString();

    // The retained ST follows the quantity from the per-unit amounts.
    informar(*t, "QUANTIDADE", 3);
    // The product's per-unit retained base of 10 times the quantity: 30 at 3, back to 10 at 1; the
    // earlier retained amount at quantity 1 is the product's 1.8.
    EXPECT_DOUBLE_EQ(campo("ICMSST_RETVALOR_BASE"), 30);
    informar(*t, "QUANTIDADE", 1);
    EXPECT_DOUBLE_EQ(campo("ICMSST_RETVALOR_BASE"), 10);
    EXPECT_DOUBLE_EQ(campo("ICMSSTRET_RETIDO_ANTERIORMENTE"), 1.8);
}

// Simples with CSOSN 101: the credit is 2.5 % of the 100.05 base, 2.50125, which rounds to 2.50.
// The screenshot is saved to the captures folder.
TEST_P(ItemNfeTela, CapturaItemSimples) {
    produto(1, fAlfa, QStringLiteral("PARAFUSO SEXTAVADO"));
    auto t = tela();
    escolher(*t, QStringLiteral("PARAF"));
    informar(*t, "VALOR_UNITARIO", 50.025);
    informar(*t, "QUANTIDADE", 2);
    EXPECT_DOUBLE_EQ(campo("SN_VBASE"), 100.05);
    EXPECT_DOUBLE_EQ(campo("SN_VCREDITO"), 2.50);
    t->doExibirExplicacao(QStringLiteral("SN_VCREDITO"));
    EXPECT_TRUE(t->PainelExplicacao()->toPlainText().contains(QStringLiteral("2,50")));
    EXPECT_TRUE(t->grab().save(doPastaCapturas() + QStringLiteral("/nfe-item-simples.png")));
}

// CST 10, own ICMS at 12 % and ST base 100 with MVA 40 %. At price 100 and quantity 1, the ST base
// is 100 × 1.40 = 140.00 and the ST tax is 18 % of 140 (25.20) minus the own 12 % of 100 (12.00),
// which is 13.20.
TEST_P(ItemNfeTela, CapturaItemSt) {
    fDados->DefinirIdEmpresaEmissora(fBeta);
    TPerfil perfil;
    perfil.Cst = QStringLiteral("10");
    perfil.IcmsAliquota = 12;
    perfil.IcmsStBase = 100;
    perfil.IcmsStAliquota = 18;
    perfil.IcmsStMva = 40;
    produto(1, fBeta, QStringLiteral("PARAFUSO SEXTAVADO"), perfil);
    auto t = tela();
    escolher(*t, QStringLiteral("PARAF"));
    EXPECT_FALSE(controle<QGroupBox>(*t, "grbST_RN")->isHidden());
    informar(*t, "VALOR_UNITARIO", 100);
    informar(*t, "QUANTIDADE", 1);
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty()) << mensagens().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(campo("ICMSST_VBASE"), 140.00);
    EXPECT_DOUBLE_EQ(campo("ICMSST_VIMPOSTO"), 13.20);
    // The FCP on ST, where the state charges it, over the ST base: 2 % of 140,00.
    informar(*t, "FCPST_ALIQUOTA_RN", 2);
    EXPECT_DOUBLE_EQ(campo("FCPST_VBASE"), 140.00);
    EXPECT_DOUBLE_EQ(campo("FCPST_VIMPOSTO"), 2.80);
    t->doExibirExplicacao(QStringLiteral("ICMSST_VIMPOSTO"));
    EXPECT_TRUE(t->PainelExplicacao()->toPlainText().contains(QStringLiteral("13,20")));
    EXPECT_TRUE(t->grab().save(doPastaCapturas() + QStringLiteral("/nfe-item-st.png")));
}

// Interstate sale to a final consumer. With a base of 1000, a destination rate of 18 %, an
// interstate rate of 12 % and a 100 % share, the destination gets 6 % of 1000, which is 60.00, and
// the sender gets 0.
TEST_P(ItemNfeTela, PartilhaBaseSimplesEBaseDupla) {
    fDados->DefinirIdEmpresaEmissora(fBeta);
    TPerfil perfil;
    perfil.Cst = QStringLiteral("00");
    produto(1, fBeta, QStringLiteral("PARAFUSO SEXTAVADO"), perfil);
    TDependenciasItemNfe d;
    d.DestinoOperacao = TDestinoOperacao::Interestadual;
    d.ConsumidorFinal = true;
    auto t = tela(d);
    escolher(*t, QStringLiteral("PARAF"));
    informar(*t, "VALOR_UNITARIO", 1000);
    informar(*t, "QUANTIDADE", 1);
    informar(*t, "V_BC_UF_DEST", 1000);
    informar(*t, "P_ICMS_UF_DEST", 18);
    informar(*t, "P_ICMS_INTER", 12);
    informar(*t, "P_ICMS_INTER_PART", 100);
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty()) << mensagens().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(campo("V_ICMS_UF_DEST"), 60.00);
    EXPECT_DOUBLE_EQ(campo("V_ICMS_UF_REMET"), 0);
    // The base-dupla button sets the destination share to 73.17. That figure fits 1000 less the
    // 120 interstate tax, 880, grossed up by 18 % to 1073.17, whose 18 % (193.17) less 120 is
    // 73.17.
    clicar(*t, "btnCalcularDifalBaseDupla");
    EXPECT_DOUBLE_EQ(campo("V_ICMS_UF_DEST"), 73.17);
    EXPECT_DOUBLE_EQ(controle<QDoubleSpinBox>(*t, "V_ICMS_UF_DEST")->value(), 73.17);
}

// A row being edited: its product is read again for the bases, and its NCM.
TEST_P(ItemNfeTela, EdicaoReleOProduto) {
    // The row is posted and accepted first, then put in edit mode, so the dialog opens on an
    // existing row rather than a new one.
    fDados->DefinirIdEmpresaEmissora(fBeta);
    TPerfil perfil;
    perfil.Cst = QStringLiteral("00");
    produto(1, fBeta, QStringLiteral("PARAFUSO SEXTAVADO"), perfil);
    preencherValido(false);
    fItem.FieldByName("ID_PRODUTO").DefinirValor(1);
    fItem.FieldByName("ICMS_ALIQUOTA").DefinirValor(18);
    fItem.Post();
    fItem.AceitarAlteracoes();
    fItem.Edit();
    auto t = tela();
    // The NCM is filled in from the product again even though the row never set it.
    EXPECT_EQ(texto("NCM_TEMP"), QStringLiteral("73181500"));
    EXPECT_EQ(t->Produto().FieldByName("DESCRICAO").AsString(), QStringLiteral("PARAFUSO SEXTAVADO"));
    EXPECT_EQ(texto("PEDIDO"), QString()); // only a new row takes the order number
    informar(*t, "QUANTIDADE", 3);
    EXPECT_DOUBLE_EQ(campo("SUB_TOTAL"), 30);
    // Quantity 3 at the row's unit price of 10 gives 30, and 18 % of that is 5.40.
    EXPECT_DOUBLE_EQ(campo("ICMS_VIMPOSTO"), 5.40);
}

// Every test above runs once for each database in kBancosTeste, named by kNomeBancoTeste.
INSTANTIATE_TEST_SUITE_P(Bancos, ItemNfeTela, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

} // namespace
