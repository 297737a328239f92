#pragma once

#include "data/SessaoBanco.h"
#include "registers/EmailTeste.h"
#include "registers/RegistrosConsulta.h"
#include "registers/telas/FormularioCertificadoDigital.h"
#include "ui/FormularioPadraoCadastro.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TDFeSSL;

// What the issuer register needs from outside, replaceable in tests.
struct TDependenciasCadastroEmissor {
    // A file dialog: the chosen path, empty when cancelled. aFiltro in Qt's
    // form ("Arquivos PFX (*.pfx);;Todos os Arquivos (*.*)").
    std::function<QString(QWidget* aPai, const QString& aTitulo, const QString& aFiltro)> escolherArquivo;
    std::function<bool()> internet;                     // empty: the program's internet probe
    TEmailTeste::TEnviador enviador;                    // empty: SMTP through libcurl
    TfrmCertificadoDigital::TListar listarCertificados; // empty: the engine's token listing
    std::function<QDate()> hoje;                        // empty: the application clock
    // The lookups (TConsultasCadastro, set by the composition root): the
    // address of a CEP, the company of a CNPJ and "Atualizar Configurações de
    // SMTP". An empty one leaves its button disabled; consultarSmtp is empty
    // when the installation has no provider web service.
    std::function<TEnderecoCep(const QString& aCep)> consultarCep;
    std::function<TConfigEmpresa(const QString& aCnpj)> consultarCnpj;
    std::function<TConfigSmtp()> consultarSmtp;
    // After a save that reached the database.
    std::function<void()> gravado;
};

// "EMISSORES": the issuer register over the consult screen's current row,
// on the session it is given, in three tabs ("Cadastro", "Configurações
// NF-e", "Servidor de E-mail"), with the certificate load and test, the logo
// choice and the mail test. GRAVAR saves through TValidacaoEmissor::doGravar
// (checks in order, list indexes, secrets protected, INSERT without
// ID_EMPRESA or UPDATE of the changes).
class TfrmEmissoresCadastro final : public TfrmPadraoCadastro {
    Q_OBJECT
public:
    TfrmEmissoresCadastro(TRecordSet& aRegistro, std::shared_ptr<iDialogos> aDialogos,
                          TSessaoBancoPtr aSessao, TDependenciasCadastroEmissor aDependencias = {},
                          QWidget* aParent = nullptr);
    ~TfrmEmissoresCadastro() override;

    static inline const QString TextoSemConsulta = QStringLiteral("Consulta não disponível nesta tela.");
    static inline const QString TextoSmtpSemProvedor =
        QStringLiteral("O web service do fornecedor não está configurado nesta instalação ([WEBSERVICE] "
                       "URL_BASE em Implantacao.ini): não há configurações de SMTP para buscar.");

    void btnCarregarCertificadoClick();
    void btnTestarCertificadoClick();
    void btnLogomarcaClick();
    void btnTestarEmailClick();
    void btnAtualizarSmtpClick();
    // CEP search: 8 digits, internet, then the address into Rua, Bairro,
    // Cidade, Cód. IBGE and UF.
    void btnConsultaCepClick();
    // Company search: Razão Social, Nome Fantasia, Inscrição Estadual, Rua,
    // Bairro, CEP, Cidade, Cód. IBGE and UF.
    void btnConsultaCnpjClick();

    QTabWidget* Abas() const { return pgcEmissor; }
    QLabel* Status() const { return lblStatus; }

protected:
    void showEvent(QShowEvent* aEvento) override;
    void doRegistroGravado() override;

private:
    // A line edit bound to aCampo with its caption above, on a tab's grid.
    QLineEdit* doTexto(QGridLayout* aGrade, const QString& aRotulo, const QString& aNome,
                       const QString& aCampo, int aLinha, int aColuna, int aColunas = 1,
                       TCaixaTexto aCaixa = TCaixaTexto::Maiusculas);
    void doMontarCadastro();
    void doMontarConfiguracoes();
    void doMontarEmail();
    void doSelecionarListas();
    void doStatus(const QString& aTexto);
    void doErro(const std::exception& aErro);
    bool IsPossuiInternet() const;
    TDFeSSL& SSL();

    TSessaoBancoPtr fSessao;
    TDependenciasCadastroEmissor fDep;
    std::unique_ptr<TDFeSSL> fSSL;
    bool fNovo = false;
    bool fAberto = false;

    QTabWidget* pgcEmissor = nullptr;
    QLabel* lblStatus = nullptr;
    QComboBox* cmbCrt = nullptr;
    QLineEdit* edtRazaoSocial = nullptr;
    QLineEdit* edtNomeFantasia = nullptr;
    QLineEdit* edtCnpj = nullptr;
    QLineEdit* edtIE = nullptr;
    QLineEdit* edtCep = nullptr;
    QLineEdit* edtRua = nullptr;
    QLineEdit* edtBairro = nullptr;
    QLineEdit* edtCidade = nullptr;
    QLineEdit* edtUf = nullptr;
    QLineEdit* edtCodIbge = nullptr;
    QComboBox* cmbSSLLib = nullptr;
    QComboBox* cmbSSLType = nullptr;
    QComboBox* cmbVersaoNFe = nullptr;
    QLineEdit* edtCertificadoNumero = nullptr;
    QLineEdit* edtCertificadoSenha = nullptr;
    QLineEdit* edtLogomarca = nullptr;
    QLineEdit* edtSmtpServidor = nullptr;
    QLineEdit* edtSmtpPorta = nullptr;
    QLineEdit* edtSmtpUsuario = nullptr;
    QLineEdit* edtSmtpSenha = nullptr;
    QLineEdit* edtEmailTeste = nullptr;
    QCheckBox* chkSmtpSSL = nullptr;
    QCheckBox* chkSmtpTLS = nullptr;
    QPushButton* btnAtualizarSmtp = nullptr;
};
