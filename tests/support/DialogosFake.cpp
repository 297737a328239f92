#include "support/DialogosFake.h"

int TDialogosFake::doExibeDialog(TTipoMensagem TipoMensagem, const QString& ATitulo, const QString& AMensagem,
                                 int AMilisegundos) {
    fChamadas.append({TipoMensagem, ATitulo, AMensagem, AMilisegundos});
    return fRespostas.isEmpty() ? 6 : fRespostas.dequeue();
}

void TDialogosFake::Limpar() {
    fRespostas.clear();
    fChamadas.clear();
}
