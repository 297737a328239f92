#pragma once

#include "data/RecordSet.h"
#include "invoices/CalculoItem.h"

// The item row (the columns of TB_NFE_ITEM plus NCM_TEMP, not stored) as the
// calculation reads and writes it.
//
// The retained ST of earlier stages is stored as totals (per-unit amount ×
// quantity). Reading a row takes the per-unit amounts back as total ÷
// quantity (a quantity of 0 keeps the total as the per-unit amount), so a
// row read, recomputed with another quantity and written again stores the
// per-unit amounts times the new quantity.
class TLinhaItem {
public:
    // The current row of aCDS; a column the row does not have reads as 0 / empty.
    static TItemCalculo doLer(const TRecordSet& aCDS);
    // Writes the computed values (and the inputs the calculation may change)
    // into the current row of aCDS, which must be in insert or edit state.
    // Columns the row does not have are skipped.
    static void doGravar(const TItemCalculo& aItem, TRecordSet& aCDS);
};
