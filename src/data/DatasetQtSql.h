#pragma once

#include "data/DatasetInterfaces.h"

#include <QSqlQuery>

#include <optional>

class TDialeto;

// iDataset on Qt SQL (access layer 0), bound to a TConexaoQtSql.
//
// Parameters are bound by name: each ":NAME" marker of the statement takes
// the parameter of that name (the exact name; a name may serve several
// markers). The markers are turned into "?" here, the same way for every
// driver, and each position is bound with the value of its marker's name:
// markers inside quotes or comments and PostgreSQL "::" casts are left
// alone. A marker without a parameter ("Parâmetro :NOME não informado") or a
// parameter no marker names ("Parâmetro NOME não existe na instrução") fails
// before the statement reaches the database. A statement with no parameters
// and no markers, or a DDL/PSQL text with no parameters (whose ":name" are
// PSQL variables), is sent as written. Setting a parameter again replaces its
// value; in a list given to SetParams the last of a repeated name counts.
//
// Values as the drivers take them: booleans as the integers 1/0 (flags are
// SMALLINT columns; see TDialeto::TipoBooleano), except on PostgreSQL, where
// they go as the text '1'/'0' so that SMALLINT and BOOLEAN columns both take
// them; blobs as QByteArray; date-times as QDateTime (ISO text on SQLite).
//
// Firebird: a statement keeps its attachment alive past the connection's
// close, so the query is released right after a command and after a result
// has been copied into a record set. A result left open by OpenSQL without a
// target is released by TConexaoQtSql before it closes.
//
// The connection stays open between statements. A statement that fails
// because the connection itself is gone (server restarted, idle connection
// dropped) closes it, so that the next statement opens a new one; the failed
// statement is never repeated, since a command may have reached the database.
class TDatasetQtSql final : public iDataset {
public:
    TDatasetQtSql();
    ~TDatasetQtSql() override;
    TDatasetQtSql(const TDatasetQtSql&) = delete;
    TDatasetQtSql& operator=(const TDatasetQtSql&) = delete;

    static iDatasetPtr New();

    iDataset& Connection(const iConexaoPtr& aConexao) override;
    iDataset& ExecSQL() override;
    iDataset& OpenSQL(TRecordSet* ACDS = nullptr) override;
    iDataset& ResetComponent() override;
    iDataset& StoreLog() override;
    QSqlQuery& Dataset() override;
    iDataset& OpenCDS_Array(const QStringList& ASQL, const std::vector<TRecordSet*>& ACDS) override;
    std::unique_ptr<TRecordSet> OpenSQLToCDS() override;
    iDataset& SetParams(const TListaParametros& aParams) override;
    iDataset& BindParams() override;
    iDataset& ParamInteger(const QString& aChave, qlonglong aValue) override;
    iDataset& ParamString(const QString& aChave, const QString& aValue) override;
    iDataset& ParamFloat(const QString& aChave, double aValue) override;
    iDataset& ParamBoolean(const QString& aChave, bool aValue) override;
    iDataset& ParamDate(const QString& aChave, const QDate& aValue) override;
    iDataset& ParamDateTime(const QString& aChave, const QDateTime& aValue) override;
    iDataset& ParamTime(const QString& aChave, const QTime& aValue) override;
    iDataset& ParamBloby(const QString& aChave, const QByteArray& aValue) override;
    int ToCount() override;
    qlonglong ToResultInteger() override;
    double ToResultDouble() override;
    QString ToResultString() override;
    QDateTime ToResultDate() override;
    iDataset& Select(const QString& ASQL) override;
    iDataset& SelectAdd(const QString& ASQL) override;
    iDataset& From(const QString& ASQL) override;
    iDataset& Join(const QString& ATabela, const QString& ACampoLeft, const QString& ACampoRight) override;
    iDataset& LeftJoin(const QString& ATabela, const QString& ACampoLeft,
                       const QString& ACampoRight) override;
    iDataset& RightJoin(const QString& ATabela, const QString& ACampoLeft,
                        const QString& ACampoRight) override;
    iDataset& Where(const QString& ASQL) override;
    iDataset& WhereAdd(const QString& ASQL) override;
    iDataset& Limit(int ALimite) override;
    iDataset& OrderDesc(const QString& ASQL) override;
    iDataset& OrderAsc(const QString& ASQL) override;
    iDataset& Group(const QString& ASQL) override;
    iDataset& Having(const QString& ASQL) override;
    iDataset& UnionAll() override;
    iDataset& Concatenar(const QStringList& AValores, const QString& AApelido) override;
    iDataset& Sql(const QString& ASQL) override;

    QString TextoSql() const override { return fSql; }
    const TListaParametros& Parametros() const override { return fParametros; }

    // The statement with its ":NAME" markers turned into "?", and the names
    // of the markers in order (a repeated name appears each time).
    static QString doTextoPosicional(const QString& aSql, QStringList& aMarcadores);

    // For each marker, the position in aParametros of the parameter of that
    // name (the last one when a name was given twice). Raises when a marker
    // has no parameter or a parameter has no marker.
    static QList<qsizetype> doParametrosDosMarcadores(const QStringList& aMarcadores,
                                                      const TListaParametros& aParametros);

    // The value a parameter is bound with on a driver (QSqlDriver::DbmsType).
    static QVariant doValorParaDriver(const TParametro& aParametro, int aTipoDriver);

    // Releases the open results of every dataset on the Qt connection of that
    // name; called before the connection closes.
    static void doLiberarConsultas(const QString& aNomeConexao);

private:
    enum class TModo { Comando, Consulta };

    iDataset& doAcrescentar(const QString& aLinha);
    iDataset& doDefinirParametro(TParametro aParametro);
    const TDialeto& doDialeto() const;
    QSqlDatabase doBanco() const;
    void doExecutar(TModo aModo);
    void doLiberarConsulta();
    void doLimparMontagem();

    QString fSql;
    TListaParametros fParametros;
    iConexaoPtr fConexao;
    QSqlQuery fConsulta;
    // Marker names of the prepared statement; none when it was sent as written.
    std::optional<QStringList> fMarcadores;
    // Connection name of a result left open (OpenSQL without target).
    QString fNomeConexaoAberta;
};
