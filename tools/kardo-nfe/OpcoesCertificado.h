#pragma once

// The certificate options shared by the sub-commands that use one:
// --pfx ARQUIVO --senha S (A1) or --pkcs11 MODULO --serie N --pin P (A3).

#include "Comandos.h"

class TDFeSSL;

namespace kardonfe {

// Fills aSSL from the options; "" when right, else what is wrong with them.
QString configurarCertificado(const TArgumentos& aArgs, TDFeSSL& aSSL);

} // namespace kardonfe
