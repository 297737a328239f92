/*
 * Builds and checks NF-e access keys. doMontarChaveAcesso formats each part into a fixed-width
 * field with doCampo, draws the numeric code through doSortearCodigoNumerico when none is given,
 * and appends the digit from doDigitoModulo11. IsChaveAcessoValida runs the same digit routine
 * over the first 43 characters. doCaracteresChave cleans typed input before it is checked. The
 * forbidden-code tables and the character tests are shared by drawing, validation and cleanup.
 */
#include "nfe/Chave/ChaveAcesso.h"

#include "core/Erro.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>

namespace {

constexpr int kLimiteCodigo8 = 99999999;
// Caps the draw loop. With a uniform generator, only the forbidden codes and nNF are refused, so
// hitting this limit takes a generator that keeps repeating refused values.
constexpr int kMaximoSorteios = 10000;

// Codes SEFAZ refuses as too easy to guess.
constexpr std::array<int, 20> kProibidos8{
    0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666, 77777777, 88888888, 99999999,
    12345678, 23456789, 34567890, 45678901, 56789012, 67890123, 78901234, 89012345, 90123456, 1234567};
constexpr std::array<int, 20> kProibidos7{0,       1111111, 2222222, 3333333, 4444444, 5555555, 6666666,
                                          7777777, 8888888, 9999999, 1234567, 2345678, 3456789, 4567890,
                                          5678901, 6789012, 7890123, 8901234, 9012345, 123456};

bool IsDigito(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsLetraMaiuscula(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

// Digits and letters (raised) of a text; the rest is punctuation.
QString doCaracteres(const QString& aTexto) {
    QString r;
    for (const QChar c : aTexto) {
        // Only ASCII digits and letters pass, so accented letters and other scripts are dropped
        // along with the punctuation.
        if (IsDigito(c) || IsLetraMaiuscula(c)) {
            r += c;
        } else if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            r += c.toUpper();
        }
    }
    return r;
}

// Pads with leading zeros to aDigitos. For example, doCampo(1, 3, 999, "série") gives "001", while
// -1 or 1000 throws with the field name in the message.
QString doCampo(qint64 aValor, int aDigitos, qint64 aMaximo, const char* aNome) {
    if (aValor < 0 || aValor > aMaximo) {
        throw EKardoException(
            QStringLiteral("Chave de acesso: valor de %1 inválido (%2); deve ter até %3 dígitos.")
                .arg(QString::fromUtf8(aNome))
                .arg(aValor)
                .arg(aDigitos));
    }
    return QStringLiteral("%1").arg(aValor, aDigitos, 10, QLatin1Char('0'));
}

} // namespace

bool IsCodigoNumericoValido(int acNF, int anNF, int aDigitos) {
    // Negative codes and a code equal to the note number are refused before either forbidden list
    // is searched.
    if (acNF < 0 || acNF == anNF) {
        return false;
    }
    // Any digit count other than 7 is checked against the 8-digit limit and list.
    if (aDigitos == 7) {
        return acNF <= 9999999 &&
               std::find(kProibidos7.begin(), kProibidos7.end(), acNF) == kProibidos7.end();
    }
    return acNF <= kLimiteCodigo8 &&
           std::find(kProibidos8.begin(), kProibidos8.end(), acNF) == kProibidos8.end();
}

int doSortearCodigoNumerico(int anNF, const TSorteioCodigo& aSorteio) {
    for (int i = 0; i < kMaximoSorteios; ++i) {
        const int codigo =
            aSorteio ? aSorteio(kLimiteCodigo8) : QRandomGenerator::global()->bounded(kLimiteCodigo8);
        // The extra bound catches an injected generator that returns aLimite or more; bounded()
        // already stays below it. Since 0 is forbidden, the result is never 0, the value
        // doMontarChaveAcesso reads as "draw one".
        if (codigo < kLimiteCodigo8 && IsCodigoNumericoValido(codigo, anNF)) {
            return codigo;
        }
    }
    // Only a broken generator gets here.
    throw EKardoException(QStringLiteral("Não foi possível sortear o código numérico da chave de acesso."));
}

int doDigitoModulo11(QStringView aCaracteres) {
    int soma = 0;
    int peso = 2;
    // Walks from the last character leftwards. Skipped characters do not use up a weight. Example
    // "1234": 4·2 + 3·3 + 2·4 + 1·5 = 30, 30 % 11 = 8, digit 11 − 8 = 3.
    for (qsizetype i = aCaracteres.size() - 1; i >= 0; --i) {
        const QChar c = aCaracteres[i];
        if (!IsDigito(c) && !IsLetraMaiuscula(c)) {
            continue;
        }
        soma += (c.unicode() - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    // A remainder of 0 or 1 would give 11 or 10, so it maps to 0 and the result stays one digit.
    return resto <= 1 ? 0 : 11 - resto;
}

bool IsChaveAcessoValida(const QString& aChave) {
    if (aChave.size() != 44) {
        return false;
    }
    for (qsizetype i = 0; i < aChave.size(); ++i) {
        // Zero-based indexes 6 to 17 hold the issuer document. Index 43 lies outside that range,
        // so it must be a digit, which makes the subtraction below a real digit value.
        const bool documento = i >= 6 && i < 18;
        if (!IsDigito(aChave[i]) && !(documento && IsLetraMaiuscula(aChave[i]))) {
            return false;
        }
    }
    return doDigitoModulo11(QStringView(aChave).left(43)) == aChave[43].unicode() - '0';
}

QString doCaracteresChave(const QString& aTexto) {
    // The prefix is tested after trimming, so leading blanks do not hide it; "NFe" is dropped only
    // at the start.
    const QString texto = aTexto.trimmed();
    return doCaracteres(texto.startsWith(QLatin1String("NFe"), Qt::CaseInsensitive) ? texto.mid(3) : texto);
}

TChaveAcesso doMontarChaveAcesso(const TDadosChaveAcesso& aDados, const TSorteioCodigo& aSorteio) {
    // A negative code means "not informed", like zero: draw one.
    int cNF = aDados.cNF < 0 ? 0 : aDados.cNF;
    // Reached for both 0 and negative input, since negatives were turned into 0 just above.
    if (cNF == 0) {
        cNF = doSortearCodigoNumerico(aDados.nNF, aSorteio);
    }
    // An alphanumeric CNPJ keeps its letters; its last two characters are digits.
    const QString documento = doCaracteres(aDados.documento).rightJustified(14, QLatin1Char('0'));
    // rightJustified pads but never cuts, so input longer than 14 characters stays long and is
    // caught here. An 11-digit CPF becomes "000" followed by the CPF.
    if (documento.size() > 14 || !IsDigito(documento[12]) || !IsDigito(documento[13])) {
        throw EKardoException(
            QStringLiteral("Chave de acesso: CNPJ/CPF inválido (%1); deve ter até 14 caracteres, "
                           "os dois últimos dígitos.")
                .arg(aDados.documento));
    }
    const QString aamm =
        aDados.dEmi.isValid() ? aDados.dEmi.toString(QStringLiteral("yyMM")) : QStringLiteral("0000");
    // Widths 2+4+14+2+3+9+1+8 give 43 characters, so the check digit makes 44 and cNF starts at
    // index 35.
    const QString base = doCampo(aDados.cUF, 2, 99, "cUF") + aamm + documento +
                         doCampo(aDados.modelo, 2, 99, "modelo") + doCampo(aDados.serie, 3, 999, "série") +
                         doCampo(aDados.nNF, 9, 999999999, "nNF") + doCampo(aDados.tpEmis, 1, 9, "tpEmis") +
                         doCampo(cNF, 8, kLimiteCodigo8, "cNF");
    TChaveAcesso chave;
    chave.cDV = doDigitoModulo11(base);
    chave.chave = base + QString::number(chave.cDV);
    // Reading the code back from the key gives the caller the drawn value as well as a given one.
    chave.cNF = QStringView(chave.chave).mid(35, 8).toInt();
    return chave;
}
