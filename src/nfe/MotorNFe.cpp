#include "MotorNFe.h"

TMotorNFe::TMotorNFe() : fNotasFiscais(fConfiguracoes) {
    fConfiguracoes.doAplicarPadroesPrograma();
}
