#pragma once

#include "core/Decimal.h"
#include "data/IbptMemoria.h"

#include <QList>
#include <QString>
#include <QStringList>

// The tax calculation of one invoice item: amounts, bases and taxes, each
// with the explanation of how it was reached. Widget-free; the item screen,
// the invoice screen (recomputing its items) and kardo-admin run the same code.
//
// Amounts are decimals with 2 places (unit price 4, quantity 3); the
// calculation works on exact decimals internally and gives doubles back.

enum class TFinalidadeNfe { Normal, Complementar, Ajuste, Devolucao };
enum class TDestinoOperacao { Interna, Interestadual, Exterior };
enum class TTipoNotaFiscal { Entrada, Saida };

// What the calculation needs from the invoice and the issuer.
struct TContextoItem {
    bool Simples = false; // the issuer's CRT is 1 (Simples Nacional) or 4 (MEI)
    TTipoNotaFiscal Tipo = TTipoNotaFiscal::Saida;
    TFinalidadeNfe Finalidade = TFinalidadeNfe::Normal;
    TDestinoOperacao Destino = TDestinoOperacao::Interna;
    bool FreteDestinatario = false;     // freight on the recipient's account
    bool ConsumidorFinal = false;       // the recipient is a final consumer
    const TIbptMemoria* Ibpt = nullptr; // the in-memory IBPT table; null: no approximate tax
};

// The chosen product's percentage-of-base columns (0 counts as 100, except
// ICMSST_BASE, where 0 means no ST). Kept while the item is edited.
struct TPercentuaisBase {
    double Icms = 0;   // ICMS_BASE
    double IcmsSt = 0; // ICMSST_BASE
    double Pis = 0;    // PIS_BASE
    double Cofins = 0; // COFINS_BASE
    double Ipi = 0;    // IPI_BASE
};

// One item as the calculation reads and writes it: the columns of
// TB_NFE_ITEM with the same names (see TLinhaItem for the row), plus the
// product's NCM and the per-unit retained ST amounts.
struct TItemCalculo {
    // Typed or copied from the product.
    double Quantidade = 0, VlUnitario = 0, VlDesconto = 0, VlFrete = 0, VlSeguro = 0, VlOutros = 0;
    QString Cst;     // CST (regime normal) or CSOSN (Simples)
    int Origem = -1; // 0..8; -1: not chosen
    QString PisCst, CofinsCst, IpiCst;
    QString Ncm; // NCM_TEMP
    double IcmsAliquota = 0, ReducaoBcIcms = 0, AliquotaIcmsDiferimento = 0;
    double IcmsStAliquota = 0, IcmsStMva = 0, ReducaoBcIcmsSt = 0;
    double FcpAliquota = 0, FcpStAliquota = 0; // FCP_ALIQUOTA, FCPST_ALIQUOTA
    double SnAliqCredito = 0;
    double PisAliquota = 0, CofinsAliquota = 0, IpiAliquota = 0;
    bool IncideIpiNoIcms = false;
    // Retained ST of earlier stages, per unit (stored as totals = per unit × quantity).
    double RetBaseUnitario = 0, RetRetidoUnitario = 0, RetSubstitutoUnitario = 0, IcmsStRetAliquota = 0;
    // Interstate sale to a final consumer (DIFAL).
    // VBcUfDest is typed for the single base; the double base writes the base
    // it was computed on there.
    double VBcUfDest = 0, PIcmsUfDest = 0, PIcmsInter = 0, PIcmsInterPart = 0, PFcpUfDest = 0;

    // Computed (bases also typed for a complementar invoice).
    double SubTotal = 0, VlTotal = 0;
    double IcmsVBase = 0, IcmsVImposto = 0, VImpostoIcmsDiferimento = 0;
    double IcmsStVBase = 0, IcmsStVImposto = 0;
    double FcpVBase = 0, FcpVImposto = 0, FcpStVBase = 0, FcpStVImposto = 0;
    double SnVBase = 0, SnVCredito = 0;
    double IpiVBase = 0, IpiVImposto = 0;
    double PisVBase = 0, PisVImposto = 0, CofinsVBase = 0, CofinsVImposto = 0;
    double VIcmsUfDest = 0, VIcmsUfRemet = 0, VFcpUfDest = 0;
    double IcmsStRetVBase = 0, IcmsStRetRetido = 0, IcmsStRetSubstituto = 0;
    double VAproxImposto = 0;
};

// How one value was reached, as data: shown for the field under the cursor,
// printed by kardo-admin; it never changes a value.
struct TExplicacao {
    QString Campo;        // the item column, e.g. "ICMSST_VBASE"
    QString Rotulo;       // e.g. "BC ICMS ST"
    QString Regra;        // the rule in words, e.g. "Base do ICMS ST com MVA"
    QStringList Entradas; // "name = value" of every input
    QString
        Formula; // with the numbers, e.g. "(100,00 + 10,00 IPI + 0,00 frete) × (1 + 40,00 % MVA) = 154,00"
    QString Arredondamento; // "ABNT NBR 5891", "truncado em 2 casas", or empty
    QString Fundamento;     // legal reference, when one applies
    double Valor = 0;
    QString Texto() const; // one line: "BC ICMS ST = (...) = 154,00 [ABNT NBR 5891] (LC 87/96 art. 8º, II)"
};

// A warning that does not stop the save.
struct TAviso {
    QString Campo;
    QString Mensagem;
};

class TCalculoItem {
public:
    TCalculoItem(TContextoItem aContexto, TPercentuaisBase aPercentuais);

    // With explanations (the item screen, kardo-admin); without, for speed (a
    // whole invoice recomputed). Values are the same either way.
    void DefinirExplicar(bool aExplicar);

    // Full recomputation (leaving quantity, unit price, discount, insurance,
    // freight or other charges).
    void doCalculaValorProduto(TItemCalculo& aItem);

    // Partial recomputations, on leaving a tax box.
    void doRecalculaIcmsProprio(TItemCalculo& aItem);    // ICMS own group (also CSOSN 900)
    void doRecalculaIcmsSt(TItemCalculo& aItem);         // either ST group
    void doRecalculaCreditoSimples(TItemCalculo& aItem); // Simples credit
    void doRecalculaIpi(TItemCalculo& aItem);            // with the IPI base as typed
    void doRecalculaPis(TItemCalculo& aItem);
    void doRecalculaCofins(TItemCalculo& aItem);
    void doCalculaDifalBaseSimples(TItemCalculo& aItem);
    void doCalculaDifalBaseDupla(TItemCalculo& aItem);

    // The checks of the save, in order, each raising its message ("Informe a
    // DESCRICAO do Produto !", "Preencha o campo UND !", ...).
    static void doValidarPreenchimento(const TContextoItem& aContexto, const TItemCalculo& aItem,
                                       const QString& aDescricao, const QString& aUnd, int aCfop);

    // The explanations of the last calculation, by item column (empty
    // without DefinirExplicar(true)), and its warnings.
    const QList<TExplicacao>& Explicacoes() const;
    const TExplicacao* Explicacao(const QString& aCampo) const;
    const QList<TAviso>& Avisos() const;

    // Whether the code of the item carries each group (CST for a regime-normal
    // issuer, CSOSN for a Simples one; IPI, PIS and COFINS by their CSTs).
    // A tax whose group the code does not carry is zero.
    static bool IsIcmsProprio(bool aSimples, const QString& aCst);
    static bool IsIcmsSt(bool aSimples, const QString& aCst);
    static bool IsCreditoSimples(bool aSimples, const QString& aCst);
    static bool IsIpiTributado(const QString& aIpiCst);
    static bool IsPisCofinsPorAliquota(const QString& aCst); // PIS and COFINS share the CST table

private:
    // A base with how it was reached (Formula and Arredondamento filled only
    // while explaining).
    struct TBase {
        TDecimal Valor;
        QString Formula;
        QString Arredondamento;
        QString Fundamento;
    };

    TBase doBaseIcms(const TItemCalculo& aItem, bool aComIpi) const;
    TBase doBasePisCofins(const TItemCalculo& aItem, double aPercentual, const char* aRotulo) const;
    void doCalculaSubTotal(TItemCalculo& aItem);
    void doCalculaIpi(TItemCalculo& aItem, const TBase* aBase); // null: the base as typed
    void doCalculaIcms(TItemCalculo& aItem, const TBase& aBase);
    void doCalculaIcmsSt(TItemCalculo& aItem, const TBase& aBase);
    void doCalculaFcp(TItemCalculo& aItem, const TBase& aBase);
    void doCalculaCredito(TItemCalculo& aItem, const TBase& aBase);
    void doCalculaContribuicao(TItemCalculo& aItem, bool aCofins); // PIS or COFINS
    void doCalculaPis(TItemCalculo& aItem);
    void doCalculaCofins(TItemCalculo& aItem);
    void doCalculaAproximado(TItemCalculo& aItem);
    void doCalculaRetido(TItemCalculo& aItem);
    bool IsIpiNaBaseIcms(const TItemCalculo& aItem) const;

    void doExplicar(TExplicacao aExplicacao);
    void doZerado(const char* aCampo, const char* aRotulo, const QString& aMotivo);
    void doAvisar(const QString& aCampo, const QString& aMensagem);
    void doLimparAvisos(const QString& aCampo);

    TContextoItem fContexto;
    TPercentuaisBase fPercentuais;
    bool fExplicar = false;
    QList<TExplicacao> fExplicacoes;
    QList<TAviso> fAvisos;
};
