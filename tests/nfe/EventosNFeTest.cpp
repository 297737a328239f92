// Events (cancellation, correction letter) and number voiding without a network:
// the messages built, signed and validated, and the answers fed by hand in place
// of the HTTPS post (the same runs against the SEFAZ simulator are elsewhere).

#include "nfe/Eventos/EventoNFe.h"
#include "nfe/Eventos/InutilizacaoNFe.h"
#include "nfe/MotorNFe.h"
#include "nfe/Schema/ValidadorSchema.h"
#include "nfe/apoio/ApoioNFe.h"
#include "nfe/apoio/CertificadosTeste.h"
#include "support/Apoio.h"
#include "support/MensagemErro.h"

#include "core/ContextoAplicacao.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <deque>

namespace {

// Base address. The Params INI in SetUp appends a service name to it, and tests compare request
// URLs against kUrl plus that name.
const QString kUrl = QStringLiteral("https://sefaz.teste/ws/");
// Protocol of the authorized test NF-e. A cancellation must carry it in nProt.
const QString kProtocoloNFe = QStringLiteral("135260000000001");

// Wraps a message in a SOAP 1.2 envelope whose nfeResultMsg namespace ends with the service name,
// the form a reply from the authority takes.
QString doSoap(const QString& aServico, const QString& aMensagem) {
    return QStringLiteral(
               "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
               "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/%1\">%2</nfeResultMsg>"
               "</soap:Body></soap:Envelope>")
        .arg(aServico, aMensagem);
}

// Returns the text of the first <tag>…</tag> that has no attributes or child elements, or empty if
// there is none. For example, "idLote" on "<idLote>7</idLote>" gives "7".
QString doCampo(const QString& aXml, const QString& aTag) {
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(aTag));
    return re.match(aXml).captured(1);
}

// One retEvento as the authority writes it.
QString doRetEvento(const QString& aChave, const QString& aTipo, int aSeq, int acStat,
                    const QString& anProt) {
    // xMotivo is chosen by cStat: 573 gives the duplicate-event rejection, and any other code
    // gives the registered text.
    QString xml =
        QStringLiteral("<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SIM-1.0"
                       "</verAplic><cOrgao>35</cOrgao><cStat>%1</cStat><xMotivo>%2</xMotivo>"
                       "<chNFe>%3</chNFe><tpEvento>%4</tpEvento><xEvento>Evento registrado</xEvento>"
                       "<nSeqEvento>%5</nSeqEvento><dhRegEvento>2026-12-16T11:00:05-03:00"
                       "</dhRegEvento>")
            .arg(acStat)
            .arg(acStat == 573 ? QStringLiteral("Rejeicao: Duplicidade de Evento")
                               : QStringLiteral("Evento registrado e vinculado a NF-e"),
                 aChave, aTipo)
            .arg(aSeq);
    // Rejections carry no protocol, so an empty anProt leaves the nProt element out.
    if (!anProt.isEmpty()) {
        xml += QStringLiteral("<nProt>") + anProt + QStringLiteral("</nProt>");
    }
    return xml + QStringLiteral("</infEvento></retEvento>");
}

// Reply for a whole lot. With 128 the lot was processed and the per-event results in aEventos
// apply. Any other code gets the rejection text, which EnviarEvento raises.
QString doRetEnvEvento(int acStat, const QString& aEventos) {
    return doSoap(QStringLiteral("NFeRecepcaoEvento4"),
                  QStringLiteral("<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                                 "<idLote>7</idLote><tpAmb>2</tpAmb><verAplic>SIM-1.0</verAplic><cOrgao>35"
                                 "</cOrgao><cStat>%1</cStat><xMotivo>%2</xMotivo>%3</retEnvEvento>")
                      .arg(acStat)
                      .arg(acStat == 128 ? QStringLiteral("Lote de evento processado")
                                         : QStringLiteral("Rejeicao: CNPJ do autor difere"),
                           aEventos));
}

// Voiding reply for numbers 1 to 10 of series 1, model 55. cStat 102 gets the approved text, and
// any other code gets the already-voided text.
QString doRetInut(int acStat) {
    return doSoap(
        QStringLiteral("NFeInutilizacao4"),
        QStringLiteral("<retInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut "
                       "Id=\"ID135260000000077\">"
                       "<tpAmb>2</tpAmb><verAplic>SIM-1.0</verAplic><cStat>%1</cStat><xMotivo>%2</xMotivo>"
                       "<cUF>35</cUF><ano>25</ano><CNPJ>12345678000195</CNPJ><mod>55</mod><serie>1</serie>"
                       "<nNFIni>1</nNFIni><nNFFin>10</nNFFin><dhRecbto>2026-12-16T11:00:00-03:00</dhRecbto>"
                       "<nProt>135260000000077</nProt></infInut></retInutNFe>")
            .arg(acStat)
            .arg(acStat == 102 ? QStringLiteral("Inutilizacao de numero homologado")
                               : QStringLiteral("Rejeicao: Numeracao ja inutilizada")));
}

QString doSchema(const QString& aArquivo) {
    return doPastaSchemasNFe() + QLatin1Char('/') + aArquivo;
}

// An empty string means the XML passed the schema. Otherwise the validator's error is returned, so
// an EXPECT_EQ against QString() prints the reason on failure.
QString doErrosSchema(const QString& aXml, const QString& aArquivo) {
    QString erro;
    return TValidadorSchema::doValidar(aXml, doSchema(aArquivo), erro) ? QString() : erro;
}

// 11:00 at UTC-3. It is used both to fill events and to compare the dates read back.
QDateTime doDataEvento() {
    return QDateTime(QDate(2026, 12, 16), QTime(11, 0), QTimeZone(-3 * 3600));
}

class EventosNFeTest : public testing::Test {
protected:
    // Turns off all saving, so a test writes files only when it opts in. Points to the schemas and
    // the test certificate. Replaces the HTTPS post with a queue: each request is recorded and
    // answered with the next prepared reply.
    void SetUp() override {
        TConfiguracoesNFe& conf = fMotor.Configuracoes();
        conf.Arquivos().setSalvar(false);
        conf.Arquivos().setSalvarEvento(false);
        conf.Geral().setSalvar(false);
        conf.Arquivos().setPathSchemas(doPastaSchemasNFe());
        conf.Certificados().setArquivoPFX(TCertificadosTeste::Instancia().Principal.Pfx);
        conf.Certificados().setSenha(TCertificadosTeste::kSenha);
        conf.WebServices().setUF(QStringLiteral("SP"));
        conf.WebServices().setAmbiente(TMotorTipoAmbiente::taHomologacao);
        // Service address table in INI form. SP homologation has the query, event and voiding
        // addresses. MT homologation has only voiding, which the CPF voiding test uses.
        conf.WebServices().setParams(
            QStringLiteral("[NFe_SP_H]\nNfeConsultaProtocolo_4.00=%1NFeConsultaProtocolo4\n"
                           "RecepcaoEvento_4.00=%1NFeRecepcaoEvento4\n"
                           "NfeInutilizacao_4.00=%1NFeInutilizacao4\n"
                           "[NFe_MT_H]\nNfeInutilizacao_4.00=%1MT/NFeInutilizacao4\n")
                .arg(kUrl));
        fMotor.WebServices().setEnvioHttp([this](const TRequisicaoHttp& aReq) {
            // The request is stored before a reply is taken, so even a call that then throws
            // leaves its body in fPedidos.
            fPedidos.push_back(aReq);
            // With no reply queued it throws, so an unexpected extra request fails the test with a
            // clear message.
            if (fRespostas.empty()) {
                throw EKardoException(QStringLiteral("sem resposta preparada"));
            }
            const QString resposta = fRespostas.front();
            fRespostas.pop_front();
            return TRespostaHttp{200, resposta.toUtf8()};
        });
    }

    // The NF-e of the tests, loaded and authorized (its protocol in procNFe).
    NotaFiscal& doNotaAutorizada() {
        // Loads the test NF-e and marks it authorized with kProtocoloNFe, so a cancellation
        // without nProt can take the protocol from the loaded note.
        fMotor.NotasFiscais().LoadFromString(QString::fromUtf8(doNFeTeste()));
        NotaFiscal& nota = fMotor.NotasFiscais()[0];
        nota.NFe.procNFe.nProt = kProtocoloNFe;
        nota.NFe.procNFe.cStat = 100;
        return nota;
    }

    // Adds a cancellation of the test key with sequence 0 and the given protocol. With none given,
    // nProt stays empty for the engine to fill. The reference is returned so callers can adjust
    // the event.
    TInfEvento& doCancelamento(const QString& anProt = {}) {
        TInfEvento& e = fMotor.EventoNFe().Add().InfEvento;
        e.Chave = doChaveNFeTeste();
        e.TpEvento = TMotorTipoEvento::teCancelamento;
        // Sequence 0 here, while the sent lot shows nSeqEvento 1 and the ID ends in "01", so
        // sending turns 0 into 1.
        e.nSeqEvento = 0;
        e.DataEvento = doDataEvento();
        e.DetEvento.nProt = anProt;
        e.DetEvento.xJust = QStringLiteral("Cancelamento por erro na digitação do pedido");
        return e;
    }

    QString doPedido(std::size_t aIndice) const { return QString::fromUtf8(fPedidos.at(aIndice).Corpo); }

    // The message inside the SOAP body of a request.
    QString doMensagem(std::size_t aIndice, const QString& aRaiz) const {
        const QString pedido = doPedido(aIndice);
        // Slices from the first "<root" through the first matching closing tag, e.g. the envEvento
        // element out of the SOAP envelope, so it can be schema-checked on its own.
        const qsizetype de = pedido.indexOf(QStringLiteral("<") + aRaiz);
        const QString fecha = QStringLiteral("</") + aRaiz + QLatin1Char('>');
        return pedido.mid(de, pedido.indexOf(fecha) + fecha.size() - de);
    }

    TMotorNFe fMotor;
    // Every request sent, in order.
    std::vector<TRequisicaoHttp> fPedidos;
    // Replies queued by each test, consumed from the front.
    std::deque<QString> fRespostas;
};

// ---------------------------------------------------------------- the lot as written

TEST(EventoNFeEscrita, IdsDatasTextoFixoEAlertas) {
    // Writes a two-event lot directly. An ID is "ID" + event code + key + two-digit sequence. Text
    // fields lose their accents and line breaks. dhEvento is written in the offset of the
    // receiving state. Problems become alerts instead of exceptions.
    TConfiguracoesNFe conf;
    TEventoNFe lote;
    lote.idLote = 42;
    const QString chave = doChaveNFeTeste();
    TInfEvento& canc = lote.Add().InfEvento;
    canc.Chave = chave;
    canc.TpEvento = TMotorTipoEvento::teCancelamento;
    canc.nSeqEvento = 1;
    canc.DataEvento = doDataEvento();
    canc.DetEvento.nProt = kProtocoloNFe;
    // Double space, CR-LF, accents and & are written as "Cancelamento por erro|de digitacao &amp;
    // outros": spaces are collapsed, the line break becomes "|" and & is escaped.
    canc.DetEvento.xJust = QStringLiteral("Cancelamento  por erro\r\nde digitação & outros");
    TInfEvento& cce = lote.Add().InfEvento;
    cce.Chave = chave;
    cce.TpEvento = TMotorTipoEvento::teCCe;
    cce.nSeqEvento = 12;
    cce.cOrgao = 13; // AM: its own offset, same instant
    // Given in UTC, it is written in the offset of cOrgao 13: the same instant as 11:00-03:00
    // becomes 10:00-04:00.
    cce.DataEvento = doDataEvento().toUTC();
    cce.DetEvento.xCorrecao = QStringLiteral("Corrigir o endereço de entrega");

    // Generating fills in the lot's IDs, which are checked right after.
    const QString xml = lote.GerarXML(conf, QDateTime::currentDateTime());
    EXPECT_EQ(lote.Evento[0].InfEvento.ID, QStringLiteral("ID110111") + chave + QStringLiteral("01"));
    // "ID" (2) + "110111" (6) + key (44) + "01" (2) = 54 characters.
    EXPECT_EQ(lote.Evento[0].InfEvento.ID.size(), 54);
    EXPECT_EQ(lote.Evento[1].InfEvento.ID, QStringLiteral("ID110110") + chave + QStringLiteral("12"));
    EXPECT_TRUE(lote.Alertas().isEmpty()) << lote.Alertas().join('|').toStdString();
    EXPECT_TRUE(xml.startsWith(QStringLiteral(
        "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>42</idLote>"
        "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"ID110111")));
    EXPECT_TRUE(
        xml.contains(QStringLiteral("<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ>"
                                    "<chNFe>%1</chNFe><dhEvento>2026-12-16T11:00:00-03:00</dhEvento>"
                                    "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                                    "<verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
                                    "<descEvento>Cancelamento</descEvento><nProt>135260000000001</nProt>"
                                    "<xJust>Cancelamento por erro|de digitacao &amp; outros</xJust>")
                         .arg(chave)))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<cOrgao>13</cOrgao>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<dhEvento>2026-12-16T10:00:00-04:00</dhEvento>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<nSeqEvento>12</nSeqEvento>")));
    // An empty condition text goes as the fixed one.
    EXPECT_TRUE(xml.contains(QStringLiteral("<descEvento>Carta de Correcao</descEvento><xCorrecao>Corrigir o "
                                            "endereco de entrega</xCorrecao><xCondUso>") +
                             kCondUsoCCe + QStringLiteral("</xCondUso>")));
    // The fixed text is also stored back into the event, not only written.
    EXPECT_EQ(lote.Evento[1].InfEvento.DetEvento.xCondUso, kCondUsoCCe);
    // The whole lot is written on one line.
    EXPECT_FALSE(xml.contains(QLatin1Char('\n')));

    // A bad key and a lot too large: alerts, the text is still written.
    lote.Evento[0].InfEvento.Chave = chave.left(40);
    // Copies the CC-e until the lot holds kMaximoEventosLote + 1 events, one over the limit of 20.
    while (lote.Evento.size() <= kMaximoEventosLote) {
        lote.Evento.append(lote.Evento[1]);
    }
    lote.GerarXML(conf, QDateTime::currentDateTime());
    // The alerts appear in this order: count first, then key, then ID.
    EXPECT_EQ(
        lote.Alertas(),
        (QStringList{QStringLiteral("Número de ocorrências maior que o máximo permitido - "
                                    "Máximo 20"),
                     QStringLiteral("Chave de NF-e inválida"), QStringLiteral("ID de Evento inválido")}));
}

// For each type, the code, the description and the reverse lookup must agree. An unknown code
// gives an empty optional.
TEST(EventoNFeEscrita, DescricaoPorTipo) {
    const struct {
        TMotorTipoEvento tipo;
        const char* codigo;
        const char* descricao;
    } casos[] = {
        {TMotorTipoEvento::teCCe, "110110", "Carta de Correcao"},
        {TMotorTipoEvento::teCancelamento, "110111", "Cancelamento"},
        {TMotorTipoEvento::teCancSubst, "110112", "Cancelamento por substituicao"},
        {TMotorTipoEvento::teManifDestConfirmacao, "210200", "Confirmacao da Operacao"},
        {TMotorTipoEvento::teManifDestCiencia, "210210", "Ciencia da Operacao"},
        {TMotorTipoEvento::teManifDestDesconhecimento, "210220", "Desconhecimento da Operacao"},
        {TMotorTipoEvento::teManifDestOperNaoRealizada, "210240", "Operacao nao Realizada"},
        {TMotorTipoEvento::teEPECNFe, "110140", "EPEC"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(doTpEventoParaCodigo(c.tipo), QString::fromLatin1(c.codigo));
        EXPECT_EQ(doDescEvento(c.tipo), QString::fromLatin1(c.descricao));
        // Round trip: the code must map back to the same type.
        EXPECT_EQ(doTpEventoDeCodigo(QString::fromLatin1(c.codigo)), c.tipo);
    }
    EXPECT_FALSE(doTpEventoDeCodigo(QStringLiteral("999999")).has_value());
}

// ---------------------------------------------------------------- sending events

TEST_F(EventosNFeTest, CancelamentoComProtocoloDaNotaGeraProcEventoValidoEGravado) {
    // A cancellation without nProt takes the protocol from the loaded authorized note. The sent
    // lot is schema-valid, the reply fills RetInfEvento, and procEventoNFe is saved, checked with
    // xmllint and xmlsec, and read back.
    TPastaTeste pasta;
    TConfiguracoesNFe& conf = fMotor.Configuracoes();
    conf.Arquivos().setSalvarEvento(true);
    // The CNPJ, model and month options each add a folder level to the path checked below.
    conf.Arquivos().setPathEvento(pasta.Caminho());
    conf.Arquivos().setSepararPorCNPJ(true);
    conf.Arquivos().setSepararPorModelo(true);
    conf.Arquivos().setSepararPorMes(true);
    conf.Arquivos().setAdicionarLiteral(true);
    doNotaAutorizada();
    doCancelamento(); // no nProt: the document's
    const QString chave = doChaveNFeTeste();
    fRespostas.push_back(doRetEnvEvento(
        128, doRetEvento(chave, QStringLiteral("110111"), 1, 135, QStringLiteral("135260000000099"))));

    // Lot number 7 is written as idLote.
    ASSERT_TRUE(fMotor.EnviarEvento(7));
    ASSERT_EQ(fPedidos.size(), 1u);
    const QString envio = doMensagem(0, QStringLiteral("envEvento"));
    // The message without its envelope must pass the envEvento schema.
    EXPECT_EQ(doErrosSchema(envio, QStringLiteral("envEvento_v1.00.xsd")), QString());
    // nProt was never set on the event, so this value came from the loaded note.
    EXPECT_EQ(doCampo(envio, QStringLiteral("nProt")), kProtocoloNFe);
    EXPECT_EQ(doCampo(envio, QStringLiteral("idLote")), QStringLiteral("7"));
    EXPECT_EQ(doCampo(envio, QStringLiteral("nSeqEvento")), QStringLiteral("1"));
    EXPECT_EQ(fPedidos[0].Url, kUrl + QStringLiteral("NFeRecepcaoEvento4"));

    const TInfEventoCollectionItem& item = fMotor.EventoNFe().Evento.first();
    EXPECT_EQ(item.InfEvento.ID, QStringLiteral("ID110111") + chave + QStringLiteral("01"));
    EXPECT_EQ(item.RetInfEvento.cStat, 135);
    EXPECT_EQ(item.RetInfEvento.nProt, QStringLiteral("135260000000099"));
    EXPECT_EQ(item.RetInfEvento.tpAmb, 2);
    EXPECT_EQ(item.RetInfEvento.dhRegEvento,
              QDateTime(QDate(2026, 12, 16), QTime(11, 0, 5), QTimeZone(-3 * 3600)));
    EXPECT_EQ(fMotor.WebServices().EnvEvento().cStat(), 128);
    ASSERT_TRUE(item.RetInfEvento.XML.startsWith(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe versao=\"1.00\" "
                       "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento")));

    // Saved in the event folder of its type, valid, signature checked by xmlsec.
    const QString esperado = pasta.Caminho() + QStringLiteral("/12345678000195/NFe/") +
                             TContextoAplicacao::Agora().toString(QStringLiteral("yyyyMM")) +
                             QStringLiteral("/Evento/Cancelamento/110111") + chave +
                             QStringLiteral("01-procEventoNFe.xml");
    // The month folder follows the application clock, not the 2026 event date, so the expected
    // path uses TContextoAplicacao::Agora().
    EXPECT_EQ(QDir::fromNativeSeparators(item.RetInfEvento.NomeArquivo), esperado);
    ASSERT_TRUE(QFile::exists(esperado));
    QString saida;
    // An exit code of 0 means the saved file is schema-valid and its signature checks against the
    // test certificate.
    EXPECT_EQ(doValidarComXmllint(esperado, doSchema(QStringLiteral("procEventoNFe_v1.00.xsd")), &saida), 0)
        << saida.toStdString();
    EXPECT_EQ(doVerificarComXmlsec(esperado, QStringLiteral("infEvento"),
                                   TCertificadosTeste::Instancia().Principal.CertPem, &saida),
              0)
        << saida.toStdString();

    // Read back for printing.
    TEventoNFe lido;
    // Parsing procEventoNFe must restore the request fields (xJust already without accents) and
    // the reply, and keep the same XML text.
    lido.LerXMLFromString(item.RetInfEvento.XML);
    ASSERT_EQ(lido.Evento.size(), 1);
    const TInfEventoCollectionItem& l = lido.Evento.first();
    EXPECT_EQ(l.InfEvento.ID, item.InfEvento.ID);
    EXPECT_EQ(l.InfEvento.Chave, chave);
    EXPECT_EQ(l.InfEvento.TpEvento, TMotorTipoEvento::teCancelamento);
    EXPECT_EQ(l.InfEvento.nSeqEvento, 1);
    EXPECT_EQ(l.InfEvento.CNPJ, QStringLiteral("12345678000195"));
    EXPECT_EQ(l.InfEvento.DataEvento, doDataEvento());
    EXPECT_EQ(l.InfEvento.DetEvento.descEvento, QStringLiteral("Cancelamento"));
    EXPECT_EQ(l.InfEvento.DetEvento.nProt, kProtocoloNFe);
    EXPECT_EQ(l.InfEvento.DetEvento.xJust, QStringLiteral("Cancelamento por erro na digitacao do pedido"));
    EXPECT_FALSE(l.signature.SignatureValue.isEmpty());
    EXPECT_EQ(l.RetInfEvento.cStat, 135);
    EXPECT_EQ(l.RetInfEvento.nProt, QStringLiteral("135260000000099"));
    EXPECT_EQ(l.RetInfEvento.XML, item.RetInfEvento.XML);
    // The lot as sent reads back too.
    TEventoNFe deNovo;
    // A bare envEvento also parses and restores idLote.
    deNovo.LerXMLFromString(envio);
    EXPECT_EQ(deNovo.idLote, 7);
    ASSERT_EQ(deNovo.Evento.size(), 1);
    EXPECT_EQ(deNovo.Evento.first().InfEvento.ID, item.InfEvento.ID);
    // Any other root element is refused with a message naming the three accepted roots.
    EXPECT_EQ(mensagemDe([&] { deNovo.LerXMLFromString(QStringLiteral("<outro/>")); }),
              QStringLiteral("XML de evento inválido: esperado procEventoNFe, envEvento ou evento."));
}

// A 573 duplicate inside a processed lot (128) still lets the call succeed. The rejection is kept
// on the event, and no procEventoNFe is built or saved.
TEST_F(EventosNFeTest, CCeDuplicadaNoLoteProcessadoNaoGeraArquivo) {
    TPastaTeste pasta;
    fMotor.Configuracoes().Arquivos().setSalvarEvento(true);
    fMotor.Configuracoes().Arquivos().setPathEvento(pasta.Caminho());
    const QString chave = doChaveNFeTeste();
    TInfEvento& e = fMotor.EventoNFe().Add().InfEvento;
    e.Chave = chave;
    e.TpEvento = TMotorTipoEvento::teCCe;
    e.nSeqEvento = 2;
    e.DetEvento.xCorrecao = QStringLiteral("Corrigir a descrição do produto");
    fRespostas.push_back(doRetEnvEvento(128, doRetEvento(chave, QStringLiteral("110110"), 2, 573, {})));

    ASSERT_TRUE(fMotor.EnviarEvento(1));
    const QString envio = doMensagem(0, QStringLiteral("envEvento"));
    EXPECT_EQ(doErrosSchema(envio, QStringLiteral("envEvento_v1.00.xsd")), QString());
    // No xCondUso was set, so the fixed CC-e condition text is sent.
    EXPECT_EQ(doCampo(envio, QStringLiteral("xCondUso")), kCondUsoCCe);
    EXPECT_EQ(doCampo(envio, QStringLiteral("nSeqEvento")), QStringLiteral("2"));
    const TRetInfEvento& ret = fMotor.EventoNFe().Evento.first().RetInfEvento;
    EXPECT_EQ(ret.cStat, 573);
    EXPECT_EQ(ret.xMotivo, QStringLiteral("Rejeicao: Duplicidade de Evento"));
    EXPECT_TRUE(ret.XML.isEmpty());
    EXPECT_TRUE(ret.NomeArquivo.isEmpty());
    // The event folder stays empty.
    EXPECT_TRUE(QDir(pasta.Caminho()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// Two events in one lot. Each is signed on its own, replies are matched to events in order, and
// each file is saved under its own type folder. With only the literal option on, the path has no
// CNPJ, model or month levels.
TEST_F(EventosNFeTest, DoisEventosAssinadosCadaUmComSuaRespostaESuaPasta) {
    TPastaTeste pasta;
    fMotor.Configuracoes().Arquivos().setSalvarEvento(true);
    fMotor.Configuracoes().Arquivos().setPathEvento(pasta.Caminho());
    fMotor.Configuracoes().Arquivos().setAdicionarLiteral(true);
    const QString chave = doChaveNFeTeste();
    doCancelamento(kProtocoloNFe);
    TInfEvento& cce = fMotor.EventoNFe().Add().InfEvento;
    cce.Chave = chave;
    cce.TpEvento = TMotorTipoEvento::teCCe;
    cce.nSeqEvento = 3;
    cce.DetEvento.xCorrecao = QStringLiteral("Corrigir a descrição do produto");
    fRespostas.push_back(doRetEnvEvento(
        128, doRetEvento(chave, QStringLiteral("110111"), 1, 135, QStringLiteral("135260000000098")) +
                 doRetEvento(chave, QStringLiteral("110110"), 3, 136, QStringLiteral("135260000000099"))));
    ASSERT_TRUE(fMotor.EnviarEvento(2));
    const QString envio = doMensagem(0, QStringLiteral("envEvento"));
    // One signature for each event.
    EXPECT_EQ(envio.count(QStringLiteral("<Signature ")), 2);
    QString erro;
    // The engine's SSL layer verifies every infEvento signature in the lot.
    EXPECT_TRUE(fMotor.SSL().VerificarAssinatura(envio, QStringLiteral("infEvento"), erro))
        << erro.toStdString();
    const auto& eventos = fMotor.EventoNFe().Evento;
    // Replies are matched to events in order: the cancellation gets 098, and the CC-e gets 099
    // with cStat 136.
    EXPECT_EQ(eventos[0].RetInfEvento.nProt, QStringLiteral("135260000000098"));
    EXPECT_EQ(eventos[1].RetInfEvento.nProt, QStringLiteral("135260000000099"));
    EXPECT_EQ(eventos[1].RetInfEvento.cStat, 136);
    EXPECT_EQ(doErrosSchema(eventos[1].RetInfEvento.XML, QStringLiteral("procEventoNFe_v1.00.xsd")),
              QString());
    EXPECT_EQ(QDir::fromNativeSeparators(eventos[0].RetInfEvento.NomeArquivo),
              pasta.Caminho() + QStringLiteral("/Evento/Cancelamento/110111") + chave +
                  QStringLiteral("01-procEventoNFe.xml"));
    EXPECT_EQ(QDir::fromNativeSeparators(eventos[1].RetInfEvento.NomeArquivo),
              pasta.Caminho() + QStringLiteral("/Evento/CCe/110110") + chave +
                  QStringLiteral("03-procEventoNFe.xml"));
    EXPECT_TRUE(QFile::exists(eventos[1].RetInfEvento.NomeArquivo));
}

TEST_F(EventosNFeTest, EnderecoPelaUFDaChaveOuContingencia) {
    // The state's authorizer of the key, whatever the configured state.
    fMotor.Configuracoes().WebServices().setUF(QStringLiteral("PR"));
    // The table has only SP and the SVC-AN contingency, with no PR entry, so reaching SP shows
    // that the key's state chooses the address.
    fMotor.Configuracoes().WebServices().setParams(
        QStringLiteral("[NFe_SP_H]\nRecepcaoEvento_4.00=%1SP\n[NFe_SVC-AN_H]\nRecepcaoEvento_4.00=%1SVCAN\n")
            .arg(kUrl));
    const QString chave = doChaveNFeTeste();
    doCancelamento(kProtocoloNFe);
    const QString resposta = doRetEnvEvento(
        128, doRetEvento(chave, QStringLiteral("110111"), 1, 135, QStringLiteral("135260000000099")));
    fRespostas.push_back(resposta);
    ASSERT_TRUE(fMotor.EnviarEvento(1));
    EXPECT_EQ(fPedidos.back().Url, kUrl + QStringLiteral("SP"));
    // With SVC-AN emission, the same kind of lot goes to the contingency address.
    fMotor.Configuracoes().Geral().setFormaEmissao(TMotorTipoEmissao::teSVCAN);
    fRespostas.push_back(resposta);
    ASSERT_TRUE(fMotor.EnviarEvento(2));
    EXPECT_EQ(fPedidos.back().Url, kUrl + QStringLiteral("SVCAN"));
}

// The event has no nProt and the loaded note carries no protocol. The engine first queries the key
// and then sends the protocol from that reply, 135260000000055.
TEST_F(EventosNFeTest, CancelamentoSemProtocoloConsultaAChave) {
    fMotor.NotasFiscais().LoadFromString(QString::fromUtf8(doNFeTeste()));
    doCancelamento();
    const QString chave = doChaveNFeTeste();
    fRespostas.push_back(doSoap(
        QStringLiteral("NFeConsultaProtocolo4"),
        QStringLiteral("<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
                       "</tpAmb><verAplic>SIM</verAplic><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e"
                       "</xMotivo><cUF>35</cUF><chNFe>%1</chNFe><protNFe versao=\"4.00\"><infProt><tpAmb>2"
                       "</tpAmb><verAplic>SIM</verAplic><chNFe>%1</chNFe><dhRecbto>2026-12-16T10:00:00-03:00"
                       "</dhRecbto><nProt>135260000000055</nProt><cStat>100</cStat><xMotivo>Autorizado o uso"
                       "</xMotivo></infProt></protNFe></retConsSitNFe>")
            .arg(chave)));
    fRespostas.push_back(doRetEnvEvento(
        128, doRetEvento(chave, QStringLiteral("110111"), 1, 135, QStringLiteral("135260000000099"))));
    fMotor.Configuracoes().Geral().setValidarDigest(false);
    ASSERT_TRUE(fMotor.EnviarEvento(1));
    // Requests go in order: the consSitNFe query first, then the event lot.
    ASSERT_EQ(fPedidos.size(), 2u);
    EXPECT_TRUE(doPedido(0).contains(QStringLiteral("<consSitNFe")));
    EXPECT_EQ(doCampo(doMensagem(1, QStringLiteral("envEvento")), QStringLiteral("nProt")),
              QStringLiteral("135260000000055"));
}

// Each refusal below stops EnviarEvento before any request: an empty lot, more than 20 events, a
// key not among the loaded notes, a type with no detail schema, and details or a message that fail
// a schema.
TEST_F(EventosNFeTest, RecusasAntesDeEnviar) {
    EXPECT_EQ(mensagemDe([&] { fMotor.EnviarEvento(1); }),
              QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));
    // 21 cancellations with sequences 1 to 21, one over the limit of 20.
    for (int i = 0; i < 21; ++i) {
        doCancelamento(kProtocoloNFe).nSeqEvento = i + 1;
    }
    EXPECT_EQ(mensagemDe([&] { fMotor.EnviarEvento(1); }),
              QStringLiteral(
                  "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21"));
    fMotor.EventoNFe().Clear();

    // A key the loaded documents do not have.
    doNotaAutorizada();
    // With nProt empty, the key is looked up among the loaded notes, and a key that is not loaded
    // raises this message.
    doCancelamento().Chave = QStringLiteral("35261212345678000195550010000000991000000990");
    EXPECT_EQ(mensagemDe([&] { fMotor.EnviarEvento(1); }),
              QStringLiteral(
                  "Não existe NFe com a chave [35261212345678000195550010000000991000000990] carregada"));
    fMotor.EventoNFe().Clear();

    // A type without a detail schema, and a detail the schema refuses.
    TInfEvento& ciencia = fMotor.EventoNFe().Add().InfEvento;
    ciencia.Chave = doChaveNFeTeste();
    ciencia.TpEvento = TMotorTipoEvento::teManifDestCiencia;
    fMotor.Configuracoes().WebServices().setParams(
        fMotor.Configuracoes().WebServices().Params() +
        QStringLiteral("[NFe_AN_H]\nRecepcaoEvento_4.00=%1AN\n").arg(kUrl));
    EXPECT_EQ(mensagemDe([&] { fMotor.EnviarEvento(1); }),
              QStringLiteral("Falha na validação da Mensagem do Evento: Schema do Evento não foi definido"));
    fMotor.EventoNFe().Clear();
    // A five-character justification fails the detail check. A three-digit CNPJ then fails the
    // whole-message check. Each prefix names the stage that refused.
    doCancelamento(kProtocoloNFe).DetEvento.xJust = QStringLiteral("curta");
    EXPECT_TRUE(mensagemDe([&] {
                    fMotor.EnviarEvento(1);
                }).startsWith(QStringLiteral("Falha na validação dos dados do Evento: ")));
    fMotor.EventoNFe().Evento.first().InfEvento.CNPJ = QStringLiteral("123");
    EXPECT_TRUE(mensagemDe([&] {
                    fMotor.EnviarEvento(1);
                }).startsWith(QStringLiteral("Falha na validação da Mensagem do Evento: ")));
    // None of the refusals reached the network.
    EXPECT_TRUE(fPedidos.empty());
}

// A lot rejected as a whole (489) raises its xMotivo, keeps the lot cStat and leaves the event
// without a procEventoNFe.
TEST_F(EventosNFeTest, LoteRecusadoLevantaAMensagem) {
    doCancelamento(kProtocoloNFe);
    fRespostas.push_back(doRetEnvEvento(489, {}));
    EXPECT_EQ(mensagemDe([&] { fMotor.EnviarEvento(1); }), QStringLiteral("Rejeicao: CNPJ do autor difere"));
    EXPECT_EQ(fMotor.WebServices().EnvEvento().cStat(), 489);
    EXPECT_TRUE(fMotor.EventoNFe().Evento.first().RetInfEvento.XML.isEmpty());
}

// ---------------------------------------------------------------- voiding

TEST(InutilizacaoEscrita, IdDe43CaracteresAnoReduzidoECPFEmMatoGrosso) {
    // The voiding ID is "ID" + cUF + two-digit year + 14-digit document + model + 3-digit series +
    // 9-digit first and last numbers: 2+2+2+14+2+3+9+9 = 43. Punctuation is stripped from the
    // document number.
    TConfiguracoesNFe conf;
    TinutNFe inut;
    inut.cUF = 35;
    // The four-digit year 2025 becomes 25 in both the ID and the XML.
    inut.ano = 2025;
    inut.CNPJ = QStringLiteral("12.345.678/0001-95");
    inut.serie = 1;
    inut.nNFIni = 1;
    inut.nNFFin = 10;
    inut.xJust = QStringLiteral("Numeração pulada por erro no sistema");
    EXPECT_EQ(inut.IDInutilizacao(), QStringLiteral("ID35251234567800019555001000000001000000010"));
    EXPECT_EQ(inut.IDInutilizacao().size(), 43);
    const QString xml = inut.GerarXML(conf);
    EXPECT_TRUE(
        xml.contains(QStringLiteral("<tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>25</ano>"
                                    "<CNPJ>12345678000195</CNPJ><mod>55</mod><serie>1</serie><nNFIni>1"
                                    "</nNFIni><nNFFin>10</nNFFin><xJust>Numeracao pulada por erro no "
                                    "sistema</xJust>")))
        << xml.toStdString();

    inut.cUF = 51;
    // Under cUF 51 the 11 digits go out as CPF and are zero-padded to 14 in the ID, giving
    // 00011144477735.
    inut.CNPJ = QStringLiteral("111.444.777-35");
    EXPECT_EQ(inut.IDInutilizacao(), QStringLiteral("ID51250001114447773555001000000001000000010"));
    EXPECT_TRUE(inut.GerarXML(conf).contains(QStringLiteral("<CPF>11144477735</CPF>")));
    inut.cUF = 35; // elsewhere the 11 digits are no CPF
    EXPECT_TRUE(inut.GerarXML(conf).contains(QStringLiteral("<CNPJ>11144477735</CNPJ>")));
}

// Voiding through the service: the justification is sent trimmed, the year is cut to 25, and
// procInutNFe is saved as the ID without "ID" plus "-procInutNFe.xml", checked with xmllint and
// xmlsec, then read back.
TEST_F(EventosNFeTest, InutilizacaoHomologadaGeraProcInutNFe) {
    TPastaTeste pasta;
    fMotor.Configuracoes().Arquivos().setSalvar(true);
    fMotor.Configuracoes().Arquivos().setPathInu(pasta.Caminho());
    const QString id = QStringLiteral("ID35251234567800019555001000000001000000010");
    fRespostas.push_back(doRetInut(102));
    // The arguments are CNPJ, justification, year, model, series, first number and last number, so
    // numbers 1 to 10 of series 1 are voided.
    ASSERT_TRUE(fMotor.WebServices().Inutiliza(QStringLiteral("12345678000195"),
                                               QStringLiteral("  Numeração pulada por erro no sistema  "),
                                               2025, 55, 1, 1, 10));
    const TNFeInutilizacao& inut = fMotor.WebServices().Inutilizacao();
    EXPECT_EQ(inut.ID(), id);
    const QString pedido = doMensagem(0, QStringLiteral("inutNFe"));
    EXPECT_EQ(doErrosSchema(pedido, QStringLiteral("inutNFe_v4.00.xsd")), QString());
    EXPECT_EQ(doCampo(pedido, QStringLiteral("ano")), QStringLiteral("25"));
    EXPECT_EQ(fPedidos[0].Url, kUrl + QStringLiteral("NFeInutilizacao4"));
    EXPECT_EQ(inut.cStat(), 102);
    EXPECT_EQ(inut.Protocolo(), QStringLiteral("135260000000077"));
    EXPECT_EQ(inut.Msg(), QStringLiteral("Inutilizacao de numero homologado"));
    EXPECT_TRUE(inut.XML_ProcInutNFe().startsWith(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"4.00\" "
                       "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><inutNFe")));
    EXPECT_EQ(QFileInfo(inut.NomeArquivo()).fileName(), id.mid(2) + QStringLiteral("-procInutNFe.xml"));
    ASSERT_TRUE(QFile::exists(inut.NomeArquivo()));
    QString saida;
    EXPECT_EQ(
        doValidarComXmllint(inut.NomeArquivo(), doSchema(QStringLiteral("procInutNFe_v4.00.xsd")), &saida), 0)
        << saida.toStdString();
    EXPECT_EQ(doVerificarComXmlsec(inut.NomeArquivo(), QStringLiteral("infInut"),
                                   TCertificadosTeste::Instancia().Principal.CertPem, &saida),
              0)
        << saida.toStdString();

    // Read back for printing.
    TinutNFe lido;
    lido.LerXMLFromString(inut.XML_ProcInutNFe());
    EXPECT_EQ(lido.cUF, 35);
    // Read back, ano is the two-digit 25 as written, not the 2025 passed in.
    EXPECT_EQ(lido.ano, 25);
    EXPECT_EQ(lido.CNPJ, QStringLiteral("12345678000195"));
    EXPECT_EQ(lido.serie, 1);
    EXPECT_EQ(lido.nNFIni, 1);
    EXPECT_EQ(lido.nNFFin, 10);
    EXPECT_EQ(lido.xJust, QStringLiteral("Numeracao pulada por erro no sistema"));
    EXPECT_EQ(lido.IDInutilizacao(), id);
    EXPECT_FALSE(lido.signature.DigestValue.isEmpty());
    EXPECT_EQ(lido.RetInutNFe.cStat, 102);
    EXPECT_EQ(lido.RetInutNFe.nProt, QStringLiteral("135260000000077"));
}

// A 563 reply raises its xMotivo, yet the procInutNFe built from the reply is still kept and
// passes its schema.
TEST_F(EventosNFeTest, InutilizacaoJaFeitaGuardaOProcMasFalha) {
    fRespostas.push_back(doRetInut(563));
    EXPECT_EQ(mensagemDe([&] {
                  fMotor.WebServices().Inutiliza(QStringLiteral("12345678000195"),
                                                 QStringLiteral("Numeracao pulada por erro no sistema"), 2025,
                                                 55, 1, 1, 10);
              }),
              QStringLiteral("Rejeicao: Numeracao ja inutilizada"));
    const TNFeInutilizacao& inut = fMotor.WebServices().Inutilizacao();
    EXPECT_EQ(inut.cStat(), 563);
    EXPECT_EQ(doErrosSchema(inut.XML_ProcInutNFe(), QStringLiteral("procInutNFe_v4.00.xsd")), QString());
}

// Input checks raise before any request: a justification under 15 characters (14 here), a blank
// one with its own message, model 57, and a CNPJ whose check digits fail.
TEST_F(EventosNFeTest, InutilizacaoRecusadaAntesDeQualquerMensagem) {
    const struct {
        const char* cnpj;
        const char* justificativa;
        int modelo;
        const char* mensagem;
    } casos[] = {
        {"12345678000195", "Numeracao pula", 55, // 14 characters
         "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 "
         "caracteres"},
        {"12345678000195", "   ", 55,
         "Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica"},
        {"12345678000195", "Numeracao pulada por erro", 57, "Modelo Inválido: 57"},
        {"12345678000199", "Numeracao pulada por erro", 55, "CNPJ: 12345678000199, inválido."},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(mensagemDe([&] {
                      fMotor.WebServices().Inutiliza(QString::fromLatin1(c.cnpj),
                                                     QString::fromUtf8(c.justificativa), 2025, c.modelo, 1, 1,
                                                     10);
                  }),
                  QString::fromUtf8(c.mensagem));
    }
    // Set on the service directly, the same checks come before the message.
    TNFeInutilizacao& inut = fMotor.WebServices().Inutilizacao();
    // Fields set directly and Executar hit the same length check. DadosMsg stays empty because the
    // check runs before the message is built.
    inut.Clear();
    inut.setCNPJ(QStringLiteral("12345678000195"));
    inut.setJustificativa(QStringLiteral("Numeracao pula"));
    EXPECT_TRUE(mensagemDe([&] { inut.Executar(); }).startsWith(QStringLiteral("A Justificativa")));
    EXPECT_TRUE(inut.DadosMsg().isEmpty());
    EXPECT_TRUE(fPedidos.empty());
}

// With UF MT, a formatted CPF goes out as <CPF> under cUF 51, to the MT voiding address from
// Params.
TEST_F(EventosNFeTest, InutilizacaoEmMatoGrossoComCPF) {
    fMotor.Configuracoes().WebServices().setUF(QStringLiteral("MT"));
    fRespostas.push_back(doRetInut(102));
    ASSERT_TRUE(fMotor.WebServices().Inutiliza(QStringLiteral("111.444.777-35"),
                                               QStringLiteral("Numeracao pulada por erro no sistema"), 2025,
                                               55, 1, 1, 10));
    EXPECT_EQ(fMotor.WebServices().Inutilizacao().ID(),
              QStringLiteral("ID51250001114447773555001000000001000000010"));
    const QString pedido = doMensagem(0, QStringLiteral("inutNFe"));
    EXPECT_TRUE(pedido.contains(QStringLiteral("<cUF>51</cUF><ano>25</ano><CPF>11144477735</CPF>")));
    EXPECT_EQ(fPedidos[0].Url, kUrl + QStringLiteral("MT/NFeInutilizacao4"));
}

} // namespace
