#pragma once

#include <QLatin1StringView>

// TB_CSTPIS: PIS CST codes.
namespace TB_CSTPIS {
inline constexpr QLatin1StringView Tabela{"TB_CSTPIS"};

inline constexpr QLatin1StringView ID_CSTPIS{"ID_CSTPIS"};
inline constexpr QLatin1StringView DESCRICAO{"DESCRICAO"};
} // namespace TB_CSTPIS
