#pragma once

#include "data/RecordSet.h"

#include <QString>

// Issuers (TB_EMPRESA). Stateless; every call runs on the shared connection
// with a query object of its own. Record sets filled here carry the secret
// columns in clear (see TSegredoBanco).
class TServiceEmissor {
public:
    static inline const QString StatusAtivo = QStringLiteral("ATIVO");
    static inline const QString StatusInativo = QStringLiteral("INATIVO");

    // The consult list: CNPJ contains the first 14 characters of aTermo, or
    // RAZAO_SOCIAL contains aTermo (no filter when empty), ordered by
    // RAZAO_SOCIAL. ID_EMPRESA gets the key mark, ALIQUOTA_SN the "#0.00" format.
    static void doConsultar(const QString& aTermo, TRecordSet& aCDS);
    // Every column plus LABEL ("razão social - CNPJ"), ordered by RAZAO_SOCIAL;
    // only the issuers of aStatus when it is not empty.
    static void doCarregarEmissores(TRecordSet& aCDS, const QString& aStatus);
    // Every column of one issuer; raises "Emissor não encontrado !" when missing.
    static void doCarregaEmissor(int aIdEmissor, TRecordSet& aCDS);
    // Another issuer (any other id; any at all when aIdEmissor is 0) with this
    // CNPJ, status and street, compared as stored.
    static bool CnpjNesseEnderecoJaExiste(const QString& aCNPJ, const QString& aStatus, int aIdEmissor,
                                          const QString& aRua);
    static void doExcluir(int aId);
    static void doInativarEmissor(int aIdEmissor);
    // Issuers with that status (all when empty).
    static int ToCountEmissores(const QString& aStatus);
};
