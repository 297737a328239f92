#pragma once

// Documents the printing tests print: authorized nfeProc texts made from the
// golden NF-e files, and the report component set up as the program sets it.

#include "reports/MotorNFeDANFEFR.h"

#include <QString>

// The golden NF-e aCaso ("normal-st", ...) wrapped in an nfeProc whose protocol
// carries acStat (100 authorized, 101 cancelled, 110 denied; 0: no protocol,
// the bare NF-e).
QString doNFeProcTeste(const QString& aCaso, int acStat = 100);

// Protocol number of doNFeProcTeste's documents.
inline const QString kProtocoloTeste = QStringLiteral("135250001234567");

// The templates of the source tree, the program's decimal places, no margins.
void doConfigurarComponenteTeste(TMotorNFeDANFEFR& aComponente);

// Path of a template of the source tree ("DANFeRetrato.krt").
QString doModeloTeste(const QString& aNome);
