#pragma once

#include "data/RecordSet.h"

#include <functional>
#include <memory>

// How a register screen stores its row: the register's service, reached
// through this interface, so that the screens build no SQL.
class iGravacaoCadastro {
public:
    virtual ~iGravacaoCadastro() = default;

    // Writes the current row of aRegistro: an appended row (inserting state)
    // is inserted and stays appended, so that a failed save can be tried
    // again; any other row is updated with its changed columns. Returns false
    // when there was nothing to write. Raises EKardoException on failure.
    virtual bool doGravar(TRecordSet& aRegistro) = 0;
};

using iGravacaoCadastroPtr = std::shared_ptr<iGravacaoCadastro>;

// A save given as a function (a screen whose save spans more than its row).
class TGravacaoFuncao final : public iGravacaoCadastro {
public:
    explicit TGravacaoFuncao(std::function<bool(TRecordSet&)> aGravar) : fGravar(std::move(aGravar)) {}
    bool doGravar(TRecordSet& aRegistro) override { return fGravar(aRegistro); }

private:
    std::function<bool(TRecordSet&)> fGravar;
};
