#pragma once

#include "nfe/TiposMotor.h"

#include <QDateTime>
#include <QList>
#include <QString>

// What the engine knows about a loaded (or listed) certificate.
struct TDadosCertificado {
    QString NumeroSerie; // upper-case hexadecimal, most significant byte first
    QString ThumbPrint;  // SHA-1 of the DER, upper-case hexadecimal
    QString SubjectName;
    QString IssuerName;
    QString CNPJ; // digits only; a CPF (11 digits) for a personal certificate
    QString RazaoSocial;
    QString Certificadora;
    QDateTime DataVenc;
    QDateTime DataInicioValidade;
    TSSLTipoCertificado Tipo = TSSLTipoCertificado::tpcDesconhecido;
    QString DER64base; // the certificate, DER, Base64 without line breaks
};

using TListaCertificados = QList<TDadosCertificado>;
