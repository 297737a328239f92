// The PKCS#11 ENGINE is the only way OpenSSL 3 on this platform reaches a token
// key for TLS (there is no pkcs11 provider); its API is deprecated, not gone.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "nfe/WebServices/TransporteHttp.h"
#include "nfe/Certificado/OpenSSLInterno.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <curl/curl.h>
#include <openssl/engine.h>
#include <openssl/provider.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace {

using kardo::ssl::doUltimoErroOpenSSL;

constexpr qsizetype kTamanhoMaximoResposta = 20 * 1024 * 1024;
constexpr int kTempoPadraoMs = 30000;
constexpr const char* kPacoteCAsSistema = "/etc/ssl/certs/ca-certificates.crt";

// Windows internet and socket error numbers: the authorization flow classifies
// transport failures by them, as it does on the original platform.
constexpr int kErroTempoEsgotado = 10060;
constexpr int kErroSemConexao = 12029;
constexpr int kErroNomeNaoResolvido = 12007;
constexpr int kErroConexaoReiniciada = 10054;
constexpr int kErroEnvioInterrompido = 12030;

void doIniciarBibliotecas() {
    static std::once_flag feito;
    std::call_once(feito, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // libcurl uses OpenSSL's process-wide context: A1 files encrypted with
        // RC2-40/3DES only open there with the legacy provider, and "default"
        // must then be loaded explicitly.
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
    });
}

// libcurl's own CA bundle (built in), the base the extra file is added to.
QString doPacoteCAsPadrao() {
    static const QString caminho = [] {
        char* padrao = nullptr;
        CURL* c = curl_easy_init();
        if (c != nullptr) {
            curl_easy_getinfo(c, CURLINFO_CAINFO, &padrao);
        }
        QString texto = padrao != nullptr ? QString::fromLocal8Bit(padrao) : QString();
        curl_easy_cleanup(c);
        return texto;
    }();
    return caminho;
}

QString nomeSSLType(TSSLType aTipo) {
    switch (aTipo) {
    case TSSLType::LT_all:
        return QStringLiteral("LT_all");
    case TSSLType::LT_SSLv2:
        return QStringLiteral("LT_SSLv2");
    case TSSLType::LT_SSLv3:
        return QStringLiteral("LT_SSLv3");
    case TSSLType::LT_TLSv1:
        return QStringLiteral("LT_TLSv1");
    case TSSLType::LT_TLSv1_1:
        return QStringLiteral("LT_TLSv1_1");
    case TSSLType::LT_TLSv1_2:
        return QStringLiteral("LT_TLSv1_2");
    case TSSLType::LT_TLSv1_3:
        return QStringLiteral("LT_TLSv1_3");
    case TSSLType::LT_SSHv2:
        return QStringLiteral("LT_SSHv2");
    }
    return QString::number(static_cast<int>(aTipo));
}

long versaoTLS(TSSLType aTipo) {
    const auto faixa = [](long aMinima, long aMaxima) { return aMinima | aMaxima; };
    switch (aTipo) {
    case TSSLType::LT_all:
        return faixa(static_cast<long>(CURL_SSLVERSION_TLSv1_0),
                     static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
    case TSSLType::LT_TLSv1:
        return faixa(static_cast<long>(CURL_SSLVERSION_TLSv1_0),
                     static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_0));
    case TSSLType::LT_TLSv1_1:
        return faixa(static_cast<long>(CURL_SSLVERSION_TLSv1_1),
                     static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_1));
    case TSSLType::LT_TLSv1_2:
        return faixa(static_cast<long>(CURL_SSLVERSION_TLSv1_2),
                     static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
    case TSSLType::LT_TLSv1_3:
        return faixa(static_cast<long>(CURL_SSLVERSION_TLSv1_3),
                     static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3));
    case TSSLType::LT_SSLv2:
    case TSSLType::LT_SSHv2:
    case TSSLType::LT_SSLv3:
        break;
    }
    throw EKardoException(QStringLiteral("Tipo de SSL não suportado: %1").arg(nomeSSLType(aTipo)));
}

// Text of a standard status when the server sent no reason phrase.
QString descricaoStatus(long aStatus) {
    static const QHash<long, QString> textos{{400, QStringLiteral("Bad Request")},
                                             {401, QStringLiteral("Unauthorized")},
                                             {403, QStringLiteral("Forbidden")},
                                             {404, QStringLiteral("Not Found")},
                                             {405, QStringLiteral("Method Not Allowed")},
                                             {408, QStringLiteral("Request Timeout")},
                                             {500, QStringLiteral("Internal Server Error")},
                                             {502, QStringLiteral("Bad Gateway")},
                                             {503, QStringLiteral("Service Unavailable")},
                                             {504, QStringLiteral("Gateway Timeout")}};
    return textos.value(aStatus, QStringLiteral("HTTP %1").arg(aStatus));
}

QByteArray lerArquivo(const QString& aArquivo) {
    QFile f(aArquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

struct TLiberaCurl {
    void operator()(CURL* a) const { curl_easy_cleanup(a); }
};
struct TLiberaLista {
    void operator()(curl_slist* a) const { curl_slist_free_all(a); }
};

// A token key reached through the PKCS#11 ENGINE, with its certificate.
struct TChaveToken {
    QString uri;
    QString modulo;
    EVP_PKEY* chave = nullptr;
    X509* certificado = nullptr;

    TChaveToken() = default;
    TChaveToken(const TChaveToken&) = delete;
    TChaveToken& operator=(const TChaveToken&) = delete;
    ~TChaveToken() {
        EVP_PKEY_free(chave);
        X509_free(certificado);
    }
};

// One ENGINE per module for the whole process, never finished: finishing it
// would finalize the module under the security layer's own sessions.
ENGINE* doMotorPKCS11(const QString& aModulo) {
    static std::mutex trava;
    static std::map<QString, ENGINE*> motores;
    const std::lock_guard<std::mutex> guarda(trava);
    if (const auto it = motores.find(aModulo); it != motores.end()) {
        return it->second;
    }
    // Found in OpenSSL's engine folder (OPENSSL_ENGINES overrides it).
    OPENSSL_init_crypto(OPENSSL_INIT_ENGINE_DYNAMIC, nullptr);
    ENGINE* motor = ENGINE_by_id("pkcs11");
    const QByteArray modulo = aModulo.toLocal8Bit();
    const bool carregado = motor != nullptr &&
                           ENGINE_ctrl_cmd_string(motor, "MODULE_PATH", modulo.constData(), 0) == 1 &&
                           ENGINE_init(motor) == 1;
    if (!carregado) {
        const QString detalhe = doUltimoErroOpenSSL();
        if (motor != nullptr) {
            ENGINE_free(motor);
        }
        throw EKardoException(
            QStringLiteral("Não foi possível carregar o módulo PKCS#11 para a conexão HTTPS (%1): %2")
                .arg(aModulo, detalhe));
    }
    motores.emplace(aModulo, motor);
    return motor;
}

void doCarregarChaveToken(TChaveToken& aChave, const QString& aModulo, const QString& aURI,
                          const QString& aPIN, const QString& aDER64) {
    ENGINE* motor = doMotorPKCS11(aModulo);
    QByteArray pin = aPIN.toUtf8();
    // The PIN goes by the ENGINE's control, never inside the key address.
    const bool comPIN = pin.isEmpty() || ENGINE_ctrl_cmd_string(motor, "PIN", pin.constData(), 0) == 1;
    pin.fill('\0');
    EVP_PKEY* chave =
        comPIN ? ENGINE_load_private_key(motor, aURI.toUtf8().constData(), nullptr, nullptr) : nullptr;
    if (chave == nullptr) {
        throw EKardoException(
            QStringLiteral("Não foi possível usar a chave do certificado A3 na conexão HTTPS: %1")
                .arg(doUltimoErroOpenSSL()));
    }
    const QByteArray der = QByteArray::fromBase64(aDER64.toLatin1());
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* certificado = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (certificado == nullptr) {
        EVP_PKEY_free(chave);
        throw EKardoException(
            QStringLiteral("Certificado A3 ilegível para a conexão HTTPS: %1").arg(doUltimoErroOpenSSL()));
    }
    aChave.uri = aURI;
    aChave.modulo = aModulo;
    aChave.chave = chave;
    aChave.certificado = certificado;
}

CURLcode doUsarChaveToken(CURL*, void* aContexto, void* aChave) {
    auto* ctx = static_cast<SSL_CTX*>(aContexto);
    const auto* chave = static_cast<const TChaveToken*>(aChave);
    if (SSL_CTX_use_certificate(ctx, chave->certificado) != 1 ||
        SSL_CTX_use_PrivateKey(ctx, chave->chave) != 1) {
        return CURLE_SSL_CERTPROBLEM;
    }
    return CURLE_OK;
}

struct TRecepcao {
    CURL* curl = nullptr;
    QByteArray corpo;
    QByteArray frase; // reason phrase of the last status line
    bool excedeu = false;
    // Sending attempts of this post (redirects and libcurl's own retries).
    int tentativas = 0;
    bool respondido = false; // a status line arrived since the last attempt
    long enviadoAntes = 0;   // request bytes sent before the last attempt
    bool reenvioRecusado = false;
};

// libcurl sends a post again, on a new connection, when a reused one closes
// without a word. The request may have reached the server, so the outcome is
// unknown and must be checked before anything is sent again: the retry is
// refused unless nothing of the request went out.
int doAntesDoPedido(void* aRecepcao, char*, char*, int, int) {
    auto* r = static_cast<TRecepcao*>(aRecepcao);
    long enviado = 0;
    curl_easy_getinfo(r->curl, CURLINFO_REQUEST_SIZE, &enviado);
    if (r->tentativas > 0 && !r->respondido && enviado > r->enviadoAntes) {
        r->reenvioRecusado = true;
        return CURL_PREREQFUNC_ABORT;
    }
    ++r->tentativas;
    r->respondido = false;
    r->enviadoAntes = enviado;
    return CURL_PREREQFUNC_OK;
}

std::size_t doReceberCorpo(char* aDados, std::size_t aTam, std::size_t aN, void* aRecepcao) {
    auto* r = static_cast<TRecepcao*>(aRecepcao);
    const std::size_t n = aTam * aN;
    if (r->corpo.size() + static_cast<qsizetype>(n) > kTamanhoMaximoResposta) {
        r->excedeu = true;
        return 0; // aborts the transfer
    }
    r->corpo.append(aDados, static_cast<qsizetype>(n));
    return n;
}

std::size_t doReceberCabecalho(char* aDados, std::size_t aTam, std::size_t aN, void* aRecepcao) {
    auto* r = static_cast<TRecepcao*>(aRecepcao);
    const std::size_t n = aTam * aN;
    const QByteArray linha = QByteArray(aDados, static_cast<qsizetype>(n)).trimmed();
    if (linha.startsWith("HTTP/")) {
        // "HTTP/1.1 500 Internal Server Error": a new status line per redirect.
        const QList<QByteArray> partes = linha.split(' ');
        r->respondido = true;
        r->frase =
            partes.size() > 2 ? linha.mid(partes[0].size() + partes[1].size() + 2).trimmed() : QByteArray();
    }
    return n;
}

QString textoErro(int aInterno, long aHttp, const QString& aUrl, const QString& aDescricao,
                  const QString& aDetalhe) {
    return QStringLiteral("Erro Interno: %1\r\nErro HTTP: %2\r\nURL: %3\r\n%4\r\n%5")
        .arg(aInterno)
        .arg(aHttp)
        .arg(aUrl, aDescricao, aDetalhe);
}

// The settings that shape a connection, as a digest (secrets included, never kept in clear):
// a handle's open connections and TLS sessions serve only posts with the same one.
class TImpressaoConexao {
public:
    void Incluir(const QByteArray& aValor) {
        const qint64 tam = aValor.size();
        fHash.addData(QByteArrayView(reinterpret_cast<const char*>(&tam), sizeof(tam)));
        fHash.addData(aValor);
    }
    void Incluir(const QString& aValor) { Incluir(aValor.toUtf8()); }
    void Incluir(qint64 aValor) { Incluir(QByteArray::number(aValor)); }
    QByteArray Resultado() const { return fHash.result(); }

private:
    QCryptographicHash fHash{QCryptographicHash::Sha256};
};

} // namespace

struct TTransporteHttp::TImpl {
    TDFeSSL& ssl;
    std::mutex trava;
    // Logging in to the token is slow: the key stays open while its address is the same.
    std::unique_ptr<TChaveToken> chaveToken;
    // Kept between posts so the next one to the same host rides the open connection
    // (no new TCP + TLS handshake); rebuilt when impressao changes and dropped after
    // a failed transfer.
    std::unique_ptr<CURL, TLiberaCurl> curl;
    QByteArray impressao;
    char erro[CURL_ERROR_SIZE] = {};
    // The combined CA bundle, read again only when ArquivoCA or its file changes.
    QString caArquivo;
    QDateTime caAlterado;
    qint64 caTamanho = -1;
    QByteArray caPacote;

    explicit TImpl(TDFeSSL& aSSL) : ssl(aSSL) {}

    void descartarConexao() {
        curl.reset();
        impressao.clear();
    }

    // Loads the certificate (and the token key) the connection presents, into aImpressao.
    void prepararCertificado(TImpressaoConexao& aImpressao, QByteArray& aPFX, QByteArray& aSenha) {
        ssl.CarregarCertificadoSeNecessario();
        const QString uri = ssl.GetCertURIPKCS11();
        aSenha = ssl.Senha().toUtf8();
        aImpressao.Incluir(aSenha);
        if (uri.isEmpty()) {
            aPFX = ssl.GetCertPFX();
            aImpressao.Incluir(aPFX);
            return;
        }
        const QString modulo = ssl.ModuloPKCS11();
        const QString der = ssl.GetCertDER64base();
        if (!chaveToken || chaveToken->uri != uri || chaveToken->modulo != modulo) {
            chaveToken.reset();
            auto nova = std::make_unique<TChaveToken>();
            doCarregarChaveToken(*nova, modulo, uri, ssl.Senha(), der);
            chaveToken = std::move(nova);
        }
        aImpressao.Incluir(uri);
        aImpressao.Incluir(modulo);
        aImpressao.Incluir(der);
    }

    void configurarCertificado(CURL* aCurl, QByteArray& aPFX, const QByteArray& aSenha) const {
        if (!aPFX.isEmpty()) {
            curl_blob blob{aPFX.data(), static_cast<std::size_t>(aPFX.size()), CURL_BLOB_NOCOPY};
            curl_easy_setopt(aCurl, CURLOPT_SSLCERT_BLOB, &blob);
            curl_easy_setopt(aCurl, CURLOPT_SSLCERTTYPE, "P12");
            curl_easy_setopt(aCurl, CURLOPT_KEYPASSWD, aSenha.constData());
            return;
        }
        curl_easy_setopt(aCurl, CURLOPT_SSL_CTX_FUNCTION, doUsarChaveToken);
        curl_easy_setopt(aCurl, CURLOPT_SSL_CTX_DATA, chaveToken.get());
    }

    // The system's roots plus the extra file, in one bundle: libcurl takes one CA source.
    const QByteArray& pacoteCAs() {
        const QString arquivo = ssl.ArquivoCA();
        if (arquivo.isEmpty()) {
            caArquivo.clear();
            caPacote.clear();
            return caPacote;
        }
        const QFileInfo info(arquivo);
        if (info.isFile() && arquivo == caArquivo && info.lastModified() == caAlterado &&
            info.size() == caTamanho) {
            return caPacote;
        }
        QFile extra(arquivo);
        if (!extra.open(QIODevice::ReadOnly)) {
            caArquivo.clear();
            throw EKardoException(
                QStringLiteral("Arquivo de autoridades certificadoras não encontrado: %1").arg(arquivo));
        }
        const QString padrao = doPacoteCAsPadrao();
        QByteArray pacote = lerArquivo(padrao.isEmpty() ? QString::fromLatin1(kPacoteCAsSistema) : padrao);
        if (pacote.isEmpty() && !padrao.isEmpty()) {
            pacote = lerArquivo(QString::fromLatin1(kPacoteCAsSistema));
        }
        caPacote = pacote + '\n' + extra.readAll();
        caArquivo = arquivo;
        caAlterado = info.lastModified();
        caTamanho = info.size();
        return caPacote;
    }
};

TTransporteHttp::TTransporteHttp(TDFeSSL& aSSL) : fImpl(std::make_unique<TImpl>(aSSL)) {}

TTransporteHttp::~TTransporteHttp() = default;

TRespostaHttp TTransporteHttp::Enviar(const TRequisicaoHttp& aRequisicao) {
    const std::lock_guard<std::mutex> guarda(fImpl->trava);
    doIniciarBibliotecas();
    TDFeSSL& ssl = fImpl->ssl;
    const QString& url = aRequisicao.Url;
    const long versao = versaoTLS(ssl.SSLType());
    const QByteArray& cas = fImpl->pacoteCAs();

    // Proxy of the settings; without one libcurl takes the system's from the environment.
    const QByteArray proxy =
        ssl.ProxyHost().isEmpty()
            ? QByteArray()
            : (ssl.ProxyHost() + (ssl.ProxyPort().isEmpty() ? QString() : QLatin1Char(':') + ssl.ProxyPort()))
                  .toUtf8();
    const QByteArray usuarioProxy = ssl.ProxyUser().toUtf8();
    QByteArray senhaProxy = ssl.ProxyPass().toUtf8();

    QByteArray pfx;
    QByteArray senha;
    struct TLimpaSegredos {
        QByteArray& a;
        QByteArray& b;
        QByteArray& c;
        ~TLimpaSegredos() {
            a.fill('\0');
            b.fill('\0');
            c.fill('\0');
        }
    } limpa{pfx, senha, senhaProxy};

    TImpressaoConexao impressao;
    impressao.Incluir(static_cast<qint64>(versao));
    impressao.Incluir(fImpl->caArquivo);
    impressao.Incluir(fImpl->caAlterado.toMSecsSinceEpoch());
    impressao.Incluir(fImpl->caTamanho);
    impressao.Incluir(proxy);
    impressao.Incluir(usuarioProxy);
    impressao.Incluir(senhaProxy);
    impressao.Incluir(static_cast<qint64>(ssl.UseCertificateHTTP()));
    if (ssl.UseCertificateHTTP()) {
        fImpl->prepararCertificado(impressao, pfx, senha);
    }

    // Another certificate (or trust, proxy, TLS range) must never ride a connection, nor resume
    // a TLS session, made with the previous one: a new handle starts with neither.
    const QByteArray novaImpressao = impressao.Resultado();
    if (!fImpl->curl || fImpl->impressao != novaImpressao) {
        fImpl->descartarConexao();
        fImpl->curl.reset(curl_easy_init());
        if (!fImpl->curl) {
            throw EKardoException(QStringLiteral("Erro ao iniciar o cliente HTTP."));
        }
        fImpl->impressao = novaImpressao;
    }
    CURL* c = fImpl->curl.get();
    char* erro = fImpl->erro;
    erro[0] = '\0';
    TRecepcao recepcao;
    recepcao.curl = c;
    const QByteArray urlUtf8 = url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, urlUtf8.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 32768L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, doReceberCorpo);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &recepcao);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, doReceberCabecalho);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &recepcao);
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, doAntesDoPedido);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &recepcao);
    // A declared size over the cap stops before the body; an undeclared one stops while receiving.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kTamanhoMaximoResposta));

    // A web service that moved keeps receiving the same request; never downgraded to plain HTTP.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));

    const long tempo = ssl.TimeOut() > 0 ? ssl.TimeOut() : kTempoPadraoMs;
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, tempo);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, tempo);

    curl_easy_setopt(c, CURLOPT_SSLVERSION, versao);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!cas.isEmpty()) {
        curl_blob blob{const_cast<char*>(cas.constData()), static_cast<std::size_t>(cas.size()),
                       CURL_BLOB_NOCOPY};
        curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
    }

    if (!proxy.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
        if (!usuarioProxy.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, usuarioProxy.constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, senhaProxy.constData());
        }
    }
    if (ssl.UseCertificateHTTP()) {
        fImpl->configurarCertificado(c, pfx, senha);
    }

    QByteArray tipo = aRequisicao.ContentType.toUtf8();
    if (!tipo.toLower().contains("charset=")) {
        tipo += "; charset=utf-8";
    }
    curl_slist* lista = nullptr;
    const auto incluir = [&lista](const QByteArray& aCabecalho) {
        lista = curl_slist_append(lista, aCabecalho.constData());
    };
    incluir("Content-Type: " + tipo);
    incluir("Accept-Charset: utf-8");
    if (!aRequisicao.SoapAction.isEmpty()) {
        incluir("SOAPAction: \"" + aRequisicao.SoapAction.toUtf8() + '"');
    }
    if (!aRequisicao.Authorization.isEmpty()) {
        incluir("Authorization: " + aRequisicao.Authorization.toUtf8());
    }
    incluir("Expect:"); // no 100-continue round trip before the body
    const std::unique_ptr<curl_slist, TLiberaLista> cabecalhos(lista);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());

    if (aRequisicao.Corpo.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, aRequisicao.Corpo.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(aRequisicao.Corpo.size()));
    }

    CURLcode r = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    long errnoSistema = 0;
    curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &errnoSistema);
    if (recepcao.reenvioRecusado) {
        r = CURLE_GOT_NOTHING;
        erro[0] = '\0';
    }
    const QString detalhe =
        (erro[0] != '\0' ? QString::fromUtf8(erro) : QString::fromUtf8(curl_easy_strerror(r))).trimmed();
    if (r == CURLE_OK) {
        // Between posts the handle keeps its connections only: no pointer into this call,
        // no copy of a password.
        curl_easy_reset(c);
    } else {
        // Whatever broke (time-out, reset, TLS) may have left the connection unusable.
        fImpl->descartarConexao();
        if (fImpl->chaveToken && (r == CURLE_SSL_CONNECT_ERROR || r == CURLE_SSL_CERTPROBLEM)) {
            fImpl->chaveToken.reset(); // the token may have been removed: open it again next time
        }
        if (recepcao.excedeu || r == CURLE_FILESIZE_EXCEEDED) {
            throw EKardoException(QStringLiteral("Resposta do webservice muito grande (mais de %1 MB): %2")
                                      .arg(kTamanhoMaximoResposta / (1024 * 1024))
                                      .arg(url));
        }
        switch (r) {
        case CURLE_OPERATION_TIMEDOUT:
            throw ETempoEsgotadoHttp(textoErro(kErroTempoEsgotado, status, url,
                                               QStringLiteral("Connection Time Out (12002 - tempo esgotado)"),
                                               detalhe));
        case CURLE_COULDNT_CONNECT:
            throw EKardoException(textoErro(kErroSemConexao, status, url,
                                            QStringLiteral("Não foi possível conectar ao servidor"),
                                            detalhe));
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            throw EKardoException(textoErro(kErroNomeNaoResolvido, status, url,
                                            QStringLiteral("O nome do servidor não pôde ser resolvido"),
                                            detalhe));
        case CURLE_SEND_ERROR:
            throw EKardoException(textoErro(kErroEnvioInterrompido, status, url,
                                            QStringLiteral("A conexão foi interrompida durante o envio"),
                                            detalhe));
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            // The request may have reached the server: the outcome is unknown,
            // as after a reset, and must be checked before sending again.
            throw EKardoException(textoErro(kErroConexaoReiniciada, status, url,
                                            errnoSistema == ECONNRESET
                                                ? QStringLiteral("A conexão foi reiniciada pelo servidor")
                                                : QStringLiteral("A conexão foi encerrada pelo servidor"),
                                            detalhe));
        case CURLE_PEER_FAILED_VERIFICATION:
            throw EKardoException(textoErro(static_cast<int>(r), status, url,
                                            QStringLiteral("O certificado do servidor não é confiável"),
                                            detalhe));
        case CURLE_SSL_CERTPROBLEM:
            throw EKardoException(
                textoErro(static_cast<int>(r), status, url,
                          QStringLiteral("O certificado digital não pôde ser usado na conexão"), detalhe));
        default:
            throw EKardoException(textoErro(static_cast<int>(r), status, url, detalhe, QString()));
        }
    }
    if (status < 200 || status > 202) {
        const QString descricao =
            recepcao.frase.isEmpty() ? descricaoStatus(status) : QString::fromUtf8(recepcao.frase);
        throw EKardoException(textoErro(0, status, url, descricao, QString::fromUtf8(recepcao.corpo)));
    }
    TRespostaHttp resposta;
    resposta.HttpStatus = static_cast<int>(status);
    resposta.Corpo = std::move(recepcao.corpo);
    return resposta;
}
