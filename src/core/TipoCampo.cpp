/*
 * Turns one logged field or parameter into display text. doTextoValorCampo tests, in order, a
 * secret name, the blob kind, the text kinds and null, and only then dispatches on the declared
 * kind to one helper per family. Each helper first tries to read the value as its kind. If that
 * fails it falls back to textoLivre, which formats by the QVariant's own runtime type, so a value
 * that does not match its kind still prints readably. Numbers, dates and times are formatted
 * through TFormatoLocal.
 */
#include "core/TipoCampo.h"

#include "core/FormatoLocal.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

QString vazio() {
    return QStringLiteral("Vazio");
}

bool IsTexto(TTipoCampo aTipo) {
    return aTipo == TTipoCampo::tcString || aTipo == TTipoCampo::tcMemo ||
           aTipo == TTipoCampo::tcWideString || aTipo == TTipoCampo::tcWideMemo;
}

QString textoBooleano(bool aValor) {
    return aValor ? QStringLiteral("True") : QStringLiteral("False");
}

// The value in its own terms, for the kinds the table leaves open.
QString textoLivre(const QVariant& aValor) {
    // Chooses by the QVariant's runtime type, not the declared kind, so a Double handed in for an
    // unknown kind still gets the decimal comma; any other type uses QVariant's own string
    // conversion.
    switch (aValor.typeId()) {
    case QMetaType::Bool:
        return textoBooleano(aValor.toBool());
    case QMetaType::Double:
    case QMetaType::Float:
        return TFormatoLocal::doTextoNumero(aValor.toDouble());
    case QMetaType::QDate:
        return TFormatoLocal::doTextoData(aValor.toDate());
    case QMetaType::QTime:
        return TFormatoLocal::doTextoHora(aValor.toTime());
    case QMetaType::QDateTime:
        return TFormatoLocal::doTextoDataHora(aValor.toDateTime());
    default:
        return aValor.toString();
    }
}

QString textoInteiro(const QVariant& aValor) {
    bool ok = false;
    // Unsigned values are read as qulonglong, so values above the signed range keep their own
    // digits instead of going through qlonglong.
    if (aValor.typeId() == QMetaType::ULongLong || aValor.typeId() == QMetaType::ULong) {
        const qulonglong v = aValor.toULongLong(&ok);
        return ok ? QString::number(v) : textoLivre(aValor);
    }
    const qlonglong v = aValor.toLongLong(&ok);
    return ok ? QString::number(v) : textoLivre(aValor);
}

QString textoDecimal(const QVariant& aValor) {
    bool ok = false;
    // Exact decimals may arrive as text with a dot ("123.4500").
    const double v = aValor.toDouble(&ok);
    return ok ? TFormatoLocal::doTextoNumero(v) : textoLivre(aValor);
}

QString textoData(const QVariant& aValor) {
    // A QDateTime keeps only its date part; an invalid or unconvertible date falls back to
    // textoLivre rather than printing an empty date.
    const QDate data = aValor.typeId() == QMetaType::QDateTime ? aValor.toDateTime().date() : aValor.toDate();
    return data.isValid() ? TFormatoLocal::doTextoData(data) : textoLivre(aValor);
}

QString textoHora(const QVariant& aValor) {
    const QTime hora = aValor.typeId() == QMetaType::QDateTime ? aValor.toDateTime().time() : aValor.toTime();
    return hora.isValid() ? TFormatoLocal::doTextoHora(hora) : textoLivre(aValor);
}

} // namespace

QString doMascaraSenha() {
    return QStringLiteral("********");
}

bool IsCampoSenha(const QString& aNome) {
    return aNome.contains(QLatin1String("SENHA"), Qt::CaseInsensitive);
}

QString doTextoValorCampo(const TValorCampo& aCampo) {
    // The name test comes before every other test, so even a null or blob field whose name holds
    // SENHA shows the mask.
    if (IsCampoSenha(aCampo.Nome)) {
        return doMascaraSenha();
    }
    const QVariant& v = aCampo.Valor;
    if (aCampo.Tipo == TTipoCampo::tcBlob) {
        return QStringLiteral("Campo Blob");
    }
    // Text kinds are handled before the null test, so null text is the empty text and not Vazio.
    if (IsTexto(aCampo.Tipo)) {
        return v.isNull() ? QString() : v.toString();
    }
    if (v.isNull()) {
        return vazio();
    }
    switch (aCampo.Tipo) {
    case TTipoCampo::tcSmallint:
    case TTipoCampo::tcInteger:
    case TTipoCampo::tcWord:
    case TTipoCampo::tcLargeint:
    case TTipoCampo::tcShortint:
        return textoInteiro(v);
    case TTipoCampo::tcBoolean:
        return textoBooleano(v.toBool());
    case TTipoCampo::tcFloat:
    case TTipoCampo::tcCurrency:
    case TTipoCampo::tcBCD:
    case TTipoCampo::tcFMTBcd:
    case TTipoCampo::tcExtended:
        return textoDecimal(v);
    case TTipoCampo::tcDate:
    case TTipoCampo::tcDateTime:
    case TTipoCampo::tcTimeStamp:
        return textoData(v);
    case TTipoCampo::tcTime:
        return textoHora(v);
    // tcDesconhecido lands here and is printed by its runtime type.
    default:
        return textoLivre(v);
    }
}
