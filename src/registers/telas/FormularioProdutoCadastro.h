#pragma once

#include "ui/FormularioPadraoCadastro.h"

#include <QStringList>

class QComboBox;
class QGridLayout;
class QDoubleSpinBox;
class QTabWidget;
class TdmDados;

// "PRODUTO": the product register over the consult screen's current row.
// The header (codes, GTIN, description, price, NCM, EXTIPI, CEST, units,
// taxable quantity, "Empresa Emissora") and the tabs "ICMS", "CFOP", "PIS",
// "COFINS", "IPI", "Combustível" and "Info. Produto". When it opens it reloads
// the data module's code lists (units, origins, CSTs of PIS, COFINS and IPI,
// and the CST/CSOSN list of the current issuer's regime), selects the stored
// modality indexes (the defaults where none is stored) and the
// current issuer, which can be changed only when the screen was opened by
// "Duplicar". GRAVAR checks, in order: the manufacturer's CNPJ of a product
// outside the relevant scale, the GTIN, the description, the NCM (2 or 8
// characters), the CEST (7 or none), the taxable quantity, the origin and the
// CST/CSOSN; then writes the modality indexes and, for a new row, the chosen
// issuer, and saves through the product service (no duplicate check here).
class TfrmProdutoCadastro final : public TfrmPadraoCadastro {
    Q_OBJECT
public:
    static inline const QStringList ModalidadesIcms{
        QStringLiteral("dbiMargemValorAgregado"), QStringLiteral("dbiPauta"),
        QStringLiteral("dbiPrecoTabelado"), QStringLiteral("dbiValorOperacao"), QStringLiteral("dbiNenhum")};
    static inline const QStringList ModalidadesIcmsSt{
        QStringLiteral("dbisPrecoTabelado"),       QStringLiteral("dbisListaNegativa"),
        QStringLiteral("dbisListaPositiva"),       QStringLiteral("dbisListaNeutra"),
        QStringLiteral("dbisMargemValorAgregado"), QStringLiteral("dbisPauta"),
        QStringLiteral("dbisValordaOperacao")};

    // aDuplicar: opened by "Duplicar" (the issuer list is enabled).
    TfrmProdutoCadastro(TRecordSet& aRegistro, std::shared_ptr<iDialogos> aDialogos,
                        iGravacaoCadastroPtr aGravacao, TdmDados& aDados, bool aDuplicar = false,
                        QWidget* aParent = nullptr);

    QTabWidget* Abas() const { return pgcProduto; }
    QComboBox* Emissores() const { return cmbEmpresaEmissora; }

protected:
    void showEvent(QShowEvent* aEvento) override;
    void doValoresCalculados() override;

private:
    QLineEdit* doTexto(QGridLayout* aGrade, const QString& aRotulo, const QString& aNome,
                       QLatin1StringView aCampo, int aTamanho, int aLinha, int aColuna, int aColunas = 1,
                       TCaixaTexto aCaixa = TCaixaTexto::Livre);
    QDoubleSpinBox* doNumero(QGridLayout* aGrade, const QString& aRotulo, const QString& aNome,
                             QLatin1StringView aCampo, int aDecimais, int aLinha, int aColuna);
    QComboBox* doLista(QGridLayout* aGrade, const QString& aRotulo, const QString& aNome,
                       QLatin1StringView aCampo, int aLinha, int aColuna, int aColunas = 1);
    QGridLayout* doNovaAba(const QString& aTitulo, const QString& aNome);
    void doMontarCabecalho();
    void doMontarIcms();
    void doMontarCfop();
    void doMontarPisCofins(const QString& aTitulo, const QString& aSufixo, QLatin1StringView aCst,
                           QLatin1StringView aBase, QLatin1StringView aAliquota,
                           QLatin1StringView aAliquotaSt);
    void doMontarIpi();
    void doMontarCombustivel();
    void doMontarInfo();
    void doMontarValidacoes();
    void doCarregarListas();
    void doSelecionarModalidades();

    TdmDados& fDados;
    bool fDuplicar = false;
    bool fAberto = false;

    QTabWidget* pgcProduto = nullptr;
    QComboBox* cmbEmpresaEmissora = nullptr;
    QComboBox* cmbEscala = nullptr;
    QComboBox* cmbUnd = nullptr;
    QComboBox* cmbUndTributavel = nullptr;
    QComboBox* cmbOrigem = nullptr;
    QComboBox* cmbCst = nullptr;
    QComboBox* cmbModalidadeIcms = nullptr;
    QComboBox* cmbModalidadeIcmsSt = nullptr;
    QComboBox* cmbCstPis = nullptr;
    QComboBox* cmbCstCofins = nullptr;
    QComboBox* cmbCstIpi = nullptr;
    QLineEdit* edtCnpjFabricante = nullptr;
    QLineEdit* edtGtin = nullptr;
    QLineEdit* edtDescricao = nullptr;
    QLineEdit* edtNcm = nullptr;
    QLineEdit* edtCest = nullptr;
    QDoubleSpinBox* edtQuantidadeTributavel = nullptr;
};
