#include "registers/telas/FormularioNaturezaOperacaoConsulta.h"

#include "registers/telas/FormularioNaturezaOperacaoCadastro.h"
#include "registers/ServiceNaturezaOperacao.h"
#include "schema/tabelas/TabelaNatOperacao.h"

TfrmNaturezaOperacaoConsulta::TfrmNaturezaOperacaoConsulta(TDependenciasConsulta aDependencias,
                                                           QWidget* aParent)
    : TfrmPadraoConsulta(std::move(aDependencias), aParent) {
    setObjectName(QStringLiteral("frmNaturezaOperacaoConsulta"));
    DefinirTitulo(QStringLiteral("CADASTRO - NATUREZA DA OPERAÇÃO"));
    DefinirDicaPesquisa(QStringLiteral("DIGITE A NATUREZA DA OPERAÇÃO"));
    DefinirCampoChave(QString(TB_NATOPERACAO::ID_NATOPERACAO));
    doAdicionarColuna({QString(TB_NATOPERACAO::ID_NATOPERACAO), QStringLiteral("Código")}, 90);
    doAdicionarColuna({QString(TB_NATOPERACAO::DESCRICAO), QStringLiteral("Natureza da Operação")});
}

void TfrmNaturezaOperacaoConsulta::doConsultar(const QString& aTermo, TRecordSet& aCDS) {
    TServiceNaturezaOperacao::doConsultar(aTermo, aCDS);
}

void TfrmNaturezaOperacaoConsulta::doExcluirRegistro(TRecordSet& aCDS) {
    TServiceNaturezaOperacao::doExcluir(
        static_cast<int>(aCDS.FieldByName(QString(TB_NATOPERACAO::ID_NATOPERACAO)).AsInteger()));
}

TfrmPadraoCadastro* TfrmNaturezaOperacaoConsulta::doCriarCadastro() {
    return new TfrmNaturezaOperacaoCadastro(cdsRegistro, Dialogos(), this);
}
