// The web-service client without a network: the address table and its lookup,
// and every service run against answers fed by hand in place of the HTTPS post
// (the same runs against the SEFAZ simulator over TLS are in WebServicesSefazTest).

#include "nfe/MotorNFe.h"
#include "nfe/apoio/ApoioNFe.h"
#include "nfe/apoio/CertificadosTeste.h"
#include "nfe/apoio/DocumentosNFeTeste.h"
#include "support/MensagemErro.h"

#include "support/Apoio.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <deque>

namespace {

// ---------------------------------------------------------------- address table

const char* const kTabelaPequena = R"(
; comments and blank lines are skipped
[NFe_SP_H]
NfeStatusServico_3.10=https://sp/status310
NfeStatusServico_4.00=https://sp/status400
[NFe_AC_H]
Usar=NFe_SVRS_H
[NFe_SVRS_H]
WSDL=WSDL_X
SoapAction=SOAP_X
NFeStatusServico_4.00=https://svrs/status
[WSDL_X]
NfeStatusServico_4.00=urn:ns-status
[SOAP_X]
NfeStatusServico_4.00=urn:acao-status
[NFe_MG_H]
NfeStatusServico_2.00=https://mg/status200
NfeStatusServico_3.10=https://mg/status310
NfeStatusServico_5.00=https://mg/status500
[NFe_GO_H]
NfeStatusServico=https://go/semversao
[NFe_PE_H]
Usar=NFe_PE_H
[NFe_PA_H]
Usar=NFe_PB_H
[NFe_PB_H]
Usar=NFe_PA_H
[NFe_RJ_H]
Usar=NFe_XX_H
[NFe_RS_H]
NfeConsultaProtocolo_4.00=https://rs/consulta
)";

// One lookup case: UF, service, requested version, and either the expected URL and found version
// or, when url is empty, the expected error message.
struct TCasoTabela {
    const char* uf;
    const char* servico;
    double versao;
    const char* url; // empty: aMensagem expected
    double versaoAchada;
    const char* mensagem;
};

TEST(WebServicesTabela, LocalizaPorVersaoRedirecionamentoEFalhas) {
    // Parsed from text; no file is involved.
    const TTabelaServicosNFe tabela(QString::fromUtf8(kTabelaPequena));
    // The cases cover an exact match, keys that differ only in case, and a fallback to the highest
    // version not above the request. For MG the table lists 2.00, 3.10 and 5.00; asking for 4.00
    // finds 3.10. GO has a key without a version, reported at the requested 4.00. AC redirects
    // through Usar. The failures are a self-redirect (PE), a two-section loop (PA and PB), a
    // redirect to a missing section (RJ), a UF without a section (TO), a section without the
    // service (RS) and an empty UF.
    const TCasoTabela casos[] = {
        {"SP", "NfeStatusServico", 4.00, "https://sp/status400", 4.00, ""},
        // Keys compare without regard to case ("NFe"/"Nfe").
        {"SP", "NFESTATUSSERVICO", 4.00, "https://sp/status400", 4.00, ""},
        {"SP", "NfeStatusServico", 3.10, "https://sp/status310", 3.10, ""},
        // No 4.00: the highest version not above it.
        {"MG", "NfeStatusServico", 4.00, "https://mg/status310", 3.10, ""},
        {"GO", "NfeStatusServico", 4.00, "https://go/semversao", 4.00, ""},
        {"AC", "NfeStatusServico", 4.00, "https://svrs/status", 4.00, ""},
        {"PE", "NfeStatusServico", 4.00, "", 0,
         "Redirecionamento circular detectado: Sessão \"NFe_PE_H\" no arquivo \"MotorNFeServicos\""},
        {"PA", "NfeStatusServico", 4.00, "", 0,
         "Redirecionamento circular detectado: Sessão \"NFe_PA_H\" no arquivo \"MotorNFeServicos\""},
        {"RJ", "NfeStatusServico", 4.00, "", 0,
         "Sessão \"NFe_XX_H\", não encontrada no arquivo \"MotorNFeServicos\""},
        {"TO", "NfeStatusServico", 4.00, "", 0,
         "Sessão \"NFe_TO_H\", não encontrada no arquivo \"MotorNFeServicos\""},
        {"RS", "NfeStatusServico", 4.00, "", 0,
         "URL para o serviço \"NfeStatusServico\" não encontrada na sessão \"NFe_RS_H\" no arquivo "
         "\"MotorNFeServicos\""},
        {"", "NfeStatusServico", 4.00, "", 0, "UF não pode ser vazia"},
    };
    // Each row is traced by UF and service, so a failure names its row.
    for (const TCasoTabela& c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " " + c.servico);
        // The section name is built from model, UF and environment: NFe, SP and homologation give
        // NFe_SP_H.
        const auto localizar = [&] {
            return tabela.Localizar(QStringLiteral("NFe"), QString::fromUtf8(c.uf),
                                    TMotorTipoAmbiente::taHomologacao, QString::fromUtf8(c.servico),
                                    c.versao);
        };
        // A non-empty URL selects the success check, an empty one the error check.
        if (*c.url) {
            const TServicoLocalizado r = localizar();
            EXPECT_EQ(r.URL, QString::fromUtf8(c.url));
            // The version returned is the one found, not the one asked for.
            EXPECT_DOUBLE_EQ(r.Versao, c.versaoAchada);
        } else {
            // Each failing lookup raises, and mensagemDe captures the text.
            EXPECT_EQ(mensagemDe([&] { localizar(); }), QString::fromUtf8(c.mensagem));
        }
    }
    // An empty model gets its own message.
    EXPECT_EQ(mensagemDe([&] {
                  tabela.Localizar({}, QStringLiteral("SP"), TMotorTipoAmbiente::taHomologacao,
                                   QStringLiteral("NfeStatusServico"), 4);
              }),
              QStringLiteral("ModeloDFe não pode ser vazio"));
    // After AC's redirect, the WSDL and SoapAction keys each name another section. Those sections'
    // entries for the service give the namespace and the SOAP action.
    const TServicoLocalizado svrs =
        tabela.Localizar(QStringLiteral("NFe"), QStringLiteral("AC"), TMotorTipoAmbiente::taHomologacao,
                         QStringLiteral("NfeStatusServico"), 4);
    EXPECT_EQ(svrs.Servico, QStringLiteral("urn:ns-status"));
    EXPECT_EQ(svrs.SoapAction, QStringLiteral("urn:acao-status"));
}

TEST(WebServicesTabela, TabelaEmbutidaTemTodosOsEstadosEAutorizadores) {
    // The temporary folder keeps any table file out of reach, so the engine falls back to its
    // embedded table.
    TPastaTeste pasta; // no table file next to the "executable"
    TMotorNFe motor;
    const TTabelaServicosNFe& tabela = motor.WebServices().TabelaServicos();
    // 27 states plus four authorisers: 31 names.
    const QStringList ufs =
        QStringLiteral("AC AL AP AM BA CE DF ES GO MA MT MS MG PA PB PR PE PI RJ RN RS RO RR SC "
                       "SP SE TO SVRS SVAN SVC-AN SVC-RS")
            .split(QLatin1Char(' '));
    const QStringList servicos = {QStringLiteral("NfeAutorizacao"), QStringLiteral("NfeRetAutorizacao"),
                                  QStringLiteral("NfeConsultaProtocolo"), QStringLiteral("NfeStatusServico"),
                                  QStringLiteral("RecepcaoEvento")};
    // 2 environments × 31 names × 5 services gives 310 lookups. Each must find an https address at
    // version 4.00.
    for (const auto amb : {TMotorTipoAmbiente::taProducao, TMotorTipoAmbiente::taHomologacao}) {
        for (const QString& uf : ufs) {
            for (const QString& servico : servicos) {
                const TServicoLocalizado r = tabela.Localizar(QStringLiteral("NFe"), uf, amb, servico, 4.00);
                EXPECT_TRUE(r.URL.startsWith(QLatin1String("https://"))) << uf.toStdString();
                EXPECT_DOUBLE_EQ(r.Versao, 4.00);
            }
        }
    }
    // Shortcut that returns only the URL of a lookup at version 4.
    const auto url = [&](const char* aUF, TMotorTipoAmbiente aAmb, const char* aServico) {
        return tabela
            .Localizar(QStringLiteral("NFe"), QString::fromLatin1(aUF), aAmb, QString::fromLatin1(aServico),
                       4)
            .URL;
    };
    EXPECT_EQ(url("AC", TMotorTipoAmbiente::taProducao, "NfeStatusServico"),
              QStringLiteral("https://nfe.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx"));
    // The name is spelled "NFeAutorizacao" here while the loop uses "NfeAutorizacao". Lookups
    // ignore case, so both resolve.
    EXPECT_EQ(url("MA", TMotorTipoAmbiente::taHomologacao, "NFeAutorizacao"),
              QStringLiteral("https://hom.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx"));
    // AN is not in the loop's list, but the embedded table resolves it too.
    EXPECT_EQ(url("AN", TMotorTipoAmbiente::taProducao, "RecepcaoEvento"),
              QStringLiteral("https://www.nfe.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx"));
    // BA's SOAP action comes from the embedded table's SoapAction section.
    EXPECT_EQ(tabela
                  .Localizar(QStringLiteral("NFe"), QStringLiteral("BA"), TMotorTipoAmbiente::taProducao,
                             QStringLiteral("NfeStatusServico"), 4)
                  .SoapAction,
              QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF"));
    // The contingency authorisers offer no voiding.
    EXPECT_FALSE(
        mensagemDe([&] { url("SVC-RS", TMotorTipoAmbiente::taProducao, "NfeInutilizacao"); }).isEmpty());
}

TEST(WebServicesTabela, ArquivoNaPastaDoProgramaSubstituiAEmbutida) {
    TPastaTeste pasta;
    // A MotorNFeServicos.ini written to the test folder takes the embedded table's place when the
    // engine is built. Its port-1 address matches no embedded entry, so a match proves the file
    // was read.
    pasta.Escrever(QStringLiteral("MotorNFeServicos.ini"),
                   "[NFe_SP_H]\nNfeStatusServico_4.00=https://127.0.0.1:1/local\n");
    TMotorNFe motor;
    EXPECT_EQ(motor.WebServices()
                  .TabelaServicos()
                  .Localizar(QStringLiteral("NFe"), QStringLiteral("SP"), TMotorTipoAmbiente::taHomologacao,
                             QStringLiteral("NfeStatusServico"), 4)
                  .URL,
              QStringLiteral("https://127.0.0.1:1/local"));
    // A text given in the settings wins, and a new text is read again.
    motor.Configuracoes().WebServices().setParams(
        QStringLiteral("[NFe_SP_H]\nNfeStatusServico_4.00=https://x/y\n"));
    // After setParams the settings' text wins over the file, and TabelaServicos parses the new
    // text again.
    EXPECT_EQ(motor.WebServices()
                  .TabelaServicos()
                  .Localizar(QStringLiteral("NFe"), QStringLiteral("SP"), TMotorTipoAmbiente::taHomologacao,
                             QStringLiteral("NfeStatusServico"), 4)
                  .URL,
              QStringLiteral("https://x/y"));
}

// ---------------------------------------------------------------- services with answers fed by hand

const QString kUrl = QStringLiteral("https://sefaz.teste/ws/");

// Wraps a result in a SOAP 1.2 envelope whose nfeResultMsg carries the service's wsdl namespace,
// the shape the client unwraps.
QString doSoap(const QString& aServico, const QString& aMensagem) {
    return QStringLiteral(
               "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
               "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/%1\">%2</nfeResultMsg>"
               "</soap:Body></soap:Envelope>")
        .arg(aServico, aMensagem);
}

// Text of the first element with that tag that has no child elements, or empty when there is none.
QString doCampo(const QString& aXml, const QString& aTag) {
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(aTag));
    return re.match(aXml).captured(1);
}

// Builds a protNFe for the document inside a request. The 44-digit key comes from its Id and
// digVal from its DigestValue unless aDigVal overrides it, so a default protocol passes the digest
// check. nProt is fixed; xMotivo is the authorization text for 100 and the denial text for any
// other status.
QString doProt(const QString& aPedido, int acStat, const QString& aDigVal = {}) {
    const QString chave =
        QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(aPedido).captured(1);
    const QString digVal = aDigVal.isEmpty() ? doCampo(aPedido, QStringLiteral("DigestValue")) : aDigVal;
    return QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000001\"><tpAmb>2</tpAmb>"
                          "<verAplic>SIM-1.0</verAplic><chNFe>%1</chNFe><dhRecbto>2026-12-16T10:00:00-03:00"
                          "</dhRecbto><nProt>135260000000001</nProt><digVal>%2</digVal><cStat>%3</cStat>"
                          "<xMotivo>%4</xMotivo></infProt></protNFe>")
        .arg(chave, digVal)
        .arg(acStat)
        .arg(acStat == 100 ? QStringLiteral("Autorizado o uso da NF-e") : QStringLiteral("Uso Denegado"));
}

// A status answer of 107, for tests that need one successful status run.
QString doRetStatus107() {
    return doSoap(
        QStringLiteral("NFeStatusServico4"),
        QStringLiteral("<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                       "<tpAmb>2</tpAmb><verAplic>SIM</verAplic><cStat>107</cStat><xMotivo>Serviço em "
                       "Operação</xMotivo><cUF>35</cUF><dhRecbto>2026-12-16T10:00:00-03:00</dhRecbto>"
                       "<tMed>1</tMed></retConsStatServ>"));
}

// Fixture without a network: the HTTPS post is replaced by a queue of prepared answers. Waits,
// requests and status changes are recorded so tests can check their values and order.
class WebServicesTest : public testing::Test {
protected:
    void SetUp() override {
        TConfiguracoesNFe& conf = fMotor.Configuracoes();
        conf.Arquivos().setSalvar(false);
        conf.Geral().setSalvar(false);
        conf.Arquivos().setPathSchemas(doPastaSchemasNFe());
        conf.Certificados().setArquivoPFX(TCertificadosTeste::Instancia().Principal.Pfx);
        conf.Certificados().setSenha(TCertificadosTeste::kSenha);
        conf.WebServices().setUF(QStringLiteral("SP"));
        conf.WebServices().setAmbiente(TMotorTipoAmbiente::taHomologacao);
        conf.WebServices().setTentativas(3);
        // Every service the tests use points at kUrl plus the service name, under SP homologation.
        conf.WebServices().setParams(QStringLiteral("[NFe_SP_H]\nNFeAutorizacao_4.00=%1NFeAutorizacao4\n"
                                                    "NFeRetAutorizacao_4.00=%1NFeRetAutorizacao4\n"
                                                    "NfeConsultaProtocolo_4.00=%1NFeConsultaProtocolo4\n"
                                                    "NfeStatusServico_4.00=%1NFeStatusServico4\n"
                                                    "RecepcaoEvento_4.00=%1NFeRecepcaoEvento4\n")
                                         .arg(kUrl));
        // Waits are recorded instead of slept, so polling delays can be checked in milliseconds.
        fMotor.WebServices().setEsperar([this](int aMs) { fEsperas.push_back(aMs); });
        // Each request is recorded before its answer is taken, so it is kept even when no answer
        // is ready. A request beyond the prepared answers throws, so an unexpected extra call
        // fails the run.
        fMotor.WebServices().setEnvioHttp([this](const TRequisicaoHttp& aReq) {
            fPedidos.push_back(aReq);
            if (fRespostas.empty()) {
                throw EKardoException(QStringLiteral("sem resposta preparada"));
            }
            // Answers are used in the order they were queued, one per request.
            auto resposta = fRespostas.front();
            fRespostas.pop_front();
            return resposta(aReq);
        });
        // Every status change is recorded, including the return to idle.
        fMotor.setAoMudarStatus([this](TStatusMotorNFe aStatus) { fStatus.push_back(aStatus); });
    }

    using TResposta = std::function<TRespostaHttp(const TRequisicaoHttp&)>;

    // Answers with HTTP 200 and the given text as body.
    void doResponder(const QString& aCorpo) {
        fRespostas.push_back([aCorpo](const TRequisicaoHttp&) {
            return TRespostaHttp{200, aCorpo.toUtf8()};
        });
    }
    void doResponder(TResposta aResposta) { fRespostas.push_back(std::move(aResposta)); }

    // Builds a retConsReciNFe answer. With no motive given, 105 reads "Lote em processamento" and
    // any other status "Lote processado". aProtocolos goes after dhRecbto.
    static QString doRetLote(int acStat, const QString& aProtocolos = {}, const QString& aMotivo = {}) {
        return QStringLiteral(
                   "<retConsReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                   "<tpAmb>2</tpAmb><verAplic>SIM</verAplic><nRec>351000000000001</nRec><cStat>%1</cStat>"
                   "<xMotivo>%2</xMotivo><cUF>35</cUF><dhRecbto>2026-12-16T10:00:00-03:00</dhRecbto>%3"
                   "</retConsReciNFe>")
            .arg(acStat)
            .arg(aMotivo.isEmpty() ? (acStat == 105 ? QStringLiteral("Lote em processamento")
                                                    : QStringLiteral("Lote processado"))
                                   : aMotivo,
                 aProtocolos);
    }

    // The protocol of the document of the last authorization request.
    TResposta doReciboComProtocolo(int acStat, const QString& aDigVal = {}) {
        // Runs when the request is answered, not when the answer is queued. It scans every
        // recorded request and keeps the last enviNFe, so the protocol carries the key and digest
        // of the lot actually sent. The lot status is always 104.
        return [this, acStat, aDigVal](const TRequisicaoHttp&) {
            QString pedido;
            for (const TRequisicaoHttp& r : fPedidos) {
                if (r.Corpo.contains("<enviNFe")) {
                    pedido = QString::fromUtf8(r.Corpo);
                }
            }
            return TRespostaHttp{200, doSoap(QStringLiteral("NFeRetAutorizacao4"),
                                             doRetLote(104, doProt(pedido, acStat, aDigVal)))
                                          .toUtf8()};
        };
    }

    // A 103 answer with a receipt number, which the next receipt query must send back.
    void doResponderLoteRecebido() {
        doResponder(
            doSoap(QStringLiteral("NFeAutorizacao4"),
                   QStringLiteral("<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                  "<tpAmb>2</tpAmb><verAplic>SIM</verAplic><cStat>103</cStat>"
                                  "<xMotivo>Lote recebido com sucesso</xMotivo><cUF>35</cUF>"
                                  "<dhRecbto>2026-12-16T10:00:00-03:00</dhRecbto><infRec>"
                                  "<nRec>351000000000001</nRec><tMed>1</tMed></infRec></retEnviNFe>")));
    }

    // Appends a copy of the test document and returns it.
    NotaFiscal& doNota() {
        fMotor.NotasFiscais().LoadFromString(QString::fromUtf8(doNFeTeste()));
        return fMotor.NotasFiscais()[fMotor.NotasFiscais().Count() - 1];
    }

    TMotorNFe fMotor;
    std::vector<TRequisicaoHttp> fPedidos;
    std::deque<TResposta> fRespostas;
    std::vector<int> fEsperas;
    std::vector<TStatusMotorNFe> fStatus;
};

// Checks the exact envelope: SOAP 1.2, nfeDadosMsg in the service's wsdl namespace, and
// consStatServ for tpAmb 2 and cUF 35.
TEST_F(WebServicesTest, StatusMontaOEnvelopeELeAResposta) {
    doResponder(
        doSoap(QStringLiteral("NFeStatusServico4"),
               QStringLiteral("<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                              "<tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><cStat>107</cStat>"
                              "<xMotivo>Serviço em Operação</xMotivo><cUF>35</cUF>"
                              "<dhRecbto>2026-12-16T10:00:00-03:00</dhRecbto><tMed>1</tMed>"
                              "</retConsStatServ>")));
    TNFeStatusServico& status = fMotor.WebServices().StatusServico();
    ASSERT_TRUE(status.Executar()) << status.Msg().toStdString();
    EXPECT_EQ(status.cStat(), 107);
    EXPECT_EQ(status.xMotivo(), QStringLiteral("Serviço em Operação"));
    EXPECT_EQ(status.TMed(), 1);
    EXPECT_EQ(status.cUF(), 35);
    EXPECT_EQ(status.VersaoServico(), QStringLiteral("4.00"));
    ASSERT_EQ(fPedidos.size(), 1u);
    EXPECT_EQ(fPedidos[0].Url, kUrl + QStringLiteral("NFeStatusServico4"));
    EXPECT_EQ(fPedidos[0].SoapAction,
              QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF"));
    EXPECT_EQ(
        QString::fromUtf8(fPedidos[0].Corpo),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                       "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg "
                       "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\"><consStatServ "
                       "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                       "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body>"
                       "</soap12:Envelope>"));
    // One status run causes exactly two status changes: into the service and back to idle.
    EXPECT_EQ(fStatus, (std::vector{TStatusMotorNFe::stNFeStatusServico, TStatusMotorNFe::stIdle}));
}

TEST_F(WebServicesTest, VersaoDaTabelaAjustadaPelosSchemas) {
    // Only 2.00 and 3.10 in the table: 3.10 is sent (no status schema at or below it to adjust to).
    fMotor.Configuracoes().WebServices().setParams(
        QStringLiteral("[NFe_SP_H]\nNfeStatusServico_2.00=%1a\nNfeStatusServico_3.10=%1b\n"
                       "RecepcaoEvento_4.00=%1c\n")
            .arg(kUrl));
    // The body is not SOAP, so Executar throws after the request has gone out. Only the chosen
    // version, URL and body are checked.
    doResponder(QStringLiteral("x"));
    TNFeStatusServico& status = fMotor.WebServices().StatusServico();
    EXPECT_THROW(status.Executar(), EKardoException);
    // 3.10, because 4.00 is absent from the table.
    EXPECT_EQ(status.VersaoServico(), QStringLiteral("3.10"));
    EXPECT_EQ(fPedidos.back().Url, kUrl + QStringLiteral("b"));
    EXPECT_TRUE(QString::fromUtf8(fPedidos.back().Corpo).contains(QLatin1String("versao=\"3.10\"")));
    // Events: the table says 4.00, the schema folder has envEvento 1.00.
    TNFeEnvEvento& evento = fMotor.WebServices().EnvEvento();
    // The event run throws as well. Only its version, taken from the schema folder rather than the
    // table's 4.00, is checked.
    EXPECT_THROW(evento.Executar(), EKardoException);
    EXPECT_EQ(evento.VersaoServico(), QStringLiteral("1.00"));
}

TEST_F(WebServicesTest, RespostasRuinsDaoErroClaroSemMudarEstado) {
    const QString semResultado =
        QStringLiteral("<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
                       "<soap:Body><outraCoisa/></soap:Body></soap:Envelope>");
    // Each case has a name for the trace, the body returned with HTTP 200, and the start the error
    // message must have.
    const struct {
        const char* nome;
        QByteArray corpo;
        QString inicio;
    } casos[] = {
        {"SOAP truncado",
         doSoap(QStringLiteral("NFeStatusServico4"), QStringLiteral("<retConsStatServ>")).left(120).toUtf8(),
         QStringLiteral("Erro ao obter resposta do webservice.\r\n<soap:Envelope")},
        {"sem elemento de resultado", semResultado.toUtf8(),
         QStringLiteral("Erro ao obter resposta do webservice.\r\n") + semResultado},
        {"corpo que não é XML", "<html>502 Bad Gateway",
         QStringLiteral("Erro ao obter resposta do webservice.\r\n<html>")},
        {"corpo vazio", "", QStringLiteral("Erro ao obter resposta do webservice.")},
        {"resultado que não é XML",
         doSoap(QStringLiteral("NFeStatusServico4"), QStringLiteral("<retConsStatServ><cStat>107</cStat>&foo;"
                                                                    "</retConsStatServ>"))
             .toUtf8(),
         QStringLiteral("Erro ao obter resposta do webservice.\r\nArquivo XML inválido")},
        {"DOCTYPE com entidade",
         doSoap(QStringLiteral("NFeStatusServico4"),
                QStringLiteral("<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>"))
             .toUtf8(),
         QStringLiteral("Erro ao obter resposta do webservice.\r\nArquivo XML inválido")},
        {"corpo enorme", QByteArray(kTamanhoMaximoResposta + 1, 'x'),
         QStringLiteral("Resposta do webservice com %1 bytes excede o limite")
             .arg(kTamanhoMaximoResposta + 1)},
    };
    // The cases are a SOAP text cut at 120 characters, an envelope without a result element, an
    // HTML body, an empty body, a result with an undeclared entity, a DOCTYPE declaring an
    // external entity, and a body one byte over kTamanhoMaximoResposta. The first three echo the
    // body after the first line; the size case names the byte count.
    TNFeStatusServico& status = fMotor.WebServices().StatusServico();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QByteArray corpo = c.corpo;
        // The body is captured by value, so the queued answer owns its bytes.
        doResponder([corpo](const TRequisicaoHttp&) { return TRespostaHttp{200, corpo}; });
        const QString msg = mensagemDe([&] { status.Executar(); });
        EXPECT_TRUE(msg.startsWith(c.inicio)) << msg.left(300).toStdString();
        // A bad answer leaves cStat at 0 and the engine idle.
        EXPECT_EQ(status.cStat(), 0);
        EXPECT_EQ(fMotor.Status(), TStatusMotorNFe::stIdle);
    }
}

TEST_F(WebServicesTest, FalhaHttpFalhaARodadaETempoEsgotadoSobe) {
    const QString erro500 = QStringLiteral("Erro Interno: 0\r\nErro HTTP: 500\r\nURL: %1NFeStatusServico4\r\n"
                                           "Internal Server Error\r\n<soap:Fault>Erro simulado</soap:Fault>")
                                .arg(kUrl);
    // The first run succeeds with 107. The second gets the HTTP 500 error thrown from the
    // transport.
    doResponder(doRetStatus107());
    doResponder([erro500](const TRequisicaoHttp&) -> TRespostaHttp { throw EKardoException(erro500); });
    TNFeStatusServico& status = fMotor.WebServices().StatusServico();
    ASSERT_TRUE(status.Executar());
    // The failed run does not show the earlier one's "in operation".
    EXPECT_FALSE(status.Executar());
    EXPECT_EQ(status.cStat(), 0);
    EXPECT_EQ(status.Msg(),
              QStringLiteral(
                  "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n") +
                  erro500);
    EXPECT_EQ(fMotor.Status(), TStatusMotorNFe::stIdle);

    doResponder([](const TRequisicaoHttp&) -> TRespostaHttp {
        throw ETempoEsgotadoHttp(QStringLiteral("Connection Time Out"));
    });
    // A timeout, unlike the HTTP error above, rises to the caller.
    EXPECT_THROW(status.Executar(), ETempoEsgotadoHttp);
    EXPECT_EQ(fMotor.Status(), TStatusMotorNFe::stIdle);

    // A log handler that takes the error keeps it from rising.
    fMotor.setAoGravarLog(
        [](const QString& aLinha, bool& aTratado) { aTratado = aLinha.startsWith("ERRO: "); });
    doResponder([](const TRequisicaoHttp&) -> TRespostaHttp {
        throw ETempoEsgotadoHttp(QStringLiteral("Connection Time Out"));
    });
    EXPECT_FALSE(status.Executar());
}

TEST_F(WebServicesTest, AutorizacaoSincronaMesclaOProtocolo) {
    NotaFiscal& nota = doNota();
    // The answer is built from the actual request, so the protocol matches the signed document's
    // key and digest.
    doResponder([this](const TRequisicaoHttp& aReq) {
        const QString pedido = QString::fromUtf8(aReq.Corpo);
        const QString ret =
            QStringLiteral(
                "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                "<verAplic>SIM</verAplic><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
                "<dhRecbto>2026-12-16T10:00:00-03:00</dhRecbto>") +
            doProt(pedido, 100) + QStringLiteral("</retEnviNFe>");
        return TRespostaHttp{200, doSoap(QStringLiteral("NFeAutorizacao4"), ret).toUtf8()};
    });
    ASSERT_TRUE(fMotor.Enviar(QStringLiteral("1"), false, true));
    ASSERT_EQ(fPedidos.size(), 1u);
    const QString pedido = QString::fromUtf8(fPedidos[0].Corpo);
    // Synchronous lot: idLote 1 and indSinc 1, with the NFe embedded directly. The next check
    // proves no XML declaration sits before it.
    EXPECT_TRUE(
        pedido.contains(QLatin1String("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                      "<idLote>1</idLote><indSinc>1</indSinc><NFe xmlns=")));
    EXPECT_FALSE(pedido.contains(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe")));
    TNFeRecepcao& envio = fMotor.WebServices().Enviar();
    // The service reports the document's cStat 100, not the lot's 104.
    EXPECT_EQ(envio.cStat(), 100);
    EXPECT_EQ(envio.Protocolo(), QStringLiteral("135260000000001"));
    EXPECT_EQ(nota.NFe.procNFe.cStat, 100);
    EXPECT_EQ(nota.NFe.procNFe.nProt, QStringLiteral("135260000000001"));
    EXPECT_TRUE(nota.Confirmada());
    EXPECT_TRUE(nota.XMLOriginal().startsWith(QLatin1String("<nfeProc versao=\"4.00\"")));
    EXPECT_EQ(doErrosSchemaNFe(nota.XMLOriginal().toUtf8()), QString());
}

TEST_F(WebServicesTest, AutorizacaoAssincronaConsultaORecibo) {
    NotaFiscal& nota = doNota();
    // 2500 ms before the first receipt query and 1500 ms between later ones, so three queries
    // record the waits 2500, 1500, 1500.
    fMotor.Configuracoes().WebServices().setAguardarConsultaRet(2500);
    fMotor.Configuracoes().WebServices().setIntervaloTentativas(1500);
    // Queue: the 103 receipt, two 105 answers, then the 104 lot with a protocol of 100, so four
    // requests in all.
    doResponderLoteRecebido();
    doResponder(doSoap(QStringLiteral("NFeRetAutorizacao4"), doRetLote(105)));
    doResponder(doSoap(QStringLiteral("NFeRetAutorizacao4"), doRetLote(105)));
    doResponder(doReciboComProtocolo(100));
    ASSERT_TRUE(fMotor.Enviar(QStringLiteral("7")));
    ASSERT_EQ(fPedidos.size(), 4u);
    // The second request queries the receipt number from the 103 answer.
    EXPECT_TRUE(QString::fromUtf8(fPedidos[1].Corpo)
                    .contains(QLatin1String(
                        "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                        "<tpAmb>2</tpAmb><nRec>351000000000001</nRec></consReciNFe>")));
    EXPECT_EQ(fMotor.WebServices().Retorno().Consultas(), 3);
    EXPECT_EQ(fEsperas, (std::vector{2500, 1500, 1500}));
    EXPECT_EQ(nota.NFe.procNFe.cStat, 100);
    EXPECT_TRUE(nota.XMLOriginal().startsWith(QLatin1String("<nfeProc versao=\"4.00\"")));
    EXPECT_EQ(doErrosSchemaNFe(nota.XMLOriginal().toUtf8()), QString());
    // The receipt service's message is the protocol's xMotivo.
    EXPECT_EQ(fMotor.WebServices().Retorno().Msg(), QStringLiteral("Autorizado o uso da NF-e"));
    // The receipt polling holds its status for the whole loop.
    EXPECT_EQ(fStatus, (std::vector{TStatusMotorNFe::stNFeRecepcao, TStatusMotorNFe::stIdle,
                                    TStatusMotorNFe::stNFeRetRecepcao, TStatusMotorNFe::stIdle}));
}

TEST_F(WebServicesTest, LoteSempreEmProcessamentoNaoMescla) {
    NotaFiscal& nota = doNota();
    doResponderLoteRecebido();
    // Four 105 answers: the first query plus Tentativas (3) retries.
    for (int i = 0; i < 4; ++i) {
        doResponder(doSoap(QStringLiteral("NFeRetAutorizacao4"), doRetLote(105)));
    }
    // The lot's motive is raised and nothing is merged.
    EXPECT_EQ(mensagemDe([&] { fMotor.Enviar(QStringLiteral("1")); }),
              QStringLiteral("Lote em processamento"));
    EXPECT_EQ(fMotor.WebServices().Retorno().Consultas(), 4);
    // One send plus four queries.
    EXPECT_EQ(fPedidos.size(), 5u);
    EXPECT_EQ(nota.NFe.procNFe.cStat, 0);
    EXPECT_TRUE(nota.XMLOriginal().startsWith(QLatin1String("<NFe")));
}

TEST_F(WebServicesTest, DigestDiferenteNaoMescla) {
    NotaFiscal& nota = doNota();
    doResponderLoteRecebido();
    // The digVal is replaced by a value unequal to the document's DigestValue.
    doResponder(doReciboComProtocolo(100, QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA=")));
    EXPECT_EQ(mensagemDe([&] { fMotor.Enviar(QStringLiteral("1")); }),
              QStringLiteral("DigestValue do documento %1 não confere.").arg(doChaveNFeTeste()));
    EXPECT_EQ(nota.NFe.procNFe.cStat, 0);
    EXPECT_TRUE(nota.NFe.procNFe.nProt.isEmpty());
    EXPECT_TRUE(nota.XMLOriginal().startsWith(QLatin1String("<NFe")));
}

TEST_F(WebServicesTest, LoteVazioOuGrandeDemaisRecusadoAntesDeAssinar) {
    // An empty collection is refused before any request.
    EXPECT_EQ(mensagemDe([&] { fMotor.Enviar(QStringLiteral("1")); }),
              QStringLiteral("ERRO: Nenhuma NF-e adicionada ao Lote"));
    // 51 documents, one above the limit of 50.
    for (int i = 0; i < 51; ++i) {
        doNota();
    }
    EXPECT_EQ(mensagemDe([&] { fMotor.Enviar(QStringLiteral("1")); }),
              QStringLiteral(
                  "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: 51"));
    // Nothing was signed, so the count is checked before signing.
    EXPECT_TRUE(fMotor.NotasFiscais()[0].XMLAssinado().isEmpty());
    EXPECT_TRUE(fPedidos.empty());
}

TEST_F(WebServicesTest, AmbienteDiferenteRecusadoSemEnviar) {
    doNota();
    // Production is configured while the test document is for homologation. The table holds only
    // an SP production authorization address.
    fMotor.Configuracoes().WebServices().setAmbiente(TMotorTipoAmbiente::taProducao);
    fMotor.Configuracoes().WebServices().setParams(
        QStringLiteral("[NFe_SP_P]\nNFeAutorizacao_4.00=%1NFeAutorizacao4\n").arg(kUrl));
    EXPECT_EQ(mensagemDe([&] { fMotor.Enviar(QStringLiteral("1")); }),
              QStringLiteral("Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                             "(Configuracoes.WebServices.Ambiente)"));
    // Refused before any request.
    EXPECT_TRUE(fPedidos.empty());
}

// A retConsSitNFe for the test document's key. aResto follows chNFe and carries protocols and
// events.
QString doRetConsSit(int acStat, const QString& aMotivo, const QString& aResto) {
    return doSoap(
        QStringLiteral("NFeConsultaProtocolo4"),
        QStringLiteral("<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                       "<tpAmb>2</tpAmb><verAplic>SIM</verAplic><cStat>%1</cStat><xMotivo>%2</xMotivo>"
                       "<cUF>35</cUF><dhRecbto>2026-12-16T11:00:00-03:00</dhRecbto><chNFe>%3</chNFe>%4"
                       "</retConsSitNFe>")
            .arg(acStat)
            .arg(aMotivo, doChaveNFeTeste(), aResto));
}

TEST_F(WebServicesTest, ConsultaAutorizadaDesconhecidaECancelada) {
    // Authorized, with the document in the collection: nfeProc rebuilt.
    NotaFiscal& nota = doNota();
    // Signed first, so the Id and DigestValue exist for doProt to read.
    nota.Assinar();
    const QString protocolo = doProt(nota.XMLAssinado(), 100);
    doResponder(doRetConsSit(100, QStringLiteral("Autorizado o uso da NF-e"), protocolo));
    ASSERT_TRUE(fMotor.Consultar());
    // The request asks CONSULTAR for the loaded document's key.
    EXPECT_TRUE(QString::fromUtf8(fPedidos.back().Corpo)
                    .contains(QStringLiteral(
                                  "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                  "<tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>%1</chNFe>"
                                  "</consSitNFe>")
                                  .arg(doChaveNFeTeste())));
    EXPECT_EQ(fMotor.WebServices().Consulta().Protocolo(), QStringLiteral("135260000000001"));
    EXPECT_EQ(nota.NFe.procNFe.cStat, 100);
    EXPECT_EQ(doErrosSchemaNFe(nota.XMLOriginal().toUtf8()), QString());

    // Unknown key.
    doResponder(doRetConsSit(217, QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ"), {}));
    EXPECT_FALSE(fMotor.Consultar(doChaveNFeTeste()));
    EXPECT_EQ(fMotor.WebServices().Consulta().cStat(), 217);
    // Consulting by an explicit key leaves the collection empty.
    EXPECT_EQ(fMotor.NotasFiscais().Count(), 0);

    // Cancelled: protocol and message come from the cancellation event, whose summary follows.
    const QString chave = doChaveNFeTeste();
    // QString::arg replaces only the lowest-numbered placeholder, %1, so %4 stays literal in
    // descEvento.
    const QString evento =
        QStringLiteral(
            "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID110111%1"
            "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><chNFe>%1</chNFe>"
            "<dhEvento>2026-12-16T10:30:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1"
            "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento %4"
            "</descEvento><nProt>135260000000001</nProt><xJust>Erro na emissao do documento</xJust>"
            "</detEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb>"
            "<verAplic>SIM</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e "
            "vinculado a NF-e</xMotivo><chNFe>%1</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1"
            "</nSeqEvento><dhRegEvento>2026-12-16T10:31:00-03:00</dhRegEvento><nProt>135260000000002"
            "</nProt></infEvento></retEvento></procEventoNFe>")
            .arg(chave);
    // The protocol's Id and its digest "x" only fill the answer; the cancellation event follows
    // it.
    doResponder(
        doRetConsSit(101, QStringLiteral("Cancelamento de NF-e homologado"),
                     doProt(QStringLiteral("Id=\"NFe%1\"").arg(chave), 100, QStringLiteral("x")) + evento));
    ASSERT_TRUE(fMotor.Consultar(chave));
    TNFeConsulta& consulta = fMotor.WebServices().Consulta();
    EXPECT_EQ(consulta.cStat(), 101);
    // The protocol is the event's nProt ending in 2, not the authorization's ending in 1.
    EXPECT_EQ(consulta.Protocolo(), QStringLiteral("135260000000002"));
    ASSERT_EQ(consulta.procEventoNFe().size(), 1);
    EXPECT_TRUE(consulta.Msg().startsWith(
        // Texts of the answer are not placeholders of the summary: "%4" stays as sent.
        QStringLiteral(
            "Evento registrado e vinculado a NF-e\r\nNúmero de sequência: 1 "
            "\r\nCódigo do evento: 110111 \r\nDescrição do evento: "
            "Cancelamento %4 \r\nStatus do evento: 135 \r\nDescrição do status: Evento registrado e "
            "vinculado a NF-e \r\nProtocolo: 135260000000002 \r\n")))
        << consulta.Msg().toStdString();
    EXPECT_TRUE(TMotorNFe::CstatCancelada(consulta.cStat()));

    // A three-character key is refused before any request.
    EXPECT_EQ(mensagemDe([&] { fMotor.Consultar(QStringLiteral("123")); }),
              QStringLiteral("Chave \"123\" inválida."));
    // With no key and no document loaded, the query is refused.
    EXPECT_EQ(mensagemDe([&] { fMotor.Consultar(); }),
              QStringLiteral("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!"));
}

} // namespace

namespace {

TEST_F(WebServicesTest, GravaPedidosERespostasQuandoConfigurado) {
    TPastaTeste pasta;
    // A fixed clock makes the timestamp prefix of the saved files predictable.
    TContextoAplicacao::DefinirRelogio(
        std::make_shared<TRelogioFixo>(QDateTime(QDate(2026, 12, 16), QTime(10, 20, 30))));
    TConfiguracoesNFe& conf = fMotor.Configuracoes();
    conf.Arquivos().setPathSalvar(pasta.Arquivo(QStringLiteral("tmp")));
    conf.Geral().setSalvar(true);
    // General saving and web-service saving both have to be on for requests and answers to be
    // written.
    conf.WebServices().setSalvar(true);
    doResponder(doRetStatus107());
    ASSERT_TRUE(fMotor.WebServices().StatusServico().Executar());
    const QString base = pasta.Arquivo(QStringLiteral("tmp/20261216102030-"));
    // Each run writes four files: the request and its SOAP, and the answer and its SOAP. All carry
    // the clock prefix; requests are marked ped and the status service sta.
    EXPECT_TRUE(QString::fromUtf8(pasta.Ler(QStringLiteral("tmp/20261216102030-ped-sta.xml")))
                    .contains(QLatin1String("<consStatServ")));
    EXPECT_TRUE(QString::fromUtf8(pasta.Ler(QStringLiteral("tmp/20261216102030-ped-sta-soap.xml")))
                    .contains(QLatin1String("<soap12:Envelope")));
    EXPECT_TRUE(QString::fromUtf8(pasta.Ler(QStringLiteral("tmp/20261216102030-sta.xml")))
                    .contains(QLatin1String("<retConsStatServ")));
    EXPECT_TRUE(QString::fromUtf8(pasta.Ler(QStringLiteral("tmp/20261216102030-sta-soap.xml")))
                    .contains(QLatin1String("<soap:Envelope")));

    // The authorized document is written again as nfeProc where it was saved when signed.
    conf.Arquivos().setSalvar(true);
    // With document saving on, the signed document gets a file name. After authorization the
    // nfeProc, with an XML declaration, replaces it at that name.
    conf.Arquivos().setPathNFe(pasta.Arquivo(QStringLiteral("nfe")));
    NotaFiscal& nota = doNota();
    doResponderLoteRecebido();
    doResponder(doReciboComProtocolo(100));
    ASSERT_TRUE(fMotor.Enviar(QStringLiteral("1")));
    ASSERT_FALSE(nota.NomeArq().isEmpty());
    QFile arquivo(nota.NomeArq());
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray gravado = arquivo.readAll();
    EXPECT_TRUE(gravado.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc"))
        << gravado.left(100).toStdString();
    EXPECT_EQ(doErrosSchemaNFe(gravado), QString());
}

TEST_F(WebServicesTest, CertificadoVencidoNaoEnvia) {
    // Expired certificate. Discarding the loaded one makes the next run read this file.
    fMotor.Configuracoes().Certificados().setArquivoPFX(TCertificadosTeste::Instancia().Vencido.Pfx);
    fMotor.SSL().DescarregarCertificado();
    doResponder(doRetStatus107());
    EXPECT_TRUE(mensagemDe([&] {
                    fMotor.WebServices().StatusServico().Executar();
                }).startsWith(QStringLiteral("Data de Validade do Certificado já expirou: ")));
    // Refused before any request.
    EXPECT_TRUE(fPedidos.empty());
}

} // namespace

namespace {

TEST_F(WebServicesTest, ReciboComNotaDenegadaGeraNfeProc) {
    NotaFiscal& nota = doNota();
    doResponderLoteRecebido();
    // 302 gives "Uso Denegado" through doProt.
    doResponder(doReciboComProtocolo(302));
    // A denial is final: the send succeeds and the caller reads cStat.
    EXPECT_TRUE(fMotor.Enviar(QStringLiteral("1")));
    EXPECT_EQ(fMotor.WebServices().Retorno().Msg(), QStringLiteral("Uso Denegado"));
    EXPECT_EQ(nota.NFe.procNFe.cStat, 302);
    EXPECT_EQ(nota.NFe.procNFe.nProt, QStringLiteral("135260000000001"));
    // A denied document is not confirmed but still gets its nfeProc.
    EXPECT_FALSE(nota.Confirmada());
    EXPECT_TRUE(nota.Denegada());
    EXPECT_TRUE(nota.XMLOriginal().startsWith(QLatin1String("<nfeProc versao=\"4.00\"")));
    EXPECT_TRUE(nota.XMLOriginal().contains(QLatin1String("<cStat>302</cStat>")));
}

} // namespace

namespace {

// A cancellation procEventoNFe: %1 is the key and %2 the event Id.
QString doEventoCancelamento(const QString& aChave, const QString& aId) {
    return QStringLiteral(
               "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"%2\"><cOrgao>35"
               "</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><chNFe>%1</chNFe><dhEvento>"
               "2026-12-16T10:30:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
               "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
               "<nProt>135260000000001</nProt><xJust>Erro na emissao do documento</xJust></detEvento>"
               "</infEvento></evento><retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SIM"
               "</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a "
               "NF-e</xMotivo><chNFe>%1</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
               "<dhRegEvento>2026-12-16T10:31:00-03:00</dhRegEvento><nProt>135260000000002</nProt>"
               "</infEvento></retEvento></procEventoNFe>")
        .arg(aChave, aId);
}

TEST_F(WebServicesTest, ConsultaCanceladaGravaEventosComNomesSeguros) {
    TPastaTeste pasta;
    TConfiguracoesNFe& conf = fMotor.Configuracoes();
    // Document saving on, into a temporary folder.
    conf.Arquivos().setSalvar(true);
    conf.Arquivos().setPathSalvar(pasta.Arquivo(QStringLiteral("docs")));
    NotaFiscal& nota = doNota();
    nota.Assinar();
    const QString chave = nota.NumID();
    const QString resto = doProt(nota.XMLAssinado(), 100);

    // A hostile event id: refused before anything of the events is written.
    doResponder(doRetConsSit(101, QStringLiteral("Cancelamento de NF-e homologado"),
                             resto + doEventoCancelamento(chave, QStringLiteral("ID../../fora"))));
    // This Id contains path segments. The whole answer is refused, no file lands outside the
    // folder, and the document keeps cStat 0.
    EXPECT_EQ(mensagemDe([&] { fMotor.Consultar({}, true); }),
              QStringLiteral("Evento com identificação inválida na resposta: \"ID../../fora\"."));
    EXPECT_FALSE(QFile::exists(pasta.Arquivo(QStringLiteral("fora-procEventoNFe.xml"))));
    EXPECT_EQ(nota.NFe.procNFe.cStat, 0);

    // A well-formed Id: "ID", type 110111, the key and sequence 01.
    const QString id = QStringLiteral("ID110111") + chave + QStringLiteral("01");
    doResponder(doRetConsSit(101, QStringLiteral("Cancelamento de NF-e homologado"),
                             resto + doEventoCancelamento(chave, id)));
    ASSERT_TRUE(fMotor.Consultar({}, true));
    EXPECT_EQ(nota.NFe.procNFe.cStat, 101);
    EXPECT_TRUE(nota.Cancelada());
    QStringList gravados;
    QDirIterator it(pasta.Caminho(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        gravados << QFileInfo(it.next()).fileName();
    }
    // The event file is named from the Id without its "ID" prefix, and the NFeDFe file from the
    // key.
    EXPECT_TRUE(gravados.contains(id.mid(2) + QStringLiteral("-procEventoNFe.xml")))
        << gravados.join(' ').toStdString();
    EXPECT_TRUE(gravados.contains(chave + QStringLiteral("-NFeDFe.xml"))) << gravados.join(' ').toStdString();
}

} // namespace

namespace {

TEST_F(WebServicesTest, NovoLoteLimpaAsNotasDoRetornoAnterior) {
    // The first lot leaves a 302 on the document.
    NotaFiscal& nota = doNota();
    doResponderLoteRecebido();
    doResponder(doReciboComProtocolo(302));
    EXPECT_FALSE(mensagemDe([&] { fMotor.Enviar(QStringLiteral("1")); }).isEmpty());
    ASSERT_EQ(nota.NFe.procNFe.cStat, 302);

    // The next lot never gets processed: the denial of the previous answer does not stay.
    doResponderLoteRecebido();
    // Four 105 answers use up the attempts.
    for (int i = 0; i < 4; ++i) {
        doResponder(doSoap(QStringLiteral("NFeRetAutorizacao4"), doRetLote(105)));
    }
    EXPECT_EQ(mensagemDe([&] { fMotor.Enviar(QStringLiteral("2")); }),
              QStringLiteral("Lote em processamento"));
    // The new lot cleared the earlier answer's status and receipt time from the document.
    EXPECT_EQ(nota.NFe.procNFe.cStat, 0);
    EXPECT_FALSE(nota.NFe.procNFe.dhRecbto.isValid());
}

TEST_F(WebServicesTest, ResumoDoReciboListaCadaNotaNaoConfirmada) {
    NotaFiscal& primeira = doNota();
    NotaFiscal& segunda = doNota();
    // A different number gives the second document a different key, which the answer never names.
    segunda.NFe.Ide.nNF = 124;
    // The answer names only the first document.
    doResponderLoteRecebido();
    doResponder(doReciboComProtocolo(100));
    ASSERT_TRUE(fMotor.Enviar(QStringLiteral("1")));
    ASSERT_NE(primeira.NumID(), segunda.NumID());
    EXPECT_TRUE(primeira.Confirmada());
    const TNFeRetRecepcao& retorno = fMotor.WebServices().Retorno();
    // The unconfirmed line names document 124 with status 0.
    EXPECT_EQ(retorno.Msg(),
              QStringLiteral("Autorizado o uso da NF-e\r\nNota(s) não confirmadas:\r\n124->0-"));
    // The service's results are those of the first protocol, not of the lot.
    EXPECT_EQ(retorno.cStat(), 100);
    // The key is the first protocol's key.
    EXPECT_EQ(retorno.ChaveNFe(), primeira.NumID());
}

TEST_F(WebServicesTest, ConsultaComEventosGuardaONFeDFeSemGravar) {
    NotaFiscal& nota = doNota();
    // A bad key is refused before the collection is given up.
    EXPECT_EQ(mensagemDe([&] { fMotor.Consultar(QStringLiteral("123")); }),
              QStringLiteral("Chave \"123\" inválida."));
    // Still one document, because the invalid key was refused before the collection was cleared.
    ASSERT_EQ(fMotor.NotasFiscais().Count(), 1);

    nota.Assinar();
    const QString chave = nota.NumID();
    // A cancelled answer with the authorization protocol and a well-formed cancellation event.
    doResponder(doRetConsSit(
        101, QStringLiteral("Cancelamento de NF-e homologado"),
        doProt(nota.XMLAssinado(), 100) +
            doEventoCancelamento(chave, QStringLiteral("ID110111") + chave + QStringLiteral("01"))));
    ASSERT_TRUE(fMotor.Consultar());
    // The composed NFeDFe has an XML declaration, the nfeProc inside procNFe, then each event.
    // Nothing is written, since saving is off from SetUp.
    const QString dfe = fMotor.WebServices().Consulta().RetNFeDFe();
    EXPECT_TRUE(dfe.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFeDFe>"
                                             "<procNFe versao=\"4.00\"><nfeProc ")))
        << dfe.left(200).toStdString();
    EXPECT_TRUE(dfe.contains(QLatin1String("</nfeProc></procNFe><procEventoNFe ")));
    EXPECT_TRUE(dfe.endsWith(QLatin1String("</procEventoNFe></NFeDFe>")));
    // Reading to the end proves the composed text is well-formed XML.
    QXmlStreamReader leitor(dfe);
    while (!leitor.atEnd()) {
        leitor.readNext();
    }
    EXPECT_FALSE(leitor.hasError()) << leitor.errorString().toStdString();
}

} // namespace
