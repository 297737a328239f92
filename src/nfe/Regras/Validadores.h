#pragma once

// Check-digit and code validators used by the business rules and by the
// registers (CNPJ/CPF of issuers, certificates, products' GTIN, IBGE cities).
// None of them throws: the bool forms answer yes/no, the doValidar… forms
// return "" when valid or the Portuguese message to show.

#include <QString>

// Punctuation (".", "-", "/", spaces) is ignored; 14 characters, both check
// digits right, not all characters equal. The first 12 may be upper-case
// letters (alphanumeric CNPJ); the last two are digits.
bool IsCNPJValido(const QString& aCNPJ);
// Same shape for the CPF: 11 digits, no letters.
bool IsCPFValido(const QString& aCPF);

// The characters of a CNPJ/CPF as they go into keys, folder names and
// comparisons: digits and letters (raised to upper case), punctuation dropped.
QString doCaracteresCNPJCPF(const QString& aDocumento);

// "" when valid, else "CNPJ inválido: …" / "CPF inválido: …" saying why.
QString doValidarCNPJ(const QString& aCNPJ);
QString doValidarCPF(const QString& aCPF);

// GTIN-8, GTIN-12, GTIN-13 or GTIN-14: digits only, right check digit.
bool IsGTINDigitoValido(const QString& aGTIN);
// The GS1 prefix of the code belongs to a GS1 member organisation (or is
// ISSN/ISBN); restricted-circulation and coupon ranges are refused.
bool IsGTINPrefixoValido(const QString& aGTIN);

// IBGE city code: 9999999 (exterior), one of the exceptional codes whose check
// digit breaks the rule, or a 7-digit code of a known state (or 90/91) with a
// right check digit.
bool IsCodigoMunicipioValido(int aCodigo);
