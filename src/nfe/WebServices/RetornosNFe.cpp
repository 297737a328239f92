/*
 * Turns the text of web service answers into the plain structs declared alongside. Each reader
 * parses the whole text once into a TDocumentoXml and copies named children of the root, or of a
 * nested info element, into fields through the leitorxml helpers. Protocol and event entries also
 * keep their own raw text. That text is cut from the original string by doElementosXml, which
 * scans with a regular expression rather than the parsed tree. The raw texts are paired with
 * parsed nodes by position, so both scans must meet the same elements in the same order.
 */
#include "nfe/WebServices/RetornosNFe.h"

#include "nfe/Xml/LeitorXml.h"

#include <QRegularExpression>

using namespace leitorxml;

namespace {

// Fields come from the infProt child of aProt, with Id as its attribute. aXml is stored untouched
// as the element's raw text.
TProtNFeRet doLerProt(const TDocumentoXml& aDoc, const TNoXml* aProt, const QString& aXml) {
    TProtNFeRet p;
    const TNoXml* inf = aDoc.Filho(aProt, "infProt");
    p.Id = aDoc.Atributo(inf, "Id");
    p.tpAmb = doInteiro(aDoc, inf, "tpAmb");
    p.verAplic = doTexto(aDoc, inf, "verAplic");
    p.chNFe = doTexto(aDoc, inf, "chNFe");
    p.dhRecbto = doDataHora(aDoc, inf, "dhRecbto");
    p.nProt = doTexto(aDoc, inf, "nProt");
    p.digVal = doTexto(aDoc, inf, "digVal");
    p.cStat = doInteiro(aDoc, inf, "cStat");
    p.xMotivo = doTexto(aDoc, inf, "xMotivo");
    p.cMsg = doTexto(aDoc, inf, "cMsg");
    p.xMsg = doTexto(aDoc, inf, "xMsg");
    p.XMLprotNFe = aXml;
    return p;
}

// The children of aPai named aNome, in order.
QList<const TNoXml*> doFilhos(const TDocumentoXml& aDoc, const TNoXml* aPai, const char* aNome) {
    QList<const TNoXml*> lista;
    // Only direct children are checked, so an element of that name deeper in the tree is not
    // listed.
    for (const TNoXml* no = aDoc.PrimeiroFilho(aPai); no; no = aDoc.Proximo(no)) {
        if (IsNome(no, aNome)) {
            lista.append(no);
        }
    }
    return lista;
}

// Group 1 captures an optional prefix including its colon, e.g. "ns:". The lookahead needs
// whitespace, '/' or '>' after the name, so "protNFe" does not match "<protNFeX".
QRegularExpression doAbertura(const QString& aNome) {
    return QRegularExpression(
        QStringLiteral("<([A-Za-z_][\\w.-]*:)?%1(?=[\\s/>])").arg(QRegularExpression::escape(aNome)));
}

} // namespace

// Each match is cut from its opening tag through the first closing tag with the same prefix. For
// "<ns:protNFe versao=\"4.00\">…</ns:protNFe>", group 1 is "ns:", so the close searched for is
// "</ns:protNFe>". The next search starts after that close. The scan stops at the first opening
// that has no close.
QStringList doElementosXml(const QString& aXml, const QString& aNome) {
    QStringList lista;
    const QRegularExpression abertura = doAbertura(aNome);
    qsizetype de = 0;
    for (;;) {
        const auto m = abertura.match(aXml, de);
        if (!m.hasMatch()) {
            break;
        }
        const QString fecha = QStringLiteral("</") + m.captured(1) + aNome + QLatin1Char('>');
        const qsizetype fim = aXml.indexOf(fecha, m.capturedEnd());
        if (fim < 0) {
            break;
        }
        lista.append(aXml.mid(m.capturedStart(), fim + fecha.size() - m.capturedStart()));
        de = fim + fecha.size();
    }
    return lista;
}

// For "<a:x k=\"1\">12</a:x>" the first '>' after the name ends the opening tag and "12" is
// returned. A tag ending in "/>" has no content and gives a null string.
QString doConteudoElemento(const QString& aXml, const QString& aNome) {
    const auto m = doAbertura(aNome).match(aXml);
    if (!m.hasMatch()) {
        return {};
    }
    const qsizetype fimAbertura = aXml.indexOf(QLatin1Char('>'), m.capturedEnd());
    if (fimAbertura < 0 || aXml.at(fimAbertura - 1) == QLatin1Char('/')) {
        return {};
    }
    const QString fecha = QStringLiteral("</") + m.captured(1) + aNome + QLatin1Char('>');
    const qsizetype fim = aXml.indexOf(fecha, fimAbertura);
    if (fim < 0) {
        return {};
    }
    return aXml.mid(fimAbertura + 1, fim - fimAbertura - 1);
}

// Every field is a direct child of the root; the element tMed fills TMed.
TRetConsStatServ doLerRetConsStatServ(const QString& aXml) {
    const TDocumentoXml doc(aXml);
    const TNoXml* r = doc.Raiz();
    TRetConsStatServ s;
    s.versao = doc.Atributo(r, "versao");
    s.tpAmb = doInteiro(doc, r, "tpAmb");
    s.verAplic = doTexto(doc, r, "verAplic");
    s.cStat = doInteiro(doc, r, "cStat");
    s.xMotivo = doTexto(doc, r, "xMotivo");
    s.cUF = doInteiro(doc, r, "cUF");
    s.dhRecbto = doDataHora(doc, r, "dhRecbto");
    s.TMed = doInteiro(doc, r, "tMed");
    s.dhRetorno = doDataHora(doc, r, "dhRetorno");
    s.xObs = doTexto(doc, r, "xObs");
    return s;
}

TRetLoteNFe doLerRetLoteNFe(const QString& aXml) {
    const TDocumentoXml doc(aXml);
    const TNoXml* r = doc.Raiz();
    TRetLoteNFe s;
    s.versao = doc.Atributo(r, "versao");
    s.tpAmb = doInteiro(doc, r, "tpAmb");
    s.verAplic = doTexto(doc, r, "verAplic");
    s.cStat = doInteiro(doc, r, "cStat");
    s.xMotivo = doTexto(doc, r, "xMotivo");
    s.cUF = doInteiro(doc, r, "cUF");
    s.dhRecbto = doDataHora(doc, r, "dhRecbto");
    s.cMsg = doTexto(doc, r, "cMsg");
    s.xMsg = doTexto(doc, r, "xMsg");
    // When infRec exists, its nRec and tMed replace the value read from the root.
    s.nRec = doTexto(doc, r, "nRec");
    if (const TNoXml* inf = doc.Filho(r, "infRec")) {
        s.nRec = doTexto(doc, inf, "nRec");
        s.tMed = doInteiro(doc, inf, "tMed");
    }
    // The i-th protNFe child gets the i-th raw protNFe text; a missing text leaves XMLprotNFe
    // null.
    const QStringList textos = doElementosXml(aXml, QStringLiteral("protNFe"));
    const auto prots = doFilhos(doc, r, "protNFe");
    for (qsizetype i = 0; i < prots.size(); ++i) {
        s.ProtDFe.append(doLerProt(doc, prots[i], i < textos.size() ? textos[i] : QString()));
    }
    return s;
}

TRetConsSitNFe doLerRetConsSitNFe(const QString& aXml) {
    const TDocumentoXml doc(aXml);
    const TNoXml* r = doc.Raiz();
    TRetConsSitNFe s;
    s.versao = doc.Atributo(r, "versao");
    s.tpAmb = doInteiro(doc, r, "tpAmb");
    s.verAplic = doTexto(doc, r, "verAplic");
    s.cStat = doInteiro(doc, r, "cStat");
    s.xMotivo = doTexto(doc, r, "xMotivo");
    s.cUF = doInteiro(doc, r, "cUF");
    s.dhRecbto = doDataHora(doc, r, "dhRecbto");
    s.chNFe = doTexto(doc, r, "chNFe");
    s.nRec = doTexto(doc, r, "nRec");
    // TemProtocolo is set only when the root has a protNFe child. Its raw text is the first
    // protNFe element in the string, or null if there is none.
    if (const TNoXml* prot = doc.Filho(r, "protNFe")) {
        s.TemProtocolo = true;
        const QStringList textos = doElementosXml(aXml, QStringLiteral("protNFe"));
        s.protNFe = doLerProt(doc, prot, textos.value(0));
    }
    // TemCancelamento marks that retCancNFe was present; its fields come from infCanc.
    if (const TNoXml* canc = doc.Filho(r, "retCancNFe")) {
        const TNoXml* inf = doc.Filho(canc, "infCanc");
        s.TemCancelamento = true;
        s.retCancNFe.nProt = doTexto(doc, inf, "nProt");
        s.retCancNFe.dhRecbto = doDataHora(doc, inf, "dhRecbto");
        s.retCancNFe.cStat = doInteiro(doc, inf, "cStat");
        s.retCancNFe.xMotivo = doTexto(doc, inf, "xMotivo");
    }
    const QStringList textos = doElementosXml(aXml, QStringLiteral("procEventoNFe"));
    const auto eventos = doFilhos(doc, r, "procEventoNFe");
    for (qsizetype i = 0; i < eventos.size(); ++i) {
        TProcEventoNFeRet e;
        const TNoXml* infEvento = doc.Filho(doc.Filho(eventos[i], "evento"), "infEvento");
        const TNoXml* infRet = doc.Filho(doc.Filho(eventos[i], "retEvento"), "infEvento");
        e.Id = doc.Atributo(infEvento, "Id");
        e.tpEvento = doTexto(doc, infEvento, "tpEvento");
        e.nSeqEvento = doInteiro(doc, infEvento, "nSeqEvento");
        e.descEvento = doTexto(doc, doc.Filho(infEvento, "detEvento"), "descEvento");
        e.cStat = doInteiro(doc, infRet, "cStat");
        e.xMotivo = doTexto(doc, infRet, "xMotivo");
        e.nProt = doTexto(doc, infRet, "nProt");
        e.dhRegEvento = doDataHora(doc, infRet, "dhRegEvento");
        // When the sent evento has no tpEvento, the one in retEvento's infEvento is used.
        if (e.tpEvento.isEmpty()) {
            e.tpEvento = doTexto(doc, infRet, "tpEvento");
        }
        // value(i) gives a null string when fewer raw texts than parsed events were found.
        e.XML = textos.value(i);
        s.procEventoNFe.append(e);
    }
    return s;
}
