/*
 * Formats and parses pt-BR numbers and dates without depending on the machine's locale.
 * Fixed-notation numbers start as std::to_chars scientific text, which decompor splits into sign,
 * digits and exponent; the result is then laid out with a decimal comma. Parsing refuses dots and
 * reads the comma form through the C locale.
 */
#include "core/FormatoLocal.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr int kDigitosSignificativos = 15;

// Sign, significant digits and decimal exponent of `aValor` (value =
// 0.d1d2d3... x 10^(aExpoente + 1)), from its scientific text.
struct TDecomposto {
    bool Negativo = false;
    std::string Digitos;
    int Expoente = 0;
};

// Reads text such as "-1.2345e+02": the sign, the digits without the point, then the exponent.
// Trailing zeros are dropped, keeping at least one digit, because the fixed-precision path pads
// them.
TDecomposto decompor(const char* aInicio, const char* aFim) {
    TDecomposto d;
    const char* p = aInicio;
    if (p != aFim && *p == '-') {
        d.Negativo = true;
        ++p;
    }
    for (; p != aFim && *p != 'e'; ++p) {
        if (*p != '.') {
            d.Digitos.push_back(*p);
        }
    }
    if (p != aFim) {
        ++p;
        if (p != aFim && *p == '+') {
            ++p;
        }
        std::from_chars(p, aFim, d.Expoente);
    }
    while (d.Digitos.size() > 1 && d.Digitos.back() == '0') {
        d.Digitos.pop_back();
    }
    return d;
}

} // namespace

const QLocale& TFormatoLocal::Locale() {
    // Built once, on the first call; every later call returns the same object.
    static const QLocale locale = [] {
        QLocale l(QLocale::Portuguese, QLocale::Brazil);
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }();
    return locale;
}

QString TFormatoLocal::doTextoData(const QDate& aData) {
    return aData.toString(QStringLiteral("dd/MM/yyyy"));
}

QString TFormatoLocal::doTextoHora(const QTime& aHora) {
    return aHora.toString(QStringLiteral("hh:mm:ss"));
}

QString TFormatoLocal::doTextoDataHora(const QDateTime& aValor) {
    return aValor.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

QString TFormatoLocal::doTextoNumero(double aValor) {
    return Locale().toString(aValor, 'g', kDigitosSignificativos);
}

QString TFormatoLocal::doTextoNumeroFixo(double aValor) {
    if (std::isnan(aValor)) {
        return QStringLiteral("nan");
    }
    if (std::isinf(aValor)) {
        return aValor < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    }
    if (aValor == 0.0) {
        return QStringLiteral("0");
    }
    char buf[64];
    // Without a precision, to_chars gives the shortest text that reads back exactly. When that
    // text has more than 15 digits, it is redone with 14 decimals, which is 15 significant digits.
    auto r = std::to_chars(buf, buf + sizeof(buf), aValor, std::chars_format::scientific);
    TDecomposto d = decompor(buf, r.ptr);
    if (d.Digitos.size() > kDigitosSignificativos) {
        r = std::to_chars(buf, buf + sizeof(buf), aValor, std::chars_format::scientific,
                          kDigitosSignificativos - 1);
        d = decompor(buf, r.ptr);
    }

    std::string inteiro;
    std::string fracao;
    const int n = static_cast<int>(d.Digitos.size());
    // 123,45 arrives as digits 12345 with exponent 2, giving the three integer digits "123" and
    // the fraction "45". 1,5e20 is padded with zeros up to 21 integer digits.
    if (d.Expoente >= 0) {
        const int tamInteiro = d.Expoente + 1;
        inteiro = d.Digitos.substr(0, static_cast<size_t>(std::min(n, tamInteiro)));
        inteiro.append(static_cast<size_t>(std::max(0, tamInteiro - n)), '0');
        if (n > tamInteiro) {
            fracao = d.Digitos.substr(static_cast<size_t>(tamInteiro));
        }
    } else {
        inteiro = "0";
        // 1e-7 has exponent -7, so six zeros go before the digit, giving "0,0000001".
        fracao = std::string(static_cast<size_t>(-d.Expoente - 1), '0') + d.Digitos;
    }
    std::string texto = d.Negativo ? "-" : "";
    texto += inteiro;
    if (!fracao.empty()) {
        texto += ',';
        texto += fracao;
    }
    return QString::fromLatin1(texto.data(), static_cast<qsizetype>(texto.size()));
}

std::optional<double> TFormatoLocal::doLerNumero(const QString& aTexto) {
    QString t = aTexto.trimmed();
    // A trailing comma is accepted, so "12," reads as 12. Any dot is refused, so a grouped
    // "1.234,5" fails rather than being misread, and several commas fail in the C-locale parse.
    if (t.endsWith(QLatin1Char(','))) {
        t.chop(1);
    }
    if (t.isEmpty() || t.contains(QLatin1Char('.'))) {
        return std::nullopt;
    }
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double valor = QLocale::c().toDouble(t, &ok);
    return ok ? std::optional<double>(valor) : std::nullopt;
}

std::optional<QDate> TFormatoLocal::doLerData(const QString& aTexto, const QDate& aReferencia) {
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4}|\\d{2})$"));
    const QRegularExpressionMatch m = re.match(aTexto.trimmed());
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    int ano = m.captured(3).toInt();
    if (m.capturedLength(3) == 2) {
        // A two-digit year lands in [base, base + 99], where base is the reference year minus 50.
        // With reference 2024 the base is 1974: "30" first gives 1930, which is below base, so it
        // becomes 2030, while "80" stays 1980.
        const int base = aReferencia.year() - 50;
        ano += base - base % 100;
        if (ano < base) {
            ano += 100;
        }
    }
    // QDate rejects impossible days such as a 31st of February, which then yields nullopt.
    const QDate data(ano, m.captured(2).toInt(), m.captured(1).toInt());
    return data.isValid() ? std::optional<QDate>(data) : std::nullopt;
}
