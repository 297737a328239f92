/*
 * Searches and deletes footer messages. Each call builds a fresh dataset from TFactoryDataset on
 * the connection of TdmDados::Atual(), so nothing is kept between calls.
 */
#include "registers/ServiceMensagemRodape.h"

#include "data/DataModuleDados.h"
#include "data/DatasetFactory.h"
#include "schema/tabelas/TabelaMensagemAdicional.h"

namespace {

// "Contains": the wildcards go into the bound value, never into the SQL text.
QString doContem(const QString& aTexto) {
    return QLatin1Char('%') + aTexto + QLatin1Char('%');
}

} // namespace

void TServiceMensagemRodape::doConsultar(const QString& aTermo, TRecordSet& aCDS) {
    iDatasetPtr consulta = TFactoryDataset::New();
    consulta->Connection(TdmDados::Atual().fConexao)
        .Select(QStringLiteral("*"))
        .From(QString(TB_MENSAGEM_ADICIONAL::Tabela));
    // An empty term adds no WHERE clause. Otherwise the term is bound wrapped in %: "frete"
    // becomes "%frete%" and matches any DESCRICAO holding that text anywhere.
    if (!aTermo.isEmpty()) {
        consulta->Where(QStringLiteral("DESCRICAO LIKE :TERMO"));
        consulta->ParamString(QStringLiteral("TERMO"), doContem(aTermo));
    }
    consulta->OrderAsc(QString(TB_MENSAGEM_ADICIONAL::DESCRICAO)).OpenSQL(&aCDS);
}

// Deletes by ID_MENSAGEM bound as :CHAVE. Only the table and key column names are placed into the
// SQL text.
void TServiceMensagemRodape::doExcluir(int aId) {
    TFactoryDataset::New()
        ->Connection(TdmDados::Atual().fConexao)
        .Sql(QStringLiteral("DELETE FROM %1 WHERE %2 = :CHAVE")
                 .arg(QString(TB_MENSAGEM_ADICIONAL::Tabela), QString(TB_MENSAGEM_ADICIONAL::ID_MENSAGEM)))
        .ParamInteger(QStringLiteral("CHAVE"), aId)
        .ExecSQL();
}
