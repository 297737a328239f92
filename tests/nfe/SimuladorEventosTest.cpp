// kardo-sefaz-sim's event and voiding services over real TLS: signed envEvento
// and inutNFe messages built here, the answers the authority gives (registered,
// not linked, duplicate, already cancelled, voided, range already voided or
// used), what the state keeps for the consultation, and the scenario's choices.

#include "nfe/Assinatura/AssinadorXml.h"
#include "nfe/Certificado/DFeSSL.h"
#include "nfe/Schema/ValidadorSchema.h"
#include "nfe/apoio/ApoioNFe.h"
#include "nfe/apoio/CertificadosTeste.h"
#include "nfe/apoio/SimuladorSefaz.h"

#include <QDir>
#include <QRegularExpression>

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

// Each helper that needs the test identity reads it from this one shared instance, so `postar`'s
// client certificate and `assinar`'s signing PFX come from the same place.
const TCertificadosTeste& certs() {
    return TCertificadosTeste::Instancia();
}

// libcurl write callback: it appends each received chunk to the QByteArray given as
// CURLOPT_WRITEDATA and reports the whole chunk as consumed, since returning a smaller count would
// make libcurl abort the transfer.
std::size_t juntar(char* aDados, std::size_t aTamanho, std::size_t aQuantidade, void* aDestino) {
    static_cast<QByteArray*>(aDestino)->append(aDados, static_cast<qsizetype>(aTamanho * aQuantidade));
    return aTamanho * aQuantidade;
}

// Posts aMensagem in a SOAP 1.2 envelope with the test client certificate;
// returns the answer inside nfeResultMsg (empty on any failure).
QString postar(const QString& aUrl, const QString& aServico, const QByteArray& aMensagem) {
    // The service name doubles as the suffix of the nfeDadosMsg namespace, so NFeRecepcaoEvento4
    // gives .../nfe/wsdl/NFeRecepcaoEvento4. aMensagem is pasted in raw, so it must carry no XML
    // declaration, which is why `assinar` strips one.
    const QByteArray corpo = "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
                             "<soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" +
                             aServico.toUtf8() + "\">" + aMensagem +
                             "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
    QByteArray resposta;
    CURL* c = curl_easy_init();
    const QByteArray url = aUrl.toUtf8();
    // These byte arrays keep the option strings alive for the whole call. They hold the CA file,
    // the PKCS#12 client certificate and its password, all from the shared test certificates.
    const QByteArray ca = certs().CaPem.toUtf8();
    const QByteArray pfx = certs().Principal.Pfx.toUtf8();
    const QByteArray senha = TCertificadosTeste::kSenha.toUtf8();
    curl_slist* cabecalhos = curl_slist_append(nullptr, "Content-Type: application/soap+xml; charset=utf-8");
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    // "*" turns off any proxy taken from the environment, so the request goes straight to the
    // local simulator's URL.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "P12");
    curl_easy_setopt(c, CURLOPT_SSLCERT, pfx.constData());
    curl_easy_setopt(c, CURLOPT_KEYPASSWD, senha.constData());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos);
    // libcurl does not copy CURLOPT_POSTFIELDS, so corpo must outlive curl_easy_perform, which it
    // does as a local. The explicit size keeps the body length from depending on a terminating
    // zero.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpo.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 30000L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, juntar);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &resposta);
    const CURLcode codigo = curl_easy_perform(c);
    // The header list is freed only after the transfer, since the handle refers to it until
    // curl_easy_perform returns.
    curl_slist_free_all(cabecalhos);
    curl_easy_cleanup(c);
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void. A failed transfer leaves resposta empty, and the capture below then yields
    // an empty string.
    EXPECT_EQ(codigo, CURLE_OK) << curl_easy_strerror(codigo);
    // Compiled once and shared by all calls. The greedy capture, with dot matching newlines, takes
    // everything from the first opening nfeResultMsg to the last closing tag.
    static const QRegularExpression resultado(QStringLiteral("<nfeResultMsg[^>]*>(.*)</nfeResultMsg>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    return resultado.match(QString::fromUtf8(resposta)).captured(1);
}

// The n-th (from 0) value of an element in a text.
QString valor(const QString& aTexto, const QString& aElemento, int aOrdem = 0) {
    // Matches only leaf elements. The name must be followed by a space or '>', so cStat never
    // matches a longer name, and the content may not contain '<', so an element with children is
    // skipped.
    const QRegularExpression re(QStringLiteral("<%1(?: [^>]*)?>([^<]*)</%1>").arg(aElemento));
    auto it = re.globalMatch(aTexto);
    // Matches are counted in document order across the whole text: in a retEnvEvento, cStat 0 is
    // the lot's and cStat 1 the first retEvento's. An order past the last match gives an empty
    // string, which the tests use to check that a value is absent.
    for (int i = 0; it.hasNext(); ++i) {
        const auto m = it.next();
        if (i == aOrdem) {
            return m.captured(1);
        }
    }
    return {};
}

// Every element aNome of a text, as written (not nested in one another).
QStringList elementos(const QString& aTexto, const QString& aNome) {
    QStringList lista;
    // The trailing space means only openings that carry attributes are found, such as retEvento
    // versao="...". An element written without attributes is never listed.
    const QString abre = QStringLiteral("<%1 ").arg(aNome);
    const QString fecha = QStringLiteral("</%1>").arg(aNome);
    for (qsizetype ini = aTexto.indexOf(abre); ini >= 0; ini = aTexto.indexOf(abre, ini + 1)) {
        const qsizetype fim = aTexto.indexOf(fecha, ini);
        // Each entry runs from its opening to the first closing tag after it. The next search
        // starts past that closing, so a same-named element inside a listed one is not listed on
        // its own.
        lista << aTexto.mid(ini, fim + fecha.size() - ini);
        ini = fim;
    }
    return lista;
}

// Empty when the text validates against the official schema.
QString errosSchema(const QString& aXml, const char* aSchema) {
    // An empty reply, such as one from a failed post, is reported as an error so it can never pass
    // as valid.
    if (aXml.isEmpty()) {
        return QStringLiteral("resposta vazia");
    }
    QString erro;
    // The schema file is looked up by name in the NF-e schema folder, and doValidar fills erro
    // when validation fails.
    return TValidadorSchema::doValidar(aXml, QDir(doPastaSchemasNFe()).filePath(QString::fromLatin1(aSchema)),
                                       erro)
               ? QString()
               : erro;
}

// Empty when aElemento (standing on its own) carries a valid signature of its aAssinado child.
QString errosAssinatura(const QString& aElemento, const char* aAssinado) {
    QString erro;
    // Checked first, so an unsigned element is reported plainly as unsigned rather than through
    // whatever the verifier says about it.
    if (!aElemento.contains(QStringLiteral("<Signature "))) {
        return QStringLiteral("sem assinatura");
    }
    return TAssinadorXml::doVerificarAssinatura(aElemento, QString::fromLatin1(aAssinado), erro) ? QString()
                                                                                                 : erro;
}

// Signs the aElemento child of each aDocumento element with the test PFX. It returns the signed
// XML without its declaration, ready to paste into the SOAP body.
QByteArray assinar(const QByteArray& aXml, const char* aDocumento, const char* aElemento) {
    TDFeSSL ssl;
    ssl.setSSLLib(TSSLLib::libWinCrypt);
    // This is the same PFX and password that `postar` presents as its client certificate, so
    // requests and their signatures carry one identity.
    ssl.setArquivoPFX(certs().Principal.Pfx);
    ssl.setSenha(TCertificadosTeste::kSenha);
    QByteArray xml = ssl.AssinarUtf8(aXml, aDocumento, aElemento);
    // A declaration in the middle of the SOAP envelope would make it ill-formed XML, so it is cut
    // up to and including "?>".
    if (xml.startsWith("<?xml")) {
        xml.remove(0, xml.indexOf("?>") + 2);
    }
    return xml;
}

// Fixed xCondUso text placed in every correction letter that detCCe builds.
const QString kCondUso = QStringLiteral(
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de "
    "1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que "
    "o "
    "erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de "
    "calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao "
    "de "
    "dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de "
    "saida.");

// Builds the detEvento contents of a cancellation. The default justification gets registered in
// the tests, while a 14-character one passed in breaks the event's own schema.
QString detCancelamento(const QString& aNProt,
                        const QString& aJust = QStringLiteral("CANCELAMENTO POR ERRO NA DIGITACAO")) {
    return QStringLiteral("<descEvento>Cancelamento</descEvento><nProt>%1</nProt><xJust>%2</xJust>")
        .arg(aNProt, aJust);
}

QString detCCe() {
    return QStringLiteral("<descEvento>Carta de Correcao</descEvento>"
                          "<xCorrecao>ENDERECO DO DESTINATARIO CORRIGIDO</xCorrecao><xCondUso>%1</xCondUso>")
        .arg(kCondUso);
}

// Builds one unsigned evento. The three-argument arg fills %1 to %3 in one pass: the Id is ID,
// then the type, the key and the sequence padded to two digits, so type 110111 with sequence 1
// gives ID110111<key>01. The next two arg calls fill %4 with the unpadded sequence and %5 with the
// detail. The CNPJ is always the digits-only one, whatever issuer the key carries.
QString evento(const QString& aChave, const char* aTpEvento, int aSeq, const QString& aDetalhe) {
    return QStringLiteral(
               "<evento versao=\"1.00\"><infEvento Id=\"ID%1%2%3\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
               "<CNPJ>12345678000195</CNPJ><chNFe>%2</chNFe><dhEvento>2026-12-16T11:00:00-03:00</dhEvento>"
               "<tpEvento>%1</tpEvento><nSeqEvento>%4</nSeqEvento><verEvento>1.00</verEvento>"
               "<detEvento versao=\"1.00\">%5</detEvento></infEvento></evento>")
        .arg(QString::fromLatin1(aTpEvento), aChave, QStringLiteral("%1").arg(aSeq, 2, 10, QLatin1Char('0')))
        .arg(aSeq)
        .arg(aDetalhe);
}

// envEvento with these events, each one signed.
QByteArray envEvento(const QStringList& aEventos) {
    // The lot is assembled first and signed afterwards, so each signature covers its infEvento as
    // it sits in the lot. idLote 42 is what the first test expects to be echoed back.
    return assinar(QStringLiteral("<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                                  "<idLote>42</idLote>%1</envEvento>")
                       .arg(aEventos.join(QString()))
                       .toUtf8(),
                   "evento", "infEvento");
}

const QString kEmitente = QStringLiteral("12345678000195");
// An alphanumeric CNPJ (check digits computed over the characters' values).
const QString kEmitenteAlfanumerico = QStringLiteral("12ABC34501DE35");

// inutNFe of model 55, year 26, signed.
QByteArray inutNFe(int aInicio, int aFim, int aSerie = 1,
                   const QString& aJust = QStringLiteral("NUMERACAO PULADA POR ERRO NO SISTEMA"),
                   const QString& aCnpj = kEmitente) {
    // The Id is ID3526 followed by the CNPJ, 55, the series padded to 3 digits and both numbers
    // padded to 9. For example, range 1 to 10 of series 1 with kEmitente gives ID3526
    // 12345678000195 55 001 000000001 000000010, written without spaces.
    const QString id = QStringLiteral("ID3526%1%2%3%4")
                           .arg(aCnpj + QStringLiteral("55"))
                           .arg(aSerie, 3, 10, QLatin1Char('0'))
                           .arg(aInicio, 9, 10, QLatin1Char('0'))
                           .arg(aFim, 9, 10, QLatin1Char('0'));
    // The body's %1 to %6 are filled in order by successive arg calls, and serie, nNFIni and
    // nNFFin go in unpadded. The final two-argument call fills xJust and CNPJ, and only infInut is
    // signed.
    return assinar(
        QStringLiteral("<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                       "<infInut Id=\"%1\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF>"
                       "<ano>26</ano><CNPJ>%6</CNPJ><mod>55</mod><serie>%2</serie>"
                       "<nNFIni>%3</nNFIni><nNFFin>%4</nNFFin><xJust>%5</xJust></infInut></inutNFe>")
            .arg(id)
            .arg(aSerie)
            .arg(aInicio)
            .arg(aFim)
            .arg(aJust, aCnpj)
            .toUtf8(),
        "inutNFe", "infInut");
}

// One simulator per test, with the services this file talks to.
class Simulador {
public:
    // The scenario text is handed to TSimuladorSefaz unchanged. The tests write it as a "[regra
    // name]" section of "key = value" lines.
    explicit Simulador(const QString& aCenario = {}) : fSim(aCenario) {}
    TSimuladorSefaz& sim() { return fSim; }

    // Authorizes the test NF-e of that issuer (number 123, series 1) synchronously; its nProt.
    QString autorizar(const QString& aEmitente = kEmitente) {
        const QByteArray nfe = assinar(doNFeTeste(1, aEmitente), "NFe", "infNFe");
        const QString r =
            post("NFeAutorizacao4",
                 "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1"
                 "</idLote><indSinc>1</indSinc>" +
                     nfe + "</enviNFe>");
        // Index 1 skips the reply's first cStat, the lot's, and reads the one after it. The check
        // is non-fatal, so a refused NF-e yields an empty nProt and the test carries on.
        EXPECT_EQ(valor(r, QStringLiteral("cStat"), 1), QStringLiteral("100")) << qPrintable(r);
        return valor(r, QStringLiteral("nProt"));
    }
    // Each service call posts one message and returns the answer's contents, or an empty string
    // when the transfer fails.
    QString evento(const QByteArray& aEnvEvento) { return post("NFeRecepcaoEvento4", aEnvEvento); }
    QString inutilizacao(const QByteArray& aInutNFe) { return post("NFeInutilizacao4", aInutNFe); }
    QString consulta(const QString& aChave) {
        return post(
            "NFeConsultaProtocolo4",
            "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
            "<xServ>CONSULTAR</xServ><chNFe>" +
                aChave.toUtf8() + "</chNFe></consSitNFe>");
    }

private:
    // The endpoint is the simulator's base URL plus /ws/ and the service name, and postar reuses
    // that name for the message namespace.
    QString post(const char* aServico, const QByteArray& aMensagem) {
        return postar(fSim.UrlBase() + QStringLiteral("/ws/") + QString::fromLatin1(aServico),
                      QString::fromLatin1(aServico), aMensagem);
    }
    // Held by value, so the simulator lives exactly as long as its Simulador, and each test or
    // case constructs its own.
    TSimuladorSefaz fSim;
};

// Stops the test when the simulator failed to start and prints its error, since every later
// request would fail anyway.
#define ASSERT_INICIADO(s) ASSERT_TRUE((s).sim().Iniciado()) << qPrintable((s).sim().Erro())

// The protocol shape the tests accept: 15 digits starting with 135. A reply with no nProt gives an
// empty string that fails to match, which the scenario test reads as "not registered".
const QRegularExpression kProtocolo(QStringLiteral("^135[0-9]{12}$"));

TEST(SimuladorEventos, CancelamentoECCeRegistradosAssinadosEGuardadosParaAConsulta) {
    Simulador s;
    ASSERT_INICIADO(s);
    const QString chave = doChaveNFeTeste();
    const QString nProtNFe = s.autorizar();

    // Kept as text so the very same event can be resent in the second lot.
    const QString cancelamento = evento(chave, "110111", 1, detCancelamento(nProtNFe));
    // The correction letter goes before the cancellation. In the second lot, a correction letter
    // sent after the cancellation gets the same answer as another cancellation, so this order is
    // what lets both be registered.
    const QString r = s.evento(envEvento({evento(chave, "110110", 1, detCCe()), cancelamento}));
    EXPECT_EQ(errosSchema(r, "retEnvEvento_v1.00.xsd"), QString());
    EXPECT_EQ(valor(r, QStringLiteral("idLote")), QStringLiteral("42"));
    EXPECT_EQ(valor(r, QStringLiteral("cStat")), QStringLiteral("128"));
    EXPECT_EQ(valor(r, QStringLiteral("xMotivo")), QStringLiteral("Lote de Evento Processado"));
    const QStringList retornos = elementos(r, QStringLiteral("retEvento"));
    ASSERT_EQ(retornos.size(), 2);
    const char* tipos[] = {"110110", "110111"};
    const char* descricoes[] = {"Carta de Correcao", "Cancelamento"};
    QStringList protocolos;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(tipos[i]);
        const QString& ret = retornos[i];
        const QString nProt = valor(ret, QStringLiteral("nProt"));
        protocolos << nProt;
        EXPECT_TRUE(kProtocolo.match(nProt).hasMatch()) << qPrintable(nProt);
        // The answer's infEvento Id is ID followed by that event's own protocol number.
        EXPECT_TRUE(ret.contains(QStringLiteral("<infEvento Id=\"ID%1\">").arg(nProt)));
        EXPECT_EQ(valor(ret, QStringLiteral("tpAmb")), QStringLiteral("2"));
        EXPECT_EQ(valor(ret, QStringLiteral("verAplic")), QStringLiteral("KARDO-SIM-1.0"));
        EXPECT_EQ(valor(ret, QStringLiteral("cOrgao")), QStringLiteral("35"));
        EXPECT_EQ(valor(ret, QStringLiteral("cStat")), QStringLiteral("135"));
        EXPECT_EQ(valor(ret, QStringLiteral("xMotivo")),
                  QStringLiteral("Evento registrado e vinculado a NF-e"));
        EXPECT_EQ(valor(ret, QStringLiteral("chNFe")), chave);
        EXPECT_EQ(valor(ret, QStringLiteral("tpEvento")), QString::fromLatin1(tipos[i]));
        EXPECT_EQ(valor(ret, QStringLiteral("xEvento")), QString::fromLatin1(descricoes[i]));
        EXPECT_EQ(valor(ret, QStringLiteral("nSeqEvento")), QStringLiteral("1"));
        // Taken from the authorized NF-e. It comes back empty for the unknown key in the next
        // test, where no document is linked.
        EXPECT_EQ(valor(ret, QStringLiteral("CNPJDest")), QStringLiteral("11222333000181"));
        EXPECT_FALSE(valor(ret, QStringLiteral("dhRegEvento")).isEmpty());
        // Signed by the authority, as the real service does.
        EXPECT_EQ(errosAssinatura(ret, "infEvento"), QString());
    }
    // Each registered event gets a protocol of its own.
    EXPECT_NE(protocolos[0], protocolos[1]);

    // The same key, type and sequence again is a duplicate; another cancellation finds it cancelled,
    // and so does a correction letter.
    const QString outra =
        s.evento(envEvento({cancelamento, evento(chave, "110111", 2, detCancelamento(nProtNFe)),
                            evento(chave, "110110", 2, detCCe())}));
    EXPECT_EQ(errosSchema(outra, "retEnvEvento_v1.00.xsd"), QString());
    EXPECT_EQ(valor(outra, QStringLiteral("cStat")), QStringLiteral("128"));
    // The first event repeats key, type 110111 and sequence 1 of the first lot exactly. The cStat
    // values at orders 1 to 3 follow the three events in the order they were sent.
    EXPECT_EQ(valor(outra, QStringLiteral("cStat"), 1), QStringLiteral("573"));
    EXPECT_EQ(valor(outra, QStringLiteral("xMotivo"), 1), QStringLiteral("Rejeição: Duplicidade de Evento"));
    EXPECT_EQ(valor(outra, QStringLiteral("cStat"), 2), QStringLiteral("218"));
    EXPECT_EQ(valor(outra, QStringLiteral("cStat"), 3), QStringLiteral("218"));
    // With every event refused, the reply carries neither a protocol nor an authority signature.
    EXPECT_FALSE(outra.contains(QStringLiteral("<nProt>")));
    EXPECT_FALSE(outra.contains(QStringLiteral("<Signature ")));

    // The consultation answers cancelled, with the NF-e's protocol and both registered events.
    const QString consulta = s.consulta(chave);
    EXPECT_EQ(errosSchema(consulta, "retConsSitNFe_v4.00.xsd"), QString());
    EXPECT_EQ(valor(consulta, QStringLiteral("cStat")), QStringLiteral("101"));
    EXPECT_EQ(valor(consulta, QStringLiteral("nProt")), nProtNFe);
    // The events come back in the order they were registered. Each one pairs the evento that was
    // sent with the authority's retEvento.
    const QStringList procs = elementos(consulta, QStringLiteral("procEventoNFe"));
    ASSERT_EQ(procs.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(tipos[i]);
        EXPECT_EQ(errosSchema(procs[i], "procEventoNFe_v1.00.xsd"), QString());
        EXPECT_EQ(valor(procs[i], QStringLiteral("tpEvento")), QString::fromLatin1(tipos[i]));
        // value(0) gives an empty string when the element is missing, so a lost retEvento fails
        // the checks below rather than indexing past the list.
        const QString ret = elementos(procs[i], QStringLiteral("retEvento")).value(0);
        // The stored answers carry the same protocols the first lot returned.
        EXPECT_EQ(valor(ret, QStringLiteral("nProt")), protocolos[i]);
        // The client's own signature is verified on the evento exactly as the consultation returns
        // it.
        EXPECT_EQ(errosAssinatura(elementos(procs[i], QStringLiteral("evento")).value(0), "infEvento"),
                  QString());
        EXPECT_EQ(errosAssinatura(ret, "infEvento"), QString());
    }
}

TEST(SimuladorEventos, ChaveDesconhecidaRegistraSemVinculoEProtocoloErradoEhRecusado) {
    Simulador s;
    ASSERT_INICIADO(s);
    // A key of another issuer, never authorized in this simulator.
    const QString desconhecida = doChaveNFeTeste(QStringLiteral("11444777000161"));
    const QString chave = doChaveNFeTeste();
    const QString nProtNFe = s.autorizar();
    const QString r =
        s.evento(envEvento({evento(desconhecida, "110111", 1, detCancelamento(nProtNFe)),
                            evento(chave, "110111", 1, detCancelamento(QStringLiteral("135269999999999")))}));
    EXPECT_EQ(errosSchema(r, "retEnvEvento_v1.00.xsd"), QString());
    const QStringList retornos = elementos(r, QStringLiteral("retEvento"));
    ASSERT_EQ(retornos.size(), 2);
    EXPECT_EQ(valor(retornos[0], QStringLiteral("cStat")), QStringLiteral("136"));
    EXPECT_EQ(valor(retornos[0], QStringLiteral("xMotivo")),
              QStringLiteral("Evento registrado, mas não vinculado a NF-e"));
    EXPECT_TRUE(kProtocolo.match(valor(retornos[0], QStringLiteral("nProt"))).hasMatch());
    EXPECT_EQ(valor(retornos[0], QStringLiteral("CNPJDest")), QString());
    EXPECT_EQ(errosAssinatura(retornos[0], "infEvento"), QString());
    EXPECT_EQ(valor(retornos[1], QStringLiteral("cStat")), QStringLiteral("222"));
    // Refused events get no protocol.
    EXPECT_EQ(valor(retornos[1], QStringLiteral("nProt")), QString());
    // Registered without a document: the authority still does not know the key; the other stays authorized.
    EXPECT_EQ(valor(s.consulta(desconhecida), QStringLiteral("cStat")), QStringLiteral("217"));
    EXPECT_EQ(valor(s.consulta(chave), QStringLiteral("cStat")), QStringLiteral("100"));
}

TEST(SimuladorEventos, LoteForaDoSchemaEDetalheForaDoSchemaDoTipo) {
    Simulador s;
    ASSERT_INICIADO(s);
    const QString chave = doChaveNFeTeste();
    const QString nProtNFe = s.autorizar();
    QStringList vinteEUm;
    // Sequences 1 to 21, one per event, so no two are duplicates; the list is one longer than a
    // lot accepts.
    for (int seq = 1; seq <= 21; ++seq) {
        vinteEUm << evento(chave, "110110", seq, detCCe());
    }
    const QString excesso = s.evento(envEvento(vinteEUm));
    EXPECT_EQ(errosSchema(excesso, "retEnvEvento_v1.00.xsd"), QString());
    EXPECT_EQ(valor(excesso, QStringLiteral("cStat")), QStringLiteral("215"));
    EXPECT_TRUE(valor(excesso, QStringLiteral("xMotivo"))
                    .startsWith(QStringLiteral("Rejeição: Falha no schema XML")));
    // A lot refused by schema gets no per-event answers at all.
    EXPECT_FALSE(excesso.contains(QStringLiteral("<retEvento")));

    const QString semLote =
        s.evento(envEvento({evento(chave, "110110", 1, detCCe())}).replace("<idLote>42</idLote>", ""));
    EXPECT_EQ(valor(semLote, QStringLiteral("cStat")), QStringLiteral("215"));
    EXPECT_TRUE(valor(semLote, QStringLiteral("xMotivo")).contains(QStringLiteral("idLote")));

    // Twenty are fine; a justification of 14 characters breaks only its event's own schema.
    const QString curta = s.evento(
        envEvento({evento(chave, "110111", 1, detCancelamento(nProtNFe, QStringLiteral("CURTA DEMAIS14")))}));
    EXPECT_EQ(errosSchema(curta, "retEnvEvento_v1.00.xsd"), QString());
    EXPECT_EQ(valor(curta, QStringLiteral("cStat")), QStringLiteral("128"));
    // The lot itself is processed, while the event alone is refused with 493, and its reason names
    // xJust.
    EXPECT_EQ(valor(curta, QStringLiteral("cStat"), 1), QStringLiteral("493"));
    EXPECT_TRUE(valor(curta, QStringLiteral("xMotivo"), 1).contains(QStringLiteral("xJust")));
    // The first 20 of the same letters. None of them was registered before, since the earlier lots
    // were refused whole and the short cancellation was refused, so all 20 get answers.
    const QString vinte = s.evento(envEvento(vinteEUm.mid(0, 20)));
    EXPECT_EQ(valor(vinte, QStringLiteral("cStat")), QStringLiteral("128"));
    EXPECT_EQ(elementos(vinte, QStringLiteral("retEvento")).size(), 20);
    // Only correction letters were registered, so the NF-e is still authorized.
    EXPECT_EQ(valor(s.consulta(chave), QStringLiteral("cStat")), QStringLiteral("100"));
}

// One scenario rule, together with the answers it should cause for a single cancellation.
struct TCasoCenarioEvento {
    const char* Regra;
    // cStat of the lot, the first in the reply.
    const char* CStatLote;
    const char* CStatEvento; // "" when the lot is refused as a whole
    // Whether the reply carries an nProt matching kProtocolo.
    bool Registrado;
    // cStat of the consultation made after the event.
    const char* CStatConsulta;
};

TEST(SimuladorEventos, CenarioEscolheARespostaDoEvento) {
    // The first rule forces 155 on cancellations, which still registers and turns the consultation
    // into 151. 501 without a filter hits the cancellation without registering it, and the third
    // rule targets the key, which is filled in below. The fourth targets only correction letters,
    // so the cancellation registers normally. 108 refuses the whole lot.
    const TCasoCenarioEvento casos[] = {
        {"servico = evento\ntpevento = 110111\ncstat = 155", "128", "155", true, "151"},
        {"servico = evento\ncstat = 501", "128", "501", false, "100"},
        {"servico = evento\nchave = CHAVE\ncstat = 573", "128", "573", false, "100"},
        {"servico = evento\ntpevento = 110110\ncstat = 501", "128", "135", true, "101"},
        {"servico = evento\ncstat = 108", "108", "", false, "100"},
    };
    // Each case builds its own key and simulator, so no registered event carries over from one
    // case to the next.
    for (const TCasoCenarioEvento& c : casos) {
        SCOPED_TRACE(c.Regra);
        const QString chave = doChaveNFeTeste();
        // CHAVE is replaced by this case's key before the text reaches the simulator, and the
        // trailing newline ends the rule's last line.
        Simulador s(QStringLiteral("[regra caso]\n") +
                    QString::fromLatin1(c.Regra).replace(QStringLiteral("CHAVE"), chave) + QLatin1Char('\n'));
        ASSERT_INICIADO(s);
        const QString nProtNFe = s.autorizar();
        const QString r = s.evento(envEvento({evento(chave, "110111", 1, detCancelamento(nProtNFe))}));
        EXPECT_EQ(errosSchema(r, "retEnvEvento_v1.00.xsd"), QString());
        EXPECT_EQ(valor(r, QStringLiteral("cStat")), QString::fromLatin1(c.CStatLote));
        // For the lot-refused case CStatEvento is "", which matches the empty string valor returns
        // when there is no second cStat.
        EXPECT_EQ(valor(r, QStringLiteral("cStat"), 1), QString::fromLatin1(c.CStatEvento));
        EXPECT_EQ(kProtocolo.match(valor(r, QStringLiteral("nProt"))).hasMatch(), c.Registrado);
        const QString consulta = s.consulta(chave);
        EXPECT_EQ(valor(consulta, QStringLiteral("cStat")), QString::fromLatin1(c.CStatConsulta));
        EXPECT_EQ(errosSchema(consulta, "retConsSitNFe_v4.00.xsd"), QString());
    }
}

TEST(SimuladorEventos, InutilizacaoHomologadaRepetidaSobrepostaEComNumeroUsado) {
    Simulador s;
    ASSERT_INICIADO(s);
    s.autorizar(); // number 123 of series 1 is used

    // Numbers 1 to 10 stay clear of the authorized number 123.
    const QString r = s.inutilizacao(inutNFe(1, 10));
    EXPECT_EQ(errosSchema(r, "retInutNFe_v4.00.xsd"), QString());
    EXPECT_EQ(valor(r, QStringLiteral("cStat")), QStringLiteral("102"));
    EXPECT_EQ(valor(r, QStringLiteral("xMotivo")), QStringLiteral("Inutilização de número homologado"));
    const QString nProt = valor(r, QStringLiteral("nProt"));
    EXPECT_TRUE(kProtocolo.match(nProt).hasMatch()) << qPrintable(nProt);
    // As for events, the Id is ID followed by the protocol.
    EXPECT_TRUE(r.contains(QStringLiteral("<infInut Id=\"ID%1\">").arg(nProt)));
    EXPECT_FALSE(valor(r, QStringLiteral("dhRecbto")).isEmpty());
    EXPECT_EQ(valor(r, QStringLiteral("ano")), QStringLiteral("26"));
    EXPECT_EQ(valor(r, QStringLiteral("CNPJ")), QStringLiteral("12345678000195"));
    EXPECT_EQ(valor(r, QStringLiteral("nNFIni")), QStringLiteral("1"));
    EXPECT_EQ(valor(r, QStringLiteral("nNFFin")), QStringLiteral("10"));
    // Verified on the whole reply, which must carry the authority's signature over infInut.
    EXPECT_EQ(errosAssinatura(r, "infInut"), QString());

    struct TCaso {
        const char* Nome;
        QByteArray Pedido;
        const char* CStat;
        // Text the xMotivo must contain. An empty Trecho is contained in any text, so the last
        // case checks only cStat and the protocol.
        QString Trecho;
    };
    // The cases run in order on the same simulator after 1 to 10 was voided, and only accepted
    // ones add to its state. 8 to 20 crosses 8, 9 and 10, already voided, and 120 to 130 contains
    // 123 of the authorized NF-e. Series 2 has neither, so the same numbers go through there.
    const TCaso casos[] = {
        {"a mesma faixa", inutNFe(1, 10), "563", QStringLiteral("[nProt:%1]").arg(nProt)},
        {"faixa que cruza uma inutilizada", inutNFe(8, 20), "256", QStringLiteral("[nProt:%1]").arg(nProt)},
        {"faixa com número autorizado", inutNFe(120, 130), "241",
         QStringLiteral("[chNFe:%1]").arg(doChaveNFeTeste())},
        {"faixa invertida", inutNFe(30, 21), "224", QStringLiteral("faixa inicial é maior")},
        {"justificativa de 14 caracteres", inutNFe(11, 20, 1, QStringLiteral("CURTA DEMAIS14")), "215",
         QStringLiteral("xJust")},
        {"outra série, mesmos números", inutNFe(120, 130, 2), "102", QString()},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.Nome);
        const QString ret = s.inutilizacao(c.Pedido);
        EXPECT_EQ(errosSchema(ret, "retInutNFe_v4.00.xsd"), QString());
        EXPECT_EQ(valor(ret, QStringLiteral("cStat")), QString::fromLatin1(c.CStat));
        EXPECT_TRUE(valor(ret, QStringLiteral("xMotivo")).contains(c.Trecho)) << qPrintable(ret);
        // A protocol appears only in the accepted case.
        EXPECT_EQ(ret.contains(QStringLiteral("<nProt>")), QByteArray(c.CStat) == "102");
    }
}

TEST(SimuladorEventos, CenarioEscolheARespostaDaInutilizacao) {
    // A rule for voidings of series 3: a range holding number 50 gets 241 forced, while 40 to 49
    // below goes through.
    Simulador s(QStringLiteral("[regra usado]\nservico = inutilizacao\nserie = 3\nnnf = 50\ncstat = 241\n"));
    ASSERT_INICIADO(s);
    const QString forcada = s.inutilizacao(inutNFe(40, 60, 3));
    EXPECT_EQ(valor(forcada, QStringLiteral("cStat")), QStringLiteral("241"));
    EXPECT_EQ(valor(forcada, QStringLiteral("nProt")), QString());
    EXPECT_EQ(errosSchema(forcada, "retInutNFe_v4.00.xsd"), QString());
    // Nothing was voided: the rule's range stays free, other ranges go through.
    EXPECT_EQ(valor(s.inutilizacao(inutNFe(40, 49, 3)), QStringLiteral("cStat")), QStringLiteral("102"));
    // The rule still answers 241 even though 40 to 49 are now voided, where an overlapping range
    // got 256 in the test above.
    EXPECT_EQ(valor(s.inutilizacao(inutNFe(40, 60, 3)), QStringLiteral("cStat")), QStringLiteral("241"));
}

TEST(SimuladorEventos, EmitenteComCnpjAlfanumerico) {
    // The rule applies only to correction letters of the alphanumeric issuer, and forces 501 on
    // them.
    Simulador s(QStringLiteral("[regra cce]\nservico = evento\nemit = %1\ntpevento = 110110\ncstat = 501\n")
                    .arg(kEmitenteAlfanumerico));
    ASSERT_INICIADO(s);
    const QString chave = doChaveNFeTeste(kEmitenteAlfanumerico);
    const QString nProtNFe = s.autorizar(kEmitenteAlfanumerico);
    // Stops here when the alphanumeric NF-e was not authorized, since every check below depends on
    // it.
    ASSERT_FALSE(nProtNFe.isEmpty());

    // The rule finds the issuer among the key's letters: the CC-e gets its answer, the cancellation
    // is registered.
    const QString r = s.evento(envEvento(
        {evento(chave, "110110", 1, detCCe()), evento(chave, "110111", 1, detCancelamento(nProtNFe))}));
    EXPECT_EQ(errosSchema(r, "retEnvEvento_v1.00.xsd"), QString());
    EXPECT_EQ(valor(r, QStringLiteral("cStat"), 1), QStringLiteral("501"));
    EXPECT_EQ(valor(r, QStringLiteral("cStat"), 2), QStringLiteral("135"));
    // The first chNFe in the reply is the first retEvento's, and it echoes the key with its
    // letters unchanged.
    EXPECT_EQ(valor(r, QStringLiteral("chNFe")), chave);

    const QString consulta = s.consulta(chave);
    EXPECT_EQ(valor(consulta, QStringLiteral("cStat")), QStringLiteral("101"));
    EXPECT_EQ(valor(consulta, QStringLiteral("chNFe")), chave);
    EXPECT_EQ(errosSchema(consulta, "retConsSitNFe_v4.00.xsd"), QString());

    const QString usada = s.inutilizacao(
        inutNFe(120, 130, 1, QStringLiteral("NUMERACAO PULADA POR ERRO NO SISTEMA"), kEmitenteAlfanumerico));
    // Number 123 of series 1 is used by this issuer's authorized NF-e, so 120 to 130 is refused
    // and the CNPJ is echoed as sent.
    EXPECT_EQ(valor(usada, QStringLiteral("cStat")), QStringLiteral("241"));
    EXPECT_EQ(valor(usada, QStringLiteral("CNPJ")), kEmitenteAlfanumerico);
    EXPECT_EQ(errosSchema(usada, "retInutNFe_v4.00.xsd"), QString());
    // The same numbers of the digits-only issuer are free.
    EXPECT_EQ(valor(s.inutilizacao(inutNFe(120, 130)), QStringLiteral("cStat")), QStringLiteral("102"));
}

} // namespace
