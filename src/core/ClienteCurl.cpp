/*
 * Runs libcurl transfers through one easy handle kept per client, in three modes: into memory,
 * into a download file, or as a bare connection test. TImpl::executar checks the request and
 * rebuilds the handle whenever a digest of the connection settings changes. It fills a
 * TTransferencia that the write, header, pre-request, progress and TLS-context callbacks all
 * share, runs curl_easy_perform, then sorts the outcome into a TFalha and composes the description
 * and the message. After a successful transfer the handle is reset but kept for its connections;
 * after a failure it is discarded. Baixar adds a temporary file that is renamed into place only on
 * success.
 */
#include "core/ClienteCurl.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace {

using TFalha = TClienteCurl::TFalha;
using TVersaoTls = TClienteCurl::TVersaoTls;

// A refused download keeps this much of the server's answer for the message.
constexpr qsizetype kCorpoRecusaMaximo = 64 * 1024;

// curl_global_init must run once per process before any handle is made; call_once keeps that true
// when several threads create clients at once.
void iniciarCurl() {
    static std::once_flag feito;
    std::call_once(feito, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// These deleters let unique_ptr release handles, header lists and certificates on every path,
// exceptions included.
struct TLiberaCurl {
    void operator()(CURL* a) const { curl_easy_cleanup(a); }
};
struct TLiberaLista {
    void operator()(curl_slist* a) const { curl_slist_free_all(a); }
};
struct TLiberaX509 {
    void operator()(X509* a) const { X509_free(a); }
};
using TX509Ptr = std::unique_ptr<X509, TLiberaX509>;

// Without a scheme libcurl takes an address as http, and so is it read here.
QUrl urlDe(const QString& aUrl) {
    const QString texto = aUrl.trimmed();
    return QUrl(texto.contains(QLatin1String("://")) ? texto : QStringLiteral("http://") + texto);
}

// The largest unit that divides exactly is used: 10485760 gives "10 MB", 2048 gives "2 KB", and
// 1536 gives "1536 bytes".
QString textoTamanho(qint64 aBytes) {
    constexpr qint64 kMB = 1024 * 1024;
    if (aBytes >= kMB && aBytes % kMB == 0) {
        return QStringLiteral("%1 MB").arg(aBytes / kMB);
    }
    if (aBytes >= 1024 && aBytes % 1024 == 0) {
        return QStringLiteral("%1 KB").arg(aBytes / 1024);
    }
    return QStringLiteral("%1 bytes").arg(aBytes);
}

// The address as messages show it: never the user and password it may carry.
QString enderecoVisivel(const QString& aUrl) {
    const QUrl url(aUrl);
    return url.isValid() && !url.userInfo().isEmpty() ? url.toString(QUrl::RemoveUserInfo) : aUrl;
}

// The minimum code and the maximum code are OR-ed into one CURLOPT_SSLVERSION value. Padrao maps
// to libcurl's own defaults, and the return after the switch covers a value outside the enum.
long versaoMinimaCurl(TVersaoTls aVersao) {
    switch (aVersao) {
    case TVersaoTls::Padrao:
        return static_cast<long>(CURL_SSLVERSION_DEFAULT);
    case TVersaoTls::Tls1_0:
        return static_cast<long>(CURL_SSLVERSION_TLSv1_0);
    case TVersaoTls::Tls1_1:
        return static_cast<long>(CURL_SSLVERSION_TLSv1_1);
    case TVersaoTls::Tls1_2:
        return static_cast<long>(CURL_SSLVERSION_TLSv1_2);
    case TVersaoTls::Tls1_3:
        return static_cast<long>(CURL_SSLVERSION_TLSv1_3);
    }
    return static_cast<long>(CURL_SSLVERSION_TLSv1_2);
}

// libcurl's MAX_ constants sit in the high bits of the same option, so they combine with the
// minimum without overlapping.
long versaoMaximaCurl(TVersaoTls aVersao) {
    switch (aVersao) {
    case TVersaoTls::Padrao:
        return static_cast<long>(CURL_SSLVERSION_MAX_DEFAULT);
    case TVersaoTls::Tls1_0:
        return static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_0);
    case TVersaoTls::Tls1_1:
        return static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_1);
    case TVersaoTls::Tls1_2:
        return static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2);
    case TVersaoTls::Tls1_3:
        return static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3);
    }
    return static_cast<long>(CURL_SSLVERSION_MAX_DEFAULT);
}

// Codes not listed here, CURLE_WRITE_ERROR among them, fall to Outra. executar then refines the
// category using the flags the callbacks set.
TFalha classificar(CURLcode aCodigo) {
    switch (aCodigo) {
    case CURLE_OK:
        return TFalha::Nenhuma;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_NOT_BUILT_IN:
        return TFalha::Configuracao;
    case CURLE_SSL_CACERT_BADFILE:
        return TFalha::ArquivoCa;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TFalha::NomeNaoResolvido;
    case CURLE_COULDNT_CONNECT:
        return TFalha::SemConexao;
    case CURLE_OPERATION_TIMEDOUT:
        return TFalha::TempoEsgotado;
    case CURLE_PEER_FAILED_VERIFICATION:
        return TFalha::CertificadoServidor;
    case CURLE_SSL_CERTPROBLEM:
        return TFalha::CertificadoCliente;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
        return TFalha::Tls;
    case CURLE_SEND_ERROR:
        return TFalha::EnvioInterrompido;
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return TFalha::EncerradaAposEnvio;
    case CURLE_PARTIAL_FILE:
        return TFalha::Incompleta;
    case CURLE_FILESIZE_EXCEEDED:
        return TFalha::MuitoGrande;
    case CURLE_ABORTED_BY_CALLBACK:
        return TFalha::Cancelada;
    default:
        return TFalha::Outra;
    }
}

// The extra CA file, parsed: every PEM certificate in it.
struct TCertificadosCa {
    QString arquivo;
    QDateTime alterado;
    qint64 tamanho = -1;
    std::vector<TX509Ptr> lista;
    QString erro; // why the file cannot be used; empty when it can
};

// The parse is cached. If the same path still exists with the same modification time and size, the
// earlier list and error are kept, so each TLS connection need not reread the file. Any change
// resets the whole struct before rereading.
void lerCertificadosCa(TCertificadosCa& aCa, const QString& aArquivo) {
    const QFileInfo info(aArquivo);
    if (aCa.arquivo == aArquivo && info.isFile() && info.lastModified() == aCa.alterado &&
        info.size() == aCa.tamanho) {
        return;
    }
    aCa = TCertificadosCa{};
    aCa.arquivo = aArquivo;
    aCa.alterado = info.lastModified();
    aCa.tamanho = info.size();
    QFile f(aArquivo);
    // A missing file is never served from the cache, because the check above requires isFile, so
    // it is looked for again on each connection.
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) {
        aCa.erro = QStringLiteral("Arquivo de autoridades certificadoras não encontrado: %1").arg(aArquivo);
        return;
    }
    const QByteArray pem = f.readAll();
    // Certificates are read in order until PEM_read_bio_X509 returns null. Blocks before a
    // malformed one are kept, and a null BIO leaves the list empty, which is reported as an
    // unreadable file.
    BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    while (bio != nullptr) {
        X509* c = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        if (c == nullptr) {
            break;
        }
        aCa.lista.emplace_back(c);
    }
    BIO_free(bio);
    ERR_clear_error(); // the end of the file reads as an error
    if (aCa.lista.empty()) {
        aCa.erro = QStringLiteral("Arquivo de autoridades certificadoras sem certificado PEM legível: %1")
                       .arg(aArquivo);
    }
}

// The settings that shape a connection, as a digest (secrets included, never kept in clear).
class TImpressao {
public:
    // Each value is preceded by its length as 8 raw bytes, so neighbouring fields cannot run into
    // each other: ("ab","c") and ("a","bc") hash differently.
    void Incluir(const QByteArray& aValor) {
        const qint64 tam = aValor.size();
        fHash.addData(QByteArrayView(reinterpret_cast<const char*>(&tam), sizeof(tam)));
        fHash.addData(aValor);
    }
    void Incluir(const QString& aValor) { Incluir(aValor.toUtf8()); }
    void Incluir(qint64 aValor) { Incluir(QByteArray::number(aValor)); }
    QByteArray Resultado() const { return fHash.result(); }

private:
    QCryptographicHash fHash{QCryptographicHash::Sha256};
};

// Every setting that shapes the connection feeds the SHA-256: the CA file's time and size, the
// proxy credentials and the certificate password among them. A different digest makes executar
// start a new handle. The hook counts only as present or absent, so a different hook with the same
// IdentidadeTls gives the same digest.
QByteArray impressaoDe(const TClienteCurl::TConfiguracao& aConf) {
    TImpressao i;
    i.Incluir(static_cast<qint64>(aConf.VersaoMinima));
    i.Incluir(static_cast<qint64>(aConf.VersaoMaxima));
    const QFileInfo ca(aConf.ArquivoCa);
    i.Incluir(aConf.ArquivoCa);
    i.Incluir(aConf.ArquivoCa.isEmpty() ? qint64{0} : ca.lastModified().toMSecsSinceEpoch());
    i.Incluir(aConf.ArquivoCa.isEmpty() ? qint64{0} : ca.size());
    i.Incluir(aConf.Proxy);
    i.Incluir(aConf.ProxyUsuario);
    i.Incluir(aConf.ProxySenha);
    i.Incluir(aConf.CertificadoPkcs12);
    i.Incluir(aConf.SenhaCertificado);
    i.Incluir(static_cast<qint64>(static_cast<bool>(aConf.PrepararTls)));
    i.Incluir(aConf.IdentidadeTls);
    return i.Resultado();
}

// Memoria collects the body in corpo, Arquivo streams it into the download file, and Conectar only
// opens the connection with CONNECT_ONLY.
enum class TModo { Memoria, Arquivo, Conectar };

// What one transfer's callbacks share.
struct TTransferencia {
    CURL* curl = nullptr;
    TModo modo = TModo::Memoria;
    // This is the byte cap for the body. excedeu records that a callback stopped the transfer
    // because of it.
    qint64 limite = 0;
    bool excedeu = false;

    QByteArray corpo;
    QFile* arquivo = nullptr;
    qint64 gravados = 0;
    QString erroArquivo;
    bool statusRecusado = false; // a download answered outside 2xx

    QByteArray frase;
    QMap<QByteArray, QByteArray> cabecalhos;

    // State for antesDoPedido: only a POST sets protegerReenvio, tentativas counts attempts, a
    // status line sets respondido, and enviadoAntes holds the request size seen at the last
    // attempt.
    bool protegerReenvio = false;
    int tentativas = 0;
    bool respondido = false;
    long enviadoAntes = 0;
    bool reenvioRecusado = false;

    // excecao holds an exception thrown by a caller's callback, so it can be rethrown after
    // curl_easy_perform returns instead of unwinding through libcurl's C frames.
    const TClienteCurl::TProgresso* progresso = nullptr;
    bool cancelado = false;
    std::exception_ptr excecao;

    // TLS context: the extra CA (loaded on the first TLS connection) and the caller's hook.
    TCertificadosCa* ca = nullptr;
    QString arquivoCa;
    bool falhaCa = false;
    const std::function<bool(void*)>* prepararTls = nullptr;
    bool falhaPrepararTls = false;

    // Tells the progress callback where the answer stands: after each piece of it, and
    // while waiting (so it can stop a stalled transfer). False when it said stop.
    bool avisar() {
        if (cancelado) {
            return false;
        }
        // Without a callback nothing can cancel, so the transfer goes on.
        if (progresso == nullptr || !*progresso) {
            return true;
        }
        curl_off_t declarado = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declarado);
        const long status = statusAtual();
        // In a download, the expected size is reported only for a 2xx answer, because a redirect's
        // or an error's Content-Length would mislead. An unknown length (-1) or zero reports 0.
        const bool resposta = modo != TModo::Arquivo || (status >= 200 && status <= 299);
        const qint64 recebidos = modo == TModo::Arquivo ? gravados : corpo.size();
        const qint64 esperados = resposta && declarado > 0 ? declarado : 0;
        // A throw from the callback is parked and stops the transfer, because it must not cross
        // libcurl.
        try {
            cancelado = !(*progresso)(recebidos, esperados);
        } catch (...) {
            excecao = std::current_exception();
            cancelado = true;
        }
        return !cancelado;
    }

    // This is 0 until a status line has arrived.
    long statusAtual() const {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }
};

// In libcurl's write callback, returning anything other than n stops the transfer with
// CURLE_WRITE_ERROR. executar reads that code together with the flags set here.
std::size_t receberCorpo(char* aDados, std::size_t aTam, std::size_t aN, void* aTransferencia) {
    auto* t = static_cast<TTransferencia*>(aTransferencia);
    const std::size_t n = aTam * aN;
    const auto tam = static_cast<qsizetype>(n);
    if (t->modo == TModo::Arquivo) {
        const long status = t->statusAtual();
        if (status < 200 || status > 299) {
            // Never into the file; a little of it for the message.
            t->statusRecusado = true;
            // At most 64 KiB of a refused answer is kept. With 60 KiB kept and a 16 KiB piece
            // arriving, 4 KiB is appended, the cap is reached and 0 stops the transfer.
            t->corpo.append(aDados, qMin(tam, kCorpoRecusaMaximo - t->corpo.size()));
            return t->corpo.size() < kCorpoRecusaMaximo ? n : 0;
        }
        // The cap is checked before writing. With limite 100 and 90 written, a 20-byte piece is
        // refused, so the file never holds more than limite.
        if (t->gravados + tam > t->limite) {
            t->excedeu = true;
            return 0;
        }
        // A short write stops the transfer; the error text goes into the message as
        // TFalha::Arquivo.
        if (t->arquivo->write(aDados, tam) != tam) {
            t->erroArquivo = t->arquivo->errorString();
            return 0;
        }
        t->gravados += tam;
        return t->avisar() ? n : 0;
    }
    // In memory mode the whole piece is refused when it would pass the cap, so corpo never exceeds
    // limite.
    if (t->corpo.size() + tam > t->limite) {
        t->excedeu = true;
        return 0; // aborts the transfer
    }
    t->corpo.append(aDados, tam);
    return t->avisar() ? n : 0;
}

// This runs once per header line, including the blank line that ends each block. A status line
// clears the phrase and the headers, so only the last answer of a redirect chain is kept.
std::size_t receberCabecalho(char* aDados, std::size_t aTam, std::size_t aN, void* aTransferencia) {
    auto* t = static_cast<TTransferencia*>(aTransferencia);
    const std::size_t n = aTam * aN;
    const QByteArray linha = QByteArray(aDados, static_cast<qsizetype>(n)).trimmed();
    if (linha.startsWith("HTTP/")) {
        // "HTTP/1.1 500 Internal Server Error": a new status line per redirect.
        const QList<QByteArray> partes = linha.split(' ');
        t->respondido = true;
        // The phrase is whatever follows the second space. For "HTTP/1.1 500 Internal Server
        // Error" the offset is 8 + 3 + 2 = 13, leaving "Internal Server Error". "HTTP/2 200"
        // splits into two parts and gives an empty phrase.
        t->frase =
            partes.size() > 2 ? linha.mid(partes[0].size() + partes[1].size() + 2).trimmed() : QByteArray();
        t->cabecalhos.clear();
    } else if (const qsizetype dp = linha.indexOf(':'); dp > 0) {
        // Names are lowercased, and a repeated name keeps only its last value, because insert
        // replaces.
        t->cabecalhos.insert(linha.left(dp).trimmed().toLower(), linha.mid(dp + 1).trimmed());
    }
    return n;
}

// libcurl sends a request again, on a new connection, when a reused one closes
// without a word. A POST may have reached the server, so the outcome is
// unknown and must be checked before anything is sent again: the retry is
// refused unless nothing of the request went out.
int antesDoPedido(void* aTransferencia, char*, char*, int, int) {
    auto* t = static_cast<TTransferencia*>(aTransferencia);
    long enviado = 0;
    curl_easy_getinfo(t->curl, CURLINFO_REQUEST_SIZE, &enviado);
    // A retry is refused only for a POST, after an earlier attempt, with no status line since, and
    // with the request size grown. For example, the first attempt records 0; if the connection
    // closes after 350 bytes with no answer, the retry sees 350 > 0 and is refused.
    if (t->protegerReenvio && t->tentativas > 0 && !t->respondido && enviado > t->enviadoAntes) {
        t->reenvioRecusado = true;
        // The abort comes back as an error from curl_easy_perform, which executar reports as
        // CURLE_GOT_NOTHING through reenvioRecusado.
        return CURL_PREREQFUNC_ABORT;
    }
    // A followed redirect also passes through here, but respondido is then true, so it is never
    // refused.
    ++t->tentativas;
    t->respondido = false;
    t->enviadoAntes = enviado;
    return CURL_PREREQFUNC_OK;
}

// A non-zero return from the xferinfo callback makes libcurl stop with CURLE_ABORTED_BY_CALLBACK.
int acompanharProgresso(void* aTransferencia, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<TTransferencia*>(aTransferencia)->avisar() ? 0 : 1;
}

// Each new TLS connection: the extra CA certificates into the store libcurl filled
// with the system's roots, then the caller's client certificate hook.
CURLcode prepararContexto(CURL*, void* aContexto, void* aTransferencia) {
    auto* t = static_cast<TTransferencia*>(aTransferencia);
    auto* ctx = static_cast<SSL_CTX*>(aContexto);
    // The extra CA file is checked through the cache each time a TLS connection is made, so a
    // changed file takes effect on the next connection.
    if (!t->arquivoCa.isEmpty()) {
        lerCertificadosCa(*t->ca, t->arquivoCa);
        X509_STORE* store = SSL_CTX_get_cert_store(ctx);
        // An unusable extra CA file fails the handshake instead of carrying on with the system
        // roots alone.
        if (!t->ca->erro.isEmpty() || store == nullptr) {
            t->falhaCa = true;
            return CURLE_SSL_CACERT_BADFILE;
        }
        for (const TX509Ptr& c : t->ca->lista) {
            X509_STORE_add_cert(store, c.get()); // one already there is not an error worth stopping for
        }
        // This clears whatever X509_STORE_add_cert left on the thread's OpenSSL error queue.
        ERR_clear_error();
    }
    if (t->prepararTls != nullptr && *t->prepararTls) {
        bool ok = false;
        try {
            // The hook receives the raw SSL_CTX. A throw counts as false, because it must not
            // cross libcurl.
            ok = (*t->prepararTls)(aContexto);
        } catch (...) {
            ok = false;
        }
        if (!ok) {
            t->falhaPrepararTls = true;
            return CURLE_SSL_CERTPROBLEM;
        }
    }
    return CURLE_OK;
}

// What the texts of a failure draw on besides the result.
struct TContextoTexto {
    TModo modo = TModo::Memoria;
    qint64 limite = 0;
    QString erroCa;
    QString erroArquivo;
};

// Short text of the failure, without the address; libcurl's words in parentheses
// where they help whoever supports the installation.
QString descricaoFalha(const TClienteCurl::TResultado& r, const TContextoTexto& aContexto) {
    // libcurl's own text is appended in parentheses only when executar captured some.
    const auto comDetalhe = [&r](const QString& aTexto) {
        return r.Detalhe.isEmpty() ? aTexto : QStringLiteral("%1 (%2)").arg(aTexto, r.Detalhe);
    };
    switch (r.Falha) {
    case TFalha::Nenhuma:
        return {};
    case TFalha::Configuracao:
        return comDetalhe(QStringLiteral("endereço ou protocolo não permitido"));
    case TFalha::ArquivoCa:
        // The CA reader's message already names the file and the exact fault, so it replaces the
        // generic text.
        return !aContexto.erroCa.isEmpty()
                   ? aContexto.erroCa
                   : comDetalhe(QStringLiteral("o arquivo de autoridades certificadoras não pôde ser lido"));
    case TFalha::NomeNaoResolvido:
        return comDetalhe(QStringLiteral("o nome do servidor não pôde ser resolvido"));
    case TFalha::SemConexao:
        return comDetalhe(QStringLiteral("não foi possível conectar ao servidor"));
    case TFalha::TempoEsgotado:
        return comDetalhe(QStringLiteral("tempo esgotado"));
    case TFalha::CertificadoServidor:
        return comDetalhe(QStringLiteral("o certificado do servidor não é confiável"));
    case TFalha::CertificadoCliente:
        return comDetalhe(QStringLiteral("o certificado digital não pôde ser usado na conexão"));
    case TFalha::Tls:
        return comDetalhe(QStringLiteral("falha na conexão segura (SSL/TLS)"));
    case TFalha::EnvioInterrompido:
        return comDetalhe(QStringLiteral("a conexão foi interrompida durante o envio"));
    case TFalha::EncerradaAposEnvio:
        // ErroSistema is the OS errno that libcurl saw; ECONNRESET tells a reset apart from an
        // orderly close.
        return comDetalhe(r.ErroSistema == ECONNRESET
                              ? QStringLiteral("a conexão foi reiniciada pelo servidor")
                              : QStringLiteral("a conexão foi encerrada pelo servidor"));
    case TFalha::Incompleta:
        return comDetalhe(QStringLiteral("a resposta chegou incompleta"));
    case TFalha::MuitoGrande:
        // For example, limite 10485760 gives "resposta muito grande (mais de 10 MB)".
        return QStringLiteral("resposta muito grande (mais de %1)").arg(textoTamanho(aContexto.limite));
    case TFalha::StatusHttp:
        // For example, 404 with phrase "Not Found" gives "o servidor respondeu HTTP 404 (Not
        // Found)"; with no phrase the parentheses are left out.
        return QStringLiteral("o servidor respondeu HTTP %1%2")
            .arg(r.Status)
            .arg(r.FraseStatus.isEmpty() ? QString()
                                         : QStringLiteral(" (%1)").arg(QString::fromUtf8(r.FraseStatus)));
    case TFalha::Cancelada:
        return aContexto.modo == TModo::Arquivo ? QStringLiteral("download cancelado")
                                                : QStringLiteral("operação cancelada");
    case TFalha::Arquivo:
        return QStringLiteral("não foi possível gravar o arquivo do download (%1)")
            .arg(aContexto.erroArquivo);
    case TFalha::Outra:
        return comDetalhe(QStringLiteral("falha na comunicação"));
    }
    return {};
}

QString inicialMaiuscula(QString aTexto) {
    if (!aTexto.isEmpty()) {
        // Only the first character is raised, so the descriptions above can serve both
        // mid-sentence and as a whole message.
        aTexto[0] = aTexto[0].toUpper();
    }
    return aTexto;
}

// The whole sentence shown to the user.
QString mensagemFalha(const TClienteCurl::TResultado& r, const TContextoTexto& aContexto) {
    // Credentials carried in the URL are removed before any text reaches the user.
    const QString url = enderecoVisivel(r.Url);
    switch (r.Falha) {
    case TFalha::Nenhuma:
        return {};
    case TFalha::Cancelada:
        return aContexto.modo == TModo::Arquivo ? QStringLiteral("Download cancelado.")
                                                : QStringLiteral("Operação cancelada.");
    case TFalha::ArquivoCa:
    case TFalha::Arquivo:
        // These descriptions already name their own file or path, so only their first letter is
        // raised.
        return inicialMaiuscula(r.Descricao);
    case TFalha::MuitoGrande:
        return QStringLiteral("Resposta de %1 muito grande (mais de %2).")
            .arg(url, textoTamanho(aContexto.limite));
    case TFalha::StatusHttp:
        return QStringLiteral("%1: %2.").arg(inicialMaiuscula(r.Descricao), url);
    default:
        return QStringLiteral("Falha na comunicação com %1: %2.").arg(url, r.Descricao);
    }
}

} // namespace

// State kept between calls: the settings, the handle reused while the settings digest matches, the
// cached CA parse, and the error buffer that CURLOPT_ERRORBUFFER points at during a transfer.
struct TClienteCurl::TImpl {
    TConfiguracao conf;
    std::unique_ptr<CURL, TLiberaCurl> curl;
    QByteArray impressao; // of the settings the kept handle was made with
    TCertificadosCa ca;
    char erro[CURL_ERROR_SIZE] = {};

    // The digest is cleared too, so the next call cannot match it and reuse a handle that no
    // longer exists.
    void descartar() {
        curl.reset();
        impressao.clear();
    }

    TResultado executar(const TPedido& aPedido, TModo aModo, QFile* aArquivo);
};

namespace {

// Checks made before any connection: a failure here is a TFalha::Configuracao, with
// the code libcurl gives the same fault.
struct TRecusa {
    CURLcode codigo = CURLE_OK;
    QString texto;
};

// Each entry of Protocolos is compared with the scheme case-insensitively, and an empty list
// permits nothing. An invalid URL or a missing host gives URL_MALFORMAT; a valid URL with a scheme
// outside the list gives UNSUPPORTED_PROTOCOL.
TRecusa conferirPedido(const TClienteCurl::TConfiguracao& aConf, const TClienteCurl::TPedido& aPedido) {
    const QUrl url = urlDe(aPedido.Url);
    const QString esquema = url.scheme().toLower();
    bool permitido = false;
    for (const QString& p : aConf.Protocolos) {
        permitido = permitido || p.compare(esquema, Qt::CaseInsensitive) == 0;
    }
    if (!url.isValid() || url.host().isEmpty() || !permitido) {
        return {url.isValid() && !url.host().isEmpty() ? CURLE_UNSUPPORTED_PROTOCOL : CURLE_URL_MALFORMAT,
                QStringLiteral("Endereço inválido ou não permitido (%1): %2")
                    .arg(aConf.Protocolos.join(QStringLiteral(", ")), enderecoVisivel(aPedido.Url))};
    }
    for (const QByteArray& c : aPedido.Cabecalhos) {
        const qsizetype dp = c.indexOf(':');
        // A header line needs a name before ':' and no CR, LF or NUL, so no value can split into
        // extra header lines. The error shows only the name, or the first 40 characters when there
        // is no colon.
        if (dp <= 0 || c.contains('\r') || c.contains('\n') || c.contains('\0')) {
            return {CURLE_BAD_FUNCTION_ARGUMENT,
                    QStringLiteral("Cabeçalho inválido na requisição: \"%1\"")
                        .arg(QString::fromUtf8(c.left(dp > 0 ? dp : 40)).simplified())};
        }
    }
    // Padrao on either side leaves the range open; only two explicit versions are compared, by
    // their enum values.
    if (aConf.VersaoMaxima != TVersaoTls::Padrao && aConf.VersaoMinima != TVersaoTls::Padrao &&
        aConf.VersaoMaxima < aConf.VersaoMinima) {
        return {CURLE_BAD_FUNCTION_ARGUMENT, QStringLiteral("Versão máxima de TLS menor que a mínima.")};
    }
    return {};
}

} // namespace

TClienteCurl::TResultado TClienteCurl::TImpl::executar(const TPedido& aPedido, TModo aModo, QFile* aArquivo) {
    TResultado r;
    r.Url = aPedido.Url.trimmed();
    if (const TRecusa recusa = conferirPedido(conf, aPedido); recusa.codigo != CURLE_OK) {
        r.Falha = TFalha::Configuracao;
        r.CodigoCurl = static_cast<int>(recusa.codigo);
        r.Descricao = recusa.texto;
        r.Mensagem = recusa.texto;
        return r;
    }
    iniciarCurl();

    // Another certificate (or trust, proxy, TLS range) must never ride a connection, nor
    // resume a TLS session, made with the previous one: a new handle starts with neither.
    const QByteArray novaImpressao = impressaoDe(conf);
    // Conectar always gets a fresh handle and drops it afterwards, so a CONNECT_ONLY handle never
    // serves a normal request.
    if (!curl || impressao != novaImpressao || aModo == TModo::Conectar) {
        descartar();
        curl.reset(curl_easy_init());
        if (!curl) {
            r.Falha = TFalha::Outra;
            r.CodigoCurl = CURLE_FAILED_INIT;
            r.Descricao = QStringLiteral("não foi possível iniciar o cliente HTTP");
            r.Mensagem = QStringLiteral("Erro ao iniciar o cliente HTTP.");
            return r;
        }
        impressao = novaImpressao;
    }
    CURL* c = curl.get();
    // The error buffer is emptied so a previous call's text is not taken for this one's.
    erro[0] = '\0';

    const QString esquema = urlDe(r.Url).scheme().toLower();
    const bool http = esquema == QLatin1String("http") || esquema == QLatin1String("https");
    // A TamanhoMaximo of zero or less picks a default: the download default in Arquivo mode, the
    // general one otherwise.
    const qint64 limite = conf.TamanhoMaximo > 0 ? conf.TamanhoMaximo
                                                 : (aModo == TModo::Arquivo ? kTamanhoMaximoDownloadPadrao
                                                                            : kTamanhoMaximoPadrao);

    TTransferencia t;
    t.curl = c;
    t.modo = aModo;
    t.limite = limite;
    t.arquivo = aArquivo;
    // Only a POST is guarded against a silent resend, since only it sends a body that the server
    // may already have acted on.
    t.protegerReenvio = aPedido.Metodo == TMetodo::Post;
    t.ca = &ca;
    t.arquivoCa = conf.ArquivoCa;
    t.prepararTls = &conf.PrepararTls;
    t.progresso = &aPedido.Progresso;

    // libcurl copies string options, so these locals need only live until setopt.
    const QByteArray url = r.Url.toUtf8();
    const QByteArray protocolos = conf.Protocolos.join(QLatin1Char(',')).toLower().toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
    // NOSIGNAL stops libcurl from using signals for name-resolution time-outs, which is needed
    // when transfers run on several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocolos.constData());
    // Values of zero or less pick the default connection and total time-outs.
    curl_easy_setopt(
        c, CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(conf.TempoConexaoMs > 0 ? conf.TempoConexaoMs : kTempoConexaoPadraoMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(conf.TempoTotalMs > 0 ? conf.TempoTotalMs : kTempoTotalPadraoMs));

    // TLS: always verified; the system's roots (libcurl's bundle) plus the extra file.
    curl_easy_setopt(c, CURLOPT_SSLVERSION,
                     versaoMinimaCurl(conf.VersaoMinima) | versaoMaximaCurl(conf.VersaoMaxima));
    // VERIFYHOST 2 requires the certificate to name the host being contacted.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!conf.ArquivoCa.isEmpty()) {
        // A cached store would be shared with later connections and could replace
        // the one the extra CA went into.
        curl_easy_setopt(c, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    }
    // The TLS-context callback is installed only when there is an extra CA or a hook. Its data
    // pointer is the local t, which is valid only during this perform.
    if (!conf.ArquivoCa.isEmpty() || conf.PrepararTls) {
        curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, prepararContexto);
        curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &t);
    }
    if (!conf.CertificadoPkcs12.isEmpty()) {
        // CURL_BLOB_COPY makes libcurl keep its own copy of the PKCS#12 bytes.
        curl_blob blob{const_cast<char*>(conf.CertificadoPkcs12.constData()),
                       static_cast<std::size_t>(conf.CertificadoPkcs12.size()), CURL_BLOB_COPY};
        curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &blob);
        curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "P12");
        curl_easy_setopt(c, CURLOPT_KEYPASSWD, conf.SenhaCertificado.constData());
    }

    // Proxy: the explicit one; without it libcurl takes the system's from the environment.
    const QByteArray proxy = conf.Proxy.trimmed().toUtf8();
    const QByteArray usuarioProxy = conf.ProxyUsuario.toUtf8();
    // senhaProxy is not const so that it can be zero-filled after the transfer.
    QByteArray senhaProxy = conf.ProxySenha.toUtf8();
    if (!proxy.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
        // Proxy credentials are set only when there is both an explicit proxy and a user name.
        if (!usuarioProxy.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, usuarioProxy.constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, senhaProxy.constData());
        }
    }

    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, receberCorpo);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // Progress reporting is switched on only when a callback exists.
    if (aPedido.Progresso) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, acompanharProgresso);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    }

    std::unique_ptr<curl_slist, TLiberaLista> cabecalhos;
    // curl_slist_append returns the head of the list, the same head once it is non-empty, or null
    // on failure. release followed by reset keeps ownership in the unique_ptr without freeing the
    // list being extended. On null the line is dropped and the earlier list stays.
    const auto incluir = [&cabecalhos](const QByteArray& aLinha) {
        curl_slist* lista = curl_slist_append(cabecalhos.get(), aLinha.constData());
        if (lista != nullptr) {
            (void)cabecalhos.release();
            cabecalhos.reset(lista);
        }
    };
    bool temExpect = false;
    for (const QByteArray& linha : aPedido.Cabecalhos) {
        // A caller's own Expect header is kept and stops the empty one for POST from being added.
        temExpect = temExpect || linha.toLower().startsWith("expect:");
        incluir(linha);
    }

    // Conectar makes only the connection and the TLS handshake; no request options apply.
    if (aModo == TModo::Conectar) {
        curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    } else if (http) {
        curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(c, CURLOPT_USERAGENT, "Kardo/" KARDO_VERSAO);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, receberCabecalho);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, antesDoPedido);
        curl_easy_setopt(c, CURLOPT_PREREQDATA, &t);
        // A declared size over the cap stops before the body; an undeclared one stops while receiving.
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limite));
        if (conf.Redirecionamento == TRedirecionamento::SomenteHttps) {
            // Followed with the same request; never downgraded to plain HTTP.
            curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
            // At most 5 redirects are followed, each only to https. POST_ALL keeps a POST as a
            // POST on 301, 302 and 303 instead of turning it into a GET.
            curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
            curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
            curl_easy_setopt(c, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
        } else {
            curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        }
        if (aPedido.Metodo == TMetodo::Post) {
            if (!temExpect) {
                incluir("Expect:"); // no 100-continue round trip before the body
            }
            curl_easy_setopt(c, CURLOPT_POST, 1L);
            // POSTFIELDS does not copy the body; aPedido outlives curl_easy_perform below.
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, aPedido.Corpo.constData());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(aPedido.Corpo.size()));
        } else {
            curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        }
    }
    if (cabecalhos) {
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());
    }
    // AjustesProtocolo runs after all the options above, so anything it sets overrides them.
    if (aPedido.AjustesProtocolo) {
        try {
            aPedido.AjustesProtocolo(c);
        } catch (...) {
            descartar(); // the handle points into this call
            throw;
        }
    }

    CURLcode codigo = curl_easy_perform(c);
    // The local copy of the proxy password is zeroed as soon as the transfer ends.
    senhaProxy.fill('\0');
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.Status);
    curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &r.ErroSistema);
    // A refused retry is reported as CURLE_GOT_NOTHING, and libcurl's text about the abort is
    // dropped, so the message says the server closed the connection.
    if (t.reenvioRecusado) {
        codigo = CURLE_GOT_NOTHING;
        erro[0] = '\0';
    }
    r.CodigoCurl = static_cast<int>(codigo);
    r.FraseStatus = t.frase;
    r.CabecalhosResposta = t.cabecalhos;
    r.Corpo = std::move(t.corpo);
    // For a 2xx download the answer is in the file, so anything left in corpo is discarded.
    if (aModo == TModo::Arquivo && r.Status >= 200 && r.Status <= 299) {
        r.Corpo.clear(); // a redirect's body, if one came: the answer is in the file
    }
    r.Recebidos = aModo == TModo::Arquivo ? t.gravados : r.Corpo.size();
    if (codigo != CURLE_OK) {
        r.Detalhe =
            (erro[0] != '\0' ? QString::fromUtf8(erro) : QString::fromUtf8(curl_easy_strerror(codigo)))
                .trimmed();
    }

    // Flags set by the callbacks override libcurl's code, in this order: size, file write, cancel,
    // CA, client certificate, a download's HTTP status, then any leftover write error. For
    // example, a callback that returns 0 at the cap yields CURLE_WRITE_ERROR, but excedeu turns it
    // into MuitoGrande.
    r.Falha = classificar(codigo);
    if (t.excedeu || codigo == CURLE_FILESIZE_EXCEEDED) {
        r.Falha = TFalha::MuitoGrande;
    } else if (!t.erroArquivo.isEmpty()) {
        r.Falha = TFalha::Arquivo;
    } else if (t.cancelado) {
        r.Falha = TFalha::Cancelada;
    } else if (t.falhaCa) {
        r.Falha = TFalha::ArquivoCa;
    } else if (t.falhaPrepararTls) {
        r.Falha = TFalha::CertificadoCliente;
    } else if (aModo == TModo::Arquivo && (r.Status < 200 || r.Status > 299) &&
               (codigo == CURLE_OK || (codigo == CURLE_WRITE_ERROR && t.statusRecusado))) {
        // Judged by the last answer: the body of a redirect on the way is no refusal.
        r.Falha = TFalha::StatusHttp;
    } else if (codigo == CURLE_WRITE_ERROR) {
        // A write error with no flag behind it has no more precise category.
        r.Falha = TFalha::Outra;
    }

    // Only a successful memory or file transfer keeps the handle. curl_easy_reset clears every
    // option, including the pointers to t and the error buffer, while libcurl keeps its open
    // connections.
    if (r.Falha == TFalha::Nenhuma && aModo != TModo::Conectar) {
        // Between requests the handle keeps its connections only: no pointer into this
        // call, no copy of a password.
        curl_easy_reset(c);
    } else {
        // Whatever broke (time-out, reset, TLS) may have left the connection unusable.
        descartar();
    }
    // The callback's exception is rethrown only after the handle has been reset or discarded, so
    // no pointer into this frame survives.
    if (t.excecao) {
        std::rethrow_exception(t.excecao);
    }
    // The CA error text is passed only when the CA file caused the failure.
    const TContextoTexto contexto{aModo, limite, t.falhaCa ? ca.erro : QString(), t.erroArquivo};
    r.Descricao = descricaoFalha(r, contexto);
    r.Mensagem = mensagemFalha(r, contexto);
    return r;
}

TClienteCurl::TClienteCurl() : fImpl(std::make_unique<TImpl>()) {}

TClienteCurl::TClienteCurl(TConfiguracao aConfiguracao) : fImpl(std::make_unique<TImpl>()) {
    fImpl->conf = std::move(aConfiguracao);
}

TClienteCurl::~TClienteCurl() = default;

TClienteCurl::TConfiguracao& TClienteCurl::Configuracao() {
    return fImpl->conf;
}

const TClienteCurl::TConfiguracao& TClienteCurl::Configuracao() const {
    return fImpl->conf;
}

TClienteCurl::TResultado TClienteCurl::Executar(const TPedido& aPedido) {
    return fImpl->executar(aPedido, TModo::Memoria, nullptr);
}

TClienteCurl::TResultado TClienteCurl::Conectar(const QString& aUrl) {
    TPedido pedido;
    pedido.Url = aUrl;
    TResultado r = fImpl->executar(pedido, TModo::Conectar, nullptr);
    fImpl->descartar(); // a connect-only handle is good for nothing else
    return r;
}

// The next call then builds a new handle, with no open connection or TLS session carried over.
void TClienteCurl::Descartar() {
    fImpl->descartar();
}

namespace {

// The temporary file of a download: beside the destination (so the final rename is
// atomic), hidden, removed unless renamed into place.
class TArquivoParcial {
public:
    // Up to 8 random names are tried with NewOnly, so an existing file is never opened. If every
    // attempt fails the file stays closed and Baixar reports errorString. A name looks like
    // ".relatorio.pdf.00a1b2c3.parcial".
    explicit TArquivoParcial(const QString& aDestino) {
        const QFileInfo destino(aDestino);
        for (int tentativa = 0; tentativa < 8 && !fArquivo.isOpen(); ++tentativa) {
            fArquivo.setFileName(destino.absoluteDir().filePath(
                QStringLiteral(".%1.%2.parcial")
                    .arg(destino.fileName())
                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
            (void)fArquivo.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        }
    }
    // Unless Concluir succeeded, the partial file is closed and deleted, on failure and on
    // exceptions alike.
    ~TArquivoParcial() {
        if (!fConcluido) {
            fArquivo.close();
            QFile::remove(fArquivo.fileName());
        }
    }
    TArquivoParcial(const TArquivoParcial&) = delete;
    TArquivoParcial& operator=(const TArquivoParcial&) = delete;

    QFile& Arquivo() { return fArquivo; }

    // Flushes to disk and renames over aDestino; the error text on failure.
    QString Concluir(const QString& aDestino) {
        // flush hands Qt's buffer to the OS and fsync (Unix only) pushes it to disk before the
        // rename, so the renamed file holds the whole download.
        if (!fArquivo.flush()) {
            return fArquivo.errorString();
        }
#ifdef Q_OS_UNIX
        if (::fsync(fArquivo.handle()) != 0) {
            return QString::fromLocal8Bit(std::strerror(errno));
        }
#endif
        fArquivo.close();
        std::error_code erro;
        // std::filesystem::rename replaces an existing destination; the temporary file is in the
        // same directory, so no copy across devices is involved.
        std::filesystem::rename(std::filesystem::path(fArquivo.fileName().toStdU16String()),
                                std::filesystem::path(aDestino.toStdU16String()), erro);
        if (erro) {
            return QString::fromLocal8Bit(erro.message());
        }
        fConcluido = true;
        return {};
    }

private:
    QFile fArquivo;
    bool fConcluido = false;
};

} // namespace

TClienteCurl::TResultado TClienteCurl::Baixar(const TPedido& aPedido, const QString& aDestino) {
    const auto falhaArquivo = [&aPedido](const QString& aTexto) {
        TResultado r;
        r.Url = aPedido.Url.trimmed();
        r.Falha = TFalha::Arquivo;
        r.Descricao = aTexto;
        r.Mensagem = aTexto;
        return r;
    };
    const QFileInfo destino(aDestino);
    // The destination must be a path that is not a directory, inside a directory that exists;
    // nothing is created before this check.
    if (aDestino.isEmpty() || destino.isDir() || !destino.absoluteDir().exists()) {
        return falhaArquivo(QStringLiteral("Destino do download inválido: %1").arg(aDestino));
    }
    TArquivoParcial parcial(destino.absoluteFilePath());
    if (!parcial.Arquivo().isOpen()) {
        return falhaArquivo(
            QStringLiteral("Não foi possível criar o arquivo temporário do download em %1: %2")
                .arg(destino.absolutePath(), parcial.Arquivo().errorString()));
    }
    TResultado r = fImpl->executar(aPedido, TModo::Arquivo, &parcial.Arquivo());
    // The file moves into place only on success. Otherwise the destructor removes the partial
    // file, and any earlier file at the destination stays as it was.
    if (r.Falha == TFalha::Nenhuma) {
        if (const QString erro = parcial.Concluir(destino.absoluteFilePath()); !erro.isEmpty()) {
            r.Falha = TFalha::Arquivo;
            r.Descricao = QStringLiteral("não foi possível gravar o arquivo %1 (%2)").arg(aDestino, erro);
            r.Mensagem = inicialMaiuscula(r.Descricao);
        }
    }
    return r;
}

void TClienteCurl::TResultado::Exigir() const {
    if (!IsSucesso()) {
        // The exception carries this result's category, libcurl code and HTTP status.
        throw EFalhaRede(*this);
    }
}

namespace {

// A result with no TFalha that is still not a success is described as an HTTP status failure,
// built with an empty context.
QString mensagemExcecao(const TClienteCurl::TResultado& r) {
    if (r.Falha != TFalha::Nenhuma) {
        return r.Mensagem;
    }
    TClienteCurl::TResultado status = r;
    status.Falha = TFalha::StatusHttp;
    status.Descricao = descricaoFalha(status, {});
    return mensagemFalha(status, {});
}

} // namespace

// Falha Nenhuma is recorded as StatusHttp, matching the message built by mensagemExcecao.
EFalhaRede::EFalhaRede(const TClienteCurl::TResultado& aResultado)
    : EKardoException(mensagemExcecao(aResultado)),
      fFalha(aResultado.Falha == TClienteCurl::TFalha::Nenhuma ? TClienteCurl::TFalha::StatusHttp
                                                               : aResultado.Falha),
      fCodigoCurl(aResultado.CodigoCurl), fStatus(aResultado.Status) {}
