/*
 * Turns parsed command-line options into certificate and engine settings for the sub-commands that
 * sign documents or call SEFAZ services. configurarCertificado requires exactly one of a
 * certificate file or a PKCS#11 token and returns error text rather than throwing. configurarMotor
 * calls it first, then applies state, environment, service table, CA file and schema folder,
 * stopping at the first bad option. opcoesSefaz lists the option names that lerArgumentos must
 * accept for these sub-commands, and imprimirResultado prints a service answer to standard output.
 */
#include "OpcoesCertificado.h"

#include "nfe/Certificado/DFeSSL.h"
#include "nfe/MotorNFe.h"

#include <QFile>
#include <QFileInfo>

namespace kardonfe {

QString configurarCertificado(const TArgumentos& aArgs, TDFeSSL& aSSL) {
    const auto valor = [&aArgs](const char* aNome) {
        const auto it = aArgs.opcoes.find(QString::fromLatin1(aNome));
        return it == aArgs.opcoes.end() ? QString() : it->second;
    };
    const bool pfx = aArgs.opcoes.count(QStringLiteral("--pfx")) > 0;
    const bool pkcs11 = aArgs.opcoes.count(QStringLiteral("--pkcs11")) > 0;
    // Comparing the two flags for equality catches both error cases at once: neither option given,
    // or both given.
    if (pfx == pkcs11) {
        return QStringLiteral("informe --pfx ARQUIVO ou --pkcs11 MODULO (um dos dois)");
    }
    aSSL.setSSLLib(TSSLLib::libOpenSSL);
    if (pfx) {
        // With a certificate file, token-only options are treated as an error rather than ignored.
        if (aArgs.opcoes.count(QStringLiteral("--serie")) > 0 ||
            aArgs.opcoes.count(QStringLiteral("--pin")) > 0) {
            return QStringLiteral("--serie e --pin são do certificado em token (--pkcs11)");
        }
        aSSL.setArquivoPFX(valor("--pfx"));
        aSSL.setSenha(valor("--senha"));
        return {};
    }
    // The token needs a serial number; an empty value counts as missing.
    if (valor("--serie").isEmpty()) {
        return QStringLiteral("falta a opção --serie");
    }
    if (aArgs.opcoes.count(QStringLiteral("--senha")) > 0) {
        return QStringLiteral("o token usa --pin, não --senha");
    }
    aSSL.setModuloPKCS11(valor("--pkcs11"));
    // The serial is normalised, so " 1a 2b " becomes "1A2B".
    aSSL.setNumeroSerie(valor("--serie").remove(QLatin1Char(' ')).trimmed().toUpper());
    // The PIN goes into the same password setting that --senha fills for a certificate file.
    aSSL.setSenha(valor("--pin"));
    return {};
}

QStringList opcoesSefaz() {
    return {QStringLiteral("--pfx"),      QStringLiteral("--senha"),    QStringLiteral("--pkcs11"),
            QStringLiteral("--serie"),    QStringLiteral("--pin"),      QStringLiteral("--uf"),
            QStringLiteral("--ambiente"), QStringLiteral("--servicos"), QStringLiteral("--ca"),
            QStringLiteral("--schemas")};
}

QString configurarMotor(const TArgumentos& aArgs, TMotorNFe& aMotor) {
    const auto opcao = [&aArgs](const char* aNome, QString& aValor) {
        const auto it = aArgs.opcoes.find(QString::fromLatin1(aNome));
        if (it == aArgs.opcoes.end()) {
            return false;
        }
        aValor = it->second;
        return true;
    };
    TConfiguracoesNFe& conf = aMotor.Configuracoes();
    // Turning off saving in all three sections keeps the engine from writing files of its own.
    conf.Arquivos().setSalvar(false);
    conf.Geral().setSalvar(false);
    conf.WebServices().setSalvar(false);

    // The certificate is checked first, so its error is reported before any other option's.
    QString motivo = configurarCertificado(aArgs, aMotor.SSL());
    if (!motivo.isEmpty()) {
        return motivo;
    }
    QString valor;
    if (opcao("--uf", valor)) {
        // The value is trimmed and upper-cased before checking, so " sp" is accepted as SP.
        if (doCodigoDaUF(valor.trimmed().toUpper()) < 0) {
            return QStringLiteral("UF inválida: %1").arg(valor);
        }
        conf.WebServices().setUF(valor.trimmed().toUpper());
    }
    if (opcao("--ambiente", valor)) {
        // The value is compared without trimming, so only the exact texts "1" and "2" pass.
        if (valor != QLatin1String("1") && valor != QLatin1String("2")) {
            return QStringLiteral("--ambiente deve ser 1 (produção) ou 2 (homologação)");
        }
        conf.WebServices().setAmbiente(valor == QLatin1String("1") ? TMotorTipoAmbiente::taProducao
                                                                   : TMotorTipoAmbiente::taHomologacao);
    }
    if (opcao("--servicos", valor)) {
        QFile arquivo(valor);
        if (!QFileInfo(valor).isFile() || !arquivo.open(QIODevice::ReadOnly)) {
            return QStringLiteral("tabela de serviços não encontrada: %1").arg(valor);
        }
        // The whole file, read as UTF-8, becomes the engine's address table text.
        conf.WebServices().setParams(QString::fromUtf8(arquivo.readAll()));
    }
    if (opcao("--ca", valor)) {
        if (!QFileInfo(valor).isFile()) {
            return QStringLiteral("arquivo de autoridades certificadoras não encontrado: %1").arg(valor);
        }
        aMotor.SSL().setArquivoCA(valor);
    }
    if (opcao("--schemas", valor)) {
        if (!QFileInfo(valor).isDir()) {
            return QStringLiteral("pasta de schemas não encontrada: %1").arg(valor);
        }
        conf.Arquivos().setPathSchemas(valor);
    }
    return {};
}

void imprimirResultado(int acStat, const QString& axMotivo, const QString& anProt) {
    saida() << "cStat: " << acStat << "\n"
            << "xMotivo: " << axMotivo << "\n";
    // The nProt line is printed only when a protocol number was given.
    if (!anProt.isEmpty()) {
        saida() << "nProt: " << anProt << "\n";
    }
}

} // namespace kardonfe
