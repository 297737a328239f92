#pragma once

// The NF-e engine component: its settings and its NF-e collection.

#include "Configuracao/ConfiguracoesNFe.h"
#include "NotasFiscais.h"

class TMotorNFe {
public:
    // Created with the program's stored setting values.
    TMotorNFe();
    TMotorNFe(const TMotorNFe&) = delete;
    TMotorNFe& operator=(const TMotorNFe&) = delete;

    TConfiguracoesNFe& Configuracoes() { return fConfiguracoes; }
    const TConfiguracoesNFe& Configuracoes() const { return fConfiguracoes; }
    TNotasFiscais& NotasFiscais() { return fNotasFiscais; }
    const TNotasFiscais& NotasFiscais() const { return fNotasFiscais; }

    // Source of the random numeric code of the keys of items added from now on.
    void setSorteioCodigo(TSorteioCodigo aSorteio) { fNotasFiscais.setSorteioCodigo(std::move(aSorteio)); }

private:
    TConfiguracoesNFe fConfiguracoes;
    TNotasFiscais fNotasFiscais;
};
