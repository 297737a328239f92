/*
 * Tests the seed data reader and the seed files built into the program. The CSV reader is checked
 * against quoting, line-ending and blank-line cases. Every embedded file is then read and compared
 * with its table in TEsquema: row counts, primary-key columns present, text lengths within the
 * column size, and no repeated key. The last test recomputes the CFOP direction and scope from the
 * code's first digit and spot-checks the CST regime letters.
 */
#include "schema/Sementes.h"
#include "core/Erro.h"
#include "schema/Esquema.h"
#include "schema/Tabelas.h"

#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(Sementes, LeitorCsv) {
    struct Caso {
        const char* texto;
        QList<QStringList> esperado;
    };
    // CRLF and a missing final newline give the same rows, and blank lines are dropped. A doubled
    // quote inside quotes yields one quote, and a quoted field may hold a comma or a newline.
    // Trailing commas give empty fields, and a lone "" is one empty field.
    const Caso casos[] = {
        {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"x\n\n\ny\n", {{"x"}, {"y"}}},
        {"\"Compra, de \"\"mercadoria\"\"\",E\n", {{"Compra, de \"mercadoria\"", "E"}}},
        {"\"duas\nlinhas\",1\n", {{"duas\nlinhas", "1"}}},
        {"1,,\n", {{"1", "", ""}}},
        {"\"\"\n", {{""}}},
        {"Alta Floresta D'Oeste,ç\n", {{"Alta Floresta D'Oeste", "ç"}}},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(TSementes::doLerCsv(QByteArray(c.texto)), c.esperado) << c.texto;
    }
    // A quote left open to the end of input must throw instead of returning the rows read so far.
    EXPECT_THROW(TSementes::doLerCsv("\"aberta,1\n"), EKardoException);
}

TEST(Sementes, ArquivosEmbutidosCabemNasColunas) {
    const QStringList tabelas = TSementes::doTabelas();
    // These counts are exact. TB_UNIDADE and TB_NATOPERACAO are only checked for presence below,
    // so their sizes may change freely.
    const QMap<QString, int> linhas = {{"TB_CIDADE", 5571}, {"TB_CFOP", 619},     {"TB_CST", 25},
                                       {"TB_CSTPIS", 33},   {"TB_CSTCOFINS", 33}, {"TB_CSTIPI", 14},
                                       {"TB_ORIGEM", 9},    {"TB_CRT", 4},        {"TB_FORMA_PAGAMENTO", 20}};
    for (auto it = linhas.cbegin(); it != linhas.cend(); ++it) {
        EXPECT_TRUE(tabelas.contains(it.key())) << it.key().toStdString();
    }
    EXPECT_TRUE(tabelas.contains("TB_UNIDADE"));
    EXPECT_TRUE(tabelas.contains("TB_NATOPERACAO"));

    for (const auto& nome : tabelas) {
        const TArquivoSemente s = TSementes::doLer(nome);
        if (linhas.contains(nome)) {
            EXPECT_EQ(s.Linhas.size(), linhas.value(nome)) << nome.toStdString();
        }
        const TTabelaEsquema& t = TEsquema::Tabela(nome);
        for (const auto& k : t.ChavePrimaria) {
            EXPECT_TRUE(s.Colunas.contains(QString(k))) << nome.toStdString();
        }
        // The key is the primary-key values joined with '|', in the file's column order. Two rows
        // with the same joined key fail the test.
        QSet<QString> chaves;
        for (const auto& linha : s.Linhas) {
            QStringList chave;
            for (qsizetype i = 0; i < s.Colunas.size(); ++i) {
                const TColunaEsquema* c = t.Coluna(s.Colunas.at(i));
                // Only Texto and Letra columns are measured. The size is the QString length in
                // UTF-16 units, so "ç" counts as 1.
                if (c->Tipo == TTipoColuna::Texto || c->Tipo == TTipoColuna::Letra) {
                    EXPECT_LE(linha.at(i).size(), c->Tamanho)
                        << nome.toStdString() << " " << linha.at(i).toStdString();
                }
                if (t.IsChavePrimaria(c->Nome)) {
                    chave << linha.at(i);
                }
            }
            EXPECT_FALSE(chaves.contains(chave.join('|')))
                << nome.toStdString() << " " << chave.join('|').toStdString();
            chaves << chave.join('|');
        }
    }
}

TEST(Sementes, CodigosDerivados) {
    // CFOP: first digit 1-3 entrada, 5-7 saída; 1/5 inside the state, 2/6 outside, 3/7 abroad.
    const TArquivoSemente cfop = TSementes::doLer("TB_CFOP");
    const auto col = [&](const char* aNome) { return cfop.Colunas.indexOf(QString::fromLatin1(aNome)); };
    QMap<QString, int> porCombinacao;
    for (const auto& l : cfop.Linhas) {
        // For "5102", d is '5', which gives tipo "S" and op "D". For "3101", d is '3', which gives
        // "E" and "E".
        const QChar d = l.at(col("CFOP")).front();
        const QString tipo = QStringLiteral("123").contains(d) ? "E" : "S";
        const QString op =
            QStringLiteral("15").contains(d) ? "D" : (QStringLiteral("26").contains(d) ? "F" : "E");
        EXPECT_EQ(l.at(col("TIPO")), tipo) << l.at(col("CFOP")).toStdString();
        EXPECT_EQ(l.at(col("OPERACAO")), op) << l.at(col("CFOP")).toStdString();
        EXPECT_EQ(l.at(col("DESCRICAO")), l.at(col("DESCRICAO")).toUpper());
        porCombinacao[tipo + op]++;
    }
    // These counts add up to 619 (131+125+32+154+149+28), the TB_CFOP row count checked in the
    // test above.
    EXPECT_EQ(
        porCombinacao,
        (QMap<QString, int>{{"ED", 131}, {"EF", 125}, {"EE", 32}, {"SD", 154}, {"SF", 149}, {"SE", 28}}));

    const TArquivoSemente cst = TSementes::doLer("TB_CST");
    QMap<QString, QString> regime;
    // The columns are taken by position: 0 is the code and 2 is the regime letter.
    for (const auto& l : cst.Linhas) {
        regime[l.at(0)] = l.at(2);
    }
    EXPECT_EQ(regime.value("00"), "N");
    EXPECT_EQ(regime.value("60"), "N");
    EXPECT_EQ(regime.value("61"), "A");
    EXPECT_EQ(regime.value("101"), "S");
    EXPECT_EQ(regime.value("900"), "S");
    EXPECT_EQ(regime.keys(QStringLiteral("S")).size(), 10);
    // QMap::keys returns keys in string order, so the expected list is sorted.
    EXPECT_EQ(regime.keys(QStringLiteral("A")), (QList<QString>{"02", "15", "53", "61"}));

    EXPECT_THROW(TSementes::doLer("TB_NFE"), EKardoException);
}

} // namespace
