#include "registers/ServiceEmissor.h"

#include "data/DataModuleDados.h"
#include "data/DatasetFactory.h"
#include "core/Erro.h"
#include "registers/SegredoBanco.h"
#include "schema/tabelas/TabelaEmpresa.h"

namespace {

iDatasetPtr doNovaConsulta() {
    iDatasetPtr consulta = TFactoryDataset::New();
    consulta->Connection(TdmDados::Atual().fConexao);
    return consulta;
}

QString doContem(const QString& aTexto) {
    return QLatin1Char('%') + aTexto + QLatin1Char('%');
}

} // namespace

void TServiceEmissor::doConsultar(const QString& aTermo, TRecordSet& aCDS) {
    iDatasetPtr consulta = doNovaConsulta();
    consulta->Select(QStringLiteral("*")).From(TB_EMPRESA::Tabela);
    if (!aTermo.isEmpty()) {
        consulta->Where(QStringLiteral("(CNPJ LIKE :CNPJ OR RAZAO_SOCIAL LIKE :RAZAO_SOCIAL)"))
            .ParamString(QStringLiteral("CNPJ"), doContem(aTermo.left(14)))
            .ParamString(QStringLiteral("RAZAO_SOCIAL"), doContem(aTermo));
    }
    consulta->OrderAsc(TB_EMPRESA::RAZAO_SOCIAL).OpenSQL(&aCDS);
    TSegredoBanco::doRevelarSegredos(aCDS, TSegredoBanco::CamposSegredoEmissor());
    aCDS.FieldByName(TB_EMPRESA::ID_EMPRESA).DefinirMarca(TMarcaEscrita::Chave);
    aCDS.FieldByName(TB_EMPRESA::ALIQUOTA_SN).DefinirFormatoExibicao(QStringLiteral("#0.00"));
    aCDS.First();
}

void TServiceEmissor::doCarregarEmissores(TRecordSet& aCDS, const QString& aStatus) {
    iDatasetPtr consulta = doNovaConsulta();
    consulta->Select(QStringLiteral("E.*,"))
        .Concatenar({QStringLiteral("E.RAZAO_SOCIAL"), QStringLiteral("' - '"), QStringLiteral("E.CNPJ")},
                    QStringLiteral("LABEL"))
        .From(QStringLiteral("TB_EMPRESA E"));
    if (!aStatus.isEmpty()) {
        consulta->Where(QStringLiteral("E.STATUS = :STATUS")).ParamString(QStringLiteral("STATUS"), aStatus);
    }
    consulta->OrderAsc(QStringLiteral("E.RAZAO_SOCIAL")).OpenSQL(&aCDS);
    TSegredoBanco::doRevelarSegredos(aCDS, TSegredoBanco::CamposSegredoEmissor());
    aCDS.First();
}

void TServiceEmissor::doCarregaEmissor(int aIdEmissor, TRecordSet& aCDS) {
    doNovaConsulta()
        ->Select(QStringLiteral("*"))
        .From(TB_EMPRESA::Tabela)
        .Where(QStringLiteral("ID_EMPRESA = :ID_EMPRESA"))
        .ParamInteger(QStringLiteral("ID_EMPRESA"), aIdEmissor)
        .OpenSQL(&aCDS);
    if (aCDS.IsEmpty()) {
        throw EKardoException(QStringLiteral("Emissor não encontrado !"));
    }
    TSegredoBanco::doRevelarSegredos(aCDS, TSegredoBanco::CamposSegredoEmissor());
    aCDS.First();
}

bool TServiceEmissor::CnpjNesseEnderecoJaExiste(const QString& aCNPJ, const QString& aStatus, int aIdEmissor,
                                                const QString& aRua) {
    iDatasetPtr consulta = doNovaConsulta();
    consulta->Select(QStringLiteral("ID_EMPRESA"))
        .From(TB_EMPRESA::Tabela)
        .Where(QStringLiteral("CNPJ = :CNPJ"))
        .WhereAdd(QStringLiteral("AND STATUS = :STATUS"))
        .WhereAdd(QStringLiteral("AND ENDERECO = :ENDERECO"))
        .ParamString(QStringLiteral("CNPJ"), aCNPJ)
        .ParamString(QStringLiteral("STATUS"), aStatus)
        .ParamString(QStringLiteral("ENDERECO"), aRua);
    if (aIdEmissor != 0) {
        consulta->WhereAdd(QStringLiteral("AND ID_EMPRESA <> :ID_EMPRESA"))
            .ParamInteger(QStringLiteral("ID_EMPRESA"), aIdEmissor);
    }
    return consulta->ToCount() > 0;
}

void TServiceEmissor::doExcluir(int aId) {
    doNovaConsulta()
        ->Sql(QStringLiteral("DELETE FROM TB_EMPRESA WHERE ID_EMPRESA = :ID_EMPRESA"))
        .ParamInteger(QStringLiteral("ID_EMPRESA"), aId)
        .ExecSQL();
}

void TServiceEmissor::doInativarEmissor(int aIdEmissor) {
    doNovaConsulta()
        ->Sql(QStringLiteral("UPDATE TB_EMPRESA SET STATUS = :STATUS WHERE ID_EMPRESA = :ID_EMPRESA"))
        .ParamString(QStringLiteral("STATUS"), StatusInativo)
        .ParamInteger(QStringLiteral("ID_EMPRESA"), aIdEmissor)
        .ExecSQL();
}

int TServiceEmissor::ToCountEmissores(const QString& aStatus) {
    iDatasetPtr consulta = doNovaConsulta();
    consulta->Select(QStringLiteral("COUNT(*)")).From(TB_EMPRESA::Tabela);
    if (!aStatus.isEmpty()) {
        consulta->Where(QStringLiteral("STATUS = :STATUS")).ParamString(QStringLiteral("STATUS"), aStatus);
    }
    return static_cast<int>(consulta->ToResultInteger());
}
