/*
 * Recognises a failure on a duplicate primary or unique key by looking for fragments of the
 * message chosen for each database type. The exception overload takes the message out of the error
 * and defers to the text overload. A database type outside the five cases always answers false.
 */
#include "data/ErroChaveDuplicada.h"

#include "core/Erro.h"
#include "data/ConexaoInterfaces.h"
#include "data/TrechoErroBanco.h"

bool IsErroChaveDuplicada(std::uint8_t aTipoBanco, const QString& aMensagem) {
    switch (aTipoBanco) {
    case TipoBanco::Firebird:
        // Any one fragment is enough, so a message carrying only the error number still matches,
        // as does one carrying only the text.
        return IsTextoComTrecho(aMensagem, {"violation of PRIMARY or UNIQUE KEY",
                                            "attempt to store duplicate value", "335544665", "335544349"});
    case TipoBanco::PostgreSQL:
        // The state code is the same whatever language the server answers in.
        return IsTextoComTrecho(aMensagem, {"(23505)", "duplicate key value violates unique constraint"});
    case TipoBanco::MySQL:
        // English, and the Portuguese of a server set to answer in it.
        return IsTextoComTrecho(aMensagem, {"Duplicate entry", "duplicada para a chave"});
    case TipoBanco::SQLite:
        return IsTextoComTrecho(aMensagem, {"UNIQUE constraint failed", "PRIMARY KEY must be unique"});
    case TipoBanco::SQLServer:
        return IsTextoComTrecho(aMensagem,
                                {"Violation of PRIMARY KEY constraint", "Violation of UNIQUE KEY constraint",
                                 "Cannot insert duplicate key"});
    default:
        return false;
    }
}

bool IsErroChaveDuplicada(std::uint8_t aTipoBanco, const std::exception& aErro) {
    return IsErroChaveDuplicada(aTipoBanco, doMensagemDe(aErro));
}
