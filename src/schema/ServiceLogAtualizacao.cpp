#include "ServiceLogAtualizacao.h"

#include "DataModuleDados.h"
#include "DatasetFactory.h"
#include "Dialeto.h"
#include "GeradorDDL.h"
#include "ServiceGeral.h"
#include "tabelas/TabelaLogVersao.h"

namespace {

iDatasetPtr novaConsulta() {
    const iDatasetPtr ds = TFactoryDataset::New();
    ds->Connection(TdmDados::Atual().fConexao);
    return ds;
}

} // namespace

void TServiceLogAtualizacao::doCriaTabelaLog() {
    const std::uint8_t tipoBanco = TSelecaoBanco::TipoBanco();
    const iDatasetPtr ds = novaConsulta();
    for (const auto& instrucao :
         TGeradorDDL::doCriarTabela(tipoBanco, TEsquema::Tabela(TB_LOG_VERSAO::Tabela))) {
        ds->Sql(instrucao).ExecSQL();
    }
}

void TServiceLogAtualizacao::doInsert(const QString& aVersao) {
    // The version text comes from a downloaded file: bound, never spliced into the statement.
    const QString agora = TDialeto::Atual().AgoraSql();
    novaConsulta()
        ->Sql(QStringLiteral("INSERT INTO TB_LOG_VERSAO (VERSAO, DATA_LANCAMENTO, DATA_ATUALIZACAO) "
                             "VALUES (:VERSAO, %1, %1)")
                  .arg(agora))
        .ParamString(QStringLiteral("VERSAO"), aVersao)
        .ExecSQL();
}

bool TServiceLogAtualizacao::IsTabelaExiste(const QString& aTabela) {
    return TServiceGeral::IsTabelaExiste(aTabela);
}

bool TServiceLogAtualizacao::IsVersaoExiste(const QString& aVersao) {
    if (aVersao.isEmpty()) {
        return false;
    }
    return novaConsulta()
               ->Sql(QStringLiteral("SELECT VERSAO FROM TB_LOG_VERSAO WHERE VERSAO = :VERSAO"))
               .ParamString(QStringLiteral("VERSAO"), aVersao)
               .ToCount() > 0;
}
