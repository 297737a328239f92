#pragma once

#include <QString>

#include <initializer_list>

// Whether a driver's error text holds any of aTrechos (case ignored): the
// databases' refusals are told apart by what their drivers write.
inline bool IsTextoComTrecho(const QString& aTexto, std::initializer_list<const char*> aTrechos) {
    for (const char* trecho : aTrechos) {
        if (aTexto.contains(QLatin1String(trecho), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}
