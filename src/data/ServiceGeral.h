#pragma once

#include "RecordSet.h"

#include <QString>

// Small database operations several parts of the program share. Each call
// runs on the shared connection (TdmDados::Atual().fConexao) with a query
// object of its own.
class TServiceGeral {
public:
    // Runs the text as a command.
    static void doExecSQL(const QString& aSQL);
    static void doCriaCampoTabela(const QString& aSql);
    // Runs the text as a query into aCDS.
    static void doOpenConsulta(const QString& aSQL, TRecordSet& aCDS);
    // Highest value of an integer column, 0 for an empty table. Table and
    // column are program names (letters, digits, "_"), refused otherwise.
    static qlonglong doMaiorValorCampoInteiro(const QString& aTabela, const QString& aCampo);
    // Catalogue lookups of the database's dialect; any case is accepted.
    static bool IsCampoExisteNaTabela(const QString& aTabela, const QString& aCampo);
    static bool IsTabelaExiste(const QString& aTabela);
    // Appends a row to aDestino with the values of aOrigem's current record,
    // field by field by name, and leaves it open for editing (not posted).
    static void doClonarRegistro(const TRecordSet& aOrigem, TRecordSet& aDestino);
    // True when the issuer's CRT is 1 or 4 (Simples Nacional).
    static bool IsEmpresaSimplesNacional(int aIdEmpresa);
};
