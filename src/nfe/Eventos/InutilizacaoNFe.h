#pragma once

// Voiding of a range of NF-e numbers: the request (inutNFe), its answer
// (retInutNFe) and the processed file (ProcInutNFe) read back.

#include "nfe/Modelo/NFe.h"
#include "nfe/TiposMotor.h"

#include <QDateTime>
#include <QString>

class TConfiguracoesNFe;

struct TRetInutNFe {
    QString versao;
    QString Id;
    int tpAmb = 0;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    int ano = 0;
    QString CNPJ;
    QString CPF;
    int mod = 0;
    int serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    QDateTime dhRecbto;
    QString nProt;
    QString xJust;
};

class TinutNFe {
public:
    TMotorTipoAmbiente tpAmb = TMotorTipoAmbiente::taHomologacao;
    int cUF = 0;
    int ano = 0;  // four digits (2025) or two (25)
    QString CNPJ; // or, in Mato Grosso (cUF 51), an 11-digit CPF
    int modelo = 55;
    int serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    QString xJust;
    QString Versao = QStringLiteral("4.00");
    TSignature signature;
    TRetInutNFe RetInutNFe; // filled by LerXMLFromString of a ProcInutNFe

    // "ID" + cUF + year (2) + CNPJ (14, "000" + CPF in cUF 51) + model + series (3)
    // + first and last numbers (9 each): 43 characters.
    QString IDInutilizacao() const;
    // The unsigned inutNFe, one line; ano written with two digits.
    QString GerarXML(const TConfiguracoesNFe& aConf) const;

    // Reads a stored ProcInutNFe (or a lone inutNFe) back. Raises EKardoException
    // for a text that is neither.
    void LerXMLFromString(const QString& aXml);
};

TRetInutNFe doLerRetInutNFe(const QString& aXml);
