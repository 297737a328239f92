/*
 * Builds the product register form and keeps its unbound lists in step with the row. The
 * constructor lays out the header on the base grid and one tab per tax group, binding most editors
 * to TB_PRODUTO columns through Vinculo(). The code lists, the issuer list and the ICMS modalities
 * are filled only on the first show, before the base class shows the row's values. The modality
 * lists and, on insert, the issuer are not bound. doSelecionarModalidades reads them from the row,
 * and doValoresCalculados writes them back as list positions and as the issuer id. The validations
 * read the widgets directly, each lambda returning true when saving must be refused.
 */
#include "registers/telas/FormularioProdutoCadastro.h"

#include "core/Erro.h"
#include "core/FormatoLocal.h"
#include "data/DataModuleDados.h"
#include "registers/CodigosFiscais.h"
#include "registers/ServiceEmissor.h"
#include "registers/ServiceProduto.h"
#include "schema/tabelas/TabelaEmpresa.h"
#include "schema/tabelas/TabelaProduto.h"
#include "ui/VinculoRegistro.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>

#include <exception>

namespace {

// Column constants are Latin-1 views, while binding and record set lookups take QString.
QString nomeCampo(QLatin1StringView aCampo) {
    return QString(aCampo);
}

// The grid's constructor installs it on aPai.
QGridLayout* doNovaGrade(QWidget* aPai) {
    auto* grade = new QGridLayout(aPai);
    grade->setContentsMargins(12, 10, 12, 10);
    grade->setHorizontalSpacing(14);
    grade->setVerticalSpacing(4);
    return grade;
}

// A group box with a grid of its own, placed on aGrade.
QGridLayout* doGrupo(QGridLayout* aGrade, const QString& aTitulo, const QString& aNome, int aLinha,
                     int aColuna, int aColunas) {
    // The box has no parent yet, and addWidget reparents it to aGrade's widget. The returned grid
    // belongs to the box, so fields placed on it go inside the box.
    auto* grupo = new QGroupBox(aTitulo);
    grupo->setObjectName(aNome);
    aGrade->addWidget(grupo, aLinha, aColuna, 1, aColunas);
    return doNovaGrade(grupo);
}

// The whole text must match \d*: digits only, with empty allowed. A value like "12a" is refused
// while typing, so a required field still needs its own validation. The editor owns the validator.
void doSomenteDigitos(QLineEdit* aEditor) {
    aEditor->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), aEditor));
}

// Fills a list with "code - description" rows of a code table, the code as data.
void doPreencher(QComboBox* aLista, TRecordSet& aCodigos, const QString& aCodigo, const QString& aRotulo) {
    // No change signals leave the list while it is rebuilt.
    const QSignalBlocker bloqueio(aLista);
    aLista->clear();
    // This moves the code table's own cursor, which ends at Eof.
    for (aCodigos.First(); !aCodigos.Eof(); aCodigos.Next()) {
        // The shown text comes from aRotulo and the item data, as text, from aCodigo. For the
        // units both name the same column.
        aLista->addItem(aCodigos.FieldByName(aRotulo).AsString(), aCodigos.FieldByName(aCodigo).AsString());
    }
    // The list starts with no selection, which the ORIGEM and CST validations treat as missing.
    aLista->setCurrentIndex(-1);
}

bool doVazio(const QLineEdit* aEditor) {
    return aEditor->text().trimmed().isEmpty();
}

} // namespace

// Order matters here. pgcProduto must exist before any doNovaAba call, tabs appear in call order,
// and the validations come last because they capture widgets built earlier.
TfrmProdutoCadastro::TfrmProdutoCadastro(TRecordSet& aRegistro, std::shared_ptr<iDialogos> aDialogos,
                                         iGravacaoCadastroPtr aGravacao, TdmDados& aDados, bool aDuplicar,
                                         QWidget* aParent)
    : TfrmPadraoCadastro(aRegistro, std::move(aDialogos), std::move(aGravacao), aParent), fDados(aDados),
      fDuplicar(aDuplicar) {
    setObjectName(QStringLiteral("frmProdutoCadastro"));
    DefinirTitulo(QStringLiteral("PRODUTO"));
    setMinimumWidth(900);

    doMontarCabecalho();
    pgcProduto = new QTabWidget();
    pgcProduto->setObjectName(QStringLiteral("pgcProduto"));
    // The tab widget takes row 6 across six columns of the base grid, below the header rows.
    doAdicionarWidget(pgcProduto, 6, 0, 6);
    doMontarIcms();
    doMontarCfop();
    doMontarPisCofins(QStringLiteral("PIS"), QStringLiteral("Pis"), TB_PRODUTO::ID_CSTPIS,
                      TB_PRODUTO::PIS_BASE, TB_PRODUTO::PIS_ALIQUOTA, TB_PRODUTO::PIS_ALIQUOTAST);
    doMontarPisCofins(QStringLiteral("COFINS"), QStringLiteral("Cofins"), TB_PRODUTO::ID_CSTCOFINS,
                      TB_PRODUTO::COFINS_BASE, TB_PRODUTO::COFINS_ALIQUOTA, TB_PRODUTO::COFINS_ALIQUOTAST);
    doMontarIpi();
    doMontarCombustivel();
    doMontarInfo();
    doMontarValidacoes();
}

QLineEdit* TfrmProdutoCadastro::doTexto(QGridLayout* aGrade, const QString& aRotulo, const QString& aNome,
                                        QLatin1StringView aCampo, int aTamanho, int aLinha, int aColuna,
                                        int aColunas, TCaixaTexto aCaixa) {
    QLineEdit* editor = doNovoEditor(aNome, nomeCampo(aCampo), aCaixa);
    // A size of 0 or less leaves the length unlimited.
    if (aTamanho > 0) {
        editor->setMaxLength(aTamanho);
    }
    doPosicionar(aRotulo, editor, editor, aLinha, aColuna, aColunas, aGrade);
    return editor;
}

QDoubleSpinBox* TfrmProdutoCadastro::doNumero(QGridLayout* aGrade, const QString& aRotulo,
                                              const QString& aNome, QLatin1StringView aCampo, int aDecimais,
                                              int aLinha, int aColuna) {
    auto* editor = new QDoubleSpinBox();
    editor->setObjectName(aNome);
    editor->setDecimals(aDecimais);
    // The range starts at 0, so no negative value can be typed; no arrow buttons are shown.
    editor->setRange(0, 999999999999.0);
    editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
    editor->setAlignment(Qt::AlignRight);
    // Decimal and group separators follow TFormatoLocal's locale.
    editor->setLocale(TFormatoLocal::Locale());
    Vinculo().doVincular(editor, nomeCampo(aCampo));
    doPosicionar(aRotulo, editor, editor, aLinha, aColuna, 1, aGrade);
    return editor;
}

QComboBox* TfrmProdutoCadastro::doLista(QGridLayout* aGrade, const QString& aRotulo, const QString& aNome,
                                        QLatin1StringView aCampo, int aLinha, int aColuna, int aColunas) {
    auto* lista = new QComboBox();
    lista->setObjectName(aNome);
    lista->setMaxVisibleItems(20);
    // An empty field name leaves the list unbound; the issuer and modality lists are handled in
    // code instead.
    if (!aCampo.isEmpty()) {
        Vinculo().doVincular(lista, nomeCampo(aCampo));
    }
    doPosicionar(aRotulo, lista, lista, aLinha, aColuna, aColunas, aGrade);
    return lista;
}

QGridLayout* TfrmProdutoCadastro::doNovaAba(const QString& aTitulo, const QString& aNome) {
    auto* aba = new QWidget();
    aba->setObjectName(aNome);
    QGridLayout* grade = doNovaGrade(aba);
    // Tabs are appended, so the first doNovaAba call, ICMS, gets index 0.
    pgcProduto->addTab(aba, aTitulo);
    return grade;
}

void TfrmProdutoCadastro::doMontarCabecalho() {
    // Row 0 holds code, scale, manufacturer CNPJ, GTIN and, in columns 4 and 5, the issuer. Row 1
    // holds the description over four columns and the unit value. Row 2 holds NCM, EXTIPI, CEST,
    // both units and the taxable quantity.
    QGridLayout* g = Grade();
    doTexto(g, QStringLiteral("Cód. Interno"), QStringLiteral("edtCodigo"), TB_PRODUTO::CODIGO, 60, 0, 0);
    cmbEscala = doLista(g, QStringLiteral("Escala Relevante"), QStringLiteral("cmbEscalaRelevante"),
                        TB_PRODUTO::ESCALA_RELEVANTE, 0, 1);
    {
        const QSignalBlocker bloqueio(cmbEscala);
        for (const QString& opcao :
             {QStringLiteral("NENHUM"), QStringLiteral("SIM"), QStringLiteral("NAO")}) {
            // Each item's text and data are the same word, so the bound column keeps the word, and
            // the CNPJ validation compares the text with "NAO".
            cmbEscala->addItem(opcao, opcao);
        }
        cmbEscala->setCurrentIndex(-1);
    }
    edtCnpjFabricante = doTexto(g, QStringLiteral("CNPJ Fabricante"), QStringLiteral("edtCnpjFabricante"),
                                TB_PRODUTO::CNPJ_FABRICANTE, 14, 0, 2);
    // Up to 14 digits, digits only; it is required only when the scale is "NAO".
    doSomenteDigitos(edtCnpjFabricante);
    // Up to 14 characters in upper case, with no digit validator; IsGtinValido judges the value at
    // save.
    edtGtin = doTexto(g, QStringLiteral("Código de Barra"), QStringLiteral("edtGtin"), TB_PRODUTO::GTIN, 14,
                      0, 3, 1, TCaixaTexto::Maiusculas);

    edtDescricao = doTexto(g, QStringLiteral("Descrição do Produto"), QStringLiteral("edtDescricao"),
                           TB_PRODUTO::DESCRICAO, 120, 1, 0, 4, TCaixaTexto::Maiusculas);
    edtDescricao->setMinimumWidth(560);
    QDoubleSpinBox* edtValor = doNumero(g, QStringLiteral("Valor Unitário"),
                                        QStringLiteral("edtValorUnitario"), TB_PRODUTO::VL_UNITARIO, 2, 1, 4);
    // Thousands separators are shown for the unit value.
    edtValor->setGroupSeparatorShown(true);

    // Up to 8 digits; the validation accepts only 2 or 8.
    edtNcm = doTexto(g, QStringLiteral("NCM"), QStringLiteral("edtNcm"), TB_PRODUTO::NCM, 8, 2, 0);
    doSomenteDigitos(edtNcm);
    // The column keeps the three digits of an NF-e EXTIPI.
    doSomenteDigitos(
        doTexto(g, QStringLiteral("EXTIPI"), QStringLiteral("edtExtipi"), TB_PRODUTO::EXTIPI, 3, 2, 1));
    // Up to 7 digits; the validation accepts empty or exactly 7.
    edtCest = doTexto(g, QStringLiteral("CEST"), QStringLiteral("edtCest"), TB_PRODUTO::CEST, 7, 2, 2);
    doSomenteDigitos(edtCest);
    cmbUnd = doLista(g, QStringLiteral("Und de Venda"), QStringLiteral("cmbUnd"), TB_PRODUTO::UND, 2, 3);
    cmbUndTributavel = doLista(g, QStringLiteral("Und Tributável"), QStringLiteral("cmbUndTributavel"),
                               TB_PRODUTO::UND_TRIBUTAVEL, 2, 4);
    // The taxable quantity takes three decimals.
    edtQuantidadeTributavel =
        doNumero(g, QStringLiteral("Qtde Tributável"), QStringLiteral("edtQuantidadeTributavel"),
                 TB_PRODUTO::QUANTIDADE_TRIBUTAVEL, 3, 2, 5);

    // Not bound: the issuer of a new row is written at save.
    cmbEmpresaEmissora = doLista(g, QStringLiteral("Empresa Emissora"), QStringLiteral("cmbEmpresaEmissora"),
                                 QLatin1StringView(), 0, 4, 2);
    // The issuer is editable only when duplicating; otherwise it stays on the issuer that
    // doCarregarListas preselects.
    cmbEmpresaEmissora->setEnabled(fDuplicar);
}

void TfrmProdutoCadastro::doMontarIcms() {
    QGridLayout* g = doNovaAba(QStringLiteral("ICMS"), QStringLiteral("tabIcms"));
    cmbOrigem = doLista(g, QStringLiteral("Origem da Mercadoria"), QStringLiteral("cmbOrigem"),
                        TB_PRODUTO::ORIGEM, 0, 0, 2);
    cmbCst = doLista(g, QStringLiteral("CST/CSOSN"), QStringLiteral("cmbCst"), TB_PRODUTO::CST, 0, 2, 2);

    QGridLayout* proprio =
        doGrupo(g, QStringLiteral("ICMS Próprio"), QStringLiteral("grpIcmsProprio"), 2, 0, 4);
    doNumero(proprio, QStringLiteral("% B.C."), QStringLiteral("edtIcmsBase"), TB_PRODUTO::ICMS_BASE, 2, 0,
             0);
    doNumero(proprio, QStringLiteral("% ICMS"), QStringLiteral("edtIcmsAliquota"), TB_PRODUTO::ICMS_ALIQUOTA,
             2, 0, 1);
    doNumero(proprio, QStringLiteral("% Red. B.C."), QStringLiteral("edtReducaoBcIcms"),
             TB_PRODUTO::REDUCAO_BC_ICMS, 2, 0, 2);
    cmbModalidadeIcms = doLista(proprio, QStringLiteral("Modalidade"), QStringLiteral("cmbModalidadeIcms"),
                                QLatin1StringView(), 0, 3);
    // The position in this list is the stored value, since doValoresCalculados writes
    // currentIndex. The order of ModalidadesIcms must therefore match the numbers already kept in
    // MODALIDADE_ICMS.
    cmbModalidadeIcms->addItems(ModalidadesIcms);

    QGridLayout* st =
        doGrupo(g, QStringLiteral("ICMS Substituição Tributária"), QStringLiteral("grpIcmsSt"), 3, 0, 4);
    doNumero(st, QStringLiteral("% B.C."), QStringLiteral("edtIcmsStBase"), TB_PRODUTO::ICMSST_BASE, 2, 0, 0);
    doNumero(st, QStringLiteral("% ICMS"), QStringLiteral("edtIcmsStAliquota"), TB_PRODUTO::ICMSST_ALIQUOTA,
             2, 0, 1);
    doNumero(st, QStringLiteral("% MVA"), QStringLiteral("edtIcmsStMva"), TB_PRODUTO::ICMSST_MVA, 2, 0, 2);
    doNumero(st, QStringLiteral("% Red. B.C."), QStringLiteral("edtReducaoBcIcmsSt"),
             TB_PRODUTO::REDUCAO_BC_ICMS_ST, 2, 0, 3);
    cmbModalidadeIcmsSt = doLista(st, QStringLiteral("Modalidade"), QStringLiteral("cmbModalidadeIcmsSt"),
                                  QLatin1StringView(), 0, 4);
    // The same rule holds for ModalidadesIcmsSt and MODALIDADE_ICMS_ST.
    cmbModalidadeIcmsSt->addItems(ModalidadesIcmsSt);

    // The retained ST group takes three columns of row 4, and the other taxes group fills the
    // fourth.
    QGridLayout* retido =
        doGrupo(g, QStringLiteral("ICMS S.T. Retido"), QStringLiteral("grpIcmsStRetido"), 4, 0, 3);
    doNumero(retido, QStringLiteral("B.C."), QStringLiteral("edtIcmsStRetBase"),
             TB_PRODUTO::ICMSST_RETVALOR_BASE, 2, 0, 0);
    doNumero(retido, QStringLiteral("% ST Retido"), QStringLiteral("edtIcmsStRetAliquota"),
             TB_PRODUTO::ICMSST_RETALIQUOTA, 2, 0, 1);
    doNumero(retido, QStringLiteral("VL. ST Retido"), QStringLiteral("edtIcmsStRetido"),
             TB_PRODUTO::ICMSST_RETIDO_ANTERIORMENTE, 2, 0, 2);
    doNumero(retido, QStringLiteral("VL. ICMS Pago"), QStringLiteral("edtIcmsStSubstituto"),
             TB_PRODUTO::ICMSST_SUBSTITUTO, 2, 0, 3);

    QGridLayout* outros =
        doGrupo(g, QStringLiteral("Outros Impostos"), QStringLiteral("grpOutrosImpostos"), 4, 3, 1);
    doNumero(outros, QStringLiteral("% FCP"), QStringLiteral("edtFcpAliquota"), TB_PRODUTO::FCP_ALIQUOTA, 2,
             0, 0);
}

void TfrmProdutoCadastro::doMontarCfop() {
    QGridLayout* g = doNovaAba(QStringLiteral("CFOP"), QStringLiteral("tabCfop"));
    struct TGrupoCfop {
        const char* Titulo;
        const char* Nome;
        const char* Sufixo;
        QLatin1StringView Dentro;
        QLatin1StringView Fora;
    };
    // Each group yields editor names such as edtCfopDentroVenda and edtCfopForaDevolucao.
    const TGrupoCfop grupos[] = {
        {"Venda", "grpVenda", "Venda", TB_PRODUTO::VENDA_CFOP_DENTRO, TB_PRODUTO::VENDA_CFOP_FORA},
        {"Devolução", "grpDevolucao", "Devolucao", TB_PRODUTO::DEVOL_CFOP_DENTRO,
         TB_PRODUTO::DEVOL_CFOP_FORA},
    };
    int coluna = 0;
    for (const TGrupoCfop& grupo : grupos) {
        // coluna++ places Venda in column 0 and Devolução in column 1. The title goes through
        // fromUtf8 because it has accented letters.
        QGridLayout* gg =
            doGrupo(g, QString::fromUtf8(grupo.Titulo), QString::fromLatin1(grupo.Nome), 0, coluna++, 1);
        const QString sufixo = QString::fromLatin1(grupo.Sufixo);
        // CFOP fields take up to four digits.
        doSomenteDigitos(doTexto(gg, QStringLiteral("Dentro do Estado"),
                                 QStringLiteral("edtCfopDentro") + sufixo, grupo.Dentro, 4, 0, 0));
        doSomenteDigitos(doTexto(gg, QStringLiteral("Fora do Estado"), QStringLiteral("edtCfopFora") + sufixo,
                                 grupo.Fora, 4, 0, 1));
    }
    // An empty stretching row keeps the groups at the top of the tab.
    g->setRowStretch(1, 1);
}

void TfrmProdutoCadastro::doMontarPisCofins(const QString& aTitulo, const QString& aSufixo,
                                            QLatin1StringView aCst, QLatin1StringView aBase,
                                            QLatin1StringView aAliquota, QLatin1StringView aAliquotaSt) {
    // Called twice, once per tax. With aSufixo "Pis", this builds tabPis, cmbCstPis, edtPisBase,
    // edtPisAliquota and edtPisAliquotaSt, labeled "% PIS" and "% PIS ST".
    QGridLayout* g = doNovaAba(aTitulo, QStringLiteral("tab") + aSufixo);
    // The list is kept in cmbCstPis when the suffix is "Pis" and in cmbCstCofins for any other
    // suffix, so doCarregarListas can fill it.
    QComboBox* cst = doLista(g, aTitulo, QStringLiteral("cmbCst") + aSufixo, aCst, 0, 0, 3);
    (aSufixo == QLatin1String("Pis") ? cmbCstPis : cmbCstCofins) = cst;
    doNumero(g, QStringLiteral("% B.C."), QStringLiteral("edt%1Base").arg(aSufixo), aBase, 2, 1, 0);
    doNumero(g, QStringLiteral("% %1").arg(aTitulo), QStringLiteral("edt%1Aliquota").arg(aSufixo), aAliquota,
             2, 1, 1);
    doNumero(g, QStringLiteral("% %1 ST").arg(aTitulo), QStringLiteral("edt%1AliquotaSt").arg(aSufixo),
             aAliquotaSt, 2, 1, 2);
    g->setRowStretch(4, 1);
}

void TfrmProdutoCadastro::doMontarIpi() {
    QGridLayout* g = doNovaAba(QStringLiteral("IPI"), QStringLiteral("tabIpi"));
    cmbCstIpi =
        doLista(g, QStringLiteral("IPI"), QStringLiteral("cmbCstIpi"), TB_PRODUTO::ID_CSTIPI, 0, 0, 4);
    doNumero(g, QStringLiteral("% IPI"), QStringLiteral("edtIpiAliquota"), TB_PRODUTO::IPI_ALIQUOTA, 2, 1, 0);
    doNumero(g, QStringLiteral("% B.C."), QStringLiteral("edtIpiBase"), TB_PRODUTO::IPI_BASE, 2, 1, 1);
    // The framing code takes up to three digits.
    doSomenteDigitos(doTexto(g, QStringLiteral("Enq."), QStringLiteral("edtIpiEnquadramento"),
                             TB_PRODUTO::IPI_ENQUADRAMENTO, 3, 1, 2));
    doTexto(g, QStringLiteral("Classe"), QStringLiteral("edtIpiClasse"), TB_PRODUTO::IPI_CLASSE, 5, 1, 3, 1,
            TCaixaTexto::Maiusculas);
    doTexto(g, QStringLiteral("Selo"), QStringLiteral("edtIpiSelo"), TB_PRODUTO::IPI_SELO, 60, 2, 0, 2,
            TCaixaTexto::Maiusculas);
    // The stamp count is an integer spin box from 0 to 999999999, bound like the other editors.
    auto* edtSeloQt = new QSpinBox();
    edtSeloQt->setObjectName(QStringLiteral("edtIpiSeloQt"));
    edtSeloQt->setRange(0, 999999999);
    edtSeloQt->setButtonSymbols(QAbstractSpinBox::NoButtons);
    Vinculo().doVincular(edtSeloQt, nomeCampo(TB_PRODUTO::IPI_SELOQT));
    doPosicionar(QStringLiteral("Qtde Selos"), edtSeloQt, edtSeloQt, 2, 2, 1, g);
    // Up to 14 digits.
    doSomenteDigitos(doTexto(g, QStringLiteral("CNPJ Produto"), QStringLiteral("edtIpiCnpjProduto"),
                             TB_PRODUTO::IPI_CNPJPRODUTO, 14, 2, 3));
    g->setRowStretch(6, 1);
}

void TfrmProdutoCadastro::doMontarCombustivel() {
    QGridLayout* g = doNovaAba(QStringLiteral("Combustível"), QStringLiteral("tabCombustivel"));
    // Up to 9 digits.
    doSomenteDigitos(
        doTexto(g, QStringLiteral("Cód. ANP"), QStringLiteral("edtAnp"), TB_PRODUTO::ANP, 9, 0, 0));
    doTexto(g, QStringLiteral("Descrição do Produto conforme ANP"), QStringLiteral("edtDescricaoAnp"),
            TB_PRODUTO::DESCRICAO_ANP, 100, 0, 1, 3, TCaixaTexto::Maiusculas);
    doNumero(g, QStringLiteral("VL. Partida ICMS"), QStringLiteral("edtValorPartida"),
             TB_PRODUTO::VALOR_PARTIDA, 2, 1, 0);
    // Four decimals, unlike the other rates.
    doNumero(g, QStringLiteral("% admICMSMonoRet"), QStringLiteral("edtAliquotaAdRem"),
             TB_PRODUTO::ALIQUOTA_ADREM_ICMS_RET, 4, 1, 1);
    QGridLayout* glp = doGrupo(g, QStringLiteral("% GLP"), QStringLiteral("grpGlp"), 4, 0, 4);
    doNumero(glp, QStringLiteral("% GLP"), QStringLiteral("edtPorcentagemGlp"), TB_PRODUTO::PORCENTAGEM_GLP,
             2, 0, 0);
    doNumero(glp, QStringLiteral("% GLGNn"), QStringLiteral("edtPorcentagemGnn"), TB_PRODUTO::PORCENTAGEM_GNN,
             2, 0, 1);
    doNumero(glp, QStringLiteral("% GNi"), QStringLiteral("edtPorcentagemGni"), TB_PRODUTO::PORCENTAGEM_GNI,
             2, 0, 2);
    g->setRowStretch(5, 1);
}

void TfrmProdutoCadastro::doMontarInfo() {
    QGridLayout* g = doNovaAba(QStringLiteral("Info. Produto"), QStringLiteral("tabInfoProduto"));
    auto* memo = new QPlainTextEdit();
    memo->setObjectName(QStringLiteral("edtInfoProduto"));
    // Tab moves the focus instead of inserting a tab character.
    memo->setTabChangesFocus(true);
    TVinculoRegistro::TOpcoes opcoes;
    opcoes.Caixa = TCaixaTexto::Maiusculas;
    // Bound with TCaixaTexto::Maiusculas, like the other upper-case fields.
    Vinculo().doVincular(memo, nomeCampo(TB_PRODUTO::INFO_PRODUTO), opcoes);
    g->addWidget(memo, 0, 0);
}

void TfrmProdutoCadastro::doMontarValidacoes() {
    // The manufacturer CNPJ is required only when the scale is "NAO"; with NENHUM, SIM or no
    // choice it may stay empty.
    doAdicionarValidacao(
        [this] { return cmbEscala->currentText() == QLatin1String("NAO") && doVazio(edtCnpjFabricante); },
        QStringLiteral("Informe o CNPJ do FABRICANTE"));
    // Refuses any trimmed text that TServiceProduto::IsGtinValido does not accept.
    doAdicionarValidacao([this] { return !TServiceProduto::IsGtinValido(edtGtin->text().trimmed()); },
                         QStringLiteral("Informe o GTIN do Produto"));
    doAdicionarValidacao([this] { return doVazio(edtDescricao); },
                         QStringLiteral("Informe a DESCRIÇÃO do Produto"));
    doAdicionarValidacao([this] { return doVazio(edtNcm); }, QStringLiteral("Informe o NCM do Produto"));
    // Only 2 or 8 characters pass: "84" and "84713012" pass, "8471" does not. An empty NCM fails
    // both this check and the one above.
    doAdicionarValidacao(
        [this] {
            const qsizetype tamanho = edtNcm->text().trimmed().size();
            return tamanho != 2 && tamanho != 8;
        },
        QStringLiteral("NCM deve conter 2 ou 8 dígitos"));
    // CEST is optional: empty passes, otherwise it must be exactly 7 digits.
    doAdicionarValidacao([this] { return !doVazio(edtCest) && edtCest->text().trimmed().size() != 7; },
                         QStringLiteral("CEST deve conter 7 dígitos"));
    // The spin box minimum is 0, so a zero quantity is refused; the value must be above 0.
    doAdicionarValidacao([this] { return !(edtQuantidadeTributavel->value() > 0); },
                         QStringLiteral("Informe a QUANTIDADE TRIBUTÁVEL do Produto"));
    // An index of -1 is the state doPreencher leaves, so either the row's code or the user must
    // have chosen an item.
    doAdicionarValidacao([this] { return cmbOrigem->currentIndex() < 0; },
                         QStringLiteral("Informe a ORIGEM do Produto"));
    doAdicionarValidacao([this] { return cmbCst->currentIndex() < 0; },
                         QStringLiteral("Informe o CST/CSOSN do Produto"));
    // The issuer list always holds the current issuer; without it a new
    // product would belong to no one.
    doAdicionarValidacao(
        [this] {
            // Only a new row needs an issuer. Editing an existing product keeps its issuer,
            // because the list is not written then.
            return Registro().Estado() == TEstadoRecordSet::Insercao &&
                   cmbEmpresaEmissora->currentIndex() < 0;
        },
        QStringLiteral("Informe a EMPRESA EMISSORA do Produto"));
}

void TfrmProdutoCadastro::showEvent(QShowEvent* aEvento) {
    // The lists are built once; later shows keep them and their choices.
    if (!fAberto) {
        fAberto = true;
        // The first show opens on the ICMS tab.
        pgcProduto->setCurrentIndex(0);
        doCarregarListas();
        doSelecionarModalidades();
    }
    // The base shows the row's values next, which positions the lists on its codes.
    TfrmPadraoCadastro::showEvent(aEvento);
}

void TfrmProdutoCadastro::doCarregarListas() {
    try {
        // Loads the code tables into the record sets of fDados that the lists below read.
        TCodigosFiscais(fDados).doCarregaCodigosFiscais();
        doPreencher(cmbUnd, fDados.cdsUnidade, QStringLiteral("ID_UNIDADE"), QStringLiteral("ID_UNIDADE"));
        doPreencher(cmbUndTributavel, fDados.cdsUnidadeTributavel, QStringLiteral("ID_UNIDADE"),
                    QStringLiteral("ID_UNIDADE"));
        doPreencher(cmbOrigem, fDados.cdsOrigem, QStringLiteral("ID_ORIGEM"), QStringLiteral("ROTULO"));
        doPreencher(cmbCst, fDados.cdsCstCsosn, QStringLiteral("ID_CST"), QStringLiteral("ROTULO"));
        doPreencher(cmbCstPis, fDados.cdsPis, QStringLiteral("ID_CSTPIS"), QStringLiteral("ROTULO"));
        doPreencher(cmbCstCofins, fDados.cdsCofins, QStringLiteral("ID_CSTCOFINS"), QStringLiteral("ROTULO"));
        doPreencher(cmbCstIpi, fDados.cdsIpi, QStringLiteral("ID_CSTIPI"), QStringLiteral("ROTULO"));

        TRecordSet emissores;
        // The issuers are loaded from the data module's session into a local record set on the
        // first show.
        TServiceEmissor(fDados.Sessao()).doCarregarEmissores(emissores, QString());
        const QSignalBlocker bloqueio(cmbEmpresaEmissora);
        cmbEmpresaEmissora->clear();
        for (emissores.First(); !emissores.Eof(); emissores.Next()) {
            // LABEL is shown, and the integer ID_EMPRESA is the item data that doValoresCalculados
            // writes for a new row.
            cmbEmpresaEmissora->addItem(emissores.FieldByName(QStringLiteral("LABEL")).AsString(),
                                        emissores.FieldByName(nomeCampo(TB_EMPRESA::ID_EMPRESA)).AsInteger());
        }
        // findData gives -1 when the current issuer is missing, which leaves no choice, so the
        // insert validation then refuses the save.
        cmbEmpresaEmissora->setCurrentIndex(cmbEmpresaEmissora->findData(fDados.IdEmpresaEmissora()));
    } catch (const std::exception& e) {
        Dialogos()->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
    }
}

void TfrmProdutoCadastro::doSelecionarModalidades() {
    const auto selecionar = [this](QComboBox* aLista, QLatin1StringView aCampo, int aPadrao) {
        // A missing or null column falls back to aPadrao, and so does any stored number outside
        // the list. With four items, 2 selects the third and 7 gives the default.
        const TCampo* c = Registro().FindField(nomeCampo(aCampo));
        int indice = aPadrao;
        if (c != nullptr && !c->IsNulo()) {
            indice = static_cast<int>(c->AsInteger());
        }
        aLista->setCurrentIndex(indice >= 0 && indice < aLista->count() ? indice : aPadrao);
    };
    selecionar(cmbModalidadeIcms, TB_PRODUTO::MODALIDADE_ICMS, TServiceProduto::kModalidadeIcmsPadrao);
    selecionar(cmbModalidadeIcmsSt, TB_PRODUTO::MODALIDADE_ICMS_ST, TServiceProduto::kModalidadeIcmsStPadrao);
}

void TfrmProdutoCadastro::doValoresCalculados() {
    TRecordSet& registro = Registro();
    // A browsing row is put in edit so the fields below can be set.
    if (registro.Estado() == TEstadoRecordSet::Navegacao) {
        registro.Edit();
    }
    // Modalities are stored as list positions, -1 when nothing is chosen.
    registro.FieldByName(nomeCampo(TB_PRODUTO::MODALIDADE_ICMS))
        .DefinirValor(cmbModalidadeIcms->currentIndex());
    registro.FieldByName(nomeCampo(TB_PRODUTO::MODALIDADE_ICMS_ST))
        .DefinirValor(cmbModalidadeIcmsSt->currentIndex());
    // The issuer is written only for a new row; currentData is the ID_EMPRESA stored by
    // doCarregarListas.
    if (registro.Estado() == TEstadoRecordSet::Insercao) {
        registro.FieldByName(nomeCampo(TB_PRODUTO::ID_EMPRESA))
            .DefinirValor(cmbEmpresaEmissora->currentData());
    }
}
