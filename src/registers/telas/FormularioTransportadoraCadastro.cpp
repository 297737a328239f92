/*
 * Builds the carrier register form. Text fields are bound to TB_TRANSPORTADORA columns through the
 * base, and the CNPJ and CEP fields each have a lookup button. There is also a city list whose
 * items carry IBGE codes, a status label and the save checks. Lookups come from fDep: when a
 * function is empty, its button is disabled and its handler returns at once. A CEP or CNPJ lookup
 * finds the editors by object name, fills them, and positions the city list by IBGE code, which
 * writes the row through the bindings. The city list is filled once, at the first show, before the
 * base shows the row's values.
 */
#include "registers/telas/FormularioTransportadoraCadastro.h"

#include "core/Erro.h"
#include "core/HelperSystem.h"
#include "core/Implantacao.h"
#include "data/DataModuleDados.h"
#include "registers/CodigosFiscais.h"
#include "schema/tabelas/TabelaCidade.h"
#include "schema/tabelas/TabelaTransportadora.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

#include <exception>

namespace {

// True for a blank or whitespace-only editor; the save checks below use it as their failure test.
bool doVazio(const QLineEdit* aEditor) {
    return aEditor->text().trimmed().isEmpty();
}

} // namespace

TfrmTransportadoraCadastro::TfrmTransportadoraCadastro(TRecordSet& aRegistro,
                                                       std::shared_ptr<iDialogos> aDialogos,
                                                       iGravacaoCadastroPtr aGravacao, TdmDados& aDados,
                                                       TDependenciasCadastroTransportadora aDependencias,
                                                       QWidget* aParent)
    : TfrmPadraoCadastro(aRegistro, std::move(aDialogos), std::move(aGravacao), aParent), fDados(aDados),
      fDep(std::move(aDependencias)) {
    setObjectName(QStringLiteral("frmTransportadoraCadastro"));
    DefinirTitulo(QStringLiteral("TRANSPORTADORA"));
    setMinimumWidth(860);

    auto* edtRazaoSocial = doTexto(QStringLiteral("Razão Social"), QStringLiteral("edtRazaoSocial"),
                                   TB_TRANSPORTADORA::RAZAO_SOCIAL, 0, 0, 3, TCaixaTexto::Maiusculas);
    edtRazaoSocial->setMinimumWidth(480);
    QLineEdit* edtCnpj =
        doNovoEditor(QStringLiteral("edtCnpj"), QString(TB_TRANSPORTADORA::CNPJ_CPF), TCaixaTexto::Livre);
    // Fourteen characters, room for the unpunctuated CNPJ that the lookup writes back after
    // doLimparString.
    edtCnpj->setMaxLength(14);
    // The button is enabled only when a CNPJ lookup function was supplied.
    doComConsulta(QStringLiteral("CNPJ"), edtCnpj, QStringLiteral("btnConsultaCnpj"), 0, 3,
                  static_cast<bool>(fDep.consultarCnpj), &TfrmTransportadoraCadastro::sSpeedButton3Click);

    doTexto(QStringLiteral("Inscrição Estadual"), QStringLiteral("edtIE"), TB_TRANSPORTADORA::IE_RG, 1, 0, 1,
            TCaixaTexto::Livre);
    doTexto(QStringLiteral("Fone 1"), QStringLiteral("edtFone"), TB_TRANSPORTADORA::FONE, 1, 1, 1,
            TCaixaTexto::Livre);
    doTexto(QStringLiteral("E-mail"), QStringLiteral("edtEmail"), TB_TRANSPORTADORA::EMAIL, 1, 2, 2,
            TCaixaTexto::Minusculas);

    QLineEdit* edtCep =
        doNovoEditor(QStringLiteral("edtCep"), QString(TB_TRANSPORTADORA::CEP), TCaixaTexto::Livre);
    // Eight characters, the length btnCEPClick requires and the save check asks for.
    edtCep->setMaxLength(8);
    doComConsulta(QStringLiteral("CEP"), edtCep, QStringLiteral("btnConsultaCep"), 2, 0,
                  static_cast<bool>(fDep.consultarCep), &TfrmTransportadoraCadastro::btnCEPClick);
    auto* edtRua = doTexto(QStringLiteral("Rua"), QStringLiteral("edtRua"), TB_TRANSPORTADORA::ENDERECO, 2, 1,
                           2, TCaixaTexto::Maiusculas);
    doTexto(QStringLiteral("Número"), QStringLiteral("edtNumero"), TB_TRANSPORTADORA::NUMERO, 2, 3, 1,
            TCaixaTexto::Livre);

    auto* edtBairro = doTexto(QStringLiteral("Bairro"), QStringLiteral("edtBairro"),
                              TB_TRANSPORTADORA::BAIRRO, 3, 0, 1, TCaixaTexto::Maiusculas);
    doTexto(QStringLiteral("Complemento"), QStringLiteral("edtComplemento"), TB_TRANSPORTADORA::COMPLEMENTO,
            3, 1, 1, TCaixaTexto::Maiusculas);
    cmbCidade = new QComboBox();
    cmbCidade->setObjectName(QStringLiteral("cmbCidade"));
    cmbCidade->setMaxVisibleItems(20);
    // CIDADE follows this list through the binding, which doPosicionarCidade relies on to write
    // the city code.
    Vinculo().doVincular(cmbCidade, QString(TB_TRANSPORTADORA::CIDADE));
    auto* rotuloCidade = new QLabel(QStringLiteral("Cidade"));
    rotuloCidade->setBuddy(cmbCidade);
    // The list is placed on the grid by hand, since it is bound here and not through doTexto.
    Grade()->addWidget(rotuloCidade, 6, 2, 1, 2);
    Grade()->addWidget(cmbCidade, 7, 2, 1, 2);

    lblStatus = new QLabel();
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setStyleSheet(QStringLiteral("color: #2b4a6f; font-weight: bold;"));
    doAdicionarWidget(lblStatus, 4, 0, 4);

    doAdicionarValidacao([edtRazaoSocial] { return doVazio(edtRazaoSocial); },
                         QStringLiteral("Informe a RAZÃO SOCIAL !"));
    doAdicionarValidacao([edtCnpj] { return doVazio(edtCnpj); }, QStringLiteral("Informe a CNPJ/CPF !"));
    // Fewer than 8 trimmed characters fails; with the editor's 8-character limit, only a full CEP
    // passes.
    doAdicionarValidacao([edtCep] { return edtCep->text().trimmed().size() < 8; },
                         QStringLiteral("Informe o CEP !"));
    doAdicionarValidacao([edtRua] { return doVazio(edtRua); }, QStringLiteral("Informe a RUA !"));
    doAdicionarValidacao([edtBairro] { return doVazio(edtBairro); }, QStringLiteral("Informe o BAIRRO !"));
}

// Converts the column constant and forwards every argument to the base helper.
QLineEdit* TfrmTransportadoraCadastro::doTexto(const QString& aRotulo, const QString& aNome,
                                               QLatin1StringView aCampo, int aLinha, int aColuna,
                                               int aColunas, TCaixaTexto aCaixa) {
    return doAdicionarTexto(aRotulo, aNome, QString(aCampo), aLinha, aColuna, aColunas, aCaixa);
}

void TfrmTransportadoraCadastro::doComConsulta(const QString& aRotulo, QLineEdit* aEditor,
                                               const QString& aNomeBotao, int aLinha, int aColuna,
                                               bool aDisponivel,
                                               void (TfrmTransportadoraCadastro::*aAcao)()) {
    QToolButton* botao = doAdicionarTextoComBotao(aRotulo, aEditor, aNomeBotao, aLinha, aColuna);
    botao->setToolTip(QStringLiteral("Consultar pelo %1").arg(aRotulo));
    // Without a lookup, the button stays visible but disabled, with TextoSemConsulta as its tip.
    if (!aDisponivel) {
        botao->setEnabled(false);
        botao->setToolTip(TextoSemConsulta);
    }
    // The button is connected even when disabled, and each handler also returns early if its
    // function is empty.
    connect(botao, &QToolButton::clicked, this, aAcao);
}

QLineEdit* TfrmTransportadoraCadastro::Editor(const char* aNome) const {
    // Finds the editor by the object name given when it was built; a name that matches no editor
    // yields null.
    return findChild<QLineEdit*>(QString::fromLatin1(aNome));
}

void TfrmTransportadoraCadastro::doStatus(const QString& aTexto) {
    lblStatus->setText(aTexto);
    // repaint draws the text at once, because the lookup that follows blocks before the event loop
    // could paint it.
    lblStatus->repaint();
}

void TfrmTransportadoraCadastro::doPosicionarCidade(const QString& aCodigoIbge) {
    // Setting the list writes CIDADE through its binding; an unknown code leaves
    // no city rather than a code the city table does not have.
    const QString codigo = aCodigoIbge.trimmed();
    // findData returns -1 for a code with no item, so an unknown code and an empty one both clear
    // the selection.
    cmbCidade->setCurrentIndex(codigo.isEmpty() ? -1 : cmbCidade->findData(codigo));
}

void TfrmTransportadoraCadastro::btnCEPClick() {
    if (!fDep.consultarCep) {
        return;
    }
    try {
        QString cep = Editor("edtCep")->text();
        // Only digits are kept, so "12.345-678" becomes "12345678" and passes the length check.
        cep.removeIf([](QChar c) { return !c.isDigit(); });
        if (cep.size() != 8) {
            throw EKardoException(QStringLiteral("CEP deve possuir 8 dígitos !"));
        }
        // An injected check replaces the connectivity probe; by default it tests the deployment's
        // test address.
        const bool internet = fDep.internet
                                  ? fDep.internet()
                                  : THelperSystem::IsPossuiInternet(TImplantacao::EnderecoTesteInternet());
        if (!internet) {
            throw EKardoException(QStringLiteral("Não existe conexão com a Internet !"));
        }
        doStatus(QStringLiteral("Consultando CEP ..."));
        const TEnderecoCep endereco = fDep.consultarCep(cep);
        // A lookup without EnderecoOK leaves the editors untouched and only clears the status.
        if (endereco.EnderecoOK) {
            Editor("edtRua")->setText(endereco.Logradouro.toUpper());
            Editor("edtBairro")->setText(endereco.Bairro.toUpper());
            doPosicionarCidade(endereco.CodigoIBGE);
        }
        doStatus({});
    } catch (const std::exception& e) {
        doStatus({});
        Dialogos()->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
    }
}

void TfrmTransportadoraCadastro::sSpeedButton3Click() {
    if (!fDep.consultarCnpj) {
        return;
    }
    try {
        doStatus(QStringLiteral("Consultando dados ..."));
        // The text goes to the lookup as typed; any exception clears the status and shows the ERRO
        // dialog.
        const TConfigEmpresa empresa = fDep.consultarCnpj(Editor("edtCnpj")->text());
        doStatus(QStringLiteral("Lendo dados ..."));
        // Each editor writes its column (the row goes to edit state with the first).
        Editor("edtRazaoSocial")->setText(empresa.FRazaoSocial.toUpper());
        // The returned CNPJ and CEP are passed through doLimparString before they go into the 14-
        // and 8-character editors.
        Editor("edtCnpj")->setText(THelperSystem::doLimparString(empresa.FCNPJ));
        Editor("edtIE")->setText(empresa.FInscricaoEstadual);
        Editor("edtRua")->setText(empresa.FRua.toUpper());
        Editor("edtBairro")->setText(empresa.FBairro.toUpper());
        Editor("edtNumero")->setText(empresa.FNumero);
        Editor("edtCep")->setText(THelperSystem::doLimparString(empresa.FCEP));
        Editor("edtComplemento")->setText(empresa.FComplemento.toUpper());
        doPosicionarCidade(empresa.FIBGE);
        doStatus({});
    } catch (const std::exception& e) {
        doStatus({});
        Dialogos()->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
    }
}

void TfrmTransportadoraCadastro::showEvent(QShowEvent* aEvento) {
    // The flag is set before loading, so the list is loaded at most once per form, even if that
    // load fails.
    if (!fCidadesCarregadas) {
        fCidadesCarregadas = true;
        doCarregarCidades();
    }
    // The base shows the row's values next, which positions the list on its city.
    TfrmPadraoCadastro::showEvent(aEvento);
}

void TfrmTransportadoraCadastro::doCarregarCidades() {
    try {
        // Refreshes fDados.cdsCidade with an empty filter; the loop below then reads that set.
        TCodigosFiscais(fDados).doFiltraCidade(QString());
        // Filling the list must not pick a city for the row.
        const QSignalBlocker bloqueio(cmbCidade);
        cmbCidade->clear();
        TRecordSet& cidades = fDados.cdsCidade;
        const QString codigo(TB_CIDADE::COD_IBGE);
        const QString descricao(TB_CIDADE::DESCRICAO);
        // Each item shows the description and carries the IBGE code as data, the value
        // doPosicionarCidade searches for.
        for (cidades.First(); !cidades.Eof(); cidades.Next()) {
            cmbCidade->addItem(cidades.FieldByName(descricao).AsString(),
                               cidades.FieldByName(codigo).AsString());
        }
        // The selection is cleared while the blocker is still active, so this emits no change
        // either.
        cmbCidade->setCurrentIndex(-1);
    } catch (const std::exception& e) {
        Dialogos()->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
    }
}
