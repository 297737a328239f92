#include "ServiceCrt.h"

#include "DataModuleDados.h"
#include "DatasetFactory.h"
#include "tabelas/TabelaCrt.h"

void TServiceCrt::doCarregaCrt(TRecordSet& aCDS) {
    TFactoryDataset::New()
        ->Connection(TdmDados::Atual().fConexao)
        .Select(QStringLiteral("%1, %2").arg(TB_CRT::ID_CRT, TB_CRT::DESCRICAO))
        .From(TB_CRT::Tabela)
        .OrderAsc(TB_CRT::ID_CRT)
        .OpenSQL(&aCDS);
}
