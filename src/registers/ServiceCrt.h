#pragma once

#include "data/RecordSet.h"

// The tax regime codes (TB_CRT) offered by the issuer register.
class TServiceCrt {
public:
    // ID_CRT and DESCRICAO of every row, ordered by ID_CRT.
    static void doCarregaCrt(TRecordSet& aCDS);
};
