#include "nfe/Certificado/ArquivoPKCS12.h"

#include "core/Erro.h"
#include "nfe/Certificado/OpenSSLInterno.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <vector>

using namespace kardo::ssl;

namespace {

const QString kPrefixo = QStringLiteral("PFXDataToCertContextWinApi: ");

// An RSA key held in memory, signing in the engine's OpenSSL context.
class TChaveMemoria final : public iChavePrivada {
public:
    explicit TChaveMemoria(TPKeyPtr aChave) : fChave(std::move(aChave)) {}

    QByteArray Assinar(const QByteArray& aDados, TSSLDgst aDgst) override {
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        QByteArray assinatura;
        std::size_t tamanho = 0;
        const bool ok =
            md != nullptr &&
            EVP_DigestSignInit_ex(md, nullptr, EVP_MD_get0_name(doDigest(aDgst)), doContexto(), nullptr,
                                  fChave.get(), nullptr) == 1 &&
            EVP_DigestSign(md, nullptr, &tamanho, reinterpret_cast<const unsigned char*>(aDados.constData()),
                           static_cast<std::size_t>(aDados.size())) == 1;
        if (ok) {
            assinatura.resize(static_cast<qsizetype>(tamanho));
            if (EVP_DigestSign(md, reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho,
                               reinterpret_cast<const unsigned char*>(aDados.constData()),
                               static_cast<std::size_t>(aDados.size())) == 1) {
                assinatura.resize(static_cast<qsizetype>(tamanho));
            } else {
                assinatura.clear();
            }
        }
        EVP_MD_CTX_free(md);
        if (assinatura.isEmpty()) {
            throw EKardoException(QStringLiteral("Erro ao assinar com a chave privada do certificado: %1")
                                      .arg(doUltimoErroOpenSSL()));
        }
        return assinatura;
    }

private:
    TPKeyPtr fChave;
};

struct TConteudoPFX {
    std::vector<TPKeyPtr> chaves;
    std::vector<TX509Ptr> certificados;
};

void lerSacos(const STACK_OF(PKCS12_SAFEBAG) * aSacos, const char* aSenha, int aTamSenha,
              TConteudoPFX& aConteudo) {
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(aSacos); ++i) {
        const PKCS12_SAFEBAG* saco = sk_PKCS12_SAFEBAG_value(aSacos, i);
        switch (PKCS12_SAFEBAG_get_nid(saco)) {
        case NID_keyBag: {
            const PKCS8_PRIV_KEY_INFO* p8 = PKCS12_SAFEBAG_get0_p8inf(saco);
            if (EVP_PKEY* k = EVP_PKCS82PKEY_ex(p8, doContexto(), nullptr)) {
                aConteudo.chaves.emplace_back(k);
            }
            break;
        }
        case NID_pkcs8ShroudedKeyBag: {
            PKCS8_PRIV_KEY_INFO* p8 = PKCS12_decrypt_skey_ex(saco, aSenha, aTamSenha, doContexto(), nullptr);
            if (p8 == nullptr) {
                throw EKardoException(kPrefixo + QStringLiteral("Falha em \"PFXImportCertStore\" Erro: ") +
                                      doUltimoErroOpenSSL());
            }
            EVP_PKEY* k = EVP_PKCS82PKEY_ex(p8, doContexto(), nullptr);
            PKCS8_PRIV_KEY_INFO_free(p8);
            if (k != nullptr) {
                aConteudo.chaves.emplace_back(k);
            }
            break;
        }
        case NID_certBag:
            if (PKCS12_SAFEBAG_get_bag_nid(saco) == NID_x509Certificate) {
                if (X509* c = PKCS12_SAFEBAG_get1_cert(saco)) {
                    aConteudo.certificados.emplace_back(c);
                }
            }
            break;
        case NID_safeContentsBag:
            lerSacos(PKCS12_SAFEBAG_get0_safes(saco), aSenha, aTamSenha, aConteudo);
            break;
        default:
            break;
        }
    }
}

} // namespace

TCertificadoComChave doCarregarPKCS12(const QByteArray& aPFX, const QString& aSenha) {
    ERR_clear_error();
    const auto* p = reinterpret_cast<const unsigned char*>(aPFX.constData());
    PKCS12* p12 = aPFX.isEmpty() ? nullptr : d2i_PKCS12(nullptr, &p, aPFX.size());
    if (p12 == nullptr) {
        doUltimoErroOpenSSL();
        throw EKardoException(kPrefixo + QStringLiteral("DadosPFX informado não são válidos"));
    }
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> guarda(p12, &PKCS12_free);

    QByteArray senha = aSenha.toUtf8();
    // Without a password some tools protect with "", others with no password.
    const char* senhaUsada = senha.constData();
    int tamSenha = static_cast<int>(senha.size());
    if (PKCS12_mac_present(p12) == 1) {
        if (PKCS12_verify_mac(p12, senhaUsada, tamSenha) != 1) {
            if (senha.isEmpty() && PKCS12_verify_mac(p12, nullptr, 0) == 1) {
                senhaUsada = nullptr;
            } else {
                senha.fill('\0');
                doUltimoErroOpenSSL();
                throw EKardoException(kPrefixo + QStringLiteral("Senha informada está errada"));
            }
        }
    }

    TConteudoPFX conteudo;
    try {
        STACK_OF(PKCS7)* seguros = PKCS12_unpack_authsafes(p12);
        if (seguros == nullptr) {
            throw EKardoException(kPrefixo + QStringLiteral("Falha em \"PFXImportCertStore\" Erro: ") +
                                  doUltimoErroOpenSSL());
        }
        std::unique_ptr<STACK_OF(PKCS7), void (*)(STACK_OF(PKCS7)*)> guardaSeguros(
            seguros, [](STACK_OF(PKCS7) * s) { sk_PKCS7_pop_free(s, PKCS7_free); });
        for (int i = 0; i < sk_PKCS7_num(seguros); ++i) {
            PKCS7* p7 = sk_PKCS7_value(seguros, i);
            STACK_OF(PKCS12_SAFEBAG)* sacos = nullptr;
            const int tipo = OBJ_obj2nid(p7->type);
            if (tipo == NID_pkcs7_data) {
                sacos = PKCS12_unpack_p7data(p7);
            } else if (tipo == NID_pkcs7_encrypted) {
                // Decrypted here (not with PKCS12_unpack_p7encdata) so that the
                // engine's context, with the legacy ciphers, is used.
                PKCS7_ENC_CONTENT* enc = p7->d.encrypted->enc_data;
                sacos = static_cast<STACK_OF(PKCS12_SAFEBAG)*>(
                    PKCS12_item_decrypt_d2i_ex(enc->algorithm, ASN1_ITEM_rptr(PKCS12_SAFEBAGS), senhaUsada,
                                               tamSenha, enc->enc_data, 1, doContexto(), nullptr));
            } else {
                continue;
            }
            if (sacos == nullptr) {
                throw EKardoException(kPrefixo + QStringLiteral("Falha em \"PFXImportCertStore\" Erro: ") +
                                      doUltimoErroOpenSSL());
            }
            try {
                lerSacos(sacos, senhaUsada, tamSenha, conteudo);
            } catch (...) {
                sk_PKCS12_SAFEBAG_pop_free(sacos, PKCS12_SAFEBAG_free);
                throw;
            }
            sk_PKCS12_SAFEBAG_pop_free(sacos, PKCS12_SAFEBAG_free);
        }
    } catch (...) {
        senha.fill('\0');
        throw;
    }
    senha.fill('\0');

    for (auto& cert : conteudo.certificados) {
        for (auto& chave : conteudo.chaves) {
            if (chave && X509_check_private_key(cert.get(), chave.get()) == 1) {
                TCertificadoComChave r;
                r.DER = doDERDeX509(cert.get());
                r.Chave = std::make_shared<TChaveMemoria>(std::move(chave));
                return r;
            }
        }
    }
    doUltimoErroOpenSSL();
    throw EKardoException(kPrefixo + QStringLiteral("Falha ao localizar o Certificado com a Chave Privada."));
}
