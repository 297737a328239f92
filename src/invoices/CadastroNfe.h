#pragma once

#include "data/RecordSet.h"
#include "data/SessaoBanco.h"

#include <QList>
#include <QString>

#include <functional>

class TdmDados;

// The outcome of a save.
struct TNfeGravada {
    int Numero = 0;         // the number the invoice was stored under
    int NumeroDigitado = 0; // the number it had when GRAVAR was pressed
    // Another workstation took the number first: the invoice went under the
    // next free one (the operator is told).
    bool IsNumeroAlterado() const { return Numero != NumeroDigitado; }
};

// The invoice being typed on the entry screen, below the widgets: the header
// row (the current row of the invoice list's record set, appended or in edit
// state, with the columns and marks of TServiceNfe::doConsultar), the items
// (cdsItem), the lists the screen chooses from, the totals and the save.
//
// Items are loaded and saved by the header's own ID_EMPRESA, SERIE, NUMERO
// and AMBIENTE (never the issuer's current environment). An item removed on
// the screen is deleted from the database only by doGravar, in the same
// transaction as the header and the other items; closing without saving
// leaves the database as it was.
class TCadastroNfe {
public:
    // Columns of cdsItem besides those of TB_NFE_ITEM: DESCRICAO, NCM_TEMP,
    // STATUS ("E" stored, "I" added here) and the per-unit retained ST of
    // TLinhaItem (filled from the stored totals when the items are loaded).
    static inline const QString StatusExistente = QStringLiteral("E");
    static inline const QString StatusIncluido = QStringLiteral("I");

    TCadastroNfe(TdmDados& aDados, TRecordSet& aCabecalho);

    TRecordSet& Cabecalho() { return fCabecalho; }
    // Whether the header row is not stored yet (appended on the list).
    bool IsNova() const;

    TRecordSet cdsItem;
    TRecordSet cdsNatOperacao;   // every column of TB_NATOPERACAO, by DESCRICAO
    TRecordSet cdsMeioPagamento; // CODIGO, DESCRICAO by CODIGO
    TRecordSet cdsMensagem;      // DESCRICAO (text), MENSAGEM_PADRAO by DESCRICAO
    // ID_TRANSPORTADORA, RAZAO_SOCIAL; first a row with a null id and
    // "NENHUMA" when at least one carrier exists.
    TRecordSet cdsTransportadora;

    // The four lists. The first default footer message (MENSAGEM_PADRAO 1)
    // goes into OBSERVACAO only for a new invoice or an empty text.
    void doCarregaLookups();
    // The items of the header's invoice (empty for a new one).
    void doCarregaItensNfe();

    // Appends an item row with the defaults of a new item (STATUS "I", the
    // header's key, ITEM = highest + 1, quantities 1, P_ICMS_INTER_PART 100,
    // zero amounts); the row stays in insert state for the item screen.
    void doNovoItem();
    // Removes the current item row; a stored one is remembered and deleted by
    // doGravar. Totals but the discount are recomputed.
    void doExcluirItem();
    // Items removed since the last load that doGravar will delete (ITEM).
    const QList<int>& ItensExcluidos() const { return fItensExcluidos; }

    // Header totals as sums of the item columns (VL_DESCONTO only when
    // aRecalculaDesconto), then doCalculaTotalNFe. Exact decimal sums.
    void doCalculaTotalItens(bool aRecalculaDesconto);
    // VL_TOTAL_NF = VL_IPI + sum of the items' VL_TOTAL + VL_IPI_DEVOLUCAO + VL_ICMS_ST.
    void doCalculaTotalNFe();
    // Every item: VL_TOTAL += VL_DESCONTO, VL_DESCONTO = 0; then the totals.
    void doZerarDescontoItens();

    // OBSERVACAO = old text + CR LF CR LF + the chosen message's text.
    void doAdicionarMensagem(const QString& aDescricao);
    // The current row of the customer search (TServiceCliente's autocomplete
    // columns): ID_PESSOA, NOME, CLIENTE_CONSUMIDOR_FINAL and
    // DESTINO_OPERACAO (1 when its UF is not the issuer's).
    void doEscolherCliente(const TRecordSet& aCliente);

    // The checks before saving, in order, raising the first failing message.
    // aTextoCliente is the customer box's text; a text that is not the chosen
    // customer's name is refused.
    void doValidarPreenchimento(const QString& aTextoCliente);

    // Validates, then writes header, item inserts and updates and item
    // deletions in one transaction, rolled back together on any error (the
    // record sets keep what was typed, so GRAVAR can be pressed again). A new
    // invoice whose number another workstation took meanwhile goes under the
    // next free number, items included.
    TNfeGravada doGravar(const QString& aTextoCliente);

    // Test hook: runs before each statement of the save (its table name and
    // ordinal); throwing from it makes that statement fail.
    using TAntesInstrucao = std::function<void(const QString& aTabela, int aOrdem)>;
    void DefinirAntesInstrucao(TAntesInstrucao aAntes) { fAntesInstrucao = std::move(aAntes); }

private:
    // An invoice's key: issuer, series, number, environment.
    struct TChave {
        int IdEmpresa = 0;
        int Serie = 0;
        int Numero = 0;
        QString Ambiente;
    };
    enum class TTentativa { Gravada, NumeroOcupado };

    // The header's key as loaded (its stored values, not what was typed since).
    TChave doChaveCarregada() const;
    // The key the items of this invoice take: the header's as typed for a new
    // invoice, as loaded for a stored one.
    TChave doChaveItens() const;
    void doEditarCabecalho();
    // One run of the save's transaction under aChave.
    TTentativa doTentarGravar(bool aNova, const TChave& aChave);
    void doAntesInstrucao(const QString& aTabela, int& aOrdem);
    void doExecutar(const QString& aTabela, const QString& aSql, const TListaParametros& aParametros,
                    int& aOrdem);

    TdmDados& fDados;
    TSessaoBancoPtr fSessao;
    TRecordSet& fCabecalho;
    QList<int> fItensExcluidos;
    TAntesInstrucao fAntesInstrucao;
    // The header row was appended (not stored) when this object was made;
    // false once a save stored it.
    bool fNova = false;
};
