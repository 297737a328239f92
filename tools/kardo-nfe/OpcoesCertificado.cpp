#include "OpcoesCertificado.h"

#include "Certificado/DFeSSL.h"

namespace kardonfe {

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

} // namespace kardonfe
