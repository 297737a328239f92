/*
 * Translates between the one-letter SITUACAO codes and TStatusNfe through one table of eight
 * letter/state pairs. Both directions search the same entries in order, so each letter and its
 * state always map back to each other.
 */
#include "invoices/StatusNfe.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<char, TStatusNfe>, 8> kLetras{{
    {'A', TStatusNfe::tnfEmDigitacao},
    {'E', TStatusNfe::tnfAutorizada},
    {'C', TStatusNfe::tnfCancelada},
    {'T', TStatusNfe::tnfTimeout},
    {'D', TStatusNfe::tnfDenegada},
    {'P', TStatusNfe::tnfProcessando},
    {'I', TStatusNfe::tnfConsumoIndevido},
    {'R', TStatusNfe::tnfDuplicada},
}};

} // namespace

TStatusNfe doStatusNfeDeLetra(const QString& aLetra) {
    // Surrounding spaces are dropped first, so " e " gives tnfAutorizada, while "EE" has size two
    // and gives tnfNone.
    const QString letra = aLetra.trimmed().toUpper();
    if (letra.size() != 1)
        return TStatusNfe::tnfNone;
    for (const auto& [l, status] : kLetras)
        if (letra.at(0) == QLatin1Char(l))
            return status;
    return TStatusNfe::tnfNone;
}

QString doLetraDeStatusNfe(TStatusNfe aStatus) {
    for (const auto& [l, status] : kLetras)
        if (status == aStatus)
            return QString(QLatin1Char(l));
    return {};
}
