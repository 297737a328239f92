/*
 * Compares reading a 10 000-row SQLite table through a forward-only QSqlQuery with copying the
 * same result into a TRecordSet through THelperDataSet::doCopyDataToClientDataSet. TBancoBench
 * builds the file and the table once, under a named Qt SQL connection. The two lambdas given to
 * TPreparoBench create it and release it. Both benchmarks look the connection up by name, and
 * IsBancoPronto turns a setup error into a skipped benchmark.
 */
#include "MainBench.h"
#include "data/HelperDataSet.h"
#include "data/RecordSet.h"

#include <QDate>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kLinhas = 10000;
// Connection name shared by the constructor, the destructor and each benchmark's
// QSqlDatabase::database lookup.
const QString kConexao = QStringLiteral("bench-recordset");
// Both benchmarks run this same query, so the only difference they measure is where the rows go.
const QString kConsulta = QStringLiteral("SELECT * FROM TB_ITEM ORDER BY ID_ITEM");

// A SQLite file with 10 000 item-like rows of ten columns (integers, texts,
// decimals, a date), made once for the whole run.
class TBancoBench {
public:
    TBancoBench() {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConexao);
        // fPasta is a member initialised before the constructor body runs, so its directory exists
        // when the file path is built.
        db.setDatabaseName(QDir(fPasta.path()).filePath(QStringLiteral("bench.sqlite")));
        if (!db.open()) {
            fErro = db.lastError().text();
            return;
        }
        QSqlQuery q(db);
        // The CREATE result is not checked; an error surfaces when the inserts run, through fErro.
        q.exec(QStringLiteral("CREATE TABLE TB_ITEM (ID_ITEM INTEGER NOT NULL, ID_EMPRESA INTEGER, "
                              "CODIGO VARCHAR(20), DESCRICAO VARCHAR(120), UNIDADE VARCHAR(6), "
                              "QUANTIDADE NUMERIC(15,4), VALOR_UNITARIO NUMERIC(15,2), "
                              "VALOR_TOTAL NUMERIC(15,2), DATA_CADASTRO DATE, ATIVO INTEGER)"));
        // All 10 000 inserts go in one transaction with one prepared statement, rebinding the ten
        // values for each row.
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO TB_ITEM VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        const QDate base(2024, 1, 1);
        for (int i = 1; i <= kLinhas; ++i) {
            q.addBindValue(i);
            // ID_EMPRESA cycles through 1, 2 and 3: for example, i = 4 gives 2.
            q.addBindValue(1 + i % 3);
            // The code is padded to six digits: i = 42 gives "P000042".
            q.addBindValue(QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("Produto de teste número %1 com descrição média").arg(i));
            q.addBindValue(QStringLiteral("UN"));
            // i % 17 runs from 0 to 16, so the quantity ranges from 1.0 to 3.0 in steps of 0.125.
            q.addBindValue(1.0 + (i % 17) * 0.125);
            q.addBindValue((i % 1000) + 0.99);
            q.addBindValue((i % 1000) * 2 + 1.98);
            // Dates are stored as ISO text within the 365 days from 2024-01-01.
            q.addBindValue(base.addDays(i % 365).toString(Qt::ISODate));
            q.addBindValue(i % 2);
            if (!q.exec()) {
                fErro = q.lastError().text();
                return;
            }
        }
        db.commit();
    }
    // The named connection is closed and then removed from Qt's registry.
    ~TBancoBench() {
        QSqlDatabase::database(kConexao).close();
        QSqlDatabase::removeDatabase(kConexao);
    }
    const QString& Erro() const { return fErro; }

private:
    QTemporaryDir fPasta;
    QString fErro;
};

// Made after the application object, and gone before it.
std::unique_ptr<TBancoBench> gBanco;
const TPreparoBench kPreparo([] { gBanco = std::make_unique<TBancoBench>(); }, [] { gBanco.reset(); });

// False, with the benchmark skipped, when the database could not be made.
bool IsBancoPronto(benchmark::State& aEstado) {
    // A non-empty error means the constructor stopped before committing the rows.
    if (!gBanco->Erro().isEmpty()) {
        aEstado.SkipWithError(gBanco->Erro().toUtf8().constData());
        return false;
    }
    return true;
}

// The floor: a forward-only query reading every value of every row.
void BM_IterarQuery(benchmark::State& aEstado) {
    if (!IsBancoPronto(aEstado)) {
        return;
    }
    for (auto _ : aEstado) {
        QSqlQuery q(QSqlDatabase::database(kConexao));
        q.setForwardOnly(true);
        q.exec(kConsulta);
        const int n = q.record().count();
        qint64 linhas = 0;
        while (q.next()) {
            for (int i = 0; i < n; ++i) {
                // Every column of every row is read, so the driver's value conversion is part of
                // the floor.
                QVariant v = q.value(i);
                benchmark::DoNotOptimize(v);
            }
            ++linhas;
        }
        benchmark::DoNotOptimize(linhas);
    }
    // Items are rows: iterations × 10 000.
    aEstado.SetItemsProcessed(aEstado.iterations() * kLinhas);
}
BENCHMARK(BM_IterarQuery)->Unit(benchmark::kMillisecond);

// The same query copied into a record set, as every OpenSQL does.
void BM_CopiarParaRecordSet(benchmark::State& aEstado) {
    if (!IsBancoPronto(aEstado)) {
        return;
    }
    for (auto _ : aEstado) {
        QSqlQuery q(QSqlDatabase::database(kConexao));
        q.setForwardOnly(true);
        q.exec(kConsulta);
        TRecordSet rs;
        // This copy is the only extra work compared with BM_IterarQuery; both time the query
        // execution as well.
        THelperDataSet::doCopyDataToClientDataSet(q, rs);
        // A short copy skips the benchmark and ends it at once.
        if (rs.RecordCount() != kLinhas) {
            aEstado.SkipWithError("cópia incompleta");
            return;
        }
        benchmark::DoNotOptimize(rs.RecordCount());
    }
    aEstado.SetItemsProcessed(aEstado.iterations() * kLinhas);
}
BENCHMARK(BM_CopiarParaRecordSet)->Unit(benchmark::kMillisecond);

} // namespace
