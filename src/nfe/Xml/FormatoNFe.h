#pragma once

// How the NF-e writer renders text, decimals and date-times.
//
// Date-time convention of the engine: a QDateTime with Qt::OffsetFromUTC (or
// UTC) carries its own offset and is written with it; a Qt::LocalTime value is
// a wall-clock time whose offset comes from the time-zone setting. A null or
// invalid QDateTime is the zero date and renders empty.

#include "nfe/Configuracao/TimeZoneConf.h"

#include <QDateTime>
#include <QString>

// Accents mapped to plain letters and other non-ASCII characters to spaces
// (when aRetirarAcentos), runs of spaces collapsed (aRetirarEspacos), line
// breaks replaced by aQuebraLinha, then trimmed.
QString doLimparTextoNFe(const QString& aTexto, bool aRetirarAcentos, bool aRetirarEspacos,
                         const QString& aQuebraLinha);

// Exact decimal text with aCasas places, rounded half away from zero, '.' as
// separator. With aSuprimirDecimais a whole value is written as an integer.
// Throws EKardoException for NaN or infinity.
QString doFormatarDecimalNFe(double aValor, int aCasas, bool aSuprimirDecimais = false);
// The decimal rendering of doFormatarDecimalNFe written into a caller's buffer
// (at least kTamanhoDecimalAscii bytes) instead of a new QString, for the hot
// path of the writer; returns the length. Throws EKardoException for NaN/infinity.
constexpr int kTamanhoDecimalAscii = 400;
int doFormatarDecimalAscii(double aValor, int aCasas, bool aSuprimirDecimais, char* aDestino);

// Offset of a state (IBGE code) at that date, with the summer time of the
// years it existed: "-05:00", "-04:00", "-03:00", "-02:00".
QString doFusoHorarioUF(int acUF, const QDateTime& aDataHora);
// Offset written after aDataHora: its own when it carries one, else the one
// the setting chooses. Empty for the zero date.
QString doFusoHorarioNFe(const QDateTime& aDataHora, const TTimeZoneConf& aConf, int acUF);
// YYYY-MM-DDThh:nn:ss±hh:mm; empty for the zero date.
QString doDataHoraNFe(const QDateTime& aDataHora, const TTimeZoneConf& aConf, int acUF);
// "Now" of the business rules: the system time as is in system mode, else the
// same instant carrying the configured offset.
QDateTime doAgoraNFe(const TTimeZoneConf& aConf, int acUF, const QDateTime& aAgoraSistema);
