#pragma once

#include <QByteArray>
#include <QString>

// The few HTTP(S) exchanges of the application shell, on TClienteCurl: TLS is
// always verified (certificate chain and host name), version 1.2 or later,
// against the system CA store plus an optional extra CA file (PEM) for
// installations behind their own certification authority.
class TClienteHttp {
public:
    struct TResultado {
        int CodigoCurl = 0;           // CURLcode; 0 = exchange completed
        bool ErroCertificado = false; // the server's certificate was not trusted
        bool ErroArquivoCa = false;   // the extra CA file could not be loaded
        QString Erro;                 // Portuguese description when CodigoCurl != 0
        long Status = 0;              // HTTP status
        QByteArray Corpo;
    };

    // Connects to the host of `aUrl` (http or https; for https the TLS
    // handshake too) and disconnects. Never raises.
    static bool IsConectavel(const QString& aUrl, const QString& aArquivoCa, int aTempoLimiteMs);

    // GET over HTTPS only. Failures come back in the result, never raised.
    static TResultado doGetHttps(const QString& aUrl, const QString& aArquivoCa, int aTempoConexaoMs,
                                 int aTempoTotalMs);
};
