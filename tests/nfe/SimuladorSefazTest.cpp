// kardo-sefaz-sim over real TLS: every service, the scenario rules, the
// transport faults and the HTTP/TLS front, with each answer checked against
// the official schema.

#include "nfe/apoio/SimuladorSefaz.h"
#include "nfe/Assinatura/AssinadorXml.h"
#include "nfe/Certificado/DFeSSL.h"
#include "nfe/Schema/ValidadorSchema.h"
#include "nfe/apoio/ApoioNFe.h"
#include "nfe/apoio/CertificadosTeste.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives a TSimuladorSefaz over HTTPS with libcurl, and checks every answer it gives. A test
// builds a Simulador from scenario text and an optional data folder, then calls a service helper.
// The helper wraps the service message in a SOAP 1.2 envelope and sends it through postar, using
// the client certificate and CA from the shared TCertificadosTeste instance. The answer is cut out
// of nfeResultMsg and read with regular expressions by valor and contar, then validated against
// the XSD schemas. Refusal, rule, HTTP and command-line cases are table driven: each row gets a
// fresh simulator, or a fresh run of the kardo-sefaz-sim executable through doExecutar.
const TCertificadosTeste& certs() {
    return TCertificadosTeste::Instancia();
}

// Result of one HTTP exchange: the transport outcome, the status, the raw body and the extracted
// service answer.
struct TPost {
    // Holds the curl_easy_perform result. HTTP error statuses such as 500 still give CURLE_OK,
    // because CURLOPT_FAILONERROR is never set.
    CURLcode Codigo = CURLE_OK;
    // Stays 0 when no HTTP response arrived, for example after a refused handshake or a dropped
    // connection; the tests rely on this.
    long Http = 0;
    // Holds the whole body exactly as received, including non-SOAP error pages from the HTTP
    // layer.
    QByteArray Corpo;
    QString Mensagem; // the answer inside nfeResultMsg
};

// libcurl write callback. It appends each chunk, in arrival order, to the QByteArray given as
// CURLOPT_WRITEDATA. It must return the full byte count, because any other value makes libcurl
// abort the transfer with a write error.
std::size_t juntar(char* aDados, std::size_t aTamanho, std::size_t aQuantidade, void* aDestino) {
    static_cast<QByteArray*>(aDestino)->append(aDados, static_cast<qsizetype>(aTamanho * aQuantidade));
    return aTamanho * aQuantidade;
}

// The tests build this positionally as {Certificado, TempoMs, Get}, so the field order is part of
// its use.
struct TOpcoesPost {
    // When false, no client certificate is offered, so a server that demands one refuses the TLS
    // handshake.
    bool Certificado = true;
    // Total transfer limit in milliseconds. A 500 ms limit against a rule that delays 1500 ms ends
    // in CURLE_OPERATION_TIMEDOUT.
    long TempoMs = 30000;
    // When true, the POST options are skipped, so libcurl falls back to its default GET.
    bool Get = false;
};

// Runs one blocking request and fills a TPost. The UTF-8 byte arrays are locals so their buffers
// live until curl_easy_perform returns. libcurl does not copy CURLOPT_POSTFIELDS, so aCorpo must
// also outlive the call, which it does as a caller-owned reference.
TPost postar(const QString& aUrl, const QByteArray& aCorpo, const TOpcoesPost& aOpcoes = {}) {
    TPost r;
    CURL* c = curl_easy_init();
    const QByteArray url = aUrl.toUtf8();
    const QByteArray ca = certs().CaPem.toUtf8();
    const QByteArray pfx = certs().Principal.Pfx.toUtf8();
    const QByteArray senha = TCertificadosTeste::kSenha.toUtf8();
    // The header list is built even for GET and freed only after the transfer, since libcurl reads
    // it during curl_easy_perform.
    curl_slist* cabecalhos = curl_slist_append(nullptr, "Content-Type: application/soap+xml; charset=utf-8");
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Trusts the simulator's server certificate through the test CA file instead of the system
    // store.
    curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    // Bypasses any proxy taken from the environment, so requests reach the local simulator
    // directly.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    if (aOpcoes.Certificado) {
        // Presents the principal test PFX as a PKCS#12 client certificate, unlocked with the
        // shared test password.
        curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "P12");
        curl_easy_setopt(c, CURLOPT_SSLCERT, pfx.constData());
        curl_easy_setopt(c, CURLOPT_KEYPASSWD, senha.constData());
    }
    if (!aOpcoes.Get) {
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, aCorpo.constData());
        // Giving the size explicitly sends exactly aCorpo.size() bytes instead of relying on
        // strlen, which matters for the 11 MiB body case.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(aCorpo.size()));
    }
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, aOpcoes.TempoMs);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, juntar);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.Corpo);
    r.Codigo = curl_easy_perform(c);
    // Http keeps its initial 0 when the exchange never produced a response.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.Http);
    curl_slist_free_all(cabecalhos);
    curl_easy_cleanup(c);
    // Compiled once per process. The greedy .* with DotMatchesEverythingOption captures everything
    // between the first opening nfeResultMsg tag and the last closing one, across lines. Bodies
    // without it, such as HTTP error pages, give an empty Mensagem.
    static const QRegularExpression resultado(QStringLiteral("<nfeResultMsg[^>]*>(.*)</nfeResultMsg>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    r.Mensagem = resultado.match(QString::fromUtf8(r.Corpo)).captured(1);
    return r;
}

// Builds a SOAP 1.2 envelope whose nfeDadosMsg namespace ends in the service name. The message is
// pasted in raw, so it must already be XML without a declaration. A namespace that does not match
// the target path is what the nfeDadosMsg HTTP case provokes.
QByteArray envelope(const QString& aServicoSoap, const QByteArray& aMensagem) {
    return "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
           "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" +
           aServicoSoap.toUtf8() + "\">" + aMensagem + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

// The n-th (from 0) value of an element in a text.
QString valor(const QString& aTexto, const QString& aElemento, int aOrdem = 0) {
    // Matches only leaf elements whose content has no '<', with or without attributes. The element
    // name is inserted into the pattern unescaped. For example, valor(msg, "cStat", 1) in a
    // retEnviNFe skips the lot's cStat and returns the one inside protNFe. With fewer matches the
    // result is empty, the same as for an empty element.
    const QRegularExpression re(QStringLiteral("<%1(?: [^>]*)?>([^<]*)</%1>").arg(aElemento));
    auto it = re.globalMatch(aTexto);
    for (int i = 0; it.hasNext(); ++i) {
        const auto m = it.next();
        if (i == aOrdem) {
            return m.captured(1);
        }
    }
    return {};
}

// Counts occurrences of a literal substring, used both for tags and for URL prefixes in the
// service table.
int contar(const QString& aTexto, const QString& aTrecho) {
    return static_cast<int>(aTexto.count(aTrecho));
}

// Empty when the answer validates against its official schema.
QString errosSchema(const QString& aMensagem, const QString& aSchema) {
    // Gives an empty answer the explicit text "resposta vazia", so a missing nfeResultMsg fails
    // the EXPECT_EQ against QString(). The schema file name is resolved inside
    // doPastaSchemasNFe().
    QString erro;
    if (aMensagem.isEmpty()) {
        return QStringLiteral("resposta vazia");
    }
    return TValidadorSchema::doValidar(aMensagem, QDir(doPastaSchemasNFe()).filePath(aSchema), erro)
               ? QString()
               : erro;
}

// The signer output may start with an XML declaration, which cannot appear inside the SOAP body.
// Everything up to and including the first "?>" is dropped.
QByteArray semDeclaracao(QByteArray aXml) {
    if (aXml.startsWith("<?xml")) {
        aXml.remove(0, aXml.indexOf("?>") + 2);
    }
    return aXml;
}

// Signs aElemento inside aDocumento with the principal test PFX, using a fresh TDFeSSL configured
// on each call.
QByteArray assinar(const QByteArray& aXml, const char* aDocumento, const char* aElemento) {
    TDFeSSL ssl;
    ssl.setSSLLib(TSSLLib::libWinCrypt);
    ssl.setArquivoPFX(certs().Principal.Pfx);
    ssl.setSenha(TCertificadosTeste::kSenha);
    return semDeclaracao(ssl.AssinarUtf8(aXml, aDocumento, aElemento));
}

// The function-local static signs once per process. Every later call returns the same bytes, so
// the DigestValue is stable across tests, and resending it reproduces the same key that the
// duplicate-key tests depend on.
QByteArray nfeAssinada() {
    static const QByteArray nfe = assinar(doNFeTeste(), "NFe", "infNFe");
    return nfe;
}

// idLote is always 1. indSinc 1 asks for a synchronous answer. aNFes may concatenate several NFe
// elements, and two in a synchronous lot is the 452 case.
QByteArray enviNFe(const QByteArray& aNFes, bool aSincrono) {
    return "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
           "versao=\"4.00\"><idLote>1</idLote><indSinc>" +
           QByteArray(aSincrono ? "1" : "0") + "</indSinc>" + aNFes + "</enviNFe>";
}

// tpAmb is fixed at 2, and the receipt is pasted unvalidated, so a short value like "12" reaches
// the simulator and is refused by schema.
QByteArray consReciNFe(const QString& aRecibo) {
    return "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
           "versao=\"4.00\"><tpAmb>2</tpAmb><nRec>" +
           aRecibo.toUtf8() + "</nRec></consReciNFe>";
}

QByteArray consSitNFe(const QString& aChave) {
    return "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
           "<xServ>CONSULTAR</xServ><chNFe>" +
           aChave.toUtf8() + "</chNFe></consSitNFe>";
}

// cUF defaults to "35". "99" is used to fail the schema, and "41" to step past rules limited to uf
// 35.
QByteArray consStatServ(const char* aCUf = "35") {
    return QByteArray(
               "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
               "<cUF>") +
           aCUf + "</cUF><xServ>STATUS</xServ></consStatServ>";
}

// Takes the first DigestValue of the signed NF-e, which the protocol's digVal must echo unless a
// rule corrupts it.
QString digestValue(const QByteArray& aNFe) {
    return valor(QString::fromUtf8(aNFe), QStringLiteral("DigestValue"));
}

// One kardo-sefaz-sim per test, with the services at hand.
class Simulador {
public:
    // The simulator starts inside the TSimuladorSefaz constructor; tests check Iniciado() right
    // after construction through ASSERT_INICIADO. An empty scenario and an empty data folder are
    // the defaults. Destroying the Simulador ends that simulator's lifetime, which the restart
    // test uses by closing a scope.
    explicit Simulador(const QString& aCenario = {}, const QString& aPastaDados = {})
        : fSim(aCenario, aPastaDados) {}
    TSimuladorSefaz& sim() { return fSim; }

    // Each helper pairs a URL path with the same SOAP service name. Posting one service's envelope
    // to another path is refused at the HTTP layer with 500.
    TPost autorizacao(const QByteArray& aEnviNFe) {
        return post("/ws/NFeAutorizacao4", "NFeAutorizacao4", aEnviNFe);
    }
    TPost recibo(const QString& aRecibo) {
        return post("/ws/NFeRetAutorizacao4", "NFeRetAutorizacao4", consReciNFe(aRecibo));
    }
    TPost consulta(const QString& aChave, const TOpcoesPost& aOpcoes = {}) {
        return post("/ws/NFeConsultaProtocolo4", "NFeConsultaProtocolo4", consSitNFe(aChave), aOpcoes);
    }
    TPost status(const QByteArray& aMensagem = consStatServ()) {
        return post("/ws/NFeStatusServico4", "NFeStatusServico4", aMensagem);
    }
    TPost inutilizacao(const QByteArray& aMensagem) {
        return post("/ws/NFeInutilizacao4", "NFeInutilizacao4", aMensagem);
    }
    TPost evento(const QByteArray& aMensagem) {
        return post("/ws/NFeRecepcaoEvento4", "NFeRecepcaoEvento4", aMensagem);
    }
    // Public, so tests can send a raw path and service with their own TOpcoesPost, such as no
    // client certificate.
    TPost post(const char* aCaminho, const char* aServico, const QByteArray& aMensagem,
               const TOpcoesPost& aOpcoes = {}) {
        return postar(fSim.UrlBase() + QString::fromLatin1(aCaminho),
                      envelope(QString::fromLatin1(aServico), aMensagem), aOpcoes);
    }

private:
    TSimuladorSefaz fSim;
};

// On failure, streams the simulator's Erro() text. ASSERT_TRUE returns from the test body, so no
// request is sent to a simulator that did not start.
#define ASSERT_INICIADO(s) ASSERT_TRUE((s).sim().Iniciado()) << qPrintable((s).sim().Erro())

// Baseline with no scenario: cStat 107, cUF echoed, a dhRecbto with a -03:00 offset, a
// schema-valid answer and per-service request counters.
TEST(SimuladorSefaz, StatusDoServicoEmOperacao) {
    Simulador s;
    ASSERT_INICIADO(s);
    const TPost r = s.status();
    ASSERT_EQ(r.Codigo, CURLE_OK);
    EXPECT_EQ(r.Http, 200);
    EXPECT_EQ(valor(r.Mensagem, QStringLiteral("cStat")), QStringLiteral("107"));
    EXPECT_EQ(valor(r.Mensagem, QStringLiteral("cUF")), QStringLiteral("35"));
    EXPECT_EQ(valor(r.Mensagem, QStringLiteral("verAplic")), QStringLiteral("KARDO-SIM-1.0"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9:]{8}-03:00$"))
                    .match(valor(r.Mensagem, QStringLiteral("dhRecbto")))
                    .hasMatch());
    EXPECT_EQ(errosSchema(r.Mensagem, QStringLiteral("retConsStatServ_v4.00.xsd")), QString());
    EXPECT_EQ(s.sim().QuantidadePedidos(QStringLiteral("status")), 1);
    EXPECT_EQ(s.sim().QuantidadePedidos(QStringLiteral("autorizacao")), 0);
}

TEST(SimuladorSefaz, LoteAssincronoResponde105AteOLimiteEDepois104ComOProtocolo) {
    // Scenario text in INI form. consultas_105 = 2, with a trailing ';' comment, makes the first
    // two receipt queries answer 105 and the third 104. tempo_medio = 3 comes back as tMed.
    Simulador s(QStringLiteral("[geral]\nconsultas_105 = 2 ; duas vezes\ntempo_medio = 3\n"));
    ASSERT_INICIADO(s);
    const TPost envio = s.autorizacao(enviNFe(nfeAssinada(), false));
    EXPECT_EQ(valor(envio.Mensagem, QStringLiteral("cStat")), QStringLiteral("103"));
    EXPECT_EQ(valor(envio.Mensagem, QStringLiteral("tMed")), QStringLiteral("3"));
    EXPECT_EQ(errosSchema(envio.Mensagem, QStringLiteral("retEnviNFe_v4.00.xsd")), QString());
    const QString recibo = valor(envio.Mensagem, QStringLiteral("nRec"));
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{15}$")).match(recibo).hasMatch())
        << qPrintable(recibo);

    // Three receipt queries are traced as 105, 105, 104. Each must validate even while the lot is
    // still in processing.
    QStringList codigos;
    TPost ultima;
    for (int i = 0; i < 3; ++i) {
        ultima = s.recibo(recibo);
        codigos << valor(ultima.Mensagem, QStringLiteral("cStat"));
        EXPECT_EQ(errosSchema(ultima.Mensagem, QStringLiteral("retConsReciNFe_v4.00.xsd")), QString());
    }
    EXPECT_EQ(codigos, (QStringList{QStringLiteral("105"), QStringLiteral("105"), QStringLiteral("104")}));
    EXPECT_EQ(contar(ultima.Mensagem, QStringLiteral("<protNFe versao=\"4.00\">")), 1);
    const QString nProt = valor(ultima.Mensagem, QStringLiteral("nProt"));
    // First protocol issued by a fresh simulator: "135", two digits, then a sequence ending in
    // 0000000001.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^135[0-9]{2}0000000001$")).match(nProt).hasMatch())
        << qPrintable(nProt);
    EXPECT_TRUE(ultima.Mensagem.contains(QStringLiteral("<infProt Id=\"ID%1\">").arg(nProt)));
    // Index 1 is the protNFe's own cStat 100, while index 0 is the lot status 104.
    EXPECT_EQ(valor(ultima.Mensagem, QStringLiteral("cStat"), 1), QStringLiteral("100"));
    EXPECT_EQ(valor(ultima.Mensagem, QStringLiteral("chNFe")), doChaveNFeTeste());
    EXPECT_EQ(valor(ultima.Mensagem, QStringLiteral("digVal")), digestValue(nfeAssinada()));
    EXPECT_EQ(s.sim().QuantidadePedidos(QStringLiteral("autorizacao")), 1);
    EXPECT_EQ(s.sim().QuantidadePedidos(QStringLiteral("retautorizacao")), 3);

    // The key is now known: consultation gives the same protocol.
    const TPost consulta = s.consulta(doChaveNFeTeste());
    EXPECT_EQ(valor(consulta.Mensagem, QStringLiteral("cStat")), QStringLiteral("100"));
    EXPECT_EQ(valor(consulta.Mensagem, QStringLiteral("nProt")), nProt);
    EXPECT_EQ(errosSchema(consulta.Mensagem, QStringLiteral("retConsSitNFe_v4.00.xsd")), QString());

    // A well-formed but unknown 15-digit receipt gives 106.
    EXPECT_EQ(valor(s.recibo(QStringLiteral("351999999999999")).Mensagem, QStringLiteral("cStat")),
              QStringLiteral("106"));
}

// A synchronous lot answers 104 with the protocol inline and no infRec. Resending the same signed
// NF-e gives 204, with the first nProt quoted in xMotivo and no nProt element.
TEST(SimuladorSefaz, LoteSincronoAutorizaEOReenvioDaMesmaChaveEhDuplicidade) {
    Simulador s;
    ASSERT_INICIADO(s);
    const TPost primeiro = s.autorizacao(enviNFe(nfeAssinada(), true));
    EXPECT_EQ(valor(primeiro.Mensagem, QStringLiteral("cStat")), QStringLiteral("104"));
    EXPECT_EQ(valor(primeiro.Mensagem, QStringLiteral("cStat"), 1), QStringLiteral("100"));
    EXPECT_EQ(valor(primeiro.Mensagem, QStringLiteral("digVal")), digestValue(nfeAssinada()));
    EXPECT_FALSE(primeiro.Mensagem.contains(QStringLiteral("<infRec>")));
    EXPECT_EQ(errosSchema(primeiro.Mensagem, QStringLiteral("retEnviNFe_v4.00.xsd")), QString());
    const QString nProt = valor(primeiro.Mensagem, QStringLiteral("nProt"));

    const TPost segundo = s.autorizacao(enviNFe(nfeAssinada(), true));
    EXPECT_EQ(valor(segundo.Mensagem, QStringLiteral("cStat"), 1), QStringLiteral("204"));
    EXPECT_TRUE(
        valor(segundo.Mensagem, QStringLiteral("xMotivo"), 1).contains(QStringLiteral("Duplicidade")));
    EXPECT_TRUE(valor(segundo.Mensagem, QStringLiteral("xMotivo"), 1).contains(nProt));
    EXPECT_EQ(valor(segundo.Mensagem, QStringLiteral("nProt")), QString());
    EXPECT_EQ(errosSchema(segundo.Mensagem, QStringLiteral("retEnviNFe_v4.00.xsd")), QString());

    // More than one document cannot be answered synchronously.
    const TPost dois = s.autorizacao(enviNFe(nfeAssinada() + nfeAssinada(), true));
    EXPECT_EQ(valor(dois.Mensagem, QStringLiteral("cStat")), QStringLiteral("452"));
}

// A request the simulator refuses: the code, where it appears and the answer's schema.
struct TCasoRecusa {
    const char* Nome;
    const char* Cenario;
    std::function<TPost(Simulador&)> Pedir;
    const char* Schema;
    int OrdemCStat; // 0: the answer's own code, 1: the document's/event's
    const char* CStat;
    const char* TrechoMotivo;
};

TEST(SimuladorSefaz, PedidosRecusadosPorSchemaAssinaturaEAmbiente) {
    // Changing one signed character keeps the XML valid but breaks the digest, which is the 297
    // case.
    const QByteArray adulterada =
        QByteArray(nfeAssinada()).replace("EMPRESA TESTE LTDA", "EMPRESA TESTE LTDX");
    // Signed once outside the table, so the capturing lambdas below can refer to these locals;
    // they outlive the loop.
    const QByteArray inutAssinada = assinar(doInutNFeTeste(), "inutNFe", "infInut");
    const QByteArray eventoAssinado = assinar(doEnvEventoTeste(), "evento", "infEvento");
    // Each row names a scenario, a request and the expected refusal. OrdemCStat 1 is for answers
    // whose first cStat belongs to the lot or the envelope and the refused code sits in the
    // document or event part.
    const TCasoRecusa casos[] = {
        {"lote fora do schema", "",
         [](Simulador& s) {
             // A non-numeric idLote fails the enviNFe schema and gives 225 with idLote named in
             // xMotivo.
             return s.autorizacao(enviNFe(nfeAssinada(), false).replace("<idLote>1", "<idLote>X"));
         },
         "retEnviNFe_v4.00.xsd", 0, "225", "idLote"},
        {"status fora do schema", "", [](Simulador& s) { return s.status(consStatServ("99")); },
         "retConsStatServ_v4.00.xsd", 0, "225", "Falha no Schema XML"},
        {"mensagem de outro serviço", "", [](Simulador& s) { return s.autorizacao(consStatServ()); },
         "retEnviNFe_v4.00.xsd", 0, "225", "consStatServ"},
        {"NF-e alterada depois de assinada", "",
         [&](Simulador& s) { return s.autorizacao(enviNFe(adulterada, true)); }, "retEnviNFe_v4.00.xsd", 1,
         "297", "DigestValue"},
        {"inutilização alterada depois de assinada", "",
         [&](Simulador& s) {
             // Raising nNFFin from 10 to 11 after signing makes the inutilização fail its
             // signature check with 297.
             return s.inutilizacao(QByteArray(inutAssinada).replace("<nNFFin>10<", "<nNFFin>11<"));
         },
         "retInutNFe_v4.00.xsd", 0, "297", "Assinatura difere"},
        {"NF-e de homologação na produção", "[geral]\nambiente = 1\n",
         [](Simulador& s) { return s.autorizacao(enviNFe(nfeAssinada(), true)); }, "retEnviNFe_v4.00.xsd", 1,
         "252", "Ambiente"},
        {"recibo fora do schema", "", [](Simulador& s) { return s.recibo(QStringLiteral("12")); },
         "retConsReciNFe_v4.00.xsd", 0, "225", "nRec"},
        {"consulta fora do schema", "", [](Simulador& s) { return s.consulta(QStringLiteral("123")); },
         "retConsSitNFe_v4.00.xsd", 0, "225", "chNFe"},
        {"inutilização sem assinatura", "", [](Simulador& s) { return s.inutilizacao(doInutNFeTeste()); },
         "retInutNFe_v4.00.xsd", 0, "215", "Signature"},
        {"evento sem assinatura", "", [](Simulador& s) { return s.evento(doEnvEventoTeste()); },
         "retEnvEvento_v1.00.xsd", 0, "215", "Signature"},
        {"evento alterado depois de assinado", "",
         [&](Simulador& s) { return s.evento(QByteArray(eventoAssinado).replace("POR ERRO", "POR ERRX")); },
         "retEnvEvento_v1.00.xsd", 1, "297", "DigestValue"},
        {"status de homologação na produção", "[geral]\nambiente = 1\n",
         [](Simulador& s) { return s.status(); }, "retConsStatServ_v4.00.xsd", 0, "252", "Ambiente"},
    };
    // A fresh simulator per row keeps the stored state and the scenario of one case from leaking
    // into the next. SCOPED_TRACE labels any failure with the case name.
    for (const TCasoRecusa& c : casos) {
        SCOPED_TRACE(c.Nome);
        Simulador s(QString::fromUtf8(c.Cenario));
        ASSERT_INICIADO(s);
        const TPost r = c.Pedir(s);
        // Business refusals still travel as HTTP 200, unlike the transport faults tested later.
        EXPECT_EQ(r.Http, 200);
        EXPECT_EQ(valor(r.Mensagem, QStringLiteral("cStat"), c.OrdemCStat), QString::fromLatin1(c.CStat));
        EXPECT_TRUE(valor(r.Mensagem, QStringLiteral("xMotivo"), c.OrdemCStat)
                        .contains(QString::fromUtf8(c.TrechoMotivo)))
            << qPrintable(r.Mensagem);
        EXPECT_EQ(errosSchema(r.Mensagem, QString::fromLatin1(c.Schema)), QString());
        // No refusal may carry a protocol number.
        EXPECT_EQ(valor(r.Mensagem, QStringLiteral("nProt")), QString());
    }
}

// Row of the rule table: the body of one [regra] section, the expected document cStat, and whether
// an nProt and a wrong digVal are expected.
struct TCasoDocumento {
    const char* Regra;
    const char* CStat;
    bool ComProtocolo;
    bool DigValErrado;
};

TEST(SimuladorSefaz, RegrasDoCenarioDecidemPelosCamposDoDocumento) {
    // The uf = 41 row does not match the test document and falls through to the normal 100. The
    // retautorizacao row still corrupts digVal on a synchronous authorization, as its DigValErrado
    // flag shows. A 204 rule yields no protocol.
    const TCasoDocumento casos[] = {
        {"dest = 11222333000181\ncstat = 302", "302", true, false},
        {"serie = 1\nnnf = 123\ncstat = 301", "301", true, false},
        {"emit = 12345678000195\nuf = 35\ncstat = 110", "110", true, false},
        {"chave = 00000000000000000000000000000000000000000000\ncstat = 301", "100", true, false},
        {"uf = 41\ncstat = 301", "100", true, false},
        {"servico = retautorizacao\ndigval = errado", "100", true, true},
        {"servico = autorizacao\ncstat = 204", "204", false, false},
    };
    for (const TCasoDocumento& c : casos) {
        SCOPED_TRACE(c.Regra);
        // Wraps the rule body as a single section named "caso" and ends it with a newline.
        Simulador s(QStringLiteral("[regra caso]\n") + QString::fromLatin1(c.Regra) + QLatin1Char('\n'));
        ASSERT_INICIADO(s);
        const TPost r = s.autorizacao(enviNFe(nfeAssinada(), true));
        EXPECT_EQ(valor(r.Mensagem, QStringLiteral("cStat"), 1), QString::fromLatin1(c.CStat));
        EXPECT_EQ(!valor(r.Mensagem, QStringLiteral("nProt")).isEmpty(), c.ComProtocolo);
        // digVal must differ from the real digest exactly when the row marks it wrong.
        EXPECT_EQ(valor(r.Mensagem, QStringLiteral("digVal")) != digestValue(nfeAssinada()), c.DigValErrado);
        EXPECT_EQ(errosSchema(r.Mensagem, QStringLiteral("retEnviNFe_v4.00.xsd")), QString());
    }
}

// A 302 rule stores the NF-e as denied. Consultation returns 302 with the same nProt, and
// resending the key gives 205 instead of 204.
TEST(SimuladorSefaz, DenegadaFicaNaBaseComoDenegada) {
    Simulador s(QStringLiteral("[regra irregular]\ndest = 11222333000181\ncstat = 302\n"));
    ASSERT_INICIADO(s);
    const TPost envio = s.autorizacao(enviNFe(nfeAssinada(), true));
    const QString nProt = valor(envio.Mensagem, QStringLiteral("nProt"));
    const TPost consulta = s.consulta(doChaveNFeTeste());
    EXPECT_EQ(valor(consulta.Mensagem, QStringLiteral("cStat")), QStringLiteral("302"));
    EXPECT_EQ(valor(consulta.Mensagem, QStringLiteral("nProt")), nProt);
    EXPECT_EQ(errosSchema(consulta.Mensagem, QStringLiteral("retConsSitNFe_v4.00.xsd")), QString());
    EXPECT_EQ(valor(s.autorizacao(enviNFe(nfeAssinada(), true)).Mensagem, QStringLiteral("cStat"), 1),
              QStringLiteral("205"));
}

TEST(SimuladorSefaz, CenarioParalisaOServicoERecusaPorConsumoIndevido) {
    // Rules are tried in order. uf 35 hits the first rule (108). cUF 41 skips it and reaches the
    // second rule, which has no uf condition (109). Authorization always gets 656.
    Simulador s(QStringLiteral("[regra paralisado]\nservico = status\nuf = 35\ncstat = 108\n"
                               "[regra sem previsao]\nservico = status\ncstat = 109\n"
                               "[regra consumo]\nservico = autorizacao\ncstat = 656\n"));
    ASSERT_INICIADO(s);
    const TPost sp = s.status();
    EXPECT_EQ(valor(sp.Mensagem, QStringLiteral("cStat")), QStringLiteral("108"));
    EXPECT_EQ(errosSchema(sp.Mensagem, QStringLiteral("retConsStatServ_v4.00.xsd")), QString());
    // The first rule that holds decides.
    EXPECT_EQ(valor(s.status(consStatServ("41")).Mensagem, QStringLiteral("cStat")), QStringLiteral("109"));

    const TPost lote = s.autorizacao(enviNFe(nfeAssinada(), false));
    EXPECT_EQ(valor(lote.Mensagem, QStringLiteral("cStat")), QStringLiteral("656"));
    // A 656 lot has no receipt, and the later 217 consultation shows the key was never stored.
    EXPECT_FALSE(lote.Mensagem.contains(QStringLiteral("<infRec>")));
    EXPECT_EQ(errosSchema(lote.Mensagem, QStringLiteral("retEnviNFe_v4.00.xsd")), QString());
    // Nothing was stored.
    EXPECT_EQ(valor(s.consulta(doChaveNFeTeste()).Mensagem, QStringLiteral("cStat")), QStringLiteral("217"));
}

TEST(SimuladorSefaz, ConsultaDeChaveDesconhecidaEDeChaveCanceladaPeloCenario) {
    const QString chave = doChaveNFeTeste();
    // This rule answers a consultation of the test key as cancelled (101) without any prior
    // authorization. The answer carries a generated protNFe and a cancellation procEventoNFe with
    // tpEvento 110111.
    Simulador s(
        QStringLiteral("[regra cancelada]\nservico = consulta\nchave = %1\ncstat = 101\n").arg(chave));
    ASSERT_INICIADO(s);
    // A key built for another CNPJ is unknown to the simulator, so it gets 217 and its chNFe is
    // echoed.
    const QString outra = doChaveNFeTeste(QStringLiteral("11444777000161"));
    const TPost desconhecida = s.consulta(outra);
    EXPECT_EQ(valor(desconhecida.Mensagem, QStringLiteral("cStat")), QStringLiteral("217"));
    EXPECT_EQ(valor(desconhecida.Mensagem, QStringLiteral("chNFe")), outra);
    EXPECT_EQ(errosSchema(desconhecida.Mensagem, QStringLiteral("retConsSitNFe_v4.00.xsd")), QString());

    const TPost cancelada = s.consulta(chave);
    EXPECT_EQ(valor(cancelada.Mensagem, QStringLiteral("cStat")), QStringLiteral("101"));
    EXPECT_EQ(contar(cancelada.Mensagem, QStringLiteral("<protNFe ")), 1);
    EXPECT_EQ(contar(cancelada.Mensagem, QStringLiteral("<procEventoNFe ")), 1);
    EXPECT_TRUE(cancelada.Mensagem.contains(QStringLiteral("<tpEvento>110111</tpEvento>")));
    EXPECT_EQ(errosSchema(cancelada.Mensagem, QStringLiteral("retConsSitNFe_v4.00.xsd")), QString());
    // The made-up event is really signed (by the simulator's own certificate).
    const qsizetype ini = cancelada.Mensagem.indexOf(QStringLiteral("<evento "));
    const qsizetype fim = cancelada.Mensagem.indexOf(QStringLiteral("</evento>")) + 9;
    QString erro;
    EXPECT_TRUE(TAssinadorXml::doVerificarAssinatura(cancelada.Mensagem.mid(ini, fim - ini),
                                                     QStringLiteral("infEvento"), erro))
        << qPrintable(erro);
}

TEST(SimuladorSefaz, EventoRegistradoUmaVezCancelaANotaEORepetidoEhDuplicidade) {
    Simulador s;
    ASSERT_INICIADO(s);
    const TPost envio = s.autorizacao(enviNFe(nfeAssinada(), true));
    // The protocol must be exactly 15 characters before it replaces the template's protocol number
    // in the event lot.
    const QByteArray nProt = valor(envio.Mensagem, QStringLiteral("nProt")).toUtf8();
    ASSERT_EQ(nProt.size(), 15);
    const QByteArray eventos =
        assinar(doEnvEventoTeste().replace("135260000000001", nProt), "evento", "infEvento");

    const TPost primeiro = s.evento(eventos);
    // The lot answers 128. The first cancellation is registered with 135, and the second in the
    // same lot finds the NF-e already cancelled.
    EXPECT_EQ(valor(primeiro.Mensagem, QStringLiteral("cStat")), QStringLiteral("128"));
    EXPECT_EQ(valor(primeiro.Mensagem, QStringLiteral("cStat"), 1), QStringLiteral("135"));
    // The second cancellation of the lot finds the NF-e already cancelled.
    EXPECT_EQ(valor(primeiro.Mensagem, QStringLiteral("cStat"), 2), QStringLiteral("218"));
    EXPECT_EQ(valor(primeiro.Mensagem, QStringLiteral("CNPJDest")), QStringLiteral("11222333000181"));
    EXPECT_EQ(contar(primeiro.Mensagem, QStringLiteral("<nProt>")), 1);
    EXPECT_EQ(errosSchema(primeiro.Mensagem, QStringLiteral("retEnvEvento_v1.00.xsd")), QString());

    // Resending the same signed lot gives 573 for the first event, still 218 for the second, and
    // no nProt at all.
    const TPost repetido = s.evento(eventos);
    EXPECT_EQ(valor(repetido.Mensagem, QStringLiteral("cStat"), 1), QStringLiteral("573"));
    EXPECT_EQ(valor(repetido.Mensagem, QStringLiteral("cStat"), 2), QStringLiteral("218"));
    EXPECT_EQ(contar(repetido.Mensagem, QStringLiteral("<nProt>")), 0);
    EXPECT_EQ(errosSchema(repetido.Mensagem, QStringLiteral("retEnvEvento_v1.00.xsd")), QString());

    const TPost consulta = s.consulta(doChaveNFeTeste());
    EXPECT_EQ(valor(consulta.Mensagem, QStringLiteral("cStat")), QStringLiteral("101"));
    EXPECT_EQ(contar(consulta.Mensagem, QStringLiteral("<procEventoNFe ")), 1);
    EXPECT_EQ(errosSchema(consulta.Mensagem, QStringLiteral("retConsSitNFe_v4.00.xsd")), QString());

    // A cancellation naming another protocol of a key already cancelled is refused as cancelled.
    const QByteArray outroProtocolo = assinar(doEnvEventoTeste()
                                                  .replace("135260000000001", "135269999999999")
                                                  .replace("<nSeqEvento>1<", "<nSeqEvento>3<")
                                                  .replace("01\"><cOrgao>", "03\"><cOrgao>"),
                                              "evento", "infEvento");
    EXPECT_EQ(valor(s.evento(outroProtocolo).Mensagem, QStringLiteral("cStat"), 1), QStringLiteral("218"));
}

TEST(SimuladorSefaz, InutilizacaoHomologadaEAFaixaRepetidaRecusada) {
    Simulador s;
    ASSERT_INICIADO(s);
    // The same signed request is sent twice. The first is homologated with 102 and an infInut Id
    // of "ID" plus its nProt, and echoes nNFFin 10.
    const QByteArray inut = assinar(doInutNFeTeste(), "inutNFe", "infInut");
    const TPost primeiro = s.inutilizacao(inut);
    EXPECT_EQ(valor(primeiro.Mensagem, QStringLiteral("cStat")), QStringLiteral("102"));
    const QString nProt = valor(primeiro.Mensagem, QStringLiteral("nProt"));
    EXPECT_TRUE(primeiro.Mensagem.contains(QStringLiteral("<infInut Id=\"ID%1\">").arg(nProt)));
    EXPECT_EQ(valor(primeiro.Mensagem, QStringLiteral("nNFFin")), QStringLiteral("10"));
    EXPECT_EQ(errosSchema(primeiro.Mensagem, QStringLiteral("retInutNFe_v4.00.xsd")), QString());

    // The same range again gives 563, and xMotivo quotes the first nProt.
    const TPost repetido = s.inutilizacao(inut);
    EXPECT_EQ(valor(repetido.Mensagem, QStringLiteral("cStat")), QStringLiteral("563"));
    EXPECT_TRUE(valor(repetido.Mensagem, QStringLiteral("xMotivo")).contains(nProt));
    EXPECT_EQ(errosSchema(repetido.Mensagem, QStringLiteral("retInutNFe_v4.00.xsd")), QString());
}

TEST(SimuladorSefaz, FalhasDeTransporteDoCenario) {
    // One fault per service: status answers HTTP 500, consultation waits 1500 ms, and inutilização
    // drops the connection.
    Simulador s(QStringLiteral("[regra erro]\nservico = status\nhttp = 500\n"
                               "[regra lento]\nservico = consulta\natraso_ms = 1500\n"
                               "[regra queda]\nservico = inutilizacao\nderrubar = 1\n"));
    ASSERT_INICIADO(s);
    const TPost erro = s.status();
    // An HTTP 500 is still a completed transfer for libcurl, with the simulator's "Erro simulado"
    // text in the body.
    EXPECT_EQ(erro.Codigo, CURLE_OK);
    EXPECT_EQ(erro.Http, 500);
    EXPECT_TRUE(erro.Corpo.contains("Erro simulado")) << erro.Corpo.constData();

    // A 500 ms client limit against the 1500 ms delay times out on the client side.
    EXPECT_EQ(s.consulta(doChaveNFeTeste(), {true, 500, false}).Codigo, CURLE_OPERATION_TIMEDOUT);
    QElapsedTimer relogio;
    relogio.start();
    const TPost lenta = s.consulta(doChaveNFeTeste());
    // 1400 leaves a 100 ms margin under the 1500 ms delay for timer granularity; once the wait
    // ends, the unknown key still gives 217.
    EXPECT_GE(relogio.elapsed(), 1400);
    EXPECT_EQ(valor(lenta.Mensagem, QStringLiteral("cStat")), QStringLiteral("217"));

    const TPost queda = s.inutilizacao(assinar(doInutNFeTeste(), "inutNFe", "infInut"));
    EXPECT_NE(queda.Codigo, CURLE_OK);
    EXPECT_EQ(queda.Http, 0);
    // The dropped request still counts as 1, so the counter grows before the connection is
    // dropped.
    EXPECT_EQ(s.sim().QuantidadePedidos(QStringLiteral("inutilizacao")), 1);
}

TEST(SimuladorSefaz, ClienteSemCertificadoEhRecusadoNaConexao) {
    Simulador s;
    ASSERT_INICIADO(s);
    // Without a client certificate the handshake fails: no HTTP status, and the status counter
    // stays 0, so the request never reached the service.
    const TPost r =
        s.post("/ws/NFeStatusServico4", "NFeStatusServico4", consStatServ(), {false, 10000, false});
    EXPECT_NE(r.Codigo, CURLE_OK);
    EXPECT_EQ(r.Http, 0);
    EXPECT_EQ(s.sim().QuantidadePedidos(QStringLiteral("status")), 0);
}

struct TCasoHttp {
    const char* Nome;
    const char* Caminho;
    QByteArray Corpo;
    bool Get;
    long Http;
    const char* Trecho;
};

TEST(SimuladorSefaz, CamadaHttpRecusaOQueNaoEhUmPedidoSoapDoServico) {
    Simulador s;
    ASSERT_INICIADO(s);
    // Swaps only the envelope namespace to SOAP 1.1, leaving an otherwise valid status request.
    const QByteArray soap11 =
        QByteArray(envelope(QStringLiteral("NFeStatusServico4"), consStatServ()))
            .replace("http://www.w3.org/2003/05/soap-envelope", "http://schemas.xmlsoap.org/soap/envelope/");
    // HTTP-layer refusals: unknown path 404, GET 405, and malformed or wrong-envelope bodies 500.
    // A body of 11*1024*1024 = 11534336 bytes exceeds the size limit and gets 413.
    const TCasoHttp casos[] = {
        {"caminho desconhecido", "/ws/NFeOutro4", envelope(QStringLiteral("NFeOutro4"), consStatServ()),
         false, 404, "Caminho desconhecido"},
        {"GET", "/ws/NFeStatusServico4", {}, true, 405, "POST"},
        {"corpo que não é XML", "/ws/NFeStatusServico4", "isto não é xml", false, 500, "XML mal formado"},
        {"SOAP 1.1", "/ws/NFeStatusServico4", soap11, false, 500, "SOAP 1.2"},
        {"nfeDadosMsg de outro serviço", "/ws/NFeAutorizacao4",
         envelope(QStringLiteral("NFeStatusServico4"), consStatServ()), false, 500, "nfeDadosMsg"},
        {"envelope sem mensagem", "/ws/NFeStatusServico4", envelope(QStringLiteral("NFeStatusServico4"), {}),
         false, 500, "mensagem do serviço"},
        {"corpo grande demais", "/ws/NFeStatusServico4", QByteArray(11 * 1024 * 1024, 'x'), false, 413,
         "maior"},
    };
    for (const TCasoHttp& c : casos) {
        SCOPED_TRACE(c.Nome);
        // Calls postar directly so each body is sent as is, without the envelope wrapping that
        // Simulador::post adds.
        const TPost r =
            postar(s.sim().UrlBase() + QString::fromLatin1(c.Caminho), c.Corpo, {true, 30000, c.Get});
        EXPECT_EQ(r.Http, c.Http);
        EXPECT_TRUE(QString::fromUtf8(r.Corpo).contains(QString::fromUtf8(c.Trecho)))
            << r.Corpo.left(500).constData();
    }
    // Still serving after all that.
    EXPECT_EQ(valor(s.status().Mensagem, QStringLiteral("cStat")), QStringLiteral("107"));
}

TEST(SimuladorSefaz, EstadoGuardadoNaPastaDeDadosSobreviveAoReinicio) {
    // The inner scope destroys the first simulator before a second one opens the same folder,
    // where sefaz-sim.sqlite must remain.
    QTemporaryDir dados;
    QString nProt;
    {
        Simulador s({}, dados.path());
        ASSERT_INICIADO(s);
        nProt = valor(s.autorizacao(enviNFe(nfeAssinada(), true)).Mensagem, QStringLiteral("nProt"));
    }
    EXPECT_TRUE(QFile::exists(QDir(dados.path()).filePath(QStringLiteral("sefaz-sim.sqlite"))));
    Simulador s({}, dados.path());
    ASSERT_INICIADO(s);
    const TPost consulta = s.consulta(doChaveNFeTeste());
    EXPECT_EQ(valor(consulta.Mensagem, QStringLiteral("cStat")), QStringLiteral("100"));
    EXPECT_EQ(valor(consulta.Mensagem, QStringLiteral("nProt")), nProt);
    // The restarted simulator still knows the key, so resending gives 204 rather than a new
    // authorization.
    EXPECT_EQ(valor(s.autorizacao(enviNFe(nfeAssinada(), true)).Mensagem, QStringLiteral("cStat"), 1),
              QStringLiteral("204"));
}

TEST(SimuladorSefaz, TabelaDeServicosLevaTodosOsAutorizadoresAoSimulador) {
    QString tabela;
    // The servicos subcommand prints the service table for the given URL base; port 9 appears only
    // as text inside the URLs.
    ASSERT_EQ(doExecutar(doCaminhoKardoSefazSim(),
                         {QStringLiteral("servicos"), QStringLiteral("--url-base"),
                          QStringLiteral("https://127.0.0.1:9/")},
                         &tabela),
              0)
        << qPrintable(tabela);
    EXPECT_EQ(contar(tabela, QStringLiteral("\n[NFe_")), 64);
    // 64 sections and 62*6+2 = 374 URLs: 62 sections list all six services, and the remaining two
    // list one URL each, as NFe_AN_P does with RecepcaoEvento.
    EXPECT_EQ(contar(tabela, QStringLiteral("=https://127.0.0.1:9/ws/")), 62 * 6 + 2);
    EXPECT_TRUE(tabela.contains(
        QStringLiteral("[NFe_SVC-RS_H]\nNFeAutorizacao_4.00=https://127.0.0.1:9/ws/NFeAutorizacao4\n"
                       "NFeRetAutorizacao_4.00=https://127.0.0.1:9/ws/NFeRetAutorizacao4\n"
                       "NfeConsultaProtocolo_4.00=https://127.0.0.1:9/ws/NFeConsultaProtocolo4\n"
                       "NfeStatusServico_4.00=https://127.0.0.1:9/ws/NFeStatusServico4\n"
                       "NfeInutilizacao_4.00=https://127.0.0.1:9/ws/NFeInutilizacao4\n"
                       "RecepcaoEvento_4.00=https://127.0.0.1:9/ws/NFeRecepcaoEvento4\n")));
    EXPECT_TRUE(tabela.contains(
        QStringLiteral("[NFe_AN_P]\nRecepcaoEvento_4.00=https://127.0.0.1:9/ws/NFeRecepcaoEvento4\n\n")));
    EXPECT_FALSE(tabela.contains(QStringLiteral("Usar=")));
}

struct TCasoLinhaComando {
    const char* Nome;
    QStringList Args;
    QString Cenario;
    int Status;
    const char* Trecho;
};

TEST(SimuladorSefaz, LinhaDeComandoRecusaOpcoesEArquivosRuins) {
    QTemporaryDir pasta;
    const TCertificadosTeste& c = certs();
    // Complete server arguments. Cases take them whole, drop the first two with mid(2) to lose
    // --porta and its value, or swap one value with replaceInStrings.
    const QStringList servidor{
        QStringLiteral("--porta"),   QStringLiteral("0"), QStringLiteral("--cert"),        c.ServidorPem,
        QStringLiteral("--chave"),   c.ServidorChavePem,  QStringLiteral("--ca-clientes"), c.CaPem,
        QStringLiteral("--schemas"), doPastaSchemasNFe()};
    const QString cenario = QDir(pasta.path()).filePath(QStringLiteral("cenario.ini"));
    const TCasoLinhaComando casos[] = {
        {"ajuda", {QStringLiteral("--help")}, {}, 0, "NÃO é a SEFAZ"},
        {"versão", {QStringLiteral("--versao")}, {}, 0, "KARDO-SIM-1.0"},
        {"sem argumentos", {}, {}, 2, "informe"},
        {"opção desconhecida",
         servidor + QStringList{QStringLiteral("--x"), QStringLiteral("1")},
         {},
         2,
         "opção desconhecida: --x"},
        {"falta opção", servidor.mid(2), {}, 2, "falta a opção --porta"},
        {"porta inválida",
         QStringList{QStringLiteral("--porta"), QStringLiteral("70000")} + servidor.mid(2),
         {},
         2,
         "porta inválida"},
        {"certificado ausente",
         QStringList(servidor).replaceInStrings(c.ServidorPem, QStringLiteral("/nao/existe.pem")),
         {},
         2,
         "/nao/existe.pem"},
        {"schemas ausentes",
         QStringList(servidor).replaceInStrings(doPastaSchemasNFe(), pasta.path()),
         {},
         2,
         "Schema"},
        {"cenário ausente",
         servidor + QStringList{QStringLiteral("--cenario"), QStringLiteral("/nao/cenario.ini")},
         {},
         2,
         "/nao/cenario.ini"},
        {"cenário com chave desconhecida", servidor + QStringList{QStringLiteral("--cenario"), cenario},
         QStringLiteral("[geral]\nambiente = 2\n[regra a]\nvelocidade = 3\n"), 2, "linha 4"},
        {"regra sem ação", servidor + QStringList{QStringLiteral("--cenario"), cenario},
         QStringLiteral("[regra vazia]\nuf = 35\n"), 2, "não tem nenhuma ação"},
        {"serviço desconhecido", servidor + QStringList{QStringLiteral("--cenario"), cenario},
         QStringLiteral("[regra a]\nservico = cadastro\ncstat = 100\n"), 2, "serviço desconhecido"},
        {"url-base inválida",
         {QStringLiteral("servicos"), QStringLiteral("--url-base"), QStringLiteral("ftp:/x")},
         {},
         2,
         "--url-base"},
    };
    for (const TCasoLinhaComando& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // Rows without scenario text leave the file untouched. Only rows that pass --cenario with
        // that file read it, and each of them writes its own content first.
        if (!caso.Cenario.isEmpty()) {
            ASSERT_TRUE(doGravarArquivo(cenario, caso.Cenario.toUtf8()));
        }
        QString saida;
        EXPECT_EQ(doExecutar(doCaminhoKardoSefazSim(), caso.Args, &saida, 20000), caso.Status)
            << qPrintable(saida);
        EXPECT_TRUE(saida.contains(QString::fromUtf8(caso.Trecho))) << qPrintable(saida);
    }
}

} // namespace
