#pragma once

#include "registers/ServiceTransportadora.h"
#include "registers/telas/FormularioTransportadoraCadastro.h"
#include "ui/FormularioPadraoConsulta.h"

class TdmDados;

// "CADASTRO - TRANSPORTADORA": the consult screen of TB_TRANSPORTADORA, on the
// data module's session (the register screen fills its city list). A search
// error shows in a plain message box rather than the "ERRO" dialog.
class TfrmTransportadoraConsulta final : public TfrmPadraoConsulta {
    Q_OBJECT
public:
    // aCadastro: the lookups handed to the register screen.
    TfrmTransportadoraConsulta(TDependenciasConsulta aDependencias, TdmDados& aDados,
                               TDependenciasCadastroTransportadora aCadastro = {},
                               QWidget* aParent = nullptr);

protected:
    void doConsultar(const QString& aTermo, TRecordSet& aCDS) override;
    void doExcluirRegistro(TRecordSet& aCDS) override;
    TfrmPadraoCadastro* doCriarCadastro() override;

private:
    TdmDados& fDados;
    std::shared_ptr<TServiceTransportadora> fServico;
    TDependenciasCadastroTransportadora fCadastro;
};
