#include "MotorNFe.h"

TMotorNFe::TMotorNFe() : fNotasFiscais(fConfiguracoes, &fSSL) {
    fConfiguracoes.setCamadaSeguranca(&fSSL);
    fConfiguracoes.doAplicarPadroesPrograma();
}
