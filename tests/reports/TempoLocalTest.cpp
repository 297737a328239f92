/*
 * Times how long a report template takes to prepare and export as PDF at three data sizes,
 * printing averages rather than asserting anything. doDadosItens builds one "Itens" dataset of
 * numbered rows plus one variable. The test builds a template with a page header and a 20-cell
 * detail band bound to "Itens". For each size it runs once untimed, then averages five timed runs.
 */
#include "reports/Relatorio.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

// Local timing only (never committed).
namespace {
// Each pass opens a row with Adicionar and then fills its three fields. Row 2, for example, gets
// Codigo 2, Descricao "PRODUTO 2" and Valor 2001.0.
TDadosRelatorio doDadosItens(int aLinhas) {
    TDadosRelatorio dados;
    auto& itens = dados.Adicionar(QStringLiteral("Itens"), {{QStringLiteral("Codigo"), TTipoCampoRelatorio::Inteiro},
                                                             {QStringLiteral("Descricao"), TTipoCampoRelatorio::Texto},
                                                             {QStringLiteral("Valor"), TTipoCampoRelatorio::Flutuante}});
    for (int i = 1; i <= aLinhas; ++i) {
        itens.Adicionar();
        itens.Definir(QStringLiteral("Codigo"), i);
        itens.Definir(QStringLiteral("Descricao"), QStringLiteral("PRODUTO %1").arg(i));
        itens.Definir(QStringLiteral("Valor"), i * 1000.5);
    }
    dados.DefinirVariavel(QStringLiteral("Empresa"), QStringLiteral("KARDO LTDA"));
    return dados;
}
}
namespace {
TEST(RelatorioSonda, Tempo) {
    QString celulas;
    for (int c = 0; c < 20; ++c) {
        // Cell 0 sits at x 0 with width 7. Cell 1 sits at x 7 with width 60 and may grow. Each
        // later cell sits at 67 + (c - 2) * 6.8 with width 6.8, so cell 5 starts at 87.4. Cells
        // whose index is a multiple of 3, cell 0 included, show a formatted, right-aligned Valor;
        // the others show Codigo.
        celulas += QStringLiteral("<texto x=\"%1\" y=\"0\" largura=\"%4\" altura=\"7\" borda=\"esquerda,base\" tamanho=\"6\" %3>%2</texto>\n")
                       .arg(c == 0 ? 0 : c == 1 ? 7 : 67 + (c - 2) * 6.8).arg(c == 1 ? "[Itens.Descricao] DESCRICAO LONGA DE PRODUTO" : c % 3 == 0 ? "[Itens.Valor]" : "[Itens.Codigo]")
                       .arg(c == 1 ? "cresce=\"sim\"" : c % 3 == 0 ? "formato=\",0.00\" alinhar=\"direita\"" : "").arg(c == 1 ? 60 : c == 0 ? 7 : 6.8);
    }
    const QString modelo = QStringLiteral("<relatorio margens=\"5 5 5 5\"><banda tipo=\"cabecalhoPagina\" altura=\"60\"><texto x=\"0\" y=\"0\" largura=\"100\" altura=\"5\">Pag [Pagina]/[TotalPaginas]</texto></banda>"
        "<banda tipo=\"detalhe\" dados=\"Itens\" altura=\"7\">") + celulas + QStringLiteral("</banda></relatorio>");
    // The row counts are 31, 124 and 1054; the page count printed is read from the prepared report
    // itself.
    for (int paginas : {1, 4, 34}) {
        const TDadosRelatorio dados = doDadosItens(paginas * 31);
        TRelatorio relatorio;
        relatorio.CarregarModeloTexto(modelo);
        // This run is outside both timers, so first-run costs stay out of the averages.
        relatorio.Preparar(dados).ExportarPDF({});
        QElapsedTimer t; t.start();
        const int n = 5;
        int pags = 0; qint64 prep = 0;
        for (int i = 0; i < n; ++i) {
            QElapsedTimer tp; tp.start();
            auto p = relatorio.Preparar(dados);
            // prep adds up Preparar alone, while t also covers each ExportarPDF.
            prep += tp.nsecsElapsed();
            pags = p.Paginas();
            p.ExportarPDF({});
        }
        // Nanoseconds divided by 1e6 and by n give milliseconds per run.
        printf("linhas %d paginas %d: %.1f ms total (preparar %.1f ms)\n", paginas * 31, pags, t.nsecsElapsed() / 1e6 / n, prep / 1e6 / n);
    }
}
}
