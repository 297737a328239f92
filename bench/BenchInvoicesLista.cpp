// The invoice list as the list screen opens it (TServiceNfe::doConsultar,
// limit 100, a customer-name term) on 100 000 stored invoices of one issuer,
// on SQLite, embedded Firebird and PostgreSQL. Goal: under 50 ms each.
//
// KARDO_BENCH_NFE_LINHAS changes the number of invoices (the smoke run of the
// suite uses few). The SQLite and Firebird files are kept between runs under
// the temporary folder (kardo-bench-invoices/<type>-<rows>); PostgreSQL comes
// from KARDO_TESTE_PG_* and is skipped when they are unset.
#include "MainBench.h"
#include "core/Erro.h"
#include "data/ConexaoQtSql.h"
#include "data/DataModuleDados.h"
#include "data/DatasetFactory.h"
#include "invoices/ServiceNfe.h"
#include "schema/ServiceCriacaoBanco.h"
#include "support/BancosTeste.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Invoice i belongs to ID_PESSOA i % 1000 + 1 in both seeding branches.
constexpr int kClientes = 1000;
// Passed to doConsultar, and also the cap on the expected row count.
constexpr int kLimite = 100;
// Customers "CLIENTE 0120" to "CLIENTE 0129": 1% of the invoices match.
const QString kTermo = QStringLiteral("CLIENTE 012");

int doLinhas() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KARDO_BENCH_NFE_LINHAS", &ok);
    // An unset, non-numeric or non-positive value falls back to 100000: "0" or "abc" gives 100000,
    // and "500" gives 500.
    return ok && n > 0 ? n : 100000;
}

// An authorized invoice's XML is stored with every header; the list does not
// read it, but it is part of the rows the database walks through.
QString doXmlExemplo() {
    // 2000 'x' characters inside the wrapper, stored on every invoice.
    return QStringLiteral("<nfeProc versao=\"4.00\">%1</nfeProc>").arg(QString(2000, QLatin1Char('x')));
}

// Throws with the query's last error text; doBase catches it and records it for the type.
void doExigir(bool aOk, const QSqlQuery& aConsulta) {
    if (!aOk) {
        throw EKardoException(aConsulta.lastError().text());
    }
}

// One database of the run: its folder (the working directory while it is
// used, with its String_Conexao.ini), its data module and issuer.
class TBaseBench {
public:
    explicit TBaseBench(const TBancoTeste& aTipo) : fTipo(aTipo) {}
    // Only PostgreSQL syntax is used here because PostgreSQL is the only server type registered
    // below.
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

    // Creates and fills the database, or reuses the file of an earlier run.
    void doPreparar() {
        const int linhas = doLinhas();
        QString banco;
        bool semear = true;
        if (fTipo.Servidor()) {
            // A server database gets a temporary folder, removed with the object, to hold its
            // settings file.
            fTemporaria = std::make_unique<QTemporaryDir>();
            fPasta = fTemporaria->path();
            fBancoServidor = QStringLiteral("kardo_bench_nfe_%1").arg(QCoreApplication::applicationPid());
            const iConexaoPtr admin = doConexaoAdministrativa();
            admin->ExecuteSQLDireto(QStringLiteral("CREATE DATABASE %1").arg(fBancoServidor));
            admin->Desconectar();
            banco = fBancoServidor;
        } else {
            // File databases use a fixed folder under the system temp path, named after the type
            // and the row count, so changing KARDO_BENCH_NFE_LINHAS gives a separate folder and
            // the files survive between runs.
            fPasta = QDir(QDir::tempPath())
                         .filePath(QStringLiteral("kardo-bench-invoices/%1-%2")
                                       .arg(QString::fromLatin1(fTipo.Nome))
                                       .arg(linhas));
            QDir().mkpath(fPasta);
            banco =
                QDir(fPasta).filePath(fTipo.TipoBanco == TipoBanco::SQLite ? QStringLiteral("kardo.sqlite")
                                                                           : QStringLiteral("KARDO.FDB"));
            // The "pronto" marker is written only after seeding completes. Without it, any
            // leftover file is deleted and seeding starts over.
            const QString pronto = QDir(fPasta).filePath(QStringLiteral("pronto"));
            semear = !QFile::exists(pronto);
            if (semear) {
                QFile::remove(banco);
            }
        }
        doEntrar();
        doGravarIniConexao(fTipo, banco);
        if (semear) {
            TServiceCriacaoBanco::doCriarBanco({}, {false, true});
        }
        fDados = std::make_shared<TdmDados>(TSessaoBanco::New());
        if (semear) {
            doSemear(linhas);
            // The marker exists only for files; a server database is always new.
            if (!fTipo.Servidor()) {
                QFile f(QDir(fPasta).filePath(QStringLiteral("pronto")));
                f.open(QIODevice::WriteOnly);
            }
        }
        fDados->doCarregaEmissores();
        fDados->DefinirIdEmpresaEmissora(1);
        // The connection is left closed after preparation.
        fDados->Conexao()->Desconectar();
    }

    // The working folder of this database (its settings file).
    void doEntrar() const { QDir::setCurrent(fPasta); }

    TdmDados& Dados() { return *fDados; }

private:
    iConexaoPtr doConexaoAdministrativa() const {
        const iConexaoPtr c = TConexaoQtSql::New(fTipo.TipoBanco);
        c->DataBase(doAmbienteBanco(fTipo, "BANCO"))
            .User(doAmbienteBanco(fTipo, "USUARIO"))
            .Password(doAmbienteBanco(fTipo, "SENHA"));
        c->Porta(doAmbienteBanco(fTipo, "PORTA")).Server(doAmbienteBanco(fTipo, "HOST")).Driver({});
        c->LerParametros();
        return c;
    }

    // One issuer, a nature of operation, 1 000 customers and the invoices, in
    // one transaction with prepared statements (PostgreSQL builds the invoices
    // in one statement).
    void doSemear(int aLinhas) {
        const iConexaoPtr conexao = fDados->Conexao();
        conexao->AbrirTransacao();
        // The raw QSqlDatabase comes out of the std::any so the inserts run on the connection
        // holding the open transaction.
        const QSqlDatabase db = std::any_cast<QSqlDatabase>(conexao->RetornaConexao());
        QSqlQuery q(db);
        doExigir(q.exec(QStringLiteral("INSERT INTO TB_EMPRESA (RAZAO_SOCIAL, CNPJ, SERIE, SERIE_INICIAL, "
                                       "NUMERO_NOTA, WS_TIPO_AMBIENTE) VALUES ('EMISSOR', "
                                       "'11222333000181', 1, 1, 0, 'P')")),
                 q);
        doExigir(q.exec(QStringLiteral(
                     "INSERT INTO TB_NATOPERACAO (ID_NATOPERACAO, DESCRICAO) VALUES (1, 'VENDA')")),
                 q);
        doExigir(q.prepare(QStringLiteral("INSERT INTO TB_PESSOA (ID_PESSOA, ID_EMPRESA, NOME, EMAIL) "
                                          "VALUES (?, 1, ?, ?)")),
                 q);
        // Customer i is named after i - 1: ID 121 becomes "CLIENTE 0120 COMERCIO LTDA".
        for (int i = 1; i <= kClientes; ++i) {
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("CLIENTE %1 COMERCIO LTDA").arg(i - 1, 4, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("cliente%1@exemplo.com.br").arg(i));
            doExigir(q.exec(), q);
        }
        const QString colunas = QStringLiteral(
            "ID_EMPRESA, SERIE, NUMERO, AMBIENTE, SITUACAO, CHAVE_ACESSO, CODIGO_NUMERICO, ID_PESSOA, "
            "ID_NATOPERACAO, DT_EMISSAO, DTHR_SAIDA, TIPO_NFE, FINALIDADE, OBSERVACAO, VL_PRODUTOS, "
            "VL_TOTAL_NF, XML, NPROT, CSTAT, XMOTIVO");
        if (fTipo.TipoBanco == TipoBanco::PostgreSQL) {
            // generate_series builds every invoice in one statement. LPAD pads g on the left with
            // '3' up to 44 characters, ID_PESSOA is MOD(g, 1000) + 1, and emissions are one minute
            // apart.
            q.prepare(
                QStringLiteral("INSERT INTO TB_NFE (%1) SELECT 1, 1, g, 'P', 'E', "
                               "LPAD(g::text, 44, '3'), g, MOD(g, %2) + 1, 1, "
                               "TIMESTAMP '2026-01-01 08:00' + g * INTERVAL '1 minute', "
                               "TIMESTAMP '2026-01-01 08:00' + g * INTERVAL '1 minute', 1, 1, "
                               "'ENTREGA NO PERIODO DA MANHA', 100 + MOD(g, 900), 100 + MOD(g, 900), ?, "
                               "'135260000000001', 100, 'Autorizado o uso da NF-e' "
                               "FROM generate_series(1, ?) g")
                    .arg(colunas)
                    .arg(kClientes));
            q.addBindValue(doXmlExemplo());
            q.addBindValue(aLinhas);
            doExigir(q.exec(), q);
        } else {
            doExigir(
                q.prepare(QStringLiteral("INSERT INTO TB_NFE (%1) VALUES (1, 1, ?, 'P', 'E', ?, ?, ?, 1, "
                                         "?, ?, 1, 1, 'ENTREGA NO PERIODO DA MANHA', ?, ?, ?, "
                                         "'135260000000001', 100, 'Autorizado o uso da NF-e')")
                              .arg(colunas)),
                q);
            const QDateTime inicio(QDate(2026, 1, 1), QTime(8, 0));
            const QString xml = doXmlExemplo();
            for (int i = 1; i <= aLinhas; ++i) {
                const QDateTime emissao = inicio.addSecs(60LL * i);
                q.addBindValue(i);
                // Gives the same key as LPAD: i = 5 is 43 '3' characters followed by 5.
                q.addBindValue(QStringLiteral("%1").arg(i, 44, 10, QLatin1Char('3')));
                q.addBindValue(i);
                // Same customer formula as the PostgreSQL branch, so both produce identical
                // matches.
                q.addBindValue(i % kClientes + 1);
                q.addBindValue(emissao);
                q.addBindValue(emissao);
                q.addBindValue(100.0 + i % 900);
                q.addBindValue(100.0 + i % 900);
                q.addBindValue(xml);
                doExigir(q.exec(), q);
            }
        }
        // Releases the prepared statement before the transaction is committed.
        q.finish();
        conexao->FecharTransacao();
        // Runs after the commit so the planner's statistics cover the loaded rows.
        if (fTipo.TipoBanco == TipoBanco::PostgreSQL) {
            // What autovacuum does shortly after a bulk load in production.
            TFactoryDataset::New()
                ->Connection(conexao)
                .Sql(QStringLiteral("ANALYZE TB_NFE, TB_PESSOA"))
                .ExecSQL();
        }
    }

    TBancoTeste fTipo;
    QString fPasta;
    QString fBancoServidor;
    std::unique_ptr<QTemporaryDir> fTemporaria;
    std::shared_ptr<TdmDados> fDados;
};

// Made on first use (seeding takes a while) and dropped before the
// application object goes.
std::map<std::string, std::unique_ptr<TBaseBench>> gBases;
// Preparation failures per type; a failed type is not prepared again.
std::map<std::string, QString> gErros;
QString gPastaOriginal;
// Records the starting folder; at the end destroys the bases, dropping the PostgreSQL database,
// and returns to that folder.
const TPreparoBench kPreparo([] { gPastaOriginal = QDir::currentPath(); },
                             [] {
                                 gBases.clear();
                                 QDir::setCurrent(gPastaOriginal);
                             });

// Unlike the register benchmarks, this version checks no availability; BM_ListaNfe does that
// before calling it.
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
    base->doEntrar();
    return base;
}

void BM_ListaNfe(benchmark::State& aEstado, const TBancoTeste* aTipo) {
    if (!IsBancoDisponivel(*aTipo)) {
        aEstado.SkipWithError("servidor não configurado (KARDO_TESTE_PG_*)");
        return;
    }
    TBaseBench* base = doBase(*aTipo, aEstado);
    if (base == nullptr) {
        return;
    }
    // Invoice i belongs to customer i % 1000 + 1, named after i % 1000.
    int esperadas = 0;
    // i % 1000 between 120 and 129 means customer IDs 121 to 130, named 0120 to 0129. With 300
    // rows that gives 10 matches. With 100 000 rows there are 1000, but the count stops at the 100
    // limit.
    for (int i = 1; i <= doLinhas() && esperadas < kLimite; ++i) {
        esperadas += i % kClientes >= 120 && i % kClientes <= 129 ? 1 : 0;
    }
    try {
        for (auto _ : aEstado) {
            TRecordSet cds;
            TServiceNfe(base->Dados()).doConsultar(kTermo, cds, kLimite);
            // A wrong count skips the benchmark and leaves the loop.
            if (cds.RecordCount() != esperadas) {
                aEstado.SkipWithError("quantidade de linhas inesperada");
                break;
            }
            benchmark::DoNotOptimize(cds.RecordCount());
        }
    } catch (const std::exception& e) {
        aEstado.SkipWithError(e.what());
    }
    // Reports how many invoices the table holds, which is what the list searches through.
    aEstado.counters["notas"] = doLinhas();
}

BENCHMARK_CAPTURE(BM_ListaNfe, SQLite, &kSQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListaNfe, FirebirdEmbarcado, &kFirebirdEmbarcado)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListaNfe, PostgreSQL, &kPostgreSQL)->Unit(benchmark::kMillisecond);

} // namespace
