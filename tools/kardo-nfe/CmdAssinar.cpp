// kardo-nfe assinar: signs an NF-e, the events of an envEvento or a voiding
// request (the root element says which) with an A1 or A3 certificate.

#include "Comandos.h"
#include "OpcoesCertificado.h"
#include "core/Erro.h"
#include "nfe/Certificado/DFeSSL.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace kardonfe {
namespace {

// Root element and the first CNPJ (the issuer's, in all three documents).
struct TResumoDocumento {
    // Name of the first start element the reader meets. It stays empty only when the document has
    // no element at all.
    QString raiz;
    QString cnpj;
    QString erro; // the reader's, when there is no root to go by
};

// Reads with a streaming reader and stops at the first CNPJ, so the rest of the document is not
// parsed here. The first start element is always taken as the root, even one named CNPJ, and only
// a later element can fill cnpj.
TResumoDocumento lerResumo(const QByteArray& aXml) {
    TResumoDocumento r;
    QXmlStreamReader leitor(aXml);
    while (!leitor.atEnd()) {
        if (leitor.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (r.raiz.isEmpty()) {
            r.raiz = leitor.name().toString();
        } else if (leitor.name() == QLatin1String("CNPJ")) {
            r.cnpj = leitor.readElementText();
            break;
        }
    }
    // A parse error after the root was found leaves erro empty, so in that case the root name
    // alone decides what executar does.
    if (r.raiz.isEmpty() && leitor.hasError()) {
        r.erro = leitor.errorString();
    }
    return r;
}

// Steps run in a fixed order: arguments, certificate, reading the file, choosing by root, signing,
// then writing. Usage problems go through argumentosInvalidos; file, XML and write problems return
// kRecusa.
int executar(const QStringList& aArgs) {
    TArgumentos args;
    QString motivo;
    if (!lerArgumentos(aArgs,
                       {QStringLiteral("--pfx"), QStringLiteral("--senha"), QStringLiteral("--pkcs11"),
                        QStringLiteral("--serie"), QStringLiteral("--pin"), QStringLiteral("-o")},
                       {}, args, motivo)) {
        return argumentosInvalidos(motivo);
    }
    if (args.posicionais.size() != 1) {
        return argumentosInvalidos(QStringLiteral("informe um arquivo XML"));
    }
    TDFeSSL ssl;
    // motivo is reused here, and an empty text means the certificate was configured.
    motivo = configurarCertificado(args, ssl);
    if (!motivo.isEmpty()) {
        return argumentosInvalidos(motivo);
    }
    QFile arquivo(args.posicionais.first());
    if (!arquivo.open(QIODevice::ReadOnly)) {
        erro() << "Arquivo: " << arquivo.fileName() << " não encontrado\n";
        return kRecusa;
    }
    const QByteArray xml = arquivo.readAll();
    const TResumoDocumento resumo = lerResumo(xml);
    QByteArray docElement;
    QByteArray signedElement;
    // The root picks the element pair handed to the signer; envEvento and a lone evento both sign
    // evento/infEvento, so each event inside an envEvento is matched by name.
    if (resumo.raiz == QLatin1String("NFe")) {
        docElement = "NFe";
        signedElement = "infNFe";
    } else if (resumo.raiz == QLatin1String("envEvento") || resumo.raiz == QLatin1String("evento")) {
        docElement = "evento";
        signedElement = "infEvento";
    } else if (resumo.raiz == QLatin1String("inutNFe")) {
        docElement = "inutNFe";
        signedElement = "infInut";
    } else if (!resumo.erro.isEmpty()) {
        erro() << "Erro: Falha ao interpretar o XML: " << resumo.erro << "\n";
        return kRecusa;
    } else {
        erro() << "Documento não reconhecido (elemento raiz \"" << resumo.raiz
               << "\"): assina-se NFe, envEvento, evento ou inutNFe.\n";
        return kRecusa;
    }
    // Called with the document's first CNPJ, which is empty when the document has none.
    ssl.ValidarCNPJCertificado(resumo.cnpj);
    // The bytes are signed exactly as read from the file, with no re-serialization by lerResumo.
    const QByteArray assinado = ssl.AssinarUtf8(xml, docElement, signedElement);

    const auto it = args.opcoes.find(QStringLiteral("-o"));
    if (it == args.opcoes.end()) {
        // saida() is flushed first so anything it buffered comes out before the signed bytes,
        // which go through a separate QFile on stdout.
        saida().flush();
        QFile out;
        // A failed open or short write returns kRecusa without printing a message.
        if (!out.open(stdout, QIODevice::WriteOnly) || out.write(assinado) != assinado.size()) {
            return kRecusa;
        }
        return kSucesso;
    }
    // Written whole or not at all.
    QSaveFile destino(it->second);
    // QSaveFile writes to a temporary file, and commit replaces the target, so on failure an
    // existing output file is left as it was.
    if (!destino.open(QIODevice::WriteOnly) || destino.write(assinado) != assinado.size() ||
        !destino.commit()) {
        erro() << "Não foi possível gravar " << it->second << ": " << destino.errorString() << "\n";
        return kRecusa;
    }
    return kSucesso;
}

// Ties the command name, usage text, description and entry point together; the options in the
// usage match those accepted by lerArgumentos.
const TRegistroComando registro{
    "assinar",
    "(--pfx ARQUIVO [--senha S] | --pkcs11 MODULO --serie N [--pin P]) ARQUIVO.xml "
    "[-o SAIDA]",
    "assina NF-e, eventos (envEvento) ou inutilização", &executar};

} // namespace
} // namespace kardonfe
