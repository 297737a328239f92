#pragma once

#include "data/RecordSet.h"
#include "invoices/CalculoItem.h"

// The item row (the columns of TB_NFE_ITEM plus NCM_TEMP, not stored) as the
// calculation reads and writes it.
//
// The retained ST of earlier stages is stored as totals (per-unit amount ×
// quantity, ICMSST_RETVALOR_BASE, ICMSSTRET_RETIDO_ANTERIORMENTE,
// ICMSSTRET_SUBSTITUTO). The per-unit amounts live in three columns that are
// not stored (RetBaseUnitario ... below), which the invoice screen adds to its
// item rows: read when the row has them filled, written back with the totals.
// A row without them takes the per-unit amounts as total ÷ quantity (exact
// to 9 places; with quantity 0 the total itself), both as the row was loaded
// from the database when it was (so a quantity typed since does not count),
// else as they are now. Recomputing with another quantity then scales the
// stored totals; only the per-unit columns keep an amount whose total
// rounded away (0,01 × 0,333).
class TLinhaItem {
public:
    static inline const QString NcmTemp = QStringLiteral("NCM_TEMP");
    static inline const QString RetBaseUnitario = QStringLiteral("ICMSST_RETVALOR_BASE_UNITARIO");
    static inline const QString RetRetidoUnitario = QStringLiteral("ICMSSTRET_RETIDO_UNITARIO");
    static inline const QString RetSubstitutoUnitario = QStringLiteral("ICMSSTRET_SUBSTITUTO_UNITARIO");

    // The current row of aCDS; a column the row does not have reads as 0 / empty.
    static TItemCalculo doLer(const TRecordSet& aCDS);
    // Writes the computed values (and the inputs the calculation may change)
    // into the current row of aCDS, which must be in insert or edit state.
    // Columns the row does not have are skipped.
    static void doGravar(const TItemCalculo& aItem, TRecordSet& aCDS);
};
