#pragma once

#include "data/RecordSet.h"
#include "data/SessaoBanco.h"

#include <QString>

// Small database operations several parts of the program share, on the
// session it is given; each call uses a query object of its own.
class TServiceGeral {
public:
    explicit TServiceGeral(TSessaoBancoPtr aSessao);

    // Runs the text as a command.
    void doExecSQL(const QString& aSQL) const;
    void doCriaCampoTabela(const QString& aSql) const;
    // Runs the text as a query into aCDS.
    void doOpenConsulta(const QString& aSQL, TRecordSet& aCDS) const;
    // Highest value of an integer column, 0 for an empty table. Table and
    // column are program names (letters, digits, "_"), refused otherwise.
    qlonglong doMaiorValorCampoInteiro(const QString& aTabela, const QString& aCampo) const;
    // Catalogue lookups of the database's dialect; any case is accepted.
    bool IsCampoExisteNaTabela(const QString& aTabela, const QString& aCampo) const;
    bool IsTabelaExiste(const QString& aTabela) const;
    // True when the issuer's CRT is 1 or 4 (Simples Nacional).
    bool IsEmpresaSimplesNacional(int aIdEmpresa) const;

    // Appends a row to aDestino with the values of aOrigem's current record,
    // field by field by name, and leaves it open for editing (not posted).
    static void doClonarRegistro(const TRecordSet& aOrigem, TRecordSet& aDestino);

private:
    iDatasetPtr doNovaConsulta() const { return fSessao->NovaConsulta(); }

    TSessaoBancoPtr fSessao;
};
