/*
 * Declares the name of TB_TRANSPORTADORA and its column names as QLatin1StringView constants, each
 * spelled like its identifier.
 */
#pragma once

#include <QLatin1StringView>

// TB_TRANSPORTADORA: carriers.
namespace TB_TRANSPORTADORA {
inline constexpr QLatin1StringView Tabela{"TB_TRANSPORTADORA"};

// Unlike TB_PESSOA and TB_PRODUTO, this table has no ID_EMPRESA column, and its address ends at
// CIDADE with no UF or MUNICIPIO.
inline constexpr QLatin1StringView ID_TRANSPORTADORA{"ID_TRANSPORTADORA"};
inline constexpr QLatin1StringView RAZAO_SOCIAL{"RAZAO_SOCIAL"};
inline constexpr QLatin1StringView CNPJ_CPF{"CNPJ_CPF"};
inline constexpr QLatin1StringView IE_RG{"IE_RG"};
inline constexpr QLatin1StringView FONE{"FONE"};
inline constexpr QLatin1StringView EMAIL{"EMAIL"};
inline constexpr QLatin1StringView CEP{"CEP"};
inline constexpr QLatin1StringView ENDERECO{"ENDERECO"};
inline constexpr QLatin1StringView NUMERO{"NUMERO"};
inline constexpr QLatin1StringView COMPLEMENTO{"COMPLEMENTO"};
inline constexpr QLatin1StringView BAIRRO{"BAIRRO"};
inline constexpr QLatin1StringView CIDADE{"CIDADE"};
} // namespace TB_TRANSPORTADORA
