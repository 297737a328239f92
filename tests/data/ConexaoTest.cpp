/*
 * Tests the database connection layer. TPadroesConexao and TConexaoQtSql turn the type, engine,
 * port and driver settings into defaults and Qt driver names. TFactoryConexao reads the [CONEXAO]
 * settings written through THelperIni, builds a connection and rejects bad values with a readable
 * message. Parameterised suites run on real databases: SetUp creates a table named after the
 * process, tests count committed rows through a second connection, and TearDown drops the table.
 * The last tests cover unreachable servers, missing files, a missing Qt SQL driver and the
 * PostgreSQL session time zone.
 */
#include "core/Erro.h"
#include "core/HelperIni.h"
#include "data/ConexaoFactory.h"
#include "data/ConexaoQtSql.h"
#include "data/DatasetFactory.h"
#include "data/Dialeto.h"
#include "data/ExecDDLFactory.h"
#include "data/ExecDDLQtSql.h"
#include "support/Apoio.h"
#include "support/BancosTeste.h"
#include "support/MensagemErro.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

// Writes the [CONEXAO] section the way an installer would.
void escreverIni(const QList<std::pair<QString, QString>>& aValores) {
    for (const auto& [chave, valor] : aValores) {
        THelperIni::doGravaString(QStringLiteral("CONEXAO"), chave, valor, {});
    }
}

// An empty port takes the type's default, and SQLite, which has no server, gets 0. A given port is
// kept, except that 8082 for Firebird is replaced by 3050 while 3051 stays; PostgreSQL keeps 8082.
TEST(PadroesConexao, PortasEDriversPadrao) {
    struct Caso {
        std::uint8_t tipo;
        const char* porta;
        const char* esperada;
    };
    for (const Caso& c :
         {Caso{TipoBanco::SQLServer, "", "1433"}, Caso{TipoBanco::Firebird, "", "3050"},
          Caso{TipoBanco::PostgreSQL, "", "5432"}, Caso{TipoBanco::SQLite, "", "0"},
          Caso{TipoBanco::MySQL, "", "3306"}, Caso{TipoBanco::Firebird, "8082", "3050"},
          Caso{TipoBanco::PostgreSQL, "8082", "8082"}, Caso{TipoBanco::Firebird, "3051", "3051"}}) {
        EXPECT_EQ(TPadroesConexao::PortaEfetiva(c.tipo, QString::fromLatin1(c.porta)),
                  QLatin1String(c.esperada))
            << int(c.tipo) << " " << c.porta;
    }
    // Driver names depend on the engine as well as the type; DbExpress has none for PostgreSQL and
    // returns empty text.
    EXPECT_EQ(TPadroesConexao::Driver(TipoEngine::Padrao, TipoBanco::Firebird), "FB");
    EXPECT_EQ(TPadroesConexao::Driver(TipoEngine::Zeos, TipoBanco::SQLServer), "mssql");
    EXPECT_EQ(TPadroesConexao::Driver(TipoEngine::DbExpress, TipoBanco::PostgreSQL), "");
    EXPECT_EQ(TPadroesConexao::Driver(TipoEngine::DbExpress, TipoBanco::SQLite), "Sqlite");

    TConexaoQtSql c(TipoBanco::SQLServer);
    // An empty port and an empty driver read back as the SQL Server defaults.
    c.Porta("").Driver("");
    EXPECT_EQ(c.ValorPorta(), "1433");
    EXPECT_EQ(c.ValorDriver(), "MSSQL");
    // doDriverQt maps the configured driver to a Qt SQL plugin: SQL Server names, a full ODBC
    // driver name included, go to QODBC, QMARIADB passes through, Firebird matches fb in any
    // letter case, and an unknown name gives empty text.
    EXPECT_EQ(TConexaoQtSql::doDriverQt(TipoBanco::SQLServer, "MSSQL"), "QODBC");
    EXPECT_EQ(TConexaoQtSql::doDriverQt(TipoBanco::SQLServer, "ODBC Driver 18 for SQL Server"), "QODBC");
    EXPECT_EQ(TConexaoQtSql::doDriverQt(TipoBanco::MySQL, "QMARIADB"), "QMARIADB");
    EXPECT_EQ(TConexaoQtSql::doDriverQt(TipoBanco::Firebird, "fb"), "QIBASE");
    EXPECT_EQ(TConexaoQtSql::doDriverQt(TipoBanco::Firebird, "xyz"), "");
    // Every value is wrapped in braces so that the semicolon inside the database name stays part
    // of it; MSSQL selects FreeTDS and adds its protocol version and character set, while a named
    // ODBC driver is used as given with no extras.
    EXPECT_EQ(
        TConexaoQtSql::doTextoConexaoOdbc("MSSQL", "srv", "1432", "KARDO;x"),
        "DRIVER={FreeTDS};SERVER={srv};PORT={1432};DATABASE={KARDO;x};TDS_Version=7.4;ClientCharset=UTF-8;");
    EXPECT_EQ(TConexaoQtSql::doTextoConexaoOdbc("ODBC Driver 18 for SQL Server", "s", "1", "b"),
              "DRIVER={ODBC Driver 18 for SQL Server};SERVER={s};PORT={1};DATABASE={b};");
}

TEST(FactoryConexao, LeOArquivoDeConfiguracao) {
    // TIPO_BANCO 1 is PostgreSQL; the empty port becomes 5432, and New reads the settings without
    // connecting.
    TPastaTeste pasta;
    THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", 1, {});
    escreverIni(
        {{"Database", "kardo"}, {"User_name", "u"}, {"Password", "p"}, {"Porta", ""}, {"Servidor", "h"}});
    const auto c = TFactoryConexao::New();
    EXPECT_EQ(c->TipoDoBanco(), TipoBanco::PostgreSQL);
    EXPECT_EQ(&c->Dialeto(), &TDialeto::Para(TipoBanco::PostgreSQL));
    EXPECT_FALSE(c->isGravarLogSql());
    EXPECT_EQ(c->ValorDataBase(), "kardo");
    EXPECT_EQ(c->ValorUser(), "u");
    EXPECT_EQ(c->ValorServer(), "h");
    EXPECT_EQ(c->ValorPorta(), "5432");
    EXPECT_EQ(c->ValorDriver(), "PG");
    EXPECT_FALSE(c->isConectado());
    // RetornaConexao hands back a std::any holding the QSqlDatabase, whose driver and password
    // come from the settings.
    const auto db = std::any_cast<QSqlDatabase>(c->RetornaConexao());
    EXPECT_EQ(db.driverName(), "QPSQL");
    EXPECT_EQ(db.password(), "p");

    // Settings values are one byte: 256 is engine 0, type 0.
    THelperIni::doGravaInteger("CONEXAO", "TIPO_ENGINE", 256, {});
    // Type 0 is Firebird, and its port 8082 then becomes 3050, as in the table above.
    THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", 256, {});
    escreverIni({{"Porta", "8082"}});
    // The SQL-log switch lives in the PARAMETROS section, not in CONEXAO.
    THelperIni::doGravaBoolean("PARAMETROS", "GRAVAR_LOG_SQL", true, {});
    const auto firebird = TFactoryConexao::New();
    EXPECT_EQ(firebird->ValorPorta(), "3050");
    EXPECT_EQ(firebird->TipoDoBanco(), TipoBanco::Firebird);
    EXPECT_EQ(firebird->Dialeto().TipoBanco(), TipoBanco::Firebird);
    EXPECT_TRUE(firebird->isGravarLogSql());
    // Each connection keeps the type it was made with.
    EXPECT_EQ(c->TipoDoBanco(), TipoBanco::PostgreSQL);
    EXPECT_FALSE(c->isGravarLogSql());
}

// Each row rewrites engine, type and port and checks one piece of the message. Engines 3 and 4 are
// not implemented and 7 is unknown; -1 is stored as the byte 255, which is the value the message
// shows; type 9 is refused with TIPO_BANCO named; a port with letters is refused with the text
// quoted.
TEST(FactoryConexao, RecusasComMensagemClara) {
    TPastaTeste pasta;
    struct Caso {
        int engine;
        int banco;
        const char* porta;
        const char* trecho;
    };
    for (const Caso& c :
         {Caso{3, 0, "", "Componente de Acesso RESTDW não implementado !"},
          Caso{4, 0, "", "Componente de Acesso RESTDW não implementado !"},
          Caso{7, 0, "", "desconhecido (TIPO_ENGINE=7)"}, Caso{-1, 0, "", "desconhecido (TIPO_ENGINE=255)"},
          Caso{0, 9, "", "TIPO_BANCO"}, Caso{0, 1, "54x", "Porta \"54x\" inválida"}}) {
        THelperIni::doGravaInteger("CONEXAO", "TIPO_ENGINE", c.engine, {});
        THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", c.banco, {});
        escreverIni({{"Servidor", "127.0.0.1"}, {"Porta", QString::fromLatin1(c.porta)}});
        // The factory is called a second time only to print the full message when the check fails.
        EXPECT_TRUE(mensagemDe([] { TFactoryConexao::New(); }).contains(QString::fromUtf8(c.trecho)))
            << c.engine << "/" << c.banco << ": " << mensagemDe([] { TFactoryConexao::New(); }).toStdString();
    }

    THelperIni::doGravaInteger("CONEXAO", "TIPO_ENGINE", 0, {});
    THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", 0, {});
    // Engine 0 with type 0 and an unknown driver name is refused, with that name quoted.
    escreverIni({{"Driver", "XYZ"}});
    EXPECT_TRUE(mensagemDe([] { TFactoryConexao::New(); }).contains("Driver \"XYZ\" desconhecido"));

    // A [CONEXAO] section holding a line that is not a key=value pair is reported as an invalid
    // configuration file.
    pasta.Escrever("String_Conexao.ini", "[CONEXAO]\nlixo\n");
    EXPECT_TRUE(mensagemDe([] { TFactoryConexao::New(); }).contains("Arquivo de configuração inválido"));
}

// Settings files of earlier installations name the access layers 1 and 2:
// they run on Qt SQL, and the connection says so once in its log.
TEST(FactoryConexao, ComponentesAntigosUsamQtSqlEAvisamNoLog) {
    TPastaTeste pasta;
    ASSERT_TRUE(doPrepararIniTeste(kSQLite, pasta, "engine"));
    const QString log = QStringLiteral("Log/Conexao/LogConexao.txt");
    TFactoryConexao::New();
    // The engine named by the prepared settings writes no connection log, so the log file is
    // absent before the loop.
    EXPECT_FALSE(QFile::exists(pasta.Arquivo(log)));

    const auto linhasDoLog = [&] {
        return QString::fromUtf8(pasta.Ler(log)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    };
    // Engines 1 and 2 must each add exactly one log line; counting before and after keeps the
    // check valid on the second pass, when the first line is already there.
    for (int engine : {1, 2}) {
        THelperIni::doGravaInteger("CONEXAO", "TIPO_ENGINE", engine, {});
        const qsizetype antes = linhasDoLog().size();
        const iConexaoPtr conexao = TFactoryConexao::New();
        const QStringList linhas = linhasDoLog();
        ASSERT_EQ(linhas.size(), antes + 1) << engine;
        EXPECT_TRUE(
            linhas.last().endsWith(QStringLiteral("TIPO_ENGINE=%1 em String_Conexao.ini: o acesso ao banco "
                                                  "de dados usa o componente Qt SQL.")
                                       .arg(engine)))
            << linhas.last().toStdString();

        // The connection, a query object and the script runner all work.
        const QString tabela = QStringLiteral("T%1").arg(engine);
        TFactoryExecDDL::New(conexao)->doExecInstrucao(
            {QStringLiteral("CREATE TABLE %1 (ID INTEGER);").arg(tabela),
             QStringLiteral("INSERT INTO %1 (ID) VALUES (1);").arg(tabela)});
        // The script adds row 1 and the parameterised insert adds row 2, so the sum is 3 and a
        // separate count sees 2 rows.
        TFactoryDataset::New(conexao)
            ->Sql(QStringLiteral("INSERT INTO %1 (ID) VALUES (:ID)").arg(tabela))
            .ParamInteger("ID", 2)
            .ExecSQL();
        EXPECT_EQ(TFactoryDataset::New(conexao)->Select("SUM(ID)").From(tabela).ToResultInteger(), 3);
        EXPECT_EQ(doValor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela)), "2");
        conexao->Desconectar();
    }
}

// ---------------------------------------------------------------------------
// The same behaviour against every real database the suite can reach.

class ConexaoReal : public TTesteBancoReal {
protected:
    // The table is created and the connection closed again, so every test starts disconnected with
    // no transaction, as ConectaEDesconecta checks.
    void SetUp() override {
        if (!PrepararIni("conexao")) {
            return;
        }
        fConexao = TFactoryConexao::New();
        fConexao->ExecuteSQLDireto(
            QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL, NOME VARCHAR(60))").arg(tabela()));
        fConexao->Desconectar();
    }

    // Closing first means the DROP runs on a freshly opened connection rather than on whatever the
    // test left; ExecuteSQLDireto opens a closed connection by itself, as the tests below show.
    void TearDown() override {
        if (fConexao) {
            fConexao->Desconectar();
            fConexao->ExecuteSQLDireto(QStringLiteral("DROP TABLE %1").arg(tabela()));
            fConexao->Desconectar();
        }
    }

    // Rows seen by a second, independent connection.
    int contarLinhas() {
        // A separate connection sees only committed rows, so the count tells what really reached
        // the database.
        const auto outra = TFactoryConexao::New();
        outra->Conectar();
        int n = -1;
        {
            // The query goes before the connection closes: Firebird keeps an
            // attachment whose statement is still alive.
            QSqlQuery q(std::any_cast<QSqlDatabase>(outra->RetornaConexao()));
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela())));
            EXPECT_TRUE(q.next());
            n = q.value(0).toInt();
        }
        outra->Desconectar();
        return n;
    }

    // Tests run as parallel processes against the same server databases.
    static QString tabela() {
        // The process id keeps the tables of parallel runs apart.
        return QStringLiteral("TESTE_CONEXAO_%1").arg(QCoreApplication::applicationPid());
    }

    iConexaoPtr fConexao;
};

TEST_P(ConexaoReal, ConectaEDesconecta) {
    EXPECT_FALSE(fConexao->isConectado());
    EXPECT_FALSE(fConexao->isTransacaoAberta());
    // A second Conectar on an open connection is harmless, and connecting alone opens no
    // transaction.
    fConexao->Conectar().Conectar();
    EXPECT_TRUE(fConexao->isConectado());
    EXPECT_FALSE(fConexao->isTransacaoAberta());
    fConexao->Desconectar();
    EXPECT_FALSE(fConexao->isConectado());
}

TEST_P(ConexaoReal, TransacaoConfirmadaMantemAConexaoAberta) {
    // A second AbrirTransacao stays within the open transaction, so one FecharTransacao commits
    // both inserts; the accented value must be accepted as well.
    fConexao->AbrirTransacao().AbrirTransacao();
    EXPECT_TRUE(fConexao->isTransacaoAberta());
    fConexao->ExecuteSQLDireto(QStringLiteral("INSERT INTO %1 (ID, NOME) VALUES (1, 'ação')").arg(tabela()));
    fConexao->ExecuteSQLDireto(QStringLiteral("INSERT INTO %1 (ID, NOME) VALUES (2, 'b')").arg(tabela()));
    fConexao->FecharTransacao();
    EXPECT_TRUE(fConexao->isConectado());
    EXPECT_FALSE(fConexao->isTransacaoAberta());
    EXPECT_EQ(contarLinhas(), 2);

    // Outside a transaction each command is committed as it runs.
    fConexao->ExecuteSQLDireto(QStringLiteral("INSERT INTO %1 (ID, NOME) VALUES (3, 'c')").arg(tabela()));
    EXPECT_EQ(contarLinhas(), 3);
    EXPECT_TRUE(fConexao->isConectado());
}

TEST_P(ConexaoReal, FalhaNaTransacaoDesfazTudoEAConexaoSegue) {
    fConexao->AbrirTransacao();
    fConexao->ExecuteSQLDireto(QStringLiteral("INSERT INTO %1 (ID, NOME) VALUES (1, 'a')").arg(tabela()));
    // The services' pattern: on failure, roll back when a transaction is open, then raise again.
    const QString erro = mensagemDe([this] {
        try {
            fConexao->ExecuteSQLDireto(QStringLiteral("INSERT INTO TABELA_QUE_NAO_EXISTE VALUES (1)"));
        } catch (const EKardoException&) {
            // This rollback undoes the first insert too, which is why the count below is 0.
            if (fConexao->isTransacaoAberta()) {
                fConexao->CancelarTransacao();
            }
            throw;
        }
    });
    // The driver error is wrapped in a message with a fixed start, and the connection stays open
    // for further use.
    EXPECT_TRUE(erro.startsWith("Falha ao executar instrução no banco de dados")) << erro.toStdString();
    EXPECT_TRUE(fConexao->isConectado());
    EXPECT_FALSE(fConexao->isTransacaoAberta());
    EXPECT_EQ(contarLinhas(), 0);

    fConexao->ExecuteSQLDireto(QStringLiteral("INSERT INTO %1 (ID, NOME) VALUES (3, 'c')").arg(tabela()));
    EXPECT_TRUE(fConexao->isConectado());
    EXPECT_EQ(contarLinhas(), 1);
}

// With no transaction, closing or cancelling neither opens a connection nor closes an open one.
TEST_P(ConexaoReal, FecharOuCancelarSemTransacaoNaoMudaNada) {
    fConexao->FecharTransacao().CancelarTransacao();
    EXPECT_FALSE(fConexao->isConectado());
    fConexao->Conectar().FecharTransacao().CancelarTransacao();
    EXPECT_TRUE(fConexao->isConectado());
}

// Only the servers have a password to get wrong.
class ConexaoServidor : public ConexaoReal {};

TEST_P(ConexaoServidor, ReparametrizarComSenhaErradaFalhaComMotivo) {
    fConexao->Conectar();
    // LerParametros applies the changed password and leaves the connection closed, so the next
    // Conectar uses the wrong password.
    fConexao->Password(QStringLiteral("senha-errada")).LerParametros();
    EXPECT_FALSE(fConexao->isConectado());
    const QString erro = mensagemDe([this] { fConexao->Conectar(); });
    EXPECT_TRUE(erro.contains("usuário ou senha inválidos")) << erro.toStdString();
    // The reason is given, but the password itself never appears in the message.
    EXPECT_FALSE(erro.contains("senha-errada"));
    // A fresh connection with the settings' password replaces this one, so TearDown can drop the
    // table.
    fConexao = TFactoryConexao::New();
}

// The server drops the connection: the operation that meets it fails and
// closes it, and the next one opens a new connection.
TEST_P(ConexaoServidor, ConexaoDerrubadaFechaEReabreNoProximoUso) {
    // The first arg fills %1 with the table, and the second fills %2 with the id.
    const QString insert = QStringLiteral("INSERT INTO %1 (ID, NOME) VALUES (%2, 'x')");
    fConexao->ExecuteSQLDireto(insert.arg(tabela()).arg(1));
    doDerrubarConexao(*fConexao);
    EXPECT_TRUE(mensagemDe([&] {
                    fConexao->ExecuteSQLDireto(insert.arg(tabela()).arg(2));
                }).startsWith("Falha ao executar instrução no banco de dados"));
    // The failed statement also closed the connection, and the next statement opens a new one:
    // rows 1 and 3 are kept, and row 2 is lost.
    EXPECT_FALSE(fConexao->isConectado());
    fConexao->ExecuteSQLDireto(insert.arg(tabela()).arg(3));
    EXPECT_EQ(contarLinhas(), 2);

    // A commit that meets a dropped connection fails; nothing is kept.
    fConexao->AbrirTransacao();
    fConexao->ExecuteSQLDireto(insert.arg(tabela()).arg(4));
    doDerrubarConexao(*fConexao);
    // The commit error has its own message; row 4 is gone and the count stays 2.
    const QString erro = mensagemDe([this] { fConexao->FecharTransacao(); });
    EXPECT_TRUE(erro.startsWith("Não foi possível confirmar a transação no banco de dados"))
        << erro.toStdString();
    EXPECT_FALSE(fConexao->isConectado());
    EXPECT_FALSE(fConexao->isTransacaoAberta());
    EXPECT_EQ(contarLinhas(), 2);

    // A rollback that meets one has nothing left to undo: it only closes it.
    fConexao->AbrirTransacao();
    fConexao->ExecuteSQLDireto(insert.arg(tabela()).arg(5));
    doDerrubarConexao(*fConexao);
    // Cancelling on a dropped connection raises nothing and leaves it closed; the next transaction
    // reconnects and commits row 6, making 3.
    fConexao->CancelarTransacao();
    EXPECT_FALSE(fConexao->isConectado());
    fConexao->AbrirTransacao();
    fConexao->ExecuteSQLDireto(insert.arg(tabela()).arg(6));
    fConexao->FecharTransacao();
    EXPECT_EQ(contarLinhas(), 3);
}

// Every database in kBancosTeste runs ConexaoReal; only the three server databases run
// ConexaoServidor.
INSTANTIATE_TEST_SUITE_P(Bancos, ConexaoReal, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);
INSTANTIATE_TEST_SUITE_P(Servidores, ConexaoServidor,
                         ::testing::Values(kFirebirdServidor, kPostgreSQL, kMariaDB), kNomeBancoTeste);

TEST(ConexaoFalhas, ServidorInacessivelEArquivoAusente) {
    TPastaTeste pasta;
    // The port the system just gave out is closed again, so nothing listens on it and connections
    // are refused.
    QTcpServer livre;
    ASSERT_TRUE(livre.listen(QHostAddress::LocalHost));
    const QString porta = QString::number(livre.serverPort());
    livre.close();

    for (int tipo : {int(TipoBanco::PostgreSQL), int(TipoBanco::MySQL), int(TipoBanco::Firebird),
                     int(TipoBanco::SQLServer)}) {
        // For each server type, the settings point at that closed port and the message must say
        // the server is unreachable.
        THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", tipo, {});
        escreverIni({{"Database", "x"},
                     {"User_name", "u"},
                     {"Password", "p"},
                     {"Porta", porta},
                     {"Servidor", "127.0.0.1"}});
        const QString erro = mensagemDe([] { TFactoryConexao::New()->Conectar(); });
        EXPECT_TRUE(erro.startsWith("Não foi possível conectar ao banco de dados")) << erro.toStdString();
        EXPECT_TRUE(erro.contains("servidor inacessível")) << erro.toStdString();
    }

    THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", TipoBanco::SQLite, {});
    // A missing SQLite file must be reported, and connecting must not create an empty file in its
    // place.
    escreverIni({{"Database", pasta.Arquivo("nao-existe.sqlite")}, {"Servidor", ""}});
    EXPECT_TRUE(
        mensagemDe([] { TFactoryConexao::New()->Conectar(); }).contains("banco de dados não encontrado"));
    EXPECT_FALSE(QFile::exists(pasta.Arquivo("nao-existe.sqlite")));

    THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", TipoBanco::Firebird, {});
    // Firebird with a local file path reports the same missing-database text.
    escreverIni({{"Database", pasta.Arquivo("nao-existe.fdb")}});
    const QString erroFb = mensagemDe([] { TFactoryConexao::New()->Conectar(); });
    EXPECT_TRUE(erroFb.contains("banco de dados não encontrado")) << erroFb.toStdString();
}

} // namespace

namespace {

// Without Qt's SQL plugins (the client library's driver missing) the error says which package is missing.
TEST(ConexaoFalhas, DriverAusente) {
    TPastaTeste pasta;
    const QStringList caminhos = QCoreApplication::libraryPaths();
    // Qt now looks for SQL plugins only in the empty test folder; a driver already loaded in this
    // process stays available, and in that case the test is skipped.
    QCoreApplication::setLibraryPaths({pasta.Caminho()});
    const bool disponivel = QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"));
    if (!disponivel) {
        THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", TipoBanco::PostgreSQL, {});
        const QString erro = mensagemDe([] { TFactoryConexao::New(); });
        EXPECT_TRUE(erro.contains("Driver QPSQL do Qt SQL não disponível")) << erro.toStdString();
        EXPECT_TRUE(erro.contains("libqt6sql6-psql")) << erro.toStdString();
    }
    // The paths are restored before GTEST_SKIP, which returns from the test at once.
    QCoreApplication::setLibraryPaths(caminhos);
    if (disponivel) {
        GTEST_SKIP() << "plugins já carregados neste processo";
    }
}

} // namespace

namespace {

// A PostgreSQL server in another time zone than this computer: QPSQL sends
// date-times as UTC instants, which the session turns into TIMESTAMP values in
// its own zone, so the connection puts the session in the computer's zone.
// The process's time zone for the length of a test.
class TFusoTeste {
public:
    // Keeps the earlier TZ and whether it was set at all, so that an unset variable is unset again
    // rather than left empty; tzset makes the C library read the new zone at once.
    explicit TFusoTeste(const char* aFuso)
        : fAnterior(qgetenv("TZ")), fDefinido(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", aFuso);
        tzset();
    }
    ~TFusoTeste() {
        if (fDefinido) {
            qputenv("TZ", fAnterior);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    TFusoTeste(const TFusoTeste&) = delete;
    TFusoTeste& operator=(const TFusoTeste&) = delete;

private:
    QByteArray fAnterior;
    bool fDefinido;
};

TEST(ConexaoPostgreSQL, SessaoNoFusoDoComputador) {
    TPastaTeste pasta;
    const TFusoTeste fuso("Asia/Tokyo");
    const iConexaoPtr conexao = doNovaConexaoTeste(kPostgreSQL, pasta, "fuso");
    // With no connection, the test ends without checks.
    if (!conexao) {
        return;
    }
    conexao->Conectar();
    const QString tabela = QStringLiteral("TESTE_FUSO_%1").arg(QCoreApplication::applicationPid());
    conexao->ExecuteSQLDireto(QStringLiteral("CREATE TABLE %1 (MOMENTO TIMESTAMP)").arg(tabela));
    const QDateTime momento(QDate(2025, 3, 3), QTime(14, 5, 6));
    {
        QSqlQuery q(std::any_cast<QSqlDatabase>(conexao->RetornaConexao()));
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT current_setting('TimeZone')")) && q.next());
        // The session zone follows the process zone set above.
        EXPECT_EQ(q.value(0).toString(), "Asia/Tokyo");
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO %1 (MOMENTO) VALUES (?)").arg(tabela)));
        // A local QDateTime bound as a parameter must land in the column with the same wall-clock
        // time, not shifted to UTC.
        q.addBindValue(momento);
        ASSERT_TRUE(q.exec());
        // The wall-clock time is what the column keeps.
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT CAST(MOMENTO AS VARCHAR(30)), "
                                          "CAST(LOCALTIMESTAMP(0) AS VARCHAR(30)) FROM %1")
                               .arg(tabela)) &&
                    q.next());
        EXPECT_EQ(q.value(0).toString(), "2025-03-03 14:05:06");
        // The server's local time, read in the session zone, must be within two minutes of this
        // computer's clock, which shows that the session and the process agree on the zone.
        const QDateTime agoraServidor = QDateTime::fromString(q.value(1).toString(), "yyyy-MM-dd HH:mm:ss");
        EXPECT_LT(std::abs(agoraServidor.secsTo(QDateTime::currentDateTime())), 120);
    }
    conexao->ExecuteSQLDireto(QStringLiteral("DROP TABLE %1").arg(tabela));
    conexao->Desconectar();
}

} // namespace
