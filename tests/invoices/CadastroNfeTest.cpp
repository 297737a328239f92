/*
 * Exercises TCadastroNfe, the editor of one invoice, on a real database schema. The header row
 * lives in the list record set, the items in cdsItem. The fixture fixes the application clock and
 * seeds an issuer, customers, a nature, payment means, messages and products. It opens the editor
 * on a new header from TServiceNfe::doNovaNfe or on a stored one located in the list and put in
 * edit state. Tests cover defaults, exact decimal totals, item numbering, all-or-nothing saving
 * through the DefinirAntesInstrucao hook, deferred deletion, environment isolation, validation
 * order, lookups and number collisions.
 */
#include "invoices/CadastroNfe.h"
#include "core/ContextoAplicacao.h"
#include "core/Erro.h"
#include "data/DataModuleDados.h"
#include "data/DatasetFactory.h"
#include "invoices/ServiceNfe.h"
#include "nfe/Chave/ChaveAcesso.h"
#include "support/BancoEsquemaTeste.h"
#include "support/MensagemErro.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPair>
#include <QVariant>

#include <algorithm>
#include <barrier>
#include <memory>
#include <thread>

namespace {

using TValores = QList<QPair<QString, QVariant>>;

// Must match the DESCRICAO stored with MENSAGEM_PADRAO 1 in SetUp. Tests expect it in OBSERVACAO
// of new or empty headers.
const QString kMensagemPadrao = QStringLiteral("DOCUMENTO EMITIDO POR ME OU EPP");

// The invoice being typed on a database of its own: one issuer in São Paulo
// (homologation, not in the Simples Nacional), customers in SP and RJ, a
// nature of operation, two payment means ("01" and "90"), products and a
// default footer message.
class CadastroNfeReal : public TTesteBancoEsquema {
protected:
    // Starts without seed rows, so the counts of TB_NFE and TB_NFE_ITEM begin at zero and SetUp's
    // rows are the only data.
    CadastroNfeReal() : TTesteBancoEsquema({.SemDadosIniciais = true}) {}

    void SetUp() override {
        TTesteBancoEsquema::SetUp();
        // fPronto comes from the base SetUp. When it is false nothing is seeded, and PRONTO()
        // makes each test return at once.
        if (!fPronto) {
            return;
        }
        // A fixed clock, so the DT_EMISSAO of a new header can be compared exactly with
        // fRelogio->Agora().
        fRelogio = std::make_shared<TRelogioFixo>(QDateTime(QDate(2026, 12, 16), QTime(10, 30, 15)));
        TContextoAplicacao::DefinirRelogio(fRelogio);

        // With NUMERO_NOTA 0 and SERIE 1 the first new invoice gets number 1 in series 1.
        // WS_TIPO_AMBIENTE H gives new invoices ambiente H. CRT 3 is not Simples Nacional, while
        // ServiceGeral counts 1 and 4 as Simples.
        inserir("TB_EMPRESA", {{"RAZAO_SOCIAL", QStringLiteral("EMISSOR A")},
                               {"CNPJ", QStringLiteral("11222333000181")},
                               {"UF", QStringLiteral("SP")},
                               {"CRT", 3},
                               {"NUMERO_NOTA", 0},
                               {"SERIE", 1},
                               {"SERIE_INICIAL", 1},
                               {"WS_TIPO_AMBIENTE", QStringLiteral("H")}});
        // ID_EMPRESA is left to the database, so the new issuer's id is read back as the maximum.
        fEmissor = static_cast<int>(valor(QStringLiteral("SELECT MAX(ID_EMPRESA) FROM TB_EMPRESA")));
        fDados->doCarregaEmissores();
        fDados->DefinirIdEmpresaEmissora(fEmissor);
        inserir("TB_NATOPERACAO", {{"ID_NATOPERACAO", 1}, {"DESCRICAO", QStringLiteral("VENDA")}});
        inserir("TB_FORMA_PAGAMENTO",
                {{"CODIGO", QStringLiteral("01")}, {"DESCRICAO", QStringLiteral("DINHEIRO")}});
        inserir("TB_FORMA_PAGAMENTO",
                {{"CODIGO", QStringLiteral("90")}, {"DESCRICAO", QStringLiteral("SEM PAGAMENTO")}});
        // Customer 1 is in the issuer's state and is a final consumer. Customer 2 is in another
        // state and is not, which makes DESTINO_OPERACAO and CLIENTE_CONSUMIDOR_FINAL differ
        // between them.
        inserir("TB_PESSOA", {{"ID_PESSOA", 1},
                              {"ID_EMPRESA", fEmissor},
                              {"NOME", QStringLiteral("MERCADO PAULISTA")},
                              {"UF", QStringLiteral("SP")},
                              {"CONSUMIDOR_FINAL", QStringLiteral("1")},
                              {"ATIVO", QStringLiteral("S")}});
        inserir("TB_PESSOA", {{"ID_PESSOA", 2},
                              {"ID_EMPRESA", fEmissor},
                              {"NOME", QStringLiteral("LOJA CARIOCA")},
                              {"UF", QStringLiteral("RJ")},
                              {"CONSUMIDOR_FINAL", QStringLiteral("0")},
                              {"ATIVO", QStringLiteral("S")}});
        inserir("TB_MENSAGEM_ADICIONAL", {{"ID_MENSAGEM", 1},
                                          {"DESCRICAO", QStringLiteral("AGRADECEMOS A PREFERENCIA")},
                                          {"MENSAGEM_PADRAO", 0}});
        inserir("TB_MENSAGEM_ADICIONAL",
                {{"ID_MENSAGEM", 2}, {"DESCRICAO", kMensagemPadrao}, {"MENSAGEM_PADRAO", 1}});
        // Stored items use product 10 and items typed through novoItem use 11.
        for (int id : {10, 11}) {
            inserir("TB_PRODUTO", {{"ID_PRODUTO", id},
                                   {"ID_EMPRESA", fEmissor},
                                   {"CODIGO", QString::number(id)},
                                   {"DESCRICAO", QStringLiteral("PRODUTO %1").arg(id)},
                                   {"UND", QStringLiteral("UN")},
                                   {"NCM", QStringLiteral("73181500")}});
        }
    }
    void TearDown() override {
        // The editor is released before the clock and schema are torn down.
        fCadastro.reset();
        TContextoAplicacao::DefinirRelogio(nullptr);
        TTesteBancoEsquema::TearDown();
    }

    void inserir(const char* aTabela, const TValores& aValores) { doInserir(fSessao, aTabela, aValores); }
    // Table and column names go into the text, and each value is bound to a :COLUMN marker. The
    // literal's type decides the binding: 2.0 binds as float, 2 as integer, and anything else,
    // such as a string, through toString.
    static void doInserir(const TSessaoBancoPtr& aSessao, const char* aTabela, const TValores& aValores) {
        QStringList colunas;
        QStringList marcadores;
        for (const auto& [coluna, valor] : aValores) {
            colunas << coluna;
            marcadores << QLatin1Char(':') + coluna;
        }
        iDatasetPtr c = aSessao->NovaConsulta();
        c->Sql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(QString::fromLatin1(aTabela), colunas.join(QStringLiteral(", ")),
                        marcadores.join(QStringLiteral(", "))));
        for (const auto& [coluna, valor] : aValores) {
            switch (valor.typeId()) {
            case QMetaType::Int:
                c->ParamInteger(coluna, valor.toInt());
                break;
            case QMetaType::Double:
                c->ParamFloat(coluna, valor.toDouble());
                break;
            default:
                c->ParamString(coluna, valor.toString());
            }
        }
        c->ExecSQL();
    }
    qlonglong valor(const QString& aSql) { return fSessao->NovaConsulta()->Sql(aSql).ToResultInteger(); }
    double real(const QString& aSql) { return fSessao->NovaConsulta()->Sql(aSql).ToResultDouble(); }
    // The filter is pasted into the SQL as written.
    int contar(const QString& aTabela, const QString& aFiltro) {
        return static_cast<int>(
            valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(aTabela, aFiltro)));
    }

    // A stored header of the issuer (customer 1, nature 1, payment "01").
    void nfe(int aNumero, const QString& aAmbiente = QStringLiteral("H"), const TValores& aExtra = {}) {
        // aExtra is appended, not merged, so it must only name columns not already listed here.
        TValores v = {{"ID_EMPRESA", fEmissor},
                      {"SERIE", 1},
                      {"NUMERO", aNumero},
                      {"AMBIENTE", aAmbiente},
                      {"SITUACAO", QStringLiteral("A")},
                      {"ID_PESSOA", 1},
                      {"ID_NATOPERACAO", 1},
                      {"MEIO_PAGAMENTO", QStringLiteral("01")},
                      {"TIPO_NFE", 1},
                      {"FINALIDADE", 1},
                      {"CODIGO_NUMERICO", 1234}};
        v.append(aExtra);
        inserir("TB_NFE", v);
    }
    // A stored item: total aTotal, ICMS ST retained before 3.00 over quantity 2.
    void item(int aNumero, int aItem, double aTotal, const QString& aAmbiente = QStringLiteral("H")) {
        // Quantity 2 with 3.00 retained means the editor must show 1.5 as the retained value per
        // unit.
        inserir("TB_NFE_ITEM", {{"ID_EMPRESA", fEmissor},
                                {"SERIE", 1},
                                {"NUMERO", aNumero},
                                {"AMBIENTE", aAmbiente},
                                {"ITEM", aItem},
                                {"ID_PRODUTO", 10},
                                {"CFOP", QStringLiteral("5102")},
                                {"UND", QStringLiteral("UN")},
                                {"QUANTIDADE", 2.0},
                                {"VL_UNITARIO", aTotal / 2},
                                {"SUB_TOTAL", aTotal},
                                {"VL_TOTAL", aTotal},
                                {"VL_DESCONTO", 0.0},
                                {"ICMSSTRET_RETIDO_ANTERIORMENTE", 3.0}});
    }

    // The list as the list screen holds it, on a new row or on a stored one
    // put in edit state, with the invoice being typed over it.
    TCadastroNfe& abrirNova() {
        // doNovaNfe appends a new row to fLista with its defaults and leaves it in insert state.
        TServiceNfe(*fDados).doNovaNfe(fLista);
        return abrir();
    }
    TCadastroNfe& abrirExistente(int aNumero, const QString& aAmbiente = QStringLiteral("H")) {
        // Loads up to 100 headers with no filter. A failed Localizar is reported but does not stop
        // the test, which then edits whatever row is current.
        TServiceNfe(*fDados).doConsultar({}, fLista, 100);
        EXPECT_TRUE(
            fLista.Localizar({QStringLiteral("NUMERO"), QStringLiteral("AMBIENTE")}, {aNumero, aAmbiente}));
        fLista.Edit();
        return abrir();
    }
    TCadastroNfe& abrir() {
        // Replacing fCadastro destroys the previous editor, so any reference returned by an
        // earlier abrir call must not be used after this. Lookups load before the items.
        fCadastro = std::make_unique<TCadastroNfe>(*fDados, fLista);
        fCadastro->doCarregaLookups();
        fCadastro->doCarregaItensNfe();
        return *fCadastro;
    }

    // Opens a one-row set with the columns doEscolherCliente reads, which copies the name, the
    // state-based destination and the final consumer flag into the header.
    static void cliente(const TSessaoBancoPtr& aSessao, TCadastroNfe& aCadastro, int aId) {
        TRecordSet cds;
        aSessao->NovaConsulta()
            ->Sql(QStringLiteral("SELECT ID_PESSOA, NOME, UF, CNPJ_CPF, CONSUMIDOR_FINAL FROM TB_PESSOA "
                                 "WHERE ID_PESSOA = :ID"))
            .ParamInteger(QStringLiteral("ID"), aId)
            .OpenSQL(&cds);
        aCadastro.doEscolherCliente(cds);
    }
    // Nature, customer and payment means chosen.
    static void preencher(const TSessaoBancoPtr& aSessao, TCadastroNfe& aCadastro) {
        // A new header is already inserting, so Edit is called only when the header is browsing.
        // Static, with the session passed in, so the workstation threads can use it too.
        TRecordSet& cab = aCadastro.Cabecalho();
        if (cab.Estado() == TEstadoRecordSet::Navegacao) {
            cab.Edit();
        }
        cab.FieldByName("ID_NATOPERACAO").DefinirValor(1);
        cab.FieldByName("MEIO_PAGAMENTO").DefinirValor(QStringLiteral("01"));
        cliente(aSessao, aCadastro, 1);
    }
    // An item as the item screen leaves it, then the totals.
    static void novoItem(TCadastroNfe& aCadastro, double aTotal, double aIpi = 0, double aSt = 0,
                         double aDesconto = 0) {
        // Quantity is left at the default of 1 from doNovoItem. For novoItem(cad, 0.20, 0, 0,
        // 0.05), unit and subtotal are 0.25, the discount 0.05 and the total 0.20.
        // doCalculaTotalItens then refreshes the header totals.
        aCadastro.doNovoItem();
        TRecordSet& i = aCadastro.cdsItem;
        i.FieldByName("ID_PRODUTO").DefinirValor(11);
        i.FieldByName("CFOP").DefinirValor(QStringLiteral("5102"));
        i.FieldByName("UND").DefinirValor(QStringLiteral("UN"));
        i.FieldByName("VL_UNITARIO").DefinirValor(aTotal + aDesconto);
        i.FieldByName("SUB_TOTAL").DefinirValor(aTotal + aDesconto);
        i.FieldByName("VL_DESCONTO").DefinirValor(aDesconto);
        i.FieldByName("VL_TOTAL").DefinirValor(aTotal);
        i.FieldByName("IPI_VIMPOSTO").DefinirValor(aIpi);
        i.FieldByName("ICMSST_VIMPOSTO").DefinirValor(aSt);
        i.Post();
        aCadastro.doCalculaTotalItens(true);
    }
    // Header totals are read from fLista, where the editor writes them.
    double cab(const char* aCampo) { return fLista.FieldByName(aCampo).AsFloat(); }

    std::shared_ptr<TRelogioFixo> fRelogio;
    int fEmissor = 0;
    TRecordSet fLista;
    std::unique_ptr<TCadastroNfe> fCadastro;
};

// Returns from the test body when the fixture is not ready, so no check runs.
#define PRONTO()                                                                                             \
    if (!fPronto) {                                                                                          \
        return;                                                                                              \
    }

const QString kCliente = QStringLiteral("MERCADO PAULISTA");

TEST_P(CadastroNfeReal, NovaNfeComDefaultsECodigoNumericoValido) {
    PRONTO();
    TCadastroNfe& cad = abrirNova();
    EXPECT_TRUE(cad.IsNova());
    EXPECT_EQ(fLista.Estado(), TEstadoRecordSet::Insercao);
    // Compared as strings, so integer and text expectations share one list.
    for (const auto& [campo, esperado] : TValores{{"ID_EMPRESA", fEmissor},
                                                  {"SERIE", 1},
                                                  {"NUMERO", 1},
                                                  {"AMBIENTE", "H"},
                                                  {"SITUACAO", "A"},
                                                  {"TIPO_NFE", 1},
                                                  {"TIPO_EMISSAO", 1},
                                                  {"FINALIDADE", 1},
                                                  {"FORMA_PAGAMENTO", 0},
                                                  {"TIPOFRETE", 1},
                                                  {"DESTINO_OPERACAO", 0},
                                                  {"CLIENTE_CONSUMIDOR_FINAL", 0},
                                                  {"USAR_ENDERECO_ENTREGA", 0},
                                                  {"VL_DESCONTO", 0}}) {
        EXPECT_EQ(fLista.FieldByName(campo).AsString(), esperado.toString()) << campo.toStdString();
    }
    EXPECT_EQ(fLista.FieldByName("DT_EMISSAO").AsDateTime(), fRelogio->Agora());
    const int codigo = static_cast<int>(fLista.FieldByName("CODIGO_NUMERICO").AsInteger());
    // The numeric code must be valid against invoice number 1.
    EXPECT_TRUE(IsCodigoNumericoValido(codigo, 1));
    // The list's marks: the key is not written by an update.
    EXPECT_EQ(fLista.FieldByName("NUMERO").Marca(), TMarcaEscrita::Chave);
    EXPECT_EQ(fLista.FieldByName("NOME").Marca(), TMarcaEscrita::Nenhuma);
    // The draw avoids the invoice number and the forbidden codes.
    for (int i = 0; i < 200; ++i) {
        const int sorteado = TServiceNfe::doSortearCodigoNumerico(12345678);
        EXPECT_TRUE(IsCodigoNumericoValido(sorteado, 12345678)) << sorteado;
    }

    // A new invoice gets the default footer message and no items.
    EXPECT_EQ(fLista.FieldByName("OBSERVACAO").AsString(), kMensagemPadrao);
    EXPECT_TRUE(cad.cdsItem.IsEmpty());
    EXPECT_EQ(cad.cdsItem.FieldByName("STATUS").Marca(), TMarcaEscrita::Nenhuma);

    // Customer of another state: out of the state, final consumer taken from it.
    cliente(fSessao, cad, 2);
    EXPECT_EQ(fLista.FieldByName("DESTINO_OPERACAO").AsInteger(), 1);
    EXPECT_EQ(fLista.FieldByName("CLIENTE_CONSUMIDOR_FINAL").AsInteger(), 0);
    EXPECT_EQ(fLista.FieldByName("NOME").AsString(), "LOJA CARIOCA");
    cliente(fSessao, cad, 1);
    EXPECT_EQ(fLista.FieldByName("DESTINO_OPERACAO").AsInteger(), 0);
    EXPECT_EQ(fLista.FieldByName("CLIENTE_CONSUMIDOR_FINAL").AsInteger(), 1);
    EXPECT_EQ(fLista.FieldByName("ID_PESSOA").AsInteger(), 1);
}

TEST_P(CadastroNfeReal, TotaisExatosEItensNumeradosNaGravacao) {
    PRONTO();
    TCadastroNfe& cad = abrirNova();
    preencher(fSessao, cad);
    novoItem(cad, 100.00, 10.00, 5.00);
    // 100.00 plus IPI 10.00 plus ST 5.00 gives 115.00.
    EXPECT_EQ(cab("VL_TOTAL_NF"), 115.00);
    EXPECT_EQ(cab("VL_IPI"), 10.00);
    EXPECT_EQ(cab("VL_ICMS_ST"), 5.00);
    // Sums that binary floating point would miss (0.1 + 0.2).
    novoItem(cad, 0.10);
    novoItem(cad, 0.20, 0, 0, 0.05);
    // Products sum the subtotals: 100 + 0.10 + 0.25 = 100.35. The invoice total is 100.35 + 10 + 5
    // - 0.05 = 115.30, compared exactly.
    EXPECT_EQ(cab("VL_PRODUTOS"), 100.35);
    EXPECT_EQ(cab("VL_DESCONTO"), 0.05);
    EXPECT_EQ(cab("VL_TOTAL_NF"), 115.30);
    for (int linha = 1; linha <= 3; ++linha) {
        cad.cdsItem.MoverPara(linha);
        EXPECT_EQ(cad.cdsItem.FieldByName("ITEM").AsInteger(), linha);
        EXPECT_EQ(cad.cdsItem.FieldByName("STATUS").AsString(), TCadastroNfe::StatusIncluido);
        EXPECT_EQ(cad.cdsItem.FieldByName("P_ICMS_INTER_PART").AsFloat(), 100);
        EXPECT_EQ(cad.cdsItem.FieldByName("QUANTIDADE").AsFloat(), 1);
    }

    // The name passed equals the chosen customer's, so the save is accepted and keeps number 1.
    // The list returns to browsing.
    const TNfeGravada gravada = cad.doGravar(kCliente);
    EXPECT_EQ(gravada.Numero, 1);
    EXPECT_FALSE(gravada.IsNumeroAlterado());
    EXPECT_FALSE(cad.IsNova());
    EXPECT_EQ(fLista.Estado(), TEstadoRecordSet::Navegacao);
    EXPECT_EQ(real("SELECT VL_TOTAL_NF FROM TB_NFE WHERE NUMERO = 1"), 115.30);
    EXPECT_EQ(real("SELECT VL_PRODUTOS FROM TB_NFE WHERE NUMERO = 1"), 100.35);
    EXPECT_EQ(valor("SELECT ID_EMPRESA FROM TB_NFE WHERE NUMERO = 1"), fEmissor);
    EXPECT_EQ(contar("TB_NFE_ITEM", "NUMERO = 1 AND AMBIENTE = 'H' AND SERIE = 1 AND ITEM IN (1, 2, 3)"), 3);

    // Saved again while still open: the items are updated, not inserted again.
    cad.cdsItem.MoverPara(2);
    cad.cdsItem.Edit();
    cad.cdsItem.FieldByName("VL_TOTAL").DefinirValor(0.15);
    cad.cdsItem.Post();
    cad.doCalculaTotalItens(true);
    EXPECT_EQ(cad.doGravar(kCliente).Numero, 1);
    EXPECT_EQ(contar("TB_NFE_ITEM", "NUMERO = 1"), 3);
    EXPECT_EQ(real("SELECT VL_TOTAL FROM TB_NFE_ITEM WHERE NUMERO = 1 AND ITEM = 2"), 0.15);
    // Item 2 now totals 0.15, so 100 + 0.10 + 0.15 + 10 + 5 = 115.35.
    EXPECT_EQ(real("SELECT VL_TOTAL_NF FROM TB_NFE WHERE NUMERO = 1"), 115.35);
}

TEST_P(CadastroNfeReal, FalhaNoSegundoItemNaoDeixaNadaEGravarDeNovoFunciona) {
    PRONTO();
    TCadastroNfe& cad = abrirNova();
    preencher(fSessao, cad);
    novoItem(cad, 10);
    novoItem(cad, 20);
    novoItem(cad, 30);
    int itens = 0;
    // The hook runs before each statement with its table and order. Here it throws on the second
    // item insert.
    cad.DefinirAntesInstrucao([&itens](const QString& aTabela, int) {
        if (aTabela == QLatin1String("TB_NFE_ITEM") && ++itens == 2) {
            throw EKardoException(QStringLiteral("falha simulada"));
        }
    });
    EXPECT_EQ(mensagemDe([&cad] { cad.doGravar(kCliente); }), "falha simulada");
    // The header written before the failing item was rolled back with it.
    EXPECT_EQ(contar("TB_NFE", "1 = 1"), 0);
    EXPECT_EQ(contar("TB_NFE_ITEM", "1 = 1"), 0);
    // Everything typed is still there, as it was.
    EXPECT_TRUE(cad.IsNova());
    EXPECT_EQ(fLista.Estado(), TEstadoRecordSet::Insercao);
    EXPECT_EQ(cad.cdsItem.RecordCount(), 3);
    EXPECT_EQ(cad.cdsItem.FieldByName("NUMERO").Marca(), TMarcaEscrita::Chave);

    // An empty function clears the hook, and the same editor then saves normally as number 1.
    cad.DefinirAntesInstrucao({});
    EXPECT_EQ(cad.doGravar(kCliente).Numero, 1);
    EXPECT_EQ(contar("TB_NFE", "NUMERO = 1"), 1);
    EXPECT_EQ(contar("TB_NFE_ITEM", "NUMERO = 1"), 3);

    // A stored invoice: an update, a deletion and an insert, failing on the
    // last statement, leave the database as it was.
    TCadastroNfe& aberta = abrirExistente(1);
    aberta.cdsItem.MoverPara(1);
    aberta.doExcluirItem();
    aberta.cdsItem.First();
    aberta.cdsItem.Edit();
    aberta.cdsItem.FieldByName("VL_TOTAL").DefinirValor(25.0);
    aberta.cdsItem.Post();
    novoItem(aberta, 40);
    int ultima = 0;
    aberta.DefinirAntesInstrucao([&ultima](const QString&, int aOrdem) {
        ultima = aOrdem;
        if (aOrdem == 4) { // header, deletion, insert, update
            throw EKardoException(QStringLiteral("falha simulada"));
        }
    });
    EXPECT_EQ(mensagemDe([&aberta] { aberta.doGravar(kCliente); }), "falha simulada");
    // After the failure the database keeps the three items, the total of 60 and item 2 at 20.
    // ItensExcluidos still holds 1, so the retry deletes it.
    EXPECT_EQ(contar("TB_NFE_ITEM", "NUMERO = 1"), 3);
    EXPECT_EQ(real("SELECT VL_TOTAL_NF FROM TB_NFE WHERE NUMERO = 1"), 60.0);
    EXPECT_EQ(real("SELECT VL_TOTAL FROM TB_NFE_ITEM WHERE NUMERO = 1 AND ITEM = 2"), 20.0);
    EXPECT_EQ(aberta.ItensExcluidos(), QList<int>{1});
    aberta.DefinirAntesInstrucao({});
    aberta.doGravar(kCliente);
    EXPECT_EQ(ultima, 4);
    // After the retry the items are 2, 3 and 4, and the total is 25 + 30 + 40 = 95.
    EXPECT_EQ(valor("SELECT SUM(ITEM) FROM TB_NFE_ITEM WHERE NUMERO = 1"), 2 + 3 + 4);
    EXPECT_EQ(real("SELECT VL_TOTAL FROM TB_NFE_ITEM WHERE NUMERO = 1 AND ITEM = 2"), 25.0);
    EXPECT_EQ(real("SELECT VL_TOTAL_NF FROM TB_NFE WHERE NUMERO = 1"), 95.0);
    EXPECT_TRUE(aberta.ItensExcluidos().isEmpty());
}

TEST_P(CadastroNfeReal, ExclusaoDeItemSoNaGravacaoENumeracaoSegue) {
    PRONTO();
    nfe(7, "H", {{"VL_TOTAL_NF", 60.0}});
    for (int i = 1; i <= 3; ++i) {
        item(7, i, 10.0 * i);
    }
    // Invoice 7 is stored with items totalling 10, 20 and 30.
    TCadastroNfe& cad = abrirExistente(7);
    EXPECT_FALSE(cad.IsNova());
    ASSERT_EQ(cad.cdsItem.RecordCount(), 3);
    // The per-unit retained ST: stored total ÷ quantity, not written.
    EXPECT_EQ(cad.cdsItem.FieldByName("ICMSSTRET_RETIDO_UNITARIO").AsFloat(), 1.5);
    EXPECT_EQ(cad.cdsItem.FieldByName("ICMSSTRET_RETIDO_UNITARIO").Marca(), TMarcaEscrita::Nenhuma);
    EXPECT_EQ(cad.cdsItem.FieldByName("STATUS").AsString(), TCadastroNfe::StatusExistente);

    cad.cdsItem.MoverPara(2);
    cad.doExcluirItem();
    EXPECT_EQ(cad.ItensExcluidos(), QList<int>{2});
    // Deleting item 2 updates the header total in the editor at once, 60 - 20 = 40, but the
    // database still has three items.
    EXPECT_EQ(cab("VL_TOTAL_NF"), 40.0);
    // Closed without saving: nothing changed.
    EXPECT_EQ(contar("TB_NFE_ITEM", "NUMERO = 7"), 3);
    // Cancelling the list discards the edit, and reopening builds a new editor with no pending
    // deletions.
    fLista.Cancel();
    TCadastroNfe& reaberta = abrirExistente(7);
    EXPECT_EQ(reaberta.cdsItem.RecordCount(), 3);
    EXPECT_TRUE(reaberta.ItensExcluidos().isEmpty());

    reaberta.cdsItem.MoverPara(2);
    reaberta.doExcluirItem();
    reaberta.doNovoItem();
    // The new item gets 4 even though 2 was freed, so numbers are never reused within the invoice.
    EXPECT_EQ(reaberta.cdsItem.FieldByName("ITEM").AsInteger(), 4);
    reaberta.cdsItem.Cancel();
    // A stored invoice keeps its key: a number typed over it is refused.
    fLista.FieldByName("NUMERO").DefinirValor(8);
    // The key check runs before anything is written, so all three items remain.
    EXPECT_EQ(mensagemDe([&reaberta] { reaberta.doGravar(kCliente); }),
              "O número, a série e o ambiente de uma NF-e já gravada não podem ser alterados !");
    EXPECT_EQ(contar("TB_NFE_ITEM", "NUMERO = 7"), 3);
    fLista.FieldByName("NUMERO").DefinirValor(7);
    reaberta.doGravar(kCliente);
    EXPECT_EQ(contar("TB_NFE_ITEM", "NUMERO = 7"), 2);
    EXPECT_EQ(contar("TB_NFE_ITEM", "NUMERO = 7 AND ITEM = 2"), 0);
    // After the save the stored header total equals the sum of the two remaining items.
    EXPECT_EQ(real("SELECT VL_TOTAL_NF FROM TB_NFE WHERE NUMERO = 7"),
              real("SELECT SUM(VL_TOTAL) FROM TB_NFE_ITEM WHERE NUMERO = 7"));
}

TEST_P(CadastroNfeReal, MensagemPadraoSoEmNotaNovaOuSemTexto) {
    PRONTO();
    nfe(1, "H", {{"OBSERVACAO", QStringLiteral("TEXTO DIGITADO")}});
    nfe(2);
    abrirExistente(1);
    EXPECT_EQ(fLista.FieldByName("OBSERVACAO").AsString(), "TEXTO DIGITADO");
    fLista.Cancel();
    TCadastroNfe& semTexto = abrirExistente(2);
    // Invoice 2 was stored with no text, so opening it fills in the default message. Invoice 1
    // keeps the typed text.
    EXPECT_EQ(fLista.FieldByName("OBSERVACAO").AsString(), kMensagemPadrao);
    // The lists, by description and by code.
    ASSERT_EQ(semTexto.cdsMensagem.RecordCount(), 2);
    EXPECT_EQ(semTexto.cdsMensagem.FieldByName("DESCRICAO").AsString(), "AGRADECEMOS A PREFERENCIA");
    EXPECT_EQ(semTexto.cdsMeioPagamento.FieldByName("CODIGO").AsString(), "01");
    EXPECT_EQ(semTexto.cdsNatOperacao.FieldByName("DESCRICAO").AsString(), "VENDA");

    fLista.Edit();
    fLista.FieldByName("OBSERVACAO").Limpar();
    semTexto.doAdicionarMensagem(QStringLiteral("AGRADECEMOS A PREFERENCIA"));
    // Each added message is preceded by two CRLF pairs, even when the field was empty.
    EXPECT_EQ(fLista.FieldByName("OBSERVACAO").AsString(), "\r\n\r\nAGRADECEMOS A PREFERENCIA");
    semTexto.doAdicionarMensagem(QStringLiteral("OUTRA"));
    EXPECT_EQ(fLista.FieldByName("OBSERVACAO").AsString(), "\r\n\r\nAGRADECEMOS A PREFERENCIA\r\n\r\nOUTRA");
    semTexto.doGravar(kCliente);
    EXPECT_EQ(fSessao->NovaConsulta()->Sql("SELECT OBSERVACAO FROM TB_NFE WHERE NUMERO = 2").ToResultString(),
              "\r\n\r\nAGRADECEMOS A PREFERENCIA\r\n\r\nOUTRA");
}

TEST_P(CadastroNfeReal, ItensDoOutroAmbienteNuncaTocados) {
    PRONTO();
    // The issuer is in homologation; its production invoice 5 is opened.
    nfe(5, "H");
    nfe(5, "P");
    item(5, 1, 10, "H");
    item(5, 1, 11, "P");
    item(5, 2, 12, "P");
    TCadastroNfe& cad = abrirExistente(5, "P");
    ASSERT_EQ(cad.cdsItem.RecordCount(), 2);
    EXPECT_EQ(cad.cdsItem.FieldByName("VL_TOTAL").AsFloat(), 11.0);
    cad.cdsItem.Edit();
    cad.cdsItem.FieldByName("VL_TOTAL").DefinirValor(15.0);
    cad.cdsItem.Post();
    // The new item takes AMBIENTE P from the header it belongs to.
    novoItem(cad, 1);
    EXPECT_EQ(cad.cdsItem.FieldByName("AMBIENTE").AsString(), "P");
    // Rows are items 1, 2 and the new 3, so Last then Prior deletes item 2.
    cad.cdsItem.Last();
    cad.cdsItem.Prior();
    cad.doExcluirItem();
    EXPECT_EQ(cad.ItensExcluidos(), QList<int>{2});
    cad.doGravar(kCliente);
    // Items 1 and 3 remain, totalling 15 + 1 = 16, which becomes the header total.
    EXPECT_EQ(valor("SELECT SUM(ITEM) FROM TB_NFE_ITEM WHERE NUMERO = 5 AND AMBIENTE = 'P'"), 1 + 3);
    EXPECT_EQ(real("SELECT SUM(VL_TOTAL) FROM TB_NFE_ITEM WHERE NUMERO = 5 AND AMBIENTE = 'P'"), 16.0);
    EXPECT_EQ(real("SELECT VL_TOTAL_NF FROM TB_NFE WHERE NUMERO = 5 AND AMBIENTE = 'P'"), 16.0);
    // The homologation invoice and its item are as they were.
    EXPECT_EQ(contar("TB_NFE_ITEM", "NUMERO = 5 AND AMBIENTE = 'H' AND ITEM = 1 AND VL_TOTAL = 10"), 1);
    EXPECT_EQ(contar("TB_NFE_ITEM", "NUMERO = 5 AND AMBIENTE = 'H'"), 1);
    // The homologation header keeps the total it was stored with.
    EXPECT_EQ(real("SELECT VL_TOTAL_NF FROM TB_NFE WHERE NUMERO = 5 AND AMBIENTE = 'H'"), 0.0);
}

TEST_P(CadastroNfeReal, ZerarDescontos) {
    PRONTO();
    nfe(3, "H", {{"VL_TOTAL_NF", 50.0}, {"VL_DESCONTO", 2.0}});
    TCadastroNfe& vazia = abrirExistente(3);
    // The header is browsing and there are no items, so zeroing leaves the stored discount of 2.0
    // and the total of 50 as they were, without putting the list in edit.
    fLista.Post();
    vazia.doZerarDescontoItens();
    EXPECT_EQ(fLista.Estado(), TEstadoRecordSet::Navegacao);
    EXPECT_EQ(cab("VL_TOTAL_NF"), 50.0);
    EXPECT_EQ(cab("VL_DESCONTO"), 2.0);

    TCadastroNfe& cad = abrirNova();
    preencher(fSessao, cad);
    novoItem(cad, 9.90, 0, 0, 0.10);
    novoItem(cad, 19.70, 0, 0, 0.30);
    // Discounts 0.10 + 0.30 = 0.40, and totals 9.90 + 19.70 = 29.60.
    EXPECT_EQ(cab("VL_DESCONTO"), 0.40);
    EXPECT_EQ(cab("VL_TOTAL_NF"), 29.60);
    // Each discount goes back into its item's total, giving 10.00 and 20.00, so the header becomes
    // 30.00 with no discount.
    cad.doZerarDescontoItens();
    EXPECT_EQ(cab("VL_DESCONTO"), 0.0);
    EXPECT_EQ(cab("VL_TOTAL_NF"), 30.00);
    cad.cdsItem.Last();
    EXPECT_EQ(cad.cdsItem.FieldByName("VL_TOTAL").AsFloat(), 20.00);
    EXPECT_EQ(cad.cdsItem.FieldByName("VL_DESCONTO").AsFloat(), 0.0);
}

TEST_P(CadastroNfeReal, ValidacaoNaOrdemComSuasMensagens) {
    PRONTO();
    TCadastroNfe& cad = abrirNova();
    // One validation case: header values to set, the customer name typed, whether the issuer is
    // Simples, and the expected message.
    struct TCaso {
        const char* Descricao;
        TValores Cabecalho;
        QString Cliente;
        bool Simples;
        QString Mensagem; // empty: accepted
    };
    const TValores ok = {{"ID_NATOPERACAO", 1}, {"MEIO_PAGAMENTO", "01"}, {"OBSERVACAO", "X"}};
    // Copies ok and replaces any pair with the same field name by the one in aMais. A null
    // QVariant clears that field.
    const auto com = [&ok](const TValores& aMais) {
        TValores v = ok;
        for (const auto& m : aMais) {
            v.removeIf([&m](const auto& p) { return p.first == m.first; });
            v.append(m);
        }
        return v;
    };
    const QVariant nulo;
    // The cases follow the order of the checks. For example, a missing nature is reported even
    // when the payment means is missing too. A partial name is refused, while the full name in
    // lower case is accepted.
    const TCaso casos[] = {
        {"sem natureza", com({{"ID_NATOPERACAO", nulo}, {"MEIO_PAGAMENTO", nulo}}), QString(), false,
         "Informe a NATUREZA DA OPERAÇÃO !"},
        {"sem cliente", com({{"MEIO_PAGAMENTO", nulo}}), "  ", false, "Informe a RAZÃO SOCIAL do cliente !"},
        {"nome que não é o escolhido", ok, "MERCADO", false,
         "Escolha o cliente na lista de pesquisa: o nome digitado não corresponde a nenhum cliente escolhido "
         "!"},
        {"sem meio de pagamento", com({{"MEIO_PAGAMENTO", nulo}}), kCliente, false,
         "Informe o MEIO DE PAGAMENTO !"},
        {"simples, saída normal sem texto", com({{"OBSERVACAO", nulo}}), kCliente, true,
         "Informe o texto obrigatório nas INFORMAÇÕES COMPLEMENTARES !"},
        {"simples, entrada sem texto",
         com({{"OBSERVACAO", nulo}, {"TIPO_NFE", 0}}),
         kCliente.toLower(),
         true,
         {}},
        {"fora do simples sem texto", com({{"OBSERVACAO", nulo}}), kCliente, false, {}},
        {"devolução sem referenciadas", com({{"FINALIDADE", 4}, {"MEIO_PAGAMENTO", "90"}}), kCliente, false,
         "Informe as NOTAS REFERENCIADAS para devolução !"},
        {"devolução com outro meio", com({{"FINALIDADE", 4}, {"NFE_REFERENCIADA", "3525"}}), kCliente, false,
         "MEIO DE PAGAMENTO para NF-e de Devolução deve ser \"Sem Pagamento\" !"},
        {"devolução com 90",
         com({{"FINALIDADE", 4}, {"NFE_REFERENCIADA", "3525"}, {"MEIO_PAGAMENTO", "90"}}),
         kCliente,
         false,
         {}},
    };
    cliente(fSessao, cad, 1);
    // Each case starts from the same header: the six fields are cleared, TIPO_NFE and FINALIDADE
    // reset to 1, then the case's values applied.
    for (const TCaso& caso : casos) {
        for (const char* campo : {"ID_NATOPERACAO", "MEIO_PAGAMENTO", "OBSERVACAO", "TIPO_NFE", "FINALIDADE",
                                  "NFE_REFERENCIADA"}) {
            fLista.FieldByName(campo).Limpar();
        }
        fLista.FieldByName("TIPO_NFE").DefinirValor(1);
        fLista.FieldByName("FINALIDADE").DefinirValor(1);
        for (const auto& [campo, v] : caso.Cabecalho) {
            fLista.FieldByName(campo).DefinirValor(v);
        }
        // Changes the CRT of the only issuer, so the Simples rule is read from the database when
        // validation runs.
        fSessao->NovaConsulta()
            ->Sql(QStringLiteral("UPDATE TB_EMPRESA SET CRT = %1").arg(caso.Simples ? 4 : 3))
            .ExecSQL();
        // mensagemDe returns <nenhum erro> when nothing throws, which is what the accepted cases
        // expect.
        EXPECT_EQ(mensagemDe([&] { cad.doValidarPreenchimento(caso.Cliente); }),
                  caso.Mensagem.isEmpty() ? QStringLiteral("<nenhum erro>") : caso.Mensagem)
            << caso.Descricao;
    }
    // A refused save writes nothing.
    fLista.FieldByName("ID_NATOPERACAO").Limpar();
    // The validation message comes from doGravar itself, and no header row is written.
    EXPECT_EQ(mensagemDe([&] { cad.doGravar(kCliente); }), "Informe a NATUREZA DA OPERAÇÃO !");
    EXPECT_EQ(contar("TB_NFE", "1 = 1"), 0);
}

TEST_P(CadastroNfeReal, TransportadorasComNenhumaPrimeiro) {
    PRONTO();
    TCadastroNfe& cad = abrirNova();
    // The lookup stays empty until doCarregaLookups runs again after the transport rows are
    // inserted.
    EXPECT_TRUE(cad.cdsTransportadora.IsEmpty());
    inserir("TB_CIDADE", {{"COD_IBGE", QStringLiteral("3550308")},
                          {"ID_UF", QStringLiteral("SP")},
                          {"DESCRICAO", QStringLiteral("SAO PAULO")}});
    for (int id : {2, 1}) {
        inserir("TB_TRANSPORTADORA", {{"ID_TRANSPORTADORA", id},
                                      {"RAZAO_SOCIAL", QStringLiteral("TRANSPORTES %1").arg(id)},
                                      {"CIDADE", QStringLiteral("3550308")}});
    }
    cad.doCarregaLookups();
    ASSERT_EQ(cad.cdsTransportadora.RecordCount(), 3);
    cad.cdsTransportadora.First();
    // The first row is a NENHUMA entry with a null id. Its name is padded, hence the trim.
    EXPECT_TRUE(cad.cdsTransportadora.FieldByName("ID_TRANSPORTADORA").IsNulo());
    EXPECT_EQ(cad.cdsTransportadora.FieldByName("RAZAO_SOCIAL").AsString().trimmed(), "NENHUMA");
    cad.cdsTransportadora.Next();
    // Id 1 comes before id 2 although it was inserted after.
    EXPECT_EQ(cad.cdsTransportadora.FieldByName("ID_TRANSPORTADORA").AsInteger(), 1);
    cad.cdsTransportadora.Next();
    EXPECT_EQ(cad.cdsTransportadora.FieldByName("RAZAO_SOCIAL").AsString(), "TRANSPORTES 2");
}

TEST_P(CadastroNfeReal, NumeroTomadoPorOutraEstacaoVaiParaOProximo) {
    PRONTO();
    TCadastroNfe& cad = abrirNova();
    ASSERT_EQ(fLista.FieldByName("NUMERO").AsInteger(), 1);
    preencher(fSessao, cad);
    novoItem(cad, 10);
    novoItem(cad, 20);
    // Another workstation stores number 1 (and 2) meanwhile.
    nfe(1, "H", {{"OBSERVACAO", QStringLiteral("DA OUTRA ESTACAO")}});
    nfe(2, "H", {{"OBSERVACAO", QStringLiteral("DA OUTRA ESTACAO")}});
    // The typed number 1 is taken and so is 2, so the save moves to 3. The result keeps both the
    // typed and the stored number.
    const TNfeGravada gravada = cad.doGravar(kCliente);
    EXPECT_EQ(gravada.NumeroDigitado, 1);
    EXPECT_EQ(gravada.Numero, 3);
    EXPECT_TRUE(gravada.IsNumeroAlterado());
    EXPECT_EQ(fLista.FieldByName("NUMERO").AsInteger(), 3);
    EXPECT_EQ(contar("TB_NFE_ITEM", "NUMERO = 3"), 2);
    // The items went to number 3 with the header, and the other workstation's invoices were left
    // as they were.
    EXPECT_EQ(contar("TB_NFE_ITEM", "NUMERO IN (1, 2)"), 0);
    EXPECT_EQ(contar("TB_NFE", "OBSERVACAO = 'DA OUTRA ESTACAO'"), 2);
    cad.cdsItem.First();
    EXPECT_EQ(cad.cdsItem.FieldByName("NUMERO").AsInteger(), 3);
    // After the save the items carry the new number and are marked as existing, so a later save
    // updates them.
    EXPECT_EQ(cad.cdsItem.FieldByName("STATUS").AsString(), TCadastroNfe::StatusExistente);
}

// Two workstations save new invoices of the same issuer and series at once.
// Only the server databases take a second writer at the same time (embedded
// Firebird opens the file in one program, SQLite locks the whole file).
TEST_P(CadastroNfeReal, DuasEstacoesGravamAoMesmoTempoComNumerosDiferentes) {
    PRONTO();
    // Embedded databases are skipped here.
    if (!GetParam().Servidor()) {
        GTEST_SKIP() << "um segundo escritor simultâneo só existe nos servidores";
    }
    // Each thread opens its own session from the same settings file.
    const QString ini = fBanco->ArquivoIni();
    // Both threads finish typing their twenty items, then start saving together.
    std::barrier juntos(2);
    struct TResultado {
        int Numero = 0;
        int Digitado = 0;
        QString Erro;
    };
    TResultado resultados[2];
    const auto estacao = [&](TResultado& aResultado) {
        try {
            const TSessaoBancoPtr sessao = TSessaoBanco::New(ini);
            {
                TdmDados dados(sessao);
                dados.doCarregaEmissores();
                dados.DefinirIdEmpresaEmissora(fEmissor);
                TRecordSet lista;
                TServiceNfe(dados).doNovaNfe(lista);
                TCadastroNfe cad(dados, lista);
                cad.doCarregaLookups();
                cad.doCarregaItensNfe();
                preencher(sessao, cad);
                // Twenty items make each save a long run of statements while the other thread is
                // writing.
                for (int i = 0; i < 20; ++i) {
                    novoItem(cad, 10 + i);
                }
                juntos.arrive_and_wait();
                const TNfeGravada gravada = cad.doGravar(kCliente);
                aResultado.Numero = gravada.Numero;
                aResultado.Digitado = gravada.NumeroDigitado;
            }
            sessao->Conexao()->Desconectar();
        } catch (const std::exception& e) {
            // Any failure is kept as text and checked after join.
            aResultado.Erro = doMensagemDe(e);
        }
    };
    std::thread a(estacao, std::ref(resultados[0]));
    std::thread b(estacao, std::ref(resultados[1]));
    a.join();
    b.join();
    for (const TResultado& r : resultados) {
        EXPECT_EQ(r.Erro, QString());
        EXPECT_EQ(r.Digitado, 1);
    }
    // Both typed 1. One kept it and the other moved to 2, and each invoice has all twenty of its
    // items.
    EXPECT_NE(resultados[0].Numero, resultados[1].Numero);
    EXPECT_EQ(std::max(resultados[0].Numero, resultados[1].Numero), 2);
    EXPECT_EQ(contar("TB_NFE", "NUMERO IN (1, 2)"), 2);
    EXPECT_EQ(contar("TB_NFE_ITEM", "NUMERO = 1"), 20);
    EXPECT_EQ(contar("TB_NFE_ITEM", "NUMERO = 2"), 20);
}

// One instance per entry of kBancosTeste, named by kNomeBancoTeste.
INSTANTIATE_TEST_SUITE_P(Bancos, CadastroNfeReal, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

} // namespace
