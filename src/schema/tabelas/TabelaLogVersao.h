#pragma once

#include <QLatin1StringView>

// TB_LOG_VERSAO: releases whose update SQL was applied.
namespace TB_LOG_VERSAO {
inline constexpr QLatin1StringView Tabela{"TB_LOG_VERSAO"};

inline constexpr QLatin1StringView VERSAO{"VERSAO"};
inline constexpr QLatin1StringView DATA_LANCAMENTO{"DATA_LANCAMENTO"};
inline constexpr QLatin1StringView DATA_ATUALIZACAO{"DATA_ATUALIZACAO"};
} // namespace TB_LOG_VERSAO
