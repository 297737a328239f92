#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>

// Main of the screen tests: widgets need a QApplication.
int main(int argc, char** argv) {
    // Tests never need a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The offscreen platform complains about window hints it ignores; keep the output readable.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& aTexto) {
        if (!aTexto.startsWith(QStringLiteral("This plugin does not support"))) {
            fprintf(stderr, "%s\n", qPrintable(aTexto));
        }
    });
    QApplication aplicacao(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
