#pragma once

#include "data/RecordSet.h"
#include "registers/ServiceEmissor.h"

#include <QString>
#include <QStringList>

// The issuer register's rules without the screen: the choice lists, the
// defaults of a new issuer, the checks of "GRAVAR" in their order and the
// save, the last two on the database session it is given.
class TValidacaoEmissor {
public:
    explicit TValidacaoEmissor(TSessaoBancoPtr aSessao);

    // Texts of the lists; the stored value is the index of the entry.
    static QStringList ListaSSLLib();
    static QStringList ListaSSLType();
    static QStringList ListaVersaoNFe();
    static constexpr int kSSLLibPadrao = 4;    // libWinCrypt
    static constexpr int kSSLTypePadrao = 5;   // LT_TLSv1_2
    static constexpr int kVersaoNFePadrao = 3; // ve400

    // Defaults of a new row (cdsRegistroNewRecord), the mail fields from the
    // settings file section PARAMETROS.
    static void doPreencherPadroes(TRecordSet& aCDS);

    // The checks of the save, in order; the first failing one raises its message.
    void doValidarEmissor(const TRecordSet& aCDS) const;

    // The list indexes chosen on the screen.
    struct TListas {
        int SSLLib = kSSLLibPadrao;
        int SSLType = kSSLTypePadrao;
        int VersaoNFe = kVersaoNFePadrao;
    };
    // Values set at save time: the list indexes, the key left to the database
    // on a new row, and the secrets in protected form (the session's
    // installation key). aNovo: the row was appended (INSERT), not edited.
    void doValoresGravacao(TRecordSet& aCDS, const TListas& aListas, bool aNovo) const;

    // "Inativar": an issuer already inactive gets "Esse emissor já esta inativado !".
    static void doVerificarInativacao(const TRecordSet& aCDS);
    static inline const QString TextoConfirmaInativar =
        QStringLiteral("Deseja realmente Inativar esse Emissor ?\r\n\r\nApós inativar esse emissor, ele não "
                       "poderá mais ser \"REATIVADO\".");
    // The line under the consult grid: "ATIVOS: n | INATIVOS: m".
    static QString doTextoTotais(int aAtivos, int aInativos);

    // The whole save of the current row (new: INSERT without ID_EMPRESA;
    // edited: UPDATE of the changed columns, CERTIFICADO always once loaded):
    // checks, values of the save, the issuer service's statement. Returns
    // false when nothing changed (no statement run). On any failure the typed
    // secrets are back in clear in the row. aNovo comes from the caller: the
    // row is inserted whatever state it is in.
    bool doGravar(TRecordSet& aCDS, const TListas& aListas, bool aNovo) const;

private:
    TServiceEmissor fEmissores;
};
