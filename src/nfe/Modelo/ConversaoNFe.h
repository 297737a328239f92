#pragma once

// Layout codes of the model's coded fields: one "ParaCodigo"/"DeCodigo" pair per
// enumeration. "DeCodigo" sets aOk to false for a code the layout does not define
// (and then returns the first member). Members that are not written ("none")
// have the empty code. doCodigoLayout gives the same code without building a
// QString, for the writer.

#include "nfe/Modelo/TiposNFe.h"
#include "nfe/TiposMotor.h"

#include <QString>

QString doTpNFParaCodigo(TpcnTipoNFe aValor);
TpcnTipoNFe doTpNFDeCodigo(const QString& aCodigo, bool& aOk);
QString doIdDestParaCodigo(TpcnDestinoOperacao aValor);
TpcnDestinoOperacao doIdDestDeCodigo(const QString& aCodigo, bool& aOk);
QString doTpImpParaCodigo(TMotorTipoImpressao aValor);
TMotorTipoImpressao doTpImpDeCodigo(const QString& aCodigo, bool& aOk);
QString doFinNFeParaCodigo(TpcnFinalidadeNFe aValor);
TpcnFinalidadeNFe doFinNFeDeCodigo(const QString& aCodigo, bool& aOk);
QString doIndFinalParaCodigo(TpcnConsumidorFinal aValor);
TpcnConsumidorFinal doIndFinalDeCodigo(const QString& aCodigo, bool& aOk);
QString doIndPresParaCodigo(TpcnPresencaComprador aValor);
TpcnPresencaComprador doIndPresDeCodigo(const QString& aCodigo, bool& aOk);
QString doIndIntermedParaCodigo(TindIntermed aValor);
TindIntermed doIndIntermedDeCodigo(const QString& aCodigo, bool& aOk);
QString doProcEmiParaCodigo(TpcnProcessoEmissao aValor);
TpcnProcessoEmissao doProcEmiDeCodigo(const QString& aCodigo, bool& aOk);
QString doCRTParaCodigo(TpcnCRT aValor);
TpcnCRT doCRTDeCodigo(const QString& aCodigo, bool& aOk);
QString doIndIEDestParaCodigo(TpcnindIEDest aValor);
TpcnindIEDest doIndIEDestDeCodigo(const QString& aCodigo, bool& aOk);
QString doModFreteParaCodigo(TpcnModalidadeFrete aValor);
TpcnModalidadeFrete doModFreteDeCodigo(const QString& aCodigo, bool& aOk);
QString doOrigParaCodigo(TpcnOrigemMercadoria aValor);
TpcnOrigemMercadoria doOrigDeCodigo(const QString& aCodigo, bool& aOk);
QString doModBCParaCodigo(TpcnDeterminacaoBaseIcms aValor);
TpcnDeterminacaoBaseIcms doModBCDeCodigo(const QString& aCodigo, bool& aOk);
QString doModBCSTParaCodigo(TpcnDeterminacaoBaseIcmsST aValor);
TpcnDeterminacaoBaseIcmsST doModBCSTDeCodigo(const QString& aCodigo, bool& aOk);
QString doCSTIcmsParaCodigo(TpcnCSTIcms aValor);
TpcnCSTIcms doCSTIcmsDeCodigo(const QString& aCodigo, bool& aOk);
QString doCSOSNParaCodigo(TpcnCSOSNIcms aValor);
TpcnCSOSNIcms doCSOSNDeCodigo(const QString& aCodigo, bool& aOk);
QString doCSTIpiParaCodigo(TpcnCstIpi aValor);
TpcnCstIpi doCSTIpiDeCodigo(const QString& aCodigo, bool& aOk);
QString doCSTPisParaCodigo(TpcnCstPis aValor);
TpcnCstPis doCSTPisDeCodigo(const QString& aCodigo, bool& aOk);
QString doCSTCofinsParaCodigo(TpcnCstCofins aValor);
TpcnCstCofins doCSTCofinsDeCodigo(const QString& aCodigo, bool& aOk);
QString doTPagParaCodigo(TpcnFormaPagamento aValor);
TpcnFormaPagamento doTPagDeCodigo(const QString& aCodigo, bool& aOk);
QString doIndPagParaCodigo(TpcnIndicadorPagamento aValor);
TpcnIndicadorPagamento doIndPagDeCodigo(const QString& aCodigo, bool& aOk);
QString doTpIntegraParaCodigo(TtpIntegra aValor);
TtpIntegra doTpIntegraDeCodigo(const QString& aCodigo, bool& aOk);

const char* doCodigoLayout(TpcnTipoNFe aValor);
const char* doCodigoLayout(TpcnDestinoOperacao aValor);
const char* doCodigoLayout(TMotorTipoImpressao aValor);
const char* doCodigoLayout(TpcnFinalidadeNFe aValor);
const char* doCodigoLayout(TpcnConsumidorFinal aValor);
const char* doCodigoLayout(TpcnPresencaComprador aValor);
const char* doCodigoLayout(TindIntermed aValor);
const char* doCodigoLayout(TpcnProcessoEmissao aValor);
const char* doCodigoLayout(TpcnCRT aValor);
const char* doCodigoLayout(TpcnindIEDest aValor);
const char* doCodigoLayout(TpcnModalidadeFrete aValor);
const char* doCodigoLayout(TpcnOrigemMercadoria aValor);
const char* doCodigoLayout(TpcnDeterminacaoBaseIcms aValor);
const char* doCodigoLayout(TpcnDeterminacaoBaseIcmsST aValor);
const char* doCodigoLayout(TpcnCSTIcms aValor);
const char* doCodigoLayout(TpcnCSOSNIcms aValor);
const char* doCodigoLayout(TpcnCstIpi aValor);
const char* doCodigoLayout(TpcnCstPis aValor);
const char* doCodigoLayout(TpcnCstCofins aValor);
const char* doCodigoLayout(TpcnFormaPagamento aValor);
const char* doCodigoLayout(TpcnIndicadorPagamento aValor);
const char* doCodigoLayout(TtpIntegra aValor);
