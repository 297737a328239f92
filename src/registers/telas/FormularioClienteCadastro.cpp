/*
 * Builds the customer register form on the base register screen: identification fields, flags, the
 * issuing company box and two address groups, all bound to TB_PESSOA columns. The delivery group
 * reuses doEndereco with name and column suffixes. On the first show the issuer box is loaded and
 * the CNPJ/CPF and IE/RG labels are set. The CEP and CNPJ buttons fill the editors from injected
 * lookups and are disabled when none is given. On save the base checks run, then an IE warning,
 * and a new row gets the chosen issuer in ID_EMPRESA.
 */
#include "registers/telas/FormularioClienteCadastro.h"

#include "core/Erro.h"
#include "core/HelperSystem.h"
#include "core/Implantacao.h"
#include "registers/ServiceEmissor.h"
#include "schema/tabelas/TabelaEmpresa.h"
#include "schema/tabelas/TabelaPessoa.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// Values most flag boxes store when checked and unchecked.
const QString kSim = QStringLiteral("S");
const QString kNao = QStringLiteral("N");

QString campo(QLatin1StringView aCampo) {
    return QString(aCampo);
}

// True for empty text and for text made only of spaces.
bool doVazio(const QLineEdit* aEditor) {
    return aEditor->text().trimmed().isEmpty();
}

QGridLayout* doNovaGrade(QWidget* aPai) {
    auto* grade = new QGridLayout(aPai);
    grade->setContentsMargins(10, 8, 10, 8);
    grade->setHorizontalSpacing(12);
    grade->setVerticalSpacing(4);
    return grade;
}

// Only digits can be typed; empty text also matches the pattern.
void doSomenteDigitos(QLineEdit* aEditor) {
    aEditor->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), aEditor));
}

// Keeps only digit characters: "01310-100" gives "01310100".
QString doDigitos(const QString& aTexto) {
    QString digitos;
    for (const QChar c : aTexto) {
        if (c.isDigit()) {
            digitos += c;
        }
    }
    return digitos;
}

} // namespace

// aIdEmpresaAtual selects the issuer in the box, and the box is enabled only when aDuplicar is
// true.
TfrmClienteCadastro::TfrmClienteCadastro(TRecordSet& aRegistro, std::shared_ptr<iDialogos> aDialogos,
                                         iGravacaoCadastroPtr aGravacao, TSessaoBancoPtr aSessao,
                                         int aIdEmpresaAtual, bool aDuplicar,
                                         TDependenciasCadastroCliente aDependencias, QWidget* aParent)
    : TfrmPadraoCadastro(aRegistro, std::move(aDialogos), std::move(aGravacao), aParent),
      fSessao(std::move(aSessao)), fIdEmpresaAtual(aIdEmpresaAtual), fDuplicar(aDuplicar),
      fDep(std::move(aDependencias)) {
    setObjectName(QStringLiteral("frmClienteCadastro"));
    DefinirTitulo(QStringLiteral("CLIENTE"));
    setMinimumWidth(900);
    QGridLayout* g = Grade();

    // Identification.
    edtRazaoSocial = doTexto(g, QStringLiteral("Razão Social"), QStringLiteral("edtRazaoSocial"),
                             TB_PESSOA::NOME, 0, 0, 3, 120);
    edtRazaoSocial->setMinimumWidth(480);
    // Checked stores "J" and unchecked stores "F"; the labels follow the box through
    // ckbTipoPessoaClick.
    ckbTipoPessoa = doMarca(QStringLiteral("Pessoa Jurídica"), QStringLiteral("ckbTipoPessoa"),
                            TB_PESSOA::TIPO_PESSOA, QStringLiteral("J"), QStringLiteral("F"));
    g->addWidget(ckbTipoPessoa, 1, 3);

    // The editor has no digits-only validator, and its limit is fourteen characters, the length of
    // a CNPJ without punctuation.
    edtDocumento =
        doNovoEditor(QStringLiteral("edtDocumento"), campo(TB_PESSOA::CNPJ_CPF), TCaixaTexto::Livre);
    edtDocumento->setMaxLength(14);
    QToolButton* btnConsultaCnpj = doAdicionarTextoComBotao(QStringLiteral("CNPJ"), edtDocumento,
                                                            QStringLiteral("btnConsultaCnpj"), 1, 0, 1, g);
    btnConsultaCnpj->setToolTip(QStringLiteral("Consultar os dados da empresa pelo CNPJ"));
    // When no CNPJ lookup was injected, the button is disabled and its tip above is replaced by
    // TextoSemConsulta.
    doDesabilitarConsulta(btnConsultaCnpj, static_cast<bool>(fDep.consultarCnpj));
    edtIE = doTexto(g, QStringLiteral("Inscrição Estadual"), QStringLiteral("edtIE"), TB_PESSOA::IE_RG, 1, 1,
                    1, 20);
    doTexto(g, QStringLiteral("Fone 1"), QStringLiteral("edtFone"), TB_PESSOA::FONE, 1, 2, 1, 20,
            TCaixaTexto::Livre);
    doTexto(g, QStringLiteral("E-mail"), QStringLiteral("edtEmail"), TB_PESSOA::EMAIL, 1, 3, 1, 150,
            TCaixaTexto::Minusculas);
    // The labels are found through their buddy editor because doTexto and doAdicionarTextoComBotao
    // do not return them, and ckbTipoPessoaClick needs both.
    for (QLabel* rotulo : Conteudo()->findChildren<QLabel*>()) {
        if (rotulo->buddy() == edtDocumento) {
            lblDocumento = rotulo;
        } else if (rotulo->buddy() == edtIE) {
            lblIE = rotulo;
        }
    }
    lblDocumento->setObjectName(QStringLiteral("lblDocumento"));
    lblIE->setObjectName(QStringLiteral("lblIE"));

    // Flags.
    auto* marcas = new QWidget();
    auto* linhaMarcas = new QHBoxLayout(marcas);
    linhaMarcas->setContentsMargins(0, 4, 0, 4);
    ckbContribuinte = doMarca(QStringLiteral("Contribuinte de ICMS"), QStringLiteral("ckbContribuinte"),
                              TB_PESSOA::CONTRIBUINTE, kSim, kNao);
    linhaMarcas->addWidget(ckbContribuinte);
    // Unlike the other flags, this one stores "1" and "0".
    linhaMarcas->addWidget(doMarca(QStringLiteral("Consumidor Final"), QStringLiteral("ckbConsumidorFinal"),
                                   TB_PESSOA::CONSUMIDOR_FINAL, QStringLiteral("1"), QStringLiteral("0")));
    linhaMarcas->addWidget(
        doMarca(QStringLiteral("Cliente"), QStringLiteral("ckbCliente"), TB_PESSOA::CLIENTE, kSim, kNao));
    linhaMarcas->addWidget(doMarca(QStringLiteral("Fornecedor"), QStringLiteral("ckbFornecedor"),
                                   TB_PESSOA::FORNECEDOR, kSim, kNao));
    linhaMarcas->addWidget(
        doMarca(QStringLiteral("Ativo"), QStringLiteral("ckbAtivo"), TB_PESSOA::ATIVO, kSim, kNao));
    linhaMarcas->addStretch(1);
    doAdicionarWidget(marcas, 2, 0, 2);

    cmbEmpresaEmissora = new QComboBox();
    cmbEmpresaEmissora->setObjectName(QStringLiteral("cmbEmpresaEmissora"));
    doPosicionar(QStringLiteral("Empresa Emissora"), cmbEmpresaEmissora, cmbEmpresaEmissora, 2, 2, 2, g);

    // Addresses.
    auto* grpPrincipal = new QGroupBox(QStringLiteral("Endereço Principal"));
    grpPrincipal->setObjectName(QStringLiteral("grpEnderecoPrincipal"));
    QToolButton* btnConsultaCep = nullptr;
    // With empty suffixes, the editors keep their base names and bind to the base columns.
    fPrincipal = doEndereco(doNovaGrade(grpPrincipal), QString(), QString(), btnConsultaCep);
    doAdicionarWidget(grpPrincipal, 3, 0, 4);

    auto* grpEntrega = new QGroupBox(QStringLiteral("Endereço de Entrega (Opcional)"));
    grpEntrega->setObjectName(QStringLiteral("grpEnderecoEntrega"));
    QGridLayout* ge = doNovaGrade(grpEntrega);
    QToolButton* btnConsultaCepEntrega = nullptr;
    // Each editor name gets "Entrega" appended and each column name "_ENTREGA". For example,
    // edtCep becomes edtCepEntrega, bound to the CEP column's name plus "_ENTREGA".
    fEntrega = doEndereco(ge, QStringLiteral("Entrega"), QStringLiteral("_ENTREGA"), btnConsultaCepEntrega);
    // Row 3 of the group's grid, below the rows 0 to 2 that doEndereco fills.
    doTexto(ge, QStringLiteral("CNPJ (Opcional)"), QStringLiteral("edtCnpjEntrega"),
            TB_PESSOA::CNPJ_CPF_ENTREGA, 3, 0, 2, 14, TCaixaTexto::Livre);
    doTexto(ge, QStringLiteral("Inscrição Estadual (Opcional)"), QStringLiteral("edtIEEntrega"),
            TB_PESSOA::IE_RG_ENTREGA, 3, 2, 2, 14);
    doAdicionarWidget(grpEntrega, 4, 0, 4);

    lblStatus = new QLabel();
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setStyleSheet(QStringLiteral("color: #2b4a6f; font-weight: bold;"));
    doAdicionarWidget(lblStatus, 5, 0, 4);

    connect(ckbTipoPessoa, &QCheckBox::toggled, this, &TfrmClienteCadastro::ckbTipoPessoaClick);
    connect(btnConsultaCnpj, &QToolButton::clicked, this, &TfrmClienteCadastro::sSpeedButton3Click);
    connect(btnConsultaCep, &QToolButton::clicked, this, &TfrmClienteCadastro::btnCEPClick);
    connect(btnConsultaCepEntrega, &QToolButton::clicked, this, &TfrmClienteCadastro::btnCEPEntregaClick);

    // Copied into the lambdas below. TEnderecoTela holds editor pointers, so each copy reads the
    // same editors. Only the main address is checked; the delivery one stays optional.
    const TEnderecoTela& e = fPrincipal;
    doAdicionarValidacao([this] { return doVazio(edtRazaoSocial); },
                         QStringLiteral("Informe a RAZÃO SOCIAL !"));
    doAdicionarValidacao([this] { return doVazio(edtDocumento); }, QStringLiteral("Informe a CNPJ/CPF !"));
    // With the digits-only validator and a maximum length of 8, this requires exactly eight
    // digits.
    doAdicionarValidacao([e] { return e.Cep->text().trimmed().size() < 8; },
                         QStringLiteral("Informe o CEP !"));
    doAdicionarValidacao([e] { return doVazio(e.Rua); }, QStringLiteral("Informe a RUA !"));
    doAdicionarValidacao([e] { return doVazio(e.Numero); }, QStringLiteral("Informe o NÚMERO !"));
    doAdicionarValidacao([e] { return doVazio(e.CodIbge); }, QStringLiteral("Informe o CÓDIGO IBGE !"));
    doAdicionarValidacao([e] { return doVazio(e.Cidade); }, QStringLiteral("Informe o CIDADE !"));
    doAdicionarValidacao([e] { return doVazio(e.Bairro); }, QStringLiteral("Informe o BAIRRO !"));
}

QLineEdit* TfrmClienteCadastro::doTexto(QGridLayout* aGrade, const QString& aRotulo, const QString& aNome,
                                        QLatin1StringView aCampo, int aLinha, int aColuna, int aColunas,
                                        int aTamanho, TCaixaTexto aCaixa) {
    QLineEdit* editor = doNovoEditor(aNome, campo(aCampo), aCaixa);
    editor->setMaxLength(aTamanho);
    doPosicionar(aRotulo, editor, editor, aLinha, aColuna, aColunas, aGrade);
    return editor;
}

// The box writes aMarcado or aDesmarcado into the field through the screen's binding.
QCheckBox* TfrmClienteCadastro::doMarca(const QString& aRotulo, const QString& aNome,
                                        QLatin1StringView aCampo, const QVariant& aMarcado,
                                        const QVariant& aDesmarcado) {
    auto* marca = new QCheckBox(aRotulo, Conteudo());
    marca->setObjectName(aNome);
    TVinculoRegistro::TOpcoes opcoes;
    opcoes.ValorMarcado = aMarcado;
    opcoes.ValorDesmarcado = aDesmarcado;
    Vinculo().doVincular(marca, campo(aCampo), opcoes);
    return marca;
}

// Builds the seven editors of one address in grid rows 0 to 2 and returns them. The CEP button
// comes back through aBotaoCep for the caller to connect. The Cidade editor is bound to MUNICIPIO
// and the Cód. IBGE editor to CIDADE.
TfrmClienteCadastro::TEnderecoTela TfrmClienteCadastro::doEndereco(QGridLayout* aGrade,
                                                                   const QString& aSufixoNome,
                                                                   const QString& aSufixoCampo,
                                                                   QToolButton*& aBotaoCep) {
    const auto nome = [&aSufixoNome](const char* aNome) { return QString::fromLatin1(aNome) + aSufixoNome; };
    const auto coluna = [&aSufixoCampo](QLatin1StringView aCampo) { return campo(aCampo) + aSufixoCampo; };
    const auto texto = [&](const QString& aRotulo, const QString& aNome, const QString& aCampo, int aLinha,
                           int aColuna, int aColunas, int aTamanho, TCaixaTexto aCaixa) {
        QLineEdit* editor = doNovoEditor(aNome, aCampo, aCaixa);
        editor->setMaxLength(aTamanho);
        doPosicionar(aRotulo, editor, editor, aLinha, aColuna, aColunas, aGrade);
        return editor;
    };
    const TCaixaTexto maiusculas = TCaixaTexto::Maiusculas;

    TEnderecoTela e;
    e.Cep = doNovoEditor(nome("edtCep"), coluna(TB_PESSOA::CEP), TCaixaTexto::Livre);
    e.Cep->setMaxLength(8);
    doSomenteDigitos(e.Cep);
    aBotaoCep =
        doAdicionarTextoComBotao(QStringLiteral("CEP"), e.Cep, nome("btnConsultaCep"), 0, 0, 1, aGrade);
    aBotaoCep->setToolTip(QStringLiteral("Consultar o endereço pelo CEP"));
    doDesabilitarConsulta(aBotaoCep, static_cast<bool>(fDep.consultarCep));
    e.Rua =
        texto(QStringLiteral("Rua"), nome("edtRua"), coluna(TB_PESSOA::ENDERECO), 0, 1, 2, 100, maiusculas);
    e.Numero = texto(QStringLiteral("Número"), nome("edtNumero"), coluna(TB_PESSOA::NUMERO), 0, 3, 1, 60,
                     maiusculas);
    e.Bairro = texto(QStringLiteral("Bairro"), nome("edtBairro"), coluna(TB_PESSOA::BAIRRO), 1, 0, 1, 60,
                     maiusculas);
    e.Cidade = texto(QStringLiteral("Cidade"), nome("edtCidade"), coluna(TB_PESSOA::MUNICIPIO), 1, 1, 1, 60,
                     maiusculas);
    e.CodIbge = texto(QStringLiteral("Cód. IBGE"), nome("edtCodIbge"), coluna(TB_PESSOA::CIDADE), 1, 2, 1, 7,
                      TCaixaTexto::Livre);
    doSomenteDigitos(e.CodIbge);
    e.Uf = texto(QStringLiteral("UF"), nome("edtUf"), coluna(TB_PESSOA::UF), 1, 3, 1, 2, maiusculas);
    e.Complemento = texto(QStringLiteral("Complemento"), nome("edtComplemento"),
                          coluna(TB_PESSOA::COMPLEMENTO), 2, 0, 4, 60, maiusculas);
    return e;
}

// A button whose lookup is available is left untouched.
void TfrmClienteCadastro::doDesabilitarConsulta(QToolButton* aBotao, bool aDisponivel) {
    if (!aDisponivel) {
        aBotao->setEnabled(false);
        aBotao->setToolTip(TextoSemConsulta);
    }
}

void TfrmClienteCadastro::showEvent(QShowEvent* aEvento) {
    // The base shows the row's values first (the type box among them).
    TfrmPadraoCadastro::showEvent(aEvento);
    // Only the first show loads the issuers; later shows keep the box and the operator's choice.
    if (!fAberto) {
        fAberto = true;
        doCarregarEmissores();
        ckbTipoPessoaClick();
    }
}

void TfrmClienteCadastro::doCarregarEmissores() {
    const QSignalBlocker bloqueio(cmbEmpresaEmissora);
    cmbEmpresaEmissora->clear();
    // The box can be changed only when duplicating; otherwise it only shows the customer's issuer.
    cmbEmpresaEmissora->setEnabled(fDuplicar);
    try {
        TRecordSet emissores;
        TServiceEmissor(fSessao).doCarregarEmissores(emissores, QString());
        for (emissores.First(); !emissores.Eof(); emissores.Next()) {
            cmbEmpresaEmissora->addItem(
                emissores.FieldByName(QStringLiteral("LABEL")).AsString(),
                static_cast<int>(emissores.FieldByName(campo(TB_EMPRESA::ID_EMPRESA)).AsInteger()));
        }
        // findData returns -1 when the current issuer is not listed, which leaves no selection; a
        // new row then fails in doValoresCalculados.
        cmbEmpresaEmissora->setCurrentIndex(cmbEmpresaEmissora->findData(fIdEmpresaAtual));
    } catch (const std::exception& e) {
        // A load failure is shown, and the box keeps the entries added before it.
        doErro(e);
    }
}

// Also connected to the box's toggled signal, so the labels follow each change.
void TfrmClienteCadastro::ckbTipoPessoaClick() {
    const bool juridica = ckbTipoPessoa->isChecked();
    lblDocumento->setText(juridica ? QStringLiteral("CNPJ") : QStringLiteral("CPF"));
    lblIE->setText(juridica ? QStringLiteral("Inscrição Estadual") : QStringLiteral("RG"));
}

void TfrmClienteCadastro::doValidar() {
    // The base checks run first; the warning comes only after all of them pass.
    TfrmPadraoCadastro::doValidar();
    // A warning only: the customer is saved all the same.
    if (ckbContribuinte->isChecked() && doVazio(edtIE)) {
        Dialogos()->doExibeDialogDanger(
            QStringLiteral("ALERTA"),
            QStringLiteral("Cliente contribuinte de ICMS faltando Inscrição Estadual !"));
    }
}

void TfrmClienteCadastro::doValoresCalculados() {
    // Only a new row takes its issuer from the box; an edited row keeps its ID_EMPRESA.
    if (Registro().Estado() != TEstadoRecordSet::Insercao) {
        return;
    }
    const QVariant emissor = cmbEmpresaEmissora->currentData();
    // With no current item, currentData returns an invalid QVariant, which is rejected like an ID
    // of zero or less.
    if (!emissor.isValid() || emissor.toInt() <= 0) {
        throw EKardoException(QStringLiteral("Informe a EMPRESA EMISSORA !"));
    }
    Registro().FieldByName(campo(TB_PESSOA::ID_EMPRESA)).DefinirValor(emissor.toInt());
}

void TfrmClienteCadastro::doStatus(const QString& aTexto) {
    lblStatus->setText(aTexto);
    // repaint draws the text at once, so it shows before the blocking lookup that follows.
    lblStatus->repaint();
}

void TfrmClienteCadastro::doErro(const std::exception& aErro) {
    Dialogos()->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(aErro));
}

// Text longer than the editor is cut to maxLength; for example, only the first 2 characters reach
// the UF editor.
void TfrmClienteCadastro::doPreencher(QLineEdit* aEditor, const QString& aTexto) {
    // The bound field follows the text, as when typed.
    aEditor->setText(aTexto.left(aEditor->maxLength()));
}

void TfrmClienteCadastro::btnCEPClick() {
    doConsultarCep(fPrincipal);
}

void TfrmClienteCadastro::btnCEPEntregaClick() {
    doConsultarCep(fEntrega);
}

void TfrmClienteCadastro::doConsultarCep(const TEnderecoTela& aEndereco) {
    if (!fDep.consultarCep) {
        return;
    }
    try {
        const QString cep = aEndereco.Cep->text().trimmed();
        // The CEP must be exactly eight characters, all digits: "01310-100" fails on its length.
        if (cep.size() != 8 || doDigitos(cep) != cep) {
            throw EKardoException(QStringLiteral("CEP deve possuir 8 dígitos !"));
        }
        // The injected check, when set, replaces the real connection test.
        const bool internet = fDep.internet
                                  ? fDep.internet()
                                  : THelperSystem::IsPossuiInternet(TImplantacao::EnderecoTesteInternet());
        if (!internet) {
            throw EKardoException(QStringLiteral("Não existe conexão com a Internet !"));
        }
        doStatus(QStringLiteral("Consultando CEP ..."));
        const TEnderecoCep endereco = fDep.consultarCep(cep);
        // When the lookup reports no address, the editors keep their text. Número and Complemento
        // are never filled from a CEP.
        if (endereco.EnderecoOK) {
            doPreencher(aEndereco.Rua, endereco.Logradouro.toUpper());
            doPreencher(aEndereco.Bairro, endereco.Bairro.toUpper());
            doPreencher(aEndereco.Cidade, endereco.Municipio.toUpper());
            doPreencher(aEndereco.CodIbge, doDigitos(endereco.CodigoIBGE));
            doPreencher(aEndereco.Uf, endereco.UF.toUpper());
        }
        // The status is cleared on success and on failure alike.
        doStatus({});
    } catch (const std::exception& e) {
        doStatus({});
        doErro(e);
    }
}

void TfrmClienteCadastro::sSpeedButton3Click() {
    if (!fDep.consultarCnpj) {
        return;
    }
    try {
        doStatus(QStringLiteral("Consultando dados ..."));
        // The document goes to the lookup as typed, without digit filtering or any check.
        const TConfigEmpresa empresa = fDep.consultarCnpj(edtDocumento->text());
        doStatus(QStringLiteral("Lendo dados ..."));
        // Only the main address is filled, including Número, Complemento and the CEP reduced to
        // its digits.
        const TEnderecoTela& e = fPrincipal;
        doPreencher(edtRazaoSocial, empresa.FRazaoSocial.toUpper());
        doPreencher(edtIE, empresa.FInscricaoEstadual.toUpper());
        doPreencher(e.Rua, empresa.FRua.toUpper());
        doPreencher(e.Numero, empresa.FNumero.toUpper());
        doPreencher(e.Bairro, empresa.FBairro.toUpper());
        doPreencher(e.Cidade, empresa.FCidade.toUpper());
        doPreencher(e.Uf, empresa.FUF.toUpper());
        doPreencher(e.CodIbge, doDigitos(empresa.FIBGE));
        doPreencher(e.Complemento, empresa.FComplemento.toUpper());
        doPreencher(e.Cep, doDigitos(empresa.FCEP));
        doStatus({});
    } catch (const std::exception& e) {
        doStatus({});
        doErro(e);
    }
}
