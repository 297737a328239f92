/*
 * Declares the name of TB_PESSOA and its column names as QLatin1StringView constants, each spelled
 * exactly like its identifier, so code can name a column through a checked symbol instead of a
 * string literal. Being inline constexpr, each constant has a single definition across all
 * includers.
 */
#pragma once

#include <QLatin1StringView>

// TB_PESSOA: customers of an issuer.
namespace TB_PESSOA {
inline constexpr QLatin1StringView Tabela{"TB_PESSOA"};

inline constexpr QLatin1StringView ID_PESSOA{"ID_PESSOA"};
// ID_EMPRESA sits beside the row key ID_PESSOA and is the column that ties a customer to its
// issuer.
inline constexpr QLatin1StringView ID_EMPRESA{"ID_EMPRESA"};
inline constexpr QLatin1StringView NOME{"NOME"};
inline constexpr QLatin1StringView TIPO_PESSOA{"TIPO_PESSOA"};
inline constexpr QLatin1StringView CNPJ_CPF{"CNPJ_CPF"};
inline constexpr QLatin1StringView IE_RG{"IE_RG"};
inline constexpr QLatin1StringView CONTRIBUINTE{"CONTRIBUINTE"};
inline constexpr QLatin1StringView CONSUMIDOR_FINAL{"CONSUMIDOR_FINAL"};
inline constexpr QLatin1StringView ATIVO{"ATIVO"};
inline constexpr QLatin1StringView CLIENTE{"CLIENTE"};
inline constexpr QLatin1StringView FORNECEDOR{"FORNECEDOR"};
inline constexpr QLatin1StringView FONE{"FONE"};
inline constexpr QLatin1StringView EMAIL{"EMAIL"};
inline constexpr QLatin1StringView CEP{"CEP"};
inline constexpr QLatin1StringView ENDERECO{"ENDERECO"};
inline constexpr QLatin1StringView NUMERO{"NUMERO"};
inline constexpr QLatin1StringView COMPLEMENTO{"COMPLEMENTO"};
inline constexpr QLatin1StringView BAIRRO{"BAIRRO"};
inline constexpr QLatin1StringView CIDADE{"CIDADE"};
inline constexpr QLatin1StringView MUNICIPIO{"MUNICIPIO"};
inline constexpr QLatin1StringView UF{"UF"};
// The _ENTREGA columns repeat the address block above (CEP through UF) one for one.
// CNPJ_CPF_ENTREGA and IE_RG_ENTREGA repeat the two document columns, so a second address with its
// own documents fits in the same row.
inline constexpr QLatin1StringView CEP_ENTREGA{"CEP_ENTREGA"};
inline constexpr QLatin1StringView ENDERECO_ENTREGA{"ENDERECO_ENTREGA"};
inline constexpr QLatin1StringView NUMERO_ENTREGA{"NUMERO_ENTREGA"};
inline constexpr QLatin1StringView COMPLEMENTO_ENTREGA{"COMPLEMENTO_ENTREGA"};
inline constexpr QLatin1StringView BAIRRO_ENTREGA{"BAIRRO_ENTREGA"};
inline constexpr QLatin1StringView CIDADE_ENTREGA{"CIDADE_ENTREGA"};
inline constexpr QLatin1StringView MUNICIPIO_ENTREGA{"MUNICIPIO_ENTREGA"};
inline constexpr QLatin1StringView UF_ENTREGA{"UF_ENTREGA"};
inline constexpr QLatin1StringView CNPJ_CPF_ENTREGA{"CNPJ_CPF_ENTREGA"};
inline constexpr QLatin1StringView IE_RG_ENTREGA{"IE_RG_ENTREGA"};
} // namespace TB_PESSOA
