/*
 * Edits one item row of the invoice screen's item record set: product, quantities, prices and the
 * ICMS, ST, FCP, IPI, PIS, COFINS and DIFAL fields, spread over tabs beside a panel that explains
 * computed values. The constructor builds every editor and binds each one to a row field through
 * Vinculo(). On first show, FormShow fills the code lists, reads the issuer and sets which tabs
 * and groups are visible. Finishing an edit in a numeric box runs doRecalcular: it reads the row,
 * runs TCalculoItem, writes the result back, stores its explanations and reloads the editors. OK
 * only posts the row into the invoice screen's record set.
 */
#include "invoices/telas/FormularioNfeCadastroProduto.h"

#include "core/Erro.h"
#include "core/FormatoLocal.h"
#include "data/DataModuleDados.h"
#include "invoices/LinhaItem.h"
#include "models/ModeloRecordSet.h"
#include "registers/CodigosFiscais.h"
#include "registers/ServiceProduto.h"
#include "schema/tabelas/TabelaCfop.h"
#include "schema/tabelas/TabelaEmpresa.h"
#include "schema/tabelas/TabelaNfeItem.h"
#include "schema/tabelas/TabelaProduto.h"
#include "ui/PesquisaGrade.h"
#include "ui/VinculoRegistro.h"

#include <QCheckBox>
#include <QComboBox>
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
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>

#include <exception>

namespace {

namespace I = TB_NFE_ITEM;
namespace P = TB_PRODUTO;

const QString kDescricao = QStringLiteral("DESCRICAO");
// Row column that holds the product's NCM; both doCarregarProdutoDoItem and doCarregaProduto fill
// it from cdsProduto.
const QString kNcmTemp = QStringLiteral("NCM_TEMP");
const QString kModalidadeIcms = QStringLiteral("MODALIDADE_ICMS");
const QString kModalidadeIcmsSt = QStringLiteral("MODALIDADE_ICMS_ST");
// Dynamic property that doNumero sets on each numeric editor, holding its field name; eventFilter
// reads it to pick the explanation to show.
const char* const kPropriedadeCampo = "campoItem";

// Turns a field-name constant into the QString that FieldByName, FindField and
// Vinculo().doVincular take.
QString nome(QLatin1StringView aCampo) {
    return QString(aCampo);
}

// Shared spacing for tab pages and group boxes; doNovaAba and doGrupo both lay out through it.
QGridLayout* doNovaGrade(QWidget* aPai) {
    auto* grade = new QGridLayout(aPai);
    grade->setContentsMargins(10, 8, 10, 8);
    grade->setHorizontalSpacing(12);
    grade->setVerticalSpacing(3);
    return grade;
}

// Fills a list with the rows of a code table: the caption column shown, the code as data.
void doPreencher(QComboBox* aLista, TRecordSet& aCodigos, const QString& aCodigo, const QString& aRotulo) {
    // Blocks currentIndexChanged while refilling, so the CSOSN, CST and origin lists do not run
    // their visibility adjustments against a half-filled list.
    const QSignalBlocker bloqueio(aLista);
    aLista->clear();
    // Walks the code table from First to Eof, so its cursor is left past the last row.
    for (aCodigos.First(); !aCodigos.Eof(); aCodigos.Next()) {
        aLista->addItem(aCodigos.FieldByName(aRotulo).AsString(), aCodigos.FieldByName(aCodigo).AsString());
    }
    // Nothing is selected here; Vinculo().doCarregar later selects the entry whose data matches
    // the row's code.
    aLista->setCurrentIndex(-1);
}

// Numeric value of a field as double, for reading both the item row and cdsProduto.
double valor(const TRecordSet& aRegistro, QLatin1StringView aCampo) {
    return aRegistro.FieldByName(nome(aCampo)).AsFloat();
}

// Exact match against a list of codes. The callers pass the trimmed CST, so "201" matches {"101",
// "201", "900"} while "20" does not.
bool IsUmDe(const QString& aCodigo, std::initializer_list<const char*> aCodigos) {
    for (const char* c : aCodigos) {
        if (aCodigo == QLatin1String(c)) {
            return true;
        }
    }
    return false;
}

// Escapes text before it goes into the HTML panel, so a "<" or "&" in a label or message shows as
// typed.
QString html(const QString& aTexto) {
    return aTexto.toHtmlEscaped();
}

// The save of the item screen: the row stays in the invoice screen's record
// set, which writes the items with the invoice.
class TGravacaoItemNfe final : public iGravacaoCadastro {
public:
    // A row that is in neither insert nor edit state has nothing to post, so the save reports
    // false. Otherwise Post keeps the row in the record set, and the invoice screen writes it
    // later with the header.
    bool doGravar(TRecordSet& aRegistro) override {
        if (aRegistro.Estado() == TEstadoRecordSet::Navegacao) {
            return false;
        }
        aRegistro.Post();
        return true;
    }
};

} // namespace

// Builds the whole screen in one pass: the top editors, eight tabs, the explanation panel and the
// product search. No data is read until the first show.
TfrmNfeCadastroProduto::TfrmNfeCadastroProduto(TRecordSet& acdsItem, TdmDados& aDados,
                                               TDependenciasItemNfe aDependencias, QWidget* aParent)
    : TfrmPadraoCadastro(acdsItem, aDependencias.Dialogos, std::make_shared<TGravacaoItemNfe>(), aParent),
      fDados(aDados), fDependencias(std::move(aDependencias)) {
    setObjectName(QStringLiteral("frmNfeCadastroProduto"));
    DefinirTitulo(QStringLiteral("PRODUTO - NOTA FISCAL ELETRÔNICA"));
    // Wide enough for the five-column groups plus the side panel.
    setMinimumWidth(1180);
    // Uses the injected product service when given; otherwise builds one over the data module's
    // session for the current issuer.
    fProdutos = fDependencias.Produtos;
    if (!fProdutos) {
        fProdutos = std::make_shared<TServiceProduto>(fDados.Sessao(), fDados.IdEmpresaEmissora());
    }

    doMontarTopo();
    // The tabs follow in the order they are added below. FormShow selects index 0, and
    // doAjustaAbaSimplesNacional looks the pages up by pointer.
    pgcItem = new QTabWidget();
    pgcItem->setObjectName(QStringLiteral("pgcItem"));
    // Room for every group a code may show.
    pgcItem->setMinimumHeight(430);
    doAdicionarWidget(pgcItem, 5, 0, 6);
    doMontarSimples();
    doMontarRegimeNormal();
    doMontarIpi();
    doMontarPisCofins(QStringLiteral("PIS"), QStringLiteral("PIS"), I::PIS_CST, I::PIS_VBASE, I::PIS_ALIQUOTA,
                      I::PIS_VIMPOSTO);
    doMontarPisCofins(QStringLiteral("COFINS"), QStringLiteral("COFINS"), I::COFINS_CST, I::COFINS_VBASE,
                      I::COFINS_ALIQUOTA, I::COFINS_VIMPOSTO);
    doMontarAdicionais();
    doMontarCombustivel();
    doMontarPartilha();

    // "Why this value": the side panel at the right of the whole content.
    pnlExplicacao = new QTextBrowser();
    pnlExplicacao->setObjectName(QStringLiteral("pnlExplicacao"));
    pnlExplicacao->setMinimumWidth(330);
    pnlExplicacao->setMaximumWidth(420);
    // Never takes focus, so Tab and Enter skip it.
    pnlExplicacao->setFocusPolicy(Qt::NoFocus);
    pnlExplicacao->setHtml(QStringLiteral("<b>Como o valor foi calculado</b><br>Passe o cursor sobre um "
                                          "valor calculado para ver a regra e a fórmula."));
    // Sits at column 6 across 14 grid rows. The stretch on column 6 gives it any extra width while
    // the editor columns keep their size.
    Grade()->addWidget(pnlExplicacao, 0, 6, 14, 1);
    Grade()->setColumnStretch(6, 1);

    // Built last because the search attaches to DESCRICAO, which doMontarTopo creates.
    doMontarPesquisa();
}

// fFechado is set first so that the focus leaving a box while the dialog is torn down triggers no
// recalculation or retained-amount update.
TfrmNfeCadastroProduto::~TfrmNfeCadastroProduto() {
    // Hiding the dialog moves the focus out of a box: nothing may recompute then.
    fFechado = true;
    // Removes this object's event filter from every child and drops every connection to this
    // object, so no child event or editingFinished lambda reaches the screen while it is being
    // destroyed.
    const QList<QWidget*> editores = findChildren<QWidget*>();
    for (QWidget* editor : editores) {
        editor->removeEventFilter(this);
        editor->disconnect(this);
    }
}

// Sets the guard before the base class closes the dialog. Both doRecalcular and the
// retained-amount handlers check fFechado, so the focus leaving a box during close changes nothing
// in the row.
void TfrmNfeCadastroProduto::done(int aResultado) {
    // A box left by closing recomputes nothing: the row is posted or about to be cancelled.
    fFechado = true;
    TfrmPadraoCadastro::done(aResultado);
}

// --- Layout ---------------------------------------------------------------

QGridLayout* TfrmNfeCadastroProduto::doNovaAba(const QString& aTitulo, const QString& aNome) {
    // Each tab page gets its own grid. Callers that later need the page take
    // pgcItem->widget(count() - 1) right after this call.
    auto* aba = new QWidget();
    aba->setObjectName(aNome);
    QGridLayout* grade = doNovaGrade(aba);
    pgcItem->addTab(aba, aTitulo);
    return grade;
}

// Creates a numeric editor bound to aCampo, places it with its caption and, unless aRecalculo is
// Nenhum, recomputes that part of the item when editing finishes.
QDoubleSpinBox* TfrmNfeCadastroProduto::doNumero(QGridLayout* aGrade, const QString& aRotulo,
                                                 const QString& aNome, QLatin1StringView aCampo,
                                                 int aDecimais, int aLinha, int aColuna,
                                                 TRecalculo aRecalculo, bool aSomenteLeitura) {
    auto* editor = new QDoubleSpinBox();
    editor->setObjectName(aNome);
    editor->setDecimals(aDecimais);
    // The lower bound is 0, so negative amounts cannot be typed.
    editor->setRange(0, 999999999999.0);
    // No arrows: values are only typed.
    editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
    editor->setAlignment(Qt::AlignRight);
    // Uses the application's locale for the decimal and group separators shown and accepted.
    editor->setLocale(TFormatoLocal::Locale());
    editor->setGroupSeparatorShown(true);
    editor->setReadOnly(aSomenteLeitura);
    editor->setMinimumHeight(26);
    editor->setMinimumWidth(90);
    // Tags the editor with its field name so eventFilter can show that field's explanation.
    editor->setProperty(kPropriedadeCampo, nome(aCampo));
    // Focus-in and mouse-enter events on the editor reach eventFilter.
    editor->installEventFilter(this);
    Vinculo().doVincular(editor, nome(aCampo));
    if (aRecalculo != TRecalculo::Nenhum) {
        // The read-only state is checked when the signal fires, not when the editor is built,
        // because doAjustaCampoCsosn900 changes it at run time. For example, VALOR_ST is built
        // read-only with IcmsSt and recomputes only once a complementary, adjustment or return
        // invoice has made it editable.
        connect(editor, &QDoubleSpinBox::editingFinished, this, [this, editor, aRecalculo] {
            if (!editor->isReadOnly()) {
                doRecalcular(aRecalculo);
            }
        });
    }
    doPosicionar(aRotulo, editor, editor, aLinha, aColuna, 1, aGrade);
    return editor;
}

QLineEdit* TfrmNfeCadastroProduto::doTexto(QGridLayout* aGrade, const QString& aRotulo, const QString& aNome,
                                           QLatin1StringView aCampo, int aTamanho, int aLinha, int aColuna,
                                           int aColunas) {
    // Text editors are uppercase and limited to aTamanho characters.
    QLineEdit* editor = doNovoEditor(aNome, nome(aCampo), TCaixaTexto::Maiusculas);
    editor->setMaxLength(aTamanho);
    doPosicionar(aRotulo, editor, editor, aLinha, aColuna, aColunas, aGrade);
    return editor;
}

// Creates a code list bound to aCampo. The list's item data is matched against the field, so it
// must be filled by doPreencher or doAjustaCFOP before Vinculo().doCarregar.
QComboBox* TfrmNfeCadastroProduto::doLista(QGridLayout* aGrade, const QString& aRotulo, const QString& aNome,
                                           QLatin1StringView aCampo, int aLinha, int aColuna, int aColunas) {
    auto* lista = new QComboBox();
    lista->setObjectName(aNome);
    lista->setMaxVisibleItems(20);
    // Long code descriptions must not widen the screen.
    lista->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lista->setMinimumContentsLength(8);
    Vinculo().doVincular(lista, nome(aCampo));
    doPosicionar(aRotulo, lista, lista, aLinha, aColuna, aColunas, aGrade);
    return lista;
}

// Adds a titled group that spans aColunas grid columns and hands back, through aGradeGrupo, the
// inner grid on which the group's own editors are placed.
QGroupBox* TfrmNfeCadastroProduto::doGrupo(QGridLayout* aGrade, const QString& aTitulo, const QString& aNome,
                                           int aLinha, int aColuna, int aColunas, QGridLayout** aGradeGrupo) {
    auto* grupo = new QGroupBox(aTitulo);
    grupo->setObjectName(aNome);
    // Two grid rows per line, as the captioned editors.
    aGrade->addWidget(grupo, aLinha * 2, aColuna, 2, aColunas);
    *aGradeGrupo = doNovaGrade(grupo);
    return grupo;
}

void TfrmNfeCadastroProduto::doMontarTopo() {
    QGridLayout* g = Grade();
    // Bound by the literal DESCRICAO column; the product search also attaches to this box.
    DESCRICAO = doNovoEditor(QStringLiteral("DESCRICAO"), kDescricao, TCaixaTexto::Maiusculas);
    DESCRICAO->setMaxLength(120);
    // This box carries no field property, so eventFilter shows no explanation for it and only
    // passes its events on to the base class.
    DESCRICAO->installEventFilter(this);
    doPosicionar(QStringLiteral("Digite o Código Interno, Descrição do Produto ou GTIN"), DESCRICAO,
                 DESCRICAO, 0, 0, 4, g);
    UND = doLista(g, QStringLiteral("UND"), QStringLiteral("UND"), I::UND, 0, 4);
    CFOP = doLista(g, QStringLiteral("CFOP"), QStringLiteral("CFOP"), I::CFOP, 0, 5);
    // Wider than the other lists so that the "code - description" captions from doAjustaCFOP stay
    // readable.
    CFOP->setMinimumContentsLength(28);

    // Quantity, unit price, discount, freight, insurance and other charges all run the Total
    // recalculation; SUB_TOTAL and VALOR_TOTAL only show its result.
    doNumero(g, QStringLiteral("Quantidade"), QStringLiteral("QUANTIDADE"), I::QUANTIDADE, 3, 1, 0,
             TRecalculo::Total);
    doNumero(g, QStringLiteral("Valor Unitário"), QStringLiteral("VALOR_UNITARIO"), I::VL_UNITARIO, 4, 1, 1,
             TRecalculo::Total);
    VALOR_DESCONTO = doNumero(g, QStringLiteral("Valor Desconto"), QStringLiteral("VALOR_DESCONTO"),
                              I::VL_DESCONTO, 2, 1, 2, TRecalculo::Total);
    doNumero(g, QStringLiteral("Total Produto"), QStringLiteral("SUB_TOTAL"), I::SUB_TOTAL, 2, 1, 3,
             TRecalculo::Nenhum, true);
    doNumero(g, QStringLiteral("B.C. ICMS"), QStringLiteral("VALOR_TOTAL"), I::VL_TOTAL, 2, 1, 4,
             TRecalculo::Nenhum, true);

    doNumero(g, QStringLiteral("Frete"), QStringLiteral("FRETE"), I::VL_FRETE, 2, 2, 0, TRecalculo::Total);
    doNumero(g, QStringLiteral("Seguro"), QStringLiteral("SEGURO"), I::VL_SEGURO, 2, 2, 1, TRecalculo::Total);
    doNumero(g, QStringLiteral("Outros"), QStringLiteral("OUTROS"), I::VL_OUTROS, 2, 2, 2, TRecalculo::Total);
    // Order reference, preset on a new row from the header's order in FormShow.
    doTexto(g, QStringLiteral("Pedido"), QStringLiteral("PEDIDO"), I::PEDIDO, 60, 2, 3);
    doTexto(g, QStringLiteral("Item Pedido"), QStringLiteral("ITEM_PEDIDO"), I::ITEM_PEDIDO, 10, 2, 4);
}

// Builds the ICMS ST group. The suffix keeps the object names apart between the Simples and Regime
// Normal tabs, while both copies bind the same ICMSST fields and so show the same row values.
QGroupBox* TfrmNfeCadastroProduto::doMontarSt(QGridLayout* aGrade, const QString& aSufixo,
                                              const QString& aNome, int aLinha) {
    QGridLayout* st = nullptr;
    QGroupBox* grupo =
        doGrupo(aGrade, QStringLiteral("ICMS Substituição Tributária"), aNome, aLinha, 0, 5, &st);
    doNumero(st, QStringLiteral("Vl. B.C. ST"), QStringLiteral("ICMSST_VBASE_") + aSufixo, I::ICMSST_VBASE, 2,
             0, 0, TRecalculo::IcmsSt);
    doNumero(st, QStringLiteral("% MVA"), QStringLiteral("ICMSST_MVA_") + aSufixo, I::ICMSST_MVA, 2, 0, 1,
             TRecalculo::IcmsSt);
    doNumero(st, QStringLiteral("% ST"), QStringLiteral("ICMSST_ALIQUOTA_") + aSufixo, I::ICMSST_ALIQUOTA, 2,
             0, 2, TRecalculo::IcmsSt);
    doNumero(st, QStringLiteral("% Red. B.C."), QStringLiteral("REDUCAO_BC_ICMS_ST_") + aSufixo,
             I::REDUCAO_BC_ICMS_ST, 2, 0, 3, TRecalculo::IcmsSt);
    // Only the "RN" copy goes to VALOR_ST_RN; every other suffix, here "SN", fills VALOR_ST.
    // doAjustaCampoCsosn900 toggles both boxes.
    QDoubleSpinBox* valorSt =
        doNumero(st, QStringLiteral("Vl. ICMS ST"),
                 aSufixo == QLatin1String("RN") ? QStringLiteral("VALOR_ST_RN") : QStringLiteral("VALOR_ST"),
                 I::ICMSST_VIMPOSTO, 2, 0, 4, TRecalculo::IcmsSt, true);
    (aSufixo == QLatin1String("RN") ? VALOR_ST_RN : VALOR_ST) = valorSt;
    // Hidden until doAjustaCampoST finds a CST that carries ST.
    grupo->setVisible(false);
    return grupo;
}

// Builds the retained-ST and FCP groups that both regime tabs show, with suffixed object names
// over the same fields.
void TfrmNfeCadastroProduto::doMontarGruposComuns(QGridLayout* aGrade, const QString& aSufixo, int aLinha) {
    QGridLayout* repasse = nullptr;
    doGrupo(aGrade, QStringLiteral("Repasse de ICMS ST"), QStringLiteral("grbRepasse_") + aSufixo, aLinha, 0,
            3, &repasse);
    // Typed amounts are totals of the current quantity.
    QDoubleSpinBox* baseRetida =
        doNumero(repasse, QStringLiteral(" B.C. Retido"), QStringLiteral("ICMSST_RETVALOR_BASE_") + aSufixo,
                 I::ICMSST_RETVALOR_BASE, 2, 0, 0, TRecalculo::Nenhum);
    doNumero(repasse, QStringLiteral("Vl. ICMS Pago"), QStringLiteral("ICMSSTRET_SUBSTITUTO_") + aSufixo,
             I::ICMSSTRET_SUBSTITUTO, 2, 0, 1, TRecalculo::Nenhum, true);
    doNumero(repasse, QStringLiteral("% ST Retido"), QStringLiteral("ICMSSTRET_ALIQUOTA_") + aSufixo,
             I::ICMSSTRET_ALIQUOTA, 2, 0, 2, TRecalculo::Nenhum);
    QDoubleSpinBox* retido = doNumero(repasse, QStringLiteral("Vl. ST Retido"),
                                      QStringLiteral("ICMSSTRET_RETIDO_ANTERIORMENTE_") + aSufixo,
                                      I::ICMSSTRET_RETIDO_ANTERIORMENTE, 2, 0, 3, TRecalculo::Nenhum);
    // Editing the retained base or the previously retained amount does not recompute taxes; it
    // stores the new per-unit amounts through doRetidoInformado.
    for (QDoubleSpinBox* caixa : {baseRetida, retido}) {
        connect(caixa, &QDoubleSpinBox::editingFinished, this, [this] {
            // Skipped while closing, as in doRecalcular.
            if (!fFechado) {
                doRetidoInformado();
            }
        });
    }

    QGridLayout* fcp = nullptr;
    doGrupo(aGrade, QStringLiteral("ICMS FCP"), QStringLiteral("grbFcp_") + aSufixo, aLinha, 3, 2, &fcp);
    doNumero(fcp, QStringLiteral(" Vl. B.C. FCP"), QStringLiteral("FCP_VBASE_") + aSufixo, I::FCP_VBASE, 2, 0,
             0, TRecalculo::Nenhum, true);
    // The FCP and FCP ST rates run the Total recalculation; their bases and values are read-only
    // results.
    doNumero(fcp, QStringLiteral("% FCP"), QStringLiteral("FCP_ALIQUOTA_") + aSufixo, I::FCP_ALIQUOTA, 2, 0,
             1, TRecalculo::Total);
    doNumero(fcp, QStringLiteral("Vl. FCP"), QStringLiteral("FCP_VIMPOSTO_") + aSufixo, I::FCP_VIMPOSTO, 2, 0,
             2, TRecalculo::Nenhum, true);
    // The FCP on ST, over the ST base, where the state charges it.
    doNumero(fcp, QStringLiteral(" Vl. B.C. FCP ST"), QStringLiteral("FCPST_VBASE_") + aSufixo,
             I::FCPST_VBASE, 2, 1, 0, TRecalculo::Nenhum, true);
    doNumero(fcp, QStringLiteral("% FCP ST"), QStringLiteral("FCPST_ALIQUOTA_") + aSufixo, I::FCPST_ALIQUOTA,
             2, 1, 1, TRecalculo::Total);
    doNumero(fcp, QStringLiteral("Vl. FCP ST"), QStringLiteral("FCPST_VIMPOSTO_") + aSufixo,
             I::FCPST_VIMPOSTO, 2, 1, 2, TRecalculo::Nenhum, true);
}

// Builds the Simples Nacional tab: origin, CSOSN, ST, retained ST, FCP, Simples credit and the
// CSOSN 900 group.
void TfrmNfeCadastroProduto::doMontarSimples() {
    QGridLayout* g = doNovaAba(QStringLiteral("Simples Nacional"), QStringLiteral("tsSimplesNacional"));
    // Kept so that doAjustaAbaSimplesNacional can show or hide this page.
    tsSimples = pgcItem->widget(pgcItem->count() - 1);
    ORIGEM_SIMPLES =
        doLista(g, QStringLiteral("Origem"), QStringLiteral("ORIGEM_SIMPLES"), I::ORIGEM, 0, 0, 2);
    // The CSOSN list is bound to the same CST field as the Regime Normal CST list, so one field
    // holds either code set.
    CSOSN = doLista(g, QStringLiteral("CSOSN"), QStringLiteral("CSOSN"), I::CST, 0, 2, 3);
    grbST_SIMPLES = doMontarSt(g, QStringLiteral("SN"), QStringLiteral("grbST_SIMPLES"), 2);
    doMontarGruposComuns(g, QStringLiteral("SN"), 3);

    QGridLayout* credito = nullptr;
    grbCreditoSimplesNacional = doGrupo(g, QStringLiteral("Créditos ICMS Simples Nacional"),
                                        QStringLiteral("grbCreditoSimplesNacional"), 4, 0, 3, &credito);
    // Base and rate run the Simples credit recalculation; the credit value is a result.
    doNumero(credito, QStringLiteral(" Vl. B.C. SN"), QStringLiteral("SN_VBASE"), I::SN_VBASE, 2, 0, 0,
             TRecalculo::CreditoSimples, true);
    doNumero(credito, QStringLiteral("% SN"), QStringLiteral("SN_ALIQCREDITO"), I::SN_ALIQCREDITO, 2, 0, 1,
             TRecalculo::CreditoSimples);
    doNumero(credito, QStringLiteral("Vl. Crédito SN"), QStringLiteral("SN_VCREDITO"), I::SN_VCREDITO, 2, 0,
             2, TRecalculo::Nenhum, true);
    grbCreditoSimplesNacional->setVisible(false);

    QGridLayout* csosn900 = nullptr;
    grbCsosn900 = doGrupo(g, QStringLiteral("Destaque Imposto ( CSOSN 900 )"), QStringLiteral("grbCsosn900"),
                          5, 0, 5, &csosn900);
    // The CSOSN 900 inputs run the Csosn900 recalculation, which computes own ICMS without the IPI
    // in the base.
    doNumero(csosn900, QStringLiteral(" Vl. B.C."), QStringLiteral("ICMS_VBASE_SN"), I::ICMS_VBASE, 2, 0, 0,
             TRecalculo::Csosn900);
    doNumero(csosn900, QStringLiteral("% ICMS"), QStringLiteral("ICMS_ALIQUOTA_SN"), I::ICMS_ALIQUOTA, 2, 0,
             1, TRecalculo::Csosn900);
    VALOR_ICMS_SIMPLES = doNumero(csosn900, QStringLiteral("Vl. ICMS"), QStringLiteral("VALOR_ICMS_SIMPLES"),
                                  I::ICMS_VIMPOSTO, 2, 0, 2, TRecalculo::Nenhum, true);
    doNumero(csosn900, QStringLiteral("% Red. B.C."), QStringLiteral("REDUCAO_BC_ICMS_SN"),
             I::REDUCAO_BC_ICMS, 2, 0, 3, TRecalculo::Csosn900);
    grbCsosn900->setVisible(false);
    // Stretches an empty row below the groups so they stay packed at the top.
    g->setRowStretch(12, 1);

    // Reruns the group visibility for the CST now in the row whenever the code or the origin
    // changes.
    const auto ajustar = [this] {
        doAjustaCampoCsosn900();
        doAjustaCampoCreditoSimplesNacional();
        doAjustaCampoST();
    };
    connect(CSOSN, &QComboBox::currentIndexChanged, this, ajustar);
    connect(ORIGEM_SIMPLES, &QComboBox::currentIndexChanged, this, ajustar);
}

// Builds the Regime Normal tab: origin, CST, own ICMS with deferral, ST and the common groups.
void TfrmNfeCadastroProduto::doMontarRegimeNormal() {
    QGridLayout* g = doNovaAba(QStringLiteral("Regime Normal"), QStringLiteral("tsRegimeNormal"));
    tsRegimeNormal = pgcItem->widget(pgcItem->count() - 1);
    ORIGEM_RN = doLista(g, QStringLiteral("Origem"), QStringLiteral("ORIGEM_RN"), I::ORIGEM, 0, 0, 2);
    CST = doLista(g, QStringLiteral("CST"), QStringLiteral("CST"), I::CST, 0, 2, 3);

    QGridLayout* proprio = nullptr;
    grbICMS_PROPRIO =
        doGrupo(g, QStringLiteral("ICMS Próprio"), QStringLiteral("grbICMS_PROPRIO"), 1, 0, 5, &proprio);
    doNumero(proprio, QStringLiteral(" Vl. B.C."), QStringLiteral("ICMS_VBASE_RN"), I::ICMS_VBASE, 2, 0, 0,
             TRecalculo::IcmsProprio);
    doNumero(proprio, QStringLiteral("% ICMS"), QStringLiteral("ICMS_ALIQUOTA_RN"), I::ICMS_ALIQUOTA, 2, 0, 1,
             TRecalculo::IcmsProprio);
    VALOR_ICMS = doNumero(proprio, QStringLiteral("Vl. ICMS"), QStringLiteral("VALOR_ICMS"), I::ICMS_VIMPOSTO,
                          2, 0, 2, TRecalculo::Nenhum, true);
    doNumero(proprio, QStringLiteral("% Red. B.C."), QStringLiteral("REDUCAO_BC_ICMS_RN"), I::REDUCAO_BC_ICMS,
             2, 0, 3, TRecalculo::IcmsProprio);
    // The deferral rate runs the own-ICMS recalculation, whose result fills the deferred amount
    // box.
    doNumero(proprio, QStringLiteral("% ICMS Dif."), QStringLiteral("ALIQUOTA_ICMS_DIFERIMENTO"),
             I::ALIQUOTA_ICMS_DIFERIMENTO, 2, 0, 4, TRecalculo::IcmsProprio);
    doNumero(proprio, QStringLiteral("Vl. ICMS Dif."), QStringLiteral("VIMPOSTO_ICMS_DIFERIMENTO"),
             I::VIMPOSTO_ICMS_DIFERIMENTO, 2, 0, 5, TRecalculo::Nenhum, true);
    grbICMS_PROPRIO->setVisible(false);
    grbST_RN = doMontarSt(g, QStringLiteral("RN"), QStringLiteral("grbST_RN"), 2);
    doMontarGruposComuns(g, QStringLiteral("RN"), 3);
    g->setRowStretch(8, 1);

    // A CST change resets which of the own-ICMS, ST, CSOSN 900 and IPI return groups are shown.
    connect(CST, &QComboBox::currentIndexChanged, this, [this] {
        doAjustaCampoIcmsRegimeNormal();
        doAjustaCampoST();
        doAjustaCampoCsosn900();
    });
    connect(ORIGEM_RN, &QComboBox::currentIndexChanged, this, [this] {
        doAjustaCampoCsosn900();
        doAjustaCampoCreditoSimplesNacional();
        doAjustaCampoST();
    });
}

// Builds the IPI tab: code, base, rate and value, the framing, class and seal fields, the return
// group and the IPI-in-ICMS-base switch.
void TfrmNfeCadastroProduto::doMontarIpi() {
    QGridLayout* g = doNovaAba(QStringLiteral("IPI"), QStringLiteral("tsIpi"));
    IPI_CST = doLista(g, QStringLiteral("IPI"), QStringLiteral("IPI_CST"), I::IPI_CST, 0, 0, 4);
    IPI_VBASE = doNumero(g, QStringLiteral(" Vl. B.C."), QStringLiteral("IPI_VBASE"), I::IPI_VBASE, 2, 1, 0,
                         TRecalculo::Ipi);
    doNumero(g, QStringLiteral("% IPI"), QStringLiteral("IPI_ALIQUOTA"), I::IPI_ALIQUOTA, 2, 1, 1,
             TRecalculo::Ipi);
    doNumero(g, QStringLiteral("Vl. IPI"), QStringLiteral("IPI_VIMPOSTO"), I::IPI_VIMPOSTO, 2, 1, 2,
             TRecalculo::Nenhum, true);
    doTexto(g, QStringLiteral("Enq."), QStringLiteral("IPI_ENQUADRAMENTO"), I::IPI_ENQUADRAMENTO, 3, 2, 0);
    doTexto(g, QStringLiteral("Classe"), QStringLiteral("IPI_CLASSE"), I::IPI_CLASSE, 5, 2, 1);
    doTexto(g, QStringLiteral("Selo"), QStringLiteral("IPI_SELO"), I::IPI_SELO, 60, 2, 2);
    doNumero(g, QStringLiteral("Qtde Selos"), QStringLiteral("IPI_SELOQT"), I::IPI_SELOQT, 0, 2, 3,
             TRecalculo::Nenhum);
    doTexto(g, QStringLiteral("CNPJ Produto"), QStringLiteral("IPI_CNPJPRODUTO"), I::IPI_CNPJPRODUTO, 20, 3,
            0, 2);

    QGridLayout* devolucao = nullptr;
    // The return group's percentage and amount are typed and trigger no recalculation;
    // doAjustaCampoCsosn900 shows the group.
    grbIpiDevolucao = doGrupo(g, QStringLiteral("Destaque de IPI na Devolução"),
                              QStringLiteral("grbIpiDevolucao"), 8, 0, 3, &devolucao);
    doNumero(devolucao, QStringLiteral("% Devolução"), QStringLiteral("DEVOLUCAO_PORCENTAGEM"),
             I::DEVOLUCAO_PORCENTAGEM, 2, 0, 0, TRecalculo::Nenhum);
    doNumero(devolucao, QStringLiteral("Vl. IPI Devolução"), QStringLiteral("IPI_VDEVOLUCAO"),
             I::IPI_VDEVOLUCAO, 2, 0, 1, TRecalculo::Nenhum);
    grbIpiDevolucao->setVisible(false);

    INCIDENCIA_IPI_ICMS = new QCheckBox(QStringLiteral("IPI integra B.C. do ICMS"));
    INCIDENCIA_IPI_ICMS->setObjectName(QStringLiteral("INCIDENCIA_IPI_ICMS"));
    Vinculo().doVincular(INCIDENCIA_IPI_ICMS, nome(I::INCIDE_IPI_NO_ICMS));
    g->addWidget(INCIDENCIA_IPI_ICMS, 10, 0, 1, 3);
    // Switching the IPI into or out of the ICMS base recomputes own ICMS at once.
    connect(INCIDENCIA_IPI_ICMS, &QCheckBox::clicked, this,
            [this] { doRecalcular(TRecalculo::IcmsProprio); });
    g->addWidget(new QLabel(QStringLiteral("* % da B.C. = 0 o sistema considera 100% sobre o Valor Total")),
                 11, 0, 1, 4);
    g->setRowStretch(12, 1);
}

// Builds the PIS or COFINS tab from the given fields; the suffix picks which list member is set
// and which recalculation runs.
void TfrmNfeCadastroProduto::doMontarPisCofins(const QString& aTitulo, const QString& aSufixo,
                                               QLatin1StringView aCst, QLatin1StringView aBase,
                                               QLatin1StringView aAliquota, QLatin1StringView aImposto) {
    QGridLayout* g = doNovaAba(aTitulo, QStringLiteral("ts") + aSufixo);
    (aSufixo == QLatin1String("PIS") ? PIS_CST : COFINS_CST) = doLista(g, aTitulo, nome(aCst), aCst, 0, 0, 3);
    const TRecalculo recalculo = aSufixo == QLatin1String("PIS") ? TRecalculo::Pis : TRecalculo::Cofins;
    doNumero(g, QStringLiteral(" Vl. B.C."), nome(aBase), aBase, 2, 1, 0, recalculo);
    doNumero(g, QStringLiteral("% ") + aTitulo, nome(aAliquota), aAliquota, 2, 1, 1, recalculo);
    doNumero(g, QStringLiteral("Vl. ") + aTitulo, nome(aImposto), aImposto, 2, 1, 2, TRecalculo::Nenhum,
             true);
    g->addWidget(new QLabel(QStringLiteral("* % da B.C. = 0 o sistema considera 100% sobre o Valor Total")),
                 4, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral(
                     "** Quando FRETE for por conta do Destinatário, o valor não compõe a Base de Cálculo")),
                 5, 0, 1, 3);
    g->setRowStretch(6, 1);
}

// A free-text tab bound to the item's additional information, stored in uppercase; Tab leaves the
// memo instead of inserting a tab.
void TfrmNfeCadastroProduto::doMontarAdicionais() {
    QGridLayout* g = doNovaAba(QStringLiteral("Inf. Adicionais"), QStringLiteral("tsInfAdicionais"));
    auto* memo = new QPlainTextEdit();
    memo->setObjectName(QStringLiteral("INF_ADICIONAL"));
    memo->setTabChangesFocus(true);
    TVinculoRegistro::TOpcoes opcoes;
    opcoes.Caixa = TCaixaTexto::Maiusculas;
    Vinculo().doVincular(memo, nome(I::INF_ADICIONAL), opcoes);
    g->addWidget(memo, 0, 0);
}

// Fuel data: taxable quantity and unit and the ANP code, typed with no recalculation.
void TfrmNfeCadastroProduto::doMontarCombustivel() {
    QGridLayout* g = doNovaAba(QStringLiteral("Combustível"), QStringLiteral("tsCombustivel"));
    doNumero(g, QStringLiteral("Qtde Tributável"), QStringLiteral("QUANTIDADE_TRIBUTAVEL"),
             I::QUANTIDADE_TRIBUTAVEL, 3, 0, 0, TRecalculo::Nenhum);
    UND_TRIBUTAVEL = doLista(g, QStringLiteral("UND Tributável"), QStringLiteral("UND_TRIBUTAVEL"),
                             I::UND_TRIBUTAVEL, 0, 1);
    doTexto(g, QStringLiteral("Cód. ANP"), QStringLiteral("ANP"), I::ANP, 9, 0, 2);
    g->setRowStretch(2, 1);
}

// Builds the ICMS sharing tab. Five inputs on row 0, placed left to right, each run the
// single-base DIFAL; the three values on row 1 are results.
void TfrmNfeCadastroProduto::doMontarPartilha() {
    QGridLayout* g = doNovaAba(QStringLiteral("Partilha de ICMS"), QStringLiteral("tsPartilhaICMS"));
    tsPartilhaICMS = pgcItem->widget(pgcItem->count() - 1);
    struct TEntrada {
        const char* Rotulo;
        QLatin1StringView Campo;
        const char* Dica;
    };
    const TEntrada entradas[] = {
        {" Vl. B.C. Destino", I::V_BC_UF_DEST, "Base de Cálculo de ICMS na UF de Destino"},
        {"% ICMS Destino", I::P_ICMS_UF_DEST, "Alíquota de ICMS nas operações internas da UF de Destino"},
        {"% ICMS Inter.", I::P_ICMS_INTER,
         "Alíquota de ICMS interestadual das UFs envolvidas (4%, 7% ou 12%)"},
        {"% ICMS Partilha", I::P_ICMS_INTER_PART,
         "Percentual de ICMS interestadual para UF de Destino (100% desde 2019)"},
        {"% FCP Destino", I::P_FCP_UF_DEST,
         "Percentual do Fundo de Combate à Pobreza na UF de Destino, onde ela o cobra"},
    };
    int coluna = 0;
    for (const TEntrada& e : entradas) {
        // coluna++ places the entries at columns 0 to 4 in array order.
        QDoubleSpinBox* editor = doNumero(g, QString::fromUtf8(e.Rotulo), nome(e.Campo), e.Campo, 2, 0,
                                          coluna++, TRecalculo::DifalBaseSimples);
        editor->setToolTip(QString::fromUtf8(e.Dica));
    }
    doNumero(g, QStringLiteral("Vl. ICMS UF Dest."), nome(I::V_ICMS_UF_DEST), I::V_ICMS_UF_DEST, 2, 1, 0,
             TRecalculo::Nenhum, true);
    doNumero(g, QStringLiteral("Vl. ICMS UF Remet."), nome(I::V_ICMS_UF_REMET), I::V_ICMS_UF_REMET, 2, 1, 1,
             TRecalculo::Nenhum, true);
    doNumero(g, QStringLiteral("Vl. FCP UF Dest."), nome(I::V_FCP_UF_DEST), I::V_FCP_UF_DEST, 2, 1, 2,
             TRecalculo::Nenhum, true);
    // The double-base DIFAL runs only from this button, never from editing a box.
    auto* botao = new QPushButton(QStringLiteral("Calcular Difal \"Base dupla\""));
    botao->setObjectName(QStringLiteral("btnCalcularDifalBaseDupla"));
    // Not an auto-default button, so Enter, which moves focus on this screen, never presses it.
    botao->setAutoDefault(false);
    g->addWidget(botao, 3, 2, 1, 2);
    connect(botao, &QPushButton::clicked, this, [this] { doRecalcular(TRecalculo::DifalBaseDupla); });
    g->setRowStretch(4, 1);
}

void TfrmNfeCadastroProduto::doMontarPesquisa() {
    // The search grid under DESCRICAO lists code and description, the code column 80 wide.
    TPesquisaGrade::TOpcoes opcoes;
    opcoes.NomeGrade = QStringLiteral("grdProduto");
    opcoes.LarguraMinima = 520;
    opcoes.Altura = 260;
    opcoes.LargurasColunas = {80};
    fPesquisa = new TPesquisaGrade(
        DESCRICAO, this, cdsProdutosPesquisa,
        {{nome(P::ID_PRODUTO), QStringLiteral("Código")}, {nome(P::DESCRICAO), QStringLiteral("Descrição")}},
        [this](const QString& aTermo, TRecordSet& aProdutos) {
            fProdutos->doPesquisaAutoComplete(aTermo, aProdutos);
        },
        opcoes);
    grdProduto = fPesquisa->Grade();
    // Choosing a row in the grid copies that product into the item.
    connect(fPesquisa, &TPesquisaGrade::escolhido, this, [this] { doCarregaProduto(); });
    connect(fPesquisa, &TPesquisaGrade::erro, this, [this](const QString& aMensagem) {
        Dialogos()->doExibeDialogDanger(QStringLiteral("ERRO"), aMensagem);
    });
}

// --- Showing --------------------------------------------------------------

void TfrmNfeCadastroProduto::showEvent(QShowEvent* aEvento) {
    // Loads only on the first show; later shows keep what is on screen.
    if (!fAberto) {
        fAberto = true;
        FormShow();
    }
    TfrmPadraoCadastro::showEvent(aEvento);
}

// Fills the lists, reads the issuer and the item, and sets tabs and groups before the editors are
// loaded from the row.
void TfrmNfeCadastroProduto::FormShow() {
    fFechado = false;
    pgcItem->setCurrentIndex(0);
    // Discount is typed only when the invoice screen allows it.
    VALOR_DESCONTO->setEnabled(fDependencias.PermiteDesconto);
    try {
        // Code tables come first: the lists, the CFOP filter and the adjustments below all read
        // them or the lists they fill.
        doCarregarListas();
        doCarregarEmissor();
        doAjustaAbaSimplesNacional();
        // Rebuilt on every first show, because the CFOP list depends on the invoice's type and
        // destination.
        doAjustaCFOP();
        // Runs after the tab adjustment, because it reads whether the Simples tab is visible.
        doAjustaCampoDevolucao();
        doAjustaCampoCsosn900();
        doAjustaCampoCreditoSimplesNacional();
        doAjustaCampoIcmsRegimeNormal();
        doAjustaCampoST();
        // A new row takes the order number from the header; an existing row reloads its product
        // and retained amounts.
        if (Registro().Estado() == TEstadoRecordSet::Insercao) {
            Item().FieldByName(nome(I::PEDIDO)).DefinirValor(fDependencias.Pedido);
        } else {
            doCarregarProdutoDoItem();
        }
    } catch (const std::exception& e) {
        doErro(e);
    }
    // The lists are filled and the row has its presets: the editors show it.
    Vinculo().doCarregar();
    DESCRICAO->setFocus();
}

// Loads the fiscal code tables into the data module, then fills each list, storing the code as
// item data.
void TfrmNfeCadastroProduto::doCarregarListas() {
    TCodigosFiscais(fDados).doCarregaCodigosFiscais();
    // Units use ID_UNIDADE as both caption and code.
    doPreencher(UND, fDados.cdsUnidade, QStringLiteral("ID_UNIDADE"), QStringLiteral("ID_UNIDADE"));
    doPreencher(UND_TRIBUTAVEL, fDados.cdsUnidadeTributavel, QStringLiteral("ID_UNIDADE"),
                QStringLiteral("ID_UNIDADE"));
    doPreencher(ORIGEM_SIMPLES, fDados.cdsOrigem, QStringLiteral("ID_ORIGEM"), QStringLiteral("ROTULO"));
    doPreencher(ORIGEM_RN, fDados.cdsOrigem, QStringLiteral("ID_ORIGEM"), QStringLiteral("ROTULO"));
    // CSOSN and CST lists come from the same table; the code set shown depends on which tab is
    // visible.
    doPreencher(CSOSN, fDados.cdsCstCsosn, QStringLiteral("ID_CST"), QStringLiteral("ROTULO"));
    doPreencher(CST, fDados.cdsCstCsosn, QStringLiteral("ID_CST"), QStringLiteral("ROTULO"));
    doPreencher(PIS_CST, fDados.cdsPis, QStringLiteral("ID_CSTPIS"), QStringLiteral("ROTULO"));
    doPreencher(COFINS_CST, fDados.cdsCofins, QStringLiteral("ID_CSTCOFINS"), QStringLiteral("ROTULO"));
    doPreencher(IPI_CST, fDados.cdsIpi, QStringLiteral("ID_CSTIPI"), QStringLiteral("ROTULO"));
}

// Loads the issuers once, moves to the current one and keeps its CRT and Simples credit rate.
void TfrmNfeCadastroProduto::doCarregarEmissor() {
    if (fDados.cdsEmissores.IsEmpty()) {
        fDados.doCarregaEmissores();
    }
    fDados.doLocalizaEmissor();
    fCrt = static_cast<int>(fDados.cdsEmissores.FieldByName(nome(TB_EMPRESA::CRT)).AsInteger());
    fAliquotaSn = fDados.cdsEmissores.FieldByName(nome(TB_EMPRESA::ALIQUOTA_SN)).AsFloat();
}

// For a row that already has a product id, reloads the product into cdsProduto, which Percentuais
// reads, and refreshes NCM_TEMP. An id of 0 or less leaves cdsProduto as it was.
void TfrmNfeCadastroProduto::doCarregarProdutoDoItem() {
    TRecordSet& item = Registro();
    const int id = static_cast<int>(item.FieldByName(nome(I::ID_PRODUTO)).AsInteger());
    if (id > 0) {
        fProdutos->doConsultarPorId(id, cdsProduto);
        if (!cdsProduto.IsEmpty()) {
            Item().FieldByName(kNcmTemp).DefinirValor(cdsProduto.FieldByName(nome(P::NCM)).Valor());
        }
    }
    doLerRetidoUnitario();
}

// Gives per-unit amounts from the row totals. Quantity 4 with a retained base of 100 gives 25;
// quantity 0 keeps 100, since nothing can be divided.
void TfrmNfeCadastroProduto::doLerRetidoUnitario() {
    // The retained amounts in the row are totals of its quantity.
    TRecordSet& item = Registro();
    const double quantidade = valor(item, I::QUANTIDADE);
    const auto porUnidade = [quantidade](double aTotal) {
        return quantidade > 0 ? aTotal / quantidade : aTotal;
    };
    fRetBaseUnitario = porUnidade(valor(item, I::ICMSST_RETVALOR_BASE));
    fRetRetidoUnitario = porUnidade(valor(item, I::ICMSSTRET_RETIDO_ANTERIORMENTE));
    fRetSubstitutoUnitario = porUnidade(valor(item, I::ICMSSTRET_SUBSTITUTO));
}

// Stores the per-unit amounts both on the screen and in the row's per-unit columns, so later
// quantity changes scale from them.
void TfrmNfeCadastroProduto::doRetidoInformado() {
    // A typed amount is the total of the current quantity.
    doLerRetidoUnitario();
    TRecordSet& item = Item();
    const auto definir = [&item](const QString& aCampo, double aValor) {
        // A row without a given per-unit column is skipped; doLerItem then uses the screen's
        // values.
        if (TCampo* c = item.FindField(aCampo)) {
            c->DefinirValor(aValor);
        }
    };
    definir(TLinhaItem::RetBaseUnitario, fRetBaseUnitario);
    definir(TLinhaItem::RetRetidoUnitario, fRetRetidoUnitario);
    definir(TLinhaItem::RetSubstitutoUnitario, fRetSubstitutoUnitario);
}

// --- Adjustments ----------------------------------------------------------

QString TfrmNfeCadastroProduto::Cst() const {
    // The code the row holds, trimmed. It is empty for an empty record set in browse state, and
    // every adjustment then leaves its groups unchanged.
    const TRecordSet& item = const_cast<TfrmNfeCadastroProduto*>(this)->Registro();
    if (item.IsEmpty() && item.Estado() == TEstadoRecordSet::Navegacao) {
        return {};
    }
    return item.FieldByName(nome(I::CST)).AsString().trimmed();
}

// Shows either the Simples tab or the Regime Normal tab, hides the sharing tab under Simples and
// selects the regime tab that is shown.
void TfrmNfeCadastroProduto::doAjustaAbaSimplesNacional() {
    const bool simples = IsSimples();
    pgcItem->setTabVisible(pgcItem->indexOf(tsSimples), simples);
    pgcItem->setTabVisible(pgcItem->indexOf(tsRegimeNormal), !simples);
    pgcItem->setTabVisible(pgcItem->indexOf(tsPartilhaICMS), !simples);
    pgcItem->setCurrentIndex(simples ? pgcItem->indexOf(tsSimples) : pgcItem->indexOf(tsRegimeNormal));
}

// Lists only the CFOPs whose TIPO and OPERACAO match the invoice. An outgoing interstate invoice
// keeps rows with "S" and "F"; an internal one keeps "S" and "D".
void TfrmNfeCadastroProduto::doAjustaCFOP() {
    const QString tipo =
        fDependencias.TipoNotaFiscal == TTipoNotaFiscal::Entrada ? QStringLiteral("E") : QStringLiteral("S");
    QString operacao = QStringLiteral("D");
    if (fDependencias.DestinoOperacao == TDestinoOperacao::Interestadual) {
        operacao = QStringLiteral("F");
    } else if (fDependencias.DestinoOperacao == TDestinoOperacao::Exterior) {
        operacao = QStringLiteral("E");
    }
    const QSignalBlocker bloqueio(CFOP);
    CFOP->clear();
    TRecordSet& cfops = fDados.cdsCfop;
    for (cfops.First(); !cfops.Eof(); cfops.Next()) {
        if (cfops.FieldByName(nome(TB_CFOP::TIPO)).AsString().trimmed() != tipo ||
            cfops.FieldByName(nome(TB_CFOP::OPERACAO)).AsString().trimmed() != operacao) {
            continue;
        }
        const QString codigo = cfops.FieldByName(nome(TB_CFOP::CFOP)).AsString();
        CFOP->addItem(codigo + QStringLiteral(" - ") + cfops.FieldByName(nome(TB_CFOP::DESCRICAO)).AsString(),
                      codigo);
    }
    // No CFOP is preselected; the row's value or a product's CFOP selects one later.
    CFOP->setCurrentIndex(-1);
}

// On a return invoice, sets the code to 900 when the Simples tab is visible and to 90 otherwise,
// before the group adjustments run.
void TfrmNfeCadastroProduto::doAjustaCampoDevolucao() {
    if (fDependencias.FinalidadeNotaFiscal != TFinalidadeNfe::Devolucao) {
        return;
    }
    Item()
        .FieldByName(nome(I::CST))
        .DefinirValor(pgcItem->isTabVisible(pgcItem->indexOf(tsSimples)) ? QStringLiteral("900")
                                                                         : QStringLiteral("90"));
}

// Shows the CSOSN 900 and IPI-return groups for the row's code and sets whether the tax value
// boxes can be typed.
void TfrmNfeCadastroProduto::doAjustaCampoCsosn900() {
    const QString cst = Cst();
    if (cst.isEmpty()) {
        return;
    }
    if (IsSimples()) {
        // Under Simples, code 900 shows both groups; under Regime Normal, code 90 shows only the
        // IPI return group.
        grbCsosn900->setVisible(cst == QLatin1String("900"));
        grbIpiDevolucao->setVisible(cst == QLatin1String("900"));
    } else {
        grbIpiDevolucao->setVisible(cst == QLatin1String("90"));
    }
    const TFinalidadeNfe finalidade = fDependencias.FinalidadeNotaFiscal;
    // Complementary, adjustment and return invoices let the operator type the own ICMS and ST
    // values; any other purpose keeps them read-only results.
    const bool editavel = finalidade == TFinalidadeNfe::Complementar ||
                          finalidade == TFinalidadeNfe::Ajuste || finalidade == TFinalidadeNfe::Devolucao;
    for (QDoubleSpinBox* caixa : {VALOR_ICMS, VALOR_ST_RN, VALOR_ST, VALOR_ICMS_SIMPLES}) {
        caixa->setReadOnly(!editavel);
    }
}

// Under Simples, codes 101, 201 and 900 show the credit group; the Regime Normal regime leaves it
// unchanged.
void TfrmNfeCadastroProduto::doAjustaCampoCreditoSimplesNacional() {
    const QString cst = Cst();
    if (cst.isEmpty() || !IsSimples()) {
        return;
    }
    grbCreditoSimplesNacional->setVisible(IsUmDe(cst, {"101", "201", "900"}));
}

// Under Regime Normal, shows own ICMS for the listed CSTs and hides it for the others, for example
// 40 or 60.
void TfrmNfeCadastroProduto::doAjustaCampoIcmsRegimeNormal() {
    const QString cst = Cst();
    if (cst.isEmpty() || IsSimples()) {
        return;
    }
    grbICMS_PROPRIO->setVisible(IsUmDe(cst, {"00", "10", "20", "51", "70", "90"}));
}

// Shows the ST group of the active regime for the codes that carry ST; the other regime's group is
// left as it is.
void TfrmNfeCadastroProduto::doAjustaCampoST() {
    const QString cst = Cst();
    if (cst.isEmpty()) {
        return;
    }
    if (IsSimples()) {
        grbST_SIMPLES->setVisible(IsUmDe(cst, {"201", "202", "203", "900"}));
    } else {
        grbST_RN->setVisible(IsUmDe(cst, {"10", "30", "70", "90"}));
    }
}

// --- Product search and choice --------------------------------------------

void TfrmNfeCadastroProduto::doCarregaProduto() {
    try {
        // Enter with no grid row chosen raises an error shown in a dialog, and nothing is copied.
        if (!fPesquisa->IsLinhaEscolhida()) {
            throw EKardoException(QStringLiteral("Seleciona um PRODUTO na grade !"));
        }
        const int id = static_cast<int>(cdsProdutosPesquisa.FieldByName(nome(P::ID_PRODUTO)).AsInteger());
        fProdutos->doConsultarPorId(id, cdsProduto);
        if (cdsProduto.IsEmpty()) {
            throw EKardoException(QStringLiteral("PRODUTO não encontrado !"));
        }
        TRecordSet& item = Item();
        // Copies a product column into the row only where the row has the target field.
        const auto copiar = [&item, this](QLatin1StringView aDe, const QString& aPara) {
            if (TCampo* destino = item.FindField(aPara)) {
                destino->DefinirValor(cdsProduto.FieldByName(nome(aDe)).Valor());
            }
        };
        copiar(P::DESCRICAO, kDescricao);
        copiar(P::ID_PRODUTO, nome(I::ID_PRODUTO));
        copiar(P::UND, nome(I::UND));
        copiar(P::UND_TRIBUTAVEL, nome(I::UND_TRIBUTAVEL));
        copiar(P::QUANTIDADE_TRIBUTAVEL, nome(I::QUANTIDADE_TRIBUTAVEL));
        copiar(P::VL_UNITARIO, nome(I::VL_UNITARIO));
        copiar(P::ANP, nome(I::ANP));
        copiar(P::INFO_PRODUTO, nome(I::INF_ADICIONAL));
        copiar(P::NCM, kNcmTemp);
        copiar(P::ID_CSTPIS, nome(I::PIS_CST));
        copiar(P::ID_CSTCOFINS, nome(I::COFINS_CST));
        copiar(P::ID_CSTIPI, nome(I::IPI_CST));
        copiar(P::ORIGEM, nome(I::ORIGEM));
        copiar(P::CST, nome(I::CST));
        copiar(P::REDUCAO_BC_ICMS, nome(I::REDUCAO_BC_ICMS));
        copiar(P::REDUCAO_BC_ICMS_ST, nome(I::REDUCAO_BC_ICMS_ST));
        copiar(P::MODALIDADE_ICMS, kModalidadeIcms);
        copiar(P::MODALIDADE_ICMS_ST, kModalidadeIcmsSt);

        const QString cst = Cst();
        // Codes 101 and 201 preset the credit rate from the issuer's Simples rate; code 900 shows
        // the group through doAjustaCampoCreditoSimplesNacional but gets no rate preset.
        if (IsSimples() && IsUmDe(cst, {"101", "201"})) {
            grbCreditoSimplesNacional->setVisible(true);
            item.FieldByName(nome(I::SN_ALIQCREDITO)).DefinirValor(fAliquotaSn);
        } else if (IsSimples()) {
            grbCreditoSimplesNacional->setVisible(false);
        }

        // Only an internal operation uses the "inside" CFOP; interstate and foreign operations
        // both take the "outside" one.
        const bool dentro = fDependencias.DestinoOperacao == TDestinoOperacao::Interna;
        if (fDependencias.FinalidadeNotaFiscal == TFinalidadeNfe::Devolucao) {
            // A return copies only the CFOP and leaves the row's rates and values as they are.
            copiar(dentro ? P::DEVOL_CFOP_DENTRO : P::DEVOL_CFOP_FORA, nome(I::CFOP));
        } else {
            copiar(dentro ? P::VENDA_CFOP_DENTRO : P::VENDA_CFOP_FORA, nome(I::CFOP));
            copiar(P::ICMS_ALIQUOTA, nome(I::ICMS_ALIQUOTA));
            copiar(P::FCP_ALIQUOTA, nome(I::FCP_ALIQUOTA));
            copiar(P::ICMSST_ALIQUOTA, nome(I::ICMSST_ALIQUOTA));
            copiar(P::ICMSST_MVA, nome(I::ICMSST_MVA));
            copiar(P::PIS_ALIQUOTA, nome(I::PIS_ALIQUOTA));
            copiar(P::COFINS_ALIQUOTA, nome(I::COFINS_ALIQUOTA));
            copiar(P::IPI_ALIQUOTA, nome(I::IPI_ALIQUOTA));
            copiar(P::IPI_ENQUADRAMENTO, nome(I::IPI_ENQUADRAMENTO));
            copiar(P::IPI_CLASSE, nome(I::IPI_CLASSE));
            copiar(P::IPI_SELO, nome(I::IPI_SELO));
            copiar(P::IPI_SELOQT, nome(I::IPI_SELOQT));
            copiar(P::IPI_CNPJPRODUTO, nome(I::IPI_CNPJPRODUTO));
            copiar(P::ICMSST_RETALIQUOTA, nome(I::ICMSSTRET_ALIQUOTA));
            copiar(P::ICMSST_RETVALOR_BASE, nome(I::ICMSST_RETVALOR_BASE));
            copiar(P::ICMSST_RETIDO_ANTERIORMENTE, nome(I::ICMSSTRET_RETIDO_ANTERIORMENTE));
            copiar(P::ICMSST_SUBSTITUTO, nome(I::ICMSSTRET_SUBSTITUTO));
            // The product's retained amounts go into both the total columns and the per-unit
            // columns, and are also kept on screen for rows that lack the per-unit columns.
            copiar(P::ICMSST_RETVALOR_BASE, TLinhaItem::RetBaseUnitario);
            copiar(P::ICMSST_RETIDO_ANTERIORMENTE, TLinhaItem::RetRetidoUnitario);
            copiar(P::ICMSST_SUBSTITUTO, TLinhaItem::RetSubstitutoUnitario);
            fRetBaseUnitario = valor(cdsProduto, P::ICMSST_RETVALOR_BASE);
            fRetRetidoUnitario = valor(cdsProduto, P::ICMSST_RETIDO_ANTERIORMENTE);
            fRetSubstitutoUnitario = valor(cdsProduto, P::ICMSST_SUBSTITUTO);
            // Bases and values are reset to zero, so none from the previous product stay until a
            // recalculation fills them.
            for (QLatin1StringView campo :
                 {I::ICMS_VBASE, I::ICMS_VIMPOSTO, I::ICMSST_VBASE, I::ICMSST_VIMPOSTO, I::PIS_VBASE,
                  I::PIS_VIMPOSTO, I::COFINS_VBASE, I::COFINS_VIMPOSTO, I::IPI_VBASE, I::IPI_VIMPOSTO}) {
                item.FieldByName(nome(campo)).DefinirValor(0.0);
            }
        }
        // Closes the grid, then shows the row and adjusts the groups for the new code before
        // moving focus to the unit.
        fPesquisa->doExibir(false);
        Vinculo().doCarregar();
        doAjustaCampoCsosn900();
        doAjustaCampoCreditoSimplesNacional();
        doAjustaCampoIcmsRegimeNormal();
        doAjustaCampoST();
        UND->setFocus();
    } catch (const std::exception& e) {
        doErro(e);
    }
}

// --- Keyboard -------------------------------------------------------------

void TfrmNfeCadastroProduto::keyPressEvent(QKeyEvent* aEvento) {
    // Enter moves on as Tab does (a memo keeps its own Enter).
    if (aEvento->key() == Qt::Key_Return || aEvento->key() == Qt::Key_Enter) {
        focusNextChild();
        aEvento->accept();
        return;
    }
    TfrmPadraoCadastro::keyPressEvent(aEvento);
}

bool TfrmNfeCadastroProduto::eventFilter(QObject* aObjeto, QEvent* aEvento) {
    const QEvent::Type tipo = aEvento->type();
    // Focus-in or mouse-over on a tagged editor shows that field's explanation; every event still
    // goes to the base class.
    if (tipo == QEvent::FocusIn || tipo == QEvent::Enter) {
        const QVariant campo = aObjeto->property(kPropriedadeCampo);
        if (campo.isValid()) {
            doExibirExplicacao(campo.toString());
        }
    }
    return TfrmPadraoCadastro::eventFilter(aObjeto, aEvento);
}

// --- Calculation ----------------------------------------------------------

TRecordSet& TfrmNfeCadastroProduto::Item() {
    TRecordSet& item = Registro();
    if (item.Estado() == TEstadoRecordSet::Navegacao) {
        item.Edit();
    }
    return item;
}

TContextoItem TfrmNfeCadastroProduto::Contexto() const {
    TContextoItem contexto;
    contexto.Simples = IsSimples();
    contexto.Tipo = fDependencias.TipoNotaFiscal;
    contexto.Finalidade = fDependencias.FinalidadeNotaFiscal;
    contexto.Destino = fDependencias.DestinoOperacao;
    // Freight mode 1 is the one treated as paid by the recipient.
    contexto.FreteDestinatario = fDependencias.ModalidadeFrete == 1;
    contexto.ConsumidorFinal = fDependencias.ConsumidorFinal;
    // Points into the data module's IBPT table, valid as long as fDados.
    contexto.Ibpt = &fDados.cdsIBPT;
    return contexto;
}

// Base percentages from the loaded product; with no product the default TPercentuaisBase is
// returned.
TPercentuaisBase TfrmNfeCadastroProduto::Percentuais() const {
    TPercentuaisBase p;
    if (cdsProduto.IsEmpty()) {
        return p;
    }
    p.Icms = valor(cdsProduto, P::ICMS_BASE);
    p.IcmsSt = valor(cdsProduto, P::ICMSST_BASE);
    p.Pis = valor(cdsProduto, P::PIS_BASE);
    p.Cofins = valor(cdsProduto, P::COFINS_BASE);
    p.Ipi = valor(cdsProduto, P::IPI_BASE);
    return p;
}

TItemCalculo TfrmNfeCadastroProduto::doLerItem() {
    TRecordSet& linha = Item();
    TItemCalculo item = TLinhaItem::doLer(linha);
    // A row without the per-unit columns: the amounts the screen keeps (the
    // row's totals belong to the quantity before the one just typed).
    if (linha.FindField(TLinhaItem::RetBaseUnitario) == nullptr) {
        item.RetBaseUnitario = fRetBaseUnitario;
        item.RetRetidoUnitario = fRetRetidoUnitario;
        item.RetSubstitutoUnitario = fRetSubstitutoUnitario;
    }
    return item;
}

void TfrmNfeCadastroProduto::doGravarItem(const TItemCalculo& aItem) {
    TLinhaItem::doGravar(aItem, Item());
}

// Recomputes one part of the item and writes every result field back to the row, then refreshes
// the editors and the explanation panel.
void TfrmNfeCadastroProduto::doRecalcular(TRecalculo aRecalculo) {
    if (fFechado) {
        return;
    }
    const bool devolucao = fDependencias.FinalidadeNotaFiscal == TFinalidadeNfe::Devolucao;
    // On a return invoice, own ICMS, CSOSN 900 and ST values are typed by the operator and are
    // never recomputed.
    if (devolucao && (aRecalculo == TRecalculo::IcmsProprio || aRecalculo == TRecalculo::Csosn900 ||
                      aRecalculo == TRecalculo::IcmsSt)) {
        return;
    }
    try {
        TItemCalculo item = doLerItem();
        TCalculoItem calculo(Contexto(), Percentuais());
        calculo.DefinirExplicar(true);
        switch (aRecalculo) {
        case TRecalculo::Nenhum:
            // Nenhum returns before anything is written back.
            return;
        case TRecalculo::Total:
            calculo.doCalculaValorProduto(item);
            break;
        case TRecalculo::IcmsProprio:
            calculo.doRecalculaIcmsProprio(item);
            break;
        case TRecalculo::Csosn900: {
            // The CSOSN 900 group never adds the IPI to the base.
            item.IncideIpiNoIcms = false;
            calculo.doRecalculaIcmsProprio(item);
            break;
        }
        case TRecalculo::IcmsSt:
            calculo.doRecalculaIcmsSt(item);
            break;
        case TRecalculo::CreditoSimples:
            calculo.doRecalculaCreditoSimples(item);
            break;
        case TRecalculo::Ipi:
            calculo.doRecalculaIpi(item);
            break;
        case TRecalculo::Pis:
            calculo.doRecalculaPis(item);
            break;
        case TRecalculo::Cofins:
            calculo.doRecalculaCofins(item);
            break;
        case TRecalculo::DifalBaseSimples:
            calculo.doCalculaDifalBaseSimples(item);
            break;
        case TRecalculo::DifalBaseDupla:
            calculo.doCalculaDifalBaseDupla(item);
            break;
        }
        doGravarItem(item);
        // Explanations build up per field across calculations, a newer one replacing the older for
        // the same field; warnings hold only those of this calculation.
        for (const TExplicacao& explicacao : calculo.Explicacoes()) {
            fExplicacoes.insert(explicacao.Campo, explicacao);
        }
        fAvisos = calculo.Avisos();
        Vinculo().doCarregar();
        // Redraws the panel for the field last shown, so it reflects the new values.
        doExibirExplicacao(fCampoExibido);
    } catch (const std::exception& e) {
        doErro(e);
    }
}

// Appends the last calculation's warnings as an escaped list; with none, nothing is added.
void TfrmNfeCadastroProduto::doExibirAvisos(QString& aHtml) const {
    if (fAvisos.isEmpty()) {
        return;
    }
    aHtml += QStringLiteral("<hr><b style='color:#b35900'>Avisos</b><ul>");
    for (const TAviso& aviso : fAvisos) {
        aHtml += QStringLiteral("<li>%1</li>").arg(html(aviso.Mensagem));
    }
    aHtml += QStringLiteral("</ul>");
}

// Three cases: no field shows the hint, a field with no stored explanation is called a typed
// value, and otherwise the label, text and each non-empty section are shown.
void TfrmNfeCadastroProduto::doExibirExplicacao(const QString& aCampo) {
    // Remembered so that doRecalcular can redraw the same field's explanation.
    fCampoExibido = aCampo;
    QString texto = QStringLiteral("<b>Como o valor foi calculado</b><br>");
    const auto achou = fExplicacoes.constFind(aCampo);
    if (aCampo.isEmpty()) {
        texto += QStringLiteral("Passe o cursor sobre um valor calculado para ver a regra e a fórmula.");
    } else if (achou == fExplicacoes.constEnd()) {
        texto += QStringLiteral("%1: valor informado, sem cálculo.").arg(html(aCampo));
    } else {
        const TExplicacao& e = achou.value();
        texto += QStringLiteral("<h3>%1</h3>").arg(html(e.Rotulo.isEmpty() ? e.Campo : e.Rotulo));
        texto += QStringLiteral("<p>%1</p>").arg(html(e.Texto()));
        if (!e.Regra.isEmpty()) {
            texto += QStringLiteral("<p><b>Regra:</b> %1</p>").arg(html(e.Regra));
        }
        if (!e.Entradas.isEmpty()) {
            texto += QStringLiteral("<p><b>Entradas:</b></p><ul>");
            for (const QString& entrada : e.Entradas) {
                texto += QStringLiteral("<li>%1</li>").arg(html(entrada));
            }
            texto += QStringLiteral("</ul>");
        }
        if (!e.Formula.isEmpty()) {
            texto += QStringLiteral("<p><b>Fórmula:</b> %1</p>").arg(html(e.Formula));
        }
        if (!e.Arredondamento.isEmpty()) {
            texto += QStringLiteral("<p><b>Arredondamento:</b> %1</p>").arg(html(e.Arredondamento));
        }
        if (!e.Fundamento.isEmpty()) {
            texto += QStringLiteral("<p><b>Fundamento:</b> %1</p>").arg(html(e.Fundamento));
        }
    }
    doExibirAvisos(texto);
    pnlExplicacao->setHtml(texto);
}

// --- Save -----------------------------------------------------------------

void TfrmNfeCadastroProduto::doValidar() {
    // Checks the row before it is posted. The description comes from the editor, while unit and
    // CFOP come from the row; a CFOP that is not a number reaches the check as 0.
    TItemCalculo item = doLerItem();
    TCalculoItem::doValidarPreenchimento(Contexto(), item, DESCRICAO->text().trimmed(),
                                         Registro().FieldByName(nome(I::UND)).AsString().trimmed(),
                                         Registro().FieldByName(nome(I::CFOP)).AsString().trimmed().toInt());
}

// Every error on this screen is shown in the same dialog, with the message that doMensagemDe
// gives.
void TfrmNfeCadastroProduto::doErro(const std::exception& aErro) {
    Dialogos()->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(aErro));
}
