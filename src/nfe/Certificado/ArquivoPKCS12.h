#pragma once

#include "nfe/Certificado/ChavePrivada.h"

#include <QByteArray>
#include <QString>

#include <memory>

// A certificate with the key that signs for it.
struct TCertificadoComChave {
    QByteArray DER;
    std::shared_ptr<iChavePrivada> Chave;
    // Token keys only: RFC 7512 address of the private key (no PIN in it),
    // for transports that reach the key through a PKCS#11 engine.
    QString URIPKCS11;
};

// Opens PKCS#12 (PFX) bytes, old encryptions (RC2-40, 3DES) included. The
// result is the first certificate of the file whose private key is there.
// Throws with the texts operators know from the Windows import.
TCertificadoComChave doCarregarPKCS12(const QByteArray& aPFX, const QString& aSenha);
