/*
 * Table and column names of TB_IBPT as constexpr Latin-1 views. Each string equals its identifier,
 * and inline gives one shared definition to every file that includes the header.
 */
#pragma once

#include <QLatin1StringView>

// TB_IBPT: approximate tax burden per NCM (IBPT table).
namespace TB_IBPT {
inline constexpr QLatin1StringView Tabela{"TB_IBPT"};

inline constexpr QLatin1StringView ID_CODIGO{"ID_CODIGO"};
inline constexpr QLatin1StringView EXTIPI{"EXTIPI"};
inline constexpr QLatin1StringView TIPO{"TIPO"};
inline constexpr QLatin1StringView ALIQ_NACIONAL{"ALIQ_NACIONAL"};
inline constexpr QLatin1StringView ALIQ_IMPORTADO{"ALIQ_IMPORTADO"};
inline constexpr QLatin1StringView ALIQ_ESTADUAL{"ALIQ_ESTADUAL"};
inline constexpr QLatin1StringView ALIQ_MUNICIPAL{"ALIQ_MUNICIPAL"};
inline constexpr QLatin1StringView DATA_INICIO{"DATA_INICIO"};
inline constexpr QLatin1StringView DATA_FIM{"DATA_FIM"};
inline constexpr QLatin1StringView VERSAO{"VERSAO"};
inline constexpr QLatin1StringView DESCRICAO{"DESCRICAO"};
} // namespace TB_IBPT
