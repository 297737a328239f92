/*
 * Seals and opens byte buffers with AES-256-GCM through OpenSSL's EVP interface. doCifrar draws a
 * fresh nonce from doAleatorio, writes it at the head of the output and lays the cipher text and
 * tag after it. doDecifrar splits that same layout apart, checks the tag, and returns nothing on
 * any mismatch. Each call builds and frees its own cipher context, so calls share no state.
 * doApagar wipes plaintext that failed authentication, so it never leaves the function.
 */
#include "core/CifraAesGcm.h"

#include "core/Erro.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// A null context from a failed allocation is caught by the leading ctx test in each step chain
// below.
CipherCtxPtr novoContexto() {
    return CipherCtxPtr(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

const unsigned char* bytes(const QByteArray& aDados) {
    return reinterpret_cast<const unsigned char*>(aDados.constData());
}

} // namespace

QByteArray TCifraAesGcm::doAleatorio(int aTamanho) {
    // Uninitialized skips zero-filling because RAND_bytes overwrites every byte. On failure the
    // buffer is dropped along with the exception.
    QByteArray saida(aTamanho, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(saida.data()), aTamanho) != 1) {
        throw EKardoException(QStringLiteral("Falha ao gerar números aleatórios (OpenSSL)."));
    }
    return saida;
}

void TCifraAesGcm::doApagar(QByteArray& aDados) {
    if (!aDados.isEmpty()) {
        // OPENSSL_cleanse overwrites the bytes in a way the compiler may not remove as a dead
        // store, unlike a plain fill before clear.
        OPENSSL_cleanse(aDados.data(), static_cast<size_t>(aDados.size()));
    }
    aDados.clear();
}

QByteArray TCifraAesGcm::doCifrar(const QByteArray& aChave, const QByteArray& aClaro,
                                  const QByteArray& aDadosAssociados) {
    if (aChave.size() != kTamanhoChave) {
        throw EKardoException(QStringLiteral("Chave de proteção inválida."));
    }
    // The nonce is drawn straight into the first 12 bytes, then the buffer grows to hold cipher
    // text and tag. For a 5-byte text it is 12 + 5 + 16 = 33 bytes, with the cipher text at offset
    // 12 and the tag at 17.
    QByteArray saida = doAleatorio(kTamanhoNonce);
    saida.resize(kTamanhoNonce + aClaro.size() + kTamanhoTag);
    auto* nonce = reinterpret_cast<unsigned char*>(saida.data());
    auto* cifrado = nonce + kTamanhoNonce;
    auto* tag = cifrado + aClaro.size();

    auto ctx = novoContexto();
    int len = 0;
    // Each step runs only if the one before it returned 1. Associated data goes in with a null
    // output pointer, which GCM takes as authenticated-only input. Final writes no bytes in GCM,
    // and the tag can be read only after Final.
    const bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(aChave), nonce) == 1 &&
        (aDadosAssociados.isEmpty() || EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(aDadosAssociados),
                                                         static_cast<int>(aDadosAssociados.size())) == 1) &&
        EVP_EncryptUpdate(ctx.get(), cifrado, &len, bytes(aClaro), static_cast<int>(aClaro.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), cifrado + len, &len) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTamanhoTag, tag) == 1;
    if (!ok) {
        throw EKardoException(QStringLiteral("Falha ao proteger a senha (OpenSSL)."));
    }
    return saida;
}

std::optional<QByteArray> TCifraAesGcm::doDecifrar(const QByteArray& aChave, const QByteArray& aCifrado,
                                                   const QByteArray& aDadosAssociados) {
    // Anything shorter than nonce plus tag (28 bytes) cannot be a sealed buffer, so it is rejected
    // before any offset is computed.
    if (aChave.size() != kTamanhoChave || aCifrado.size() < kTamanhoNonce + kTamanhoTag) {
        return std::nullopt;
    }
    const int tamCifrado = static_cast<int>(aCifrado.size()) - kTamanhoNonce - kTamanhoTag;
    const unsigned char* nonce = bytes(aCifrado);
    const unsigned char* cifrado = nonce + kTamanhoNonce;
    // The last 16 bytes are the tag. For a 33-byte buffer the cipher text is 33 - 12 - 16 = 5
    // bytes starting at offset 12.
    QByteArray tag = aCifrado.right(kTamanhoTag);

    QByteArray claro(tamCifrado, Qt::Uninitialized);
    auto ctx = novoContexto();
    int len = 0;
    int lenFinal = 0;
    // The expected tag must be set before DecryptFinal_ex, which is where GCM compares it. A wrong
    // key, changed associated data or altered bytes make Final return something other than 1.
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(aChave), nonce) == 1 &&
        (aDadosAssociados.isEmpty() || EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(aDadosAssociados),
                                                         static_cast<int>(aDadosAssociados.size())) == 1) &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(claro.data()), &len, cifrado,
                          tamCifrado) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTamanhoTag, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(claro.data()) + len, &lenFinal) == 1;
    if (!ok) {
        // Plaintext from a buffer that failed authentication is wiped and never returned.
        doApagar(claro);
        return std::nullopt;
    }
    // len + lenFinal counts the bytes actually written; in GCM this equals tamCifrado.
    claro.truncate(len + lenFinal);
    return claro;
}
