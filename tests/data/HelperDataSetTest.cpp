/*
 * Tests THelperDataSet, which builds INSERT and UPDATE text and their parameter lists from a
 * TRecordSet according to each field's write mark, sums and counts a field, and copies query
 * results into a record set. The GeracaoSql fixture holds one posted and accepted row with a field
 * of each kind, so later edits are measured against those values. Its tests check which fields
 * enter the SQL, the order and types of the parameters, the error messages and the optional field
 * log. IdaEVoltaReal runs the generated statements on each real database through its own named Qt
 * connection and reads the rows back with both numeric precision policies.
 */
#include "data/HelperDataSet.h"
#include "core/Erro.h"
#include "support/Apoio.h"
#include "support/BancosTeste.h"
#include "support/MensagemErro.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A unit-of-measure row as a register screen holds it: ID_UNIDADE is the key,
// DESCRICAO_JOIN a joined column, and the rest stored columns of every kind.
class GeracaoSql : public ::testing::Test {
protected:
    void SetUp() override {
        fRs.DefinirEstrutura({{"ID_UNIDADE", TTipoCampo::tcInteger},
                              {"UNIDADE", TTipoCampo::tcString, 6},
                              {"FATOR", TTipoCampo::tcBCD, 0, 4},
                              {"ATIVO", TTipoCampo::tcBoolean},
                              {"CRIADO", TTipoCampo::tcDate},
                              {"ALTERADO", TTipoCampo::tcTimeStamp},
                              {"IMAGEM", TTipoCampo::tcBlob},
                              {"HORA", TTipoCampo::tcTime},
                              {"QTD", TTipoCampo::tcLargeint},
                              {"DESCRICAO_JOIN", TTipoCampo::tcString}});
        // With no mark, the joined column stays out of every generated statement, even when its
        // value changes.
        fRs.FieldByName("DESCRICAO_JOIN").DefinirMarca(TMarcaEscrita::Nenhuma);
        fRs.Append();
        campo("ID_UNIDADE").DefinirValor(1);
        campo("UNIDADE").DefinirValor("UN");
        campo("FATOR").DefinirValor(1.5);
        campo("IMAGEM").DefinirValor(QByteArray("\x89PNG", 4));
        campo("DESCRICAO_JOIN").DefinirValor("Unidade");
        fRs.Post();
        // The accepted values become the baseline that UPDATE compares against: an edit that
        // changes nothing gives empty SQL.
        fRs.AceitarAlteracoes();
        // The key mark is set after loading, so UPDATE puts ID_UNIDADE in the WHERE; tests that
        // want it in an INSERT switch it to Armazenado.
        campo("ID_UNIDADE").DefinirMarca(TMarcaEscrita::Chave);
    }

public:
    // Public because the case lambdas reach it through a GeracaoSql reference, and a protected
    // member could not be named that way from the derived test class.
    TCampo& campo(const char* aNome) { return fRs.FieldByName(aNome); }

protected:
    QString update() { return THelperDataSet::doMontaSQLUpdate("TB_UNIDADE", fRs); }

    TRecordSet fRs;
};

TEST_F(GeracaoSql, InsertDosCamposArmazenadosNaoNulos) {
    // The row is removed and ID_UNIDADE is made a stored field, so a typed id goes into the
    // INSERT.
    fRs.EmptyDataSet();
    campo("ID_UNIDADE").DefinirMarca(TMarcaEscrita::Armazenado);
    fRs.Append();
    campo("ID_UNIDADE").DefinirValor(7);
    campo("UNIDADE").DefinirValor("KG");
    campo("DESCRICAO_JOIN").DefinirValor("Quilo");
    // Only stored fields that are not null enter. FATOR, IMAGEM and the rest are null on the new
    // row, and DESCRICAO_JOIN has no mark.
    EXPECT_EQ(THelperDataSet::doMontaSQLInsert("TB_UNIDADE", fRs),
              "INSERT INTO TB_UNIDADE(ID_UNIDADE, UNIDADE)VALUES(:ID_UNIDADE, :UNIDADE)");
    // Building the INSERT posts the appended row first, which leaves one record in navigation
    // state.
    EXPECT_EQ(fRs.Estado(), TEstadoRecordSet::Navegacao); // the row was posted first
    EXPECT_EQ(fRs.RecordCount(), 1);

    // A database-assigned id keeps the key mark and stays out.
    campo("ID_UNIDADE").DefinirMarca(TMarcaEscrita::Chave);
    EXPECT_EQ(THelperDataSet::doMontaSQLInsert("TB_UNIDADE", fRs),
              "INSERT INTO TB_UNIDADE(UNIDADE)VALUES(:UNIDADE)");

    // Every stored field null: nothing to insert.
    fRs.Append();
    // Only the joined field is set, so the SQL is empty and the parameter list is emptied: the
    // earlier "VELHO" entry is gone.
    campo("DESCRICAO_JOIN").DefinirValor("só o join");
    EXPECT_EQ(THelperDataSet::doMontaSQLInsert("TB_UNIDADE", fRs), "");
    TListaParametros params{{"VELHO", TTipoCampo::tcString, "x"}};
    THelperDataSet::doMontaParametrosInsert(params, fRs);
    EXPECT_TRUE(params.isEmpty());
}

TEST_F(GeracaoSql, ParametrosDoInsertNaOrdemETipoDosCampos) {
    // Filling the null fields and marking the id as stored makes all nine stored fields enter, in
    // structure order.
    fRs.Edit();
    campo("ATIVO").DefinirValor(true);
    campo("CRIADO").DefinirValor(QDate(2025, 3, 3));
    campo("ALTERADO").DefinirValor(QDateTime(QDate(2025, 3, 3), QTime(14, 5)));
    campo("HORA").DefinirValor(QTime(8, 30));
    campo("QTD").DefinirValor(Q_INT64_C(9007199254740993));
    fRs.Post();
    campo("ID_UNIDADE").DefinirMarca(TMarcaEscrita::Armazenado);

    TListaParametros params;
    THelperDataSet::doMontaParametrosInsert(params, fRs);
    // Parameter types are not field types: BCD goes as tcFloat, timestamp as tcDateTime, time as
    // tcDesconhecido, and the integer as qlonglong. The large QTD value is one a double cannot
    // hold exactly.
    const TListaParametros esperados{
        {"ID_UNIDADE", TTipoCampo::tcInteger, qlonglong(1)},
        {"UNIDADE", TTipoCampo::tcString, "UN"},
        {"FATOR", TTipoCampo::tcFloat, 1.5},
        {"ATIVO", TTipoCampo::tcBoolean, true},
        {"CRIADO", TTipoCampo::tcDate, QDate(2025, 3, 3)},
        {"ALTERADO", TTipoCampo::tcDateTime, QDateTime(QDate(2025, 3, 3), QTime(14, 5))},
        {"IMAGEM", TTipoCampo::tcBlob, QByteArray("\x89PNG", 4)},
        {"HORA", TTipoCampo::tcDesconhecido, QTime(8, 30)},
        {"QTD", TTipoCampo::tcLargeint, Q_INT64_C(9007199254740993)},
    };
    ASSERT_EQ(params.size(), esperados.size());
    for (int i = 0; i < params.size(); ++i) {
        EXPECT_EQ(params[i].Nome, esperados[i].Nome);
        EXPECT_EQ(params[i].Tipo, esperados[i].Tipo) << esperados[i].Nome.toStdString();
        EXPECT_EQ(params[i].Valor, esperados[i].Valor) << esperados[i].Nome.toStdString();
        // The meta type is compared as well, so an int and a qlonglong holding the same number
        // count as different.
        EXPECT_EQ(params[i].Valor.metaType(), esperados[i].Valor.metaType())
            << esperados[i].Nome.toStdString();
    }
    EXPECT_EQ(THelperDataSet::doMontaSQLInsert("TB_UNIDADE", fRs),
              "INSERT INTO TB_UNIDADE(ID_UNIDADE, UNIDADE, FATOR, ATIVO, CRIADO, ALTERADO, IMAGEM, HORA, QTD)"
              "VALUES(:ID_UNIDADE, :UNIDADE, :FATOR, :ATIVO, :CRIADO, :ALTERADO, :IMAGEM, :HORA, :QTD)");
}

TEST_F(GeracaoSql, QuaisCamposEntramNoUpdate) {
    struct Caso {
        const char* descricao;
        std::function<void(GeracaoSql&)> alterar;
        const char* sql;
    };
    // Cases: assigning "1.5" to FATOR's 1.5 is no change, and clearing a null is no change. A
    // value in a null field, a null QString or Limpar all enter. Tag 1 and any blob assignment
    // always enter, even with the same bytes. Every SQL ends with a space after the WHERE.
    const QList<Caso> casos{
        {"nada alterado", [](GeracaoSql&) {}, ""},
        {"texto alterado", [](GeracaoSql& t) { t.campo("UNIDADE").DefinirValor("CX"); },
         "UPDATE TB_UNIDADE SET UNIDADE = :UNIDADE WHERE ID_UNIDADE = :ID_UNIDADE "},
        {"mesmo valor atribuído", [](GeracaoSql& t) { t.campo("FATOR").DefinirValor("1.5"); }, ""},
        {"nulo atribuído a nulo", [](GeracaoSql& t) { t.campo("CRIADO").Limpar(); }, ""},
        {"valor em campo nulo", [](GeracaoSql& t) { t.campo("ATIVO").DefinirValor(false); },
         "UPDATE TB_UNIDADE SET ATIVO = :ATIVO WHERE ID_UNIDADE = :ID_UNIDADE "},
        {"valores limpos",
         [](GeracaoSql& t) {
             t.campo("UNIDADE").DefinirValor(QString());
             t.campo("FATOR").Limpar();
         },
         "UPDATE TB_UNIDADE SET UNIDADE = :UNIDADE, FATOR = :FATOR WHERE ID_UNIDADE = :ID_UNIDADE "},
        {"tag 1 sempre entra",
         [](GeracaoSql& t) {
             t.campo("HORA").DefinirTag(1);
             t.campo("QTD").DefinirTag(1);
         },
         "UPDATE TB_UNIDADE SET HORA = :HORA, QTD = :QTD WHERE ID_UNIDADE = :ID_UNIDADE "},
        {"blob atribuído com os mesmos bytes",
         [](GeracaoSql& t) { t.campo("IMAGEM").DefinirValor(QByteArray("\x89PNG", 4)); },
         "UPDATE TB_UNIDADE SET IMAGEM = :IMAGEM WHERE ID_UNIDADE = :ID_UNIDADE "},
        {"campo sem marca e chave não vão no SET",
         [](GeracaoSql& t) {
             // Neither the unmarked field nor the key goes into SET, so changing only these gives
             // empty SQL.
             t.campo("DESCRICAO_JOIN").DefinirValor("outra");
             t.campo("ID_UNIDADE").DefinirValor(2);
         },
         ""},
        {"duas chaves",
         [](GeracaoSql& t) {
             // With two key fields, the WHERE joins them with AND in field order, and the key
             // field leaves SET.
             t.campo("UNIDADE").DefinirMarca(TMarcaEscrita::Chave);
             t.campo("QTD").DefinirValor(3);
         },
         "UPDATE TB_UNIDADE SET QTD = :QTD WHERE ID_UNIDADE = :ID_UNIDADE AND UNIDADE = :UNIDADE "},
    };
    for (const Caso& c : casos) {
        // SetUp is run again for each case, so every change starts from the same accepted row in a
        // rebuilt structure.
        SetUp();
        fRs.Edit();
        c.alterar(*this);
        EXPECT_EQ(update(), QString::fromUtf8(c.sql)) << c.descricao;
        // Building the UPDATE posts the edit, so the record set ends in navigation state.
        EXPECT_EQ(fRs.Estado(), TEstadoRecordSet::Navegacao) << c.descricao;
    }
}

TEST_F(GeracaoSql, UpdateSemChaveERegistroObrigatorioFalham) {
    // Without a key mark, an unchanged row still gives empty SQL, but once something changes there
    // is no WHERE and the build raises.
    campo("ID_UNIDADE").DefinirMarca(TMarcaEscrita::Armazenado);
    EXPECT_EQ(update(), ""); // nothing changed: no WHERE needed
    fRs.Edit();
    campo("UNIDADE").DefinirValor("CX");
    EXPECT_EQ(mensagemDe([this] { update(); }),
              "Erro [ESCRITA SQL UPDATE]: Instrução UPDATE sem cláusula WHERE !");

    // QTD is null on the appended row, so marking it required makes the INSERT build raise.
    campo("QTD").DefinirObrigatorio(true);
    fRs.Append();
    EXPECT_EQ(mensagemDe([this] { THelperDataSet::doMontaSQLInsert("TB_UNIDADE", fRs); }),
              "Erro [ESCRITA SQL INSERT]: O campo QTD é obrigatório");
}

TEST_F(GeracaoSql, ParametrosDoUpdateComValoresLimpos) {
    fRs.Edit();
    campo("UNIDADE").Limpar();
    campo("FATOR").Limpar();
    campo("IMAGEM").Limpar();
    campo("CRIADO").DefinirValor(QDate(2025, 1, 31));
    campo("QTD").DefinirTag(1);
    // SET follows field order, not edit order: CRIADO comes before IMAGEM although it was set
    // after it.
    ASSERT_EQ(update(), "UPDATE TB_UNIDADE SET UNIDADE = :UNIDADE, FATOR = :FATOR, CRIADO = :CRIADO, "
                        "IMAGEM = :IMAGEM, QTD = :QTD WHERE ID_UNIDADE = :ID_UNIDADE ");
    TListaParametros p;
    THelperDataSet::doMontaParametrosUpdate(p, fRs);
    // Five SET parameters, then the key for the WHERE.
    ASSERT_EQ(p.size(), 6);
    QStringList nomes;
    for (const TParametro& par : p) {
        nomes << par.Nome;
    }
    EXPECT_EQ(nomes, QStringList({"UNIDADE", "FATOR", "CRIADO", "IMAGEM", "QTD", "ID_UNIDADE"}));
    // A text cleared goes as empty text, not null; other kinds as typed nulls.
    EXPECT_EQ(p[0].Tipo, TTipoCampo::tcString);
    EXPECT_FALSE(p[0].Valor.isNull());
    EXPECT_FALSE(p[0].Valor.toString().isNull());
    EXPECT_EQ(p[0].Valor.toString(), "");
    EXPECT_EQ(p[1].Tipo, TTipoCampo::tcFloat);
    EXPECT_TRUE(p[1].Valor.isNull());
    EXPECT_EQ(p[2].Valor, QVariant(QDate(2025, 1, 31)));
    EXPECT_EQ(p[3].Tipo, TTipoCampo::tcDesconhecido); // null blob: a null variant
    EXPECT_FALSE(p[3].Valor.isValid());
    EXPECT_EQ(p[4].Tipo, TTipoCampo::tcLargeint);
    EXPECT_TRUE(p[4].Valor.isNull());
    // The key goes last, as qlonglong with its accepted value.
    EXPECT_EQ(p[5].Tipo, TTipoCampo::tcInteger);
    EXPECT_EQ(p[5].Valor, QVariant(qlonglong(1)));
}

TEST_F(GeracaoSql, LogDosCamposQuandoLigado) {
    // The log path and the ini file are taken from this test folder, and no ini exists yet, so the
    // first UPDATE writes no log.
    TPastaTeste pasta;
    fRs.Edit();
    campo("UNIDADE").DefinirValor("CX");
    update();
    EXPECT_FALSE(QFile::exists(pasta.Arquivo("Log/logSQL.txt")));

    // GRAVAR_LOG_CAMPOS=1 turns the field log on for the INSERT that follows.
    pasta.Escrever("String_Conexao.ini", "[PARAMETROS]\nGRAVAR_LOG_CAMPOS=1\n");
    fRs.Append();
    campo("ID_UNIDADE").DefinirValor(2);
    campo("UNIDADE").DefinirValor("PC");
    THelperDataSet::doMontaSQLInsert("TB_UNIDADE", fRs);
    const QString log = QString::fromUtf8(pasta.Ler("Log/logSQL.txt"));
    EXPECT_TRUE(log.contains("CAMPO [ID_UNIDADE] -> 2\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("CAMPO [UNIDADE] -> PC\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("CAMPO [IMAGEM] -> Campo Blob\r\n")) << log.toStdString();
    // One line per field, the unmarked join included, and blobs are written as a fixed text
    // instead of their bytes.
    EXPECT_EQ(log.count("CAMPO ["), fRs.QuantidadeCampos());
}

// An empty set gives 0 for every aggregate. Nulls are skipped: -10.5 + 2 + 7.25 = -1.25, count 3,
// mean -1.25 / 3. The 1000 in the edit buffer is not counted, and the state and position stay. A
// text field sums to 0 and counts its 4 non-null values.
TEST(Totais, SomaMaximaContagemMedia) {
    TRecordSet rs;
    rs.DefinirEstrutura({{"VALOR", TTipoCampo::tcBCD, 0, 2}, {"NOME", TTipoCampo::tcString}});
    const auto total = [&rs](const char* aCampo, TAggregateRetorne aTipo) {
        return THelperDataSet::doRetornaValorAgreggate(rs, aCampo, aTipo);
    };
    for (const auto tipo : {TAggregateRetorne::tarSomar, TAggregateRetorne::tarMaxima,
                            TAggregateRetorne::tarContar, TAggregateRetorne::tarMedia}) {
        EXPECT_EQ(total("VALOR", tipo), 0);
    }
    for (const QVariant& v : {QVariant(-10.5), QVariant(), QVariant(2.0), QVariant(7.25)}) {
        rs.Append();
        rs.FieldByName("VALOR").DefinirValor(v);
        rs.FieldByName("NOME").DefinirValor("x");
        rs.Post();
    }
    rs.MoverPara(2);
    rs.Edit(); // the edit buffer is not a stored value yet
    rs.FieldByName("VALOR").DefinirValor(1000);
    EXPECT_DOUBLE_EQ(total("VALOR", TAggregateRetorne::tarSomar), -1.25);
    EXPECT_DOUBLE_EQ(total("VALOR", TAggregateRetorne::tarMaxima), 7.25);
    EXPECT_DOUBLE_EQ(total("VALOR", TAggregateRetorne::tarContar), 3);
    EXPECT_DOUBLE_EQ(total("VALOR", TAggregateRetorne::tarMedia), -1.25 / 3);
    EXPECT_EQ(rs.Estado(), TEstadoRecordSet::Edicao);
    EXPECT_EQ(rs.RecNo(), 2);
    EXPECT_EQ(total("NOME", TAggregateRetorne::tarSomar), 0);
    EXPECT_EQ(total("NOME", TAggregateRetorne::tarContar), 4);
    EXPECT_EQ(mensagemDe([&] { total("NADA", TAggregateRetorne::tarSomar); }), "Campo NADA não encontrado");
}

// ---------------------------------------------------------------------------
// Round trip on every real database the suite can reach: INSERT and UPDATE
// generated from a record set and bound by position, then read back through
// doCopyDataToClientDataSet with both numeric precision policies.

// The Qt driver and column types each database needs here.
struct TBanco {
    // Besides the database, each entry holds the Qt driver name and the column types used for blob
    // and timestamp.
    TBancoTeste banco;
    const char* driver;
    const char* tipoBlob;
    const char* tipoDataHora;
};

// Prints the parameter through the database's own PrintTo.
void PrintTo(const TBanco& aBanco, std::ostream* aSaida) {
    PrintTo(aBanco.banco, aSaida);
}

const TBanco kBancos[] = {
    {kFirebirdEmbarcado, "QIBASE", "BLOB SUB_TYPE 0", "TIMESTAMP"},
    {kPostgreSQL, "QPSQL", "BYTEA", "TIMESTAMP"},
    {kMariaDB, "QMYSQL", "LONGBLOB", "DATETIME"},
    {kSQLite, "QSQLITE", "BLOB", "TIMESTAMP"},
};

class IdaEVoltaReal : public ::testing::TestWithParam<TBanco> {
protected:
    void SetUp() override {
        const TBanco& b = GetParam();
        // A named connection keeps these queries off the default connection; TearDown removes it
        // by the same name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(b.driver), kConexao);
        if (b.banco.Servidor()) {
            if (!IsBancoDisponivel(b.banco)) {
                // Returns before opening, so fAberto stays false and TearDown only removes the
                // connection.
                return doServidorAusente(b.banco);
            }
            db.setHostName(doAmbienteBanco(b.banco, "HOST"));
            db.setPort(doAmbienteBanco(b.banco, "PORTA").toInt());
            db.setUserName(doAmbienteBanco(b.banco, "USUARIO"));
            db.setPassword(doAmbienteBanco(b.banco, "SENHA"));
            db.setDatabaseName(doAmbienteBanco(b.banco, "BANCO"));
        } else if (QLatin1String(b.driver) == QLatin1String("QIBASE")) {
            // Embedded Firebird uses a database file created in the test folder, opened as SYSDBA.
            const QString arquivo = fPasta.Arquivo("KARDO.FDB");
            doCriarBancoFirebird(b.banco, arquivo);
            db.setDatabaseName(arquivo);
            db.setUserName(QStringLiteral("SYSDBA"));
        } else {
            db.setDatabaseName(fPasta.Arquivo("kardo.sqlite"));
        }
        // On failure ASSERT returns from SetUp before fAberto is set.
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        fAberto = true;
        if (QLatin1String(b.driver) == QLatin1String("QPSQL")) {
            // As the program's connection does: QPSQL sends UTC instants, which
            // the session turns into TIMESTAMP values in its own time zone.
            executar(
                QStringLiteral("SET TIME ZONE '%1'").arg(QString::fromUtf8(QTimeZone::systemTimeZoneId())));
        }
        executar(QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), "
                                "VALOR NUMERIC(15,2), TAXA NUMERIC(15,4), QTD INTEGER, DATA DATE, "
                                "MOMENTO %2, FOTO %3)")
                     .arg(tabela(), QLatin1String(b.tipoDataHora), QLatin1String(b.tipoBlob)));
    }

    void TearDown() override {
        if (fAberto) {
            executar(QStringLiteral("DROP TABLE %1").arg(tabela()));
            QSqlDatabase::database(kConexao).close();
        }
        // The connection was added even when opening failed, so it is removed every time.
        QSqlDatabase::removeDatabase(kConexao);
    }

    void executar(const QString& aSql, const TListaParametros& aParametros = {}) {
        QSqlQuery q(QSqlDatabase::database(kConexao));
        // Text without parameters runs as it is, instead of being prepared.
        if (aParametros.isEmpty()) { // DDL: PostgreSQL prepares only DML
            ASSERT_TRUE(q.exec(aSql)) << aSql.toStdString() << ": " << q.lastError().text().toStdString();
            return;
        }
        ASSERT_TRUE(q.prepare(aSql)) << q.lastError().text().toStdString();
        for (int i = 0; i < aParametros.size(); ++i) {
            // Parameters are bound by position, so the order of the list has to match the order of
            // the placeholders in the generated SQL.
            q.bindValue(i, aParametros[i].Valor);
        }
        ASSERT_TRUE(q.exec()) << aSql.toStdString() << ": " << q.lastError().text().toStdString();
    }

    void ler(TRecordSet& aRs, QSql::NumericalPrecisionPolicy aPolitica) {
        QSqlQuery q(QSqlDatabase::database(kConexao));
        // The precision policy decides how the driver returns NUMERIC. The copy is expected to
        // give VALOR as double under both policies.
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(aPolitica);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(tabela())));
        THelperDataSet::doCopyDataToClientDataSet(q, aRs);
    }

    // Parallel test processes share the server databases.
    static QString tabela() { return QStringLiteral("TB_RS_%1").arg(QCoreApplication::applicationPid()); }

    static inline const QString kConexao = QStringLiteral("ida-e-volta");
    TPastaTeste fPasta;
    bool fAberto = false;
};

TEST_P(IdaEVoltaReal, InsertUpdateECopiaComTiposExatos) {
    const bool sqlite = QLatin1String(GetParam().driver) == QLatin1String("QSQLITE");
    const QByteArray foto("\x00\x01\xfe\xff", 4);
    const QDateTime momento(QDate(2025, 3, 3), QTime(14, 5, 9));

    TRecordSet rs;
    // Reading the empty table gives the record set its column structure before any row is added.
    ler(rs, QSql::LowPrecisionDouble); // the structure of the empty table
    ASSERT_TRUE(rs.IsEmpty());
    rs.Append();
    rs.FieldByName("ID").DefinirValor(1);
    rs.FieldByName("NOME").DefinirValor("ação");
    // Fifteen digits with two decimals, the most NUMERIC(15,2) holds.
    rs.FieldByName("VALOR").DefinirValor(1234567890123.45);
    rs.FieldByName("TAXA").DefinirValor(0.1235);
    rs.FieldByName("QTD").DefinirValor(5);
    rs.FieldByName("DATA").DefinirValor(QDate(2025, 2, 28));
    rs.FieldByName("MOMENTO").DefinirValor(momento);
    rs.FieldByName("FOTO").DefinirValor(foto);
    const QString insert = THelperDataSet::doMontaSQLInsert(tabela(), rs);
    TListaParametros params;
    THelperDataSet::doMontaParametrosInsert(params, rs);
    executar(insert, params);

    for (const auto politica : {QSql::LowPrecisionDouble, QSql::HighPrecision}) {
        SCOPED_TRACE(politica == QSql::HighPrecision ? "HighPrecision" : "LowPrecisionDouble");
        TRecordSet lido;
        ler(lido, politica);
        ASSERT_EQ(lido.RecordCount(), 1);
        if (!sqlite) { // SQLite declares no scale nor dates
            EXPECT_EQ(lido.FieldByName("VALOR").Tipo(), TTipoCampo::tcBCD);
            EXPECT_EQ(lido.FieldByName("VALOR").Escala(), 2);
            EXPECT_EQ(lido.FieldByName("TAXA").Escala(), 4);
            EXPECT_EQ(lido.FieldByName("DATA").Tipo(), TTipoCampo::tcDate);
            EXPECT_EQ(lido.FieldByName("DATA").Valor(), QVariant(QDate(2025, 2, 28)));
            EXPECT_EQ(lido.FieldByName("MOMENTO").AsDateTime(), momento);
        }
        EXPECT_EQ(lido.FieldByName("VALOR").Valor().metaType(), QMetaType::fromType<double>());
        EXPECT_EQ(lido.FieldByName("VALOR").AsFloat(), 1234567890123.45);
        EXPECT_EQ(lido.FieldByName("TAXA").AsFloat(), 0.1235);
        EXPECT_EQ(lido.FieldByName("NOME").AsString(), "ação");
        EXPECT_EQ(lido.FieldByName("QTD").AsInteger(), 5);
        EXPECT_EQ(lido.FieldByName("FOTO").Tipo(), TTipoCampo::tcBlob);
        EXPECT_EQ(lido.FieldByName("FOTO").AsBytes(), foto);
    }

    TRecordSet rs2;
    ler(rs2, QSql::HighPrecision);
    // ID is marked as key on the read-back set, so the UPDATE can find the row.
    rs2.FieldByName("ID").DefinirMarca(TMarcaEscrita::Chave);
    rs2.Edit();
    rs2.FieldByName("NOME").Limpar();
    rs2.FieldByName("QTD").Limpar();
    rs2.FieldByName("VALOR").DefinirValor(0.1);
    rs2.FieldByName("FOTO").Limpar();
    const QString update = THelperDataSet::doMontaSQLUpdate(tabela(), rs2);
    // TAXA was not touched and stays out; the cleared fields and VALOR enter in column order.
    EXPECT_EQ(update, QStringLiteral("UPDATE %1 SET NOME = :NOME, VALOR = :VALOR, QTD = :QTD, FOTO = :FOTO "
                                     "WHERE ID = :ID ")
                          .arg(tabela()));
    THelperDataSet::doMontaParametrosUpdate(params, rs2);
    executar(update, params);

    TRecordSet lido;
    ler(lido, QSql::HighPrecision);
    EXPECT_FALSE(lido.FieldByName("NOME").IsNulo()); // the text went as empty text
    EXPECT_EQ(lido.FieldByName("NOME").AsString(), "");
    // Cleared non-text fields are written as NULL.
    EXPECT_TRUE(lido.FieldByName("QTD").IsNulo());
    EXPECT_TRUE(lido.FieldByName("FOTO").IsNulo());
    EXPECT_EQ(lido.FieldByName("VALOR").AsFloat(), 0.1);
    EXPECT_EQ(lido.FieldByName("TAXA").AsFloat(), 0.1235);
}

INSTANTIATE_TEST_SUITE_P(Bancos, IdaEVoltaReal, ::testing::ValuesIn(kBancos),
                         [](const auto& aInfo) { return std::string(aInfo.param.banco.Nome); });

} // namespace
