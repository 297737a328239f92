#pragma once

#include "data/RecordSet.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QValidator>

#include <vector>

class QAbstractButton;
class QButtonGroup;
class QWidget;

// Letter case of a text editor: every typed letter turned into upper or
// lower case as it is typed, or kept as typed.
enum class TCaixaTexto { Livre, Maiusculas, Minusculas };

// The text in that case.
QString doAplicarCaixa(TCaixaTexto aCaixa, const QString& aTexto);

// Turns every typed letter of a line edit into the case given (search boxes,
// upper-case register fields, lower-case e-mail addresses).
class TValidadorCaixa final : public QValidator {
public:
    explicit TValidadorCaixa(TCaixaTexto aCaixa, QObject* aParent = nullptr)
        : QValidator(aParent), fCaixa(aCaixa) {}
    State validate(QString& aTexto, int& aPosicao) const override;

private:
    TCaixaTexto fCaixa;
};

// Links the editors of a register screen to fields of the current row of a
// record set:
// - an edit by the operator puts a browsing row in edit state (Edit) and
//   writes the field's value; an empty text writes null;
// - doCarregar shows the current row's values in every editor (the register
//   screen calls it when it opens; call it again after changing the row in code).
// Editors: QLineEdit, QPlainTextEdit (text), QComboBox (the item's data when
// set, otherwise its text), QCheckBox (aValorMarcado/aValorDesmarcado),
// QSpinBox, QDoubleSpinBox, QDateEdit, QDateTimeEdit (a null value is the
// editor's minimum date-time, shown empty; the minimum written back is null),
// and groups of radio buttons (one value per button, in the group's order).
class TVinculoRegistro final : public QObject {
    Q_OBJECT
public:
    struct TOpcoes {
        // Line edits and memos: the case typed letters get.
        TCaixaTexto Caixa = TCaixaTexto::Livre;
        // QCheckBox: values written for checked/unchecked.
        QVariant ValorMarcado = 1;
        QVariant ValorDesmarcado = 0;
    };

    explicit TVinculoRegistro(TRecordSet& aRecordSet, QObject* aParent = nullptr);

    // Raises when the field is missing or the editor's kind is not supported.
    void doVincular(QWidget* aEditor, const QString& aCampo);
    void doVincular(QWidget* aEditor, const QString& aCampo, const TOpcoes& aOpcoes);
    void doVincularOpcoes(const std::vector<QAbstractButton*>& aBotoes, const QStringList& aValores,
                          const QString& aCampo);

    void doCarregar();
    TRecordSet& RecordSet() { return fRecordSet; }

Q_SIGNALS:
    // An edited value the field refused (the message in Portuguese).
    void erroVinculo(const QString& aMensagem);

private:
    struct TLigacao {
        QPointer<QWidget> Editor;
        std::vector<QPointer<QAbstractButton>> Botoes;
        QStringList Valores;
        QString Campo;
        TOpcoes Opcoes;
    };

    void doConectar(const TLigacao& aLigacao);
    void doExibir(const TLigacao& aLigacao);
    void doGravar(const QString& aCampo, const QVariant& aValor);

    TRecordSet& fRecordSet;
    std::vector<TLigacao> fLigacoes;
    bool fCarregando = false;
};
