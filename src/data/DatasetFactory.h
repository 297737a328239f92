#pragma once

#include "DatasetInterfaces.h"

// A new query object of the process's access layer (TSelecaoBanco::TipoEngine).
class TFactoryDataset {
public:
    static iDatasetPtr New();
};
