#include "nfe/Schema/ValidadorSchema.h"

#include "core/Erro.h"
#include "nfe/Assinatura/LibXmlInterno.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <libxml/xmlschemas.h>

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
    static std::map<QString, std::shared_ptr<TSchemaCompilado>> cache;
    const QString chave = info.absoluteFilePath();
    std::lock_guard<std::mutex> guarda(trava);
    const auto it = cache.find(chave);
    if (it != cache.end()) {
        return it->second;
    }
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
    cache[chave] = schema;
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
