#pragma once

// Small XML chores of the simulator: cutting elements out of a message as the
// client wrote them (signatures are checked on the original text), reading
// leaf values, building answers as text.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace kardosim {

inline const QString kNsNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
inline const QString kNsSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
inline const QString kNsWsdl = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/");
// Identifies the simulator in every answer: it never passes itself off as the authority.
inline const QString kVerAplic = QStringLiteral("KARDO-SIM-1.0");

struct TTrechoXml {
    qsizetype Inicio = 0;
    qsizetype Fim = 0;
};

// Every element with local name aNome that is not inside another one of the
// same name, as positions in aXml. Stops quietly at the first XML error.
QList<TTrechoXml> doTrechosElemento(const QString& aXml, const QString& aNome);
QString doRecortar(const QString& aXml, const TTrechoXml& aTrecho);
// The same, standing on its own: an element that inherited the NF-e namespace
// gets it declared, as it was in scope when the client signed it.
QString doRecortarDocumento(const QString& aXml, const TTrechoXml& aTrecho);

// Leaf values and attributes of a document, by path of local names.
class TCamposXml {
public:
    static TCamposXml doLer(const QString& aXml);

    // First value whose path ends with aCaminho ("ide/cUF", "infNFe@Id").
    QString Valor(const QString& aCaminho) const;

private:
    QList<QPair<QString, QString>> fValores;
};

QString doEscapar(const QString& aTexto);
// A text fit for xMotivo: one line, Latin-1, no surrounding blanks, 1..255.
QString doTextoMotivo(const QString& aTexto);
// Date-time with the -03:00 offset of the answers.
QString doDataHora(const QDateTime& aMomento);

// The request message inside a SOAP 1.2 envelope posted to aServicoSoap.
struct TMensagemSoap {
    QString Texto; // as sent
    QString Nome;  // local name of its root
};
// false with a Portuguese reason when the body is not a SOAP 1.2 envelope
// holding nfeDadosMsg of that service with one message in it.
bool doLerEnvelope(const QByteArray& aCorpo, const QString& aServicoSoap, TMensagemSoap& aSaida,
                   QString& aErro);

QByteArray doEnvelopeResposta(const QString& aServicoSoap, const QString& aMensagem);
QByteArray doFalhaSoap(const QString& aTexto, bool aCulpaCliente);

} // namespace kardosim
