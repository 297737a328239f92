// The DANFE as PDF into memory: a one-item document, one of 4 pages and one of 34
// pages (the item counts are found once at start by laying the document out).
// Each iteration fills the datasets, lays the pages out and writes the PDF; the
// Dados and Preparar variants stop after the fill and after the layout.

#include "MainBench.h"
#include "nfe/MotorNFe.h"
#include "nfe/apoio/DocumentosNFeTeste.h"
#include "reports/DadosDANFE.h"
#include "reports/MotorNFeDANFEFR.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// One engine with the DANFE component attached, shared by every benchmark through gAmbiente.
struct TAmbiente {
    TMotorNFe Motor;
    TMotorNFeDANFEFR Componente;

    TAmbiente() {
        Componente.FastFile = QStringLiteral(KARDO_MODELOS_RELATORIO "/DANFeRetrato.krt");
        Componente.MargemSuperior = Componente.MargemInferior = Componente.MargemEsquerda =
            Componente.MargemDireita = 0;
        Componente.Sistema = QStringLiteral("Kardo");
        // Hands over the address of a member, so a TAmbiente must stay where it was built; it
        // lives behind gAmbiente.
        Motor.setDANFE(&Componente);
    }

    NotaFiscal& Nota(int aItens) {
        // Each call empties the list, so a reference from an earlier call must not be used after
        // the next call.
        Motor.NotasFiscais().Clear();
        NotaFiscal& nota = Motor.NotasFiscais().Add();
        nota.NFe = doNFeComItens(aItens);
        return nota;
    }

    int Paginas(int aItens) { return Componente.PrepararDANFE(Nota(aItens)).Paginas(); }

    // The smallest item count that gives aPaginas pages.
    int ItensPara(int aPaginas) {
        // Doubles alto until it gives at least aPaginas pages, then bisects, keeping fewer pages
        // below baixo and enough at alto. For 4 pages, if 64 items already give 4, it searches
        // 1–64. This relies on pages never decreasing as items grow.
        int baixo = 1;
        int alto = 64;
        while (Paginas(alto) < aPaginas) {
            baixo = alto;
            alto *= 2;
        }
        while (baixo < alto) {
            const int meio = (baixo + alto) / 2;
            if (Paginas(meio) < aPaginas) {
                baixo = meio + 1;
            } else {
                alto = meio;
            }
        }
        return baixo;
    }
};

std::unique_ptr<TAmbiente> gAmbiente;

// Built in the before hook, after main has created the application object whose fonts the layout
// needs, and released before that object goes away.
TPreparoBench preparo([] { gAmbiente = std::make_unique<TAmbiente>(); }, [] { gAmbiente.reset(); });

void BM_DanfePdf(benchmark::State& aEstado) {
    const int paginas = static_cast<int>(aEstado.range(0));
    // The item count is found before the timed loop, so the layouts used to search for it are not
    // timed.
    const int itens = paginas == 1 ? 1 : gAmbiente->ItensPara(paginas);
    NotaFiscal& nota = gAmbiente->Nota(itens);
    qint64 bytes = 0;
    for (auto _ : aEstado) {
        // A fresh buffer each iteration, so bytes is the size of one PDF.
        QBuffer saida;
        saida.open(QIODevice::WriteOnly);
        gAmbiente->Componente.ImprimirDANFEPDF(&nota, nullptr, &saida);
        bytes = saida.size();
        benchmark::DoNotOptimize(bytes);
    }
    aEstado.counters["itens"] = itens;
    // Read from the report laid out in the last iteration.
    aEstado.counters["paginas"] = gAmbiente->Componente.PreparedReport().Paginas();
    aEstado.counters["bytes_pdf"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DanfePdf)->Arg(1)->Arg(4)->Arg(34)->Unit(benchmark::kMillisecond);

void BM_DanfePreparar(benchmark::State& aEstado) {
    const int paginas = static_cast<int>(aEstado.range(0));
    const int itens = paginas == 1 ? 1 : gAmbiente->ItensPara(paginas);
    NotaFiscal& nota = gAmbiente->Nota(itens);
    for (auto _ : aEstado) {
        benchmark::DoNotOptimize(gAmbiente->Componente.PrepararDANFE(nota).Paginas());
    }
}
BENCHMARK(BM_DanfePreparar)->Arg(1)->Arg(34)->Unit(benchmark::kMillisecond);

void BM_DanfeDados(benchmark::State& aEstado) {
    const int paginas = static_cast<int>(aEstado.range(0));
    const int itens = paginas == 1 ? 1 : gAmbiente->ItensPara(paginas);
    NotaFiscal& nota = gAmbiente->Nota(itens);
    TDadosRelatorio dados;
    // The datasets are created once, outside the loop; each iteration only refills them.
    doCriarConjuntosDANFE(dados);
    for (auto _ : aEstado) {
        doPreencherDadosNFe(dados, nota, gAmbiente->Componente);
        benchmark::DoNotOptimize(dados.Conjunto(QStringLiteral("DadosProdutos")).Linhas());
    }
}
BENCHMARK(BM_DanfeDados)->Arg(1)->Arg(34)->Unit(benchmark::kMillisecond);

} // namespace
