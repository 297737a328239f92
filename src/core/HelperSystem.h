#pragma once

#include "core/TipoCampo.h"

#include <QList>
#include <QString>

// Small system operations shared across the program. Stateless.
class THelperSystem {
public:
    // Appends "dd/mm/yyyy - hh:mm:ss - " + aMensagem to "Log/<aArquivo>"; no cleanup.
    static void doGravaLog(const QString& aArquivo, const QString& aMensagem);
    // One line "CAMPO [name] -> value" per field of a record's current row, in
    // order. Always written to "logSQL.txt": `aArquivo` is kept for the callers'
    // sake and not used.
    static void doGravaLogCampos(const QString& aArquivo, const QList<TValorCampo>& aCampos);

    // File version "major.minor.release.build" of `AExecutavel`, read from the
    // version marker compiled into every program of the project; of the running
    // program when empty. Raises when the file is missing or has no marker.
    static QString doGetBuildInfo(const QString& AExecutavel = {});

    // True when a connection to `AUrl` (http or https, TLS verified) can be
    // made within a few seconds. Never raises.
    static bool IsPossuiInternet(const QString& AUrl);

    // True when the provider web service's date differs from this computer's.
    // False, without asking the service, when the reachability probe fails.
    // `aServidor` is not used.
    static bool doDataInternetDiferente(const QString& aServidor = {});

    // Cuts (never rounds) `Valor` to `Decimais` decimals through its text.
    static double doTruncaValores(double Valor, int Decimais);

    static bool doValueIn(int AValue, const QList<int>& AValues);

    // Removes the punctuation of a document number ("12.345.678/0001-90" -> "12345678000190").
    static QString doLimparString(const QString& ATexto);

    // Text of one version number: the 4th and 5th characters of "100" + digits.
    static QString doTextoNumeroVersao(qulonglong aNumero);
    // Prefix of the version marker in the program's bytes.
    static QString PrefixoMarcadorVersao();
};
