#pragma once

#include <QLatin1StringView>

// TB_CSTIPI: IPI CST codes.
namespace TB_CSTIPI {
inline constexpr QLatin1StringView Tabela{"TB_CSTIPI"};

inline constexpr QLatin1StringView ID_CSTIPI{"ID_CSTIPI"};
inline constexpr QLatin1StringView DESCRICAO{"DESCRICAO"};
} // namespace TB_CSTIPI
