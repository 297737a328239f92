/*
 * Declares the name of TB_NFE_INUTILIZACAO and its column names as compile-time QLatin1StringView
 * constants, each spelled exactly like its identifier. Because they are inline constexpr, every
 * unit that includes the header shares one definition.
 */
#pragma once

#include <QLatin1StringView>

// TB_NFE_INUTILIZACAO: voided number ranges.
namespace TB_NFE_INUTILIZACAO {
inline constexpr QLatin1StringView Tabela{"TB_NFE_INUTILIZACAO"};

inline constexpr QLatin1StringView ID_EMPRESA{"ID_EMPRESA"};
inline constexpr QLatin1StringView AMBIENTE{"AMBIENTE"};
inline constexpr QLatin1StringView SERIE{"SERIE"};
inline constexpr QLatin1StringView ANO{"ANO"};
// NUM_INICIAL and NUM_FINAL are the two ends of one stored range.
inline constexpr QLatin1StringView NUM_INICIAL{"NUM_INICIAL"};
inline constexpr QLatin1StringView NUM_FINAL{"NUM_FINAL"};
inline constexpr QLatin1StringView PROTOCOLO{"PROTOCOLO"};
inline constexpr QLatin1StringView DTHRRECBTO{"DTHRRECBTO"};
inline constexpr QLatin1StringView DTHR_CADASTRO{"DTHR_CADASTRO"};
inline constexpr QLatin1StringView JUSTIFICATIVA{"JUSTIFICATIVA"};
inline constexpr QLatin1StringView XML{"XML"};
} // namespace TB_NFE_INUTILIZACAO
