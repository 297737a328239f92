/*
 * Scripted dialog service for tests: each doExibeDialog call is logged with its arguments and
 * answered from the queued replies in order, falling back to Sim once the queue runs dry; Limpar
 * empties both the log and the queue.
 */
#include "support/DialogosFake.h"

TRespostaDialogo TDialogosFake::doExibeDialog(TTipoMensagem TipoMensagem, const QString& ATitulo,
                                              const QString& AMensagem, int AMilisegundos) {
    fChamadas.append({TipoMensagem, ATitulo, AMensagem, AMilisegundos});
    return fRespostas.isEmpty() ? TRespostaDialogo::Sim : fRespostas.dequeue();
}

void TDialogosFake::Limpar() {
    fRespostas.clear();
    fChamadas.clear();
}
