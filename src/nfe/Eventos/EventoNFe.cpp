/*
 * Builds the envEvento request for NF-e events and reads event XML back into TEventoNFe. A single
 * table maps each event type to its code and description, and it serves both directions. GerarXML
 * walks the Evento list, writes derived fields (ID, descEvento, a default xCondUso) back into the
 * items, and emits the XML. Problems such as an invalid key or an oversized batch are collected in
 * fAlertas instead of thrown. LerXMLFromString accepts procEventoNFe, envEvento or a bare evento,
 * while doLerRetEnvEvento parses the server's answer and pairs each parsed retEvento with its raw
 * text by position.
 */
#include "nfe/Eventos/EventoNFe.h"

#include "core/Erro.h"
#include "nfe/Chave/ChaveAcesso.h"
#include "nfe/Configuracao/ConfiguracoesNFe.h"
#include "nfe/Eventos/TextoEventos.h"
#include "nfe/WebServices/RetornosNFe.h"
#include "nfe/Xml/FormatoNFe.h"
#include "nfe/Xml/LeitorXml.h"

using namespace leitorxml;

namespace {

// One table row: the enum value, its six-digit tpEvento code and the text sent as descEvento.
struct TTipoEvento {
    TMotorTipoEvento tipo;
    const char* codigo;
    const char* descricao;
};

// Lookups scan this table in order. Adding a row gives a type its code, its description and read
// support all at once.
constexpr TTipoEvento kTipos[] = {
    {TMotorTipoEvento::teCCe, "110110", "Carta de Correcao"},
    {TMotorTipoEvento::teCancelamento, "110111", "Cancelamento"},
    {TMotorTipoEvento::teCancSubst, "110112", "Cancelamento por substituicao"},
    {TMotorTipoEvento::teEPECNFe, "110140", "EPEC"},
    {TMotorTipoEvento::teManifDestConfirmacao, "210200", "Confirmacao da Operacao"},
    {TMotorTipoEvento::teManifDestCiencia, "210210", "Ciencia da Operacao"},
    {TMotorTipoEvento::teManifDestDesconhecimento, "210220", "Desconhecimento da Operacao"},
    {TMotorTipoEvento::teManifDestOperNaoRealizada, "210240", "Operacao nao Realizada"},
};

// A type with no row falls back to the second row, cancellation, so its code and description are
// returned instead of failing.
const TTipoEvento& doTipo(TMotorTipoEvento aTipo) {
    for (const TTipoEvento& t : kTipos) {
        if (t.tipo == aTipo) {
            return t;
        }
    }
    return kTipos[1];
}

// "yyyy-MM-ddThh:mm:ss" and the offset of the state, for the instant given.
QString doDataHoraEvento(const QDateTime& aDataHora, int acUF) {
    // The instant is converted to the state's offset before formatting, so the clock time matches
    // the suffix. For example, 15:00 UTC with "-03:00" gives "12:00:00-03:00".
    const QString fuso = doFusoHorarioUF(acUF, aDataHora);
    const int sinal = fuso.startsWith(QLatin1Char('-')) ? -1 : 1;
    const int segundos = sinal * (fuso.mid(1, 2).toInt() * 3600 + fuso.mid(4, 2).toInt() * 60);
    return aDataHora.toOffsetFromUtc(segundos).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")) + fuso;
}

// Fills the answer fields from one infEvento of a retEvento. QString::toInt yields 0 for empty or
// non-numeric text, so absent numeric fields read as 0.
void doLerRetorno(const TDocumentoXml& aDoc, const TNoXml* aInf, TRetInfEvento& aRet) {
    aRet.Id = aDoc.Atributo(aInf, "Id");
    aRet.tpAmb = doTexto(aDoc, aInf, "tpAmb").toInt();
    aRet.verAplic = doTexto(aDoc, aInf, "verAplic");
    aRet.cOrgao = doTexto(aDoc, aInf, "cOrgao").toInt();
    aRet.cStat = doTexto(aDoc, aInf, "cStat").toInt();
    aRet.xMotivo = doTexto(aDoc, aInf, "xMotivo");
    aRet.chNFe = doTexto(aDoc, aInf, "chNFe");
    aRet.tpEvento = doTexto(aDoc, aInf, "tpEvento");
    aRet.xEvento = doTexto(aDoc, aInf, "xEvento");
    aRet.nSeqEvento = doTexto(aDoc, aInf, "nSeqEvento").toInt();
    aRet.CNPJDest = doTexto(aDoc, aInf, "CNPJDest");
    aRet.CPFDest = doTexto(aDoc, aInf, "CPFDest");
    aRet.emailDest = doTexto(aDoc, aInf, "emailDest");
    aRet.dhRegEvento = doDataHora(aDoc, aInf, "dhRegEvento");
    aRet.nProt = doTexto(aDoc, aInf, "nProt");
}

// One evento element (its infEvento, Signature and, in a procEventoNFe, the answer).
TInfEventoCollectionItem doLerEvento(const TDocumentoXml& aDoc, const TNoXml* aEvento) {
    TInfEventoCollectionItem item;
    const TNoXml* inf = aDoc.Filho(aEvento, "infEvento");
    // Without infEvento the event cannot be read, so the whole read aborts.
    if (!inf) {
        throw EKardoException(QStringLiteral("Evento sem o grupo infEvento."));
    }
    TInfEvento& e = item.InfEvento;
    e.ID = aDoc.Atributo(inf, "Id");
    e.cOrgao = doTexto(aDoc, inf, "cOrgao").toInt();
    // An unrecognised tpAmb code leaves the item's default environment unchanged.
    if (const auto amb = doTpAmbDeCodigo(doTexto(aDoc, inf, "tpAmb").toInt())) {
        e.tpAmbiente = *amb;
    }
    e.CNPJ = doTexto(aDoc, inf, "CNPJ");
    // A CPF author lands in the same CNPJ field. GerarXML later chooses the tag from the length.
    if (e.CNPJ.isEmpty()) {
        e.CNPJ = doTexto(aDoc, inf, "CPF");
    }
    e.Chave = doTexto(aDoc, inf, "chNFe");
    e.DataEvento = doDataHora(aDoc, inf, "dhEvento");
    const QString codigo = doTexto(aDoc, inf, "tpEvento");
    const auto tipo = doTpEventoDeCodigo(codigo);
    // An unknown code aborts the read, because TpEvento has no value to hold it.
    if (!tipo) {
        throw EKardoException(QStringLiteral("Tipo de evento desconhecido: \"%1\".").arg(codigo));
    }
    e.TpEvento = *tipo;
    e.nSeqEvento = doTexto(aDoc, inf, "nSeqEvento").toInt();
    e.VersaoEvento = doTexto(aDoc, inf, "verEvento");
    const TNoXml* det = aDoc.Filho(inf, "detEvento");
    TDetEvento& d = e.DetEvento;
    d.descEvento = doTexto(aDoc, det, "descEvento");
    d.xCorrecao = doTexto(aDoc, det, "xCorrecao");
    d.xCondUso = doTexto(aDoc, det, "xCondUso");
    d.nProt = doTexto(aDoc, det, "nProt");
    d.xJust = doTexto(aDoc, det, "xJust");
    d.cOrgaoAutor = doTexto(aDoc, det, "cOrgaoAutor").toInt();
    d.tpAutor = doTexto(aDoc, det, "tpAutor").toInt();
    d.verAplic = doTexto(aDoc, det, "verAplic");
    d.chNFeRef = doTexto(aDoc, det, "chNFeRef");
    // The signature is optional. Without it the item's signature fields keep their defaults.
    if (const TNoXml* sig = aDoc.Filho(aEvento, "Signature")) {
        const TNoXml* info = aDoc.Filho(sig, "SignedInfo");
        item.signature.URI = aDoc.Atributo(aDoc.Filho(info, "Reference"), "URI");
        item.signature.DigestValue = doTexto(aDoc, aDoc.Filho(info, "Reference"), "DigestValue");
        item.signature.SignatureValue = doTexto(aDoc, sig, "SignatureValue");
        item.signature.X509Certificate =
            doTexto(aDoc, aDoc.Filho(aDoc.Filho(sig, "KeyInfo"), "X509Data"), "X509Certificate");
    }
    return item;
}

} // namespace

// An unlisted type gets the cancellation code through doTipo's fallback.
QString doTpEventoParaCodigo(TMotorTipoEvento aTipo) {
    return QString::fromLatin1(doTipo(aTipo).codigo);
}

std::optional<TMotorTipoEvento> doTpEventoDeCodigo(const QString& aCodigo) {
    for (const TTipoEvento& t : kTipos) {
        // Trims the input, so " 110111 " still matches. Anything not in the table yields nullopt.
        if (aCodigo.trimmed() == QLatin1String(t.codigo)) {
            return t.tipo;
        }
    }
    return std::nullopt;
}

QString doDescEvento(TMotorTipoEvento aTipo) {
    return QString::fromLatin1(doTipo(aTipo).descricao);
}

QString doSubpastaEvento(TMotorTipoEvento aTipo) {
    // CCe and both cancellation kinds share named folders. Every other type uses its numeric code,
    // e.g. "210210".
    switch (aTipo) {
    case TMotorTipoEvento::teCCe:
        return QStringLiteral("CCe");
    case TMotorTipoEvento::teCancelamento:
    case TMotorTipoEvento::teCancSubst:
        return QStringLiteral("Cancelamento");
    default:
        return doTpEventoParaCodigo(aTipo);
    }
}

bool IsCStatEventoRegistrado(int acStat) {
    // True only for these three codes.
    return acStat == 135 || acStat == 136 || acStat == 155;
}

// The reference points into Evento and stays valid only until the list next changes.
TInfEventoCollectionItem& TEventoNFe::Add() {
    Evento.append(TInfEventoCollectionItem{});
    return Evento.last();
}

void TEventoNFe::Clear() {
    idLote = 0;
    Evento.clear();
    fXmlEnvio.clear();
    fAlertas.clear();
}

QString TEventoNFe::GerarXML(const TConfiguracoesNFe& aConf, const QDateTime& aAgora) {
    // Alerts describe only the latest generation.
    fAlertas.clear();
    const auto limpar = [&aConf](const QString& aTexto) {
        return doEscaparXml(doLimparTextoNFe(aTexto, aConf.Geral().RetirarAcentos(),
                                             aConf.Geral().RetirarEspacos(),
                                             aConf.WebServices().QuebradeLinha()));
    };
    // Deduplicates, so a problem repeated across several events is listed once.
    const auto alertar = [this](const QString& aAlerta) {
        if (!fAlertas.contains(aAlerta)) {
            fAlertas.append(aAlerta);
        }
    };
    // Exceeding the maximum only raises an alert; every event is still written.
    if (Evento.size() > kMaximoEventosLote) {
        alertar(QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ") +
                QString::number(kMaximoEventosLote));
    }
    QString xml = QStringLiteral("<envEvento xmlns=\"%1\" versao=\"%2\"><idLote>%3</idLote>")
                      .arg(kNamespaceNFeEventos, Versao)
                      .arg(idLote);
    // Iterates by reference because ID, descEvento and xCondUso are stored back into the items.
    for (TInfEventoCollectionItem& item : Evento) {
        TInfEvento& e = item.InfEvento;
        const QString chave = doSomenteAlfanumericos(e.Chave);
        // An invalid key only raises an alert, and the key is still sent.
        if (!IsChaveAcessoValida(chave)) {
            alertar(QStringLiteral("Chave de NF-e inválida"));
        }
        // A zero cOrgao falls back to the key's first two digits, e.g. a key starting "35" gives
        // 35. The same value selects the state offset in dhEvento.
        const int cOrgao = e.cOrgao != 0 ? e.cOrgao : chave.left(2).toInt();
        const QString codigo = e.TipoEvento();
        // Sequence 1 of a cancellation gives "ID" + "110111" + key + "01". With a 44-character key
        // that is 2+6+44+2 = 54 characters, so a shorter key triggers the alert below.
        e.ID = QStringLiteral("ID") + codigo + chave +
               QStringLiteral("%1").arg(e.nSeqEvento, 2, 10, QLatin1Char('0'));
        if (e.ID.size() < 54) {
            alertar(QStringLiteral("ID de Evento inválido"));
        }
        // With no author document, the 14 characters after the key's first six are used. An
        // 11-character author is tagged CPF, any other length CNPJ.
        QString autor = doSomenteAlfanumericos(e.CNPJ);
        if (autor.isEmpty()) {
            autor = chave.mid(6, 14);
        }
        const QString tagAutor = autor.size() == 11 ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
        // aAgora is used only for the XML and is not stored into DataEvento.
        const QDateTime data = e.DataEvento.isValid() ? e.DataEvento : aAgora;
        xml += QStringLiteral("<evento xmlns=\"%1\" versao=\"%2\"><infEvento Id=\"%3\"><cOrgao>%4</cOrgao>"
                              "<tpAmb>%5</tpAmb><%6>%7</%6><chNFe>%8</chNFe><dhEvento>%9</dhEvento>")
                   .arg(kNamespaceNFeEventos, Versao, e.ID)
                   .arg(cOrgao)
                   .arg(doTpAmbParaCodigo(e.tpAmbiente))
                   .arg(tagAutor, autor, chave, doDataHoraEvento(data, cOrgao));
        // %3 appears twice, so verEvento and the detEvento versao attribute both receive Versao.
        xml += QStringLiteral("<tpEvento>%1</tpEvento><nSeqEvento>%2</nSeqEvento><verEvento>%3</verEvento>"
                              "<detEvento versao=\"%3\"><descEvento>%4</descEvento>")
                   .arg(codigo)
                   .arg(e.nSeqEvento)
                   .arg(Versao, doDescEvento(e.TpEvento));
        TDetEvento& d = e.DetEvento;
        // descEvento is overwritten from the table so the stored item matches what was sent.
        d.descEvento = doDescEvento(e.TpEvento);
        const auto campo = [&xml](const char* aTag, const QString& aValor) {
            xml += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(aTag), aValor);
        };
        // Types reaching default (EPEC, confirmation, awareness, unknown operation) send only
        // descEvento.
        switch (e.TpEvento) {
        case TMotorTipoEvento::teCCe:
            // A blank xCondUso is replaced by kCondUsoCCe and saved into the item.
            if (d.xCondUso.trimmed().isEmpty()) {
                d.xCondUso = kCondUsoCCe;
            }
            campo("xCorrecao", limpar(d.xCorrecao));
            campo("xCondUso", limpar(d.xCondUso));
            break;
        case TMotorTipoEvento::teCancelamento:
            campo("nProt", doSomenteAlfanumericos(d.nProt));
            campo("xJust", limpar(d.xJust));
            break;
        case TMotorTipoEvento::teCancSubst:
            // cOrgaoAutor defaults to the event's cOrgao, and tpAutor defaults to 1.
            campo("cOrgaoAutor", QString::number(d.cOrgaoAutor != 0 ? d.cOrgaoAutor : cOrgao));
            campo("tpAutor", QString::number(d.tpAutor != 0 ? d.tpAutor : 1));
            campo("verAplic", limpar(d.verAplic));
            campo("nProt", doSomenteAlfanumericos(d.nProt));
            campo("xJust", limpar(d.xJust));
            campo("chNFeRef", doSomenteAlfanumericos(d.chNFeRef));
            break;
        case TMotorTipoEvento::teManifDestOperNaoRealizada:
            campo("xJust", limpar(d.xJust));
            break;
        default:
            break;
        }
        xml += QStringLiteral("</detEvento></infEvento></evento>");
    }
    xml += QStringLiteral("</envEvento>");
    // Removes CR and LF everywhere, including inside field texts, so the request is a single line.
    xml.remove(QLatin1Char('\r'));
    xml.remove(QLatin1Char('\n'));
    fXmlEnvio = xml;
    return fXmlEnvio;
}

void TEventoNFe::LerXMLFromString(const QString& aXml) {
    // Parses into locals, so a throw leaves the previous events, batch id and version untouched
    // except where Versao was already assigned.
    const TDocumentoXml doc(aXml);
    const TNoXml* raiz = doc.Raiz();
    QList<TInfEventoCollectionItem> itens;
    qint64 lote = 0;
    if (IsNome(raiz, "procEventoNFe")) {
        TInfEventoCollectionItem item = doLerEvento(doc, doc.Filho(raiz, "evento"));
        // The answer is optional. When present, both the whole document and the raw retEvento text
        // are kept.
        if (const TNoXml* ret = doc.Filho(doc.Filho(raiz, "retEvento"), "infEvento")) {
            doLerRetorno(doc, ret, item.RetInfEvento);
            item.RetInfEvento.XML = aXml;
            item.RetInfEvento.XMLRetEvento = doElementosXml(aXml, QStringLiteral("retEvento")).value(0);
        }
        Versao = doc.Atributo(raiz, "versao");
        itens.append(item);
    } else if (IsNome(raiz, "envEvento")) {
        // Only envEvento carries idLote. The other forms reset it to 0.
        lote = doTexto(doc, raiz, "idLote").toLongLong();
        Versao = doc.Atributo(raiz, "versao");
        for (const TNoXml* no = doc.PrimeiroFilho(raiz); no; no = doc.Proximo(no)) {
            // Children of envEvento other than evento are skipped.
            if (IsNome(no, "evento")) {
                itens.append(doLerEvento(doc, no));
            }
        }
    } else if (IsNome(raiz, "evento")) {
        Versao = doc.Atributo(raiz, "versao");
        itens.append(doLerEvento(doc, raiz));
    } else {
        throw EKardoException(QStringLiteral("XML de evento inválido: esperado procEventoNFe, envEvento ou "
                                             "evento."));
    }
    // Commits the parsed state and drops the generated XML and alerts, which no longer match the
    // events.
    idLote = lote;
    Evento = itens;
    fXmlEnvio.clear();
    fAlertas.clear();
}

TRetEventoNFe doLerRetEnvEvento(const QString& aXml) {
    const TDocumentoXml doc(aXml);
    const TNoXml* r = doc.Raiz();
    // Any other root element is rejected before reading any field.
    if (!IsNome(r, "retEnvEvento")) {
        throw EKardoException(QStringLiteral("Resposta sem o grupo retEnvEvento."));
    }
    TRetEventoNFe s;
    s.versao = doc.Atributo(r, "versao");
    s.idLote = doTexto(doc, r, "idLote");
    s.tpAmb = doTexto(doc, r, "tpAmb").toInt();
    s.verAplic = doTexto(doc, r, "verAplic");
    s.cOrgao = doTexto(doc, r, "cOrgao").toInt();
    s.cStat = doTexto(doc, r, "cStat").toInt();
    s.xMotivo = doTexto(doc, r, "xMotivo");
    // Raw texts are paired with parsed nodes by order; i advances only on retEvento nodes, and a
    // missing text gives an empty string.
    const QStringList textos = doElementosXml(aXml, QStringLiteral("retEvento"));
    qsizetype i = 0;
    for (const TNoXml* no = doc.PrimeiroFilho(r); no; no = doc.Proximo(no)) {
        if (!IsNome(no, "retEvento")) {
            continue;
        }
        TRetInfEvento ret;
        doLerRetorno(doc, doc.Filho(no, "infEvento"), ret);
        ret.XMLRetEvento = textos.value(i++);
        s.retEvento.append(ret);
    }
    return s;
}
