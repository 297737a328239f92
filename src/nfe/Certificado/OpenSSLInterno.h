#pragma once

// Internal to the security layer: only .cpp files include this header, so the
// OpenSSL types stay out of the engine's public headers.

#include "nfe/TiposMotor.h"

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace kardo::ssl {

// The engine's own library context with the "default" and "legacy" providers:
// A1 files are often encrypted with RC2-40/3DES, which OpenSSL 3 leaves out of
// the default context. Owning the context keeps the process-wide one untouched.
OSSL_LIB_CTX* doContexto();

// Digest of the setting, fetched from the engine's context. Throws for a digest
// this build does not offer.
const EVP_MD* doDigest(TSSLDgst aDgst);

// Text of the last OpenSSL error (and clears the queue); empty when none.
QString doUltimoErroOpenSSL();

struct TLiberaX509 {
    void operator()(X509* a) const { X509_free(a); }
};
struct TLiberaPKey {
    void operator()(EVP_PKEY* a) const { EVP_PKEY_free(a); }
};
using TX509Ptr = std::unique_ptr<X509, TLiberaX509>;
using TPKeyPtr = std::unique_ptr<EVP_PKEY, TLiberaPKey>;

TX509Ptr doX509DeDER(const QByteArray& aDER);
QByteArray doDERDeX509(X509* aCert);

} // namespace kardo::ssl
