#include "Apoio.h"
#include "ConexaoFactory.h"
#include "ConexaoQtSql.h"
#include "Erro.h"
#include "FirebirdBanco.h"
#include "HelperIni.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Writes the [CONEXAO] section the way an installer would.
void escreverIni(const QList<std::pair<QString, QString>>& aValores) {
    for (const auto& [chave, valor] : aValores) {
        THelperIni::doGravaString(QStringLiteral("CONEXAO"), chave, valor, {});
    }
}

QString mensagemDe(const std::function<void()>& aAcao) {
    try {
        aAcao();
    } catch (const EKardoException& e) {
        return e.Mensagem();
    }
    return QStringLiteral("<nenhum erro>");
}

TEST(PadroesConexao, PortasEDriversPadrao) {
    struct Caso {
        std::uint8_t tipo;
        const char* porta;
        const char* esperada;
    };
    for (const Caso& c :
         {Caso{TipoBanco::SQLServer, "", "1432"}, Caso{TipoBanco::Firebird, "", "3050"},
          Caso{TipoBanco::PostgreSQL, "", "5432"}, Caso{TipoBanco::SQLite, "", "0"},
          Caso{TipoBanco::MySQL, "", "3306"}, Caso{TipoBanco::Firebird, "8082", "3050"},
          Caso{TipoBanco::PostgreSQL, "8082", "8082"}, Caso{TipoBanco::Firebird, "3051", "3051"}}) {
        EXPECT_EQ(TPadroesConexao::PortaEfetiva(c.tipo, QString::fromLatin1(c.porta)),
                  QLatin1String(c.esperada))
            << int(c.tipo) << " " << c.porta;
    }
    EXPECT_EQ(TPadroesConexao::Driver(TipoEngine::Padrao, TipoBanco::Firebird), "FB");
    EXPECT_EQ(TPadroesConexao::Driver(TipoEngine::Zeos, TipoBanco::SQLServer), "mssql");
    EXPECT_EQ(TPadroesConexao::Driver(TipoEngine::DbExpress, TipoBanco::PostgreSQL), "");
    EXPECT_EQ(TPadroesConexao::Driver(TipoEngine::DbExpress, TipoBanco::SQLite), "Sqlite");

    TConexaoQtSql c(TipoBanco::SQLServer);
    c.Porta("").Driver("");
    EXPECT_EQ(c.ValorPorta(), "1432");
    EXPECT_EQ(c.ValorDriver(), "MSSQL");
    EXPECT_EQ(TConexaoQtSql::doDriverQt(TipoBanco::SQLServer, "MSSQL"), "QODBC");
    EXPECT_EQ(TConexaoQtSql::doDriverQt(TipoBanco::SQLServer, "ODBC Driver 18 for SQL Server"), "QODBC");
    EXPECT_EQ(TConexaoQtSql::doDriverQt(TipoBanco::MySQL, "QMARIADB"), "QMARIADB");
    EXPECT_EQ(TConexaoQtSql::doDriverQt(TipoBanco::Firebird, "fb"), "QIBASE");
    EXPECT_EQ(TConexaoQtSql::doDriverQt(TipoBanco::Firebird, "xyz"), "");
    EXPECT_EQ(
        TConexaoQtSql::doTextoConexaoOdbc("MSSQL", "srv", "1432", "KARDO;x"),
        "DRIVER={FreeTDS};SERVER={srv};PORT={1432};DATABASE={KARDO;x};TDS_Version=7.4;ClientCharset=UTF-8;");
    EXPECT_EQ(TConexaoQtSql::doTextoConexaoOdbc("ODBC Driver 18 for SQL Server", "s", "1", "b"),
              "DRIVER={ODBC Driver 18 for SQL Server};SERVER={s};PORT={1};DATABASE={b};");
}

TEST(FactoryConexao, LeOArquivoDeConfiguracao) {
    TPastaTeste pasta;
    THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", 1, {});
    escreverIni(
        {{"Database", "kardo"}, {"User_name", "u"}, {"Password", "p"}, {"Porta", ""}, {"Servidor", "h"}});
    const auto c = TFactoryConexao::New();
    EXPECT_EQ(TSelecaoBanco::TipoBanco(), TipoBanco::PostgreSQL);
    EXPECT_EQ(TSelecaoBanco::TipoEngine(), TipoEngine::Padrao);
    EXPECT_EQ(c->ValorDataBase(), "kardo");
    EXPECT_EQ(c->ValorUser(), "u");
    EXPECT_EQ(c->ValorServer(), "h");
    EXPECT_EQ(c->ValorPorta(), "5432");
    EXPECT_EQ(c->ValorDriver(), "PG");
    EXPECT_FALSE(c->isConectado());
    const auto db = std::any_cast<QSqlDatabase>(c->RetornaConexao());
    EXPECT_EQ(db.driverName(), "QPSQL");
    EXPECT_EQ(db.password(), "p");

    // Settings values are one byte: 256 is engine 0, type 0.
    THelperIni::doGravaInteger("CONEXAO", "TIPO_ENGINE", 256, {});
    THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", 256, {});
    escreverIni({{"Porta", "8082"}});
    EXPECT_EQ(TFactoryConexao::New()->ValorPorta(), "3050");
    EXPECT_EQ(TSelecaoBanco::TipoBanco(), TipoBanco::Firebird);
}

TEST(FactoryConexao, RecusasComMensagemClara) {
    TPastaTeste pasta;
    struct Caso {
        int engine;
        int banco;
        const char* porta;
        const char* trecho;
    };
    for (const Caso& c :
         {Caso{3, 0, "", "Componente de Acesso RESTDW não implementado !"},
          Caso{4, 0, "", "Componente de Acesso RESTDW não implementado !"}, Caso{1, 0, "", "TIPO_ENGINE=1"},
          Caso{2, 0, "", "dbExpress"}, Caso{7, 0, "", "desconhecido (TIPO_ENGINE=7)"},
          Caso{0, 9, "", "TIPO_BANCO"}, Caso{0, 1, "54x", "Porta \"54x\" inválida"}}) {
        THelperIni::doGravaInteger("CONEXAO", "TIPO_ENGINE", c.engine, {});
        THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", c.banco, {});
        escreverIni({{"Servidor", "127.0.0.1"}, {"Porta", QString::fromLatin1(c.porta)}});
        EXPECT_TRUE(mensagemDe([] { TFactoryConexao::New(); }).contains(QString::fromUtf8(c.trecho)))
            << c.engine << "/" << c.banco << ": " << mensagemDe([] { TFactoryConexao::New(); }).toStdString();
    }

    THelperIni::doGravaInteger("CONEXAO", "TIPO_ENGINE", 0, {});
    THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", 0, {});
    escreverIni({{"Driver", "XYZ"}});
    EXPECT_TRUE(mensagemDe([] { TFactoryConexao::New(); }).contains("Driver \"XYZ\" desconhecido"));

    pasta.Escrever("String_Conexao.ini", "[CONEXAO]\nlixo\n");
    EXPECT_TRUE(mensagemDe([] { TFactoryConexao::New(); }).contains("Arquivo de configuração inválido"));
}

// ---------------------------------------------------------------------------
// The same behaviour against every real database the suite can reach.

struct TBancoReal {
    const char* nome;
    int tipoBanco;
    // Fills the settings file of the current folder; false when unavailable.
    std::function<bool(const TPastaTeste&)> preparar;
};

void PrintTo(const TBancoReal& aBanco, std::ostream* aSaida) {
    *aSaida << aBanco.nome;
}

bool servidorDisponivel(const char* aPrefixo) {
    return !doVariavelAmbiente((QByteArray(aPrefixo) + "_PORTA").constData()).isEmpty();
}

QString amb(const char* aPrefixo, const char* aSufixo) {
    return doVariavelAmbiente((QByteArray(aPrefixo) + "_" + aSufixo).constData());
}

bool prepararServidor(const char* aPrefixo, int aTipoBanco, const QString& aBanco) {
    if (!servidorDisponivel(aPrefixo)) {
        return false;
    }
    THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", aTipoBanco, {});
    escreverIni({{"Database", aBanco},
                 {"User_name", amb(aPrefixo, "USUARIO")},
                 {"Password", amb(aPrefixo, "SENHA")},
                 {"Porta", amb(aPrefixo, "PORTA")},
                 {"Servidor", amb(aPrefixo, "HOST")}});
    return true;
}

const TBancoReal kBancos[] = {
    {"FirebirdEmbarcado", TipoBanco::Firebird,
     [](const TPastaTeste& p) {
         const QString arquivo = p.Arquivo("KARDO.FDB");
         TFirebirdBanco::doCriarBanco(arquivo, {}, {});
         escreverIni({{"Database", arquivo}, {"Servidor", ""}});
         return true;
     }},
    {"FirebirdServidor", TipoBanco::Firebird,
     [](const TPastaTeste&) {
         if (!servidorDisponivel("KARDO_TESTE_FB")) {
             return false;
         }
         static int n = 0;
         const QString arquivo = QStringLiteral("%1/conexao-%2-%3.fdb")
                                     .arg(amb("KARDO_TESTE_FB", "PASTA"))
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(++n);
         QFile::remove(arquivo);
         TFirebirdBanco::doCriarBanco(TFirebirdBanco::doNomeConexao(amb("KARDO_TESTE_FB", "HOST"),
                                                                    amb("KARDO_TESTE_FB", "PORTA"), arquivo),
                                      amb("KARDO_TESTE_FB", "USUARIO"), amb("KARDO_TESTE_FB", "SENHA"));
         return prepararServidor("KARDO_TESTE_FB", TipoBanco::Firebird, arquivo);
     }},
    {"PostgreSQL", TipoBanco::PostgreSQL,
     [](const TPastaTeste&) {
         return prepararServidor("KARDO_TESTE_PG", TipoBanco::PostgreSQL, amb("KARDO_TESTE_PG", "BANCO"));
     }},
    {"MariaDB", TipoBanco::MySQL,
     [](const TPastaTeste&) {
         return prepararServidor("KARDO_TESTE_MY", TipoBanco::MySQL, amb("KARDO_TESTE_MY", "BANCO"));
     }},
    {"SQLite", TipoBanco::SQLite,
     [](const TPastaTeste& p) {
         const QString arquivo = p.Arquivo("kardo.sqlite");
         QFile f(arquivo);
         if (!f.open(QIODevice::WriteOnly)) {
             return false;
         }
         THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", TipoBanco::SQLite, {});
         escreverIni({{"Database", arquivo}});
         return true;
     }},
};

class ConexaoReal : public ::testing::TestWithParam<TBancoReal> {
protected:
    void SetUp() override {
        if (!GetParam().preparar(fPasta)) {
            if (IsServidoresObrigatorios()) {
                FAIL() << "servidor " << GetParam().nome << " não iniciado pelo ./test";
            }
            GTEST_SKIP() << "servidor " << GetParam().nome << " não disponível";
        }
        fConexao = TFactoryConexao::New();
        fConexao->ExecuteSQLDireto(
            QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL, NOME VARCHAR(60))").arg(tabela()));
        fConexao->Desconectar();
    }

    void TearDown() override {
        if (fConexao) {
            fConexao->Desconectar();
            fConexao->ExecuteSQLDireto(QStringLiteral("DROP TABLE %1").arg(tabela()));
            fConexao->Desconectar();
        }
    }

    // Rows seen by a second, independent connection.
    int contarLinhas() {
        const auto outra = TFactoryConexao::New();
        outra->Conectar();
        int n = -1;
        {
            // The query goes before the connection closes: Firebird keeps an
            // attachment whose statement is still alive.
            QSqlQuery q(std::any_cast<QSqlDatabase>(outra->RetornaConexao()));
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela())));
            EXPECT_TRUE(q.next());
            n = q.value(0).toInt();
        }
        outra->Desconectar();
        return n;
    }

    // Tests run as parallel processes against the same server databases.
    static QString tabela() {
        return QStringLiteral("TESTE_CONEXAO_%1").arg(QCoreApplication::applicationPid());
    }

    TPastaTeste fPasta;
    iConexaoPtr fConexao;
};

TEST_P(ConexaoReal, ConectaEDesconecta) {
    EXPECT_FALSE(fConexao->isConectado());
    EXPECT_FALSE(fConexao->isTransacaoAberta());
    fConexao->Conectar().Conectar();
    EXPECT_TRUE(fConexao->isConectado());
    EXPECT_FALSE(fConexao->isTransacaoAberta());
    fConexao->Desconectar();
    EXPECT_FALSE(fConexao->isConectado());
}

TEST_P(ConexaoReal, TransacaoConfirmadaFechaAConexao) {
    fConexao->AbrirTransacao().AbrirTransacao();
    EXPECT_TRUE(fConexao->isTransacaoAberta());
    fConexao->ExecuteSQLDireto(QStringLiteral("INSERT INTO %1 (ID, NOME) VALUES (1, 'ação')").arg(tabela()));
    fConexao->ExecuteSQLDireto(QStringLiteral("INSERT INTO %1 (ID, NOME) VALUES (2, 'b')").arg(tabela()));
    fConexao->FecharTransacao();
    EXPECT_FALSE(fConexao->isConectado());
    EXPECT_FALSE(fConexao->isTransacaoAberta());
    EXPECT_EQ(contarLinhas(), 2);
}

TEST_P(ConexaoReal, FalhaNaTransacaoDesfazTudoEReconectaNoProximoUso) {
    fConexao->AbrirTransacao();
    fConexao->ExecuteSQLDireto(QStringLiteral("INSERT INTO %1 (ID, NOME) VALUES (1, 'a')").arg(tabela()));
    // The services' pattern: on failure, roll back when a transaction is open, then raise again.
    const QString erro = mensagemDe([this] {
        try {
            fConexao->ExecuteSQLDireto(QStringLiteral("INSERT INTO TABELA_QUE_NAO_EXISTE VALUES (1)"));
        } catch (const EKardoException&) {
            if (fConexao->isTransacaoAberta()) {
                fConexao->CancelarTransacao();
            }
            throw;
        }
    });
    EXPECT_TRUE(erro.startsWith("Falha ao executar instrução no banco de dados")) << erro.toStdString();
    EXPECT_FALSE(fConexao->isConectado());
    EXPECT_EQ(contarLinhas(), 0);

    fConexao->ExecuteSQLDireto(QStringLiteral("INSERT INTO %1 (ID, NOME) VALUES (3, 'c')").arg(tabela()));
    EXPECT_TRUE(fConexao->isConectado());
    fConexao->Desconectar();
    EXPECT_EQ(contarLinhas(), 1);
}

TEST_P(ConexaoReal, FecharOuCancelarSemTransacaoNaoMudaNada) {
    fConexao->FecharTransacao().CancelarTransacao();
    EXPECT_FALSE(fConexao->isConectado());
    fConexao->Conectar().FecharTransacao().CancelarTransacao();
    EXPECT_TRUE(fConexao->isConectado());
}

// Only the servers have a password to get wrong.
class ConexaoServidor : public ConexaoReal {};

TEST_P(ConexaoServidor, ReparametrizarComSenhaErradaFalhaComMotivo) {
    fConexao->Conectar();
    fConexao->Password(QStringLiteral("senha-errada")).LerParametros();
    EXPECT_FALSE(fConexao->isConectado());
    const QString erro = mensagemDe([this] { fConexao->Conectar(); });
    EXPECT_TRUE(erro.contains("usuário ou senha inválidos")) << erro.toStdString();
    EXPECT_FALSE(erro.contains("senha-errada"));
    fConexao = TFactoryConexao::New();
}

const auto kNomeBanco = [](const auto& aInfo) { return std::string(aInfo.param.nome); };
INSTANTIATE_TEST_SUITE_P(Bancos, ConexaoReal, ::testing::ValuesIn(kBancos), kNomeBanco);
INSTANTIATE_TEST_SUITE_P(Servidores, ConexaoServidor, ::testing::Values(kBancos[1], kBancos[2], kBancos[3]),
                         kNomeBanco);

TEST(ConexaoFalhas, ServidorInacessivelEArquivoAusente) {
    TPastaTeste pasta;
    QTcpServer livre;
    ASSERT_TRUE(livre.listen(QHostAddress::LocalHost));
    const QString porta = QString::number(livre.serverPort());
    livre.close();

    for (int tipo : {int(TipoBanco::PostgreSQL), int(TipoBanco::MySQL), int(TipoBanco::Firebird),
                     int(TipoBanco::SQLServer)}) {
        THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", tipo, {});
        escreverIni({{"Database", "x"},
                     {"User_name", "u"},
                     {"Password", "p"},
                     {"Porta", porta},
                     {"Servidor", "127.0.0.1"}});
        const QString erro = mensagemDe([] { TFactoryConexao::New()->Conectar(); });
        EXPECT_TRUE(erro.startsWith("Não foi possível conectar ao banco de dados")) << erro.toStdString();
        EXPECT_TRUE(erro.contains("servidor inacessível")) << erro.toStdString();
    }

    THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", TipoBanco::SQLite, {});
    escreverIni({{"Database", pasta.Arquivo("nao-existe.sqlite")}, {"Servidor", ""}});
    EXPECT_TRUE(
        mensagemDe([] { TFactoryConexao::New()->Conectar(); }).contains("banco de dados não encontrado"));
    EXPECT_FALSE(QFile::exists(pasta.Arquivo("nao-existe.sqlite")));

    THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", TipoBanco::Firebird, {});
    escreverIni({{"Database", pasta.Arquivo("nao-existe.fdb")}});
    const QString erroFb = mensagemDe([] { TFactoryConexao::New()->Conectar(); });
    EXPECT_TRUE(erroFb.contains("banco de dados não encontrado")) << erroFb.toStdString();
}

} // namespace

namespace {

// Without Qt's SQL plugins (the client library's driver missing) the error says which package is missing.
TEST(ConexaoFalhas, DriverAusente) {
    TPastaTeste pasta;
    const QStringList caminhos = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({pasta.Caminho()});
    const bool disponivel = QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"));
    if (!disponivel) {
        THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", TipoBanco::PostgreSQL, {});
        const QString erro = mensagemDe([] { TFactoryConexao::New(); });
        EXPECT_TRUE(erro.contains("Driver QPSQL do Qt SQL não disponível")) << erro.toStdString();
        EXPECT_TRUE(erro.contains("libqt6sql6-psql")) << erro.toStdString();
    }
    QCoreApplication::setLibraryPaths(caminhos);
    if (disponivel) {
        GTEST_SKIP() << "plugins já carregados neste processo";
    }
}

} // namespace
