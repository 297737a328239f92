#include "nfe/Regras/Validadores.h"

#include <gtest/gtest.h>

namespace {

struct TCasoDocumento {
    const char* fTexto;
    bool fValido;
    const char* fMensagem; // "" when valid
};

// 11.222.333/0001-81: 1·5+1·4+2·3+2·2+2·9+3·8+3·7+3·6+0·5+0·4+0·3+1·2 = 102,
// 102 mod 11 = 3 → 8; with the 8 the second sum is 120, 120 mod 11 = 10 → 1.
const TCasoDocumento cCasosCNPJ[] = {
    {"11222333000181", true, ""},
    {"11.222.333/0001-81", true, ""},
    {" 12.345.678/0001-95 ", true, ""},
    {"00000000000191", true, ""}, // zeros on the left are still a CNPJ
    {"11222333000182", false, "CNPJ inválido: 11222333000182 com dígito verificador incorreto"},
    {"11222333000171", false, "CNPJ inválido: 11222333000171 com dígito verificador incorreto"},
    {"11111111111111", false, "CNPJ inválido: 11111111111111 tem todos os caracteres iguais"},
    {"00000000000000", false, "CNPJ inválido: 00000000000000 tem todos os caracteres iguais"},
    {"1122233300018", false, "CNPJ inválido: deve ter 14 caracteres, mas tem 13"},
    {"112223330001810", false, "CNPJ inválido: deve ter 14 caracteres, mas tem 15"},
    {"11.222.333/0001-8A", false, "CNPJ inválido: \"11.222.333/0001-8A\" contém caracteres inválidos"},
    {"", false, "CNPJ inválido: não informado"},
    // Alphanumeric CNPJ: letters count as their code minus 48 (A = 17 … Z = 42).
    // 12ABC34501DE: 1·5+2·4+17·3+18·2+19·9+3·8+4·7+5·6+0·5+1·4+20·3+21·2 = 459,
    // r 8 → 3; with the 3 the second sum is 424, r 6 → 5.
    {"12.ABC.345/01DE-35", true, ""},
    {"12ABC34501DE35", true, ""},
    {"12ABC34501DE36", false, "CNPJ inválido: 12ABC34501DE36 com dígito verificador incorreto"},
    {"12abc34501de35", false, "CNPJ inválido: \"12abc34501de35\" contém caracteres inválidos"},
    {"12ABC34501DEF5", false, "CNPJ inválido: \"12ABC34501DEF5\" contém caracteres inválidos"},
    {"AAAAAAAAAAAA00", false, "CNPJ inválido: AAAAAAAAAAAA00 com dígito verificador incorreto"},
    {"   ", false, "CNPJ inválido: não informado"},
    // A valid CPF is not a CNPJ.
    {"52998224725", false, "CNPJ inválido: deve ter 14 caracteres, mas tem 11"},
};

// 529.982.247-25: 5·10+2·9+9·8+9·7+8·6+2·5+2·4+4·3+7·2 = 295, 295 mod 11 = 9 → 2;
// with the 2 the second sum is 347, 347 mod 11 = 6 → 5.
const TCasoDocumento cCasosCPF[] = {
    {"52998224725", true, ""},
    {"529.982.247-25", true, ""},
    {"111.444.777-35", true, ""},
    {"00000000191", true, ""}, // first digit remainder 1 → 0
    {"52998224726", false, "CPF inválido: 52998224726 com dígito verificador incorreto"},
    {"52998224715", false, "CPF inválido: 52998224715 com dígito verificador incorreto"},
    {"99999999999", false, "CPF inválido: 99999999999 tem todos os dígitos iguais"},
    {"5299822472", false, "CPF inválido: deve ter 11 dígitos, mas tem 10"},
    {"11222333000181", false, "CPF inválido: deve ter 11 dígitos, mas tem 14"},
    {"529,982,247-25", false, "CPF inválido: \"529,982,247-25\" contém caracteres inválidos"},
    {"", false, "CPF inválido: não informado"},
    {"5299822472A", false, "CPF inválido: \"5299822472A\" contém caracteres inválidos"},
};

TEST(ValidadoresTest, CNPJ) {
    for (const auto& lCaso : cCasosCNPJ) {
        SCOPED_TRACE(lCaso.fTexto);
        const QString lTexto = QString::fromUtf8(lCaso.fTexto);
        EXPECT_EQ(IsCNPJValido(lTexto), lCaso.fValido);
        EXPECT_EQ(doValidarCNPJ(lTexto).toStdString(), lCaso.fMensagem);
    }
}

TEST(ValidadoresTest, CPF) {
    for (const auto& lCaso : cCasosCPF) {
        SCOPED_TRACE(lCaso.fTexto);
        const QString lTexto = QString::fromUtf8(lCaso.fTexto);
        EXPECT_EQ(IsCPFValido(lTexto), lCaso.fValido);
        EXPECT_EQ(doValidarCPF(lTexto).toStdString(), lCaso.fMensagem);
    }
}

struct TCasoGTIN {
    const char* fGTIN;
    bool fDigito;
    bool fPrefixo;
};

// 7891000315507: (7+9+0+0+1+5+0)·1 + (8+1+0+3+5+0)·3 = 22 + 51 = 73 → 7.
const TCasoGTIN cCasosGTIN[] = {
    {"7891000315507", true, true},   // GTIN-13, Brazil (789)
    {"7898357410015", true, true},   // GTIN-13, Brazil (789)
    {"7891000315508", false, true},  // wrong check digit
    {"036000291452", true, true},    // GTIN-12 (UPC-A): prefix 036, GS1 US
    {"036000291453", false, true},   // GTIN-12, wrong digit
    {"023456789015", true, true},    // UPC-A number system 0 → 002: GS1 US
    {"17891000315504", true, true},  // GTIN-14: indicator 1 + a Brazilian GTIN-13
    {"17891000315505", false, true}, // GTIN-14, wrong digit
    {"96385074", true, true},        // GTIN-8, GS1-8 prefix 963: allocated through the GS1 Global Office
    {"78912344", false, true},       // GTIN-8, wrong digit
    {"9788535902662", true, true},   // ISBN
    {"9771234567003", true, true},   // ISSN
    // Restricted circulation, coupons, refund receipts and unallocated prefixes.
    {"2001234567893", true, false},  // 200-299: in-store numbers
    {"234567890129", true, false},   // UPC-A number system 2 → 023: restricted (variable measure)
    {"490000000009", true, false},   // UPC-A number system 4 → 049: restricted within a company
    {"0512345678900", true, false},  // 051: coupons
    {"9801234567892", true, false},  // 980: refund receipts
    {"9901234567899", true, false},  // 99x: coupons
    {"1401234567892", true, false},  // 140-199: not allocated
    {"9601234567898", true, false},  // 960: GS1 Global Office, not a member organisation
    {"12345670", true, true},        // GTIN-8 prefix 123: GS1 US range
    {"01234565", true, false},       // GTIN-8 prefix 0: velocity code
    {"20000004", true, false},       // GTIN-8 prefix 2: restricted circulation
    {"97800002", true, false},       // GTIN-8 cannot carry an ISBN prefix
    {"18891000315503", true, false}, // GTIN-14: the prefix is read after the indicator (889: not allocated)
    // A GTIN-8 written with 12, 13 or 14 digits keeps its GS1-8 prefix.
    {"0000096385074", true, true},  // 963
    {"00000096385074", true, true}, // 963
    {"000001234565", true, false},  // 012: velocity code
    {"0000000000000", true, false}, // all zeros
    {"00000000000000", true, false},
    // Not GTINs at all.
    {"SEM GTIN", false, false},
    {"", false, false},
    {"789100031557", true, true},     // 12 digits are a UPC-A, read as 0789…: 078 is GS1 US
    {"78910003155070", false, false}, // 14 digits: wrong digit, and 891 is not allocated
    {"7891000315", false, false},     // 10 digits
    {"789 1000315507", false, false}, // spaces are not digits
    {"789100031550A", false, false},
};

TEST(ValidadoresTest, GTIN) {
    for (const auto& lCaso : cCasosGTIN) {
        SCOPED_TRACE(lCaso.fGTIN);
        const QString lGTIN = QString::fromUtf8(lCaso.fGTIN);
        EXPECT_EQ(IsGTINDigitoValido(lGTIN), lCaso.fDigito);
        EXPECT_EQ(IsGTINPrefixoValido(lGTIN), lCaso.fPrefixo);
    }
}

TEST(ValidadoresTest, CodigoMunicipio) {
    struct TCaso {
        int fCodigo;
        bool fValido;
    };
    // 3550308 (São Paulo): 3·1, 5·2=10→1, 5·1, 0·2, 3·1, 0·2 → 3+1+5+0+3+0 = 12, r = 2 → 8.
    const TCaso lCasos[] = {
        {3550308, true},
        {3304557, true}, // Rio de Janeiro
        {5300108, true}, // Brasília
        {1100015, true}, // Alta Floresta D'Oeste
        {9999999, true}, // exterior
        // The exceptional codes, whose last digit breaks the rule.
        {2201919, true},
        {2202251, true},
        {2201988, true},
        {2611533, true},
        {3117836, true},
        {3152131, true},
        {4305871, true},
        {5203939, true},
        {5203962, true},
        // Same first six digits as an exceptional code: only the listed code passes,
        // even when the last digit is the computed one (2201911, 2611535 …).
        {2201910, false},
        {2201911, false},
        {2611531, false},
        {5203930, false},
        // States 90 and 91 are accepted like the 27 states.
        {9000100, true}, // 9·1, 0, 0, 0, 1·1, 0 → 10, r = 0 → 0
        {9100017, true},
        {9000101, false},
        {3550309, false}, // wrong digit
        {3550300, false},
        {3800002, false}, // 38 is no state
        {9900008, false},
        {3500000, false}, // digits 3 to 6 "0000"
        {3500001, false},
        {9000000, false},
        {0, false},
        {-3550308, false},
        {355030, false},
        {35503080, false},
    };
    for (const auto& lCaso : lCasos) {
        EXPECT_EQ(IsCodigoMunicipioValido(lCaso.fCodigo), lCaso.fValido) << lCaso.fCodigo;
    }
}

} // namespace
