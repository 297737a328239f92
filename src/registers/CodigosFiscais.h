#pragma once

#include <QString>

class TdmDados;

// Loading of the shared code lists of the data module it is given (which
// lives below the registers and cannot reach these tables' rules itself), on
// that module's session. The calls raise on the first failure; the screen
// that asked shows "ERRO" with the message.
class TCodigosFiscais {
public:
    explicit TCodigosFiscais(TdmDados& aDados) : fDados(aDados) {}

    // (Re)loads, in this order: cdsUnidadeTributavel, cdsUnidade, cdsOrigem,
    // cdsPis, cdsCofins, cdsIpi, cdsCfop and cdsCstCsosn. The CST/CSOSN list
    // follows the current issuer's regime: Simples Nacional (CRT 1 or 4) gets
    // the rows flagged "S" or "A", the others "N" or "A"; ordered by the flag,
    // then by code (so the "A" rows come first).
    void doCarregaCodigosFiscais();

    // Reloads cdsCidade with the cities of the state aUF ordered by name, or
    // with every city ordered by name when aUF is empty.
    void doFiltraCidade(const QString& aUF);

private:
    TdmDados& fDados;
};
