/*
 * The invoice entry form for a TB_NFE header and its items. The constructor builds the header
 * editors, bound to the header record set through Vinculo(), and a tab control for items, carrier,
 * complementary text, referenced keys, totals and other data. TCadastroNfe (fCadastro) owns the
 * item and lookup record sets and does the loading, item changes, totals, validation and saving.
 * After each such call the form reloads the bound editors with Vinculo().doCarregar() and
 * refreshes the item grid's model. FormShow runs once, on the first show, and saving goes through
 * a callback that keeps the result for doRegistroGravado; std::exception failures are shown in the
 * danger dialog.
 */
#include "invoices/telas/FormularioNfeCadastro.h"

#include "core/Erro.h"
#include "core/FormatoLocal.h"
#include "data/DataModuleDados.h"
#include "models/ModeloRecordSet.h"
#include "registers/ServiceCliente.h"
#include "schema/tabelas/TabelaNfe.h"
#include "schema/tabelas/TabelaNfeItem.h"
#include "ui/GradeRecordSet.h"
#include "ui/PesquisaGrade.h"
#include "ui/VinculoRegistro.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

namespace N = TB_NFE;
namespace I = TB_NFE_ITEM;

const QString kTituloErro = QStringLiteral("ERRO");
// These two captions are both the button texts of the item grid and the values doAcaoLinhaItem
// compares LegendaBotao against, so changing one text changes both.
const QString kBotaoEditar = QStringLiteral("Editar");
const QString kBotaoExcluir = QStringLiteral("Excluir");
// Text the item model shows while cdsItem has no rows.
const QString kTextoSemItens = QStringLiteral("Não existem produtos");

// Turns a field-name constant of the TB_NFE / TB_NFE_ITEM namespaces into the QString the binding
// and record set calls take.
QString nome(QLatin1StringView aCampo) {
    return QString(aCampo);
}

QGridLayout* doNovaGrade(QWidget* aPai) {
    // Layout shared by every tab page and group box of the form, with tight vertical spacing
    // between label and editor rows.
    auto* grade = new QGridLayout(aPai);
    grade->setContentsMargins(10, 8, 10, 8);
    grade->setHorizontalSpacing(12);
    grade->setVerticalSpacing(3);
    return grade;
}

// A grid column shown with its own pattern (the record set keeps the
// formats of the item query).
TModeloRecordSet::TColuna doColunaFormatada(QLatin1StringView aCampo, const QString& aTitulo,
                                            const QString& aFormato, TTipoCampo aTipo = TTipoCampo::tcFloat) {
    // The closure captures pattern and type by value, so each cell is formatted on display by
    // doTextoExibicao, right-aligned and vertically centred.
    return {nome(aCampo), aTitulo,
            [aFormato, aTipo](const QVariant& aValor) { return doTextoExibicao(aValor, aTipo, aFormato); },
            Qt::AlignRight | Qt::AlignVCenter};
}

// A list filled from a record set: aRotulo shown, aCodigo as the item's data
// (a null code stays a null of the column's type).
void doPreencher(QComboBox* aLista, TRecordSet& aRegistros, const QString& aCodigo, const QString& aRotulo) {
    // Signals are blocked so clearing and refilling the list emits no change signals to the
    // binding or to other listeners.
    const QSignalBlocker bloqueio(aLista);
    aLista->clear();
    for (aRegistros.First(); !aRegistros.Eof(); aRegistros.Next()) {
        const TCampo& codigo = aRegistros.FieldByName(aCodigo);
        aLista->addItem(aRegistros.FieldByName(aRotulo).AsString(),
                        codigo.IsNulo() ? QVariant(QMetaType(QMetaType::Int)) : codigo.Valor());
    }
    // No item is selected after filling; doAdicionarItem treats an index below 0 as "not informed"
    // until the operator or the binding picks an entry.
    aLista->setCurrentIndex(-1);
}

// The editable integer boxes of number and series.
QSpinBox* doInteiro(const QString& aNome) {
    auto* editor = new QSpinBox();
    editor->setObjectName(aNome);
    // The upper bound of 999999999 keeps every value inside int, and without arrow buttons the
    // number only changes by typing.
    editor->setRange(0, 999999999);
    editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
    editor->setAlignment(Qt::AlignCenter);
    editor->setMinimumHeight(26);
    return editor;
}

QDateTimeEdit* doDataHora(const QString& aNome) {
    auto* editor = new QDateTimeEdit();
    editor->setObjectName(aNome);
    // Dates are shown and typed down to the second, with a calendar popup for the date part.
    editor->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    editor->setCalendarPopup(true);
    editor->setMinimumHeight(26);
    return editor;
}

QComboBox* doLista(const QString& aNome) {
    auto* lista = new QComboBox();
    lista->setObjectName(aNome);
    lista->setMinimumHeight(26);
    return lista;
}

} // namespace

// The base is constructed before the members, so aDependencias.Dialogos is read before
// aDependencias is moved into fDependencias.
TfrmNfeCadastro::TfrmNfeCadastro(TRecordSet& aCabecalho, TdmDados& aDados, TDependenciasNfe aDependencias,
                                 QWidget* aParent)
    : TfrmPadraoCadastro(aCabecalho, aDependencias.Dialogos, nullptr, aParent), fDados(aDados),
      fDependencias(std::move(aDependencias)) {
    setObjectName(QStringLiteral("frmNfeCadastro"));
    DefinirTitulo(QStringLiteral("NOTA FISCAL ELETRÔNICA"));
    setMinimumWidth(1080);
    // fCadastro must exist before any doMontar* call, because doMontarProdutos builds the item
    // model on fCadastro->cdsItem.
    fCadastro = std::make_unique<TCadastroNfe>(fDados, aCabecalho);
    fClientes = fDependencias.Clientes;
    // Without an injected customer service, one is made on the data module's session for the
    // current issuing company.
    if (!fClientes) {
        fClientes = std::make_shared<TServiceCliente>(fDados.Sessao(), fDados.IdEmpresaEmissora());
    }
    // GRAVAR stores header and items together.
    DefinirGravacao(std::make_shared<TGravacaoFuncao>([this](TRecordSet&) {
        // The customer box is not bound, so its text is passed in explicitly. fGravada keeps the
        // result for doRegistroGravado.
        fGravada = fCadastro->doGravar(CLIENTE->text());
        return true;
    }));

    // The header is built first and pgcNfe exists before the doMontar* calls below, because each
    // of them appends a tab. The tabs therefore appear in call order: Produtos, Transportadora,
    // Inf. Complementar, NF-e Referênciada, Totalizadores, Outras Informações.
    doMontarCabecalho();
    pgcNfe = new QTabWidget();
    pgcNfe->setObjectName(QStringLiteral("pgcNfe"));
    pgcNfe->setMinimumHeight(330);
    doAdicionarWidget(pgcNfe, 5, 0, 6);
    doMontarProdutos();
    doMontarTransportadora();
    doMontarInformacoes();
    doMontarReferenciadas();
    doMontarTotais();
    doMontarOutras();

    lblTotalNfe = new QLabel(QStringLiteral("R$ 0,00"));
    lblTotalNfe->setObjectName(QStringLiteral("lblTotalNfe"));
    lblTotalNfe->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTotalNfe->setStyleSheet(QStringLiteral("font-size: 20pt; font-weight: bold; color: #1f2d3d;"));
    doAdicionarWidget(lblTotalNfe, 6, 0, 6);

    // The customer search attaches to CLIENTE, so it must come after doMontarCabecalho; the
    // shortcuts use btnGravar and imgFechar from the base form.
    doMontarPesquisaCliente();
    doMontarAtalhos();
}

TfrmNfeCadastro::~TfrmNfeCadastro() {
    // This form is removed as event filter from every child widget, including grdItens where it
    // was installed. Key events that arrive while the children are being destroyed then no longer
    // reach this form's eventFilter.
    const QList<QWidget*> editores = findChildren<QWidget*>();
    for (QWidget* editor : editores) {
        editor->removeEventFilter(this);
    }
}

// --- Layout ---------------------------------------------------------------

void TfrmNfeCadastro::doMontarCabecalho() {
    // Captions, object names and stored values are parallel lists: Entrada stores "0" and Saída
    // stores "1" in TIPO_NFE. doDependenciasItem later reads 0 as Entrada.
    fTipo =
        doAdicionarOpcoes(QStringLiteral("Tipo"), {QStringLiteral("Entrada"), QStringLiteral("Saída")},
                          {QStringLiteral("TIPO_OPERACAO_ENTRADA"), QStringLiteral("TIPO_OPERACAO_SAIDA")},
                          {QStringLiteral("0"), QStringLiteral("1")}, nome(N::TIPO_NFE), 0, 0);
    fDestino = doAdicionarOpcoes(
        QStringLiteral("Destino da Operação"),
        {QStringLiteral("Dentro do Estado"), QStringLiteral("Fora do Estado")},
        {QStringLiteral("DESTINO_OPERACAO_DENTRO"), QStringLiteral("DESTINO_OPERACAO_FORA")},
        {QStringLiteral("0"), QStringLiteral("1")}, nome(N::DESTINO_OPERACAO), 0, 1);
    // Normal to Devolução store "1" to "4". doDependenciasItem maps 2, 3 and 4 to their purpose
    // and treats anything else as Normal.
    fFinalidade = doAdicionarOpcoes(
        QStringLiteral("Finalidade"),
        {QStringLiteral("Normal"), QStringLiteral("Complementar"), QStringLiteral("Ajuste"),
         QStringLiteral("Devolução")},
        {QStringLiteral("FINALIDADE_NORMAL"), QStringLiteral("FINALIDADE_COMPLEMENTAR"),
         QStringLiteral("FINALIDADE_AJUSTE"), QStringLiteral("FINALIDADE_DEVOLUCAO")},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
        nome(N::FINALIDADE), 0, 2, 2);
    fFormaPagamento = doAdicionarOpcoes(
        QStringLiteral("Forma de Pagamento"), {QStringLiteral("À Vista"), QStringLiteral("À Prazo")},
        {QStringLiteral("FORMA_PAGAMENTO_VISTA"), QStringLiteral("FORMA_PAGAMENTO_PRAZO")},
        {QStringLiteral("0"), QStringLiteral("1")}, nome(N::FORMA_PAGAMENTO), 0, 4, 2);

    // The list's item data is ID_NATOPERACAO (filled in doCarregaLookups), which is how the
    // binding matches it to the header's ID_NATOPERACAO.
    NATUREZA_OPERACAO = doLista(QStringLiteral("NATUREZA_OPERACAO"));
    Vinculo().doVincular(NATUREZA_OPERACAO, nome(N::ID_NATOPERACAO));
    doPosicionar(QStringLiteral("&Natureza da Operação"), NATUREZA_OPERACAO, NATUREZA_OPERACAO, 1, 0, 2);
    NUMERO = doInteiro(QStringLiteral("NUMERO"));
    Vinculo().doVincular(NUMERO, nome(N::NUMERO));
    doPosicionar(QStringLiteral("Número"), NUMERO, NUMERO, 1, 2);
    SERIE = doInteiro(QStringLiteral("SERIE"));
    Vinculo().doVincular(SERIE, nome(N::SERIE));
    doPosicionar(QStringLiteral("Série"), SERIE, SERIE, 1, 3);
    DT_EMISSAO = doDataHora(QStringLiteral("DT_EMISSAO"));
    Vinculo().doVincular(DT_EMISSAO, nome(N::DT_EMISSAO));
    doPosicionar(QStringLiteral("Emissão"), DT_EMISSAO, DT_EMISSAO, 1, 4);
    DTHR_SAIDA = doDataHora(QStringLiteral("DTHR_SAIDA"));
    Vinculo().doVincular(DTHR_SAIDA, nome(N::DTHR_SAIDA));
    doPosicionar(QStringLiteral("Saída"), DTHR_SAIDA, DTHR_SAIDA, 1, 5);

    // The customer box is not bound: choosing a row sets the customer.
    CLIENTE = new QLineEdit();
    CLIENTE->setObjectName(QStringLiteral("CLIENTE"));
    // The validator upper-cases what is typed, matching the search and the stored names.
    CLIENTE->setValidator(new TValidadorCaixa(TCaixaTexto::Maiusculas, CLIENTE));
    CLIENTE->setPlaceholderText(QStringLiteral("Digite a Razão Social do Cliente"));
    CLIENTE->setToolTip(
        QStringLiteral("Digite parte do nome ou do CNPJ/CPF; ↓ ou Enter para escolher na lista "
                       "(duplo clique lista os primeiros clientes)"));
    doPosicionar(QStringLiteral("&Digite a Razão Social do Cliente"), CLIENTE, CLIENTE, 2, 0, 3);
    CONSUMIDOR_FINAL = new QCheckBox(QStringLiteral("Consumidor Final"));
    CONSUMIDOR_FINAL->setObjectName(QStringLiteral("CONSUMIDOR_FINAL"));
    Vinculo().doVincular(CONSUMIDOR_FINAL, nome(N::CLIENTE_CONSUMIDOR_FINAL));
    // Grid row 2*2+1 is the same row as the editor that doPosicionar places for row 2, so the
    // checkboxes sit beside CLIENTE, which spans columns 0 to 2.
    Grade()->addWidget(CONSUMIDOR_FINAL, 2 * 2 + 1, 3);
    auto* entrega = new QCheckBox(QStringLiteral("Usar Endereço de Entrega"));
    entrega->setObjectName(QStringLiteral("USAR_ENDERECO_ENTREGA"));
    Vinculo().doVincular(entrega, nome(N::USAR_ENDERECO_ENTREGA));
    Grade()->addWidget(entrega, 2 * 2 + 1, 4, 1, 2);

    MEIO_PAGAMENTO = doLista(QStringLiteral("MEIO_PAGAMENTO"));
    Vinculo().doVincular(MEIO_PAGAMENTO, nome(N::MEIO_PAGAMENTO));
    doPosicionar(QStringLiteral("&Meio de Pagamento"), MEIO_PAGAMENTO, MEIO_PAGAMENTO, 3, 0, 3);
    // doNovoEditor creates the line edit already bound to PEDIDO; the length cap of 60 applies
    // only to typing.
    PEDIDO = doNovoEditor(QStringLiteral("PEDIDO"), nome(N::PEDIDO));
    PEDIDO->setMaxLength(60);
    doPosicionar(QStringLiteral("Nº &Pedido (opcional)"), PEDIDO, PEDIDO, 3, 3, 3);
}

QGridLayout* TfrmNfeCadastro::doNovaAba(const QString& aTitulo, const QString& aNome) {
    // Each page gets its own grid layout and is appended at the end of pgcNfe.
    auto* aba = new QWidget();
    aba->setObjectName(aNome);
    QGridLayout* grade = doNovaGrade(aba);
    pgcNfe->addTab(aba, aTitulo);
    return grade;
}

void TfrmNfeCadastro::doMontarProdutos() {
    QGridLayout* grade = doNovaAba(QStringLiteral("Produtos"), QStringLiteral("tsProdutos"));
    // The model reads fCadastro->cdsItem directly. The two buttons are added before the data
    // columns, so columns 0 and 1 are Editar and Excluir, and doAcaoLinhaItem relies on the button
    // columns coming first.
    fModeloItens = std::make_unique<TModeloRecordSet>(fCadastro->cdsItem);
    fModeloItens->doAdicionarBotao(kBotaoEditar);
    fModeloItens->doAdicionarBotao(kBotaoExcluir);
    fModeloItens->doAdicionarColuna(doColunaFormatada(I::ID_PRODUTO, QStringLiteral("Código"),
                                                      QStringLiteral("000"), TTipoCampo::tcInteger));
    // DESCRICAO is the product's joined column, not a TB_NFE_ITEM constant, so it is named as a
    // plain string and shown without a pattern.
    fModeloItens->doAdicionarColuna({QStringLiteral("DESCRICAO"), QStringLiteral("Produto")});
    fModeloItens->doAdicionarColuna({nome(I::CFOP), QStringLiteral("CFOP")});
    fModeloItens->doAdicionarColuna(
        doColunaFormatada(I::QUANTIDADE, QStringLiteral("Qtde"), QStringLiteral("#0.0000")));
    fModeloItens->doAdicionarColuna(
        doColunaFormatada(I::VL_UNITARIO, QStringLiteral("Vl. Unit."), QStringLiteral("R$ ##,##0.0000")));
    fModeloItens->doAdicionarColuna(
        doColunaFormatada(I::VL_DESCONTO, QStringLiteral("Vl. Desc."), QStringLiteral("R$ ##,##0.00")));
    fModeloItens->doAdicionarColuna(
        doColunaFormatada(I::VL_TOTAL, QStringLiteral("Vl. Total"), QStringLiteral("R$ ##,##0.00")));
    fModeloItens->DefinirTextoVazio(kTextoSemItens);

    grdItens = new QTableView();
    grdItens->setObjectName(QStringLiteral("grdItens"));
    grdItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdItens->setSelectionMode(QAbstractItemView::SingleSelection);
    grdItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdItens->verticalHeader()->setVisible(false);
    grdItens->horizontalHeader()->setStretchLastSection(false);
    grdItens->setToolTip(QStringLiteral("Enter: editar o produto · Delete: excluir"));
    doVincularGrade(*grdItens, *fModeloItens);
    // The column index is looked up after the view is bound to the model, so the header has the
    // section to stretch.
    grdItens->horizontalHeader()->setSectionResizeMode(fModeloItens->ColunaCampo(QStringLiteral("DESCRICAO")),
                                                       QHeaderView::Stretch);
    // The form filters the grid's keys: Enter edits and Delete removes the current item (see
    // eventFilter).
    grdItens->installEventFilter(this);
    // A click on a button cell runs that row's edit or delete; clicks on data cells are ignored
    // there.
    connect(grdItens, &QTableView::clicked, this, &TfrmNfeCadastro::doAcaoLinhaItem);
    grade->addWidget(grdItens, 0, 0, 1, 3);

    btnAdicionarItem = new QPushButton(QStringLiteral("ADICIONAR PRODUTO"));
    btnAdicionarItem->setObjectName(QStringLiteral("btnAdicionarItem"));
    btnAdicionarItem->setToolTip(QStringLiteral("Adicionar produto (F2 ou Insert)"));
    // With autoDefault off, the button never becomes the dialog's default, so Enter does not press
    // it.
    btnAdicionarItem->setAutoDefault(false);
    connect(btnAdicionarItem, &QPushButton::clicked, this, &TfrmNfeCadastro::doAdicionarItem);
    grade->addWidget(btnAdicionarItem, 1, 0);
    grade->setColumnStretch(2, 1);
}

void TfrmNfeCadastro::doMontarTransportadora() {
    QGridLayout* grade = doNovaAba(QStringLiteral("Transportadora"), QStringLiteral("tsTransportadora"));
    auto* grupo = new QGroupBox(QStringLiteral("Frete por Conta"));
    grupo->setObjectName(QStringLiteral("MODALIDADE_FRETE"));
    auto* linha = new QHBoxLayout(grupo);
    const QStringList legendas = {QStringLiteral("Emitente"), QStringLiteral("Destinatário"),
                                  QStringLiteral("Terceiros"), QStringLiteral("Sem Frete")};
    for (const QString& legenda : legendas) {
        auto* botao = new QRadioButton(legenda, grupo);
        // The suffix is the vector size before the push, so the four buttons are named
        // MODALIDADE_FRETE_0 to MODALIDADE_FRETE_3.
        botao->setObjectName(QStringLiteral("MODALIDADE_FRETE_%1").arg(fFrete.size()));
        linha->addWidget(botao);
        fFrete.push_back(botao);
    }
    // Buttons and values pair in order: Emitente "0", Destinatário "1", Terceiros "2", Sem Frete
    // "9". doDependenciasItem passes TIPOFRETE on as ModalidadeFrete.
    Vinculo().doVincularOpcoes(
        fFrete, {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("9")},
        nome(N::TIPOFRETE));
    grade->addWidget(grupo, 0, 0, 2, 4);

    TRANSPORTADORA = doLista(QStringLiteral("TRANSPORTADORA"));
    Vinculo().doVincular(TRANSPORTADORA, nome(N::ID_TRANSPORTADORA));
    // Passing grade places the list in this tab's own layout instead of the form's main grid.
    doPosicionar(QStringLiteral("&Transportadora"), TRANSPORTADORA, TRANSPORTADORA, 1, 0, 4, grade);

    // Each call makes a bound line edit capped at aTamanho characters and places it in row 2 of
    // the carrier tab.
    const auto texto = [this, grade](const QString& aRotulo, const QString& aNome, QLatin1StringView aCampo,
                                     int aTamanho, int aLinha, int aColuna) {
        QLineEdit* editor = doNovoEditor(aNome, nome(aCampo));
        editor->setMaxLength(aTamanho);
        doPosicionar(aRotulo, editor, editor, aLinha, aColuna, 1, grade);
    };
    texto(QStringLiteral("Espécie"), QStringLiteral("VOL_ESPECIE"), N::VOL_ESPECIE, 60, 2, 0);
    texto(QStringLiteral("Marca"), QStringLiteral("VOL_MARCA"), N::VOL_MARCA, 60, 2, 1);
    texto(QStringLiteral("Número"), QStringLiteral("VOL_NUMERO"), N::VOL_NUMERO, 60, 2, 2);
    auto* quantidade = new QSpinBox();
    quantidade->setObjectName(QStringLiteral("VOL_QUANTIDADE"));
    quantidade->setRange(0, 999999);
    quantidade->setMinimumHeight(26);
    Vinculo().doVincular(quantidade, nome(N::VOL_QUANTIDADE));
    doPosicionar(QStringLiteral("Quantidade"), quantidade, quantidade, 2, 3, 1, grade);
    // The weight editors take three decimals in the program's locale, with group separators, and
    // go in row 3 of the carrier tab.
    const auto peso = [this, grade](const QString& aRotulo, const QString& aNome, QLatin1StringView aCampo,
                                    int aColuna) {
        auto* editor = new QDoubleSpinBox();
        editor->setObjectName(aNome);
        editor->setDecimals(3);
        editor->setRange(0, 999999999.0);
        editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
        editor->setAlignment(Qt::AlignRight);
        editor->setLocale(TFormatoLocal::Locale());
        editor->setGroupSeparatorShown(true);
        editor->setMinimumHeight(26);
        Vinculo().doVincular(editor, nome(aCampo));
        doPosicionar(aRotulo, editor, editor, 3, aColuna, 1, grade);
    };
    peso(QStringLiteral("Peso Bruto"), QStringLiteral("VOL_PESOBRUTO"), N::VOL_PESOBRUTO, 0);
    peso(QStringLiteral("Peso Líquido"), QStringLiteral("VOL_PESOLIQUIDO"), N::VOL_PESOLIQUIDO, 1);
    grade->setRowStretch(8, 1);
}

void TfrmNfeCadastro::doMontarInformacoes() {
    QGridLayout* grade = doNovaAba(QStringLiteral("Inf. Complementar"), QStringLiteral("tsInfComplementar"));
    INFO_COMPLEMENTAR = new QPlainTextEdit();
    INFO_COMPLEMENTAR->setObjectName(QStringLiteral("INFO_COMPLEMENTAR"));
    // With Tab changing focus, the memo cannot take a tab character and Tab moves to the next
    // editor.
    INFO_COMPLEMENTAR->setTabChangesFocus(true);
    TVinculoRegistro::TOpcoes maiusculas;
    maiusculas.Caixa = TCaixaTexto::Maiusculas;
    // The uppercase option makes the binding store the observation text in upper case.
    Vinculo().doVincular(INFO_COMPLEMENTAR, nome(N::OBSERVACAO), maiusculas);
    grade->addWidget(INFO_COMPLEMENTAR, 0, 0, 1, 2);
    MENSAGEM = doLista(QStringLiteral("MENSAGEM"));
    MENSAGEM->setToolTip(QStringLiteral("A mensagem escolhida é acrescentada ao fim do texto"));
    doPosicionar(QStringLiteral("&Selecione uma mensagem pré-cadastrada"), MENSAGEM, MENSAGEM, 1, 0, 2,
                 grade);
    // QComboBox emits activated only on an operator's choice, not on setCurrentIndex. Refilling
    // the list in doCarregaLookups therefore never appends a message.
    connect(MENSAGEM, &QComboBox::activated, this, [this] { doMensagemEscolhida(); });
    grade->setRowStretch(0, 1);
}

void TfrmNfeCadastro::doMontarTotais() {
    QGridLayout* grade = doNovaAba(QStringLiteral("Totalizadores"), QStringLiteral("tsTotalizadores"));
    // Each field becomes a read-only, unfocusable two-decimal box bound to its header column, laid
    // out left to right in one row of a group box and kept in fTotais. The values change only when
    // the header is reloaded after a recalculation.
    const auto grupo = [this, grade](const QString& aTitulo, const QString& aNome, int aLinha,
                                     const std::vector<std::pair<QString, QLatin1StringView>>& aCampos) {
        auto* caixa = new QGroupBox(aTitulo);
        caixa->setObjectName(aNome);
        QGridLayout* interna = doNovaGrade(caixa);
        int coluna = 0;
        for (const auto& [rotulo, campo] : aCampos) {
            auto* editor = new QDoubleSpinBox();
            editor->setObjectName(nome(campo));
            editor->setDecimals(2);
            editor->setRange(-999999999999.0, 999999999999.0);
            editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
            editor->setAlignment(Qt::AlignRight);
            editor->setLocale(TFormatoLocal::Locale());
            editor->setGroupSeparatorShown(true);
            editor->setReadOnly(true);
            editor->setFocusPolicy(Qt::NoFocus);
            editor->setMinimumHeight(26);
            Vinculo().doVincular(editor, nome(campo));
            doPosicionar(rotulo, editor, editor, 0, coluna++, 1, interna);
            fTotais.push_back(editor);
        }
        grade->addWidget(caixa, aLinha, 0, 1, 2);
    };
    grupo(QStringLiteral("Total ICMS"), QStringLiteral("grbTotalIcms"), 0,
          {{QStringLiteral(" Vl. BC ICMS"), N::VL_BASE_ICMS},
           {QStringLiteral("ICMS"), N::VL_ICMS},
           {QStringLiteral("ICMS ST"), N::VL_ICMS_ST},
           {QStringLiteral(" Vl. BC ICMS ST"), N::VL_BASE_ICMS_ST},
           {QStringLiteral("Vl. ICMS UF Rem."), N::V_ICMS_UF_REMET},
           {QStringLiteral("Vl. ICMS UF Dest."), N::V_ICMS_UF_DEST}});
    grupo(QStringLiteral("Outros Impostos"), QStringLiteral("grbOutrosImpostos"), 1,
          {{QStringLiteral("PIS"), N::VL_PIS},
           {QStringLiteral("COFINS"), N::VL_COFINS},
           {QStringLiteral("IPI"), N::VL_IPI},
           {QStringLiteral("IPI Devolução"), N::VL_IPI_DEVOLUCAO}});
    grupo(QStringLiteral("Totalizadores NF-e"), QStringLiteral("grbTotalizadoresNfe"), 2,
          {{QStringLiteral("Produtos"), N::VL_PRODUTOS},
           {QStringLiteral("Desconto"), N::VL_DESCONTO},
           {QStringLiteral("Seguro"), N::VL_SEGURO},
           {QStringLiteral("Frete"), N::VL_FRETE},
           {QStringLiteral("Outros"), N::VL_OUTRAS},
           {QStringLiteral("Total Lei 12741"), N::VL_APROXI_IMPOSTO},
           {QStringLiteral("Total NF-e"), N::VL_TOTAL_NF}});
    btnRecalcular = new QPushButton(QStringLiteral("RECALCULAR TOTALIZADORES"));
    btnRecalcular->setObjectName(QStringLiteral("btnRecalcular"));
    btnRecalcular->setAutoDefault(false);
    // The button recalculates with discounts included (true), the same way as after an item is
    // confirmed.
    connect(btnRecalcular, &QPushButton::clicked, this, [this] { doCalculaTotalItens(true); });
    btnZerarDescontos = new QPushButton(QStringLiteral("ZERAR DESCONTOS NOS ITENS"));
    btnZerarDescontos->setObjectName(QStringLiteral("btnZerarDescontos"));
    btnZerarDescontos->setAutoDefault(false);
    connect(btnZerarDescontos, &QPushButton::clicked, this, &TfrmNfeCadastro::doZerarDescontoItens);
    grade->addWidget(btnRecalcular, 3, 0);
    grade->addWidget(btnZerarDescontos, 3, 1);
    grade->setRowStretch(4, 1);
}

void TfrmNfeCadastro::doMontarReferenciadas() {
    QGridLayout* grade = doNovaAba(QStringLiteral("NF-e Referênciada"), QStringLiteral("tsNfeReferenciada"));
    NOTAS_REFERENCIADAS = new QPlainTextEdit();
    NOTAS_REFERENCIADAS->setObjectName(QStringLiteral("NOTAS_REFERENCIADAS"));
    NOTAS_REFERENCIADAS->setTabChangesFocus(true);
    TVinculoRegistro::TOpcoes maiusculas;
    maiusculas.Caixa = TCaixaTexto::Maiusculas;
    // Referenced access keys are stored upper-cased, as one text separated by commas.
    Vinculo().doVincular(NOTAS_REFERENCIADAS, nome(N::NFE_REFERENCIADA), maiusculas);
    doPosicionar(
        QStringLiteral("Chave de Acesso NF-e Referenciada separadas por \",\" vírgula. (Casos de NF-e "
                       "Complementar ou NF-e de Devolução ou SAT CF-e Referenciado)"),
        NOTAS_REFERENCIADAS, NOTAS_REFERENCIADAS, 0, 0, 1, grade);
    grade->setRowStretch(1, 1);
}

void TfrmNfeCadastro::doMontarOutras() {
    QGridLayout* outras =
        doNovaAba(QStringLiteral("Outras Informações"), QStringLiteral("tsOutrasInformacoes"));
    cmbTipoAtendimento = doLista(QStringLiteral("cmbTipoAtendimento"));
    // The entry index is the TIPO_ATENDIMENTO code, 0 to 4. The combo is not bound: FormShow
    // selects it from the field and doValoresCalculados writes the index back.
    cmbTipoAtendimento->addItems({QStringLiteral("0 - Não se aplica"),
                                  QStringLiteral("1 - Operação Presencial"),
                                  QStringLiteral("2 - Operação NÂO Presencial, pela INTERNET"),
                                  QStringLiteral("3 - Operação NÂO Presencial, pela TELEATENDIMENTO"),
                                  QStringLiteral("4 - Operação NÂO Presencial, OUTROS")});
    doPosicionar(QStringLiteral("Tipo de &Atendimento"), cmbTipoAtendimento, cmbTipoAtendimento, 0, 0, 1,
                 outras);
    outras->setColumnStretch(1, 1);
    outras->setRowStretch(2, 1);
}

void TfrmNfeCadastro::doMontarPesquisaCliente() {
    TPesquisaGrade::TOpcoes opcoes;
    opcoes.NomeGrade = QStringLiteral("grdCliente");
    opcoes.LarguraMinima = 560;
    opcoes.Altura = 240;
    opcoes.LargurasColunas = {330, 150};
    // Typing in CLIENTE fills cdsCliente through the customer service's autocomplete with the
    // typed term. The popup grid shows NOME, CNPJ/CPF and UF.
    fPesquisaCliente = new TPesquisaGrade(
        CLIENTE, this, cdsCliente,
        {{QStringLiteral("NOME"), QStringLiteral("Nome")},
         {QStringLiteral("CNPJ_CPF"), QStringLiteral("CNPJ/CPF")},
         {QStringLiteral("UF"), QStringLiteral("UF")}},
        [this](const QString& aTermo, TRecordSet& aClientes) {
            fClientes->doPesquisaAutoComplete(aTermo, aClientes);
        },
        opcoes);
    grdCliente = fPesquisaCliente->Grade();
    // A chosen row loads the customer into the header; search errors are shown in the danger
    // dialog.
    connect(fPesquisaCliente, &TPesquisaGrade::escolhido, this, &TfrmNfeCadastro::doCarregaCliente);
    connect(fPesquisaCliente, &TPesquisaGrade::erro, this,
            [this](const QString& aMensagem) { Dialogos()->doExibeDialogDanger(kTituloErro, aMensagem); });
}

void TfrmNfeCadastro::doMontarAtalhos() {
    btnGravar->setToolTip(QStringLiteral("Gravar a NF-e (Ctrl+S)"));
    imgFechar->setToolTip(QStringLiteral("Fechar sem gravar (Esc)"));
    // Ctrl+S first moves focus to btnGravar, so the editor being typed in loses focus before the
    // base save handler runs.
    auto* gravar = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(gravar, &QShortcut::activated, this, [this] {
        btnGravar->setFocus();
        sSpeedButton1Click();
    });
    // F2 and Insert both add an item, from anywhere in the form.
    for (const QKeySequence& tecla : {QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_Insert)}) {
        auto* adicionar = new QShortcut(tecla, this);
        connect(adicionar, &QShortcut::activated, this, &TfrmNfeCadastro::doAdicionarItem);
    }
}

// --- Showing --------------------------------------------------------------

void TfrmNfeCadastro::showEvent(QShowEvent* aEvento) {
    // fAberto makes FormShow run only on the first show, so later shows do not reload lookups or
    // items.
    if (!fAberto) {
        fAberto = true;
        FormShow();
    }
    TfrmPadraoCadastro::showEvent(aEvento);
}

void TfrmNfeCadastro::FormShow() {
    pgcNfe->setCurrentIndex(0);
    // The lookups are filled before the editors are loaded, so the lists already hold the values
    // the binding selects. An error is shown and the rest of FormShow still runs.
    try {
        doCarregaLookups();
        fDados.doLocalizaEmissor();
        doCarregaItensNfe();
    } catch (const std::exception& e) {
        doErro(e);
    }
    // A stored invoice keeps its number and series: its items are stored under them.
    const bool nova = fCadastro->IsNova();
    NUMERO->setReadOnly(!nova);
    SERIE->setReadOnly(!nova);
    // This loads every bound editor from the header's current row.
    Vinculo().doCarregar();
    // When the header has no carrier but carriers exist, the first one is shown. Signals are
    // blocked, so this selection raises no change notification.
    if (Registro().FieldByName(nome(N::ID_TRANSPORTADORA)).IsNulo() && TRANSPORTADORA->count() > 0) {
        const QSignalBlocker bloqueio(TRANSPORTADORA);
        TRANSPORTADORA->setCurrentIndex(0);
    }
    {
        const QSignalBlocker bloqueio(CLIENTE);
        // NOME is looked up with FindField because it is a joined customer column that a header
        // record set may not have; without it the box is left empty.
        const TCampo* cliente = Registro().FindField(QStringLiteral("NOME"));
        CLIENTE->setText(cliente != nullptr ? cliente->AsString() : QString());
    }
    const TCampo& atendimento = Registro().FieldByName(nome(N::TIPO_ATENDIMENTO));
    // A null or out-of-range code selects entry 0; for example a stored 7 with five entries shows
    // "0 - Não se aplica".
    const int indice = atendimento.IsNulo() ? 0 : static_cast<int>(atendimento.AsInteger());
    cmbTipoAtendimento->setCurrentIndex(indice >= 0 && indice < cmbTipoAtendimento->count() ? indice : 0);
    doExibirTotal();
    // The first Tipo button takes focus, then the checked one, if any, takes it instead.
    fTipo.front()->setFocus();
    for (QAbstractButton* botao : fTipo) {
        if (botao->isChecked()) {
            botao->setFocus();
        }
    }
}

void TfrmNfeCadastro::doCarregaLookups() {
    fCadastro->doCarregaLookups();
    // MENSAGEM uses DESCRICAO both as label and as data, so doMensagemEscolhida passes the message
    // text itself.
    doPreencher(NATUREZA_OPERACAO, fCadastro->cdsNatOperacao, QStringLiteral("ID_NATOPERACAO"),
                QStringLiteral("DESCRICAO"));
    doPreencher(MEIO_PAGAMENTO, fCadastro->cdsMeioPagamento, QStringLiteral("CODIGO"),
                QStringLiteral("DESCRICAO"));
    doPreencher(MENSAGEM, fCadastro->cdsMensagem, QStringLiteral("DESCRICAO"), QStringLiteral("DESCRICAO"));
    doPreencher(TRANSPORTADORA, fCadastro->cdsTransportadora, QStringLiteral("ID_TRANSPORTADORA"),
                QStringLiteral("RAZAO_SOCIAL"));
}

void TfrmNfeCadastro::doCarregaItensNfe() {
    fCadastro->doCarregaItensNfe();
    fModeloItens->doAtualizar();
}

void TfrmNfeCadastro::doExibirTotal() {
    // A null total is shown as "R$ 0,00", whatever text the formatter gives for null.
    lblTotalNfe->setText(doTextoExibicao(Registro().FieldByName(nome(N::VL_TOTAL_NF)).Valor(),
                                         TTipoCampo::tcFloat, QStringLiteral("R$ ##,##0.00")));
    if (Registro().FieldByName(nome(N::VL_TOTAL_NF)).IsNulo()) {
        lblTotalNfe->setText(QStringLiteral("R$ 0,00"));
    }
}

// --- Customer -------------------------------------------------------------

void TfrmNfeCadastro::doCarregaCliente() {
    // The escolhido signal may arrive without a chosen row; in that case nothing changes.
    if (!fPesquisaCliente->IsLinhaEscolhida()) {
        return;
    }
    try {
        // The current row of cdsCliente becomes the header's customer. On failure the editors are
        // not reloaded and the typed text stays.
        fCadastro->doEscolherCliente(cdsCliente);
    } catch (const std::exception& e) {
        doErro(e);
        return;
    }
    MEIO_PAGAMENTO->setFocus();
    // The box shows the chosen NOME, the list closes, and the reload shows the header fields that
    // the choice filled.
    CLIENTE->setText(cdsCliente.FieldByName(QStringLiteral("NOME")).AsString());
    fPesquisaCliente->doExibir(false);
    Vinculo().doCarregar();
}

// --- Items ----------------------------------------------------------------

TDependenciasItemNfe TfrmNfeCadastro::doDependenciasItem(bool aNovo) const {
    // Registro() is not const, so the cast is needed here; the header is only read.
    const TRecordSet& nfe = const_cast<TfrmNfeCadastro*>(this)->Registro();
    TDependenciasItemNfe item;
    item.Dialogos = Dialogos();
    // TIPO_NFE 0 gives Entrada and any other value gives Saida.
    item.TipoNotaFiscal = nfe.FieldByName(nome(N::TIPO_NFE)).AsInteger() == 0 ? TTipoNotaFiscal::Entrada
                                                                              : TTipoNotaFiscal::Saida;
    // FINALIDADE 2, 3 and 4 pick their purpose; 1 and any other value fall back to Normal.
    switch (nfe.FieldByName(nome(N::FINALIDADE)).AsInteger()) {
    case 2:
        item.FinalidadeNotaFiscal = TFinalidadeNfe::Complementar;
        break;
    case 3:
        item.FinalidadeNotaFiscal = TFinalidadeNfe::Ajuste;
        break;
    case 4:
        item.FinalidadeNotaFiscal = TFinalidadeNfe::Devolucao;
        break;
    default:
        item.FinalidadeNotaFiscal = TFinalidadeNfe::Normal;
        break;
    }
    // DESTINO_OPERACAO 1 is interstate; any other value is internal.
    item.DestinoOperacao = nfe.FieldByName(nome(N::DESTINO_OPERACAO)).AsInteger() == 1
                               ? TDestinoOperacao::Interestadual
                               : TDestinoOperacao::Interna;
    item.ModalidadeFrete = static_cast<int>(nfe.FieldByName(nome(N::TIPOFRETE)).AsInteger());
    item.PermiteDesconto = true;
    item.ConsumidorFinal = nfe.FieldByName(nome(N::CLIENTE_CONSUMIDOR_FINAL)).AsInteger() == 1;
    // Only a new item takes the header's order number; an edited item keeps its own.
    if (aNovo) {
        item.Pedido = nfe.FieldByName(nome(N::PEDIDO)).AsString();
    }
    return item;
}

bool TfrmNfeCadastro::doMostrarItem(bool aNovo) {
    const TDependenciasItemNfe item = doDependenciasItem(aNovo);
    // An injected EditarItem replaces the modal item screen. Either way the result tells whether
    // the operator confirmed.
    if (fDependencias.EditarItem) {
        return fDependencias.EditarItem(fCadastro->cdsItem, fDados, item, this);
    }
    TfrmNfeCadastroProduto tela(fCadastro->cdsItem, fDados, item, this);
    return tela.exec() == QDialog::Accepted;
}

void TfrmNfeCadastro::doAdicionarItem() {
    try {
        // The item screen needs what decides its codes and taxes.
        if (NATUREZA_OPERACAO->currentIndex() < 0) {
            throw EKardoException(QStringLiteral("Informe a NATUREZA DA OPERAÇÃO !"));
        }
        if (CLIENTE->text().trimmed().isEmpty()) {
            throw EKardoException(QStringLiteral("Informe a RAZÃO SOCIAL do cliente !"));
        }
        if (MEIO_PAGAMENTO->currentIndex() < 0) {
            throw EKardoException(QStringLiteral("Informe o MEIO DE PAGAMENTO !"));
        }
        // The pending item is appended and the grid refreshed so the new row is visible while the
        // item screen is open.
        fCadastro->doNovoItem();
        fModeloItens->doAtualizar();
        bool confirmado = false;
        try {
            confirmado = doMostrarItem(true);
        } catch (...) {
            fCadastro->cdsItem.Cancel();
            fModeloItens->doAtualizar();
            throw;
        }
        // A confirmed item updates the totals, with discounts recalculated; a declined one is
        // cancelled.
        if (confirmado) {
            doCalculaTotalItens(true);
        } else {
            fCadastro->cdsItem.Cancel();
        }
        fModeloItens->doAtualizar();
        grdItens->setFocus();
        // RecNo is 1-based and grid rows are 0-based, so record 3 selects row 2.
        grdItens->selectRow(fCadastro->cdsItem.RecNo() - 1);
    } catch (const std::exception& e) {
        doErro(e);
    }
}

void TfrmNfeCadastro::doEditarItem() {
    TRecordSet& itens = fCadastro->cdsItem;
    if (itens.IsEmpty()) {
        return;
    }
    try {
        // The current item goes into edit state before the screen opens; any exception or a
        // decline cancels the edit.
        itens.Edit();
        bool confirmado = false;
        try {
            confirmado = doMostrarItem(false);
        } catch (...) {
            itens.Cancel();
            throw;
        }
        if (confirmado) {
            doCalculaTotalItens(true);
        } else {
            itens.Cancel();
        }
        fModeloItens->doAtualizar();
    } catch (const std::exception& e) {
        doErro(e);
    }
}

void TfrmNfeCadastro::doExcluirItem() {
    if (fCadastro->cdsItem.IsEmpty()) {
        return;
    }
    // Anything but Sim leaves the item in place.
    if (Dialogos()->doExibeConfirmationDanger(QStringLiteral("CONFIRMAÇÃO"),
                                              QStringLiteral("Deseja Excluir esse Registro ?")) !=
        TRespostaDialogo::Sim) {
        return;
    }
    try {
        // Deleting changes the totals, so the header editors and the total label are reloaded
        // along with the grid.
        fCadastro->doExcluirItem();
        fModeloItens->doAtualizar();
        Vinculo().doCarregar();
        doExibirTotal();
    } catch (const std::exception& e) {
        doErro(e);
    }
}

void TfrmNfeCadastro::doAcaoLinhaItem(const QModelIndex& aIndice) {
    // Only clicks on the button columns act, and only when there are items.
    if (!aIndice.isValid() || fModeloItens->IsVazio() ||
        aIndice.column() >= fModeloItens->QuantidadeBotoes()) {
        return;
    }
    // The model row is 0-based and MoverPara is 1-based: a click in row 0, column 1 moves to
    // record 1 and runs Excluir.
    fCadastro->cdsItem.MoverPara(aIndice.row() + 1);
    const QString legenda = fModeloItens->LegendaBotao(aIndice.column());
    if (legenda == kBotaoEditar) {
        doEditarItem();
    } else if (legenda == kBotaoExcluir) {
        doExcluirItem();
    }
}

// --- Totals and messages --------------------------------------------------

void TfrmNfeCadastro::doCalculaTotalItens(bool aRecalculaDesconto) {
    try {
        // true recalculates discounts too. The header is then reloaded so the totals tab and the
        // label show the new values.
        fCadastro->doCalculaTotalItens(aRecalculaDesconto);
        Vinculo().doCarregar();
        doExibirTotal();
    } catch (const std::exception& e) {
        doErro(e);
    }
}

void TfrmNfeCadastro::doZerarDescontoItens() {
    try {
        // The grid is refreshed as well, because the item rows themselves change.
        fCadastro->doZerarDescontoItens();
        fModeloItens->doAtualizar();
        Vinculo().doCarregar();
        doExibirTotal();
    } catch (const std::exception& e) {
        doErro(e);
    }
}

void TfrmNfeCadastro::doMensagemEscolhida() {
    // An index below 0 means no message is chosen.
    if (MENSAGEM->currentIndex() < 0) {
        return;
    }
    try {
        // The item data is the message's DESCRICAO, which doAdicionarMensagem adds to the
        // observation text.
        fCadastro->doAdicionarMensagem(MENSAGEM->currentData().toString());
        Vinculo().doCarregar();
    } catch (const std::exception& e) {
        doErro(e);
    }
}

// --- Keyboard -------------------------------------------------------------

void TfrmNfeCadastro::keyPressEvent(QKeyEvent* aEvento) {
    // Enter moves on as Tab does (the memos keep their own Enter).
    if (aEvento->key() == Qt::Key_Return || aEvento->key() == Qt::Key_Enter) {
        // focusNextChild follows the tab chain, as Tab does.
        focusNextChild();
        aEvento->accept();
        return;
    }
    TfrmPadraoCadastro::keyPressEvent(aEvento);
}

bool TfrmNfeCadastro::eventFilter(QObject* aObjeto, QEvent* aEvento) {
    const QEvent::Type tipo = aEvento->type();
    // Only key presses on grdItens are handled here; every other object and event goes to the base
    // filter.
    if (aObjeto == grdItens && tipo == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(aEvento)->key();
        const QModelIndex atual = grdItens->currentIndex();
        if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Delete) &&
            !fModeloItens->IsVazio()) {
            // Enter and Delete act on the grid's current row, or on row 0 when there is none; row
            // 2 becomes MoverPara(3). Returning true keeps the view from also handling the key.
            fCadastro->cdsItem.MoverPara((atual.isValid() ? atual.row() : 0) + 1);
            if (tecla == Qt::Key_Delete) {
                doExcluirItem();
            } else {
                doEditarItem();
            }
            return true;
        }
        // Other keys return false and reach the view, so arrow navigation still works.
        return false;
    }
    return TfrmPadraoCadastro::eventFilter(aObjeto, aEvento);
}

// --- Save -----------------------------------------------------------------

void TfrmNfeCadastro::doValidar() {
    // The typed customer text is checked because CLIENTE is not bound to a field.
    fCadastro->doValidarPreenchimento(CLIENTE->text());
}

void TfrmNfeCadastro::doValoresCalculados() {
    TRecordSet& nfe = Registro();
    // The header is put into edit state only when it is browsing; a header already in insert or
    // edit state is left as it is.
    if (nfe.Estado() == TEstadoRecordSet::Navegacao) {
        nfe.Edit();
    }
    // The combo index is stored as the attendance code (0 to 4).
    nfe.FieldByName(nome(N::TIPO_ATENDIMENTO)).DefinirValor(cmbTipoAtendimento->currentIndex());
}

void TfrmNfeCadastro::doRegistroGravado() {
    // fGravada is null until the save callback has run. The warning appears only when the save
    // stored a number other than the one typed.
    if (fGravada && fGravada->IsNumeroAlterado()) {
        Dialogos()->doExibeDialogWarning(
            QStringLiteral("AVISO"),
            QStringLiteral("O número %1 foi usado por outra estação enquanto esta NF-e era digitada.\r\n"
                           "A NF-e foi gravada com o número %2.")
                .arg(QStringLiteral("%1").arg(fGravada->NumeroDigitado, 6, 10, QLatin1Char('0')),
                     QStringLiteral("%1").arg(fGravada->Numero, 6, 10, QLatin1Char('0'))));
    }
}

void TfrmNfeCadastro::doErro(const std::exception& aErro) {
    // doMensagemDe turns the exception into the message text shown under "ERRO".
    Dialogos()->doExibeDialogDanger(kTituloErro, doMensagemDe(aErro));
}
