#pragma once

#include <QByteArray>
#include <QString>

// Protection of secret settings values (database password, relay key) at rest:
// AES-256-GCM with a key bound to this machine. A protected value is text,
// "KARDO-AES1:" followed by Base64 of nonce, cipher text and tag, so it fits
// in a settings file line. Secrets kept in the shared database use the
// installation key instead (TChaveInstalacao), which every workstation has.
class TProtecaoSegredo {
public:
    static QString Prefixo();

    static bool IsProtegido(const QString& aValor);

    // Empty text stays empty.
    static QString doProteger(const QString& aTexto);

    // A value without the prefix is returned unchanged (plain values written
    // by earlier versions). A protected value that does not open on this
    // machine raises an error: it is never returned as if it were the secret.
    static QString doDesproteger(const QString& aValor);

    // The machine identity the key is derived from (default /etc/machine-id).
    // An empty value returns to the default; used by tests.
    static void DefinirIdentidadeMaquina(const QByteArray& aIdentidade);
};
