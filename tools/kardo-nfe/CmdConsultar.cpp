// kardo-nfe consultar: the situation of an NF-e at the SEFAZ by its access key.

#include "Comandos.h"
#include "OpcoesCertificado.h"
#include "nfe/Chave/ChaveAcesso.h"
#include "nfe/MotorNFe.h"

namespace kardonfe {
namespace {

int executar(const QStringList& aArgs) {
    TArgumentos args;
    QString motivo;
    if (!lerArgumentos(aArgs, opcoesSefaz(), {}, args, motivo)) {
        return argumentosInvalidos(motivo);
    }
    // Exactly one positional argument, the key, is accepted; no key and two keys both get the same
    // message.
    if (args.posicionais.size() != 1) {
        return argumentosInvalidos(QStringLiteral("informe a chave de acesso (44 dígitos)"));
    }
    TMotorNFe motor;
    motivo = configurarMotor(args, motor);
    if (!motivo.isEmpty()) {
        return argumentosInvalidos(motivo);
    }
    const QString chave = args.posicionais.first();
    // The key is checked only after the engine is configured, so a bad certificate option is
    // reported before a bad key.
    if (!IsChaveAcessoValida(chave)) {
        return argumentosInvalidos(QStringLiteral("Chave \"%1\" inválida.").arg(chave));
    }
    const bool ok = motor.Consultar(chave);
    TNFeConsulta& consulta = motor.WebServices().Consulta();
    // A positive cStat means the authority answered; otherwise only the engine's message goes to
    // standard error. The exit status follows the return of Consultar, not cStat.
    if (consulta.cStat() > 0) {
        imprimirResultado(consulta.cStat(), consulta.xMotivo(), consulta.Protocolo());
    } else {
        erro() << consulta.Msg() << "\n";
    }
    return ok ? kSucesso : kRecusa;
}

const TRegistroComando registro{
    "consultar",
    "(--pfx ARQUIVO [--senha S] | --pkcs11 MODULO --serie N [--pin P]) CHAVE [--uf UF] [--ambiente 1|2] "
    "[--servicos ARQ.ini] [--ca ARQ.pem] [--schemas PASTA]",
    "consulta a situação de uma NF-e na SEFAZ pela chave", &executar};

} // namespace
} // namespace kardonfe
