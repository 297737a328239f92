/*
 * Runs the built kardo-nfe executable with its chave subcommand and checks the printed access key,
 * the exit code and the error stream. executar starts the process and collects the exit code,
 * stdout and stderr. argumentos builds one fixed valid set of options and lets a test replace the
 * value of one option, or drop the option with its value, so each case differs from the good run
 * in a single field. Valid runs exit 0 with the key and a newline on stdout; bad arguments exit 2
 * with a message starting with "Erro: " and nothing on stdout.
 */
#include "nfe/Chave/ChaveAcesso.h"
#include "nfe/apoio/ApoioNFe.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Result of one run. Codigo stays -1 when the process did not exit normally, so a crash never
// passes as success or as exit 2.
struct TExecucao {
    int Codigo = -1;
    QString Saida;
    QString Erro;
};

TExecucao executar(const QStringList& aArgs) {
    QProcess p;
    p.start(doCaminhoKardoNFe(), aArgs);
    // Waits up to 60 seconds. A timeout fails the current test and reports the arguments, but the
    // run's output is still read and returned.
    EXPECT_TRUE(p.waitForFinished(60000)) << aArgs.join(' ').toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// With aValor null (the default), the option named by aTroca is removed together with the value
// after it. With any non-null aValor, even an empty one, only that value is replaced. aTroca must
// be one of the options in the list.
QStringList argumentos(const QString& aTroca = {}, const QString& aValor = {}) {
    QStringList args{"chave",    "--cuf", "35",      "--aamm", "2511",  "--cnpj", "12.345.678/0001-95",
                     "--modelo", "55",    "--serie", "1",      "--nnf", "123",    "--tpemis",
                     "1",        "--cnf", "12345678"};
    if (!aTroca.isEmpty()) {
        const qsizetype i = args.indexOf(aTroca);
        if (aValor.isNull()) {
            args.remove(i, 2);
        } else {
            args[i + 1] = aValor;
        }
    }
    return args;
}

} // namespace

TEST(KardoNFeChave, ImprimeAChave) {
    const TExecucao r = executar(argumentos());
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    // Traced from the default options: 35, 2511, the 14 CNPJ digits without punctuation, 55, serie
    // 001, nNF 000000123, tpEmis 1, cNF 12345678, then one check digit, 44 characters in all.
    EXPECT_EQ(r.Saida, QStringLiteral("35251112345678000195550010000001231123456786\n"));
    EXPECT_TRUE(r.Erro.isEmpty());
}

TEST(KardoNFeChave, CodigoZeroEhSorteado) {
    // A cNF of 0 makes the program draw one, so only the key's validity and the drawn code can be
    // checked, not a fixed string.
    const TExecucao r = executar(argumentos("--cnf", "0"));
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    const QString chave = r.Saida.trimmed();
    EXPECT_TRUE(IsChaveAcessoValida(chave)) << chave.toStdString();
    // The cNF takes the 8 characters at offset 35, since 2 + 4 + 14 + 2 + 3 + 9 + 1 = 35. It is
    // checked against nNF 123.
    EXPECT_TRUE(IsCodigoNumericoValido(chave.mid(35, 8).toInt(), 123)) << chave.toStdString();
    // A CPF issuer.
    const TExecucao cpf = executar(argumentos("--cnpj", "123.456.789-09"));
    ASSERT_EQ(cpf.Codigo, 0) << cpf.Erro.toStdString();
    // The 11 CPF digits are left-padded with zeros to fill the 14-character issuer field at offset
    // 6.
    EXPECT_EQ(cpf.Saida.mid(6, 14), QStringLiteral("00012345678909"));
    // An alphanumeric CNPJ keeps its letters in the key, with the check digit over them.
    const TExecucao alfanumerico = executar(argumentos("--cnpj", "12.abc.345/01de-35"));
    ASSERT_EQ(alfanumerico.Codigo, 0) << alfanumerico.Erro.toStdString();
    // Lowercase letters come out upper-cased: abc and de become ABC and DE.
    EXPECT_EQ(alfanumerico.Saida.mid(6, 14), QStringLiteral("12ABC34501DE35"));
    EXPECT_TRUE(IsChaveAcessoValida(alfanumerico.Saida.trimmed())) << alfanumerico.Saida.toStdString();
}

TEST(KardoNFeChave, ArgumentosInvalidosSaemComDois) {
    struct TCaso {
        const char* opcao;
        const char* valor; // nullptr = option left out
        const char* motivo;
    };
    const TCaso casos[] = {
        {"--cuf", nullptr, "falta a opção --cuf"},
        {"--cuf", "3", "--cuf deve ter 2 dígitos"},
        {"--cuf", "SP", "valor não numérico em --cuf"},
        {"--aamm", "2513", "--aamm deve ser AAMM com mês de 01 a 12"},
        {"--aamm", "251", "--aamm deve ser AAMM com mês de 01 a 12"},
        {"--cnpj", "1234567800019", "--cnpj deve ter 11 ou 14 caracteres"},
        {"--cnpj", "12A456780001A5", "valor inválido em --cnpj"},
        {"--cnpj", "1234A678909", "valor inválido em --cnpj"},
        {"--modelo", "57", "--modelo deve ser 55 ou 65"},
        {"--serie", "1000", "--serie fora do intervalo de 0 a 999"},
        {"--nnf", "0", "--nnf fora do intervalo de 1 a 999999999"},
        {"--nnf", "1000000000", "--nnf fora do intervalo de 1 a 999999999"},
        {"--nnf", "-5", "valor não numérico em --nnf"},
        {"--tpemis", "0", "--tpemis fora do intervalo de 1 a 9"},
        {"--cnf", "100000000", "--cnf fora do intervalo de 0 a 99999999"},
        {"--cnf", "99999999999999999999", "--cnf fora do intervalo de 0 a 99999999"},
    };
    for (const TCaso& c : casos) {
        // A null valor becomes a null QString, which makes argumentos drop the option entirely.
        const TExecucao r = executar(
            argumentos(QString::fromLatin1(c.opcao), c.valor ? QString::fromLatin1(c.valor) : QString()));
        EXPECT_EQ(r.Codigo, 2) << c.opcao << " " << (c.valor ? c.valor : "-");
        // Only the prefix is compared, so the program may add more text after the reason.
        EXPECT_TRUE(r.Erro.startsWith(QStringLiteral("Erro: ") + QString::fromUtf8(c.motivo)))
            << r.Erro.toStdString();
        EXPECT_TRUE(r.Saida.isEmpty());
    }
    // The unknown option is appended after a full valid set, so it is the only fault in that run.
    const TExecucao desconhecida = executar(argumentos() << "--xyz"
                                                         << "1");
    EXPECT_EQ(desconhecida.Codigo, 2);
    EXPECT_TRUE(desconhecida.Erro.startsWith(QStringLiteral("Erro: opção desconhecida: --xyz")));
}

TEST(KardoNFeChave, Versao) {
    const TExecucao r = executar({"--versao"});
    EXPECT_EQ(r.Codigo, 0);
    EXPECT_EQ(r.Saida, QStringLiteral("kardo-nfe 3.0.0.1\n"));
}
