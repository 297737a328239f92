#pragma once

#include "ui/FormularioPadraoCadastro.h"

// "UNIDADE DE MEDIDA": the register screen of TB_UNIDADE, editing the current
// row of its consult screen's record set.
class TfrmUnidadeMedidaCadastro final : public TfrmPadraoCadastro {
    Q_OBJECT
public:
    TfrmUnidadeMedidaCadastro(TRecordSet& aRegistro, std::shared_ptr<iDialogos> aDialogos,
                              iGravacaoCadastroPtr aGravacao, QWidget* aParent = nullptr);
};
