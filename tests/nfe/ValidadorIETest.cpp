#include "nfe/Regras/ValidadorIE.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TCasoIE {
    const char* fIE;
    bool fValida;
};

struct TEstado {
    const char* fUF;
    std::vector<TCasoIE> fCasos;
};

// Sources: "SINTEGRA" = the worked example of the state's page in SINTEGRA's
// "Conferência de Inscrições Estaduais" (or the state's own page, named);
// "calculado" = computed by hand from the state's rule, one computation shown
// per state. Invalid cases change one thing of a valid one.
const TEstado cEstados[] = {
    {"AC",
     {
         {"01.004.823/001-12", true}, // SINTEGRA
         // 01234567890: 0·4+1·3+2·2+3·9+4·8+5·7+6·6+7·5+8·4+9·3+0·2 = 231, r 0 → 0;
         // then 0·5+1·4+2·3+3·2+4·9+5·8+6·7+7·6+8·5+9·4+0·3+0·2 = 252, r 10 → 1.
         {"0123456789001", true},  // calculado
         {"0100482300113", false}, // second digit wrong
         {"0100482300102", false}, // first digit wrong
         {"0200482300112", false}, // must start 01
         {"010048230011", false},  // 12 digits
     }},
    {"AL",
     {
         {"24000004-8", true}, // SINTEGRA
         // 24300000: 2·9+4·8+3·7 = 71; 71·10 = 710, 710 mod 11 = 6 → 6.
         {"243000006", true},   // calculado (type 3, rural producer)
         {"248123459", true},   // calculado (type 8, micro-company)
         {"240000049", false},  // wrong digit
         {"241000004", false},  // type digit 1 does not exist
         {"25000004-8", false}, // must start 24
     }},
    {"AP",
     {
         {"03.012.345-9", true}, // SINTEGRA
         // 03000002 (p 5, d 0): 3·8+2·2 = 28, +5 = 33, r 0, 11 − 0 = 11 → d = 0.
         {"030000020", true},  // calculado
         {"030170071", true},  // calculado: 11 in the second range gives d = 1
         {"030190290", true},  // calculado: third range, p 0, d 0
         {"030170070", false}, // d of the second range is 1
         {"030123458", false}, // wrong digit
         {"040123459", false}, // must start 03
     }},
    {"AM",
     {
         // 04155248: 0·9+4·8+1·7+5·6+5·5+2·4+4·3+8·2 = 130, r 9 → 2.
         {"04.155.248-2", true}, // calculado
         {"071234560", true},    // calculado (r 1 → 0)
         {"041552480", false},   // wrong digit
         {"04155248", false},    // 8 digits
     }},
    {"BA",
     {
         {"123456-63", true},  // SINTEGRA (8 digits, modulus 10)
         {"612345-57", true},  // SINTEGRA (8 digits, modulus 11)
         {"1234567-48", true}, // SEFAZ-BA (9 digits, second digit 2: modulus 10)
                               // 1623456, second digit 6: modulus 11. Last digit: 1·8+6·7+2·6+3·5+4·4+5·3+6·2
                               // = 120, r 10 → 1; first: 1·9+6·8+2·7+3·6+4·5+5·4+6·3+1·2 = 149, r 6 → 5.
         {"1623456-51", true},  // calculado
         {"050505-50", true},   // calculado (first digit 0, modulus 10)
         {"123456-64", false},  // wrong last digit
         {"123456-73", false},  // wrong first check digit
         {"612345-63", false},  // modulus 10 digits on a modulus-11 number
         {"1234567-84", false}, // digits swapped
         {"1234567", false},    // 7 digits
     }},
    {"CE",
     {
         {"06000001-5", true}, // SINTEGRA
                               // 12345678: 9+16+21+24+25+24+21+16 = 156, r 2 → 9.
         {"123456789", true},  // calculado
         {"060000016", false},
         {"0600000155", false}, // 10 digits
     }},
    {"DF",
     {
         {"07.300001.001-09", true}, // SINTEGRA
         {"0812345678952", true},    // calculado (newer series 08)
         {"0730000100108", false},
         {"0930000100109", false}, // must start 07 or 08
     }},
    {"ES",
     {
         // 08123456: 0·9+8·8+1·7+2·6+3·5+4·4+5·3+6·2 = 141, r 9 → 2.
         {"081234562", true}, // calculado
         {"999999990", true}, // calculado (r 1 → 0)
         {"081234563", false},
         {"08123456", false},
     }},
    {"GO",
     {
         {"10.987.654-7", true},  // SINTEGRA
                                  // 10110006: 1·9+0·8+1·7+1·6+0·5+0·4+0·3+6·2 = 34, r 1,
                                  // inside 10103105-10119997 → 1.
         {"101100061", true},     // calculado
         {"101200030", true},     // calculado: r 1 outside the range → 0
         {"110944020", true},     // 11094402 may end in 0 …
         {"110944021", true},     // … or 1
         {"151234566", true},     // calculado (prefix 15)
         {"201234564", true},     // calculado (newer series 20-29)
         {"101100060", false},    // r 1 inside the range is 1, not 0
         {"101200031", false},    // r 1 outside the range is 0, not 1
         {"12.987.654-7", false}, // prefix 12 is not Goiás
         {"109876548", false},
     }},
    {"MA",
     {
         {"12000038-5", true}, // SINTEGRA
                               // 12345678: sum 156, r 2 → 9.
         {"123456789", true},  // calculado
         {"120000386", false},
         {"130000385", false}, // must start 12
     }},
    {"MT",
     {
         {"0013000001-9", true}, // SINTEGRA
         {"13.000.001-9", true}, // the same number written without the leading zeros
                                 // 1234567890: 1·3+2·2+3·9+4·8+5·7+6·6+7·5+8·4+9·3+0·2 = 231, r 0 → 0.
         {"12345678900", true}, // calculado
         {"00130000018", false},
         {"123456789001", false}, // 12 digits
     }},
    {"MS",
     {
         // 28305060: 2·9+8·8+3·7+0·6+5·5+0·4+6·3+0·2 = 146, r 3 → 8.
         {"28.305.060-8", true}, // calculado
         {"501234560", true},    // calculado (newer series 50)
         {"283050607", false},
         {"293050608", false}, // must start 28 or 50
     }},
    {"MG",
     {
         {"062.307.904/0081",
          true}, // SINTEGRA
                 // 31700000000 → 317 0 00000000, weights 1,2,1,2…: 3+2+7 = 12 → 20 − 12 = 8;
                 // second, weights 3,2,11,10…2 over 317000000008: 3·3+1·2+7·11+8·2 = 104, r 5 → 6.
         {"3170000000086", true},  // calculado
         {"0623079040082", false}, // wrong second digit
         {"0623079040091", false}, // wrong first digit
         {"062307904008", false},  // 12 digits
     }},
    {"PA",
     {
         {"15-999999-5", true}, // SINTEGRA
                                // 15123456: 9+40+7+12+15+16+15+12 = 126, r 5 → 6.
         {"151234566", true},   // calculado
         {"159999996", false},
         {"169999995", false}, // must start 15
     }},
    {"PB",
     {
         {"06000001-5", true}, // SINTEGRA
                               // 16123456: 9+48+7+12+15+16+15+12 = 134, r 2 → 9.
         {"161234569", true},  // calculado
         {"161234568", false},
         {"1612345", false},
     }},
    {"PR",
     {
         {"123.45678-50", true}, // SEFAZ-PR
                                 // 90123456: 9·3+0·2+1·7+2·6+3·5+4·4+5·3+6·2 = 104, r 5 → 6;
                                 // 901234566: 9·4+0·3+1·2+2·7+3·6+4·5+5·4+6·3+6·2 = 140, r 8 → 3.
         {"9012345663", true},   // calculado
         {"1234567851", false},
         {"1234567840", false},
         {"123456785", false}, // 9 digits
     }},
    {"PE",
     {
         {"0321418-40", true},         // SINTEGRA (9 digits, e-Fisco)
         {"18.1.001.0000004-9", true}, // SINTEGRA (14 digits)
                                       // 1234567: 8+14+18+20+20+18+14 = 112, r 2 → 9; 12345679:
                                       // 9+16+21+24+25+24+21+18 = 158, r 4 → 7.
         {"123456797", true},          // calculado
         {"032141841", false},
         {"18100100000048", false},
         {"03214184", false}, // 8 digits
     }},
    {"PI",
     {
         // 01234567: 0+8+14+18+20+20+18+14 = 112, r 2 → 9.
         {"01234567-9", true}, // calculado
         {"193016567", true},  // calculado
         {"012345678", false},
         {"0123456790", false},
     }},
    {"RJ",
     {
         {"99.999.99-3", true}, // SINTEGRA
                                // 1234567: 1·2+2·7+3·6+4·5+5·4+6·3+7·2 = 106, r 7 → 4.
         {"12345674", true},    // calculado
         {"99999994", false},
         {"999999930", false}, // 9 digits
     }},
    {"RN",
     {
         {"20.040.040-1", true},   // SINTEGRA (9 digits)
         {"20.0.040.040-0", true}, // SINTEGRA (10 digits)
                                   // 20123456: 18+0+7+12+15+16+15+12 = 95; 950 mod 11 = 4 → 4.
         {"201234564", true},      // calculado
         {"200400402", false},
         {"210400401", false}, // must start 20
     }},
    {"RS",
     {
         {"224/3658792", true}, // SINTEGRA
                                // 101234567: 1·2+0·9+1·8+2·7+3·6+4·5+5·4+6·3+7·2 = 114, r 4 → 7.
         {"1012345677", true},  // calculado
         {"2243658793", false},
         {"224365879", false}, // 9 digits
     }},
    {"RO",
     {
         {"101.62521-3", true},     // SINTEGRA (old 9 digits)
         {"0000000062521-3", true}, // SINTEGRA (14 digits)
                                    // 1234567890123: 6+10+12+12+10+54+56+56+54+0+4+6+6 = 286, r 0, 11 → 1.
         {"12345678901231", true},  // calculado (11 loses ten)
         {"101625214", false},
         {"00000000625214", false},
         {"1016252", false},
     }},
    {"RR",
     {
         {"24006628-1", true}, // SINTEGRA
                               // 24123456: 2·1+4·2+1·3+2·4+3·5+4·6+5·7+6·8 = 143, 143 mod 9 = 8.
         {"241234568", true},  // calculado
         {"240066282", false},
         {"250066281", false}, // must start 24
     }},
    {"SC",
     {
         {"251.040.852", true}, // SINTEGRA
                                // 12345678: sum 156, r 2 → 9.
         {"123456789", true},   // calculado
         {"251040853", false},
         {"25104085", false},
     }},
    {"SP",
     {
         {"110.042.490.114", true},   // SINTEGRA (industry and commerce)
         {"P-01100424.3/002", true},  // SINTEGRA (rural producer)
                                      // 51500160: 5·1+1·3+5·4+0·5+0·6+1·7+6·8+0·10 = 83, r 6 → 6;
                                      // 51500160601: 15+2+50+0+0+7+36+0+24+0+2 = 136, r 4 → 4.
         {"515001606014", true},      // calculado
         {"p012345675001", true},     // calculado (rural producer, lower-case p)
         {"110042490115", false},     // second digit wrong
         {"110042491114", false},     // first digit wrong
         {"P-01100424.4/002", false}, // rural producer, wrong digit
         {"P-0110042", false},        // rural producer, too short
         {"11004249011", false},      // 11 digits
     }},
    {"SE",
     {
         {"27123456-3", true}, // SINTEGRA
                               // 12345678: sum 156, r 2 → 9.
         {"123456789", true},  // calculado
         {"271234564", false},
         {"2712345636", false},
     }},
    {"TO",
     {
         {"29 01 022783 6", true}, // SINTEGRA (11 digits, category 01)
                                   // 29022783: 2·9+9·8+0·7+2·6+2·5+7·4+8·3+3·2 = 170, r 5 → 6.
         {"29.022.783-6", true},   // calculado (current 9 digits)
         {"29991234569", true},    // calculado (category 99)
         {"29041234569", false},   // category 04 does not exist
         {"29010227837", false},
         {"290227837", false},
         {"2901022783", false}, // 10 digits
     }},
};

TEST(ValidadorIETest, CadaEstado) {
    for (const TEstado& lEstado : cEstados) {
        for (const TCasoIE& lCaso : lEstado.fCasos) {
            SCOPED_TRACE(std::string(lEstado.fUF) + " " + lCaso.fIE);
            const QString lMensagem =
                doValidarIE(QString::fromUtf8(lCaso.fIE), QString::fromUtf8(lEstado.fUF));
            EXPECT_EQ(lMensagem.isEmpty(), lCaso.fValida) << lMensagem.toStdString();
            EXPECT_EQ(IsIEValida(QString::fromUtf8(lCaso.fIE), QString::fromUtf8(lEstado.fUF)),
                      lCaso.fValida);
        }
    }
}

TEST(ValidadorIETest, TodosOsEstadosTemRegras) {
    const char* const lUFs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                                "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
    for (const char* lUF : lUFs) {
        EXPECT_TRUE(IsIEValida(QStringLiteral(" isento "), QString::fromLatin1(lUF))) << lUF;
        EXPECT_TRUE(IsIEValida(QStringLiteral("ISENTO"), QString::fromLatin1(lUF))) << lUF;
    }
}

TEST(ValidadorIETest, Mensagens) {
    struct TCaso {
        const char* fIE;
        const char* fUF;
        const char* fMensagem;
    };
    const TCaso lCasos[] = {
        {"110.042.490.114", "sp", ""},
        {"", "SP", "Inscrição Estadual não informada"},
        {"   ", "SP", "Inscrição Estadual não informada"},
        {"110042490114", "XX", "UF \"XX\" inválida para conferir a Inscrição Estadual"},
        {"ISENTO", "", "UF \"\" inválida para conferir a Inscrição Estadual"},
        {"ISENTOS", "SP",
         "Inscrição Estadual \"ISENTOS\" inválida para a UF SP: contém caracteres não permitidos"},
        {"11004249O114", "SP",
         "Inscrição Estadual \"11004249O114\" inválida para a UF SP: contém caracteres não permitidos"},
        {"110,042,490,114", "SP",
         "Inscrição Estadual \"110,042,490,114\" inválida para a UF SP: contém caracteres não permitidos"},
        // Only SP knows rural producers with "P".
        {"P240000048", "AL",
         "Inscrição Estadual \"P240000048\" inválida para a UF AL: contém caracteres não permitidos"},
        {"24000004P", "AL",
         "Inscrição Estadual \"24000004P\" inválida para a UF AL: contém caracteres não permitidos"},
        {"---", "SP", "Inscrição Estadual \"---\" inválida para a UF SP: não contém dígitos"},
        {"1234", "PE", "Inscrição Estadual \"1234\" inválida para a UF PE: deve ter 9 ou 14 dígitos"},
        {"123456789012", "MT",
         "Inscrição Estadual \"123456789012\" inválida para a UF MT: deve ter até 11 dígitos"},
        {"1234", "BA", "Inscrição Estadual \"1234\" inválida para a UF BA: deve ter 8 ou 9 dígitos"},
        {"250000048", "AL",
         "Inscrição Estadual \"250000048\" inválida para a UF AL: o início não corresponde a uma inscrição "
         "do estado"},
        {"240000049", "AL",
         "Inscrição Estadual \"240000049\" inválida para a UF AL: dígito verificador incorreto"},
        // A valid registration of one state is not one of another.
        {"110.042.490.114", "MG",
         "Inscrição Estadual \"110.042.490.114\" inválida para a UF MG: deve ter 13 dígitos"},
        {"24000004-8", "RR",
         "Inscrição Estadual \"24000004-8\" inválida para a UF RR: dígito verificador incorreto"},
    };
    for (const TCaso& lCaso : lCasos) {
        SCOPED_TRACE(std::string(lCaso.fIE) + " " + lCaso.fUF);
        EXPECT_EQ(doValidarIE(QString::fromUtf8(lCaso.fIE), QString::fromUtf8(lCaso.fUF)).toStdString(),
                  lCaso.fMensagem);
    }
}

} // namespace
