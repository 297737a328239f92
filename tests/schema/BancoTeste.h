#pragma once

#include "Apoio.h"
#include "ConexaoInterfaces.h"

#include <QString>

#include <cstdint>
#include <ostream>

// The real databases the schema tests run on.
struct TTipoBancoTeste {
    const char* Nome;
    std::uint8_t TipoBanco;
    bool Servidor; // needs a server started by scripts/servidores.sh
};

inline constexpr TTipoBancoTeste kBancosTeste[] = {
    {"FirebirdEmbarcado", TipoBanco::Firebird, false},
    {"FirebirdServidor", TipoBanco::Firebird, true},
    {"PostgreSQL", TipoBanco::PostgreSQL, true},
    {"MariaDB", TipoBanco::MySQL, true},
    {"SQLite", TipoBanco::SQLite, false},
};

inline void PrintTo(const TTipoBancoTeste& aBanco, std::ostream* aSaida) {
    *aSaida << aBanco.Nome;
}

// A database of its own for one test, described by the String_Conexao.ini of
// the test folder (the working directory): a file path that does not exist
// yet (Firebird, SQLite), or an empty database made here on the server
// (PostgreSQL, MariaDB) and dropped again at the end.
class TBancoDescartavel {
public:
    TBancoDescartavel(const TTipoBancoTeste& aTipo, const TPastaTeste& aPasta);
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
    TTipoBancoTeste fTipo;
    bool fDisponivel = false;
    QString fBanco;
    QString fArquivoIni;
};

// Number of rows a query returns, on a connection of the settings file.
int doContar(const QString& aSql);
// First column of the first row, as text.
QString doValor(const QString& aSql);
