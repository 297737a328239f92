#pragma once

#include "data/RecordSet.h"
#include "data/SessaoBanco.h"
#include "registers/TabelaIbpt.h"

#include <functional>

// The IBPT table (TB_IBPT) on the session it is given: search, emptying and
// the replacement of the whole table by the rows of a table file.
class TServiceIbpt {
public:
    explicit TServiceIbpt(TSessaoBancoPtr aSessao);

    // Every column, ordered by DESCRICAO; with a term, only the rows whose
    // description in upper case or whose code contains it. The key columns
    // (ID_CODIGO, EXTIPI, TIPO) get the key mark.
    void doConsultar(const QString& aTermo, TRecordSet& aCDS) const;

    void doLimpaTabela() const;

    // Replaces the whole table by aTabela's rows in one transaction (the
    // caller's, when one is open): the old rows stay until every new one is
    // in, and any failure undoes it all. A table of fewer than kMinimoLinhas
    // rows is refused ("Não existem registros de baixados !") and nothing
    // changes. aProgresso, when given, hears the rows written so far as the
    // inserts go (at least at the end). Returns the rows written.
    using TProgressoCarga = std::function<void(int aGravadas)>;
    int doCarregar(const TTabelaIbpt& aTabela, const TProgressoCarga& aProgresso = {}) const;

    static constexpr int kMinimoLinhas = 1000;

private:
    TSessaoBancoPtr fSessao;
};
