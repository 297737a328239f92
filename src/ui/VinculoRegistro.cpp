/*
 * Binds Qt editors and radio-button groups to named fields of a record set, in both directions.
 * Each doVincular checks the field and the editor kind, stores a TLigacao, connects the editor's
 * change signal to doGravar and shows the current value through doExibir. doGravar puts a browsing
 * row into edit state and writes the field. doExibir and doCarregar write to the editors while the
 * shared fCarregando flag is set, so the change signals those writes fire are not written back. A
 * value the field refuses comes back as the erroVinculo signal.
 */
#include "ui/VinculoRegistro.h"

#include "core/Erro.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextCursor>

#include <exception>

// Livre breaks out of the switch and returns the text as given. For example, Maiusculas turns
// "abc" into "ABC" and Minusculas turns it back.
QString doAplicarCaixa(TCaixaTexto aCaixa, const QString& aTexto) {
    switch (aCaixa) {
    case TCaixaTexto::Maiusculas:
        return aTexto.toUpper();
    case TCaixaTexto::Minusculas:
        return aTexto.toLower();
    case TCaixaTexto::Livre:
        break;
    }
    return aTexto;
}

// Never rejects input: it rewrites the text in place to its case and accepts it, so the line edit
// shows typed letters already converted. The cursor position is left as it was.
QValidator::State TValidadorCaixa::validate(QString& aTexto, int& /*aPosicao*/) const {
    aTexto = doAplicarCaixa(fCaixa, aTexto);
    return Acceptable;
}

TVinculoRegistro::TVinculoRegistro(TRecordSet& aRecordSet, QObject* aParent)
    : QObject(aParent), fRecordSet(aRecordSet) {}

void TVinculoRegistro::doVincular(QWidget* aEditor, const QString& aCampo) {
    doVincular(aEditor, aCampo, TOpcoes{});
}

namespace {
// A date-time editor (QDateEdit and QTimeEdit are date-time editors too).
bool IsDataHora(QWidget* aEditor) {
    // QDateEdit and QTimeEdit derive from QDateTimeEdit, so both are excluded to single out the
    // plain date-time editor.
    return qobject_cast<QDateTimeEdit*>(aEditor) != nullptr && qobject_cast<QDateEdit*>(aEditor) == nullptr &&
           qobject_cast<QTimeEdit*>(aEditor) == nullptr;
}
} // namespace

void TVinculoRegistro::doVincular(QWidget* aEditor, const QString& aCampo, const TOpcoes& aOpcoes) {
    // The returned field is unused. The call only validates the name before anything is stored or
    // connected.
    fRecordSet.FieldByName(aCampo); // raises for a missing field
    // Any widget that is none of these kinds is refused before it is stored or connected.
    if (qobject_cast<QLineEdit*>(aEditor) == nullptr && qobject_cast<QPlainTextEdit*>(aEditor) == nullptr &&
        qobject_cast<QComboBox*>(aEditor) == nullptr && qobject_cast<QCheckBox*>(aEditor) == nullptr &&
        qobject_cast<QSpinBox*>(aEditor) == nullptr && qobject_cast<QDoubleSpinBox*>(aEditor) == nullptr &&
        qobject_cast<QDateTimeEdit*>(aEditor) == nullptr) {
        throw EKardoException(QStringLiteral("Controle %1 não pode ser vinculado ao campo %2.")
                                  .arg(aEditor->objectName(), aCampo));
    }
    // QTimeEdit passes the QDateTimeEdit test above but has no branch in doConectar or doExibir,
    // so it is refused here.
    if (qobject_cast<QTimeEdit*>(aEditor) != nullptr) {
        throw EKardoException(QStringLiteral("Controle %1 não pode ser vinculado ao campo %2.")
                                  .arg(aEditor->objectName(), aCampo));
    }
    if (IsDataHora(aEditor)) {
        // Null is the editor's minimum, shown as an empty box.
        auto* dataHora = static_cast<QDateTimeEdit*>(aEditor);
        // An editor that already has its own special value text keeps it. Only an editor without
        // one gets the single space.
        if (dataHora->specialValueText().isEmpty()) {
            dataHora->setSpecialValueText(QStringLiteral(" "));
        }
    }
    // Fields in TLigacao order: editor, no buttons, no values, field name, options.
    TLigacao ligacao{aEditor, {}, {}, aCampo, aOpcoes};
    if (aOpcoes.Caixa != TCaixaTexto::Livre) {
        if (auto* linha = qobject_cast<QLineEdit*>(aEditor)) {
            // The validator is parented to the line edit, so it is deleted with it. Memos get
            // their case in the doConectar handler instead, because QPlainTextEdit takes no
            // validator.
            linha->setValidator(new TValidadorCaixa(aOpcoes.Caixa, linha));
        }
    }
    // doConectar and doExibir receive the stored element. The handlers they connect capture copies
    // and widget pointers, not the element, so a later push_back that reallocates the vector
    // leaves them working.
    fLigacoes.push_back(ligacao);
    doConectar(fLigacoes.back());
    doExibir(fLigacoes.back());
}

void TVinculoRegistro::doVincularOpcoes(const std::vector<QAbstractButton*>& aBotoes,
                                        const QStringList& aValores, const QString& aCampo) {
    fRecordSet.FieldByName(aCampo);
    // One value per button, matched by position: button i writes aValores[i].
    if (aBotoes.size() != static_cast<size_t>(aValores.size())) {
        throw EKardoException(QStringLiteral("Opções do campo %1 sem valor correspondente.").arg(aCampo));
    }
    // Editor stays null. The non-empty Botoes list is what marks a radio-group binding in
    // doConectar and doExibir.
    TLigacao ligacao{nullptr, {}, aValores, aCampo, {}};
    for (QAbstractButton* botao : aBotoes) {
        ligacao.Botoes.emplace_back(botao);
    }
    fLigacoes.push_back(ligacao);
    doConectar(fLigacoes.back());
    doExibir(fLigacoes.back());
}

void TVinculoRegistro::doConectar(const TLigacao& aLigacao) {
    // Copied out so the lambdas capture values rather than a reference into fLigacoes.
    const QString campo = aLigacao.Campo;
    const TCaixaTexto caixa = aLigacao.Opcoes.Caixa;
    if (!aLigacao.Botoes.empty()) {
        for (size_t i = 0; i < aLigacao.Botoes.size(); ++i) {
            const QString valor = aLigacao.Valores.at(static_cast<qsizetype>(i));
            // Only a button becoming checked writes its value. Unchecking emits toggled(false),
            // which writes nothing.
            connect(aLigacao.Botoes[i], &QAbstractButton::toggled, this, [this, campo, valor](bool aMarcado) {
                if (aMarcado) {
                    doGravar(campo, valor);
                }
            });
        }
        return;
    }
    QWidget* editor = aLigacao.Editor;
    if (auto* linha = qobject_cast<QLineEdit*>(editor)) {
        connect(linha, &QLineEdit::textChanged, this, [this, campo](const QString& aTexto) {
            // An empty text writes null, so a cleared box stores null rather than an empty string.
            doGravar(campo, aTexto.isEmpty() ? QVariant() : QVariant(aTexto));
        });
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        connect(memo, &QPlainTextEdit::textChanged, this, [this, campo, memo, caixa] {
            const QString texto = memo->toPlainText();
            const QString naCaixa = doAplicarCaixa(caixa, texto);
            // Only when the conversion changed something. For example, typing "a" in an upper-case
            // memo holding "AB" turns "ABa" into "ABA".
            if (naCaixa != texto) {
                // Rewrites the text in its case where the cursor was; the
                // rewrite signals again and writes the field then.
                const int posicao = memo->textCursor().position();
                memo->setPlainText(naCaixa);
                QTextCursor cursor = memo->textCursor();
                // Clamped to the rewritten text's length, in case the text is now shorter than the
                // saved position.
                cursor.setPosition(qMin(posicao, static_cast<int>(memo->toPlainText().size())));
                memo->setTextCursor(cursor);
                return;
            }
            doGravar(campo, texto.isEmpty() ? QVariant() : QVariant(texto));
        });
    } else if (auto* lista = qobject_cast<QComboBox*>(editor)) {
        connect(lista, &QComboBox::currentIndexChanged, this, [this, campo, lista](int aIndice) {
            // An index of -1 means the combo was cleared or has no current item, which writes
            // null.
            if (aIndice < 0) {
                doGravar(campo, QVariant());
                return;
            }
            const QVariant dado = lista->itemData(aIndice);
            // The item's data is written when set; an item without data writes its displayed text.
            doGravar(campo, dado.isValid() ? dado : QVariant(lista->itemText(aIndice)));
        });
    } else if (auto* marca = qobject_cast<QCheckBox*>(editor)) {
        const TOpcoes opcoes = aLigacao.Opcoes;
        connect(marca, &QCheckBox::toggled, this, [this, campo, opcoes](bool aMarcado) {
            // Writes the option values, by default 1 and 0, rather than a bool.
            doGravar(campo, aMarcado ? opcoes.ValorMarcado : opcoes.ValorDesmarcado);
        });
    } else if (auto* inteiro = qobject_cast<QSpinBox*>(editor)) {
        connect(inteiro, &QSpinBox::valueChanged, this,
                [this, campo](int aValor) { doGravar(campo, aValor); });
    } else if (auto* real = qobject_cast<QDoubleSpinBox*>(editor)) {
        connect(real, &QDoubleSpinBox::valueChanged, this,
                [this, campo](double aValor) { doGravar(campo, aValor); });
    } else if (auto* data = qobject_cast<QDateEdit*>(editor)) {
        connect(data, &QDateEdit::dateChanged, this, [this, campo](QDate aValor) {
            // An invalid date writes null.
            doGravar(campo, aValor.isValid() ? QVariant(aValor) : QVariant());
        });
    } else if (auto* dataHora = qobject_cast<QDateTimeEdit*>(editor)) {
        connect(dataHora, &QDateTimeEdit::dateTimeChanged, this,
                [this, campo, dataHora](const QDateTime& aValor) {
                    // The minimum stands for null, mirroring doExibir, which shows a null value as
                    // the minimum. Reaching the minimum by stepping down therefore writes null.
                    const bool nulo = !aValor.isValid() || aValor == dataHora->minimumDateTime();
                    doGravar(campo, nulo ? QVariant() : QVariant(aValor));
                });
    }
}

void TVinculoRegistro::doExibir(const TLigacao& aLigacao) {
    // A row exists to read unless the set is browsing with no records. In insert or edit state,
    // even an empty set has the row being edited.
    const bool haLinha = !fRecordSet.IsEmpty() || fRecordSet.Estado() != TEstadoRecordSet::Navegacao;
    const QVariant valor = haLinha ? fRecordSet.FieldByName(aLigacao.Campo).Valor() : QVariant();
    // Set around the editor updates so the change signals they fire return early in doGravar
    // instead of writing the shown value back.
    fCarregando = true;
    if (!aLigacao.Botoes.empty()) {
        // indexOf gives -1 for a null or unlisted value, which leaves every button unchecked.
        const qsizetype indice = aLigacao.Valores.indexOf(valor.toString());
        for (size_t i = 0; i < aLigacao.Botoes.size(); ++i) {
            // Buttons are held through QPointer, so a destroyed button reads as null and is
            // skipped.
            if (aLigacao.Botoes[i]) {
                aLigacao.Botoes[i]->setChecked(static_cast<qsizetype>(i) == indice);
            }
        }
    } else if (auto* linha = qobject_cast<QLineEdit*>(aLigacao.Editor)) {
        linha->setText(valor.isNull() ? QString() : valor.toString());
        // Long texts show from their start.
        linha->setCursorPosition(0);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(aLigacao.Editor)) {
        memo->setPlainText(valor.isNull() ? QString() : valor.toString());
    } else if (auto* lista = qobject_cast<QComboBox*>(aLigacao.Editor)) {
        // Looks up by item data first, then by text, the same order doConectar writes in. A null
        // or unmatched value sets -1, leaving no item selected.
        int indice = valor.isNull() ? -1 : lista->findData(valor);
        if (indice < 0 && !valor.isNull()) {
            indice = lista->findText(valor.toString());
        }
        lista->setCurrentIndex(indice);
    } else if (auto* marca = qobject_cast<QCheckBox*>(aLigacao.Editor)) {
        // Compared as strings, so a field holding 1 matches an option value of the int 1. Any
        // other value, including the unchecked one, clears the box.
        marca->setChecked(!valor.isNull() && valor.toString() == aLigacao.Opcoes.ValorMarcado.toString());
    } else if (auto* inteiro = qobject_cast<QSpinBox*>(aLigacao.Editor)) {
        // A null value converts to 0.
        inteiro->setValue(valor.toInt());
    } else if (auto* real = qobject_cast<QDoubleSpinBox*>(aLigacao.Editor)) {
        real->setValue(valor.toDouble());
    } else if (auto* data = qobject_cast<QDateEdit*>(aLigacao.Editor)) {
        data->setDate(valor.toDate());
    } else if (auto* dataHora = qobject_cast<QDateTimeEdit*>(aLigacao.Editor)) {
        const QDateTime dh = valor.toDateTime();
        // A null or invalid date-time is shown as the minimum, which the special value text
        // displays as empty.
        dataHora->setDateTime(dh.isValid() ? dh : dataHora->minimumDateTime());
    }
    fCarregando = false;
}

void TVinculoRegistro::doCarregar() {
    for (const TLigacao& ligacao : fLigacoes) {
        doExibir(ligacao);
    }
}

void TVinculoRegistro::doGravar(const QString& aCampo, const QVariant& aValor) {
    // Signals fired by doExibir's own editor updates stop here.
    if (fCarregando) {
        return;
    }
    // With no row to hold the value, the edit is dropped.
    if (fRecordSet.Estado() == TEstadoRecordSet::Navegacao && fRecordSet.IsEmpty()) {
        return;
    }
    try {
        // Only a browsing row is put into edit state. A row already being inserted or edited is
        // written as it is.
        if (fRecordSet.Estado() == TEstadoRecordSet::Navegacao) {
            fRecordSet.Edit();
        }
        fRecordSet.FieldByName(aCampo).DefinirValor(aValor);
    } catch (const std::exception& e) {
        // A value the field cannot take stays in the editor; the register
        // screen reports it and its save validates the editors again.
        Q_EMIT erroVinculo(doMensagemDe(e));
    }
}
