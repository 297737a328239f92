#include "registers/ServiceCadastro.h"
#include "core/Erro.h"
#include "data/ErroChaveDuplicada.h"
#include "data/ErroChaveEstrangeira.h"
#include "data/ServiceGeral.h"
#include "registers/CadastrosBasicos.h"
#include "registers/ServiceEmissor.h"
#include "registers/ServiceTransportadora.h"
#include "support/BancoEsquemaTeste.h"
#include "support/MensagemErro.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

TEST(ErroChaveDuplicada, ReconheceOTextoDeCadaBanco) {
    struct TCaso {
        std::uint8_t Banco;
        const char* Mensagem;
        bool Duplicada;
    };
    const TCaso casos[] = {
        {TipoBanco::Firebird,
         "Erro [EXECUTAR SQL]: violation of PRIMARY or UNIQUE KEY constraint \"PK_TB_CFOP\" on table "
         "\"TB_CFOP\" Problematic key value is (\"CFOP\" = 5102)",
         true},
        {TipoBanco::Firebird,
         "attempt to store duplicate value (visible to active transactions) in unique index", true},
        {TipoBanco::Firebird, "violation of FOREIGN KEY constraint \"FK_NFE_EMPRESA\" on table \"TB_NFE\"",
         false},
        {TipoBanco::PostgreSQL,
         "ERRO:  duplicar valor da chave viola a restrição de unicidade \"tb_cfop_pkey\"\n(23505)", true},
        {TipoBanco::PostgreSQL, "ERROR:  insert or update on table \"tb_nfe\" violates foreign key (23503)",
         false},
        {TipoBanco::MySQL, "Duplicate entry '5102' for key 'PRIMARY'", true},
        {TipoBanco::MySQL, "Cannot add or update a child row: a foreign key constraint fails", false},
        {TipoBanco::SQLite, "UNIQUE constraint failed: TB_CFOP.CFOP Unable to fetch row", true},
        {TipoBanco::SQLite, "NOT NULL constraint failed: TB_CFOP.DESCRICAO", false},
        {TipoBanco::SQLServer,
         "Violation of PRIMARY KEY constraint 'PK_TB_CFOP'. Cannot insert duplicate key", true},
        // Each database by its own text only.
        {TipoBanco::PostgreSQL, "UNIQUE constraint failed: TB_CFOP.CFOP", false},
    };
    for (const TCaso& caso : casos) {
        EXPECT_EQ(IsErroChaveDuplicada(caso.Banco, QString::fromUtf8(caso.Mensagem)), caso.Duplicada)
            << caso.Mensagem;
    }
}

TEST(ErroChaveEstrangeira, ReconheceOCodigoOuOTextoDeCadaBanco) {
    struct TCaso {
        std::uint8_t Banco;
        const char* Codigo;
        const char* Mensagem;
        // The key named; "" a refusal without a name; nullptr no refusal at all.
        const char* Restricao;
    };
    const TCaso casos[] = {
        {TipoBanco::Firebird, "-530",
         "violation of FOREIGN KEY constraint \"FK_NFE_PESSOA\" on table \"TB_NFE\" - Foreign key references "
         "are present for the record",
         "FK_NFE_PESSOA"},
        // The text alone, through the prefix of the step that failed.
        {TipoBanco::Firebird, "",
         "Erro [EXECUTAR SQL]: violation of FOREIGN KEY constraint \"FK_NFE_EMPRESA\" on table \"TB_NFE\"",
         "FK_NFE_EMPRESA"},
        {TipoBanco::Firebird, "-803", "violation of PRIMARY or UNIQUE KEY constraint \"PK_CFOP\"", nullptr},
        // A server answering in Portuguese: the state code decides.
        {TipoBanco::PostgreSQL, "23503",
         "ERRO:  atualização ou exclusão em tabela \"tb_pessoa\" viola restrição de chave estrangeira "
         "\"fk_nfe_pessoa\" em \"tb_nfe\"",
         "FK_NFE_PESSOA"},
        // A key the program did not make: refused, but by no key of the schema.
        {TipoBanco::PostgreSQL, "",
         "ERROR:  update or delete on table \"tb_pessoa\" violates foreign key constraint "
         "\"tb_nfe_id_pessoa_fkey\" on table \"tb_nfe\"\n(23503)",
         ""},
        {TipoBanco::PostgreSQL, "23505", "duplicate key value violates unique constraint \"pk_cfop\"",
         nullptr},
        {TipoBanco::MySQL, "1451",
         "Cannot delete or update a parent row: a foreign key constraint fails (`kardo`.`TB_NFE`, CONSTRAINT "
         "`FK_NFE_TRANSPORTADORA` FOREIGN KEY (`ID_TRANSPORTADORA`) REFERENCES `TB_TRANSPORTADORA` "
         "(`ID_TRANSPORTADORA`))",
         "FK_NFE_TRANSPORTADORA"},
        {TipoBanco::MySQL, "1062", "Duplicate entry '1' for key 'PRIMARY'", nullptr},
        {TipoBanco::SQLite, "19", "FOREIGN KEY constraint failed Unable to fetch row", ""},
        {TipoBanco::SQLite, "787", "", ""},
        {TipoBanco::SQLite, "19", "UNIQUE constraint failed: TB_CFOP.CFOP", nullptr},
        {TipoBanco::SQLServer, "547",
         "The DELETE statement conflicted with the REFERENCE constraint \"FK_NFE_NATOPERACAO\". The conflict "
         "occurred in database \"kardo\", table \"dbo.TB_NFE\", column 'ID_NATOPERACAO'.",
         "FK_NFE_NATOPERACAO"},
        // 547 also reports CHECK constraints.
        {TipoBanco::SQLServer, "547", "The INSERT statement conflicted with the CHECK constraint \"CK_X\".",
         nullptr},
        // Each database by its own codes and text only.
        {TipoBanco::MySQL, "19", "FOREIGN KEY constraint failed", nullptr},
        {TipoBanco::SQLite, "23503", "", nullptr},
    };
    for (const TCaso& caso : casos) {
        const std::optional<QString> restricao = doChaveEstrangeiraViolada(
            caso.Banco, QString::fromLatin1(caso.Codigo), QString::fromUtf8(caso.Mensagem));
        ASSERT_EQ(restricao.has_value(), caso.Restricao != nullptr) << caso.Mensagem;
        if (restricao) {
            EXPECT_EQ(*restricao, QString::fromLatin1(caso.Restricao)) << caso.Mensagem;
        }
    }

    // The code travels with the failure through the step prefixes.
    try {
        doRelancarComPrefixo(QStringLiteral("Erro [EXECUTAR SQL]: "),
                             EKardoException(QStringLiteral("recusado"), QStringLiteral("1451")));
    } catch (const std::exception& e) {
        EXPECT_EQ(doCodigoBancoDe(e), "1451");
        EXPECT_EQ(doChaveEstrangeiraViolada(TipoBanco::MySQL, e), QString());
    }
    EXPECT_EQ(doCodigoBancoDe(std::runtime_error("x")), "");
}

// A database of its own with every table on each live database, the
// register services on its session.
class ServicoCadastro : public TTesteBancoEsquema {
protected:
    void exec(const QString& aSql) const { TServiceGeral(fSessao).doExecSQL(aSql); }

    void naturezas(const QStringList& aLinhas) const {
        exec(QStringLiteral("DELETE FROM TB_NATOPERACAO"));
        for (const QString& linha : aLinhas) {
            exec(QStringLiteral("INSERT INTO TB_NATOPERACAO (ID_NATOPERACAO, DESCRICAO) VALUES (%1)")
                     .arg(linha));
        }
    }

    static QStringList valores(TRecordSet& aCDS, const char* aCampo) {
        QStringList r;
        for (aCDS.First(); !aCDS.Eof(); aCDS.Next()) {
            r.append(aCDS.FieldByName(QString::fromLatin1(aCampo)).AsString());
        }
        return r;
    }

    // A new row on the register's structure, as the consult screen appends it.
    static void novaLinha(const TServiceCadastro& aServico, TRecordSet& aRegistro,
                          const std::function<void(TRecordSet&)>& aValores) {
        aServico.doConsultar(QString(), aRegistro);
        aRegistro.Append();
        aValores(aRegistro);
    }

    static std::function<void(TRecordSet&)> descricao(const QString& aTexto) {
        return [aTexto](TRecordSet& aRegistro) { aRegistro.FieldByName("DESCRICAO").DefinirValor(aTexto); };
    }
};

TEST_P(ServicoCadastro, BuscaPorDescritor) {
    if (!fPronto) {
        return;
    }
    naturezas({"1, 'VENDA A PRAZO'", "2, 'VENDA A VISTA'", "3, 'DEVOLUCAO DE VENDA'", "10, 'COMPRA'",
               "4, 'O''BRIEN'"});
    const TDescritorCadastro naturezaOperacao = TCadastrosBasicos::NaturezaOperacao();
    TDescritorCadastro codigoOuInicio = naturezaOperacao;
    codigoOuInicio.Busca = {{QStringLiteral("ID_NATOPERACAO"), TComparacaoBusca::IgualInteiro},
                            {QStringLiteral("DESCRICAO"), TComparacaoBusca::ComecaCom}};
    codigoOuInicio.Ordem = QStringLiteral("ID_NATOPERACAO");
    codigoOuInicio.Limite = 2;
    TDescritorCadastro cincoLetras = naturezaOperacao;
    cincoLetras.Busca = {{QStringLiteral("DESCRICAO"), TComparacaoBusca::Contem, 5}};
    // Fixed conditions, bound as integer or text, kept with any text.
    TDescritorCadastro soDois = naturezaOperacao;
    soDois.Filtros = {{QStringLiteral("ID_NATOPERACAO"), 2}};
    TDescritorCadastro soObrien = naturezaOperacao;
    soObrien.Filtros = {{QStringLiteral("DESCRICAO"), QStringLiteral("O'BRIEN")}};

    struct TCaso {
        const TDescritorCadastro* Descritor;
        const char* Termo;
        QStringList Chaves;
    };
    const TCaso casos[] = {
        // Contains, ordered by the description; an empty text brings every row.
        {&naturezaOperacao, "", {"10", "3", "4", "1", "2"}},
        {&naturezaOperacao, "VENDA", {"3", "1", "2"}},
        // Quotes are data, never SQL.
        {&naturezaOperacao, "O'BRIEN", {"4"}},
        {&naturezaOperacao, "' OR 1=1 --", {}},
        // Starts with, or the code as an integer; at most two rows, by code.
        {&codigoOuInicio, "VENDA", {"1", "2"}},
        {&codigoOuInicio, "10", {"10"}},
        {&codigoOuInicio, " 1 ", {"1"}},
        {&codigoOuInicio, "A1", {}},
        {&codigoOuInicio, "", {"1", "2"}},
        // Only the first five characters of the text.
        {&cincoLetras, "VENDAXYZ", {"3", "1", "2"}},
        {&soDois, "", {"2"}},
        {&soDois, "VENDA", {"2"}},
        {&soDois, "COMPRA", {}},
        {&soObrien, "", {"4"}},
        {&soObrien, "VENDA", {}},
    };
    for (const TCaso& caso : casos) {
        TRecordSet rs;
        TServiceCadastro(fSessao, *caso.Descritor).doConsultar(QString::fromUtf8(caso.Termo), rs);
        EXPECT_EQ(valores(rs, "ID_NATOPERACAO"), caso.Chaves) << caso.Termo;
        EXPECT_EQ(rs.FieldByName("ID_NATOPERACAO").Marca(), TMarcaEscrita::Chave);
    }
    // A text as long as the column: the pattern ("%" around it) is longer than
    // the column and is still searched, on every database.
    TRecordSet longo;
    TServiceCadastro(fSessao, naturezaOperacao).doConsultar(QString(100, QLatin1Char('A')), longo);
    EXPECT_EQ(longo.RecordCount(), 0);
}

TEST_P(ServicoCadastro, GravarInsereComAChaveDaRegraEAtualizaSoOQueMudou) {
    if (!fPronto) {
        return;
    }
    // Highest + 1, written into the row, which stays new.
    naturezas({});
    const TServiceCadastro naturezas(fSessao, TCadastrosBasicos::NaturezaOperacao());
    TRecordSet registro;
    novaLinha(naturezas, registro, descricao(QStringLiteral("VENDA")));
    EXPECT_TRUE(naturezas.doGravar(registro));
    EXPECT_EQ(registro.FieldByName("ID_NATOPERACAO").AsInteger(), 1);
    EXPECT_EQ(registro.Estado(), TEstadoRecordSet::Insercao);
    novaLinha(naturezas, registro, descricao(QStringLiteral("COMPRA")));
    EXPECT_TRUE(naturezas.doGravar(registro));
    EXPECT_EQ(doValor("SELECT DESCRICAO FROM TB_NATOPERACAO WHERE ID_NATOPERACAO = 2"), "COMPRA");

    // Typed key: an existing one is named; the row stays new, and the next
    // try with another key goes in.
    const TServiceCadastro unidades(fSessao, TCadastrosBasicos::UnidadeMedida());
    novaLinha(unidades, registro, [](TRecordSet& aRegistro) {
        aRegistro.FieldByName("ID_UNIDADE").DefinirValor(QStringLiteral("KG"));
        aRegistro.FieldByName("UNIDADE").DefinirValor(QStringLiteral("OUTRO QUILO"));
    });
    EXPECT_EQ(mensagemDe([&] { unidades.doGravar(registro); }), "Já existe um registro com SIGLA \"KG\" !");
    EXPECT_EQ(registro.Estado(), TEstadoRecordSet::Insercao);
    registro.FieldByName("ID_UNIDADE").DefinirValor(QStringLiteral("KGX"));
    EXPECT_TRUE(unidades.doGravar(registro));
    EXPECT_EQ(doValor("SELECT UNIDADE FROM TB_UNIDADE WHERE ID_UNIDADE = 'KGX'"), "OUTRO QUILO");
    EXPECT_NE(doValor("SELECT UNIDADE FROM TB_UNIDADE WHERE ID_UNIDADE = 'KG'"), "OUTRO QUILO");

    // Update: the changed columns only, the always-written ones with them,
    // nothing at all when nothing changed.
    exec(QStringLiteral("DELETE FROM TB_MENSAGEM_ADICIONAL"));
    exec(QStringLiteral("INSERT INTO TB_MENSAGEM_ADICIONAL (ID_MENSAGEM, DESCRICAO, MENSAGEM_PADRAO) "
                        "VALUES (7, 'OBS', 0)"));
    const TServiceCadastro mensagens(fSessao, TCadastrosBasicos::MensagemRodape());
    mensagens.doConsultar(QString(), registro);
    // Changed behind the row's back: only a real change writes, and then the
    // always-written message too.
    exec(QStringLiteral("UPDATE TB_MENSAGEM_ADICIONAL SET DESCRICAO = 'OUTRA'"));
    registro.Edit();
    EXPECT_FALSE(mensagens.doGravar(registro));
    EXPECT_EQ(doValor("SELECT DESCRICAO FROM TB_MENSAGEM_ADICIONAL"), "OUTRA");
    registro.Edit();
    registro.FieldByName("MENSAGEM_PADRAO").DefinirValor(1);
    EXPECT_TRUE(mensagens.doGravar(registro));
    EXPECT_EQ(
        doValor("SELECT DESCRICAO FROM TB_MENSAGEM_ADICIONAL WHERE ID_MENSAGEM = 7 AND MENSAGEM_PADRAO = 1"),
        "OBS");

    // An integer key identifies the row to update and to delete.
    exec(QStringLiteral("UPDATE TB_NATOPERACAO SET DESCRICAO = 'VENDA A VISTA' WHERE ID_NATOPERACAO = 1"));
    naturezas.doConsultar(QStringLiteral("COMPRA"), registro);
    registro.Edit();
    registro.FieldByName("DESCRICAO").DefinirValor(QStringLiteral("COMPRA NOVA"));
    EXPECT_TRUE(naturezas.doGravar(registro));
    naturezas.doConsultar(QString(), registro);
    EXPECT_EQ(valores(registro, "DESCRICAO"), QStringList({"COMPRA NOVA", "VENDA A VISTA"}));
    naturezas.doExcluir(2);
    naturezas.doConsultar(QString(), registro);
    EXPECT_EQ(valores(registro, "ID_NATOPERACAO"), QStringList({"1"}));
}

// Two stations read the same highest key; the first INSERT takes it and the
// second one's save goes on with the next key. The other station's save is
// put exactly between the second one's read of the highest key and its INSERT.
TEST_P(ServicoCadastro, DuasEstacoesGravamComAMesmaMaiorChave) {
    if (!fPronto) {
        return;
    }
    naturezas({"5, 'EXISTENTE'"});
    const TServiceCadastro estacao1(fSessao, TCadastrosBasicos::NaturezaOperacao());
    const TSessaoBancoPtr sessao2 = TSessaoBanco::New();
    TServiceCadastro estacao2(sessao2, TCadastrosBasicos::NaturezaOperacao());
    std::vector<qlonglong> chavesTentadas;
    estacao2.DefinirAntesDeInserir([&](qlonglong aChave) {
        chavesTentadas.push_back(aChave);
        if (chavesTentadas.size() == 1) {
            TRecordSet outra;
            novaLinha(estacao1, outra, descricao(QStringLiteral("DA ESTACAO 1")));
            ASSERT_TRUE(estacao1.doGravar(outra));
            EXPECT_EQ(outra.FieldByName("ID_NATOPERACAO").AsInteger(), aChave);
        }
    });
    TRecordSet registro;
    novaLinha(estacao2, registro, descricao(QStringLiteral("DA ESTACAO 2")));
    EXPECT_TRUE(estacao2.doGravar(registro));
    EXPECT_EQ(chavesTentadas, (std::vector<qlonglong>{6, 7}));
    EXPECT_EQ(registro.FieldByName("ID_NATOPERACAO").AsInteger(), 7);
    TRecordSet todas;
    estacao1.doConsultar(QString(), todas);
    EXPECT_EQ(valores(todas, "ID_NATOPERACAO"), QStringList({"6", "7", "5"}));
    EXPECT_EQ(valores(todas, "DESCRICAO"), QStringList({"DA ESTACAO 1", "DA ESTACAO 2", "EXISTENTE"}));

    // Another station taking every next key: a few tries, then a message,
    // and nothing of this station's written.
    chavesTentadas.clear();
    estacao2.DefinirAntesDeInserir([&](qlonglong aChave) {
        chavesTentadas.push_back(aChave);
        TRecordSet outra;
        novaLinha(estacao1, outra, descricao(QStringLiteral("OUTRA")));
        estacao1.doGravar(outra);
    });
    novaLinha(estacao2, registro, descricao(QStringLiteral("NUNCA")));
    EXPECT_EQ(mensagemDe([&] { estacao2.doGravar(registro); }),
              "Não foi possível gravar: outras estações ocuparam os próximos 5 códigos ao mesmo tempo. Tente "
              "novamente.");
    EXPECT_EQ(chavesTentadas, (std::vector<qlonglong>{8, 9, 10, 11, 12}));
    EXPECT_EQ(doContar("SELECT ID_NATOPERACAO FROM TB_NATOPERACAO WHERE DESCRICAO = 'NUNCA'"), 0);
    EXPECT_EQ(doContar("SELECT ID_NATOPERACAO FROM TB_NATOPERACAO WHERE DESCRICAO = 'OUTRA'"), 5);
}

// A register row still referenced is refused with the message naming what
// uses it and nothing goes; the register's unused row is deleted.
TEST_P(ServicoCadastro, ExcluirRegistroEmUsoRecusaComOMotivo) {
    if (!fPronto) {
        return;
    }
    // Issuer 1 has everything below; 2 only an invoice, 3 only a voided
    // range, 4 only a customer, 5 nothing.
    QList<qlonglong> emissores{0};
    for (int i = 1; i <= 5; ++i) {
        exec(QStringLiteral("INSERT INTO TB_EMPRESA (RAZAO_SOCIAL) VALUES ('EMISSOR %1')").arg(i));
        emissores << doValor(
                         QStringLiteral("SELECT ID_EMPRESA FROM TB_EMPRESA WHERE RAZAO_SOCIAL = 'EMISSOR %1'")
                             .arg(i))
                         .toLongLong();
    }
    naturezas({"1, 'USADA'", "2, 'LIVRE'"});
    const auto cliente = [&](int aId, int aEmissor) {
        exec(QStringLiteral("INSERT INTO TB_PESSOA (ID_PESSOA, ID_EMPRESA, NOME) VALUES (%1, %2, 'CLIENTE')")
                 .arg(aId)
                 .arg(emissores.at(aEmissor)));
    };
    cliente(1, 1);
    cliente(2, 1);
    cliente(3, 4);
    for (const int id : {1, 2}) {
        exec(QStringLiteral(
                 "INSERT INTO TB_PRODUTO (ID_PRODUTO, ID_EMPRESA, DESCRICAO) VALUES (%1, %2, 'PRODUTO')")
                 .arg(id + 9)
                 .arg(emissores.at(1)));
        exec(
            QStringLiteral("INSERT INTO TB_TRANSPORTADORA (ID_TRANSPORTADORA, RAZAO_SOCIAL) VALUES (%1, 'T')")
                .arg(id));
    }
    exec(QStringLiteral("INSERT INTO TB_NFE (ID_EMPRESA, SERIE, NUMERO, AMBIENTE, ID_PESSOA, ID_NATOPERACAO, "
                        "ID_TRANSPORTADORA) VALUES (%1, 1, 1, 'H', 1, 1, 1)")
             .arg(emissores.at(1)));
    exec(QStringLiteral(
             "INSERT INTO TB_NFE_ITEM (ID_EMPRESA, SERIE, NUMERO, AMBIENTE, ITEM, ID_PRODUTO, CFOP, UND) "
             "VALUES (%1, 1, 1, 'H', 1, 10, '5102', 'UN')")
             .arg(emissores.at(1)));
    exec(QStringLiteral("INSERT INTO TB_NFE (ID_EMPRESA, SERIE, NUMERO, AMBIENTE) VALUES (%1, 1, 1, 'H')")
             .arg(emissores.at(2)));
    exec(QStringLiteral("INSERT INTO TB_NFE_INUTILIZACAO (ID_EMPRESA, AMBIENTE, SERIE, ANO, NUM_INICIAL, "
                        "NUM_FINAL) VALUES (%1, 'H', 1, 2025, 5, 9)")
             .arg(emissores.at(3)));

    TDescritorCadastro clientes;
    clientes.Tabela = QStringLiteral("TB_PESSOA");
    clientes.CampoChave = QStringLiteral("ID_PESSOA");
    TDescritorCadastro produtos;
    produtos.Tabela = QStringLiteral("TB_PRODUTO");
    produtos.CampoChave = QStringLiteral("ID_PRODUTO");
    const auto cadastro = [this](const TDescritorCadastro& aDescritor) {
        return std::make_shared<TServiceCadastro>(fSessao, aDescritor);
    };
    struct TCaso {
        TServiceCadastroPtr Servico;
        qlonglong EmUso;
        const char* Mensagem;
        qlonglong Livre; // 0: none
    };
    const TCaso casos[] = {
        {cadastro(clientes), 1, "Este cliente possui NF-e e não pode ser excluído.", 2},
        {cadastro(produtos), 10, "Este produto possui NF-e e não pode ser excluído.", 11},
        {std::make_shared<TServiceTransportadora>(fSessao), 1,
         "Esta transportadora possui NF-e e não pode ser excluída.", 2},
        {cadastro(TCadastrosBasicos::NaturezaOperacao()), 1,
         "Esta natureza de operação possui NF-e e não pode ser excluída.", 2},
        {std::make_shared<TServiceEmissor>(fSessao), emissores.at(2),
         "Este emissor possui NF-e e não pode ser excluído.", 0},
        {std::make_shared<TServiceEmissor>(fSessao), emissores.at(3),
         "Este emissor possui numerações inutilizadas e não pode ser excluído.", 0},
        {std::make_shared<TServiceEmissor>(fSessao), emissores.at(4),
         "Este emissor possui clientes e não pode ser excluído.", emissores.at(5)},
    };
    for (const TCaso& caso : casos) {
        const TDescritorCadastro& d = caso.Servico->Descritor();
        const auto linhas = [&](qlonglong aChave) {
            return doContar(
                QStringLiteral("SELECT %1 FROM %2 WHERE %1 = %3").arg(d.CampoChave, d.Tabela).arg(aChave));
        };
        EXPECT_EQ(mensagemDe([&] { caso.Servico->doExcluir(caso.EmUso); }), QString::fromUtf8(caso.Mensagem))
            << d.Tabela.toStdString();
        EXPECT_EQ(linhas(caso.EmUso), 1) << d.Tabela.toStdString();
        if (caso.Livre != 0) {
            caso.Servico->doExcluir(caso.Livre);
            EXPECT_EQ(linhas(caso.Livre), 0) << d.Tabela.toStdString();
        }
    }

    // Found by the database's error code alone, whatever language it answers in.
    try {
        exec(QStringLiteral("DELETE FROM TB_PESSOA WHERE ID_PESSOA = 1"));
        ADD_FAILURE() << "cliente em uso excluído";
    } catch (const std::exception& e) {
        EXPECT_TRUE(doChaveEstrangeiraViolada(GetParam().TipoBanco, doCodigoBancoDe(e), QString()))
            << doCodigoBancoDe(e).toStdString() << " " << doMensagemDe(e).toStdString();
    }

    // Codes have no key: the item keeps its CFOP and unit as text.
    TServiceCadastro(fSessao, TCadastrosBasicos::Cfop()).doExcluir(5102);
    TServiceCadastro(fSessao, TCadastrosBasicos::UnidadeMedida()).doExcluir(QStringLiteral("UN"));
    EXPECT_EQ(doValor("SELECT CFOP FROM TB_NFE_ITEM"), "5102");
    EXPECT_EQ(doValor("SELECT UND FROM TB_NFE_ITEM"), "UN");

    // An invoice takes its items with it; then its customer and product are free.
    exec(QStringLiteral("DELETE FROM TB_NFE WHERE ID_EMPRESA = %1").arg(emissores.at(1)));
    EXPECT_EQ(doContar("SELECT ITEM FROM TB_NFE_ITEM"), 0);
    cadastro(clientes)->doExcluir(1);
    cadastro(produtos)->doExcluir(10);
    EXPECT_EQ(
        doContar("SELECT ID_PESSOA FROM TB_PESSOA WHERE ID_EMPRESA = " + QString::number(emissores.at(1))),
        0);
    EXPECT_EQ(doContar("SELECT ID_PRODUTO FROM TB_PRODUTO"), 0);
}

INSTANTIATE_TEST_SUITE_P(Bancos, ServicoCadastro, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

} // namespace
