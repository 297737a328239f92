/*
 * Holds the defaults every connection shares: the printable name of each database type, the
 * default driver name for each access layer and database type, and the default port for each type.
 * It also holds the rule that turns a stored port into the one used. iConexao::Dialeto is here
 * too; it maps the connection's type to its dialect.
 */
#include "data/ConexaoInterfaces.h"

#include "data/Dialeto.h"

const TDialeto& iConexao::Dialeto() const {
    return TDialeto::Para(TipoDoBanco());
}

QString TipoBanco::Nome(std::uint8_t aTipo) {
    switch (aTipo) {
    case Firebird:
        return QStringLiteral("Firebird");
    case PostgreSQL:
        return QStringLiteral("PostgreSQL");
    case SQLite:
        return QStringLiteral("SQLite");
    case SQLServer:
        return QStringLiteral("SQL Server");
    case MySQL:
        return QStringLiteral("MySQL");
    default:
        return QStringLiteral("desconhecido (%1)").arg(aTipo);
    }
}

QString TPadroesConexao::Driver(std::uint8_t aTipoEngine, std::uint8_t aTipoBanco) {
    // Rows: database type; columns: access layer 0, 1, 2.
    static const char* const kDrivers[5][3] = {
        {"FB", "firebird-2.5", "Firebird"}, {"PG", "postgresql-9", ""},     {"SQLite", "sqlite-3", "Sqlite"},
        {"MSSQL", "mssql", "MSSQL"},        {"MySQL", "mysqld-5", "MySQL"},
    };
    // Bounds check before indexing: a type above 4 or a layer above 2 gives an empty name.
    // PostgreSQL on layer 2 is empty as well.
    if (aTipoBanco > 4 || aTipoEngine > 2) {
        return {};
    }
    return QString::fromLatin1(kDrivers[aTipoBanco][aTipoEngine]);
}

QString TPadroesConexao::Porta(std::uint8_t aTipoBanco) {
    switch (aTipoBanco) {
    case TipoBanco::Firebird:
        return QStringLiteral("3050");
    case TipoBanco::PostgreSQL:
        return QStringLiteral("5432");
    case TipoBanco::SQLite:
        return QStringLiteral("0");
    case TipoBanco::SQLServer:
        return QStringLiteral("1433");
    case TipoBanco::MySQL:
        return QStringLiteral("3306");
    default:
        return {};
    }
}

// Examples: PostgreSQL with "" gives 5432; Firebird with "8082" gives 3050. Any other value passes
// unchanged and is not validated here.
QString TPadroesConexao::PortaEfetiva(std::uint8_t aTipoBanco, const QString& aPorta) {
    if (aPorta.isEmpty()) {
        return Porta(aTipoBanco);
    }
    if (aTipoBanco == TipoBanco::Firebird && aPorta == QLatin1String("8082")) {
        return QStringLiteral("3050");
    }
    return aPorta;
}
