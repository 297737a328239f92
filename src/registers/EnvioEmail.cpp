/*
 * Sends one e-mail over SMTP or SMTPS with libcurl through TClienteCurl. doEnviar first validates
 * the host, port and addresses and checks that the attachments are readable. It collects the
 * message headers in the request and then installs a protocol callback. The callback builds the
 * MIME body, the envelope and the login and attaches a debug callback, which turns the SMTP
 * commands curl sends into progress stages. The callback captures local objects by reference, such
 * as the recipient list, the MIME handle, the attachment header lists and the tracking state.
 * These live until doEnviar returns, after Executar has finished using them.
 */
#include "registers/EnvioEmail.h"

#include "core/ClienteCurl.h"
#include "core/ContextoAplicacao.h"
#include "core/Erro.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>

#include <curl/curl.h>

#include <memory>
#include <vector>

namespace {

using TMimePtr = std::unique_ptr<curl_mime, decltype(&curl_mime_free)>;

// Owns a curl_slist and frees it on destruction. Copying is deleted because two owners would free
// the same list twice.
struct TListaCurl {
    curl_slist* fLista = nullptr;
    TListaCurl() = default;
    TListaCurl(const TListaCurl&) = delete;
    TListaCurl& operator=(const TListaCurl&) = delete;
    ~TListaCurl() { curl_slist_free_all(fLista); }
    void Adicionar(const QByteArray& aTexto) {
        // On failure curl_slist_append returns null and leaves the old list intact. fLista is left
        // unchanged, so the destructor still frees it.
        curl_slist* nova = curl_slist_append(fLista, aTexto.constData());
        if (!nova) {
            throw EKardoException(QStringLiteral("Memória insuficiente para montar o e-mail."));
        }
        fLista = nova;
    }
};

// Follows the commands curl sends to report the stages. Only the command verb
// is looked at: the AUTH line carries the credentials.
struct TAcompanhamento {
    // Points to the caller's progress function. It is set before the send and read only during it.
    const TProgressoEmail* Progresso = nullptr;
    // There is one flag per stage, so a repeated command, such as one RCPT TO per recipient,
    // reports its stage only once.
    bool Login = false;
    bool InicioEnvio = false;
    bool Destinatarios = false;
    bool Dados = false;
    bool Logout = false;

    // aJa is set before the call, so a progress function that raises still does not report the
    // same stage again.
    void Avisar(TEtapaEmail aEtapa, bool& aJa) {
        if (!aJa) {
            aJa = true;
            if (Progresso && *Progresso) {
                (*Progresso)(aEtapa);
            }
        }
    }
};

// This is a libcurl debug callback. Only CURLINFO_HEADER_OUT, the commands curl sends, is
// examined, and returning 0 lets the transfer go on.
int acompanhar(CURL* /*aCurl*/, curl_infotype aTipo, char* aDados, size_t aTamanho, void* aUsuario) {
    if (aTipo != CURLINFO_HEADER_OUT) {
        return 0;
    }
    auto* a = static_cast<TAcompanhamento*>(aUsuario);
    // At most 9 bytes are copied, which is the length of "MAIL FROM", so the rest of an AUTH line
    // is never copied.
    const QByteArray comando =
        QByteArray(aDados, static_cast<qsizetype>(qMin<size_t>(aTamanho, 9))).toUpper();
    try {
        if (comando.startsWith("AUTH")) {
            a->Avisar(TEtapaEmail::Login, a->Login);
        } else if (comando.startsWith("MAIL FROM")) {
            a->Avisar(TEtapaEmail::InicioEnvio, a->InicioEnvio);
        } else if (comando.startsWith("RCPT TO")) {
            a->Avisar(TEtapaEmail::Destinatarios, a->Destinatarios);
        } else if (comando.startsWith("DATA")) {
            a->Avisar(TEtapaEmail::Dados, a->Dados);
        } else if (comando.startsWith("QUIT")) {
            a->Avisar(TEtapaEmail::Logout, a->Logout);
        }
    } catch (...) {
        // A failing progress display must not break the protocol inside curl.
    }
    return 0;
}

// Accepts printable ASCII plus tab. For example, "Jose" passes and "José" fails.
bool IsAscii(const QString& aTexto) {
    for (const QChar c : aTexto) {
        if (c.unicode() > 126 || (c.unicode() < 32 && c != QLatin1Char('\t'))) {
            return false;
        }
    }
    return true;
}

// "Name <address>" with the name encoded when needed.
QByteArray doEnderecoComNome(const QString& aNome, const QString& aEndereco) {
    const QByteArray endereco = '<' + aEndereco.trimmed().toUtf8() + '>';
    if (aNome.trimmed().isEmpty()) {
        return endereco;
    }
    QByteArray nome = TEnvioEmail::doCodificarCabecalho(aNome.trimmed());
    // An ASCII name is quoted with its backslashes and quotes escaped. For example, Emissor NF-e
    // gives "Emissor NF-e" <address>. A non-ASCII name is left as an encoded word, without quotes.
    if (IsAscii(aNome)) {
        nome = '"' + nome.replace('\\', "\\\\").replace('"', "\\\"") + '"';
    }
    return nome + ' ' + endereco;
}

// Addresses reach curl's envelope and the headers: line breaks or angle
// brackets in them would let the text inject commands or headers.
QString doEnderecoValido(const QString& aEndereco, const QString& aCampo) {
    // The address is returned trimmed, and an empty address raises too.
    const QString e = aEndereco.trimmed();
    if (e.isEmpty() || e.contains(QLatin1Char('\r')) || e.contains(QLatin1Char('\n')) ||
        e.contains(QLatin1Char('<')) || e.contains(QLatin1Char('>'))) {
        throw EKardoException(QStringLiteral("Endereço de e-mail inválido em %1: \"%2\".").arg(aCampo, e));
    }
    return e;
}

QString doTextoErro(const TClienteCurl::TResultado& aResultado, const TServidorSmtp& aServidor) {
    const QString servidor = QStringLiteral("%1:%2").arg(aServidor.Host.trimmed(), aServidor.Porta.trimmed());
    // curl's detail text is preferred, and its generic code description is used when the detail is
    // empty.
    const QString detalhe = aResultado.Detalhe.isEmpty() ? aResultado.Descricao : aResultado.Detalhe;
    switch (static_cast<CURLcode>(aResultado.CodigoCurl)) {
    case CURLE_FAILED_INIT:
        return QStringLiteral("Não foi possível iniciar o envio de e-mail (libcurl).");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Servidor SMTP não encontrado: %1.").arg(aServidor.Host.trimmed());
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Não foi possível conectar ao servidor SMTP %1.").arg(servidor);
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Tempo esgotado aguardando o servidor SMTP %1.").arg(servidor);
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Usuário ou senha recusados pelo servidor SMTP %1 (%2).")
            .arg(servidor, detalhe);
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral(
                   "O servidor SMTP %1 não aceitou TLS (STARTTLS). Verifique as opções SSL/TLS e a "
                   "porta.")
            .arg(servidor);
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("Certificado do servidor SMTP %1 não é confiável (%2).").arg(servidor, detalhe);
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Falha na conexão segura (SSL/TLS) com o servidor SMTP %1. Verifique as opções "
                              "SSL/TLS e a porta (%2).")
            .arg(servidor, detalhe);
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("Não foi possível ler o arquivo de autoridades certificadoras (%1).")
            .arg(aServidor.ArquivoCa);
    case CURLE_READ_ERROR:
    case CURLE_FILE_COULDNT_READ_FILE:
        return QStringLiteral("Não foi possível ler um anexo do e-mail (%1).").arg(detalhe);
    default:
        return QStringLiteral("Falha ao enviar o e-mail pelo servidor SMTP %1: %2").arg(servidor, detalhe);
    }
}

QByteArray doDataRfc2822(const QDateTime& aMomento) {
    // The C locale gives English day and month names whatever the user's locale, and the colons
    // are removed from the zone text.
    return QLocale::c().toString(aMomento, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() +
           aMomento.toString(QStringLiteral("t")).toLatin1().replace(':', "");
}

} // namespace

QByteArray TEnvioEmail::doCodificarCabecalho(const QString& aTexto) {
    // ASCII text passes unchanged. Any other text becomes a UTF-8 Base64 encoded word. For
    // example, "Teste" stays "Teste" and "Configuração" is encoded.
    if (IsAscii(aTexto)) {
        return aTexto.toLatin1();
    }
    return "=?UTF-8?B?" + aTexto.toUtf8().toBase64() + "?=";
}

void TEnvioEmail::doEnviar(const TServidorSmtp& aServidor, const TMensagemEmail& aMensagem,
                           const TProgressoEmail& aProgresso) {
    const auto avisar = [&aProgresso](TEtapaEmail aEtapa) {
        if (aProgresso) {
            aProgresso(aEtapa);
        }
    };
    avisar(TEtapaEmail::Inicio);

    const QString host = aServidor.Host.trimmed();
    // The host goes straight into the URL, so a slash, an at sign or a space is rejected before
    // any connection.
    if (host.isEmpty() || host.contains(QLatin1Char('/')) || host.contains(QLatin1Char('@')) ||
        host.contains(QLatin1Char(' '))) {
        throw EKardoException(QStringLiteral("Servidor SMTP inválido: \"%1\".").arg(host));
    }
    bool portaOk = false;
    // For example, "587" is accepted, while "0", "70000" and "abc" raise.
    const int porta = aServidor.Porta.trimmed().toInt(&portaOk);
    if (!portaOk || porta < 1 || porta > 65535) {
        throw EKardoException(
            QStringLiteral("Porta do servidor SMTP inválida: \"%1\".").arg(aServidor.Porta));
    }
    const QString remetente = doEnderecoValido(aMensagem.RemetenteEndereco, QStringLiteral("remetente"));
    if (aMensagem.Destinatarios.isEmpty()) {
        throw EKardoException(QStringLiteral("Informe o destinatário do e-mail."));
    }

    avisar(TEtapaEmail::Cabecalho);
    TListaCurl envelope;
    QByteArrayList para;
    QByteArrayList copia;
    // Each recipient goes both into curl's envelope list and into the To header. Copies go into
    // the envelope and the Cc header.
    for (const QString& d : aMensagem.Destinatarios) {
        const QString e = doEnderecoValido(d, QStringLiteral("destinatário"));
        envelope.Adicionar('<' + e.toUtf8() + '>');
        para << '<' + e.toUtf8() + '>';
    }
    for (const QString& d : aMensagem.Copias) {
        const QString e = doEnderecoValido(d, QStringLiteral("cópia"));
        envelope.Adicionar('<' + e.toUtf8() + '>');
        copia << '<' + e.toUtf8() + '>';
    }
    TClienteCurl::TPedido pedido;
    QByteArrayList& cabecalhos = pedido.Cabecalhos; // the message's
    cabecalhos << "Date: " + doDataRfc2822(TContextoAplicacao::Agora());
    cabecalhos << "From: " + doEnderecoComNome(aMensagem.RemetenteNome, remetente);
    cabecalhos << "To: " + para.join(", ");
    if (!copia.isEmpty()) {
        cabecalhos << "Cc: " + copia.join(", ");
    }
    if (!aMensagem.ResponderPara.isEmpty()) {
        QByteArrayList responder;
        for (const QString& r : aMensagem.ResponderPara) {
            responder << '<' + doEnderecoValido(r, QStringLiteral("responder para")).toUtf8() + '>';
        }
        cabecalhos << "Reply-To: " + responder.join(", ");
    }
    QString assunto = aMensagem.Assunto;
    // Line breaks in the subject become spaces, so the subject cannot start a new header line.
    assunto.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    cabecalhos << "Subject: " + doCodificarCabecalho(assunto);
    // Each send gets a new random identifier.
    cabecalhos << "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@kardo>";
    cabecalhos << "MIME-Version: 1.0";

    // Missing or unreadable attachments are rejected before any connection. A file that becomes
    // unreadable later still fails inside curl and is reported as an attachment read error.
    for (const TAnexoEmail& anexo : aMensagem.Anexos) {
        const QFileInfo info(anexo.Arquivo);
        if (!info.isFile() || !info.isReadable()) {
            throw EKardoException(QStringLiteral("Anexo não encontrado: %1").arg(anexo.Arquivo));
        }
    }

    pedido.Url = QStringLiteral("%1://%2:%3")
                     .arg(aServidor.SSL ? QStringLiteral("smtps") : QStringLiteral("smtp"), host)
                     .arg(porta);
    const QByteArray usuario = aServidor.Usuario.toUtf8();
    const QByteArray senha = aServidor.Senha.toUtf8();
    const QByteArray remetenteEnvelope = '<' + remetente.toUtf8() + '>';
    const QByteArray texto = aMensagem.Corpo.join(QStringLiteral("\r\n")).toUtf8();
    TMimePtr mime(nullptr, &curl_mime_free);
    // curl_mime_headers is called with ownership 0, so these lists must stay alive, and be freed,
    // here until the send is over.
    std::vector<std::unique_ptr<TListaCurl>> cabecalhosAnexos;
    TAcompanhamento acompanhamento;
    acompanhamento.Progresso = &aProgresso;

    // The SMTP envelope and the MIME body; TLS, CA file, proxy and time-outs come from TClienteCurl.
    pedido.AjustesProtocolo = [&](void* aCurl) {
        CURL* c = aCurl;
        // The MIME handle is created on the handle TClienteCurl passes in, and it is built on
        // every call of this callback.
        mime.reset(curl_mime_init(c));
        curl_mimepart* corpo = curl_mime_addpart(mime.get());
        curl_mime_data(corpo, texto.constData(), static_cast<size_t>(texto.size()));
        curl_mime_type(corpo, aMensagem.HTML ? "text/html; charset=UTF-8" : "text/plain; charset=UTF-8");
        // The body is quoted-printable, and attachments are Base64.
        curl_mime_encoder(corpo, "quoted-printable");
        for (const TAnexoEmail& anexo : aMensagem.Anexos) {
            // An attachment with no name is sent under its file's name.
            const QString nome = anexo.Nome.isEmpty() ? QFileInfo(anexo.Arquivo).fileName() : anexo.Nome;
            curl_mimepart* parte = curl_mime_addpart(mime.get());
            curl_mime_filedata(parte, QFile::encodeName(anexo.Arquivo).constData());
            // Quotes are removed so the quoted filename parameter cannot be closed early.
            const QByteArray nomeCodificado = doCodificarCabecalho(nome).replace('"', "");
            curl_mime_filename(parte, nomeCodificado.constData());
            curl_mime_encoder(parte, "base64");
            auto disposicao = std::make_unique<TListaCurl>();
            disposicao->Adicionar("Content-Disposition: inline; filename=\"" + nomeCodificado + '"');
            curl_mime_headers(parte, disposicao->fLista, 0);
            cabecalhosAnexos.push_back(std::move(disposicao));
        }
        // Closing right after the message makes curl say QUIT inside this call.
        curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
        // STARTTLS is required when asked for: never a silent fall back to clear text.
        curl_easy_setopt(
            c, CURLOPT_USE_SSL,
            static_cast<long>(aServidor.SSL || aServidor.TLS ? CURLUSESSL_ALL : CURLUSESSL_NONE));
        // With no user name curl gets no credentials, and no AUTH command is sent, so the Login
        // stage is never reported.
        if (!usuario.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData());
            curl_easy_setopt(c, CURLOPT_PASSWORD, senha.constData());
        }
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, remetenteEnvelope.constData());
        // The envelope list holds both recipients and copies, so copies are delivered even though
        // only the headers distinguish them.
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, envelope.fLista);
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
        // Verbose mode is required for libcurl to call the debug function that reports the stages.
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &acompanhar);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, &acompanhamento);
    };

    TClienteCurl::TConfiguracao conf;
    conf.Protocolos = {QStringLiteral("smtp"), QStringLiteral("smtps")};
    conf.ArquivoCa = aServidor.ArquivoCa;
    conf.TempoConexaoMs = aServidor.TempoConexaoMs;
    conf.TempoTotalMs = aServidor.TempoTotalMs;
    TClienteCurl cliente(conf);
    // The protocol callback above runs inside Executar. All the locals it captured are still alive
    // at this point.
    const TClienteCurl::TResultado resultado = cliente.Executar(pedido);
    if (!resultado.IsOk()) {
        throw EKardoException(doTextoErro(resultado, aServidor));
    }
    // The Logout stage is reported here in case QUIT was not seen, and its flag prevents reporting
    // it twice.
    acompanhamento.Avisar(TEtapaEmail::Logout, acompanhamento.Logout);
    avisar(TEtapaEmail::Concluido);
}
