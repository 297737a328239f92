// Import of customers and products from NF-e XML files, as "IMPORTAR VIA
// XML" and kardo-admin importar-xml do it: 1 000 files of 10 items each on
// embedded Firebird, first into an empty database (every recipient and item
// inserted) and then again (every one a duplicate). Goal: under 10 s.
//
// KARDO_BENCH_IMPORTACAO_ARQUIVOS changes the number of files (the smoke run
// of the suite uses few).
#include "MainBench.h"
#include "core/Erro.h"
#include "data/DataModuleDados.h"
#include "nfe/Configuracao/ConfiguracoesNFe.h"
#include "nfe/NotasFiscais.h"
#include "nfe/apoio/DocumentosNFeTeste.h"
#include "registers/ImportacaoXml.h"
#include "registers/ServiceCliente.h"
#include "registers/ServiceProduto.h"
#include "schema/ServiceCriacaoBanco.h"
#include "support/BancosTeste.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kItens = 10;

int doArquivos() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KARDO_BENCH_IMPORTACAO_ARQUIVOS", &ok);
    return ok && n > 0 ? n : 1000;
}

// File n: its own recipient and ten items of its own (codes and descriptions
// never repeat, a third of them with a barcode).
void doGravarArquivos(const QString& aPasta, int aArquivos) {
    const TConfiguracoesNFe configuracoes;
    for (int n = 1; n <= aArquivos; ++n) {
        NotaFiscal nota(configuracoes);
        nota.NFe = doNFeComItens(kItens);
        nota.NFe.Dest.CNPJCPF = QStringLiteral("%1").arg(20000000000000LL + n * 11LL);
        nota.NFe.Dest.xNome = QStringLiteral("CLIENTE IMPORTADO %1").arg(n);
        for (int i = 0; i < kItens; ++i) {
            TProd& prod = nota.NFe.Det[static_cast<std::size_t>(i)].Prod;
            const int unico = n * kItens + i;
            prod.cProd = QStringLiteral("IMP%1").arg(unico);
            prod.xProd = QStringLiteral("PRODUTO IMPORTADO %1").arg(unico);
            prod.cEAN = prod.cEANTrib = QStringLiteral("SEM GTIN");
        }
        QFile f(QDir(aPasta).filePath(QStringLiteral("nfe-%1.xml").arg(n, 5, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly) || f.write(nota.GerarXML().toUtf8()) < 0) {
            throw EKardoException(QStringLiteral("arquivo de teste não gravado: %1").arg(f.fileName()));
        }
    }
}

// Folder, database and XML files of one run.
class TBaseImportacao {
public:
    TBaseImportacao() {
        QDir::setCurrent(fPasta.path());
        QDir().mkpath(QStringLiteral("xml"));
        doGravarArquivos(fPasta.filePath(QStringLiteral("xml")), doArquivos());
        doGravarIniConexao(kFirebirdEmbarcado, fPasta.filePath(QStringLiteral("KARDO.FDB")));
        TServiceCriacaoBanco::doCriarBanco({}, {false, true});
        fSessao = TSessaoBanco::New();
        fSessao->NovaConsulta()
            ->Sql(QStringLiteral(
                "INSERT INTO TB_EMPRESA (RAZAO_SOCIAL, CNPJ, SERIE, SERIE_INICIAL, NUMERO_NOTA, "
                "WS_TIPO_AMBIENTE) VALUES ('EMISSOR', '11222333000181', 1, 1, 0, 'P')"))
            .ExecSQL();
        fSessao->DefinirIdEmpresaEmissora(1);
        fArquivos = TImportacaoXml::doListarArquivos({fPasta.filePath(QStringLiteral("xml"))});
    }
    ~TBaseImportacao() {
        fSessao->Conexao()->Desconectar();
        QDir::setCurrent(QDir::tempPath());
    }

    // Customers and products of every file, each file read once.
    TResumoImportacao doImportar() const {
        const TServiceCliente clientes(fSessao, 1);
        const TServiceProduto produtos(fSessao, 1);
        TResumoImportacao total;
        const TResumoImportacao leitura =
            TImportacaoXml::doImportar(fArquivos, [&](const TNFe& aNFe, TResumoImportacao& aResumo) {
                clientes.doGravarClienteXml(aNFe, aResumo);
                produtos.doGravarProdutosXml(aNFe, aResumo);
            });
        if (!leitura.NaoLidos.isEmpty() || !leitura.ErrosGravacao.isEmpty()) {
            throw EKardoException(QStringLiteral("importação com falhas: %1").arg(leitura.Texto()));
        }
        return leitura;
    }

private:
    QTemporaryDir fPasta;
    TSessaoBancoPtr fSessao;
    QStringList fArquivos;
};

// aRepetida: the files were imported once before the timed pass, so every
// recipient and item is a duplicate.
void BM_ImportacaoXml(benchmark::State& aEstado, bool aRepetida) {
    const int arquivos = doArquivos();
    const int esperados = arquivos * (kItens + 1);
    try {
        for (auto _ : aEstado) {
            aEstado.PauseTiming();
            auto base = std::make_unique<TBaseImportacao>();
            if (aRepetida) {
                base->doImportar();
            }
            aEstado.ResumeTiming();
            const TResumoImportacao r = base->doImportar();
            aEstado.PauseTiming();
            base.reset();
            aEstado.ResumeTiming();
            if ((aRepetida ? r.Duplicados : r.Inseridos) != esperados) {
                aEstado.SkipWithError(r.Texto().toUtf8().constData());
                break;
            }
        }
    } catch (const std::exception& e) {
        aEstado.SkipWithError(doMensagemDe(e).toUtf8().constData());
    }
    aEstado.counters["arquivos"] = arquivos;
}

BENCHMARK_CAPTURE(BM_ImportacaoXml, Nova, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportacaoXml, Repetida, true)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
