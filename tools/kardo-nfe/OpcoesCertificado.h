#pragma once

// The certificate options shared by the sub-commands that use one:
// --pfx ARQUIVO --senha S (A1) or --pkcs11 MODULO --serie N --pin P (A3);
// and those of the sub-commands that talk to the SEFAZ web services:
// --uf UF --ambiente 1|2 --servicos ARQ.ini --ca ARQ.pem --schemas PASTA.

#include "Comandos.h"

class TDFeSSL;
class TMotorNFe;

namespace kardonfe {

// Fills aSSL from the options; "" when right, else what is wrong with them.
QString configurarCertificado(const TArgumentos& aArgs, TDFeSSL& aSSL);

// Names of the certificate and web-service options.
QStringList opcoesSefaz();
// Fills the engine (certificate, state, environment, address table, trusted CAs,
// schema folder) from the options; "" when right, else what is wrong with them.
// The engine saves no files of its own from the command line.
QString configurarMotor(const TArgumentos& aArgs, TMotorNFe& aMotor);

// The service's answer, one field a line: "cStat: N", "xMotivo: …" and, when
// there is one, "nProt: …".
void imprimirResultado(int acStat, const QString& axMotivo, const QString& anProt = {});

} // namespace kardonfe
