#pragma once

#include "registers/ServiceCadastro.h"

#include <QString>

#include <functional>

struct TNFe;
struct TResumoImportacao;

// Products (TB_PRODUTO) of ONE issuer, the one given at construction (the
// screens give the data module's current issuer, a command-line tool the
// issuer it was asked for), numbered highest + 1 over the whole table.
// The search keeps that issuer's rows whose DESCRICAO contains the text, or
// CODIGO contains its first 10 characters, or GTIN its first 14 (every row of
// the issuer for an empty text), ordered by DESCRICAO; ID_PRODUTO gets the
// key mark and the columns their display formats ("000000" for the key,
// "##,##0.00" for the price, "##0.000" for the taxable quantity, "##0.0000"
// for the ad rem rate, "0.00" for every other rate and percentage).
// Deleting a product used by an invoice item is refused by the database
// ("Este produto possui NF-e e não pode ser excluído.").
class TServiceProduto final : public TServiceCadastro {
public:
    static inline const QString SemGtin = QStringLiteral("SEM GTIN");
    static constexpr int kLimiteAutoComplete = 20;
    // Index defaults of MODALIDADE_ICMS ("dbiValorOperacao") and
    // MODALIDADE_ICMS_ST ("dbisValordaOperacao").
    static constexpr int kModalidadeIcmsPadrao = 3;
    static constexpr int kModalidadeIcmsStPadrao = 6;

    TServiceProduto(TSessaoBancoPtr aSessao, int aIdEmpresa);

    int IdEmpresa() const { return fIdEmpresa; }

    // Every column of one product, formatted as the search.
    void doConsultarPorId(int aId, TRecordSet& aCDS) const;
    // For the invoice item screen: ID_PRODUTO, DESCRICAO, GTIN, VL_UNITARIO of
    // the issuer's products matching as the search does, ordered by
    // DESCRICAO, at most kLimiteAutoComplete rows.
    void doPesquisaAutoComplete(const QString& aTermo, TRecordSet& aCDS) const;

    // The issuer has a product with exactly this CODIGO (false for "").
    bool IsCodigoJaExiste(const QString& aCodigo) const;
    // ... exactly this GTIN (false for "" and for "SEM GTIN").
    bool IsGtinJaExiste(const QString& aGtin) const;
    // ... whose upper-cased DESCRICAO equals the upper-cased text (false for "").
    bool IsDescricaoJaExiste(const QString& aDescricao) const;

    // "SEM GTIN", or a GTIN-8, -12, -13 or -14 of digits only with the right
    // GS1 check digit and a prefix of a GS1 member organisation.
    static bool IsGtinValido(const QString& aGtin);

    // The defaults of a new product row: origin "0", PIS and COFINS CST "49",
    // IPI CST "53", units "UN", factor 1, "SEM GTIN", "NENHUM", the two
    // modality indexes, and 0 for the price and every rate and percentage.
    static void doPreencherPadroes(TRecordSet& aCDS);

    // Records the items of an NF-e as products of the issuer, in order; before
    // each, aProgressoItem(position from 1, number of items). An item whose
    // GTIN, code or description (checked in this order) the issuer already
    // has counts as a duplicate and changes nothing ("SEM GTIN" and an empty
    // GTIN never match); any other is inserted and counted. A failure raises
    // and leaves the rest of the document unrecorded (the items inserted
    // before stay).
    void doGravarProdutosXml(const TNFe& aNFe, TResumoImportacao& aResumo,
                             const std::function<void(int, int)>& aProgressoItem = {}) const;

protected:
    void doAposConsultar(TRecordSet& aCDS) const override;

private:
    // The issuer has a row whose aColuna (upper-cased when aMaiusculas) is aValor.
    bool IsExiste(const QString& aColuna, const QString& aValor, bool aMaiusculas) const;

    int fIdEmpresa;
};
