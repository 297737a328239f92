/*
 * Loads Qt's own Brazilian Portuguese texts and installs them on the application. The file-level
 * owner holds the one installed translator, so a second call replaces the first.
 */
#include "ui/TraducaoQt.h"

#include "core/HelperLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

// The installed translation; the application keeps only a pointer to it.
std::unique_ptr<QTranslator> gTraducao;

} // namespace

bool TTraducaoQt::doInstalar(const QString& aPasta) {
    const QString pasta = aPasta.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : aPasta;
    auto traducao = std::make_unique<QTranslator>();
    // The locale overload builds the file name from prefix, separator and locale, and looks in the
    // folder for the pt_BR file and its more general fallbacks.
    if (!traducao->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                        QStringLiteral("_"), pasta)) {
        THelperLog::doGravaLogInicializacao(
            QStringLiteral("Textos do Qt em inglês: tradução %1 não encontrada em %2 (no Debian, pacote "
                           "qt6-translations-l10n).")
                .arg(NomeArquivo, QDir::toNativeSeparators(pasta)));
        return false;
    }
    // Removed from the application before the move below destroys it. A failed load returns
    // earlier, so the previous translation stays installed.
    if (gTraducao) {
        QCoreApplication::removeTranslator(gTraducao.get());
    }
    gTraducao = std::move(traducao);
    QCoreApplication::installTranslator(gTraducao.get());
    return true;
}
