/*
 * Micro-benchmarks three core helpers: truncating a double to two decimals, appending one log
 * line, and reading one key from a 30-key INI file in two sections. Each function registers itself
 * with Google Benchmark through BENCHMARK. The log benchmark points the application's executable
 * folder at a temporary directory before its loop and clears it afterwards.
 */
#include "core/ContextoAplicacao.h"
#include "core/HelperIni.h"
#include "core/HelperSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_TruncaValores(benchmark::State& aEstado) {
    double valor = 1234.56789;
    for (auto _ : aEstado) {
        benchmark::DoNotOptimize(THelperSystem::doTruncaValores(valor, 2));
        // Raising the input by 0.001 on each pass keeps the argument changing between iterations.
        valor += 0.001;
    }
}
BENCHMARK(BM_TruncaValores);

// One prefixed line appended (open, write, close) per iteration.
void BM_GravaLogLinha(benchmark::State& aEstado) {
    QTemporaryDir pasta;
    // Cleared after the loop, because the temporary directory is deleted when pasta goes out of
    // scope.
    TContextoAplicacao::DefinirPastaExecutavel(pasta.path());
    for (auto _ : aEstado) {
        THelperSystem::doGravaLog(QStringLiteral("bench.txt"),
                                  QStringLiteral("SELECT * FROM TB_NFE WHERE ID_EMPRESA = 1"));
    }
    TContextoAplicacao::DefinirPastaExecutavel({});
}
BENCHMARK(BM_GravaLogLinha);

// The last of 30 keys: the whole file is read and scanned on every call.
void BM_LeStringIni(benchmark::State& aEstado) {
    QTemporaryDir pasta;
    const QString arquivo = QDir(pasta.path()).filePath(QStringLiteral("String_Conexao.ini"));
    QByteArray conteudo = "[CONEXAO]\n";
    // CHAVE0 to CHAVE14 go under [CONEXAO] and CHAVE15 to CHAVE29 under [PARAMETROS], so CHAVE29
    // is the last line of the file.
    for (int i = 0; i < 15; ++i) {
        conteudo += "CHAVE" + QByteArray::number(i) + "=valor " + QByteArray::number(i) + "\n";
    }
    conteudo += "\n[PARAMETROS]\n";
    for (int i = 15; i < 30; ++i) {
        conteudo += "CHAVE" + QByteArray::number(i) + "=valor " + QByteArray::number(i) + "\n";
    }
    QFile f(arquivo);
    // A short write counts as a failure too; skipping and returning means the timed loop never
    // runs.
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size()) {
        aEstado.SkipWithError("não gravou o arquivo de configuração");
        return;
    }
    f.close();
    for (auto _ : aEstado) {
        benchmark::DoNotOptimize(
            THelperIni::doLeString(QStringLiteral("PARAMETROS"), QStringLiteral("CHAVE29"), {}, arquivo));
    }
}
BENCHMARK(BM_LeStringIni);

} // namespace
