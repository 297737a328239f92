// kardo-admin ibpt: the IBPT table loaded from a table file and one NCM's
// rates, from the command line.

#include "support/Apoio.h"
#include "support/BancoEsquemaTeste.h"
#include "support/BancosTeste.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The result of one run of the program: its exit code, or -1 when it did not exit normally, plus
// its stdout and stderr.
struct TExecucao {
    int Codigo = -1;
    QString Saida;
    QString Erro;
};

TExecucao executar(const QStringList& aArgs) {
    QProcess p;
    p.start(QStringLiteral(KARDO_ADMIN), aArgs);
    // Waits up to two minutes. A timeout fails the test, but the function still returns whatever
    // was read.
    EXPECT_TRUE(p.waitForFinished(120000)) << aArgs.join(' ').toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// The published SP table of 11832 rows.
const QString kSp = QStringLiteral(KARDO_IBPT_DADOS "/TabelaIBPTaxSP19.2.B.csv");

class KardoAdminIbpt : public TTesteBancoEsquema {
protected:
    void SetUp() override {
        TTesteBancoEsquema::SetUp();
        if (fPronto) {
            // Embedded Firebird opens a database file in one process at a time.
            fSessao->Conexao()->Desconectar();
        }
    }

    // "ibpt", the action, the settings file and then the other arguments.
    TExecucao ibpt(const QStringList& aArgs) const {
        return executar(QStringList{QStringLiteral("ibpt"), aArgs.value(0), QStringLiteral("--ini"),
                                    fBanco->ArquivoIni()} +
                        aArgs.mid(1));
    }
};

TEST_P(KardoAdminIbpt, CarregaEConsulta) {
    if (!fPronto) {
        return;
    }
    TExecucao r = ibpt({QStringLiteral("carregar"), kSp});
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    // The summary reports the row count, version and validity read from the file, with dates as
    // dd/MM/yyyy.
    EXPECT_EQ(r.Saida, QStringLiteral("Tabela IBPT carregada: 11832 linhas, versão 19.2.B, vigência de "
                                      "01/11/2019 a 31/01/2020\n"));
    EXPECT_EQ(doContar(QStringLiteral("SELECT * FROM TB_IBPT")), 11832);

    r = ibpt({QStringLiteral("consultar"), QStringLiteral("84713012")});
    EXPECT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    EXPECT_EQ(r.Saida, QStringLiteral("NCM 84713012: nacional federal 13.33%, importados federal 24.99%, "
                                      "estadual 12.00%, municipal 0.00%, versão 19.2.B\n"));
    r = ibpt({QStringLiteral("consultar"), QStringLiteral("22030000"), QStringLiteral("--ex"),
              QStringLiteral("01")});
    EXPECT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    EXPECT_TRUE(r.Saida.startsWith(QStringLiteral("NCM 22030000 exceção 01: nacional federal 13.54%")))
        << r.Saida.toStdString();
}

TEST_P(KardoAdminIbpt, RecusasDeixamATabelaComoEstava) {
    if (!fPronto) {
        return;
    }
    // The whole table and a last row whose rate has a decimal comma.
    QFile original(kSp);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray conteudo = original.readAll();
    conteudo += "99999999;;0;\"X\";4,5;6.20;18.00;0.00;01/11/2019;31/01/2020;0C3829;19.2.B;IBPT\r\n";
    const QString quebrado = fPasta.Arquivo(QStringLiteral("quebrado.csv"));
    QFile arquivo(quebrado);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(conteudo);
    arquivo.close();

    struct TCaso {
        QStringList Args;
        int Codigo;
        const char* Erro;
    };
    // Exit code 1 covers failures to read, open or find. Exit code 2 covers wrong usage: a missing
    // file, missing NCM, --ex without a value, or an unknown action.
    const TCaso casos[] = {
        {{QStringLiteral("carregar"), quebrado},
         1,
         "Erro [LER TABELA IBPT]: linha 11834: a alíquota nacional federal \"4,5\""},
        {{QStringLiteral("carregar"), fPasta.Arquivo(QStringLiteral("nada.csv"))}, 1, "não pode ser aberto"},
        {{QStringLiteral("consultar"), QStringLiteral("22030000")}, 1, "não está na tabela IBPT"},
        {{QStringLiteral("carregar")}, 2, "informe o arquivo"},
        {{QStringLiteral("consultar")}, 2, "informe o NCM"},
        {{QStringLiteral("consultar"), QStringLiteral("22030000"), QStringLiteral("--ex")},
         2,
         "precisa de um valor"},
        {{QStringLiteral("apagar")}, 2, "ação desconhecida"},
    };
    for (const TCaso& caso : casos) {
        const TExecucao r = ibpt(caso.Args);
        EXPECT_EQ(r.Codigo, caso.Codigo) << caso.Args.join(' ').toStdString();
        EXPECT_TRUE(r.Erro.contains(QString::fromUtf8(caso.Erro))) << r.Erro.toStdString();
    }
    // The table is still empty, so the broken file was refused as a whole and left no rows behind.
    EXPECT_EQ(doContar(QStringLiteral("SELECT * FROM TB_IBPT")), 0);
}

INSTANTIATE_TEST_SUITE_P(Bancos, KardoAdminIbpt, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

} // namespace
