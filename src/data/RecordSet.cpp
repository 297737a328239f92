/*
 * Holds query results in memory as typed rows that screens and services can browse, edit, insert,
 * delete, filter and search. Every column has a form derived from its field type, and each stored
 * value is converted to that form or is a typed null. TRecordSet keeps its state in TDados: field
 * info, one TCampo handle per field, the rows, the filter's visible positions, the cursor and the
 * edit buffer. Edits stay in the buffer until Post moves them into the row and records a
 * TPendencia with original values and assigned marks, which ValorAntigo and IsModificado read.
 * Navigation posts or cancels a pending edit first.
 */
#include "data/RecordSet.h"

#include "core/Erro.h"
#include "core/FormatoLocal.h"

#include <QHash>
#include <QLocale>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// How a value is held in the record set, by field type: every value of a
// field has the same Qt type (or is null), so comparisons and the SQL
// parameters never meet a mix of int/qlonglong/QString for one column.
enum class TForma { Livre, Texto, Inteiro, Booleano, Real, Data, DataHora, Hora, Bytes };

// Groups field types into the forms values are stored in. tcDesconhecido gives Livre, whose values
// are kept exactly as given.
TForma doFormaDe(TTipoCampo aTipo) {
    switch (aTipo) {
    case TTipoCampo::tcString:
    case TTipoCampo::tcMemo:
    case TTipoCampo::tcWideString:
    case TTipoCampo::tcWideMemo:
        return TForma::Texto;
    case TTipoCampo::tcSmallint:
    case TTipoCampo::tcInteger:
    case TTipoCampo::tcWord:
    case TTipoCampo::tcLargeint:
    case TTipoCampo::tcShortint:
        return TForma::Inteiro;
    case TTipoCampo::tcBoolean:
        return TForma::Booleano;
    case TTipoCampo::tcFloat:
    case TTipoCampo::tcCurrency:
    case TTipoCampo::tcBCD:
    case TTipoCampo::tcFMTBcd:
    case TTipoCampo::tcExtended:
        return TForma::Real;
    case TTipoCampo::tcDate:
        return TForma::Data;
    case TTipoCampo::tcDateTime:
    case TTipoCampo::tcTimeStamp:
        return TForma::DataHora;
    case TTipoCampo::tcTime:
        return TForma::Hora;
    case TTipoCampo::tcBlob:
        return TForma::Bytes;
    case TTipoCampo::tcDesconhecido:
        break;
    }
    return TForma::Livre;
}

// Every integer width is held as qlonglong, so smallint and largeint columns compare and bind
// alike. Livre has no type and yields an invalid QMetaType.
QMetaType doMetaTipoDe(TForma aForma) {
    switch (aForma) {
    case TForma::Texto:
        return QMetaType::fromType<QString>();
    case TForma::Inteiro:
        return QMetaType::fromType<qlonglong>();
    case TForma::Booleano:
        return QMetaType::fromType<bool>();
    case TForma::Real:
        return QMetaType::fromType<double>();
    case TForma::Data:
        return QMetaType::fromType<QDate>();
    case TForma::DataHora:
        return QMetaType::fromType<QDateTime>();
    case TForma::Hora:
        return QMetaType::fromType<QTime>();
    case TForma::Bytes:
        return QMetaType::fromType<QByteArray>();
    case TForma::Livre:
        break;
    }
    return {};
}

// Gives a null that carries the column's type, so a null integer cell still reports qlonglong;
// Livre gives a plain invalid QVariant.
QVariant doNulo(TForma aForma) {
    const QMetaType tipo = doMetaTipoDe(aForma);
    return tipo.isValid() ? QVariant(tipo) : QVariant();
}

std::optional<double> doLerReal(const QString& aTexto) {
    const QString t = aTexto.trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok); // C locale: the drivers' exact decimals ("123.4500")
    if (ok) {
        return v;
    }
    // Text that C-locale parsing rejects, such as a number with a decimal comma, goes to the local
    // format reader.
    return TFormatoLocal::doLerNumero(t);
}

std::optional<bool> doLerBooleano(const QString& aTexto) {
    // Case is folded before comparing, so "sim" and "Sim" both give true.
    const QString t = aTexto.trimmed().toUpper();
    if (t == QLatin1String("TRUE") || t == QLatin1String("T") || t == QLatin1String("S") ||
        t == QLatin1String("SIM") || t == QLatin1String("1") || t == QLatin1String("Y")) {
        return true;
    }
    // Empty text is false. Any other unknown word gives none, which makes the conversion fail.
    if (t.isEmpty() || t == QLatin1String("FALSE") || t == QLatin1String("F") || t == QLatin1String("N") ||
        t == QLatin1String("NAO") || t == QLatin1String("NÃO") || t == QLatin1String("0")) {
        return false;
    }
    return std::nullopt;
}

std::optional<QDateTime> doLerDataHora(const QString& aTexto) {
    const QString t = aTexto.trimmed();
    // ISO forms are tried first, then day-first and space-separated forms, and last a date alone,
    // which becomes the start of that day.
    for (const Qt::DateFormat f : {Qt::ISODateWithMs, Qt::ISODate}) {
        const QDateTime dh = QDateTime::fromString(t, f);
        if (dh.isValid()) {
            return dh;
        }
    }
    for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "yyyy-MM-dd HH:mm:ss.zzz"}) {
        const QDateTime dh = QDateTime::fromString(t, QLatin1String(f));
        if (dh.isValid()) {
            return dh;
        }
    }
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid()) {
        d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    }
    if (d.isValid()) {
        return d.startOfDay();
    }
    return std::nullopt;
}

// Gives locale-independent text for conversions, error messages and AsString. Doubles use their
// shortest round-trip form (0.1 stays 0.1), booleans are True or False, dates and times are ISO,
// and bytes are decoded as UTF-8.
QString doTextoPuro(const QVariant& aValor) {
    switch (aValor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(aValor.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return aValor.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return QString::fromUtf8(aValor.toByteArray());
    case QMetaType::QDate:
        return aValor.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return aValor.toDateTime().toString(Qt::ISODate);
    case QMetaType::QTime:
        return aValor.toTime().toString(Qt::ISODate);
    default:
        return aValor.toString();
    }
}

// The double nearest to the decimal a NUMERIC(p, aEscala) column holds. Drivers
// scale the stored integer with an inexact multiplication (Firebird reads 0.1235
// as 0.12350000000000001, also as text under HighPrecision); an integer divided
// by an exact power of ten is correctly rounded.
double doArredondarEscala(double aValor, int aEscala) {
    static constexpr double kPotencias[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // A scale of 0 or below, or one beyond the table, is returned unchanged.
    if (aEscala <= 0 || aEscala > 15) {
        return aValor;
    }
    const double p = kPotencias[aEscala];
    const double x = aValor * p;
    // The negated test also lets NaN and infinities through unchanged. Below 4e15 every integer is
    // an exact double, so round() loses nothing. Example: 0.12350000000000001 at scale 4 gives x
    // near 1235.0000000000002, which rounds to 1235 and divides by 1e4 to 0.1235.
    if (!(std::abs(x) < 4.0e15)) {
        return aValor;
    }
    return std::round(x) / p;
}

// Converts a value to the field's form; nullopt when it does not fit.
std::optional<QVariant> doConverter(const QVariant& aValor, TForma aForma) {
    // A null of any type becomes the target form's typed null, never a failure.
    if (aValor.isNull()) {
        return doNulo(aForma);
    }
    const QMetaType alvo = doMetaTipoDe(aForma);
    // A value already in the form, or any value for Livre, is returned unchanged.
    if (!alvo.isValid() || aValor.metaType() == alvo) {
        return aValor;
    }
    const int origem = aValor.typeId();
    const bool ehTexto = origem == QMetaType::QString || origem == QMetaType::QByteArray;
    switch (aForma) {
    case TForma::Texto:
        // Any value can become text through its canonical form.
        return QVariant(doTextoPuro(aValor));
    case TForma::Bytes:
        // Only text converts to bytes, as UTF-8; numbers, dates and other types do not fit a blob.
        if (origem == QMetaType::QString) {
            return QVariant(aValor.toString().toUtf8());
        }
        return std::nullopt;
    case TForma::Inteiro: {
        bool ok = false;
        qlonglong v = 0;
        if (ehTexto) {
            v = aValor.toString().trimmed().toLongLong(&ok);
            if (!ok) {
                // "15.0" as a driver may write a scale-0 decimal
                const auto r = doLerReal(aValor.toString());
                // Accepts only whole values within qlonglong range: "15.0" gives 15, while "15.5"
                // fails.
                if (r && std::floor(*r) == *r && std::abs(*r) < 9.2e18) {
                    return QVariant(static_cast<qlonglong>(*r));
                }
            }
        } else if (origem == QMetaType::Double || origem == QMetaType::Float) {
            const double d = aValor.toDouble();
            // Reals are rounded, not truncated, so 2.6 gives 3. NaN, infinities and values beyond
            // qlonglong fail.
            ok = std::isfinite(d) && std::abs(d) < 9.2e18;
            v = ok ? qRound64(d) : 0;
        } else {
            // Booleans and other integer types go through QVariant's own conversion, which reports
            // whether it succeeded.
            v = aValor.toLongLong(&ok);
        }
        return ok ? std::optional<QVariant>(QVariant(v)) : std::nullopt;
    }
    case TForma::Real: {
        if (ehTexto) {
            const auto r = doLerReal(aValor.toString());
            // Text is read through doLerReal, so both C-locale and local decimals are accepted.
            return r ? std::optional<QVariant>(QVariant(*r)) : std::nullopt;
        }
        bool ok = false;
        const double d = aValor.toDouble(&ok);
        return ok ? std::optional<QVariant>(QVariant(d)) : std::nullopt;
    }
    case TForma::Booleano: {
        if (ehTexto) {
            const auto b = doLerBooleano(aValor.toString());
            return b ? std::optional<QVariant>(QVariant(*b)) : std::nullopt;
        }
        bool ok = false;
        // Numbers give true when non-zero. A value QVariant cannot make an integer fails.
        const qlonglong n = aValor.toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant(n != 0)) : std::nullopt;
    }
    case TForma::Data:
        // A date-time keeps only its date; any other non-text type fails.
        if (origem == QMetaType::QDateTime) {
            return QVariant(aValor.toDateTime().date());
        }
        if (ehTexto) {
            const auto dh = doLerDataHora(aValor.toString());
            return dh ? std::optional<QVariant>(QVariant(dh->date())) : std::nullopt;
        }
        return std::nullopt;
    case TForma::DataHora:
        // A date becomes the start of that day.
        if (origem == QMetaType::QDate) {
            return QVariant(aValor.toDate().startOfDay());
        }
        if (ehTexto) {
            const auto dh = doLerDataHora(aValor.toString());
            return dh ? std::optional<QVariant>(QVariant(*dh)) : std::nullopt;
        }
        return std::nullopt;
    case TForma::Hora:
        if (origem == QMetaType::QDateTime) {
            return QVariant(aValor.toDateTime().time());
        }
        if (ehTexto) {
            // Time text must be ISO, with or without milliseconds; a date-time keeps only its
            // time.
            QTime h = QTime::fromString(aValor.toString().trimmed(), Qt::ISODateWithMs);
            if (!h.isValid()) {
                h = QTime::fromString(aValor.toString().trimmed(), Qt::ISODate);
            }
            return h.isValid() ? std::optional<QVariant>(QVariant(h)) : std::nullopt;
        }
        return std::nullopt;
    case TForma::Livre:
        break;
    }
    return aValor;
}

// Delphi-style display masks ("#,##0.00", "dd/mm/yyyy hh:nn") with pt-BR texts.
QString doFormatarNumero(double aValor, const QString& aFormato) {
    const QLocale& loc = TFormatoLocal::Locale();
    // With no mask the result is the local default number text.
    if (aFormato.isEmpty()) {
        return TFormatoLocal::doTextoNumero(aValor);
    }
    // The decimals are the count of 0 and # right after the first point, and both always print, so
    // "0.##" and "0.00" both give two decimals.
    const qsizetype ponto = aFormato.indexOf(QLatin1Char('.'));
    int decimais = 0;
    if (ponto >= 0) {
        for (qsizetype i = ponto + 1; i < aFormato.size(); ++i) {
            if (aFormato[i] == QLatin1Char('0') || aFormato[i] == QLatin1Char('#')) {
                ++decimais;
            } else {
                break;
            }
        }
    }
    // Grouping is on only when a comma comes before the point. Example: "#,##0.00" with 1234.5
    // gives two decimals with grouping, 1.234,50 under pt-BR.
    const bool agrupar = aFormato.left(ponto >= 0 ? ponto : aFormato.size()).contains(QLatin1Char(','));
    QLocale l = loc;
    l.setNumberOptions(agrupar ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    return l.toString(aValor, 'f', decimais);
}

// Integers keep every digit (a double would round beyond 2^53).
QString doFormatarInteiro(qlonglong aValor, const QString& aFormato) {
    if (aFormato.isEmpty()) {
        // With no mask the result is plain digits without grouping.
        return QString::number(aValor);
    }
    const qsizetype ponto = aFormato.indexOf(QLatin1Char('.'));
    const bool agrupar = aFormato.left(ponto >= 0 ? ponto : aFormato.size()).contains(QLatin1Char(','));
    QLocale l = TFormatoLocal::Locale();
    l.setNumberOptions(agrupar ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    QString r = l.toString(aValor);
    // Every "0" of the integer part is a digit always shown: "000000" pads 13 to "000013".
    const qsizetype digitosMinimos =
        aFormato.left(ponto >= 0 ? ponto : aFormato.size()).count(QLatin1Char('0'));
    // Zero padding applies only to ungrouped masks. Example: -5 with "000" gives -005, with the
    // sign kept ahead of the padding.
    if (!agrupar && digitosMinimos > 1) {
        const QString digitos =
            QString::number(aValor < 0 ? -aValor : aValor).rightJustified(digitosMinimos, u'0');
        r = aValor < 0 ? QStringLiteral("-") + digitos : digitos;
    }
    if (ponto >= 0) {
        // The decimal part comes from formatting 0 with the mask from the point on, keeping what
        // follows the local decimal separator. So 13 with "0.00" gets two zero decimals appended.
        const QString zeros = doFormatarNumero(0, aFormato.mid(ponto));
        const qsizetype virgula = zeros.indexOf(l.decimalPoint());
        if (virgula >= 0) {
            r += zeros.mid(virgula);
        }
    }
    return r;
}

// A numeric mask split into the literal text before the digits, the digit
// mask ("#,##0.00") and the literal text after it. Quotes around literals
// ('R$ '#0.00 or "R$ "#0.00) are dropped.
struct TMascaraNumero {
    QString Prefixo;
    QString Digitos;
    QString Sufixo;
};

// Example: "R$ #,##0.00" gives prefix "R$ ", digits "#,##0.00" and no suffix. "#0.00 %" gives
// digits "#0.00" and suffix " %". A mask with no 0 or # is all prefix.
TMascaraNumero doSepararMascara(const QString& aFormato) {
    const auto isAlgarismo = [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#'); };
    const auto isSeparador = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(','); };
    TMascaraNumero r;
    QString* atual = &r.Prefixo;
    QChar aspa;
    for (qsizetype i = 0; i < aFormato.size(); ++i) {
        const QChar c = aFormato[i];
        // Inside quotes every character, 0 and # included, is literal text for the current part.
        if (!aspa.isNull()) {
            if (c == aspa) {
                aspa = QChar();
            } else {
                *atual += c;
            }
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            aspa = c;
            // A quote right after the digits closes the digit part, so quoted text there becomes
            // suffix.
            if (atual == &r.Digitos) {
                atual = &r.Sufixo;
            }
            continue;
        }
        // The digits start at a "0"/"#" (or a separator right before one) and
        // go on while digits and separators follow.
        const bool proximoAlgarismo = i + 1 < aFormato.size() && isAlgarismo(aFormato[i + 1]);
        const bool isMascara = atual == &r.Digitos ? (isAlgarismo(c) || isSeparador(c))
                                                   : (isAlgarismo(c) || (isSeparador(c) && proximoAlgarismo));
        // Once the suffix starts the part never goes back to digits, so in "0.00 x 0" the last 0
        // stays literal suffix text.
        if (isMascara && atual != &r.Sufixo) {
            atual = &r.Digitos;
        } else if (atual == &r.Digitos) {
            atual = &r.Sufixo;
        }
        *atual += c;
    }
    return r;
}

QString doFormatoDataQt(const QString& aFormato) {
    // Delphi: "m" after an hour is minutes, "n" is always minutes, "mm" otherwise months.
    QString r;
    // Example: "dd/mm/yyyy hh:mm" becomes "dd/MM/yyyy HH:mm". The first mm follows a slash and is
    // a month; the second follows the hour through ':' and is minutes.
    bool aposHora = false;
    for (qsizetype i = 0; i < aFormato.size(); ++i) {
        const QChar c = aFormato[i].toLower();
        if (c == QLatin1Char('m')) {
            r += aposHora ? QLatin1Char('m') : QLatin1Char('M');
        } else if (c == QLatin1Char('n')) {
            r += QLatin1Char('m');
        } else if (c == QLatin1Char('h')) {
            r += QLatin1Char('H');
            aposHora = true;
            // continue skips the reset below, so the flag survives the hour letters themselves.
            continue;
        } else if (c == QLatin1Char('d') || c == QLatin1Char('y') || c == QLatin1Char('s') ||
                   c == QLatin1Char('z')) {
            // These letters are lowercased, so "DD/MM/YYYY" works too; any other character is
            // copied as written.
            r += c;
        } else {
            r += aFormato[i];
        }
        if (c != QLatin1Char('m') && c != QLatin1Char(':') && c != QLatin1Char('n')) {
            aposHora = false;
        }
    }
    return r;
}

// Holds per-field settings beside the definition. Forma is derived from Def.Tipo when the field is
// added. Marca starts as Armazenado, so HelperDataSet writes every field until it is marked
// otherwise.
struct TInfoCampo {
    TDefinicaoCampo Def;
    TForma Forma = TForma::Texto;
    int Tag = 0;
    TMarcaEscrita Marca = TMarcaEscrita::Armazenado;
    bool Obrigatorio = false;
    bool SomenteLeitura = false;
    QString Formato;
};

// Original values and assigned marks of a row with pending changes.
struct TPendencia {
    // Holds the row's values as loaded or last accepted; for an inserted row these are typed
    // nulls.
    QList<QVariant> Antigos;
    // Holds one flag per field, set once DefinirValor assigned that field.
    QList<bool> Modificados;
};

struct TLinha {
    QList<QVariant> Valores;
    std::unique_ptr<TPendencia> Pendencia; // null: unchanged since load or accept
};

// Every error of the record set is an EKardoException carrying its message.
[[noreturn]] void doErro(const QString& aMensagem) {
    throw EKardoException(aMensagem);
}

} // namespace

// Holds the record set's whole state; TRecordSet and every TCampo handle read and change it
// through d.
struct TRecordSet::TDados {
    QList<TInfoCampo> Campos;
    // Each field has its own heap handle, so references from Campo and FieldByName stay valid as
    // more fields are added; DefinirEstrutura destroys them.
    std::vector<std::unique_ptr<TCampo>> Handles;
    QHash<QString, int> PorNome; // upper-case name -> index

    std::vector<TLinha> Linhas;
    // Filter: when set, only the rows in Visiveis (stored positions, ascending)
    // are seen; the cursor and every row number count visible rows.
    TRecordSet::TFiltro Filtro;
    std::vector<int> Visiveis;
    int LinhaAvaliada = -1; // stored row the filter is reading; -1 outside it
    // The visible index of the current row, or -1 when there is none.
    int Cursor = -1;
    bool IsEof = true;
    bool IsBof = true;

    TEstadoRecordSet Estado = TEstadoRecordSet::Navegacao;
    // The values being edited or inserted; empty in Navegacao.
    QList<QVariant> Buffer;
    QList<bool> BufferModificado;
    // The visible position where Post will place an inserted row.
    int PosicaoInsercao = -1;

    int Quantidade() const { return static_cast<int>(Campos.size()); }
    bool IsEditando() const { return Estado != TEstadoRecordSet::Navegacao; }
    int QuantidadeVisivel() const { return static_cast<int>(Filtro ? Visiveis.size() : Linhas.size()); }
    // Stored position of visible row aPosicao (0-based).
    size_t Fisica(int aPosicao) const {
        // Example: with Visiveis {2, 5, 9}, visible row 1 is stored row 5. Without a filter both
        // numbers are the same.
        return Filtro ? static_cast<size_t>(Visiveis[static_cast<size_t>(aPosicao)])
                      : static_cast<size_t>(aPosicao);
    }
    // The cursor counts visible rows, so validity is checked against the visible count.
    bool IsCursorValido() const { return Cursor >= 0 && Cursor < QuantidadeVisivel(); }
    TLinha& LinhaCursor() { return Linhas[Fisica(Cursor)]; }
    const TLinha& LinhaCursor() const { return Linhas[Fisica(Cursor)]; }

    QList<QVariant> LinhaNula() const {
        QList<QVariant> r;
        r.reserve(Campos.size());
        for (const TInfoCampo& c : Campos) {
            // Typed nulls in field order, used for new rows and for an inserted row's originals.
            r.append(doNulo(c.Forma));
        }
        return r;
    }

    const QVariant& Valor(int i) const {
        static const QVariant nulo;
        // The row under filter evaluation comes first, so the predicate, which reads fields
        // through TCampo, sees each stored row without moving the cursor. Then comes the edit
        // buffer, then the cursor row; with no current row the result is one static null shared by
        // all calls.
        if (LinhaAvaliada >= 0) {
            return Linhas[static_cast<size_t>(LinhaAvaliada)].Valores[i];
        }
        if (IsEditando()) {
            return Buffer[i];
        }
        return IsCursorValido() ? LinhaCursor().Valores[i] : nulo;
    }

    // Assigned marks of the current row, nullptr when nothing was assigned.
    const QList<bool>* Modificados() const {
        // While editing, these are the buffer's marks; otherwise the row's pending marks. A row
        // never changed has none.
        if (IsEditando()) {
            return &BufferModificado;
        }
        if (IsCursorValido() && LinhaCursor().Pendencia) {
            return &LinhaCursor().Pendencia->Modificados;
        }
        return nullptr;
    }

    void LimparLinhas() {
        // Fields and the filter callable are kept. A filter left set while Visiveis is empty shows
        // no rows.
        Linhas.clear();
        Visiveis.clear();
        Cursor = -1;
        IsEof = true;
        IsBof = true;
        Estado = TEstadoRecordSet::Navegacao;
        Buffer.clear();
        BufferModificado.clear();
    }
};

// ---------------------------------------------------------------------------
// TCampo

const QString& TCampo::Nome() const {
    // Each handle keeps only its owner and index and reads through the owner's state, so it always
    // reflects the current row and the current field settings.
    return fDono->d->Campos[fIndice].Def.Nome;
}

TTipoCampo TCampo::Tipo() const {
    return fDono->d->Campos[fIndice].Def.Tipo;
}

int TCampo::Tamanho() const {
    return fDono->d->Campos[fIndice].Def.Tamanho;
}

int TCampo::Escala() const {
    return fDono->d->Campos[fIndice].Def.Escala;
}

int TCampo::Tag() const {
    return fDono->d->Campos[fIndice].Tag;
}

void TCampo::DefinirTag(int aTag) {
    fDono->d->Campos[fIndice].Tag = aTag;
}

TMarcaEscrita TCampo::Marca() const {
    return fDono->d->Campos[fIndice].Marca;
}

void TCampo::DefinirMarca(TMarcaEscrita aMarca) {
    fDono->d->Campos[fIndice].Marca = aMarca;
}

bool TCampo::Obrigatorio() const {
    return fDono->d->Campos[fIndice].Obrigatorio;
}

void TCampo::DefinirObrigatorio(bool aObrigatorio) {
    fDono->d->Campos[fIndice].Obrigatorio = aObrigatorio;
}

bool TCampo::SomenteLeitura() const {
    return fDono->d->Campos[fIndice].SomenteLeitura;
}

void TCampo::DefinirSomenteLeitura(bool aSomenteLeitura) {
    fDono->d->Campos[fIndice].SomenteLeitura = aSomenteLeitura;
}

QString TCampo::FormatoExibicao() const {
    return fDono->d->Campos[fIndice].Formato;
}

void TCampo::DefinirFormatoExibicao(const QString& aFormato) {
    fDono->d->Campos[fIndice].Formato = aFormato;
}

QVariant TCampo::Valor() const {
    return fDono->d->Valor(fIndice);
}

bool TCampo::IsNulo() const {
    return fDono->d->Valor(fIndice).isNull();
}

QVariant TCampo::ValorAntigo() const {
    const auto& d = *fDono->d;
    // An inserting row has no original, so every field's old value is a typed null; the same holds
    // when there is no current row.
    if (d.Estado == TEstadoRecordSet::Insercao || !d.IsCursorValido()) {
        return doNulo(d.Campos[fIndice].Forma);
    }
    const TLinha& linha = d.LinhaCursor();
    // While editing, Valores still hold the pre-edit values, because edits stay in the buffer
    // until Post.
    return linha.Pendencia ? linha.Pendencia->Antigos[fIndice] : linha.Valores[fIndice];
}

std::optional<QVariant> TCampo::ValorNovo() const {
    // A field never assigned gives none, even if a different value is stored; a field assigned the
    // same value gives that value.
    if (!IsModificado()) {
        return std::nullopt;
    }
    return Valor();
}

bool TCampo::IsModificado() const {
    const QList<bool>* m = fDono->d->Modificados();
    // A field counts as modified only when the current context has marks and that field's own mark
    // is set.
    return m != nullptr && (*m)[fIndice];
}

void TCampo::DefinirValor(const QVariant& aValor) {
    auto& d = *fDono->d;
    const TInfoCampo& info = d.Campos[fIndice];
    // Assigning a value needs Edit, Append or Insert first.
    if (!d.IsEditando()) {
        doErro(
            QStringLiteral("Não é possível alterar o campo %1: o registro não está em edição nem em inclusão")
                .arg(info.Def.Nome));
    }
    if (info.SomenteLeitura) {
        doErro(QStringLiteral("O campo %1 é somente leitura").arg(info.Def.Nome));
    }
    // An empty text from an editor clears the field (blank text, for the non-text kinds).
    const bool ehTexto = aValor.typeId() == QMetaType::QString ||
                         (aValor.typeId() == QMetaType::QByteArray && info.Forma != TForma::Bytes);
    // A text field is cleared only by an empty string, so blanks stay. Other kinds treat blank
    // text as empty too, so "  " on an integer field becomes a null integer, not a failure.
    const bool textoVazio = ehTexto && (info.Forma == TForma::Texto ? aValor.toString().isEmpty()
                                                                    : aValor.toString().trimmed().isEmpty());
    std::optional<QVariant> v = textoVazio ? doNulo(info.Forma) : doConverter(aValor, info.Forma);
    // Example: "abc" for an integer field raises an error naming the value and the field.
    if (!v) {
        doErro(QStringLiteral("Valor '%1' inválido para o campo %2").arg(doTextoPuro(aValor), info.Def.Nome));
    }
    d.Buffer[fIndice] = std::move(*v);
    // The mark is set even when the new value equals the old one; doUsaCampoNoUpdate compares the
    // two later.
    d.BufferModificado[fIndice] = true;
}

void TCampo::Limpar() {
    // An invalid QVariant converts to the field's typed null and marks the field as assigned.
    DefinirValor(QVariant());
}

QString TCampo::AsString() const {
    const QVariant& v = fDono->d->Valor(fIndice);
    // Null gives a null QString; other values give their canonical text, not the display mask.
    return v.isNull() ? QString() : doTextoPuro(v);
}

qlonglong TCampo::AsInteger() const {
    const QVariant& v = fDono->d->Valor(fIndice);
    // Null reads as 0 for the numeric getters, and a real 2.6 reads as 3 through the rounding
    // conversion.
    if (v.isNull()) {
        return 0;
    }
    const auto r = doConverter(v, TForma::Inteiro);
    if (!r) {
        doErro(QStringLiteral("Valor '%1' do campo %2 não é um número inteiro").arg(doTextoPuro(v), Nome()));
    }
    return r->toLongLong();
}

double TCampo::AsFloat() const {
    const QVariant& v = fDono->d->Valor(fIndice);
    if (v.isNull()) {
        return 0;
    }
    const auto r = doConverter(v, TForma::Real);
    if (!r) {
        doErro(QStringLiteral("Valor '%1' do campo %2 não é um número").arg(doTextoPuro(v), Nome()));
    }
    return r->toDouble();
}

bool TCampo::AsBoolean() const {
    const QVariant& v = fDono->d->Valor(fIndice);
    if (v.isNull()) {
        // Null reads as false; text reads by the same words doLerBooleano accepts.
        return false;
    }
    const auto r = doConverter(v, TForma::Booleano);
    if (!r) {
        doErro(QStringLiteral("Valor '%1' do campo %2 não é um valor lógico").arg(doTextoPuro(v), Nome()));
    }
    return r->toBool();
}

QDate TCampo::AsDate() const {
    const QVariant& v = fDono->d->Valor(fIndice);
    if (v.isNull()) {
        // Null gives an invalid QDate, and a date-time value gives its date part.
        return {};
    }
    const auto r = doConverter(v, TForma::Data);
    if (!r) {
        doErro(QStringLiteral("Valor '%1' do campo %2 não é uma data").arg(doTextoPuro(v), Nome()));
    }
    return r->toDate();
}

QDateTime TCampo::AsDateTime() const {
    const QVariant& v = fDono->d->Valor(fIndice);
    if (v.isNull()) {
        return {};
    }
    const auto r = doConverter(v, TForma::DataHora);
    if (!r) {
        doErro(QStringLiteral("Valor '%1' do campo %2 não é uma data e hora").arg(doTextoPuro(v), Nome()));
    }
    return r->toDateTime();
}

QByteArray TCampo::AsBytes() const {
    const QVariant& v = fDono->d->Valor(fIndice);
    if (v.isNull()) {
        return {};
    }
    // Blob values come out as stored; other values come out as the UTF-8 of their canonical text.
    if (v.typeId() == QMetaType::QByteArray) {
        return v.toByteArray();
    }
    return doTextoPuro(v).toUtf8();
}

QString TCampo::TextoExibicao() const {
    return doTextoExibicao(fDono->d->Valor(fIndice), Tipo(), FormatoExibicao());
}

QString doTextoExibicao(const QVariant& aValor, TTipoCampo aTipo, const QString& aFormato) {
    // Builds display text for a value of a given field type and mask, for callers with or without
    // a field. A value that does not convert to the type's form is shown as canonical text instead
    // of raising.
    if (aValor.isNull()) {
        return {};
    }
    const TForma forma = doFormaDe(aTipo);
    const std::optional<QVariant> convertido = doConverter(aValor, forma);
    if (!convertido) {
        return doTextoPuro(aValor);
    }
    const QVariant& v = *convertido;
    switch (forma) {
    case TForma::Real:
    case TForma::Inteiro: {
        // Literal text around the digits ("R$ #,##0.00", "#0.00 %") is kept.
        const TMascaraNumero m = doSepararMascara(aFormato);
        const QString numero = forma == TForma::Real ? doFormatarNumero(v.toDouble(), m.Digitos)
                                                     : doFormatarInteiro(v.toLongLong(), m.Digitos);
        return m.Prefixo + numero + m.Sufixo;
    }
    case TForma::Booleano: {
        // "Sim;Não": text for true;text for false
        const qsizetype sep = aFormato.indexOf(QLatin1Char(';'));
        if (sep >= 0) {
            // Example: "Sim;Não" shows Sim for true and Não for false. With no ';' the texts are
            // True and False.
            return v.toBool() ? aFormato.left(sep) : aFormato.mid(sep + 1);
        }
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    case TForma::Data:
        // For dates and times an empty mask uses the local default; otherwise the Delphi letters
        // are mapped to Qt's.
        return aFormato.isEmpty() ? TFormatoLocal::doTextoData(v.toDate())
                                  : v.toDate().toString(doFormatoDataQt(aFormato));
    case TForma::DataHora:
        return aFormato.isEmpty() ? TFormatoLocal::doTextoDataHora(v.toDateTime())
                                  : v.toDateTime().toString(doFormatoDataQt(aFormato));
    case TForma::Hora:
        return aFormato.isEmpty() ? TFormatoLocal::doTextoHora(v.toTime())
                                  : v.toTime().toString(doFormatoDataQt(aFormato));
    case TForma::Bytes:
        // Bytes are never shown as content, only as the (BLOB) text.
        return QStringLiteral("(BLOB)");
    case TForma::Texto:
    case TForma::Livre:
        break;
    }
    return doTextoPuro(v);
}

// ---------------------------------------------------------------------------
// TRecordSet

TRecordSet::TRecordSet() : d(std::make_unique<TDados>()) {}

// Defaulted here, where TDados is complete, so the unique_ptr can destroy it.
TRecordSet::~TRecordSet() = default;

void TRecordSet::DefinirEstrutura(const QList<TDefinicaoCampo>& aCampos) {
    // Replaces every field at once: rows, filter, field info, handles and the name index all go,
    // and handles obtained earlier are destroyed.
    d->LimparLinhas();
    d->Filtro = {};
    d->Campos.clear();
    d->Handles.clear();
    d->PorNome.clear();
    for (const TDefinicaoCampo& c : aCampos) {
        AdicionarCampo(c);
    }
}

void TRecordSet::AdicionarCampo(const TDefinicaoCampo& aCampo) {
    // Names must be unique regardless of case; an empty name or a repeat raises before anything
    // changes.
    const QString chave = aCampo.Nome.toUpper();
    if (chave.isEmpty()) {
        doErro(QStringLiteral("Campo sem nome"));
    }
    if (d->PorNome.contains(chave)) {
        doErro(QStringLiteral("Campo %1 duplicado").arg(aCampo.Nome));
    }
    // Adding a field drops every row and the filter, because existing rows have no value for it.
    d->LimparLinhas();
    d->Filtro = {};
    TInfoCampo info;
    info.Def = aCampo;
    info.Forma = doFormaDe(aCampo.Tipo);
    const int indice = d->Quantidade();
    d->Campos.append(std::move(info));
    d->PorNome.insert(chave, indice);
    // The handle's index is its position in Campos, which stays the same until the structure is
    // replaced.
    d->Handles.push_back(std::unique_ptr<TCampo>(new TCampo(this, indice)));
}

int TRecordSet::QuantidadeCampos() const {
    return d->Quantidade();
}

TCampo& TRecordSet::Campo(int aIndice) {
    // An out-of-range index raises instead of reaching the vector.
    if (aIndice < 0 || aIndice >= d->Quantidade()) {
        doErro(QStringLiteral("Índice de campo fora do intervalo: %1").arg(aIndice));
    }
    return *d->Handles[static_cast<size_t>(aIndice)];
}

const TCampo& TRecordSet::Campo(int aIndice) const {
    // The non-const lookup changes nothing, so the const overload reuses it.
    return const_cast<TRecordSet*>(this)->Campo(aIndice);
}

TCampo* TRecordSet::FindField(const QString& aNome) {
    // The lookup is case-insensitive through the upper-case index and gives nullptr when absent,
    // where FieldByName raises instead.
    const auto it = d->PorNome.constFind(aNome.toUpper());
    return it == d->PorNome.cend() ? nullptr : d->Handles[static_cast<size_t>(*it)].get();
}

TCampo& TRecordSet::FieldByName(const QString& aNome) {
    TCampo* c = FindField(aNome);
    if (c == nullptr) {
        doErro(QStringLiteral("Campo %1 não encontrado").arg(aNome));
    }
    return *c;
}

const TCampo& TRecordSet::FieldByName(const QString& aNome) const {
    return const_cast<TRecordSet*>(this)->FieldByName(aNome);
}

TTipoCampo doTipoCampoDeMetaTipo(int aMetaTipo, int aPrecisao) {
    // Maps a driver's value type to a field type, with aPrecisao as the column's declared
    // decimals. Example: a double with 2 decimals becomes tcBCD, with 6 tcFMTBcd and with none
    // tcFloat; types without a case become tcDesconhecido.
    switch (aMetaTipo) {
    case QMetaType::QString:
    case QMetaType::QChar:
        return TTipoCampo::tcString;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return TTipoCampo::tcSmallint;
    case QMetaType::Int:
        return TTipoCampo::tcInteger;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return TTipoCampo::tcLargeint;
    case QMetaType::Bool:
        return TTipoCampo::tcBoolean;
    case QMetaType::Double:
    case QMetaType::Float:
        // A declared scale means NUMERIC/DECIMAL; up to 4 decimals fit a BCD.
        if (aPrecisao > 0) {
            return aPrecisao <= 4 ? TTipoCampo::tcBCD : TTipoCampo::tcFMTBcd;
        }
        return TTipoCampo::tcFloat;
    case QMetaType::QDate:
        return TTipoCampo::tcDate;
    case QMetaType::QDateTime:
        return TTipoCampo::tcDateTime;
    case QMetaType::QTime:
        return TTipoCampo::tcTime;
    case QMetaType::QByteArray:
        return TTipoCampo::tcBlob;
    default:
        return TTipoCampo::tcDesconhecido;
    }
}

void TRecordSet::doCopiarDe(QSqlQuery& aConsulta) {
    // Only an active SELECT has a record to copy; anything else raises before the structure
    // changes.
    if (!aConsulta.isActive() || !aConsulta.isSelect()) {
        doErro(QStringLiteral("A consulta não está aberta"));
    }
    const QSqlRecord registro = aConsulta.record();
    const int n = registro.count();
    QList<TDefinicaoCampo> defs;
    defs.reserve(n);
    QHash<QString, int> usados;
    for (int i = 0; i < n; ++i) {
        const QSqlField f = registro.field(i);
        TDefinicaoCampo def;
        // Upper case on every database (PostgreSQL folds unquoted names to lower
        // case), so generated SQL and logs read the same everywhere. A join may
        // repeat a column name: the repeats become NOME_1, NOME_2...
        const QString nome = f.name().toUpper();
        def.Nome = nome;
        // Example: two columns named ID give ID and ID_1, and a third gives ID_2; a suffix already
        // taken by a real column is skipped.
        for (int sufixo = 1; usados.contains(def.Nome); ++sufixo) {
            def.Nome = QStringLiteral("%1_%2").arg(nome).arg(sufixo);
        }
        const QString& chave = def.Nome;
        usados.insert(chave, i);
        // The field type comes from the driver's value type and declared decimals, not from the
        // column's SQL type name.
        def.Tipo = doTipoCampoDeMetaTipo(f.metaType().id(), f.precision());
        const TForma forma = doFormaDe(def.Tipo);
        // Size is kept only for text with a known positive length and scale only for real columns;
        // every other field gets 0.
        def.Tamanho = forma == TForma::Texto && f.length() > 0 ? static_cast<int>(f.length()) : 0;
        def.Escala = forma == TForma::Real && f.precision() > 0 ? static_cast<int>(f.precision()) : 0;
        defs.append(def);
    }
    DefinirEstrutura(defs);

    // Each column's form, target type and scale are looked up once, outside the row loop.
    std::vector<TForma> formas;
    std::vector<QMetaType> metaTipos;
    std::vector<int> escalas; // decimals to round to; 0 for every other column
    formas.reserve(static_cast<size_t>(n));
    metaTipos.reserve(static_cast<size_t>(n));
    escalas.reserve(static_cast<size_t>(n));
    for (const TInfoCampo& c : std::as_const(d->Campos)) {
        formas.push_back(c.Forma);
        metaTipos.push_back(doMetaTipoDe(c.Forma));
        escalas.push_back(c.Forma == TForma::Real ? c.Def.Escala : 0);
    }

    bool temLinha = false;
    // Copying starts at the first row when the query sits before it or can scroll back. A
    // forward-only query already on a row copies from that row on, since earlier rows cannot be
    // reached.
    if (aConsulta.at() == QSql::BeforeFirstRow) {
        temLinha = aConsulta.next();
    } else if (!aConsulta.isForwardOnly()) {
        temLinha = aConsulta.first();
    } else {
        temLinha = aConsulta.isValid(); // forward-only on a row: copy from here on
    }
    // size() is -1 when the driver cannot report it, so space is reserved only for a positive
    // count.
    if (aConsulta.size() > 0) {
        d->Linhas.reserve(static_cast<size_t>(aConsulta.size()));
    }
    for (; temLinha; temLinha = aConsulta.next()) {
        TLinha linha;
        linha.Valores.reserve(n);
        for (int i = 0; i < n; ++i) {
            QVariant v = aConsulta.value(i);
            const QMetaType& alvo = metaTipos[static_cast<size_t>(i)];
            // Values already in the column's type skip conversion. Others are converted; one that
            // does not fit raises with the field name, leaving the new structure and the rows read
            // so far.
            if (alvo.isValid() && v.metaType() != alvo) {
                std::optional<QVariant> c = doConverter(v, formas[static_cast<size_t>(i)]);
                if (!c) {
                    doErro(QStringLiteral("Valor '%1' inválido para o campo %2")
                               .arg(doTextoPuro(v), defs[i].Nome));
                }
                v = std::move(*c);
            }
            // Scaled reals are rounded even when the driver gave a double directly, since the
            // inexact value comes from the driver's own scaling.
            if (escalas[static_cast<size_t>(i)] > 0 && !v.isNull()) {
                v = QVariant(doArredondarEscala(v.toDouble(), escalas[static_cast<size_t>(i)]));
            }
            linha.Valores.append(std::move(v));
        }
        d->Linhas.push_back(std::move(linha));
    }
    // Leaves the cursor on row 1, or on no row when the query returned none.
    First();
}

void TRecordSet::doCopiarDe(const TRecordSet& aOrigem) {
    // Copying onto itself would clear the rows being read, so it does nothing.
    if (&aOrigem == this) {
        return;
    }
    QList<TDefinicaoCampo> defs;
    for (const TInfoCampo& c : std::as_const(aOrigem.d->Campos)) {
        defs.append(c.Def);
    }
    DefinirEstrutura(defs);
    for (int i = 0; i < d->Quantidade(); ++i) {
        // The whole field info, including tag, mark, flags and display mask, is copied over the
        // defaults DefinirEstrutura set.
        d->Campos[i] = aOrigem.d->Campos[i];
    }
    d->Linhas.reserve(aOrigem.d->Linhas.size());
    // Every stored row is copied, including rows hidden by a source filter, together with pending
    // changes; the filter, cursor and edit buffer are not copied.
    for (const TLinha& origem : aOrigem.d->Linhas) {
        TLinha linha;
        linha.Valores = origem.Valores;
        if (origem.Pendencia) {
            linha.Pendencia = std::make_unique<TPendencia>(*origem.Pendencia);
        }
        d->Linhas.push_back(std::move(linha));
    }
    First();
}

// ---------------------------------------------------------------------------
// Navigation. Moving while editing or inserting keeps the changes, as the
// screens expect when the operator leaves a row.

namespace {
void doSairDaEdicao(TRecordSet& aRs, TEstadoRecordSet aEstado, bool aModificado) {
    // Leaving an edit posts it when any field was assigned and cancels it otherwise. A failing
    // Post raises, so the caller's move never happens.
    if (aEstado == TEstadoRecordSet::Navegacao) {
        return;
    }
    if (aModificado) {
        aRs.Post();
    } else {
        aRs.Cancel();
    }
}

bool doAlgumModificado(const QList<bool>& aMarcas) {
    return std::any_of(aMarcas.cbegin(), aMarcas.cend(), [](bool b) { return b; });
}
} // namespace

int TRecordSet::RecordCount() const {
    return d->QuantidadeVisivel();
}

int TRecordSet::RecNo() const {
    // During insertion the number is where the new row will go, although the row is not stored
    // yet.
    if (d->Estado == TEstadoRecordSet::Insercao) {
        return d->PosicaoInsercao + 1;
    }
    return d->IsCursorValido() ? d->Cursor + 1 : 0;
}

void TRecordSet::First() {
    doSairDaEdicao(*this, d->Estado, doAlgumModificado(d->BufferModificado));
    // Bof is always true after First, and Eof only when there is no visible row.
    d->Cursor = d->QuantidadeVisivel() == 0 ? -1 : 0;
    d->IsBof = true;
    d->IsEof = d->QuantidadeVisivel() == 0;
}

void TRecordSet::Last() {
    doSairDaEdicao(*this, d->Estado, doAlgumModificado(d->BufferModificado));
    // With no rows the cursor becomes -1 and both Eof and Bof are true.
    d->Cursor = d->QuantidadeVisivel() - 1;
    d->IsEof = true;
    d->IsBof = d->QuantidadeVisivel() == 0;
}

void TRecordSet::Next() {
    doSairDaEdicao(*this, d->Estado, doAlgumModificado(d->BufferModificado));
    d->IsBof = false;
    // At the last row the cursor stays put and only Eof turns true, so the usual First, !Eof, Next
    // loop reads each row once.
    if (d->Cursor + 1 < d->QuantidadeVisivel()) {
        ++d->Cursor;
        d->IsEof = false;
    } else {
        d->IsEof = true;
    }
}

void TRecordSet::Prior() {
    doSairDaEdicao(*this, d->Estado, doAlgumModificado(d->BufferModificado));
    d->IsEof = false;
    // Mirrors Next: at row 1 the cursor stays and Bof turns true.
    if (d->Cursor > 0) {
        --d->Cursor;
        d->IsBof = false;
    } else {
        d->IsBof = true;
    }
}

bool TRecordSet::Eof() const {
    if (d->Estado == TEstadoRecordSet::Insercao) {
        // An inserting row counts as a current row, so Eof and Bof are false while inserting.
        return false;
    }
    return d->IsEof || d->QuantidadeVisivel() == 0;
}

bool TRecordSet::Bof() const {
    if (d->Estado == TEstadoRecordSet::Insercao) {
        return false;
    }
    return d->IsBof || d->QuantidadeVisivel() == 0;
}

bool TRecordSet::MoverPara(int aRecNo) {
    // Row numbers are 1-based and count visible rows. An out-of-range number returns false and
    // leaves any edit untouched.
    if (aRecNo < 1 || aRecNo > d->QuantidadeVisivel()) {
        return false;
    }
    doSairDaEdicao(*this, d->Estado, doAlgumModificado(d->BufferModificado));
    d->Cursor = aRecNo - 1;
    d->IsEof = false;
    d->IsBof = false;
    return true;
}

// ---------------------------------------------------------------------------
// States

TEstadoRecordSet TRecordSet::Estado() const {
    return d->Estado;
}

void TRecordSet::Append() {
    doSairDaEdicao(*this, d->Estado, doAlgumModificado(d->BufferModificado));
    // The new row lives only in the buffer, filled with typed nulls, until Post stores it. Append
    // places it after the last visible row.
    d->Buffer = d->LinhaNula();
    d->BufferModificado = QList<bool>(d->Campos.size(), false);
    d->PosicaoInsercao = d->QuantidadeVisivel();
    d->Estado = TEstadoRecordSet::Insercao;
}

void TRecordSet::Insert() {
    doSairDaEdicao(*this, d->Estado, doAlgumModificado(d->BufferModificado));
    d->Buffer = d->LinhaNula();
    d->BufferModificado = QList<bool>(d->Campos.size(), false);
    // Insert places the new row before the current row, or first when there is none.
    d->PosicaoInsercao = d->IsCursorValido() ? d->Cursor : 0;
    d->Estado = TEstadoRecordSet::Insercao;
}

void TRecordSet::Edit() {
    // When already editing or inserting this does nothing, so the buffer and its marks are kept.
    if (d->IsEditando()) {
        return;
    }
    // Raises when there is no current row to edit.
    if (!d->IsCursorValido()) {
        doErro(QStringLiteral("Não há registro para editar"));
    }
    const TLinha& linha = d->LinhaCursor();
    d->Buffer = linha.Valores;
    // Marks from earlier posted edits carry over, so a field changed before stays marked until
    // AceitarAlteracoes.
    d->BufferModificado =
        linha.Pendencia ? linha.Pendencia->Modificados : QList<bool>(d->Campos.size(), false);
    d->Estado = TEstadoRecordSet::Edicao;
}

void TRecordSet::Post() {
    if (!d->IsEditando()) {
        return;
    }
    // Required fields are checked before anything moves, so a failing Post leaves the buffer and
    // the state as they were.
    for (int i = 0; i < d->Quantidade(); ++i) {
        if (d->Campos[i].Obrigatorio && d->Buffer[i].isNull()) {
            doErro(QStringLiteral("O campo %1 é obrigatório").arg(d->Campos[i].Def.Nome));
        }
    }
    if (d->Estado == TEstadoRecordSet::Insercao) {
        TLinha linha;
        linha.Pendencia = std::make_unique<TPendencia>();
        // An inserted row's originals are typed nulls, so ValorAntigo reports null for each of its
        // fields.
        linha.Pendencia->Antigos = d->LinhaNula();
        linha.Pendencia->Modificados = std::move(d->BufferModificado);
        linha.Valores = std::move(d->Buffer);
        // A row inserted under a filter stays visible until the filter is set again.
        const int pos = std::clamp(d->PosicaoInsercao, 0, RecordCount());
        // A position equal to the visible count stores the row after every stored row, hidden ones
        // included. Otherwise the row goes right before the stored row now at that visible
        // position.
        const size_t fisica = pos < RecordCount() ? d->Fisica(pos) : d->Linhas.size();
        d->Linhas.insert(d->Linhas.begin() + static_cast<std::ptrdiff_t>(fisica), std::move(linha));
        if (d->Filtro) {
            // Stored positions at or after the insertion point move up by one before the new
            // position is added. Example: Visiveis {2, 5} with an insert at visible 1 (stored 5)
            // becomes {2, 6}, then {2, 5, 6}.
            for (int& v : d->Visiveis) {
                if (v >= static_cast<int>(fisica)) {
                    ++v;
                }
            }
            d->Visiveis.insert(d->Visiveis.begin() + pos, static_cast<int>(fisica));
        }
        // The cursor lands on the new row.
        d->Cursor = pos;
    } else {
        TLinha& linha = d->LinhaCursor();
        // The originals are captured only the first time a row gets an assigned field, so they
        // keep the value from load or the last accept across several edits.
        if (!linha.Pendencia && doAlgumModificado(d->BufferModificado)) {
            linha.Pendencia = std::make_unique<TPendencia>();
            linha.Pendencia->Antigos = linha.Valores;
        }
        if (linha.Pendencia) {
            linha.Pendencia->Modificados = std::move(d->BufferModificado);
        }
        linha.Valores = std::move(d->Buffer);
    }
    d->Buffer.clear();
    d->BufferModificado.clear();
    d->Estado = TEstadoRecordSet::Navegacao;
    // After any Post the cursor is on a row, so Eof and Bof are cleared.
    d->IsEof = false;
    d->IsBof = false;
}

void TRecordSet::Cancel() {
    // Discards the buffer. An inserting row was never stored, so nothing else changes.
    d->Buffer.clear();
    d->BufferModificado.clear();
    d->Estado = TEstadoRecordSet::Navegacao;
}

void TRecordSet::Delete() {
    // Deleting a row that is being inserted just abandons it.
    if (d->Estado == TEstadoRecordSet::Insercao) {
        Cancel();
        return;
    }
    // An unposted edit is discarded, not posted, before the row is removed.
    Cancel();
    if (!d->IsCursorValido()) {
        doErro(QStringLiteral("Não há registro para excluir"));
    }
    const size_t fisica = d->Fisica(d->Cursor);
    d->Linhas.erase(d->Linhas.begin() + static_cast<std::ptrdiff_t>(fisica));
    // The deleted row's entry leaves Visiveis and later stored positions shift down. Example:
    // Visiveis {2, 5, 9} with visible 1 (stored 5) deleted becomes {2, 8}.
    if (d->Filtro) {
        d->Visiveis.erase(d->Visiveis.begin() + d->Cursor);
        for (int& v : d->Visiveis) {
            if (v > static_cast<int>(fisica)) {
                --v;
            }
        }
    }
    const int n = RecordCount();
    d->IsBof = false;
    d->IsEof = d->Cursor >= n; // the last row went: nothing after it
    // The following row takes the cursor's place. Deleting the last row moves the cursor back one,
    // and deleting the only row leaves it at -1.
    if (d->Cursor >= n) {
        d->Cursor = n - 1;
    }
}

void TRecordSet::EmptyDataSet() {
    // Fields, their settings and the filter callable stay.
    d->LimparLinhas();
}

void TRecordSet::AceitarAlteracoes() {
    // Pending edits are posted first, then every row drops its originals and marks. Afterwards no
    // field counts as modified, and ValorAntigo returns the current values.
    if (d->IsEditando()) {
        Post();
    }
    for (TLinha& linha : d->Linhas) {
        linha.Pendencia.reset();
    }
}

QList<TValorCampo> TRecordSet::CamposDoRegistro() const {
    QList<TValorCampo> r;
    r.reserve(d->Campos.size());
    for (int i = 0; i < d->Quantidade(); ++i) {
        // Values come through Valor, so while editing they are the buffer's.
        r.append(TValorCampo{d->Campos[i].Def.Nome, d->Campos[i].Def.Tipo, d->Valor(i)});
    }
    return r;
}

const QVariant& TRecordSet::ValorNaLinha(int aLinha, int aCampo) const {
    // aLinha is a 0-based visible row; this reads stored values and ignores the edit buffer.
    if (aLinha < 0 || aLinha >= RecordCount() || aCampo < 0 || aCampo >= d->Quantidade()) {
        doErro(QStringLiteral("Linha %1, campo %2 fora do intervalo").arg(aLinha).arg(aCampo));
    }
    return d->Linhas[d->Fisica(aLinha)].Valores[aCampo];
}

// ---------------------------------------------------------------------------
// Filter and key lookup

namespace {
// A value given for a field, in the field's form; raises when it does not fit.
QVariant doValorDoCampo(const TCampo& aCampo, const QVariant& aValor, TForma aForma) {
    // Filter and search keys pass through here so they match the column's stored type; for
    // example, "15" for an integer field becomes qlonglong 15.
    std::optional<QVariant> c = doConverter(aValor, aForma);
    if (!c) {
        doErro(QStringLiteral("Valor '%1' inválido para o campo %2").arg(doTextoPuro(aValor), aCampo.Nome()));
    }
    return std::move(*c);
}

// Null matches only null (an empty text is not null).
bool doIgual(const QVariant& aA, const QVariant& aB) {
    if (aA.isNull() || aB.isNull()) {
        return aA.isNull() && aB.isNull();
    }
    return aA == aB;
}
} // namespace

void TRecordSet::DefinirFiltro(TFiltro aFiltro) {
    // An empty callable removes any filter instead.
    if (!aFiltro) {
        RemoverFiltro();
        return;
    }
    // A pending edit is settled first, because the visible rows and the cursor are about to
    // change.
    doSairDaEdicao(*this, d->Estado, doAlgumModificado(d->BufferModificado));
    std::vector<int> visiveis;
    visiveis.reserve(d->Linhas.size());
    try {
        for (size_t i = 0; i < d->Linhas.size(); ++i) {
            // LinhaAvaliada makes every field read inside the predicate return stored row i,
            // hidden rows included.
            d->LinhaAvaliada = static_cast<int>(i);
            if (aFiltro(*this)) {
                visiveis.push_back(static_cast<int>(i));
            }
        }
    } catch (...) {
        d->LinhaAvaliada = -1;
        throw; // the previous filter, rows and position stay as they were
    }
    d->LinhaAvaliada = -1;
    d->Filtro = std::move(aFiltro);
    d->Visiveis = std::move(visiveis);
    // The cursor restarts at the first visible row.
    First();
}

void TRecordSet::DefinirFiltro(const QString& aCampo, const QVariant& aValor) {
    const TCampo& campo = FieldByName(aCampo);
    const int indice = campo.Indice();
    // The value is converted once, here, and a value that does not fit raises before the filter
    // changes. Example: "S" on a boolean field filters for true.
    const QVariant valor = doValorDoCampo(campo, aValor, d->Campos[indice].Forma);
    DefinirFiltro(
        [indice, valor](const TRecordSet& aRs) { return doIgual(aRs.Campo(indice).Valor(), valor); });
}

void TRecordSet::RemoverFiltro() {
    if (!d->Filtro) {
        return;
    }
    doSairDaEdicao(*this, d->Estado, doAlgumModificado(d->BufferModificado));
    // The cursor stays on the same row.
    const int fisica = d->IsCursorValido() ? static_cast<int>(d->Fisica(d->Cursor)) : -1;
    d->Filtro = {};
    d->Visiveis.clear();
    // Without a filter, visible and stored positions coincide, so the stored index becomes the new
    // cursor. With no current row the cursor restarts through First.
    if (fisica >= 0) {
        d->Cursor = fisica;
        d->IsBof = false;
        d->IsEof = false;
    } else {
        First();
    }
}

bool TRecordSet::IsFiltrado() const {
    return static_cast<bool>(d->Filtro);
}

bool TRecordSet::Localizar(const QStringList& aCampos, const QVariantList& aValores) {
    // The field and value lists must pair up and must not be empty.
    if (aCampos.isEmpty() || aCampos.size() != aValores.size()) {
        doErro(QStringLiteral("Localizar: %1 campo(s) para %2 valor(es)")
                   .arg(aCampos.size())
                   .arg(aValores.size()));
    }
    std::vector<std::pair<int, QVariant>> chave;
    chave.reserve(static_cast<size_t>(aCampos.size()));
    for (qsizetype i = 0; i < aCampos.size(); ++i) {
        const TCampo& campo = FieldByName(aCampos[i]);
        // Each key value is converted to its field's form first; a missing field or a value that
        // does not fit raises.
        chave.emplace_back(campo.Indice(),
                           doValorDoCampo(campo, aValores[i], d->Campos[campo.Indice()].Forma));
    }
    // Only visible rows are searched, in order, and the first full match wins.
    for (int linha = 0; linha < RecordCount(); ++linha) {
        const QList<QVariant>& valores = d->Linhas[d->Fisica(linha)].Valores;
        const bool igual = std::all_of(chave.cbegin(), chave.cend(), [&valores](const auto& c) {
            return doIgual(valores[c.first], c.second);
        });
        if (igual) {
            // MoverPara settles any pending edit before moving; with no match the cursor stays
            // where it was.
            return MoverPara(linha + 1);
        }
    }
    return false;
}

bool TRecordSet::Localizar(const QString& aCampo, const QVariant& aValor) {
    // The one-field form of the search above.
    return Localizar(QStringList{aCampo}, QVariantList{aValor});
}
