/*
 * Runs statements either through the session's usual query object or through a cache of prepared
 * QSqlQuery objects keyed by statement text. In direct mode each text is turned into positional
 * form once. Each run then binds the parameters by position, using the marker list stored with
 * that query. Driver errors become EKardoException with the database message and native code.
 */
#include "data/InstrucoesPreparadas.h"

#include "core/Erro.h"
#include "data/DatasetQtSql.h"

#include <QSqlDriver>
#include <QSqlError>

#include <any>
#include <typeinfo>

namespace {

// Prefers the server's own message; the driver text is the fallback when the server gave none.
[[noreturn]] void doFalha(const QSqlError& aErro) {
    QString texto = aErro.databaseText().trimmed();
    if (texto.isEmpty()) {
        texto = aErro.driverText().trimmed();
    }
    throw EKardoException(QStringLiteral("Erro [EXECUTAR SQL]: ") + texto, aErro.nativeErrorCode());
}

} // namespace

TInstrucoesPreparadas::TInstrucoesPreparadas(const TSessaoBancoPtr& aSessao) : fSessao(aSessao) {
    // Direct mode needs the log off and a QSqlDatabase inside the connection's std::any. The
    // driver kind is read once and later steers value conversion.
    fDireto = !aSessao->Conexao()->isGravarLogSql() &&
              aSessao->Conexao()->RetornaConexao().type() == typeid(QSqlDatabase);
    if (fDireto) {
        fBanco = std::any_cast<QSqlDatabase>(aSessao->Conexao()->RetornaConexao());
        const QSqlDriver* driver = fBanco.driver();
        fTipoDriver = driver != nullptr ? driver->dbmsType() : QSqlDriver::UnknownDbms;
    }
}

void TInstrucoesPreparadas::doExecutar(const QString& aSql, const TListaParametros& aParametros) {
    if (!fDireto) {
        fSessao->NovaConsulta()->Sql(aSql).SetParams(aParametros).ExecSQL();
        return;
    }
    // operator[] leaves an empty slot the first time a text is seen. If prepare raises, the slot
    // stays empty and the next call prepares again.
    std::unique_ptr<TPreparada>& preparada = fPreparadas[aSql];
    if (!preparada) {
        auto nova = std::make_unique<TPreparada>(TPreparada{QSqlQuery(fBanco), {}});
        const QString posicional = TDatasetQtSql::doTextoPosicional(aSql, nova->Marcadores);
        if (!nova->Consulta.prepare(posicional)) {
            doFalha(nova->Consulta.lastError());
        }
        preparada = std::move(nova);
    }
    TPreparada& p = *preparada;
    // posicoes maps each positional marker, in order, to its index in aParametros.
    const QList<qsizetype> posicoes = TDatasetQtSql::doParametrosDosMarcadores(p.Marcadores, aParametros);
    for (qsizetype i = 0; i < posicoes.size(); ++i) {
        p.Consulta.bindValue(static_cast<int>(i),
                             TDatasetQtSql::doValorParaDriver(aParametros[posicoes[i]], fTipoDriver));
    }
    if (!p.Consulta.exec()) {
        doFalha(p.Consulta.lastError());
    }
}
