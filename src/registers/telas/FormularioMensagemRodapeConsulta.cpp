/*
 * Lists TB_MENSAGEM_ADICIONAL through one TServiceCadastro built from
 * TCadastrosBasicos::MensagemRodape(). Searches and deletes call that service directly. Each
 * register screen edits the current row of cdsRegistro and saves through the same service, wrapped
 * by TGravacaoServico. New rows get their default in cdsRegistroNewRecord.
 */
#include "registers/telas/FormularioMensagemRodapeConsulta.h"

#include "registers/CadastrosBasicos.h"
#include "registers/telas/FormularioMensagemRodapeCadastro.h"
#include "registers/telas/GravacaoServico.h"
#include "schema/tabelas/TabelaMensagemAdicional.h"

TfrmMensagemRodapeConsulta::TfrmMensagemRodapeConsulta(TDependenciasConsulta aDependencias,
                                                       TSessaoBancoPtr aSessao, QWidget* aParent)
    : TfrmPadraoConsulta(std::move(aDependencias), aParent),
      fServico(std::make_shared<TServiceCadastro>(std::move(aSessao), TCadastrosBasicos::MensagemRodape())) {
    setObjectName(QStringLiteral("frmMensagemRodapeConsulta"));
    DefinirTitulo(QStringLiteral("CADASTRO - MENSAGEM NF-E"));
    DefinirDicaPesquisa(QStringLiteral("DIGITE A MENSAGEM"));
    DefinirCampoChave(QString(TB_MENSAGEM_ADICIONAL::ID_MENSAGEM));
    // Long texts come as bytes from some databases.
    doAdicionarColuna(
        {QString(TB_MENSAGEM_ADICIONAL::DESCRICAO), QStringLiteral("Mensagem"), [](const QVariant& aValor) {
             // A QByteArray value is decoded as UTF-8; any other type goes through toString.
             return aValor.typeId() == QMetaType::QByteArray ? QString::fromUtf8(aValor.toByteArray())
                                                             : aValor.toString();
         }});
}

void TfrmMensagemRodapeConsulta::doConsultar(const QString& aTermo, TRecordSet& aCDS) {
    fServico->doConsultar(aTermo, aCDS);
}

void TfrmMensagemRodapeConsulta::doExcluirRegistro(TRecordSet& aCDS) {
    // The key is read from the column that the service's descriptor names, on the current row.
    fServico->doExcluir(aCDS.FieldByName(fServico->Descritor().CampoChave).Valor());
}

TfrmPadraoCadastro* TfrmMensagemRodapeConsulta::doCriarCadastro() {
    // The register screen is parented to this list and edits its cdsRegistro.
    return new TfrmMensagemRodapeCadastro(cdsRegistro, Dialogos(), TGravacaoServico::New(fServico), this);
}

void TfrmMensagemRodapeConsulta::cdsRegistroNewRecord() {
    // A new row starts with MENSAGEM_PADRAO at 0, not as the default message.
    cdsRegistro.FieldByName(QString(TB_MENSAGEM_ADICIONAL::MENSAGEM_PADRAO)).DefinirValor(0);
}
