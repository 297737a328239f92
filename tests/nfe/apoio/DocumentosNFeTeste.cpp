/*
 * Builds NF-e model objects for tests and checks serialized NF-e XML against the 4.00 schemas.
 * doNFeBase fills the issuer, a customer, the technical responsible and the common ide fields;
 * each scenario builder starts from it, adds items with doItem and the tax helpers, then calls
 * doTotalizarNFe and only afterwards adds payments, because payment, invoice and installment
 * values copy the computed vNF. doErrosSchemaNFe parses the XML with libxml2 and validates it with
 * schemas compiled once per process, choosing the procNFe schema when the root element is nfeProc.
 */
#include "nfe/apoio/DocumentosNFeTeste.h"

#include "nfe/Chave/ChaveAcesso.h"
#include "nfe/Modelo/ConversaoNFe.h"
#include "nfe/apoio/ApoioNFe.h"

#include <QDir>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cmath>

namespace {

// Rounds to two decimals; std::round sends halves away from zero. Example: 329 × 0.0256 = 8.4224,
// times 100 is 842.24, rounded to 842, divided back to 8.42.
double doArredondar(double aValor) {
    return std::round(aValor * 100.0) / 100.0;
}

// The offset is fixed at UTC−03:00 with zero seconds, so the emission times do not depend on the
// time zone of the machine running the tests.
QDateTime doDataHora(int aAno, int aMes, int aDia, int aHora, int aMinuto) {
    return QDateTime(QDate(aAno, aMes, aDia), QTime(aHora, aMinuto, 0), Qt::OffsetFromUTC, -3 * 3600);
}

TEndereco doEnderecoSaoPaulo() {
    TEndereco e;
    e.xLgr = QStringLiteral("AVENIDA PAULISTA");
    e.nro = QStringLiteral("1000");
    e.xCpl = QStringLiteral("CONJ 101");
    e.xBairro = QStringLiteral("BELA VISTA");
    e.cMun = 3550308;
    e.xMun = QStringLiteral("SAO PAULO");
    e.UF = QStringLiteral("SP");
    e.CEP = 1310100;
    e.cPais = 1058;
    e.xPais = QStringLiteral("BRASIL");
    e.fone = QStringLiteral("(11) 3333-4444");
    return e;
}

// The issuer, a customer in São Paulo, the technical responsible and the common
// ide fields; each case changes what it is about.
TNFe doNFeBase(int anNF, int acNF, TpcnCRT aCRT) {
    // anNF and acNF become nNF and cNF; aCRT is the issuer's tax regime. Defaults such as
    // homologation environment, internal operation and no freight are overridden by the scenarios
    // that need otherwise.
    TNFe n;
    n.infNFe.Versao = 4.00;
    TIde& i = n.Ide;
    i.cUF = 35;
    i.cNF = acNF;
    i.natOp = QStringLiteral("VENDA DE MERCADORIA");
    i.modelo = 55;
    i.serie = 1;
    i.nNF = anNF;
    i.dEmi = doDataHora(2025, 11, 10, 10, 30);
    i.dSaiEnt = doDataHora(2025, 11, 10, 11, 0);
    i.tpNF = TpcnTipoNFe::tnSaida;
    i.idDest = TpcnDestinoOperacao::doInterna;
    i.cMunFG = 3550308;
    i.tpImp = TMotorTipoImpressao::tiRetrato;
    i.tpEmis = TMotorTipoEmissao::teNormal;
    i.tpAmb = TMotorTipoAmbiente::taHomologacao;
    i.finNFe = TpcnFinalidadeNFe::fnNormal;
    i.indFinal = TpcnConsumidorFinal::cfNao;
    i.indPres = TpcnPresencaComprador::pcPresencial;
    i.indIntermed = TindIntermed::iiOperacaoSemIntermediador;
    i.procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
    i.verProc = QStringLiteral("Kardo 3.0.0.1");

    TEmit& e = n.Emit;
    e.CNPJCPF = QStringLiteral("11.222.333/0001-81");
    e.xNome = QStringLiteral("KARDO COMERCIO DE MATERIAIS LTDA");
    e.xFant = QStringLiteral("KARDO MATERIAIS");
    e.EnderEmit = doEnderecoSaoPaulo();
    e.IE = QStringLiteral("110.042.490.011");
    e.CRT = aCRT;

    TDest& d = n.Dest;
    d.CNPJCPF = QStringLiteral("12345678000195");
    d.xNome = QStringLiteral("CLIENTE EXEMPLO LTDA");
    d.EnderDest.xLgr = QStringLiteral("RUA BARAO DE JAGUARA");
    d.EnderDest.nro = QStringLiteral("655");
    d.EnderDest.xBairro = QStringLiteral("CENTRO");
    d.EnderDest.cMun = 3509502;
    d.EnderDest.xMun = QStringLiteral("CAMPINAS");
    d.EnderDest.UF = QStringLiteral("SP");
    d.EnderDest.CEP = 13015001;
    d.EnderDest.cPais = 1058;
    d.EnderDest.xPais = QStringLiteral("BRASIL");
    d.EnderDest.fone = QStringLiteral("1932321000");
    d.indIEDest = TpcnindIEDest::inContribuinte;
    d.IE = QStringLiteral("148.000.001.007");
    d.email = QStringLiteral("compras@clienteexemplo.com.br");

    n.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;

    n.infRespTec.CNPJ = QStringLiteral("98765432000198");
    n.infRespTec.xContato = QStringLiteral("SUPORTE KARDO");
    n.infRespTec.email = QStringLiteral("suporte@kardo.com.br");
    n.infRespTec.fone = QStringLiteral("1140041234");
    return n;
}

// vProd is quantity × unit price rounded to cents (2.5 × 120 = 300). The tributary GTIN, quantity
// and price mirror the commercial ones, units start as "UN" and callers change uCom/uTrib
// together. IndTot is true, so doTotalizarNFe adds vProd to the total.
TDetCollectionItem doItem(int anItem, const QString& acProd, const QString& aGTIN, const QString& axProd,
                          const QString& aNCM, const QString& aCFOP, double aQuantidade,
                          double aValorUnitario) {
    TDetCollectionItem det;
    TProd& p = det.Prod;
    p.nItem = anItem;
    p.cProd = acProd;
    p.cEAN = aGTIN;
    p.xProd = axProd;
    p.NCM = aNCM;
    p.CFOP = aCFOP;
    p.uCom = QStringLiteral("UN");
    p.qCom = aQuantidade;
    p.vUnCom = aValorUnitario;
    p.vProd = doArredondar(aQuantidade * aValorUnitario);
    p.cEANTrib = aGTIN;
    p.uTrib = QStringLiteral("UN");
    p.qTrib = aQuantidade;
    p.vUnTrib = aValorUnitario;
    p.IndTot = true;
    return det;
}

// CST 01 with 1.65% PIS and 7.6% COFINS, both on vProd. Example: vProd 1000 gives vPIS 16.5 and
// vCOFINS 76.
void doPisCofinsAliquota(TDetCollectionItem& aDet) {
    const double base = aDet.Prod.vProd;
    aDet.Imposto.PIS.CST = TpcnCstPis::pis01;
    aDet.Imposto.PIS.vBC = base;
    aDet.Imposto.PIS.pPIS = 1.65;
    aDet.Imposto.PIS.vPIS = doArredondar(base * 0.0165);
    aDet.Imposto.COFINS.CST = TpcnCstCofins::cof01;
    aDet.Imposto.COFINS.vBC = base;
    aDet.Imposto.COFINS.pCOFINS = 7.6;
    aDet.Imposto.COFINS.vCOFINS = doArredondar(base * 0.076);
}

// Only the CSTs are set; bases and values stay as constructed, so these items add nothing of their
// own to vPIS or vCOFINS.
void doPisCofinsSimples(TDetCollectionItem& aDet) {
    aDet.Imposto.PIS.CST = TpcnCstPis::pis49;
    aDet.Imposto.COFINS.CST = TpcnCstCofins::cof49;
}

// aAliquota is a percentage; the base is vProd. Example: vProd 500 at 12 gives vICMS 60.
void doIcms00(TDetCollectionItem& aDet, double aAliquota) {
    TICMS& c = aDet.Imposto.ICMS;
    c.orig = TpcnOrigemMercadoria::oeNacional;
    c.CST = TpcnCSTIcms::cst00;
    c.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
    c.vBC = aDet.Prod.vProd;
    c.pICMS = aAliquota;
    c.vICMS = doArredondar(aDet.Prod.vProd * aAliquota / 100.0);
}

// A single cash payment of the whole vNF. It reads Total.ICMSTot.vNF, so it must run after
// doTotalizarNFe.
void doPagamento(TNFe& aNFe, TpcnFormaPagamento aForma) {
    TpagCollectionItem pag;
    pag.indPag = TpcnIndicadorPagamento::ipVista;
    pag.tPag = doTPagParaCodigo(aForma);
    pag.vPag = aNFe.Total.ICMSTot.vNF;
    aNFe.pag.push_back(pag);
}

} // namespace

// Replaces Total.ICMSTot with a fresh object built from the items, so totals set earlier are
// discarded. Only vProd honours IndTot; every other value is summed for every item. Retained-ST
// fields such as vBCSTRet, vICMSSTRet and vICMSSubstituto are not among the summed fields.
void doTotalizarNFe(TNFe& aNFe) {
    TICMSTot t;
    for (const TDetCollectionItem& det : aNFe.Det) {
        const TProd& p = det.Prod;
        const TImposto& imp = det.Imposto;
        if (p.IndTot) {
            t.vProd += p.vProd;
        }
        t.vFrete += p.vFrete;
        t.vSeg += p.vSeg;
        t.vDesc += p.vDesc;
        t.vOutro += p.vOutro;
        t.vBC += imp.ICMS.vBC;
        t.vICMS += imp.ICMS.vICMS;
        t.vICMSDeson += imp.ICMS.vICMSDeson;
        t.vFCP += imp.ICMS.vFCP;
        t.vBCST += imp.ICMS.vBCST;
        t.vST += imp.ICMS.vICMSST;
        t.vFCPST += imp.ICMS.vFCPST;
        t.vFCPSTRet += imp.ICMS.vFCPSTRet;
        t.qBCMonoRet += imp.ICMS.qBCMonoRet;
        t.vICMSMonoRet += imp.ICMS.vICMSMonoRet;
        t.vFCPUFDest += imp.ICMSUFDest.vFCPUFDest;
        t.vICMSUFDest += imp.ICMSUFDest.vICMSUFDest;
        t.vICMSUFRemet += imp.ICMSUFDest.vICMSUFRemet;
        t.vII += imp.II.vII;
        t.vIPI += imp.IPI.vIPI;
        t.vIPIDevol += det.vIPIDevol;
        t.vPIS += imp.PIS.vPIS;
        t.vCOFINS += imp.COFINS.vCOFINS;
        t.vTotTrib += imp.vTotTrib;
    }
    // Rounding happens once, after all items are summed, so per-item floating-point error does not
    // build up in the totals; the pointer array applies that one rule to each field.
    TDecimalNFe* valores[] = {&t.vProd,      &t.vFrete,      &t.vSeg,         &t.vDesc,      &t.vOutro,
                              &t.vBC,        &t.vICMS,       &t.vICMSDeson,   &t.vFCP,       &t.vBCST,
                              &t.vST,        &t.vFCPST,      &t.vFCPSTRet,    &t.qBCMonoRet, &t.vICMSMonoRet,
                              &t.vFCPUFDest, &t.vICMSUFDest, &t.vICMSUFRemet, &t.vII,        &t.vIPI,
                              &t.vIPIDevol,  &t.vPIS,        &t.vCOFINS,      &t.vTotTrib};
    for (TDecimalNFe* valor : valores) {
        *valor = doArredondar(*valor);
    }
    // vNF is products minus discount and exempted ICMS, plus ST, FCP-ST, freight, insurance, other
    // charges, import tax, IPI and returned IPI. FCP, the destination-state shares, monophasic
    // ICMS and PIS/COFINS do not enter it. Example from doNFeRegimeNormalST: 1000 + 72 = 1072.
    t.vNF = doArredondar(t.vProd - t.vDesc - t.vICMSDeson + t.vST + t.vFCPST + t.vFrete + t.vSeg + t.vOutro +
                         t.vII + t.vIPI + t.vIPIDevol);
    aNFe.Total.ICMSTot = t;
}

// Two Simples Nacional items. Item 1: 10 × 32.9 = 329 with CSOSN 101 and a 2.56% credit of 8.42,
// the amount quoted in infCpl. Item 2: 2.5 m³ × 120 = 300 with CSOSN 102 and no credit. vNF is
// 629; vTotTrib totals 118.88. The complementary text holds a line break, an ampersand and
// accented letters that the XML must carry escaped.
TNFe doNFeSimplesNacional() {
    TNFe n = doNFeBase(1001, 10203040, TpcnCRT::crtSimplesNacional);
    TDetCollectionItem a = doItem(1, QStringLiteral("CIM-50"), QStringLiteral("7891000315507"),
                                  QStringLiteral("CIMENTO CP II 50KG"), QStringLiteral("25232910"),
                                  QStringLiteral("5102"), 10, 32.9);
    a.Imposto.ICMS.orig = TpcnOrigemMercadoria::oeNacional;
    a.Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn101;
    a.Imposto.ICMS.pCredSN = 2.56;
    a.Imposto.ICMS.vCredICMSSN = doArredondar(a.Prod.vProd * 0.0256);
    a.Imposto.vTotTrib = 62.18;
    doPisCofinsSimples(a);
    TDetCollectionItem b =
        doItem(2, QStringLiteral("ARE-M3"), QString(), QStringLiteral("AREIA MÉDIA LAVADA M³"),
               QStringLiteral("25059000"), QStringLiteral("5102"), 2.5, 120);
    b.Prod.uCom = QStringLiteral("M3");
    b.Prod.uTrib = QStringLiteral("M3");
    b.Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn102;
    b.Imposto.vTotTrib = 56.7;
    doPisCofinsSimples(b);
    n.Det = {a, b};
    doTotalizarNFe(n);
    doPagamento(n, TpcnFormaPagamento::fpDinheiro);
    n.InfAdic.infCpl =
        QStringLiteral("DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL.\nPERMITE O "
                       "APROVEITAMENTO DO CRÉDITO DE ICMS NO VALOR DE R$ 8,42 (ALÍQUOTA 2,56%) "
                       "& NÃO GERA DIREITO A CRÉDITO DE IPI.");
    return n;
}

// Production environment and CST 10: own ICMS 18% of 1000 = 180; ST base 1000 plus 40% margin =
// 1400; 18% of 1400 = 252, minus the own 180 = 72. vNF is 1072, and the deferred bank-slip
// payment, the invoice and its single installment each copy it. Freight is on the issuer, with a
// carrier and four volumes.
TNFe doNFeRegimeNormalST() {
    TNFe n = doNFeBase(1002, 20304050, TpcnCRT::crtRegimeNormal);
    n.Ide.tpAmb = TMotorTipoAmbiente::taProducao;
    TDetCollectionItem a = doItem(1, QStringLiteral("TIN-18"), QStringLiteral("7896020110019"),
                                  QStringLiteral("TINTA ACRILICA FOSCA BRANCA 18L"),
                                  QStringLiteral("32091010"), QStringLiteral("5401"), 4, 250);
    TICMS& c = a.Imposto.ICMS;
    c.CST = TpcnCSTIcms::cst10;
    c.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
    c.vBC = 1000;
    c.pICMS = 18;
    c.vICMS = 180;
    c.modBCST = TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
    c.pMVAST = 40;
    c.vBCST = 1400;
    c.pICMSST = 18;
    c.vICMSST = 72;
    doPisCofinsAliquota(a);
    n.Det = {a};
    doTotalizarNFe(n);
    TpagCollectionItem pag;
    pag.indPag = TpcnIndicadorPagamento::ipPrazo;
    pag.tPag = doTPagParaCodigo(TpcnFormaPagamento::fpBoletoBancario);
    pag.vPag = n.Total.ICMSTot.vNF;
    n.pag.push_back(pag);
    n.Cobr.Fat.nFat = QStringLiteral("1002");
    n.Cobr.Fat.vOrig = n.Total.ICMSTot.vNF;
    n.Cobr.Fat.vLiq = n.Total.ICMSTot.vNF;
    TDupCollectionItem dup;
    dup.nDup = QStringLiteral("001");
    dup.dVenc = QDate(2025, 12, 10);
    dup.vDup = n.Total.ICMSTot.vNF;
    n.Cobr.Dup.push_back(dup);
    n.Transp.modFrete = TpcnModalidadeFrete::mfContaEmitente;
    n.Transp.Transporta.CNPJCPF = QStringLiteral("44333222000100");
    n.Transp.Transporta.xNome = QStringLiteral("TRANSPORTADORA RAPIDA LTDA");
    n.Transp.Transporta.IE = QStringLiteral("148000001007");
    n.Transp.Transporta.xEnder = QStringLiteral("RUA DOS TRANSPORTES, 50");
    n.Transp.Transporta.xMun = QStringLiteral("SAO PAULO");
    n.Transp.Transporta.UF = QStringLiteral("SP");
    TVolCollectionItem vol;
    vol.qVol = 4;
    vol.esp = QStringLiteral("BALDE");
    vol.pesoL = 72.5;
    vol.pesoB = 76;
    n.Transp.Vol.push_back(vol);
    return n;
}

// 20 × 45.5 = 910. ICMS 18% gives 163.8 and IPI 5% gives 45.5; only IPI enters vNF, which comes to
// 955.5, paid in one instant payment.
TNFe doNFeIPI() {
    TNFe n = doNFeBase(1003, 30405060, TpcnCRT::crtRegimeNormal);
    n.Ide.natOp = QStringLiteral("VENDA DE PRODUCAO DO ESTABELECIMENTO");
    TDetCollectionItem a = doItem(1, QStringLiteral("PAR-08"), QStringLiteral("7891020390003"),
                                  QStringLiteral("PARAFUSO SEXTAVADO 8MM CX 100"), QStringLiteral("73181500"),
                                  QStringLiteral("5101"), 20, 45.5);
    doIcms00(a, 18);
    a.Imposto.IPI.cEnq = QStringLiteral("999");
    a.Imposto.IPI.CST = TpcnCstIpi::ipi50;
    a.Imposto.IPI.vBC = a.Prod.vProd;
    a.Imposto.IPI.pIPI = 5;
    a.Imposto.IPI.vIPI = doArredondar(a.Prod.vProd * 0.05);
    doPisCofinsAliquota(a);
    n.Det = {a};
    doTotalizarNFe(n);
    doPagamento(n, TpcnFormaPagamento::fpPagamentoInstantaneo);
    return n;
}

// Interstate sale to a non-contributing consumer with a CPF in MG. 2 × 250 = 500 with 12%
// interstate ICMS = 60. The destination rate of 18% less the 12% leaves 6% of 500 = 30, all of it
// to the destination (share 100, sender 0), plus FCP 2% = 10. These values go into the totals but
// not into vNF, which stays at 500 and is paid by a non-integrated credit card.
TNFe doNFeDifal() {
    TNFe n = doNFeBase(1004, 40506070, TpcnCRT::crtRegimeNormal);
    n.Ide.idDest = TpcnDestinoOperacao::doInterestadual;
    n.Ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
    n.Ide.indPres = TpcnPresencaComprador::pcInternet;
    TDest& d = n.Dest;
    d.CNPJCPF = QStringLiteral("529.982.247-25");
    d.xNome = QStringLiteral("JOSÉ DA SILVA");
    d.EnderDest.xLgr = QStringLiteral("AVENIDA AFONSO PENA");
    d.EnderDest.nro = QStringLiteral("1500");
    d.EnderDest.xCpl = QStringLiteral("APTO 302");
    d.EnderDest.xBairro = QStringLiteral("CENTRO");
    d.EnderDest.cMun = 3106200;
    d.EnderDest.xMun = QStringLiteral("BELO HORIZONTE");
    d.EnderDest.UF = QStringLiteral("MG");
    d.EnderDest.CEP = 30130005;
    d.EnderDest.fone = QString();
    d.indIEDest = TpcnindIEDest::inNaoContribuinte;
    d.IE = QString();
    d.email = QStringLiteral("jose.silva@example.com");
    TDetCollectionItem a = doItem(1, QStringLiteral("FUR-01"), QStringLiteral("7898354800130"),
                                  QStringLiteral("FURADEIRA DE IMPACTO 650W"), QStringLiteral("84672100"),
                                  QStringLiteral("6108"), 2, 250);
    doIcms00(a, 12);
    TICMSUFDest& u = a.Imposto.ICMSUFDest;
    u.vBCUFDest = 500;
    u.vBCFCPUFDest = 500;
    u.pFCPUFDest = 2;
    u.vFCPUFDest = 10;
    u.pICMSUFDest = 18;
    u.pICMSInter = 12;
    u.pICMSInterPart = 100;
    u.vICMSUFDest = 30;
    u.vICMSUFRemet = 0;
    doPisCofinsAliquota(a);
    n.Det = {a};
    doTotalizarNFe(n);
    TpagCollectionItem pag;
    pag.indPag = TpcnIndicadorPagamento::ipVista;
    pag.tPag = doTPagParaCodigo(TpcnFormaPagamento::fpCartaoCredito);
    pag.vPag = n.Total.ICMSTot.vNF;
    pag.tpIntegra = TtpIntegra::tiPagNaoIntegrado;
    pag.tBand = QStringLiteral("02");
    pag.cAut = QStringLiteral("A1B2C3");
    n.pag.push_back(pag);
    n.Transp.modFrete = TpcnModalidadeFrete::mfContaEmitente;
    return n;
}

// A return note. Its single NFref holds the access key built by doMontarChaveAcesso from the
// purchase fields. 3 × 89.9 = 269.7; ICMS 18% comes to 48.55 after rounding. Returned IPI of 10%,
// 26.97, enters vNF, making it 296.67. The payment is added by hand because it must have no
// payment and a vPag of 0 rather than vNF.
TNFe doNFeDevolucao() {
    TNFe n = doNFeBase(1005, 50607080, TpcnCRT::crtRegimeNormal);
    n.Ide.natOp = QStringLiteral("DEVOLUCAO DE COMPRA PARA COMERCIALIZACAO");
    n.Ide.finNFe = TpcnFinalidadeNFe::fnDevolucao;
    TDadosChaveAcesso origem;
    origem.cUF = 35;
    origem.dEmi = QDate(2025, 10, 20);
    origem.documento = QStringLiteral("12345678000195");
    origem.serie = 3;
    origem.nNF = 45871;
    origem.cNF = 71625348;
    TNFrefCollectionItem ref;
    ref.refNFe = doMontarChaveAcesso(origem).chave;
    n.Ide.NFref.push_back(ref);
    TDetCollectionItem a = doItem(1, QStringLiteral("VAL-20"), QStringLiteral("7890000000017"),
                                  QStringLiteral("VALVULA DE DESCARGA 1 1/2"), QStringLiteral("84818093"),
                                  QStringLiteral("5202"), 3, 89.9);
    doIcms00(a, 18);
    a.pDevol = 100;
    a.vIPIDevol = doArredondar(a.Prod.vProd * 0.1);
    n.Det = {a};
    doTotalizarNFe(n);
    TpagCollectionItem pag;
    pag.tPag = doTPagParaCodigo(TpcnFormaPagamento::fpSemPagamento);
    pag.vPag = 0;
    n.pag.push_back(pag);
    n.InfAdic.infCpl = QStringLiteral("DEVOLUCAO REFERENTE A NF-E 45871 SERIE 3 DE 20/10/2025");
    return n;
}

// Fuel sale: 40 L × 6.29 = 251.6. The pump meter readings differ by exactly 40, the sold quantity.
// CST 61 carries monophasic ICMS retained earlier: 40 L × 1.47 = 58.8, which is added to the
// totals but not to vNF. PIS/COFINS use CST 04 with no values.
TNFe doNFeCombustivel() {
    TNFe n = doNFeBase(1006, 60708090, TpcnCRT::crtRegimeNormal);
    n.Ide.natOp = QStringLiteral("VENDA DE COMBUSTIVEL");
    n.Ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
    TDetCollectionItem a =
        doItem(1, QStringLiteral("GC"), QStringLiteral("SEM GTIN"), QStringLiteral("GASOLINA C COMUM"),
               QStringLiteral("27101259"), QStringLiteral("5656"), 40, 6.29);
    a.Prod.uCom = QStringLiteral("L");
    a.Prod.uTrib = QStringLiteral("L");
    Tcomb& comb = a.Prod.comb;
    comb.cProdANP = 320102001;
    comb.descANP = QStringLiteral("GASOLINA C COMUM");
    comb.UFcons = QStringLiteral("SP");
    comb.encerrante.nBico = 3;
    comb.encerrante.nBomba = 2;
    comb.encerrante.nTanque = 1;
    comb.encerrante.vEncIni = 152340.125;
    comb.encerrante.vEncFin = 152380.125;
    TICMS& c = a.Imposto.ICMS;
    c.CST = TpcnCSTIcms::cst61;
    c.qBCMonoRet = 40;
    c.adRemICMSRet = 1.47;
    c.vICMSMonoRet = 58.8;
    a.Imposto.PIS.CST = TpcnCstPis::pis04;
    a.Imposto.COFINS.CST = TpcnCstCofins::cof04;
    n.Det = {a};
    doTotalizarNFe(n);
    doPagamento(n, TpcnFormaPagamento::fpCartaoDebito);
    // doPagamento added exactly one payment, so index 0 is the debit-card payment that needs the
    // integration type.
    n.pag[0].tpIntegra = TtpIntegra::tiPagNaoIntegrado;
    return n;
}

// CST 60: the ICMS was retained earlier, so the item has no ICMS base or value of its own and the
// retained fields stay out of the totals. 12 × 10 = 120 is the whole vNF.
TNFe doNFeSTRetido() {
    TNFe n = doNFeBase(1007, 70809010, TpcnCRT::crtRegimeNormal);
    TDetCollectionItem a = doItem(1, QStringLiteral("LAM-09"), QStringLiteral("7890000000024"),
                                  QStringLiteral("LAMPADA LED 9W BIVOLT"), QStringLiteral("85395000"),
                                  QStringLiteral("5405"), 12, 10);
    TICMS& c = a.Imposto.ICMS;
    c.orig = TpcnOrigemMercadoria::oeEstrangeiraAdquiridaBrasil;
    c.CST = TpcnCSTIcms::cst60;
    c.vBCSTRet = 132.5;
    c.pST = 18;
    c.vICMSSubstituto = 14.4;
    c.vICMSSTRet = 9.45;
    doPisCofinsAliquota(a);
    n.Det = {a};
    doTotalizarNFe(n);
    doPagamento(n, TpcnFormaPagamento::fpDinheiro);
    return n;
}

TNFe doNFeComItens(int aItens) {
    TNFe n = doNFeBase(2000 + aItens, 80901020, TpcnCRT::crtSimplesNacional);
    n.Det.reserve(static_cast<std::size_t>(aItens));
    for (int i = 0; i < aItens; ++i) {
        TDetCollectionItem det =
            doItem(i + 1, QStringLiteral("P%1").arg(i + 1, 4, 10, QLatin1Char('0')),
                   i % 3 == 0 ? QStringLiteral("7890000000031") : QStringLiteral("SEM GTIN"),
                   QStringLiteral("PRODUTO DE TESTE NUMERO %1").arg(i + 1), QStringLiteral("39269090"),
                   QStringLiteral("5102"), (i % 5) + 1, 1.5 + i * 0.25);
        det.Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn102;
        doPisCofinsSimples(det);
        n.Det.push_back(std::move(det));
    }
    doTotalizarNFe(n);
    doPagamento(n, TpcnFormaPagamento::fpDinheiro);
    return n;
}

// Fixed base64 strings are stored, not values computed from the document, so the result has
// signature fields filled in but no signature that matches its content.
void doPreencherAssinaturaFicticia(TNFe& aNFe) {
    aNFe.signature.DigestValue = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhM=");
    aNFe.signature.SignatureValue =
        QStringLiteral("S2FyZG8gYXNzaW5hdHVyYSBmaWN0aWNpYSBwYXJhIHRlc3RlcyBkZSBzY2hlbWEgZGEgTkYtZQ==");
    aNFe.signature.X509Certificate = QStringLiteral("Q2VydGlmaWNhZG8gZmljdGljaW8gZGUgdGVzdGU=");
}

namespace {

// Holds both compiled schemas for the process's lifetime; a null pointer means that schema failed
// to compile.
struct TSchemasNFe {
    xmlSchemaPtr nfe = nullptr;
    xmlSchemaPtr proc = nullptr;
};

// The path comes from doPastaSchemasNFe. The parser context is freed right after parsing while the
// compiled schema is kept; xmlSchemaParse returns null when the schema cannot be read or compiled.
xmlSchemaPtr doCompilarSchema(const QString& aArquivo) {
    const QByteArray caminho = QDir(doPastaSchemasNFe()).filePath(aArquivo).toLocal8Bit();
    xmlSchemaParserCtxtPtr contexto = xmlSchemaNewParserCtxt(caminho.constData());
    xmlSchemaPtr schema = xmlSchemaParse(contexto);
    xmlSchemaFreeParserCtxt(contexto);
    return schema;
}

// Structured-error callback: aDestino is the QString handed to xmlSchemaSetValidStructuredErrors,
// and each error appends its line number and libxml2 message to it.
void doColetarErro(void* aDestino, xmlErrorPtr aErro) {
    auto* erros = static_cast<QString*>(aDestino);
    *erros += QStringLiteral("linha %1: %2").arg(aErro->line).arg(QString::fromUtf8(aErro->message));
}

} // namespace

// Returns an empty string when the document is valid; otherwise it returns a description of the
// failure or the collected validation messages.
QString doErrosSchemaNFe(const QByteArray& aXml) {
    // Compiled on the first call and kept in a function-local static. A compile failure is kept
    // too, so every later call returns the same "not compiled" message.
    static const TSchemasNFe schemas{doCompilarSchema(QStringLiteral("nfe_v4.00.xsd")),
                                     doCompilarSchema(QStringLiteral("procNFe_v4.00.xsd"))};
    if (!schemas.nfe || !schemas.proc) {
        return QStringLiteral("schemas não compilados em %1").arg(doPastaSchemasNFe());
    }
    // XML_PARSE_NONET makes libxml2 refuse network access while parsing.
    xmlDocPtr doc =
        xmlReadMemory(aXml.constData(), static_cast<int>(aXml.size()), "nfe.xml", "UTF-8", XML_PARSE_NONET);
    if (!doc) {
        return QStringLiteral("XML mal formado");
    }
    const xmlNode* raiz = xmlDocGetRootElement(doc);
    // A root named nfeProc selects the procNFe schema; any other root, including a missing one, is
    // validated against the plain NF-e schema.
    const bool proc = raiz && QByteArray(reinterpret_cast<const char*>(raiz->name)) == "nfeProc";
    QString erros;
    xmlSchemaValidCtxtPtr validacao = xmlSchemaNewValidCtxt(proc ? schemas.proc : schemas.nfe);
    xmlSchemaSetValidStructuredErrors(validacao, doColetarErro, &erros);
    const int resultado = xmlSchemaValidateDoc(validacao, doc);
    xmlSchemaFreeValidCtxt(validacao);
    xmlFreeDoc(doc);
    // A non-zero result with no collected message still has to read as a failure, so the libxml2
    // result code is reported instead.
    if (resultado != 0 && erros.isEmpty()) {
        erros = QStringLiteral("documento inválido (código %1)").arg(resultado);
    }
    return erros;
}
