/*
 * Owns one OpenSSL library context for the process and hands out objects from it. contexto()
 * builds the context on first use and never frees it. doDigest fetches every digest into it once,
 * under a once_flag, and then serves them by setting. The remaining functions convert between DER
 * bytes and X509 objects and read the error queue.
 */
#include "nfe/Certificado/OpenSSLInterno.h"

#include "core/Erro.h"

#include <openssl/err.h>
#include <openssl/provider.h>

#include <array>
#include <mutex>

namespace kardo::ssl {

namespace {

struct TContexto {
    OSSL_LIB_CTX* ctx = nullptr;
    std::array<EVP_MD*, 8> digests{};
    std::once_flag digestsCarregados;

    TContexto() {
        ctx = OSSL_LIB_CTX_new();
        // Without "legacy", PKCS#12 files made by older tools fail with
        // "unsupported"; "default" must be loaded explicitly once another
        // provider is.
        if (ctx != nullptr) {
            OSSL_PROVIDER_load(ctx, "legacy");
            OSSL_PROVIDER_load(ctx, "default");
        }
    }
    // Lives until the process ends: keys and digests handed out refer to it.
};

TContexto& contexto() {
    // A function-local static is initialised once even with several threads. Allocating it with
    // new and never deleting it keeps it out of static destruction.
    static auto* c = new TContexto();
    return *c;
}

const char* nomeDigest(TSSLDgst aDgst) {
    switch (aDgst) {
    case TSSLDgst::dgstMD2:
        return "MD2";
    case TSSLDgst::dgstMD4:
        return "MD4";
    case TSSLDgst::dgstMD5:
        return "MD5";
    case TSSLDgst::dgstRMD160:
        return "RIPEMD160";
    case TSSLDgst::dgstSHA:
    case TSSLDgst::dgstSHA1:
        return "SHA1";
    case TSSLDgst::dgstSHA256:
        return "SHA256";
    case TSSLDgst::dgstSHA512:
        return "SHA512";
    }
    return "SHA1";
}

} // namespace

OSSL_LIB_CTX* doContexto() {
    return contexto().ctx;
}

const EVP_MD* doDigest(TSSLDgst aDgst) {
    auto& c = contexto();
    std::call_once(c.digestsCarregados, [&c] {
        // The array index is the TSSLDgst value itself, so the enumeration must number its eight
        // members 0 to 7, matching the array size.
        for (std::size_t i = 0; i < c.digests.size(); ++i) {
            c.digests[i] = EVP_MD_fetch(c.ctx, nomeDigest(static_cast<TSSLDgst>(i)), nullptr);
        }
        // A failed fetch stays nullptr and its queued errors are discarded here. The failure only
        // shows when that digest is asked for, below.
        ERR_clear_error();
    });
    const EVP_MD* md = c.digests[static_cast<std::size_t>(aDgst)];
    if (md == nullptr) {
        throw EKardoException(QStringLiteral("Algoritmo de resumo %1 não disponível nesta versão.")
                                  .arg(QString::fromLatin1(nomeDigest(aDgst))));
    }
    return md;
}

QString doUltimoErroOpenSSL() {
    QString texto;
    unsigned long codigo = 0;
    // Takes every queued error off the queue and keeps only the text of the most recent one.
    while ((codigo = ERR_get_error()) != 0) {
        char buf[256];
        ERR_error_string_n(codigo, buf, sizeof(buf));
        texto = QString::fromUtf8(buf);
    }
    return texto;
}

TX509Ptr doX509DeDER(const QByteArray& aDER) {
    const auto* p = reinterpret_cast<const unsigned char*>(aDER.constData());
    // d2i_X509 returns nullptr for bytes that do not parse, which gives an empty pointer.
    return TX509Ptr(d2i_X509(nullptr, &p, aDER.size()));
}

QByteArray doDERDeX509(X509* aCert) {
    unsigned char* buf = nullptr;
    // With buf null, i2d_X509 allocates the output itself. OPENSSL_free releases it after the
    // copy.
    const int n = i2d_X509(aCert, &buf);
    if (n <= 0) {
        return {};
    }
    QByteArray der(reinterpret_cast<const char*>(buf), n);
    OPENSSL_free(buf);
    return der;
}

} // namespace kardo::ssl
