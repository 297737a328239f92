/*
 * Tests the settings form TfrmConfiguracao against real ini files. Each test runs in a fresh
 * temporary folder that is both the working directory and the executable folder, and opens the
 * form with a scripted dialog fake. It then drives widgets found by object name and reads back
 * what was saved through THelperIni. The fixture also holds a SQLite session of the program, so a
 * test can check that the form's connection test leaves it alone. TearDown destroys the form
 * before disconnecting that session, then clears the machine identity used for password
 * protection.
 */
#include "core/ContextoAplicacao.h"
#include "core/HelperIni.h"
#include "core/ProtecaoSegredo.h"
#include "data/ConexaoQtSql.h"
#include "data/SessaoBanco.h"
#include "support/DialogosFake.h"
#include "ui/telas/FormularioConfiguracao.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Working directory and executable folder of the test; restored afterwards.
class TPastaConfiguracao {
public:
    // fAnterior is taken before the working directory changes. The destructor restores it before
    // fPasta is destroyed, so the temporary folder is not the current directory when it is
    // removed.
    TPastaConfiguracao() : fAnterior(QDir::currentPath()) {
        QDir::setCurrent(fPasta.path());
        TContextoAplicacao::DefinirPastaExecutavel(fPasta.path());
    }
    ~TPastaConfiguracao() {
        QDir::setCurrent(fAnterior);
        TContextoAplicacao::DefinirPastaExecutavel({});
    }
    TPastaConfiguracao(const TPastaConfiguracao&) = delete;
    TPastaConfiguracao& operator=(const TPastaConfiguracao&) = delete;

    QString Arquivo(const QString& aNome) const { return fPasta.filePath(aNome); }
    // Truncates any existing file. The ASSERT only returns from this helper, but it still marks
    // the test as failed.
    void Escrever(const QString& aNome, const QByteArray& aConteudo) const {
        QFile arquivo(Arquivo(aNome));
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        arquivo.write(aConteudo);
    }
    QByteArray Ler(const QString& aNome) const {
        QFile arquivo(Arquivo(aNome));
        // A missing file reads as an empty array.
        return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
    }

private:
    QTemporaryDir fPasta;
    QString fAnterior;
};

// A settings form over a fresh folder, next to the program's own session
// (SQLite), which the form must never touch.
class Configuracao : public testing::Test {
protected:
    // The session's connection has no database yet; only the connection-test case points it at
    // one.
    void SetUp() override {
        fSessao = TSessaoBanco::New(TConexaoQtSql::New(TipoBanco::SQLite));
        fDialogos = std::make_shared<TDialogosFake>();
    }
    void TearDown() override {
        fTela.reset();
        fSessao->Conexao()->Desconectar();
        TProtecaoSegredo::DefinirIdentidadeMaquina({});
    }

    // A second call replaces the previous form with one that loads the configuration afresh. Tests
    // rely on this to check what was saved.
    TfrmConfiguracao& Abrir() {
        fTela = std::make_unique<TfrmConfiguracao>(fDialogos);
        fTela->show();
        return *fTela;
    }
    // Looks the widget up by object name; a missing one fails the test with that name in the
    // message.
    template <typename T> T* Campo(const char* aNome) {
        T* campo = fTela->findChild<T*>(QString::fromLatin1(aNome));
        EXPECT_NE(campo, nullptr) << aNome;
        return campo;
    }
    void Clicar(const char* aBotao) { QTest::mouseClick(Campo<QAbstractButton>(aBotao), Qt::LeftButton); }
    QString Texto(const char* aCampo) { return Campo<QLineEdit>(aCampo)->text(); }
    bool Marcado(const char* aCaixa) { return Campo<QCheckBox>(aCaixa)->isChecked(); }

    TPastaConfiguracao fPasta;
    TSessaoBancoPtr fSessao;
    std::shared_ptr<TDialogosFake> fDialogos;
    std::unique_ptr<TfrmConfiguracao> fTela;
};

// Reads a [CONEXAO] key the same way the program does. The default "<ausente>" tells a missing key
// apart from an empty value.
QString conexao(const char* aCampo, const QString& aPadrao = QStringLiteral("<ausente>")) {
    return THelperIni::doLeString(QStringLiteral("CONEXAO"), QString::fromLatin1(aCampo), aPadrao);
}

// Saves a PNG of the widget under screenshots beside the executable's folder, creating the folder
// when needed.
void doCapturar(QWidget* aTela, const QString& aNome) {
    const QString pasta = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(pasta);
    const QString arquivo = QDir(pasta).absoluteFilePath(aNome + QStringLiteral(".png"));
    EXPECT_TRUE(aTela->grab().save(arquivo)) << arquivo.toStdString();
}

} // namespace

// Only Implantacao.ini exists, and it supplies the password; every other field shows its default.
// Opening must neither show a dialog nor create String_Conexao.ini.
TEST_F(Configuracao, ArquivoAusenteMostraPadroesESenhaDaImplantacao) {
    fPasta.Escrever(QStringLiteral("Implantacao.ini"), "[CONFIGURACAO]\r\nPassword=chave-padrao\r\n");
    Abrir();

    EXPECT_EQ(Texto("edtServidor"), QString());
    EXPECT_EQ(Texto("edtBanco"), QString());
    EXPECT_EQ(Texto("edtUsuario"), QStringLiteral("SYSDBA"));
    EXPECT_EQ(Texto("edtSenha"), QStringLiteral("chave-padrao"));
    // The 12 characters of "chave-padrao" are masked as 12 asterisks.
    EXPECT_EQ(Campo<QLineEdit>("edtSenha")->displayText(), QStringLiteral("************"));
    EXPECT_EQ(Campo<QLineEdit>("edtSenha")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Campo<QSpinBox>("edtPorta")->value(), 3050);
    EXPECT_FALSE(Marcado("ckbLogSQL"));
    EXPECT_FALSE(Marcado("ckbGravaLogEnvioParametros"));
    EXPECT_TRUE(Marcado("ckbExibeDashboard"));
    EXPECT_FALSE(Marcado("ckbExigeResponsavelTecnico"));
    EXPECT_FALSE(Marcado("ckbModoSincrono"));
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
    EXPECT_FALSE(QFile::exists(fPasta.Arquivo(QStringLiteral("String_Conexao.ini"))));
}

// A plain-text password from an older file is shown as it is. The expectations fix the flag
// parsing: GRAVAR_LOG_SQL=2 counts as checked and MODO_SINCRONO=abc as unchecked.
TEST_F(Configuracao, CarregaValoresDoArquivoComSenhaEmTextoPuroDeVersaoAnterior) {
    fPasta.Escrever(QStringLiteral("String_Conexao.ini"),
                    "[CONEXAO]\r\nServidor=srv01\r\nDatabase=C:\\Dados\\KARDO.FDB\r\nUser_name=ADMIN\r\n"
                    "Password=segredo-antigo\r\nPorta=3051\r\n"
                    "[PARAMETROS]\r\nGRAVAR_LOG_SQL=2\r\nGRAVAR_LOG_CAMPOS=1\r\nEXIBE_DASHBOARD=0\r\n"
                    "EXIGE_RESPONSAVEL_TECNICO=1\r\nMODO_SINCRONO=abc\r\n");
    Abrir();

    EXPECT_EQ(Texto("edtServidor"), QStringLiteral("srv01"));
    EXPECT_EQ(Texto("edtBanco"), QStringLiteral("C:\\Dados\\KARDO.FDB"));
    EXPECT_EQ(Texto("edtUsuario"), QStringLiteral("ADMIN"));
    EXPECT_EQ(Texto("edtSenha"), QStringLiteral("segredo-antigo"));
    EXPECT_EQ(Campo<QSpinBox>("edtPorta")->value(), 3051);
    EXPECT_TRUE(Marcado("ckbLogSQL"));
    EXPECT_TRUE(Marcado("ckbGravaLogEnvioParametros"));
    EXPECT_FALSE(Marcado("ckbExibeDashboard"));
    EXPECT_TRUE(Marcado("ckbExigeResponsavelTecnico"));
    EXPECT_FALSE(Marcado("ckbModoSincrono"));
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
}

// Saving shows no message and keeps the form open. The file holds the protection prefix instead of
// the typed password, yet THelperIni reads the original back. Neither Driver nor TIPO_BANCO is
// written.
TEST_F(Configuracao, GravarCriaArquivoComSenhaProtegidaESemMensagem) {
    Abrir();
    Campo<QLineEdit>("edtServidor")->setText(QStringLiteral("srv02"));
    Campo<QLineEdit>("edtBanco")->setText(QStringLiteral("/dados/kardo.fdb"));
    Campo<QLineEdit>("edtUsuario")->setText(QStringLiteral("OPERADOR"));
    Campo<QLineEdit>("edtSenha")->setText(QStringLiteral("s3nh@-nova"));
    Campo<QSpinBox>("edtPorta")->setValue(3055);
    Campo<QCheckBox>("ckbLogSQL")->setChecked(true);
    Campo<QCheckBox>("ckbExibeDashboard")->setChecked(false);
    Campo<QCheckBox>("ckbModoSincrono")->setChecked(true);
    Clicar("btnGravar");

    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
    EXPECT_TRUE(fTela->isVisible());
    const QByteArray gravado = fPasta.Ler(QStringLiteral("String_Conexao.ini"));
    EXPECT_FALSE(gravado.contains("s3nh@-nova")) << gravado.constData();
    EXPECT_TRUE(gravado.contains(TProtecaoSegredo::Prefixo().toUtf8()));
    EXPECT_EQ(conexao("Password"), QStringLiteral("s3nh@-nova"));
    EXPECT_EQ(conexao("Porta"), QStringLiteral("3055"));
    EXPECT_EQ(conexao("Driver"), QStringLiteral("<ausente>"));
    EXPECT_FALSE(gravado.contains("TIPO_BANCO"));

    // A new form reads back what was saved.
    Abrir();
    EXPECT_EQ(Texto("edtServidor"), QStringLiteral("srv02"));
    EXPECT_EQ(Texto("edtBanco"), QStringLiteral("/dados/kardo.fdb"));
    EXPECT_EQ(Texto("edtUsuario"), QStringLiteral("OPERADOR"));
    EXPECT_EQ(Texto("edtSenha"), QStringLiteral("s3nh@-nova"));
    EXPECT_EQ(Campo<QSpinBox>("edtPorta")->value(), 3055);
    EXPECT_TRUE(Marcado("ckbLogSQL"));
    EXPECT_FALSE(Marcado("ckbGravaLogEnvioParametros"));
    EXPECT_FALSE(Marcado("ckbExibeDashboard"));
    EXPECT_FALSE(Marcado("ckbExigeResponsavelTecnico"));
    EXPECT_TRUE(Marcado("ckbModoSincrono"));
}

// Clearing the password still writes the key, with an empty value, instead of keeping the old one.
TEST_F(Configuracao, SenhaVaziaGravaPasswordVazio) {
    fPasta.Escrever(QStringLiteral("String_Conexao.ini"), "[CONEXAO]\r\nPassword=antiga\r\n");
    Abrir();
    Campo<QLineEdit>("edtSenha")->clear();
    Clicar("btnGravar");

    EXPECT_EQ(conexao("Password"), QString());
    EXPECT_TRUE(fPasta.Ler(QStringLiteral("String_Conexao.ini")).contains("Password="));
}

// The password is protected under one machine identity and read under another, so loading it
// fails. Servidor, written under the current identity, must still appear, and exactly one ERRO
// dialog of type tmDanger is shown.
TEST_F(Configuracao, FalhaAoCarregarMostraErroEMantemCamposJaLidos) {
    // A password protected on another machine cannot be opened here.
    TProtecaoSegredo::DefinirIdentidadeMaquina("outra-maquina");
    THelperIni::doGravaString(QStringLiteral("CONEXAO"), QStringLiteral("Password"), QStringLiteral("x"));
    TProtecaoSegredo::DefinirIdentidadeMaquina("esta-maquina");
    THelperIni::doGravaString(QStringLiteral("CONEXAO"), QStringLiteral("Servidor"), QStringLiteral("srv03"));
    Abrir();

    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas().at(0).Tipo, tmDanger);
    EXPECT_EQ(fDialogos->Chamadas().at(0).Titulo, QStringLiteral("ERRO"));
    EXPECT_FALSE(fDialogos->Chamadas().at(0).Mensagem.isEmpty());
    EXPECT_EQ(Texto("edtServidor"), QStringLiteral("srv03"));
    EXPECT_EQ(Texto("edtUsuario"), QStringLiteral("SYSDBA"));
}

TEST_F(Configuracao, FalhaAoGravarMostraErro) {
    Abrir();
    // A folder where the file should be makes every write fail.
    ASSERT_TRUE(QDir(fPasta.Arquivo({})).mkdir(QStringLiteral("String_Conexao.ini")));
    Clicar("btnGravar");

    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas().at(0).Tipo, tmDanger);
    EXPECT_EQ(fDialogos->Chamadas().at(0).Titulo, QStringLiteral("ERRO"));
    EXPECT_TRUE(fTela->isVisible());
}

// The form tests the values typed on screen, using its own connection. A wrong path produces an
// error that names the file. A right path reports success, while the saved Database and the
// program's session stay on programa.sqlite and that session keeps accepting inserts.
TEST_F(Configuracao, TestarConexaoUsaValoresDaTelaNumaConexaoPropria) {
    // The program's own session, open on its database.
    const QString bancoDoPrograma = fPasta.Arquivo(QStringLiteral("programa.sqlite"));
    fPasta.Escrever(QStringLiteral("programa.sqlite"), {});
    iConexao& conexaoDoPrograma = *fSessao->Conexao();
    conexaoDoPrograma.DataBase(bancoDoPrograma).LerParametros();
    conexaoDoPrograma.ExecuteSQLDireto(QStringLiteral("CREATE TABLE TB_TESTE (X INTEGER)"));

    const QString bancoNovo = fPasta.Arquivo(QStringLiteral("novo.sqlite"));
    fPasta.Escrever(QStringLiteral("novo.sqlite"), {});
    fPasta.Escrever(
        QStringLiteral("String_Conexao.ini"),
        QStringLiteral("[CONEXAO]\r\nTIPO_BANCO=2\r\nDatabase=%1\r\n").arg(bancoDoPrograma).toUtf8());
    Abrir();

    // Values typed and not saved: a wrong one fails, and the program goes on working.
    Campo<QLineEdit>("edtBanco")->setText(fPasta.Arquivo(QStringLiteral("nao-existe.sqlite")));
    Clicar("btnTestarConexao");
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas().at(0).Tipo, tmDanger);
    EXPECT_EQ(fDialogos->Chamadas().at(0).Titulo, QStringLiteral("ERRO"));
    EXPECT_TRUE(fDialogos->Chamadas().at(0).Mensagem.contains(QStringLiteral("nao-existe.sqlite")))
        << fDialogos->Chamadas().at(0).Mensagem.toStdString();
    EXPECT_EQ(conexaoDoPrograma.ValorDataBase(), bancoDoPrograma);
    EXPECT_NO_THROW(conexaoDoPrograma.ExecuteSQLDireto(QStringLiteral("INSERT INTO TB_TESTE VALUES (1)")));

    // A right one typed over it connects, still without saving anything.
    fDialogos->Limpar();
    Campo<QLineEdit>("edtBanco")->setText(bancoNovo);
    Clicar("btnTestarConexao");
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas().at(0).Tipo, tmSuccess);
    EXPECT_EQ(fDialogos->Chamadas().at(0).Titulo, QStringLiteral("AVISO"));
    EXPECT_EQ(fDialogos->Chamadas().at(0).Mensagem, QStringLiteral("Conectado com Banco de Dados !"));
    EXPECT_EQ(conexao("Database"), bancoDoPrograma);
    EXPECT_EQ(conexaoDoPrograma.ValorDataBase(), bancoDoPrograma);
    EXPECT_NO_THROW(conexaoDoPrograma.ExecuteSQLDireto(QStringLiteral("INSERT INTO TB_TESTE VALUES (2)")));
}

// Each case pairs a TIPO_BANCO code with its expected port when Porta is missing or empty; an
// explicit value is kept. For example, "4" with "Porta=" shows and saves 3306, and "3" with 1500
// keeps 1500. The loop rewrites the same file and reopens the form for each case.
TEST_F(Configuracao, PortaVaziaMostraEGravaAPortaPadraoDoTipoDeBanco) {
    struct Caso {
        const char* tipo;
        const char* porta; // nullptr: no Porta line
        int esperada;
    };
    for (const Caso& c : {Caso{"0", nullptr, 3050}, Caso{"1", nullptr, 5432}, Caso{"3", nullptr, 1433},
                          Caso{"4", nullptr, 3306}, Caso{"4", "", 3306}, Caso{"3", "1500", 1500}}) {
        QByteArray ini = QByteArray("[CONEXAO]\r\nTIPO_BANCO=") + c.tipo + "\r\n";
        if (c.porta) {
            ini += QByteArray("Porta=") + c.porta + "\r\n";
        }
        fPasta.Escrever(QStringLiteral("String_Conexao.ini"), ini);
        Abrir();
        EXPECT_EQ(Campo<QSpinBox>("edtPorta")->value(), c.esperada) << c.tipo;
        Clicar("btnGravar");
        EXPECT_EQ(conexao("Porta"), QString::number(c.esperada)) << c.tipo;
    }
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
}

// The file chooser is injected and receives the field's current text. An empty answer counts as a
// cancel and leaves the field unchanged. The updates button must be disabled but still show a
// tooltip.
TEST_F(Configuracao, BotaoDaPastaPreencheCaminhoEFecharFechaATela) {
    Abrir();
    QString caminhoAtual;
    QString resposta = QStringLiteral("/dados/escolhido.fdb");
    fTela->DefinirEscolheArquivo([&](QWidget*, const QString&, const QString& aAtual) {
        caminhoAtual = aAtual;
        return resposta;
    });
    Campo<QLineEdit>("edtBanco")->setText(QStringLiteral("/dados/anterior.fdb"));
    Clicar("btnBanco");
    EXPECT_EQ(caminhoAtual, QStringLiteral("/dados/anterior.fdb"));
    EXPECT_EQ(Texto("edtBanco"), QStringLiteral("/dados/escolhido.fdb"));

    resposta.clear(); // cancelled
    Clicar("btnBanco");
    EXPECT_EQ(Texto("edtBanco"), QStringLiteral("/dados/escolhido.fdb"));

    EXPECT_FALSE(Campo<QPushButton>("btnAcoes")->isEnabled());
    EXPECT_FALSE(Campo<QPushButton>("btnAcoes")->toolTip().isEmpty());

    Clicar("btnFechar");
    EXPECT_FALSE(fTela->isVisible());
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
}

// Presses the left button at (100, 10) on the top bar, moves by (30, 20) and releases. The window
// must move by the same offset. Events are sent directly to the widget, so no real pointer is
// needed.
TEST_F(Configuracao, ArrastarBarraDoTopoMoveATela) {
    Abrir();
    QWidget* topo = Campo<QWidget>("pnlTopo");
    const QPoint inicio = fTela->pos();
    const QPointF local(100, 10);
    const QPointF global = topo->mapToGlobal(local);
    QMouseEvent pressiona(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(topo, &pressiona);
    QMouseEvent move(QEvent::MouseMove, local + QPointF(30, 20), global + QPointF(30, 20), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(topo, &move);
    QMouseEvent solta(QEvent::MouseButtonRelease, local + QPointF(30, 20), global + QPointF(30, 20),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(topo, &solta);

    EXPECT_EQ(fTela->pos(), inicio + QPoint(30, 20));
}

TEST_F(Configuracao, TelaTemTamanhoTituloETextosDaConfiguracao) {
    fPasta.Escrever(QStringLiteral("String_Conexao.ini"),
                    "[CONEXAO]\r\nServidor=localhost\r\nDatabase=/opt/kardo/dados/KARDO.FDB\r\n"
                    "User_name=SYSDBA\r\nPassword=masterkey\r\nPorta=3050\r\n");
    TfrmConfiguracao& tela = Abrir();

    // The fixed size, modality, frameless flag and captions are asserted exactly, then a
    // screenshot is kept.
    EXPECT_EQ(tela.size(), QSize(683, 382));
    EXPECT_TRUE(tela.isModal());
    EXPECT_TRUE(tela.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(tela.windowTitle(), QStringLiteral("CONFIGURAÇÕES DO SISTEMA"));
    EXPECT_EQ(Campo<QPushButton>("btnGravar")->text(), QStringLiteral("GRAVAR"));
    EXPECT_EQ(Campo<QPushButton>("btnTestarConexao")->text(), QStringLiteral("TESTAR CONEXÃO"));
    EXPECT_EQ(Campo<QPushButton>("btnAcoes")->text(), QStringLiteral("ATUALIZAÇÕES"));
    EXPECT_EQ(Campo<QCheckBox>("ckbExigeResponsavelTecnico")->text(),
              QStringLiteral("UF exige Responsável Tecnico"));
    doCapturar(&tela, QStringLiteral("configuracao"));
}
