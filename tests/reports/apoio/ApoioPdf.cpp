/*
 * Writes PDF bytes to disk and reads them back through poppler's command-line tools and zbarimg.
 * All of these run through doExecutar, which waits for the tool and returns its standard output.
 * Most helpers write the document into a QTemporaryDir that lives only for the call, so the tool
 * finishes before the function returns and the folder goes away. Rendered pages instead stay in a
 * folder the caller chooses, where doDiferencaImagens and doDiferencaGolden compare them pixel by
 * pixel with reference PNGs.
 */
#include "apoio/ApoioPdf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// Waits up to 120 seconds. Success needs a normal exit with code 0, but standard output is
// returned either way, so a caller that passes no aOk gets whatever the tool printed.
QByteArray doExecutar(const QString& aPrograma, const QStringList& aArgumentos, bool* aOk = nullptr) {
    QProcess processo;
    processo.start(aPrograma, aArgumentos);
    const bool ok = processo.waitForFinished(120000) && processo.exitStatus() == QProcess::NormalExit &&
                    processo.exitCode() == 0;
    if (aOk != nullptr) {
        *aOk = ok;
    }
    return processo.readAllStandardOutput();
}

// A failed open still returns the path, and the tool then fails on the missing or empty file.
QString doGravarTemporario(const QTemporaryDir& aPasta, const QByteArray& aPdf) {
    const QString caminho = aPasta.filePath(QStringLiteral("documento.pdf"));
    QFile arquivo(caminho);
    if (arquivo.open(QIODevice::WriteOnly)) {
        arquivo.write(aPdf);
    }
    return caminho;
}

} // namespace

// The trailing "-" makes pdftotext write to standard output, which doExecutar captures.
QString doTextoPdf(const QByteArray& aPdf, bool aLayout) {
    QTemporaryDir pasta;
    QStringList argumentos;
    if (aLayout) {
        argumentos << QStringLiteral("-layout");
    }
    argumentos << QStringLiteral("-enc") << QStringLiteral("UTF-8") << doGravarTemporario(pasta, aPdf)
               << QStringLiteral("-");
    return QString::fromUtf8(doExecutar(QStringLiteral("pdftotext"), argumentos));
}

QStringList doRenderizarPdf(const QByteArray& aPdf, int aDpi, const QString& aPastaSaida) {
    QDir().mkpath(aPastaSaida);
    QDir pasta(aPastaSaida);
    const QString pdf = pasta.filePath(QStringLiteral("documento.pdf"));
    QFile arquivo(pdf);
    // An unwritable folder gives an empty list and runs no tool.
    if (!arquivo.open(QIODevice::WriteOnly)) {
        return {};
    }
    arquivo.write(aPdf);
    arquivo.close();
    // Old pages are deleted first, so a shorter document does not leave pages of an earlier run in
    // the returned list.
    for (const QString& antigo : pasta.entryList({QStringLiteral("pagina-*.png")}, QDir::Files)) {
        pasta.remove(antigo);
    }
    doExecutar(QStringLiteral("pdftoppm"),
               {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(aDpi), pdf,
                pasta.filePath(QStringLiteral("pagina"))});
    QStringList paginas;
    // The list follows the name order of the pagina-*.png files pdftoppm wrote.
    for (const QString& nome : pasta.entryList({QStringLiteral("pagina-*.png")}, QDir::Files, QDir::Name)) {
        paginas << pasta.filePath(nome);
    }
    return paginas;
}

// trimmed drops surrounding whitespace such as a trailing newline, so an image without a readable
// code gives an empty string.
QString doLerCodigoBarras(const QString& aPng) {
    return QString::fromUtf8(
               doExecutar(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), aPng}))
        .trimmed();
}

int doPaginasPdf(const QByteArray& aPdf) {
    QTemporaryDir pasta;
    bool ok = false;
    const QString saida =
        QString::fromUtf8(doExecutar(QStringLiteral("pdfinfo"), {doGravarTemporario(pasta, aPdf)}, &ok));
    // The expression is static, so it is compiled once. MultilineOption lets ^ match at each line
    // start, so a line "Pages:          3" yields 3.
    static const QRegularExpression paginas(QStringLiteral(R"(^Pages:\s+(\d+))"),
                                            QRegularExpression::MultilineOption);
    const auto achado = paginas.match(saida);
    // Gives -1 both when pdfinfo fails and when its output has no Pages line.
    return ok && achado.hasMatch() ? achado.captured(1).toInt() : -1;
}

QString doInfoPdf(const QByteArray& aPdf) {
    QTemporaryDir pasta;
    bool ok = false;
    const QString saida =
        QString::fromUtf8(doExecutar(QStringLiteral("pdfinfo"), {doGravarTemporario(pasta, aPdf)}, &ok));
    return ok ? saida : QString();
}

QStringList doFontesPdf(const QByteArray& aPdf) {
    QTemporaryDir pasta;
    const QStringList linhas =
        QString::fromUtf8(doExecutar(QStringLiteral("pdffonts"), {doGravarTemporario(pasta, aPdf)}))
            .split('\n');
    QStringList fontes;
    // Starting at index 2 skips pdffonts's header line and its dashed separator line.
    for (qsizetype i = 2; i < linhas.size(); ++i) {
        // simplified collapses runs of spaces, so splitting gives one column per word. For
        // example, "F1 Type1 Custom yes no no 5 0" gives 8 columns, and index 3 makes "F1 yes".
        const QStringList colunas = linhas[i].simplified().split(' ');
        // Lines with fewer than 5 columns, such as the empty last line, are skipped.
        if (colunas.size() >= 5) {
            // name type [encoding words...] emb sub uni object ID: emb is the 5th column from the end.
            fontes << colunas.first() + ' ' + colunas[colunas.size() - 5];
        }
    }
    return fontes;
}

double doDiferencaImagens(const QString& aPngA, const QString& aPngB, int aLimiar) {
    // RGB32 makes every scan line an array of QRgb, which the loops below index directly.
    const QImage a = QImage(aPngA).convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage(aPngB).convertToFormat(QImage::Format_RGB32);
    if (a.isNull() || b.isNull() || a.size() != b.size()) {
        return 1.0;
    }
    qint64 diferentes = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* linhaA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* linhaB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = linhaA[x];
            const QRgb pb = linhaB[x];
            // Alpha is ignored. With aLimiar 48, a red of 100 against 160 differs by 60, so the
            // pixel counts.
            if (std::abs(qRed(pa) - qRed(pb)) > aLimiar || std::abs(qGreen(pa) - qGreen(pb)) > aLimiar ||
                std::abs(qBlue(pa) - qBlue(pb)) > aLimiar) {
                ++diferentes;
            }
        }
    }
    // For example, 500 differing pixels in a 100 by 100 image give 0.05.
    return static_cast<double>(diferentes) / (static_cast<double>(a.width()) * a.height());
}

double doDiferencaGolden(const QString& aPng, const QString& aNome) {
    const QString golden = QDir(QStringLiteral(KARDO_GOLDEN_REPORTS)).filePath(aNome);
    // QFile::copy does not overwrite an existing file, so the old golden is removed first. The
    // result is 0 after a successful copy and 1 otherwise.
    if (qgetenv("KARDO_ATUALIZAR_GOLDEN") == "1") {
        QDir().mkpath(QFileInfo(golden).absolutePath());
        QFile::remove(golden);
        return QFile::copy(aPng, golden) ? 0.0 : 1.0;
    }
    // A missing golden gives the largest difference, so the comparison fails until the golden is
    // generated.
    if (!QFile::exists(golden)) {
        return 1.0;
    }
    return doDiferencaImagens(aPng, golden);
}
