#include "core/ProtecaoSegredo.h"

#include "core/Erro.h"

#include <QFile>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <array>
#include <memory>

namespace {

constexpr int kTamanhoChave = 32;
constexpr int kTamanhoNonce = 12;
constexpr int kTamanhoTag = 16;

// Fixed application salt: it separates this program's keys from any other use
// of the machine identity. The secret part is the identity itself.
constexpr char kSalApp[] = "Kardo/Quilvaren settings protection v1";
constexpr char kInfoApp[] = "String_Conexao.ini";

QByteArray& identidadeDefinida() {
    static QByteArray id;
    return id;
}

QByteArray identidadeMaquina() {
    if (!identidadeDefinida().isEmpty()) {
        return identidadeDefinida();
    }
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

std::array<unsigned char, kTamanhoChave> chaveMaquina() {
    const QByteArray ikm = identidadeMaquina();
    std::array<unsigned char, kTamanhoChave> chave{};

    using KdfPtr = std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)>;
    using CtxPtr = std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)>;
    KdfPtr kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), &EVP_KDF_free);
    CtxPtr ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr, &EVP_KDF_CTX_free);

    char digest[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY,
                                                             const_cast<char*>(ikm.constData()),
                                                             static_cast<size_t>(ikm.size())),
                           OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(kSalApp),
                                                             sizeof(kSalApp) - 1),
                           OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(kInfoApp),
                                                             sizeof(kInfoApp) - 1),
                           OSSL_PARAM_construct_end()};
    if (!ctx || EVP_KDF_derive(ctx.get(), chave.data(), chave.size(), params) != 1) {
        throw EKardoException(QStringLiteral("Falha ao derivar a chave de proteção de senhas (OpenSSL)."));
    }
    return chave;
}

using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtxPtr novoContexto() {
    return CipherCtxPtr(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

} // namespace

QString TProtecaoSegredo::Prefixo() {
    return QStringLiteral("KARDO-AES1:");
}

bool TProtecaoSegredo::IsProtegido(const QString& aValor) {
    return aValor.startsWith(Prefixo());
}

QString TProtecaoSegredo::doProteger(const QString& aTexto) {
    if (aTexto.isEmpty()) {
        return {};
    }
    const auto chave = chaveMaquina();
    const QByteArray claro = aTexto.toUtf8();

    QByteArray saida(kTamanhoNonce + claro.size() + kTamanhoTag, Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(saida.data());
    auto* cifrado = nonce + kTamanhoNonce;
    auto* tag = cifrado + claro.size();

    auto ctx = novoContexto();
    int len = 0;
    const bool ok =
        ctx && RAND_bytes(nonce, kTamanhoNonce) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, chave.data(), nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), cifrado, &len, reinterpret_cast<const unsigned char*>(claro.constData()),
                          static_cast<int>(claro.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), cifrado + len, &len) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTamanhoTag, tag) == 1;
    if (!ok) {
        throw EKardoException(QStringLiteral("Falha ao proteger a senha (OpenSSL)."));
    }
    return Prefixo() + QString::fromLatin1(saida.toBase64());
}

QString TProtecaoSegredo::doDesproteger(const QString& aValor) {
    if (!IsProtegido(aValor)) {
        return aValor;
    }
    const QString erro = QStringLiteral(
        "Não foi possível ler a senha protegida: ela foi gravada em outro computador ou está danificada. "
        "Informe a senha novamente nas configurações.");

    const auto b64 = QByteArray::fromBase64Encoding(aValor.mid(Prefixo().size()).toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!b64 || b64.decoded.size() < kTamanhoNonce + kTamanhoTag) {
        throw EKardoException(erro);
    }
    const QByteArray& dados = *b64;
    const int tamCifrado = static_cast<int>(dados.size()) - kTamanhoNonce - kTamanhoTag;
    const auto* nonce = reinterpret_cast<const unsigned char*>(dados.constData());
    const auto* cifrado = nonce + kTamanhoNonce;
    QByteArray tag = dados.right(kTamanhoTag);

    const auto chave = chaveMaquina();
    QByteArray claro(tamCifrado, Qt::Uninitialized);
    auto ctx = novoContexto();
    int len = 0;
    int lenFinal = 0;
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, chave.data(), nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(claro.data()), &len, cifrado,
                          tamCifrado) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTamanhoTag, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(claro.data()) + len, &lenFinal) == 1;
    if (!ok) {
        throw EKardoException(erro);
    }
    claro.truncate(len + lenFinal);
    return QString::fromUtf8(claro);
}

void TProtecaoSegredo::DefinirIdentidadeMaquina(const QByteArray& aIdentidade) {
    identidadeDefinida() = aIdentidade;
}
