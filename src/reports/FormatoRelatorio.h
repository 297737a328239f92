#pragma once

// Texts of report values: Delphi FormatFloat-style number masks with Brazilian
// separators, "data:" date-time formats, and the default text of each value.

#include <QString>
#include <QVariant>

// aValor under a FormatFloat-style mask: '0' a digit always shown, '#' a digit shown
// when significant, '.' the decimal point (printed ','), ',' anywhere in the integer
// part turns thousands grouping on (printed '.'), other characters and '...' or
// "..." quoted text are printed as they are; "positive;negative;zero" sections.
// Halves round away from zero: "0" gives 1235 for 1234.5.
QString doFormatarMascara(double aValor, const QString& aMascara);

// The text a report prints for a value: with aFormato a number mask, or
// "data:<Qt date format>" for a date-time; without, numbers in pt-BR ("1234,5"),
// date-times as dd/MM/yyyy HH:mm:ss, binary values as UTF-8 text.
QString doTextoValorRelatorio(const QVariant& aValor, const QString& aFormato);

// The value as a number, when it is one or reads as one ("1.234,50", "12.5").
bool doNumeroValorRelatorio(const QVariant& aValor, double& aNumero);
