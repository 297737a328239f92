#pragma once

#include <QString>

// State of a stored invoice (column SITUACAO of TB_NFE), in its stored letter.
enum class TStatusNfe {
    tnfNone,
    tnfEmDigitacao,
    tnfAutorizada,
    tnfCancelada,
    tnfTimeout,
    tnfDenegada,
    tnfProcessando,
    tnfConsumoIndevido,
    tnfDuplicada
};

// Letters shared by the whole program.
inline const QString kSituacaoEmDigitacao = QStringLiteral("A");
inline const QString kSituacaoAutorizada = QStringLiteral("E");
inline const QString kSituacaoCancelada = QStringLiteral("C");
inline const QString kSituacaoDenegada = QStringLiteral("D");

// The letter is compared after upper-casing; any other letter, or none, is tnfNone.
TStatusNfe doStatusNfeDeLetra(const QString& aLetra);
// The stored letter of a state; empty for tnfNone.
QString doLetraDeStatusNfe(TStatusNfe aStatus);
