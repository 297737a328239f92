#pragma once

// Local network peers for the client tests, all on 127.0.0.1 in threads of the
// test process: an HTTPS server that records what it receives and answers as
// the case asks, and an HTTP CONNECT proxy.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct ssl_ctx_st;

// A throw-away CA and a server certificate for 127.0.0.1 and localhost it
// signed (EC P-256), as PEM files; made once per process.
class TCertificadosTlsTeste {
public:
    // Throws std::runtime_error when OpenSSL fails.
    static const TCertificadosTlsTeste& Instancia();

    QString Pasta;
    QString CaPem;
    QString ServidorPem;
    QString ServidorChavePem;
    // Another CA, which signed nothing the server presents.
    QString OutraCaPem;
};

// What the test server received.
struct TPedidoTeste {
    QByteArray Metodo;
    QByteArray Caminho;
    QMap<QByteArray, QByteArray> Cabecalhos; // names in lower case
    QByteArray Corpo;
    QString CertificadoCliente; // subject of the client certificate, empty when none
    int Conexao = 0;            // 1 for the first TLS connection the server accepted, ...
    bool SessaoRetomada = false;
};

// A small HTTPS server on 127.0.0.1 (one connection at a time) that records each
// request and answers with what the case asks for. An empty answer keeps the
// connection open without answering; "FECHAR" closes it without a word. With
// ManterConexao it waits for further requests on the same connection.
class TServidorTlsTeste {
public:
    struct TOpcoes {
        int VersaoMinima = 0x0303; // TLS 1.2
        int VersaoMaxima = 0x0303;
        bool ManterConexao = false;
        // After the answer, the connection stays open and silent until the client gives up
        // (an answer shorter than it declares then stalls).
        bool CalarAposResposta = false;
        // Client certificates signed by this CA are asked for (and required unless optional).
        QString CaClientesPem{};
        bool CertificadoClienteOpcional = false;
        // The server's certificate and key; empty: TCertificadosTlsTeste's.
        QString CertificadoPem{};
        QString ChavePem{};
    };
    using TResposta = std::function<QByteArray(const TPedidoTeste&)>;

    TServidorTlsTeste(const TOpcoes& aOpcoes, TResposta aResposta);
    ~TServidorTlsTeste();
    TServidorTlsTeste(const TServidorTlsTeste&) = delete;
    TServidorTlsTeste& operator=(const TServidorTlsTeste&) = delete;

    QString Url(const QString& aCaminho = QStringLiteral("/")) const;
    int Porta() const { return fPorta; }
    std::vector<TPedidoTeste> Pedidos() const;

private:
    void atender();
    bool esperarDados(int aSocket) const;
    bool conversar(void* aSSL, int aSocket, int aConexao);

    TOpcoes fOpcoes;
    ssl_ctx_st* fCtx = nullptr;
    int fConexoes = 0;
    int fEscuta = -1;
    int fPorta = 0;
    TResposta fResposta;
    std::atomic<bool> fParar{false};
    mutable std::mutex fTrava;
    std::vector<TPedidoTeste> fPedidos;
    std::thread fThread;
};

// "HTTP/1.1 <status> <frase>" with Content-Length and "Connection: close".
QByteArray doRespostaHttpTeste(int aStatus, const QByteArray& aFrase, const QByteArray& aCorpo,
                               const QByteArray& aCabecalhosExtras = {});

// An HTTP proxy on 127.0.0.1 that tunnels CONNECT requests (to 127.0.0.1 only),
// one at a time, and records each request line and headers. With a user it
// answers 407 to requests without those credentials.
class TProxyTeste {
public:
    struct TPedidoProxy {
        QByteArray Linha; // "CONNECT 127.0.0.1:443 HTTP/1.1"
        QMap<QByteArray, QByteArray> Cabecalhos;
    };

    explicit TProxyTeste(const QByteArray& aUsuario = {}, const QByteArray& aSenha = {});
    ~TProxyTeste();
    TProxyTeste(const TProxyTeste&) = delete;
    TProxyTeste& operator=(const TProxyTeste&) = delete;

    int Porta() const { return fPorta; }
    std::vector<TPedidoProxy> Pedidos() const;

private:
    void atender();
    void tunelar(int aCliente);

    QByteArray fCredencial; // expected Proxy-Authorization, empty: none asked
    int fEscuta = -1;
    int fPorta = 0;
    std::atomic<bool> fParar{false};
    mutable std::mutex fTrava;
    std::vector<TPedidoProxy> fPedidos;
    std::thread fThread;
};
