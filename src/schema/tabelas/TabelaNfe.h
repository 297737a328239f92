/*
 * Table and column names of TB_NFE as constexpr Latin-1 views, each string equal to its
 * identifier. Several names, such as SERIE, NUMERO, XML and CSTAT, also exist in TB_NFE_EVENTO.
 * Code that includes both headers must therefore qualify each constant with its own namespace.
 */
#pragma once

#include <QLatin1StringView>

// TB_NFE: invoice headers.
namespace TB_NFE {
inline constexpr QLatin1StringView Tabela{"TB_NFE"};

// ID_EMPRESA, SERIE, NUMERO and AMBIENTE appear under the same names in TB_NFE_EVENTO, so events
// can be matched to their invoice on these columns.
inline constexpr QLatin1StringView ID_EMPRESA{"ID_EMPRESA"};
inline constexpr QLatin1StringView SERIE{"SERIE"};
inline constexpr QLatin1StringView NUMERO{"NUMERO"};
inline constexpr QLatin1StringView AMBIENTE{"AMBIENTE"};
inline constexpr QLatin1StringView SITUACAO{"SITUACAO"};
inline constexpr QLatin1StringView CHAVE_ACESSO{"CHAVE_ACESSO"};
inline constexpr QLatin1StringView CODIGO_NUMERICO{"CODIGO_NUMERICO"};
inline constexpr QLatin1StringView ID_PESSOA{"ID_PESSOA"};
// Same name as the key column of TB_NATOPERACAO.
inline constexpr QLatin1StringView ID_NATOPERACAO{"ID_NATOPERACAO"};
inline constexpr QLatin1StringView ID_TRANSPORTADORA{"ID_TRANSPORTADORA"};
inline constexpr QLatin1StringView DT_EMISSAO{"DT_EMISSAO"};
inline constexpr QLatin1StringView DTHR_SAIDA{"DTHR_SAIDA"};
inline constexpr QLatin1StringView TIPO_NFE{"TIPO_NFE"};
inline constexpr QLatin1StringView TIPO_EMISSAO{"TIPO_EMISSAO"};
inline constexpr QLatin1StringView FINALIDADE{"FINALIDADE"};
// FORMA_PAGAMENTO and MEIO_PAGAMENTO are separate columns. The key of TB_FORMA_PAGAMENTO is named
// CODIGO, not either of these.
inline constexpr QLatin1StringView FORMA_PAGAMENTO{"FORMA_PAGAMENTO"};
inline constexpr QLatin1StringView TIPOFRETE{"TIPOFRETE"};
inline constexpr QLatin1StringView DESTINO_OPERACAO{"DESTINO_OPERACAO"};
inline constexpr QLatin1StringView TIPO_ATENDIMENTO{"TIPO_ATENDIMENTO"};
inline constexpr QLatin1StringView MEIO_PAGAMENTO{"MEIO_PAGAMENTO"};
inline constexpr QLatin1StringView CLIENTE_CONSUMIDOR_FINAL{"CLIENTE_CONSUMIDOR_FINAL"};
inline constexpr QLatin1StringView USAR_ENDERECO_ENTREGA{"USAR_ENDERECO_ENTREGA"};
inline constexpr QLatin1StringView NFE_REFERENCIADA{"NFE_REFERENCIADA"};
inline constexpr QLatin1StringView PEDIDO{"PEDIDO"};
inline constexpr QLatin1StringView OBSERVACAO{"OBSERVACAO"};
inline constexpr QLatin1StringView CARRO_PLACA{"CARRO_PLACA"};
inline constexpr QLatin1StringView VOL_QUANTIDADE{"VOL_QUANTIDADE"};
inline constexpr QLatin1StringView VOL_ESPECIE{"VOL_ESPECIE"};
inline constexpr QLatin1StringView VOL_MARCA{"VOL_MARCA"};
inline constexpr QLatin1StringView VOL_NUMERO{"VOL_NUMERO"};
inline constexpr QLatin1StringView VOL_PESOLIQUIDO{"VOL_PESOLIQUIDO"};
inline constexpr QLatin1StringView VOL_PESOBRUTO{"VOL_PESOBRUTO"};
inline constexpr QLatin1StringView VL_BASE_ICMS{"VL_BASE_ICMS"};
inline constexpr QLatin1StringView VL_ICMS{"VL_ICMS"};
inline constexpr QLatin1StringView VL_BASE_ICMS_ST{"VL_BASE_ICMS_ST"};
inline constexpr QLatin1StringView VL_ICMS_ST{"VL_ICMS_ST"};
inline constexpr QLatin1StringView VL_PRODUTOS{"VL_PRODUTOS"};
inline constexpr QLatin1StringView VL_DESCONTO{"VL_DESCONTO"};
inline constexpr QLatin1StringView VL_FRETE{"VL_FRETE"};
inline constexpr QLatin1StringView VL_SEGURO{"VL_SEGURO"};
inline constexpr QLatin1StringView VL_OUTRAS{"VL_OUTRAS"};
inline constexpr QLatin1StringView VL_IPI{"VL_IPI"};
inline constexpr QLatin1StringView VL_IPI_DEVOLUCAO{"VL_IPI_DEVOLUCAO"};
inline constexpr QLatin1StringView VL_PIS{"VL_PIS"};
inline constexpr QLatin1StringView VL_COFINS{"VL_COFINS"};
inline constexpr QLatin1StringView VL_APROXI_IMPOSTO{"VL_APROXI_IMPOSTO"};
inline constexpr QLatin1StringView V_ICMS_UF_DEST{"V_ICMS_UF_DEST"};
inline constexpr QLatin1StringView V_ICMS_UF_REMET{"V_ICMS_UF_REMET"};
inline constexpr QLatin1StringView VL_TOTAL_NF{"VL_TOTAL_NF"};
inline constexpr QLatin1StringView XML{"XML"};
inline constexpr QLatin1StringView PROTOCOLO{"PROTOCOLO"};
// NPROT and DHRECBTO are separate from PROTOCOLO. TB_NFE_EVENTO spells its reception time
// DTHRRECBTO, so that table's constant must be used there.
inline constexpr QLatin1StringView NPROT{"NPROT"};
inline constexpr QLatin1StringView DHRECBTO{"DHRECBTO"};
inline constexpr QLatin1StringView CSTAT{"CSTAT"};
inline constexpr QLatin1StringView XMOTIVO{"XMOTIVO"};
} // namespace TB_NFE
