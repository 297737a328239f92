/*
 * Answers the SOAP requests of the six simulated NF-e web services. Atender reads the envelope and
 * builds a TDocumentoContexto per document, taken from the request itself or from the stored lot
 * or NF-e. It then lets the scenario pick a rule, applies transport faults (dropped connection,
 * HTTP error, delay) and otherwise hands a TPedido to the handler of the service. Each handler
 * validates schema, signature and environment, consults or updates TBaseSimulador, and builds the
 * return message; its resposta lambda also records the cStat in the TPedido for the summary.
 * Protocol numbers come from one persistent sequence through NovoProtocolo, and answers the
 * authority signs go through the TAssinadorServidor.
 */
#include "ServicosSefaz.h"

#include "XmlSimulador.h"
#include "core/Erro.h"
#include "nfe/Assinatura/AssinadorXml.h"
#include "nfe/Schema/ValidadorSchema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kardosim {

namespace {

// The states' IBGE codes: answers carry one, so an unknown code falls back to a real one.
bool IsUfValida(const QString& aCUf) {
    // Codes outside this list, empty or malformed ones included, are replaced by kUfPadrao through
    // ufOuPadrao.
    static const QStringList ufs{
        QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("14"),
        QStringLiteral("15"), QStringLiteral("16"), QStringLiteral("17"), QStringLiteral("21"),
        QStringLiteral("22"), QStringLiteral("23"), QStringLiteral("24"), QStringLiteral("25"),
        QStringLiteral("26"), QStringLiteral("27"), QStringLiteral("28"), QStringLiteral("29"),
        QStringLiteral("31"), QStringLiteral("32"), QStringLiteral("33"), QStringLiteral("35"),
        QStringLiteral("41"), QStringLiteral("42"), QStringLiteral("43"), QStringLiteral("50"),
        QStringLiteral("51"), QStringLiteral("52"), QStringLiteral("53")};
    return ufs.contains(aCUf);
}

// When a request is too broken to say which state it is for.
const QString kUfPadrao = QStringLiteral("35");

QString ufOuPadrao(const QString& aCUf) {
    return IsUfValida(aCUf) ? aCUf : kUfPadrao;
}

// Text for xMotivo; a code without an entry gets a generic text naming it, so a rule may use any
// code its range allows.
QString motivo(int aCStat) {
    switch (aCStat) {
    case 100:
        return QStringLiteral("Autorizado o uso da NF-e");
    case 101:
        return QStringLiteral("Cancelamento de NF-e homologado");
    case 102:
        return QStringLiteral("Inutilização de número homologado");
    case 103:
        return QStringLiteral("Lote recebido com sucesso");
    case 104:
        return QStringLiteral("Lote processado");
    case 105:
        return QStringLiteral("Lote em processamento");
    case 106:
        return QStringLiteral("Lote não localizado");
    case 107:
        return QStringLiteral("Serviço em Operação");
    case 108:
        return QStringLiteral("Serviço Paralisado Momentaneamente (curto prazo)");
    case 109:
        return QStringLiteral("Serviço Paralisado sem Previsão");
    case 110:
        return QStringLiteral("Uso Denegado");
    case 128:
        return QStringLiteral("Lote de Evento Processado");
    case 135:
        return QStringLiteral("Evento registrado e vinculado a NF-e");
    case 136:
        return QStringLiteral("Evento registrado, mas não vinculado a NF-e");
    case 150:
        return QStringLiteral("Autorizado o uso da NF-e, autorização fora de prazo");
    case 151:
        return QStringLiteral("Cancelamento de NF-e homologado fora de prazo");
    case 155:
        return QStringLiteral("Cancelamento homologado fora de prazo");
    case 204:
        return QStringLiteral("Rejeição: Duplicidade de NF-e");
    case 205:
        return QStringLiteral("Rejeição: NF-e está denegada na base de dados da SEFAZ");
    case 215:
        return QStringLiteral("Rejeição: Falha no schema XML");
    case 217:
        return QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ");
    case 218:
        return QStringLiteral("Rejeição: NF-e já está cancelada na base de dados da SEFAZ");
    case 224:
        return QStringLiteral("Rejeição: A faixa inicial é maior que a faixa final");
    case 222:
        return QStringLiteral("Rejeição: Protocolo de Autorização de Uso difere do cadastrado");
    case 225:
        return QStringLiteral("Rejeição: Falha no Schema XML");
    case 241:
        return QStringLiteral("Rejeição: Um número da faixa já foi utilizado");
    case 252:
        return QStringLiteral("Rejeição: Ambiente informado diverge do Ambiente de recebimento");
    case 256:
        return QStringLiteral("Rejeição: Uma NF-e da faixa já está inutilizada na Base de dados da SEFAZ");
    case 297:
        return QStringLiteral("Rejeição: Assinatura difere do calculado");
    case 301:
        return QStringLiteral("Uso Denegado: Irregularidade fiscal do emitente");
    case 302:
        return QStringLiteral("Uso Denegado: Irregularidade fiscal do destinatário");
    case 303:
        return QStringLiteral("Uso Denegado: Destinatário não habilitado a operar na UF");
    case 452:
        return QStringLiteral(
            "Rejeição: Solicitada resposta síncrona para Lote com mais de uma NF-e (indSinc=1)");
    case 493:
        return QStringLiteral("Rejeição: Evento não atende o Schema XML específico");
    case 501:
        return QStringLiteral("Rejeição: Prazo de cancelamento superior ao previsto na Legislação");
    case 563:
        return QStringLiteral("Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização");
    case 573:
        return QStringLiteral("Rejeição: Duplicidade de Evento");
    case 656:
        return QStringLiteral("Rejeição: Consumo Indevido");
    default:
        return QStringLiteral("Situação simulada (código %1)").arg(aCStat);
    }
}

// Denial codes: like 100 and 150 they are stored with a protocol, and they make later emitter
// events answer 205.
bool IsDenegacao(int aCStat) {
    return aCStat == 110 || aCStat == 301 || aCStat == 302 || aCStat == 303;
}

// Codes a rule gives one document of a lot (the others answer for the whole request).
bool IsCodigoDocumento(int aCStat) {
    // 100, 150 and the denials, plus every code from 200 on except the schema ones (215, 225) and
    // 656; e.g. a rule with cstat 204 marks single NF-e, while 108 answers the whole lot.
    return aCStat == 100 || aCStat == 150 || IsDenegacao(aCStat) ||
           (aCStat >= 200 && aCStat != 215 && aCStat != 225 && aCStat != 656);
}

QString el(const QString& aNome, const QString& aValor) {
    // The value is escaped by doEscapar, so callers pass raw text.
    return QStringLiteral("<%1>%2</%1>").arg(aNome, doEscapar(aValor));
}

QString digitos(const QString& aTexto) {
    // Used only to test that a stored recipient is made of digits alone.
    static const QRegularExpression naoDigito(QStringLiteral("[^0-9]"));
    return QString(aTexto).remove(naoDigito);
}

QString sohDigitosOu(const QString& aTexto, int aTamanho, const QString& aPadrao) {
    static const QRegularExpression re(QStringLiteral("^[0-9]+$"));
    // Falls back to aPadrao unless the text is exactly aTamanho digits; e.g. nRec must be 15
    // digits, the length Autorizacao gives its receipts.
    return aTexto.size() == aTamanho && re.match(aTexto).hasMatch() ? aTexto : aPadrao;
}

// An access key as the schema writes it (the issuer's positions may hold letters), or aPadrao.
QString chaveOu(const QString& aTexto, const QString& aPadrao) {
    static const QRegularExpression re(QStringLiteral("^[0-9]{6}[0-9A-Z]{12}[0-9]{26}$"));
    return re.match(aTexto).hasMatch() ? aTexto : aPadrao;
}

} // namespace

const QList<TServicoSefaz>& doServicosSefaz() {
    // One entry per scenario service name, with its URL path, SOAP name and request schema file;
    // being static, the pointers doServicoDoCaminho returns stay valid for the whole run.
    static const QList<TServicoSefaz> servicos{
        {QStringLiteral("autorizacao"), QStringLiteral("/ws/NFeAutorizacao4"),
         QStringLiteral("NFeAutorizacao4"), QStringLiteral("enviNFe_v4.00.xsd"),
         QStringLiteral("NFeAutorizacao_4.00")},
        {QStringLiteral("retautorizacao"), QStringLiteral("/ws/NFeRetAutorizacao4"),
         QStringLiteral("NFeRetAutorizacao4"), QStringLiteral("consReciNFe_v4.00.xsd"),
         QStringLiteral("NFeRetAutorizacao_4.00")},
        {QStringLiteral("consulta"), QStringLiteral("/ws/NFeConsultaProtocolo4"),
         QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("consSitNFe_v4.00.xsd"),
         QStringLiteral("NfeConsultaProtocolo_4.00")},
        {QStringLiteral("status"), QStringLiteral("/ws/NFeStatusServico4"),
         QStringLiteral("NFeStatusServico4"), QStringLiteral("consStatServ_v4.00.xsd"),
         QStringLiteral("NfeStatusServico_4.00")},
        {QStringLiteral("inutilizacao"), QStringLiteral("/ws/NFeInutilizacao4"),
         QStringLiteral("NFeInutilizacao4"), QStringLiteral("inutNFe_v4.00.xsd"),
         QStringLiteral("NfeInutilizacao_4.00")},
        {QStringLiteral("evento"), QStringLiteral("/ws/NFeRecepcaoEvento4"),
         QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("envEvento_v1.00.xsd"),
         QStringLiteral("RecepcaoEvento_4.00")},
    };
    return servicos;
}

const TServicoSefaz* doServicoDoCaminho(const QString& aCaminho) {
    for (const TServicoSefaz& s : doServicosSefaz()) {
        // Paths are compared case-insensitively; an unknown path gives nullptr.
        if (s.Caminho.compare(aCaminho, Qt::CaseInsensitive) == 0) {
            return &s;
        }
    }
    return nullptr;
}

struct TServicosSefaz::TPedido {
    // A reference into the static service table, so a TPedido can never outlive it.
    const TServicoSefaz& Servico;
    QString Mensagem;
    TCamposXml Campos;
    QList<TDocumentoContexto> Documentos;
    const TRegraCenario* Regra = nullptr;
    QString DhRecbto;
    QString CStat; // for the log
};

TServicosSefaz::TServicosSefaz(TCenario aCenario, const QString& aPastaSchemas, TBaseSimulador& aBase,
                               const TAssinadorServidor& aAssinador, TRelogio aRelogio)
    : fCenario(std::move(aCenario)), fPastaSchemas(aPastaSchemas), fBase(aBase), fAssinador(aAssinador),
      fRelogio(aRelogio ? std::move(aRelogio) : TRelogio([] { return QDateTime::currentDateTimeUtc(); })) {
    // Every request schema is prepared up front, so a missing or broken schema folder fails at
    // start-up with one message naming the folder, not on the first request. Without a clock, the
    // current UTC time is used.
    try {
        for (const TServicoSefaz& s : doServicosSefaz()) {
            TValidadorSchema::doPreparar(Schema(s.SchemaPedido));
        }
    } catch (const EKardoException& e) {
        throw EKardoException(
            QStringLiteral("Schemas oficiais da NF-e incompletos ou inválidos em \"%1\": %2")
                .arg(aPastaSchemas, e.Mensagem().simplified()));
    }
}

QString TServicosSefaz::Schema(const QString& aArquivo) const {
    // Schema files are looked up by name inside the configured folder.
    return QDir(fPastaSchemas).filePath(aArquivo);
}

bool TServicosSefaz::ValidarSchema(const QString& aXml, const QString& aArquivo, QString& aMotivo,
                                   int aCStat) const {
    QString erro;
    if (TValidadorSchema::doValidar(aXml, Schema(aArquivo), erro)) {
        return true;
    }
    // On failure aMotivo gets the text of aCStat followed by the validator's error, passed through
    // doTextoMotivo.
    aMotivo = doTextoMotivo(motivo(aCStat) + QStringLiteral(": ") + erro);
    return false;
}

QString TServicosSefaz::NovoProtocolo(const QString& aCUf) {
    const qint64 seq = fBase.Proximo(QStringLiteral("protocolo"));
    // Fifteen characters: "1", the two-digit state, the two-digit year taken three hours behind
    // UTC, and the sequence modulo 10^10 padded to ten digits; e.g. state 35 and sequence 42 give
    // "135", the year's two digits, then "0000000042".
    return QStringLiteral("1") + aCUf + fRelogio().toUTC().addSecs(-3 * 3600).toString(QStringLiteral("yy")) +
           QStringLiteral("%1").arg(seq % 10000000000LL, 10, 10, QLatin1Char('0'));
}

TRespostaSefaz TServicosSefaz::Atender(const TServicoSefaz& aServico, const QByteArray& aCorpo) {
    TRespostaSefaz resposta;
    TMensagemSoap soap;
    QString erro;
    // A body that is not a well-formed envelope for this service gets a SOAP fault with HTTP 500
    // and never reaches the scenario.
    if (!doLerEnvelope(aCorpo, aServico.Soap, soap, erro)) {
        resposta.Http = 500;
        resposta.Corpo = doFalhaSoap(erro, true);
        resposta.Resumo = QStringLiteral("falha SOAP: ") + erro;
        return resposta;
    }
    // DhRecbto is taken once, so the answer and any stored lot, NF-e or voiding share one receipt
    // time.
    TPedido pedido{aServico, soap.Texto, TCamposXml::doLer(soap.Texto), {}, nullptr, doDataHora(fRelogio()),
                   {}};

    // What the rules look at, read before any check so faults apply to broken requests too.
    if (aServico.Nome == QStringLiteral("autorizacao")) {
        for (const TTrechoXml& t : doTrechosElemento(soap.Texto, QStringLiteral("NFe"))) {
            const TCamposXml c = TCamposXml::doLer(doRecortar(soap.Texto, t));
            // The key comes from the Id after its three-character prefix; the ide fields then
            // overwrite what doDaChave read from it, so rules see the declared values even when
            // the key is malformed.
            TDocumentoContexto d = TDocumentoContexto::doDaChave(c.Valor(QStringLiteral("infNFe@Id")).mid(3));
            d.Uf = c.Valor(QStringLiteral("ide/cUF"));
            d.Serie = c.Valor(QStringLiteral("ide/serie")).toInt();
            d.NumeroInicial = d.NumeroFinal = c.Valor(QStringLiteral("ide/nNF")).toLongLong();
            // Normally only one of these elements is present, so concatenating keeps whichever
            // exists.
            d.Emit = c.Valor(QStringLiteral("emit/CNPJ")) + c.Valor(QStringLiteral("emit/CPF"));
            d.Dest = c.Valor(QStringLiteral("dest/CNPJ")) + c.Valor(QStringLiteral("dest/CPF")) +
                     c.Valor(QStringLiteral("dest/idEstrangeiro"));
            pedido.Documentos.append(d);
        }
    } else if (aServico.Nome == QStringLiteral("retautorizacao")) {
        // A poll carries only the receipt, so the documents come from the lot's stored
        // key|recipient lines; an unknown receipt leaves the list empty, and then only rules
        // without document conditions can apply.
        if (const auto lote = fBase.Lote(pedido.Campos.Valor(QStringLiteral("nRec")))) {
            for (const QString& linha : lote->Contexto.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                TDocumentoContexto d = TDocumentoContexto::doDaChave(linha.section(QLatin1Char('|'), 0, 0));
                d.Dest = linha.section(QLatin1Char('|'), 1);
                pedido.Documentos.append(d);
            }
        }
    } else if (aServico.Nome == QStringLiteral("consulta")) {
        TDocumentoContexto d = TDocumentoContexto::doDaChave(pedido.Campos.Valor(QStringLiteral("chNFe")));
        // The recipient is known only for a key the simulator has stored.
        if (const auto nfe = fBase.NFe(d.Chave)) {
            d.Dest = nfe->Dest;
        }
        pedido.Documentos.append(d);
    } else if (aServico.Nome == QStringLiteral("status")) {
        TDocumentoContexto d;
        d.Uf = pedido.Campos.Valor(QStringLiteral("cUF"));
        pedido.Documentos.append(d);
    } else if (aServico.Nome == QStringLiteral("inutilizacao")) {
        TDocumentoContexto d;
        d.Uf = pedido.Campos.Valor(QStringLiteral("infInut/cUF"));
        d.Emit = pedido.Campos.Valor(QStringLiteral("infInut/CNPJ"));
        d.Serie = pedido.Campos.Valor(QStringLiteral("infInut/serie")).toInt();
        d.NumeroInicial = pedido.Campos.Valor(QStringLiteral("infInut/nNFIni")).toLongLong();
        d.NumeroFinal = pedido.Campos.Valor(QStringLiteral("infInut/nNFFin")).toLongLong();
        pedido.Documentos.append(d);
    } else {
        // One context per evento element, in order, so Evento can index Documentos by position.
        for (const TTrechoXml& t : doTrechosElemento(soap.Texto, QStringLiteral("evento"))) {
            const TCamposXml c = TCamposXml::doLer(doRecortar(soap.Texto, t));
            TDocumentoContexto d = TDocumentoContexto::doDaChave(c.Valor(QStringLiteral("infEvento/chNFe")));
            d.TpEvento = c.Valor(QStringLiteral("infEvento/tpEvento"));
            if (const auto nfe = fBase.NFe(d.Chave)) {
                d.Dest = nfe->Dest;
            }
            pedido.Documentos.append(d);
        }
    }

    // Transport rules come before every check: a dropped connection returns no body, and an HTTP
    // rule returns a SOAP fault with that status; both keep the rule's delay.
    pedido.Regra = fCenario.Decidir(aServico.Nome, pedido.Documentos);
    if (pedido.Regra != nullptr) {
        if (pedido.Regra->Derrubar) {
            resposta.Derrubar = true;
            resposta.AtrasoMs = pedido.Regra->AtrasoMs;
            resposta.Resumo = QStringLiteral("conexão derrubada (regra \"%1\")").arg(pedido.Regra->Nome);
            return resposta;
        }
        if (pedido.Regra->Http != 0) {
            resposta.Http = pedido.Regra->Http;
            resposta.Corpo =
                doFalhaSoap(QStringLiteral("Erro simulado pelo kardo-sefaz-sim (regra \"%1\", HTTP %2).")
                                .arg(pedido.Regra->Nome)
                                .arg(pedido.Regra->Http),
                            false);
            resposta.AtrasoMs = pedido.Regra->AtrasoMs;
            resposta.Resumo =
                QStringLiteral("HTTP %1 simulado (regra \"%2\")").arg(resposta.Http).arg(pedido.Regra->Nome);
            return resposta;
        }
        // Otherwise the delay applies to the normal answer, and the handler still sees the rule
        // through pedido.Regra.
        resposta.AtrasoMs = pedido.Regra->AtrasoMs;
    }

    QString mensagem;
    if (aServico.Nome == QStringLiteral("autorizacao")) {
        mensagem = Autorizacao(pedido);
    } else if (aServico.Nome == QStringLiteral("retautorizacao")) {
        mensagem = RetAutorizacao(pedido);
    } else if (aServico.Nome == QStringLiteral("consulta")) {
        mensagem = Consulta(pedido);
    } else if (aServico.Nome == QStringLiteral("status")) {
        mensagem = Status(pedido);
    } else if (aServico.Nome == QStringLiteral("inutilizacao")) {
        mensagem = Inutilizacao(pedido);
    } else {
        mensagem = Evento(pedido);
    }
    resposta.Corpo = doEnvelopeResposta(aServico.Soap, mensagem);
    // The summary shows the code the handler recorded, e.g. "cStat 104/100" for a synchronous lot.
    resposta.Resumo = QStringLiteral("cStat %1").arg(pedido.CStat);
    return resposta;
}

// --- authorization ---------------------------------------------------------

QString TServicosSefaz::ProtocoloNFe(const QString& aMensagemNFe, const QString& aDhRecbto, QString& aCStat,
                                     TDocumentoContexto& aContexto, bool aDigValErradoLote) {
    const TCamposXml c = TCamposXml::doLer(aMensagemNFe);
    const QString chave = c.Valor(QStringLiteral("infNFe@Id")).mid(3);
    const QString cUF = ufOuPadrao(c.Valor(QStringLiteral("ide/cUF")));
    QString digVal = c.Valor(QStringLiteral("Signature/SignedInfo/Reference/DigestValue"));
    // Per-document rules of both authorization and retrieval are looked up, because the protocol
    // built here is the one a later poll hands out; a digval = errado on either spoils it.
    const TRegraCenario* regra = fCenario.DecidirDocumento(QStringLiteral("autorizacao"), aContexto);
    const TRegraCenario* regraRet = fCenario.DecidirDocumento(QStringLiteral("retautorizacao"), aContexto);
    if (aDigValErradoLote || (regra != nullptr && regra->DigValErrado) ||
        (regraRet != nullptr && regraRet->DigValErrado)) {
        // The replacement is the Base64 SHA-1 of a fixed prefix plus the real value: still valid
        // Base64, but different from the document's digest.
        digVal = QString::fromLatin1(
            QCryptographicHash::hash("kardo-sefaz-sim:" + digVal.toUtf8(), QCryptographicHash::Sha1)
                .toBase64());
    }

    int cStat = 100;
    QString xMotivo;
    QString erro;
    std::optional<TNFeSimulador> existente;
    // The first failure decides: signature 297, environment 252, a key already stored (218 if
    // cancelled, 205 if denied, otherwise 204 with its protocol), then a document-level code from
    // the rule; failing none of these, 100.
    if (!TAssinadorXml::doVerificarAssinatura(aMensagemNFe, QStringLiteral("infNFe"), erro)) {
        cStat = 297;
        xMotivo = doTextoMotivo(motivo(297) + QStringLiteral(": ") + erro);
    } else if (c.Valor(QStringLiteral("ide/tpAmb")) != QString::number(fCenario.Ambiente)) {
        cStat = 252;
    } else if ((existente = fBase.NFe(chave))) {
        if (fBase.Cancelada(chave)) {
            cStat = 218;
        } else {
            cStat = IsDenegacao(existente->CStat.toInt()) ? 205 : 204;
            xMotivo = motivo(cStat) + QStringLiteral(" [nProt:%1]").arg(existente->NProt);
        }
    } else if (regra != nullptr && regra->CStat && IsCodigoDocumento(*regra->CStat)) {
        cStat = *regra->CStat;
    }
    if (xMotivo.isEmpty()) {
        xMotivo = motivo(cStat);
    }
    // Only authorized or denied documents get a protocol number and Id, and are stored with the
    // answered protNFe for later consults, events and duplicate checks.
    const bool registrada = cStat == 100 || cStat == 150 || IsDenegacao(cStat);
    const QString nProt = registrada ? NovoProtocolo(cUF) : QString();
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/=]+$"));
    QString prot = QStringLiteral("<protNFe versao=\"4.00\"><infProt") +
                   (registrada ? QStringLiteral(" Id=\"ID%1\"").arg(nProt) : QString()) +
                   QStringLiteral(">") + el(QStringLiteral("tpAmb"), QString::number(fCenario.Ambiente)) +
                   el(QStringLiteral("verAplic"), kVerAplic) + el(QStringLiteral("chNFe"), chave) +
                   el(QStringLiteral("dhRecbto"), aDhRecbto);
    if (registrada) {
        prot += el(QStringLiteral("nProt"), nProt);
    }
    // digVal is written only when it looks like Base64, so an empty or missing digest is simply
    // left out.
    if (base64.match(digVal).hasMatch()) {
        prot += el(QStringLiteral("digVal"), digVal);
    }
    prot += el(QStringLiteral("cStat"), QString::number(cStat)) + el(QStringLiteral("xMotivo"), xMotivo) +
            QStringLiteral("</infProt></protNFe>");
    if (registrada) {
        fBase.GravarNFe({chave, QString::number(cStat), nProt, prot, aContexto.Dest}, aMensagemNFe, digVal,
                        aDhRecbto);
    }
    aCStat = QString::number(cStat);
    return prot;
}

QString TServicosSefaz::Autorizacao(TPedido& aPedido) {
    // The lot's state is that of the first document, or kUfPadrao when there is none or its code
    // is invalid.
    const QString cUF = ufOuPadrao(aPedido.Documentos.isEmpty() ? QString() : aPedido.Documentos.first().Uf);
    auto resposta = [&](int aCStat, const QString& aMotivo, const QString& aResto) {
        aPedido.CStat = QString::number(aCStat);
        return QStringLiteral("<retEnviNFe xmlns=\"%1\" versao=\"4.00\">").arg(kNsNFe) +
               el(QStringLiteral("tpAmb"), QString::number(fCenario.Ambiente)) +
               el(QStringLiteral("verAplic"), kVerAplic) +
               el(QStringLiteral("cStat"), QString::number(aCStat)) +
               el(QStringLiteral("xMotivo"), aMotivo.isEmpty() ? motivo(aCStat) : aMotivo) +
               el(QStringLiteral("cUF"), cUF) + el(QStringLiteral("dhRecbto"), aPedido.DhRecbto) + aResto +
               QStringLiteral("</retEnviNFe>");
    };
    QString erro;
    if (!ValidarSchema(aPedido.Mensagem, aPedido.Servico.SchemaPedido, erro)) {
        // A schema failure rejects the whole lot with 225 before any document is examined.
        return resposta(225, erro, {});
    }
    // A lot-level code from the rule, e.g. 108, answers the whole request; a document-level one is
    // applied per note inside ProtocoloNFe instead.
    if (aPedido.Regra != nullptr && aPedido.Regra->CStat && !IsCodigoDocumento(*aPedido.Regra->CStat)) {
        return resposta(*aPedido.Regra->CStat, {}, {});
    }
    const QList<TTrechoXml> notas = doTrechosElemento(aPedido.Mensagem, QStringLiteral("NFe"));
    const bool sincrono = aPedido.Campos.Valor(QStringLiteral("indSinc")) == QStringLiteral("1");
    // A synchronous answer carries the protocol directly, which is allowed for one NF-e only.
    if (sincrono && notas.size() > 1) {
        return resposta(452, {}, {});
    }
    const bool digValErrado = aPedido.Regra != nullptr && aPedido.Regra->DigValErrado;
    QString protocolos, contexto, cStatNota;
    for (qsizetype i = 0; i < notas.size(); ++i) {
        // Documentos was built from the same NFe elements in the same order, so index i matches
        // notas[i].
        TDocumentoContexto& doc = aPedido.Documentos[i];
        protocolos += ProtocoloNFe(doRecortarDocumento(aPedido.Mensagem, notas[i]), aPedido.DhRecbto,
                                   cStatNota, doc, digValErrado);
        // One key|recipient line per note is kept so that polls can rebuild the document contexts.
        contexto += doc.Chave + QLatin1Char('|') + doc.Dest + QLatin1Char('\n');
    }
    // Synchronous: code 104 with the protocol and no lot stored; the log shows 104 and the note's
    // code, e.g. 104/100.
    if (sincrono) {
        const QString texto = resposta(104, {}, protocolos);
        aPedido.CStat = QStringLiteral("104/") + cStatNota;
        return texto;
    }
    // The rule's consultas_105 overrides the scenario default and is stored with the lot, so later
    // polls use it.
    int limite = fCenario.Consultas105;
    if (aPedido.Regra != nullptr && aPedido.Regra->Consultas105) {
        limite = *aPedido.Regra->Consultas105;
    }
    TLoteSimulador lote;
    // The state, "1" and the sequence modulo 10^12 padded to 12 digits, 15 characters in all; e.g.
    // state 35 and sequence 7 give 351000000000007.
    lote.Recibo = cUF + QStringLiteral("1") +
                  QStringLiteral("%1").arg(fBase.Proximo(QStringLiteral("recibo")) % 1000000000000LL, 12, 10,
                                           QLatin1Char('0'));
    lote.CUf = cUF;
    lote.DhRecbto = aPedido.DhRecbto;
    lote.Limite105 = limite;
    lote.Protocolos = protocolos;
    lote.Contexto = contexto;
    // The protocols are already final; polling only decides when they are handed out.
    fBase.GravarLote(lote);
    return resposta(103, {},
                    QStringLiteral("<infRec>") + el(QStringLiteral("nRec"), lote.Recibo) +
                        el(QStringLiteral("tMed"), QString::number(fCenario.TempoMedio)) +
                        QStringLiteral("</infRec>"));
}

QString TServicosSefaz::RetAutorizacao(TPedido& aPedido) {
    // A receipt that is not 15 digits is answered as all zeros, which matches no stored lot
    // because stored receipts start with a valid state.
    const QString nRec =
        sohDigitosOu(aPedido.Campos.Valor(QStringLiteral("nRec")), 15, QStringLiteral("000000000000000"));
    std::optional<TLoteSimulador> lote = fBase.Lote(nRec);
    // The state comes from the stored lot, or else from the receipt's first two digits.
    const QString cUF = ufOuPadrao(lote ? lote->CUf : nRec.left(2));
    auto resposta = [&](int aCStat, const QString& aMotivo, const QString& aResto) {
        aPedido.CStat = QString::number(aCStat);
        return QStringLiteral("<retConsReciNFe xmlns=\"%1\" versao=\"4.00\">").arg(kNsNFe) +
               el(QStringLiteral("tpAmb"), QString::number(fCenario.Ambiente)) +
               el(QStringLiteral("verAplic"), kVerAplic) + el(QStringLiteral("nRec"), nRec) +
               el(QStringLiteral("cStat"), QString::number(aCStat)) +
               el(QStringLiteral("xMotivo"), aMotivo.isEmpty() ? motivo(aCStat) : aMotivo) +
               el(QStringLiteral("cUF"), cUF) + el(QStringLiteral("dhRecbto"), aPedido.DhRecbto) + aResto +
               QStringLiteral("</retConsReciNFe>");
    };
    QString erro;
    if (!ValidarSchema(aPedido.Mensagem, aPedido.Servico.SchemaPedido, erro)) {
        return resposta(225, erro, {});
    }
    if (aPedido.Campos.Valor(QStringLiteral("tpAmb")) != QString::number(fCenario.Ambiente)) {
        return resposta(252, {}, {});
    }
    // Any code from a rule answers the poll here, document-level or not, before the lot's
    // existence is even checked.
    if (aPedido.Regra != nullptr && aPedido.Regra->CStat) {
        return resposta(*aPedido.Regra->CStat, {}, {});
    }
    if (!lote) {
        return resposta(106, {}, {});
    }
    // A rule on the poll can also override the limit stored with the lot.
    int limite = lote->Limite105;
    if (aPedido.Regra != nullptr && aPedido.Regra->Consultas105) {
        limite = *aPedido.Regra->Consultas105;
    }
    // kConsultas105Sempre keeps every poll at 105; otherwise each poll answers 105 and is
    // registered while Consultas is below the limit, and from then on every poll gets 104 with the
    // stored protocols.
    if (limite == kConsultas105Sempre || lote->Consultas < limite) {
        fBase.RegistrarConsultaLote(nRec);
        return resposta(105, {}, {});
    }
    return resposta(104, {}, lote->Protocolos);
}

// --- consultation ----------------------------------------------------------

QString TServicosSefaz::EventoCancelamentoSimulado(const QString& aChave, const QString& aNProtNFe) {
    // Builds a signed cancellation event and its registered (135) return for a key the scenario
    // calls cancelled, with the issuer from key positions 6 to 19; the Id has the form Evento
    // gives type 110111, sequence 1, and nothing is stored.
    const QString cUF = ufOuPadrao(aChave.left(2));
    const QString id = QStringLiteral("ID110111") + aChave + QStringLiteral("01");
    const QString evento =
        QStringLiteral("<evento xmlns=\"%1\" versao=\"1.00\"><infEvento Id=\"%2\">").arg(kNsNFe, id) +
        el(QStringLiteral("cOrgao"), cUF) + el(QStringLiteral("tpAmb"), QString::number(fCenario.Ambiente)) +
        el(QStringLiteral("CNPJ"), aChave.mid(6, 14)) + el(QStringLiteral("chNFe"), aChave) +
        el(QStringLiteral("dhEvento"), doDataHora(fRelogio())) +
        el(QStringLiteral("tpEvento"), QStringLiteral("110111")) +
        el(QStringLiteral("nSeqEvento"), QStringLiteral("1")) +
        el(QStringLiteral("verEvento"), QStringLiteral("1.00")) +
        QStringLiteral("<detEvento versao=\"1.00\">") +
        el(QStringLiteral("descEvento"), QStringLiteral("Cancelamento")) +
        el(QStringLiteral("nProt"), aNProtNFe) +
        el(QStringLiteral("xJust"), QStringLiteral("CANCELAMENTO SIMULADO PELO KARDO-SEFAZ-SIM")) +
        QStringLiteral("</detEvento></infEvento></evento>");
    const QString nProt = NovoProtocolo(cUF);
    return QStringLiteral("<procEventoNFe xmlns=\"%1\" versao=\"1.00\">").arg(kNsNFe) +
           fAssinador.Assinar(evento, QStringLiteral("evento"), QStringLiteral("infEvento")) +
           QStringLiteral("<retEvento versao=\"1.00\"><infEvento Id=\"ID%1\">").arg(nProt) +
           el(QStringLiteral("tpAmb"), QString::number(fCenario.Ambiente)) +
           el(QStringLiteral("verAplic"), kVerAplic) + el(QStringLiteral("cOrgao"), cUF) +
           el(QStringLiteral("cStat"), QStringLiteral("135")) + el(QStringLiteral("xMotivo"), motivo(135)) +
           el(QStringLiteral("chNFe"), aChave) + el(QStringLiteral("tpEvento"), QStringLiteral("110111")) +
           el(QStringLiteral("xEvento"), QStringLiteral("Cancelamento")) +
           el(QStringLiteral("nSeqEvento"), QStringLiteral("1")) +
           el(QStringLiteral("dhRegEvento"), doDataHora(fRelogio())) + el(QStringLiteral("nProt"), nProt) +
           QStringLiteral("</infEvento></retEvento></procEventoNFe>");
}

QString TServicosSefaz::Consulta(TPedido& aPedido) {
    // A malformed chNFe is replaced by 44 zeros, both for the lookup and in the answer.
    const QString chave =
        chaveOu(aPedido.Campos.Valor(QStringLiteral("chNFe")), QString(44, QLatin1Char('0')));
    auto resposta = [&](int aCStat, const QString& aMotivo, const QString& aResto) {
        aPedido.CStat = QString::number(aCStat);
        return QStringLiteral("<retConsSitNFe xmlns=\"%1\" versao=\"4.00\">").arg(kNsNFe) +
               el(QStringLiteral("tpAmb"), QString::number(fCenario.Ambiente)) +
               el(QStringLiteral("verAplic"), kVerAplic) +
               el(QStringLiteral("cStat"), QString::number(aCStat)) +
               el(QStringLiteral("xMotivo"), aMotivo.isEmpty() ? motivo(aCStat) : aMotivo) +
               el(QStringLiteral("cUF"), ufOuPadrao(chave.left(2))) +
               el(QStringLiteral("dhRecbto"), aPedido.DhRecbto) + el(QStringLiteral("chNFe"), chave) +
               aResto + QStringLiteral("</retConsSitNFe>");
    };
    QString erro;
    if (!ValidarSchema(aPedido.Mensagem, aPedido.Servico.SchemaPedido, erro)) {
        return resposta(225, erro, {});
    }
    if (aPedido.Campos.Valor(QStringLiteral("tpAmb")) != QString::number(fCenario.Ambiente)) {
        return resposta(252, {}, {});
    }
    const std::optional<TNFeSimulador> nfe = fBase.NFe(chave);
    QString eventos;
    // The key's registered events follow its protocol, in registration order.
    for (const QString& e : fBase.Eventos(chave)) {
        eventos += e;
    }
    if (aPedido.Regra != nullptr && aPedido.Regra->CStat) {
        const int cStat = *aPedido.Regra->CStat;
        if (cStat != 101) {
            // A code that a document can have keeps its protocol when the key is known.
            const bool comProtocolo = nfe && (cStat == 100 || cStat == 150 || IsDenegacao(cStat));
            return resposta(cStat, {}, comProtocolo ? nfe->ProtNFe + eventos : QString());
        }
        // A key the scenario calls cancelled: its own protocol (or one made up) and a cancellation.
        QString prot = nfe ? nfe->ProtNFe : QString();
        QString nProt = nfe ? nfe->NProt : QString();
        // For an unknown key an authorization with code 100 is made up and not stored, so each
        // such consult draws a new protocol number.
        if (!nfe) {
            nProt = NovoProtocolo(ufOuPadrao(chave.left(2)));
            prot = QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID%1\">").arg(nProt) +
                   el(QStringLiteral("tpAmb"), QString::number(fCenario.Ambiente)) +
                   el(QStringLiteral("verAplic"), kVerAplic) + el(QStringLiteral("chNFe"), chave) +
                   el(QStringLiteral("dhRecbto"), aPedido.DhRecbto) + el(QStringLiteral("nProt"), nProt) +
                   el(QStringLiteral("cStat"), QStringLiteral("100")) +
                   el(QStringLiteral("xMotivo"), motivo(100)) + QStringLiteral("</infProt></protNFe>");
        }
        // A stored cancellation is already among eventos, so the simulated one is added only when
        // there is none.
        if (!fBase.Cancelada(chave)) {
            eventos += EventoCancelamentoSimulado(chave, nProt);
        }
        return resposta(101, {}, prot + eventos);
    }
    if (!nfe) {
        // With no rule code, a key the simulator never stored answers 217.
        return resposta(217, {}, {});
    }
    int cStat = nfe->CStat.toInt();
    if (const auto cancelamento = fBase.Cancelamento(chave)) {
        // Cancelled out of time answers so for the document too.
        const QString cStatEvento =
            TCamposXml::doLer(*cancelamento).Valor(QStringLiteral("retEvento/infEvento/cStat"));
        // A cancellation event answered 155 makes the document 151; any other registered
        // cancellation makes it 101.
        cStat = cStatEvento == QStringLiteral("155") ? 151 : 101;
    }
    return resposta(cStat, {}, nfe->ProtNFe + eventos);
}

// --- status ----------------------------------------------------------------

QString TServicosSefaz::Status(TPedido& aPedido) {
    const QString cUF = ufOuPadrao(aPedido.Campos.Valor(QStringLiteral("cUF")));
    auto resposta = [&](int aCStat, const QString& aMotivo) {
        aPedido.CStat = QString::number(aCStat);
        // Every status answer also carries tMed from the scenario and a fixed xObs.
        return QStringLiteral("<retConsStatServ xmlns=\"%1\" versao=\"4.00\">").arg(kNsNFe) +
               el(QStringLiteral("tpAmb"), QString::number(fCenario.Ambiente)) +
               el(QStringLiteral("verAplic"), kVerAplic) +
               el(QStringLiteral("cStat"), QString::number(aCStat)) +
               el(QStringLiteral("xMotivo"), aMotivo.isEmpty() ? motivo(aCStat) : aMotivo) +
               el(QStringLiteral("cUF"), cUF) + el(QStringLiteral("dhRecbto"), aPedido.DhRecbto) +
               el(QStringLiteral("tMed"), QString::number(fCenario.TempoMedio)) +
               el(QStringLiteral("xObs"), QStringLiteral("Simulador local kardo-sefaz-sim: não é a SEFAZ, "
                                                         "documentos sem valor fiscal")) +
               QStringLiteral("</retConsStatServ>");
    };
    QString erro;
    if (!ValidarSchema(aPedido.Mensagem, aPedido.Servico.SchemaPedido, erro)) {
        return resposta(225, erro);
    }
    if (aPedido.Campos.Valor(QStringLiteral("tpAmb")) != QString::number(fCenario.Ambiente)) {
        return resposta(252, {});
    }
    if (aPedido.Regra != nullptr && aPedido.Regra->CStat) {
        // A rule code replaces 107, e.g. 108 or 109 for a stopped service.
        return resposta(*aPedido.Regra->CStat, {});
    }
    return resposta(107, {});
}

// --- voiding ---------------------------------------------------------------

QString TServicosSefaz::Inutilizacao(TPedido& aPedido) {
    const TCamposXml& c = aPedido.Campos;
    const QString cUF = ufOuPadrao(c.Valor(QStringLiteral("infInut/cUF")));
    // aCampos echoes the request's identifying fields, left out only after a schema failure; a
    // non-empty aNProt marks homologation and adds the Id, nProt and the signature.
    auto resposta = [&](int aCStat, const QString& aMotivo, bool aCampos, const QString& aNProt) {
        aPedido.CStat = QString::number(aCStat);
        QString s = QStringLiteral("<retInutNFe xmlns=\"%1\" versao=\"4.00\"><infInut").arg(kNsNFe) +
                    (aNProt.isEmpty() ? QString() : QStringLiteral(" Id=\"ID%1\"").arg(aNProt)) +
                    QStringLiteral(">") + el(QStringLiteral("tpAmb"), QString::number(fCenario.Ambiente)) +
                    el(QStringLiteral("verAplic"), kVerAplic) +
                    el(QStringLiteral("cStat"), QString::number(aCStat)) +
                    el(QStringLiteral("xMotivo"), aMotivo.isEmpty() ? motivo(aCStat) : aMotivo) +
                    el(QStringLiteral("cUF"), cUF);
        if (aCampos) {
            for (const char* campo : {"ano", "CNPJ", "mod", "serie", "nNFIni", "nNFFin"}) {
                const QString nome = QString::fromLatin1(campo);
                s += el(nome, c.Valor(QStringLiteral("infInut/") + nome));
            }
        }
        s += el(QStringLiteral("dhRecbto"), aPedido.DhRecbto);
        if (aNProt.isEmpty()) {
            return s + QStringLiteral("</infInut></retInutNFe>");
        }
        // A homologated voiding comes signed by the authority, as the real service does.
        s += el(QStringLiteral("nProt"), aNProt) + QStringLiteral("</infInut></retInutNFe>");
        return fAssinador.Assinar(s, QStringLiteral("retInutNFe"), QStringLiteral("infInut"));
    };
    QString erro;
    // Voiding reports schema failures as 215, not 225.
    if (!ValidarSchema(aPedido.Mensagem, aPedido.Servico.SchemaPedido, erro, 215)) {
        return resposta(215, erro, false, {});
    }
    if (!TAssinadorXml::doVerificarAssinatura(aPedido.Mensagem, QStringLiteral("infInut"), erro)) {
        return resposta(297, doTextoMotivo(motivo(297) + QStringLiteral(": ") + erro), true, {});
    }
    if (c.Valor(QStringLiteral("infInut/tpAmb")) != QString::number(fCenario.Ambiente)) {
        return resposta(252, {}, true, {});
    }
    // A rule with 102 does not force success: the range checks below still run.
    if (aPedido.Regra != nullptr && aPedido.Regra->CStat && *aPedido.Regra->CStat != 102) {
        return resposta(*aPedido.Regra->CStat, {}, true, {});
    }
    const QString cnpj = c.Valor(QStringLiteral("infInut/CNPJ"));
    const QString modelo = c.Valor(QStringLiteral("infInut/mod"));
    const int serie = c.Valor(QStringLiteral("infInut/serie")).toInt();
    const QString ano = c.Valor(QStringLiteral("infInut/ano"));
    const qint64 inicio = c.Valor(QStringLiteral("infInut/nNFIni")).toLongLong();
    const qint64 fim = c.Valor(QStringLiteral("infInut/nNFFin")).toLongLong();
    // E.g. nNFIni 20 with nNFFin 10 answers 224.
    if (inicio > fim) {
        return resposta(224, {}, true, {});
    }
    // Range checks in order: the exact range already voided (563), then an overlapping voided
    // range (256), then an authorized or denied NF-e inside it (241); each message names the
    // conflicting protocol or key.
    if (const auto mesma = fBase.InutilizacaoDaFaixa(cnpj, modelo, serie, ano, inicio, fim)) {
        return resposta(563, motivo(563) + QStringLiteral(" [nProt:%1]").arg(*mesma), true, {});
    }
    if (const auto anterior = fBase.InutilizacaoSobreposta(cnpj, modelo, serie, ano, inicio, fim)) {
        return resposta(256, motivo(256) + QStringLiteral(" [nProt:%1]").arg(*anterior), true, {});
    }
    if (const auto usada = fBase.NFeNaFaixa(cUF, cnpj, modelo, serie, inicio, fim)) {
        return resposta(241, motivo(241) + QStringLiteral(" [chNFe:%1]").arg(*usada), true, {});
    }
    // The signed answer is built before storing, so an exception while signing leaves the range
    // unrecorded.
    const QString nProt = NovoProtocolo(cUF);
    const QString texto = resposta(102, {}, true, nProt);
    fBase.GravarInutilizacao(cnpj, modelo, serie, ano, inicio, fim, nProt, aPedido.Mensagem);
    return texto;
}

// --- events ----------------------------------------------------------------

QString TServicosSefaz::Evento(TPedido& aPedido) {
    const TCamposXml& c = aPedido.Campos;
    // cOrgao is echoed only as two digits, else kUfPadrao; below, idLote only as 1 to 15 digits,
    // else 0.
    const QString cOrgao = sohDigitosOu(c.Valor(QStringLiteral("infEvento/cOrgao")), 2, kUfPadrao);
    const QString idLote = c.Valor(QStringLiteral("idLote"));
    auto resposta = [&](int aCStat, const QString& aMotivo, const QString& aResto) {
        aPedido.CStat = QString::number(aCStat);
        static const QRegularExpression lote(QStringLiteral("^[0-9]{1,15}$"));
        return QStringLiteral("<retEnvEvento xmlns=\"%1\" versao=\"1.00\">").arg(kNsNFe) +
               el(QStringLiteral("idLote"), lote.match(idLote).hasMatch() ? idLote : QStringLiteral("0")) +
               el(QStringLiteral("tpAmb"), QString::number(fCenario.Ambiente)) +
               el(QStringLiteral("verAplic"), kVerAplic) + el(QStringLiteral("cOrgao"), cOrgao) +
               el(QStringLiteral("cStat"), QString::number(aCStat)) +
               el(QStringLiteral("xMotivo"), aMotivo.isEmpty() ? motivo(aCStat) : aMotivo) + aResto +
               QStringLiteral("</retEnvEvento>");
    };
    QString erro;
    // The schema also limits a lot to 20 events.
    if (!ValidarSchema(aPedido.Mensagem, aPedido.Servico.SchemaPedido, erro, 215)) {
        return resposta(215, erro, {});
    }
    // Lot-level codes from the rule answer the whole lot; 135, 136 and 155 are below 200 but still
    // apply per event.
    if (aPedido.Regra != nullptr && aPedido.Regra->CStat && !IsCodigoDocumento(*aPedido.Regra->CStat) &&
        *aPedido.Regra->CStat != 135 && *aPedido.Regra->CStat != 136 && *aPedido.Regra->CStat != 155) {
        return resposta(*aPedido.Regra->CStat, {}, {});
    }
    const QList<TTrechoXml> eventos = doTrechosElemento(aPedido.Mensagem, QStringLiteral("evento"));
    QString retornos, resumo;
    // Each event is judged on its own and gets its own retEvento, so one failing does not stop the
    // rest.
    for (qsizetype i = 0; i < eventos.size(); ++i) {
        const QString evento = doRecortarDocumento(aPedido.Mensagem, eventos[i]);
        const TCamposXml ce = TCamposXml::doLer(evento);
        const QString chave = ce.Valor(QStringLiteral("infEvento/chNFe"));
        const QString tpEvento = ce.Valor(QStringLiteral("infEvento/tpEvento"));
        const QString orgao = ce.Valor(QStringLiteral("infEvento/cOrgao"));
        const QString nSeq = ce.Valor(QStringLiteral("infEvento/nSeqEvento"));
        // One event per key, type and sequence, whatever Id the client wrote.
        const QString id = QStringLiteral("ID") + tpEvento + chave +
                           QStringLiteral("%1").arg(nSeq.toInt(), 2, 10, QLatin1Char('0'));
        const bool cancelamento =
            tpEvento == QStringLiteral("110111") || tpEvento == QStringLiteral("110112");
        // The cancellation types and 110110 are refused on a denied or cancelled NF-e.
        const bool doEmitente = cancelamento || tpEvento == QStringLiteral("110110");
        // Documentos[i] was built from the same evento elements, so it matches this one.
        const TRegraCenario* regra =
            fCenario.DecidirDocumento(QStringLiteral("evento"), aPedido.Documentos[i]);
        // The detail of each known event type has its own schema.
        QString erroDetalhe;
        // E.g. e110111_v1.00.xsd; a type or version with no such file in the folder is checked by
        // the envelope schema only.
        const QString arquivo =
            QStringLiteral("e%1_v%2.xsd").arg(tpEvento, ce.Valor(QStringLiteral("detEvento@versao")));
        const QList<TTrechoXml> det = doTrechosElemento(evento, QStringLiteral("detEvento"));
        if (!det.isEmpty() && QFileInfo::exists(Schema(arquivo))) {
            ValidarSchema(doRecortarDocumento(evento, det.first()), arquivo, erroDetalhe, 493);
        }
        // The first failure decides: detail schema 493, signature 297, environment 252, duplicate
        // Id 573, the rule's code, unknown key 136, then for emitter events a denied (205) or
        // cancelled (218) NF-e, and for 110111 a protocol that differs from the stored one (222);
        // failing none, 135.
        int cStat = 135;
        QString xMotivo;
        const std::optional<TNFeSimulador> nfe = fBase.NFe(chave);
        if (!erroDetalhe.isEmpty()) {
            cStat = 493;
            xMotivo = erroDetalhe;
        } else if (!TAssinadorXml::doVerificarAssinatura(evento, QStringLiteral("infEvento"), erro)) {
            cStat = 297;
            xMotivo = doTextoMotivo(motivo(297) + QStringLiteral(": ") + erro);
        } else if (ce.Valor(QStringLiteral("infEvento/tpAmb")) != QString::number(fCenario.Ambiente)) {
            cStat = 252;
        } else if (fBase.ExisteEvento(id)) {
            cStat = 573;
        } else if (regra != nullptr && regra->CStat) {
            cStat = *regra->CStat;
        } else if (!nfe) {
            // A key the simulator never authorized: registered, but linked to no NF-e.
            cStat = 136;
        } else if (doEmitente && IsDenegacao(nfe->CStat.toInt())) {
            cStat = 205;
        } else if (doEmitente && fBase.Cancelada(chave)) {
            cStat = 218;
        } else if (tpEvento == QStringLiteral("110111") &&
                   ce.Valor(QStringLiteral("detEvento/nProt")) != nfe->NProt) {
            cStat = 222;
        }
        if (xMotivo.isEmpty()) {
            xMotivo = motivo(cStat);
        }
        // Only 135, 136 and 155 get a protocol, a signature and a stored procEventoNFe, so
        // resending the same key, type and sequence answers 573.
        const bool registrado = cStat == 135 || cStat == 136 || cStat == 155;
        const QString nProt = registrado ? NovoProtocolo(ufOuPadrao(orgao)) : QString();
        const QString descricao = ce.Valor(QStringLiteral("detEvento/descEvento"));
        QString ret = QStringLiteral("<retEvento xmlns=\"%1\" versao=\"1.00\"><infEvento").arg(kNsNFe) +
                      (registrado ? QStringLiteral(" Id=\"ID%1\"").arg(nProt) : QString()) +
                      QStringLiteral(">") + el(QStringLiteral("tpAmb"), QString::number(fCenario.Ambiente)) +
                      el(QStringLiteral("verAplic"), kVerAplic) + el(QStringLiteral("cOrgao"), orgao) +
                      el(QStringLiteral("cStat"), QString::number(cStat)) +
                      el(QStringLiteral("xMotivo"), xMotivo) + el(QStringLiteral("chNFe"), chave) +
                      el(QStringLiteral("tpEvento"), tpEvento);
        // xEvento is written only for a description of 5 to 60 characters.
        if (registrado && descricao.size() >= 5 && descricao.size() <= 60) {
            ret += el(QStringLiteral("xEvento"), descricao);
        }
        ret += el(QStringLiteral("nSeqEvento"), nSeq);
        // The recipient is echoed only when stored as 14 digits (CNPJDest) or 11 digits (CPFDest);
        // an alphanumeric or foreign identifier is left out.
        if (registrado && nfe && !nfe->Dest.isEmpty() && digitos(nfe->Dest) == nfe->Dest &&
            (nfe->Dest.size() == 14 || nfe->Dest.size() == 11)) {
            ret += el(nfe->Dest.size() == 14 ? QStringLiteral("CNPJDest") : QStringLiteral("CPFDest"),
                      nfe->Dest);
        }
        // The registration time is the request's single receipt time.
        ret += el(QStringLiteral("dhRegEvento"), aPedido.DhRecbto);
        if (registrado) {
            ret += el(QStringLiteral("nProt"), nProt);
        }
        ret += QStringLiteral("</infEvento></retEvento>");
        if (registrado) {
            // A registered event's answer comes signed by the authority, as the real service does.
            ret = fAssinador.Assinar(ret, QStringLiteral("retEvento"), QStringLiteral("infEvento"));
            fBase.GravarEvento(id, chave, tpEvento, nProt,
                               QStringLiteral("<procEventoNFe xmlns=\"%1\" versao=\"1.00\">").arg(kNsNFe) +
                                   evento + ret + QStringLiteral("</procEventoNFe>"));
        }
        retornos += ret;
        // Collects the per-event codes for the log, e.g. "135,573".
        resumo += (resumo.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(cStat);
    }
    // The lot answer is 128 whatever the events' codes; the log shows "128/" and the list.
    const QString texto = resposta(128, {}, retornos);
    aPedido.CStat = QStringLiteral("128/") + resumo;
    return texto;
}

} // namespace kardosim
