/*
 * Connects the tests to real databases described by the runner's environment variables.
 * prepararBanco picks the database: a new file for SQLite or Firebird, or the shared database on
 * PostgreSQL and MariaDB. That database then feeds either a direct connection (doNovaConexaoTeste)
 * or the [CONEXAO] settings (doPrepararIniTeste). TBancoDescartavel instead makes a database of
 * its own for one test and drops it afterwards. The remaining helpers query through the settings
 * file, or end a connection from the server side.
 */
#include "support/BancosTeste.h"

#include "core/Erro.h"
#include "core/HelperIni.h"
#include "data/ConexaoFactory.h"
#include "data/ConexaoQtSql.h"
#include "data/DatasetFactory.h"
#include "data/FirebirdBanco.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <chrono>

namespace {

void gravar(const char* aChave, const QString& aValor) {
    THelperIni::doGravaString(QStringLiteral("CONEXAO"), QString::fromLatin1(aChave), aValor, {});
}

// An empty file the SQLite driver opens as an empty database.
bool criarArquivoVazio(const QString& aArquivo) {
    QFile f(aArquivo);
    // WriteOnly creates or truncates the file, leaving zero bytes.
    return f.open(QIODevice::WriteOnly);
}

// The database of that kind the test uses: created here for Firebird and
// SQLite, the shared test database on PostgreSQL and MariaDB. Empty when
// unavailable.
QString prepararBanco(const TBancoTeste& aBanco, const TPastaTeste& aPasta, const char* aUso) {
    // An empty result means "not running" to every caller.
    if (!IsBancoDisponivel(aBanco)) {
        return {};
    }
    if (aBanco.TipoBanco == TipoBanco::SQLite) {
        const QString arquivo = aPasta.Arquivo(QStringLiteral("kardo.sqlite"));
        // The name is fixed inside the test folder, so a second call in the same test truncates
        // the same file.
        return criarArquivoVazio(arquivo) ? arquivo : QString();
    }
    if (aBanco.TipoBanco != TipoBanco::Firebird) {
        // PostgreSQL and MariaDB reuse the database named by <prefix>_BANCO; nothing is created on
        // them.
        return doAmbienteBanco(aBanco, "BANCO");
    }
    const QString arquivo =
        aBanco.Servidor() ? doNovoArquivoFirebirdServidor(aUso) : aPasta.Arquivo(QStringLiteral("KARDO.FDB"));
    doCriarBancoFirebird(aBanco, arquivo);
    return arquivo;
}

} // namespace

QString doAmbienteBanco(const TBancoTeste& aBanco, const char* aSufixo) {
    if (!aBanco.Servidor()) {
        return {};
    }
    // With prefix KARDO_TESTE_PG and suffix PORTA, this reads KARDO_TESTE_PG_PORTA.
    return doVariavelAmbiente((QByteArray(aBanco.Prefixo) + "_" + aSufixo).constData());
}

bool IsBancoDisponivel(const TBancoTeste& aBanco) {
    // The port variable alone decides availability; the other variables are not checked.
    return !aBanco.Servidor() || !doAmbienteBanco(aBanco, "PORTA").isEmpty();
}

QString doNovoArquivoFirebirdServidor(const char* aUso) {
    // The process id plus this per-process counter keeps names apart across parallel test
    // processes and repeated calls. With pid 4321 and use "esquema", the third call gives
    // <PASTA>/esquema-4321-3.fdb.
    static int n = 0;
    const QString arquivo = QStringLiteral("%1/%2-%3-%4.fdb")
                                .arg(doAmbienteBanco(kFirebirdServidor, "PASTA"), QString::fromLatin1(aUso))
                                .arg(QCoreApplication::applicationPid())
                                .arg(++n);
    // Removes any file left under the same name, so the database is created fresh.
    QFile::remove(arquivo);
    return arquivo;
}

void doCriarBancoFirebird(const TBancoTeste& aBanco, const QString& aArquivo) {
    if (!aBanco.Servidor()) {
        // The embedded case gets an empty user and password.
        TFirebirdBanco::doCriarBanco(aArquivo, {}, {});
        return;
    }
    TFirebirdBanco::doCriarBanco(TFirebirdBanco::doNomeConexao(doAmbienteBanco(aBanco, "HOST"),
                                                               doAmbienteBanco(aBanco, "PORTA"), aArquivo),
                                 doAmbienteBanco(aBanco, "USUARIO"), doAmbienteBanco(aBanco, "SENHA"));
}

void doGravarIniConexao(const TBancoTeste& aBanco, const QString& aBancoDados) {
    // TIPO_ENGINE is always written as 0.
    THelperIni::doGravaInteger(QStringLiteral("CONEXAO"), QStringLiteral("TIPO_BANCO"), aBanco.TipoBanco, {});
    THelperIni::doGravaInteger(QStringLiteral("CONEXAO"), QStringLiteral("TIPO_ENGINE"), 0, {});
    gravar("Database", aBancoDados);
    if (!aBanco.Servidor()) {
        // A file database writes Servidor empty and leaves out the user, password and port.
        gravar("Servidor", {});
        return;
    }
    gravar("User_name", doAmbienteBanco(aBanco, "USUARIO"));
    gravar("Password", doAmbienteBanco(aBanco, "SENHA"));
    gravar("Porta", doAmbienteBanco(aBanco, "PORTA"));
    gravar("Servidor", doAmbienteBanco(aBanco, "HOST"));
}

iConexaoPtr doNovaConexaoTeste(const TBancoTeste& aBanco, const TPastaTeste& aPasta, const char* aUso) {
    const QString banco = prepararBanco(aBanco, aPasta, aUso);
    if (banco.isEmpty()) {
        return nullptr;
    }
    const auto conexao = TConexaoQtSql::New(aBanco.TipoBanco);
    conexao->DataBase(banco);
    if (aBanco.Servidor()) {
        conexao->User(doAmbienteBanco(aBanco, "USUARIO"))
            .Password(doAmbienteBanco(aBanco, "SENHA"))
            .Server(doAmbienteBanco(aBanco, "HOST"))
            .Porta(doAmbienteBanco(aBanco, "PORTA"));
    }
    conexao->LerParametros();
    return conexao;
}

bool doPrepararIniTeste(const TBancoTeste& aBanco, const TPastaTeste& aPasta, const char* aUso) {
    const QString banco = prepararBanco(aBanco, aPasta, aUso);
    if (banco.isEmpty()) {
        return false;
    }
    doGravarIniConexao(aBanco, banco);
    return true;
}

void doServidorAusente(const TBancoTeste& aBanco) {
    if (IsServidoresObrigatorios()) {
        // FAIL() and GTEST_SKIP() return only from this function, so after FAIL() the skip is not
        // reached, and the caller must return itself.
        FAIL() << "servidor " << aBanco.Nome << " não iniciado pelo ./test";
    }
    GTEST_SKIP() << "servidor " << aBanco.Nome << " não disponível";
}

iConexaoPtr TTesteBancoReal::NovaConexao(const char* aUso) {
    iConexaoPtr conexao = doNovaConexaoTeste(GetParam(), fPasta, aUso);
    if (!conexao) {
        doServidorAusente(GetParam());
    }
    return conexao;
}

bool TTesteBancoReal::PrepararIni(const char* aUso) {
    const bool pronto = doPrepararIniTeste(GetParam(), fPasta, aUso);
    if (!pronto) {
        doServidorAusente(GetParam());
    }
    return pronto;
}

// ---------------------------------------------------------------------------
// A database of its own per test.

namespace {

// Connection to the server's own test database, for CREATE/DROP DATABASE.
iConexaoPtr conexaoAdministrativa(const TBancoTeste& aBanco) {
    // Connects to the shared test database named by BANCO, because CREATE and DROP DATABASE need a
    // connection to an existing one.
    const iConexaoPtr c = TConexaoQtSql::New(aBanco.TipoBanco);
    c->DataBase(doAmbienteBanco(aBanco, "BANCO"))
        .User(doAmbienteBanco(aBanco, "USUARIO"))
        .Password(doAmbienteBanco(aBanco, "SENHA"));
    c->Porta(doAmbienteBanco(aBanco, "PORTA")).Server(doAmbienteBanco(aBanco, "HOST")).Driver({});
    c->LerParametros();
    return c;
}

// Counts the databases reserved in this process; the count is combined with the pid in server
// database names.
int gContador = 0;

} // namespace

TBancoDescartavel::TBancoDescartavel(const TBancoTeste& aBanco, const TPastaTeste& aPasta)
    : fTipo(aBanco), fArquivoIni(aPasta.Arquivo(QStringLiteral("String_Conexao.ini"))) {
    // When the server is not running, fBanco stays empty, no settings are written, and fDisponivel
    // stays false.
    if (!IsBancoDisponivel(aBanco)) {
        return;
    }
    ++gContador;
    if (!aBanco.Servidor()) {
        // Only the path is set, under dados/ in the test folder. The file is made later, by
        // doCriarVazio or by whatever creates the database.
        fBanco = aPasta.Arquivo(aBanco.TipoBanco == TipoBanco::SQLite ? QStringLiteral("dados/kardo.sqlite")
                                                                      : QStringLiteral("dados/KARDO.FDB"));
    } else if (aBanco.TipoBanco == TipoBanco::Firebird) {
        fBanco = doNovoArquivoFirebirdServidor("esquema");
    } else {
        // With pid 4321, the second reservation is kardo_t_4321_2. The name goes into the SQL
        // unquoted, so it keeps to lowercase letters, digits and underscores.
        fBanco = QStringLiteral("kardo_t_%1_%2").arg(QCoreApplication::applicationPid()).arg(gContador);
        const iConexaoPtr admin = conexaoAdministrativa(aBanco);
        // MariaDB is given utf8mb4 explicitly; PostgreSQL takes the server default.
        admin->ExecuteSQLDireto(aBanco.TipoBanco == TipoBanco::MySQL
                                    ? QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(fBanco)
                                    : QStringLiteral("CREATE DATABASE %1").arg(fBanco));
        admin->Desconectar();
    }
    // Written for every available kind, so TFactoryConexao in the test finds this database.
    doGravarIniConexao(aBanco, fBanco);
    fDisponivel = true;
}

TBancoDescartavel::~TBancoDescartavel() {
    // File databases live in the test folder and disappear with it.
    if (!fDisponivel || !fTipo.Servidor()) {
        return;
    }
    try {
        if (fTipo.TipoBanco == TipoBanco::Firebird) {
            // The server's Firebird file is removed by its path under PASTA, through this
            // process's filesystem.
            QFile::remove(fBanco);
            return;
        }
        const iConexaoPtr admin = conexaoAdministrativa(fTipo);
        // On PostgreSQL, WITH (FORCE) ends any sessions still open, so the drop does not fail on
        // them.
        admin->ExecuteSQLDireto(fTipo.TipoBanco == TipoBanco::PostgreSQL
                                    ? QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(fBanco)
                                    : QStringLiteral("DROP DATABASE IF EXISTS %1").arg(fBanco));
        admin->Desconectar();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "banco de teste " << fBanco.toStdString() << " não removido: " << e.what();
    }
}

void TBancoDescartavel::doCriarVazio() const {
    if (fTipo.TipoBanco == TipoBanco::SQLite) {
        QDir().mkpath(QFileInfo(fBanco).absolutePath());
        // ASSERT_TRUE returns only from this method on failure.
        ASSERT_TRUE(criarArquivoVazio(fBanco));
    } else if (fTipo.TipoBanco == TipoBanco::Firebird) {
        QDir().mkpath(QFileInfo(fBanco).absolutePath());
        doCriarBancoFirebird(fTipo, fBanco);
    }
}

int doContar(const QString& aSql) {
    const iConexaoPtr c = TFactoryConexao::New();
    const int n = TFactoryDataset::New()->Connection(c).Sql(aSql).ToCount();
    // The connection is closed right away, so no session stays open when the database is later
    // dropped.
    c->Desconectar();
    return n;
}

QString doValor(const QString& aSql) {
    const iConexaoPtr c = TFactoryConexao::New();
    const QString v = TFactoryDataset::New()->Connection(c).Sql(aSql).ToResultString();
    c->Desconectar();
    return v;
}

namespace {

QString primeiroValor(iConexao& aConexao, const QString& aSql) {
    // The query goes before the connection may close (Firebird).
    QSqlQuery q(std::any_cast<QSqlDatabase>(aConexao.RetornaConexao()));
    if (!q.exec(aSql) || !q.next()) {
        // A failed statement and an empty result both throw, with the SQL and the driver error in
        // the message.
        throw EKardoException(QStringLiteral("%1: %2").arg(aSql, q.lastError().text()));
    }
    // Trimmed, so the count compared with "0" in doDerrubarConexao still matches if the value
    // comes padded.
    return q.value(0).toString().trimmed();
}

} // namespace

QString doIdConexaoNoServidor(iConexao& aConexao) {
    // The connection is opened first, so the id is the one this object holds on the server.
    aConexao.Conectar();
    switch (aConexao.TipoDoBanco()) {
    case TipoBanco::PostgreSQL:
        return primeiroValor(aConexao, QStringLiteral("SELECT pg_backend_pid()"));
    case TipoBanco::MySQL:
        return primeiroValor(aConexao, QStringLiteral("SELECT CONNECTION_ID()"));
    case TipoBanco::Firebird:
        return primeiroValor(aConexao, QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    default:
        // SQLite and any other kind have no server-side connection to name.
        throw EKardoException(QStringLiteral("Banco sem conexões no servidor: %1")
                                  .arg(TipoBanco::Nome(aConexao.TipoDoBanco())));
    }
}

void doDerrubarConexao(iConexao& aVitima) {
    // The id is read before the second connection exists, so the two are never confused.
    const QString id = doIdConexaoNoServidor(aVitima);
    const std::uint8_t tipo = aVitima.TipoDoBanco();
    const iConexaoPtr outra = TConexaoQtSql::New(tipo);
    outra->DataBase(aVitima.ValorDataBase())
        .User(aVitima.ValorUser())
        .Password(std::any_cast<QSqlDatabase>(aVitima.RetornaConexao()).password())
        .Server(aVitima.ValorServer())
        .Porta(aVitima.ValorPorta())
        .Driver(aVitima.ValorDriver());
    outra->LerParametros().Conectar();
    QString listada;
    switch (tipo) {
    case TipoBanco::PostgreSQL:
        // pg_terminate_backend waits up to 5000 ms and returns a row, so it goes through
        // primeiroValor.
        primeiroValor(*outra, QStringLiteral("SELECT pg_terminate_backend(%1, 5000)").arg(id));
        listada = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = %1").arg(id);
        break;
    case TipoBanco::MySQL:
        // KILL CONNECTION ends the whole connection, not just its running statement.
        outra->ExecuteSQLDireto(QStringLiteral("KILL CONNECTION %1").arg(id));
        listada = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1").arg(id);
        break;
    default:
        // Only Firebird reaches here, because doIdConexaoNoServidor has already thrown for the
        // other kinds. Deleting the MON$ATTACHMENTS row ends that attachment.
        outra->ExecuteSQLDireto(
            QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(id));
        listada = QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(id);
        break;
    }
    // Polls every 50 ms for up to 10 s. Past the deadline it returns without error, even if the
    // connection is still listed.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (primeiroValor(*outra, listada) != QLatin1String("0") &&
           std::chrono::steady_clock::now() < limite) {
        QThread::msleep(50);
    }
    outra->Desconectar();
}
