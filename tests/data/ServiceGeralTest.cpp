/*
 * Tests the session, the data module and TServiceGeral. Constructors given null are refused. The
 * issuer id lives in the shared session, and doClonarRegistro copies the current row by field name
 * into a new row. On each reachable real database it covers commands, queries, the largest value
 * of an integer column, catalog lookups, the CRT check and all-or-nothing transactions. The
 * real-database fixture creates one table per process in SetUp and drops it in TearDown. SetUp
 * stops early when PrepararIni returns false.
 */
#include "data/ServiceGeral.h"
#include "core/Erro.h"
#include "data/ConexaoQtSql.h"
#include "data/DataModuleDados.h"
#include "data/DatasetFactory.h"
#include "data/Dialeto.h"
#include "data/HelperDataSet.h"
#include "data/SessaoBanco.h"
#include "support/Apoio.h"
#include "support/BancosTeste.h"
#include "support/MensagemErro.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// mensagemDe runs the lambda and returns the message it threw. Each null constructor argument has
// its own message.
TEST(DataModuleDados, SessaoDadaPelaRaizComOEmissorAtual) {
    EXPECT_EQ(mensagemDe([] { TSessaoBanco(nullptr); }), "Sessão sem conexão com o banco de dados.");
    EXPECT_EQ(mensagemDe([] { TdmDados(nullptr); }), "Módulo de dados sem sessão com o banco de dados.");
    EXPECT_EQ(mensagemDe([] { TServiceGeral(nullptr); }), "Serviço sem sessão com o banco de dados.");

    const iConexaoPtr conexao = TConexaoQtSql::New(TipoBanco::SQLite);
    const TSessaoBancoPtr sessao = TSessaoBanco::New(conexao);
    EXPECT_EQ(sessao->Conexao(), conexao);
    EXPECT_EQ(sessao->TipoBanco(), TipoBanco::SQLite);
    // Compared by address: the session hands out the same dialect instance that TDialeto::Para
    // returns for its type.
    EXPECT_EQ(&sessao->Dialeto(), &TDialeto::Para(TipoBanco::SQLite));

    TdmDados dm(sessao);
    EXPECT_EQ(dm.Sessao(), sessao);
    EXPECT_EQ(dm.Conexao(), conexao);
    EXPECT_EQ(dm.IdEmpresaEmissora(), 0);
    // The issuer is the session's: every holder of the session sees it.
    dm.DefinirIdEmpresaEmissora(7);
    EXPECT_EQ(sessao->IdEmpresaEmissora(), 7);
    // A fresh TdmDados over the same session reads 7, so the value is held by the session, not by
    // the module that set it.
    EXPECT_EQ(TdmDados(sessao).IdEmpresaEmissora(), 7);
    // Query objects of the session come bound to its connection.
    EXPECT_EQ(sessao->NovaConsulta()->Select("A").Limit(1).TextoSql(), "SELECT  A\r\n LIMIT 1\r\n");
}

// Record sets with fields ID, NOME (and, in the destination, EXTRA).
void estrutura(TRecordSet& aRs, bool aExtra) {
    // ID is an integer, NOME a string of 20, and the optional EXTRA a string of 5. EXTRA exists
    // only in the destination, so the clone must leave it null.
    QList<TDefinicaoCampo> campos = {{"ID", TTipoCampo::tcInteger}, {"NOME", TTipoCampo::tcString, 20}};
    if (aExtra) {
        campos.append({"EXTRA", TTipoCampo::tcString, 5});
    }
    aRs.DefinirEstrutura(campos);
}

TEST(ServiceGeralClone, CopiaORegistroAtualNumaLinhaNovaAberta) {
    TRecordSet origem;
    estrutura(origem, false);
    // Runs before any Append, so the origin has no current record and the clone is refused.
    EXPECT_TRUE(mensagemDe([&] {
                    TRecordSet d;
                    estrutura(d, false);
                    TServiceGeral::doClonarRegistro(origem, d);
                }).contains("Não há registro de origem"));
    for (int i = 1; i <= 2; ++i) {
        origem.Append();
        origem.FieldByName("ID").DefinirValor(i);
        origem.FieldByName("NOME").DefinirValor(QStringLiteral("nome %1").arg(i));
        origem.Post();
    }
    // The clone copies the current record, so after First the destination gets row 1, not the last
    // one posted.
    origem.First();

    TRecordSet destino;
    estrutura(destino, true);
    TServiceGeral::doClonarRegistro(origem, destino);
    // The clone leaves the destination in insert state without posting. The caller posts it.
    EXPECT_EQ(destino.Estado(), TEstadoRecordSet::Insercao);
    EXPECT_EQ(destino.FieldByName("ID").AsInteger(), 1);
    EXPECT_EQ(destino.FieldByName("NOME").AsString(), "nome 1");
    EXPECT_TRUE(destino.FieldByName("EXTRA").IsNulo());
    destino.Post();
    EXPECT_EQ(destino.RecordCount(), 1);

    // A field the destination lacks: refused before any row is added.
    TRecordSet menor;
    menor.DefinirEstrutura({{"ID", TTipoCampo::tcInteger}});
    // The refusal names the missing field. The two checks after it show the destination got no row
    // and was never put in insert state.
    EXPECT_TRUE(mensagemDe([&] { TServiceGeral::doClonarRegistro(origem, menor); }).contains("NOME"));
    EXPECT_EQ(menor.RecordCount(), 0);
    EXPECT_EQ(menor.Estado(), TEstadoRecordSet::Navegacao);
}

// ---------------------------------------------------------------------------
// On every real database the suite can reach.

class ServiceGeralReal : public TTesteBancoReal {
protected:
    // Runs before every test on each database in kBancosTeste.
    void SetUp() override {
        // The database of the settings file: doContar sees it from a second connection.
        if (!PrepararIni("servicegeral")) {
            return;
        }
        fSessao = TSessaoBanco::New();
        fConexao = fSessao->Conexao();
        fGeral.emplace(fSessao);
        // Unquoted lower-case names: PostgreSQL keeps them in lower case. (MySQL
        // on Linux keeps table names as written and tells them apart by case.)
        const bool mySql = GetParam().TipoBanco == TipoBanco::MySQL;
        // The other statements name the table in upper case. PostgreSQL folds unquoted names to
        // lower case, so both spellings reach the same table there, while MySQL needs the exact
        // case.
        Geral().doExecSQL(QStringLiteral("CREATE TABLE %1 (id_item INTEGER NOT NULL, Nome VARCHAR(30))")
                              .arg(mySql ? Tabela() : Tabela().toLower()));
        // Set only after the CREATE succeeds, so TearDown drops only a table that exists.
        fCriada = true;
    }

    void TearDown() override {
        if (fCriada) {
            fConexao->Desconectar();
            // The table was created as written on MySQL and in lower case elsewhere, and this
            // unquoted upper-case name reaches it in both cases.
            Geral().doExecSQL(QStringLiteral("DROP TABLE %1").arg(Tabela()));
            fConexao->Desconectar();
        }
    }

    // Dereferences the optional, so it is valid only once SetUp has reached emplace.
    const TServiceGeral& Geral() const { return *fGeral; }

    // Counts through this fixture's own connection. doContar reads through a second one, so
    // agreement between the two shows the rows are committed.
    int Contar() const {
        TRecordSet rs;
        Geral().doOpenConsulta(QStringLiteral("SELECT ID_ITEM FROM %1").arg(Tabela()), rs);
        return rs.RecordCount();
    }

    // Tests run as parallel processes against the same server databases.
    static QString Tabela() { return QStringLiteral("TESTE_SG_%1").arg(QCoreApplication::applicationPid()); }

    TSessaoBancoPtr fSessao;
    iConexaoPtr fConexao;
    // Optional because TServiceGeral cannot be built without a session. It is created in SetUp
    // once the session exists.
    std::optional<TServiceGeral> fGeral;
    // Guards TearDown when SetUp returned early or the CREATE failed.
    bool fCriada = false;
};

// On an empty table the maximum is 0. After inserting 5 and 2 it is 5, and a second connection
// already sees both rows.
TEST_P(ServiceGeralReal, ComandoConsultaEMaiorValor) {
    EXPECT_EQ(Geral().doMaiorValorCampoInteiro(Tabela(), "ID_ITEM"), 0);
    Geral().doExecSQL(QStringLiteral("INSERT INTO %1 (ID_ITEM, NOME) VALUES (5, 'cinco')").arg(Tabela()));
    Geral().doExecSQL(QStringLiteral("INSERT INTO %1 (ID_ITEM, NOME) VALUES (2, 'dois')").arg(Tabela()));
    // Committed as they ran, on a connection that stays open.
    EXPECT_TRUE(fConexao->isConectado());
    EXPECT_EQ(doContar(QStringLiteral("SELECT ID_ITEM FROM %1").arg(Tabela())), 2);
    EXPECT_EQ(Geral().doMaiorValorCampoInteiro(Tabela(), "ID_ITEM"), 5);

    TRecordSet rs;
    Geral().doOpenConsulta(QStringLiteral("SELECT NOME FROM %1 ORDER BY ID_ITEM").arg(Tabela()), rs);
    ASSERT_EQ(rs.RecordCount(), 2);
    // Ordered by ID_ITEM, so the first record is the one with id 2.
    EXPECT_EQ(rs.FieldByName("NOME").AsString(), "dois");

    // Names that go into the text itself must be plain names.
    EXPECT_TRUE(mensagemDe([this] {
                    // A table name carrying a semicolon is refused by name before any SQL runs.
                    Geral().doMaiorValorCampoInteiro("T; DROP TABLE X", "ID");
                }).contains("Nome de tabela inválido"));
    EXPECT_TRUE(mensagemDe([this] {
                    // The same check covers the field name, which would otherwise close the
                    // aggregate and add text.
                    Geral().doMaiorValorCampoInteiro(Tabela(), "ID) FROM X --");
                }).contains("Nome de campo inválido"));
    EXPECT_TRUE(mensagemDe([this] {
                    // A statement the database rejects comes back with the EXECUTAR SQL prefix.
                    Geral().doExecSQL("DELETE FROM TABELA_QUE_NAO_EXISTE");
                }).startsWith("Erro [EXECUTAR SQL]: "));
}

// The catalog lookups match table and field names in any case and return false for unknown tables.
// A column added through the dialect's ALTER text is found right after.
TEST_P(ServiceGeralReal, CatalogoAchaTabelasECamposEmQualquerCaixa) {
    EXPECT_TRUE(Geral().IsTabelaExiste(Tabela()));
    EXPECT_TRUE(Geral().IsTabelaExiste(Tabela().toLower()));
    EXPECT_FALSE(Geral().IsTabelaExiste("TB_QUE_NAO_EXISTE"));
    EXPECT_TRUE(Geral().IsCampoExisteNaTabela(Tabela(), "ID_ITEM"));
    EXPECT_TRUE(Geral().IsCampoExisteNaTabela(Tabela().toLower(), "nome"));
    EXPECT_FALSE(Geral().IsCampoExisteNaTabela(Tabela(), "OBS"));
    EXPECT_FALSE(Geral().IsCampoExisteNaTabela("TB_QUE_NAO_EXISTE", "ID_ITEM"));
    // A quote in a name is only a value to compare.
    EXPECT_FALSE(Geral().IsCampoExisteNaTabela(Tabela(), "X' OR '1'='1"));

    Geral().doCriaCampoTabela(
        fSessao->Dialeto().SqlAdicionarColuna(Tabela(), "OBS", fSessao->Dialeto().TipoTexto(10)));
    EXPECT_TRUE(Geral().IsCampoExisteNaTabela(Tabela(), "OBS"));
}

// Companies 10 to 40 get CRT 1 to 4. Only CRT 1 and 4 count as Simples Nacional, and an unknown
// company id 99 answers false.
TEST_P(ServiceGeralReal, EmpresaSimplesNacionalPeloCrt) {
    // PostgreSQL and MariaDB are shared by parallel test processes: there the
    // issuer table is a temporary one of this session, inside a transaction.
    const bool compartilhado =
        GetParam().TipoBanco == TipoBanco::PostgreSQL || GetParam().TipoBanco == TipoBanco::MySQL;
    // The transaction wraps the temporary table and its rows, so the cancel at the end leaves the
    // shared server without them.
    if (compartilhado) {
        fConexao->AbrirTransacao();
    }
    Geral().doExecSQL(QStringLiteral("CREATE %1TABLE TB_EMPRESA (ID_EMPRESA INTEGER NOT NULL, CRT %2)")
                          .arg(compartilhado ? "TEMPORARY " : "", fSessao->Dialeto().TipoBooleano()));
    for (int crt = 1; crt <= 4; ++crt) {
        Geral().doExecSQL(QStringLiteral("INSERT INTO TB_EMPRESA (ID_EMPRESA, CRT) VALUES (%1, %2)")
                              .arg(crt * 10)
                              .arg(crt));
    }
    EXPECT_TRUE(Geral().IsEmpresaSimplesNacional(10));
    EXPECT_FALSE(Geral().IsEmpresaSimplesNacional(20));
    EXPECT_FALSE(Geral().IsEmpresaSimplesNacional(30));
    EXPECT_TRUE(Geral().IsEmpresaSimplesNacional(40));
    EXPECT_FALSE(Geral().IsEmpresaSimplesNacional(99));
    // Each branch undoes what its own setup did: a cancelled transaction on the shared servers, a
    // DROP elsewhere.
    if (compartilhado) {
        fConexao->CancelarTransacao();
    } else {
        Geral().doExecSQL("DROP TABLE TB_EMPRESA");
    }
}

TEST_P(ServiceGeralReal, CloneEmTransacaoConfirmaTudoOuNada) {
    Geral().doExecSQL(QStringLiteral("INSERT INTO %1 (ID_ITEM, NOME) VALUES (1, 'original')").arg(Tabela()));
    TRecordSet origem;
    Geral().doOpenConsulta(QStringLiteral("SELECT ID_ITEM, NOME FROM %1").arg(Tabela()), origem);
    TRecordSet copia;
    // WHERE 1 = 0 opens an empty set with the same columns, which serves as the clone destination.
    Geral().doOpenConsulta(QStringLiteral("SELECT ID_ITEM, NOME FROM %1 WHERE 1 = 0").arg(Tabela()), copia);

    // Saves clones 2..n, then runs aFinal, all in one transaction.
    const auto clonar = [&](int aCopias, const QString& aFinal) {
        fConexao->AbrirTransacao();
        try {
            for (int i = 0; i < aCopias; ++i) {
                TServiceGeral::doClonarRegistro(origem, copia);
                // The maximum is read inside the open transaction, so it sees the previous clone.
                // Starting from row 1, the two copies get ids 2 and 3.
                copia.FieldByName("ID_ITEM").DefinirValor(
                    Geral().doMaiorValorCampoInteiro(Tabela(), "ID_ITEM") + 1);
                // The INSERT text comes from the record set's fields, and the values are bound
                // separately as parameters.
                const QString sql = THelperDataSet::doMontaSQLInsert(Tabela(), copia);
                TListaParametros parametros;
                THelperDataSet::doMontaParametrosInsert(parametros, copia);
                fSessao->NovaConsulta()->Sql(sql).SetParams(parametros).ExecSQL();
                EXPECT_TRUE(fConexao->isTransacaoAberta());
            }
            Geral().doExecSQL(aFinal);
            fConexao->FecharTransacao();
        } catch (const EKardoException&) {
            // Cancelled only if still open, since the failure may have already ended the
            // transaction.
            if (fConexao->isTransacaoAberta()) {
                fConexao->CancelarTransacao();
            }
            throw;
        }
    };

    clonar(2, QStringLiteral("UPDATE %1 SET NOME = 'ok' WHERE ID_ITEM = 1").arg(Tabela()));
    EXPECT_TRUE(fConexao->isConectado());
    EXPECT_FALSE(fConexao->isTransacaoAberta());
    // The original row plus two clones gives 3 rows, and doContar's second connection sees all
    // three after the commit.
    EXPECT_EQ(doContar(QStringLiteral("SELECT ID_ITEM FROM %1").arg(Tabela())), 3);
    EXPECT_EQ(Contar(), 3);
    EXPECT_EQ(Geral().doMaiorValorCampoInteiro(Tabela(), "ID_ITEM"), 3);

    // This run inserts clones 4 and 5 and then fails on the final UPDATE. The rollback leaves 3
    // rows and a maximum of 3, and the connection stays usable.
    const QString erro =
        mensagemDe([&] { clonar(2, QStringLiteral("UPDATE TABELA_QUE_NAO_EXISTE SET X = 1")); });
    EXPECT_TRUE(erro.startsWith("Erro [EXECUTAR SQL]: ")) << erro.toStdString();
    EXPECT_TRUE(fConexao->isConectado());
    EXPECT_FALSE(fConexao->isTransacaoAberta());
    EXPECT_EQ(doContar(QStringLiteral("SELECT ID_ITEM FROM %1").arg(Tabela())), 3);
    EXPECT_EQ(Contar(), 3);
    EXPECT_EQ(Geral().doMaiorValorCampoInteiro(Tabela(), "ID_ITEM"), 3);
}

// One instance per entry of kBancosTeste, named by kNomeBancoTeste.
INSTANTIATE_TEST_SUITE_P(Bancos, ServiceGeralReal, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

} // namespace
