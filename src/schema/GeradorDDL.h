#pragma once

#include "schema/Esquema.h"

#include <QString>
#include <QStringList>

#include <cstdint>

struct TOpcoesDDL {
    // The schema as delivered before the built-in changes of version 3.0.0.0:
    // without the columns they add and with SMTP_SENHA at its old width. Used
    // to exercise those changes on an "old" database.
    bool AntesDaVersao3000 = false;
};

// Turns the schema description into DDL text for one database type
// (TipoBanco::Firebird ... TipoBanco::MySQL). Names are written unquoted in
// upper case, so PostgreSQL folds them to lower case and queries written in
// upper case keep working everywhere.
class TGeradorDDL {
public:
    // The column's type (with DEFAULT / identity where the type carries them).
    static QString doTipoColuna(std::uint8_t aTipoBanco, const TColunaEsquema& aColuna,
                                const TOpcoesDDL& aOpcoes = {});
    // "NOME TIPO [DEFAULT x] [NOT NULL]" as a line of CREATE TABLE.
    static QString doDefinicaoColuna(std::uint8_t aTipoBanco, const TTabelaEsquema& aTabela,
                                     const TColunaEsquema& aColuna, const TOpcoesDDL& aOpcoes = {});
    // CREATE TABLE followed by its CREATE INDEX statements, without terminators.
    static QStringList doCriarTabela(std::uint8_t aTipoBanco, const TTabelaEsquema& aTabela,
                                     const TOpcoesDDL& aOpcoes = {});
    // Whether the database type gets the index. A descending index is made
    // on Firebird only: PostgreSQL, MariaDB, SQLite and SQL Server read an
    // ascending index backwards just as fast, so there it would only cost
    // space and slower writes.
    static bool IsIndiceNoBanco(std::uint8_t aTipoBanco, const TIndiceEsquema& aIndice);
    // CREATE [DESCENDING] INDEX for the index; empty when the database type
    // does not get it (IsIndiceNoBanco).
    static QString doCriarIndice(std::uint8_t aTipoBanco, const TTabelaEsquema& aTabela,
                                 const TIndiceEsquema& aIndice);
    // Every table of the schema.
    static QStringList doCriarEsquema(std::uint8_t aTipoBanco, const TOpcoesDDL& aOpcoes = {});

    // "ALTER TABLE t ADD c <type>" with the column's definition from the schema.
    static QString doAdicionarColuna(std::uint8_t aTipoBanco, const QString& aTabela, const QString& aColuna);
    // Widens a text column to aTamanho characters; empty for SQLite, which does
    // not enforce VARCHAR lengths and cannot alter a column's type.
    static QString doAlargarTexto(std::uint8_t aTipoBanco, const QString& aTabela, const QString& aColuna,
                                  int aTamanho);
};
