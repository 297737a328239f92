/*
 * Measures splitting and running a 13 000-INSERT script. BM_DividirScript times only
 * TScriptSql::doDividir on the text built by doPreparaScritpSQL. The SQLite and embedded Firebird
 * benchmarks create a database, then call prepararTabela and executar in that order. Each timed
 * run drops and recreates BENCH_SCRIPT untimed, executes the whole statement list, and finally
 * checks the row count.
 */
#include "core/Erro.h"
#include "data/ConexaoQtSql.h"
#include "data/ExecDDLQtSql.h"
#include "data/FirebirdBanco.h"
#include "data/ScriptSql.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The size of an IBPT table load: one INSERT per code, literals holding ";",
// ":" and quotes as real descriptions do.
constexpr int kInstrucoes = 13000;

QStringList scriptInsercoes(const QString& aTabela) {
    QStringList linhas;
    linhas.reserve(kInstrucoes);
    for (int i = 1; i <= kInstrucoes; ++i) {
        // Each description holds a doubled quote, a semicolon and a colon inside the literal, and
        // the splitter must not cut there. For example, i = 7 gives ID 7, CODIGO '10000007' and
        // ALIQUOTA 2.20 (1.5 + 0.7).
        linhas << QStringLiteral("INSERT INTO %1 (ID, CODIGO, DESCRICAO, ALIQUOTA) VALUES (%2, '%3', "
                                 "'Produto %2: farinha d''água; saco 50 kg', %4);")
                      .arg(aTabela)
                      .arg(i)
                      .arg(QStringLiteral("%1").arg(10000000 + i))
                      .arg(QString::number(1.5 + (i % 100) / 10.0, 'f', 2));
    }
    return linhas;
}

const QString kCriarTabela =
    QStringLiteral("CREATE TABLE BENCH_SCRIPT (ID INTEGER NOT NULL PRIMARY KEY, "
                   "CODIGO VARCHAR(10), DESCRICAO VARCHAR(100), ALIQUOTA NUMERIC(7,2))");

void BM_DividirScript(benchmark::State& aEstado) {
    // The SQLite connection is given no database; here it only serves to build the script text.
    TExecDDLQtSql exec(TConexaoQtSql::New(TipoBanco::SQLite));
    const QString script = exec.doPreparaScritpSQL(scriptInsercoes(QStringLiteral("BENCH_SCRIPT")));
    for (auto _ : aEstado) {
        benchmark::DoNotOptimize(TScriptSql::doDividir(script));
    }
    // Reports the statement count beside the time.
    aEstado.counters["instrucoes"] = kInstrucoes;
}
BENCHMARK(BM_DividirScript)->Unit(benchmark::kMillisecond);

// One run: a fresh table, the whole script through iExecDDL, the rows counted.
void executar(benchmark::State& aEstado, const iConexaoPtr& aConexao) {
    const QStringList script = scriptInsercoes(QStringLiteral("BENCH_SCRIPT"));
    const auto exec = TExecDDLQtSql::New(aConexao);
    for (auto _ : aEstado) {
        // Dropping and recreating the table is untimed, so only the script's inserts are measured.
        aEstado.PauseTiming();
        exec->doExecInstrucaoDireta(QStringLiteral("DROP TABLE BENCH_SCRIPT"), true);
        exec->doExecInstrucaoDireta(kCriarTabela, true);
        aEstado.ResumeTiming();
        exec->doExecInstrucao(script);
    }
    // Connects explicitly before taking the Qt handle for the count.
    aConexao->Conectar();
    {
        // RetornaConexao returns a std::any; any_cast throws std::bad_any_cast if it holds
        // anything other than a QSqlDatabase.
        QSqlQuery q(std::any_cast<QSqlDatabase>(aConexao->RetornaConexao()));
        // A failed query, a missing row or a count other than 13 000 all skip the benchmark.
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM BENCH_SCRIPT")) || !q.next() ||
            q.value(0).toInt() != kInstrucoes) {
            aEstado.SkipWithError("o script não gravou todas as linhas");
        }
    }
    aConexao->Desconectar();
    aEstado.counters["instrucoes"] = kInstrucoes;
}

// The table exists before the first run so that every run starts with a DROP.
void prepararTabela(const iConexaoPtr& aConexao) {
    aConexao->ExecuteSQLDireto(kCriarTabela);
    aConexao->Desconectar();
}

void BM_ScriptSqlite(benchmark::State& aEstado) {
    QTemporaryDir pasta;
    const QString arquivo = QDir(pasta.path()).filePath(QStringLiteral("bench.sqlite"));
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly)) {
        aEstado.SkipWithError("não criou o arquivo SQLite");
        return;
    }
    f.close();
    const iConexaoPtr conexao = TConexaoQtSql::New(TipoBanco::SQLite);
    conexao->DataBase(arquivo).LerParametros();
    prepararTabela(conexao);
    executar(aEstado, conexao);
}
// Fixed to one iteration because each run executes 13 000 inserts.
BENCHMARK(BM_ScriptSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScriptFirebirdEmbarcado(benchmark::State& aEstado) {
    QTemporaryDir pasta;
    const QString arquivo = QDir(pasta.path()).filePath(QStringLiteral("BENCH.FDB"));
    try {
        // Errors from creating the file or connecting arrive as EKardoException and become a
        // skipped benchmark.
        TFirebirdBanco::doCriarBanco(arquivo, {}, {});
        const iConexaoPtr conexao = TConexaoQtSql::New(TipoBanco::Firebird);
        conexao->DataBase(arquivo).LerParametros();
        prepararTabela(conexao);
        executar(aEstado, conexao);
    } catch (const EKardoException& e) {
        aEstado.SkipWithError(e.what());
    }
}
BENCHMARK(BM_ScriptFirebirdEmbarcado)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
