/*
 * Fills the data module's shared code-list record sets, each from a fresh query on the module's
 * session built with the query builder's Select, From, Where and OrderAsc chain and opened into
 * the target record set. The label lists come from a helper that adds a "code - description"
 * column named ROTULO. The CST/CSOSN list depends on the issuer's tax regime, so it is loaded
 * last, after the issuer is known. The city list is rebuilt separately on each call with an
 * optional state filter.
 */
#include "registers/CodigosFiscais.h"

#include "data/DataModuleDados.h"
#include "data/ServiceGeral.h"
#include "schema/Tabelas.h"

namespace {

// Each call asks the session for a new query, so no two lists share a query object or its state.
iDatasetPtr doConsulta(const TdmDados& aDados) {
    return aDados.Sessao()->NovaConsulta();
}

// "code - description" lists of the read-only code tables.
void doCarregaRotulo(const TdmDados& aDados, const QString& aTabela, const QString& aCodigo,
                     TRecordSet& aCDS) {
    // The trailing comma after the code column lets the ROTULO expression from Concatenar follow
    // it in the same select list. For example, for TB_CSTPIS this selects ID_CSTPIS plus ID_CSTPIS
    // ' - ' DESCRICAO as ROTULO, ordered by ID_CSTPIS.
    doConsulta(aDados)
        ->Select(aCodigo + QLatin1Char(','))
        .Concatenar({aCodigo, QStringLiteral("' - '"), QStringLiteral("DESCRICAO")}, QStringLiteral("ROTULO"))
        .From(aTabela)
        .OrderAsc(aCodigo)
        .OpenSQL(&aCDS);
}

} // namespace

void TCodigosFiscais::doCarregaCodigosFiscais() {
    TdmDados& dados = fDados;
    // The same unit query runs twice, once into each record set, so each of the two lists gets its
    // own result to browse.
    for (TRecordSet* unidades : {&dados.cdsUnidadeTributavel, &dados.cdsUnidade}) {
        doConsulta(dados)
            ->Select(QStringLiteral("*"))
            .From(QString(TB_UNIDADE::Tabela))
            .OrderAsc(QString(TB_UNIDADE::UNIDADE))
            .OpenSQL(unidades);
    }
    doCarregaRotulo(dados, QString(TB_ORIGEM::Tabela), QString(TB_ORIGEM::ID_ORIGEM), dados.cdsOrigem);
    doCarregaRotulo(dados, QString(TB_CSTPIS::Tabela), QString(TB_CSTPIS::ID_CSTPIS), dados.cdsPis);
    doCarregaRotulo(dados, QString(TB_CSTCOFINS::Tabela), QString(TB_CSTCOFINS::ID_CSTCOFINS),
                    dados.cdsCofins);
    doCarregaRotulo(dados, QString(TB_CSTIPI::Tabela), QString(TB_CSTIPI::ID_CSTIPI), dados.cdsIpi);
    doConsulta(dados)
        ->Select(QStringLiteral("*"))
        .From(QString(TB_CFOP::Tabela))
        .OrderAsc(QString(TB_CFOP::CFOP))
        .OpenSQL(&dados.cdsCfop);

    // An issuer id of zero or less skips the service call and counts as not Simples Nacional. For
    // example, with id 0 REGIME is "N", so only rows flagged "N" or "A" load.
    const int emissor = dados.IdEmpresaEmissora();
    const bool simples = emissor > 0 && TServiceGeral(dados.Sessao()).IsEmpresaSimplesNacional(emissor);
    doConsulta(dados)
        ->Select(QStringLiteral("ID_CST, SIMPLES_NACIONAL,"))
        .Concatenar({QStringLiteral("ID_CST"), QStringLiteral("' - '"), QStringLiteral("DESCRICAO")},
                    QStringLiteral("ROTULO"))
        .From(QString(TB_CST::Tabela))
        .Where(QStringLiteral("SIMPLES_NACIONAL IN (:REGIME, :AMBOS)"))
        .ParamString(QStringLiteral("REGIME"), simples ? QStringLiteral("S") : QStringLiteral("N"))
        .ParamString(QStringLiteral("AMBOS"), QStringLiteral("A"))
        .OrderAsc(QStringLiteral("SIMPLES_NACIONAL, ID_CST"))
        .OpenSQL(&dados.cdsCstCsosn);
}

void TCodigosFiscais::doFiltraCidade(const QString& aUF) {
    TdmDados& dados = fDados;
    iDatasetPtr consulta = doConsulta(dados);
    consulta->Select(QStringLiteral("C.COD_IBGE, C.ID_UF,"))
        .Concatenar({QStringLiteral("C.DESCRICAO"), QStringLiteral("' - '"), QStringLiteral("C.ID_UF")},
                    QStringLiteral("DESCRICAO"))
        .From(QStringLiteral("TB_CIDADE C"));
    // A blank or whitespace-only aUF adds no WHERE clause, so every city is listed.
    if (!aUF.trimmed().isEmpty()) {
        // The state is trimmed and upper-cased before binding, so " sp " matches "SP".
        consulta->Where(QStringLiteral("C.ID_UF = :UF"))
            .ParamString(QStringLiteral("UF"), aUF.trimmed().toUpper());
    }
    consulta->OrderAsc(QStringLiteral("C.DESCRICAO")).OpenSQL(&dados.cdsCidade);
}
