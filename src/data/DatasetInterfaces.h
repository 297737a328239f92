#pragma once

#include "data/ConexaoInterfaces.h"
#include "data/RecordSet.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>

#include <memory>
#include <vector>

class QSqlQuery;

// One statement at a time: a fluent builder of SQL text, parameters bound by
// the names of the statement's ":NAME" markers, and the readers. Operations
// returning iDataset& return the object itself so that calls chain. After
// each run the builder and the parameters are empty again.
class iDataset {
public:
    virtual ~iDataset() = default;

    virtual iDataset& Connection(const iConexaoPtr& aConexao) = 0;
    virtual iDataset& ExecSQL() = 0;
    // Copies the result into aCDS when given.
    virtual iDataset& OpenSQL(TRecordSet* ACDS = nullptr) = 0;
    virtual iDataset& ResetComponent() = 0;
    virtual iDataset& StoreLog() = 0;
    // The layer's query object (its open result after OpenSQL without a target).
    virtual QSqlQuery& Dataset() = 0;
    virtual iDataset& OpenCDS_Array(const QStringList& ASQL, const std::vector<TRecordSet*>& ACDS) = 0;
    // A new record set with the result; the caller owns it.
    virtual std::unique_ptr<TRecordSet> OpenSQLToCDS() = 0;
    virtual iDataset& SetParams(const TListaParametros& aParams) = 0;
    virtual iDataset& BindParams() = 0;
    virtual iDataset& ParamInteger(const QString& aChave, qlonglong aValue) = 0;
    virtual iDataset& ParamString(const QString& aChave, const QString& aValue) = 0;
    virtual iDataset& ParamFloat(const QString& aChave, double aValue) = 0;
    virtual iDataset& ParamBoolean(const QString& aChave, bool aValue) = 0;
    virtual iDataset& ParamDate(const QString& aChave, const QDate& aValue) = 0;
    virtual iDataset& ParamDateTime(const QString& aChave, const QDateTime& aValue) = 0;
    virtual iDataset& ParamTime(const QString& aChave, const QTime& aValue) = 0;
    virtual iDataset& ParamBloby(const QString& aChave, const QByteArray& aValue) = 0;
    virtual int ToCount() = 0;
    virtual qlonglong ToResultInteger() = 0;
    virtual double ToResultDouble() = 0;
    virtual QString ToResultString() = 0;
    virtual QDateTime ToResultDate() = 0;
    virtual iDataset& Select(const QString& ASQL) = 0;
    virtual iDataset& SelectAdd(const QString& ASQL) = 0;
    virtual iDataset& From(const QString& ASQL) = 0;
    virtual iDataset& Join(const QString& ATabela, const QString& ACampoLeft, const QString& ACampoRight) = 0;
    virtual iDataset& LeftJoin(const QString& ATabela, const QString& ACampoLeft,
                               const QString& ACampoRight) = 0;
    virtual iDataset& RightJoin(const QString& ATabela, const QString& ACampoLeft,
                                const QString& ACampoRight) = 0;
    virtual iDataset& Where(const QString& ASQL) = 0;
    virtual iDataset& WhereAdd(const QString& ASQL) = 0;
    virtual iDataset& Limit(int ALimite) = 0;
    virtual iDataset& OrderDesc(const QString& ASQL) = 0;
    virtual iDataset& OrderAsc(const QString& ASQL) = 0;
    virtual iDataset& Group(const QString& ASQL) = 0;
    virtual iDataset& Having(const QString& ASQL) = 0;
    virtual iDataset& UnionAll() = 0;
    virtual iDataset& Concatenar(const QStringList& AValores, const QString& AApelido) = 0;
    virtual iDataset& Sql(const QString& ASQL) = 0;

    // The statement built so far (lines ending in CR LF) and the parameters.
    virtual QString TextoSql() const = 0;
    virtual const TListaParametros& Parametros() const = 0;
};

using iDatasetPtr = std::shared_ptr<iDataset>;
