// Signing, signature check and schema validation of NF-e documents of 1 to
// 990 items, next to the floor they cannot beat: one RSA-2048 signature.

#include "nfe/Assinatura/AssinadorXml.h"
#include "nfe/Certificado/DFeSSL.h"
#include "nfe/Schema/ValidadorSchema.h"

#include <QDir>

#include <benchmark/benchmark.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <map>

namespace {

// Pairs the generated RSA key with the same key and certificate serialized as PKCS#12 DER bytes.
// BM_AssinaturaRSA2048 signs with chave directly, while ssl() loads pfx through TDFeSSL.
struct TCertificadoBench {
    EVP_PKEY* chave = nullptr;
    QByteArray pfx;
};

// A throw-away key and self-signed certificate, as PKCS#12 bytes.
const TCertificadoBench& certificado() {
    // The static local is initialised once, on the first call, and C++ makes that initialisation
    // thread-safe. Key generation and certificate building therefore happen outside every timed
    // loop, provided a benchmark calls certificado() or ssl() before its loop.
    static const TCertificadoBench c = [] {
        TCertificadoBench r;
        r.chave = EVP_RSA_gen(2048);
        X509* x = X509_new();
        // X.509 versions are zero-based, so the value 2 makes this a v3 certificate.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // The validity runs from one day (86400 s) before the current time to 365 days after it,
        // so the certificate is already valid when it is loaded.
        X509_gmtime_adj(X509_getm_notBefore(x), -86400);
        X509_gmtime_adj(X509_getm_notAfter(x), 86400L * 365);
        X509_set_pubkey(x, r.chave);
        X509_NAME* nome = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(
            nome, "CN", MBSTRING_UTF8,
            reinterpret_cast<const unsigned char*>("EMPRESA TESTE LTDA:12345678000195"), -1, -1, 0);
        // The issuer is set to the subject and the certificate is signed with its own key using
        // SHA-256, which makes it self-signed.
        X509_set_issuer_name(x, nome);
        X509_sign(x, r.chave, EVP_sha256());
        // The same string is used as the password and the friendly name, and setSenha in ssl()
        // must pass that same password. The zero arguments select OpenSSL's default encryption
        // algorithms, iteration counts and key type.
        PKCS12* p12 = PKCS12_create("bench", "bench", r.chave, x, nullptr, 0, 0, 0, 0, 0);
        unsigned char* p = nullptr;
        // With p null, i2d_PKCS12 allocates the output buffer itself and returns its length. The
        // bytes are copied into the QByteArray before OPENSSL_free releases that buffer.
        const int n = i2d_PKCS12(p12, &p);
        r.pfx = QByteArray(reinterpret_cast<const char*>(p), n);
        OPENSSL_free(p);
        PKCS12_free(p12);
        X509_free(x);
        return r;
    }();
    return c;
}

TDFeSSL& ssl() {
    // The object is created with new and never deleted, so it outlives every benchmark and the
    // static teardown order does not matter. The PFX bytes and the password must be set before
    // CarregarCertificado reads them.
    static TDFeSSL* s = [] {
        auto* r = new TDFeSSL();
        r->setSSLLib(TSSLLib::libWinCrypt);
        r->setDadosPFX(certificado().pfx);
        r->setSenha(QStringLiteral("bench"));
        r->CarregarCertificado();
        return r;
    }();
    return *s;
}

QString schemaNFe() {
    return QDir(QStringLiteral(KARDO_SCHEMAS_NFE)).filePath(QStringLiteral("nfe_v4.00.xsd"));
}

// An NF-e of aItens items: the same det block repeated, totals left as they are
// (the schema does not add them up).
QByteArray nfe(int aItens) {
    // Each det block differs only in nItem and cProd, both set to i. The document size therefore
    // grows linearly with aItens, while the header and the totals stay fixed.
    QByteArray det;
    for (int i = 1; i <= aItens; ++i) {
        det += "<det nItem=\"" + QByteArray::number(i) + "\"><prod><cProd>" + QByteArray::number(i) +
               "</cProd><cEAN>SEM GTIN</cEAN><xProd>PRODUTO DE TESTE COM DESCRICAO</xProd><NCM>61091000</NCM>"
               "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>10.00</vUnCom><vProd>10.00</vProd>"
               "<cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>1.0000</qTrib><vUnTrib>10.00</vUnTrib>"
               "<indTot>1</indTot></prod><imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC>"
               "<vBC>10.00</vBC><pICMS>18.00</pICMS><vICMS>1.80</vICMS></ICMS00></"
               "ICMS><PIS><PISAliq><CST>01</CST>"
               "<vBC>10.00</vBC><pPIS>1.6500</pPIS><vPIS>0.17</vPIS></PISAliq></PIS><COFINS><COFINSAliq>"
               "<CST>01</CST><vBC>10.00</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>0.76</vCOFINS></COFINSAliq>"
               "</COFINS></imposto></det>";
    }
    return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" "
           "Id=\"NFe35261212345678000195550010000001231123456780\"><ide><cUF>35</cUF><cNF>12345678</cNF>"
           "<natOp>VENDA DE MERCADORIA</natOp><mod>55</mod><serie>1</serie><nNF>123</nNF>"
           "<dhEmi>2026-12-16T10:00:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG>"
           "<tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>1</"
           "indFinal>"
           "<indPres>1</indPres><procEmi>0</procEmi><verProc>Kardo 3.0</verProc></ide><emit>"
           "<CNPJ>12345678000195</CNPJ><xNome>EMPRESA TESTE LTDA</xNome><enderEmit><xLgr>RUA DAS "
           "FLORES</xLgr>"
           "<nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>"
           "<CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais></enderEmit><IE>111111111119</IE>"
           "<CRT>3</CRT></emit><dest><CNPJ>11222333000181</CNPJ><xNome>CLIENTE DE TESTE</xNome><enderDest>"
           "<xLgr>AVENIDA BRASIL</xLgr><nro>2000</nro><xBairro>JARDIM AMERICA</xBairro><cMun>3550308</cMun>"
           "<xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01430001</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>"
           "</enderDest><indIEDest>9</indIEDest></dest>" +
           det +
           "<total><ICMSTot><vBC>10.00</vBC><vICMS>1.80</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
           "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet>"
           "<vProd>10.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII>"
           "<vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>0.17</vPIS><vCOFINS>0.76</vCOFINS>"
           "<vOutro>0.00</vOutro><vNF>10.00</vNF></ICMSTot></total><transp><modFrete>9</modFrete></transp>"
           "<pag><detPag><tPag>01</tPag><vPag>10.00</vPag></detPag></pag></infNFe></NFe>";
}

// Signs each item count only once and keeps the result, so the verification and schema benchmarks
// time only their own work. References into a std::map stay valid when later keys are inserted, so
// callers can hold the returned reference.
const QByteArray& nfeAssinada(int aItens) {
    static std::map<int, QByteArray> cache;
    auto it = cache.find(aItens);
    if (it == cache.end()) {
        it = cache.emplace(aItens, ssl().AssinarUtf8(nfe(aItens), "NFe", "infNFe")).first;
    }
    return it->second;
}

// The floor: one RSA-2048 PKCS#1 v1.5 signature over a SignedInfo-sized text.
void BM_AssinaturaRSA2048(benchmark::State& aEstado) {
    const QByteArray dados(600, 'x');
    for (auto _ : aEstado) {
        // The context is created and freed inside the loop, so the per-signature setup is part of
        // the measured time.
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        // A 2048-bit key gives a 256-byte signature, which fits in 512 bytes. tam passes the
        // buffer size in and receives the actual signature length back.
        unsigned char assinatura[512];
        std::size_t tam = sizeof(assinatura);
        // For an RSA key this gives SHA-1 with the default PKCS#1 v1.5 padding.
        EVP_DigestSignInit(md, nullptr, EVP_sha1(), nullptr, certificado().chave);
        EVP_DigestSign(md, assinatura, &tam, reinterpret_cast<const unsigned char*>(dados.constData()),
                       static_cast<std::size_t>(dados.size()));
        EVP_MD_CTX_free(md);
        benchmark::DoNotOptimize(assinatura);
    }
}
BENCHMARK(BM_AssinaturaRSA2048)->Unit(benchmark::kMillisecond);

void BM_Assinar(benchmark::State& aEstado) {
    // The XML is built before the loop. Calling ssl() first also moves the key generation and
    // certificate loading out of the first timed iteration.
    const QByteArray xml = nfe(static_cast<int>(aEstado.range(0)));
    ssl();
    for (auto _ : aEstado) {
        benchmark::DoNotOptimize(ssl().AssinarUtf8(xml, "NFe", "infNFe"));
    }
    // Reports throughput as the input XML bytes multiplied by the iteration count.
    aEstado.SetBytesProcessed(static_cast<int64_t>(aEstado.iterations()) * xml.size());
}
BENCHMARK(BM_Assinar)->Arg(1)->Arg(10)->Arg(100)->Arg(990)->Unit(benchmark::kMillisecond);

// The QString form the engine's collection uses (UTF-16 in and out).
void BM_AssinarTexto(benchmark::State& aEstado) {
    // The conversion to QString happens once. The loop times Assinar with QString input and
    // output, including its internal text conversions.
    const QString xml = QString::fromUtf8(nfe(static_cast<int>(aEstado.range(0))));
    ssl();
    for (auto _ : aEstado) {
        benchmark::DoNotOptimize(ssl().Assinar(xml, QStringLiteral("NFe"), QStringLiteral("infNFe")));
    }
}
BENCHMARK(BM_AssinarTexto)->Arg(10)->Arg(990)->Unit(benchmark::kMillisecond);

void BM_VerificarAssinatura(benchmark::State& aEstado) {
    // The reference points into the cache, and signing happens in nfeAssinada before timing
    // starts.
    const QByteArray& xml = nfeAssinada(static_cast<int>(aEstado.range(0)));
    for (auto _ : aEstado) {
        QString erro;
        // On failure the run is marked as an error and left, so the time taken by a failing path
        // is never reported as a result.
        if (!TAssinadorXml::doVerificarAssinaturaUtf8(xml, "infNFe", erro)) {
            aEstado.SkipWithError(erro.toUtf8().constData());
            return;
        }
    }
}
BENCHMARK(BM_VerificarAssinatura)->Arg(1)->Arg(10)->Arg(100)->Arg(990)->Unit(benchmark::kMillisecond);

void BM_ValidarSchema(benchmark::State& aEstado) {
    const QByteArray& xml = nfeAssinada(static_cast<int>(aEstado.range(0)));
    // schemaNFe() is still called on every iteration, so building the path string is part of the
    // measured time.
    TValidadorSchema::doPreparar(schemaNFe()); // compiled once, outside the loop
    for (auto _ : aEstado) {
        QString erro;
        if (!TValidadorSchema::doValidarUtf8(xml, schemaNFe(), erro)) {
            aEstado.SkipWithError(erro.toUtf8().constData());
            return;
        }
    }
}
BENCHMARK(BM_ValidarSchema)->Arg(1)->Arg(10)->Arg(100)->Arg(990)->Unit(benchmark::kMillisecond);

void BM_AssinarEValidar(benchmark::State& aEstado) {
    const QByteArray xml = nfe(static_cast<int>(aEstado.range(0)));
    ssl();
    TValidadorSchema::doPreparar(schemaNFe());
    for (auto _ : aEstado) {
        QString erro;
        // Signing and validation run in the same iteration: the freshly signed output goes
        // straight into validation, so the time is the sum of both steps.
        if (!TValidadorSchema::doValidarUtf8(ssl().AssinarUtf8(xml, "NFe", "infNFe"), schemaNFe(), erro)) {
            aEstado.SkipWithError(erro.toUtf8().constData());
            return;
        }
    }
}
BENCHMARK(BM_AssinarEValidar)->Arg(10)->Arg(990)->Unit(benchmark::kMillisecond);

// What the cache saves: compiling nfe_v4.00.xsd and everything it includes.
void BM_CompilarSchema(benchmark::State& aEstado) {
    // encodeName converts the path to the local 8-bit file-name encoding that libxml2 expects.
    const QByteArray caminho = QFile::encodeName(schemaNFe());
    TValidadorSchema::doPreparar(schemaNFe()); // network loads refused from here on
    for (auto _ : aEstado) {
        // The parser context and the schema are both freed on each iteration, so every iteration
        // compiles the schema from scratch instead of using the copy prepared by doPreparar.
        xmlSchemaParserCtxtPtr ctxt = xmlSchemaNewParserCtxt(caminho.constData());
        xmlSchemaPtr schema = xmlSchemaParse(ctxt);
        xmlSchemaFreeParserCtxt(ctxt);
        // A null schema means the compile failed. The run stops instead of timing a failing path.
        if (schema == nullptr) {
            aEstado.SkipWithError("schema não compilou");
            return;
        }
        xmlSchemaFree(schema);
    }
}
BENCHMARK(BM_CompilarSchema)->Unit(benchmark::kMillisecond);

} // namespace
