#include "ui/FormularioPadraoCadastro.h"

#include "ui/ArrasteJanela.h"

#include "data/DataModuleDados.h"
#include "data/DatasetFactory.h"
#include "core/Erro.h"
#include "data/HelperDataSet.h"
#include "data/ServiceGeral.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// The new row's values on a record set of its own, so that a failed INSERT
// leaves the consult screen's row appended and the next try inserts again.
void doCopiarLinhaNova(TRecordSet& aOrigem, TRecordSet& aDestino) {
    QList<TDefinicaoCampo> campos;
    for (int i = 0; i < aOrigem.QuantidadeCampos(); ++i) {
        const TCampo& c = aOrigem.Campo(i);
        campos.append({c.Nome(), c.Tipo(), c.Tamanho(), c.Escala()});
    }
    aDestino.DefinirEstrutura(campos);
    for (int i = 0; i < aOrigem.QuantidadeCampos(); ++i) {
        aDestino.Campo(i).DefinirMarca(aOrigem.Campo(i).Marca());
        aDestino.Campo(i).DefinirTag(aOrigem.Campo(i).Tag());
    }
    aDestino.Append();
    for (int i = 0; i < aOrigem.QuantidadeCampos(); ++i) {
        if (!aOrigem.Campo(i).IsNulo()) {
            aDestino.Campo(i).DefinirValor(aOrigem.Campo(i).Valor());
        }
    }
}

} // namespace

TfrmPadraoCadastro::TfrmPadraoCadastro(TRecordSet& aRegistro, std::shared_ptr<iDialogos> aDialogos,
                                       QWidget* aParent)
    : QDialog(aParent), fRegistro(aRegistro), fDialogos(std::move(aDialogos)) {
    fVinculo = new TVinculoRegistro(fRegistro, this);
    connect(fVinculo, &TVinculoRegistro::erroVinculo, this, [this](const QString& aMensagem) {
        fDialogos->doExibeDialogDanger(QStringLiteral("ERRO"), aMensagem);
    });
    doMontarTela();
}

void TfrmPadraoCadastro::doMontarTela() {
    setObjectName(QStringLiteral("frmPadraoCadastro"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setMinimumWidth(520);
    setStyleSheet(QStringLiteral(
        "TfrmPadraoCadastro { background-color: #f4f6f8; border: 1px solid #2b4a6f; }"
        " QWidget#pnlTopo { background-color: #2b4a6f; }"
        " QLabel#lblTitulo { color: white; font-weight: bold; font-size: 11pt; }"
        " QToolButton#imgFechar { border: none; color: white; font-weight: bold; font-size: 12pt;"
        " padding: 2px 8px; }"
        " QToolButton#imgFechar:hover { background-color: #c0392b; }"
        " QLineEdit { min-height: 26px; }"
        " QPushButton#btnGravar { min-height: 34px; padding: 0 28px; font-weight: bold; color: white;"
        " background-color: #10ac84; border: none; }"
        " QPushButton#btnGravar:hover { background-color: #0e9573; }"));

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(1, 1, 1, 1);
    principal->setSpacing(0);

    pnlTopo = new QWidget(this);
    pnlTopo->setObjectName(QStringLiteral("pnlTopo"));
    pnlTopo->setAttribute(Qt::WA_StyledBackground, true);
    pnlTopo->setFixedHeight(40);
    TArrasteJanela::Instalar(pnlTopo);
    auto* topo = new QHBoxLayout(pnlTopo);
    topo->setContentsMargins(14, 0, 8, 0);
    lblTitulo = new QLabel(QStringLiteral("TÍTULO"), pnlTopo);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    // Presses on the title reach the strip, which moves the window.
    lblTitulo->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    imgFechar = new QToolButton(pnlTopo);
    imgFechar->setObjectName(QStringLiteral("imgFechar"));
    imgFechar->setText(QStringLiteral("X"));
    imgFechar->setToolTip(QStringLiteral("Fechar"));
    imgFechar->setCursor(Qt::PointingHandCursor);
    topo->addWidget(lblTitulo);
    topo->addStretch();
    topo->addWidget(imgFechar);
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

void TfrmPadraoCadastro::DefinirGravacao(const TGravacao& aGravacao) {
    fGravacao = aGravacao;
}

void TfrmPadraoCadastro::DefinirExecutor(TExecutor aExecutor) {
    fExecutor = std::move(aExecutor);
}

QLabel* TfrmPadraoCadastro::doRotulo(const QString& aTexto, QWidget* aCampo) {
    auto* rotulo = new QLabel(aTexto, fConteudo);
    rotulo->setBuddy(aCampo);
    return rotulo;
}

QLineEdit* TfrmPadraoCadastro::doAdicionarTexto(const QString& aRotulo, const QString& aNome,
                                                const QString& aCampo, int aLinha, int aColuna, int aColunas,
                                                bool aMaiusculas) {
    auto* editor = new QLineEdit(fConteudo);
    editor->setObjectName(aNome);
    fGrade->addWidget(doRotulo(aRotulo, editor), aLinha * 2, aColuna, 1, aColunas);
    fGrade->addWidget(editor, aLinha * 2 + 1, aColuna, 1, aColunas);
    TVinculoRegistro::TOpcoes opcoes;
    opcoes.Maiusculas = aMaiusculas;
    fVinculo->doVincular(editor, aCampo, opcoes);
    return editor;
}

QPlainTextEdit* TfrmPadraoCadastro::doAdicionarMemo(const QString& aRotulo, const QString& aNome,
                                                    const QString& aCampo, int aLinha, int aColuna,
                                                    int aColunas, bool aMaiusculas) {
    auto* editor = new QPlainTextEdit(fConteudo);
    editor->setObjectName(aNome);
    editor->setMinimumHeight(120);
    editor->setTabChangesFocus(true);
    fGrade->addWidget(doRotulo(aRotulo, editor), aLinha * 2, aColuna, 1, aColunas);
    fGrade->addWidget(editor, aLinha * 2 + 1, aColuna, 1, aColunas);
    TVinculoRegistro::TOpcoes opcoes;
    opcoes.Maiusculas = aMaiusculas;
    fVinculo->doVincular(editor, aCampo, opcoes);
    return editor;
}

QCheckBox* TfrmPadraoCadastro::doAdicionarMarca(const QString& aRotulo, const QString& aNome,
                                                const QString& aCampo, int aLinha, int aColuna,
                                                int aColunas) {
    auto* editor = new QCheckBox(aRotulo, fConteudo);
    editor->setObjectName(aNome);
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
        botao->setObjectName(aNomes.value(i));
        exclusivos->addButton(botao);
        layout->addWidget(botao);
        botoes.push_back(botao);
    }
    fGrade->addWidget(grupo, aLinha * 2, aColuna, 2, aColunas);
    fVinculo->doVincularOpcoes(botoes, aValores, aCampo);
    return botoes;
}

void TfrmPadraoCadastro::doAdicionarWidget(QWidget* aWidget, int aLinha, int aColuna, int aColunas) {
    aWidget->setParent(fConteudo);
    fGrade->addWidget(aWidget, aLinha * 2, aColuna, 2, aColunas);
}

void TfrmPadraoCadastro::doAdicionarValidacao(std::function<bool()> aFalha, const QString& aMensagem) {
    fValidacoes.push_back({std::move(aFalha), aMensagem});
}

void TfrmPadraoCadastro::doValidar() {
    for (const TValidacao& validacao : fValidacoes) {
        if (validacao.Falha()) {
            throw EKardoException(validacao.Mensagem);
        }
    }
}

void TfrmPadraoCadastro::sSpeedButton1Click() {
    try {
        doGravar();
    } catch (const std::exception& e) {
        fDialogos->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
    }
}

void TfrmPadraoCadastro::imgFecharClick() {
    reject();
}

void TfrmPadraoCadastro::doGravar() {
    fInstrucoes = 0;
    doValidar();
    doValoresCalculados();

    QString sql;
    TListaParametros parametros;
    if (fRegistro.Estado() == TEstadoRecordSet::Insercao) {
        TRecordSet linha;
        doCopiarLinhaNova(fRegistro, linha);
        TCampo& chave = linha.FieldByName(fGravacao.CampoChave);
        switch (fGravacao.ChaveNova) {
        case TChaveNova::Banco:
            chave.DefinirMarca(TMarcaEscrita::Nenhuma);
            break;
        case TChaveNova::Digitada:
            chave.DefinirMarca(TMarcaEscrita::Armazenado);
            break;
        case TChaveNova::MaiorMaisUm:
            chave.DefinirMarca(TMarcaEscrita::Armazenado);
            chave.DefinirValor(
                TServiceGeral::doMaiorValorCampoInteiro(fGravacao.Tabela, fGravacao.CampoChave) + 1);
            break;
        }
        sql = THelperDataSet::doMontaSQLInsert(fGravacao.Tabela, linha);
        THelperDataSet::doMontaParametrosInsert(parametros, linha);
    } else if (!fRegistro.IsEmpty()) {
        for (const QString& campo : fGravacao.SempreGravar) {
            fRegistro.FieldByName(campo).DefinirTag(0);
        }
        sql = THelperDataSet::doMontaSQLUpdate(fGravacao.Tabela, fRegistro);
        // Columns always written go with a real change only: a save with
        // nothing changed runs no statement.
        if (!sql.isEmpty() && !fGravacao.SempreGravar.isEmpty()) {
            for (const QString& campo : fGravacao.SempreGravar) {
                fRegistro.FieldByName(campo).DefinirTag(1);
            }
            sql = THelperDataSet::doMontaSQLUpdate(fGravacao.Tabela, fRegistro);
        }
        THelperDataSet::doMontaParametrosUpdate(parametros, fRegistro);
    }
    if (!sql.isEmpty()) {
        doExecutar(sql, parametros);
        ++fInstrucoes;
    }
    accept();
}

void TfrmPadraoCadastro::doExecutar(const QString& aSql, const TListaParametros& aParametros) {
    if (fExecutor) {
        fExecutor(aSql, aParametros);
        return;
    }
    TFactoryDataset::New()->Connection(TdmDados::Atual().fConexao).Sql(aSql).SetParams(aParametros).ExecSQL();
}

void TfrmPadraoCadastro::doMarcarEditorChave(QLineEdit* aEditor) {
    fEditoresChave << aEditor;
}

void TfrmPadraoCadastro::showEvent(QShowEvent* aEvento) {
    if (!fCentralizado) {
        fCentralizado = true;
        // The row is put in its state (new or edited) after the screen is created.
        for (QLineEdit* editor : std::as_const(fEditoresChave)) {
            editor->setReadOnly(fRegistro.Estado() == TEstadoRecordSet::Edicao);
        }
        fVinculo->doCarregar();
        layout()->activate();
        resize(layout()->totalMinimumSize().expandedTo(sizeHint()).expandedTo(minimumSize()));
        if (const QScreen* tela = QGuiApplication::primaryScreen()) {
            const QRect area = tela->availableGeometry();
            move(area.center() - rect().center());
        }
    }
    QDialog::showEvent(aEvento);
}
