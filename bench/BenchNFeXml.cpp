// NF-e XML both ways: generating the document from the tree and reading it back,
// for 1, 10, 100 and 990 items (990 is the layout's limit). Goals: 10 items
// generated in 0.05 ms and read in 0.1 ms; 990 items in 3 ms each way. The
// counters show the document size and the memory the read tree holds, per item,
// so a growth that is not linear stands out.

#include "nfe/Modelo/ConversaoNFe.h"
#include "nfe/Modelo/NFe.h"
#include "nfe/Xml/NFeXmlReader.h"
#include "nfe/Xml/NFeXmlWriter.h"

#include <malloc.h>

#include <benchmark/benchmark.h>

namespace {

// The fixed instant and the -10800 s offset make the generated XML identical on every run.
const QDateTime kEmissao(QDate(2025, 11, 20), QTime(10, 30, 0), Qt::OffsetFromUTC, -3 * 3600);

// The rates agree with the values: PIS 1.65% of 12.50 is 0.20625, rounded to 0.21, and COFINS
// 7.60% of 12.50 is 0.95.
TDetCollectionItem montarItem(int aNumero) {
    TDetCollectionItem det;
    TProd& p = det.Prod;
    p.nItem = aNumero;
    // The item number is zero-padded to five digits, so item 7 gives "PRD00007" and item 990 gives
    // "PRD00990". The number also goes into xProd, so each item's strings are distinct.
    p.cProd = QStringLiteral("PRD%1").arg(aNumero, 5, 10, QLatin1Char('0'));
    p.cEAN = QStringLiteral("SEM GTIN");
    p.xProd = QStringLiteral("Parafuso sextavado zincado M8 x 40 mm lote %1").arg(aNumero);
    p.NCM = QStringLiteral("73181500");
    p.CFOP = QStringLiteral("5102");
    p.uCom = QStringLiteral("UN");
    p.qCom = 10;
    p.vUnCom = 1.25;
    p.vProd = 12.50;
    p.cEANTrib = QStringLiteral("SEM GTIN");
    p.uTrib = QStringLiteral("UN");
    p.qTrib = 10;
    p.vUnTrib = 1.25;
    p.IndTot = true;
    TImposto& imp = det.Imposto;
    imp.vTotTrib = 3.91;
    imp.ICMS.orig = TpcnOrigemMercadoria::oeNacional;
    imp.ICMS.CST = TpcnCSTIcms::cst00;
    imp.ICMS.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
    imp.ICMS.vBC = 12.50;
    imp.ICMS.pICMS = 18;
    imp.ICMS.vICMS = 2.25;
    imp.PIS.CST = TpcnCstPis::pis01;
    imp.PIS.vBC = 12.50;
    imp.PIS.pPIS = 1.65;
    imp.PIS.vPIS = 0.21;
    imp.COFINS.CST = TpcnCstCofins::cof01;
    imp.COFINS.vBC = 12.50;
    imp.COFINS.pCOFINS = 7.60;
    imp.COFINS.vCOFINS = 0.95;
    return det;
}

// A regular-regime sale inside São Paulo, like the ones the program issues.
TNFe montarNFe(int aItens) {
    TNFe nfe;
    TIde& ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = 12345678;
    ide.natOp = QStringLiteral("VENDA DE MERCADORIA");
    ide.modelo = 55;
    ide.serie = 1;
    ide.nNF = 123;
    ide.dEmi = kEmissao;
    ide.dSaiEnt = kEmissao;
    ide.tpNF = TpcnTipoNFe::tnSaida;
    ide.idDest = TpcnDestinoOperacao::doInterna;
    ide.cMunFG = 3550308;
    ide.tpImp = TMotorTipoImpressao::tiRetrato;
    ide.tpEmis = TMotorTipoEmissao::teNormal;
    ide.tpAmb = TMotorTipoAmbiente::taHomologacao;
    ide.finNFe = TpcnFinalidadeNFe::fnNormal;
    ide.indFinal = TpcnConsumidorFinal::cfNao;
    ide.indPres = TpcnPresencaComprador::pcPresencial;
    ide.indIntermed = TindIntermed::iiOperacaoSemIntermediador;
    ide.procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
    ide.verProc = QStringLiteral("Kardo 3.0.0.1");

    TEmit& emit = nfe.Emit;
    emit.CNPJCPF = QStringLiteral("12345678000195");
    emit.xNome = QStringLiteral("KARDO COMERCIO DE FERRAGENS LTDA");
    emit.xFant = QStringLiteral("KARDO FERRAGENS");
    // The initializer is positional: its values bind to the address type's members in declaration
    // order. Reordering those members would silently shift these values. The empty QString leaves
    // one member blank.
    emit.EnderEmit = {QStringLiteral("RUA DA CONSOLACAO"),
                      QStringLiteral("1200"),
                      QString(),
                      QStringLiteral("CONSOLACAO"),
                      3550308,
                      QStringLiteral("SAO PAULO"),
                      QStringLiteral("SP"),
                      1302000,
                      1058,
                      QStringLiteral("BRASIL"),
                      QStringLiteral("1132145678")};
    emit.IE = QStringLiteral("110042490114");
    emit.CRT = TpcnCRT::crtRegimeNormal;

    TDest& dest = nfe.Dest;
    dest.CNPJCPF = QStringLiteral("11222333000181");
    dest.xNome = QStringLiteral("CONSTRUTORA MODELO LTDA");
    dest.EnderDest = {QStringLiteral("AVENIDA PAULISTA"),
                      QStringLiteral("1000"),
                      QStringLiteral("CONJ 101"),
                      QStringLiteral("BELA VISTA"),
                      3550308,
                      QStringLiteral("SAO PAULO"),
                      QStringLiteral("SP"),
                      1310100,
                      1058,
                      QStringLiteral("BRASIL"),
                      QString()};
    dest.indIEDest = TpcnindIEDest::inContribuinte;
    dest.IE = QStringLiteral("111222333444");

    // Reserving the full count avoids reallocating and moving items while they are appended.
    nfe.Det.reserve(static_cast<std::size_t>(aItens));
    for (int i = 1; i <= aItens; ++i) {
        nfe.Det.push_back(montarItem(i));
    }
    // For 10 items, vBC is 125.00, vICMS is 22.50 and vNF is 125.00, equal to the sums over the
    // items.
    TICMSTot& t = nfe.Total.ICMSTot;
    t.vBC = 12.50 * aItens;
    t.vICMS = 2.25 * aItens;
    t.vProd = 12.50 * aItens;
    t.vPIS = 0.21 * aItens;
    t.vCOFINS = 0.95 * aItens;
    t.vNF = 12.50 * aItens;
    t.vTotTrib = 3.91 * aItens;

    nfe.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;
    TpagCollectionItem pagamento;
    pagamento.tPag = doTPagParaCodigo(TpcnFormaPagamento::fpBoletoBancario);
    pagamento.vPag = 12.50 * aItens;
    nfe.pag.push_back(pagamento);
    nfe.InfAdic.infCpl = QStringLiteral("PEDIDO 4512 - ENTREGA EM HORARIO COMERCIAL");
    nfe.infRespTec.CNPJ = QStringLiteral("12345678000195");
    nfe.infRespTec.xContato = QStringLiteral("SUPORTE KARDO");
    nfe.infRespTec.email = QStringLiteral("suporte@kardo.com.br");
    nfe.infRespTec.fone = QStringLiteral("1132145678");
    return nfe;
}

// Reads glibc's mallinfo2: uordblks is the number of bytes currently allocated through malloc.
std::size_t memoriaEmUso() {
    return mallinfo2().uordblks;
}

void BM_GerarNFe(benchmark::State& aEstado) {
    TNFe nfe = montarNFe(static_cast<int>(aEstado.range(0)));
    // The writer is built once over the tree, so the loop times GerarXml alone. xml is declared
    // outside the loop so the last result is still there for the counter.
    TNFeXmlWriter escritor(nfe);
    QString xml;
    for (auto _ : aEstado) {
        xml = escritor.GerarXml();
        benchmark::DoNotOptimize(xml.constData());
    }
    // The counter is the UTF-8 size of the last XML divided by the item count. With 1 item, the
    // header, totals and payment all count toward that single item.
    aEstado.counters["xml_bytes_por_item"] = static_cast<double>(xml.toUtf8().size()) / aEstado.range(0);
}
BENCHMARK(BM_GerarNFe)->Arg(1)->Arg(10)->Arg(100)->Arg(990)->Unit(benchmark::kMillisecond);

void BM_LerNFe(benchmark::State& aEstado) {
    TNFe origem = montarNFe(static_cast<int>(aEstado.range(0)));
    const QString xml = TNFeXmlWriter(origem).GerarXml();
    for (auto _ : aEstado) {
        // lida is scoped to the loop body, so each iteration includes the destruction of the
        // previous tree as well as the parse.
        TNFe lida;
        TNFeXmlReader(lida).LerXml(xml);
        benchmark::DoNotOptimize(lida.Det.data());
    }
    // Memory the read tree keeps (the parsed XML is gone by then).
    const std::size_t antes = memoriaEmUso();
    // The unique_ptr keeps the tree allocated until after depois is read, so its memory is still
    // counted.
    auto lida = std::make_unique<TNFe>();
    TNFeXmlReader(*lida).LerXml(xml);
    const std::size_t depois = memoriaEmUso();
    // If depois is not larger than antes, the counter is 0, which avoids wrapping the unsigned
    // difference.
    aEstado.counters["arvore_bytes_por_item"] =
        static_cast<double>(depois > antes ? depois - antes : 0) / aEstado.range(0);
}
BENCHMARK(BM_LerNFe)->Arg(1)->Arg(10)->Arg(100)->Arg(990)->Unit(benchmark::kMillisecond);

} // namespace
