#pragma once

#include "data/RecordSet.h"

#include <QString>

// Units of measure (TB_UNIDADE, keyed by the abbreviation). Stateless; runs on the
// shared connection of TdmDados.
// Searches bind the typed text as a parameter.
class TServiceUnidadeMedida {
public:
    // Rows whose ID_UNIDADE contains the first 3 characters of the text or whose
    // UNIDADE contains the text, ordered by UNIDADE; every row for an empty text.
    static void doConsultar(const QString& aTermo, TRecordSet& aCDS);
    // Deletes the unit; one still in use is refused by the database.
    static void doExcluir(const QString& aSigla);
};
