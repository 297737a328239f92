/*
 * Forwards the production dialog service's single call to the modal TfrmWindowsAlert and returns
 * the button that closed it.
 */
#include "ui/Dialogos.h"

#include "ui/DialogWindowsAlert.h"

TRespostaDialogo TDialogosWindowsAlert::doExibeDialog(TTipoMensagem TipoMensagem, const QString& ATitulo,
                                                      const QString& AMensagem, int AMilisegundos) {
    return TfrmWindowsAlert::doExibeDialog(TipoMensagem, ATitulo, AMensagem, AMilisegundos);
}
