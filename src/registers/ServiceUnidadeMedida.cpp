/*
 * Lists and deletes units of measure through one-off datasets on the TdmDados shared connection.
 * The key ID_UNIDADE is text, so deletion binds a string.
 */
#include "registers/ServiceUnidadeMedida.h"

#include "data/DataModuleDados.h"
#include "data/DatasetFactory.h"
#include "schema/tabelas/TabelaUnidade.h"

namespace {

// "Contains": the wildcards go into the bound value, never into the SQL text.
QString doContem(const QString& aTexto) {
    return QLatin1Char('%') + aTexto + QLatin1Char('%');
}

} // namespace

void TServiceUnidadeMedida::doConsultar(const QString& aTermo, TRecordSet& aCDS) {
    iDatasetPtr consulta = TFactoryDataset::New();
    consulta->Connection(TdmDados::Atual().fConexao)
        .Select(QStringLiteral("*"))
        .From(QString(TB_UNIDADE::Tabela));
    if (!aTermo.isEmpty()) {
        // The parentheses keep the two LIKE tests as one condition. For "Quilograma", :SIGLA is
        // bound as "%Qui%" while :TERMO is "%Quilograma%".
        consulta->Where(QStringLiteral("(ID_UNIDADE LIKE :SIGLA OR UNIDADE LIKE :TERMO)"));
        consulta->ParamString(QStringLiteral("SIGLA"), doContem(aTermo.left(3)))
            .ParamString(QStringLiteral("TERMO"), doContem(aTermo));
    }
    consulta->OrderAsc(QString(TB_UNIDADE::UNIDADE)).OpenSQL(&aCDS);
}

// The abbreviation is bound as :CHAVE as given, with no trimming or case change.
void TServiceUnidadeMedida::doExcluir(const QString& aSigla) {
    TFactoryDataset::New()
        ->Connection(TdmDados::Atual().fConexao)
        .Sql(QStringLiteral("DELETE FROM %1 WHERE %2 = :CHAVE")
                 .arg(QString(TB_UNIDADE::Tabela), QString(TB_UNIDADE::ID_UNIDADE)))
        .ParamString(QStringLiteral("CHAVE"), aSigla)
        .ExecSQL();
}
