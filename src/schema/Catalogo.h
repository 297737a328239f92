#pragma once

#include "ConexaoInterfaces.h"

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
    // The tables of the schema that already exist, in schema order.
    static QStringList doTabelasDoEsquemaExistentes(const iConexaoPtr& aConexao, std::uint8_t aTipoBanco);
};
