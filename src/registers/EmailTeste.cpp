/*
 * Runs the issuer register's mail-server test without the screen. doVerificar checks the internet
 * connection and the required fields in order and raises the first failure. doEnviar then builds
 * the SMTP server and an HTML test message and passes stage texts to the status callback. It hands
 * both to an injected sender or to TEnvioEmail::doEnviar. doRemetente picks the sender address,
 * and TextoEtapa supplies the status-line text for each stage.
 */
#include "registers/EmailTeste.h"

#include "core/Erro.h"
#include "core/HelperSystem.h"
#include "core/Implantacao.h"

void TEmailTeste::doVerificar(const TDados& aDados, const TInternet& aInternet) {
    // An injected probe replaces the system one, which lets tests run without network access.
    const bool internet =
        aInternet ? aInternet() : THelperSystem::IsPossuiInternet(TImplantacao::EnderecoTesteInternet());
    // The connection is checked first, so with no internet the missing fields are not reported.
    if (!internet) {
        throw EKardoException(QStringLiteral("Não existe Conexão com a Internet !"));
    }
    if (aDados.Servidor.trimmed().isEmpty()) {
        throw EKardoException(QStringLiteral("Informe o endereço do servidor SMTP !"));
    }
    if (aDados.Usuario.trimmed().isEmpty()) {
        throw EKardoException(QStringLiteral("Informe o usuário da conta de e-mail!"));
    }
    // The password is checked and sent untrimmed, so a password made of spaces passes unchanged.
    if (aDados.Senha.isEmpty()) {
        throw EKardoException(QStringLiteral("Informe a senha da conta de e-mail!"));
    }
    if (aDados.Porta.trimmed().isEmpty()) {
        throw EKardoException(QStringLiteral("Informe a porta do servidor SMTP!"));
    }
    if (aDados.EmailTeste.trimmed().isEmpty()) {
        throw EKardoException(QStringLiteral("Informe a e-mail de teste !"));
    }
}

QString TEmailTeste::doRemetente(const QString& aServidor, const QString& aUsuario) {
    const QString relay = TImplantacao::SmtpHost().trimmed();
    // Both sides are trimmed and compared without regard to case, and an empty relay never
    // matches. For example, server " SMTP.Relay " against relay "smtp.relay" uses the deployment's
    // sender address instead of the user name.
    if (!relay.isEmpty() && aServidor.trimmed().compare(relay, Qt::CaseInsensitive) == 0) {
        return TImplantacao::SmtpRemetente().trimmed();
    }
    return aUsuario.trimmed();
}

QString TEmailTeste::TextoEtapa(TEtapaEmail aEtapa) {
    switch (aEtapa) {
    case TEtapaEmail::Inicio:
        return QStringLiteral("Iniciando processo de envio ...");
    case TEtapaEmail::Cabecalho:
        return QStringLiteral("Configurando o cabeçalho do e-mail ...");
    case TEtapaEmail::Login:
        return QStringLiteral("Logando no servidor de e-mail ...");
    case TEtapaEmail::InicioEnvio:
        return QStringLiteral("Iniciando os envios ...");
    case TEtapaEmail::Destinatarios:
        return QStringLiteral("Processando lista de destinatários ...");
    case TEtapaEmail::Dados:
        return QStringLiteral("Enviando dados ...");
    case TEtapaEmail::Logout:
        return QStringLiteral("Fazendo Logout no servidor de e-mail ...");
    case TEtapaEmail::Concluido:
        return QStringLiteral("Enviado com sucesso!");
    }
    // Reached only for a value outside the listed stages. The progress wrapper in doEnviar skips
    // empty texts.
    return {};
}

void TEmailTeste::doEnviar(const TDados& aDados, const TStatus& aStatus, const TInternet& aInternet,
                           const TEnviador& aEnviador) {
    doVerificar(aDados, aInternet);

    TServidorSmtp servidor;
    servidor.Host = aDados.Servidor.trimmed();
    servidor.Porta = aDados.Porta.trimmed();
    servidor.Usuario = aDados.Usuario.trimmed();
    servidor.Senha = aDados.Senha;
    servidor.SSL = aDados.SSL;
    servidor.TLS = aDados.TLS;
    servidor.ArquivoCa = TImplantacao::ArquivoCertificadosConfiaveis();

    TMensagemEmail mensagem;
    // The sender is chosen from the trimmed host and user name, the same values used to log in.
    mensagem.RemetenteEndereco = doRemetente(servidor.Host, servidor.Usuario);
    mensagem.RemetenteNome = NomeRemetente;
    // The message goes to the single test address, with no copies or reply-to.
    mensagem.Destinatarios = {aDados.EmailTeste.trimmed()};
    mensagem.Assunto = Assunto;
    mensagem.Corpo = {Corpo};
    mensagem.HTML = true;

    // progresso captures aStatus by reference, so it is only usable while this call runs.
    const TProgressoEmail progresso = [&aStatus](TEtapaEmail aEtapa) {
        const QString texto = TextoEtapa(aEtapa);
        if (aStatus && !texto.isEmpty()) {
            aStatus(texto);
        }
    };
    // An injected sender receives the same server, message and progress as the default one.
    if (aEnviador) {
        aEnviador(servidor, mensagem, progresso);
    } else {
        TEnvioEmail::doEnviar(servidor, mensagem, progresso);
    }
}
