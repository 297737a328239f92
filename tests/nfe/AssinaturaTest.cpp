/*
 * Signs NF-e, event and void XML through TDFeSSL with test certificates and checks each result
 * with the built-in verifier. Helpers also check it with xmlsec1, against the signer's certificate
 * and then against the CA, and with xmllint against the NF-e schemas. The tests cover where the
 * Signature goes and its form, byte-identical output when re-signing or signing with a token,
 * handling of declarations and line breaks, and one signature per event. They also cover digest
 * choices, tamper detection, errors for malformed input, expired certificates, libraries that
 * refuse, and canonical form with namespaces and escapes.
 */
#include "nfe/apoio/ApoioNFe.h"
#include "nfe/apoio/CertificadosTeste.h"

#include "core/Erro.h"
#include "nfe/Assinatura/AssinadorXml.h"
#include "nfe/Certificado/DFeSSL.h"
#include "support/Apoio.h"
#include "support/MensagemErro.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Every test reads the same certificate set from this instance, so files, keys, serial numbers and
// PEMs agree across tests.
const TCertificadosTeste& certs() {
    return TCertificadosTeste::Instancia();
}

// Sets up an A1 signer from a PFX file and the test password. The default is Principal, whose PEM
// conferirExternamente checks against.
void configurarA1(TDFeSSL& aSSL, const QString& aPfx = certs().Principal.Pfx) {
    aSSL.setSSLLib(TSSLLib::libWinCrypt);
    aSSL.setArquivoPFX(aPfx);
    aSSL.setSenha(TCertificadosTeste::kSenha);
}

// Resolves a schema file name inside the NF-e schema folder.
QString schema(const QString& aNome) {
    return QDir(doPastaSchemasNFe()).filePath(aNome);
}

// Writes the signed text and checks it with xmlsec1 and, when given, xmllint.
void conferirExternamente(const TPastaTeste& aPasta, const QString& aNome, const QByteArray& aAssinado,
                          const QString& aElemento, const QString& aSchema = {}) {
    // The file is written before the checks. xmlsec1 then runs twice, once with the signer's
    // certificate and once trusting only the CA; exit code 0 means the signature verified.
    const QString arquivo = aPasta.Arquivo(aNome);
    aPasta.Escrever(aNome, aAssinado);
    QString saida;
    EXPECT_EQ(doVerificarComXmlsec(arquivo, aElemento, certs().Principal.CertPem, &saida), 0)
        << saida.toStdString();
    EXPECT_EQ(doVerificarComXmlsec(arquivo, aElemento, {}, &saida, certs().CaPem), 0) << saida.toStdString();
    // Schema validation is optional because some inputs here break the layout, such as a line feed
    // in infCpl.
    if (!aSchema.isEmpty()) {
        EXPECT_EQ(doValidarComXmllint(arquivo, aSchema, &saida), 0) << saida.toStdString();
    }
}

// QByteArray::count returns qsizetype; the cast suits the small counts compared here.
int contar(const QByteArray& aTexto, const QByteArray& aTrecho) {
    return static_cast<int>(aTexto.count(aTrecho));
}

// Takes from "<Signature " up to just before "</Signature>", so the signatures of two signings can
// be compared without the surrounding document.
QByteArray assinatura(const QByteArray& aXml) {
    const qsizetype inicio = aXml.indexOf("<Signature ");
    return aXml.mid(inicio, aXml.indexOf("</Signature>") - inicio);
}

// Each "evento" of an envEvento as a document of its own (the namespace it
// inherits declared on it), so xmlsec1 checks every signature, not the first.
QList<QByteArray> eventosSeparados(const QByteArray& aEnvEvento) {
    QList<QByteArray> eventos;
    qsizetype i = 0;
    // Each pass finds the next "<evento ", takes it through "</evento>" (the 9 added characters),
    // and resumes after it, so events come out in document order.
    while ((i = aEnvEvento.indexOf("<evento ", i)) >= 0) {
        const qsizetype fim = aEnvEvento.indexOf("</evento>", i) + 9;
        QByteArray evento = aEnvEvento.mid(i, fim - i);
        // The 7 bytes "<evento" are replaced by an opening that declares the NF-e default
        // namespace, which a lone event would otherwise lose from envEvento.
        evento.replace(0, 7, "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
        eventos << evento;
        i = fim;
    }
    return eventos;
}

} // namespace

TEST(Assinatura, NFeAssinadaComA1VerificaComXmlsecEValidaNoSchema) {
    TPastaTeste pasta;
    TDFeSSL ssl;
    configurarA1(ssl);
    const QByteArray assinado = ssl.AssinarUtf8(doNFeTeste(3), "NFe", "infNFe");

    conferirExternamente(pasta, QStringLiteral("nfe.xml"), assinado, QStringLiteral("infNFe"),
                         schema(QStringLiteral("nfe_v4.00.xsd")));
    EXPECT_TRUE(assinado.endsWith("</Signature></NFe>")) << "Signature deve ser o último filho de NFe";
    // The Reference points at infNFe's Id, which is NFe followed by the test access key.
    EXPECT_TRUE(assinado.contains("<Reference URI=\"#NFe" + doChaveNFeTeste().toLatin1() + "\">"));
    EXPECT_TRUE(
        assinado.contains("<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"));
    EXPECT_FALSE(assinado.contains('\n'));
    EXPECT_FALSE(assinado.contains('\r'));
    EXPECT_FALSE(assinado.contains(" Id=\"Signature")) << "NF-e não leva Id na assinatura";
    QString erro;
    EXPECT_TRUE(TAssinadorXml::doVerificarAssinaturaUtf8(assinado, "infNFe", erro)) << erro.toStdString();
}

TEST(Assinatura, AssinarDuasVezesDeixaUmaAssinaturaEMesmoTexto) {
    TDFeSSL ssl;
    configurarA1(ssl);
    const QByteArray uma = ssl.AssinarUtf8(doNFeTeste(), "NFe", "infNFe");
    // Signing already signed input replaces its Signature rather than adding a second one.
    const QByteArray duas = ssl.AssinarUtf8(uma, "NFe", "infNFe");
    EXPECT_EQ(contar(duas, "<Signature "), 1);
    // PKCS#1 v1.5 is deterministic: re-signing gives the same bytes.
    EXPECT_EQ(uma, duas);
}

TEST(Assinatura, DeclaracaoXmlDaEntradaDecideADaSaida) {
    TDFeSSL ssl;
    configurarA1(ssl);
    const QByteArray nfe = doNFeTeste();
    // Each case pairs an input prolog with the expected start. No declaration gives none; a UTF-8
    // one keeps its own quotes and case but loses the line break after it; an ISO-8859-1 one is
    // dropped from the output.
    struct TCaso {
        QByteArray entrada;
        QByteArray inicioEsperado;
    } casos[] = {
        {nfe, "<NFe "},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nfe,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe "},
        {"<?xml version='1.0' encoding='utf-8'?>\r\n" + nfe, "<?xml version='1.0' encoding='utf-8'?><NFe "},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + nfe, "<NFe "},
    };
    for (const auto& c : casos) {
        const QByteArray r = ssl.AssinarUtf8(c.entrada, "NFe", "infNFe");
        EXPECT_TRUE(r.startsWith(c.inicioEsperado)) << r.left(80).toStdString();
        QString erro;
        EXPECT_TRUE(TAssinadorXml::doVerificarAssinaturaUtf8(r, "infNFe", erro)) << erro.toStdString();
    }
}

TEST(Assinatura, QuebrasDeLinhaDaEntradaNaoQuebramAAssinatura) {
    TPastaTeste pasta;
    TDFeSSL ssl;
    configurarA1(ssl);
    QByteArray nfe = doNFeTeste(2);
    // Line breaks go between every tag and an escaped line feed goes into text. The signer removes
    // the literal breaks but keeps &#10; as written.
    nfe.replace("><", ">\r\n<");
    nfe.replace("DOCUMENTO DE TESTE", "LINHA 1&#10;LINHA 2");
    const QByteArray assinado = ssl.AssinarUtf8(nfe, "NFe", "infNFe");
    EXPECT_FALSE(assinado.contains('\n'));
    EXPECT_TRUE(assinado.contains("LINHA 1&#10;LINHA 2"));
    // (The layout forbids a line feed in infCpl: xmlsec only, no schema.)
    conferirExternamente(pasta, QStringLiteral("nfe.xml"), assinado, QStringLiteral("infNFe"));
}

TEST(Assinatura, TextoQStringComAcentosAssinaIgualAoUtf8) {
    TDFeSSL ssl;
    configurarA1(ssl);
    const QByteArray utf8 = ssl.AssinarUtf8(doNFeTeste(), "NFe", "infNFe");
    // The QString entry gives the same text as the UTF-8 one, accents and &amp; included.
    const QString texto =
        ssl.Assinar(QString::fromUtf8(doNFeTeste()), QStringLiteral("NFe"), QStringLiteral("infNFe"));
    EXPECT_EQ(texto.toUtf8(), utf8);
    EXPECT_TRUE(texto.contains(QStringLiteral("ÁÉÇÃ &amp; CIA")));
}

TEST(Assinatura, CadaEventoDeUmEnvEventoEhAssinadoSeparadamente) {
    TPastaTeste pasta;
    TDFeSSL ssl;
    configurarA1(ssl);
    // With evento as the element and infEvento as the signed one, each event in the batch gets its
    // own Signature as its last child.
    const QByteArray assinado = ssl.AssinarUtf8(doEnvEventoTeste(), "evento", "infEvento");
    EXPECT_EQ(contar(assinado, "<Signature "), 2);
    EXPECT_EQ(contar(assinado, "</Signature></evento>"), 2);
    pasta.Escrever(QStringLiteral("env.xml"), assinado);
    QString saida;
    // The whole batch is validated against the envEvento schema, then each event is split out so
    // xmlsec1 verifies every signature.
    EXPECT_EQ(doValidarComXmllint(pasta.Arquivo(QStringLiteral("env.xml")),
                                  schema(QStringLiteral("envEvento_v1.00.xsd")), &saida),
              0)
        << saida.toStdString();
    int n = 0;
    for (const QByteArray& evento : eventosSeparados(assinado)) {
        conferirExternamente(pasta, QStringLiteral("evento%1.xml").arg(++n), evento,
                             QStringLiteral("infEvento"));
    }
    EXPECT_EQ(n, 2);
    QString erro;
    EXPECT_TRUE(TAssinadorXml::doVerificarAssinaturaUtf8(assinado, "infEvento", erro)) << erro.toStdString();

    // Only the event asked for, when Ids are given.
    const QString id = QStringLiteral("ID110111") + doChaveNFeTeste() + QStringLiteral("02");
    const QByteArray soUm = ssl.AssinarUtf8(doEnvEventoTeste(), "evento", "infEvento", {id});
    EXPECT_EQ(contar(soUm, "<Signature "), 1);
    EXPECT_TRUE(soUm.contains("<Reference URI=\"#" + id.toLatin1() + "\">"));
}

TEST(Assinatura, InutilizacaoAssinadaVerificaEValida) {
    TPastaTeste pasta;
    TDFeSSL ssl;
    configurarA1(ssl);
    // A void request signs infInut under inutNFe, with the Signature closing the root.
    const QByteArray assinado = ssl.AssinarUtf8(doInutNFeTeste(), "inutNFe", "infInut");
    EXPECT_TRUE(assinado.endsWith("</Signature></inutNFe>"));
    conferirExternamente(pasta, QStringLiteral("inut.xml"), assinado, QStringLiteral("infInut"),
                         schema(QStringLiteral("inutNFe_v4.00.xsd")));
}

TEST(Assinatura, ResumoSHA256ESHA512TrocamOsAlgoritmos) {
    TPastaTeste pasta;
    // Each digest uses a fresh signer. The SignatureMethod must name the matching RSA method, and
    // both the external and the built-in checks must pass.
    for (const auto& [dgst, metodo] : {std::pair{TSSLDgst::dgstSHA256, "xmldsig-more#rsa-sha256"},
                                       std::pair{TSSLDgst::dgstSHA512, "xmldsig-more#rsa-sha512"}}) {
        TDFeSSL ssl;
        configurarA1(ssl);
        ssl.setSSLDgst(dgst);
        const QByteArray assinado = ssl.AssinarUtf8(doNFeTeste(), "NFe", "infNFe");
        EXPECT_TRUE(assinado.contains(metodo));
        conferirExternamente(pasta, QStringLiteral("nfe.xml"), assinado, QStringLiteral("infNFe"));
        QString erro;
        EXPECT_TRUE(TAssinadorXml::doVerificarAssinaturaUtf8(assinado, "infNFe", erro)) << erro.toStdString();
    }
}

TEST(Assinatura, A3NoTokenAssinaOsMesmosBytesQueOA1) {
    const auto& c = certs();
    // Without a token module the test is skipped with the reason the certificate set reports.
    if (!c.TokenDisponivel) {
        GTEST_SKIP() << c.MotivoSemToken.toStdString();
    }
    TPastaTeste pasta;
    TDFeSSL a1;
    configurarA1(a1);
    TDFeSSL a3;
    // The A3 signer finds the certificate by serial number through a PKCS#11 module and logs in
    // with the PIN instead of the PFX password.
    a3.setSSLLib(TSSLLib::libWinCrypt);
    a3.setModuloPKCS11(c.ModuloSoftHSM);
    a3.setNumeroSerie(c.Principal.NumeroSerie);
    a3.setSenha(TCertificadosTeste::kPIN);
    const QByteArray assinado = a3.AssinarUtf8(doNFeTeste(2), "NFe", "infNFe");
    EXPECT_EQ(a3.GetCertTipo(), TSSLTipoCertificado::tpcA3);
    // Same key and certificate, deterministic signature: token and file agree.
    EXPECT_EQ(assinado, a1.AssinarUtf8(doNFeTeste(2), "NFe", "infNFe"));
    conferirExternamente(pasta, QStringLiteral("a3.xml"), assinado, QStringLiteral("infNFe"),
                         schema(QStringLiteral("nfe_v4.00.xsd")));
    // The token is then checked with SHA-256 on a void request.
    a3.setSSLDgst(TSSLDgst::dgstSHA256);
    conferirExternamente(pasta, QStringLiteral("a3-256.xml"),
                         a3.AssinarUtf8(doInutNFeTeste(), "inutNFe", "infInut"), QStringLiteral("infInut"));
}

TEST(Assinatura, AlteracoesDepoisDeAssinarSaoRecusadas) {
    TPastaTeste pasta;
    TDFeSSL ssl;
    configurarA1(ssl);
    const QByteArray assinado = ssl.AssinarUtf8(doNFeTeste(), "NFe", "infNFe");

    QByteArray conteudo = assinado;
    // Changing a value inside infNFe breaks the digest. The built-in verifier names the element,
    // and xmlsec1 exits nonzero.
    conteudo.replace("<vNF>10.01</vNF>", "<vNF>1.01</vNF>");
    ASSERT_NE(conteudo, assinado);
    QString erro;
    EXPECT_FALSE(TAssinadorXml::doVerificarAssinaturaUtf8(conteudo, "infNFe", erro));
    EXPECT_EQ(erro,
              QStringLiteral("Assinatura inválida: o conteúdo do elemento infNFe foi alterado depois de "
                             "assinado (DigestValue não confere)."));
    pasta.Escrever(QStringLiteral("alterado.xml"), conteudo);
    EXPECT_NE(doVerificarComXmlsec(pasta.Arquivo(QStringLiteral("alterado.xml")), QStringLiteral("infNFe"),
                                   certs().Principal.CertPem),
              0);

    // The signed SignedInfo itself changed: the digest still matches the
    // content, but the signature value no longer does.
    QByteArray assinatura = assinado;
    // fromLatin1 maps each byte to one character, so the match offset is also the byte offset.
    // Swapping between A and B always changes the first SignatureValue character while keeping it
    // base64.
    const QRegularExpression re(QStringLiteral("<SignatureValue>(.)"));
    const auto m = re.match(QString::fromLatin1(assinado));
    ASSERT_TRUE(m.hasMatch());
    assinatura[m.capturedStart(1)] = m.captured(1) == QLatin1String("A") ? 'B' : 'A';
    EXPECT_FALSE(TAssinadorXml::doVerificarAssinaturaUtf8(assinatura, "infNFe", erro));
    EXPECT_EQ(erro,
              QStringLiteral("Assinatura inválida: o valor da assinatura (SignatureValue) não confere com o "
                             "certificado."));

    // An unsigned document and a truncated one give distinct errors: a missing signature versus a
    // parse failure from xmlParseDoc.
    EXPECT_FALSE(TAssinadorXml::doVerificarAssinaturaUtf8(doNFeTeste(), "infNFe", erro));
    EXPECT_EQ(erro, QStringLiteral("Assinatura do elemento infNFe não encontrada no XML."));
    EXPECT_FALSE(TAssinadorXml::doVerificarAssinaturaUtf8("<NFe><infNFe>", "infNFe", erro));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\"")));
}

TEST(Assinatura, EntradasQueNaoSeAssinamDizemPorque) {
    TDFeSSL ssl;
    configurarA1(ssl);
    // Each malformed input gives its own message: an unparsable element, an unquoted Id, an Id
    // missing its closing quote, the wrong root, or no infNFe to select. Only the message prefix
    // is compared.
    struct TCaso {
        QByteArray xml;
        QString mensagem;
    } casos[] = {
        {"<NFe><infNFe Id=\"NFe1\"><a>",
         QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\"\r\n")},
        {"<NFe><infNFe Id=NFe1><a/></infNFe></NFe>",
         QStringLiteral("Não encontrei inicio do URI: aspas inicial")},
        {"<NFe><infNFe Id=\"NFe1><a/></infNFe></NFe>",
         QStringLiteral("Não encontrei inicio do URI: aspas final")},
        {"<outro><infNFe Id=\"NFe1\"/></outro>", QStringLiteral("Erro: Falha ao localizar o nó Raiz")},
        {"<NFe><ide/></NFe>", QStringLiteral("Erro ao selecionar os elementos do XML.")},
    };
    for (const auto& c : casos) {
        const QString msg = mensagemDe([&] { ssl.AssinarUtf8(c.xml, "NFe", "infNFe"); });
        EXPECT_TRUE(msg.startsWith(c.mensagem)) << msg.toStdString();
    }
}

TEST(Assinatura, CertificadoVencidoNaoAssinaQuandoAValidadeEhVerificada) {
    TDFeSSL ssl;
    configurarA1(ssl, certs().Vencido.Pfx);
    // Validity checking is on unless turned off, so an expired certificate is refused and the
    // message ends with its expiry date as dd/MM/yyyy.
    const QString msg = mensagemDe([&] { ssl.AssinarUtf8(doNFeTeste(), "NFe", "infNFe"); });
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Data de Validade do Certificado já expirou: ")))
        << msg.toStdString();
    EXPECT_EQ(msg.right(10), ssl.GetCertDataVenc().toString(QStringLiteral("dd/MM/yyyy")));
    ssl.setVerificarValidade(false);
    EXPECT_NO_THROW(ssl.AssinarUtf8(doNFeTeste(), "NFe", "infNFe"));
}

TEST(Assinatura, BibliotecasSemAssinadorNestaVersaoRecusam) {
    // libNone, libCapicom and libCapicomSoap refuse to sign, while libOpenSSL signs like
    // libWinCrypt.
    for (const TSSLLib lib : {TSSLLib::libNone, TSSLLib::libCapicom, TSSLLib::libCapicomSoap}) {
        TDFeSSL ssl;
        configurarA1(ssl);
        ssl.setSSLLib(lib);
        const QString msg = mensagemDe([&] { ssl.AssinarUtf8(doNFeTeste(), "NFe", "infNFe"); });
        EXPECT_TRUE(msg.contains(QStringLiteral("não está disponível nesta versão"))) << msg.toStdString();
    }
    TDFeSSL ssl;
    configurarA1(ssl);
    ssl.setSSLLib(TSSLLib::libOpenSSL);
    EXPECT_NO_THROW(ssl.AssinarUtf8(doNFeTeste(), "NFe", "infNFe"));
}

TEST(Assinatura, FormaCanonicaComNamespacesAtributosEEscapes) {
    TPastaTeste pasta;
    TDFeSSL ssl;
    configurarA1(ssl);
    // Prefixed and redundant namespace declarations, attributes out of order,
    // escapes, an empty element, a processing instruction and a comment.
    const QByteArray xml = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" xmlns:x=\"urn:x\"><infNFe "
                           "versao=\"4.00\" x:b=\"2\" "
                           "Id=\"NFe1\" a='1'><ide xmlns:y=\"urn:y\" "
                           "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><y:c z=\"&amp;&lt;&quot;&#9;\">"
                           "t&amp;&lt;&gt;&#13;</y:c><e/><sem xmlns=\"\"><f/></sem></ide><?pi dado?><!-- "
                           "nota --></infNFe></NFe>";
    // Passing both xmlsec1 checks means the canonical form of infNFe matches xmlsec1's for all
    // these constructs.
    const QByteArray assinado = ssl.AssinarUtf8(xml, "NFe", "infNFe");
    conferirExternamente(pasta, QStringLiteral("ns.xml"), assinado, QStringLiteral("infNFe"));
    // Re-signing goes through the document tree (which rewrites quotes and
    // references): the signature itself is the same.
    EXPECT_EQ(assinatura(ssl.AssinarUtf8(assinado, "NFe", "infNFe")), assinatura(assinado));
    QString erro;
    EXPECT_TRUE(TAssinadorXml::doVerificarAssinaturaUtf8(assinado, "infNFe", erro)) << erro.toStdString();

    // xml:* attributes of the root are inherited by the signed element.
    const QByteArray xmlLang = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" xml:lang=\"pt-BR\">"
                               "<infNFe Id=\"NFe3\"><ide>1</ide></infNFe></NFe>";
    conferirExternamente(pasta, QStringLiteral("lang.xml"), ssl.AssinarUtf8(xmlLang, "NFe", "infNFe"),
                         QStringLiteral("infNFe"));

    // A prefixed document element.
    const QByteArray prefixado =
        "<n:NFe xmlns:n=\"http://www.portalfiscal.inf.br/nfe\"><n:infNFe Id=\"NFe2\">"
        "<n:ide>1</n:ide></n:infNFe></n:NFe>";
    const QByteArray assinadoPrefixado = ssl.AssinarUtf8(prefixado, "NFe", "infNFe");
    // The root prefix is kept on the closing tag, and the Signature is still its last child.
    EXPECT_TRUE(assinadoPrefixado.endsWith("</Signature></n:NFe>"));
    conferirExternamente(pasta, QStringLiteral("prefixo.xml"), assinadoPrefixado, QStringLiteral("infNFe"));
    EXPECT_EQ(assinatura(ssl.AssinarUtf8(assinadoPrefixado, "NFe", "infNFe")), assinatura(assinadoPrefixado));
}
