/*
 * Builds the per-test database: reserves it through TBancoDescartavel, creates the schema from
 * fOpcoes, then opens a session and a data module on it.
 */
#include "support/BancoEsquemaTeste.h"

void TTesteBancoEsquema::SetUp() {
    fBanco = std::make_unique<TBancoDescartavel>(GetParam(), fPasta);
    if (!fBanco->Disponivel()) {
        doServidorAusente(GetParam());
        return;
    }
    // Relies on the String_Conexao.ini that TBancoDescartavel wrote in the working directory.
    TServiceCriacaoBanco::doCriarBanco({}, fOpcoes);
    fSessao = TSessaoBanco::New();
    fDados = std::make_shared<TdmDados>(fSessao);
    fPronto = true;
}

void TTesteBancoEsquema::TearDown() {
    if (fSessao) {
        fSessao->Conexao()->Desconectar();
    }
    fDados.reset();
    fSessao.reset();
}
