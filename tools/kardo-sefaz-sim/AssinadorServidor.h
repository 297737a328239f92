#pragma once

// Signs the documents the simulator makes up itself (the cancellation event of
// a scenario's "cancelled" key) with its own TLS certificate and key, so they
// are well-formed signed XML without ever using a client's key.

#include <QByteArray>
#include <QString>

#include <memory>

namespace kardosim {

class TAssinadorServidor {
public:
    // PEM certificate and unencrypted PEM private key; raises EKardoException.
    TAssinadorServidor(const QByteArray& aCertificadoPem, const QByteArray& aChavePem);
    ~TAssinadorServidor();
    TAssinadorServidor(const TAssinadorServidor&) = delete;
    TAssinadorServidor& operator=(const TAssinadorServidor&) = delete;

    QString Assinar(const QString& aXml, const QString& aDocElement, const QString& aSignedElement) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> fImpl;
};

} // namespace kardosim
