#pragma once

#include "data/IbptMemoria.h"
#include "data/RecordSet.h"
#include "data/SessaoBanco.h"

#include <memory>

// The application's data module: the database session it was given and the
// lists several screens share. The composition root creates it and hands it
// down; tests build their own.
class TdmDados {
public:
    explicit TdmDados(TSessaoBancoPtr aSessao);
    TdmDados(const TdmDados&) = delete;
    TdmDados& operator=(const TdmDados&) = delete;

    const TSessaoBancoPtr& Sessao() const { return fSessao; }
    const iConexaoPtr& Conexao() const { return fSessao->Conexao(); }
    // Current issuer of the session (TB_EMPRESA.ID_EMPRESA); 0 = none.
    int IdEmpresaEmissora() const { return fSessao->IdEmpresaEmissora(); }
    void DefinirIdEmpresaEmissora(int aId) { fSessao->DefinirIdEmpresaEmissora(aId); }

    // Issuer list: every column of TB_EMPRESA plus LABEL ("razão social - CNPJ"),
    // ordered by RAZAO_SOCIAL. The secret columns hold their stored (protected)
    // form, as every issuer load gives them; TSegredoBanco reads them where used.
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

    // The IBPT table in memory for the item calculation: loaded at start-up
    // and replaced after a successful download, on the user-interface thread.
    TIbptMemoria cdsIBPT;

    // Reloads cdsEmissores (issuers of every status).
    void doCarregaEmissores();
    // Positions cdsEmissores on the current issuer. Does nothing when the list
    // is empty; raises "Emissor não selecionado !" for an id of 0 or less and
    // "Emissor não encontrado !" when no row has it.
    void doLocalizaEmissor();

private:
    TSessaoBancoPtr fSessao;
};
