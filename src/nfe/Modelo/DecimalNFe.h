#pragma once

// A decimal field of the NF-e layout. A value read from a document remembers how
// many places it had, so a document read back is written identical and its
// signature stays valid; a value set by code follows the writer's normal rules.
struct TDecimalNFe {
    double valor = 0;
    int casasLidas = -1; // >= 0: read from a document with this many decimal places (also means "present")
    TDecimalNFe() = default;
    TDecimalNFe(double aValor) : valor(aValor) {}
    TDecimalNFe& operator=(double aValor) {
        valor = aValor;
        casasLidas = -1;
        return *this;
    }
    operator double() const { return valor; }
    TDecimalNFe& operator+=(double a) {
        valor += a;
        casasLidas = -1;
        return *this;
    }
    TDecimalNFe& operator-=(double a) {
        valor -= a;
        casasLidas = -1;
        return *this;
    }
};
