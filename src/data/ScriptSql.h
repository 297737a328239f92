#pragma once

#include <QList>
#include <QString>

// One statement of a script, as written (trimmed), and the line (from 1)
// where its text starts, for error messages.
struct TInstrucaoSql {
    QString Texto;
    int Linha = 0;
};

// Splits a SQL script into statements, in one pass over the text.
//
// The terminator is ";" until a "SET TERM <novo> <atual>" line changes it
// (Firebird scripts need this for procedure and trigger bodies); the SET TERM
// lines themselves are not statements. A terminator inside a quoted string
// ('...' with '' inside), a quoted identifier ("..." or `...`) or a comment
// ("--" to the end of the line, "/* */") does not split. Nothing else is
// interpreted: ":" and "?" stay text. Comments before a statement are not part
// of it; statements with no text are dropped; the last statement needs no
// terminator. A string, identifier or comment left open is an error naming the
// line where it starts.
class TScriptSql {
public:
    static QList<TInstrucaoSql> doDividir(const QString& aScript);
    // Only the texts.
    static QStringList doDividirTextos(const QString& aScript);
};
