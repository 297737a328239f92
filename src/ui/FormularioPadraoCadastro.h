#pragma once

#include "ui/Dialogos.h"
#include "data/RecordSet.h"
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
// the draggable title strip pnlTopo (title lblTitulo, close picture imgFechar
// = reject, discarding the edit), a content area and the button "GRAVAR"
// (btnGravar).
//
// A register screen is mostly a description, written in its constructor:
//   DefinirTitulo("CFOP");
//   DefinirGravacao({TB_CFOP::Tabela, TB_CFOP::CFOP, TChaveNova::Digitada});
//   auto* edt = doAdicionarTexto("CFOP", "edtCfop", TB_CFOP::CFOP, {});
//   doAdicionarValidacao([edt] { return edt->text().isEmpty(); }, "Informe o CFOP !");
// Editors are laid out on a grid (row, column, span) and bound to the fields
// of the current row of the consult screen's record set (dts), which the
// consult screen passes in: the row is appended or in edit state while the
// screen is open.
//
// GRAVAR (sSpeedButton1Click), inside one error guard ("ERRO" dialog, the
// screen stays open with the input intact):
//   1. the validations in the order they were added (or doValidar), the first
//      failing one raises its message;
//   2. doValoresCalculados (values computed at save time);
//   3. new row: INSERT from the row (key stored when typed, highest + 1 where
//      the table numbers its rows, unwritten when the database assigns it);
//      otherwise an UPDATE of the changed columns keyed by the key column
//      (fields in SempreGravar always written);
//   4. the statement through a fresh query object (or the executor set in
//      DefinirExecutor); no statement at all when nothing changed;
//   5. accept (OK).
class TfrmPadraoCadastro : public QDialog {
    Q_OBJECT
public:
    enum class TChaveNova {
        Banco,       // left to the database: the key column is not written
        Digitada,    // typed by the operator: written as it is
        MaiorMaisUm, // highest key of the table + 1
    };

    struct TGravacao {
        TGravacao() = default;
        TGravacao(QString aTabela, QString aCampoChave, TChaveNova aChaveNova, QStringList aSempreGravar = {})
            : Tabela(std::move(aTabela)), CampoChave(std::move(aCampoChave)), ChaveNova(aChaveNova),
              SempreGravar(std::move(aSempreGravar)) {}

        QString Tabela;
        QString CampoChave;
        TChaveNova ChaveNova = TChaveNova::MaiorMaisUm;
        // Written by every UPDATE, changed or not (long texts, for instance).
        QStringList SempreGravar;
    };

    // Runs one statement with its parameters.
    using TExecutor = std::function<void(const QString& aSql, const TListaParametros& aParametros)>;

    TfrmPadraoCadastro(TRecordSet& aRegistro, std::shared_ptr<iDialogos> aDialogos,
                       QWidget* aParent = nullptr);

    void DefinirTitulo(const QString& aTitulo);
    void DefinirGravacao(const TGravacao& aGravacao);
    void DefinirExecutor(TExecutor aExecutor);

    // Editors placed on the content grid at (aLinha, aColuna) with their caption
    // above, spanning aColunas columns, bound to aCampo.
    QLineEdit* doAdicionarTexto(const QString& aRotulo, const QString& aNome, const QString& aCampo,
                                int aLinha, int aColuna, int aColunas = 1, bool aMaiusculas = true);
    QPlainTextEdit* doAdicionarMemo(const QString& aRotulo, const QString& aNome, const QString& aCampo,
                                    int aLinha, int aColuna, int aColunas = 1, bool aMaiusculas = true);
    QCheckBox* doAdicionarMarca(const QString& aRotulo, const QString& aNome, const QString& aCampo,
                                int aLinha, int aColuna, int aColunas = 1);
    // A group box of radio buttons, one value per caption (aNomes: objectNames).
    std::vector<QAbstractButton*> doAdicionarOpcoes(const QString& aRotulo, const QStringList& aLegendas,
                                                    const QStringList& aNomes, const QStringList& aValores,
                                                    const QString& aCampo, int aLinha, int aColuna,
                                                    int aColunas = 1);
    // Any other editor or widget.
    void doAdicionarWidget(QWidget* aWidget, int aLinha, int aColuna, int aColunas = 1);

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
    // Statements executed by the last GRAVAR (0 when nothing changed).
    int QuantidadeInstrucoes() const { return fInstrucoes; }

    void sSpeedButton1Click(); // GRAVAR
    void imgFecharClick();

protected:
    virtual void doValidar();
    virtual void doValoresCalculados() {}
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
    void doGravar();
    void doExecutar(const QString& aSql, const TListaParametros& aParametros);
    QLabel* doRotulo(const QString& aTexto, QWidget* aCampo);

    TRecordSet& fRegistro;
    QList<QLineEdit*> fEditoresChave;
    std::shared_ptr<iDialogos> fDialogos;
    TVinculoRegistro* fVinculo = nullptr;
    TGravacao fGravacao;
    TExecutor fExecutor;
    std::vector<TValidacao> fValidacoes;
    QWidget* fConteudo = nullptr;
    QGridLayout* fGrade = nullptr;
    int fInstrucoes = 0;
    bool fCentralizado = false;
};
