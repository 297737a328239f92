// The program itself, run as a separate process: a termination request ends it
// even while a modal dialog waits for an answer.

#include "support/Apoio.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Waits for the file to hold aTrecho; false after aMilisegundos.
bool doEsperarTexto(const QString& aArquivo, const QString& aTrecho, int aMilisegundos) {
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < aMilisegundos) {
        QFile arquivo(aArquivo);
        if (arquivo.open(QIODevice::ReadOnly) && QString::fromUtf8(arquivo.readAll()).contains(aTrecho)) {
            return true;
        }
        QTest::qWait(50);
    }
    return false;
}

TEST(EncerramentoTest, PedidoDeTerminoEncerraComDialogoModalAberto) {
    // A folder of its own holding the program and nothing else: the start-up then stops at its
    // first question, whether to create the missing database settings.
    TPastaTeste pasta;
    const QString programa = pasta.Arquivo(QStringLiteral("Quilvaren"));
    // The program finds its files next to the executable: a link (same disk) or a copy.
    if (link(KARDO_QUILVAREN, programa.toLocal8Bit().constData()) != 0) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(KARDO_QUILVAREN), programa));
    }
    QProcess processo;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    processo.setProcessEnvironment(ambiente);
    processo.setProcessChannelMode(QProcess::ForwardedChannels);
    processo.start(programa, {});
    ASSERT_TRUE(processo.waitForStarted(10000));
    // The question is logged just before it is shown.
    const bool perguntou =
        doEsperarTexto(pasta.Arquivo(QStringLiteral("Log/Inicializacao/LogInicializacao.txt")),
                       QStringLiteral("String_Conexao.ini não encontrado"), 30000);
    EXPECT_TRUE(perguntou);
    QTest::qWait(500);
    ASSERT_EQ(processo.state(), QProcess::Running) << "o programa terminou sem esperar a resposta";

    QElapsedTimer relogio;
    relogio.start();
    ::kill(static_cast<pid_t>(processo.processId()), SIGTERM);
    const bool terminou = processo.waitForFinished(5000);
    if (!terminou) {
        processo.kill();
        processo.waitForFinished(5000);
    }
    ASSERT_TRUE(terminou) << "ainda aberto 5 s depois do SIGTERM";
    std::printf("[ tempo    ] SIGTERM com diálogo aberto até o fim do processo: %lld ms\n",
                static_cast<long long>(relogio.elapsed()));
    EXPECT_EQ(processo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(processo.exitCode(), 0);
    // The unanswered question created nothing.
    EXPECT_FALSE(QFile::exists(pasta.Arquivo(QStringLiteral("String_Conexao.ini"))));
}

} // namespace
