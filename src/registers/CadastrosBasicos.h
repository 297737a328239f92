#pragma once

#include "registers/ServiceCadastro.h"

// The code tables registered as they are, each one a descriptor for
// TServiceCadastro. Empty search text: every row.
class TCadastrosBasicos {
public:
    // TB_CFOP, the typed code as key: CFOP equal to the text read as an
    // integer (0 when it is not one) or DESCRICAO containing it; by CFOP.
    static TDescritorCadastro Cfop();
    // TB_NATOPERACAO, numbered highest + 1: DESCRICAO containing the text; by DESCRICAO.
    static TDescritorCadastro NaturezaOperacao();
    // TB_MENSAGEM_ADICIONAL, numbered highest + 1, DESCRICAO (a long text)
    // written by every save that writes: DESCRICAO containing the text; by DESCRICAO.
    static TDescritorCadastro MensagemRodape();
    // TB_UNIDADE, the typed abbreviation as key: ID_UNIDADE containing the
    // first 3 characters of the text or UNIDADE containing it; by UNIDADE.
    static TDescritorCadastro UnidadeMedida();
};
