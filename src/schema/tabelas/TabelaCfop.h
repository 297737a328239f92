/*
 * Column names of TB_CFOP as constants, so SQL and seed code spell them in one place.
 */
#pragma once

#include <QLatin1StringView>

// TB_CFOP: CFOP codes.
namespace TB_CFOP {
inline constexpr QLatin1StringView Tabela{"TB_CFOP"};

inline constexpr QLatin1StringView CFOP{"CFOP"};
inline constexpr QLatin1StringView DESCRICAO{"DESCRICAO"};
inline constexpr QLatin1StringView OPERACAO{"OPERACAO"};
inline constexpr QLatin1StringView TIPO{"TIPO"};
} // namespace TB_CFOP
