/*
 * Implements the test helpers. A temporary folder serves as both the working directory and the
 * application's executable folder for as long as the object lives. Files are written and read by
 * name inside that folder. The remaining helpers read the runner's environment variables.
 */
#include "support/Apoio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

// The previous directory is captured in the initialiser, before the body switches to the new
// folder.
TPastaTeste::TPastaTeste() : fPastaAnterior(QDir::currentPath()) {
    EXPECT_TRUE(fPasta.isValid());
    QDir::setCurrent(fPasta.path());
    TContextoAplicacao::DefinirPastaExecutavel(fPasta.path());
}

TPastaTeste::~TPastaTeste() {
    // The destructor body runs before fPasta is destroyed, so the working directory leaves the
    // folder before it is deleted. Any fixed clock a test installed is dropped.
    QDir::setCurrent(fPastaAnterior);
    TContextoAplicacao::DefinirPastaExecutavel({});
    TContextoAplicacao::DefinirRelogio(nullptr);
}

void TPastaTeste::Escrever(const QString& aNome, const QByteArray& aConteudo) const {
    QFile f(Arquivo(aNome));
    // Subfolders are created first, so names such as "dados/x.ini" work.
    QDir().mkpath(QFileInfo(f).absolutePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(aConteudo);
}

QByteArray TPastaTeste::Ler(const QString& aNome) const {
    QFile f(Arquivo(aNome));
    // A missing file reads as an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

QString doVariavelAmbiente(const char* aNome) {
    return qEnvironmentVariable(aNome);
}

bool IsServidoresObrigatorios() {
    // Only the value 1 counts. An unset or non-numeric variable reads as 0.
    return qEnvironmentVariableIntValue("KARDO_TESTE_EXIGE_SERVIDORES") == 1;
}

QString doPastaCapturas() {
    const QString env = qEnvironmentVariable("KARDO_SCREENSHOTS");
    const QString pasta =
        env.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots") : env;
    QDir().mkpath(pasta);
    return QDir(pasta).absolutePath();
}
