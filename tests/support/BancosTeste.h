#pragma once

#include "data/ConexaoInterfaces.h"
#include "support/Apoio.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <ostream>

// The real databases the data and schema tests run on.
struct TBancoTeste {
    const char* Nome;
    std::uint8_t TipoBanco;
    // Environment of a server started by scripts/servidores.sh
    // (KARDO_TESTE_FB_PORTA, ...); nullptr for a database file.
    const char* Prefixo;

    bool Servidor() const { return Prefixo != nullptr; }
};

inline constexpr TBancoTeste kBancosTeste[] = {
    {"FirebirdEmbarcado", TipoBanco::Firebird, nullptr},
    {"FirebirdServidor", TipoBanco::Firebird, "KARDO_TESTE_FB"},
    {"PostgreSQL", TipoBanco::PostgreSQL, "KARDO_TESTE_PG"},
    {"MariaDB", TipoBanco::MySQL, "KARDO_TESTE_MY"},
    {"SQLite", TipoBanco::SQLite, nullptr},
};
inline constexpr const TBancoTeste& kFirebirdEmbarcado = kBancosTeste[0];
inline constexpr const TBancoTeste& kFirebirdServidor = kBancosTeste[1];
inline constexpr const TBancoTeste& kPostgreSQL = kBancosTeste[2];
inline constexpr const TBancoTeste& kMariaDB = kBancosTeste[3];
inline constexpr const TBancoTeste& kSQLite = kBancosTeste[4];

inline void PrintTo(const TBancoTeste& aBanco, std::ostream* aSaida) {
    *aSaida << aBanco.Nome;
}

// Names the instances of a parameterised suite after their database.
inline const auto kNomeBancoTeste = [](const auto& aInfo) { return std::string(aInfo.param.Nome); };

// A server's environment variable (HOST, PORTA, USUARIO, SENHA, BANCO, PASTA); empty for files.
QString doAmbienteBanco(const TBancoTeste& aBanco, const char* aSufixo);
// Files are always there; a server only when the test runner started it.
bool IsBancoDisponivel(const TBancoTeste& aBanco);

// A database file path on the Firebird server, new to this process (tests run
// as parallel processes on the same server); any old file of that name is removed.
QString doNovoArquivoFirebirdServidor(const char* aUso);
// Creates an empty Firebird database: a local file, or a file on the server.
void doCriarBancoFirebird(const TBancoTeste& aBanco, const QString& aArquivo);

// Writes the [CONEXAO] section of the settings file in the working directory
// for that database: the file path or the server's database name in Database.
void doGravarIniConexao(const TBancoTeste& aBanco, const QString& aBancoDados);

// A connection (not yet open) to a fresh database file in the folder, or to a
// new Firebird server file, or to the shared PostgreSQL/MariaDB test database;
// nullptr when the server is not running.
iConexaoPtr doNovaConexaoTeste(const TBancoTeste& aBanco, const TPastaTeste& aPasta, const char* aUso);
// The same database, described by the settings file of the folder for
// TFactoryConexao; false when the server is not running.
bool doPrepararIniTeste(const TBancoTeste& aBanco, const TPastaTeste& aPasta, const char* aUso);

// A missing server skips the test, or fails it under ./test where every
// server must be there. The caller returns right after.
void doServidorAusente(const TBancoTeste& aBanco);

// A test run on each real database, inside its own folder.
class TTesteBancoReal : public ::testing::TestWithParam<TBancoTeste> {
protected:
    // doNovaConexaoTeste; when it gives nullptr the test is already skipped or failed.
    iConexaoPtr NovaConexao(const char* aUso);
    // doPrepararIniTeste; when it gives false the test is already skipped or failed.
    bool PrepararIni(const char* aUso);

    TPastaTeste fPasta;
};

// A database of its own for one test, described by the String_Conexao.ini of
// the test folder (the working directory): a file path that does not exist
// yet (Firebird, SQLite), or an empty database made here on the server
// (PostgreSQL, MariaDB) and dropped again at the end.
class TBancoDescartavel {
public:
    TBancoDescartavel(const TBancoTeste& aBanco, const TPastaTeste& aPasta);
    ~TBancoDescartavel();
    TBancoDescartavel(const TBancoDescartavel&) = delete;
    TBancoDescartavel& operator=(const TBancoDescartavel&) = delete;

    // False when the server is not running (the test then skips).
    bool Disponivel() const { return fDisponivel; }
    // Database file (Firebird, SQLite) or database name (servers).
    const QString& Banco() const { return fBanco; }
    const QString& ArquivoIni() const { return fArquivoIni; }
    // Makes the database file exist, empty (Firebird, SQLite); the server
    // databases exist already.
    void doCriarVazio() const;

private:
    TBancoTeste fTipo;
    bool fDisponivel = false;
    QString fBanco;
    QString fArquivoIni;
};

// The id a server gives a connection (PostgreSQL backend pid, MariaDB
// connection id, Firebird attachment id); the connection is opened first.
QString doIdConexaoNoServidor(iConexao& aConexao);
// Ends the connection from a second connection to the same database, as a
// server restart or an idle drop would, and waits (up to 10 s) until the
// server no longer lists it. The connection object itself is not told.
void doDerrubarConexao(iConexao& aVitima);

// Number of rows a query returns, on a connection of the settings file.
int doContar(const QString& aSql);
// First column of the first row, as text.
QString doValor(const QString& aSql);
