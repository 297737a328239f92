/*
 * Lists issuers from the company table on the session it is given. The grid shows code, CNPJ,
 * name, IE and e-mail, paints inactive rows in CorInativo, and shows active and inactive totals
 * under it. Searching, deleting and inactivating go through TServiceEmissor. Editing or inserting
 * opens TfrmEmissoresCadastro over the current row. Each save, each delete that removes a record
 * and each confirmed inactivation calls doEmissoresAlterados. That forwards to the injected
 * emissoresAlterados hook and turns its exceptions into an error dialog.
 */
#include "registers/telas/FormularioEmissoresConsulta.h"

#include "core/Erro.h"
#include "registers/ValidacaoEmissor.h"
#include "schema/tabelas/TabelaEmpresa.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <exception>

TfrmEmissoresConsulta::TfrmEmissoresConsulta(TDependenciasConsulta aDependencias, TSessaoBancoPtr aSessao,
                                             TDependenciasEmissores aEmissores, QWidget* aParent)
    : TfrmPadraoConsulta(std::move(aDependencias), aParent), fSessao(std::move(aSessao)), fServico(fSessao),
      fEmissores(std::move(aEmissores)) {
    setObjectName(QStringLiteral("frmEmissoresConsulta"));
    DefinirTitulo(QStringLiteral("CADASTRO - EMISSORES"));
    DefinirDicaPesquisa(QStringLiteral("DIGITE O CNPJ OU RAZÃO SOCIAL"));
    DefinirCampoChave(QString(TB_EMPRESA::ID_EMPRESA));

    // The base's own "Excluir" asks before anything else; an issuer with
    // processed invoices must be refused before the question, so the three
    // row buttons are this screen's own (and INCLUIR stays).
    doSomenteLeitura();
    btnIncluir->show();
    doAdicionarBotaoLinha(BotaoEditar, [this](int aLinha) { doEditar(aLinha); });
    doAdicionarBotaoLinha(BotaoExcluir, [this](int aLinha) { doExcluirEmissor(aLinha); });
    doAdicionarBotaoLinha(BotaoInativar, [this](int aLinha) { doInativar(aLinha); });

    doAdicionarColuna({QString(TB_EMPRESA::ID_EMPRESA), QStringLiteral("Código"),
                       [](const QVariant& aValor) {
                           // Zero-pads the id to six digits, so 42 becomes "000042". A null id
                           // shows an empty cell.
                           return aValor.isNull() ? QString()
                                                  : QStringLiteral("%1").arg(aValor.toLongLong(), 6, 10,
                                                                             QLatin1Char('0'));
                       }},
                      80);
    doAdicionarColuna({QString(TB_EMPRESA::CNPJ), QStringLiteral("CNPJ")}, 150);
    doAdicionarColuna({QString(TB_EMPRESA::RAZAO_SOCIAL), QStringLiteral("Razão Social")}, 380);
    doAdicionarColuna({QString(TB_EMPRESA::IE), QStringLiteral("Inscrição Estadual")}, 140);
    doAdicionarColuna({QString(TB_EMPRESA::EMAIL), QStringLiteral("E-mail")});

    Modelo().DefinirCorLinha([this](int aLinha) -> std::optional<QColor> {
        const TCampo* status = cdsRegistro.FindField(QString(TB_EMPRESA::STATUS));
        // A missing STATUS field or a row outside the record set keeps the default colour.
        if (status == nullptr || aLinha < 0 || aLinha >= cdsRegistro.RecordCount()) {
            return std::nullopt;
        }
        const QVariant valor = cdsRegistro.ValorNaLinha(aLinha, status->Indice());
        // Only a trimmed STATUS equal to StatusInativo paints the row, so "I " counts the same as
        // "I".
        if (valor.toString().trimmed() == TServiceEmissor::StatusInativo) {
            return CorInativo;
        }
        return std::nullopt;
    });

    lblTotais = new QLabel(this);
    lblTotais->setObjectName(QStringLiteral("lblTotais"));
    lblTotais->setStyleSheet(QStringLiteral("font-weight: bold; padding: 0 14px 10px 14px;"));
    layout()->addWidget(lblTotais);
}

void TfrmEmissoresConsulta::doConsultar(const QString& aTermo, TRecordSet& aCDS) {
    fServico.doConsultar(aTermo, aCDS);
    // The totals are recounted on every search from two separate counts, one for active and one
    // for inactive issuers.
    lblTotais->setText(
        TValidacaoEmissor::doTextoTotais(fServico.ToCountEmissores(TServiceEmissor::StatusAtivo),
                                         fServico.ToCountEmissores(TServiceEmissor::StatusInativo)));
}

void TfrmEmissoresConsulta::doExcluirRegistro(TRecordSet& aCDS) {
    fServico.doExcluir(aCDS.FieldByName(QString(TB_EMPRESA::ID_EMPRESA)).AsInteger());
}

TfrmPadraoCadastro* TfrmEmissoresConsulta::doCriarCadastro() {
    TDependenciasCadastroEmissor dep = fEmissores.cadastro;
    // The copy's gravado is always replaced, so any gravado already set in fEmissores.cadastro is
    // never called from here.
    dep.gravado = [this] { doEmissoresAlterados(); };
    return new TfrmEmissoresCadastro(cdsRegistro, Dialogos(), fSessao, std::move(dep), this);
}

void TfrmEmissoresConsulta::cdsRegistroNewRecord() {
    TValidacaoEmissor::doPreencherPadroes(cdsRegistro);
}

int TfrmEmissoresConsulta::IdDaLinha() {
    return static_cast<int>(cdsRegistro.FieldByName(QString(TB_EMPRESA::ID_EMPRESA)).AsInteger());
}

void TfrmEmissoresConsulta::doExcluirEmissor(int aLinha) {
    // Grid rows start at 0 while MoverPara starts at 1: row 0 moves to record 1. An empty set or a
    // failed move does nothing.
    if (cdsRegistro.IsEmpty() || !cdsRegistro.MoverPara(aLinha + 1)) {
        return;
    }
    bool possuiNfe = false;
    try {
        // When no possuiNfeProcessada hook is given, the issuer counts as having no invoices and
        // the delete goes ahead.
        possuiNfe = fEmissores.possuiNfeProcessada && fEmissores.possuiNfeProcessada(IdDaLinha());
    } catch (const std::exception& e) {
        // Without the count the delete is not safe: nothing is deleted.
        Dialogos()->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
        return;
    }
    if (possuiNfe) {
        Dialogos()->doExibeDialogDanger(
            QStringLiteral("ATENÇÃO"),
            QStringLiteral("Esse emissor possui NF-e gravada e não pode ser excluído !"));
        return;
    }
    // doExcluir may stop at its confirmation. Comparing the record count shows whether a record
    // was really removed, and only then does the list refresh and the hook fire.
    const int antes = cdsRegistro.RecordCount();
    doExcluir(aLinha);
    if (cdsRegistro.RecordCount() != antes) {
        doPesquisar();
        doEmissoresAlterados();
    }
}

void TfrmEmissoresConsulta::doInativar(int aLinha) {
    if (cdsRegistro.IsEmpty() || !cdsRegistro.MoverPara(aLinha + 1)) {
        return;
    }
    try {
        // The inactivation rule is checked before the confirmation, so a refused issuer is never
        // asked about.
        TValidacaoEmissor::doVerificarInativacao(cdsRegistro);
    } catch (const std::exception& e) {
        Dialogos()->doExibeDialogDanger(QStringLiteral("ATENÇÃO"), doMensagemDe(e));
        return;
    }
    if (Dialogos()->doExibeConfirmationDanger(QStringLiteral("CONFIRMAÇÃO"),
                                              TValidacaoEmissor::TextoConfirmaInativar) !=
        TRespostaDialogo::Sim) {
        return;
    }
    fServico.doInativarEmissor(IdDaLinha());
    // The list is searched again so the row's new colour and the totals show the change.
    doPesquisar();
    doEmissoresAlterados();
}

void TfrmEmissoresConsulta::doEmissoresAlterados() {
    // With no hook set, changes are not reported anywhere.
    if (!fEmissores.emissoresAlterados) {
        return;
    }
    try {
        fEmissores.emissoresAlterados();
    } catch (const std::exception& e) {
        Dialogos()->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
    }
}
