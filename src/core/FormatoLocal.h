#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

// The program's one place for pt-BR texts of numbers, dates and times, so that
// logs and computations never depend on the machine's locale.
class TFormatoLocal {
public:
    // pt-BR: decimal comma, no group separator.
    static const QLocale& Locale();

    static QString doTextoData(const QDate& aData);          // dd/MM/yyyy
    static QString doTextoHora(const QTime& aHora);          // hh:mm:ss
    static QString doTextoDataHora(const QDateTime& aValor); // dd/MM/yyyy hh:mm:ss

    // General format with 15 significant digits ("1234,5", "1E-07").
    static QString doTextoNumero(double aValor);

    // Shortest text that reads back as the same number, rounded to 15
    // significant digits when longer, always in fixed notation ("0,0000001",
    // "123456789000000000000"): never an exponent. "nan"/"inf" as such.
    static QString doTextoNumeroFixo(double aValor);

    // Number written with the decimal comma and no group separator.
    static std::optional<double> doLerNumero(const QString& aTexto);

    // Short date "d/M/yyyy" or "d/M/yy"; a two-digit year is placed within
    // 50 years of `aReferencia`'s year.
    static std::optional<QDate> doLerData(const QString& aTexto, const QDate& aReferencia);
};
