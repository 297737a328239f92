/*
 * Protects secret setting values with AES-GCM under a key bound to this computer, derived with
 * HKDF-SHA256 from the machine identity, the program salt and an info label. doProteger returns
 * the prefix plus the base64 of TCifraAesGcm's output; doDesproteger reverses this and raises when
 * decoding or decryption fails. Key and plaintext buffers are wiped with doApagar once used.
 */
#include "core/ProtecaoSegredo.h"

#include "core/CifraAesGcm.h"
#include "core/Erro.h"

#include <QFile>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <memory>
#include <optional>

namespace {

// Fixed application salt: it separates this program's keys from any other use
// of the machine identity. The secret part is the identity itself.
constexpr char kSalApp[] = "Kardo/Quilvaren settings protection v1";
// HKDF info label; changing it or the salt gives a different key and makes stored values
// unreadable.
constexpr char kInfoApp[] = "String_Conexao.ini";

QByteArray& identidadeDefinida() {
    // Override set by DefinirIdentidadeMaquina; empty means the machine files are read.
    static QByteArray id;
    return id;
}

QByteArray identidadeMaquina() {
    if (!identidadeDefinida().isEmpty()) {
        return identidadeDefinida();
    }
    // The files are tried in order, and an unreadable or blank one moves on to the next; when none
    // gives an identity, an exception is raised.
    for (const char* caminho : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f(QString::fromLatin1(caminho));
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray id = f.readAll().trimmed();
            if (!id.isEmpty()) {
                return id;
            }
        }
    }
    throw EKardoException(QStringLiteral(
        "Não foi possível proteger a senha: identificador desta máquina não encontrado (/etc/machine-id)."));
}

QByteArray chaveMaquina() {
    const QByteArray ikm = identidadeMaquina();
    QByteArray chave(TCifraAesGcm::kTamanhoChave, Qt::Uninitialized);

    using KdfPtr = std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)>;
    using CtxPtr = std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)>;
    KdfPtr kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), &EVP_KDF_free);
    CtxPtr ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr, &EVP_KDF_CTX_free);

    char digest[] = "SHA256";
    // The sizes exclude the terminating null of the constants, and the output length comes from
    // TCifraAesGcm::kTamanhoChave.
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY,
                                                             const_cast<char*>(ikm.constData()),
                                                             static_cast<size_t>(ikm.size())),
                           OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(kSalApp),
                                                             sizeof(kSalApp) - 1),
                           OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(kInfoApp),
                                                             sizeof(kInfoApp) - 1),
                           OSSL_PARAM_construct_end()};
    // A failed HKDF fetch leaves ctx null and is raised the same way as a failed derivation.
    if (!ctx || EVP_KDF_derive(ctx.get(), reinterpret_cast<unsigned char*>(chave.data()),
                               static_cast<size_t>(chave.size()), params) != 1) {
        throw EKardoException(QStringLiteral("Falha ao derivar a chave de proteção de senhas (OpenSSL)."));
    }
    return chave;
}

} // namespace

QString TProtecaoSegredo::Prefixo() {
    return QStringLiteral("KARDO-AES1:");
}

bool TProtecaoSegredo::IsProtegido(const QString& aValor) {
    return aValor.startsWith(Prefixo());
}

QString TProtecaoSegredo::doProteger(const QString& aTexto) {
    // Empty text stays empty, without the prefix, so it reads back as empty plain text.
    if (aTexto.isEmpty()) {
        return {};
    }
    QByteArray chave = chaveMaquina();
    QByteArray claro = aTexto.toUtf8();
    const QByteArray cifrado = TCifraAesGcm::doCifrar(chave, claro);
    TCifraAesGcm::doApagar(claro);
    TCifraAesGcm::doApagar(chave);
    return Prefixo() + QString::fromLatin1(cifrado.toBase64());
}

QString TProtecaoSegredo::doDesproteger(const QString& aValor) {
    if (!IsProtegido(aValor)) {
        return aValor;
    }
    const auto b64 = QByteArray::fromBase64Encoding(aValor.mid(Prefixo().size()).toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    std::optional<QByteArray> claro;
    if (b64) {
        QByteArray chave = chaveMaquina();
        claro = TCifraAesGcm::doDecifrar(chave, *b64);
        TCifraAesGcm::doApagar(chave);
    }
    if (!claro) {
        throw EKardoException(QStringLiteral(
            "Não foi possível ler a senha protegida: ela foi gravada em outro computador ou está danificada. "
            "Informe a senha novamente nas configurações."));
    }
    const QString texto = QString::fromUtf8(*claro);
    TCifraAesGcm::doApagar(*claro);
    return texto;
}

void TProtecaoSegredo::DefinirIdentidadeMaquina(const QByteArray& aIdentidade) {
    // Setting an empty identity returns to reading the machine-id files.
    identidadeDefinida() = aIdentidade;
}
