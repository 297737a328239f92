// The model's layout codes and the decimal that remembers how it was read.

#include "nfe/Modelo/ConversaoNFe.h"
#include "nfe/Modelo/NFe.h"

#include <gtest/gtest.h>

namespace {

// Every member goes to its code and back, except the ones that share a code with
// an earlier member (the ICMSPart / ICMSST forms of a CST).
template <class E, class P, class D> void doVerificarIdaEVolta(int aQuantidade, P aParaCodigo, D aDeCodigo) {
    // Only values 0 to aQuantidade - 1 are tried, so the count passed for each enumeration must
    // not exceed its members.
    for (int i = 0; i < aQuantidade; ++i) {
        const E valor = static_cast<E>(i);
        const QString codigo = aParaCodigo(valor);
        bool ok = false;
        const E volta = aDeCodigo(codigo, ok);
        EXPECT_TRUE(ok) << codigo.toStdString();
        // Codes are compared rather than values, because a member that shares its code with an
        // earlier one comes back as that earlier member.
        EXPECT_EQ(aParaCodigo(volta), codigo);
        // The layout-code overload for each enumeration must agree with its ParaCodigo function,
        // character for character.
        EXPECT_STREQ(doCodigoLayout(valor), codigo.toLatin1().constData());
    }
}

TEST(ConversaoNFeTest, CodigosIdaEVolta) {
    doVerificarIdaEVolta<TpcnTipoNFe>(2, doTpNFParaCodigo, doTpNFDeCodigo);
    doVerificarIdaEVolta<TpcnDestinoOperacao>(3, doIdDestParaCodigo, doIdDestDeCodigo);
    doVerificarIdaEVolta<TMotorTipoImpressao>(6, doTpImpParaCodigo, doTpImpDeCodigo);
    doVerificarIdaEVolta<TpcnFinalidadeNFe>(6, doFinNFeParaCodigo, doFinNFeDeCodigo);
    doVerificarIdaEVolta<TpcnPresencaComprador>(7, doIndPresParaCodigo, doIndPresDeCodigo);
    doVerificarIdaEVolta<TpcnProcessoEmissao>(5, doProcEmiParaCodigo, doProcEmiDeCodigo);
    doVerificarIdaEVolta<TpcnCRT>(4, doCRTParaCodigo, doCRTDeCodigo);
    doVerificarIdaEVolta<TpcnindIEDest>(3, doIndIEDestParaCodigo, doIndIEDestDeCodigo);
    doVerificarIdaEVolta<TpcnModalidadeFrete>(6, doModFreteParaCodigo, doModFreteDeCodigo);
    doVerificarIdaEVolta<TpcnOrigemMercadoria>(9, doOrigParaCodigo, doOrigDeCodigo);
    doVerificarIdaEVolta<TpcnDeterminacaoBaseIcmsST>(7, doModBCSTParaCodigo, doModBCSTDeCodigo);
    doVerificarIdaEVolta<TpcnCSTIcms>(20, doCSTIcmsParaCodigo, doCSTIcmsDeCodigo);
    doVerificarIdaEVolta<TpcnCSOSNIcms>(11, doCSOSNParaCodigo, doCSOSNDeCodigo);
    doVerificarIdaEVolta<TpcnCstIpi>(15, doCSTIpiParaCodigo, doCSTIpiDeCodigo);
    doVerificarIdaEVolta<TpcnCstPis>(34, doCSTPisParaCodigo, doCSTPisDeCodigo);
    doVerificarIdaEVolta<TpcnCstCofins>(34, doCSTCofinsParaCodigo, doCSTCofinsDeCodigo);
    doVerificarIdaEVolta<TpcnFormaPagamento>(21, doTPagParaCodigo, doTPagDeCodigo);
}

TEST(ConversaoNFeTest, CodigosQueOLayoutDefine) {
    // These members have codes that are not their positions, such as 9, 60, 90 and 99. ipNenhum
    // writes no code at all.
    EXPECT_EQ(doIndPresParaCodigo(TpcnPresencaComprador::pcOutros), "9");
    EXPECT_EQ(doModFreteParaCodigo(TpcnModalidadeFrete::mfSemFrete), "9");
    EXPECT_EQ(doIndIEDestParaCodigo(TpcnindIEDest::inNaoContribuinte), "9");
    EXPECT_EQ(doCSTIcmsParaCodigo(TpcnCSTIcms::cstRep60), "60");
    EXPECT_EQ(doCSTIcmsParaCodigo(TpcnCSTIcms::cstPart90), "90");
    EXPECT_EQ(doTPagParaCodigo(TpcnFormaPagamento::fpSemPagamento), "90");
    EXPECT_EQ(doTPagParaCodigo(TpcnFormaPagamento::fpOutro), "99");
    EXPECT_EQ(doIndPagParaCodigo(TpcnIndicadorPagamento::ipNenhum), "");
    EXPECT_EQ(doIndIntermedParaCodigo(TindIntermed::iiOperacaoComIntermediador), "1");

    // ok starts true, so the failed conversions below are seen to clear it. The last call starts
    // from false, so its success is seen to set it again.
    bool ok = true;
    doCSTIcmsDeCodigo(QStringLiteral("77"), ok);
    EXPECT_FALSE(ok);
    // A one-digit "1" is refused as a payment code, while " 17 " with surrounding spaces is
    // accepted.
    doTPagDeCodigo(QStringLiteral("1"), ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(doTPagDeCodigo(QStringLiteral(" 17 "), ok), TpcnFormaPagamento::fpPagamentoInstantaneo);
    EXPECT_TRUE(ok);
}

TEST(DecimalNFeTest, ValorPostoPorCodigoEsqueceAsCasasLidas) {
    TDecimalNFe valor;
    valor.valor = 1.5;
    valor.casasLidas = 3;
    // A copy keeps the places that were read. Arithmetic and assignment from a plain number reset
    // them to -1, the same mark an empty element gets when read.
    TDecimalNFe copia = valor;
    EXPECT_EQ(copia.casasLidas, 3);

    // 1.5 + 1 gives 2.5 and drops casasLidas 3.
    valor += 1;
    EXPECT_DOUBLE_EQ(valor, 2.5);
    EXPECT_EQ(valor.casasLidas, -1);

    copia = 0.0;
    EXPECT_EQ(copia.casasLidas, -1);
}

TEST(ModeloNFeTest, PadroesDeUmDocumentoNovo) {
    // A default-built document already holds fixed layout values: version 4.00, model 55, an
    // outgoing tpNF, no intermediary and no freight. It also has no emission date, no IBSCBSTot
    // group, and a vTroco with no places read.
    const TNFe nfe;
    EXPECT_DOUBLE_EQ(nfe.infNFe.Versao, 4.00);
    EXPECT_EQ(nfe.Ide.modelo, 55);
    EXPECT_EQ(nfe.Ide.tpNF, TpcnTipoNFe::tnSaida);
    EXPECT_EQ(nfe.Ide.indIntermed, TindIntermed::iiSemOperacao);
    EXPECT_TRUE(nfe.Ide.dEmi.isNull());
    EXPECT_EQ(nfe.Transp.modFrete, TpcnModalidadeFrete::mfSemFrete);
    EXPECT_FALSE(nfe.Total.IBSCBSTot.has_value());
    EXPECT_EQ(nfe.pag.vTroco.casasLidas, -1);
}

} // namespace
