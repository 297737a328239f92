#pragma once

#include "ui/FormularioPadraoCadastro.h"

// "MENSAGEM RODAPÉ NF-E": the register screen of TB_MENSAGEM_ADICIONAL, editing the current
// row of its consult screen's record set.
class TfrmMensagemRodapeCadastro final : public TfrmPadraoCadastro {
    Q_OBJECT
public:
    TfrmMensagemRodapeCadastro(TRecordSet& aRegistro, std::shared_ptr<iDialogos> aDialogos,
                               iGravacaoCadastroPtr aGravacao, QWidget* aParent = nullptr);
};
