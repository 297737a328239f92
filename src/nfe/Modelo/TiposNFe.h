#pragma once

// Coded fields of the NF-e layout 4.00 that the program reads or sets. Members
// keep the layout order; the conversions to and from the codes live in
// ConversaoNFe.h. Rarely used codes (transport way of an import, kind of a gun,
// process origin ...) stay as the layout's own text in the model.

// tpNF
enum class TpcnTipoNFe { tnEntrada, tnSaida };
// idDest
enum class TpcnDestinoOperacao { doInterna, doInterestadual, doExterior };
// indFinal
enum class TpcnConsumidorFinal { cfNao, cfConsumidorFinal };
// indPres: 0, 1, 2, 3, 4, 5, 9
enum class TpcnPresencaComprador {
    pcNao,
    pcPresencial,
    pcInternet,
    pcTeleatendimento,
    pcEntregaDomicilio,
    pcPresencialForaEstabelecimento,
    pcOutros
};
// procEmi: 0 .. 4
enum class TpcnProcessoEmissao {
    peAplicativoContribuinte,
    peAvulsaFisco,
    peAvulsaContribuinte,
    peContribuinteAplicativoFisco,
    peContribuinteAplicativoExterno
};
// CRT: 1 .. 4
enum class TpcnCRT { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal, crtMEI };
// indIEDest: 1, 2, 9
enum class TpcnindIEDest { inContribuinte, inIsento, inNaoContribuinte };
// modFrete: 0, 1, 2, 3, 4, 9
enum class TpcnModalidadeFrete {
    mfContaEmitente,
    mfContaDestinatario,
    mfContaTerceiros,
    mfProprioRemetente,
    mfProprioDestinatario,
    mfSemFrete
};
// orig: 0 .. 8
enum class TpcnOrigemMercadoria {
    oeNacional,
    oeEstrangeiraImportacaoDireta,
    oeEstrangeiraAdquiridaBrasil,
    oeNacionalConteudoImportacaoSuperior40,
    oeNacionalProcessosBasicos,
    oeNacionalConteudoImportacaoInferiorIgual40,
    oeEstrangeiraImportacaoDiretaSemSimilar,
    oeEstrangeiraAdquiridaBrasilSemSimilar,
    oeNacionalConteudoImportacaoSuperior70
};
// modBC: 0 .. 3
enum class TpcnDeterminacaoBaseIcms { dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao };
// modBCST: 0 .. 6
enum class TpcnDeterminacaoBaseIcmsST {
    dbisPrecoTabelado,
    dbisListaNegativa,
    dbisListaPositiva,
    dbisListaNeutra,
    dbisMargemValorAgregado,
    dbisPauta,
    dbisValorOperacao
};
// ICMS CST. cstPart10/cstPart20/cstPart90 are the shared-ICMS group (ICMSPart, written
// "10"/"20"/"90"),
// cstRep41/cstRep60 the ST transfer group (ICMSST, written "41"/"60"). cstVazio: none.
enum class TpcnCSTIcms {
    cstVazio,
    cst00,
    cst02,
    cst10,
    cst15,
    cst20,
    cst30,
    cst40,
    cst41,
    cst50,
    cst51,
    cst53,
    cst60,
    cst61,
    cst70,
    cst90,
    cstPart10,
    cstPart90,
    cstRep41,
    cstRep60,
    cstPart20
};
// ICMS CSOSN (Simples Nacional). csosnVazio: none.
enum class TpcnCSOSNIcms {
    csosnVazio,
    csosn101,
    csosn102,
    csosn103,
    csosn201,
    csosn202,
    csosn203,
    csosn300,
    csosn400,
    csosn500,
    csosn900
};
// IPI CST. ipiVazio: no IPI group.
enum class TpcnCstIpi {
    ipiVazio,
    ipi00,
    ipi49,
    ipi50,
    ipi99,
    ipi01,
    ipi02,
    ipi03,
    ipi04,
    ipi05,
    ipi51,
    ipi52,
    ipi53,
    ipi54,
    ipi55
};
// PIS CST. pisVazio: no PIS group.
enum class TpcnCstPis {
    pisVazio,
    pis01,
    pis02,
    pis03,
    pis04,
    pis05,
    pis06,
    pis07,
    pis08,
    pis09,
    pis49,
    pis50,
    pis51,
    pis52,
    pis53,
    pis54,
    pis55,
    pis56,
    pis60,
    pis61,
    pis62,
    pis63,
    pis64,
    pis65,
    pis66,
    pis67,
    pis70,
    pis71,
    pis72,
    pis73,
    pis74,
    pis75,
    pis98,
    pis99
};
// COFINS CST. cofVazio: no COFINS group.
enum class TpcnCstCofins {
    cofVazio,
    cof01,
    cof02,
    cof03,
    cof04,
    cof05,
    cof06,
    cof07,
    cof08,
    cof09,
    cof49,
    cof50,
    cof51,
    cof52,
    cof53,
    cof54,
    cof55,
    cof56,
    cof60,
    cof61,
    cof62,
    cof63,
    cof64,
    cof65,
    cof66,
    cof67,
    cof70,
    cof71,
    cof72,
    cof73,
    cof74,
    cof75,
    cof98,
    cof99
};
// tPag: the codes this program names (the pick lists and tests use them). The
// document keeps tPag as text, so a newer code is never turned into one of these.
enum class TpcnFormaPagamento {
    fpDinheiro,                        // 01
    fpCheque,                          // 02
    fpCartaoCredito,                   // 03
    fpCartaoDebito,                    // 04
    fpCreditoLoja,                     // 05
    fpValeAlimentacao,                 // 10
    fpValeRefeicao,                    // 11
    fpValePresente,                    // 12
    fpValeCombustivel,                 // 13
    fpDuplicataMercantil,              // 14
    fpBoletoBancario,                  // 15
    fpDepositoBancario,                // 16
    fpPagamentoInstantaneo,            // 17
    fpTransfBancario,                  // 18
    fpProgramaFidelidade,              // 19
    fpPagamentoInstantaneoEstatico,    // 20
    fpCreditoEmLoja,                   // 21
    fpPagamentoEletronicoNaoInformado, // 22
    fpSemPagamento,                    // 90
    fpRegimeEspecial,                  // 91
    fpOutro                            // 99
};
// card/tpIntegra: tiNaoInformado writes no card group.
enum class TtpIntegra { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };
