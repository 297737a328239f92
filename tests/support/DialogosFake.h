#pragma once

#include "ui/Dialogos.h"

#include <QList>
#include <QQueue>

// Scripted dialog service for screen tests: records every dialog and answers
// from a queue (Sim when the queue is empty).
class TDialogosFake final : public iDialogos {
public:
    struct TChamada {
        TTipoMensagem Tipo;
        QString Titulo;
        QString Mensagem;
        int Milisegundos;
    };

    TRespostaDialogo doExibeDialog(TTipoMensagem TipoMensagem, const QString& ATitulo,
                                   const QString& AMensagem, int AMilisegundos) override;

    void Responder(TRespostaDialogo aResposta) { fRespostas.enqueue(aResposta); }
    const QList<TChamada>& Chamadas() const { return fChamadas; }
    void Limpar();

private:
    QQueue<TRespostaDialogo> fRespostas;
    QList<TChamada> fChamadas;
};
