#pragma once

#include "data/ConexaoInterfaces.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Questions to the database catalogue on an explicit connection (the
// creation of a database runs before any shared connection exists).
class TCatalogo {
public:
    // A table with that name; compared in upper case, as the program writes
    // it (PostgreSQL keeps it in lower case).
    static bool IsTabelaExiste(const iConexaoPtr& aConexao, std::uint8_t aTipoBanco, const QString& aTabela);
    // An index with that name on that table; names compared in upper case.
    static bool IsIndiceExiste(const iConexaoPtr& aConexao, std::uint8_t aTipoBanco, const QString& aTabela,
                               const QString& aIndice);
    // The names of the table's indexes (primary key included), as the
    // catalogue keeps them, in no particular order.
    static QStringList doIndicesDaTabela(const iConexaoPtr& aConexao, std::uint8_t aTipoBanco,
                                         const QString& aTabela);
    // The foreign keys the table holds, by name in upper case, in no
    // particular order. SQLite keeps no constraint names: there a key of the
    // schema counts as present when the table has a foreign key from its first
    // column to its referenced table, and only such keys are listed.
    static QStringList doChavesEstrangeirasDaTabela(const iConexaoPtr& aConexao, std::uint8_t aTipoBanco,
                                                    const QString& aTabela);
    // The tables of the schema that already exist, in schema order.
    static QStringList doTabelasDoEsquemaExistentes(const iConexaoPtr& aConexao, std::uint8_t aTipoBanco);
};
