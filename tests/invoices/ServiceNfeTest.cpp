/*
 * Runs TServiceNfe and TServiceNfeItem against a real schema, once for each database in
 * kBancosTeste, and checks numbering, series and environment choice, listing, cloning, duplicate
 * inserts, XML lookups, counts, the printing data sets, status writes and item deletion. The
 * NfeReal fixture starts from an empty database, fixes the application clock and seeds two
 * issuers, customers, a carrier and products. Its helpers write rows with parameterized INSERTs on
 * the session connection and read back scalars. The issuer picked by selecionar is shared state:
 * nfe(), item() and most service calls work on it, so a test selects the issuer before creating
 * that issuer's invoices. Every test begins with PRONTO so that nothing runs when the base fixture
 * could not prepare the database.
 */
#include "invoices/ServiceNfe.h"
#include "core/ContextoAplicacao.h"
#include "data/DataModuleDados.h"
#include "data/DatasetFactory.h"
#include "support/BancoEsquemaTeste.h"
#include "support/MensagemErro.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPair>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using TValores = QList<QPair<QString, QVariant>>;

// Access key of an authorized invoice, used verbatim as CHAVE_ACESSO and NFE_REFERENCIADA.
// GravacoesDeSituacao derives a second key from it by replacing its last character with "9".
const QString kChaveAutorizada = QStringLiteral("35251211222333000181550010000000071000000077");

// The services on a database of their own, created empty, with one issuer,
// two customers, a nature of operation, a city, a carrier and two products.
class NfeReal : public TTesteBancoEsquema {
protected:
    // SemDadosIniciais leaves the schema empty, so every row the tests depend on comes from SetUp
    // or from the test itself.
    NfeReal() : TTesteBancoEsquema({.SemDadosIniciais = true}) {}

    void SetUp() override {
        TTesteBancoEsquema::SetUp();
        // When the base fixture could not prepare the database, fPronto is false and SetUp stops
        // before touching the connection; each test then returns at PRONTO.
        if (!fPronto) {
            return;
        }
        // The fixed clock is installed in the application context so that the times the service
        // stamps can be predicted; the clone test compares DT_EMISSAO and DTHR_SAIDA with
        // fRelogio->Agora().
        fRelogio = std::make_shared<TRelogioFixo>(QDateTime(QDate(2026, 12, 16), QTime(10, 30, 15)));
        TContextoAplicacao::DefinirRelogio(fRelogio);

        // Both issuers start with invoice number 0, series 1, initial series 1 and environment
        // "H", and they share a CNPJ, so only their generated IDs tell them apart.
        fEmissor = novoEmissor(QStringLiteral("EMISSOR A"), 0, 1, 1, QStringLiteral("H"));
        fOutroEmissor = novoEmissor(QStringLiteral("EMISSOR B"), 0, 1, 1, QStringLiteral("H"));
        // Issuer A becomes the current issuer, which nfe(), item() and the service calls that read
        // IdEmpresaEmissora use from here on.
        selecionar(fEmissor);
        inserir("TB_NATOPERACAO",
                {{"ID_NATOPERACAO", 1}, {"DESCRICAO", QStringLiteral("VENDA DE MERCADORIA")}});
        inserir("TB_CIDADE", {{"COD_IBGE", QStringLiteral("3550308")},
                              {"ID_UF", QStringLiteral("SP")},
                              {"DESCRICAO", QStringLiteral("SAO PAULO")}});
        // Customer 1 has an e-mail and customer 2 has none; the listing test reads EMAIL through
        // the join and filters on the name, which contains "123".
        inserir("TB_PESSOA", {{"ID_PESSOA", 1},
                              {"ID_EMPRESA", fEmissor},
                              {"NOME", QStringLiteral("MERCADO 123 LTDA")},
                              {"EMAIL", QStringLiteral("m@x.com")}});
        inserir("TB_PESSOA",
                {{"ID_PESSOA", 2}, {"ID_EMPRESA", fEmissor}, {"NOME", QStringLiteral("PADARIA")}});
        // CIDADE holds the city's IBGE code, which the carrier data set resolves to
        // CIDADE_DESCRICAO "SAO PAULO" and UF "SP".
        inserir("TB_TRANSPORTADORA", {{"ID_TRANSPORTADORA", 1},
                                      {"RAZAO_SOCIAL", QStringLiteral("TRANSPORTES")},
                                      {"NUMERO", QStringLiteral("99")},
                                      {"CIDADE", QStringLiteral("3550308")}});
        // Products 10 and 11 belong to issuer A and product 20 to issuer B. Their CEST values
        // differ from the item's "9999999", so the product copies of the joined columns can be
        // told apart from the item's own columns.
        produto(10, fEmissor, QStringLiteral("PARAFUSO"), QStringLiteral("0100100"));
        produto(11, fEmissor, QStringLiteral("PORCA"), QStringLiteral("0100200"));
        produto(20, fOutroEmissor, QStringLiteral("DE OUTRO EMISSOR"), QStringLiteral("0200100"));
    }
    void TearDown() override {
        // The clock is cleared before the base TearDown so that the fixed time does not stay
        // installed in the context after the test.
        TContextoAplicacao::DefinirRelogio(nullptr);
        TTesteBancoEsquema::TearDown();
    }

    // Builds one INSERT whose column list and named parameters (":COLUNA") follow aValores in
    // order. An invalid QVariant is written as a literal NULL and gets no binding. The table and
    // column names are spliced into the SQL text, so only fixed identifiers may be passed.
    void inserir(const char* aTabela, const TValores& aValores) {
        QStringList colunas;
        QStringList marcadores;
        for (const auto& [coluna, valor] : aValores) {
            colunas << coluna;
            // An invalid value stands for NULL.
            marcadores << (valor.isValid() ? QLatin1Char(':') + coluna : QStringLiteral("NULL"));
        }
        iDatasetPtr c = TFactoryDataset::New();
        c->Connection(fSessao->Conexao())
            .Sql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(QString::fromLatin1(aTabela), colunas.join(QStringLiteral(", ")),
                          marcadores.join(QStringLiteral(", "))));
        for (const auto& [coluna, valor] : aValores) {
            // The binding follows the QVariant's type: Int, Double and QDateTime use typed
            // parameters, and any other type, such as QString, is bound through its toString text.
            // UnknownType is skipped because that column already has the NULL literal.
            switch (valor.typeId()) {
            case QMetaType::UnknownType:
                break;
            case QMetaType::Int:
                c->ParamInteger(coluna, valor.toInt());
                break;
            case QMetaType::Double:
                c->ParamFloat(coluna, valor.toDouble());
                break;
            case QMetaType::QDateTime:
                c->ParamDateTime(coluna, valor.toDateTime());
                break;
            default:
                c->ParamString(coluna, valor.toString());
            }
        }
        c->ExecSQL();
    }
    // valor and texto run a one-value query on the session connection and return that value as an
    // integer or as a string.
    qlonglong valor(const QString& aSql) {
        return TFactoryDataset::New()->Connection(fSessao->Conexao()).Sql(aSql).ToResultInteger();
    }
    QString texto(const QString& aSql) {
        return TFactoryDataset::New()->Connection(fSessao->Conexao()).Sql(aSql).ToResultString();
    }

    // The new issuer's ID comes from the database and is read back as MAX(ID_EMPRESA), so it is
    // the row just inserted only while nothing else inserts issuers concurrently.
    int novoEmissor(const QString& aRazao, int aNumeroNota, int aSerie, int aSerieInicial,
                    const QString& aAmbiente) {
        inserir("TB_EMPRESA", {{"RAZAO_SOCIAL", aRazao},
                               {"CNPJ", QStringLiteral("11222333000181")},
                               {"NUMERO_NOTA", aNumeroNota},
                               {"SERIE", aSerie},
                               {"SERIE_INICIAL", aSerieInicial},
                               {"WS_TIPO_AMBIENTE", aAmbiente}});
        return static_cast<int>(valor(QStringLiteral("SELECT MAX(ID_EMPRESA) FROM TB_EMPRESA")));
    }
    // The issuer list is reloaded before the choice, since tests also select issuers that they
    // create after SetUp, such as comPiso.
    void selecionar(int aEmissor) {
        TdmDados& dados = *fDados;
        dados.doCarregaEmissores();
        dados.DefinirIdEmpresaEmissora(aEmissor);
    }
    // The product code is the ID as text, and every product shares the same NCM; only the CEST
    // differs between products.
    void produto(int aId, int aEmissor, const QString& aDescricao, const QString& aCest) {
        inserir("TB_PRODUTO", {{"ID_PRODUTO", aId},
                               {"ID_EMPRESA", aEmissor},
                               {"CODIGO", QString::number(aId)},
                               {"DESCRICAO", aDescricao},
                               {"UND", QStringLiteral("PC")},
                               {"CEST", aCest},
                               {"NCM", QStringLiteral("73181500")}});
    }

    // A header of the current issuer; aExtra adds or replaces columns.
    void nfe(int aNumero, const QString& aAmbiente = QStringLiteral("H"), const QString& aSituacao = "A",
             const TValores& aExtra = {}, int aSerie = 1) {
        // Default header: series 1, status "A", customer 1, nature 1, CODIGO_NUMERICO 1234 and
        // total 150.5, for whichever issuer is current when it is called. Each aExtra pair
        // replaces the column with the same name or is appended; for example {"ID_PESSOA",
        // QVariant()} turns the customer into NULL.
        TValores v = {{"ID_EMPRESA", fDados->IdEmpresaEmissora()},
                      {"SERIE", aSerie},
                      {"NUMERO", aNumero},
                      {"AMBIENTE", aAmbiente},
                      {"SITUACAO", aSituacao},
                      {"ID_PESSOA", 1},
                      {"ID_NATOPERACAO", 1},
                      {"CODIGO_NUMERICO", 1234},
                      {"VL_TOTAL_NF", 150.5}};
        // Matching is by column name, so when aExtra repeats a column the last value wins.
        for (const auto& extra : aExtra) {
            auto it = std::find_if(v.begin(), v.end(), [&](const auto& p) { return p.first == extra.first; });
            if (it != v.end()) {
                it->second = extra.second;
            } else {
                v.append(extra);
            }
        }
        inserir("TB_NFE", v);
    }
    // Item rows always use series 1. aEmissor 0 means the current issuer. The fixed values (2.5 ×
    // 10.1234, total 25.31, ICMS 4.56) are what the clone test expects to be copied unchanged.
    void item(int aNumero, int aItem, int aProduto, const QString& aAmbiente = QStringLiteral("H"),
              int aEmissor = 0) {
        inserir("TB_NFE_ITEM", {{"ID_EMPRESA", aEmissor != 0 ? aEmissor : fDados->IdEmpresaEmissora()},
                                {"SERIE", 1},
                                {"NUMERO", aNumero},
                                {"AMBIENTE", aAmbiente},
                                {"ITEM", aItem},
                                {"ID_PRODUTO", aProduto},
                                {"CFOP", QStringLiteral("5102")},
                                {"UND", QStringLiteral("UN")},
                                {"CEST", QStringLiteral("9999999")},
                                {"QUANTIDADE", 2.5},
                                {"VL_UNITARIO", 10.1234},
                                {"VL_TOTAL", 25.31},
                                {"ICMS_VBASE", 25.31},
                                {"ICMS_ALIQUOTA", 18.0},
                                {"ICMS_VIMPOSTO", 4.56}});
    }
    // The table and filter are pasted into the SQL as they are, so the tests pass literal filters
    // with quoted values.
    int contar(const QString& aTabela, const QString& aFiltro) {
        return static_cast<int>(
            valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(aTabela, aFiltro)));
    }

    // The clock shared with the application context, and the IDs of the two issuers created in
    // SetUp.
    std::shared_ptr<TRelogioFixo> fRelogio;
    int fEmissor = 0;
    int fOutroEmissor = 0;
};

// Ends the test body early when the fixture is not ready; every test starts with it.
#define PRONTO()                                                                                             \
    if (!fPronto) {                                                                                          \
        return;                                                                                              \
    }

// The next number is the highest number in the same issuer, series and environment plus one, but
// never below the issuer's NUMERO_NOTA floor.
TEST_P(NfeReal, NumeracaoComPisoPorEmissorSerieEAmbiente) {
    PRONTO();
    // Without invoices: 1, or the floor.
    EXPECT_EQ(TServiceNfe(*fDados).doGeraNumeroNfe(fEmissor, 1, "H"), 1);
    // A new issuer in environment "P" with floor 500 and no invoices gets 500, where issuer A,
    // whose floor is 0, got 1.
    const int comPiso = novoEmissor(QStringLiteral("COM PISO"), 500, 1, 1, QStringLiteral("P"));
    selecionar(comPiso);
    EXPECT_EQ(TServiceNfe(*fDados).doGeraNumeroNfe(comPiso, 1, "P"), 500);

    // These rows go to comPiso, which is now current: 620 in series 1 "P", 7 in series 1 "H" and
    // 900 in series 2 "P".
    nfe(620, "P");
    nfe(7, "H");
    nfe(900, "P", "A", {}, 2);
    struct TCaso {
        int Serie;
        const char* Ambiente;
        int Esperado;
    };
    // Traced: (1,"P") gives 620+1=621, above 500; (1,"H") gives 7+1=8, below the floor, so 500;
    // (2,"P") gives 901; (3,"P") has no rows, so 500.
    for (const TCaso& caso : {TCaso{1, "P", 621}, // past the floor, it no longer matters
                              TCaso{1, "H", 500}, // "H" does not follow "P"
                              TCaso{2, "P", 901}, // nor another series
                              TCaso{3, "P", 500}}) {
        SCOPED_TRACE(testing::Message() << caso.Serie << caso.Ambiente);
        EXPECT_EQ(TServiceNfe(*fDados).doGeraNumeroNfe(comPiso, caso.Serie, caso.Ambiente), caso.Esperado);
    }
    // Another issuer's invoices do not count.
    EXPECT_EQ(TServiceNfe(*fDados).doGeraNumeroNfe(fEmissor, 1, "P"), 500);
}

// Each case creates its own issuer, so the invoice 40 of an earlier case belongs to another issuer
// and does not affect the later numbers.
TEST_P(NfeReal, SerieEAmbienteDeUmaNovaNfe) {
    PRONTO();
    struct TCaso {
        const char* Nome;
        const char* Ambiente;
        int Serie;
        int SerieInicial;
        int SerieEsperada;
        const char* AmbienteEsperado;
    };
    // Traced: in "H" the series is SerieInicial (2). In "P" with series 5 and initial 2 the series
    // stays 5. In "P" with series 1 and initial 3 it rises to 3. The invoice 40 is inserted in the
    // expected series, so Numero is 41 only when the number is counted there.
    for (const TCaso& caso :
         {TCaso{"homologação", "H", 5, 2, 2, "H"}, TCaso{"produção, série maior", "P", 5, 2, 5, "P"},
          TCaso{"produção, série menor que a inicial", "P", 1, 3, 3, "P"}}) {
        SCOPED_TRACE(caso.Nome);
        const int id = novoEmissor(QString::fromUtf8(caso.Nome), 0, caso.Serie, caso.SerieInicial,
                                   QString::fromLatin1(caso.Ambiente));
        selecionar(id);
        nfe(40, QString::fromLatin1(caso.AmbienteEsperado), "A", {}, caso.SerieEsperada);
        const TNumeracaoNovaNfe nova = TServiceNfe(*fDados).doSerieAmbienteNovaNfe();
        EXPECT_EQ(nova.Serie, caso.SerieEsperada);
        EXPECT_EQ(nova.Ambiente, caso.AmbienteEsperado);
        // Counted in the series the invoice takes.
        EXPECT_EQ(nova.Numero, 41);
    }
}

TEST_P(NfeReal, ListaFiltraPorNumeroOuNomeComLimite) {
    PRONTO();
    // The apostrophe and the percent sign in this name check that the search term is matched as
    // literal text.
    inserir("TB_PESSOA",
            {{"ID_PESSOA", 3}, {"ID_EMPRESA", fEmissor}, {"NOME", QStringLiteral("O'BRIEN 100%")}});
    nfe(12, "H", "A", {{"ID_PESSOA", 2}});
    nfe(13, "H", "A", {{"ID_PESSOA", 1}}); // "MERCADO 123"
    nfe(5, "P", "A", {{"ID_PESSOA", 2}});
    nfe(6, "P", "E", {{"ID_PESSOA", 3}, {"XML", QStringLiteral("<nfe/>")}});
    // An invoice without a customer appears only in the unfiltered list, since a name term cannot
    // match a NULL customer.
    nfe(7, "H", "A", {{"ID_PESSOA", QVariant()}}); // no customer: still listed without a term
    // Issuer B's invoice 12 with customer 1 must never appear while issuer A is current.
    selecionar(fOutroEmissor);
    nfe(12, "H", "A", {{"ID_PESSOA", 1}});
    selecionar(fEmissor);

    const auto numeros = [](TRecordSet& aCds) {
        QList<int> n;
        for (aCds.First(); !aCds.Eof(); aCds.Next()) {
            n << static_cast<int>(aCds.FieldByName("NUMERO").AsInteger());
        }
        return n;
    };
    struct TCaso {
        const char* Termo;
        int Limite;
        QList<int> Esperados;
    };
    // Traced: an empty term gives issuer A's five invoices, highest number first and across both
    // environments. Limit 2 keeps 13 and 12. "12" finds number 12 and invoice 13, whose customer
    // name contains "123". "PADA" finds customer 2's invoices 12 and 5. The injection-like string
    // matches nothing.
    for (const TCaso& caso : {TCaso{"", 100, {13, 12, 7, 6, 5}}, TCaso{"", 2, {13, 12}},
                              TCaso{"12", 100, {13, 12}}, // number 12 and a name with "12"
                              TCaso{"PADA", 100, {12, 5}}, TCaso{"O'BRIEN", 100, {6}},
                              TCaso{"100%", 100, {6}}, TCaso{"' OR 1=1 --", 100, {}}}) {
        SCOPED_TRACE(caso.Termo);
        TRecordSet cds;
        TServiceNfe(*fDados).doConsultar(QString::fromLatin1(caso.Termo), cds, caso.Limite);
        EXPECT_EQ(numeros(cds), caso.Esperados);
    }

    // Checks the listing's column layout: 56 columns without XML, the key columns marked Chave,
    // the joined customer columns marked Nenhuma, SITUACAO marked Armazenado, and the display
    // formats of the number and value columns.
    TRecordSet cds;
    TServiceNfe(*fDados).doConsultar(QStringLiteral("MERCADO"), cds, 100);
    ASSERT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.QuantidadeCampos(), 56);
    EXPECT_EQ(cds.Campo(0).Nome(), "ID_EMPRESA");
    EXPECT_EQ(cds.Campo(49).Nome(), "NOME");
    EXPECT_EQ(cds.Campo(55).Nome(), "V_ICMS_UF_DEST");
    EXPECT_EQ(cds.FindField("XML"), nullptr);
    EXPECT_EQ(cds.FieldByName("EMAIL").AsString(), "m@x.com");
    for (const char* c : {"AMBIENTE", "ID_EMPRESA", "SERIE", "NUMERO"}) {
        EXPECT_EQ(cds.FieldByName(c).Marca(), TMarcaEscrita::Chave) << c;
    }
    for (const char* c : {"NOME", "EMAIL"}) {
        EXPECT_EQ(cds.FieldByName(c).Marca(), TMarcaEscrita::Nenhuma) << c;
    }
    EXPECT_EQ(cds.FieldByName("SITUACAO").Marca(), TMarcaEscrita::Armazenado);
    EXPECT_EQ(cds.FieldByName("NUMERO").FormatoExibicao(), "000000");
    EXPECT_EQ(cds.FieldByName("VL_TOTAL_NF").FormatoExibicao(), "##,##0.00");
    EXPECT_EQ(cds.FieldByName("V_ICMS_UF_DEST").FormatoExibicao(), "##,##0.00");
    EXPECT_EQ(cds.FieldByName("VOL_PESOLIQUIDO").FormatoExibicao(), "0.000");
}

TEST_P(NfeReal, ClonaNfeAutorizadaComItens) {
    PRONTO();
    const QDateTime recebida(QDate(2026, 12, 1), QTime(9, 0));
    // The source is authorized ("E") with full authorization data. CODIGO_NUMERICO -1 lies outside
    // the range the clone must get, so a copied code would fail the check below.
    nfe(7, "H", "E",
        {{"CHAVE_ACESSO", kChaveAutorizada},
         {"XML", QStringLiteral("<nfeProc/>")},
         {"PROTOCOLO", QStringLiteral("PROT")},
         {"NPROT", QStringLiteral("135250000000001")},
         {"XMOTIVO", QStringLiteral("Autorizado o uso da NF-e")},
         {"CSTAT", 100},
         {"DHRECBTO", recebida},
         {"DT_EMISSAO", recebida},
         {"DTHR_SAIDA", recebida},
         {"CODIGO_NUMERICO", -1},
         {"ID_TRANSPORTADORA", 1},
         {"OBSERVACAO", QStringLiteral("ENTREGAR PELA MANHÃ")},
         {"PEDIDO", QStringLiteral("PED-9")},
         {"NFE_REFERENCIADA", kChaveAutorizada},
         {"TIPO_ATENDIMENTO", 1}});
    item(7, 1, 10);
    item(7, 2, 11);
    item(7, 3, 10);
    // Number 9 is the highest in series 1 "H", so the clone is numbered 10; number 30 in "P" is a
    // different sequence.
    nfe(9, "H", "A"); // the highest number of the series and environment
    nfe(30, "P", "A");

    // doClonarNFe returns the number it gave the copy.
    const int novo = TServiceNfe(*fDados).doClonarNFe(7, 1, "H");
    EXPECT_EQ(novo, 10);

    TRecordSet clone;
    TServiceNfe(*fDados).doConsultarNfe(novo, 1, "H", clone);
    ASSERT_EQ(clone.RecordCount(), 1);
    EXPECT_EQ(clone.FieldByName("SITUACAO").AsString(), "A");
    // In the clone, status goes back to "A", the authorization texts are emptied, CSTAT is 0,
    // DHRECBTO is NULL, a fresh code in 0..99999998 is drawn and both dates take the fixed clock's
    // time.
    for (const char* c : {"CHAVE_ACESSO", "XML", "PROTOCOLO", "NPROT", "XMOTIVO"}) {
        EXPECT_EQ(clone.FieldByName(c).AsString(), "") << c;
    }
    EXPECT_TRUE(clone.FieldByName("DHRECBTO").IsNulo());
    EXPECT_EQ(clone.FieldByName("CSTAT").AsInteger(), 0);
    const qlonglong codigo = clone.FieldByName("CODIGO_NUMERICO").AsInteger();
    EXPECT_GE(codigo, 0);
    EXPECT_LE(codigo, 99999998);
    EXPECT_EQ(clone.FieldByName("DT_EMISSAO").AsDateTime(), fRelogio->Agora());
    EXPECT_EQ(clone.FieldByName("DTHR_SAIDA").AsDateTime(), fRelogio->Agora());
    // Copied unchanged.
    EXPECT_EQ(clone.FieldByName("ID_PESSOA").AsInteger(), 1);
    EXPECT_EQ(clone.FieldByName("ID_TRANSPORTADORA").AsInteger(), 1);
    EXPECT_EQ(clone.FieldByName("OBSERVACAO").AsString(), "ENTREGAR PELA MANHÃ");
    EXPECT_EQ(clone.FieldByName("PEDIDO").AsString(), "PED-9");
    EXPECT_EQ(clone.FieldByName("NFE_REFERENCIADA").AsString(), kChaveAutorizada);
    EXPECT_EQ(clone.FieldByName("TIPO_ATENDIMENTO").AsInteger(), 1);
    EXPECT_DOUBLE_EQ(clone.FieldByName("VL_TOTAL_NF").AsFloat(), 150.5);

    TRecordSet itens;
    // The items are copied in order, so ITEM matches the record position 1..3 and the products
    // stay 10, 11, 10.
    TServiceNfeItem(fSessao).doConsultarItemNfe(novo, 1, fEmissor, "H", itens);
    ASSERT_EQ(itens.RecordCount(), 3);
    QList<int> produtos;
    for (itens.First(); !itens.Eof(); itens.Next()) {
        produtos << static_cast<int>(itens.FieldByName("ID_PRODUTO").AsInteger());
        EXPECT_EQ(itens.FieldByName("ITEM").AsInteger(), itens.RecNo());
        EXPECT_DOUBLE_EQ(itens.FieldByName("VL_UNITARIO").AsFloat(), 10.1234);
        EXPECT_DOUBLE_EQ(itens.FieldByName("ICMS_VIMPOSTO").AsFloat(), 4.56);
    }
    EXPECT_EQ(produtos, (QList<int>{10, 11, 10}));

    // The source is unchanged.
    TRecordSet origem;
    // Cloning only reads the source: its status, key, receipt time and three items are still in
    // place.
    TServiceNfe(*fDados).doConsultarNfe(7, 1, "H", origem);
    EXPECT_EQ(origem.FieldByName("SITUACAO").AsString(), "E");
    EXPECT_EQ(origem.FieldByName("CHAVE_ACESSO").AsString(), kChaveAutorizada);
    EXPECT_EQ(origem.FieldByName("DHRECBTO").AsDateTime(), recebida);
    EXPECT_EQ(contar("TB_NFE_ITEM", QStringLiteral("NUMERO = 7")), 3);
}

// A clone that fails partway must leave neither its header nor the items written before the
// failure.
TEST_P(NfeReal, FalhaNoTerceiroItemDoCloneNaoDeixaNada) {
    PRONTO();
    nfe(7, "H", "E", {{"CHAVE_ACESSO", kChaveAutorizada}});
    item(7, 1, 10);
    item(7, 2, 11);
    item(7, 3, 10);
    // An item 3 under the number the clone will take, in the other
    // environment, and a unique index over number and item that ignores the
    // environment: the clone's third item collides with it.
    nfe(8, "P", "A");
    // Since the highest "H" number is 7, the clone will take number 8. The extra index on (NUMERO,
    // ITEM) ignores the environment, so the clone's items 1 and 2 insert and item 3 collides with
    // this "P" row.
    item(8, 3, 11, "P");
    TFactoryDataset::New()
        ->Connection(fSessao->Conexao())
        .Sql(QStringLiteral("CREATE UNIQUE INDEX UX_TESTE_NUMERO_ITEM ON TB_NFE_ITEM (NUMERO, ITEM)"))
        .ExecSQL();

    // mensagemDe returns the message of the exception raised inside the lambda; the database
    // failure surfaces with the "Erro [EXECUTAR SQL]: " prefix.
    const QString erro = mensagemDe([this] { TServiceNfe(*fDados).doClonarNFe(7, 1, "H"); });
    EXPECT_TRUE(erro.startsWith("Erro [EXECUTAR SQL]: ")) << erro.toStdString();
    // Nothing of the clone remains: no "H" header 8, and the only item numbered 8 is the original
    // "P" row with product 11.
    EXPECT_EQ(contar("TB_NFE", QStringLiteral("NUMERO = 8 AND AMBIENTE = 'H'")), 0);
    EXPECT_EQ(contar("TB_NFE_ITEM", QStringLiteral("NUMERO = 8")), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT ID_PRODUTO FROM TB_NFE_ITEM WHERE NUMERO = 8")), 11);
    EXPECT_EQ(contar("TB_NFE_ITEM", QStringLiteral("NUMERO = 7")), 3);

    // The connection is usable again, and the clone goes through once the
    // obstacle is gone.
    TServiceNfeItem(fSessao).doExcluirItensNFe(8, 1, fEmissor, "P");
    // The retry succeeding, with number 8 again and three items, shows that the earlier failure
    // left the connection able to write.
    EXPECT_EQ(TServiceNfe(*fDados).doClonarNFe(7, 1, "H"), 8);
    EXPECT_EQ(contar("TB_NFE_ITEM", QStringLiteral("NUMERO = 8")), 3);

    // A source that does not exist.
    EXPECT_EQ(mensagemDe([this] { TServiceNfe(*fDados).doClonarNFe(70, 1, "H"); }),
              "NF-e 70 da série 1 não encontrada !");
}

TEST_P(NfeReal, InsercaoDeChaveExistenteRecusadaSemSobrescrever) {
    PRONTO();
    // Opening the listing with the term "-1" and limit 1 supplies the column layout without
    // matching any invoice, so the appended row is the only record. NOME is joined and marked
    // Nenhuma, so its value is not stored.
    const auto novaLinha = [this](TRecordSet& aCds, double aTotal) {
        TServiceNfe(*fDados).doConsultar(QStringLiteral("-1"), aCds, 1);
        aCds.Append();
        aCds.FieldByName("ID_EMPRESA").DefinirValor(fDados->IdEmpresaEmissora());
        aCds.FieldByName("SERIE").DefinirValor(1);
        aCds.FieldByName("NUMERO").DefinirValor(15);
        aCds.FieldByName("AMBIENTE").DefinirValor(QStringLiteral("H"));
        aCds.FieldByName("SITUACAO").DefinirValor(QStringLiteral("A"));
        aCds.FieldByName("NOME").DefinirValor(QStringLiteral("não gravado"));
        aCds.FieldByName("VL_TOTAL_NF").DefinirValor(aTotal);
    };
    TRecordSet primeira;
    novaLinha(primeira, 10.0);
    TServiceNfe(*fDados).doInserirNfe(primeira);
    TRecordSet segunda;
    novaLinha(segunda, 20.0);
    // The second insert with the same issuer, series, number and environment is refused with this
    // message, and the first row, with total 10, is left untouched.
    EXPECT_EQ(mensagemDe([&] { TServiceNfe(*fDados).doInserirNfe(segunda); }),
              "Já existe uma NF-e com a série 1, número 15 e ambiente H para este emissor.");
    EXPECT_EQ(contar("TB_NFE", QStringLiteral("NUMERO = 15")), 1);
    EXPECT_EQ(contar("TB_NFE", QStringLiteral("NUMERO = 15 AND VL_TOTAL_NF = 10")), 1);

    // The same key in the other environment, or for another issuer, is another invoice.
    segunda.Edit();
    segunda.FieldByName("AMBIENTE").DefinirValor(QStringLiteral("P"));
    TServiceNfe(*fDados).doInserirNfe(segunda);
    TRecordSet terceira;
    novaLinha(terceira, 30.0);
    terceira.FieldByName("ID_EMPRESA").DefinirValor(fOutroEmissor);
    TServiceNfe(*fDados).doInserirNfe(terceira);
    EXPECT_EQ(contar("TB_NFE", QStringLiteral("NUMERO = 15")), 3);
}

TEST_P(NfeReal, XmlPorChaveENumero) {
    PRONTO();
    nfe(1, "H", "E", {{"CHAVE_ACESSO", kChaveAutorizada}, {"XML", QStringLiteral("<nfeProc>á</nfeProc>")}});
    nfe(2, "H", "A", {{"CHAVE_ACESSO", QStringLiteral("35251211222333000181550010000000021000000021")}});
    // The lookup by key ignores the issuer, so it still finds issuer A's XML while issuer B is
    // current; the "á" checks that non-ASCII text comes back unchanged.
    selecionar(fOutroEmissor); // by key: any issuer
    EXPECT_EQ(TServiceNfe(*fDados).doRetornaXMLNFePorChave(kChaveAutorizada), "<nfeProc>á</nfeProc>");
    // A key that exists but has no XML returns an empty string, whereas an unknown key throws the
    // message below.
    EXPECT_EQ(TServiceNfe(*fDados).doRetornaXMLNFePorChave("35251211222333000181550010000000021000000021"),
              "");
    EXPECT_EQ(mensagemDe([this] { TServiceNfe(*fDados).doRetornaXMLNFePorChave("0000"); }),
              "[CONSULTAR XML NF-E POR CHAVE] XML não encontrado !");
    TRecordSet cds;
    // The capture variant does not throw: an unknown key gives an empty one-column record set.
    TServiceNfe(*fDados).doCapturaXMLNFePorChave("0000", cds);
    EXPECT_TRUE(cds.IsEmpty());
    EXPECT_EQ(cds.QuantidadeCampos(), 1);

    // By number: the current issuer's only.
    TServiceNfe(*fDados).doCapturaXMLNFePorNumero(1, 1, "H", cds);
    // The lookup by number is limited to the current issuer: issuer B finds nothing and issuer A
    // finds the row.
    EXPECT_TRUE(cds.IsEmpty());
    selecionar(fEmissor);
    TServiceNfe(*fDados).doCapturaXMLNFePorNumero(1, 1, "H", cds);
    ASSERT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.FieldByName("XML").AsString(), "<nfeProc>á</nfeProc>");
}

// Issuer A has statuses E, E, C, A, A, D and T across both environments, and issuer B has one E.
TEST_P(NfeReal, ContagensNosDoisAmbientes) {
    PRONTO();
    nfe(1, "H", "E");
    nfe(1, "P", "E");
    nfe(2, "P", "C");
    nfe(3, "H", "A");
    nfe(4, "P", "A");
    nfe(6, "P", "D");
    nfe(7, "P", "T");
    selecionar(fOutroEmissor);
    nfe(1, "P", "E");
    selecionar(fEmissor);
    // Authorized counts both "E" rows, cancelled the single "C" and in-typing both "A" rows, for
    // the current issuer only. doQtdeNfeProcessada takes the issuer as an argument: 4 for A, 1 for
    // B and 0 for an unknown ID.
    EXPECT_EQ(TServiceNfe(*fDados).doQtdeNfeAutorizada(), 2);
    EXPECT_EQ(TServiceNfe(*fDados).doQtdeNfeCancelada(), 1);
    EXPECT_EQ(TServiceNfe(*fDados).doQtdeNfeEmDigitacao(), 2);
    EXPECT_EQ(TServiceNfe(*fDados).doQtdeNfeProcessada(fEmissor), 4);
    EXPECT_EQ(TServiceNfe(*fDados).doQtdeNfeProcessada(fOutroEmissor), 1);
    EXPECT_EQ(TServiceNfe(*fDados).doQtdeNfeProcessada(999), 0);
}

TEST_P(NfeReal, QuatroConjuntosDaNotaFiscal) {
    PRONTO();
    nfe(3, "H", "A", {{"ID_TRANSPORTADORA", 1}});
    item(3, 2, 11);
    item(3, 1, 10);
    // Product 20 belongs to issuer B, so this item is left out of the item set, which keeps two
    // rows.
    item(3, 3, 20); // a product of another issuer: left out
    nfe(4, "H", "A");
    item(4, 1, 10);
    // The same number in "P" must not leak into the "H" data sets.
    nfe(3, "P", "A", {{"ID_TRANSPORTADORA", 1}});

    TRecordSet cabecalho, cliente, transportadora, itens;
    // The customer code is passed as text. Items inserted as 2 then 1 come back in ITEM order, so
    // the first record is item 1.
    TServiceNfe(*fDados).doCarregaDataSetNotaFiscal(3, 1, QStringLiteral("1"), "H",
                                                    {&cabecalho, &cliente, &transportadora, &itens});
    ASSERT_EQ(cabecalho.RecordCount(), 1);
    EXPECT_EQ(cabecalho.FieldByName("NUMERO").AsInteger(), 3);
    EXPECT_EQ(cabecalho.FieldByName("NATUREZA_OPERACAO").AsString(), "VENDA DE MERCADORIA");
    EXPECT_NE(cabecalho.FindField("XML"), nullptr);
    ASSERT_EQ(cliente.RecordCount(), 1);
    EXPECT_EQ(cliente.FieldByName("NOME").AsString(), "MERCADO 123 LTDA");
    ASSERT_EQ(transportadora.RecordCount(), 1);
    EXPECT_EQ(transportadora.FieldByName("RAZAO_SOCIAL").AsString(), "TRANSPORTES");
    EXPECT_EQ(transportadora.FieldByName("NUMERO").AsString(), "99");
    EXPECT_EQ(transportadora.FieldByName("CIDADE_DESCRICAO").AsString(), "SAO PAULO");
    EXPECT_EQ(transportadora.FieldByName("UF").AsString(), "SP");

    ASSERT_EQ(itens.RecordCount(), 2);
    // The item's columns keep their names; the product's copies end in "_1".
    EXPECT_EQ(itens.FieldByName("ITEM").AsInteger(), 1);
    EXPECT_EQ(itens.FieldByName("CEST").AsString(), "9999999");
    EXPECT_EQ(itens.FieldByName("CEST_1").AsString(), "0100100");
    EXPECT_EQ(itens.FieldByName("UND").AsString(), "UN");
    EXPECT_EQ(itens.FieldByName("UND_1").AsString(), "PC");
    EXPECT_EQ(itens.FieldByName("ID_PRODUTO_1").AsInteger(), 10);
    EXPECT_EQ(itens.FieldByName("ID_EMPRESA_1").AsInteger(), fEmissor);
    EXPECT_EQ(itens.FieldByName("DESCRICAO").AsString(), "PARAFUSO");
    EXPECT_EQ(itens.FindField("DESCRICAO_1"), nullptr);
    EXPECT_EQ(itens.FieldByName("NCM").AsString(), "73181500");
    itens.Next();
    EXPECT_EQ(itens.FieldByName("ITEM").AsInteger(), 2);
    EXPECT_EQ(itens.FieldByName("CEST_1").AsString(), "0100200");

    // Without a carrier, and with a customer code that is not a number.
    TServiceNfe(*fDados).doCarregaDataSetNotaFiscal(4, 1, QStringLiteral("X"), "H",
                                                    {&cabecalho, &cliente, &transportadora, &itens});
    // Invoice 4 has no carrier, and the code "X" matches no customer, so those two sets are empty
    // while the header and items still load.
    EXPECT_EQ(cabecalho.RecordCount(), 1);
    EXPECT_TRUE(cliente.IsEmpty());
    EXPECT_TRUE(transportadora.IsEmpty());
    EXPECT_EQ(itens.RecordCount(), 1);

    // Passing only two of the four record sets raises an error with the "[CARREGAR DADOS] "
    // prefix.
    const QString erro = mensagemDe([&] {
        TServiceNfe(*fDados).doCarregaDataSetNotaFiscal(4, 1, QStringLiteral("1"), "H",
                                                        {&cabecalho, &cliente});
    });
    EXPECT_TRUE(erro.startsWith("[CARREGAR DADOS] ")) << erro.toStdString();
}

TEST_P(NfeReal, GravacoesDeSituacao) {
    PRONTO();
    nfe(1, "H", "A");
    nfe(1, "P", "A");
    nfe(2, "H", "A", {{"CHAVE_ACESSO", kChaveAutorizada}, {"XML", QStringLiteral("<velho/>")}});
    const QDateTime recebida(QDate(2026, 12, 15), QTime(23, 59, 58));

    // The arguments are status, number, series, environment, key, protocol, receipt time, XML,
    // cStat and reason; only the "H" invoice 1 is changed.
    TServiceNfe(*fDados).doGravarStatus("E", 1, 1, "H", kChaveAutorizada.left(43) + "9", "135260000000001",
                                        recebida, "<nfeProc/>", 100,
                                        QStringLiteral("Autorizado o uso da NF-e"));
    TRecordSet cds;
    TServiceNfe(*fDados).doConsultarNfe(1, 1, "H", cds);
    EXPECT_EQ(cds.FieldByName("SITUACAO").AsString(), "E");
    EXPECT_EQ(cds.FieldByName("CHAVE_ACESSO").AsString(), kChaveAutorizada.left(43) + "9");
    EXPECT_EQ(cds.FieldByName("NPROT").AsString(), "135260000000001");
    EXPECT_EQ(cds.FieldByName("DHRECBTO").AsDateTime(), recebida);
    EXPECT_EQ(cds.FieldByName("XML").AsString(), "<nfeProc/>");
    EXPECT_EQ(cds.FieldByName("CSTAT").AsInteger(), 100);
    EXPECT_EQ(cds.FieldByName("XMOTIVO").AsString(), "Autorizado o uso da NF-e");
    // The other environment is another invoice.
    TServiceNfe(*fDados).doConsultarNfe(1, 1, "P", cds);
    EXPECT_EQ(cds.FieldByName("SITUACAO").AsString(), "A");

    // The period list of the authorized ones: both days inclusive.
    TServiceNfe(*fDados).doConsultarNfeStatusPeriodo(QDateTime(QDate(2026, 12, 15), QTime(12, 0)),
                                                     QDateTime(QDate(2026, 12, 15), QTime(0, 0)), "E", cds);
    EXPECT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "MERCADO 123 LTDA");
    TServiceNfe(*fDados).doConsultarNfeStatusPeriodo(QDateTime(QDate(2026, 12, 16), QTime()),
                                                     QDateTime(QDate(2026, 12, 31), QTime()), "E", cds);
    EXPECT_TRUE(cds.IsEmpty());

    // doGravaXMLNFe stores the XML and also sets the status, here "T".
    TServiceNfe(*fDados).doGravaXMLNFe(1, 1, "P", "T", "<enviada/>");
    TServiceNfe(*fDados).doCapturaXMLNFePorNumero(1, 1, "P", cds);
    EXPECT_EQ(cds.FieldByName("XML").AsString(), "<enviada/>");
    EXPECT_EQ(texto(QStringLiteral("SELECT SITUACAO FROM TB_NFE WHERE NUMERO = 1 AND AMBIENTE = 'P'")), "T");

    // Cancelling sets status "C"; an invoice that does not exist is ignored without an error.
    TServiceNfe(*fDados).doGravaCancelamento(1, 1, "H");
    EXPECT_EQ(texto(QStringLiteral("SELECT SITUACAO FROM TB_NFE WHERE NUMERO = 1 AND AMBIENTE = 'H'")), "C");
    // No such invoice: nothing happens.
    TServiceNfe(*fDados).doGravaCancelamento(99, 1, "H");

    // The support adjustment finds the row by the old key and writes the new one.
    const QString nova = QStringLiteral("35251211222333000181550010000000021000000099");
    // The row is located by the old key and receives the status, new key, XML and cStat, so no row
    // keeps the old key afterwards.
    TServiceNfe(*fDados).doGravaAjusteNFe("E", kChaveAutorizada, nova, "<ajustado/>", 100);
    EXPECT_EQ(TServiceNfe(*fDados).doRetornaXMLNFePorChave(nova), "<ajustado/>");
    EXPECT_EQ(contar("TB_NFE", QStringLiteral("CHAVE_ACESSO = '%1'").arg(kChaveAutorizada)), 0);
    TServiceNfe(*fDados).doConsultarNfe(2, 1, "H", cds);
    EXPECT_EQ(cds.FieldByName("SITUACAO").AsString(), "E");
    EXPECT_EQ(cds.FieldByName("CSTAT").AsInteger(), 100);
}

TEST_P(NfeReal, ItensConsultaEExclusao) {
    PRONTO();
    nfe(3, "H", "A");
    nfe(3, "P", "A");
    item(3, 2, 11);
    item(3, 1, 10);
    // An item with the same number in "P" checks that the item queries and deletions respect the
    // environment.
    item(3, 1, 10, "P");
    TRecordSet cds;
    // Only the two "H" items come back, ordered by ITEM, joined with the product description.
    TServiceNfeItem(fSessao).doConsultarItemNfe(3, 1, fEmissor, "H", cds);
    ASSERT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(cds.FieldByName("ITEM").AsInteger(), 1);
    EXPECT_EQ(cds.FieldByName("DESCRICAO").AsString(), "PARAFUSO");
    // NCM_TEMP and STATUS are computed columns marked Nenhuma, so they are not written back;
    // STATUS reads "E".
    EXPECT_EQ(cds.FieldByName("NCM_TEMP").AsString(), "");
    EXPECT_EQ(cds.FieldByName("STATUS").AsString(), "E");
    for (const char* c : {"DESCRICAO", "NCM_TEMP", "STATUS"}) {
        EXPECT_EQ(cds.FieldByName(c).Marca(), TMarcaEscrita::Nenhuma) << c;
    }
    for (const char* c : {"AMBIENTE", "ID_EMPRESA", "SERIE", "NUMERO", "ITEM"}) {
        EXPECT_EQ(cds.FieldByName(c).Marca(), TMarcaEscrita::Chave) << c;
    }
    struct TFormato {
        const char* Campo;
        const char* Formato;
    };
    for (const TFormato& f :
         {TFormato{"QUANTIDADE", "#0.000"}, TFormato{"VL_UNITARIO", "##,##0.0000"},
          TFormato{"VL_FRETE", "##,##0.00"}, TFormato{"VL_TOTAL", "##,##0.000"},
          TFormato{"ICMS_ALIQUOTA", "#0.00"}, TFormato{"DEVOLUCAO_PORCENTAGEM", "#0.00"}}) {
        EXPECT_EQ(cds.FieldByName(f.Campo).FormatoExibicao(), f.Formato) << f.Campo;
    }
    // The value 10.1234 is shown with a decimal comma through its "##,##0.0000" format, and CFOP
    // has no format.
    EXPECT_EQ(cds.FieldByName("VL_UNITARIO").TextoExibicao(), "10,1234");
    EXPECT_EQ(cds.FieldByName("CFOP").FormatoExibicao(), "");

    // The argument order is number, series, issuer, item, environment; only item 2 is removed, and
    // of the "H" rows item 1 remains.
    TServiceNfeItem(fSessao).doExcluir(3, 1, fEmissor, 2, "H");
    EXPECT_EQ(contar("TB_NFE_ITEM", QStringLiteral("NUMERO = 3")), 2);
    // Deleting all items of the "H" invoice leaves the "P" item in place; the header is deleted
    // separately afterwards.
    TServiceNfeItem(fSessao).doExcluirItensNFe(3, 1, fEmissor, "H");
    EXPECT_EQ(contar("TB_NFE_ITEM", QStringLiteral("NUMERO = 3 AND AMBIENTE = 'H'")), 0);
    EXPECT_EQ(contar("TB_NFE_ITEM", QStringLiteral("NUMERO = 3 AND AMBIENTE = 'P'")), 1);
    TServiceNfe(*fDados).doExcluir(3, 1, fEmissor, "H");
    EXPECT_EQ(contar("TB_NFE", QStringLiteral("NUMERO = 3 AND AMBIENTE = 'H'")), 0);
}

// Each test runs once for every database in kBancosTeste, named by kNomeBancoTeste.
INSTANTIATE_TEST_SUITE_P(Bancos, NfeReal, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

} // namespace
