#pragma once

#include "data/RecordSet.h"
#include "invoices/CalculoItem.h"
#include "ui/Dialogos.h"
#include "ui/FormularioPadraoCadastro.h"

#include <QHash>
#include <QString>

#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QTabWidget;
class QTableView;
class QTextBrowser;
class TdmDados;
class TModeloRecordSet;
class TPesquisaGrade;
class TServiceProduto;

// What the invoice screen gives the item screen before showing it.
struct TDependenciasItemNfe {
    std::shared_ptr<iDialogos> Dialogos;
    TTipoNotaFiscal TipoNotaFiscal = TTipoNotaFiscal::Saida;
    TFinalidadeNfe FinalidadeNotaFiscal = TFinalidadeNfe::Normal;
    TDestinoOperacao DestinoOperacao = TDestinoOperacao::Interna;
    // The NF-e freight mode in its order: 0 on the issuer's account, 1 on the
    // recipient's account, 2 third parties, ...
    int ModalidadeFrete = 0;
    bool PermiteDesconto = false;
    bool ConsumidorFinal = false;
    QString Pedido;
    // The issuer's products; null: the data module's session and current issuer.
    std::shared_ptr<const TServiceProduto> Produtos;
};

// "PRODUTO - NOTA FISCAL ELETRÔNICA": one item of an invoice, typed over the
// current row of the invoice screen's item record set (appended or in edit
// state; the columns of TB_NFE_ITEM plus DESCRICAO and NCM_TEMP).
//
// The product is found in the search box DESCRICAO (code, description or
// GTIN) with its drop-down grid grdProduto; choosing one copies its fiscal
// profile into the item. Leaving an amount box recomputes the whole item,
// leaving a tax box its own part (TCalculoItem); the results go back into the
// row and the side panel pnlExplicacao shows how the value under the cursor
// (or with the focus) was reached, with the calculation's warnings.
//
// GRAVAR checks the item (TCalculoItem::doValidarPreenchimento), posts the
// row and closes with OK; nothing is written to the database here. Any other
// way of closing leaves the caller to cancel the row.
class TfrmNfeCadastroProduto final : public TfrmPadraoCadastro {
    Q_OBJECT
public:
    // Which part of the item a box recomputes when it is left.
    enum class TRecalculo {
        Nenhum,
        Total,
        IcmsProprio,
        Csosn900,
        IcmsSt,
        CreditoSimples,
        Ipi,
        Pis,
        Cofins,
        DifalBaseSimples,
        DifalBaseDupla
    };

    TfrmNfeCadastroProduto(TRecordSet& acdsItem, TdmDados& aDados, TDependenciasItemNfe aDependencias,
                           QWidget* aParent = nullptr);
    ~TfrmNfeCadastroProduto() override;

    // The issuer's CRT is 1 (Simples Nacional) or 4 (MEI).
    bool IsSimples() const { return fCrt == 1 || fCrt == 4; }
    // The issuer's CRT as the NF-e enumeration (CRT - 1); -1 before showing.
    int EnquadramentoEmpresa() const { return fCrt - 1; }

    void doAjustaAbaSimplesNacional();
    void doAjustaCFOP();
    void doAjustaCampoDevolucao();
    void doAjustaCampoCsosn900();
    void doAjustaCampoCreditoSimplesNacional();
    void doAjustaCampoIcmsRegimeNormal();
    void doAjustaCampoST();

    // The product of the grid's current row into the item.
    void doCarregaProduto();
    // A recomputation as leaving a box does (errors in the "ERRO" dialog).
    void doRecalcular(TRecalculo aRecalculo);
    void doCalculaValorProduto() { doRecalcular(TRecalculo::Total); }

    QTabWidget* Abas() const { return pgcItem; }
    QTableView* GradeProduto() const { return grdProduto; }
    QTextBrowser* PainelExplicacao() const { return pnlExplicacao; }
    TRecordSet& ProdutosPesquisa() { return cdsProdutosPesquisa; }
    TRecordSet& Produto() { return cdsProduto; }
    // The explanations of the last calculations, by item column.
    const QHash<QString, TExplicacao>& Explicacoes() const { return fExplicacoes; }
    const QList<TAviso>& Avisos() const { return fAvisos; }
    // Shows in the side panel how that column's value was reached.
    void doExibirExplicacao(const QString& aCampo);

protected:
    void showEvent(QShowEvent* aEvento) override;
    void keyPressEvent(QKeyEvent* aEvento) override;
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;
    void doValidar() override;
    void done(int aResultado) override;

private:
    QGridLayout* doNovaAba(const QString& aTitulo, const QString& aNome);
    QDoubleSpinBox* doNumero(QGridLayout* aGrade, const QString& aRotulo, const QString& aNome,
                             QLatin1StringView aCampo, int aDecimais, int aLinha, int aColuna,
                             TRecalculo aRecalculo, bool aSomenteLeitura = false);
    QLineEdit* doTexto(QGridLayout* aGrade, const QString& aRotulo, const QString& aNome,
                       QLatin1StringView aCampo, int aTamanho, int aLinha, int aColuna, int aColunas = 1);
    QComboBox* doLista(QGridLayout* aGrade, const QString& aRotulo, const QString& aNome,
                       QLatin1StringView aCampo, int aLinha, int aColuna, int aColunas = 1);
    QGroupBox* doGrupo(QGridLayout* aGrade, const QString& aTitulo, const QString& aNome, int aLinha,
                       int aColuna, int aColunas, QGridLayout** aGradeGrupo);
    void doMontarTopo();
    void doMontarSimples();
    void doMontarRegimeNormal();
    void doMontarGruposComuns(QGridLayout* aGrade, const QString& aSufixo, int aLinha);
    QGroupBox* doMontarSt(QGridLayout* aGrade, const QString& aSufixo, const QString& aNome, int aLinha);
    void doMontarIpi();
    void doMontarPisCofins(const QString& aTitulo, const QString& aSufixo, QLatin1StringView aCst,
                           QLatin1StringView aBase, QLatin1StringView aAliquota, QLatin1StringView aImposto);
    void doMontarAdicionais();
    void doMontarCombustivel();
    void doMontarPartilha();
    void doMontarPesquisa();

    void FormShow();
    void doCarregarListas();
    void doCarregarEmissor();
    void doCarregarProdutoDoItem();
    void doLerRetidoUnitario();
    void doRetidoInformado();

    QString Cst() const;
    TContextoItem Contexto() const;
    TPercentuaisBase Percentuais() const;
    TItemCalculo doLerItem();
    void doGravarItem(const TItemCalculo& aItem);
    // The row in edit state (a browsing row is put in edit).
    TRecordSet& Item();
    void doErro(const std::exception& aErro);
    void doExibirAvisos(QString& aHtml) const;

    TdmDados& fDados;
    TDependenciasItemNfe fDependencias;
    std::shared_ptr<const TServiceProduto> fProdutos;
    int fCrt = 0;
    double fAliquotaSn = 0;
    bool fAberto = false;
    bool fFechado = false;
    // The retained ST of earlier stages per unit, for a row without the
    // per-unit columns of TLinhaItem (stored in the row as totals).
    double fRetBaseUnitario = 0, fRetRetidoUnitario = 0, fRetSubstitutoUnitario = 0;
    QHash<QString, TExplicacao> fExplicacoes;
    QList<TAviso> fAvisos;
    QString fCampoExibido;

    TRecordSet cdsProdutosPesquisa;
    TRecordSet cdsProduto;
    TPesquisaGrade* fPesquisa = nullptr;

    QTabWidget* pgcItem = nullptr;
    QWidget* tsSimples = nullptr;
    QWidget* tsRegimeNormal = nullptr;
    QWidget* tsPartilhaICMS = nullptr;
    QLineEdit* DESCRICAO = nullptr;
    QTableView* grdProduto = nullptr;
    QComboBox* UND = nullptr;
    QComboBox* UND_TRIBUTAVEL = nullptr;
    QComboBox* CFOP = nullptr;
    QComboBox* ORIGEM_SIMPLES = nullptr;
    QComboBox* CSOSN = nullptr;
    QComboBox* ORIGEM_RN = nullptr;
    QComboBox* CST = nullptr;
    QComboBox* PIS_CST = nullptr;
    QComboBox* COFINS_CST = nullptr;
    QComboBox* IPI_CST = nullptr;
    QDoubleSpinBox* VALOR_DESCONTO = nullptr;
    QDoubleSpinBox* VALOR_ICMS = nullptr;
    QDoubleSpinBox* VALOR_ST_RN = nullptr;
    QDoubleSpinBox* VALOR_ST = nullptr;
    QDoubleSpinBox* VALOR_ICMS_SIMPLES = nullptr;
    QDoubleSpinBox* IPI_VBASE = nullptr;
    QCheckBox* INCIDENCIA_IPI_ICMS = nullptr;
    QGroupBox* grbST_SIMPLES = nullptr;
    QGroupBox* grbCreditoSimplesNacional = nullptr;
    QGroupBox* grbCsosn900 = nullptr;
    QGroupBox* grbICMS_PROPRIO = nullptr;
    QGroupBox* grbST_RN = nullptr;
    QGroupBox* grbIpiDevolucao = nullptr;
    QTextBrowser* pnlExplicacao = nullptr;
};
