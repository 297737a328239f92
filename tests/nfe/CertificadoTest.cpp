/*
 * Exercises the certificate loader TDFeSSL from its configuration to the data it exposes. Each
 * test builds a fresh TDFeSSL and gives it a source: a PFX path, PFX bytes, an HTTPS URL, or a
 * serial number on a PKCS#11 module. It then sets a password or PIN and checks the parsed fields,
 * the exact error messages, digests and signatures. Fixture paths, serial numbers, passwords and
 * token availability come from the shared TCertificadosTeste instance through certs(). Getters
 * such as GetCertNumeroSerie return data without an explicit CarregarCertificado, so several tests
 * never call it.
 */
#include "nfe/apoio/CertificadosTeste.h"

#include "core/ContextoAplicacao.h"
#include "nfe/Certificado/DFeSSL.h"
#include "nfe/Certificado/LeitorCertificado.h"
#include "support/Apoio.h"
#include "support/MensagemErro.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <gtest/gtest.h>

namespace {

// Returns the single shared fixture set that every test reads its paths, serial numbers and token
// state from.
const TCertificadosTeste& certs() {
    return TCertificadosTeste::Instancia();
}

// A missing or unreadable file gives an empty array rather than failing, so the loader under test
// reports the bad data itself.
QByteArray ler(const QString& aArquivo) {
    QFile f(aArquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets up a file-based A1 source with the shared test password; the PFX error messages below carry
// the PFXDataToCertContextWinApi prefix under this library choice.
void configurarA1(TDFeSSL& aSSL, const QString& aPfx) {
    aSSL.setSSLLib(TSSLLib::libWinCrypt);
    aSSL.setArquivoPFX(aPfx);
    aSSL.setSenha(TCertificadosTeste::kSenha);
}

// Points the loader at the SoftHSM PKCS#11 module and picks the certificate by serial number; here
// the password acts as the token PIN.
void configurarA3(TDFeSSL& aSSL, const QString& aSerie, const QString& aPIN) {
    aSSL.setSSLLib(TSSLLib::libWinCrypt);
    aSSL.setModuloPKCS11(certs().ModuloSoftHSM);
    aSSL.setNumeroSerie(aSerie);
    aSSL.setSenha(aPIN);
}

} // namespace

// Loads the main A1 and checks every parsed field, including a thumbprint recomputed independently
// from DER64base.
TEST(Certificado, DadosDoA1IcpBrasil) {
    TDFeSSL ssl;
    configurarA1(ssl, certs().Principal.Pfx);
    ssl.CarregarCertificado();
    ASSERT_TRUE(ssl.CertificadoLido());
    const TDadosCertificado& d = ssl.DadosCertificado();
    EXPECT_EQ(d.NumeroSerie, QStringLiteral("1A2B3C4D5E6F7081"));
    EXPECT_EQ(d.RazaoSocial, QStringLiteral("EMPRESA TESTE LTDA"));
    EXPECT_EQ(d.CNPJ, QStringLiteral("12345678000195"));
    EXPECT_EQ(d.Certificadora, QStringLiteral("AC TESTE"));
    EXPECT_EQ(d.Tipo, TSSLTipoCertificado::tpcA1);
    EXPECT_TRUE(
        d.SubjectName.startsWith(QStringLiteral("CN=EMPRESA TESTE LTDA:12345678000195, OU=e-CNPJ A1, ")))
        << d.SubjectName.toStdString();
    EXPECT_TRUE(d.SubjectName.endsWith(QStringLiteral("O=ICP-Brasil, C=BR")));
    EXPECT_TRUE(d.IssuerName.startsWith(QStringLiteral("CN=AC TESTE RFB v5, ")));
    // DER64base decodes back to the DER bytes, so their upper-case hex SHA-1 must equal
    // ThumbPrint.
    const QByteArray der = QByteArray::fromBase64(d.DER64base.toLatin1());
    EXPECT_EQ(d.ThumbPrint,
              QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha1).toHex().toUpper()));
    // DER64base must be a single line of base64, with no wrapped line breaks.
    EXPECT_FALSE(d.DER64base.contains(QLatin1Char('\n')));
    const QDateTime agora = QDateTime::currentDateTime();
    EXPECT_LT(d.DataInicioValidade, agora);
    // These bounds use the real clock: the fixture must already be valid and must stay valid for
    // at least 360 more days.
    EXPECT_GT(d.DataVenc, agora.addDays(360));
    // The shortcut getters must agree with the DadosCertificado record.
    EXPECT_EQ(ssl.GetCertCNPJ(), d.CNPJ);
    EXPECT_EQ(ssl.GetCertNumeroSerie(), d.NumeroSerie);
    EXPECT_EQ(ssl.GetCertDataVenc(), d.DataVenc);
}

// Each fixture carries its company name and document in a different form: a CNPJ, a CPF, another
// root CA, or an alphanumeric CNPJ. GetCertRazaoSocial and GetCertCNPJ must return both for each
// one.
TEST(Certificado, CNPJDoNomeOuDoNomeAlternativo) {
    struct TCaso {
        const TCertificadoTeste* cert;
        QString razao;
        QString documento;
    } casos[] = {
        {&certs().SoSAN, QStringLiteral("EMPRESA SAN LTDA"), QStringLiteral("11222333000181")},
        {&certs().PessoaFisica, QStringLiteral("FULANO DE TAL"), QStringLiteral("12345678909")},
        {&certs().OutraRaiz, QStringLiteral("OUTRA EMPRESA LTDA"), QStringLiteral("11444777000161")},
        // An alphanumeric CNPJ keeps its letters.
        {&certs().Alfanumerico, QStringLiteral("EMPRESA ALFA LTDA"), QStringLiteral("12ABC34501DE35")},
    };
    for (const auto& c : casos) {
        TDFeSSL ssl;
        // No explicit load here; the getters below read the certificate on first use.
        configurarA1(ssl, c.cert->Pfx);
        EXPECT_EQ(ssl.GetCertRazaoSocial(), c.razao);
        EXPECT_EQ(ssl.GetCertCNPJ(), c.documento);
    }
    // Subject rules on their own: an invalid number after ":" is no CNPJ.
    EXPECT_EQ(TLeitorCertificado::doCNPJDoSubject(QStringLiteral("CN=EMPRESA X:12345678000100, C=BR")),
              QString());
    // With no colon in the CN, the whole CN value becomes the company name.
    EXPECT_EQ(TLeitorCertificado::doRazaoSocialDoSubject(QStringLiteral("CN=SEM CNPJ, O=X")),
              QStringLiteral("SEM CNPJ"));
    // The certifying authority is the CN of the issuer; the other RDNs are dropped.
    EXPECT_EQ(TLeitorCertificado::doCertificadoraDoIssuer(QStringLiteral("CN=AC SERASA, O=ICP-Brasil")),
              QStringLiteral("AC SERASA"));
}

// First proves that a plain PKCS12_parse fails on this fixture, then shows that TDFeSSL with
// libOpenSSL still reads it and signs with its key.
TEST(Certificado, PfxComCriptografiaAntigaCarrega) {
    // OpenSSL 3's default context alone refuses RC2-40: the file really is
    // legacy-encrypted.
    const QByteArray bytes = ler(certs().PfxLegado);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    // Only the outer structure has to parse here; the decryption of its contents is the step
    // expected to fail.
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, bytes.size());
    ASSERT_NE(p12, nullptr);
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    const QByteArray senha = TCertificadosTeste::kSenha.toUtf8();
    // A zero return means failure; chave and cert may remain null, which the OpenSSL free
    // functions below accept.
    EXPECT_EQ(PKCS12_parse(p12, senha.constData(), &chave, &cert, nullptr), 0);
    EVP_PKEY_free(chave);
    X509_free(cert);
    PKCS12_free(p12);
    // Empties this thread's OpenSSL error queue, so the errors from the failed parse are not seen
    // by later OpenSSL calls.
    ERR_clear_error();

    TDFeSSL ssl;
    ssl.setSSLLib(TSSLLib::libOpenSSL);
    // In-memory bytes with no file path are the only PFX source in this loader.
    ssl.setDadosPFX(bytes);
    ssl.setSenha(TCertificadosTeste::kSenha);
    // A serial equal to the main certificate's shows the legacy file holds that same certificate.
    EXPECT_EQ(ssl.GetCertNumeroSerie(), certs().Principal.NumeroSerie);
    // The trailing true requests a signature, which needs the private key decrypted from the
    // legacy-encrypted file.
    EXPECT_FALSE(ssl.CalcHash("abc", TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, true).isEmpty());
}

// Each case sets a file, bytes and a password on a fresh loader and compares the exact error text;
// every failed load must leave CertificadoLido false.
TEST(Certificado, FontesDoCertificadoEMensagens) {
    TPastaTeste pasta;
    // Gives a path that exists but holds text that is no PFX.
    pasta.Escrever(QStringLiteral("lixo.pfx"), "isto não é um PFX");
    // This path is only built, never created, to trigger the not-found message.
    const QString semArquivo = pasta.Arquivo(QStringLiteral("nao-existe.pfx"));
    struct TCaso {
        QString arquivo;
        QByteArray dados;
        QString senha;
        QString mensagem;
    } casos[] = {
        {semArquivo,
         {},
         TCertificadosTeste::kSenha,
         QStringLiteral("Arquivo: %1 não encontrado").arg(semArquivo)},
        {{},
         {},
         TCertificadosTeste::kSenha,
         QStringLiteral("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !")},
        {certs().Principal.Pfx,
         {},
         QStringLiteral("errada"),
         QStringLiteral("PFXDataToCertContextWinApi: Senha informada está errada")},
        {pasta.Arquivo(QStringLiteral("lixo.pfx")),
         {},
         TCertificadosTeste::kSenha,
         QStringLiteral("PFXDataToCertContextWinApi: DadosPFX informado não são válidos")},
        {{},
         ler(certs().Principal.CertPem),
         TCertificadosTeste::kSenha,
         QStringLiteral("PFXDataToCertContextWinApi: DadosPFX informado não são válidos")},
    };
    for (const auto& c : casos) {
        TDFeSSL ssl;
        ssl.setSSLLib(TSSLLib::libWinCrypt);
        ssl.setArquivoPFX(c.arquivo);
        ssl.setDadosPFX(c.dados);
        ssl.setSenha(c.senha);
        // mensagemDe runs the call and returns the message of the error it raised.
        EXPECT_EQ(mensagemDe([&] { ssl.CarregarCertificado(); }), c.mensagem);
        EXPECT_FALSE(ssl.CertificadoLido());
    }
    // Bytes win over the file; the file is read afresh on each load.
    TDFeSSL ssl;
    // The first getter call loads SoSAN's file.
    configurarA1(ssl, certs().SoSAN.Pfx);
    EXPECT_EQ(ssl.GetCertNumeroSerie(), certs().SoSAN.NumeroSerie);
    ssl.setArquivoPFX(certs().OutraRaiz.Pfx);
    // The explicit load reads the newly set path, replacing the certificate already loaded.
    ssl.CarregarCertificado();
    EXPECT_EQ(ssl.GetCertNumeroSerie(), certs().OutraRaiz.NumeroSerie);
    // Once bytes are set, they take precedence over the OutraRaiz path that is still configured.
    ssl.setDadosPFX(ler(certs().Principal.Pfx));
    ssl.CarregarCertificado();
    EXPECT_EQ(ssl.GetCertNumeroSerie(), certs().Principal.NumeroSerie);
    // Unloading clears the loaded state.
    ssl.DescarregarCertificado();
    EXPECT_FALSE(ssl.CertificadoLido());
}

// A local HTTPS server (certificate of the test CA) serving aPasta.
class TServidorHttps {
public:
    explicit TServidorHttps(const QString& aPasta) {
        const QString script = QStringLiteral(
            "import http.server, ssl, sys, os\n"
            "os.chdir(sys.argv[1])\n"
            "srv = http.server.HTTPServer(('127.0.0.1', 0), http.server.SimpleHTTPRequestHandler)\n"
            "ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
            "ctx.load_cert_chain(sys.argv[2], sys.argv[3])\n"
            "srv.socket = ctx.wrap_socket(srv.socket, server_side=True)\n"
            "print(srv.server_port, flush=True)\n"
            "srv.serve_forever()\n");
        fProcesso.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, aPasta,
                                                             certs().ServidorPem, certs().ServidorChavePem});
        // Waits up to 10000 ms each for the start and for the port line; if either times out,
        // fPorta stays 0.
        if (fProcesso.waitForStarted(10000) && fProcesso.waitForReadyRead(10000)) {
            fPorta = fProcesso.readLine().trimmed().toInt();
        }
    }
    // Kills the child and waits for it to end, so the server does not outlive the test.
    ~TServidorHttps() {
        fProcesso.kill();
        fProcesso.waitForFinished(5000);
    }
    int Porta() const { return fPorta; }

private:
    // Owns the Python child process for the lifetime of this object.
    QProcess fProcesso;
    // Zero means no port was reported, which the test asserts against before building URLs.
    int fPorta = 0;
};

TEST(Certificado, URLPFXSoPorHttpsVerificado) {
    TPastaTeste pasta;
    // Copies the main PFX into the served folder so the URL below returns it.
    ASSERT_TRUE(QFile::copy(certs().Principal.Pfx, pasta.Arquivo(QStringLiteral("a1.pfx"))));
    TServidorHttps servidor(pasta.Caminho());
    ASSERT_GT(servidor.Porta(), 0) << "servidor HTTPS de teste não iniciou";
    const QString url = QStringLiteral("https://127.0.0.1:%1/a1.pfx").arg(servidor.Porta());

    TDFeSSL ssl;
    ssl.setSSLLib(TSSLLib::libWinCrypt);
    ssl.setTimeOut(5000);
    ssl.setSenha(TCertificadosTeste::kSenha);
    // Sets a URL as the only source; no file and no bytes are given.
    ssl.setURLPFX(url);
    // Not trusted until the installation names its CA file.
    const QString recusa = mensagemDe([&] { ssl.CarregarCertificado(); });
    EXPECT_TRUE(recusa.startsWith(QStringLiteral("Erro ao baixar o certificado de ") + url +
                                  QStringLiteral(": o certificado do servidor não é confiável")))
        << recusa.toStdString();
    pasta.Escrever(QStringLiteral("Implantacao.ini"),
                   "[WEBSERVICE]\nCA_ARQUIVO=" + certs().CaPem.toUtf8() + "\n");
    // The same loader now succeeds once CA_ARQUIVO is written, so the CA setting is read at load
    // time.
    ssl.CarregarCertificado();
    EXPECT_EQ(ssl.GetCertNumeroSerie(), certs().Principal.NumeroSerie);

    ssl.setURLPFX(QStringLiteral("https://127.0.0.1:%1/nao-existe.pfx").arg(servidor.Porta()));
    // A missing file on the server surfaces its HTTP status at the end of the message.
    EXPECT_TRUE(mensagemDe([&] { ssl.CarregarCertificado(); }).endsWith(QStringLiteral("resposta HTTP 404")));

    ssl.setURLPFX(QStringLiteral("file://") + certs().Principal.Pfx);
    const QString msg = mensagemDe([&] { ssl.CarregarCertificado(); });
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Erro ao baixar o certificado de file://")))
        << msg.toStdString();
}

// Setting each of these library values after configurarA1 overrides its choice and makes loading
// fail with a not-available message.
TEST(Certificado, BibliotecasIndisponiveisNestaVersao) {
    for (const TSSLLib lib : {TSSLLib::libNone, TSSLLib::libCapicom, TSSLLib::libCapicomSoap}) {
        TDFeSSL ssl;
        configurarA1(ssl, certs().Principal.Pfx);
        ssl.setSSLLib(lib);
        const QString msg = mensagemDe([&] { ssl.CarregarCertificado(); });
        EXPECT_TRUE(msg.contains(QStringLiteral("não está disponível nesta versão"))) << msg.toStdString();
    }
}

// Shows what ValidarCNPJCertificado accepts and rejects. It accepts a formatted CNPJ and another
// branch of the same root: 12345678000276 shares root 12345678 with 12345678000195. It does not
// compare an 11-digit CPF. A different root raises the mismatch message.
TEST(Certificado, CNPJDoDocumentoContraOCertificado) {
    TDFeSSL ssl;
    configurarA1(ssl, certs().Principal.Pfx);
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado(QStringLiteral("12.345.678/0001-95")));
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado(QStringLiteral("12345678000276"))); // same root, branch 0002
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado(QStringLiteral("12345678909")));    // a CPF is not compared
    EXPECT_EQ(mensagemDe([&] { ssl.ValidarCNPJCertificado(QStringLiteral("11444777000161")); }),
              QStringLiteral("O CNPJ do Documento é diferente do CNPJ do Certificado Digital"));
    // 12345678000100 has the certificate's root but wrong check digits, so it fails as an invalid
    // CNPJ before any comparison.
    const QString invalido =
        mensagemDe([&] { ssl.ValidarCNPJCertificado(QStringLiteral("12345678000100")); });
    EXPECT_TRUE(invalido.startsWith(QStringLiteral("Erro CNPJ Documento: CNPJ inválido")))
        << invalido.toStdString();
}

// The expiry check reads time from TContextoAplicacao's clock; a fixed clock one second past
// DataVenc makes it throw.
TEST(Certificado, ValidadeVerificadaComORelogioDoSistema) {
    TDFeSSL ssl;
    configurarA1(ssl, certs().Principal.Pfx);
    EXPECT_NO_THROW(ssl.doVerificarValidadeCertificado());
    TContextoAplicacao::DefinirRelogio(std::make_shared<TRelogioFixo>(ssl.GetCertDataVenc().addSecs(1)));
    const QString msg = mensagemDe([&] { ssl.doVerificarValidadeCertificado(); });
    // Clears the fixed clock straight after the call, so later tests do not run with it.
    TContextoAplicacao::DefinirRelogio(nullptr);
    EXPECT_EQ(msg, QStringLiteral("Data de Validade do Certificado já expirou: ") +
                       ssl.GetCertDataVenc().toString(QStringLiteral("dd/MM/yyyy")));
}

// Plain digests are checked against fixed values; a signature needs the certificate's key and is
// loaded on demand.
TEST(Certificado, CalcHash) {
    TDFeSSL ssl;
    configurarA1(ssl, certs().Principal.Pfx);
    EXPECT_EQ(ssl.CalcHash("abc", TSSLDgst::dgstSHA1, TSSLHashOutput::outHexa),
              QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_EQ(ssl.CalcHash("abc", TSSLDgst::dgstSHA256, TSSLHashOutput::outBase64),
              QStringLiteral("ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="));
    EXPECT_FALSE(ssl.CertificadoLido()) << "um resumo não precisa do certificado";
    // The fourth argument true signs the digest instead of only hashing it.
    const QString assinatura = ssl.CalcHash("abc", TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, true);
    // The signature decodes to 256 bytes, and a second call returns the identical text.
    EXPECT_EQ(QByteArray::fromBase64(assinatura.toLatin1()).size(), 256);
    EXPECT_EQ(assinatura, ssl.CalcHash("abc", TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, true));
}

TEST(Certificado, A3NoTokenPorNumeroDeSerie) {
    const auto& c = certs();
    if (!c.TokenDisponivel) {
        GTEST_SKIP() << c.MotivoSemToken.toStdString();
    }
    TDFeSSL ssl;
    // Selects the token certificate by the same serial number that the main A1 file has.
    configurarA3(ssl, c.Principal.NumeroSerie, TCertificadosTeste::kPIN);
    ssl.CarregarCertificado();
    EXPECT_EQ(ssl.GetCertTipo(), TSSLTipoCertificado::tpcA3);
    EXPECT_EQ(ssl.GetCertCNPJ(), QStringLiteral("12345678000195"));
    EXPECT_EQ(ssl.GetCertRazaoSocial(), QStringLiteral("EMPRESA TESTE LTDA"));
    // The PKCS#11 URI names the token, the key id and the private-key object.
    EXPECT_EQ(ssl.GetCertURIPKCS11(), QStringLiteral("pkcs11:token=KARDO-A3;id=%01;type=private"));

    // The token signs as the file does (same key).
    TDFeSSL a1;
    configurarA1(a1, c.Principal.Pfx);
    // Equal signatures from the token and the file show the token holds the same private key.
    EXPECT_EQ(ssl.CalcHash("abc", TSSLDgst::dgstSHA256, TSSLHashOutput::outBase64, true),
              a1.CalcHash("abc", TSSLDgst::dgstSHA256, TSSLHashOutput::outBase64, true));

    // Logged in once for the run: reloading needs no PIN again.
    TDFeSSL outra;
    // Passes an empty PIN; the load succeeds only because the token session opened above is still
    // logged in.
    configurarA3(outra, c.Principal.NumeroSerie, QString());
    EXPECT_NO_THROW(outra.CarregarCertificado());

    // Lists the certificates on the configured module.
    ssl.LerCertificadosStore();
    QStringList series;
    for (const auto& d : ssl.ListaCertificados()) {
        series << d.NumeroSerie;
        // Listed entries report an unknown type; tpcA3 is set only on the loaded certificate.
        EXPECT_EQ(d.Tipo, TSSLTipoCertificado::tpcDesconhecido);
    }
    EXPECT_TRUE(series.contains(c.Principal.NumeroSerie));
    EXPECT_TRUE(series.contains(c.SoSAN.NumeroSerie));
}

// Covers a wrong PIN, an unknown serial number and an unusable module path, reusing one loader.
TEST(Certificado, A3ErrosDeTokenEPIN) {
    const auto& c = certs();
    if (!c.TokenDisponivel) {
        GTEST_SKIP() << c.MotivoSemToken.toStdString();
    }
    TDFeSSL ssl;
    // A PIN of 0000 is refused by the token.
    configurarA3(ssl, c.SoSAN.NumeroSerie, QStringLiteral("0000"));
    EXPECT_EQ(mensagemDe([&] { ssl.CarregarCertificado(); }),
              QStringLiteral("O cartão não pode ser acessado porque o PIN errado foi apresentado."));
    EXPECT_TRUE(ssl.Senha().isEmpty()) << "um PIN errado não é apresentado de novo";

    // Reconfigures with the right PIN but a serial number that the token does not hold.
    configurarA3(ssl, QStringLiteral("ABCDEF"), TCertificadosTeste::kPIN);
    EXPECT_EQ(mensagemDe([&] { ssl.CarregarCertificado(); }),
              QStringLiteral("Certificado Série: \"ABCDEF\", não encontrado!"));

    // A module path that does not exist makes both loading and listing report a missing crypto
    // provider.
    ssl.setModuloPKCS11(QStringLiteral("/nao/existe/libpkcs11.so"));
    EXPECT_EQ(
        mensagemDe([&] { ssl.CarregarCertificado(); }),
        QStringLiteral("Provedor de Criptografia não encontrado. Verifique a configuração do Certificado"));
    EXPECT_EQ(
        mensagemDe([&] { ssl.LerCertificadosStore(); }),
        QStringLiteral("Provedor de Criptografia não encontrado. Verifique a configuração do Certificado"));
}
