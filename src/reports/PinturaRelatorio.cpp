#include "reports/LayoutRelatorio.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

namespace {

// The frame of a rotated text: origin and direction inside the box.
QTransform doTransformacaoQuadro(const QRectF& aCaixa, int aRotacao) {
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

QPen doCaneta(const QColor& aCor, double aEspessura, bool aTracejada = false) {
    if (aEspessura <= 0) {
        return Qt::NoPen;
    }
    QPen caneta(aCor, aEspessura, aTracejada ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    return caneta;
}

} // namespace

void TPaginasRelatorio::doPintar(int aPagina, QPainter& aPainter) const {
    if (aPagina < 0 || aPagina >= static_cast<int>(Paginas.size())) {
        return;
    }
    aPainter.save();
    aPainter.setRenderHint(QPainter::Antialiasing, true);
    aPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QTransform base = aPainter.worldTransform();
    // Texts are drawn in units of the measuring device (1/kDpiMedida inch), where they were
    // measured. The painter resolves a font's points with the device's dpi D, so a font of
    // Pt points is set at Pt * kDpiMedida / D to come out at its size.
    const double dpi = aPainter.device() != nullptr ? aPainter.device()->logicalDpiY() : 96.0;
    const double fatorFonte = kDpiMedida / dpi;
    const double pontosPorMm = kDpiMedida / 25.4;
    std::vector<QFont> fontes(Fontes.size());
    std::vector<bool> prontas(Fontes.size(), false);

    for (const auto& operacao : Paginas[static_cast<size_t>(aPagina)]) {
        switch (operacao.Tipo) {
        case TOperacaoRelatorio::TTipo::Retangulo:
            aPainter.setPen(doCaneta(operacao.Cor, operacao.Espessura));
            aPainter.setBrush(operacao.Fundo.isValid() ? QBrush(operacao.Fundo) : QBrush(Qt::NoBrush));
            if (operacao.Raio > 0) {
                aPainter.drawRoundedRect(operacao.Caixa, operacao.Raio, operacao.Raio);
            } else {
                aPainter.drawRect(operacao.Caixa);
            }
            break;
        case TOperacaoRelatorio::TTipo::Linha:
            aPainter.setPen(doCaneta(operacao.Cor, operacao.Espessura, operacao.Tracejada));
            aPainter.drawLine(operacao.Segmento);
            break;
        case TOperacaoRelatorio::TTipo::Imagem:
            aPainter.drawImage(operacao.Caixa, operacao.Imagem);
            break;
        case TOperacaoRelatorio::TTipo::Barras: {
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
                aPainter.setWorldTransform(QTransform::fromScale(1 / pontosPorMm, 1 / pontosPorMm) *
                                           QTransform::fromTranslate(operacao.Margem, operacao.Margem) *
                                           quadro * base);
                operacao.Documento->drawContents(&aPainter);
                aPainter.setWorldTransform(base);
            } else if (!operacao.Linhas.empty()) {
                const size_t indice = static_cast<size_t>(operacao.Fonte);
                if (!prontas[indice]) {
                    const TFonteModelo& modelo = Fontes[indice];
                    QFont fonte(modelo.Familia);
                    fonte.setPointSizeF(modelo.Tamanho * fatorFonte);
                    fonte.setBold(modelo.Negrito);
                    fonte.setItalic(modelo.Italico);
                    fonte.setHintingPreference(QFont::PreferNoHinting);
                    fontes[indice] = fonte;
                    prontas[indice] = true;
                }
                aPainter.setFont(fontes[indice]);
                aPainter.setPen(operacao.Cor);
                aPainter.setWorldTransform(QTransform::fromScale(1 / pontosPorMm, 1 / pontosPorMm) * quadro *
                                           base);
                for (const auto& linha : operacao.Linhas) {
                    aPainter.drawText(linha.Origem * pontosPorMm, linha.Texto);
                }
                aPainter.setWorldTransform(base);
            }
            if (operacao.Bordas != 0) {
                aPainter.setPen(doCaneta(operacao.Cor, operacao.Espessura));
                const QRectF& c = operacao.Caixa;
                if (operacao.Bordas == 15) {
                    aPainter.setBrush(Qt::NoBrush);
                    aPainter.drawRect(c);
                } else {
                    if (operacao.Bordas & 1) {
                        aPainter.drawLine(c.topLeft(), c.bottomLeft());
                    }
                    if (operacao.Bordas & 2) {
                        aPainter.drawLine(c.topRight(), c.bottomRight());
                    }
                    if (operacao.Bordas & 4) {
                        aPainter.drawLine(c.topLeft(), c.topRight());
                    }
                    if (operacao.Bordas & 8) {
                        aPainter.drawLine(c.bottomLeft(), c.bottomRight());
                    }
                }
            }
            break;
        }
        }
    }
    aPainter.restore();
}

QString TPaginasRelatorio::Texto(int aPagina) const {
    QString texto;
    if (aPagina < 0 || aPagina >= static_cast<int>(Paginas.size())) {
        return texto;
    }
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
