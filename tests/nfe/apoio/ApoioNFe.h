#pragma once

#include <QString>

// Folder of the official NF-e schemas the tests validate against.
QString doPastaSchemasNFe();

// Folder of the golden XML files (in the source tree).
QString doPastaGoldenNFe();

// Full path of the kardo-nfe executable.
QString doCaminhoKardoNFe();
