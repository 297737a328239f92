#pragma once

#include <QLatin1StringView>

// TB_CIDADE: cities with their IBGE code.
namespace TB_CIDADE {
inline constexpr QLatin1StringView Tabela{"TB_CIDADE"};

inline constexpr QLatin1StringView COD_IBGE{"COD_IBGE"};
inline constexpr QLatin1StringView ID_UF{"ID_UF"};
inline constexpr QLatin1StringView DESCRICAO{"DESCRICAO"};
} // namespace TB_CIDADE
