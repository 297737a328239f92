/*
 * Paints one page of the laid-out report, a list of operations, onto a QPainter whose base
 * transform is in millimetres, and extracts a page's plain text. doPintar walks the operations in
 * order but holds some back to cut state changes in a PDF. Glyphs of unrotated texts are batched
 * per font and colour and drawn as glyph runs in measuring-device units. Borders and lines are
 * gathered into runs of one pen. Both batches are flushed when an operation that could paint over
 * them arrives, and again at the end. The pen and the active transform are tracked locally, so the
 * painter changes only when they differ.
 */
#include "reports/LayoutRelatorio.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace {

// The frame of a rotated text: origin and direction inside the box.
QTransform doTransformacaoQuadro(const QRectF& aCaixa, int aRotacao) {
    // The transform places the text's own frame (origin top-left, x along the reading direction)
    // in the box. At 90 the origin is the bottom-left and x runs upward. At 180 it is the
    // bottom-right. At 270 it is the top-right and x runs downward. Any other value counts as 0.
    QTransform transformacao;
    switch (aRotacao) {
    case 90:
        transformacao.translate(aCaixa.left(), aCaixa.bottom());
        transformacao.rotate(-90);
        break;
    case 180:
        transformacao.translate(aCaixa.right(), aCaixa.bottom());
        transformacao.rotate(180);
        break;
    case 270:
        transformacao.translate(aCaixa.right(), aCaixa.top());
        transformacao.rotate(90);
        break;
    default:
        transformacao.translate(aCaixa.left(), aCaixa.top());
        break;
    }
    return transformacao;
}

QPen doCanetaLinha(const QColor& aCor, double aEspessura, bool aTracejada = false) {
    // A zero or negative width gives no pen, so nothing is stroked.
    if (aEspessura <= 0) {
        return Qt::NoPen;
    }
    QPen caneta(aCor, aEspessura, aTracejada ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    return caneta;
}

} // namespace

void TPaginasRelatorio::doPintar(int aPagina, QPainter& aPainter) const {
    // An out-of-range page paints nothing.
    if (aPagina < 0 || aPagina >= static_cast<int>(Paginas.size())) {
        return;
    }
    aPainter.save();
    aPainter.setRenderHint(QPainter::Antialiasing, true);
    aPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Every transform set later is composed on base, and doEmMilimetros returns to it, so the
    // caller's millimetre mapping stays in force.
    const QTransform base = aPainter.worldTransform();
    // Texts are drawn in units of the measuring device (1/kDpiMedida inch), where they were
    // measured. The painter resolves a font's points with the device's dpi D, so a font of
    // Pt points is set at Pt * kDpiMedida / D to come out at its size.
    const double dpi = aPainter.device() != nullptr ? aPainter.device()->logicalDpiY() : 96.0;
    const double fatorFonte = kDpiMedida / dpi;
    // Device units per millimetre, about 47.24 when the measuring device is 1200 dpi.
    const double pontosPorMm = kDpiMedida / 25.4;
    // QFonts are built lazily, only for the indices this page uses. doFonte serves only lines that
    // have no glyphs.
    std::vector<QFont> fontes(Fontes.size());
    std::vector<bool> prontas(Fontes.size(), false);

    auto doFonte = [&](int aFonte) -> const QFont& {
        const size_t indice = static_cast<size_t>(aFonte);
        if (!prontas[indice]) {
            const TFonteModelo& modelo = Fontes[indice];
            QFont fonte(modelo.Familia);
            // For example, a 7 pt font on a 96 dpi device is set at 7 * 1200 / 96 = 87.5 pt.
            fonte.setPointSizeF(modelo.Tamanho * fatorFonte);
            fonte.setBold(modelo.Negrito);
            fonte.setItalic(modelo.Italico);
            fonte.setHintingPreference(QFont::PreferNoHinting);
            fonte.setKerning(false);
            fontes[indice] = fonte;
            prontas[indice] = true;
        }
        return fontes[indice];
    };
    // The pen is set only when it changes: each change costs a graphics state in a PDF.
    QPen canetaAtual = aPainter.pen();
    auto doCaneta = [&](const QPen& aCaneta) {
        if (aCaneta != canetaAtual) {
            aPainter.setPen(aCaneta);
            canetaAtual = aCaneta;
        }
    };
    // Scales device units down to millimetres before base, so text positions can be given in whole
    // measuring units.
    const QTransform unidadesTexto = QTransform::fromScale(1 / pontosPorMm, 1 / pontosPorMm) * base;
    // Tracks which of the two shared transforms is active, so switching only happens when needed.
    bool emUnidadesTexto = false; // the painter is in text units, not in mm
    auto doEmMilimetros = [&]() {
        if (emUnidadesTexto) {
            aPainter.setWorldTransform(base);
            emUnidadesTexto = false;
        }
    };

    // Borders and lines wait, until something that fills is painted over them, to be drawn in
    // runs of one pen (colour, width, dashed). They keep their order: the borders gathered since
    // the last line (in the order of their pens), then that line, and so on.
    using TCaneta = std::tuple<QRgb, double, bool>;
    struct TCorrida {
        TCaneta Caneta;
        std::vector<QLineF> Linhas;
    };
    // tracos holds the ordered runs. bordas groups pending borders by pen, in the map's key order
    // rather than arrival order. doAcrescentarTracos extends the last run when the pen matches and
    // otherwise starts a new one.
    std::vector<TCorrida> tracos;
    std::map<TCaneta, std::vector<QLineF>> bordas;
    auto doAcrescentarTracos = [&](const TCaneta& aCaneta, const QLineF* aLinhas, size_t aQuantidade) {
        if (tracos.empty() || tracos.back().Caneta != aCaneta) {
            tracos.push_back({aCaneta, {}});
        }
        tracos.back().Linhas.insert(tracos.back().Linhas.end(), aLinhas, aLinhas + aQuantidade);
    };
    // Moves the pending borders into tracos. It runs before each line is added, so a line stays
    // behind the borders gathered before it.
    auto doFecharBordas = [&]() {
        for (const auto& [caneta, linhas] : bordas) {
            doAcrescentarTracos(caneta, linhas.data(), linhas.size());
        }
        bordas.clear();
    };
    // Draws every run in millimetres, one pen change per run, and empties the batch.
    auto doDescarregarBordas = [&]() {
        doFecharBordas();
        if (tracos.empty()) {
            return;
        }
        doEmMilimetros();
        for (const auto& corrida : tracos) {
            const auto& [cor, espessura, tracejada] = corrida.Caneta;
            doCaneta(doCanetaLinha(QColor::fromRgba(cor), espessura, tracejada));
            aPainter.drawLines(corrida.Linhas.data(), static_cast<int>(corrida.Linhas.size()));
        }
        tracos.clear();
    };

    // Glyphs of consecutive unrotated texts wait to be drawn together, one glyph run per font and
    // colour: the PDF writer then sets its text state once per run instead of once per line.
    struct TLote {
        int Fonte;
        QRgb Cor;
        QRawFont Bruta;
        QList<quint32> Glifos;
        QList<QPointF> Posicoes;
    };
    std::vector<TLote> lotes;
    auto doDescarregarTextos = [&]() {
        if (lotes.empty()) {
            return;
        }
        if (!emUnidadesTexto) {
            aPainter.setWorldTransform(unidadesTexto);
            emUnidadesTexto = true;
        }
        // Positions are already absolute in text units, so each run is drawn at the origin.
        for (auto& lote : lotes) {
            doCaneta(QPen(QColor::fromRgba(lote.Cor)));
            QGlyphRun corrida;
            corrida.setRawFont(lote.Bruta);
            corrida.setGlyphIndexes(lote.Glifos);
            corrida.setPositions(lote.Posicoes);
            aPainter.drawGlyphRun(QPointF(), corrida);
        }
        lotes.clear();
    };
    // Finds the batch for this font and colour by linear search. New batches are appended, so
    // drawing keeps the order in which each font and colour first appeared.
    auto doAcrescentar = [&](int aFonte, const QColor& aCor, const TLinhaPreparada& aLinha,
                             const QPointF& aOrigem) {
        const QRgb cor = aCor.rgba();
        auto it = std::find_if(lotes.begin(), lotes.end(),
                               [&](const TLote& lote) { return lote.Fonte == aFonte && lote.Cor == cor; });
        if (it == lotes.end()) {
            lotes.push_back({aFonte, cor, FontesBrutas[static_cast<size_t>(aFonte)], {}, {}});
            it = std::prev(lotes.end());
        }
        // Whole units of the measuring device (1/1200 inch): a PDF writes each glyph's offset with
        // every fraction digit, and rounding moves none more than 0.011 mm.
        const double y = std::round(aOrigem.y());
        // A line's glyphs are a contiguous slice of the shared Glifos, starting at PrimeiroGlifo.
        // Each X is relative to the line's origin.
        const auto* glifo = Glifos.data() + aLinha.PrimeiroGlifo;
        for (qsizetype i = 0; i < aLinha.QuantidadeGlifos; ++i, ++glifo) {
            it->Glifos.append(glifo->Indice);
            it->Posicoes.append(QPointF(std::round(aOrigem.x() + glifo->X), y));
        }
    };
    // A line's glyphs on their own (rotated texts).
    auto doCorrida = [&](int aFonte, const TLinhaPreparada& aLinha) {
        // Positions stay relative to the line (y = 0). The caller passes the line's origin to
        // drawGlyphRun.
        QList<quint32> indices;
        QList<QPointF> posicoes;
        indices.reserve(aLinha.QuantidadeGlifos);
        posicoes.reserve(aLinha.QuantidadeGlifos);
        const auto* glifo = Glifos.data() + aLinha.PrimeiroGlifo;
        for (qsizetype i = 0; i < aLinha.QuantidadeGlifos; ++i, ++glifo) {
            indices.append(glifo->Indice);
            posicoes.append(QPointF(glifo->X, 0));
        }
        QGlyphRun corrida;
        corrida.setRawFont(FontesBrutas[static_cast<size_t>(aFonte)]);
        corrida.setGlyphIndexes(indices);
        corrida.setPositions(posicoes);
        return corrida;
    };

    for (const auto& operacao : Paginas[static_cast<size_t>(aPagina)]) {
        // Strokes and unrotated texts on no background cover nothing: they may wait.
        const bool traco = operacao.Tipo == TOperacaoRelatorio::TTipo::Linha;
        // Rectangles, images, bars, HTML, and texts with a background or rotation flush the
        // pending glyphs and return to millimetres. Only rectangles, images and bars also flush
        // the borders. Lines and plain unrotated texts flush nothing.
        if (!traco && (operacao.Tipo != TOperacaoRelatorio::TTipo::Texto || operacao.Fundo.isValid() ||
                       operacao.Rotacao != 0)) {
            doDescarregarTextos();
            doEmMilimetros();
        }
        if (!traco && operacao.Tipo != TOperacaoRelatorio::TTipo::Texto &&
            operacao.Tipo != TOperacaoRelatorio::TTipo::Html) {
            doDescarregarBordas();
        }
        switch (operacao.Tipo) {
        case TOperacaoRelatorio::TTipo::Retangulo:
            doCaneta(doCanetaLinha(operacao.Cor, operacao.Espessura));
            aPainter.setBrush(operacao.Fundo.isValid() ? QBrush(operacao.Fundo) : QBrush(Qt::NoBrush));
            if (operacao.Raio > 0) {
                aPainter.drawRoundedRect(operacao.Caixa, operacao.Raio, operacao.Raio);
            } else {
                aPainter.drawRect(operacao.Caixa);
            }
            break;
        case TOperacaoRelatorio::TTipo::Linha:
            doFecharBordas();
            doAcrescentarTracos({operacao.Cor.rgba(), operacao.Espessura, operacao.Tracejada},
                                &operacao.Segmento, 1);
            break;
        case TOperacaoRelatorio::TTipo::Imagem:
            aPainter.drawImage(operacao.Caixa, *operacao.Imagem);
            break;
        case TOperacaoRelatorio::TTipo::Barras: {
            // Bars are filled with antialiasing off. It is switched back on for the operations
            // that follow.
            aPainter.setRenderHint(QPainter::Antialiasing, false);
            for (const auto& barra : operacao.Barras) {
                aPainter.fillRect(barra, operacao.Cor);
            }
            aPainter.setRenderHint(QPainter::Antialiasing, true);
            break;
        }
        case TOperacaoRelatorio::TTipo::Texto:
        case TOperacaoRelatorio::TTipo::Html: {
            if (operacao.Fundo.isValid()) {
                aPainter.fillRect(operacao.Caixa, operacao.Fundo);
            }
            const QTransform quadro = doTransformacaoQuadro(operacao.Caixa, operacao.Rotacao);
            if (operacao.Documento) {
                // Reading right to left from base: the frame, the margin inside it, the scale from
                // device units to millimetres, and a shift up by TopoDocumento. The shift puts
                // this piece's first line at the top of the box.
                const double topo = operacao.TopoDocumento * pontosPorMm;
                aPainter.setWorldTransform(QTransform::fromTranslate(0, -topo) *
                                           QTransform::fromScale(1 / pontosPorMm, 1 / pontosPorMm) *
                                           QTransform::fromTranslate(operacao.Margem, operacao.Margem) *
                                           quadro * base);
                if (operacao.QuantidadeLinhas >= 0) {
                    // Only the lines of this piece, each drawn on its own (a clip would still
                    // write the neighbouring lines' text into a PDF).
                    int indice = 0;
                    const int fim = operacao.LinhaInicial + operacao.QuantidadeLinhas;
                    for (QTextBlock bloco = operacao.Documento->begin(); bloco.isValid() && indice < fim;
                         bloco = bloco.next()) {
                        const QTextLayout* layout = bloco.layout();
                        for (int i = 0; layout != nullptr && i < layout->lineCount(); ++i, ++indice) {
                            if (indice >= operacao.LinhaInicial && indice < fim) {
                                layout->lineAt(i).draw(&aPainter, layout->position());
                            }
                        }
                    }
                } else {
                    operacao.Documento->drawContents(&aPainter);
                }
                aPainter.setWorldTransform(base);
                // The document's drawing sets its own pens, so the tracked pen is read back from
                // the painter.
                canetaAtual = aPainter.pen();
            } else if (!operacao.Linhas.empty()) {
                // Unrotated texts share one transform: their box only moves the origin.
                QPointF deslocamento;
                // Unrotated texts use the shared text transform and add the box corner to each
                // origin. Rotated ones get a transform of their own, which is neither shared
                // transform, so the flag is cleared.
                if (operacao.Rotacao == 0) {
                    if (!emUnidadesTexto) {
                        aPainter.setWorldTransform(unidadesTexto);
                        emUnidadesTexto = true;
                    }
                    deslocamento = operacao.Caixa.topLeft();
                } else {
                    aPainter.setWorldTransform(QTransform::fromScale(1 / pontosPorMm, 1 / pontosPorMm) *
                                               quadro * base);
                    emUnidadesTexto = false;
                }
                bool comFonte = false;
                for (const auto& linha : operacao.Linhas) {
                    // Box corner plus line origin, in millimetres, converted to device units. A
                    // box at x 10 mm with a line origin of 2 mm gives about 566.9, which
                    // doAcrescentar rounds to 567.
                    const QPointF origem = (deslocamento + linha.Origem) * pontosPorMm;
                    if (linha.QuantidadeGlifos > 0) {
                        if (operacao.Rotacao == 0) {
                            doAcrescentar(operacao.Fonte, operacao.Cor, linha, origem);
                        } else {
                            doCaneta(QPen(operacao.Cor));
                            aPainter.drawGlyphRun(origem, doCorrida(operacao.Fonte, linha));
                        }
                        continue;
                    }
                    // Lines without glyphs fall back to drawText with a QFont. The font and pen
                    // are set at most once per operation.
                    if (!comFonte) {
                        aPainter.setFont(doFonte(operacao.Fonte));
                        doCaneta(QPen(operacao.Cor));
                        comFonte = true;
                    }
                    aPainter.drawText(origem, linha.Texto);
                }
                // A rotated text leaves its own transform in place, so base is restored here.
                if (operacao.Rotacao != 0) {
                    aPainter.setWorldTransform(base);
                }
            }
            if (operacao.Bordas != 0) {
                // Borders wait in the batch for their solid pen of this colour and width. For
                // example, Bordas 12 (4 + 8) adds the top and bottom edges.
                auto& lista = bordas[{operacao.Cor.rgba(), operacao.Espessura, false}];
                const QRectF& c = operacao.Caixa;
                if (operacao.Bordas & 1) {
                    lista.emplace_back(c.topLeft(), c.bottomLeft());
                }
                if (operacao.Bordas & 2) {
                    lista.emplace_back(c.topRight(), c.bottomRight());
                }
                if (operacao.Bordas & 4) {
                    lista.emplace_back(c.topLeft(), c.topRight());
                }
                if (operacao.Bordas & 8) {
                    lista.emplace_back(c.bottomLeft(), c.bottomRight());
                }
            }
            break;
        }
        }
    }
    // Texts are flushed before borders, so the last borders are painted over the last texts.
    doDescarregarTextos();
    doDescarregarBordas();
    aPainter.restore();
}

QString TPaginasRelatorio::Texto(int aPagina) const {
    QString texto;
    if (aPagina < 0 || aPagina >= static_cast<int>(Paginas.size())) {
        return texto;
    }
    // Each text or HTML operation with non-empty Texto contributes that text plus a newline, in
    // page order. A page out of range gives an empty string.
    for (const auto& operacao : Paginas[static_cast<size_t>(aPagina)]) {
        if ((operacao.Tipo == TOperacaoRelatorio::TTipo::Texto ||
             operacao.Tipo == TOperacaoRelatorio::TTipo::Html) &&
            !operacao.Texto.isEmpty()) {
            texto += operacao.Texto;
            texto += '\n';
        }
    }
    return texto;
}
