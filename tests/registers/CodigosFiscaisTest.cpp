/*
 * Tests the fiscal-code services and the consultation screens for CFOP, units, operation natures
 * and footer messages against a real database, once for each backend in kBancosTeste. The fixture
 * supplies the session, the data module and the recording dialogs. Screens get their dependencies
 * from dependencias(), whose close callback records form names in fRemovidos. A register dialog is
 * driven by first arming an action with noCadastro and then clicking the button or row that opens
 * it. Values captured inside that action are read only after the click returns.
 */
#include "registers/CodigosFiscais.h"
#include "data/DataModuleDados.h"
#include "data/ServiceGeral.h"
#include "registers/CadastrosBasicos.h"
#include "registers/apoio/ApoioTelasRegistros.h"
#include "registers/telas/FormularioCfopConsulta.h"
#include "registers/telas/FormularioMensagemRodapeConsulta.h"
#include "registers/telas/FormularioNaturezaOperacaoConsulta.h"
#include "registers/telas/FormularioUnidadeMedidaConsulta.h"
#include "support/DialogosFake.h"
#include "support/MensagemErro.h"
#include "ui/FormularioPadraoCadastro.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A database of its own with every table and the delivered rows, with a
// session on it.
class CodigosFiscais : public TTesteTelasBanco {
protected:
    // Builds a fresh TServiceGeral on the fixture session for each statement; the tests use it to
    // change rows behind the screens' back.
    void exec(const char* aSql) const { TServiceGeral(fSessao).doExecSQL(QString::fromUtf8(aSql)); }

    // Hands each screen the recording dialogs plus a close callback that appends the form's name
    // to fRemovidos, so a test can check which form asked to be removed.
    TDependenciasConsulta dependencias() {
        return {fDialogos, [this](const QString& aForm) { fRemovidos.append(aForm); }};
    }

    // Runs aAcao on the modal register screen the next click opens, then
    // closes it if it is still open.
    static void noCadastro(const std::function<void(TfrmPadraoCadastro&)>& aAcao) {
        // The action runs while the opening click is still in progress, so assertions inside it
        // see the open dialog and locals it sets are checked after the click.
        naJanelaModal<TfrmPadraoCadastro>(aAcao);
    }

    // Form names from the close callback, in call order; stays empty unless a screen asks to
    // close.
    QStringList fRemovidos;
};

// Covers the parameter-bound search, the empty search returning every delivered CFOP, unit search
// and deletion, the CST/CSOSN order per regime and the city filter.
TEST_P(CodigosFiscais, ServicosBuscamPorParametroEListasSeguemORegime) {
    TRecordSet rs;
    const TServiceCadastro cfops(fSessao, TCadastrosBasicos::Cfop());
    cfops.doConsultar(QStringLiteral("5102"), rs);
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.FieldByName("CFOP").AsInteger(), 5102);
    // Quotes and wildcards of the text are data, never SQL.
    cfops.doConsultar(QStringLiteral("D'OESTE' OR 1=1 --"), rs);
    EXPECT_EQ(rs.RecordCount(), 0);
    // An empty text applies no filter, so all 619 delivered CFOP rows come back.
    cfops.doConsultar(QString(), rs);
    EXPECT_EQ(rs.RecordCount(), 619);

    // Units: the abbreviation by its first 3 characters, or the description.
    const TServiceCadastro unidades(fSessao, TCadastrosBasicos::UnidadeMedida());
    unidades.doConsultar(QStringLiteral("KGX"), rs);
    EXPECT_EQ(rs.RecordCount(), 0);
    unidades.doConsultar(QStringLiteral("QUILO"), rs);
    ASSERT_GE(rs.RecordCount(), 1);
    EXPECT_EQ(rs.FieldByName("ID_UNIDADE").AsString(), "KG");
    // The deletion shows in the next search through the same service: the description no longer
    // finds any unit.
    unidades.doExcluir(QStringLiteral("KG"));
    unidades.doConsultar(QStringLiteral("QUILOGRAMA"), rs);
    EXPECT_EQ(rs.RecordCount(), 0);

    // CST/CSOSN: the "A" rows first, then those of the issuer's regime, by code.
    exec("INSERT INTO TB_EMPRESA (RAZAO_SOCIAL, CNPJ, CRT) VALUES ('EMPRESA', '1', 1)");
    // The issuer is the highest ID_EMPRESA, which is the row just inserted with CRT 1, so the
    // lists load for that regime.
    fDados->DefinirIdEmpresaEmissora(
        static_cast<int>(TServiceGeral(fSessao).doMaiorValorCampoInteiro("TB_EMPRESA", "ID_EMPRESA")));
    // Walks cdsCstCsosn from first to last and leaves it at Eof, which is why the test calls First
    // before reading ROTULO.
    const auto codigos = [this] {
        QStringList r;
        TRecordSet& cst = fDados->cdsCstCsosn;
        for (cst.First(); !cst.Eof(); cst.Next()) {
            r.append(cst.FieldByName("ID_CST").AsString());
        }
        return r;
    };
    TCodigosFiscais(*fDados).doCarregaCodigosFiscais();
    // With CRT 1 the four "A" codes come first, then the three-digit CSOSN codes in ascending
    // order.
    EXPECT_EQ(codigos().join(' '), "02 15 53 61 101 102 103 201 202 203 300 400 500 900");
    fDados->cdsCstCsosn.First();
    EXPECT_EQ(fDados->cdsCstCsosn.FieldByName("ROTULO").AsString(),
              "02 - Tributação monofásica própria sobre combustíveis");
    EXPECT_EQ(fDados->cdsUnidade.RecordCount(), fDados->cdsUnidadeTributavel.RecordCount());
    EXPECT_EQ(fDados->cdsOrigem.RecordCount(), 9);
    EXPECT_EQ(fDados->cdsCfop.RecordCount(), 619);
    EXPECT_GT(fDados->cdsPis.RecordCount(), 0);
    // Setting CRT to 3 and loading again swaps the CSOSN codes for the two-digit CST codes after
    // the same four "A" rows, so each call reads the issuer's regime anew.
    exec("UPDATE TB_EMPRESA SET CRT = 3");
    TCodigosFiscais(*fDados).doCarregaCodigosFiscais();
    EXPECT_EQ(codigos().join(' '), "02 15 53 61 00 10 20 30 40 41 50 51 60 70 90");

    // A lowercase "ro" still selects 52 cities, the first being "Alta Floresta D'Oeste - RO".
    TCodigosFiscais(*fDados).doFiltraCidade(QStringLiteral("ro"));
    EXPECT_EQ(fDados->cdsCidade.RecordCount(), 52);
    EXPECT_EQ(fDados->cdsCidade.FieldByName("DESCRICAO").AsString(), "Alta Floresta D'Oeste - RO");
    // An empty filter brings back all 5571 cities.
    TCodigosFiscais(*fDados).doFiltraCidade(QString());
    EXPECT_EQ(fDados->cdsCidade.RecordCount(), 5571);
}

TEST_P(CodigosFiscais, PesquisaACadaTeclaEmMaiusculas) {
    // Clears the delivered natures so only the two rows inserted next can match.
    exec("DELETE FROM TB_NATOPERACAO");
    exec("INSERT INTO TB_NATOPERACAO (ID_NATOPERACAO, DESCRICAO) VALUES (1, 'VENDA AB')");
    exec("INSERT INTO TB_NATOPERACAO (ID_NATOPERACAO, DESCRICAO) VALUES (2, 'COMPRA')");
    TfrmNaturezaOperacaoConsulta tela(dependencias(), fSessao);
    tela.resize(900, 500);
    tela.show();
    EXPECT_EQ(coluna(tela, "DESCRICAO"), QStringList({"COMPRA", "VENDA AB"}));
    auto* edtPesquisa = tela.findChild<QLineEdit*>("edtPesquisa");
    EXPECT_EQ(edtPesquisa->placeholderText(), "DIGITE A NATUREZA DA OPERAÇÃO");
    // "A" occurs in both descriptions, so the list keeps both rows after the first key.
    QTest::keyClicks(edtPesquisa, "a");
    EXPECT_EQ(coluna(tela, "DESCRICAO"), QStringList({"COMPRA", "VENDA AB"}));
    // The field shows "AB" in upper case, and only "VENDA AB" contains it.
    QTest::keyClicks(edtPesquisa, "b");
    EXPECT_EQ(edtPesquisa->text(), "AB");
    EXPECT_EQ(coluna(tela, "DESCRICAO"), QStringList({"VENDA AB"}));
    // "ABX" matches nothing: the model is empty while the grid shows one placeholder row.
    QTest::keyClicks(edtPesquisa, "x");
    EXPECT_TRUE(tela.Modelo().IsVazio());
    EXPECT_EQ(coluna(tela, "ID_NATOPERACAO"), QStringList({"Não existem registros"}));

    // ATUALIZAR reads the database again; FECHAR asks the main window by name.
    exec("INSERT INTO TB_NATOPERACAO (ID_NATOPERACAO, DESCRICAO) VALUES (3, 'ABX')");
    // Row 3 was written after the last search; ATUALIZAR reruns the current "ABX" filter and now
    // finds it.
    clicar(tela, "btnAtualizar");
    EXPECT_EQ(coluna(tela, "DESCRICAO"), QStringList({"ABX"}));
    clicar(tela, "btnFechar");
    EXPECT_EQ(fRemovidos, QStringList({"frmNaturezaOperacaoConsulta"}));
    // No dialog was raised anywhere in this flow.
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
}

TEST_P(CodigosFiscais, PrimeiraNaturezaGanhaChave1EFecharSemGravarNaoMudaALista) {
    exec("DELETE FROM TB_NATOPERACAO");
    TfrmNaturezaOperacaoConsulta tela(dependencias(), fSessao);
    tela.show();
    ASSERT_TRUE(tela.Modelo().IsVazio());

    // Typing and closing with the close picture leaves the list as it was.
    noCadastro([](TfrmPadraoCadastro& aCadastro) {
        EXPECT_EQ(aCadastro.windowTitle(), "NATUREZA DA OPERAÇÃO");
        QTest::keyClicks(aCadastro.findChild<QLineEdit*>("edtDescricao"), "venda");
        // Closing through the picture discards the typed text without a prompt.
        QTest::mouseClick(aCadastro.findChild<QToolButton*>("imgFechar"), Qt::LeftButton);
    });
    clicar(tela, "btnIncluir");
    EXPECT_TRUE(tela.Modelo().IsVazio());
    // The record set is back in navigation, so the pending insert was dropped and nothing reached
    // the table.
    EXPECT_EQ(tela.cdsRegistro.Estado(), TEstadoRecordSet::Navegacao);
    EXPECT_EQ(doContar("SELECT ID_NATOPERACAO FROM TB_NATOPERACAO"), 0);

    // GRAVAR on an empty description: the message, twice, nothing written.
    int resultado = -1;
    // Each GRAVAR on an empty description raises the error, giving two calls, and the dialog stays
    // open until a description is typed.
    noCadastro([this, &resultado](TfrmPadraoCadastro& aCadastro) {
        QTest::mouseClick(aCadastro.findChild<QPushButton*>("btnGravar"), Qt::LeftButton);
        QTest::mouseClick(aCadastro.findChild<QPushButton*>("btnGravar"), Qt::LeftButton);
        ASSERT_EQ(fDialogos->Chamadas().size(), 2);
        EXPECT_EQ(fDialogos->Chamadas()[1].Titulo, "ERRO");
        EXPECT_EQ(fDialogos->Chamadas()[1].Mensagem, "Informe a DESCRIÇÃO !");
        EXPECT_TRUE(aCadastro.isVisible());
        QTest::keyClicks(aCadastro.findChild<QLineEdit*>("edtDescricao"), "venda");
        QTest::mouseClick(aCadastro.findChild<QPushButton*>("btnGravar"), Qt::LeftButton);
        resultado = aCadastro.result();
    });
    clicar(tela, "btnIncluir");
    EXPECT_EQ(resultado, QDialog::Accepted);
    // The table was empty, so the first nature gets key 1; "venda" is stored upper-cased.
    EXPECT_EQ(doValor("SELECT ID_NATOPERACAO FROM TB_NATOPERACAO WHERE DESCRICAO = 'VENDA'"), "1");
    EXPECT_EQ(coluna(tela, "DESCRICAO"), QStringList({"VENDA"}));
    EXPECT_EQ(coluna(tela, "ID_NATOPERACAO"), QStringList({"1"}));
}

TEST_P(CodigosFiscais, ExcluirPerguntaUmaVezERemoveALinhaSemRecarregar) {
    TfrmUnidadeMedidaConsulta tela(dependencias(), fSessao);
    tela.resize(900, 500);
    tela.show();
    const int antes = tela.cdsRegistro.RecordCount();
    ASSERT_GT(antes, 2);
    const QString sigla = coluna(tela, "ID_UNIDADE").at(1);
    // A row written behind the screen's back shows only after a reload.
    exec("INSERT INTO TB_UNIDADE (ID_UNIDADE, UNIDADE) VALUES ('AAA', 'AAA')");

    // The first question is answered "no" and the row count stays the same; the second click is
    // answered "yes".
    fDialogos->Responder(TRespostaDialogo::Nao);
    clicarLinha(tela, TfrmPadraoConsulta::BotaoExcluir, 1);
    EXPECT_EQ(tela.cdsRegistro.RecordCount(), antes);
    fDialogos->Responder(TRespostaDialogo::Sim);
    clicarLinha(tela, TfrmPadraoConsulta::BotaoExcluir, 1);
    // One question per click: two clicks give exactly two dialog calls, and the second is the
    // danger-style confirmation.
    ASSERT_EQ(fDialogos->Chamadas().size(), 2);
    EXPECT_EQ(fDialogos->Chamadas()[1].Tipo, tmQuestionDanger);
    EXPECT_EQ(fDialogos->Chamadas()[1].Titulo, "CONFIRMAÇÃO");
    EXPECT_EQ(fDialogos->Chamadas()[1].Mensagem, "Deseja Excluir esse Registro ?");
    EXPECT_EQ(tela.cdsRegistro.RecordCount(), antes - 1);
    EXPECT_FALSE(coluna(tela, "ID_UNIDADE").contains(sigla));
    EXPECT_FALSE(coluna(tela, "ID_UNIDADE").contains("AAA"));
    // The removed abbreviation is gone from the database as well as from the grid.
    EXPECT_EQ(
        doContar(QStringLiteral("SELECT ID_UNIDADE FROM TB_UNIDADE WHERE ID_UNIDADE = '%1'").arg(sigla)), 0);
}

TEST_P(CodigosFiscais, ValidacoesDeCfopEUnidade) {
    struct TCaso {
        QString cfop;
        QString mensagem;
    };
    TfrmCfopConsulta cfops(dependencias(), fSessao);
    cfops.show();
    // An empty code, 3 digits and 5 digits each produce exactly one message and write nothing; the
    // count of 619 afterwards confirms it.
    for (const TCaso& caso : {TCaso{"", "Informe o CFOP !"}, TCaso{"510", "CFOP deve possuir 4 dígitos !"},
                              TCaso{"51021", "CFOP deve possuir 4 dígitos !"}}) {
        // Resetting the recorded calls makes index 0 the message of the current case.
        fDialogos->Limpar();
        noCadastro([&caso, this](TfrmPadraoCadastro& aCadastro) {
            QTest::keyClicks(aCadastro.findChild<QLineEdit*>("edtCfop"), caso.cfop);
            QTest::keyClicks(aCadastro.findChild<QLineEdit*>("edtDescricao"), "teste");
            QTest::mouseClick(aCadastro.findChild<QPushButton*>("btnGravar"), Qt::LeftButton);
            ASSERT_EQ(fDialogos->Chamadas().size(), 1) << caso.cfop.toStdString();
            EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem, caso.mensagem);
        });
        clicar(cfops, "btnIncluir");
    }
    EXPECT_EQ(doContar("SELECT CFOP FROM TB_CFOP"), 619);
    // A code already registered is refused by name; the row stays new, so
    // another code goes in on the next GRAVAR, with the new-row defaults
    // (saída, dentro do estado).
    fDialogos->Limpar();
    int resultado = -1;
    noCadastro([this, &resultado](TfrmPadraoCadastro& aCadastro) {
        auto* edtCfop = aCadastro.findChild<QLineEdit*>("edtCfop");
        QTest::keyClicks(edtCfop, "5102");
        QTest::keyClicks(aCadastro.findChild<QLineEdit*>("edtDescricao"), "teste");
        QTest::mouseClick(aCadastro.findChild<QPushButton*>("btnGravar"), Qt::LeftButton);
        ASSERT_EQ(fDialogos->Chamadas().size(), 1);
        EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem, "Já existe um registro com CFOP \"5102\" !");
        EXPECT_TRUE(aCadastro.isVisible());
        // The same dialog, still holding its new row, takes a second code after the duplicate was
        // refused.
        edtCfop->clear();
        QTest::keyClicks(edtCfop, "5999");
        QTest::mouseClick(aCadastro.findChild<QPushButton*>("btnGravar"), Qt::LeftButton);
        resultado = aCadastro.result();
    });
    clicar(cfops, "btnIncluir");
    EXPECT_EQ(resultado, QDialog::Accepted);
    // The new CFOP is saved with TIPO 'S' and OPERACAO 'D' and an upper-cased description.
    EXPECT_EQ(doValor("SELECT DESCRICAO FROM TB_CFOP WHERE CFOP = 5999 AND TIPO = 'S' AND OPERACAO = 'D'"),
              "TESTE");
    // The existing 5102 keeps its own description; the refused attempt did not overwrite it.
    EXPECT_NE(doValor("SELECT DESCRICAO FROM TB_CFOP WHERE CFOP = 5102"), "TESTE");

    TfrmUnidadeMedidaConsulta unidades(dependencias(), fSessao);
    unidades.show();
    fDialogos->Limpar();
    // Seven letters are refused with a single message and six are accepted. Because the calls are
    // cleared only once, before the loop, the total of one call shows the second attempt raised
    // nothing.
    for (const char* sigla : {"abcdefg", "abcdef"}) {
        noCadastro([sigla](TfrmPadraoCadastro& aCadastro) {
            QTest::keyClicks(aCadastro.findChild<QLineEdit*>("edtSigla"), sigla);
            QTest::keyClicks(aCadastro.findChild<QLineEdit*>("edtDescricao"), "teste");
            QTest::mouseClick(aCadastro.findChild<QPushButton*>("btnGravar"), Qt::LeftButton);
        });
        clicar(unidades, "btnIncluir");
    }
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem, "SIGLA deve possuir no máximo 6 letras !");
    EXPECT_EQ(doValor("SELECT UNIDADE FROM TB_UNIDADE WHERE ID_UNIDADE = 'ABCDEF'"), "TESTE");
    EXPECT_TRUE(coluna(unidades, "ID_UNIDADE").contains("ABCDEF"));
}

TEST_P(CodigosFiscais, GravarSemAlteracaoNaoExecutaInstrucao) {
    exec("INSERT INTO TB_MENSAGEM_ADICIONAL (ID_MENSAGEM, DESCRICAO, MENSAGEM_PADRAO) VALUES (1, 'OBS', 0)");
    TfrmMensagemRodapeConsulta tela(dependencias(), fSessao);
    tela.resize(900, 500);
    tela.show();
    ASSERT_EQ(coluna(tela, "DESCRICAO"), QStringList({"OBS"}));

    int instrucoes = -1;
    int resultado = -1;
    noCadastro([&](TfrmPadraoCadastro& aCadastro) {
        EXPECT_EQ(aCadastro.findChild<QPlainTextEdit*>("memDescricao")->toPlainText(), "OBS");
        QTest::mouseClick(aCadastro.findChild<QPushButton*>("btnGravar"), Qt::LeftButton);
        // Saving unchanged data runs no statement, yet the dialog still ends accepted.
        instrucoes = aCadastro.QuantidadeInstrucoes();
        resultado = aCadastro.result();
    });
    clicarLinha(tela, TfrmPadraoConsulta::BotaoEditar, 0);
    EXPECT_EQ(instrucoes, 0);
    EXPECT_EQ(resultado, QDialog::Accepted);

    // A change is written, the message upper-cased, the default flag with it.
    noCadastro([&](TfrmPadraoCadastro& aCadastro) {
        auto* memDescricao = aCadastro.findChild<QPlainTextEdit*>("memDescricao");
        // Moving the cursor to the end makes " nova" extend "OBS" instead of being inserted in
        // front of it.
        memDescricao->moveCursor(QTextCursor::End);
        QTest::keyClicks(memDescricao, " nova");
        // Toggles MENSAGEM_PADRAO from 0 to 1, so two fields change but only one statement is
        // counted.
        aCadastro.findChild<QCheckBox*>("chkMensagemPadrao")->click();
        QTest::mouseClick(aCadastro.findChild<QPushButton*>("btnGravar"), Qt::LeftButton);
        instrucoes = aCadastro.QuantidadeInstrucoes();
    });
    clicarLinha(tela, TfrmPadraoConsulta::BotaoEditar, 0);
    EXPECT_EQ(instrucoes, 1);
    EXPECT_EQ(doValor("SELECT MENSAGEM_PADRAO FROM TB_MENSAGEM_ADICIONAL WHERE ID_MENSAGEM = 1"), "1");
    EXPECT_EQ(coluna(tela, "DESCRICAO"), QStringList({"OBS NOVA"}));
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
}

TEST_P(CodigosFiscais, CapturasDeTela) {
    // Only the Firebird entry without a server takes the captures; every other backend is skipped.
    if (GetParam().TipoBanco != TipoBanco::Firebird || GetParam().Servidor()) {
        GTEST_SKIP() << "uma captura basta";
    }
    TfrmCfopConsulta tela(dependencias(), fSessao);
    tela.resize(1100, 600);
    tela.show();
    QTest::keyClicks(tela.findChild<QLineEdit*>("edtPesquisa"), "venda");
    // save returns false if the capture folder cannot be written, which fails the expectation.
    EXPECT_TRUE(tela.grab().save(doPastaCapturas() + "/cfop-consulta.png"));
    noCadastro([](TfrmPadraoCadastro& aCadastro) {
        // Editing an existing CFOP: its code (the key) cannot be changed.
        EXPECT_TRUE(aCadastro.findChild<QLineEdit*>("edtCfop")->isReadOnly());
        EXPECT_TRUE(aCadastro.grab().save(doPastaCapturas() + "/cfop-cadastro.png"));
    });
    // Editing row 0 opens the register for an existing CFOP, where the key field is read-only.
    clicarLinha(tela, TfrmPadraoConsulta::BotaoEditar, 0);
}

// Creates one instance of every test for each entry of kBancosTeste, named through
// kNomeBancoTeste.
INSTANTIATE_TEST_SUITE_P(Bancos, CodigosFiscais, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

} // namespace
