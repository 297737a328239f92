#pragma once

#include "data/RecordSet.h"
#include "data/SessaoBanco.h"

// The tax regime codes (TB_CRT) offered by the issuer register, on the
// session it is given.
class TServiceCrt {
public:
    explicit TServiceCrt(TSessaoBancoPtr aSessao);

    // ID_CRT and DESCRICAO of every row, ordered by ID_CRT.
    void doCarregaCrt(TRecordSet& aCDS) const;

private:
    TSessaoBancoPtr fSessao;
};
