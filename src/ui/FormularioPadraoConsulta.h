#pragma once

#include "data/RecordSet.h"
#include "models/ModeloRecordSet.h"
#include "ui/Dialogos.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QHBoxLayout;
class QPushButton;
class QTableView;
class TfrmPadraoCadastro;

// What a consult screen needs from the program.
struct TDependenciasConsulta {
    std::shared_ptr<iDialogos> dialogos;
    // Asks the main window to close the page holding the screen named
    // aForm (TfrmPrincipal::doRemoveFormulario). Empty: FECHAR only hides it.
    std::function<void(const QString& aForm)> removerFormulario;
};

// Base consult screen, embedded in a page of the main window: the caption
// strip (lblTitulo, btnFechar "FECHAR", btnIncluir "INCLUIR", btnAtualizar
// "ATUALIZAR"), "PESQUISAR" with edtPesquisa (upper case as typed) and the
// grid grdRegistro over cdsRegistro with the row buttons "Editar" and
// "Excluir" first.
//
// A consult screen is a description written in its constructor:
//   DefinirTitulo("CADASTRO - CFOP");
//   DefinirDicaPesquisa("DIGITE O CFOP OU DESCRIÇÃO");
//   DefinirCampoChave(TB_CFOP::CFOP);
//   doAdicionarColuna({TB_CFOP::CFOP, "CFOP"});
// plus the overrides: doConsultar (the service's consult), doExcluirRegistro
// (the service's delete with the current row's key), doCriarCadastro (the
// register screen over cdsRegistro; nullptr for read-only lists) and
// cdsRegistroNewRecord (defaults of a new row).
//
// Search (doPesquisar) on show, on every change of the text and by
// ATUALIZAR; its errors show the "ERRO" danger dialog. INCLUIR/Editar open the
// register screen modally over an appended/edited row: OK reloads the list,
// anything else cancels the row. Excluir asks "CONFIRMAÇÃO" once, calls the
// delete and removes the row without reloading; a delete error is not caught
// here (it reaches the caller, the application's handler for unhandled errors).
class TfrmPadraoConsulta : public QWidget {
    Q_OBJECT
public:
    // Row button of a row (0-based).
    using TAcaoLinha = std::function<void(int aLinha)>;

    static inline const QString BotaoEditar = QStringLiteral("Editar");
    static inline const QString BotaoExcluir = QStringLiteral("Excluir");

    explicit TfrmPadraoConsulta(TDependenciasConsulta aDependencias, QWidget* aParent = nullptr);
    ~TfrmPadraoConsulta() override;

    void doPesquisar();

    void sSpeedButton1Click(); // INCLUIR
    void btnAtualizarClick();
    void sSpeedButton3Click(); // FECHAR
    void doEditar(int aLinha);
    void doExcluir(int aLinha);

    TRecordSet cdsRegistro;
    TModeloRecordSet& Modelo() { return *fModelo; }
    QTableView* Grade() const { return grdRegistro; }
    // The component name the main window gives the screen (objectName, set
    // by the main window; the class's own default until then).
    QString NomeFormulario() const { return objectName(); }

protected:
    void DefinirTitulo(const QString& aTitulo);
    void DefinirDicaPesquisa(const QString& aDica);
    void DefinirCampoChave(const QString& aCampo);
    void doAdicionarColuna(const TModeloRecordSet::TColuna& aColuna, int aLargura = 0);
    // Extra row button after "Editar"/"Excluir".
    void doAdicionarBotaoLinha(const QString& aLegenda, TAcaoLinha aAcao);
    // As INCLUIR, with the appended row then given, after the defaults of
    // cdsRegistroNewRecord, every column of aOrigem's current row that it has
    // by name ("Duplicar"). doCriarCadastro sees IsCopiando() true meanwhile.
    void doIncluirCopia(const TRecordSet& aOrigem);
    bool IsCopiando() const { return fCopiando; }
    // For read-only lists: no "Editar"/"Excluir" and no INCLUIR. Call before
    // adding columns.
    void doSomenteLeitura();
    // Extra button in the caption strip (left of ATUALIZAR).
    QPushButton* doAdicionarBotaoTopo(const QString& aLegenda, const QString& aNome);

    virtual void doConsultar(const QString& aTermo, TRecordSet& aCDS) = 0;
    virtual void doExcluirRegistro(TRecordSet& aCDS) = 0;
    virtual TfrmPadraoCadastro* doCriarCadastro() = 0;
    virtual void cdsRegistroNewRecord() {}

    const std::shared_ptr<iDialogos>& Dialogos() const { return fDep.dialogos; }
    void showEvent(QShowEvent* aEvento) override;

    QLabel* lblTitulo = nullptr;
    QPushButton* btnFechar = nullptr;
    QPushButton* btnIncluir = nullptr;
    QPushButton* btnAtualizar = nullptr;
    QLineEdit* edtPesquisa = nullptr;
    QTableView* grdRegistro = nullptr;

private:
    void doMontarTela();
    void doConectarSinais();
    void doAbrirCadastro(bool aNovo, const std::function<void(TRecordSet&)>& aPreencher = {});
    void doCliqueGrade(int aLinha, int aColuna);
    void doIniciarBotoes();
    void doAtualizarGrade();

    TDependenciasConsulta fDep;
    // Declared after cdsRegistro, so it goes first.
    std::unique_ptr<TModeloRecordSet> fModelo;
    QHBoxLayout* fTopo = nullptr;
    QString fCampoChave;
    bool fCopiando = false;
    std::vector<std::pair<QString, TAcaoLinha>> fAcoes;
    std::vector<int> fLarguras;
    bool fSomenteLeitura = false;
    bool fBotoesIniciados = false;
};
