// INSERTs generated from a record set and run through the query object, as
// the register screens save: 1 000 rows on a SQLite file in one transaction.
#include "core/Erro.h"
#include "data/ConexaoQtSql.h"
#include "data/DatasetFactory.h"
#include "data/Dialeto.h"
#include "data/HelperDataSet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Rows inserted per iteration; also the per-iteration count behind the insertions-per-second
// counter.
constexpr int kLinhas = 1000;

void BM_Insert1000SQLiteTransacao(benchmark::State& aEstado) {
    QTemporaryDir pasta;
    // No settings file in the working folder: logs off, as in production.
    const QString anterior = QDir::currentPath();
    // The previous folder is restored after the try block, so it comes back on both the normal and
    // the exception path, since the catch does not rethrow.
    QDir::setCurrent(pasta.path());
    try {
        const QString arquivo = pasta.filePath(QStringLiteral("bench.sqlite"));
        // An empty file is created before connecting. A failure throws EKardoException, which the
        // catch below turns into a skipped benchmark.
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly)) {
            throw EKardoException(QStringLiteral("não criou o banco de dados"));
        }
        f.close();
        const iConexaoPtr conexao = TConexaoQtSql::New(TipoBanco::SQLite);
        conexao->DataBase(arquivo).LerParametros();
        const TDialeto& d = conexao->Dialeto();
        // Column types come from the connection's dialect rather than being written as literal SQL
        // types.
        TFactoryDataset::New()
            ->Connection(conexao)
            .Sql(QStringLiteral(
                     "CREATE TABLE TB_ITEM (ID_ITEM %1 NOT NULL, DESCRICAO %2, VALOR %3, DATA %4, ATIVO %5)")
                     .arg(d.TipoInteiro(), d.TipoTexto(60), d.TipoNumerico(15, 2), d.TipoDataHora(),
                          d.TipoBooleano()))
            .ExecSQL();

        TRecordSet cds;
        cds.DefinirEstrutura({{QStringLiteral("ID_ITEM"), TTipoCampo::tcInteger},
                              {QStringLiteral("DESCRICAO"), TTipoCampo::tcString, 60},
                              {QStringLiteral("VALOR"), TTipoCampo::tcBCD, 0, 2},
                              {QStringLiteral("DATA"), TTipoCampo::tcDateTime},
                              {QStringLiteral("ATIVO"), TTipoCampo::tcBoolean}});
        const QDateTime momento(QDate(2025, 3, 3), QTime(14, 5));
        // id keeps growing across iterations, so ID_ITEM never repeats. The final COUNT(*) must
        // equal it: after 3 iterations both are 3000.
        int id = 0;
        for (auto _ : aEstado) {
            conexao->AbrirTransacao();
            for (int i = 0; i < kLinhas; ++i) {
                ++id;
                cds.Append();
                cds.Campo(0).DefinirValor(id);
                cds.Campo(1).DefinirValor(QStringLiteral("Produto número %1").arg(id));
                // For example, id 3 gives VALOR 3.75.
                cds.Campo(2).DefinirValor(id * 1.25);
                cds.Campo(3).DefinirValor(momento);
                cds.Campo(4).DefinirValor(id % 2 == 0);
                // The SQL text and its parameters are rebuilt from the current record of cds for
                // each row, as the register screens save.
                const QString sql = THelperDataSet::doMontaSQLInsert(QStringLiteral("TB_ITEM"), cds);
                TListaParametros parametros;
                THelperDataSet::doMontaParametrosInsert(parametros, cds);
                TFactoryDataset::New()->Connection(conexao).Sql(sql).SetParams(parametros).ExecSQL();
            }
            conexao->FecharTransacao();
            // Emptying the record set is kept out of the timing. Without it cds would grow by 1000
            // rows per iteration.
            aEstado.PauseTiming();
            cds.EmptyDataSet();
            aEstado.ResumeTiming();
        }
        // kIsIterationInvariantRate multiplies kLinhas by the iterations and divides by the
        // elapsed time, which gives rows per second.
        aEstado.counters["insercoes_por_s"] =
            benchmark::Counter(kLinhas, benchmark::Counter::kIsIterationInvariantRate);
        // Checks that every timed row reached the table.
        if (TFactoryDataset::New()
                ->Connection(conexao)
                .Select("COUNT(*)")
                .From("TB_ITEM")
                .ToResultInteger() != id) {
            aEstado.SkipWithError("linhas gravadas não conferem");
        }
        conexao->Desconectar();
    } catch (const EKardoException& e) {
        aEstado.SkipWithError(e.what());
    }
    QDir::setCurrent(anterior);
}
BENCHMARK(BM_Insert1000SQLiteTransacao)->Unit(benchmark::kMillisecond);

} // namespace
