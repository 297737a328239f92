#include "Xml/FormatoNFe.h"

#include "Erro.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

// ---- Text

namespace {

// Plain letter for each character from U+00C0 to U+00FF.
constexpr char kSemAcento[] = "AAAAAAACEEEEIIII"  // C0-CF
                              "DNOOOOOx0UUUUYbB"  // D0-DF
                              "aaaaaaaceeeeiiii"  // E0-EF
                              "onooooo/0uuuuyby"; // F0-FF

char32_t doSemAcento(char32_t aCodigo) {
    if (aCodigo >= 0xC0 && aCodigo <= 0xFF) {
        aCodigo = static_cast<unsigned char>(kSemAcento[aCodigo - 0xC0]);
    }
    const bool imprimivel = aCodigo >= 0x20 && aCodigo <= 0x7E;
    const bool controleMantido = aCodigo == 0x08 || aCodigo == 0x0A || aCodigo == 0x0D;
    return imprimivel || controleMantido ? aCodigo : U' ';
}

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
        while (texto.contains(QStringLiteral("  "))) {
            texto.replace(QStringLiteral("  "), QStringLiteral(" "));
        }
    }
    texto.replace(QStringLiteral("\r\n"), aQuebraLinha);
    texto.replace(QLatin1Char('\r'), aQuebraLinha);
    texto.replace(QLatin1Char('\n'), aQuebraLinha);
    return doAparar(texto);
}

// ---- Decimals

QString doFormatarDecimalNFe(double aValor, int aCasas, bool aSuprimirDecimais) {
    if (!std::isfinite(aValor)) {
        throw EKardoException(QStringLiteral("Valor numérico inválido: %1").arg(aValor));
    }
    const int casas = std::max(aCasas, 0);
    // The shortest text that reads back as the same double is the value the
    // operator meant (0.125, 2.675); rounding that text avoids the binary
    // error of rounding the double itself.
    char buffer[512];
    const auto resultado = std::to_chars(buffer, buffer + sizeof(buffer), aValor, std::chars_format::fixed);
    std::string texto(buffer, resultado.ptr);
    const bool negativo = !texto.empty() && texto.front() == '-';
    if (negativo) {
        texto.erase(0, 1);
    }
    const auto ponto = texto.find('.');
    std::string inteira = texto.substr(0, ponto);
    std::string fracao = ponto == std::string::npos ? std::string() : texto.substr(ponto + 1);

    if (aSuprimirDecimais && fracao.empty()) {
        return QString::fromStdString((negativo && inteira != "0" ? "-" : "") + inteira);
    }

    bool arredondarParaCima = false;
    if (static_cast<int>(fracao.size()) > casas) {
        arredondarParaCima = fracao[static_cast<size_t>(casas)] >= '5';
        fracao.resize(static_cast<size_t>(casas));
    }
    fracao.append(static_cast<size_t>(casas) - fracao.size(), '0');
    std::string digitos = inteira + fracao;
    if (arredondarParaCima) {
        auto i = digitos.size();
        while (i > 0) {
            --i;
            if (digitos[i] == '9') {
                digitos[i] = '0';
            } else {
                ++digitos[i];
                break;
            }
            if (i == 0) {
                digitos.insert(digitos.begin(), '1');
            }
        }
    }
    const auto tamanhoInteira = digitos.size() - fracao.size();
    std::string saida = digitos.substr(0, tamanhoInteira);
    if (casas > 0) {
        saida += '.' + digitos.substr(tamanhoInteira);
    }
    // A value that rounds to zero is written without a sign.
    const bool zero = digitos.find_first_not_of('0') == std::string::npos;
    if (negativo && !zero) {
        saida.insert(saida.begin(), '-');
    }
    return QString::fromStdString(saida);
}

// ---- Date-times

namespace {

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
    if (ano <= 2018 && aData >= inicio(ano)) {
        return true;
    }
    return ano - 1 <= 2018 && aData < doDomingo(ano, 2, 3);
}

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

bool IsComFusoProprio(const QDateTime& aDataHora) {
    return aDataHora.timeSpec() != Qt::LocalTime;
}

QString doFusoConfigurado(const TTimeZoneConf& aConf, int acUF, const QDateTime& aDataHora) {
    switch (aConf.ModoDeteccao()) {
    case TTimeZoneModoDeteccao::tzPCN:
        return doFusoHorarioUF(acUF, aDataHora);
    case TTimeZoneModoDeteccao::tzManual:
        return aConf.TimeZoneStr().isEmpty() ? doFusoSistemaAtual() : aConf.TimeZoneStr();
    case TTimeZoneModoDeteccao::tzSistema:
        break;
    }
    return doTextoFuso(aDataHora.offsetFromUtc());
}

} // namespace

QString doFusoHorarioUF(int acUF, const QDateTime& aDataHora) {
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
    if (IsComFusoProprio(aDataHora)) {
        return doTextoFuso(aDataHora.offsetFromUtc());
    }
    return doFusoConfigurado(aConf, acUF, aDataHora);
}

QString doDataHoraNFe(const QDateTime& aDataHora, const TTimeZoneConf& aConf, int acUF) {
    if (!aDataHora.isValid()) {
        return {};
    }
    return aDataHora.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) +
           doFusoHorarioNFe(aDataHora, aConf, acUF);
}

QDateTime doAgoraNFe(const TTimeZoneConf& aConf, int acUF, const QDateTime& aAgoraSistema) {
    if (aConf.ModoDeteccao() == TTimeZoneModoDeteccao::tzSistema || !aAgoraSistema.isValid()) {
        return aAgoraSistema;
    }
    const QString fuso = doFusoConfigurado(aConf, acUF, aAgoraSistema);
    return aAgoraSistema.toOffsetFromUtc(doSegundosDoFuso(fuso));
}
