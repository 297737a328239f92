#pragma once

#include <QLatin1StringView>

// TB_CST: ICMS CST and CSOSN codes.
namespace TB_CST {
inline constexpr QLatin1StringView Tabela{"TB_CST"};

inline constexpr QLatin1StringView ID_CST{"ID_CST"};
inline constexpr QLatin1StringView DESCRICAO{"DESCRICAO"};
inline constexpr QLatin1StringView SIMPLES_NACIONAL{"SIMPLES_NACIONAL"};
} // namespace TB_CST
