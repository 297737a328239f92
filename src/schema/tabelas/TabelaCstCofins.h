#pragma once

#include <QLatin1StringView>

// TB_CSTCOFINS: COFINS CST codes.
namespace TB_CSTCOFINS {
inline constexpr QLatin1StringView Tabela{"TB_CSTCOFINS"};

inline constexpr QLatin1StringView ID_CSTCOFINS{"ID_CSTCOFINS"};
inline constexpr QLatin1StringView DESCRICAO{"DESCRICAO"};
} // namespace TB_CSTCOFINS
