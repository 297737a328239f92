#include "registers/ServiceTransportadora.h"

#include "data/DataModuleDados.h"
#include "data/DatasetFactory.h"
#include "schema/tabelas/TabelaCidade.h"
#include "schema/tabelas/TabelaTransportadora.h"

namespace {

// "Contains": the wildcards go into the bound value, never into the SQL text.
QString doContem(const QString& aTexto) {
    return QLatin1Char('%') + aTexto + QLatin1Char('%');
}

} // namespace

void TServiceTransportadora::doConsultar(const QString& aTermo, TRecordSet& aCDS) {
    iDatasetPtr consulta = TFactoryDataset::New();
    consulta->Connection(TdmDados::Atual().fConexao)
        .Select(QStringLiteral("T.*, C.DESCRICAO, C.ID_UF"))
        .From(QStringLiteral("TB_TRANSPORTADORA T"))
        .LeftJoin(QStringLiteral("TB_CIDADE C"), QStringLiteral("C.COD_IBGE"), QStringLiteral("T.CIDADE"));
    if (!aTermo.isEmpty()) {
        consulta->Where(QStringLiteral("(T.CNPJ_CPF LIKE :CNPJ_CPF OR T.RAZAO_SOCIAL LIKE :RAZAO_SOCIAL)"))
            .ParamString(QStringLiteral("CNPJ_CPF"), doContem(aTermo.left(14)))
            .ParamString(QStringLiteral("RAZAO_SOCIAL"), doContem(aTermo));
    }
    consulta->OrderAsc(QStringLiteral("T.RAZAO_SOCIAL")).OpenSQL(&aCDS);
    aCDS.FieldByName(QString(TB_TRANSPORTADORA::ID_TRANSPORTADORA)).DefinirMarca(TMarcaEscrita::Chave);
    for (QLatin1StringView campo : {TB_CIDADE::DESCRICAO, TB_CIDADE::ID_UF}) {
        TCampo& coluna = aCDS.FieldByName(QString(campo));
        coluna.DefinirMarca(TMarcaEscrita::Nenhuma);
        // Writable on the row like any other column, but never stored.
        coluna.DefinirSomenteLeitura(false);
    }
    aCDS.First();
}

void TServiceTransportadora::doExcluir(int aId) {
    TFactoryDataset::New()
        ->Connection(TdmDados::Atual().fConexao)
        .Sql(QStringLiteral("DELETE FROM %1 WHERE %2 = :ID")
                 .arg(QString(TB_TRANSPORTADORA::Tabela), QString(TB_TRANSPORTADORA::ID_TRANSPORTADORA)))
        .ParamInteger(QStringLiteral("ID"), aId)
        .ExecSQL();
}
