#pragma once

#include "data/ConexaoInterfaces.h"

#include <QString>

#include <cstdint>

struct TOpcoesCriacaoBanco {
    // The schema as delivered before the built-in changes of version 3.0.0.0
    // (to exercise those changes on an "old" database).
    bool AntesDaVersao3000 = false;
    bool SemDadosIniciais = false;
    // The schema as it was before the built-in change of the items' FCP columns.
    bool AntesDoFcpItem = false;
};

struct TResultadoCriacaoBanco {
    QString Banco; // database type and where it is
    int Tabelas = 0;
    int LinhasIniciais = 0;
    qint64 MsEsquema = 0;
    qint64 MsDadosIniciais = 0;
};

// Creation of a new installation: the settings file of the embedded default
// and the database it describes, with every table and the initial rows.
class TServiceCriacaoBanco {
public:
    static inline const QString NomeArquivoIni = QStringLiteral("String_Conexao.ini");

    // Writes NomeArquivoIni into aPasta (created when missing) for the
    // embedded Firebird database aPasta/dados/KARDO.FDB, synchronous sending
    // on. Refuses an existing file. Returns the file's path.
    static QString doCriarIni(const QString& aPasta);
    // The embedded database file doCriarIni names for aPasta.
    static QString doArquivoBancoEmbarcado(const QString& aPasta);

    // Creates the database the settings file describes (a relative name is
    // taken from the working directory; empty means NomeArquivoIni):
    // Firebird → a new database file (embedded or on the server), SQLite → a
    // new file, PostgreSQL/MySQL/SQL Server → the tables in the named existing
    // database. A database that already holds any of the tables is refused
    // before anything changes. On a failure midway the tables are rolled back
    // or dropped again, and a database file made here on this machine is removed.
    static TResultadoCriacaoBanco doCriarBanco(const QString& aArquivoIni = {},
                                               const TOpcoesCriacaoBanco& aOpcoes = {});

    // Tables and initial rows on an existing database without them.
    static TResultadoCriacaoBanco doCriarTabelas(const iConexaoPtr& aConexao, std::uint8_t aTipoBanco,
                                                 const QString& aArquivoIni,
                                                 const TOpcoesCriacaoBanco& aOpcoes = {});
};
