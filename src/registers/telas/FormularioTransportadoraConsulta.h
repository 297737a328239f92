#pragma once

#include "ui/FormularioPadraoConsulta.h"

// "CADASTRO - TRANSPORTADORA": the consult screen of TB_TRANSPORTADORA. A
// search error shows in a plain message box rather than the "ERRO" dialog.
class TfrmTransportadoraConsulta final : public TfrmPadraoConsulta {
    Q_OBJECT
public:
    explicit TfrmTransportadoraConsulta(TDependenciasConsulta aDependencias, QWidget* aParent = nullptr);

protected:
    void doConsultar(const QString& aTermo, TRecordSet& aCDS) override;
    void doExcluirRegistro(TRecordSet& aCDS) override;
    TfrmPadraoCadastro* doCriarCadastro() override;
};
