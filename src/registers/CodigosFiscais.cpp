#include "registers/CodigosFiscais.h"

#include "data/DataModuleDados.h"
#include "data/DatasetFactory.h"
#include "data/ServiceGeral.h"
#include "schema/Tabelas.h"

namespace {

iDatasetPtr doConsulta(TdmDados& aDados) {
    iDatasetPtr consulta = TFactoryDataset::New();
    consulta->Connection(aDados.fConexao);
    return consulta;
}

// "code - description" lists of the read-only code tables.
void doCarregaRotulo(TdmDados& aDados, const QString& aTabela, const QString& aCodigo, TRecordSet& aCDS) {
    doConsulta(aDados)
        ->Select(aCodigo + QLatin1Char(','))
        .Concatenar({aCodigo, QStringLiteral("' - '"), QStringLiteral("DESCRICAO")}, QStringLiteral("ROTULO"))
        .From(aTabela)
        .OrderAsc(aCodigo)
        .OpenSQL(&aCDS);
}

} // namespace

void TCodigosFiscais::doCarregaCodigosFiscais(TdmDados& aDados) {
    for (TRecordSet* unidades : {&aDados.cdsUnidadeTributavel, &aDados.cdsUnidade}) {
        doConsulta(aDados)
            ->Select(QStringLiteral("*"))
            .From(QString(TB_UNIDADE::Tabela))
            .OrderAsc(QString(TB_UNIDADE::UNIDADE))
            .OpenSQL(unidades);
    }
    doCarregaRotulo(aDados, QString(TB_ORIGEM::Tabela), QString(TB_ORIGEM::ID_ORIGEM), aDados.cdsOrigem);
    doCarregaRotulo(aDados, QString(TB_CSTPIS::Tabela), QString(TB_CSTPIS::ID_CSTPIS), aDados.cdsPis);
    doCarregaRotulo(aDados, QString(TB_CSTCOFINS::Tabela), QString(TB_CSTCOFINS::ID_CSTCOFINS),
                    aDados.cdsCofins);
    doCarregaRotulo(aDados, QString(TB_CSTIPI::Tabela), QString(TB_CSTIPI::ID_CSTIPI), aDados.cdsIpi);
    doConsulta(aDados)
        ->Select(QStringLiteral("*"))
        .From(QString(TB_CFOP::Tabela))
        .OrderAsc(QString(TB_CFOP::CFOP))
        .OpenSQL(&aDados.cdsCfop);

    const bool simples =
        aDados.fIdEmpresaEmissora > 0 && TServiceGeral::IsEmpresaSimplesNacional(aDados.fIdEmpresaEmissora);
    doConsulta(aDados)
        ->Select(QStringLiteral("ID_CST, SIMPLES_NACIONAL,"))
        .Concatenar({QStringLiteral("ID_CST"), QStringLiteral("' - '"), QStringLiteral("DESCRICAO")},
                    QStringLiteral("ROTULO"))
        .From(QString(TB_CST::Tabela))
        .Where(QStringLiteral("SIMPLES_NACIONAL IN (:REGIME, :AMBOS)"))
        .ParamString(QStringLiteral("REGIME"), simples ? QStringLiteral("S") : QStringLiteral("N"))
        .ParamString(QStringLiteral("AMBOS"), QStringLiteral("A"))
        .OrderAsc(QStringLiteral("SIMPLES_NACIONAL, ID_CST"))
        .OpenSQL(&aDados.cdsCstCsosn);
}

void TCodigosFiscais::doFiltraCidade(TdmDados& aDados, const QString& aUF) {
    iDatasetPtr consulta = doConsulta(aDados);
    consulta->Select(QStringLiteral("C.COD_IBGE, C.ID_UF,"))
        .Concatenar({QStringLiteral("C.DESCRICAO"), QStringLiteral("' - '"), QStringLiteral("C.ID_UF")},
                    QStringLiteral("DESCRICAO"))
        .From(QStringLiteral("TB_CIDADE C"));
    if (!aUF.trimmed().isEmpty()) {
        consulta->Where(QStringLiteral("C.ID_UF = :UF"))
            .ParamString(QStringLiteral("UF"), aUF.trimmed().toUpper());
    }
    consulta->OrderAsc(QStringLiteral("C.DESCRICAO")).OpenSQL(&aDados.cdsCidade);
}
