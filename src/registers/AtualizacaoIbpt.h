#pragma once

#include "data/IbptMemoria.h"
#include "data/SessaoBanco.h"
#include "registers/TabelaIbpt.h"

#include <QString>

#include <functional>

// The replacement of the IBPT table by the file the update server publishes
// for the installation's state: the download into the program's folder, the
// reading, the load in one transaction and the new in-memory copy. It runs on
// whatever thread calls it, on the session it is given (a worker thread opens
// its own), and says what it does only through its events, which are called
// on that same thread.
class TAtualizacaoIbpt {
public:
    struct TConfiguracao {
        // The update server: "https://host[:port]" or just the host
        // ([ATUALIZACAO] URL_BASE of Implantacao.ini). The table is at
        // "atualizacao/ibpt/" + the file name below it.
        QString UrlServidor;
        // Extra certification authorities (PEM) besides the system's; may be empty.
        QString ArquivoCa;
        // Where the file is written: the program's folder.
        QString Pasta;
        // The installation's state (the current issuer's UF); empty: none known.
        QString Uf;
        // Reachability probe; empty: THelperSystem::IsPossuiInternet on the
        // deployment's test address.
        std::function<bool()> internet;
        int TempoConexaoMs = 15000;
        int TempoTotalMs = 600000;
    };

    struct TEventos {
        std::function<void(const QString& aMensagem)> log;
        // Position and maximum of the progress bar.
        std::function<void(int aPosicao, int aMaximo)> progresso;
    };

    struct TResultado {
        int Quantidade = 0; // rows of the table after the load
        TIbptMemoria Copia; // the new in-memory copy, for the caller to put in place
    };

    TAtualizacaoIbpt(TSessaoBancoPtr aSessao, TConfiguracao aConfiguracao, TEventos aEventos = {});

    // "TabelaIBPTax" + UF + ".csv", or "TabelaIBPT.csv" without a state.
    static QString doNomeArquivo(const QString& aUf);
    QString NomeArquivo() const { return doNomeArquivo(fConfiguracao.Uf); }
    QString CaminhoArquivo() const;
    QString UrlArquivo() const;

    // Download, reading and load; each failure is logged and raised again
    // with the same message.
    TResultado doExecutar();

    // The file from the update server into the program's folder. It replaces
    // an older one only when it came whole with a success status.
    void doBaixarTabela();
    // The file of the program's folder, read and counted: "Arquivo não
    // encontrado: ", "Arquivo de tabela IBPT não pode ser aberto!" (with the
    // reader's reason), "Não existem registros de baixados !" below 1000 rows.
    TTabelaIbpt doLerTabela() const;
    // The rows into TB_IBPT in one transaction (the old rows stay until all
    // new ones are in) and the copy read back: "Não existem itens para
    // inserção !" for a table without rows.
    TResultado doGravarTabela(const TTabelaIbpt& aTabela) const;

private:
    void doLog(const QString& aMensagem) const;
    void doProgresso(int aPosicao, int aMaximo) const;

    TSessaoBancoPtr fSessao;
    TConfiguracao fConfiguracao;
    TEventos fEventos;
};
