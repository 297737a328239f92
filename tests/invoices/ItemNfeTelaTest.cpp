#include "core/Erro.h"
#include "data/DataModuleDados.h"
#include "invoices/telas/FormularioNfeCadastroProduto.h"
#include "registers/apoio/ApoioTelasRegistros.h"
#include "support/DialogosFake.h"

#include <QComboBox>
#include <QDoubleSpinBox>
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
    QString Cst = QStringLiteral("101");
    double IcmsAliquota = 18;
    double IcmsStBase = 0, IcmsStAliquota = 0, IcmsStMva = 0;
    double PisAliquota = 1.65, CofinsAliquota = 7.6;
};

// Issuers ALFA (Simples Nacional, credit rate 2.5 %) and BETA (regime normal)
// and the invoice item row the invoice screen would give.
class ItemNfeTela : public TTesteTelasBanco {
protected:
    void SetUp() override {
        TTesteTelasBanco::SetUp();
        if (!fPronto) {
            return;
        }
        fAlfa = emissor(QStringLiteral("ALFA COMERCIO LTDA"), QStringLiteral("11222333000181"), 1);
        fBeta = emissor(QStringLiteral("BETA INDUSTRIA SA"), QStringLiteral("99888777000166"), 3);
        fDados->DefinirIdEmpresaEmissora(fAlfa);
        fSessao->NovaConsulta()
            ->Sql(QStringLiteral("SELECT * FROM TB_NFE_ITEM WHERE 1 = 0"))
            .OpenSQL(&fItem);
        fItem.AdicionarCampo({QStringLiteral("DESCRICAO"), TTipoCampo::tcString, 120});
        fItem.AdicionarCampo({QStringLiteral("NCM_TEMP"), TTipoCampo::tcString, 8});
        fItem.Append();
    }

    int emissor(const QString& aRazao, const QString& aCnpj, int aCrt) const {
        fSessao->NovaConsulta()
            ->Sql(QStringLiteral("INSERT INTO TB_EMPRESA (RAZAO_SOCIAL, CNPJ, CRT, ALIQUOTA_SN, STATUS) VALUES "
                                 "(:RAZAO, :CNPJ, :CRT, 2.5, 'ATIVO')"))
            .ParamString(QStringLiteral("RAZAO"), aRazao)
            .ParamString(QStringLiteral("CNPJ"), aCnpj)
            .ParamInteger(QStringLiteral("CRT"), aCrt)
            .ExecSQL();
        return doValor(QStringLiteral("SELECT ID_EMPRESA FROM TB_EMPRESA WHERE CNPJ = '%1'").arg(aCnpj)).toInt();
    }

    void produto(int aId, int aEmpresa, const QString& aDescricao, const TPerfil& aPerfil = {}) const {
        fSessao->NovaConsulta()
            ->Sql(QStringLiteral(
                "INSERT INTO TB_PRODUTO (ID_PRODUTO, ID_EMPRESA, CODIGO, GTIN, DESCRICAO, UND, UND_TRIBUTAVEL, "
                "NCM, ORIGEM, CST, ID_CSTPIS, ID_CSTCOFINS, ID_CSTIPI, QUANTIDADE_TRIBUTAVEL, VL_UNITARIO, "
                "ICMS_BASE, ICMS_ALIQUOTA, ICMSST_BASE, ICMSST_ALIQUOTA, ICMSST_MVA, PIS_ALIQUOTA, "
                "COFINS_ALIQUOTA, VENDA_CFOP_DENTRO, VENDA_CFOP_FORA, DEVOL_CFOP_DENTRO, DEVOL_CFOP_FORA, "
                "ICMSST_RETVALOR_BASE, ICMSST_RETALIQUOTA, ICMSST_RETIDO_ANTERIORMENTE, ICMSST_SUBSTITUTO, "
                "INFO_PRODUTO, ESCALA_RELEVANTE) VALUES (:ID, :EMPRESA, :CODIGO, 'SEM GTIN', :DESCRICAO, 'UN', "
                "'UN', '73181500', '0', :CST, '01', '01', '53', 1, 50.025, 0, :ICMS, :STBASE, :STALIQ, :MVA, "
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

    std::unique_ptr<TfrmNfeCadastroProduto> tela(TDependenciasItemNfe aDependencias = {}) {
        aDependencias.Dialogos = fDialogos;
        auto t = std::make_unique<TfrmNfeCadastroProduto>(fItem, *fDados, std::move(aDependencias));
        t->show();
        return t;
    }

    // Types the text into the search box and chooses the first row with the keyboard.
    static void escolher(TfrmNfeCadastroProduto& aTela, const QString& aTexto) {
        digitar(aTela, "DESCRICAO", aTexto);
        auto* descricao = controle<QLineEdit>(aTela, "DESCRICAO");
        ASSERT_TRUE(aTela.GradeProduto()->isVisible());
        QTest::keyClick(descricao, Qt::Key_Down);
        QTest::keyClick(aTela.GradeProduto(), Qt::Key_Return);
    }

    // Types a number into a box and leaves it, as the operator does.
    static void informar(TfrmNfeCadastroProduto& aTela, const char* aNome, double aValor) {
        auto* caixa = controle<QDoubleSpinBox>(aTela, aNome);
        caixa->setValue(aValor);
        Q_EMIT caixa->editingFinished();
    }

    double campo(const char* aNome) const { return fItem.FieldByName(QString::fromLatin1(aNome)).AsFloat(); }
    QString texto(const char* aNome) const { return fItem.FieldByName(QString::fromLatin1(aNome)).AsString(); }

    QStringList mensagens() const {
        QStringList r;
        for (const TDialogosFake::TChamada& c : fDialogos->Chamadas()) {
            r << c.Titulo + QStringLiteral(": ") + c.Mensagem;
        }
        return r;
    }

    int fAlfa = 0;
    int fBeta = 0;
    TRecordSet fItem;
};

TEST_P(ItemNfeTela, TituloAbasERegime) {
    auto t = tela();
    EXPECT_EQ(t->windowTitle(), QStringLiteral("PRODUTO - NOTA FISCAL ELETRÔNICA"));
    QStringList abas;
    for (int i = 0; i < t->Abas()->count(); ++i) {
        abas << t->Abas()->tabText(i);
    }
    EXPECT_EQ(abas, (QStringList{"Simples Nacional", "Regime Normal", "IPI", "PIS", "COFINS", "Inf. Adicionais",
                                 "Combustível", "Partilha de ICMS"}));
    // ALFA is under Simples Nacional.
    EXPECT_TRUE(t->IsSimples());
    EXPECT_EQ(t->EnquadramentoEmpresa(), 0);
    EXPECT_TRUE(t->Abas()->isTabVisible(0));
    EXPECT_FALSE(t->Abas()->isTabVisible(1));
    EXPECT_FALSE(t->Abas()->isTabVisible(7));
    EXPECT_FALSE(controle<QDoubleSpinBox>(*t, "VALOR_DESCONTO")->isEnabled());
    t.reset();

    fItem.Cancel();
    fItem.Append();
    fDados->DefinirIdEmpresaEmissora(fBeta);
    TDependenciasItemNfe d;
    d.PermiteDesconto = true;
    d.Pedido = QStringLiteral("PED-9");
    t = tela(d);
    EXPECT_FALSE(t->IsSimples());
    EXPECT_FALSE(t->Abas()->isTabVisible(0));
    EXPECT_TRUE(t->Abas()->isTabVisible(1));
    EXPECT_TRUE(t->Abas()->isTabVisible(7));
    EXPECT_TRUE(controle<QDoubleSpinBox>(*t, "VALOR_DESCONTO")->isEnabled());
    EXPECT_EQ(texto("PEDIDO"), QStringLiteral("PED-9"));
    EXPECT_EQ(controle<QLineEdit>(*t, "PEDIDO")->text(), QStringLiteral("PED-9"));
}

TEST_P(ItemNfeTela, PesquisaComTecladoEEscolhaCopiaOPerfil) {
    produto(1, fAlfa, QStringLiteral("PARAFUSO SEXTAVADO"));
    produto(2, fAlfa, QStringLiteral("ARRUELA LISA"));
    produto(3, fBeta, QStringLiteral("PARAFUSO DO BETA"));
    auto t = tela();
    auto* descricao = controle<QLineEdit>(*t, "DESCRICAO");

    digitar(*t, "DESCRICAO", QStringLiteral("PARAF"));
    ASSERT_TRUE(t->GradeProduto()->isVisible());
    EXPECT_EQ(t->ProdutosPesquisa().RecordCount(), 1); // the other issuer's product stays out
    // Esc in the grid hides it; Enter in the box is swallowed while it is hidden.
    QTest::keyClick(descricao, Qt::Key_Down);
    QTest::keyClick(t->GradeProduto(), Qt::Key_Escape);
    EXPECT_FALSE(t->GradeProduto()->isVisible());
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

    escolher(*t, QStringLiteral("PARAF"));
    EXPECT_FALSE(t->GradeProduto()->isVisible());
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty()) << mensagens().join('\n').toStdString();
    EXPECT_EQ(texto("DESCRICAO"), QStringLiteral("PARAFUSO SEXTAVADO"));
    EXPECT_EQ(descricao->text(), QStringLiteral("PARAFUSO SEXTAVADO"));
    EXPECT_EQ(fItem.FieldByName("ID_PRODUTO").AsInteger(), 1);
    EXPECT_EQ(texto("UND"), QStringLiteral("UN"));
    EXPECT_EQ(texto("CFOP"), QStringLiteral("5102"));
    EXPECT_EQ(texto("CST"), QStringLiteral("101"));
    EXPECT_EQ(texto("NCM_TEMP"), QStringLiteral("73181500"));
    EXPECT_EQ(texto("PIS_CST"), QStringLiteral("01"));
    EXPECT_EQ(texto("IPI_CST"), QStringLiteral("53"));
    EXPECT_EQ(texto("INF_ADICIONAL"), QStringLiteral("LOTE 7"));
    EXPECT_DOUBLE_EQ(campo("VL_UNITARIO"), 50.025);
    EXPECT_DOUBLE_EQ(campo("ICMS_ALIQUOTA"), 18);
    EXPECT_DOUBLE_EQ(campo("ICMSSTRET_ALIQUOTA"), 18);
    EXPECT_DOUBLE_EQ(campo("ICMSSTRET_RETIDO_ANTERIORMENTE"), 1.8);
    // CSOSN 101: the credit group with the issuer's rate.
    EXPECT_DOUBLE_EQ(campo("SN_ALIQCREDITO"), 2.5);
    EXPECT_FALSE(controle<QGroupBox>(*t, "grbCreditoSimplesNacional")->isHidden());
    EXPECT_EQ(controle<QComboBox>(*t, "CSOSN")->currentData().toString(), QStringLiteral("101"));
    EXPECT_EQ(controle<QComboBox>(*t, "CFOP")->currentData().toString(), QStringLiteral("5102"));
}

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

TEST_P(ItemNfeTela, EscolhaSemLinhaNaGrade) {
    auto t = tela();
    t->doCarregaProduto();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("ERRO: Seleciona um PRODUTO na grade !")});
}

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
        ASSERT_GT(cfop->count(), 0) << caso.Digito.toLatin1();
        for (int i = 0; i < cfop->count(); ++i) {
            EXPECT_TRUE(cfop->itemData(i).toString().startsWith(caso.Digito))
                << cfop->itemText(i).toStdString() << " / " << caso.Digito.toLatin1();
        }
    }
}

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
        fDados->DefinirIdEmpresaEmissora(caso.Simples ? fAlfa : fBeta);
        auto t = tela();
        auto* lista = controle<QComboBox>(*t, caso.Simples ? "CSOSN" : "CST");
        const int indice = lista->findData(QString::fromLatin1(caso.Codigo));
        ASSERT_GE(indice, 0) << caso.Codigo;
        lista->setCurrentIndex(indice);
        const auto visivel = [&t](const char* aGrupo) { return !controle<QGroupBox>(*t, aGrupo)->isHidden(); };
        EXPECT_EQ(visivel("grbICMS_PROPRIO"), caso.Proprio) << caso.Codigo;
        EXPECT_EQ(visivel(caso.Simples ? "grbST_SIMPLES" : "grbST_RN"), caso.St) << caso.Codigo;
        EXPECT_EQ(visivel("grbCreditoSimplesNacional"), caso.Credito) << caso.Codigo;
        EXPECT_EQ(visivel("grbCsosn900"), caso.Csosn900) << caso.Codigo;
        EXPECT_EQ(visivel("grbIpiDevolucao"), caso.IpiDevolucao) << caso.Codigo;
        // A normal invoice never types the tax values.
        EXPECT_TRUE(controle<QDoubleSpinBox>(*t, "VALOR_ICMS")->isReadOnly());
        EXPECT_TRUE(controle<QDoubleSpinBox>(*t, "VALOR_ST")->isReadOnly());
    }
}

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

    fItem.Cancel();
    fItem.Append();
    fDados->DefinirIdEmpresaEmissora(fBeta);
    t = tela(d);
    EXPECT_EQ(texto("CST"), QStringLiteral("90"));
    EXPECT_FALSE(controle<QGroupBox>(*t, "grbICMS_PROPRIO")->isHidden());
    EXPECT_FALSE(controle<QGroupBox>(*t, "grbIpiDevolucao")->isHidden());
    EXPECT_FALSE(controle<QDoubleSpinBox>(*t, "VALOR_ICMS")->isReadOnly());
}

INSTANTIATE_TEST_SUITE_P(Bancos, ItemNfeTela, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

} // namespace
