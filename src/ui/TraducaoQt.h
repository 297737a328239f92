#pragma once

#include <QString>

// Qt's own texts (standard buttons, file and colour dialogs, context menus)
// in Portuguese, from the translations Qt ships (qtbase_pt_BR.qm).
class TTraducaoQt {
public:
    static inline const QString NomeArquivo = QStringLiteral("qtbase_pt_BR.qm");

    // Loads the translation from aPasta (empty: Qt's translations folder) and
    // installs it on the application in place of an earlier one. Without the
    // file the texts stay in English: one line in the start-up log, and false.
    static bool doInstalar(const QString& aPasta = {});
};
