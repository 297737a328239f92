/*
 * Turns values into text for the NF-e XML writer. Free text becomes plain printable ASCII with
 * normalized line breaks. Doubles become decimal strings rounded half away from zero, and
 * doFormatarDecimalNFe only wraps the buffer writer doFormatarDecimalAscii. Date-times get a
 * yyyy-MM-ddTHH:mm:ss form plus a UTC offset. The offset is the value's own when it carries one;
 * otherwise TTimeZoneConf chooses one of three: a per-state table with the old summer time, a
 * manual string, or the value's own offset from UTC.
 */
#include "nfe/Xml/FormatoNFe.h"

#include "core/Erro.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

// ---- Text

namespace {

// Plain letter for each character from U+00C0 to U+00FF.
constexpr char kSemAcento[] = "AAAAAAACEEEEIIII"  // C0-CF
                              "DNOOOOOx0UUUUYbB"  // D0-DF
                              "aaaaaaaceeeeiiii"  // E0-EF
                              "onooooo/0uuuuyby"; // F0-FF

// Code points from U+00C0 to U+00FF are first replaced through kSemAcento. Whatever results must
// then be printable ASCII, 0x08, 0x0A or 0x0D, or it becomes a space, so the result always fits in
// one char16_t. Code points above U+FFFF also become a space.
char32_t doSemAcento(char32_t aCodigo) {
    if (aCodigo >= 0xC0 && aCodigo <= 0xFF) {
        aCodigo = static_cast<unsigned char>(kSemAcento[aCodigo - 0xC0]);
    }
    // 0x0A and 0x0D are kept so that doLimparTextoNFe can later replace them with aQuebraLinha.
    const bool imprimivel = aCodigo >= 0x20 && aCodigo <= 0x7E;
    const bool controleMantido = aCodigo == 0x08 || aCodigo == 0x0A || aCodigo == 0x0D;
    return imprimivel || controleMantido ? aCodigo : U' ';
}

// Unlike QString::trimmed, every code unit up to 0x20 counts as blank here, control characters
// included, and only ends are touched. For example, "\t a b \x01" becomes "a b".
QString doAparar(const QString& aTexto) {
    qsizetype inicio = 0;
    qsizetype fim = aTexto.size();
    while (inicio < fim && aTexto[inicio].unicode() <= 0x20) {
        ++inicio;
    }
    while (fim > inicio && aTexto[fim - 1].unicode() <= 0x20) {
        --fim;
    }
    return aTexto.mid(inicio, fim - inicio);
}

} // namespace

QString doLimparTextoNFe(const QString& aTexto, bool aRetirarAcentos, bool aRetirarEspacos,
                         const QString& aQuebraLinha) {
    QString texto;
    if (aRetirarAcentos) {
        // Composed first, so a letter followed by a combining accent still
        // becomes the plain letter rather than a letter and a space.
        const QList<uint> codigos = aTexto.normalized(QString::NormalizationForm_C).toUcs4();
        texto.reserve(codigos.size());
        for (const uint codigo : codigos) {
            texto += QChar(static_cast<char16_t>(doSemAcento(codigo)));
        }
    } else {
        texto = aTexto;
    }
    if (aRetirarEspacos) {
        // One pass of replace turns four spaces into two, so the loop repeats until no pair is
        // left. For example, "a    b" becomes "a  b" and then "a b".
        while (texto.contains(QStringLiteral("  "))) {
            texto.replace(QStringLiteral("  "), QStringLiteral(" "));
        }
    }
    // "\r\n" is replaced before the lone '\r' and '\n', so a Windows line end yields one
    // aQuebraLinha, not two.
    texto.replace(QStringLiteral("\r\n"), aQuebraLinha);
    texto.replace(QLatin1Char('\r'), aQuebraLinha);
    texto.replace(QLatin1Char('\n'), aQuebraLinha);
    // Trimming comes last, so a leading or trailing line break that was just replaced by a blank
    // aQuebraLinha is removed too.
    return doAparar(texto);
}

// ---- Decimals

int doFormatarDecimalAscii(double aValor, int aCasas, bool aSuprimirDecimais, char* aDestino) {
    if (!std::isfinite(aValor)) {
        throw EKardoException(QStringLiteral("Valor numérico inválido: %1").arg(aValor));
    }
    // Clamping to 20 places keeps both digitos and the caller's kTamanhoDecimalAscii buffer large
    // enough. A negative aCasas acts as 0.
    const int casas = std::clamp(aCasas, 0, 20);
    // The shortest text that reads back as the same double is the value meant
    // (0.125, 2.675); rounding that text avoids the binary error of the double.
    char bruto[kTamanhoDecimalAscii];
    // Fixed notation never uses an exponent. The largest finite double gives about 309 integer
    // digits, which fits in bruto.
    const char* fim = std::to_chars(bruto, bruto + sizeof bruto, aValor, std::chars_format::fixed).ptr;
    const char* p = bruto;
    const bool negativo = *p == '-';
    if (negativo) {
        ++p;
    }
    const char* ponto = std::find(p, fim, '.');
    const char* fracao = ponto == fim ? fim : ponto + 1;
    const int casasFracao = static_cast<int>(fim - fracao);
    // Suppression only applies when the shortest text has no point, that is, when the value is
    // whole. For example, 5.0 with aSuprimirDecimais becomes "5", but 5.25 still follows aCasas.
    // The "-0" of negative zero is written as "0".
    if (aSuprimirDecimais && ponto == fim) {
        int n = 0;
        if (negativo && !(fim - p == 1 && *p == '0')) {
            aDestino[n++] = '-';
        }
        std::memcpy(aDestino + n, p, static_cast<std::size_t>(fim - p));
        return n + static_cast<int>(fim - p);
    }
    // Digits of integer part + fraction cut to the places, one spare slot in front
    // for a carry.
    char digitos[kTamanhoDecimalAscii + 32];
    // Slot 0 is a '0' kept for a carry out of the integer part.
    int n = 1;
    digitos[0] = '0';
    for (const char* c = p; c < ponto; ++c) {
        digitos[n++] = *c;
    }
    for (int i = 0; i < casas; ++i) {
        digitos[n++] = i < casasFracao ? fracao[i] : '0';
    }
    // Rounding looks only at the first dropped digit of the magnitude, which gives half away from
    // zero. For 2.675 with 2 places, digitos is "0267" and the dropped '5' makes it "0268",
    // written as "2.68". For 9.995, the carry runs to slot 0, giving "1000" and "10.00".
    if (casasFracao > casas && fracao[casas] >= '5') {
        int i = n - 1;
        while (digitos[i] == '9') {
            digitos[i--] = '0';
        }
        ++digitos[i];
    }
    const int tamanhoInteira = n - casas;
    // The spare slot is skipped unless a carry filled it. Other leading zeros are dropped, but at
    // least one integer digit is always kept.
    int inicio = digitos[0] == '0' ? 1 : 0;
    while (inicio < tamanhoInteira - 1 && digitos[inicio] == '0') {
        ++inicio;
    }
    // A value that rounds to zero loses its sign. For example, -0.001 with 2 places gives "0.00",
    // not "-0.00".
    bool zero = true;
    for (int i = inicio; i < n; ++i) {
        if (digitos[i] != '0') {
            zero = false;
            break;
        }
    }
    int saida = 0;
    if (negativo && !zero) {
        aDestino[saida++] = '-';
    }
    for (int i = inicio; i < tamanhoInteira; ++i) {
        aDestino[saida++] = digitos[i];
    }
    // With zero places no point is written. In that case the rounding above used the first
    // fraction digit, so 2.5 gives "3" and -2.5 gives "-3".
    if (casas > 0) {
        aDestino[saida++] = '.';
        for (int i = tamanhoInteira; i < n; ++i) {
            aDestino[saida++] = digitos[i];
        }
    }
    return saida;
}

QString doFormatarDecimalNFe(double aValor, int aCasas, bool aSuprimirDecimais) {
    char texto[kTamanhoDecimalAscii];
    const int tamanho = doFormatarDecimalAscii(aValor, aCasas, aSuprimirDecimais, texto);
    // The buffer holds only ASCII digits, '-' and '.', so reading it as Latin-1 is exact.
    return QString::fromLatin1(texto, tamanho);
}

// ---- Date-times

namespace {

// QDate::dayOfWeek counts Monday as 1 and Sunday as 7, so (7 - dayOfWeek) % 7 is the distance from
// day 1 to the first Sunday. For a month that starts on a Wednesday (3), the first Sunday is day 5
// and the third (aOrdem 3) is day 19.
QDate doDomingo(int aAno, int aMes, int aOrdem) {
    const QDate primeiro(aAno, aMes, 1);
    const int primeiroDomingo = 1 + (7 - primeiro.dayOfWeek()) % 7;
    return QDate(aAno, aMes, primeiroDomingo + 7 * (aOrdem - 1));
}

// Summer time began on the third Sunday of October (the first Sunday of
// November in 2018) and ended on the third Sunday of February; 2018/2019 was
// the last period.
bool IsHorarioVerao(const QDate& aData) {
    const int ano = aData.year();
    const auto inicio = [](int aAnoInicio) {
        return aAnoInicio >= 2018 ? doDomingo(aAnoInicio, 11, 1) : doDomingo(aAnoInicio, 10, 3);
    };
    // The start Sunday itself is inside the period (>=). Years after 2018 never start a period.
    if (ano <= 2018 && aData >= inicio(ano)) {
        return true;
    }
    // A date before the third Sunday of February belongs to the period that began the previous
    // year, so years up to 2019 qualify. The end Sunday itself is outside (<).
    return ano - 1 <= 2018 && aData < doDomingo(ano, 2, 3);
}

// Only the listed IBGE codes get the extra summer hour in doFusoHorarioUF. Any other code, unknown
// ones included, never does.
bool IsUFComHorarioVerao(int acUF) {
    switch (acUF) {
    case 51: // MT
    case 50: // MS
    case 52: // GO
    case 31: // MG
    case 32: // ES
    case 33: // RJ
    case 35: // SP
    case 41: // PR
    case 42: // SC
    case 43: // RS
    case 53: // DF
        return true;
    default:
        return false;
    }
}

// Any code not listed, unknown ones included, gets -3.
int doHorasUF(int acUF) {
    switch (acUF) {
    case 12: // AC
        return -5;
    case 13: // AM
    case 14: // RR
    case 11: // RO
    case 51: // MT
    case 50: // MS
        return -4;
    default:
        return -3;
    }
}

// Qt::UTC and Qt::OffsetFromUTC values carry their own offset. Only a Qt::LocalTime value is a
// wall-clock time that needs the setting.
bool IsComFusoProprio(const QDateTime& aDataHora) {
    return aDataHora.timeSpec() != Qt::LocalTime;
}

// tzSistema and any value outside the listed modes fall through to the value's own offset from
// UTC. For a Qt::LocalTime value, Qt takes that offset from the machine's zone at that date.
QString doFusoConfigurado(const TTimeZoneConf& aConf, int acUF, const QDateTime& aDataHora) {
    switch (aConf.ModoDeteccao()) {
    case TTimeZoneModoDeteccao::tzPCN:
        return doFusoHorarioUF(acUF, aDataHora);
    case TTimeZoneModoDeteccao::tzManual:
        // An empty manual string falls back to the system's zone, not to an empty offset.
        return aConf.TimeZoneStr().isEmpty() ? doFusoDoSistema() : aConf.TimeZoneStr();
    case TTimeZoneModoDeteccao::tzSistema:
        break;
    }
    return doTextoFuso(aDataHora.offsetFromUtc());
}

} // namespace

QString doFusoHorarioUF(int acUF, const QDateTime& aDataHora) {
    // For example, code 35 on a date inside a summer period gives -3 + 1 = -2, that is -7200
    // seconds. An invalid aDataHora skips the summer test.
    int horas = doHorasUF(acUF);
    if (IsUFComHorarioVerao(acUF) && aDataHora.isValid() && IsHorarioVerao(aDataHora.date())) {
        ++horas;
    }
    return doTextoFuso(horas * 3600);
}

QString doFusoHorarioNFe(const QDateTime& aDataHora, const TTimeZoneConf& aConf, int acUF) {
    if (!aDataHora.isValid()) {
        return {};
    }
    // A value with its own offset ignores aConf entirely, so an offset read from a document is
    // written back unchanged.
    if (IsComFusoProprio(aDataHora)) {
        return doTextoFuso(aDataHora.offsetFromUtc());
    }
    return doFusoConfigurado(aConf, acUF, aDataHora);
}

QString doDataHoraNFe(const QDateTime& aDataHora, const TTimeZoneConf& aConf, int acUF) {
    if (!aDataHora.isValid()) {
        return {};
    }
    // toString writes the value's own wall-clock fields. The suffix uses the same value, so for a
    // value with an offset the digits and the offset match.
    return aDataHora.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) +
           doFusoHorarioNFe(aDataHora, aConf, acUF);
}

QDateTime doAgoraNFe(const TTimeZoneConf& aConf, int acUF, const QDateTime& aAgoraSistema) {
    // Only the offset shown changes, never the instant. In system mode, or for an invalid time,
    // the value is returned as it came.
    if (aConf.ModoDeteccao() == TTimeZoneModoDeteccao::tzSistema || !aAgoraSistema.isValid()) {
        return aAgoraSistema;
    }
    // For example, a system time at -03:00 with PCN mode and code 12 becomes the same instant at
    // -05:00, whose clock reads two hours earlier.
    const QString fuso = doFusoConfigurado(aConf, acUF, aAgoraSistema);
    return aAgoraSistema.toOffsetFromUtc(doSegundosDoFuso(fuso));
}
