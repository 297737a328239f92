/*
 * Declares the footer message consult screen: the four TfrmPadraoConsulta hooks it fills in and
 * the one service they all use.
 */
#pragma once

#include "registers/ServiceCadastro.h"
#include "ui/FormularioPadraoConsulta.h"

// "CADASTRO - MENSAGEM NF-E": the consult screen of TB_MENSAGEM_ADICIONAL.
class TfrmMensagemRodapeConsulta final : public TfrmPadraoConsulta {
    Q_OBJECT
public:
    TfrmMensagemRodapeConsulta(TDependenciasConsulta aDependencias, TSessaoBancoPtr aSessao,
                               QWidget* aParent = nullptr);

protected:
    void doConsultar(const QString& aTermo, TRecordSet& aCDS) override;
    void doExcluirRegistro(TRecordSet& aCDS) override;
    TfrmPadraoCadastro* doCriarCadastro() override;
    void cdsRegistroNewRecord() override;

private:
    // Shared with the save object of each register screen it opens.
    std::shared_ptr<TServiceCadastro> fServico;
};
