#pragma once

#include "data/RecordSet.h"

#include <QString>

class QSqlQuery;

// INSERT/UPDATE text and parameters generated from the current row of a record
// set, query results copied into record sets, and column totals. Stateless.
//
// Parameters keep the field's value in its own Qt type: dates and date-times
// stay QDate/QDateTime (the drivers bind them as such), blobs stay QByteArray.
class THelperDataSet {
public:
    // Stored, non-null fields of the current row; empty text when there is none.
    // Posts an inserting row first.
    static QString doMontaSQLInsert(const QString& ATabela, TRecordSet& aCDS);
    static void doMontaParametrosInsert(TListaParametros& aParametros, TRecordSet& aCDS);

    // Stored fields that go into the update (doUsaCampoNoUpdate), keyed by the
    // key fields; empty text when nothing changed. Posts an editing row first.
    static QString doMontaSQLUpdate(const QString& ATabela, TRecordSet& aCDS);
    static void doMontaParametrosUpdate(TListaParametros& aParametros, TRecordSet& aCDS);

    // Tag 1: always; blob: when assigned; otherwise when assigned with a value
    // that differs from the original one (null differs from any value).
    static bool doUsaCampoNoUpdate(const TCampo& aCampo);

    static void doCopyDataToClientDataSet(QSqlQuery& ADSOrigem, TRecordSet& ACDS);

    // Sum, maximum, count of non-null values or average of a field over every
    // row; 0 when there is no value to total or the field is not numeric.
    static double doRetornaValorAgreggate(TRecordSet& ClientDataSet, const QString& cField,
                                          TAggregateRetorne Tipo);
};
