#include "core/ClienteHttp.h"

#include <QFile>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>

namespace {

constexpr qsizetype kCorpoMaximo = 1024 * 1024;

bool iniciarCurl() {
    static const bool iniciado = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return iniciado;
}

using TCurlPtr = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// Adds the extra CA file to this connection's store. Curl puts the system CAs
// in the same store (before or after this call, by version), so both count.
CURLcode adicionarCa(CURL* /*aCurl*/, void* aSslCtx, void* aArquivo) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(aSslCtx));
    const auto* arquivo = static_cast<const QByteArray*>(aArquivo);
    return store != nullptr && X509_STORE_load_file(store, arquivo->constData()) == 1
               ? CURLE_OK
               : CURLE_SSL_CACERT_BADFILE;
}

size_t acumular(char* aDados, size_t aTamanho, size_t aQuantidade, void* aDestino) {
    auto* corpo = static_cast<QByteArray*>(aDestino);
    const size_t n = aTamanho * aQuantidade;
    if (corpo->size() + static_cast<qsizetype>(n) > kCorpoMaximo) {
        return 0; // aborts the transfer: no answer of ours is this large
    }
    corpo->append(aDados, static_cast<qsizetype>(n));
    return n;
}

size_t descartar(char* /*aDados*/, size_t aTamanho, size_t aQuantidade, void* /*aDestino*/) {
    return aTamanho * aQuantidade;
}

// Options shared by every exchange. `aArquivoCa` must outlive the handle.
TCurlPtr novoHandle(const QByteArray& aUrl, const QByteArray& aArquivoCa, const char* aProtocolos,
                    int aTempoConexaoMs, int aTempoTotalMs, char* aErro) {
    TCurlPtr curl(iniciarCurl() ? curl_easy_init() : nullptr, &curl_easy_cleanup);
    if (!curl) {
        return curl;
    }
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, aErro);
    curl_easy_setopt(c, CURLOPT_URL, aUrl.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, aProtocolos);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(aTempoConexaoMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(aTempoTotalMs));
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Kardo/" KARDO_VERSAO);
    if (!aArquivoCa.isEmpty()) {
        // A cached store would be shared with later exchanges and could replace
        // the one the extra CA went into.
        curl_easy_setopt(c, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &adicionarCa);
        curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &aArquivoCa);
    }
    return curl;
}

} // namespace

bool TClienteHttp::IsConectavel(const QString& aUrl, const QString& aArquivoCa, int aTempoLimiteMs) {
    if (aUrl.trimmed().isEmpty()) {
        return false;
    }
    const QByteArray url = aUrl.trimmed().toUtf8();
    const QByteArray ca = QFile::encodeName(aArquivoCa);
    char erro[CURL_ERROR_SIZE] = {};
    TCurlPtr curl = novoHandle(url, ca, "http,https", aTempoLimiteMs, aTempoLimiteMs, erro);
    if (!curl) {
        return false;
    }
    curl_easy_setopt(curl.get(), CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &descartar);
    return curl_easy_perform(curl.get()) == CURLE_OK;
}

TClienteHttp::TResultado TClienteHttp::doGetHttps(const QString& aUrl, const QString& aArquivoCa,
                                                  int aTempoConexaoMs, int aTempoTotalMs) {
    TResultado r;
    const QByteArray url = aUrl.toUtf8();
    const QByteArray ca = QFile::encodeName(aArquivoCa);
    char erro[CURL_ERROR_SIZE] = {};
    TCurlPtr curl = novoHandle(url, ca, "https", aTempoConexaoMs, aTempoTotalMs, erro);
    if (!curl) {
        r.CodigoCurl = CURLE_FAILED_INIT;
        r.Erro = QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT));
        return r;
    }
    curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &acumular);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &r.Corpo);

    const CURLcode codigo = curl_easy_perform(curl.get());
    r.CodigoCurl = static_cast<int>(codigo);
    if (codigo != CURLE_OK) {
        r.ErroCertificado = codigo == CURLE_PEER_FAILED_VERIFICATION;
        r.ErroArquivoCa = codigo == CURLE_SSL_CACERT_BADFILE;
        r.Erro = QString::fromUtf8(erro[0] != '\0' ? erro : curl_easy_strerror(codigo)).trimmed();
        return r;
    }
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &r.Status);
    return r;
}
