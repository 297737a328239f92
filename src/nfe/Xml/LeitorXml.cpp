/*
 * Parses a UTF-8 document with libxml2's SAX2 callbacks, which TConstrutorXml turns into
 * TDocumentoXml's flat element array, attribute array and one shared text buffer. Elements refer
 * to each other by index, not by pointer, and element and attribute names point into the parser's
 * name dictionary, which the document keeps alive. TGrupoXml then walks one element's children
 * with a cursor that only moves forward, so fields must be read in layout order and Fim() must
 * come last. Free conversion functions turn leaf text into integers, decimals, dates and
 * date-times, and every rejection is thrown as EKardoException.
 */
#include "nfe/Xml/LeitorXml.h"

#include "core/Erro.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace leitorxml {

namespace {

QString nomeTag(const char* aTag) {
    return QString::fromUtf8(aTag);
}

// These are only the four XML whitespace characters. They are used both to reject blank input and
// to trim numeric leaf text.
bool espaco(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The deleter lets unique_ptr free the parser context on every path out of Ler, the throws
// included.
struct TLiberaContexto {
    void operator()(xmlParserCtxt* aCtxt) const { xmlFreeParserCtxt(aCtxt); }
};

const QString kDoctype =
    QStringLiteral("Arquivo XML inválido: documentos com declaração DOCTYPE não são aceitos");

} // namespace

// Builds the compact tree from the SAX2 events of one parse.
struct TConstrutorXml {
    // An open element and its latest child element so far. ultimoFilho stays kNenhum while the
    // element has no child, which marks it as a leaf still gathering text.
    struct TAberto {
        std::uint32_t no;
        std::uint32_t ultimoFilho;
    };
    // Indices into doc's vectors stay valid while fNos grows, unlike pointers, which is why nodes
    // are linked by index.
    TDocumentoXml& doc;
    // The stack of open elements, the innermost at the back; start and end callbacks push and pop
    // it in matching pairs.
    std::vector<TAberto> pilha;
    // Set by recusarDoctype and checked by Ler after the parse, so the DOCTYPE message takes
    // precedence over the generic one.
    bool doctype = false;

    // Ler sets userData to the context itself, so each callback receives the context and reads the
    // builder from its _private.
    static TConstrutorXml& de(void* aContexto) {
        return *static_cast<TConstrutorXml*>(static_cast<xmlParserCtxtPtr>(aContexto)->_private);
    }

    // Appends the new element and links it to its parent: through filho when it is the first
    // child, otherwise through the previous sibling's irmao. Attribute values are copied into
    // fTexto first. The element's own text offset is taken afterwards, so its text starts at the
    // current end of the buffer.
    static void inicio(void* aContexto, const xmlChar* aNome, const xmlChar*, const xmlChar*, int,
                       const xmlChar**, int aTotalAtributos, int, const xmlChar** aAtributos) {
        TConstrutorXml& c = de(aContexto);
        TDocumentoXml& d = c.doc;
        const auto indice = static_cast<std::uint32_t>(d.fNos.size());
        if (!c.pilha.empty()) {
            TAberto& pai = c.pilha.back();
            if (pai.ultimoFilho == kNenhum) {
                // A group holds elements, not text: what came before its first child is layout whitespace.
                d.fTexto.resize(d.fNos[pai.no].texto);
                d.fNos[pai.no].filho = indice;
            } else {
                d.fNos[pai.ultimoFilho].irmao = indice;
            }
            pai.ultimoFilho = indice;
        }
        TNoXml no;
        no.nome = reinterpret_cast<const char*>(aNome);
        no.atributos = static_cast<std::uint32_t>(d.fAtributos.size());
        no.totalAtributos = static_cast<std::uint32_t>(aTotalAtributos);
        for (int i = 0; i < aTotalAtributos; ++i) {
            // localname, prefix, URI, start and end of the value (entities decoded)
            const xmlChar* const* a = aAtributos + 5 * i;
            TAtributoXml atributo;
            atributo.nome = reinterpret_cast<const char*>(a[0]);
            atributo.texto = static_cast<std::uint32_t>(d.fTexto.size());
            // libxml2 gives each value as a begin and end pointer into its own buffer, so the
            // length is their difference and the value has no terminator.
            atributo.tamanho = static_cast<std::uint32_t>(a[4] - a[3]);
            d.fTexto.append(reinterpret_cast<const char*>(a[3]), atributo.tamanho);
            d.fAtributos.push_back(atributo);
        }
        no.texto = static_cast<std::uint32_t>(d.fTexto.size());
        d.fNos.push_back(no);
        c.pilha.push_back({indice, kNenhum});
    }

    // A leaf's text is everything appended since its offset was taken. A group keeps tamanhoTexto
    // 0, so its text reads as empty.
    static void fim(void* aContexto, const xmlChar*, const xmlChar*, const xmlChar*) {
        TConstrutorXml& c = de(aContexto);
        const TAberto aberto = c.pilha.back();
        c.pilha.pop_back();
        TNoXml& no = c.doc.fNos[aberto.no];
        if (aberto.ultimoFilho == kNenhum) {
            no.tamanhoTexto = static_cast<std::uint32_t>(c.doc.fTexto.size() - no.texto);
        }
    }

    // Text can arrive in several chunks. They stay contiguous because nothing else writes to
    // fTexto while a leaf is open: a child element would turn it into a group. CDATA sections come
    // through this same callback.
    static void texto(void* aContexto, const xmlChar* aTexto, int aTamanho) {
        TConstrutorXml& c = de(aContexto);
        // Only a leaf keeps its text; whitespace between a group's children is dropped.
        if (!c.pilha.empty() && c.pilha.back().ultimoFilho == kNenhum) {
            c.doc.fTexto.append(reinterpret_cast<const char*>(aTexto), static_cast<std::size_t>(aTamanho));
        }
    }

    // Any DOCTYPE stops the parse at once: its internal subset (entity
    // declarations, the billion-laughs kind) and external subset are never read.
    static void recusarDoctype(void* aContexto, const xmlChar*, const xmlChar*, const xmlChar*) {
        // The flag is set before the stop so that Ler reports the DOCTYPE rather than whatever
        // error the stop leaves in the context.
        de(aContexto).doctype = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(aContexto));
    }

    // Errors are taken from the context after the parse, never printed.
    static void semImpressao(void*, xmlErrorPtr) {}
};

TDocumentoXml::TDocumentoXml(const QString& aXml) {
    // The QString form is encoded to UTF-8 first, matching the IGNORE_ENC option used in Ler.
    Ler(aXml.toUtf8());
}

TDocumentoXml::TDocumentoXml(const QByteArray& aUtf8) {
    Ler(aUtf8);
}

// The reference taken at the end of Ler keeps every node and attribute name valid until here.
TDocumentoXml::~TDocumentoXml() {
    if (fDicionario) {
        xmlDictFree(static_cast<xmlDictPtr>(fDicionario));
    }
}

void TDocumentoXml::Ler(const QByteArray& aUtf8) {
    // std::call_once runs xmlInitParser exactly once, even when several threads parse at the same
    // time.
    static std::once_flag inicio;
    std::call_once(inicio, [] { xmlInitParser(); });
    // Empty input passes all_of and is rejected here too, with a clearer message than libxml2
    // would give.
    if (std::all_of(aUtf8.cbegin(), aUtf8.cend(), [](char c) { return espaco(c); })) {
        throw EKardoException(QStringLiteral("Arquivo XML inválido: o texto está vazio"));
    }
    // libxml2 takes the length as an int, so a size of INT_MAX or more is refused before the cast.
    if (aUtf8.size() >= std::numeric_limits<int>::max()) {
        throw EKardoException(QStringLiteral("Arquivo XML inválido: o texto é grande demais"));
    }
    std::unique_ptr<xmlParserCtxt, TLiberaContexto> ctxt(
        xmlCreateMemoryParserCtxt(aUtf8.constData(), static_cast<int>(aUtf8.size())));
    if (!ctxt || !ctxt->sax) {
        throw EKardoException(QStringLiteral("Arquivo XML inválido: sem memória para ler o documento"));
    }
    // No XML_PARSE_NOENT / DTDLOAD / DTDATTR: entities are never substituted or
    // fetched. IGNORE_ENC: the bytes are UTF-8 whatever the declaration says.
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                      XML_PARSE_NOCDATA | XML_PARSE_IGNORE_ENC);
    // A zeroed handler leaves every callback not assigned here null. XML_SAX2_MAGIC makes libxml2
    // call the namespace-aware startElementNs and endElementNs.
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof(sax));
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = TConstrutorXml::inicio;
    sax.endElementNs = TConstrutorXml::fim;
    sax.characters = TConstrutorXml::texto;
    sax.cdataBlock = TConstrutorXml::texto;
    sax.internalSubset = TConstrutorXml::recusarDoctype;
    sax.serror = TConstrutorXml::semImpressao;
    // getEntity stays null: only the five predefined entities and character references exist.
    std::memcpy(ctxt->sax, &sax, sizeof(sax));

    // The builder lives on this stack frame and is reached through _private, so it must outlive
    // xmlParseDocument, which it does.
    TConstrutorXml construtor{*this, {}, false};
    construtor.pilha.reserve(32);
    // The reserves are rough guesses from the input size to cut reallocations; the vectors still
    // grow past them when needed.
    fNos.reserve(static_cast<std::size_t>(aUtf8.size() / 16));
    fTexto.reserve(static_cast<std::size_t>(aUtf8.size() / 2));
    ctxt->_private = &construtor;
    ctxt->userData = ctxt.get();
    xmlParseDocument(ctxt.get());

    if (construtor.doctype) {
        throw EKardoException(kDoctype);
    }
    // A document that parsed but produced no element is reported like a malformed one. libxml2's
    // last message is used when there is one, with its line appended, as in "Arquivo XML inválido:
    // … (linha 3)".
    if (!ctxt->wellFormed || fNos.empty()) {
        const xmlError* erro = xmlCtxtGetLastError(ctxt.get());
        QString motivo = erro && erro->message ? QString::fromUtf8(erro->message).trimmed()
                                               : QStringLiteral("documento malformado");
        if (erro && erro->line > 0) {
            motivo += QStringLiteral(" (linha %1)").arg(erro->line);
        }
        throw EKardoException(QStringLiteral("Arquivo XML inválido: %1").arg(motivo));
    }
    if (ctxt->myDoc) {
        // Not built with these callbacks, but never leak one.
        xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
    }
    // The extra reference keeps the dictionary alive after the unique_ptr frees the context at the
    // end of this scope. The destructor releases it.
    fDicionario = ctxt->dict;
    xmlDictReference(ctxt->dict);
}

// A linear scan of the siblings that returns the first match wherever it stands, independent of
// any TGrupoXml cursor. A null aPai yields null.
const TNoXml* TDocumentoXml::Filho(const TNoXml* aPai, const char* aNome) const {
    for (const TNoXml* no = PrimeiroFilho(aPai); no; no = Proximo(no)) {
        if (IsNome(no, aNome)) {
            return no;
        }
    }
    return nullptr;
}

QString TDocumentoXml::Texto(const TNoXml* aNo) const {
    const std::string_view texto = TextoUtf8(aNo);
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

// An absent attribute gives a null QString. A present but empty one has non-null data inside
// fTexto, so it gives an empty, non-null QString.
QString TDocumentoXml::Atributo(const TNoXml* aNo, const char* aNome) const {
    const std::string_view texto = AtributoUtf8(aNo, aNome);
    if (texto.data() == nullptr) {
        return {};
    }
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

// Only local names are stored, so a prefixed attribute matches by its local part. The first match
// in the element's attribute range wins.
std::string_view TDocumentoXml::AtributoUtf8(const TNoXml* aNo, const char* aNome) const {
    if (!aNo) {
        return {};
    }
    for (std::uint32_t i = 0; i < aNo->totalAtributos; ++i) {
        const TAtributoXml& a = fAtributos[aNo->atributos + i];
        if (IsMesmoNome(a.nome, aNome)) {
            return std::string_view(fTexto.data() + a.texto, a.tamanho);
        }
    }
    return {};
}

namespace {

std::string_view aparar(std::string_view s) {
    while (!s.empty() && espaco(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && espaco(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// The caller must make sure that i + 1 is in range. A non-digit gives -1, which every caller
// checks.
int doisDigitos(QStringView s, qsizetype i) {
    const char16_t a = s[i].unicode();
    const char16_t b = s[i + 1].unicode();
    if (a < u'0' || a > u'9' || b < u'0' || b > u'9') {
        return -1;
    }
    return (a - u'0') * 10 + (b - u'0');
}

// Only the first ten characters are read, so callers check the total length. QDate rejects
// impossible days: day 31 of month 04 gives an invalid date and false.
bool lerData(QStringView s, QDate& aData) {
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-') {
        return false;
    }
    const int s1 = doisDigitos(s, 0);
    const int s2 = doisDigitos(s, 2);
    const int mes = doisDigitos(s, 5);
    const int dia = doisDigitos(s, 8);
    if (s1 < 0 || s2 < 0 || mes < 0 || dia < 0) {
        return false;
    }
    aData = QDate(s1 * 100 + s2, mes, dia);
    return aData.isValid();
}

} // namespace

// An empty or blank text counts as 0. A leading '+' is skipped because from_chars does not accept
// one. Overflow (result_out_of_range) and any trailing character make it fail.
bool doConverterInteiro(std::string_view aTexto, qint64& aValor) {
    const std::string_view s = aparar(aTexto);
    if (s.empty()) {
        aValor = 0;
        return true;
    }
    const char* ini = s.data();
    const char* fim = s.data() + s.size();
    if (*ini == '+') {
        ++ini;
    }
    const auto [p, ec] = std::from_chars(ini, fim, aValor);
    return ec == std::errc() && p == fim;
}

// The accepted form is an optional '-', at least one digit, and optionally '.' followed by at
// least one digit. So "+1", ".5", "5.", "1e3" and "1,5" are all rejected.
bool doConverterDecimal(std::string_view aTexto, TDecimalNFe& aValor) {
    const std::string_view s = aparar(aTexto);
    if (s.empty()) {
        // An empty element counts as absent: value zero, written by the normal rules.
        aValor = TDecimalNFe();
        return true;
    }
    // Only plain decimal text: sign, digits, one point, digits (no exponent,
    // no thousands separator, no comma).
    const char* ini = s.data();
    const char* fim = s.data() + s.size();
    const char* p = ini;
    const bool negativo = *p == '-';
    if (negativo) {
        ++p;
    }
    // The digits are gathered as an integer on the way: when it is exact in a
    // double (up to 2^53) and 10^casas too (up to 10^22), one division gives
    // the correctly rounded value, the very one from_chars gives.
    std::uint64_t mantissa = 0;
    const char* digitos = p;
    while (p < fim && static_cast<unsigned char>(*p - '0') < 10) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        ++p;
    }
    if (p == digitos) {
        return false;
    }
    int casas = 0;
    if (p < fim && *p == '.') {
        ++p;
        const char* inicioCasas = p;
        while (p < fim && static_cast<unsigned char>(*p - '0') < 10) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
            ++p;
        }
        casas = static_cast<int>(p - inicioCasas);
        if (casas == 0) {
            return false;
        }
    }
    if (p != fim) {
        return false;
    }
    static constexpr double kPotencias[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // 19 digits at most, or the integer may have wrapped.
    const std::ptrdiff_t algarismos = (p - digitos) - (casas > 0 ? 1 : 0);
    // For example, "12.34" gives mantissa 1234, casas 2 and 4 digits, so the value is 1234 / 1e2.
    // Leading zeros count as digits, so a very long zero-padded text takes the from_chars path.
    const bool exata = algarismos <= 19 && mantissa <= (std::uint64_t(1) << 53) && casas <= 22;
    if (exata) {
        const double valorRapido = static_cast<double>(mantissa) / kPotencias[casas];
        aValor.valor = negativo ? -valorRapido : valorRapido;
        // casasLidas keeps the places as written, so "1.50" records 2 even though the double is
        // 1.5.
        aValor.casasLidas = casas;
        return true;
    }
    double valor = 0;
    // The grammar was already checked above, so from_chars sees only plain decimal text here. A
    // value out of range is rejected.
    const auto [q, ec] = std::from_chars(ini, fim, valor);
    if (ec != std::errc() || q != fim) {
        return false;
    }
    aValor.valor = valor;
    aValor.casasLidas = casas;
    return true;
}

bool doConverterData(QStringView aTexto, QDate& aValor) {
    // QStringView::trimmed removes Unicode whitespace, not just the four XML characters that
    // aparar handles.
    const QStringView s = aTexto.trimmed();
    if (s.isEmpty()) {
        aValor = QDate();
        return true;
    }
    // Exactly YYYY-MM-DD is accepted; anything after the date is rejected.
    return s.size() == 10 && lerData(s, aValor);
}

bool doConverterDataHora(QStringView aTexto, QDateTime& aValor) {
    const QStringView s = aTexto.trimmed();
    if (s.isEmpty()) {
        aValor = QDateTime();
        return true;
    }
    QDate data;
    // The accepted forms are YYYY-MM-DDThh:mm:ss followed by nothing, "Z" or ±hh:mm. Fractional
    // seconds do not match any of these and are rejected.
    if (s.size() < 19 || !lerData(s, data) || s[10] != u'T' || s[13] != u':' || s[16] != u':') {
        return false;
    }
    const int hora = doisDigitos(s, 11);
    const int minuto = doisDigitos(s, 14);
    const int segundo = doisDigitos(s, 17);
    const QTime tempo(hora, minuto, segundo);
    // QTime rejects hour 24 and a 60th second. On every failure aValor is left untouched.
    if (hora < 0 || minuto < 0 || segundo < 0 || !tempo.isValid()) {
        return false;
    }
    const QStringView resto = s.mid(19);
    if (resto.isEmpty()) {
        // No offset: a wall-clock time, which gets the configured offset when written.
        aValor = QDateTime(data, tempo, Qt::LocalTime);
        return true;
    }
    if (resto == u"Z") {
        aValor = QDateTime(data, tempo, Qt::OffsetFromUTC, 0);
        return true;
    }
    if (resto.size() != 6 || (resto[0] != u'+' && resto[0] != u'-') || resto[3] != u':') {
        return false;
    }
    const int horasFuso = doisDigitos(resto, 1);
    const int minutosFuso = doisDigitos(resto, 4);
    if (horasFuso < 0 || horasFuso > 14 || minutosFuso < 0 || minutosFuso > 59) {
        return false;
    }
    // For example, "-03:00" gives -(3 * 3600 + 0) = -10800 seconds.
    const int segundos = (horasFuso * 3600 + minutosFuso * 60) * (resto[0] == u'-' ? -1 : 1);
    aValor = QDateTime(data, tempo, Qt::OffsetFromUTC, segundos);
    return true;
}

// Only the element under the cursor is looked at. A required group that appears later, out of
// order, counts as missing.
TGrupoXml TGrupoXml::GrupoObrigatorio(const char* aTag) {
    const TNoXml* no = Tomar(aTag);
    if (!no) {
        throw EKardoException(QStringLiteral("O XML da NF-e não contém o grupo obrigatório <%1> em <%2>")
                                  .arg(nomeTag(aTag), nomeTag(fNo->nome)));
    }
    return TGrupoXml(*fDoc, no);
}

// This must be called after a group's last expected read. Only the first unread child is named in
// the message.
void TGrupoXml::Fim() const {
    if (fCursor) {
        throw EKardoException(
            QStringLiteral("O XML da NF-e contém a tag <%1> não reconhecida ou fora de ordem no grupo <%2>")
                .arg(nomeTag(fCursor->nome), nomeTag(fNo->nome)));
    }
}

// All children are scanned whatever the cursor's position, and the cursor does not move.
std::size_t TGrupoXml::Contar(const char* aTag) const {
    std::size_t total = 0;
    for (const TNoXml* no = fDoc->PrimeiroFilho(fNo); no; no = fDoc->Proximo(no)) {
        total += IsNome(no, aTag) ? 1 : 0;
    }
    return total;
}

// A group stored no text, so reading it as a leaf would silently give an empty string; the throw
// names its first child instead.
std::string_view TGrupoXml::TextoFolha(const TNoXml* aNo) const {
    if (const TNoXml* filho = fDoc->PrimeiroFilho(aNo)) {
        throw EKardoException(
            QStringLiteral("O XML da NF-e contém a tag <%1> dentro de <%2>, que só aceita texto")
                .arg(nomeTag(filho->nome), nomeTag(aNo->nome)));
    }
    return fDoc->TextoUtf8(aNo);
}

QString TGrupoXml::Texto(const TNoXml* aNo) const {
    const std::string_view texto = TextoFolha(aNo);
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

void TGrupoXml::doFalharValor(const char* aTag, const QString& aTexto) const {
    throw EKardoException(QStringLiteral("Valor inválido na tag <%1>: \"%2\"").arg(nomeTag(aTag), aTexto));
}

namespace {

[[noreturn]] void falharNumero(const char* aTag, const QString& aTexto) {
    throw EKardoException(
        QStringLiteral("Valor inválido na tag <%1>: \"%2\" não é um número").arg(nomeTag(aTag), aTexto));
}

} // namespace

// The text is returned as stored, untrimmed, unlike doTexto.
bool TGrupoXml::Ler(const char* aTag, QString& aDestino) {
    const TNoXml* no = Tomar(aTag);
    if (!no) {
        return false;
    }
    aDestino = Texto(no);
    return true;
}

bool TGrupoXml::Ler(const char* aTag, qint64& aDestino) {
    const TNoXml* no = Tomar(aTag);
    if (!no) {
        return false;
    }
    if (!doConverterInteiro(TextoFolha(no), aDestino)) {
        falharNumero(aTag, Texto(no));
    }
    return true;
}

// The text is parsed as 64-bit and then range-checked, so "3000000000" is rejected rather than
// wrapped.
bool TGrupoXml::Ler(const char* aTag, int& aDestino) {
    const TNoXml* no = Tomar(aTag);
    if (!no) {
        return false;
    }
    qint64 valor = 0;
    if (!doConverterInteiro(TextoFolha(no), valor) || valor < std::numeric_limits<int>::min() ||
        valor > std::numeric_limits<int>::max()) {
        falharNumero(aTag, Texto(no));
    }
    aDestino = static_cast<int>(valor);
    return true;
}

bool TGrupoXml::Ler(const char* aTag, TDecimalNFe& aDestino) {
    const TNoXml* no = Tomar(aTag);
    if (!no) {
        return false;
    }
    if (!doConverterDecimal(TextoFolha(no), aDestino)) {
        falharNumero(aTag, Texto(no));
    }
    return true;
}

bool TGrupoXml::Ler(const char* aTag, QDateTime& aDestino) {
    const TNoXml* no = Tomar(aTag);
    if (!no) {
        return false;
    }
    // The text is converted before the check, so the message shows the leaf's text as written.
    const QString texto = Texto(no);
    if (!doConverterDataHora(texto, aDestino)) {
        throw EKardoException(QStringLiteral("Valor inválido na tag <%1>: \"%2\" não é uma data e hora")
                                  .arg(nomeTag(aTag), texto));
    }
    return true;
}

bool TGrupoXml::Ler(const char* aTag, QDate& aDestino) {
    const TNoXml* no = Tomar(aTag);
    if (!no) {
        return false;
    }
    const QString texto = Texto(no);
    if (!doConverterData(texto, aDestino)) {
        throw EKardoException(
            QStringLiteral("Valor inválido na tag <%1>: \"%2\" não é uma data").arg(nomeTag(aTag), texto));
    }
    return true;
}

// Searches by name anywhere among aPai's children. A missing child gives a null node and an empty
// text.
QString doTexto(const TDocumentoXml& aDoc, const TNoXml* aPai, const char* aNome) {
    return aPai ? aDoc.Texto(aDoc.Filho(aPai, aNome)).trimmed() : QString();
}

int doInteiro(const TDocumentoXml& aDoc, const TNoXml* aPai, const char* aNome) {
    // QString::toInt gives 0 for an empty or non-numeric text, such as "12a".
    return doTexto(aDoc, aPai, aNome).toInt();
}

QDateTime doDataHora(const TDocumentoXml& aDoc, const TNoXml* aPai, const char* aNome) {
    QDateTime valor;
    // doConverterDataHora assigns only on success, so malformed text leaves valor null, just like
    // an empty or missing child.
    doConverterDataHora(doTexto(aDoc, aPai, aNome), valor);
    return valor;
}

} // namespace leitorxml
