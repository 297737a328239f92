#include "registers/telas/FormularioTransportadoraCadastro.h"

#include "core/Erro.h"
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

bool doVazio(const QLineEdit* aEditor) {
    return aEditor->text().trimmed().isEmpty();
}

} // namespace

TfrmTransportadoraCadastro::TfrmTransportadoraCadastro(TRecordSet& aRegistro,
                                                       std::shared_ptr<iDialogos> aDialogos,
                                                       iGravacaoCadastroPtr aGravacao, TdmDados& aDados,
                                                       QWidget* aParent)
    : TfrmPadraoCadastro(aRegistro, std::move(aDialogos), std::move(aGravacao), aParent), fDados(aDados) {
    setObjectName(QStringLiteral("frmTransportadoraCadastro"));
    DefinirTitulo(QStringLiteral("TRANSPORTADORA"));
    setMinimumWidth(860);

    auto* edtRazaoSocial = doTexto(QStringLiteral("Razão Social"), QStringLiteral("edtRazaoSocial"),
                                   TB_TRANSPORTADORA::RAZAO_SOCIAL, 0, 0, 3, TCaixaTexto::Maiusculas);
    edtRazaoSocial->setMinimumWidth(480);
    QLineEdit* edtCnpj =
        doNovoEditor(QStringLiteral("edtCnpj"), QString(TB_TRANSPORTADORA::CNPJ_CPF), TCaixaTexto::Livre);
    edtCnpj->setMaxLength(14);
    doComConsulta(QStringLiteral("CNPJ"), edtCnpj, QStringLiteral("btnConsultaCnpj"), 0, 3);

    doTexto(QStringLiteral("Inscrição Estadual"), QStringLiteral("edtIE"), TB_TRANSPORTADORA::IE_RG, 1, 0, 1,
            TCaixaTexto::Livre);
    doTexto(QStringLiteral("Fone 1"), QStringLiteral("edtFone"), TB_TRANSPORTADORA::FONE, 1, 1, 1,
            TCaixaTexto::Livre);
    doTexto(QStringLiteral("E-mail"), QStringLiteral("edtEmail"), TB_TRANSPORTADORA::EMAIL, 1, 2, 2,
            TCaixaTexto::Minusculas);

    QLineEdit* edtCep =
        doNovoEditor(QStringLiteral("edtCep"), QString(TB_TRANSPORTADORA::CEP), TCaixaTexto::Livre);
    edtCep->setMaxLength(8);
    doComConsulta(QStringLiteral("CEP"), edtCep, QStringLiteral("btnConsultaCep"), 2, 0);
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
    Vinculo().doVincular(cmbCidade, QString(TB_TRANSPORTADORA::CIDADE));
    auto* rotuloCidade = new QLabel(QStringLiteral("Cidade"));
    rotuloCidade->setBuddy(cmbCidade);
    Grade()->addWidget(rotuloCidade, 6, 2, 1, 2);
    Grade()->addWidget(cmbCidade, 7, 2, 1, 2);

    lblStatus = new QLabel();
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setStyleSheet(QStringLiteral("color: #2b4a6f; font-weight: bold;"));
    doAdicionarWidget(lblStatus, 4, 0, 4);

    doAdicionarValidacao([edtRazaoSocial] { return doVazio(edtRazaoSocial); },
                         QStringLiteral("Informe a RAZÃO SOCIAL !"));
    doAdicionarValidacao([edtCnpj] { return doVazio(edtCnpj); }, QStringLiteral("Informe a CNPJ/CPF !"));
    doAdicionarValidacao([edtCep] { return edtCep->text().trimmed().size() < 8; },
                         QStringLiteral("Informe o CEP !"));
    doAdicionarValidacao([edtRua] { return doVazio(edtRua); }, QStringLiteral("Informe a RUA !"));
    doAdicionarValidacao([edtBairro] { return doVazio(edtBairro); }, QStringLiteral("Informe o BAIRRO !"));
}

QLineEdit* TfrmTransportadoraCadastro::doTexto(const QString& aRotulo, const QString& aNome,
                                               QLatin1StringView aCampo, int aLinha, int aColuna,
                                               int aColunas, TCaixaTexto aCaixa) {
    return doAdicionarTexto(aRotulo, aNome, QString(aCampo), aLinha, aColuna, aColunas, aCaixa);
}

void TfrmTransportadoraCadastro::doComConsulta(const QString& aRotulo, QLineEdit* aEditor,
                                               const QString& aNomeBotao, int aLinha, int aColuna) {
    QToolButton* botao = doAdicionarTextoComBotao(aRotulo, aEditor, aNomeBotao, aLinha, aColuna);
    // The CEP and CNPJ lookups are not part of this build yet.
    botao->setEnabled(false);
    botao->setToolTip(TextoEmBreve);
}

void TfrmTransportadoraCadastro::showEvent(QShowEvent* aEvento) {
    if (!fCidadesCarregadas) {
        fCidadesCarregadas = true;
        doCarregarCidades();
    }
    // The base shows the row's values next, which positions the list on its city.
    TfrmPadraoCadastro::showEvent(aEvento);
}

void TfrmTransportadoraCadastro::doCarregarCidades() {
    try {
        TCodigosFiscais(fDados).doFiltraCidade(QString());
        // Filling the list must not pick a city for the row.
        const QSignalBlocker bloqueio(cmbCidade);
        cmbCidade->clear();
        TRecordSet& cidades = fDados.cdsCidade;
        const QString codigo(TB_CIDADE::COD_IBGE);
        const QString descricao(TB_CIDADE::DESCRICAO);
        for (cidades.First(); !cidades.Eof(); cidades.Next()) {
            cmbCidade->addItem(cidades.FieldByName(descricao).AsString(),
                               cidades.FieldByName(codigo).AsString());
        }
        cmbCidade->setCurrentIndex(-1);
    } catch (const std::exception& e) {
        Dialogos()->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
    }
}
