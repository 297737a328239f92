// kardo-nfe inutilizar: voids a range of NF-e numbers at the SEFAZ; writes the
// ProcInutNFe when the authority answers 102 (voided) or 563 (already voided).
//
// Here --serie is the NF-e series; the serial number of a token certificate goes
// in --serie-certificado.

#include "Comandos.h"
#include "OpcoesCertificado.h"
#include "core/ContextoAplicacao.h"
#include "core/Erro.h"
#include "nfe/MotorNFe.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace kardonfe {
namespace {

bool lerInteiro(const TArgumentos& aArgs, const char* aNome, int aMinimo, int aMaximo, int& aValor) {
    const auto it = aArgs.opcoes.find(QString::fromLatin1(aNome));
    if (it == aArgs.opcoes.end()) {
        return false;
    }
    bool ok = false;
    aValor = it->second.toInt(&ok);
    return ok && aValor >= aMinimo && aValor <= aMaximo;
}

int executar(const QStringList& aArgs) {
    TArgumentos args;
    QString motivo;
    const QStringList extras{QStringLiteral("--inicio"),
                             QStringLiteral("--fim"),
                             QStringLiteral("--justificativa"),
                             QStringLiteral("--ano"),
                             QStringLiteral("--modelo"),
                             QStringLiteral("--cnpj"),
                             QStringLiteral("--serie-certificado"),
                             QStringLiteral("-o")};
    if (!lerArgumentos(aArgs, opcoesSefaz() << extras, {}, args, motivo)) {
        return argumentosInvalidos(motivo);
    }
    // No positional arguments are accepted; every value comes through options.
    if (!args.posicionais.isEmpty()) {
        return argumentosInvalidos(QStringLiteral("argumento inesperado: %1").arg(args.posicionais.first()));
    }
    int serie = 0;
    int inicio = 0;
    int fim = 0;
    // --serie, --inicio and --fim are required, because lerInteiro fails on an absent option.
    if (!lerInteiro(args, "--serie", 0, 999, serie)) {
        return argumentosInvalidos(QStringLiteral("--serie deve ser um número de 0 a 999"));
    }
    // A single number is allowed, so --inicio 7 --fim 7 voids one number, while --inicio 10 --fim
    // 5 is rejected.
    if (!lerInteiro(args, "--inicio", 1, 999999999, inicio) ||
        !lerInteiro(args, "--fim", 1, 999999999, fim) || fim < inicio) {
        return argumentosInvalidos(QStringLiteral(
            "--inicio e --fim devem ser números de 1 a 999999999, o fim não menor que o início"));
    }
    // The year defaults to the current one from the application context and is replaced only when
    // --ano is given.
    int ano = TContextoAplicacao::Agora().date().year();
    if (args.opcoes.count(QStringLiteral("--ano")) > 0 && !lerInteiro(args, "--ano", 2000, 2099, ano)) {
        return argumentosInvalidos(QStringLiteral("--ano deve ter quatro dígitos (AAAA)"));
    }
    int modelo = 55;
    // The range check admits 55..65 and the second test narrows it further, so 60 passes the first
    // test and fails the second.
    if (args.opcoes.count(QStringLiteral("--modelo")) > 0 &&
        (!lerInteiro(args, "--modelo", 55, 65, modelo) || (modelo != 55 && modelo != 65))) {
        return argumentosInvalidos(QStringLiteral("--modelo deve ser 55 ou 65"));
    }
    // Presence is tested first because operator[] would otherwise insert an empty entry. An absent
    // justification is empty and fails the length check.
    const QString just = args.opcoes.count(QStringLiteral("--justificativa")) > 0
                             ? args.opcoes[QStringLiteral("--justificativa")].trimmed()
                             : QString();
    if (just.size() < 15 || just.size() > 255) {
        return argumentosInvalidos(QStringLiteral("--justificativa deve ter de 15 a 255 caracteres"));
    }
    // The certificate options read --serie as the token's serial number.
    args.opcoes.erase(QStringLiteral("--serie"));
    // --serie-certificado is moved under --serie so configurarMotor sees it. With no such option,
    // the certificate gets no serial number.
    if (const auto it = args.opcoes.find(QStringLiteral("--serie-certificado")); it != args.opcoes.end()) {
        args.opcoes[QStringLiteral("--serie")] = it->second;
        args.opcoes.erase(it);
    }
    TMotorNFe motor;
    motivo = configurarMotor(args, motor);
    if (!motivo.isEmpty()) {
        return argumentosInvalidos(motivo);
    }
    // Without --cnpj, the CNPJ is taken from the certificate, which is why this line comes after
    // configurarMotor.
    QString cnpj = args.opcoes.count(QStringLiteral("--cnpj")) > 0 ? args.opcoes[QStringLiteral("--cnpj")]
                                                                   : motor.SSL().GetCertCNPJ();
    TWebServices& ws = motor.WebServices();
    QString falha;
    try {
        ws.Inutiliza(cnpj, just, ano, modelo, serie, inicio, fim);
    } catch (const EKardoException& e) {
        falha = e.Mensagem();
    }
    const TNFeInutilizacao& inut = ws.Inutilizacao();
    if (inut.cStat() > 0) {
        imprimirResultado(inut.cStat(), inut.xMotivo(), inut.Protocolo());
    }
    // The ProcInutNFe is written whenever the engine produced one, even if an exception was
    // caught, and before that exception is reported.
    if (!inut.XML_ProcInutNFe().isEmpty()) {
        QString destino;
        if (const auto it = args.opcoes.find(QStringLiteral("-o")); it != args.opcoes.end()) {
            destino = it->second;
        } else {
            // The default name keeps only the file-name part of the engine's NomeArquivo and
            // places it in the working folder.
            destino = QDir::currentPath() + QLatin1Char('/') + QFileInfo(inut.NomeArquivo()).fileName();
        }
        QSaveFile arquivo(destino);
        const QByteArray xml = inut.XML_ProcInutNFe().toUtf8();
        if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(xml) != xml.size() || !arquivo.commit()) {
            erro() << "Não foi possível gravar " << destino << ": " << arquivo.errorString() << "\n";
            return kRecusa;
        }
    }
    if (!falha.isEmpty()) {
        erro() << falha << "\n";
        return kRecusa;
    }
    // Only 102 returns kSucesso. A 563 answer still writes the file but exits with kRecusa.
    return inut.cStat() == 102 ? kSucesso : kRecusa;
}

const TRegistroComando registro{
    "inutilizar",
    "(--pfx ARQUIVO [--senha S] | --pkcs11 MODULO --serie-certificado N [--pin P]) --serie S --inicio N "
    "--fim M --justificativa TEXTO [--ano AAAA] [--modelo 55] [--cnpj CNPJ] [-o SAIDA.xml] [--uf UF] "
    "[--ambiente 1|2] [--servicos ARQ.ini] [--ca ARQ.pem] [--schemas PASTA]",
    "inutiliza uma faixa de numeração; grava o ProcInutNFe", &executar};

} // namespace
} // namespace kardonfe
