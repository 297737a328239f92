/*
 * Creates and checks enveloped XML-DSig signatures, using libxml2 for parsing and C14N and OpenSSL
 * for digests and verification. Signing first tries a streaming path: TCanonicoSAX canonicalises
 * the signed element during parsing, and the Signature is built as text and spliced in before the
 * root's end tag. When that path declines, the document is parsed into a tree, each selected
 * element is signed by assinarElemento, and the tree is serialised again. Verification always
 * works on the tree. The private-key operation itself is supplied by the caller as TFuncaoAssinar.
 */
#include "nfe/Assinatura/AssinadorXml.h"

#include "core/Erro.h"
#include "nfe/Assinatura/LibXmlInterno.h"
#include "nfe/Certificado/OpenSSLInterno.h"

#include <libxml/c14n.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

using namespace kardo::xml;

namespace {

// These URIs are written into every Signature and compared byte for byte during verification. Only
// inclusive C14N 1.0 without comments is accepted as a canonicalisation method.
constexpr const char* kNsDsig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* kC14NComentarios = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments";
constexpr const char* kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

struct TAlgoritmos {
    TSSLDgst dgst;
    const char* assinatura;
    const char* digest;
};

// Maps a digest choice to its signature-method and digest-method URIs. Any value other than
// SHA-256 or SHA-512 falls back to SHA-1, and the returned dgst reflects that fallback, so callers
// hash with the algorithm the URIs name.
TAlgoritmos algoritmosDe(TSSLDgst aDgst) {
    switch (aDgst) {
    case TSSLDgst::dgstSHA256:
        return {TSSLDgst::dgstSHA256, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256",
                "http://www.w3.org/2001/04/xmlenc#sha256"};
    case TSSLDgst::dgstSHA512:
        return {TSSLDgst::dgstSHA512, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512",
                "http://www.w3.org/2001/04/xmlenc#sha512"};
    default:
        return {TSSLDgst::dgstSHA1, "http://www.w3.org/2000/09/xmldsig#rsa-sha1",
                "http://www.w3.org/2000/09/xmldsig#sha1"};
    }
}

// Reverse lookup used by verification: an exact URI match among the three supported digests. When
// it returns false, aDgst is left unchanged.
bool dgstDoDigestMethod(const QByteArray& aUri, TSSLDgst& aDgst) {
    for (const TSSLDgst d : {TSSLDgst::dgstSHA1, TSSLDgst::dgstSHA256, TSSLDgst::dgstSHA512}) {
        if (aUri == algoritmosDe(d).digest) {
            aDgst = d;
            return true;
        }
    }
    return false;
}

// Same lookup for the SignatureMethod URI; only the RSA forms built by algoritmosDe are
// recognised.
bool dgstDoSignatureMethod(const QByteArray& aUri, TSSLDgst& aDgst) {
    for (const TSSLDgst d : {TSSLDgst::dgstSHA1, TSSLDgst::dgstSHA256, TSSLDgst::dgstSHA512}) {
        if (aUri == algoritmosDe(d).assinatura) {
            aDgst = d;
            return true;
        }
    }
    return false;
}

// Which nodes the canonical form covers: the subtree of fRaiz without fExcluir
// (the enveloped Signature, when it sits inside the signed element).
struct TSubarvore {
    const xmlNode* fRaiz;
    const xmlNode* fExcluir;
};

// C14N visibility callback. A namespace node is judged by the element that owns it. Walking up the
// parents, meeting the excluded node first hides the node and meeting the root first shows it.
// Reaching the top without either also hides it. With fExcluir null, the whole subtree of fRaiz is
// visible.
int IsVisivel(void* aDados, xmlNodePtr aNo, xmlNodePtr aPai) {
    const auto* sub = static_cast<const TSubarvore*>(aDados);
    const xmlNode* n = aNo->type == XML_NAMESPACE_DECL ? aPai : aNo;
    for (; n != nullptr; n = n->parent) {
        if (n == sub->fExcluir) {
            return 0;
        }
        if (n == sub->fRaiz) {
            return 1;
        }
    }
    return 0;
}

// Write callback of the output buffer: canonical bytes go straight into the digest. Returning -1
// on a digest failure makes libxml2 stop writing.
int escreverDigest(void* aContexto, const char* aBuffer, int aTamanho) {
    return EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(aContexto), aBuffer,
                            static_cast<std::size_t>(aTamanho)) == 1
               ? aTamanho
               : -1;
}

// The close callback does nothing, because the digest context belongs to the caller of
// xmlOutputBufferCreateIO and is freed there.
int fecharNada(void*) {
    return 0;
}

// Digest of the inclusive canonical form of a subtree, streamed into the hash.
QByteArray digestCanonico(xmlDoc* aDoc, const TSubarvore& aSub, TSSLDgst aDgst) {
    // A failed allocation or init frees the context before throwing (EVP_MD_CTX_free accepts
    // null).
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    if (md == nullptr || EVP_DigestInit_ex(md, kardo::ssl::doDigest(aDgst), nullptr) != 1) {
        EVP_MD_CTX_free(md);
        throw EKardoException(QStringLiteral("Erro ao aplicar transformação C14N"));
    }
    xmlOutputBufferPtr saida = xmlOutputBufferCreateIO(escreverDigest, fecharNada, md, nullptr);
    const int r =
        xmlC14NExecute(aDoc, IsVisivel, const_cast<TSubarvore*>(&aSub), XML_C14N_1_0, nullptr, 0, saida);
    // Closing the buffer flushes any pending bytes into the digest, so EVP_DigestFinal_ex must
    // come after it. A failure in C14N, in the close or in the final step all give the same error.
    const int fim = xmlOutputBufferClose(saida);
    unsigned char resumo[EVP_MAX_MD_SIZE];
    unsigned int tam = 0;
    const bool ok = r >= 0 && fim >= 0 && EVP_DigestFinal_ex(md, resumo, &tam) == 1;
    EVP_MD_CTX_free(md);
    if (!ok) {
        throw EKardoException(QStringLiteral("Erro ao aplicar transformação C14N"));
    }
    return QByteArray(reinterpret_cast<const char*>(resumo), static_cast<qsizetype>(tam));
}

// Prefixes are compared with xmlStrEqual, so two null prefixes (the default namespace) count as
// equal.
bool IsDeclarado(const xmlNode* aNo, const xmlChar* aPrefixo) {
    for (const xmlNs* ns = aNo->nsDef; ns != nullptr; ns = ns->next) {
        if (xmlStrEqual(ns->prefix, aPrefixo) != 0) {
            return true;
        }
    }
    return false;
}

// Canonical form of a small element (SignedInfo): a copy in a document of its
// own carrying every namespace in scope, which is what inclusive C14N of the
// element inside the document gives.
QByteArray canonicoDaCopia(const xmlNode* aElemento) {
    xmlDoc* tmp = xmlNewDoc(xc("1.0"));
    xmlNode* copia = xmlDocCopyNode(const_cast<xmlNode*>(aElemento), tmp, 1);
    if (copia == nullptr) {
        xmlFreeDoc(tmp);
        throw EKardoException(QStringLiteral("Erro ao aplicar transformação C14N"));
    }
    xmlDocSetRootElement(tmp, copia);
    // A copy alone would lose namespaces declared on ancestors, so they are declared again on the
    // copy. The walk starts at the element itself and skips prefixes already present, so the
    // innermost declaration of each prefix wins.
    for (const xmlNode* n = aElemento; n != nullptr && n->type == XML_ELEMENT_NODE; n = n->parent) {
        for (const xmlNs* ns = n->nsDef; ns != nullptr; ns = ns->next) {
            if (!IsDeclarado(copia, ns->prefix)) {
                xmlNewNs(copia, ns->href, ns->prefix);
            }
        }
    }
    // xml:lang, xml:space... of the ancestors are inherited too.
    for (const xmlNode* n = aElemento->parent; n != nullptr && n->type == XML_ELEMENT_NODE; n = n->parent) {
        for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
            if (a->ns != nullptr && xmlStrEqual(a->ns->href, XML_XML_NAMESPACE) != 0 &&
                xmlHasNsProp(copia, a->name, XML_XML_NAMESPACE) == nullptr) {
                // Only xml-namespace attributes the copy does not already have are copied, nearest
                // ancestor first, as inheritance works in inclusive C14N.
                xmlChar* valor = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
                xmlSetNsProp(copia, xmlSearchNsByHref(tmp, copia, XML_XML_NAMESPACE), a->name, valor);
                xmlFree(valor);
            }
        }
    }
    xmlChar* texto = nullptr;
    // The whole temporary document is canonicalised, and it holds only the copied element.
    const int tam = xmlC14NDocDumpMemory(tmp, nullptr, XML_C14N_1_0, nullptr, 0, &texto);
    xmlFreeDoc(tmp);
    if (tam < 0 || texto == nullptr) {
        xmlFree(texto);
        throw EKardoException(QStringLiteral("Erro ao aplicar transformação C14N"));
    }
    QByteArray r(reinterpret_cast<const char*>(texto), tam);
    xmlFree(texto);
    return r;
}

// An element counts as a signature only in the XML-DSig namespace; a Signature element in any
// other namespace is ignored.
bool IsAssinatura(const xmlNode* aNo) {
    return IsNome(aNo, "Signature") && aNo->ns != nullptr && xmlStrEqual(aNo->ns->href, xc(kNsDsig)) != 0;
}

// Searches direct children only and returns the first match. A null parent gives null, which lets
// lookups be chained (KeyInfo/X509Data/X509Certificate) without checks in between.
xmlNode* primeiroFilho(const xmlNode* aPai, const char* aNome) {
    for (xmlNode* n = aPai != nullptr ? aPai->children : nullptr; n != nullptr; n = n->next) {
        if (IsNome(n, aNome)) {
            return n;
        }
    }
    return nullptr;
}

// Depth-first over siblings and their descendants. In signature mode the name is ignored and
// XML-DSig Signature elements are collected; otherwise elements with that local name. A match is
// not searched further down.
void coletar(xmlNode* aNo, const char* aNome, std::vector<xmlNode*>& aLista, bool aSoAssinaturas = false) {
    for (xmlNode* n = aNo; n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (aSoAssinaturas ? IsAssinatura(n) : IsNome(n, aNome)) {
            aLista.push_back(n);
            continue; // documents are not nested inside each other
        }
        coletar(n->children, aNome, aLista, aSoAssinaturas);
    }
}

// A missing attribute and an empty one both give an empty array.
QByteArray propriedade(const xmlNode* aNo, const char* aNome) {
    xmlChar* v = xmlGetProp(aNo, xc(aNome));
    if (v == nullptr) {
        return {};
    }
    QByteArray r(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return r;
}

QByteArray conteudo(const xmlNode* aNo) {
    xmlChar* v = xmlNodeGetContent(aNo);
    if (v == nullptr) {
        return {};
    }
    QByteArray r(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return r;
}

// Adds a child in the given namespace, with an optional Algorithm attribute; every element of the
// tree-path Signature is built through it.
xmlNode* novoFilho(xmlNode* aPai, xmlNs* aNs, const char* aNome, const char* aAlgoritmo = nullptr) {
    xmlNode* n = xmlNewChild(aPai, aNs, xc(aNome), nullptr);
    if (aAlgoritmo != nullptr) {
        xmlNewProp(n, xc("Algorithm"), xc(aAlgoritmo));
    }
    return n;
}

// Declaration at the start of the text (after an optional BOM), and whether
// it declares UTF-8.
struct TDeclaracao {
    QByteArray texto;
    qsizetype fim = 0;
    bool utf8 = false;
};

// Skips a UTF-8 BOM and leading whitespace, then takes the text up to the first "?>". fim is the
// offset just past it, or 0 when there is no declaration, so callers can mid() from it either way.
// utf8 is set only for an explicit utf-8 encoding, in any case.
TDeclaracao lerDeclaracao(const QByteArray& aXml) {
    TDeclaracao d;
    qsizetype i = aXml.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < aXml.size() && (aXml[i] == ' ' || aXml[i] == '\t' || aXml[i] == '\r' || aXml[i] == '\n')) {
        ++i;
    }
    if (aXml.mid(i, 5) != "<?xml") {
        return d;
    }
    const qsizetype f = aXml.indexOf("?>", i);
    if (f < 0) {
        return d;
    }
    d.texto = aXml.mid(i, f + 2 - i);
    d.fim = f + 2;
    static const QRegularExpression reUtf8(QStringLiteral("encoding\\s*=\\s*[\"']utf-8[\"']"),
                                           QRegularExpression::CaseInsensitiveOption);
    d.utf8 = reUtf8.match(QString::fromLatin1(d.texto)).hasMatch();
    return d;
}

// The reference id found in the text itself: the first Id attribute after
// the document element's opening tag, so a broken quote is reported as such.
void conferirAspasDoId(const QByteArray& aXml, const QByteArray& aDocElement) {
    // Finds the first "<name" that is a whole tag name and skips longer names with the same start.
    // For example, with "NFe" a "<NFeX" is passed over.
    qsizetype i = aXml.indexOf("<" + aDocElement);
    while (i >= 0) {
        const qsizetype apos = i + 1 + aDocElement.size();
        if (apos < aXml.size() && (aXml[apos] == '>' || aXml[apos] == ' ' || aXml[apos] == '\t' ||
                                   aXml[apos] == '/' || aXml[apos] == '\r' || aXml[apos] == '\n')) {
            break;
        }
        i = aXml.indexOf("<" + aDocElement, apos);
    }
    if (i < 0) {
        return; // reported as a missing root later
    }
    // Only " Id=" preceded by a space is recognised. The character right after the '=' must be a
    // quote, otherwise the opening-quote error is thrown.
    const qsizetype id = aXml.indexOf(" Id=", i);
    if (id < 0) {
        return;
    }
    const qsizetype aspas = id + 4;
    if (aspas >= aXml.size() || (aXml[aspas] != '"' && aXml[aspas] != '\'')) {
        throw EKardoException(QStringLiteral("Não encontrei inicio do URI: aspas inicial"));
    }
    // The closing quote must match the opening one and come before the next '>'; otherwise the
    // value is reported as unterminated.
    const qsizetype fim = aXml.indexOf(aXml[aspas], aspas + 1);
    const qsizetype fimTag = aXml.indexOf('>', aspas + 1);
    if (fim < 0 || (fimTag >= 0 && fimTag < fim)) {
        throw EKardoException(QStringLiteral("Não encontrei inicio do URI: aspas final"));
    }
}

// Tree-path signing of one document element. The digest covers aAssinado with nothing excluded,
// because the new Signature is added beside it under aDocElemento and not inside it. SignedInfo is
// then built, canonicalised from a copy and passed to aAssinar.
void assinarElemento(xmlDoc* aDoc, xmlNode* aDocElemento, xmlNode* aAssinado, const QByteArray& aId,
                     TSSLDgst aDgst, const QByteArray& aCertificado,
                     const TAssinadorXml::TFuncaoAssinar& aAssinar) {
    // An earlier signature goes first: signing twice leaves one.
    for (xmlNode* n = aDocElemento->children; n != nullptr;) {
        xmlNode* proximo = n->next;
        if (IsAssinatura(n)) {
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        }
        n = proximo;
    }
    const TAlgoritmos alg = algoritmosDe(aDgst);
    // Computed before the new Signature node exists and after earlier ones were removed, so the
    // digest depends on neither.
    const QByteArray digest = digestCanonico(aDoc, TSubarvore{aAssinado, nullptr}, alg.dgst).toBase64();

    xmlNode* assinatura = xmlNewChild(aDocElemento, nullptr, xc("Signature"), nullptr);
    // Signature takes no prefix. The XML-DSig namespace is declared on it as the default, and
    // every child created with ns inherits it.
    xmlNs* ns = xmlNewNs(assinatura, xc(kNsDsig), nullptr);
    xmlSetNs(assinatura, ns);
    xmlNode* signedInfo = novoFilho(assinatura, ns, "SignedInfo");
    novoFilho(signedInfo, ns, "CanonicalizationMethod", kC14N);
    novoFilho(signedInfo, ns, "SignatureMethod", alg.assinatura);
    xmlNode* referencia = novoFilho(signedInfo, ns, "Reference");
    // The reference is a same-document fragment: "#" followed by the signed element's Id.
    xmlNewProp(referencia, xc("URI"), xc(("#" + aId).constData()));
    xmlNode* transformacoes = novoFilho(referencia, ns, "Transforms");
    novoFilho(transformacoes, ns, "Transform", kEnveloped);
    novoFilho(transformacoes, ns, "Transform", kC14N);
    novoFilho(referencia, ns, "DigestMethod", alg.digest);
    xmlNode* digestValue = novoFilho(referencia, ns, "DigestValue");
    xmlNode* signatureValue = novoFilho(assinatura, ns, "SignatureValue");
    xmlNode* x509 =
        novoFilho(novoFilho(novoFilho(assinatura, ns, "KeyInfo"), ns, "X509Data"), ns, "X509Certificate");
    if (signedInfo == nullptr || signatureValue == nullptr || x509 == nullptr || digestValue == nullptr) {
        throw EKardoException(QStringLiteral("Erro: Falha ao localizar o nó de Assinatura"));
    }
    // DigestValue must be filled before SignedInfo is canonicalised, because it is part of what
    // the signature value covers.
    xmlNodeSetContent(digestValue, xc(digest.constData()));
    const QByteArray valor = aAssinar(canonicoDaCopia(signedInfo), alg.dgst).toBase64();
    xmlNodeSetContent(signatureValue, xc(valor.constData()));
    // X509Certificate receives the caller's base64 certificate text unchanged.
    xmlNodeSetContent(x509, xc(aCertificado.constData()));
}

// Attribute value as Canonical XML writes it (also valid in a document).
QByteArray escaparAtributo(const QByteArray& aValor) {
    // Escapes the way Canonical XML does for attribute values: '>' stays literal, while tab, LF
    // and CR become character references. The same text is therefore byte-identical in the
    // canonical SignedInfo and in the document.
    QByteArray r;
    r.reserve(aValor.size());
    for (const char c : aValor) {
        switch (c) {
        case '&':
            r += "&amp;";
            break;
        case '<':
            r += "&lt;";
            break;
        case '"':
            r += "&quot;";
            break;
        case '\t':
            r += "&#x9;";
            break;
        case '\n':
            r += "&#xA;";
            break;
        case '\r':
            r += "&#xD;";
            break;
        default:
            r += c;
        }
    }
    return r;
}

// SignedInfo as text, empty elements written out in full (canonical form) or
// self-closed (as the document carries them).
QByteArray textoSignedInfo(const TAlgoritmos& aAlg, const QByteArray& aUri, const QByteArray& aDigest,
                           const QByteArray& aDeclaracoes, bool aCanonico) {
    // The canonical form writes empty elements as start and end pairs. The document copy uses
    // self-closing tags, which parse to the same tree and so canonicalise to the same bytes.
    const auto vazio = [aCanonico](const char* aNome, const char* aAlgoritmo) {
        const QByteArray abre = QByteArray("<") + aNome + " Algorithm=\"" + aAlgoritmo + "\"";
        return aCanonico ? abre + "></" + aNome + ">" : abre + "/>";
    };
    // The element order, the attribute order and the single Algorithm and URI attributes here must
    // equal what C14N of the tree-path SignedInfo produces, since the signature value is computed
    // over this text.
    return "<SignedInfo" + aDeclaracoes + ">" + vazio("CanonicalizationMethod", kC14N) +
           vazio("SignatureMethod", aAlg.assinatura) + "<Reference URI=\"" + aUri + "\"><Transforms>" +
           vazio("Transform", kEnveloped) + vazio("Transform", kC14N) + "</Transforms>" +
           vazio("DigestMethod", aAlg.digest) + "<DigestValue>" + aDigest +
           "</DigestValue></Reference></SignedInfo>";
}

// The signature as text, ready to go before the document element's end tag.
// Its SignedInfo is canonicalised without building it: the namespaces in
// scope are the XML-DSig default plus the prefixed ones declared above
// (aPrefixados: prefix -> URI, in prefix order as C14N sorts them).
QByteArray textoAssinatura(const QByteArray& aDigestBase64, const QByteArray& aId,
                           const std::map<QByteArray, QByteArray>& aPrefixados, const TAlgoritmos& aAlg,
                           const QByteArray& aCertificado, const TAssinadorXml::TFuncaoAssinar& aAssinar) {
    // The canonical SignedInfo carries the XML-DSig default namespace and every prefixed namespace
    // of the root, as inclusive C14N of an element inside Signature would. The map iterates by
    // prefix, which is C14N's order after the default declaration.
    QByteArray declaracoes = QByteArray(" xmlns=\"") + kNsDsig + "\"";
    for (const auto& [prefixo, uri] : aPrefixados) {
        declaracoes += " xmlns:" + prefixo + "=\"" + escaparAtributo(uri) + "\"";
    }
    const QByteArray uri = escaparAtributo("#" + aId);
    // Only the canonical text is signed. The SignedInfo placed in the document omits the
    // declarations because it inherits them where it sits.
    const QByteArray valor =
        aAssinar(textoSignedInfo(aAlg, uri, aDigestBase64, declaracoes, true), aAlg.dgst).toBase64();
    // The Signature tag declares only the default namespace; the root's prefixed namespaces are
    // already in scope there.
    return QByteArray("<Signature xmlns=\"") + kNsDsig + "\">" +
           textoSignedInfo(aAlg, uri, aDigestBase64, {}, false) + "<SignatureValue>" + valor +
           "</SignatureValue><KeyInfo><X509Data><X509Certificate>" + aCertificado +
           "</X509Certificate></X509Data></KeyInfo></Signature>";
}

// Inclusive Canonical XML 1.0 of the signed element straight from the
// parser's events, into the digest: no tree is built, which for large
// documents is most of the cost of signing. It covers what NF-e documents
// are (no DTD, the signed element a child of the root); anything else is
// left to the tree-based path (fUsavel false).
class TCanonicoSAX {
public:
    // The digest context is created up front. A failed allocation or init only clears fUsavel, so
    // Executar returns false and the tree path runs.
    TCanonicoSAX(const QByteArray& aDocElement, const QByteArray& aSignedElement, const EVP_MD* aMD)
        : fDocElement(aDocElement), fSignedElement(aSignedElement), fMD(EVP_MD_CTX_new()) {
        fLote.resize(static_cast<std::size_t>(kLote));
        fUsavel = fMD != nullptr && EVP_DigestInit_ex(fMD, aMD, nullptr) == 1;
    }
    ~TCanonicoSAX() { EVP_MD_CTX_free(fMD); }
    TCanonicoSAX(const TCanonicoSAX&) = delete;
    TCanonicoSAX& operator=(const TCanonicoSAX&) = delete;

    // Parses aXml; true when the signed element was found and canonicalised
    // and the document can take its signature by text.
    bool Executar(const QByteArray& aXml) {
        if (!fUsavel) {
            return false;
        }
        // Only the callbacks set here are called; the rest stay null and those events are dropped.
        // The SAX2 magic value selects the namespace-aware startElementNs and endElementNs
        // callbacks.
        xmlSAXHandler sax{};
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &inicio;
        sax.endElementNs = &fim;
        sax.characters = &texto;
        sax.ignorableWhitespace = &texto;
        sax.cdataBlock = &texto;
        sax.processingInstruction = &instrucao;
        sax.internalSubset = &dtd;
        sax.serror = &erro;
        xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(aXml.constData(), static_cast<int>(aXml.size()));
        if (ctxt == nullptr) {
            return false;
        }
        // The context's own handler is put back before xmlFreeParserCtxt, which frees ctxt->sax,
        // because the handler used during parsing lives on this stack frame.
        xmlSAXHandlerPtr original = ctxt->sax;
        ctxt->sax = &sax;
        ctxt->userData = this;
        fCtxt = ctxt;
        // Entities replaced: attribute values then arrive decoded. No DTD is
        // let through (see dtd()), so only the predefined ones exist.
        xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        xmlParseDocument(ctxt);
        const bool bemFormado = ctxt->wellFormed != 0;
        ctxt->sax = original;
        xmlFreeParserCtxt(ctxt);
        fCtxt = nullptr;
        // Any of these rejects the fast path: malformed input, a DTD or xml: attribute, zero or
        // several signed elements, an existing Signature among the root's children, a root with
        // another name, or a signed element without an Id.
        if (!bemFormado || !fUsavel || fAssinados != 1 || fJaAssinado || !fRaizEhDocumento || fId.isEmpty()) {
            return false;
        }
        // Bytes still waiting in the batch buffer go into the digest before it is finalised.
        descarregar();
        unsigned char resumo[EVP_MAX_MD_SIZE];
        unsigned int tam = 0;
        if (EVP_DigestFinal_ex(fMD, resumo, &tam) != 1) {
            return false;
        }
        fDigest = QByteArray(reinterpret_cast<const char*>(resumo), static_cast<qsizetype>(tam));
        return true;
    }

    const QByteArray& Digest() const { return fDigest; }
    const QByteArray& Id() const { return fId; }
    const QByteArray& NomeRaiz() const { return fNomeRaiz; }
    // Prefixed namespaces declared on the root (none above it).
    std::map<QByteArray, QByteArray> PrefixadosDaRaiz() const { return fPrefixadosDaRaiz; }

private:
    static constexpr qsizetype kLote = 64 * 1024;
    // A namespace binding and the depth of the element that made it.
    struct TLigacao {
        int profundidade;
        QByteArray prefixo; // "" = default namespace
        QByteArray uri;
    };
    // One SAX2 attribute: local name, prefix, namespace URI, and the start and end of its value in
    // the parser's buffer. The value is not null-terminated, so its length is end minus start.
    struct TAtributo {
        const xmlChar* local;
        const xmlChar* prefixo;
        const xmlChar* uri;
        const xmlChar* inicio;
        const xmlChar* fim;
    };

    // SAX callbacks receive the context's userData: this object.
    static TCanonicoSAX* de(void* aCtx) { return static_cast<TCanonicoSAX*>(aCtx); }
    static QByteArray bytes(const xmlChar* aTexto) {
        return aTexto != nullptr ? QByteArray(reinterpret_cast<const char*>(aTexto)) : QByteArray();
    }
    // Null names and URIs compare as empty strings, so attributes without a namespace sort before
    // namespaced ones.
    static int comparar(const xmlChar* a, const xmlChar* b) {
        return xmlStrcmp(a != nullptr ? a : xc(""), b != nullptr ? b : xc(""));
    }

    void descarregar() {
        if (fUsado > 0) {
            EVP_DigestUpdate(fMD, fLote.data(), static_cast<std::size_t>(fUsado));
            fUsado = 0;
        }
    }
    // Small pieces gathered in a fixed buffer: one digest update per 64 KiB.
    void escrever(const char* aTexto, qsizetype aTamanho) {
        // A piece that would overflow the buffer flushes it first. A piece larger than the whole
        // buffer then goes straight into the digest instead of being copied.
        if (fUsado + aTamanho > kLote) {
            descarregar();
            if (aTamanho > kLote) {
                EVP_DigestUpdate(fMD, aTexto, static_cast<std::size_t>(aTamanho));
                return;
            }
        }
        std::memcpy(fLote.data() + fUsado, aTexto, static_cast<std::size_t>(aTamanho));
        fUsado += aTamanho;
    }
    void escrever(const QByteArray& aTexto) { escrever(aTexto.constData(), aTexto.size()); }

    // Escapes text nodes as C14N does: &, <, > and CR become references. Runs of other bytes
    // between replacements are written in a single call.
    void escreverTexto(const xmlChar* aTexto, int aTamanho) {
        const char* p = reinterpret_cast<const char*>(aTexto);
        qsizetype inicio = 0;
        for (qsizetype i = 0; i < aTamanho; ++i) {
            const char* troca = nullptr;
            switch (p[i]) {
            case '&':
                troca = "&amp;";
                break;
            case '<':
                troca = "&lt;";
                break;
            case '>':
                troca = "&gt;";
                break;
            case '\r':
                troca = "&#xD;";
                break;
            default:
                continue;
            }
            escrever(p + inicio, i - inicio);
            escrever(troca, static_cast<qsizetype>(qstrlen(troca)));
            inicio = i + 1;
        }
        escrever(p + inicio, aTamanho - inicio);
    }

    void escrever(const xmlChar* aTexto) {
        escrever(reinterpret_cast<const char*>(aTexto), static_cast<qsizetype>(xmlStrlen(aTexto)));
    }
    void escreverNome(const xmlChar* aLocal, const xmlChar* aPrefixo) {
        if (aPrefixo != nullptr) {
            escrever(aPrefixo);
            escrever(":", 1);
        }
        escrever(aLocal);
    }
    // Escapes attribute values by the same rules as escaparAtributo, so the streamed digest and
    // the textual SignedInfo agree.
    void escreverValor(const char* aValor, qsizetype aTamanho) {
        qsizetype inicio = 0;
        for (qsizetype i = 0; i < aTamanho; ++i) {
            const char* troca = nullptr;
            switch (aValor[i]) {
            case '&':
                troca = "&amp;";
                break;
            case '<':
                troca = "&lt;";
                break;
            case '"':
                troca = "&quot;";
                break;
            case '\t':
                troca = "&#x9;";
                break;
            case '\n':
                troca = "&#xA;";
                break;
            case '\r':
                troca = "&#xD;";
                break;
            default:
                continue;
            }
            escrever(aValor + inicio, i - inicio);
            escrever(troca, static_cast<qsizetype>(qstrlen(troca)));
            inicio = i + 1;
        }
        escrever(aValor + inicio, aTamanho - inicio);
    }
    void escreverNs(const QByteArray& aPrefixo, const QByteArray& aUri) {
        if (aPrefixo.isEmpty()) {
            escrever(" xmlns=\"", 8);
        } else {
            escrever(" xmlns:", 7);
            escrever(aPrefixo);
            escrever("=\"", 2);
        }
        escreverValor(aUri.constData(), aUri.size());
        escrever("\"", 1);
    }

    // The namespace bound to aPrefixo in the canonical output so far.
    const QByteArray* renderizada(const QByteArray& aPrefixo) const {
        // Searches from the back so the innermost rendering of a prefix is found.
        for (auto it = fRenderizadas.rbegin(); it != fRenderizadas.rend(); ++it) {
            if (it->prefixo == aPrefixo) {
                return &it->uri;
            }
        }
        return nullptr;
    }

    // Start-element callback. Every element's namespace declarations are recorded with its depth.
    // Output happens only from the single signed element at depth 2 downwards.
    static void inicio(void* aCtx, const xmlChar* aLocal, const xmlChar* aPrefixo, const xmlChar* aUri,
                       int aNumNs, const xmlChar** aNs, int aNumAtributos, int, const xmlChar** aAtributos) {
        TCanonicoSAX* s = de(aCtx);
        const int nivel = ++s->fProfundidade;
        for (int i = 0; i < aNumNs; ++i) {
            // aNs holds prefix and URI pairs. The default namespace has a null prefix, which
            // bytes() turns into an empty array.
            s->fDeclaracoes.push_back({nivel, bytes(aNs[2 * i]), bytes(aNs[2 * i + 1])});
        }
        if (nivel == 1) {
            // The root is only inspected, never written: its name, the prefixed namespaces it
            // declares (used later for the textual SignedInfo) and whether it has any xml:
            // attribute.
            s->fRaizEhDocumento = xmlStrEqual(aLocal, xc(s->fDocElement.constData())) != 0;
            s->fNomeRaiz = (aPrefixo != nullptr ? bytes(aPrefixo) + ':' : QByteArray()) + bytes(aLocal);
            for (const TLigacao& l : s->fDeclaracoes) {
                if (!l.prefixo.isEmpty()) {
                    s->fPrefixadosDaRaiz[l.prefixo] = l.uri;
                }
            }
            // xml:lang and the like are inherited by the signed element in
            // the canonical form: left to the tree-based path.
            for (int i = 0; i < aNumAtributos; ++i) {
                // aAtributos has five pointers per attribute, and index 1 is the prefix.
                if (xmlStrEqual(aAtributos[5 * i + 1], xc("xml")) != 0) {
                    s->fUsavel = false;
                }
            }
            return;
        }
        if (nivel == 2 && !s->fDentro) {
            // A Signature among the root's children blocks the fast path even when it comes after
            // the signed element.
            if (xmlStrEqual(aLocal, xc("Signature")) != 0 && xmlStrEqual(aUri, xc(kNsDsig)) != 0) {
                s->fJaAssinado = true;
            }
            // A second element with the signed name only raises the counter and is not written, so
            // fAssinados above 1 later rejects the result.
            if (xmlStrEqual(aLocal, xc(s->fSignedElement.constData())) == 0 || ++s->fAssinados != 1) {
                return;
            }
            s->fDentro = true;
            // The apex carries every namespace in scope (xmlns="" excepted).
            std::map<QByteArray, QByteArray> emEscopo;
            // Iterating from the innermost declaration with emplace keeps the innermost URI for
            // each prefix. The map then yields C14N's order, with the default namespace first.
            for (auto it = s->fDeclaracoes.rbegin(); it != s->fDeclaracoes.rend(); ++it) {
                emEscopo.emplace(it->prefixo, it->uri);
            }
            s->escrever("<", 1);
            s->escreverNome(aLocal, aPrefixo);
            for (const auto& [prefixo, uri] : emEscopo) {
                // An empty default namespace is not written on the apex, because no non-empty
                // default has been rendered that it would undo.
                if (!prefixo.isEmpty() || !uri.isEmpty()) {
                    s->escreverNs(prefixo, uri);
                    s->fRenderizadas.push_back({nivel, prefixo, uri});
                }
            }
            for (int i = 0; i < aNumAtributos; ++i) {
                // Only an Id without a namespace is taken as the reference id. Its value is cut
                // from the start and end pointers, already decoded thanks to XML_PARSE_NOENT.
                if (xmlStrEqual(aAtributos[5 * i], xc("Id")) != 0 && aAtributos[5 * i + 2] == nullptr) {
                    s->fId = QByteArray(reinterpret_cast<const char*>(aAtributos[5 * i + 3]),
                                        aAtributos[5 * i + 4] - aAtributos[5 * i + 3]);
                }
            }
            s->escreverAtributos(aNumAtributos, aAtributos);
            return;
        }
        if (!s->fDentro) {
            return;
        }
        s->escrever("<", 1);
        s->escreverNome(aLocal, aPrefixo);
        // Below the apex, a declaration is written only when it changes the binding already
        // rendered. For example, repeating the parent's xmlns is dropped, and xmlns="" is written
        // only after a non-empty default was rendered.
        if (aNumNs > 0) {
            // Only what changes the namespace in effect in the output.
            std::map<QByteArray, QByteArray> proprias;
            for (int i = 0; i < aNumNs; ++i) {
                proprias[bytes(aNs[2 * i])] = bytes(aNs[2 * i + 1]);
            }
            for (const auto& [prefixo, uri] : proprias) {
                const QByteArray* atual = s->renderizada(prefixo);
                const bool igual = atual != nullptr ? *atual == uri : (prefixo.isEmpty() && uri.isEmpty());
                if (!igual) {
                    s->escreverNs(prefixo, uri);
                    s->fRenderizadas.push_back({nivel, prefixo, uri});
                }
            }
        }
        s->escreverAtributos(aNumAtributos, aAtributos);
    }

    // Attributes are sorted by namespace URI and then by local name, as C14N requires. The
    // namespace declarations were already written in front of them.
    void escreverAtributos(int aNumAtributos, const xmlChar** aAtributos) {
        fAtributos.clear();
        for (int i = 0; i < aNumAtributos; ++i) {
            const xmlChar** a = aAtributos + 5 * i;
            fAtributos.push_back({a[0], a[1], a[2], a[3], a[4]});
        }
        if (fAtributos.size() > 1) {
            std::sort(fAtributos.begin(), fAtributos.end(), [](const TAtributo& x, const TAtributo& y) {
                const int u = comparar(x.uri, y.uri);
                return u != 0 ? u < 0 : comparar(x.local, y.local) < 0;
            });
        }
        for (const TAtributo& a : fAtributos) {
            escrever(" ", 1);
            escreverNome(a.local, a.prefixo);
            escrever("=\"", 2);
            escreverValor(reinterpret_cast<const char*>(a.inicio), a.fim - a.inicio);
            escrever("\"", 1);
        }
        escrever(">", 1);
    }

    // Bindings rendered and declared at the closing element's depth are popped. Leaving depth 2
    // ends the signed element, so its later siblings produce no output.
    static void fim(void* aCtx, const xmlChar* aLocal, const xmlChar* aPrefixo, const xmlChar*) {
        TCanonicoSAX* s = de(aCtx);
        const int nivel = s->fProfundidade;
        if (s->fDentro) {
            s->escrever("</", 2);
            s->escreverNome(aLocal, aPrefixo);
            s->escrever(">", 1);
            while (!s->fRenderizadas.empty() && s->fRenderizadas.back().profundidade == nivel) {
                s->fRenderizadas.pop_back();
            }
            if (nivel == 2) {
                s->fDentro = false;
            }
        }
        while (!s->fDeclaracoes.empty() && s->fDeclaracoes.back().profundidade == nivel) {
            s->fDeclaracoes.pop_back();
        }
        --s->fProfundidade;
    }

    // Characters, ignorable whitespace and CDATA all arrive here, so CDATA content is written as
    // escaped text, as C14N specifies.
    static void texto(void* aCtx, const xmlChar* aTexto, int aTamanho) {
        TCanonicoSAX* s = de(aCtx);
        if (s->fDentro) {
            s->escreverTexto(aTexto, aTamanho);
        }
    }

    // Processing instructions inside the signed element are kept; a single space separates target
    // and data, and only when data is non-empty.
    static void instrucao(void* aCtx, const xmlChar* aAlvo, const xmlChar* aDados) {
        TCanonicoSAX* s = de(aCtx);
        if (s->fDentro) {
            QByteArray pi = "<?" + bytes(aAlvo);
            if (aDados != nullptr && *aDados != 0) {
                pi += ' ' + bytes(aDados);
            }
            s->escrever(pi + "?>");
        }
    }

    // A DTD could declare entities and defaults: leave that to the tree path.
    static void dtd(void* aCtx, const xmlChar*, const xmlChar*, const xmlChar*) {
        TCanonicoSAX* s = de(aCtx);
        s->fUsavel = false;
        xmlStopParser(s->fCtxt);
    }

    // Errors are swallowed here; the result is judged afterwards by wellFormed and the other
    // flags.
    static void erro(void*, xmlErrorPtr) {}

    QByteArray fDocElement;
    QByteArray fSignedElement;
    EVP_MD_CTX* fMD;
    xmlParserCtxtPtr fCtxt = nullptr;
    std::vector<char> fLote;
    qsizetype fUsado = 0;
    bool fUsavel = false;
    int fProfundidade = 0;
    bool fRaizEhDocumento = false;
    bool fDentro = false;
    bool fJaAssinado = false;
    int fAssinados = 0;
    QByteArray fId;
    QByteArray fNomeRaiz;
    QByteArray fDigest;
    std::vector<TLigacao> fDeclaracoes;  // in the document
    std::vector<TLigacao> fRenderizadas; // in the canonical output
    std::map<QByteArray, QByteArray> fPrefixadosDaRaiz;
    std::vector<TAtributo> fAtributos;
};

// Offset of the root's end tag when nothing but blanks follows it; -1 else.
qsizetype posicaoTagFinal(const QByteArray& aTexto, const QByteArray& nome) {
    // Takes the last "</" in the text, requires it to name the root, and then allows only spaces,
    // tabs and '>' after it. For example, "...</NFe>\t" gives the offset of "</", while trailing
    // text or a trailing comment gives -1 and the tree path runs.
    const qsizetype pos = aTexto.lastIndexOf("</");
    if (pos < 0 || aTexto.mid(pos + 2, nome.size()) != nome) {
        return -1;
    }
    for (qsizetype i = pos + 2 + nome.size(); i < aTexto.size(); ++i) {
        const char c = aTexto[i];
        if (c != ' ' && c != '\t' && c != '>') {
            return -1;
        }
    }
    return pos;
}

// Appends serializer output to the QByteArray passed as context and always reports the whole piece
// as written.
int escreverTexto(void* aDestino, const char* aBuffer, int aTamanho) {
    static_cast<QByteArray*>(aDestino)->append(aBuffer, aTamanho);
    return aTamanho;
}

// Straight into one buffer sized from the input: growing libxml2's own buffer
// in exact steps costs more than the signing itself for large documents.
QByteArray serializar(xmlDoc* aDoc, qsizetype aTamanhoPrevisto) {
    QByteArray r;
    r.reserve(aTamanhoPrevisto);
    // XML_SAVE_NO_DECL leaves the declaration to the caller, who adds it back only when the input
    // declared UTF-8.
    xmlSaveCtxtPtr ctxt = xmlSaveToIO(escreverTexto, fecharNada, &r, "UTF-8", XML_SAVE_NO_DECL);
    xmlSaveDoc(ctxt, aDoc);
    xmlSaveClose(ctxt);
    return r;
}

} // namespace

QByteArray TAssinadorXml::doAssinarUtf8(const QByteArray& aXml, const QByteArray& aDocElement,
                                        const QByteArray& aSignedElement, const QStringList& aIds,
                                        TSSLDgst aDgst, const QString& aCertificadoBase64,
                                        const TFuncaoAssinar& aAssinar) {
    doIniciarLibXml();
    const TSilencioLibXml silencio;
    // The declaration is split off and put back only if it declares UTF-8. Any other declaration
    // is dropped because the output is always UTF-8 bytes.
    const TDeclaracao declaracao = lerDeclaracao(aXml);
    QByteArray corpo = declaracao.fim > 0 ? aXml.mid(declaracao.fim) : aXml;
    // Line breaks go before signing, not after: removed afterwards they would
    // change signed whitespace and break the signature.
    if (corpo.contains('\r') || corpo.contains('\n')) {
        corpo.removeIf([](char c) { return c == '\r' || c == '\n'; });
    }
    // Runs on the raw text before any parsing, so a broken Id quote gets its own message instead
    // of a generic parse error.
    conferirAspasDoId(corpo, aDocElement);

    // The certificate is base64 text, so the Latin-1 conversion is lossless.
    const QByteArray certificado = aCertificadoBase64.toLatin1();
    const TAlgoritmos alg = algoritmosDe(aDgst);
    // The usual case (one document, not signed before): canonicalised while
    // parsing, and the signature goes into the text as it came.
    if (aIds.isEmpty()) {
        // Tried only when no ids are requested, because the fast path signs exactly one element
        // and cannot pick among several.
        TCanonicoSAX canonico(aDocElement, aSignedElement, kardo::ssl::doDigest(alg.dgst));
        if (canonico.Executar(corpo)) {
            // The signature is inserted right before the root's end tag. If anything other than
            // blanks follows that tag, or the fast path declined, the tree path below is used.
            const qsizetype fim = posicaoTagFinal(corpo, canonico.NomeRaiz());
            if (fim >= 0) {
                const QByteArray assinatura =
                    textoAssinatura(canonico.Digest().toBase64(), canonico.Id(), canonico.PrefixadosDaRaiz(),
                                    alg, certificado, aAssinar);
                QByteArray saida;
                // The output is assembled by copying the original bytes around the insertion
                // point, so everything outside the Signature keeps its exact form.
                saida.reserve(declaracao.texto.size() + corpo.size() + assinatura.size());
                if (declaracao.utf8) {
                    saida += declaracao.texto;
                }
                saida.append(corpo.constData(), fim);
                saida += assinatura;
                saida.append(corpo.constData() + fim, corpo.size() - fim);
                return saida;
            }
        }
    }

    QString erro;
    TDocPtr doc = doLerDocumento(corpo, erro);
    if (!doc) {
        throw EKardoException(QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\"\r\n") + erro);
    }
    xmlNode* raiz = xmlDocGetRootElement(doc.get());
    std::vector<xmlNode*> documentos;
    // Either the root itself is the document, or documents are collected below it, as with several
    // documents inside a batch element.
    if (IsNome(raiz, aDocElement.constData())) {
        documentos.push_back(raiz);
    } else if (raiz != nullptr) {
        coletar(raiz->children, aDocElement.constData(), documentos);
    }
    if (documentos.empty()) {
        throw EKardoException(QStringLiteral("Erro: Falha ao localizar o nó Raiz"));
    }
    int assinados = 0;
    for (xmlNode* docElemento : documentos) {
        // Every collected document needs the signed element as a direct child with an Id, even
        // those aIds does not select; otherwise the whole call throws and nothing is returned.
        xmlNode* assinado = primeiroFilho(docElemento, aSignedElement.constData());
        if (assinado == nullptr) {
            throw EKardoException(QStringLiteral("Erro ao selecionar os elementos do XML."));
        }
        const QByteArray id = propriedade(assinado, "Id");
        if (id.isEmpty()) {
            throw EKardoException(QStringLiteral("Erro: o elemento %1 não tem o atributo Id que a assinatura "
                                                 "referencia.")
                                      .arg(QString::fromUtf8(aSignedElement)));
        }
        // With aIds given, only documents whose signed element has a listed Id are signed; the
        // others are left untouched.
        if (!aIds.isEmpty() && !aIds.contains(QString::fromUtf8(id))) {
            continue;
        }
        assinarElemento(doc.get(), docElemento, assinado, id, aDgst, certificado, aAssinar);
        ++assinados;
    }
    if (assinados == 0) {
        throw EKardoException(QStringLiteral("Erro ao selecionar os elementos do XML."));
    }
    // The buffer is sized from the input plus 4096 bytes for each signature added, so growing it
    // in the middle of writing is rare.
    QByteArray saida = serializar(doc.get(), corpo.size() + 4096 * static_cast<qsizetype>(assinados));
    while (saida.endsWith('\n')) {
        saida.chop(1); // the serializer's own final line feed
    }
    // A line feed left in the tree came from a character reference: keep it one.
    if (saida.contains('\n')) {
        saida.replace('\n', QByteArrayLiteral("&#10;"));
    }
    return declaracao.utf8 ? declaracao.texto + saida : saida;
}

QString TAssinadorXml::doAssinar(const QString& aXml, const QString& aDocElement,
                                 const QString& aSignedElement, const QStringList& aIds, TSSLDgst aDgst,
                                 const QString& aCertificadoBase64, const TFuncaoAssinar& aAssinar) {
    // Goes through UTF-8 both ways; a declaration kept in the result says UTF-8, matching the
    // bytes.
    return QString::fromUtf8(doAssinarUtf8(aXml.toUtf8(), aDocElement.toUtf8(), aSignedElement.toUtf8(), aIds,
                                           aDgst, aCertificadoBase64, aAssinar));
}

// Checks every Signature found in the document and stops at the first failure with aErro set. At
// least one signature over the requested element must be verified.
bool TAssinadorXml::doVerificarAssinaturaUtf8(const QByteArray& aXml, const QByteArray& aSignedElement,
                                              QString& aErro) {
    doIniciarLibXml();
    const TSilencioLibXml silencio;
    aErro.clear();
    const TDeclaracao declaracao = lerDeclaracao(aXml);
    // As in signing, the declaration is cut off before parsing.
    TDocPtr doc = doLerDocumento(aXml.mid(declaracao.fim), aErro);
    if (!doc) {
        aErro = QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\"\r\n") + aErro;
        return false;
    }
    std::vector<xmlNode*> assinaturas;
    coletar(xmlDocGetRootElement(doc.get()), nullptr, assinaturas, true);

    // Elements by Id, for the references.
    std::vector<xmlNode*> pilha{xmlDocGetRootElement(doc.get())};
    std::vector<std::pair<QByteArray, xmlNode*>> porId;
    while (!pilha.empty()) {
        xmlNode* n = pilha.back();
        pilha.pop_back();
        for (; n != nullptr; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) {
                continue;
            }
            if (xmlHasProp(n, xc("Id")) != nullptr) {
                porId.emplace_back(propriedade(n, "Id"), n);
            }
            if (n->children != nullptr) {
                pilha.push_back(n->children);
            }
        }
    }

    int verificadas = 0;
    for (xmlNode* assinatura : assinaturas) {
        xmlNode* signedInfo = primeiroFilho(assinatura, "SignedInfo");
        xmlNode* referencia = primeiroFilho(signedInfo, "Reference");
        const QByteArray uri = propriedade(referencia, "URI");
        // signedInfo and referencia can be null here because primeiroFilho accepts a null parent.
        // They are checked together with the URI, which must be a same-document fragment.
        if (signedInfo == nullptr || referencia == nullptr || !uri.startsWith('#')) {
            aErro = QStringLiteral("Assinatura inválida: elemento SignedInfo/Reference ausente ou sem URI.");
            return false;
        }
        xmlNode* alvo = nullptr;
        for (const auto& [id, no] : porId) {
            if (id == uri.mid(1)) {
                alvo = no;
                break;
            }
        }
        if (alvo == nullptr) {
            aErro =
                QStringLiteral("Assinatura inválida: o elemento referenciado por \"%1\" não foi encontrado.")
                    .arg(QString::fromUtf8(uri));
            return false;
        }
        // With aSignedElement given, signatures over other elements are skipped instead of failed.
        if (!aSignedElement.isEmpty() && !IsNome(alvo, aSignedElement.constData())) {
            continue;
        }
        const QByteArray c14n = propriedade(primeiroFilho(signedInfo, "CanonicalizationMethod"), "Algorithm");
        if (c14n != kC14N) {
            aErro = QStringLiteral("Assinatura inválida: método de canonicalização não suportado: %1")
                        .arg(QString::fromUtf8(c14n));
            return false;
        }
        // Every Transform element must be enveloped-signature or C14N, and text nodes between them
        // are passed over. An absent Transforms element means no transforms to check.
        for (xmlNode* t = primeiroFilho(primeiroFilho(referencia, "Transforms"), "Transform"); t != nullptr;
             t = t->next) {
            const QByteArray alg = propriedade(t, "Algorithm");
            if (t->type == XML_ELEMENT_NODE && alg != kEnveloped && alg != kC14N) {
                aErro = QStringLiteral("Assinatura inválida: transformação não suportada: %1")
                            .arg(QString::fromUtf8(alg));
                return false;
            }
        }
        TSSLDgst dgstReferencia = TSSLDgst::dgstSHA1;
        TSSLDgst dgstAssinatura = TSSLDgst::dgstSHA1;
        const QByteArray algDigest = propriedade(primeiroFilho(referencia, "DigestMethod"), "Algorithm");
        const QByteArray algAssinatura =
            propriedade(primeiroFilho(signedInfo, "SignatureMethod"), "Algorithm");
        if (!dgstDoDigestMethod(algDigest, dgstReferencia) ||
            !dgstDoSignatureMethod(algAssinatura, dgstAssinatura)) {
            aErro = QStringLiteral("Assinatura inválida: algoritmo não suportado: %1")
                        .arg(QString::fromUtf8(algDigest + " / " + algAssinatura));
            return false;
        }
        try {
            const QByteArray esperado =
                QByteArray::fromBase64(conteudo(primeiroFilho(referencia, "DigestValue")));
            // The digest is computed again over the referenced element with this Signature
            // excluded, which is the enveloped transform. It gives the same result whether the
            // Signature sits inside the element or beside it.
            const QByteArray calculado =
                digestCanonico(doc.get(), TSubarvore{alvo, assinatura}, dgstReferencia);
            if (esperado != calculado) {
                aErro =
                    QStringLiteral("Assinatura inválida: o conteúdo do elemento %1 foi alterado depois de "
                                   "assinado (DigestValue não confere).")
                        .arg(QString::fromUtf8(reinterpret_cast<const char*>(alvo->name)));
                return false;
            }
            const QByteArray der = QByteArray::fromBase64(conteudo(primeiroFilho(
                primeiroFilho(primeiroFilho(assinatura, "KeyInfo"), "X509Data"), "X509Certificate")));
            // The public key is taken from the certificate embedded in KeyInfo, decoded from
            // base64 DER.
            kardo::ssl::TX509Ptr cert = kardo::ssl::doX509DeDER(der);
            EVP_PKEY* chave = cert ? X509_get0_pubkey(cert.get()) : nullptr;
            if (chave == nullptr) {
                kardo::ssl::doUltimoErroOpenSSL();
                aErro =
                    QStringLiteral("Assinatura inválida: o certificado (X509Certificate) da assinatura não "
                                   "pôde ser lido.");
                return false;
            }
            // SignedInfo is canonicalised the same way as in tree signing, from a copy carrying
            // its in-scope namespaces.
            const QByteArray canonico = canonicoDaCopia(signedInfo);
            const QByteArray valor =
                QByteArray::fromBase64(conteudo(primeiroFilho(assinatura, "SignatureValue")));
            EVP_MD_CTX* md = EVP_MD_CTX_new();
            // Verification hashes with the SignatureMethod digest, which can differ from the
            // DigestMethod of the reference.
            const bool ok =
                md != nullptr &&
                EVP_DigestVerifyInit_ex(md, nullptr, EVP_MD_get0_name(kardo::ssl::doDigest(dgstAssinatura)),
                                        kardo::ssl::doContexto(), nullptr, chave, nullptr) == 1 &&
                EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(valor.constData()),
                                 static_cast<std::size_t>(valor.size()),
                                 reinterpret_cast<const unsigned char*>(canonico.constData()),
                                 static_cast<std::size_t>(canonico.size())) == 1;
            EVP_MD_CTX_free(md);
            kardo::ssl::doUltimoErroOpenSSL();
            if (!ok) {
                aErro =
                    QStringLiteral("Assinatura inválida: o valor da assinatura (SignatureValue) não confere "
                                   "com o certificado.");
                return false;
            }
        } catch (const EKardoException& e) {
            aErro = e.Mensagem();
            return false;
        }
        ++verificadas;
    }
    // Zero verified signatures is a failure, even when the document holds signatures over other
    // elements.
    if (verificadas == 0) {
        aErro = aSignedElement.isEmpty() ? QStringLiteral("Assinatura não encontrada no XML.")
                                         : QStringLiteral("Assinatura do elemento %1 não encontrada no XML.")
                                               .arg(QString::fromUtf8(aSignedElement));
        return false;
    }
    return true;
}

bool TAssinadorXml::doVerificarAssinatura(const QString& aXml, const QString& aSignedElement,
                                          QString& aErro) {
    return doVerificarAssinaturaUtf8(aXml.toUtf8(), aSignedElement.toUtf8(), aErro);
}

// As in signing, an unrecognised digest gives the SHA-1 URI.
QString TAssinadorXml::doAlgoritmoAssinatura(TSSLDgst aDgst) {
    return QString::fromLatin1(algoritmosDe(aDgst).assinatura);
}

QString TAssinadorXml::doAlgoritmoDigest(TSSLDgst aDgst) {
    return QString::fromLatin1(algoritmosDe(aDgst).digest);
}
