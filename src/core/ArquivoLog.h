#pragma once

#include <QString>

// File operations shared by the log writers. Every line opens, appends and
// closes its file; nothing stays open between calls. Failures raise
// EKardoException naming the file and the reason.
class TArquivoLog {
public:
    // Executable folder + "/Log/" + aSubpasta + "/" (just ".../Log/" when empty).
    static QString PastaLog(const QString& aSubpasta = {});

    // "dd/mm/yyyy - hh:mm:ss - " of the current moment.
    static QString PrefixoDataHora();

    // An existing folder is cleaned with `aDiasManter` days to keep; a missing
    // one is created with its parents.
    static void doPrepararPasta(const QString& aPasta, int aDiasManter);

    // Creates the folder with its parents when missing.
    static void doCriarPasta(const QString& aPasta);

    // Deletes the files directly in `aPasta` last written on or before the day
    // `aDiasManter` days before today, at 23:59:59.000. Sub-folders are not
    // entered. Nothing happens for an empty name or a missing folder.
    static void doLimpar(const QString& aPasta, int aDiasManter);

    // Appends `aConteudo` + CR LF (UTF-8) to the file, creating it when missing.
    static void doAcrescentarLinha(const QString& aArquivo, const QString& aConteudo);

    // Portuguese text of an operating-system error number.
    static QString doMotivoErro(int aErrno);
};
