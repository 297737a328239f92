#pragma once

#include <QString>

#include <compare>
#include <cstdint>

// An exact decimal with 9 places on a 128-bit integer: the amounts of the tax
// calculation, free of binary floating-point error. A double enters rounded
// to the nearest 9-place value; sums are exact; a product or a quotient is
// rounded to 9 places (half away from zero), which is where the ABNT rounding
// of the tax formulas starts from.
class TDecimal {
public:
    __extension__ typedef __int128 TInteiro;
    static constexpr int Casas = 9;

    constexpr TDecimal() = default;
    static TDecimal DeDouble(double aValor);
    static constexpr TDecimal DeInteiro(long long aValor) { return TDecimal(TInteiro(aValor) * kEscala); }
    // aUnidades / 10^aCasas, e.g. DeUnidades(5002500, 5) = 50,025.
    static TDecimal DeUnidades(long long aUnidades, int aCasas);

    double ToDouble() const;
    bool IsZero() const { return fValor == 0; }
    bool IsPositivo() const { return fValor > 0; }
    bool IsNegativo() const { return fValor < 0; }

    // ABNT NBR 5891 to aCasas places: a discarded part above one half rounds
    // up, below one half down, exactly one half to the even last digit
    // (18,009 → 18,01; 31,665 → 31,66; 31,675 → 31,68). Negative values by
    // their magnitude.
    TDecimal Abnt(int aCasas = 2) const;
    // Truncation to aCasas places, towards zero (18,009 → 18,00).
    TDecimal Corte(int aCasas = 2) const;
    // The value / 100 (a percentage as a fraction).
    TDecimal Fracao() const;

    // "1.234,56": Brazilian separators, aCasas places (the value is shown as
    // it is when it has no more places than aCasas, else ABNT-rounded).
    QString Texto(int aCasas = 2) const;

    friend TDecimal operator+(TDecimal a, TDecimal b) { return TDecimal(a.fValor + b.fValor); }
    friend TDecimal operator-(TDecimal a, TDecimal b) { return TDecimal(a.fValor - b.fValor); }
    friend TDecimal operator-(TDecimal a) { return TDecimal(-a.fValor); }
    friend TDecimal operator*(TDecimal a, TDecimal b);
    // Raises EKardoException on a division by zero.
    friend TDecimal operator/(TDecimal a, TDecimal b);
    TDecimal& operator+=(TDecimal b) {
        fValor += b.fValor;
        return *this;
    }
    TDecimal& operator-=(TDecimal b) {
        fValor -= b.fValor;
        return *this;
    }
    friend bool operator==(TDecimal a, TDecimal b) = default;
    friend std::strong_ordering operator<=>(TDecimal a, TDecimal b) { return a.fValor <=> b.fValor; }

private:
    static constexpr TInteiro kEscala = 1'000'000'000;
    explicit constexpr TDecimal(TInteiro aValor) : fValor(aValor) {}

    TInteiro fValor = 0;
};

// The two roundings of the tax formulas on plain doubles (the value is first
// taken to 9 places, so 100,05 × 18 % gives 18,01 and not 18,00 by a binary
// error).
namespace TArredondamento {
// ABNT NBR 5891 to aCasas places.
double Abnt(double aValor, int aCasas = 2);
// Truncation to aCasas places.
double Corte(double aValor, int aCasas = 2);
} // namespace TArredondamento
