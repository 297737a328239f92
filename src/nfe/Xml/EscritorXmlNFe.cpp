/*
 * Builds an NF-e XML document as UTF-8 in a growing std::string and collects alert lines in a list
 * owned by the caller. Groups are opened with IniciarAbertura, optional Atributo calls and
 * FecharInicio (or just Abrir), and closed with Fechar. fPilha and fNivel record the open tag
 * names, which Fechar uses for the end tag and doNivel uses for %TAGNIVEL%. Each leaf method turns
 * its value into text and passes it to doNo, which checks the length, raises alerts and writes the
 * element according to its occurrence. With SomenteValidar, alerts are still raised but nothing is
 * written, and fNivel stays at zero, so %TAGNIVEL% is empty.
 */
#include "nfe/Xml/EscritorXmlNFe.h"

#include "core/Erro.h"
#include "nfe/Xml/FormatoNFe.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace escritornfe {

namespace {

// A format that names none of the placeholders would make every alert the same
// useless line, so it falls back to the default.
QString doFormatoEfetivo(const QString& aFormato) {
    // Each marker is tested as a substring, and the first one found keeps the format. "%TAG%" does
    // not occur inside "%TAGNIVEL%", so both must be listed.
    static const char* const kMarcas[] = {"%TAG%", "%ID%", "%MSG%", "%DESCRICAO%", "%TAGNIVEL%"};
    for (const char* marca : kMarcas) {
        if (aFormato.contains(QLatin1String(marca))) {
            return aFormato;
        }
    }
    // For example, a format such as "Erro no campo" has no marker, so the default format is used
    // instead.
    return kFormatoAlertaPadrao;
}

// Printable ASCII without leading, trailing or doubled spaces: the text
// cleaning would give it back unchanged, so it is skipped (the common case).
bool IsTextoLimpo(const QString& aTexto) {
    // An empty text counts as clean, so doLimpar returns it without calling the cleaner.
    const qsizetype n = aTexto.size();
    if (n == 0) {
        return true;
    }
    const QChar* c = aTexto.constData();
    if (c[0] == QLatin1Char(' ') || c[n - 1] == QLatin1Char(' ')) {
        return false;
    }
    ushort anterior = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const ushort u = c[i].unicode();
        // Accented letters, tabs and line breaks fall outside 0x20..0x7E and force cleaning. So
        // does a doubled space, as in "Rua  A".
        if (u < 0x20 || u > 0x7E || (u == ' ' && anterior == ' ')) {
            return false;
        }
        anterior = u;
    }
    return true;
}

// The text without surrounding white space; the same string (no copy of the
// characters) when there is none.
QString doAparado(const QString& aTexto) {
    // isSpace also accepts tabs and line breaks, so only the two end characters need checking
    // before calling trimmed.
    if (aTexto.isEmpty() || (!aTexto.front().isSpace() && !aTexto.back().isSpace())) {
        return aTexto;
    }
    return aTexto.trimmed();
}

// An empty text returns true; Especial only calls this on non-empty text.
bool IsSomenteDigitos(const QString& aTexto) {
    for (const QChar c : aTexto) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

// Gives the number of decimal places for each decimal field kind. Any kind not listed, including
// non-decimal kinds, gets 2 places.
int doCasasDoTipo(TMotorTipoCampo aTipo) {
    switch (aTipo) {
    case TMotorTipoCampo::tcDe1:
        return 1;
    case TMotorTipoCampo::tcDe2:
        return 2;
    case TMotorTipoCampo::tcDe3:
        return 3;
    case TMotorTipoCampo::tcDe4:
        return 4;
    case TMotorTipoCampo::tcDe5:
        return 5;
    case TMotorTipoCampo::tcDe6:
        return 6;
    case TMotorTipoCampo::tcDe7:
        return 7;
    case TMotorTipoCampo::tcDe8:
        return 8;
    case TMotorTipoCampo::tcDe10:
        return 10;
    default:
        return 2;
    }
}

} // namespace

// The options and the alert list are held by reference and must outlive the writer. The format is
// trimmed before its markers are checked.
TEscritorXml::TEscritorXml(const TNFeXmlWriterOptions& aOpcoes, QStringList& aAlertas)
    : fOpcoes(aOpcoes), fAlertas(aAlertas), fFormato(doFormatoEfetivo(aOpcoes.FormatoAlerta.trimmed())) {}

// Nothing is written before the first byte, so an indented document does not start with a newline.
// Indentation is two spaces per open level; at fNivel 2 this writes a newline and four spaces.
void TEscritorXml::doQuebra() {
    if (!fOpcoes.IdentarXML || fBuffer.empty()) {
        return;
    }
    fBuffer.push_back('\n');
    fBuffer.append(static_cast<std::size_t>(fNivel) * 2, ' ');
}

void TEscritorXml::Abrir(const char* aTag) {
    IniciarAbertura(aTag);
    FecharInicio();
}

// Only the pointer to the tag name is stored, so that text must stay alive until the matching
// Fechar. fNivel is incremented at every depth, but names are kept only for the first 16 levels.
void TEscritorXml::IniciarAbertura(const char* aTag) {
    if (fOpcoes.SomenteValidar) {
        return;
    }
    doQuebra();
    fBuffer.push_back('<');
    fBuffer.append(aTag);
    if (fNivel < static_cast<int>(fPilha.size())) {
        fPilha[static_cast<std::size_t>(fNivel)] = aTag;
    }
    ++fNivel;
}

// Only meaningful between IniciarAbertura and FecharInicio. The value uses attribute escaping, so
// quotes, tabs and line feeds become character references.
void TEscritorXml::Atributo(const char* aNome, const QString& aValor) {
    if (fOpcoes.SomenteValidar) {
        return;
    }
    fBuffer.push_back(' ');
    fBuffer.append(aNome);
    fBuffer.append("=\"");
    doEscrever(aValor, true);
    fBuffer.push_back('"');
}

void TEscritorXml::Atributo(const char* aNome, const char* aValor) {
    // The bytes of aValor are read as Latin-1.
    Atributo(aNome, QString::fromLatin1(aValor));
}

void TEscritorXml::FecharInicio() {
    if (fOpcoes.SomenteValidar) {
        return;
    }
    fBuffer.push_back('>');
}

void TEscritorXml::Fechar() {
    if (fOpcoes.SomenteValidar) {
        return;
    }
    // The decrement comes first for two reasons. fNivel then indexes the slot that the matching
    // IniciarAbertura filled, and doQuebra indents the end tag at the parent's level.
    --fNivel;
    doQuebra();
    fBuffer.append("</");
    fBuffer.append(fNivel < static_cast<int>(fPilha.size()) ? fPilha[static_cast<std::size_t>(fNivel)] : "");
    fBuffer.push_back('>');
}

// Serialized as libxml2 does: & < > (and \r) escaped in text, also " (and
// tab, line feed) in attributes. Written as UTF-8.
void TEscritorXml::doEscrever(const QString& aTexto, bool aAtributo) {
    const QChar* c = aTexto.constData();
    const qsizetype n = aTexto.size();
    // Plain ASCII without markup characters (most fields) goes in one piece.
    if (n <= 256) {
        // Fast path: the text is copied into a stack buffer until a non-ASCII, markup or control
        // character appears. In that case the slow loop below starts again from the first
        // character.
        char ascii[256];
        qsizetype i = 0;
        for (; i < n; ++i) {
            const ushort u = c[i].unicode();
            // The test u < 0x20 also sends \r, \n and \t to the slow path, where their treatment
            // depends on aAtributo.
            if (u >= 0x80 || u == '&' || u == '<' || u == '>' || u == '"' || u < 0x20) {
                break;
            }
            ascii[i] = static_cast<char>(u);
        }
        if (i == n) {
            fBuffer.append(ascii, static_cast<std::size_t>(n));
            return;
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t u = c[i].unicode();
        if (u < 0x80) {
            switch (u) {
            case '&':
                fBuffer.append("&amp;");
                break;
            case '<':
                fBuffer.append("&lt;");
                break;
            case '>':
                fBuffer.append("&gt;");
                break;
            case '\r':
                fBuffer.append("&#13;");
                break;
            case '"':
                // Inside text content a quote needs no escaping, so it is written as is.
                aAtributo ? fBuffer.append("&quot;") : fBuffer.append(1, '"');
                break;
            case '\n':
                aAtributo ? fBuffer.append("&#10;") : fBuffer.append(1, '\n');
                break;
            case '\t':
                aAtributo ? fBuffer.append("&#9;") : fBuffer.append(1, '\t');
                break;
            default:
                fBuffer.push_back(static_cast<char>(u));
            }
            continue;
        }
        char32_t ponto = u;
        // A high surrogate followed by a low surrogate is combined into one code point and written
        // as four bytes. A surrogate on its own is encoded as a three-byte sequence of its own
        // value.
        if (c[i].isHighSurrogate() && i + 1 < n && c[i + 1].isLowSurrogate()) {
            ponto = QChar::surrogateToUcs4(c[i], c[i + 1]);
            ++i;
        }
        // For example, U+00E9 gives 0xC3 0xA9, and U+20AC gives 0xE2 0x82 0xAC.
        if (ponto < 0x800) {
            fBuffer.push_back(static_cast<char>(0xC0 | (ponto >> 6)));
            fBuffer.push_back(static_cast<char>(0x80 | (ponto & 0x3F)));
        } else if (ponto < 0x10000) {
            fBuffer.push_back(static_cast<char>(0xE0 | (ponto >> 12)));
            fBuffer.push_back(static_cast<char>(0x80 | ((ponto >> 6) & 0x3F)));
            fBuffer.push_back(static_cast<char>(0x80 | (ponto & 0x3F)));
        } else {
            fBuffer.push_back(static_cast<char>(0xF0 | (ponto >> 18)));
            fBuffer.push_back(static_cast<char>(0x80 | ((ponto >> 12) & 0x3F)));
            fBuffer.push_back(static_cast<char>(0x80 | ((ponto >> 6) & 0x3F)));
            fBuffer.push_back(static_cast<char>(0x80 | (ponto & 0x3F)));
        }
    }
}

// Used for codes, numbers and dates, which are ASCII and contain no quotes, so only & < > are
// escaped. The runs between those characters are appended whole; "A&B" becomes "A", "&amp;", "B".
void TEscritorXml::doEscreverAscii(const char* aTexto, qsizetype aTamanho) {
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < aTamanho; ++i) {
        const char c = aTexto[i];
        if (c != '&' && c != '<' && c != '>') {
            continue;
        }
        fBuffer.append(aTexto + inicio, static_cast<std::size_t>(i - inicio));
        fBuffer.append(c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;");
        inicio = i + 1;
    }
    fBuffer.append(aTexto + inicio, static_cast<std::size_t>(aTamanho - inicio));
}

QString TEscritorXml::doLimpar(const QString& aTexto) const {
    if (IsTextoLimpo(aTexto)) {
        return aTexto;
    }
    // Accent removal, space handling and the line-break replacement are all taken from the
    // options.
    return doLimparTextoNFe(aTexto, fOpcoes.RetirarAcentos, fOpcoes.RetirarEspacos, fOpcoes.QuebraLinha);
}

// %TAGNIVEL% is the chain of the groups open around the field, each written as
// "<" + name + ">" (e.g. "<infNFe><det><prod>"), so an alert says where the
// field sits when the same tag appears in several groups.
QString TEscritorXml::doNivel() const {
    QString nivel;
    // The min is needed because fNivel can exceed the 16 slots of fPilha. Deeper levels are left
    // out of the chain.
    const int topo = std::min(fNivel, static_cast<int>(fPilha.size()));
    for (int i = 0; i < topo; ++i) {
        nivel += QLatin1Char('<') + QLatin1String(fPilha[static_cast<std::size_t>(i)]) + QLatin1Char('>');
    }
    return nivel;
}

void TEscritorXml::Alerta(const char* aId, const char* aTag, const char* aDescricao, const QString& aMensagem,
                          const QString& aValor) {
    if (aMensagem.isEmpty()) {
        return;
    }
    QString mensagem = aMensagem;
    if (!aValor.isEmpty()) {
        // The value goes in brackets after the message, for example "Tamanho maior que o máximo
        // permitido [12345]".
        mensagem += QStringLiteral(" [") + aValor + QLatin1Char(']');
    }
    QString linha = fFormato;
    // replace substitutes every occurrence, so a marker may appear more than once in the format.
    // The description is decoded as UTF-8 and trimmed, while the id and tag are read as Latin-1.
    linha.replace(QLatin1String("%TAGNIVEL%"), doNivel());
    linha.replace(QLatin1String("%TAG%"), QLatin1String(aTag));
    linha.replace(QLatin1String("%ID%"), QLatin1String(aId));
    linha.replace(QLatin1String("%MSG%"), mensagem);
    linha.replace(QLatin1String("%DESCRICAO%"), QString::fromUtf8(aDescricao).trimmed());
    fAlertas.append(linha);
}

void TEscritorXml::doNo(const char* aId, const char* aTag, int aMin, int aMax, int aOcorr, bool aVazio,
                        qsizetype aTamanho, const QString* aTexto, const char* aAscii,
                        qsizetype aTamanhoAscii, const TBruto& aBruto, const char* aDescricao) {
    if (aOcorr == kNunca) {
        return;
    }
    // The "no value" alert applies only to a required field with a minimum above zero. Otherwise,
    // lengths of 0 and 1 are never reported as too short: with min 3, "12" is reported but "7" is
    // not.
    if (aOcorr == kObrigatorio && aVazio && aMin > 0) {
        Alerta(aId, aTag, aDescricao, QStringLiteral("Nenhum valor informado"));
    } else if (aTamanho < aMin && aTamanho > 1) {
        Alerta(aId, aTag, aDescricao, QStringLiteral("Tamanho menor que o mínimo permitido"), aBruto.Texto());
    }
    // The maximum is checked separately, so a text can get both a too-short alert and a too-long
    // alert. The raw value from aBruto is shown, not the cleaned one.
    if (aTamanho > aMax) {
        Alerta(aId, aTag, aDescricao, QStringLiteral("Tamanho maior que o máximo permitido"), aBruto.Texto());
    }
    if (fOpcoes.SomenteValidar) {
        return;
    }
    // An empty required leaf is written as "<tag></tag>". An empty optional leaf is left out
    // entirely.
    if (aVazio) {
        if (aOcorr == kObrigatorio) {
            doQuebra();
            fBuffer.push_back('<');
            fBuffer.append(aTag);
            fBuffer.append("></");
            fBuffer.append(aTag);
            fBuffer.push_back('>');
        }
        return;
    }
    doQuebra();
    fBuffer.push_back('<');
    fBuffer.append(aTag);
    fBuffer.push_back('>');
    // QString values get full escaping and UTF-8 encoding, while ASCII values take the lighter
    // path.
    if (aTexto) {
        doEscrever(*aTexto, false);
    } else {
        doEscreverAscii(aAscii, aTamanhoAscii);
    }
    fBuffer.append("</");
    fBuffer.append(aTag);
    fBuffer.push_back('>');
}

void TEscritorXml::Texto(const char* aId, const char* aTag, int aMin, int aMax, int aOcorr,
                         const QString& aValor, const char* aDescricao, bool aLimpar) {
    if (aOcorr == kNunca) {
        return;
    }
    // Both the emptiness check and the length check use the cleaned (or trimmed) text. Alerts show
    // the value as passed in.
    const QString texto = aLimpar ? doLimpar(aValor) : doAparado(aValor);
    doNo(aId, aTag, aMin, aMax, aOcorr, texto.isEmpty(), texto.size(), &texto, nullptr, 0, TBruto{&aValor},
         aDescricao);
}

void TEscritorXml::TextoOriginal(const char* aId, const char* aTag, int aMin, int aMax, int aOcorr,
                                 const QString& aValor, const char* aDescricao) {
    // Emptiness is judged on the trimmed text, but the length and the written content use the
    // untouched value. A value of only spaces therefore counts as empty.
    doNo(aId, aTag, aMin, aMax, aOcorr, aValor.trimmed().isEmpty(), aValor.size(), &aValor, nullptr, 0,
         TBruto{&aValor}, aDescricao);
}

void TEscritorXml::NumeroTexto(const char* aId, const char* aTag, int aMin, int aMax, int aOcorr,
                               const QString& aValor, const char* aDescricao) {
    QString texto = doAparado(aValor);
    const bool vazio = texto.isEmpty();
    // With min 4, "45" becomes "0045". Because the padding happens before doNo, a non-empty value
    // never triggers the too-short alert. Emptiness was taken before padding.
    if (!vazio && texto.size() < aMin) {
        texto = texto.rightJustified(aMin, QLatin1Char('0'));
    }
    doNo(aId, aTag, aMin, aMax, aOcorr, vazio, texto.size(), &texto, nullptr, 0, TBruto{&aValor}, aDescricao);
}

void TEscritorXml::Especial(const char* aId, const char* aTag, int aMin, int aMax, int aOcorr,
                            const QString& aValor, const char* aDescricao) {
    const QString texto = doAparado(aValor);
    // Raised in addition to any length alerts; the value is still written. For example, "12a"
    // raises "Conteúdo inválido".
    if (aOcorr != kNunca && !texto.isEmpty() && !IsSomenteDigitos(texto)) {
        Alerta(aId, aTag, aDescricao, QStringLiteral("Conteúdo inválido"), aValor);
    }
    doNo(aId, aTag, aMin, aMax, aOcorr, texto.isEmpty(), texto.size(), &texto, nullptr, 0, TBruto{&aValor},
         aDescricao);
}

void TEscritorXml::Inteiro(const char* aId, const char* aTag, int aMin, int aMax, int aOcorr, qint64 aValor,
                           const char* aDescricao) {
    if (aOcorr == kNunca) {
        return;
    }
    char numero[32];
    // 32 bytes hold any qint64 (at most 20 characters). Padding is capped at 32, so padding plus
    // digits always fits in the 64-byte texto.
    char* fim = std::to_chars(numero, numero + sizeof numero, aValor).ptr;
    qsizetype tamanho = fim - numero;
    char texto[64];
    // With aMin 3, the value 7 becomes "007". Alerts show the unpadded digits from numero.
    qsizetype zeros = aMin > tamanho ? aMin - tamanho : 0;
    if (zeros > 32) {
        zeros = 32;
    }
    std::memset(texto, '0', static_cast<std::size_t>(zeros));
    std::memcpy(texto + zeros, numero, static_cast<std::size_t>(tamanho));
    tamanho += zeros;
    // Zero counts as empty only for optional fields. A required zero is written as "0", padded to
    // aMin.
    const bool vazio = aValor == 0 && aOcorr == kOpcional;
    doNo(aId, aTag, aMin, aMax, aOcorr, vazio, vazio ? 0 : tamanho, nullptr, texto, tamanho,
         TBruto{nullptr, numero, fim - numero}, aDescricao);
}

void TEscritorXml::Codigo(const char* aId, const char* aTag, int aMin, int aMax, int aOcorr,
                          const char* aCodigo, const char* aDescricao) {
    if (aOcorr == kNunca) {
        return;
    }
    // aCodigo must not be null, because strlen reads it. An empty code string counts as empty.
    const qsizetype tamanho = static_cast<qsizetype>(std::strlen(aCodigo));
    doNo(aId, aTag, aMin, aMax, aOcorr, tamanho == 0, tamanho, nullptr, aCodigo, tamanho,
         TBruto{nullptr, aCodigo, tamanho}, aDescricao);
}

void TEscritorXml::Decimal(TMotorTipoCampo aTipo, const char* aId, const char* aTag, int aMin, int aMax,
                           int aOcorr, const TDecimalNFe& aValor, const char* aDescricao) {
    if (aOcorr == kNunca) {
        return;
    }
    const bool lido = aValor.casasLidas >= 0;
    // An optional zero that was not read from a document is left out. A zero that was read keeps
    // its element.
    const bool vazio = aOcorr == kOpcional && aValor.valor == 0 && !lido;
    if (vazio) {
        doNo(aId, aTag, aMin, aMax, aOcorr, true, 0, nullptr, "", 0, TBruto{}, aDescricao);
        return;
    }
    char texto[kTamanhoDecimalAscii + 64];
    int tamanho = 0;
    if (lido) {
        // Written back with the places it was read with, so the document (and its
        // signature) stays as it came.
        tamanho = doFormatarDecimalAscii(aValor.valor, aValor.casasLidas, aValor.casasLidas == 0, texto);
    } else {
        // The places come from the field kind, and the option decides whether decimals may be
        // suppressed.
        tamanho = doFormatarDecimalAscii(aValor.valor, doCasasDoTipo(aTipo), fOpcoes.SuprimirDecimais, texto);
    }
    // The separator is swapped after formatting, so the padding below works on the final text.
    if (fOpcoes.DecimalChar != QLatin1Char('.')) {
        const char separador = fOpcoes.DecimalChar.toLatin1();
        std::replace(texto, texto + tamanho, '.', separador);
    }
    // The separator character is not counted against the layout length. For example, with aMin 4
    // and no suppression the minimum is 5, so "1.50" is padded to "01.50". The maximum passed to
    // doNo is raised by the same amount.
    const int extra = fOpcoes.SuprimirDecimais ? 0 : 1;
    const int minimo = aMin + extra;
    // Padding happens only when the minimum is under 64, which keeps the shifted text inside the
    // buffer.
    if (tamanho < minimo && minimo < 64) {
        const int zeros = minimo - tamanho;
        std::memmove(texto + zeros, texto, static_cast<std::size_t>(tamanho));
        std::memset(texto, '0', static_cast<std::size_t>(zeros));
        tamanho = minimo;
    }
    doNo(aId, aTag, minimo, aMax + extra, aOcorr, false, tamanho, nullptr, texto, tamanho,
         TBruto{nullptr, texto, tamanho}, aDescricao);
}

void TEscritorXml::Data(TMotorTipoCampo aTipo, const char* aId, const char* aTag, int aOcorr,
                        const QDate& aValor, const char* aDescricao) {
    if (aOcorr == kNunca) {
        return;
    }
    // The zero date (30/12/1899) and an unset date are both "empty".
    const bool vazio = !aValor.isValid() || aValor == QDate(1899, 12, 30);
    // The length limits are fixed at 0..10 because the longest form, "yyyy-MM-dd" or "dd/MM/yyyy",
    // is 10 characters.
    QString texto;
    if (!vazio) {
        switch (aTipo) {
        case TMotorTipoCampo::tcDatCFe:
            texto = aValor.toString(QStringLiteral("yyyyMMdd"));
            break;
        case TMotorTipoCampo::tcDatVcto:
            texto = aValor.toString(QStringLiteral("dd/MM/yyyy"));
            break;
        default:
            texto = aValor.toString(QStringLiteral("yyyy-MM-dd"));
        }
    }
    // A formatted date holds only ASCII digits and separators, so converting to Latin-1 keeps
    // every character.
    const QByteArray ascii = texto.toLatin1();
    doNo(aId, aTag, 0, 10, aOcorr, vazio, ascii.size(), nullptr, ascii.constData(), ascii.size(),
         TBruto{&texto}, aDescricao);
}

void TEscritorXml::Hora(TMotorTipoCampo aTipo, const char* aId, const char* aTag, int aOcorr,
                        const QDateTime& aValor, const char* aDescricao) {
    if (aOcorr == kNunca) {
        return;
    }
    // For tcHor and tcHorCFe, a midnight time counts as empty. A tcDatHor value at midnight is
    // still written.
    const bool vazio =
        !aValor.isValid() || (aTipo != TMotorTipoCampo::tcDatHor && aValor.time() == QTime(0, 0));
    QString texto;
    if (!vazio) {
        switch (aTipo) {
        case TMotorTipoCampo::tcHor:
            texto = aValor.time().toString(QStringLiteral("HH:mm:ss"));
            break;
        case TMotorTipoCampo::tcHorCFe:
            texto = aValor.time().toString(QStringLiteral("HHmmss"));
            break;
        default:
            texto = aValor.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        }
    }
    const QByteArray ascii = texto.toLatin1();
    // The limit of 19 is the length of the full date-time form.
    doNo(aId, aTag, 0, 19, aOcorr, vazio, ascii.size(), nullptr, ascii.constData(), ascii.size(),
         TBruto{&texto}, aDescricao);
}

void TEscritorXml::Booleano(const char* aId, const char* aTag, int aOcorr, bool aValor,
                            const char* aDescricao) {
    // The lengths 4 and 5 are those of "true" and "false". false is non-empty text, so an optional
    // false is still written.
    Codigo(aId, aTag, 4, 5, aOcorr, aValor ? "true" : "false", aDescricao);
}

} // namespace escritornfe
