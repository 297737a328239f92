#pragma once

#include "registers/ImportacaoXml.h"
#include "registers/ServiceCadastro.h"

#include <QString>

struct TNFe;

// Customers (TB_PESSOA) of one issuer, the one given at construction (the
// screens give the data module's current issuer, the command-line tool the
// one it was told). Keys are numbered highest ID_PESSOA of the whole table
// + 1. The search keeps the issuer's rows whose NOME contains the text, or
// whose CNPJ_CPF contains its first 14 characters, or whose EMAIL contains
// it (every row of the issuer for an empty text), ordered by NOME.
class TServiceCliente final : public TServiceCadastro {
public:
    static constexpr int kLimiteAutoComplete = 20;

    TServiceCliente(TSessaoBancoPtr aSessao, int aIdEmpresa);

    int IdEmpresa() const { return fIdEmpresa; }

    // The consult list; ID_PESSOA gets the key mark.
    void doConsultarClientes(const QString& aTermo, TRecordSet& aCDS) const { doConsultar(aTermo, aCDS); }
    // Every column of that customer (whatever its issuer); empty when missing.
    void doConsultarPorId(qlonglong aIdPessoa, TRecordSet& aCDS) const;
    // Deletes the customer; one an invoice uses is refused with "Este cliente
    // possui NF-e e não pode ser excluído." and nothing is deleted.
    void doExcluir(qlonglong aId) const;
    // Whether the issuer already has a customer with exactly this CNPJ_CPF.
    bool IsDocumentoJaExiste(const QString& aDocumento) const;
    // For the invoice screen: DISTINCT ID_PESSOA, NOME, UF, CNPJ_CPF,
    // CONSUMIDOR_FINAL, CONTRIBUINTE of the issuer's active customers (ATIVO
    // 'S') whose NOME contains the text or whose CNPJ_CPF contains its first
    // 14 characters (all of them for an empty text), ordered by NOME, at most
    // kLimiteAutoComplete rows.
    void doPesquisaAutoComplete(const QString& aTermo, TRecordSet& aCDS) const;

    // The recipient of an NF-e read from an XML file, as a new customer of
    // the issuer: counted as a duplicate, and nothing changed, when the
    // issuer already has its document; otherwise inserted and counted. An
    // issuer of 0 or less raises "Emissor não selecionado !"; a recipient
    // without CNPJ/CPF (a foreign one) is refused with its name.
    void doGravarClienteXml(const TNFe& aNFe, TResumoImportacao& aResumo) const;

private:
    int fIdEmpresa = 0;
};
