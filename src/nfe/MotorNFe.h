#pragma once

// The NF-e engine component: its settings, its security layer (which the
// settings feed) and its NF-e collection.

#include "Certificado/DFeSSL.h"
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
    TDFeSSL& SSL() { return fSSL; }
    TNotasFiscais& NotasFiscais() { return fNotasFiscais; }
    const TNotasFiscais& NotasFiscais() const { return fNotasFiscais; }

    // Source of the random numeric code of the keys of items added from now on.
    void setSorteioCodigo(TSorteioCodigo aSorteio) { fNotasFiscais.setSorteioCodigo(std::move(aSorteio)); }

    // Signs in place of the security layer (the certificate's CNPJ is then not checked).
    void setAntesDeAssinar(TAntesDeAssinar aAntesDeAssinar) {
        fNotasFiscais.setAntesDeAssinar(std::move(aAntesDeAssinar));
    }

private:
    TDFeSSL fSSL;
    TConfiguracoesNFe fConfiguracoes;
    TNotasFiscais fNotasFiscais;
};
