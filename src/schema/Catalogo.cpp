#include "schema/Catalogo.h"

#include "data/DatasetFactory.h"
#include "data/Dialeto.h"
#include "data/RecordSet.h"
#include "schema/Esquema.h"

#include <memory>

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
    QString Sql;
    QString Nome;
};

TConsultaIndices consultaIndices(std::uint8_t aTipoBanco) {
    switch (TDialeto::Para(aTipoBanco).TipoBanco()) {
    case TipoBanco::Firebird:
        return {QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$RELATION_NAME = :TABELA"),
                QStringLiteral("RDB$INDEX_NAME")};
    case TipoBanco::PostgreSQL:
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
        nomes << indices->Campo(0).AsString().trimmed();
    }
    return nomes;
}

QStringList TCatalogo::doTabelasDoEsquemaExistentes(const iConexaoPtr& aConexao, std::uint8_t aTipoBanco) {
    QStringList existentes;
    for (const auto& t : TEsquema::Tabelas()) {
        if (IsTabelaExiste(aConexao, aTipoBanco, t.Nome)) {
            existentes << QString(t.Nome);
        }
    }
    return existentes;
}
