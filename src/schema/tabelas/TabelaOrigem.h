#pragma once

#include <QLatin1StringView>

// TB_ORIGEM: goods origin codes.
namespace TB_ORIGEM {
inline constexpr QLatin1StringView Tabela{"TB_ORIGEM"};

inline constexpr QLatin1StringView ID_ORIGEM{"ID_ORIGEM"};
inline constexpr QLatin1StringView DESCRICAO{"DESCRICAO"};
} // namespace TB_ORIGEM
