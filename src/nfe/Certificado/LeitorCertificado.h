#pragma once

#include "nfe/Certificado/DadosCertificado.h"

#include <QByteArray>
#include <QString>

// Reading the data of an X.509 certificate the way ICP-Brasil certificates
// carry it: holder name and CNPJ in the CN ("CN=NOME:CNPJ") or the CNPJ/CPF in
// the alternative-name other-names.
class TLeitorCertificado {
public:
    // Everything but Tipo, from the DER. Throws "Certificado Digital não
    // Carregado!" for bytes that are not a certificate.
    static TDadosCertificado doLerDados(const QByteArray& aDER);

    // Text after "CN=" up to the first ":" (else the first ",", else the end).
    static QString doRazaoSocialDoSubject(const QString& aSubject);
    // The 14 characters after the ":" that follows "CN=", digits only, when
    // they make a valid CNPJ or CPF; else "".
    static QString doCNPJDoSubject(const QString& aSubject);
    // Text after "CN=" in the issuer up to "RFB" (else the first ",", else the
    // end), trimmed.
    static QString doCertificadoraDoIssuer(const QString& aIssuer);
};
