#pragma once

// Small text helpers of the event and voiding messages.

#include <QString>

inline const QString kNamespaceNFeEventos = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// Digits and upper-case letters only (keys, CNPJ, protocols; the CNPJ may carry letters).
inline QString doSomenteAlfanumericos(const QString& aTexto) {
    QString r;
    for (const QChar c : aTexto) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            r.append(c);
        } else if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            r.append(c.toUpper());
        }
    }
    return r;
}

// The characters XML text cannot hold as they are.
inline QString doEscaparXml(const QString& aTexto) {
    QString r = aTexto;
    r.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    r.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    r.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return r;
}
