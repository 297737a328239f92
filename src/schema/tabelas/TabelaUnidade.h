#pragma once

#include <QLatin1StringView>

// TB_UNIDADE: units of measure.
namespace TB_UNIDADE {
inline constexpr QLatin1StringView Tabela{"TB_UNIDADE"};

inline constexpr QLatin1StringView ID_UNIDADE{"ID_UNIDADE"};
inline constexpr QLatin1StringView UNIDADE{"UNIDADE"};
} // namespace TB_UNIDADE
