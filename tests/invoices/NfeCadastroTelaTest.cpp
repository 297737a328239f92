/*
 * Tests the electronic invoice entry screen against a seeded database, once for each backend in
 * kBancosTeste. SetUp stores one issuer, two customers in different states, a carrier, two
 * products and a default footer message, then each test prepares fNfe with novaNfe or abrirNfe
 * before calling tela(), because the screen is built over that record. The item callback that
 * tela() injects records the presets it is given, counts its calls and hands the row to
 * fEditarItem. itemComValores sets fEditarItem to write fixed amounts and post the row. Tests
 * drive the screen mostly by keyboard, then check the recorded dialog calls and the rows stored in
 * the database.
 */
#include "core/Erro.h"
#include "data/DataModuleDados.h"
#include "invoices/ServiceNfe.h"
#include "invoices/telas/FormularioNfeCadastro.h"
#include "registers/apoio/ApoioTelasRegistros.h"
#include "support/DialogosFake.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Amounts an item screen stand-in writes into the row, as the item screen
// would after computing them.
struct TValoresItem {
    // Product 10 is one of the two products SetUp inserts; the description written into the row is
    // chosen from this id.
    int Produto = 10;
    // With the defaults the item's subtotal is 1 × 100 = 100, with no discount.
    double Quantidade = 1, Unitario = 100, Desconto = 0;
    // These four go unchanged into IPI_VIMPOSTO, ICMSST_VIMPOSTO, ICMS_VBASE and ICMS_VIMPOSTO. In
    // the first test, 10 of IPI and 5 of ST on 100 of goods give an invoice total of 115.
    double Ipi = 0, IcmsSt = 0, BaseIcms = 0, Icms = 0;
};

// Issuer ALFA (Simples Nacional, SP) with two customers (SP and RJ), a
// carrier, two products and a footer message.
class NfeCadastroTela : public TTesteTelasBanco {
protected:
    // Returns early when the base fixture reports it is not ready, so none of the rows below are
    // inserted in that case.
    void SetUp() override {
        TTesteTelasBanco::SetUp();
        if (!fPronto) {
            return;
        }
        // The issuer goes in first because every later row that carries ID_EMPRESA uses its id.
        executar(QStringLiteral(
            "INSERT INTO TB_EMPRESA (RAZAO_SOCIAL, CNPJ, CRT, UF, STATUS, SERIE, SERIE_INICIAL, "
            "NUMERO_NOTA, WS_TIPO_AMBIENTE) VALUES ('ALFA COMERCIO LTDA', '11222333000181', 1, "
            "'SP', 'ATIVO', 1, 1, 1, 'H')"));
        // ID_EMPRESA is not given in the insert, so the id is read back by the CNPJ that was just
        // stored.
        fEmissor =
            valor(QStringLiteral("SELECT ID_EMPRESA FROM TB_EMPRESA WHERE CNPJ = '11222333000181'")).toInt();
        // Sets the new id as the issuing company on the data module, then reloads the emitters
        // after the row exists.
        fDados->DefinirIdEmpresaEmissora(fEmissor);
        fDados->doCarregaEmissores();
        // Customer 1 is in SP, the issuer's state, and is not a final consumer. Choosing it leaves
        // the destination set to inside the state.
        executar(
            QStringLiteral("INSERT INTO TB_PESSOA (ID_PESSOA, ID_EMPRESA, NOME, CNPJ_CPF, UF, ATIVO, "
                           "CONSUMIDOR_FINAL) VALUES (1, %1, 'MERCADO CENTRAL LTDA', '99888777000166', 'SP', "
                           "'S', 0)")
                .arg(fEmissor));
        // Customer 2 is in RJ and is a final consumer. Both customer names start with "MERC", so
        // typing that lists two rows.
        executar(QStringLiteral(
                     "INSERT INTO TB_PESSOA (ID_PESSOA, ID_EMPRESA, NOME, CNPJ_CPF, UF, ATIVO, "
                     "CONSUMIDOR_FINAL) VALUES (2, %1, 'MERCEARIA CARIOCA', '12345678000195', 'RJ', 'S', "
                     "1)")
                     .arg(fEmissor));
        // Picked later by typing "RODOVIARIO"; its id 1 is what TB_NFE.ID_TRANSPORTADORA must hold
        // after saving.
        executar(
            QStringLiteral("INSERT INTO TB_TRANSPORTADORA (ID_TRANSPORTADORA, RAZAO_SOCIAL, NUMERO, CIDADE) "
                           "VALUES (1, 'RODOVIARIO RAPIDO', '99', '3550308')"));
        // Products 10 and 11 differ only in id, code ('P-10', 'P-11') and description. The unit
        // value of 50 is what the real item screen brings in.
        for (int id : {10, 11}) {
            executar(QStringLiteral(
                         "INSERT INTO TB_PRODUTO (ID_PRODUTO, ID_EMPRESA, CODIGO, GTIN, DESCRICAO, UND, "
                         "UND_TRIBUTAVEL, NCM, ORIGEM, CST, ID_CSTPIS, ID_CSTCOFINS, ID_CSTIPI, "
                         "QUANTIDADE_TRIBUTAVEL, VL_UNITARIO, VENDA_CFOP_DENTRO, VENDA_CFOP_FORA) VALUES "
                         "(%1, %2, 'P-%1', 'SEM GTIN', '%3', 'UN', 'UN', '73181500', '0', '102', '49', "
                         "'49', '53', 1, 50, '5102', '6102')")
                         .arg(id)
                         .arg(fEmissor)
                         .arg(id == 10 ? QStringLiteral("PARAFUSO SEXTAVADO") : QStringLiteral("PORCA")));
        }
        // The footer flagged as the default; a new invoice starts with its text in
        // INFO_COMPLEMENTAR.
        executar(QStringLiteral("INSERT INTO TB_MENSAGEM_ADICIONAL (ID_MENSAGEM, DESCRICAO, MENSAGEM_PADRAO) "
                                "VALUES (1, 'DOCUMENTO "
                                "EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL', 1)"));
    }

    // Each statement runs on a new query from the session and its result is discarded.
    void executar(const QString& aSql) const { fSessao->NovaConsulta()->Sql(aSql).ExecSQL(); }
    QString valor(const QString& aSql) const { return doValor(aSql); }
    // The table name is spliced into the SQL text, so only fixed names from these tests are
    // passed.
    int contar(const QString& aTabela) const {
        return valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(aTabela)).toInt();
    }

    // A new invoice of the issuer, as the main window's entry makes it.
    void novaNfe() {
        // The record set is emptied first, so repeated calls within one test, as in the validation
        // loop, start from no rows.
        fNfe.EmptyDataSet();
        TServiceNfe(*fDados).doNovaNfe(fNfe);
    }
    // The stored invoice of that number, as the list will give it.
    void abrirNfe(int aNumero) {
        // Loads the invoice with that number, then positions on it and puts it in edit mode. An
        // ASSERT failure here only leaves this helper; the calling test keeps running.
        TServiceNfe(*fDados).doConsultar(QString::number(aNumero), fNfe, 10);
        ASSERT_TRUE(fNfe.Localizar(QStringLiteral("NUMERO"), aNumero));
        fNfe.Edit();
    }

    // Builds the screen over fNfe and fDados with the recorded dialogs and the item callback. Call
    // it only after novaNfe or abrirNfe.
    std::unique_ptr<TfrmNfeCadastro> tela() {
        TDependenciasNfe dependencias;
        dependencias.Dialogos = fDialogos;
        // Presets and the call count are recorded before fEditarItem is checked, so a cancelled
        // item screen is still counted. A null fEditarItem returns false, as a cancelled screen
        // would.
        dependencias.EditarItem = [this](TRecordSet& aItem, TdmDados&, const TDependenciasItemNfe& aPresets,
                                         QWidget*) {
            fPresets = aPresets;
            ++fItensMostrados;
            if (!fEditarItem) {
                return false;
            }
            return fEditarItem(aItem);
        };
        auto t = std::make_unique<TfrmNfeCadastro>(fNfe, *fDados, std::move(dependencias));
        t->show();
        t->activateWindow();
        // EXPECT is used instead of ASSERT because ASSERT can only be used in functions returning
        // void, and this one returns the screen. Keyboard events need the window to be active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(t.get()));
        return t;
    }

    // An item screen that writes these amounts and confirms.
    void itemComValores(const TValoresItem& aValores) {
        // aValores is captured by value, so the callback stays valid after the caller's temporary
        // is gone.
        fEditarItem = [aValores](TRecordSet& aItem) {
            const auto definir = [&aItem](const char* aCampo, const QVariant& aValor) {
                aItem.FieldByName(QString::fromLatin1(aCampo)).DefinirValor(aValor);
            };
            // For example, unit 100 with discount 10 gives SUB_TOTAL 100 and VL_TOTAL 90, the
            // figures the footer test checks.
            const double subtotal = aValores.Quantidade * aValores.Unitario;
            definir("ID_PRODUTO", aValores.Produto);
            definir("DESCRICAO",
                    aValores.Produto == 10 ? QStringLiteral("PARAFUSO SEXTAVADO") : QStringLiteral("PORCA"));
            definir("CFOP", QStringLiteral("5102"));
            definir("UND", QStringLiteral("UN"));
            definir("CST", QStringLiteral("102"));
            definir("ORIGEM", QStringLiteral("0"));
            definir("QUANTIDADE", aValores.Quantidade);
            definir("QUANTIDADE_TRIBUTAVEL", aValores.Quantidade);
            definir("VL_UNITARIO", aValores.Unitario);
            definir("SUB_TOTAL", subtotal);
            definir("VL_DESCONTO", aValores.Desconto);
            definir("VL_TOTAL", subtotal - aValores.Desconto);
            definir("IPI_VIMPOSTO", aValores.Ipi);
            definir("ICMSST_VIMPOSTO", aValores.IcmsSt);
            definir("ICMS_VBASE", aValores.BaseIcms);
            definir("ICMS_VIMPOSTO", aValores.Icms);
            // Posting commits the row to the item record set; returning true reports the item
            // screen as confirmed.
            aItem.Post();
            return true;
        };
    }

    // Chooses the customer with the keyboard: types part of the name, goes
    // down into the list and takes its first row.
    static void escolherCliente(TfrmNfeCadastro& aTela, const QString& aTexto) {
        // Each ASSERT checks that a step took effect before the next key is sent: typing shows the
        // grid, Down moves focus into it, and Return takes the current row.
        aTela.CaixaCliente()->setFocus();
        QTest::keyClicks(aTela.CaixaCliente(), aTexto);
        ASSERT_TRUE(aTela.GradeCliente()->isVisible());
        QTest::keyClick(aTela.CaixaCliente(), Qt::Key_Down);
        ASSERT_TRUE(aTela.GradeCliente()->hasFocus());
        QTest::keyClick(aTela.GradeCliente(), Qt::Key_Return);
    }

    // Picks the list entry whose text starts with aInicio, by keyboard.
    static void escolherNaLista(QComboBox* aLista, const QString& aInicio) {
        aLista->setFocus();
        // Matches on a prefix; a missing entry fails the helper and prints the text searched for.
        const int alvo = aLista->findText(aInicio, Qt::MatchStartsWith);
        ASSERT_GE(alvo, 0) << aInicio.toStdString();
        if (aLista->currentIndex() < 0) {
            QTest::keyClick(aLista, Qt::Key_Down);
        }
        // Moves one key press at a time, down or up, until the target index is reached. The
        // combo's own keyboard handling makes each change, as the operator's keys would.
        while (aLista->currentIndex() < alvo) {
            QTest::keyClick(aLista, Qt::Key_Down);
        }
        while (aLista->currentIndex() > alvo) {
            QTest::keyClick(aLista, Qt::Key_Up);
        }
    }

    // Nature, customer and payment means: what adding an item asks for.
    static void cabecalhoMinimo(TfrmNfeCadastro& aTela) {
        // The same order in which adding an item checks these fields.
        escolherNaLista(controle<QComboBox>(aTela, "NATUREZA_OPERACAO"),
                        QStringLiteral("VENDA DE MERCADORIA"));
        escolherCliente(aTela, QStringLiteral("MERCADO"));
        escolherNaLista(controle<QComboBox>(aTela, "MEIO_PAGAMENTO"), QStringLiteral("Dinheiro"));
    }

    // Returns the message of the last recorded dialog, or an empty string when none was shown;
    // tests print it when they fail.
    QString ultimoErro() const {
        return fDialogos->Chamadas().isEmpty() ? QString() : fDialogos->Chamadas().last().Mensagem;
    }

    // Id of the issuer inserted in SetUp.
    int fEmissor = 0;
    // Invoice record set shared by novaNfe, abrirNfe and the screen built by tela().
    TRecordSet fNfe;
    // Behaviour of the item screen; a null value makes it act as cancelled.
    std::function<bool(TRecordSet&)> fEditarItem;
    // Presets the screen passed on the last item-screen call.
    TDependenciasItemNfe fPresets;
    // Number of times the screen opened the item screen, whether the item was confirmed or
    // cancelled.
    int fItensMostrados = 0;
};

TEST_P(NfeCadastroTela, NotaDigitadaPeloTecladoGravaUmaVezEReabreIgual) {
    novaNfe();
    auto t = tela();
    // A new invoice opens with a zero total and six tabs in this order; the indexes 1 and 5 used
    // below depend on it.
    EXPECT_EQ(t->windowTitle(), QStringLiteral("NOTA FISCAL ELETRÔNICA"));
    EXPECT_EQ(t->TotalNfe()->text(), QStringLiteral("R$ 0,00"));
    const QStringList abas = {QStringLiteral("Produtos"),          QStringLiteral("Transportadora"),
                              QStringLiteral("Inf. Complementar"), QStringLiteral("NF-e Referênciada"),
                              QStringLiteral("Totalizadores"),     QStringLiteral("Outras Informações")};
    ASSERT_EQ(t->Abas()->count(), abas.size());
    for (int i = 0; i < abas.size(); ++i) {
        EXPECT_EQ(t->Abas()->tabText(i), abas.at(i));
    }
    // A new invoice gets the default footer message.
    EXPECT_TRUE(
        controle<QPlainTextEdit>(*t, "INFO_COMPLEMENTAR")->toPlainText().contains(QStringLiteral("SIMPLES")));
    // With no items, column 2 of the grid shows a placeholder row.
    EXPECT_EQ(t->GradeItens()->model()->data(t->GradeItens()->model()->index(0, 2)).toString(),
              QStringLiteral("Não existem produtos"));

    cabecalhoMinimo(*t);
    EXPECT_TRUE(controle<QComboBox>(*t, "MEIO_PAGAMENTO")->hasFocus() ||
                controle<QComboBox>(*t, "MEIO_PAGAMENTO")->currentIndex() >= 0);
    EXPECT_EQ(t->CaixaCliente()->text(), QStringLiteral("MERCADO CENTRAL LTDA"));
    // The issuer and customer 1 are both in SP, so the destination is inside the state.
    EXPECT_TRUE(controle<QRadioButton>(*t, "DESTINO_OPERACAO_DENTRO")->isChecked());

    // The Part's example: 100,00 of goods, 10,00 of IPI and 5,00 of ST.
    itemComValores({.Ipi = 10, .IcmsSt = 5, .BaseIcms = 100, .Icms = 0});
    // F2 opens the item screen. The total is 100 of goods + 10 of IPI + 5 of ST = 115.
    QTest::keyClick(t.get(), Qt::Key_F2);
    EXPECT_EQ(fItensMostrados, 1);
    EXPECT_EQ(t->TotalNfe()->text(), QStringLiteral("R$ 115,00"));
    EXPECT_EQ(fPresets.TipoNotaFiscal, TTipoNotaFiscal::Saida);
    EXPECT_TRUE(fPresets.PermiteDesconto);
    const QAbstractItemModel* grade = t->GradeItens()->model();
    // Column 2 shows the product id zero-padded to three digits; column 8 shows the amount 100,00.
    EXPECT_EQ(grade->data(grade->index(0, 2)).toString(), QStringLiteral("010"));
    EXPECT_EQ(grade->data(grade->index(0, 8)).toString(), QStringLiteral("R$ 100,00"));

    // Tab 1 holds the carrier and volume fields; tab 5 holds the attendance type.
    t->Abas()->setCurrentIndex(1);
    escolherNaLista(controle<QComboBox>(*t, "TRANSPORTADORA"), QStringLiteral("RODOVIARIO"));
    digitar(*t, "VOL_ESPECIE", QStringLiteral("CAIXA"));
    controle<QSpinBox>(*t, "VOL_QUANTIDADE")->setValue(3);
    t->Abas()->setCurrentIndex(5);
    // The entry starting with "1 - " is what stores TIPO_ATENDIMENTO 1 and reopens at index 1.
    escolherNaLista(controle<QComboBox>(*t, "cmbTipoAtendimento"), QStringLiteral("1 - "));

    // Saves a picture of each tab into the capture folder; processEvents lets the tab paint before
    // grab. kArquivos follows the tab order checked above.
    for (int i = 0; i < t->Abas()->count(); ++i) {
        t->Abas()->setCurrentIndex(i);
        QApplication::processEvents();
        static const char* const kArquivos[] = {"produtos",         "transportadora", "inf-complementar",
                                                "nfe-referenciada", "totalizadores",  "outras-informacoes"};
        EXPECT_TRUE(
            t->grab().save(doPastaCapturas() + QStringLiteral("/nfe-cadastro-%1.png").arg(kArquivos[i])));
    }

    // Ctrl+S saves. No dialog means no validation failed, and Gravada carries the number the
    // invoice was stored under.
    QTest::keyClick(t.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(fDialogos->Chamadas().isEmpty()) << ultimoErro().toStdString();
    EXPECT_EQ(t->result(), QDialog::Accepted);
    ASSERT_TRUE(t->Gravada().has_value());
    const int numero = t->Gravada()->Numero;
    EXPECT_EQ(contar(QStringLiteral("TB_NFE")), 1);
    // The header total keeps the 115 shown on screen, and the IPI is stored apart.
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT VL_TOTAL_NF FROM TB_NFE")).toDouble(), 115.0);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT VL_IPI FROM TB_NFE")).toDouble(), 10.0);
    EXPECT_EQ(valor(QStringLiteral("SELECT ID_TRANSPORTADORA FROM TB_NFE")).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT TIPO_ATENDIMENTO FROM TB_NFE")).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT ITEM FROM TB_NFE_ITEM")).toInt(), 1);
    // The screen is destroyed before the invoice is reopened through abrirNfe.
    t.reset();

    // Reopened: everything as typed, the footer text untouched.
    abrirNfe(numero);
    auto r = tela();
    EXPECT_EQ(r->CaixaCliente()->text(), QStringLiteral("MERCADO CENTRAL LTDA"));
    EXPECT_EQ(r->TotalNfe()->text(), QStringLiteral("R$ 115,00"));
    EXPECT_EQ(r->Cadastro().cdsItem.RecordCount(), 1);
    EXPECT_EQ(controle<QComboBox>(*r, "TRANSPORTADORA")->currentText(), QStringLiteral("RODOVIARIO RAPIDO"));
    EXPECT_EQ(controle<QLineEdit>(*r, "VOL_ESPECIE")->text(), QStringLiteral("CAIXA"));
    EXPECT_EQ(controle<QComboBox>(*r, "cmbTipoAtendimento")->currentIndex(), 1);
    // The number of a stored invoice cannot be edited.
    EXPECT_TRUE(controle<QSpinBox>(*r, "NUMERO")->isReadOnly());
    // Saving again without changes writes the same invoice.
    r->sSpeedButton1Click();
    // Counts stay at one, so the second save updates the stored invoice and its item instead of
    // adding rows.
    ASSERT_TRUE(fDialogos->Chamadas().isEmpty()) << ultimoErro().toStdString();
    EXPECT_EQ(contar(QStringLiteral("TB_NFE")), 1);
    EXPECT_EQ(contar(QStringLiteral("TB_NFE_ITEM")), 1);
}

TEST_P(NfeCadastroTela, ItemDaTelaDeProdutoEntraComSeusImpostos) {
    novaNfe();
    // The real item screen, driven as the operator would.
    fEditarItem = nullptr;
    TDependenciasNfe dependencias;
    dependencias.Dialogos = fDialogos;
    // Runs the real product item screen over the item row: it searches "PARAFUSO", takes the first
    // grid row, sets quantity 2 and confirms. Accepted means the item was kept.
    dependencias.EditarItem = [](TRecordSet& aItem, TdmDados& aDados, const TDependenciasItemNfe& aPresets,
                                 QWidget*) {
        TfrmNfeCadastroProduto item(aItem, aDados, aPresets);
        item.show();
        auto* descricao = item.findChild<QLineEdit*>(QStringLiteral("DESCRICAO"));
        descricao->setFocus();
        QTest::keyClicks(descricao, QStringLiteral("PARAFUSO"));
        EXPECT_TRUE(item.GradeProduto()->isVisible());
        QTest::keyClick(descricao, Qt::Key_Down);
        QTest::keyClick(item.GradeProduto(), Qt::Key_Return);
        auto* quantidade = item.findChild<QDoubleSpinBox*>(QStringLiteral("QUANTIDADE"));
        quantidade->setValue(2);
        // setValue does not emit editingFinished, so the signal is emitted by hand for the screen
        // to react to the new quantity.
        Q_EMIT quantidade->editingFinished();
        item.sSpeedButton1Click();
        return item.result() == QDialog::Accepted;
    };
    // Built directly rather than through tela() because the dependencies differ.
    TfrmNfeCadastro t(fNfe, *fDados, std::move(dependencias));
    t.show();
    t.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t));
    cabecalhoMinimo(t);
    clicar(t, "btnAdicionarItem");
    ASSERT_TRUE(fDialogos->Chamadas().isEmpty()) << ultimoErro().toStdString();
    ASSERT_EQ(t.Cadastro().cdsItem.RecordCount(), 1);
    // 2 units at the product's stored unit value of 50 give 100.
    EXPECT_EQ(t.TotalNfe()->text(), QStringLiteral("R$ 100,00"));
    t.sSpeedButton1Click();
    ASSERT_TRUE(fDialogos->Chamadas().isEmpty()) << ultimoErro().toStdString();
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT QUANTIDADE FROM TB_NFE_ITEM")).toDouble(), 2.0);
    // Trimmed, so trailing blanks in the stored CFOP do not affect the comparison.
    EXPECT_EQ(valor(QStringLiteral("SELECT CFOP FROM TB_NFE_ITEM")).trimmed(), QStringLiteral("5102"));
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT VL_PRODUTOS FROM TB_NFE")).toDouble(), 100.0);
}

TEST_P(NfeCadastroTela, AdicionarItemPedeNaturezaClienteEMeioDePagamentoNessaOrdem) {
    novaNfe();
    auto t = tela();
    itemComValores({});
    // Clears the recorded dialogs and presses F2, then expects exactly one ERRO dialog with this
    // message and no item screen opened.
    const auto tentar = [&t, this](const QString& aMensagem) {
        fDialogos->Limpar();
        QTest::keyClick(t.get(), Qt::Key_F2);
        ASSERT_EQ(fDialogos->Chamadas().size(), 1);
        EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, QStringLiteral("ERRO"));
        EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem, aMensagem);
        EXPECT_EQ(fItensMostrados, 0);
    };
    tentar(QStringLiteral("Informe a NATUREZA DA OPERAÇÃO !"));
    escolherNaLista(controle<QComboBox>(*t, "NATUREZA_OPERACAO"), QStringLiteral("VENDA DE MERCADORIA"));
    tentar(QStringLiteral("Informe a RAZÃO SOCIAL do cliente !"));
    // "MERCEARIA" picks the RJ customer, who is a final consumer.
    escolherCliente(*t, QStringLiteral("MERCEARIA"));
    // A customer of another state: the operation goes out of the state.
    EXPECT_TRUE(controle<QRadioButton>(*t, "DESTINO_OPERACAO_FORA")->isChecked());
    EXPECT_TRUE(controle<QCheckBox>(*t, "CONSUMIDOR_FINAL")->isChecked());
    tentar(QStringLiteral("Informe o MEIO DE PAGAMENTO !"));
    escolherNaLista(controle<QComboBox>(*t, "MEIO_PAGAMENTO"), QStringLiteral("Dinheiro"));
    fDialogos->Limpar();
    // Insert opens the item screen just as F2 does.
    QTest::keyClick(t.get(), Qt::Key_Insert);
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
    EXPECT_EQ(fItensMostrados, 1);
    // The state and consumer choices reach the item screen through its presets.
    EXPECT_EQ(fPresets.DestinoOperacao, TDestinoOperacao::Interestadual);
    EXPECT_TRUE(fPresets.ConsumidorFinal);
    // A cancelled item screen leaves no row.
    fEditarItem = nullptr;
    // fEditarItem is null, so the callback returns false and the count stays at the one confirmed
    // item.
    QTest::keyClick(t.get(), Qt::Key_F2);
    EXPECT_EQ(t->Cadastro().cdsItem.RecordCount(), 1);
}

TEST_P(NfeCadastroTela, CaixaDeClienteSoPeloTeclado) {
    novaNfe();
    auto t = tela();
    QLineEdit* caixa = t->CaixaCliente();
    caixa->setFocus();
    // "MERC" matches both customers.
    QTest::keyClicks(caixa, QStringLiteral("MERC"));
    ASSERT_TRUE(t->GradeCliente()->isVisible());
    EXPECT_EQ(t->Clientes().RecordCount(), 2);
    // Esc returns to the box, Up on the first row too.
    QTest::keyClick(caixa, Qt::Key_Down);
    QTest::keyClick(t->GradeCliente(), Qt::Key_Escape);
    EXPECT_FALSE(t->GradeCliente()->isVisible());
    EXPECT_TRUE(caixa->hasFocus());
    // Enter with the list hidden stays in the box.
    QTest::keyClick(caixa, Qt::Key_Return);
    EXPECT_TRUE(caixa->hasFocus());
    // A double-click reopens the hidden list.
    QTest::mouseDClick(caixa, Qt::LeftButton);
    ASSERT_TRUE(t->GradeCliente()->isVisible());
    QTest::keyClick(caixa, Qt::Key_Down);
    // Up on the first row hands focus back to the box.
    QTest::keyClick(t->GradeCliente(), Qt::Key_Up);
    EXPECT_TRUE(caixa->hasFocus());
    // Emptying the box hides the list.
    caixa->selectAll();
    QTest::keyClick(caixa, Qt::Key_Backspace);
    EXPECT_FALSE(t->GradeCliente()->isVisible());
}

TEST_P(NfeCadastroTela, ValidacoesAoGravarNaOrdemENadaGravado) {
    // Each case prepares the header one step further than the one before, so the expected messages
    // follow the order in which saving checks them.
    struct TCaso {
        const char* Nome;
        std::function<void(NfeCadastroTela&, TfrmNfeCadastro&)> Preparar;
        QString Mensagem;
    };
    const QString pagamentoDevolucao =
        QStringLiteral("MEIO DE PAGAMENTO para NF-e de Devolução deve ser \"Sem Pagamento\" !");
    const std::vector<TCaso> casos = {
        {"sem natureza", [](NfeCadastroTela&, TfrmNfeCadastro&) {},
         QStringLiteral("Informe a NATUREZA DA OPERAÇÃO !")},
        {"sem cliente",
         [](NfeCadastroTela&, TfrmNfeCadastro& t) {
             escolherNaLista(controle<QComboBox>(t, "NATUREZA_OPERACAO"),
                             QStringLiteral("VENDA DE MERCADORIA"));
         },
         QStringLiteral("Informe a RAZÃO SOCIAL do cliente !")},
        {"sem meio de pagamento",
         [](NfeCadastroTela&, TfrmNfeCadastro& t) {
             escolherNaLista(controle<QComboBox>(t, "NATUREZA_OPERACAO"),
                             QStringLiteral("VENDA DE MERCADORIA"));
             escolherCliente(t, QStringLiteral("MERCADO"));
         },
         QStringLiteral("Informe o MEIO DE PAGAMENTO !")},
        {"simples sem informação complementar",
         [](NfeCadastroTela&, TfrmNfeCadastro& t) {
             cabecalhoMinimo(t);
             controle<QPlainTextEdit>(t, "INFO_COMPLEMENTAR")->clear();
         },
         QStringLiteral("Informe o texto obrigatório nas INFORMAÇÕES COMPLEMENTARES !")},
        {"devolução sem referenciadas",
         [](NfeCadastroTela&, TfrmNfeCadastro& t) {
             cabecalhoMinimo(t);
             QTest::mouseClick(controle<QRadioButton>(t, "FINALIDADE_DEVOLUCAO"), Qt::LeftButton);
         },
         QStringLiteral("Informe as NOTAS REFERENCIADAS para devolução !")},
        {"devolução com pagamento",
         [](NfeCadastroTela&, TfrmNfeCadastro& t) {
             cabecalhoMinimo(t);
             QTest::mouseClick(controle<QRadioButton>(t, "FINALIDADE_DEVOLUCAO"), Qt::LeftButton);
             controle<QPlainTextEdit>(t, "NOTAS_REFERENCIADAS")
                 ->setPlainText(QStringLiteral("35251211222333000181550010000000071000000077"));
         },
         pagamentoDevolucao},
    };
    // Each case gets a new invoice and screen. A failed save must show ERRO as its last dialog,
    // keep the screen open and store no invoice.
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        novaNfe();
        auto t = tela();
        fDialogos->Limpar();
        caso.Preparar(*this, *t);
        t->sSpeedButton1Click();
        ASSERT_FALSE(fDialogos->Chamadas().isEmpty());
        EXPECT_EQ(fDialogos->Chamadas().last().Titulo, QStringLiteral("ERRO"));
        EXPECT_EQ(fDialogos->Chamadas().last().Mensagem, caso.Mensagem);
        EXPECT_TRUE(t->isVisible());
        EXPECT_EQ(contar(QStringLiteral("TB_NFE")), 0);
    }

    // A devolução with "90" and referenced keys saves.
    novaNfe();
    auto t = tela();
    fDialogos->Limpar();
    cabecalhoMinimo(*t);
    QTest::mouseClick(controle<QRadioButton>(*t, "FINALIDADE_DEVOLUCAO"), Qt::LeftButton);
    controle<QPlainTextEdit>(*t, "NOTAS_REFERENCIADAS")
        ->setPlainText(QStringLiteral("35251211222333000181550010000000071000000077"));
    // With the payment changed to "Sem Pagamento", the same return invoice passes validation.
    escolherNaLista(controle<QComboBox>(*t, "MEIO_PAGAMENTO"), QStringLiteral("Sem"));
    t->sSpeedButton1Click();
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty()) << ultimoErro().toStdString();
    EXPECT_EQ(contar(QStringLiteral("TB_NFE")), 1);
}

TEST_P(NfeCadastroTela, NomeDigitadoSemEscolherOClienteERecusado) {
    novaNfe();
    auto t = tela();
    cabecalhoMinimo(*t);
    // The operator types over the chosen name and never picks another row.
    t->CaixaCliente()->setFocus();
    // setText replaces the name without any keys, so no customer row is chosen.
    t->CaixaCliente()->setText(QStringLiteral("OUTRO CLIENTE QUALQUER"));
    fDialogos->Limpar();
    t->sSpeedButton1Click();
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_TRUE(fDialogos->Chamadas()[0].Mensagem.contains(QStringLiteral("cliente"), Qt::CaseInsensitive));
    EXPECT_EQ(contar(QStringLiteral("TB_NFE")), 0);
}

TEST_P(NfeCadastroTela, ExcluirItemSoValeAoGravar) {
    novaNfe();
    auto t = tela();
    cabecalhoMinimo(*t);
    // Three items of 10, 20 and 30 give 60.
    for (double unitario : {10.0, 20.0, 30.0}) {
        itemComValores({.Unitario = unitario});
        QTest::keyClick(t.get(), Qt::Key_F2);
    }
    EXPECT_EQ(t->TotalNfe()->text(), QStringLiteral("R$ 60,00"));
    t->sSpeedButton1Click();
    ASSERT_TRUE(fDialogos->Chamadas().isEmpty()) << ultimoErro().toStdString();
    const int numero = t->Gravada()->Numero;
    t.reset();

    // Item 2 deleted with the keyboard, then the screen closed without saving.
    abrirNfe(numero);
    t = tela();
    t->GradeItens()->setFocus();
    // Row 1 is the second item, the one with 20. Answering Sim accepts the delete confirmation.
    t->GradeItens()->setCurrentIndex(t->GradeItens()->model()->index(1, 2));
    fDialogos->Responder(TRespostaDialogo::Sim);
    QTest::keyClick(t->GradeItens(), Qt::Key_Delete);
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem, QStringLiteral("Deseja Excluir esse Registro ?"));
    EXPECT_EQ(t->Cadastro().cdsItem.RecordCount(), 2);
    // 60 − 20 = 40 on screen only; closing without saving leaves all 3 stored items and the stored
    // 60.
    EXPECT_EQ(t->TotalNfe()->text(), QStringLiteral("R$ 40,00"));
    clicar(*t, "imgFechar");
    EXPECT_EQ(contar(QStringLiteral("TB_NFE_ITEM")), 3);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT VL_TOTAL_NF FROM TB_NFE")).toDouble(), 60.0);
    t.reset();
    // Discards the edit left open on the invoice record before it is loaded again.
    fNfe.Cancel();

    // Deleted again and saved: one transaction, totals and items agree; the
    // next item takes the highest remaining number + 1.
    abrirNfe(numero);
    t = tela();
    fDialogos->Limpar();
    fDialogos->Responder(TRespostaDialogo::Sim);
    // Positions on the item with number 2, which the query below expects to be gone after saving.
    t->Cadastro().cdsItem.MoverPara(2);
    t->doExcluirItem();
    itemComValores({.Unitario = 5});
    // Remaining items 10 + 30 plus the new 5 give 45. The new item takes the number 3 + 1 = 4.
    QTest::keyClick(t.get(), Qt::Key_F2);
    t->sSpeedButton1Click();
    // The one recorded dialog is the delete question; the save itself shows nothing.
    ASSERT_EQ(fDialogos->Chamadas().size(), 1) << ultimoErro().toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TB_NFE_ITEM WHERE ITEM = 2")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT MAX(ITEM) FROM TB_NFE_ITEM")).toInt(), 4);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT VL_TOTAL_NF FROM TB_NFE")).toDouble(), 45.0);
}

TEST_P(NfeCadastroTela, MensagemDeRodapeETotaisPelosBotoes) {
    novaNfe();
    auto t = tela();
    auto* texto = controle<QPlainTextEdit>(*t, "INFO_COMPLEMENTAR");
    texto->clear();
    auto* mensagens = controle<QComboBox>(*t, "MENSAGEM");
    mensagens->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which is only raised by user interaction, so it is
    // emitted by hand to insert the footer. The inserted text starts with two line breaks.
    Q_EMIT mensagens->activated(0);
    EXPECT_TRUE(texto->toPlainText().startsWith(QStringLiteral("\n\nDOCUMENTO EMITIDO")))
        << texto->toPlainText().toStdString();

    // Zeroing discounts of an invoice without items changes nothing.
    clicar(*t, "btnZerarDescontos");
    EXPECT_EQ(t->TotalNfe()->text(), QStringLiteral("R$ 0,00"));
    cabecalhoMinimo(*t);
    // Unit 100 with a discount of 10 gives 90; zeroing the discounts brings it back to 100.
    itemComValores({.Unitario = 100, .Desconto = 10});
    QTest::keyClick(t.get(), Qt::Key_F2);
    EXPECT_EQ(t->TotalNfe()->text(), QStringLiteral("R$ 90,00"));
    EXPECT_DOUBLE_EQ(controle<QDoubleSpinBox>(*t, "VL_DESCONTO")->value(), 10.0);
    clicar(*t, "btnZerarDescontos");
    EXPECT_EQ(t->TotalNfe()->text(), QStringLiteral("R$ 100,00"));
    EXPECT_DOUBLE_EQ(controle<QDoubleSpinBox>(*t, "VL_DESCONTO")->value(), 0.0);
}

TEST_P(NfeCadastroTela, NumeroTomadoPorOutraEstacaoAvisaONovo) {
    novaNfe();
    auto t = tela();
    // The number the new invoice was given before saving.
    const int numero = controle<QSpinBox>(*t, "NUMERO")->value();
    cabecalhoMinimo(*t);
    itemComValores({});
    QTest::keyClick(t.get(), Qt::Key_F2);
    // Another workstation stores an invoice under the same number meanwhile.
    executar(
        QStringLiteral("INSERT INTO TB_NFE (ID_EMPRESA, SERIE, NUMERO, AMBIENTE, SITUACAO) VALUES (%1, 1, "
                       "%2, 'H', 'A')")
            .arg(fEmissor)
            .arg(numero));
    fDialogos->Limpar();
    t->sSpeedButton1Click();
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, QStringLiteral("AVISO"));
    // The warning shows the next number zero-padded to six digits; for example, 1 becomes
    // "000002".
    EXPECT_TRUE(fDialogos->Chamadas()[0].Mensagem.contains(
        QStringLiteral("%1").arg(numero + 1, 6, 10, QLatin1Char('0'))));
    // The save still completes, and the item rows are stored under the new number.
    EXPECT_EQ(t->result(), QDialog::Accepted);
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMERO FROM TB_NFE_ITEM")).toInt(), numero + 1);
}

// Runs every test once for each database in kBancosTeste, named by kNomeBancoTeste.
INSTANTIATE_TEST_SUITE_P(Bancos, NfeCadastroTela, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

} // namespace
