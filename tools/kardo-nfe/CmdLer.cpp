// kardo-nfe ler: reads an NF-e (or an NF-e with its protocol) into the document
// tree and writes it again, which shows what the engine understood of a file
// from any emitter. Text is kept exactly as read and a signed document keeps
// its signature block, so a valid document comes back byte for byte.

#include "Comandos.h"

#include "core/Erro.h"
#include "nfe/Arquivos/ArquivosNFe.h"
#include "nfe/Modelo/NFe.h"
#include "nfe/Xml/NFeXmlReader.h"
#include "nfe/Xml/NFeXmlWriter.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

using namespace kardonfe;

const QString kDeclaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// The file's bytes as text: a byte-order mark or the declaration's encoding
// decides; anything else must be valid UTF-8.
QString decodificar(const QByteArray& aBytes, const QString& aArquivo) {
    std::optional<QStringConverter::Encoding> codificacao = QStringConverter::encodingForData(aBytes);
    QString nome;
    if (!codificacao) {
        static const QRegularExpression rx(
            QStringLiteral(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([^"']+)["'])"));
        const QRegularExpressionMatch m = rx.match(QString::fromLatin1(aBytes.left(200)));
        if (m.hasMatch()) {
            nome = m.captured(1);
        }
    }
    QStringDecoder decodificador = codificacao      ? QStringDecoder(*codificacao)
                                   : nome.isEmpty() ? QStringDecoder(QStringConverter::Utf8)
                                                    : QStringDecoder(nome.toLatin1().constData());
    if (!decodificador.isValid()) {
        throw EKardoException(QStringLiteral("Arquivo XML inválido: codificação \"%1\" não suportada em %2")
                                  .arg(nome, aArquivo));
    }
    QString texto = decodificador(aBytes);
    if (decodificador.hasError()) {
        throw EKardoException(QStringLiteral("Arquivo XML inválido: %1 não está na codificação %2")
                                  .arg(aArquivo, nome.isEmpty() ? QStringLiteral("UTF-8") : nome));
    }
    return texto;
}

int executar(const QStringList& aArgs) {
    TArgumentos args;
    QString motivo;
    if (!lerArgumentos(aArgs, {QStringLiteral("-o")}, {}, args, motivo)) {
        return argumentosInvalidos(motivo);
    }
    if (args.posicionais.isEmpty()) {
        return argumentosInvalidos(QStringLiteral("informe o arquivo XML da NF-e"));
    }
    if (args.posicionais.size() > 1) {
        return argumentosInvalidos(QStringLiteral("informe um só arquivo XML"));
    }
    const auto saidaArquivo = args.opcoes.find(QStringLiteral("-o"));
    if (saidaArquivo != args.opcoes.end() && saidaArquivo->second.trimmed().isEmpty()) {
        return argumentosInvalidos(QStringLiteral("informe o arquivo de saída depois de -o"));
    }

    const QString arquivo = args.posicionais.first();
    QFile entrada(arquivo);
    if (!entrada.open(QIODevice::ReadOnly)) {
        throw EKardoException(
            QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(arquivo, entrada.errorString()));
    }
    const QString texto = decodificar(entrada.readAll(), arquivo);

    TNFe nfe;
    TNFeXmlReader(nfe).LerXml(texto);

    TNFeXmlWriter escritor(nfe);
    // Text as read: no accent removal, no space squeezing, line breaks kept.
    escritor.Opcoes.RetirarAcentos = false;
    escritor.Opcoes.RetirarEspacos = false;
    escritor.Opcoes.QuebraLinha = QStringLiteral("\n");
    // Signed stays signed, unsigned stays unsigned.
    escritor.Opcoes.GerarTagAssinatura = TMotorTagAssinatura::taSomenteSeAssinada;
    const QString xml = escritor.GerarXml();
    for (const QString& alerta : escritor.ListaDeAlertas()) {
        erro() << alerta << "\n";
    }
    erro().flush();

    if (saidaArquivo != args.opcoes.end()) {
        doGravarArquivoXml(saidaArquivo->second, kDeclaracao + xml);
    } else {
        saida() << kDeclaracao << xml;
        saida().flush();
    }
    return kSucesso;
}

TRegistroComando registro{"ler", "ARQUIVO.xml [-o SAIDA.xml]",
                          "lê uma NF-e (ou nfeProc) e a grava de novo pelo gerador de XML", &executar};

} // namespace
