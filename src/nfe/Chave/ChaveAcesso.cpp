#include "nfe/Chave/ChaveAcesso.h"

#include "core/Erro.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>

namespace {

constexpr int kLimiteCodigo8 = 99999999;
constexpr int kMaximoSorteios = 10000;

// Codes SEFAZ refuses as too easy to guess.
constexpr std::array<int, 20> kProibidos8{
    0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666, 77777777, 88888888, 99999999,
    12345678, 23456789, 34567890, 45678901, 56789012, 67890123, 78901234, 89012345, 90123456, 1234567};
constexpr std::array<int, 20> kProibidos7{0,       1111111, 2222222, 3333333, 4444444, 5555555, 6666666,
                                          7777777, 8888888, 9999999, 1234567, 2345678, 3456789, 4567890,
                                          5678901, 6789012, 7890123, 8901234, 9012345, 123456};

QString doDigitos(const QString& aTexto) {
    QString digitos;
    for (const QChar c : aTexto) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digitos += c;
        }
    }
    return digitos;
}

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
    if (acNF < 0 || acNF == anNF) {
        return false;
    }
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
        if (codigo < kLimiteCodigo8 && IsCodigoNumericoValido(codigo, anNF)) {
            return codigo;
        }
    }
    // Only a broken generator gets here.
    throw EKardoException(QStringLiteral("Não foi possível sortear o código numérico da chave de acesso."));
}

int doDigitoModulo11(QStringView aDigitos) {
    int soma = 0;
    int peso = 2;
    for (qsizetype i = aDigitos.size() - 1; i >= 0; --i) {
        const QChar c = aDigitos[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            continue;
        }
        soma += (c.unicode() - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto <= 1 ? 0 : 11 - resto;
}

bool IsChaveAcessoValida(const QString& aChave) {
    if (aChave.size() != 44 || doDigitos(aChave).size() != 44) {
        return false;
    }
    return doDigitoModulo11(QStringView(aChave).left(43)) == aChave[43].unicode() - '0';
}

TChaveAcesso doMontarChaveAcesso(const TDadosChaveAcesso& aDados, const TSorteioCodigo& aSorteio) {
    // A negative code means "not informed", like zero: draw one.
    int cNF = aDados.cNF < 0 ? 0 : aDados.cNF;
    if (cNF == 0) {
        cNF = doSortearCodigoNumerico(aDados.nNF, aSorteio);
    }
    const QString documento = doDigitos(aDados.documento);
    if (documento.size() > 14) {
        throw EKardoException(
            QStringLiteral("Chave de acesso: CNPJ/CPF inválido (%1); deve ter até 14 dígitos.")
                .arg(aDados.documento));
    }
    const QString aamm =
        aDados.dEmi.isValid() ? aDados.dEmi.toString(QStringLiteral("yyMM")) : QStringLiteral("0000");
    const QString base = doCampo(aDados.cUF, 2, 99, "cUF") + aamm +
                         documento.rightJustified(14, QLatin1Char('0')) +
                         doCampo(aDados.modelo, 2, 99, "modelo") + doCampo(aDados.serie, 3, 999, "série") +
                         doCampo(aDados.nNF, 9, 999999999, "nNF") + doCampo(aDados.tpEmis, 1, 9, "tpEmis") +
                         doCampo(cNF, 8, kLimiteCodigo8, "cNF");
    TChaveAcesso chave;
    chave.cDV = doDigitoModulo11(base);
    chave.chave = base + QString::number(chave.cDV);
    chave.cNF = QStringView(chave.chave).mid(35, 8).toInt();
    return chave;
}
