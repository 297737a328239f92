/*
 * Checks how TScriptSql::doDividir splits a SQL script into statements, each with its trimmed text
 * and the line where it starts. A table of named cases runs as a parameterized suite. The cases
 * cover semicolons, empty statements, quoted text and identifiers, comments before and inside
 * statements, Windows line ends and SET TERM changing the terminator. A second test feeds
 * malformed scripts and checks that the exception message names the problem and the line where it
 * began.
 */
#include "data/ScriptSql.h"
#include "core/Erro.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using TEsperadas = std::vector<std::pair<const char*, int>>;

// One splitting case: the script, then the expected statements in order as pairs of text and
// 1-based start line. The nome becomes the gtest instance name, so it must be unique and use only
// letters, digits or underscores.
struct TCasoDivisao {
    const char* nome;
    const char* script;
    TEsperadas esperadas;
};

// Lets gtest print a failing parameter as its case name instead of a byte dump of the struct.
void PrintTo(const TCasoDivisao& aCaso, std::ostream* aSaida) {
    *aSaida << aCaso.nome;
}

const TCasoDivisao kCasos[] = {
    {"TerminadorPontoEVirgula",
     "CREATE TABLE A (X INTEGER);\nINSERT INTO A VALUES (1); INSERT INTO A VALUES (2);\n",
     {{"CREATE TABLE A (X INTEGER)", 1}, {"INSERT INTO A VALUES (1)", 2}, {"INSERT INTO A VALUES (2)", 2}}},
    {"UltimaInstrucaoSemTerminador",
     "INSERT INTO A VALUES (1);\n\n  INSERT INTO A\n  VALUES (2)  \n\n",
     {{"INSERT INTO A VALUES (1)", 1}, {"INSERT INTO A\n  VALUES (2)", 3}}},
    {"InstrucoesVaziasDescartadas", ";;\n  ;\n\nSELECT 1 FROM A;;\n;", {{"SELECT 1 FROM A", 4}}},
    {"TextoComTerminadorDoisPontosEComentario",
     "INSERT INTO A VALUES ('a;b:c -- d /* e', 'it''s; :x', '''');\nSELECT ':p' FROM A",
     {{"INSERT INTO A VALUES ('a;b:c -- d /* e', 'it''s; :x', '''')", 1}, {"SELECT ':p' FROM A", 2}}},
    {"IdentificadoresEntreAspas",
     "SELECT \"a;b\"\"c\", `d;e` FROM \"T;1\";SELECT 2",
     {{"SELECT \"a;b\"\"c\", `d;e` FROM \"T;1\"", 1}, {"SELECT 2", 1}}},
    {"ComentariosAntesFicamDeFora",
     "-- cabeçalho; com terminador\n/* bloco;\n   de comentário */ SELECT 1 FROM A; -- fim; sozinho\n"
     "/* só comentário; */\n",
     {{"SELECT 1 FROM A", 3}}},
    {"ComentariosDentroFicamNoTexto",
     "SELECT 1 /* ; */ FROM A -- nota ;\nWHERE X = 1;",
     {{"SELECT 1 /* ; */ FROM A -- nota ;\nWHERE X = 1", 1}}},
    {"FimDeLinhaWindows", "SELECT 1;\r\n\r\nSELECT\r\n 2;\r\n", {{"SELECT 1", 1}, {"SELECT\r\n 2", 3}}},
    {"SetTermComProcedimentoEGatilho",
     "CREATE TABLE T (ID INTEGER);\n"
     "SET TERM ^ ;\n"
     "CREATE PROCEDURE P (A INTEGER) AS\n"
     "BEGIN\n"
     "  INSERT INTO T VALUES (:A);\n"
     "END^\n"
     "CREATE TRIGGER TR FOR T BEFORE INSERT AS\n"
     "BEGIN\n"
     "  NEW.ID = NEW.ID + 0; -- ajuste ^ no comentário\n"
     "  /* ^ */ NEW.ID = NEW.ID + 0;\n"
     "END ^\n"
     "SET TERM ; ^\n"
     "INSERT INTO T VALUES (2);\n",
     {{"CREATE TABLE T (ID INTEGER)", 1},
      {"CREATE PROCEDURE P (A INTEGER) AS\nBEGIN\n  INSERT INTO T VALUES (:A);\nEND", 3},
      {"CREATE TRIGGER TR FOR T BEFORE INSERT AS\nBEGIN\n  NEW.ID = NEW.ID + 0; -- ajuste ^ no comentário\n"
       "  /* ^ */ NEW.ID = NEW.ID + 0;\nEND",
       7},
      {"INSERT INTO T VALUES (2)", 13}}},
    // Lower case, a two-character terminator, the old terminator glued to the new one, a comment.
    {"SetTermVariantes",
     "set term !! ;\nSELECT 1; SELECT 2!!\nSET TERM ^!! -- troca\nSELECT 3^\nSET\tTERM ;^\nSELECT 4;",
     {{"SELECT 1; SELECT 2", 2}, {"SELECT 3", 4}, {"SELECT 4", 6}}},
    {"SetTermSoNoInicioDaInstrucao", "UPDATE A SET TERM = 1;", {{"UPDATE A SET TERM = 1", 1}}},
};

class DivisaoScript : public ::testing::TestWithParam<TCasoDivisao> {};

// The count is checked with ASSERT first, so the loop never indexes past either list. Each
// mismatch is tagged with its index.
TEST_P(DivisaoScript, InstrucoesELinhas) {
    const QList<TInstrucaoSql> instrucoes = TScriptSql::doDividir(QString::fromUtf8(GetParam().script));
    ASSERT_EQ(instrucoes.size(), qsizetype(GetParam().esperadas.size()));
    for (qsizetype k = 0; k < instrucoes.size(); ++k) {
        EXPECT_EQ(instrucoes[k].Texto.toStdString(), GetParam().esperadas[size_t(k)].first)
            << "instrução " << k;
        EXPECT_EQ(instrucoes[k].Linha, GetParam().esperadas[size_t(k)].second) << "instrução " << k;
    }
}

// The name generator turns each case's nome into the test name, so a failure reads as the case
// name rather than an index.
INSTANTIATE_TEST_SUITE_P(Casos, DivisaoScript, ::testing::ValuesIn(kCasos),
                         [](const auto& aInfo) { return std::string(aInfo.param.nome); });

TEST(DivisaoScript, AbertoSemFechamentoApontaALinhaOndeComeca) {
    struct Caso {
        const char* script;
        const char* mensagem;
    };
    for (const Caso& c : {
             Caso{"SELECT 1;\n\nINSERT INTO A VALUES ('abc);\nSELECT 2;",
                  "texto entre aspas simples iniciado na linha 3 não foi fechado."},
             Caso{"SELECT 'a''b' FROM A;\nSELECT 'it''s", "texto entre aspas simples iniciado na linha 2"},
             Caso{"SELECT 1;\n/* comentário\n;\n", "comentário /* iniciado na linha 2 não foi fechado."},
             Caso{"SELECT \"X;\nFROM A;", "identificador entre aspas duplas iniciado na linha 1"},
             Caso{"SELECT 1;\nSET TERM ^ ;\nSET TERM ^ ;\n", "comando SET TERM inválido na linha 3"},
             Caso{"SET TERM ;\n", "comando SET TERM inválido na linha 1"},
         }) {
        // Stays empty when nothing throws, so both checks below then fail instead of passing
        // silently.
        QString mensagem;
        try {
            TScriptSql::doDividir(QString::fromUtf8(c.script));
        } catch (const EKardoException& e) {
            mensagem = e.Mensagem();
        }
        EXPECT_TRUE(mensagem.startsWith("Script SQL inválido: ")) << c.script;
        EXPECT_TRUE(mensagem.contains(QString::fromUtf8(c.mensagem))) << mensagem.toStdString();
    }
}

} // namespace
