#pragma once

#include <QByteArray>

#include <optional>

// AES-256-GCM as the program's protected values use it: one buffer holding a
// fresh random nonce (12 bytes), the cipher text and the tag (16 bytes).
// aDadosAssociados are authenticated, not encrypted: a buffer opens only with
// the same key and the same associated data.
class TCifraAesGcm {
public:
    static constexpr int kTamanhoChave = 32;
    static constexpr int kTamanhoNonce = 12;
    static constexpr int kTamanhoTag = 16;

    // Raises on an OpenSSL failure or a key that is not 32 bytes.
    static QByteArray doCifrar(const QByteArray& aChave, const QByteArray& aClaro,
                               const QByteArray& aDadosAssociados = {});
    // nullopt when the buffer does not open with that key (another key,
    // changed or cut data).
    static std::optional<QByteArray> doDecifrar(const QByteArray& aChave, const QByteArray& aCifrado,
                                                const QByteArray& aDadosAssociados = {});

    // Random bytes from OpenSSL's generator; raises when it fails.
    static QByteArray doAleatorio(int aTamanho);
    // Overwrites the bytes (key material no longer needed).
    static void doApagar(QByteArray& aDados);
};
