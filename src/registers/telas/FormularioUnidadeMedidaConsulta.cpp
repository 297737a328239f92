/*
 * Consult screen of units of measure, backed by the generic register service built from the
 * UnidadeMedida descriptor; searches, deletions and the register screen's saves all go through
 * that one shared service.
 */
#include "registers/telas/FormularioUnidadeMedidaConsulta.h"

#include "registers/CadastrosBasicos.h"
#include "registers/telas/FormularioUnidadeMedidaCadastro.h"
#include "registers/telas/GravacaoServico.h"
#include "schema/tabelas/TabelaUnidade.h"

TfrmUnidadeMedidaConsulta::TfrmUnidadeMedidaConsulta(TDependenciasConsulta aDependencias,
                                                     TSessaoBancoPtr aSessao, QWidget* aParent)
    : TfrmPadraoConsulta(std::move(aDependencias), aParent),
      fServico(std::make_shared<TServiceCadastro>(std::move(aSessao), TCadastrosBasicos::UnidadeMedida())) {
    setObjectName(QStringLiteral("frmUnidadeMedidaConsulta"));
    DefinirTitulo(QStringLiteral("CADASTRO - UNIDADE DE MEDIDA"));
    DefinirDicaPesquisa(QStringLiteral("DIGITE A SIGLA OU A DESCRIÇÃO DA UNIDADE DE MEDIDA"));
    DefinirCampoChave(QString(TB_UNIDADE::ID_UNIDADE));
    doAdicionarColuna({QString(TB_UNIDADE::ID_UNIDADE), QStringLiteral("Sigla")}, 90);
    doAdicionarColuna({QString(TB_UNIDADE::UNIDADE), QStringLiteral("Descrição")});
}

void TfrmUnidadeMedidaConsulta::doConsultar(const QString& aTermo, TRecordSet& aCDS) {
    // Service errors are not caught here, unlike on the carrier screen, so they leave this method.
    fServico->doConsultar(aTermo, aCDS);
}

void TfrmUnidadeMedidaConsulta::doExcluirRegistro(TRecordSet& aCDS) {
    // The key is taken through the descriptor's key field as a QVariant, so the text abbreviation
    // is passed on as it is.
    fServico->doExcluir(aCDS.FieldByName(fServico->Descritor().CampoChave).Valor());
}

TfrmPadraoCadastro* TfrmUnidadeMedidaConsulta::doCriarCadastro() {
    return new TfrmUnidadeMedidaCadastro(cdsRegistro, Dialogos(), TGravacaoServico::New(fServico), this);
}
