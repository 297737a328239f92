#pragma once

#include "data/RecordSet.h"

#include <QString>

// CFOP codes (TB_CFOP). Stateless; runs on the shared connection of TdmDados.
// Searches bind the typed text as a parameter.
class TServiceCfop {
public:
    // Rows whose CFOP equals the text read as an integer (0 when it is not one)
    // or whose DESCRICAO contains it, ordered by CFOP; every row for an empty text.
    static void doConsultarCfop(const QString& aTermo, TRecordSet& aCDS);
    // Deletes the CFOP; a code still in use is refused by the database.
    static void doExcluiCfop(int aCfop);
};
