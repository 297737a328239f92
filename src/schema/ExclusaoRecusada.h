#pragma once

#include "data/SessaoBanco.h"

#include <QString>
#include <QVariant>

#include <exception>

// A delete the database refused because other rows still reference the row,
// told in the operator's words instead of the driver's.
class TExclusaoRecusada {
public:
    // Generic text for a key of the database that the schema does not describe.
    static inline const QString MensagemGenerica =
        QStringLiteral("Este registro está em uso e não pode ser excluído.");

    // When aErro is the database refusing the delete of the row of aTabela
    // whose primary key (one column) is aChave, because a foreign key still
    // points at it: that key's TChaveEstrangeiraEsquema::MensagemEmUso ("Este
    // cliente possui NF-e e não pode ser excluído."). The key is the one the
    // database names; where it names none (SQLite), the first key of the
    // schema referencing aTabela that has a row pointing at aChave; failing
    // both, MensagemGenerica. Empty when aErro is any other failure.
    static QString doMensagem(const TSessaoBancoPtr& aSessao, const QString& aTabela, const QVariant& aChave,
                              const std::exception& aErro);
};
