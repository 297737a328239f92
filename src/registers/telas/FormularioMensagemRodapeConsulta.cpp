#include "registers/telas/FormularioMensagemRodapeConsulta.h"

#include "registers/telas/FormularioMensagemRodapeCadastro.h"
#include "registers/ServiceMensagemRodape.h"
#include "schema/tabelas/TabelaMensagemAdicional.h"

TfrmMensagemRodapeConsulta::TfrmMensagemRodapeConsulta(TDependenciasConsulta aDependencias, QWidget* aParent)
    : TfrmPadraoConsulta(std::move(aDependencias), aParent) {
    setObjectName(QStringLiteral("frmMensagemRodapeConsulta"));
    DefinirTitulo(QStringLiteral("CADASTRO - MENSAGEM NF-E"));
    DefinirDicaPesquisa(QStringLiteral("DIGITE A MENSAGEM"));
    DefinirCampoChave(QString(TB_MENSAGEM_ADICIONAL::ID_MENSAGEM));
    // Long texts come as bytes from some databases.
    doAdicionarColuna(
        {QString(TB_MENSAGEM_ADICIONAL::DESCRICAO), QStringLiteral("Mensagem"), [](const QVariant& aValor) {
             return aValor.typeId() == QMetaType::QByteArray ? QString::fromUtf8(aValor.toByteArray())
                                                             : aValor.toString();
         }});
}

void TfrmMensagemRodapeConsulta::doConsultar(const QString& aTermo, TRecordSet& aCDS) {
    TServiceMensagemRodape::doConsultar(aTermo, aCDS);
}

void TfrmMensagemRodapeConsulta::doExcluirRegistro(TRecordSet& aCDS) {
    TServiceMensagemRodape::doExcluir(
        static_cast<int>(aCDS.FieldByName(QString(TB_MENSAGEM_ADICIONAL::ID_MENSAGEM)).AsInteger()));
}

TfrmPadraoCadastro* TfrmMensagemRodapeConsulta::doCriarCadastro() {
    return new TfrmMensagemRodapeCadastro(cdsRegistro, Dialogos(), this);
}

void TfrmMensagemRodapeConsulta::cdsRegistroNewRecord() {
    cdsRegistro.FieldByName(QString(TB_MENSAGEM_ADICIONAL::MENSAGEM_PADRAO)).DefinirValor(0);
}
