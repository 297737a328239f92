#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A TCP port on 127.0.0.1 that accepts connections (the kernel completes them
// without an accept call) and tells whether anyone connected.
class TOuvinteTcp {
public:
    TOuvinteTcp();
    ~TOuvinteTcp();
    TOuvinteTcp(const TOuvinteTcp&) = delete;
    TOuvinteTcp& operator=(const TOuvinteTcp&) = delete;

    int Porta() const { return fPorta; }
    bool IsConexaoPendente() const;

private:
    int fFd = -1;
    int fPorta = 0;
};

// A port on 127.0.0.1 nobody listens on.
int doPortaFechada();

// HTTPS server on 127.0.0.1 with a throw-away CA (made with the openssl
// command) and a server certificate for IP 127.0.0.1. It answers
// "/sistema/current-date" with the body set by the test, "/status/<n>/..."
// with status n, anything else with 404. Runs /usr/bin/python3.
class TServidorHttpsTeste {
public:
    TServidorHttpsTeste();
    ~TServidorHttpsTeste();
    TServidorHttpsTeste(const TServidorHttpsTeste&) = delete;
    TServidorHttpsTeste& operator=(const TServidorHttpsTeste&) = delete;

    // Empty when running; else why the server could not start.
    const QString& Falha() const { return fFalha; }
    int Porta() const { return fPorta; }
    QString ArquivoCa() const { return fPasta.filePath(QStringLiteral("ca.pem")); }
    void DefinirCorpo(const QByteArray& aCorpo) const;

private:
    bool doExecutar(const QString& aPrograma, const QStringList& aArgumentos);

    QTemporaryDir fPasta;
    QProcess fProcesso;
    int fPorta = 0;
    QString fFalha;
};
