/*
 * Drives the issuer list and register screens through their widgets against a database instance
 * for every configured backend, with the dialogs, file chooser, internet check, date and lookup
 * services supplied by the fixture. Each test seeds TB_EMPRESA through SQL, opens the list screen,
 * registers a handler with noCadastro before clicking the button that opens the modal register
 * window, and then checks the recorded dialogs, the change counter, the database rows and the INI
 * settings. The fixture's fields record what the screens' callbacks observed, so assertions run
 * after the modal window has closed.
 */
#include "app/Inicializacao.h"
#include "core/ChaveInstalacao.h"
#include "core/HelperIni.h"
#include "core/Implantacao.h"
#include "core/ProtecaoSegredo.h"
#include "data/DataModuleDados.h"
#include "data/ServiceGeral.h"
#include "nfe/apoio/CertificadosTeste.h"
#include "registers/ConsultasCadastro.h"
#include "registers/apoio/ApoioConsultas.h"
#include "registers/apoio/ApoioTelasRegistros.h"
#include "registers/telas/FormularioCertificadoDigital.h"
#include "registers/telas/FormularioEmissoresCadastro.h"
#include "registers/telas/FormularioEmissoresConsulta.h"
#include "support/DialogosFake.h"
#include "ui/telas/FormularioPrincipal.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Registers the action to run on the next modal register window. It has to be called before the
// click that opens that window, because the window blocks until it closes and the action is the
// only code that can reach it.
void noCadastro(const std::function<void(TfrmEmissoresCadastro&)>& aAcao) {
    naJanelaModal<TfrmEmissoresCadastro>(aAcao);
}

// A valid issuer typed on the register screen.
struct TEmissorDigitado {
    // Typed in lower case; the saved row and the list show it upper-cased, as NOVA EMPRESA.
    QString Razao = QStringLiteral("nova empresa");
    // A formatted CNPJ with 14 digits; the same value is seeded as an existing issuer in the save
    // test, so only the street separates a duplicate from a new issuer.
    QString Cnpj = QStringLiteral("11.222.333/0001-81");
    QString Rua = QStringLiteral("rua das flores");
    // When false, preencher leaves the CRT combo untouched, which the register screen reports as
    // no CRT chosen.
    bool Crt = true;
    // The same code that inserir writes into CIDADE for the seeded rows.
    QString Ibge = QStringLiteral("3550308");
};

// Fills only the fields the save validation checks, in the order razão social, CNPJ, street and
// IBGE code, so each validation case can blank or change one field of an otherwise valid issuer.
void preencher(TfrmEmissoresCadastro& aCadastro, const TEmissorDigitado& aEmissor) {
    digitar(aCadastro, "edtRazaoSocial", aEmissor.Razao);
    digitar(aCadastro, "edtCnpj", aEmissor.Cnpj);
    digitar(aCadastro, "edtRua", aEmissor.Rua);
    digitar(aCadastro, "edtCodIbge", aEmissor.Ibge);
    // Index 0 of the combo counts as a chosen CRT; the validation case for a missing CRT relies on
    // the combo's initial state not counting as one.
    if (aEmissor.Crt) {
        controle<QComboBox>(aCadastro, "cmbCrt")->setCurrentIndex(0);
    }
}

// Fixture shared by all tests of the suite, parameterised by the database backend through
// TTesteTelasBanco, which supplies fSessao, fDados, fDialogos, fPasta and the helpers used here.
class EmissorTelas : public TTesteTelasBanco {
protected:
    // The machine identity is set before the base setup and cleared only after the base teardown,
    // so everything the session and screens protect during a test sees one fixed identity.
    void SetUp() override {
        TProtecaoSegredo::DefinirIdentidadeMaquina("maquina-de-teste");
        TTesteTelasBanco::SetUp();
        // fSessao can be null after the base setup; an installation key is only generated when a
        // session exists. The key is what lets protected columns start with
        // TChaveInstalacao::Prefixo() and be read back as plain text.
        if (fSessao) {
            fSessao->DefinirChaveInstalacao(TChaveInstalacao::doGerar());
        }
    }

    void TearDown() override {
        TTesteTelasBanco::TearDown();
        // An empty identity resets the process-wide setting so later suites do not inherit the
        // test identity.
        TProtecaoSegredo::DefinirIdentidadeMaquina({});
    }

    // Builds the dependencies every issuer screen gets. Each callback writes into a fixture field
    // rather than doing real work: changes are counted, the NF-e check consults fComNfe at call
    // time, and the file chooser records its title and returns fArquivoEscolhido. Tests start from
    // this and replace single callbacks.
    TDependenciasEmissores emissores() {
        TDependenciasEmissores dep;
        // Counts saves, deletions and inactivations the screen reports; refused or cancelled
        // actions must leave it unchanged.
        dep.emissoresAlterados = [this] { ++fAlteracoes; };
        // Looked up on each click, so ids added to fComNfe after the screen opened still take
        // effect.
        dep.possuiNfeProcessada = [this](int aId) { return fComNfe.contains(aId); };
        // An empty fArquivoEscolhido is returned as the chosen path unless a test sets one first.
        dep.cadastro.escolherArquivo = [this](QWidget*, const QString& aTitulo, const QString&) {
            fTitulosArquivo.append(aTitulo);
            return fArquivoEscolhido;
        };
        // Always reports a connection; the lookup test replaces this to simulate going offline.
        dep.cadastro.internet = [] { return true; };
        // A fixed today date, used by the certificate list to decide which rows are valid,
        // expiring today or expired.
        dep.cadastro.hoje = [] { return QDate(2026, 12, 16); };
        return dep;
    }

    // Creates a list screen with the recording dialogs and the given dependencies; the caller owns
    // it and the screen is destroyed at the end of the test's scope.
    std::unique_ptr<TfrmEmissoresConsulta> consulta(TDependenciasEmissores aDep) {
        auto tela = std::make_unique<TfrmEmissoresConsulta>(TDependenciasConsulta{fDialogos, {}}, fSessao,
                                                            std::move(aDep));
        // The window is shown at a fixed size so that row buttons and cell rectangles exist for
        // clicks and captures.
        tela->resize(1100, 500);
        tela->show();
        return tela;
    }
    // The list screen with the default dependencies from emissores().
    std::unique_ptr<TfrmEmissoresConsulta> consulta() { return consulta(emissores()); }

    // Seeds one issuer with CRT 1, the IBGE code in CIDADE, a contact e-mail and IE ISENTO. The
    // values are placed straight into the SQL text, so they must not contain quotes; every caller
    // passes fixed literals.
    void inserir(const QString& aRazao, const QString& aCnpj, const QString& aRua,
                 const QString& aStatus = QStringLiteral("ATIVO")) const {
        TServiceGeral(fSessao).doExecSQL(
            QStringLiteral("INSERT INTO TB_EMPRESA (RAZAO_SOCIAL, CNPJ, ENDERECO, CRT, "
                           "CIDADE, STATUS, EMAIL, IE) VALUES ('%1', '%2', '%3', 1, "
                           "'3550308', '%4', 'contato@empresa.com.br', 'ISENTO')")
                .arg(aRazao, aCnpj, aRua, aStatus));
    }

    // Counts every row of TB_EMPRESA, regardless of status.
    static int contarEmissores() { return doContar(QStringLiteral("SELECT ID_EMPRESA FROM TB_EMPRESA")); }

    // Incremented by the emissoresAlterados callback.
    int fAlteracoes = 0;
    // Ids of issuers for which possuiNfeProcessada answers true.
    QList<int> fComNfe;
    // Path the file chooser callback returns.
    QString fArquivoEscolhido;
    // Titles passed to the file chooser, one entry per time it was opened.
    QStringList fTitulosArquivo;
};

// Checks the list screen's labels, columns, row buttons, order, code format, totals, inactive
// colour and search.
TEST_P(EmissorTelas, ListaPesquisaCorDosInativosETotais) {
    // Seeded out of alphabetical order so the later check proves the list sorts by razão social.
    inserir(QStringLiteral("BETA COMERCIO"), QStringLiteral("22333444000155"), QStringLiteral("RUA B"));
    inserir(QStringLiteral("ALFA INDUSTRIA"), QStringLiteral("11222333000181"), QStringLiteral("RUA A"),
            QStringLiteral("INATIVO"));
    inserir(QStringLiteral("GAMA ABC"), QStringLiteral("33444555000166"), QStringLiteral("RUA C"));
    // The screen loads its rows when constructed, so seeding has to happen first.
    auto tela = consulta();

    EXPECT_EQ(controle<QLabel>(*tela, "lblTitulo")->text(), "CADASTRO - EMISSORES");
    EXPECT_EQ(controle<QLineEdit>(*tela, "edtPesquisa")->placeholderText(), "DIGITE O CNPJ OU RAZÃO SOCIAL");
    QStringList titulos;
    for (int c = 0; c < tela->Modelo().columnCount(); ++c) {
        titulos.append(tela->Modelo().headerData(c, Qt::Horizontal).toString());
    }
    // The first three columns belong to the row buttons whose captions are checked next; the data
    // columns start at index 3.
    EXPECT_EQ(titulos.mid(3),
              QStringList({"Código", "CNPJ", "Razão Social", "Inscrição Estadual", "E-mail"}));
    EXPECT_EQ(tela->Modelo().LegendaBotao(0), "Editar");
    EXPECT_EQ(tela->Modelo().LegendaBotao(1), "Excluir");
    EXPECT_EQ(tela->Modelo().LegendaBotao(2), "Inativar");

    // Sorted ascending by name, so the inactive ALFA is row 0 and the colour checks below use rows
    // 0 and 1.
    EXPECT_EQ(coluna(*tela, "RAZAO_SOCIAL"), QStringList({"ALFA INDUSTRIA", "BETA COMERCIO", "GAMA ABC"}));
    // Codes are zero-padded to six characters; with a fresh table the ids are small enough to
    // start with four zeros.
    for (const QString& codigo : coluna(*tela, "ID_EMPRESA")) {
        EXPECT_EQ(codigo.size(), 6) << codigo.toStdString();
        EXPECT_TRUE(codigo.startsWith("0000")) << codigo.toStdString();
    }
    // Two ATIVO and one INATIVO among the seeded rows.
    EXPECT_EQ(tela->Totais()->text(), "ATIVOS: 2 | INATIVOS: 1");
    // Only the inactive issuer's row is light red.
    const int cnpj = tela->Modelo().ColunaCampo("CNPJ");
    EXPECT_EQ(tela->Modelo().data(tela->Modelo().index(0, cnpj), Qt::BackgroundRole).value<QBrush>().color(),
              TfrmEmissoresConsulta::CorInativo);
    // An active row gets no background at all, not a default colour.
    EXPECT_FALSE(tela->Modelo().data(tela->Modelo().index(1, cnpj), Qt::BackgroundRole).isValid());

    // By name as typed (upper-cased), or by the CNPJ's first 14 characters.
    QTest::keyClicks(controle<QLineEdit>(*tela, "edtPesquisa"), "ab");
    // Typing ab searches for AB, which occurs only in GAMA ABC; BETA COMERCIO and ALFA INDUSTRIA
    // do not contain it.
    EXPECT_EQ(coluna(*tela, "RAZAO_SOCIAL"), QStringList({"GAMA ABC"}));
    // The text is cut to its first 14 characters, leaving 22333444000155, which is BETA's CNPJ;
    // the trailing XYZ is ignored.
    controle<QLineEdit>(*tela, "edtPesquisa")->setText("22333444000155XYZ");
    EXPECT_EQ(coluna(*tela, "RAZAO_SOCIAL"), QStringList({"BETA COMERCIO"}));
    // Neither loading nor searching may open a dialog.
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
}

// Inactivation asks for confirmation, does nothing when refused, and on an already inactive issuer
// only warns.
TEST_P(EmissorTelas, InativarPerguntaEDaSegundaVezAvisa) {
    inserir(QStringLiteral("ALFA"), QStringLiteral("11222333000181"), QStringLiteral("RUA A"));
    auto tela = consulta();
    ASSERT_EQ(tela->Totais()->text(), "ATIVOS: 1 | INATIVOS: 0");

    // The recorded dialogs answer the next question with the given response.
    fDialogos->Responder(TRespostaDialogo::Nao);
    // Declining leaves the row ATIVO and must not notify the change callback.
    clicarLinha(*tela, TfrmEmissoresConsulta::BotaoInativar, 0);
    EXPECT_EQ(doValor("SELECT STATUS FROM TB_EMPRESA"), "ATIVO");
    EXPECT_EQ(fAlteracoes, 0);

    fDialogos->Responder(TRespostaDialogo::Sim);
    clicarLinha(*tela, TfrmEmissoresConsulta::BotaoInativar, 0);
    // Two calls: the declined question from before and the accepted one, since the log was not
    // cleared in between.
    ASSERT_EQ(fDialogos->Chamadas().size(), 2);
    EXPECT_EQ(fDialogos->Chamadas()[1].Tipo, tmQuestionDanger);
    EXPECT_EQ(fDialogos->Chamadas()[1].Titulo, "CONFIRMAÇÃO");
    EXPECT_EQ(
        fDialogos->Chamadas()[1].Mensagem,
        "Deseja realmente Inativar esse Emissor ?\r\n\r\nApós inativar esse emissor, ele não poderá mais "
        "ser \"REATIVADO\".");
    EXPECT_EQ(doValor("SELECT STATUS FROM TB_EMPRESA"), "INATIVO");
    // The totals label is refreshed from the database after the update.
    EXPECT_EQ(tela->Totais()->text(), "ATIVOS: 0 | INATIVOS: 1");
    EXPECT_EQ(fAlteracoes, 1);

    // The second time: the warning, no question.
    fDialogos->Limpar();
    // Row 0 is the same issuer, now INATIVO, so the screen warns without asking and nothing
    // changes.
    clicarLinha(*tela, TfrmEmissoresConsulta::BotaoInativar, 0);
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas()[0].Tipo, tmDanger);
    EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, "ATENÇÃO");
    EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem, "Esse emissor já esta inativado !");
    EXPECT_EQ(fAlteracoes, 1);
}

// Deletion of an issuer with a processed NF-e is refused with a warning before any confirmation;
// one without is deleted after confirmation.
TEST_P(EmissorTelas, ExcluirRecusadoAntesDePerguntarQuandoHaNFeProcessada) {
    inserir(QStringLiteral("ALFA"), QStringLiteral("11222333000181"), QStringLiteral("RUA A"));
    inserir(QStringLiteral("BETA"), QStringLiteral("22333444000155"), QStringLiteral("RUA B"));
    auto tela = consulta();
    // Added after the screen opened, which works because possuiNfeProcessada is evaluated on each
    // click.
    fComNfe.append(doValor("SELECT ID_EMPRESA FROM TB_EMPRESA WHERE RAZAO_SOCIAL = 'ALFA'").toInt());

    // Row 0 is ALFA, which has an NF-e, so only the ATENÇÃO warning is expected and both rows
    // remain.
    clicarLinha(*tela, TfrmPadraoConsulta::BotaoExcluir, 0);
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, "ATENÇÃO");
    EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem,
              "Esse emissor possui NF-e gravada e não pode ser excluído !");
    EXPECT_EQ(contarEmissores(), 2);

    fDialogos->Limpar();
    // Row 1 is BETA, without NF-e: one confirmation dialog and the row is removed.
    clicarLinha(*tela, TfrmPadraoConsulta::BotaoExcluir, 1);
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, "CONFIRMAÇÃO");
    EXPECT_EQ(contarEmissores(), 1);
    EXPECT_EQ(coluna(*tela, "RAZAO_SOCIAL"), QStringList({"ALFA"}));
    EXPECT_EQ(tela->Totais()->text(), "ATIVOS: 1 | INATIVOS: 0");
    // Only the successful deletion reports a change.
    EXPECT_EQ(fAlteracoes, 1);
}

// Save validation runs its checks in a fixed order and keeps the window open; a valid new issuer
// is stored with defaults and appears in the list.
TEST_P(EmissorTelas, GravarValidaNaOrdemENovoEmissorApareceNaLista) {
    inserir(QStringLiteral("JA EXISTE"), QStringLiteral("11.222.333/0001-81"),
            QStringLiteral("RUA DAS FLORES"));
    // A new issuer's mail settings come from the settings file.
    THelperIni::doGravaString(QStringLiteral("PARAMETROS"), QStringLiteral("SMTP_HOST"),
                              QStringLiteral("smtp.provedor.teste"));
    // The new issuer's SMTP server and key are read from this INI section when the register window
    // opens for inclusion.
    THelperIni::doGravaString(QStringLiteral("PARAMETROS"), QStringLiteral("SMTP_KEY"),
                              QStringLiteral("chave-do-relay"));
    auto tela = consulta();
    // Only the seeded issuer; each rejected save below must leave exactly this one.
    ASSERT_EQ(tela->cdsRegistro.RecordCount(), 1);

    // Each case breaks one field of an otherwise valid issuer; its message must be the one
    // produced, which also shows the earlier checks passed.
    struct TCaso {
        const char* Nome;
        std::function<void(TEmissorDigitado&)> Alterar;
        QString Mensagem;
    };
    // Listed in the validation order: a missing name is reported before a short CNPJ, a missing
    // CRT before a missing IBGE code, and the duplicate check last.
    const std::vector<TCaso> casos = {
        {"razão social", [](TEmissorDigitado& e) { e.Razao.clear(); }, "Informe a RAZAO SOCIAL !"},
        {"CNPJ de 13 dígitos", [](TEmissorDigitado& e) { e.Cnpj = "11.222.333/0001-8"; },
         "CNPJ/CPF deve possuir 14 ou 11 dígitos !"},
        {"CRT", [](TEmissorDigitado& e) { e.Crt = false; }, "Informe o CRT do Emissor !"},
        {"código IBGE", [](TEmissorDigitado& e) { e.Ibge.clear(); }, "Informe o código IBGE !"},
        {"CNPJ e rua de um ativo", [](TEmissorDigitado&) {},
         "CNPJ/CPF e Endereço já existe como Emissor \"ATIVO\" !"},
    };
    // SCOPED_TRACE names the case in any failure; the dialog log is cleared so each case is
    // counted on its own.
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        fDialogos->Limpar();
        bool aberta = false;
        noCadastro([&](TfrmEmissoresCadastro& aCadastro) {
            TEmissorDigitado emissor;
            caso.Alterar(emissor);
            preencher(aCadastro, emissor);
            // Saving is clicked twice to show a rejected save keeps the window open and repeats
            // the same message.
            clicar(aCadastro, "btnGravar");
            clicar(aCadastro, "btnGravar");
            // Read inside the action, while the modal window still exists.
            aberta = aCadastro.isVisible();
        });
        // Opens the register window, which runs the action registered just above.
        clicar(*tela, "btnIncluir");
        EXPECT_TRUE(aberta);
        // Two ERRO dialogs, one per save click, both with the case's message.
        ASSERT_EQ(fDialogos->Chamadas().size(), 2);
        for (const auto& chamada : fDialogos->Chamadas()) {
            EXPECT_EQ(chamada.Titulo, "ERRO");
            EXPECT_EQ(chamada.Mensagem, caso.Mensagem);
        }
        EXPECT_EQ(contarEmissores(), 1);
        EXPECT_EQ(tela->cdsRegistro.RecordCount(), 1);
    }
    // No rejected save may report a change.
    EXPECT_EQ(fAlteracoes, 0);

    // Another street: saved with the new-issuer defaults, listed in its place.
    fDialogos->Limpar();
    // Starts at -1 so the assertion fails if the action never ran.
    int resultado = -1;
    noCadastro([&](TfrmEmissoresCadastro& aCadastro) {
        EXPECT_EQ(aCadastro.windowTitle(), "EMISSORES");
        EXPECT_EQ(aCadastro.Abas()->currentIndex(), 0);
        EXPECT_EQ(aCadastro.Abas()->tabText(0), "Cadastro");
        EXPECT_EQ(aCadastro.Abas()->tabText(1), "Configurações NF-e");
        EXPECT_EQ(aCadastro.Abas()->tabText(2), "Servidor de E-mail");
        // Defaults a new issuer starts with on the NF-e and e-mail tabs; the SMTP server comes
        // from the INI and the lookup buttons start disabled.
        EXPECT_EQ(controle<QComboBox>(aCadastro, "cmbSSLLib")->currentText(), "libWinCrypt");
        EXPECT_EQ(controle<QComboBox>(aCadastro, "cmbSSLType")->currentText(), "LT_TLSv1_2");
        EXPECT_EQ(controle<QComboBox>(aCadastro, "cmbVersaoNFe")->currentText(), "ve400");
        EXPECT_EQ(controle<QComboBox>(aCadastro, "cmbAmbiente")->currentText(), "Produção");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtSmtpServidor")->text(), "smtp.provedor.teste");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtSmtpPorta")->text(), "587");
        EXPECT_TRUE(controle<QCheckBox>(aCadastro, "chkSmtpTLS")->isChecked());
        EXPECT_FALSE(controle<QCheckBox>(aCadastro, "chkSmtpSSL")->isChecked());
        EXPECT_FALSE(controle<QToolButton>(aCadastro, "btnConsultaCep")->isEnabled());
        EXPECT_FALSE(controle<QToolButton>(aCadastro, "btnConsultaCnpj")->isEnabled());
        TEmissorDigitado emissor;
        emissor.Rua = QStringLiteral("rua nova");
        preencher(aCadastro, emissor);
        digitar(aCadastro, "edtEmail", "Contato@Nova.COM");
        // Index 6 of the SSL type combo, read back later as LT_TLSv1_3 when editing.
        controle<QComboBox>(aCadastro, "cmbSSLType")->setCurrentIndex(6);
        // A different street from the seeded issuer avoids the duplicate check, so one click saves
        // and accepts the dialog.
        clicar(aCadastro, "btnGravar");
        // QDialog::result is still available after the window has closed itself.
        resultado = aCadastro.result();
    });
    clicar(*tela, "btnIncluir");
    EXPECT_EQ(resultado, QDialog::Accepted);
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
    EXPECT_EQ(fAlteracoes, 1);
    // Kept sorted after the reload, with the new name upper-cased.
    EXPECT_EQ(coluna(*tela, "RAZAO_SOCIAL"), QStringList({"JA EXISTE", "NOVA EMPRESA"}));
    EXPECT_EQ(tela->Totais()->text(), "ATIVOS: 2 | INATIVOS: 0");
    const QString onde = QStringLiteral(" FROM TB_EMPRESA WHERE RAZAO_SOCIAL = 'NOVA EMPRESA'");
    EXPECT_EQ(doValor("SELECT STATUS" + onde), "ATIVO");
    // The street is stored upper-cased, the e-mail lower-cased in the next check.
    EXPECT_EQ(doValor("SELECT ENDERECO" + onde), "RUA NOVA");
    EXPECT_EQ(doValor("SELECT EMAIL" + onde), "contato@nova.com");
    // SERIE, SSLLIB and VERSAO_NFE hold the numeric values of the defaults shown in the combos,
    // not their texts; SSLTYPE holds the chosen index 6.
    EXPECT_EQ(doValor("SELECT SERIE" + onde), "1");
    EXPECT_EQ(doValor("SELECT SSLLIB" + onde), "4");
    EXPECT_EQ(doValor("SELECT SSLTYPE" + onde), "6");
    EXPECT_EQ(doValor("SELECT VERSAO_NFE" + onde), "3");
    EXPECT_EQ(doValor("SELECT SMTP_SERVIDOR" + onde), "smtp.provedor.teste");
    // The relay key is kept protected in the database.
    EXPECT_TRUE(doValor("SELECT SMTP_SENHA" + onde).startsWith(TChaveInstalacao::Prefixo()));

    // Editing reselects the stored list entries.
    noCadastro([&](TfrmEmissoresCadastro& aCadastro) {
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtRazaoSocial")->text(), "NOVA EMPRESA");
        // Editing maps the stored SSLTYPE back to the combo entry.
        EXPECT_EQ(controle<QComboBox>(aCadastro, "cmbSSLType")->currentText(), "LT_TLSv1_3");
        // The protected key is shown in plain text again, which needs the installation key
        // generated in SetUp.
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtSmtpSenha")->text(), "chave-do-relay");
    });
    // Row 1 is NOVA EMPRESA after the sort; the edit button opens the same register window for
    // that row.
    clicarLinha(*tela, TfrmPadraoConsulta::BotaoEditar, 1);
}

// An A1 certificate is loaded from a file chosen in the chooser; an A3 certificate is picked from
// the installed certificate list.
TEST_P(EmissorTelas, CertificadoA1PeloSeletorEA3PelaLista) {
    // Certificate handling is the same for every backend, so server-based instances skip it.
    if (GetParam().Servidor()) {
        GTEST_SKIP() << "o certificado não depende do banco";
    }
    const TCertificadosTeste& certificados = TCertificadosTeste::Instancia();
    auto tela = consulta();
    // The chooser will return the test PFX path.
    fArquivoEscolhido = certificados.Principal.Pfx;

    noCadastro([&](TfrmEmissoresCadastro& aCadastro) {
        // Default values give a valid issuer so the final save succeeds.
        preencher(aCadastro, {});
        // No type chosen yet.
        clicar(aCadastro, "btnCarregarCertificado");
        // Without a certificate type the button only reports an error and the chooser is never
        // opened.
        ASSERT_EQ(fDialogos->Chamadas().size(), 1);
        EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem, "Informe o Tipo do Certificado Digital !");
        EXPECT_TRUE(fTitulosArquivo.isEmpty());

        fDialogos->Limpar();
        // The certificate controls are on the second tab.
        aCadastro.Abas()->setCurrentIndex(1);
        clicar(aCadastro, "rbA1");
        digitar(aCadastro, "edtCertificadoSenha", TCertificadosTeste::kSenha);
        // With A1 and its password, loading opens the chooser once and reads the serial number
        // from the PFX.
        clicar(aCadastro, "btnCarregarCertificado");
        EXPECT_TRUE(fDialogos->Chamadas().isEmpty()) << fDialogos->Chamadas().value(0).Mensagem.toStdString();
        EXPECT_EQ(fTitulosArquivo, QStringList({"Selecione o Certificado"}));
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtCertificadoNumero")->text(),
                  certificados.Principal.NumeroSerie);

        // The test shows five lines built from the certificate; the line at index 2 is not
        // asserted.
        clicar(aCadastro, "btnTestarCertificado");
        ASSERT_EQ(fDialogos->Chamadas().size(), 1);
        EXPECT_EQ(fDialogos->Chamadas()[0].Tipo, tmSuccess);
        EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, "INFORMAÇÕES DO CERTIFICADO");
        const QStringList linhas = fDialogos->Chamadas()[0].Mensagem.split("\r\n");
        // The message is split on CR LF.
        ASSERT_EQ(linhas.size(), 5);
        EXPECT_EQ(linhas[0], "Razão Social: EMPRESA TESTE LTDA");
        EXPECT_EQ(linhas[1], "CNPJ: 12345678000195");
        EXPECT_EQ(linhas[3], "Nº de Série: " + certificados.Principal.NumeroSerie);
        // Saves with the loaded certificate; the file contents and the password are stored with
        // the issuer.
        clicar(aCadastro, "btnGravar");
    });
    clicar(*tela, "btnIncluir");
    const QString onde = QStringLiteral(" FROM TB_EMPRESA WHERE RAZAO_SOCIAL = 'NOVA EMPRESA'");
    EXPECT_EQ(doValor("SELECT CERTIFICADO_NUMERO" + onde), certificados.Principal.NumeroSerie);
    // The certificate password is stored protected, like the SMTP key.
    EXPECT_TRUE(doValor("SELECT CERTIFICADO_SENHA" + onde).startsWith(TChaveInstalacao::Prefixo()));
    QFile pfx(certificados.Principal.Pfx);
    ASSERT_TRUE(pfx.open(QIODevice::ReadOnly));
    TRecordSet salvo;
    TServiceGeral(fSessao).doOpenConsulta("SELECT CERTIFICADO" + onde, salvo);
    // The whole PFX file is stored in the CERTIFICADO column byte for byte.
    EXPECT_EQ(salvo.FieldByName("CERTIFICADO").AsBytes(), pfx.readAll());

    // A3: the token list, with the rows drawn by their expiry, chosen by a double click.
    TDependenciasEmissores dep = emissores();
    // Three tokens expiring after, on and before the fixed today date from emissores(), so each
    // display state occurs once.
    dep.cadastro.listarCertificados = [] {
        return QList<TCertificadoEmissor::TLinha>{
            {"0A1B", "EMPRESA VIGENTE", "12345678000195", QDate(2027, 5, 1), "AC TESTE"},
            {"0C2D", "EMPRESA VENCE HOJE", "12345678000195", QDate(2026, 12, 16), "AC TESTE"},
            {"0E3F", "EMPRESA VENCIDA", "12345678000195", QDate(2026, 12, 15), "AC TESTE"}};
    };
    // A second list screen, because the dependencies are fixed at construction; its only row is
    // the issuer saved above.
    auto tela3 = consulta(std::move(dep));
    noCadastro([&](TfrmEmissoresCadastro& aCadastro) {
        aCadastro.Abas()->setCurrentIndex(1);
        clicar(aCadastro, "rbA3");
        // Registered before the load click below, which opens the certificate list as a modal
        // window.
        naJanelaModal<TfrmCertificadoDigital>([](TfrmCertificadoDigital& aLista) {
            EXPECT_EQ(aLista.windowTitle(), "CERTIFICADOS DIGITAIS INSTALADOS");
            QAbstractItemModel* m = aLista.Grade()->model();
            ASSERT_EQ(m->rowCount(), 3);
            QStringList titulos;
            for (int c = 0; c < m->columnCount(); ++c) {
                titulos.append(m->headerData(c, Qt::Horizontal).toString());
            }
            EXPECT_EQ(titulos,
                      QStringList({"Nº DE SÉRIE", "RAZÃO SOCIAL", "CNPJ", "VALIDADE", "CERTIFICADORA"}));
            // Dates are shown as day/month/year.
            EXPECT_EQ(m->index(1, 3).data().toString(), "16/12/2026");
            // A certificate still valid after today gets no background.
            EXPECT_FALSE(m->index(0, 1).data(Qt::BackgroundRole).isValid());
            EXPECT_EQ(m->index(1, 1).data(Qt::BackgroundRole).value<QBrush>().color(),
                      TfrmCertificadoDigital::CorVenceHoje);
            // The row expiring today has white text on CorVenceHoje; the expired row below gets
            // CorVencido.
            EXPECT_EQ(m->index(1, 1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::white));
            EXPECT_EQ(m->index(2, 1).data(Qt::BackgroundRole).value<QBrush>().color(),
                      TfrmCertificadoDigital::CorVencido);
            const QRect linha = aLista.Grade()->visualRect(m->index(2, 1));
            // The single click selects the expired row; the double click then accepts it and
            // closes the list.
            QTest::mouseClick(aLista.Grade()->viewport(), Qt::LeftButton, {}, linha.center());
            QTest::mouseDClick(aLista.Grade()->viewport(), Qt::LeftButton, {}, linha.center());
        });
        // Opens the list; after it closes the chosen token's serial number is in the field.
        clicar(aCadastro, "btnCarregarCertificado");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtCertificadoNumero")->text(), "0E3F");
    });
    // Opens the edit window of row 0 on the second screen, which runs the action registered above.
    clicarLinha(*tela3, TfrmPadraoConsulta::BotaoEditar, 0);
}

// The test-mail button checks its fields in order before sending anything, then a real send
// reaches a local SMTP sink when one is available.
TEST_P(EmissorTelas, EmailDeTesteVerificaAntesDaRedeEChegaAoServidor) {
    if (GetParam().Servidor()) {
        GTEST_SKIP() << "o e-mail não depende do banco";
    }
    // The sender callback only counts calls, so any send during validation would show.
    TDependenciasEmissores dep = emissores();
    int envios = 0;
    dep.cadastro.enviador = [&envios](const TServidorSmtp&, const TMensagemEmail&, const TProgressoEmail&) {
        ++envios;
    };
    auto tela = consulta(std::move(dep));
    noCadastro([&](TfrmEmissoresCadastro& aCadastro) {
        aCadastro.Abas()->setCurrentIndex(2);
        struct TCaso {
            const char* Campo;
            QString Mensagem;
        };
        // Each case fills all five fields and clears one, so the message belongs to that field;
        // the list order follows the order of the checks.
        for (const TCaso& caso : {TCaso{"edtSmtpServidor", "Informe o endereço do servidor SMTP !"},
                                  TCaso{"edtSmtpUsuario", "Informe o usuário da conta de e-mail!"},
                                  TCaso{"edtSmtpSenha", "Informe a senha da conta de e-mail!"},
                                  TCaso{"edtSmtpPorta", "Informe a porta do servidor SMTP!"},
                                  TCaso{"edtEmailTeste", "Informe a e-mail de teste !"}}) {
            digitar(aCadastro, "edtSmtpServidor", "smtp.exemplo.com.br");
            digitar(aCadastro, "edtSmtpUsuario", "conta@exemplo.com.br");
            digitar(aCadastro, "edtSmtpSenha", "segredo");
            digitar(aCadastro, "edtSmtpPorta", "587");
            digitar(aCadastro, "edtEmailTeste", "destino@exemplo.com.br");
            // The field is cleared after filling all five so the case differs from a valid form by
            // one field.
            controle<QLineEdit>(aCadastro, caso.Campo)->clear();
            fDialogos->Limpar();
            clicar(aCadastro, "btnTestarEmail");
            ASSERT_EQ(fDialogos->Chamadas().size(), 1) << caso.Campo;
            EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, "ERRO");
            EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem, caso.Mensagem);
        }
    });
    clicar(*tela, "btnIncluir");
    // Every case was rejected before reaching the sender.
    EXPECT_EQ(envios, 0);

    // An empty host means no sink was started: the test fails if servers are required, otherwise
    // it is skipped.
    const QString host = doVariavelAmbiente("KARDO_TESTE_SMTP_HOST");
    if (host.isEmpty()) {
        if (IsServidoresObrigatorios()) {
            FAIL() << "KARDO_TESTE_SMTP_HOST não definido";
        }
        GTEST_SKIP() << "servidor SMTP de teste não iniciado";
    }
    // The process id makes the recipient unique, so a message from an earlier run in the same
    // folder cannot match.
    const QString destino = QStringLiteral("tela-%1@kardo.test").arg(QCoreApplication::applicationPid());
    // Default dependencies, so the real sender is used.
    auto real = consulta();
    QString status;
    noCadastro([&](TfrmEmissoresCadastro& aCadastro) {
        digitar(aCadastro, "edtSmtpServidor", host);
        digitar(aCadastro, "edtSmtpPorta", doVariavelAmbiente("KARDO_TESTE_SMTP_PORTA"));
        digitar(aCadastro, "edtSmtpUsuario", "emissor@kardo.test");
        digitar(aCadastro, "edtSmtpSenha", "qualquer");
        // Both TLS and SSL are turned off for the plain connection to the sink.
        controle<QCheckBox>(aCadastro, "chkSmtpTLS")->setChecked(false);
        controle<QCheckBox>(aCadastro, "chkSmtpSSL")->setChecked(false);
        digitar(aCadastro, "edtEmailTeste", destino);
        fDialogos->Limpar();
        clicar(aCadastro, "btnTestarEmail");
        status = aCadastro.Status()->text();
    });
    clicar(*real, "btnIncluir");
    EXPECT_EQ(status, "Enviado com sucesso!");
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    // The dialog text is printed on failure to show the send error.
    EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, "MENSAGEM") << fDialogos->Chamadas()[0].Mensagem.toStdString();
    EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem, "E-mail enviado com sucesso!");

    // The sink saves what it received.
    const QDir pasta(doVariavelAmbiente("KARDO_TESTE_SMTP_PASTA"));
    QByteArray recebida;
    // The sink writes the file after the SMTP session ends, so the folder is polled for up to five
    // seconds.
    const QDeadlineTimer prazo(5000);
    // Stops at the first file addressed to this run's recipient or when the deadline passes.
    while (recebida.isEmpty() && !prazo.hasExpired()) {
        for (const QString& nome : pasta.entryList({QStringLiteral("*.eml")}, QDir::Files)) {
            QFile f(pasta.filePath(nome));
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray conteudo = f.readAll();
                // The sink writes an X-RcptTo header; matching it picks this run's message out of
                // any others.
                if (conteudo.contains("X-RcptTo: " + destino.toUtf8())) {
                    recebida = conteudo;
                }
            }
        }
        // 50 ms between scans of the folder.
        QThread::msleep(50);
    }
    ASSERT_FALSE(recebida.isEmpty());
    EXPECT_TRUE(recebida.contains("<h1>Mensagem de Teste enviada pelo Sistema</h1>"));
}

// The SMTP update button fills the e-mail fields from the lookup result and writes them to the
// INI; without a provider the button is disabled.
TEST_P(EmissorTelas, AtualizarConfiguracoesDeSmtpPreencheEGravaAsConfiguracoes) {
    if (GetParam().Servidor()) {
        GTEST_SKIP() << "as configurações não dependem do banco";
    }
    TDependenciasEmissores dep = emissores();
    // Returns mixed case so the test can show the server and user are lower-cased while key and
    // port are kept.
    dep.cadastro.consultarSmtp = [] {
        return TConfigSmtp{"SMTP.Relay.Teste", "Conta@Relay.Teste", "chave-nova", "465", "SSL"};
    };
    auto tela = consulta(std::move(dep));
    noCadastro([&](TfrmEmissoresCadastro& aCadastro) {
        clicar(aCadastro, "btnAtualizarSmtp");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtSmtpServidor")->text(), "smtp.relay.teste");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtSmtpUsuario")->text(), "conta@relay.teste");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtSmtpSenha")->text(), "chave-nova");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtSmtpPorta")->text(), "465");
        // The security value SSL checks the SSL box and clears TLS.
        EXPECT_TRUE(controle<QCheckBox>(aCadastro, "chkSmtpSSL")->isChecked());
        EXPECT_FALSE(controle<QCheckBox>(aCadastro, "chkSmtpTLS")->isChecked());
        EXPECT_TRUE(aCadastro.Status()->text().isEmpty());
    });
    clicar(*tela, "btnIncluir");
    const QString secao = QStringLiteral("PARAMETROS");
    // The same values go to the PARAMETROS section, which is what a new issuer reads on inclusion.
    EXPECT_EQ(THelperIni::doLeString(secao, "SMTP_HOST", {}), "smtp.relay.teste");
    EXPECT_EQ(THelperIni::doLeString(secao, "SMTP_PORTA", {}), "465");
    EXPECT_EQ(THelperIni::doLeString(secao, "SMTP_USUARIO", {}), "conta@relay.teste");
    EXPECT_EQ(THelperIni::doLeString(secao, "SMTP_KEY", {}), "chave-nova");
    // The checkboxes are stored as T and F.
    EXPECT_EQ(THelperIni::doLeString(secao, "SMTP_SSL", {}), "T");
    EXPECT_EQ(THelperIni::doLeString(secao, "SMTP_TLS", {}), "F");
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
    // Without the provider web service the lookups leave the button disabled, saying why.
    TDependenciasEmissores semProvedor = emissores();
    // The default lookup from TConsultasCadastro, with no provider configured.
    semProvedor.cadastro.consultarSmtp = TConsultasCadastro().Funcoes().consultarSmtp;
    auto semConsulta = consulta(std::move(semProvedor));
    noCadastro([](TfrmEmissoresCadastro& aCadastro) {
        auto* botao = controle<QPushButton>(aCadastro, "btnAtualizarSmtp");
        // The tooltip holds TextoSmtpSemProvedor to say why the button is disabled.
        EXPECT_FALSE(botao->isEnabled());
        EXPECT_EQ(botao->toolTip(), TfrmEmissoresCadastro::TextoSmtpSemProvedor);
    });
    clicar(*semConsulta, "btnIncluir");
}

// CEP, CNPJ and SMTP lookups against a local test server fill the form, and each failure shows one
// error and leaves every text field and the INI unchanged.
TEST_P(EmissorTelas, ConsultasDeCepCnpjESmtpPreenchemENadaMudamAoFalhar) {
    if (GetParam().Servidor()) {
        GTEST_SKIP() << "as consultas não dependem do banco";
    }
    TServidorConsultasTeste servidor;
    // When the test server cannot be obtained the test returns without asserting anything.
    if (!TServidorConsultasTeste::doObter(servidor)) {
        return;
    }
    // The deployment file written into the test folder points the lookups at the local server.
    fPasta.Escrever(TImplantacao::NomeArquivo(), servidor.Implantacao());
    TConsultasCadastro::TOpcoes opcoes;
    opcoes.internet = [] { return true; };
    // Real lookup functions, with the internet check forced to true inside them; the screen's own
    // check is replaced below.
    const TConsultasCadastro::TFuncoes consultas = TConsultasCadastro(opcoes).Funcoes();
    TDependenciasEmissores dep = emissores();
    dep.cadastro.consultarCep = consultas.consultarCep;
    dep.cadastro.consultarCnpj = consultas.consultarCnpj;
    dep.cadastro.consultarSmtp = consultas.consultarSmtp;
    bool internet = true;
    // The screen checks internet through this flag, which the cases switch per lookup.
    dep.cadastro.internet = [&internet] { return internet; };
    auto tela = consulta(std::move(dep));

    // Snapshot of every line edit as name=text, compared before and after a failed lookup.
    const auto textos = [](TfrmEmissoresCadastro& aCadastro) {
        QStringList t;
        for (const QLineEdit* e : aCadastro.findChildren<QLineEdit*>()) {
            t.append(e->objectName() + "=" + e->text());
        }
        return t;
    };
    // Expects exactly one danger dialog titled ERRO with the message, then clears the log for the
    // next step.
    const auto erro = [this](const QString& aMensagem) {
        ASSERT_EQ(fDialogos->Chamadas().size(), 1) << aMensagem.toStdString();
        EXPECT_EQ(fDialogos->Chamadas()[0].Tipo, tmDanger);
        EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, "ERRO");
        EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem, aMensagem);
        fDialogos->Limpar();
    };
    const QString secao = QStringLiteral("PARAMETROS");
    noCadastro([&](TfrmEmissoresCadastro& aCadastro) {
        preencher(aCadastro, {});
        const QStringList antes = textos(aCadastro);
        struct TCaso {
            const char* Cep;
            bool Internet;
            const char* Mensagem;
        };
        // Rejected for length, for lack of connection, and for not being found by the server.
        const TCaso casos[] = {
            {"0100100", true, "CEP deve possuir 8 dígitos !"},
            {"01001001", false, "Não existe conexão com a Internet !"},
            {"99999999", true, "CEP \"99999999\" não encontrado !"},
        };
        for (const TCaso& caso : casos) {
            // Applied before the click, since the screen checks the flag when the lookup starts.
            internet = caso.Internet;
            digitar(aCadastro, "edtCep", QString::fromUtf8(caso.Cep));
            clicar(aCadastro, "btnConsultaCep");
            erro(QString::fromUtf8(caso.Mensagem));
            // The CEP is cleared so the snapshot, taken without a CEP, can match.
            digitar(aCadastro, "edtCep", {});
            EXPECT_EQ(textos(aCadastro), antes) << caso.Cep;
            EXPECT_TRUE(aCadastro.Status()->text().isEmpty());
        }
        internet = true;
        // Offline, the valid-looking CEP never produced a request to the server.
        EXPECT_FALSE(servidor.Pedidos().contains("GET /viacep/ws/01001001/json/"));
        // A CPF: refused by the lookup, nothing filled.
        digitar(aCadastro, "edtCnpj", "123.456.789-09");
        clicar(aCadastro, "btnConsultaCnpj");
        erro("[ERRO AO CONSULTAR] \r\nConsulta disponível apenas para pessoa JURÍDICA !");
        digitar(aCadastro, "edtCnpj", "11.222.333/0001-81");
        const QStringList comCnpj = textos(aCadastro);
        // Points the provider at a path answering with an error, to show the SMTP update fails
        // without changing the form or the INI.
        fPasta.Escrever(TImplantacao::NomeArquivo(), servidor.Implantacao("/provedor-500"));
        clicar(aCadastro, "btnAtualizarSmtp");
        erro("[ERRO AO CONSULTAR:] Consulta não retornou dados !");
        EXPECT_EQ(textos(aCadastro), comCnpj);
        // The INI key stays absent, so the default passed in comes back.
        EXPECT_TRUE(THelperIni::doLeString(secao, "SMTP_HOST", "sem valor") == "sem valor");
        // Restores the working deployment file for the successful lookups.
        fPasta.Escrever(TImplantacao::NomeArquivo(), servidor.Implantacao());

        // A found CEP fills street, district, city, IBGE code and state in upper case.
        digitar(aCadastro, "edtCep", "01001000");
        clicar(aCadastro, "btnConsultaCep");
        EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtRua")->text(), "PRAÇA DA SÉ");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtBairro")->text(), "SÉ");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtCidade")->text(), "SÃO PAULO");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtCodIbge")->text(), "3550308");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtUf")->text(), "SP");
        EXPECT_TRUE(aCadastro.Status()->text().isEmpty());

        // The CEP is cleared first so the CNPJ lookup shows it fills the CEP itself.
        digitar(aCadastro, "edtCep", {});
        clicar(aCadastro, "btnConsultaCnpj");
        EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtRazaoSocial")->text(), "EMPRESA MODELO LTDA");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtNomeFantasia")->text(), "MODELO");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtIE")->text(), "110042490114");
        // The CEP comes from the CNPJ lookup result.
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtCep")->text(), "01001000");
        // The CNPJ as typed stays; number and complement are not the issuer search's.
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtCnpj")->text(), "11.222.333/0001-81");
        EXPECT_TRUE(controle<QLineEdit>(aCadastro, "edtNumero")->text().isEmpty());
        EXPECT_TRUE(aCadastro.Status()->text().isEmpty());

        clicar(aCadastro, "btnAtualizarSmtp");
        EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtSmtpServidor")->text(), "smtp.relay.teste");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtSmtpPorta")->text(), "465");
        EXPECT_TRUE(controle<QCheckBox>(aCadastro, "chkSmtpSSL")->isChecked());
        aCadastro.Abas()->setCurrentIndex(0);
        // Screenshot of the first tab with all lookups applied.
        EXPECT_TRUE(aCadastro.grab().save(doPastaCapturas() + "/emissores-cadastro-consultas.png"));
        clicar(aCadastro, "btnGravar");
    });
    // Runs the whole action; the save inside it must succeed without a dialog.
    clicar(*tela, "btnIncluir");
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
    EXPECT_EQ(THelperIni::doLeString(secao, "SMTP_HOST", {}), "smtp.relay.teste");
    // One query checks every looked-up value: CIDADE holds the IBGE code, DESC_CIDADE the city
    // name, and SMTP_SERVIDOR the updated server.
    EXPECT_EQ(doValor("SELECT RAZAO_SOCIAL FROM TB_EMPRESA WHERE CEP = '01001000' AND CIDADE = '3550308' AND "
                      "DESC_CIDADE = 'SÃO PAULO' AND UF = 'SP' AND ENDERECO = 'PRAÇA DA SÉ' AND "
                      "IE = '110042490114' AND SMTP_SERVIDOR = 'smtp.relay.teste'"),
              "EMPRESA MODELO LTDA");
}

// The issuers menu opens the list as a tab of the main window, a saved issuer reaches the main
// window's issuer combo, and closing the list removes the tab.
TEST_P(EmissorTelas, MenuEmissoresAbreAListaEAGravacaoAtualizaAJanelaPrincipal) {
    if (GetParam().Servidor()) {
        GTEST_SKIP() << "a janela principal não depende do banco";
    }
    inserir(QStringLiteral("ALFA"), QStringLiteral("11222333000181"), QStringLiteral("RUA A"));
    // Loads the seeded issuer into fDados so the main window's combo starts with one entry.
    fDados->doCarregaEmissores();
    TDependenciasPrincipal dep;
    dep.dialogos = fDialogos;
    dep.dados = fDados.get();
    dep.exibeDashboard = [] { return false; };
    TfrmPrincipal principal(std::move(dep));
    TInicializacao::TOpcoes opcoes;
    opcoes.dialogos = fDialogos;
    opcoes.verificarDataInternet = false;
    // Screen registration is what connects the menu button to the issuer list.
    TInicializacao inicializacao(opcoes);
    inicializacao.dmDados = fDados;
    // Uses the same data module as the fixture, so saving through the opened screen reloads
    // fDados.
    inicializacao.doRegistrarTelas(principal);
    principal.show();
    auto* emissores = controle<QComboBox>(principal, "cmbEmpresaEmissora");
    ASSERT_EQ(emissores->count(), 1);

    // Opening the menu adds a tab after the one already present.
    controle<QPushButton>(principal, "btnMenuEmissores")->click();
    auto* paginas = controle<QTabWidget>(principal, "pgcContainer");
    ASSERT_EQ(paginas->count(), 2);
    EXPECT_EQ(paginas->tabText(1), "Emissores");
    // The list screen is looked up by its object name inside the new tab.
    auto* tela = qobject_cast<TfrmEmissoresConsulta*>(
        paginas->widget(1)->findChild<QWidget*>(QStringLiteral("frmEmissoresConsulta")));
    ASSERT_NE(tela, nullptr);
    fDialogos->Limpar();
    noCadastro([](TfrmEmissoresCadastro& aCadastro) {
        preencher(aCadastro, {});
        clicar(aCadastro, "btnGravar");
    });
    // The registered save must succeed with no dialog.
    clicar(*tela, "btnIncluir");
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
    // The save reloads cdsEmissores and the combo, appending the new issuer as name and formatted
    // CNPJ.
    EXPECT_EQ(fDados->cdsEmissores.RecordCount(), 2);
    ASSERT_EQ(emissores->count(), 2);
    EXPECT_EQ(emissores->itemText(1), "NOVA EMPRESA - 11.222.333/0001-81");

    // Closing deletes the page later, so pending deferred deletes are processed before counting
    // tabs.
    clicar(*tela, "btnFechar");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(paginas->count(), 1);
}

// Saves screenshots of the list and of the three register tabs.
TEST_P(EmissorTelas, CapturasDeTela) {
    // Runs on one backend only, the non-server Firebird instance.
    if (GetParam().TipoBanco != TipoBanco::Firebird || GetParam().Servidor()) {
        GTEST_SKIP() << "uma captura basta";
    }
    inserir(QStringLiteral("EMPRESA MODELO LTDA"), QStringLiteral("12345678000195"), QStringLiteral("RUA A"));
    inserir(QStringLiteral("COMERCIO ANTIGO ME"), QStringLiteral("11222333000181"), QStringLiteral("RUA B"),
            QStringLiteral("INATIVO"));
    auto tela = consulta();
    EXPECT_TRUE(tela->grab().save(doPastaCapturas() + "/emissores-consulta.png"));
    // A new issuer, with its defaults and a few fields typed.
    noCadastro([](TfrmEmissoresCadastro& aCadastro) {
        preencher(aCadastro, {});
        digitar(aCadastro, "edtNomeFantasia", "nova loja");
        digitar(aCadastro, "edtCidade", "sao paulo");
        digitar(aCadastro, "edtUf", "sp");
        digitar(aCadastro, "edtEmail", "contato@novaempresa.com.br");
        digitar(aCadastro, "edtCertificadoNumero", "1A2B3C4D5E6F7081");
        digitar(aCadastro, "edtSmtpUsuario", "nfe@novaempresa.com.br");
        for (int aba = 0; aba < 3; ++aba) {
            aCadastro.Abas()->setCurrentIndex(aba);
            EXPECT_TRUE(aCadastro.grab().save(doPastaCapturas() +
                                              QStringLiteral("/emissores-cadastro-%1.png").arg(aba + 1)));
        }
    });
    clicar(*tela, "btnIncluir");
}

// Runs every test of the suite once per entry of kBancosTeste, named by kNomeBancoTeste.
INSTANTIATE_TEST_SUITE_P(Bancos, EmissorTelas, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

} // namespace
