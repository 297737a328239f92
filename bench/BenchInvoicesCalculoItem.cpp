// The full recomputation of every item of a 990-item invoice (the most an
// NF-e takes), as the invoice screen does after a change to its header:
// items of mixed codes (own ICMS with reduction, ST with IPI, Simples-free
// codes, PIS/COFINS by rate) and the approximate tax of an in-memory IBPT
// table of 10 000 codes. Goal: under 2 ms without explanations; also measured
// with them (the item screen and kardo-admin).
#include "MainBench.h"
#include "data/IbptMemoria.h"
#include "data/RecordSet.h"
#include "invoices/CalculoItem.h"

#include <QList>

#include <benchmark/benchmark.h>

namespace {

constexpr int kItens = 990;
constexpr int kCodigosIbpt = 10000;

QString ncm(int aIndice) {
    return QStringLiteral("%1").arg(10000000 + aIndice * 7, 8, 10, QLatin1Char('0'));
}

const TIbptMemoria& doIbpt() {
    static const TIbptMemoria memoria = [] {
        TRecordSet cds;
        cds.DefinirEstrutura({{"ID_CODIGO"},
                              {"EXTIPI"},
                              {"TIPO", TTipoCampo::tcInteger},
                              {"ALIQ_NACIONAL", TTipoCampo::tcFloat},
                              {"ALIQ_IMPORTADO", TTipoCampo::tcFloat},
                              {"ALIQ_ESTADUAL", TTipoCampo::tcFloat},
                              {"ALIQ_MUNICIPAL", TTipoCampo::tcFloat},
                              {"VERSAO"}});
        for (int i = 0; i < kCodigosIbpt; ++i) {
            cds.Append();
            const QVariant valores[] = {ncm(i), QString(), 0, 13.45, 15.45, 18, 0, QStringLiteral("26.1.A")};
            for (int c = 0; c < 8; ++c) {
                cds.Campo(c).DefinirValor(valores[c]);
            }
            cds.Post();
        }
        TIbptMemoria m;
        m.doCarregar(cds);
        return m;
    }();
    return memoria;
}

QList<TItemCalculo> doItens() {
    static const char* const kCsts[] = {"00", "10", "20", "70", "90", "40", "60", "51"};
    QList<TItemCalculo> itens;
    for (int n = 0; n < kItens; ++n) {
        TItemCalculo i;
        i.Cst = QString::fromLatin1(kCsts[n % 8]);
        i.Origem = n % 9;
        i.PisCst = i.CofinsCst = QStringLiteral("01");
        i.IpiCst = n % 3 == 0 ? QStringLiteral("50") : QStringLiteral("53");
        i.Ncm = ncm(n * 3 % kCodigosIbpt);
        i.Quantidade = 1 + n % 17 * 0.125;
        i.VlUnitario = 3.1415 + n * 1.37;
        i.VlDesconto = n % 5 == 0 ? 1.5 : 0;
        i.VlFrete = n % 4 == 0 ? 2.35 : 0;
        i.IcmsAliquota = 18;
        i.ReducaoBcIcms = n % 8 == 2 || n % 8 == 3 ? 33.33 : 0;
        i.AliquotaIcmsDiferimento = n % 8 == 7 ? 33.33 : 0;
        i.IcmsStAliquota = 18;
        i.IcmsStMva = 40;
        i.FcpAliquota = 2;
        i.FcpStAliquota = 2;
        i.PisAliquota = 1.65;
        i.CofinsAliquota = 7.6;
        i.IpiAliquota = 10;
        i.IncideIpiNoIcms = n % 2 == 0;
        i.RetBaseUnitario = n % 8 == 6 ? 10 : 0;
        i.RetRetidoUnitario = n % 8 == 6 ? 1.8 : 0;
        itens.append(i);
    }
    return itens;
}

void recalcular(benchmark::State& aEstado, bool aExplicar) {
    TContextoItem contexto;
    contexto.Ibpt = &doIbpt();
    TCalculoItem calculo(contexto, {0, 100, 0, 0, 0});
    calculo.DefinirExplicar(aExplicar);
    QList<TItemCalculo> itens = doItens();
    for (auto _ : aEstado) {
        for (auto& item : itens) {
            calculo.doCalculaValorProduto(item);
        }
        benchmark::DoNotOptimize(itens.first().IcmsStVImposto);
    }
    aEstado.counters["itens"] = kItens;
}

void BM_RecalculoNota990Itens(benchmark::State& aEstado) {
    recalcular(aEstado, false);
}
BENCHMARK(BM_RecalculoNota990Itens)->Unit(benchmark::kMillisecond);

void BM_RecalculoNota990ItensComExplicacao(benchmark::State& aEstado) {
    recalcular(aEstado, true);
}
BENCHMARK(BM_RecalculoNota990ItensComExplicacao)->Unit(benchmark::kMillisecond);

} // namespace
