/*
 * Adapts a register service to the save interface a register screen expects: doGravar forwards the
 * record to the shared, const service, which the consult screen that made it also holds.
 */
#pragma once

#include "registers/ServiceCadastro.h"
#include "ui/GravacaoCadastro.h"

#include <memory>

// A register screen's save through its register service.
class TGravacaoServico final : public iGravacaoCadastro {
public:
    explicit TGravacaoServico(std::shared_ptr<const TServiceCadastro> aServico)
        : fServico(std::move(aServico)) {}

    bool doGravar(TRecordSet& aRegistro) override { return fServico->doGravar(aRegistro); }

    static iGravacaoCadastroPtr New(std::shared_ptr<const TServiceCadastro> aServico) {
        return std::make_shared<TGravacaoServico>(std::move(aServico));
    }

private:
    std::shared_ptr<const TServiceCadastro> fServico;
};
