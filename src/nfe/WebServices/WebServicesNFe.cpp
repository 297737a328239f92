/*
 * Sends NF-e and NFC-e requests to the tax authority's SOAP web services and folds the answers
 * back into the engine's documents and events. TDFeWebService::Executar runs one fixed pipeline:
 * resolve URL, version and SOAP action from the service table and the schema folder, let the
 * subclass build fDadosMsg, wrap it in a SOAP 1.2 envelope, save it, post it through
 * TWebServices::doEnviarHttp, pick the result element, and let the subclass read it in
 * TratarResposta. The subclasses for status, authorization, receipt, consultation, voiding and
 * events differ only in their fDesc descriptor, their message and their answer handling. They
 * share the engine's NotasFiscais and EventoNFe lists, and doMesclarProtocolos writes protocols
 * into those documents. TWebServices owns one instance of each service, builds the HTTP transport
 * lazily, caches the service table, and chains authorization with receipt polling in Envia;
 * callers set a service's inputs after Clear and before Executar.
 */
#include "nfe/WebServices/WebServicesNFe.h"

#include "core/ContextoAplicacao.h"
#include "nfe/Arquivos/ArquivosNFe.h"
#include "nfe/Chave/ChaveAcesso.h"
#include "nfe/Eventos/TextoEventos.h"
#include "nfe/MotorNFe.h"
#include "nfe/Regras/Validadores.h"
#include "nfe/Schema/SchemaNFe.h"
#include "nfe/WebServices/TransporteHttp.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>

namespace {

const QString kQuebra = QStringLiteral("\r\n");

// Keeps each character for which QChar::isDigit is true, so "12a3" gives "123". Comparing the
// result with the input tells whether a text is digits only, which is how event codes are checked.
QString doSomenteDigitos(const QString& aTexto) {
    QString r;
    for (const QChar c : aTexto) {
        if (c.isDigit()) {
            r.append(c);
        }
    }
    return r;
}

// Always two decimals: 4 gives "4.00" and 1 gives "1.00". This is the text of every versao
// attribute the services write.
QString doVersao(double aVersao) {
    return QString::number(aVersao, 'f', 2);
}

// The signed NFe element of a document text (declaration and nfeProc wrapper left out).
QString doElementoNFe(const QString& aXml) {
    // Only the first NFe element is kept. An empty result means the text holds no NFe, and every
    // caller treats that as "nothing to wrap or send".
    const QStringList nfes = doElementosXml(aXml, QStringLiteral("NFe"));
    return nfes.isEmpty() ? QString() : nfes.first();
}

QString doTextoElemento(const QString& aXml, const QString& aNome) {
    // An absent element gives an empty string once trimmed, so callers test only isEmpty.
    return doConteudoElemento(aXml, aNome).trimmed();
}

// Version of a schema file name ("consStatServ_v4.00.xsd" → 4.00); 0 when none.
double doVersaoDoSchema(const QString& aArquivo) {
    // Compiled once. It needs "_v", digits with an optional fraction, and ".xsd" at the very end:
    // "envEvento_v1.00.xsd" gives 1.00, while "envEvento.xsd" gives 0, and the caller then keeps
    // the table's version.
    static const QRegularExpression re(QStringLiteral("_v(\\d+(?:\\.\\d+)?)\\.xsd$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(aArquivo);
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

// File name of an event saved from a consultation (its Id without "ID").
QString doIdArquivoEvento(const TProcEventoNFeRet& aEvento) {
    // "ID3519..." becomes "3519...". An Id without the prefix is returned as it is.
    return aEvento.Id.startsWith(QLatin1String("ID")) ? aEvento.Id.mid(2) : aEvento.Id;
}

// A failed post (not a time-out): the run fails with the service's text instead of raising.
class EFalhaEnvio : public EKardoException {
public:
    using EKardoException::EKardoException;
};

} // namespace

// Maps a layout to the service key that TabelaServicos().Localizar looks up. The three event
// layouts share "RecepcaoEvento". A value with no case falls through to an empty key.
QString doLayOutParaServico(TLayOut aLayOut) {
    switch (aLayOut) {
    case TLayOut::LayNfeRecepcao:
        return QStringLiteral("NfeRecepcao");
    case TLayOut::LayNfeRetRecepcao:
        return QStringLiteral("NfeRetRecepcao");
    case TLayOut::LayNfeCancelamento:
        return QStringLiteral("NfeCancelamento");
    case TLayOut::LayNfeInutilizacao:
        return QStringLiteral("NfeInutilizacao");
    case TLayOut::LayNfeConsulta:
        return QStringLiteral("NfeConsultaProtocolo");
    case TLayOut::LayNfeStatusServico:
        return QStringLiteral("NfeStatusServico");
    case TLayOut::LayNfeCadastro:
        return QStringLiteral("NfeConsultaCadastro");
    case TLayOut::LayNFeCCe:
    case TLayOut::LayNFeEvento:
    case TLayOut::LayNFeEventoAN:
        return QStringLiteral("RecepcaoEvento");
    case TLayOut::LayNFeConsNFeDest:
        return QStringLiteral("NfeConsultaDest");
    case TLayOut::LayNFeDownloadNFe:
        return QStringLiteral("NfeDownloadNF");
    case TLayOut::LayNfeAutorizacao:
        return QStringLiteral("NfeAutorizacao");
    case TLayOut::LayNfeRetAutorizacao:
        return QStringLiteral("NfeRetAutorizacao");
    case TLayOut::LayAdministrarCSCNFCe:
        return QStringLiteral("AdministrarCSCNFCe");
    case TLayOut::LayDistDFeInt:
        return QStringLiteral("NFeDistribuicaoDFe");
    case TLayOut::LayNFCeEPEC:
        return QStringLiteral("EventoEPEC");
    }
    return {};
}

// Answer codes treated as processed. Together with IsCStatDenegado they decide whether a protocol
// is wrapped into an nfeProc and saved.
bool IsCStatProcessado(int acStat) {
    return acStat == 100 || acStat == 150;
}

// Denied codes. Callers treat them like processed ones, because the number is used and the
// document is kept.
bool IsCStatDenegado(int acStat) {
    return acStat == 110 || acStat == 301 || acStat == 302 || acStat == 303;
}

// Cancelled codes. Only the consultation counts them as a valid answer.
bool IsCStatCancelado(int acStat) {
    return acStat == 101 || acStat == 135 || acStat == 151 || acStat == 155;
}

// ================================================================ TDFeWebService

TDFeWebService::TDFeWebService(TMotorNFe& aMotor) : fMotor(aMotor) {}

TDFeWebService::~TDFeWebService() = default;

// Resets the working fields to the descriptor's defaults. fArqResp must be restored here because
// TNFeRecepcao::TratarResposta changes it to "pro-lot" on a synchronous answer.
void TDFeWebService::Clear() {
    fLayout = fDesc.Layout;
    fStatus = fDesc.Status;
    fArqEnv = fDesc.ArqEnv;
    fArqResp = fDesc.ArqResp;
    fDadosMsg.clear();
    fEnvelopeSoap.clear();
    fRetornoWS.clear();
    fRetWS.clear();
    fMsg.clear();
}

// Contingency emission routes every service to the pseudo-UFs "SVC-AN" and "SVC-RS". Otherwise the
// configured UF is used. The subclasses override this to take the UF from a document or a key.
QString TDFeWebService::doUF() const {
    const TConfiguracoesNFe& conf = fMotor.Configuracoes();
    switch (conf.Geral().FormaEmissao()) {
    case TMotorTipoEmissao::teSVCAN:
        return QStringLiteral("SVC-AN");
    case TMotorTipoEmissao::teSVCRS:
        return QStringLiteral("SVC-RS");
    default:
        return conf.WebServices().UF();
    }
}

void TDFeWebService::doPublicarStatus(TStatusMotorNFe aStatus) {
    fMotor.setStatus(aStatus);
}

// Goes through TWebServices::doEsperar, so an fEsperar callback set there replaces the real sleep
// for every service.
void TDFeWebService::doEsperar(int aMs) {
    fMotor.WebServices().doEsperar(aMs);
}

// The handled flag is dropped here. Only Executar's error path acts on it.
void TDFeWebService::doLog(const QString& aTexto) const {
    bool tratado = false;
    fMotor.doGravarLog(aTexto, tratado);
}

// The base message is the bare exception text. Each subclass puts its own service header in front
// of it.
QString TDFeWebService::GerarMsgErro(const std::exception& e) const {
    return doMensagemDe(e);
}

// Prefix of the response file names only; request files always get a timestamp in Executar.
// Voiding and events override it with their Id or lot number.
QString TDFeWebService::GerarPrefixoArquivo() const {
    return TContextoAplicacao::Agora().toString(QStringLiteral("yyyyMMddhhmmss"));
}

void TDFeWebService::doDefinirURL() {
    const TConfiguracoesNFe& conf = fMotor.Configuracoes();
    const QString servico = doLayOutParaServico(fLayout);
    const double desejada = doVersaoDFParaNumero(conf.Geral().VersaoDF());
    const QString modelo =
        conf.Geral().ModeloDF() == TpcnModeloDF::moNFCe ? QStringLiteral("NFCe") : QStringLiteral("NFe");
    // Looks the service up by model ("NFe" or "NFCe"), the UF from the overridable doUF, the
    // environment, the service key and the configured document version. The URL, version, service
    // and SOAP action found are copied as they are; empty ones get defaults in doInicializar.
    const TServicoLocalizado local = fMotor.WebServices().TabelaServicos().Localizar(
        modelo, doUF(), conf.WebServices().Ambiente(), servico, desejada);
    fURL = local.URL;
    fVersao = local.Versao;
    fServico = local.Servico;
    fSoapAction = local.SoapAction;
    // The message version follows the schemas at hand: events go as 1.00 although the
    // table key says 4.00.
    if (!fDesc.Schema.isEmpty()) {
        // TPastaSchemasNFe throws when there is no schema folder. The catch below keeps the
        // table's version in that case.
        try {
            const QString arquivo =
                TPastaSchemasNFe(conf.Arquivos().PathSchemas()).doArquivo(fDesc.Schema, fVersao);
            // Only an existing schema file whose name carries a version can override. For example,
            // the table gives 4.00 and the file is "envEvento_v1.00.xsd", so fVersao becomes 1.00
            // and fVersaoServico becomes "1.00".
            if (QFileInfo::exists(arquivo)) {
                const double v = doVersaoDoSchema(arquivo);
                if (v > 0) {
                    fVersao = v;
                }
            }
        } catch (const EKardoException&) {
            // No schema folder: the table's version stands.
        }
    }
    // fVersaoServico is the text form that every message and nfeProc wrapper puts in its versao
    // attribute.
    fVersaoServico = doVersao(fVersao);
}

// Clears the per-run fields and resolves the endpoint before DefinirDadosMsg runs, because the
// messages read fVersaoServico and fURL.
void TDFeWebService::doInicializar() {
    fDadosMsg.clear();
    fEnvelopeSoap.clear();
    fRetornoWS.clear();
    fRetWS.clear();
    fMsg.clear();
    fLayout = fDesc.Layout;
    doDefinirURL();
    // Defaults are built only after the table has had its say. For example, ServicoSoap
    // "NFeStatusServico4" gives kNamespaceNFe + "/wsdl/NFeStatusServico4", and the action then
    // appends "/nfeStatusServicoNF".
    if (fServico.isEmpty()) {
        fServico = kNamespaceNFe + QStringLiteral("/wsdl/") + fDesc.ServicoSoap;
    }
    if (fSoapAction.isEmpty()) {
        fSoapAction = fServico + QLatin1Char('/') + fDesc.Operacao;
    }
    // An empty URL stops the run before any message is built, saved or sent.
    if (fURL.isEmpty()) {
        throw EMotorNFeException(QStringLiteral("URL não definida para: ") + fDesc.Classe);
    }
    if (fServico.isEmpty()) {
        throw EMotorNFeException(QStringLiteral("Servico não definido para: ") + fDesc.Classe);
    }
    if (fSoapAction.isEmpty()) {
        throw EMotorNFeException(QStringLiteral("SoapAction não definido para: ") + fDesc.Classe);
    }
    // A table action of "*" becomes empty, and the transport then sends no SOAPAction header.
    if (fSoapAction == QLatin1String("*")) {
        fSoapAction.clear();
    }
    // The service's status is published only once the endpoint is known to be complete.
    doPublicarStatus(fStatus);
}

// The message sits inside nfeDadosMsg, whose namespace is fServico. No XML declaration is added
// here; doEnviar adds one to the copy it sends.
void TDFeWebService::doMontarEnvelope() {
    // Layout 4.00 has no SOAP header (nfeCabecMsg).
    fEnvelopeSoap = QStringLiteral("<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                   "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                                   "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
                                   "<soap12:Body><nfeDadosMsg xmlns=\"") +
                    fServico + QStringLiteral("\">") + fDadosMsg +
                    QStringLiteral("</nfeDadosMsg></soap12:Body></soap12:Envelope>");
}

// Nothing is written when the option is off or the content is empty. The path is PathSalvar with
// the name appended directly, with no separator added in between.
void TDFeWebService::doSalvar(const QString& aNome, const QString& aConteudo, bool aOpcao) const {
    if (!aOpcao || aConteudo.isEmpty()) {
        return;
    }
    doGravarArquivoXml(fMotor.Configuracoes().Arquivos().PathSalvar() + aNome, aConteudo);
}

void TDFeWebService::doEnviar() {
    TDFeSSL& ssl = fMotor.SSL();
    const TConfiguracoesNFe& conf = fMotor.Configuracoes();
    // A certificate counts as present when any file, data or serial number is set, either in the
    // configuration or in the security layer. Its validity is checked only then, and only when
    // VerificarValidade is on.
    const bool temCertificado = !conf.Certificados().ArquivoPFX().isEmpty() ||
                                !conf.Certificados().DadosPFX().isEmpty() ||
                                !conf.Certificados().NumeroSerie().isEmpty() || !ssl.ArquivoPFX().isEmpty() ||
                                !ssl.DadosPFX().isEmpty() || !ssl.NumeroSerie().isEmpty();
    if (temCertificado && ssl.VerificarValidade()) {
        ssl.doVerificarValidadeCertificado();
    }
    QString envelope = fEnvelopeSoap;
    // The body always goes out as UTF-8 bytes, so a UTF-8 declaration is put in front unless the
    // text already starts with one. Only this copy changes; the saved "-soap.xml" keeps
    // fEnvelopeSoap as built.
    static const QRegularExpression declaraUtf8(
        QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']utf-8[\"']"),
        QRegularExpression::CaseInsensitiveOption);
    if (!declaraUtf8.match(envelope).hasMatch()) {
        envelope.prepend(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    }

    // The transport reads these from the security layer; they are put back afterwards.
    struct TRestaura {
        // Each member initializer reads the current setting when restaura is constructed, before
        // the lines below overwrite it. The destructor writes every value back on any exit from
        // doEnviar, including a throw from the post.
        TDFeSSL& fSSL;
        bool fUsaCertificado = fSSL.UseCertificateHTTP();
        QString fProxyHost = fSSL.ProxyHost();
        QString fProxyPort = fSSL.ProxyPort();
        QString fProxyUser = fSSL.ProxyUser();
        QString fProxyPass = fSSL.ProxyPass();
        ~TRestaura() {
            fSSL.setUseCertificateHTTP(fUsaCertificado);
            fSSL.setProxyHost(fProxyHost);
            fSSL.setProxyPort(fProxyPort);
            fSSL.setProxyUser(fProxyUser);
            fSSL.setProxyPass(fProxyPass);
        }
    } restaura{ssl};
    // Certificate use is forced on and the proxy comes from the WebServices configuration, because
    // the transport reads both from the security layer for this post.
    ssl.setUseCertificateHTTP(true);
    ssl.setProxyHost(conf.WebServices().ProxyHost());
    ssl.setProxyPort(conf.WebServices().ProxyPort());
    ssl.setProxyUser(conf.WebServices().ProxyUser());
    ssl.setProxyPass(conf.WebServices().ProxyPass());

    TRequisicaoHttp req;
    req.Url = fURL;
    req.Corpo = envelope.toUtf8();
    req.SoapAction = fSoapAction;
    TRespostaHttp resp;
    try {
        resp = fMotor.WebServices().doEnviarHttp(req);
    } catch (const ETempoEsgotadoHttp&) {
        throw;
    } catch (const EKardoException& e) {
        throw EFalhaEnvio(e.Mensagem());
    }
    // This check runs before decoding. Exceeding the limit raises EMotorNFeException, not
    // EFalhaEnvio, so Executar handles it like a processing error.
    if (resp.Corpo.size() > kTamanhoMaximoResposta) {
        throw EMotorNFeException(
            QStringLiteral("Resposta do webservice com %1 bytes excede o limite de %2 bytes.")
                .arg(resp.Corpo.size())
                .arg(kTamanhoMaximoResposta));
    }
    // The answer is decoded as UTF-8 whatever charset the server declares.
    fRetornoWS = QString::fromUtf8(resp.Corpo);
}

// Tries the descriptor's result names in order, and the first one with non-blank content wins. For
// example, the status service tries "nfeStatusServicoNF2Result", then "NfeStatusServicoNFResult",
// then "nfeResultMsg". When none matches, the raw answer is appended to the error.
void TDFeWebService::doExtrairResposta() {
    for (const QString& nome : fDesc.Resultados) {
        const QString conteudo = doConteudoElemento(fRetornoWS, nome);
        if (!conteudo.isNull() && !conteudo.trimmed().isEmpty()) {
            fRetWS = conteudo.trimmed();
            return;
        }
    }
    QString msg = QStringLiteral("Erro ao obter resposta do webservice.");
    if (!fRetornoWS.isEmpty()) {
        msg += kQuebra + fRetornoWS;
    }
    throw EMotorNFeException(msg);
}

bool TDFeWebService::Executar() {
    doLog(QStringLiteral("Inicio ") + fDesc.Classe);
    bool ok = false;
    // Returns the engine to idle unless fManterStatus is set. TNFeRetRecepcao sets it so that the
    // status holds across its repeated calls.
    const auto finalizar = [this] {
        if (!fManterStatus) {
            doPublicarStatus(TStatusMotorNFe::stIdle);
        }
    };
    try {
        doInicializar();
        DefinirDadosMsg();
        doMontarEnvelope();
        // Request files are stamped with the clock. Response files use GerarPrefixoArquivo, so a
        // subclass can name them by Id or lot instead.
        const QString prefixo = TContextoAplicacao::Agora().toString(QStringLiteral("yyyyMMddhhmmss"));
        const TConfiguracoesNFe& conf = fMotor.Configuracoes();
        // The bare message is saved under Geral().Salvar and the envelope under
        // WebServices().Salvar. Each is skipped when empty.
        doSalvar(prefixo + QLatin1Char('-') + fArqEnv + QStringLiteral(".xml"), fDadosMsg,
                 conf.Geral().Salvar());
        doSalvar(prefixo + QLatin1Char('-') + fArqEnv + QStringLiteral("-soap.xml"), fEnvelopeSoap,
                 conf.WebServices().Salvar());
        doEnviar();
        doExtrairResposta();
        try {
            // An EMotorNFeException from the subclass passes through as it is. Any other
            // EKardoException, such as from parsing, is rewrapped with the raw answer appended.
            ok = TratarResposta();
        } catch (const EMotorNFeException&) {
            throw;
        } catch (const EKardoException& e) {
            // The answer message itself is not XML.
            throw EMotorNFeException(QStringLiteral("Erro ao obter resposta do webservice.") + kQuebra +
                                     e.Mensagem() + kQuebra + fRetornoWS);
        }
        // Logging and saving of the answer happen only after TratarResposta returns without
        // throwing, whatever its result.
        doLog(GerarMsgLog());
        const QString resp = GerarPrefixoArquivo() + QLatin1Char('-') + fArqResp;
        doSalvar(resp + QStringLiteral(".xml"), fRetWS, conf.Geral().Salvar());
        doSalvar(resp + QStringLiteral("-soap.xml"), fRetornoWS, conf.WebServices().Salvar());
    } catch (const EFalhaEnvio& e) {
        fMsg = GerarMsgErro(e);
        doLog(QStringLiteral("ERRO: ") + fMsg);
        ok = false;
    } catch (const std::exception& e) {
        bool tratado = false;
        fMotor.doGravarLog(QStringLiteral("ERRO: ") + doMensagemDe(e), tratado);
        finalizar();
        if (!tratado) {
            throw;
        }
        return false;
    }
    finalizar();
    return ok;
}

// ================================================================ TNFeWebService

int TNFeWebService::doIndiceDaChave(const QString& aChave) const {
    // Normalizes the key with doCaracteresChave, then scans the list in order. It returns the
    // first document whose NumID matches, or -1.
    const QString chave = doCaracteresChave(aChave);
    TNotasFiscais& notas = fMotor.NotasFiscais();
    for (int i = 0; i < notas.Count(); ++i) {
        if (notas[i].NumID() == chave) {
            return i;
        }
    }
    return -1;
}

// The check is skipped when the option is off, when the answer carries no digest, or when the key
// belongs to no listed document. The local digest comes from the parsed signature, or else from
// the signed XML, or else from the original. A mismatch throws.
void TNFeWebService::doConferirDigest(const QString& aChave, const QString& aDigVal, bool aSemCaixa) const {
    if (!fMotor.Configuracoes().Geral().ValidarDigest() || aDigVal.isEmpty()) {
        return;
    }
    const int i = doIndiceDaChave(aChave);
    if (i < 0) {
        return;
    }
    NotaFiscal& nota = fMotor.NotasFiscais()[i];
    QString digest = nota.NFe.signature.DigestValue;
    if (digest.isEmpty()) {
        digest = doTextoElemento(nota.XMLAssinado().isEmpty() ? nota.XMLOriginal() : nota.XMLAssinado(),
                                 QStringLiteral("DigestValue"));
    }
    if (digest.compare(aDigVal, aSemCaixa ? Qt::CaseInsensitive : Qt::CaseSensitive) != 0) {
        throw EMotorNFeException(
            QStringLiteral("DigestValue do documento %1 não confere.").arg(doCaracteresChave(aChave)));
    }
}

// Returns without writing when saving is off, or when only processed documents are saved and this
// one is not. An existing file at NomeArq is rewritten, and the computed path is written when it
// differs. For example, with NomeArq empty the computed file is written and adopted as NomeArq.
void TNFeWebService::doGravarNFe(int aIndice) const {
    const TConfiguracoesNFe& conf = fMotor.Configuracoes();
    NotaFiscal& nota = fMotor.NotasFiscais()[aIndice];
    if (!conf.Arquivos().Salvar() || (conf.Arquivos().SalvarApenasNFeProcessadas() && !nota.Processada())) {
        return;
    }
    const QString calculado = nota.CalcularNomeArquivoCompleto();
    if (!nota.NomeArq().isEmpty() && QFileInfo::exists(nota.NomeArq())) {
        doGravarArquivoXml(nota.NomeArq(), nota.XMLOriginal());
    }
    if (QDir::cleanPath(calculado) != QDir::cleanPath(nota.NomeArq())) {
        doGravarArquivoXml(calculado, nota.XMLOriginal());
        if (nota.NomeArq().isEmpty()) {
            nota.setNomeArq(calculado);
        }
    }
}

void TNFeWebService::doMesclarProtocolos(const QList<TProtNFeRet>& aProtocolos) {
    for (const TProtNFeRet& p : aProtocolos) {
        // All digests are checked before any document is touched, so a mismatch throws with the
        // whole lot unchanged.
        doConferirDigest(p.chNFe, p.digVal, false);
    }
    for (const TProtNFeRet& p : aProtocolos) {
        // Protocols for keys that belong to no listed document are ignored.
        const int i = doIndiceDaChave(p.chNFe);
        if (i < 0) {
            continue;
        }
        NotaFiscal& nota = fMotor.NotasFiscais()[i];
        TProcNFe& proc = nota.NFe.procNFe;
        // tpAmb changes only when the code converts; an unknown code leaves the previous value.
        if (const auto amb = doTpAmbDeCodigo(p.tpAmb)) {
            proc.tpAmb = *amb;
        }
        proc.verAplic = p.verAplic;
        proc.chNFe = p.chNFe;
        proc.dhRecbto = p.dhRecbto;
        proc.nProt = p.nProt;
        proc.digVal = p.digVal;
        proc.cStat = p.cStat;
        proc.xMotivo = p.xMotivo;
        proc.cMsg = p.cMsg;
        proc.xMsg = p.xMsg;
        proc.Id = p.Id;
        // The protocol fields and its XML are stored for every matched document, whatever its
        // cStat. The nfeProc wrapping below is limited to processed and denied ones.
        nota.setXMLprotNFe(p.XMLprotNFe);
        // A denial is as final as an authorization: the number is used and the document kept.
        if (!IsCStatProcessado(p.cStat) && !IsCStatDenegado(p.cStat)) {
            continue;
        }
        // The signed text is preferred, so the wrapped NFe carries its signature.
        const QString nfe =
            doElementoNFe(nota.XMLAssinado().isEmpty() ? nota.XMLOriginal() : nota.XMLAssinado());
        if (nfe.isEmpty() || p.XMLprotNFe.isEmpty()) {
            continue;
        }
        // XMLOriginal becomes an nfeProc holding the NFe and the protNFe, versioned with
        // fVersaoServico. It is then written through doGravarNFe's rules.
        nota.setXMLOriginal(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"") +
                            fVersaoServico + QStringLiteral("\" xmlns=\"") + kNamespaceNFe +
                            QStringLiteral("\">") + nfe + p.XMLprotNFe + QStringLiteral("</nfeProc>"));
        doGravarNFe(i);
    }
}

// ================================================================ status

TNFeStatusServico::TNFeStatusServico(TMotorNFe& aMotor) : TNFeWebService(aMotor) {
    // The descriptor holds the layout, the published status, the SOAP service and operation, the
    // schema, the result element names tried in order, the request and response file suffixes, and
    // the class name used in logs and errors.
    fDesc = {TLayOut::LayNfeStatusServico,
             TStatusMotorNFe::stNFeStatusServico,
             QStringLiteral("NFeStatusServico4"),
             QStringLiteral("nfeStatusServicoNF"),
             QStringLiteral("consStatServ"),
             {QStringLiteral("nfeStatusServicoNF2Result"), QStringLiteral("NfeStatusServicoNFResult"),
              QStringLiteral("nfeResultMsg")},
             QStringLiteral("ped-sta"),
             QStringLiteral("sta"),
             QStringLiteral("TNFeStatusServico")};
    // Clear copies the descriptor into the working fields, so it has to run after fDesc is
    // assigned.
    Clear();
}

void TNFeStatusServico::Clear() {
    TNFeWebService::Clear();
    fRet = {};
}

bool TNFeStatusServico::Executar() {
    // Reset before the run, so a failure never leaves the previous answer readable.
    fRet = {};
    return TNFeWebService::Executar();
}

void TNFeStatusServico::DefinirDadosMsg() {
    const TConfiguracoesNFe& conf = fMotor.Configuracoes();
    // Environment and UF are written as numeric codes from the configuration, not from any
    // document.
    fDadosMsg = QStringLiteral("<consStatServ xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb><cUF>%4</cUF>"
                               "<xServ>STATUS</xServ></consStatServ>")
                    .arg(kNamespaceNFe, fVersaoServico)
                    .arg(conf.WebServices().AmbienteCodigo())
                    .arg(conf.WebServices().UFCodigo());
}

bool TNFeStatusServico::TratarResposta() {
    fRet = doLerRetConsStatServ(fRetWS);
    fMsg = fRet.xMotivo + kQuebra + fRet.xObs;
    // The SVRS answers in its own time zone rules: outside summer time a received time
    // far from now is an hour ahead.
    if (fURL.contains(QLatin1String("svrs.rs.gov.br"), Qt::CaseInsensitive) && fRet.dhRecbto.isValid() &&
        !fRet.dhRecbto.isDaylightTime() &&
        std::abs(fRet.dhRecbto.secsTo(TContextoAplicacao::Agora())) > 50 * 60) {
        fRet.dhRecbto = fRet.dhRecbto.addSecs(-3600);
    }
    // TMed is in seconds and the wait is in milliseconds: 3 becomes 3000. TNFeRetRecepcao then
    // uses this as its first wait.
    if (fMotor.Configuracoes().WebServices().AjustaAguardaConsultaRet()) {
        fMotor.Configuracoes().WebServices().setAguardarConsultaRet(fRet.TMed * 1000);
    }
    // Only cStat 107 counts as success. Any other parsed answer returns false, with fMsg holding
    // xMotivo and xObs.
    return fRet.cStat == 107;
}

QString TNFeStatusServico::GerarMsgErro(const std::exception& e) const {
    return QStringLiteral("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.") +
           kQuebra + doMensagemDe(e);
}

// ================================================================ authorization

TNFeRecepcao::TNFeRecepcao(TMotorNFe& aMotor) : TNFeWebService(aMotor) {
    // The authorization answer can arrive under any of six element names, plain or zipped, and
    // each is tried in turn.
    fDesc = {TLayOut::LayNfeAutorizacao,
             TStatusMotorNFe::stNFeRecepcao,
             QStringLiteral("NFeAutorizacao4"),
             QStringLiteral("nfeAutorizacaoLote"),
             QStringLiteral("enviNFe"),
             {QStringLiteral("nfeAutorizacaoLoteResult"), QStringLiteral("nfeAutorizacaoResult"),
              QStringLiteral("nfeAutorizacaoLoteZipResult"), QStringLiteral("nfeResultMsg"),
              QStringLiteral("nfeResultMsgZip"), QStringLiteral("nfeRecepcaoLote2Result")},
             QStringLiteral("env-lot"),
             QStringLiteral("rec"),
             QStringLiteral("TNFeRecepcao")};
    Clear();
}

// fRespostaSincrona and the protocol must be cleared, because Envia reads them to decide whether
// to poll for a receipt.
void TNFeRecepcao::Clear() {
    TNFeWebService::Clear();
    fRet = {};
    fProtocolo.clear();
    fcStat = 0;
    fxMotivo.clear();
    fRespostaSincrona = false;
}

// The UF comes from the first document's cUF, unless emission is in contingency or there are no
// documents, in which case the base rule applies.
QString TNFeRecepcao::doUF() const {
    const TConfiguracoesNFe& conf = fMotor.Configuracoes();
    const TMotorTipoEmissao forma = conf.Geral().FormaEmissao();
    if (forma == TMotorTipoEmissao::teSVCAN || forma == TMotorTipoEmissao::teSVCRS ||
        fMotor.NotasFiscais().Count() == 0) {
        return TNFeWebService::doUF();
    }
    return doSiglaDaUF(fMotor.NotasFiscais()[0].NFe.Ide.cUF);
}

void TNFeRecepcao::DefinirDadosMsg() {
    TNotasFiscais& notas = fMotor.NotasFiscais();
    const TConfiguracoesNFe& conf = fMotor.Configuracoes();
    const bool nfce = conf.Geral().ModeloDF() == TpcnModeloDF::moNFCe;
    // Lot limits: up to 50 NF-e, or a single NFC-e. An NFC-e is always sent synchronously,
    // whatever setSincrono asked.
    if (!nfce && notas.Count() > 50) {
        throw EMotorNFeException(QStringLiteral("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) "
                                                "excedido. Quantidade atual: %1")
                                     .arg(notas.Count()));
    }
    if (nfce && notas.Count() > 1) {
        throw EMotorNFeException(QStringLiteral("ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) "
                                                "excedido. Quantidade atual: %1")
                                     .arg(notas.Count()));
    }
    if (nfce) {
        fSincrono = true;
    }
    QString documentos;
    for (int i = 0; i < notas.Count(); ++i) {
        NotaFiscal& nota = notas[i];
        // Every document's tpAmb must match the configured environment. The first mismatch stops
        // the whole lot before anything is sent.
        if (nota.NFe.Ide.tpAmb != conf.WebServices().Ambiente()) {
            throw EMotorNFeException(QStringLiteral("Ambiente do XML (tpAmb) é diferente do configurado no "
                                                    "Componente (Configuracoes.WebServices.Ambiente)"));
        }
        const QString nfe =
            doElementoNFe(nota.XMLAssinado().isEmpty() ? nota.XMLOriginal() : nota.XMLAssinado());
        if (nfe.isEmpty()) {
            throw EMotorNFeException(QStringLiteral("NFe não encontrada no XML"));
        }
        documentos += nfe;
    }
    // idLote is fLote as given, and indSinc is "1" for synchronous or "0" otherwise. The documents
    // follow in list order.
    fDadosMsg = QStringLiteral("<enviNFe xmlns=\"%1\" versao=\"%2\"><idLote>%3</idLote><indSinc>%4</indSinc>")
                    .arg(kNamespaceNFe, fVersaoServico, fLote,
                         fSincrono ? QStringLiteral("1") : QStringLiteral("0")) +
                documentos + QStringLiteral("</enviNFe>");
    // The limit is 512000 QString characters, which is 500 × 1024. The size reported is truncated:
    // 600000 characters shows as 585.
    if (fDadosMsg.size() > 512000) {
        throw EMotorNFeException(
            QStringLiteral("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: %1 Kbytes")
                .arg(fDadosMsg.size() / 1024));
    }
}

bool TNFeRecepcao::TratarResposta() {
    fRet = doLerRetLoteNFe(fRetWS);
    // A lot answer carrying protocols is synchronous. Without protocols only cStat 103 succeeds,
    // and the receipt query must follow.
    fRespostaSincrona = !fRet.ProtDFe.isEmpty();
    fcStat = fRet.cStat;
    fxMotivo = fRet.xMotivo;
    if (!fRespostaSincrona) {
        fMsg = fRet.xMotivo;
        return fRet.cStat == 103;
    }
    // The first protocol's cStat and reason replace the lot's when present, so fcStat and fMsg
    // describe the document.
    const TProtNFeRet& prot = fRet.ProtDFe.first();
    if (prot.cStat > 0) {
        fcStat = prot.cStat;
    }
    if (!prot.xMotivo.isEmpty()) {
        fxMotivo = prot.xMotivo;
    }
    fMsg = fxMotivo;
    // Synchronous answers are saved as "pro-lot" rather than "rec". Clear restores the
    // descriptor's name for the next run.
    fArqResp = QStringLiteral("pro-lot");
    // Success needs lot cStat 104 and a first protocol that is processed or denied. Only then are
    // protocols merged and fProtocolo set.
    if (fRet.cStat != 104 || !(IsCStatProcessado(prot.cStat) || IsCStatDenegado(prot.cStat))) {
        return false;
    }
    doMesclarProtocolos(fRet.ProtDFe);
    fProtocolo = prot.nProt;
    return true;
}

QString TNFeRecepcao::GerarMsgErro(const std::exception& e) const {
    return QStringLiteral("WebService Autorização NF-e:\r\n- Inativo ou Inoperante tente novamente.") +
           kQuebra + doMensagemDe(e);
}

// ================================================================ receipt

TNFeRecibo::TNFeRecibo(TMotorNFe& aMotor) : TNFeWebService(aMotor) {
    fDesc = {TLayOut::LayNfeRetAutorizacao,
             TStatusMotorNFe::stNFeRecibo,
             QStringLiteral("NFeRetAutorizacao4"),
             QStringLiteral("nfeRetAutorizacaoLote"),
             QStringLiteral("consReciNFe"),
             {QStringLiteral("nfeRetAutorizacaoResult"), QStringLiteral("nfeRetAutorizacaoLoteResult"),
              QStringLiteral("nfeResultMsg"), QStringLiteral("nfeRetRecepcao2Result")},
             QStringLiteral("ped-rec"),
             QStringLiteral("pro-rec"),
             QStringLiteral("TNFeRecibo")};
    Clear();
}

void TNFeRecibo::Clear() {
    TNFeWebService::Clear();
    fRet = {};
    fcStat = 0;
}

// Same UF rule as the authorization: the first document's cUF, unless in contingency or the list
// is empty.
QString TNFeRecibo::doUF() const {
    const TMotorTipoEmissao forma = fMotor.Configuracoes().Geral().FormaEmissao();
    if (forma != TMotorTipoEmissao::teSVCAN && forma != TMotorTipoEmissao::teSVCRS &&
        fMotor.NotasFiscais().Count() > 0) {
        return doSiglaDaUF(fMotor.NotasFiscais()[0].NFe.Ide.cUF);
    }
    return TNFeWebService::doUF();
}

void TNFeRecibo::DefinirDadosMsg() {
    // Asks for the result of fRecibo, using the configured environment code.
    fDadosMsg = QStringLiteral("<consReciNFe xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb><nRec>%4</nRec>"
                               "</consReciNFe>")
                    .arg(kNamespaceNFe, fVersaoServico)
                    .arg(fMotor.Configuracoes().WebServices().AmbienteCodigo())
                    .arg(fRecibo);
}

bool TNFeRecibo::TratarResposta() {
    fRet = doLerRetLoteNFe(fRetWS);
    fcStat = fRet.cStat;
    // fMsg takes the first protocol's reason when there is one, otherwise the lot's. Only cStat
    // 104 succeeds.
    fMsg = fRet.ProtDFe.isEmpty() ? fRet.xMotivo : fRet.ProtDFe.first().xMotivo;
    return fRet.cStat == 104;
}

QString TNFeRecibo::GerarMsgErro(const std::exception& e) const {
    return QStringLiteral("WebService Retorno de Autorização:\r\n- Inativo ou Inoperante tente novamente.") +
           kQuebra + doMensagemDe(e);
}

// Reuses the receipt descriptor and changes only the published status and class name. Clear runs
// again so the working fields pick up the new status.
TNFeRetRecepcao::TNFeRetRecepcao(TMotorNFe& aMotor) : TNFeRecibo(aMotor) {
    fDesc.Status = TStatusMotorNFe::stNFeRetRecepcao;
    fDesc.Classe = QStringLiteral("TNFeRetRecepcao");
    Clear();
}

void TNFeRetRecepcao::Clear() {
    TNFeRecibo::Clear();
    fConsultas = 0;
}

bool TNFeRetRecepcao::Executar() {
    const TWebServicesConf& ws = fMotor.Configuracoes().WebServices();
    // Results left by a previous lot on its documents (Envia clears the service first, so the
    // keys are kept apart from the answer).
    for (const QString& chave : std::as_const(fChavesAnteriores)) {
        const int i = doIndiceDaChave(chave);
        if (i >= 0) {
            TProcNFe& proc = fMotor.NotasFiscais()[i].NFe.procNFe;
            proc.dhRecbto = {};
            proc.cStat = 0;
            proc.cMsg.clear();
        }
    }
    fChavesAnteriores.clear();
    fConsultas = 0;
    // fManterStatus keeps each inner Executar from returning the engine to idle. volta's
    // destructor resets it and publishes idle on every exit, including throws.
    fManterStatus = true;
    doPublicarStatus(TStatusMotorNFe::stNFeRetRecepcao);
    struct TVoltaAoIdle {
        TNFeRetRecepcao& s;
        ~TVoltaAoIdle() {
            s.fManterStatus = false;
            s.doPublicarStatus(TStatusMotorNFe::stIdle);
        }
    } volta{*this};

    // The first wait is AguardarConsultaRet, which the status service may have set from TMed. A
    // value of zero or less means no wait.
    doEsperar(ws.AguardarConsultaRet());
    bool ok = TNFeRecibo::Executar();
    ++fConsultas;
    // While the answer stays 105, the query repeats up to Tentativas more times, at least once,
    // each after at least 1000 ms. For example, with Tentativas 3 and 105 every time, there are 4
    // queries and fConsultas is 4. Tentativas 0 still allows 1 retry.
    const int tentativas = std::max(1, ws.Tentativas());
    for (int feitas = 0; fRet.cStat == 105 && feitas < tentativas; ++feitas) {
        doEsperar(std::max(1000, ws.IntervaloTentativas()));
        ok = TNFeRecibo::Executar();
        ++fConsultas;
    }
    // Keys are recorded before the success test, so the next run clears them even when this one
    // failed.
    for (const TProtNFeRet& p : fRet.ProtDFe) {
        fChavesAnteriores.append(p.chNFe);
    }
    if (!ok || fRet.cStat != 104) {
        return false;
    }
    // Merging throws on a digest mismatch before any document changes.
    doMesclarProtocolos(fRet.ProtDFe);
    doMontarResumo();
    // True only when at least one protocol is processed or denied and belongs to a listed
    // document.
    return std::any_of(fRet.ProtDFe.cbegin(), fRet.ProtDFe.cend(), [this](const TProtNFeRet& p) {
        return (IsCStatProcessado(p.cStat) || IsCStatDenegado(p.cStat)) && doIndiceDaChave(p.chNFe) >= 0;
    });
}

void TNFeRetRecepcao::doMontarResumo() {
    if (fRet.ProtDFe.isEmpty()) {
        return;
    }
    // The summary starts from the first protocol's reason and cStat.
    fMsg = fRet.ProtDFe.first().xMotivo;
    fcStat = fRet.ProtDFe.first().cStat;
    // Every document of the lot left unconfirmed, also one the answer did not name.
    QString pendentes;
    TNotasFiscais& notas = fMotor.NotasFiscais();
    // Scans every listed document, not only those in the answer. A document with no usable result
    // adds a line "nNF->cStat-xMotivo"; for example, document 12 with no result gives "12->0-".
    for (int i = 0; i < notas.Count(); ++i) {
        const TProcNFe& proc = notas[i].NFe.procNFe;
        if (IsCStatProcessado(proc.cStat) || IsCStatDenegado(proc.cStat)) {
            continue;
        }
        pendentes += kQuebra + QString::number(notas[i].NFe.Ide.nNF) + QStringLiteral("->") +
                     QString::number(proc.cStat) + QLatin1Char('-') + proc.xMotivo;
    }
    if (!pendentes.isEmpty()) {
        fMsg += kQuebra + QStringLiteral("Nota(s) não confirmadas:") + pendentes;
    }
}

// ================================================================ consultation

TNFeConsulta::TNFeConsulta(TMotorNFe& aMotor) : TNFeWebService(aMotor) {
    fDesc = {TLayOut::LayNfeConsulta,
             TStatusMotorNFe::stNFeConsulta,
             QStringLiteral("NFeConsultaProtocolo4"),
             QStringLiteral("nfeConsultaNF"),
             QStringLiteral("consSitNFe"),
             {QStringLiteral("NfeConsultaNF2Result"), QStringLiteral("NfeConsultaNFResult"),
              QStringLiteral("nfeResultMsg")},
             QStringLiteral("ped-sit"),
             QStringLiteral("sit"),
             QStringLiteral("TNFeConsulta")};
    Clear();
}

void TNFeConsulta::Clear() {
    TNFeWebService::Clear();
    fRet = {};
    fProtocolo.clear();
    fDhRecbto = {};
    fRetNFeDFe.clear();
}

void TNFeConsulta::setNFeChave(const QString& aChave) {
    // The raw text is normalized and validated. An invalid key throws quoting the raw text and
    // leaves fNFeChave unchanged.
    const QString chave = doCaracteresChave(aChave);
    if (!IsChaveAcessoValida(chave)) {
        throw EMotorNFeException(QStringLiteral("Chave \"%1\" inválida.").arg(aChave));
    }
    fNFeChave = chave;
}

QString TNFeConsulta::doUF() const {
    const TMotorTipoEmissao forma = fMotor.Configuracoes().Geral().FormaEmissao();
    if (forma == TMotorTipoEmissao::teSVCAN || forma == TMotorTipoEmissao::teSVCRS) {
        return TNFeWebService::doUF();
    }
    // The UF comes from the key's first two characters. A code with no known UF falls back to the
    // base rule.
    const QString uf = doSiglaDaUF(fNFeChave.left(2).toInt());
    return uf.isEmpty() ? TNFeWebService::doUF() : uf;
}

void TNFeConsulta::DefinirDadosMsg() {
    TNotasFiscais& notas = fMotor.NotasFiscais();
    // The environment comes from the first listed document when there is one, even if its key
    // differs from fNFeChave. Otherwise the configured code is used.
    const int tpAmb = notas.Count() > 0 ? doTpAmbParaCodigo(notas[0].NFe.Ide.tpAmb)
                                        : fMotor.Configuracoes().WebServices().AmbienteCodigo();
    fDadosMsg = QStringLiteral("<consSitNFe xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb>"
                               "<xServ>CONSULTAR</xServ><chNFe>%4</chNFe></consSitNFe>")
                    .arg(kNamespaceNFe, fVersaoServico)
                    .arg(tpAmb)
                    .arg(fNFeChave);
}

bool TNFeConsulta::TratarResposta() {
    fRet = doLerRetConsSitNFe(fRetWS);
    fRetNFeDFe.clear();
    fProtocolo = fRet.protNFe.nProt;
    fDhRecbto = fRet.protNFe.dhRecbto;
    // Precedence for the protocol, time and message: the authorization protocol, then a
    // cancellation answer, then each event of type 110111 or 110112, with the last one in the list
    // winning.
    fMsg = fRet.protNFe.xMotivo.isEmpty() ? fRet.xMotivo : fRet.protNFe.xMotivo;
    // A cancellation, when there is one, says what the document is now.
    if (fRet.TemCancelamento) {
        fProtocolo = fRet.retCancNFe.nProt;
        fDhRecbto = fRet.retCancNFe.dhRecbto;
        fMsg = fRet.retCancNFe.xMotivo;
    }
    for (const TProcEventoNFeRet& e : fRet.procEventoNFe) {
        if (e.tpEvento == QLatin1String("110111") || e.tpEvento == QLatin1String("110112")) {
            fProtocolo = e.nProt;
            fDhRecbto = e.dhRegEvento;
            fMsg = e.xMotivo;
        }
    }
    // With cStat 101 and no reason from any of the sources above, the answer's own xMotivo is
    // used.
    if (fRet.cStat == 101 && fMsg.isEmpty()) {
        fMsg = fRet.xMotivo;
    }
    for (const TProcEventoNFeRet& e : fRet.procEventoNFe) {
        // Each event adds a block to fMsg. Only the text before the first line break stays the
        // cancellation reason, which doAtualizarDocumento relies on.
        fMsg += kQuebra + QStringLiteral("Número de sequência: %1 \r\nCódigo do evento: %2 \r\nDescrição do "
                                         "evento: %3 \r\nStatus do evento: %4 \r\nDescrição do status: %5 "
                                         "\r\nProtocolo: %6 \r\nData/Hora do registro: %7")
                              // One pass: a "%1" inside the authority's texts must stay as sent.
                              .arg(QString::number(e.nSeqEvento), e.tpEvento, e.descEvento,
                                   QString::number(e.cStat), e.xMotivo, e.nProt,
                                   e.dhRegEvento.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    }
    // Processed, denied and cancelled answers are all valid. The matching listed document is
    // updated only then, and a key outside the list still returns true.
    const bool valido =
        IsCStatProcessado(fRet.cStat) || IsCStatDenegado(fRet.cStat) || IsCStatCancelado(fRet.cStat);
    if (!valido) {
        return false;
    }
    const int i = doIndiceDaChave(fNFeChave);
    if (i >= 0) {
        doAtualizarDocumento(i);
    }
    return true;
}

void TNFeConsulta::doAtualizarDocumento(int aIndice) {
    if (fExtrairEventos) {
        // Every event is validated before any write, so a bad Id or code throws with the document
        // untouched. An Id has to be only key characters and a code only digits, because both end
        // up in file names.
        for (const TProcEventoNFeRet& e : fRet.procEventoNFe) {
            const QString id = doIdArquivoEvento(e);
            // The key in the Id may hold an alphanumeric CNPJ's letters; nothing else goes into a file name.
            if (!e.XML.isEmpty() && (id.isEmpty() || doCaracteresChave(id) != id || e.tpEvento.isEmpty() ||
                                     doSomenteDigitos(e.tpEvento) != e.tpEvento)) {
                throw EMotorNFeException(
                    QStringLiteral("Evento com identificação inválida na resposta: \"%1\".").arg(e.Id));
            }
        }
    }
    const TConfiguracoesNFe& conf = fMotor.Configuracoes();
    NotaFiscal& nota = fMotor.NotasFiscais()[aIndice];
    if (fRet.TemProtocolo) {
        // The digest is compared case-insensitively for a consultation.
        doConferirDigest(fNFeChave, fRet.protNFe.digVal, true);
    }
    TProcNFe& proc = nota.NFe.procNFe;
    // cStat always takes the consultation's status, even when the protocol is not copied.
    proc.cStat = fRet.cStat;
    const bool cancelada = IsCStatCancelado(fRet.cStat);
    // Protocol data is copied when a protocol exists and the document is not cancelled, or
    // cancelled documents may be updated; it is also copied when the protocol itself is processed.
    // For example, cancelled 101 with protocol 100 and the option off still copies, while
    // proc.cStat stays 101.
    const bool atualizar = (fRet.TemProtocolo && (!cancelada || conf.Geral().AtualizarXMLCancelado())) ||
                           IsCStatProcessado(fRet.protNFe.cStat);
    if (atualizar && fRet.TemProtocolo) {
        const TProtNFeRet& p = fRet.protNFe;
        if (const auto amb = doTpAmbDeCodigo(p.tpAmb)) {
            proc.tpAmb = *amb;
        }
        proc.verAplic = p.verAplic;
        proc.chNFe = p.chNFe;
        proc.dhRecbto = p.dhRecbto;
        proc.nProt = p.nProt;
        proc.digVal = p.digVal;
        proc.cStat = cancelada ? fRet.cStat : p.cStat;
        proc.xMotivo = p.xMotivo;
        proc.cMsg = p.cMsg;
        proc.xMsg = p.xMsg;
        proc.Id = p.Id;
        // With the option on, a cancelled document takes the number, time and first message line
        // worked out in TratarResposta, instead of the authorization's.
        if (cancelada && conf.Geral().AtualizarXMLCancelado()) {
            proc.nProt = fProtocolo;
            proc.dhRecbto = fDhRecbto;
            proc.xMotivo = fMsg.section(kQuebra, 0, 0);
        }
        QString protocolo = p.XMLprotNFe;
        // Single quotes become double quotes before the protocol is stored and embedded in the
        // nfeProc.
        protocolo.replace(QLatin1Char('\''), QLatin1Char('"'));
        nota.setXMLprotNFe(protocolo);
        const QString nfe =
            doElementoNFe(nota.XMLAssinado().isEmpty() ? nota.XMLOriginal() : nota.XMLAssinado());
        if (!nfe.isEmpty() && !protocolo.isEmpty()) {
            nota.setXMLOriginal(
                QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"") +
                fVersaoServico + QStringLiteral("\" xmlns=\"") + kNamespaceNFe + QStringLiteral("\">") + nfe +
                protocolo + QStringLiteral("</nfeProc>"));
        }
    }
    // The NFeDFe bundle holds the current XMLOriginal and every event's XML in answer order. It is
    // saved as "<key>-NFeDFe.xml" beside the document's computed file when saving is on.
    if (!fRet.procEventoNFe.isEmpty()) {
        QString eventos;
        for (const TProcEventoNFeRet& e : fRet.procEventoNFe) {
            eventos += e.XML;
        }
        fRetNFeDFe = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFeDFe><procNFe versao=\"") +
                     fVersaoServico + QStringLiteral("\">") + nota.XMLOriginal() +
                     QStringLiteral("</procNFe>") + eventos + QStringLiteral("</NFeDFe>");
        if (conf.Arquivos().Salvar()) {
            doGravarArquivoXml(QFileInfo(nota.CalcularNomeArquivoCompleto()).path() + QLatin1Char('/') +
                                   fNFeChave + QStringLiteral("-NFeDFe.xml"),
                               fRetNFeDFe);
        }
    }
    // This runs whether or not the protocol was copied, subject to doGravarNFe's own conditions.
    doGravarNFe(aIndice);
    if (fExtrairEventos) {
        for (const TProcEventoNFeRet& e : fRet.procEventoNFe) {
            if (e.XML.isEmpty()) {
                continue;
            }
            // The same sub-folder an event sent from here is saved in ("Cancelamento", "CCe").
            const std::optional<TMotorTipoEvento> tipo = doTpEventoDeCodigo(e.tpEvento);
            const QString pasta = doPastaArquivosEvento(
                conf, nota.NFe.Emit.CNPJCPF, nota.NFe.Emit.IE, nota.NFe.Ide.modelo,
                tipo ? doSubpastaEvento(*tipo) : e.tpEvento, TContextoAplicacao::Agora().date());
            doGravarArquivoXml(pasta + doIdArquivoEvento(e) + QStringLiteral("-procEventoNFe.xml"), e.XML);
        }
    }
}

QString TNFeConsulta::GerarMsgErro(const std::exception& e) const {
    return QStringLiteral("WebService Consulta Protocolo NF-e:\r\n- Inativo ou Inoperante tente novamente.") +
           kQuebra + doMensagemDe(e);
}

// ================================================================ voiding

namespace {

const QString kDeclaracaoUtf8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// The text without its XML declaration.
QString doSemDeclaracao(const QString& aXml) {
    // Removes a leading declaration and the whitespace around it; a text without one is returned
    // as is. The signed parts are embedded inside larger documents, where a declaration cannot
    // appear.
    static const QRegularExpression declaracao(QStringLiteral("^\\s*<\\?xml[^>]*\\?>\\s*"));
    QString texto = aXml;
    texto.remove(declaracao);
    return texto;
}

// Justification and model of a voiding, checked before any message is built.
void doConferirInutilizacao(const QString& aJustificativa, int aModelo) {
    // The checks run on the trimmed text: "  cancelado  " has 9 characters and throws. Inutiliza
    // calls this before any state changes, and DefinirDadosMsg calls it again for direct runs.
    const QString just = aJustificativa.trimmed();
    if (just.isEmpty()) {
        throw EMotorNFeException(QStringLiteral(
            "Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica"));
    }
    if (just.size() < 15) {
        throw EMotorNFeException(
            QStringLiteral("A Justificativa para Inutilização de numeração da Nota Fiscal "
                           "Eletronica deve ter no minimo 15 caracteres"));
    }
    // Only models 55 and 65 are accepted.
    if (aModelo != 55 && aModelo != 65) {
        throw EMotorNFeException(QStringLiteral("Modelo Inválido: ") + QString::number(aModelo));
    }
}

// The Id without its "ID" prefix, for file names.
QString doIdSemPrefixo(const QString& aId) {
    // After the prefix is cut, anything not alphanumeric is dropped, so the Id is usable as a file
    // name.
    return doSomenteAlfanumericos(aId.startsWith(QLatin1String("ID")) ? aId.mid(2) : aId);
}

} // namespace

TNFeInutilizacao::TNFeInutilizacao(TMotorNFe& aMotor) : TNFeWebService(aMotor) {
    fDesc = {TLayOut::LayNfeInutilizacao,
             TStatusMotorNFe::stNFeInutilizacao,
             QStringLiteral("NFeInutilizacao4"),
             QStringLiteral("nfeInutilizacaoNF"),
             QStringLiteral("inutNFe"),
             {QStringLiteral("nfeInutilizacaoNF2Result"), QStringLiteral("nfeInutilizacaoNFResult"),
              QStringLiteral("nfeResultMsg")},
             QStringLiteral("ped-inu"),
             QStringLiteral("inu"),
             QStringLiteral("TNFeInutilizacao")};
    Clear();
}

void TNFeInutilizacao::Clear() {
    TNFeWebService::Clear();
    fID.clear();
    fXMLAssinado.clear();
    fXML_ProcInutNFe.clear();
    fNomeArquivo.clear();
    fRet = {};
}

void TNFeInutilizacao::DefinirDadosMsg() {
    doConferirInutilizacao(fJustificativa, fModelo);
    const TConfiguracoesNFe& conf = fMotor.Configuracoes();
    TinutNFe inut;
    inut.tpAmb = conf.WebServices().Ambiente();
    inut.cUF = conf.WebServices().UFCodigo();
    inut.ano = fAno;
    inut.CNPJ = fCNPJ;
    inut.modelo = fModelo;
    inut.serie = fSerie;
    inut.nNFIni = fNumeroInicial;
    inut.nNFFin = fNumeroFinal;
    inut.xJust = fJustificativa.trimmed();
    inut.Versao = fVersaoServico;
    // fID is derived from the voiding data before signing. GerarPrefixoArquivo and the saved file
    // name both read it.
    fID = inut.IDInutilizacao();
    const QString xml = inut.GerarXML(conf);
    try {
        // Only the infInut part is signed. A signing failure is reported as a voiding error, not
        // as a transport failure.
        fXMLAssinado =
            doSemDeclaracao(fMotor.SSL().Assinar(xml, QStringLiteral("inutNFe"), QStringLiteral("infInut")));
    } catch (const EKardoException& e) {
        throw EMotorNFeException(QStringLiteral("Falha ao assinar Inutilização Nota Fiscal Eletrônica ") +
                                 e.Mensagem());
    }
    // The message is the signed inutNFe itself, without a wrapper.
    fDadosMsg = fXMLAssinado;
}

bool TNFeInutilizacao::TratarResposta() {
    fRet = doLerRetInutNFe(fRetWS);
    fMsg = fRet.xMotivo;
    // A ProcInutNFe is built for 102 and also for 563, joining the signed request and the answer.
    // Only 102 returns true, so with 563 Inutiliza loads the XML and still throws.
    if (fRet.cStat == 102 || fRet.cStat == 563) {
        const TConfiguracoesNFe& conf = fMotor.Configuracoes();
        fXML_ProcInutNFe = kDeclaracaoUtf8 + QStringLiteral("<ProcInutNFe versao=\"") + fVersaoServico +
                           QStringLiteral("\" xmlns=\"") + kNamespaceNFe + QStringLiteral("\">") +
                           fXMLAssinado + doSemDeclaracao(fRetWS) + QStringLiteral("</ProcInutNFe>");
        // The name is the voiding folder for this CNPJ, model and date, plus the prefix-free Id
        // and "-procInutNFe.xml".
        fNomeArquivo =
            doPastaArquivosInutilizacao(conf, fCNPJ, {}, fModelo, TContextoAplicacao::Agora().date()) +
            doIdSemPrefixo(fID) + QStringLiteral("-procInutNFe.xml");
        if (conf.Arquivos().Salvar()) {
            doGravarArquivoXml(fNomeArquivo, fXML_ProcInutNFe);
        }
    }
    return fRet.cStat == 102;
}

QString TNFeInutilizacao::GerarMsgErro(const std::exception& e) const {
    return QStringLiteral(
               "WebService Inutilização de numeração:\r\n- Inativo ou Inoperante tente novamente.") +
           kQuebra + doMensagemDe(e);
}

// Response files are named by the voiding's Id, while the request keeps its timestamp.
QString TNFeInutilizacao::GerarPrefixoArquivo() const {
    return doIdSemPrefixo(fID);
}

// ================================================================ events

TNFeEnvEvento::TNFeEnvEvento(TMotorNFe& aMotor) : TNFeWebService(aMotor) {
    fDesc = {TLayOut::LayNFeEvento,
             TStatusMotorNFe::stNFeEvento,
             QStringLiteral("NFeRecepcaoEvento4"),
             QStringLiteral("nfeRecepcaoEvento"),
             QStringLiteral("envEvento"),
             {QStringLiteral("nfeRecepcaoEventoResult"), QStringLiteral("nfeRecepcaoEventoNFResult"),
              QStringLiteral("nfeResultMsg")},
             QStringLiteral("ped-eve"),
             QStringLiteral("eve"),
             QStringLiteral("TNFeEnvEvento")};
    Clear();
}

void TNFeEnvEvento::Clear() {
    TNFeWebService::Clear();
    fEventosAssinados.clear();
    fRet = {};
}

QString TNFeEnvEvento::doUF() const {
    const TMotorTipoEmissao forma = fMotor.Configuracoes().Geral().FormaEmissao();
    const QList<TInfEventoCollectionItem>& eventos = fMotor.EventoNFe().Evento;
    // The first event decides the UF for the whole lot. Events other than cancellation and CCe go
    // to "AN".
    if (forma == TMotorTipoEmissao::teSVCAN || forma == TMotorTipoEmissao::teSVCRS || eventos.isEmpty()) {
        return TNFeWebService::doUF();
    }
    const TInfEvento& e = eventos.first().InfEvento;
    if (e.TpEvento != TMotorTipoEvento::teCancelamento && e.TpEvento != TMotorTipoEvento::teCCe) {
        return QStringLiteral("AN");
    }
    // Cancellation and CCe use the UF from the first two alphanumeric characters of the key,
    // falling back to the base rule when unknown.
    const QString uf = doSiglaDaUF(doSomenteAlfanumericos(e.Chave).left(2).toInt());
    return uf.isEmpty() ? TNFeWebService::doUF() : uf;
}

void TNFeEnvEvento::DefinirDadosMsg() {
    const TConfiguracoesNFe& conf = fMotor.Configuracoes();
    TEventoNFe& lote = fMotor.EventoNFe();
    // The version is set on the lot and on each event before the XML is generated, so every versao
    // attribute agrees with fVersaoServico.
    lote.Versao = fVersaoServico;
    for (TInfEventoCollectionItem& item : lote.Evento) {
        item.InfEvento.VersaoEvento = fVersaoServico;
    }
    QString xml = lote.GerarXML(conf, TContextoAplicacao::Agora());
    for (const QString& alerta : lote.Alertas()) {
        doLog(QStringLiteral("Alerta do evento: ") + alerta);
    }

    // Each evento signed on its own, put back in its place.
    fEventosAssinados.clear();
    qsizetype de = 0;
    // Each evento is signed on its own. The search for the original text starts after the last
    // inserted one, so an identical earlier event is never replaced twice. For example, with the
    // first event at p, de becomes p plus the signed length.
    for (const QString& evento : doElementosXml(xml, QStringLiteral("evento"))) {
        QString assinado;
        try {
            assinado = doSemDeclaracao(
                fMotor.SSL().Assinar(evento, QStringLiteral("evento"), QStringLiteral("infEvento")));
        } catch (const EKardoException& e) {
            throw EMotorNFeException(QStringLiteral("Falha ao assinar o Envio de Evento ") + e.Mensagem());
        }
        const qsizetype pos = xml.indexOf(evento, de);
        xml.replace(pos, evento.size(), assinado);
        de = pos + assinado.size();
        fEventosAssinados.append(assinado);
    }
    fDadosMsg = xml;

    // Every event type needs an existing detail schema before any validation runs. The whole
    // envEvento is then validated, and each detail after it.
    const TPastaSchemasNFe pasta(conf.Arquivos().PathSchemas());
    QStringList schemasDetalhe;
    for (const TInfEventoCollectionItem& item : std::as_const(lote.Evento)) {
        const QString arquivo = pasta.doArquivoEvento(item.InfEvento.TipoEvento(), fVersao);
        if (!QFileInfo::exists(arquivo)) {
            throw EMotorNFeException(
                QStringLiteral("Falha na validação da Mensagem do Evento: Schema do Evento "
                               "não foi definido"));
        }
        schemasDetalhe.append(arquivo);
    }
    QString erro;
    if (!fMotor.SSL().Validar(fDadosMsg, pasta.doArquivo(TSchemaNFe::schenvEvento, fVersao), erro)) {
        throw EMotorNFeException(QStringLiteral("Falha na validação da Mensagem do Evento: ") + erro);
    }
    // Signed events and detail schemas are paired by index, both in lot order.
    for (qsizetype i = 0; i < fEventosAssinados.size() && i < schemasDetalhe.size(); ++i) {
        QString detalhe = doElementosXml(fEventosAssinados[i], QStringLiteral("detEvento")).value(0);
        // The namespace is added only when the opening tag is exactly this text, so the detail
        // validates as a standalone document.
        detalhe.replace(
            QStringLiteral("<detEvento versao=\"%1\">").arg(fVersaoServico),
            QStringLiteral("<detEvento versao=\"%1\" xmlns=\"%2\">").arg(fVersaoServico, kNamespaceNFe));
        if (!fMotor.SSL().Validar(detalhe, schemasDetalhe[i], erro)) {
            throw EMotorNFeException(QStringLiteral("Falha na validação dos dados do Evento: ") + erro);
        }
    }
}

bool TNFeEnvEvento::TratarResposta() {
    fRet = doLerRetEnvEvento(fRetWS);
    fMsg = fRet.xMotivo;
    // Only lot cStat 128 marks the lot processed. The per-event results are still copied whatever
    // it is.
    const bool processado = fRet.cStat == 128;
    TEventoNFe& lote = fMotor.EventoNFe();
    for (int i = 0; i < lote.Evento.size(); ++i) {
        const TInfEvento& e = lote.Evento[i].InfEvento;
        const QString chave = doSomenteAlfanumericos(e.Chave);
        // The answer of this very event when the answer says which it is; else the
        // first one of its key.
        const TRetInfEvento* achado = nullptr;
        // Answers are matched by key. An empty type or a sequence of zero matches anything, and
        // without an exact match the first answer for the key is used. Events with no answer keep
        // their previous RetInfEvento.
        for (const TRetInfEvento& r : fRet.retEvento) {
            if (r.chNFe != chave) {
                continue;
            }
            const bool mesmo = (r.tpEvento.isEmpty() || r.tpEvento == e.TipoEvento()) &&
                               (r.nSeqEvento == 0 || r.nSeqEvento == e.nSeqEvento);
            if (mesmo) {
                achado = &r;
                break;
            }
            if (!achado) {
                achado = &r;
            }
        }
        if (!achado) {
            continue;
        }
        TRetInfEvento& ret = lote.Evento[i].RetInfEvento;
        ret = *achado;
        // The file name and XML copied from the answer are cleared. They are filled only for a
        // registered event in a processed lot that has a signed counterpart.
        ret.NomeArquivo.clear();
        ret.XML.clear();
        if (processado && IsCStatEventoRegistrado(ret.cStat) && i < fEventosAssinados.size()) {
            ret.XML = kDeclaracaoUtf8 + doMontarProcEvento(i, ret);
            doGravarProcEvento(i);
        }
    }
    return processado;
}

QString TNFeEnvEvento::doMontarProcEvento(int aIndice, const TRetInfEvento& aRet) const {
    // An answer without its own XML still gets an empty retEvento, so the procEventoNFe keeps its
    // shape.
    QString retorno = aRet.XMLRetEvento;
    if (retorno.isEmpty()) {
        retorno = QStringLiteral("<retEvento versao=\"%1\"></retEvento>").arg(fVersaoServico);
    }
    return QStringLiteral("<procEventoNFe versao=\"") + fVersaoServico + QStringLiteral("\" xmlns=\"") +
           kNamespaceNFe + QStringLiteral("\">") + fEventosAssinados[aIndice] + retorno +
           QStringLiteral("</procEventoNFe>");
}

void TNFeEnvEvento::doGravarProcEvento(int aIndice) {
    const TConfiguracoesNFe& conf = fMotor.Configuracoes();
    if (!conf.Arquivos().SalvarEvento()) {
        return;
    }
    TInfEventoCollectionItem& item = fMotor.EventoNFe().Evento[aIndice];
    // Without a listed document, characters 7 to 20 of the key serve as CNPJ and there is no IE.
    // The model is always characters 21 and 22 of the key.
    const QString chave = doSomenteAlfanumericos(item.InfEvento.Chave);
    QString cnpj = chave.mid(6, 14);
    QString ie;
    const int i = doIndiceDaChave(chave);
    if (i >= 0) {
        const TNFe& nfe = fMotor.NotasFiscais()[i].NFe;
        cnpj = nfe.Emit.CNPJCPF;
        ie = nfe.Emit.IE;
    }
    const QString pasta =
        doPastaArquivosEvento(conf, cnpj, ie, chave.mid(20, 2).toInt(),
                              doSubpastaEvento(item.InfEvento.TpEvento), TContextoAplicacao::Agora().date());
    // The file name is built from the event's own Id, and the path is stored on the event for the
    // caller.
    const QString nome = pasta + doIdSemPrefixo(item.InfEvento.ID) + QStringLiteral("-procEventoNFe.xml");
    doGravarArquivoXml(nome, item.RetInfEvento.XML);
    item.RetInfEvento.NomeArquivo = nome;
}

QString TNFeEnvEvento::GerarMsgErro(const std::exception& e) const {
    return QStringLiteral("WebService Evento:\r\n- Inativo ou Inoperante tente novamente.") + kQuebra +
           doMensagemDe(e);
}

// The response file is named by the event lot's idLote.
QString TNFeEnvEvento::GerarPrefixoArquivo() const {
    return QString::number(fMotor.EventoNFe().idLote);
}

// ================================================================ TWebServices

TWebServices::TWebServices(TMotorNFe& aMotor)
    : fMotor(aMotor), fStatusServico(std::make_unique<TNFeStatusServico>(aMotor)),
      fEnviar(std::make_unique<TNFeRecepcao>(aMotor)), fRetorno(std::make_unique<TNFeRetRecepcao>(aMotor)),
      fRecibo(std::make_unique<TNFeRecibo>(aMotor)), fConsulta(std::make_unique<TNFeConsulta>(aMotor)),
      fInutilizacao(std::make_unique<TNFeInutilizacao>(aMotor)),
      fEnvEvento(std::make_unique<TNFeEnvEvento>(aMotor)) {}

TWebServices::~TWebServices() = default;

// Built on first use and kept, so later posts can reuse the open connection. It reads the engine's
// security layer at each post.
TTransporteHttp& TWebServices::Transporte() {
    if (!fTransporte) {
        fTransporte = std::make_unique<TTransporteHttp>(fMotor.SSL());
    }
    return *fTransporte;
}

TRespostaHttp TWebServices::doEnviarHttp(const TRequisicaoHttp& aRequisicao) {
    // When fEnvioHttp is set it handles every post, and the transport is never built.
    return fEnvioHttp ? fEnvioHttp(aRequisicao) : Transporte().Enviar(aRequisicao);
}

void TWebServices::doEsperar(int aMs) const {
    // Zero or a negative value returns at once. Otherwise fEsperar is called when set, or else the
    // calling thread blocks for the full time.
    if (aMs <= 0) {
        return;
    }
    if (fEsperar) {
        fEsperar(aMs);
    } else {
        QThread::msleep(static_cast<unsigned long>(aMs));
    }
}

const TTabelaServicosNFe& TWebServices::TabelaServicos() {
    TWebServicesConf& ws = fMotor.Configuracoes().WebServices();
    // Empty Params are filled from the IniServicos file. The table is rebuilt only when the Params
    // text differs from the one last parsed, so the returned reference lasts until then.
    if (ws.Params().isEmpty()) {
        ws.setParams(doTextoTabelaServicos(fMotor.Configuracoes().Arquivos().IniServicos()));
    }
    if (!fTabela || fTextoTabela != ws.Params()) {
        fTextoTabela = ws.Params();
        fTabela = std::make_unique<TTabelaServicosNFe>(fTextoTabela, ws.ResourceName());
    }
    return *fTabela;
}

bool TWebServices::Inutiliza(const QString& aCNPJ, const QString& aJustificativa, int aAno, int aModelo,
                             int aSerie, int aInicial, int aFinal) {
    const QString documento = doSomenteAlfanumericos(aCNPJ);
    // An 11-digit document is accepted only when it is a valid CPF and the configured UF code is
    // 51. Anything else must be a valid CNPJ.
    const bool cpfMatoGrosso = documento.size() == 11 &&
                               fMotor.Configuracoes().WebServices().UFCodigo() == 51 &&
                               IsCPFValido(documento);
    if (!cpfMatoGrosso && !IsCNPJValido(documento)) {
        throw EMotorNFeException(QStringLiteral("CNPJ: ") + documento + QStringLiteral(", inválido."));
    }
    // Everything is checked before the service is cleared or filled, so a bad input leaves the
    // previous voiding's results readable.
    doConferirInutilizacao(aJustificativa, aModelo);
    fInutilizacao->Clear();
    fInutilizacao->setCNPJ(documento);
    fInutilizacao->setJustificativa(aJustificativa.trimmed());
    fInutilizacao->setAno(aAno);
    fInutilizacao->setModelo(aModelo);
    fInutilizacao->setSerie(aSerie);
    fInutilizacao->setNumeroInicial(aInicial);
    fInutilizacao->setNumeroFinal(aFinal);
    const bool executou = fInutilizacao->Executar();
    // The processed voiding (102, or 563 already voided) is what a printout reads.
    if (!fInutilizacao->XML_ProcInutNFe().isEmpty()) {
        fMotor.InutNFe().LerXMLFromString(fInutilizacao->XML_ProcInutNFe());
    }
    // A failure always throws with the service's message, so this method only ever returns true.
    if (!executou) {
        throw EMotorNFeException(fInutilizacao->Msg());
    }
    return true;
}

bool TWebServices::Envia(const QString& aLote, bool aSincrono, bool aZipado) {
    if (aZipado) {
        // Refused rather than sent uncompressed behind the caller's back.
        throw EMotorNFeException(QStringLiteral("ERRO: O envio compactado (zip) do lote ainda não está "
                                                "disponível nesta versão. Envie o lote sem compactação."));
    }
    // Both services are cleared first. The receipt service keeps the previous lot's keys, which
    // its Executar resets on the documents.
    fEnviar->Clear();
    fRetorno->Clear();
    fEnviar->setLote(aLote);
    fEnviar->setSincrono(aSincrono);
    fEnviar->setZipado(aZipado);
    if (!fEnviar->Executar()) {
        throw EMotorNFeException(fEnviar->Msg());
    }
    // Polling is skipped when the send ran synchronously and either gave no receipt or already
    // carried protocols.
    if (fEnviar->Sincrono() && (fEnviar->Recibo().isEmpty() || fEnviar->RespostaSincrona())) {
        return true;
    }
    // Otherwise the receipt drives TNFeRetRecepcao's waits and retries, and its failure throws
    // with its summary.
    fRetorno->setRecibo(fEnviar->Recibo());
    if (!fRetorno->Executar()) {
        throw EMotorNFeException(fRetorno->Msg());
    }
    return true;
}
