// kardo-nfe certificado: reads an A1 (PFX file) or A3 (PKCS#11 token)
// certificate and prints the data the issuer register shows.

#include "Comandos.h"
#include "OpcoesCertificado.h"
#include "nfe/Certificado/DFeSSL.h"

namespace kardonfe {
namespace {

// Takes the same certificate options as assinar but no -o and no positional argument. It prints
// the certificate data one field per line as "Name: value".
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
    // d refers to data held by ssl, so it is valid only while ssl lives.
    const TDadosCertificado& d = ssl.DadosCertificado();
    // The expiry date is printed as dd/MM/yyyy, and any type other than tpcA3 prints as A1.
    saida() << "NumeroSerie: " << d.NumeroSerie << "\n"
            << "RazaoSocial: " << d.RazaoSocial << "\n"
            << "CNPJ: " << d.CNPJ << "\n"
            << "Certificadora: " << d.Certificadora << "\n"
            << "DataVenc: " << d.DataVenc.toString(QStringLiteral("dd/MM/yyyy")) << "\n"
            << "Tipo: " << (d.Tipo == TSSLTipoCertificado::tpcA3 ? "A3" : "A1") << "\n";
    return kSucesso;
}

// Registers the certificado command with its usage and description.
const TRegistroComando registro{"certificado",
                                "(--pfx ARQUIVO [--senha S] | --pkcs11 MODULO --serie N [--pin P])",
                                "mostra os dados de um certificado A1 ou A3", &executar};

} // namespace
} // namespace kardonfe
