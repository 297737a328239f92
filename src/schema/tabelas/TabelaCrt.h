#pragma once

#include <QLatin1StringView>

// TB_CRT: tax regime codes.
namespace TB_CRT {
inline constexpr QLatin1StringView Tabela{"TB_CRT"};

inline constexpr QLatin1StringView ID_CRT{"ID_CRT"};
inline constexpr QLatin1StringView DESCRICAO{"DESCRICAO"};
} // namespace TB_CRT
