// The writer's own decisions beyond the layout: key and Id, number/date/text
// rendering, omission rules, the 938/906 options, alerts, signature placeholder
// and the nfeProc wrapper.

#include "nfe/Xml/NFeXmlWriter.h"
#include "nfe/Modelo/NFe.h"
#include "nfe/Xml/EscritorXmlNFe.h"
#include "nfe/Xml/FormatoNFe.h"
#include "nfe/apoio/DocumentosNFeTeste.h"

#include <QRegularExpression>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Builds a writer over aNFe, lets aAjuste change its options before generation and copies the
// alerts out afterwards. Generation writes the key fields ID, cNF and cDV back into aNFe, and
// several tests read them from the tree after the call.
std::string doGerar(TNFe& aNFe, QStringList* aAlertas = nullptr,
                    const std::function<void(TNFeXmlWriterOptions&)>& aAjuste = {}) {
    TNFeXmlWriter writer(aNFe);
    if (aAjuste) {
        aAjuste(writer.Opcoes);
    }
    // Alerts are copied only after GerarXml, because generation is what fills the writer's alert
    // list.
    const QString xml = writer.GerarXml();
    if (aAlertas) {
        *aAlertas = writer.ListaDeAlertas();
    }
    return xml.toStdString();
}

// The text between <aTag> and </aTag> of the first occurrence; "<ausente>" when missing.
std::string doConteudo(const std::string& aXml, const std::string& aTag) {
    // Only a bare start tag matches, so elements with attributes are not found, and "<ICMS>" never
    // matches "<ICMS60>". Callers narrow the search by nesting calls, for example the prod group
    // first, because vFrete also appears in ICMSTot.
    const std::string abre = "<" + aTag + ">";
    const auto inicio = aXml.find(abre);
    if (inicio == std::string::npos) {
        return "<ausente>";
    }
    // When the closing tag is absent, fim is npos and the length passed to substr exceeds the
    // text, so everything after the start tag is returned.
    const auto fim = aXml.find("</" + aTag + ">", inicio);
    return aXml.substr(inicio + abre.size(), fim - inicio - abre.size());
}

bool Contem(const std::string& aXml, const std::string& aTrecho) {
    return aXml.find(aTrecho) != std::string::npos;
}

// Key traced for this case: after "NFe" come cUF 35, the year and month, the issuer CNPJ, model
// 55, series 001, nNF 123 padded to nine digits, one digit for tpEmis, cNF 12345678, and the check
// digit 5, which the writer also stores in cDV.
TEST(ChaveNFeTest, ChaveDoDocumentoConhecidoEscritaNoIdECDV) {
    TNFe nfe = doNFeSimplesNacional();
    nfe.Ide.nNF = 123;
    nfe.Ide.cNF = 12345678;
    const std::string xml = doGerar(nfe);

    EXPECT_EQ(nfe.infNFe.ID.toStdString(), "NFe35251111222333000181550010000001231123456785");
    EXPECT_TRUE(
        Contem(xml, "<infNFe Id=\"NFe35251111222333000181550010000001231123456785\" versao=\"4.00\">"));
    EXPECT_EQ(nfe.Ide.cDV, 5);
    EXPECT_EQ(doConteudo(xml, "cDV"), "5");
    EXPECT_EQ(doConteudo(xml, "cNF"), "12345678");
}

TEST(ChaveNFeTest, CodigoSorteadoFicaNaArvoreENaChave) {
    // Zero and negative cNF make the writer draw a code through SorteioCodigo, and each of these
    // cases must end on the same accepted draw.
    for (const int cNF : {0, -1, -7}) {
        TNFe nfe = doNFeSimplesNacional();
        nfe.Ide.cNF = cNF;
        nfe.Ide.nNF = 4321;
        // The source first offers forbidden codes and the invoice number itself.
        std::vector<int> sorteios = {12345678, 4321, 55555555, 4567};
        std::size_t proximo = 0;
        TNFeXmlWriter writer(nfe);
        // Returns the scripted draws in order and then keeps repeating the last one, so the index
        // never runs past the end; the int argument is ignored. The fourth draw, 4567, is the
        // first one the writer keeps.
        writer.SorteioCodigo = [&](int) { return sorteios[std::min(proximo++, sorteios.size() - 1)]; };
        const std::string xml = writer.GerarXml().toStdString();

        EXPECT_EQ(nfe.Ide.cNF, 4567) << cNF;
        // The drawn code is zero-padded to eight digits in the element and in the key. Offset 38
        // of the Id skips the three letters "NFe" and the 35 digits that come before cNF.
        EXPECT_EQ(doConteudo(xml, "cNF"), "00004567");
        EXPECT_EQ(nfe.infNFe.ID.mid(38, 8).toStdString(), "00004567");
    }
}

// When a key field is too wide, generation still returns without throwing: ID stays empty and the
// problem is reported as an alert.
TEST(ChaveNFeTest, ChaveImpossivelViraAlertaSemId) {
    TNFe nfe = doNFeSimplesNacional();
    nfe.Ide.serie = 1000; // does not fit the key's three digits
    QStringList alertas;
    doGerar(nfe, &alertas);
    EXPECT_TRUE(nfe.infNFe.ID.isEmpty());
    EXPECT_FALSE(alertas.isEmpty());
}

// Default precision is four places for qCom and ten for vUnCom, even for whole numbers.
TEST(FormatoCampoTest, DecimaisOpcionaisObrigatoriosEPrecisao) {
    TNFe nfe = doNFeSimplesNacional();
    nfe.Det[0].Prod.qCom = 3;
    nfe.Det[0].Prod.vUnCom = 12;
    nfe.Det[0].Prod.vFrete = 0;
    const std::string xml = doGerar(nfe);

    EXPECT_EQ(doConteudo(xml, "qCom"), "3.0000");
    EXPECT_EQ(doConteudo(xml, "vUnCom"), "12.0000000000");
    // Optional zero: no element; required zero: "0.00".
    EXPECT_EQ(doConteudo(doConteudo(xml, "prod"), "vFrete"), "<ausente>");
    EXPECT_EQ(doConteudo(doConteudo(xml, "ICMSTot"), "vFrete"), "0.00");
}

// casasLidas records how many places a value had when it was read, and it overrides the default
// precision. When set, it also keeps an optional zero (vDesc) that would otherwise be left out.
TEST(FormatoCampoTest, DecimalLidoVoltaComAsMesmasCasasMesmoZeroOpcional) {
    TNFe nfe = doNFeSimplesNacional();
    nfe.Det[0].Prod.qCom.casasLidas = 0;   // read as "10"
    nfe.Det[0].Prod.vUnCom.casasLidas = 2; // read as "32.90"
    nfe.Det[0].Prod.vDesc.casasLidas = 2;  // read as "0.00" in an optional element
    const std::string xml = doGerar(nfe);

    EXPECT_EQ(doConteudo(xml, "qCom"), "10");
    EXPECT_EQ(doConteudo(xml, "vUnCom"), "32.90");
    EXPECT_EQ(doConteudo(doConteudo(xml, "prod"), "vDesc"), "0.00");
}

TEST(FormatoCampoTest, FusoHorarioPelasConfiguracoes) {
    struct TCaso {
        int cUF;
        QDate data;
        const char* esperado;
    };
    const TCaso casos[] = {
        {13, QDate(2025, 11, 10), "-04:00"}, // AM
        {35, QDate(2019, 1, 15), "-02:00"},  // SP, summer time
        {35, QDate(2025, 11, 10), "-03:00"}, // SP, no summer time any more
    };
    for (const TCaso& caso : casos) {
        TConfiguracoesNFe conf;
        // With detection mode tzPCN the offset comes from the state and the date, not from the
        // machine. The same local time gets -04:00 for AM, and for SP -02:00 inside a summer-time
        // period and -03:00 outside one.
        conf.WebServices().TimeZoneConf().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
        TNFe nfe = doNFeSimplesNacional();
        nfe.Ide.cUF = caso.cUF;
        // The value is built as local time, so it carries no offset of its own to compete with the
        // one the settings choose.
        nfe.Ide.dEmi = QDateTime(caso.data, QTime(9, 15, 0), Qt::LocalTime);
        const std::string xml =
            doGerar(nfe, nullptr, [&](TNFeXmlWriterOptions& o) { doCopiarConfiguracoes(conf, o); });
        EXPECT_EQ(doConteudo(xml, "dhEmi"),
                  caso.data.toString("yyyy-MM-dd").toStdString() + "T09:15:00" + caso.esperado)
            << caso.cUF;
    }
}

TEST(FormatoCampoTest, DataComFusoProprioEscritaComEle) {
    TNFe nfe = doNFeSimplesNacional();
    // A value that already carries a UTC offset is written with that offset, here -05:00, whatever
    // the state.
    nfe.Ide.dEmi = QDateTime(QDate(2025, 11, 10), QTime(8, 0), Qt::OffsetFromUTC, -5 * 3600);
    EXPECT_EQ(doConteudo(doGerar(nfe), "dhEmi"), "2025-11-10T08:00:00-05:00");
}

TEST(FormatoCampoTest, TextoLimpoEEscapado) {
    TNFe nfe = doNFeSimplesNacional();
    // In the expected text, leading and trailing spaces are trimmed, runs of spaces collapse, CRLF
    // becomes "|", accents and the ordinal sign are dropped, and <, & and > are escaped.
    nfe.Det[0].Prod.xProd = QStringLiteral("  Café  com\r\nleite nº 1 <A&B>  ");
    nfe.InfAdic.obsCont.push_back({QStringLiteral("Campo \"x\""), QStringLiteral("valor")});
    const std::string xml = doGerar(nfe);

    EXPECT_EQ(doConteudo(xml, "xProd"), "Cafe com|leite n 1 &lt;A&amp;B&gt;");
    // Inside an attribute value the double quote is escaped as &quot;.
    EXPECT_TRUE(Contem(xml, "<obsCont xCampo=\"Campo &quot;x&quot;\"><xTexto>valor</xTexto></obsCont>"));
}

// An empty cEAN becomes "SEM GTIN" for the base document's emission date.
TEST(FormatoCampoTest, GtinVazioViraSemGtinDesde2018) {
    TNFe nfe = doNFeSimplesNacional();
    nfe.Det[0].Prod.cEAN.clear();
    EXPECT_EQ(doConteudo(doGerar(nfe), "cEAN"), "SEM GTIN");

    // With the older emission date set here, the same empty cEAN is written as an empty element.
    nfe.Ide.dEmi = QDateTime(QDate(2018, 11, 30), QTime(10, 0), Qt::OffsetFromUTC, -2 * 3600);
    nfe.Det[0].Prod.cEAN.clear();
    EXPECT_TRUE(Contem(doGerar(nfe), "<cEAN></cEAN>"));
}

TEST(RegrasDocumentoTest, DestinatarioPorDocumentoPaisEIE) {
    TNFe nfe = doNFeSimplesNacional();
    // The writer strips punctuation from the CPF. An exempt indIEDest leaves out IE, and in
    // homologation the recipient name is replaced by the fixed text.
    nfe.Dest.CNPJCPF = QStringLiteral("529.982.247-25");
    nfe.Dest.indIEDest = TpcnindIEDest::inIsento;
    std::string dest = doConteudo(doGerar(nfe), "dest");
    EXPECT_TRUE(Contem(dest, "<CPF>52998224725</CPF>"));
    EXPECT_FALSE(Contem(dest, "<IE>"));
    EXPECT_TRUE(Contem(dest, "<xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>"));

    // In production with a foreign country code, an empty idEstrangeiro replaces the CPF, the real
    // name is kept, and the IE "ISENTO" given for a non-contributor is written as is.
    nfe.Ide.tpAmb = TMotorTipoAmbiente::taProducao;
    nfe.Dest.EnderDest.cPais = 1600; // China
    nfe.Dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
    nfe.Dest.IE = QStringLiteral("ISENTO");
    dest = doConteudo(doGerar(nfe), "dest");
    EXPECT_TRUE(Contem(dest, "<idEstrangeiro></idEstrangeiro>"));
    EXPECT_FALSE(Contem(dest, "<CPF>"));
    EXPECT_TRUE(Contem(dest, "<xNome>CLIENTE EXEMPLO LTDA</xNome>"));
    EXPECT_TRUE(Contem(dest, "<IE>ISENTO</IE>"));
}

TEST(RegrasDocumentoTest, OpcaoRejeicao938NoICMSRetido) {
    struct TCaso {
        TForcarGeracaoTag opcao;
        TMotorTipoAmbiente ambiente;
        bool gera;
    };
    const TCaso casos[] = {
        {TForcarGeracaoTag::fgtNunca, TMotorTipoAmbiente::taProducao, false},
        {TForcarGeracaoTag::fgtSempre, TMotorTipoAmbiente::taHomologacao, true},
        {TForcarGeracaoTag::fgtSomenteProducao, TMotorTipoAmbiente::taProducao, true},
        {TForcarGeracaoTag::fgtSomenteProducao, TMotorTipoAmbiente::taHomologacao, false},
        {TForcarGeracaoTag::fgtSomenteHomologacao, TMotorTipoAmbiente::taHomologacao, true},
    };
    // All four retained-ST values are zero, so ForcarGerarTagRejeicao938 together with the
    // environment decides whether they are written as zeros or left out. The table checks never
    // for fgtNunca, always for fgtSempre, and only in production for fgtSomenteProducao.
    for (const TCaso& caso : casos) {
        TNFe nfe = doNFeSTRetido();
        nfe.Ide.tpAmb = caso.ambiente;
        TICMS& icms = nfe.Det[0].Imposto.ICMS;
        icms.vBCSTRet = 0;
        icms.pST = 0;
        icms.vICMSSubstituto = 0;
        icms.vICMSSTRet = 0;
        const std::string grupo = doConteudo(
            doGerar(nfe, nullptr, [&](TNFeXmlWriterOptions& o) { o.ForcarGerarTagRejeicao938 = caso.opcao; }),
            "ICMS60");
        if (caso.gera) {
            EXPECT_EQ(grupo, "<orig>2</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST>"
                             "<vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet>");
        } else {
            EXPECT_EQ(grupo, "<orig>2</orig><CST>60</CST>");
        }
    }
}

TEST(RegrasDocumentoTest, OpcaoRejeicao906SoParaConsumidorFinal) {
    TNFe nfe = doNFeSTRetido();
    auto sempre = [](TNFeXmlWriterOptions& o) { o.ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtSempre; };
    // Even with fgtSempre, the effective ICMS fields are not forced while indFinal is not consumer
    // final. Once it is, they appear as zeros.
    EXPECT_FALSE(Contem(doGerar(nfe, nullptr, sempre), "<vICMSEfet>"));
    nfe.Ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
    EXPECT_TRUE(
        Contem(doGerar(nfe, nullptr, sempre), "<vBCEfet>0.00</vBCEfet><pICMSEfet>0.0000</pICMSEfet>"));
}

// The CST picks the group name: IPI 53 gives IPINT, PIS 07 gives PISNT, and COFINS 03 gives the
// quantity group COFINSQtde, whose values use four places.
TEST(RegrasDocumentoTest, GrupoDoImpostoPeloCST) {
    TNFe nfe = doNFeIPI();
    TImposto& imp = nfe.Det[0].Imposto;
    imp.IPI.CST = TpcnCstIpi::ipi53;
    imp.PIS.CST = TpcnCstPis::pis07;
    imp.COFINS.CST = TpcnCstCofins::cof03;
    imp.COFINS.qBCProd = 20;
    imp.COFINS.vAliqProd = 0.5;
    imp.COFINS.vCOFINS = 10;
    std::string xml = doGerar(nfe);
    EXPECT_TRUE(Contem(xml, "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"));
    EXPECT_TRUE(Contem(xml, "<PIS><PISNT><CST>07</CST></PISNT></PIS>"));
    EXPECT_TRUE(
        Contem(xml, "<COFINSQtde><CST>03</CST><qBCProd>20.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"));

    // With GerarTagIPIparaNaoTributado off, the non-taxed IPI group is dropped entirely, cEnq
    // included.
    xml = doGerar(nfe, nullptr, [](TNFeXmlWriterOptions& o) { o.GerarTagIPIparaNaoTributado = false; });
    EXPECT_FALSE(Contem(xml, "<IPI>"));
}

TEST(AlertasTest, FormasPercentualEQuantidadeJuntas) {
    TNFe nfe = doNFeIPI();
    // IPI already carries the rate form in the base document, and adding quantity and unit value
    // mixes the two forms. PIS CST 99 with qBCProd does the same, and each mix raises its own
    // alert.
    nfe.Det[0].Imposto.IPI.qUnid = 20;
    nfe.Det[0].Imposto.IPI.vUnid = 1;
    nfe.Det[0].Imposto.PIS.CST = TpcnCstPis::pis99;
    nfe.Det[0].Imposto.PIS.qBCProd = 1;
    QStringList alertas;
    doGerar(nfe, &alertas);
    EXPECT_TRUE(alertas.join('\n').contains(
        "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>"));
    EXPECT_TRUE(alertas.join('\n').contains(
        "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>"));
}

TEST(AlertasTest, FormatoDoAlertaETamanhos) {
    TNFe nfe = doNFeSimplesNacional();
    nfe.Ide.natOp.clear();
    nfe.Emit.xFant = QString(61, QLatin1Char('X'));
    QStringList alertas;
    // With markers, FormatoAlerta is filled with the field id, tag, description and message. An
    // empty required natOp is still written as an empty element, and the 61-character xFant is
    // reported with its value in brackets.
    const std::string xml = doGerar(
        nfe, &alertas, [](TNFeXmlWriterOptions& o) { o.FormatoAlerta = "%ID%|%TAG%|%DESCRICAO%|%MSG%"; });

    EXPECT_TRUE(Contem(xml, "<natOp></natOp>"));
    EXPECT_TRUE(alertas.contains("B04|natOp|Descrição da natureza da operação|Nenhum valor informado"));
    EXPECT_TRUE(
        alertas.contains(QStringLiteral("C04|xFant|Nome fantasia|Tamanho maior que o máximo permitido [") +
                         QString(61, QLatin1Char('X')) + "]"));
}

TEST(AlertasTest, FormatoPadraoComNivelEQuantidades) {
    TNFe nfe = doNFeSimplesNacional();
    nfe.Ide.natOp.clear();
    // Eleven autXML entries are one more than the limit of ten that the alert quotes.
    for (int i = 0; i < 11; ++i) {
        nfe.autXML.push_back({QStringLiteral("12345678000195")});
    }
    QStringList alertas;
    // A format with none of the markers falls back to the default layout: element path, id/tag,
    // description in parentheses, then the message ending with a period.
    doGerar(nfe, &alertas, [](TNFeXmlWriterOptions& o) { o.FormatoAlerta = "sem marcadores"; });

    // Exactly two alerts are expected: the empty natOp first, then the autXML count.
    ASSERT_EQ(alertas.size(), 2);
    EXPECT_EQ(
        alertas[0].toStdString(),
        "TAG:<NFe><infNFe><ide> ID:B04/natOp(Descrição da natureza da operação) - Nenhum valor informado.");
    EXPECT_TRUE(alertas[1].contains("máximo permitido (10) [11]"));
}

TEST(AlertasTest, GtinInvalidoViraAlerta) {
    TNFe nfe = doNFeSimplesNacional();
    // A GTIN the writer refuses is still written unchanged. The single alert names I03/cEAN and
    // quotes the value in brackets.
    nfe.Det[0].Prod.cEAN = QStringLiteral("7891000315508");
    QStringList alertas;
    const std::string xml = doGerar(nfe, &alertas);
    EXPECT_EQ(doConteudo(xml, "cEAN"), "7891000315508");
    ASSERT_EQ(alertas.size(), 1);
    EXPECT_TRUE(alertas[0].contains("ID:I03/cEAN") && alertas[0].contains("[7891000315508]"));
}

TEST(AlertasTest, MensagemVaziaNaoEntra) {
    TNFeXmlWriterOptions opcoes;
    QStringList alertas;
    // The writer object appends to the list it is given. A call with an empty message adds
    // nothing, so only the second call counts.
    escritornfe::TEscritorXml escritor(opcoes, alertas);
    escritor.Alerta("X01", "tag", "descrição", QString());
    escritor.Alerta("X01", "tag", "descrição", "mensagem");
    EXPECT_EQ(alertas.size(), 1);
}

TEST(EstruturaTest, AssinaturaConformeAOpcao) {
    TNFe nfe = doNFeSimplesNacional();
    // com turns a signature mode into an option setter for doGerar.
    auto com = [](TMotorTagAssinatura t) {
        return [t](TNFeXmlWriterOptions& o) { o.GerarTagAssinatura = t; };
    };
    // An unsigned document gets no Signature under taSomenteSeAssinada, but gets a placeholder
    // under taSomenteParaNaoAssinada.
    EXPECT_FALSE(Contem(doGerar(nfe, nullptr, com(TMotorTagAssinatura::taSomenteSeAssinada)), "<Signature"));
    EXPECT_TRUE(
        Contem(doGerar(nfe, nullptr, com(TMotorTagAssinatura::taSomenteParaNaoAssinada)), "<Signature"));

    // Once signed, the block follows </infNFe> and its Reference points at the generated Id.
    // taNunca leaves it out even then.
    doPreencherAssinaturaFicticia(nfe);
    const std::string xml = doGerar(nfe, nullptr, com(TMotorTagAssinatura::taSomenteSeAssinada));
    EXPECT_TRUE(Contem(xml, "<Reference URI=\"#" + nfe.infNFe.ID.toStdString() + "\">"));
    EXPECT_TRUE(Contem(xml, "</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
    EXPECT_FALSE(Contem(doGerar(nfe, nullptr, com(TMotorTagAssinatura::taNunca)), "<Signature"));
}

TEST(EstruturaTest, ProtocoloGeraNfeProcValido) {
    TNFe nfe = doNFeIPI();
    doPreencherAssinaturaFicticia(nfe);
    nfe.procNFe.tpAmb = TMotorTipoAmbiente::taHomologacao;
    nfe.procNFe.verAplic = QStringLiteral("SP_NFE_PL009_V4");
    nfe.procNFe.chNFe = QStringLiteral("35251111222333000181550010000010031304050602");
    nfe.procNFe.dhRecbto = QDateTime(QDate(2025, 11, 10), QTime(10, 31, 5), Qt::OffsetFromUTC, -3 * 3600);
    nfe.procNFe.nProt = QStringLiteral("135250000123456");
    nfe.procNFe.digVal = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhM=");
    nfe.procNFe.cStat = 100;
    nfe.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
    const std::string xml = doGerar(nfe);

    // rfind at position 0 works as a starts-with check. With procNFe filled, the output opens with
    // the nfeProc wrapper, the NFe comes next, and protNFe follows </NFe>.
    EXPECT_EQ(
        xml.rfind("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe xmlns=", 0),
        0u);
    EXPECT_TRUE(Contem(xml,
                       "</NFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4"
                       "</verAplic><chNFe>35251111222333000181550010000010031304050602</chNFe><dhRecbto>"
                       "2025-11-10T10:31:05-03:00</dhRecbto><nProt>135250000123456</nProt>"));
    // doErrosSchemaNFe returns an empty string when the whole wrapper passes the schema.
    EXPECT_EQ(doErrosSchemaNFe(QByteArray::fromStdString(xml)).toStdString(), "");
}

TEST(EstruturaTest, HashCSRTComOsDadosDasConfiguracoes) {
    TNFe nfe = doNFeSimplesNacional();
    // An IdCSRT without the CSRT token yields no hash element.
    std::string xml = doGerar(nfe, nullptr, [](TNFeXmlWriterOptions& o) { o.IdCSRT = 1; });
    EXPECT_FALSE(Contem(xml, "<hashCSRT>")); // identifier without token

    xml = doGerar(nfe, nullptr, [](TNFeXmlWriterOptions& o) {
        o.IdCSRT = 1;
        o.CSRT = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    });
    // With both set, idCSRT is padded to two digits and hashCSRT follows fone at the end of
    // infRespTec. The same hash is also stored in the tree.
    EXPECT_TRUE(Contem(xml, "<fone>1140041234</fone><idCSRT>01</idCSRT><hashCSRT>1DVyezBX5NZhEIkMd5rB/vg2aTM="
                            "</hashCSRT></infRespTec>"));
    EXPECT_EQ(nfe.infRespTec.hashCSRT.toStdString(), "1DVyezBX5NZhEIkMd5rB/vg2aTM=");
}

TEST(EstruturaTest, IdentarSoAcrescentaQuebrasEntreElementos) {
    TNFe nfe = doNFeRegimeNormalST();
    const QString plano = QString::fromStdString(doGerar(nfe));
    QString identado =
        QString::fromStdString(doGerar(nfe, nullptr, [](TNFeXmlWriterOptions& o) { o.IdentarXML = true; }));
    // Indentation adds more than 100 line breaks. Removing each break with its following spaces
    // must restore the plain output, so here indentation adds only whitespace between elements.
    EXPECT_GT(identado.count('\n'), 100);
    identado.remove(QRegularExpression(QStringLiteral("\n *")));
    EXPECT_EQ(identado, plano);
}

TEST(EstruturaTest, SomenteValidarNaoConstroiMasAlerta) {
    TNFe nfe = doNFeSimplesNacional();
    nfe.Ide.natOp.clear();
    QStringList alertas;
    // SomenteValidar returns no text but still runs the checks, so the empty natOp gives its one
    // alert.
    const std::string xml = doGerar(nfe, &alertas, [](TNFeXmlWriterOptions& o) { o.SomenteValidar = true; });
    EXPECT_EQ(xml, "");
    EXPECT_EQ(alertas.size(), 1);
}

} // namespace

namespace {

// The writer renders decimals into its buffer; the text must be the engine's
// decimal rendering exactly.
TEST(FormatoCampoTest, DecimalDoEscritorIgualAoDoMotor) {
    // The edge values include halves at the last place (1.005, 2.675, 9.995), negative zero, a
    // tiny value, a large one, and a value with many integer digits.
    std::vector<double> valores = {0,     -0.0,   0.125, 1.005,  2.675,       -2.675, 0.005, -0.004,
                                   9.995, 99.999, 1e15,  123.45, 1234567.891, 1e-7,   0.5,   999999999.995};
    // A fixed seed with a linear congruential step makes the 2000 extra values the same on every
    // run, and unsigned arithmetic wraps modulo 2^32. Each value is up to seven digits divided by
    // a power of ten from 0 to 8.
    std::uint32_t semente = 12345;
    for (int i = 0; i < 2000; ++i) {
        semente = semente * 1103515245u + 12345u;
        valores.push_back(static_cast<double>(semente % 10000000) / std::pow(10.0, semente % 9));
    }
    for (const double valor : valores) {
        // Every value is checked at five precisions, with suppression both on and off: ten
        // comparisons per value.
        for (const int casas : {0, 2, 3, 4, 10}) {
            for (const bool suprimir : {false, true}) {
                // The buffer has kTamanhoDecimalAscii bytes, and the text is taken from the
                // returned count, not from a terminator.
                char texto[kTamanhoDecimalAscii];
                const int n = doFormatarDecimalAscii(valor, casas, suprimir, texto);
                EXPECT_EQ(std::string(texto, static_cast<std::size_t>(n)),
                          doFormatarDecimalNFe(valor, casas, suprimir).toStdString())
                    << valor << " " << casas << " " << suprimir;
            }
        }
    }
}

} // namespace
