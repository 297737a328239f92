// The preview window of the printed documents: it opens on the prepared report
// with every page, also when the engine's NotaFiscal.Imprimir asks for it.

#include "ui/ApresentacaoRelatorio.h"
#include "nfe/MotorNFe.h"
#include "reports/MotorNFeDANFEFR.h"
#include "reports/apoio/DocumentosImpressos.h"
#include "support/Apoio.h"

#include <QApplication>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Aberta false and Paginas -1 let a test tell "no preview was seen" apart from a preview with zero
// pages.
struct TPreviaVista {
    bool Aberta = false;
    QString Titulo;
    int Paginas = -1;
};

// Looks at the preview window once it is open, keeps a screenshot and closes it.
void doObservarPrevia(TPreviaVista& aVista, const QString& aCaptura) {
    // The call that opens the preview blocks in the dialog's event loop, so this 50 ms timer must
    // be armed beforehand. It then fires inside that loop. aVista is captured by reference and
    // must outlive the timer.
    QTimer::singleShot(50, [&aVista, aCaptura] {
        for (QWidget* janela : QApplication::topLevelWidgets()) {
            auto* previa = qobject_cast<QPrintPreviewDialog*>(janela);
            if (previa == nullptr || !previa->isVisible()) {
                continue;
            }
            aVista.Aberta = true;
            aVista.Titulo = previa->windowTitle();
            if (auto* paginas = previa->findChild<QPrintPreviewWidget*>()) {
                aVista.Paginas = paginas->pageCount();
            }
            previa->grab().save(QDir(doPastaCapturas()).filePath(aCaptura));
            // Rejecting the dialog ends its event loop, letting the blocking visualisation call
            // return to the test.
            previa->reject();
        }
    });
}

TEST(ApresentacaoRelatorio, PreviaAbreComTodasAsPaginasDoRelatorioPreparado) {
    TRelatorio relatorio;
    relatorio.CarregarModeloTexto(QStringLiteral(
        "<relatorio nome=\"Lista\" papel=\"A4\" orientacao=\"retrato\" margens=\"10 10 10 10\">"
        "<banda tipo=\"detalhe\" dados=\"Linhas\" altura=\"100\"><texto x=\"0\" y=\"0\" largura=\"100\" "
        "altura=\"10\">Linha [Linhas.Texto]</texto></banda></relatorio>"));
    TDadosRelatorio dados;
    TConjuntoDados& linhas = dados.Adicionar(QStringLiteral("Linhas"), {{QStringLiteral("Texto")}});
    for (int i = 1; i <= 5; ++i) {
        linhas.Adicionar();
        linhas.Definir(QStringLiteral("Texto"), QString::number(i));
    }
    const TRelatorioPreparado preparado = relatorio.Preparar(dados);
    // Five detail rows of height 100 must lay out on three pages; the preview is then expected to
    // show that same count.
    ASSERT_EQ(preparado.Paginas(), 3);

    TPreviaVista vista;
    doObservarPrevia(vista, QStringLiteral("relatorio-previa.png"));
    TApresentacaoRelatorio apresentacao;
    apresentacao.Titulo = QStringLiteral("Lista de teste");
    doVisualizarRelatorio(preparado, apresentacao);
    EXPECT_TRUE(vista.Aberta);
    EXPECT_EQ(vista.Titulo, QStringLiteral("Lista de teste"));
    EXPECT_EQ(vista.Paginas, 3);
}

TEST(ApresentacaoRelatorio, ImprimirDaNotaFiscalAbreAPreviaDoDanfe) {
    TMotorNFe motor;
    TMotorNFeDANFEFR componente;
    doConfigurarComponenteTeste(componente);
    // The component gets the real preview presenter, so Imprimir on the note leads to a visible
    // QPrintPreviewDialog.
    componente.setApresentar(doCriarApresentadorRelatorio());
    motor.setDANFE(&componente);
    ASSERT_TRUE(motor.NotasFiscais().LoadFromString(doNFeProcTeste(QStringLiteral("normal-st"))));

    TPreviaVista vista;
    doObservarPrevia(vista, QStringLiteral("danfe-previa.png"));
    motor.NotasFiscais().GetItem(0).Imprimir();
    EXPECT_TRUE(vista.Aberta);
    EXPECT_EQ(vista.Titulo, QStringLiteral("Nota Fiscal Eletrônica"));
    // The preview must show every page the DANFE component prepared, and there must be at least
    // one.
    EXPECT_EQ(vista.Paginas, componente.PreparedReport().Paginas());
    EXPECT_GE(vista.Paginas, 1);
}

} // namespace
