#pragma once

#include <QLatin1StringView>

// TB_NATOPERACAO: natures of operation.
namespace TB_NATOPERACAO {
inline constexpr QLatin1StringView Tabela{"TB_NATOPERACAO"};

inline constexpr QLatin1StringView ID_NATOPERACAO{"ID_NATOPERACAO"};
inline constexpr QLatin1StringView DESCRICAO{"DESCRICAO"};
} // namespace TB_NATOPERACAO
