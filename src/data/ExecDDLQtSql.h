#pragma once

#include "data/ConexaoInterfaces.h"
#include "data/ExecDDLInterfaces.h"
#include "data/ScriptSql.h"

// Script executor of access layer 0 (Qt SQL): splits the script with
// TScriptSql and runs the statements through one query object on the
// connection's QSqlDatabase.
class TExecDDLQtSql final : public iExecDDL {
public:
    explicit TExecDDLQtSql(iConexaoPtr aConexao);

    static iExecDDLPtr New(const iConexaoPtr& aConexao);

    iExecDDL& doExecInstrucaoDireta(const QString& aSQL, bool aDesconectar) override;
    iExecDDL& doExecInstrucao(const QStringList& aSQL) override;
    QString doPreparaScritpSQL(const QStringList& aSQL) override;

private:
    // Runs the script; failures come back as EKardoException without the
    // step prefix, after the connection was closed.
    void doExecutar(const QString& aScript, bool aDesconectar);

    iConexaoPtr fConexao;
};
