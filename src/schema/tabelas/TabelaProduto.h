/*
 * Declares the name of TB_PRODUTO and its column names as QLatin1StringView constants, each
 * spelled like its identifier. After the identity, code, unit and price columns, the list groups
 * tax columns by tax in declaration order: ICMS and ICMS ST with FCP and SN, the CFOP set, PIS,
 * COFINS and IPI, and finally the ANP block.
 */
#pragma once

#include <QLatin1StringView>

// TB_PRODUTO: products of an issuer.
namespace TB_PRODUTO {
inline constexpr QLatin1StringView Tabela{"TB_PRODUTO"};

inline constexpr QLatin1StringView ID_PRODUTO{"ID_PRODUTO"};
// ID_EMPRESA follows the row key ID_PRODUTO, the same pairing as in TB_PESSOA, and ties each
// product to an issuer.
inline constexpr QLatin1StringView ID_EMPRESA{"ID_EMPRESA"};
inline constexpr QLatin1StringView CODIGO{"CODIGO"};
inline constexpr QLatin1StringView GTIN{"GTIN"};
inline constexpr QLatin1StringView DESCRICAO{"DESCRICAO"};
// Three separate unit columns, UND, UND_TRIBUTAVEL and UND_VENDA, are followed by
// QUANTIDADE_TRIBUTAVEL, so a product can record a different unit per use.
inline constexpr QLatin1StringView UND{"UND"};
inline constexpr QLatin1StringView UND_TRIBUTAVEL{"UND_TRIBUTAVEL"};
inline constexpr QLatin1StringView UND_VENDA{"UND_VENDA"};
inline constexpr QLatin1StringView QUANTIDADE_TRIBUTAVEL{"QUANTIDADE_TRIBUTAVEL"};
inline constexpr QLatin1StringView VL_UNITARIO{"VL_UNITARIO"};
inline constexpr QLatin1StringView NCM{"NCM"};
inline constexpr QLatin1StringView EXTIPI{"EXTIPI"};
inline constexpr QLatin1StringView CEST{"CEST"};
inline constexpr QLatin1StringView CNPJ_FABRICANTE{"CNPJ_FABRICANTE"};
inline constexpr QLatin1StringView ESCALA_RELEVANTE{"ESCALA_RELEVANTE"};
inline constexpr QLatin1StringView ORIGEM{"ORIGEM"};
inline constexpr QLatin1StringView CST{"CST"};
// There are two modality columns, one for ICMS and one for ICMS ST. Each is matched below by its
// own base, rate and reduction columns.
inline constexpr QLatin1StringView MODALIDADE_ICMS{"MODALIDADE_ICMS"};
inline constexpr QLatin1StringView MODALIDADE_ICMS_ST{"MODALIDADE_ICMS_ST"};
inline constexpr QLatin1StringView ICMS_BASE{"ICMS_BASE"};
inline constexpr QLatin1StringView ICMS_ALIQUOTA{"ICMS_ALIQUOTA"};
inline constexpr QLatin1StringView REDUCAO_BC_ICMS{"REDUCAO_BC_ICMS"};
// The ICMSST_ group follows the same base and rate pattern and adds MVA, its own reduction column
// and the RET, retained and substitute columns.
inline constexpr QLatin1StringView ICMSST_BASE{"ICMSST_BASE"};
inline constexpr QLatin1StringView ICMSST_ALIQUOTA{"ICMSST_ALIQUOTA"};
inline constexpr QLatin1StringView ICMSST_MVA{"ICMSST_MVA"};
inline constexpr QLatin1StringView REDUCAO_BC_ICMS_ST{"REDUCAO_BC_ICMS_ST"};
inline constexpr QLatin1StringView ICMSST_RETVALOR_BASE{"ICMSST_RETVALOR_BASE"};
inline constexpr QLatin1StringView ICMSST_RETALIQUOTA{"ICMSST_RETALIQUOTA"};
inline constexpr QLatin1StringView ICMSST_RETIDO_ANTERIORMENTE{"ICMSST_RETIDO_ANTERIORMENTE"};
inline constexpr QLatin1StringView ICMSST_SUBSTITUTO{"ICMSST_SUBSTITUTO"};
inline constexpr QLatin1StringView FCP_ALIQUOTA{"FCP_ALIQUOTA"};
inline constexpr QLatin1StringView SN_ALIQCREDITO{"SN_ALIQCREDITO"};
// There are four CFOP columns, one for each pairing of VENDA or DEVOL with DENTRO or FORA.
inline constexpr QLatin1StringView VENDA_CFOP_DENTRO{"VENDA_CFOP_DENTRO"};
inline constexpr QLatin1StringView VENDA_CFOP_FORA{"VENDA_CFOP_FORA"};
inline constexpr QLatin1StringView DEVOL_CFOP_DENTRO{"DEVOL_CFOP_DENTRO"};
inline constexpr QLatin1StringView DEVOL_CFOP_FORA{"DEVOL_CFOP_FORA"};
// PIS, COFINS and IPI each open with an ID_CST column, then BASE and ALIQUOTA. PIS and COFINS add
// an ALIQUOTAST column, and IPI adds ENQUADRAMENTO, CLASSE, SELO, SELOQT and CNPJPRODUTO.
inline constexpr QLatin1StringView ID_CSTPIS{"ID_CSTPIS"};
inline constexpr QLatin1StringView PIS_BASE{"PIS_BASE"};
inline constexpr QLatin1StringView PIS_ALIQUOTA{"PIS_ALIQUOTA"};
inline constexpr QLatin1StringView PIS_ALIQUOTAST{"PIS_ALIQUOTAST"};
inline constexpr QLatin1StringView ID_CSTCOFINS{"ID_CSTCOFINS"};
inline constexpr QLatin1StringView COFINS_BASE{"COFINS_BASE"};
inline constexpr QLatin1StringView COFINS_ALIQUOTA{"COFINS_ALIQUOTA"};
inline constexpr QLatin1StringView COFINS_ALIQUOTAST{"COFINS_ALIQUOTAST"};
inline constexpr QLatin1StringView ID_CSTIPI{"ID_CSTIPI"};
inline constexpr QLatin1StringView IPI_BASE{"IPI_BASE"};
inline constexpr QLatin1StringView IPI_ALIQUOTA{"IPI_ALIQUOTA"};
inline constexpr QLatin1StringView IPI_ENQUADRAMENTO{"IPI_ENQUADRAMENTO"};
inline constexpr QLatin1StringView IPI_CLASSE{"IPI_CLASSE"};
inline constexpr QLatin1StringView IPI_SELO{"IPI_SELO"};
inline constexpr QLatin1StringView IPI_SELOQT{"IPI_SELOQT"};
inline constexpr QLatin1StringView IPI_CNPJPRODUTO{"IPI_CNPJPRODUTO"};
// ANP and DESCRICAO_ANP head a block whose three percentage columns, VALOR_PARTIDA and ad rem rate
// follow.
inline constexpr QLatin1StringView ANP{"ANP"};
inline constexpr QLatin1StringView DESCRICAO_ANP{"DESCRICAO_ANP"};
inline constexpr QLatin1StringView PORCENTAGEM_GLP{"PORCENTAGEM_GLP"};
inline constexpr QLatin1StringView PORCENTAGEM_GNN{"PORCENTAGEM_GNN"};
inline constexpr QLatin1StringView PORCENTAGEM_GNI{"PORCENTAGEM_GNI"};
inline constexpr QLatin1StringView VALOR_PARTIDA{"VALOR_PARTIDA"};
inline constexpr QLatin1StringView ALIQUOTA_ADREM_ICMS_RET{"ALIQUOTA_ADREM_ICMS_RET"};
inline constexpr QLatin1StringView INFO_PRODUTO{"INFO_PRODUTO"};
} // namespace TB_PRODUTO
