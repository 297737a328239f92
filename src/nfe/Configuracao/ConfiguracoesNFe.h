/*
 * Declares the five settings groups and the object that holds them. Values that matter to
 * certificates and transport pass through setters that forward each change to an iCamadaSeguranca
 * the groups only point to; values the engine derives, such as UFCodigo and ModeloDFCodigo, have
 * no setter of their own and change only together with the value they come from. TConfiguracoesNFe
 * gives the same pointer to the three forwarding groups and replays the stored values to it. A
 * copy therefore shares that layer, and setters on either copy reach it.
 */
#pragma once

// Settings of the NF-e engine, in five groups. The program fills them from the
// issuer record before every operation; the writer, the security layer and the
// web services read them. Setters apply the rules the engine relies on (state
// codes, minimum retry interval, folder layout coupling, masked password).

#include "nfe/Configuracao/CamadaSeguranca.h"
#include "nfe/Configuracao/TimeZoneConf.h"
#include "nfe/TiposMotor.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// Only held through shared_ptr, so a declaration is enough here.
class iRelogio;

// IBGE code of a state abbreviation ("SP" → 35); -1 for anything else.
int doCodigoDaUF(const QString& aUF);
// State abbreviation of an IBGE code (35 → "SP"); empty for anything else.
QString doSiglaDaUF(int aCodigo);

// Declared inline so every translation unit shares one object. It is both the initial
// FormatoAlerta and the value doAplicarPadroesPrograma sets again.
inline const QString kFormatoAlertaPadrao =
    QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");

// Settings that choose the crypto, HTTP and XML-signing libraries, plus output options. Only the
// four SSL setters reach the security layer.
class TGeralConf {
public:
    TSSLLib SSLLib() const { return fSSLLib; }
    // Selects the crypto, HTTP and signing parts that go with the library.
    void setSSLLib(TSSLLib aValor);
    TSSLCryptLib SSLCryptLib() const { return fSSLCryptLib; }
    // Changing a single part does not touch SSLLib.
    void setSSLCryptLib(TSSLCryptLib aValor);
    TSSLHttpLib SSLHttpLib() const { return fSSLHttpLib; }
    void setSSLHttpLib(TSSLHttpLib aValor);
    TSSLXmlSignLib SSLXmlSignLib() const { return fSSLXmlSignLib; }
    void setSSLXmlSignLib(TSSLXmlSignLib aValor);

    // Not forwarded to the layer.
    TMotorTipoEmissao FormaEmissao() const { return fFormaEmissao; }
    void setFormaEmissao(TMotorTipoEmissao aValor) { fFormaEmissao = aValor; }
    int FormaEmissaoCodigo() const; // the tpEmis digit

    bool Salvar() const { return fSalvar; }
    void setSalvar(bool aValor) { fSalvar = aValor; }
    bool ExibirErroSchema() const { return fExibirErroSchema; }
    void setExibirErroSchema(bool aValor) { fExibirErroSchema = aValor; }
    QString FormatoAlerta() const { return fFormatoAlerta; }
    void setFormatoAlerta(const QString& aValor) { fFormatoAlerta = aValor; }
    bool RetirarAcentos() const { return fRetirarAcentos; }
    void setRetirarAcentos(bool aValor) { fRetirarAcentos = aValor; }
    bool RetirarEspacos() const { return fRetirarEspacos; }
    void setRetirarEspacos(bool aValor) { fRetirarEspacos = aValor; }
    bool IdentarXML() const { return fIdentarXML; }
    void setIdentarXML(bool aValor) { fIdentarXML = aValor; }
    bool ValidarDigest() const { return fValidarDigest; }
    void setValidarDigest(bool aValor) { fValidarDigest = aValor; }

    // Only stores the pointer; unlike TConfiguracoesNFe::setCamadaSeguranca, nothing is pushed.
    void setCamadaSeguranca(iCamadaSeguranca* aCamada) { fCamada = aCamada; }

protected:
    // Not owned; null means setters only store.
    iCamadaSeguranca* fCamada = nullptr;

private:
    // All four start at "none" until setSSLLib or the single-part setters choose something.
    TSSLLib fSSLLib = TSSLLib::libNone;
    TSSLCryptLib fSSLCryptLib = TSSLCryptLib::cryNone;
    TSSLHttpLib fSSLHttpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib fSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    TMotorTipoEmissao fFormaEmissao = TMotorTipoEmissao::teNormal;
    bool fSalvar = true;
    bool fExibirErroSchema = true;
    QString fFormatoAlerta = kFormatoAlertaPadrao;
    bool fRetirarAcentos = true;
    bool fRetirarEspacos = true;
    bool fIdentarXML = false;
    bool fValidarDigest = true;
};

// Adds the document model and version, QR-code data and the choices for the 938 and 906 tags. None
// of them is forwarded to the layer.
class TGeralConfNFe : public TGeralConf {
public:
    TpcnModeloDF ModeloDF() const { return fModeloDF; }
    void setModeloDF(TpcnModeloDF aValor); // also sets ModeloDFCodigo
    // Read-only, and kept in step by setModeloDF.
    int ModeloDFCodigo() const { return fModeloDFCodigo; }
    TpcnVersaoDF VersaoDF() const { return fVersaoDF; }
    void setVersaoDF(TpcnVersaoDF aValor) { fVersaoDF = aValor; }
    bool AtualizarXMLCancelado() const { return fAtualizarXMLCancelado; }
    void setAtualizarXMLCancelado(bool aValor) { fAtualizarXMLCancelado = aValor; }
    // Held as plain text, unlike the certificate password.
    QString IdCSC() const { return fIdCSC; }
    void setIdCSC(const QString& aValor) { fIdCSC = aValor; }
    QString CSC() const { return fCSC; }
    void setCSC(const QString& aValor) { fCSC = aValor; }
    TpcnVersaoQrCode VersaoQRCode() const { return fVersaoQRCode; }
    void setVersaoQRCode(TpcnVersaoQrCode aValor) { fVersaoQRCode = aValor; }
    bool CamposFatObrigatorios() const { return fCamposFatObrigatorios; }
    void setCamposFatObrigatorios(bool aValor) { fCamposFatObrigatorios = aValor; }
    TForcarGeracaoTag ForcarGerarTagRejeicao938() const { return fForcar938; }
    void setForcarGerarTagRejeicao938(TForcarGeracaoTag aValor) { fForcar938 = aValor; }
    TForcarGeracaoTag ForcarGerarTagRejeicao906() const { return fForcar906; }
    void setForcarGerarTagRejeicao906(TForcarGeracaoTag aValor) { fForcar906 = aValor; }

private:
    TpcnModeloDF fModeloDF = TpcnModeloDF::moNFe;
    // Set by hand, not by setModeloDF, so it must agree with the initial fModeloDF.
    int fModeloDFCodigo = 55;
    TpcnVersaoDF fVersaoDF = TpcnVersaoDF::ve400;
    bool fAtualizarXMLCancelado = false;
    QString fIdCSC;
    QString fCSC;
    TpcnVersaoQrCode fVersaoQRCode = TpcnVersaoQrCode::veqr200;
    bool fCamposFatObrigatorios = true;
    TForcarGeracaoTag fForcar938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag fForcar906 = TForcarGeracaoTag::fgtNunca;
};

// Groups state, environment, proxy, retry and transport settings. Timeout and SSL type are
// forwarded to the layer; the rest are plain values.
class TWebServicesConf {
public:
    QString UF() const { return fUF; }
    // Only the 27 state abbreviations are taken (and set UFCodigo); anything
    // else leaves the current state.
    void setUF(const QString& aValor);
    // Has no setter; only setUF changes it.
    int UFCodigo() const { return fUFCodigo; }

    TMotorTipoAmbiente Ambiente() const { return fAmbiente; }
    void setAmbiente(TMotorTipoAmbiente aValor) { fAmbiente = aValor; }
    // Computed on each call from Ambiente, so it never goes stale.
    int AmbienteCodigo() const { return doTpAmbParaCodigo(fAmbiente); }
    bool Visualizar() const { return fVisualizar; }
    void setVisualizar(bool aValor) { fVisualizar = aValor; }

    QString ProxyHost() const { return fProxyHost; }
    void setProxyHost(const QString& aValor) { fProxyHost = aValor; }
    QString ProxyPort() const { return fProxyPort; }
    void setProxyPort(const QString& aValor) { fProxyPort = aValor; }
    QString ProxyUser() const { return fProxyUser; }
    void setProxyUser(const QString& aValor) { fProxyUser = aValor; }
    // Held as plain text; it is neither masked nor forwarded.
    QString ProxyPass() const { return fProxyPass; }
    void setProxyPass(const QString& aValor) { fProxyPass = aValor; }

    int AguardarConsultaRet() const { return fAguardarConsultaRet; }
    // Stored as given, without any clamp.
    void setAguardarConsultaRet(int aMs) { fAguardarConsultaRet = aMs; }
    int Tentativas() const { return fTentativas; }
    void setTentativas(int aValor); // 0 or less → 5
    int IntervaloTentativas() const { return fIntervaloTentativas; }
    void setIntervaloTentativas(int aMs); // never below 1000
    bool AjustaAguardaConsultaRet() const { return fAjustaAguardaConsultaRet; }
    void setAjustaAguardaConsultaRet(bool aValor) { fAjustaAguardaConsultaRet = aValor; }
    bool Salvar() const { return fSalvar; }
    void setSalvar(bool aValor) { fSalvar = aValor; }

    // Passed on to the security layer at once.
    int TimeOut() const { return fTimeOut; }
    // Forwarded as given, with no lower bound.
    void setTimeOut(int aMs);
    bool TimeOutPorThread() const { return fTimeOutPorThread; }
    void setTimeOutPorThread(bool aValor);
    TSSLType SSLType() const { return fSSLType; }
    void setSSLType(TSSLType aValor);

    QString ResourceName() const { return fResourceName; }
    void setResourceName(const QString& aValor) { fResourceName = aValor; }
    QString Params() const { return fParams; }
    void setParams(const QString& aValor) { fParams = aValor; }
    QString QuebradeLinha() const { return fQuebradeLinha; }
    void setQuebradeLinha(const QString& aValor) { fQuebradeLinha = aValor; }
    // Changes made through this reference go straight into the member and are not forwarded
    // anywhere.
    TTimeZoneConf& TimeZoneConf() { return fTimeZoneConf; }
    const TTimeZoneConf& TimeZoneConf() const { return fTimeZoneConf; }

    void setCamadaSeguranca(iCamadaSeguranca* aCamada) { fCamada = aCamada; }

private:
    // Not owned; null means setters only store.
    iCamadaSeguranca* fCamada = nullptr;
    // SP and 35 form a pair that setUF would also produce.
    QString fUF = QStringLiteral("SP");
    int fUFCodigo = 35;
    TMotorTipoAmbiente fAmbiente = TMotorTipoAmbiente::taHomologacao;
    bool fVisualizar = false;
    QString fProxyHost;
    QString fProxyPort;
    QString fProxyUser;
    QString fProxyPass;
    int fAguardarConsultaRet = 0;
    // The defaults equal what the setters would enforce for zero or tiny input.
    int fTentativas = 5;
    int fIntervaloTentativas = 1000;
    bool fAjustaAguardaConsultaRet = false;
    bool fSalvar = false;
    int fTimeOut = 5000;
    bool fTimeOutPorThread = false;
    TSSLType fSSLType = TSSLType::LT_TLSv1_2;
    QString fResourceName = QStringLiteral("MotorNFeServicos");
    QString fParams;
    QString fQuebradeLinha = QStringLiteral("|");
    TTimeZoneConf fTimeZoneConf;
};

// Certificate selection and password. Every setter forwards to the layer. The password is kept
// masked, and only a changed password unloads the loaded certificate.
class TCertificadosConf {
public:
    QString NumeroSerie() const { return fNumeroSerie; }
    void setNumeroSerie(const QString& aValor); // spaces removed, upper-cased
    // The password lives only in memory and only masked.
    QString Senha() const;
    // The same password again does nothing; a new one unloads the loaded
    // certificate.
    void setSenha(const QString& aValor);
    // Stored and forwarded as given, without trimming.
    QString ArquivoPFX() const { return fArquivoPFX; }
    void setArquivoPFX(const QString& aValor);
    QByteArray DadosPFX() const { return fDadosPFX; }
    void setDadosPFX(const QByteArray& aValor);
    QString URLPFX() const { return fURLPFX; }
    void setURLPFX(const QString& aValor);
    bool VerificarValidade() const { return fVerificarValidade; }
    void setVerificarValidade(bool aValor);

    // The bytes actually held for the password (masked); for tests.
    QByteArray SenhaMascarada() const { return fSenha; }
    // Clock of the mask key; nullptr = the application clock.
    void setRelogio(std::shared_ptr<const iRelogio> aRelogio) { fRelogio = std::move(aRelogio); }

    // Only stores the pointer; it does not push the current values.
    void setCamadaSeguranca(iCamadaSeguranca* aCamada) { fCamada = aCamada; }

private:
    // Not owned; null means setters only store.
    iCamadaSeguranca* fCamada = nullptr;
    // Read only by setSenha, to take the mask key.
    std::shared_ptr<const iRelogio> fRelogio;
    QString fNumeroSerie;
    // Masked UTF-8 bytes of the password, empty until setSenha gets a different value.
    QByteArray fSenha;
    // Empty until the first password, when the mask passes bytes through unchanged.
    QByteArray fChaveSenha;
    QString fArquivoPFX;
    QByteArray fDadosPFX;
    QString fURLPFX;
    bool fVerificarValidade = true;
};

// Folder values are kept trimmed and read with a trailing native separator.
class TArquivosConf {
public:
    // Plain flag, independent of Geral().Salvar() and WebServices().Salvar().
    bool Salvar() const { return fSalvar; }
    void setSalvar(bool aValor) { fSalvar = aValor; }
    // Always ends with one native separator.
    QString PathSalvar() const; // default: "Docs" below the program folder
    void setPathSalvar(const QString& aValor);
    QString PathSchemas() const; // default: "Schemas" below the program folder
    void setPathSchemas(const QString& aValor);
    QString IniServicos() const; // default: "MotorNFeServicos.ini" in the program folder
    void setIniServicos(const QString& aValor);
    bool SepararPorCNPJ() const { return fSepararPorCNPJ; }
    void setSepararPorCNPJ(bool aValor) { fSepararPorCNPJ = aValor; }
    bool SepararPorIE() const { return fSepararPorIE; }
    void setSepararPorIE(bool aValor) { fSepararPorIE = aValor; }
    bool SepararPorModelo() const { return fSepararPorModelo; }
    void setSepararPorModelo(bool aValor) { fSepararPorModelo = aValor; }
    bool SepararPorAno() const { return fSepararPorAno; }
    void setSepararPorAno(bool aValor) { fSepararPorAno = aValor; }
    bool SepararPorMes() const { return fSepararPorMes; }
    // The month and day flags are coupled so that SepararPorDia implies SepararPorMes.
    void setSepararPorMes(bool aValor); // off also turns SepararPorDia off
    bool SepararPorDia() const { return fSepararPorDia; }
    void setSepararPorDia(bool aValor); // on also turns SepararPorMes on
    bool AdicionarLiteral() const { return fAdicionarLiteral; }
    void setAdicionarLiteral(bool aValor) { fAdicionarLiteral = aValor; }
    // Explicit order of the folder parts; empty = CNPJ, IE, model, date, literal.
    QList<TTagOrdenacaoPath> OrdenacaoPath() const { return fOrdenacaoPath; }
    // Stored as given; duplicates are not checked here.
    void setOrdenacaoPath(const QList<TTagOrdenacaoPath>& aValor) { fOrdenacaoPath = aValor; }

private:
    bool fSalvar = true;
    // Stored trimmed and may be empty; the getter supplies the default.
    QString fPathSalvar;
    QString fPathSchemas;
    QString fIniServicos;
    bool fSepararPorCNPJ = false;
    bool fSepararPorIE = false;
    bool fSepararPorModelo = false;
    bool fSepararPorAno = false;
    bool fSepararPorMes = false;
    bool fSepararPorDia = false;
    bool fAdicionarLiteral = false;
    QList<TTagOrdenacaoPath> fOrdenacaoPath;
};

// Adds separate folders for notes, inutilizations and events, each falling back to PathSalvar,
// plus the municipality file folder.
class TArquivosConfNFe : public TArquivosConf {
public:
    bool EmissaoPathNFe() const { return fEmissaoPathNFe; }
    void setEmissaoPathNFe(bool aValor) { fEmissaoPathNFe = aValor; }
    bool SalvarEvento() const { return fSalvarEvento; }
    void setSalvarEvento(bool aValor) { fSalvarEvento = aValor; }
    bool SalvarApenasNFeProcessadas() const { return fSalvarApenasNFeProcessadas; }
    void setSalvarApenasNFeProcessadas(bool aValor) { fSalvarApenasNFeProcessadas = aValor; }
    bool NormatizarMunicipios() const { return fNormatizarMunicipios; }
    void setNormatizarMunicipios(bool aValor) { fNormatizarMunicipios = aValor; }
    // Has no default; when unset it returns an empty string.
    QString PathArquivoMunicipios() const;
    void setPathArquivoMunicipios(const QString& aValor);
    QString PathNFe() const; // empty = PathSalvar
    void setPathNFe(const QString& aValor);
    QString PathInu() const; // empty = PathSalvar
    void setPathInu(const QString& aValor);
    QString PathEvento() const; // empty = PathSalvar
    void setPathEvento(const QString& aValor);

private:
    bool fEmissaoPathNFe = false;
    bool fSalvarEvento = false;
    bool fSalvarApenasNFeProcessadas = false;
    bool fNormatizarMunicipios = false;
    // Stored trimmed; like the other folders here, it gets its separator only when read.
    QString fPathArquivoMunicipios;
    QString fPathNFe;
    QString fPathInu;
    QString fPathEvento;
};

// Plain values with no checks and no forwarding.
class TRespTecConf {
public:
    int IdCSRT() const { return fIdCSRT; }
    void setIdCSRT(int aValor) { fIdCSRT = aValor; }
    QString CSRT() const { return fCSRT; }
    void setCSRT(const QString& aValor) { fCSRT = aValor; }

private:
    // Reset to 0 by doAplicarPadroesPrograma.
    int fIdCSRT = 0;
    QString fCSRT;
};

// Copyable; a copy keeps talking to the same (not owned) security layer.
class TConfiguracoesNFe {
public:
    // Each accessor returns the held group itself, so changes go into this object and its setters
    // forward them to the layer.
    TGeralConfNFe& Geral() { return fGeral; }
    const TGeralConfNFe& Geral() const { return fGeral; }
    TWebServicesConf& WebServices() { return fWebServices; }
    const TWebServicesConf& WebServices() const { return fWebServices; }
    TCertificadosConf& Certificados() { return fCertificados; }
    const TCertificadosConf& Certificados() const { return fCertificados; }
    TArquivosConfNFe& Arquivos() { return fArquivos; }
    const TArquivosConfNFe& Arquivos() const { return fArquivos; }
    TRespTecConf& RespTec() { return fRespTec; }
    const TRespTecConf& RespTec() const { return fRespTec; }

    // Not owned; may be null. On set, the current values are pushed to it.
    void setCamadaSeguranca(iCamadaSeguranca* aCamada);
    // The pointer last given to setCamadaSeguranca; it is not owned.
    iCamadaSeguranca* CamadaSeguranca() const { return fCamada; }

    // The stored values the program's engine component is created with.
    void doAplicarPadroesPrograma();

private:
    // Kept here and also copied into the three forwarding groups.
    iCamadaSeguranca* fCamada = nullptr;
    TGeralConfNFe fGeral;
    TWebServicesConf fWebServices;
    TCertificadosConf fCertificados;
    TArquivosConfNFe fArquivos;
    TRespTecConf fRespTec;
};
