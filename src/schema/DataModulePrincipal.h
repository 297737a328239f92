#pragma once

#include "data/SessaoBanco.h"

#include <QString>
#include <QtGlobal>

// The principal data module: the flag of a newer program version and the
// built-in schema changes run at start-up.
class Tdm {
public:
    explicit Tdm(TSessaoBancoPtr aSessao);

    // Title of the danger dialog the start-up shows when the built-in changes fail.
    static inline const QString TituloErroAtualizacao = QStringLiteral("ERRO AO ATUALIZAR BANCO !");

    // A newer program version exists on the update server (start-up check).
    bool FIsPossuiAtualizacao = false;

    // Where the built-in changes report what they did with the foreign keys:
    // "Log/<PastaLogAtualizacao>/<ArquivoLogAtualizacao>".
    static inline const QString PastaLogAtualizacao = QStringLiteral("Banco");
    static inline const QString ArquivoLogAtualizacao = QStringLiteral("LogAtualizacaoBanco.txt");

    // Runs the built-in schema changes on the session's connection: the column
    // changes, the missing indexes, then the missing foreign keys. The first
    // failing step stops the sequence and raises EKardoException with its
    // message; the caller shows it under TituloErroAtualizacao and start-up
    // continues. A foreign key that cannot be made is not such a failure
    // (doCriaChavesEstrangeirasAusentes).
    void doExecutaAtualizacoes();
    // The changes of version 3.0.0.0, each applied only when its column is missing.
    void doAtualizacaoVersao3000();
    // The items' FCP columns (FCP on the ST base, destination state's FCP),
    // each added only when missing.
    void doAtualizacaoFcpItem();
    // Creates each index of the schema the database lacks (those the
    // database type gets, TGeradorDDL::IsIndiceNoBanco), such as the indexes
    // added after the database was made. On Firebird the statistics of every
    // index of a table that got one are then computed again.
    void doCriaIndicesAusentes();
    // Gives each table the foreign keys of the schema it lacks (a database made
    // before them). A key that rows already break (a reference to a row that
    // does not exist) is left out, and so is one the database refuses to add:
    // each gets a line in the update log, and the next start tries again. Every
    // key made is logged as well. SQLite cannot add a constraint to an
    // existing table: there the table is rebuilt with the keys, in one
    // transaction (TGeradorDDL::doRecriarTabelaSQLite); a table with columns
    // the schema does not know is left as it is, with a log line.
    void doCriaChavesEstrangeirasAusentes();

    // A version text ("3.0.1.12", "-- Versão 3.1.0.0") as a comparable number
    // (3000112, 3010000): AVersaoLimpa receives the text lower-cased without
    // "-- versão "/"-- versao " and blanks. Raises "Erro: \r\n" + reason when
    // the text does not have four numeric parts.
    static void doLimpaVersao(const QString& ALinha, QString& AVersaoLimpa, qint64& AVersaoFormatada);

private:
    TSessaoBancoPtr fSessao;
};
