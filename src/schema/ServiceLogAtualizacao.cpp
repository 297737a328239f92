/*
 * Keeps the record of applied release updates in TB_LOG_VERSAO through one database session. The
 * constructor rejects a missing session, and every method opens a fresh query on that session.
 * doCriaTabelaLog builds the table from the shared schema definition in the session's dialect,
 * doInsert records a version, and IsVersaoExiste looks one up.
 */
#include "schema/ServiceLogAtualizacao.h"

#include "core/Erro.h"
#include "data/Dialeto.h"
#include "data/ServiceGeral.h"
#include "schema/GeradorDDL.h"
#include "schema/tabelas/TabelaLogVersao.h"

TServiceLogAtualizacao::TServiceLogAtualizacao(TSessaoBancoPtr aSessao) : fSessao(std::move(aSessao)) {
    if (!fSessao) {
        throw EKardoException(QStringLiteral("Serviço sem sessão com o banco de dados."));
    }
}

void TServiceLogAtualizacao::doCriaTabelaLog() const {
    const iDatasetPtr ds = fSessao->NovaConsulta();
    for (const auto& instrucao :
         TGeradorDDL::doCriarTabela(fSessao->TipoBanco(), TEsquema::Tabela(TB_LOG_VERSAO::Tabela))) {
        // Each generated statement is executed on its own, since the generator returns a list for
        // a table.
        ds->Sql(instrucao).ExecSQL();
    }
}

void TServiceLogAtualizacao::doInsert(const QString& aVersao) const {
    // The version text comes from a downloaded file: bound, never spliced into the statement.
    const QString agora = fSessao->Dialeto().AgoraSql();
    fSessao->NovaConsulta()
        ->Sql(QStringLiteral("INSERT INTO TB_LOG_VERSAO (VERSAO, DATA_LANCAMENTO, DATA_ATUALIZACAO) "
                             "VALUES (:VERSAO, %1, %1)")
                  .arg(agora))
        .ParamString(QStringLiteral("VERSAO"), aVersao)
        .ExecSQL();
}

bool TServiceLogAtualizacao::IsTabelaExiste(const QString& aTabela) const {
    return TServiceGeral(fSessao).IsTabelaExiste(aTabela);
}

bool TServiceLogAtualizacao::IsVersaoExiste(const QString& aVersao) const {
    if (aVersao.isEmpty()) {
        return false;
    }
    return fSessao->NovaConsulta()
               ->Sql(QStringLiteral("SELECT VERSAO FROM TB_LOG_VERSAO WHERE VERSAO = :VERSAO"))
               .ParamString(QStringLiteral("VERSAO"), aVersao)
               .ToCount() > 0;
}
