/*
 * Declares the operation nature consult screen: its search, delete and register screen hooks over
 * one shared TServiceCadastro.
 */
#pragma once

#include "registers/ServiceCadastro.h"
#include "ui/FormularioPadraoConsulta.h"

// "CADASTRO - NATUREZA DA OPERAÇÃO": the consult screen of TB_NATOPERACAO.
class TfrmNaturezaOperacaoConsulta final : public TfrmPadraoConsulta {
    Q_OBJECT
public:
    TfrmNaturezaOperacaoConsulta(TDependenciasConsulta aDependencias, TSessaoBancoPtr aSessao,
                                 QWidget* aParent = nullptr);

protected:
    void doConsultar(const QString& aTermo, TRecordSet& aCDS) override;
    void doExcluirRegistro(TRecordSet& aCDS) override;
    TfrmPadraoCadastro* doCriarCadastro() override;

private:
    // Shared with the save object of each register screen it opens.
    std::shared_ptr<TServiceCadastro> fServico;
};
