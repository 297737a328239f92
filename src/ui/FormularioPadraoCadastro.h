#pragma once

#include "data/RecordSet.h"
#include "ui/Dialogos.h"
#include "ui/GravacaoCadastro.h"
#include "ui/VinculoRegistro.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// Base register screen: a borderless modal dialog centred on the screen with
// the draggable title strip pnlTopo (TFaixaTitulo: title lblTitulo, close
// picture imgFechar = reject, discarding the edit), a content area and the
// button "GRAVAR" (btnGravar).
//
// A register screen is mostly a description, written in its constructor:
//   DefinirTitulo("CFOP");
//   auto* edt = doAdicionarTexto("CFOP", "edtCfop", TB_CFOP::CFOP, {});
//   doAdicionarValidacao([edt] { return edt->text().isEmpty(); }, "Informe o CFOP !");
// Editors are laid out on a grid (row, column, span) and bound to the fields
// of the current row of the consult screen's record set (dts), which the
// consult screen passes in: the row is appended or in edit state while the
// screen is open. The row is stored by the save it is given (the register's
// service): the screen builds no SQL.
//
// GRAVAR (sSpeedButton1Click), inside one error guard ("ERRO" dialog, the
// screen stays open with the input intact):
//   1. the validations in the order they were added (or doValidar), the first
//      failing one raises its message;
//   2. doValoresCalculados (values computed at save time);
//   3. the save (iGravacaoCadastro::doGravar): a new row inserted, an edited
//      one updated with its changes, nothing at all when nothing changed;
//   4. accept (OK), then doRegistroGravado when the row was written.
class TfrmPadraoCadastro : public QDialog {
    Q_OBJECT
public:
    TfrmPadraoCadastro(TRecordSet& aRegistro, std::shared_ptr<iDialogos> aDialogos,
                       iGravacaoCadastroPtr aGravacao, QWidget* aParent = nullptr);

    void DefinirTitulo(const QString& aTitulo);
    // The save, for screens that build it after the base (it needs their editors).
    void DefinirGravacao(iGravacaoCadastroPtr aGravacao) { fGravacao = std::move(aGravacao); }

    // Editors placed on the content grid at (aLinha, aColuna) with their caption
    // above, spanning aColunas columns, bound to aCampo; typed letters in aCaixa.
    QLineEdit* doAdicionarTexto(const QString& aRotulo, const QString& aNome, const QString& aCampo,
                                int aLinha, int aColuna, int aColunas = 1,
                                TCaixaTexto aCaixa = TCaixaTexto::Maiusculas);
    QPlainTextEdit* doAdicionarMemo(const QString& aRotulo, const QString& aNome, const QString& aCampo,
                                    int aLinha, int aColuna, int aColunas = 1,
                                    TCaixaTexto aCaixa = TCaixaTexto::Maiusculas);
    QCheckBox* doAdicionarMarca(const QString& aRotulo, const QString& aNome, const QString& aCampo,
                                int aLinha, int aColuna, int aColunas = 1);
    // A group box of radio buttons, one value per caption (aNomes: objectNames).
    std::vector<QAbstractButton*> doAdicionarOpcoes(const QString& aRotulo, const QStringList& aLegendas,
                                                    const QStringList& aNomes, const QStringList& aValores,
                                                    const QString& aCampo, int aLinha, int aColuna,
                                                    int aColunas = 1);
    // Any other editor or widget.
    void doAdicionarWidget(QWidget* aWidget, int aLinha, int aColuna, int aColunas = 1);

    // A line edit bound to aCampo, not placed yet (see doPosicionar and
    // doAdicionarTextoComBotao).
    QLineEdit* doNovoEditor(const QString& aNome, const QString& aCampo,
                            TCaixaTexto aCaixa = TCaixaTexto::Maiusculas);
    // aControle on a grid (the content grid when aGrade is nullptr) at
    // (aLinha, aColuna), two grid rows per line, with the caption aRotulo
    // above it naming aCampo (the editor the caption's shortcut focuses).
    void doPosicionar(const QString& aRotulo, QWidget* aCampo, QWidget* aControle, int aLinha, int aColuna,
                      int aColunas = 1, QGridLayout* aGrade = nullptr);
    // aEditor with a small tool button ("...", objectName aNomeBotao) at its
    // right, placed as doPosicionar does; returns the button, which does
    // what its owner connects it to.
    QToolButton* doAdicionarTextoComBotao(const QString& aRotulo, QLineEdit* aEditor,
                                          const QString& aNomeBotao, int aLinha, int aColuna,
                                          int aColunas = 1, QGridLayout* aGrade = nullptr);

    // An editor of a typed key: read-only when the screen edits an existing row
    // (the key only identifies the row in the UPDATE, so a change would be lost).
    void doMarcarEditorChave(QLineEdit* aEditor);

    // A check run by GRAVAR: aFalha true raises aMensagem.
    void doAdicionarValidacao(std::function<bool()> aFalha, const QString& aMensagem);

    // The content area and its grid, for screens that lay out more.
    QWidget* Conteudo() const { return fConteudo; }
    QGridLayout* Grade() const { return fGrade; }
    TVinculoRegistro& Vinculo() { return *fVinculo; }
    TRecordSet& Registro() { return fRegistro; }
    const std::shared_ptr<iDialogos>& Dialogos() const { return fDialogos; }
    // Statements the last GRAVAR ran: 1 when it wrote the row, 0 when nothing changed.
    int QuantidadeInstrucoes() const { return fInstrucoes; }

    void sSpeedButton1Click(); // GRAVAR
    void imgFecharClick();

protected:
    virtual void doValidar();
    virtual void doValoresCalculados() {}
    // After GRAVAR wrote the row and the screen was accepted.
    virtual void doRegistroGravado() {}
    void showEvent(QShowEvent* aEvento) override;

    QWidget* pnlTopo = nullptr;
    QLabel* lblTitulo = nullptr;
    QToolButton* imgFechar = nullptr;
    QPushButton* btnGravar = nullptr;

private:
    struct TValidacao {
        std::function<bool()> Falha;
        QString Mensagem;
    };

    void doMontarTela();
    // The steps of GRAVAR up to accept; true when the row was written.
    bool doGravar();

    TRecordSet& fRegistro;
    QList<QLineEdit*> fEditoresChave;
    std::shared_ptr<iDialogos> fDialogos;
    iGravacaoCadastroPtr fGravacao;
    TVinculoRegistro* fVinculo = nullptr;
    std::vector<TValidacao> fValidacoes;
    QWidget* fConteudo = nullptr;
    QGridLayout* fGrade = nullptr;
    int fInstrucoes = 0;
    bool fCentralizado = false;
};
