#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// Runs a multi-statement script (database updates, bulk loads) on the shared
// connection. Statements run in order and each commits by itself, unless the
// caller has a transaction open on the connection; the first failing
// statement stops the script. Operations returning iExecDDL& return the
// object itself so that calls chain.
class iExecDDL {
public:
    virtual ~iExecDDL() = default;

    // Runs one text (it may hold several statements); the connection is closed
    // at the end only when aDesconectar is true.
    virtual iExecDDL& doExecInstrucaoDireta(const QString& aSQL, bool aDesconectar) = 0;
    // Runs the lines as one script, then closes the connection.
    virtual iExecDDL& doExecInstrucao(const QStringList& aSQL) = 0;
    // The lines joined into one text, each followed by CR LF.
    virtual QString doPreparaScritpSQL(const QStringList& aSQL) = 0;
};

using iExecDDLPtr = std::shared_ptr<iExecDDL>;
