/*
 * Answers questions about a database's catalogue: whether tables and indexes exist, and which
 * indexes and foreign keys a table has. Each method builds a fresh dataset on the connection it is
 * given and runs a per-database query, with the table name upper-cased and bound as :TABELA.
 * Catalogue queries are chosen by switching on the dialect of aTipoBanco; any type that is not
 * Firebird, PostgreSQL, MySQL or SQLite falls through to SQL Server. For SQLite, foreign keys have
 * no names, so rows of table.column are matched against the keys in TEsquema.
 */
#include "schema/Catalogo.h"

#include "data/DatasetFactory.h"
#include "data/Dialeto.h"
#include "data/RecordSet.h"
#include "schema/Esquema.h"

#include <memory>

// The name is upper-cased but not trimmed here, unlike the index and key lookups.
bool TCatalogo::IsTabelaExiste(const iConexaoPtr& aConexao, std::uint8_t aTipoBanco, const QString& aTabela) {
    const iDatasetPtr ds = TFactoryDataset::New();
    return ds->Connection(aConexao)
               .Sql(TDialeto::Para(aTipoBanco).SqlTabelaExiste())
               .ParamString(QStringLiteral("TABELA"), aTabela.toUpper())
               .ToCount() > 0;
}

namespace {

// Each database keeps its indexes in a catalogue of its own: the query of a
// table's indexes, and the expression of the index name to compare with
// :INDICE. Firebird keeps unquoted names in upper case (CHAR columns:
// trailing blanks do not count), PostgreSQL in lower case.
struct TConsultaIndices {
    // Ends in a WHERE condition on :TABELA, so IsIndiceExiste can append a further AND clause.
    QString Sql;
    // SQL expression that yields the index name in a form comparable to an upper-cased :INDICE.
    QString Nome;
};

TConsultaIndices consultaIndices(std::uint8_t aTipoBanco) {
    switch (TDialeto::Para(aTipoBanco).TipoBanco()) {
    case TipoBanco::Firebird:
        // Compared without UPPER: Firebird already stores unquoted names in upper case.
        return {QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$RELATION_NAME = :TABELA"),
                QStringLiteral("RDB$INDEX_NAME")};
    case TipoBanco::PostgreSQL:
        // Limited to the schemas on the search path, so a same-named table in another schema is
        // not counted.
        return {QStringLiteral("SELECT indexname FROM pg_indexes WHERE UPPER(tablename) = :TABELA "
                               "AND schemaname = ANY (current_schemas(false))"),
                QStringLiteral("UPPER(indexname)")};
    case TipoBanco::MySQL:
        // One row per column of an index.
        return {QStringLiteral("SELECT DISTINCT INDEX_NAME FROM information_schema.STATISTICS "
                               "WHERE TABLE_SCHEMA = DATABASE() AND UPPER(TABLE_NAME) = :TABELA"),
                QStringLiteral("UPPER(INDEX_NAME)")};
    case TipoBanco::SQLite:
        return {QStringLiteral(
                    "SELECT name FROM sqlite_master WHERE type = 'index' AND UPPER(tbl_name) = :TABELA"),
                QStringLiteral("UPPER(name)")};
    // Falls through to the SQL Server query below.
    default:
        break;
    }
    // SQL Server: TDialeto::Para has refused any other type. A table without
    // a clustered index has a nameless row.
    return {QStringLiteral("SELECT i.name FROM sys.indexes i JOIN sys.tables t ON t.object_id = i.object_id "
                           "WHERE UPPER(t.name) = :TABELA AND i.name IS NOT NULL"),
            QStringLiteral("UPPER(i.name)")};
}

} // namespace

bool TCatalogo::IsIndiceExiste(const iConexaoPtr& aConexao, std::uint8_t aTipoBanco, const QString& aTabela,
                               const QString& aIndice) {
    const TConsultaIndices consulta = consultaIndices(aTipoBanco);
    const iDatasetPtr ds = TFactoryDataset::New();
    // For Firebird this produces "... WHERE RDB$RELATION_NAME = :TABELA AND RDB$INDEX_NAME =
    // :INDICE".
    return ds->Connection(aConexao)
               .Sql(consulta.Sql + QStringLiteral(" AND %1 = :INDICE").arg(consulta.Nome))
               .ParamString(QStringLiteral("TABELA"), aTabela.trimmed().toUpper())
               .ParamString(QStringLiteral("INDICE"), aIndice.trimmed().toUpper())
               .ToCount() > 0;
}

QStringList TCatalogo::doIndicesDaTabela(const iConexaoPtr& aConexao, std::uint8_t aTipoBanco,
                                         const QString& aTabela) {
    const iDatasetPtr ds = TFactoryDataset::New();
    const std::unique_ptr<TRecordSet> indices =
        ds->Connection(aConexao)
            .Sql(consultaIndices(aTipoBanco).Sql)
            .ParamString(QStringLiteral("TABELA"), aTabela.trimmed().toUpper())
            .OpenSQLToCDS();
    QStringList nomes;
    for (indices->First(); !indices->Eof(); indices->Next()) {
        // Trimmed to remove the padding of Firebird CHAR columns; the case is left as the
        // catalogue stores it.
        nomes << indices->Campo(0).AsString().trimmed();
    }
    return nomes;
}

namespace {

QString consultaChavesEstrangeiras(std::uint8_t aTipoBanco) {
    switch (TDialeto::Para(aTipoBanco).TipoBanco()) {
    case TipoBanco::Firebird:
        return QStringLiteral("SELECT RDB$CONSTRAINT_NAME FROM RDB$RELATION_CONSTRAINTS "
                              "WHERE RDB$RELATION_NAME = :TABELA AND RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'");
    case TipoBanco::PostgreSQL:
        return QStringLiteral("SELECT c.conname FROM pg_constraint c JOIN pg_class t ON t.oid = c.conrelid "
                              "JOIN pg_namespace n ON n.oid = t.relnamespace WHERE c.contype = 'f' "
                              "AND UPPER(t.relname) = :TABELA AND n.nspname = ANY (current_schemas(false))");
    case TipoBanco::MySQL:
        return QStringLiteral("SELECT CONSTRAINT_NAME FROM information_schema.TABLE_CONSTRAINTS "
                              "WHERE CONSTRAINT_TYPE = 'FOREIGN KEY' AND TABLE_SCHEMA = DATABASE() "
                              "AND UPPER(TABLE_NAME) = :TABELA");
    case TipoBanco::SQLite:
        // One row per column of each key: the referenced table and the column.
        return QStringLiteral(
            "SELECT UPPER(\"table\") || '.' || UPPER(\"from\") FROM pragma_foreign_key_list(:TABELA)");
    default:
        break;
    }
    // SQL Server: the key's parent table is matched by name.
    return QStringLiteral("SELECT fk.name FROM sys.foreign_keys fk JOIN sys.tables t "
                          "ON t.object_id = fk.parent_object_id WHERE UPPER(t.name) = :TABELA");
}

} // namespace

QStringList TCatalogo::doChavesEstrangeirasDaTabela(const iConexaoPtr& aConexao, std::uint8_t aTipoBanco,
                                                    const QString& aTabela) {
    // The trimmed, upper-cased name serves both as the query parameter and as the schema lookup
    // key.
    const QString tabela = aTabela.trimmed().toUpper();
    const iDatasetPtr ds = TFactoryDataset::New();
    const std::unique_ptr<TRecordSet> linhas = ds->Connection(aConexao)
                                                   .Sql(consultaChavesEstrangeiras(aTipoBanco))
                                                   .ParamString(QStringLiteral("TABELA"), tabela)
                                                   .OpenSQLToCDS();
    QStringList nomes;
    for (linhas->First(); !linhas->Eof(); linhas->Next()) {
        // Upper-cased so the results compare with schema key names.
        nomes << linhas->Campo(0).AsString().trimmed().toUpper();
    }
    if (TDialeto::Para(aTipoBanco).TipoBanco() != TipoBanco::SQLite) {
        return nomes;
    }
    QStringList chaves;
    // A table unknown to TEsquema yields an empty list on SQLite.
    if (const TTabelaEsquema* t = TEsquema::ProcurarTabela(tabela)) {
        for (const auto& k : t->ChavesEstrangeiras) {
            const QString ligacao = QString(k.TabelaReferenciada).toUpper() + QLatin1Char('.') +
                                    QString(k.Colunas.first()).toUpper();
            if (nomes.contains(ligacao)) {
                chaves << QString(k.Nome).toUpper();
            }
        }
    }
    return chaves;
}

QStringList TCatalogo::doTabelasDoEsquemaExistentes(const iConexaoPtr& aConexao, std::uint8_t aTipoBanco) {
    QStringList existentes;
    // One existence query per schema table; the result keeps schema order.
    for (const auto& t : TEsquema::Tabelas()) {
        if (IsTabelaExiste(aConexao, aTipoBanco, t.Nome)) {
            existentes << QString(t.Nome);
        }
    }
    return existentes;
}
