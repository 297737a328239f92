// The web services against kardo-sefaz-sim over real TLS, with the test
// certificate as client certificate: each outcome the simulator can produce,
// as the engine component sees it.

#include "core/ContextoAplicacao.h"
#include "nfe/MotorNFe.h"
#include "nfe/apoio/ApoioNFe.h"
#include "nfe/apoio/CertificadosTeste.h"
#include "nfe/apoio/DocumentosNFeTeste.h"
#include "nfe/apoio/SimuladorSefaz.h"
#include "support/Apoio.h"
#include "support/MensagemErro.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Rules by document number, so one simulator serves every case.
const char* const kCenario = R"([geral]
ambiente = 2

[regra processando]
nnf = 2
consultas_105 = 2

[regra sempre processando]
nnf = 3
consultas_105 = sempre

[regra digest]
nnf = 4
digval = errado

[regra erro http]
nnf = 5
http = 500

[regra demora]
nnf = 6
atraso_ms = 3000

[regra derruba]
nnf = 8
derrubar = 1

[regra cancelada]
servico = consulta
nnf = 7
cstat = 101

[regra denegada]
servico = autorizacao
nnf = 12
cstat = 110

[regra destinatario irregular]
servico = autorizacao
nnf = 13
cstat = 302
)";

// One simulator is shared by the whole suite, while each test gets a fresh engine configured in
// SetUp. The simulator keeps counting requests across tests, so tests compare request counts
// before and after a step rather than absolute totals.
class WebServicesSefazTest : public testing::Test {
protected:
    // The simulator is built from the scenario text here. Whether it started is checked in SetUp,
    // so a failed start shows up on each test with the simulator's error.
    static void SetUpTestSuite() { fSimulador = new TSimuladorSefaz(QString::fromUtf8(kCenario)); }
    // Frees the shared simulator after the last test and resets the pointer, so nothing is left
    // pointing at the deleted object.
    static void TearDownTestSuite() {
        delete fSimulador;
        fSimulador = nullptr;
    }

    void SetUp() override {
        // ASSERT inside SetUp stops the test before it runs against a simulator that never
        // started.
        ASSERT_TRUE(fSimulador->Iniciado()) << fSimulador->Erro().toStdString();
        // Nothing is written to disk, because document saving and general saving are both off.
        TConfiguracoesNFe& conf = fMotor.Configuracoes();
        conf.Arquivos().setSalvar(false);
        conf.Geral().setSalvar(false);
        conf.Arquivos().setPathSchemas(doPastaSchemasNFe());
        // The main test certificate is the client certificate offered in the TLS handshake.
        conf.Certificados().setArquivoPFX(TCertificadosTeste::Instancia().Principal.Pfx);
        conf.Certificados().setSenha(TCertificadosTeste::kSenha);
        conf.WebServices().setUF(QStringLiteral("SP"));
        conf.WebServices().setAmbiente(TMotorTipoAmbiente::taHomologacao);
        // With three attempts, a lot that stays in processing gets four receipt queries, as
        // ReciboEmProcessamento counts.
        conf.WebServices().setTentativas(3);
        conf.WebServices().setTimeOut(20000);
        // The simulator writes its own service table. Loading that text as Params points every
        // service at the simulator's addresses instead of the embedded table.
        QFile tabela(fSimulador->ArquivoServicos());
        ASSERT_TRUE(tabela.open(QIODevice::ReadOnly));
        conf.WebServices().setParams(QString::fromUtf8(tabela.readAll()));
        // Trusts the simulator's CA, so its server certificate verifies.
        fMotor.SSL().setArquivoCA(fSimulador->CaPem());
        // A wait that does nothing makes the pauses between receipt queries instant, so the
        // scenarios answering 105 do not slow the suite.
        fMotor.WebServices().setEsperar([](int) {});
    }

    // Appends a copy of the test document and sets its number, which selects the scenario rule.
    // The number is read again when the document is signed, as the consultation step of
    // DenegacaoGeraNfeProcComProtocolo relies on.
    NotaFiscal& doNota(int anNF) {
        fMotor.NotasFiscais().LoadFromString(QString::fromUtf8(doNFeTeste()));
        NotaFiscal& nota = fMotor.NotasFiscais()[fMotor.NotasFiscais().Count() - 1];
        nota.NFe.Ide.nNF = anNF;
        return nota;
    }

    // Number of requests the shared simulator has received for one service since it started,
    // summed over every test run so far.
    int doPedidos(const char* aServico) const {
        return fSimulador->QuantidadePedidos(QString::fromLatin1(aServico));
    }

    // Owned by the suite, not by each fixture instance.
    static TSimuladorSefaz* fSimulador;
    TMotorNFe fMotor;
};

// Null until SetUpTestSuite creates the simulator.
TSimuladorSefaz* WebServicesSefazTest::fSimulador = nullptr;

TEST_F(WebServicesSefazTest, StatusEmOperacao) {
    TNFeStatusServico& status = fMotor.WebServices().StatusServico();
    // cUF 35 is SP's code, and tpAmb 2 matches the homologation environment set in SetUp.
    ASSERT_TRUE(status.Executar()) << status.Msg().toStdString();
    EXPECT_EQ(status.cStat(), 107);
    EXPECT_EQ(status.cUF(), 35);
    EXPECT_EQ(status.tpAmb(), 2);

    // The state's section only redirects: the authoriser's address serves it.
    QString tabela = fMotor.Configuracoes().WebServices().Params();
    // The SP header gains a Usar line pointing at SVRS, and the old SP entries move under a
    // section no lookup asks for. The run can only succeed by following the redirect.
    tabela.replace(QStringLiteral("[NFe_SP_H]"),
                   QStringLiteral("[NFe_SP_H]\nUsar=NFe_SVRS_H\n[NFe_SP_antiga]"));
    fMotor.Configuracoes().WebServices().setParams(tabela);
    EXPECT_TRUE(status.Executar()) << status.Msg().toStdString();
}

TEST_F(WebServicesSefazTest, AutorizacaoSincronaEAssincronaGeramNfeProcValido) {
    // Number 10 has no rule, so it is authorized; the third argument true makes the send
    // synchronous.
    NotaFiscal& sincrona = doNota(10);
    ASSERT_TRUE(fMotor.Enviar(QStringLiteral("1"), false, true));
    EXPECT_EQ(sincrona.cStat(), 100);
    EXPECT_FALSE(sincrona.NFe.procNFe.nProt.isEmpty());
    // The protocol the service reports and the one merged into the document are the same.
    EXPECT_EQ(fMotor.WebServices().Enviar().Protocolo(), sincrona.NFe.procNFe.nProt);
    EXPECT_TRUE(sincrona.XMLOriginal().startsWith(QLatin1String("<nfeProc versao=\"4.00\"")));
    // An empty string means the nfeProc validates against the schemas.
    EXPECT_EQ(doErrosSchemaNFe(sincrona.XMLOriginal().toUtf8()), QString());

    fMotor.NotasFiscais().Clear();
    // The asynchronous send of number 11 must cost exactly one receipt query, since no processing
    // rule applies to it.
    const int antes = doPedidos("retautorizacao");
    NotaFiscal& assincrona = doNota(11);
    ASSERT_TRUE(fMotor.Enviar(QStringLiteral("2")));
    EXPECT_EQ(doPedidos("retautorizacao") - antes, 1);
    EXPECT_EQ(assincrona.cStat(), 100);
    EXPECT_TRUE(assincrona.XMLOriginal().startsWith(QLatin1String("<nfeProc versao=\"4.00\"")));
    EXPECT_EQ(doErrosSchemaNFe(assincrona.XMLOriginal().toUtf8()), QString());

    // Sent again: the SEFAZ already has the key.
    fMotor.NotasFiscais().Clear();
    // Same number and series as the asynchronous document, so the key is the same.
    doNota(11);
    // The duplicate counts as seen either when the raised message contains 204 or when the send
    // ends with cStat 204.
    EXPECT_TRUE(
        mensagemDe([&] { fMotor.Enviar(QStringLiteral("3"), false, true); }).contains(QLatin1String("204")) ||
        fMotor.WebServices().Enviar().cStat() == 204);
}

// A denial is final: the protocol is merged, the nfeProc built with it, and the send
// returns true for the caller to read cStat; the consultation completes the document too.
TEST_F(WebServicesSefazTest, DenegacaoGeraNfeProcComProtocolo) {
    // One row per denial path: synchronous with 110 from the denial rule, and asynchronous with
    // 302 from the irregular-recipient rule.
    struct TCaso {
        int nNF;
        bool sincrono;
        int cStat;
    };
    for (const TCaso& caso : {TCaso{12, true, 110}, TCaso{13, false, 302}}) {
        SCOPED_TRACE(caso.nNF);
        fMotor.NotasFiscais().Clear();
        NotaFiscal& nota = doNota(caso.nNF);
        // Lot ids become 32 and 33, so each case sends its own lot.
        ASSERT_TRUE(fMotor.Enviar(QString::number(20 + caso.nNF), false, caso.sincrono));
        EXPECT_EQ(nota.cStat(), caso.cStat);
        EXPECT_TRUE(nota.Denegada());
        EXPECT_FALSE(nota.Confirmada());
        // Protocol numbers have 15 characters.
        EXPECT_EQ(nota.NFe.procNFe.nProt.size(), 15);
        EXPECT_TRUE(nota.XMLOriginal().startsWith(QLatin1String("<nfeProc versao=\"4.00\"")))
            << nota.XMLOriginal().left(200).toStdString();
        // The denial status sits inside the nfeProc's protocol.
        EXPECT_TRUE(nota.XMLOriginal().contains(QStringLiteral("<cStat>%1</cStat>").arg(caso.cStat)));
        EXPECT_EQ(doErrosSchemaNFe(nota.XMLOriginal().toUtf8()), QString());

        // The document loaded again without its protocol: the consultation completes it.
        const QString chave = nota.NumID();
        const QString nProt = nota.NFe.procNFe.nProt;
        fMotor.NotasFiscais().Clear();
        // The document is loaded fresh rather than reused, so it carries no protocol and the
        // consultation has to supply it.
        fMotor.NotasFiscais().LoadFromString(QString::fromUtf8(doNFeTeste()));
        NotaFiscal& consultada = fMotor.NotasFiscais()[0];
        consultada.NFe.Ide.nNF = caso.nNF;
        // Signing fills in the key. The assertion below proves it is the key the denial was
        // registered under.
        fMotor.NotasFiscais().Assinar();
        ASSERT_EQ(consultada.NumID(), chave);
        ASSERT_TRUE(fMotor.Consultar()) << fMotor.WebServices().Consulta().Msg().toStdString();
        EXPECT_EQ(fMotor.WebServices().Consulta().cStat(), caso.cStat);
        EXPECT_EQ(consultada.cStat(), caso.cStat);
        EXPECT_EQ(consultada.NFe.procNFe.nProt, nProt);
        EXPECT_TRUE(consultada.XMLOriginal().startsWith(QLatin1String("<nfeProc versao=\"4.00\"")));
        EXPECT_EQ(doErrosSchemaNFe(consultada.XMLOriginal().toUtf8()), QString());
    }
}

// An issuer with an alphanumeric CNPJ is authorized and cancels: the key with letters is matched to
// the document and the protocol merged.
TEST_F(WebServicesSefazTest, EmitenteComCNPJAlfanumericoAutorizado) {
    // The alphanumeric certificate replaces the main one. The loaded certificate is discarded so
    // that later requests use the new file.
    fMotor.Configuracoes().Certificados().setArquivoPFX(TCertificadosTeste::Instancia().Alfanumerico.Pfx);
    fMotor.SSL().DescarregarCertificado();
    // The issuer's CNPJ has letters, so the key built from it has them too.
    fMotor.NotasFiscais().LoadFromString(QString::fromUtf8(doNFeTeste(1, QStringLiteral("12ABC34501DE35"))));
    NotaFiscal& nota = fMotor.NotasFiscais()[0];
    nota.NFe.Ide.nNF = 14;
    ASSERT_TRUE(fMotor.Enviar(QStringLiteral("30"), false, true))
        << fMotor.WebServices().Enviar().Msg().toStdString();
    EXPECT_EQ(nota.cStat(), 100) << nota.Msg().toStdString();
    const QString chave = nota.NumID();
    // Offsets 6 to 19 of the key hold the issuer's CNPJ.
    EXPECT_EQ(chave.mid(6, 14), QStringLiteral("12ABC34501DE35"));
    EXPECT_EQ(nota.NFe.procNFe.chNFe, chave);
    EXPECT_TRUE(nota.XMLOriginal().startsWith(QLatin1String("<nfeProc versao=\"4.00\"")));
    EXPECT_EQ(doErrosSchemaNFe(nota.XMLOriginal().toUtf8()), QString());

    // Its cancellation: the event's Id and author carry the letters too.
    TInfEvento& evento = fMotor.EventoNFe().Add().InfEvento;
    evento.Chave = chave;
    evento.TpEvento = TMotorTipoEvento::teCancelamento;
    evento.DataEvento = TContextoAplicacao::Agora();
    evento.DetEvento.xJust = QStringLiteral("Cancelamento por erro na digitacao do pedido");
    // The cancellation is expected back with event status 135.
    ASSERT_TRUE(fMotor.EnviarEvento(2)) << fMotor.WebServices().EnvEvento().Msg().toStdString();
    const TInfEventoCollectionItem& registrado = fMotor.EventoNFe().Evento.first();
    EXPECT_EQ(registrado.RetInfEvento.cStat, 135) << registrado.RetInfEvento.xMotivo.toStdString();
    // The Id is "ID" followed by event type 110111, the key and sequence 01.
    EXPECT_EQ(registrado.InfEvento.ID, QStringLiteral("ID110111") + chave + QStringLiteral("01"));
    EXPECT_TRUE(registrado.RetInfEvento.XML.contains(QStringLiteral("<CNPJ>12ABC34501DE35</CNPJ>")));
}

// The zipped send is not built: refused with a message, nothing sent.
TEST_F(WebServicesSefazTest, EnvioCompactadoRecusado) {
    // Number 15 has no rule; its lot must never reach the simulator.
    NotaFiscal& nota = doNota(15);
    const int antes = doPedidos("autorizacao");
    EXPECT_EQ(mensagemDe([&] { fMotor.Enviar(QStringLiteral("40"), false, true, true); }),
              QStringLiteral("ERRO: O envio compactado (zip) do lote ainda não está disponível nesta versão. "
                             "Envie o lote sem compactação."));
    // No authorization request was counted, so the refusal came before sending.
    EXPECT_EQ(doPedidos("autorizacao"), antes);
    // cStat 0 means the document was left untouched.
    EXPECT_EQ(nota.cStat(), 0);
}

TEST_F(WebServicesSefazTest, ReciboEmProcessamento) {
    // 105, 105, 104: three queries and the merge.
    NotaFiscal& nota = doNota(2);
    int antes = doPedidos("retautorizacao");
    // The rule for number 2 answers 105 twice and then 104, so three receipt queries happen, with
    // the waits skipped.
    ASSERT_TRUE(fMotor.Enviar(QStringLiteral("4")));
    EXPECT_EQ(doPedidos("retautorizacao") - antes, 3);
    EXPECT_EQ(nota.cStat(), 100);
    EXPECT_TRUE(nota.XMLOriginal().startsWith(QLatin1String("<nfeProc versao=\"4.00\"")));
    EXPECT_EQ(doErrosSchemaNFe(nota.XMLOriginal().toUtf8()), QString());

    // Always 105: Tentativas + 1 queries, then the lot is given up without a merge.
    fMotor.NotasFiscais().Clear();
    // The rule for number 3 answers 105 on every query.
    NotaFiscal& pendente = doNota(3);
    antes = doPedidos("retautorizacao");
    const QString msg = mensagemDe([&] { fMotor.Enviar(QStringLiteral("5")); });
    EXPECT_TRUE(msg.contains(QLatin1String("processamento"), Qt::CaseInsensitive)) << msg.toStdString();
    EXPECT_EQ(doPedidos("retautorizacao") - antes, 4);
    // No protocol was merged: cStat stays 0 and the XML still starts with the signed NFe instead
    // of nfeProc.
    EXPECT_EQ(pendente.cStat(), 0);
    EXPECT_TRUE(pendente.XMLOriginal().startsWith(QLatin1String("<NFe")));
}

TEST_F(WebServicesSefazTest, DigestDoProtocoloDiferente) {
    // The rule for number 4 returns a protocol with a wrong digVal. The merge is refused and the
    // message names the key.
    NotaFiscal& nota = doNota(4);
    const QString msg = mensagemDe([&] { fMotor.Enviar(QStringLiteral("6"), false, true); });
    EXPECT_EQ(msg, QStringLiteral("DigestValue do documento %1 não confere.").arg(nota.NumID()));
    EXPECT_EQ(nota.cStat(), 0);
    EXPECT_TRUE(nota.XMLOriginal().startsWith(QLatin1String("<NFe")));
}

TEST_F(WebServicesSefazTest, FalhasDeTransporte) {
    // The rule for number 5 answers HTTP 500. The message carries the service title, the internal
    // and HTTP codes, the URL and the body.
    doNota(5);
    const QString msg = mensagemDe([&] { fMotor.Enviar(QStringLiteral("7"), false, true); });
    EXPECT_TRUE(msg.startsWith(QStringLiteral("WebService Autorização NF-e:\r\n"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QLatin1String("Erro Interno: 0\r\nErro HTTP: 500\r\nURL: ")))
        << msg.toStdString();
    EXPECT_TRUE(msg.contains(QLatin1String("Erro simulado"))) << msg.toStdString();

    // A connection closed without an answer fails the run with the transport's text.
    fMotor.NotasFiscais().Clear();
    // The rule for number 8 drops the connection without answering.
    doNota(8);
    const QString derrubada = mensagemDe([&] { fMotor.Enviar(QStringLiteral("9"), false, true); });
    EXPECT_TRUE(
        derrubada.startsWith(QStringLiteral("WebService Autorização NF-e:\r\n- Inativo ou Inoperante tente "
                                            "novamente.\r\nErro Interno: ")))
        << derrubada.toStdString();

    fMotor.NotasFiscais().Clear();
    // The rule for number 6 delays its answer by 3000 ms, so the 1000 ms timeout below expires
    // first.
    doNota(6);
    fMotor.Configuracoes().WebServices().setTimeOut(1000);
    // A timeout is not folded into a message; it rises as ETempoEsgotadoHttp. Reaching ADD_FAILURE
    // means nothing was raised.
    try {
        fMotor.Enviar(QStringLiteral("8"), false, true);
        ADD_FAILURE() << "sem tempo esgotado";
    } catch (const ETempoEsgotadoHttp& e) {
        // Either spelling of the timeout text is accepted.
        EXPECT_TRUE(e.Mensagem().contains(QLatin1String("Time Out"), Qt::CaseInsensitive) ||
                    e.Mensagem().contains(QLatin1String("TIMEOUT"), Qt::CaseInsensitive))
            << e.Mensagem().toStdString();
    }
    // The engine status is back to idle even though the exception left Enviar.
    EXPECT_EQ(fMotor.Status(), TStatusMotorNFe::stIdle);
}

TEST_F(WebServicesSefazTest, ConsultaAutorizadaDesconhecidaECancelada) {
    // Number 20 has no rule, so it is authorized. Its key and protocol are the reference for the
    // queries below.
    NotaFiscal& nota = doNota(20);
    ASSERT_TRUE(fMotor.Enviar(QStringLiteral("9"), false, true));
    const QString chave = nota.NumID();
    const QString nProt = nota.NFe.procNFe.nProt;

    // The document in the collection: consulted by its key, nfeProc rebuilt.
    ASSERT_TRUE(fMotor.Consultar());
    TNFeConsulta& consulta = fMotor.WebServices().Consulta();
    EXPECT_EQ(consulta.cStat(), 100);
    EXPECT_EQ(consulta.Protocolo(), nProt);
    EXPECT_TRUE(nota.XMLOriginal().startsWith(QLatin1String("<nfeProc versao=\"4.00\"")));
    EXPECT_EQ(doErrosSchemaNFe(nota.XMLOriginal().toUtf8()), QString());

    // The same query, now by explicit key.
    EXPECT_TRUE(fMotor.Consultar(chave));
    EXPECT_EQ(consulta.cStat(), 100);

    QString desconhecida = chave;
    // Offsets 25 to 33 hold the nine-digit document number, set here to 99, which was never
    // authorized. left(43) then drops the old check digit so it can be recomputed.
    desconhecida.replace(25, 9, QStringLiteral("000000099"));
    desconhecida = desconhecida.left(43);
    // Check digit of the changed key.
    int soma = 0;
    // Modulo-11 check digit: weights 2 to 9 cycle from the rightmost of the 43 characters. A
    // remainder below 2 gives 0, otherwise 11 minus the remainder, so a remainder of 3 gives 8.
    for (int i = 42, peso = 2; i >= 0; --i, peso = peso == 9 ? 2 : peso + 1) {
        soma += desconhecida.at(i).digitValue() * peso;
    }
    const int resto = soma % 11;
    desconhecida += QString::number(resto < 2 ? 0 : 11 - resto);
    EXPECT_FALSE(fMotor.Consultar(desconhecida));
    EXPECT_EQ(consulta.cStat(), 217);

    // Number 7 hits the cancelled rule for consultation. The first 25 and the 9 characters after
    // the number are kept, making 43 before the check digit.
    QString cancelada = chave.left(25) + QStringLiteral("000000007") + chave.mid(34, 9);
    soma = 0;
    for (int i = 42, peso = 2; i >= 0; --i, peso = peso == 9 ? 2 : peso + 1) {
        soma += cancelada.at(i).digitValue() * peso;
    }
    cancelada += QString::number(soma % 11 < 2 ? 0 : 11 - soma % 11);
    ASSERT_TRUE(fMotor.Consultar(cancelada)) << consulta.Msg().toStdString();
    EXPECT_EQ(consulta.cStat(), 101);
    EXPECT_TRUE(TMotorNFe::CstatCancelada(consulta.cStat()));
    ASSERT_EQ(consulta.procEventoNFe().size(), 1);
    // For a cancelled document, the service's protocol is the cancellation event's protocol.
    EXPECT_EQ(consulta.Protocolo(), consulta.procEventoNFe().first().nProt);
    EXPECT_TRUE(consulta.Msg().contains(QStringLiteral("Código do evento: 110111")))
        << consulta.Msg().toStdString();
}

TEST_F(WebServicesSefazTest, CancelamentoConsultadoGravaOEventoNaPastaDoTipo) {
    // Temporary folder that receives the event files.
    TPastaTeste pasta;
    NotaFiscal& nota = doNota(21);
    ASSERT_TRUE(fMotor.Enviar(QStringLiteral("10"), false, true));
    const QString chave = nota.NumID();

    TInfEvento& evento = fMotor.EventoNFe().Add().InfEvento;
    evento.Chave = chave;
    evento.TpEvento = TMotorTipoEvento::teCancelamento;
    evento.DataEvento = TContextoAplicacao::Agora();
    evento.DetEvento.xJust = QStringLiteral("Cancelamento por erro na digitacao do pedido");
    ASSERT_TRUE(fMotor.EnviarEvento(1)) << fMotor.WebServices().EnvEvento().Msg().toStdString();
    EXPECT_EQ(fMotor.EventoNFe().Evento.first().RetInfEvento.cStat, 135);

    // The consultation's events go where sent events go: the type's sub-folder.
    TConfiguracoesNFe& conf = fMotor.Configuracoes();
    // Event saving on, rooted in the temporary folder, with literal sub-folder names.
    conf.Arquivos().setSalvarEvento(true);
    conf.Arquivos().setPathEvento(pasta.Caminho());
    conf.Arquivos().setAdicionarLiteral(true);
    // The loaded document is consulted by its key and completed.
    ASSERT_TRUE(fMotor.Consultar(QString(), true)) << fMotor.WebServices().Consulta().Msg().toStdString();
    EXPECT_EQ(fMotor.WebServices().Consulta().cStat(), 101);
    QStringList encontrados;
    // Recursive search. Exactly one event file is expected, under Evento/Cancelamento, with the
    // event type and key in its name.
    QDirIterator busca(pasta.Caminho(), QStringList{QStringLiteral("*-procEventoNFe.xml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (busca.hasNext()) {
        encontrados << QDir::fromNativeSeparators(busca.next());
    }
    ASSERT_EQ(encontrados.size(), 1) << encontrados.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(encontrados.first().contains(QStringLiteral("/Evento/Cancelamento/110111") + chave))
        << encontrados.first().toStdString();
}

} // namespace
