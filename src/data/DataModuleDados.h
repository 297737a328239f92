#pragma once

#include "ConexaoInterfaces.h"
#include "RecordSet.h"

#include <memory>

// The application's data module: the one database connection and the current
// issuer. The composition root creates it (New) and makes it current with
// Definir; services reach it through Atual(). Tests define their own.
class TdmDados {
public:
    explicit TdmDados(iConexaoPtr aConexao);
    TdmDados(const TdmDados&) = delete;
    TdmDados& operator=(const TdmDados&) = delete;

    // With the connection of the settings file (TFactoryConexao::New).
    static std::shared_ptr<TdmDados> New();

    // The current instance; raises when none was defined.
    static TdmDados& Atual();
    // nullptr leaves the program without a current instance.
    static void Definir(std::shared_ptr<TdmDados> aDados);

    iConexaoPtr fConexao;
    // Current issuer (TB_EMPRESA.ID_EMPRESA); 0 = none.
    int fIdEmpresaEmissora = 0;
    // Issuer list, filled by the issuer service at start.
    TRecordSet cdsEmissores;
};
