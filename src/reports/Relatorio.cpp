/*
 * Prepares reports and writes them out as PDF or to print. TRelatorio holds a parsed template and
 * margin overrides; Preparar lays the template over the data into a TRelatorioPreparado, which
 * owns the laid-out pages. Printing and every PDF export go through doPintarPaginas, which paints
 * each page in millimetres onto a paged device. PDF export is layered: the in-memory and file
 * overloads open a buffer or a QSaveFile and hand it to the stream overload, which sets up the
 * QPdfWriter and its XMP metadata.
 */
#include "reports/Relatorio.h"

#include "core/Erro.h"
#include "reports/LayoutRelatorio.h"
#include "reports/ModeloRelatorio.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace {

const QString kPrefixoErroPdf = QStringLiteral("Erro [EXPORTAR PDF]: ");
const QString kPrefixoErroImpressao = QStringLiteral("Erro [IMPRIMIR RELATÓRIO]: ");
// Dots per inch for the PDF writer; doPintarPaginas scales by dpi / 25.4, so at 1200 dpi one
// millimetre is about 47.24 device units.
constexpr int kResolucaoPdf = 1200;

// Creation date written into the document: the given one, else now; with
// KARDO_PDF_DATA_FIXA set, that date (ISO 8601) or 2000-01-01 00:00 UTC.
QDateTime doDataCriacao(const QDateTime& aData) {
    // A valid caller-supplied date always wins, even when the environment variable is set.
    if (aData.isValid()) {
        return aData;
    }
    const QByteArray fixa = qgetenv("KARDO_PDF_DATA_FIXA");
    // Unset variable: the real current time, so output differs between runs.
    if (fixa.isNull()) {
        return QDateTime::currentDateTime();
    }
    const QDateTime lida = QDateTime::fromString(QString::fromUtf8(fixa).trimmed(), Qt::ISODate);
    // A set but unparsable value still gives a fixed date, keeping the output reproducible.
    return lida.isValid() ? lida : QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
}

// The document's XMP packet: Qt's writer takes title and creator only; subject,
// keywords, author, producer and the creation date travel here.
QByteArray doMetadadosXmp(const TMetadadosPdf& aMetadados, const QDateTime& aData) {
    // HTML-escaping turns <, >, & and quotes into entities, so a title such as "A & B" cannot
    // break the XML.
    auto texto = [](const QString& aValor) { return aValor.toHtmlEscaped().toUtf8(); };
    QByteArray xmp;
    xmp += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n";
    xmp += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + texto(aMetadados.Titulo) +
           "</rdf:li></rdf:Alt></dc:title>\n";
    xmp += "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + texto(aMetadados.Assunto) +
           "</rdf:li></rdf:Alt></dc:description>\n";
    xmp += "<dc:creator><rdf:Seq><rdf:li>" + texto(aMetadados.Autor) + "</rdf:li></rdf:Seq></dc:creator>\n";
    xmp += "<pdf:Keywords>" + texto(aMetadados.PalavrasChave) + "</pdf:Keywords>\n";
    // The author fills Producer and CreatorTool as well; TMetadadosPdf has no separate fields for
    // them.
    xmp += "<pdf:Producer>" + texto(aMetadados.Autor) + "</pdf:Producer>\n";
    xmp += "<xmp:CreatorTool>" + texto(aMetadados.Autor) + "</xmp:CreatorTool>\n";
    // One ISO timestamp serves as both creation and modification date.
    const QByteArray data = aData.toString(Qt::ISODate).toUtf8();
    xmp += "<xmp:CreateDate>" + data + "</xmp:CreateDate>\n<xmp:ModifyDate>" + data + "</xmp:ModifyDate>\n";
    xmp += "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    return xmp;
}

// Every page onto the device, the whole page painted (origin at its corner; the template's
// margins stay recorded in the layout); failures carry aPrefixo.
void doPintarPaginas(const TRelatorioPreparado& aRelatorio, QPagedPaintDevice& aDispositivo,
                     const QString& aPrefixo) {
    // Checked before the device is touched, so an empty report never opens a print job or starts a
    // PDF.
    if (aRelatorio.Vazio()) {
        throw EKardoException(aPrefixo + QStringLiteral("não há relatório preparado."));
    }
    QPageLayout layout = aRelatorio.Layout();
    // Full-page mode puts the painter's origin at the paper corner, which PintarPagina expects; in
    // the default mode the origin would sit at the margin corner.
    layout.setMode(QPageLayout::FullPageMode);
    // The layout must be set before QPainter::begin, since the first page takes its size from it.
    aDispositivo.setPageLayout(layout);
    QPainter painter;
    if (!painter.begin(&aDispositivo)) {
        throw EKardoException(aPrefixo + QStringLiteral("o dispositivo de impressão não pôde ser aberto."));
    }
    // Converts device pixels to millimetres: at 1200 dpi, an A4 width of 210 mm becomes about 9921
    // device units.
    painter.scale(aDispositivo.logicalDpiX() / 25.4, aDispositivo.logicalDpiY() / 25.4);
    for (int pagina = 0; pagina < aRelatorio.Paginas(); ++pagina) {
        // Page 0 uses the page opened by begin; each later page needs newPage first. The painter
        // is ended before the throw so the device is not left open.
        if (pagina > 0 && !aDispositivo.newPage()) {
            painter.end();
            throw EKardoException(aPrefixo +
                                  QStringLiteral("o dispositivo recusou a página %1.").arg(pagina + 1));
        }
        aRelatorio.PintarPagina(pagina, painter);
    }
    // end() completes the job, so failures while writing are reported here.
    if (!painter.end()) {
        throw EKardoException(aPrefixo + QStringLiteral("a impressão não pôde ser concluída."));
    }
}

} // namespace

// ---- TRelatorioPreparado -------------------------------------------------------------------

TRelatorioPreparado::TRelatorioPreparado() = default;
TRelatorioPreparado::~TRelatorioPreparado() = default;
TRelatorioPreparado::TRelatorioPreparado(TRelatorioPreparado&&) noexcept = default;
TRelatorioPreparado& TRelatorioPreparado::operator=(TRelatorioPreparado&&) noexcept = default;

bool TRelatorioPreparado::Vazio() const {
    // True both before Preparar has run (no pages object) and when the layout produced zero pages.
    return !fPaginas || fPaginas->Paginas.empty();
}

int TRelatorioPreparado::Paginas() const {
    return fPaginas ? static_cast<int>(fPaginas->Paginas.size()) : 0;
}

QPageLayout TRelatorioPreparado::Layout() const {
    // With nothing prepared, falls back to A4 portrait with zero margins in millimetres.
    return fPaginas ? fPaginas->Layout
                    : QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                                  QPageLayout::Millimeter);
}

void TRelatorioPreparado::PintarPagina(int aPagina, QPainter& aPainter) const {
    // Unprepared reports paint nothing and raise nothing here; callers reach the error through
    // doPintarPaginas.
    if (fPaginas) {
        fPaginas->doPintar(aPagina, aPainter);
    }
}

void TRelatorioPreparado::Imprimir(QPagedPaintDevice& aDispositivo) const {
    doPintarPaginas(*this, aDispositivo, kPrefixoErroImpressao);
}

QByteArray TRelatorioPreparado::ExportarPDF(const TMetadadosPdf& aMetadados) const {
    QByteArray pdf;
    // Capacity hint only, at 64 KiB per page: three pages reserve 196608 bytes.
    pdf.reserve(Paginas() * 64 * 1024);
    QBuffer buffer(&pdf);
    // Opened here, so the stream overload sees an open device and does not reopen it.
    buffer.open(QIODevice::WriteOnly);
    ExportarPDF(aMetadados, buffer);
    buffer.close();
    return pdf;
}

void TRelatorioPreparado::ExportarPDF(const TMetadadosPdf& aMetadados, QIODevice& aSaida) const {
    if (Vazio()) {
        throw EKardoException(kPrefixoErroPdf + QStringLiteral("não há relatório preparado."));
    }
    // A closed device is opened write-only; an already-open one is used as it is, if it accepts
    // writes.
    if (!aSaida.isOpen() && !aSaida.open(QIODevice::WriteOnly)) {
        throw EKardoException(kPrefixoErroPdf +
                              QStringLiteral("a saída não pôde ser aberta: %1").arg(aSaida.errorString()));
    }
    if (!aSaida.isWritable()) {
        throw EKardoException(kPrefixoErroPdf + QStringLiteral("a saída não aceita escrita."));
    }
    // The writer is given its resolution and metadata before painting starts.
    QPdfWriter escritor(&aSaida);
    escritor.setResolution(kResolucaoPdf);
    escritor.setTitle(aMetadados.Titulo);
    escritor.setCreator(aMetadados.Autor);
    escritor.setDocumentXmpMetadata(doMetadadosXmp(aMetadados, doDataCriacao(aMetadados.DataCriacao)));
    doPintarPaginas(*this, escritor, kPrefixoErroPdf);
}

void TRelatorioPreparado::ExportarPDF(const TMetadadosPdf& aMetadados, const QString& aArquivo) const {
    const QFileInfo info(aArquivo);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(info.absolutePath())) {
        throw EKardoException(kPrefixoErroPdf +
                              QStringLiteral("a pasta \"%1\" não pôde ser criada.").arg(info.absolutePath()));
    }
    // Written beside the final file and renamed at the end: a failure leaves no file behind.
    QSaveFile arquivo(info.absoluteFilePath());
    if (!arquivo.open(QIODevice::WriteOnly)) {
        throw EKardoException(
            kPrefixoErroPdf +
            QStringLiteral("o arquivo \"%1\" não pôde ser criado: %2").arg(aArquivo, arquivo.errorString()));
    }
    // The explicit cast selects the stream overload. If it throws, commit is never reached.
    ExportarPDF(aMetadados, static_cast<QIODevice&>(arquivo));
    // commit replaces the target file; a failure here still leaves the previous file untouched.
    if (!arquivo.commit()) {
        throw EKardoException(
            kPrefixoErroPdf +
            QStringLiteral("o arquivo \"%1\" não pôde ser gravado: %2").arg(aArquivo, arquivo.errorString()));
    }
}

QString TRelatorioPreparado::Texto(int aPagina) const {
    // Empty text when nothing has been prepared.
    return fPaginas ? fPaginas->Texto(aPagina) : QString();
}

// ---- TRelatorio ------------------------------------------------------------------------------

TRelatorio::TRelatorio() = default;
TRelatorio::~TRelatorio() = default;

void TRelatorio::CarregarModeloArquivo(const QString& aArquivo) {
    QFile arquivo(aArquivo);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw EKardoException(
            kPrefixoErroModelo +
            QStringLiteral("o modelo \"%1\" não pôde ser lido: %2").arg(aArquivo, arquivo.errorString()));
    }
    // The template file is always decoded as UTF-8.
    const QString texto = QString::fromUtf8(arquivo.readAll());
    // fModelo is replaced only after parsing succeeds, so a malformed file leaves the previous
    // template loaded.
    fModelo = doLerModeloRelatorio(texto, QFileInfo(aArquivo).absolutePath());
}

void TRelatorio::CarregarModeloTexto(const QString& aTexto) {
    // No folder is passed for a template given as text.
    fModelo = doLerModeloRelatorio(aTexto, {});
}

bool TRelatorio::ModeloCarregado() const {
    return fModelo != nullptr;
}

void TRelatorio::DefinirMargens(double aSuperior, double aInferior, double aEsquerda, double aDireita) {
    // Stored in the order top, bottom, left, right, and passed to the layout in that order.
    fMargens[0] = aSuperior;
    fMargens[1] = aInferior;
    fMargens[2] = aEsquerda;
    fMargens[3] = aDireita;
}

TRelatorioPreparado TRelatorio::Preparar(const TDadosRelatorio& aDados) const {
    if (!fModelo) {
        throw EKardoException(kPrefixoErroModelo + QStringLiteral("nenhum modelo foi carregado."));
    }
    TRelatorioPreparado preparado;
    // Each call lays out afresh, so one TRelatorio can prepare many reports over different data.
    preparado.fPaginas = doMontarRelatorio(*fModelo, aDados, fMargens);
    return preparado;
}
