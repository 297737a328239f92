#pragma once

#include "data/DatasetInterfaces.h"

#include <QSqlQuery>

class TDialeto;

// iDataset on Qt SQL (access layer 0), bound to a TConexaoQtSql.
//
// Parameters are bound by position: the n-th parameter of the list goes to
// the n-th ":NAME" marker of the statement, whatever its name. The markers
// are turned into "?" here, the same way for every driver: markers inside
// quotes or comments and PostgreSQL "::" casts are left alone; unbound
// markers get null; more parameters than markers is an error. A statement
// with no parameters and no markers, or a DDL/PSQL text with no parameters
// (whose ":name" are PSQL variables), is sent as written.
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

    // The statement with its ":NAME" markers turned into "?", and how many
    // there were.
    static QString doTextoPosicional(const QString& aSql, int& aQuantidadeMarcadores);

    // The value a parameter is bound with on a driver (QSqlDriver::DbmsType).
    static QVariant doValorParaDriver(const TParametro& aParametro, int aTipoDriver);

    // Releases the open results of every dataset on the Qt connection of that
    // name; called before the connection closes.
    static void doLiberarConsultas(const QString& aNomeConexao);

private:
    enum class TModo { Comando, Consulta };

    iDataset& doAcrescentar(const QString& aLinha);
    const TDialeto& doDialeto() const;
    QSqlDatabase doBanco() const;
    void doExecutar(TModo aModo);
    void doLiberarConsulta();
    void doLimparMontagem();

    QString fSql;
    TListaParametros fParametros;
    iConexaoPtr fConexao;
    QSqlQuery fConsulta;
    // Markers of the prepared statement; -1 when it was sent as written.
    int fMarcadores = -1;
    // Connection name of a result left open (OpenSQL without target).
    QString fNomeConexaoAberta;
};
