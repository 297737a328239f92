#pragma once

#include "ui/Dialogos.h"

#include <QList>
#include <QQueue>

// Scripted dialog service for screen tests: records every dialog and answers
// from a queue (6 when the queue is empty).
class TDialogosFake final : public iDialogos {
public:
    struct TChamada {
        TTipoMensagem Tipo;
        QString Titulo;
        QString Mensagem;
        int Milisegundos;
    };

    int doExibeDialog(TTipoMensagem TipoMensagem, const QString& ATitulo, const QString& AMensagem,
                      int AMilisegundos) override;

    void Responder(int aResultado) { fRespostas.enqueue(aResultado); }
    const QList<TChamada>& Chamadas() const { return fChamadas; }
    void Limpar();

private:
    QQueue<int> fRespostas;
    QList<TChamada> fChamadas;
};
