/*
 * Builds the exception with its message and an optional database code, and provides helpers that
 * read either one from any std::exception and that re-raise with a prefix.
 */
#include "core/Erro.h"

// fUtf8 is declared after fMensagem, so it is built from the already moved-in message; what() then
// returns a pointer into this stored copy.
EKardoException::EKardoException(QString aMensagem)
    : fMensagem(std::move(aMensagem)), fUtf8(fMensagem.toUtf8()) {}

EKardoException::EKardoException(QString aMensagem, QString aCodigoBanco)
    : fMensagem(std::move(aMensagem)), fCodigoBanco(std::move(aCodigoBanco)), fUtf8(fMensagem.toUtf8()) {}

QString doMensagemDe(const std::exception& e) {
    if (const auto* k = dynamic_cast<const EKardoException*>(&e)) {
        return k->Mensagem();
    }
    return QString::fromUtf8(e.what());
}

QString doCodigoBancoDe(const std::exception& e) {
    if (const auto* k = dynamic_cast<const EKardoException*>(&e)) {
        return k->CodigoBanco();
    }
    return {};
}

void doRelancarComPrefixo(const QString& aPrefixo, const std::exception& e) {
    throw EKardoException(aPrefixo + doMensagemDe(e), doCodigoBancoDe(e));
}
