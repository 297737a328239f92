#pragma once

#include "registers/EnvioEmail.h"

#include <QString>

#include <functional>

// "TESTAR SERVIDOR DE E-MAIL" of the issuer register, without the screen.
class TEmailTeste {
public:
    // What the screen's mail tab holds.
    struct TDados {
        QString Servidor;
        QString Porta;
        QString Usuario;
        QString Senha;
        bool SSL = false;
        bool TLS = false;
        QString EmailTeste;
    };

    using TStatus = std::function<void(const QString&)>;
    using TInternet = std::function<bool()>;
    using TEnviador =
        std::function<void(const TServidorSmtp&, const TMensagemEmail&, const TProgressoEmail&)>;

    static inline const QString TituloSucesso = QStringLiteral("MENSAGEM");
    static inline const QString MensagemSucesso = QStringLiteral("E-mail enviado com sucesso!");
    static inline const QString Assunto = QStringLiteral("Teste configuração de E-mail NF-e");
    static inline const QString Corpo = QStringLiteral("<h1>Mensagem de Teste enviada pelo Sistema</h1>");
    static inline const QString NomeRemetente = QStringLiteral("Emissor NF-e");

    // The checks, in order, before any network access; the first failing one
    // raises its message. aInternet: the probe (default: the program's
    // internet probe with the deployment's address).
    static void doVerificar(const TDados& aDados, const TInternet& aInternet = {});

    // The sender address: the user name, or the deployment's default sender
    // when the server is the default relay host.
    static QString doRemetente(const QString& aServidor, const QString& aUsuario);

    // The status-line text of a stage; empty for stages that leave it unchanged.
    static QString TextoEtapa(TEtapaEmail aEtapa);

    // The checks, then the HTML test message; the stages' texts go to aStatus,
    // ending with "Enviado com sucesso!". Errors raise. aEnviador replaces the
    // SMTP sender (default TEnvioEmail::doEnviar, deployment CA file trusted).
    static void doEnviar(const TDados& aDados, const TStatus& aStatus, const TInternet& aInternet = {},
                         const TEnviador& aEnviador = {});
};
