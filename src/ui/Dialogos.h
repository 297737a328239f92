#pragma once

#include "core/TipoMensagem.h"

#include <QString>

#include <memory>

// What screens use to show messages and ask yes/no questions, so tests can
// answer for the user. Results: 6 yes/confirm, 7 no, 2 cancel, 1 closed by countdown.
class iDialogos {
public:
    virtual ~iDialogos() = default;

    virtual int doExibeDialog(TTipoMensagem TipoMensagem, const QString& ATitulo, const QString& AMensagem,
                              int AMilisegundos) = 0;

    int doExibeDialogDanger(const QString& ATitulo, const QString& AMensagem) {
        return doExibeDialog(tmDanger, ATitulo, AMensagem, 0);
    }
    int doExibeDialogSuccess(const QString& ATitulo, const QString& AMensagem) {
        return doExibeDialog(tmSuccess, ATitulo, AMensagem, 0);
    }
    int doExibeDialogInformation(const QString& ATitulo, const QString& AMensagem) {
        return doExibeDialog(tmInformation, ATitulo, AMensagem, 0);
    }
    int doExibeDialogWarning(const QString& ATitulo, const QString& AMensagem) {
        return doExibeDialog(tmWarning, ATitulo, AMensagem, 0);
    }
    int doExibeConfirmation(const QString& ATitulo, const QString& AMensagem) {
        return doExibeDialog(tmQuestion, ATitulo, AMensagem, 0);
    }
    int doExibeConfirmationDanger(const QString& ATitulo, const QString& AMensagem) {
        return doExibeDialog(tmQuestionDanger, ATitulo, AMensagem, 0);
    }
    int doExibeConfirmationWarning(const QString& ATitulo, const QString& AMensagem) {
        return doExibeDialog(tmQuestionWarning, ATitulo, AMensagem, 0);
    }
    int doExibeConfirmationSuccess(const QString& ATitulo, const QString& AMensagem) {
        return doExibeDialog(tmQuestionSuccess, ATitulo, AMensagem, 0);
    }
};

// Production service: the modal TfrmWindowsAlert.
class TDialogosWindowsAlert final : public iDialogos {
public:
    int doExibeDialog(TTipoMensagem TipoMensagem, const QString& ATitulo, const QString& AMensagem,
                      int AMilisegundos) override;

    static std::shared_ptr<iDialogos> New() { return std::make_shared<TDialogosWindowsAlert>(); }
};
