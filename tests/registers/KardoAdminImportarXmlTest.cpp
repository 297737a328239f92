// kardo-admin importar-xml: the customers and products of NF-e XML files
// recorded for one issuer from the command line, as the screens do it.

#include "nfe/Configuracao/ConfiguracoesNFe.h"
#include "nfe/NotasFiscais.h"
#include "nfe/apoio/DocumentosNFeTeste.h"
#include "support/Apoio.h"
#include "support/BancoEsquemaTeste.h"
#include "support/BancosTeste.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct TExecucao {
    int Codigo = -1;
    QString Saida;
    QString Erro;
};

// Same as in the IBPT command test: exit code or -1, stdout and stderr, with a two-minute wait.
TExecucao executar(const QStringList& aArgs) {
    QProcess p;
    p.start(QStringLiteral(KARDO_ADMIN), aArgs);
    EXPECT_TRUE(p.waitForFinished(120000)) << aArgs.join(' ').toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QByteArray doXml(TNFe aNFe) {
    // The documents are generated for the production environment before being written to disk.
    aNFe.Ide.tpAmb = TMotorTipoAmbiente::taProducao;
    const TConfiguracoesNFe configuracoes;
    NotaFiscal nota(configuracoes);
    nota.NFe = std::move(aNFe);
    return nota.GerarXML().toUtf8();
}

class KardoAdminImportarXml : public TTesteBancoEsquema {
protected:
    void SetUp() override {
        TTesteBancoEsquema::SetUp();
        if (!fPronto) {
            return;
        }
        // Two issuers are inserted. The lowest ID becomes fEmissor and the highest fOutro, so the
        // test does not depend on which keys the database assigns.
        for (const char* cnpj : {"11222333000181", "99888777000166"}) {
            fSessao->NovaConsulta()
                ->Sql(QStringLiteral("INSERT INTO TB_EMPRESA (RAZAO_SOCIAL, CNPJ) VALUES ('EMISSOR', :CNPJ)"))
                .ParamString(QStringLiteral("CNPJ"), QString::fromLatin1(cnpj))
                .ExecSQL();
        }
        fEmissor = doValor(QStringLiteral("SELECT MIN(ID_EMPRESA) FROM TB_EMPRESA")).toInt();
        fOutro = doValor(QStringLiteral("SELECT MAX(ID_EMPRESA) FROM TB_EMPRESA")).toInt();
        // The xml subfolder receives the test documents, and --tudo is given the folder itself.
        QDir().mkpath(fPasta.Arquivo(QStringLiteral("xml")));
        // Embedded Firebird opens a database file in one process at a time.
        fSessao->Conexao()->Desconectar();
    }

    QStringList argumentos(int aEmissor, const char* aTipo, const QStringList& aCaminhos) const {
        return QStringList{QStringLiteral("importar-xml"), QStringLiteral("--emissor"),
                           QString::number(aEmissor),      QString::fromLatin1(aTipo),
                           QStringLiteral("--ini"),        fBanco->ArquivoIni()} +
               aCaminhos;
    }

    // Counts the rows of aTabela that belong to issuer aEmissor.
    int contar(const char* aTabela, int aEmissor) const {
        return doContar(QStringLiteral("SELECT * FROM %1 WHERE ID_EMPRESA = %2")
                            .arg(QString::fromLatin1(aTabela))
                            .arg(aEmissor));
    }

    int fEmissor = 0;
    int fOutro = 0;
};

TEST_P(KardoAdminImportarXml, PastaComArquivoIlegivelImportaOsDemaisEContaDuplicados) {
    if (!fPronto) {
        return;
    }
    TNFe segunda = doNFeComItens(3);
    // A different recipient CNPJ makes the two documents yield two customers instead of one
    // customer and one duplicate.
    segunda.Dest.CNPJCPF = QStringLiteral("45987654000110");
    fPasta.Escrever(QStringLiteral("xml/1.xml"), doXml(doNFeSimplesNacional()));
    fPasta.Escrever(QStringLiteral("xml/2.xml"), doXml(segunda));
    fPasta.Escrever(QStringLiteral("xml/3.xml"), QByteArrayLiteral("<nfeProc>cortado"));
    // The expected product count is the items of the simple document plus the three of the second
    // one.
    const int itens = static_cast<int>(doNFeSimplesNacional().Det.size()) + 3;

    const TExecucao tudo = executar(argumentos(fEmissor, "--tudo", {fPasta.Arquivo(QStringLiteral("xml"))}));
    // A single unreadable file makes the exit code 1, even though the other files were recorded.
    EXPECT_EQ(tudo.Codigo, 1) << tudo.Saida.toStdString() << tudo.Erro.toStdString();
    EXPECT_TRUE(
        tudo.Saida.contains(QStringLiteral("Clientes\n  XML(s) Lido(s): 2\n  Registro(s) inserido(s): 2\n"
                                           "  Registro(s) duplicado(s): 0\n")))
        << tudo.Saida.toStdString();
    EXPECT_TRUE(tudo.Saida.contains(QStringLiteral("Produtos\n  XML(s) Lido(s): 2\n")));
    // The unreadable file is named on stderr with its full path.
    EXPECT_TRUE(
        tudo.Erro.startsWith(QStringLiteral("XML não lido: ") + fPasta.Arquivo(QStringLiteral("xml/3.xml"))))
        << tudo.Erro.toStdString();
    EXPECT_EQ(contar("TB_PESSOA", fEmissor), 2);
    EXPECT_GT(contar("TB_PRODUTO", fEmissor), 0);
    // Nothing is recorded for the issuer not named on the command line.
    EXPECT_EQ(contar("TB_PESSOA", fOutro), 0);

    // Again, file by file: every recipient already there, nothing changed.
    const int produtos = contar("TB_PRODUTO", fEmissor);
    const TExecucao clientes = executar(argumentos(
        fEmissor, "--clientes",
        {fPasta.Arquivo(QStringLiteral("xml/1.xml")), fPasta.Arquivo(QStringLiteral("xml/2.xml"))}));
    EXPECT_EQ(clientes.Codigo, 0) << clientes.Erro.toStdString();
    // Both recipients already exist, so both are counted as duplicates. Every file was read, so
    // the exit code is 0 and stderr is empty.
    EXPECT_EQ(clientes.Saida, QStringLiteral("Clientes\n  XML(s) Lido(s): 2\n  Registro(s) inserido(s): 0\n"
                                             "  Registro(s) duplicado(s): 2\n"));
    EXPECT_TRUE(clientes.Erro.isEmpty());
    const TExecucao repetidos =
        executar(argumentos(fEmissor, "--produtos", {fPasta.Arquivo(QStringLiteral("xml"))}));
    // Importing the products of the folder again finds every item already there, and the product
    // count does not change.
    EXPECT_TRUE(repetidos.Saida.contains(
        QStringLiteral("Registro(s) inserido(s): 0\n  Registro(s) duplicado(s): %1").arg(itens)))
        << repetidos.Saida.toStdString();
    EXPECT_EQ(contar("TB_PRODUTO", fEmissor), produtos);
}

TEST_P(KardoAdminImportarXml, ArgumentosEEmissorConferidosAntesDeGravar) {
    if (!fPronto) {
        return;
    }
    fPasta.Escrever(QStringLiteral("xml/1.xml"), doXml(doNFeSimplesNacional()));
    const QString arquivo = fPasta.Arquivo(QStringLiteral("xml/1.xml"));
    struct TCaso {
        QStringList Args;
        int Codigo;
        const char* Erro;
    };
    // Usage errors exit with 2: no issuer, two kinds, or no files. fOutro + 10 is above both
    // inserted IDs, so the issuer is unknown and the run exits with 1, as does a missing file.
    const TCaso casos[] = {
        {{QStringLiteral("importar-xml"), QStringLiteral("--clientes"), arquivo}, 2, "--emissor ID"},
        {argumentos(fEmissor, "--clientes", {arquivo}) + QStringList{QStringLiteral("--produtos")}, 2,
         "uma, e só uma"},
        {argumentos(fEmissor, "--tudo", {}), 2, "informe os arquivos XML"},
        {argumentos(fOutro + 10, "--tudo", {arquivo}), 1, "Emissor "},
        {argumentos(fEmissor, "--tudo", {fPasta.Arquivo(QStringLiteral("nada.xml"))}), 1, "não encontrado"},
    };
    for (const TCaso& caso : casos) {
        const TExecucao r = executar(caso.Args);
        EXPECT_EQ(r.Codigo, caso.Codigo) << caso.Args.join(' ').toStdString();
        EXPECT_TRUE(r.Erro.contains(QString::fromUtf8(caso.Erro))) << r.Erro.toStdString();
    }
    // Only for embedded Firebird: while the test's session is reconnected and holds the database
    // file, the program must report the file as in use, not as not found.
    if (GetParam().TipoBanco == TipoBanco::Firebird && !GetParam().Servidor()) {
        // The program has the embedded database open: the reason, not "not found".
        fSessao->Conexao()->Conectar();
        const TExecucao r = executar(argumentos(fEmissor, "--tudo", {arquivo}));
        fSessao->Conexao()->Desconectar();
        EXPECT_EQ(r.Codigo, 1);
        EXPECT_TRUE(r.Erro.contains(QStringLiteral("em uso por outro programa"))) << r.Erro.toStdString();
    }
    // No refused run recorded any customer or product.
    EXPECT_EQ(contar("TB_PESSOA", fEmissor) + contar("TB_PRODUTO", fEmissor), 0);
}

INSTANTIATE_TEST_SUITE_P(Bancos, KardoAdminImportarXml, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

} // namespace
