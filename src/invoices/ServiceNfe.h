#pragma once

#include "data/RecordSet.h"
#include "data/SessaoBanco.h"

#include <QDateTime>
#include <QString>

#include <vector>

// Series, environment and number a new invoice of the current issuer takes.
struct TNumeracaoNovaNfe {
    int Serie = 0;
    QString Ambiente; // "P" or "H"
    int Numero = 0;
};

class TdmDados;

// Invoice headers (TB_NFE). Every call runs on the data module's session with
// a query object of its own and acts on the session's current issuer unless it
// takes an issuer id; the issuer list of the data module gives the numbering
// floor. Everything the operator types reaches SQL as a parameter.
class TServiceNfe {
public:
    explicit TServiceNfe(TdmDados& aDados);

    // The invoice list: the current issuer's headers (all environments) with
    // the customer's NOME and EMAIL, newest number first, at most aLimite rows.
    // A term matches NUMERO (read as an integer, 0 when it is not one) or a
    // customer NOME containing it. NOME/EMAIL are not written; the four key
    // columns get the key mark.
    void doConsultar(const QString& aTermo, TRecordSet& aCDS, int aLimite);
    // Every column of one header of the current issuer.
    void doConsultarNfe(int aNumero, int aSerie, const QString& aAmbiente, TRecordSet& aCDs);
    // Headers of the current issuer in state aStatus received between the two
    // dates (both days inclusive, whatever the time of day).
    void doConsultarNfeStatusPeriodo(const QDateTime& aDataInicio, const QDateTime& aDataFinal,
                                     const QString& aStatus, TRecordSet& aCDs);
    // The four record sets the NF-e is filled from, in this order: header
    // (plus NATUREZA_OPERACAO), customer, carrier (plus CIDADE_DESCRICAO and
    // UF; empty without carrier), items joined with their products (the
    // product's copy of a column the item also has ends in "_1").
    void doCarregaDataSetNotaFiscal(int aNumeroNota, int aSerie, const QString& aCodigoCliente,
                                    const QString& aAmbiente, const std::vector<TRecordSet*>& ACDS);
    // XML of the header with that access key (any issuer); "" when it is NULL.
    QString doRetornaXMLNFePorChave(const QString& aChave);
    void doCapturaXMLNFePorChave(const QString& aChave, TRecordSet& aCDS);
    void doCapturaXMLNFePorNumero(int aNumeroNota, int aSerie, const QString& aAmbiente, TRecordSet& aCDS);
    // Next number for the issuer, series and environment, never below the
    // current issuer's NUMERO_NOTA. Nothing is reserved.
    int doGeraNumeroNfe(int aIdEmpresa, int aSerie, const QString& aAmbiente);
    // Series, environment and number of a new invoice of the current issuer
    // (homologation: SERIE_INICIAL and "H"; production: the larger of SERIE
    // and SERIE_INICIAL, and "P").
    TNumeracaoNovaNfe doSerieAmbienteNovaNfe();
    // Appends to aCDS a new invoice of the current issuer with the defaults of
    // a new invoice (series, environment and number as doSerieAmbienteNovaNfe;
    // SITUACAO "A", now as issue and departure times, a new random code...),
    // left in insert state. An aCDS without columns is first opened empty
    // with the columns and marks of doConsultar.
    void doNovaNfe(TRecordSet& aCDS);
    // The access key's random code for invoice number aNumero: the engine's
    // draw (never aNumero nor a forbidden code) from a securely seeded generator.
    static int doSortearCodigoNumerico(int aNumero);
    // Whether that invoice is stored (as this session sees it).
    bool IsNfeExiste(int aIdEmpresa, int aSerie, int aNumero, const QString& aAmbiente) const;
    // Copies an invoice of the current issuer, with its items, in one
    // transaction, as a new invoice being typed; returns the new number.
    int doClonarNFe(int aNumero, int aSerie, const QString& aAmbiente);
    // Inserts the header of the current row of aCDS (the four key columns get
    // the stored mark). A header whose key already exists is refused with a
    // readable message and nothing is written.
    void doInserirNfe(TRecordSet& aCDS);
    void doExcluir(int aNumero, int aSerie, int aIdEmpresa, const QString& aAmbiente);

    // Outcomes of the exchanges with the tax authority.
    void doGravarStatus(const QString& ASituacao, int ANumero, int ASerie, const QString& aAmbiente,
                        const QString& AChave, const QString& ANumeroProtocolo,
                        const QDateTime& ADataHoraRecto, const QString& AXML, int AStatus,
                        const QString& AMensagem);
    void doGravaXMLNFe(int aNumeroNota, int aSerie, const QString& aAmbiente, const QString& ASituacao,
                       const QString& AXML);
    void doGravaCancelamento(int aNumero, int aSerie, const QString& aAmbiente);
    // Support adjustment: the header found by its current access key (any
    // issuer) gets the new key, state, status code and XML.
    void doGravaAjusteNFe(const QString& aSituacao, const QString& aChaveAtual, const QString& aChaveNova,
                          const QString& aXml, int aCstat);

    // Counts of the current issuer's headers over both environments.
    int doQtdeNfeAutorizada();
    int doQtdeNfeCancelada();
    int doQtdeNfeEmDigitacao();
    // Headers of that issuer authorized, cancelled or denied.
    int doQtdeNfeProcessada(int aIdEmissor);

    // Message for an insert whose invoice key is already taken.
    static QString doMensagemNfeDuplicada(int aSerie, int aNumero, const QString& aAmbiente);

private:
    iDatasetPtr doNovaConsulta() const;
    int doEmissorDaSessao() const;
    // The list query; aVazia opens it without rows (columns and marks only).
    void doAbrirLista(const QString& aTermo, TRecordSet& aCDS, int aLimite, bool aVazia);

    TdmDados& fDados;
    TSessaoBancoPtr fSessao;
};

// Invoice items (TB_NFE_ITEM), on the session it is given.
class TServiceNfeItem {
public:
    explicit TServiceNfeItem(TSessaoBancoPtr aSessao);

    // Items of one invoice of the given issuer, in item order, with the
    // product's DESCRICAO and the computed NCM_TEMP ("") and STATUS ("E").
    // The computed and joined columns are not written; the five key columns
    // get the key mark.
    void doConsultarItemNfe(int aNumero, int aSerie, int aIdEmpresa, const QString& aAmbiente,
                            TRecordSet& ACDS);
    // The columns and marks of doConsultarItemNfe, without rows.
    void doAbrirItensVazio(TRecordSet& ACDS);
    void doExcluir(int aNumero, int aSerie, int aIdEmpresa, int aItem, const QString& aAmbiente);
    void doExcluirItensNFe(int aNumero, int aSerie, int aIdEmpresa, const QString& aAmbiente);

private:
    iDatasetPtr doNovaConsulta() const;
    void doAbrirItens(int aNumero, int aSerie, int aIdEmpresa, const QString& aAmbiente, TRecordSet& ACDS,
                      bool aVazio);

    TSessaoBancoPtr fSessao;
};
