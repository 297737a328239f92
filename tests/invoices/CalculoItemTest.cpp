// The item tax calculation: the exact roundings, one table of items worked
// out by hand (every ICMS code of both regimes, the IPI / PIS / COFINS codes,
// the bases and their special cases), the interstate destination ICMS, the
// explanations and warnings, the checks of the save and the row adapter.
#include "invoices/CalculoItem.h"
#include "core/Decimal.h"
#include "core/Erro.h"
#include "data/IbptMemoria.h"
#include "data/RecordSet.h"
#include "invoices/LinhaItem.h"
#include "schema/tabelas/TabelaNfeItem.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// --- roundings ------------------------------------------------------------

TEST(Arredondamento, AbntECorte) {
    // Each row holds a double input and its two expected two-place results. The ABNT column rounds
    // an exact trailing 5 to the even cent (31,665 → 31,66 but 31,675 → 31,68; 0,125 → 0,12 but
    // 0,135 → 0,14) and rounds any longer tail to the nearer cent (18,009 → 18,01). The cut column
    // truncates toward zero, so −31,675 becomes −31,67.
    struct Caso {
        double valor;
        double abnt;
        double corte;
    };
    // Several inputs have no exact binary form: the double for 2,675 lies a little below 2,675 and
    // 0,1 + 0,2 lies a little above 0,30. The expected 2,68 and 0,30 only hold if the rounding
    // works on the decimal value and not on the raw binary digits.
    const Caso casos[] = {
        {18.009, 18.01, 18.00},    {31.665, 31.66, 31.66},
        {31.675, 31.68, 31.67},    {1.650825, 1.65, 1.65},
        {7.6038, 7.60, 7.60},      {100.05, 100.05, 100.05},
        {2.675, 2.68, 2.67},       {2.665, 2.66, 2.66},
        {0.125, 0.12, 0.12},       {0.135, 0.14, 0.13},
        {-31.675, -31.68, -31.67}, {1234567.8951, 1234567.90, 1234567.89},
        {0.1 + 0.2, 0.30, 0.30},   {4.35 * 100 / 100, 4.35, 4.35},
    };
    for (const auto& c : casos) {
        // EXPECT_DOUBLE_EQ tolerates a few units in the last place. Streaming the input names the
        // failing row, because the loop alone does not say which row failed.
        EXPECT_DOUBLE_EQ(TArredondamento::Abnt(c.valor), c.abnt) << c.valor;
        EXPECT_DOUBLE_EQ(TArredondamento::Corte(c.valor), c.corte) << c.valor;
    }
    // Exact products: 2 × 50,025 and 100,05 × 18 % with no binary error.
    const TDecimal sub = TDecimal::DeDouble(2) * TDecimal::DeDouble(50.025);
    // DeUnidades builds a value from integer units and a number of places. Here it stands for
    // 100,05, so the product 2 × 50,025 must come out exact and not as a near neighbour.
    EXPECT_EQ(sub, TDecimal::DeUnidades(10005, 2));
    // 18 .Fracao() acts as the 18 % multiplier: 100,05 × 0,18 = 18,009, which rounds up to 18,01
    // under ABNT. The next line cuts the same product to 18,00.
    EXPECT_EQ((sub * TDecimal::DeInteiro(18).Fracao()).Abnt(), TDecimal::DeUnidades(1801, 2));
    EXPECT_EQ((sub * TDecimal::DeInteiro(18).Fracao()).Corte(), TDecimal::DeUnidades(1800, 2));
    // Texto formats with dots between thousands, a comma before the decimals and exactly two
    // places, so 1234567,891 shows as 1.234.567,89 and −0,5 as −0,50.
    EXPECT_EQ(TDecimal::DeDouble(1234567.891).Texto(), "1.234.567,89");
    EXPECT_EQ(TDecimal::DeDouble(-0.5).Texto(), "-0,50");
    // 880 ÷ 0,82 = 1073,1707…, which rounds to 1073,17. This is the same quotient the double-base
    // destination ICMS test relies on below.
    EXPECT_EQ((TDecimal::DeDouble(880) / TDecimal::DeDouble(0.82)).Abnt(), TDecimal::DeUnidades(107317, 2));
    // Dividing by a default-constructed TDecimal is expected to throw EKardoException rather than
    // yield an infinite or undefined value.
    EXPECT_THROW(TDecimal::DeInteiro(1) / TDecimal(), EKardoException);
}

// --- the table of items ---------------------------------------------------

struct TEsperado {
    // A pointer to a double member of TItemCalculo, so a single table can name any output column
    // and read it back with .* on any item.
    double TItemCalculo::*Campo;
    // The stringized field name, printed when the comparison fails.
    const char* Nome;
    // The expected value, in units of the field itself (money or base).
    double Valor;
};
// V pairs a field with an expected value. The #campo stringizes the member name, so the failure
// message and the checked member cannot drift apart.
#define V(campo, valor)                                                                                      \
    TEsperado {                                                                                              \
        &TItemCalculo::campo, #campo, valor                                                                  \
    }
// Z expects zero. The table uses it to prove that a column is never computed for a code, or is
// cleared when a code or rate forbids it.
#define Z(campo)                                                                                             \
    TEsperado {                                                                                              \
        &TItemCalculo::campo, #campo, 0.0                                                                    \
    }

// One row of the table: the printable name used by SCOPED_TRACE, the item context, the product
// base percentages, a preparer that fills the input item, and the expected columns.
struct TCaso {
    const char* Nome;
    TContextoItem Contexto;
    TPercentuaisBase Percentuais;
    // The preparer assigns the whole item, so every row starts from the same defaults built by
    // item().
    std::function<void(TItemCalculo&)> Preparar;
    QList<TEsperado> Esperados;
};

// The default-constructed context is what the table treats as the normal regime.
TContextoItem normal() {
    return {};
}
TContextoItem simples() {
    // Only the Simples flag differs from the normal context. Rows under it use CSOSN codes, where
    // the ICMS code is three digits.
    TContextoItem c;
    c.Simples = true;
    return c;
}
// Takes the context by value, lets the lambda change one field and returns the copy. This lets a
// row adjust the destination, the purpose or the freight payer inline.
template <class F> TContextoItem com(TContextoItem c, F aAjuste) {
    aAjuste(c);
    return c;
}

// Q × unit price with the ICMS code; PIS / COFINS / IPI without tax unless set.
TItemCalculo item(const char* aCst, double aQuantidade, double aUnitario) {
    TItemCalculo i;
    i.Cst = QString::fromLatin1(aCst);
    // Origin is set explicitly. The validation test uses −1 to mean a missing origin.
    i.Origem = 0;
    i.PisCst = QStringLiteral("07");
    i.CofinsCst = QStringLiteral("07");
    i.IpiCst = QStringLiteral("53");
    // SubTotal is expected to be quantity × unit price, as in 2 × 50,025 = 100,05 and 3 × 20 =
    // 60,00 below.
    i.Quantidade = aQuantidade;
    i.VlUnitario = aUnitario;
    return i;
}

// ST data of the worked example: own 12 %, ST 18 %, MVA 40 %.
void comSt(TItemCalculo& i) {
    // With an operation value of 100 these give own 12,00, ST base 140,00, gross ST 25,20 and ST
    // 13,20, the figures most rows below reuse.
    i.IcmsAliquota = 12;
    i.IcmsStAliquota = 18;
    i.IcmsStMva = 40;
}

// The second position is the product's ST base percentage. The row that puts 0 there gets no ST,
// and the other positions are zero here.
const TPercentuaisBase kComSt{0, 100, 0, 0, 0};

QList<TCaso> casos() {
    QList<TCaso> t;
    // The lambda captures t by reference, so each add appends to the list this function returns by
    // value.
    const auto add = [&](const char* n, TContextoItem c, TPercentuaisBase p,
                         std::function<void(TItemCalculo&)> f, QList<TEsperado> e) {
        t.append({n, c, p, std::move(f), std::move(e)});
    };

    // 2 × 50,025 = 100,05 (abnt); ICMS 100,05 × 18 % = 18,009 → 18,01 (abnt);
    // Simples: no ICMS out of PIS/COFINS: 100,05 × 1,65 % = 1,650825 → 1,65
    // (cut); × 7,6 % = 7,6038 → 7,60 (cut).
    add("CSOSN 900: ABNT no ICMS, corte no PIS/COFINS", simples(), {},
        [](TItemCalculo& i) {
            // 2 × 50,025 makes a subtotal of 100,05 that is exact only in decimal arithmetic. This
            // checks that the ICMS (ABNT) and the PIS/COFINS (cut) roundings differ on the same
            // base.
            i = item("900", 2, 50.025);
            i.IcmsAliquota = 18;
            i.PisCst = i.CofinsCst = QStringLiteral("01");
            i.PisAliquota = 1.65;
            i.CofinsAliquota = 7.6;
        },
        {V(SubTotal, 100.05), V(VlTotal, 100.05), V(IcmsVBase, 100.05), V(IcmsVImposto, 18.01),
         V(PisVBase, 100.05), V(PisVImposto, 1.65), V(CofinsVBase, 100.05), V(CofinsVImposto, 7.60),
         Z(IcmsStVBase), Z(IcmsStVImposto), Z(SnVCredito), Z(FcpVImposto)});

    // Regime normal: PIS/COFINS base 100,05 − 18,01 ICMS = 82,04;
    // 82,04 × 1,65 % = 1,35366 → 1,35; × 7,6 % = 6,23504 → 6,23.
    add("CST 00: ICMS fora da base do PIS/COFINS", normal(), {},
        [](TItemCalculo& i) {
            // Same inputs as the Simples row above, so the only difference in the expected values
            // is the ICMS taken out of the PIS/COFINS base.
            i = item("00", 2, 50.025);
            i.IcmsAliquota = 18;
            i.PisCst = i.CofinsCst = QStringLiteral("01");
            i.PisAliquota = 1.65;
            i.CofinsAliquota = 7.6;
        },
        {V(IcmsVImposto, 18.01), V(PisVBase, 82.04), V(PisVImposto, 1.35), V(CofinsVBase, 82.04),
         V(CofinsVImposto, 6.23)});

    // ICMS 100 × 12 % = 12,00; ST base 100 × 1,40 = 140,00; gross 140 × 18 % =
    // 25,20; ST 25,20 − 12,00 = 13,20. FCP 100 × 2 % = 2,00; FCP ST 140 × 2 % = 2,80.
    add("CST 10: ST do exemplo, FCP e FCP ST", normal(), kComSt,
        [](TItemCalculo& i) {
            // FCP and FCP ST share the 2 % rate but apply to different bases: 100 for the own
            // operation and 140 for ST.
            i = item("10", 1, 100);
            comSt(i);
            i.FcpAliquota = 2;
            i.FcpStAliquota = 2;
        },
        {V(IcmsVBase, 100), V(IcmsVImposto, 12), V(IcmsStVBase, 140), V(IcmsStVImposto, 13.20),
         V(FcpVBase, 100), V(FcpVImposto, 2), V(FcpStVBase, 140), V(FcpStVImposto, 2.80)});

    // IPI 100 × 10 % = 10,00 enters the ST base: (100 + 10) × 1,40 = 154,00;
    // gross 154 × 18 % = 27,72; own 12,00 (IPI not in the own base); ST 15,72.
    add("CST 10: IPI na base do ST", normal(), kComSt,
        [](TItemCalculo& i) {
            i = item("10", 1, 100);
            comSt(i);
            // IPI code 50 with 10 % adds 10,00 to the ST base, while the own ICMS base stays at
            // 100 because IncideIpiNoIcms is not set.
            i.IpiCst = QStringLiteral("50");
            i.IpiAliquota = 10;
        },
        {V(IpiVBase, 100), V(IpiVImposto, 10), V(IcmsVBase, 100), V(IcmsVImposto, 12), V(IcmsStVBase, 154),
         V(IcmsStVImposto, 15.72)});

    // IPI 10,00 with "IPI integra B.C. do ICMS": base 100 + 10 = 110,00; ICMS 18 % = 19,80.
    add("CST 00: IPI integra a base do ICMS no recálculo completo", normal(), {},
        [](TItemCalculo& i) {
            i = item("00", 1, 100);
            i.IcmsAliquota = 18;
            i.IpiCst = QStringLiteral("50");
            i.IpiAliquota = 10;
            // IncideIpiNoIcms is what moves the IPI into the own base. Without it the base would
            // stay 100 and the ICMS 18,00.
            i.IncideIpiNoIcms = true;
        },
        {V(IpiVImposto, 10), V(IcmsVBase, 110), V(IcmsVImposto, 19.80)});

    // Own base 100 − 50 % = 50,00, own 12 % = 6,00. ST over the operation value:
    // 100 × 1,40 = 140 − 10 % = 126,00; gross 126 × 18 % = 22,68; ST 22,68 − 6,00 = 16,68.
    add("CST 70: reduções próprias e do ST", normal(), kComSt,
        [](TItemCalculo& i) {
            i = item("70", 1, 100);
            comSt(i);
            // The own reduction (50 %) and the ST reduction (10 %) act on different bases and are
            // applied independently, as the worked 50,00 and 126,00 show.
            i.ReducaoBcIcms = 50;
            i.ReducaoBcIcmsSt = 10;
        },
        {V(IcmsVBase, 50), V(IcmsVImposto, 6), V(IcmsStVBase, 126), V(IcmsStVImposto, 16.68)});

    // Operation 100 − 10 discount + 5 freight = 95; ST 95 × 1,40 = 133,00;
    // own (100 − 10) + 5 = 95,00 × 12 % = 11,40; gross 133 × 18 % = 23,94; ST 12,54.
    add("CST 90: ST com frete e desconto", normal(), kComSt,
        [](TItemCalculo& i) {
            i = item("90", 1, 100);
            comSt(i);
            i.VlDesconto = 10;
            // The discount lowers and the freight raises both bases. The total becomes 95, and the
            // ST base is built on that total: 95 × 1,40 = 133.
            i.VlFrete = 5;
        },
        {V(VlTotal, 95), V(IcmsVBase, 95), V(IcmsVImposto, 11.40), V(IcmsStVBase, 133),
         V(IcmsStVImposto, 12.54)});

    // With the MVA at zero the ST columns stay zero, while the own ICMS is still 12,00.
    add("CST 10: MVA 0 não calcula ST", normal(), kComSt,
        [](TItemCalculo& i) {
            i = item("10", 1, 100);
            comSt(i);
            i.IcmsStMva = 0;
        },
        {V(IcmsVImposto, 12), Z(IcmsStVBase), Z(IcmsStVImposto)});

    // Only the product ST base percentage is zero, and the first position is 100. ST is still
    // skipped, so it is the second position that gates ST.
    add("CST 10: % da base ST do produto 0 não calcula ST", normal(), {100, 0, 0, 0, 0},
        [](TItemCalculo& i) {
            i = item("10", 1, 100);
            comSt(i);
        },
        {V(IcmsVImposto, 12), Z(IcmsStVBase), Z(IcmsStVImposto)});

    // Own rate 0: own part 100 × 18 % = 18,00; ST 25,20 − 18,00 = 7,20.
    add("CST 10: alíquota própria 0 usa a do ST", normal(), kComSt,
        [](TItemCalculo& i) {
            // With no own rate, the deduction taken from the gross ST uses the ST rate. The own
            // columns stay zero while ST still comes out at 7,20.
            i = item("10", 1, 100);
            comSt(i);
            i.IcmsAliquota = 0;
        },
        {Z(IcmsVBase), Z(IcmsVImposto), V(IcmsStVBase, 140), V(IcmsStVImposto, 7.20)});

    // No own ICMS stored; the deduction is what the own operation would pay:
    // 100 × 12 % = 12,00; ST 13,20.
    add("CST 30: só ST", normal(), kComSt,
        [](TItemCalculo& i) {
            // FCP is set but expected to be zero: code 30 has no own operation for FCP to apply
            // to.
            i = item("30", 1, 100);
            comSt(i);
            i.FcpAliquota = 2;
        },
        {Z(IcmsVBase), Z(IcmsVImposto), V(IcmsStVBase, 140), V(IcmsStVImposto, 13.20), Z(FcpVImposto)});

    // 100 − 33,33 % = 66,67 (abnt); × 18 % = 12,0006 → 12,00.
    add("CST 20: redução da base", normal(), {},
        [](TItemCalculo& i) {
            // 100 × (1 − 0,3333) = 66,67 under ABNT. The tax is then taken on that rounded base
            // and not on the unrounded 66,67.
            i = item("20", 1, 100);
            i.IcmsAliquota = 18;
            i.ReducaoBcIcms = 33.33;
        },
        {V(IcmsVBase, 66.67), V(IcmsVImposto, 12)});

    // 18,00 × 100 % deferred: ICMS 0, deferred 18,00.
    add("CST 51: diferimento total", normal(), {},
        [](TItemCalculo& i) {
            i = item("51", 1, 100);
            i.IcmsAliquota = 18;
            // At 100 % deferral the base is still reported, but the whole 18,00 moves to the
            // deferred column.
            i.AliquotaIcmsDiferimento = 100;
        },
        {V(IcmsVBase, 100), Z(IcmsVImposto), V(VImpostoIcmsDiferimento, 18)});

    // 18,00 × 33,33 % = 5,9994 → 5,99 (cut); ICMS 18,00 − 5,99 = 12,01.
    add("CST 51: diferimento parcial", normal(), {},
        [](TItemCalculo& i) {
            i = item("51", 1, 100);
            i.IcmsAliquota = 18;
            // The deferred part is cut (5,9994 → 5,99) and the ICMS is the remainder, so the two
            // still add up to the full 18,00.
            i.AliquotaIcmsDiferimento = 33.33;
        },
        {V(IcmsVImposto, 12.01), V(VImpostoIcmsDiferimento, 5.99)});

    // Every rate is set, yet codes 40, 41, 50 and 60 must leave each ICMS, ST, FCP and Simples
    // column at zero while the total stays 100. The row name is just the code.
    for (const char* cst : {"40", "41", "50", "60"}) {
        add(cst, normal(), kComSt,
            [cst](TItemCalculo& i) {
                i = item(cst, 1, 100);
                comSt(i);
                i.FcpAliquota = 2;
                i.FcpStAliquota = 2;
                i.SnAliqCredito = 2.5;
            },
            {V(VlTotal, 100), Z(IcmsVBase), Z(IcmsVImposto), Z(IcmsStVBase), Z(IcmsStVImposto), Z(FcpVBase),
             Z(FcpVImposto), Z(FcpStVImposto), Z(SnVBase), Z(SnVCredito)});
    }

    // Simples codes with the same data: own 12 %, ST 18 %, MVA 40 %, credit
    // 2,5 % (100 × 2,5 % = 2,50), FCP 2 % (never on a Simples own ICMS).
    const auto sn = [](const char* aCst) {
        // The returned preparer captures the code pointer. That is a string literal, so it stays
        // valid after casos() returns.
        return [aCst](TItemCalculo& i) {
            i = item(aCst, 1, 100);
            comSt(i);
            i.SnAliqCredito = 2.5;
            i.FcpAliquota = 2;
        };
    };
    // Code 101 gives the Simples credit of 2,50 on base 100, but no own ICMS, no ST and no FCP.
    add("CSOSN 101", simples(), kComSt, sn("101"),
        {V(SnVBase, 100), V(SnVCredito, 2.50), Z(IcmsVImposto), Z(IcmsStVImposto), Z(FcpVImposto)});
    // These codes give no credit and no ICMS or ST, even with every rate present.
    for (const char* cst : {"102", "103", "300", "400", "500"}) {
        add(cst, simples(), kComSt, sn(cst),
            {Z(SnVBase), Z(SnVCredito), Z(IcmsVBase), Z(IcmsVImposto), Z(IcmsStVBase), Z(IcmsStVImposto),
             Z(FcpVImposto)});
    }
    // 201 combines the credit with the ST of the worked example. 202 keeps the ST but drops the
    // credit, and 203 keeps only the ST amount checked.
    add("CSOSN 201", simples(), kComSt, sn("201"),
        {V(SnVCredito, 2.50), Z(IcmsVImposto), V(IcmsStVBase, 140), V(IcmsStVImposto, 13.20)});
    add("CSOSN 202", simples(), kComSt, sn("202"),
        {Z(SnVCredito), Z(IcmsVImposto), V(IcmsStVBase, 140), V(IcmsStVImposto, 13.20)});
    add("CSOSN 203", simples(), kComSt, sn("203"),
        {Z(SnVCredito), Z(IcmsVImposto), V(IcmsStVImposto, 13.20)});
    // 900 is the one Simples code here with own ICMS (12,00) as well as credit and ST. FCP is
    // still zero under Simples.
    add("CSOSN 900", simples(), kComSt, sn("900"),
        {V(SnVCredito, 2.50), V(IcmsVBase, 100), V(IcmsVImposto, 12), V(IcmsStVImposto, 13.20),
         Z(FcpVImposto)});
    // A credit rate set on a normal-regime code yields no base and no credit.
    add("CST 00 não tem crédito do Simples", normal(), {},
        [](TItemCalculo& i) {
            i = item("00", 1, 100);
            i.SnAliqCredito = 2.5;
        },
        {Z(SnVBase), Z(SnVCredito)});

    // IPI: base (100 − 10) × 100 % = 90,00; 90 × 10 % = 9,00.
    add("IPI 50: desconto fora da base", normal(), {},
        [](TItemCalculo& i) {
            // The ICMS code is 41, so no ICMS is charged and the IPI base depends only on value
            // and discount. The discount is taken out first: (100 − 10) × 100 % = 90.
            i = item("41", 1, 100);
            i.VlDesconto = 10;
            i.IpiCst = QStringLiteral("50");
            i.IpiAliquota = 10;
        },
        {V(IpiVBase, 90), V(IpiVImposto, 9)});
    // Product IPI base 50 %: 100 × 50 % = 50,00; × 10 % = 5,00.
    for (const char* cst : {"00", "49", "99"}) {
        // The fifth position is the product's IPI base percentage. At 50 % the base is halved for
        // codes 00, 49 and 99.
        add(cst, normal(), {0, 0, 0, 0, 50},
            [cst](TItemCalculo& i) {
                i = item("41", 1, 100);
                i.IpiCst = QString::fromLatin1(cst);
                i.IpiAliquota = 10;
            },
            {V(IpiVBase, 50), V(IpiVImposto, 5)});
    }
    for (const char* cst : {"01", "02", "03", "04", "05", "51", "52", "53", "54", "55"}) {
        add(cst, normal(), {},
            [cst](TItemCalculo& i) {
                // The base and amount are pre-filled with 80/8 and expected back as zero. The
                // calculation must clear stale values for these codes, not leave them in place.
                i = item("41", 1, 100);
                i.IpiCst = QString::fromLatin1(cst);
                i.IpiAliquota = 10;
                i.IpiVBase = 80;
                i.IpiVImposto = 8;
            },
            {Z(IpiVBase), Z(IpiVImposto)});
    }

    // PIS/COFINS on CST 41 (no ICMS): 100 × 1,65 % = 1,65; × 7,6 % = 7,60.
    for (const char* cst : {"01", "02", "49", "50", "56", "60", "67", "70", "75", "98", "99"}) {
        // Code 41 has no ICMS, so nothing is deducted and the PIS/COFINS base is the full 100 for
        // each code in this list.
        add(cst, normal(), {},
            [cst](TItemCalculo& i) {
                i = item("41", 1, 100);
                i.PisCst = i.CofinsCst = QString::fromLatin1(cst);
                i.PisAliquota = 1.65;
                i.CofinsAliquota = 7.6;
            },
            {V(PisVBase, 100), V(PisVImposto, 1.65), V(CofinsVBase, 100), V(CofinsVImposto, 7.60)});
    }
    for (const char* cst : {"03", "04", "05", "06", "07", "08", "09"}) {
        add(cst, normal(), {},
            [cst](TItemCalculo& i) {
                i = item("41", 1, 100);
                i.PisCst = i.CofinsCst = QString::fromLatin1(cst);
                i.PisAliquota = 1.65;
                i.CofinsAliquota = 7.6;
                // The pre-filled base of 50 must be cleared for these codes, just as the IPI
                // values are cleared above.
                i.PisVBase = i.CofinsVBase = 50;
            },
            {Z(PisVBase), Z(PisVImposto), Z(CofinsVBase), Z(CofinsVImposto)});
    }
    // A rate 0 clears what an earlier calculation left.
    add("PIS/COFINS 01 com alíquota 0", normal(), {},
        [](TItemCalculo& i) {
            // No PIS/COFINS rate is set here, and the earlier bases and amounts must all drop to
            // zero.
            i = item("41", 1, 100);
            i.PisCst = i.CofinsCst = QStringLiteral("01");
            i.PisVBase = i.CofinsVBase = 50;
            i.PisVImposto = 0.83;
            i.CofinsVImposto = 3.80;
        },
        {Z(PisVBase), Z(PisVImposto), Z(CofinsVBase), Z(CofinsVImposto)});
    add("IPI 50 com alíquota 0", normal(), {},
        [](TItemCalculo& i) {
            i = item("41", 1, 100);
            // IPI code 50 without a rate clears the stale 80/8 in the same way.
            i.IpiCst = QStringLiteral("50");
            i.IpiVBase = 80;
            i.IpiVImposto = 8;
        },
        {Z(IpiVBase), Z(IpiVImposto)});

    // Freight 10 on 100 (Simples, no ICMS out): base 110,00, PIS 1,815 → 1,81;
    // on the recipient's account 100,00 and 1,65.
    const auto frete = [](TItemCalculo& i) {
        // One preparer is shared by the two rows below, so only the context decides whether the
        // freight enters the base.
        i = item("102", 1, 100);
        i.VlFrete = 10;
        i.PisCst = i.CofinsCst = QStringLiteral("01");
        i.PisAliquota = 1.65;
    };
    // 110 × 1,65 % = 1,815, and the cut gives 1,81, not the 1,82 that ABNT would give.
    add("Frete na base do PIS", simples(), {}, frete,
        {V(VlTotal, 110), V(PisVBase, 110), V(PisVImposto, 1.81)});
    // With freight on the recipient's account the PIS base is back to 100, and 100 × 1,65 % =
    // 1,65.
    add("Frete do destinatário fora da base do PIS",
        com(simples(), [](TContextoItem& c) { c.FreteDestinatario = true; }), {}, frete,
        {V(PisVBase, 100), V(PisVImposto, 1.65)});

    // Complementar: typed bases kept. 50 × 18 % = 9,00; 40 × 1,65 % = 0,66.
    add("Complementar mantém as bases informadas",
        com(normal(), [](TContextoItem& c) { c.Finalidade = TFinalidadeNfe::Complementar; }), {},
        [](TItemCalculo& i) {
            // In a complementar note the typed bases (ICMS 50, PIS 40) are kept, and only the
            // taxes are computed from them.
            i = item("00", 1, 100);
            i.IcmsAliquota = 18;
            i.IcmsVBase = 50;
            i.PisCst = QStringLiteral("01");
            i.PisAliquota = 1.65;
            i.PisVBase = 40;
        },
        {V(IcmsVBase, 50), V(IcmsVImposto, 9), V(PisVBase, 40), V(PisVImposto, 0.66)});

    // Retained ST per unit × 3: 10 × 3 = 30,00; 1,80 × 3 = 5,40; 1,50 × 3 = 4,50.
    add("CST 60: ST retido por unidade × quantidade", normal(), {},
        [](TItemCalculo& i) {
            // The retained ST fields are per-unit inputs, and the item's columns receive them
            // multiplied by quantity 3.
            i = item("60", 3, 20);
            i.RetBaseUnitario = 10;
            i.RetRetidoUnitario = 1.8;
            i.RetSubstitutoUnitario = 1.5;
        },
        {V(SubTotal, 60), V(IcmsStRetVBase, 30), V(IcmsStRetRetido, 5.40), V(IcmsStRetSubstituto, 4.50)});
    // The list is rebuilt on each call, and its rows are appended in order.
    return t;
}

TEST(CalculoItem, TabelaDeCasos) {
    for (const auto& c : casos()) {
        // SCOPED_TRACE adds the row name to every failure inside this iteration.
        SCOPED_TRACE(c.Nome);
        TItemCalculo entrada;
        c.Preparar(entrada);
        // Both runs start from a copy of the same prepared input, so the explained run cannot
        // inherit results from the plain one.
        TItemCalculo rapido = entrada;
        TCalculoItem calculo(c.Contexto, c.Percentuais);
        calculo.doCalculaValorProduto(rapido);
        for (const auto& e : c.Esperados) {
            EXPECT_DOUBLE_EQ(rapido.*e.Campo, e.Valor) << e.Nome;
        }
        // Explaining never changes a value, and each explanation gives the value of its column.
        TItemCalculo explicado = entrada;
        TCalculoItem comExplicacao(c.Contexto, c.Percentuais);
        // Explanations are collected only after DefinirExplicar(true). The plain calculator must
        // end with an empty list.
        comExplicacao.DefinirExplicar(true);
        comExplicacao.doCalculaValorProduto(explicado);
        for (const auto& e : c.Esperados) {
            // Turning explanation on must not change any computed value.
            EXPECT_DOUBLE_EQ(explicado.*e.Campo, rapido.*e.Campo) << e.Nome;
        }
        EXPECT_TRUE(calculo.Explicacoes().isEmpty());
        ASSERT_FALSE(comExplicacao.Explicacoes().isEmpty());
        // Maps each column name used by Explicacao to its field. The names here must match the
        // ones the calculator files its explanations under.
        const std::pair<const char*, double TItemCalculo::*> colunas[] = {
            {"SUB_TOTAL", &TItemCalculo::SubTotal},
            {"VL_TOTAL", &TItemCalculo::VlTotal},
            {"ICMS_VBASE", &TItemCalculo::IcmsVBase},
            {"ICMS_VIMPOSTO", &TItemCalculo::IcmsVImposto},
            {"ICMSST_VBASE", &TItemCalculo::IcmsStVBase},
            {"ICMSST_VIMPOSTO", &TItemCalculo::IcmsStVImposto},
            {"FCP_VIMPOSTO", &TItemCalculo::FcpVImposto},
            {"FCPST_VIMPOSTO", &TItemCalculo::FcpStVImposto},
            {"SN_VCREDITO", &TItemCalculo::SnVCredito},
            {"IPI_VBASE", &TItemCalculo::IpiVBase},
            {"IPI_VIMPOSTO", &TItemCalculo::IpiVImposto},
            {"PIS_VBASE", &TItemCalculo::PisVBase},
            {"PIS_VIMPOSTO", &TItemCalculo::PisVImposto},
            {"COFINS_VIMPOSTO", &TItemCalculo::CofinsVImposto},
            {"VIMPOSTO_ICMS_DIFERIMENTO", &TItemCalculo::VImpostoIcmsDiferimento},
        };
        for (const auto& [campo, membro] : colunas) {
            const TExplicacao* e = comExplicacao.Explicacao(QLatin1String(campo));
            // In a complementar note the typed ICMS base is not recomputed, so its explanation,
            // and the deferral one, may be absent.
            if (c.Contexto.Finalidade == TFinalidadeNfe::Complementar &&
                (QLatin1String(campo) == "ICMS_VBASE" ||
                 QLatin1String(campo) == "VIMPOSTO_ICMS_DIFERIMENTO")) {
                continue; // the typed base is kept, only the tax is recomputed
            }
            // For every other column, an explanation must exist even when the value is zero, as
            // with codes 40 to 60.
            ASSERT_NE(e, nullptr) << campo;
            EXPECT_DOUBLE_EQ(e->Valor, explicado.*membro) << campo;
            // The text must show the value in Texto's format (for example 18,01), so what is shown
            // and what is stored always agree.
            EXPECT_TRUE(e->Texto().contains(TDecimal::DeDouble(explicado.*membro).Texto()))
                << campo << " " << e->Texto().toStdString();
        }
    }
}

// --- explanations, warnings, partial recomputations -----------------------

TEST(CalculoItem, ExplicacaoDoSTeDoImpostoZerado) {
    // The normal context with ST enabled, reused for three items in turn. Each lookup after a call
    // reflects that call's item.
    TCalculoItem calculo({}, kComSt);
    calculo.DefinirExplicar(true);
    TItemCalculo i = item("10", 1, 100);
    comSt(i);
    i.IpiCst = QStringLiteral("50");
    i.IpiAliquota = 10;
    calculo.doCalculaValorProduto(i);
    const TExplicacao* st = calculo.Explicacao(QStringLiteral("ICMSST_VBASE"));
    ASSERT_NE(st, nullptr);
    const QString texto = st->Texto();
    // The ST base text opens with the 100,00 operation value, adds the 10,00 IPI, shows the MVA
    // factor and ends in 154,00.
    EXPECT_TRUE(texto.startsWith("BC ICMS ST = (100,00 ")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("10,00 IPI")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("(1 + 40,00 % MVA)")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("→ 154,00")) << texto.toStdString();
    // The text also carries the legal reference string checked here, and Entradas lists the inputs
    // used.
    EXPECT_TRUE(texto.contains("LC 87/96 art. 8º, II")) << texto.toStdString();
    EXPECT_FALSE(st->Entradas.isEmpty());

    TItemCalculo isento = item("40", 1, 100);
    isento.IcmsAliquota = 18;
    // A code with no own ICMS still gets an ICMS explanation, with value 0 and a sentence naming
    // the code.
    calculo.doCalculaValorProduto(isento);
    const TExplicacao* icms = calculo.Explicacao(QStringLiteral("ICMS_VIMPOSTO"));
    ASSERT_NE(icms, nullptr);
    EXPECT_EQ(icms->Valor, 0.0);
    EXPECT_TRUE(icms->Texto().contains("CST 40 não tem ICMS próprio")) << icms->Texto().toStdString();

    TItemCalculo pis = item("00", 1, 100);
    pis.IcmsAliquota = 18;
    pis.PisCst = QStringLiteral("01");
    pis.PisAliquota = 1.65;
    calculo.doCalculaValorProduto(pis);
    const TExplicacao* basePis = calculo.Explicacao(QStringLiteral("PIS_VBASE"));
    ASSERT_NE(basePis, nullptr);
    // The PIS base text shows the deduction 100,00 − 18,00 = 82,00.
    EXPECT_TRUE(basePis->Texto().contains("− 18,00 ICMS destacado = 82,00"))
        << basePis->Texto().toStdString();
    // The reference is kept separately in Fundamento and checked on its own.
    EXPECT_TRUE(basePis->Fundamento.contains("Tema 69"));
}

TEST(CalculoItem, Avisos) {
    // Own rate 0 with ST across states.
    const TContextoItem interestadual =
        com(normal(), [](TContextoItem& c) { c.Destino = TDestinoOperacao::Interestadual; });
    TItemCalculo st = item("10", 1, 100);
    comSt(st);
    st.IcmsAliquota = 0;
    TCalculoItem calculo(interestadual, kComSt);
    calculo.doCalculaValorProduto(st);
    // Own rate 0 with interstate ST produces exactly one warning, filed under ICMSST_VIMPOSTO.
    ASSERT_EQ(calculo.Avisos().size(), 1);
    EXPECT_EQ(calculo.Avisos().first().Campo, "ICMSST_VIMPOSTO");
    EXPECT_EQ(st.IcmsStVImposto, 7.20); // a warning, not a refusal
    st.IcmsAliquota = 12;
    // Reusing the calculator with a valid rate gives an empty warning list, so each call starts
    // with no warnings.
    calculo.doCalculaValorProduto(st);
    EXPECT_TRUE(calculo.Avisos().isEmpty());
    // The same item inside the state raises no warning.
    TCalculoItem interna({}, kComSt);
    st.IcmsAliquota = 0;
    interna.doCalculaValorProduto(st);
    EXPECT_TRUE(interna.Avisos().isEmpty());

    // The Simples credit to a final consumer.
    const TContextoItem consumidor = com(simples(), [](TContextoItem& c) { c.ConsumidorFinal = true; });
    // Only codes 101 and 201 warn about a credit to a final consumer. 102 has no credit and 900
    // does not warn.
    for (const char* cst : {"101", "201", "102", "900"}) {
        TCalculoItem sn(consumidor, kComSt);
        TItemCalculo i = item(cst, 1, 100);
        i.SnAliqCredito = 2.5;
        sn.doCalculaValorProduto(i);
        const bool aviso = QLatin1String(cst) == "101" || QLatin1String(cst) == "201";
        EXPECT_EQ(sn.Avisos().size(), aviso ? 1 : 0) << cst;
        if (aviso) {
            EXPECT_EQ(sn.Avisos().first().Campo, "SN_VCREDITO");
            // The credit is still computed, 100 × 2,5 % = 2,50. The warning does not block it.
            EXPECT_EQ(i.SnVCredito, 2.50);
        }
    }
}

TEST(CalculoItem, RecalculosParciais) {
    TCalculoItem calculo({}, kComSt);
    TItemCalculo i = item("10", 1, 100);
    comSt(i);
    calculo.doCalculaValorProduto(i);
    EXPECT_EQ(i.IcmsStVImposto, 13.20);

    // A new own rate: own ICMS and the ST deduction follow (18,00; 25,20 − 18,00 = 7,20).
    i.IcmsAliquota = 18;
    // Recomputing only the own ICMS also updates the ST deduction, so the two boxes stay
    // consistent.
    calculo.doRecalculaIcmsProprio(i);
    EXPECT_EQ(i.IcmsVImposto, 18.00);
    EXPECT_EQ(i.IcmsStVImposto, 7.20);

    // The IPI with its typed base (200 × 10 % = 20,00), then the ICMS with the
    // check marked: 100 + 20 = 120,00 × 18 % = 21,60.
    i.IpiCst = QStringLiteral("50");
    i.IpiAliquota = 10;
    i.IpiVBase = 200;
    // The IPI recomputation keeps the typed base 200 rather than rebuilding it from the item
    // value.
    calculo.doRecalculaIpi(i);
    EXPECT_EQ(i.IpiVImposto, 20.00);
    i.IncideIpiNoIcms = true;
    // Once the check is marked, the 20,00 IPI enters the own base: 100 + 20 = 120.
    calculo.doRecalculaIcmsProprio(i);
    EXPECT_EQ(i.IcmsVBase, 120.00);
    EXPECT_EQ(i.IcmsVImposto, 21.60);

    // A devolução leaves ICMS and ST as they are.
    TCalculoItem devolucao(com(normal(), [](TContextoItem& c) { c.Finalidade = TFinalidadeNfe::Devolucao; }),
                           kComSt);
    i.IcmsAliquota = 4;
    // In a devolução neither partial recomputation changes the ICMS, even though the rate changed
    // to 4.
    devolucao.doRecalculaIcmsProprio(i);
    devolucao.doRecalculaIcmsSt(i);
    EXPECT_EQ(i.IcmsVImposto, 21.60);

    // The ST box alone: MVA 50 → (100 + 20) × 1,5 = 180,00 × 18 % = 32,40 − 21,60 = 10,80.
    i.IcmsAliquota = 18;
    i.IcmsStMva = 50;
    // The ST base includes the IPI (120 × 1,5 = 180), and the deduction is the current own 21,60.
    calculo.doRecalculaIcmsSt(i);
    EXPECT_EQ(i.IcmsStVBase, 180.00);
    EXPECT_EQ(i.IcmsStVImposto, 10.80);

    // PIS rate 0 after a value: both cleared.
    i.PisCst = QStringLiteral("01");
    i.PisAliquota = 1.65;
    calculo.doRecalculaPis(i);
    EXPECT_GT(i.PisVImposto, 0);
    i.PisAliquota = 0;
    // A rate of zero clears both the base and the amount left by the previous call.
    calculo.doRecalculaPis(i);
    EXPECT_EQ(i.PisVBase, 0);
    EXPECT_EQ(i.PisVImposto, 0);
}

TEST(CalculoItem, RetidoVoltaAoPorUnidade) {
    TCalculoItem calculo({}, {});
    // Per-unit retained values that give awkward totals, to show that they survive quantity
    // changes.
    TItemCalculo i = item("60", 1, 20);
    i.RetBaseUnitario = 33.33;
    i.RetRetidoUnitario = 6.67;
    i.RetSubstitutoUnitario = 4.01;
    calculo.doCalculaValorProduto(i);
    EXPECT_EQ(i.IcmsStRetVBase, 33.33);
    i.Quantidade = 3;
    // 33,33 × 3 = 99,99, 6,67 × 3 = 20,01 and 4,01 × 3 = 12,03.
    calculo.doCalculaValorProduto(i);
    EXPECT_EQ(i.IcmsStRetVBase, 99.99);
    EXPECT_EQ(i.IcmsStRetRetido, 20.01);
    EXPECT_EQ(i.IcmsStRetSubstituto, 12.03);
    i.Quantidade = 1;
    // Going back to quantity 1 restores the exact per-unit values. The totals are never divided
    // back into per-unit values, which would drift after rounding.
    calculo.doCalculaValorProduto(i);
    EXPECT_EQ(i.IcmsStRetVBase, 33.33);
    EXPECT_EQ(i.IcmsStRetRetido, 6.67);
    EXPECT_EQ(i.IcmsStRetSubstituto, 4.01);
}

TEST(CalculoItem, Difal) {
    // Single base: 1000 × 18 % = 180,00 − 1000 × 12 % = 60,00 × 100 % = 60,00.
    // FCP destination 1000 × 2 % = 20,00.
    TCalculoItem calculo({}, {});
    calculo.DefinirExplicar(true);
    TItemCalculo i = item("00", 1, 1000);
    i.VBcUfDest = 1000;
    i.PIcmsUfDest = 18;
    i.PIcmsInter = 12;
    i.PIcmsInterPart = 100;
    i.PFcpUfDest = 2;
    i.VIcmsUfRemet = 5;
    // The sender's share, typed as 5, is reset to 0 because the interstate share is 100 % for the
    // destination.
    calculo.doCalculaDifalBaseSimples(i);
    EXPECT_EQ(i.VIcmsUfDest, 60.00);
    EXPECT_EQ(i.VIcmsUfRemet, 0);
    EXPECT_EQ(i.VFcpUfDest, 20.00);

    // Double base: origin 120,00; (1000 − 120) ÷ 0,82 = 1073,1707 → 1073,17;
    // × 18 % = 193,1706 → 193,17 − 120,00 = 73,17; FCP 1073,17 × 2 % = 21,46.
    calculo.doCalculaDifalBaseDupla(i);
    EXPECT_EQ(i.VBcUfDest, 1073.17);
    EXPECT_EQ(i.VIcmsUfDest, 73.17);
    EXPECT_EQ(i.VFcpUfDest, 21.46);
    ASSERT_NE(calculo.Explicacao(QStringLiteral("V_BC_UF_DEST")), nullptr);
    // The explanation uses Texto's thousands separator, so 1073,17 appears as 1.073,17.
    EXPECT_TRUE(calculo.Explicacao(QStringLiteral("V_BC_UF_DEST"))->Texto().contains("1.073,17"));

    // A destination rate below the interstate one never gives a negative amount.
    i.VBcUfDest = 1000;
    i.PIcmsUfDest = 7;
    // 1000 × 7 % = 70 minus 120 would be −50, and the result is kept at zero.
    calculo.doCalculaDifalBaseSimples(i);
    EXPECT_EQ(i.VIcmsUfDest, 0);
    // Nothing typed: nothing computed.
    TItemCalculo vazio = item("00", 1, 1000);
    vazio.VIcmsUfDest = 9;
    // With no destination base or rates typed, the typed 9 is left untouched instead of being
    // cleared.
    calculo.doCalculaDifalBaseSimples(vazio);
    EXPECT_EQ(vazio.VIcmsUfDest, 9);
    i.PIcmsUfDest = 100;
    // A destination rate of 100 % makes the divisor 1 − 100 % zero, and the call is expected to
    // throw EKardoException.
    EXPECT_THROW(calculo.doCalculaDifalBaseDupla(i), EKardoException);
}

TEST(CalculoItem, TributosAproximados) {
    TRecordSet ibpt;
    ibpt.DefinirEstrutura({{"ID_CODIGO"},
                           {"EXTIPI"},
                           {"TIPO", TTipoCampo::tcInteger},
                           {"ALIQ_NACIONAL", TTipoCampo::tcFloat},
                           {"ALIQ_IMPORTADO", TTipoCampo::tcFloat},
                           {"ALIQ_ESTADUAL", TTipoCampo::tcFloat},
                           {"ALIQ_MUNICIPAL", TTipoCampo::tcFloat},
                           {"VERSAO"}});
    ibpt.Append();
    // Values in the same order as the structure above: code, empty EX, type, national, imported,
    // state and municipal rates, version.
    const QVariant valores[] = {QStringLiteral("22030000"), QString(), 0, 10.5, 20.25, 18, 0.5,
                                QStringLiteral("26.1.A")};
    // Columns are filled by index, so this array must follow the structure's order exactly.
    for (int c = 0; c < 8; ++c) {
        ibpt.Campo(c).DefinirValor(valores[c]);
    }
    ibpt.Post();
    TIbptMemoria memoria;
    memoria.doCarregar(ibpt);
    TContextoItem contexto;
    // The context holds the address of memoria, which must outlive calculo within this test.
    contexto.Ibpt = &memoria;
    TCalculoItem calculo(contexto, {});
    // Total 99,99: national 10,5 % = 10,49895 → 10,50; state 17,9982 → 18,00;
    // municipal 0,49995 → 0,50; 29,00. Imported 20,25 % = 20,247975 → 20,25; 38,75.
    for (const int origem : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
        TItemCalculo i = item("00", 1, 99.99);
        i.Ncm = QStringLiteral("22030000");
        i.Origem = origem;
        calculo.doCalculaValorProduto(i);
        // Origins 0, 3, 4, 5 and 8 are expected to use the national rate, and the others the
        // imported one.
        const bool nacional = origem == 0 || origem == 3 || origem == 4 || origem == 5 || origem == 8;
        EXPECT_EQ(i.VAproxImposto, nacional ? 29.00 : 38.75) << origem;
    }
    TItemCalculo semNcm = item("00", 1, 100);
    semNcm.Ncm = QStringLiteral("10000000");
    semNcm.VAproxImposto = 3;
    calculo.doCalculaValorProduto(semNcm);
    // An NCM absent from the table resets an earlier approximate amount of 3 to 0.
    EXPECT_EQ(semNcm.VAproxImposto, 0);
    TItemCalculo zerado = item("00", 0, 100);
    zerado.Ncm = QStringLiteral("22030000");
    calculo.doCalculaValorProduto(zerado);
    // With quantity 0 the total is 0, and so is the approximate amount.
    EXPECT_EQ(zerado.VAproxImposto, 0);
}

TEST(CalculoItem, ValidacaoNaOrdem) {
    TItemCalculo i = item("00", 1, 100);
    i.PisCst = i.CofinsCst = QStringLiteral("01");
    i.IpiCst = QStringLiteral("53");
    i.VlTotal = 100;
    const auto mensagem = [](const TContextoItem& c, const TItemCalculo& aItem, const QString& d,
                             const QString& u, int cfop) {
        // Returns the exception message, or an empty string when validation passes. Each check can
        // therefore compare just the first failure.
        try {
            TCalculoItem::doValidarPreenchimento(c, aItem, d, u, cfop);
        } catch (const EKardoException& e) {
            return e.Mensagem();
        }
        return QString();
    };
    const QString d = QStringLiteral("PARAFUSO"), u = QStringLiteral("UN");
    EXPECT_EQ(mensagem({}, i, d, u, 5102), "");
    // Description is checked first: it fails here while every other field is valid.
    EXPECT_EQ(mensagem({}, i, "", u, 5102), "Informe a DESCRICAO do Produto !");
    // Unit and CFOP are both missing, but the unit is reported, so the unit comes before the CFOP.
    EXPECT_EQ(mensagem({}, i, d, "", 0), "Preencha o campo UND !");
    EXPECT_EQ(mensagem({}, i, d, u, 0), "Preencha o campo CFOP !");
    TItemCalculo semTotal = i;
    semTotal.VlTotal = 0;
    EXPECT_EQ(mensagem({}, semTotal, d, u, 5102), "Não existe VALOR TOTAL calculado !");
    const TContextoItem complementar =
        com(normal(), [](TContextoItem& c) { c.Finalidade = TFinalidadeNfe::Complementar; });
    // A complementar note may have a zero total.
    EXPECT_EQ(mensagem(complementar, semTotal, d, u, 5102), "");
    semTotal.Quantidade = 0;
    // With both quantity and total at zero the quantity is reported, so the quantity check
    // precedes the total check.
    EXPECT_EQ(mensagem({}, semTotal, d, u, 5102), "Preencha o campo QUANTIDADE !");
    TItemCalculo semCst = i;
    semCst.Cst.clear();
    EXPECT_EQ(mensagem({}, semCst, d, u, 5102), "Preencha o campo CST !");
    // Under Simples the same missing code is reported as CSOSN.
    EXPECT_EQ(mensagem(simples(), semCst, d, u, 5102), "Preencha o campo CSOSN !");
    semCst.Origem = -1;
    // With the origin also missing, the origin message wins, so origin is checked before the code.
    EXPECT_EQ(mensagem(simples(), semCst, d, u, 5102), "Preencha o campo ORIGEM !");
    TItemCalculo semIpi = i;
    semIpi.IpiCst.clear();
    EXPECT_EQ(mensagem({}, semIpi, d, u, 5102), "Preencha o campo IPI !");
    semIpi.CofinsCst.clear();
    // Removing each code in turn shows the order PIS, then COFINS, then IPI.
    EXPECT_EQ(mensagem({}, semIpi, d, u, 5102), "Preencha o campo COFINS !");
    semIpi.PisCst.clear();
    EXPECT_EQ(mensagem({}, semIpi, d, u, 5102), "Preencha o campo PIS !");
}

// --- row adapter ----------------------------------------------------------

TRecordSet* linhaItem(TRecordSet& aCDS, bool aComPorUnidade) {
    QList<TDefinicaoCampo> campos;
    // Text columns, including the item's tax codes.
    for (const char* texto : {"CST", "ORIGEM", "PIS_CST", "COFINS_CST", "IPI_CST", "NCM_TEMP"}) {
        campos.append({QLatin1String(texto)});
    }
    // Numeric columns typed as float.
    for (const char* numero : {"QUANTIDADE",
                               "VL_UNITARIO",
                               "VL_DESCONTO",
                               "VL_FRETE",
                               "VL_SEGURO",
                               "VL_OUTROS",
                               "SUB_TOTAL",
                               "VL_TOTAL",
                               "ICMS_ALIQUOTA",
                               "ICMS_VBASE",
                               "ICMS_VIMPOSTO",
                               "ICMSST_ALIQUOTA",
                               "ICMSST_MVA",
                               "ICMSST_VBASE",
                               "ICMSST_VIMPOSTO",
                               "FCPST_ALIQUOTA",
                               "FCPST_VBASE",
                               "FCPST_VIMPOSTO",
                               "PIS_ALIQUOTA",
                               "PIS_VBASE",
                               "PIS_VIMPOSTO",
                               "INCIDE_IPI_NO_ICMS",
                               "IPI_ALIQUOTA",
                               "IPI_VBASE",
                               "IPI_VIMPOSTO",
                               "ICMSST_RETVALOR_BASE",
                               "ICMSSTRET_RETIDO_ANTERIORMENTE",
                               "ICMSSTRET_SUBSTITUTO",
                               "V_BC_UF_DEST",
                               "P_FCP_UF_DEST",
                               "V_FCP_UF_DEST"}) {
        campos.append({QLatin1String(numero), TTipoCampo::tcFloat});
    }
    // The per-unit retained columns are added only on request. Their names come from TLinhaItem's
    // constants.
    if (aComPorUnidade) {
        for (const QString& n : {TLinhaItem::RetBaseUnitario, TLinhaItem::RetRetidoUnitario,
                                 TLinhaItem::RetSubstitutoUnitario}) {
            campos.append({n, TTipoCampo::tcFloat});
        }
    }
    aCDS.DefinirEstrutura(campos);
    aCDS.Append();
    const auto def = [&](const char* n, const QVariant& v) {
        aCDS.FieldByName(QLatin1String(n)).DefinirValor(v);
    };
    def("CST", QStringLiteral("10"));
    def("ORIGEM", QStringLiteral("0"));
    def("PIS_CST", QStringLiteral("07"));
    def("COFINS_CST", QStringLiteral("07"));
    def("IPI_CST", QStringLiteral("50"));
    def("QUANTIDADE", 3);
    def("VL_UNITARIO", 100);
    def("ICMS_ALIQUOTA", 12);
    def("ICMSST_ALIQUOTA", 18);
    def("ICMSST_MVA", 40);
    def("FCPST_ALIQUOTA", 2);
    def("IPI_ALIQUOTA", 10);
    def("INCIDE_IPI_NO_ICMS", 1);
    // This row holds 3 units and a stored retained base of 10, which doLer turns into 3,333… per
    // unit.
    def("ICMSST_RETVALOR_BASE", 10); // a stored total of 3 units
    def("ICMSSTRET_RETIDO_ANTERIORMENTE", 1);
    def("ICMSSTRET_SUBSTITUTO", 0.02);
    return &aCDS;
}

TEST(LinhaItem, IdaEVolta) {
    TRecordSet cds;
    linhaItem(cds, false);
    TItemCalculo i = TLinhaItem::doLer(cds);
    EXPECT_EQ(i.Cst, "10");
    EXPECT_EQ(i.Origem, 0);
    EXPECT_TRUE(i.IncideIpiNoIcms);
    EXPECT_EQ(i.FcpStAliquota, 2);
    // Stored totals ÷ quantity 3.
    EXPECT_DOUBLE_EQ(i.RetBaseUnitario, 3.333333333);

    TCalculoItem calculo({}, kComSt);
    calculo.doCalculaValorProduto(i);
    // doGravar writes the computed item back to the same row, which Post then commits.
    TLinhaItem::doGravar(i, cds);
    cds.Post();
    // 300 + IPI 30 = 330 (IPI in the own base) × 12 % = 39,60; ST (300 + 30) × 1,4 =
    // 462,00 × 18 % = 83,16 − 39,60 = 43,56; FCP ST 462 × 2 % = 9,24.
    const TItemCalculo lido = TLinhaItem::doLer(cds);
    EXPECT_EQ(lido.SubTotal, 300);
    EXPECT_EQ(lido.IpiVImposto, 30);
    EXPECT_EQ(lido.IcmsVBase, 330);
    EXPECT_EQ(lido.IcmsVImposto, 39.60);
    EXPECT_EQ(lido.IcmsStVBase, 462);
    EXPECT_EQ(lido.IcmsStVImposto, 43.56);
    EXPECT_EQ(lido.FcpStVBase, 462);
    EXPECT_EQ(lido.FcpStVImposto, 9.24);
    // 3,333… × 3 rounds back to the stored 10,00, so a round trip does not change the retained
    // totals.
    EXPECT_EQ(cds.FieldByName("ICMSST_RETVALOR_BASE").AsFloat(), 10.00);
    EXPECT_EQ(cds.FieldByName("ICMSSTRET_SUBSTITUTO").AsFloat(), 0.02);

    // As read again from the database, another quantity rescales the stored
    // totals: 10 ÷ 3 × 6 = 20,00.
    cds.AceitarAlteracoes();
    cds.Edit();
    cds.FieldByName("QUANTIDADE").DefinirValor(6);
    // The expected 20,00 = 10 ÷ 3 × 6 means the per-unit value is taken against the accepted
    // quantity 3, not the edited 6.
    TItemCalculo seis = TLinhaItem::doLer(cds);
    calculo.doCalculaValorProduto(seis);
    TLinhaItem::doGravar(seis, cds);
    cds.Post();
    EXPECT_EQ(cds.FieldByName("ICMSST_RETVALOR_BASE").AsFloat(), 20.00);
    // 1 ÷ 3 × 6 = 2,00 for the previously retained amount.
    EXPECT_EQ(cds.FieldByName("ICMSSTRET_RETIDO_ANTERIORMENTE").AsFloat(), 2.00);
}

TEST(LinhaItem, PorUnidadeEmColunasNaoArmazenadas) {
    // 0,01 per unit × 0,333: the total rounds to 0,00, so only the per-unit
    // column brings 0,01 back for the next quantity.
    TRecordSet cds;
    linhaItem(cds, true);
    // 0,01 × 0,333 = 0,00333, which rounds the stored total to 0,00.
    cds.FieldByName("QUANTIDADE").DefinirValor(0.333);
    cds.FieldByName(TLinhaItem::RetBaseUnitario).DefinirValor(0.01);
    TCalculoItem calculo({}, {});
    TItemCalculo i = TLinhaItem::doLer(cds);
    calculo.doCalculaValorProduto(i);
    TLinhaItem::doGravar(i, cds);
    EXPECT_EQ(cds.FieldByName("ICMSST_RETVALOR_BASE").AsFloat(), 0.00);
    // 100 × 0,01 = 1,00 can only come from the per-unit column, since the total alone is now zero.
    cds.FieldByName("QUANTIDADE").DefinirValor(100);
    TItemCalculo cem = TLinhaItem::doLer(cds);
    calculo.doCalculaValorProduto(cem);
    TLinhaItem::doGravar(cem, cds);
    EXPECT_EQ(cds.FieldByName("ICMSST_RETVALOR_BASE").AsFloat(), 1.00);
    // The per-unit column keeps 0,01 after being written back.
    EXPECT_EQ(cds.FieldByName(TLinhaItem::RetBaseUnitario).AsFloat(), 0.01);
}

} // namespace
