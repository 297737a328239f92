#pragma once

#include "data/RecordSet.h"

#include <QString>

// Footer messages of the invoice (TB_MENSAGEM_ADICIONAL). Stateless; runs on the
// shared connection of TdmDados.
// Searches bind the typed text as a parameter.
class TServiceMensagemRodape {
public:
    // Rows whose DESCRICAO contains the text, ordered by DESCRICAO; every row for an empty text.
    static void doConsultar(const QString& aTermo, TRecordSet& aCDS);
    // Deletes the message.
    static void doExcluir(int aId);
};
