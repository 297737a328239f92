#include "ui/TraducaoQt.h"
#include "support/Apoio.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

QString doTextoBotao(QDialogButtonBox::StandardButton aBotao) {
    QDialogButtonBox caixa(aBotao);
    return caixa.button(aBotao)->text();
}

} // namespace

// One sequence: the application keeps the translation it was given.
TEST(TraducaoQtTest, BotoesPadraoEmPortuguesESemArquivoSoUmaLinhaNoLog) {
    TPastaTeste pasta;
    // Without the file the texts stay as Qt ships them, and the start-up log says why.
    EXPECT_FALSE(TTraducaoQt::doInstalar(pasta.Caminho()));
    EXPECT_EQ(doTextoBotao(QDialogButtonBox::Cancel), QStringLiteral("Cancel"));
    const QString log =
        QString::fromUtf8(pasta.Ler(QStringLiteral("Log/Inicializacao/LogInicializacao.txt")));
    EXPECT_EQ(log.count(QLatin1Char('\n')), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("qtbase_pt_BR.qm não encontrada em ") + pasta.Caminho()))
        << log.toStdString();

    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                       QStringLiteral("/qtbase_pt_BR.qm")) &&
        !IsServidoresObrigatorios()) {
        GTEST_SKIP() << "qt6-translations-l10n não instalado";
    }
    ASSERT_TRUE(TTraducaoQt::doInstalar());
    EXPECT_EQ(doTextoBotao(QDialogButtonBox::Cancel), QStringLiteral("Cancelar"));
    EXPECT_EQ(doTextoBotao(QDialogButtonBox::Yes), QStringLiteral("&Sim"));
    // Installing again replaces the translation; a later missing file keeps the one there is.
    EXPECT_TRUE(TTraducaoQt::doInstalar());
    EXPECT_FALSE(TTraducaoQt::doInstalar(pasta.Caminho()));
    EXPECT_EQ(doTextoBotao(QDialogButtonBox::Cancel), QStringLiteral("Cancelar"));
}
