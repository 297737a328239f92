#pragma once

// Laid-out pages of a report: one display list (draw operations in millimetres,
// origin at the page's top-left corner) per page, with the texts already
// measured and wrapped, so painting never lays anything out again.

#include "reports/ModeloRelatorio.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPageLayout>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QTextDocument;
class TDadosRelatorio;

// Texts are measured on a virtual device of this resolution; painting scales
// the measured positions to the real device.
inline constexpr double kDpiMedida = 1200.0;

// A line of text (or, on justified lines, one word) at its baseline start in the
// text's frame (mm; the frame is the box, rotated with the text).
struct TLinhaPreparada {
    QPointF Origem;
    QString Texto;
    // Its glyphs, [PrimeiroGlifo, PrimeiroGlifo + QuantidadeGlifos) of TPaginasRelatorio::Glifos;
    // none when the text needs something the font lacks (then it is drawn as text, with font
    // fallback).
    qsizetype PrimeiroGlifo = 0;
    qsizetype QuantidadeGlifos = 0;
};

// A glyph of a line, in the font of TPaginasRelatorio::FontesBrutas its operation names.
struct TGlifoPreparado {
    quint32 Indice = 0;
    double X = 0; // from the line's origin, in units of the measuring device
};

struct TOperacaoRelatorio {
    enum class TTipo { Texto, Html, Retangulo, Linha, Imagem, Barras };
    TTipo Tipo = TTipo::Texto;
    QRectF Caixa; // page coordinates (mm)
    QColor Cor = Qt::black;
    QColor Fundo;
    double Espessura = 0.2;
    int Bordas = 0;
    double Raio = 0;
    bool Tracejada = false;
    // Texto / Html
    int Fonte = -1; // index into TPaginasRelatorio::Fontes
    int Rotacao = 0;
    double Margem = 0; // Html: inner padding
    std::vector<TLinhaPreparada> Linhas;
    QString Texto; // the lines shown, one per line (Texto of the page)
    std::shared_ptr<QTextDocument> Documento;
    // Html split between pages: the document's lines shown (QuantidadeLinhas < 0: all
    // of it) and the top of the first of them (mm from the document's top).
    int LinhaInicial = 0;
    int QuantidadeLinhas = -1;
    double TopoDocumento = 0;
    // Linha
    QLineF Segmento;
    // Imagem (shared: most operations have none, and a QImage costs even empty)
    std::shared_ptr<const QImage> Imagem;
    // Barras
    std::vector<QRectF> Barras;
};

class TPaginasRelatorio {
public:
    TPaginasRelatorio();
    ~TPaginasRelatorio();

    QPageLayout Layout;
    std::vector<TFonteModelo> Fontes; // as laid out (reduced sizes included)
    // By font: the glyphs' font at the measuring device's size (invalid for a font no line drew).
    std::vector<QRawFont> FontesBrutas;
    std::vector<TGlifoPreparado> Glifos; // of every line, shared
    std::vector<std::vector<TOperacaoRelatorio>> Paginas;

    void doPintar(int aPagina, QPainter& aPainter) const;
    QString Texto(int aPagina) const;
};

// Lays aModelo out over aDados (margins: top bottom left right). Throws
// EKardoException for data the template names but aDados lacks, an image that
// cannot be read, or a band taller than the page.
std::unique_ptr<TPaginasRelatorio> doMontarRelatorio(const TModeloRelatorio& aModelo,
                                                     const TDadosRelatorio& aDados, const double aMargens[4]);
