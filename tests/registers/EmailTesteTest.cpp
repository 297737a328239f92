/*
 * Tests the test-mail flow of TEmailTeste and the SMTP client TEnvioEmail, mostly against a Python
 * SMTP sink on loopback. Raw socket helpers find a free port and provide a listener that never
 * answers. TSinkSmtp starts scripts/smtp-sink.py on such a port and waits until it accepts
 * connections; the sink saves each message as an .eml file, and doMensagemPara finds it by its
 * X-RcptTo line. doSinkCompartilhado uses a sink named by environment variables or lazily starts
 * one in gSinkProprio, which the global environment's TearDown stops. The TLS test makes a CA and
 * a server certificate with the openssl tool.
 */
#include "registers/EmailTeste.h"
#include "core/Erro.h"
#include "registers/EnvioEmail.h"
#include "support/Apoio.h"
#include "support/MensagemErro.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

// --- loopback helpers --------------------------------------------------------

// A listening socket on 127.0.0.1 that never answers (accepts nothing): the
// client connects and then waits for the greeting until its time-out.
class TSocketMudo {
public:
    // Binding to port 0 lets the kernel choose a free port; listen with backlog 4 lets connects
    // complete, but accept is never called, so no greeting is sent.
    TSocketMudo() {
        fSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        endereco.sin_port = 0;
        auto* e = reinterpret_cast<sockaddr*>(&endereco);
        // On any failure the test is marked failed and fPorta stays 0; the destructor still closes
        // a socket that was created.
        if (fSocket < 0 || ::bind(fSocket, e, sizeof endereco) != 0 || ::listen(fSocket, 4) != 0) {
            ADD_FAILURE() << "socket de teste";
            return;
        }
        // getsockname reads back the port the kernel chose.
        socklen_t tamanho = sizeof endereco;
        ::getsockname(fSocket, e, &tamanho);
        fPorta = ntohs(endereco.sin_port);
    }
    ~TSocketMudo() {
        if (fSocket >= 0) {
            ::close(fSocket);
        }
    }
    // Not copyable, so each socket descriptor is closed exactly once.
    TSocketMudo(const TSocketMudo&) = delete;
    TSocketMudo& operator=(const TSocketMudo&) = delete;
    int Porta() const { return fPorta; }

private:
    int fSocket = -1;
    int fPorta = 0;
};

int doPortaLivre() {
    const TSocketMudo s;
    return s.Porta(); // closed on return: free again for the sink
}

bool IsPortaAceita(int aPorta) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endereco.sin_port = htons(static_cast<uint16_t>(aPorta));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0;
    ::close(s);
    return ok;
}

// From the test's source folder as the build names it (__FILE__ is relative
// to the build folder when the compiler cache rewrites paths).
QString doPastaScripts() {
    // QT_TESTCASE_SOURCEDIR comes from the build; the scripts folder is two levels above the
    // test's source folder.
    return QDir(QStringLiteral(QT_TESTCASE_SOURCEDIR)).absoluteFilePath(QStringLiteral("../../scripts"));
}

// The sink of scripts/smtp-sink.py, started by this test with its own options.
class TSinkSmtp {
public:
    explicit TSinkSmtp(const QStringList& aOpcoes = {}) {
        // The port is picked before launch and passed to the script as --porta, so the sink and
        // the tests agree on it.
        fPorta = doPortaLivre();
        fPasta = fTemp.filePath(QStringLiteral("mensagens"));
        // Merged channels let the failure message below show the script's stderr as well.
        fProcesso.setProcessChannelMode(QProcess::MergedChannels);
        fProcesso.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{doPastaScripts() + QStringLiteral("/smtp-sink.py"),
                                    QStringLiteral("--porta"), QString::number(fPorta),
                                    QStringLiteral("--pasta"), fPasta} +
                            aOpcoes);
        // Polls every 50 ms for up to 10 s, stopping early if the process has already exited.
        const QDeadlineTimer prazo(10000);
        while (!IsPortaAceita(fPorta)) {
            if (prazo.hasExpired() || fProcesso.state() == QProcess::NotRunning) {
                ADD_FAILURE() << "smtp-sink não iniciou: " << fProcesso.readAll().toStdString();
                return;
            }
            QThread::msleep(50);
        }
    }
    // A polite stop first, waiting up to 5 s; kill only if the process is still running.
    ~TSinkSmtp() {
        fProcesso.terminate();
        if (!fProcesso.waitForFinished(5000)) {
            fProcesso.kill();
            fProcesso.waitForFinished(2000);
        }
    }
    TSinkSmtp(const TSinkSmtp&) = delete;
    TSinkSmtp& operator=(const TSinkSmtp&) = delete;

    QString Porta() const { return QString::number(fPorta); }
    const QString& Pasta() const { return fPasta; }

private:
    // fTemp is destroyed after fProcesso, so the message folder is removed only after the sink has
    // been stopped.
    QTemporaryDir fTemp;
    QProcess fProcesso;
    int fPorta = 0;
    QString fPasta;
};

// The sink of ./test (KARDO_TESTE_SMTP_*), or one of this process when the
// suite runs on its own, stopped when the tests end.
std::unique_ptr<TSinkSmtp> gSinkProprio;
class TAmbienteSink : public ::testing::Environment {
public:
    // Runs once after every test, so a sink started on demand lives for the whole run.
    void TearDown() override { gSinkProprio.reset(); }
};
// Registration happens during static initialisation; gtest owns the environment, and the pointer
// is kept only so the call runs.
[[maybe_unused]] const auto* const kAmbienteSink = ::testing::AddGlobalTestEnvironment(new TAmbienteSink);

struct TSinkCompartilhado {
    QString Host;
    QString Porta;
    QString Pasta;
};
TSinkCompartilhado doSinkCompartilhado() {
    // A non-empty KARDO_TESTE_SMTP_PORTA selects the external sink; host and folder then come from
    // their own variables.
    if (!doVariavelAmbiente("KARDO_TESTE_SMTP_PORTA").isEmpty()) {
        return {doVariavelAmbiente("KARDO_TESTE_SMTP_HOST"), doVariavelAmbiente("KARDO_TESTE_SMTP_PORTA"),
                doVariavelAmbiente("KARDO_TESTE_SMTP_PASTA")};
    }
    // Started at most once per process and reused by later tests.
    if (!gSinkProprio) {
        gSinkProprio = std::make_unique<TSinkSmtp>();
    }
    return {QStringLiteral("127.0.0.1"), gSinkProprio->Porta(), gSinkProprio->Pasta()};
}

// Test processes share the sink: each message goes to an address of its own.
QString doDestinatarioUnico() {
    // Process id plus a counter keeps addresses unique across processes sharing a sink and across
    // calls: pid 4242 gives teste-4242-1, then teste-4242-2, before the @.
    static int n = 0;
    return QStringLiteral("teste-%1-%2@kardo.test").arg(QCoreApplication::applicationPid()).arg(++n);
}

// The saved message whose envelope has this recipient (waits a little: the
// sink writes after answering).
QByteArray doMensagemPara(const QString& aPasta, const QString& aDestinatario) {
    // The do-while scans at least once, then every 50 ms until 5 s pass; an empty result means no
    // matching message arrived.
    const QDeadlineTimer prazo(5000);
    do {
        const QDir pasta(aPasta);
        for (const QString& nome : pasta.entryList({QStringLiteral("*.eml")}, QDir::Files)) {
            QFile f(pasta.filePath(nome));
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray conteudo = f.readAll();
                // The whole recipient line must match, CRLF included; with several recipients the
                // line lists them separated by ", ".
                if (conteudo.contains("X-RcptTo: " + aDestinatario.toUtf8() + "\r\n")) {
                    return conteudo;
                }
            }
        }
        QThread::msleep(50);
    } while (!prazo.hasExpired());
    return {};
}

QString doCabecalho(const QByteArray& aMensagem, const QByteArray& aNome) {
    // Multiline and anchored, so only a header line "Name: value" ending in CR matches; the first
    // match is returned, and a missing header gives an empty string.
    const QRegularExpression re(QStringLiteral("^%1: (.*)\\r$").arg(QString::fromLatin1(aNome)),
                                QRegularExpression::MultilineOption);
    return re.match(QString::fromUtf8(aMensagem)).captured(1);
}

// RFC 2047 "B" words of UTF-8, as the sender writes them.
QString doDecodificar(const QString& aCabecalho) {
    // Only UTF-8 Base64 words are decoded; each is replaced in place, so text around them is kept.
    static const QRegularExpression palavra(QStringLiteral("=\\?UTF-8\\?B\\?([^?]*)\\?="));
    QString saida = aCabecalho;
    auto it = palavra.globalMatch(aCabecalho);
    while (it.hasNext()) {
        const auto m = it.next();
        saida.replace(m.captured(0), QString::fromUtf8(QByteArray::fromBase64(m.captured(1).toLatin1())));
    }
    return saida;
}

// Every required field is filled, so each validation case clears only what it tests.
TEmailTeste::TDados doDadosCompletos() {
    TEmailTeste::TDados d;
    d.Servidor = QStringLiteral("smtp.exemplo.com.br");
    d.Porta = QStringLiteral("587");
    d.Usuario = QStringLiteral("emissor@exemplo.com.br");
    d.Senha = QStringLiteral("segredo");
    d.EmailTeste = QStringLiteral("destino@exemplo.com.br");
    return d;
}

const TEmailTeste::TInternet kComInternet = [] { return true; };

// --- checks before any network access ----------------------------------------

TEST(EmailTeste, VerificacoesNaOrdemAntesDeQualquerAcessoARede) {
    struct TCaso {
        const char* Nome;
        std::function<void(TEmailTeste::TDados&)> Alterar;
        bool Internet;
        const char* Mensagem;
    };
    // Cases follow the order of the checks: clearing a field and every later one proves it is
    // checked before them, e.g. user before password, port and test address.
    const std::vector<TCaso> casos = {
        // No internet comes first, even with every field empty.
        {"sem internet", [](TEmailTeste::TDados& d) { d = {}; }, false,
         "Não existe Conexão com a Internet !"},
        {"servidor", [](TEmailTeste::TDados& d) { d = {}; }, true, "Informe o endereço do servidor SMTP !"},
        {"servidor em branco", [](TEmailTeste::TDados& d) { d.Servidor = QStringLiteral("   "); }, true,
         "Informe o endereço do servidor SMTP !"},
        {"usuário e seguintes",
         [](TEmailTeste::TDados& d) {
             d.Usuario.clear();
             d.Senha.clear();
             d.Porta.clear();
             d.EmailTeste.clear();
         },
         true, "Informe o usuário da conta de e-mail!"},
        {"senha e seguintes",
         [](TEmailTeste::TDados& d) {
             d.Senha.clear();
             d.Porta.clear();
         },
         true, "Informe a senha da conta de e-mail!"},
        {"porta", [](TEmailTeste::TDados& d) { d.Porta.clear(); }, true, "Informe a porta do servidor SMTP!"},
        {"e-mail de teste", [](TEmailTeste::TDados& d) { d.EmailTeste.clear(); }, true,
         "Informe a e-mail de teste !"},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        TEmailTeste::TDados dados = doDadosCompletos();
        caso.Alterar(dados);
        int envios = 0;
        QStringList status;
        // The arguments are the data, a status callback, the internet probe, and a sender used in
        // place of real SMTP.
        const QString erro = mensagemDe([&] {
            TEmailTeste::doEnviar(
                dados, [&](const QString& s) { status << s; }, [&] { return caso.Internet; },
                [&](const TServidorSmtp&, const TMensagemEmail&, const TProgressoEmail&) { ++envios; });
        });
        EXPECT_EQ(erro, QString::fromUtf8(caso.Mensagem));
        // The sender is never reached and no status text is shown, so every check runs before
        // progress is reported.
        EXPECT_EQ(envios, 0);
        EXPECT_TRUE(status.isEmpty());
    }
}

TEST(EmailTeste, MensagemMontadaComOsDadosDaTela) {
    TPastaTeste pasta; // no deployment file: no default relay host
    TEmailTeste::TDados dados = doDadosCompletos();
    dados.SSL = true;
    dados.Senha = QStringLiteral(" com espaço ");
    TServidorSmtp servidor;
    TMensagemEmail mensagem;
    // The injected sender copies what would be sent instead of connecting; the status callback is
    // left empty.
    TEmailTeste::doEnviar(dados, {}, kComInternet,
                          [&](const TServidorSmtp& s, const TMensagemEmail& m, const TProgressoEmail&) {
                              servidor = s;
                              mensagem = m;
                          });
    EXPECT_EQ(servidor.Host, "smtp.exemplo.com.br");
    EXPECT_EQ(servidor.Porta, "587");
    EXPECT_EQ(servidor.Usuario, "emissor@exemplo.com.br");
    EXPECT_EQ(servidor.Senha, " com espaço "); // a password is never trimmed
    // The screen's SSL choice maps to SSL only; TLS stays off.
    EXPECT_TRUE(servidor.SSL);
    EXPECT_FALSE(servidor.TLS);
    EXPECT_EQ(mensagem.RemetenteEndereco, "emissor@exemplo.com.br");
    EXPECT_EQ(mensagem.RemetenteNome, "Emissor NF-e");
    EXPECT_EQ(mensagem.Destinatarios, QStringList{"destino@exemplo.com.br"});
    EXPECT_EQ(mensagem.Assunto, "Teste configuração de E-mail NF-e");
    EXPECT_EQ(mensagem.Corpo, QStringList{"<h1>Mensagem de Teste enviada pelo Sistema</h1>"});
    EXPECT_TRUE(mensagem.HTML);

    // The default relay host sends as the deployment's sender address.
    pasta.Escrever(QStringLiteral("Implantacao.ini"),
                   "[SMTP]\r\nHOST=smtp.relay.test\r\nREMETENTE=nfe@relay.test\r\n");
    // The host is matched after trimming and without regard to case, so the deployment's REMETENTE
    // replaces the "apikey" user; another host sends as the user itself.
    EXPECT_EQ(TEmailTeste::doRemetente(QStringLiteral("SMTP.RELAY.TEST "), QStringLiteral("apikey")),
              "nfe@relay.test");
    EXPECT_EQ(TEmailTeste::doRemetente(QStringLiteral("smtp.outro.test"), QStringLiteral("eu@outro.test")),
              "eu@outro.test");
}

// --- through SMTP --------------------------------------------------------------

TEST(EmailTeste, RecebidoPeloServidorComOsTextosDeProgresso) {
    const TSinkCompartilhado sink = doSinkCompartilhado();
    TPastaTeste pasta;
    TEmailTeste::TDados dados;
    dados.Servidor = sink.Host;
    dados.Porta = sink.Porta;
    dados.Usuario = QStringLiteral("emissor@kardo.test");
    dados.Senha = QStringLiteral("qualquer"); // the sink accepts any login
    dados.EmailTeste = doDestinatarioUnico();

    QStringList status;
    // Without an injected sender the real SMTP client is used, so the sink must receive the
    // message.
    TEmailTeste::doEnviar(
        dados, [&](const QString& s) { status << s; }, kComInternet);

    // Joined with '|' so a mismatch shows the whole sequence in one readable string.
    EXPECT_EQ(status.join(QLatin1Char('|')).toStdString(),
              (QStringList{"Iniciando processo de envio ...", "Configurando o cabeçalho do e-mail ...",
                           "Logando no servidor de e-mail ...", "Iniciando os envios ...",
                           "Processando lista de destinatários ...", "Enviando dados ...",
                           "Fazendo Logout no servidor de e-mail ...", "Enviado com sucesso!"})
                  .join(QLatin1Char('|'))
                  .toStdString());
    const QByteArray recebida = doMensagemPara(sink.Pasta, dados.EmailTeste);
    ASSERT_FALSE(recebida.isEmpty()) << "mensagem não chegou em " << sink.Pasta.toStdString();
    // X-MailFrom is the envelope sender the sink recorded, which is the account user.
    EXPECT_EQ(doCabecalho(recebida, "X-MailFrom"), "emissor@kardo.test");
    // The ASCII display name is sent quoted and not encoded.
    EXPECT_EQ(doCabecalho(recebida, "From"), "\"Emissor NF-e\" <emissor@kardo.test>");
    EXPECT_EQ(doCabecalho(recebida, "To"), "<" + dados.EmailTeste + ">");
    EXPECT_EQ(doDecodificar(doCabecalho(recebida, "Subject")), "Teste configuração de E-mail NF-e");
    EXPECT_TRUE(recebida.contains("Content-Type: text/html; charset=UTF-8")) << recebida.toStdString();
    EXPECT_TRUE(recebida.contains("<h1>Mensagem de Teste enviada pelo Sistema</h1>"))
        << recebida.toStdString();
    EXPECT_FALSE(doCabecalho(recebida, "Date").isEmpty());
}

TEST(EnvioEmail, AutenticacaoAceitaERecusada) {
    // This sink accepts only these credentials; the password contains a space and an @.
    TSinkSmtp sink({QStringLiteral("--usuario"), QStringLiteral("conta@kardo.test"),
                    QStringLiteral("--senha"), QStringLiteral("s3nh@ certa")});
    TServidorSmtp servidor;
    servidor.Host = QStringLiteral("127.0.0.1");
    servidor.Porta = sink.Porta();
    servidor.Usuario = QStringLiteral("conta@kardo.test");
    servidor.Senha = QStringLiteral("s3nh@ certa");
    TMensagemEmail mensagem;
    mensagem.RemetenteEndereco = servidor.Usuario;
    mensagem.RemetenteNome = QStringLiteral("Comércio Ação");
    mensagem.Destinatarios = {QStringLiteral("a@kardo.test")};
    mensagem.Copias = {QStringLiteral("copia@kardo.test")};
    mensagem.ResponderPara = {QStringLiteral("responder@kardo.test")};
    mensagem.Assunto = QStringLiteral("Nota Eletrônica 000000123/001 - EMPRESA");
    mensagem.Corpo = {QStringLiteral("linha 1"), QStringLiteral("linha 2")};

    QList<TEtapaEmail> etapas;
    // The callback receives each stage; Login must appear and Concluido must be the last.
    TEnvioEmail::doEnviar(servidor, mensagem, [&](TEtapaEmail e) { etapas << e; });
    EXPECT_TRUE(etapas.contains(TEtapaEmail::Login));
    EXPECT_EQ(etapas.last(), TEtapaEmail::Concluido);
    // The envelope includes the Cc address after the To address; Reply-To is only a header, not a
    // recipient.
    const QByteArray recebida =
        doMensagemPara(sink.Pasta(), QStringLiteral("a@kardo.test, copia@kardo.test"));
    ASSERT_FALSE(recebida.isEmpty());
    EXPECT_EQ(doCabecalho(recebida, "Cc"), "<copia@kardo.test>");
    EXPECT_EQ(doCabecalho(recebida, "Reply-To"), "<responder@kardo.test>");
    // The non-ASCII display name is encoded, so it is decoded before comparing, and it is unquoted
    // after decoding.
    EXPECT_EQ(doDecodificar(doCabecalho(recebida, "From")), "Comércio Ação <conta@kardo.test>");
    EXPECT_EQ(doDecodificar(doCabecalho(recebida, "Subject")), "Nota Eletrônica 000000123/001 - EMPRESA");
    // Body lines are joined with CRLF.
    EXPECT_TRUE(recebida.contains("linha 1\r\nlinha 2"));

    servidor.Senha = QStringLiteral("errada");
    const QString erro = mensagemDe([&] { TEnvioEmail::doEnviar(servidor, mensagem); });
    // The refusal names host and port but never echoes the password.
    EXPECT_TRUE(erro.startsWith("Usuário ou senha recusados pelo servidor SMTP 127.0.0.1:" + sink.Porta()))
        << erro.toStdString();
    EXPECT_FALSE(erro.contains("errada"));
}

TEST(EnvioEmail, AnexosSeguemComSeusNomesEAusenteNaoEnviaNada) {
    TSinkSmtp sink;
    TPastaTeste pasta;
    pasta.Escrever(QStringLiteral("nfe.xml"), "<nfeProc>conteúdo</nfeProc>");
    // 12 bytes: nine of text plus three raw bytes, including 0xff, so the attachment is binary.
    pasta.Escrever(QStringLiteral("danfe.pdf"), QByteArray("%PDF-1.4\n\x01\x02\xff", 12));
    TServidorSmtp servidor;
    servidor.Host = QStringLiteral("127.0.0.1");
    servidor.Porta = sink.Porta();
    TMensagemEmail mensagem;
    mensagem.RemetenteEndereco = QStringLiteral("a@kardo.test");
    mensagem.Destinatarios = {QStringLiteral("anexos@kardo.test")};
    mensagem.Corpo = {QStringLiteral("segue a nota")};
    // The second attachment has no name of its own, so its file name, danfe.pdf, is used.
    mensagem.Anexos = {{pasta.Arquivo(QStringLiteral("nfe.xml")), QStringLiteral("Nota Fiscal nº 123.xml")},
                       {pasta.Arquivo(QStringLiteral("danfe.pdf")), {}}};

    TEnvioEmail::doEnviar(servidor, mensagem);

    const QByteArray recebida = doMensagemPara(sink.Pasta(), QStringLiteral("anexos@kardo.test"));
    ASSERT_FALSE(recebida.isEmpty());
    // The given name has a non-ASCII character, so it appears encoded by doCodificarCabecalho.
    EXPECT_TRUE(
        recebida.contains("Content-Disposition: inline; filename=\"" +
                          TEnvioEmail::doCodificarCabecalho(QStringLiteral("Nota Fiscal nº 123.xml")) + '"'))
        << recebida.toStdString();
    EXPECT_TRUE(recebida.contains("Content-Disposition: inline; filename=\"danfe.pdf\""));
    // Attachment contents travel as Base64 of the file's exact bytes.
    EXPECT_TRUE(recebida.contains(pasta.Ler(QStringLiteral("nfe.xml")).toBase64()));
    EXPECT_TRUE(recebida.contains(pasta.Ler(QStringLiteral("danfe.pdf")).toBase64()));

    mensagem.Destinatarios = {QStringLiteral("sem-anexo@kardo.test")};
    // A missing attachment fails with its path, and this private sink still holds only the first
    // message, so nothing was sent.
    mensagem.Anexos = {{pasta.Arquivo(QStringLiteral("falta.pdf")), {}}};
    EXPECT_EQ(mensagemDe([&] { TEnvioEmail::doEnviar(servidor, mensagem); }),
              QStringLiteral("Anexo não encontrado: %1").arg(pasta.Arquivo(QStringLiteral("falta.pdf"))));
    EXPECT_TRUE(QDir(sink.Pasta()).entryList({QStringLiteral("*.eml")}).size() == 1);
}

TEST(EnvioEmail, FalhasDeConexaoEmPortugues) {
    TServidorSmtp servidor;
    servidor.Host = QStringLiteral("127.0.0.1");
    TMensagemEmail mensagem;
    mensagem.RemetenteEndereco = QStringLiteral("a@kardo.test");
    mensagem.Destinatarios = {QStringLiteral("b@kardo.test")};

    // A freed port refuses the connection, giving the "could not connect" message.
    servidor.Porta = QString::number(doPortaLivre());
    EXPECT_EQ(mensagemDe([&] { TEnvioEmail::doEnviar(servidor, mensagem); }),
              "Não foi possível conectar ao servidor SMTP 127.0.0.1:" + servidor.Porta + ".");

    // The mute listener accepts the connection but never greets; TempoTotalMs bounds the wait at
    // 700 ms.
    const TSocketMudo mudo;
    servidor.Porta = QString::number(mudo.Porta());
    servidor.TempoTotalMs = 700;
    EXPECT_EQ(mensagemDe([&] { TEnvioEmail::doEnviar(servidor, mensagem); }),
              "Tempo esgotado aguardando o servidor SMTP 127.0.0.1:" + servidor.Porta + ".");

    // Empty, non-numeric, zero and above-65535 ports are refused, each quoted as typed.
    for (const char* porta : {"", "abc", "0", "70000"}) {
        servidor.Porta = QString::fromLatin1(porta);
        EXPECT_EQ(mensagemDe([&] { TEnvioEmail::doEnviar(servidor, mensagem); }),
                  QStringLiteral("Porta do servidor SMTP inválida: \"%1\".").arg(servidor.Porta));
    }

    // A line break in an address would let it add commands or headers.
    servidor.Porta = QStringLiteral("25");
    // The address error is raised, not a connection error, and no RCPT command is sent.
    mensagem.Destinatarios = {QStringLiteral("b@kardo.test\r\nRCPT TO:<c@kardo.test>")};
    EXPECT_TRUE(mensagemDe([&] {
                    TEnvioEmail::doEnviar(servidor, mensagem);
                }).startsWith("Endereço de e-mail inválido em destinatário"));
}

// --- TLS ------------------------------------------------------------------------

// A test CA and a server certificate for 127.0.0.1 made with the openssl tool.
struct TCertificadosTls {
    // Declared first, so the temporary folder exists before the constructor builds paths in it.
    QTemporaryDir Pasta;
    QString Ca;
    QString Cert;
    QString Chave;
    bool Ok = false;

    TCertificadosTls() {
        Ca = Pasta.filePath(QStringLiteral("ca.pem"));
        Cert = Pasta.filePath(QStringLiteral("servidor.pem"));
        Chave = Pasta.filePath(QStringLiteral("servidor.key"));
        const QString caKey = Pasta.filePath(QStringLiteral("ca.key"));
        const QString csr = Pasta.filePath(QStringLiteral("servidor.csr"));
        const QString ext = Pasta.filePath(QStringLiteral("ext.cnf"));
        QFile f(ext);
        Ok = f.open(QIODevice::WriteOnly) && f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n") > 0;
        f.close();
        // Each openssl call gets 30 s and must exit with code 0; a failure is recorded with the
        // tool's output.
        const auto openssl = [this](const QStringList& aArgs) {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral("openssl"), aArgs);
            const bool ok = p.waitForFinished(30000) && p.exitCode() == 0;
            if (!ok) {
                ADD_FAILURE() << "openssl " << aArgs.join(' ').toStdString() << ": "
                              << p.readAll().toStdString();
            }
            return ok;
        };
        // The && chain stops at the first failing step and leaves Ok false: a CA valid for 2 days,
        // a key and request for the server, then the request signed by the CA.
        Ok = Ok &&
             openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", Ca, "-days",
                      "2", "-subj", "/CN=Kardo CA de Teste"}) &&
             openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", Chave, "-out", csr, "-subj",
                      "/CN=127.0.0.1"}) &&
             openssl({"x509", "-req", "-in", csr, "-CA", Ca, "-CAkey", caKey, "-CAcreateserial", "-out", Cert,
                      "-days", "2", "-extfile", ext});
    }
};

TEST(EnvioEmail, StartTlsEImplicitoVerificamOServidor) {
    const TCertificadosTls certificados;
    // Without certificates the TLS cases cannot run, so the test stops here.
    ASSERT_TRUE(certificados.Ok);
    TMensagemEmail mensagem;
    mensagem.RemetenteEndereco = QStringLiteral("a@kardo.test");
    mensagem.Destinatarios = {QStringLiteral("tls@kardo.test")};
    mensagem.Corpo = {QStringLiteral("seguro")};
    TServidorSmtp servidor;
    servidor.Host = QStringLiteral("127.0.0.1");
    // A generous total time-out covers the TLS handshakes.
    servidor.TempoTotalMs = 15000;

    {
        TSinkSmtp starttls(
            {QStringLiteral("--cert"), certificados.Cert, QStringLiteral("--chave"), certificados.Chave});
        servidor.Porta = starttls.Porta();
        servidor.TLS = true;
        // Not trusted without the deployment's CA file.
        const QString erro = mensagemDe([&] { TEnvioEmail::doEnviar(servidor, mensagem); });
        // Without ArquivoCa the test CA is unknown, so verification fails and nothing is sent.
        EXPECT_TRUE(
            erro.startsWith("Certificado do servidor SMTP 127.0.0.1:" + servidor.Porta + " não é confiável"))
            << erro.toStdString();
        // A file with no certificate gives a read error that names the file.
        servidor.ArquivoCa =
            certificados.Pasta.filePath(QStringLiteral("servidor.csr")); // no certificate in it
        EXPECT_EQ(mensagemDe([&] { TEnvioEmail::doEnviar(servidor, mensagem); }),
                  QStringLiteral("Não foi possível ler o arquivo de autoridades certificadoras (%1).")
                      .arg(servidor.ArquivoCa));
        // With the test CA the certificate verifies and the message reaches the sink.
        servidor.ArquivoCa = certificados.Ca;
        TEnvioEmail::doEnviar(servidor, mensagem);
        EXPECT_FALSE(doMensagemPara(starttls.Pasta(), QStringLiteral("tls@kardo.test")).isEmpty());
    }
    {
        // STARTTLS asked of a server without it: refused, nothing goes in clear.
        TSinkSmtp claro;
        // A sink without a certificate offers no STARTTLS; TLS is still on from the block above.
        servidor.Porta = claro.Porta();
        EXPECT_EQ(mensagemDe([&] { TEnvioEmail::doEnviar(servidor, mensagem); }),
                  "O servidor SMTP 127.0.0.1:" + servidor.Porta +
                      " não aceitou TLS (STARTTLS). Verifique as opções SSL/TLS e a porta.");
        // Nothing was saved, so the client did not fall back to sending in clear.
        EXPECT_TRUE(QDir(claro.Pasta()).entryList({QStringLiteral("*.eml")}).isEmpty());
    }
    {
        // --smtps makes the sink speak TLS from the first byte; ArquivoCa still names the test CA
        // set above.
        TSinkSmtp smtps({QStringLiteral("--cert"), certificados.Cert, QStringLiteral("--chave"),
                         certificados.Chave, QStringLiteral("--smtps")});
        servidor.Porta = smtps.Porta();
        servidor.TLS = false;
        servidor.SSL = true;
        TEnvioEmail::doEnviar(servidor, mensagem);
        EXPECT_FALSE(doMensagemPara(smtps.Pasta(), QStringLiteral("tls@kardo.test")).isEmpty());
    }
}

} // namespace
