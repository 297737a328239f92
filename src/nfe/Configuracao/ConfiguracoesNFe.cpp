/*
 * Implements the NF-e settings groups. Plain values are stored by the setters. Setters for SSL,
 * timeouts and certificate data store the value and then forward it at once through the non-owned
 * iCamadaSeguranca pointer, when one is set. TConfiguracoesNFe::setCamadaSeguranca hands that
 * pointer to the general, web-service and certificate groups and replays every forwarded value, so
 * the layer matches the settings whatever order they were filled in. Folder getters fall back to
 * folders beside the executable. The password is held only XOR-masked with a key taken from the
 * time of assignment.
 */
#include "nfe/Configuracao/ConfiguracoesNFe.h"

#include "core/ContextoAplicacao.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <utility>

namespace {

struct TUF {
    const char* sigla;
    int codigo;
};

constexpr std::array<TUF, 27> kUFs{{{"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23},
                                    {"DF", 53}, {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50},
                                    {"MG", 31}, {"PA", 15}, {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22},
                                    {"RJ", 33}, {"RN", 24}, {"RS", 43}, {"RO", 11}, {"RR", 14}, {"SC", 42},
                                    {"SP", 35}, {"SE", 28}, {"TO", 17}}};

// Trimmed folder with one trailing native separator; empty stays empty.
QString doPastaComSeparador(const QString& aPasta) {
    // Works on the native form, so a path typed with "/" on Windows gets "\" before the
    // trailing-separator test and is not given a second separator.
    QString pasta = QDir::toNativeSeparators(aPasta.trimmed());
    if (!pasta.isEmpty() && !pasta.endsWith(QDir::separator())) {
        pasta += QDir::separator();
    }
    return pasta;
}

// Joins with "/" and converts afterwards, so the result uses native separators whatever
// PastaExecutavel returns.
QString doNaPastaPrograma(const QString& aNome) {
    return QDir::toNativeSeparators(TContextoAplicacao::PastaExecutavel() + QLatin1Char('/') + aNome);
}

// The mask key is the time of assignment; a byte equal to its key byte is kept
// as is, so the masked text never holds a zero byte.
QByteArray doAplicarMascara(const QByteArray& aBytes, const QByteArray& aChave) {
    // Works on a copy; applying the same key twice restores any text without zero bytes. Example:
    // 'a' (0x61) with key byte '1' (0x31) becomes 0x50, and 0x50 ^ 0x31 is 0x61 again.
    QByteArray saida = aBytes;
    // No key yet, before the first setSenha, means the bytes pass through unmasked.
    if (aChave.isEmpty()) {
        return saida;
    }
    for (qsizetype i = 0; i < saida.size(); ++i) {
        const char chave = aChave[i % aChave.size()];
        // A byte equal to its key byte stays as it is; since masked bytes differ from the key
        // unless the input byte was zero, unmasking keeps those bytes too.
        if (saida[i] != chave) {
            saida[i] = static_cast<char>(saida[i] ^ chave);
        }
    }
    return saida;
}

} // namespace

// Linear search with an exact, case-sensitive match, so "sp" or " SP" gives -1.
int doCodigoDaUF(const QString& aUF) {
    for (const TUF& uf : kUFs) {
        if (aUF == QLatin1String(uf.sigla)) {
            return uf.codigo;
        }
    }
    return -1;
}

QString doSiglaDaUF(int aCodigo) {
    for (const TUF& uf : kUFs) {
        if (uf.codigo == aCodigo) {
            return QLatin1String(uf.sigla);
        }
    }
    return {};
}

// ---- TGeralConf

void TGeralConf::setSSLLib(TSSLLib aValor) {
    fSSLLib = aValor;
    // The part fields are set before the layer is told, so a getter called from inside the layer
    // already sees the new parts.
    switch (aValor) {
    case TSSLLib::libNone:
        fSSLCryptLib = TSSLCryptLib::cryNone;
        fSSLHttpLib = TSSLHttpLib::httpNone;
        fSSLXmlSignLib = TSSLXmlSignLib::xsNone;
        break;
    case TSSLLib::libOpenSSL:
        fSSLCryptLib = TSSLCryptLib::cryOpenSSL;
        fSSLHttpLib = TSSLHttpLib::httpOpenSSL;
        fSSLXmlSignLib = TSSLXmlSignLib::xsLibXml2;
        break;
    case TSSLLib::libCapicom:
        fSSLCryptLib = TSSLCryptLib::cryCapicom;
        fSSLHttpLib = TSSLHttpLib::httpWinINet;
        fSSLXmlSignLib = TSSLXmlSignLib::xsMsXmlCapicom;
        break;
    case TSSLLib::libCapicomSoap:
        fSSLCryptLib = TSSLCryptLib::cryCapicom;
        fSSLHttpLib = TSSLHttpLib::httpIndy;
        fSSLXmlSignLib = TSSLXmlSignLib::xsMsXmlCapicom;
        break;
    case TSSLLib::libWinCrypt:
        fSSLCryptLib = TSSLCryptLib::cryWinCrypt;
        fSSLHttpLib = TSSLHttpLib::httpWinHttp;
        fSSLXmlSignLib = TSSLXmlSignLib::xsLibXml2;
        break;
    // The parts keep whatever they held before, including values set for another library.
    case TSSLLib::libCustom:
        // The parts are chosen one by one.
        break;
    }
    // Only the library is forwarded; the layer derives its own three parts from it.
    if (fCamada) {
        fCamada->setSSLLib(aValor);
    }
}

// Changes one part only; SSLLib is left as it was, even if the parts no longer match it.
void TGeralConf::setSSLCryptLib(TSSLCryptLib aValor) {
    fSSLCryptLib = aValor;
    if (fCamada) {
        fCamada->setSSLCryptLib(aValor);
    }
}

void TGeralConf::setSSLHttpLib(TSSLHttpLib aValor) {
    fSSLHttpLib = aValor;
    if (fCamada) {
        fCamada->setSSLHttpLib(aValor);
    }
}

void TGeralConf::setSSLXmlSignLib(TSSLXmlSignLib aValor) {
    fSSLXmlSignLib = aValor;
    if (fCamada) {
        fCamada->setSSLXmlSignLib(aValor);
    }
}

int TGeralConf::FormaEmissaoCodigo() const {
    return doTpEmisParaCodigo(fFormaEmissao);
}

// The cached code is recomputed on every change, so ModeloDFCodigo always matches ModeloDF when
// set through here.
void TGeralConfNFe::setModeloDF(TpcnModeloDF aValor) {
    fModeloDF = aValor;
    fModeloDFCodigo = doModeloParaCodigo(aValor);
}

// ---- TWebServicesConf

void TWebServicesConf::setUF(const QString& aValor) {
    const int codigo = doCodigoDaUF(aValor);
    // An unknown or lower-case abbreviation is ignored without error, so UF and UFCodigo never
    // disagree.
    if (codigo < 0) {
        return;
    }
    fUF = aValor;
    fUFCodigo = codigo;
}

void TWebServicesConf::setTentativas(int aValor) {
    // Zero or negative means "use the default", not "no attempts".
    fTentativas = aValor <= 0 ? 5 : aValor;
}

void TWebServicesConf::setIntervaloTentativas(int aMs) {
    // For example, 250 is stored as 1000; there is no upper bound.
    fIntervaloTentativas = std::max(aMs, 1000);
}

void TWebServicesConf::setTimeOut(int aMs) {
    fTimeOut = aMs;
    if (fCamada) {
        fCamada->setTimeOut(aMs);
    }
}

void TWebServicesConf::setTimeOutPorThread(bool aValor) {
    fTimeOutPorThread = aValor;
    if (fCamada) {
        fCamada->setTimeOutPorThread(aValor);
    }
}

void TWebServicesConf::setSSLType(TSSLType aValor) {
    fSSLType = aValor;
    if (fCamada) {
        fCamada->setSSLType(aValor);
    }
}

// ---- TCertificadosConf

void TCertificadosConf::setNumeroSerie(const QString& aValor) {
    // Spaces are removed before trimming, which still strips tabs and line breaks at the ends. For
    // example, " 0a 1b " becomes "0A1B". The layer receives this normalized value, not the raw
    // one.
    fNumeroSerie = QString(aValor).remove(QLatin1Char(' ')).toUpper().trimmed();
    if (fCamada) {
        fCamada->setNumeroSerie(fNumeroSerie);
    }
}

QString TCertificadosConf::Senha() const {
    // Unmasks with the key stored alongside and decodes the result as UTF-8.
    return QString::fromUtf8(doAplicarMascara(fSenha, fChaveSenha));
}

void TCertificadosConf::setSenha(const QString& aValor) {
    // Comparing with the unmasked current password means that repeating it neither changes the key
    // nor unloads the certificate.
    if (aValor == Senha()) {
        return;
    }
    const QDateTime agora = fRelogio ? fRelogio->Agora() : TContextoAplicacao::Agora();
    // The key is the nine digits of the time of day. For example, 14:03:07.250 gives "140307250";
    // the date plays no part.
    fChaveSenha = agora.time().toString(QStringLiteral("hhmmsszzz")).toLatin1();
    fSenha = doAplicarMascara(aValor.toUtf8(), fChaveSenha);
    // The certificate is unloaded before the new password arrives, so nothing loaded with the old
    // password stays in use.
    if (fCamada) {
        fCamada->DescarregarCertificado();
        fCamada->setSenha(aValor);
    }
}

void TCertificadosConf::setArquivoPFX(const QString& aValor) {
    fArquivoPFX = aValor;
    if (fCamada) {
        fCamada->setArquivoPFX(aValor);
    }
}

void TCertificadosConf::setDadosPFX(const QByteArray& aValor) {
    fDadosPFX = aValor;
    if (fCamada) {
        fCamada->setDadosPFX(aValor);
    }
}

void TCertificadosConf::setURLPFX(const QString& aValor) {
    fURLPFX = aValor;
    if (fCamada) {
        fCamada->setURLPFX(aValor);
    }
}

void TCertificadosConf::setVerificarValidade(bool aValor) {
    fVerificarValidade = aValor;
    if (fCamada) {
        fCamada->setVerificarValidade(aValor);
    }
}

// ---- TArquivosConf

QString TArquivosConf::PathSalvar() const {
    // Because setPathSalvar trims, a blank folder also falls back to "Docs" beside the executable.
    return doPastaComSeparador(fPathSalvar.isEmpty() ? doNaPastaPrograma(QStringLiteral("Docs"))
                                                     : fPathSalvar);
}

void TArquivosConf::setPathSalvar(const QString& aValor) {
    fPathSalvar = aValor.trimmed();
}

QString TArquivosConf::PathSchemas() const {
    return doPastaComSeparador(fPathSchemas.isEmpty() ? doNaPastaPrograma(QStringLiteral("Schemas"))
                                                      : fPathSchemas);
}

void TArquivosConf::setPathSchemas(const QString& aValor) {
    fPathSchemas = aValor.trimmed();
}

QString TArquivosConf::IniServicos() const {
    // A file, so it gets no trailing separator.
    return fIniServicos.isEmpty() ? doNaPastaPrograma(QStringLiteral("MotorNFeServicos.ini")) : fIniServicos;
}

void TArquivosConf::setIniServicos(const QString& aValor) {
    fIniServicos = aValor.trimmed();
}

// Keeps the rule that daily folders imply monthly ones.
void TArquivosConf::setSepararPorMes(bool aValor) {
    fSepararPorMes = aValor;
    if (!aValor) {
        fSepararPorDia = false;
    }
}

void TArquivosConf::setSepararPorDia(bool aValor) {
    fSepararPorDia = aValor;
    if (aValor) {
        fSepararPorMes = true;
    }
}

QString TArquivosConfNFe::PathArquivoMunicipios() const {
    // No default folder: empty stays empty.
    return doPastaComSeparador(fPathArquivoMunicipios);
}

void TArquivosConfNFe::setPathArquivoMunicipios(const QString& aValor) {
    fPathArquivoMunicipios = aValor.trimmed();
}

QString TArquivosConfNFe::PathNFe() const {
    // The fallback is PathSalvar, so it follows that folder's own default too.
    return fPathNFe.isEmpty() ? PathSalvar() : doPastaComSeparador(fPathNFe);
}

void TArquivosConfNFe::setPathNFe(const QString& aValor) {
    fPathNFe = aValor.trimmed();
}

QString TArquivosConfNFe::PathInu() const {
    return fPathInu.isEmpty() ? PathSalvar() : doPastaComSeparador(fPathInu);
}

void TArquivosConfNFe::setPathInu(const QString& aValor) {
    fPathInu = aValor.trimmed();
}

QString TArquivosConfNFe::PathEvento() const {
    return fPathEvento.isEmpty() ? PathSalvar() : doPastaComSeparador(fPathEvento);
}

void TArquivosConfNFe::setPathEvento(const QString& aValor) {
    fPathEvento = aValor.trimmed();
}

// ---- TConfiguracoesNFe

void TConfiguracoesNFe::setCamadaSeguranca(iCamadaSeguranca* aCamada) {
    // Arquivos and RespTec never talk to the layer, so they are not given the pointer.
    fCamada = aCamada;
    fGeral.setCamadaSeguranca(aCamada);
    fWebServices.setCamadaSeguranca(aCamada);
    fCertificados.setCamadaSeguranca(aCamada);
    // With a null layer, the groups only drop their pointer and the setters go back to just
    // storing.
    if (!aCamada) {
        return;
    }
    // SSLLib goes first because the layer's setSSLLib also sets the three parts; the three calls
    // after it then apply the stored parts, which matters when they were chosen one by one.
    aCamada->setSSLLib(fGeral.SSLLib());
    aCamada->setSSLCryptLib(fGeral.SSLCryptLib());
    aCamada->setSSLHttpLib(fGeral.SSLHttpLib());
    aCamada->setSSLXmlSignLib(fGeral.SSLXmlSignLib());
    aCamada->setTimeOut(fWebServices.TimeOut());
    aCamada->setTimeOutPorThread(fWebServices.TimeOutPorThread());
    aCamada->setSSLType(fWebServices.SSLType());
    aCamada->setNumeroSerie(fCertificados.NumeroSerie());
    // The layer receives the unmasked password.
    aCamada->setSenha(fCertificados.Senha());
    aCamada->setArquivoPFX(fCertificados.ArquivoPFX());
    aCamada->setDadosPFX(fCertificados.DadosPFX());
    aCamada->setURLPFX(fCertificados.URLPFX());
    aCamada->setVerificarValidade(fCertificados.VerificarValidade());
}

void TConfiguracoesNFe::doAplicarPadroesPrograma() {
    // Goes through the setters so the SSL parts are derived and any attached layer hears of each
    // change.
    fGeral.setSSLLib(TSSLLib::libWinCrypt);
    fGeral.setFormatoAlerta(kFormatoAlertaPadrao);
    fGeral.setForcarGerarTagRejeicao938(TForcarGeracaoTag::fgtSomenteProducao);
    fGeral.setForcarGerarTagRejeicao906(TForcarGeracaoTag::fgtNunca);
    fWebServices.setUF(QStringLiteral("SP"));
    fWebServices.setAguardarConsultaRet(0);
    fWebServices.setQuebradeLinha(QStringLiteral("|"));
    fRespTec.setIdCSRT(0);
}
