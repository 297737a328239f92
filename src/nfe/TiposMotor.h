#pragma once

// Enumerations shared by the whole NF-e engine (settings, writer, security layer,
// web services). Members keep the order of the stored values: an issuer record
// stores TSSLLib and TSSLType as their numbers.

#include <QString>

#include <optional>

enum class TpcnVersaoDF { ve200, ve300, ve310, ve400 };
enum class TpcnModeloDF { moNFe, moNFCe };
enum class TMotorTipoEmissao {
    teNormal,       // 1
    teContingencia, // 2
    teSCAN,         // 3
    teDPEC,         // 4
    teFSDA,         // 5
    teSVCAN,        // 6
    teSVCRS,        // 7
    teSVCSP,        // 8
    teOffLine       // 9
};
enum class TMotorTipoAmbiente { taProducao, taHomologacao };
enum class TpcnFinalidadeNFe { fnNormal, fnComplementar, fnAjuste, fnDevolucao, fnCredito, fnDebito };
enum class TMotorTipoImpressao {
    tiSemGeracao,
    tiRetrato,
    tiPaisagem,
    tiSimplificado,
    tiNFCe,
    tiMsgEletronica
};
enum class TpcnIndicadorPagamento { ipVista, ipPrazo, ipOutras, ipNenhum };
enum class TindIntermed { iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador };
enum class TMotorTagAssinatura { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };
enum class TMotorTipoCampo {
    tcStr,
    tcInt,
    tcInt64,
    tcDat,
    tcDatHor,
    tcEsp,
    tcDe1,
    tcDe2,
    tcDe3,
    tcDe4,
    tcDe5,
    tcDe6,
    tcDe7,
    tcDe8,
    tcDe10,
    tcHor,
    tcDatCFe,
    tcHorCFe,
    tcDatVcto,
    tcDatHorCFe,
    tcBool,
    tcStrOrig,
    tcNumStr,
    tcDatUSA,
    tcBoolStr,
    tcDatBol
};
enum class TForcarGeracaoTag { fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre };
enum class TTimeZoneModoDeteccao { tzSistema, tzPCN, tzManual };
enum class TTagOrdenacaoPath { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };
enum class TpcnVersaoQrCode { veqr000, veqr100, veqr200 };

// Security layer.
enum class TSSLLib { libNone, libOpenSSL, libCapicom, libCapicomSoap, libWinCrypt, libCustom };
enum class TSSLCryptLib { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
enum class TSSLHttpLib { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum class TSSLXmlSignLib { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
enum class TSSLType { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2 };
enum class TSSLDgst { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };
enum class TSSLStoreLocation { slMemory, slLocalMachine, slCurrentUser, slActiveDirectory, slSmartCard };
enum class TSSLTipoCertificado { tpcDesconhecido, tpcA1, tpcA3 };

// Codes of the layout for the enumerations above. The "De" forms return nothing
// for a code the layout does not define.
int doTpEmisParaCodigo(TMotorTipoEmissao aValor);
std::optional<TMotorTipoEmissao> doTpEmisDeCodigo(int aCodigo);
int doTpAmbParaCodigo(TMotorTipoAmbiente aValor);
std::optional<TMotorTipoAmbiente> doTpAmbDeCodigo(int aCodigo);
int doModeloParaCodigo(TpcnModeloDF aValor);
std::optional<TpcnModeloDF> doModeloDeCodigo(int aCodigo);
QString doVersaoDFParaTexto(TpcnVersaoDF aValor); // "2.00", "3.00", "3.10", "4.00"
double doVersaoDFParaNumero(TpcnVersaoDF aValor); // 2.00 ... 4.00
std::optional<TpcnVersaoDF> doVersaoDFDeTexto(const QString& aTexto);
