/*
 * Unit tests for the NF-e settings object: its starting values, the rules each setter applies, the
 * link between the day and month folder options, folder defaults, manual time-zone parsing, and
 * how settings reach a security layer. TCamadaFake implements that layer and logs each call as
 * "Name=value" text in call order, so a test can compare the exact sequence of calls the settings
 * make. Each test builds its own TConfiguracoesNFe or sub-object, so no state is shared between
 * tests.
 */
#include "nfe/Configuracao/ConfiguracoesNFe.h"
#include "support/Apoio.h"
#include "support/MensagemErro.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Records what the settings hand to the security layer.
class TCamadaFake final : public iCamadaSeguranca {
public:
    // Log of every call, in order. Tests clear it before the part they check, because attaching
    // the layer already fills it.
    QStringList chamadas;
    void setSSLLib(TSSLLib a) override { registrar("SSLLib", static_cast<int>(a)); }
    void setSSLCryptLib(TSSLCryptLib a) override { registrar("SSLCryptLib", static_cast<int>(a)); }
    void setSSLHttpLib(TSSLHttpLib a) override { registrar("SSLHttpLib", static_cast<int>(a)); }
    void setSSLXmlSignLib(TSSLXmlSignLib a) override { registrar("SSLXmlSignLib", static_cast<int>(a)); }
    void setTimeOut(int a) override { registrar("TimeOut", a); }
    void setTimeOutPorThread(bool a) override { registrar("TimeOutPorThread", a); }
    void setSSLType(TSSLType a) override { registrar("SSLType", static_cast<int>(a)); }
    // String settings are logged exactly as the settings pass them on, so the log shows the
    // normalized value (e.g. "NumeroSerie=ABCD" for the input "ab cd").
    void setNumeroSerie(const QString& a) override { chamadas << "NumeroSerie=" + a; }
    void setSenha(const QString& a) override { chamadas << "Senha=" + a; }
    void setArquivoPFX(const QString& a) override { chamadas << "ArquivoPFX=" + a; }
    // The bytes are read as Latin-1, so the ASCII "PFX" used by the tests is logged as
    // "DadosPFX=PFX".
    void setDadosPFX(const QByteArray& a) override { chamadas << "DadosPFX=" + QString::fromLatin1(a); }
    void setURLPFX(const QString& a) override { chamadas << "URLPFX=" + a; }
    void setVerificarValidade(bool a) override { registrar("VerificarValidade", a); }
    // Logged without a value. The password test expects this entry right before each new "Senha="
    // entry.
    void DescarregarCertificado() override { chamadas << QStringLiteral("Descarregar"); }

private:
    // Enums and bools pass through int, so true is logged as 1 and false as 0 (e.g.
    // "TimeOutPorThread=1", "VerificarValidade=0").
    void registrar(const char* aNome, int aValor) {
        chamadas << QStringLiteral("%1=%2").arg(QLatin1String(aNome)).arg(aValor);
    }
};

} // namespace

TEST(Configuracoes, ValoresIniciais) {
    // The object is built by default and read only through const accessors, so these checks see
    // the starting values before any setter runs.
    const TConfiguracoesNFe conf;
    EXPECT_EQ(conf.Geral().SSLLib(), TSSLLib::libNone);
    EXPECT_EQ(conf.Geral().SSLXmlSignLib(), TSSLXmlSignLib::xsNone);
    EXPECT_EQ(conf.Geral().FormaEmissaoCodigo(), 1);
    EXPECT_EQ(conf.Geral().ModeloDFCodigo(), 55);
    EXPECT_EQ(conf.Geral().VersaoDF(), TpcnVersaoDF::ve400);
    EXPECT_TRUE(conf.Geral().RetirarAcentos());
    // The %NAME% tokens in the alert template are compared as literal text here.
    EXPECT_EQ(conf.Geral().FormatoAlerta(),
              QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."));
    EXPECT_EQ(conf.Geral().ForcarGerarTagRejeicao938(), TForcarGeracaoTag::fgtNunca);
    EXPECT_EQ(conf.WebServices().UF(), QStringLiteral("SP"));
    EXPECT_EQ(conf.WebServices().UFCodigo(), 35);
    EXPECT_EQ(conf.WebServices().Ambiente(), TMotorTipoAmbiente::taHomologacao);
    EXPECT_EQ(conf.WebServices().Tentativas(), 5);
    EXPECT_EQ(conf.WebServices().IntervaloTentativas(), 1000);
    EXPECT_EQ(conf.WebServices().TimeOut(), 5000);
    EXPECT_EQ(conf.WebServices().SSLType(), TSSLType::LT_TLSv1_2);
    EXPECT_EQ(conf.WebServices().QuebradeLinha(), QStringLiteral("|"));
    EXPECT_EQ(conf.WebServices().TimeZoneConf().ModoDeteccao(), TTimeZoneModoDeteccao::tzSistema);
    EXPECT_TRUE(conf.Certificados().VerificarValidade());
    EXPECT_FALSE(conf.Arquivos().SepararPorMes());
    EXPECT_EQ(conf.RespTec().IdCSRT(), 0);
}

// Each of the 27 state abbreviations must set its numeric code and map back through doSiglaDaUF.
// After that, each unknown, empty or altered text must leave the last valid state in place rather
// than clear it.
TEST(Configuracoes, UFAceitaSoAsSiglasDosEstados) {
    const std::pair<const char*, int> ufs[] = {
        {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
        {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
        {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
        {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17}};
    TConfiguracoesNFe conf;
    for (const auto& [sigla, codigo] : ufs) {
        conf.WebServices().setUF(QLatin1String(sigla));
        // The abbreviation is streamed into the failure message, so a wrong code names the state
        // that broke.
        EXPECT_EQ(conf.WebServices().UFCodigo(), codigo) << sigla;
        EXPECT_EQ(doSiglaDaUF(codigo), QLatin1String(sigla));
    }
    // MG (31) is set first, so the loop below can see that a refused value keeps both the
    // abbreviation and the code.
    conf.WebServices().setUF(QStringLiteral("MG"));
    for (const char* invalida : {"XX", "", "EX", "mg "}) {
        conf.WebServices().setUF(QLatin1String(invalida));
        EXPECT_EQ(conf.WebServices().UF(), QStringLiteral("MG")) << invalida;
        EXPECT_EQ(conf.WebServices().UFCodigo(), 31) << invalida;
    }
}

// Attempt counts below 1 keep the previous value, an interval of 500 is refused while 2500 is
// taken, model and emission form map to their numeric codes, one library choice sets three others,
// and the serial number is normalized.
TEST(Configuracoes, RegrasDosSetters) {
    TConfiguracoesNFe conf;
    auto& ws = conf.WebServices();
    // Both 0 and -2 keep the default of 5. Only the positive 3 below replaces it.
    ws.setTentativas(0);
    EXPECT_EQ(ws.Tentativas(), 5);
    ws.setTentativas(-2);
    EXPECT_EQ(ws.Tentativas(), 5);
    ws.setTentativas(3);
    EXPECT_EQ(ws.Tentativas(), 3);
    // 500 is refused and the 1000 default is kept, while 2500 is accepted.
    ws.setIntervaloTentativas(500);
    EXPECT_EQ(ws.IntervaloTentativas(), 1000);
    ws.setIntervaloTentativas(2500);
    EXPECT_EQ(ws.IntervaloTentativas(), 2500);

    auto& geral = conf.Geral();
    // NFC-e maps to code 65 and NF-e to 55. SVC-AN maps to emission form 6 and offline to 9.
    geral.setModeloDF(TpcnModeloDF::moNFCe);
    EXPECT_EQ(geral.ModeloDFCodigo(), 65);
    geral.setModeloDF(TpcnModeloDF::moNFe);
    EXPECT_EQ(geral.ModeloDFCodigo(), 55);
    geral.setFormaEmissao(TMotorTipoEmissao::teSVCAN);
    EXPECT_EQ(geral.FormaEmissaoCodigo(), 6);
    geral.setFormaEmissao(TMotorTipoEmissao::teOffLine);
    EXPECT_EQ(geral.FormaEmissaoCodigo(), 9);

    // Choosing OpenSSL also sets the crypt, HTTP and XML-signing libraries.
    geral.setSSLLib(TSSLLib::libOpenSSL);
    EXPECT_EQ(geral.SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(geral.SSLHttpLib(), TSSLHttpLib::httpOpenSSL);
    EXPECT_EQ(geral.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);

    // Outer and inner spaces are removed and the hex letters upper-cased, so "  0a 1b 2C  "
    // becomes "0A1B2C".
    conf.Certificados().setNumeroSerie(QStringLiteral("  0a 1b 2C  "));
    EXPECT_EQ(conf.Certificados().NumeroSerie(), QStringLiteral("0A1B2C"));
}

// Day folders imply month folders. Turning day on also turns month on. Turning month off also
// turns day off. Turning month on does not turn day on. Turning day off leaves month as it was.
TEST(Configuracoes, SepararPorDiaEMesAndamJuntos) {
    TArquivosConfNFe arq;
    arq.setSepararPorDia(true);
    EXPECT_TRUE(arq.SepararPorMes());
    arq.setSepararPorMes(false);
    EXPECT_FALSE(arq.SepararPorMes());
    EXPECT_FALSE(arq.SepararPorDia());
    arq.setSepararPorMes(true);
    EXPECT_FALSE(arq.SepararPorDia());
    arq.setSepararPorDia(true);
    arq.setSepararPorDia(false);
    EXPECT_TRUE(arq.SepararPorMes());
}

// The default folders sit under the TPastaTeste path with native separators. The save and schema
// folders end in a separator, while the services INI is a file path. The NF-e, event and voiding
// folders follow PathSalvar until they are set on their own.
TEST(Configuracoes, PastasAparadasComSeparadorEPadroesNaPastaDoPrograma) {
    TPastaTeste pasta;
    TArquivosConfNFe arq;
    const QString programa = QDir::toNativeSeparators(pasta.Caminho());
    const QString sep = QDir::separator();
    EXPECT_EQ(arq.PathSalvar(), programa + sep + "Docs" + sep);
    EXPECT_EQ(arq.PathSchemas(), programa + sep + "Schemas" + sep);
    EXPECT_EQ(arq.IniServicos(), programa + sep + "MotorNFeServicos.ini");
    EXPECT_EQ(arq.PathNFe(), arq.PathSalvar());
    EXPECT_EQ(arq.PathEvento(), arq.PathSalvar());
    EXPECT_EQ(arq.PathInu(), arq.PathSalvar());

    // The surrounding spaces are trimmed and a trailing separator is added. PathInu was never set,
    // so it follows the new PathSalvar.
    arq.setPathSalvar(QStringLiteral("  /dados/tmp  "));
    EXPECT_EQ(arq.PathSalvar(), QDir::toNativeSeparators("/dados/tmp/"));
    EXPECT_EQ(arq.PathInu(), QDir::toNativeSeparators("/dados/tmp/"));
    // A path that already ends in a separator keeps a single one.
    arq.setPathNFe(QStringLiteral("/dados/arquivos/"));
    EXPECT_EQ(arq.PathNFe(), QDir::toNativeSeparators("/dados/arquivos/"));
    // A leading space is trimmed and the missing trailing separator is added.
    arq.setPathSchemas(QStringLiteral(" /x/Schemas/NFe"));
    EXPECT_EQ(arq.PathSchemas(), QDir::toNativeSeparators("/x/Schemas/NFe/"));
    // No default is derived for the municipalities file, so it stays empty.
    EXPECT_EQ(arq.PathArquivoMunicipios(), QString());
}

// The password is held masked in memory but is read back in clear text. The mask depends on the
// injected clock. A new password first unloads the certificate and then reaches the security
// layer, while a repeated password does nothing.
TEST(Configuracoes, SenhaFicaMascaradaEmMemoria) {
    auto relogio = std::make_shared<TRelogioFixo>(QDateTime(QDate(2025, 11, 18), QTime(10, 20, 30, 456)));
    TCamadaFake camada;
    TConfiguracoesNFe conf;
    // Attaching the layer pushes every current value, so the log is cleared before the password
    // steps are checked.
    conf.setCamadaSeguranca(&camada);
    camada.chamadas.clear();
    auto& cert = conf.Certificados();
    // A fixed clock makes the mask the same on every run.
    cert.setRelogio(relogio);

    cert.setSenha(QStringLiteral("segredo1234"));
    EXPECT_EQ(cert.Senha(), QStringLiteral("segredo1234"));
    EXPECT_FALSE(cert.SenhaMascarada().isEmpty());
    EXPECT_NE(cert.SenhaMascarada(), QByteArray("segredo1234"));
    // Order matters here: the certificate is unloaded first, then the new password is passed on.
    EXPECT_EQ(camada.chamadas, QStringList({"Descarregar", "Senha=segredo1234"}));

    // A byte equal to its key byte ("102030456") stays as it is.
    cert.setSenha(QStringLiteral("1x2"));
    EXPECT_EQ(cert.SenhaMascarada().at(0), '1');
    // The second byte differs from its key byte, so the masked form changes it.
    EXPECT_NE(cert.SenhaMascarada().at(1), 'x');
    EXPECT_EQ(cert.Senha(), QStringLiteral("1x2"));

    // The same password again changes nothing, not even the mask.
    const QByteArray mascarada = cert.SenhaMascarada();
    camada.chamadas.clear();
    // The clock is moved before the password is repeated. Any rebuild of the mask would then give
    // different bytes, so the unchanged mask shows that no rebuild happened.
    relogio->Definir(QDateTime(QDate(2025, 11, 18), QTime(11, 0, 0, 1)));
    cert.setSenha(QStringLiteral("1x2"));
    EXPECT_EQ(cert.SenhaMascarada(), mascarada);
    EXPECT_TRUE(camada.chamadas.isEmpty());

    // Non-ASCII text must come back through the mask unchanged.
    cert.setSenha(QStringLiteral("çãõ-nova"));
    EXPECT_EQ(cert.Senha(), QStringLiteral("çãõ-nova"));
    EXPECT_EQ(camada.chamadas, QStringList({"Descarregar", "Senha=çãõ-nova"}));
}

// Values set before a layer is attached are sent at attach time. Later changes are sent at once,
// in the order they are made. Detaching with nullptr stops all forwarding.
TEST(Configuracoes, CamadaDeSegurancaRecebeOsValoresNaHora) {
    TConfiguracoesNFe conf;
    conf.WebServices().setTimeOut(9000);
    conf.Certificados().setArquivoPFX(QStringLiteral("/cert/a1.pfx"));
    TCamadaFake camada;
    conf.setCamadaSeguranca(&camada);
    // contains is used because attaching sends every setting, and only these three are checked.
    EXPECT_TRUE(camada.chamadas.contains("TimeOut=9000"));
    EXPECT_TRUE(camada.chamadas.contains("ArquivoPFX=/cert/a1.pfx"));
    EXPECT_TRUE(
        camada.chamadas.contains(QStringLiteral("SSLType=%1").arg(static_cast<int>(TSSLType::LT_TLSv1_2))));

    camada.chamadas.clear();
    conf.Geral().setSSLLib(TSSLLib::libWinCrypt);
    conf.WebServices().setTimeOut(1234);
    conf.WebServices().setTimeOutPorThread(true);
    conf.WebServices().setSSLType(TSSLType::LT_TLSv1_1);
    // The log must show the normalized "ABCD", not the raw "ab cd".
    conf.Certificados().setNumeroSerie(QStringLiteral("ab cd"));
    conf.Certificados().setDadosPFX("PFX");
    conf.Certificados().setURLPFX(QStringLiteral("https://x/a.pfx"));
    conf.Certificados().setVerificarValidade(false);
    // The whole list is compared, so each setter must forward exactly one call, in call order,
    // with no extra unload or reload.
    EXPECT_EQ(
        camada.chamadas,
        QStringList({QStringLiteral("SSLLib=%1").arg(static_cast<int>(TSSLLib::libWinCrypt)), "TimeOut=1234",
                     "TimeOutPorThread=1",
                     QStringLiteral("SSLType=%1").arg(static_cast<int>(TSSLType::LT_TLSv1_1)),
                     "NumeroSerie=ABCD", "DadosPFX=PFX", "URLPFX=https://x/a.pfx", "VerificarValidade=0"}));

    // After detaching, the setters still work but must not reach the old layer.
    conf.setCamadaSeguranca(nullptr);
    camada.chamadas.clear();
    conf.WebServices().setTimeOut(1);
    EXPECT_TRUE(camada.chamadas.isEmpty());
}

TEST(Configuracoes, PadroesDoPrograma) {
    TConfiguracoesNFe conf;
    conf.WebServices().setUF(QStringLiteral("RJ"));
    conf.WebServices().setQuebradeLinha(QStringLiteral(";"));
    // Applying the program defaults overwrites earlier choices: UF goes back to SP/35 and the line
    // break back to "|", even though RJ and ";" were set just before.
    conf.doAplicarPadroesPrograma();
    // WinCrypt brings the WinCrypt crypt and WinHttp transport, while XML signing uses LibXml2.
    EXPECT_EQ(conf.Geral().SSLLib(), TSSLLib::libWinCrypt);
    EXPECT_EQ(conf.Geral().SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(conf.Geral().SSLHttpLib(), TSSLHttpLib::httpWinHttp);
    EXPECT_EQ(conf.Geral().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(conf.Geral().ForcarGerarTagRejeicao938(), TForcarGeracaoTag::fgtSomenteProducao);
    EXPECT_EQ(conf.Geral().ForcarGerarTagRejeicao906(), TForcarGeracaoTag::fgtNunca);
    EXPECT_EQ(conf.WebServices().UF(), QStringLiteral("SP"));
    EXPECT_EQ(conf.WebServices().UFCodigo(), 35);
    EXPECT_EQ(conf.WebServices().QuebradeLinha(), QStringLiteral("|"));
    EXPECT_EQ(conf.WebServices().AguardarConsultaRet(), 0);
}

// Each malformed offset raises its own message and keeps the last valid value (-04:00). The checks
// run in order: length, first character, colon, hour, minute. So "003:00" fails on the sign,
// "-0a:00" on the hour and "-03:x0" on the minute.
TEST(Configuracoes, FusoManualValidado) {
    const std::pair<const char*, const char*> casos[] = {
        {"-0300", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
        {"-03:000", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
        {"003:00", "Primeiro caractere deve ser \"+,-\". Ex: -03:00"},
        {"-03-00", "Quarto caractere deve ser \":\". Ex: -03:00"},
        {"-12:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"+15:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"-0a:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"-03:60", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
        {"-03:x0", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
    };
    TTimeZoneConf tz;
    tz.setModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    tz.setTimeZoneStr(QStringLiteral("-04:00"));
    for (const auto& [texto, mensagem] : casos) {
        // mensagemDe returns the thrown text, or "<nenhum erro>" when the call does not throw, as
        // the valid cases below expect.
        EXPECT_EQ(mensagemDe([&] { tz.setTimeZoneStr(QString::fromLatin1(texto)); }),
                  QString::fromUtf8(mensagem))
            << texto;
        EXPECT_EQ(tz.TimeZoneStr(), QStringLiteral("-04:00"));
    }
    // Both range ends (-11 and +14) are accepted, as are non-zero minutes (+05:45) and a zero hour
    // with a minus sign (-00:30).
    for (const char* valido : {"-11:00", "+14:00", "+05:45", "-00:30"}) {
        EXPECT_EQ(mensagemDe([&] { tz.setTimeZoneStr(QString::fromLatin1(valido)); }),
                  QStringLiteral("<nenhum erro>"));
        EXPECT_EQ(tz.TimeZoneStr(), QLatin1String(valido));
    }
}

// In manual mode an empty offset falls back to the system offset. Switching to PCN mode makes
// TimeZoneStr empty even though a value was set. A copied settings object keeps the manual offset.
TEST(Configuracoes, FusoManualVazioUsaODoSistema) {
    const QString sistema = doFusoDoSistema();
    // The test stops here unless the system offset has the six-character form, because the
    // comparisons below need that form.
    ASSERT_EQ(sistema.size(), 6);
    TTimeZoneConf tz;
    tz.setModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    EXPECT_EQ(tz.TimeZoneStr(), sistema);
    tz.setTimeZoneStr(QStringLiteral("+01:00"));
    tz.setTimeZoneStr(QString());
    EXPECT_EQ(tz.TimeZoneStr(), sistema);
    tz.setTimeZoneStr(QStringLiteral("+01:00"));
    tz.setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    EXPECT_EQ(tz.TimeZoneStr(), QString());

    TConfiguracoesNFe conf;
    conf.WebServices().TimeZoneConf().setModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    conf.WebServices().TimeZoneConf().setTimeZoneStr(QStringLiteral("-05:00"));
    // The copy must carry the time-zone sub-object with its manual offset, not a reset one.
    const TConfiguracoesNFe copia = conf;
    EXPECT_EQ(copia.WebServices().TimeZoneConf().TimeZoneStr(), QStringLiteral("-05:00"));
}
