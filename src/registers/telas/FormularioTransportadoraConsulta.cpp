/*
 * Connects the carrier consult screen to its service and its register screen. The constructor
 * builds one TServiceTransportadora on the data module's session and lays out the grid columns.
 * doConsultar and doExcluirRegistro hand searches and deletions to that service. doCriarCadastro
 * opens the register screen over the same record set, saving through the same service and passing
 * on the lookups given at construction.
 */
#include "registers/telas/FormularioTransportadoraConsulta.h"

#include "core/Erro.h"
#include "data/DataModuleDados.h"
#include "registers/telas/FormularioTransportadoraCadastro.h"
#include "registers/telas/GravacaoServico.h"
#include "schema/tabelas/TabelaTransportadora.h"

#include <QCoreApplication>

#include <exception>

TfrmTransportadoraConsulta::TfrmTransportadoraConsulta(TDependenciasConsulta aDependencias, TdmDados& aDados,
                                                       TDependenciasCadastroTransportadora aCadastro,
                                                       QWidget* aParent)
    : TfrmPadraoConsulta(std::move(aDependencias), aParent), fDados(aDados),
      fServico(std::make_shared<TServiceTransportadora>(aDados.Sessao())), fCadastro(std::move(aCadastro)) {
    setObjectName(QStringLiteral("frmTransportadoraConsulta"));
    DefinirTitulo(QStringLiteral("CADASTRO - TRANSPORTADORA"));
    DefinirDicaPesquisa(QStringLiteral("DIGITE O CNPJ OU RAZÃO SOCIAL DA TRANSPORTADORA"));
    DefinirCampoChave(QString(TB_TRANSPORTADORA::ID_TRANSPORTADORA));
    doAdicionarColuna({QString(TB_TRANSPORTADORA::ID_TRANSPORTADORA), QStringLiteral("Código"),
                       [](const QVariant& aValor) {
                           // A null ID prints empty and any other is zero-padded to six digits, so
                           // 42 shows as 000042; an ID longer than six digits keeps all its
                           // digits.
                           return aValor.isNull() ? QString()
                                                  : QStringLiteral("%1").arg(aValor.toLongLong(), 6, 10,
                                                                             QLatin1Char('0'));
                       }},
                      80);
    doAdicionarColuna({QString(TB_TRANSPORTADORA::RAZAO_SOCIAL), QStringLiteral("Razão Social")}, 420);
    doAdicionarColuna({QString(TB_TRANSPORTADORA::CNPJ_CPF), QStringLiteral("CNPJ")}, 160);
    doAdicionarColuna({QString(TB_TRANSPORTADORA::EMAIL), QStringLiteral("E-mail")});
}

void TfrmTransportadoraConsulta::doConsultar(const QString& aTermo, TRecordSet& aCDS) {
    try {
        // Only errors derived from std::exception become the message box; anything else leaves
        // this method.
        fServico->doConsultar(aTermo, aCDS);
    } catch (const std::exception& e) {
        // A plain box titled with the program's name, with no danger styling.
        Dialogos()->doExibeDialogInformation(QCoreApplication::applicationName(), doMensagemDe(e));
    }
}

void TfrmTransportadoraConsulta::doExcluirRegistro(TRecordSet& aCDS) {
    // The key is read as an integer from the current row of aCDS, so the row to delete must be
    // current when this runs.
    fServico->doExcluir(aCDS.FieldByName(QString(TB_TRANSPORTADORA::ID_TRANSPORTADORA)).AsInteger());
}

TfrmPadraoCadastro* TfrmTransportadoraConsulta::doCriarCadastro() {
    // A new register screen is created on each call, with this screen as its Qt parent, which owns
    // it.
    return new TfrmTransportadoraCadastro(cdsRegistro, Dialogos(), TGravacaoServico::New(fServico), fDados,
                                          fCadastro, this);
}
