// The IBPT table update and the lookup the item calculation makes in it: one
// published table of 11 832 rows read from its CSV file (the part of the load
// that is not the database), written into TB_IBPT by TServiceIbpt::doCarregar
// over the rows of an earlier load, as the table update does it, on each
// database; and TIbptMemoria::Localizar over the loaded copy, one code at a
// time. Goals: under 1 s per load on embedded Firebird and PostgreSQL, under
// 1 µs per lookup.
//
// The server databases come from KARDO_TESTE_* (scripts/servidores.sh) and are
// skipped when they are unset.
#include "MainBench.h"
#include "core/Erro.h"
#include "data/IbptMemoria.h"
#include "data/SessaoBanco.h"
#include "registers/ServiceIbpt.h"
#include "registers/TabelaIbpt.h"
#include "schema/ServiceCriacaoBanco.h"
#include "support/BancosTeste.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString kArquivo = QStringLiteral(KARDO_IBPT_DADOS "/TabelaIBPTaxSP19.2.B.csv");

// A database of its own with every table, in a folder of its own, and a
// session on it; the server database is dropped at the end.
class TBaseIbpt {
public:
    explicit TBaseIbpt(const TBancoTeste& aTipo) : fBanco(aTipo, fPasta) {
        if (!fBanco.Disponivel()) {
            throw EKardoException(
                QStringLiteral("servidor não configurado (%1_*)").arg(QString::fromLatin1(aTipo.Prefixo)));
        }
        TServiceCriacaoBanco::doCriarBanco({}, {false, true});
        fSessao = TSessaoBanco::New();
    }
    ~TBaseIbpt() { fSessao->Conexao()->Desconectar(); }

    const TSessaoBancoPtr& Sessao() const { return fSessao; }

private:
    TPastaTeste fPasta;
    TBancoDescartavel fBanco;
    TSessaoBancoPtr fSessao;
};

void BM_LerArquivo(benchmark::State& aEstado) {
    qsizetype linhas = 0;
    try {
        for (auto _ : aEstado) {
            linhas = TTabelaIbpt::doLerArquivo(kArquivo).Itens.size();
        }
    } catch (const std::exception& e) {
        aEstado.SkipWithError(doMensagemDe(e).toUtf8().constData());
    }
    aEstado.counters["linhas"] = static_cast<double>(linhas);
}

void BM_Carregar(benchmark::State& aEstado, const TBancoTeste* aTipo) {
    try {
        const TBaseIbpt base(*aTipo);
        const TTabelaIbpt tabela = TTabelaIbpt::doLerArquivo(kArquivo);
        const TServiceIbpt servico(base.Sessao());
        // Every timed load replaces a whole table, as an update does.
        servico.doCarregar(tabela);
        for (auto _ : aEstado) {
            if (servico.doCarregar(tabela) != tabela.Itens.size()) {
                aEstado.SkipWithError("carga incompleta");
                break;
            }
        }
        aEstado.counters["linhas"] = static_cast<double>(tabela.Itens.size());
    } catch (const std::exception& e) {
        aEstado.SkipWithError(doMensagemDe(e).toUtf8().constData());
    }
}

// One lookup per iteration, going through every code of the table in turn
// (with its exception and kind), as the items of invoices ask for them.
void BM_Localizar(benchmark::State& aEstado) {
    try {
        const TBaseIbpt base(kSQLite);
        const TTabelaIbpt tabela = TTabelaIbpt::doLerArquivo(kArquivo);
        TServiceIbpt servico(base.Sessao());
        servico.doCarregar(tabela);
        TRecordSet rs;
        servico.doConsultar({}, rs);
        TIbptMemoria memoria;
        memoria.doCarregar(rs);
        qsizetype i = 0;
        qsizetype achados = 0;
        for (auto _ : aEstado) {
            const TItemIbpt& item = tabela.Itens.at(i);
            const std::optional<TAliquotasIbpt> a = memoria.Localizar(item.Codigo, item.Ex, item.Tipo);
            achados += a.has_value() ? 1 : 0;
            benchmark::DoNotOptimize(a);
            i = i + 1 == tabela.Itens.size() ? 0 : i + 1;
        }
        if (achados != static_cast<qsizetype>(aEstado.iterations())) {
            aEstado.SkipWithError("código da tabela não encontrado na cópia em memória");
        }
    } catch (const std::exception& e) {
        aEstado.SkipWithError(doMensagemDe(e).toUtf8().constData());
    }
}

BENCHMARK(BM_LerArquivo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Carregar, FirebirdEmbarcado, &kFirebirdEmbarcado)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Carregar, FirebirdServidor, &kFirebirdServidor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Carregar, PostgreSQL, &kPostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Carregar, MariaDB, &kMariaDB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Carregar, SQLite, &kSQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Localizar)->Unit(benchmark::kNanosecond);

} // namespace
