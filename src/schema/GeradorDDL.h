#pragma once

#include "schema/Esquema.h"

#include <QString>
#include <QStringList>

#include <cstdint>

struct TOpcoesDDL {
    // The schema as delivered before the built-in changes of version 3.0.0.0:
    // without the columns they add, with SMTP_SENHA at its old width and
    // without foreign keys. Used to exercise those changes on an "old" database.
    bool AntesDaVersao3000 = false;
    // Foreign keys left out of CREATE TABLE (names in upper case).
    QStringList ChavesOmitidas = {};
    // The schema as it was before the built-in change of the items' FCP
    // columns (TColunaEsquema::DaAlteracaoFcpItem), which an "old" database
    // (AntesDaVersao3000) lacks as well.
    bool AntesDoFcpItem = false;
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
    // CREATE TABLE (with its foreign keys) followed by its CREATE INDEX
    // statements, without terminators.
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

    // "CONSTRAINT FK_X FOREIGN KEY (c) REFERENCES T (k)" plus the cascade of a
    // dependent key, the same on every database type.
    static QString doDefinicaoChaveEstrangeira(const TChaveEstrangeiraEsquema& aChave);
    // "ALTER TABLE t ADD CONSTRAINT ..."; empty for SQLite, which cannot add a
    // constraint to an existing table (doRecriarTabelaSQLite).
    static QString doAdicionarChaveEstrangeira(std::uint8_t aTipoBanco, const TTabelaEsquema& aTabela,
                                               const TChaveEstrangeiraEsquema& aChave);
    // A query counting the rows of aTabela that break the key: every column
    // of it filled and no referenced row with those values.
    static QString doContarSemReferencia(const TTabelaEsquema& aTabela,
                                         const TChaveEstrangeiraEsquema& aChave);
    // SQLite's way to give an existing table the constraints of the schema
    // (its documented 12-step procedure, inside the caller's transaction and
    // with foreign key enforcement off): a new table with the schema's
    // definition, less aOpcoes.ChavesOmitidas; a copy of aColunas (those of the
    // existing table, all in the schema) into it; the old table dropped, the
    // new one renamed, and the table's indexes made again.
    static QStringList doRecriarTabelaSQLite(const TTabelaEsquema& aTabela, const QStringList& aColunas,
                                             const TOpcoesDDL& aOpcoes = {});

    // "ALTER TABLE t ADD c <type>" with the column's definition from the schema.
    static QString doAdicionarColuna(std::uint8_t aTipoBanco, const QString& aTabela, const QString& aColuna);
    // Widens a text column to aTamanho characters; empty for SQLite, which does
    // not enforce VARCHAR lengths and cannot alter a column's type.
    static QString doAlargarTexto(std::uint8_t aTipoBanco, const QString& aTabela, const QString& aColuna,
                                  int aTamanho);
};
