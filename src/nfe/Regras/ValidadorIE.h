#pragma once

// State registration (Inscrição Estadual) check of the 27 states, by the check
// rules each state publishes. Punctuation (".", "-", "/", spaces) is ignored;
// "ISENTO" (any case) is accepted for every state.

#include <QString>

// "" when `aIE` is a valid registration of the state `aUF` (its abbreviation,
// "SP", "ba", …), else the Portuguese message saying why not.
QString doValidarIE(const QString& aIE, const QString& aUF);
bool IsIEValida(const QString& aIE, const QString& aUF);
