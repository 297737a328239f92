/*
 * Starts local servers for network tests. TOuvinteTcp keeps a listening loopback socket that never
 * accepts, so the kernel queue shows whether a client connected, and doPortaFechada hands out a
 * port that was free a moment ago. TServidorHttpsTeste makes a CA and a server certificate with
 * the openssl command in a temporary folder, then runs python3 with the embedded script and reads
 * the port it prints. Setup problems are not thrown: they are kept in fFalha, which a test reads
 * through Falha() before using the port.
 */
#include "ServidoresTeste.h"

#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Binds a TCP socket to 127.0.0.1 on a free port; returns the descriptor.
int ligarLocal(int& aPorta) {
    // SOCK_CLOEXEC keeps the descriptor out of programs started later through exec, such as the
    // python3 server.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // A zeroed address leaves port 0, which asks the kernel for any free port; getsockname then
    // reads the chosen port back into the same struct, with tamanho as an in-out size.
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof(endereco);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&endereco), tamanho) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
        ::close(fd);
        return -1;
    }
    // sin_port is in network byte order.
    aPorta = ntohs(endereco.sin_port);
    return fd;
}

const char* const kScriptServidor = R"PY(
import http.server, ssl, sys, threading, os

cert, chave, corpo = sys.argv[1:4]

class Tratador(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith('/status/'):
            codigo, dados = int(self.path.split('/')[2]), b'erro'
        elif self.path == '/sistema/current-date':
            codigo = 200
            with open(corpo, 'rb') as f:
                dados = f.read()
        else:
            codigo, dados = 404, b''
        self.send_response(codigo)
        self.send_header('Content-Type', 'text/plain')
        self.send_header('Content-Length', str(len(dados)))
        self.end_headers()
        self.wfile.write(dados)

    def log_message(self, *args):
        pass

servidor = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Tratador)
contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
contexto.load_cert_chain(cert, chave)
servidor.socket = contexto.wrap_socket(servidor.socket, server_side=True)

# Ends with the test process: standard input closes when it goes away.
def vigiar():
    sys.stdin.read()
    os._exit(0)
threading.Thread(target=vigiar, daemon=True).start()

print(servidor.server_address[1], flush=True)
servidor.serve_forever()
)PY";

} // namespace

TOuvinteTcp::TOuvinteTcp() {
    fFd = ligarLocal(fPorta);
    // A backlog of 16 lets the kernel complete that many connections with no accept call; on any
    // failure fFd is -1.
    if (fFd >= 0 && ::listen(fFd, 16) != 0) {
        ::close(fFd);
        fFd = -1;
    }
}

TOuvinteTcp::~TOuvinteTcp() {
    if (fFd >= 0) {
        ::close(fFd);
    }
}

bool TOuvinteTcp::IsConexaoPendente() const {
    pollfd p{fFd, POLLIN, 0};
    // A timeout of 0 makes this a non-blocking check. POLLIN on a listening socket means a
    // connection is waiting to be accepted, and since none is ever accepted, it stays true once a
    // client has connected. poll ignores a -1 descriptor, which gives false.
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

int doPortaFechada() {
    int porta = 0;
    // The socket is bound but never listens and is closed at once, so connections to the port are
    // refused; 0 comes back if binding failed.
    const int fd = ligarLocal(porta);
    if (fd >= 0) {
        ::close(fd);
    }
    return porta;
}

TServidorHttpsTeste::TServidorHttpsTeste() {
    const QString openssl = QStringLiteral("/usr/bin/openssl");
    const QString python = QStringLiteral("/usr/bin/python3");
    // The program paths are fixed; when either one is missing, or the temporary folder could not
    // be made, Falha() explains why and Porta() stays 0.
    if (!fPasta.isValid() || !QFileInfo::exists(openssl) || !QFileInfo::exists(python)) {
        fFalha = QStringLiteral("openssl ou python3 indisponível");
        return;
    }
    const auto arquivo = [this](const char* aNome) { return fPasta.filePath(QString::fromLatin1(aNome)); };
    {
        // The inner block closes the file, flushing it, before openssl reads it.
        QFile ext(arquivo("ext.cnf"));
        if (!ext.open(QIODevice::WriteOnly)) {
            fFalha = QStringLiteral("não gravou ext.cnf");
            return;
        }
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    }
    // -nodes leaves the keys unencrypted, so the python server can load them without a passphrase.
    const QStringList chaveEc = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                 QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes")};
    // Three steps run in order: a self-signed CA allowed to sign, then a server key with its
    // request, then the request signed by that CA using ext.cnf. && stops at the first failure,
    // whose message doExecutar has already put in fFalha.
    const bool certificados =
        doExecutar(openssl, QStringList{"req", "-x509"} + chaveEc +
                                QStringList{"-keyout", arquivo("ca.key"), "-out", arquivo("ca.pem"), "-days",
                                            "2", "-subj", "/CN=Kardo Teste CA", "-addext",
                                            "basicConstraints=critical,CA:TRUE", "-addext",
                                            "keyUsage=critical,keyCertSign,cRLSign"}) &&
        doExecutar(openssl, QStringList{"req"} + chaveEc +
                                QStringList{"-keyout", arquivo("srv.key"), "-out", arquivo("srv.csr"),
                                            "-subj", "/CN=127.0.0.1"}) &&
        doExecutar(openssl, {"x509", "-req", "-in", arquivo("srv.csr"), "-CA", arquivo("ca.pem"), "-CAkey",
                             arquivo("ca.key"), "-CAcreateserial", "-out", arquivo("srv.pem"), "-days", "2",
                             "-extfile", arquivo("ext.cnf")});
    if (!certificados) {
        return;
    }
    // The body file must exist before the first request. The script reopens it on each request, so
    // later DefinirCorpo calls take effect with no restart.
    DefinirCorpo("15/03/2024");
    fProcesso.setProgram(python);
    // After -c and the script, these three paths become sys.argv[1:4]: certificate, key and body.
    fProcesso.setArguments({QStringLiteral("-c"), QString::fromUtf8(kScriptServidor), arquivo("srv.pem"),
                            arquivo("srv.key"), arquivo("corpo.txt")});
    fProcesso.start();
    // Ready output means the script has printed its port line; if it dies first, its stderr goes
    // into the message.
    if (!fProcesso.waitForStarted(5000) || !fProcesso.waitForReadyRead(10000)) {
        fFalha = QStringLiteral("servidor HTTPS não iniciou: %1")
                     .arg(QString::fromLocal8Bit(fProcesso.readAllStandardError()));
        return;
    }
    bool ok = false;
    // trimmed drops the newline after the printed port before parsing.
    fPorta = fProcesso.readLine().trimmed().toInt(&ok);
    if (!ok) {
        fFalha = QStringLiteral("servidor HTTPS não informou a porta");
    }
}

TServidorHttpsTeste::~TServidorHttpsTeste() {
    if (fProcesso.state() != QProcess::NotRunning) {
        // The script would also exit when its standard input closes; killing it and waiting keeps
        // the process from outliving the object.
        fProcesso.kill();
        fProcesso.waitForFinished(5000);
    }
}

void TServidorHttpsTeste::DefinirCorpo(const QByteArray& aCorpo) const {
    QFile f(fPasta.filePath(QStringLiteral("corpo.txt")));
    // Truncate ensures a shorter body leaves no tail of the earlier one.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(aCorpo);
    }
}

bool TServidorHttpsTeste::doExecutar(const QString& aPrograma, const QStringList& aArgumentos) {
    QProcess p;
    p.start(aPrograma, aArgumentos);
    // Success needs the program to finish within 20 seconds, exit normally and return 0; a
    // timeout, a crash or a nonzero code records its stderr.
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        fFalha =
            QStringLiteral("%1 falhou: %2").arg(aPrograma, QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}
