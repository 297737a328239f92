#include "reports/FormatoRelatorio.h"

#include "core/FormatoLocal.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

// Sections of the mask split at ';' outside quotes.
QStringList Secoes(const QString& aMascara) {
    QStringList secoes(QString{});
    QChar aspas;
    for (const QChar c : aMascara) {
        if (!aspas.isNull()) {
            aspas = c == aspas ? QChar() : aspas;
        } else if (c == '\'' || c == '"') {
            aspas = c;
        } else if (c == ';') {
            secoes.append(QString());
            continue;
        }
        secoes.last() += c;
    }
    return secoes;
}

QString Formatar(double aValorAbsoluto, const QString& aSecao, bool aNegativo) {
    QString prefixo;
    QString sufixo;
    int zerosInteiros = 0;
    int decimaisFixos = 0;
    int decimaisOpcionais = 0;
    bool agrupar = false;
    bool ponto = false;
    bool achouMarcador = false;
    QChar aspas;
    for (const QChar c : aSecao) {
        if (!aspas.isNull()) {
            if (c == aspas) {
                aspas = QChar();
            } else {
                (achouMarcador ? sufixo : prefixo) += c;
            }
            continue;
        }
        if (c == '\'' || c == '"') {
            aspas = c;
            continue;
        }
        const bool marcador = c == '0' || c == '#' || c == '.' || c == ',';
        if (!marcador) {
            (achouMarcador ? sufixo : prefixo) += c;
            continue;
        }
        achouMarcador = true;
        if (c == '.') {
            ponto = true;
        } else if (c == ',') {
            agrupar = agrupar || !ponto;
        } else if (ponto) {
            (c == '0' ? decimaisFixos : decimaisOpcionais) += 1;
        } else if (c == '0') {
            ++zerosInteiros;
        }
    }
    if (!achouMarcador) {
        return prefixo;
    }

    const int casas = decimaisFixos + decimaisOpcionais;
    // Halves round away from zero, and a value a hair below a half (1.005 is 1.00499999... in
    // binary) counts as the half it was written as.
    const double escalado = aValorAbsoluto * std::pow(10.0, casas);
    const double arredondado = std::floor(escalado + 0.5 + 4e-15 * std::max(1.0, escalado));
    QString digitos = arredondado < 9e15 ? QString::number(static_cast<qint64>(arredondado))
                                         : QString::number(arredondado, 'f', 0);
    if (digitos.size() <= casas) {
        digitos = QString(casas + 1 - digitos.size(), '0') + digitos;
    }
    QString inteiros = digitos.left(digitos.size() - casas);
    QString decimais = digitos.right(casas);
    while (decimais.size() > decimaisFixos && decimais.endsWith('0')) {
        decimais.chop(1);
    }
    while (inteiros.size() > 1 && inteiros.startsWith('0')) {
        inteiros.remove(0, 1);
    }
    if (inteiros == QLatin1String("0") && zerosInteiros == 0) {
        inteiros.clear();
    }
    if (inteiros.size() < zerosInteiros) {
        inteiros = QString(zerosInteiros - inteiros.size(), '0') + inteiros;
    }
    if (agrupar) {
        for (qsizetype i = inteiros.size() - 3; i > 0; i -= 3) {
            inteiros.insert(i, '.');
        }
    }
    const bool zero = digitos.count('0') == digitos.size();
    QString texto = prefixo + inteiros + (decimais.isEmpty() ? QString() : ',' + decimais) + sufixo;
    return aNegativo && !zero ? '-' + texto : texto;
}

} // namespace

QString doFormatarMascara(double aValor, const QString& aMascara) {
    const QStringList secoes = Secoes(aMascara);
    if (aValor < 0 && secoes.size() >= 2 && !secoes[1].isEmpty()) {
        return Formatar(-aValor, secoes[1], false);
    }
    if (aValor == 0 && secoes.size() >= 3 && !secoes[2].isEmpty()) {
        return Formatar(0, secoes[2], false);
    }
    return Formatar(std::fabs(aValor), secoes[0], aValor < 0);
}

bool doNumeroValorRelatorio(const QVariant& aValor, double& aNumero) {
    switch (aValor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        aNumero = aValor.toDouble();
        return true;
    case QMetaType::Bool:
        aNumero = aValor.toBool() ? 1 : 0;
        return true;
    default:
        break;
    }
    const QString texto = aValor.toString().trimmed();
    if (texto.isEmpty()) {
        return false;
    }
    bool ok = false;
    aNumero = texto.toDouble(&ok);
    if (!ok) {
        QString brasileiro = texto;
        brasileiro.remove('.').replace(',', '.');
        aNumero = brasileiro.toDouble(&ok);
    }
    return ok;
}

QString doTextoValorRelatorio(const QVariant& aValor, const QString& aFormato) {
    if (aValor.isNull() || !aValor.isValid()) {
        return {};
    }
    if (aFormato.startsWith(QLatin1String("data:"))) {
        QDateTime momento;
        if (aValor.typeId() == QMetaType::QDateTime) {
            momento = aValor.toDateTime();
        } else if (aValor.typeId() == QMetaType::QDate) {
            momento = aValor.toDate().startOfDay();
        } else {
            momento = QDateTime::fromString(aValor.toString().trimmed(), Qt::ISODate);
        }
        return momento.isValid() ? momento.toString(aFormato.mid(5)) : aValor.toString();
    }
    if (!aFormato.isEmpty()) {
        double numero = 0;
        if (doNumeroValorRelatorio(aValor, numero)) {
            return doFormatarMascara(numero, aFormato);
        }
        return aValor.toString();
    }
    switch (aValor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return TFormatoLocal::doTextoNumero(aValor.toDouble());
    case QMetaType::QDateTime:
        return TFormatoLocal::doTextoDataHora(aValor.toDateTime());
    case QMetaType::QDate:
        return TFormatoLocal::doTextoData(aValor.toDate());
    case QMetaType::Bool:
        return aValor.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
    case QMetaType::QByteArray:
        return QString::fromUtf8(aValor.toByteArray());
    default:
        return aValor.toString();
    }
}
