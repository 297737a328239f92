#include "support/ServidorTlsTeste.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Throws with the text of the oldest queued OpenSSL error. The buffer is zero-filled and
// ERR_error_string_n truncates to its size, so the message is always terminated.
[[noreturn]] void falhar(const char* aOnde) {
    char texto[256] = {};
    ERR_error_string_n(ERR_get_error(), texto, sizeof(texto));
    throw std::runtime_error(std::string("certificados TLS de teste: ") + aOnde + ": " + texto);
}

// Fresh EC key on curve P-256; the caller owns it and frees it with EVP_PKEY_free.
EVP_PKEY* novaChave() {
    EVP_PKEY* chave = EVP_EC_gen("P-256");
    if (chave == nullptr) {
        falhar("EVP_EC_gen");
    }
    return chave;
}

// Builds and signs a certificate holding aChave for subject CN=aNome, signed with aChaveEmissor.
// With aEmissor null it is self-signed: the issuer is its own subject. aCa chooses CA extensions
// or server-leaf ones. The caller frees the result.
X509* emitir(const char* aNome, EVP_PKEY* aChave, X509* aEmissor, EVP_PKEY* aChaveEmissor, bool aCa) {
    X509* c = X509_new();
    // The version field is zero-based, so 2 means X.509 v3, which is needed for the extensions
    // added below.
    X509_set_version(c, 2);
    // Serial 1 for CAs and 2 for leaves; the two CAs made in Instancia share serial 1 but have
    // different subjects.
    ASN1_INTEGER_set(X509_get_serialNumber(c), aCa ? 1 : 2);
    // Valid from 3600 s in the past until 2 × 86400 s = 48 h from now, so the certificate is
    // already valid the moment it is created.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 2L * 86400);
    X509_set_pubkey(c, aChave);
    X509_NAME* nome = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(aNome), -1,
                               -1, 0);
    X509_set_issuer_name(c, aEmissor != nullptr ? X509_get_subject_name(aEmissor) : nome);
    X509V3_CTX v3;
    // The extension context needs the issuer and subject certificates; a self-signed certificate
    // acts as its own issuer.
    X509V3_set_ctx(&v3, aEmissor != nullptr ? aEmissor : c, c, nullptr, nullptr, 0);
    // Turns a config string such as "critical,CA:TRUE" into an extension, appends it at the end
    // (-1) and frees the temporary; a string OpenSSL rejects throws, naming that string.
    const auto extensao = [&](int aNid, const char* aValor) {
        X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &v3, aNid, aValor);
        if (e == nullptr) {
            falhar(aValor);
        }
        X509_add_ext(c, e, -1);
        X509_EXTENSION_free(e);
    };
    if (aCa) {
        extensao(NID_basic_constraints, "critical,CA:TRUE");
        extensao(NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        extensao(NID_basic_constraints, "critical,CA:FALSE");
        extensao(NID_ext_key_usage, "serverAuth");
        extensao(NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    // X509_sign returns the signature size, so 0 means failure.
    if (X509_sign(c, aChaveEmissor, EVP_sha256()) == 0) {
        falhar("X509_sign");
    }
    return c;
}

// Renders PEM into a memory BIO and copies it to aArquivo in a single write. aEscrever must return
// 1 on success, as the PEM_write_bio functions do. The BIO is freed on both paths before anything
// is thrown.
void gravar(const QString& aArquivo, const std::function<int(BIO*)>& aEscrever) {
    BIO* b = BIO_new(BIO_s_mem());
    if (aEscrever(b) != 1) {
        BIO_free(b);
        falhar("PEM");
    }
    char* dados = nullptr;
    // dados points into the BIO's own buffer, so the file is written before BIO_free.
    const long n = BIO_get_mem_data(b, &dados);
    QFile f(aArquivo);
    const bool ok = f.open(QIODevice::WriteOnly) && f.write(dados, n) == n;
    BIO_free(b);
    if (!ok) {
        throw std::runtime_error("certificados TLS de teste: não gravou " + aArquivo.toStdString());
    }
}

// Binds a listening TCP socket to 127.0.0.1 on a free port.
int escutarLocal(int& aPorta) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int sim = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof(sim));
    // Zeroed, so sin_port is 0 and bind lets the kernel pick a free port, which getsockname then
    // reads back into end.
    sockaddr_in end{};
    end.sin_family = AF_INET;
    end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tam = sizeof(end);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&end), tam) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&end), &tam) != 0) {
        throw std::runtime_error("servidor de teste: porta");
    }
    // Converts from network byte order; this port is what Url and Porta report.
    aPorta = ntohs(end.sin_port);
    return fd;
}

// Waits up to 20 ms for a connection; -1 when none came.
int aceitar(int aEscuta) {
    // The 20 ms timeout bounds how long the accept loops take to notice fParar. A timeout or error
    // yields -1, and callers simply loop again.
    pollfd p{aEscuta, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) {
        return -1;
    }
    return ::accept4(aEscuta, nullptr, nullptr, SOCK_CLOEXEC);
}

// Splits each line at its first colon, lowercases the name and trims both sides, which also drops
// the \r left by splitting on \n. For example, "Content-Length: 12\r" becomes content-length →
// "12". Lines with no colon or a leading colon are skipped, and QMap::insert keeps the last value
// for a repeated name.
QMap<QByteArray, QByteArray> lerCabecalhos(const QList<QByteArray>& aLinhas) {
    QMap<QByteArray, QByteArray> cabecalhos;
    for (const QByteArray& l : aLinhas) {
        const qsizetype dp = l.indexOf(':');
        if (dp > 0) {
            cabecalhos.insert(l.left(dp).trimmed().toLower(), l.mid(dp + 1).trimmed());
        }
    }
    return cabecalhos;
}

} // namespace

// A function-local static initialised by an immediately invoked lambda, so the certificates are
// made once per process. If the lambda throws, the static stays uninitialised and the next call
// tries again. The QTemporaryDir is itself static, so the folder and the paths stored here live
// until the process exits.
const TCertificadosTlsTeste& TCertificadosTlsTeste::Instancia() {
    static const TCertificadosTlsTeste certificados = [] {
        static QTemporaryDir pasta;
        if (!pasta.isValid()) {
            throw std::runtime_error("certificados TLS de teste: pasta temporária");
        }
        TCertificadosTlsTeste c;
        c.Pasta = pasta.path();
        c.CaPem = pasta.filePath(QStringLiteral("ca.pem"));
        c.ServidorPem = pasta.filePath(QStringLiteral("servidor.pem"));
        c.ServidorChavePem = pasta.filePath(QStringLiteral("servidor-chave.pem"));
        c.OutraCaPem = pasta.filePath(QStringLiteral("outra-ca.pem"));
        // The unrelated CA is made first and its key discarded, so nothing the server presents can
        // chain to it.
        EVP_PKEY* chaveOutra = novaChave();
        X509* outra = emitir("Outra CA de Teste", chaveOutra, nullptr, chaveOutra, true);
        gravar(c.OutraCaPem, [outra](BIO* b) { return PEM_write_bio_X509(b, outra); });
        X509_free(outra);
        EVP_PKEY_free(chaveOutra);
        EVP_PKEY* chaveCa = novaChave();
        EVP_PKEY* chaveServidor = novaChave();
        X509* ca = emitir("Kardo CA de Teste", chaveCa, nullptr, chaveCa, true);
        // The server leaf is signed with the CA key, and its issuer name is copied from ca, so
        // clients trusting ca.pem accept it.
        X509* servidor = emitir("127.0.0.1", chaveServidor, ca, chaveCa, false);
        gravar(c.CaPem, [ca](BIO* b) { return PEM_write_bio_X509(b, ca); });
        gravar(c.ServidorPem, [servidor](BIO* b) { return PEM_write_bio_X509(b, servidor); });
        gravar(c.ServidorChavePem, [chaveServidor](BIO* b) {
            return PEM_write_bio_PrivateKey(b, chaveServidor, nullptr, nullptr, 0, nullptr, nullptr);
        });
        // Only the PEM files outlive this lambda; every in-memory key and certificate is freed
        // here.
        X509_free(servidor);
        X509_free(ca);
        EVP_PKEY_free(chaveServidor);
        EVP_PKEY_free(chaveCa);
        return c;
    }();
    return certificados;
}

// SIGPIPE is ignored for the whole process, so writing to a client that has left fails with an
// error instead of killing the test binary. The TLS context and options are fully set before the
// thread starts, because atender reads fCtx and fOpcoes without locking.
TServidorTlsTeste::TServidorTlsTeste(const TOpcoes& aOpcoes, TResposta aResposta)
    : fOpcoes(aOpcoes), fResposta(std::move(aResposta)) {
    // The server writes to clients that gave up (cancelled or oversized answers).
    std::signal(SIGPIPE, SIG_IGN);
    // Only the certificate path is tested; when it is empty, the key path is replaced too.
    if (fOpcoes.CertificadoPem.isEmpty()) {
        fOpcoes.CertificadoPem = TCertificadosTlsTeste::Instancia().ServidorPem;
        fOpcoes.ChavePem = TCertificadosTlsTeste::Instancia().ServidorChavePem;
    }
    fCtx = SSL_CTX_new(TLS_server_method());
    const QByteArray cert = fOpcoes.CertificadoPem.toLocal8Bit();
    const QByteArray chave = fOpcoes.ChavePem.toLocal8Bit();
    if (fCtx == nullptr || SSL_CTX_use_certificate_chain_file(fCtx, cert.constData()) != 1 ||
        SSL_CTX_use_PrivateKey_file(fCtx, chave.constData(), SSL_FILETYPE_PEM) != 1) {
        throw std::runtime_error("servidor de teste: certificado");
    }
    // With the defaults in TOpcoes, minimum and maximum are both 0x0303, which pins the protocol
    // to that single version.
    SSL_CTX_set_min_proto_version(fCtx, fOpcoes.VersaoMinima);
    SSL_CTX_set_max_proto_version(fCtx, fOpcoes.VersaoMaxima);
    // The client CA file is used both to verify client certificates and as the list of acceptable
    // CA names sent to clients. With CertificadoClienteOpcional the server asks for a certificate
    // but still completes the handshake without one; otherwise a missing certificate fails the
    // handshake.
    if (!fOpcoes.CaClientesPem.isEmpty()) {
        const QByteArray ca = fOpcoes.CaClientesPem.toLocal8Bit();
        SSL_CTX_load_verify_locations(fCtx, ca.constData(), nullptr);
        SSL_CTX_set_client_CA_list(fCtx, SSL_load_client_CA_file(ca.constData()));
        SSL_CTX_set_verify(fCtx,
                           fOpcoes.CertificadoClienteOpcional
                               ? SSL_VERIFY_PEER
                               : SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
                           nullptr);
    }
    // Binding happens before the thread starts, so fPorta is already set, and Url and Porta are
    // usable, as soon as the constructor returns.
    fEscuta = escutarLocal(fPorta);
    fThread = std::thread([this] { atender(); });
}

// atender and esperarDados check fParar at every 20 ms poll, so join waits at most for the request
// in progress, whose reads and writes are bounded by the 3 s socket timeouts. The listening socket
// and the context are released only after join, because the thread uses them.
TServidorTlsTeste::~TServidorTlsTeste() {
    fParar = true;
    fThread.join();
    ::close(fEscuta);
    SSL_CTX_free(fCtx);
}

QString TServidorTlsTeste::Url(const QString& aCaminho) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(fPorta).arg(aCaminho);
}

// Returns a copy taken under the lock, so callers can inspect it while the server thread keeps
// appending.
std::vector<TPedidoTeste> TServidorTlsTeste::Pedidos() const {
    const std::lock_guard<std::mutex> g(fTrava);
    return fPedidos;
}

// Serves one connection at a time: accept, handshake, serve its requests, close, then accept
// again. Failed handshakes are closed without being numbered or recorded.
void TServidorTlsTeste::atender() {
    while (!fParar) {
        const int s = aceitar(fEscuta);
        if (s < 0) {
            continue;
        }
        // 3 s receive and send timeouts keep SSL_read and SSL_write from blocking forever on a
        // silent client, so the loop can still reach fParar.
        timeval limite{3, 0};
        ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof(limite));
        ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limite, sizeof(limite));
        SSL* ssl = SSL_new(fCtx);
        SSL_set_fd(ssl, s);
        // fConexoes is touched only on this thread, so TPedidoTeste::Conexao counts 1, 2, … over
        // the successful handshakes.
        if (SSL_accept(ssl) == 1) {
            const int conexao = ++fConexoes;
            // Serves more requests on the same connection only while conversar allows it,
            // ManterConexao is set and esperarDados sees pending bytes. Without ManterConexao each
            // connection carries exactly one request.
            while (conversar(ssl, s, conexao) && fOpcoes.ManterConexao && esperarDados(s)) {
            }
        }
        // Empties this thread's OpenSSL error queue, so errors from one connection are not
        // reported against the next.
        ERR_clear_error();
        SSL_free(ssl);
        ::close(s);
    }
}

// False when the client closed the connection or the server is stopping.
bool TServidorTlsTeste::esperarDados(int aSocket) const {
    // Waits in 20 ms steps until the socket is readable or the server stops. Peeking one byte
    // tells pending data (> 0, left in the socket for SSL_read) apart from an orderly close (0) or
    // an error (< 0).
    while (!fParar) {
        pollfd p{aSocket, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            char c;
            return ::recv(aSocket, &c, 1, MSG_PEEK) > 0;
        }
    }
    return false;
}

// True when the connection can take another request.
bool TServidorTlsTeste::conversar(void* aSSL, int aSocket, int aConexao) {
    // Reads until the header block is complete and the declared body has fully arrived. Example:
    // with "\r\n\r\n" at offset 100 and Content-Length 12, the loop needs 100 + 4 + 12 = 116
    // bytes. With no content-length header, toLongLong of an empty value is 0, so the headers
    // alone suffice. A read failure or close drops the request unrecorded.
    auto* ssl = static_cast<SSL*>(aSSL);
    QByteArray dados;
    char bloco[16384];
    qsizetype fim = -1;
    qsizetype tamanho = 0;
    while (fim < 0 || dados.size() < fim + 4 + tamanho) {
        const int n = SSL_read(ssl, bloco, sizeof(bloco));
        if (n <= 0) {
            return false;
        }
        dados.append(bloco, n);
        // Searches the whole accumulated buffer, so a terminator split across two reads is still
        // found. Once fim is known, it is never recomputed.
        if (fim < 0 && (fim = dados.indexOf("\r\n\r\n")) >= 0) {
            // mid(1) skips the request line, so only header lines reach lerCabecalhos.
            const QMap<QByteArray, QByteArray> c = lerCabecalhos(dados.left(fim).split('\n').mid(1));
            tamanho = c.value("content-length").toLongLong();
        }
    }
    TPedidoTeste pedido;
    const QList<QByteArray> linhas = dados.left(fim).split('\n');
    // "GET /x HTTP/1.1\r" is trimmed and split on spaces. value() yields an empty array for
    // missing parts, so a malformed line records empty Metodo or Caminho instead of failing.
    const QList<QByteArray> inicio = linhas.front().trimmed().split(' ');
    pedido.Metodo = inicio.value(0);
    pedido.Caminho = inicio.value(1);
    pedido.Cabecalhos = lerCabecalhos(linhas.mid(1));
    pedido.Corpo = dados.mid(fim + 4, tamanho);
    pedido.Conexao = aConexao;
    pedido.SessaoRetomada = SSL_session_reused(ssl) == 1;
    // The get1 variant returns a reference that must be freed. The subject is formatted on one
    // line, for example "/CN=cliente", truncated to fit 512 bytes.
    if (X509* c = SSL_get1_peer_certificate(ssl)) {
        char nome[512];
        X509_NAME_oneline(X509_get_subject_name(c), nome, sizeof(nome));
        pedido.CertificadoCliente = QString::fromUtf8(nome);
        X509_free(c);
    }
    {
        // Recorded before the callback runs, so tests see the request even when the answer stalls
        // or closes the connection.
        const std::lock_guard<std::mutex> g(fTrava);
        fPedidos.push_back(pedido);
    }
    const QByteArray resposta = fResposta(pedido);
    // The sentinel "FECHAR" ends the connection without sending a byte.
    if (resposta == "FECHAR") {
        return false;
    }
    if (resposta.isEmpty()) {
        esperarDados(aSocket); // until the client gives up
        return false;
    }
    // Sends at most 64 KiB per call so the length fits in an int, and advances by whatever
    // SSL_write accepted. Any failure, such as a client that already left, ends the connection.
    for (qsizetype enviado = 0; enviado < resposta.size();) {
        const int n = SSL_write(ssl, resposta.constData() + enviado,
                                static_cast<int>(std::min<qsizetype>(resposta.size() - enviado, 65536)));
        if (n <= 0) {
            return false;
        }
        enviado += n;
    }
    if (fOpcoes.CalarAposResposta) {
        esperarDados(aSocket);
        return false;
    }
    // Sends close_notify. The true return does not keep the connection, because atender also
    // requires ManterConexao.
    if (!fOpcoes.ManterConexao) {
        SSL_shutdown(ssl);
    }
    return true;
}

// Each extra header must end with "\r\n", since they are spliced in before Content-Length. For
// example, (200, "OK", "abc") gives "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection:
// close\r\n\r\nabc".
QByteArray doRespostaHttpTeste(int aStatus, const QByteArray& aFrase, const QByteArray& aCorpo,
                               const QByteArray& aCabecalhosExtras) {
    return "HTTP/1.1 " + QByteArray::number(aStatus) + ' ' + aFrase + "\r\n" + aCabecalhosExtras +
           "Content-Length: " + QByteArray::number(aCorpo.size()) + "\r\nConnection: close\r\n\r\n" + aCorpo;
}

// The expected credential is compared byte for byte with the Proxy-Authorization value. User "a"
// with password "b" gives "Basic " + base64("a:b") = "Basic YTpi"; an empty user disables the
// check.
TProxyTeste::TProxyTeste(const QByteArray& aUsuario, const QByteArray& aSenha) {
    std::signal(SIGPIPE, SIG_IGN);
    if (!aUsuario.isEmpty()) {
        fCredencial = "Basic " + (aUsuario + ':' + aSenha).toBase64();
    }
    fEscuta = escutarLocal(fPorta);
    fThread = std::thread([this] { atender(); });
}

TProxyTeste::~TProxyTeste() {
    fParar = true;
    fThread.join();
    ::close(fEscuta);
}

std::vector<TProxyTeste::TPedidoProxy> TProxyTeste::Pedidos() const {
    const std::lock_guard<std::mutex> g(fTrava);
    return fPedidos;
}

// One client at a time: a tunnel must finish before the next connection is accepted.
void TProxyTeste::atender() {
    while (!fParar) {
        const int s = aceitar(fEscuta);
        if (s >= 0) {
            tunelar(s);
            ::close(s);
        }
    }
}

// Reads up to the blank line that ends the request, waiting at most 3 s for each chunk; a timeout,
// stop or close abandons it silently. Each request is recorded before it is judged. The target
// check comes before the credential check, so a non-CONNECT request or a foreign target gets 403
// even without credentials.
void TProxyTeste::tunelar(int aCliente) {
    QByteArray dados;
    char bloco[16384];
    while (!dados.contains("\r\n\r\n")) {
        pollfd p{aCliente, POLLIN, 0};
        if (fParar || ::poll(&p, 1, 3000) <= 0) {
            return;
        }
        const ssize_t n = ::recv(aCliente, bloco, sizeof(bloco), 0);
        if (n <= 0) {
            return;
        }
        dados.append(bloco, n);
    }
    const QList<QByteArray> linhas = dados.left(dados.indexOf("\r\n\r\n")).split('\n');
    TPedidoProxy pedido{linhas.front().trimmed(), lerCabecalhos(linhas.mid(1))};
    {
        const std::lock_guard<std::mutex> g(fTrava);
        fPedidos.push_back(pedido);
    }
    const auto responder = [aCliente](const QByteArray& aTexto) {
        ::send(aCliente, aTexto.constData(), static_cast<size_t>(aTexto.size()), MSG_NOSIGNAL);
    };
    const QList<QByteArray> partes = pedido.Linha.split(' ');
    const QByteArray alvo = partes.value(1);
    if (partes.value(0) != "CONNECT" || !alvo.startsWith("127.0.0.1:")) {
        responder("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    if (!fCredencial.isEmpty() && pedido.Cabecalhos.value("proxy-authorization") != fCredencial) {
        responder(
            "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"teste\"\r\n"
            "Content-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    const int destino = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in end{};
    end.sin_family = AF_INET;
    end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    end.sin_port = htons(static_cast<uint16_t>(alvo.mid(10).toInt()));
    if (::connect(destino, reinterpret_cast<sockaddr*>(&end), sizeof(end)) != 0) {
        ::close(destino);
        responder("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    // After this reply, which has no body, the socket carries raw tunnel bytes, such as the
    // client's TLS handshake.
    responder("HTTP/1.1 200 Connection established\r\n\r\n");
    // Whatever came after the request (rare) goes on first.
    const QByteArray resto = dados.mid(dados.indexOf("\r\n\r\n") + 4);
    if (!resto.isEmpty()) {
        ::send(destino, resto.constData(), static_cast<size_t>(resto.size()), MSG_NOSIGNAL);
    }
    // Relays both ways, polling with 20 ms timeouts so fParar is noticed. Bytes read from socket i
    // are sent to socket 1 - i. A close, an error (POLLHUP and POLLERR also lead to recv) or a
    // short send ends both directions at once.
    pollfd p[2] = {{aCliente, POLLIN, 0}, {destino, POLLIN, 0}};
    while (!fParar) {
        if (::poll(p, 2, 20) <= 0) {
            continue;
        }
        bool fim = false;
        for (int i = 0; i < 2 && !fim; ++i) {
            if ((p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            const ssize_t n = ::recv(p[i].fd, bloco, sizeof(bloco), 0);
            fim = n <= 0 || ::send(p[1 - i].fd, bloco, static_cast<size_t>(n), MSG_NOSIGNAL) != n;
        }
        if (fim) {
            break;
        }
    }
    ::close(destino);
}
