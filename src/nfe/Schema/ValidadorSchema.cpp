#include "nfe/Schema/ValidadorSchema.h"

#include "core/Erro.h"
#include "nfe/Assinatura/LibXmlInterno.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <libxml/xmlschemas.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

using namespace kardo::xml;

namespace {

QString textoErro(const xmlError* aErro) {
    if (aErro == nullptr) {
        return {};
    }
    return QStringLiteral(" --> %1 - %2")
        .arg(aErro->code)
        .arg(QString::fromUtf8(aErro->message != nullptr ? aErro->message : "").trimmed());
}

void juntarErro(void* aDados, xmlErrorPtr aErro) {
    auto* lista = static_cast<QStringList*>(aDados);
    if (aErro != nullptr && aErro->level >= XML_ERR_ERROR) {
        *lista << textoErro(aErro);
    }
}

struct TSchemaCompilado {
    xmlSchemaPtr schema = nullptr;
    ~TSchemaCompilado() { xmlSchemaFree(schema); }
};

// What tells a schema file changed on disk: contents time, status-change time (a file
// replaced by another keeps neither) and size.
struct TMarcaArquivo {
    QString arquivo;
    QDateTime modificado;
    QDateTime alterado;
    qint64 tamanho = -1;

    static TMarcaArquivo doLer(const QString& aArquivo) {
        const QFileInfo info(aArquivo);
        if (!info.exists()) {
            return {aArquivo, {}, {}, -1};
        }
        return {aArquivo, info.lastModified(), info.metadataChangeTime(), info.size()};
    }
    bool operator==(const TMarcaArquivo&) const = default;
};

// The schema file and the local files it includes or imports, transitively (those next
// to it: nothing is fetched from the network).
QList<TMarcaArquivo> doMarcasDoSchema(const QString& aArquivo) {
    static const QRegularExpression referencia(QStringLiteral(
        "<(?:[A-Za-z_][\\w.-]*:)?(?:include|import|redefine)\\b[^>]*?\\bschemaLocation\\s*=\\s*"
        "[\"']([^\"']+)[\"']"));
    QList<TMarcaArquivo> marcas;
    QStringList pendentes{QFileInfo(aArquivo).absoluteFilePath()};
    QSet<QString> vistos;
    while (!pendentes.isEmpty()) {
        const QString arquivo = pendentes.takeFirst();
        if (vistos.contains(arquivo)) {
            continue;
        }
        vistos.insert(arquivo);
        marcas << TMarcaArquivo::doLer(arquivo);
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString texto = QString::fromUtf8(f.readAll());
        const QDir pasta = QFileInfo(arquivo).absoluteDir();
        for (auto it = referencia.globalMatch(texto); it.hasNext();) {
            const QString local = it.next().captured(1);
            if (!local.contains(QLatin1String("://"))) {
                pendentes << QDir::cleanPath(pasta.absoluteFilePath(local));
            }
        }
    }
    return marcas;
}

bool IsSemMudanca(const QList<TMarcaArquivo>& aMarcas) {
    return std::all_of(aMarcas.cbegin(), aMarcas.cend(),
                       [](const TMarcaArquivo& m) { return TMarcaArquivo::doLer(m.arquivo) == m; });
}

struct TEntradaCache {
    std::shared_ptr<TSchemaCompilado> compilado;
    QList<TMarcaArquivo> marcas;
};

std::shared_ptr<TSchemaCompilado> compilado(const QString& aArquivo) {
    if (aArquivo.trimmed().isEmpty()) {
        throw EKardoException(QStringLiteral("Arquivo de Schema não especificado"));
    }
    const QFileInfo info(aArquivo);
    if (!info.isFile()) {
        throw EKardoException(QStringLiteral("Arquivo \r\n%1\r\nNão encontrado").arg(aArquivo));
    }
    // Compiled schemas are read-only for validation, so threads share them;
    // the lock only covers compiling and the map.
    static std::mutex trava;
    // A schema replaced on disk (the update tool does it) is compiled again; a validation
    // already running keeps the old one alive through its shared pointer.
    static std::map<QString, TEntradaCache> cache;
    const QString chave = info.absoluteFilePath();
    std::lock_guard<std::mutex> guarda(trava);
    const auto it = cache.find(chave);
    if (it != cache.end() && IsSemMudanca(it->second.marcas)) {
        return it->second.compilado;
    }
    // Read before compiling: a change made meanwhile makes the next validation compile again.
    QList<TMarcaArquivo> marcas = doMarcasDoSchema(chave);
    doIniciarLibXml();
    xmlSchemaParserCtxtPtr ctxt = xmlSchemaNewParserCtxt(QFile::encodeName(chave).constData());
    if (ctxt == nullptr) {
        throw EKardoException(QStringLiteral("Erro: Não foi possivel criar um contexto para o Schema") +
                              textoErro(xmlGetLastError()));
    }
    QStringList erros;
    xmlSchemaSetParserStructuredErrors(ctxt, juntarErro, &erros);
    auto schema = std::make_shared<TSchemaCompilado>();
    // Loader errors (a refused network import) come through the per-thread
    // handler, not the schema context: collected with the rest.
    const xmlStructuredErrorFunc handlerAnterior = xmlStructuredError;
    void* contextoAnterior = xmlStructuredErrorContext;
    xmlSetStructuredErrorFunc(&erros, juntarErro);
    schema->schema = xmlSchemaParse(ctxt);
    xmlSetStructuredErrorFunc(contextoAnterior, handlerAnterior);
    xmlSchemaFreeParserCtxt(ctxt);
    if (schema->schema == nullptr) {
        throw EKardoException(QStringLiteral("Erro: Schema inválido") +
                              (erros.isEmpty() ? textoErro(xmlGetLastError()) : erros.last()));
    }
    cache[chave] = TEntradaCache{schema, std::move(marcas)};
    return schema;
}

} // namespace

void TValidadorSchema::doPreparar(const QString& aArquivoSchema) {
    compilado(aArquivoSchema);
}

namespace {

// Errors of the parser while validating as a stream: they reach libxml2's
// per-thread handler, so the list is per thread too.
thread_local QStringList* tErrosLeitura = nullptr;
thread_local int tCodigoLeitura = 0;

void juntarErroLeitura(void*, xmlErrorPtr aErro) {
    if (tErrosLeitura != nullptr && aErro != nullptr && aErro->level >= XML_ERR_ERROR) {
        if (aErro->domain == XML_FROM_SCHEMASV) {
            return; // reported through the validation context
        }
        if (tErrosLeitura->isEmpty()) {
            tCodigoLeitura = aErro->code;
        }
        *tErrosLeitura
            << QStringLiteral("linha %1: %2")
                   .arg(aErro->line)
                   .arg(QString::fromUtf8(aErro->message != nullptr ? aErro->message : "").trimmed());
    }
}

} // namespace

bool TValidadorSchema::doValidarUtf8(const QByteArray& aXml, const QString& aArquivoSchema, QString& aErro) {
    aErro.clear();
    const auto schema = compilado(aArquivoSchema);
    xmlSchemaValidCtxtPtr ctxt = xmlSchemaNewValidCtxt(schema->schema);
    if (ctxt == nullptr) {
        aErro = QStringLiteral("Error: não foi possivel criar um contexto de validação para o Schema") +
                textoErro(xmlGetLastError());
        return false;
    }
    QStringList erros;
    xmlSchemaSetValidStructuredErrors(ctxt, juntarErro, &erros);
    // Validated while parsing, without building the tree: most of the cost of
    // validating a large document is the tree.
    QStringList errosLeitura;
    tErrosLeitura = &errosLeitura;
    tCodigoLeitura = 0;
    // libxml2 keeps this handler per thread.
    const xmlStructuredErrorFunc handlerAnterior = xmlStructuredError;
    void* contextoAnterior = xmlStructuredErrorContext;
    xmlSetStructuredErrorFunc(nullptr, juntarErroLeitura);
    // (A static input buffer misreads the text in this libxml2: copied.)
    xmlParserInputBufferPtr entrada = xmlParserInputBufferCreateMem(
        aXml.constData(), static_cast<int>(aXml.size()), XML_CHAR_ENCODING_UTF8);
    const int r = entrada != nullptr
                      ? xmlSchemaValidateStream(ctxt, entrada, XML_CHAR_ENCODING_UTF8, nullptr, nullptr)
                      : -1;
    xmlSetStructuredErrorFunc(contextoAnterior, handlerAnterior);
    tErrosLeitura = nullptr;
    xmlSchemaFreeValidCtxt(ctxt);
    if (!errosLeitura.isEmpty()) {
        aErro = QStringLiteral("Erro: Falha ao interpretar o XML --> %1 - %2")
                    .arg(tCodigoLeitura)
                    .arg(errosLeitura.first());
        return false;
    }
    if (r == 0) {
        return true;
    }
    aErro = erros.isEmpty() ? QStringLiteral("Erro indefinido, ao validar o Documento com o Schema")
                            : erros.join(QStringLiteral("\r\n"));
    return false;
}

bool TValidadorSchema::doValidar(const QString& aXml, const QString& aArquivoSchema, QString& aErro) {
    return doValidarUtf8(aXml.toUtf8(), aArquivoSchema, aErro);
}
