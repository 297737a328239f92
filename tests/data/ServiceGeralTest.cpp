#include "data/ServiceGeral.h"
#include "support/Apoio.h"
#include "support/BancosTeste.h"
#include "data/ConexaoQtSql.h"
#include "data/DataModuleDados.h"
#include "data/DatasetFactory.h"
#include "data/DatasetQtSql.h"
#include "data/Dialeto.h"
#include "core/Erro.h"
#include "data/HelperDataSet.h"
#include "support/MensagemErro.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(DataModuleDados, InstanciaAtualDefinidaPelaRaiz) {
    TdmDados::Definir(nullptr);
    EXPECT_TRUE(mensagemDe([] { TdmDados::Atual(); }).contains("TdmDados) não inicializado"));
    // Services need it too.
    EXPECT_TRUE(mensagemDe([] { TServiceGeral::doExecSQL("DELETE FROM T"); }).contains("não inicializado"));

    const iConexaoPtr conexao = TConexaoQtSql::New(TipoBanco::SQLite);
    TdmDados::Definir(std::make_shared<TdmDados>(conexao));
    TdmDados& dm = TdmDados::Atual();
    EXPECT_EQ(dm.fIdEmpresaEmissora, 0);
    EXPECT_EQ(dm.fConexao, conexao);
    EXPECT_EQ(&dm.fConexao->DataBase("x.sqlite"), dm.fConexao.get());
    EXPECT_EQ(conexao->ValorDataBase(), "x.sqlite");
    TdmDados::Definir(nullptr);
    EXPECT_TRUE(mensagemDe([] { TdmDados(nullptr); }).contains("sem conexão"));
}

// Record sets with fields ID, NOME (and, in the destination, EXTRA).
void estrutura(TRecordSet& aRs, bool aExtra) {
    QList<TDefinicaoCampo> campos = {{"ID", TTipoCampo::tcInteger}, {"NOME", TTipoCampo::tcString, 20}};
    if (aExtra) {
        campos.append({"EXTRA", TTipoCampo::tcString, 5});
    }
    aRs.DefinirEstrutura(campos);
}

TEST(ServiceGeralClone, CopiaORegistroAtualNumaLinhaNovaAberta) {
    TRecordSet origem;
    estrutura(origem, false);
    EXPECT_TRUE(mensagemDe([&] {
                    TRecordSet d;
                    estrutura(d, false);
                    TServiceGeral::doClonarRegistro(origem, d);
                }).contains("Não há registro de origem"));
    for (int i = 1; i <= 2; ++i) {
        origem.Append();
        origem.FieldByName("ID").DefinirValor(i);
        origem.FieldByName("NOME").DefinirValor(QStringLiteral("nome %1").arg(i));
        origem.Post();
    }
    origem.First();

    TRecordSet destino;
    estrutura(destino, true);
    TServiceGeral::doClonarRegistro(origem, destino);
    EXPECT_EQ(destino.Estado(), TEstadoRecordSet::Insercao);
    EXPECT_EQ(destino.FieldByName("ID").AsInteger(), 1);
    EXPECT_EQ(destino.FieldByName("NOME").AsString(), "nome 1");
    EXPECT_TRUE(destino.FieldByName("EXTRA").IsNulo());
    destino.Post();
    EXPECT_EQ(destino.RecordCount(), 1);

    // A field the destination lacks: refused before any row is added.
    TRecordSet menor;
    menor.DefinirEstrutura({{"ID", TTipoCampo::tcInteger}});
    EXPECT_TRUE(mensagemDe([&] { TServiceGeral::doClonarRegistro(origem, menor); }).contains("NOME"));
    EXPECT_EQ(menor.RecordCount(), 0);
    EXPECT_EQ(menor.Estado(), TEstadoRecordSet::Navegacao);
}

// ---------------------------------------------------------------------------
// On every real database the suite can reach.

class ServiceGeralReal : public TTesteBancoReal {
protected:
    void SetUp() override {
        const iConexaoPtr conexao = NovaConexao("servicegeral");
        if (!conexao) {
            return;
        }
        TdmDados::Definir(std::make_shared<TdmDados>(conexao));
        fConexao = TdmDados::Atual().fConexao;
        // Unquoted lower-case names: PostgreSQL keeps them in lower case. (MySQL
        // on Linux keeps table names as written and tells them apart by case.)
        const bool mySql = GetParam().TipoBanco == TipoBanco::MySQL;
        TServiceGeral::doExecSQL(
            QStringLiteral("CREATE TABLE %1 (id_item INTEGER NOT NULL, Nome VARCHAR(30))")
                .arg(mySql ? Tabela() : Tabela().toLower()));
        fCriada = true;
    }

    void TearDown() override {
        if (fCriada) {
            fConexao->Desconectar();
            TServiceGeral::doExecSQL(QStringLiteral("DROP TABLE %1").arg(Tabela()));
        }
        TdmDados::Definir(nullptr);
    }

    int Contar() {
        TRecordSet rs;
        TServiceGeral::doOpenConsulta(QStringLiteral("SELECT ID_ITEM FROM %1").arg(Tabela()), rs);
        return rs.RecordCount();
    }

    // Tests run as parallel processes against the same server databases.
    static QString Tabela() { return QStringLiteral("TESTE_SG_%1").arg(QCoreApplication::applicationPid()); }

    iConexaoPtr fConexao;
    bool fCriada = false;
};

TEST_P(ServiceGeralReal, ComandoConsultaEMaiorValor) {
    EXPECT_EQ(TServiceGeral::doMaiorValorCampoInteiro(Tabela(), "ID_ITEM"), 0);
    TServiceGeral::doExecSQL(
        QStringLiteral("INSERT INTO %1 (ID_ITEM, NOME) VALUES (5, 'cinco')").arg(Tabela()));
    TServiceGeral::doExecSQL(
        QStringLiteral("INSERT INTO %1 (ID_ITEM, NOME) VALUES (2, 'dois')").arg(Tabela()));
    EXPECT_FALSE(fConexao->isConectado());
    EXPECT_EQ(TServiceGeral::doMaiorValorCampoInteiro(Tabela(), "ID_ITEM"), 5);

    TRecordSet rs;
    TServiceGeral::doOpenConsulta(QStringLiteral("SELECT NOME FROM %1 ORDER BY ID_ITEM").arg(Tabela()), rs);
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.FieldByName("NOME").AsString(), "dois");

    // Names that go into the text itself must be plain names.
    EXPECT_TRUE(mensagemDe([] {
                    TServiceGeral::doMaiorValorCampoInteiro("T; DROP TABLE X", "ID");
                }).contains("Nome de tabela inválido"));
    EXPECT_TRUE(mensagemDe([this] {
                    TServiceGeral::doMaiorValorCampoInteiro(Tabela(), "ID) FROM X --");
                }).contains("Nome de campo inválido"));
    EXPECT_TRUE(mensagemDe([] {
                    TServiceGeral::doExecSQL("DELETE FROM TABELA_QUE_NAO_EXISTE");
                }).startsWith("Erro [EXECUTAR SQL]: "));
}

TEST_P(ServiceGeralReal, CatalogoAchaTabelasECamposEmQualquerCaixa) {
    EXPECT_TRUE(TServiceGeral::IsTabelaExiste(Tabela()));
    EXPECT_TRUE(TServiceGeral::IsTabelaExiste(Tabela().toLower()));
    EXPECT_FALSE(TServiceGeral::IsTabelaExiste("TB_QUE_NAO_EXISTE"));
    EXPECT_TRUE(TServiceGeral::IsCampoExisteNaTabela(Tabela(), "ID_ITEM"));
    EXPECT_TRUE(TServiceGeral::IsCampoExisteNaTabela(Tabela().toLower(), "nome"));
    EXPECT_FALSE(TServiceGeral::IsCampoExisteNaTabela(Tabela(), "OBS"));
    EXPECT_FALSE(TServiceGeral::IsCampoExisteNaTabela("TB_QUE_NAO_EXISTE", "ID_ITEM"));
    // A quote in a name is only a value to compare.
    EXPECT_FALSE(TServiceGeral::IsCampoExisteNaTabela(Tabela(), "X' OR '1'='1"));

    TServiceGeral::doCriaCampoTabela(
        TDialeto::Atual().SqlAdicionarColuna(Tabela(), "OBS", TDialeto::Atual().TipoTexto(10)));
    EXPECT_TRUE(TServiceGeral::IsCampoExisteNaTabela(Tabela(), "OBS"));
}

TEST_P(ServiceGeralReal, EmpresaSimplesNacionalPeloCrt) {
    // PostgreSQL and MariaDB are shared by parallel test processes: there the
    // issuer table is a temporary one of this session, inside a transaction.
    const bool compartilhado =
        GetParam().TipoBanco == TipoBanco::PostgreSQL || GetParam().TipoBanco == TipoBanco::MySQL;
    if (compartilhado) {
        fConexao->AbrirTransacao();
    }
    TServiceGeral::doExecSQL(QStringLiteral("CREATE %1TABLE TB_EMPRESA (ID_EMPRESA INTEGER NOT NULL, CRT %2)")
                                 .arg(compartilhado ? "TEMPORARY " : "", TDialeto::Atual().TipoBooleano()));
    for (int crt = 1; crt <= 4; ++crt) {
        TServiceGeral::doExecSQL(QStringLiteral("INSERT INTO TB_EMPRESA (ID_EMPRESA, CRT) VALUES (%1, %2)")
                                     .arg(crt * 10)
                                     .arg(crt));
    }
    EXPECT_TRUE(TServiceGeral::IsEmpresaSimplesNacional(10));
    EXPECT_FALSE(TServiceGeral::IsEmpresaSimplesNacional(20));
    EXPECT_FALSE(TServiceGeral::IsEmpresaSimplesNacional(30));
    EXPECT_TRUE(TServiceGeral::IsEmpresaSimplesNacional(40));
    EXPECT_FALSE(TServiceGeral::IsEmpresaSimplesNacional(99));
    if (compartilhado) {
        fConexao->CancelarTransacao();
    } else {
        TServiceGeral::doExecSQL("DROP TABLE TB_EMPRESA");
    }
}

TEST_P(ServiceGeralReal, CloneEmTransacaoConfirmaTudoOuNada) {
    TServiceGeral::doExecSQL(
        QStringLiteral("INSERT INTO %1 (ID_ITEM, NOME) VALUES (1, 'original')").arg(Tabela()));
    TRecordSet origem;
    TServiceGeral::doOpenConsulta(QStringLiteral("SELECT ID_ITEM, NOME FROM %1").arg(Tabela()), origem);
    TRecordSet copia;
    TServiceGeral::doOpenConsulta(QStringLiteral("SELECT ID_ITEM, NOME FROM %1 WHERE 1 = 0").arg(Tabela()),
                                  copia);

    // Saves clones 2..n, then runs aFinal, all in one transaction.
    const auto clonar = [&](int aCopias, const QString& aFinal) {
        fConexao->AbrirTransacao();
        try {
            for (int i = 0; i < aCopias; ++i) {
                TServiceGeral::doClonarRegistro(origem, copia);
                copia.FieldByName("ID_ITEM").DefinirValor(
                    TServiceGeral::doMaiorValorCampoInteiro(Tabela(), "ID_ITEM") + 1);
                const QString sql = THelperDataSet::doMontaSQLInsert(Tabela(), copia);
                TListaParametros parametros;
                THelperDataSet::doMontaParametrosInsert(parametros, copia);
                const iDatasetPtr d = TFactoryDataset::New();
                d->Connection(fConexao).Sql(sql).SetParams(parametros).ExecSQL();
                EXPECT_TRUE(fConexao->isTransacaoAberta());
            }
            TServiceGeral::doExecSQL(aFinal);
            fConexao->FecharTransacao();
        } catch (const EKardoException&) {
            if (fConexao->isTransacaoAberta()) {
                fConexao->CancelarTransacao();
            }
            throw;
        }
    };

    clonar(2, QStringLiteral("UPDATE %1 SET NOME = 'ok' WHERE ID_ITEM = 1").arg(Tabela()));
    EXPECT_FALSE(fConexao->isConectado());
    EXPECT_EQ(Contar(), 3);
    EXPECT_EQ(TServiceGeral::doMaiorValorCampoInteiro(Tabela(), "ID_ITEM"), 3);

    const QString erro =
        mensagemDe([&] { clonar(2, QStringLiteral("UPDATE TABELA_QUE_NAO_EXISTE SET X = 1")); });
    EXPECT_TRUE(erro.startsWith("Erro [EXECUTAR SQL]: ")) << erro.toStdString();
    EXPECT_FALSE(fConexao->isConectado());
    EXPECT_EQ(Contar(), 3);
    EXPECT_EQ(TServiceGeral::doMaiorValorCampoInteiro(Tabela(), "ID_ITEM"), 3);
}

INSTANTIATE_TEST_SUITE_P(Bancos, ServiceGeralReal, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

} // namespace
