#include "nfe/Regras/Validadores.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

namespace {

bool IsDigito(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Characters of a document typed with or without its usual mask. Anything
// else makes the text unusable: it must not be silently dropped, or "12#45…"
// would pass as another number. Upper-case letters are kept when allowed (the
// alphanumeric CNPJ); the caller checks where they stand.
std::optional<QString> doCaracteresDocumento(const QString& aTexto, bool aAceitaLetras) {
    QString lCaracteres;
    lCaracteres.reserve(aTexto.size());
    for (const QChar c : aTexto) {
        if (IsDigito(c) || (aAceitaLetras && c >= u'A' && c <= u'Z')) {
            lCaracteres.append(c);
        } else if (c == u'.' || c == u'-' || c == u'/' || c.isSpace()) {
            continue;
        } else {
            return std::nullopt;
        }
    }
    return lCaracteres;
}

// Value of a character in the check-digit sums: its code minus that of "0",
// so digits are themselves and the letters of the alphanumeric CNPJ A = 17 …
// Z = 42.
int doDigito(const QString& aDigitos, qsizetype aPosicao) {
    return aDigitos.at(aPosicao).unicode() - u'0';
}

bool IsTodosIguais(const QString& aDigitos) {
    return std::all_of(aDigitos.cbegin(), aDigitos.cend(), [&](QChar c) { return c == aDigitos.front(); });
}

// Modulus 11 with weights 2..9 from the right, as the CNPJ uses them.
int doDigitoCNPJ(const QString& aDigitos, qsizetype aQuantidade) {
    int lSoma = 0;
    int lPeso = 2;
    for (qsizetype i = aQuantidade - 1; i >= 0; --i) {
        lSoma += doDigito(aDigitos, i) * lPeso;
        lPeso = lPeso == 9 ? 2 : lPeso + 1;
    }
    const int lResto = lSoma % 11;
    return lResto < 2 ? 0 : 11 - lResto;
}

// Modulus 11 with weights 2, 3, … from the right (no wrap), as the CPF uses them.
int doDigitoCPF(const QString& aDigitos, qsizetype aQuantidade) {
    int lSoma = 0;
    for (qsizetype i = 0; i < aQuantidade; ++i) {
        lSoma += doDigito(aDigitos, i) * static_cast<int>(aQuantidade + 1 - i);
    }
    const int lResto = lSoma % 11;
    return lResto < 2 ? 0 : 11 - lResto;
}

// CNPJ: since July 2026 the first 12 characters may also be upper-case
// letters (the alphanumeric CNPJ, which the NF-e schemas accept); the two
// check digits stay digits and are computed the same way.
QString doValidarDocumento(const QString& aTexto, const QString& aNome, qsizetype aTamanho,
                           bool aAlfanumerico, int (*aDigito)(const QString&, qsizetype)) {
    const QString lPrefixo = QStringLiteral("%1 inválido: ").arg(aNome);
    const QString lUnidade = aAlfanumerico ? QStringLiteral("caracteres") : QStringLiteral("dígitos");
    if (aTexto.trimmed().isEmpty()) {
        return lPrefixo + QStringLiteral("não informado");
    }
    const std::optional<QString> lCaracteres = doCaracteresDocumento(aTexto, aAlfanumerico);
    const bool lLetraNoFim =
        lCaracteres && lCaracteres->size() == aTamanho &&
        !(IsDigito(lCaracteres->at(aTamanho - 2)) && IsDigito(lCaracteres->at(aTamanho - 1)));
    if (!lCaracteres || lLetraNoFim) {
        return lPrefixo + QStringLiteral("\"%1\" contém caracteres inválidos").arg(aTexto);
    }
    if (lCaracteres->size() != aTamanho) {
        return lPrefixo + QStringLiteral("deve ter %1 %2, mas tem %3")
                              .arg(aTamanho)
                              .arg(lUnidade)
                              .arg(lCaracteres->size());
    }
    if (IsTodosIguais(*lCaracteres)) {
        return lPrefixo + QStringLiteral("%1 tem todos os %2 iguais").arg(*lCaracteres, lUnidade);
    }
    const int lPrimeiro = aDigito(*lCaracteres, aTamanho - 2);
    const int lSegundo = aDigito(*lCaracteres, aTamanho - 1);
    if (lPrimeiro != doDigito(*lCaracteres, aTamanho - 2) ||
        lSegundo != doDigito(*lCaracteres, aTamanho - 1)) {
        return lPrefixo + QStringLiteral("%1 com dígito verificador incorreto").arg(*lCaracteres);
    }
    return {};
}

// GS1 check digit: weights 3 and 1 alternating from the digit left of the
// check digit; the check digit completes the sum to a multiple of ten.
int doDigitoGTIN(const QString& aDigitos) {
    int lSoma = 0;
    int lPeso = 3;
    for (qsizetype i = aDigitos.size() - 2; i >= 0; --i) {
        lSoma += doDigito(aDigitos, i) * lPeso;
        lPeso = lPeso == 3 ? 1 : 3;
    }
    return (10 - lSoma % 10) % 10;
}

bool IsSomenteDigitos(const QString& aTexto) {
    return !aTexto.isEmpty() && std::all_of(aTexto.cbegin(), aTexto.cend(), IsDigito);
}

bool IsTamanhoGTIN(qsizetype aTamanho) {
    return aTamanho == 8 || aTamanho == 12 || aTamanho == 13 || aTamanho == 14;
}

struct TFaixaPrefixo {
    int fInicio;
    int fFim;
};

// GS1 prefixes assigned to GS1 member organisations, plus 977 (ISSN) and
// 978-979 (ISBN/ISMN), which GS1 assigned to those agencies and which carry
// real trade items. Source: GS1 General Specifications, "GS1 Prefixes" list.
// Left out on purpose, so a GTIN using them is refused: restricted
// circulation numbers (020-029, 040-049, 200-299: in-store or in-company
// codes, meaningless outside the issuer), coupons (050-059, 981-984,
// 990-999), refund receipts (980), the GS1 Global Office special ranges
// (950-952, 960-969) and every prefix not yet allocated.
constexpr TFaixaPrefixo cPrefixosGS1[] = {
    {0, 19},    // GS1 US
    {30, 39},   // GS1 US (drugs)
    {60, 139},  // GS1 US
    {300, 379}, // GS1 France
    {380, 380}, // Bulgaria
    {383, 383}, // Slovenia
    {385, 385}, // Croatia
    {387, 387}, // Bosnia and Herzegovina
    {389, 390}, // Montenegro, Kosovo
    {400, 440}, // Germany
    {450, 471}, // Japan, Russia, Kyrgyzstan, Taiwan
    {474, 489}, // Estonia … Hong Kong
    {490, 509}, // Japan, UK
    {520, 521}, // Greece
    {528, 531}, // Lebanon, Cyprus, Albania, North Macedonia
    {535, 535}, // Malta
    {539, 549}, // Ireland, Belgium & Luxembourg
    {560, 560}, // Portugal
    {569, 579}, // Iceland, Denmark
    {590, 590}, // Poland
    {594, 594}, // Romania
    {599, 601}, // Hungary, South Africa
    {603, 604}, // Ghana, Senegal
    {605, 609}, // Uganda, Angola, Oman, Bahrain, Mauritius
    {611, 611}, // Morocco
    {613, 613}, // Algeria
    {615, 630}, // Nigeria … Emirates, Qatar
    {640, 649}, // Finland
    {690, 709}, // China, Norway
    {729, 746}, // Israel, Sweden, Central America, Dominican Republic
    {750, 750}, // Mexico
    {754, 755}, // Canada
    {759, 771}, // Venezuela, Switzerland, Colombia
    {773, 773}, // Uruguay
    {775, 775}, // Peru
    {777, 780}, // Bolivia, Argentina, Chile
    {784, 784}, // Paraguay
    {786, 786}, // Ecuador
    {789, 790}, // Brazil
    {800, 850}, // Italy, Spain, Cuba
    {858, 860}, // Slovakia, Czechia, Serbia
    {865, 865}, // Mongolia
    {867, 880}, // North Korea, Turkey, Netherlands, South Korea
    {883, 885}, // Myanmar, Cambodia, Thailand
    {888, 888}, // Singapore
    {890, 890}, // India
    {893, 893}, // Vietnam
    {896, 896}, // Pakistan
    {899, 919}, // Indonesia, Austria
    {930, 949}, // Australia, New Zealand
    {955, 955}, // Malaysia
    {958, 958}, // Macau
    {977, 979}, // ISSN, ISBN/ISMN
};

bool IsPrefixoAtribuido(int aPrefixo) {
    // The table is sorted by start: the candidate is the last range starting at or before the prefix.
    const auto lDepois =
        std::upper_bound(std::begin(cPrefixosGS1), std::end(cPrefixosGS1), aPrefixo,
                         [](int aValor, const TFaixaPrefixo& aFaixa) { return aValor < aFaixa.fInicio; });
    if (lDepois == std::begin(cPrefixosGS1)) {
        return false;
    }
    return aPrefixo <= std::prev(lDepois)->fFim;
}

// GS1-8 prefix: the first three digits of a GTIN-8. 0xx ("velocity codes")
// and 2xx are restricted circulation numbers inside a company; 977-999 are
// not allocated as GS1-8 prefixes; the GS1 Global Office hands out GTIN-8s
// itself from 960-969. The rest follows the member-organisation table.
bool IsPrefixoGTIN8Valido(int aPrefixo) {
    if (aPrefixo < 100 || (aPrefixo >= 200 && aPrefixo <= 299) || aPrefixo >= 977) {
        return false;
    }
    return (aPrefixo >= 960 && aPrefixo <= 969) || IsPrefixoAtribuido(aPrefixo);
}

constexpr std::array<int, 29> cCodigosUF{11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24, 25, 26, 27, 28,
                                         29, 31, 32, 33, 35, 41, 42, 43, 50, 51, 52, 53, 90, 91};

// Cities created with codes whose last digit breaks the check-digit rule; IBGE
// keeps them as they are.
constexpr std::array<int, 9> cMunicipiosExcecao{2201919, 2202251, 2201988, 2611533, 3117836,
                                                3152131, 4305871, 5203939, 5203962};

} // namespace

QString doCaracteresCNPJCPF(const QString& aDocumento) {
    QString lCaracteres;
    lCaracteres.reserve(aDocumento.size());
    for (const QChar c : aDocumento) {
        if (IsDigito(c) || (c >= u'A' && c <= u'Z')) {
            lCaracteres.append(c);
        } else if (c >= u'a' && c <= u'z') {
            lCaracteres.append(c.toUpper());
        }
    }
    return lCaracteres;
}

bool IsCNPJValido(const QString& aCNPJ) {
    return doValidarCNPJ(aCNPJ).isEmpty();
}

bool IsCPFValido(const QString& aCPF) {
    return doValidarCPF(aCPF).isEmpty();
}

QString doValidarCNPJ(const QString& aCNPJ) {
    return doValidarDocumento(aCNPJ, QStringLiteral("CNPJ"), 14, true, &doDigitoCNPJ);
}

QString doValidarCPF(const QString& aCPF) {
    return doValidarDocumento(aCPF, QStringLiteral("CPF"), 11, false, &doDigitoCPF);
}

bool IsGTINDigitoValido(const QString& aGTIN) {
    if (!IsSomenteDigitos(aGTIN) || !IsTamanhoGTIN(aGTIN.size())) {
        return false;
    }
    return doDigitoGTIN(aGTIN) == doDigito(aGTIN, aGTIN.size() - 1);
}

bool IsGTINPrefixoValido(const QString& aGTIN) {
    if (!IsSomenteDigitos(aGTIN) || !IsTamanhoGTIN(aGTIN.size())) {
        return false;
    }
    // Every length is read as a GTIN-14 (zeros on the left): digit 1 is the
    // packaging indicator of a GTIN-14 and digits 2 to 4 the GS1 prefix of the
    // GTIN-13 it wraps. A GTIN-12 (UPC-A) thus gets prefix "0" + its first two
    // digits, which is how GS1 lists the UPC ranges. A GTIN-13 part starting
    // with five zeros is a GTIN-8 written long, and a GTIN-8 has prefixes of
    // its own.
    const QString lGTIN14 = aGTIN.rightJustified(14, u'0');
    if (lGTIN14.mid(1, 5) == QLatin1String("00000")) {
        return IsPrefixoGTIN8Valido(lGTIN14.mid(6, 3).toInt());
    }
    return IsPrefixoAtribuido(lGTIN14.mid(1, 3).toInt());
}

bool IsCodigoMunicipioValido(int aCodigo) {
    if (aCodigo == 9999999) {
        return true;
    }
    if (aCodigo < 1000000 || aCodigo > 9999999) {
        return false;
    }
    // A code sharing the first six digits with an exceptional city must be
    // that city: its check digit is not the computed one.
    const int lSeisDigitos = aCodigo / 10;
    bool lTemExcecao = false;
    for (const int lExcecao : cMunicipiosExcecao) {
        if (aCodigo == lExcecao) {
            return true;
        }
        lTemExcecao = lTemExcecao || lExcecao / 10 == lSeisDigitos;
    }
    if (lTemExcecao) {
        return false;
    }
    const int lUF = aCodigo / 100000;
    if (std::find(cCodigosUF.cbegin(), cCodigosUF.cend(), lUF) == cCodigosUF.cend()) {
        return false;
    }
    if ((aCodigo / 10) % 10000 == 0) {
        return false;
    }
    // Weights 1, 2, 1, 2, 1, 2 over the first six digits; a two-digit product
    // counts as the sum of its digits.
    const QString lDigitos = QString::number(aCodigo);
    int lSoma = 0;
    for (qsizetype i = 0; i < 6; ++i) {
        const int lProduto = doDigito(lDigitos, i) * (i % 2 == 0 ? 1 : 2);
        lSoma += lProduto / 10 + lProduto % 10;
    }
    const int lResto = lSoma % 10;
    const int lDV = lResto == 0 ? 0 : 10 - lResto;
    return lDV == aCodigo % 10;
}
