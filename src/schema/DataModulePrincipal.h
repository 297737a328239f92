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

    // Runs the built-in schema changes on the session's connection: the column changes, then the missing
    // indexes. The first failing step stops the sequence
    // and raises EKardoException with its message; the caller shows it under
    // TituloErroAtualizacao and start-up continues.
    void doExecutaAtualizacoes();
    // The changes of version 3.0.0.0, each applied only when its column is missing.
    void doAtualizacaoVersao3000();
    // Creates each index of the schema the database lacks (those the
    // database type gets, TGeradorDDL::IsIndiceNoBanco), such as the indexes
    // added after the database was made. On Firebird the statistics of every
    // index of a table that got one are then computed again.
    void doCriaIndicesAusentes();

    // A version text ("3.0.1.12", "-- Versão 3.1.0.0") as a comparable number
    // (3000112, 3010000): AVersaoLimpa receives the text lower-cased without
    // "-- versão "/"-- versao " and blanks. Raises "Erro: \r\n" + reason when
    // the text does not have four numeric parts.
    static void doLimpaVersao(const QString& ALinha, QString& AVersaoLimpa, qint64& AVersaoFormatada);

private:
    TSessaoBancoPtr fSessao;
};
