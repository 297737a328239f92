// kardo-nfe status: asks the state's authoriser whether the service is running.

#include "Comandos.h"
#include "OpcoesCertificado.h"
#include "nfe/MotorNFe.h"

namespace kardonfe {
namespace {

int executar(const QStringList& aArgs) {
    TArgumentos args;
    QString motivo;
    // Only the certificate and web-service options are accepted, and no positional argument.
    if (!lerArgumentos(aArgs, opcoesSefaz(), {}, args, motivo)) {
        return argumentosInvalidos(motivo);
    }
    if (!args.posicionais.isEmpty()) {
        return argumentosInvalidos(QStringLiteral("argumento inesperado: %1").arg(args.posicionais.first()));
    }
    TMotorNFe motor;
    // A problem with the certificate or engine settings exits with status 2 and prints the usage
    // text.
    motivo = configurarMotor(args, motor);
    if (!motivo.isEmpty()) {
        return argumentosInvalidos(motivo);
    }
    TNFeStatusServico& status = motor.WebServices().StatusServico();
    const bool ok = status.Executar();
    // A positive cStat means the service answered, so its code and reason go to standard output.
    // Otherwise the engine's message goes to standard error.
    if (status.cStat() > 0) {
        imprimirResultado(status.cStat(), status.xMotivo());
    } else {
        erro() << status.Msg() << "\n";
    }
    // The exit status follows Executar's result, not the value of cStat.
    return ok ? kSucesso : kRecusa;
}

const TRegistroComando registro{
    "status",
    "(--pfx ARQUIVO [--senha S] | --pkcs11 MODULO --serie N [--pin P]) [--uf UF] [--ambiente 1|2] "
    "[--servicos ARQ.ini] [--ca ARQ.pem] [--schemas PASTA]",
    "consulta o status do serviço de NF-e da SEFAZ", &executar};

} // namespace
} // namespace kardonfe
