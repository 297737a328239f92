// kardo-nfe enviar: signs, validates and sends an NF-e for authorization; on
// authorization or denial writes the NF-e with its protocol (nfeProc).

#include "Comandos.h"
#include "OpcoesCertificado.h"
#include "core/Erro.h"
#include "nfe/MotorNFe.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace kardonfe {
namespace {

int executar(const QStringList& aArgs) {
    TArgumentos args;
    QString motivo;
    // Takes the SEFAZ options plus --lote and -o, which carry values, and --sincrono, a bare flag.
    if (!lerArgumentos(aArgs, opcoesSefaz() << QStringLiteral("--lote") << QStringLiteral("-o"),
                       {QStringLiteral("--sincrono")}, args, motivo)) {
        return argumentosInvalidos(motivo);
    }
    if (args.posicionais.size() != 1) {
        return argumentosInvalidos(QStringLiteral("informe um arquivo XML"));
    }
    // The batch number defaults to "1". A given value must be 1 to 15 ASCII digits, so "007"
    // passes, while "12a" or a 16-digit value is rejected.
    QString lote = QStringLiteral("1");
    if (const auto it = args.opcoes.find(QStringLiteral("--lote")); it != args.opcoes.end()) {
        static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,15}$"));
        if (!digitos.match(it->second).hasMatch()) {
            return argumentosInvalidos(QStringLiteral("--lote deve ter de 1 a 15 dígitos"));
        }
        lote = it->second;
    }
    const QString arquivo = args.posicionais.first();
    QString destino = arquivo;
    if (const auto it = args.opcoes.find(QStringLiteral("-o")); it != args.opcoes.end()) {
        destino = it->second;
    } else {
        // Without -o the output sits beside the input: "notas/x.xml" becomes
        // "notas/x-procNFe.xml". completeBaseName drops only the last suffix, so "a.b.xml" gives
        // "a.b-procNFe.xml".
        destino = QFileInfo(arquivo).path() + QLatin1Char('/') + QFileInfo(arquivo).completeBaseName() +
                  QStringLiteral("-procNFe.xml");
    }
    TMotorNFe motor;
    motivo = configurarMotor(args, motor);
    if (!motivo.isEmpty()) {
        return argumentosInvalidos(motivo);
    }
    if (!QFileInfo(arquivo).isFile()) {
        erro() << "Arquivo: " << arquivo << " não encontrado\n";
        return kRecusa;
    }
    // The file may hold any number of notes. Only exactly one is accepted, and this is checked
    // after loading.
    motor.NotasFiscais().LoadFromFile(arquivo);
    if (motor.NotasFiscais().Count() != 1) {
        erro() << "Informe um arquivo com uma NF-e.\n";
        return kRecusa;
    }
    const bool sincrono = args.opcoes.count(QStringLiteral("--sincrono")) > 0;
    NotaFiscal& nota = motor.NotasFiscais()[0];
    TWebServices& ws = motor.WebServices();
    QString falha;
    // An exception from Enviar is held rather than rethrown, so whatever status the authority
    // returned is still printed before the failure text.
    try {
        motor.Enviar(lote, false, sincrono);
    } catch (const EKardoException& e) {
        falha = e.Mensagem();
    }
    // The most specific answer wins: first the note's own status with its protocol number, else
    // the batch return, else the sending response with the first protocol it carries, if any.
    if (nota.cStat() > 0) {
        imprimirResultado(nota.cStat(), nota.Msg(), nota.NFe.procNFe.nProt);
    } else if (ws.Retorno().cStat() > 0) {
        imprimirResultado(ws.Retorno().cStat(), ws.Retorno().xMotivo(), {});
    } else if (ws.Enviar().cStat() > 0) {
        imprimirResultado(ws.Enviar().cStat(), ws.Enviar().xMotivo(),
                          ws.Enviar().ProtDFe().isEmpty() ? QString() : ws.Enviar().ProtDFe().first().nProt);
    }
    if (!falha.isEmpty()) {
        erro() << falha << "\n";
        return kRecusa;
    }
    // A denial is final too: its nfeProc is written, and the exit status says not authorized.
    if (!nota.Processada()) {
        return kRecusa;
    }
    // Written whole or not at all.
    QSaveFile saidaXml(destino);
    // The declaration is prepended to the note's XML, and the whole is encoded as UTF-8 to match
    // what the declaration says.
    const QByteArray xml =
        QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + nota.XMLOriginal().toUtf8();
    if (!saidaXml.open(QIODevice::WriteOnly) || saidaXml.write(xml) != xml.size() || !saidaXml.commit()) {
        erro() << "Não foi possível gravar " << destino << ": " << saidaXml.errorString() << "\n";
        return kRecusa;
    }
    // A processed note always has its nfeProc written. Only a confirmed one yields kSucesso; a
    // processed but unconfirmed one exits with kRecusa after the file is saved.
    return nota.Confirmada() ? kSucesso : kRecusa;
}

const TRegistroComando registro{
    "enviar",
    "(--pfx ARQUIVO [--senha S] | --pkcs11 MODULO --serie N [--pin P]) ARQUIVO.xml [--lote N] [--sincrono] "
    "[-o SAIDA.xml] [--uf UF] [--ambiente 1|2] [--servicos ARQ.ini] [--ca ARQ.pem] [--schemas PASTA]",
    "assina, valida e envia uma NF-e para autorização; grava o nfeProc", &executar};

} // namespace
} // namespace kardonfe
