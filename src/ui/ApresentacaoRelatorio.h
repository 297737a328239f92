#pragma once

// The screens' side of the printed documents: a prepared report shown in the
// preview window or sent to a printer.

#include "reports/MotorNFeDANFEFR.h"

class QWidget;

// The presenter the program gives the report component: preview (with printing
// from it) or straight to the printer, by the presentation asked.
TApresentarRelatorio doCriarApresentadorRelatorio(QWidget* aPai = nullptr);

// The preview window on the prepared report, modal until closed.
void doVisualizarRelatorio(const TRelatorioPreparado& aRelatorio, const TApresentacaoRelatorio& aApresentacao,
                           QWidget* aPai = nullptr);
// Prints on the chosen printer (the default one when none is named), after the
// printer dialog when asked; false when the operator cancelled that dialog.
bool doImprimirRelatorio(const TRelatorioPreparado& aRelatorio, const TApresentacaoRelatorio& aApresentacao,
                         QWidget* aPai = nullptr);
