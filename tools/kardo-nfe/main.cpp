// kardo-nfe: the NF-e engine from the command line, for scripts and
// integrations. Each sub-command lives in its own Cmd*.cpp file.
//
// Exit status: 0 success, 1 document refused or operation failed, 2 wrong
// arguments.

#include "Comandos.h"
#include "core/Erro.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace kardonfe {

// A function-local static is built on its first call. Registration objects in other files can
// therefore fill it during static initialisation, in any order.
std::map<QString, TComando>& comandos() {
    static std::map<QString, TComando> mapa;
    return mapa;
}

TRegistroComando::TRegistroComando(const char* aNome, const char* aUso, const char* aDescricao,
                                   TExecutaComando aExecuta) {
    // Because this uses operator[], a second registration under the same name replaces the first.
    comandos()[QString::fromUtf8(aNome)] =
        TComando{QString::fromUtf8(aUso), QString::fromUtf8(aDescricao), std::move(aExecuta)};
}

QTextStream& saida() {
    static QTextStream s(stdout);
    return s;
}

QTextStream& erro() {
    static QTextStream s(stderr);
    return s;
}

namespace {

QString textoUso() {
    QString uso = QStringLiteral("uso: kardo-nfe --versao\n");
    for (const auto& [nome, comando] : comandos()) {
        uso += QStringLiteral("     kardo-nfe %1 %2\n").arg(nome, comando.uso);
    }
    uso += QLatin1Char('\n');
    for (const auto& [nome, comando] : comandos()) {
        // A field width of -22 left-aligns the name and pads it to 22 characters, so the
        // descriptions line up.
        uso += QStringLiteral("  %1  %2\n").arg(nome, -22).arg(comando.descricao);
    }
    return uso;
}

} // namespace

int argumentosInvalidos(const QString& aMotivo) {
    // The stream is flushed at once because callers return this status straight to main.
    erro() << "Erro: " << aMotivo << "\n\n" << textoUso();
    erro().flush();
    return kArgumentosInvalidos;
}

bool lerArgumentos(const QStringList& aArgs, const QStringList& aAceitas, const QStringList& aFlags,
                   TArgumentos& aSaida, QString& aMotivo) {
    // The output is reset first, so a failed parse never leaves earlier results behind.
    aSaida = {};
    for (qsizetype i = 0; i < aArgs.size(); ++i) {
        const QString& arg = aArgs[i];
        // An argument is an option if it starts with "--" or is exactly two characters starting
        // with "-". A lone "-" stays positional.
        if (arg.startsWith(QStringLiteral("--")) || (arg.size() == 2 && arg.startsWith('-'))) {
            if (aFlags.contains(arg)) {
                aSaida.opcoes[arg] = QString();
                continue;
            }
            if (!aAceitas.contains(arg)) {
                aMotivo = QStringLiteral("opção desconhecida: %1").arg(arg);
                return false;
            }
            if (i + 1 >= aArgs.size()) {
                aMotivo = QStringLiteral("falta o valor de %1").arg(arg);
                return false;
            }
            // The next argument is taken as the value even if it starts with "-", so "--senha -x"
            // sets the password to "-x". When an option is repeated, the last value wins.
            aSaida.opcoes[arg] = aArgs[++i];
        } else {
            aSaida.posicionais << arg;
        }
    }
    return true;
}

} // namespace kardonfe

int main(int argc, char* argv[]) {
    using namespace kardonfe;
    // Painting text needs the GUI application (fonts), without a display: offscreen
    // unless the caller chose a platform.
    std::unique_ptr<QCoreApplication> app;
    // argv[1] is the sub-command name, and the choice is made before any application object
    // exists.
    if (argc > 1 && precisaPintar(QString::fromLocal8Bit(argv[1]))) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            // The platform must be set in the environment before QGuiApplication is constructed,
            // because construction loads the platform plugin.
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // mid(1) drops the program name.
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        return argumentosInvalidos(QStringLiteral("informe um comando"));
    }
    if (args.first() == QStringLiteral("--versao")) {
        saida() << "kardo-nfe " << KARDO_VERSAO << "\n";
        saida().flush();
        return kSucesso;
    }
    const auto it = comandos().find(args.first());
    if (it == comandos().end()) {
        return argumentosInvalidos(QStringLiteral("comando desconhecido: %1").arg(args.first()));
    }
    try {
        const int status = it->second.executa(args.mid(1));
        saida().flush();
        erro().flush();
        return status;
    } catch (const std::exception& e) {
        saida().flush();
        erro() << doMensagemDe(e) << "\n";
        erro().flush();
        return kRecusa;
    }
}
