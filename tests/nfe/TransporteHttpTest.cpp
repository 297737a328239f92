/*
 * Runs TTransporteHttp end to end against a local TLS test server and checks both sides of each
 * exchange. Most tests build a TServidorTls with a reply callback, set up a TDFeSSL (usually
 * through configurarA1), wrap it in a TTransporteHttp and call Enviar with a request from
 * requisicao. The server records every request it took: method, path, headers, body, client
 * certificate, connection number and session resumption. The tests then assert on those records
 * and on the returned TRespostaHttp, or on the error text that mensagemDe captures. Error texts
 * open with an "Erro Interno" code, an "Erro HTTP" status and the URL, each line ending in CRLF.
 */
#include "nfe/WebServices/TransporteHttp.h"

#include "nfe/apoio/CertificadosTeste.h"
#include "support/Apoio.h"
#include "support/MensagemErro.h"
#include "support/ServidorTlsTeste.h"

#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Every helper and test reads the certificate set through this one accessor, so they all agree on
// the CA, the server identity and the client PFX files.
const TCertificadosTeste& certs() {
    return TCertificadosTeste::Instancia();
}

// Gives an empty array when the file cannot be opened, so a bad path shows up later as empty PFX
// bytes or an empty CA copy, not as an error here.
QByteArray lerArquivo(const QString& aArquivo) {
    QFile f(aArquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using TPedido = TPedidoTeste;

// The shared test server with the NF-e test certificates: it asks for a client certificate
// signed by their CA (required unless CertificadoClienteOpcional).
class TServidorTls : public TServidorTlsTeste {
public:
    // The options pass through comCertificadosNFe before the base is built. Callers therefore give
    // only behaviour flags (keep-alive, TLS versions, optional client certificate), and the CA and
    // server identity always come from the test set.
    TServidorTls(TOpcoes aOpcoes, TResposta aResposta)
        : TServidorTlsTeste(comCertificadosNFe(std::move(aOpcoes)), std::move(aResposta)) {}

    // The default path is the one the first test expects to see as the request path on the server.
    QString Url(const QString& aCaminho = QStringLiteral("/ws/NFeStatusServico4")) const {
        return TServidorTlsTeste::Url(aCaminho);
    }

private:
    // Takes the options by value and overwrites any CA, certificate or key the caller put there.
    // This is why a test cannot swap the server identity through TOpcoes.
    static TOpcoes comCertificadosNFe(TOpcoes aOpcoes) {
        aOpcoes.CaClientesPem = certs().CaPem;
        aOpcoes.CertificadoPem = certs().ServidorPem;
        aOpcoes.ChavePem = certs().ServidorChavePem;
        return aOpcoes;
    }
};

// Every reply built here carries the SOAP content type. aExtra is appended after that line, so it
// must end in CRLF itself, as the redirect's Location line does.
QByteArray respostaHttp(int aStatus, const QByteArray& aFrase, const QByteArray& aCorpo,
                        const QByteArray& aExtra = {}) {
    return doRespostaHttpTeste(aStatus, aFrase, aCorpo, "Content-Type: application/soap+xml\r\n" + aExtra);
}

// A 200 that leaves the connection open for the next request.
QByteArray respostaMantida(const QByteArray& aCorpo) {
    // The explicit Content-Length lets the client find the end of the body while the socket stays
    // open. For example, "<eco><um/></eco>" gives 5 + 5 + 6 = 16.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\nContent-Length: " +
           QByteArray::number(aCorpo.size()) + "\r\n\r\n" + aCorpo;
}

// Wraps the received body unchanged, so a test can compare the answer byte for byte with what it
// sent, including the UTF-8 ç of the first test.
TServidorTls::TResposta eco() {
    return [](const TPedido& p) { return respostaHttp(200, "OK", "<eco>" + p.Corpo + "</eco>"); };
}

// The A1 test certificate, the test CA trusted, time-outs short.
void configurarA1(TDFeSSL& aSSL) {
    // Cases change single fields after this call, so the order matters: configurarA1 first, then
    // the change, or the change would be overwritten.
    aSSL.setSSLLib(TSSLLib::libOpenSSL);
    aSSL.setArquivoPFX(certs().Principal.Pfx);
    aSSL.setSenha(TCertificadosTeste::kSenha);
    aSSL.setArquivoCA(certs().CaPem);
    aSSL.setTimeOut(1000);
}

// The default body is not empty, so Enviar posts it. Passing {} as the body, as the GET test does,
// switches to GET. SoapAction is always filled in, and tests that want none clear it.
TRequisicaoHttp requisicao(const QString& aUrl, const QByteArray& aCorpo = "<consStatServ/>") {
    TRequisicaoHttp r;
    r.Url = aUrl;
    r.Corpo = aCorpo;
    r.SoapAction =
        QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF");
    return r;
}

// A port nobody listens on.
int portaFechada() {
    // end{} zeroes sin_port, so bind asks the kernel for any free loopback port and getsockname
    // reads back which one it chose. The socket is closed without ever listening, so a connect to
    // that port is refused.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in end{};
    end.sin_family = AF_INET;
    end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tam = sizeof(end);
    bind(s, reinterpret_cast<sockaddr*>(&end), tam);
    getsockname(s, reinterpret_cast<sockaddr*>(&end), &tam);
    close(s);
    return ntohs(end.sin_port);
}

class TransporteHttp : public ::testing::Test {
protected:
    // gtest calls this once, before the first test of the suite. Both changes affect only this
    // process.
    static void SetUpTestSuite() {
        // The machine's proxy would carry the loopback requests away.
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            unsetenv(v);
        }
        // The test server writes to clients that gave up (the oversized answer).
        signal(SIGPIPE, SIG_IGN);
    }
};

} // namespace

// The same POST is made with three ways of supplying the A1 certificate. Each case builds a fresh
// server, so Pedidos() holds exactly one request per case.
TEST_F(TransporteHttp, PostaComCabecalhosECertificadoA1DeArquivoDeBytesEDeFormatoAntigo) {
    struct TCaso {
        const char* nome;
        std::function<void(TDFeSSL&)> fonte;
    };
    // In the second case the bytes are set first and a missing path after. Success therefore shows
    // that a later ArquivoPFX neither clears DadosPFX nor outranks it.
    const std::vector<TCaso> casos{
        {"arquivo", [](TDFeSSL&) {}},
        {"bytes (DadosPFX vence ArquivoPFX)",
         [](TDFeSSL& s) {
             s.setDadosPFX(lerArquivo(certs().Principal.Pfx));
             s.setArquivoPFX(QStringLiteral("/nao/existe.pfx"));
         }},
        {"RC2-40/3DES", [](TDFeSSL& s) { s.setArquivoPFX(certs().PfxLegado); }},
    };
    for (const TCaso& caso : casos) {
        // SCOPED_TRACE adds the case name to every failure inside the loop, so a failure points to
        // the certificate source that broke.
        SCOPED_TRACE(caso.nome);
        TServidorTls servidor({}, eco());
        TDFeSSL ssl;
        configurarA1(ssl);
        caso.fonte(ssl);
        TTransporteHttp transporte(ssl);
        TRequisicaoHttp r = requisicao(servidor.Url(), "<consStatServ versao=\"4.00\">ç</consStatServ>");
        r.Authorization = QStringLiteral("Bearer abc");

        const TRespostaHttp resposta = transporte.Enviar(r);

        EXPECT_EQ(resposta.HttpStatus, 200);
        EXPECT_EQ(resposta.Corpo, "<eco><consStatServ versao=\"4.00\">ç</consStatServ></eco>");
        ASSERT_EQ(servidor.Pedidos().size(), 1u);
        const TPedido p = servidor.Pedidos().front();
        EXPECT_EQ(p.Metodo, "POST");
        EXPECT_EQ(p.Caminho, "/ws/NFeStatusServico4");
        EXPECT_EQ(p.Corpo, r.Corpo);
        EXPECT_EQ(p.Cabecalhos.value("host"), "127.0.0.1:" + QByteArray::number(servidor.Porta()));
        EXPECT_EQ(p.Cabecalhos.value("content-type"), "application/soap+xml; charset=utf-8");
        EXPECT_EQ(p.Cabecalhos.value("accept-charset"), "utf-8");
        EXPECT_EQ(p.Cabecalhos.value("soapaction"),
                  "\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF\"");
        EXPECT_EQ(p.Cabecalhos.value("authorization"), "Bearer abc");
        // With no Expect header, the client does not wait for a 100 Continue before it sends the
        // body.
        EXPECT_FALSE(p.Cabecalhos.contains("expect"));
        EXPECT_TRUE(p.CertificadoCliente.contains(QStringLiteral("EMPRESA TESTE LTDA")))
            << p.CertificadoCliente.toStdString();
    }
}

// A request with an empty body goes as GET, and the query string stays part of the path. A content
// type without a charset gets "; charset=utf-8" appended. An empty SoapAction or Authorization
// sends no header at all.
TEST_F(TransporteHttp, SemCorpoUsaGetESemCharsetAcrescentaUtf8) {
    TServidorTls servidor({}, eco());
    TDFeSSL ssl;
    configurarA1(ssl);
    TTransporteHttp transporte(ssl);
    TRequisicaoHttp r = requisicao(servidor.Url(QStringLiteral("/ws?wsdl")), {});
    r.ContentType = QStringLiteral("text/xml");
    r.SoapAction.clear();

    transporte.Enviar(r);

    ASSERT_EQ(servidor.Pedidos().size(), 1u);
    const TPedido p = servidor.Pedidos().front();
    EXPECT_EQ(p.Metodo, "GET");
    EXPECT_EQ(p.Caminho, "/ws?wsdl");
    EXPECT_EQ(p.Cabecalhos.value("content-type"), "text/xml; charset=utf-8");
    EXPECT_FALSE(p.Cabecalhos.contains("soapaction"));
    EXPECT_FALSE(p.Cabecalhos.contains("authorization"));
}

// The A3 path uses a PKCS#11 module, a serial number and a PIN instead of a PFX. The test is
// skipped with the reason given by the certificate set when no token is available.
TEST_F(TransporteHttp, CertificadoA3DoToken) {
    const TCertificadosTeste& c = certs();
    if (!c.TokenDisponivel) {
        GTEST_SKIP() << c.MotivoSemToken.toStdString();
    }
    TServidorTls servidor({}, eco());
    TDFeSSL ssl;
    ssl.setSSLLib(TSSLLib::libOpenSSL);
    ssl.setModuloPKCS11(c.ModuloSoftHSM);
    ssl.setNumeroSerie(c.Principal.NumeroSerie);
    ssl.setSenha(TCertificadosTeste::kPIN);
    ssl.setArquivoCA(c.CaPem);
    ssl.setTimeOut(5000);
    TTransporteHttp transporte(ssl);

    // Twice: the second post reuses the open token key.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(transporte.Enviar(requisicao(servidor.Url())).Corpo, "<eco><consStatServ/></eco>");
    }
    ASSERT_EQ(servidor.Pedidos().size(), 2u);
    EXPECT_TRUE(servidor.Pedidos().back().CertificadoCliente.contains(QStringLiteral("EMPRESA TESTE LTDA")));
}

// 500 lies outside the accepted 200 to 202, so Enviar throws. The message holds internal code 0,
// the HTTP status, the URL, the reason phrase and the server's body, in that order.
TEST_F(TransporteHttp, StatusForaDe200a202DaOErroInternoComDescricaoECorpo) {
    TServidorTls servidor({}, [](const TPedido&) {
        return respostaHttp(500, "Internal Server Error", "<soap:Fault>falhou</soap:Fault>");
    });
    TDFeSSL ssl;
    configurarA1(ssl);
    TTransporteHttp transporte(ssl);

    EXPECT_EQ(mensagemDe([&] { transporte.Enviar(requisicao(servidor.Url())); }),
              QStringLiteral("Erro Interno: 0\r\nErro HTTP: 500\r\nURL: %1\r\nInternal Server Error\r\n"
                             "<soap:Fault>falhou</soap:Fault>")
                  .arg(servidor.Url()));
}

// 202 is the upper end of the accepted range, and its body is still returned as the answer.
TEST_F(TransporteHttp, AceitaStatus202) {
    TServidorTls servidor({}, [](const TPedido&) { return respostaHttp(202, "Accepted", "<ok/>"); });
    TDFeSSL ssl;
    configurarA1(ssl);
    TTransporteHttp transporte(ssl);

    const TRespostaHttp r = transporte.Enviar(requisicao(servidor.Url()));
    EXPECT_EQ(r.HttpStatus, 202);
    EXPECT_EQ(r.Corpo, "<ok/>");
}

// The handler gives an empty reply, so no answer reaches the client within the 500 time-out. Only
// the start of the message is checked because more text may follow it.
TEST_F(TransporteHttp, ServidorQueNaoRespondeEsgotaOTempo) {
    TServidorTls servidor({}, [](const TPedido&) { return QByteArray(); });
    TDFeSSL ssl;
    configurarA1(ssl);
    ssl.setTimeOut(500);
    TTransporteHttp transporte(ssl);

    try {
        transporte.Enviar(requisicao(servidor.Url()));
        // FAIL returns from the test body, so reaching it means Enviar came back without throwing.
        FAIL() << "sem erro";
    } catch (const ETempoEsgotadoHttp& e) {
        const QString m = e.Mensagem();
        EXPECT_TRUE(m.startsWith(QStringLiteral("Erro Interno: 10060\r\nErro HTTP: 0\r\nURL: %1\r\n"
                                                "Connection Time Out (12002 - tempo esgotado)\r\n")
                                     .arg(servidor.Url())))
            << m.toStdString();
    }
}

// Each connection failure carries a fixed internal code: a refused connection gives 12029 and a
// name that does not resolve gives 12007. The ".invalid" domain is reserved never to resolve.
TEST_F(TransporteHttp, FalhasDeConexaoLevamOsNumerosQueOFluxoClassifica) {
    struct TCaso {
        const char* nome;
        QString url;
        QString proxy;
        QString inicio;
    };
    // One closed port serves both the direct URL and the proxy port of the third case.
    const QString fechada = QString::number(portaFechada());
    const std::vector<TCaso> casos{
        {"porta fechada",
         QStringLiteral("https://127.0.0.1:%1/ws").arg(fechada),
         {},
         QStringLiteral("Erro Interno: 12029\r\nErro HTTP: 0\r\n")},
        {"nome que não resolve",
         QStringLiteral("https://kardo-sefaz.invalid/ws"),
         {},
         QStringLiteral("Erro Interno: 12007\r\nErro HTTP: 0\r\n")},
        // Through the configured proxy the name is not resolved here: the proxy is what fails.
        {"proxy configurado fora do ar", QStringLiteral("https://kardo-sefaz.invalid/ws"), fechada,
         QStringLiteral("Erro Interno: 12029\r\nErro HTTP: 0\r\n")},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TDFeSSL ssl;
        configurarA1(ssl);
        if (!caso.proxy.isEmpty()) {
            ssl.setProxyHost(QStringLiteral("127.0.0.1"));
            ssl.setProxyPort(caso.proxy);
        }
        TTransporteHttp transporte(ssl);
        try {
            transporte.Enviar(requisicao(caso.url));
            ADD_FAILURE() << "sem erro";
        } catch (const ETempoEsgotadoHttp& e) {
            ADD_FAILURE() << "tempo esgotado: " << e.Mensagem().toStdString();
        } catch (const EKardoException& e) {
            EXPECT_TRUE(e.Mensagem().startsWith(caso.inicio + QStringLiteral("URL: ") + caso.url))
                << e.Mensagem().toStdString();
        }
    }
}

// The handler answers FECHAR, and the server then closes with no reply after reading the request.
// Because the request did arrive, the result is uncertain: it gives code 10054 with exactly one
// recorded request.
TEST_F(TransporteHttp, ConexaoEncerradaDepoisDoPedidoEhResultadoIncerto) {
    TServidorTls servidor({}, [](const TPedido&) { return QByteArray("FECHAR"); });
    TDFeSSL ssl;
    configurarA1(ssl);
    TTransporteHttp transporte(ssl);

    const QString m = mensagemDe([&] { transporte.Enviar(requisicao(servidor.Url())); });
    EXPECT_TRUE(m.startsWith(QStringLiteral("Erro Interno: 10054\r\n"))) << m.toStdString();
    EXPECT_EQ(servidor.Pedidos().size(), 1u);
}

// Clearing ArquivoCA leaves the test CA untrusted. The handshake fails with code 60, and the empty
// Pedidos() shows that no request was sent.
TEST_F(TransporteHttp, ServidorNaoConfiavelSemArquivoCA) {
    TServidorTls servidor({}, eco());
    TDFeSSL ssl;
    configurarA1(ssl);
    ssl.setArquivoCA({});
    TTransporteHttp transporte(ssl);

    const QString m = mensagemDe([&] { transporte.Enviar(requisicao(servidor.Url())); });
    EXPECT_TRUE(m.startsWith(QStringLiteral("Erro Interno: 60\r\nErro HTTP: 0\r\nURL: %1\r\n"
                                            "O certificado do servidor não é confiável\r\n")
                                 .arg(servidor.Url())))
        << m.toStdString();
    EXPECT_TRUE(servidor.Pedidos().empty());
}

// The port is known only after the server is built, so the callback captures porta by reference.
// The callback runs only when a request arrives, and by then porta has been assigned.
TEST_F(TransporteHttp, RedirecionamentoRepeteOPost) {
    int porta = 0;
    TServidorTls servidor({}, [&porta](const TPedido& p) {
        if (p.Caminho == "/velho") {
            return respostaHttp(302, "Found", {},
                                "Location: https://127.0.0.1:" + QByteArray::number(porta) + "/novo\r\n");
        }
        return respostaHttp(200, "OK", "<novo>" + p.Corpo + "</novo>");
    });
    porta = servidor.Porta();
    TDFeSSL ssl;
    configurarA1(ssl);
    TTransporteHttp transporte(ssl);

    EXPECT_EQ(transporte.Enviar(requisicao(servidor.Url(QStringLiteral("/velho")))).Corpo,
              "<novo><consStatServ/></novo>");
    // Two requests: /velho answered with 302, then /novo. The follow-up is still a POST with the
    // same body and the same SOAPAction, not a GET.
    ASSERT_EQ(servidor.Pedidos().size(), 2u);
    const TPedido segundo = servidor.Pedidos().back();
    EXPECT_EQ(segundo.Caminho, "/novo");
    EXPECT_EQ(segundo.Metodo, "POST");
    EXPECT_EQ(segundo.Corpo, "<consStatServ/>");
    EXPECT_EQ(segundo.Cabecalhos.value("soapaction"),
              servidor.Pedidos().front().Cabecalhos.value("soapaction"));
}

// The server accepts only TLS 1.3, so the TLS 1.2 and LT_all cases fail with code 35 during the
// handshake. Only the 1.3 case reaches the server, which gives one request in total.
TEST_F(TransporteHttp, VersaoDoTLSConfigurada) {
    TServidorTls servidor({.VersaoMinima = TLS1_3_VERSION, .VersaoMaxima = TLS1_3_VERSION}, eco());
    struct TCaso {
        TSSLType tipo;
        bool aceita;
    };
    for (const TCaso caso : {TCaso{TSSLType::LT_TLSv1_2, false}, TCaso{TSSLType::LT_all, false},
                             TCaso{TSSLType::LT_TLSv1_3, true}}) {
        SCOPED_TRACE(static_cast<int>(caso.tipo));
        TDFeSSL ssl;
        configurarA1(ssl);
        ssl.setSSLType(caso.tipo);
        TTransporteHttp transporte(ssl);
        const QString m = mensagemDe([&] { transporte.Enviar(requisicao(servidor.Url())); });
        if (caso.aceita) {
            // "<nenhum erro>" is the text mensagemDe returns when the call throws nothing.
            EXPECT_EQ(m, QStringLiteral("<nenhum erro>"));
        } else {
            EXPECT_TRUE(m.startsWith(QStringLiteral("Erro Interno: 35\r\n"))) << m.toStdString();
        }
    }
    EXPECT_EQ(servidor.Pedidos().size(), 1u);
}

// Each bad setting must fail with its own message before any connection opens. The empty Pedidos()
// at the end covers every case in the test, including the wrong password and the CRLF SOAPAction.
TEST_F(TransporteHttp, ConfiguracoesInvalidasDaoErroClaroSemConectar) {
    struct TCaso {
        const char* nome;
        std::function<void(TDFeSSL&)> ajuste;
        QString mensagem;
    };
    const std::vector<TCaso> casos{
        {"SSLv3", [](TDFeSSL& s) { s.setSSLType(TSSLType::LT_SSLv3); },
         QStringLiteral("Tipo de SSL não suportado: LT_SSLv3")},
        {"SSLv2", [](TDFeSSL& s) { s.setSSLType(TSSLType::LT_SSLv2); },
         QStringLiteral("Tipo de SSL não suportado: LT_SSLv2")},
        {"SSHv2", [](TDFeSSL& s) { s.setSSLType(TSSLType::LT_SSHv2); },
         QStringLiteral("Tipo de SSL não suportado: LT_SSHv2")},
        {"CA ausente", [](TDFeSSL& s) { s.setArquivoCA(QStringLiteral("/nao/existe/cas.pem")); },
         QStringLiteral("Arquivo de autoridades certificadoras não encontrado: /nao/existe/cas.pem")},
        {"PFX ausente", [](TDFeSSL& s) { s.setArquivoPFX(QStringLiteral("/nao/existe/a1.pfx")); },
         QStringLiteral("Arquivo: /nao/existe/a1.pfx não encontrado")},
    };
    TServidorTls servidor({}, eco());
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TDFeSSL ssl;
        configurarA1(ssl);
        caso.ajuste(ssl);
        TTransporteHttp transporte(ssl);
        EXPECT_EQ(mensagemDe([&] { transporte.Enviar(requisicao(servidor.Url())); }), caso.mensagem);
    }
    {
        SCOPED_TRACE("senha errada");
        TDFeSSL ssl;
        configurarA1(ssl);
        ssl.setSenha(QStringLiteral("errada"));
        TTransporteHttp transporte(ssl);
        // Only containment is checked, because the wrong-password message may carry more text
        // around it.
        EXPECT_TRUE(mensagemDe([&] {
                        transporte.Enviar(requisicao(servidor.Url()));
                    }).contains(QStringLiteral("Senha informada está errada")));
    }
    {
        // A line break would let the action add headers of its own.
        SCOPED_TRACE("SOAPAction com quebra de linha");
        TDFeSSL ssl;
        configurarA1(ssl);
        TTransporteHttp transporte(ssl);
        TRequisicaoHttp r = requisicao(servidor.Url());
        r.SoapAction = QStringLiteral("acao\r\nX-Injetado: 1");
        const QString m = mensagemDe([&] { transporte.Enviar(r); });
        // A SOAPAction containing CR or LF is rejected with code 43 before sending, so no injected
        // header line can reach the server.
        EXPECT_TRUE(m.startsWith(
            QStringLiteral("Erro Interno: 43\r\nErro HTTP: 0\r\nURL: %1\r\n").arg(servidor.Url())))
            << m.toStdString();
    }
    EXPECT_TRUE(servidor.Pedidos().empty());
}

// 21 MiB is one MiB over the 20 MB limit named in the message. Without Content-Length, the
// "Connection: close" reply ends its body only at close, so the limit has to be enforced while
// reading.
TEST_F(TransporteHttp, RespostaGrandeDemaisEhRecusada) {
    const QByteArray corpo(21 * 1024 * 1024, 'x');
    // Declared up front, and only found out while receiving (no Content-Length).
    for (const bool declarado : {true, false}) {
        SCOPED_TRACE(declarado);
        TServidorTls servidor({}, [&corpo, declarado](const TPedido&) {
            return declarado ? respostaHttp(200, "OK", corpo)
                             : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + corpo;
        });
        TDFeSSL ssl;
        configurarA1(ssl);
        // A longer time-out keeps the large transfer from failing as a time-out before the size
        // check can fire.
        ssl.setTimeOut(10000);
        TTransporteHttp transporte(ssl);

        EXPECT_EQ(
            mensagemDe([&] { transporte.Enviar(requisicao(servidor.Url())); }),
            QStringLiteral("Resposta do webservice muito grande (mais de 20 MB): %1").arg(servidor.Url()));
    }
}

// Connection numbers start at 1, so a second request on connection 1 means the client kept the
// socket open and reused it. The client certificate is still seen on the reused connection.
TEST_F(TransporteHttp, PostsSeguidosAoMesmoServidorUsamUmaConexao) {
    TServidorTls servidor({.ManterConexao = true},
                          [](const TPedido& p) { return respostaMantida("<eco>" + p.Corpo + "</eco>"); });
    TDFeSSL ssl;
    configurarA1(ssl);
    TTransporteHttp transporte(ssl);

    EXPECT_EQ(transporte.Enviar(requisicao(servidor.Url(), "<um/>")).Corpo, "<eco><um/></eco>");
    EXPECT_EQ(transporte.Enviar(requisicao(servidor.Url(), "<dois/>")).Corpo, "<eco><dois/></eco>");

    const std::vector<TPedido> pedidos = servidor.Pedidos();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[1].Conexao, 1); // one TLS handshake for both
    EXPECT_EQ(pedidos[1].Corpo, "<dois/>");
    EXPECT_TRUE(pedidos[1].CertificadoCliente.contains(QStringLiteral("EMPRESA TESTE LTDA")));
}

// The server takes one connection at a time: an old connection left open stalls the new one.
TEST_F(TransporteHttp, MudancaQueDaFormaAConexaoAbreOutraSemRetomarASessao) {
    // The CA is copied under another path with the same content, so the ArquivoCA case changes
    // only the path, not which CA is trusted.
    TPastaTeste pasta;
    pasta.Escrever(QStringLiteral("cas.pem"), lerArquivo(certs().CaPem));
    struct TCaso {
        const char* nome;
        std::function<void(TDFeSSL&)> mudanca;
        QString certificadoDepois; // part of the subject the second connection presents; empty: none
    };
    const QString principal = QStringLiteral("EMPRESA TESTE LTDA");
    const std::vector<TCaso> casos{
        {"outro arquivo PFX",
         [](TDFeSSL& s) {
             s.setArquivoPFX(certs().SoSAN.Pfx);
             s.DescarregarCertificado();
         },
         QStringLiteral("EMPRESA SAN LTDA")},
        {"outros bytes PFX",
         [](TDFeSSL& s) {
             s.setDadosPFX(lerArquivo(certs().SoSAN.Pfx));
             s.DescarregarCertificado();
         },
         QStringLiteral("EMPRESA SAN LTDA")},
        {"sem certificado na conexão", [](TDFeSSL& s) { s.setUseCertificateHTTP(false); }, {}},
        {"SSLType", [](TDFeSSL& s) { s.setSSLType(TSSLType::LT_all); }, principal},
        {"ArquivoCA", [&pasta](TDFeSSL& s) { s.setArquivoCA(pasta.Arquivo(QStringLiteral("cas.pem"))); },
         principal},
    };
    // Each case gets a fresh server. CertificadoClienteOpcional lets the case without a
    // certificate connect, and then CertificadoCliente is empty.
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TServidorTls servidor({.ManterConexao = true, .CertificadoClienteOpcional = true},
                              [](const TPedido&) { return respostaMantida("<ok/>"); });
        TDFeSSL ssl;
        configurarA1(ssl);
        TTransporteHttp transporte(ssl);
        // The first post opens connection 1. Changing the setting afterwards must make the second
        // post open connection 2 with a full handshake (no resumed session) that shows the new
        // identity.
        transporte.Enviar(requisicao(servidor.Url()));
        caso.mudanca(ssl);
        transporte.Enviar(requisicao(servidor.Url()));

        const std::vector<TPedido> pedidos = servidor.Pedidos();
        ASSERT_EQ(pedidos.size(), 2u);
        EXPECT_TRUE(pedidos[0].CertificadoCliente.contains(principal));
        EXPECT_EQ(pedidos[1].Conexao, 2);
        EXPECT_FALSE(pedidos[1].SessaoRetomada);
        if (caso.certificadoDepois.isEmpty()) {
            EXPECT_EQ(pedidos[1].CertificadoCliente, QString());
        } else {
            EXPECT_TRUE(pedidos[1].CertificadoCliente.contains(caso.certificadoDepois))
                << pedidos[1].CertificadoCliente.toStdString();
        }
    }
}

// Closed without an answer on a reused connection: the request may have been taken,
// so it is not sent again by itself; the next post opens a new connection.
TEST_F(TransporteHttp, ConexaoReusadaEncerradaSemRespostaNaoReenviaOPedido) {
    // Only the "<fechar/>" body makes the handler drop the connection. Every other body gets a
    // kept-alive "<ok/>".
    TServidorTls servidor({.ManterConexao = true}, [](const TPedido& p) {
        return p.Corpo == "<fechar/>" ? QByteArray("FECHAR") : respostaMantida("<ok/>");
    });
    TDFeSSL ssl;
    configurarA1(ssl);
    TTransporteHttp transporte(ssl);

    transporte.Enviar(requisicao(servidor.Url()));
    // The second post travels on the reused connection 1 and is reported with code 10054 rather
    // than being sent again quietly. The three recorded requests show that nothing was resent.
    const QString m = mensagemDe([&] { transporte.Enviar(requisicao(servidor.Url(), "<fechar/>")); });
    EXPECT_TRUE(m.startsWith(
        QStringLiteral("Erro Interno: 10054\r\nErro HTTP: 0\r\nURL: %1\r\n").arg(servidor.Url())))
        << m.toStdString();
    EXPECT_EQ(transporte.Enviar(requisicao(servidor.Url())).Corpo, "<ok/>");

    const std::vector<TPedido> pedidos = servidor.Pedidos();
    ASSERT_EQ(pedidos.size(), 3u);
    EXPECT_EQ(pedidos[1].Corpo, "<fechar/>");
    EXPECT_EQ(pedidos[1].Conexao, 1);
    // The third post opens a new connection, because the server closed the old one.
    EXPECT_GT(pedidos[2].Conexao, 1);
}
