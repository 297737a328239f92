#pragma once

#include <QLatin1StringView>

// TB_MENSAGEM_ADICIONAL: footer messages of the invoice.
namespace TB_MENSAGEM_ADICIONAL {
inline constexpr QLatin1StringView Tabela{"TB_MENSAGEM_ADICIONAL"};

inline constexpr QLatin1StringView ID_MENSAGEM{"ID_MENSAGEM"};
inline constexpr QLatin1StringView DESCRICAO{"DESCRICAO"};
inline constexpr QLatin1StringView MENSAGEM_PADRAO{"MENSAGEM_PADRAO"};
} // namespace TB_MENSAGEM_ADICIONAL
