#pragma once

#include <QDateTime>
#include <QString>

// Where a log lives below "Log": folder, file name and days kept.
struct TDestinoLog {
    QString Pasta;
    QString Arquivo;
    int DiasManter = 0;
};

// Log writer with a folder below "Log" and a fixed 30-day retention.
class THelperLog {
public:
    static constexpr int kDiasManter = 30;

    // Appends `aTexto` to "Log/<aPasta>/<aArquivo>", after cleaning that folder
    // (30 days) or creating it.
    static void doGravaLog(const QString& aArquivo, const QString& aPasta, const QString& aTexto,
                           bool aLinhaComDataHora);

    // Retention cleanup of folder `aPasta` (a path).
    static void doLimpaLog(const QString& aPasta, int aDiasManter);

    // One line of the start-up log "Inicializacao/LogInicializacao.txt" (steps
    // skipped or left out, with their reason). A log that cannot be written is
    // no reason to stop the program: never raises.
    static void doGravaLogInicializacao(const QString& aTexto) noexcept;

    // One line of the NF-e engine log: "rotinas-sefaz/Log-nfe-ddMMyyyy.txt", no prefix.
    static void doGravaLogMotorNFe(const QString& aLinha);

    // The SQL statement log of the hour of `aMomento`: "SQL/LogSQL_ddMMyyyyhh.txt", 10 days.
    static TDestinoLog doDestinoLogSql(const QDateTime& aMomento);
    // The NF-e engine log of the day of `aMomento`.
    static TDestinoLog doDestinoLogMotorNFe(const QDateTime& aMomento);
};
