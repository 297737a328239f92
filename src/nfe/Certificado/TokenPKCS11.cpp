/*
 * Loads PKCS#11 modules and turns certificates stored on tokens into signing keys. doAbrir opens
 * each module path once, initialises it and caches it for the process. TImpl holds the function
 * list, one session per slot, the serials already logged in, and a mutex taken by each entry point
 * and each signature. doCarregar matches the wanted serial through TLeitorCertificado, logs in,
 * finds the private key by the certificate's CKA_ID and returns a TChaveToken that shares TImpl.
 * Signing uses the token's hash-and-sign mechanism and falls back to raw RSA over a DigestInfo
 * built here.
 */
#include "nfe/Certificado/TokenPKCS11.h"

#include "core/Erro.h"
#include "nfe/Certificado/LeitorCertificado.h"
#include "nfe/Certificado/OpenSSLInterno.h"

#include <QFileInfo>

#include <dlfcn.h>
#include <p11-kit-1/p11-kit/pkcs11.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace {

// doAbrir uses this one message for every failure, from an empty path to a failed C_Initialize.
const QString kProvedorNaoEncontrado =
    QStringLiteral("Provedor de Criptografia não encontrado. Verifique a configuração do Certificado");

QString textoCKR(CK_RV aRv) {
    switch (aRv) {
    case CKR_PIN_INCORRECT:
        return QStringLiteral("CKR_PIN_INCORRECT");
    case CKR_PIN_LOCKED:
        return QStringLiteral("CKR_PIN_LOCKED");
    case CKR_PIN_LEN_RANGE:
        return QStringLiteral("CKR_PIN_LEN_RANGE");
    case CKR_TOKEN_NOT_PRESENT:
        return QStringLiteral("CKR_TOKEN_NOT_PRESENT");
    case CKR_DEVICE_REMOVED:
        return QStringLiteral("CKR_DEVICE_REMOVED");
    case CKR_SESSION_HANDLE_INVALID:
        return QStringLiteral("CKR_SESSION_HANDLE_INVALID");
    case CKR_USER_NOT_LOGGED_IN:
        return QStringLiteral("CKR_USER_NOT_LOGGED_IN");
    case CKR_MECHANISM_INVALID:
        return QStringLiteral("CKR_MECHANISM_INVALID");
    case CKR_KEY_HANDLE_INVALID:
        return QStringLiteral("CKR_KEY_HANDLE_INVALID");
    default:
        // Codes not listed above print as eight hex digits, so 0x30 gives "CKR 0x00000030".
        return QStringLiteral("CKR 0x%1").arg(static_cast<qulonglong>(aRv), 8, 16, QLatin1Char('0'));
    }
}

// DigestInfo headers (PKCS#1) for tokens that only offer raw CKM_RSA_PKCS.
QByteArray prefixoDigestInfo(TSSLDgst aDgst) {
    // Each header is placed before the raw digest bytes to form the input for CKM_RSA_PKCS. An
    // empty result means no fallback exists for that digest.
    switch (aDgst) {
    case TSSLDgst::dgstSHA:
    case TSSLDgst::dgstSHA1:
        return QByteArray::fromHex("3021300906052b0e03021a05000414");
    case TSSLDgst::dgstSHA256:
        return QByteArray::fromHex("3031300d060960864801650304020105000420");
    case TSSLDgst::dgstSHA512:
        return QByteArray::fromHex("3051300d060960864801650304020305000440");
    case TSSLDgst::dgstMD5:
        return QByteArray::fromHex("3020300c06082a864886f70d020505000410");
    default:
        return {};
    }
}

CK_MECHANISM_TYPE mecanismoComHash(TSSLDgst aDgst) {
    switch (aDgst) {
    case TSSLDgst::dgstSHA:
    case TSSLDgst::dgstSHA1:
        return CKM_SHA1_RSA_PKCS;
    case TSSLDgst::dgstSHA256:
        return CKM_SHA256_RSA_PKCS;
    case TSSLDgst::dgstSHA512:
        return CKM_SHA512_RSA_PKCS;
    case TSSLDgst::dgstMD5:
        return CKM_MD5_RSA_PKCS;
    default:
        // CKM_VENDOR_DEFINED stands for "no hash-and-sign mechanism", and suporta never reports it
        // as available.
        return CKM_VENDOR_DEFINED;
    }
}

} // namespace

struct TModuloPKCS11::TImpl {
    QString caminho;
    void* biblioteca = nullptr;
    CK_FUNCTION_LIST_PTR f = nullptr;
    // Guards the sessions, seriesComPIN and every token call. Callers take it before using the
    // helpers below, which do not lock.
    std::mutex trava;
    // One session per slot kept open for the whole run: closing an
    // application's last session would log the token out.
    std::map<CK_SLOT_ID, CK_SESSION_HANDLE> sessoes;
    // Serials whose token has already been logged in, so later loads of the same serial do not
    // present the PIN again.
    std::set<QString> seriesComPIN;

    CK_SESSION_HANDLE sessao(CK_SLOT_ID aSlot) {
        const auto it = sessoes.find(aSlot);
        if (it != sessoes.end()) {
            CK_SESSION_INFO info;
            // A handle that no longer answers, for example after the token was removed, is dropped
            // and a new session is opened in its place.
            if (f->C_GetSessionInfo(it->second, &info) == CKR_OK) {
                return it->second;
            }
            sessoes.erase(it);
        }
        CK_SESSION_HANDLE h = CK_INVALID_HANDLE;
        // A read-only serial session; nothing here creates or changes token objects.
        const CK_RV rv = f->C_OpenSession(aSlot, CKF_SERIAL_SESSION, nullptr, nullptr, &h);
        if (rv != CKR_OK) {
            throw EKardoException(QStringLiteral("Falha ao abrir sessão no token: %1").arg(textoCKR(rv)));
        }
        sessoes[aSlot] = h;
        return h;
    }

    std::vector<CK_SLOT_ID> slotsComToken() {
        CK_ULONG n = 0;
        // CK_TRUE lists only slots that have a token present. The first call returns only the
        // count and the second fills the buffer.
        if (f->C_GetSlotList(CK_TRUE, nullptr, &n) != CKR_OK || n == 0) {
            return {};
        }
        std::vector<CK_SLOT_ID> slots(n);
        if (f->C_GetSlotList(CK_TRUE, slots.data(), &n) != CKR_OK) {
            return {};
        }
        // The count may shrink between the two calls, so the vector is cut to the number the
        // second call reported.
        slots.resize(n);
        return slots;
    }

    QByteArray atributo(CK_SESSION_HANDLE aSessao, CK_OBJECT_HANDLE aObjeto, CK_ATTRIBUTE_TYPE aTipo) {
        CK_ATTRIBUTE a{aTipo, nullptr, 0};
        // The first call, with a null buffer, only returns the length. A failing call or
        // CK_UNAVAILABLE_INFORMATION (a sensitive or absent attribute) gives "".
        if (f->C_GetAttributeValue(aSessao, aObjeto, &a, 1) != CKR_OK ||
            a.ulValueLen == CK_UNAVAILABLE_INFORMATION) {
            return {};
        }
        QByteArray valor(static_cast<qsizetype>(a.ulValueLen), '\0');
        a.pValue = valor.data();
        if (f->C_GetAttributeValue(aSessao, aObjeto, &a, 1) != CKR_OK) {
            return {};
        }
        return valor;
    }

    std::vector<CK_OBJECT_HANDLE> buscar(CK_SESSION_HANDLE aSessao, std::vector<CK_ATTRIBUTE> aFiltro) {
        std::vector<CK_OBJECT_HANDLE> objetos;
        // aFiltro holds pointers into the caller's values, which must stay alive until this
        // returns.
        if (f->C_FindObjectsInit(aSessao, aFiltro.data(), static_cast<CK_ULONG>(aFiltro.size())) != CKR_OK) {
            return objetos;
        }
        CK_OBJECT_HANDLE lote[32];
        CK_ULONG n = 0;
        // Objects arrive in batches of 32 until a call returns none. A failing call ends the loop
        // and keeps what was gathered so far.
        while (f->C_FindObjects(aSessao, lote, 32, &n) == CKR_OK && n > 0) {
            objetos.insert(objetos.end(), lote, lote + n);
        }
        // Final runs on every path after a successful Init, so the session can start the next
        // search.
        f->C_FindObjectsFinal(aSessao);
        return objetos;
    }

    // Logs the token in with the PIN (or its own PIN pad); the PIN messages
    // operators know from the card drivers.
    void entrar(CK_SLOT_ID aSlot, CK_SESSION_HANDLE aSessao, const QString& aNumeroSerie,
                const QString& aPIN) {
        CK_TOKEN_INFO info{};
        f->C_GetTokenInfo(aSlot, &info);
        CK_RV rv = CKR_OK;
        // With no PIN and a PIN pad, the login passes a null PIN and the token asks for it. With
        // no PIN and no pad nothing is tried: rv stays CKR_OK and the serial is not recorded, so
        // the next load tries again.
        if ((info.flags & CKF_PROTECTED_AUTHENTICATION_PATH) != 0 && aPIN.isEmpty()) {
            rv = f->C_Login(aSessao, CKU_USER, nullptr, 0);
        } else if (!aPIN.isEmpty()) {
            QByteArray pin = aPIN.toUtf8();
            rv = f->C_Login(aSessao, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(pin.data()),
                            static_cast<CK_ULONG>(pin.size()));
            // Zeroes the UTF-8 copy of the PIN once the token has it.
            pin.fill('\0');
        }
        switch (rv) {
        case CKR_OK:
        case CKR_USER_ALREADY_LOGGED_IN:
            // The serial is recorded only when a login was actually attempted.
            if (!aPIN.isEmpty() || (info.flags & CKF_PROTECTED_AUTHENTICATION_PATH) != 0) {
                seriesComPIN.insert(aNumeroSerie);
            }
            break;
        case CKR_PIN_INCORRECT:
        case CKR_PIN_LEN_RANGE:
            throw EKardoException(
                QStringLiteral("O cartão não pode ser acessado porque o PIN errado foi apresentado."));
        case CKR_PIN_LOCKED:
            throw EKardoException(QStringLiteral("O cartão não pode ser acessado porque o número máximo "
                                                 "de tentativas de entrada de PIN foi atingido"));
        default:
            throw EKardoException(
                QStringLiteral("Falha ao Definir PIN do Certificado. Erro: %1").arg(textoCKR(rv)));
        }
    }

    struct TCertNoToken {
        CK_SLOT_ID slot;
        QByteArray der;
        QByteArray id;
    };

    std::vector<TCertNoToken> certificados() {
        std::vector<TCertNoToken> lista;
        for (const CK_SLOT_ID slot : slotsComToken()) {
            CK_SESSION_HANDLE s = CK_INVALID_HANDLE;
            try {
                s = sessao(slot);
            } catch (const EKardoException&) {
                continue; // a token that refuses a session has nothing to list
            }
            CK_OBJECT_CLASS classe = CKO_CERTIFICATE;
            CK_CERTIFICATE_TYPE tipo = CKC_X_509;
            for (const CK_OBJECT_HANDLE h : buscar(s, {{CKA_CLASS, &classe, sizeof(classe)},
                                                       {CKA_CERTIFICATE_TYPE, &tipo, sizeof(tipo)}})) {
                // The CKA_ID is kept so that doCarregar can find the private key that belongs to
                // this certificate.
                TCertNoToken c{slot, atributo(s, h, CKA_VALUE), atributo(s, h, CKA_ID)};
                // Objects whose value cannot be read are left out of the list.
                if (!c.der.isEmpty()) {
                    lista.push_back(std::move(c));
                }
            }
        }
        return lista;
    }
};

namespace {

class TChaveToken final : public iChavePrivada {
public:
    TChaveToken(std::shared_ptr<TModuloPKCS11::TImpl> aModulo, CK_SLOT_ID aSlot, CK_OBJECT_HANDLE aChave)
        : fModulo(std::move(aModulo)), fSlot(aSlot), fChave(aChave) {
        CK_ULONG n = 0;
        // Asks for the count first, then the list. If the second call fails the list stays empty,
        // suporta then always answers false, and Assinar throws.
        if (fModulo->f->C_GetMechanismList(fSlot, nullptr, &n) == CKR_OK && n > 0) {
            fMecanismos.resize(n);
            if (fModulo->f->C_GetMechanismList(fSlot, fMecanismos.data(), &n) != CKR_OK) {
                fMecanismos.clear();
            }
            // Keeps only the entries the second call actually wrote.
            fMecanismos.resize(std::min<std::size_t>(n, fMecanismos.size()));
        }
    }

    QByteArray Assinar(const QByteArray& aDados, TSSLDgst aDgst) override {
        CK_MECHANISM mecanismo{mecanismoComHash(aDgst), nullptr, 0};
        QByteArray entrada = aDados;
        // Example: asked for SHA-256 on a token that lacks CKM_SHA256_RSA_PKCS but offers
        // CKM_RSA_PKCS, the digest is computed here, the header is prefixed, and the token signs
        // the result raw.
        if (!suporta(mecanismo.mechanism)) {
            // Raw PKCS#1 v1.5 over a DigestInfo made here.
            const QByteArray prefixo = prefixoDigestInfo(aDgst);
            if (prefixo.isEmpty() || !suporta(CKM_RSA_PKCS)) {
                throw EKardoException(
                    QStringLiteral("O token não oferece assinatura RSA com o resumo configurado."));
            }
            // The digest is computed before the lock is taken, using the engine's own OpenSSL
            // context.
            const EVP_MD* md = kardo::ssl::doDigest(aDgst);
            unsigned char resumo[EVP_MAX_MD_SIZE];
            unsigned int tam = 0;
            EVP_Digest(aDados.constData(), static_cast<std::size_t>(aDados.size()), resumo, &tam, md,
                       nullptr);
            entrada =
                prefixo + QByteArray(reinterpret_cast<const char*>(resumo), static_cast<qsizetype>(tam));
            mecanismo.mechanism = CKM_RSA_PKCS;
        }
        // Every key from one module shares its sessions, so the session lookup and both signing
        // calls run under the module's mutex.
        std::lock_guard<std::mutex> trava(fModulo->trava);
        const CK_SESSION_HANDLE s = fModulo->sessao(fSlot);
        CK_RV rv = fModulo->f->C_SignInit(s, &mecanismo, fChave);
        // tam passes the buffer's capacity in and receives the signature length back. An RSA
        // signature is as long as the modulus, so 1024 bytes covers keys of up to 8192 bits.
        QByteArray assinatura(1024, '\0');
        CK_ULONG tam = static_cast<CK_ULONG>(assinatura.size());
        // If C_SignInit fails, C_Sign is skipped and the init error is the one reported.
        if (rv == CKR_OK) {
            rv = fModulo->f->C_Sign(s, reinterpret_cast<CK_BYTE_PTR>(entrada.data()),
                                    static_cast<CK_ULONG>(entrada.size()),
                                    reinterpret_cast<CK_BYTE_PTR>(assinatura.data()), &tam);
        }
        if (rv != CKR_OK) {
            throw EKardoException(
                QStringLiteral("Erro ao assinar com o certificado do token: %1").arg(textoCKR(rv)));
        }
        // Cuts the buffer down to the length the token returned.
        assinatura.resize(static_cast<qsizetype>(tam));
        return assinatura;
    }

private:
    bool suporta(CK_MECHANISM_TYPE aTipo) const {
        return aTipo != CKM_VENDOR_DEFINED &&
               std::find(fMecanismos.begin(), fMecanismos.end(), aTipo) != fMecanismos.end();
    }

    std::shared_ptr<TModuloPKCS11::TImpl> fModulo;
    CK_SLOT_ID fSlot;
    CK_OBJECT_HANDLE fChave;
    std::vector<CK_MECHANISM_TYPE> fMecanismos;
};

} // namespace

TModuloPKCS11::TModuloPKCS11(std::unique_ptr<TImpl> aImpl) : fImpl(std::move(aImpl)) {}

// Modules stay loaded until the process ends (see doAbrir).
TModuloPKCS11::~TModuloPKCS11() = default;

QString TModuloPKCS11::Caminho() const {
    return fImpl->caminho;
}

std::shared_ptr<TModuloPKCS11> TModuloPKCS11::doAbrir(const QString& aCaminho) {
    static std::mutex trava;
    static std::map<QString, std::shared_ptr<TModuloPKCS11>> abertos;
    std::lock_guard<std::mutex> guarda(trava);
    const QString caminho = QFileInfo(aCaminho).absoluteFilePath();
    // The absolute path is the cache key, so relative and absolute spellings of the same module
    // share one instance. An empty or missing path is rejected before the lookup.
    if (aCaminho.isEmpty() || !QFileInfo::exists(caminho)) {
        throw EKardoException(kProvedorNaoEncontrado);
    }
    const auto it = abertos.find(caminho);
    if (it != abertos.end()) {
        return it->second;
    }
    auto impl = std::make_unique<TImpl>();
    impl->caminho = caminho;
    // RTLD_NOW resolves every symbol at once, so a broken module fails here. RTLD_LOCAL keeps its
    // symbols away from later loads.
    impl->biblioteca = dlopen(caminho.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (impl->biblioteca == nullptr) {
        throw EKardoException(kProvedorNaoEncontrado);
    }
    auto obterLista = reinterpret_cast<CK_C_GetFunctionList>(dlsym(impl->biblioteca, "C_GetFunctionList"));
    // Each failure after dlopen unloads the library before throwing, so nothing is left half open.
    if (obterLista == nullptr || obterLista(&impl->f) != CKR_OK || impl->f == nullptr) {
        dlclose(impl->biblioteca);
        throw EKardoException(kProvedorNaoEncontrado);
    }
    CK_C_INITIALIZE_ARGS args{};
    // CKF_OS_LOCKING_OK lets the module use the operating system's locks for its own thread
    // safety.
    args.flags = CKF_OS_LOCKING_OK;
    const CK_RV rv = impl->f->C_Initialize(&args);
    // CKR_CRYPTOKI_ALREADY_INITIALIZED means the module was already initialised elsewhere in the
    // process, and is accepted.
    if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
        dlclose(impl->biblioteca);
        throw EKardoException(kProvedorNaoEncontrado);
    }
    // Never finalised nor unloaded: tokens stay logged in for the run, and
    // some modules misbehave when finalised from static destructors.
    std::shared_ptr<TModuloPKCS11> modulo(new TModuloPKCS11(std::move(impl)));
    abertos[caminho] = modulo;
    return modulo;
}

QList<QByteArray> TModuloPKCS11::doListarCertificados() {
    // Listing opens sessions, so it holds the same mutex as loading and signing.
    std::lock_guard<std::mutex> trava(fImpl->trava);
    QList<QByteArray> lista;
    for (auto& c : fImpl->certificados()) {
        lista << c.der;
    }
    return lista;
}

TCertificadoComChave TModuloPKCS11::doCarregar(const QString& aNumeroSerie, const QString& aPIN) {
    std::lock_guard<std::mutex> trava(fImpl->trava);
    for (auto& c : fImpl->certificados()) {
        TDadosCertificado dados;
        try {
            dados = TLeitorCertificado::doLerDados(c.der);
        } catch (const EKardoException&) {
            continue; // an unreadable object is not the one wanted
        }
        // The serial is compared exactly as doLerDados writes it: upper-case hex without leading
        // zeros. aNumeroSerie must use that form.
        if (dados.NumeroSerie != aNumeroSerie) {
            continue;
        }
        const CK_SESSION_HANDLE s = fImpl->sessao(c.slot);
        // A token logged in on an earlier load is not asked for the PIN again.
        const bool pinJaApresentado = fImpl->seriesComPIN.count(aNumeroSerie) > 0;
        if (!pinJaApresentado) {
            fImpl->entrar(c.slot, s, aNumeroSerie, aPIN);
        }
        CK_OBJECT_CLASS classe = CKO_PRIVATE_KEY;
        std::vector<CK_ATTRIBUTE> filtro{{CKA_CLASS, &classe, sizeof(classe)}};
        // With a CKA_ID the search is limited to the matching key. Without one, any private key on
        // the token qualifies and the first one found is used.
        if (!c.id.isEmpty()) {
            filtro.push_back({CKA_ID, c.id.data(), static_cast<CK_ULONG>(c.id.size())});
        }
        auto chaves = fImpl->buscar(s, filtro);
        // The retry happens only when a PIN was given. A PIN-pad login recorded earlier is not
        // repeated, and this case ends in the error below.
        if (chaves.empty() && pinJaApresentado && !aPIN.isEmpty()) {
            // The token was removed and put back: logged out, so the PIN goes again.
            fImpl->seriesComPIN.erase(aNumeroSerie);
            fImpl->entrar(c.slot, s, aNumeroSerie, aPIN);
            chaves = fImpl->buscar(s, filtro);
        }
        if (chaves.empty()) {
            throw EKardoException(QStringLiteral("O recipiente da chave não pôde ser aberto"));
        }
        TCertificadoComChave r;
        r.DER = c.der;
        // The key holds its own reference to fImpl, so the module and its sessions outlive the
        // returned key.
        r.Chave = std::make_shared<TChaveToken>(fImpl, c.slot, chaves.front());
        CK_TOKEN_INFO info{};
        // If the token info cannot be read, URIPKCS11 stays empty.
        if (fImpl->f->C_GetTokenInfo(c.slot, &info) == CKR_OK) {
            const QByteArray rotulo =
                QByteArray(reinterpret_cast<const char*>(info.label), sizeof(info.label)).trimmed();
            QString id;
            for (const char b : c.id) {
                // Each id byte becomes "%" plus two upper-case hex digits, so bytes 01 AB give
                // "%01%AB".
                id += QStringLiteral("%%1").arg(static_cast<uchar>(b), 2, 16, QLatin1Char('0')).toUpper();
            }
            r.URIPKCS11 = QStringLiteral("pkcs11:token=%1;id=%2;type=private")
                              .arg(QString::fromLatin1(rotulo.toPercentEncoding()), id);
        }
        return r;
    }
    // Reached when no readable certificate on any token has the asked serial.
    throw EKardoException(QStringLiteral("Certificado Série: \"%1\", não encontrado!").arg(aNumeroSerie));
}
