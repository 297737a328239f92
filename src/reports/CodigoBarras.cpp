/*
 * Turns a text into CODE-128 bar rectangles. zint encodes the UTF-8 bytes of the text and lays the
 * symbol out as vectors, then each rectangle is scaled from zint's units into the caller's box. An
 * empty text gives no bars and no error.
 */
#include "reports/CodigoBarras.h"

#include "core/Erro.h"
#include "reports/ModeloRelatorio.h"

#include <zint.h>

#include <memory>

std::vector<QRectF> doBarrasCode128(const QString& aTexto, const QRectF& aCaixa, const QString& aElemento) {
    std::vector<QRectF> barras;
    if (aTexto.isEmpty()) {
        return barras;
    }
    // The deleter frees the symbol on every exit, the throws included, and the symbol is still
    // alive while the error text is read for the message.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> simbolo(ZBarcode_Create(), ZBarcode_Delete);
    if (!simbolo) {
        throw EKardoException(kPrefixoErroModelo + QStringLiteral("sem memória para o código de barras."));
    }
    simbolo->symbology = BARCODE_CODE128;
    simbolo->show_hrt = 0;
    simbolo->input_mode = UNICODE_MODE;
    const QByteArray dados = aTexto.toUtf8();
    int resultado = ZBarcode_Encode(simbolo.get(), reinterpret_cast<const unsigned char*>(dados.constData()),
                                    static_cast<int>(dados.size()));
    // Warnings below ZINT_ERROR still go on to the vector layout; errors skip it and reach the
    // throw below.
    if (resultado < ZINT_ERROR) {
        resultado = ZBarcode_Buffer_Vector(simbolo.get(), 0);
    }
    if (resultado >= ZINT_ERROR || simbolo->vector == nullptr || simbolo->vector->width <= 0 ||
        simbolo->vector->height <= 0) {
        throw EKardoException(kPrefixoErroModelo +
                              QStringLiteral("o código de barras \"%1\" não aceita o texto \"%2\": %3")
                                  .arg(aElemento, aTexto, QString::fromLatin1(simbolo->errtxt)));
    }
    // Separate scales stretch the symbol to the box: a symbol 100 units wide in a box 50 wide
    // halves every x and width, so a bar at x 10 of width 2 lands 5 into the box with width 1.
    const double escalaX = aCaixa.width() / simbolo->vector->width;
    const double escalaY = aCaixa.height() / simbolo->vector->height;
    for (const zint_vector_rect* r = simbolo->vector->rectangles; r != nullptr; r = r->next) {
        barras.emplace_back(aCaixa.x() + r->x * escalaX, aCaixa.y() + r->y * escalaY, r->width * escalaX,
                            r->height * escalaY);
    }
    return barras;
}
