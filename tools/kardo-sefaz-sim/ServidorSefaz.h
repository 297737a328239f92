#pragma once

// HTTPS on the loopback: TLS 1.2 or later, a client certificate that chains
// to one of the configured authorities (refused at the handshake otherwise),
// and a small HTTP/1.1 reader in front of the services.

#include "ServicosSefaz.h"

#include <QObject>
#include <QSslConfiguration>
#include <QSslServer>
#include <QString>

namespace kardosim {

// One line on standard output, flushed at once (tests and operators follow it).
void doRegistrar(const QString& aLinha);

class TServidorSefaz : public QObject {
public:
    static constexpr qsizetype kMaxCorpo = 10 * 1024 * 1024;
    static constexpr qsizetype kMaxCabecalho = 64 * 1024;

    TServidorSefaz(TServicosSefaz& aServicos, const QSslConfiguration& aConfiguracao);

    bool Ouvir(quint16 aPorta, QString& aErro);
    quint16 Porta() const { return fServidor.serverPort(); }

private:
    void NovasConexoes();

    TServicosSefaz& fServicos;
    QSslServer fServidor;
};

} // namespace kardosim
