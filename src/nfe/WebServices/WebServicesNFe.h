#pragma once

// The SEFAZ web services of the NF-e 4.00 layout: each service builds its request
// message, wraps it in a SOAP 1.2 envelope, posts it through the component's HTTPS
// transport, extracts and reads the answer. Authorization merges the protocols into
// the documents (nfeProc).

#include "core/Erro.h"
#include "nfe/Eventos/EventoNFe.h"
#include "nfe/Eventos/InutilizacaoNFe.h"
#include "nfe/WebServices/RetornosNFe.h"
#include "nfe/WebServices/TabelaServicosNFe.h"
#include "nfe/WebServices/TransporteHttp.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

class TMotorNFe;

// Errors of the engine itself (lookup, refusals, answers it cannot read): the services
// re-raise them, where a failed post only fails the run.
class EMotorNFeException : public EKardoException {
public:
    using EKardoException::EKardoException;
};

enum class TLayOut {
    LayNfeRecepcao,
    LayNfeRetRecepcao,
    LayNfeCancelamento,
    LayNfeInutilizacao,
    LayNfeConsulta,
    LayNfeStatusServico,
    LayNfeCadastro,
    LayNFeCCe,
    LayNFeEvento,
    LayNFeEventoAN,
    LayNFeConsNFeDest,
    LayNFeDownloadNFe,
    LayNfeAutorizacao,
    LayNfeRetAutorizacao,
    LayAdministrarCSCNFCe,
    LayDistDFeInt,
    LayNFCeEPEC
};

// Name of the layout's service in the address table ("NfeStatusServico", ...).
QString doLayOutParaServico(TLayOut aLayOut);

enum class TStatusMotorNFe {
    stIdle,
    stNFeStatusServico,
    stNFeRecepcao,
    stNFeRetRecepcao,
    stNFeConsulta,
    stNFeCancelamento,
    stNFeInutilizacao,
    stNFeRecibo,
    stNFeCadastro,
    stNFeEmail,
    stNFeCCe,
    stNFeEvento,
    stEnvioWebService
};

// cStat predicates.
bool IsCStatProcessado(int acStat); // 100, 150
bool IsCStatDenegado(int acStat);   // 110, 301, 302, 303
bool IsCStatCancelado(int acStat);  // 101, 135, 151, 155

inline const QString kNamespaceNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
// The largest answer read: far above any real answer (a lot of 50 protocols is a few
// dozen kilobytes), small enough that a hostile body cannot exhaust memory.
constexpr qsizetype kTamanhoMaximoResposta = 8 * 1024 * 1024;

class TDFeWebService {
public:
    explicit TDFeWebService(TMotorNFe& aMotor);
    virtual ~TDFeWebService();
    TDFeWebService(const TDFeWebService&) = delete;
    TDFeWebService& operator=(const TDFeWebService&) = delete;

    // One request: true when the answer is the service's success.
    virtual bool Executar();
    virtual void Clear();

    TLayOut Layout() const { return fLayout; }
    TStatusMotorNFe Status() const { return fStatus; }
    QString VersaoServico() const { return fVersaoServico; }
    QString URL() const { return fURL; }
    QString Servico() const { return fServico; }
    QString SoapAction() const { return fSoapAction; }
    QString SoapVersion() const { return QStringLiteral("soap12"); }
    QString DadosMsg() const { return fDadosMsg; }
    QString EnvelopeSoap() const { return fEnvelopeSoap; }
    QString RetornoWS() const { return fRetornoWS; }
    QString RetWS() const { return fRetWS; }
    QString Msg() const { return fMsg; }
    QString ArqEnv() const { return fArqEnv; }
    QString ArqResp() const { return fArqResp; }

protected:
    // Service description, set by Clear of each service.
    struct TDescricao {
        TLayOut Layout = TLayOut::LayNfeStatusServico;
        TStatusMotorNFe Status = TStatusMotorNFe::stIdle;
        QString ServicoSoap; // "NFeStatusServico4"
        QString Operacao;    // "nfeStatusServicoNF"
        QString Schema;      // schema of the request ("consStatServ")
        QStringList Resultados;
        QString ArqEnv;
        QString ArqResp;
        QString Classe;
    };

    virtual QString doUF() const; // state (or authoriser) of the address lookup
    virtual void DefinirDadosMsg() = 0;
    virtual bool TratarResposta() = 0; // reads fRetWS
    virtual QString GerarMsgLog() const { return fMsg; }
    virtual QString GerarMsgErro(const std::exception& e) const;
    virtual QString GerarPrefixoArquivo() const;

    void doPublicarStatus(TStatusMotorNFe aStatus);
    void doEsperar(int aMs);
    void doLog(const QString& aTexto) const;

    TMotorNFe& fMotor;
    TDescricao fDesc;
    TLayOut fLayout = TLayOut::LayNfeStatusServico;
    TStatusMotorNFe fStatus = TStatusMotorNFe::stIdle;
    QString fVersaoServico;
    double fVersao = 0;
    QString fURL;
    QString fServico;
    QString fSoapAction;
    QString fDadosMsg;
    QString fEnvelopeSoap;
    QString fRetornoWS;
    QString fRetWS;
    QString fMsg;
    QString fArqEnv;
    QString fArqResp;
    bool fManterStatus = false; // receipt polling keeps its status for the whole loop

private:
    void doInicializar();
    void doDefinirURL();
    void doMontarEnvelope();
    void doEnviar();
    void doExtrairResposta();
    void doSalvar(const QString& aNome, const QString& aConteudo, bool aOpcao) const;
};

class TNFeWebService : public TDFeWebService {
public:
    using TDFeWebService::TDFeWebService;

protected:
    // Algorithm of merging protocols into the collection: digests of all documents
    // checked first (nothing merged when one differs), then procNFe and nfeProc.
    void doMesclarProtocolos(const QList<TProtNFeRet>& aProtocolos);
    // Digest check of one document against a protocol's digVal.
    void doConferirDigest(const QString& aChave, const QString& aDigVal, bool aSemCaixa) const;
    // Saves the document's XMLOriginal as the settings ask.
    void doGravarNFe(int aIndice) const;
    int doIndiceDaChave(const QString& aChave) const;
};

class TNFeStatusServico : public TNFeWebService {
public:
    explicit TNFeStatusServico(TMotorNFe& aMotor);
    void Clear() override;
    // A run that fails leaves no cStat of an earlier run behind.
    bool Executar() override;

    int cStat() const { return fRet.cStat; }
    QString xMotivo() const { return fRet.xMotivo; }
    QString verAplic() const { return fRet.verAplic; }
    int tpAmb() const { return fRet.tpAmb; }
    int cUF() const { return fRet.cUF; }
    QDateTime dhRecbto() const { return fRet.dhRecbto; }
    int TMed() const { return fRet.TMed; }
    QDateTime dhRetorno() const { return fRet.dhRetorno; }
    QString xObs() const { return fRet.xObs; }

protected:
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgErro(const std::exception& e) const override;

private:
    TRetConsStatServ fRet;
};

class TNFeRecepcao : public TNFeWebService {
public:
    explicit TNFeRecepcao(TMotorNFe& aMotor);
    void Clear() override;

    QString Lote() const { return fLote; }
    void setLote(const QString& aLote) { fLote = aLote; }
    bool Sincrono() const { return fSincrono; }
    void setSincrono(bool aValor) { fSincrono = aValor; }
    bool Zipado() const { return fZipado; }
    void setZipado(bool aValor) { fZipado = aValor; }
    QString Recibo() const { return fRet.nRec; }
    QString Protocolo() const { return fProtocolo; }
    int cStat() const { return fcStat; }
    QString xMotivo() const { return fxMotivo; }
    QDateTime dhRecbto() const { return fRet.dhRecbto; }
    int TMed() const { return fRet.tMed; }
    // The answer carried protocols (synchronous processing).
    bool RespostaSincrona() const { return fRespostaSincrona; }
    const QList<TProtNFeRet>& ProtDFe() const { return fRet.ProtDFe; }

protected:
    QString doUF() const override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgErro(const std::exception& e) const override;
    QString GerarPrefixoArquivo() const override { return fLote; }

private:
    QString fLote;
    bool fSincrono = false;
    bool fZipado = false;
    bool fRespostaSincrona = false;
    QString fProtocolo;
    int fcStat = 0;
    QString fxMotivo;
    TRetLoteNFe fRet;
};

// One receipt query (consReciNFe).
class TNFeRecibo : public TNFeWebService {
public:
    explicit TNFeRecibo(TMotorNFe& aMotor);
    void Clear() override;

    QString Recibo() const { return fRecibo; }
    void setRecibo(const QString& aRecibo) { fRecibo = aRecibo; }
    // The answer's; after a receipt polling that merged protocols, the first protocol's.
    int cStat() const { return fcStat; }
    QString xMotivo() const { return fRet.xMotivo; }
    QString cMsg() const { return fRet.cMsg; }
    QString xMsg() const { return fRet.xMsg; }
    QString ChaveNFe() const { return fRet.ProtDFe.isEmpty() ? QString() : fRet.ProtDFe.first().chNFe; }
    QString Protocolo() const { return fRet.ProtDFe.isEmpty() ? QString() : fRet.ProtDFe.first().nProt; }
    const TRetLoteNFe& Retorno() const { return fRet; }

protected:
    QString doUF() const override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgErro(const std::exception& e) const override;
    QString GerarPrefixoArquivo() const override { return fRecibo; }

    QString fRecibo;
    TRetLoteNFe fRet;
    int fcStat = 0;
};

// The receipt polling of an asynchronous lot, with the merge of its protocols.
class TNFeRetRecepcao : public TNFeRecibo {
public:
    explicit TNFeRetRecepcao(TMotorNFe& aMotor);
    void Clear() override;
    bool Executar() override;
    // Queries made by the last Executar.
    int Consultas() const { return fConsultas; }

private:
    void doMontarResumo();
    int fConsultas = 0;
    QStringList fChavesAnteriores; // documents named by the last answer; Clear keeps them
};

class TNFeConsulta : public TNFeWebService {
public:
    explicit TNFeConsulta(TMotorNFe& aMotor);
    void Clear() override;

    QString NFeChave() const { return fNFeChave; }
    // An invalid key raises "Chave "<key>" inválida.".
    void setNFeChave(const QString& aChave);
    bool ExtrairEventos() const { return fExtrairEventos; }
    void setExtrairEventos(bool aValor) { fExtrairEventos = aValor; }

    int cStat() const { return fRet.cStat; }
    QString xMotivo() const { return fRet.xMotivo; }
    QString Protocolo() const { return fProtocolo; }
    QDateTime DhRecbto() const { return fDhRecbto; }
    const TRetConsSitNFe& Retorno() const { return fRet; }
    const TProtNFeRet& protNFe() const { return fRet.protNFe; }
    const TRetCancNFe& retCancNFe() const { return fRet.retCancNFe; }
    const QList<TProcEventoNFeRet>& procEventoNFe() const { return fRet.procEventoNFe; }
    // The consulted document with its events (NFeDFe), when the answer had events and the
    // collection holds the document.
    QString RetNFeDFe() const { return fRetNFeDFe; }

protected:
    QString doUF() const override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgErro(const std::exception& e) const override;
    QString GerarPrefixoArquivo() const override { return fNFeChave; }

private:
    void doAtualizarDocumento(int aIndice);
    QString fNFeChave;
    bool fExtrairEventos = false;
    QString fProtocolo;
    QDateTime fDhRecbto;
    TRetConsSitNFe fRet;
    QString fRetNFeDFe;
};

// Voiding of a range of numbers (inutNFe), signed; on 102 or 563 the processed
// ProcInutNFe is built (and saved when saving is on). Succeeds only on 102.
class TNFeInutilizacao : public TNFeWebService {
public:
    explicit TNFeInutilizacao(TMotorNFe& aMotor);
    void Clear() override;

    QString CNPJ() const { return fCNPJ; }
    void setCNPJ(const QString& aValor) { fCNPJ = aValor; }
    QString Justificativa() const { return fJustificativa; }
    void setJustificativa(const QString& aValor) { fJustificativa = aValor; }
    int Ano() const { return fAno; }
    void setAno(int aValor) { fAno = aValor; }
    int Modelo() const { return fModelo; }
    void setModelo(int aValor) { fModelo = aValor; }
    int Serie() const { return fSerie; }
    void setSerie(int aValor) { fSerie = aValor; }
    int NumeroInicial() const { return fNumeroInicial; }
    void setNumeroInicial(int aValor) { fNumeroInicial = aValor; }
    int NumeroFinal() const { return fNumeroFinal; }
    void setNumeroFinal(int aValor) { fNumeroFinal = aValor; }

    QString ID() const { return fID; }
    QString Protocolo() const { return fRet.nProt; }
    int cStat() const { return fRet.cStat; }
    QString xMotivo() const { return fRet.xMotivo; }
    int tpAmb() const { return fRet.tpAmb; }
    QString verAplic() const { return fRet.verAplic; }
    int cUF() const { return fRet.cUF; }
    QDateTime dhRecbto() const { return fRet.dhRecbto; }
    const TRetInutNFe& RetInutNFe() const { return fRet; }
    // The signed inutNFe as sent.
    QString XMLAssinado() const { return fXMLAssinado; }
    QString XML_ProcInutNFe() const { return fXML_ProcInutNFe; }
    QString NomeArquivo() const { return fNomeArquivo; }

protected:
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgErro(const std::exception& e) const override;
    QString GerarPrefixoArquivo() const override;

private:
    QString fCNPJ;
    QString fJustificativa;
    int fAno = 0;
    int fModelo = 55;
    int fSerie = 0;
    int fNumeroInicial = 0;
    int fNumeroFinal = 0;
    QString fID;
    QString fXMLAssinado;
    QString fXML_ProcInutNFe;
    QString fNomeArquivo;
    TRetInutNFe fRet;
};

// The event lot of the component (EventoNFe): each evento signed on its own, the
// lot and each detail validated; the answer read into each item's RetInfEvento,
// with procEventoNFe built for the registered ones. Succeeds only on 128.
class TNFeEnvEvento : public TNFeWebService {
public:
    explicit TNFeEnvEvento(TMotorNFe& aMotor);
    void Clear() override;

    int cStat() const { return fRet.cStat; }
    QString xMotivo() const { return fRet.xMotivo; }
    int TpAmb() const { return fRet.tpAmb; }
    QString IdLote() const { return fRet.idLote; }
    const TRetEventoNFe& EventoRetorno() const { return fRet; }

protected:
    QString doUF() const override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgErro(const std::exception& e) const override;
    QString GerarPrefixoArquivo() const override;

private:
    QString doMontarProcEvento(int aIndice, const TRetInfEvento& aRet) const;
    void doGravarProcEvento(int aIndice);
    QStringList fEventosAssinados; // the signed evento of each item, as sent
    TRetEventoNFe fRet;
};

// Waits between receipt queries (ms); tests replace it so polling costs nothing.
using TEsperarMs = std::function<void(int aMs)>;
// Posts one request in place of the HTTPS transport (tests that feed answers by hand).
using TEnvioHttp = std::function<TRespostaHttp(const TRequisicaoHttp& aRequisicao)>;

class TWebServices {
public:
    explicit TWebServices(TMotorNFe& aMotor);
    ~TWebServices();
    TWebServices(const TWebServices&) = delete;
    TWebServices& operator=(const TWebServices&) = delete;

    TNFeStatusServico& StatusServico() { return *fStatusServico; }
    TNFeRecepcao& Enviar() { return *fEnviar; }
    TNFeRetRecepcao& Retorno() { return *fRetorno; }
    TNFeRecibo& Recibo() { return *fRecibo; }
    TNFeConsulta& Consulta() { return *fConsulta; }
    TNFeInutilizacao& Inutilizacao() { return *fInutilizacao; }
    TNFeEnvEvento& EnvEvento() { return *fEnvEvento; }

    // Authorization of the collection as lot aLote; raises the service message on failure.
    bool Envia(const QString& aLote, bool aSincrono = false, bool aZipado = false);
    // Voiding of numbers aInicial to aFinal of the series; raises the service message
    // when the range is not voided (cStat other than 102).
    bool Inutiliza(const QString& aCNPJ, const QString& aJustificativa, int aAno, int aModelo, int aSerie,
                   int aInicial, int aFinal);

    // The address table: the settings' text (Params), else the file IniServicos when it
    // exists, else the embedded table; parsed again only when the text changes.
    const TTabelaServicosNFe& TabelaServicos();
    TTransporteHttp& Transporte();
    void setEsperar(TEsperarMs aEsperar) { fEsperar = std::move(aEsperar); }
    void doEsperar(int aMs) const;
    void setEnvioHttp(TEnvioHttp aEnvio) { fEnvioHttp = std::move(aEnvio); }
    TRespostaHttp doEnviarHttp(const TRequisicaoHttp& aRequisicao);

private:
    TMotorNFe& fMotor;
    std::unique_ptr<TNFeStatusServico> fStatusServico;
    std::unique_ptr<TNFeRecepcao> fEnviar;
    std::unique_ptr<TNFeRetRecepcao> fRetorno;
    std::unique_ptr<TNFeRecibo> fRecibo;
    std::unique_ptr<TNFeConsulta> fConsulta;
    std::unique_ptr<TNFeInutilizacao> fInutilizacao;
    std::unique_ptr<TNFeEnvEvento> fEnvEvento;
    std::unique_ptr<TTransporteHttp> fTransporte;
    QString fTextoTabela;
    std::unique_ptr<TTabelaServicosNFe> fTabela;
    TEsperarMs fEsperar;
    TEnvioHttp fEnvioHttp;
};
