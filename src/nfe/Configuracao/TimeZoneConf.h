#pragma once

#include "nfe/TiposMotor.h"

#include <QString>

// How the engine picks the UTC offset written after local date-times: the
// machine's offset (default), the issuer state's offset, or a fixed text.
class TTimeZoneConf {
public:
    TTimeZoneConf() = default;
    TTimeZoneConf(const TTimeZoneConf&) = default;
    TTimeZoneConf& operator=(const TTimeZoneConf&) = default;

    TTimeZoneModoDeteccao ModoDeteccao() const { return fModoDeteccao; }
    // Entering manual mode with no text takes the system's current offset;
    // leaving it clears the text.
    void setModoDeteccao(TTimeZoneModoDeteccao aModo);

    QString TimeZoneStr() const { return fTimeZoneStr; }
    // "±hh:mm"; an empty text in manual mode takes the system's current offset.
    // Throws EKardoException for a malformed text.
    void setTimeZoneStr(const QString& aTexto);

private:
    TTimeZoneModoDeteccao fModoDeteccao = TTimeZoneModoDeteccao::tzSistema;
    QString fTimeZoneStr;
};

// "±hh:mm" of an offset in seconds east of UTC.
QString doTextoFuso(int aSegundos);
// Seconds east of UTC of a valid "±hh:mm" text.
int doSegundosDoFuso(const QString& aTexto);
// "±hh:mm" of the machine's offset right now.
QString doFusoDoSistema();
