#include "nfe/Modelo/ConversaoNFe.h"

#include <cstring>
#include <iterator>

namespace {

template <class E, std::size_t N> QString doCodigoDe(const char* const (&aCodigos)[N], E aValor) {
    return QString::fromLatin1(aCodigos[static_cast<std::size_t>(aValor)]);
}

template <class E, std::size_t N>
E doValorDe(const char* const (&aCodigos)[N], const QString& aCodigo, bool& aOk) {
    const QByteArray codigo = aCodigo.trimmed().toLatin1();
    for (std::size_t i = 0; i < N; ++i) {
        if (std::strcmp(aCodigos[i], codigo.constData()) == 0) {
            aOk = true;
            return static_cast<E>(i);
        }
    }
    aOk = false;
    return static_cast<E>(0);
}

} // namespace

namespace {
constexpr const char* kCodigosTpNF[] = {"0", "1"};
}

QString doTpNFParaCodigo(TpcnTipoNFe aValor) {
    return doCodigoDe(kCodigosTpNF, aValor);
}

TpcnTipoNFe doTpNFDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnTipoNFe>(kCodigosTpNF, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosIdDest[] = {"1", "2", "3"};
}

QString doIdDestParaCodigo(TpcnDestinoOperacao aValor) {
    return doCodigoDe(kCodigosIdDest, aValor);
}

TpcnDestinoOperacao doIdDestDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnDestinoOperacao>(kCodigosIdDest, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosTpImp[] = {"0", "1", "2", "3", "4", "5"};
}

QString doTpImpParaCodigo(TMotorTipoImpressao aValor) {
    return doCodigoDe(kCodigosTpImp, aValor);
}

TMotorTipoImpressao doTpImpDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TMotorTipoImpressao>(kCodigosTpImp, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosFinNFe[] = {"1", "2", "3", "4", "5", "6"};
}

QString doFinNFeParaCodigo(TpcnFinalidadeNFe aValor) {
    return doCodigoDe(kCodigosFinNFe, aValor);
}

TpcnFinalidadeNFe doFinNFeDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnFinalidadeNFe>(kCodigosFinNFe, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosIndFinal[] = {"0", "1"};
}

QString doIndFinalParaCodigo(TpcnConsumidorFinal aValor) {
    return doCodigoDe(kCodigosIndFinal, aValor);
}

TpcnConsumidorFinal doIndFinalDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnConsumidorFinal>(kCodigosIndFinal, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosIndPres[] = {"0", "1", "2", "3", "4", "5", "9"};
}

QString doIndPresParaCodigo(TpcnPresencaComprador aValor) {
    return doCodigoDe(kCodigosIndPres, aValor);
}

TpcnPresencaComprador doIndPresDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnPresencaComprador>(kCodigosIndPres, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosIndIntermed[] = {"", "0", "1"};
}

QString doIndIntermedParaCodigo(TindIntermed aValor) {
    return doCodigoDe(kCodigosIndIntermed, aValor);
}

TindIntermed doIndIntermedDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TindIntermed>(kCodigosIndIntermed, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosProcEmi[] = {"0", "1", "2", "3", "4"};
}

QString doProcEmiParaCodigo(TpcnProcessoEmissao aValor) {
    return doCodigoDe(kCodigosProcEmi, aValor);
}

TpcnProcessoEmissao doProcEmiDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnProcessoEmissao>(kCodigosProcEmi, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosCRT[] = {"1", "2", "3", "4"};
}

QString doCRTParaCodigo(TpcnCRT aValor) {
    return doCodigoDe(kCodigosCRT, aValor);
}

TpcnCRT doCRTDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnCRT>(kCodigosCRT, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosIndIEDest[] = {"1", "2", "9"};
}

QString doIndIEDestParaCodigo(TpcnindIEDest aValor) {
    return doCodigoDe(kCodigosIndIEDest, aValor);
}

TpcnindIEDest doIndIEDestDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnindIEDest>(kCodigosIndIEDest, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosModFrete[] = {"0", "1", "2", "3", "4", "9"};
}

QString doModFreteParaCodigo(TpcnModalidadeFrete aValor) {
    return doCodigoDe(kCodigosModFrete, aValor);
}

TpcnModalidadeFrete doModFreteDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnModalidadeFrete>(kCodigosModFrete, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosOrig[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8"};
}

QString doOrigParaCodigo(TpcnOrigemMercadoria aValor) {
    return doCodigoDe(kCodigosOrig, aValor);
}

TpcnOrigemMercadoria doOrigDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnOrigemMercadoria>(kCodigosOrig, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosModBC[] = {"0", "1", "2", "3"};
}

QString doModBCParaCodigo(TpcnDeterminacaoBaseIcms aValor) {
    return doCodigoDe(kCodigosModBC, aValor);
}

TpcnDeterminacaoBaseIcms doModBCDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnDeterminacaoBaseIcms>(kCodigosModBC, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosModBCST[] = {"0", "1", "2", "3", "4", "5", "6"};
}

QString doModBCSTParaCodigo(TpcnDeterminacaoBaseIcmsST aValor) {
    return doCodigoDe(kCodigosModBCST, aValor);
}

TpcnDeterminacaoBaseIcmsST doModBCSTDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnDeterminacaoBaseIcmsST>(kCodigosModBCST, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosCSTIcms[] = {"",   "00", "02", "10", "15", "20", "30", "40", "41", "50", "51",
                                           "53", "60", "61", "70", "90", "10", "90", "41", "60", "20"};
}

QString doCSTIcmsParaCodigo(TpcnCSTIcms aValor) {
    return doCodigoDe(kCodigosCSTIcms, aValor);
}

TpcnCSTIcms doCSTIcmsDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnCSTIcms>(kCodigosCSTIcms, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosCSOSN[] = {"",    "101", "102", "103", "201", "202",
                                         "203", "300", "400", "500", "900"};
}

QString doCSOSNParaCodigo(TpcnCSOSNIcms aValor) {
    return doCodigoDe(kCodigosCSOSN, aValor);
}

TpcnCSOSNIcms doCSOSNDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnCSOSNIcms>(kCodigosCSOSN, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosCSTIpi[] = {"",   "00", "49", "50", "99", "01", "02", "03",
                                          "04", "05", "51", "52", "53", "54", "55"};
}

QString doCSTIpiParaCodigo(TpcnCstIpi aValor) {
    return doCodigoDe(kCodigosCSTIpi, aValor);
}

TpcnCstIpi doCSTIpiDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnCstIpi>(kCodigosCSTIpi, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosCSTPis[] = {
    "",   "01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50", "51", "52", "53", "54", "55",
    "56", "60", "61", "62", "63", "64", "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"};
}

QString doCSTPisParaCodigo(TpcnCstPis aValor) {
    return doCodigoDe(kCodigosCSTPis, aValor);
}

TpcnCstPis doCSTPisDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnCstPis>(kCodigosCSTPis, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosCSTCofins[] = {
    "",   "01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50", "51", "52", "53", "54", "55",
    "56", "60", "61", "62", "63", "64", "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"};
}

QString doCSTCofinsParaCodigo(TpcnCstCofins aValor) {
    return doCodigoDe(kCodigosCSTCofins, aValor);
}

TpcnCstCofins doCSTCofinsDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnCstCofins>(kCodigosCSTCofins, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosTPag[] = {"01", "02", "03", "04", "05", "10", "11", "12", "13", "14", "15",
                                        "16", "17", "18", "19", "20", "21", "22", "90", "91", "99"};
}

QString doTPagParaCodigo(TpcnFormaPagamento aValor) {
    return doCodigoDe(kCodigosTPag, aValor);
}

TpcnFormaPagamento doTPagDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnFormaPagamento>(kCodigosTPag, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosIndPag[] = {"0", "1", "2", ""};
}

QString doIndPagParaCodigo(TpcnIndicadorPagamento aValor) {
    return doCodigoDe(kCodigosIndPag, aValor);
}

TpcnIndicadorPagamento doIndPagDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TpcnIndicadorPagamento>(kCodigosIndPag, aCodigo, aOk);
}

namespace {
constexpr const char* kCodigosTpIntegra[] = {"", "1", "2"};
}

QString doTpIntegraParaCodigo(TtpIntegra aValor) {
    return doCodigoDe(kCodigosTpIntegra, aValor);
}

TtpIntegra doTpIntegraDeCodigo(const QString& aCodigo, bool& aOk) {
    return doValorDe<TtpIntegra>(kCodigosTpIntegra, aCodigo, aOk);
}

const char* doCodigoLayout(TpcnTipoNFe aValor) {
    return kCodigosTpNF[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TpcnDestinoOperacao aValor) {
    return kCodigosIdDest[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TMotorTipoImpressao aValor) {
    return kCodigosTpImp[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TpcnFinalidadeNFe aValor) {
    return kCodigosFinNFe[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TpcnConsumidorFinal aValor) {
    return kCodigosIndFinal[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TpcnPresencaComprador aValor) {
    return kCodigosIndPres[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TindIntermed aValor) {
    return kCodigosIndIntermed[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TpcnProcessoEmissao aValor) {
    return kCodigosProcEmi[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TpcnCRT aValor) {
    return kCodigosCRT[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TpcnindIEDest aValor) {
    return kCodigosIndIEDest[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TpcnModalidadeFrete aValor) {
    return kCodigosModFrete[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TpcnOrigemMercadoria aValor) {
    return kCodigosOrig[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TpcnDeterminacaoBaseIcms aValor) {
    return kCodigosModBC[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TpcnDeterminacaoBaseIcmsST aValor) {
    return kCodigosModBCST[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TpcnCSTIcms aValor) {
    return kCodigosCSTIcms[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TpcnCSOSNIcms aValor) {
    return kCodigosCSOSN[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TpcnCstIpi aValor) {
    return kCodigosCSTIpi[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TpcnCstPis aValor) {
    return kCodigosCSTPis[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TpcnCstCofins aValor) {
    return kCodigosCSTCofins[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TpcnFormaPagamento aValor) {
    return kCodigosTPag[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TpcnIndicadorPagamento aValor) {
    return kCodigosIndPag[static_cast<int>(aValor)];
}

const char* doCodigoLayout(TtpIntegra aValor) {
    return kCodigosTpIntegra[static_cast<int>(aValor)];
}
