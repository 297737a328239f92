// kardo-nfe cancelar and cce: one event of an authorized NF-e (cancellation or
// correction letter) sent to the SEFAZ; on registration writes procEventoNFe.

#include "Comandos.h"
#include "OpcoesCertificado.h"
#include "core/Erro.h"
#include "nfe/Chave/ChaveAcesso.h"
#include "nfe/MotorNFe.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace kardonfe {
namespace {

// Returns the value of an option, or an empty string when it was not given, so callers cannot tell
// an absent option from an empty value.
QString valorOpcao(const TArgumentos& aArgs, const char* aNome) {
    const auto it = aArgs.opcoes.find(QString::fromLatin1(aNome));
    return it == aArgs.opcoes.end() ? QString() : it->second;
}

// Sends the one event set up in the engine and reports it; aDestino empty writes the
// processed event with its own name in the working folder.
int enviarEvento(TMotorNFe& aMotor, const QString& aDestino) {
    QString falha;
    try {
        // The argument 1 matches the single event that each caller adds. An exception is held so
        // the authority's answer is still reported.
        aMotor.EnviarEvento(1);
    } catch (const EKardoException& e) {
        falha = e.Mensagem();
    }
    // first() relies on the caller having added at least one event before this call.
    const TInfEventoCollectionItem& item = aMotor.EventoNFe().Evento.first();
    const TRetInfEvento& ret = item.RetInfEvento;
    const TNFeEnvEvento& envio = aMotor.WebServices().EnvEvento();
    // The event's own return takes precedence over the batch status, and only the event's return
    // carries a protocol number.
    if (ret.cStat > 0) {
        imprimirResultado(ret.cStat, ret.xMotivo, ret.nProt);
    } else if (envio.cStat() > 0) {
        imprimirResultado(envio.cStat(), envio.xMotivo());
    }
    if (!falha.isEmpty()) {
        erro() << falha << "\n";
        return kRecusa;
    }
    // A file is written only when IsCStatEventoRegistrado accepts the status and the return holds
    // XML. Any other answer ends with kRecusa and no file.
    if (!IsCStatEventoRegistrado(ret.cStat) || ret.XML.isEmpty()) {
        return kRecusa;
    }
    // The leading "ID" of the event identifier is dropped: "ID123", with working folder "/tmp",
    // gives "/tmp/123-procEventoNFe.xml".
    const QString id =
        item.InfEvento.ID.startsWith(QLatin1String("ID")) ? item.InfEvento.ID.mid(2) : item.InfEvento.ID;
    const QString destino = aDestino.isEmpty() ? QDir::currentPath() + QLatin1Char('/') + id +
                                                     QStringLiteral("-procEventoNFe.xml")
                                               : aDestino;
    QSaveFile arquivo(destino);
    const QByteArray xml = ret.XML.toUtf8();
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(xml) != xml.size() || !arquivo.commit()) {
        erro() << "Não foi possível gravar " << destino << ": " << arquivo.errorString() << "\n";
        return kRecusa;
    }
    return kSucesso;
}

// Common part of both commands: options read, key checked, engine configured.
// Returns -1 to go on, else the exit status.
int prepararEvento(const QStringList& aArgs, const QStringList& aExtras, TArgumentos& aSaida,
                   TMotorNFe& aMotor) {
    QString motivo;
    // Both commands accept the SEFAZ options, their own extras and -o, and no bare flags.
    if (!lerArgumentos(aArgs, opcoesSefaz() << aExtras << QStringLiteral("-o"), {}, aSaida, motivo)) {
        return argumentosInvalidos(motivo);
    }
    if (aSaida.posicionais.size() != 1) {
        return argumentosInvalidos(QStringLiteral("informe a chave de acesso (44 dígitos)"));
    }
    const QString chave = aSaida.posicionais.first();
    if (!IsChaveAcessoValida(chave)) {
        return argumentosInvalidos(QStringLiteral("Chave \"%1\" inválida.").arg(chave));
    }
    motivo = configurarMotor(aSaida, aMotor);
    if (!motivo.isEmpty()) {
        return argumentosInvalidos(motivo);
    }
    // Callers treat any value of 0 or more as the final exit status, so -1 is the signal to
    // continue.
    return -1;
}

int executarCancelar(const QStringList& aArgs) {
    TArgumentos args;
    TMotorNFe motor;
    const int status = prepararEvento(
        aArgs, {QStringLiteral("--justificativa"), QStringLiteral("--protocolo"), QStringLiteral("--nfe")},
        args, motor);
    if (status >= 0) {
        return status;
    }
    const QString chave = args.posicionais.first();
    // An absent justification reads as empty and fails the length check, so it is required. Length
    // is counted after trimming, so 14 characters padded with spaces is still rejected.
    const QString just = valorOpcao(args, "--justificativa").trimmed();
    if (just.size() < 15 || just.size() > 255) {
        return argumentosInvalidos(QStringLiteral("--justificativa deve ter de 15 a 255 caracteres"));
    }
    const QString protocolo = valorOpcao(args, "--protocolo").trimmed();
    static const QRegularExpression quinzeDigitos(QStringLiteral("^[0-9]{15}$"));
    // The pattern is checked only when --protocolo was given. A value with 14 or 16 digits, or
    // with letters, is rejected.
    if (args.opcoes.count(QStringLiteral("--protocolo")) > 0 && !quinzeDigitos.match(protocolo).hasMatch()) {
        return argumentosInvalidos(QStringLiteral("--protocolo deve ter 15 dígitos"));
    }
    const QString nfe = valorOpcao(args, "--nfe");
    // The protocol comes from one of three places: the note file given by --nfe, the --protocolo
    // value, or a query to the authority when neither was given.
    if (!nfe.isEmpty()) {
        if (!QFileInfo(nfe).isFile()) {
            erro() << "Arquivo: " << nfe << " não encontrado\n";
            return kRecusa;
        }
        motor.NotasFiscais().LoadFromFile(nfe);
    } else if (protocolo.isEmpty()) {
        // Without the document, the protocol comes from the authority.
        motor.Consultar(chave);
        const TNFeConsulta& consulta = motor.WebServices().Consulta();
        // The query's own result is not tested; an empty protocol number, whatever its cause,
        // stops the command and asks for --protocolo.
        if (consulta.protNFe().nProt.isEmpty()) {
            if (consulta.cStat() > 0) {
                imprimirResultado(consulta.cStat(), consulta.xMotivo());
            }
            erro() << "Protocolo de autorização da NF-e não encontrado; informe --protocolo.\n";
            return kRecusa;
        }
        motor.NotasFiscais().Clear();
        TInfEvento& e = motor.EventoNFe().Add().InfEvento;
        e.DetEvento.nProt = consulta.protNFe().nProt;
    }
    // The query path has already added the event holding the protocol. The --nfe and --protocolo
    // paths have none yet, so one is added here, and exactly one event is sent.
    if (motor.EventoNFe().Evento.isEmpty()) {
        motor.EventoNFe().Add();
    }
    TInfEvento& e = motor.EventoNFe().Evento.first().InfEvento;
    e.Chave = chave;
    e.TpEvento = TMotorTipoEvento::teCancelamento;
    e.nSeqEvento = 1;
    e.DetEvento.xJust = just;
    // An explicit --protocolo is set last, so it replaces any number the event already held.
    if (!protocolo.isEmpty()) {
        e.DetEvento.nProt = protocolo;
    }
    return enviarEvento(motor, valorOpcao(args, "-o"));
}

int executarCCe(const QStringList& aArgs) {
    TArgumentos args;
    TMotorNFe motor;
    const int status =
        prepararEvento(aArgs, {QStringLiteral("--correcao"), QStringLiteral("--sequencia")}, args, motor);
    if (status >= 0) {
        return status;
    }
    const QString correcao = valorOpcao(args, "--correcao").trimmed();
    // Correction text is measured after trimming and must be 15 to 1000 characters. An absent
    // option counts as empty and is rejected.
    if (correcao.size() < 15 || correcao.size() > 1000) {
        return argumentosInvalidos(QStringLiteral("--correcao deve ter de 15 a 1000 caracteres"));
    }
    int sequencia = 1;
    if (args.opcoes.count(QStringLiteral("--sequencia")) > 0) {
        bool ok = false;
        // The default sequence is 1. A non-number such as "dois" fails toInt and is rejected just
        // like 0 or 21.
        sequencia = valorOpcao(args, "--sequencia").toInt(&ok);
        if (!ok || sequencia < 1 || sequencia > 20) {
            return argumentosInvalidos(QStringLiteral("--sequencia deve ser de 1 a 20"));
        }
    }
    TInfEvento& e = motor.EventoNFe().Add().InfEvento;
    e.Chave = args.posicionais.first();
    e.TpEvento = TMotorTipoEvento::teCCe;
    e.nSeqEvento = sequencia;
    e.DetEvento.xCorrecao = correcao;
    return enviarEvento(motor, valorOpcao(args, "-o"));
}

const TRegistroComando registroCancelar{
    "cancelar",
    "(--pfx ARQUIVO [--senha S] | --pkcs11 MODULO --serie N [--pin P]) CHAVE --justificativa TEXTO "
    "[--protocolo N] [--nfe NOTA.xml] [-o SAIDA.xml] [--uf UF] [--ambiente 1|2] [--servicos ARQ.ini] "
    "[--ca ARQ.pem] [--schemas PASTA]",
    "cancela uma NF-e autorizada; grava o procEventoNFe", &executarCancelar};

const TRegistroComando registroCCe{
    "cce",
    "(--pfx ARQUIVO [--senha S] | --pkcs11 MODULO --serie N [--pin P]) CHAVE --correcao TEXTO "
    "[--sequencia N] [-o SAIDA.xml] [--uf UF] [--ambiente 1|2] [--servicos ARQ.ini] [--ca ARQ.pem] "
    "[--schemas PASTA]",
    "envia uma carta de correção; grava o procEventoNFe", &executarCCe};

} // namespace
} // namespace kardonfe
