#include "support/Apoio.h"
#include "support/BancosTeste.h"
#include "data/ConexaoQtSql.h"
#include "data/DataModuleDados.h"
#include "data/DatasetFactory.h"
#include "data/DatasetQtSql.h"
#include "data/Dialeto.h"
#include "core/Erro.h"
#include "core/HelperIni.h"
#include "support/MensagemErro.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Restores the process's database type and engine at the end of a test.
struct TSelecaoRestaurada {
    std::uint8_t tipo = TSelecaoBanco::TipoBanco();
    std::uint8_t engine = TSelecaoBanco::TipoEngine();
    ~TSelecaoRestaurada() { TSelecaoBanco::Definir(tipo, engine); }
};

// ---------------------------------------------------------------------------
// Statement text, without a database.

TEST(DatasetTexto, CadaOperacaoAcrescentaSuaLinha) {
    TSelecaoRestaurada restaurar;
    TSelecaoBanco::Definir(TipoBanco::PostgreSQL, TipoEngine::Padrao);
    struct Caso {
        const char* nome;
        std::function<void(iDataset&)> montar;
        const char* esperado;
    };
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
    for (const Caso& c : casos) {
        const iDatasetPtr d = TFactoryDataset::New();
        c.montar(*d);
        EXPECT_EQ(d->TextoSql(), QString::fromUtf8(c.esperado)) << c.nome;
    }
}

TEST(DatasetTexto, LimitEConcatenarPorBanco) {
    TSelecaoRestaurada restaurar;
    struct Caso {
        std::uint8_t tipo;
        const char* limite;
        const char* concatenado;
    };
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
        TSelecaoBanco::Definir(c.tipo, TipoEngine::Padrao);
        const iDatasetPtr d = TFactoryDataset::New();
        d->Select("A").From("T").Where("X IN (SELECT Y FROM U)").Limit(5);
        EXPECT_EQ(d->TextoSql(), QString::fromUtf8(c.limite)) << int(c.tipo);
        d->Sql("").Concatenar({"NOME", "' - '", "CIDADE"}, "ROTULO");
        EXPECT_EQ(d->TextoSql(), QString::fromUtf8(c.concatenado) + "\r\n") << int(c.tipo);
    }
    TSelecaoBanco::Definir(TipoBanco::Firebird, TipoEngine::Padrao);
    EXPECT_EQ(TFactoryDataset::New()->Concatenar({}, "X").TextoSql(), "() AS X\r\n");
    TSelecaoBanco::Definir(TipoBanco::MySQL, TipoEngine::Padrao);
    EXPECT_EQ(TFactoryDataset::New()->Concatenar({}, "X").TextoSql(), "CONCAT() AS X\r\n");
}

TEST(DatasetTexto, MarcadoresViramPosicionais) {
    struct Caso {
        const char* sql;
        const char* esperado;
        int marcadores;
    };
    const Caso casos[] = {
        {"INSERT INTO TB_UNIDADE(ID_UNIDADE, UNIDADE)VALUES(:ID_UNIDADE, :UNIDADE)",
         "INSERT INTO TB_UNIDADE(ID_UNIDADE, UNIDADE)VALUES(?, ?)", 2},
        {"SELECT * FROM T WHERE S <> ':X' AND H = '14:05' AND ID=:ID",
         "SELECT * FROM T WHERE S <> ':X' AND H = '14:05' AND ID=?", 1},
        {"SELECT 'it''s :X' || :Y FROM T", "SELECT 'it''s :X' || ? FROM T", 1},
        {"SELECT \"A:B\", `C:D` FROM T WHERE X = :X2_a", "SELECT \"A:B\", `C:D` FROM T WHERE X = ?", 1},
        {"SELECT a::text FROM t WHERE x = :X", "SELECT a::text FROM t WHERE x = ?", 1},
        {"-- :COMENTARIO\r\nSELECT /* :OUTRO */ :Y FROM T", "-- :COMENTARIO\r\nSELECT /* :OUTRO */ ? FROM T",
         1},
        {"SELECT X[1:2], :1 FROM T", "SELECT X[1:2], :1 FROM T", 0},
        {"SELECT 'aberto :X", "SELECT 'aberto :X", 0},
    };
    for (const Caso& c : casos) {
        int n = -1;
        EXPECT_EQ(TDatasetQtSql::doTextoPosicional(QString::fromUtf8(c.sql), n),
                  QString::fromUtf8(c.esperado))
            << c.sql;
        EXPECT_EQ(n, c.marcadores) << c.sql;
    }
}

TEST(DatasetTexto, ValoresComoOsDriversRecebem) {
    const auto valor = [](TTipoCampo aTipo, const QVariant& aValor, int aDriver = QSqlDriver::Interbase) {
        return TDatasetQtSql::doValorParaDriver({QStringLiteral("P"), aTipo, aValor}, aDriver);
    };
    // Booleans: integers, but text for PostgreSQL (SMALLINT and BOOLEAN columns both take it).
    EXPECT_EQ(valor(TTipoCampo::tcBoolean, true), QVariant(1));
    EXPECT_EQ(valor(TTipoCampo::tcBoolean, false, QSqlDriver::SQLite), QVariant(0));
    EXPECT_EQ(valor(TTipoCampo::tcBoolean, true, QSqlDriver::PostgreSQL), QVariant(QStringLiteral("1")));
    EXPECT_EQ(valor(TTipoCampo::tcDesconhecido, false, QSqlDriver::PostgreSQL),
              QVariant(QStringLiteral("0")));
    EXPECT_EQ(valor(TTipoCampo::tcBoolean, QStringLiteral("S")), QVariant(1));
    // Nulls keep their type.
    for (TTipoCampo t :
         {TTipoCampo::tcString, TTipoCampo::tcInteger, TTipoCampo::tcFMTBcd, TTipoCampo::tcDate,
          TTipoCampo::tcDateTime, TTipoCampo::tcTime, TTipoCampo::tcBlob, TTipoCampo::tcBoolean}) {
        const QVariant v = valor(t, QVariant());
        EXPECT_TRUE(v.isNull()) << int(t);
        EXPECT_TRUE(v.metaType().isValid()) << int(t);
    }
    // Dates given as day numbers (30/12/1899 = 0) or ISO text.
    EXPECT_EQ(valor(TTipoCampo::tcDateTime, 45719.5), QVariant(QDateTime(QDate(2025, 3, 3), QTime(12, 0))));
    EXPECT_EQ(valor(TTipoCampo::tcDate, QStringLiteral("2025-03-03")), QVariant(QDate(2025, 3, 3)));
    EXPECT_EQ(valor(TTipoCampo::tcInteger, 15.0), QVariant(qlonglong(15)));
    EXPECT_EQ(valor(TTipoCampo::tcBlob, QStringLiteral("ç")), QVariant(QByteArray("\xc3\xa7")));
    // A value that does not fit fails instead of binding a silent null.
    EXPECT_TRUE(mensagemDe([&] {
                    valor(TTipoCampo::tcInteger, QStringLiteral("doze"));
                }).startsWith("Valor \"doze\" inválido para o parâmetro P"));
    EXPECT_TRUE(mensagemDe([&] { valor(TTipoCampo::tcDate, QStringLiteral("ontem")); }).contains("inválido"));
    EXPECT_TRUE(mensagemDe([&] { valor(TTipoCampo::tcFloat, QStringLiteral("1,5")); }).contains("inválido"));
}

TEST(DatasetFactory, UmaImplementacaoPorEngine) {
    TSelecaoRestaurada restaurar;
    TSelecaoBanco::Definir(TipoBanco::Firebird, 0);
    EXPECT_NE(dynamic_cast<TDatasetQtSql*>(TFactoryDataset::New().get()), nullptr);
    struct Caso {
        int engine;
        const char* mensagem;
    };
    for (const Caso& c :
         {Caso{1, "TIPO_ENGINE=1"}, Caso{2, "dbExpress (TIPO_ENGINE=2) não é suportado"},
          Caso{3, "Componente de Acesso RDW não implementado !"},
          Caso{4, "Componente de Acesso RDW não implementado !"}, Caso{9, "desconhecido (TIPO_ENGINE=9)"}}) {
        TSelecaoBanco::Definir(TipoBanco::Firebird, c.engine);
        EXPECT_TRUE(mensagemDe([] { TFactoryDataset::New(); }).contains(QString::fromUtf8(c.mensagem)))
            << c.engine;
    }
}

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
    EXPECT_TRUE(mensagemDe([&] { d->Sql("SELECT 1").ToCount(); }).startsWith("Erro [EXECUTAR CONSULTA]: "));
    EXPECT_TRUE(mensagemDe([&] { d->Connection(nullptr); }).contains("não informada"));
}

// ---------------------------------------------------------------------------
// Against every real database the suite can reach.

class DatasetReal : public TTesteBancoReal {
protected:
    void SetUp() override {
        const iConexaoPtr conexao = NovaConexao("dataset");
        if (!conexao) {
            return;
        }
        TdmDados::Definir(std::make_shared<TdmDados>(conexao));
        fConexao = TdmDados::Atual().fConexao;
        const TDialeto& d = TDialeto::Atual();
        Novo()
            ->Sql(QStringLiteral(
                      "CREATE TABLE %1 (ID %2 NOT NULL, TXT %3, GRANDE %4, VALOR %5, FRACAO %6, REAL_ %7, "
                      "FLAG %8, FLAG_B BOOLEAN, DATA %9, DATAHORA %10, HORA %11, BYTES %12, LONGO %13)")
                      .arg(Tabela(), d.TipoInteiro(), d.TipoTexto(60), d.TipoInteiroGrande(),
                           d.TipoNumerico(15, 2), d.TipoNumerico(18, 4), d.TipoReal(), d.TipoBooleano(),
                           d.TipoData())
                      .arg(d.TipoDataHora(), d.TipoHora(), d.TipoBinario(), d.TipoTextoLongo()))
            .ExecSQL();
        fCriada = true;
    }

    void TearDown() override {
        if (fCriada) {
            fConexao->Desconectar();
            Novo()->Sql(QStringLiteral("DROP TABLE %1").arg(Tabela())).ExecSQL();
        }
        TdmDados::Definir(nullptr);
    }

    iDatasetPtr Novo() {
        iDatasetPtr d = TFactoryDataset::New();
        d->Connection(fConexao);
        return d;
    }

    void Inserir(int aId, const QString& aTexto) {
        Novo()
            ->Sql(QStringLiteral("INSERT INTO %1 (ID, TXT) VALUES (:ID, :TXT)").arg(Tabela()))
            .ParamInteger("ID", aId)
            .ParamString("TXT", aTexto)
            .ExecSQL();
    }

    // Attachments to the Firebird database other than the observer's own.
    int OutrasConexoesFirebird() {
        const auto observador = TConexaoQtSql::New(TipoBanco::Firebird);
        observador->DataBase(fConexao->ValorDataBase())
            .User(fConexao->ValorUser())
            .Password(std::any_cast<QSqlDatabase>(fConexao->RetornaConexao()).password())
            .Server(fConexao->ValorServer())
            .Porta(fConexao->ValorPorta());
        observador->LerParametros().Conectar();
        int n = -1;
        {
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

    iConexaoPtr fConexao;
    bool fCriada = false;
};

TEST_P(DatasetReal, ParametrosDeTodosOsTiposIdaEVolta) {
    const QDateTime dataHora(QDate(2025, 3, 3), QTime(14, 5, 6, 789));
    const QByteArray bytes("\x00\x01\xff\x80zz\x00", 7);
    const QString longo = QString(QStringLiteral("ação €")).repeated(12000);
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
                       "DATAHORA, HORA, BYTES, LONGO) VALUES (:A, :B, :C, :D, :E, :F, :G, :H, :I, "
                       ":J, :K, :L, :M)")
            .arg(Tabela());
    // Names that do not match the markers: binding is by position.
    Novo()->Sql(insert).SetParams(todos).ExecSQL();
    // Every type null (the typed nulls the record sets hand over).
    TListaParametros nulos = todos;
    for (TParametro& p : nulos) {
        p.Valor = p.Nome == QLatin1String("ID") ? QVariant(1) : QVariant();
    }
    Novo()->Sql(insert).SetParams(nulos).ExecSQL();
    // The same through the typed Param… calls, with false flags.
    Novo()
        ->Sql(insert)
        .ParamInteger("A", 3)
        .ParamString("B", QStringLiteral("três"))
        .ParamInteger("C", -1)
        .ParamFloat("D", 0.29)
        .ParamFloat("E", 1.15)
        .ParamFloat("F", -4.35)
        .ParamBoolean("G", false)
        .ParamBoolean("H", false)
        .ParamDate("I", QDate(1999, 12, 31))
        .ParamDateTime("J", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)))
        .ParamTime("K", QTime(0, 0, 1))
        .ParamBloby("L", QByteArray(70000, '\xAB'))
        .ParamString("M", QStringLiteral("x"))
        .ExecSQL();

    TRecordSet rs;
    Novo()->Select("*").From(Tabela()).OrderAsc("ID").OpenSQL(&rs);
    ASSERT_EQ(rs.RecordCount(), 3);
    for (int i = 0; i < rs.QuantidadeCampos(); ++i) {
        if (rs.Campo(i).Nome().toUpper() != QLatin1String("ID")) {
            EXPECT_TRUE(rs.Campo(i).IsNulo()) << rs.Campo(i).Nome().toStdString();
        }
    }
    rs.Next();
    EXPECT_EQ(rs.FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(rs.FieldByName("TXT").AsString(), QStringLiteral("ação ':ID' \"€\""));
    EXPECT_EQ(rs.FieldByName("GRANDE").AsInteger(), 9007199254740993LL);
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

TEST_P(DatasetReal, BindingPorPosicaoComMarcadoresFaltandoOuSobrando) {
    // The first parameter goes to the first marker, whatever the names.
    Novo()
        ->Sql(QStringLiteral("INSERT INTO %1 (ID, TXT) VALUES (:TXT, :ID)").arg(Tabela()))
        .ParamInteger("ID", 5)
        .ParamString("TXT", "cinco")
        .ExecSQL();
    EXPECT_EQ(Novo()
                  ->Select("TXT")
                  .From(Tabela())
                  .Where("TXT <> ':ID' AND ID = :ID")
                  .ParamInteger("ID", 5)
                  .ToResultString(),
              "cinco");

    // Fewer parameters than markers: the rest are null.
    Novo()
        ->Sql(QStringLiteral("INSERT INTO %1 (ID, TXT, VALOR) VALUES (:ID, :TXT, :VALOR)").arg(Tabela()))
        .ParamInteger("ID", 6)
        .ExecSQL();
    EXPECT_EQ(
        Novo()->Select("COUNT(*)").From(Tabela()).Where("ID = 6 AND TXT IS NULL AND VALOR IS NULL").ToCount(),
        1);

    // More parameters than markers fail, and nothing of the statement is left.
    const iDatasetPtr d = Novo();
    d->Select("ID").From(Tabela()).Where("ID = :ID").ParamInteger("ID", 5).ParamInteger("SOBRA", 1);
    const QString erro = mensagemDe([&] { d->OpenSQL(); });
    EXPECT_EQ(erro, "Erro [EXECUTAR CONSULTA]: Foram informados 2 parâmetros para uma instrução SQL com 1 "
                    "marcador(es) de parâmetro.");
    EXPECT_TRUE(d->TextoSql().isEmpty());
    EXPECT_TRUE(d->Parametros().isEmpty());
    d->Sql(QStringLiteral("DELETE FROM %1").arg(Tabela())).ParamInteger("SOBRA", 1);
    EXPECT_TRUE(mensagemDe([&] { d->ExecSQL(); }).startsWith("Erro [EXECUTAR SQL]: Foram informados 1"));
    EXPECT_EQ(Novo()->Select("ID").From(Tabela()).ToCount(), 2);
}

TEST_P(DatasetReal, ConexaoFechadaAposComandoForaDaTransacao) {
    EXPECT_FALSE(fConexao->isConectado());
    Novo()->Sql("").ExecSQL();
    EXPECT_FALSE(fConexao->isConectado());

    Inserir(1, "a");
    EXPECT_FALSE(fConexao->isConectado());

    fConexao->AbrirTransacao();
    Inserir(2, "b");
    EXPECT_TRUE(fConexao->isTransacaoAberta());
    Inserir(3, "c");
    fConexao->CancelarTransacao();
    EXPECT_FALSE(fConexao->isConectado());

    // A query leaves the connection open.
    EXPECT_EQ(Novo()->Select("ID").From(Tabela()).ToCount(), 1);
    EXPECT_TRUE(fConexao->isConectado());
    Inserir(4, "d");
    EXPECT_FALSE(fConexao->isConectado());
}

TEST_P(DatasetReal, ResultadoAbertoNaoSobreviveAConexao) {
    Inserir(1, "a");
    Inserir(2, "b");
    const iDatasetPtr aberta = Novo();
    aberta->Select("ID, TXT").From(Tabela()).OrderAsc("ID").OpenSQL();
    QSqlQuery& q = aberta->Dataset();
    ASSERT_TRUE(q.isActive());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_TRUE(aberta->TextoSql().isEmpty());

    // A command run elsewhere closes the shared connection: the open result
    // goes first, so no Firebird attachment is left behind.
    Inserir(3, "c");
    EXPECT_FALSE(fConexao->isConectado());
    EXPECT_FALSE(q.isActive());

    aberta->Select("ID").From(Tabela()).OpenSQL();
    EXPECT_TRUE(aberta->Dataset().isActive());
    fConexao->Desconectar();
    EXPECT_FALSE(aberta->Dataset().isActive());
    if (GetParam().TipoBanco == TipoBanco::Firebird) {
        EXPECT_EQ(OutrasConexoesFirebird(), 0);
    }

    // Copied results release their statement at once.
    TRecordSet rs;
    aberta->Select("ID").From(Tabela()).OpenSQL(&rs);
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_FALSE(aberta->Dataset().isActive());
    if (GetParam().TipoBanco == TipoBanco::Firebird) {
        EXPECT_EQ(OutrasConexoesFirebird(), 1); // the open connection, with no statement
    }
}

TEST_P(DatasetReal, LeitoresEResultadosVazios) {
    Inserir(1, "um");
    Inserir(7, "sete");
    Novo()
        ->Sql(QStringLiteral("UPDATE %1 SET VALOR = :V, DATAHORA = :D WHERE ID = 7").arg(Tabela()))
        .ParamFloat("V", 10.5)
        .ParamDateTime("D", QDateTime(QDate(2025, 3, 3), QTime(14, 5)))
        .ExecSQL();

    const auto d = Novo();
    EXPECT_EQ(d->Select("ID").From(Tabela()).ToCount(), 2);
    EXPECT_EQ(d->Select("MAX(ID)").From(Tabela()).ToResultInteger(), 7);
    EXPECT_EQ(d->Select("VALOR").From(Tabela()).Where("ID = 7").ToResultDouble(), 10.5);
    EXPECT_EQ(d->Select("TXT").From(Tabela()).OrderDesc("ID").Limit(1).ToResultString(), "sete");
    EXPECT_EQ(d->Select("DATAHORA").From(Tabela()).Where("ID = 7").ToResultDate(),
              QDateTime(QDate(2025, 3, 3), QTime(14, 5)));
    EXPECT_EQ(d->Select("ID").From(Tabela()).OrderAsc("ID").Limit(1).ToResultInteger(), 1);

    d->Select("ID").From(Tabela()).Where("ID < 0");
    EXPECT_EQ(d->ToCount(), 0);
    EXPECT_EQ(d->Select("ID").From(Tabela()).Where("ID < 0").ToResultInteger(), 0);
    EXPECT_EQ(d->Select("VALOR").From(Tabela()).Where("ID < 0").ToResultDouble(), 0.0);
    EXPECT_EQ(d->Select("TXT").From(Tabela()).Where("ID < 0").ToResultString(), "");
    EXPECT_FALSE(d->Select("DATAHORA").From(Tabela()).Where("ID < 0").ToResultDate().isValid());

    TRecordSet a;
    TRecordSet b;
    d->OpenCDS_Array({QStringLiteral("SELECT ID FROM %1").arg(Tabela()),
                      QStringLiteral("SELECT TXT FROM %1 WHERE ID = 7").arg(Tabela())},
                     {&a, &b});
    EXPECT_EQ(a.RecordCount(), 2);
    EXPECT_EQ(b.Campo(0).AsString(), "sete");
    const auto cds = d->Select("TXT").From(Tabela()).Where("ID = :ID").ParamInteger("ID", 1).OpenSQLToCDS();
    EXPECT_EQ(cds->FieldByName("TXT").AsString(), "um");
}

TEST_P(DatasetReal, FalhasComPrefixoELimpezaDoBuilder) {
    const auto d = Novo();
    d->Sql("INSERT INTO TABELA_QUE_NAO_EXISTE (ID) VALUES (:ID)").ParamInteger("ID", 1);
    const QString erroComando = mensagemDe([&] { d->ExecSQL(); });
    EXPECT_TRUE(erroComando.startsWith("Erro [EXECUTAR SQL]: ")) << erroComando.toStdString();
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
    Novo()
        ->Sql(QStringLiteral("INSERT INTO %1 (ID, TXT, HORA) VALUES (1, 'a', NULL)").arg(Tabela()))
        .ExecSQL();
    for (int i = 2; i <= 4; ++i) {
        Inserir(i, QString::number(i));
    }
    EXPECT_EQ(Novo()
                  ->Select("ID")
                  .From(Tabela())
                  .Where("ID IN (SELECT ID FROM " + Tabela() + ")")
                  .Limit(2)
                  .ToCount(),
              2);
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

INSTANTIATE_TEST_SUITE_P(Bancos, DatasetReal, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

TEST(DatasetLog, GravaInstrucaoEParametrosNoArquivoDaHora) {
    TSelecaoRestaurada restaurar;
    TPastaTeste pasta;
    TContextoAplicacao::DefinirRelogio(
        std::make_shared<TRelogioFixo>(QDateTime(QDate(2025, 3, 3), QTime(14, 5, 0))));
    const iConexaoPtr conexao = doNovaConexaoTeste(kSQLite, pasta, "dataset");
    ASSERT_TRUE(conexao);
    const auto d = TFactoryDataset::New();
    d->Connection(conexao);
    const QString arquivo = QStringLiteral("Log/SQL/LogSQL_0303202514.txt");

    d->Sql("SELECT 1 WHERE 1 = :ID").ParamInteger("ID", 7).OpenSQL();
    EXPECT_FALSE(QFile::exists(pasta.Arquivo(arquivo)));

    THelperIni::doGravaBoolean("PARAMETROS", "GRAVAR_LOG_SQL", true, {});
    d->Sql("SELECT 1 WHERE 1 = :ID").ParamInteger("ID", 7).OpenSQL();
    d->Sql("CREATE TABLE T (ID INTEGER)").ExecSQL();
    const QString log = QString::fromUtf8(pasta.Ler(arquivo));
    const qsizetype sql = log.indexOf("SELECT 1 WHERE 1 = :ID");
    const qsizetype param = log.indexOf("PARAM [ID] -> 7");
    EXPECT_GE(sql, 0) << log.toStdString();
    EXPECT_GT(param, sql) << log.toStdString();
    EXPECT_GT(log.indexOf("CREATE TABLE T (ID INTEGER)"), param);
    EXPECT_TRUE(log.contains(QString(30, '-')));
}

} // namespace
