// The PKCS#11 ENGINE is the only way OpenSSL 3 on this platform reaches a token
// key for TLS (there is no pkcs11 provider); its API is deprecated, not gone.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "nfe/WebServices/TransporteHttp.h"
#include "core/ClienteCurl.h"
#include "nfe/Certificado/OpenSSLInterno.h"

#include <QFile>
#include <QHash>

#include <curl/curl.h>
#include <openssl/engine.h>
#include <openssl/provider.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

namespace {

using kardo::ssl::doUltimoErroOpenSSL;

constexpr qsizetype kTamanhoMaximoResposta = 20 * 1024 * 1024;
constexpr int kTempoPadraoMs = 30000;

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

using TVersaoTls = TClienteCurl::TVersaoTls;

// The TLS range of the setting: minimum and maximum.
std::pair<TVersaoTls, TVersaoTls> versoesTLS(TSSLType aTipo) {
    switch (aTipo) {
    case TSSLType::LT_all:
        return {TVersaoTls::Tls1_0, TVersaoTls::Tls1_2};
    case TSSLType::LT_TLSv1:
        return {TVersaoTls::Tls1_0, TVersaoTls::Tls1_0};
    case TSSLType::LT_TLSv1_1:
        return {TVersaoTls::Tls1_1, TVersaoTls::Tls1_1};
    case TSSLType::LT_TLSv1_2:
        return {TVersaoTls::Tls1_2, TVersaoTls::Tls1_2};
    case TSSLType::LT_TLSv1_3:
        return {TVersaoTls::Tls1_3, TVersaoTls::Tls1_3};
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

bool doUsarChaveToken(void* aContexto, const TChaveToken& aChave) {
    auto* ctx = static_cast<SSL_CTX*>(aContexto);
    return SSL_CTX_use_certificate(ctx, aChave.certificado) == 1 &&
           SSL_CTX_use_PrivateKey(ctx, aChave.chave) == 1;
}

QString textoErro(int aInterno, long aHttp, const QString& aUrl, const QString& aDescricao,
                  const QString& aDetalhe) {
    return QStringLiteral("Erro Interno: %1\r\nErro HTTP: %2\r\nURL: %3\r\n%4\r\n%5")
        .arg(aInterno)
        .arg(aHttp)
        .arg(aUrl, aDescricao, aDetalhe);
}

// Length-prefixed parts, so "ab"+"c" and "a"+"bc" differ.
void incluirParte(QByteArray& aDestino, const QByteArray& aParte) {
    aDestino += QByteArray::number(aParte.size()) + ':' + aParte;
}

} // namespace

struct TTransporteHttp::TImpl {
    TDFeSSL& ssl;
    std::mutex trava;
    // Logging in to the token is slow: the key stays open while its address is the same.
    std::unique_ptr<TChaveToken> chaveToken;
    // Kept between posts so the next one to the same host rides the open connection (no new
    // TCP + TLS handshake); it starts a new one when the certificate, trust, proxy or TLS range
    // change, and after a failed transfer.
    TClienteCurl cliente;

    explicit TImpl(TDFeSSL& aSSL) : ssl(aSSL) {}

    // The certificate (and the token key) the connection presents.
    void prepararCertificado(TClienteCurl::TConfiguracao& aConf) {
        ssl.CarregarCertificadoSeNecessario();
        const QString uri = ssl.GetCertURIPKCS11();
        if (uri.isEmpty()) {
            aConf.CertificadoPkcs12 = ssl.GetCertPFX();
            aConf.SenhaCertificado = ssl.Senha().toUtf8();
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
        const TChaveToken* chave = chaveToken.get();
        aConf.PrepararTls = [chave](void* aContexto) { return doUsarChaveToken(aContexto, *chave); };
        incluirParte(aConf.IdentidadeTls, uri.toUtf8());
        incluirParte(aConf.IdentidadeTls, modulo.toUtf8());
        incluirParte(aConf.IdentidadeTls, der.toUtf8());
        incluirParte(aConf.IdentidadeTls, ssl.Senha().toUtf8());
    }
};

TTransporteHttp::TTransporteHttp(TDFeSSL& aSSL) : fImpl(std::make_unique<TImpl>(aSSL)) {}

TTransporteHttp::~TTransporteHttp() = default;

TRespostaHttp TTransporteHttp::Enviar(const TRequisicaoHttp& aRequisicao) {
    const std::lock_guard<std::mutex> guarda(fImpl->trava);
    doIniciarBibliotecas();
    TDFeSSL& ssl = fImpl->ssl;
    const QString& url = aRequisicao.Url;

    TClienteCurl::TConfiguracao conf;
    conf.Protocolos = {QStringLiteral("https"), QStringLiteral("http")};
    std::tie(conf.VersaoMinima, conf.VersaoMaxima) = versoesTLS(ssl.SSLType());
    conf.ArquivoCa = ssl.ArquivoCA();
    if (!conf.ArquivoCa.isEmpty() && !QFile(conf.ArquivoCa).open(QIODevice::ReadOnly)) {
        throw EKardoException(
            QStringLiteral("Arquivo de autoridades certificadoras não encontrado: %1").arg(conf.ArquivoCa));
    }
    // Proxy of the settings; without one the system's from the environment.
    if (!ssl.ProxyHost().isEmpty()) {
        conf.Proxy =
            ssl.ProxyHost() + (ssl.ProxyPort().isEmpty() ? QString() : QLatin1Char(':') + ssl.ProxyPort());
        conf.ProxyUsuario = ssl.ProxyUser();
        conf.ProxySenha = ssl.ProxyPass();
    }
    const int tempo = ssl.TimeOut() > 0 ? ssl.TimeOut() : kTempoPadraoMs;
    conf.TempoConexaoMs = tempo;
    conf.TempoTotalMs = tempo;
    conf.TamanhoMaximo = kTamanhoMaximoResposta;
    // A web service that moved keeps receiving the same request; never downgraded to plain HTTP.
    conf.Redirecionamento = TClienteCurl::TRedirecionamento::SomenteHttps;
    if (ssl.UseCertificateHTTP()) {
        fImpl->prepararCertificado(conf);
    }
    // Between posts the client keeps its connection only: no copy of a password, no
    // pointer to the token key.
    struct TLimpaConfiguracao {
        TClienteCurl& cliente;
        ~TLimpaConfiguracao() { cliente.Configuracao() = TClienteCurl::TConfiguracao{}; }
    } limpa{fImpl->cliente};
    fImpl->cliente.Configuracao() = std::move(conf);

    TClienteCurl::TPedido pedido;
    pedido.Url = url;
    QByteArray tipo = aRequisicao.ContentType.toUtf8();
    if (!tipo.toLower().contains("charset=")) {
        tipo += "; charset=utf-8";
    }
    pedido.Cabecalhos << "Content-Type: " + tipo << "Accept-Charset: utf-8";
    if (!aRequisicao.SoapAction.isEmpty()) {
        pedido.Cabecalhos << "SOAPAction: \"" + aRequisicao.SoapAction.toUtf8() + '"';
    }
    if (!aRequisicao.Authorization.isEmpty()) {
        pedido.Cabecalhos << "Authorization: " + aRequisicao.Authorization.toUtf8();
    }
    pedido.Cabecalhos << "Expect:"; // no 100-continue round trip before the body
    if (!aRequisicao.Corpo.isEmpty()) {
        pedido.Metodo = TClienteCurl::TMetodo::Post;
        pedido.Corpo = aRequisicao.Corpo;
    }

    const TClienteCurl::TResultado r = fImpl->cliente.Executar(pedido);
    const long status = r.Status;
    const QString detalhe = r.Detalhe.isEmpty() ? r.Descricao : r.Detalhe;
    using TFalha = TClienteCurl::TFalha;
    if (!r.IsOk()) {
        if (fImpl->chaveToken &&
            (r.Falha == TFalha::CertificadoCliente || r.CodigoCurl == CURLE_SSL_CONNECT_ERROR)) {
            fImpl->chaveToken.reset(); // the token may have been removed: open it again next time
        }
        switch (r.Falha) {
        case TFalha::MuitoGrande:
            throw EKardoException(QStringLiteral("Resposta do webservice muito grande (mais de %1 MB): %2")
                                      .arg(kTamanhoMaximoResposta / (1024 * 1024))
                                      .arg(url));
        case TFalha::TempoEsgotado:
            throw ETempoEsgotadoHttp(textoErro(kErroTempoEsgotado, status, url,
                                               QStringLiteral("Connection Time Out (12002 - tempo esgotado)"),
                                               detalhe));
        case TFalha::SemConexao:
            throw EKardoException(textoErro(kErroSemConexao, status, url,
                                            QStringLiteral("Não foi possível conectar ao servidor"),
                                            detalhe));
        case TFalha::NomeNaoResolvido:
            throw EKardoException(textoErro(kErroNomeNaoResolvido, status, url,
                                            QStringLiteral("O nome do servidor não pôde ser resolvido"),
                                            detalhe));
        case TFalha::EnvioInterrompido:
            throw EKardoException(textoErro(kErroEnvioInterrompido, status, url,
                                            QStringLiteral("A conexão foi interrompida durante o envio"),
                                            detalhe));
        case TFalha::EncerradaAposEnvio:
            // The request may have reached the server: the outcome is unknown,
            // as after a reset, and must be checked before sending again.
            throw EKardoException(textoErro(kErroConexaoReiniciada, status, url,
                                            r.ErroSistema == ECONNRESET
                                                ? QStringLiteral("A conexão foi reiniciada pelo servidor")
                                                : QStringLiteral("A conexão foi encerrada pelo servidor"),
                                            detalhe));
        case TFalha::CertificadoServidor:
            throw EKardoException(textoErro(r.CodigoCurl, status, url,
                                            QStringLiteral("O certificado do servidor não é confiável"),
                                            detalhe));
        case TFalha::CertificadoCliente:
            throw EKardoException(
                textoErro(r.CodigoCurl, status, url,
                          QStringLiteral("O certificado digital não pôde ser usado na conexão"), detalhe));
        default:
            throw EKardoException(textoErro(r.CodigoCurl, status, url, detalhe, QString()));
        }
    }
    if (status < 200 || status > 202) {
        const QString descricao =
            r.FraseStatus.isEmpty() ? descricaoStatus(status) : QString::fromUtf8(r.FraseStatus);
        throw EKardoException(textoErro(0, status, url, descricao, QString::fromUtf8(r.Corpo)));
    }
    TRespostaHttp resposta;
    resposta.HttpStatus = static_cast<int>(status);
    resposta.Corpo = r.Corpo;
    return resposta;
}
