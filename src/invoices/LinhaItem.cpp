/*
 * Moves one item between a record set row and the TItemCalculo that the calculation works on.
 * doLer looks up every input and every stored result by column name, matching case-insensitively;
 * a column the record set lacks reads as 0 or empty. doGravar writes back only the computed
 * columns and the per-unit retained ST amounts, and it skips any column FindField does not find. A
 * caller reads with doLer, runs TCalculoItem on the struct, then writes with doGravar. The
 * per-unit retained ST amounts are taken from their own columns or worked out from the stored
 * totals.
 */
#include "invoices/LinhaItem.h"

#include "core/Decimal.h"
#include "schema/tabelas/TabelaNfeItem.h"

namespace TB = TB_NFE_ITEM;

namespace {

// The column of that name, or null (FindField is for a changeable record set).
const TCampo* campo(const TRecordSet& aCDS, const QString& aNome) {
    // The scan runs over every column in order, and the first name that matches regardless of case
    // wins.
    for (int i = 0; i < aCDS.QuantidadeCampos(); ++i) {
        if (aCDS.Campo(i).Nome().compare(aNome, Qt::CaseInsensitive) == 0) {
            return &aCDS.Campo(i);
        }
    }
    // Because of this null, numero gives 0.0 and texto gives an empty string for a column the
    // record set does not have.
    return nullptr;
}

double numero(const TRecordSet& aCDS, const QString& aNome) {
    const TCampo* c = campo(aCDS, aNome);
    return c != nullptr ? c->AsFloat() : 0.0;
}

QString texto(const TRecordSet& aCDS, const QString& aNome) {
    const TCampo* c = campo(aCDS, aNome);
    // Trimming lets a CST stored with padding spaces reach the calculation's code checks as the
    // bare code.
    return c != nullptr ? c->AsString().trimmed() : QString();
}

// The per-unit amount: its own column when the row has it filled; else the
// stored total ÷ the quantity it was stored with (the values as loaded, when
// the row came from the database, so a quantity typed since does not count),
// else the current total ÷ the current quantity.
double porUnidade(const TRecordSet& aCDS, const QString& aColunaUnitario, const QString& aColunaTotal) {
    const TCampo* unitario = campo(aCDS, aColunaUnitario);
    // A filled unit column wins even when it holds 0; only a null one falls through to the total.
    if (unitario != nullptr && !unitario->IsNulo()) {
        return unitario->AsFloat();
    }
    const TCampo* total = campo(aCDS, aColunaTotal);
    const TCampo* quantidade = campo(aCDS, TB::QUANTIDADE);
    if (total == nullptr || quantidade == nullptr) {
        // If either the total or the QUANTIDADE column is missing, the per-unit amount is 0.
        return 0;
    }
    double vTotal = total->AsFloat();
    double vQuantidade = quantidade->AsFloat();
    const QVariant totalAntigo = total->ValorAntigo();
    const QVariant quantidadeAntiga = quantidade->ValorAntigo();
    // The loaded values are used only when both are non-null. Example: a row loaded with a total
    // of 30,00 and a quantity of 3, whose quantity is then typed as 5, gives 30 ÷ 3 = 10,00 per
    // unit rather than 6,00.
    if (!totalAntigo.isNull() && !quantidadeAntiga.isNull()) {
        vTotal = totalAntigo.toDouble();
        vQuantidade = quantidadeAntiga.toDouble();
    }
    // A zero quantity returns the total itself, which avoids dividing by zero; a zero total
    // returns 0.
    if (vQuantidade == 0 || vTotal == 0) {
        return vTotal;
    }
    // The division is done on TDecimal values and only the quotient is turned back into a double.
    return (TDecimal::DeDouble(vTotal) / TDecimal::DeDouble(vQuantidade)).ToDouble();
}

void gravar(TRecordSet& aCDS, const QString& aNome, const QVariant& aValor) {
    // The lookup uses the changeable record set's FindField, so a column it does not find is
    // skipped without any error.
    if (TCampo* c = aCDS.FindField(aNome)) {
        c->DefinirValor(aValor);
    }
}

} // namespace

TItemCalculo TLinhaItem::doLer(const TRecordSet& aCDS) {
    TItemCalculo i;
    i.Quantidade = numero(aCDS, TB::QUANTIDADE);
    i.VlUnitario = numero(aCDS, TB::VL_UNITARIO);
    i.VlDesconto = numero(aCDS, TB::VL_DESCONTO);
    i.VlFrete = numero(aCDS, TB::VL_FRETE);
    i.VlSeguro = numero(aCDS, TB::VL_SEGURO);
    i.VlOutros = numero(aCDS, TB::VL_OUTROS);
    i.Cst = texto(aCDS, TB::CST);
    const QString origem = texto(aCDS, TB::ORIGEM);
    bool ok = false;
    const int o = origem.toInt(&ok);
    // A non-numeric value or one outside 0..8, such as "9" or an empty string, becomes -1, meaning
    // not chosen.
    i.Origem = ok && o >= 0 && o <= 8 ? o : -1;
    i.PisCst = texto(aCDS, TB::PIS_CST);
    i.CofinsCst = texto(aCDS, TB::COFINS_CST);
    i.IpiCst = texto(aCDS, TB::IPI_CST);
    i.Ncm = texto(aCDS, NcmTemp);
    i.IcmsAliquota = numero(aCDS, TB::ICMS_ALIQUOTA);
    i.ReducaoBcIcms = numero(aCDS, TB::REDUCAO_BC_ICMS);
    i.AliquotaIcmsDiferimento = numero(aCDS, TB::ALIQUOTA_ICMS_DIFERIMENTO);
    i.IcmsStAliquota = numero(aCDS, TB::ICMSST_ALIQUOTA);
    i.IcmsStMva = numero(aCDS, TB::ICMSST_MVA);
    i.ReducaoBcIcmsSt = numero(aCDS, TB::REDUCAO_BC_ICMS_ST);
    i.FcpAliquota = numero(aCDS, TB::FCP_ALIQUOTA);
    i.FcpStAliquota = numero(aCDS, TB::FCPST_ALIQUOTA);
    i.SnAliqCredito = numero(aCDS, TB::SN_ALIQCREDITO);
    i.PisAliquota = numero(aCDS, TB::PIS_ALIQUOTA);
    i.CofinsAliquota = numero(aCDS, TB::COFINS_ALIQUOTA);
    i.IpiAliquota = numero(aCDS, TB::IPI_ALIQUOTA);
    // Only a stored value of exactly 1 counts as true; 0, 2 or a null value (read as 0) all give
    // false.
    i.IncideIpiNoIcms = numero(aCDS, TB::INCIDE_IPI_NO_ICMS) == 1;
    // Each of the three per-unit amounts falls back to its stored total column when its own column
    // is null or absent.
    i.RetBaseUnitario = porUnidade(aCDS, RetBaseUnitario, TB::ICMSST_RETVALOR_BASE);
    i.RetRetidoUnitario = porUnidade(aCDS, RetRetidoUnitario, TB::ICMSSTRET_RETIDO_ANTERIORMENTE);
    i.RetSubstitutoUnitario = porUnidade(aCDS, RetSubstitutoUnitario, TB::ICMSSTRET_SUBSTITUTO);
    i.IcmsStRetAliquota = numero(aCDS, TB::ICMSSTRET_ALIQUOTA);
    i.VBcUfDest = numero(aCDS, TB::V_BC_UF_DEST);
    i.PIcmsUfDest = numero(aCDS, TB::P_ICMS_UF_DEST);
    i.PIcmsInter = numero(aCDS, TB::P_ICMS_INTER);
    i.PIcmsInterPart = numero(aCDS, TB::P_ICMS_INTER_PART);
    i.PFcpUfDest = numero(aCDS, TB::P_FCP_UF_DEST);

    // The computed values are read too, so a partial recalculation, or a complementar invoice with
    // typed bases, starts from what is stored.
    i.SubTotal = numero(aCDS, TB::SUB_TOTAL);
    i.VlTotal = numero(aCDS, TB::VL_TOTAL);
    i.IcmsVBase = numero(aCDS, TB::ICMS_VBASE);
    i.IcmsVImposto = numero(aCDS, TB::ICMS_VIMPOSTO);
    i.VImpostoIcmsDiferimento = numero(aCDS, TB::VIMPOSTO_ICMS_DIFERIMENTO);
    i.IcmsStVBase = numero(aCDS, TB::ICMSST_VBASE);
    i.IcmsStVImposto = numero(aCDS, TB::ICMSST_VIMPOSTO);
    i.FcpVBase = numero(aCDS, TB::FCP_VBASE);
    i.FcpVImposto = numero(aCDS, TB::FCP_VIMPOSTO);
    i.FcpStVBase = numero(aCDS, TB::FCPST_VBASE);
    i.FcpStVImposto = numero(aCDS, TB::FCPST_VIMPOSTO);
    i.SnVBase = numero(aCDS, TB::SN_VBASE);
    i.SnVCredito = numero(aCDS, TB::SN_VCREDITO);
    i.IpiVBase = numero(aCDS, TB::IPI_VBASE);
    i.IpiVImposto = numero(aCDS, TB::IPI_VIMPOSTO);
    i.PisVBase = numero(aCDS, TB::PIS_VBASE);
    i.PisVImposto = numero(aCDS, TB::PIS_VIMPOSTO);
    i.CofinsVBase = numero(aCDS, TB::COFINS_VBASE);
    i.CofinsVImposto = numero(aCDS, TB::COFINS_VIMPOSTO);
    i.VIcmsUfDest = numero(aCDS, TB::V_ICMS_UF_DEST);
    i.VIcmsUfRemet = numero(aCDS, TB::V_ICMS_UF_REMET);
    i.VFcpUfDest = numero(aCDS, TB::V_FCP_UF_DEST);
    i.IcmsStRetVBase = numero(aCDS, TB::ICMSST_RETVALOR_BASE);
    i.IcmsStRetRetido = numero(aCDS, TB::ICMSSTRET_RETIDO_ANTERIORMENTE);
    i.IcmsStRetSubstituto = numero(aCDS, TB::ICMSSTRET_SUBSTITUTO);
    i.VAproxImposto = numero(aCDS, TB::VAPROXI_IMPOSTO);
    return i;
}

// None of the typed input columns are written back, only the calculated ones and the three
// per-unit retained amounts.
void TLinhaItem::doGravar(const TItemCalculo& aItem, TRecordSet& aCDS) {
    const std::pair<QString, double> valores[] = {
        {TB::SUB_TOTAL, aItem.SubTotal},
        {TB::VL_TOTAL, aItem.VlTotal},
        {TB::ICMS_VBASE, aItem.IcmsVBase},
        {TB::ICMS_VIMPOSTO, aItem.IcmsVImposto},
        {TB::VIMPOSTO_ICMS_DIFERIMENTO, aItem.VImpostoIcmsDiferimento},
        {TB::ICMSST_VBASE, aItem.IcmsStVBase},
        {TB::ICMSST_VIMPOSTO, aItem.IcmsStVImposto},
        {TB::FCP_VBASE, aItem.FcpVBase},
        {TB::FCP_VIMPOSTO, aItem.FcpVImposto},
        {TB::FCPST_VBASE, aItem.FcpStVBase},
        {TB::FCPST_VIMPOSTO, aItem.FcpStVImposto},
        {TB::SN_VBASE, aItem.SnVBase},
        {TB::SN_VCREDITO, aItem.SnVCredito},
        {TB::IPI_VBASE, aItem.IpiVBase},
        {TB::IPI_VIMPOSTO, aItem.IpiVImposto},
        {TB::PIS_VBASE, aItem.PisVBase},
        {TB::PIS_VIMPOSTO, aItem.PisVImposto},
        {TB::COFINS_VBASE, aItem.CofinsVBase},
        {TB::COFINS_VIMPOSTO, aItem.CofinsVImposto},
        {TB::V_BC_UF_DEST, aItem.VBcUfDest},
        {TB::V_ICMS_UF_DEST, aItem.VIcmsUfDest},
        {TB::V_ICMS_UF_REMET, aItem.VIcmsUfRemet},
        {TB::V_FCP_UF_DEST, aItem.VFcpUfDest},
        {TB::ICMSST_RETVALOR_BASE, aItem.IcmsStRetVBase},
        {TB::ICMSSTRET_RETIDO_ANTERIORMENTE, aItem.IcmsStRetRetido},
        {TB::ICMSSTRET_SUBSTITUTO, aItem.IcmsStRetSubstituto},
        {TB::VAPROXI_IMPOSTO, aItem.VAproxImposto},
        {RetBaseUnitario, aItem.RetBaseUnitario},
        {RetRetidoUnitario, aItem.RetRetidoUnitario},
        {RetSubstitutoUnitario, aItem.RetSubstitutoUnitario},
    };
    // The columns are written in the order of the array, each one through gravar.
    for (const auto& [nome, valor] : valores) {
        gravar(aCDS, nome, valor);
    }
}
