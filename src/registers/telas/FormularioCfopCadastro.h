#pragma once

#include "ui/FormularioPadraoCadastro.h"

// "CFOP": the register screen of TB_CFOP, editing the current
// row of its consult screen's record set.
class TfrmCfopCadastro final : public TfrmPadraoCadastro {
    Q_OBJECT
public:
    TfrmCfopCadastro(TRecordSet& aRegistro, std::shared_ptr<iDialogos> aDialogos,
                     iGravacaoCadastroPtr aGravacao, QWidget* aParent = nullptr);
};
