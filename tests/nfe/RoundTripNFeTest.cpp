/*
 * Checks that reading an NF-e with TNFeXmlReader and writing it again with TNFeXmlWriter gives
 * back the same text. Golden files, a document in another program's style, signed copies and
 * nfeProc wrappers go through regravar, whose writer options keep text as it was read. The reader
 * keeps in the tree what identical output needs: the decimal places read, the UTC offset, escaped
 * text and the signature. The last test builds documents in code, each with one optional group
 * filled, then writes, reads and writes again, so any field the reader misses shows up as a
 * difference between the two texts.
 */
#include "nfe/Configuracao/ConfiguracoesNFe.h"
#include "nfe/Modelo/ConversaoNFe.h"
#include "nfe/Modelo/NFe.h"
#include "nfe/NotasFiscais.h"
#include "nfe/Xml/NFeXmlReader.h"
#include "nfe/Xml/NFeXmlWriter.h"
#include "nfe/apoio/ApoioNFe.h"
#include "nfe/apoio/DocumentosNFeTeste.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Default namespace of the nfeProc wrapper that comProtocolo builds.
const QString kNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// Loads a golden document from doPastaGoldenNFe as UTF-8, trims it and drops any XML declaration,
// because the writer's output has none. A file that cannot be opened records a failure and yields
// an empty string, which callers check.
QString golden(const QString& aCaso) {
    QFile f(QDir(doPastaGoldenNFe()).filePath(aCaso + QStringLiteral(".xml")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    QString texto = QString::fromUtf8(f.readAll()).trimmed();
    if (texto.startsWith(QStringLiteral("<?xml"))) {
        // Skips past the first "?>", so only the declaration is removed.
        texto = texto.mid(texto.indexOf(QStringLiteral("?>")) + 2);
    }
    return texto;
}

// The document without its signature block (the golden files are signed with fixed values).
QString semAssinatura(const QString& aNFe) {
    // Cuts from the first "<Signature" to the end of the first "</Signature>" after it. A document
    // without a signature is returned unchanged.
    const qsizetype inicio = aNFe.indexOf(QStringLiteral("<Signature"));
    if (inicio < 0) {
        return aNFe;
    }
    const QString fim = QStringLiteral("</Signature>");
    return aNFe.left(inicio) + aNFe.mid(aNFe.indexOf(fim, inicio) + fim.size());
}

// Read, then written again with the options that keep the text as read.
QString regravar(const QString& aXml, QStringList* aAlertas = nullptr) {
    // The reader fills a fresh tree. The writer options then keep accents, spaces and "\n" line
    // breaks, and write a signature only when the read document had one, so unsigned golden files
    // get no placeholder.
    TNFe nfe;
    TNFeXmlReader(nfe).LerXml(aXml);
    TNFeXmlWriter escritor(nfe);
    escritor.Opcoes.RetirarAcentos = false;
    escritor.Opcoes.RetirarEspacos = false;
    escritor.Opcoes.QuebraLinha = QStringLiteral("\n");
    escritor.Opcoes.GerarTagAssinatura = TMotorTagAssinatura::taSomenteSeAssinada;
    const QString xml = escritor.GerarXml();
    if (aAlertas) {
        *aAlertas = escritor.ListaDeAlertas();
    }
    return xml;
}

QString chaveDe(const QString& aNFe) {
    // The Id must be "NFe" followed by exactly 44 digits. Without a match the failure is recorded
    // and an empty capture is returned.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(aNFe);
    EXPECT_TRUE(m.hasMatch());
    return m.captured(1);
}

// A fixed signature block whose Reference URI names the given key; the digest, signature and
// certificate texts never change.
QString blocoAssinatura(const QString& aChave) {
    return QStringLiteral(
               "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
               "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
               "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference "
               "URI=\"#NFe%1\"><Transforms>"
               "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/><Transform "
               "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
               "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
               "<DigestValue>3q2+7wAAAAAAAAAAAAAAAAAAAAA=</DigestValue></Reference></SignedInfo>"
               "<SignatureValue>YXNzaW5hdHVyYSBSU0EtU0hBMSBkZSB0ZXN0ZSBkbyBvdXRybyBlbWlzc29yLCAyMDI1</"
               "SignatureValue>"
               "<KeyInfo><X509Data><X509Certificate>"
               "Y2VydGlmaWNhZG8gWC41MDkgZGUgdGVzdGUgZG8gb3V0cm8gZW1pc3Nvcg==</"
               "X509Certificate>"
               "</X509Data></KeyInfo></Signature>")
        .arg(aChave);
}

// Any existing signature is removed first, then the block is inserted before the last </NFe>, so
// it follows </infNFe>. The key comes from the input, whose Id lies outside the signature.
QString assinar(const QString& aNFe) {
    QString assinado = semAssinatura(aNFe);
    assinado.insert(assinado.lastIndexOf(QStringLiteral("</NFe>")), blocoAssinatura(chaveDe(aNFe)));
    return assinado;
}

// Wraps a document in nfeProc and appends a protNFe with fixed authorization values and the given
// chNFe. A note loaded from it therefore has cStat 100.
QString comProtocolo(const QString& aNFe, const QString& aChave) {
    return QStringLiteral("<nfeProc xmlns=\"%1\" versao=\"4.00\">").arg(kNamespace) + aNFe +
           QStringLiteral(
               "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SVRS202511181024</verAplic>"
               "<chNFe>%1</chNFe><dhRecbto>2025-11-20T10:31:12-04:00</dhRecbto>"
               "<nProt>113250000012345</nProt><digVal>3q2+7wAAAAAAAAAAAAAAAAAAAAA=</digVal>"
               "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>"
               "</nfeProc>")
               .arg(aChave);
}

// An NF-e as another issuer's program writes it: a unit value with one decimal
// place, an optional zero that is present, a state at "-04:00", accents,
// escaped ampersands, a percentage with two places where this writer would use
// four; already signed.
const QString kChaveOutroEmissor = QStringLiteral("13251104455667000130550010000004211987654320");

// The two-argument arg fills %1 and %2 in a single pass, so text put in for one marker is never
// read as another.
QString nfeOutroEmissor() {
    return QStringLiteral(
               "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" versao=\"4.00\"><ide>"
               "<cUF>13</cUF><cNF>98765432</cNF><natOp>Venda de mercadoria adquirida</natOp><mod>55</mod>"
               "<serie>1</serie><nNF>421</nNF><dhEmi>2025-11-20T10:30:00-04:00</dhEmi>"
               "<dhSaiEnt>2025-11-20T11:00:00-04:00</dhSaiEnt><tpNF>1</tpNF><idDest>1</idDest>"
               "<cMunFG>1302603</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>2</tpAmb>"
               "<finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><indIntermed>0</indIntermed>"
               "<procEmi>0</procEmi><verProc>OutroEmissor "
               "2.1</verProc></ide><emit><CNPJ>04455667000130</CNPJ>"
               "<xNome>Mercearia Águia &amp; Filhos Ltda</xNome><xFant>Águia</xFant><enderEmit>"
               "<xLgr>Avenida Eduardo "
               "Ribeiro</xLgr><nro>520</nro><xBairro>Centro</xBairro><cMun>1302603</cMun>"
               "<xMun>Manaus</xMun><UF>AM</UF><CEP>69010001</CEP><cPais>1058</cPais><xPais>Brasil</xPais>"
               "<fone>9232345678</fone></enderEmit><IE>041234567</IE><CRT>3</CRT></emit><dest>"
               "<CPF>52998224725</CPF><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR "
               "FISCAL</xNome>"
               "<enderDest><xLgr>Rua Dez de Julho</xLgr><nro>15</nro><xCpl>Apto "
               "3</xCpl><xBairro>Centro</xBairro>"
               "<cMun>1302603</cMun><xMun>Manaus</xMun><UF>AM</UF><CEP>69010060</CEP><cPais>1058</cPais>"
               "<xPais>Brasil</xPais></enderDest><indIEDest>9</indIEDest><email>joao@example.com</email></"
               "dest>"
               "<det nItem=\"1\"><prod><cProd>0042</cProd><cEAN>SEM GTIN</cEAN>"
               "<xProd>Café torrado &amp; moído 500 "
               "g</xProd><NCM>09012100</NCM><CFOP>5102</CFOP><uCom>UN</uCom>"
               "<qCom>2.0000</qCom><vUnCom>12.5</vUnCom><vProd>25.00</vProd><cEANTrib>SEM GTIN</cEANTrib>"
               "<uTrib>UN</uTrib><qTrib>2.0000</qTrib><vUnTrib>12.5</vUnTrib><indTot>1</"
               "indTot>"
               "</prod><imposto><vTotTrib>7.85</vTotTrib><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</"
               "modBC>"
               "<vBC>25.00</vBC><pICMS>20.00</pICMS><vICMS>5.00</vICMS></ICMS00></"
               "ICMS><PIS><PISAliq><CST>01</CST>"
               "<vBC>25.00</vBC><pPIS>1.65</pPIS><vPIS>0.41</vPIS></PISAliq></"
               "PIS><COFINS><COFINSAliq><CST>01</CST>"
               "<vBC>25.00</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>1.90</vCOFINS></COFINSAliq></COFINS></"
               "imposto></det>"
               "<total><ICMSTot><vBC>25.00</vBC><vICMS>5.00</vICMS><vICMSDeson>0.00</"
               "vICMSDeson><vFCPUFDest>0.00</vFCPUFDest><vFCP>0.00</"
               "vFCP>"
               "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet>"
               "<vProd>25.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII>"
               "<vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>0.41</vPIS><vCOFINS>1.90</vCOFINS>"
               "<vOutro>0.00</vOutro><vNF>25.00</vNF><vTotTrib>7.85</vTotTrib></ICMSTot></total><transp>"
               "<modFrete>9</modFrete></transp><pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>30.00</"
               "vPag>"
               "</detPag><vTroco>5.00</vTroco></pag><infAdic>"
               "<infCpl>Observação: entregar às 10h &amp; conferir o pedido nº "
               "77</infCpl></infAdic><infRespTec>"
               "<CNPJ>04455667000130</CNPJ><xContato>Setor Fiscal</xContato><email>fiscal@example.com</email>"
               "<fone>9232345678</fone></infRespTec></infNFe>%2</NFe>")
        .arg(kChaveOutroEmissor, blocoAssinatura(kChaveOutroEmissor));
}

// Golden file names, each read as the name plus ".xml".
const char* const kCasosGolden[] = {"simples-nacional", "normal-st",   "ipi",       "difal",
                                    "devolucao",        "combustivel", "st-retido", "cem-itens"};

} // namespace

// Each golden document must come back character for character and raise no alert.
TEST(RoundTripNFe, CadaGoldenVoltaIgual) {
    for (const char* caso : kCasosGolden) {
        const QString original = golden(QString::fromLatin1(caso));
        ASSERT_FALSE(original.isEmpty()) << caso;
        QStringList alertas;
        EXPECT_EQ(regravar(original, &alertas), original) << caso;
        EXPECT_TRUE(alertas.isEmpty()) << caso << ": " << alertas.join('\n').toStdString();
    }
}

TEST(RoundTripNFe, AssinadaGuardaOBlocoDeAssinatura) {
    // A golden document with the fixed block added must be rewritten identically, and everything
    // from "<Signature" to the end must match the input.
    const QString assinado = assinar(golden(QStringLiteral("normal-st")));
    const QString regravado = regravar(assinado);
    EXPECT_EQ(regravado, assinado);
    const qsizetype inicio = regravado.indexOf(QStringLiteral("<Signature"));
    ASSERT_GE(inicio, 0);
    EXPECT_EQ(regravado.mid(inicio), assinado.mid(assinado.indexOf(QStringLiteral("<Signature"))));

    // With its protocol the whole nfeProc comes back, signature included.
    const QString processado = comProtocolo(assinado, chaveDe(assinado));
    EXPECT_EQ(regravar(processado), processado);
}

TEST(RoundTripNFe, DocumentoDeOutroEmissorVoltaIdentico) {
    const QString original = nfeOutroEmissor();
    // The sample must pass the schema first, so the round trip is checked against a valid
    // document.
    EXPECT_EQ(doErrosSchemaNFe(original.toUtf8()).toStdString(), std::string());
    TNFe nfe;
    TNFeXmlReader(nfe).LerXml(original);
    // What makes it come back identical is kept in the tree.
    const TProd& prod = nfe.Det.at(0).Prod;
    // casasLidas 1 for "12.5" keeps the single place that the default precision would widen.
    // vFCPUFDest keeps "0.00" as an optional zero that is present, and pICMS keeps its two places.
    EXPECT_DOUBLE_EQ(prod.vUnCom, 12.5);
    EXPECT_EQ(prod.vUnCom.casasLidas, 1);
    EXPECT_EQ(nfe.Total.ICMSTot.vFCPUFDest.casasLidas, 2);
    EXPECT_DOUBLE_EQ(nfe.Total.ICMSTot.vFCPUFDest, 0);
    EXPECT_EQ(nfe.Det.at(0).Imposto.ICMS.pICMS.casasLidas, 2);
    // The -04:00 offset and the local time 10:30 stay as read instead of being converted.
    EXPECT_EQ(nfe.Ide.dEmi.offsetFromUtc(), -4 * 3600);
    EXPECT_EQ(nfe.Ide.dEmi.time(), QTime(10, 30, 0));
    // The tree holds unescaped text with its accents; the writer escapes & again on output.
    EXPECT_EQ(nfe.Emit.xNome, QStringLiteral("Mercearia Águia & Filhos Ltda"));
    EXPECT_EQ(prod.xProd, QStringLiteral("Café torrado & moído 500 g"));
    // The signature read from the text is kept in the tree, Reference URI included.
    EXPECT_EQ(nfe.signature.URI, QStringLiteral("#NFe") + kChaveOutroEmissor);

    QStringList alertas;
    EXPECT_EQ(regravar(original, &alertas), original);
    EXPECT_TRUE(alertas.isEmpty()) << alertas.join('\n').toStdString();
}

// The payment code is kept as read: a code this program does not name (newer than it, or
// one it never lists) comes back the same, never as "01"; the writer takes any two digits.
TEST(RoundTripNFe, FormaDePagamentoVoltaComoFoiLida) {
    const QString original = nfeOutroEmissor();
    ASSERT_TRUE(original.contains(QStringLiteral("<tPag>01</tPag>")));
    for (const char* codigo : {"98", "23", "90"}) {
        QString outro = original;
        // Each code replaces the sample's "01", and the result must still pass the schema before
        // the round trip.
        outro.replace(QStringLiteral("<tPag>01</tPag>"),
                      QStringLiteral("<tPag>%1</tPag>").arg(QLatin1String(codigo)));
        EXPECT_EQ(doErrosSchemaNFe(outro.toUtf8()).toStdString(), std::string()) << codigo;
        TNFe nfe;
        ASSERT_NO_THROW(TNFeXmlReader(nfe).LerXml(outro)) << codigo;
        // tPag holds the code text itself, so an unnamed code survives reading.
        EXPECT_EQ(nfe.pag.at(0).tPag, QLatin1String(codigo));
        QStringList alertas;
        EXPECT_EQ(regravar(outro, &alertas), outro) << codigo;
        EXPECT_TRUE(alertas.isEmpty()) << alertas.join('\n').toStdString();
    }

    // What the schema refuses is an alert of the writer.
    for (const char* codigo : {"ab", "123", ""}) {
        TNFe nfe;
        TNFeXmlReader(nfe).LerXml(original);
        // Letters, three digits and an empty code are set directly in the tree, bypassing the
        // reader. Generation then raises an alert that names tPag.
        nfe.pag.at(0).tPag = QLatin1String(codigo);
        TNFeXmlWriter escritor(nfe);
        escritor.GerarXml();
        EXPECT_TRUE(escritor.ListaDeAlertas().join('\n').contains(QStringLiteral("tPag"))) << codigo;
    }
}

TEST(RoundTripNFe, LoadFromStringDeDoisNfeProcDaDuasNotas) {
    const QString primeira = golden(QStringLiteral("simples-nacional"));
    const QString segunda = golden(QStringLiteral("ipi"));
    // Two golden documents, each wrapped with its own key.
    const QString procPrimeira = comProtocolo(primeira, chaveDe(primeira));
    const QString procSegunda = comProtocolo(segunda, chaveDe(segunda));
    TConfiguracoesNFe configuracoes;
    TNotasFiscais notas(configuracoes);
    // One declaration and CRLF between the nfeProc elements are accepted, and the text splits into
    // two notes in input order.
    ASSERT_TRUE(notas.LoadFromString(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") +
                                         procPrimeira + QStringLiteral("\r\n") + procSegunda,
                                     true));
    ASSERT_EQ(notas.Count(), 2);
    // Each note's protocol keeps the key of the document it wraps.
    EXPECT_EQ(notas[0].NFe.procNFe.chNFe, chaveDe(primeira));
    EXPECT_EQ(notas[1].NFe.procNFe.chNFe, chaveDe(segunda));
    EXPECT_EQ(notas[0].cStat(), 100);
    // Regenerated from what was read, each is the document it came from.
    EXPECT_EQ(notas[0].XMLOriginal(), procPrimeira);
    EXPECT_EQ(notas[1].XMLOriginal(), procSegunda);
}

namespace {

// A CNPJ, a CPF and a 44-digit access key, reused to fill fields in the cases below.
const QString kCNPJ = QStringLiteral("11222333000181");
const QString kCPF = QStringLiteral("52998224725");
const QString kChave = QStringLiteral("35251111222333000181550010000010011203040501");

// Every decimal of the item's ICMS filled with a different value, so each
// group writes all the fields it has.
void preencherIcms(TICMS& c) {
    // Values start at 1.0 and grow by 1.25 in list order (1.0, 2.25, 3.5, ...), so no two fields
    // share a value, none is zero, and each is a multiple of 0.25, exact in binary.
    double valor = 1.0;
    for (TDecimalNFe* d : {&c.pRedBC,
                           &c.vBC,
                           &c.pICMS,
                           &c.vICMS,
                           &c.vBCFCP,
                           &c.pFCP,
                           &c.vFCP,
                           &c.pMVAST,
                           &c.pRedBCST,
                           &c.vBCST,
                           &c.pICMSST,
                           &c.vICMSST,
                           &c.vBCFCPST,
                           &c.pFCPST,
                           &c.vFCPST,
                           &c.vICMSDeson,
                           &c.vICMSSTDeson,
                           &c.qBCMono,
                           &c.adRemICMS,
                           &c.vICMSMono,
                           &c.qBCMonoReten,
                           &c.adRemICMSReten,
                           &c.vICMSMonoReten,
                           &c.pRedAdRem,
                           &c.vICMSMonoOp,
                           &c.vICMSMonoDif,
                           &c.qBCMonoDif,
                           &c.adRemICMSDif,
                           &c.qBCMonoRet,
                           &c.adRemICMSRet,
                           &c.vICMSMonoRet,
                           &c.vICMSOp,
                           &c.pDif,
                           &c.vICMSDif,
                           &c.pFCPDif,
                           &c.vFCPDif,
                           &c.vFCPEfet,
                           &c.vBCSTRet,
                           &c.pST,
                           &c.vICMSSubstituto,
                           &c.vICMSSTRet,
                           &c.vBCFCPSTRet,
                           &c.pFCPSTRet,
                           &c.vFCPSTRet,
                           &c.pRedBCEfet,
                           &c.vBCEfet,
                           &c.pICMSEfet,
                           &c.vICMSEfet,
                           &c.vBCSTDest,
                           &c.vICMSSTDest,
                           &c.pBCOp,
                           &c.pCredSN,
                           &c.vCredICMSSN}) {
        *d = valor;
        valor += 1.25;
    }
    // Non-default codes and texts, so groups that carry the base modes, benefit code, relief
    // reasons, UFST or origin write them as well.
    c.modBC = TpcnDeterminacaoBaseIcms::dbiPauta;
    c.modBCST = TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
    c.cBenefRBC = QStringLiteral("SP850001");
    c.motDesICMS = QStringLiteral("9");
    c.indDeduzDeson = QStringLiteral("1");
    c.motDesICMSST = QStringLiteral("9");
    c.motRedAdRem = QStringLiteral("1");
    c.UFST = QStringLiteral("RJ");
    c.orig = TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta;
}

// An IBS/CBS group with every optional subgroup filled; vIBS 0.14 is vIBSUF 0.09 plus vIBSMun
// 0.05.
TgIBSCBS grupoIbsCbs() {
    TgIBSCBS g;
    g.vBC = 100;
    g.gIBSUF.pIBSUF = 0.1;
    g.gIBSUF.gDif = TgDif{10, 0.01};
    g.gIBSUF.gRed = TgRed{20, 0.08};
    g.gIBSUF.vIBSUF = 0.09;
    g.gIBSMun.pIBSMun = 0.05;
    g.gIBSMun.gDevTrib = TgDevTrib{0.02};
    g.gIBSMun.vIBSMun = 0.05;
    g.vIBS = 0.14;
    g.gCBS.pCBS = 0.9;
    g.gCBS.vCBS = 0.9;
    g.gTribRegular =
        TgTribRegular{QStringLiteral("000"), QStringLiteral("000001"), 0.1, 0.1, 0.05, 0.05, 0.9, 0.9};
    return g;
}

// One round-trip case: nome labels failures, marca is the text the first write must contain, and
// preparar changes the base document.
struct TCasoGrupo {
    const char* nome;
    const char* marca; // what must be in the generated XML for the case to mean anything
    std::function<void(TNFe&)> preparar;
};

} // namespace

// A document built in code with one optional part filled, written, read and
// written again: the two texts are equal only if the reader took every field
// the writer wrote.
TEST(RoundTripNFe, CadaGrupoOpcionalVoltaIgual) {
    // Named cases, one group or set of groups each; the ICMS cases are appended after the list.
    std::vector<TCasoGrupo> casos = {
        {"NFref", "<refECF>",
         [](TNFe& n) {
             // Five references, one for each kind the NFref fields offer. The marker belongs to
             // the last one.
             n.Ide.NFref.resize(5);
             n.Ide.NFref[0].refNFe = kChave;
             n.Ide.NFref[1].refNF = {35, QStringLiteral("2510"), kCNPJ, 1, 1, 10};
             n.Ide.NFref[2].refNFP = {
                 35, QStringLiteral("2510"), kCPF, QStringLiteral("ISENTO"), QStringLiteral("04"), 0, 5};
             n.Ide.NFref[3].refCTe = kChave;
             n.Ide.NFref[4].refECF = {QStringLiteral("2D"), QStringLiteral("001"), QStringLiteral("000123")};
         }},
        {"ide da reforma", "<gPagAntecipado>",
         [](TNFe& n) {
             n.Ide.cMunFGIBS = 3550308;
             n.Ide.finNFe = TpcnFinalidadeNFe::fnDebito;
             n.Ide.tpNFDebito = QStringLiteral("01");
             n.Ide.dPrevEntrega = QDate(2025, 11, 25);
             n.Ide.gCompraGov = TgCompraGov{QStringLiteral("1"), 10, QStringLiteral("1")};
             // The same key appears twice, so a repeated reference must survive as two entries.
             n.Ide.gPagAntecipado.refNFe = {kChave, kChave};
         }},
        {"contingência", "<xJust>",
         [](TNFe& n) {
             // A contingency time with its own offset and a justification with accents.
             n.Ide.dhCont = QDateTime(QDate(2025, 11, 10), QTime(9, 0), Qt::OffsetFromUTC, -3 * 3600);
             n.Ide.xJust = QStringLiteral("Falha de comunicação com a SEFAZ autorizadora");
         }},
        {"avulsa, retirada, entrega, autXML", "<autXML>",
         [](TNFe& n) {
             // Every field of the separate issuing-office group is filled, including both dates
             // and a value with one decimal place.
             n.Avulsa = {kCNPJ,
                         QStringLiteral("SEFAZ SP"),
                         QStringLiteral("12345"),
                         QStringLiteral("FULANO"),
                         QStringLiteral("1133334444"),
                         QStringLiteral("SP"),
                         QStringLiteral("999"),
                         QDate(2025, 11, 10),
                         12.5,
                         QStringLiteral("POSTO FISCAL"),
                         QDate(2025, 11, 10)};
             n.Retirada = {kCNPJ,
                           QStringLiteral("DEPOSITO"),
                           QStringLiteral("RUA A"),
                           QStringLiteral("10"),
                           QStringLiteral("GALPAO 2"),
                           QStringLiteral("CENTRO"),
                           3550308,
                           QStringLiteral("SAO PAULO"),
                           QStringLiteral("SP"),
                           1310100,
                           1058,
                           QStringLiteral("BRASIL"),
                           QStringLiteral("1133334444"),
                           QStringLiteral("deposito@example.com"),
                           QStringLiteral("110042490114")};
             // Entrega starts as a copy of Retirada, then takes the CPF and an empty IE, so the
             // CPF form is written too.
             n.Entrega = n.Retirada;
             n.Entrega.CNPJCPF = kCPF;
             n.Entrega.IE.clear();
             n.autXML = {{kCNPJ}, {kCPF}};
         }},
        {"importação", "<adi>",
         [](TNFe& n) {
             TDICollectionItem di;
             di.nDI = QStringLiteral("2512345678");
             di.dDI = QDate(2025, 10, 1);
             di.xLocDesemb = QStringLiteral("SANTOS");
             di.UFDesemb = QStringLiteral("SP");
             di.dDesemb = QDate(2025, 10, 5);
             di.tpViaTransp = QStringLiteral("1");
             di.vAFRMM = 15.5;
             di.tpIntermedio = QStringLiteral("2");
             di.CNPJ = kCNPJ;
             di.UFTerceiro = QStringLiteral("RJ");
             di.cExportador = QStringLiteral("EXP-99");
             // The second addition has a zero value and an empty text, so optional empty fields
             // are covered.
             di.adi = {{1, 1, QStringLiteral("FAB-1"), 2.5, QStringLiteral("20250001")},
                       {2, 2, QStringLiteral("FAB-2"), 0, QString()}};
             n.Det[0].Prod.DI = {di};
             n.Det[0].Imposto.II = {100, 10, 20, 5};
         }},
        {"exportação, rastro, NVE, gCred", "<rastro>",
         [](TNFe& n) {
             TProd& p = n.Det[0].Prod;
             // Two NVE codes and a credit group with decimals; p.vFrete through p.vOutro fill the
             // item's optional values.
             p.NVE = {QStringLiteral("AA0001"), QStringLiteral("AB0002")};
             p.CEST = QStringLiteral("2400300");
             p.indEscala = QStringLiteral("S");
             p.cBenef = QStringLiteral("SP850001");
             p.gCred = {{QStringLiteral("SP000001"), 1.5, 3.75}};
             p.EXTIPI = QStringLiteral("01");
             p.vFrete = 10;
             p.vSeg = 2;
             p.vDesc = 5;
             p.vOutro = 1;
             p.xPed = QStringLiteral("PED-77");
             p.nItemPed = QStringLiteral("3");
             p.nFCI = QStringLiteral("12345678-1234-1234-1234-123456789012");
             p.detExport = {{QStringLiteral("20250001"), {QStringLiteral("123456789012"), kChave, 4}}};
             p.rastro = {
                 {QStringLiteral("L001"), 2, QDate(2025, 1, 1), QDate(2027, 1, 1), QStringLiteral("AG1")}};
             p.infProdNFF = {QStringLiteral("FISCO1"), QStringLiteral("1")};
             p.infProdEmb = {QStringLiteral("CAIXA"), 12, QStringLiteral("UN")};
         }},
        {"veículo", "<veicProd>",
         [](TNFe& n) {
             TveicProd& v = n.Det[0].Prod.veicProd;
             // The vehicle group is filled positionally, all fields set.
             v = {QStringLiteral("1"),
                  QStringLiteral("9BWZZZ377VT004251"),
                  QStringLiteral("1"),
                  QStringLiteral("BRANCO"),
                  QStringLiteral("120"),
                  QStringLiteral("1600"),
                  QStringLiteral("1100"),
                  QStringLiteral("1150"),
                  QStringLiteral("123"),
                  QStringLiteral("16"),
                  QStringLiteral("MOTOR123"),
                  QStringLiteral("1.50"),
                  QStringLiteral("2.60"),
                  2025,
                  2025,
                  QStringLiteral("S"),
                  6,
                  1,
                  QStringLiteral("N"),
                  QStringLiteral("1"),
                  QStringLiteral("123456"),
                  QStringLiteral("01"),
                  5,
                  QStringLiteral("0")};
         }},
        {"medicamento", "<med>",
         [](TNFe& n) {
             // The middle field is left empty while the others are set.
             n.Det[0].Prod.med = {QStringLiteral("1234567890123"), QString(), 59.9};
         }},
        {"arma", "<arma>",
         [](TNFe& n) {
             n.Det[0].Prod.arma = {{QStringLiteral("0"), QStringLiteral("SER1"), QStringLiteral("CAN1"),
                                    QStringLiteral("PISTOLA CALIBRE 380")}};
         }},
        {"combustível completo", "<origComb>",
         [](TNFe& n) {
             Tcomb& c = n.Det[0].Prod.comb;
             // Every fuel subgroup is set: CIDE, encerrante, origComb and the GLP shares.
             c.cProdANP = 210203001;
             c.descANP = QStringLiteral("GLP");
             c.pGLP = 50;
             c.pGNn = 30;
             c.pGNi = 20;
             c.vPart = 4.5;
             c.CODIF = QStringLiteral("123");
             c.qTemp = 10.5;
             c.UFcons = QStringLiteral("SP");
             c.CIDE = {10, 0.1, 1};
             c.encerrante = {1, 2, 3, 1000.5, 1010.75};
             c.pBio = 12;
             c.origComb = {{QStringLiteral("0"), 35, 100}};
             n.Det[0].Prod.nRECOPI = QString();
         }},
        {"IPI e tributos federais por substituição", "<COFINSST>",
         [](TNFe& n) {
             TImposto& i = n.Det[0].Imposto;
             i.IPI.CNPJProd = kCNPJ;
             i.IPI.cSelo = QStringLiteral("SELO1");
             i.IPI.qSelo = 10;
             i.IPI.cEnq = QStringLiteral("999");
             i.IPI.CST = TpcnCstIpi::ipi50;
             // IPI and PIS have their rate base and rate zeroed and their quantity fields set, so
             // only the quantity form is filled.
             i.IPI.vBC = 0;
             i.IPI.pIPI = 0;
             i.IPI.qUnid = 10;
             i.IPI.vUnid = 1.5;
             i.IPI.vIPI = 15;
             i.PISST = {100, 1.65, 0, 0, 1.65, QStringLiteral("1")};
             i.COFINSST = {0, 0, 10, 0.5, 5, QStringLiteral("0")};
             i.PIS.CST = TpcnCstPis::pis03;
             i.PIS.vBC = 0;
             i.PIS.pPIS = 0;
             i.PIS.qBCProd = 10;
             i.PIS.vAliqProd = 0.2;
             i.PIS.vPIS = 2;
             i.COFINS.CST = TpcnCstCofins::cof99;
         }},
        {"serviço", "<ISSQN>",
         [](TNFe& n) {
             TImposto& i = n.Det[0].Imposto;
             // The ICMS is reset to an empty group for a service item, whose tax is carried by
             // ISSQN.
             i.ICMS = TICMS();
             i.ISSQN = {100,
                        5,
                        5,
                        3550308,
                        QStringLiteral("14.01"),
                        1,
                        2,
                        3,
                        4,
                        0.5,
                        QStringLiteral("1"),
                        QStringLiteral("1401"),
                        3550308,
                        1058,
                        QStringLiteral("PROC1"),
                        QStringLiteral("2")};
             // The ISSQN totals and the retained federal totals are filled with distinct values.
             n.Total.ISSQNtot = {100, 100, 5, 1, 2,   QDate(2025, 11, 10),
                                 1,   2,   3, 4, 0.5, QStringLiteral("6")};
             n.Total.retTrib = {1, 2, 3, 4, 5, 6, 7};
         }},
        {"partilha para o destino", "<ICMSUFDest>",
         [](TNFe& n) {
             // The destination-share group on the item, with matching totals set in ICMSTot.
             n.Det[0].Imposto.ICMSUFDest = {100, 100, 2, 18, 12, 100, 2, 6, 0};
             n.Total.ICMSTot.vFCPUFDest = 2;
             n.Total.ICMSTot.vICMSUFDest = 6;
         }},
        {"IS e IBS/CBS", "<gTribRegular>",
         [](TNFe& n) {
             TImposto& i = n.Det[0].Imposto;
             // IS and IBS/CBS on the item, with their totals in IBSCBSTot and ISTot.
             i.IS = TIS{
                 QStringLiteral("000"), QStringLiteral("000001"), 100, 1, 0.5, QStringLiteral("UN"), 10, 1};
             TIBSCBS t;
             t.CST = QStringLiteral("000");
             t.cClassTrib = QStringLiteral("000001");
             t.indDoacao = QStringLiteral("1");
             t.gIBSCBS = grupoIbsCbs();
             t.gEstornoCred = TgEstornoCred{0.1, 0.2};
             t.gCredPresOper =
                 TgCredPresOper{100, QStringLiteral("01"), TgCredPres{1, 1, 0}, TgCredPres{2, 0, 2}};
             i.IBSCBS = t;
             TIBSCBSTot tot;
             tot.vBCIBSCBS = 100;
             tot.gIBS = TgIBSTot{{0.01, 0, 0.09}, {0, 0.02, 0.05}, 0.14, 1, 0};
             tot.gCBS = TgCBSTot{0, 0, 0.9, 2, 0};
             tot.gMono = TgMonoTot{1, 2, 3, 4, 5, 6};
             tot.gEstornoCred = TgEstornoCred{0.1, 0.2};
             n.Total.IBSCBSTot = tot;
             n.Total.ISTot = TISTot{1};
             n.Total.vNFTot = 1073;
         }},
        {"IBS/CBS monofásico", "<gMonoDif>",
         [](TNFe& n) {
             TIBSCBS t;
             t.CST = QStringLiteral("620");
             t.cClassTrib = QStringLiteral("620001");
             TgIBSCBSMono m;
             // All four monophase subgroups are filled, plus the item totals and the
             // presumed-credit group.
             m.gMonoPadrao = TgMonoPadrao{10, 1, 2, 10, 20};
             m.gMonoReten = TgMonoReten{10, 1, 10, 2, 20};
             m.gMonoRet = TgMonoRet{10, 1, 10, 2, 20};
             m.gMonoDif = TgMonoDif{10, 1, 10, 2};
             m.vTotIBSMonoItem = 11;
             m.vTotCBSMonoItem = 22;
             t.gIBSCBSMono = m;
             t.gCredPresIBSZFM = TgCredPresIBSZFM{QDate(2025, 11, 1), QStringLiteral("1"), 3};
             n.Det[0].Imposto.IBSCBS = t;
         }},
        {"IBS/CBS transferência e ajuste", "<gAjusteCompet>",
         [](TNFe& n) {
             TIBSCBS t;
             t.CST = QStringLiteral("800");
             t.cClassTrib = QStringLiteral("800001");
             t.gTransfCred = TgTransfCred{1, 2};
             n.Det[0].Imposto.IBSCBS = t;
             // The second item gets a copy with the transfer group cleared and the adjustment
             // group set; this is why the loop below makes sure a second item exists.
             TIBSCBS a = t;
             a.gTransfCred.reset();
             a.gAjusteCompet = TgAjusteCompet{QDate(2025, 10, 1), 3, 4};
             n.Det[1].Imposto.IBSCBS = a;
         }},
        {"item: devolução, observações, DF-e referenciado", "<DFeReferenciado>",
         [](TNFe& n) {
             // Item-level extras: return percentage, IPI returned, free text, observations and a
             // referenced DF-e.
             TDetCollectionItem& d = n.Det[0];
             d.pDevol = 100;
             d.vIPIDevol = 12.5;
             d.infAdProd = QStringLiteral("LOTE 42 VALIDADE 2027");
             d.obsItem.obsCont = {QStringLiteral("PEDIDO"), QStringLiteral("77")};
             d.obsItem.obsFisco = {QStringLiteral("REGIME"), QStringLiteral("ESPECIAL")};
             d.vItem = 1072;
             d.DFeReferenciado = {kChave, 2};
         }},
        {"transporte completo", "<lacres>",
         [](TNFe& n) {
             TTransp& t = n.Transp;
             t.modFrete = TpcnModalidadeFrete::mfContaDestinatario;
             // Carrier identified by CPF with one empty field; two trailers, one without its last
             // field.
             t.Transporta = {kCPF,
                             QStringLiteral("JOSE TRANSPORTES"),
                             QString(),
                             QStringLiteral("RUA B, 1"),
                             QStringLiteral("SAO PAULO"),
                             QStringLiteral("SP")};
             t.retTransp = {100, 100, 12, 12, QStringLiteral("5352"), 3550308};
             t.veicTransp = {QStringLiteral("ABC1D23"), QStringLiteral("SP"), QStringLiteral("12345678")};
             t.Reboque = {{QStringLiteral("XYZ9A87"), QStringLiteral("SP"), QString()},
                          {QStringLiteral("QWE4R56"), QStringLiteral("PR"), QStringLiteral("87654321")}};
             TVolCollectionItem vol;
             vol.qVol = 2;
             vol.esp = QStringLiteral("CAIXA");
             vol.marca = QStringLiteral("KARDO");
             vol.nVol = QStringLiteral("1/2");
             vol.pesoL = 10.5;
             vol.pesoB = 11.25;
             vol.Lacres = {{QStringLiteral("L1")}, {QStringLiteral("L2")}};
             // Two identical volumes, each with two seals, so repeated groups are written twice.
             t.Vol = {vol, vol};
         }},
        {"vagão", "<vagao>", [](TNFe& n) { n.Transp.vagao = QStringLiteral("VAG-001"); }},
        {"pagamento com cartão e troco", "<card>",
         [](TNFe& n) {
             // Existing payments are cleared, leaving a card payment with every integration field
             // and an "other" form with a description and a zero value.
             n.pag.clear();
             TpagCollectionItem p;
             p.indPag = TpcnIndicadorPagamento::ipVista;
             // doTPagParaCodigo turns the enum into the code text that tPag holds.
             p.tPag = doTPagParaCodigo(TpcnFormaPagamento::fpCartaoCredito);
             p.vPag = 1100;
             p.dPag = QDate(2025, 11, 10);
             p.CNPJPag = kCNPJ;
             p.UFPag = QStringLiteral("SP");
             p.tpIntegra = TtpIntegra::tiPagIntegrado;
             p.CNPJ = kCNPJ;
             p.tBand = QStringLiteral("01");
             p.cAut = QStringLiteral("AUT123");
             p.CNPJReceb = kCNPJ;
             p.idTermPag = QStringLiteral("TERM1");
             n.pag.push_back(p);
             TpagCollectionItem outro;
             outro.tPag = doTPagParaCodigo(TpcnFormaPagamento::fpOutro);
             outro.xPag = QStringLiteral("PERMUTA");
             outro.vPag = 0;
             n.pag.push_back(outro);
             n.pag.vTroco = 28;
         }},
        {"grupos finais", "<guiaTransito>",
         [](TNFe& n) {
             // Intermediary, fiscal and taxpayer notes, process reference, export, purchase, NFF
             // request and transit guide, all at document level.
             n.infIntermed = {kCNPJ, QStringLiteral("LOJA-1")};
             n.InfAdic.infAdFisco = QStringLiteral("REGIME ESPECIAL 123");
             n.InfAdic.obsCont = {{QStringLiteral("CAMPO1"), QStringLiteral("TEXTO 1")},
                                  {QStringLiteral("CAMPO2"), QStringLiteral("TEXTO 2")}};
             n.InfAdic.obsFisco = {{QStringLiteral("FISCO"), QStringLiteral("OBS")}};
             n.InfAdic.procRef = {{QStringLiteral("PROC-1"), QStringLiteral("0"), QStringLiteral("08")}};
             n.exporta = {QStringLiteral("SP"), QStringLiteral("PORTO DE SANTOS"), QStringLiteral("SANTOS")};
             n.compra = {QStringLiteral("EMP-1"), QStringLiteral("PED-1"), QStringLiteral("CONT-1")};
             n.infSolicNFF = {QStringLiteral("SOLICITACAO")};
             n.agropecuario.guiaTransito = {QStringLiteral("1"), QStringLiteral("SP"), QStringLiteral("A"),
                                            QStringLiteral("123")};
         }},
        {"cana e defensivos", "<defensivo>",
         [](TNFe& n) {
             // Daily supply entries, a deduction and totals of the cane group, plus two pesticide
             // recipes.
             n.cana.safra = QStringLiteral("2025/2026");
             n.cana.ref = QStringLiteral("11/2025");
             n.cana.fordia = {{1, 100}, {2, 150.5}};
             n.cana.qTotMes = 250.5;
             n.cana.qTotAnt = 1000;
             n.cana.qTotGer = 1250.5;
             n.cana.deduc = {{QStringLiteral("TAXA"), 10}};
             n.cana.vFor = 5000;
             n.cana.vTotDed = 10;
             n.cana.vLiqFor = 4990;
             n.agropecuario.defensivo = {{QStringLiteral("REC-1"), kCPF}, {QStringLiteral("REC-2"), kCPF}};
         }},
        {"PAA", "<PAASignature>",
         [](TNFe& n) {
             // The PAA group with its signature parts filled from fixed short texts.
             n.infPAA = {kCNPJ, {QStringLiteral("c2ln"), QStringLiteral("bW9k"), QStringLiteral("AQAB")}};
         }},
        {"com protocolo", "<protNFe",
         [](TNFe& n) {
             // A full protocol, so the writer produces the nfeProc wrapper and the reader must
             // take it back.
             n.procNFe.tpAmb = TMotorTipoAmbiente::taProducao;
             n.procNFe.verAplic = QStringLiteral("SP_NFE_PL009_V4");
             n.procNFe.chNFe = kChave;
             n.procNFe.dhRecbto =
                 QDateTime(QDate(2025, 11, 10), QTime(10, 31, 5), Qt::OffsetFromUTC, -3 * 3600);
             n.procNFe.nProt = QStringLiteral("135250000001234");
             n.procNFe.digVal = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhM=");
             n.procNFe.cStat = 100;
             n.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
         }},
    };
    // Each ICMS group, chosen by CST (regular regime) or CSOSN (Simples Nacional).
    for (TpcnCSTIcms cst :
         {TpcnCSTIcms::cst00,     TpcnCSTIcms::cst02,     TpcnCSTIcms::cst10,    TpcnCSTIcms::cst15,
          TpcnCSTIcms::cst20,     TpcnCSTIcms::cst30,     TpcnCSTIcms::cst40,    TpcnCSTIcms::cst41,
          TpcnCSTIcms::cst50,     TpcnCSTIcms::cst51,     TpcnCSTIcms::cst53,    TpcnCSTIcms::cst60,
          TpcnCSTIcms::cst61,     TpcnCSTIcms::cst70,     TpcnCSTIcms::cst90,    TpcnCSTIcms::cstPart10,
          TpcnCSTIcms::cstPart20, TpcnCSTIcms::cstPart90, TpcnCSTIcms::cstRep41, TpcnCSTIcms::cstRep60}) {
        // One case per CST, with the CST captured by value. Every ICMS decimal is filled, and the
        // CST alone decides which group is written.
        casos.push_back({"ICMS por CST", "<ICMS>", [cst](TNFe& n) {
                             TICMS& c = n.Det[0].Imposto.ICMS;
                             preencherIcms(c);
                             c.CST = cst;
                         }});
    }
    for (TpcnCSOSNIcms csosn :
         {TpcnCSOSNIcms::csosn101, TpcnCSOSNIcms::csosn102, TpcnCSOSNIcms::csosn103, TpcnCSOSNIcms::csosn201,
          TpcnCSOSNIcms::csosn202, TpcnCSOSNIcms::csosn203, TpcnCSOSNIcms::csosn300, TpcnCSOSNIcms::csosn400,
          TpcnCSOSNIcms::csosn500, TpcnCSOSNIcms::csosn900}) {
        // Simples Nacional cases: the issuer's CRT is switched, the CST is emptied and the CSOSN
        // chooses the group. The marker has no ">" so it matches any ICMSSN group name.
        casos.push_back({"ICMS por CSOSN", "<ICMSSN", [csosn](TNFe& n) {
                             n.Emit.CRT = TpcnCRT::crtSimplesNacional;
                             TICMS& c = n.Det[0].Imposto.ICMS;
                             preencherIcms(c);
                             c.CST = TpcnCSTIcms::cstVazio;
                             c.CSOSN = csosn;
                         }});
    }

    for (const TCasoGrupo& caso : casos) {
        // Each case starts from a fresh document. When there is no second item, the first is
        // cloned with nItem 2 for the case that writes to Det[1].
        TNFe nfe = doNFeRegimeNormalST();
        if (nfe.Det.size() < 2) {
            nfe.Det.push_back(nfe.Det.front());
            nfe.Det.back().Prod.nItem = 2;
        }
        caso.preparar(nfe);
        // Default writer options. The marker check stops the test if the group was not written,
        // because equality of two texts without it would prove nothing.
        const QString escrito = TNFeXmlWriter(nfe).GerarXml();
        ASSERT_TRUE(escrito.contains(QString::fromLatin1(caso.marca))) << caso.nome;
        TNFe lida;
        // Read into a fresh tree and written again; any field the reader skipped makes the second
        // text differ from the first.
        TNFeXmlReader(lida).LerXml(escrito);
        EXPECT_EQ(TNFeXmlWriter(lida).GerarXml(), escrito) << caso.nome;
    }
}
