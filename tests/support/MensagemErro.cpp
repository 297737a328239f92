/*
 * Runs an action and returns the message of the EKardoException it throws; other exception types
 * propagate.
 */
#include "support/MensagemErro.h"

#include "core/Erro.h"

QString mensagemDe(const std::function<void()>& aAcao) {
    try {
        aAcao();
    } catch (const EKardoException& e) {
        return e.Mensagem();
    }
    return QStringLiteral("<nenhum erro>");
}
