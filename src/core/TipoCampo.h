#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Data type of a field or parameter, as far as the logs need to know it.
enum class TTipoCampo {
    tcString,
    tcMemo,
    tcWideString,
    tcWideMemo,
    tcSmallint,
    tcInteger,
    tcWord,
    tcLargeint,
    tcShortint,
    tcBoolean,
    tcFloat,
    tcCurrency,
    tcBCD,
    tcFMTBcd,
    tcExtended,
    tcDate,
    tcDateTime,
    tcTimeStamp,
    tcBlob,
    tcTime,
    tcDesconhecido,
};

// One field of a record or one query parameter handed to the logs.
// A null QVariant is a null value.
struct TValorCampo {
    QString Nome;
    TTipoCampo Tipo = TTipoCampo::tcDesconhecido;
    QVariant Valor;
};

// Text written in place of a secret: fixed length, so it does not tell the
// length of the value.
QString doMascaraSenha();

// True for names that hold secrets ("SENHA" anywhere, any case).
bool IsCampoSenha(const QString& aNome);

// Text of a value in the parameter and field logs (pt-BR formats):
// - text kinds: the text; null is the empty text;
// - integer kinds: decimal integer; boolean: "True"/"False";
// - float kinds: 15 significant digits with the decimal comma;
// - date: dd/MM/yyyy; date-time and time stamp: the date part only;
// - blob: "Campo Blob", null or not;
// - time: hh:mm:ss; unknown: the value as text.
// Null of every non-text, non-blob kind is "Vazio", never a made-up 0,
// False or 30/12/1899. A value that does not fit its kind is written as text.
// Names holding "SENHA" give the mask whatever the value.
QString doTextoValorCampo(const TValorCampo& aCampo);
