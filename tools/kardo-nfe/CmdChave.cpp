// kardo-nfe chave: the 44-digit access key from its parts, for scripts that
// name files or check keys without building a whole document.

#include "Comandos.h"
#include "nfe/Chave/ChaveAcesso.h"

#include <QRegularExpression>

#include <optional>

namespace kardonfe {
namespace {

// Accepts only ASCII 0-9 and rejects an empty text. As a result an empty option value counts as
// non-numeric, and signs, spaces and other script digits are refused.
bool IsSoDigitos(const QString& aTexto) {
    if (aTexto.isEmpty()) {
        return false;
    }
    for (const QChar c : aTexto) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

// The value of a required numeric option within [aMinimo, aMaximo]; on a
// problem fills aMotivo and returns nothing.
std::optional<qint64> doLerNumero(const TArgumentos& aArgs, const QString& aNome, qint64 aMinimo,
                                  qint64 aMaximo, QString& aMotivo) {
    const auto it = aArgs.opcoes.find(aNome);
    if (it == aArgs.opcoes.end()) {
        aMotivo = QStringLiteral("falta a opção %1").arg(aNome);
        return std::nullopt;
    }
    if (!IsSoDigitos(it->second)) {
        aMotivo = QStringLiteral("valor não numérico em %1: %2").arg(aNome, it->second);
        return std::nullopt;
    }
    // More digits than any valid value has are out of range, and would not fit.
    const qint64 valor = it->second.size() > 12 ? aMaximo + 1 : it->second.toLongLong();
    if (valor < aMinimo || valor > aMaximo) {
        aMotivo = QStringLiteral("%1 fora do intervalo de %2 a %3: %4")
                      .arg(aNome)
                      .arg(aMinimo)
                      .arg(aMaximo)
                      .arg(it->second);
        return std::nullopt;
    }
    return valor;
}

// Options are checked in a fixed order and the first failure is reported. Only after every check
// passes are the fields copied into TDadosChaveAcesso and the key printed.
int executar(const QStringList& aArgs) {
    const QStringList aceitas{QStringLiteral("--cuf"),    QStringLiteral("--aamm"),  QStringLiteral("--cnpj"),
                              QStringLiteral("--modelo"), QStringLiteral("--serie"), QStringLiteral("--nnf"),
                              QStringLiteral("--tpemis"), QStringLiteral("--cnf")};
    TArgumentos args;
    QString motivo;
    if (!lerArgumentos(aArgs, aceitas, {}, args, motivo)) {
        return argumentosInvalidos(motivo);
    }
    if (!args.posicionais.isEmpty()) {
        return argumentosInvalidos(QStringLiteral("argumento inesperado: %1").arg(args.posicionais.first()));
    }

    const auto cuf = doLerNumero(args, QStringLiteral("--cuf"), 0, 99, motivo);
    if (!cuf) {
        return argumentosInvalidos(motivo);
    }
    // The range 0-99 alone would accept "5", so exactly two characters are required, as in "05".
    if (args.opcoes[QStringLiteral("--cuf")].size() != 2) {
        return argumentosInvalidos(
            QStringLiteral("--cuf deve ter 2 dígitos: %1").arg(args.opcoes[QStringLiteral("--cuf")]));
    }

    const auto aamm = doLerNumero(args, QStringLiteral("--aamm"), 0, 9999, motivo);
    if (!aamm) {
        return argumentosInvalidos(motivo);
    }
    const QString textoAamm = args.opcoes[QStringLiteral("--aamm")];
    // The last two digits are the month: "2401" gives month 1 of year 24, while "2413" gives 13
    // and is refused.
    const int mes = static_cast<int>(*aamm % 100);
    // The length check refuses "101", whose value alone would pass as month 01 of year 1.
    if (textoAamm.size() != 4 || mes < 1 || mes > 12) {
        return argumentosInvalidos(
            QStringLiteral("--aamm deve ser AAMM com mês de 01 a 12: %1").arg(textoAamm));
    }

    const auto itDocumento = args.opcoes.find(QStringLiteral("--cnpj"));
    if (itDocumento == args.opcoes.end()) {
        return argumentosInvalidos(QStringLiteral("falta a opção --cnpj"));
    }
    QString documento = itDocumento->second;
    // Strips formatting, so "12.345.678/0001-95" becomes the 14 characters "12345678000195".
    documento.remove(QLatin1Char('.')).remove(QLatin1Char('/')).remove(QLatin1Char('-'));
    // Upper-casing lets lowercase letters in an alphanumeric CNPJ pass the pattern.
    documento = documento.toUpper();
    // A CPF has 11 digits; a CNPJ 14 characters, letters allowed but in the two check digits.
    static const QRegularExpression kCnpj(QStringLiteral("^[0-9A-Z]{12}[0-9]{2}$"));
    // Eleven digits make a CPF. Eleven characters with a letter are not a CPF, and they then fail
    // the pattern, which needs 14.
    const bool cpf = documento.size() == 11 && IsSoDigitos(documento);
    if (documento.size() != 11 && documento.size() != 14) {
        return argumentosInvalidos(
            QStringLiteral("--cnpj deve ter 11 ou 14 caracteres: %1").arg(itDocumento->second));
    }
    if (!cpf && !kCnpj.match(documento).hasMatch()) {
        return argumentosInvalidos(
            QStringLiteral(
                "valor inválido em --cnpj (CPF: 11 dígitos; CNPJ: 12 letras ou dígitos e 2 dígitos): %1")
                .arg(itDocumento->second));
    }

    // doLerNumero checks only the range, so a value such as 60 passes here and is refused by the
    // next test.
    const auto modelo = doLerNumero(args, QStringLiteral("--modelo"), 55, 65, motivo);
    if (!modelo) {
        return argumentosInvalidos(motivo);
    }
    if (*modelo != 55 && *modelo != 65) {
        return argumentosInvalidos(QStringLiteral("--modelo deve ser 55 ou 65: %1").arg(*modelo));
    }
    const auto serie = doLerNumero(args, QStringLiteral("--serie"), 0, 999, motivo);
    if (!serie) {
        return argumentosInvalidos(motivo);
    }
    const auto nnf = doLerNumero(args, QStringLiteral("--nnf"), 1, 999999999, motivo);
    if (!nnf) {
        return argumentosInvalidos(motivo);
    }
    const auto tpemis = doLerNumero(args, QStringLiteral("--tpemis"), 1, 9, motivo);
    if (!tpemis) {
        return argumentosInvalidos(motivo);
    }
    const auto cnf = doLerNumero(args, QStringLiteral("--cnf"), 0, 99999999, motivo);
    if (!cnf) {
        return argumentosInvalidos(motivo);
    }

    TDadosChaveAcesso dados;
    dados.cUF = static_cast<int>(*cuf);
    // Only year and month come from the input, with the day fixed at 1: "2401" gives 2024-01-01.
    dados.dEmi = QDate(2000 + static_cast<int>(*aamm / 100), mes, 1);
    dados.documento = documento;
    dados.modelo = static_cast<int>(*modelo);
    dados.serie = static_cast<int>(*serie);
    dados.nNF = static_cast<int>(*nnf);
    dados.tpEmis = static_cast<int>(*tpemis);
    dados.cNF = static_cast<int>(*cnf);
    // The printed key is the chave field of doMontarChaveAcesso's result, followed by a newline.
    saida() << doMontarChaveAcesso(dados).chave << "\n";
    return kSucesso;
}

// Registers the chave command; every option in the usage is required by executar.
const TRegistroComando registro{
    "chave", "--cuf N --aamm AAMM --cnpj DOC --modelo N --serie N --nnf N --tpemis N --cnf N",
    "monta a chave de acesso de 44 dígitos (--cnf 0 sorteia o código)", &executar};

} // namespace
} // namespace kardonfe
