#pragma once

#include <QString>

// TB_LOG_VERSAO: one row per release whose update SQL was applied. Every
// operation runs on the shared connection (TdmDados::Atual().fConexao) in the
// dialect of the configured database type.
class TServiceLogAtualizacao {
public:
    static void doCriaTabelaLog();
    // Records aVersao (bound as a parameter) with the database's current
    // timestamp as launch and update date.
    static void doInsert(const QString& aVersao);
    // True when the base table exists (upper-case name, as the program writes it).
    static bool IsTabelaExiste(const QString& aTabela);
    // False for an empty version.
    static bool IsVersaoExiste(const QString& aVersao);
};
