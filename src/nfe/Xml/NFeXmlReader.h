#pragma once

#include <QString>
#include <QStringList>

struct TNFe;

class TNFeXmlReader {
public:
    explicit TNFeXmlReader(TNFe& aNFe);
    // Reads an NFe, an nfeProc (NFe + protNFe into procNFe) or an enviNFe's first NFe. On any failure
    // throws EKardoException with a Portuguese message and leaves the bound TNFe unchanged.
    void LerXml(const QString& aXml);

private:
    TNFe& fNFe;
};

// Cuts a text holding several documents (NFe, nfeProc or procNFe one after another); each piece trimmed.
QStringList doSepararDocumentosNFe(const QString& aTexto);
