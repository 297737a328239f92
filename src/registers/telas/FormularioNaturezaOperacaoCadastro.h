#pragma once

#include "ui/FormularioPadraoCadastro.h"

// "NATUREZA DA OPERAÇÃO": the register screen of TB_NATOPERACAO, editing the current
// row of its consult screen's record set.
class TfrmNaturezaOperacaoCadastro final : public TfrmPadraoCadastro {
    Q_OBJECT
public:
    TfrmNaturezaOperacaoCadastro(TRecordSet& aRegistro, std::shared_ptr<iDialogos> aDialogos,
                                 iGravacaoCadastroPtr aGravacao, QWidget* aParent = nullptr);
};
