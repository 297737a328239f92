/*
 * Tests the script executor on its own and on real databases. It checks how lines are joined with
 * CRLF and how the factory picks an executor from the TIPO_ENGINE setting. It checks that a script
 * splits into statements while quoted text and comments stay whole, and that statements run in
 * order. On failure, the statements before the failing one are kept and its number and line are
 * reported. It also checks when the connection is closed and how a transaction opened by the
 * caller is treated. The real-database fixture creates a table for each process in SetUp and drops
 * it in TearDown, and a second connection reads back what was committed. The server-only and
 * Firebird-only suites reuse that fixture.
 */
#include "core/Erro.h"
#include "core/HelperIni.h"
#include "data/ConexaoFactory.h"
#include "data/ConexaoQtSql.h"
#include "data/ExecDDLFactory.h"
#include "data/ExecDDLQtSql.h"
#include "support/Apoio.h"
#include "support/BancosTeste.h"
#include "support/MensagemErro.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every element, empty ones included, gets a CRLF after it, so three lines give three CRLF pairs
// and an empty list gives empty text.
TEST(ExecDDL, PreparaScriptTerminaCadaLinhaComCrLf) {
    TExecDDLQtSql exec(TConexaoQtSql::New(TipoBanco::SQLite));
    EXPECT_EQ(exec.doPreparaScritpSQL({"SELECT 1;", "", "SELECT 2"}), "SELECT 1;\r\n\r\nSELECT 2\r\n");
    EXPECT_EQ(exec.doPreparaScritpSQL({}), "");
}

TEST(FactoryExecDDL, EscolhePeloComponenteDeAcesso) {
    TPastaTeste pasta;
    const iConexaoPtr conexao = TConexaoQtSql::New(TipoBanco::SQLite);
    // No settings file: engine 0. Settings values are one byte: 256 is 0 too.
    EXPECT_NE(dynamic_cast<TExecDDLQtSql*>(TFactoryExecDDL::New(conexao).get()), nullptr);
    // Values of earlier installations run on Qt SQL too.
    for (int engine : {256, 1, 2}) {
        // Each value is written before the factory call that has to read it, so every pass of the
        // loop checks a different stored engine.
        THelperIni::doGravaInteger("CONEXAO", "TIPO_ENGINE", engine, {});
        EXPECT_NE(dynamic_cast<TExecDDLQtSql*>(TFactoryExecDDL::New(conexao).get()), nullptr) << engine;
    }

    // exata true compares the whole message; false only checks that the text is contained, for
    // messages that carry more text around the engine value.
    struct Caso {
        int engine;
        const char* mensagem;
        bool exata;
    };
    for (const Caso& c :
         {Caso{3, "Componente de Acesso UNIDAC não implementado !", true},
          Caso{4, "desconhecido (TIPO_ENGINE=4)", false}, Caso{-1, "(TIPO_ENGINE=255)", false}}) {
        // Writing -1 reads back as 255, as the expected text of the third case shows.
        THelperIni::doGravaInteger("CONEXAO", "TIPO_ENGINE", c.engine, {});
        // mensagemDe runs the lambda and gives back the text of the error it raised, so the
        // factory call has to fail for the check to pass.
        const QString erro = mensagemDe([&conexao] { TFactoryExecDDL::New(conexao); });
        if (c.exata) {
            EXPECT_EQ(erro, QString::fromUtf8(c.mensagem)) << c.engine;
        } else {
            EXPECT_TRUE(erro.contains(QString::fromUtf8(c.mensagem))) << erro.toStdString();
        }
    }

    // The engine goes back to a supported value, so only the null connection can make New fail
    // here.
    THelperIni::doGravaInteger("CONEXAO", "TIPO_ENGINE", 0, {});
    EXPECT_TRUE(mensagemDe([] { TFactoryExecDDL::New(nullptr); }).contains("sem conexão"));
}

// ---------------------------------------------------------------------------
// Every real database the suite can reach.

class ExecDDLReal : public TTesteBancoReal {
protected:
    void SetUp() override {
        // When PrepararIni gives false, nothing is created and fConexao stays null, which TearDown
        // checks before touching the database.
        if (!PrepararIni("execddl")) {
            return;
        }
        fConexao = TFactoryConexao::New();
        fExec = TFactoryExecDDL::New(fConexao);
        fConexao->ExecuteSQLDireto(
            QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60))")
                .arg(tabela()));
        // Closing after the CREATE makes every test start disconnected, which the isConectado
        // checks below rely on.
        fConexao->Desconectar();
    }

    void TearDown() override {
        if (fConexao) {
            // Disconnecting first means the DROP runs on a fresh connection, whatever state the
            // test left behind.
            fConexao->Desconectar();
            fConexao->ExecuteSQLDireto(QStringLiteral("DROP TABLE %1").arg(tabela()));
            fConexao->Desconectar();
        }
    }

    // The rows as a second, independent connection sees them: "ID=NOME;...".
    QString linhas() {
        // A separate connection sees only what was committed, so rows still inside fConexao's open
        // transaction do not show up here.
        const auto outra = TFactoryConexao::New();
        outra->Conectar();
        QStringList lidas;
        {
            // The query goes before the connection closes (Firebird).
            QSqlQuery q(std::any_cast<QSqlDatabase>(outra->RetornaConexao()));
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT ID, NOME FROM %1 ORDER BY ID").arg(tabela())));
            while (q.next()) {
                lidas << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
            }
        }
        outra->Desconectar();
        return lidas.join(QLatin1Char(';'));
    }

    // aNome is put in as it stands, so a quote in it has to be doubled by the caller, as insert(3,
    // ":p ''q''") does.
    QString insert(int aId, const QString& aNome = QStringLiteral("x")) const {
        return QStringLiteral("INSERT INTO %1 (ID, NOME) VALUES (%2, '%3');")
            .arg(tabela())
            .arg(aId)
            .arg(aNome);
    }

    // Tests run as parallel processes against the same server databases.
    static QString tabela() {
        // The process id makes the name unique for each parallel test process.
        return QStringLiteral("TESTE_SCRIPT_%1").arg(QCoreApplication::applicationPid());
    }

    iConexaoPtr fConexao;
    iExecDDLPtr fExec;
};

// The script has semicolons, colons and comment markers inside quotes, a line holding only a
// comment, one statement split over two lines, and lone ';' lines. The expected rows show the
// quoted text arrives unchanged and that '' reads back as one quote.
TEST_P(ExecDDLReal, ScriptRodaEmOrdemComTextoIntactoEFechaAConexao) {
    fExec->doExecInstrucao({insert(1, "a;b: c -- d"), "-- comentário; sem instrução",
                            QStringLiteral("INSERT INTO %1 (ID, NOME)").arg(tabela()),
                            "VALUES (2, '/* ; */')", ";", ";", insert(3, ":p ''q''")});
    // doExecInstrucao closes the connection once the script ends.
    EXPECT_FALSE(fConexao->isConectado());
    EXPECT_EQ(linhas(), "1=a;b: c -- d;2=/* ; */;3=:p 'q'");

    // The second argument decides whether the connection is closed afterwards: false leaves it
    // open, true closes it.
    fExec->doExecInstrucaoDireta(insert(4), false);
    EXPECT_TRUE(fConexao->isConectado());
    fExec->doExecInstrucaoDireta(insert(5), true);
    EXPECT_FALSE(fConexao->isConectado());
    EXPECT_TRUE(linhas().endsWith("4=x;5=x"));
}

TEST_P(ExecDDLReal, TerceiraInstrucaoFalhaEAsDuasPrimeirasFicam) {
    // The third statement repeats ID 1 and breaks the primary key, so it fails after two inserts.
    const QStringList script{insert(1), insert(2), insert(1), insert(3)};
    fConexao->Conectar();
    const QString erro = mensagemDe([&] { fExec->doExecInstrucao(script); });
    // The message gives the statement number and the total, the line, and the statement without
    // its trailing ';' (chopped(1)). The database's own message follows.
    EXPECT_TRUE(erro.startsWith("Erro [EXECUTAR SQL]: Falha na instrução 3 de 4 do script (linha 3): \"" +
                                insert(1).chopped(1) + "\"\r\nMensagem do banco de dados: "))
        << erro.toStdString();
    // This makes sure the database actually supplied a message after the prefix.
    EXPECT_FALSE(erro.endsWith(QStringLiteral("Mensagem do banco de dados: "))) << erro.toStdString();
    EXPECT_FALSE(fConexao->isConectado());
    EXPECT_EQ(linhas(), "1=x;2=x");

    // The direct form adds the text; the connection it left open is closed by the failure.
    fExec->doExecInstrucaoDireta(insert(5), false);
    const QString texto =
        insert(6) + "\n\n" + QStringLiteral("INSERT INTO NAO_EXISTE_%1 VALUES (1);").arg(tabela());
    const QString erroDireto = mensagemDe([&] { fExec->doExecInstrucaoDireta(texto, false); });
    EXPECT_TRUE(erroDireto.startsWith("Erro [EXECUTAR SQL]: Falha na instrução 2 de 2 do script (linha 3)"))
        << erroDireto.toStdString();
    EXPECT_TRUE(erroDireto.endsWith("\r\n" + texto)) << erroDireto.toStdString();
    EXPECT_FALSE(fConexao->isConectado());
    // Row 6 stays, being before the failure, and row 5 came from the earlier direct call.
    EXPECT_EQ(linhas(), "1=x;2=x;5=x;6=x");

    // A script that does not split runs nothing at all.
    const QString erroTexto = mensagemDe([&] {
        fExec->doExecInstrucao({insert(7), "INSERT INTO X VALUES ('a);"});
    });
    EXPECT_EQ(erroTexto, "Erro [EXECUTAR SQL]: Script SQL inválido: texto entre aspas simples iniciado na "
                         "linha 2 não foi fechado.");
    EXPECT_EQ(linhas(), "1=x;2=x;5=x;6=x");
}

// A load larger than one commit group, failing past the first group: every
// statement before the failing one stays, none after it runs.
TEST_P(ExecDDLReal, FalhaNoMeioDeUmaCargaGrande) {
    QStringList script;
    // 1500 inserts followed by a SELECT. Statement 1203 reuses ID 7 and fails, so 1202 rows must
    // remain.
    for (int i = 1; i <= 1500; ++i) {
        script << insert(i == 1203 ? 7 : i);
    }
    script << QStringLiteral("SELECT COUNT(*) FROM %1;").arg(tabela());
    const QString erro = mensagemDe([&] { fExec->doExecInstrucao(script); });
    EXPECT_TRUE(
        erro.startsWith("Erro [EXECUTAR SQL]: Falha na instrução 1203 de 1501 do script (linha 1203)"))
        << erro.toStdString();
    EXPECT_FALSE(fConexao->isConectado());
    const QStringList lidas = linhas().split(';');
    ASSERT_EQ(lidas.size(), 1202);
    EXPECT_EQ(lidas.last(), "1202=x");

    // Index 1202 holds statement 1203. Fixing it and dropping the first 1202 entries reruns 1203
    // to 1500 plus the SELECT: 1202 + 298 = 1500 rows.
    script[1202] = insert(1203);
    script.remove(0, 1202);
    fExec->doExecInstrucao(script);
    EXPECT_EQ(linhas().split(';').size(), 1500);
}

TEST_P(ExecDDLReal, DentroDaTransacaoDoChamador) {
    fConexao->AbrirTransacao();
    // Inside the caller's transaction, the script leaves the transaction open instead of ending
    // it, so cancelling leaves no rows.
    fExec->doExecInstrucao({insert(1), insert(2)});
    EXPECT_TRUE(fConexao->isTransacaoAberta());
    fConexao->CancelarTransacao();
    EXPECT_EQ(linhas(), "");

    // On failure the transaction stays for the caller to cancel.
    fConexao->AbrirTransacao();
    EXPECT_TRUE(mensagemDe([&] {
                    fExec->doExecInstrucao({insert(3), insert(3)});
                }).contains("instrução 2 de 2"));
    EXPECT_TRUE(fConexao->isTransacaoAberta());
    fConexao->CancelarTransacao();
    EXPECT_EQ(linhas(), "");

    fConexao->AbrirTransacao();
    // With a transaction open, the rows are visible to the other connection only after
    // FecharTransacao commits.
    fExec->doExecInstrucaoDireta(insert(4), true);
    fConexao->FecharTransacao();
    EXPECT_EQ(linhas(), "4=x");
}

INSTANTIATE_TEST_SUITE_P(Bancos, ExecDDLReal, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

// A dropped connection takes the caller's transaction with it: the script
// fails, the connection is closed, and the next script opens a new one.
class ExecDDLServidor : public ExecDDLReal {};

TEST_P(ExecDDLServidor, ConexaoDerrubadaNaTransacaoDoChamador) {
    fConexao->AbrirTransacao();
    fExec->doExecInstrucao({insert(1)});
    // The drop happens while the caller's transaction holds row 1; row 1 is lost with it, as the
    // final "4=x" shows.
    doDerrubarConexao(*fConexao);
    const QString erro = mensagemDe([&] { fExec->doExecInstrucao({insert(2), insert(3)}); });
    EXPECT_TRUE(erro.startsWith("Erro [EXECUTAR SQL]: Falha na instrução 1 de 2 do script"))
        << erro.toStdString();
    EXPECT_FALSE(fConexao->isConectado());
    EXPECT_FALSE(fConexao->isTransacaoAberta());
    // Nothing is open at this point, and this call is expected to return without raising.
    fConexao->CancelarTransacao();

    // The next call opens a new connection on its own.
    fExec->doExecInstrucaoDireta(insert(4), false);
    EXPECT_TRUE(fConexao->isConectado());
    EXPECT_EQ(linhas(), "4=x");
}

INSTANTIATE_TEST_SUITE_P(Servidores, ExecDDLServidor,
                         ::testing::Values(kFirebirdServidor, kPostgreSQL, kMariaDB), kNomeBancoTeste);

// Procedure and trigger bodies need SET TERM; the table they use is created
// by the same script, just before.
class ExecDDLFirebird : public ExecDDLReal {};

// SET TERM switches the terminator to ^, so the semicolons inside the bodies, and inside the
// trigger's comment, do not split them. The trigger fills a null NOME, which gives row 8
// "gatilho". ':A' inside quotes stays text in row 7.
TEST_P(ExecDDLFirebird, SetTermCriaProcedimentoEGatilho) {
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // arg(pid, tabela()) fills %1 with the process id and %2 with the fixture's table.
    const QString script =
        QStringLiteral("CREATE TABLE TESTE_PROC_%1 (ID INTEGER NOT NULL, NOME VARCHAR(60));\n"
                       "SET TERM ^ ;\n"
                       "CREATE PROCEDURE PR_INCLUIR_%1 (A INTEGER) AS\n"
                       "BEGIN\n"
                       "  INSERT INTO TESTE_PROC_%1 (ID, NOME) VALUES (:A, 'proc; :A');\n"
                       "END^\n"
                       "CREATE TRIGGER TR_NOME_%1 FOR TESTE_PROC_%1 BEFORE INSERT AS\n"
                       "BEGIN\n"
                       "  IF (NEW.NOME IS NULL) THEN NEW.NOME = 'gatilho'; -- padrão;\n"
                       "END^\n"
                       "SET TERM ; ^\n"
                       "EXECUTE PROCEDURE PR_INCLUIR_%1 (7);\n"
                       "INSERT INTO TESTE_PROC_%1 (ID) VALUES (8);\n"
                       "INSERT INTO %2 (ID, NOME) SELECT ID, NOME FROM TESTE_PROC_%1;\n")
            .arg(pid, tabela());
    fExec->doExecInstrucaoDireta(script, true);
    EXPECT_FALSE(fConexao->isConectado());
    EXPECT_EQ(linhas(), "7=proc; :A;8=gatilho");
}

INSTANTIATE_TEST_SUITE_P(Bancos, ExecDDLFirebird, ::testing::Values(kFirebirdEmbarcado, kFirebirdServidor),
                         kNomeBancoTeste);

} // namespace
