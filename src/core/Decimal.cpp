#include "core/Decimal.h"

#include "core/Erro.h"

#include <cmath>

namespace {

using TInteiro = TDecimal::TInteiro;

constexpr TInteiro potencia10(int aExpoente) {
    TInteiro p = 1;
    for (int i = 0; i < aExpoente; ++i) {
        p *= 10;
    }
    return p;
}

// a / b rounded half away from zero (b > 0).
TInteiro dividirArredondando(TInteiro a, TInteiro b) {
    // C++ division truncates towards zero, so the remainder carries a's sign and only its
    // magnitude decides the carry. For -7 / 2: q = -3 and r = -1; since 2 × 1 ≥ 2 the result is
    // -4.
    const TInteiro q = a / b;
    const TInteiro r = a % b;
    if (2 * (r < 0 ? -r : r) >= b) {
        return a < 0 ? q - 1 : q + 1;
    }
    return q;
}

// Clamps the place count to 0..9, so a negative count means whole units and a count above 9
// changes nothing.
int casasValidas(int aCasas) {
    return aCasas < 0 ? 0 : (aCasas > TDecimal::Casas ? TDecimal::Casas : aCasas);
}

} // namespace

TDecimal TDecimal::DeDouble(double aValor) {
    if (!std::isfinite(aValor)) {
        throw EKardoException(QStringLiteral("Valor numérico inválido."));
    }
    // The integral part is exact; only the fraction is scaled (and rounded),
    // so large amounts keep every digit.
    const double inteira = std::trunc(aValor);
    const double fracao = aValor - inteira;
    // llround rounds halves away from zero, and the fraction keeps the value's sign: for -2.5 the
    // result is -2 × 10^9 plus -500000000 units.
    const auto unidades = static_cast<long long>(std::llround(fracao * 1e9));
    return TDecimal(TInteiro(static_cast<long long>(inteira)) * kEscala + unidades);
}

TDecimal TDecimal::DeUnidades(long long aUnidades, int aCasas) {
    const int casas = casasValidas(aCasas);
    // For DeUnidades(5002500, 5) the units are multiplied by 10^4 to reach 9 places.
    return TDecimal(TInteiro(aUnidades) * potencia10(Casas - casas));
}

double TDecimal::ToDouble() const {
    // Integral and fractional parts apart: each converts exactly, so the
    // double is the nearest one to the decimal (up to one final rounding).
    const TInteiro inteira = fValor / kEscala;
    const TInteiro fracao = fValor % kEscala;
    return static_cast<double>(inteira) + static_cast<double>(static_cast<long long>(fracao)) / 1e9;
}

TDecimal TDecimal::Abnt(int aCasas) const {
    const TInteiro passo = potencia10(Casas - casasValidas(aCasas));
    const bool negativo = fValor < 0;
    const TInteiro magnitude = negativo ? -fValor : fValor;
    TInteiro q = magnitude / passo;
    const TInteiro r = magnitude % passo;
    // Taking 31,665 to 2 places: the step is 10^7, q = 3166 and r = 5 × 10^6. Since 2r equals the
    // step and q is even, q stays and the result is 31,66. For 31,675, q = 3167 is odd and becomes
    // 3168.
    if (2 * r > passo || (2 * r == passo && q % 2 != 0)) {
        ++q;
    }
    return TDecimal(negativo ? -(q * passo) : q * passo);
}

TDecimal TDecimal::Corte(int aCasas) const {
    const TInteiro passo = potencia10(Casas - casasValidas(aCasas));
    // Integer division truncates towards zero, so negative values also just lose their discarded
    // digits: -18,009 becomes -18,00.
    return TDecimal(fValor / passo * passo);
}

TDecimal TDecimal::Fracao() const {
    // Dividing the units by 100 keeps the 10^-9 scale; a remainder below the ninth place is
    // rounded half away from zero.
    return TDecimal(dividirArredondando(fValor, 100));
}

TDecimal operator*(TDecimal a, TDecimal b) {
    // a × b / 10^9 without overflowing for amounts far beyond any invoice:
    // (integral part of a) × b + (fraction of a) × b / 10^9.
    const TInteiro escala = TDecimal::kEscala;
    const TInteiro inteira = a.fValor / escala;
    const TInteiro fracao = a.fValor % escala;
    // For 1,5 × 2: inteira = 1 and fracao = 500000000. The sum is 2 × 10^9 + round(5 × 10^8 × 2 ×
    // 10^9 / 10^9) = 3 × 10^9, that is 3.
    return TDecimal(inteira * b.fValor + dividirArredondando(fracao * b.fValor, escala));
}

TDecimal operator/(TDecimal a, TDecimal b) {
    if (b.fValor == 0) {
        throw EKardoException(QStringLiteral("Divisão por zero no cálculo."));
    }
    // The divisor's sign moves to the dividend because dividirArredondando needs b > 0. The
    // dividend is pre-scaled by 10^9 so that the quotient stays in units of 10^-9.
    TInteiro divisor = b.fValor;
    TInteiro dividendo = a.fValor * TDecimal::kEscala;
    if (divisor < 0) {
        divisor = -divisor;
        dividendo = -dividendo;
    }
    return TDecimal(dividirArredondando(dividendo, divisor));
}

QString TDecimal::Texto(int aCasas) const {
    const int casas = casasValidas(aCasas);
    const TDecimal arredondado = Abnt(casas);
    const bool negativo = arredondado.fValor < 0;
    const TInteiro magnitude = negativo ? -arredondado.fValor : arredondado.fValor;
    const TInteiro passo = potencia10(Casas - casas);
    const TInteiro unidades = magnitude / passo;
    const TInteiro base = potencia10(casas);
    // For 1234,5 with 2 places: unidades = 123450, inteira = 1234 and fracao = 50.
    TInteiro inteira = unidades / base;
    const TInteiro fracao = unidades % base;

    QString digitos;
    do {
        digitos.prepend(QChar(u'0' + static_cast<char16_t>(inteira % 10)));
        inteira /= 10;
    } while (inteira > 0);
    QString texto;
    for (qsizetype i = 0; i < digitos.size(); ++i) {
        // A dot goes before each digit that has a multiple of three digits to its right, so "1234"
        // becomes "1.234".
        if (i > 0 && (digitos.size() - i) % 3 == 0) {
            texto += QLatin1Char('.');
        }
        texto += digitos.at(i);
    }
    if (casas > 0) {
        texto += QLatin1Char(',');
        // The padding restores the fraction's leading zeros: a fraction of 5 with 2 places becomes
        // "05".
        texto += QString::number(static_cast<long long>(fracao)).rightJustified(casas, QLatin1Char('0'));
    }
    return negativo ? QLatin1Char('-') + texto : texto;
}

double TArredondamento::Abnt(double aValor, int aCasas) {
    return TDecimal::DeDouble(aValor).Abnt(aCasas).ToDouble();
}

double TArredondamento::Corte(double aValor, int aCasas) {
    return TDecimal::DeDouble(aValor).Corte(aCasas).ToDouble();
}
