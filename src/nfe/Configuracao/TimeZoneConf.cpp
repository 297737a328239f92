/*
 * Checks and converts "±hh:mm" UTC offset texts, and keeps the stored offset text consistent with
 * the detection mode. doValidarFuso is the single validator: setTimeZoneStr uses it on input and
 * doSegundosDoFuso uses it before converting. doTextoFuso turns seconds into text, and
 * doFusoDoSistema uses it to produce the machine's offset, which fills the text whenever manual
 * mode would otherwise have none.
 */
#include "nfe/Configuracao/TimeZoneConf.h"

#include "core/Erro.h"

#include <QDateTime>

#include <cstdlib>

namespace {

// QChar::isDigit also accepts non-ASCII decimal digits, so the <128 checks restrict both
// characters to '0'–'9'.
bool IsDoisDigitos(QStringView aTexto) {
    return aTexto.size() == 2 && aTexto[0].isDigit() && aTexto[1].isDigit() && aTexto[0].unicode() < 128 &&
           aTexto[1].unicode() < 128;
}

// Checks the shape first and then the ranges, throwing on the first failure. A non-digit field
// becomes 99 so the range checks reject it: "-0a:00" gives hour 99, signed -99, which is rejected.
// "+15:00" and "-12:00" also fail.
void doValidarFuso(const QString& aTexto) {
    if (aTexto.size() != 6) {
        throw EKardoException(QStringLiteral("Tamanho de TimeZone deve ser 6. Ex: -03:00"));
    }
    if (aTexto[0] != QLatin1Char('+') && aTexto[0] != QLatin1Char('-')) {
        throw EKardoException(QStringLiteral("Primeiro caractere deve ser \"+,-\". Ex: -03:00"));
    }
    if (aTexto[3] != QLatin1Char(':')) {
        throw EKardoException(QStringLiteral("Quarto caractere deve ser \":\". Ex: -03:00"));
    }
    const QStringView texto(aTexto);
    const int hora = IsDoisDigitos(texto.mid(1, 2)) ? texto.mid(1, 2).toInt() : 99;
    const int horaComSinal = aTexto[0] == QLatin1Char('-') ? -hora : hora;
    if (horaComSinal < -11 || horaComSinal > 14) {
        throw EKardoException(QStringLiteral("Hora deve estar entre -11 a +14. Ex: -03:00"));
    }
    const int minuto = IsDoisDigitos(texto.mid(4, 2)) ? texto.mid(4, 2).toInt() : 99;
    if (minuto > 59) {
        throw EKardoException(QStringLiteral("Minuto deve estar entre 0 a 59. Ex: -03:00"));
    }
}

} // namespace

// Any mode other than manual drops the text. Manual mode keeps an existing text and fills only an
// empty one.
void TTimeZoneConf::setModoDeteccao(TTimeZoneModoDeteccao aModo) {
    fModoDeteccao = aModo;
    if (aModo != TTimeZoneModoDeteccao::tzManual) {
        fTimeZoneStr.clear();
    } else if (fTimeZoneStr.isEmpty()) {
        fTimeZoneStr = doFusoDoSistema();
    }
}

// An empty text skips validation. A non-empty text is validated and stored whatever the current
// mode.
void TTimeZoneConf::setTimeZoneStr(const QString& aTexto) {
    if (aTexto.isEmpty()) {
        fTimeZoneStr = fModoDeteccao == TTimeZoneModoDeteccao::tzManual ? doFusoDoSistema() : QString();
        return;
    }
    doValidarFuso(aTexto);
    fTimeZoneStr = aTexto;
}

// Drops leftover seconds and does no range check. -10800 gives 180 minutes, "-03:00"; 19800 gives
// "+05:30".
QString doTextoFuso(int aSegundos) {
    const int minutosTotais = std::abs(aSegundos) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(aSegundos < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutosTotais / 60, 2, 10, QLatin1Char('0'))
        .arg(minutosTotais % 60, 2, 10, QLatin1Char('0'));
}

// Validates first, so a bad text throws instead of yielding 0. "-03:30" gives -(3*3600+30*60) =
// -12600.
int doSegundosDoFuso(const QString& aTexto) {
    doValidarFuso(aTexto);
    const int segundos = aTexto.mid(1, 2).toInt() * 3600 + aTexto.mid(4, 2).toInt() * 60;
    return aTexto[0] == QLatin1Char('-') ? -segundos : segundos;
}

// Reads the current local date-time, so the result reflects daylight saving at the moment of the
// call.
QString doFusoDoSistema() {
    return doTextoFuso(QDateTime::currentDateTime().offsetFromUtc());
}
