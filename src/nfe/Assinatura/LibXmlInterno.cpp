#include "nfe/Assinatura/LibXmlInterno.h"

#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>

#include <mutex>

namespace kardo::xml {

void doIniciarLibXml() {
    static std::once_flag iniciado;
    std::call_once(iniciado, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
    });
}

namespace {
void descartar(void*, const char*, ...) {}
} // namespace

TSilencioLibXml::TSilencioLibXml() : fAnterior(xmlGenericError), fContextoAnterior(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, descartar);
}

TSilencioLibXml::~TSilencioLibXml() {
    xmlSetGenericErrorFunc(fContextoAnterior, fAnterior);
}

TDocPtr doLerDocumento(const QByteArray& aXml, QString& aErro, int* aCodigoErro) {
    doIniciarLibXml();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (ctxt == nullptr) {
        aErro = QStringLiteral("sem memória para interpretar o XML");
        return nullptr;
    }
    xmlDoc* doc = xmlCtxtReadMemory(ctxt, aXml.constData(), static_cast<int>(aXml.size()), nullptr, "UTF-8",
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr || ctxt->wellFormed == 0) {
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        aErro = e != nullptr && e->message != nullptr
                    ? QStringLiteral("linha %1: %2").arg(e->line).arg(QString::fromUtf8(e->message).trimmed())
                    : QStringLiteral("XML mal formado");
        if (aCodigoErro != nullptr) {
            *aCodigoErro = e != nullptr ? e->code : 0;
        }
        xmlFreeDoc(doc);
        xmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    xmlFreeParserCtxt(ctxt);
    return TDocPtr(doc);
}

} // namespace kardo::xml
