#pragma once

// CODE-128 bars through zint, as rectangles scaled into a box.

#include <QRectF>
#include <QString>

#include <vector>

// The bars of aTexto (automatic code sets: digits in set C, letters work), no
// human-readable text, the modules stretched to fill aCaixa. Throws
// EKardoException naming aElemento when zint refuses the text.
std::vector<QRectF> doBarrasCode128(const QString& aTexto, const QRectF& aCaixa, const QString& aElemento);
