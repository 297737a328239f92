// kardo-nfe regras: checks an NF-e XML against the SEFAZ rejection rules the
// engine runs before sending, and prints "OK" or the engine's error text as is.
// The settings the rules compare with default to what the document says.

#include "Comandos.h"

#include "core/Erro.h"
#include "nfe/Modelo/NFe.h"
#include "nfe/Regras/ValidarRegras.h"
#include "nfe/Xml/NFeXmlReader.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace {

using namespace kardonfe;

// The file's bytes as text: a byte-order mark or the declaration's encoding
// decides; anything else must be valid UTF-8.
QString lerTexto(const QString& aArquivo) {
    // The file is read whole. If it cannot be opened, this throws EKardoException with Qt's error
    // text; main prints that text and exits with status 1.
    QFile entrada(aArquivo);
    if (!entrada.open(QIODevice::ReadOnly)) {
        throw EKardoException(
            QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(aArquivo, entrada.errorString()));
    }
    const QByteArray bytes = entrada.readAll();
    // Qt looks for an encoding in the leading bytes, such as a byte-order mark. When it finds one,
    // the XML declaration is not consulted.
    std::optional<QStringConverter::Encoding> codificacao = QStringConverter::encodingForData(bytes);
    QString nome;
    if (!codificacao) {
        // Only the first 200 bytes, read as Latin-1, are searched, and the declaration must open
        // the file after optional whitespace. For <?xml version="1.0" encoding="ISO-8859-1"?> the
        // captured name is ISO-8859-1.
        static const QRegularExpression rx(
            QStringLiteral(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([^"']+)["'])"));
        const QRegularExpressionMatch m = rx.match(QString::fromLatin1(bytes.left(200)));
        if (m.hasMatch()) {
            nome = m.captured(1);
        }
    }
    // The encoding is chosen in this order: the detected encoding, then the declared name, then
    // UTF-8 when neither exists.
    QStringDecoder decodificador = codificacao      ? QStringDecoder(*codificacao)
                                   : nome.isEmpty() ? QStringDecoder(QStringConverter::Utf8)
                                                    : QStringDecoder(nome.toLatin1().constData());
    // A declared name that Qt does not know gives an invalid decoder, and the error reports that
    // name.
    if (!decodificador.isValid()) {
        throw EKardoException(QStringLiteral("Arquivo XML inválido: codificação \"%1\" não suportada em %2")
                                  .arg(nome, aArquivo));
    }
    QString texto = decodificador(bytes);
    // Bytes that are not valid in the chosen encoding set the error flag. A Latin-1 file without a
    // declaration therefore fails here as not UTF-8.
    if (decodificador.hasError()) {
        throw EKardoException(QStringLiteral("Arquivo XML inválido: %1 não está na codificação %2")
                                  .arg(aArquivo, nome.isEmpty() ? QStringLiteral("UTF-8") : nome));
    }
    return texto;
}

// AAAA-MM-DDThh:mm:ss with an optional ±hh:mm; without it, the machine's local time.
// Invalid (also a local time skipped by a clock change) gives a null value.
QDateTime lerAgora(const QString& aTexto) {
    static const QRegularExpression rx(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:([+-])(\d{2}):(\d{2}))?$)"));
    // Surrounding whitespace is trimmed. Anything else, such as fractional seconds or a "Z"
    // suffix, fails the match.
    const QRegularExpressionMatch m = rx.match(aTexto.trimmed());
    if (!m.hasMatch()) {
        return {};
    }
    // QDate and QTime reject impossible values that the pattern lets through, such as 2024-02-30
    // or 25:00:00.
    const QDate data(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime hora(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!data.isValid() || !hora.isValid()) {
        return {};
    }
    if (m.captured(7).isEmpty()) {
        const QDateTime local(data, hora, Qt::LocalTime);
        // A time inside a forward clock change does not exist and Qt moves it.
        return local.isValid() && local.time() == hora ? local : QDateTime();
    }
    const int horas = m.captured(8).toInt();
    const int minutos = m.captured(9).toInt();
    // Offsets beyond 14 hours, or with more than 59 minutes, are refused.
    if (horas > 14 || minutos > 59) {
        return {};
    }
    // Example: "-03:00" gives (3*3600 + 0) * -1 = -10800 seconds from UTC.
    const int segundos = (horas * 3600 + minutos * 60) * (m.captured(7) == QLatin1String("-") ? -1 : 1);
    return QDateTime(data, hora, Qt::OffsetFromUTC, segundos);
}

int executar(const QStringList& aArgs) {
    TArgumentos args;
    QString motivo;
    const QStringList aceitas{QStringLiteral("--uf"), QStringLiteral("--ambiente"),
                              QStringLiteral("--tpemis"), QStringLiteral("--agora")};
    if (!lerArgumentos(aArgs, aceitas, {}, args, motivo)) {
        return argumentosInvalidos(motivo);
    }
    if (args.posicionais.isEmpty()) {
        return argumentosInvalidos(QStringLiteral("informe o arquivo XML da NF-e"));
    }
    if (args.posicionais.size() > 1) {
        return argumentosInvalidos(QStringLiteral("informe um só arquivo XML"));
    }
    // Looks up an option and trims its value. An absent option gives nullopt, so the document's
    // own value is used later.
    const auto opcao = [&](const char* aNome) -> std::optional<QString> {
        const auto it = args.opcoes.find(QString::fromLatin1(aNome));
        if (it == args.opcoes.end()) {
            return std::nullopt;
        }
        return it->second.trimmed();
    };

    // Arguments are checked before the file is read, so a typo never waits on a large file.
    std::optional<int> codigoUF;
    if (const auto uf = opcao("--uf")) {
        // Codes 0 and 99 are both refused as not naming a state.
        const int codigo = doCodigoUFRegras(*uf);
        if (codigo == 0 || codigo == 99) {
            return argumentosInvalidos(
                QStringLiteral("UF inválida: \"%1\" (use a sigla de um estado)").arg(*uf));
        }
        codigoUF = codigo;
    }
    std::optional<TMotorTipoAmbiente> ambiente;
    if (const auto texto = opcao("--ambiente")) {
        bool ok = false;
        const int codigo = texto->toInt(&ok);
        // A non-number, or a code that doTpAmbDeCodigo does not map (for example "3"), leaves
        // ambiente empty and is refused.
        ambiente = ok ? doTpAmbDeCodigo(codigo) : std::nullopt;
        if (!ambiente) {
            return argumentosInvalidos(
                QStringLiteral("ambiente inválido: \"%1\" (1 = produção, 2 = homologação)").arg(*texto));
        }
    }
    std::optional<int> tpEmis;
    if (const auto texto = opcao("--tpemis")) {
        bool ok = false;
        const int codigo = texto->toInt(&ok);
        if (!ok || !doTpEmisDeCodigo(codigo)) {
            return argumentosInvalidos(
                QStringLiteral("tipo de emissão inválido: \"%1\" (de 1 a 9)").arg(*texto));
        }
        tpEmis = codigo;
    }
    // Without --agora, the rules are checked against the current local time.
    QDateTime agora = QDateTime::currentDateTime();
    if (const auto texto = opcao("--agora")) {
        agora = lerAgora(*texto);
        if (!agora.isValid()) {
            return argumentosInvalidos(
                QStringLiteral("data e hora inválida em --agora: \"%1\" (use AAAA-MM-DDThh:mm:ss[±hh:mm])")
                    .arg(*texto));
        }
    }

    TNFe nfe;
    // Reading and decoding errors throw and reach main's handler, which exits with status 1.
    TNFeXmlReader(nfe).LerXml(lerTexto(args.posicionais.first()));

    TNFeValidarRegras validador(nfe);
    // The version number is formatted with two decimals, so 4.0 becomes "4.00". Text that
    // doVersaoDFDeTexto does not recognise falls back to ve400.
    validador.VersaoDF =
        doVersaoDFDeTexto(QString::number(nfe.infNFe.Versao, 'f', 2)).value_or(TpcnVersaoDF::ve400);
    validador.CodigoUF = codigoUF.value_or(nfe.Ide.cUF);
    // The state abbreviation is derived from the chosen code, so an --uf override changes both
    // together.
    validador.UF = doSiglaUFRegras(validador.CodigoUF);
    validador.Ambiente = ambiente.value_or(nfe.Ide.tpAmb);
    validador.FormaEmissaoCodigo = tpEmis.value_or(doTpEmisParaCodigo(nfe.Ide.tpEmis));
    // Validar receives agora as its reference time. On failure, Erros() holds the messages, which
    // are printed without an added newline.
    if (validador.Validar(agora)) {
        saida() << "OK\n";
        saida().flush();
        return kSucesso;
    }
    saida() << validador.Erros();
    saida().flush();
    return kRecusa;
}

// A namespace-scope object whose constructor adds "regras" to the registry before main runs.
TRegistroComando registro{
    "regras", "ARQUIVO.xml [--uf UF] [--ambiente 1|2] [--tpemis N] [--agora AAAA-MM-DDThh:mm:ss[±hh:mm]]",
    "confere a NF-e com as regras de negócio da SEFAZ (rejeições) antes do envio", &executar};

} // namespace
