#pragma once

#include "data/RecordSet.h"

#include <QString>

// Natures of operation (TB_NATOPERACAO). Stateless; runs on the shared connection of TdmDados.
// Searches bind the typed text as a parameter.
class TServiceNaturezaOperacao {
public:
    // Rows whose DESCRICAO contains the text, ordered by DESCRICAO; every row for an empty text.
    static void doConsultar(const QString& aTermo, TRecordSet& aCDS);
    // Deletes the nature of operation; one still in use is refused by the database.
    static void doExcluir(int aId);
};
