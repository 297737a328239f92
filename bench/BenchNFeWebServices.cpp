// Synchronous authorization round trip against kardo-sefaz-sim on loopback
// (real TLS with the client certificate), seen from the client.
//
// The simulator is another process, so the process CPU time this program
// reports (MeasureProcessCPUTime: every thread of this process, libcurl's
// included) is the client's own cost: the server's parsing, schema checks,
// signing and storage are not in it. The wall time (UseRealTime) is the whole
// round trip, server included, for scale.

#include "MainBench.h"
#include "nfe/MotorNFe.h"
#include "nfe/apoio/ApoioNFe.h"
#include "nfe/apoio/CertificadosTeste.h"
#include "nfe/apoio/SimuladorSefaz.h"

#include <QFile>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<TSimuladorSefaz> gSimulador;

const TPreparoBench preparo{[] { gSimulador = std::make_unique<TSimuladorSefaz>(); },
                            [] { gSimulador.reset(); }};

void doConfigurar(TMotorNFe& aMotor) {
    TConfiguracoesNFe& conf = aMotor.Configuracoes();
    conf.Arquivos().setSalvar(false);
    conf.Geral().setSalvar(false);
    conf.Arquivos().setPathSchemas(QStringLiteral(KARDO_SCHEMAS_NFE));
    conf.Certificados().setArquivoPFX(TCertificadosTeste::Instancia().Principal.Pfx);
    conf.Certificados().setSenha(TCertificadosTeste::kSenha);
    conf.WebServices().setUF(QStringLiteral("SP"));
    conf.WebServices().setAmbiente(TMotorTipoAmbiente::taHomologacao);
    QFile tabela(gSimulador->ArquivoServicos());
    if (tabela.open(QIODevice::ReadOnly)) {
        conf.WebServices().setParams(QString::fromUtf8(tabela.readAll()));
    }
    aMotor.SSL().setArquivoCA(gSimulador->CaPem());
}

// A new document number each time: the simulator refuses a key twice (204).
int doProximoNNF() {
    static int n = 1000;
    return ++n;
}

void doCarregar(TMotorNFe& aMotor) {
    aMotor.NotasFiscais().Clear();
    QByteArray nfe = doNFeTeste();
    nfe.replace("<nNF>123</nNF>", QByteArray("<nNF>") + QByteArray::number(doProximoNNF()) + "</nNF>");
    aMotor.NotasFiscais().LoadFromString(QString::fromUtf8(nfe));
}

bool doPronto(benchmark::State& aState) {
    if (!gSimulador || !gSimulador->Iniciado()) {
        aState.SkipWithError(gSimulador ? gSimulador->Erro().toUtf8().constData() : "sem simulador");
        return false;
    }
    return true;
}

// Envelope, post (over the connection kept open from the previous iteration), answer
// extraction, parsing and the merge into nfeProc of an already signed document.
void BM_AutorizacaoSincronaEnvio(benchmark::State& aState) {
    if (!doPronto(aState)) {
        return;
    }
    TMotorNFe motor;
    doConfigurar(motor);
    for (auto _ : aState) {
        aState.PauseTiming();
        doCarregar(motor);
        motor.NotasFiscais().Assinar();
        aState.ResumeTiming();
        if (!motor.WebServices().Envia(QStringLiteral("1"), true)) {
            aState.SkipWithError("não autorizada");
            break;
        }
    }
}
BENCHMARK(BM_AutorizacaoSincronaEnvio)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The whole component call the program makes: sign, schema-validate, send, merge.
void BM_AutorizacaoSincronaCompleta(benchmark::State& aState) {
    if (!doPronto(aState)) {
        return;
    }
    TMotorNFe motor;
    doConfigurar(motor);
    for (auto _ : aState) {
        aState.PauseTiming();
        doCarregar(motor);
        aState.ResumeTiming();
        if (!motor.Enviar(QStringLiteral("1"), false, true)) {
            aState.SkipWithError("não autorizada");
            break;
        }
    }
}
BENCHMARK(BM_AutorizacaoSincronaCompleta)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The engine's own share of the same round trip: envelope, answer extraction,
// parsing and merge, with the answer handed back in memory instead of over TLS.
void BM_AutorizacaoSincronaSemRede(benchmark::State& aState) {
    if (!doPronto(aState)) {
        return;
    }
    TMotorNFe motor;
    doConfigurar(motor);
    motor.WebServices().setEnvioHttp([](const TRequisicaoHttp& aReq) {
        static const QRegularExpression chave(QStringLiteral("Id=\"NFe(\\d{44})\""));
        static const QRegularExpression digest(QStringLiteral("<DigestValue>([^<]*)</DigestValue>"));
        const QString pedido = QString::fromUtf8(aReq.Corpo);
        const QString ret =
            QStringLiteral(
                "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\">"
                "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                "<verAplic>SIM</verAplic><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
                "<dhRecbto>2026-12-16T10:00:00-03:00</dhRecbto><protNFe versao=\"4.00\"><infProt>"
                "<tpAmb>2</tpAmb><verAplic>SIM</verAplic><chNFe>%1</chNFe><dhRecbto>2026-12-16T10:00:00-03:00"
                "</dhRecbto><nProt>135260000000001</nProt><digVal>%2</digVal><cStat>100</cStat><xMotivo>"
                "Autorizado o uso da NF-e</xMotivo></infProt></protNFe></retEnviNFe></nfeResultMsg>"
                "</soap:Body></soap:Envelope>")
                .arg(chave.match(pedido).captured(1), digest.match(pedido).captured(1));
        return TRespostaHttp{200, ret.toUtf8()};
    });
    for (auto _ : aState) {
        aState.PauseTiming();
        doCarregar(motor);
        motor.NotasFiscais().Assinar();
        aState.ResumeTiming();
        if (!motor.WebServices().Envia(QStringLiteral("1"), true)) {
            aState.SkipWithError("não autorizada");
            break;
        }
    }
}
BENCHMARK(BM_AutorizacaoSincronaSemRede)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
