/*
 * Keeps two process-wide overrides, the executable folder and the clock, each in a function-local
 * static that is built on first use. Each getter returns the override when one is set and
 * otherwise falls back to the real folder or to the system clock.
 */
#include "core/ContextoAplicacao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString& pastaDefinida() {
    static QString pasta;
    return pasta;
}

std::shared_ptr<iRelogio>& relogio() {
    static std::shared_ptr<iRelogio> r = std::make_shared<TRelogioSistema>();
    return r;
}

// Tries the Qt application's folder first. Before any QCoreApplication exists, it uses the target
// of /proc/self/exe where that link exists, and finally the working directory.
QString pastaDoProcesso() {
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath();
    }
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    if (exe.exists()) {
        return QFileInfo(exe.symLinkTarget()).absolutePath();
    }
    return QDir::currentPath();
}

} // namespace

QString TContextoAplicacao::PastaExecutavel() {
    const QString& definida = pastaDefinida();
    return definida.isEmpty() ? pastaDoProcesso() : definida;
}

void TContextoAplicacao::DefinirPastaExecutavel(const QString& aPasta) {
    pastaDefinida() = aPasta.isEmpty() ? QString() : QDir::cleanPath(QDir(aPasta).absolutePath());
}

QDateTime TContextoAplicacao::Agora() {
    return relogio()->Agora();
}

void TContextoAplicacao::DefinirRelogio(std::shared_ptr<iRelogio> aRelogio) {
    relogio() = aRelogio ? std::move(aRelogio) : std::make_shared<TRelogioSistema>();
}
