/*
 * Loads the tax regime codes, ID_CRT and DESCRICAO ordered by ID_CRT, through a new query of the
 * session given at construction.
 */
#include "registers/ServiceCrt.h"

#include "schema/tabelas/TabelaCrt.h"

TServiceCrt::TServiceCrt(TSessaoBancoPtr aSessao) : fSessao(std::move(aSessao)) {}

void TServiceCrt::doCarregaCrt(TRecordSet& aCDS) const {
    fSessao->NovaConsulta()
        ->Select(QStringLiteral("%1, %2").arg(TB_CRT::ID_CRT, TB_CRT::DESCRICAO))
        .From(TB_CRT::Tabela)
        .OrderAsc(TB_CRT::ID_CRT)
        .OpenSQL(&aCDS);
}
