/*
 * Gives each schema test a database of its own and records how to reach it in the CONEXAO section
 * through THelperIni, where the connection factories read it. Server settings come from
 * environment variables named by a per-type prefix plus a suffix. For PostgreSQL and MariaDB, an
 * administrative connection creates a database named after the process id and a per-process
 * counter, and the destructor drops it again. File databases only get a path inside the test
 * folder; doCriarVazio creates the file when a test needs it to exist.
 */
#include "BancoTeste.h"

#include "ConexaoFactory.h"
#include "ConexaoQtSql.h"
#include "DatasetFactory.h"
#include "FirebirdBanco.h"
#include "HelperIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// amb(p, "PORTA") reads the variable named by p, an underscore and "PORTA".
QString amb(const char* aPrefixo, const char* aSufixo) {
    return doVariavelAmbiente((QByteArray(aPrefixo) + "_" + aSufixo).constData());
}

// Every type other than Firebird and PostgreSQL gets the MariaDB prefix, SQLite included.
const char* prefixo(const TTipoBancoTeste& aTipo) {
    if (aTipo.TipoBanco == TipoBanco::Firebird) {
        return "KARDO_TESTE_FB";
    }
    return aTipo.TipoBanco == TipoBanco::PostgreSQL ? "KARDO_TESTE_PG" : "KARDO_TESTE_MY";
}

void gravar(const char* aChave, const QString& aValor) {
    THelperIni::doGravaString(QStringLiteral("CONEXAO"), QString::fromLatin1(aChave), aValor, {});
}

// Connection to the server's own test database, for CREATE/DROP DATABASE.
iConexaoPtr conexaoAdministrativa(const TTipoBancoTeste& aTipo) {
    // Connects to the database named by the BANCO variable rather than the test database, which is
    // created and dropped through this connection.
    const char* p = prefixo(aTipo);
    const iConexaoPtr c = TConexaoQtSql::New(aTipo.TipoBanco);
    c->DataBase(amb(p, "BANCO")).User(amb(p, "USUARIO")).Password(amb(p, "SENHA"));
    c->Porta(amb(p, "PORTA")).Server(amb(p, "HOST")).Driver({});
    c->LerParametros();
    return c;
}

int gContador = 0;

} // namespace

TBancoDescartavel::TBancoDescartavel(const TTipoBancoTeste& aTipo, const TPastaTeste& aPasta)
    : fTipo(aTipo), fArquivoIni(aPasta.Arquivo(QStringLiteral("String_Conexao.ini"))) {
    const char* p = prefixo(aTipo);
    // A server type without a port variable stops here, with fDisponivel still false and nothing
    // written.
    if (aTipo.Servidor && amb(p, "PORTA").isEmpty()) {
        return;
    }
    // The counter and the pid keep names apart. For example, process 4321's second PostgreSQL
    // database is kardo_t_4321_2, so databases of one run and of parallel processes do not
    // collide.
    ++gContador;
    const qint64 pid = QCoreApplication::applicationPid();
    THelperIni::doGravaInteger(QStringLiteral("CONEXAO"), QStringLiteral("TIPO_BANCO"), aTipo.TipoBanco, {});
    THelperIni::doGravaInteger(QStringLiteral("CONEXAO"), QStringLiteral("TIPO_ENGINE"), 0, {});
    // File databases only get a path in the test folder here; nothing is created.
    if (!aTipo.Servidor) {
        fBanco = aPasta.Arquivo(aTipo.TipoBanco == TipoBanco::SQLite ? QStringLiteral("dados/kardo.sqlite")
                                                                     : QStringLiteral("dados/KARDO.FDB"));
        gravar("Database", fBanco);
        gravar("Servidor", {});
        fDisponivel = true;
        return;
    }

    if (aTipo.TipoBanco == TipoBanco::Firebird) {
        fBanco = QStringLiteral("%1/esquema-%2-%3.fdb").arg(amb(p, "PASTA")).arg(pid).arg(gContador);
        // Any leftover file of the same name is removed first.
        QFile::remove(fBanco);
    } else {
        fBanco = QStringLiteral("kardo_t_%1_%2").arg(pid).arg(gContador);
        const iConexaoPtr admin = conexaoAdministrativa(aTipo);
        // MariaDB gets the utf8mb4 character set, which holds all of UTF-8.
        admin->ExecuteSQLDireto(aTipo.TipoBanco == TipoBanco::MySQL
                                    ? QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(fBanco)
                                    : QStringLiteral("CREATE DATABASE %1").arg(fBanco));
        admin->Desconectar();
    }
    gravar("Database", fBanco);
    gravar("User_name", amb(p, "USUARIO"));
    gravar("Password", amb(p, "SENHA"));
    gravar("Porta", amb(p, "PORTA"));
    gravar("Servidor", amb(p, "HOST"));
    fDisponivel = true;
}

TBancoDescartavel::~TBancoDescartavel() {
    // Unavailable and file-based databases have nothing to remove here.
    if (!fDisponivel || !fTipo.Servidor) {
        return;
    }
    try {
        if (fTipo.TipoBanco == TipoBanco::Firebird) {
            QFile::remove(fBanco);
            return;
        }
        const iConexaoPtr admin = conexaoAdministrativa(fTipo);
        // WITH (FORCE) lets PostgreSQL drop the database even while connections to it are still
        // open.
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
        QFile arquivo(fBanco);
        // Opening WriteOnly creates the empty file. On failure, ASSERT_TRUE returns from this void
        // method.
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    } else if (fTipo.TipoBanco == TipoBanco::Firebird) {
        QDir().mkpath(QFileInfo(fBanco).absolutePath());
        const char* p = prefixo(fTipo);
        // A server needs a connection name built from host, port and path, plus credentials. The
        // embedded case takes the bare path and empty credentials.
        TFirebirdBanco::doCriarBanco(
            fTipo.Servidor ? TFirebirdBanco::doNomeConexao(amb(p, "HOST"), amb(p, "PORTA"), fBanco) : fBanco,
            fTipo.Servidor ? amb(p, "USUARIO") : QString(), fTipo.Servidor ? amb(p, "SENHA") : QString());
    }
}

int doContar(const QString& aSql) {
    // Each call opens a connection from the settings file and closes it, so no connection stays
    // open on the test database.
    const iConexaoPtr c = TFactoryConexao::New();
    const int n = TFactoryDataset::New()->Connection(c).Sql(aSql).ToCount();
    c->Desconectar();
    return n;
}

QString doValor(const QString& aSql) {
    const iConexaoPtr c = TFactoryConexao::New();
    const QString v = TFactoryDataset::New()->Connection(c).Sql(aSql).ToResultString();
    c->Desconectar();
    return v;
}
