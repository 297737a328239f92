#include "registers/ServiceCrt.h"

#include "data/DataModuleDados.h"
#include "data/DatasetFactory.h"
#include "schema/tabelas/TabelaCrt.h"

void TServiceCrt::doCarregaCrt(TRecordSet& aCDS) {
    TFactoryDataset::New()
        ->Connection(TdmDados::Atual().fConexao)
        .Select(QStringLiteral("%1, %2").arg(TB_CRT::ID_CRT, TB_CRT::DESCRICAO))
        .From(TB_CRT::Tabela)
        .OrderAsc(TB_CRT::ID_CRT)
        .OpenSQL(&aCDS);
}
