#pragma once

#include <QLatin1StringView>

// TB_FORMA_PAGAMENTO: payment means codes.
namespace TB_FORMA_PAGAMENTO {
inline constexpr QLatin1StringView Tabela{"TB_FORMA_PAGAMENTO"};

inline constexpr QLatin1StringView CODIGO{"CODIGO"};
inline constexpr QLatin1StringView DESCRICAO{"DESCRICAO"};
} // namespace TB_FORMA_PAGAMENTO
