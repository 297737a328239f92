/*
 * Runs the schema code against each real database of kBancosTeste. It covers creation of tables
 * and initial data, values the database fills in, foreign keys and indexes, Tdm's start-up updates
 * on databases made in an older shape, the version log, and undoing a creation that fails halfway.
 * Each test gets a fresh TBancoDescartavel in SetUp and then creates the schema with
 * TServiceCriacaoBanco::doCriarBanco. The helpers open and close their own connection per call, so
 * the only long-lived connection is the session that definirDados opens after creation and
 * TearDown closes before the database is dropped.
 */
#include "core/Erro.h"
#include "data/ConexaoFactory.h"
#include "data/DataModuleDados.h"
#include "data/DatasetFactory.h"
#include "data/ErroChaveEstrangeira.h"
#include "data/ServiceGeral.h"
#include "schema/Catalogo.h"
#include "schema/DataModulePrincipal.h"
#include "schema/Esquema.h"
#include "schema/GeradorDDL.h"
#include "schema/ServiceCriacaoBanco.h"
#include "schema/ServiceLogAtualizacao.h"
#include "schema/Tabelas.h"
#include "support/BancosTeste.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>

namespace {

// Runs one statement with positional parameters on a fresh connection of the
// settings file.
void executar(const QString& aSql, const QList<QVariant>& aValores = {}) {
    const iConexaoPtr c = TFactoryConexao::New();
    const iDatasetPtr ds = TFactoryDataset::New();
    ds->Connection(c).Sql(aSql);
    // Values bind in order as P1, P2 and so on. For example, {id1, "P"} binds :P1 as an integer
    // and :P2 as text; any value that is not an int, a double included, is bound through toString.
    int n = 0;
    for (const auto& v : aValores) {
        const QString nome = QStringLiteral("P%1").arg(++n);
        if (v.typeId() == QMetaType::Int) {
            ds->ParamInteger(nome, v.toInt());
        } else {
            ds->ParamString(nome, v.toString());
        }
    }
    ds->ExecSQL();
    c->Desconectar();
}

// Returns the marker "<nenhum erro>" when the action throws nothing, so tests can check for it.
// Only std::exception is caught.
QString mensagemDe(const std::function<void()>& aAcao) {
    try {
        aAcao();
    } catch (const std::exception& e) {
        return doMensagemDe(e);
    }
    return QStringLiteral("<nenhum erro>");
}

// The foreign keys the database has on the table, sorted.
QStringList chavesNoBanco(std::uint8_t aTipo, QLatin1StringView aTabela) {
    const iConexaoPtr c = TFactoryConexao::New();
    QStringList chaves = TCatalogo::doChavesEstrangeirasDaTabela(c, aTipo, aTabela);
    c->Desconectar();
    // Sorting makes the comparison with chavesDoEsquema independent of catalog order.
    chaves.sort();
    return chaves;
}

// The foreign keys of the schema for the table, sorted.
QStringList chavesDoEsquema(const TTabelaEsquema& aTabela) {
    QStringList chaves;
    for (const auto& k : aTabela.ChavesEstrangeiras) {
        chaves << QString(k.Nome);
    }
    chaves.sort();
    return chaves;
}

class EsquemaBanco : public TTesteBancoReal {
protected:
    void SetUp() override {
        // Made per test from the parameter, so every test starts on a database of its own.
        fBanco = std::make_unique<TBancoDescartavel>(GetParam(), fPasta);
        // An unavailable server goes to doServidorAusente before the test body runs.
        if (!fBanco->Disponivel()) {
            doServidorAusente(GetParam());
        }
    }

    // The session closes before the database is dropped with fBanco.
    void TearDown() override {
        // Disconnecting before releasing the session leaves no connection on the database when
        // fBanco's destructor drops it after TearDown.
        if (fSessao) {
            fSessao->Conexao()->Desconectar();
        }
        fSessao.reset();
    }

    // The services' session on the test database.
    void definirDados() { fSessao = TSessaoBanco::New(); }

    std::unique_ptr<TBancoDescartavel> fBanco;
    TSessaoBancoPtr fSessao;
};

TEST_P(EsquemaBanco, CriaTabelasEDadosIniciaisERecusaBancoComTabelas) {
    // Full creation. The timings are printed for information only; the counts below must match the
    // schema and the initial data.
    const TResultadoCriacaoBanco r = TServiceCriacaoBanco::doCriarBanco();
    std::cout << "[ tempo    ] " << GetParam().Nome << ": tabelas " << r.MsEsquema << " ms, dados iniciais "
              << r.MsDadosIniciais << " ms (" << r.LinhasIniciais << " linhas)" << std::endl;
    EXPECT_EQ(r.Tabelas, 22);
    EXPECT_GT(r.LinhasIniciais, 6300);

    const iConexaoPtr c = TFactoryConexao::New();
    // The catalog must agree with the table count the creation reported.
    EXPECT_EQ(TCatalogo::doTabelasDoEsquemaExistentes(c, GetParam().TipoBanco).size(), 22);
    c->Desconectar();
    EXPECT_EQ(doContar("SELECT COD_IBGE FROM TB_CIDADE"), 5571);
    EXPECT_EQ(doContar("SELECT CFOP FROM TB_CFOP"), 619);
    EXPECT_EQ(doContar("SELECT ID_CST FROM TB_CST WHERE SIMPLES_NACIONAL IN ('S', 'A')"), 14);
    EXPECT_EQ(doContar("SELECT ID_CRT FROM TB_CRT"), 4);
    EXPECT_EQ(doContar("SELECT ID_ORIGEM FROM TB_ORIGEM"), 9);
    EXPECT_EQ(doContar("SELECT CFOP FROM TB_CFOP WHERE TIPO = 'S' AND OPERACAO = 'F'"), 149);
    // Quotes and accents survive the load.
    EXPECT_EQ(doValor("SELECT DESCRICAO FROM TB_CIDADE WHERE COD_IBGE = '1100015'"), "Alta Floresta D'Oeste");
    EXPECT_EQ(doValor("SELECT DESCRICAO FROM TB_CIDADE WHERE COD_IBGE = '3550308'"), "São Paulo");
    EXPECT_EQ(doValor("SELECT DESCRICAO FROM TB_CFOP WHERE CFOP = 5102"),
              "VENDA DE MERCADORIA ADQUIRIDA OU RECEBIDA DE TERCEIROS");

    // This row makes the database non-empty. The counts after the refused call show the second
    // call neither reloaded nor wiped anything.
    executar("INSERT INTO TB_UNIDADE (ID_UNIDADE, UNIDADE) VALUES ('XYZ', 'TESTE')");
    const QString recusa = mensagemDe([] { TServiceCriacaoBanco::doCriarBanco(); });
    EXPECT_TRUE(recusa.contains("já possui tabelas do sistema")) << recusa.toStdString();
    // The refusal message must also name TB_EMPRESA, not only state the refusal.
    EXPECT_TRUE(recusa.contains("TB_EMPRESA")) << recusa.toStdString();
    EXPECT_EQ(doContar("SELECT COD_IBGE FROM TB_CIDADE"), 5571);
    EXPECT_EQ(doContar("SELECT ID_UNIDADE FROM TB_UNIDADE WHERE ID_UNIDADE = 'XYZ'"), 1);
}

TEST_P(EsquemaBanco, ValoresAtribuidosPeloBancoEChaves) {
    TServiceCriacaoBanco::doCriarBanco({}, {false, true});

    // ID_EMPRESA is left out of the insert, so the database assigns it, and the second value must
    // be higher than the first.
    executar("INSERT INTO TB_EMPRESA (RAZAO_SOCIAL, CNPJ) VALUES (:P1, :P2)",
             {"EMPRESA UM", "11222333000181"});
    executar("INSERT INTO TB_EMPRESA (RAZAO_SOCIAL) VALUES (:P1)", {"EMPRESA DOIS"});
    const int id1 = doValor("SELECT ID_EMPRESA FROM TB_EMPRESA WHERE RAZAO_SOCIAL = 'EMPRESA UM'").toInt();
    const int id2 = doValor("SELECT ID_EMPRESA FROM TB_EMPRESA WHERE RAZAO_SOCIAL = 'EMPRESA DOIS'").toInt();
    EXPECT_GT(id1, 0);
    EXPECT_GT(id2, id1);
    // STATUS is omitted in both inserts, so 'ATIVO' must come from a column default.
    EXPECT_EQ(doContar("SELECT ID_EMPRESA FROM TB_EMPRESA WHERE STATUS = 'ATIVO'"), 2);

    executar("INSERT INTO TB_MENSAGEM_ADICIONAL (ID_MENSAGEM, DESCRICAO) VALUES (1, :P1)", {"OBRIGADO"});
    // MENSAGEM_PADRAO is omitted and must read back as "0".
    EXPECT_EQ(doValor("SELECT MENSAGEM_PADRAO FROM TB_MENSAGEM_ADICIONAL"), "0");

    // The accepted window runs from two minutes before the insert to two minutes after the read,
    // which leaves room for the database clock to differ from the test machine's.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-120);
    // A 300-character justification must fit in its column.
    executar("INSERT INTO TB_NFE_INUTILIZACAO (ID_EMPRESA, AMBIENTE, SERIE, ANO, NUM_INICIAL, NUM_FINAL, "
             "JUSTIFICATIVA) VALUES (:P1, 'H', 1, 2025, 10, 12, :P2)",
             {id1, QString(300, QLatin1Char('j'))});
    const iConexaoPtr c = TFactoryConexao::New();
    const QDateTime cadastro = TFactoryDataset::New()
                                   ->Connection(c)
                                   .Sql("SELECT DTHR_CADASTRO FROM TB_NFE_INUTILIZACAO")
                                   .ToResultDate();
    c->Desconectar();
    EXPECT_TRUE(cadastro.isValid());
    EXPECT_GE(cadastro, antes) << cadastro.toString(Qt::ISODate).toStdString();
    EXPECT_LE(cadastro, QDateTime::currentDateTime().addSecs(120))
        << cadastro.toString(Qt::ISODate).toStdString();

    // Numbers are counted per environment: the same number in P and H.
    const QString nfe = QStringLiteral("INSERT INTO TB_NFE (ID_EMPRESA, SERIE, NUMERO, AMBIENTE, SITUACAO, "
                                       "CHAVE_ACESSO, XML) VALUES (:P1, 1, 15, :P2, 'A', :P3, :P4)");
    const QString chave = QStringLiteral("35250111222333000181550010000000151000000157");
    // This is 100000 x's plus the tags, 100011 characters in all. The length check below shows the
    // whole text came back.
    const QString xml =
        QStringLiteral("<NFe>") + QString(100000, QLatin1Char('x')) + QStringLiteral("</NFe>");
    executar(nfe, {id1, "P", chave, xml});
    // The same company, series and number are accepted once in each environment; repeating the H
    // row must fail.
    executar(nfe, {id1, "H", chave, xml});
    EXPECT_EQ(doContar("SELECT NUMERO FROM TB_NFE WHERE NUMERO = 15"), 2);
    EXPECT_FALSE(mensagemDe([&] { executar(nfe, {id1, "H", chave, xml}); }).contains("<nenhum erro>"));
    EXPECT_EQ(doValor("SELECT CHAVE_ACESSO FROM TB_NFE WHERE AMBIENTE = 'H'"), chave);
    EXPECT_EQ(doValor("SELECT XML FROM TB_NFE WHERE AMBIENTE = 'P'").size(), xml.size());

    executar("INSERT INTO TB_NFE_ITEM (ID_EMPRESA, SERIE, NUMERO, AMBIENTE, ITEM, VL_UNITARIO, QUANTIDADE) "
             "VALUES (:P1, 1, 15, 'P', 1, 10.1234, 2.125)",
             {id1});
    // Scaling by 10000 compares a number rather than the text each database prints for 10.1234. A
    // result of 101234 shows four decimals were kept.
    EXPECT_EQ(doValor("SELECT VL_UNITARIO * 10000 FROM TB_NFE_ITEM").toDouble(), 101234.0);
}

TEST_P(EsquemaBanco, AlteracoesInternasEmBancoAntigo) {
    TServiceCriacaoBanco::doCriarBanco({}, {true, true});
    // These rows exist before the update, so the checks below see how new columns treat old rows.
    executar("INSERT INTO TB_EMPRESA (RAZAO_SOCIAL, SMTP_SENHA) VALUES ('ANTIGA', 'segredo')");
    executar("INSERT INTO TB_MENSAGEM_ADICIONAL (ID_MENSAGEM, DESCRICAO) VALUES (1, 'ANTIGA')");
    definirDados();

    struct Coluna {
        QLatin1StringView tabela;
        QLatin1StringView coluna;
    };
    QList<Coluna> novas;
    for (const auto& t : TEsquema::Tabelas()) {
        for (const auto& c : t.Colunas) {
            if (c.DaVersao3000) {
                novas.append({t.Nome, c.Nome});
            }
        }
    }
    // A hard stop guards against a changed count, since the loops below would pass on an empty
    // list.
    ASSERT_EQ(novas.size(), 9);
    for (const auto& n : novas) {
        EXPECT_FALSE(TServiceGeral(fSessao).IsCampoExisteNaTabela(n.tabela, n.coluna)) << n.coluna.data();
    }

    // The first failing step stops the sequence: without TB_PRODUTO, step 1
    // fails and TB_NFE_ITEM gets nothing.
    executar("DROP TABLE TB_PRODUTO");
    // Tdm works through the session definirDados opened.
    Tdm dm(fSessao);
    const QString erro = mensagemDe([&] { dm.doExecutaAtualizacoes(); });
    EXPECT_TRUE(erro.contains("TB_PRODUTO", Qt::CaseInsensitive)) << erro.toStdString();
    // The failing step stopped the run before this column was added.
    EXPECT_FALSE(
        TServiceGeral(fSessao).IsCampoExisteNaTabela(TB_NFE_ITEM::Tabela, TB_NFE_ITEM::REDUCAO_BC_ICMS));

    const TTabelaEsquema& produto = TEsquema::Tabela(TB_PRODUTO::Tabela);
    // TB_PRODUTO is recreated from its schema through TGeradorDDL, and the rerun must then add all
    // nine columns.
    for (const auto& instrucao : TGeradorDDL::doCriarTabela(GetParam().TipoBanco, produto, {true})) {
        executar(instrucao);
    }
    dm.doExecutaAtualizacoes();
    for (const auto& n : novas) {
        EXPECT_TRUE(TServiceGeral(fSessao).IsCampoExisteNaTabela(n.tabela, n.coluna)) << n.coluna.data();
    }
    // The old row must hold 0. The non-empty check below tells a stored 0 apart from a column left
    // without a value.
    EXPECT_EQ(doValor("SELECT ALIQUOTA_SN FROM TB_EMPRESA").toDouble(), 0.0);
    EXPECT_FALSE(doValor("SELECT ALIQUOTA_SN FROM TB_EMPRESA").isEmpty());
    EXPECT_EQ(doValor("SELECT MENSAGEM_PADRAO FROM TB_MENSAGEM_ADICIONAL"), "0");
    // A 200-character password must fit after the update.
    const QString senha(200, QLatin1Char('s'));
    executar("UPDATE TB_EMPRESA SET SMTP_SENHA = :P1", {senha});
    EXPECT_EQ(doValor("SELECT SMTP_SENHA FROM TB_EMPRESA"), senha);

    // A second run changes nothing: the values set since stay.
    executar("UPDATE TB_EMPRESA SET ALIQUOTA_SN = 4.5");
    executar("UPDATE TB_MENSAGEM_ADICIONAL SET MENSAGEM_PADRAO = 1");
    dm.doExecutaAtualizacoes();
    EXPECT_EQ(doValor("SELECT ALIQUOTA_SN FROM TB_EMPRESA").toDouble(), 4.5);
    EXPECT_EQ(doValor("SELECT MENSAGEM_PADRAO FROM TB_MENSAGEM_ADICIONAL"), "1");
}

// A database made before the items' FCP columns gets them from the update,
// once, and keeps what is written to them.
TEST_P(EsquemaBanco, ColunasFcpDoItemNaAtualizacao) {
    TOpcoesCriacaoBanco opcoes;
    opcoes.SemDadosIniciais = true;
    opcoes.AntesDoFcpItem = true;
    TServiceCriacaoBanco::doCriarBanco({}, opcoes);
    definirDados();

    QList<QLatin1StringView> novas;
    for (const auto& c : TEsquema::Tabela(TB_NFE_ITEM::Tabela).Colunas) {
        if (c.DaAlteracaoFcpItem) {
            novas.append(c.Nome);
        }
    }
    // The same hard stop as above: an empty list would let the loops pass.
    ASSERT_EQ(novas.size(), 5);
    for (const auto& n : novas) {
        EXPECT_FALSE(TServiceGeral(fSessao).IsCampoExisteNaTabela(TB_NFE_ITEM::Tabela, n)) << n.data();
    }
    // REDUCAO_BC_ICMS already exists here, so this shape is past the changes of the previous test
    // but before the FCP columns.
    EXPECT_TRUE(
        TServiceGeral(fSessao).IsCampoExisteNaTabela(TB_NFE_ITEM::Tabela, TB_NFE_ITEM::REDUCAO_BC_ICMS));

    Tdm dm(fSessao);
    dm.doExecutaAtualizacoes();
    for (const auto& n : novas) {
        EXPECT_TRUE(TServiceGeral(fSessao).IsCampoExisteNaTabela(TB_NFE_ITEM::Tabela, n)) << n.data();
    }
    // A second run finds them and changes nothing.
    EXPECT_EQ(mensagemDe([&] { dm.doExecutaAtualizacoes(); }), "<nenhum erro>");
    // The query names all five new columns, so it runs only once each exists. With no item rows,
    // the count is "0".
    EXPECT_EQ(
        doValor("SELECT COUNT(*) FROM TB_NFE_ITEM WHERE FCPST_VBASE + FCPST_ALIQUOTA + FCPST_VIMPOSTO + "
                "P_FCP_UF_DEST + V_FCP_UF_DEST > 0"),
        "0");
}

TEST_P(EsquemaBanco, IndicesAusentesCriadosNaAtualizacao) {
    TServiceCriacaoBanco::doCriarBanco({}, {false, true});
    const std::uint8_t tipo = GetParam().TipoBanco;
    const bool firebird = tipo == TipoBanco::Firebird;
    const QString nfe = TB_NFE::Tabela;
    const QString crescente = QStringLiteral("IX_NFE_EMPRESA_NUMERO");
    const QString descendente = QStringLiteral("IX_NFE_EMPRESA_NUMERO_DESC");
    const auto existe = [&](const QString& aTabela, const QString& aIndice) {
        const iConexaoPtr c = TFactoryConexao::New();
        const bool resposta = TCatalogo::IsIndiceExiste(c, tipo, aTabela, aIndice);
        c->Desconectar();
        return resposta;
    };
    EXPECT_TRUE(existe(nfe, crescente));
    // The descending index exists on Firebird only.
    EXPECT_EQ(existe(nfe, descendente), firebird);
    // Names in any case; an index is looked up on its own table only.
    EXPECT_TRUE(existe(QStringLiteral("tb_nfe"), QStringLiteral("ix_nfe_chave_acesso")));
    // The lookup is confined to the given table, so another table's name does not match.
    EXPECT_FALSE(existe(TB_PESSOA::Tabela, QStringLiteral("IX_NFE_CHAVE_ACESSO")));
    {
        const iConexaoPtr c = TFactoryConexao::New();
        QStringList indices = TCatalogo::doIndicesDaTabela(c, tipo, QStringLiteral("tb_nfe"));
        c->Desconectar();
        for (auto& i : indices) {
            // Uppercasing makes the names compare the same whatever case the catalog returns.
            i = i.toUpper();
        }
        // The indexes behind the foreign keys (Firebird and MariaDB make them,
        // named after the key) are not the schema's.
        indices.removeIf([](const QString& aNome) { return aNome.startsWith(QLatin1String("FK_")); });
        QStringList esperados{QStringLiteral("IX_NFE_EMPRESA_NUMERO"),
                              QStringLiteral("IX_NFE_EMPRESA_SITUACAO"),
                              QStringLiteral("IX_NFE_CHAVE_ACESSO")};
        if (firebird) {
            esperados << descendente;
        }
        for (const auto& e : esperados) {
            EXPECT_TRUE(indices.contains(e)) << e.toStdString() << " em " << indices.join(' ').toStdString();
        }
        // Plus the primary key, whatever the database calls it.
        EXPECT_EQ(indices.size(), esperados.size() + 1) << indices.join(' ').toStdString();
    }

    // A database made before these indexes, already holding invoices.
    const auto apagar = [&](const QString& aIndice) {
        // MariaDB's DROP INDEX needs the table name; the other databases take the index name
        // alone.
        executar(tipo == TipoBanco::MySQL ? QStringLiteral("DROP INDEX %1 ON TB_NFE").arg(aIndice)
                                          : QStringLiteral("DROP INDEX %1").arg(aIndice));
    };
    apagar(crescente);
    if (firebird) {
        apagar(descendente);
    }
    executar("INSERT INTO TB_EMPRESA (RAZAO_SOCIAL) VALUES ('EMPRESA')");
    const int emissor = doValor("SELECT ID_EMPRESA FROM TB_EMPRESA").toInt();
    // Four invoices, numbered 1 to 4, go in before the indexes return, so the update builds them
    // over existing rows.
    for (int numero = 1; numero <= 4; ++numero) {
        executar("INSERT INTO TB_NFE (ID_EMPRESA, SERIE, NUMERO, AMBIENTE) VALUES (:P1, 1, :P2, 'P')",
                 {emissor, numero});
    }
    EXPECT_FALSE(existe(nfe, crescente));
    EXPECT_FALSE(existe(nfe, descendente));

    definirDados();
    Tdm dm(fSessao);
    dm.doExecutaAtualizacoes();
    EXPECT_TRUE(existe(nfe, crescente));
    EXPECT_EQ(existe(nfe, descendente), firebird);
    if (firebird) {
        // The descending index must have RDB$INDEX_TYPE 1.
        EXPECT_EQ(doValor("SELECT RDB$INDEX_TYPE FROM RDB$INDICES WHERE RDB$INDEX_NAME = "
                          "'IX_NFE_EMPRESA_NUMERO_DESC'"),
                  "1");
        // Every index of the table measured over its rows, not only the new
        // ones: those made with the empty table claimed 0 and the optimizer
        // then preferred them to the descending one. Four distinct numbers;
        // one (ID_EMPRESA, SITUACAO) pair.
        const auto estatistica = [](const char* aIndice) {
            // Firebird keeps selectivity as 1 divided by the number of distinct keys. Four numbers
            // give 1/4 = 0.25 for both number indexes and PK_NFE, and one pair gives 1/1 = 1.0.
            return doValor(
                       QStringLiteral("SELECT RDB$STATISTICS FROM RDB$INDICES WHERE RDB$INDEX_NAME = '%1'")
                           .arg(QLatin1String(aIndice)))
                .toDouble();
        };
        EXPECT_DOUBLE_EQ(estatistica("IX_NFE_EMPRESA_NUMERO_DESC"), 0.25);
        EXPECT_DOUBLE_EQ(estatistica("IX_NFE_EMPRESA_NUMERO"), 0.25);
        EXPECT_DOUBLE_EQ(estatistica("PK_NFE"), 0.25);
        EXPECT_DOUBLE_EQ(estatistica("IX_NFE_EMPRESA_SITUACAO"), 1.0);
    }

    // A second start finds every index and creates none (a second CREATE
    // INDEX would fail on the name).
    dm.doExecutaAtualizacoes();
    // After the third run, the indexes must be exactly as before.
    EXPECT_TRUE(existe(nfe, crescente));
    EXPECT_EQ(existe(nfe, descendente), firebird);
}

TEST_P(EsquemaBanco, ChavesEstrangeirasNoBancoNovo) {
    TServiceCriacaoBanco::doCriarBanco({}, {false, true});
    const std::uint8_t tipo = GetParam().TipoBanco;
    int comChaves = 0;
    for (const auto& t : TEsquema::Tabelas()) {
        // Every table's keys in the database must match the schema's. The counter tallies tables
        // with at least one key, and six are expected.
        EXPECT_EQ(chavesNoBanco(tipo, t.Nome), chavesDoEsquema(t)) << t.Nome.data();
        comChaves += t.ChavesEstrangeiras.isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(comChaves, 6);

    // Enforced: an invoice of a customer that does not exist is refused,
    // naming the key where the database names one.
    executar("INSERT INTO TB_EMPRESA (RAZAO_SOCIAL) VALUES ('EMPRESA')");
    const int emissor = doValor("SELECT ID_EMPRESA FROM TB_EMPRESA").toInt();
    try {
        // ID_PESSOA 99 points to no person, so the insert must throw; reaching ADD_FAILURE means
        // the row was stored.
        executar(
            "INSERT INTO TB_NFE (ID_EMPRESA, SERIE, NUMERO, AMBIENTE, ID_PESSOA) VALUES (:P1, 1, 1, 'H', 99)",
            {emissor});
        ADD_FAILURE() << "NF-e de cliente inexistente gravada";
    } catch (const std::exception& e) {
        // SQLite is expected to yield no key name; the other databases must name FK_NFE_PESSOA.
        EXPECT_EQ(doChaveEstrangeiraViolada(tipo, e),
                  tipo == TipoBanco::SQLite ? QString() : QStringLiteral("FK_NFE_PESSOA"))
            << doMensagemDe(e).toStdString();
    }
    // The refused insert left no row behind.
    EXPECT_EQ(doContar("SELECT NUMERO FROM TB_NFE"), 0);
    // Without a customer it goes in.
    executar("INSERT INTO TB_NFE (ID_EMPRESA, SERIE, NUMERO, AMBIENTE) VALUES (:P1, 1, 1, 'H')", {emissor});
    EXPECT_EQ(doContar("SELECT NUMERO FROM TB_NFE"), 1);
}

// A database made before the keys: the start-up adds them, leaving out (and
// logging) the one existing rows break, and adds that one once the rows are
// corrected.
TEST_P(EsquemaBanco, ChavesEstrangeirasCriadasNaAtualizacao) {
    TServiceCriacaoBanco::doCriarBanco({}, {true, true});
    const std::uint8_t tipo = GetParam().TipoBanco;
    for (const auto& t : TEsquema::Tabelas()) {
        // A hard stop: if keys already existed, the update would have nothing to add.
        ASSERT_EQ(chavesNoBanco(tipo, t.Nome), QStringList{}) << t.Nome.data();
    }
    executar("INSERT INTO TB_EMPRESA (RAZAO_SOCIAL) VALUES ('EMPRESA')");
    const int emissor = doValor("SELECT ID_EMPRESA FROM TB_EMPRESA").toInt();
    executar("INSERT INTO TB_PESSOA (ID_PESSOA, ID_EMPRESA, NOME) VALUES (1, :P1, 'CLIENTE')", {emissor});
    executar("INSERT INTO TB_PRODUTO (ID_PRODUTO, ID_EMPRESA, DESCRICAO) VALUES (10, :P1, 'PRODUTO')",
             {emissor});
    const QString xml = QStringLiteral("<NFe>") + QString(50000, QLatin1Char('x')) + QStringLiteral("</NFe>");
    // Invoice 1 points to the existing person 1 and carries 50000 x's, which are checked after the
    // update. Invoice 2 below points to a missing person.
    executar("INSERT INTO TB_NFE (ID_EMPRESA, SERIE, NUMERO, AMBIENTE, ID_PESSOA, XML) "
             "VALUES (:P1, 1, 1, 'H', 1, :P2)",
             {emissor, xml});
    // The invoice of a customer deleted long ago.
    executar(
        "INSERT INTO TB_NFE (ID_EMPRESA, SERIE, NUMERO, AMBIENTE, ID_PESSOA) VALUES (:P1, 1, 2, 'H', 99)",
        {emissor});
    executar("INSERT INTO TB_NFE_ITEM (ID_EMPRESA, SERIE, NUMERO, AMBIENTE, ITEM, ID_PRODUTO) "
             "VALUES (:P1, 1, 1, 'H', 1, 10)",
             {emissor});
    definirDados();
    Tdm dm(fSessao);
    dm.doExecutaAtualizacoes();

    const TTabelaEsquema& nfe = TEsquema::Tabela(TB_NFE::Tabela);
    for (const auto& t : TEsquema::Tabelas()) {
        QStringList esperadas = chavesDoEsquema(t);
        // Only FK_NFE_PESSOA is missing from the expected keys, because invoice 2 breaks it.
        if (&t == &nfe) {
            esperadas.removeOne(QStringLiteral("FK_NFE_PESSOA"));
        }
        EXPECT_EQ(chavesNoBanco(tipo, t.Nome), esperadas) << t.Nome.data();
    }
    // The log is read again on each call, since every update run may append to the file.
    const auto log = [this] {
        return QString::fromUtf8(fPasta.Ler(
            QStringLiteral("Log/%1/%2").arg(Tdm::PastaLogAtualizacao, Tdm::ArquivoLogAtualizacao)));
    };
    EXPECT_TRUE(log().contains("Chave estrangeira FK_NFE_PESSOA não criada: 1 registro(s) de TB_NFE apontam "
                               "para um registro de TB_PESSOA que não existe (ID_PESSOA)."))
        << log().toStdString();
    EXPECT_TRUE(log().contains("Chave estrangeira FK_NFE_ITEM_NFE criada em TB_NFE_ITEM."))
        << log().toStdString();
    // Every row is still there (SQLite copied the tables), with the indexes.
    EXPECT_EQ(doContar("SELECT NUMERO FROM TB_NFE"), 2);
    // Comparing the full XML shows the long text survived the update.
    EXPECT_EQ(doValor("SELECT XML FROM TB_NFE WHERE NUMERO = 1"), xml);
    EXPECT_EQ(doValor("SELECT ID_PRODUTO FROM TB_NFE_ITEM"), "10");
    {
        const iConexaoPtr c = TFactoryConexao::New();
        EXPECT_TRUE(
            TCatalogo::IsIndiceExiste(c, tipo, TB_NFE::Tabela, QStringLiteral("IX_NFE_CHAVE_ACESSO")));
        EXPECT_TRUE(
            TCatalogo::IsIndiceExiste(c, tipo, TB_NFE_ITEM::Tabela, QStringLiteral("IX_NFE_ITEM_PRODUTO")));
        c->Desconectar();
    }
    // The keys hold: a product on an invoice stays.
    EXPECT_FALSE(mensagemDe([] {
                     // Product 10 is used by the invoice item, so the delete must be refused and
                     // the product must remain.
                     executar("DELETE FROM TB_PRODUTO WHERE ID_PRODUTO = 10");
                 }).contains("<nenhum erro>"));
    EXPECT_EQ(doContar("SELECT ID_PRODUTO FROM TB_PRODUTO"), 1);

    // Corrected, the next start makes the key; the one after finds nothing to do.
    executar("UPDATE TB_NFE SET ID_PESSOA = NULL WHERE ID_PESSOA = 99");
    dm.doExecutaAtualizacoes();
    EXPECT_EQ(chavesNoBanco(tipo, TB_NFE::Tabela), chavesDoEsquema(nfe));
    EXPECT_TRUE(log().contains("Chave estrangeira FK_NFE_PESSOA criada em TB_NFE.")) << log().toStdString();
    // This snapshot is taken so the third run can be shown to append nothing.
    const QString antes = log();
    dm.doExecutaAtualizacoes();
    EXPECT_EQ(log(), antes);
    // Person 1 is used by invoice 1, so the refused delete shows the new key is enforced.
    EXPECT_FALSE(
        mensagemDe([] { executar("DELETE FROM TB_PESSOA WHERE ID_PESSOA = 1"); }).contains("<nenhum erro>"));
}

TEST_P(EsquemaBanco, LogDeAtualizacao) {
    TServiceCriacaoBanco::doCriarBanco({}, {false, true});
    // The table is dropped so doCriaTabelaLog can be checked on a database that lacks it.
    executar("DROP TABLE TB_LOG_VERSAO");
    definirDados();

    EXPECT_FALSE(TServiceLogAtualizacao(fSessao).IsTabelaExiste("TB_LOG_VERSAO"));
    TServiceLogAtualizacao(fSessao).doCriaTabelaLog();
    EXPECT_TRUE(TServiceLogAtualizacao(fSessao).IsTabelaExiste("TB_LOG_VERSAO"));
    // The table lookup ignores case.
    EXPECT_TRUE(TServiceLogAtualizacao(fSessao).IsTabelaExiste("tb_log_versao"));
    EXPECT_FALSE(TServiceLogAtualizacao(fSessao).IsTabelaExiste("TB_NAO_EXISTE"));

    // An empty version is not found.
    EXPECT_FALSE(TServiceLogAtualizacao(fSessao).IsVersaoExiste(""));
    EXPECT_FALSE(TServiceLogAtualizacao(fSessao).IsVersaoExiste("3.0.1.2"));
    TServiceLogAtualizacao(fSessao).doInsert("3.0.1.2");
    // The version is a bound value: a quote in it is data, not SQL.
    TServiceLogAtualizacao(fSessao).doInsert("3.0.1.3'); DELETE FROM TB_LOG_VERSAO; --");
    EXPECT_TRUE(TServiceLogAtualizacao(fSessao).IsVersaoExiste("3.0.1.2"));
    EXPECT_TRUE(TServiceLogAtualizacao(fSessao).IsVersaoExiste("3.0.1.3'); DELETE FROM TB_LOG_VERSAO; --"));
    EXPECT_FALSE(TServiceLogAtualizacao(fSessao).IsVersaoExiste("3.0.1"));
    // Exactly two rows remain, both with their dates filled. So the quoted version was stored as
    // one row and deleted nothing.
    EXPECT_EQ(doContar("SELECT VERSAO FROM TB_LOG_VERSAO WHERE DATA_LANCAMENTO IS NOT NULL AND "
                       "DATA_ATUALIZACAO IS NOT NULL"),
              2);
}

// Databases where a foreign object can make the creation fail halfway: an
// index name taken by another table's index (Firebird) or by a table
// (PostgreSQL, SQLite, where both share one namespace).
class CriacaoInterrompida : public EsquemaBanco {};

TEST_P(CriacaoInterrompida, DesfazOQueCriou) {
    // File databases need their file before executar can connect; server databases exist already.
    fBanco->doCriarVazio();
    QString estranha = QStringLiteral("IX_CIDADE_DESCRICAO");
    // On Firebird, a foreign table owns an index named PK_NFE. Elsewhere, a table takes the name
    // IX_CIDADE_DESCRICAO, which the creation wants for an index.
    if (GetParam().TipoBanco == TipoBanco::Firebird) {
        estranha = QStringLiteral("T_ESTRANHA");
        executar("CREATE TABLE T_ESTRANHA (X INTEGER)");
        executar("CREATE INDEX PK_NFE ON T_ESTRANHA (X)");
    } else {
        executar("CREATE TABLE IX_CIDADE_DESCRICAO (X INTEGER)");
    }

    const QString erro = mensagemDe([] { TServiceCriacaoBanco::doCriarBanco(); });
    EXPECT_TRUE(erro.startsWith("Erro [CRIAR BANCO DE DADOS]: ")) << erro.toStdString();
    const iConexaoPtr c = TFactoryConexao::New();
    // No schema table may remain after the failure, while the foreign table must still exist.
    EXPECT_EQ(TCatalogo::doTabelasDoEsquemaExistentes(c, GetParam().TipoBanco), QStringList{});
    EXPECT_TRUE(TCatalogo::IsTabelaExiste(c, GetParam().TipoBanco, estranha));
    c->Desconectar();
}

INSTANTIATE_TEST_SUITE_P(Bancos, EsquemaBanco, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);
// MariaDB is left out of this suite's list.
INSTANTIATE_TEST_SUITE_P(Bancos, CriacaoInterrompida,
                         ::testing::Values(kFirebirdEmbarcado, kFirebirdServidor, kPostgreSQL, kSQLite),
                         kNomeBancoTeste);

} // namespace
