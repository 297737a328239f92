#include "nfe/Certificado/DFeSSL.h"

#include "core/ClienteCurl.h"
#include "core/ContextoAplicacao.h"
#include "core/Erro.h"
#include "core/Implantacao.h"
#include "nfe/Assinatura/AssinadorXml.h"
#include "nfe/Certificado/ArquivoPKCS12.h"
#include "nfe/Certificado/LeitorCertificado.h"
#include "nfe/Certificado/OpenSSLInterno.h"
#include "nfe/Certificado/TokenPKCS11.h"
#include "nfe/Regras/Validadores.h"
#include "nfe/Schema/ValidadorSchema.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString nomeCrypt(TSSLCryptLib a) {
    switch (a) {
    case TSSLCryptLib::cryNone:
        return QStringLiteral("cryNone");
    case TSSLCryptLib::cryOpenSSL:
        return QStringLiteral("cryOpenSSL");
    case TSSLCryptLib::cryCapicom:
        return QStringLiteral("cryCapicom");
    case TSSLCryptLib::cryWinCrypt:
        return QStringLiteral("cryWinCrypt");
    }
    return {};
}

QString nomeXmlSign(TSSLXmlSignLib a) {
    switch (a) {
    case TSSLXmlSignLib::xsNone:
        return QStringLiteral("xsNone");
    case TSSLXmlSignLib::xsXmlSec:
        return QStringLiteral("xsXmlSec");
    case TSSLXmlSignLib::xsMsXml:
        return QStringLiteral("xsMsXml");
    case TSSLXmlSignLib::xsMsXmlCapicom:
        return QStringLiteral("xsMsXmlCapicom");
    case TSSLXmlSignLib::xsLibXml2:
        return QStringLiteral("xsLibXml2");
    }
    return {};
}

QString naoDisponivel(const QString& aOpcao) {
    return QStringLiteral("A opção \"%1\" da biblioteca de segurança (SSLLib) não está disponível nesta "
                          "versão do sistema. Use libWinCrypt ou libOpenSSL.")
        .arg(aOpcao);
}

// No certificate file comes near this size.
constexpr qint64 kTamanhoMaximoPFX = 1024 * 1024;

} // namespace

struct TDFeSSL::TImpl {
    TSSLLib sslLib = TSSLLib::libNone;
    TSSLCryptLib cryptLib = TSSLCryptLib::cryNone;
    TSSLHttpLib httpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib xmlSignLib = TSSLXmlSignLib::xsNone;
    int timeOut = 5000;
    bool timeOutPorThread = false;
    TSSLType sslType = TSSLType::LT_TLSv1_2;
    QString numeroSerie;
    QByteArray senha; // UTF-8; overwritten with zeros when replaced
    QString arquivoPFX;
    QByteArray dadosPFX;
    QString urlPFX;
    bool verificarValidade = true;
    QString storeName = QStringLiteral("My");
    TSSLStoreLocation storeLocation = TSSLStoreLocation::slCurrentUser;
    TSSLDgst dgst = TSSLDgst::dgstSHA1;
    bool useCertificateHTTP = true;
    QString proxyHost, proxyPort, proxyUser, proxyPass;
    QString nameSpaceURI;
    QString arquivoCA;
    QString moduloPKCS11;

    bool lido = false;
    TDadosCertificado dados;
    std::shared_ptr<iChavePrivada> chave;
    QString uriPKCS11;
    QByteArray pfx; // the A1 bytes that were loaded; overwritten with zeros when dropped
    TListaCertificados lista;

    ~TImpl() {
        senha.fill('\0');
        pfx.fill('\0');
    }

    void conferirCrypt() const {
        if (cryptLib != TSSLCryptLib::cryOpenSSL && cryptLib != TSSLCryptLib::cryWinCrypt) {
            throw EKardoException(naoDisponivel(nomeCrypt(cryptLib)));
        }
    }
    void conferirXmlSign() const {
        if (xmlSignLib != TSSLXmlSignLib::xsLibXml2) {
            throw EKardoException(naoDisponivel(nomeXmlSign(xmlSignLib)));
        }
    }

    QByteArray baixar(const QString& aUrl) const {
        TClienteCurl::TConfiguracao conf;
        // Only verified HTTPS, redirects included: the file holds a private key. The
        // installation's own CAs count besides the system's.
        conf.ArquivoCa = TImplantacao::ArquivoCertificadosConfiaveis();
        conf.Redirecionamento = TClienteCurl::TRedirecionamento::SomenteHttps;
        conf.TempoConexaoMs = timeOut > 0 ? timeOut : 5000;
        conf.TempoTotalMs = conf.TempoConexaoMs;
        conf.TamanhoMaximo = kTamanhoMaximoPFX;
        if (!proxyHost.isEmpty()) {
            conf.Proxy = proxyHost + (proxyPort.isEmpty() ? QString() : QLatin1Char(':') + proxyPort);
            conf.ProxyUsuario = proxyUser;
            conf.ProxySenha = proxyPass;
        }
        TClienteCurl cliente(conf);
        TClienteCurl::TPedido pedido;
        pedido.Url = aUrl;
        const TClienteCurl::TResultado r = cliente.Executar(pedido);
        if (!r.IsOk()) {
            throw EKardoException(
                QStringLiteral("Erro ao baixar o certificado de %1: %2").arg(aUrl, r.Descricao));
        }
        if (r.Status != 200) {
            throw EKardoException(QStringLiteral("Erro ao baixar o certificado de %1: resposta HTTP %2")
                                      .arg(aUrl)
                                      .arg(r.Status));
        }
        return r.Corpo;
    }

    QString modulo() const {
        if (!moduloPKCS11.isEmpty()) {
            return moduloPKCS11;
        }
        const QString ambiente = qEnvironmentVariable("KARDO_PKCS11_MODULO");
        if (!ambiente.isEmpty()) {
            return ambiente;
        }
        return QStringLiteral("/usr/lib/x86_64-linux-gnu/p11-kit-proxy.so");
    }
};

TDFeSSL::TDFeSSL() : fImpl(std::make_unique<TImpl>()) {}

TDFeSSL::~TDFeSSL() = default;

void TDFeSSL::setSSLLib(TSSLLib aValor) {
    fImpl->sslLib = aValor;
    switch (aValor) {
    case TSSLLib::libNone:
        setSSLCryptLib(TSSLCryptLib::cryNone);
        setSSLHttpLib(TSSLHttpLib::httpNone);
        setSSLXmlSignLib(TSSLXmlSignLib::xsNone);
        break;
    case TSSLLib::libOpenSSL:
        setSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        setSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        setSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        break;
    case TSSLLib::libCapicom:
        setSSLCryptLib(TSSLCryptLib::cryCapicom);
        setSSLHttpLib(TSSLHttpLib::httpWinINet);
        setSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
        break;
    case TSSLLib::libCapicomSoap:
        setSSLCryptLib(TSSLCryptLib::cryCapicom);
        setSSLHttpLib(TSSLHttpLib::httpIndy);
        setSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
        break;
    case TSSLLib::libWinCrypt:
        setSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        setSSLHttpLib(TSSLHttpLib::httpWinHttp);
        setSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        break;
    case TSSLLib::libCustom:
        break; // the parts are chosen one by one
    }
}

void TDFeSSL::setSSLCryptLib(TSSLCryptLib aValor) {
    if (aValor != fImpl->cryptLib) {
        DescarregarCertificado(); // a key belongs to the library that loaded it
    }
    fImpl->cryptLib = aValor;
}
void TDFeSSL::setSSLHttpLib(TSSLHttpLib aValor) {
    fImpl->httpLib = aValor;
}
void TDFeSSL::setSSLXmlSignLib(TSSLXmlSignLib aValor) {
    fImpl->xmlSignLib = aValor;
}
void TDFeSSL::setTimeOut(int aMs) {
    fImpl->timeOut = aMs;
}
void TDFeSSL::setTimeOutPorThread(bool aValor) {
    fImpl->timeOutPorThread = aValor;
}
void TDFeSSL::setSSLType(TSSLType aValor) {
    fImpl->sslType = aValor;
}
void TDFeSSL::setNumeroSerie(const QString& aValor) {
    fImpl->numeroSerie = aValor;
}
void TDFeSSL::setSenha(const QString& aValor) {
    fImpl->senha.fill('\0');
    fImpl->senha = aValor.toUtf8();
}
void TDFeSSL::setArquivoPFX(const QString& aValor) {
    fImpl->arquivoPFX = aValor;
}
void TDFeSSL::setDadosPFX(const QByteArray& aValor) {
    fImpl->dadosPFX = aValor;
}
void TDFeSSL::setURLPFX(const QString& aValor) {
    fImpl->urlPFX = aValor;
}
void TDFeSSL::setVerificarValidade(bool aValor) {
    fImpl->verificarValidade = aValor;
}

TSSLLib TDFeSSL::SSLLib() const {
    return fImpl->sslLib;
}
TSSLCryptLib TDFeSSL::SSLCryptLib() const {
    return fImpl->cryptLib;
}
TSSLHttpLib TDFeSSL::SSLHttpLib() const {
    return fImpl->httpLib;
}
TSSLXmlSignLib TDFeSSL::SSLXmlSignLib() const {
    return fImpl->xmlSignLib;
}
int TDFeSSL::TimeOut() const {
    return fImpl->timeOut;
}
bool TDFeSSL::TimeOutPorThread() const {
    return fImpl->timeOutPorThread;
}
TSSLType TDFeSSL::SSLType() const {
    return fImpl->sslType;
}
QString TDFeSSL::NumeroSerie() const {
    return fImpl->numeroSerie;
}
QString TDFeSSL::Senha() const {
    return QString::fromUtf8(fImpl->senha);
}
QString TDFeSSL::ArquivoPFX() const {
    return fImpl->arquivoPFX;
}
QByteArray TDFeSSL::DadosPFX() const {
    return fImpl->dadosPFX;
}
QString TDFeSSL::URLPFX() const {
    return fImpl->urlPFX;
}
bool TDFeSSL::VerificarValidade() const {
    return fImpl->verificarValidade;
}
QString TDFeSSL::StoreName() const {
    return fImpl->storeName;
}
void TDFeSSL::setStoreName(const QString& aValor) {
    fImpl->storeName = aValor;
}
TSSLStoreLocation TDFeSSL::StoreLocation() const {
    return fImpl->storeLocation;
}
void TDFeSSL::setStoreLocation(TSSLStoreLocation aValor) {
    fImpl->storeLocation = aValor;
}
TSSLDgst TDFeSSL::SSLDgst() const {
    return fImpl->dgst;
}
void TDFeSSL::setSSLDgst(TSSLDgst aValor) {
    fImpl->dgst = aValor;
}
bool TDFeSSL::UseCertificateHTTP() const {
    return fImpl->useCertificateHTTP;
}
void TDFeSSL::setUseCertificateHTTP(bool aValor) {
    fImpl->useCertificateHTTP = aValor;
}
QString TDFeSSL::ProxyHost() const {
    return fImpl->proxyHost;
}
void TDFeSSL::setProxyHost(const QString& aValor) {
    fImpl->proxyHost = aValor;
}
QString TDFeSSL::ProxyPort() const {
    return fImpl->proxyPort;
}
void TDFeSSL::setProxyPort(const QString& aValor) {
    fImpl->proxyPort = aValor;
}
QString TDFeSSL::ProxyUser() const {
    return fImpl->proxyUser;
}
void TDFeSSL::setProxyUser(const QString& aValor) {
    fImpl->proxyUser = aValor;
}
QString TDFeSSL::ProxyPass() const {
    return fImpl->proxyPass;
}
void TDFeSSL::setProxyPass(const QString& aValor) {
    fImpl->proxyPass = aValor;
}
QString TDFeSSL::NameSpaceURI() const {
    return fImpl->nameSpaceURI;
}
void TDFeSSL::setNameSpaceURI(const QString& aValor) {
    fImpl->nameSpaceURI = aValor;
}
QString TDFeSSL::ArquivoCA() const {
    return fImpl->arquivoCA;
}
void TDFeSSL::setArquivoCA(const QString& aValor) {
    fImpl->arquivoCA = aValor;
}
QString TDFeSSL::ModuloPKCS11() const {
    return fImpl->modulo();
}
void TDFeSSL::setModuloPKCS11(const QString& aValor) {
    fImpl->moduloPKCS11 = aValor;
}

void TDFeSSL::CarregarCertificado() {
    DescarregarCertificado();
    fImpl->conferirCrypt();
    TCertificadoComChave carregado;
    TSSLTipoCertificado tipo = TSSLTipoCertificado::tpcA1;
    const QString senha = QString::fromUtf8(fImpl->senha);
    QByteArray pfx;
    if (!fImpl->urlPFX.isEmpty()) {
        pfx = fImpl->baixar(fImpl->urlPFX);
        carregado = doCarregarPKCS12(pfx, senha);
    } else if (!fImpl->dadosPFX.isEmpty()) {
        pfx = fImpl->dadosPFX;
        carregado = doCarregarPKCS12(pfx, senha);
    } else if (!fImpl->arquivoPFX.isEmpty()) {
        QFile arquivo(fImpl->arquivoPFX);
        if (!QFileInfo(fImpl->arquivoPFX).isFile() || !arquivo.open(QIODevice::ReadOnly)) {
            throw EKardoException(QStringLiteral("Arquivo: %1 não encontrado").arg(fImpl->arquivoPFX));
        }
        // Read for this load only: a later change of ArquivoPFX must not be
        // shadowed by the bytes of the previous file.
        pfx = arquivo.readAll();
        carregado = doCarregarPKCS12(pfx, senha);
    } else if (!fImpl->numeroSerie.isEmpty()) {
        try {
            carregado = TModuloPKCS11::doAbrir(fImpl->modulo())->doCarregar(fImpl->numeroSerie, senha);
        } catch (const EKardoException& e) {
            if (e.Mensagem().contains(QStringLiteral("PIN errado"))) {
                fImpl->senha.fill('\0');
                fImpl->senha.clear(); // a wrong PIN must not be presented again
            }
            throw;
        }
        tipo = TSSLTipoCertificado::tpcA3;
    } else {
        throw EKardoException(
            QStringLiteral("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !"));
    }
    TDadosCertificado dados = TLeitorCertificado::doLerDados(carregado.DER);
    dados.Tipo = tipo;
    fImpl->dados = std::move(dados);
    fImpl->chave = std::move(carregado.Chave);
    fImpl->uriPKCS11 = carregado.URIPKCS11;
    fImpl->pfx = std::move(pfx);
    fImpl->lido = true;
}

void TDFeSSL::CarregarCertificadoSeNecessario() {
    if (!fImpl->lido) {
        CarregarCertificado();
    }
}

void TDFeSSL::DescarregarCertificado() {
    fImpl->lido = false;
    fImpl->chave.reset();
    fImpl->uriPKCS11.clear();
    fImpl->pfx.fill('\0');
    fImpl->pfx.clear();
    fImpl->dados = TDadosCertificado{};
}

bool TDFeSSL::CertificadoLido() const {
    return fImpl->lido;
}

const TDadosCertificado& TDFeSSL::DadosCertificado() {
    CarregarCertificadoSeNecessario();
    return fImpl->dados;
}

QString TDFeSSL::GetCertNumeroSerie() {
    return DadosCertificado().NumeroSerie;
}
QString TDFeSSL::GetCertThumbPrint() {
    return DadosCertificado().ThumbPrint;
}
QString TDFeSSL::GetCertSubjectName() {
    return DadosCertificado().SubjectName;
}
QString TDFeSSL::GetCertIssuerName() {
    return DadosCertificado().IssuerName;
}
QString TDFeSSL::GetCertCNPJ() {
    return DadosCertificado().CNPJ;
}
QString TDFeSSL::GetCertRazaoSocial() {
    return DadosCertificado().RazaoSocial;
}
QString TDFeSSL::GetCertCertificadora() {
    return DadosCertificado().Certificadora;
}
QDateTime TDFeSSL::GetCertDataVenc() {
    return DadosCertificado().DataVenc;
}
QDateTime TDFeSSL::GetCertDataInicioValidade() {
    return DadosCertificado().DataInicioValidade;
}
TSSLTipoCertificado TDFeSSL::GetCertTipo() {
    return DadosCertificado().Tipo;
}
QString TDFeSSL::GetCertDER64base() {
    return DadosCertificado().DER64base;
}

QString TDFeSSL::GetCertURIPKCS11() {
    CarregarCertificadoSeNecessario();
    return fImpl->uriPKCS11;
}

QByteArray TDFeSSL::GetCertPFX() {
    CarregarCertificadoSeNecessario();
    return fImpl->pfx;
}

void TDFeSSL::doVerificarValidadeCertificado() {
    if (!fImpl->verificarValidade) {
        return;
    }
    const QDateTime venc = GetCertDataVenc();
    if (venc.isValid() && venc < TContextoAplicacao::Agora()) {
        throw EKardoException(QStringLiteral("Data de Validade do Certificado já expirou: ") +
                              venc.toString(QStringLiteral("dd/MM/yyyy")));
    }
}

void TDFeSSL::ValidarCNPJCertificado(const QString& aCNPJDocumento) {
    // Alphanumeric CNPJs compare with their letters: the root is the first 8 characters.
    const QString documento = doCaracteresCNPJCPF(aCNPJDocumento);
    const QString certificado = doCaracteresCNPJCPF(GetCertCNPJ());
    if (documento.size() != 14 || certificado.size() != 14) {
        return;
    }
    const QString erro = doValidarCNPJ(documento);
    if (!erro.isEmpty()) {
        throw EKardoException(QStringLiteral("Erro CNPJ Documento: ") + erro);
    }
    if (documento.left(8) != certificado.left(8)) {
        throw EKardoException(
            QStringLiteral("O CNPJ do Documento é diferente do CNPJ do Certificado Digital"));
    }
}

QString TDFeSSL::CalcHash(const QByteArray& aDados, TSSLDgst aDgst, TSSLHashOutput aSaida, bool aAssinar) {
    fImpl->conferirCrypt();
    QByteArray resultado;
    if (aAssinar) {
        CarregarCertificadoSeNecessario();
        resultado = fImpl->chave->Assinar(aDados, aDgst);
    } else {
        unsigned char resumo[EVP_MAX_MD_SIZE];
        unsigned int tam = 0;
        if (EVP_Digest(aDados.constData(), static_cast<std::size_t>(aDados.size()), resumo, &tam,
                       kardo::ssl::doDigest(aDgst), nullptr) != 1) {
            throw EKardoException(
                QStringLiteral("Erro ao calcular o resumo: %1").arg(kardo::ssl::doUltimoErroOpenSSL()));
        }
        resultado = QByteArray(reinterpret_cast<const char*>(resumo), static_cast<qsizetype>(tam));
    }
    switch (aSaida) {
    case TSSLHashOutput::outHexa:
        return QString::fromLatin1(resultado.toHex());
    case TSSLHashOutput::outBase64:
        return QString::fromLatin1(resultado.toBase64());
    case TSSLHashOutput::outBinary:
        return QString::fromLatin1(resultado);
    }
    return {};
}

QByteArray TDFeSSL::AssinarUtf8(const QByteArray& aXml, const QByteArray& aDocElement,
                                const QByteArray& aSignedElement, const QStringList& aIds) {
    fImpl->conferirXmlSign();
    fImpl->conferirCrypt();
    CarregarCertificadoSeNecessario();
    doVerificarValidadeCertificado();
    const std::shared_ptr<iChavePrivada> chave = fImpl->chave;
    return TAssinadorXml::doAssinarUtf8(
        aXml, aDocElement, aSignedElement, aIds, fImpl->dgst, fImpl->dados.DER64base,
        [&chave](const QByteArray& aDados, TSSLDgst aDgst) { return chave->Assinar(aDados, aDgst); });
}

QString TDFeSSL::Assinar(const QString& aXml, const QString& aDocElement, const QString& aSignedElement,
                         const QStringList& aIds) {
    return QString::fromUtf8(AssinarUtf8(aXml.toUtf8(), aDocElement.toUtf8(), aSignedElement.toUtf8(), aIds));
}

bool TDFeSSL::VerificarAssinatura(const QString& aXml, const QString& aSignedElement, QString& aMsgErro) {
    fImpl->conferirXmlSign();
    return TAssinadorXml::doVerificarAssinatura(aXml, aSignedElement, aMsgErro);
}

bool TDFeSSL::Validar(const QString& aXml, const QString& aArquivoSchema, QString& aMsgErro) {
    fImpl->conferirXmlSign();
    return TValidadorSchema::doValidar(aXml, aArquivoSchema, aMsgErro);
}

void TDFeSSL::LerCertificadosStore() {
    fImpl->conferirCrypt();
    fImpl->lista.clear();
    for (const QByteArray& der : TModuloPKCS11::doAbrir(fImpl->modulo())->doListarCertificados()) {
        try {
            fImpl->lista << TLeitorCertificado::doLerDados(der);
        } catch (const EKardoException&) {
            continue; // an object that is not a readable certificate is not listed
        }
    }
}

const TListaCertificados& TDFeSSL::ListaCertificados() const {
    return fImpl->lista;
}
