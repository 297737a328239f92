/*
 * Issuers register built on TServiceCadastro, with the key numbered by the database. The base
 * search runs the descriptor and then calls doAposConsultar, which puts the secret columns in
 * clear and formats ALIQUOTA_SN. The other loads read rows as stored. The class also counts
 * issuers by status, checks a CNPJ at an address against other issuers, and inactivates an issuer
 * by updating its STATUS.
 */
#include "registers/ServiceEmissor.h"

#include "core/Erro.h"
#include "registers/SegredoBanco.h"
#include "schema/tabelas/TabelaEmpresa.h"

namespace {

TDescritorCadastro doDescritor() {
    TDescritorCadastro d;
    d.Tabela = QString(TB_EMPRESA::Tabela);
    d.CampoChave = QString(TB_EMPRESA::ID_EMPRESA);
    // With Banco, the INSERT does not write ID_EMPRESA, and the database assigns it.
    d.ChaveNova = TChaveNova::Banco;
    // Only the first 14 characters of the text are compared with CNPJ.
    d.Busca = {{QString(TB_EMPRESA::CNPJ), TComparacaoBusca::Contem, 14},
               {QString(TB_EMPRESA::RAZAO_SOCIAL), TComparacaoBusca::Contem}};
    d.Ordem = QString(TB_EMPRESA::RAZAO_SOCIAL);
    return d;
}

} // namespace

TServiceEmissor::TServiceEmissor(TSessaoBancoPtr aSessao)
    : TServiceCadastro(std::move(aSessao), doDescritor()) {}

void TServiceEmissor::doAposConsultar(TRecordSet& aCDS) const {
    // This runs after the search's rows are read and before the cursor moves to the first row. The
    // stored secrets are replaced by their clear values using the session, so only doConsultar
    // shows them in clear.
    TSegredoBanco(*Sessao()).doRevelarSegredos(aCDS, TSegredoBanco::CamposSegredoEmissor());
    aCDS.FieldByName(TB_EMPRESA::ALIQUOTA_SN).DefinirFormatoExibicao(QStringLiteral("#0.00"));
}

void TServiceEmissor::doCarregarEmissores(TRecordSet& aCDS, const QString& aStatus) const {
    iDatasetPtr consulta = doNovaConsulta();
    // The trailing comma lets Concatenar append its expression as LABEL, for example "ACME LTDA -
    // 12345678000199".
    consulta->Select(QStringLiteral("E.*,"))
        .Concatenar({QStringLiteral("E.RAZAO_SOCIAL"), QStringLiteral("' - '"), QStringLiteral("E.CNPJ")},
                    QStringLiteral("LABEL"))
        .From(QStringLiteral("TB_EMPRESA E"));
    // An empty status adds no WHERE, so every issuer is loaded.
    if (!aStatus.isEmpty()) {
        consulta->Where(QStringLiteral("E.STATUS = :STATUS")).ParamString(QStringLiteral("STATUS"), aStatus);
    }
    consulta->OrderAsc(QStringLiteral("E.RAZAO_SOCIAL")).OpenSQL(&aCDS);
    aCDS.First();
}

void TServiceEmissor::doCarregaEmissor(int aIdEmissor, TRecordSet& aCDS) const {
    doNovaConsulta()
        ->Select(QStringLiteral("*"))
        .From(TB_EMPRESA::Tabela)
        .Where(QStringLiteral("ID_EMPRESA = :ID_EMPRESA"))
        .ParamInteger(QStringLiteral("ID_EMPRESA"), aIdEmissor)
        .OpenSQL(&aCDS);
    // A missing issuer raises an error instead of leaving the caller with an empty record set.
    if (aCDS.IsEmpty()) {
        throw EKardoException(QStringLiteral("Emissor não encontrado !"));
    }
    aCDS.First();
}

bool TServiceEmissor::CnpjNesseEnderecoJaExiste(const QString& aCNPJ, const QString& aStatus, int aIdEmissor,
                                                const QString& aRua) const {
    iDatasetPtr consulta = doNovaConsulta();
    consulta->Select(QStringLiteral("ID_EMPRESA"))
        .From(TB_EMPRESA::Tabela)
        .Where(QStringLiteral("CNPJ = :CNPJ"))
        .WhereAdd(QStringLiteral("AND STATUS = :STATUS"))
        .WhereAdd(QStringLiteral("AND ENDERECO = :ENDERECO"))
        .ParamString(QStringLiteral("CNPJ"), aCNPJ)
        .ParamString(QStringLiteral("STATUS"), aStatus)
        .ParamString(QStringLiteral("ENDERECO"), aRua);
    // An id of 0 (an issuer not yet saved) compares against every row. Any other id excludes
    // itself; for example, editing issuer 7 without changes finds only other issuers with the same
    // CNPJ, status and street.
    if (aIdEmissor != 0) {
        consulta->WhereAdd(QStringLiteral("AND ID_EMPRESA <> :ID_EMPRESA"))
            .ParamInteger(QStringLiteral("ID_EMPRESA"), aIdEmissor);
    }
    return consulta->ToCount() > 0;
}

void TServiceEmissor::doInativarEmissor(int aIdEmissor) const {
    // Only STATUS changes, to "INATIVO"; the row is kept.
    doNovaConsulta()
        ->Sql(QStringLiteral("UPDATE TB_EMPRESA SET STATUS = :STATUS WHERE ID_EMPRESA = :ID_EMPRESA"))
        .ParamString(QStringLiteral("STATUS"), StatusInativo)
        .ParamInteger(QStringLiteral("ID_EMPRESA"), aIdEmissor)
        .ExecSQL();
}

int TServiceEmissor::ToCountEmissores(const QString& aStatus) const {
    iDatasetPtr consulta = doNovaConsulta();
    consulta->Select(QStringLiteral("COUNT(*)")).From(TB_EMPRESA::Tabela);
    if (!aStatus.isEmpty()) {
        consulta->Where(QStringLiteral("STATUS = :STATUS")).ParamString(QStringLiteral("STATUS"), aStatus);
    }
    // The COUNT(*) result is narrowed to int.
    return static_cast<int>(consulta->ToResultInteger());
}
