/*
 * Tests the NF-e access key builder and checker. doMontarChaveAcesso pads and joins eight parts of
 * TDadosChaveAcesso: state, year and month, document, model, series, number, emission type and
 * numeric code. These make 43 characters, and a modulo-11 check digit is appended.
 * IsChaveAcessoValida checks such keys. When cNF is not positive, a numeric code is drawn through
 * a TSorteioCodigo function, which TSorteioRoteirizado replaces with scripted draws.
 */
#include "nfe/Chave/ChaveAcesso.h"
#include "support/MensagemErro.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Fixed inputs whose full key is spelled out in the first test; the document is given formatted,
// so its punctuation must be stripped.
TDadosChaveAcesso doDocumentoConhecido() {
    TDadosChaveAcesso dados;
    dados.cUF = 35;
    dados.dEmi = QDate(2025, 11, 18);
    dados.documento = QStringLiteral("12.345.678/0001-95");
    dados.modelo = 55;
    dados.serie = 1;
    dados.nNF = 123;
    dados.tpEmis = 1;
    dados.cNF = 12345678;
    return dados;
}

// Returns the given values in turn, recording the limits asked for.
struct TSorteioRoteirizado {
    // Values handed out in order; at() throws if the code draws more often than scripted.
    std::vector<int> valores;
    // The limit passed on each draw, in call order.
    std::vector<int> limites;
    size_t proximo = 0;
    // The returned function captures this, so the struct must outlive every call to it.
    TSorteioCodigo funcao() {
        return [this](int aLimite) {
            limites.push_back(aLimite);
            return valores.at(proximo++);
        };
    }
};

} // namespace

// Each part is padded to its width: 18 Nov 2025 gives 2511, series 1 gives 001, and nNF 123 gives
// 000000123.
TEST(ChaveAcesso, DocumentoConhecidoMontaAsPartesNaOrdem) {
    const TChaveAcesso chave = doMontarChaveAcesso(doDocumentoConhecido());
    EXPECT_EQ(chave.chave, QStringLiteral("35"
                                          "2511"
                                          "12345678000195"
                                          "55"
                                          "001"
                                          "000000123"
                                          "1"
                                          "12345678"
                                          "6"));
    EXPECT_EQ(chave.cDV, 6);
    EXPECT_EQ(chave.cNF, 12345678);
    EXPECT_TRUE(IsChaveAcessoValida(chave.chave));
}

TEST(ChaveAcesso, CPFEhCompletadoCom14Digitos) {
    TDadosChaveAcesso dados = doDocumentoConhecido();
    dados.documento = QStringLiteral("123.456.789-09");
    // A CPF of 11 digits is left-padded with three zeros to fill the 14 document characters at
    // offset 6, after the 2-digit state and 4-digit date.
    EXPECT_EQ(doMontarChaveAcesso(dados).chave.mid(6, 14), QStringLiteral("00012345678909"));
}

// Remainders of 0 and 1 both give digit 0, so a valid key can end in 0 for two different sums.
TEST(ChaveAcesso, RestoZeroOuUmDaDigitoZero) {
    // nNF 2 leaves remainder 0, nNF 6 remainder 1 with the other parts above.
    for (const int nNF : {2, 6}) {
        TDadosChaveAcesso dados = doDocumentoConhecido();
        dados.nNF = nNF;
        const TChaveAcesso chave = doMontarChaveAcesso(dados);
        EXPECT_EQ(chave.cDV, 0) << nNF;
        EXPECT_TRUE(chave.chave.endsWith(QLatin1Char('0'))) << nNF;
        EXPECT_TRUE(IsChaveAcessoValida(chave.chave)) << nNF;
    }
    // All-zero input sums to 0, which gives remainder 0 and digit 0.
    EXPECT_EQ(doDigitoModulo11(u"0"), 0);
}

TEST(ChaveAcesso, CodigoZeroOuNegativoEhSorteadoEvitandoProibidosENumero) {
    for (const int cNF : {0, -1, -7}) {
        // The first six draws are each rejected, and the seventh, 87654321, is taken. The
        // rejections are 0, the repeated-digit code, 12345678, 123 (equal to nNF), 1234567 and
        // 90123456.
        TSorteioRoteirizado sorteio{{0, 11111111, 12345678, 123, 1234567, 90123456, 87654321}, {}};
        TDadosChaveAcesso dados = doDocumentoConhecido();
        dados.cNF = cNF;
        const TChaveAcesso chave = doMontarChaveAcesso(dados, sorteio.funcao());
        EXPECT_EQ(chave.cNF, 87654321) << cNF;
        // Offset 35 is the sum of the widths before cNF: 2+4+14+2+3+9+1.
        EXPECT_EQ(chave.chave.mid(35, 8), QStringLiteral("87654321"));
        // Seven draws record seven limits, each 99999999.
        EXPECT_EQ(sorteio.limites, std::vector<int>(7, 99999999));
        EXPECT_TRUE(IsChaveAcessoValida(chave.chave));
    }
}

TEST(ChaveAcesso, SorteioDoSistemaDaCodigoValido) {
    for (int i = 0; i < 200; ++i) {
        const int codigo = doSortearCodigoNumerico(123);
        // Real draws must stay in 0..99999998.
        EXPECT_TRUE(codigo >= 0 && codigo < 99999999) << codigo;
        EXPECT_TRUE(IsCodigoNumericoValido(codigo, 123)) << codigo;
    }
    TDadosChaveAcesso dados = doDocumentoConhecido();
    dados.cNF = 0;
    const TChaveAcesso chave = doMontarChaveAcesso(dados);
    EXPECT_EQ(chave.chave.mid(35, 8).toInt(), chave.cNF);
    EXPECT_TRUE(IsCodigoNumericoValido(chave.cNF, 123));
}

// The optional third argument is the code's digit count. 10000000 is too wide for 7 digits,
// 100000000 is too wide for 8, and a negative code is refused.
TEST(ChaveAcesso, CodigoNumericoValido) {
    struct TCaso {
        int cNF;
        int nNF;
        int digitos;
        bool valido;
    };
    const TCaso casos[] = {
        {87654321, 123, 8, true}, {123, 123, 8, false},    {0, 5, 8, false},       {99999999, 5, 8, false},
        {12345678, 5, 8, false},  {90123456, 5, 8, false}, {1234567, 5, 8, false}, {1234567, 5, 7, false},
        {123456, 5, 7, false},    {7777777, 5, 7, false},  {7654321, 5, 7, true},  {10000000, 5, 7, false},
        {100000000, 5, 8, false}, {-3, 5, 8, false},
    };
    for (const TCaso& c : casos) {
        EXPECT_EQ(IsCodigoNumericoValido(c.cNF, c.nNF, c.digitos), c.valido) << c.cNF << " " << c.digitos;
    }
}

TEST(ChaveAcesso, ValidacaoDaChave) {
    const QString chave = doMontarChaveAcesso(doDocumentoConhecido()).chave;
    QString trocada = chave;
    // Index 43 is the check digit; changing it from 6 to 7 must fail.
    trocada[43] = QLatin1Char('7');
    EXPECT_FALSE(IsChaveAcessoValida(trocada));
    EXPECT_FALSE(IsChaveAcessoValida(chave.left(43)));
    EXPECT_FALSE(IsChaveAcessoValida(chave + QLatin1Char('0')));
    QString comLetra = chave;
    // Index 10 lies in the CNPJ root, where a letter is allowed, but the check digit is not
    // recomputed, so the key fails.
    comLetra[10] = QLatin1Char('A');
    EXPECT_FALSE(IsChaveAcessoValida(comLetra));
    EXPECT_FALSE(IsChaveAcessoValida({}));
}

// The alphanumeric CNPJ (official example 12.ABC.345/01DE-35): its letters go into the
// key and count as their code minus 48 in the check digit ("A" = 17).
TEST(ChaveAcesso, CNPJAlfanumerico) {
    TDadosChaveAcesso dados = doDocumentoConhecido();
    dados.dEmi = QDate(2026, 7, 1);
    // Lower-case letters in the document are upper-cased in the key.
    dados.documento = QStringLiteral("12.abc.345/01DE-35");
    const TChaveAcesso chave = doMontarChaveAcesso(dados);
    EXPECT_EQ(chave.chave, QStringLiteral("352607"
                                          "12ABC34501DE35"
                                          "55001000000123"
                                          "1"
                                          "12345678"
                                          "7"));
    EXPECT_EQ(chave.cDV, 7);
    EXPECT_EQ(chave.cNF, 12345678);
    EXPECT_TRUE(IsChaveAcessoValida(chave.chave));
    // Computing 3 and then 5 reproduces the CNPJ's own check digits 35, so the same routine serves
    // both uses.
    EXPECT_EQ(doDigitoModulo11(u"12ABC34501DE"), 3);
    EXPECT_EQ(doDigitoModulo11(u"12ABC34501DE3"), 5);

    // Letters only where the CNPJ's root and branch stand, upper-case, with the right digit.
    QString trocada = chave.chave;
    trocada[43] = QLatin1Char('8');
    EXPECT_FALSE(IsChaveAcessoValida(trocada));
    // A lower-case key is refused even though its check digit is right.
    EXPECT_FALSE(IsChaveAcessoValida(chave.chave.toLower()));
    // A letter outside the first 12 CNPJ positions is refused even with a right check digit.
    for (const qsizetype posicao : {qsizetype(5), qsizetype(18), qsizetype(19), qsizetype(30)}) {
        // Positions 5 (date), 18 and 19 (the CNPJ check digits) and 30 (nNF) lie outside positions
        // 6 to 17.
        QString base = chave.chave.left(43);
        base[posicao] = QLatin1Char('A');
        EXPECT_FALSE(IsChaveAcessoValida(base + QString::number(doDigitoModulo11(base)))) << posicao;
    }
    QString base = chave.chave.left(43);
    // Position 17 is the last of the CNPJ's first 12 characters, so a letter there is accepted.
    base[17] = QLatin1Char('Z');
    EXPECT_TRUE(IsChaveAcessoValida(base + QString::number(doDigitoModulo11(base))));

    // Read back from an Id or a typed text.
    EXPECT_EQ(doCaracteresChave(QStringLiteral("NFe") + chave.chave), chave.chave);
    EXPECT_EQ(doCaracteresChave(QStringLiteral(" 3526 0712ab c345 01de35550010000001231123456787 ")),
              chave.chave);

    // The CNPJ's check digits stay digits.
    dados.documento = QStringLiteral("12ABC34501DE3A");
    // A letter in the CNPJ's check-digit positions is refused.
    EXPECT_EQ(mensagemDe([&] { doMontarChaveAcesso(dados); }),
              QStringLiteral("Chave de acesso: CNPJ/CPF inválido (12ABC34501DE3A); deve ter até 14 "
                             "caracteres, os dois últimos dígitos."));
}

TEST(ChaveAcesso, ParteQueNaoCabeEhRecusada) {
    TDadosChaveAcesso dados = doDocumentoConhecido();
    // A series of 1000 needs four digits and does not fit the three-digit field.
    dados.serie = 1000;
    EXPECT_EQ(mensagemDe([&] { doMontarChaveAcesso(dados); }),
              QStringLiteral("Chave de acesso: valor de série inválido (1000); deve ter até 3 dígitos."));
    dados = doDocumentoConhecido();
    dados.documento = QStringLiteral("123456789012345");
    // Expects the 15-character document to raise some error, since no specific message is fixed
    // for it.
    EXPECT_NE(mensagemDe([&] { doMontarChaveAcesso(dados); }), QStringLiteral("<nenhum erro>"));
}
