/*
 * Turns a prepared report into either a preview window or a print job. Both paths build a
 * high-resolution QPrinter and pass it through doConfigurarImpressora first. The preview then
 * redraws the report on demand, while printing draws it once. doCriarApresentadorRelatorio wraps
 * the choice between the two in a callable bound to a parent widget.
 */
#include "ui/ApresentacaoRelatorio.h"

#include "core/Erro.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// Throws before any window opens when a named printer is not installed, and an empty name keeps
// QPrinter's default printer. A NumCopias of 0 or less becomes 1. Full-page mode puts the origin
// at the paper corner, so the report's own page layout decides the margins.
void doConfigurarImpressora(QPrinter& aImpressora, const TRelatorioPreparado& aRelatorio,
                            const TApresentacaoRelatorio& aApresentacao) {
    if (!aApresentacao.Impressora.isEmpty()) {
        if (QPrinterInfo::printerInfo(aApresentacao.Impressora).isNull()) {
            throw EKardoException(QStringLiteral("Erro [IMPRIMIR]: a impressora \"%1\" não foi encontrada.")
                                      .arg(aApresentacao.Impressora));
        }
        aImpressora.setPrinterName(aApresentacao.Impressora);
    }
    aImpressora.setDocName(aApresentacao.Titulo);
    aImpressora.setCopyCount(aApresentacao.NumCopias > 0 ? aApresentacao.NumCopias : 1);
    aImpressora.setFullPage(true);
    aImpressora.setPageLayout(aRelatorio.Layout());
}

} // namespace

void doVisualizarRelatorio(const TRelatorioPreparado& aRelatorio, const TApresentacaoRelatorio& aApresentacao,
                           QWidget* aPai) {
    QPrinter impressora(QPrinter::HighResolution);
    doConfigurarImpressora(impressora, aRelatorio, aApresentacao);
    QPrintPreviewDialog previa(&impressora, aPai);
    previa.setObjectName(QStringLiteral("frmVisualizacaoRelatorio"));
    previa.setWindowTitle(aApresentacao.Titulo);
    // paintRequested can fire each time the preview re-renders. Capturing aRelatorio by reference
    // holds because exec is modal and previa is destroyed before this function returns.
    QObject::connect(&previa, &QPrintPreviewDialog::paintRequested, &previa,
                     [&aRelatorio](QPrinter* aDispositivo) { aRelatorio.Imprimir(*aDispositivo); });
    previa.exec();
}

bool doImprimirRelatorio(const TRelatorioPreparado& aRelatorio, const TApresentacaoRelatorio& aApresentacao,
                         QWidget* aPai) {
    QPrinter impressora(QPrinter::HighResolution);
    doConfigurarImpressora(impressora, aRelatorio, aApresentacao);
    if (aApresentacao.MostraSetup) {
        QPrintDialog dialogo(&impressora, aPai);
        dialogo.setWindowTitle(aApresentacao.Titulo);
        // Cancelling the printer dialog returns false with nothing printed.
        if (dialogo.exec() != QDialog::Accepted) {
            return false;
        }
    }
    aRelatorio.Imprimir(impressora);
    return true;
}

TApresentarRelatorio doCriarApresentadorRelatorio(QWidget* aPai) {
    // aPai is captured as a raw pointer, so that widget must still exist whenever the presenter is
    // called.
    return [aPai](const TRelatorioPreparado& aRelatorio, const TApresentacaoRelatorio& aApresentacao) {
        if (aApresentacao.Visualizar) {
            doVisualizarRelatorio(aRelatorio, aApresentacao, aPai);
        } else {
            doImprimirRelatorio(aRelatorio, aApresentacao, aPai);
        }
    };
}
