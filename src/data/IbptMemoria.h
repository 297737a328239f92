#pragma once

#include "data/RecordSet.h"

#include <QHash>
#include <QString>

#include <optional>

// The four rates of one code of the IBPT table and the table's version.
struct TAliquotasIbpt {
    double Nacional = 0;
    double Importado = 0;
    double Estadual = 0;
    double Municipal = 0;
    QString Versao;
};

// The in-memory copy of the IBPT table the item calculation reads: a lookup
// by code, IPI exception and kind that does not go through the rows.
class TIbptMemoria {
public:
    // Replaces the copy by the rows of aCDS (the columns of TB_IBPT, as
    // TServiceIbpt::doConsultar with an empty term gives them).
    void doCarregar(TRecordSet& aCDS);

    // The rates of that code; none when the table does not have it. Codes and
    // exceptions are compared without surrounding blanks.
    std::optional<TAliquotasIbpt> Localizar(const QString& aCodigo, const QString& aEx = {},
                                            int aTipo = 0) const;

    qsizetype Quantidade() const { return fItens.size(); }

private:
    struct TChave {
        QString Codigo;
        QString Ex;
        int Tipo = 0;
        friend bool operator==(const TChave&, const TChave&) = default;
        friend size_t qHash(const TChave& aChave, size_t aSemente) noexcept {
            return qHashMulti(aSemente, aChave.Codigo, aChave.Ex, aChave.Tipo);
        }
    };

    QHash<TChave, TAliquotasIbpt> fItens;
};
