#pragma once

#include "core/TipoCampo.h"

#include <QList>
#include <QString>

#include <memory>

// Text-file log writer. Operations return the writer itself so calls chain:
//   TLogTexto::New()->Diretorio("SQL")->NomeArquivo(nome)->GravarLogSql(sql);
// Each write opens, appends one line (plus CR LF) and closes the file.
class iLog {
public:
    virtual ~iLog() = default;

    // Folder below "Log" (empty: "Log" itself).
    virtual std::shared_ptr<iLog> Diretorio(const QString& aValue) = 0;
    virtual std::shared_ptr<iLog> NomeArquivo(const QString& aValue) = 0;
    // Prefix every line with "dd/mm/yyyy - hh:mm:ss - ".
    virtual std::shared_ptr<iLog> DataHoraLinha(bool aValue) = 0;
    virtual std::shared_ptr<iLog> DiasManterLog(int aDiasManter) = 0;
    // Deletes the old files of folder `aPasta` (a path) with the writer's days to keep.
    virtual std::shared_ptr<iLog> LimpaLog(const QString& aPasta) = 0;
    virtual std::shared_ptr<iLog> GravarArquivo(const QString& aConteudo) = 0;
    // A line of 30 "-", then the statement, each followed by an empty line.
    virtual std::shared_ptr<iLog> GravarLogSql(const QString& aConteudo) = 0;
    // One line "PARAM [name] -> value" per parameter; nothing for an empty list.
    virtual std::shared_ptr<iLog> GravarLogParams(const QList<TValorCampo>& aParametros) = 0;
};
