/*
 * Table and column names of TB_NFE_EVENTO as constexpr Latin-1 views. Several constants repeat
 * TB_NFE's names under this namespace, so qualify them when both headers are included.
 */
#pragma once

#include <QLatin1StringView>

// TB_NFE_EVENTO: events sent for invoices (cancellation, correction letter).
namespace TB_NFE_EVENTO {
inline constexpr QLatin1StringView Tabela{"TB_NFE_EVENTO"};

inline constexpr QLatin1StringView ID_EMPRESA{"ID_EMPRESA"};
inline constexpr QLatin1StringView SERIE{"SERIE"};
inline constexpr QLatin1StringView NUMERO{"NUMERO"};
inline constexpr QLatin1StringView AMBIENTE{"AMBIENTE"};
inline constexpr QLatin1StringView TIPO{"TIPO"};
inline constexpr QLatin1StringView SEQUENCIA{"SEQUENCIA"};
inline constexpr QLatin1StringView DTHR_EVENTO{"DTHR_EVENTO"};
// Spelled DTHRRECBTO here but DHRECBTO in TB_NFE; the two tables cannot share one constant.
inline constexpr QLatin1StringView DTHRRECBTO{"DTHRRECBTO"};
inline constexpr QLatin1StringView DESCRICAO{"DESCRICAO"};
inline constexpr QLatin1StringView PROTOCOLO{"PROTOCOLO"};
inline constexpr QLatin1StringView XMOTIVO{"XMOTIVO"};
inline constexpr QLatin1StringView CSTAT{"CSTAT"};
inline constexpr QLatin1StringView OBSERVACAO{"OBSERVACAO"};
inline constexpr QLatin1StringView XML{"XML"};
} // namespace TB_NFE_EVENTO
