// kardo-nfe certificado: reads an A1 (PFX file) or A3 (PKCS#11 token)
// certificate and prints the data the issuer register shows.

#include "Certificado/DFeSSL.h"
#include "Comandos.h"

namespace kardonfe {
namespace {

// Fills aSSL from --pfx/--senha or --pkcs11/--serie/--pin; "" when right,
// else what is wrong with the arguments.
QString configurarCertificado(const TArgumentos& aArgs, TDFeSSL& aSSL) {
    const auto valor = [&aArgs](const char* aNome) {
        const auto it = aArgs.opcoes.find(QString::fromLatin1(aNome));
        return it == aArgs.opcoes.end() ? QString() : it->second;
    };
    const bool pfx = aArgs.opcoes.count(QStringLiteral("--pfx")) > 0;
    const bool pkcs11 = aArgs.opcoes.count(QStringLiteral("--pkcs11")) > 0;
    if (pfx == pkcs11) {
        return QStringLiteral("informe --pfx ARQUIVO ou --pkcs11 MODULO (um dos dois)");
    }
    aSSL.setSSLLib(TSSLLib::libOpenSSL);
    if (pfx) {
        if (aArgs.opcoes.count(QStringLiteral("--serie")) > 0 ||
            aArgs.opcoes.count(QStringLiteral("--pin")) > 0) {
            return QStringLiteral("--serie e --pin são do certificado em token (--pkcs11)");
        }
        aSSL.setArquivoPFX(valor("--pfx"));
        aSSL.setSenha(valor("--senha"));
        return {};
    }
    if (valor("--serie").isEmpty()) {
        return QStringLiteral("falta a opção --serie");
    }
    if (aArgs.opcoes.count(QStringLiteral("--senha")) > 0) {
        return QStringLiteral("o token usa --pin, não --senha");
    }
    aSSL.setModuloPKCS11(valor("--pkcs11"));
    aSSL.setNumeroSerie(valor("--serie").remove(QLatin1Char(' ')).trimmed().toUpper());
    aSSL.setSenha(valor("--pin"));
    return {};
}

int executar(const QStringList& aArgs) {
    TArgumentos args;
    QString motivo;
    if (!lerArgumentos(aArgs,
                       {QStringLiteral("--pfx"), QStringLiteral("--senha"), QStringLiteral("--pkcs11"),
                        QStringLiteral("--serie"), QStringLiteral("--pin")},
                       {}, args, motivo)) {
        return argumentosInvalidos(motivo);
    }
    if (!args.posicionais.isEmpty()) {
        return argumentosInvalidos(QStringLiteral("argumento inesperado: %1").arg(args.posicionais.first()));
    }
    TDFeSSL ssl;
    motivo = configurarCertificado(args, ssl);
    if (!motivo.isEmpty()) {
        return argumentosInvalidos(motivo);
    }
    const TDadosCertificado& d = ssl.DadosCertificado();
    saida() << "NumeroSerie: " << d.NumeroSerie << "\n"
            << "RazaoSocial: " << d.RazaoSocial << "\n"
            << "CNPJ: " << d.CNPJ << "\n"
            << "Certificadora: " << d.Certificadora << "\n"
            << "DataVenc: " << d.DataVenc.toString(QStringLiteral("dd/MM/yyyy")) << "\n"
            << "Tipo: " << (d.Tipo == TSSLTipoCertificado::tpcA3 ? "A3" : "A1") << "\n";
    return kSucesso;
}

const TRegistroComando registro{"certificado",
                                "(--pfx ARQUIVO [--senha S] | --pkcs11 MODULO --serie N [--pin P])",
                                "mostra os dados de um certificado A1 ou A3", &executar};

} // namespace
} // namespace kardonfe
