/*
 * Tests the product register: the service's issuer-bound search, its existence checks and GTIN
 * rule, the import of products from NF-e items, and the listing and register screens. The Produto
 * fixture creates ALFA (CRT 1) and BETA (CRT 3) and makes ALFA the current issuer in fDados.
 * Helpers insert rows with SQL and read them back through TServiceProduto. In the screen tests,
 * the action given to noCadastro runs on the register dialog opened by the click that follows.
 * Every message box is recorded by fDialogos, and each box returns the answer set with Responder.
 */
#include "app/Inicializacao.h"
#include "core/Erro.h"
#include "data/DataModuleDados.h"
#include "data/ServiceGeral.h"
#include "nfe/Configuracao/ConfiguracoesNFe.h"
#include "nfe/NotasFiscais.h"
#include "nfe/apoio/DocumentosNFeTeste.h"
#include "registers/ImportacaoXml.h"
#include "registers/ServiceProduto.h"
#include "registers/apoio/ApoioTelasRegistros.h"
#include "registers/telas/FormularioProdutoCadastro.h"
#include "registers/telas/FormularioProdutoConsulta.h"
#include "support/DialogosFake.h"
#include "ui/telas/FormularioPrincipal.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

const QString kMensagemEmUso = QStringLiteral("Este produto possui NF-e e não pode ser excluído.");

void noCadastro(const std::function<void(TfrmProdutoCadastro&)>& aAcao) {
    // The action must be given before the click that opens the dialog, because it runs inside the
    // modal dialog.
    naJanelaModal<TfrmProdutoCadastro>(aAcao);
}

// Picks the item whose data is aCodigo (-1 when none has it).
void escolher(TfrmProdutoCadastro& aCadastro, const char* aLista, const QString& aCodigo) {
    // findData returns -1 when no item holds aCodigo, and index -1 clears the choice. The "sem
    // origem" and "sem CST" cases use this with "".
    auto* lista = controle<QComboBox>(aCadastro, aLista);
    lista->setCurrentIndex(lista->findData(aCodigo));
}

// Two issuers: ALFA under Simples Nacional (the current one) and BETA under
// the normal regime, on a database of their own.
class Produto : public TTesteTelasBanco {
protected:
    void SetUp() override {
        TTesteTelasBanco::SetUp();
        if (!fPronto) {
            return;
        }
        fAlfa = emissor(QStringLiteral("ALFA COMERCIO LTDA"), QStringLiteral("11222333000181"), 1);
        fBeta = emissor(QStringLiteral("BETA INDUSTRIA SA"), QStringLiteral("99888777000166"), 3);
        fDados->DefinirIdEmpresaEmissora(fAlfa);
    }

    // ALFA is stored with CRT 1 and BETA with CRT 3. The new ID is read back by CNPJ, which is
    // unique between the two.
    int emissor(const QString& aRazao, const QString& aCnpj, int aCrt) const {
        fSessao->NovaConsulta()
            ->Sql(QStringLiteral(
                "INSERT INTO TB_EMPRESA (RAZAO_SOCIAL, CNPJ, CRT, STATUS) VALUES (:RAZAO, :CNPJ, "
                ":CRT, 'ATIVO')"))
            .ParamString(QStringLiteral("RAZAO"), aRazao)
            .ParamString(QStringLiteral("CNPJ"), aCnpj)
            .ParamInteger(QStringLiteral("CRT"), aCrt)
            .ExecSQL();
        return doValor(QStringLiteral("SELECT ID_EMPRESA FROM TB_EMPRESA WHERE CNPJ = '%1'").arg(aCnpj))
            .toInt();
    }

    // Writes a full product row with fixed tax values: NCM 39269090, CST 102, PIS and COFINS 49,
    // IPI 53, unit price 1234.5 and ICMS 18. This lets each test choose the key and the issuer.
    void inserir(int aId, int aEmpresa, const QString& aCodigo, const QString& aGtin,
                 const QString& aDescricao) const {
        fSessao->NovaConsulta()
            ->Sql(QStringLiteral(
                "INSERT INTO TB_PRODUTO (ID_PRODUTO, ID_EMPRESA, CODIGO, GTIN, DESCRICAO, UND, "
                "UND_TRIBUTAVEL, "
                "NCM, ORIGEM, CST, ID_CSTPIS, ID_CSTCOFINS, ID_CSTIPI, QUANTIDADE_TRIBUTAVEL, VL_UNITARIO, "
                "ICMS_ALIQUOTA, ESCALA_RELEVANTE) VALUES (:ID, :EMPRESA, :CODIGO, :GTIN, :DESCRICAO, 'UN', "
                "'UN', '39269090', '0', '102', '49', '49', '53', 1, 1234.5, 18, 'NENHUM')"))
            .ParamInteger(QStringLiteral("ID"), aId)
            .ParamInteger(QStringLiteral("EMPRESA"), aEmpresa)
            .ParamString(QStringLiteral("CODIGO"), aCodigo)
            .ParamString(QStringLiteral("GTIN"), aGtin)
            .ParamString(QStringLiteral("DESCRICAO"), aDescricao)
            .ExecSQL();
    }

    TServiceProduto servico(int aEmpresa) const { return TServiceProduto(fSessao, aEmpresa); }

    // Every column of the product with that code under the issuer.
    void lerProduto(int aEmpresa, const QString& aCodigo, TRecordSet& aCDS) const {
        const QString id =
            doValor(QStringLiteral("SELECT ID_PRODUTO FROM TB_PRODUTO WHERE ID_EMPRESA = %1 AND "
                                   "CODIGO = '%2'")
                        .arg(aEmpresa)
                        .arg(aCodigo));
        // ASSERT_FALSE here returns only from this helper. The caller then checks aCDS as it was
        // before.
        ASSERT_FALSE(id.isEmpty()) << aCodigo.toStdString();
        servico(aEmpresa).doConsultarPorId(id.toInt(), aCDS);
    }

    // Walks from the first record to Eof, so the cursor ends past the last row.
    static QStringList descricoes(TRecordSet& aCDS) {
        QStringList r;
        for (aCDS.First(); !aCDS.Eof(); aCDS.Next()) {
            r.append(aCDS.FieldByName("DESCRICAO").AsString());
        }
        return r;
    }

    // The default filter "1 = 1" counts the products of every issuer.
    static int contar(const QString& aFiltro = QStringLiteral("1 = 1")) {
        return doContar(QStringLiteral("SELECT ID_PRODUTO FROM TB_PRODUTO WHERE ") + aFiltro);
    }

    // The document as the engine writes it, in the test folder.
    QString gravarXml(const QString& aNome, const TNFe& aNFe) const {
        const TConfiguracoesNFe configuracoes;
        NotaFiscal nota(configuracoes);
        nota.NFe = aNFe;
        fPasta.Escrever(aNome, nota.GerarXML().toUtf8());
        return fPasta.Arquivo(aNome);
    }

    // Opens the listing at 1200×500, shown on screen, with the file-chooser and wait-box callbacks
    // of aProduto. The listing follows the current issuer in fDados.
    std::unique_ptr<TfrmProdutoConsulta> consulta(TDependenciasProduto aProduto = {}) {
        auto tela = std::make_unique<TfrmProdutoConsulta>(TDependenciasConsulta{fDialogos, {}}, *fDados,
                                                          std::move(aProduto));
        tela->resize(1200, 500);
        tela->show();
        return tela;
    }

    int fAlfa = 0;
    int fBeta = 0;
};

TEST_P(Produto, PesquisasFicamNoEmissor) {
    inserir(1, fAlfa, "P-001", "7891000315507", "PARAFUSO SEXTAVADO");
    inserir(2, fAlfa, "ABCDEFGHIJ", "SEM GTIN", "ARRUELA LISA");
    inserir(3, fAlfa, "X9", "17891000315504", "D'AGUA BOMBA");
    inserir(4, fBeta, "P-001", "7891000315507", "PARAFUSO B");
    inserir(5, fBeta, "B-ONLY", "SEM GTIN", "SO DO BETA");

    const TServiceProduto alfa = servico(fAlfa);
    TRecordSet rs;
    struct TCaso {
        const char* Termo;
        QStringList Esperado;
    };
    const TCaso casos[] = {
        // No text: every row of the issuer, never another issuer's.
        {"", {"ARRUELA LISA", "D'AGUA BOMBA", "PARAFUSO SEXTAVADO"}},
        {"PARAF", {"PARAFUSO SEXTAVADO"}},
        {"P-001", {"PARAFUSO SEXTAVADO"}},
        // Only the first 10 characters are compared with the code, 14 with the GTIN.
        {"ABCDEFGHIJKL", {"ARRUELA LISA"}},
        {"17891000315504ZZ", {"D'AGUA BOMBA"}},
        {"SEM GTIN", {"ARRUELA LISA"}},
        {"SO DO BETA", {}},
        // Quotes are data, never SQL.
        {"D'AGUA", {"D'AGUA BOMBA"}},
        {"' OR 1=1 --", {}},
    };
    for (const TCaso& caso : casos) {
        alfa.doConsultar(QString::fromUtf8(caso.Termo), rs);
        EXPECT_EQ(descricoes(rs), caso.Esperado) << caso.Termo;
    }

    // Display formats: the key padded to 6 digits, money with a comma and a thousands dot (1234.5
    // becomes "1.234,50"), quantity with 3 decimals and the rate with 2.
    alfa.doConsultar("PARAF", rs);
    EXPECT_EQ(rs.FieldByName("ID_PRODUTO").Marca(), TMarcaEscrita::Chave);
    EXPECT_EQ(rs.FieldByName("ID_PRODUTO").TextoExibicao(), "000001");
    EXPECT_EQ(rs.FieldByName("VL_UNITARIO").TextoExibicao(), "1.234,50");
    EXPECT_EQ(rs.FieldByName("QUANTIDADE_TRIBUTAVEL").TextoExibicao(), "1,000");
    EXPECT_EQ(rs.FieldByName("ICMS_ALIQUOTA").TextoExibicao(), "18,00");

    struct TExiste {
        const char* Nome;
        bool Resultado;
        bool Esperado;
    };
    // Code checks are exact and per issuer. GTIN checks never match "SEM GTIN" or an empty value.
    // Description checks ignore case, so "arruela lisa" finds "ARRUELA LISA".
    const TExiste existe[] = {
        {"código igual", alfa.IsCodigoJaExiste("P-001"), true},
        // Exact, whatever the database's collation.
        {"código em minúsculas", alfa.IsCodigoJaExiste("p-001"), false},
        {"código com espaço no fim", alfa.IsCodigoJaExiste("P-001 "), false},
        {"código vazio", alfa.IsCodigoJaExiste(""), false},
        {"código de outro emissor", alfa.IsCodigoJaExiste("B-ONLY"), false},
        {"GTIN igual", alfa.IsGtinJaExiste("7891000315507"), true},
        {"SEM GTIN nunca existe", alfa.IsGtinJaExiste("SEM GTIN"), false},
        {"GTIN vazio", alfa.IsGtinJaExiste(""), false},
        {"descrição em maiúsculas", alfa.IsDescricaoJaExiste("arruela lisa"), true},
        {"descrição de outro emissor", alfa.IsDescricaoJaExiste("PARAFUSO B"), false},
        {"descrição vazia", alfa.IsDescricaoJaExiste(""), false},
    };
    for (const TExiste& caso : existe) {
        EXPECT_EQ(caso.Resultado, caso.Esperado) << caso.Nome;
    }

    // The item screen's search: at most 20 rows, four columns, the issuer's only.
    for (int i = 1; i <= 25; ++i) {
        inserir(100 + i, fAlfa, QStringLiteral("I%1").arg(i), "SEM GTIN",
                QStringLiteral("ITEM %1").arg(i, 2, 10, QLatin1Char('0')));
    }
    // ALFA now has 3 + 25 = 28 products, so an empty term is cut to kLimiteAutoComplete rows.
    // ARRUELA LISA comes first because rows are ordered by description.
    alfa.doPesquisaAutoComplete(QString(), rs);
    EXPECT_EQ(rs.RecordCount(), TServiceProduto::kLimiteAutoComplete);
    EXPECT_EQ(rs.QuantidadeCampos(), 4);
    EXPECT_EQ(rs.FieldByName("DESCRICAO").AsString(), "ARRUELA LISA");
    alfa.doPesquisaAutoComplete("PARAFUSO", rs);
    EXPECT_EQ(descricoes(rs), QStringList({"PARAFUSO SEXTAVADO"}));
    // "I25" matches the code I25 only, and "ITEM 25" is the one row returned.
    alfa.doPesquisaAutoComplete("I25", rs);
    EXPECT_EQ(descricoes(rs), QStringList({"ITEM 25"}));
    // As in doConsultar, only the first 14 characters of the term are compared with the GTIN.
    alfa.doPesquisaAutoComplete("17891000315504ZZ", rs);
    EXPECT_EQ(descricoes(rs), QStringList({"D'AGUA BOMBA"}));
}

TEST(ProdutoGtin, SemGtinOuGtinValido) {
    struct TCaso {
        const char* Gtin;
        bool Valido;
    };
    // "SEM GTIN" is accepted only in upper case. Both a 13-digit and a 14-digit GTIN with a
    // correct check digit pass.
    const TCaso casos[] = {
        {"SEM GTIN", true},
        {"7891000315507", true},
        {"7891000315508", false}, // check digit
        {"2001234567893", false}, // restricted circulation prefix
        {"", false},
        {"sem gtin", false},
        {"17891000315504", true},
    };
    for (const TCaso& caso : casos) {
        EXPECT_EQ(TServiceProduto::IsGtinValido(QString::fromUtf8(caso.Gtin)), caso.Valido) << caso.Gtin;
    }
}

TEST_P(Produto, ImportacaoGravaOItemConformeANota) {
    TNFe caixa = doNFeComItens(1);
    {
        // A box of 12: sold in "cx" at 30 and taxed per "un" with quantity 12. The recorded row
        // must show the description and units in upper case.
        TProd& p = caixa.Det[0].Prod;
        p.cEAN = "7891000315507";
        p.xProd = "Copo descartavel 200ml";
        p.uCom = "cx";
        p.qCom = 1;
        p.vUnCom = 30;
        p.uTrib = "un";
        p.qTrib = 12;
        p.CEST = "1400300";
        caixa.Det[0].infAdProd = "Lote 7";
    }
    TNFe ipi = doNFeIPI();
    ipi.Ide.idDest = TpcnDestinoOperacao::doInterestadual;
    // Seal and producer CNPJ must reach the IPI_SELO, IPI_SELOQT and IPI_CNPJPRODUTO columns. The
    // interstate destination puts the CFOP into VENDA_CFOP_FORA.
    ipi.Det[0].Imposto.IPI.cSelo = "SELO-1";
    ipi.Det[0].Imposto.IPI.qSelo = 3;
    ipi.Det[0].Imposto.IPI.CNPJProd = "12345678000195";
    TNFe combustivel = doNFeCombustivel();
    combustivel.Det[0].Prod.comb.pGLP = 60;
    combustivel.Det[0].Prod.comb.pGNn = 25;
    combustivel.Det[0].Prod.comb.pGNi = 15;
    TNFe sublimite = doNFeComItens(1);
    sublimite.Emit.CRT = TpcnCRT::crtSimplesExcessoReceita;
    // A copy of doNFeComItens(1), like caixa, so it gets its own code, GTIN and description.
    // Otherwise the import would count it as a duplicate of caixa.
    sublimite.Det[0].Prod.cProd = "SUB";
    sublimite.Det[0].Prod.xProd = "ITEM DO SUBLIMITE";
    sublimite.Det[0].Prod.cEAN = "SEM GTIN";
    sublimite.Det[0].Imposto.ICMS.CST = TpcnCSTIcms::cst40;
    TNFe mei = sublimite;
    mei.Emit.CRT = TpcnCRT::crtMEI;
    mei.Det[0].Prod.cProd = "MEI";
    mei.Det[0].Prod.xProd = "ITEM DO MEI";

    // Text columns compared as text, numbers as numbers, an invalid QVariant: null.
    using TEsperado = std::vector<std::pair<const char*, QVariant>>;
    struct TCaso {
        const char* Nome;
        TNFe NFe;
        TEsperado Esperado;
    };
    const TCaso casos[] = {
        {"Simples Nacional, caixa com 12",
         caixa,
         {{"GTIN", "7891000315507"},
          {"DESCRICAO", "COPO DESCARTAVEL 200ML"},
          {"UND", "CX"},
          {"UND_TRIBUTAVEL", "UN"},
          {"QUANTIDADE_TRIBUTAVEL", 12.0},
          {"VL_UNITARIO", 30.0},
          {"NCM", "39269090"},
          {"CEST", "1400300"},
          {"ORIGEM", "0"},
          {"CST", "102"},
          {"VENDA_CFOP_DENTRO", "5102"},
          {"VENDA_CFOP_FORA", QVariant()},
          {"ID_CSTPIS", "49"},
          {"ID_CSTCOFINS", "49"},
          {"ANP", "0"},
          {"ESCALA_RELEVANTE", "NENHUM"},
          {"INFO_PRODUTO", "Lote 7"},
          {"MODALIDADE_ICMS", QVariant()}}},
        {"regime normal interestadual com IPI",
         ipi,
         {{"CST", "00"},
          {"ICMS_ALIQUOTA", 18.0},
          {"VENDA_CFOP_DENTRO", QVariant()},
          {"VENDA_CFOP_FORA", "5101"},
          {"ID_CSTPIS", "01"},
          {"PIS_ALIQUOTA", 1.65},
          {"ID_CSTCOFINS", "01"},
          {"COFINS_ALIQUOTA", 7.6},
          {"ID_CSTIPI", "50"},
          {"IPI_ALIQUOTA", 5.0},
          {"IPI_ENQUADRAMENTO", "999"},
          {"IPI_SELO", "SELO-1"},
          {"IPI_SELOQT", 3.0},
          {"IPI_CNPJPRODUTO", "12345678000195"},
          {"QUANTIDADE_TRIBUTAVEL", 1.0}}},
        {"devolução não dá CFOP de venda",
         doNFeDevolucao(),
         {{"VENDA_CFOP_DENTRO", QVariant()}, {"VENDA_CFOP_FORA", QVariant()}, {"CST", "00"}}},
        {"combustível",
         combustivel,
         {{"GTIN", "SEM GTIN"},
          {"UND", "L"},
          {"CST", "61"},
          {"ANP", "320102001"},
          {"DESCRICAO_ANP", "GASOLINA C COMUM"},
          {"PORCENTAGEM_GLP", 60.0},
          {"PORCENTAGEM_GNN", 25.0},
          {"PORCENTAGEM_GNI", 15.0}}},
        {"Simples Nacional acima do sublimite usa o CST", sublimite, {{"CST", "40"}}},
        {"MEI usa o CSOSN", mei, {{"CST", "102"}}},
    };
    // Each case is imported for ALFA and read back by the item's code. Each must insert exactly
    // one row, which depends on the items differing from one another in code, GTIN and
    // description.
    const TServiceProduto alfa = servico(fAlfa);
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        TResumoImportacao resumo;
        alfa.doGravarProdutosXml(caso.NFe, resumo);
        EXPECT_EQ(resumo.Inseridos, 1);
        EXPECT_EQ(resumo.Duplicados, 0);
        TRecordSet rs;
        lerProduto(fAlfa, caso.NFe.Det[0].Prod.cProd, rs);
        ASSERT_EQ(rs.RecordCount(), 1);
        for (const auto& [coluna, esperado] : caso.Esperado) {
            const TCampo& c = rs.FieldByName(QString::fromLatin1(coluna));
            // An invalid QVariant requires a null column. A double compares within 1e-6, and any
            // other value compares as text.
            if (!esperado.isValid()) {
                EXPECT_TRUE(c.IsNulo()) << coluna << " = " << c.AsString().toStdString();
            } else if (esperado.typeId() == QMetaType::Double) {
                EXPECT_NEAR(c.AsFloat(), esperado.toDouble(), 1e-6) << coluna;
            } else {
                EXPECT_EQ(c.AsString(), esperado.toString()) << coluna;
            }
        }
    }
    // Six cases give six ALFA products.
    EXPECT_EQ(contar(QStringLiteral("ID_EMPRESA = %1").arg(fAlfa)), 6);
}

TEST_P(Produto, ImportacaoNaoRepeteProdutosDoEmissor) {
    TNFe nfe = doNFeComItens(1);
    // One item: P0001, 7890000000031, "PRODUTO DE TESTE NUMERO 1".
    struct TCaso {
        const char* Nome;
        int Empresa;
        const char* Codigo;
        const char* Gtin;
        const char* Descricao;
        const char* GtinItem;
        bool Duplicado;
    };
    // Each case leaves one product (ID 1) under ALFA or BETA, then imports the item for ALFA. A
    // match by GTIN, code or description (ignoring case) within the same issuer is a duplicate.
    // "SEM GTIN" or empty GTINs never match each other.
    const TCaso casos[] = {
        {"mesmo GTIN", 0, "X", "7890000000031", "OUTRO", "7890000000031", true},
        {"mesmo código", 0, "P0001", "SEM GTIN", "OUTRO", "7890000000031", true},
        {"mesma descrição, em minúsculas", 0, "X", "SEM GTIN", "produto de teste numero 1", "7890000000031",
         true},
        {"igual em outro emissor", 1, "P0001", "7890000000031", "PRODUTO DE TESTE NUMERO 1", "7890000000031",
         false},
        {"SEM GTIN nos dois", 0, "X", "SEM GTIN", "OUTRO", "SEM GTIN", false},
        {"GTIN vazio nos dois", 0, "X", "", "OUTRO", "", false},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // The table is emptied before each case, so only the one inserted row can match.
        TServiceGeral(fSessao).doExecSQL("DELETE FROM TB_PRODUTO");
        inserir(1, caso.Empresa == 0 ? fAlfa : fBeta, caso.Codigo, caso.Gtin, caso.Descricao);
        nfe.Det[0].Prod.cEAN = QString::fromUtf8(caso.GtinItem);
        TResumoImportacao resumo;
        servico(fAlfa).doGravarProdutosXml(nfe, resumo);
        EXPECT_EQ(resumo.Duplicados, caso.Duplicado ? 1 : 0);
        EXPECT_EQ(resumo.Inseridos, caso.Duplicado ? 0 : 1);
        // The existing product is never changed.
        EXPECT_EQ(contar(QStringLiteral("ID_PRODUTO = 1 AND DESCRICAO = '%1'").arg(caso.Descricao)), 1);
        EXPECT_EQ(contar(QStringLiteral("ID_PRODUTO <> 1 AND ID_EMPRESA = %1").arg(fAlfa)),
                  caso.Duplicado ? 0 : 1);
    }

    // Three items, the second already registered: the first and the third
    // (also without GTIN, like the registered one) are inserted.
    TServiceGeral(fSessao).doExecSQL("DELETE FROM TB_PRODUTO");
    // Product P0002 with ID 41 makes the item P0002 a duplicate by code. The other two items get
    // 42 and 43.
    inserir(41, fAlfa, "P0002", "SEM GTIN", "OUTRO NOME");
    TResumoImportacao resumo;
    std::vector<std::pair<int, int>> progresso;
    // The callback is called once per item with the item number and the item count, duplicates
    // included.
    servico(fAlfa).doGravarProdutosXml(doNFeComItens(3), resumo, [&progresso](int aItem, int aItens) {
        progresso.emplace_back(aItem, aItens);
    });
    EXPECT_EQ(resumo.Inseridos, 2);
    EXPECT_EQ(resumo.Duplicados, 1);
    EXPECT_EQ(progresso, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    // Numbered from the highest key of the table.
    EXPECT_EQ(doValor("SELECT ID_PRODUTO FROM TB_PRODUTO WHERE CODIGO = 'P0001'"), "42");
    EXPECT_EQ(doValor("SELECT ID_PRODUTO FROM TB_PRODUTO WHERE CODIGO = 'P0003'"), "43");

    // A failing item leaves the rest of the document out; what was inserted stays.
    TServiceGeral(fSessao).doExecSQL("DELETE FROM TB_PRODUTO");
    TNFe falha = doNFeComItens(3);
    // A quantity of 0 makes the second item fail. The first item stays inserted and the third is
    // never tried.
    falha.Det[1].Prod.qCom = 0;
    resumo = {};
    EXPECT_THROW(servico(fAlfa).doGravarProdutosXml(falha, resumo), EKardoException);
    EXPECT_EQ(resumo.Inseridos, 1);
    EXPECT_EQ(contar(), 1);
}

TEST_P(Produto, NovoProdutoComOsPadroes) {
    // A BETA product with ID 41 makes the new ALFA product get 42, so the key continues from the
    // highest key of the whole table.
    inserir(41, fBeta, "B1", "SEM GTIN", "DO BETA");
    auto tela = consulta();
    EXPECT_EQ(controle<QLabel>(*tela, "lblTitulo")->text(), "CADASTRO - PRODUTOS");
    EXPECT_EQ(controle<QLineEdit>(*tela, "edtPesquisa")->placeholderText(),
              QStringLiteral("DIGITE O CÓDIGO, DESCRIÇÃO OU CÓDIGO DE BARRAS DO PRODUTO"));
    // The listing starts empty because the only product belongs to BETA.
    EXPECT_TRUE(tela->Modelo().IsVazio());

    // Stays -1 unless the dialog action runs and copies the dialog's result.
    int resultado = -1;
    noCadastro([&](TfrmProdutoCadastro& aCadastro) {
        EXPECT_EQ(aCadastro.windowTitle(), "PRODUTO");
        QStringList abas;
        for (int i = 0; i < aCadastro.Abas()->count(); ++i) {
            abas << aCadastro.Abas()->tabText(i);
        }
        EXPECT_EQ(abas,
                  QStringList({"ICMS", "CFOP", "PIS", "COFINS", "IPI", "Combustível", "Info. Produto"}));
        EXPECT_EQ(aCadastro.Abas()->currentIndex(), 0);
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtGtin")->text(), "SEM GTIN");
        const std::pair<const char*, const char*> listas[] = {
            {"cmbEscalaRelevante", "NENHUM"}, {"cmbOrigem", "0"},  {"cmbCstPis", "49"},
            {"cmbCstCofins", "49"},           {"cmbCstIpi", "53"}, {"cmbUnd", "UN"},
            {"cmbUndTributavel", "UN"},
        };
        for (const auto& [lista, codigo] : listas) {
            EXPECT_EQ(controle<QComboBox>(aCadastro, lista)->currentData().toString(), codigo) << lista;
        }
        EXPECT_DOUBLE_EQ(controle<QDoubleSpinBox>(aCadastro, "edtQuantidadeTributavel")->value(), 1.0);
        // The lists show these names, and the save stores them as 3 and 6 (see the count below).
        EXPECT_EQ(controle<QComboBox>(aCadastro, "cmbModalidadeIcms")->currentText(), "dbiValorOperacao");
        EXPECT_EQ(controle<QComboBox>(aCadastro, "cmbModalidadeIcmsSt")->currentText(),
                  "dbisValordaOperacao");
        // The current issuer, not changeable here.
        EXPECT_FALSE(aCadastro.Emissores()->isEnabled());
        EXPECT_EQ(aCadastro.Emissores()->currentData().toInt(), fAlfa);
        // CSOSN codes for a Simples Nacional issuer.
        auto* cst = controle<QComboBox>(aCadastro, "cmbCst");
        // No CST is chosen at first. The ALFA issuer's list holds CSOSN codes such as 102 but not
        // codes such as 00.
        EXPECT_EQ(cst->currentIndex(), -1);
        EXPECT_GE(cst->findData(QStringLiteral("102")), 0);
        EXPECT_LT(cst->findData(QStringLiteral("00")), 0);

        // Typed in lower case and stored in upper case, as the count below checks.
        digitar(aCadastro, "edtDescricao", "parafuso sextavado");
        // A chapter NCM of 2 digits is accepted.
        digitar(aCadastro, "edtNcm", "73");
        escolher(aCadastro, "cmbCst", "102");
        clicar(aCadastro, "btnGravar");
        resultado = aCadastro.result();
    });
    // This click opens the register dialog, which runs the action above.
    clicar(*tela, "btnIncluir");
    EXPECT_EQ(resultado, QDialog::Accepted);
    // No message box appeared, so the save passed every check.
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
    EXPECT_EQ(
        contar(QStringLiteral("ID_PRODUTO = 42 AND ID_EMPRESA = %1 AND DESCRICAO = 'PARAFUSO SEXTAVADO' "
                              "AND NCM = '73' AND GTIN = 'SEM GTIN' AND ESCALA_RELEVANTE = 'NENHUM' AND "
                              "ORIGEM = '0' AND CST = '102' AND ID_CSTPIS = '49' AND ID_CSTCOFINS = '49' "
                              "AND ID_CSTIPI = '53' AND UND = 'UN' AND UND_TRIBUTAVEL = 'UN' AND "
                              "QUANTIDADE_TRIBUTAVEL = 1 AND MODALIDADE_ICMS = 3 AND "
                              "MODALIDADE_ICMS_ST = 6 AND SN_ALIQCREDITO = 0 AND IPI_ALIQUOTA = 0")
                   .arg(fAlfa)),
        1);
    // The listing shows the new product with its key padded to 6 digits.
    EXPECT_EQ(coluna(*tela, "ID_PRODUTO"), QStringList({"000042"}));
}

TEST_P(Produto, GravarVerificaNaOrdem) {
    struct TCaso {
        const char* Nome;
        std::function<void(TfrmProdutoCadastro&)> Mudanca;
        const char* Mensagem;
    };
    const auto texto = [](const char* aEditor, const char* aTexto) {
        return [aEditor, aTexto](TfrmProdutoCadastro& c) { digitar(c, aEditor, QString::fromUtf8(aTexto)); };
    };
    // The cases follow the order of the save's checks. Each starts from a valid form, and some
    // clear a later field too. For example, "descrição vazia" also empties the NCM, and the
    // description message still appears, so that check comes first.
    const TCaso casos[] = {
        {"escala não relevante sem fabricante",
         [](TfrmProdutoCadastro& c) {
             escolher(c, "cmbEscalaRelevante", "NAO");
             digitar(c, "edtGtin", "");
         },
         "Informe o CNPJ do FABRICANTE"},
        {"dígito do GTIN errado", texto("edtGtin", "7891000315508"), "Informe o GTIN do Produto"},
        {"GTIN de circulação restrita", texto("edtGtin", "2001234567893"), "Informe o GTIN do Produto"},
        {"GTIN vazio", texto("edtGtin", ""), "Informe o GTIN do Produto"},
        {"descrição vazia",
         [](TfrmProdutoCadastro& c) {
             // Text made only of spaces counts as empty.
             digitar(c, "edtDescricao", "   ");
             digitar(c, "edtNcm", "");
         },
         "Informe a DESCRIÇÃO do Produto"},
        {"NCM vazio", texto("edtNcm", ""), "Informe o NCM do Produto"},
        {"NCM de 4", texto("edtNcm", "3926"), "NCM deve conter 2 ou 8 dígitos"},
        {"NCM de 6", texto("edtNcm", "392690"), "NCM deve conter 2 ou 8 dígitos"},
        {"CEST de 5", texto("edtCest", "14003"), "CEST deve conter 7 dígitos"},
        {"quantidade tributável zero",
         [](TfrmProdutoCadastro& c) { controle<QDoubleSpinBox>(c, "edtQuantidadeTributavel")->setValue(0); },
         "Informe a QUANTIDADE TRIBUTÁVEL do Produto"},
        {"sem origem", [](TfrmProdutoCadastro& c) { escolher(c, "cmbOrigem", ""); },
         "Informe a ORIGEM do Produto"},
        {"sem CST", [](TfrmProdutoCadastro& c) { escolher(c, "cmbCst", ""); },
         "Informe o CST/CSOSN do Produto"},
    };
    auto tela = consulta();
    for (const TCaso& caso : casos) {
        fDialogos->Limpar();
        noCadastro([&caso, this](TfrmProdutoCadastro& aCadastro) {
            digitar(aCadastro, "edtDescricao", "parafuso");
            digitar(aCadastro, "edtNcm", "73181500");
            escolher(aCadastro, "cmbCst", "102");
            caso.Mudanca(aCadastro);
            // Twice: the same message, nothing written.
            clicar(aCadastro, "btnGravar");
            clicar(aCadastro, "btnGravar");
            // Each refused click shows one box, so two clicks give exactly two recorded calls.
            ASSERT_EQ(fDialogos->Chamadas().size(), 2) << caso.Nome;
            for (const auto& chamada : fDialogos->Chamadas()) {
                EXPECT_EQ(chamada.Tipo, tmDanger);
                EXPECT_EQ(chamada.Titulo, "ERRO");
                EXPECT_EQ(chamada.Mensagem, QString::fromUtf8(caso.Mensagem)) << caso.Nome;
            }
            // The dialog stays open after a refused save.
            EXPECT_TRUE(aCadastro.isVisible());
        });
        clicar(*tela, "btnIncluir");
        // No case wrote a product.
        EXPECT_EQ(contar(), 0) << caso.Nome;
    }
    EXPECT_TRUE(tela->Modelo().IsVazio());
}

TEST_P(Produto, EditarMostraAsModalidadesGravadas) {
    inserir(7, fAlfa, "P1", "SEM GTIN", "PARAFUSO");
    inserir(8, fAlfa, "P2", "SEM GTIN", "PORCA");
    // Product 7 has modality indexes 0 and 4. Product 8 keeps them null.
    TServiceGeral(fSessao).doExecSQL(
        "UPDATE TB_PRODUTO SET MODALIDADE_ICMS = 0, MODALIDADE_ICMS_ST = 4 WHERE ID_PRODUTO = 7");
    auto tela = consulta();
    EXPECT_EQ(coluna(*tela, "DESCRICAO"), QStringList({"PARAFUSO", "PORCA"}));

    noCadastro([](TfrmProdutoCadastro& aCadastro) {
        EXPECT_FALSE(aCadastro.Emissores()->isEnabled());
        EXPECT_EQ(controle<QComboBox>(aCadastro, "cmbModalidadeIcms")->currentText(),
                  "dbiMargemValorAgregado");
        EXPECT_EQ(controle<QComboBox>(aCadastro, "cmbModalidadeIcmsSt")->currentText(),
                  "dbisMargemValorAgregado");
        EXPECT_EQ(controle<QComboBox>(aCadastro, "cmbCst")->currentData().toString(), "102");
        digitar(aCadastro, "edtCodigo", "P1-A");
        clicar(aCadastro, "btnGravar");
    });
    // Row 0 is PARAFUSO, because the listing is ordered by description. The save keeps the stored
    // indexes and changes only the code.
    clicarLinha(*tela, TfrmPadraoConsulta::BotaoEditar, 0);
    EXPECT_EQ(contar("ID_PRODUTO = 7 AND CODIGO = 'P1-A' AND MODALIDADE_ICMS = 0 AND MODALIDADE_ICMS_ST = 4"),
              1);

    // Null indexes show the defaults, which the save then stores.
    noCadastro([](TfrmProdutoCadastro& aCadastro) {
        EXPECT_EQ(controle<QComboBox>(aCadastro, "cmbModalidadeIcms")->currentText(), "dbiValorOperacao");
        EXPECT_EQ(controle<QComboBox>(aCadastro, "cmbModalidadeIcmsSt")->currentText(),
                  "dbisValordaOperacao");
        clicar(aCadastro, "btnGravar");
    });
    clicarLinha(*tela, TfrmPadraoConsulta::BotaoEditar, 1);
    EXPECT_EQ(contar("ID_PRODUTO = 8 AND MODALIDADE_ICMS = 3 AND MODALIDADE_ICMS_ST = 6"), 1);
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
}

TEST_P(Produto, DuplicarParaOutroEmissor) {
    inserir(5, fAlfa, "P1", "7891000315507", "PARAFUSO");
    // No WHERE clause is needed, because product 5 is the only row.
    TServiceGeral(fSessao).doExecSQL("UPDATE TB_PRODUTO SET MODALIDADE_ICMS = 0, INFO_PRODUTO = 'LOTE 7'");
    auto tela = consulta();
    // The duplicate button sits in column 2 of the listing.
    ASSERT_EQ(tela->Modelo().ColunaBotao(TfrmProdutoConsulta::BotaoDuplicar), 2);

    // Answering "No" to the confirmation opens no register dialog.
    fDialogos->Responder(TRespostaDialogo::Nao);
    clicarLinha(*tela, TfrmProdutoConsulta::BotaoDuplicar, 0);
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, "CONFIRMAÇÃO");
    EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem, "Deseja DUPLICAR o Produto \"PARAFUSO\" ?");

    fDialogos->Limpar();
    int resultado = -1;
    noCadastro([&](TfrmProdutoCadastro& aCadastro) {
        // Only when duplicating is the issuer list enabled. It starts at the current issuer, and
        // the fields come from the copied row.
        ASSERT_TRUE(aCadastro.Emissores()->isEnabled());
        EXPECT_EQ(aCadastro.Emissores()->currentData().toInt(), fAlfa);
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtDescricao")->text(), "PARAFUSO");
        EXPECT_EQ(controle<QComboBox>(aCadastro, "cmbModalidadeIcms")->currentIndex(), 0);
        // Choosing BETA saves the copy under BETA with the next key, 6, keeping code, GTIN,
        // modality and product info.
        aCadastro.Emissores()->setCurrentIndex(aCadastro.Emissores()->findData(fBeta));
        clicar(aCadastro, "btnGravar");
        resultado = aCadastro.result();
    });
    clicarLinha(*tela, TfrmProdutoConsulta::BotaoDuplicar, 0);
    EXPECT_EQ(resultado, QDialog::Accepted);
    // Only the confirmation box appeared, with no error.
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(contar(QStringLiteral("ID_PRODUTO = 6 AND ID_EMPRESA = %1 AND CODIGO = 'P1' AND DESCRICAO = "
                                    "'PARAFUSO' AND GTIN = '7891000315507' AND MODALIDADE_ICMS = 0")
                         .arg(fBeta)),
              1);
    EXPECT_EQ(doValor("SELECT INFO_PRODUTO FROM TB_PRODUTO WHERE ID_PRODUTO = 6"), "LOTE 7");
    EXPECT_EQ(contar(QStringLiteral("ID_PRODUTO = 5 AND ID_EMPRESA = %1").arg(fAlfa)), 1);
    // The copy belongs to the other issuer: not in this list.
    EXPECT_EQ(coluna(*tela, "ID_PRODUTO"), QStringList({"000005"}));

    // INCLUIR afterwards gets the defaults again, not the copy.
    noCadastro([](TfrmProdutoCadastro& aCadastro) {
        EXPECT_FALSE(aCadastro.Emissores()->isEnabled());
        EXPECT_TRUE(controle<QLineEdit>(aCadastro, "edtDescricao")->text().isEmpty());
    });
    clicar(*tela, "btnIncluir");
}

TEST_P(Produto, ExcluirUsadoEmNotaRecusadoComOMotivo) {
    inserir(1, fAlfa, "P1", "SEM GTIN", "PARAFUSO");
    inserir(2, fAlfa, "P2", "SEM GTIN", "PORCA");
    const TServiceGeral geral(fSessao);
    // The NF-e item refers to product 1, so that product is in use.
    geral.doExecSQL(
        QStringLiteral("INSERT INTO TB_NFE (ID_EMPRESA, SERIE, NUMERO, AMBIENTE) VALUES (%1, 1, 1, "
                       "'H')")
            .arg(fAlfa));
    geral.doExecSQL(QStringLiteral("INSERT INTO TB_NFE_ITEM (ID_EMPRESA, SERIE, NUMERO, AMBIENTE, ITEM, "
                                   "ID_PRODUTO) VALUES (%1, 1, 1, 'H', 1, 1)")
                        .arg(fAlfa));
    try {
        servico(fAlfa).doExcluir(1);
        // Reached only when doExcluir throws nothing.
        ADD_FAILURE() << "excluiu um produto usado em NF-e";
    } catch (const EKardoException& e) {
        EXPECT_EQ(doMensagemDe(e), kMensagemEmUso);
    }

    auto tela = consulta();
    fDialogos->Responder(TRespostaDialogo::Sim);
    clicarLinha(*tela, TfrmPadraoConsulta::BotaoExcluir, 0);
    // The confirmation first, then the refusal shown as an ERRO box. The listing still has both
    // rows.
    ASSERT_EQ(fDialogos->Chamadas().size(), 2);
    EXPECT_EQ(fDialogos->Chamadas()[1].Titulo, "ERRO");
    EXPECT_EQ(fDialogos->Chamadas()[1].Mensagem, kMensagemEmUso);
    EXPECT_EQ(coluna(*tela, "DESCRICAO"), QStringList({"PARAFUSO", "PORCA"}));

    fDialogos->Responder(TRespostaDialogo::Sim);
    // Product 2 is in no note, so it is deleted.
    clicarLinha(*tela, TfrmPadraoConsulta::BotaoExcluir, 1);
    EXPECT_EQ(coluna(*tela, "DESCRICAO"), QStringList({"PARAFUSO"}));
    EXPECT_EQ(contar(), 1);
}

TEST_P(Produto, PesquisaACadaTeclaEErroEmCaixaSimples) {
    inserir(1, fAlfa, "P1", "SEM GTIN", "ARRUELA LISA");
    inserir(2, fAlfa, "P2", "SEM GTIN", "PORCA");
    inserir(3, fBeta, "P3", "SEM GTIN", "ARRUELA DO BETA");
    auto tela = consulta();
    auto* pesquisa = controle<QLineEdit>(*tela, "edtPesquisa");
    // Each key press filters again. "a" matches both ALFA descriptions, including PORCA, but never
    // BETA's row.
    digitar(*tela, "edtPesquisa", "a");
    EXPECT_EQ(coluna(*tela, "DESCRICAO"), QStringList({"ARRUELA LISA", "PORCA"}));
    digitar(*tela, "edtPesquisa", "ar");
    // The search field turns what is typed into upper case.
    EXPECT_EQ(pesquisa->text(), "AR");
    EXPECT_EQ(coluna(*tela, "DESCRICAO"), QStringList({"ARRUELA LISA"}));

    // Another issuer picked: ATUALIZAR lists its rows.
    fDados->DefinirIdEmpresaEmissora(fBeta);
    clicar(*tela, "btnAtualizar");
    EXPECT_EQ(coluna(*tela, "DESCRICAO"), QStringList({"ARRUELA DO BETA"}));

    fDialogos->Limpar();
    // With the tables dropped, the refresh fails. The failure is shown as one information box, not
    // as an ERRO box.
    TServiceGeral(fSessao).doExecSQL("DROP TABLE TB_NFE_ITEM");
    TServiceGeral(fSessao).doExecSQL("DROP TABLE TB_PRODUTO");
    clicar(*tela, "btnAtualizar");
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas()[0].Tipo, tmInformation);
    EXPECT_NE(fDialogos->Chamadas()[0].Titulo, "ERRO");
    EXPECT_FALSE(fDialogos->Chamadas()[0].Mensagem.isEmpty());
}

TEST_P(Produto, ImportarViaXmlPelaTela) {
    // The middle entry writes a truncated file and, through the comma operator, gives its path.
    const QStringList arquivos{
        gravarXml("tres-itens.xml", doNFeComItens(3)),
        (fPasta.Escrever("quebrado.xml", "<NFe><infNFe>"), fPasta.Arquivo("quebrado.xml")),
        gravarXml("combustivel.xml", doNFeCombustivel())};
    QStringList aguarde;
    int escolhas = 0;
    TDependenciasProduto dep;
    dep.escolherArquivos = [&](QWidget*, const QString&, const QString& aFiltro) {
        ++escolhas;
        EXPECT_EQ(aFiltro, "Arquivo XML (*.xml)");
        // The first call returns no file. Later calls return all three files.
        return escolhas == 1 ? QStringList() : arquivos;
    };
    dep.aguarde = [&aguarde](const QString& aTexto) { aguarde << aTexto; };
    dep.fecharAguarde = [&aguarde] { aguarde << QStringLiteral("(fechada)"); };
    auto tela = consulta(std::move(dep));

    // "No" stops before the file chooser; no file chosen stops too.
    fDialogos->Responder(TRespostaDialogo::Nao);
    clicar(*tela, "btnImportarXml");
    EXPECT_EQ(escolhas, 0);
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, "CONFIRMAÇÃO");
    EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem,
              "Deseja IMPORTAR os produtos para o Emissor \nALFA COMERCIO LTDA ?");
    // This time the confirmation passes and the chooser returns nothing, so no wait box appears.
    clicar(*tela, "btnImportarXml");
    EXPECT_EQ(escolhas, 1);
    EXPECT_TRUE(aguarde.isEmpty());

    fDialogos->Limpar();
    clicar(*tela, "btnImportarXml");
    // Each file shows its "Lendo n de 3 XMLs" line, and each readable file then shows one line per
    // item. The broken file shows only its own line. The box closes once, at the end.
    EXPECT_EQ(aguarde,
              QStringList({"Lendo 1 de 3 XMLs ...", "Lendo Produto 1 de 3 ...", "Lendo Produto 2 de 3 ...",
                           "Lendo Produto 3 de 3 ...", "Lendo 2 de 3 XMLs ...", "Lendo 3 de 3 XMLs ...",
                           "Lendo Produto 1 de 1 ...", "(fechada)"}));
    ASSERT_EQ(fDialogos->Chamadas().size(), 2);
    EXPECT_EQ(fDialogos->Chamadas()[1].Tipo, tmInformation);
    EXPECT_EQ(fDialogos->Chamadas()[1].Titulo, "AVISO !");
    const QString aviso = fDialogos->Chamadas()[1].Mensagem;
    // 2 files read and 4 items inserted (3 + 1), with the broken file named in the report.
    EXPECT_TRUE(
        aviso.startsWith("XML(s) Lido(s): 2\r\nRegistro(s) inserido(s): 4\r\nRegistro(s) duplicado(s): 0"))
        << aviso.toStdString();
    EXPECT_TRUE(aviso.contains("quebrado.xml")) << aviso.toStdString();
    // The listing reloads after the import, ordered by description.
    EXPECT_EQ(coluna(*tela, "DESCRICAO"),
              QStringList({"GASOLINA C COMUM", "PRODUTO DE TESTE NUMERO 1", "PRODUTO DE TESTE NUMERO 2",
                           "PRODUTO DE TESTE NUMERO 3"}));
    EXPECT_EQ(contar(QStringLiteral("ID_EMPRESA = %1").arg(fAlfa)), 4);

    // The same files again: every item a duplicate.
    fDialogos->Limpar();
    // The same files again: all 4 items are duplicates and nothing is added.
    clicar(*tela, "btnImportarXml");
    ASSERT_EQ(fDialogos->Chamadas().size(), 2);
    EXPECT_TRUE(fDialogos->Chamadas()[1].Mensagem.startsWith(
        "XML(s) Lido(s): 2\r\nRegistro(s) inserido(s): 0\r\nRegistro(s) duplicado(s): 4"));
    EXPECT_EQ(contar(), 4);
}

TEST_P(Produto, MenuProdutosSegueOEmissor) {
    if (GetParam().Servidor()) {
        GTEST_SKIP() << "a janela principal não depende do banco";
    }
    inserir(1, fAlfa, "P1", "SEM GTIN", "DO ALFA");
    inserir(2, fBeta, "P2", "SEM GTIN", "DO BETA");
    fDados->doCarregaEmissores();
    TDependenciasPrincipal dep;
    dep.dialogos = fDialogos;
    dep.dados = fDados.get();
    dep.exibeDashboard = [] { return false; };
    TfrmPrincipal principal(std::move(dep));
    TInicializacao::TOpcoes opcoes;
    opcoes.dialogos = fDialogos;
    opcoes.verificarDataInternet = false;
    TInicializacao inicializacao(opcoes);
    inicializacao.dmDados = fDados;
    // Registering the screens connects the menu button to the products listing.
    inicializacao.doRegistrarTelas(principal);
    principal.show();
    principal.doSelecionarEmissor(fAlfa);

    auto* menu = controle<QPushButton>(principal, "btnMenuProdutos");
    ASSERT_TRUE(menu->isEnabled());
    menu->click();
    auto* paginas = controle<QTabWidget>(principal, "pgcContainer");
    // The products page opens as a second tab beside the first page.
    ASSERT_EQ(paginas->count(), 2);
    auto* tela = paginas->widget(1)->findChild<TfrmProdutoConsulta*>();
    ASSERT_NE(tela, nullptr);
    EXPECT_EQ(coluna(*tela, "DESCRICAO"), QStringList({"DO ALFA"}));
    // Selecting BETA reloads the open listing with BETA's rows.
    principal.doSelecionarEmissor(fBeta);
    EXPECT_EQ(coluna(*tela, "DESCRICAO"), QStringList({"DO BETA"}));
    clicar(*tela, "btnFechar");
    // The closed page is deleted later. Sending the deferred-delete events lets the tab count drop
    // back to 1.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(paginas->count(), 1);
}

TEST_P(Produto, CapturasDeTela) {
    if (GetParam().TipoBanco != TipoBanco::Firebird || GetParam().Servidor()) {
        GTEST_SKIP() << "uma captura basta";
    }
    TResumoImportacao resumo;
    // Four items and the fuel item give the listing five rows to show.
    servico(fAlfa).doGravarProdutosXml(doNFeComItens(4), resumo);
    servico(fAlfa).doGravarProdutosXml(doNFeCombustivel(), resumo);
    auto tela = consulta();
    EXPECT_TRUE(tela->grab().save(doPastaCapturas() + "/produtos-consulta.png"));
    noCadastro([](TfrmProdutoCadastro& aCadastro) {
        const char* nomes[] = {"icms", "cfop", "pis", "cofins", "ipi", "combustivel", "info-produto"};
        ASSERT_EQ(aCadastro.Abas()->count(), 7);
        for (int i = 0; i < 7; ++i) {
            aCadastro.Abas()->setCurrentIndex(i);
            EXPECT_TRUE(aCadastro.grab().save(
                doPastaCapturas() +
                QStringLiteral("/produto-cadastro-%1.png").arg(QString::fromLatin1(nomes[i]))));
        }
    });
    // Opens row 1 for editing. The dialog action above saves a capture of each of its 7 tabs.
    clicarLinha(*tela, TfrmPadraoConsulta::BotaoEditar, 1);
}

// Runs every TEST_P of Produto once for each database in kBancosTeste.
INSTANTIATE_TEST_SUITE_P(Bancos, Produto, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

} // namespace
