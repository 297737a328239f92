#include "nfe/apoio/CertificadosTeste.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace {

[[noreturn]] void falhar(const char* aOnde) {
    char buf[256] = {};
    ERR_error_string_n(ERR_get_error(), buf, sizeof(buf));
    throw std::runtime_error(std::string("certificados de teste: ") + aOnde + ": " + buf);
}

// Legacy ciphers for the old-style PFX live in a context of our own.
OSSL_LIB_CTX* contextoLegado() {
    static OSSL_LIB_CTX* ctx = [] {
        OSSL_LIB_CTX* c = OSSL_LIB_CTX_new();
        OSSL_PROVIDER_load(c, "legacy");
        OSSL_PROVIDER_load(c, "default");
        return c;
    }();
    return ctx;
}

EVP_PKEY* novaChave() {
    EVP_PKEY* k = EVP_RSA_gen(2048);
    if (k == nullptr) {
        falhar("EVP_RSA_gen");
    }
    return k;
}

struct TDadosEmissao {
    QByteArray cn;
    quint64 serie;
    long inicioDias;
    long fimDias;
    QByteArray san; // v3 config text of subjectAltName, or empty
    bool ca = false;
};

X509* emitir(const TDadosEmissao& d, EVP_PKEY* aChave, X509* aEmissor, EVP_PKEY* aChaveEmissor) {
    X509* c = X509_new();
    X509_set_version(c, 2);
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(c), d.serie);
    X509_gmtime_adj(X509_getm_notBefore(c), d.inicioDias * 86400L);
    X509_gmtime_adj(X509_getm_notAfter(c), d.fimDias * 86400L);
    X509_set_pubkey(c, aChave);
    X509_NAME* nome = X509_get_subject_name(c);
    auto entrada = [nome](const char* aCampo, const QByteArray& aValor) {
        X509_NAME_add_entry_by_txt(nome, aCampo, MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(aValor.constData()),
                                   static_cast<int>(aValor.size()), -1, 0);
    };
    entrada("C", "BR");
    entrada("O", "ICP-Brasil");
    entrada("OU", "Secretaria da Receita Federal do Brasil - RFB");
    if (!d.ca) {
        entrada("OU", "e-CNPJ A1");
    }
    entrada("CN", d.cn);
    X509_set_issuer_name(c, aEmissor != nullptr ? X509_get_subject_name(aEmissor) : nome);
    X509V3_CTX v3;
    X509V3_set_ctx(&v3, aEmissor != nullptr ? aEmissor : c, c, nullptr, nullptr, 0);
    auto extensao = [&](int aNid, const char* aValor) {
        X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &v3, aNid, aValor);
        if (e == nullptr) {
            falhar(aValor);
        }
        X509_add_ext(c, e, -1);
        X509_EXTENSION_free(e);
    };
    if (d.ca) {
        extensao(NID_basic_constraints, "critical,CA:TRUE");
        extensao(NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        extensao(NID_basic_constraints, "critical,CA:FALSE");
        extensao(NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment");
    }
    if (!d.san.isEmpty()) {
        extensao(NID_subject_alt_name, d.san.constData());
    }
    if (X509_sign(c, aChaveEmissor, EVP_sha256()) == 0) {
        falhar("X509_sign");
    }
    return c;
}

QByteArray pemCert(X509* c) {
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, c);
    char* p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    QByteArray r(p, static_cast<qsizetype>(n));
    BIO_free(b);
    return r;
}

QByteArray derCert(X509* c) {
    unsigned char* p = nullptr;
    const int n = i2d_X509(c, &p);
    QByteArray r(reinterpret_cast<const char*>(p), n);
    OPENSSL_free(p);
    return r;
}

QByteArray pfx(X509* aCert, EVP_PKEY* aChave, X509* aCa, bool aLegado) {
    STACK_OF(X509)* cadeia = sk_X509_new_null();
    sk_X509_push(cadeia, aCa);
    const QByteArray senha = TCertificadosTeste::kSenha.toUtf8();
    PKCS12* p12 =
        aLegado ? PKCS12_create_ex(senha.constData(), "kardo", aChave, aCert, cadeia,
                                   NID_pbe_WithSHA1And3_Key_TripleDES_CBC, NID_pbe_WithSHA1And40BitRC2_CBC,
                                   2048, 1, 0, contextoLegado(), nullptr)
                : PKCS12_create(senha.constData(), "kardo", aChave, aCert, cadeia, 0, 0, 0, 0, 0);
    sk_X509_free(cadeia);
    if (p12 == nullptr) {
        falhar("PKCS12_create");
    }
    unsigned char* p = nullptr;
    const int n = i2d_PKCS12(p12, &p);
    QByteArray r(reinterpret_cast<const char*>(p), n);
    OPENSSL_free(p);
    PKCS12_free(p12);
    return r;
}

QString serieHex(quint64 aSerie) {
    return QStringLiteral("%1").arg(aSerie, 0, 16).toUpper();
}

void gravar(const QString& aArquivo, const QByteArray& aConteudo) {
    if (!doGravarArquivo(aArquivo, aConteudo)) {
        throw std::runtime_error("certificados de teste: não gravou " + aArquivo.toStdString());
    }
}

QString primeiroExistente(const QStringList& aCaminhos) {
    for (const QString& c : aCaminhos) {
        if (QFileInfo::exists(c)) {
            return c;
        }
    }
    return {};
}

// Two tokens in a folder of their own; false with the reason when the tools
// are missing or refuse.
bool prepararToken(TCertificadosTeste& t, EVP_PKEY* aChave, X509* aPrincipal, X509* aSoSAN) {
    t.ModuloSoftHSM = primeiroExistente({QStringLiteral("/usr/lib/softhsm/libsofthsm2.so"),
                                         QStringLiteral("/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so")});
    if (t.ModuloSoftHSM.isEmpty()) {
        t.MotivoSemToken = QStringLiteral("libsofthsm2.so não instalada");
        return false;
    }
    const QDir pasta(t.Pasta);
    pasta.mkpath(QStringLiteral("tokens"));
    t.ConfSoftHSM = pasta.filePath(QStringLiteral("softhsm2.conf"));
    gravar(t.ConfSoftHSM,
           QStringLiteral("directories.tokendir = %1\nobjectstore.backend = file\nlog.level = ERROR\n")
               .arg(pasta.filePath(QStringLiteral("tokens")))
               .toUtf8());
    // Before any module is loaded in this process: SoftHSM reads it once.
    qputenv("SOFTHSM2_CONF", t.ConfSoftHSM.toLocal8Bit());

    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(b, aChave, nullptr, nullptr, 0, nullptr, nullptr);
    char* p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    const QString chaveP8 = pasta.filePath(QStringLiteral("chave.p8"));
    gravar(chaveP8, QByteArray(p, static_cast<qsizetype>(n)));
    BIO_free(b);

    struct TToken {
        QString rotulo;
        X509* cert;
    };
    for (const TToken& tk :
         {TToken{QStringLiteral("KARDO-A3"), aPrincipal}, TToken{QStringLiteral("KARDO-PIN"), aSoSAN}}) {
        const QString der = pasta.filePath(tk.rotulo + QStringLiteral(".der"));
        gravar(der, derCert(tk.cert));
        QString saida;
        if (doExecutar(QStringLiteral("softhsm2-util"),
                       {QStringLiteral("--init-token"), QStringLiteral("--free"), QStringLiteral("--label"),
                        tk.rotulo, QStringLiteral("--pin"), TCertificadosTeste::kPIN,
                        QStringLiteral("--so-pin"), QStringLiteral("87654321")},
                       &saida) != 0 ||
            doExecutar(QStringLiteral("softhsm2-util"),
                       {QStringLiteral("--import"), chaveP8, QStringLiteral("--token"), tk.rotulo,
                        QStringLiteral("--label"), QStringLiteral("chave"), QStringLiteral("--id"),
                        QStringLiteral("01"), QStringLiteral("--pin"), TCertificadosTeste::kPIN},
                       &saida) != 0 ||
            doExecutar(QStringLiteral("pkcs11-tool"),
                       {QStringLiteral("--module"), t.ModuloSoftHSM, QStringLiteral("--token-label"),
                        tk.rotulo, QStringLiteral("--login"), QStringLiteral("--pin"),
                        TCertificadosTeste::kPIN, QStringLiteral("--write-object"), der,
                        QStringLiteral("--type"), QStringLiteral("cert"), QStringLiteral("--id"),
                        QStringLiteral("01"), QStringLiteral("--label"), QStringLiteral("certificado")},
                       &saida) != 0) {
            t.MotivoSemToken = QStringLiteral("SoftHSM2 recusou a preparação do token: ") + saida;
            return false;
        }
    }
    return true;
}

TCertificadosTeste* gerar() {
    static QTemporaryDir pasta;
    auto* t = new TCertificadosTeste();
    t->Pasta = pasta.path();
    const QDir dir(t->Pasta);

    EVP_PKEY* chaveCa = novaChave();
    EVP_PKEY* chave = novaChave(); // one key for every holder: generating keys is slow
    X509* ca = emitir({"AC TESTE RFB v5", 0x01, -3650, 3650, {}, true}, chaveCa, nullptr, chaveCa);
    t->CaPem = dir.filePath(QStringLiteral("ca.pem"));
    gravar(t->CaPem, pemCert(ca));

    auto preparar = [&](TCertificadoTeste& aDestino, const QString& aNome, const TDadosEmissao& aDados,
                        const QString& aCNPJ) -> X509* {
        X509* c = emitir(aDados, chave, ca, chaveCa);
        aDestino.Pfx = dir.filePath(aNome + QStringLiteral(".pfx"));
        aDestino.CertPem = dir.filePath(aNome + QStringLiteral(".pem"));
        aDestino.NumeroSerie = serieHex(aDados.serie);
        aDestino.CNPJ = aCNPJ;
        gravar(aDestino.Pfx, pfx(c, chave, ca, false));
        gravar(aDestino.CertPem, pemCert(c));
        return c;
    };
    X509* principal = preparar(t->Principal, QStringLiteral("principal"),
                               {"EMPRESA TESTE LTDA:12345678000195", 0x1A2B3C4D5E6F7081ULL, -1, 365, {}},
                               QStringLiteral("12345678000195"));
    t->PfxLegado = dir.filePath(QStringLiteral("legado.pfx"));
    gravar(t->PfxLegado, pfx(principal, chave, ca, true));
    X509* soSan = preparar(
        t->SoSAN, QStringLiteral("sosan"),
        {"EMPRESA SAN LTDA", 0x00C0FFEE01ULL, -1, 365, "otherName:2.16.76.1.3.3;OCTETSTRING:11222333000181"},
        QStringLiteral("11222333000181"));
    X509_free(preparar(t->PessoaFisica, QStringLiteral("cpf"),
                       {"FULANO DE TAL", 0x0BADCAFEULL, -1, 365,
                        "otherName:2.16.76.1.3.1;OCTETSTRING:0101198012345678909000000000000"},
                       QStringLiteral("12345678909")));
    X509_free(preparar(t->Vencido, QStringLiteral("vencido"),
                       {"EMPRESA VENCIDA LTDA:12345678000195", 0x7E57ULL, -400, -1, {}},
                       QStringLiteral("12345678000195")));
    X509_free(preparar(t->OutraRaiz, QStringLiteral("outraraiz"),
                       {"OUTRA EMPRESA LTDA:11444777000161", 0x0A11CE5ULL, -1, 365, {}},
                       QStringLiteral("11444777000161")));
    X509_free(preparar(t->Alfanumerico, QStringLiteral("alfanumerico"),
                       {"EMPRESA ALFA LTDA:12ABC34501DE35", 0x0A1FA2ULL, -1, 365, {}},
                       QStringLiteral("12ABC34501DE35")));

    X509* servidor =
        emitir({"localhost", 0x5E41ULL, -1, 365, "DNS:localhost,IP:127.0.0.1"}, chave, ca, chaveCa);
    t->ServidorPem = dir.filePath(QStringLiteral("servidor.pem"));
    gravar(t->ServidorPem, pemCert(servidor));
    X509_free(servidor);
    {
        BIO* b = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(b, chave, nullptr, nullptr, 0, nullptr, nullptr);
        char* p = nullptr;
        const long n = BIO_get_mem_data(b, &p);
        t->ServidorChavePem = dir.filePath(QStringLiteral("servidor-chave.pem"));
        gravar(t->ServidorChavePem, QByteArray(p, static_cast<qsizetype>(n)));
        BIO_free(b);
    }

    t->TokenDisponivel = prepararToken(*t, chave, principal, soSan);

    X509_free(principal);
    X509_free(soSan);
    X509_free(ca);
    EVP_PKEY_free(chave);
    EVP_PKEY_free(chaveCa);
    return t;
}

QString chaveComDV(const QString& a43) {
    int peso = 2;
    int soma = 0;
    for (qsizetype i = a43.size() - 1; i >= 0; --i) {
        soma += (a43[i].unicode() - u'0') * peso; // "A" = 17 (alphanumeric CNPJ)
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return a43 + QString::number(resto < 2 ? 0 : 11 - resto);
}

QString valor(qint64 aCentavos) {
    return QStringLiteral("%1.%2").arg(aCentavos / 100).arg(aCentavos % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

const TCertificadosTeste& TCertificadosTeste::Instancia() {
    static const TCertificadosTeste* instancia = gerar();
    return *instancia;
}

int doExecutar(const QString& aPrograma, const QStringList& aArgs, QString* aSaida, int aTempoMs) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(aPrograma, aArgs);
    if (!p.waitForStarted(aTempoMs) || !p.waitForFinished(aTempoMs)) {
        if (aSaida != nullptr) {
            *aSaida = QStringLiteral("não executou: %1 %2").arg(aPrograma, p.errorString());
        }
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    if (aSaida != nullptr) {
        *aSaida = QString::fromUtf8(p.readAll());
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool doGravarArquivo(const QString& aArquivo, const QByteArray& aConteudo) {
    QDir().mkpath(QFileInfo(aArquivo).absolutePath());
    QFile f(aArquivo);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(aConteudo) == aConteudo.size();
}

QString doChaveNFeTeste(const QString& aCNPJEmitente) {
    // cUF, AAMM, CNPJ, mod, serie, nNF, tpEmis, cNF
    return chaveComDV(QStringLiteral("35") + QStringLiteral("2612") + aCNPJEmitente + QStringLiteral("55") +
                      QStringLiteral("001") + QStringLiteral("000000123") + QStringLiteral("1") +
                      QStringLiteral("12345678"));
}

QByteArray doNFeTeste(int aItens, const QString& aCNPJEmitente) {
    const QString chave = doChaveNFeTeste(aCNPJEmitente);
    QString det;
    qint64 vProd = 0, vICMS = 0, vPIS = 0, vCOFINS = 0;
    for (int i = 1; i <= aItens; ++i) {
        const qint64 v = 1000 + i; // R$ 10,01 ...
        const qint64 icms = v * 18 / 100;
        const qint64 pis = v * 165 / 10000;
        const qint64 cofins = v * 760 / 10000;
        vProd += v;
        vICMS += icms;
        vPIS += pis;
        vCOFINS += cofins;
        det += QStringLiteral(
                   "<det nItem=\"%1\"><prod><cProd>%1</cProd><cEAN>SEM GTIN</cEAN>"
                   "<xProd>PRODUTO DE TESTE %1 ÁÉÇÃ &amp; CIA</xProd><NCM>61091000</NCM><CFOP>5102</CFOP>"
                   "<uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>%2</vUnCom><vProd>%2</vProd>"
                   "<cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>1.0000</qTrib>"
                   "<vUnTrib>%2</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMS00><orig>0</orig>"
                   "<CST>00</CST><modBC>3</modBC><vBC>%2</vBC><pICMS>18.00</pICMS><vICMS>%3</vICMS>"
                   "</ICMS00></ICMS><PIS><PISAliq><CST>01</CST><vBC>%2</vBC><pPIS>1.6500</pPIS>"
                   "<vPIS>%4</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST><vBC>%2</vBC>"
                   "<pCOFINS>7.6000</pCOFINS><vCOFINS>%5</vCOFINS></COFINSAliq></COFINS></imposto></det>")
                   .arg(i)
                   .arg(valor(v), valor(icms), valor(pis), valor(cofins));
    }
    const QString xml =
        QStringLiteral(
            "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe%1\"><ide>"
            "<cUF>35</cUF><cNF>12345678</cNF><natOp>VENDA DE MERCADORIA</natOp><mod>55</mod><serie>1</serie>"
            "<nNF>123</nNF><dhEmi>2026-12-16T10:00:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest>"
            "<cMunFG>3550308</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>%2</cDV><tpAmb>2</tpAmb>"
            "<finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi>"
            "<verProc>Kardo 3.0</verProc></ide><emit><CNPJ>%3</CNPJ><xNome>EMPRESA TESTE LTDA</xNome>"
            "<enderEmit><xLgr>RUA DAS "
            "FLORES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun>"
            "<xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>"
            "</enderEmit><IE>111111111119</IE><CRT>3</CRT></emit><dest><CNPJ>11222333000181</CNPJ>"
            "<xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome><enderDest>"
            "<xLgr>AVENIDA BRASIL</xLgr><nro>2000</nro><xBairro>JARDIM AMERICA</xBairro><cMun>3550308</cMun>"
            "<xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01430001</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>"
            "</enderDest><indIEDest>9</indIEDest></dest>%4<total><ICMSTot><vBC>%5</vBC><vICMS>%6</vICMS>"
            "<vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST>"
            "<vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>%5</vProd><vFrete>0.00</vFrete>"
            "<vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol>"
            "<vPIS>%7</vPIS><vCOFINS>%8</vCOFINS><vOutro>0.00</vOutro><vNF>%5</vNF></ICMSTot></total>"
            "<transp><modFrete>9</modFrete></transp><pag><detPag><tPag>01</tPag><vPag>%5</vPag></detPag></"
            "pag>"
            "<infAdic><infCpl>DOCUMENTO DE TESTE</infCpl></infAdic></infNFe></NFe>")
            .arg(chave, chave.right(1), aCNPJEmitente, det, valor(vProd), valor(vICMS), valor(vPIS),
                 valor(vCOFINS));
    return xml.toUtf8();
}

QByteArray doEnvEventoTeste() {
    const QString chave = doChaveNFeTeste();
    QString eventos;
    for (int seq = 1; seq <= 2; ++seq) {
        eventos +=
            QStringLiteral(
                "<evento versao=\"1.00\"><infEvento Id=\"ID110111%1%2\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
                "<CNPJ>12345678000195</CNPJ><chNFe>%1</chNFe><dhEvento>2026-12-16T11:00:00-03:00</dhEvento>"
                "<tpEvento>110111</tpEvento><nSeqEvento>%3</nSeqEvento><verEvento>1.00</verEvento>"
                "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
                "<nProt>135260000000001</nProt><xJust>CANCELAMENTO POR ERRO NA DIGITACAO</xJust>"
                "</detEvento></infEvento></evento>")
                .arg(chave, QStringLiteral("%1").arg(seq, 2, 10, QLatin1Char('0')))
                .arg(seq);
    }
    return QStringLiteral("<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                          "<idLote>1</idLote>%1</envEvento>")
        .arg(eventos)
        .toUtf8();
}

QByteArray doInutNFeTeste() {
    return QByteArrayLiteral(
        "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
        "<infInut "
        "Id=\"ID35261234567800019555001000000001000000010\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>"
        "<cUF>35</cUF><ano>26</ano><CNPJ>12345678000195</CNPJ><mod>55</mod><serie>1</serie>"
        "<nNFIni>1</nNFIni><nNFFin>10</nNFFin><xJust>NUMERACAO PULADA POR ERRO NO SISTEMA</xJust>"
        "</infInut></inutNFe>");
}

int doVerificarComXmlsec(const QString& aArquivo, const QString& aElementoAssinado, const QString& aCertPem,
                         QString* aSaida, const QString& aCaPem) {
    QStringList args{QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"), aElementoAssinado};
    if (aCaPem.isEmpty()) {
        args << QStringLiteral("--pubkey-cert-pem") << aCertPem;
    } else {
        args << QStringLiteral("--trusted-pem") << aCaPem;
    }
    args << aArquivo;
    return doExecutar(QStringLiteral("xmlsec1"), args, aSaida);
}

int doValidarComXmllint(const QString& aArquivo, const QString& aSchema, QString* aSaida) {
    return doExecutar(
        QStringLiteral("xmllint"),
        {QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--schema"), aSchema, aArquivo},
        aSaida);
}
