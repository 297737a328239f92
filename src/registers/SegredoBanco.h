#pragma once

#include "data/RecordSet.h"

#include <QString>
#include <QStringList>

// Secrets kept in database columns (certificate password, SMTP password):
// written protected with the same scheme as the settings file ("KARDO-AES1:"
// prefix), read back in clear. A plain value written by an earlier version is
// read unchanged and protected on its next change.
class TSegredoBanco {
public:
    // The secret columns of TB_EMPRESA.
    static QStringList CamposSegredoEmissor();

    // Protected form of aTexto; empty and already protected texts are kept.
    // aTamanhoMaximo (the column's width, 0 = unknown) refuses a result that
    // would not fit, instead of letting the database cut it.
    static QString doProteger(const QString& aTexto, int aTamanhoMaximo = 0);
    // Clear text of a stored value; raises when a protected value does not open.
    static QString doLer(const QString& aValor);
    static QString doLerSegredo(const TCampo& aCampo);

    // After a load: every row's protected values of aCampos become clear text,
    // taken as the loaded values (so an untouched secret is not rewritten).
    // A value that does not open here stays as stored; doLerSegredo raises
    // on it where it is used.
    static void doRevelarSegredos(TRecordSet& aCDS, const QStringList& aCampos);

    // Before building the INSERT/UPDATE of the current row: secrets typed in
    // clear (new, or changed since the load) are replaced by their protected
    // form. Untouched secrets are left alone.
    static void doProtegerAlterados(TRecordSet& aCDS, const QStringList& aCampos);
};
