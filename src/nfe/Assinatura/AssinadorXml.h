#pragma once

#include "nfe/TiposMotor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Enveloped XML signature of NF-e documents, events and voiding requests:
// inclusive Canonical XML 1.0 of the signed element (with the namespaces in
// scope), enveloped-signature + C14N transforms, RSA PKCS#1 v1.5. The key is
// whatever signs the bytes handed to aAssinar (memory key or token), which is
// why this small signer exists next to xmlsec (xmlsec cannot sign on a token).
class TAssinadorXml {
public:
    // Signs aDados (the canonical SignedInfo) with the digest given.
    using TFuncaoAssinar = std::function<QByteArray(const QByteArray& aDados, TSSLDgst aDgst)>;

    // Signs every aDocElement of the text (the root, or each one below it, as
    // the "evento" elements of an "envEvento"): its aSignedElement child is
    // referenced by its Id and the Signature becomes aDocElement's last child,
    // replacing an old one. With aIds, only the signed elements with those
    // Ids are signed. aCertificadoBase64 is the DER of the certificate.
    // Returns the signed text without line breaks, with the input's UTF-8
    // declaration when it had one.
    static QString doAssinar(const QString& aXml, const QString& aDocElement, const QString& aSignedElement,
                             const QStringList& aIds, TSSLDgst aDgst, const QString& aCertificadoBase64,
                             const TFuncaoAssinar& aAssinar);
    // The same over UTF-8 bytes.
    static QByteArray doAssinarUtf8(const QByteArray& aXml, const QByteArray& aDocElement,
                                    const QByteArray& aSignedElement, const QStringList& aIds, TSSLDgst aDgst,
                                    const QString& aCertificadoBase64, const TFuncaoAssinar& aAssinar);

    // The SignatureMethod and DigestMethod algorithm URIs written for aDgst (SHA-1
    // for a digest this signer does not use).
    static QString doAlgoritmoAssinatura(TSSLDgst aDgst);
    static QString doAlgoritmoDigest(TSSLDgst aDgst);

    // Checks every Signature whose reference is an aSignedElement (any element
    // when empty): the digest of the canonical element against DigestValue,
    // and SignatureValue over the canonical SignedInfo with the public key of
    // X509Certificate. false with aErro saying what failed.
    static bool doVerificarAssinatura(const QString& aXml, const QString& aSignedElement, QString& aErro);
    static bool doVerificarAssinaturaUtf8(const QByteArray& aXml, const QByteArray& aSignedElement,
                                          QString& aErro);
};
