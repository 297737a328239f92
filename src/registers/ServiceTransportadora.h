#pragma once

#include "data/RecordSet.h"

#include <QString>

// Carriers (TB_TRANSPORTADORA), shared by every issuer. Stateless; runs on the
// shared connection of TdmDados. Searches bind the typed text as parameters.
class TServiceTransportadora {
public:
    // Every column of the carrier plus the city's DESCRICAO and ID_UF (left
    // join on TB_CIDADE), ordered by RAZAO_SOCIAL. A non-empty aTermo keeps
    // the rows whose CNPJ_CPF contains its first 14 characters or whose
    // RAZAO_SOCIAL contains it. ID_TRANSPORTADORA gets the key mark; the city
    // columns get none, so a save never writes them.
    static void doConsultar(const QString& aTermo, TRecordSet& aCDS);
    static void doExcluir(int aId);
};
