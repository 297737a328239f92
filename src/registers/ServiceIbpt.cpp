#include "registers/ServiceIbpt.h"

#include "core/Erro.h"
#include "data/Dialeto.h"
#include "schema/tabelas/TabelaIbpt.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <any>
#include <optional>

namespace {

QString doTextoErro(const QSqlError& aErro) {
    const QString texto = aErro.databaseText().trimmed();
    return texto.isEmpty() ? aErro.driverText().trimmed() : texto;
}

[[noreturn]] void doFalhaConsulta(const QSqlQuery& aConsulta) {
    const QSqlError erro = aConsulta.lastError();
    throw EKardoException(doTextoErro(erro), erro.nativeErrorCode());
}

void doInserir(QSqlQuery& aInsercao, const TTabelaIbpt& aTabela,
               const TServiceIbpt::TProgressoCarga& aProgresso) {
    const QString sql = QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                            .arg(TB_IBPT::Tabela, TB_IBPT::ID_CODIGO, TB_IBPT::EXTIPI, TB_IBPT::TIPO,
                                 TB_IBPT::ALIQ_NACIONAL, TB_IBPT::ALIQ_IMPORTADO, TB_IBPT::ALIQ_ESTADUAL,
                                 TB_IBPT::ALIQ_MUNICIPAL, TB_IBPT::DATA_INICIO)
                            .arg(TB_IBPT::DATA_FIM, TB_IBPT::VERSAO, TB_IBPT::DESCRICAO);
    if (!aInsercao.prepare(sql)) {
        doFalhaConsulta(aInsercao);
    }
    const QVariant inicio(aTabela.VigenciaInicio);
    const QVariant fim(aTabela.VigenciaFim);
    const QVariant versao(aTabela.Versao);
    for (qsizetype i = 0; i < aTabela.Itens.size(); ++i) {
        const TItemIbpt& item = aTabela.Itens.at(i);
        aInsercao.bindValue(0, item.Codigo);
        // No exception is an empty text, never null: the column is part of the key.
        aInsercao.bindValue(1, item.Ex.isNull() ? QStringLiteral("") : item.Ex);
        aInsercao.bindValue(2, item.Tipo);
        aInsercao.bindValue(3, item.Nacional);
        aInsercao.bindValue(4, item.Importado);
        aInsercao.bindValue(5, item.Estadual);
        aInsercao.bindValue(6, item.Municipal);
        aInsercao.bindValue(7, inicio);
        aInsercao.bindValue(8, fim);
        aInsercao.bindValue(9, versao);
        aInsercao.bindValue(10, item.Descricao);
        if (!aInsercao.exec()) {
            const QSqlError erro = aInsercao.lastError();
            throw EKardoException(QStringLiteral("código %1 (linha %2 do arquivo): %3")
                                      .arg(item.Codigo)
                                      .arg(i + 2)
                                      .arg(doTextoErro(erro)),
                                  erro.nativeErrorCode());
        }
        if (aProgresso && ((i + 1) % 100 == 0 || i + 1 == aTabela.Itens.size())) {
            aProgresso(static_cast<int>(i + 1));
        }
    }
}

} // namespace

TServiceIbpt::TServiceIbpt(TSessaoBancoPtr aSessao) : fSessao(std::move(aSessao)) {}

void TServiceIbpt::doConsultar(const QString& aTermo, TRecordSet& aCDS) const {
    iDatasetPtr consulta = fSessao->NovaConsulta();
    consulta->Select(QStringLiteral("*")).From(TB_IBPT::Tabela);
    if (!aTermo.isEmpty()) {
        const QString like = fSessao->Dialeto().ParametroPadraoLike(QStringLiteral("TERMO"));
        consulta->Where(QStringLiteral("(UPPER(%1) LIKE %2 OR %3 LIKE %2)")
                            .arg(TB_IBPT::DESCRICAO, like, TB_IBPT::ID_CODIGO));
        // The wildcards go into the bound value, never into the SQL text.
        consulta->ParamString(QStringLiteral("TERMO"), QLatin1Char('%') + aTermo + QLatin1Char('%'));
    }
    consulta->OrderAsc(TB_IBPT::DESCRICAO).OpenSQL(&aCDS);
    for (const QLatin1StringView chave : {TB_IBPT::ID_CODIGO, TB_IBPT::EXTIPI, TB_IBPT::TIPO}) {
        if (TCampo* campo = aCDS.FindField(chave)) {
            campo->DefinirMarca(TMarcaEscrita::Chave);
        }
    }
    aCDS.First();
}

void TServiceIbpt::doLimpaTabela() const {
    fSessao->NovaConsulta()->Sql(QStringLiteral("DELETE FROM %1").arg(TB_IBPT::Tabela)).ExecSQL();
}

int TServiceIbpt::doCarregar(const TTabelaIbpt& aTabela, const TProgressoCarga& aProgresso) const {
    if (aTabela.Itens.size() < kMinimoLinhas) {
        throw EKardoException(QStringLiteral("Não existem registros de baixados !"));
    }
    const iConexaoPtr& conexao = fSessao->Conexao();
    const bool transacaoPropria = !conexao->isTransacaoAberta();
    // Outlives a failure until the rollback: a prepared statement is freed
    // after the transaction it failed in is undone.
    std::optional<QSqlQuery> insercao;
    try {
        if (transacaoPropria) {
            conexao->AbrirTransacao();
        }
        doLimpaTabela();
        insercao.emplace(std::any_cast<QSqlDatabase>(conexao->RetornaConexao()));
        doInserir(*insercao, aTabela, aProgresso);
        insercao.reset();
        if (transacaoPropria) {
            conexao->FecharTransacao();
        }
    } catch (const std::exception& e) {
        if (transacaoPropria && conexao->isTransacaoAberta()) {
            conexao->CancelarTransacao();
        }
        insercao.reset();
        doRelancarComPrefixo(QStringLiteral("Erro [CARREGAR TABELA IBPT]: "), e);
    }
    return static_cast<int>(aTabela.Itens.size());
}
