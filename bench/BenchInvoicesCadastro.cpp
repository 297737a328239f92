// The invoice entry screen below its widgets (TCadastroNfe) on an invoice of
// 990 items: opening it (the four lists and the items) and saving it (a
// stored invoice with every item changed, and a new invoice), on embedded
// Firebird, SQLite, PostgreSQL and MariaDB. Goal: under 300 ms each.
//
// Each database is made empty in a temporary folder (the servers' come from
// KARDO_TESTE_PG_* / KARDO_TESTE_MY_* and are skipped when those are unset).
#include "MainBench.h"
#include "core/Erro.h"
#include "data/ConexaoQtSql.h"
#include "data/DataModuleDados.h"
#include "invoices/CadastroNfe.h"
#include "invoices/ServiceNfe.h"
#include "schema/ServiceCriacaoBanco.h"
#include "support/BancosTeste.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// Item count for both the stored invoice and each new invoice; BM_AbrirNfe checks the loaded items
// against it.
constexpr int kItens = 990;
// Name of the single customer row, also passed to each doGravar.
const QString kCliente = QStringLiteral("CLIENTE DO BENCHMARK");

// Nature, customer and payment means of the invoice being typed.
void doPreencher(TCadastroNfe& aCadastro, TdmDados& aDados) {
    TRecordSet& cab = aCadastro.Cabecalho();
    // Only a header in navigation state is put into edit; one already inserting or editing is left
    // as it is.
    if (cab.Estado() == TEstadoRecordSet::Navegacao) {
        cab.Edit();
    }
    cab.FieldByName(QStringLiteral("ID_NATOPERACAO")).DefinirValor(1);
    cab.FieldByName(QStringLiteral("MEIO_PAGAMENTO")).DefinirValor(QStringLiteral("01"));
    // Reads all of TB_PESSOA, which holds only the customer inserted by doPreparar, so the chosen
    // customer is ID 1.
    TRecordSet cliente;
    aDados.Sessao()
        ->NovaConsulta()
        ->Sql(QStringLiteral("SELECT ID_PESSOA, NOME, UF, CONSUMIDOR_FINAL FROM TB_PESSOA"))
        .OpenSQL(&cliente);
    aCadastro.doEscolherCliente(cliente);
}

// kItens items as the item screen leaves them.
void doItens(TCadastroNfe& aCadastro) {
    TRecordSet& item = aCadastro.cdsItem;
    for (int i = 1; i <= kItens; ++i) {
        aCadastro.doNovoItem();
        item.FieldByName(QStringLiteral("ID_PRODUTO")).DefinirValor(1);
        item.FieldByName(QStringLiteral("CFOP")).DefinirValor(QStringLiteral("5102"));
        item.FieldByName(QStringLiteral("UND")).DefinirValor(QStringLiteral("UN"));
        // The four values are equal for each item: item 250 gets 2.50 and item 990 gets 9.90.
        item.FieldByName(QStringLiteral("VL_UNITARIO")).DefinirValor(i / 100.0);
        item.FieldByName(QStringLiteral("SUB_TOTAL")).DefinirValor(i / 100.0);
        item.FieldByName(QStringLiteral("VL_TOTAL")).DefinirValor(i / 100.0);
        item.FieldByName(QStringLiteral("ICMS_VBASE")).DefinirValor(i / 100.0);
        item.FieldByName(QStringLiteral("ICMS_ALIQUOTA")).DefinirValor(18.0);
        item.Post();
    }
    // Totals are recalculated once, after every item is posted.
    aCadastro.doCalculaTotalItens(true);
}

// One database of the run: its folder (the working directory while it is
// used), its data module and one stored invoice of kItens items (number 1).
class TBaseBench {
public:
    // Only stores the type; nothing is created until doPreparar.
    explicit TBaseBench(const TBancoTeste& aTipo) : fTipo(aTipo) {}
    ~TBaseBench() {
        // Errors are caught and logged as a warning, since an exception leaving a destructor would
        // terminate the program.
        try {
            // The data module is disconnected and released before the server database is dropped.
            // PostgreSQL gets WITH (FORCE) to end any remaining sessions; the other servers get a
            // plain DROP.
            if (fDados) {
                fDados->Conexao()->Desconectar();
            }
            fDados.reset();
            if (!fBancoServidor.isEmpty()) {
                const iConexaoPtr admin = doConexaoAdministrativa();
                admin->ExecuteSQLDireto(
                    fTipo.TipoBanco == TipoBanco::PostgreSQL
                        ? QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(fBancoServidor)
                        : QStringLiteral("DROP DATABASE IF EXISTS %1").arg(fBancoServidor));
                admin->Desconectar();
            }
        } catch (const std::exception& e) {
            qWarning("banco de benchmark não removido: %s", e.what());
        }
    }

    void doPreparar() {
        QString banco;
        if (fTipo.Servidor()) {
            // The process id in the name keeps concurrent runs against the same server on separate
            // databases.
            fBancoServidor =
                QStringLiteral("kardo_bench_cadastro_%1").arg(QCoreApplication::applicationPid());
            const iConexaoPtr admin = doConexaoAdministrativa();
            admin->ExecuteSQLDireto(QStringLiteral("CREATE DATABASE %1").arg(fBancoServidor));
            admin->Desconectar();
            banco = fBancoServidor;
        } else {
            // File databases live in fPasta and are deleted with it.
            banco = QDir(fPasta.path())
                        .filePath(fTipo.TipoBanco == TipoBanco::SQLite ? QStringLiteral("kardo.sqlite")
                                                                       : QStringLiteral("KARDO.FDB"));
        }
        // The working folder is switched first, so the settings written next and the schema
        // creation happen in this database's folder.
        doEntrar();
        doGravarIniConexao(fTipo, banco);
        // The schema is created without initial data; the inserts below add only the rows an
        // invoice needs.
        TServiceCriacaoBanco::doCriarBanco({}, {.SemDadosIniciais = true});
        fDados = std::make_shared<TdmDados>(TSessaoBanco::New());
        const auto executar = [this](const QString& aSql) {
            fDados->Sessao()->NovaConsulta()->Sql(aSql).ExecSQL();
        };
        executar(
            QStringLiteral("INSERT INTO TB_EMPRESA (RAZAO_SOCIAL, CNPJ, UF, CRT, SERIE, SERIE_INICIAL, "
                           "NUMERO_NOTA, WS_TIPO_AMBIENTE) VALUES ('EMISSOR', '11222333000181', 'SP', 3, "
                           "1, 1, 0, 'H')"));
        executar(
            QStringLiteral("INSERT INTO TB_NATOPERACAO (ID_NATOPERACAO, DESCRICAO) VALUES (1, 'VENDA')"));
        executar(
            QStringLiteral("INSERT INTO TB_FORMA_PAGAMENTO (CODIGO, DESCRICAO) VALUES ('01', 'DINHEIRO')"));
        executar(QStringLiteral("INSERT INTO TB_MENSAGEM_ADICIONAL (ID_MENSAGEM, DESCRICAO, MENSAGEM_PADRAO) "
                                "VALUES (1, 'MENSAGEM PADRAO', 1)"));
        executar(
            QStringLiteral("INSERT INTO TB_PESSOA (ID_PESSOA, ID_EMPRESA, NOME, UF, CONSUMIDOR_FINAL, ATIVO) "
                           "VALUES (1, 1, '%1', 'SP', '1', 'S')")
                .arg(kCliente));
        executar(
            QStringLiteral("INSERT INTO TB_PRODUTO (ID_PRODUTO, ID_EMPRESA, CODIGO, DESCRICAO, UND, NCM) "
                           "VALUES (1, 1, '1', 'PARAFUSO', 'UN', '73181500')"));
        // Issuers are loaded only after the TB_EMPRESA row exists, and then issuer 1 is selected.
        fDados->doCarregaEmissores();
        fDados->DefinirIdEmpresaEmissora(1);

        // The stored invoice every opening and update works on.
        TRecordSet lista;
        // The same order as BM_GravarNfeNova: a new row in the list, lookups and items loaded,
        // header filled, items added, then saved.
        TServiceNfe(*fDados).doNovaNfe(lista);
        TCadastroNfe cadastro(*fDados, lista);
        cadastro.doCarregaLookups();
        cadastro.doCarregaItensNfe();
        doPreencher(cadastro, *fDados);
        doItens(cadastro);
        cadastro.doGravar(kCliente);
    }

    void doEntrar() const { QDir::setCurrent(fPasta.path()); }
    TdmDados& Dados() { return *fDados; }

private:
    // The administrative connection is built from environment values read by doAmbienteBanco under
    // the keys BANCO, USUARIO, SENHA, PORTA and HOST, with an empty driver.
    iConexaoPtr doConexaoAdministrativa() const {
        const iConexaoPtr c = TConexaoQtSql::New(fTipo.TipoBanco);
        c->DataBase(doAmbienteBanco(fTipo, "BANCO"))
            .User(doAmbienteBanco(fTipo, "USUARIO"))
            .Password(doAmbienteBanco(fTipo, "SENHA"));
        c->Porta(doAmbienteBanco(fTipo, "PORTA")).Server(doAmbienteBanco(fTipo, "HOST")).Driver({});
        c->LerParametros();
        return c;
    }

    TBancoTeste fTipo;
    QTemporaryDir fPasta;
    QString fBancoServidor;
    std::shared_ptr<TdmDados> fDados;
};

// One prepared database per type name, built on first use and reused by that type's other
// benchmarks.
std::map<std::string, std::unique_ptr<TBaseBench>> gBases;
// Preparation failures per type name; a type that failed is not retried, and its later benchmarks
// are skipped with the same message.
std::map<std::string, QString> gErros;
QString gPastaOriginal;
// The first callback records the starting folder. The second destroys the databases, which drops
// the server ones, and then returns to that folder.
const TPreparoBench kPreparo([] { gPastaOriginal = QDir::currentPath(); },
                             [] {
                                 gBases.clear();
                                 QDir::setCurrent(gPastaOriginal);
                             });

TBaseBench* doBase(const TBancoTeste& aTipo, benchmark::State& aEstado) {
    // An unconfigured server is skipped before anything is built.
    if (!IsBancoDisponivel(aTipo)) {
        aEstado.SkipWithError("servidor não configurado");
        return nullptr;
    }
    const std::string nome = aTipo.Nome;
    // A failed preparation destroys the half-built base, and its destructor drops any server
    // database already created.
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
    // Re-entering the folder is needed because another type's benchmark may have changed the
    // working directory.
    base->doEntrar();
    return base;
}

// The stored invoice 1 as the list hands it to the screen: its row in edit state.
void doAbrirLista(TdmDados& aDados, TRecordSet& aLista) {
    TServiceNfe(aDados).doConsultar(QStringLiteral("1"), aLista, 100);
    aLista.Edit();
}

void BM_AbrirNfe(benchmark::State& aEstado, const TBancoTeste* aTipo) {
    TBaseBench* base = doBase(*aTipo, aEstado);
    if (base == nullptr) {
        return;
    }
    try {
        for (auto _ : aEstado) {
            // Fetching the list row is untimed; only the screen loading its lookups and items is
            // measured.
            aEstado.PauseTiming();
            TRecordSet lista;
            doAbrirLista(base->Dados(), lista);
            aEstado.ResumeTiming();
            TCadastroNfe cadastro(base->Dados(), lista);
            cadastro.doCarregaLookups();
            cadastro.doCarregaItensNfe();
            // Anything other than 990 items skips the benchmark; break ends the loop so it does
            // not keep running.
            if (cadastro.cdsItem.RecordCount() != kItens) {
                aEstado.SkipWithError("quantidade de itens inesperada");
                break;
            }
        }
    } catch (const std::exception& e) {
        aEstado.SkipWithError(e.what());
    }
    aEstado.counters["itens"] = kItens;
}

void BM_GravarNfeAlterada(benchmark::State& aEstado, const TBancoTeste* aTipo) {
    TBaseBench* base = doBase(*aTipo, aEstado);
    if (base == nullptr) {
        return;
    }
    try {
        int rodada = 0;
        for (auto _ : aEstado) {
            aEstado.PauseTiming();
            TRecordSet lista;
            doAbrirLista(base->Dados(), lista);
            TCadastroNfe cadastro(base->Dados(), lista);
            cadastro.doCarregaLookups();
            cadastro.doCarregaItensNfe();
            // Every item changed (a different discount each round).
            ++rodada;
            for (cadastro.cdsItem.First(); !cadastro.cdsItem.Eof(); cadastro.cdsItem.Next()) {
                cadastro.cdsItem.Edit();
                cadastro.cdsItem.FieldByName(QStringLiteral("VL_DESCONTO")).DefinirValor(rodada / 100.0);
                cadastro.cdsItem.Post();
            }
            cadastro.doCalculaTotalItens(true);
            // Loading and editing are untimed; only doGravar is measured.
            aEstado.ResumeTiming();
            cadastro.doGravar(kCliente);
        }
    } catch (const std::exception& e) {
        aEstado.SkipWithError(e.what());
    }
    aEstado.counters["itens"] = kItens;
}

void BM_GravarNfeNova(benchmark::State& aEstado, const TBancoTeste* aTipo) {
    TBaseBench* base = doBase(*aTipo, aEstado);
    if (base == nullptr) {
        return;
    }
    try {
        for (auto _ : aEstado) {
            aEstado.PauseTiming();
            TRecordSet lista;
            // Each iteration saves one more invoice, so the database grows over the run.
            TServiceNfe(base->Dados()).doNovaNfe(lista);
            TCadastroNfe cadastro(base->Dados(), lista);
            cadastro.doCarregaLookups();
            cadastro.doCarregaItensNfe();
            doPreencher(cadastro, base->Dados());
            doItens(cadastro);
            aEstado.ResumeTiming();
            cadastro.doGravar(kCliente);
        }
    } catch (const std::exception& e) {
        aEstado.SkipWithError(e.what());
    }
    aEstado.counters["itens"] = kItens;
}

// Registers a function four times, once per database, with that database's TBancoTeste pointer as
// the second argument.
#define KARDO_BENCH_CADASTRO(funcao)                                                                         \
    BENCHMARK_CAPTURE(funcao, FirebirdEmbarcado, &kFirebirdEmbarcado)->Unit(benchmark::kMillisecond);        \
    BENCHMARK_CAPTURE(funcao, SQLite, &kSQLite)->Unit(benchmark::kMillisecond);                              \
    BENCHMARK_CAPTURE(funcao, PostgreSQL, &kPostgreSQL)->Unit(benchmark::kMillisecond);                      \
    BENCHMARK_CAPTURE(funcao, MariaDB, &kMariaDB)->Unit(benchmark::kMillisecond)

KARDO_BENCH_CADASTRO(BM_AbrirNfe);
KARDO_BENCH_CADASTRO(BM_GravarNfeAlterada);
KARDO_BENCH_CADASTRO(BM_GravarNfeNova);

} // namespace
