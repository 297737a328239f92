#pragma once

#include "data/SessaoBanco.h"
#include "registers/RegistrosConsulta.h"
#include "ui/FormularioPadraoCadastro.h"

#include <QString>

#include <exception>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// What the customer register needs from outside, replaceable in tests.
struct TDependenciasCadastroCliente {
    std::function<bool()> internet; // empty: the program's internet probe
    // Address of a CEP (8 digits); raises when not found. Empty: the CEP
    // buttons are disabled.
    std::function<TEnderecoCep(const QString& aCep)> consultarCep;
    // Company of a CNPJ as typed; raises on any failure. Empty: the company
    // button is disabled.
    std::function<TConfigEmpresa(const QString& aDocumento)> consultarCnpj;
};

// "CLIENTE": the customer register over the consult screen's current row.
// The document labels follow "Pessoa Jurídica" ("CNPJ"/"Inscrição Estadual"
// or "CPF"/"RG"). "Empresa Emissora" lists every issuer with the current one
// chosen, enabled only for a duplicate: a new row (or a duplicate) is stored
// under the issuer chosen there; an existing customer keeps its issuer.
// GRAVAR checks, in order, Razão Social, document, CEP (8 characters), Rua,
// Número, Cód. IBGE, Cidade and Bairro; a contributor without state
// registration gets the "ALERTA" warning and is saved all the same.
class TfrmClienteCadastro final : public TfrmPadraoCadastro {
    Q_OBJECT
public:
    static inline const QString TextoSemConsulta = QStringLiteral("Consulta não disponível nesta tela.");

    TfrmClienteCadastro(TRecordSet& aRegistro, std::shared_ptr<iDialogos> aDialogos,
                        iGravacaoCadastroPtr aGravacao, TSessaoBancoPtr aSessao, int aIdEmpresaAtual,
                        bool aDuplicar, TDependenciasCadastroCliente aDependencias = {},
                        QWidget* aParent = nullptr);

    void ckbTipoPessoaClick();
    void btnCEPClick();
    void btnCEPEntregaClick();
    void sSpeedButton3Click(); // company search

    QLabel* Status() const { return lblStatus; }
    QComboBox* Emissores() const { return cmbEmpresaEmissora; }

protected:
    void showEvent(QShowEvent* aEvento) override;
    void doValidar() override;
    void doValoresCalculados() override;

private:
    struct TEnderecoTela {
        QLineEdit* Cep = nullptr;
        QLineEdit* Rua = nullptr;
        QLineEdit* Numero = nullptr;
        QLineEdit* Bairro = nullptr;
        QLineEdit* Cidade = nullptr;
        QLineEdit* CodIbge = nullptr;
        QLineEdit* Uf = nullptr;
        QLineEdit* Complemento = nullptr;
    };

    QLineEdit* doTexto(QGridLayout* aGrade, const QString& aRotulo, const QString& aNome,
                       QLatin1StringView aCampo, int aLinha, int aColuna, int aColunas, int aTamanho,
                       TCaixaTexto aCaixa = TCaixaTexto::Maiusculas);
    QCheckBox* doMarca(const QString& aRotulo, const QString& aNome, QLatin1StringView aCampo,
                       const QVariant& aMarcado, const QVariant& aDesmarcado);
    // The address group: its editors bound to the columns with the suffix
    // (empty or "_ENTREGA"), and its CEP button.
    TEnderecoTela doEndereco(QGridLayout* aGrade, const QString& aSufixoNome, const QString& aSufixoCampo,
                             QToolButton*& aBotaoCep);
    void doDesabilitarConsulta(QToolButton* aBotao, bool aDisponivel);
    void doConsultarCep(const TEnderecoTela& aEndereco);
    void doCarregarEmissores();
    void doStatus(const QString& aTexto);
    void doErro(const std::exception& aErro);
    // A line edit's text replaced as the operator would type it (the row follows).
    static void doPreencher(QLineEdit* aEditor, const QString& aTexto);

    TSessaoBancoPtr fSessao;
    int fIdEmpresaAtual = 0;
    bool fDuplicar = false;
    TDependenciasCadastroCliente fDep;
    bool fAberto = false;

    QLineEdit* edtRazaoSocial = nullptr;
    QLineEdit* edtDocumento = nullptr;
    QLineEdit* edtIE = nullptr;
    QCheckBox* ckbTipoPessoa = nullptr;
    QCheckBox* ckbContribuinte = nullptr;
    QLabel* lblDocumento = nullptr;
    QLabel* lblIE = nullptr;
    QLabel* lblStatus = nullptr;
    QComboBox* cmbEmpresaEmissora = nullptr;
    TEnderecoTela fPrincipal;
    TEnderecoTela fEntrega;
};
