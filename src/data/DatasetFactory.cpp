/*
 * Creates Qt SQL query objects, optionally bound to a connection, whose checks then run
 * immediately.
 */
#include "data/DatasetFactory.h"

#include "data/DatasetQtSql.h"

iDatasetPtr TFactoryDataset::New() {
    return TDatasetQtSql::New();
}

iDatasetPtr TFactoryDataset::New(const iConexaoPtr& aConexao) {
    iDatasetPtr consulta = TDatasetQtSql::New();
    consulta->Connection(aConexao);
    return consulta;
}
