/*
 * Searches and deletes CFOP codes on the data module's current connection, building each statement
 * on a fresh dataset from the factory. Typed values are bound as parameters and never spliced into
 * the SQL text.
 */
#include "registers/ServiceCfop.h"

#include "data/DataModuleDados.h"
#include "data/DatasetFactory.h"
#include "schema/tabelas/TabelaCfop.h"

namespace {

// "Contains": the wildcards go into the bound value, never into the SQL text.
QString doContem(const QString& aTexto) {
    return QLatin1Char('%') + aTexto + QLatin1Char('%');
}

} // namespace

void TServiceCfop::doConsultarCfop(const QString& aTermo, TRecordSet& aCDS) {
    iDatasetPtr consulta = TFactoryDataset::New();
    consulta->Connection(TdmDados::Atual().fConexao)
        .Select(QStringLiteral("*"))
        .From(QString(TB_CFOP::Tabela));
    // An empty text adds no WHERE at all, so every CFOP row is read.
    if (!aTermo.isEmpty()) {
        consulta->Where(QStringLiteral("(CFOP = :CFOP OR DESCRICAO LIKE :TERMO)"));
        bool numero = false;
        // For example, " 5102 " trims to 5102 and matches that CFOP. "venda" is not a number, so
        // CFOP is compared with 0 and only the LIKE on DESCRICAO can match; the LIKE uses the
        // untrimmed text.
        const int cfop = aTermo.trimmed().toInt(&numero);
        consulta->ParamInteger(QStringLiteral("CFOP"), numero ? cfop : 0)
            .ParamString(QStringLiteral("TERMO"), doContem(aTermo));
    }
    consulta->OrderAsc(QString(TB_CFOP::CFOP)).OpenSQL(&aCDS);
}

void TServiceCfop::doExcluiCfop(int aCfop) {
    TFactoryDataset::New()
        ->Connection(TdmDados::Atual().fConexao)
        .Sql(QStringLiteral("DELETE FROM %1 WHERE %2 = :CHAVE")
                 .arg(QString(TB_CFOP::Tabela), QString(TB_CFOP::CFOP)))
        .ParamInteger(QStringLiteral("CHAVE"), aCfop)
        .ExecSQL();
}
