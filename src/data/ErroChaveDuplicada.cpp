#include "data/ErroChaveDuplicada.h"

#include "core/Erro.h"
#include "data/ConexaoInterfaces.h"

#include <initializer_list>

namespace {

bool contem(const QString& aTexto, std::initializer_list<const char*> aTrechos) {
    for (const char* trecho : aTrechos) {
        if (aTexto.contains(QLatin1String(trecho), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool IsErroChaveDuplicada(std::uint8_t aTipoBanco, const QString& aMensagem) {
    switch (aTipoBanco) {
    case TipoBanco::Firebird:
        return contem(aMensagem, {"violation of PRIMARY or UNIQUE KEY", "attempt to store duplicate value",
                                  "335544665", "335544349"});
    case TipoBanco::PostgreSQL:
        // The state code is the same whatever language the server answers in.
        return contem(aMensagem, {"(23505)", "duplicate key value violates unique constraint"});
    case TipoBanco::MySQL:
        // English, and the Portuguese of a server set to answer in it.
        return contem(aMensagem, {"Duplicate entry", "duplicada para a chave"});
    case TipoBanco::SQLite:
        return contem(aMensagem, {"UNIQUE constraint failed", "PRIMARY KEY must be unique"});
    case TipoBanco::SQLServer:
        return contem(aMensagem, {"Violation of PRIMARY KEY constraint", "Violation of UNIQUE KEY constraint",
                                  "Cannot insert duplicate key"});
    default:
        return false;
    }
}

bool IsErroChaveDuplicada(std::uint8_t aTipoBanco, const std::exception& aErro) {
    return IsErroChaveDuplicada(aTipoBanco, doMensagemDe(aErro));
}
