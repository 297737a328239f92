#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Stages of a send, as the screens show them in their status line.
enum class TEtapaEmail {
    Inicio,        // starting
    Cabecalho,     // building the headers
    Login,         // authenticating
    InicioEnvio,   // MAIL FROM
    Destinatarios, // RCPT TO
    Dados,         // DATA
    Logout,        // QUIT
    Concluido,
};

using TProgressoEmail = std::function<void(TEtapaEmail)>;

// How to reach the SMTP server. SSL = implicit TLS (smtps://); TLS = STARTTLS,
// required (the send fails rather than going on in clear); neither = plain.
// With both, implicit TLS wins. TLS always verifies the server's certificate
// against the system store plus ArquivoCa (PEM) when given.
struct TServidorSmtp {
    QString Host;
    QString Porta; // as stored, text
    QString Usuario;
    QString Senha;
    bool SSL = false;
    bool TLS = false;
    QString ArquivoCa;
    int TempoConexaoMs = 30000;
    int TempoTotalMs = 120000;
};

struct TAnexoEmail {
    QString Arquivo;
    QString Nome; // file name shown to the recipient; empty = the file's own
};

struct TMensagemEmail {
    QString RemetenteEndereco;
    QString RemetenteNome;
    QStringList ResponderPara;
    QStringList Destinatarios;
    QStringList Copias;
    QString Assunto;
    QStringList Corpo; // lines, joined with CR LF
    bool HTML = false;
    QList<TAnexoEmail> Anexos; // sent inline
};

// SMTP mail sender on TClienteCurl (libcurl): sends in the calling thread, reports the
// protocol stages, and raises EKardoException with a Portuguese message on
// any failure (the password never appears in it).
class TEnvioEmail {
public:
    static void doEnviar(const TServidorSmtp& aServidor, const TMensagemEmail& aMensagem,
                         const TProgressoEmail& aProgresso = {});

    // A header text as it goes on the wire: unchanged when plain ASCII,
    // otherwise an RFC 2047 encoded word (UTF-8, Base64).
    static QByteArray doCodificarCabecalho(const QString& aTexto);
};
