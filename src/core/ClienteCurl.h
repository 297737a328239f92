#pragma once

#include "core/Erro.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The program's one libcurl client: every HTTP(S) request, file download and
// SMTP session goes through it with the same policy.
//
// - TLS is always verified (certificate chain and host name) against the
//   system's roots plus the deployment's extra CA file (PEM), read when a TLS
//   connection is set up (a plain connection never needs it).
// - TLS minimum (and optional maximum) version; 1.2 at least unless asked.
// - Proxy: the explicit one, else the system's from the environment
//   (https_proxy, no_proxy, ...).
// - Connect and total time-outs in ms; zero or less means the default
//   (kTempoConexaoPadraoMs, kTempoTotalPadraoMs), never "wait forever".
// - Answer size cap in bytes; zero or less means kTamanhoMaximoPadrao
//   (kTamanhoMaximoDownloadPadrao for downloads to a file).
// - Redirects only when asked, and then only to https.
// - A POST is never sent again by itself on a new connection after a reused
//   one closed without an answer: the server may have taken it.
// - Every libcurl failure maps to one classification and one Portuguese text.
//
// The handle is kept between requests, so the next one to the same server
// rides the open connection. When what shapes a connection changes (TLS
// versions, CA file or its contents, proxy, client certificate) the next
// request starts on a new handle: no connection or TLS session made with the
// old settings is reused. A failed transfer drops the handle too.
//
// One request at a time per object (no locking inside).
class TClienteCurl {
public:
    enum class TVersaoTls { Padrao, Tls1_0, Tls1_1, Tls1_2, Tls1_3 };
    enum class TRedirecionamento { Nenhum, SomenteHttps };
    enum class TMetodo { Get, Post };

    enum class TFalha {
        Nenhuma,
        Configuracao,        // address, protocol or setting refused before any connection
        ArquivoCa,           // the extra CA file is missing or holds no PEM certificate
        NomeNaoResolvido,    // the server's (or the proxy's) name
        SemConexao,          // refused, unreachable, proxy down
        TempoEsgotado,       // connect or total time-out
        CertificadoServidor, // the server's certificate is not trusted
        CertificadoCliente,  // the client certificate could not be used
        Tls,                 // any other TLS failure (handshake, version)
        EnvioInterrompido,   // the connection broke while the request was going out
        EncerradaAposEnvio,  // closed or reset after the request went out: outcome unknown
        Incompleta,          // the answer ended before its declared size
        MuitoGrande,         // over the size cap
        StatusHttp,          // a download answered outside 2xx
        Cancelada,           // the progress callback said stop
        Arquivo,             // the local file could not be written
        Outra,
    };

    static constexpr int kTempoConexaoPadraoMs = 30000;
    static constexpr int kTempoTotalPadraoMs = 120000;
    static constexpr qint64 kTamanhoMaximoPadrao = 20LL * 1024 * 1024;
    static constexpr qint64 kTamanhoMaximoDownloadPadrao = 1024LL * 1024 * 1024;

    struct TConfiguracao {
        QStringList Protocolos{QStringLiteral("https")}; // schemes the address may use
        QString ArquivoCa;                               // extra CA file (PEM); empty: system roots only
        TVersaoTls VersaoMinima = TVersaoTls::Tls1_2;
        TVersaoTls VersaoMaxima = TVersaoTls::Padrao;
        QString Proxy; // "host[:port]"; empty: the system's from the environment
        QString ProxyUsuario;
        QString ProxySenha;
        int TempoConexaoMs = 0;
        int TempoTotalMs = 0;
        qint64 TamanhoMaximo = 0;
        TRedirecionamento Redirecionamento = TRedirecionamento::Nenhum;
        // Client certificate: PKCS#12 bytes and their password, or a hook that puts a
        // certificate and key into the TLS context (a token key). Never logged.
        QByteArray CertificadoPkcs12;
        QByteArray SenhaCertificado;
        // Gets the OpenSSL SSL_CTX* of each new TLS connection; false = the certificate
        // cannot be used (TFalha::CertificadoCliente).
        std::function<bool(void* aContextoSsl)> PrepararTls;
        // What PrepararTls presents, as bytes: a change starts a new handle.
        QByteArray IdentidadeTls;
    };

    // Bytes of the answer received so far and the size announced (0 when unknown).
    // False stops the transfer (TFalha::Cancelada).
    using TProgresso = std::function<bool(qint64 aRecebidos, qint64 aEsperados)>;

    struct TPedido {
        QString Url;
        TMetodo Metodo = TMetodo::Get;
        QByteArray Corpo; // POST body
        // "Name: value" lines; "Name:" removes one libcurl would send. For SMTP
        // they are the message headers.
        QByteArrayList Cabecalhos;
        TProgresso Progresso;
        // Options of other protocols (SMTP envelope, MIME body), set on the libcurl
        // handle (CURL*) after the shared ones.
        std::function<void(void* aCurl)> AjustesProtocolo;
    };

    struct TResultado {
        QString Url; // the request's address
        TFalha Falha = TFalha::Nenhuma;
        int CodigoCurl = 0;     // CURLcode (0 when the exchange completed)
        long ErroSistema = 0;   // errno of the last socket failure
        QString Descricao;      // short Portuguese text of the failure, without the address
        QString Mensagem;       // the whole sentence shown to the user
        QString Detalhe;        // libcurl's own text
        long Status = 0;        // HTTP status of the last answer
        QByteArray FraseStatus; // its reason phrase
        QMap<QByteArray, QByteArray> CabecalhosResposta; // of the last answer, names in lower case
        QByteArray Corpo;     // the answer (for a download: the body of a refused answer, up to 64 KB)
        qint64 Recebidos = 0; // body bytes taken (written to the file for a download)

        bool IsOk() const { return Falha == TFalha::Nenhuma; }
        bool IsSucesso() const { return IsOk() && Status >= 200 && Status <= 299; }
        // Raises EFalhaRede unless IsSucesso().
        void Exigir() const;
    };

    TClienteCurl();
    explicit TClienteCurl(TConfiguracao aConfiguracao);
    ~TClienteCurl();
    TClienteCurl(const TClienteCurl&) = delete;
    TClienteCurl& operator=(const TClienteCurl&) = delete;

    // Read at each request; may change between requests.
    TConfiguracao& Configuracao();
    const TConfiguracao& Configuracao() const;

    // The request, its answer in memory. Never raises for network failures (see
    // TResultado); an exception thrown by the progress callback comes through.
    TResultado Executar(const TPedido& aPedido);

    // The answer's body streamed to aDestino through a temporary file beside it,
    // renamed into place only when complete with a 2xx status; on any failure or
    // cancellation the temporary file is removed and aDestino is left as it was.
    TResultado Baixar(const TPedido& aPedido, const QString& aDestino);

    // Connects to the host of aUrl (and completes the TLS handshake for https), then
    // closes, the kept connection too. For reachability probes.
    TResultado Conectar(const QString& aUrl);

    // Closes the kept connection.
    void Descartar();

private:
    struct TImpl;
    std::unique_ptr<TImpl> fImpl;
};

// A network failure raised from a TClienteCurl result.
class EFalhaRede : public EKardoException {
public:
    explicit EFalhaRede(const TClienteCurl::TResultado& aResultado);
    TClienteCurl::TFalha Falha() const { return fFalha; }
    int CodigoCurl() const { return fCodigoCurl; }
    long Status() const { return fStatus; }

private:
    TClienteCurl::TFalha fFalha;
    int fCodigoCurl;
    long fStatus;
};
