#include "MainBench.h"

#include <QCoreApplication>
#ifdef KARDO_BENCH_GUI
#include <QGuiApplication>
#endif

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct TPreparos {
    std::vector<std::function<void()>> Antes;
    std::vector<std::function<void()>> Depois;
};

// Built on first use: the static objects that register run before main.
TPreparos& preparos() {
    static TPreparos p;
    return p;
}

} // namespace

TPreparoBench::TPreparoBench(std::function<void()> aAntes, std::function<void()> aDepois) {
    preparos().Antes.push_back(std::move(aAntes));
    preparos().Depois.push_back(std::move(aDepois));
}

// The main of every benchmark program: Qt's application object around Google Benchmark.
int main(int argc, char** argv) {
#ifdef KARDO_BENCH_GUI
    // Painting text needs the GUI application's fonts; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    for (const auto& antes : preparos().Antes) {
        antes();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& depois : preparos().Depois) {
        depois();
    }
    return 0;
}
