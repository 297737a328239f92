/*
 * Tests THelperSystem: the build version taken from a marker in a program's bytes, text-based
 * truncation of doubles, removal of separator characters, a membership check, an internet probe to
 * a URL, and a comparison of the computer's date with one returned by an HTTPS web service set in
 * Implantacao.ini. Network cases use local TOuvinteTcp listeners, closed ports from
 * doPortaFechada, and a TServidorHttpsTeste with its own CA. The DataInternet fixture starts that
 * server once per suite, fixes the clock for each test, and rewrites Implantacao.ini whenever a
 * case needs different settings.
 */
#include "core/HelperSystem.h"
#include "ServidoresTeste.h"
#include "core/Erro.h"
#include "support/Apoio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Marker texts are assembled at run time: as literals they would sit in this
// test program's own bytes, ahead of its real marker.
QByteArray Marcador(const char* aVersao) {
    return THelperSystem::PrefixoMarcadorVersao().toLatin1() + QByteArray(aVersao);
}

// Runs aAcao and requires an EKardoException whose message contains aTrecho. No exception records
// a non-fatal failure, and other exception types propagate.
void EsperarErro(const std::function<void()>& aAcao, const QString& aTrecho) {
    try {
        aAcao();
        ADD_FAILURE() << "sem erro; esperado: " << aTrecho.toStdString();
    } catch (const EKardoException& e) {
        EXPECT_TRUE(e.Mensagem().contains(aTrecho)) << e.what();
    }
}

TEST(HelperSystem, VersaoLidaDoMarcadorDoArquivo) {
    TPastaTeste pasta;
    struct Caso {
        QByteArray conteudo;
        const char* esperado;
    };
    // The first case buries the marker among header bytes and NUL terminators. The expected values
    // show a version part longer than two digits is cut to its first two: 100 gives 10 and 345
    // gives 34.
    const std::vector<Caso> casos = {
        {"\177ELF" + QByteArray(3, '\0') + Marcador("3.0.0.0") + QByteArray(1, '\0') + "...", "3.0.0.0"},
        {Marcador("3.0.1.12"), "3.0.1.12"},
        {Marcador("3.0.100.0"), "3.0.10.0"},
        // Incomplete markers before the real one are passed over.
        {Marcador("") + '\0' + Marcador("3.x") + '\0' + Marcador("3.0.0.0.1") + Marcador("12.345.6.7"),
         "12.34.6.7"},
    };
    for (const Caso& c : casos) {
        pasta.Escrever("programa", c.conteudo);
        EXPECT_EQ(THelperSystem::doGetBuildInfo(pasta.Arquivo("programa")), c.esperado);
    }

    // KARDO_VERSAO is the version compiled into this test program. Reading its own file, or
    // calling with no argument, must both find the real marker.
    const QString esperado = QStringLiteral(KARDO_VERSAO);
    EXPECT_EQ(THelperSystem::doGetBuildInfo(QCoreApplication::applicationFilePath()), esperado);
    EXPECT_EQ(THelperSystem::doGetBuildInfo(), esperado);

    // "3.0" has only two parts, so no complete marker exists. A missing file gets a separate
    // message.
    pasta.Escrever("sem-marcador", Marcador("3.0") + '\0');
    EsperarErro([&] { THelperSystem::doGetBuildInfo(pasta.Arquivo("sem-marcador")); },
                "não contém a informação de versão");
    EsperarErro([&] { THelperSystem::doGetBuildInfo(pasta.Arquivo("ausente")); }, "arquivo não encontrado");
}

TEST(HelperSystem, TruncaCortaOTextoSemArredondar) {
    struct Caso {
        double valor;
        int decimais;
        double esperado;
    };
    // Digits are cut, not rounded, and negatives move toward zero: 2.675 gives 2.67 and -1.999
    // gives -1.99. With 0 decimals, 12.99 gives 12.
    for (const Caso& c : {
             Caso{12.3456, 2, 12.34},
             Caso{0.129, 2, 0.12},
             Caso{1.999, 2, 1.99},
             Caso{2.675, 2, 2.67},
             Caso{-1.999, 2, -1.99},
             Caso{-12.3456, 3, -12.345},
             Caso{12.99, 0, 12},
             Caso{7.0, 2, 7.0},
             Caso{0.1, 5, 0.1},
             Caso{0.1 + 0.2, 2, 0.3},                      // 15 significant digits: "0,3"
             Caso{123456789.123456789, 4, 123456789.1234}, // cut after rounding to 15 digits
             Caso{1e-7, 2, 0.0},                           // "1E-07" must not become 1
             Caso{1e-7, 8, 1e-7},
             Caso{-2.5e-9, 3, 0.0},
             Caso{1.23456789e20, 2, 1.23456789e20}, // no comma: whole
             Caso{5e-324, 2, 0.0},
         }) {
        // EXPECT_EQ compares doubles exactly, so the result must equal the literal's double, not
        // just print the same.
        EXPECT_EQ(THelperSystem::doTruncaValores(c.valor, c.decimais), c.esperado)
            << c.valor << " com " << c.decimais;
    }
}

TEST(HelperSystem, LimparStringEValueIn) {
    struct Caso {
        const char* texto;
        const char* esperado;
    };
    for (const Caso& c :
         {Caso{"12.345.678/0001-90", "12345678000190"}, Caso{"", ""}, Caso{"(11) 9876-5432", "1198765432"},
          Caso{"a-b.c,d:e;f*g h/i\\j_k+l(m)n", "abcdefghijklmn"}, Caso{"Ação#1", "Ação#1"}}) {
        EXPECT_EQ(THelperSystem::doLimparString(QString::fromUtf8(c.texto)), QString::fromUtf8(c.esperado));
    }
    EXPECT_TRUE(THelperSystem::doValueIn(302, {110, 301, 302, 303}));
    EXPECT_FALSE(THelperSystem::doValueIn(100, {110, 301, 302, 303}));
    // An empty list contains nothing, so the check is false.
    EXPECT_FALSE(THelperSystem::doValueIn(0, {}));
}

TEST(HelperSystem, PossuiInternetSoComConexaoRealizada) {
    TPastaTeste pasta;
    const TOuvinteTcp ouvinte;
    ASSERT_GT(ouvinte.Porta(), 0);
    EXPECT_TRUE(THelperSystem::IsPossuiInternet(QStringLiteral("http://127.0.0.1:%1/").arg(ouvinte.Porta())));
    // The pending connection shows the probe really opened a TCP connection to the listener.
    EXPECT_TRUE(ouvinte.IsConexaoPendente());
    // Without a scheme the address is taken as http.
    EXPECT_TRUE(THelperSystem::IsPossuiInternet(QStringLiteral("127.0.0.1:%1").arg(ouvinte.Porta())));
    // A closed port, an empty URL, a malformed IPv6 address and a file URL all count as no
    // internet.
    for (const QString& url : {QStringLiteral("http://127.0.0.1:%1").arg(doPortaFechada()), QString(),
                               QStringLiteral("http://[::1"), QStringLiteral("file:///etc/hostname")}) {
        EXPECT_FALSE(THelperSystem::IsPossuiInternet(url)) << url.toStdString();
    }
}

// Date check against a local HTTPS service with its own CA.
class DataInternet : public ::testing::Test {
protected:
    // One HTTPS server is shared by all tests of the suite. It is created before the first and
    // destroyed after the last.
    static void SetUpTestSuite() { fServidor = std::make_unique<TServidorHttpsTeste>(); }
    static void TearDownTestSuite() { fServidor.reset(); }

    // If the server could not start, the test is skipped, or fails when IsServidoresObrigatorios
    // requires servers. The clock is then fixed at 15/03/2024 23:59:58 so the local date is known.
    void SetUp() override {
        if (!fServidor->Falha().isEmpty()) {
            if (IsServidoresObrigatorios()) {
                FAIL() << fServidor->Falha().toStdString();
            }
            GTEST_SKIP() << fServidor->Falha().toStdString();
        }
        TContextoAplicacao::DefinirRelogio(
            std::make_shared<TRelogioFixo>(QDateTime(QDate(2024, 3, 15), QTime(23, 59, 58))));
        Configurar(QStringLiteral("https://127.0.0.1:%1").arg(fServidor->Porta()), fServidor->ArquivoCa());
    }

    // Writes Implantacao.ini: probe at a local listener, the service at `aUrl`.
    void Configurar(const QString& aUrl, const QString& aArquivoCa, int aPortaTeste = 0) const {
        // A non-zero aPortaTeste replaces the probe listener's port, for example a closed port to
        // act as no internet.
        const int portaTeste = aPortaTeste != 0 ? aPortaTeste : fSonda.Porta();
        QString ini =
            QStringLiteral("[INTERNET]\nENDERECO_TESTE=http://127.0.0.1:%1/\n[WEBSERVICE]\nURL_BASE=%2\n")
                .arg(portaTeste)
                .arg(aUrl);
        // CA_ARQUIVO is written only when given. Without it only the system CAs apply, as the
        // certificate test relies on.
        if (!aArquivoCa.isEmpty()) {
            ini += QStringLiteral("CA_ARQUIVO=%1\n").arg(aArquivoCa);
        }
        fPasta.Escrever("Implantacao.ini", ini.toUtf8());
    }

    // The server is static and shared by the suite. The folder and the probe listener are new for
    // each test.
    static std::unique_ptr<TServidorHttpsTeste> fServidor;
    TPastaTeste fPasta;
    TOuvinteTcp fSonda;
};

std::unique_ptr<TServidorHttpsTeste> DataInternet::fServidor;

TEST_F(DataInternet, ComparaADataDoServicoComADoComputador) {
    struct Caso {
        QByteArray corpo;
        bool diferente;
    };
    // With the clock on 15/03/2024, both dd/MM/yyyy and d/M/yy replies are parsed and surrounding
    // whitespace is ignored. So "15/3/24" is the same date, while "14/03/24" and a year earlier
    // differ.
    for (const Caso& c : {Caso{"15/03/2024", false}, Caso{"16/03/2024", true}, Caso{"15/03/2023", true},
                          Caso{" 15/03/2024\r\n", false}, Caso{"15/3/24", false}, Caso{"14/03/24", true}}) {
        fServidor->DefinirCorpo(c.corpo);
        EXPECT_EQ(THelperSystem::doDataInternetDiferente(), c.diferente) << c.corpo.toStdString();
    }
    // A trailing "/" on the base address is not doubled.
    Configurar(QStringLiteral("https://127.0.0.1:%1/").arg(fServidor->Porta()), fServidor->ArquivoCa());
    fServidor->DefinirCorpo("15/03/2024");
    EXPECT_FALSE(THelperSystem::doDataInternetDiferente());
}

TEST_F(DataInternet, RespostaOuServicoInvalidosSaoErros) {
    // HTML, the impossible date 31/02, an empty body and ISO order are each rejected as an invalid
    // reply.
    for (const QByteArray& corpo : {QByteArray("<html>erro</html>"), QByteArray("31/02/2024"), QByteArray(),
                                    QByteArray("2024-03-15")}) {
        fServidor->DefinirCorpo(corpo);
        EsperarErro([] { THelperSystem::doDataInternetDiferente(); }, "Resposta inválida do web service");
    }

    // The expected message shows the server's 503 status is reported with its code.
    Configurar(QStringLiteral("https://127.0.0.1:%1/status/503").arg(fServidor->Porta()),
               fServidor->ArquivoCa());
    EsperarErro([] { THelperSystem::doDataInternetDiferente(); }, "respondeu HTTP 503");

    Configurar(QStringLiteral("https://127.0.0.1:%1").arg(doPortaFechada()), fServidor->ArquivoCa());
    EsperarErro([] { THelperSystem::doDataInternetDiferente(); }, "Não foi possível acessar o web service");

    // A plain http base address is refused with its own message, even with a CA configured.
    Configurar(QStringLiteral("http://127.0.0.1:%1").arg(fServidor->Porta()), fServidor->ArquivoCa());
    EsperarErro([] { THelperSystem::doDataInternetDiferente(); }, "deve usar HTTPS");
}

TEST_F(DataInternet, CertificadoNaoConfiavelEErro) {
    fServidor->DefinirCorpo("15/03/2024");
    // Only the system CAs: the local CA is unknown.
    Configurar(QStringLiteral("https://127.0.0.1:%1").arg(fServidor->Porta()), {});
    EsperarErro([] { THelperSystem::doDataInternetDiferente(); }, "não é confiável");

    // Trusted CA, but the certificate is not for this host name.
    Configurar(QStringLiteral("https://localhost:%1").arg(fServidor->Porta()), fServidor->ArquivoCa());
    EsperarErro([] { THelperSystem::doDataInternetDiferente(); }, "não é confiável");

    // A missing CA file and one that cannot be parsed get distinct messages, both naming the
    // [WEBSERVICE] CA_ARQUIVO setting. The relative "lixo.pem" is found in the test folder.
    Configurar(QStringLiteral("https://127.0.0.1:%1").arg(fServidor->Porta()), fPasta.Arquivo("falta.pem"));
    EsperarErro([] { THelperSystem::doDataInternetDiferente(); }, "não encontrado ([WEBSERVICE] CA_ARQUIVO)");

    fPasta.Escrever("lixo.pem", "isto não é um certificado");
    Configurar(QStringLiteral("https://127.0.0.1:%1").arg(fServidor->Porta()), "lixo.pem");
    EsperarErro([] { THelperSystem::doDataInternetDiferente(); },
                "não pôde ser lido ([WEBSERVICE] CA_ARQUIVO)");
}

TEST_F(DataInternet, SondaHttpsVerificaOCertificado) {
    const QString url = QStringLiteral("https://127.0.0.1:%1/").arg(fServidor->Porta());
    // SetUp configured the test CA, so the HTTPS probe succeeds. After the CA is removed, the same
    // probe fails, showing the probe checks the certificate against that setting.
    EXPECT_TRUE(THelperSystem::IsPossuiInternet(url));
    Configurar(url, {});
    EXPECT_FALSE(THelperSystem::IsPossuiInternet(url));
}

TEST_F(DataInternet, SemInternetNaoConsultaOServico) {
    const TOuvinteTcp servico;
    // The probe port is closed, so the check reports no difference. The service listener never saw
    // a connection, which shows the service was not called.
    Configurar(QStringLiteral("https://127.0.0.1:%1").arg(servico.Porta()), {}, doPortaFechada());
    EXPECT_FALSE(THelperSystem::doDataInternetDiferente());
    EXPECT_FALSE(servico.IsConexaoPendente());
}

} // namespace
