#pragma once

#include "data/DatasetInterfaces.h"

// A new query object of the access layer (Qt SQL), bound to aConexao when given.
class TFactoryDataset {
public:
    static iDatasetPtr New();
    static iDatasetPtr New(const iConexaoPtr& aConexao);
};
