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

    // Code lists several screens share, loaded by the registers layer
    // (TCodigosFiscais::doCarregaCodigosFiscais / doFiltraCidade).
    TRecordSet cdsUnidade;           // TB_UNIDADE ordered by UNIDADE (unit of sale)
    TRecordSet cdsUnidadeTributavel; // the same rows, for the taxable unit
    TRecordSet cdsOrigem;            // ID_ORIGEM, ROTULO ("code - description")
    TRecordSet cdsPis;               // ID_CSTPIS, ROTULO
    TRecordSet cdsCofins;            // ID_CSTCOFINS, ROTULO
    TRecordSet cdsIpi;               // ID_CSTIPI, ROTULO
    TRecordSet cdsCfop;              // TB_CFOP ordered by CFOP
    TRecordSet cdsCstCsosn;          // ID_CST, ROTULO, SIMPLES_NACIONAL of the current issuer's regime
    TRecordSet cdsCidade;            // COD_IBGE, ID_UF, DESCRICAO ("city - UF")

    // Reloads cdsEmissores (issuers of every status).
    void doCarregaEmissores();
    // Positions cdsEmissores on fIdEmpresaEmissora. Does nothing when the list
    // is empty; raises "Emissor não selecionado !" for an id of 0 or less and
    // "Emissor não encontrado !" when no row has it.
    void doLocalizaEmissor();
};
