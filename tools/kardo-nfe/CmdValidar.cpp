// kardo-nfe validar: validates a document against the schema of its kind and
// version found in a schema folder (and, for events, each event's detail
// schema when the folder has it).

#include "Comandos.h"
#include "nfe/Schema/SchemaNFe.h"
#include "nfe/Schema/ValidadorSchema.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace kardonfe {
namespace {

struct TDocumento {
    QString raiz;
    QString versao;                         // of the root, or of infNFe for an NF-e
    QList<QPair<QString, QString>> eventos; // tpEvento, detEvento versao
};

TDocumento lerDocumento(const QByteArray& aXml) {
    TDocumento d;
    QXmlStreamReader leitor(aXml);
    QString tpEvento;
    while (!leitor.atEnd()) {
        if (leitor.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const auto nome = leitor.name();
        if (d.raiz.isEmpty()) {
            d.raiz = nome.toString();
            d.versao = leitor.attributes().value(QLatin1String("versao")).toString();
        } else if (nome == QLatin1String("infNFe") && d.raiz == QLatin1String("NFe")) {
            d.versao = leitor.attributes().value(QLatin1String("versao")).toString();
        } else if (nome == QLatin1String("tpEvento")) {
            tpEvento = leitor.readElementText();
        } else if (nome == QLatin1String("detEvento")) {
            d.eventos.append({tpEvento, leitor.attributes().value(QLatin1String("versao")).toString()});
        }
    }
    return d;
}

// The detEvento elements as documents of their own (namespace declared).
QList<QByteArray> detalhesDeEvento(const QByteArray& aXml) {
    QList<QByteArray> lista;
    qsizetype i = 0;
    while ((i = aXml.indexOf("<detEvento", i)) >= 0) {
        const qsizetype fim = aXml.indexOf("</detEvento>", i);
        if (fim < 0) {
            break;
        }
        QByteArray det = aXml.mid(i, fim + 12 - i);
        if (!det.left(det.indexOf('>')).contains("xmlns=")) {
            det.insert(10, " xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
        }
        lista << det;
        i = fim;
    }
    return lista;
}

int executar(const QStringList& aArgs) {
    TArgumentos args;
    QString motivo;
    if (!lerArgumentos(aArgs, {QStringLiteral("--schemas")}, {}, args, motivo)) {
        return argumentosInvalidos(motivo);
    }
    if (args.posicionais.size() != 1) {
        return argumentosInvalidos(QStringLiteral("informe um arquivo XML"));
    }
    const auto pasta = args.opcoes.find(QStringLiteral("--schemas"));
    if (pasta == args.opcoes.end() || !QFileInfo(pasta->second).isDir()) {
        return argumentosInvalidos(QStringLiteral("informe --schemas PASTA (uma pasta existente)"));
    }
    QFile arquivo(args.posicionais.first());
    if (!arquivo.open(QIODevice::ReadOnly)) {
        erro() << "Arquivo: " << arquivo.fileName() << " não encontrado\n";
        return kRecusa;
    }
    const QByteArray xml = arquivo.readAll();
    const TDocumento doc = lerDocumento(xml);
    bool ok = false;
    const double versao = doc.versao.toDouble(&ok);
    if (doc.raiz.isEmpty() || !ok) {
        saida() << "Documento sem elemento raiz ou sem o atributo versao: não há como escolher o Schema.\n";
        return kRecusa;
    }
    const TPastaSchemasNFe schemas(pasta->second);
    // The schema is named after the root element, except for the authorised
    // NF-e ("nfeProc" lives in procNFe_v4.00.xsd).
    const QString nome = doc.raiz == QLatin1String("nfeProc") ? QStringLiteral("procNFe") : doc.raiz;
    QString mensagem;
    if (!TValidadorSchema::doValidarUtf8(xml, schemas.doArquivo(nome, versao), mensagem)) {
        saida() << mensagem << "\n";
        return kRecusa;
    }
    const QList<QByteArray> detalhes = detalhesDeEvento(xml);
    for (qsizetype i = 0; i < doc.eventos.size() && i < detalhes.size(); ++i) {
        const QString schema =
            schemas.doArquivoEvento(doc.eventos[i].first, doc.eventos[i].second.toDouble());
        if (!QFileInfo::exists(schema)) {
            continue; // events without a detail schema in the folder are checked by the envelope only
        }
        if (!TValidadorSchema::doValidarUtf8(detalhes[i], schema, mensagem)) {
            saida() << mensagem << "\n";
            return kRecusa;
        }
    }
    saida() << "OK\n";
    return kSucesso;
}

const TRegistroComando registro{"validar", "--schemas PASTA ARQUIVO.xml",
                                "valida um XML contra o Schema do seu tipo e versão", &executar};

} // namespace
} // namespace kardonfe
