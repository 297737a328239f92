#pragma once

#include "nfe/TiposMotor.h"

#include <QByteArray>

// A private key that signs: in memory (PKCS#12) or on a token, where it never
// leaves the device. Both give RSA PKCS#1 v1.5 signatures.
class iChavePrivada {
public:
    virtual ~iChavePrivada() = default;
    // Signature of the digest (aDgst) of aDados, big-endian bytes.
    virtual QByteArray Assinar(const QByteArray& aDados, TSSLDgst aDgst) = 0;
};
