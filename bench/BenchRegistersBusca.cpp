// Search as the operator types in the customer and product lists: each
// keystroke runs the register's search with the text typed so far, over the
// current issuer's 50 000 customers and 50 000 products among 200 000 rows of
// each table spread over five issuers, on embedded Firebird and PostgreSQL.
// Goal: under 20 ms per keystroke.
//
// KARDO_BENCH_CADASTRO_LINHAS changes the rows per table (the smoke run of the
// suite uses few). The Firebird file is kept between runs under the temporary
// folder (kardo-bench-registers/<rows>); PostgreSQL comes from KARDO_TESTE_PG_*
// and is skipped when they are unset.
#include "MainBench.h"
#include "core/Erro.h"
#include "data/ConexaoQtSql.h"
#include "data/DataModuleDados.h"
#include "data/DatasetFactory.h"
#include "registers/ServiceCliente.h"
#include "registers/ServiceProduto.h"
#include "schema/ServiceCriacaoBanco.h"
#include "support/BancosTeste.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// Five issuers get seeded. Every search runs for issuer 1, the one that holds a quarter of each
// table; issuers 2 to 5 share the remaining rows.
constexpr int kEmissores = 5;
constexpr int kEmissorAtual = 1;

int doLinhas() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KARDO_BENCH_CADASTRO_LINHAS", &ok);
    // Falls back to 200000 rows per table when the variable is unset or not a number, and also
    // when it is zero or negative.
    return ok && n > 0 ? n : 200000;
}

// Rows of the current issuer: a quarter of the table; the others share the rest.
int doEmissorDaLinha(int aLinha, int aLinhas) {
    const int doAtual = aLinhas / 4;
    // Rows are numbered from 1. With 200000 rows, rows 1 to 50000 go to issuer 1. Row 50001 gives
    // 2 + 50001 % 4 = 3, 50002 gives 4, 50003 gives 5 and 50004 gives 2, so the other issuers take
    // turns. Below 4 rows doAtual is 0 and issuer 1 gets no rows.
    return aLinha <= doAtual ? kEmissorAtual : 2 + aLinha % (kEmissores - 1);
}

// doDescricao picks words from this list by position: indices 0–11 are the first word, 12–14 the
// second and 15–17 the third. Reordering the list changes every seeded description.
const QStringList& doPalavras() {
    static const QStringList palavras = {
        QStringLiteral("PARAFUSO"),  QStringLiteral("PORCA"),       QStringLiteral("ARRUELA"),
        QStringLiteral("CABO"),      QStringLiteral("TOMADA"),      QStringLiteral("LAMPADA"),
        QStringLiteral("TINTA"),     QStringLiteral("CIMENTO"),     QStringLiteral("TUBO"),
        QStringLiteral("CONEXAO"),   QStringLiteral("REGISTRO"),    QStringLiteral("TORNEIRA"),
        QStringLiteral("SEXTAVADO"), QStringLiteral("GALVANIZADO"), QStringLiteral("INOX"),
        QStringLiteral("BRANCO"),    QStringLiteral("PRETO"),       QStringLiteral("AZUL")};
    return palavras;
}

QString doDescricao(int aLinha) {
    const QStringList& p = doPalavras();
    // The three-string arg fills %1 to %3 and the following arg fills %4. Row 1 gives "PORCA
    // GALVANIZADO BRANCO 2MM". Because 3 divides 12, every row whose first word is PARAFUSO (row %
    // 12 == 0) has SEXTAVADO as its second word and a colour as its third.
    return QStringLiteral("%1 %2 %3 %4MM")
        .arg(p[aLinha % 12], p[12 + aLinha % 3], p[15 + (aLinha / 7) % 3])
        .arg(aLinha % 97 + 1);
}

QString doNome(int aLinha) {
    static const QStringList nomes = {QStringLiteral("COMERCIO"),      QStringLiteral("MERCADO"),
                                      QStringLiteral("DISTRIBUIDORA"), QStringLiteral("CONSTRUTORA"),
                                      QStringLiteral("PADARIA"),       QStringLiteral("OFICINA")};
    // Row 1 gives "MERCADO SILVA 1 LTDA". "MERCADO SOUZA" needs row % 6 == 1 and (row / 6) % 4 ==
    // 3, which means row % 24 == 19; row 19 is "MERCADO SOUZA 19 LTDA". The row number makes every
    // name unique.
    return QStringLiteral("%1 %2 %3 LTDA")
        .arg(nomes[aLinha % 6], QStringLiteral("SILVA SANTOS OLIVEIRA SOUZA").split(' ')[(aLinha / 6) % 4])
        .arg(aLinha);
}

// Turns a failed exec or prepare into an EKardoException carrying the driver's error text. Pass
// the same query that failed, because the text is read from its lastError.
void doExigir(bool aOk, const QSqlQuery& aConsulta) {
    if (!aOk) {
        throw EKardoException(aConsulta.lastError().text());
    }
}

// One seeded database per database kind, reused by every benchmark of that kind. It holds the
// working folder, the server database name (empty for file databases) and the data module.
class TBaseBench {
public:
    explicit TBaseBench(const TBancoTeste& aTipo) : fTipo(aTipo) {}
    // Disconnects and releases the data module before dropping the server database from a separate
    // administrative connection. Failures are only logged, so nothing is thrown out of the
    // destructor.
    ~TBaseBench() {
        try {
            if (fDados) {
                fDados->Conexao()->Desconectar();
            }
            fDados.reset();
            if (!fBancoServidor.isEmpty()) {
                const iConexaoPtr admin = doConexaoAdministrativa();
                admin->ExecuteSQLDireto(
                    QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(fBancoServidor));
                admin->Desconectar();
            }
        } catch (const std::exception& e) {
            qWarning("banco de benchmark não removido: %s", e.what());
        }
    }

    void doPreparar() {
        const int linhas = doLinhas();
        QString banco;
        bool semear = true;
        // Server kinds always get a new database named after the process id, so runs in parallel
        // don't collide, and it is always seeded. File kinds use a folder keyed by kind name and
        // row count.
        if (fTipo.Servidor()) {
            fTemporaria = std::make_unique<QTemporaryDir>();
            fPasta = fTemporaria->path();
            fBancoServidor = QStringLiteral("kardo_bench_cad_%1").arg(QCoreApplication::applicationPid());
            const iConexaoPtr admin = doConexaoAdministrativa();
            admin->ExecuteSQLDireto(QStringLiteral("CREATE DATABASE %1").arg(fBancoServidor));
            admin->Desconectar();
            banco = fBancoServidor;
        } else {
            fPasta = QDir(QDir::tempPath())
                         .filePath(QStringLiteral("kardo-bench-registers/%1-%2")
                                       .arg(QString::fromLatin1(fTipo.Nome))
                                       .arg(linhas));
            QDir().mkpath(fPasta);
            banco =
                QDir(fPasta).filePath(fTipo.TipoBanco == TipoBanco::SQLite ? QStringLiteral("kardo.sqlite")
                                                                           : QStringLiteral("KARDO.FDB"));
            // The "pronto" marker is written only after seeding finishes. A run cut short leaves
            // no marker, so the next run deletes the partial file and seeds it again.
            semear = !QFile::exists(QDir(fPasta).filePath(QStringLiteral("pronto")));
            if (semear) {
                QFile::remove(banco);
            }
        }
        // Switches the current directory to this base's folder before the connection settings are
        // written and the schema is created; doBase switches again on every reuse.
        doEntrar();
        doGravarIniConexao(fTipo, banco);
        if (semear) {
            TServiceCriacaoBanco::doCriarBanco({}, {false, true});
        }
        fDados = std::make_shared<TdmDados>(TSessaoBanco::New());
        if (semear) {
            doSemear(linhas);
            if (!fTipo.Servidor()) {
                QFile f(QDir(fPasta).filePath(QStringLiteral("pronto")));
                // Opening for writing creates the empty marker. Server databases get none because
                // they are dropped at the end.
                f.open(QIODevice::WriteOnly);
            }
        }
        fDados->doCarregaEmissores();
        // Runs on reused file databases too, so the data module always has issuer 1 selected.
        fDados->DefinirIdEmpresaEmissora(kEmissorAtual);
    }

    void doEntrar() const { QDir::setCurrent(fPasta); }
    TdmDados& Dados() { return *fDados; }

private:
    // Administrative connection built from the kind's BANCO, USUARIO, SENHA, PORTA and HOST
    // environment values. It is used only to create and drop the benchmark database.
    iConexaoPtr doConexaoAdministrativa() const {
        const iConexaoPtr c = TConexaoQtSql::New(fTipo.TipoBanco);
        c->DataBase(doAmbienteBanco(fTipo, "BANCO"))
            .User(doAmbienteBanco(fTipo, "USUARIO"))
            .Password(doAmbienteBanco(fTipo, "SENHA"));
        c->Porta(doAmbienteBanco(fTipo, "PORTA")).Server(doAmbienteBanco(fTipo, "HOST")).Driver({});
        c->LerParametros();
        return c;
    }

    // Five issuers, then the customers and products, in one transaction with
    // prepared statements.
    void doSemear(int aLinhas) {
        const iConexaoPtr conexao = fDados->Conexao();
        conexao->AbrirTransacao();
        // The raw QSqlDatabase lets plain QSqlQuery prepared statements run inside the
        // connection's open transaction; any_cast throws std::bad_any_cast, which doBase catches,
        // if the connection returns another type.
        const QSqlDatabase db = std::any_cast<QSqlDatabase>(conexao->RetornaConexao());
        QSqlQuery q(db);
        // Ids are not given here, but customer and product rows refer to issuers 1 to 5 through
        // ID_EMPRESA. Issuer 1 gets CNPJ "11222333001001".
        for (int e = 1; e <= kEmissores; ++e) {
            doExigir(
                q.exec(QStringLiteral("INSERT INTO TB_EMPRESA (RAZAO_SOCIAL, CNPJ, SERIE, SERIE_INICIAL, "
                                      "NUMERO_NOTA, WS_TIPO_AMBIENTE) VALUES ('EMISSOR %1', "
                                      "'1122233300%2', 1, 1, 0, 'P')")
                           .arg(e)
                           .arg(1000 + e)),
                q);
        }
        doExigir(
            q.prepare(QStringLiteral(
                "INSERT INTO TB_PESSOA (ID_PESSOA, ID_EMPRESA, NOME, CNPJ_CPF, IE_RG, EMAIL, TIPO_PESSOA, "
                "ATIVO, CLIENTE, FORNECEDOR, CONTRIBUINTE, CONSUMIDOR_FINAL, CEP, ENDERECO, NUMERO, "
                "BAIRRO, MUNICIPIO, CIDADE, UF) VALUES (?, ?, ?, ?, '', ?, 'J', 'S', 'S', 'N', 'N', 0, "
                "'01001000', 'RUA DAS FLORES', '100', 'CENTRO', 'SAO PAULO', 3550308, 'SP')")),
            q);
        // Bind values in placeholder order: id, issuer, name, CNPJ, e-mail. The CNPJ is computed
        // in 64 bits: row 1 gives 10000000000007.
        for (int i = 1; i <= aLinhas; ++i) {
            q.addBindValue(i);
            q.addBindValue(doEmissorDaLinha(i, aLinhas));
            q.addBindValue(doNome(i));
            q.addBindValue(QStringLiteral("%1").arg(10000000000000LL + i * 7LL));
            q.addBindValue(QStringLiteral("contato%1@exemplo.com.br").arg(i));
            doExigir(q.exec(), q);
        }
        doExigir(q.prepare(QStringLiteral(
                     "INSERT INTO TB_PRODUTO (ID_PRODUTO, ID_EMPRESA, CODIGO, GTIN, DESCRICAO, UND, "
                     "UND_TRIBUTAVEL, QUANTIDADE_TRIBUTAVEL, VL_UNITARIO, NCM, ORIGEM, CST, "
                     "VENDA_CFOP_DENTRO, ID_CSTPIS, ID_CSTCOFINS, ID_CSTIPI) VALUES (?, ?, ?, 'SEM GTIN', ?, "
                     "'UN', 'UN', 1, ?, '73181500', 0, '102', '5102', '49', '49', '53')")),
                 q);
        for (int i = 1; i <= aLinhas; ++i) {
            q.addBindValue(i);
            q.addBindValue(doEmissorDaLinha(i, aLinhas));
            // Code padded to six digits ("P000001"); rows above 999999 get longer codes. Prices
            // cycle from 1.0 to 500.0.
            q.addBindValue(QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')));
            q.addBindValue(doDescricao(i));
            q.addBindValue(1.0 + i % 500);
            doExigir(q.exec(), q);
        }
        // Releases the prepared statement before the commit.
        q.finish();
        conexao->FecharTransacao();
        // Runs after the commit, so the PostgreSQL planner has statistics for the newly loaded
        // tables before the timed searches.
        if (fTipo.TipoBanco == TipoBanco::PostgreSQL) {
            TFactoryDataset::New()
                ->Connection(conexao)
                .Sql(QStringLiteral("ANALYZE TB_PESSOA, TB_PRODUTO"))
                .ExecSQL();
        }
    }

    TBancoTeste fTipo;
    QString fPasta;
    QString fBancoServidor;
    std::unique_ptr<QTemporaryDir> fTemporaria;
    std::shared_ptr<TdmDados> fDados;
};

// Bases keyed by kind name stay alive across benchmarks, so product and customer searches share
// one seeded database. gErros keeps a failed preparation's message so later benchmarks of that
// kind are skipped without seeding again.
std::map<std::string, std::unique_ptr<TBaseBench>> gBases;
std::map<std::string, QString> gErros;
QString gPastaOriginal;
// The after hook runs in main while the Qt application object still exists. It destroys the bases
// there, which drops the server databases, then restores the starting directory.
const TPreparoBench kPreparo([] { gPastaOriginal = QDir::currentPath(); },
                             [] {
                                 gBases.clear();
                                 QDir::setCurrent(gPastaOriginal);
                             });

TBaseBench* doBase(const TBancoTeste& aTipo, benchmark::State& aEstado) {
    const std::string nome = aTipo.Nome;
    if (gErros.count(nome) == 0 && gBases.count(nome) == 0) {
        auto base = std::make_unique<TBaseBench>(aTipo);
        try {
            base->doPreparar();
            gBases[nome] = std::move(base);
        } catch (const std::exception& e) {
            gErros[nome] = doMensagemDe(e);
        }
    }
    if (gErros.count(nome) != 0) {
        aEstado.SkipWithError(gErros[nome].toUtf8().constData());
        return nullptr;
    }
    TBaseBench* base = gBases[nome].get();
    // Another kind's benchmark may have changed the current directory since this base was built.
    base->doEntrar();
    return base;
}

// What the operator types, one keystroke at a time.
const QString kDigitadoProduto = QStringLiteral("PARAFUSO SEXTAVADO INOX");
const QString kDigitadoCliente = QStringLiteral("MERCADO SOUZA");

template <typename TBuscar>
void doDigitar(benchmark::State& aEstado, const QString& aDigitado, TBuscar aBuscar) {
    qint64 linhas = 0;
    try {
        for (auto _ : aEstado) {
            // One search per prefix, so one iteration of "MERCADO SOUZA" is 13 searches ("M",
            // "ME", … up to the whole text), each into a fresh recordset.
            for (int n = 1; n <= aDigitado.size(); ++n) {
                TRecordSet cds;
                aBuscar(aDigitado.left(n), cds);
                linhas += cds.RecordCount();
            }
        }
    } catch (const std::exception& e) {
        aEstado.SkipWithError(e.what());
        return;
    }
    // teclas is keystrokes per second (size times iterations over time, with thousands in base
    // 1000). ms_por_tecla is its inverse, the time per keystroke to compare with the 20 ms goal.
    // linhas_por_tecla averages rows returned, e.g. over 2 iterations it divides by 26 searches.
    aEstado.counters["teclas"] =
        benchmark::Counter(static_cast<double>(aDigitado.size()),
                           benchmark::Counter::kIsIterationInvariantRate, benchmark::Counter::kIs1000);
    aEstado.counters["ms_por_tecla"] =
        benchmark::Counter(static_cast<double>(aDigitado.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    aEstado.counters["linhas_por_tecla"] =
        static_cast<double>(linhas) / static_cast<double>(aEstado.iterations() * aDigitado.size());
}

void BM_BuscaProdutos(benchmark::State& aEstado, const TBancoTeste* aTipo) {
    if (!IsBancoDisponivel(*aTipo)) {
        aEstado.SkipWithError("servidor não configurado (KARDO_TESTE_PG_*)");
        return;
    }
    TBaseBench* base = doBase(*aTipo, aEstado);
    if (base == nullptr) {
        return;
    }
    // The service outlives the loop; the lambda holds it by reference.
    const TServiceProduto servico(base->Dados().Sessao(), kEmissorAtual);
    doDigitar(aEstado, kDigitadoProduto,
              [&servico](const QString& aTermo, TRecordSet& aCDS) { servico.doConsultar(aTermo, aCDS); });
}

void BM_BuscaClientes(benchmark::State& aEstado, const TBancoTeste* aTipo) {
    if (!IsBancoDisponivel(*aTipo)) {
        aEstado.SkipWithError("servidor não configurado (KARDO_TESTE_PG_*)");
        return;
    }
    TBaseBench* base = doBase(*aTipo, aEstado);
    if (base == nullptr) {
        return;
    }
    const TServiceCliente servico(base->Dados().Sessao(), kEmissorAtual);
    doDigitar(aEstado, kDigitadoCliente, [&servico](const QString& aTermo, TRecordSet& aCDS) {
        servico.doConsultarClientes(aTermo, aCDS);
    });
}

// Wall-clock time, so time spent waiting on the database, which CPU time would leave out, counts
// toward the per-keystroke figure.
BENCHMARK_CAPTURE(BM_BuscaProdutos, FirebirdEmbarcado, &kFirebirdEmbarcado)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_BuscaProdutos, PostgreSQL, &kPostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BuscaClientes, FirebirdEmbarcado, &kFirebirdEmbarcado)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_BuscaClientes, PostgreSQL, &kPostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
