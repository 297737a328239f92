/*
 * The CFOP consult screen: the standard consult form, with its search, deletion, register form and
 * new-row defaults all backed by one shared register service.
 */
#pragma once

#include "registers/ServiceCadastro.h"
#include "ui/FormularioPadraoConsulta.h"

// "CADASTRO - CFOP": the consult screen of TB_CFOP.
class TfrmCfopConsulta final : public TfrmPadraoConsulta {
    Q_OBJECT
public:
    TfrmCfopConsulta(TDependenciasConsulta aDependencias, TSessaoBancoPtr aSessao,
                     QWidget* aParent = nullptr);

protected:
    void doConsultar(const QString& aTermo, TRecordSet& aCDS) override;
    void doExcluirRegistro(TRecordSet& aCDS) override;
    TfrmPadraoCadastro* doCriarCadastro() override;
    void cdsRegistroNewRecord() override;

private:
    std::shared_ptr<TServiceCadastro> fServico;
};
