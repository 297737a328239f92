#pragma once

#include "data/SessaoBanco.h"

#include <QString>

// TB_LOG_VERSAO: one row per release whose update SQL was applied. Every
// operation runs on the session it is given, in the dialect of its database.
class TServiceLogAtualizacao {
public:
    explicit TServiceLogAtualizacao(TSessaoBancoPtr aSessao);

    void doCriaTabelaLog() const;
    // Records aVersao (bound as a parameter) with the database's current
    // timestamp as launch and update date.
    void doInsert(const QString& aVersao) const;
    // True when the base table exists (upper-case name, as the program writes it).
    bool IsTabelaExiste(const QString& aTabela) const;
    // False for an empty version.
    bool IsVersaoExiste(const QString& aVersao) const;

private:
    TSessaoBancoPtr fSessao;
};
