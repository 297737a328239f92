#include "nfe/Eventos/InutilizacaoNFe.h"

#include "core/Erro.h"
#include "nfe/Configuracao/ConfiguracoesNFe.h"
#include "nfe/Eventos/TextoEventos.h"
#include "nfe/Xml/FormatoNFe.h"
#include "nfe/Xml/LeitorXml.h"

using namespace leitorxml;

namespace {

bool IsCPFMatoGrosso(int acUF, const QString& aDocumento) {
    return acUF == 51 && aDocumento.size() == 11;
}

QString doNumero(int aValor, int aDigitos) {
    return QStringLiteral("%1").arg(aValor, aDigitos, 10, QLatin1Char('0'));
}

TRetInutNFe doLerInfInut(const TDocumentoXml& aDoc, const TNoXml* aRet) {
    TRetInutNFe s;
    s.versao = aDoc.Atributo(aRet, "versao");
    const TNoXml* inf = aDoc.Filho(aRet, "infInut");
    s.Id = aDoc.Atributo(inf, "Id");
    s.tpAmb = doInteiro(aDoc, inf, "tpAmb");
    s.verAplic = doTexto(aDoc, inf, "verAplic");
    s.cStat = doInteiro(aDoc, inf, "cStat");
    s.xMotivo = doTexto(aDoc, inf, "xMotivo");
    s.cUF = doInteiro(aDoc, inf, "cUF");
    s.ano = doInteiro(aDoc, inf, "ano");
    s.CNPJ = doTexto(aDoc, inf, "CNPJ");
    s.CPF = doTexto(aDoc, inf, "CPF");
    s.mod = doInteiro(aDoc, inf, "mod");
    s.serie = doInteiro(aDoc, inf, "serie");
    s.nNFIni = doInteiro(aDoc, inf, "nNFIni");
    s.nNFFin = doInteiro(aDoc, inf, "nNFFin");
    doConverterDataHora(doTexto(aDoc, inf, "dhRecbto"), s.dhRecbto);
    s.nProt = doTexto(aDoc, inf, "nProt");
    s.xJust = doTexto(aDoc, inf, "xJust");
    return s;
}

} // namespace

QString TinutNFe::IDInutilizacao() const {
    QString documento = doSomenteAlfanumericos(CNPJ);
    if (IsCPFMatoGrosso(cUF, documento)) {
        documento.prepend(QStringLiteral("000"));
    }
    return QStringLiteral("ID") + doNumero(cUF, 2) + doNumero(ano, 4).mid(2, 2) + documento +
           doNumero(modelo, 2) + doNumero(serie, 3) + doNumero(nNFIni, 9) + doNumero(nNFFin, 9);
}

QString TinutNFe::GerarXML(const TConfiguracoesNFe& aConf) const {
    const QString documento = doSomenteAlfanumericos(CNPJ);
    const QString tagDocumento =
        IsCPFMatoGrosso(cUF, documento) ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
    const int anoCurto = ano > 2000 ? ano - 2000 : ano;
    const QString just =
        doEscaparXml(doLimparTextoNFe(xJust.trimmed(), aConf.Geral().RetirarAcentos(),
                                      aConf.Geral().RetirarEspacos(), aConf.WebServices().QuebradeLinha()));
    QString xml =
        QStringLiteral("<inutNFe xmlns=\"%1\" versao=\"%2\"><infInut Id=\"%3\"><tpAmb>%4</tpAmb>"
                       "<xServ>INUTILIZAR</xServ><cUF>%5</cUF><ano>%6</ano><%7>%8</%7><mod>%9</mod>")
            .arg(kNamespaceNFeEventos, Versao, IDInutilizacao())
            .arg(doTpAmbParaCodigo(tpAmb))
            .arg(cUF)
            .arg(doNumero(anoCurto, 2), tagDocumento, documento)
            .arg(modelo);
    xml += QStringLiteral("<serie>%1</serie><nNFIni>%2</nNFIni><nNFFin>%3</nNFFin><xJust>%4</xJust>"
                          "</infInut></inutNFe>")
               .arg(serie)
               .arg(nNFIni)
               .arg(nNFFin)
               .arg(just);
    xml.remove(QLatin1Char('\r'));
    xml.remove(QLatin1Char('\n'));
    return xml;
}

void TinutNFe::LerXMLFromString(const QString& aXml) {
    const TDocumentoXml doc(aXml);
    const TNoXml* raiz = doc.Raiz();
    const TNoXml* pedido = nullptr;
    const TNoXml* retorno = nullptr;
    if (IsNome(raiz, "ProcInutNFe") || IsNome(raiz, "procInutNFe")) {
        pedido = doc.Filho(raiz, "inutNFe");
        retorno = doc.Filho(raiz, "retInutNFe");
    } else if (IsNome(raiz, "inutNFe")) {
        pedido = raiz;
    }
    const TNoXml* inf = doc.Filho(pedido, "infInut");
    if (!inf) {
        throw EKardoException(
            QStringLiteral("XML de inutilização inválido: esperado ProcInutNFe ou inutNFe."));
    }
    TinutNFe lido;
    lido.Versao = doc.Atributo(pedido, "versao");
    if (const auto amb = doTpAmbDeCodigo(doInteiro(doc, inf, "tpAmb"))) {
        lido.tpAmb = *amb;
    }
    lido.cUF = doInteiro(doc, inf, "cUF");
    lido.ano = doInteiro(doc, inf, "ano");
    lido.CNPJ = doTexto(doc, inf, "CNPJ");
    if (lido.CNPJ.isEmpty()) {
        lido.CNPJ = doTexto(doc, inf, "CPF");
    }
    lido.modelo = doInteiro(doc, inf, "mod");
    lido.serie = doInteiro(doc, inf, "serie");
    lido.nNFIni = doInteiro(doc, inf, "nNFIni");
    lido.nNFFin = doInteiro(doc, inf, "nNFFin");
    lido.xJust = doTexto(doc, inf, "xJust");
    if (const TNoXml* sig = doc.Filho(pedido, "Signature")) {
        const TNoXml* ref = doc.Filho(doc.Filho(sig, "SignedInfo"), "Reference");
        lido.signature.URI = doc.Atributo(ref, "URI");
        lido.signature.DigestValue = doTexto(doc, ref, "DigestValue");
        lido.signature.SignatureValue = doTexto(doc, sig, "SignatureValue");
        lido.signature.X509Certificate =
            doTexto(doc, doc.Filho(doc.Filho(sig, "KeyInfo"), "X509Data"), "X509Certificate");
    }
    if (retorno) {
        lido.RetInutNFe = doLerInfInut(doc, retorno);
    }
    *this = lido;
}

TRetInutNFe doLerRetInutNFe(const QString& aXml) {
    const TDocumentoXml doc(aXml);
    const TNoXml* r = doc.Raiz();
    if (!IsNome(r, "retInutNFe")) {
        throw EKardoException(QStringLiteral("Resposta sem o grupo retInutNFe."));
    }
    return doLerInfInut(doc, r);
}
