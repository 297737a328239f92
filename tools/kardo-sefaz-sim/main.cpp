// kardo-sefaz-sim: a local stand-in for the SEFAZ NF-e 4.00 web services, for
// the test suite and for operators who want to train. It is not the tax
// authority and nothing it authorizes has any fiscal value.
//
// Exit status: 0 normal end, 1 the server could not start, 2 wrong arguments
// or unreadable files.

#include "AssinadorServidor.h"
#include "BaseSimulador.h"
#include "Cenario.h"
#include "ServicosSefaz.h"
#include "ServidorSefaz.h"
#include "TabelaServicos.h"
#include "XmlSimulador.h"
#include "core/Erro.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QUrl>

#include <cstdio>

namespace {

// These values match the exit statuses described at the top of the file.
constexpr int kSucesso = 0;
constexpr int kFalha = 1;
constexpr int kArgumentosInvalidos = 2;

const char* const kAjuda =
    "kardo-sefaz-sim: simulador local dos web services da NF-e 4.00 (modelo 55), para testes\n"
    "e treinamento. NÃO é a SEFAZ: nada do que ele autoriza tem valor fiscal, e todas as\n"
    "respostas trazem verAplic \"KARDO-SIM-1.0\".\n"
    "\n"
    "uso: kardo-sefaz-sim --porta N --cert SERVIDOR.pem --chave SERVIDOR.key\n"
    "                     --ca-clientes CAS.pem --schemas PASTA [--dados PASTA] [--cenario ARQ]\n"
    "     kardo-sefaz-sim servicos --url-base URL\n"
    "     kardo-sefaz-sim --help | --versao\n"
    "\n"
    "  --porta N          porta em 127.0.0.1 (0 escolhe uma livre)\n"
    "  --cert ARQ         certificado TLS do servidor (PEM; pode trazer a cadeia)\n"
    "  --chave ARQ        chave privada do servidor (PEM sem senha)\n"
    "  --ca-clientes ARQ  autoridades (PEM) que emitem os certificados de cliente aceitos;\n"
    "                     sem um certificado de cliente válido a conexão é recusada\n"
    "  --schemas PASTA    schemas oficiais da NF-e (PL_010)\n"
    "  --dados PASTA      guarda o estado em PASTA/sefaz-sim.sqlite (padrão: só na memória)\n"
    "  --cenario ARQ      arquivo INI de cenário: [geral] ambiente, consultas_105, tempo_medio;\n"
    "                     [regra NOME] com condições (servico, uf, serie, nnf, dest, emit, chave,\n"
    "                     tpevento)\n"
    "                     e ações (cstat, consultas_105, digval = errado, atraso_ms, http, derrubar)\n"
    "\n"
    "Serviços (SOAP 1.2, POST): /ws/NFeAutorizacao4, /ws/NFeRetAutorizacao4,\n"
    "/ws/NFeConsultaProtocolo4, /ws/NFeStatusServico4, /ws/NFeInutilizacao4, /ws/NFeRecepcaoEvento4.\n"
    "A primeira linha na saída, já ouvindo, é \"kardo-sefaz-sim: ouvindo em https://127.0.0.1:PORTA\";\n"
    "depois, uma linha por pedido e por resposta.\n"
    "\n"
    "servicos --url-base URL  imprime uma tabela de endereços (formato de MotorNFeServicos.ini)\n"
    "                         que envia todas as UFs e autorizadores, nos dois ambientes, ao\n"
    "                         simulador em URL.\n";

// All console output goes through here as UTF-8, flushed at once so that a test reading the pipe
// sees each message immediately.
void escrever(FILE* aArquivo, const QString& aTexto) {
    const QByteArray b = aTexto.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<std::size_t>(b.size()), aArquivo);
    std::fflush(aArquivo);
}

// Returning the exit code lets callers write "return argumentosInvalidos(...)" in one step.
int argumentosInvalidos(const QString& aMotivo) {
    escrever(stderr,
             QStringLiteral("kardo-sefaz-sim: %1\nUse \"kardo-sefaz-sim --help\" para ver as opções.\n")
                 .arg(aMotivo));
    return kArgumentosInvalidos;
}

bool lerOpcoes(const QStringList& aArgs, const QStringList& aAceitas, QMap<QString, QString>& aOpcoes,
               QString& aMotivo) {
    // Every argument must be an accepted option followed by a value. There are no bare flags, and
    // the value is taken as is even if it starts with "-". For example, "--porta --cert" sets the
    // port to "--cert", which then fails the port check.
    for (qsizetype i = 0; i < aArgs.size(); ++i) {
        const QString& arg = aArgs[i];
        if (!aAceitas.contains(arg)) {
            aMotivo = arg.startsWith(QLatin1Char('-')) ? QStringLiteral("opção desconhecida: %1").arg(arg)
                                                       : QStringLiteral("argumento inesperado: %1").arg(arg);
            return false;
        }
        if (i + 1 >= aArgs.size()) {
            aMotivo = QStringLiteral("falta o valor de %1").arg(arg);
            return false;
        }
        // A repeated option is an error instead of a silent override.
        if (aOpcoes.contains(arg)) {
            aMotivo = QStringLiteral("opção repetida: %1").arg(arg);
            return false;
        }
        aOpcoes.insert(arg, aArgs[++i]);
    }
    return true;
}

QByteArray lerArquivo(const QString& aArquivo, const QString& aDescricao) {
    QFile f(aArquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        // The description names which input failed, for example "Chave \"x.key\" não pôde ser
        // lido: ...". The caller turns this into exit status 2.
        throw EKardoException(
            QStringLiteral("%1 \"%2\" não pôde ser lido: %3").arg(aDescricao, aArquivo, f.errorString()));
    }
    return f.readAll();
}

int servicos(const QStringList& aArgs) {
    QMap<QString, QString> opcoes;
    QString motivo;
    if (!lerOpcoes(aArgs, {QStringLiteral("--url-base")}, opcoes, motivo)) {
        return argumentosInvalidos(motivo);
    }
    const QString base = opcoes.value(QStringLiteral("--url-base"));
    const QUrl url(base, QUrl::StrictMode);
    if (base.isEmpty() || !url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QStringLiteral("https") && url.scheme() != QStringLiteral("http"))) {
        return argumentosInvalidos(QStringLiteral(
            "informe --url-base com um endereço http(s) válido, por exemplo https://127.0.0.1:8443"));
    }
    escrever(stdout, kardosim::doTabelaServicos(base));
    return kSucesso;
}

int servidor(const QStringList& aArgs, QCoreApplication& aApp) {
    using namespace kardosim;
    QMap<QString, QString> o;
    QString motivo;
    const QStringList aceitas{QStringLiteral("--porta"),   QStringLiteral("--cert"),
                              QStringLiteral("--chave"),   QStringLiteral("--ca-clientes"),
                              QStringLiteral("--schemas"), QStringLiteral("--dados"),
                              QStringLiteral("--cenario")};
    if (!lerOpcoes(aArgs, aceitas, o, motivo)) {
        return argumentosInvalidos(motivo);
    }
    // Only the first five accepted options are mandatory (porta, cert, chave, ca-clientes,
    // schemas). This relies on the order of `aceitas`, with the optional --dados and --cenario
    // last.
    for (const QString& obrigatoria : aceitas.mid(0, 5)) {
        if (!o.contains(obrigatoria)) {
            return argumentosInvalidos(QStringLiteral("falta a opção %1").arg(obrigatoria));
        }
    }
    bool ok = false;
    // "0" is accepted: the server then binds a free port, which is printed in the startup line.
    const int porta = o.value(QStringLiteral("--porta")).toInt(&ok);
    if (!ok || porta < 0 || porta > 65535) {
        return argumentosInvalidos(
            QStringLiteral("porta inválida: \"%1\" (use 0 a 65535)").arg(o.value(QStringLiteral("--porta"))));
    }

    // The objects are declared outside the try block so they outlive it. TServicosSefaz holds
    // references to *base and *assinador, and because it is declared after them it is destroyed
    // before them.
    std::unique_ptr<TBaseSimulador> base;
    std::unique_ptr<TAssinadorServidor> assinador;
    std::unique_ptr<TServicosSefaz> servicos;
    // tls starts from the default configuration, and the settings read below are applied to it
    // inside the try.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Any file, certificate, key, schema or scenario problem in this block leads to exit status 2,
    // before any socket is opened.
    try {
        const QByteArray certPem =
            lerArquivo(o.value(QStringLiteral("--cert")), QStringLiteral("Certificado"));
        const QByteArray chavePem = lerArquivo(o.value(QStringLiteral("--chave")), QStringLiteral("Chave"));
        const QByteArray casPem =
            lerArquivo(o.value(QStringLiteral("--ca-clientes")), QStringLiteral("Arquivo de autoridades"));
        const QList<QSslCertificate> cadeia = QSslCertificate::fromData(certPem, QSsl::Pem);
        if (cadeia.isEmpty()) {
            throw EKardoException(QStringLiteral("Certificado \"%1\" não contém nenhum certificado PEM.")
                                      .arg(o.value(QStringLiteral("--cert"))));
        }
        // The key is tried as RSA first and then as EC. Only an unencrypted PEM key loads, since
        // no passphrase is given.
        QSslKey chave(chavePem, QSsl::Rsa, QSsl::Pem);
        if (chave.isNull()) {
            chave = QSslKey(chavePem, QSsl::Ec, QSsl::Pem);
        }
        if (chave.isNull()) {
            throw EKardoException(QStringLiteral("Chave \"%1\" não é uma chave privada PEM sem senha.")
                                      .arg(o.value(QStringLiteral("--chave"))));
        }
        const QList<QSslCertificate> cas = QSslCertificate::fromData(casPem, QSsl::Pem);
        if (cas.isEmpty()) {
            throw EKardoException(
                QStringLiteral("Arquivo de autoridades \"%1\" não contém nenhum certificado PEM.")
                    .arg(o.value(QStringLiteral("--ca-clientes"))));
        }
        const QString schemas = o.value(QStringLiteral("--schemas"));
        if (!QFileInfo(schemas).isDir()) {
            throw EKardoException(QStringLiteral("Pasta de schemas \"%1\" não encontrada.").arg(schemas));
        }
        TCenario cenario;
        if (o.contains(QStringLiteral("--cenario"))) {
            cenario = TCenario::doLerArquivo(o.value(QStringLiteral("--cenario")));
        }
        tls.setLocalCertificateChain(cadeia);
        tls.setPrivateKey(chave);
        tls.setCaCertificates(cas);
        // VerifyPeer makes a client certificate mandatory, and it must chain to one of the `cas`
        // authorities.
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        // The same certificate and key PEM used for TLS are passed to the server-side signer.
        assinador = std::make_unique<TAssinadorServidor>(certPem, chavePem);
        // Without --dados, an empty path is passed. The help text describes that case as keeping
        // state in memory only.
        base = std::make_unique<TBaseSimulador>(o.value(QStringLiteral("--dados")));
        // Constructing the services compiles the schemas, so a missing or broken schema also fails
        // here with status 2.
        servicos = std::make_unique<TServicosSefaz>(std::move(cenario), schemas, *base, *assinador);
    } catch (const std::exception& e) {
        escrever(stderr, QStringLiteral("kardo-sefaz-sim: %1\n").arg(doMensagemDe(e)));
        return kArgumentosInvalidos;
    }

    TServidorSefaz servidor(*servicos, tls);
    QString erro;
    // A bind failure, such as a port already in use, is the only case that exits with status 1.
    if (!servidor.Ouvir(static_cast<quint16>(porta), erro)) {
        escrever(stderr, QStringLiteral("kardo-sefaz-sim: não foi possível ouvir em 127.0.0.1:%1: %2\n")
                             .arg(porta)
                             .arg(erro));
        return kFalha;
    }
    // This line is written only after listen succeeds. The port comes from Porta(), so with
    // --porta 0 it shows the real port.
    escrever(stdout,
             QStringLiteral("kardo-sefaz-sim: ouvindo em https://127.0.0.1:%1\n").arg(servidor.Porta()));
    // Runs the event loop, where connections and timers are handled. Its return value becomes the
    // exit status.
    return aApp.exec();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name, leaving only user arguments.
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        return argumentosInvalidos(QStringLiteral("informe as opções do servidor ou um comando"));
    }
    // --help, -h and --versao are recognized only as the first argument. Anywhere else, lerOpcoes
    // rejects them as unknown options.
    if (args.first() == QStringLiteral("--help") || args.first() == QStringLiteral("-h")) {
        escrever(stdout, QString::fromUtf8(kAjuda));
        return kSucesso;
    }
    if (args.first() == QStringLiteral("--versao")) {
        escrever(stdout, QStringLiteral("kardo-sefaz-sim %1 (%2; simulador local, não é a SEFAZ)\n")
                             .arg(QStringLiteral(KARDO_VERSAO), kardosim::kVerAplic));
        return kSucesso;
    }
    if (args.first() == QStringLiteral("servicos")) {
        return servicos(args.mid(1));
    }
    // Anything that is not a command is parsed as server options.
    return servidor(args, app);
}
