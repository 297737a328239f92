/*
 * Builds the footer message register form on the record set given. It has a memo bound to
 * DESCRICAO, a check box bound to MENSAGEM_PADRAO below it, and one validation that blocks saving
 * a blank message.
 */
#include "registers/telas/FormularioMensagemRodapeCadastro.h"

#include "schema/tabelas/TabelaMensagemAdicional.h"

#include <QPlainTextEdit>

TfrmMensagemRodapeCadastro::TfrmMensagemRodapeCadastro(TRecordSet& aRegistro,
                                                       std::shared_ptr<iDialogos> aDialogos,
                                                       iGravacaoCadastroPtr aGravacao, QWidget* aParent)
    : TfrmPadraoCadastro(aRegistro, std::move(aDialogos), std::move(aGravacao), aParent) {
    setObjectName(QStringLiteral("frmMensagemRodapeCadastro"));
    DefinirTitulo(QStringLiteral("MENSAGEM RODAPÉ NF-E"));
    auto* memDescricao = doAdicionarMemo(QStringLiteral("Mensagem"), QStringLiteral("memDescricao"),
                                         QString(TB_MENSAGEM_ADICIONAL::DESCRICAO), 0, 0);
    memDescricao->setMinimumWidth(560);
    doAdicionarMarca(QStringLiteral("Mensagem Padrão ?"), QStringLiteral("chkMensagemPadrao"),
                     QString(TB_MENSAGEM_ADICIONAL::MENSAGEM_PADRAO), 1, 0);
    // The lambda returns true, raising "Informe a MENSAGEM !", when the trimmed text is empty, so
    // a message of only spaces or line breaks counts as blank.
    doAdicionarValidacao([memDescricao] { return memDescricao->toPlainText().trimmed().isEmpty(); },
                         QStringLiteral("Informe a MENSAGEM !"));
}
