// Business rules of a document before sending: a 10-item and a 990-item NF-e
// (990 is the layout's limit) that pass every rule, so each rule runs to the
// end. Goals: 10 items under 0.05 ms, 990 items under 2 ms. Building the log
// text is measured apart, since only a caller that shows the log pays for it.

#include "nfe/Chave/ChaveAcesso.h"
#include "nfe/Modelo/ConversaoNFe.h"
#include "nfe/Modelo/NFe.h"
#include "nfe/Regras/ValidarRegras.h"

#include <benchmark/benchmark.h>

namespace {

// The offset is -10800 s, which is UTC-3. The emission time is fixed so every run validates the
// same document.
const QDateTime kEmissao(QDate(2026, 12, 10), QTime(10, 30, 0), Qt::OffsetFromUTC, -3 * 3600);
// This value is passed as "now" to Validar, 1800 s (30 minutes) after the emission, so the
// emission time lies in the past.
const QDateTime kAgora = kEmissao.addSecs(1800);

// The per-item values agree with each other: qCom 10 × vUnCom 1.25 gives vProd 12.50, and 18% of a
// vBC of 12.50 gives vICMS 2.25.
TDetCollectionItem montarItem(int aNumero) {
    TDetCollectionItem det;
    TProd& p = det.Prod;
    p.nItem = aNumero;
    p.cProd = QStringLiteral("PRD%1").arg(aNumero, 5, 10, QLatin1Char('0'));
    p.cEAN = QStringLiteral("7891000315507");
    p.xProd = QStringLiteral("Parafuso sextavado zincado M8 x 40 mm lote %1").arg(aNumero);
    p.NCM = QStringLiteral("73181500");
    p.CFOP = QStringLiteral("5102");
    p.uCom = QStringLiteral("UN");
    p.qCom = 10;
    p.vUnCom = 1.25;
    p.vProd = 12.50;
    p.cEANTrib = QStringLiteral("7891000315507");
    p.uTrib = QStringLiteral("UN");
    p.qTrib = 10;
    p.vUnTrib = 1.25;
    TImposto& imp = det.Imposto;
    imp.vTotTrib = 3.91;
    imp.ICMS.CST = TpcnCSTIcms::cst00;
    imp.ICMS.vBC = 12.50;
    imp.ICMS.pICMS = 18;
    imp.ICMS.vICMS = 2.25;
    imp.PIS.CST = TpcnCstPis::pis01;
    imp.PIS.vPIS = 0.21;
    imp.COFINS.CST = TpcnCstCofins::cof01;
    imp.COFINS.vCOFINS = 0.95;
    return det;
}

TNFe montarNFe(int aItens) {
    TNFe nfe;
    TIde& ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = 48201937;
    ide.serie = 1;
    ide.nNF = 123;
    ide.dEmi = kEmissao;
    ide.dSaiEnt = kEmissao;
    ide.cMunFG = 3550308;
    ide.tpAmb = TMotorTipoAmbiente::taHomologacao;
    ide.indPres = TpcnPresencaComprador::pcPresencial;

    nfe.Emit.CNPJCPF = QStringLiteral("12345678000195");
    nfe.Emit.xNome = QStringLiteral("KARDO COMERCIO DE FERRAGENS LTDA");
    nfe.Emit.EnderEmit.xLgr = QStringLiteral("RUA DA CONSOLACAO");
    nfe.Emit.EnderEmit.cMun = 3550308;
    nfe.Emit.EnderEmit.UF = QStringLiteral("SP");
    nfe.Emit.IE = QStringLiteral("110042490114");

    nfe.Dest.CNPJCPF = QStringLiteral("11222333000181");
    nfe.Dest.xNome = QStringLiteral("CONSTRUTORA MODELO LTDA");
    nfe.Dest.EnderDest.xLgr = QStringLiteral("AVENIDA PAULISTA");
    nfe.Dest.EnderDest.cMun = 3550308;
    nfe.Dest.EnderDest.UF = QStringLiteral("SP");
    nfe.Dest.indIEDest = TpcnindIEDest::inContribuinte;

    nfe.Det.reserve(static_cast<std::size_t>(aItens));
    for (int i = 1; i <= aItens; ++i) {
        nfe.Det.push_back(montarItem(i));
    }
    TICMSTot& t = nfe.Total.ICMSTot;
    // Each total is the per-item value multiplied by the count, so it matches the sum over the
    // items. For 990 items, vBC is 12375.00 and vICMS is 2227.50.
    t.vBC = 12.50 * aItens;
    t.vICMS = 2.25 * aItens;
    t.vProd = 12.50 * aItens;
    t.vPIS = 0.21 * aItens;
    t.vCOFINS = 0.95 * aItens;
    t.vNF = 12.50 * aItens;
    t.vTotTrib = 3.91 * aItens;
    TpagCollectionItem pagamento;
    pagamento.tPag = doTPagParaCodigo(TpcnFormaPagamento::fpBoletoBancario);
    // The payment equals vNF, so the payment total and the invoice total agree.
    pagamento.vPag = t.vNF;
    nfe.pag.push_back(pagamento);

    // The key is built from the same cUF, emission date, CNPJ, series, number and cNF that the
    // document carries, so the infNFe ID agrees with those fields.
    TDadosChaveAcesso dados;
    dados.cUF = ide.cUF;
    dados.dEmi = ide.dEmi.date();
    dados.documento = nfe.Emit.CNPJCPF;
    dados.serie = ide.serie;
    dados.nNF = ide.nNF;
    dados.cNF = ide.cNF;
    nfe.infNFe.ID = QStringLiteral("NFe") + doMontarChaveAcesso(dados).chave;
    return nfe;
}

void configurar(TNFeValidarRegras& aValidador) {
    aValidador.VersaoDF = TpcnVersaoDF::ve400;
    aValidador.Ambiente = TMotorTipoAmbiente::taHomologacao;
    aValidador.FormaEmissaoCodigo = 1;
    aValidador.UF = QStringLiteral("SP");
    aValidador.CodigoUF = 35;
}

void BM_ValidarRegras(benchmark::State& aEstado) {
    // Validates once before timing. If any rule fails, the run is skipped with the error list, so
    // the timed loop only ever measures a document that passes.
    const TNFe nfe = montarNFe(static_cast<int>(aEstado.range(0)));
    {
        TNFeValidarRegras validador(nfe);
        configurar(validador);
        if (!validador.Validar(kAgora)) {
            aEstado.SkipWithError(validador.Erros().toStdString().c_str());
            return;
        }
    }
    for (auto _ : aEstado) {
        // One validator per document, as the engine does.
        TNFeValidarRegras validador(nfe);
        configurar(validador);
        benchmark::DoNotOptimize(validador.Validar(kAgora));
    }
}
BENCHMARK(BM_ValidarRegras)->Arg(10)->Arg(990)->Unit(benchmark::kMicrosecond);

// Validar runs once, outside the timed loop, so the loop measures only the building of the Log()
// text. tamanho keeps the length of the last log for the counter.
void BM_TextoDoLog(benchmark::State& aEstado) {
    const TNFe nfe = montarNFe(static_cast<int>(aEstado.range(0)));
    TNFeValidarRegras validador(nfe);
    configurar(validador);
    validador.Validar(kAgora);
    qsizetype tamanho = 0;
    for (auto _ : aEstado) {
        const QString log = validador.Log();
        tamanho = log.size();
        benchmark::DoNotOptimize(log.constData());
    }
    aEstado.counters["caracteres"] = static_cast<double>(tamanho);
}
BENCHMARK(BM_TextoDoLog)->Arg(10)->Arg(990)->Unit(benchmark::kMicrosecond);

} // namespace
