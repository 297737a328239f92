#include "core/HelperIni.h"
#include "data/ConexaoFactory.h"
#include "data/ConexaoInterfaces.h"
#include "schema/Catalogo.h"
#include "schema/Esquema.h"
#include "support/Apoio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct TExecucao {
    int Codigo = -1;
    QString Saida;
    QString Erro;
};

TExecucao executar(const QStringList& aArgs, const QString& aPasta = QDir::currentPath(),
                   const QString& aPrograma = QStringLiteral(KARDO_ADMIN)) {
    QProcess p;
    p.setWorkingDirectory(aPasta);
    p.start(aPrograma, aArgs);
    EXPECT_TRUE(p.waitForFinished(120000)) << aArgs.join(' ').toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QString ler(const QString& aArquivo, const char* aSecao, const char* aChave) {
    return THelperIni::doLeString(QString::fromLatin1(aSecao), QString::fromLatin1(aChave),
                                  QStringLiteral("<ausente>"), aArquivo);
}

TEST(KardoAdmin, CriarIniParaOFirebirdEmbarcado) {
    TPastaTeste pasta;
    const QString destino = pasta.Arquivo("instalacao");
    const TExecucao r = executar({"criar-ini", "--pasta", destino});
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    const QString ini = destino + "/String_Conexao.ini";
    EXPECT_TRUE(r.Saida.contains("Arquivo de configuração criado: " + ini)) << r.Saida.toStdString();
    EXPECT_EQ(ler(ini, "CONEXAO", "TIPO_BANCO"), "0");
    EXPECT_EQ(ler(ini, "CONEXAO", "TIPO_ENGINE"), "0");
    EXPECT_EQ(ler(ini, "CONEXAO", "Servidor"), "");
    EXPECT_EQ(ler(ini, "CONEXAO", "Database"), destino + "/dados/KARDO.FDB");
    EXPECT_EQ(ler(ini, "PARAMETROS", "MODO_SINCRONO"), "1");

    const QByteArray antes = pasta.Ler("instalacao/String_Conexao.ini");
    const TExecucao outra = executar({"criar-ini", "--pasta", destino});
    EXPECT_EQ(outra.Codigo, 1);
    EXPECT_TRUE(outra.Erro.contains("já existe")) << outra.Erro.toStdString();
    EXPECT_EQ(pasta.Ler("instalacao/String_Conexao.ini"), antes);

    // Without --pasta, the file goes beside the executable.
    const QString copia = pasta.Arquivo("bin/kardo-admin");
    QDir().mkpath(pasta.Arquivo("bin"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KARDO_ADMIN), copia));
    EXPECT_EQ(executar({"criar-ini"}, pasta.Caminho(), copia).Codigo, 0);
    EXPECT_EQ(ler(pasta.Arquivo("bin/String_Conexao.ini"), "CONEXAO", "Database"),
              pasta.Arquivo("bin/dados/KARDO.FDB"));
}

// The first start of an installation: settings file, then the database.
TEST(KardoAdmin, CriarBancoFirebirdEmbarcadoERecusarOExistente) {
    TPastaTeste pasta;
    ASSERT_EQ(executar({"criar-ini", "--pasta", pasta.Caminho()}).Codigo, 0);
    const TExecucao r = executar({"criar-banco"});
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    EXPECT_TRUE(
        r.Saida.startsWith("Banco de dados criado: Firebird (" + pasta.Arquivo("dados/KARDO.FDB") + ")"))
        << r.Saida.toStdString();
    EXPECT_TRUE(r.Saida.contains("22 tabelas e 6366 registros iniciais")) << r.Saida.toStdString();
    EXPECT_TRUE(QFileInfo::exists(pasta.Arquivo("dados/KARDO.FDB")));

    const TExecucao outra = executar({"criar-banco", "--ini", pasta.Arquivo("String_Conexao.ini")});
    EXPECT_EQ(outra.Codigo, 1);
    EXPECT_TRUE(outra.Erro.startsWith("Erro: O banco de dados Firebird")) << outra.Erro.toStdString();
    EXPECT_TRUE(outra.Erro.contains("nada foi alterado")) << outra.Erro.toStdString();
}

TEST(KardoAdmin, CriarBancoSQLiteComArquivoIndicado) {
    TPastaTeste pasta;
    const QString ini = pasta.Arquivo("outro.ini");
    THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", TipoBanco::SQLite, ini);
    THelperIni::doGravaString("CONEXAO", "Database", pasta.Arquivo("base/kardo.sqlite"), ini);
    const TExecucao r = executar({"criar-banco", "--ini", "outro.ini"});
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    EXPECT_TRUE(QFileInfo::exists(pasta.Arquivo("base/kardo.sqlite")));
    EXPECT_EQ(executar({"criar-banco", "--ini", "outro.ini"}).Codigo, 1);

    const TExecucao semIni = executar({"criar-banco", "--ini", "nao-existe.ini"});
    EXPECT_EQ(semIni.Codigo, 1);
    EXPECT_TRUE(semIni.Erro.contains("não encontrado")) << semIni.Erro.toStdString();
}

// The tool makes the tables with the program's own creation code: the
// foreign keys come with them.
TEST(KardoAdmin, CriarBancoComAsChavesEstrangeiras) {
    TPastaTeste pasta;
    ASSERT_EQ(executar({"criar-ini", "--pasta", pasta.Caminho()}).Codigo, 0);
    const TExecucao r = executar({"criar-banco"});
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    const iConexaoPtr c = TFactoryConexao::New(pasta.Arquivo("String_Conexao.ini"));
    int chaves = 0;
    for (const auto& t : TEsquema::Tabelas()) {
        QStringList esperadas;
        for (const auto& k : t.ChavesEstrangeiras) {
            esperadas << QString(k.Nome);
        }
        QStringList existentes = TCatalogo::doChavesEstrangeirasDaTabela(c, TipoBanco::Firebird, t.Nome);
        esperadas.sort();
        existentes.sort();
        EXPECT_EQ(existentes, esperadas) << t.Nome.data();
        chaves += static_cast<int>(existentes.size());
    }
    c->Desconectar();
    EXPECT_EQ(chaves, 10);
}

TEST(KardoAdmin, ArgumentosInvalidos) {
    TPastaTeste pasta;
    for (const QStringList& args :
         {QStringList{}, QStringList{"apagar-tudo"}, QStringList{"criar-ini", "--pasta"},
          QStringList{"criar-ini", "--ini", "x"}, QStringList{"criar-banco", "extra"},
          QStringList{"criar-banco", "--ini", "a", "--ini", "b"}}) {
        const TExecucao r = executar(args);
        EXPECT_EQ(r.Codigo, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.Erro.startsWith("Erro: ")) << r.Erro.toStdString();
        EXPECT_TRUE(r.Erro.contains("uso: kardo-admin")) << r.Erro.toStdString();
    }
    const TExecucao ajuda = executar({"--ajuda"});
    EXPECT_EQ(ajuda.Codigo, 0);
    EXPECT_TRUE(ajuda.Saida.contains("criar-banco")) << ajuda.Saida.toStdString();
    EXPECT_TRUE(QDir(pasta.Caminho()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

} // namespace
