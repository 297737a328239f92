/*
 * Lists and deletes natures of operation through one-off datasets on the TdmDados shared
 * connection. It keeps no state of its own between calls.
 */
#include "registers/ServiceNaturezaOperacao.h"

#include "data/DataModuleDados.h"
#include "data/DatasetFactory.h"
#include "schema/tabelas/TabelaNatOperacao.h"

namespace {

// "Contains": the wildcards go into the bound value, never into the SQL text.
QString doContem(const QString& aTexto) {
    return QLatin1Char('%') + aTexto + QLatin1Char('%');
}

} // namespace

void TServiceNaturezaOperacao::doConsultar(const QString& aTermo, TRecordSet& aCDS) {
    iDatasetPtr consulta = TFactoryDataset::New();
    consulta->Connection(TdmDados::Atual().fConexao)
        .Select(QStringLiteral("*"))
        .From(QString(TB_NATOPERACAO::Tabela));
    // Without a term the query has no WHERE and returns every nature. With one, for example
    // "venda", :TERMO is bound as "%venda%".
    if (!aTermo.isEmpty()) {
        consulta->Where(QStringLiteral("DESCRICAO LIKE :TERMO"));
        consulta->ParamString(QStringLiteral("TERMO"), doContem(aTermo));
    }
    consulta->OrderAsc(QString(TB_NATOPERACAO::DESCRICAO)).OpenSQL(&aCDS);
}

// The key goes in as the integer parameter :CHAVE. The table and column names come from the
// TB_NATOPERACAO constants.
void TServiceNaturezaOperacao::doExcluir(int aId) {
    TFactoryDataset::New()
        ->Connection(TdmDados::Atual().fConexao)
        .Sql(QStringLiteral("DELETE FROM %1 WHERE %2 = :CHAVE")
                 .arg(QString(TB_NATOPERACAO::Tabela), QString(TB_NATOPERACAO::ID_NATOPERACAO)))
        .ParamInteger(QStringLiteral("CHAVE"), aId)
        .ExecSQL();
}
