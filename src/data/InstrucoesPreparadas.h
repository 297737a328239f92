#pragma once

#include "data/DatasetInterfaces.h"
#include "data/SessaoBanco.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

// Statements run many times in one unit of work (the rows of a long invoice):
// each text is prepared once on the session's connection and run again with
// each row's parameters (the usual query object prepares every statement
// anew). With the SQL log on, or on a connection that is not Qt SQL, every
// statement goes through the usual query object, which writes the log.
// Failures raise "Erro [EXECUTAR SQL]: " with the database's text and code.
class TInstrucoesPreparadas {
public:
    explicit TInstrucoesPreparadas(const TSessaoBancoPtr& aSessao);

    void doExecutar(const QString& aSql, const TListaParametros& aParametros);

private:
    struct TPreparada {
        QSqlQuery Consulta;
        QStringList Marcadores;
    };

    TSessaoBancoPtr fSessao;
    bool fDireto = false;
    QSqlDatabase fBanco;
    int fTipoDriver = 0;
    std::map<QString, std::unique_ptr<TPreparada>> fPreparadas;
};
