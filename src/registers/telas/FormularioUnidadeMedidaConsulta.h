/*
 * Declares the consult screen of units of measure, whose searches, deletions and register screen
 * all share the one TServiceCadastro it keeps.
 */
#pragma once

#include "registers/ServiceCadastro.h"
#include "ui/FormularioPadraoConsulta.h"

// "CADASTRO - UNIDADE DE MEDIDA": the consult screen of TB_UNIDADE.
class TfrmUnidadeMedidaConsulta final : public TfrmPadraoConsulta {
    Q_OBJECT
public:
    TfrmUnidadeMedidaConsulta(TDependenciasConsulta aDependencias, TSessaoBancoPtr aSessao,
                              QWidget* aParent = nullptr);

protected:
    void doConsultar(const QString& aTermo, TRecordSet& aCDS) override;
    void doExcluirRegistro(TRecordSet& aCDS) override;
    TfrmPadraoCadastro* doCriarCadastro() override;

private:
    std::shared_ptr<TServiceCadastro> fServico;
};
