#pragma once

#include "core/ChaveInstalacao.h"
#include "data/RecordSet.h"

#include <QString>
#include <QStringList>

class TSessaoBanco;

// Secrets kept in database columns (certificate password, SMTP password),
// protected with the installation key (TChaveInstalacao, "KARDO-INST1:"), so
// that every workstation of the installation reads what another wrote.
//
// Stored forms read here:
// - "KARDO-INST1:": the installation key's form, written by every save;
// - "KARDO-AES1:": the earlier form, bound to the machine that wrote it: read
//   on that machine only, and written again with the installation key by the
//   next save of its row there;
// - a plain value of an even earlier version: read unchanged, protected on
//   its next change.
//
// The record sets other code reads (the program's issuer list, the issuer
// service's loads) hold the stored form; the clear text comes from doLer /
// doLerSegredo where it is used, and goes to no log or error text. Only the
// register's rows show it (doRevelarSegredos), to be edited.
class TSegredoBanco {
public:
    // The key the secrets are protected with; nullptr stands for an absent
    // one (its use raises TChaveInstalacao::MensagemAusente()).
    explicit TSegredoBanco(TChaveInstalacaoPtr aChave);
    // The key the session carries.
    explicit TSegredoBanco(const TSessaoBanco& aSessao);

    // The secret columns of TB_EMPRESA.
    static QStringList CamposSegredoEmissor();
    // Any protected form (the installation key's or the earlier one).
    static bool IsProtegido(const QString& aValor);

    // Protected form of aTexto; empty and already protected texts are kept.
    // aTamanhoMaximo (the column's width, 0 = unknown) refuses a result that
    // would not fit, instead of letting the database cut it.
    QString doProteger(const QString& aTexto, int aTamanhoMaximo = 0) const;
    // Clear text of a stored value; raises when a protected value does not
    // open here (with the reason and the way out).
    QString doLer(const QString& aValor) const;
    QString doLerSegredo(const TCampo& aCampo) const;

    // For the register's edit: every row's protected values of aCampos that
    // open here become clear text, as pending changes over the stored form
    // (which stays the rows' original value). A value that does not open here
    // stays as stored; doLerSegredo raises on it where it is used.
    void doRevelarSegredos(TRecordSet& aCDS, const QStringList& aCampos) const;

    // Before building the INSERT/UPDATE of the current row: a secret typed in
    // clear (new, or changed since the load) is replaced by its protected
    // form; an untouched one goes back to its stored form, so it is neither
    // written again nor logged in clear - except one in the earlier
    // machine-bound form, which is protected again with the installation key
    // when this workstation has it.
    void doProtegerAlterados(TRecordSet& aCDS, const QStringList& aCampos) const;

private:
    const TChaveInstalacao& Chave() const;

    TChaveInstalacaoPtr fChave;
};
