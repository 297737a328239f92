#pragma once

// Internal to the signer and the schema validator: only .cpp files include
// this header, so the libxml2 types stay out of the engine's public headers.

#include <QByteArray>
#include <QString>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace kardo::xml {

// Initialises libxml2 once per process and makes every external load refuse
// the network (schemas import each other by relative path only).
void doIniciarLibXml();

// While alive, libxml2's messages to standard error are dropped on this thread
// (the caller reports failures itself); the previous handler comes back after.
class TSilencioLibXml {
public:
    TSilencioLibXml();
    ~TSilencioLibXml();
    TSilencioLibXml(const TSilencioLibXml&) = delete;
    TSilencioLibXml& operator=(const TSilencioLibXml&) = delete;

private:
    xmlGenericErrorFunc fAnterior;
    void* fContextoAnterior;
};

struct TLiberaDoc {
    void operator()(xmlDoc* a) const { xmlFreeDoc(a); }
};
using TDocPtr = std::unique_ptr<xmlDoc, TLiberaDoc>;

// Parses UTF-8 text without network access or entity expansion. On failure
// returns null and fills aErro with the parser's last error ("linha N: …").
TDocPtr doLerDocumento(const QByteArray& aXml, QString& aErro, int* aCodigoErro = nullptr);

// libxml2's strings are unsigned char; BAD_CAST is a C cast.
inline const xmlChar* xc(const char* aTexto) {
    return reinterpret_cast<const xmlChar*>(aTexto);
}

// Local name comparison helper.
inline bool IsNome(const xmlNode* aNo, const char* aNome) {
    return aNo != nullptr && aNo->type == XML_ELEMENT_NODE && xmlStrcmp(aNo->name, xc(aNome)) == 0;
}

} // namespace kardo::xml
