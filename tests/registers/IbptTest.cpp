// The IBPT table: the reader of the published CSV layout, the replacement of
// TB_IBPT in one transaction, its search and the in-memory lookup.

#include "core/Erro.h"
#include "data/IbptMemoria.h"
#include "registers/ServiceIbpt.h"
#include "registers/TabelaIbpt.h"
#include "support/BancoEsquemaTeste.h"
#include "support/BancosTeste.h"

#include <QFile>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace {

// Builds the path of a file in the shared IBPT data folder named by the KARDO_IBPT_DADOS macro.
// The published SP and MG tables used below are read from there.
QString doArquivoCompartilhado(const char* aNome) {
    return QStringLiteral(KARDO_IBPT_DADOS "/") + QString::fromLatin1(aNome);
}

// Runs aAcao and returns the message of the EKardoException it throws, or an empty string when it
// throws none. Any other exception type leaves this function and reaches the test. Callers compare
// this text with an expected message, so an empty result means the action was accepted.
QString doErroDe(const std::function<void()>& aAcao) {
    try {
        aAcao();
    } catch (const EKardoException& e) {
        return e.Mensagem();
    }
    return {};
}

// A well-formed file of the published layout, in Windows-1252.
QByteArray doArquivo(const QList<QByteArray>& aLinhas) {
    QByteArray r = TTabelaIbpt::kCabecalho.toLatin1() + "\r\n";
    for (const QByteArray& linha : aLinhas) {
        r += linha + "\r\n";
    }
    return r;
}

// One valid row of 13 semicolon-separated fields: code, ex, kind, quoted description, the four
// rates with a decimal dot, then the start and end dates as dd/MM/yyyy. Three more fields follow,
// the second of which is the version 19.2.B. The failing cases below build their rows from it by
// replacing text.
const QByteArray kLinha =
    "01012100;;0;\"Cavalos\";4.20;6.20;18.00;0.00;01/11/2019;31/01/2020;0C3829;19.2.B;IBPT";

TEST(TabelaIbptLeitura, LeCamposAspasCodificacaoEVigencia) {
    // The extra "\r\n" appended after the file adds an empty last line, which the reader skips,
    // since exactly 3 items must come back.
    const TTabelaIbpt t = TTabelaIbpt::doLer(
        doArquivo({
            kLinha,
            // ";" and doubled quotes inside the quotes; Windows-1252 letters.
            "22030000;01;0;\"Chope \"\"claro\"\"; "
            "a\x93\xe7\x85\x94\";15.14;22.13;25.5;0;01/11/2019;31/01/2020;X;19.2.B;"
            "IBPT",
            "101011000;;1;Servi\xe7os sem aspas;13.45;15.45;0.00;4.33;01/11/2019;31/01/2020;X;19.2.B;IBPT",
        }) +
        "\r\n");
    ASSERT_EQ(t.Itens.size(), 3);
    // Version and validity are taken from the rows and stored once on the table. The "diferente"
    // case below shows that every row must agree on them.
    EXPECT_EQ(t.Versao, "19.2.B");
    EXPECT_EQ(t.VigenciaInicio, QDate(2019, 11, 1));
    EXPECT_EQ(t.VigenciaFim, QDate(2020, 1, 31));
    const TItemIbpt& chope = t.Itens.at(1);
    EXPECT_EQ(chope.Codigo, "22030000");
    EXPECT_EQ(chope.Ex, "01");
    // The doubled quotes become one, the ";" inside the quotes stays part of the text, and the
    // bytes above 0x7F are read as Windows-1252, giving the characters of this expected string.
    EXPECT_EQ(chope.Descricao, QStringLiteral("Chope \"claro\"; a“ç…”"));
    EXPECT_DOUBLE_EQ(chope.Nacional, 15.14);
    EXPECT_DOUBLE_EQ(chope.Importado, 22.13);
    EXPECT_DOUBLE_EQ(chope.Estadual, 25.5);
    EXPECT_DOUBLE_EQ(chope.Municipal, 0);
    // The third row has kind 1, a 9-digit code and a description without quotes, which is read up
    // to the next ";".
    EXPECT_EQ(t.Itens.at(2).Tipo, 1);
    EXPECT_EQ(t.Itens.at(2).Descricao, QStringLiteral("Serviços sem aspas"));
    EXPECT_DOUBLE_EQ(t.Itens.at(2).Municipal, 4.33);
}

TEST(TabelaIbptLeitura, ArquivoMalFormadoERecusadoComALinha) {
    struct TCaso {
        QByteArray Conteudo;
        const char* Erro;
    };
    QByteArray cabecalhoErrado = doArquivo({kLinha});
    cabecalhoErrado.replace("nacionalfederal", "nacional");
    const TCaso casos[] = {
        {cabecalhoErrado, "linha 1: o cabeçalho"},
        {QByteArray(), "linha 1: o cabeçalho"},
        {doArquivo(
             {kLinha, "01012900;;0;\"Cavalos\";4.20;6.20;18.00;0.00;01/11/2019;31/01/2020;0C3829;19.2.B"}),
         "linha 3: 12 campos, esperados 13"},
        {doArquivo({kLinha, kLinha + ";extra"}), "linha 3: 14 campos"},
        {doArquivo({kLinha, QByteArray(kLinha).replace("4.20", "4,20")}),
         "linha 3: a alíquota nacional federal \"4,20\""},
        {doArquivo({QByteArray(kLinha).replace("18.00", "")}), "linha 2: a alíquota estadual \"\""},
        {doArquivo({QByteArray(kLinha).replace("6.20", "abc")}), "linha 2: a alíquota importados federal"},
        {doArquivo({kLinha, kLinha, QByteArray(kLinha).replace("31/01/2020", "31/02/2020")}),
         "linha 4: a data de fim da vigência \"31/02/2020\""},
        {doArquivo({QByteArray(kLinha).replace("01/11/2019", "2019-11-01")}), "linha 2: a data de início"},
        {doArquivo({QByteArray(kLinha).replace(";0;", ";7;")}), "linha 2: o tipo \"7\""},
        {doArquivo({QByteArray(kLinha).replace("\"Cavalos\"", "\"Cavalos")}),
         "linha 2: aspas sem fechamento"},
        {doArquivo({kLinha, QByteArray(kLinha).replace("19.2.B", "19.1.A")}),
         "linha 3: a vigência ou a versão é diferente"},
        {doArquivo({QByteArray(kLinha).replace("01012100", "")}), "linha 2: o código está vazio"},
    };
    // Every message must start with the LER TABELA IBPT prefix and contain the case's text. This
    // pins the line and the field that failed without fixing the rest of the wording.
    for (const TCaso& caso : casos) {
        const QString erro = doErroDe([&] { TTabelaIbpt::doLer(caso.Conteudo); });
        EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro [LER TABELA IBPT]: ")) &&
                    erro.contains(QString::fromUtf8(caso.Erro)))
            << caso.Erro << " / " << erro.toStdString();
    }
    // A path that cannot be opened is refused by doLerArquivo before any parsing.
    EXPECT_TRUE(doErroDe([] {
                    TTabelaIbpt::doLerArquivo(QStringLiteral("/nao/existe.csv"));
                }).contains(QStringLiteral("não pode ser aberto")));
}

// A table of aLinhas NCM rows of version aVersao, the rates growing with the row.
TTabelaIbpt doTabela(int aLinhas, const QString& aVersao) {
    TTabelaIbpt t;
    t.Versao = aVersao;
    t.VigenciaInicio = QDate(2026, 1, 1);
    t.VigenciaFim = QDate(2026, 3, 31);
    for (int i = 0; i < aLinhas; ++i) {
        TItemIbpt item;
        // Codes run 10000000, 10000001, and so on, one per row, so no two rows share a key unless
        // a test changes one.
        item.Codigo = QStringLiteral("%1").arg(10000000 + i);
        // The zero-padded number ("ITEM 00010") makes ordering by description follow row order.
        item.Descricao = QStringLiteral("ITEM %1").arg(i, 5, 10, QLatin1Char('0'));
        item.Nacional = 4.5;
        // Importado grows by 0.01 per row. Row 1150 (code 10001150) gets 1150 / 100.0 = 11.5, the
        // value checked at the end of the failure test.
        item.Importado = i / 100.0;
        item.Estadual = 18;
        item.Municipal = 0;
        t.Itens.append(item);
    }
    return t;
}

class Ibpt : public TTesteBancoEsquema {
protected:
    // Counts every row of TB_IBPT, whatever its version.
    int contar() const { return doContar(QStringLiteral("SELECT * FROM TB_IBPT")); }
    // MIN and MAX of VERSAO are joined by "/". "A/A" means every row is of version A, so a partly
    // replaced table would show two different versions.
    QString versoes() const {
        return doValor(QStringLiteral("SELECT MIN(VERSAO) FROM TB_IBPT")) + QLatin1Char('/') +
               doValor(QStringLiteral("SELECT MAX(VERSAO) FROM TB_IBPT"));
    }
    // Reads the whole table through the service with an empty term and loads the record set into
    // the in-memory lookup, the path a caller takes after a load.
    TIbptMemoria memoria() const {
        TRecordSet rs;
        TServiceIbpt(fSessao).doConsultar({}, rs);
        TIbptMemoria m;
        m.doCarregar(rs);
        return m;
    }
};

TEST_P(Ibpt, TabelasPublicadasCarregamESubstituemATabela) {
    // When the fixture did not get its database ready (fPronto false), the test returns and checks
    // nothing.
    if (!fPronto) {
        return;
    }
    const TServiceIbpt servico(fSessao);
    struct TEsperado {
        const char* Arquivo;
        double Cerveja[4];
        double Notebook[4];
        double ServicoMunicipal;
    };
    // For each state's table, the rates are in the order nacional, importado, estadual, municipal,
    // for NCM 22030000 and NCM 84713012, followed by the municipal rate of service code 101011000.
    const TEsperado tabelas[] = {
        {"TabelaIBPTaxSP19.2.B.csv", {13.54, 15.81, 22.00, 0}, {13.33, 24.99, 12.00, 0}, 4.33},
        {"TabelaIBPTaxMG19.2.B.csv", {15.14, 22.13, 25.00, 0}, {7.88, 13.77, 7.00, 0}, 2.81},
    };
    // The MG table is loaded over the SP one. Both have 11832 rows, so a count that stays 11832
    // shows the old rows were replaced, not added to.
    for (const TEsperado& esperado : tabelas) {
        const TTabelaIbpt tabela = TTabelaIbpt::doLerArquivo(doArquivoCompartilhado(esperado.Arquivo));
        EXPECT_EQ(servico.doCarregar(tabela), 11832) << esperado.Arquivo;
        EXPECT_EQ(contar(), 11832);
        const TIbptMemoria m = memoria();
        EXPECT_EQ(m.Quantidade(), 11832);
        // ASSERT_TRUE inside the lambda returns only from the lambda, so a missing code stops this
        // one check while the loop goes on.
        const auto confere = [](const std::optional<TAliquotasIbpt>& a, const double(&e)[4]) {
            ASSERT_TRUE(a.has_value());
            EXPECT_DOUBLE_EQ(a->Nacional, e[0]);
            EXPECT_DOUBLE_EQ(a->Importado, e[1]);
            EXPECT_DOUBLE_EQ(a->Estadual, e[2]);
            EXPECT_DOUBLE_EQ(a->Municipal, e[3]);
            EXPECT_EQ(a->Versao, "19.2.B");
        };
        confere(m.Localizar(QStringLiteral("22030000")), esperado.Cerveja);
        // The lookup without an ex and the lookup with ex 01 must return the same rates. Ex 02
        // finds nothing (checked below).
        confere(m.Localizar(QStringLiteral("22030000"), QStringLiteral("01")), esperado.Cerveja);
        confere(m.Localizar(QStringLiteral("84713012")), esperado.Notebook);
        // A service code (NBS) is its own kind.
        const auto servicoNbs = m.Localizar(QStringLiteral("101011000"), {}, 1);
        ASSERT_TRUE(servicoNbs.has_value());
        EXPECT_DOUBLE_EQ(servicoNbs->Municipal, esperado.ServicoMunicipal);
        // Without the kind argument the service code is not found, even though the same code
        // exists with kind 1.
        EXPECT_FALSE(m.Localizar(QStringLiteral("101011000")).has_value());
        EXPECT_FALSE(m.Localizar(QStringLiteral("22030000"), QStringLiteral("02")).has_value());
    }
    // The MG table is the last one loaded. Its stored description must keep the trailing ellipsis
    // character, so non-ASCII text survives the CSV read and the database round trip.
    EXPECT_EQ(doValor(QStringLiteral("SELECT DESCRICAO FROM TB_IBPT WHERE ID_CODIGO = '03023500'")),
              QStringLiteral("Atuns azuis (thunnus thinnus (…)"));
}

TEST_P(Ibpt, BuscaPorCodigoOuDescricaoComTermoComoDado) {
    if (!fPronto) {
        return;
    }
    // 1000 rows are used because the service refuses a table with fewer (see the next test).
    TTabelaIbpt tabela = doTabela(1000, QStringLiteral("A"));
    tabela.Itens[0].Descricao = QStringLiteral("Cervejas de malte");
    tabela.Itens[1].Descricao = QStringLiteral("Pao d'agua; 100% \"integral\"");
    tabela.Itens[2].Codigo = QStringLiteral("22030000");
    tabela.Itens[2].Ex = QStringLiteral("01");
    tabela.Itens[2].Descricao = QStringLiteral("Chope");
    const TServiceIbpt servico(fSessao);
    servico.doCarregar(tabela);

    TRecordSet rs;
    // The term is matched without regard to case: "CERVEJA" finds only "Cervejas de malte".
    servico.doConsultar(QStringLiteral("CERVEJA"), rs);
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.FieldByName("ID_CODIGO").AsString(), "10000000");
    // The code contains the term; ordered by description.
    servico.doConsultar(QStringLiteral("2203"), rs);
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.FieldByName("DESCRICAO").AsString(), "Chope");
    EXPECT_EQ(rs.FieldByName("EXTIPI").AsString(), "01");
    // "1000001" is contained in codes 10000010 to 10000019, giving 10 rows. Ordered by
    // description, the first of them is ITEM 00010.
    servico.doConsultar(QStringLiteral("1000001"), rs);
    ASSERT_EQ(rs.RecordCount(), 10);
    EXPECT_EQ(rs.FieldByName("DESCRICAO").AsString(), QStringLiteral("ITEM 00010"));
    // Quotes and semicolons are stored and searched as data.
    servico.doConsultar(QStringLiteral("D'AGUA; 100"), rs);
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.FieldByName("DESCRICAO").AsString(), QStringLiteral("Pao d'agua; 100% \"integral\""));
    EXPECT_DOUBLE_EQ(rs.FieldByName("ALIQ_NACIONAL").AsFloat(), 4.5);
    EXPECT_EQ(rs.FieldByName("DATA_INICIO").AsDate(), QDate(2026, 1, 1));
    EXPECT_EQ(rs.FieldByName("DATA_FIM").AsDate(), QDate(2026, 3, 31));
    // This text, with a quote and SQL words, matches no row, so it was compared as a search term
    // and not run.
    servico.doConsultar(QStringLiteral("' OR 1=1 --"), rs);
    EXPECT_EQ(rs.RecordCount(), 0);
    // An empty term lists all 1000 rows. "Cervejas de malte" comes first because "Ce" sorts before
    // "Ch", "I" and "P".
    servico.doConsultar({}, rs);
    EXPECT_EQ(rs.RecordCount(), 1000);
    EXPECT_EQ(rs.FieldByName("DESCRICAO").AsString(), "Cervejas de malte");

    // doLimpaTabela removes every row of TB_IBPT.
    servico.doLimpaTabela();
    EXPECT_EQ(contar(), 0);
}

TEST_P(Ibpt, RecusaOuFalhaNoMeioDeixamATabelaAnterior) {
    if (!fPronto) {
        return;
    }
    const TServiceIbpt servico(fSessao);
    // Table A of 1000 rows is the starting point that every refused load below must leave
    // untouched.
    servico.doCarregar(doTabela(1000, QStringLiteral("A")));

    // Fewer than 1000 rows: a failed download.
    EXPECT_EQ(doErroDe([&] { servico.doCarregar(doTabela(999, QStringLiteral("B"))); }),
              QStringLiteral("Não existem registros de baixados !"));
    EXPECT_EQ(contar(), 1000);
    EXPECT_EQ(versoes(), "A/A");

    // The database refuses row 6 000 (its key repeats the first row's).
    TTabelaIbpt quebrada = doTabela(7000, QStringLiteral("B"));
    quebrada.Itens[5999].Codigo = quebrada.Itens[0].Codigo;
    const QString erro = doErroDe([&] { servico.doCarregar(quebrada); });
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro [CARREGAR TABELA IBPT]: código 10000000 (linha 6001")))
        << erro.toStdString();
    // The failed load leaves no transaction open, so the same session can load again.
    EXPECT_FALSE(fSessao->Conexao()->isTransacaoAberta());
    EXPECT_EQ(contar(), 1000);
    EXPECT_EQ(versoes(), "A/A");

    // A refused row in the last, shorter statement of the load, and as the
    // only row of it.
    for (const int linhas : {1001, 1081}) {
        // The refused row is always the last one and repeats row 1's code 10000001. It is reported
        // as line linhas + 1, for example 1002 for 1001 rows.
        TTabelaIbpt fim = doTabela(linhas, QStringLiteral("B"));
        fim.Itens.last().Codigo = fim.Itens[1].Codigo;
        const QString erroFim = doErroDe([&] { servico.doCarregar(fim); });
        EXPECT_TRUE(erroFim.startsWith(
            QStringLiteral("Erro [CARREGAR TABELA IBPT]: código 10000001 (linha %1 ").arg(linhas + 1)))
            << erroFim.toStdString();
        EXPECT_EQ(contar(), 1000);
        EXPECT_EQ(versoes(), "A/A");
    }

    // The session goes on working: the next good table replaces the old one.
    EXPECT_EQ(servico.doCarregar(doTabela(1200, QStringLiteral("C"))), 1200);
    EXPECT_EQ(contar(), 1200);
    EXPECT_EQ(versoes(), "C/C");
    // Code 10001150 is row 1150, whose Importado is 1150 / 100.0 = 11.5.
    const auto a = memoria().Localizar(QStringLiteral("10001150"));
    ASSERT_TRUE(a.has_value());
    EXPECT_DOUBLE_EQ(a->Importado, 11.5);
}

// Runs every TEST_P of Ibpt once for each database in kBancosTeste, with each run named by
// kNomeBancoTeste.
INSTANTIATE_TEST_SUITE_P(Bancos, Ibpt, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

} // namespace
