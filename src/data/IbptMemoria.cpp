/*
 * Keeps the IBPT rows in a hash keyed by code, IPI exception and kind, so a lookup is one hash
 * probe. doCarregar builds the new hash in a local variable and moves it in only after every row
 * is read, so a failing field lookup or conversion leaves the previous copy in place. Keys are
 * trimmed both on load and on lookup.
 */
#include "data/IbptMemoria.h"

void TIbptMemoria::doCarregar(TRecordSet& aCDS) {
    QHash<TChave, TAliquotasIbpt> itens;
    itens.reserve(aCDS.RecordCount());
    // Field handles follow the cursor, so each loop pass reads the row that First or Next
    // positioned.
    const TCampo& codigo = aCDS.FieldByName(QStringLiteral("ID_CODIGO"));
    const TCampo& ex = aCDS.FieldByName(QStringLiteral("EXTIPI"));
    const TCampo& tipo = aCDS.FieldByName(QStringLiteral("TIPO"));
    const TCampo& nacional = aCDS.FieldByName(QStringLiteral("ALIQ_NACIONAL"));
    const TCampo& importado = aCDS.FieldByName(QStringLiteral("ALIQ_IMPORTADO"));
    const TCampo& estadual = aCDS.FieldByName(QStringLiteral("ALIQ_ESTADUAL"));
    const TCampo& municipal = aCDS.FieldByName(QStringLiteral("ALIQ_MUNICIPAL"));
    const TCampo& versao = aCDS.FieldByName(QStringLiteral("VERSAO"));
    for (aCDS.First(); !aCDS.Eof(); aCDS.Next()) {
        // A repeated key replaces the earlier entry, so the last row with that key wins.
        itens.insert(TChave{codigo.AsString().trimmed(), ex.AsString().trimmed(), int(tipo.AsInteger())},
                     TAliquotasIbpt{nacional.AsFloat(), importado.AsFloat(), estadual.AsFloat(),
                                    municipal.AsFloat(), versao.AsString().trimmed()});
    }
    // The cursor is put back on the first row for the caller.
    aCDS.First();
    fItens = std::move(itens);
}

std::optional<TAliquotasIbpt> TIbptMemoria::Localizar(const QString& aCodigo, const QString& aEx,
                                                      int aTipo) const {
    const auto it = fItens.constFind(TChave{aCodigo.trimmed(), aEx.trimmed(), aTipo});
    if (it == fItens.cend()) {
        return std::nullopt;
    }
    return *it;
}
