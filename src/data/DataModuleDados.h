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
    // Issuer list: every column of TB_EMPRESA plus LABEL ("razão social - CNPJ"),
    // ordered by RAZAO_SOCIAL.
    TRecordSet cdsEmissores;

    // Reloads cdsEmissores (issuers of every status).
    void doCarregaEmissores();
    // Positions cdsEmissores on fIdEmpresaEmissora. Does nothing when the list
    // is empty; raises "Emissor não selecionado !" for an id of 0 or less and
    // "Emissor não encontrado !" when no row has it.
    void doLocalizaEmissor();
};
