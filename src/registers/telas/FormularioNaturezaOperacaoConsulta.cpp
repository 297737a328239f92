/*
 * Lists TB_NATOPERACAO with its code and description through one TServiceCadastro built from
 * TCadastrosBasicos::NaturezaOperacao(). Searches and deletes call that service directly. Each
 * register screen it opens saves through the same service via TGravacaoServico.
 */
#include "registers/telas/FormularioNaturezaOperacaoConsulta.h"

#include "registers/CadastrosBasicos.h"
#include "registers/telas/FormularioNaturezaOperacaoCadastro.h"
#include "registers/telas/GravacaoServico.h"
#include "schema/tabelas/TabelaNatOperacao.h"

TfrmNaturezaOperacaoConsulta::TfrmNaturezaOperacaoConsulta(TDependenciasConsulta aDependencias,
                                                           TSessaoBancoPtr aSessao, QWidget* aParent)
    : TfrmPadraoConsulta(std::move(aDependencias), aParent),
      fServico(
          std::make_shared<TServiceCadastro>(std::move(aSessao), TCadastrosBasicos::NaturezaOperacao())) {
    setObjectName(QStringLiteral("frmNaturezaOperacaoConsulta"));
    DefinirTitulo(QStringLiteral("CADASTRO - NATUREZA DA OPERAÇÃO"));
    DefinirDicaPesquisa(QStringLiteral("DIGITE A NATUREZA DA OPERAÇÃO"));
    DefinirCampoChave(QString(TB_NATOPERACAO::ID_NATOPERACAO));
    // The code column is 90 wide; the description column gets no width here.
    doAdicionarColuna({QString(TB_NATOPERACAO::ID_NATOPERACAO), QStringLiteral("Código")}, 90);
    doAdicionarColuna({QString(TB_NATOPERACAO::DESCRICAO), QStringLiteral("Natureza da Operação")});
}

void TfrmNaturezaOperacaoConsulta::doConsultar(const QString& aTermo, TRecordSet& aCDS) {
    fServico->doConsultar(aTermo, aCDS);
}

void TfrmNaturezaOperacaoConsulta::doExcluirRegistro(TRecordSet& aCDS) {
    // The key is read from the column that the service's descriptor names, on the current row.
    fServico->doExcluir(aCDS.FieldByName(fServico->Descritor().CampoChave).Valor());
}

TfrmPadraoCadastro* TfrmNaturezaOperacaoConsulta::doCriarCadastro() {
    // The register screen is parented to this list and edits its cdsRegistro.
    return new TfrmNaturezaOperacaoCadastro(cdsRegistro, Dialogos(), TGravacaoServico::New(fServico), this);
}
