/*
 * Checks how NF-e XML text becomes a TNFe. It covers splitting a text that holds several
 * documents, converting leaf values, reading the NFe, nfeProc and enviNFe forms and the signature,
 * and refusing bad or hostile input. Most inputs start from a golden file read by golden and
 * edited with trocar. trocar fails the test if its pattern finds nothing, so a changed golden file
 * cannot let a case pass untouched. nfeProc wraps a document with the protocol that protocolo
 * builds for the key chaveDe finds in it. TNFeXmlReader fills the TNFe given to its constructor
 * when LerXml runs.
 */
#include "nfe/Xml/NFeXmlReader.h"
#include "core/Erro.h"
#include "nfe/Modelo/NFe.h"
#include "nfe/Xml/LeitorXml.h"
#include "nfe/Xml/NFeXmlWriter.h"
#include "nfe/apoio/ApoioNFe.h"
#include "support/MensagemErro.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Loads a reference document and trims its outer whitespace. It then drops everything up to the
// end of the XML declaration, so the text can be embedded in other documents or compared with
// writer output.
QString golden(const QString& aCaso) {
    QFile f(QDir(doPastaGoldenNFe()).filePath(aCaso + QStringLiteral(".xml")));
    // A missing file marks the test as failed but still returns empty text, so callers go on and
    // fail on their own checks.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    QString texto = QString::fromUtf8(f.readAll()).trimmed();
    if (texto.startsWith(QStringLiteral("<?xml"))) {
        texto = texto.mid(texto.indexOf(QStringLiteral("?>")) + 2);
    }
    return texto;
}

// The document without its signature block (the golden files are signed with fixed values).
QString semAssinatura(const QString& aNFe) {
    // Cuts from the first <Signature up to and including the next </Signature>. A document with no
    // signature comes back unchanged.
    const qsizetype inicio = aNFe.indexOf(QStringLiteral("<Signature"));
    if (inicio < 0) {
        return aNFe;
    }
    const QString fim = QStringLiteral("</Signature>");
    return aNFe.left(inicio) + aNFe.mid(aNFe.indexOf(fim, inicio) + fim.size());
}

QString trocar(QString aTexto, const QString& aPadrao, const QString& aPor) {
    // Every match is replaced. The pattern must match at least once, or the test records a failure
    // naming it.
    const QRegularExpression rx(aPadrao);
    EXPECT_TRUE(rx.match(aTexto).hasMatch()) << aPadrao.toStdString();
    return aTexto.replace(rx, aPor);
}

// The protocol SEFAZ returns, as an nfeProc carries it after the NF-e.
QString protocolo(const QString& aChave) {
    // A fixed protocol with tpAmb 2 and cStat 100. Only the key varies, so reading it back checks
    // each field against known text.
    return QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID135250000012345\"><tpAmb>2</tpAmb>"
                          "<verAplic>SVRS202511181024</verAplic><chNFe>%1</chNFe>"
                          "<dhRecbto>2025-11-20T10:31:12-04:00</dhRecbto><nProt>135250000012345</nProt>"
                          "<digVal>q2Bm0tBhU3Z6wP3uTt3G5sKkqK4=</digVal><cStat>100</cStat>"
                          "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>")
        .arg(aChave);
}

QString chaveDe(const QString& aXml) {
    // Takes the first Id="NFe" followed by 44 digits. With no match the test fails and an empty
    // key is returned.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(aXml);
    EXPECT_TRUE(m.hasMatch());
    return m.captured(1);
}

QString nfeProc(const QString& aNFe) {
    // The wrapper carries the NF-e namespace and puts the protocol after the NF-e, the order the
    // reader is tested with.
    return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") + aNFe +
           protocolo(chaveDe(aNFe)) + QStringLiteral("</nfeProc>");
}

} // namespace

// ---------------------------------------------------------------- cutting several documents

TEST(SepararDocumentosNFe, CortaCadaDocumentoNoFimCerto) {
    // Tiny documents are enough here, because splitting is judged only by where each document
    // starts and ends.
    const QString nfe1 = QStringLiteral("<NFe><infNFe Id=\"1\"/></NFe>");
    const QString nfe2 = QStringLiteral("<NFe><infNFe Id=\"2\"/></NFe>");
    const QString proc1 = QStringLiteral("<nfeProc versao=\"4.00\">") + nfe1 +
                          QStringLiteral("<protNFe><infProt/></protNFe></nfeProc>");
    const QString proc2 = QStringLiteral("<nfeProc versao=\"4.00\">") + nfe2 +
                          QStringLiteral("<protNFe><infProt/></protNFe></nfeProc>");
    // procNFe is the other wrapper name, and it also has to be cut as one whole document.
    const QString antigo = QStringLiteral("<procNFe>") + nfe2 + QStringLiteral("<protNFe/></procNFe>");
    const QString declaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    struct TCaso {
        const char* nome;
        QString texto;
        QStringList esperado;
    };
    // Whitespace between documents is dropped. Each document keeps its own XML declaration, while
    // the BOM is dropped. Text holding no NF-e, or nothing at all, gives an empty list.
    const TCaso casos[] = {
        {"um só", nfe1, {nfe1}},
        {"dois NFe com espaços",
         QStringLiteral("  \n") + nfe1 + QStringLiteral("\r\n\t") + nfe2 + QStringLiteral("\n"),
         {nfe1, nfe2}},
        {"dois nfeProc", proc1 + proc2, {proc1, proc2}},
        {"nfeProc e procNFe", proc1 + QStringLiteral("\n") + antigo, {proc1, antigo}},
        // The wrapper that closes further on belongs to the second document, not the first.
        {"NFe solto e depois nfeProc", nfe1 + proc2, {nfe1, proc2}},
        {"nfeProc e depois NFe solto", proc1 + nfe2, {proc1, nfe2}},
        {"declarações e BOM",
         QChar(0xFEFF) + declaracao + nfe1 + QChar(0xFEFF) + declaracao + proc2,
         {declaracao + nfe1, declaracao + proc2}},
        {"sem NF-e", QStringLiteral("<CTe><infCte/></CTe>"), {}},
        {"vazio", QString(), {}},
    };
    for (const TCaso& c : casos) {
        EXPECT_EQ(doSepararDocumentosNFe(c.texto), c.esperado) << c.nome;
    }
}

// ---------------------------------------------------------------- leaves

TEST(LeitorXmlNFe, DecimalGuardaAsCasasLidas) {
    // casas is the count of digits after the point, and -1 means no digits were read.
    struct TCaso {
        const char* texto;
        bool ok;
        double valor;
        int casas;
    };
    // Only plain numbers are accepted: an optional minus, digits, and optionally a dot with digits
    // after it. A comma, an exponent, a lone trailing or leading dot, two dots, spaces and NaN are
    // all refused.
    const TCaso casos[] = {
        {"12.5", true, 12.5, 1},
        {"0.00", true, 0, 2},
        {"25", true, 25, 0},
        {"-1.50", true, -1.5, 2},
        {"12.3456789012", true, 12.3456789012, 10},
        {"", true, 0, -1}, // empty element: as if absent
        {"12,50", false, 0, 0},
        {"1e5", false, 0, 0},
        {"1.", false, 0, 0},
        {".5", false, 0, 0},
        {"abc", false, 0, 0},
        {"1.2.3", false, 0, 0},
        {"1 000.00", false, 0, 0},
        {"NaN", false, 0, 0},
    };
    for (const TCaso& c : casos) {
        TDecimalNFe d;
        EXPECT_EQ(leitorxml::doConverterDecimal(c.texto, d), c.ok) << c.texto;
        // Value and places are checked only for accepted text. Refused cases check only the return
        // value.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(d.valor, c.valor) << c.texto;
            EXPECT_EQ(d.casasLidas, c.casas) << c.texto;
        }
    }
}

TEST(LeitorXmlNFe, DecimalEhOMaisProximoDoTextoTambemForaDoCaminhoRapido) {
    // Short numbers are built from their digits; long ones (beyond 2^53, many places) go
    // through the general conversion. Either way the value is the correctly rounded one.
    for (const char* texto :
         {"0.1", "1234567.89", "99999999999.9999", "12345678901.1234567891", "9007199254740993",
          "9007199254740992.5", "12345678901234567890.12", "0.0000000001", "-0.00", "-123.4500000000"}) {
        TDecimalNFe d;
        ASSERT_TRUE(leitorxml::doConverterDecimal(texto, d)) << texto;
        // EXPECT_EQ is used instead of EXPECT_DOUBLE_EQ, so the value must be bit for bit what
        // strtod gives. 9007199254740993 is 2^53 + 1, which a double cannot hold, so both must
        // round it the same way.
        EXPECT_EQ(d.valor, std::strtod(texto, nullptr)) << texto;
    }
}

TEST(LeitorXmlNFe, DataHoraGuardaOFusoLido) {
    // The offset read is kept as OffsetFromUTC rather than converted to local time. -04:00 gives
    // -14400 seconds and +05:30 gives 19800.
    QDateTime dt;
    ASSERT_TRUE(leitorxml::doConverterDataHora(u"2025-11-20T10:30:00-04:00", dt));
    EXPECT_EQ(dt.timeSpec(), Qt::OffsetFromUTC);
    EXPECT_EQ(dt.offsetFromUtc(), -4 * 3600);
    EXPECT_EQ(dt.date(), QDate(2025, 11, 20));
    EXPECT_EQ(dt.time(), QTime(10, 30, 0));
    ASSERT_TRUE(leitorxml::doConverterDataHora(u"2019-01-15T08:00:00-02:00", dt));
    EXPECT_EQ(dt.offsetFromUtc(), -2 * 3600);
    ASSERT_TRUE(leitorxml::doConverterDataHora(u"2025-11-20T10:30:00+05:30", dt));
    EXPECT_EQ(dt.offsetFromUtc(), 5 * 3600 + 30 * 60);
    // Without an offset it is a wall-clock time, which gets the configured offset when written.
    ASSERT_TRUE(leitorxml::doConverterDataHora(u"2025-11-20T10:30:00", dt));
    EXPECT_EQ(dt.timeSpec(), Qt::LocalTime);
    // These are refused: a day February lacks, a space instead of T, hour 25, an offset without
    // its colon, a day-first date, and a word.
    for (const char16_t* ruim :
         {u"2025-02-30T10:00:00-03:00", u"2025-11-20 10:30:00-03:00", u"2025-11-20T25:00:00-03:00",
          u"2025-11-20T10:30:00-0300", u"20/11/2025", u"amanhã"}) {
        EXPECT_FALSE(leitorxml::doConverterDataHora(QStringView(ruim), dt))
            << QString::fromUtf16(ruim).toStdString();
    }
    QDate d;
    // A date alone must also be in year-month-day form.
    EXPECT_TRUE(leitorxml::doConverterData(u"2025-12-01", d));
    EXPECT_EQ(d, QDate(2025, 12, 1));
    EXPECT_FALSE(leitorxml::doConverterData(u"01/12/2025", d));
}

// ---------------------------------------------------------------- document forms

TEST(NFeXmlReader, LeNFeNfeProcEEnviNFe) {
    // The key is read from the document's Id, so the fields below can be checked against parts of
    // it.
    const QString nfe = golden(QStringLiteral("simples-nacional"));
    const QString chave = chaveDe(nfe);

    TNFe soNFe;
    TNFeXmlReader(soNFe).LerXml(nfe);
    EXPECT_EQ(soNFe.infNFe.ID, QStringLiteral("NFe") + chave);
    EXPECT_DOUBLE_EQ(soNFe.infNFe.Versao, 4.0);
    EXPECT_FALSE(soNFe.Det.empty());
    // cDV must be the key's last digit, and cNF the 8 digits at indexes 35 through 42.
    EXPECT_EQ(soNFe.Ide.cDV, chave.right(1).toInt());
    EXPECT_EQ(soNFe.Ide.cNF, chave.mid(35, 8).toInt());
    // A bare NFe carries no protocol, so nProt stays empty.
    EXPECT_TRUE(soNFe.procNFe.nProt.isEmpty());

    TNFe comProtocolo;
    // The same document inside an nfeProc, preceded by a declaration and a newline, must give the
    // same items and issuer, plus every protocol field.
    TNFeXmlReader(comProtocolo)
        .LerXml(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + nfeProc(nfe));
    EXPECT_EQ(comProtocolo.Det.size(), soNFe.Det.size());
    EXPECT_EQ(comProtocolo.Emit.CNPJCPF, soNFe.Emit.CNPJCPF);
    const TProcNFe& p = comProtocolo.procNFe;
    EXPECT_EQ(p.tpAmb, TMotorTipoAmbiente::taHomologacao);
    EXPECT_EQ(p.verAplic, QStringLiteral("SVRS202511181024"));
    EXPECT_EQ(p.chNFe, chave);
    // QDateTime equality compares instants, so the offset is checked separately to prove that
    // -04:00 itself was kept.
    EXPECT_EQ(p.dhRecbto, QDateTime(QDate(2025, 11, 20), QTime(10, 31, 12), Qt::OffsetFromUTC, -4 * 3600));
    EXPECT_EQ(p.dhRecbto.offsetFromUtc(), -4 * 3600);
    EXPECT_EQ(p.nProt, QStringLiteral("135250000012345"));
    EXPECT_EQ(p.digVal, QStringLiteral("q2Bm0tBhU3Z6wP3uTt3G5sKkqK4="));
    EXPECT_EQ(p.cStat, 100);
    EXPECT_EQ(p.xMotivo, QStringLiteral("Autorizado o uso da NF-e"));
    EXPECT_EQ(p.Id, QStringLiteral("ID135250000012345"));

    // A batch as sent: the first NF-e is read. A declared encoding other than
    // UTF-8 does not matter, the text is already decoded.
    const QString outra = trocar(nfe, QStringLiteral("<nNF>\\d+</nNF>"), QStringLiteral("<nNF>999</nNF>"));
    TNFe lote;
    TNFeXmlReader(lote).LerXml(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                       "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                       "<idLote>1</idLote><indSinc>1</indSinc>") +
        nfe + outra + QStringLiteral("</enviNFe>"));
    EXPECT_EQ(lote.Ide.nNF, soNFe.Ide.nNF);
}

TEST(NFeXmlReader, LeOBlocoDeAssinatura) {
    const QString nfe = golden(QStringLiteral("normal-st"));
    const QString chave = chaveDe(nfe);
    // A complete enveloped signature whose Reference URI points at this document's key, with fixed
    // Base64 values, so each field read can be compared exactly.
    const QString assinatura =
        QStringLiteral(
            "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
            "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
            "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#NFe%1\"><Transforms>"
            "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/><Transform "
            "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
            "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/"
            "><DigestValue>ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk=</DigestValue>"
            "</Reference></SignedInfo><SignatureValue>c2lnbmF0dXJl</SignatureValue><KeyInfo><X509Data>"
            "<X509Certificate>Y2VydGlmaWNhZG8=</X509Certificate></X509Data></KeyInfo></Signature>")
            .arg(chave);
    // The golden document's own signature is removed first, so the inserted block is the only one.
    // It goes right before the last </NFe>.
    QString assinado = semAssinatura(nfe);
    assinado.insert(assinado.lastIndexOf(QStringLiteral("</NFe>")), assinatura);
    TNFe lida;
    TNFeXmlReader(lida).LerXml(assinado);
    EXPECT_EQ(lida.signature.URI, QStringLiteral("#NFe") + chave);
    EXPECT_EQ(lida.signature.DigestValue, QStringLiteral("ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk="));
    EXPECT_EQ(lida.signature.SignatureValue, QStringLiteral("c2lnbmF0dXJl"));
    EXPECT_EQ(lida.signature.X509Certificate, QStringLiteral("Y2VydGlmaWNhZG8="));
}

TEST(NFeXmlReader, DocumentoIndentadoEhLidoComoOCompacto) {
    // Line breaks and indentation between the tags are layout, not content.
    const QString nfe = golden(QStringLiteral("difal"));
    QString indentado = nfe;
    // Every "><" becomes a CRLF plus four spaces, and a declaration, a comment and a trailing
    // newline are added. Writing the result back must give the compact golden text exactly, so no
    // layout whitespace may reach any value.
    indentado.replace(QStringLiteral("><"), QStringLiteral(">\r\n    <"));
    TNFe lida;
    TNFeXmlReader(lida).LerXml(QStringLiteral("<?xml version=\"1.0\"?>\n<!-- exportado -->\n") + indentado +
                               QStringLiteral("\n"));
    EXPECT_EQ(TNFeXmlWriter(lida).GerarXml(), nfe);
}

// ---------------------------------------------------------------- bad and hostile input

TEST(NFeXmlReader, EntradaRuimEhRecusadaSemTocarNaArvore) {
    const QString nfe = golden(QStringLiteral("simples-nacional"));
    QTemporaryDir pasta;
    // A real file holding a marker, reachable through a file URL, lets the cases check that its
    // content does not appear in the reader's message.
    const QString segredo = pasta.filePath(QStringLiteral("segredo.txt"));
    {
        QFile f(segredo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("CONTEUDO-SECRETO-42");
    }
    const QString urlSegredo = QUrl::fromLocalFile(segredo).toString();
    // natOp is made to use &x;, which only the external-entity case declares. Without a
    // declaration the document is invalid XML.
    const QString natOpEntidade =
        trocar(nfe, QStringLiteral("<natOp>[^<]*</natOp>"), QStringLiteral("<natOp>&x;</natOp>"));
    // Eight nested entities, each made of ten of the one before. Since a is 10 characters, h
    // stands for 10^7 copies of a, or 10^8 characters. This case must still be refused for its
    // DOCTYPE.
    const QString lol = QStringLiteral(
        "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>");

    struct TCaso {
        const char* nome;
        QString xml;
        QString mensagem;
    };
    const QString invalido = QStringLiteral("Arquivo XML inválido");
    const QString doctype =
        QStringLiteral("Arquivo XML inválido: documentos com declaração DOCTYPE não são aceitos");
    // The cases run from broken XML and missing mandatory groups to bad leaf values, unknown or
    // misplaced tags, and entity tricks. "fora de ordem" moves natOp after everything up to
    // </nNF>. XInclude is reported only as an unknown <include> tag. An undeclared entity is plain
    // invalid XML. Any DOCTYPE, even a harmless one, gets the DOCTYPE message.
    const TCaso casos[] = {
        {"vazio", QString(), invalido},
        {"não é XML", QStringLiteral("isto não é um XML"), invalido},
        {"truncado", nfe.left(nfe.size() / 2), invalido},
        {"raiz errada", QStringLiteral("<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte/></CTe>"),
         QStringLiteral("O XML não contém uma NF-e")},
        {"nfeProc sem NFe", QStringLiteral("<nfeProc versao=\"4.00\"><protNFe/></nfeProc>"),
         QStringLiteral("O XML não contém uma NF-e")},
        {"NFe sem infNFe", QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>"),
         QStringLiteral("O XML não contém uma NF-e")},
        {"sem ide", trocar(nfe, QStringLiteral("<ide>.*</ide>"), QString()),
         QStringLiteral("não contém o grupo obrigatório <ide>")},
        {"sem itens", trocar(nfe, QStringLiteral("<det nItem.*</det>"), QString()),
         QStringLiteral("não contém o grupo obrigatório <det>")},
        {"sem total", trocar(nfe, QStringLiteral("<total>.*</total>"), QString()),
         QStringLiteral("não contém o grupo obrigatório <total>")},
        {"número com vírgula",
         trocar(nfe, QStringLiteral("<vNF>[^<]*</vNF>"), QStringLiteral("<vNF>12,50</vNF>")),
         QStringLiteral("Valor inválido na tag <vNF>: \"12,50\" não é um número")},
        {"inteiro com letras",
         trocar(nfe, QStringLiteral("<nNF>\\d+</nNF>"), QStringLiteral("<nNF>12A</nNF>")),
         QStringLiteral("Valor inválido na tag <nNF>: \"12A\" não é um número")},
        {"código fora da tabela",
         trocar(nfe, QStringLiteral("<tpNF>\\d</tpNF>"), QStringLiteral("<tpNF>7</tpNF>")),
         QStringLiteral("Valor inválido na tag <tpNF>: \"7\"")},
        {"data impossível",
         trocar(nfe, QStringLiteral("<dhEmi>[^<]*</dhEmi>"),
                QStringLiteral("<dhEmi>2025-02-30T10:00:00-03:00</dhEmi>")),
         QStringLiteral("Valor inválido na tag <dhEmi>")},
        {"tag desconhecida",
         trocar(nfe, QStringLiteral("</natOp>"), QStringLiteral("</natOp><tagEstranha>1</tagEstranha>")),
         QStringLiteral("contém a tag <tagEstranha> não reconhecida ou fora de ordem no grupo <ide>")},
        {"fora de ordem",
         trocar(nfe, QStringLiteral("(<natOp>[^<]*</natOp>)(.*</nNF>)"), QStringLiteral("\\2\\1")),
         QStringLiteral("contém a tag <natOp> não reconhecida ou fora de ordem no grupo <ide>")},
        {"XInclude",
         trocar(
             nfe, QStringLiteral("</natOp>"),
             QStringLiteral("</natOp><xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"%1\"/>")
                 .arg(urlSegredo)),
         QStringLiteral("<include>")},
        {"elemento dentro de um texto",
         trocar(nfe, QStringLiteral("<natOp>([^<]*)</natOp>"), QStringLiteral("<natOp>\\1<b>!</b></natOp>")),
         QStringLiteral("contém a tag <b> dentro de <natOp>, que só aceita texto")},
        {"entidade não declarada", natOpEntidade, invalido},
        {"entidade externa",
         QStringLiteral("<!DOCTYPE NFe [<!ENTITY x SYSTEM \"%1\">]>").arg(urlSegredo) + natOpEntidade,
         doctype},
        {"entidade de parâmetro",
         QStringLiteral("<!DOCTYPE NFe [<!ENTITY % p SYSTEM \"%1\"> %p;]>").arg(urlSegredo) + nfe, doctype},
        {"DTD externa pela rede",
         QStringLiteral("<!DOCTYPE NFe SYSTEM \"http://127.0.0.1:9/nfe.dtd\">") + nfe, doctype},
        {"DOCTYPE inofensivo", QStringLiteral("<!DOCTYPE NFe>") + nfe, doctype},
        {"bilhão de risadas",
         lol + QString(natOpEntidade).replace(QStringLiteral("&x;"), QStringLiteral("&h;")), doctype},
    };
    for (const TCaso& c : casos) {
        // The target is filled with marker values first. After every failed read they must still
        // be there, so a refused document leaves nothing half-read in it.
        TNFe nfeLigada;
        nfeLigada.Ide.nNF = 4242;
        nfeLigada.Ide.natOp = QStringLiteral("INTACTA");
        nfeLigada.Det.resize(3);
        // mensagemDe runs the read and returns its error text. Matching by substring lets each
        // case check only the part that names its own problem.
        const QString mensagem = mensagemDe([&] { TNFeXmlReader(nfeLigada).LerXml(c.xml); });
        EXPECT_TRUE(mensagem.contains(c.mensagem)) << c.nome << ": " << mensagem.toStdString();
        // In no case may the marker file's content appear in the message.
        EXPECT_FALSE(mensagem.contains(QStringLiteral("CONTEUDO-SECRETO"))) << c.nome;
        EXPECT_EQ(nfeLigada.Ide.nNF, 4242) << c.nome;
        EXPECT_EQ(nfeLigada.Ide.natOp, QStringLiteral("INTACTA")) << c.nome;
        EXPECT_EQ(nfeLigada.Det.size(), 3u) << c.nome;
    }
}
