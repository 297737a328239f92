/*
 * Builds the base consult screen and runs its searches, row actions and register dialog through
 * the overridable hooks. The screen is a title strip, a search box and a read-only grid over
 * cdsRegistro. A subclass describes its columns and row buttons in its constructor, and the first
 * one added fixes whether Editar/Excluir exist. Search runs doConsultar into cdsRegistro, marks
 * the key field and refreshes fModelo; each reset of fModelo re-applies column widths and the
 * empty-row span. INCLUIR and Editar put cdsRegistro into append or edit state, load the register
 * screen and run it modally; the result either reloads the list or cancels the row.
 */
#include "ui/FormularioPadraoConsulta.h"

#include "core/Erro.h"
#include "ui/FaixaTitulo.h"
#include "ui/FormularioPadraoCadastro.h"
#include "ui/GradeRecordSet.h"
#include "ui/VinculoRegistro.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

TfrmPadraoConsulta::TfrmPadraoConsulta(TDependenciasConsulta aDependencias, QWidget* aParent)
    : QWidget(aParent), fDep(std::move(aDependencias)) {
    // fModelo wraps cdsRegistro and must exist before doMontarTela, which gives it to the grid,
    // and before doConectarSinais, which connects to its modelReset.
    fModelo = std::make_unique<TModeloRecordSet>(cdsRegistro);
    doMontarTela();
    doConectarSinais();
}

// The grid lets go of the model before the model and cdsRegistro are destroyed.
TfrmPadraoConsulta::~TfrmPadraoConsulta() {
    grdRegistro->setModel(nullptr);
}

void TfrmPadraoConsulta::doMontarTela() {
    setObjectName(QStringLiteral("frmPadraoConsulta"));
    setAttribute(Qt::WA_StyledBackground, true);
    // The strip-button rules match through the object name pnlTitulo given below, so renaming the
    // strip drops their styling.
    setStyleSheet(QStringLiteral(
        "TfrmPadraoConsulta { background-color: #f4f6f8; }"
        " QWidget#pnlTitulo QPushButton { color: white; font-weight: bold; border: 1px solid white;"
        " padding: 4px 14px; min-height: 24px; background-color: transparent; }"
        " QWidget#pnlTitulo QPushButton:hover { background-color: #3d6594; }"
        " QLabel#lblPesquisar { font-weight: bold; }"
        " QLineEdit#edtPesquisa { min-height: 28px; font-size: 11pt; }"));

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(8);

    // The program's title strip, embedded in a page: no close picture (FECHAR
    // is a button of the strip) and nothing to drag.
    TFaixaTitulo::TOpcoes faixa;
    faixa.Nome = QStringLiteral("pnlTitulo");
    faixa.NomeFechar.clear();
    faixa.Altura = 48;
    faixa.TamanhoTitulo = 12;
    faixa.Arrastar = false;
    auto* pnlTitulo = new TFaixaTitulo(QStringLiteral("CADASTRO DE ..."), faixa, this);
    // fTopo is the strip's row layout; doAdicionarBotaoTopo later inserts into it relative to
    // btnAtualizar's position.
    fTopo = pnlTitulo->Linha();
    lblTitulo = pnlTitulo->Titulo();
    btnFechar = new QPushButton(QStringLiteral("FECHAR"), pnlTitulo);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    btnIncluir = new QPushButton(QStringLiteral("INCLUIR"), pnlTitulo);
    btnIncluir->setObjectName(QStringLiteral("btnIncluir"));
    btnAtualizar = new QPushButton(QStringLiteral("ATUALIZAR"), pnlTitulo);
    btnAtualizar->setObjectName(QStringLiteral("btnAtualizar"));
    // Appended in this order, so the row reads ATUALIZAR, INCLUIR, FECHAR from left to right.
    for (QPushButton* botao : {btnAtualizar, btnIncluir, btnFechar}) {
        botao->setCursor(Qt::PointingHandCursor);
        fTopo->addWidget(botao);
    }
    principal->addWidget(pnlTitulo);

    auto* pesquisa = new QVBoxLayout();
    pesquisa->setContentsMargins(14, 0, 14, 0);
    pesquisa->setSpacing(2);
    edtPesquisa = new QLineEdit(this);
    edtPesquisa->setObjectName(QStringLiteral("edtPesquisa"));
    edtPesquisa->setValidator(new TValidadorCaixa(TCaixaTexto::Maiusculas, edtPesquisa));
    auto* lblPesquisar = new QLabel(QStringLiteral("PESQUISAR"), this);
    lblPesquisar->setObjectName(QStringLiteral("lblPesquisar"));
    lblPesquisar->setBuddy(edtPesquisa);
    pesquisa->addWidget(lblPesquisar);
    pesquisa->addWidget(edtPesquisa);
    principal->addLayout(pesquisa);

    grdRegistro = new QTableView(this);
    grdRegistro->setObjectName(QStringLiteral("grdRegistro"));
    grdRegistro->setModel(fModelo.get());
    grdRegistro->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRegistro->setSelectionMode(QAbstractItemView::SingleSelection);
    grdRegistro->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRegistro->setAlternatingRowColors(true);
    grdRegistro->verticalHeader()->hide();
    grdRegistro->horizontalHeader()->setStretchLastSection(true);
    auto* grade = new QVBoxLayout();
    grade->setContentsMargins(14, 0, 14, 14);
    grade->addWidget(grdRegistro);
    // Stretch factor 1 gives the grid all spare height; the strip and the search box keep their
    // natural size.
    principal->addLayout(grade, 1);
}

void TfrmPadraoConsulta::doConectarSinais() {
    connect(btnIncluir, &QPushButton::clicked, this, &TfrmPadraoConsulta::sSpeedButton1Click);
    connect(btnAtualizar, &QPushButton::clicked, this, &TfrmPadraoConsulta::btnAtualizarClick);
    connect(btnFechar, &QPushButton::clicked, this, &TfrmPadraoConsulta::sSpeedButton3Click);
    // Every edit of the text reruns the full consult, so doConsultar is called once per keystroke.
    connect(edtPesquisa, &QLineEdit::textChanged, this, [this] { doPesquisar(); });
    // The clicked column decides the action in doCliqueGrade, through the button legend of that
    // column.
    connect(grdRegistro, &QTableView::clicked, this,
            [this](const QModelIndex& aIndice) { doCliqueGrade(aIndice.row(), aIndice.column()); });
    // Column widths and the empty-row span are set again after every reset of fModelo.
    connect(fModelo.get(), &QAbstractItemModel::modelReset, this, [this] { doAtualizarGrade(); });
}

void TfrmPadraoConsulta::DefinirTitulo(const QString& aTitulo) {
    lblTitulo->setText(aTitulo);
}

void TfrmPadraoConsulta::DefinirDicaPesquisa(const QString& aDica) {
    edtPesquisa->setPlaceholderText(aDica);
    edtPesquisa->setToolTip(aDica);
}

void TfrmPadraoConsulta::DefinirCampoChave(const QString& aCampo) {
    fCampoChave = aCampo;
}

// Buttons are added once, on the first column or row button. fSomenteLeitura is read only at that
// moment, so a later doSomenteLeitura leaves Editar/Excluir in the grid, and doCliqueGrade then
// ignores them.
void TfrmPadraoConsulta::doIniciarBotoes() {
    if (fBotoesIniciados) {
        return;
    }
    fBotoesIniciados = true;
    if (!fSomenteLeitura) {
        // Editar and Excluir take the first button columns, so buttons from doAdicionarBotaoLinha
        // follow them.
        fModelo->doAdicionarBotao(BotaoEditar);
        fModelo->doAdicionarBotao(BotaoExcluir);
    }
}

void TfrmPadraoConsulta::doSomenteLeitura() {
    fSomenteLeitura = true;
    btnIncluir->hide();
}

void TfrmPadraoConsulta::doAdicionarColuna(const TModeloRecordSet::TColuna& aColuna, int aLargura) {
    doIniciarBotoes();
    fModelo->doAdicionarColuna(aColuna);
    // fLarguras runs parallel to the data columns: entry i sizes grid column botoes + i in
    // doAtualizarGrade, and 0 keeps the view's width.
    fLarguras.push_back(aLargura);
}

void TfrmPadraoConsulta::doAdicionarBotaoLinha(const QString& aLegenda, TAcaoLinha aAcao) {
    doIniciarBotoes();
    fModelo->doAdicionarBotao(aLegenda);
    // doCliqueGrade runs the first entry whose legend matches, so a repeated legend only ever runs
    // its first action.
    fAcoes.emplace_back(aLegenda, std::move(aAcao));
}

QPushButton* TfrmPadraoConsulta::doAdicionarBotaoTopo(const QString& aLegenda, const QString& aNome) {
    // Each new button goes just left of ATUALIZAR. Adding A and then B gives A, B, ATUALIZAR,
    // because B is inserted at ATUALIZAR's shifted index.
    auto* botao = new QPushButton(aLegenda, btnAtualizar->parentWidget());
    botao->setObjectName(aNome);
    botao->setCursor(Qt::PointingHandCursor);
    fTopo->insertWidget(fTopo->indexOf(btnAtualizar), botao);
    return botao;
}

void TfrmPadraoConsulta::doAtualizarGrade() {
    // Button columns come first at 70 px. With 2 buttons and fLarguras {80, 0, 200}, columns 0 and
    // 1 get 70, column 2 gets 80, column 3 is untouched and column 4 gets 200.
    const int botoes = fModelo->QuantidadeBotoes();
    for (int i = 0; i < botoes; ++i) {
        grdRegistro->setColumnWidth(i, 70);
    }
    for (size_t i = 0; i < fLarguras.size(); ++i) {
        if (fLarguras[i] > 0) {
            grdRegistro->setColumnWidth(botoes + static_cast<int>(i), fLarguras[i]);
        }
    }
    doAjustarLinhaVazia(*grdRegistro, *fModelo);
}

void TfrmPadraoConsulta::doPesquisar() {
    try {
        // The term is the text as it stands, upper case because of the validator; doConsultar
        // refills cdsRegistro with it.
        doConsultar(edtPesquisa->text(), cdsRegistro);
        if (!fCampoChave.isEmpty()) {
            if (TCampo* chave = cdsRegistro.FindField(fCampoChave)) {
                // The mark is set after every consult, on the fields doConsultar left; a key name
                // with no matching field is skipped silently.
                chave->DefinirMarca(TMarcaEscrita::Chave);
            }
        }
    } catch (const std::exception& e) {
        // The model is refreshed on failure too, so the grid matches whatever cdsRegistro holds
        // before the dialog appears.
        fModelo->doAtualizar();
        fDep.dialogos->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
        return;
    }
    fModelo->doAtualizar();
}

void TfrmPadraoConsulta::showEvent(QShowEvent* aEvento) {
    QWidget::showEvent(aEvento);
    // Only shows the program asks for trigger a search; a spontaneous show from the window system
    // does not reconsult.
    if (!aEvento->spontaneous()) {
        doPesquisar();
    }
}

void TfrmPadraoConsulta::btnAtualizarClick() {
    doPesquisar();
}

void TfrmPadraoConsulta::sSpeedButton1Click() {
    try {
        doAbrirCadastro(true);
    } catch (const std::exception& e) {
        fDep.dialogos->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
    }
}

void TfrmPadraoConsulta::sSpeedButton3Click() {
    if (fDep.removerFormulario) {
        fDep.removerFormulario(NomeFormulario());
    } else {
        hide();
    }
}

void TfrmPadraoConsulta::doEditar(int aLinha) {
    // Grid rows are 0-based and MoverPara takes 1-based positions, so row 0 becomes MoverPara(1).
    // An empty set, where the grid shows only its notice row, or a failed move opens nothing.
    if (cdsRegistro.IsEmpty() || !cdsRegistro.MoverPara(aLinha + 1)) {
        return;
    }
    doAbrirCadastro(false);
}

void TfrmPadraoConsulta::doIncluirCopia(const TRecordSet& aOrigem) {
    // The flag stays true while doAbrirCadastro calls doCriarCadastro. It is cleared on both the
    // normal and the exception path, before the rethrow.
    fCopiando = true;
    try {
        // The lambda runs inside doAbrirCadastro after cdsRegistroNewRecord, so copied values
        // override the defaults; columns that aRegistro lacks by name are skipped.
        doAbrirCadastro(true, [&aOrigem](TRecordSet& aRegistro) {
            for (int i = 0; i < aOrigem.QuantidadeCampos(); ++i) {
                const TCampo& coluna = aOrigem.Campo(i);
                if (TCampo* destino = aRegistro.FindField(coluna.Nome())) {
                    destino->DefinirValor(coluna.Valor());
                }
            }
        });
    } catch (...) {
        fCopiando = false;
        throw;
    }
    fCopiando = false;
}

void TfrmPadraoConsulta::doAbrirCadastro(bool aNovo, const std::function<void(TRecordSet&)>& aPreencher) {
    // A nullptr from doCriarCadastro, as on read-only lists, makes INCLUIR and Editar do nothing.
    std::unique_ptr<TfrmPadraoCadastro> cadastro(doCriarCadastro());
    if (!cadastro) {
        return;
    }
    try {
        if (aNovo) {
            // Append comes first so that cdsRegistroNewRecord and aPreencher write on the new row.
            cdsRegistro.Append();
            cdsRegistroNewRecord();
            if (aPreencher) {
                aPreencher(cdsRegistro);
            }
        } else {
            cdsRegistro.Edit();
        }
        // The register screen loads its fields only once the row is in append or edit state.
        cadastro->Vinculo().doCarregar();
    } catch (...) {
        // A failure cancels any append or edit already begun, so cdsRegistro is back in navigation
        // before the error travels up; the list is not reloaded.
        if (cdsRegistro.Estado() != TEstadoRecordSet::Navegacao) {
            cdsRegistro.Cancel();
        }
        fModelo->doAtualizar();
        throw;
    }
    // The refresh comes before exec, so an appended row already shows in the grid while the dialog
    // is open.
    fModelo->doAtualizar();
    if (cadastro->exec() == QDialog::Accepted) {
        doPesquisar();
    } else if (cdsRegistro.Estado() != TEstadoRecordSet::Navegacao) {
        cdsRegistro.Cancel();
        fModelo->doAtualizar();
    } else {
        // A save that failed after the row was posted: the list shows the
        // database again.
        doPesquisar();
    }
}

void TfrmPadraoConsulta::doExcluir(int aLinha) {
    // Same 1-based mapping as doEditar.
    if (cdsRegistro.IsEmpty() || !cdsRegistro.MoverPara(aLinha + 1)) {
        return;
    }
    if (fDep.dialogos->doExibeConfirmationDanger(QStringLiteral("CONFIRMAÇÃO"),
                                                 QStringLiteral("Deseja Excluir esse Registro ?")) !=
        TRespostaDialogo::Sim) {
        return;
    }
    // The service delete runs with the row current. If it throws, Delete and the refresh are
    // skipped and the row stays in the list.
    doExcluirRegistro(cdsRegistro);
    // The row is removed locally without a new consult.
    cdsRegistro.Delete();
    fModelo->doAtualizar();
}

void TfrmPadraoConsulta::doCliqueGrade(int aLinha, int aColuna) {
    // An empty model shows only its notice row, and clicks on it do nothing.
    if (fModelo->IsVazio()) {
        return;
    }
    // Data columns carry no legend, so clicks on them stop here.
    const QString legenda = fModelo->LegendaBotao(aColuna);
    if (legenda.isEmpty()) {
        return;
    }
    // An error escaping a click would cross the event loop: every row action
    // ends here with the "ERRO" dialog.
    try {
        if (legenda == BotaoEditar && !fSomenteLeitura) {
            doEditar(aLinha);
        } else if (legenda == BotaoExcluir && !fSomenteLeitura) {
            doExcluir(aLinha);
        } else {
            for (const auto& [nome, acao] : fAcoes) {
                if (nome == legenda) {
                    // The row is made current so the action can read it; the move's result is not
                    // checked.
                    cdsRegistro.MoverPara(aLinha + 1);
                    acao(aLinha);
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        fDep.dialogos->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
    }
}
