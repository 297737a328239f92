#include "registers/telas/FormularioUnidadeMedidaConsulta.h"

#include "registers/telas/FormularioUnidadeMedidaCadastro.h"
#include "registers/ServiceUnidadeMedida.h"
#include "schema/tabelas/TabelaUnidade.h"

TfrmUnidadeMedidaConsulta::TfrmUnidadeMedidaConsulta(TDependenciasConsulta aDependencias, QWidget* aParent)
    : TfrmPadraoConsulta(std::move(aDependencias), aParent) {
    setObjectName(QStringLiteral("frmUnidadeMedidaConsulta"));
    DefinirTitulo(QStringLiteral("CADASTRO - UNIDADE DE MEDIDA"));
    DefinirDicaPesquisa(QStringLiteral("DIGITE A SIGLA OU A DESCRIÇÃO DA UNIDADE DE MEDIDA"));
    DefinirCampoChave(QString(TB_UNIDADE::ID_UNIDADE));
    doAdicionarColuna({QString(TB_UNIDADE::ID_UNIDADE), QStringLiteral("Sigla")}, 90);
    doAdicionarColuna({QString(TB_UNIDADE::UNIDADE), QStringLiteral("Descrição")});
}

void TfrmUnidadeMedidaConsulta::doConsultar(const QString& aTermo, TRecordSet& aCDS) {
    TServiceUnidadeMedida::doConsultar(aTermo, aCDS);
}

void TfrmUnidadeMedidaConsulta::doExcluirRegistro(TRecordSet& aCDS) {
    TServiceUnidadeMedida::doExcluir(aCDS.FieldByName(QString(TB_UNIDADE::ID_UNIDADE)).AsString());
}

TfrmPadraoCadastro* TfrmUnidadeMedidaConsulta::doCriarCadastro() {
    return new TfrmUnidadeMedidaCadastro(cdsRegistro, Dialogos(), this);
}
