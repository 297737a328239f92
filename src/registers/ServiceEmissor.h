#pragma once

#include "registers/ServiceCadastro.h"

#include <QString>

// Issuers (TB_EMPRESA), numbered by the database, on the session it is given.
// The issuer loads (doCarregarEmissores, doCarregaEmissor) give the secret
// columns in their stored, protected form, like TdmDados::cdsEmissores; the
// register's search (doConsultar) shows them in clear for editing (see
// TSegredoBanco, with the session's installation key).
// The search (doConsultar): CNPJ contains the first 14 characters of the
// text, or RAZAO_SOCIAL contains it (no filter when empty), ordered by
// RAZAO_SOCIAL; ID_EMPRESA gets the key mark, ALIQUOTA_SN the "#0.00" format.
class TServiceEmissor final : public TServiceCadastro {
public:
    static inline const QString StatusAtivo = QStringLiteral("ATIVO");
    static inline const QString StatusInativo = QStringLiteral("INATIVO");

    explicit TServiceEmissor(TSessaoBancoPtr aSessao);

    // Every column plus LABEL ("razão social - CNPJ"), ordered by RAZAO_SOCIAL;
    // only the issuers of aStatus when it is not empty.
    void doCarregarEmissores(TRecordSet& aCDS, const QString& aStatus) const;
    // Every column of one issuer; raises "Emissor não encontrado !" when missing.
    void doCarregaEmissor(int aIdEmissor, TRecordSet& aCDS) const;
    // Another issuer (any other id; any at all when aIdEmissor is 0) with this
    // CNPJ, status and street, compared as stored.
    bool CnpjNesseEnderecoJaExiste(const QString& aCNPJ, const QString& aStatus, int aIdEmissor,
                                   const QString& aRua) const;
    void doInativarEmissor(int aIdEmissor) const;
    // Issuers with that status (all when empty).
    int ToCountEmissores(const QString& aStatus) const;

protected:
    void doAposConsultar(TRecordSet& aCDS) const override;
};
