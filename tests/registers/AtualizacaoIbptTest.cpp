// The replacement of the IBPT table by the file the update server publishes:
// the download from the local stand-in, the reading and its refusals, the
// load and the new in-memory copy.

#include "registers/AtualizacaoIbpt.h"
#include "core/Erro.h"
#include "registers/ServiceIbpt.h"
#include "registers/TabelaIbpt.h"
#include "registers/apoio/ApoioConsultas.h"
#include "support/BancoEsquemaTeste.h"
#include "support/BancosTeste.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Returns the message of an EKardoException thrown by aAcao, or an empty string when nothing is
// thrown; other exception types propagate.
QString doErroDe(const std::function<void()>& aAcao) {
    try {
        aAcao();
    } catch (const EKardoException& e) {
        return e.Mensagem();
    }
    return {};
}

void doEscrever(const QString& aArquivo, const QByteArray& aConteudo) {
    QFile f(aArquivo);
    // ASSERT_TRUE in a void helper returns only from this helper, so the calling test goes on
    // after a failed open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(aConteudo);
}

QByteArray doArquivo(int aLinhas) {
    QByteArray r = TTabelaIbpt::kCabecalho.toLatin1() + "\r\n";
    for (int i = 0; i < aLinhas; ++i) {
        r += QByteArray::number(10000000 + i) +
             ";;0;\"ITEM\";4.20;6.20;18.00;0.00;01/11/2019;31/01/2020;0C3829;19.2.B;IBPT\r\n";
    }
    return r;
}

// Posicao starts at -1 so that a test can tell whether any progress was ever reported.
struct TRegistro {
    QStringList Log;
    int Maximo = 0;
    int Posicao = -1;

    TAtualizacaoIbpt::TEventos Eventos() {
        return {[this](const QString& aLinha) { Log << aLinha; },
                [this](int aPosicao, int aMaximo) {
                    Posicao = aPosicao;
                    Maximo = aMaximo;
                }};
    }
};

TEST(AtualizacaoIbpt, NomeDoArquivoPeloEstado) {
    EXPECT_EQ(TAtualizacaoIbpt::doNomeArquivo(QStringLiteral("SP")), QStringLiteral("TabelaIBPTaxSP.csv"));
    EXPECT_EQ(TAtualizacaoIbpt::doNomeArquivo(QStringLiteral(" mg ")), QStringLiteral("TabelaIBPTaxMG.csv"));
    EXPECT_EQ(TAtualizacaoIbpt::doNomeArquivo({}), QStringLiteral("TabelaIBPT.csv"));
    TAtualizacaoIbpt::TConfiguracao c;
    c.UrlServidor = QStringLiteral("atualiza.exemplo.com.br/");
    c.Uf = QStringLiteral("SP");
    EXPECT_EQ(TAtualizacaoIbpt(nullptr, c).UrlArquivo(),
              QStringLiteral("https://atualiza.exemplo.com.br/atualizacao/ibpt/TabelaIBPTaxSP.csv"));
}

// Every refusal before the database is touched: the message, the log line
// and an older file in the folder left as it was.
TEST(AtualizacaoIbpt, FalhasAntesDaCargaNaoMexemEmNada) {
    TServidorConsultasTeste servidor;
    // When the test server cannot be obtained, the test returns early without failing.
    if (!TServidorConsultasTeste::doObter(servidor)) {
        return;
    }
    QTemporaryDir pasta;
    // Each case starts from a configuration that works against the test server (its CA trusted,
    // internet reported present), so the case's Ajuste is the only cause of failure.
    const auto configuracao = [&](const QString& aUf) {
        TAtualizacaoIbpt::TConfiguracao c;
        c.UrlServidor = servidor.Url;
        c.ArquivoCa = servidor.Ca;
        c.Pasta = pasta.path();
        c.Uf = aUf;
        c.internet = [] { return true; };
        return c;
    };
    // An empty Erro checks only that some message exists; an empty UltimoPasso skips checking the
    // log line just before the failure.
    struct TCaso {
        const char* Nome;
        std::function<void(TAtualizacaoIbpt::TConfiguracao&)> Ajuste;
        QString Erro; // the start of the message
        QString UltimoPasso;
    };
    const TCaso casos[] = {
        {"sem internet", [](auto& c) { c.internet = [] { return false; }; },
         QStringLiteral("Não existe Conexão com a Internet !"), QStringLiteral("Verificando internet ...")},
        {"sem servidor configurado",
         [](auto& c) { c.UrlServidor.clear(); },
         QStringLiteral("Endereço do servidor de atualização não configurado ([ATUALIZACAO] URL_BASE em "
                        "Implantacao.ini)."),
         {}},
        {"estado sem tabela publicada", [](auto& c) { c.Uf = QStringLiteral("RJ"); },
         QStringLiteral("HTTP 404"), QStringLiteral("Iniciando Download ...")},
        {"certificado do servidor não confiável", [](auto& c) { c.ArquivoCa.clear(); }, QString(),
         QStringLiteral("Iniciando Download ...")},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        TAtualizacaoIbpt::TConfiguracao c = configuracao(QStringLiteral("SP"));
        caso.Ajuste(c);
        // The file name follows the case's state, so the RJ case plants "anterior" in
        // TabelaIBPTaxRJ.csv, the file a download would replace.
        const QString arquivo = QDir(pasta.path()).filePath(TAtualizacaoIbpt::doNomeArquivo(c.Uf));
        doEscrever(arquivo, "anterior");
        TRegistro registro;
        // A null session: every case has to fail before any database work.
        const QString erro = doErroDe([&] { TAtualizacaoIbpt(nullptr, c, registro.Eventos()).doExecutar(); });
        ASSERT_FALSE(erro.isEmpty());
        if (!caso.Erro.isEmpty()) {
            EXPECT_TRUE(erro.contains(caso.Erro)) << erro.toStdString();
        }
        // The failure is the last line of the log.
        ASSERT_FALSE(registro.Log.isEmpty());
        EXPECT_EQ(registro.Log.last(), erro);
        if (!caso.UltimoPasso.isEmpty()) {
            ASSERT_GE(registro.Log.size(), 2);
            EXPECT_EQ(registro.Log.at(registro.Log.size() - 2), caso.UltimoPasso);
        }
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "anterior");
    }
    // No case clears the state, so a request for the generic file would show a fallback that
    // should not happen.
    EXPECT_FALSE(servidor.Pedidos().contains(QStringLiteral("GET /atualizacao/ibpt/TabelaIBPT.csv")));
}

TEST(AtualizacaoIbpt, ArquivoAusenteCurtoOuMalFormadoERecusado) {
    QTemporaryDir pasta;
    TAtualizacaoIbpt::TConfiguracao c;
    c.Pasta = pasta.path();
    c.Uf = QStringLiteral("SP");
    const TAtualizacaoIbpt atualizacao(nullptr, c);
    const QString arquivo = atualizacao.CaminhoArquivo();

    EXPECT_EQ(doErroDe([&] { atualizacao.doLerTabela(); }),
              QStringLiteral("Arquivo não encontrado: TabelaIBPTaxSP.csv"));
    // 999 rows are refused as too few, while 2500 are accepted below.
    doEscrever(arquivo, doArquivo(999));
    EXPECT_EQ(doErroDe([&] { atualizacao.doLerTabela(); }),
              QStringLiteral("Não existem registros de baixados !"));
    QByteArray quebrado = doArquivo(1200);
    quebrado.replace("10000001;;0;\"ITEM\";4.20", "10000001;;0;\"ITEM\";4,2x");
    doEscrever(arquivo, quebrado);
    const QString erro = doErroDe([&] { atualizacao.doLerTabela(); });
    EXPECT_TRUE(
        erro.startsWith(QStringLiteral("Arquivo de tabela IBPT não pode ser aberto!\nErro [LER TABELA "
                                       "IBPT]: linha 3: ")))
        << erro.toStdString();
    // An empty table is refused before any insert; the session is null here.
    EXPECT_EQ(doErroDe([&] { atualizacao.doGravarTabela(TTabelaIbpt{}); }),
              QStringLiteral("Não existem itens para inserção !"));

    // A whole file: one log line per thousand rows and the last, the bar at the end.
    doEscrever(arquivo, doArquivo(2500));
    // A log line at each thousand rows and at the last one: 2500 rows give 1000, 2000 and 2500,
    // and the progress bar ends at 2500 of 2500.
    TRegistro registro;
    EXPECT_EQ(TAtualizacaoIbpt(nullptr, c, registro.Eventos()).doLerTabela().Itens.size(), 2500);
    EXPECT_EQ(registro.Log, (QStringList{QStringLiteral("Lendo 1000 de 2500 registros ..."),
                                         QStringLiteral("Lendo 2000 de 2500 registros ..."),
                                         QStringLiteral("Lendo 2500 de 2500 registros ...")}));
    EXPECT_EQ(registro.Posicao, 2500);
    EXPECT_EQ(registro.Maximo, 2500);
}

// Runs once per database in kBancosTeste; fPronto is false when that database is not available,
// and each test then returns.
class AtualizacaoIbptBanco : public TTesteBancoEsquema {};

// The table the update server publishes for the state replaces the stored one
// and comes back as the new in-memory copy.
TEST_P(AtualizacaoIbptBanco, BaixaCarregaEDevolveACopia) {
    if (!fPronto) {
        return;
    }
    TServidorConsultasTeste servidor;
    if (!TServidorConsultasTeste::doObter(servidor)) {
        return;
    }
    QTemporaryDir pasta;
    TAtualizacaoIbpt::TConfiguracao c;
    c.UrlServidor = servidor.Url;
    c.ArquivoCa = servidor.Ca;
    c.Pasta = pasta.path();
    c.Uf = QStringLiteral("MG");
    c.internet = [] { return true; };
    TRegistro registro;
    // Preloads 1000 synthetic rows keyed from 10000000. Key 10000000 is checked as gone
    // afterwards, which shows that the table was replaced, not merged.
    TServiceIbpt(fSessao).doCarregar(TTabelaIbpt::doLer(doArquivo(1000)));

    const TAtualizacaoIbpt::TResultado r = TAtualizacaoIbpt(fSessao, c, registro.Eventos()).doExecutar();
    // 11832 is the row count of the MG file that the test server publishes; the result, the
    // database count and the log all have to agree with it.
    EXPECT_EQ(r.Quantidade, 11832);
    EXPECT_EQ(doContar(QStringLiteral("SELECT * FROM TB_IBPT")), 11832);
    const auto cerveja = r.Copia.Localizar(QStringLiteral("22030000"));
    ASSERT_TRUE(cerveja.has_value());
    EXPECT_DOUBLE_EQ(cerveja->Estadual, 25.00);
    EXPECT_FALSE(r.Copia.Localizar(QStringLiteral("10000000")).has_value());
    EXPECT_TRUE(QFile::exists(QDir(pasta.path()).filePath(QStringLiteral("TabelaIBPTaxMG.csv"))));
    EXPECT_TRUE(servidor.Pedidos().contains(QStringLiteral("GET /atualizacao/ibpt/TabelaIBPTaxMG.csv")));

    // With 11832 rows there are twelve "Lendo" lines, so only the first three and the last four
    // lines are fixed here.
    ASSERT_GE(registro.Log.size(), 6);
    EXPECT_EQ(registro.Log.mid(0, 3), (QStringList{QStringLiteral("Verificando internet ..."),
                                                   QStringLiteral("Iniciando Download ..."),
                                                   QStringLiteral("Lendo 1000 de 11832 registros ...")}));
    EXPECT_EQ(registro.Log.mid(registro.Log.size() - 4),
              (QStringList{QStringLiteral("Lendo 11832 de 11832 registros ..."),
                           QStringLiteral("Limpando dados da tabela atual ..."),
                           QStringLiteral("Executando 11832 Inserções, aguarde ..."),
                           QStringLiteral("Download e Atualização finalizados com sucesso ...")}));
    EXPECT_EQ(registro.Posicao, 11832);
    EXPECT_EQ(registro.Maximo, 11832);
}

INSTANTIATE_TEST_SUITE_P(Bancos, AtualizacaoIbptBanco, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

} // namespace
