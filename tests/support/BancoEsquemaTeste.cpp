#include "support/BancoEsquemaTeste.h"

void TTesteBancoEsquema::SetUp() {
    fBanco = std::make_unique<TBancoDescartavel>(GetParam(), fPasta);
    if (!fBanco->Disponivel()) {
        doServidorAusente(GetParam());
        return;
    }
    TServiceCriacaoBanco::doCriarBanco({}, fOpcoes);
    fDados = TdmDados::New();
    TdmDados::Definir(fDados);
    fPronto = true;
}

void TTesteBancoEsquema::TearDown() {
    if (fDados) {
        fDados->fConexao->Desconectar();
    }
    fDados.reset();
    TdmDados::Definir(nullptr);
}
