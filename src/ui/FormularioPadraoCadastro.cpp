/*
 * Builds the base register dialog and runs its save. The constructor creates the binding to the
 * record set, then the frame: title strip, content grid and the GRAVAR footer. Derived screens add
 * editors through the doAdicionar methods. Each logical line aLinha takes grid rows aLinha*2 for
 * the caption and aLinha*2+1 for the control, and the editors are bound through fVinculo. On first
 * show the key editors are locked when editing, the values are loaded and the dialog is sized and
 * centred. GRAVAR validates, computes, saves and accepts, and shows any std::exception in a danger
 * dialog.
 */
#include "ui/FormularioPadraoCadastro.h"

#include "core/Erro.h"
#include "ui/FaixaTitulo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

TfrmPadraoCadastro::TfrmPadraoCadastro(TRecordSet& aRegistro, std::shared_ptr<iDialogos> aDialogos,
                                       iGravacaoCadastroPtr aGravacao, QWidget* aParent)
    : QDialog(aParent), fRegistro(aRegistro), fDialogos(std::move(aDialogos)),
      fGravacao(std::move(aGravacao)) {
    // The binding is a child of the dialog. Its errors go through the injected dialog service, so
    // a test double receives them as well.
    fVinculo = new TVinculoRegistro(fRegistro, this);
    connect(fVinculo, &TVinculoRegistro::erroVinculo, this, [this](const QString& aMensagem) {
        fDialogos->doExibeDialogDanger(QStringLiteral("ERRO"), aMensagem);
    });
    doMontarTela();
}

void TfrmPadraoCadastro::doMontarTela() {
    setObjectName(QStringLiteral("frmPadraoCadastro"));
    // The window is frameless, so there is no system title bar; the TFaixaTitulo strip stands in
    // for it.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setMinimumWidth(520);
    setStyleSheet(QStringLiteral(
        "TfrmPadraoCadastro { background-color: #f4f6f8; border: 1px solid #2b4a6f; }"
        " QLineEdit { min-height: 26px; }"
        " QPushButton#btnGravar { min-height: 34px; padding: 0 28px; font-weight: bold; color: white;"
        " background-color: #10ac84; border: none; }"
        " QPushButton#btnGravar:hover { background-color: #0e9573; }"));

    auto* principal = new QVBoxLayout(this);
    // The one-pixel margins leave room for the 1px border drawn by the dialog's style sheet.
    principal->setContentsMargins(1, 1, 1, 1);
    principal->setSpacing(0);

    auto* faixa = new TFaixaTitulo(QStringLiteral("TÍTULO"), this);
    pnlTopo = faixa;
    lblTitulo = faixa->Titulo();
    // This is not null because the default strip options create the close button; the connect at
    // the end of this method uses it without a check.
    imgFechar = faixa->Fechar();
    principal->addWidget(pnlTopo);

    fConteudo = new QWidget(this);
    fConteudo->setObjectName(QStringLiteral("pnlConteudo"));
    fGrade = new QGridLayout(fConteudo);
    fGrade->setContentsMargins(20, 16, 20, 8);
    fGrade->setHorizontalSpacing(14);
    fGrade->setVerticalSpacing(4);
    principal->addWidget(fConteudo, 1);

    auto* rodape = new QHBoxLayout();
    rodape->setContentsMargins(20, 8, 20, 14);
    btnGravar = new QPushButton(QStringLiteral("GRAVAR"), this);
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    btnGravar->setCursor(Qt::PointingHandCursor);
    // With autoDefault off, the button never becomes the dialog's default, so Enter in an editor
    // is not routed to GRAVAR.
    btnGravar->setAutoDefault(false);
    rodape->addStretch();
    rodape->addWidget(btnGravar);
    principal->addLayout(rodape);

    connect(btnGravar, &QPushButton::clicked, this, &TfrmPadraoCadastro::sSpeedButton1Click);
    connect(imgFechar, &QToolButton::clicked, this, &TfrmPadraoCadastro::imgFecharClick);
}

void TfrmPadraoCadastro::DefinirTitulo(const QString& aTitulo) {
    setWindowTitle(aTitulo);
    lblTitulo->setText(aTitulo);
}

// Each logical line takes two grid rows. For example, aLinha 3 puts the caption on grid row 6 and
// the control on row 7, both spanning aColunas columns.
void TfrmPadraoCadastro::doPosicionar(const QString& aRotulo, QWidget* aCampo, QWidget* aControle, int aLinha,
                                      int aColuna, int aColunas, QGridLayout* aGrade) {
    QGridLayout* grade = aGrade != nullptr ? aGrade : fGrade;
    auto* rotulo = new QLabel(aRotulo);
    // The buddy is aCampo, not aControle, so the caption of an editor-plus-button composite still
    // focuses the editor itself.
    rotulo->setBuddy(aCampo);
    grade->addWidget(rotulo, aLinha * 2, aColuna, 1, aColunas);
    grade->addWidget(aControle, aLinha * 2 + 1, aColuna, 1, aColunas);
}

QLineEdit* TfrmPadraoCadastro::doNovoEditor(const QString& aNome, const QString& aCampo, TCaixaTexto aCaixa) {
    auto* editor = new QLineEdit(fConteudo);
    editor->setObjectName(aNome);
    TVinculoRegistro::TOpcoes opcoes;
    opcoes.Caixa = aCaixa;
    fVinculo->doVincular(editor, aCampo, opcoes);
    return editor;
}

QLineEdit* TfrmPadraoCadastro::doAdicionarTexto(const QString& aRotulo, const QString& aNome,
                                                const QString& aCampo, int aLinha, int aColuna, int aColunas,
                                                TCaixaTexto aCaixa) {
    QLineEdit* editor = doNovoEditor(aNome, aCampo, aCaixa);
    doPosicionar(aRotulo, editor, editor, aLinha, aColuna, aColunas);
    return editor;
}

QToolButton* TfrmPadraoCadastro::doAdicionarTextoComBotao(const QString& aRotulo, QLineEdit* aEditor,
                                                          const QString& aNomeBotao, int aLinha, int aColuna,
                                                          int aColunas, QGridLayout* aGrade) {
    // Adding aEditor to this row reparents it into the composite. The composite, not the editor,
    // is what goes on the grid.
    auto* conjunto = new QWidget(fConteudo);
    auto* linha = new QHBoxLayout(conjunto);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(2);
    auto* botao = new QToolButton(conjunto);
    botao->setObjectName(aNomeBotao);
    botao->setText(QStringLiteral("..."));
    linha->addWidget(aEditor, 1);
    linha->addWidget(botao);
    doPosicionar(aRotulo, aEditor, conjunto, aLinha, aColuna, aColunas, aGrade);
    return botao;
}

QPlainTextEdit* TfrmPadraoCadastro::doAdicionarMemo(const QString& aRotulo, const QString& aNome,
                                                    const QString& aCampo, int aLinha, int aColuna,
                                                    int aColunas, TCaixaTexto aCaixa) {
    auto* editor = new QPlainTextEdit(fConteudo);
    editor->setObjectName(aNome);
    editor->setMinimumHeight(120);
    // Tab moves focus to the next control instead of inserting a tab character, so keyboard
    // navigation through the form keeps working.
    editor->setTabChangesFocus(true);
    doPosicionar(aRotulo, editor, editor, aLinha, aColuna, aColunas);
    TVinculoRegistro::TOpcoes opcoes;
    opcoes.Caixa = aCaixa;
    fVinculo->doVincular(editor, aCampo, opcoes);
    return editor;
}

QCheckBox* TfrmPadraoCadastro::doAdicionarMarca(const QString& aRotulo, const QString& aNome,
                                                const QString& aCampo, int aLinha, int aColuna,
                                                int aColunas) {
    auto* editor = new QCheckBox(aRotulo, fConteudo);
    editor->setObjectName(aNome);
    // There is no caption row: the check box carries its own text and takes only the control row
    // aLinha*2+1.
    fGrade->addWidget(editor, aLinha * 2 + 1, aColuna, 1, aColunas);
    fVinculo->doVincular(editor, aCampo);
    return editor;
}

std::vector<QAbstractButton*>
TfrmPadraoCadastro::doAdicionarOpcoes(const QString& aRotulo, const QStringList& aLegendas,
                                      const QStringList& aNomes, const QStringList& aValores,
                                      const QString& aCampo, int aLinha, int aColuna, int aColunas) {
    auto* grupo = new QGroupBox(aRotulo, fConteudo);
    auto* layout = new QHBoxLayout(grupo);
    auto* exclusivos = new QButtonGroup(grupo);
    std::vector<QAbstractButton*> botoes;
    for (qsizetype i = 0; i < aLegendas.size(); ++i) {
        auto* botao = new QRadioButton(aLegendas.at(i), grupo);
        // aNomes.value(i) gives an empty name when aNomes is shorter than aLegendas, instead of
        // failing.
        botao->setObjectName(aNomes.value(i));
        exclusivos->addButton(botao);
        layout->addWidget(botao);
        botoes.push_back(botao);
    }
    // The group spans both grid rows of its line, because its own title takes the place of a
    // separate caption.
    fGrade->addWidget(grupo, aLinha * 2, aColuna, 2, aColunas);
    fVinculo->doVincularOpcoes(botoes, aValores, aCampo);
    return botoes;
}

void TfrmPadraoCadastro::doAdicionarWidget(QWidget* aWidget, int aLinha, int aColuna, int aColunas) {
    // The widget is reparented into the content area and given both rows of the line. It is not
    // bound, so any binding is left to the caller.
    aWidget->setParent(fConteudo);
    fGrade->addWidget(aWidget, aLinha * 2, aColuna, 2, aColunas);
}

void TfrmPadraoCadastro::doAdicionarValidacao(std::function<bool()> aFalha, const QString& aMensagem) {
    // Checks are kept in insertion order, which is the order doValidar runs them in.
    fValidacoes.push_back({std::move(aFalha), aMensagem});
}

// The first failing check throws, so the checks after it are never evaluated.
void TfrmPadraoCadastro::doValidar() {
    for (const TValidacao& validacao : fValidacoes) {
        if (validacao.Falha()) {
            throw EKardoException(validacao.Mensagem);
        }
    }
}

// Any std::exception from validation, the computed values or the save is shown, and the dialog
// stays open, because accept runs only after the save has returned.
void TfrmPadraoCadastro::sSpeedButton1Click() {
    bool gravou = false;
    try {
        gravou = doGravar();
    } catch (const std::exception& e) {
        fDialogos->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
        return;
    }
    // The row is in the database: whatever follows must not make the
    // operator save it again.
    if (gravou) {
        doRegistroGravado();
    }
}

void TfrmPadraoCadastro::imgFecharClick() {
    reject();
}

bool TfrmPadraoCadastro::doGravar() {
    // The count is reset first, so an attempt that throws leaves it at 0.
    fInstrucoes = 0;
    doValidar();
    doValoresCalculados();
    // This check runs after validation, so invalid input is reported before a missing save.
    if (!fGravacao) {
        throw EKardoException(QStringLiteral("Cadastro %1 sem gravação definida.").arg(objectName()));
    }
    const bool gravou = fGravacao->doGravar(fRegistro);
    fInstrucoes = gravou ? 1 : 0;
    // The dialog accepts even when nothing changed and gravou is false; only doRegistroGravado is
    // skipped in that case.
    accept();
    return gravou;
}

void TfrmPadraoCadastro::doMarcarEditorChave(QLineEdit* aEditor) {
    fEditoresChave << aEditor;
}

void TfrmPadraoCadastro::showEvent(QShowEvent* aEvento) {
    // fCentralizado makes this setup run on the first show only, so showing the dialog again
    // neither reloads the values nor moves it.
    if (!fCentralizado) {
        fCentralizado = true;
        // The row is put in its state (new or edited) after the screen is created.
        for (QLineEdit* editor : std::as_const(fEditoresChave)) {
            editor->setReadOnly(fRegistro.Estado() == TEstadoRecordSet::Edicao);
        }
        fVinculo->doCarregar();
        // Activating the layout first makes totalMinimumSize include everything the derived screen
        // added. The size used is the largest of that, sizeHint and the 520-pixel minimum width.
        layout()->activate();
        resize(layout()->totalMinimumSize().expandedTo(sizeHint()).expandedTo(minimumSize()));
        if (const QScreen* tela = QGuiApplication::primaryScreen()) {
            const QRect area = tela->availableGeometry();
            // The dialog is centred on the primary screen's work area. For example, an area centre
            // of (960,520) and a 600x400 dialog, whose rect centre is (299,199), move the top-left
            // corner to (661,321).
            move(area.center() - rect().center());
        }
    }
    QDialog::showEvent(aEvento);
}
