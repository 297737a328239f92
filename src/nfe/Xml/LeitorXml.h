#pragma once

// Plumbing of the NF-e reader: a safe libxml2 parse into a compact element tree
// and a cursor that reads the children of one element in layout order. Internal
// to the reader.
//
// The document is parsed with libxml2's SAX2 interface straight into a flat
// array of elements and one text buffer: a DOM of a 990-item NF-e means tens of
// thousands of small allocations, which cost more than the parse itself.

#include "nfe/Modelo/DecimalNFe.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace leitorxml {

constexpr std::uint32_t kNenhum = 0xFFFFFFFFu;

struct TNoXml {
    const char* nome = nullptr;    // local name, interned by the parser's dictionary
    std::uint32_t filho = kNenhum; // first child element
    std::uint32_t irmao = kNenhum; // next sibling element
    std::uint32_t texto = 0;       // text of a leaf, entities decoded (UTF-8), in the text buffer
    std::uint32_t tamanhoTexto = 0;
    std::uint32_t atributos = 0; // first attribute in the attribute list
    std::uint32_t totalAtributos = 0;
};

struct TAtributoXml {
    const char* nome = nullptr;
    std::uint32_t texto = 0;
    std::uint32_t tamanho = 0;
};

// A parsed document. The parse has no network access and never expands or
// loads entities; any DOCTYPE is refused before its content is looked at.
// Throws EKardoException "Arquivo XML inválido: …". The XML declaration's
// encoding is ignored: the text is already Unicode.
class TDocumentoXml {
public:
    explicit TDocumentoXml(const QString& aXml);
    explicit TDocumentoXml(const QByteArray& aUtf8);
    ~TDocumentoXml();
    TDocumentoXml(const TDocumentoXml&) = delete;
    TDocumentoXml& operator=(const TDocumentoXml&) = delete;

    const TNoXml* Raiz() const { return fNos.empty() ? nullptr : fNos.data(); }
    const TNoXml* PrimeiroFilho(const TNoXml* aNo) const { return no(aNo ? aNo->filho : kNenhum); }
    const TNoXml* Proximo(const TNoXml* aNo) const { return no(aNo ? aNo->irmao : kNenhum); }
    // First child element with that local name (any position), or null.
    const TNoXml* Filho(const TNoXml* aPai, const char* aNome) const;
    std::string_view TextoUtf8(const TNoXml* aNo) const {
        return aNo ? std::string_view(fTexto.data() + aNo->texto, aNo->tamanhoTexto) : std::string_view();
    }
    QString Texto(const TNoXml* aNo) const;
    QString Atributo(const TNoXml* aNo, const char* aNome) const;
    // The attribute's UTF-8 text; empty when absent.
    std::string_view AtributoUtf8(const TNoXml* aNo, const char* aNome) const;

private:
    friend struct TConstrutorXml;
    void* fDicionario = nullptr; // the parser's name dictionary, kept for the names
    std::vector<TNoXml> fNos;
    std::vector<TAtributoXml> fAtributos;
    std::string fTexto;

    void Ler(const QByteArray& aUtf8);
    const TNoXml* no(std::uint32_t aIndice) const { return aIndice == kNenhum ? nullptr : &fNos[aIndice]; }
};

// Most comparisons of tag names fail (the reader probes every optional field
// of a group in turn) and nearly all of them at the first byte: checking it
// inline spares a call per probe.
inline bool IsMesmoNome(const char* a, const char* b) {
    return a[0] == b[0] && (a[0] == '\0' || std::strcmp(a + 1, b + 1) == 0);
}

inline bool IsNome(const TNoXml* aNo, const char* aNome) {
    return aNo != nullptr && IsMesmoNome(aNo->nome, aNome);
}

// A short ASCII text (a layout code, a number) seen as a QString without a heap
// allocation: the QString points into this buffer, so it must not outlive it.
// Anything longer or not ASCII is converted the usual way.
class TTextoCurto {
public:
    QString Texto(std::string_view aUtf8) {
        if (aUtf8.size() <= sizeof(fBuffer) / sizeof(fBuffer[0])) {
            bool ascii = true;
            for (std::size_t i = 0; i < aUtf8.size(); ++i) {
                const auto c = static_cast<unsigned char>(aUtf8[i]);
                ascii = ascii && c < 0x80;
                fBuffer[i] = c;
            }
            if (ascii) {
                return QString::fromRawData(reinterpret_cast<const QChar*>(fBuffer),
                                            static_cast<qsizetype>(aUtf8.size()));
            }
        }
        return QString::fromUtf8(aUtf8.data(), static_cast<qsizetype>(aUtf8.size()));
    }

private:
    char16_t fBuffer[24];
};

// Reads the children of one element in layout order: every read compares the
// element under the cursor with the expected tag, so a whole group is read in
// one pass. Fim() refuses a child that nothing read (an unknown tag, or one out
// of layout order), so nothing of a document is silently dropped.
class TGrupoXml {
public:
    TGrupoXml() = default;
    TGrupoXml(const TDocumentoXml& aDoc, const TNoXml* aNo)
        : fDoc(&aDoc), fNo(aNo), fCursor(aNo ? aDoc.PrimeiroFilho(aNo) : nullptr) {}

    explicit operator bool() const { return fNo != nullptr; }
    const TNoXml* No() const { return fNo; }
    const char* Nome() const { return fNo->nome; }
    // Local name of the element under the cursor (null at the end).
    const char* NomeNoCursor() const { return fCursor ? fCursor->nome : nullptr; }
    bool Atual(const char* aTag) const { return IsNome(fCursor, aTag); }

    // Takes the element under the cursor when it has this tag (null otherwise).
    const TNoXml* Tomar(const char* aTag) { return Atual(aTag) ? TomarNoCursor() : nullptr; }
    // Takes the element under the cursor whatever its tag.
    const TNoXml* TomarNoCursor() {
        const TNoXml* no = fCursor;
        if (no) {
            fCursor = fDoc->Proximo(no);
        }
        return no;
    }
    // The group element with this tag, as a new reader; an empty reader when absent.
    TGrupoXml Grupo(const char* aTag) { return TGrupoXml(*fDoc, Tomar(aTag)); }
    TGrupoXml GrupoObrigatorio(const char* aTag);
    TGrupoXml GrupoDe(const TNoXml* aNo) const { return TGrupoXml(*fDoc, aNo); }
    void Fim() const;
    // How many children have this tag (to size a collection before reading it).
    std::size_t Contar(const char* aTag) const;

    // Text of a leaf; a leaf holding elements is refused (its text would be lost).
    QString Texto(const TNoXml* aNo) const;
    QString Atributo(const char* aNome) const { return fDoc->Atributo(fNo, aNome); }
    std::string_view AtributoUtf8(const char* aNome) const { return fDoc->AtributoUtf8(fNo, aNome); }

    // Leaves: absent elements leave the destination as it is.
    bool Ler(const char* aTag, QString& aDestino);
    bool Ler(const char* aTag, int& aDestino);
    bool Ler(const char* aTag, qint64& aDestino);
    bool Ler(const char* aTag, TDecimalNFe& aDestino);
    bool Ler(const char* aTag, QDateTime& aDestino);
    bool Ler(const char* aTag, QDate& aDestino);
    // A layout code through one of the model's "De código" conversions.
    template <class E, class C> bool LerCodigo(const char* aTag, E& aDestino, C aConverter) {
        const TNoXml* no = Tomar(aTag);
        if (!no) {
            return false;
        }
        TTextoCurto curto;
        const QString texto = curto.Texto(TextoFolha(no));
        bool ok = false;
        E valor = aConverter(texto, ok);
        if (!ok) {
            doFalharValor(aTag, Texto(no));
        }
        aDestino = valor;
        return true;
    }

    [[noreturn]] void doFalharValor(const char* aTag, const QString& aTexto) const;

    // The leaf's UTF-8 text (a leaf holding elements is refused).
    std::string_view TextoFolha(const TNoXml* aNo) const;

private:
    const TDocumentoXml* fDoc = nullptr;
    const TNoXml* fNo = nullptr;
    const TNoXml* fCursor = nullptr;
};

// Conversions of leaf texts (exposed for the tests and the reader's attributes).
bool doConverterInteiro(std::string_view aTexto, qint64& aValor);
bool doConverterDecimal(std::string_view aTexto, TDecimalNFe& aValor);
bool doConverterDataHora(QStringView aTexto, QDateTime& aValor);
bool doConverterData(QStringView aTexto, QDate& aValor);

// Leaf values of a child element of aPai, for the answers and stored files read
// field by field: the trimmed text (empty when aPai or the child is missing), the
// integer (0) and the date-time (null) it holds.
QString doTexto(const TDocumentoXml& aDoc, const TNoXml* aPai, const char* aNome);
int doInteiro(const TDocumentoXml& aDoc, const TNoXml* aPai, const char* aNome);
QDateTime doDataHora(const TDocumentoXml& aDoc, const TNoXml* aPai, const char* aNome);

} // namespace leitorxml
