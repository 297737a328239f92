/*
 * Turns report values into printed text. A number mask is parsed into up to three sections
 * (positive, negative, zero) and cached per thread. Each value is rounded to its section's decimal
 * places, its digits are trimmed or padded as the '0' and '#' markers ask, and it prints with ','
 * as the decimal separator and '.' between thousands. Values without a mask are converted by their
 * type, with numbers and dates going through TFormatoLocal. A "data:" format applies a Qt date
 * pattern to date values and ISO texts.
 */
#include "reports/FormatoRelatorio.h"

#include "core/FormatoLocal.h"

#include <QDateTime>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

// One section of a mask ("positive;negative;zero"), read once.
struct TSecaoMascara {
    // Literal text before the first marker; Sufixo gathers every literal after it, even text
    // between two markers, so that text prints after the number.
    QString Prefixo;
    QString Sufixo;
    // Count of '0' markers before the point: the minimum number of integer digits, padded with
    // zeros.
    int ZerosInteiros = 0;
    // After the point, '0' counts fixed decimals and '#' optional ones, which are dropped when
    // they are trailing zeros.
    int DecimaisFixos = 0;
    int DecimaisOpcionais = 0;
    // Set by a ',' seen before any '.'.
    bool Agrupar = false;
    bool AchouMarcador = false;
    // True only when the section text is empty, and doFormatarMascara then skips it for the
    // negative or zero case.
    bool Vazia = true;
};

struct TMascaraLida {
    QString Mascara;
    std::vector<TSecaoMascara> Secoes;
};

// Quoted text is copied without its quotes, and other non-marker characters go to the prefix until
// the first marker and to the suffix after it. "R$ #,##0.00" gives prefix "R$ ", grouping on, one
// integer zero and two fixed decimals.
TSecaoMascara doLerSecao(const QString& aSecao) {
    TSecaoMascara secao;
    secao.Vazia = aSecao.isEmpty();
    bool ponto = false;
    QChar aspas;
    for (const QChar c : aSecao) {
        if (!aspas.isNull()) {
            if (c == aspas) {
                aspas = QChar();
            } else {
                (secao.AchouMarcador ? secao.Sufixo : secao.Prefixo) += c;
            }
            continue;
        }
        if (c == '\'' || c == '"') {
            aspas = c;
            continue;
        }
        const bool marcador = c == '0' || c == '#' || c == '.' || c == ',';
        if (!marcador) {
            (secao.AchouMarcador ? secao.Sufixo : secao.Prefixo) += c;
            continue;
        }
        secao.AchouMarcador = true;
        if (c == '.') {
            ponto = true;
        } else if (c == ',') {
            secao.Agrupar = secao.Agrupar || !ponto;
        } else if (ponto) {
            (c == '0' ? secao.DecimaisFixos : secao.DecimaisOpcionais) += 1;
        } else if (c == '0') {
            // Only zeros count before the point; a '#' there just marks the section as numeric,
            // since every significant integer digit prints anyway.
            ++secao.ZerosInteiros;
        }
    }
    return secao;
}

// Sections of the mask split at ';' outside quotes.
TMascaraLida doLerMascara(const QString& aMascara) {
    TMascaraLida lida;
    lida.Mascara = aMascara;
    QString secao;
    QChar aspas;
    // Quote characters stay in the section text so that doLerSecao can still tell quoted markers
    // from real ones; a ';' inside quotes does not split the mask.
    for (const QChar c : aMascara) {
        if (!aspas.isNull()) {
            aspas = c == aspas ? QChar() : aspas;
        } else if (c == '\'' || c == '"') {
            aspas = c;
        } else if (c == ';') {
            lida.Secoes.push_back(doLerSecao(secao));
            secao.clear();
            continue;
        }
        secao += c;
    }
    // The text after the last ';', or the whole mask, is always one more section, so "0;" yields
    // an empty second section.
    lida.Secoes.push_back(doLerSecao(secao));
    return lida;
}

// A report formats many values under the same few masks: each is read once per thread.
const TMascaraLida& doMascaraLida(const QString& aMascara) {
    // At most 64 masks are kept per thread. A returned reference stays usable only until the next
    // call on that thread, which may reallocate or clear the vector.
    constexpr size_t kMaximoMascaras = 64;
    thread_local std::vector<TMascaraLida> lidas;
    for (const auto& lida : lidas) {
        if (lida.Mascara == aMascara) {
            return lida;
        }
    }
    // When the cache is full, it is emptied at once rather than losing one entry.
    if (lidas.size() >= kMaximoMascaras) {
        lidas.clear();
    }
    lidas.push_back(doLerMascara(aMascara));
    return lidas.back();
}

// Exact powers of ten come from the table up to 1e22; larger exponents fall back to std::pow.
double doPotenciaDez(int aExpoente) {
    static constexpr double kPotencias[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return aExpoente < static_cast<int>(std::size(kPotencias)) ? kPotencias[aExpoente]
                                                               : std::pow(10.0, aExpoente);
}

// Prints a non-negative value under one section; aNegativo only adds the minus sign. A section
// without markers prints just its literal text, whatever the value.
QString Formatar(double aValorAbsoluto, const TSecaoMascara& aSecao, bool aNegativo) {
    if (!aSecao.AchouMarcador) {
        return aSecao.Prefixo;
    }
    const int casas = aSecao.DecimaisFixos + aSecao.DecimaisOpcionais;
    // Halves round away from zero, and a value a hair below a half (1.005 is 1.00499999... in
    // binary) counts as the half it was written as.
    const double escalado = aValorAbsoluto * doPotenciaDez(casas);
    // For 1.005 under "0.00": 100.49999999999999 + 0.5 + about 4e-13 floors to 101, which prints
    // as "1,01".
    const double arredondado = std::floor(escalado + 0.5 + 4e-15 * std::max(1.0, escalado));

    // The rounded digits, at least one more than the decimal places.
    QVarLengthArray<char16_t, 64> digitos;
    // Below 9e15 the rounded value is an exact integer that fits a qint64, so its digits are taken
    // by division; above that, QString::number supplies them.
    if (arredondado < 9e15) {
        char16_t invertidos[20];
        int quantidade = 0;
        auto inteiro = static_cast<qint64>(arredondado);
        do {
            invertidos[quantidade++] = static_cast<char16_t>(u'0' + inteiro % 10);
            inteiro /= 10;
        } while (inteiro > 0);
        // Zeros are prepended so there are at least casas + 1 digits. 0.05 under "0.00" scales to
        // 5 and becomes "005": integer part "0", decimals "05".
        for (int i = quantidade; i <= casas; ++i) {
            digitos.append(u'0');
        }
        while (quantidade > 0) {
            digitos.append(invertidos[--quantidade]);
        }
    } else {
        const QString texto = QString::number(arredondado, 'f', 0);
        for (qsizetype i = texto.size(); i <= casas; ++i) {
            digitos.append(u'0');
        }
        for (const QChar c : texto) {
            digitos.append(c.unicode());
        }
    }
    // An all-zero result prints without a minus sign, so -0.001 under "0.00" gives "0,00".
    const bool zero = std::all_of(digitos.begin(), digitos.end(), [](char16_t c) { return c == u'0'; });

    const qsizetype fimInteiros = digitos.size() - casas;
    qsizetype fimDecimais = digitos.size();
    // Trailing zeros beyond the fixed decimals are dropped, so 2.5 under "0.0#" gives "2,5".
    while (fimDecimais - fimInteiros > aSecao.DecimaisFixos && digitos[fimDecimais - 1] == u'0') {
        --fimDecimais;
    }
    qsizetype inicioInteiros = 0;
    // Leading zeros are dropped, keeping at least one integer digit.
    while (fimInteiros - inicioInteiros > 1 && digitos[inicioInteiros] == u'0') {
        ++inicioInteiros;
    }
    qsizetype quantidadeInteiros = fimInteiros - inicioInteiros;
    // A lone zero integer is left out when the section has no integer '0', so 0.5 under "#.00"
    // gives ",50".
    if (quantidadeInteiros == 1 && digitos[inicioInteiros] == u'0' && aSecao.ZerosInteiros == 0) {
        quantidadeInteiros = 0;
    }
    // Integer digits are padded up to ZerosInteiros, so 7 under "000" gives "007".
    const qsizetype enchimento = std::max<qsizetype>(0, aSecao.ZerosInteiros - quantidadeInteiros);
    const qsizetype totalInteiros = enchimento + quantidadeInteiros;

    QString texto;
    texto.reserve(1 + aSecao.Prefixo.size() + totalInteiros + totalInteiros / 3 + 1 +
                  (fimDecimais - fimInteiros) + aSecao.Sufixo.size());
    if (aNegativo && !zero) {
        texto += u'-';
    }
    texto += aSecao.Prefixo;
    // 1234567 has seven integer digits, so dots go before positions 1 and 4, giving "1.234.567".
    for (qsizetype i = 0; i < totalInteiros; ++i) {
        // Groups of three counted from the right.
        if (aSecao.Agrupar && i > 0 && (totalInteiros - i) % 3 == 0) {
            texto += u'.';
        }
        texto += i < enchimento ? QChar(u'0') : QChar(digitos[inicioInteiros + i - enchimento]);
    }
    if (fimDecimais > fimInteiros) {
        texto += u',';
        // The decimal digits are already UTF-16 code units and are appended directly.
        texto.append(reinterpret_cast<const QChar*>(digitos.data() + fimInteiros), fimDecimais - fimInteiros);
    }
    texto += aSecao.Sufixo;
    return texto;
}

} // namespace

// The negative section, when present and not empty, gets the absolute value and prints no minus of
// its own, so -3 under "0.00;(0.00)" gives "(3,00)". The zero section is chosen only for an exact
// 0 before rounding, so 0.001 still uses the first section.
QString doFormatarMascara(double aValor, const QString& aMascara) {
    const std::vector<TSecaoMascara>& secoes = doMascaraLida(aMascara).Secoes;
    if (aValor < 0 && secoes.size() >= 2 && !secoes[1].Vazia) {
        return Formatar(-aValor, secoes[1], false);
    }
    if (aValor == 0 && secoes.size() >= 3 && !secoes[2].Vazia) {
        return Formatar(0, secoes[2], false);
    }
    return Formatar(std::fabs(aValor), secoes[0], aValor < 0);
}

// Numeric and boolean variants convert directly. Anything else is read from its trimmed text,
// first in C notation ("12.5") and then with '.' as thousands and ',' as decimal separator, so
// "1.234,50" becomes 1234.5. A text such as "1.234" already succeeds in the first reading, as
// 1.234.
bool doNumeroValorRelatorio(const QVariant& aValor, double& aNumero) {
    switch (aValor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        aNumero = aValor.toDouble();
        return true;
    case QMetaType::Bool:
        aNumero = aValor.toBool() ? 1 : 0;
        return true;
    default:
        break;
    }
    const QString texto = aValor.toString().trimmed();
    // A blank text is not a number, and aNumero is left untouched.
    if (texto.isEmpty()) {
        return false;
    }
    bool ok = false;
    aNumero = texto.toDouble(&ok);
    if (!ok) {
        QString brasileiro = texto;
        brasileiro.remove('.').replace(',', '.');
        aNumero = brasileiro.toDouble(&ok);
    }
    return ok;
}

// The format decides the path: "data:" reads the value as a date-time and applies the rest as a Qt
// pattern, any other format is a number mask for values that read as numbers, and no format goes
// by the value's type.
QString doTextoValorRelatorio(const QVariant& aValor, const QString& aFormato) {
    if (aValor.typeId() == QMetaType::QString && aFormato.isEmpty()) {
        // Most values of a report: the text itself, without a conversion.
        return *static_cast<const QString*>(aValor.constData());
    }
    // Null or invalid values print as empty text, whatever the format.
    if (aValor.isNull() || !aValor.isValid()) {
        return {};
    }
    if (aFormato.startsWith(QLatin1String("data:"))) {
        QDateTime momento;
        if (aValor.typeId() == QMetaType::QDateTime) {
            momento = aValor.toDateTime();
        } else if (aValor.typeId() == QMetaType::QDate) {
            momento = aValor.toDate().startOfDay();
        } else {
            momento = QDateTime::fromString(aValor.toString().trimmed(), Qt::ISODate);
        }
        // A value that is no valid date-time prints as its plain text.
        return momento.isValid() ? momento.toString(aFormato.mid(5)) : aValor.toString();
    }
    if (!aFormato.isEmpty()) {
        double numero = 0;
        if (doNumeroValorRelatorio(aValor, numero)) {
            return doFormatarMascara(numero, aFormato);
        }
        // A value that does not read as a number keeps its plain text rather than being masked.
        return aValor.toString();
    }
    switch (aValor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return TFormatoLocal::doTextoNumero(aValor.toDouble());
    case QMetaType::QDateTime:
        return TFormatoLocal::doTextoDataHora(aValor.toDateTime());
    case QMetaType::QDate:
        return TFormatoLocal::doTextoData(aValor.toDate());
    case QMetaType::Bool:
        return aValor.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
    case QMetaType::QByteArray:
        return QString::fromUtf8(aValor.toByteArray());
    default:
        return aValor.toString();
    }
}
