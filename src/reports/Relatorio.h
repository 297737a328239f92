#pragma once

// The report engine: a template (our own XML format, see the README) laid out
// over named datasets into pages, painted onto any paged device (PDF writer,
// printer, preview).

#include "reports/ConjuntoDados.h"

#include <QByteArray>
#include <QDateTime>
#include <QPageLayout>
#include <QString>

#include <memory>

class QIODevice;
class QPagedPaintDevice;
class QPainter;

// Extension of template files; a template value not ending in it is the text itself.
inline const QString kExtensaoModeloRelatorio = QStringLiteral(".krt");

struct TMetadadosPdf {
    QString Titulo;
    QString Assunto;
    QString PalavrasChave;
    QString Autor; // also creator and producer
    // Creation date written in the file; null = now, unless KARDO_PDF_DATA_FIXA is
    // set in the environment (reproducible output: a fixed date, no random ids).
    QDateTime DataCriacao;
};

class TModeloRelatorio;  // the parsed template
class TPaginasRelatorio; // laid-out pages (display lists)

// The prepared report: the laid-out pages, ready to be painted any number of times.
class TRelatorioPreparado {
public:
    TRelatorioPreparado();
    ~TRelatorioPreparado();
    TRelatorioPreparado(TRelatorioPreparado&&) noexcept;
    TRelatorioPreparado& operator=(TRelatorioPreparado&&) noexcept;

    bool Vazio() const;
    int Paginas() const;
    // Page size, orientation and margins of the template.
    QPageLayout Layout() const;
    // Paints page aPagina (from 0) with the painter's origin at the page's top-left
    // corner (not the margins) and the painter scaled so that 1 unit = 1 mm.
    void PintarPagina(int aPagina, QPainter& aPainter) const;
    // Sets the device's page layout and paints every page, a new page between them.
    // Throws EKardoException when the device cannot be painted.
    void Imprimir(QPagedPaintDevice& aDispositivo) const;
    // PDF into memory / a stream / a file (missing folders created; on failure no
    // file is left behind). Fonts are embedded. Throw EKardoException.
    QByteArray ExportarPDF(const TMetadadosPdf& aMetadados) const;
    void ExportarPDF(const TMetadadosPdf& aMetadados, QIODevice& aSaida) const;
    void ExportarPDF(const TMetadadosPdf& aMetadados, const QString& aArquivo) const;

    // Text of every page, in painting order (tests and diagnostics).
    QString Texto(int aPagina) const;

private:
    friend class TRelatorio;
    std::unique_ptr<TPaginasRelatorio> fPaginas;
};

class TRelatorio {
public:
    TRelatorio();
    ~TRelatorio();

    // The template from a file (any path) or from its text. Throw EKardoException
    // ("Erro [MODELO DE RELATÓRIO]: ...") for a malformed template, naming the line.
    void CarregarModeloArquivo(const QString& aArquivo);
    void CarregarModeloTexto(const QString& aTexto);
    bool ModeloCarregado() const;

    // Left to the template when negative.
    void DefinirMargens(double aSuperior, double aInferior, double aEsquerda, double aDireita);

    // Lays the template out over aDados in two passes (the second knows the page
    // count). Throws EKardoException when the template names a dataset or field
    // aDados does not have, or an image cannot be read.
    TRelatorioPreparado Preparar(const TDadosRelatorio& aDados) const;

private:
    std::unique_ptr<TModeloRelatorio> fModelo;
    double fMargens[4] = {-1, -1, -1, -1};
};
