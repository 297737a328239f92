/*
 * Serves HTTP/1.1 on top of the TLS server. Each accepted socket gets a TConexaoHttp, which
 * buffers incoming bytes, takes one header block and one Content-Length body at a time, and passes
 * the body to TServicosSefaz::Atender for the service whose path matches. Atender returns a
 * TRespostaSefaz, and the connection applies its delay, HTTP status or dropped connection. While a
 * delayed answer waits, later requests stay in the buffer, so pipelined requests are answered in
 * arrival order. Malformed requests get a plain-text answer, and the connection then closes after
 * a short drain. Every request and answer is logged through doRegistrar.
 */
#include "ServidorSefaz.h"

#include "XmlSimulador.h"
#include "core/Erro.h"

#include <QDateTime>
#include <QHash>
#include <QSslSocket>
#include <QTimer>

#include <cstdio>

namespace kardosim {

void doRegistrar(const QString& aLinha) {
    // The timestamp comes from doDataHora, so log lines carry the same -03:00 time as the SOAP
    // answers, not the machine's local zone.
    const QByteArray linha = (QStringLiteral("[%1] ").arg(doDataHora(QDateTime::currentDateTimeUtc())) +
                              aLinha + QLatin1Char('\n'))
                                 .toUtf8();
    std::fwrite(linha.constData(), 1, static_cast<std::size_t>(linha.size()), stdout);
    // The explicit flush lets a reader on a pipe see each line at once instead of when the stdio
    // buffer fills.
    std::fflush(stdout);
}

namespace {

QString razao(int aStatus) {
    switch (aStatus) {
    case 200:
        return QStringLiteral("OK");
    case 400:
        return QStringLiteral("Bad Request");
    case 403:
        return QStringLiteral("Forbidden");
    case 404:
        return QStringLiteral("Not Found");
    case 405:
        return QStringLiteral("Method Not Allowed");
    case 411:
        return QStringLiteral("Length Required");
    case 413:
        return QStringLiteral("Payload Too Large");
    case 431:
        return QStringLiteral("Request Header Fields Too Large");
    case 500:
        return QStringLiteral("Internal Server Error");
    case 501:
        return QStringLiteral("Not Implemented");
    case 502:
        return QStringLiteral("Bad Gateway");
    case 503:
        return QStringLiteral("Service Unavailable");
    case 504:
        return QStringLiteral("Gateway Timeout");
    default:
        // Any code missing from the table still yields a valid status line, for example "HTTP/1.1
        // 418 Status".
        return QStringLiteral("Status");
    }
}

const QByteArray kTipoSoap = "application/soap+xml; charset=utf-8";
const QByteArray kTipoTexto = "text/plain; charset=utf-8";

// One client connection: requests are answered in order, one at a time.
class TConexaoHttp : public QObject {
public:
    // The socket is the QObject parent, so this object dies with the socket when deleteLater runs
    // after the disconnect.
    TConexaoHttp(QSslSocket* aSocket, TServicosSefaz& aServicos)
        : QObject(aSocket), fSocket(aSocket), fServicos(aServicos),
          fOrigem(QStringLiteral("%1:%2").arg(aSocket->peerAddress().toString()).arg(aSocket->peerPort())) {
        fOcioso.setSingleShot(true);
        fOcioso.setInterval(120000);
        // The single-shot timer is restarted on every read, so it fires only after 120 s with no
        // incoming data and then drops the socket.
        connect(&fOcioso, &QTimer::timeout, this, [this] { fSocket->abort(); });
        connect(aSocket, &QSslSocket::readyRead, this, [this] { Ler(); });
        connect(aSocket, &QSslSocket::disconnected, aSocket, &QObject::deleteLater);
        fOcioso.start();
        // Bytes that arrived before readyRead was connected would otherwise sit unread until the
        // next packet.
        Ler();
    }

private:
    struct TRequisicao {
        QByteArray Metodo;
        QString Caminho;
        bool ManterConexao = true;
        // -1 means no Content-Length header was seen. Processar treats that as an empty body, and
        // Tratar answers 411 for it.
        qsizetype Tamanho = -1;
    };

    void Ler() {
        // After Falhar, incoming data is read and discarded so the peer does not get a reset
        // before it reads the error answer.
        if (fDescartando) {
            fSocket->readAll();
            return;
        }
        fBuffer += fSocket->readAll();
        fOcioso.start();
        Processar();
    }

    void Processar() {
        // fOcupado blocks processing while a delayed answer or a refusal is pending. The loop goes
        // on so that several pipelined requests already in the buffer are each handled in one
        // call.
        while (!fOcupado && fSocket->state() == QAbstractSocket::ConnectedState) {
            if (!fCabecalhoLido) {
                const qsizetype fim = fBuffer.indexOf("\r\n\r\n");
                if (fim < 0) {
                    // The 64 KiB limit applies only while no terminator has been found, so a large
                    // but complete header block is still accepted.
                    if (fBuffer.size() > TServidorSefaz::kMaxCabecalho) {
                        Falhar(431, QStringLiteral("Cabeçalho HTTP grande demais."));
                    }
                    return;
                }
                if (!LerCabecalho(fBuffer.left(fim))) {
                    return;
                }
                // Drops the header and its blank-line terminator (4 bytes). The body then begins
                // at offset 0 of the buffer.
                fBuffer.remove(0, fim + 4);
                fCabecalhoLido = true;
            }
            // A request without Content-Length is handled as one with a 0-byte body, so parsing
            // can move on to the next request.
            const qsizetype tamanho = qMax<qsizetype>(fRequisicao.Tamanho, 0);
            if (fBuffer.size() < tamanho) {
                return;
            }
            const QByteArray corpo = fBuffer.left(tamanho);
            fBuffer.remove(0, tamanho);
            fCabecalhoLido = false;
            Tratar(corpo);
        }
    }

    bool LerCabecalho(const QByteArray& aCabecalho) {
        // Lines are split on LF only. The trimming below removes each CR, so CRLF and bare LF both
        // parse.
        const QList<QByteArray> linhas = aCabecalho.split('\n');
        const QList<QByteArray> partes = linhas.first().trimmed().split(' ');
        // The request line must be exactly three space-separated tokens. For example, "POST
        // /ws/NFeStatusServico4 HTTP/1.1" passes, while "POST  /x HTTP/1.1" (two spaces) yields
        // four tokens and gets 400.
        if (partes.size() != 3 || !partes[2].startsWith("HTTP/1.")) {
            Falhar(400, QStringLiteral("Linha de requisição HTTP inválida."));
            return false;
        }
        fRequisicao = {};
        fRequisicao.Metodo = partes[0];
        // Drops the query string. "/ws/NFeStatusServico4?wsdl" becomes "/ws/NFeStatusServico4" for
        // the path lookup.
        fRequisicao.Caminho = QString::fromUtf8(partes[1]).section(QLatin1Char('?'), 0, 0);
        QHash<QByteArray, QByteArray> campos;
        for (qsizetype i = 1; i < linhas.size(); ++i) {
            const qsizetype doisPontos = linhas[i].indexOf(':');
            // A colon at position 0 means an empty header name, so it is rejected like a line with
            // no colon.
            if (doisPontos <= 0) {
                Falhar(400, QStringLiteral("Cabeçalho HTTP inválido."));
                return false;
            }
            // Names are lowercased for case-insensitive lookup. A repeated header replaces the
            // earlier value.
            campos.insert(linhas[i].left(doisPontos).trimmed().toLower(),
                          linhas[i].mid(doisPontos + 1).trimmed());
        }
        const QByteArray conexao = campos.value("connection").toLower();
        // HTTP/1.1 keeps the connection open unless the client sends "close". HTTP/1.0 keeps it
        // open only with an explicit "keep-alive".
        fRequisicao.ManterConexao = partes[2] == "HTTP/1.1" ? conexao != "close" : conexao == "keep-alive";
        if (campos.contains("transfer-encoding")) {
            // Chunked bodies are refused because Processar can only split requests by
            // Content-Length.
            Falhar(501, QStringLiteral("Transfer-Encoding não suportado: envie o corpo com Content-Length."));
            return false;
        }
        if (campos.contains("content-length")) {
            bool ok = false;
            fRequisicao.Tamanho = campos.value("content-length").toLongLong(&ok);
            if (!ok || fRequisicao.Tamanho < 0) {
                Falhar(400, QStringLiteral("Content-Length inválido."));
                return false;
            }
            if (fRequisicao.Tamanho > TServidorSefaz::kMaxCorpo) {
                Falhar(
                    413,
                    QStringLiteral("Corpo da requisição maior que %1 bytes.").arg(TServidorSefaz::kMaxCorpo));
                return false;
            }
        }
        // The interim 100 answer is sent only while the announced body is not yet fully buffered,
        // so the client does not wait for a go-ahead it no longer needs.
        if (campos.value("expect").toLower() == "100-continue" && fBuffer.size() < fRequisicao.Tamanho) {
            fSocket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        return true;
    }

    void Tratar(const QByteArray& aCorpo) {
        // The checks run in the order path, method, length. A GET to an unknown path gets 404, not
        // 405, and a POST to a known path without Content-Length gets 411.
        const TServicoSefaz* servico = doServicoDoCaminho(fRequisicao.Caminho);
        if (servico == nullptr) {
            Escrever(
                404, kTipoTexto,
                QStringLiteral("Caminho desconhecido: %1. O simulador atende em /ws/NFeAutorizacao4, "
                               "/ws/NFeRetAutorizacao4, /ws/NFeConsultaProtocolo4, /ws/NFeStatusServico4, "
                               "/ws/NFeInutilizacao4 e /ws/NFeRecepcaoEvento4.\n")
                    .arg(fRequisicao.Caminho)
                    .toUtf8(),
                {}, !fRequisicao.ManterConexao);
            return;
        }
        if (fRequisicao.Metodo != "POST") {
            Escrever(405, kTipoTexto,
                     QStringLiteral("Método %1 não permitido: os serviços aceitam somente POST.\n")
                         .arg(QString::fromLatin1(fRequisicao.Metodo))
                         .toUtf8(),
                     "Allow: POST\r\n", !fRequisicao.ManterConexao);
            return;
        }
        if (fRequisicao.Tamanho < 0) {
            Falhar(411, QStringLiteral("Falta o Content-Length da requisição."));
            return;
        }
        doRegistrar(QStringLiteral("pedido %1 %2 de %3").arg(servico->Nome, servico->Caminho, fOrigem));
        TRespostaSefaz resposta;
        try {
            // An exception from the services becomes a SOAP Receiver fault with HTTP 500. The
            // connection stays usable for the next request.
            resposta = fServicos.Atender(*servico, aCorpo);
        } catch (const std::exception& e) {
            resposta.Http = 500;
            resposta.Corpo =
                doFalhaSoap(QStringLiteral("Falha interna do simulador: ") + doMensagemDe(e), false);
            resposta.Resumo = QStringLiteral("falha interna: ") + doMensagemDe(e);
        }
        doRegistrar(QStringLiteral("resposta %1 %2").arg(servico->Nome, resposta.Resumo));
        const bool fechar = !fRequisicao.ManterConexao;
        // The answer is captured by value, because the delayed timer lambda runs after this stack
        // frame is gone.
        auto concluir = [this, resposta, fechar] {
            // The scenario asked for a transport fault, so the socket is aborted with no HTTP
            // answer at all.
            if (resposta.Derrubar) {
                fSocket->abort();
                return;
            }
            Escrever(resposta.Http, kTipoSoap, resposta.Corpo, {}, fechar);
        };
        if (resposta.AtrasoMs <= 0) {
            concluir();
            return;
        }
        // A busy connection stops its idle timer so that a scenario delay longer than 120 s does
        // not abort it.
        fOcupado = true;
        fOcioso.stop();
        // Using `this` as the timer context cancels the callback if the connection is destroyed
        // first.
        QTimer::singleShot(resposta.AtrasoMs, this, [this, concluir] {
            fOcupado = false;
            fOcioso.start();
            concluir();
            // Resumes processing of any requests that arrived during the delay.
            Processar();
        });
    }

    void Escrever(int aStatus, const QByteArray& aTipo, const QByteArray& aCorpo, const QByteArray& aExtras,
                  bool aFechar) {
        // Content-Length always comes from the actual body size. While discarding, the header says
        // "close" even though aFechar is false.
        const QByteArray r = "HTTP/1.1 " + QByteArray::number(aStatus) + ' ' + razao(aStatus).toLatin1() +
                             "\r\n" + "Content-Type: " + aTipo +
                             "\r\nContent-Length: " + QByteArray::number(aCorpo.size()) +
                             "\r\nConnection: " + (aFechar || fDescartando ? "close" : "keep-alive") +
                             "\r\n" + aExtras + "\r\n" + aCorpo;
        fSocket->write(r);
        if (aFechar) {
            // Closes gracefully, so the written data is flushed before the TLS session ends.
            fSocket->disconnectFromHost();
        }
    }

    // A request the reader cannot go on from: answer and close. What the client is
    // still sending is read and dropped for a moment, so that closing with unread
    // data does not reset the connection before the answer is read.
    void Falhar(int aStatus, const QString& aTexto) {
        doRegistrar(
            QStringLiteral("requisição recusada de %1: HTTP %2 %3").arg(fOrigem).arg(aStatus).arg(aTexto));
        fBuffer.clear();
        // fOcupado is never cleared after a refusal, so Processar handles nothing more on this
        // connection.
        fOcupado = true;
        fDescartando = true;
        Escrever(aStatus, kTipoTexto, (aTexto + QLatin1Char('\n')).toUtf8(), {}, false);
        // Closes after a 2-second drain. Until then, Ler discards whatever the client sends.
        QTimer::singleShot(2000, this, [this] { fSocket->disconnectFromHost(); });
    }

    QSslSocket* fSocket;
    TServicosSefaz& fServicos;
    QString fOrigem;
    QByteArray fBuffer;
    TRequisicao fRequisicao;
    bool fCabecalhoLido = false;
    bool fOcupado = false;
    bool fDescartando = false;
    QTimer fOcioso;
};

} // namespace

TServidorSefaz::TServidorSefaz(TServicosSefaz& aServicos, const QSslConfiguration& aConfiguracao)
    : fServicos(aServicos) {
    fServidor.setSslConfiguration(aConfiguracao);
    // A client that does not finish the TLS handshake within 15 s is dropped.
    fServidor.setHandshakeTimeout(15000);
    connect(&fServidor, &QSslServer::pendingConnectionAvailable, this, [this] { NovasConexoes(); });
    // Handshake errors, such as a client certificate that does not chain to the configured
    // authorities, are reported on stderr and not in the request log on stdout.
    connect(&fServidor, &QSslServer::sslErrors, this,
            [](QSslSocket* aSocket, const QList<QSslError>& aErros) {
                QStringList textos;
                for (const QSslError& e : aErros) {
                    textos << e.errorString();
                }
                std::fprintf(stderr, "kardo-sefaz-sim: conexão TLS recusada de %s: %s\n",
                             qPrintable(aSocket->peerAddress().toString()),
                             qPrintable(textos.join(QStringLiteral("; "))));
            });
    connect(
        &fServidor, &QSslServer::errorOccurred, this, [](QSslSocket* aSocket, QAbstractSocket::SocketError) {
            std::fprintf(stderr, "kardo-sefaz-sim: falha na conexão TLS de %s: %s\n",
                         qPrintable(aSocket->peerAddress().toString()), qPrintable(aSocket->errorString()));
        });
}

bool TServidorSefaz::Ouvir(quint16 aPorta, QString& aErro) {
    // Binds only 127.0.0.1. With port 0 the system picks a free port, which Porta() reports
    // afterwards.
    if (!fServidor.listen(QHostAddress::LocalHost, aPorta)) {
        aErro = fServidor.errorString();
        return false;
    }
    return true;
}

void TServidorSefaz::NovasConexoes() {
    while (fServidor.hasPendingConnections()) {
        // Drains every connection that is ready in one call. A connection that is not a QSslSocket
        // is skipped.
        auto* socket = qobject_cast<QSslSocket*>(fServidor.nextPendingConnection());
        if (socket != nullptr) {
            // There is no owning pointer here: the object is parented to the socket and is deleted
            // along with it.
            new TConexaoHttp(socket, fServicos);
        }
    }
}

} // namespace kardosim
