/*
 * Tests the registry lookups of TConsultasCadastro against local test servers: address by CEP,
 * company by CNPJ, and mail settings. doOpcoes builds options that inject the internet probe and
 * short time-outs, and doErroDe turns a thrown exception into its message so each case compares
 * text. The first test points every address at a closed loopback port, so any expected message
 * there must come from checks made before a request. The ConsultasServidor fixture obtains a
 * TServidorConsultasTeste, writes its installation file into a test folder, and checks both the
 * answers and which GET requests reached the server. Each fixture test returns early and passes
 * when no server is ready.
 */
#include "registers/ConsultasCadastro.h"

#include "core/Erro.h"
#include "core/HelperIni.h"
#include "core/Implantacao.h"
#include "registers/apoio/ApoioConsultas.h"
#include "support/Apoio.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The message a lookup raises; empty when it raises nothing.
QString doErroDe(const std::function<void()>& aAcao) {
    // Only std::exception is caught; anything else thrown by the action propagates and fails the
    // test.
    try {
        aAcao();
    } catch (const std::exception& e) {
        // The caught exception's text becomes the result, so callers compare messages rather than
        // exception types.
        return doMensagemDe(e);
    }
    // A null QString, so isEmpty() is true when the action raised nothing.
    return {};
}

// Short time-outs: the slow answers of the stand-in take 3 s.
TConsultasCadastro::TOpcoes doOpcoes(int* aSondagens = nullptr, bool aInternet = true) {
    // The probe captures the counter pointer by value: the counter must outlive every call to
    // opcoes.internet, and a null pointer means "do not count".
    TConsultasCadastro::TOpcoes opcoes;
    opcoes.internet = [aSondagens, aInternet] {
        if (aSondagens) {
            ++*aSondagens;
        }
        return aInternet;
    };
    // 700 ms is well below the 3 s slow answers, so slow cases end in a time-out quickly instead
    // of waiting for the answer.
    opcoes.TempoCepMs = 700;
    opcoes.TempoProvedorMs = 700;
    return opcoes;
}

// Every CNPJ error starts with this header and a CRLF; SMTP errors use a colon and a space
// instead, so tests build expected texts as prefix plus message.
const QString kPrefixoCnpj = QStringLiteral("[ERRO AO CONSULTAR] \r\n");
const QString kPrefixoSmtp = QStringLiteral("[ERRO AO CONSULTAR:] ");

// What is checked before any request, on an installation whose addresses
// lead nowhere: a request would fail with another message.
TEST(ConsultasCadastro, VerificacoesAntesDaRede) {
    TPastaTeste pasta;
    // Port 1 on loopback has no listener, so a request would fail with a connection message, which
    // differs from every message expected here.
    pasta.Escrever(TImplantacao::NomeArquivo(), "[WEBSERVICE]\nURL_BASE=https://127.0.0.1:1\n"
                                                "[CONSULTAS]\nURL_VIACEP=https://127.0.0.1:1\n");

    TEnderecoCep endereco;
    endereco.EnderecoOK = true;
    // A blank CEP raises nothing; EnderecoOK is preset to true so the next checks prove the lookup
    // resets the result.
    EXPECT_TRUE(doErroDe([&] { TConsultasCadastro(doOpcoes()).DoConsultaCEP("  ", endereco); }).isEmpty());
    EXPECT_FALSE(endereco.EnderecoOK);
    EXPECT_TRUE(endereco.Logradouro.isEmpty() && endereco.Municipio.isEmpty());

    struct TCaso {
        const char* Cnpj;
        bool Internet;
        const char* Mensagem;
    };
    // Punctuation alone is empty after removing non-digits; 11 digits (a CPF) and 13 digits
    // ("11.222.333/0001-8" gives 8+4+1) are both refused as not a juridical person.
    const TCaso casos[] = {
        {"11222333000181", false, "Você não possui Conexão com a Internet !"},
        {" ./- ", true, "Informe um CNPJ para consulta !"},
        {"123.456.789-09", true, "Consulta disponível apenas para pessoa JURÍDICA !"},
        {"11.222.333/0001-8", true, "Consulta disponível apenas para pessoa JURÍDICA !"},
    };
    for (const TCaso& caso : casos) {
        int sondagens = 0;
        // A fresh instance and counter per case, so the count of 1 belongs to this CNPJ alone.
        const TConsultasCadastro consultas(doOpcoes(&sondagens, caso.Internet));
        EXPECT_EQ(doErroDe([&] { consultas.doRequestCNPJ(QString::fromUtf8(caso.Cnpj), false); }),
                  kPrefixoCnpj + QString::fromUtf8(caso.Mensagem))
            << caso.Cnpj;
        // The probe comes first, even for a CNPJ that would be refused anyway.
        EXPECT_EQ(sondagens, 1) << caso.Cnpj;
    }

    EXPECT_EQ(doErroDe([] { TConsultasCadastro(doOpcoes(nullptr, false)).doRequestSmtp(); }),
              kPrefixoSmtp + "Você não possui Conexão com a Internet !");
    // An empty URL_BASE makes the provider unconfigured: the SMTP request fails with an address
    // message, and Funcoes() offers no consultarSmtp function.
    pasta.Escrever(TImplantacao::NomeArquivo(), "[WEBSERVICE]\nURL_BASE=\n");
    EXPECT_TRUE(doErroDe([] {
                    TConsultasCadastro(doOpcoes()).doRequestSmtp();
                }).startsWith(kPrefixoSmtp + "Endereço"));
    EXPECT_FALSE(TConsultasCadastro::IsProvedorConfigurado());
    EXPECT_FALSE(TConsultasCadastro(doOpcoes()).Funcoes().consultarSmtp);
}

class ConsultasServidor : public ::testing::Test {
protected:
    void SetUp() override {
        // doObter fills fServidor and reports whether it is usable; the installation file is
        // written only then, so an unready server leaves the folder empty.
        fPronto = TServidorConsultasTeste::doObter(fServidor);
        if (fPronto) {
            fPasta.Escrever(TImplantacao::NomeArquivo(), fServidor.Implantacao());
        }
    }

    // Exact match against the recorded request lines, so the path must carry every digit and slash
    // as sent.
    bool IsPedido(const QString& aCaminho) const {
        return fServidor.Pedidos().contains(QStringLiteral("GET ") + aCaminho);
    }

    // Members are constructed in this order and destroyed in reverse, so fServidor goes before
    // fPasta.
    TPastaTeste fPasta;
    TServidorConsultasTeste fServidor;
    bool fPronto = false;
};

TEST_F(ConsultasServidor, CepNoViaCepDepoisNoOpenCep) {
    if (!fPronto) {
        return;
    }
    const TConsultasCadastro consultas(doOpcoes());
    TEnderecoCep endereco;
    // Surrounding spaces are trimmed; CEP comes back as digits only.
    consultas.DoConsultaCEP(" 01001000 ", endereco);
    EXPECT_TRUE(endereco.EnderecoOK);
    EXPECT_EQ(endereco.CEP, "01001000");
    EXPECT_EQ(endereco.Logradouro, "Praça da Sé");
    EXPECT_EQ(endereco.Bairro, "Sé");
    EXPECT_EQ(endereco.Municipio, "São Paulo");
    EXPECT_EQ(endereco.CodigoIBGE, "3550308");
    EXPECT_EQ(endereco.UF, "SP");
    EXPECT_TRUE(endereco.Complemento.isEmpty());
    // ViaCEP answered, so OpenCEP was never asked.
    EXPECT_FALSE(IsPedido("/opencep/v1/01001000"));

    // ViaCEP does not know it ({"erro": "true"}); OpenCEP does.
    TEnderecoCep outro;
    // The hyphen is removed before the request; both paths carry 20040020.
    consultas.DoConsultaCEP("20040-020", outro);
    EXPECT_TRUE(outro.EnderecoOK);
    EXPECT_EQ(outro.Logradouro, "Avenida Rio Branco");
    EXPECT_EQ(outro.Municipio, "Rio de Janeiro");
    EXPECT_EQ(outro.CodigoIBGE, "3304557");
    EXPECT_TRUE(IsPedido("/viacep/ws/20040020/json/"));
    EXPECT_TRUE(IsPedido("/opencep/v1/20040020"));
}

TEST_F(ConsultasServidor, CepNaoEncontradoEFalhas) {
    if (!fPronto) {
        return;
    }
    struct TCaso {
        const char* Cep;
        const char* Inicio; // the whole message when Meio is empty
        const char* Meio;
    };
    const TCaso casos[] = {
        // {"erro": true} on ViaCEP, 404 on OpenCEP: the CEP as typed.
        {"99999999", "CEP \"99999999\" não encontrado !", ""},
        // ViaCEP too slow, OpenCEP 404: the network failure, not "not found".
        {"70000000", "Falha ao acessar o serviço de CEP ViaCEP", "tempo esgotado"},
        // Both fail: both messages, a line break between them.
        {"50000000",
         "O serviço de CEP ViaCEP respondeu HTTP 500.\r\nResposta inválida do serviço de CEP OpenCEP",
         "JSON"},
    };
    const TConsultasCadastro consultas(doOpcoes());
    for (const TCaso& caso : casos) {
        TEnderecoCep endereco;
        const QString erro =
            doErroDe([&] { consultas.DoConsultaCEP(QString::fromUtf8(caso.Cep), endereco); });
        // An empty Meio means the whole message must match exactly; otherwise only its start and
        // one inner fragment are checked.
        if (*caso.Meio == '\0') {
            EXPECT_EQ(erro, QString::fromUtf8(caso.Inicio));
        } else {
            EXPECT_TRUE(erro.startsWith(QString::fromUtf8(caso.Inicio))) << erro.toStdString();
            EXPECT_TRUE(erro.contains(QString::fromUtf8(caso.Meio))) << erro.toStdString();
        }
        // The address stays not-OK after every failure, not just after "not found".
        EXPECT_FALSE(endereco.EnderecoOK) << caso.Cep;
    }
    // A ViaCEP time-out followed by an OpenCEP 404 yields one message with no CRLF: the 404 adds
    // nothing to join.
    EXPECT_EQ(doErroDe([&] {
                  TEnderecoCep endereco;
                  consultas.DoConsultaCEP("70000000", endereco);
              }).count(QStringLiteral("\r\n")),
              0);

    // The stand-in's certificate is trusted only through CA_ARQUIVO.
    fPasta.Escrever(TImplantacao::NomeArquivo(), fServidor.Implantacao(QStringLiteral("/provedor"), false));
    TEnderecoCep endereco;
    // The same consultas instance follows the rewritten file, so the settings are read at each
    // lookup, not at construction.
    const QString erro = doErroDe([&] { consultas.DoConsultaCEP("01001000", endereco); });
    EXPECT_TRUE(erro.contains(QStringLiteral("certificado do servidor não é confiável")))
        << erro.toStdString();
    EXPECT_FALSE(endereco.EnderecoOK);
}

TEST_F(ConsultasServidor, SegundoServicoDesligadoSoPerguntaAoViaCep) {
    if (!fPronto) {
        return;
    }
    // With the second service turned off, ViaCEP's "not found" is final.
    THelperIni::doGravaBoolean(QStringLiteral("PARAMETROS"), QStringLiteral("CONSULTAR_SEGUNDO_WS_CEP"),
                               false, QString());
    TEnderecoCep endereco;
    // OpenCEP would know it.
    EXPECT_EQ(doErroDe([&] { TConsultasCadastro(doOpcoes()).DoConsultaCEP("20040021", endereco); }),
              "CEP \"20040021\" não encontrado !");
    EXPECT_TRUE(IsPedido("/viacep/ws/20040021/json/"));
    EXPECT_FALSE(IsPedido("/opencep/v1/20040021"));
}

TEST_F(ConsultasServidor, CnpjNoWebServiceDoFornecedor) {
    if (!fPronto) {
        return;
    }
    const TConsultasCadastro consultas(doOpcoes());
    // A formatted CNPJ is accepted and stored as its 14 digits in FCNPJ.
    const TConfigEmpresa empresa = consultas.doRequestCNPJ("11.222.333/0001-81", false);
    EXPECT_EQ(empresa.FRazaoSocial, "EMPRESA MODELO LTDA");
    EXPECT_EQ(empresa.FNomeFantasia, "MODELO");
    EXPECT_EQ(empresa.FCNPJ, "11222333000181");
    EXPECT_EQ(empresa.FInscricaoEstadual, "110042490114");
    EXPECT_EQ(empresa.FStrCRT, "Simples Nacional");
    EXPECT_EQ(empresa.FCEP, "01001000");
    EXPECT_EQ(empresa.FRua, "Praça da Sé");
    EXPECT_EQ(empresa.FNumero, "100");
    EXPECT_EQ(empresa.FComplemento, "Sala 2");
    EXPECT_EQ(empresa.FBairro, "Sé");
    EXPECT_EQ(empresa.FCidade, "São Paulo");
    EXPECT_EQ(empresa.FUF, "SP");
    EXPECT_EQ(empresa.FIBGE, "3550308");
    // No e-mail in this answer leaves FEmail empty rather than failing.
    EXPECT_TRUE(empresa.FEmail.isEmpty());

    struct TCaso {
        const char* Cnpj;
        bool Atualizado;
        const char* Mensagem; // after the prefix; the start only when Meio is set
        const char* Meio;
    };
    const TCaso casos[] = {
        {"22333444000155", false, "Consulta retornou resultado vazio !", ""},
        {"33444555000166", false, "Consulta não retornou dados !", ""}, // 404
        {"44555666000177", false, "Consulta não retornou dados !", ""}, // 500
        // The full query asks ".../1/0", which the stand-in does not know.
        {"11222333000181", true, "Consulta não retornou dados !", ""},
        {"66777888000199", false, "Resposta inválida do web service do fornecedor", "JSON"},
        {"55666777000188", false, "Falha ao acessar o web service do fornecedor", "tempo esgotado"},
    };
    // Each case expects the CNPJ prefix; Meio works as in the CEP cases.
    for (const TCaso& caso : casos) {
        const QString erro =
            doErroDe([&] { consultas.doRequestCNPJ(QString::fromUtf8(caso.Cnpj), caso.Atualizado); });
        const QString esperado = kPrefixoCnpj + QString::fromUtf8(caso.Mensagem);
        if (*caso.Meio == '\0') {
            EXPECT_EQ(erro, esperado) << caso.Cnpj;
        } else {
            EXPECT_TRUE(erro.startsWith(esperado)) << erro.toStdString();
            EXPECT_TRUE(erro.contains(QString::fromUtf8(caso.Meio))) << erro.toStdString();
        }
    }
    // The updated query (second argument true) asked for the path ending in /1/0.
    EXPECT_TRUE(IsPedido("/provedor/cnpj/find/11222333000181/1/0"));

    // A CPF is refused with no request at all.
    EXPECT_EQ(doErroDe([&] { consultas.doRequestCNPJ("123.456.789-09", false); }),
              kPrefixoCnpj + "Consulta disponível apenas para pessoa JURÍDICA !");
    // No recorded request carries the CPF's digits, so the refusal happened before any network
    // access.
    for (const QString& pedido : fServidor.Pedidos()) {
        EXPECT_FALSE(pedido.contains(QStringLiteral("12345678909"))) << pedido.toStdString();
    }
}

TEST_F(ConsultasServidor, CnpjNoServicoPublicoSemOFornecedor) {
    if (!fPronto) {
        return;
    }
    // An empty provider path leaves the supplier web service out, so the public CNPJ service
    // answers instead.
    fPasta.Escrever(TImplantacao::NomeArquivo(), fServidor.Implantacao(QString()));
    const TConsultasCadastro consultas(doOpcoes());
    const TConfigEmpresa empresa = consultas.doRequestCNPJ("11222333000181", false);
    EXPECT_EQ(empresa.FRazaoSocial, "EMPRESA PUBLICA MODELO LTDA");
    EXPECT_TRUE(empresa.FNomeFantasia.isEmpty());
    EXPECT_EQ(empresa.FCNPJ, "11222333000181");
    EXPECT_EQ(empresa.FRua, "AVENIDA RIO BRANCO");
    EXPECT_EQ(empresa.FNumero, "156");
    EXPECT_EQ(empresa.FComplemento, "ANDAR 3");
    EXPECT_EQ(empresa.FBairro, "CENTRO");
    EXPECT_EQ(empresa.FCidade, "RIO DE JANEIRO");
    EXPECT_EQ(empresa.FUF, "RJ");
    EXPECT_EQ(empresa.FCEP, "20040020");
    // A number in this service's answer.
    EXPECT_EQ(empresa.FIBGE, "3304557");
    EXPECT_EQ(empresa.FEmail, "contato@modelo.com.br");
    // The public service is asked by the bare digits under /cnpj/.
    EXPECT_TRUE(IsPedido("/cnpj/11222333000181"));

    EXPECT_EQ(doErroDe([&] { consultas.doRequestCNPJ("33444555000166", false); }),
              kPrefixoCnpj + "Consulta não retornou dados !");
    // Without the provider there is nothing to ask for mail settings.
    EXPECT_FALSE(consultas.Funcoes().consultarSmtp);
}

TEST_F(ConsultasServidor, SmtpDoWebServiceDoFornecedor) {
    if (!fPronto) {
        return;
    }
    const TConsultasCadastro consultas(doOpcoes());
    // With the provider configured, consultarSmtp is a callable function that returns the
    // provider's settings.
    const TConfigSmtp smtp = consultas.Funcoes().consultarSmtp();
    EXPECT_EQ(smtp.FServidor, "SMTP.Relay.Teste");
    EXPECT_EQ(smtp.FUsuario, "Conta@Relay.Teste");
    EXPECT_EQ(smtp.FSenha, "chave-nova");
    EXPECT_EQ(smtp.FPorta, "465");
    EXPECT_EQ(smtp.FAutenticacao, "SSL");

    struct TCaso {
        const char* Provedor;
        const char* Inicio;
        const char* Meio;
    };
    const TCaso casos[] = {
        {"/provedor-500", "Consulta não retornou dados !", ""},
        {"/provedor-vazio", "Consulta retornou resultado vazio !", ""},
        {"/provedor-invalido", "Resposta inválida do web service do fornecedor", "JSON"},
        {"/provedor-lento", "Falha ao acessar o web service do fornecedor", "tempo esgotado"},
    };
    for (const TCaso& caso : casos) {
        // Each case rewrites the installation to a different provider path on the same server; the
        // same consultas instance follows it.
        fPasta.Escrever(TImplantacao::NomeArquivo(), fServidor.Implantacao(QString::fromUtf8(caso.Provedor)));
        const QString erro = doErroDe([&] { consultas.doRequestSmtp(); });
        EXPECT_TRUE(erro.startsWith(kPrefixoSmtp + QString::fromUtf8(caso.Inicio))) << erro.toStdString();
        // With an empty Meio this check always passes, since every string contains the empty
        // string.
        EXPECT_TRUE(erro.contains(QString::fromUtf8(caso.Meio))) << erro.toStdString();
    }
}

} // namespace
