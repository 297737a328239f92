#include "registers/ServiceIbpt.h"

#include "core/Erro.h"
#include "data/ConexaoInterfaces.h"
#include "data/Dialeto.h"
#include "schema/tabelas/TabelaIbpt.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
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

// The columns a load writes, in the order each row binds its values.
QList<TDialeto::TColunaInsercao> doColunas(const TDialeto& aDialeto) {
    const QString aliquota = aDialeto.TipoNumerico(15, 2);
    return {{TB_IBPT::ID_CODIGO, aDialeto.TipoTexto(10)},  {TB_IBPT::EXTIPI, aDialeto.TipoTexto(3)},
            {TB_IBPT::TIPO, aDialeto.TipoInteiro()},       {TB_IBPT::ALIQ_NACIONAL, aliquota},
            {TB_IBPT::ALIQ_IMPORTADO, aliquota},           {TB_IBPT::ALIQ_ESTADUAL, aliquota},
            {TB_IBPT::ALIQ_MUNICIPAL, aliquota},           {TB_IBPT::DATA_INICIO, aDialeto.TipoData()},
            {TB_IBPT::DATA_FIM, aDialeto.TipoData()},      {TB_IBPT::VERSAO, aDialeto.TipoTexto(20)},
            {TB_IBPT::DESCRICAO, aDialeto.TipoTexto(1000)}};
}

// Rows per statement, the fastest measured: Firebird's block runs slower
// past about fifteen inserts; elsewhere 90 rows (990 values) stay within
// every database's limit of bound values (999 on older SQLite).
int doLinhasPorComando(const TDialeto& aDialeto) {
    return aDialeto.TipoBanco() == TipoBanco::Firebird ? 15 : 90;
}

// The rows of a table go in statements of several rows each (the last one
// with what is left), every value a bound parameter. When the database
// refuses a statement, its rows are written again one at a time, so that the
// error names the refused row: a refused statement is undone by itself, and
// on PostgreSQL, where it spoils the whole transaction, a savepoint taken
// before it is restored first.
class TCarga {
public:
    TCarga(const QSqlDatabase& aBanco, const TDialeto& aDialeto, const TTabelaIbpt& aTabela)
        : fDialeto(aDialeto), fTabela(aTabela), fColunas(doColunas(aDialeto)),
          fLinhasPorComando(doLinhasPorComando(aDialeto)),
          fPontoSalvamento(aDialeto.TipoBanco() == TipoBanco::PostgreSQL), fLote(aBanco), fResto(aBanco),
          fLinha(aBanco), fDireto(aBanco) {}

    void doGravar(const TServiceIbpt::TProgressoCarga& aProgresso) {
        const qsizetype total = fTabela.Itens.size();
        for (qsizetype inicio = 0; inicio < total; inicio += fLinhasPorComando) {
            const int linhas = static_cast<int>(std::min<qsizetype>(fLinhasPorComando, total - inicio));
            if (linhas == 1) {
                doGravarLinha(inicio);
            } else {
                doGravarLote(linhas == fLinhasPorComando ? fLote : fResto, inicio, linhas);
            }
            if (aProgresso) {
                aProgresso(static_cast<int>(inicio + linhas));
            }
        }
    }

private:
    void doGravarLote(QSqlQuery& aComando, qsizetype aInicio, int aLinhas) {
        doPreparar(aComando, aLinhas);
        if (fPontoSalvamento) {
            doExecutarDireto(QStringLiteral("SAVEPOINT CARGA_IBPT"));
        }
        for (int i = 0; i < aLinhas; ++i) {
            doVincular(aComando, i * static_cast<int>(fColunas.size()), fTabela.Itens.at(aInicio + i));
        }
        if (aComando.exec()) {
            if (fPontoSalvamento) {
                doExecutarDireto(QStringLiteral("RELEASE SAVEPOINT CARGA_IBPT"));
            }
            return;
        }
        const QSqlError erro = aComando.lastError();
        if (fPontoSalvamento) {
            doExecutarDireto(QStringLiteral("ROLLBACK TO SAVEPOINT CARGA_IBPT"));
        }
        for (qsizetype i = aInicio; i < aInicio + aLinhas; ++i) {
            doGravarLinha(i);
        }
        // Refused together, accepted one by one: the whole statement is named.
        throw EKardoException(
            QStringLiteral("códigos %1 a %2 (linhas %3 a %4 do arquivo): %5")
                .arg(fTabela.Itens.at(aInicio).Codigo, fTabela.Itens.at(aInicio + aLinhas - 1).Codigo)
                .arg(aInicio + 2)
                .arg(aInicio + aLinhas + 1)
                .arg(doTextoErro(erro)),
            erro.nativeErrorCode());
    }

    // Row aIndice of the table, line aIndice + 2 of its file (after the header).
    void doGravarLinha(qsizetype aIndice) {
        doPreparar(fLinha, 1);
        const TItemIbpt& item = fTabela.Itens.at(aIndice);
        doVincular(fLinha, 0, item);
        if (!fLinha.exec()) {
            const QSqlError erro = fLinha.lastError();
            throw EKardoException(QStringLiteral("código %1 (linha %2 do arquivo): %3")
                                      .arg(item.Codigo)
                                      .arg(aIndice + 2)
                                      .arg(doTextoErro(erro)),
                                  erro.nativeErrorCode());
        }
    }

    // Each statement is prepared once, when first used.
    void doPreparar(QSqlQuery& aComando, int aLinhas) const {
        if (aComando.lastQuery().isEmpty() &&
            !aComando.prepare(fDialeto.SqlInserirLinhas(TB_IBPT::Tabela, fColunas, aLinhas))) {
            doFalhaConsulta(aComando);
        }
    }

    void doVincular(QSqlQuery& aComando, int aPrimeiro, const TItemIbpt& aItem) const {
        aComando.bindValue(aPrimeiro, aItem.Codigo);
        // No exception is an empty text, never null: the column is part of the key.
        aComando.bindValue(aPrimeiro + 1, aItem.Ex.isNull() ? QStringLiteral("") : aItem.Ex);
        aComando.bindValue(aPrimeiro + 2, aItem.Tipo);
        aComando.bindValue(aPrimeiro + 3, aItem.Nacional);
        aComando.bindValue(aPrimeiro + 4, aItem.Importado);
        aComando.bindValue(aPrimeiro + 5, aItem.Estadual);
        aComando.bindValue(aPrimeiro + 6, aItem.Municipal);
        aComando.bindValue(aPrimeiro + 7, fTabela.VigenciaInicio);
        aComando.bindValue(aPrimeiro + 8, fTabela.VigenciaFim);
        aComando.bindValue(aPrimeiro + 9, fTabela.Versao);
        aComando.bindValue(aPrimeiro + 10, aItem.Descricao);
    }

    void doExecutarDireto(const QString& aSql) {
        if (!fDireto.exec(aSql)) {
            doFalhaConsulta(fDireto);
        }
    }

    const TDialeto& fDialeto;
    const TTabelaIbpt& fTabela;
    const QList<TDialeto::TColunaInsercao> fColunas;
    const int fLinhasPorComando;
    const bool fPontoSalvamento;
    // Full statements, the last shorter one, one row, and the savepoints.
    QSqlQuery fLote;
    QSqlQuery fResto;
    QSqlQuery fLinha;
    QSqlQuery fDireto;
};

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
    std::optional<TCarga> carga;
    try {
        if (transacaoPropria) {
            conexao->AbrirTransacao();
        }
        doLimpaTabela();
        carga.emplace(std::any_cast<QSqlDatabase>(conexao->RetornaConexao()), fSessao->Dialeto(), aTabela);
        carga->doGravar(aProgresso);
        carga.reset();
        if (transacaoPropria) {
            conexao->FecharTransacao();
        }
    } catch (const std::exception& e) {
        if (transacaoPropria && conexao->isTransacaoAberta()) {
            conexao->CancelarTransacao();
        }
        carga.reset();
        doRelancarComPrefixo(QStringLiteral("Erro [CARREGAR TABELA IBPT]: "), e);
    }
    return static_cast<int>(aTabela.Itens.size());
}
