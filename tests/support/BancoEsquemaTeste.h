#pragma once

#include "data/DataModuleDados.h"
#include "schema/ServiceCriacaoBanco.h"
#include "support/BancosTeste.h"

#include <memory>

// A test on each real database with a database of its own: every table (and
// the delivered rows, unless the options leave them out), with a session on
// it (fSessao) and a data module over that session (fDados). A fixture that adds its
// own SetUp calls this one first and returns when fPronto stays false.
class TTesteBancoEsquema : public TTesteBancoReal {
protected:
    explicit TTesteBancoEsquema(const TOpcoesCriacaoBanco& aOpcoes = {}) : fOpcoes(aOpcoes) {}

    void SetUp() override;
    // Closes the connection before the database is dropped with fBanco.
    void TearDown() override;

    std::unique_ptr<TBancoDescartavel> fBanco;
    TSessaoBancoPtr fSessao;
    std::shared_ptr<TdmDados> fDados;
    // The database is made and current; false when its server is not running
    // (the test is then already skipped or failed).
    bool fPronto = false;

private:
    TOpcoesCriacaoBanco fOpcoes;
};
