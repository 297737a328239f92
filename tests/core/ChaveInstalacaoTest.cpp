/*
 * Exercises TChaveInstalacao, a key generated per installation that protects text values. The
 * tests cover generation, protecting and reading values back, storage in Implantacao.ini bound to
 * the machine identity, and export to and import from a password-protected file. The fixture pins
 * TProtecaoSegredo's machine identity before each test and clears it after. A test switches it to
 * "maquina-b" partway through to read its files as another computer would. Failures are checked
 * through the text mensagemDe collects from the call that throws, so the wording of the messages,
 * including the admin commands they name, is part of what is tested.
 */
#include "core/ChaveInstalacao.h"
#include "core/Erro.h"
#include "core/HelperIni.h"
#include "core/ProtecaoSegredo.h"
#include "support/Apoio.h"
#include "support/MensagemErro.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Export password shared by the export and import tests; it has the 8 characters doExportar
// requires, while a 7-character one is refused further down.
const QString kSenhaArquivo = QStringLiteral("senha do pendrive");

// Each test is on "machine A" and gives the default identity back.
class ChaveInstalacao : public ::testing::Test {
protected:
    void SetUp() override { TProtecaoSegredo::DefinirIdentidadeMaquina("maquina-a"); }
    void TearDown() override { TProtecaoSegredo::DefinirIdentidadeMaquina({}); }

    // Fresh for each test, since gtest builds a new fixture object per TEST_F, so files written by
    // one test never reach another.
    TPastaTeste fPasta;
};

TEST_F(ChaveInstalacao, ProtegeELeComAMesmaChaveSo) {
    const TChaveInstalacaoPtr chave = TChaveInstalacao::doGerar();
    const QString protegido = chave->doProteger(QStringLiteral("senha-ção 1234"));
    EXPECT_TRUE(protegido.startsWith("KARDO-INST1:")) << protegido.toStdString();
    EXPECT_FALSE(protegido.contains("1234"));
    EXPECT_NE(chave->doProteger(QStringLiteral("senha-ção 1234")), protegido); // a nonce of its own
    EXPECT_EQ(chave->doDesproteger(protegido), "senha-ção 1234");
    // An empty input protects to an empty string rather than to a tagged value.
    EXPECT_EQ(chave->doProteger({}), "");

    // Another installation's key, a changed value, the machine-bound form: a clear refusal.
    const TChaveInstalacaoPtr outra = TChaveInstalacao::doGerar();
    EXPECT_FALSE(outra->IsMesmaChave(*chave));
    EXPECT_NE(outra->Impressao(), chave->Impressao());
    QString alterado = protegido;
    // Index 20 lies past the prefix checked above, so this alters the payload; an 'A' becomes 'B'
    // and any other character becomes 'A', so the copy always differs from the original.
    alterado[20] = alterado[20] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // The original, a tampered copy and an undecodable payload all give the same wrong-key message
    // from another key, so the text does not reveal which case it was.
    for (const QString& valor : {protegido, alterado, QStringLiteral("KARDO-INST1:%%%")}) {
        const QString erro = mensagemDe([&] { outra->doDesproteger(valor); });
        EXPECT_TRUE(erro.contains("outra chave de instalação")) << erro.toStdString();
        EXPECT_TRUE(erro.contains("kardo-admin chave-instalacao importar")) << erro.toStdString();
    }
    // The right key also refuses the tampered copy; only that some error is raised is checked, not
    // its text.
    EXPECT_FALSE(mensagemDe([&] { chave->doDesproteger(alterado); }) == "<nenhum erro>");

    // An absent key names the commands that bring one.
    const TChaveInstalacaoPtr ausente = TChaveInstalacao::doAusente();
    EXPECT_FALSE(ausente->IsDisponivel());
    EXPECT_EQ(ausente->Impressao(), "");
    // Protect, read, save and export on an absent key each fail with exactly the MensagemAusente
    // text.
    for (const auto& uso : std::initializer_list<std::function<void()>>{
             [&] { ausente->doProteger(QStringLiteral("x")); }, [&] { ausente->doDesproteger(protegido); },
             [&] { ausente->doGravar(fPasta.Arquivo("Implantacao.ini")); },
             [&] { ausente->doExportar(fPasta.Arquivo("chave.kardo"), kSenhaArquivo); }}) {
        EXPECT_EQ(mensagemDe(uso), TChaveInstalacao::MensagemAusente());
    }
    EXPECT_TRUE(TChaveInstalacao::MensagemAusente().contains("kardo-admin chave-instalacao exportar"));
    EXPECT_TRUE(TChaveInstalacao::MensagemAusente().contains("kardo-admin chave-instalacao importar"));
}

// Implantacao.ini keeps the key protected for the machine: the file copied to
// another computer does not carry it.
TEST_F(ChaveInstalacao, GuardadaNaImplantacaoPresaAMaquina) {
    const QString ini = fPasta.Arquivo("Implantacao.ini");
    fPasta.Escrever("Implantacao.ini", "[SMTP]\nHOST=smtp.exemplo\n");
    // An ini without the key entry makes doLer return null rather than throw, and IsGravada
    // reports false.
    EXPECT_EQ(TChaveInstalacao::doLer(ini), nullptr);
    EXPECT_FALSE(TChaveInstalacao::IsGravada(ini));
    // doCarregar does not hand back null here: it returns a key object whose Motivo says why it is
    // unusable.
    EXPECT_EQ(TChaveInstalacao::doCarregar(ini)->Motivo(), TChaveInstalacao::MensagemAusente());

    const TChaveInstalacaoPtr chave = TChaveInstalacao::doGerar();
    chave->doGravar(ini);
    // The key is stored under SEGREDOS/CHAVE_INSTALACAO with TProtecaoSegredo's prefix, and the
    // existing SMTP entry is kept.
    const QString gravada = THelperIni::doLeString("SEGREDOS", "CHAVE_INSTALACAO", {}, ini);
    EXPECT_TRUE(gravada.startsWith(TProtecaoSegredo::Prefixo())) << gravada.toStdString();
    EXPECT_EQ(THelperIni::doLeString("SMTP", "HOST", {}, ini), "smtp.exemplo");
    const TChaveInstalacaoPtr lida = TChaveInstalacao::doLer(ini);
    ASSERT_NE(lida, nullptr);
    EXPECT_TRUE(lida->IsMesmaChave(*chave));
    EXPECT_EQ(lida->doDesproteger(chave->doProteger(QStringLiteral("x"))), "x");

    // Under another machine identity the entry is still present, so IsGravada stays true, but
    // doLer throws because the machine-bound protection no longer opens.
    TProtecaoSegredo::DefinirIdentidadeMaquina("maquina-b");
    EXPECT_TRUE(TChaveInstalacao::IsGravada(ini));
    const QString erro = mensagemDe([&] { TChaveInstalacao::doLer(ini); });
    EXPECT_TRUE(erro.contains("protegida em outro computador")) << erro.toStdString();
    EXPECT_TRUE(erro.contains("kardo-admin chave-instalacao importar")) << erro.toStdString();
    // doCarregar turns that same failure into an unavailable key whose Motivo is the exact text
    // doLer threw.
    const TChaveInstalacaoPtr carregada = TChaveInstalacao::doCarregar(ini);
    EXPECT_FALSE(carregada->IsDisponivel());
    EXPECT_EQ(carregada->Motivo(), erro);
}

TEST_F(ChaveInstalacao, ExportadaComSenhaEImportadaEmOutraMaquina) {
    const TChaveInstalacaoPtr chave = TChaveInstalacao::doGerar();
    const QString arquivo = fPasta.Arquivo("chave.kardo");
    chave->doExportar(arquivo, kSenhaArquivo);
    const QByteArray conteudo = fPasta.Ler("chave.kardo");
    EXPECT_TRUE(conteudo.contains("\"kdf\": \"pbkdf2-sha256\"")) << conteudo.toStdString();
    EXPECT_EQ(QFile::permissions(arquivo) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // An existing file is never overwritten.
    EXPECT_TRUE(mensagemDe([&] { chave->doExportar(arquivo, kSenhaArquivo); }).contains("já existe"));
    EXPECT_EQ(fPasta.Ler("chave.kardo"), conteudo);
    EXPECT_TRUE(mensagemDe([&] {
                    chave->doExportar(fPasta.Arquivo("curta.kardo"), QStringLiteral("1234567"));
                }).contains("pelo menos 8 caracteres"));
    EXPECT_FALSE(QFile::exists(fPasta.Arquivo("curta.kardo")));

    // Import runs under another machine identity, since the exported file is bound to the
    // password, not to the computer.
    TProtecaoSegredo::DefinirIdentidadeMaquina("maquina-b");
    const TChaveInstalacaoPtr importada = TChaveInstalacao::doImportar(arquivo, kSenhaArquivo);
    EXPECT_TRUE(importada->IsMesmaChave(*chave));
    EXPECT_EQ(importada->Impressao(), chave->Impressao());
    EXPECT_EQ(importada->doDesproteger(chave->doProteger(QStringLiteral("de A para B"))), "de A para B");

    // A wrong password or any changed value of the file: refused, without telling which.
    const QString senhaErrada = mensagemDe([&] { TChaveInstalacao::doImportar(arquivo, "outra senha"); });
    EXPECT_TRUE(senhaErrada.startsWith("Senha incorreta ou arquivo da chave de instalação danificado"))
        << senhaErrada.toStdString();
    // Each pass lowers the iteration count by one or swaps in another salt, writes the file back
    // and expects exactly the wrong-password message, so a changed derivation parameter cannot be
    // told apart from a bad password.
    QJsonObject json = QJsonDocument::fromJson(conteudo).object();
    for (const char* campo : {"iteracoes", "sal"}) {
        QJsonObject alterado = json;
        alterado[QLatin1String(campo)] = QString::fromLatin1(campo) == QLatin1String("iteracoes")
                                             ? QJsonValue(json["iteracoes"].toInt() - 1)
                                             : QJsonValue(QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA=="));
        fPasta.Escrever("alterado.kardo", QJsonDocument(alterado).toJson());
        EXPECT_EQ(mensagemDe(
                      [&] { TChaveInstalacao::doImportar(fPasta.Arquivo("alterado.kardo"), kSenhaArquivo); }),
                  senhaErrada)
            << campo;
    }
    // Not a key file at all.
    for (const QByteArray& lixo :
         {QByteArray("[CONEXAO]\nPassword=x\n"), QByteArray("{\"formato\": \"outro\"}"), QByteArray()}) {
        // Ini text, JSON with another formato, and an empty file each get the not-an-exported-key
        // message rather than the wrong-password one.
        fPasta.Escrever("lixo.kardo", lixo);
        EXPECT_TRUE(mensagemDe([&] {
                        TChaveInstalacao::doImportar(fPasta.Arquivo("lixo.kardo"), kSenhaArquivo);
                    }).contains("não é uma chave de instalação exportada"))
            << lixo.toStdString();
    }
    // A missing file fails on reading, with its own message, before any format check.
    EXPECT_TRUE(mensagemDe([&] {
                    TChaveInstalacao::doImportar(fPasta.Arquivo("nao-existe.kardo"), kSenhaArquivo);
                }).startsWith("Não foi possível ler o arquivo"));
}

} // namespace
