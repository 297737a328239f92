#pragma once

#include "data/RecordSet.h"
#include "invoices/CadastroNfe.h"
#include "invoices/telas/FormularioNfeCadastroProduto.h"
#include "ui/Dialogos.h"
#include "ui/FormularioPadraoCadastro.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class TdmDados;
class TModeloRecordSet;
class TPesquisaGrade;
class TServiceCliente;

// What the invoice screen is given.
struct TDependenciasNfe {
    std::shared_ptr<iDialogos> Dialogos;
    // Shows the item screen over the current row of the item record set
    // (appended or in edit state); true when the operator confirmed it.
    // Empty: the item screen, modal.
    using TEditarItem = std::function<bool(TRecordSet& acdsItem, TdmDados& aDados,
                                           const TDependenciasItemNfe& aItem, QWidget* aPai)>;
    TEditarItem EditarItem;
    // The customer search; null: the current issuer's customers.
    std::shared_ptr<const TServiceCliente> Clientes;
};

// "NOTA FISCAL ELETRÔNICA": a new invoice, or one still being typed, over
// the current row of the invoice list's record set (appended or in edit
// state). The header is typed here, the items on the item screen; totals
// follow the items. GRAVAR writes header and items in one transaction
// (TCadastroNfe) and closes with OK; closing otherwise leaves the database
// as it was.
//
// Keyboard: Enter moves on as Tab does; in the customer box Down or Enter
// goes into its list, Esc leaves it; F2 or Insert adds an item, Enter on the
// item grid edits it and Delete removes it; Ctrl+S saves; Esc closes.
class TfrmNfeCadastro final : public TfrmPadraoCadastro {
    Q_OBJECT
public:
    TfrmNfeCadastro(TRecordSet& aCabecalho, TdmDados& aDados, TDependenciasNfe aDependencias,
                    QWidget* aParent = nullptr);
    ~TfrmNfeCadastro() override;

    TCadastroNfe& Cadastro() { return *fCadastro; }
    // The outcome of the last successful GRAVAR.
    const std::optional<TNfeGravada>& Gravada() const { return fGravada; }

    void doCarregaLookups();
    void doCarregaItensNfe();
    void doCarregaCliente();
    void doCalculaTotalItens(bool aRecalculaDesconto);
    void doZerarDescontoItens();

    void doAdicionarItem();
    void doEditarItem();
    void doExcluirItem();

    QTabWidget* Abas() const { return pgcNfe; }
    QTableView* GradeItens() const { return grdItens; }
    QTableView* GradeCliente() const { return grdCliente; }
    QLineEdit* CaixaCliente() const { return CLIENTE; }
    QLabel* TotalNfe() const { return lblTotalNfe; }
    TRecordSet& Clientes() { return cdsCliente; }

protected:
    void showEvent(QShowEvent* aEvento) override;
    void keyPressEvent(QKeyEvent* aEvento) override;
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;
    void doValidar() override;
    void doValoresCalculados() override;
    void doRegistroGravado() override;

private:
    QGridLayout* doNovaAba(const QString& aTitulo, const QString& aNome);
    void doMontarCabecalho();
    void doMontarProdutos();
    void doMontarTransportadora();
    void doMontarInformacoes();
    void doMontarReferenciadas();
    void doMontarTotais();
    void doMontarOutras();
    void doMontarPesquisaCliente();
    void doMontarAtalhos();

    void FormShow();
    void doPreencherListas();
    void doExibirTotal();
    void doAcaoLinhaItem(const QModelIndex& aIndice);
    void doMensagemEscolhida();
    // The item screen's presets from the header as typed now.
    TDependenciasItemNfe doDependenciasItem(bool aNovo) const;
    // Shows the item screen over the current item row; true on OK.
    bool doMostrarItem(bool aNovo);
    void doErro(const std::exception& aErro);

    TdmDados& fDados;
    TDependenciasNfe fDependencias;
    std::unique_ptr<TCadastroNfe> fCadastro;
    std::shared_ptr<const TServiceCliente> fClientes;
    std::optional<TNfeGravada> fGravada;
    bool fAberto = false;

    TRecordSet cdsCliente;
    std::unique_ptr<TModeloRecordSet> fModeloItens;
    TPesquisaGrade* fPesquisaCliente = nullptr;

    QTabWidget* pgcNfe = nullptr;
    QComboBox* NATUREZA_OPERACAO = nullptr;
    QComboBox* MEIO_PAGAMENTO = nullptr;
    QComboBox* TRANSPORTADORA = nullptr;
    QComboBox* MENSAGEM = nullptr;
    QComboBox* cmbTipoAtendimento = nullptr;
    QSpinBox* NUMERO = nullptr;
    QSpinBox* SERIE = nullptr;
    QDateTimeEdit* DT_EMISSAO = nullptr;
    QDateTimeEdit* DTHR_SAIDA = nullptr;
    QLineEdit* CLIENTE = nullptr;
    QLineEdit* PEDIDO = nullptr;
    QCheckBox* CONSUMIDOR_FINAL = nullptr;
    QPlainTextEdit* INFO_COMPLEMENTAR = nullptr;
    QPlainTextEdit* NOTAS_REFERENCIADAS = nullptr;
    QTableView* grdItens = nullptr;
    QTableView* grdCliente = nullptr;
    QPushButton* btnAdicionarItem = nullptr;
    QPushButton* btnRecalcular = nullptr;
    QPushButton* btnZerarDescontos = nullptr;
    QLabel* lblTotalNfe = nullptr;
    std::vector<QAbstractButton*> fTipo;
    std::vector<QAbstractButton*> fDestino;
    std::vector<QAbstractButton*> fFinalidade;
    std::vector<QAbstractButton*> fFormaPagamento;
    std::vector<QAbstractButton*> fFrete;
    std::vector<QDoubleSpinBox*> fTotais;
};
