#pragma once

// Reading PDFs back in the report tests: poppler's pdftotext, pdftoppm and pdfinfo,
// zbarimg for barcodes, and the comparison of rendered pages with golden images.

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text of the whole document (pdftotext; -layout keeps the page's columns).
QString doTextoPdf(const QByteArray& aPdf, bool aLayout = true);

// Renders every page (pdftoppm -png -r aDpi) into aPastaSaida; the PNG paths in page order.
QStringList doRenderizarPdf(const QByteArray& aPdf, int aDpi, const QString& aPastaSaida);

// The barcode zbarimg reads in the image (--raw -q); empty when none.
QString doLerCodigoBarras(const QString& aPng);

// Page count (pdfinfo); -1 when the document cannot be read.
int doPaginasPdf(const QByteArray& aPdf);

// pdfinfo's report (Title, Creator, Producer, Page size...); empty when it cannot read the document.
QString doInfoPdf(const QByteArray& aPdf);

// Fonts the document names (pdffonts), with their "emb" column: "Name yes|no" per line.
QStringList doFontesPdf(const QByteArray& aPdf);

// Share (0..1) of the pixels whose colour differs by more than aLimiar in any channel;
// 1 when the images cannot be read or differ in size.
double doDiferencaImagens(const QString& aPngA, const QString& aPngB, int aLimiar = 48);

// Compares aPng with the golden image aNome (in the golden folder). With
// KARDO_ATUALIZAR_GOLDEN=1 the golden file is rewritten from aPng and 0 is returned.
// A missing golden file gives 1.
double doDiferencaGolden(const QString& aPng, const QString& aNome);
