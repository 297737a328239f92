#pragma once

#include "registers/ServiceCadastro.h"

// Carriers (TB_TRANSPORTADORA), shared by every issuer, numbered highest + 1.
// The search reads every column of the carrier plus the city's DESCRICAO and
// ID_UF (left join on TB_CIDADE), ordered by RAZAO_SOCIAL; a non-empty text
// keeps the rows whose CNPJ_CPF contains its first 14 characters or whose
// RAZAO_SOCIAL contains it. The city columns are never written by a save.
class TServiceTransportadora final : public TServiceCadastro {
public:
    explicit TServiceTransportadora(TSessaoBancoPtr aSessao);
};
