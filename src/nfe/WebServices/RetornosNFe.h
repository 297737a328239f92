#pragma once

// The answers of the NF-e web services, read from the extracted answer message.
// Readers look elements up by name (not by position), so an answer that adds or
// reorders optional elements still reads; a text that is not XML raises
// EKardoException.

#include <QDateTime>
#include <QList>
#include <QString>

struct TProtNFeRet {
    QString Id;
    int tpAmb = 0;
    QString verAplic;
    QString chNFe;
    QDateTime dhRecbto;
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    QString cMsg;
    QString xMsg;
    QString XMLprotNFe; // the protNFe element as received
};

struct TRetConsStatServ {
    QString versao;
    int tpAmb = 0;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QDateTime dhRecbto;
    int TMed = 0;
    QDateTime dhRetorno;
    QString xObs;
};

// retEnviNFe (asynchronous: infRec; synchronous: protNFe) and retConsReciNFe.
struct TRetLoteNFe {
    QString versao;
    int tpAmb = 0;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QDateTime dhRecbto;
    QString nRec;
    int tMed = 0;
    QString cMsg;
    QString xMsg;
    QList<TProtNFeRet> ProtDFe;
};

struct TRetCancNFe {
    QString nProt;
    QDateTime dhRecbto;
    int cStat = 0;
    QString xMotivo;
};

struct TProcEventoNFeRet {
    QString Id; // infEvento Id ("ID" + type + key + sequence)
    QString tpEvento;
    int nSeqEvento = 0;
    QString descEvento;
    int cStat = 0; // retEvento
    QString xMotivo;
    QString nProt;
    QDateTime dhRegEvento;
    QString XML; // the procEventoNFe element as received
};

struct TRetConsSitNFe {
    QString versao;
    int tpAmb = 0;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QDateTime dhRecbto;
    QString chNFe;
    QString nRec;
    bool TemProtocolo = false;
    TProtNFeRet protNFe;
    bool TemCancelamento = false;
    TRetCancNFe retCancNFe;
    QList<TProcEventoNFeRet> procEventoNFe;
};

TRetConsStatServ doLerRetConsStatServ(const QString& aXml);
TRetLoteNFe doLerRetLoteNFe(const QString& aXml);
TRetConsSitNFe doLerRetConsSitNFe(const QString& aXml);

// Raw text of each element with that local name (any prefix), in document order.
QStringList doElementosXml(const QString& aXml, const QString& aNome);
// Content of the first element with that local name (any prefix); null when there is none
// or it is not closed.
QString doConteudoElemento(const QString& aXml, const QString& aNome);
