/*
 * Computes the taxes and totals of one invoice item in exact decimals and writes each result back
 * into the TItemCalculo passed in. When explaining is on, it also records one TExplicacao per
 * field (rule, inputs, formula with its numbers, rounding, basis) and appends warnings for
 * questionable combinations. doCalculaValorProduto runs the whole chain: subtotal and total, IPI,
 * the ICMS base, Simples credit, own ICMS, ST, PIS, COFINS, FCP, approximate taxes and retained
 * ST. The doRecalcula methods rerun only part of that chain. The order matters because later steps
 * read fields that earlier ones wrote. Only the explanation and warning lists carry over between
 * calls; the context and base percentages are read as given at construction.
 */
#include "invoices/CalculoItem.h"

#include "core/Erro.h"

#include <initializer_list>

namespace {

// Labels for the rounding used at each step. kAbnt marks values rounded with TDecimal::Abnt and
// kCorte marks values cut with Corte, so each explanation names the method the code actually
// applied.
const QString kAbnt = QStringLiteral("ABNT NBR 5891");
const QString kCorte = QStringLiteral("truncado em 2 casas");

TDecimal D(double aValor) {
    return TDecimal::DeDouble(aValor);
}

// kCem is the default base percentage and the upper limit checked by the dual-base DIFAL. kUm
// forms (1 + MVA) and (1 − destination rate).
const TDecimal kCem = TDecimal::DeInteiro(100);
const TDecimal kUm = TDecimal::DeInteiro(1);

// A product's percentage of the base: 0 counts as 100.
TDecimal percentualBase(double aPercentual) {
    // Example: a base percentage of 0 keeps the full (subtotal − discount), while 60 taxes only
    // 60% of it.
    return aPercentual == 0 ? kCem : D(aPercentual);
}

// v formats amounts with two places and p appends " %" to rates. Both only build explanation text
// and never change stored results.
QString v(TDecimal aValor) {
    return aValor.Texto(2);
}

QString p(TDecimal aValor) {
    return aValor.Texto(2) + QStringLiteral(" %");
}

// Builds one "NAME = value" input line. Quantity and unit price are passed 3 and 4 places;
// everything else uses the default 2.
QString entrada(const char* aNome, TDecimal aValor, int aCasas = 2) {
    return QLatin1String(aNome) + QStringLiteral(" = ") + aValor.Texto(aCasas);
}

// Exact string comparison with no trimming, so " 00" or "0" does not match "00".
bool umDe(const QString& aCodigo, std::initializer_list<const char*> aCodigos) {
    for (const char* c : aCodigos) {
        if (aCodigo == QLatin1String(c)) {
            return true;
        }
    }
    return false;
}

// Simples codes are labelled CSOSN and the others CST. An empty code is shown as not informed.
QString codigoIcms(bool aSimples, const QString& aCst) {
    return (aSimples ? QStringLiteral("CSOSN ") : QStringLiteral("CST ")) +
           (aCst.isEmpty() ? QStringLiteral("(não informado)") : aCst);
}

QString codigo(const char* aImposto, const QString& aCst) {
    return QStringLiteral("CST %1 %2")
        .arg(QLatin1String(aImposto), aCst.isEmpty() ? QStringLiteral("(não informado)") : aCst);
}

// The product value is recomputed from the raw quantity and unit price and rounded with Abnt each
// time, so every base starts from the same figure as SUB_TOTAL. Example: 3 × 1.50 = 4.50.
TDecimal subTotal(const TItemCalculo& aItem) {
    return (D(aItem.Quantidade) * D(aItem.VlUnitario)).Abnt();
}

} // namespace

QString TExplicacao::Texto() const {
    // Renders "label = formula [rounding] (basis)". The rule text is appended only when the
    // formula contains no '=', as with zeroed fields or an informed base, so a computed field
    // shows its numbers and a zeroed one shows its reason.
    QString texto = Rotulo + QStringLiteral(" = ") + Formula;
    if (!Arredondamento.isEmpty()) {
        texto += QStringLiteral(" [") + Arredondamento + QLatin1Char(']');
    }
    if (!Fundamento.isEmpty()) {
        texto += QStringLiteral(" (") + Fundamento + QLatin1Char(')');
    }
    if (!Formula.contains(QLatin1Char('='))) {
        texto += QStringLiteral(" — ") + Regra;
    }
    return texto;
}

// Every calculation reads this context and these base percentages exactly as given here.
TCalculoItem::TCalculoItem(TContextoItem aContexto, TPercentuaisBase aPercentuais)
    : fContexto(aContexto), fPercentuais(aPercentuais) {}

void TCalculoItem::DefinirExplicar(bool aExplicar) {
    // Turning explanations off also drops those already collected, so Explicacoes() cannot show
    // values from an earlier run. Warnings are kept either way.
    fExplicar = aExplicar;
    if (!aExplicar) {
        fExplicacoes.clear();
    }
}

// --- group checks ---------------------------------------------------------

bool TCalculoItem::IsIcmsProprio(bool aSimples, const QString& aCst) {
    // Codes that carry the item's own ICMS: under Simples only 900, otherwise the six CSTs listed.
    // doCalculaIcms zeroes other codes, and doCalculaIcmsSt uses this test to decide whether the
    // stored own ICMS is deducted.
    return aSimples ? aCst == QLatin1String("900") : umDe(aCst, {"00", "10", "20", "51", "70", "90"});
}

bool TCalculoItem::IsIcmsSt(bool aSimples, const QString& aCst) {
    // Under Simples, 900 is in both the own-ICMS list and this list, so that code goes through
    // both calculations.
    return aSimples ? umDe(aCst, {"201", "202", "203", "900"}) : umDe(aCst, {"10", "30", "70", "90"});
}

// The credit requires Simples, so a regime-normal item always gets zero credit whatever its code.
bool TCalculoItem::IsCreditoSimples(bool aSimples, const QString& aCst) {
    return aSimples && umDe(aCst, {"101", "201", "900"});
}

// Any IPI code outside these four gives zero base and zero tax in doCalculaIpi.
bool TCalculoItem::IsIpiTributado(const QString& aIpiCst) {
    return umDe(aIpiCst, {"00", "49", "50", "99"});
}

bool TCalculoItem::IsPisCofinsPorAliquota(const QString& aCst) {
    // PISAliq / COFINSAliq (01, 02) and PISOutr / COFINSOutr (49, 50-56,
    // 60-67, 70-75, 98, 99). 03 is by quantity (no rate per unit here) and
    // 04-09 are not taxed.
    if (umDe(aCst, {"01", "02", "49", "98", "99"})) {
        return true;
    }
    // The size check rejects strings such as "5" or "050" that parse into range. Example: "55" and
    // "70" pass; "57", "68" and "03" fail.
    bool ok = false;
    const int n = aCst.toInt(&ok);
    return ok && aCst.size() == 2 && ((n >= 50 && n <= 56) || (n >= 60 && n <= 67) || (n >= 70 && n <= 75));
}

// --- explanations and warnings --------------------------------------------

void TCalculoItem::doExplicar(TExplicacao aExplicacao) {
    // One explanation per field. A recalculated field replaces its earlier entry in place, so the
    // list keeps first-appearance order and does not grow on repeated runs.
    for (auto& e : fExplicacoes) {
        if (e.Campo == aExplicacao.Campo) {
            e = std::move(aExplicacao);
            return;
        }
    }
    fExplicacoes.append(std::move(aExplicacao));
}

// A zeroed field still gets an explanation when explaining is on. The reason goes in the rule slot
// and the formula is just the zero amount, which has no '=', so Texto ends with the reason.
void TCalculoItem::doZerado(const char* aCampo, const char* aRotulo, const QString& aMotivo) {
    if (fExplicar) {
        doExplicar({QLatin1String(aCampo), QString::fromUtf8(aRotulo), aMotivo, {}, v({}), {}, {}, 0});
    }
}

void TCalculoItem::doAvisar(const QString& aCampo, const QString& aMensagem) {
    // Only appends. The methods that warn clear their own field first with doLimparAvisos; without
    // that, each recalculation would add a duplicate.
    fAvisos.append({aCampo, aMensagem});
}

void TCalculoItem::doLimparAvisos(const QString& aCampo) {
    // Removes every warning of that field, whatever its message.
    fAvisos.removeIf([&](const TAviso& a) { return a.Campo == aCampo; });
}

const QList<TExplicacao>& TCalculoItem::Explicacoes() const {
    return fExplicacoes;
}

// The lookup ignores case, unlike the replacement in doExplicar. It returns a pointer into the
// list, valid only until the list changes.
const TExplicacao* TCalculoItem::Explicacao(const QString& aCampo) const {
    for (const auto& e : fExplicacoes) {
        if (e.Campo.compare(aCampo, Qt::CaseInsensitive) == 0) {
            return &e;
        }
    }
    return nullptr;
}

const QList<TAviso>& TCalculoItem::Avisos() const {
    return fAvisos;
}

// --- amounts and bases ----------------------------------------------------

void TCalculoItem::doCalculaSubTotal(TItemCalculo& aItem) {
    // The total is built from the rounded subtotal. Example: 100.00 + 5.00 freight + 2.00
    // insurance + 0 other − 10.00 discount = 97.00.
    const TDecimal sub = subTotal(aItem);
    const TDecimal frete = D(aItem.VlFrete), seguro = D(aItem.VlSeguro), outros = D(aItem.VlOutros),
                   desconto = D(aItem.VlDesconto);
    const TDecimal total = (frete + sub + seguro + outros - desconto).Abnt();
    aItem.SubTotal = sub.ToDouble();
    aItem.VlTotal = total.ToDouble();
    if (fExplicar) {
        doExplicar(
            {QStringLiteral("SUB_TOTAL"),
             QStringLiteral("Total Produto"),
             QStringLiteral("Quantidade × valor unitário"),
             {entrada("QUANTIDADE", D(aItem.Quantidade), 3), entrada("VL_UNITARIO", D(aItem.VlUnitario), 4)},
             QStringLiteral("%1 × %2 = %3")
                 .arg(D(aItem.Quantidade).Texto(3), D(aItem.VlUnitario).Texto(4), v(sub)),
             kAbnt,
             {},
             aItem.SubTotal});
        doExplicar({QStringLiteral("VL_TOTAL"),
                    QStringLiteral("Valor Total"),
                    QStringLiteral("Produto + frete + seguro + outras despesas − desconto"),
                    {entrada("SUB_TOTAL", sub), entrada("VL_FRETE", frete), entrada("VL_SEGURO", seguro),
                     entrada("VL_OUTROS", outros), entrada("VL_DESCONTO", desconto)},
                    QStringLiteral("%1 + %2 frete + %3 seguro + %4 outros − %5 desconto = %6")
                        .arg(v(sub), v(frete), v(seguro), v(outros), v(desconto), v(total)),
                    kAbnt,
                    {},
                    aItem.VlTotal});
    }
}

bool TCalculoItem::IsIpiNaBaseIcms(const TItemCalculo& aItem) const {
    // IPI enters the ICMS base only when the item is marked for it and a positive IPI amount is
    // already stored. doCalculaIpi must therefore run before this is asked.
    return aItem.IncideIpiNoIcms && aItem.IpiVImposto > 0;
}

TCalculoItem::TBase TCalculoItem::doBaseIcms(const TItemCalculo& aItem, bool aComIpi) const {
    const TDecimal sub = subTotal(aItem);
    const TDecimal desconto = D(aItem.VlDesconto), frete = D(aItem.VlFrete), seguro = D(aItem.VlSeguro),
                   outros = D(aItem.VlOutros);
    // Example: subtotal 100, discount 10, base percentage 0 (so 100), freight 5 gives (100 − 10) ×
    // 100% + 5 = 95.00. A 10% reduction then gives 95 − 9.5 = 85.50, rounded with Abnt.
    const TDecimal pct = percentualBase(fPercentuais.Icms);
    const TDecimal ipi = aComIpi ? D(aItem.IpiVImposto) : TDecimal();
    TBase b;
    // The base percentage applies only to (subtotal − discount). Freight, insurance, other charges
    // and IPI are added in full, and the sum is truncated before any reduction.
    b.Valor = ((sub - desconto) * pct.Fracao() + frete + seguro + outros + ipi).Corte();
    // The unreduced value is kept only for the explanation text.
    const TDecimal semReducao = b.Valor;
    const TDecimal reducao = D(aItem.ReducaoBcIcms);
    if (reducao.IsPositivo()) {
        b.Valor = (b.Valor - b.Valor * reducao.Fracao()).Abnt();
    }
    if (fExplicar) {
        b.Formula = QStringLiteral("(%1 − %2 desconto) × %3 + %4 frete + %5 seguro + %6 outros")
                        .arg(v(sub), v(desconto), p(pct), v(frete), v(seguro), v(outros));
        if (aComIpi) {
            b.Formula += QStringLiteral(" + %1 IPI").arg(v(ipi));
        }
        b.Formula += QStringLiteral(" = ") + v(semReducao);
        b.Arredondamento = kCorte;
        b.Fundamento = aComIpi ? QStringLiteral("LC 87/96 art. 13, §1º, II e §2º; CF art. 155, §2º, XI")
                               : QStringLiteral("LC 87/96 art. 13, I e §1º, II");
        if (reducao.IsPositivo()) {
            b.Formula += QStringLiteral("; − %1 de redução = %2").arg(p(reducao), v(b.Valor));
            b.Arredondamento += QStringLiteral("; redução ") + kAbnt;
        }
    }
    return b;
}

TCalculoItem::TBase TCalculoItem::doBasePisCofins(const TItemCalculo& aItem, double aPercentual,
                                                  const char* aRotulo) const {
    // Same start as the ICMS base, but IPI is never included and there is no reduction.
    const TDecimal sub = subTotal(aItem);
    const TDecimal desconto = D(aItem.VlDesconto), frete = D(aItem.VlFrete), seguro = D(aItem.VlSeguro),
                   outros = D(aItem.VlOutros);
    const TDecimal pct = percentualBase(aPercentual);
    TBase b;
    b.Valor = ((sub - desconto) * pct.Fracao() + frete + seguro + outros).Corte();
    if (fExplicar) {
        b.Formula = QStringLiteral("(%1 − %2 desconto) × %3 + %4 frete + %5 seguro + %6 outros = %7")
                        .arg(v(sub), v(desconto), p(pct), v(frete), v(seguro), v(outros), v(b.Valor));
        b.Arredondamento = kCorte;
    }
    // When freight is charged to the recipient, the freight added above is taken out again and the
    // result is truncated.
    if (fContexto.FreteDestinatario) {
        b.Valor = (b.Valor - frete).Corte();
        if (fExplicar) {
            b.Formula +=
                QStringLiteral("; − %1 frete por conta do destinatário = %2").arg(v(frete), v(b.Valor));
        }
    }
    // Outside Simples the ICMS already stored in the item is subtracted, so doCalculaIcms must run
    // first for a current value. Example: base 100.00 with ICMS 18.00 gives 82.00.
    if (!fContexto.Simples) {
        // The ICMS shown on the invoice does not form the base of PIS / COFINS.
        const TDecimal icms = D(aItem.IcmsVImposto);
        b.Valor = b.Valor - icms;
        if (fExplicar) {
            b.Formula += QStringLiteral("; − %1 ICMS destacado = %2").arg(v(icms), v(b.Valor));
            b.Fundamento = QStringLiteral("STF Tema 69 (RE 574.706); IN RFB 2.121/2022 art. 26");
        }
    }
    // Deductions can push the base below zero, for example a large ICMS. It is clamped to zero,
    // which doCalculaContribuicao then treats as no tax.
    if (b.Valor.IsNegativo()) {
        b.Valor = {};
        if (fExplicar) {
            b.Formula += QStringLiteral("; negativo: 0,00");
        }
    }
    Q_UNUSED(aRotulo);
    return b;
}

// --- taxes ----------------------------------------------------------------

void TCalculoItem::doCalculaIpi(TItemCalculo& aItem, const TBase* aBase) {
    // Zero cases in order: an untaxed code, then a non-positive rate. Both clear the stored base
    // as well as the tax.
    if (!IsIpiTributado(aItem.IpiCst)) {
        aItem.IpiVBase = aItem.IpiVImposto = 0;
        const QString motivo =
            fExplicar ? codigo("IPI", aItem.IpiCst) + QStringLiteral(" não tem IPI tributado") : QString();
        doZerado("IPI_VBASE", "BC IPI", motivo);
        doZerado("IPI_VIMPOSTO", "IPI", motivo);
        return;
    }
    const TDecimal aliquota = D(aItem.IpiAliquota);
    if (!aliquota.IsPositivo()) {
        aItem.IpiVBase = aItem.IpiVImposto = 0;
        doZerado("IPI_VBASE", "BC IPI", QStringLiteral("Alíquota do IPI zerada"));
        doZerado("IPI_VIMPOSTO", "IPI", QStringLiteral("Alíquota do IPI zerada"));
        return;
    }
    // With a computed base (the full pass) that base is used. With none (doRecalculaIpi) the base
    // already in the item, such as one typed by the user, is taken as is.
    const TDecimal base = aBase != nullptr ? aBase->Valor : D(aItem.IpiVBase);
    aItem.IpiVImposto = 0;
    // A non-positive base leaves the tax at zero but does not touch IpiVBase, so an informed zero
    // base stays as typed.
    if (!base.IsPositivo()) {
        doZerado("IPI_VIMPOSTO", "IPI", QStringLiteral("Base do IPI zerada"));
        return;
    }
    // The amount is truncated, not rounded. Example: base 90.00 at 10% gives 9.00.
    const TDecimal valor = (base * aliquota.Fracao()).Corte();
    aItem.IpiVBase = base.ToDouble();
    aItem.IpiVImposto = valor.ToDouble();
    if (fExplicar) {
        if (aBase != nullptr) {
            doExplicar(
                {QStringLiteral("IPI_VBASE"),
                 QStringLiteral("BC IPI"),
                 QStringLiteral("Valor do produto menos o desconto incondicional, no % da base do produto"),
                 {entrada("SUB_TOTAL", D(aItem.SubTotal)), entrada("VL_DESCONTO", D(aItem.VlDesconto)),
                  entrada("IPI_BASE (%)", percentualBase(fPercentuais.Ipi))},
                 aBase->Formula,
                 aBase->Arredondamento,
                 aBase->Fundamento,
                 aItem.IpiVBase});
        } else {
            doExplicar({QStringLiteral("IPI_VBASE"),
                        QStringLiteral("BC IPI"),
                        QStringLiteral("Base informada"),
                        {},
                        v(base),
                        {},
                        {},
                        aItem.IpiVBase});
        }
        doExplicar({QStringLiteral("IPI_VIMPOSTO"),
                    QStringLiteral("IPI"),
                    QStringLiteral("Base do IPI × alíquota"),
                    {entrada("IPI_VBASE", base), entrada("IPI_ALIQUOTA", aliquota)},
                    QStringLiteral("%1 × %2 = %3").arg(v(base), p(aliquota), v(valor)),
                    kCorte,
                    QStringLiteral("RIPI (Decreto 7.212/2010) art. 190"),
                    aItem.IpiVImposto});
    }
}

void TCalculoItem::doCalculaIcms(TItemCalculo& aItem, const TBase& aBase) {
    const bool simples = fContexto.Simples;
    // Codes without own ICMS clear base, tax and deferral together, so no value from an earlier
    // code remains.
    if (!IsIcmsProprio(simples, aItem.Cst)) {
        aItem.IcmsVBase = aItem.IcmsVImposto = aItem.VImpostoIcmsDiferimento = 0;
        const QString motivo =
            fExplicar ? codigoIcms(simples, aItem.Cst) + QStringLiteral(" não tem ICMS próprio") : QString();
        doZerado("ICMS_VBASE", "BC ICMS", motivo);
        doZerado("ICMS_VIMPOSTO", "ICMS", motivo);
        doZerado("VIMPOSTO_ICMS_DIFERIMENTO", "ICMS diferido", motivo);
        return;
    }
    const TDecimal aliquota = D(aItem.IcmsAliquota);
    // A complementary invoice keeps the base already in the item and ignores aBase. It only
    // recomputes the tax; the stored base and the deferral field are left as they were.
    if (fContexto.Finalidade == TFinalidadeNfe::Complementar) {
        const TDecimal base = D(aItem.IcmsVBase);
        const TDecimal valor = (base * aliquota.Fracao()).Corte();
        aItem.IcmsVImposto = valor.ToDouble();
        if (fExplicar) {
            doExplicar({QStringLiteral("ICMS_VIMPOSTO"),
                        QStringLiteral("ICMS"),
                        QStringLiteral("NF-e complementar: base informada × alíquota"),
                        {entrada("ICMS_VBASE", base), entrada("ICMS_ALIQUOTA", aliquota)},
                        QStringLiteral("%1 × %2 = %3").arg(v(base), p(aliquota), v(valor)),
                        kCorte,
                        {},
                        aItem.IcmsVImposto});
        }
        return;
    }
    // The three fields are cleared first, so a zero rate leaves all of them at zero.
    aItem.IcmsVBase = aItem.IcmsVImposto = aItem.VImpostoIcmsDiferimento = 0;
    if (!aliquota.IsPositivo()) {
        doZerado("ICMS_VBASE", "BC ICMS", QStringLiteral("Alíquota do ICMS zerada"));
        doZerado("ICMS_VIMPOSTO", "ICMS", QStringLiteral("Alíquota do ICMS zerada"));
        doZerado("VIMPOSTO_ICMS_DIFERIMENTO", "ICMS diferido", QStringLiteral("Alíquota do ICMS zerada"));
        return;
    }
    // Example: base 1000.00 at 18% gives 180.00 (Abnt). With 33.33% deferral, 180 × 33.33% =
    // 59.994 is truncated to 59.99 and deferred, leaving 120.01 as ICMS.
    const TDecimal operacao = (aBase.Valor * aliquota.Fracao()).Abnt();
    TDecimal valor = operacao;
    const TDecimal pDiferimento = D(aItem.AliquotaIcmsDiferimento);
    TDecimal diferido;
    if (pDiferimento.IsPositivo()) {
        diferido = (operacao * pDiferimento.Fracao()).Corte();
        valor = operacao - diferido;
    }
    aItem.IcmsVBase = aBase.Valor.ToDouble();
    aItem.IcmsVImposto = valor.ToDouble();
    aItem.VImpostoIcmsDiferimento = diferido.ToDouble();
    if (fExplicar) {
        doExplicar({QStringLiteral("ICMS_VBASE"),
                    QStringLiteral("BC ICMS"),
                    QStringLiteral("Valor da operação com frete, seguro e outras despesas"),
                    {entrada("SUB_TOTAL", subTotal(aItem)), entrada("VL_DESCONTO", D(aItem.VlDesconto)),
                     entrada("ICMS_BASE (%)", percentualBase(fPercentuais.Icms)),
                     entrada("REDUCAO_BC_ICMS", D(aItem.ReducaoBcIcms))},
                    aBase.Formula,
                    aBase.Arredondamento,
                    aBase.Fundamento,
                    aItem.IcmsVBase});
        QString formula = QStringLiteral("%1 × %2 = %3").arg(v(aBase.Valor), p(aliquota), v(operacao));
        if (pDiferimento.IsPositivo()) {
            formula += QStringLiteral("; − %1 diferido = %2").arg(v(diferido), v(valor));
        }
        doExplicar({QStringLiteral("ICMS_VIMPOSTO"),
                    QStringLiteral("ICMS"),
                    QStringLiteral("Base do ICMS × alíquota, menos o diferimento"),
                    {entrada("ICMS_VBASE", aBase.Valor), entrada("ICMS_ALIQUOTA", aliquota),
                     entrada("ALIQUOTA_ICMS_DIFERIMENTO", pDiferimento)},
                    formula,
                    kAbnt,
                    QStringLiteral("LC 87/96 art. 13"),
                    aItem.IcmsVImposto});
        if (pDiferimento.IsPositivo()) {
            doExplicar(
                {QStringLiteral("VIMPOSTO_ICMS_DIFERIMENTO"),
                 QStringLiteral("ICMS diferido"),
                 QStringLiteral("ICMS da operação × % de diferimento"),
                 {entrada("ICMS da operação", operacao), entrada("ALIQUOTA_ICMS_DIFERIMENTO", pDiferimento)},
                 QStringLiteral("%1 × %2 = %3").arg(v(operacao), p(pDiferimento), v(diferido)),
                 kCorte,
                 {},
                 aItem.VImpostoIcmsDiferimento});
        } else {
            // With no deferral, the deferral field is explained as zero so that an earlier
            // deferred explanation does not remain in the list.
            doZerado("VIMPOSTO_ICMS_DIFERIMENTO", "ICMS diferido", QStringLiteral("Sem diferimento"));
        }
    }
}

void TCalculoItem::doCalculaIcmsSt(TItemCalculo& aItem, const TBase& aBase) {
    const QString campo = QStringLiteral("ICMSST_VIMPOSTO");
    // This method's warnings are cleared on every run, so a warning lasts only while its condition
    // still holds.
    doLimparAvisos(campo);
    // All four ST and FCP ST fields are zeroed up front, so every early exit below leaves them at
    // zero.
    aItem.IcmsStVBase = aItem.IcmsStVImposto = aItem.FcpStVBase = aItem.FcpStVImposto = 0;
    const bool simples = fContexto.Simples;
    QString motivo;
    bool zerado = false;
    const TDecimal pctSt = D(fPercentuais.IcmsSt);
    const TDecimal aliquota = D(aItem.IcmsStAliquota);
    const TDecimal mva = D(aItem.IcmsStMva);
    // Zero cases in order: a code without ST, a product ST base percentage of zero, a zero ST
    // rate, a zero MVA; only the first reason is reported. Unlike percentualBase, a zero ST
    // percentage is not read as 100 here; it means no ST.
    if (!IsIcmsSt(simples, aItem.Cst)) {
        zerado = true;
        if (fExplicar) {
            motivo = codigoIcms(simples, aItem.Cst) + QStringLiteral(" não tem ICMS ST");
        }
    } else if (!pctSt.IsPositivo()) {
        zerado = true;
        if (fExplicar) {
            motivo = QStringLiteral("% da B.C. do ICMS ST do produto = 0: sem ST");
        }
    } else if (!aliquota.IsPositivo()) {
        zerado = true;
        if (fExplicar) {
            motivo = QStringLiteral("Alíquota do ICMS ST zerada");
        }
    } else if (!mva.IsPositivo()) {
        zerado = true;
        if (fExplicar) {
            motivo = QStringLiteral("MVA zerada: sem ST");
        }
    }
    if (zerado) {
        doZerado("ICMSST_VBASE", "BC ICMS ST", motivo);
        doZerado("ICMSST_VIMPOSTO", "ICMS ST", motivo);
        doZerado("FCPST_VBASE", "BC FCP ST", motivo);
        doZerado("FCPST_VIMPOSTO", "FCP ST", motivo);
        return;
    }

    // The operation value with everything charged to the buyer, IPI included.
    const TDecimal sub = subTotal(aItem);
    const TDecimal frete = D(aItem.VlFrete), seguro = D(aItem.VlSeguro), outros = D(aItem.VlOutros),
                   desconto = D(aItem.VlDesconto), ipi = D(aItem.IpiVImposto);
    // Unlike the ICMS base, the ST percentage and MVA multiply the whole operation value, with
    // freight, other charges and IPI included before the discount comes off.
    const TDecimal operacao = sub + frete + seguro + outros + ipi - desconto;
    // Example: subtotal 100 plus IPI 10 with no other charges gives 110. At ST percentage 100 and
    // MVA 40 that is 110 × 1 × 1.40 = 154, and 18% of it is 27.72 gross.
    TDecimal s = pctSt.Fracao() * operacao * (kUm + mva.Fracao());
    const TDecimal semReducao = s;
    const TDecimal reducao = D(aItem.ReducaoBcIcmsSt);
    if (reducao.IsPositivo()) {
        s = (s - s * reducao.Fracao()).Corte();
    }
    // Without a reduction s is still unrounded. The base and the gross ST are each taken from it
    // and truncated separately.
    const TDecimal base = s.Corte();
    const TDecimal bruto = (s * aliquota.Fracao()).Corte();

    // The own ICMS deducted: as stored for a code that carries it; otherwise
    // what the own operation would pay at the own rate (the ST rate when none).
    const TDecimal aliquotaPropria = D(aItem.IcmsAliquota);
    TDecimal proprio;
    QString origemProprio;
    // Continuing the example: CST 10 with own rate 12% and stored ICMS 12.00 gives ST = 27.72 −
    // 12.00 = 15.72.
    if (IsIcmsProprio(simples, aItem.Cst) && aliquotaPropria.IsPositivo()) {
        proprio = D(aItem.IcmsVImposto);
        origemProprio = QStringLiteral("ICMS próprio destacado");
    } else {
        // For a code without own ICMS, or an own rate of zero, the deduction is aBase × own rate,
        // falling back to the ST rate. Using that fallback on an interstate operation also raises
        // a warning.
        const TDecimal aliquotaDeducao = aliquotaPropria.IsPositivo() ? aliquotaPropria : aliquota;
        proprio = (aBase.Valor * aliquotaDeducao.Fracao()).Corte();
        if (fExplicar) {
            origemProprio = QStringLiteral("ICMS próprio %1 × %2").arg(v(aBase.Valor), p(aliquotaDeducao));
        }
        if (!aliquotaPropria.IsPositivo() && fContexto.Destino == TDestinoOperacao::Interestadual) {
            doAvisar(campo,
                     QStringLiteral("Alíquota do ICMS próprio zerada numa operação interestadual com ST: "
                                    "a dedução usou a alíquota do ST (%1). Informe a alíquota "
                                    "interestadual (4%, 7% ou 12%) no % ICMS.")
                         .arg(p(aliquota)));
        }
    }
    TDecimal valor = (bruto - proprio).Corte();
    // A deduction larger than the gross ST clamps the result to zero.
    if (valor.IsNegativo()) {
        valor = {};
    }
    aItem.IcmsStVBase = base.ToDouble();
    aItem.IcmsStVImposto = valor.ToDouble();

    const TDecimal aliquotaFcpSt = D(aItem.FcpStAliquota);
    TDecimal fcpSt;
    // FCP ST reuses the ST base. Example: 154.00 at 2% gives 3.08.
    if (aliquotaFcpSt.IsPositivo()) {
        fcpSt = (base * aliquotaFcpSt.Fracao()).Corte();
        aItem.FcpStVBase = aItem.IcmsStVBase;
        aItem.FcpStVImposto = fcpSt.ToDouble();
    }

    if (fExplicar) {
        QString formula =
            QStringLiteral("(%1 + %2 frete + %3 seguro + %4 outros + %5 IPI − %6 desconto) × "
                           "%7 × (1 + %8 MVA)")
                .arg(v(sub), v(frete), v(seguro), v(outros), v(ipi), v(desconto), p(pctSt), p(mva));
        formula += QStringLiteral(" = ") + semReducao.Texto(4);
        QString arredondamento = kCorte;
        if (reducao.IsPositivo()) {
            formula += QStringLiteral("; − %1 de redução = %2").arg(p(reducao), v(s));
        }
        formula += QStringLiteral(" → ") + v(base);
        const QString fundamento = QStringLiteral("LC 87/96 art. 8º, II; Convênio ICMS 142/2018");
        doExplicar({QStringLiteral("ICMSST_VBASE"),
                    QStringLiteral("BC ICMS ST"),
                    QStringLiteral("Base do ICMS ST com MVA"),
                    {entrada("SUB_TOTAL", sub), entrada("VL_FRETE", frete), entrada("VL_SEGURO", seguro),
                     entrada("VL_OUTROS", outros), entrada("IPI_VIMPOSTO", ipi),
                     entrada("VL_DESCONTO", desconto), entrada("ICMSST_BASE (%)", pctSt),
                     entrada("ICMSST_MVA", mva), entrada("REDUCAO_BC_ICMS_ST", reducao)},
                    formula,
                    arredondamento,
                    fundamento,
                    aItem.IcmsStVBase});
        doExplicar({campo,
                    QStringLiteral("ICMS ST"),
                    QStringLiteral("ICMS da base ST menos o ICMS próprio"),
                    {entrada("ICMSST_VBASE", base), entrada("ICMSST_ALIQUOTA", aliquota),
                     QStringLiteral("%1 = %2").arg(origemProprio, v(proprio))},
                    QStringLiteral("%1 × %2 = %3; − %4 ICMS próprio = %5")
                        .arg(v(s), p(aliquota), v(bruto), v(proprio), v(valor)),
                    kCorte,
                    fundamento,
                    aItem.IcmsStVImposto});
        if (aliquotaFcpSt.IsPositivo()) {
            doExplicar({QStringLiteral("FCPST_VBASE"),
                        QStringLiteral("BC FCP ST"),
                        QStringLiteral("A base do ICMS ST"),
                        {entrada("ICMSST_VBASE", base)},
                        v(base) + QStringLiteral(" = ") + v(base),
                        {},
                        QStringLiteral("CF ADCT art. 82"),
                        aItem.FcpStVBase});
            doExplicar({QStringLiteral("FCPST_VIMPOSTO"),
                        QStringLiteral("FCP ST"),
                        QStringLiteral("Base do FCP ST × alíquota"),
                        {entrada("FCPST_VBASE", base), entrada("FCPST_ALIQUOTA", aliquotaFcpSt)},
                        QStringLiteral("%1 × %2 = %3").arg(v(base), p(aliquotaFcpSt), v(fcpSt)),
                        kCorte,
                        QStringLiteral("CF ADCT art. 82"),
                        aItem.FcpStVImposto});
        } else {
            // Explained as zero here as well, which replaces any earlier FCP ST explanation.
            doZerado("FCPST_VBASE", "BC FCP ST", QStringLiteral("Alíquota do FCP ST zerada"));
            doZerado("FCPST_VIMPOSTO", "FCP ST", QStringLiteral("Alíquota do FCP ST zerada"));
        }
    }
}

void TCalculoItem::doCalculaFcp(TItemCalculo& aItem, const TBase& aBase) {
    aItem.FcpVBase = aItem.FcpVImposto = 0;
    const TDecimal aliquota = D(aItem.FcpAliquota);
    QString motivo;
    bool zerado = false;
    // FCP on own ICMS applies only outside Simples and only to the regime-normal own-ICMS codes.
    // It uses the ICMS base, reduction included. Example: 1000.00 at 2% gives 20.00.
    if (fContexto.Simples || !IsIcmsProprio(false, aItem.Cst)) {
        zerado = true;
        if (fExplicar) {
            motivo =
                codigoIcms(fContexto.Simples, aItem.Cst) + QStringLiteral(" não tem FCP do ICMS próprio");
        }
    } else if (!aliquota.IsPositivo()) {
        zerado = true;
        if (fExplicar) {
            motivo = QStringLiteral("Alíquota do FCP zerada");
        }
    }
    if (zerado) {
        doZerado("FCP_VBASE", "BC FCP", motivo);
        doZerado("FCP_VIMPOSTO", "FCP", motivo);
        return;
    }
    const TDecimal valor = (aliquota.Fracao() * aBase.Valor).Corte();
    aItem.FcpVBase = aBase.Valor.ToDouble();
    aItem.FcpVImposto = valor.ToDouble();
    if (fExplicar) {
        doExplicar({QStringLiteral("FCP_VBASE"),
                    QStringLiteral("BC FCP"),
                    QStringLiteral("A base do ICMS"),
                    {},
                    aBase.Formula,
                    aBase.Arredondamento,
                    QStringLiteral("CF ADCT art. 82"),
                    aItem.FcpVBase});
        doExplicar({QStringLiteral("FCP_VIMPOSTO"),
                    QStringLiteral("FCP"),
                    QStringLiteral("Base do FCP × alíquota"),
                    {entrada("FCP_VBASE", aBase.Valor), entrada("FCP_ALIQUOTA", aliquota)},
                    QStringLiteral("%1 × %2 = %3").arg(v(aBase.Valor), p(aliquota), v(valor)),
                    kCorte,
                    QStringLiteral("CF ADCT art. 82"),
                    aItem.FcpVImposto});
    }
}

void TCalculoItem::doCalculaCredito(TItemCalculo& aItem, const TBase& aBase) {
    const QString campo = QStringLiteral("SN_VCREDITO");
    doLimparAvisos(campo);
    // Both credit fields are cleared first, so every zero case leaves them at zero.
    aItem.SnVBase = aItem.SnVCredito = 0;
    const TDecimal aliquota = D(aItem.SnAliqCredito);
    QString motivo;
    bool zerado = false;
    if (!IsCreditoSimples(fContexto.Simples, aItem.Cst)) {
        zerado = true;
        if (fExplicar) {
            motivo = codigoIcms(fContexto.Simples, aItem.Cst) +
                     QStringLiteral(" não dá crédito do Simples Nacional");
        }
    } else if (!aliquota.IsPositivo()) {
        zerado = true;
        if (fExplicar) {
            motivo = QStringLiteral("Alíquota de crédito do Simples Nacional zerada");
        }
    }
    // This warning does not depend on the result. It is raised for CSOSN 101 or 201 sold to a
    // final consumer even when the credit is computed, and cleared with the field's other warnings
    // on the next run.
    if (fContexto.Simples && fContexto.ConsumidorFinal && umDe(aItem.Cst, {"101", "201"})) {
        doAvisar(campo,
                 QStringLiteral("CSOSN %1 permite crédito ao adquirente, mas o destinatário é consumidor "
                                "final, que não aproveita crédito de ICMS (LC 123/2006 art. 23). "
                                "Confira o CSOSN (102 / 202).")
                     .arg(aItem.Cst));
    }
    if (zerado) {
        doZerado("SN_VBASE", "BC crédito SN", motivo);
        doZerado("SN_VCREDITO", "Crédito SN", motivo);
        return;
    }
    // Example: base 1000.00 at a 1.25% credit rate gives 12.50, truncated.
    const TDecimal valor = (aBase.Valor * aliquota.Fracao()).Corte();
    aItem.SnVBase = aBase.Valor.ToDouble();
    aItem.SnVCredito = valor.ToDouble();
    if (fExplicar) {
        const QString fundamento = QStringLiteral("LC 123/2006 art. 23");
        doExplicar({QStringLiteral("SN_VBASE"),
                    QStringLiteral("BC crédito SN"),
                    QStringLiteral("A base do ICMS"),
                    {},
                    aBase.Formula,
                    aBase.Arredondamento,
                    fundamento,
                    aItem.SnVBase});
        doExplicar({campo,
                    QStringLiteral("Crédito SN"),
                    QStringLiteral("Base × alíquota de crédito do Simples"),
                    {entrada("SN_VBASE", aBase.Valor), entrada("SN_ALIQCREDITO", aliquota)},
                    QStringLiteral("%1 × %2 = %3").arg(v(aBase.Valor), p(aliquota), v(valor)),
                    kCorte,
                    fundamento,
                    aItem.SnVCredito});
    }
}

namespace {

// PIS or COFINS: the same rule on their own columns.
struct TColunasContribuicao {
    const char* Nome;
    const char* CampoBase;
    const char* CampoValor;
    const char* RotuloBase;
    const char* RotuloValor;
};

} // namespace

// PIS and COFINS share this body. The references below select the matching columns of the item, so
// assigning aBase and aValor writes the item directly.
void TCalculoItem::doCalculaContribuicao(TItemCalculo& aItem, bool aCofins) {
    static const TColunasContribuicao kPis{"PIS", "PIS_VBASE", "PIS_VIMPOSTO", "BC PIS", "PIS"};
    static const TColunasContribuicao kCofins{"COFINS", "COFINS_VBASE", "COFINS_VIMPOSTO", "BC COFINS",
                                              "COFINS"};
    const TColunasContribuicao& c = aCofins ? kCofins : kPis;
    const QString& aCst = aCofins ? aItem.CofinsCst : aItem.PisCst;
    const double aAliquota = aCofins ? aItem.CofinsAliquota : aItem.PisAliquota;
    const double aPercentual = aCofins ? fPercentuais.Cofins : fPercentuais.Pis;
    double& aBase = aCofins ? aItem.CofinsVBase : aItem.PisVBase;
    double& aValor = aCofins ? aItem.CofinsVImposto : aItem.PisVImposto;
    {
        const TDecimal aliquota = D(aAliquota);
        QString motivo;
        bool zerado = false;
        // Zero cases in order: a code not taxed by rate, then a non-positive rate. Both clear base
        // and tax.
        if (!IsPisCofinsPorAliquota(aCst)) {
            zerado = true;
            if (fExplicar) {
                motivo = codigo(c.Nome, aCst) +
                         QStringLiteral(" não tem %1 por alíquota").arg(QLatin1String(c.Nome));
            }
        } else if (!aliquota.IsPositivo()) {
            zerado = true;
            if (fExplicar) {
                motivo = QStringLiteral("Alíquota do %1 zerada").arg(QLatin1String(c.Nome));
            }
        }
        if (zerado) {
            aBase = aValor = 0;
            doZerado(c.CampoBase, c.RotuloBase, motivo);
            doZerado(c.CampoValor, c.RotuloValor, motivo);
            return;
        }
        TBase base;
        // For a complementary invoice the base already in the item is used and not overwritten.
        // Otherwise doBasePisCofins builds the base and it is stored.
        if (fContexto.Finalidade == TFinalidadeNfe::Complementar) {
            base.Valor = D(aBase);
            if (fExplicar) {
                base.Formula = QStringLiteral("NF-e complementar: base informada ") + v(base.Valor);
            }
        } else {
            base = doBasePisCofins(aItem, aPercentual, c.Nome);
            aBase = base.Valor.ToDouble();
        }
        // A zero base, for example one clamped from a negative value, gives zero tax. Example:
        // base 82.00 at 1.65% is 1.353, truncated to 1.35.
        const TDecimal valor =
            base.Valor.IsPositivo() ? (aliquota.Fracao() * base.Valor).Corte() : TDecimal();
        aValor = valor.ToDouble();
        if (fExplicar) {
            doExplicar(
                {QLatin1String(c.CampoBase),
                 QString::fromUtf8(c.RotuloBase),
                 QStringLiteral("Valor da operação no % da base do produto"),
                 {entrada("% da base", percentualBase(aPercentual)), entrada("VL_FRETE", D(aItem.VlFrete)),
                  entrada("ICMS_VIMPOSTO", D(aItem.IcmsVImposto))},
                 base.Formula,
                 base.Arredondamento,
                 base.Fundamento,
                 aBase});
            doExplicar({QLatin1String(c.CampoValor),
                        QString::fromUtf8(c.RotuloValor),
                        QStringLiteral("Base × alíquota"),
                        {entrada(c.CampoBase, base.Valor), entrada("alíquota", aliquota)},
                        QStringLiteral("%1 × %2 = %3").arg(v(base.Valor), p(aliquota), v(valor)),
                        kCorte,
                        QStringLiteral("Lei 10.637/2002; Lei 10.833/2003"),
                        aValor});
        }
    }
}

void TCalculoItem::doCalculaPis(TItemCalculo& aItem) {
    doCalculaContribuicao(aItem, false);
}

void TCalculoItem::doCalculaCofins(TItemCalculo& aItem) {
    doCalculaContribuicao(aItem, true);
}

void TCalculoItem::doCalculaAproximado(TItemCalculo& aItem) {
    aItem.VAproxImposto = 0;
    const TDecimal total = D(aItem.VlTotal);
    std::optional<TAliquotasIbpt> aliquotas;
    // The IBPT table is consulted only when there is an NCM, a positive total and a table in the
    // context. If any is missing, or the NCM is not found, the amount stays zero with a matching
    // reason.
    if (!aItem.Ncm.trimmed().isEmpty() && total.IsPositivo() && fContexto.Ibpt != nullptr) {
        aliquotas = fContexto.Ibpt->Localizar(aItem.Ncm);
    }
    if (!aliquotas) {
        if (fExplicar) {
            doZerado("VAPROXI_IMPOSTO", "Tributos aproximados",
                     aItem.Ncm.trimmed().isEmpty() ? QStringLiteral("Sem NCM")
                     : !total.IsPositivo()         ? QStringLiteral("Valor total zerado")
                                           : QStringLiteral("NCM %1 fora da tabela IBPT").arg(aItem.Ncm));
        }
        return;
    }
    // Origins 0, 3, 4, 5 and 8 take the table's national federal rate and any other origin takes
    // the imported one. State and municipal rates are the same for both.
    const bool nacional =
        aItem.Origem == 0 || aItem.Origem == 3 || aItem.Origem == 4 || aItem.Origem == 5 || aItem.Origem == 8;
    const TDecimal pFederal = D(nacional ? aliquotas->Nacional : aliquotas->Importado);
    const TDecimal pEstadual = D(aliquotas->Estadual), pMunicipal = D(aliquotas->Municipal);
    // Each part is rounded on its own before the sum. Example: total 100.00 at 13.45%, 18% and 0%
    // gives 13.45 + 18.00 + 0.00 = 31.45.
    const TDecimal federal = (total * pFederal.Fracao()).Abnt();
    const TDecimal estadual = (total * pEstadual.Fracao()).Abnt();
    const TDecimal municipal = (total * pMunicipal.Fracao()).Abnt();
    const TDecimal valor = (municipal + (estadual + federal)).Abnt();
    aItem.VAproxImposto = valor.ToDouble();
    if (fExplicar) {
        doExplicar({QStringLiteral("VAPROXI_IMPOSTO"),
                    QStringLiteral("Tributos aproximados"),
                    QStringLiteral("Valor total × alíquotas da tabela IBPT (federal %1)")
                        .arg(nacional ? QStringLiteral("nacional") : QStringLiteral("importado")),
                    {entrada("VL_TOTAL", total), QStringLiteral("NCM = ") + aItem.Ncm,
                     QStringLiteral("ORIGEM = %1").arg(aItem.Origem)},
                    QStringLiteral("%1 × %2 federal = %3; × %4 estadual = %5; × %6 municipal = %7; soma = %8")
                        .arg(v(total), p(pFederal), v(federal), p(pEstadual), v(estadual), p(pMunicipal),
                             v(municipal), v(valor)),
                    kAbnt,
                    QStringLiteral("Lei 12.741/2012"),
                    aItem.VAproxImposto});
    }
}

void TCalculoItem::doCalculaRetido(TItemCalculo& aItem) {
    const TDecimal quantidade = D(aItem.Quantidade);
    // Each retained-ST total is the per-unit value times the quantity, rounded with Abnt. The
    // per-unit values are the inputs, so the totals follow any change of quantity. Example: 2.50 ×
    // 3 = 7.50.
    const auto total = [&](double aUnitario, double& aTotal, const char* aCampo, const char* aRotulo) {
        const TDecimal unitario = D(aUnitario);
        const TDecimal valor = (unitario * quantidade).Abnt();
        aTotal = valor.ToDouble();
        if (fExplicar) {
            doExplicar({QLatin1String(aCampo),
                        QString::fromUtf8(aRotulo),
                        QStringLiteral("Valor por unidade × quantidade"),
                        {entrada("por unidade", unitario), entrada("QUANTIDADE", quantidade, 3)},
                        QStringLiteral("%1 × %2 = %3").arg(v(unitario), quantidade.Texto(3), v(valor)),
                        kAbnt,
                        {},
                        aTotal});
        }
    };
    total(aItem.RetBaseUnitario, aItem.IcmsStRetVBase, "ICMSST_RETVALOR_BASE", "BC ST retido");
    total(aItem.RetRetidoUnitario, aItem.IcmsStRetRetido, "ICMSSTRET_RETIDO_ANTERIORMENTE", "ST retido");
    total(aItem.RetSubstitutoUnitario, aItem.IcmsStRetSubstituto, "ICMSSTRET_SUBSTITUTO",
          "ICMS do substituto");
}

// --- operations -----------------------------------------------------------

void TCalculoItem::doCalculaValorProduto(TItemCalculo& aItem) {
    // Runs first because the IPI base below reads the SubTotal it writes, and the approximate
    // taxes read its VlTotal.
    doCalculaSubTotal(aItem);
    // IPI first: it enters the ICMS base (when so marked) and the ST base.
    TBase baseIpi;
    const TDecimal sub = D(aItem.SubTotal), desconto = D(aItem.VlDesconto);
    const TDecimal pctIpi = percentualBase(fPercentuais.Ipi);
    // The IPI base excludes freight and other charges. Example: (100 − 10) at 100% gives 90.00,
    // truncated.
    baseIpi.Valor = ((sub - desconto) * pctIpi.Fracao()).Corte();
    if (fExplicar) {
        baseIpi.Formula = QStringLiteral("(%1 − %2 desconto) × %3 = %4")
                              .arg(v(sub), v(desconto), p(pctIpi), v(baseIpi.Valor));
        baseIpi.Arredondamento = kCorte;
        baseIpi.Fundamento =
            QStringLiteral("STF Tema 84 (RE 567.935): o desconto incondicional não integra a base");
    }
    doCalculaIpi(aItem, &baseIpi);

    // The ICMS base may include IPI. The Simples credit always uses the base without IPI, which is
    // built a second time only when the two differ.
    const TBase base = doBaseIcms(aItem, IsIpiNaBaseIcms(aItem));
    const TBase baseSemIpi = IsIpiNaBaseIcms(aItem) ? doBaseIcms(aItem, false) : base;
    doCalculaCredito(aItem, baseSemIpi);
    // ICMS must precede ST, whose deduction reads IcmsVImposto, and PIS/COFINS, whose base
    // subtracts it. FCP uses the same base as ICMS.
    doCalculaIcms(aItem, base);
    doCalculaIcmsSt(aItem, base);
    doCalculaPis(aItem);
    doCalculaCofins(aItem);
    doCalculaFcp(aItem, base);
    doCalculaAproximado(aItem);
    doCalculaRetido(aItem);
}

void TCalculoItem::doRecalculaIcmsProprio(TItemCalculo& aItem) {
    // On a return invoice this leaves ICMS and everything derived from it unchanged.
    if (fContexto.Finalidade == TFinalidadeNfe::Devolucao) {
        return;
    }
    // The own ICMS, and what is computed from it: the ST deduction, the FCP
    // and (regime normal) the PIS / COFINS bases without the ICMS.
    const TBase base = doBaseIcms(aItem, IsIpiNaBaseIcms(aItem));
    // The own ICMS is recomputed, then the steps that read it: the ST deduction, the FCP and,
    // outside Simples, the PIS/COFINS bases without the ICMS.
    doCalculaIcms(aItem, base);
    doCalculaIcmsSt(aItem, base);
    doCalculaFcp(aItem, base);
    // Under Simples the PIS/COFINS base does not subtract the ICMS, so those taxes need no
    // recalculation here.
    if (!fContexto.Simples) {
        doCalculaPis(aItem);
        doCalculaCofins(aItem);
    }
}

void TCalculoItem::doRecalculaIcmsSt(TItemCalculo& aItem) {
    if (fContexto.Finalidade == TFinalidadeNfe::Devolucao) {
        return;
    }
    // Recomputes only ST, on the current ICMS base, deducting the own ICMS already stored in the
    // item.
    doCalculaIcmsSt(aItem, doBaseIcms(aItem, IsIpiNaBaseIcms(aItem)));
}

void TCalculoItem::doRecalculaCreditoSimples(TItemCalculo& aItem) {
    // Uses the same base without IPI that the full pass uses for the credit.
    doCalculaCredito(aItem, doBaseIcms(aItem, false));
}

void TCalculoItem::doRecalculaIpi(TItemCalculo& aItem) {
    // With a null base, the IPI base already in the item is kept and only the tax is recomputed.
    doCalculaIpi(aItem, nullptr);
}

void TCalculoItem::doRecalculaPis(TItemCalculo& aItem) {
    doCalculaPis(aItem);
}

void TCalculoItem::doRecalculaCofins(TItemCalculo& aItem) {
    doCalculaCofins(aItem);
}

namespace {

bool isDifal(const TItemCalculo& aItem) {
    // Any positive DIFAL field makes the item a DIFAL item. With all four zero, both DIFAL methods
    // return without touching the item.
    return aItem.VBcUfDest > 0 || aItem.PIcmsInterPart > 0 || aItem.PIcmsInter > 0 || aItem.PIcmsUfDest > 0;
}

} // namespace

void TCalculoItem::doCalculaDifalBaseSimples(TItemCalculo& aItem) {
    if (!isDifal(aItem)) {
        return;
    }
    const TBase base = doBaseIcms(aItem, false);
    const TDecimal bcDestino = D(aItem.VBcUfDest), pDestino = D(aItem.PIcmsUfDest),
                   pInter = D(aItem.PIcmsInter), pPartilha = D(aItem.PIcmsInterPart),
                   pFcp = D(aItem.PFcpUfDest);
    // Example: destination base 1000.00 at 18% gives 180.00; origin 12% of ICMS base 1000.00 gives
    // 120.00; difference 60.00; a 100% share gives 60.00. A negative result becomes zero, and FCP
    // at 2% of the destination base gives 20.00.
    const TDecimal destino = (pDestino.Fracao() * bcDestino).Abnt();
    const TDecimal origem = pInter.Fracao() * base.Valor;
    const TDecimal diferenca = (destino - origem).Abnt();
    TDecimal valor = (pPartilha.Fracao() * diferenca).Abnt();
    if (valor.IsNegativo()) {
        valor = {};
    }
    const TDecimal fcp = (pFcp.Fracao() * bcDestino).Abnt();
    aItem.VIcmsUfDest = valor.ToDouble();
    // The origin state's share is always written as zero; the whole difference goes to the
    // destination field.
    aItem.VIcmsUfRemet = 0;
    aItem.VFcpUfDest = fcp.ToDouble();
    if (fExplicar) {
        const QString fundamento = QStringLiteral("EC 87/2015; LC 190/2022; Convênio ICMS 236/2021");
        doExplicar({QStringLiteral("V_ICMS_UF_DEST"),
                    QStringLiteral("ICMS UF destino"),
                    QStringLiteral("Diferencial de alíquotas, base única"),
                    {entrada("V_BC_UF_DEST", bcDestino), entrada("P_ICMS_UF_DEST", pDestino),
                     entrada("P_ICMS_INTER", pInter), entrada("P_ICMS_INTER_PART", pPartilha),
                     entrada("BC ICMS", base.Valor)},
                    QStringLiteral("(%1 × %2 = %3 − %4 × %5 = %6) × %7 partilha = %8")
                        .arg(v(bcDestino), p(pDestino), v(destino), v(base.Valor), p(pInter), v(diferenca),
                             p(pPartilha), v(valor)),
                    kAbnt,
                    fundamento,
                    aItem.VIcmsUfDest});
        doExplicar({QStringLiteral("V_FCP_UF_DEST"),
                    QStringLiteral("FCP UF destino"),
                    QStringLiteral("Base na UF de destino × % FCP"),
                    {entrada("V_BC_UF_DEST", bcDestino), entrada("P_FCP_UF_DEST", pFcp)},
                    QStringLiteral("%1 × %2 = %3").arg(v(bcDestino), p(pFcp), v(fcp)),
                    kAbnt,
                    QStringLiteral("CF ADCT art. 82"),
                    aItem.VFcpUfDest});
    }
}

void TCalculoItem::doCalculaDifalBaseDupla(TItemCalculo& aItem) {
    if (!isDifal(aItem)) {
        return;
    }
    const TDecimal pDestino = D(aItem.PIcmsUfDest), pInter = D(aItem.PIcmsInter), pFcp = D(aItem.PFcpUfDest);
    // The division below needs (1 − destination rate) to be positive, so a rate of 100% or more
    // throws before any item field is written.
    if (pDestino >= kCem) {
        throw EKardoException(QStringLiteral(
            "Erro [CALCULAR DIFAL]: a alíquota de ICMS da UF de destino deve ser menor que 100%."));
    }
    const TBase base = doBaseIcms(aItem, false);
    // Example: ICMS base 1000.00 at interstate 12% gives origin 120.00. (1000 − 120) ÷ (1 − 0.18)
    // = 1073.17, 18% of that is 193.17, and DIFAL = 193.17 − 120.00 = 73.17. FCP at 2% gives
    // 21.46.
    const TDecimal origem = (base.Valor * pInter.Fracao()).Abnt();
    const TDecimal base2 = ((base.Valor - origem) / (kUm - pDestino.Fracao())).Abnt();
    const TDecimal destino = (base2 * pDestino.Fracao()).Abnt();
    TDecimal valor = destino - origem;
    if (valor.IsNegativo()) {
        valor = {};
    }
    const TDecimal fcp = (pFcp.Fracao() * base2).Abnt();
    // Unlike the single-base method, this one writes the destination base itself, replacing the
    // value in V_BC_UF_DEST.
    aItem.VBcUfDest = base2.ToDouble();
    aItem.VIcmsUfDest = valor.ToDouble();
    aItem.VIcmsUfRemet = 0;
    aItem.VFcpUfDest = fcp.ToDouble();
    if (fExplicar) {
        const QString fundamento = QStringLiteral("LC 190/2022 (LC 87/96 art. 13, §1º, I e §3º); "
                                                  "Convênio ICMS 236/2021");
        doExplicar({QStringLiteral("V_BC_UF_DEST"),
                    QStringLiteral("BC UF destino"),
                    QStringLiteral("Base dupla: o ICMS de origem sai e o de destino entra por dentro"),
                    {entrada("BC ICMS", base.Valor), entrada("P_ICMS_INTER", pInter),
                     entrada("P_ICMS_UF_DEST", pDestino)},
                    QStringLiteral("(%1 − %2 × %3 = %4) ÷ (1 − %5) = %6")
                        .arg(v(base.Valor), v(base.Valor), p(pInter), v(origem), p(pDestino), v(base2)),
                    kAbnt,
                    fundamento,
                    aItem.VBcUfDest});
        doExplicar({QStringLiteral("V_ICMS_UF_DEST"),
                    QStringLiteral("ICMS UF destino"),
                    QStringLiteral("ICMS de destino sobre a base dupla menos o ICMS de origem"),
                    {entrada("V_BC_UF_DEST", base2), entrada("ICMS origem", origem)},
                    QStringLiteral("%1 × %2 = %3 − %4 origem = %5")
                        .arg(v(base2), p(pDestino), v(destino), v(origem), v(valor)),
                    kAbnt,
                    fundamento,
                    aItem.VIcmsUfDest});
        doExplicar({QStringLiteral("V_FCP_UF_DEST"),
                    QStringLiteral("FCP UF destino"),
                    QStringLiteral("Base dupla × % FCP"),
                    {entrada("V_BC_UF_DEST", base2), entrada("P_FCP_UF_DEST", pFcp)},
                    QStringLiteral("%1 × %2 = %3").arg(v(base2), p(pFcp), v(fcp)),
                    kAbnt,
                    QStringLiteral("CF ADCT art. 82"),
                    aItem.VFcpUfDest});
    }
}

void TCalculoItem::doValidarPreenchimento(const TContextoItem& aContexto, const TItemCalculo& aItem,
                                          const QString& aDescricao, const QString& aUnd, int aCfop) {
    // Checks run in a fixed order and the first failure throws, so the user sees only the first
    // missing field.
    const auto falhar = [](const char* aMensagem) { throw EKardoException(QString::fromUtf8(aMensagem)); };
    if (aDescricao.trimmed().isEmpty()) {
        falhar("Informe a DESCRICAO do Produto !");
    }
    if (aUnd.trimmed().isEmpty()) {
        falhar("Preencha o campo UND !");
    }
    if (aCfop == 0) {
        falhar("Preencha o campo CFOP !");
    }
    // Quantity and total are required only for normal and return invoices; any other purpose, such
    // as complementary, may leave them at zero.
    if (aContexto.Finalidade == TFinalidadeNfe::Normal || aContexto.Finalidade == TFinalidadeNfe::Devolucao) {
        if (aItem.Quantidade == 0) {
            falhar("Preencha o campo QUANTIDADE !");
        }
        if (aItem.VlTotal == 0) {
            falhar("Não existe VALOR TOTAL calculado !");
        }
    }
    // A negative origin means none was chosen; 0 is an accepted origin.
    if (aItem.Origem < 0) {
        falhar("Preencha o campo ORIGEM !");
    }
    if (aItem.Cst.trimmed().isEmpty()) {
        // The message names CSOSN or CST according to the regime, the same split codigoIcms uses.
        falhar(aContexto.Simples ? "Preencha o campo CSOSN !" : "Preencha o campo CST !");
    }
    if (aItem.PisCst.trimmed().isEmpty()) {
        falhar("Preencha o campo PIS !");
    }
    if (aItem.CofinsCst.trimmed().isEmpty()) {
        falhar("Preencha o campo COFINS !");
    }
    if (aItem.IpiCst.trimmed().isEmpty()) {
        falhar("Preencha o campo IPI !");
    }
}
