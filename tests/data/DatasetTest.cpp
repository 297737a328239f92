/*
 * Tests the query object returned by TFactoryDataset: how it builds statement text in each
 * database's dialect, turns named markers into positional ones, matches markers to parameters and
 * converts values for each driver, then runs it against real databases. The DatasetReal fixture
 * opens a session from the settings file, creates a table named after the process id, and gives
 * every query the session's one shared connection. LinhasVistasDeFora reads through a second
 * connection, so it sees only committed rows. Further suites cover the statement log setting,
 * connections the server drops, and two sessions on different database types in one process.
 */
#include "core/Erro.h"
#include "core/HelperIni.h"
#include "data/ConexaoFactory.h"
#include "data/ConexaoQtSql.h"
#include "data/DatasetFactory.h"
#include "data/DatasetQtSql.h"
#include "data/Dialeto.h"
#include "data/SessaoBanco.h"
#include "support/Apoio.h"
#include "support/BancosTeste.h"
#include "support/MensagemErro.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A query object on a connection of that type, never opened: enough for the
// statement text, which takes the dialect of its connection.
iDatasetPtr doConsultaDe(std::uint8_t aTipoBanco) {
    // The connection is never opened. Building text only asks it for its dialect, so these tests
    // need no database.
    return TFactoryDataset::New(TConexaoQtSql::New(aTipoBanco));
}

// ---------------------------------------------------------------------------
// Statement text, without a database.

TEST(DatasetTexto, CadaOperacaoAcrescentaSuaLinha) {
    // One case per builder call chain: a label for the failure output, the calls to make, and the
    // exact text expected, each line ended by CRLF.
    struct Caso {
        const char* nome;
        std::function<void(iDataset&)> montar;
        const char* esperado;
    };
    // The expected texts show the rules. Each call appends one line ending in CRLF. SELECT, WHERE
    // and ORDER BY are followed by two spaces, GROUP BY and HAVING by one. A WHERE that is empty
    // or only whitespace adds nothing, and any other WHERE is kept untrimmed. Sql replaces the
    // whole text, and Sql("") empties it. A limit of zero or less adds nothing.
    const Caso casos[] = {
        {"select/from", [](iDataset& d) { d.Select("*").From("TB_CFOP"); }, "SELECT  *\r\nFROM TB_CFOP\r\n"},
        {"selectadd", [](iDataset& d) { d.Select("A").SelectAdd(", B"); }, "SELECT  A\r\n, B\r\n"},
        {"joins",
         [](iDataset& d) {
             d.Join("TB_B", "A.ID", "B.ID").LeftJoin("TB_C", "C.ID", "B.ID").RightJoin("TB_D", "D.X", "C.X");
         },
         "INNER JOIN  TB_B ON A.ID = B.ID\r\nLEFT JOIN  TB_C ON C.ID = B.ID\r\nRIGHT JOIN  TB_D ON D.X = "
         "C.X\r\n"},
        {"where vazio", [](iDataset& d) { d.Select("*").From("T").Where("").Where(" \t ").WhereAdd("  "); },
         "SELECT  *\r\nFROM T\r\n"},
        {"where nao aparado", [](iDataset& d) { d.Where(" A = 1 ").WhereAdd(" AND B = 2"); },
         "WHERE  A = 1 \r\n AND B = 2\r\n"},
        {"order/group/having/union",
         [](iDataset& d) { d.OrderDesc("A").OrderAsc("B").Group("C").Having("COUNT(*) > 1").UnionAll(); },
         "ORDER BY  A DESC\r\nORDER BY  B ASC\r\nGROUP BY C\r\nHAVING COUNT(*) > 1\r\nUNION ALL\r\n"},
        {"sql substitui", [](iDataset& d) { d.Select("A").Sql("DELETE FROM T"); }, "DELETE FROM T\r\n"},
        {"sql vazio limpa", [](iDataset& d) { d.Select("A").Sql(""); }, ""},
        {"limit 0 e negativo", [](iDataset& d) { d.Select("*").From("T").Limit(0).Limit(-3); },
         "SELECT  *\r\nFROM T\r\n"},
        {"limit no fim", [](iDataset& d) { d.Select("*").From("TB_CFOP").Limit(10); },
         "SELECT  *\r\nFROM TB_CFOP\r\n LIMIT 10\r\n"},
    };
    // A new query for each case, so no text is carried from one case into the next.
    for (const Caso& c : casos) {
        // PostgreSQL puts its limit on a line of its own at the end, so every earlier line appears
        // exactly as the builder calls wrote it.
        const iDatasetPtr d = doConsultaDe(TipoBanco::PostgreSQL);
        c.montar(*d);
        EXPECT_EQ(d->TextoSql(), QString::fromUtf8(c.esperado)) << c.nome;
    }
}

// The same chain on each database type. Firebird and SQL Server put FIRST n or TOP n after every
// SELECT, the subquery's included. The others add one trailing " LIMIT n" and leave the subquery
// alone.
TEST(DatasetTexto, LimitEConcatenarPeloBancoDaConexao) {
    struct Caso {
        std::uint8_t tipo;
        const char* limite;
        const char* concatenado;
    };
    // Concatenation uses || on Firebird and SQLite and CONCAT(...) on the other three; the alias
    // follows as "AS name".
    const Caso casos[] = {
        {TipoBanco::Firebird, "SELECT FIRST 5  A\r\nFROM T\r\nWHERE X IN (SELECT FIRST 5 Y FROM U)\r\n",
         "(NOME||' - '||CIDADE) AS ROTULO"},
        {TipoBanco::SQLServer, "SELECT TOP 5  A\r\nFROM T\r\nWHERE X IN (SELECT TOP 5 Y FROM U)\r\n",
         "CONCAT(NOME,' - ',CIDADE) AS ROTULO"},
        {TipoBanco::PostgreSQL, "SELECT  A\r\nFROM T\r\nWHERE X IN (SELECT Y FROM U)\r\n LIMIT 5\r\n",
         "CONCAT(NOME,' - ',CIDADE) AS ROTULO"},
        {TipoBanco::SQLite, "SELECT  A\r\nFROM T\r\nWHERE X IN (SELECT Y FROM U)\r\n LIMIT 5\r\n",
         "(NOME||' - '||CIDADE) AS ROTULO"},
        {TipoBanco::MySQL, "SELECT  A\r\nFROM T\r\nWHERE X IN (SELECT Y FROM U)\r\n LIMIT 5\r\n",
         "CONCAT(NOME,' - ',CIDADE) AS ROTULO"},
    };
    for (const Caso& c : casos) {
        const iDatasetPtr d = doConsultaDe(c.tipo);
        // The subquery in the WHERE shows whether the limit also reaches an inner SELECT.
        d->Select("A").From("T").Where("X IN (SELECT Y FROM U)").Limit(5);
        EXPECT_EQ(d->TextoSql(), QString::fromUtf8(c.limite)) << int(c.tipo);
        // The text is emptied first, so the second check sees only the concatenation line.
        d->Sql("").Concatenar({"NOME", "' - '", "CIDADE"}, "ROTULO");
        EXPECT_EQ(d->TextoSql(), QString::fromUtf8(c.concatenado) + "\r\n") << int(c.tipo);
    }
    // With no parts the parentheses are still written: "()" in the || form, and "CONCAT()" in the
    // function form.
    EXPECT_EQ(doConsultaDe(TipoBanco::Firebird)->Concatenar({}, "X").TextoSql(), "() AS X\r\n");
    EXPECT_EQ(doConsultaDe(TipoBanco::MySQL)->Concatenar({}, "X").TextoSql(), "CONCAT() AS X\r\n");

    // The dialect is the connection's: without one there is none to ask.
    const iDatasetPtr semConexao = TFactoryDataset::New();
    // Both lambdas call a dialect-dependent builder method, and each must fail with the same
    // message.
    for (const auto& montar : std::initializer_list<std::function<void()>>{
             [&] { semConexao->Select("A").Limit(5); }, [&] { semConexao->Concatenar({"A"}, "X"); }}) {
        // mensagemDe runs the lambda and returns the message it throws; when nothing is thrown it
        // returns "<nenhum erro>", as checked further down.
        EXPECT_EQ(mensagemDe(montar), "Consulta sem conexão com o banco de dados: chame Connection antes de "
                                      "montar a instrução.");
    }
}

// doTextoPosicional is static. It returns the text with each named marker replaced by "?", and it
// fills the list it is given with the marker names in the order they appear.
TEST(DatasetTexto, MarcadoresViramPosicionaisComSeusNomes) {
    struct Caso {
        const char* sql;
        const char* esperado;
        QStringList marcadores;
    };
    const Caso casos[] = {
        {"INSERT INTO TB_UNIDADE(ID_UNIDADE, UNIDADE)VALUES(:ID_UNIDADE, :UNIDADE)",
         "INSERT INTO TB_UNIDADE(ID_UNIDADE, UNIDADE)VALUES(?, ?)",
         {"ID_UNIDADE", "UNIDADE"}},
        {"SELECT * FROM T WHERE A = :V OR B = :V AND C = :v",
         "SELECT * FROM T WHERE A = ? OR B = ? AND C = ?",
         {"V", "V", "v"}},
        {"SELECT * FROM T WHERE S <> ':X' AND H = '14:05' AND ID=:ID",
         "SELECT * FROM T WHERE S <> ':X' AND H = '14:05' AND ID=?",
         {"ID"}},
        {"SELECT 'it''s :X' || :Y FROM T", "SELECT 'it''s :X' || ? FROM T", {"Y"}},
        {"SELECT \"A:B\", `C:D` FROM T WHERE X = :X2_a",
         "SELECT \"A:B\", `C:D` FROM T WHERE X = ?",
         {"X2_a"}},
        {"SELECT a::text FROM t WHERE x = :X", "SELECT a::text FROM t WHERE x = ?", {"X"}},
        {"-- :COMENTARIO\r\nSELECT /* :OUTRO */ :Y FROM T",
         "-- :COMENTARIO\r\nSELECT /* :OUTRO */ ? FROM T",
         {"Y"}},
        {"SELECT X[1:2], :1 FROM T", "SELECT X[1:2], :1 FROM T", {}},
        {"SELECT 'aberto :X", "SELECT 'aberto :X", {}},
        {"SELECT :ção, :_a FROM T", "SELECT ?, ? FROM T", {"ção", "_a"}},
    };
    for (const Caso& c : casos) {
        // The list starts with an entry, so the check proves it is replaced and not appended to.
        QStringList marcadores{"sobra"};
        EXPECT_EQ(TDatasetQtSql::doTextoPosicional(QString::fromUtf8(c.sql), marcadores),
                  QString::fromUtf8(c.esperado))
            << c.sql;
        // For ":V OR :V AND :v" the result is {"V", "V", "v"}: one entry per occurrence, case
        // kept.
        EXPECT_EQ(marcadores, c.marcadores) << c.sql;
    }
}

// Which parameter each marker takes, and the names that do not fit.
TEST(DatasetTexto, CadaMarcadorTomaOParametroDoSeuNome) {
    // Every parameter gets its own position as its value, so a returned index shows which entry a
    // marker took.
    const auto lista = [](std::initializer_list<const char*> aNomes) {
        TListaParametros p;
        for (const char* nome : aNomes) {
            p.append({QString::fromUtf8(nome), TTipoCampo::tcInteger, p.size()});
        }
        return p;
    };
    struct Caso {
        const char* nome;
        QStringList marcadores;
        TListaParametros parametros;
        QList<qsizetype> posicoes;
        const char* erro;
    };
    // The result has one index into the parameter list per marker. If a name is set twice, the
    // later entry wins, so "A" set twice gives index 1. Names match exactly, case included. Every
    // parameter must be used by some marker. When a marker lacks a parameter and a parameter lacks
    // a marker, the missing parameter is the one reported.
    const Caso casos[] = {
        {"mesma ordem", {"ID", "TXT"}, lista({"ID", "TXT"}), {0, 1}, nullptr},
        {"ordem trocada", {"TXT", "ID"}, lista({"ID", "TXT"}), {1, 0}, nullptr},
        {"nome repetido", {"V", "X", "V"}, lista({"X", "V"}), {1, 0, 1}, nullptr},
        {"o último de um nome informado duas vezes", {"A"}, lista({"A", "A"}), {1}, nullptr},
        {"nada", {}, {}, {}, nullptr},
        {"marcador sem parâmetro", {"ID", "TXT"}, lista({"ID"}), {}, "Parâmetro :TXT não informado"},
        {"parâmetro sem marcador",
         {"ID"},
         lista({"ID", "SOBRA"}),
         {},
         "Parâmetro SOBRA não existe na instrução"},
        {"sem marcadores", {}, lista({"ID"}), {}, "Parâmetro ID não existe na instrução"},
        {"o nome é exato", {"id"}, lista({"ID"}), {}, "Parâmetro :id não informado"},
        // The missing marker is told first: it is the one the statement needs.
        {"falta e sobra", {"A"}, lista({"B"}), {}, "Parâmetro :A não informado"},
    };
    for (const Caso& c : casos) {
        QList<qsizetype> posicoes;
        const QString erro = mensagemDe(
            [&] { posicoes = TDatasetQtSql::doParametrosDosMarcadores(c.marcadores, c.parametros); });
        // A null expected error means the call must succeed and return exactly the listed
        // positions.
        if (c.erro == nullptr) {
            EXPECT_EQ(erro, "<nenhum erro>") << c.nome;
            EXPECT_EQ(posicoes, c.posicoes) << c.nome;
        } else {
            EXPECT_EQ(erro, QString::fromUtf8(c.erro)) << c.nome;
        }
    }

    // Setting a name again replaces its value where it was.
    const iDatasetPtr d = TFactoryDataset::New();
    d->ParamInteger("A", 1).ParamString("B", "b").ParamInteger("A", 2);
    ASSERT_EQ(d->Parametros().size(), 2);
    EXPECT_EQ(d->Parametros()[0].Nome, "A");
    EXPECT_EQ(d->Parametros()[0].Valor, QVariant(qlonglong(2)));
}

// doValorParaDriver is static. It takes a parameter (name, type, value) and a QSqlDriver::DbmsType
// and returns the QVariant to bind.
TEST(DatasetTexto, ValoresComoOsDriversRecebem) {
    // The driver defaults to Interbase, which stands here for the drivers with no special rule.
    const auto valor = [](TTipoCampo aTipo, const QVariant& aValor, int aDriver = QSqlDriver::Interbase) {
        return TDatasetQtSql::doValorParaDriver({QStringLiteral("P"), aTipo, aValor}, aDriver);
    };
    // Booleans: integers, but text for PostgreSQL (SMALLINT and BOOLEAN columns both take it).
    EXPECT_EQ(valor(TTipoCampo::tcBoolean, true), QVariant(1));
    // SQLite gets integers for booleans, like Interbase.
    EXPECT_EQ(valor(TTipoCampo::tcBoolean, false, QSqlDriver::SQLite), QVariant(0));
    EXPECT_EQ(valor(TTipoCampo::tcBoolean, true, QSqlDriver::PostgreSQL), QVariant(QStringLiteral("1")));
    // A parameter of unknown type holding a bool is converted like a boolean, here to "0" for
    // PostgreSQL.
    EXPECT_EQ(valor(TTipoCampo::tcDesconhecido, false, QSqlDriver::PostgreSQL),
              QVariant(QStringLiteral("0")));
    // The text "S" is read as true and bound as 1.
    EXPECT_EQ(valor(TTipoCampo::tcBoolean, QStringLiteral("S")), QVariant(1));
    // Nulls keep their type.
    for (TTipoCampo t :
         {TTipoCampo::tcString, TTipoCampo::tcInteger, TTipoCampo::tcFMTBcd, TTipoCampo::tcDate,
          TTipoCampo::tcDateTime, TTipoCampo::tcTime, TTipoCampo::tcBlob, TTipoCampo::tcBoolean}) {
        // Each type's null must come back null but with a valid meta type, so the driver still
        // knows what kind of column it is binding to.
        const QVariant v = valor(t, QVariant());
        EXPECT_TRUE(v.isNull()) << int(t);
        EXPECT_TRUE(v.metaType().isValid()) << int(t);
    }
    // Dates given as day numbers (30/12/1899 = 0) or ISO text.
    EXPECT_EQ(valor(TTipoCampo::tcDateTime, 45719.5), QVariant(QDateTime(QDate(2025, 3, 3), QTime(12, 0))));
    EXPECT_EQ(valor(TTipoCampo::tcDate, QStringLiteral("2025-03-03")), QVariant(QDate(2025, 3, 3)));
    // A whole double bound to an integer parameter becomes a qlonglong.
    EXPECT_EQ(valor(TTipoCampo::tcInteger, 15.0), QVariant(qlonglong(15)));
    // A string bound as a blob is converted to its UTF-8 bytes, so "ç" becomes two bytes.
    EXPECT_EQ(valor(TTipoCampo::tcBlob, QStringLiteral("ç")), QVariant(QByteArray("\xc3\xa7")));
    // A value that does not fit fails instead of binding a silent null.
    EXPECT_TRUE(mensagemDe([&] {
                    // Text that does not parse as an integer throws. The message names the value
                    // and the parameter.
                    valor(TTipoCampo::tcInteger, QStringLiteral("doze"));
                }).startsWith("Valor \"doze\" inválido para o parâmetro P"));
    EXPECT_TRUE(mensagemDe([&] { valor(TTipoCampo::tcDate, QStringLiteral("ontem")); }).contains("inválido"));
    // "1,5" is rejected as a float, so a comma is not accepted as the decimal separator.
    EXPECT_TRUE(mensagemDe([&] { valor(TTipoCampo::tcFloat, QStringLiteral("1,5")); }).contains("inválido"));
}

// With or without a connection the factory returns a TDatasetQtSql. With a Firebird connection the
// limit comes out as FIRST, and a null connection is rejected.
TEST(DatasetFactory, SempreQtSqlLigadoAConexaoDada) {
    EXPECT_NE(dynamic_cast<TDatasetQtSql*>(TFactoryDataset::New().get()), nullptr);
    const iConexaoPtr conexao = TConexaoQtSql::New(TipoBanco::Firebird);
    const iDatasetPtr d = TFactoryDataset::New(conexao);
    EXPECT_NE(dynamic_cast<TDatasetQtSql*>(d.get()), nullptr);
    EXPECT_EQ(d->Select("A").Limit(1).TextoSql(), "SELECT FIRST 1  A\r\n");
    EXPECT_TRUE(mensagemDe([] { TFactoryDataset::New(nullptr); }).contains("não informada"));
}

// ExecSQL and OpenSQL with no text send nothing, yet they still clear the parameters. With text
// but no connection, the call fails with its operation prefix and still clears both the text and
// the parameters.
TEST(DatasetSemBanco, BuilderVazioNaoEnviaNadaESemConexaoFalhaComPrefixo) {
    const iDatasetPtr d = TDatasetQtSql::New();
    d->ParamInteger("ID", 1);
    d->ExecSQL();
    EXPECT_TRUE(d->Parametros().isEmpty());
    d->ParamInteger("ID", 1).OpenSQL();
    EXPECT_TRUE(d->Parametros().isEmpty());

    d->Sql("DELETE FROM T").ParamInteger("ID", 1);
    EXPECT_TRUE(mensagemDe([&] { d->ExecSQL(); }).startsWith("Erro [EXECUTAR SQL]: Consulta sem conexão"));
    EXPECT_TRUE(d->TextoSql().isEmpty());
    EXPECT_TRUE(d->Parametros().isEmpty());
    // ToCount fails with the query prefix, "EXECUTAR CONSULTA", not the command one.
    EXPECT_TRUE(mensagemDe([&] { d->Sql("SELECT 1").ToCount(); }).startsWith("Erro [EXECUTAR CONSULTA]: "));
    EXPECT_TRUE(mensagemDe([&] { d->Connection(nullptr); }).contains("não informada"));
}

// ---------------------------------------------------------------------------
// Against every real database the suite can reach.

class DatasetReal : public TTesteBancoReal {
protected:
    // When PrepararIni returns false, the test leaves SetUp early. No table is created and fCriada
    // stays false, so TearDown does nothing.
    void SetUp() override {
        // The database of the settings file, so that a second connection
        // (TFactoryConexao::New) sees what this session committed.
        if (!PrepararIni("dataset")) {
            return;
        }
        fSessao = TSessaoBanco::New();
        fConexao = fSessao->Conexao();
        const TDialeto& d = fSessao->Dialeto();
        // Column types come from the session's dialect, except FLAG_B, which is plain BOOLEAN on
        // every database. The first .arg fills %1 to %9; %10 to %13 are then the lowest
        // placeholders left, so the second .arg fills them in order.
        Novo()
            ->Sql(QStringLiteral(
                      "CREATE TABLE %1 (ID %2 NOT NULL, TXT %3, GRANDE %4, VALOR %5, FRACAO %6, REAL_ %7, "
                      "FLAG %8, FLAG_B BOOLEAN, DATA %9, DATAHORA %10, HORA %11, BYTES %12, LONGO %13)")
                      .arg(Tabela(), d.TipoInteiro(), d.TipoTexto(60), d.TipoInteiroGrande(),
                           d.TipoNumerico(15, 2), d.TipoNumerico(18, 4), d.TipoReal(), d.TipoBooleano(),
                           d.TipoData())
                      .arg(d.TipoDataHora(), d.TipoHora(), d.TipoBinario(), d.TipoTextoLongo()))
            .ExecSQL();
        // Set only after CREATE TABLE has succeeded, so TearDown drops only a table that exists.
        fCriada = true;
    }

    // Closes the shared connection first, which ends any transaction or open result a test left,
    // then drops the table on a fresh connection and closes that too.
    void TearDown() override {
        if (fCriada) {
            fConexao->Desconectar();
            Novo()->Sql(QStringLiteral("DROP TABLE %1").arg(Tabela())).ExecSQL();
            fConexao->Desconectar();
        }
    }

    // Each query from the session uses the same connection as fConexao, so transactions opened on
    // fConexao cover it.
    iDatasetPtr Novo() { return fSessao->NovaConsulta(); }

    // Commits at once unless the test has opened a transaction on fConexao.
    void Inserir(int aId, const QString& aTexto) {
        Novo()
            ->Sql(QStringLiteral("INSERT INTO %1 (ID, TXT) VALUES (:ID, :TXT)").arg(Tabela()))
            .ParamInteger("ID", aId)
            .ParamString("TXT", aTexto)
            .ExecSQL();
    }

    // The rows as another connection sees them: "ID=TXT;...".
    static QString LinhasVistasDeFora() {
        // A separate connection built from the settings file, so it sees only what the session has
        // committed. It is closed before returning.
        const iConexaoPtr outra = TFactoryConexao::New();
        QStringList linhas;
        const auto rs = TFactoryDataset::New(outra)
                            ->Sql(QStringLiteral("SELECT ID, TXT FROM %1 ORDER BY ID").arg(Tabela()))
                            .OpenSQLToCDS();
        // Builds one "ID=TXT" entry per row, in ID order, joined by ';'.
        for (rs->First(); !rs->Eof(); rs->Next()) {
            linhas << rs->Campo(0).AsString() + QLatin1Char('=') + rs->Campo(1).AsString();
        }
        outra->Desconectar();
        return linhas.join(QLatin1Char(';'));
    }

    // Attachments to the Firebird database other than the observer's own.
    int OutrasConexoesFirebird() {
        // A connection of its own to the same database. Its attachment is left out of the count by
        // the CURRENT_CONNECTION condition, and system attachments by the flag condition.
        const auto observador = TFactoryConexao::New();
        observador->Conectar();
        // Stays -1 if the query fails or returns no row, and the EXPECTs above report the failure.
        int n = -1;
        {
            // The QSqlQuery lives in its own block, so it is destroyed before the observer
            // disconnects.
            QSqlQuery q(std::any_cast<QSqlDatabase>(observador->RetornaConexao()));
            EXPECT_TRUE(q.exec("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 AND "
                               "MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
            EXPECT_TRUE(q.next());
            n = q.value(0).toInt();
        }
        observador->Desconectar();
        return n;
    }

    // Tests run as parallel processes against the same server databases.
    static QString Tabela() { return QStringLiteral("TESTE_DS_%1").arg(QCoreApplication::applicationPid()); }

    // Session built from the settings file in SetUp; it hands out every query through Novo.
    TSessaoBancoPtr fSessao;
    // The session's connection, used directly to open and close transactions and to disconnect.
    iConexaoPtr fConexao;
    // Tells TearDown whether the table exists.
    bool fCriada = false;
};

// Inserts three rows: one with every type set, one with every type null except ID, and one through
// the typed Param calls. It then reads all three back in ID order.
TEST_P(DatasetReal, ParametrosDeTodosOsTiposIdaEVolta) {
    const QDateTime dataHora(QDate(2025, 3, 3), QTime(14, 5, 6, 789));
    // The length is given because the bytes contain zeros; without it the array would stop at the
    // first one.
    const QByteArray bytes("\x00\x01\xff\x80zz\x00", 7);
    // Six characters repeated 12000 times, 72000 in all, with non-ASCII ones among them.
    const QString longo = QString(QStringLiteral("ação €")).repeated(12000);
    // GRANDE is 2^53 + 1, which a double cannot hold exactly, so it only survives if passed as an
    // integer. TXT holds a quoted ":ID" and quotes of both kinds, to show that values are never
    // scanned for markers. FLAG_B has unknown type and a bool value.
    TListaParametros todos = {
        {"ID", TTipoCampo::tcInteger, 2},
        {"TXT", TTipoCampo::tcWideString, QStringLiteral("ação ':ID' \"€\"")},
        {"GRANDE", TTipoCampo::tcLargeint, 9007199254740993LL},
        {"VALOR", TTipoCampo::tcFMTBcd, 1234567.89},
        {"FRACAO", TTipoCampo::tcBCD, -12345.6789},
        {"REAL_", TTipoCampo::tcFloat, 0.1},
        {"FLAG", TTipoCampo::tcBoolean, true},
        {"FLAG_B", TTipoCampo::tcDesconhecido, true},
        {"DATA", TTipoCampo::tcDate, QDate(2025, 3, 3)},
        {"DATAHORA", TTipoCampo::tcTimeStamp, dataHora},
        {"HORA", TTipoCampo::tcTime, QTime(14, 5, 6)},
        {"BYTES", TTipoCampo::tcBlob, bytes},
        {"LONGO", TTipoCampo::tcMemo, longo},
    };
    const QString insert =
        QStringLiteral("INSERT INTO %1 (ID, TXT, GRANDE, VALOR, FRACAO, REAL_, FLAG, FLAG_B, DATA, "
                       "DATAHORA, HORA, BYTES, LONGO) VALUES (:ID, :TXT, :GRANDE, :VALOR, :FRACAO, :REAL_, "
                       ":FLAG, :FLAG_B, :DATA, :DATAHORA, :HORA, :BYTES, :LONGO)")
            .arg(Tabela());
    Novo()->Sql(insert).SetParams(todos).ExecSQL();
    // Every type null (the typed nulls the record sets hand over).
    TListaParametros nulos = todos;
    for (TParametro& p : nulos) {
        // ID is NOT NULL, so it alone keeps a value, 1. That makes this row the first in ID order.
        p.Valor = p.Nome == QLatin1String("ID") ? QVariant(1) : QVariant();
    }
    Novo()->Sql(insert).SetParams(nulos).ExecSQL();
    // The same through the typed Param… calls, with false flags.
    Novo()
        ->Sql(insert)
        .ParamInteger("ID", 3)
        .ParamString("TXT", QStringLiteral("três"))
        .ParamInteger("GRANDE", -1)
        .ParamFloat("VALOR", 0.29)
        .ParamFloat("FRACAO", 1.15)
        .ParamFloat("REAL_", -4.35)
        .ParamBoolean("FLAG", false)
        .ParamBoolean("FLAG_B", false)
        .ParamDate("DATA", QDate(1999, 12, 31))
        .ParamDateTime("DATAHORA", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)))
        .ParamTime("HORA", QTime(0, 0, 1))
        .ParamBloby("BYTES", QByteArray(70000, '\xAB'))
        .ParamString("LONGO", QStringLiteral("x"))
        .ExecSQL();

    TRecordSet rs;
    // OpenSQL with a record set copies the rows into it; OrderAsc puts IDs 1, 2 and 3 in that
    // order.
    Novo()->Select("*").From(Tabela()).OrderAsc("ID").OpenSQL(&rs);
    ASSERT_EQ(rs.RecordCount(), 3);
    for (int i = 0; i < rs.QuantidadeCampos(); ++i) {
        // The name is upper-cased before comparing, because how a field name is reported may vary
        // by database.
        if (rs.Campo(i).Nome().toUpper() != QLatin1String("ID")) {
            EXPECT_TRUE(rs.Campo(i).IsNulo()) << rs.Campo(i).Nome().toStdString();
        }
    }
    rs.Next();
    EXPECT_EQ(rs.FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(rs.FieldByName("TXT").AsString(), QStringLiteral("ação ':ID' \"€\""));
    EXPECT_EQ(rs.FieldByName("GRANDE").AsInteger(), 9007199254740993LL);
    // Exact comparison of doubles: the NUMERIC columns must return the same double that was bound.
    EXPECT_EQ(rs.FieldByName("VALOR").AsFloat(), 1234567.89);
    EXPECT_EQ(rs.FieldByName("FRACAO").AsFloat(), -12345.6789);
    EXPECT_EQ(rs.FieldByName("REAL_").AsFloat(), 0.1);
    EXPECT_TRUE(rs.FieldByName("FLAG").AsBoolean());
    EXPECT_TRUE(rs.FieldByName("FLAG_B").AsBoolean());
    EXPECT_EQ(rs.FieldByName("DATA").AsDate(), QDate(2025, 3, 3));
    EXPECT_EQ(rs.FieldByName("DATAHORA").AsDateTime(), dataHora);
    EXPECT_EQ(rs.FieldByName("HORA").Valor().toTime(), QTime(14, 5, 6));
    EXPECT_EQ(rs.FieldByName("BYTES").AsBytes(), bytes);
    EXPECT_EQ(rs.FieldByName("LONGO").AsString(), longo);
    rs.Next();
    EXPECT_EQ(rs.FieldByName("GRANDE").AsInteger(), -1);
    EXPECT_EQ(rs.FieldByName("VALOR").AsFloat(), 0.29);
    EXPECT_EQ(rs.FieldByName("FRACAO").AsFloat(), 1.15);
    EXPECT_EQ(rs.FieldByName("REAL_").AsFloat(), -4.35);
    EXPECT_FALSE(rs.FieldByName("FLAG").AsBoolean());
    // FLAG_B bound with false reads back false and not null; the next check makes the same point
    // for FLAG.
    EXPECT_FALSE(rs.FieldByName("FLAG_B").AsBoolean());
    EXPECT_FALSE(rs.FieldByName("FLAG").IsNulo());
    EXPECT_EQ(rs.FieldByName("DATAHORA").AsDateTime(), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)));
    EXPECT_EQ(rs.FieldByName("BYTES").AsBytes(), QByteArray(70000, '\xAB'));

    // Booleans compare as well as they store.
    for (bool b : {true, false}) {
        EXPECT_EQ(Novo()
                      ->Select("COUNT(*)")
                      .From(Tabela())
                      .Where("FLAG = :F AND FLAG_B = :G")
                      .ParamBoolean("F", b)
                      .ParamBoolean("G", b)
                      .ToResultInteger(),
                  1);
    }
}

// Parameters are set in a different order from their markers; each must still land in the column
// of its own name.
TEST_P(DatasetReal, CadaMarcadorRecebeOParametroDoSeuNome) {
    // Given in another order than the markers: each lands in its column.
    Novo()
        ->Sql(QStringLiteral("INSERT INTO %1 (TXT, ID) VALUES (:TXT, :ID)").arg(Tabela()))
        .ParamInteger("ID", 5)
        .ParamString("TXT", "cinco")
        .ExecSQL();
    // The list order differs from the marker order of the statement below.
    TListaParametros lista = {{"GRANDE", TTipoCampo::tcLargeint, 60},
                              {"ID", TTipoCampo::tcInteger, 6},
                              {"TXT", TTipoCampo::tcString, QStringLiteral("seis")}};
    Novo()
        ->Sql(QStringLiteral("INSERT INTO %1 (ID, TXT, GRANDE) VALUES (:ID, :TXT, :GRANDE)").arg(Tabela()))
        .SetParams(lista)
        .ExecSQL();
    // Both rows are seen by another connection, so they were committed without a transaction.
    EXPECT_EQ(LinhasVistasDeFora(), "5=cinco;6=seis");
    EXPECT_EQ(Novo()->Select("GRANDE").From(Tabela()).Where("ID = 6").ToResultInteger(), 60);

    // One name for several markers; a quoted ":ID" is text.
    EXPECT_EQ(Novo()
                  ->Select("ID")
                  .From(Tabela())
                  .Where("(ID = :V OR GRANDE = :V) AND TXT <> ':V'")
                  .ParamInteger("V", 60)
                  .ToResultInteger(),
              6);
    // Two markers share V = 5 and one takes W = 6, matching IDs 5 and 6, so the count is 2.
    EXPECT_EQ(Novo()
                  ->Select("COUNT(*)")
                  .From(Tabela())
                  .Where("ID = :V OR ID = :W OR ID = :V")
                  .ParamInteger("V", 5)
                  .ParamInteger("W", 6)
                  .ToResultInteger(),
              2);
}

// Each mismatch between markers and parameters must fail before anything is sent. The text and
// parameters are cleared, and the other connection still sees only row 1.
TEST_P(DatasetReal, ParametroFaltandoOuSobrandoFalhaSemExecutarNada) {
    Inserir(1, "um");
    // consulta picks OpenSQL instead of ExecSQL, which changes the message prefix.
    struct Caso {
        const char* nome;
        std::function<void(iDataset&)> montar;
        bool consulta;
        const char* erro;
    };
    const Caso casos[] = {
        {"insert sem um parâmetro",
         [](iDataset& d) {
             d.Sql(QStringLiteral("INSERT INTO %1 (ID, TXT) VALUES (:ID, :TXT)").arg(Tabela()))
                 .ParamInteger("ID", 2);
         },
         false, "Erro [EXECUTAR SQL]: Parâmetro :TXT não informado"},
        {"insert com um parâmetro a mais",
         [](iDataset& d) {
             d.Sql(QStringLiteral("INSERT INTO %1 (ID, TXT) VALUES (:ID, :TXT)").arg(Tabela()))
                 .ParamInteger("ID", 2)
                 .ParamString("TXT", "dois")
                 .ParamString("OBS", "sobra");
         },
         false, "Erro [EXECUTAR SQL]: Parâmetro OBS não existe na instrução"},
        {"delete sem marcador com parâmetro",
         [](iDataset& d) { d.Sql(QStringLiteral("DELETE FROM %1").arg(Tabela())).ParamInteger("ID", 1); },
         false, "Erro [EXECUTAR SQL]: Parâmetro ID não existe na instrução"},
        {"update com o nome em outra caixa",
         [](iDataset& d) {
             d.Sql(QStringLiteral("UPDATE %1 SET TXT = :txt WHERE ID = 1").arg(Tabela()))
                 .ParamString("TXT", "x");
         },
         false, "Erro [EXECUTAR SQL]: Parâmetro :txt não informado"},
        {"update sem parâmetro algum",
         [](iDataset& d) { d.Sql(QStringLiteral("UPDATE %1 SET TXT = :TXT").arg(Tabela())); }, false,
         "Erro [EXECUTAR SQL]: Parâmetro :TXT não informado"},
        {"consulta com um parâmetro a mais",
         [](iDataset& d) {
             d.Select("ID").From(Tabela()).Where("ID = :ID").ParamInteger("ID", 1).ParamInteger("SOBRA", 1);
         },
         true, "Erro [EXECUTAR CONSULTA]: Parâmetro SOBRA não existe na instrução"},
    };
    for (const Caso& c : casos) {
        const iDatasetPtr d = Novo();
        c.montar(*d);
        // Both branches are cast to void so the conditional has one type.
        const QString erro = mensagemDe([&] { c.consulta ? void(d->OpenSQL()) : void(d->ExecSQL()); });
        EXPECT_EQ(erro, QString::fromUtf8(c.erro)) << c.nome;
        EXPECT_TRUE(d->TextoSql().isEmpty()) << c.nome;
        EXPECT_TRUE(d->Parametros().isEmpty()) << c.nome;
        EXPECT_EQ(LinhasVistasDeFora(), "1=um") << c.nome;
    }
    // The same failure inside a transaction leaves it open for the caller.
    fConexao->AbrirTransacao();
    Inserir(2, "dois");
    EXPECT_TRUE(mensagemDe([this] {
                    Novo()->Sql(QStringLiteral("DELETE FROM %1 WHERE ID = :ID").arg(Tabela())).ExecSQL();
                }).endsWith("Parâmetro :ID não informado"));
    EXPECT_TRUE(fConexao->isTransacaoAberta());
    fConexao->FecharTransacao();
    EXPECT_EQ(LinhasVistasDeFora(), "1=um;2=dois");
}

// The connection opens on the first real statement, stays open afterwards, and is never closed by
// commits, rollbacks or errors. Outside a transaction each statement is committed at once.
TEST_P(DatasetReal, ConexaoFicaAbertaEComandoForaDaTransacaoJaEstaConfirmado) {
    fConexao->Desconectar();
    // An empty statement does not open the connection.
    Novo()->Sql("").ExecSQL();
    EXPECT_FALSE(fConexao->isConectado());

    Inserir(1, "a");
    EXPECT_TRUE(fConexao->isConectado());
    EXPECT_FALSE(fConexao->isTransacaoAberta());
    EXPECT_EQ(LinhasVistasDeFora(), "1=a");

    fConexao->AbrirTransacao();
    Inserir(2, "b");
    EXPECT_TRUE(fConexao->isTransacaoAberta());
    Inserir(3, "c");
    // Rows 2 and 3 are rolled back, but the connection stays open.
    fConexao->CancelarTransacao();
    EXPECT_TRUE(fConexao->isConectado());
    EXPECT_FALSE(fConexao->isTransacaoAberta());
    EXPECT_EQ(LinhasVistasDeFora(), "1=a");

    fConexao->AbrirTransacao();
    Inserir(4, "d");
    fConexao->FecharTransacao();
    EXPECT_TRUE(fConexao->isConectado());
    EXPECT_EQ(LinhasVistasDeFora(), "1=a;4=d");

    // A statement the database refuses does not close the connection either.
    EXPECT_TRUE(mensagemDe([this] {
                    Novo()->Sql("DELETE FROM TABELA_QUE_NAO_EXISTE").ExecSQL();
                }).startsWith("Erro [EXECUTAR SQL]: "));
    EXPECT_TRUE(fConexao->isConectado());
    Inserir(5, "e");
    EXPECT_EQ(Novo()->Select("ID").From(Tabela()).ToCount(), 3);
    EXPECT_EQ(LinhasVistasDeFora(), "1=a;4=d;5=e");
}

// A result opened with OpenSQL stays open on the shared connection until that connection is
// closed.
TEST_P(DatasetReal, ResultadoAbertoVaiAteAConexaoFechar) {
    Inserir(1, "a");
    Inserir(2, "b");
    const iDatasetPtr aberta = Novo();
    aberta->Select("ID, TXT").From(Tabela()).OrderAsc("ID").OpenSQL();
    // Dataset returns the underlying QSqlQuery by reference, so q follows the query object's own
    // result.
    QSqlQuery& q = aberta->Dataset();
    ASSERT_TRUE(q.isActive());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    // The builder text is cleared as soon as the statement is sent, even while its result stays
    // open.
    EXPECT_TRUE(aberta->TextoSql().isEmpty());

    // A command run elsewhere on the shared connection leaves it open, and
    // the open result with it.
    Inserir(3, "c");
    EXPECT_TRUE(fConexao->isConectado());
    ASSERT_TRUE(q.isActive());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);

    // Closing the connection releases the open result first, so no Firebird
    // attachment is left behind.
    fConexao->Desconectar();
    EXPECT_FALSE(aberta->Dataset().isActive());
    if (GetParam().TipoBanco == TipoBanco::Firebird) {
        EXPECT_EQ(OutrasConexoesFirebird(), 0);
    }

    // Copied results release their statement at once.
    TRecordSet rs;
    // OpenSQL into a record set reconnects, copies all three rows, and leaves the query inactive.
    aberta->Select("ID").From(Tabela()).OpenSQL(&rs);
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_FALSE(aberta->Dataset().isActive());
    if (GetParam().TipoBanco == TipoBanco::Firebird) {
        // The single remaining attachment is fConexao itself, reopened by the previous statement.
        EXPECT_EQ(OutrasConexoesFirebird(), 1); // the open connection, with no statement
    }
}

// The single-value readers take the first column of the first row. On an empty result they return
// zero, an empty string or an invalid date.
TEST_P(DatasetReal, LeitoresEResultadosVazios) {
    Inserir(1, "um");
    Inserir(7, "sete");
    Novo()
        ->Sql(QStringLiteral("UPDATE %1 SET VALOR = :V, DATAHORA = :D WHERE ID = 7").arg(Tabela()))
        .ParamFloat("V", 10.5)
        .ParamDateTime("D", QDateTime(QDate(2025, 3, 3), QTime(14, 5)))
        .ExecSQL();

    const auto d = Novo();
    // ToCount returns the number of rows the statement yields: two inserted, so 2.
    EXPECT_EQ(d->Select("ID").From(Tabela()).ToCount(), 2);
    EXPECT_EQ(d->Select("MAX(ID)").From(Tabela()).ToResultInteger(), 7);
    EXPECT_EQ(d->Select("VALOR").From(Tabela()).Where("ID = 7").ToResultDouble(), 10.5);
    // Descending order with a limit of 1 picks the highest ID, 7, whose text is "sete".
    EXPECT_EQ(d->Select("TXT").From(Tabela()).OrderDesc("ID").Limit(1).ToResultString(), "sete");
    EXPECT_EQ(d->Select("DATAHORA").From(Tabela()).Where("ID = 7").ToResultDate(),
              QDateTime(QDate(2025, 3, 3), QTime(14, 5)));
    EXPECT_EQ(d->Select("ID").From(Tabela()).OrderAsc("ID").Limit(1).ToResultInteger(), 1);

    d->Select("ID").From(Tabela()).Where("ID < 0");
    // ToCount runs the text already built by the previous chain.
    EXPECT_EQ(d->ToCount(), 0);
    EXPECT_EQ(d->Select("ID").From(Tabela()).Where("ID < 0").ToResultInteger(), 0);
    EXPECT_EQ(d->Select("VALOR").From(Tabela()).Where("ID < 0").ToResultDouble(), 0.0);
    EXPECT_EQ(d->Select("TXT").From(Tabela()).Where("ID < 0").ToResultString(), "");
    EXPECT_FALSE(d->Select("DATAHORA").From(Tabela()).Where("ID < 0").ToResultDate().isValid());

    TRecordSet a;
    TRecordSet b;
    // Statements and record sets are paired by position: the first fills a, the second fills b.
    d->OpenCDS_Array({QStringLiteral("SELECT ID FROM %1").arg(Tabela()),
                      QStringLiteral("SELECT TXT FROM %1 WHERE ID = 7").arg(Tabela())},
                     {&a, &b});
    EXPECT_EQ(a.RecordCount(), 2);
    EXPECT_EQ(b.Campo(0).AsString(), "sete");
    // The returned record set is read at its current row, here the only row.
    const auto cds = d->Select("TXT").From(Tabela()).Where("ID = :ID").ParamInteger("ID", 1).OpenSQLToCDS();
    EXPECT_EQ(cds->FieldByName("TXT").AsString(), "um");
}

// Failures carry the operation's prefix, and the object is cleared and usable afterwards.
TEST_P(DatasetReal, FalhasComPrefixoELimpezaDoBuilder) {
    const auto d = Novo();
    d->Sql("INSERT INTO TABELA_QUE_NAO_EXISTE (ID) VALUES (:ID)").ParamInteger("ID", 1);
    const QString erroComando = mensagemDe([&] { d->ExecSQL(); });
    EXPECT_TRUE(erroComando.startsWith("Erro [EXECUTAR SQL]: ")) << erroComando.toStdString();
    // Longer than the prefix plus five characters, so the database's own message follows the
    // prefix.
    EXPECT_GT(erroComando.size(), QString("Erro [EXECUTAR SQL]: ").size() + 5);
    EXPECT_TRUE(d->TextoSql().isEmpty());
    EXPECT_TRUE(d->Parametros().isEmpty());

    d->Select("*").From("TABELA_QUE_NAO_EXISTE");
    EXPECT_TRUE(mensagemDe([&] { d->OpenSQL(); }).startsWith("Erro [EXECUTAR CONSULTA]: "));
    EXPECT_TRUE(d->TextoSql().isEmpty());
    d->Select("*").From("TABELA_QUE_NAO_EXISTE");
    EXPECT_TRUE(mensagemDe([&] {
                    d->OpenSQLToCDS();
                }).startsWith("Erro [RETORNAR CLIENTDATASET]: Erro [EXECUTAR CONSULTA]: "));

    // The object serves the next statement normally.
    Inserir(1, "a");
    EXPECT_EQ(d->Select("ID").From(Tabela()).ToCount(), 1);
}

TEST_P(DatasetReal, LimitEConcatenarNoBanco) {
    // A literal NULL and no markers: a statement without parameters runs as written.
    Novo()
        ->Sql(QStringLiteral("INSERT INTO %1 (ID, TXT, HORA) VALUES (1, 'a', NULL)").arg(Tabela()))
        .ExecSQL();
    for (int i = 2; i <= 4; ++i) {
        Inserir(i, QString::number(i));
    }
    // The subquery shows that, on databases that put the limit after each SELECT, the inner limit
    // still leaves enough rows. IDs 1 to 4 exist, so the outer limit of 2 gives 2.
    EXPECT_EQ(Novo()
                  ->Select("ID")
                  .From(Tabela())
                  .Where("ID IN (SELECT ID FROM " + Tabela() + ")")
                  .Limit(2)
                  .ToCount(),
              2);
    // The trailing comma in Select joins the concatenation line to the column list. TXT of row 3
    // is "3", so the label is "3 - 3".
    EXPECT_EQ(Novo()
                  ->Select("ID,")
                  .Concatenar({"TXT", "' - '", "TXT"}, "ROTULO")
                  .From(Tabela())
                  .Where("ID = :ID")
                  .ParamInteger("ID", 3)
                  .OpenSQLToCDS()
                  ->FieldByName("ROTULO")
                  .AsString(),
              "3 - 3");
}

// Every DatasetReal test runs once per database in kBancosTeste, named by kNomeBancoTeste.
INSTANTIATE_TEST_SUITE_P(Bancos, DatasetReal, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

// The statement log is a setting of the connection, read with the settings
// file when the connection is made.
TEST(DatasetLog, GravaInstrucaoEParametrosConformeAConexaoFoiCriada) {
    // Test folder for the settings file and the log.
    TPastaTeste pasta;
    // Fixed clock: 03/03/2025 14:05 gives the log file name LogSQL_0303202514, that is day, month,
    // year and hour.
    TContextoAplicacao::DefinirRelogio(
        std::make_shared<TRelogioFixo>(QDateTime(QDate(2025, 3, 3), QTime(14, 5, 0))));
    ASSERT_TRUE(doPrepararIniTeste(kSQLite, pasta, "log"));
    const QString arquivo = QStringLiteral("Log/SQL/LogSQL_0303202514.txt");
    const auto log = [&] { return QString::fromUtf8(pasta.Ler(arquivo)); };

    // The setting is written before this connection is created, so the connection starts without
    // logging.
    THelperIni::doGravaBoolean("PARAMETROS", "GRAVAR_LOG_SQL", false, {});
    const iConexaoPtr semLog = TFactoryConexao::New();
    EXPECT_FALSE(semLog->isGravarLogSql());
    const auto d = TFactoryDataset::New(semLog);
    d->Sql("SELECT 1 WHERE 1 = :ID").ParamInteger("ID", 7).OpenSQL();
    // Switched on in the file: the connection made before does not change.
    THelperIni::doGravaBoolean("PARAMETROS", "GRAVAR_LOG_SQL", true, {});
    d->Sql("SELECT 2 WHERE 1 = :ID").ParamInteger("ID", 7).OpenSQL();
    d->Sql("CREATE TABLE ANTES (ID INTEGER)").ExecSQL();
    EXPECT_FALSE(semLog->isGravarLogSql());
    // No file exists, so nothing from the first connection was logged, even after the setting
    // changed.
    EXPECT_FALSE(QFile::exists(pasta.Arquivo(arquivo)));

    // A new connection reads it.
    const iConexaoPtr comLog = TFactoryConexao::New();
    EXPECT_TRUE(comLog->isGravarLogSql());
    const auto e = TFactoryDataset::New(comLog);
    e->Sql("SELECT 3 WHERE 1 = :ID").ParamInteger("ID", 7).OpenSQL();
    e->Sql("CREATE TABLE T (ID INTEGER)").ExecSQL();
    // Switched off again: this connection keeps logging.
    THelperIni::doGravaBoolean("PARAMETROS", "GRAVAR_LOG_SQL", false, {});
    // Written after the setting went back off; this connection still logs it.
    e->Sql("INSERT INTO T (ID) VALUES (:ID)").ParamInteger("ID", 8).ExecSQL();
    d->Sql("SELECT 4").OpenSQL();

    const QString texto = log();
    // The statement is logged with its named markers as written, and its parameter line follows
    // it.
    const qsizetype sql = texto.indexOf("SELECT 3 WHERE 1 = :ID");
    const qsizetype param = texto.indexOf("PARAM [ID] -> 7");
    EXPECT_GE(sql, 0) << texto.toStdString();
    EXPECT_GT(param, sql) << texto.toStdString();
    EXPECT_GT(texto.indexOf("CREATE TABLE T (ID INTEGER)"), param);
    EXPECT_GT(texto.indexOf("PARAM [ID] -> 8"), param);
    // A line of 30 dashes appears in the log, and the checks below show the other connection's
    // statements do not.
    EXPECT_TRUE(texto.contains(QString(30, '-')));
    for (const char* outro : {"SELECT 1", "SELECT 2", "ANTES", "SELECT 4"}) {
        EXPECT_FALSE(texto.contains(outro)) << outro;
    }
    // A new connection reads the row with ID 8 from T, so the logged statements really ran.
    EXPECT_EQ(TFactoryDataset::New(TFactoryConexao::New())->Sql("SELECT ID FROM T").ToResultInteger(), 8);

    // The setter switches one connection alone.
    semLog->GravarLogSql(true);
    // d uses semLog, which now logs through its own setter.
    d->Sql("SELECT 5").OpenSQL();
    EXPECT_TRUE(log().contains("SELECT 5"));
    semLog->Desconectar();
    comLog->Desconectar();
    // Resets the clock for the tests that follow.
    TContextoAplicacao::DefinirRelogio(nullptr);
}

// ---------------------------------------------------------------------------
// A connection the server drops (restart, idle timeout): the statement that
// meets it fails, and the next one runs on a new connection.

class DatasetConexaoPerdida : public DatasetReal {
protected:
    // A query without parameters, used to reconnect after a drop.
    static QString Ids() { return QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(Tabela()); }
};

// After a drop, the failing statement is not retried and the connection is marked closed. The next
// statement opens a new connection, with a different id on the server.
TEST_P(DatasetConexaoPerdida, ProximaInstrucaoReconectaSemRepetirAQueFalhou) {
    Inserir(1, "a");
    // The connection's id on the server, to compare after reconnecting.
    const QString antes = doIdConexaoNoServidor(*fConexao);

    // A command with parameters: it fails, is not repeated, and the
    // connection is closed so that the next statement opens a new one.
    doDerrubarConexao(*fConexao);
    const QString erro = mensagemDe([this] { Inserir(2, "b"); });
    EXPECT_TRUE(erro.startsWith("Erro [EXECUTAR SQL]: ")) << erro.toStdString();
    // Closed after the failure, so the next statement reconnects instead of reusing the dead
    // connection.
    EXPECT_FALSE(fConexao->isConectado());
    EXPECT_EQ(Novo()->Sql(Ids()).ToCount(), 1);
    EXPECT_TRUE(fConexao->isConectado());
    EXPECT_NE(doIdConexaoNoServidor(*fConexao), antes);
    // Row 2 is absent: the failed insert was not repeated.
    EXPECT_EQ(LinhasVistasDeFora(), "1=a");

    // A query without parameters (sent as written) the same way.
    doDerrubarConexao(*fConexao);
    EXPECT_TRUE(
        mensagemDe([this] { Novo()->Sql(Ids()).ToCount(); }).startsWith("Erro [EXECUTAR CONSULTA]: "));
    EXPECT_FALSE(fConexao->isConectado());
    Inserir(3, "c");
    EXPECT_EQ(LinhasVistasDeFora(), "1=a;3=c");

    // Inside a transaction: the database undid it with the connection; the
    // caller's usual rollback is quiet, and the next statement runs.
    fConexao->AbrirTransacao();
    Inserir(4, "d");
    doDerrubarConexao(*fConexao);
    EXPECT_TRUE(mensagemDe([this] { Inserir(5, "e"); }).startsWith("Erro [EXECUTAR SQL]: "));
    // The transaction is reported closed once the connection is lost, and row 4 is gone with it.
    EXPECT_FALSE(fConexao->isTransacaoAberta());
    // Must return quietly even though there is no transaction left to cancel.
    fConexao->CancelarTransacao();
    Inserir(6, "f");
    EXPECT_EQ(LinhasVistasDeFora(), "1=a;3=c;6=f");
}

// Only servers can drop a connection from outside, so embedded databases are not listed.
INSTANTIATE_TEST_SUITE_P(Servidores, DatasetConexaoPerdida,
                         ::testing::Values(kFirebirdServidor, kPostgreSQL, kMariaDB), kNomeBancoTeste);

// ---------------------------------------------------------------------------
// Two sessions on two database types in one process, side by side.

struct TParBancos {
    // The two databases of one run, A opened first.
    TBancoTeste A;
    TBancoTeste B;
};

// Lets gtest print a pair as "A+B" in its output.
void PrintTo(const TParBancos& aPar, std::ostream* aSaida) {
    *aSaida << aPar.A.Nome << "+" << aPar.B.Nome;
}

class DuasSessoes : public ::testing::TestWithParam<TParBancos> {
protected:
    // A table name different from DatasetReal's, with the process id for parallel runs.
    static QString Tabela() {
        return QStringLiteral("TESTE_DUAS_%1").arg(QCoreApplication::applicationPid());
    }

    // Folder for each session's settings file.
    TPastaTeste fPasta;
};

TEST_P(DuasSessoes, CadaUmaComSeuDialetoSemAtrapalharAOutra) {
    QList<TSessaoBancoPtr> sessoes;
    for (const TBancoTeste& banco : {GetParam().A, GetParam().B}) {
        // A null connection means the server cannot be reached; doServidorAusente reports that and
        // the test returns.
        const iConexaoPtr conexao = doNovaConexaoTeste(banco, fPasta, "duas");
        if (!conexao) {
            doServidorAusente(banco);
            return;
        }
        sessoes << TSessaoBanco::New(conexao);
    }
    const TSessaoBancoPtr& a = sessoes[0];
    const TSessaoBancoPtr& b = sessoes[1];
    // Each session keeps its own id. The id becomes the last digit of the IDs it writes: 11, 21,
    // 31 for a, and 12, 22, 32 for b.
    a->DefinirIdEmpresaEmissora(1);
    b->DefinirIdEmpresaEmissora(2);

    for (const TSessaoBancoPtr& s : sessoes) {
        // A session's dialect is the same object that TDialeto::Para returns for its database
        // type.
        EXPECT_EQ(&s->Dialeto(), &TDialeto::Para(s->TipoBanco()));
        s->NovaConsulta()
            ->Sql(QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL, NOME VARCHAR(20))").arg(Tabela()))
            .ExecSQL();
    }
    // Rows written in turns, each session in its own database; b inside a
    // transaction it then rolls back, while a goes on committing.
    b->Conexao()->AbrirTransacao();
    for (int i = 1; i <= 3; ++i) {
        for (const TSessaoBancoPtr& s : sessoes) {
            s->NovaConsulta()
                ->Sql(QStringLiteral("INSERT INTO %1 (ID, NOME) VALUES (:ID, :NOME)").arg(Tabela()))
                .ParamInteger("ID", i * 10 + s->IdEmpresaEmissora())
                .ParamString("NOME", TipoBanco::Nome(s->TipoBanco()))
                .ExecSQL();
        }
    }
    EXPECT_FALSE(a->Conexao()->isTransacaoAberta());
    b->Conexao()->CancelarTransacao();
    // Written after the rollback, so 99 is the only row left in b's table.
    b->NovaConsulta()
        ->Sql(QStringLiteral("INSERT INTO %1 (ID, NOME) VALUES (99, 'b')").arg(Tabela()))
        .ExecSQL();

    // Each builds the row limit and the concatenation of its own database
    // and runs them there.
    QStringList textos;
    QStringList lidos;
    for (const TSessaoBancoPtr& s : sessoes) {
        const TDialeto& dialeto = TDialeto::Para(s->TipoBanco());
        const iDatasetPtr d = s->NovaConsulta();
        // ORDER BY ID DESC with a limit of 2 gives 31 and 21 for a, and only 99 for b.
        d->Select("ID,")
            .Concatenar({"NOME", "'/'", "NOME"}, "ROTULO")
            .From(Tabela())
            .OrderDesc("ID")
            .Limit(2);
        textos << d->TextoSql();
        // The expected text is built from the plain statement with the dialect's own doLimitar and
        // doConcatenar, whatever form those take for the database.
        EXPECT_EQ(
            d->TextoSql(),
            dialeto.doLimitar(QStringLiteral("SELECT  ID,\r\n%1\r\nFROM %2\r\nORDER BY  ID "
                                             "DESC\r\n")
                                  .arg(dialeto.doConcatenar({"NOME", "'/'", "NOME"}, "ROTULO"), Tabela()),
                              2));
        QStringList linhas;
        const auto rs = d->OpenSQLToCDS();
        for (rs->First(); !rs->Eof(); rs->Next()) {
            linhas << rs->Campo(0).AsString() + QLatin1Char('=') + rs->Campo(1).AsString();
        }
        lidos << linhas.join(';');
    }
    const QString nomeA = TipoBanco::Nome(a->TipoBanco());
    // The pairs differ in one rule each: SQLite and Firebird share || but not the limit, and
    // SQLite and PostgreSQL share LIMIT but not the concatenation.
    EXPECT_NE(textos[0], textos[1]);
    EXPECT_EQ(lidos, QStringList({QStringLiteral("31=%1/%1;21=%1/%1").arg(nomeA), "99=b/b"}));
    // Neither session's id was changed by the other.
    EXPECT_EQ(a->IdEmpresaEmissora(), 1);
    EXPECT_EQ(b->IdEmpresaEmissora(), 2);

    for (const TSessaoBancoPtr& s : sessoes) {
        // Disconnects, drops the table on a fresh connection, and closes that connection too, as
        // in TearDown.
        s->Conexao()->Desconectar();
        s->NovaConsulta()->Sql(QStringLiteral("DROP TABLE %1").arg(Tabela())).ExecSQL();
        s->Conexao()->Desconectar();
    }
}

INSTANTIATE_TEST_SUITE_P(Pares, DuasSessoes,
                         ::testing::Values(TParBancos{kSQLite, kFirebirdEmbarcado},
                                           TParBancos{kSQLite, kPostgreSQL}),
                         [](const auto& aInfo) {
                             // Test names join the two database names with '_', instead of using
                             // PrintTo's '+'.
                             return std::string(aInfo.param.A.Nome) + "_" + aInfo.param.B.Nome;
                         });

} // namespace
