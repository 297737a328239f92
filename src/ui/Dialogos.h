/*
 * Declares the dialog service that screens receive. The one pure virtual doExibeDialog takes a
 * message kind, a title, a text and an integer AMilisegundos. Every helper below calls it with a
 * fixed kind, so a test double only has to override that method. TDialogosWindowsAlert is the
 * production implementation, created through New.
 */
#pragma once

#include "core/TipoMensagem.h"
#include "ui/RespostaDialogo.h"

#include <QString>

#include <memory>

// What screens use to show messages and ask yes/no questions, so tests can
// answer for the user. The answer says which button closed the dialog.
class iDialogos {
public:
    virtual ~iDialogos() = default;

    virtual TRespostaDialogo doExibeDialog(TTipoMensagem TipoMensagem, const QString& ATitulo,
                                           const QString& AMensagem, int AMilisegundos) = 0;

    // Each helper fixes the message kind and passes 0 as AMilisegundos. The danger, success,
    // information and warning helpers differ only in the kind they pass.
    TRespostaDialogo doExibeDialogDanger(const QString& ATitulo, const QString& AMensagem) {
        return doExibeDialog(tmDanger, ATitulo, AMensagem, 0);
    }
    TRespostaDialogo doExibeDialogSuccess(const QString& ATitulo, const QString& AMensagem) {
        return doExibeDialog(tmSuccess, ATitulo, AMensagem, 0);
    }
    TRespostaDialogo doExibeDialogInformation(const QString& ATitulo, const QString& AMensagem) {
        return doExibeDialog(tmInformation, ATitulo, AMensagem, 0);
    }
    TRespostaDialogo doExibeDialogWarning(const QString& ATitulo, const QString& AMensagem) {
        return doExibeDialog(tmWarning, ATitulo, AMensagem, 0);
    }
    // The confirmation helpers use the question kinds. The caller reads the returned
    // TRespostaDialogo to learn which button was pressed.
    TRespostaDialogo doExibeConfirmation(const QString& ATitulo, const QString& AMensagem) {
        return doExibeDialog(tmQuestion, ATitulo, AMensagem, 0);
    }
    TRespostaDialogo doExibeConfirmationDanger(const QString& ATitulo, const QString& AMensagem) {
        return doExibeDialog(tmQuestionDanger, ATitulo, AMensagem, 0);
    }
    TRespostaDialogo doExibeConfirmationWarning(const QString& ATitulo, const QString& AMensagem) {
        return doExibeDialog(tmQuestionWarning, ATitulo, AMensagem, 0);
    }
    TRespostaDialogo doExibeConfirmationSuccess(const QString& ATitulo, const QString& AMensagem) {
        return doExibeDialog(tmQuestionSuccess, ATitulo, AMensagem, 0);
    }
};

// Production service: the modal TfrmWindowsAlert.
class TDialogosWindowsAlert final : public iDialogos {
public:
    TRespostaDialogo doExibeDialog(TTipoMensagem TipoMensagem, const QString& ATitulo,
                                   const QString& AMensagem, int AMilisegundos) override;

    // New returns the interface type, so callers can hold the production service and a test
    // service through the same pointer.
    static std::shared_ptr<iDialogos> New() { return std::make_shared<TDialogosWindowsAlert>(); }
};
