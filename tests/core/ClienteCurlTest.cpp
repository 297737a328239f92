/*
 * Tests TClienteCurl against TServidorTlsTeste, a local TLS server whose handler lambda returns
 * the raw HTTP response for each request and which records what it received in Pedidos(). Each
 * test builds a client from confiavel() and calls Executar to get the answer in memory or Baixar
 * to write it to a file. It then checks the result's Falha, Mensagem and Status together with the
 * server's record. Downloads are also judged by the folder listing, which must hold only the
 * finished file or, after a failure, nothing beyond what was there before. Proxy variables are
 * cleared once for the suite so requests reach the loopback servers directly.
 */
#include "core/ClienteCurl.h"

#include "ServidoresTeste.h"
#include "support/Apoio.h"
#include "support/MensagemErro.h"
#include "support/ServidorTlsTeste.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using TFalha = TClienteCurl::TFalha;

// Shared test certificates: CaPem is the CA the test server's certificate passes with, OutraCaPem
// one it fails with.
const TCertificadosTlsTeste& certs() {
    return TCertificadosTlsTeste::Instancia();
}

// Trusts the test CA; time-outs short.
TClienteCurl::TConfiguracao confiavel() {
    TClienteCurl::TConfiguracao c;
    c.ArquivoCa = certs().CaPem;
    // Connect limit 2 s and total 5 s; the stall test lowers the total to 400 ms.
    c.TempoConexaoMs = 2000;
    c.TempoTotalMs = 5000;
    return c;
}

// Only the URL is set; method, body, headers and progress keep TPedido's defaults.
TClienteCurl::TPedido pedido(const QString& aUrl) {
    TClienteCurl::TPedido p;
    p.Url = aUrl;
    return p;
}

// Bytes that do not repeat in short runs, so a shifted or truncated copy shows.
QByteArray conteudo(qsizetype aTamanho) {
    QByteArray c(aTamanho, Qt::Uninitialized);
    // Fixed seed, so equal sizes always give equal bytes; the three shift-xor steps advance a
    // 32-bit state and each byte keeps the state's low 8 bits.
    quint32 x = 2463534242u;
    for (char& b : c) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x);
    }
    return c;
}

// Every entry of the folder, hidden ones too.
QStringList arquivos(const QString& aPasta) {
    // Hidden entries count, so a leftover dot-named partial file would also fail the comparison.
    return QDir(aPasta).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

class ClienteCurl : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the variables stay cleared for all of them.
    static void SetUpTestSuite() {
        // The machine's proxy would carry the loopback requests away.
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            unsetenv(v);
        }
    }
};

} // namespace

TEST_F(ClienteCurl, BaixaParaODestinoComProgressoSubstituindoOAnterior) {
    // 300 KB, so the transfer spans several progress calls.
    const QByteArray corpo = conteudo(300 * 1024);
    TServidorTlsTeste servidor({}, [&corpo](const TPedidoTeste&) {
        return doRespostaHttpTeste(200, "OK", corpo, "Content-Type: application/octet-stream\r\n");
    });
    TPastaTeste pasta;
    // An older file sits at the destination to show that the download replaces it.
    pasta.Escrever(QStringLiteral("schemas.zip"), "versão anterior");
    std::vector<std::pair<qint64, qint64>> progresso;
    TClienteCurl::TPedido p = pedido(servidor.Url(QStringLiteral("/pacotes/schemas.zip")));
    p.Progresso = [&progresso](qint64 aRecebidos, qint64 aEsperados) {
        progresso.emplace_back(aRecebidos, aEsperados);
        // Returning true lets the download go on; the cancel test returns false to stop it.
        return true;
    };

    TClienteCurl cliente(confiavel());
    const TClienteCurl::TResultado r = cliente.Baixar(p, pasta.Arquivo(QStringLiteral("schemas.zip")));

    ASSERT_TRUE(r.IsSucesso()) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Recebidos, corpo.size());
    EXPECT_EQ(r.CabecalhosResposta.value("content-type"), "application/octet-stream");
    EXPECT_TRUE(pasta.Ler(QStringLiteral("schemas.zip")) == corpo);
    // Only the destination remains, so nothing temporary is left beside it.
    EXPECT_EQ(arquivos(pasta.Caminho()), QStringList{QStringLiteral("schemas.zip")});
    ASSERT_FALSE(progresso.empty());
    // The final call reports the whole body as both received and expected.
    EXPECT_EQ(progresso.back(), std::make_pair(qint64{corpo.size()}, qint64{corpo.size()}));
    for (std::size_t i = 0; i < progresso.size(); ++i) {
        SCOPED_TRACE(i);
        // The expected total is 0 until the size is known and the body size after that; received
        // counts never exceed it and never go down.
        EXPECT_TRUE(progresso[i].second == 0 || progresso[i].second == corpo.size());
        EXPECT_LE(progresso[i].first, corpo.size());
        if (i > 0) {
            EXPECT_GE(progresso[i].first, progresso[i - 1].first);
        }
    }
    // At least one call must fall strictly between 0 and the full size, proving progress is
    // reported during the transfer and not only at its ends.
    EXPECT_GT(std::count_if(progresso.begin(), progresso.end(),
                            [&corpo](const auto& a) { return a.first > 0 && a.first < corpo.size(); }),
              0)
        << "nenhum aviso no meio do download";
}

TEST_F(ClienteCurl, CabecalhosChegamEmCadaTipoDePedido) {
    TServidorTlsTeste servidor({}, [](const TPedidoTeste&) { return doRespostaHttpTeste(200, "OK", "ok"); });
    TPastaTeste pasta;
    // The value with a space checks that header values pass through unchanged.
    const QByteArrayList cabecalhos{"Authorization: Bearer abc.def", "X-Kardo-Estacao: CAIXA 01"};
    struct TCaso {
        const char* nome;
        TClienteCurl::TMetodo metodo;
        bool download;
    };
    for (const TCaso& caso :
         {TCaso{"GET", TClienteCurl::TMetodo::Get, false}, TCaso{"POST", TClienteCurl::TMetodo::Post, false},
          TCaso{"download", TClienteCurl::TMetodo::Get, true}}) {
        SCOPED_TRACE(caso.nome);
        TClienteCurl cliente(confiavel());
        TClienteCurl::TPedido p = pedido(servidor.Url(QStringLiteral("/api")));
        p.Metodo = caso.metodo;
        // GET and download send an empty body; the POST sends JSON, with its Content-Type added
        // after the shared headers.
        p.Corpo = caso.metodo == TClienteCurl::TMetodo::Post ? QByteArray("{\"a\":1}") : QByteArray();
        p.Cabecalhos = cabecalhos;
        if (caso.metodo == TClienteCurl::TMetodo::Post) {
            p.Cabecalhos << "Content-Type: application/json";
        }
        const TClienteCurl::TResultado r =
            caso.download ? cliente.Baixar(p, pasta.Arquivo(QStringLiteral("a.txt"))) : cliente.Executar(p);

        ASSERT_TRUE(r.IsSucesso()) << r.Mensagem.toStdString();
        // Header names are looked up in lowercase in the server's record although they were sent
        // capitalised.
        const TPedidoTeste recebido = servidor.Pedidos().back();
        EXPECT_EQ(recebido.Metodo, caso.metodo == TClienteCurl::TMetodo::Post ? "POST" : "GET");
        EXPECT_EQ(recebido.Cabecalhos.value("authorization"), "Bearer abc.def");
        EXPECT_EQ(recebido.Cabecalhos.value("x-kardo-estacao"), "CAIXA 01");
        // No Expect header may be sent, for any of the three kinds of request.
        EXPECT_FALSE(recebido.Cabecalhos.contains("expect"));
        EXPECT_EQ(recebido.Corpo, p.Corpo);
        if (caso.metodo == TClienteCurl::TMetodo::Post) {
            EXPECT_EQ(recebido.Cabecalhos.value("content-type"), "application/json");
        }
    }
    // One request per case, each from a fresh client.
    EXPECT_EQ(servidor.Pedidos().size(), 3u);
}

TEST_F(ClienteCurl, CancelamentoNoMeioNaoDeixaArquivo) {
    // 4 MB, well past the 1 MB where the callback stops the transfer.
    const QByteArray corpo = conteudo(4 * 1024 * 1024);
    TServidorTlsTeste servidor(
        {}, [&corpo](const TPedidoTeste&) { return doRespostaHttpTeste(200, "OK", corpo); });
    TPastaTeste pasta;
    TClienteCurl cliente(confiavel());
    TClienteCurl::TPedido p = pedido(servidor.Url(QStringLiteral("/grande.bin")));
    const QString destino = pasta.Arquivo(QStringLiteral("grande.bin"));

    // Returns false once 1 MB has arrived, which cancels the transfer.
    p.Progresso = [](qint64 aRecebidos, qint64) { return aRecebidos < 1024 * 1024; };
    const TClienteCurl::TResultado r = cliente.Baixar(p, destino);
    EXPECT_EQ(r.Falha, TFalha::Cancelada);
    EXPECT_EQ(r.Mensagem, QStringLiteral("Download cancelado."));
    // Fewer bytes than the body arrived and the folder stays empty, so the partial download was
    // removed.
    EXPECT_LT(r.Recebidos, corpo.size());
    EXPECT_EQ(arquivos(pasta.Caminho()), QStringList());

    // What the callback throws reaches the caller, after the same clean-up.
    p.Progresso = [](qint64 aRecebidos, qint64) -> bool {
        if (aRecebidos > 0) {
            throw std::runtime_error("tela fechada");
        }
        return true;
    };
    // The exception escapes Baixar, and again no file is left behind.
    EXPECT_THROW(cliente.Baixar(p, destino), std::runtime_error);
    EXPECT_EQ(arquivos(pasta.Caminho()), QStringList());

    // The client is still good for the next one.
    p.Progresso = {};
    // The same client, now without a callback, then completes the full 4 MB download.
    EXPECT_TRUE(cliente.Baixar(p, destino).IsSucesso());
    EXPECT_TRUE(pasta.Ler(QStringLiteral("grande.bin")) == corpo);
}

TEST_F(ClienteCurl, RespostaForaDe2xxNaoTocaNoDestino) {
    struct TCaso {
        QByteArray resposta;
        long status;
    };
    const std::vector<TCaso> casos{
        {doRespostaHttpTeste(404, "Not Found", "<h1>sem arquivo</h1>"), 404},
        {doRespostaHttpTeste(500, "Internal Server Error", "falhou"), 500},
        // A redirect is not followed unless asked.
        {doRespostaHttpTeste(302, "Found", {}, "Location: /outro\r\n"), 302},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.status);
        // A fresh server per case, answering every request with that case's response.
        TServidorTlsTeste servidor({}, [&caso](const TPedidoTeste&) { return caso.resposta; });
        TPastaTeste pasta;
        // The old contents must survive a non-2xx answer, and no other file may appear beside
        // them.
        pasta.Escrever(QStringLiteral("tabela.csv"), "versão anterior");
        TClienteCurl cliente(confiavel());

        const TClienteCurl::TResultado r = cliente.Baixar(pedido(servidor.Url(QStringLiteral("/tabela.csv"))),
                                                          pasta.Arquivo(QStringLiteral("tabela.csv")));

        EXPECT_EQ(r.Falha, TFalha::StatusHttp);
        EXPECT_EQ(r.Status, caso.status);
        EXPECT_TRUE(r.Mensagem.contains(QStringLiteral("respondeu HTTP %1").arg(caso.status)))
            << r.Mensagem.toStdString();
        EXPECT_EQ(pasta.Ler(QStringLiteral("tabela.csv")), "versão anterior");
        EXPECT_EQ(arquivos(pasta.Caminho()), QStringList{QStringLiteral("tabela.csv")});
    }
    // In memory the answer is the caller's to judge; Exigir raises it.
    TServidorTlsTeste servidor({}, [](const TPedidoTeste&) {
        return doRespostaHttpTeste(404, "Not Found", "<h1>sem arquivo</h1>");
    });
    TClienteCurl cliente(confiavel());
    const TClienteCurl::TResultado r = cliente.Executar(pedido(servidor.Url(QStringLiteral("/x"))));
    // IsOk holds though the status is 404: in memory a non-2xx answer is not a failure until
    // Exigir is called, which throws with the status, its phrase and the URL.
    EXPECT_TRUE(r.IsOk());
    EXPECT_EQ(r.Status, 404);
    EXPECT_EQ(r.FraseStatus, "Not Found");
    EXPECT_EQ(r.Corpo, "<h1>sem arquivo</h1>");
    EXPECT_EQ(mensagemDe([&r] { r.Exigir(); }),
              QStringLiteral("O servidor respondeu HTTP 404 (Not Found): %1.")
                  .arg(servidor.Url(QStringLiteral("/x"))));
}

TEST_F(ClienteCurl, RespostaAcimaDoLimiteEhRecusada) {
    const QByteArray corpo = conteudo(300 * 1024);
    // Four runs: with and without a declared length, each both in memory and as a download.
    for (const bool declarado : {true, false}) {
        for (const bool download : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "declarado=" << declarado << " download=" << download);
            TServidorTlsTeste servidor({}, [&corpo, declarado](const TPedidoTeste&) {
                // This raw response has no Content-Length and ends with the connection, so the
                // limit can only be seen while reading.
                return declarado ? doRespostaHttpTeste(200, "OK", corpo)
                                 : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + corpo;
            });
            TPastaTeste pasta;
            TClienteCurl::TConfiguracao conf = confiavel();
            // 256 KB limit against a 300 KB body; the message prints the limit as 256 KB.
            conf.TamanhoMaximo = 256 * 1024;
            TClienteCurl cliente(conf);
            const TClienteCurl::TPedido p = pedido(servidor.Url(QStringLiteral("/dados")));

            const TClienteCurl::TResultado r =
                download ? cliente.Baixar(p, pasta.Arquivo(QStringLiteral("dados"))) : cliente.Executar(p);

            EXPECT_EQ(r.Falha, TFalha::MuitoGrande);
            EXPECT_EQ(r.Mensagem, QStringLiteral("Resposta de %1 muito grande (mais de 256 KB).")
                                      .arg(servidor.Url(QStringLiteral("/dados"))));
            // A download must keep no bytes in Corpo; in memory a partial body may remain.
            EXPECT_TRUE(r.Corpo.isEmpty() || !download);
            EXPECT_EQ(arquivos(pasta.Caminho()), QStringList());
        }
    }
}

TEST_F(ClienteCurl, ServidorParadoEsgotaOTempoTotal) {
    struct TCaso {
        const char* nome;
        QByteArray resposta; // empty: never answers
        bool download;
    };
    const std::vector<TCaso> casos{
        {"sem resposta", {}, false},
        {"download parado no meio",
         "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(1000, 'x'), true},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // With CalarAposResposta the server sends its response, if any, and then nothing more, so
        // only the client's total time limit ends the wait.
        TServidorTlsTeste servidor({.CalarAposResposta = true},
                                   [&caso](const TPedidoTeste&) { return caso.resposta; });
        TPastaTeste pasta;
        TClienteCurl::TConfiguracao conf = confiavel();
        // 400 ms total, below the 2000 ms connect limit.
        conf.TempoTotalMs = 400;
        TClienteCurl cliente(conf);
        const TClienteCurl::TPedido p = pedido(servidor.Url(QStringLiteral("/lento")));
        QElapsedTimer relogio;
        relogio.start();

        const TClienteCurl::TResultado r =
            caso.download ? cliente.Baixar(p, pasta.Arquivo(QStringLiteral("lento"))) : cliente.Executar(p);

        EXPECT_EQ(r.Falha, TFalha::TempoEsgotado);
        EXPECT_TRUE(r.Mensagem.startsWith(QStringLiteral("Falha na comunicação com %1: tempo esgotado")
                                              .arg(servidor.Url(QStringLiteral("/lento")))))
            << r.Mensagem.toStdString();
        // Under 3 s shows that the 400 ms total applied, not the 5 s one confiavel sets.
        EXPECT_LT(relogio.elapsed(), 3000);
        EXPECT_EQ(arquivos(pasta.Caminho()), QStringList());
    }
}

TEST_F(ClienteCurl, ConfiancaSoNasRaizesDoSistemaENoArquivoExtra) {
    TServidorTlsTeste servidor({}, [](const TPedidoTeste&) { return doRespostaHttpTeste(200, "OK", "ok"); });
    TPastaTeste pasta;
    QFile outraCa(certs().OutraCaPem);
    QFile caPem(certs().CaPem);
    ASSERT_TRUE(outraCa.open(QIODevice::ReadOnly) && caPem.open(QIODevice::ReadOnly));
    // More than one certificate in the file: the one that counts comes second.
    pasta.Escrever(QStringLiteral("varios.pem"), outraCa.readAll() + caPem.readAll());
    pasta.Escrever(QStringLiteral("lixo.pem"), "isto não é um certificado");
    struct TCaso {
        const char* nome;
        QString arquivoCa;
        TFalha falha;
        QString mensagem; // start of the message; empty when it goes through
    };
    // An empty ArquivoCa leaves only the system roots, which reject the test server's certificate.
    const std::vector<TCaso> casos{
        {"só as raízes do sistema",
         {},
         TFalha::CertificadoServidor,
         QStringLiteral("Falha na comunicação com %1: o certificado do servidor não é confiável (")
             .arg(servidor.Url())},
        {"outra CA", certs().OutraCaPem, TFalha::CertificadoServidor,
         QStringLiteral("Falha na comunicação com %1: o certificado do servidor não é confiável (")
             .arg(servidor.Url())},
        {"CA do teste", certs().CaPem, TFalha::Nenhuma, {}},
        {"vários certificados no arquivo", pasta.Arquivo(QStringLiteral("varios.pem")), TFalha::Nenhuma, {}},
        {"arquivo sem certificado", pasta.Arquivo(QStringLiteral("lixo.pem")), TFalha::ArquivoCa,
         QStringLiteral("Arquivo de autoridades certificadoras sem certificado PEM legível: %1")
             .arg(pasta.Arquivo(QStringLiteral("lixo.pem")))},
        {"arquivo ausente", pasta.Arquivo(QStringLiteral("falta.pem")), TFalha::ArquivoCa,
         QStringLiteral("Arquivo de autoridades certificadoras não encontrado: %1")
             .arg(pasta.Arquivo(QStringLiteral("falta.pem")))},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TClienteCurl::TConfiguracao conf = confiavel();
        // Each case replaces only the CA file; the time-outs stay as confiavel sets them.
        conf.ArquivoCa = caso.arquivoCa;
        TClienteCurl cliente(conf);
        const std::size_t antes = servidor.Pedidos().size();

        const TClienteCurl::TResultado r = cliente.Executar(pedido(servidor.Url()));

        EXPECT_EQ(r.Falha, caso.falha) << r.Mensagem.toStdString();
        EXPECT_TRUE(r.Mensagem.startsWith(caso.mensagem)) << r.Mensagem.toStdString();
        // The server sees a request only when the case succeeds: a rejected certificate or an
        // unusable CA file stops before any request is sent.
        EXPECT_EQ(servidor.Pedidos().size(), antes + (caso.falha == TFalha::Nenhuma ? 1 : 0));
    }
}

TEST_F(ClienteCurl, PedidosInvalidosSaoRecusadosSemConectar) {
    // A plain TCP listener; afterwards IsConexaoPendente must be false, showing that no case
    // opened a connection to it.
    const TOuvinteTcp ouvinte;
    const QString https = QStringLiteral("https://127.0.0.1:%1/").arg(ouvinte.Porta());
    TPastaTeste pasta;
    struct TCaso {
        const char* nome;
        QString url;
        QByteArrayList cabecalhos;
        QString destino; // a download when not empty
        TFalha falha;
    };
    const std::vector<TCaso> casos{
        {"http quando só https",
         QStringLiteral("http://127.0.0.1:%1/").arg(ouvinte.Porta()),
         {},
         {},
         TFalha::Configuracao},
        {"arquivo local", QStringLiteral("file:///etc/hostname"), {}, {}, TFalha::Configuracao},
        {"sem servidor", QStringLiteral("https:///caminho"), {}, {}, TFalha::Configuracao},
        {"quebra de linha no cabeçalho", https, {"X-Nome: a\r\nX-Injetado: b"}, {}, TFalha::Configuracao},
        {"cabeçalho sem nome", https, {"sem dois pontos"}, {}, TFalha::Configuracao},
        {"pasta do destino ausente",
         https,
         {},
         pasta.Arquivo(QStringLiteral("falta/a.zip")),
         TFalha::Arquivo},
        {"destino é uma pasta", https, {}, pasta.Caminho(), TFalha::Arquivo},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TClienteCurl cliente(confiavel());
        TClienteCurl::TPedido p = pedido(caso.url);
        p.Cabecalhos = caso.cabecalhos;
        const TClienteCurl::TResultado r =
            caso.destino.isEmpty() ? cliente.Executar(p) : cliente.Baixar(p, caso.destino);
        EXPECT_EQ(r.Falha, caso.falha) << r.Mensagem.toStdString();
        EXPECT_FALSE(r.Mensagem.isEmpty());
        // The refusal message must not echo the injected header text.
        EXPECT_FALSE(r.Mensagem.contains(QStringLiteral("X-Injetado")));
    }
    EXPECT_FALSE(ouvinte.IsConexaoPendente());
    // Neither destination case may create a file.
    EXPECT_EQ(arquivos(pasta.Caminho()), QStringList());
}

TEST_F(ClienteCurl, RedirecionamentoSoParaHttpsEQuandoPedido) {
    const TOuvinteTcp claro;
    // Filled in after the server starts, since the redirect target needs the server's own port;
    // the handler reads it by reference at request time.
    int porta = 0;
    TServidorTlsTeste servidor({}, [&porta, &claro](const TPedidoTeste& p) {
        if (p.Caminho == "/velho") {
            return doRespostaHttpTeste(301, "Moved Permanently", "<p>mudou</p>",
                                       "Location: https://127.0.0.1:" + QByteArray::number(porta) +
                                           "/novo\r\n");
        }
        if (p.Caminho == "/claro") {
            return doRespostaHttpTeste(302, "Found", {},
                                       "Location: http://127.0.0.1:" + QByteArray::number(claro.Porta()) +
                                           "/\r\n");
        }
        // Any other path echoes the method and body, so the test sees what reached the new
        // address.
        return doRespostaHttpTeste(200, "OK", p.Metodo + ' ' + p.Corpo);
    });
    porta = servidor.Porta();
    TClienteCurl::TConfiguracao conf = confiavel();
    // SomenteHttps follows redirects, but only to https addresses.
    conf.Redirecionamento = TClienteCurl::TRedirecionamento::SomenteHttps;
    TClienteCurl cliente(conf);

    TClienteCurl::TPedido post = pedido(servidor.Url(QStringLiteral("/velho")));
    post.Metodo = TClienteCurl::TMetodo::Post;
    post.Corpo = "<pedido/>";
    const TClienteCurl::TResultado r = cliente.Executar(post);
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Corpo, "POST <pedido/>"); // the same request goes to the new address
    TPastaTeste pasta;
    const TClienteCurl::TResultado baixado =
        cliente.Baixar(pedido(servidor.Url(QStringLiteral("/velho"))), pasta.Arquivo(QStringLiteral("novo")));
    EXPECT_TRUE(baixado.IsSucesso()) << baixado.Mensagem.toStdString();
    // The download of /velho also follows to /novo; a GET carries no body, hence "GET " alone.
    EXPECT_EQ(pasta.Ler(QStringLiteral("novo")), "GET ");

    const TClienteCurl::TResultado rebaixado =
        cliente.Executar(pedido(servidor.Url(QStringLiteral("/claro"))));
    // The redirect to plain http is refused and the http listener gets no connection.
    EXPECT_FALSE(rebaixado.IsOk());
    EXPECT_FALSE(claro.IsConexaoPendente());

    TClienteCurl semSeguir(confiavel());
    // With the default configuration the 301 comes back as-is, unfollowed.
    EXPECT_EQ(semSeguir.Executar(pedido(servidor.Url(QStringLiteral("/velho")))).Status, 301);
}

// The server takes one connection at a time: an old connection left open stalls the new one.
TEST_F(ClienteCurl, ConexaoMantidaAteMudarOQueAFormou) {
    TPastaTeste pasta;
    // The CA is copied into the test folder so its contents can be rewritten later.
    QFile ca(certs().CaPem);
    ASSERT_TRUE(ca.open(QIODevice::ReadOnly));
    const QByteArray pem = ca.readAll();
    pasta.Escrever(QStringLiteral("ca.pem"), pem);
    TServidorTlsTeste servidor({.VersaoMaxima = 0x0304, .ManterConexao = true}, [](const TPedidoTeste&) {
        return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    TClienteCurl::TConfiguracao conf = confiavel();
    conf.ArquivoCa = pasta.Arquivo(QStringLiteral("ca.pem"));
    TClienteCurl cliente(conf);
    const auto enviar = [&] {
        const TClienteCurl::TResultado r = cliente.Executar(pedido(servidor.Url()));
        EXPECT_TRUE(r.IsSucesso()) << r.Mensagem.toStdString();
        return servidor.Pedidos().back();
    };

    // Two requests in a row reuse connection 1.
    EXPECT_EQ(enviar().Conexao, 1);
    EXPECT_EQ(enviar().Conexao, 1);
    // Changing a TLS setting through Configuracao() makes the next request open a new connection
    // without resuming the earlier session.
    cliente.Configuracao().VersaoMaxima = TClienteCurl::TVersaoTls::Tls1_2;
    TPedidoTeste p = enviar();
    EXPECT_EQ(p.Conexao, 2);
    EXPECT_FALSE(p.SessaoRetomada);
    // The same file with other contents.
    pasta.Escrever(QStringLiteral("ca.pem"), pem + "\n");
    p = enviar();
    EXPECT_EQ(p.Conexao, 3);
    EXPECT_FALSE(p.SessaoRetomada);
    // Descartar drops the kept connection, so the next request opens a fourth.
    cliente.Descartar();
    EXPECT_EQ(enviar().Conexao, 4);
}

TEST_F(ClienteCurl, ProxyExplicitoComCredenciaisOuODoAmbiente) {
    TServidorTlsTeste servidor({}, [](const TPedidoTeste&) { return doRespostaHttpTeste(200, "OK", "ok"); });
    // The proxy must see a CONNECT tunnel to the test server's address.
    const QByteArray alvo = "CONNECT 127.0.0.1:" + QByteArray::number(servidor.Porta()) + " HTTP/1.1";
    {
        SCOPED_TRACE("explícito");
        // The password contains an '@', and the Basic header must still carry user and password
        // base64-encoded exactly as given.
        TProxyTeste proxy("kardo", "s3nh@");
        TClienteCurl::TConfiguracao conf = confiavel();
        conf.Proxy = QStringLiteral("127.0.0.1:%1").arg(proxy.Porta());
        conf.ProxyUsuario = QStringLiteral("kardo");
        conf.ProxySenha = QStringLiteral("s3nh@");
        TClienteCurl cliente(conf);
        EXPECT_TRUE(cliente.Executar(pedido(servidor.Url())).IsSucesso());
        ASSERT_FALSE(proxy.Pedidos().empty());
        EXPECT_EQ(proxy.Pedidos().back().Linha, alvo);
        EXPECT_EQ(proxy.Pedidos().back().Cabecalhos.value("proxy-authorization"),
                  "Basic " + QByteArray("kardo:s3nh@").toBase64());
    }
    {
        SCOPED_TRACE("do ambiente");
        TProxyTeste proxy;
        // The variable is set only for this client and cleared right after the call, so no later
        // test picks it up.
        setenv("https_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.Porta()).toUtf8().constData(),
               1);
        TClienteCurl cliente(confiavel());
        const TClienteCurl::TResultado r = cliente.Executar(pedido(servidor.Url()));
        unsetenv("https_proxy");
        EXPECT_TRUE(r.IsSucesso()) << r.Mensagem.toStdString();
        // Exactly one request went through the environment's proxy.
        ASSERT_EQ(proxy.Pedidos().size(), 1u);
        EXPECT_EQ(proxy.Pedidos().back().Linha, alvo);
    }
    {
        SCOPED_TRACE("explícito fora do ar");
        TClienteCurl::TConfiguracao conf = confiavel();
        // An explicit proxy that is down gives SemConexao, and the client does not fall back to a
        // direct connection.
        conf.Proxy = QStringLiteral("127.0.0.1:%1").arg(doPortaFechada());
        TClienteCurl cliente(conf);
        EXPECT_EQ(cliente.Executar(pedido(servidor.Url())).Falha, TFalha::SemConexao);
    }
    // Only the first two blocks reached the server, each through its proxy.
    EXPECT_EQ(servidor.Pedidos().size(), 2u);
}
