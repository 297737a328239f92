/*
 * Writes text logs below the "Log" folder through TArquivoLog: each write resolves the folder,
 * prepares it with the 30-day retention, then appends one line. The destination functions only
 * compute names from a moment, so the SQL log rolls over by the hour and the NF-e log by the day.
 */
#include "core/HelperLog.h"

#include "core/ArquivoLog.h"
#include "core/ContextoAplicacao.h"

void THelperLog::doGravaLog(const QString& aArquivo, const QString& aPasta, const QString& aTexto,
                            bool aLinhaComDataHora) {
    const QString pasta = TArquivoLog::PastaLog(aPasta);
    // Retention here is always kDiasManter, whatever DiasManter a TDestinoLog carries.
    TArquivoLog::doPrepararPasta(pasta, kDiasManter);
    TArquivoLog::doAcrescentarLinha(pasta + aArquivo,
                                    aLinhaComDataHora ? TArquivoLog::PrefixoDataHora() + aTexto : aTexto);
}

void THelperLog::doLimpaLog(const QString& aPasta, int aDiasManter) {
    TArquivoLog::doLimpar(aPasta, aDiasManter);
}

void THelperLog::doGravaLogInicializacao(const QString& aTexto) noexcept {
    try {
        doGravaLog(QStringLiteral("LogInicializacao.txt"), QStringLiteral("Inicializacao"), aTexto, true);
    } catch (...) { // see the header: a lost log line never stops the program
    }
}

void THelperLog::doGravaLogMotorNFe(const QString& aLinha) {
    // Uses the day of the application clock, so the file name changes at midnight.
    const TDestinoLog destino = doDestinoLogMotorNFe(TContextoAplicacao::Agora());
    doGravaLog(destino.Arquivo, destino.Pasta, aLinha, false);
}

TDestinoLog THelperLog::doDestinoLogSql(const QDateTime& aMomento) {
    return {QStringLiteral("SQL"), aMomento.toString(QStringLiteral("'LogSQL_'ddMMyyyyHH'.txt'")), 10};
}

TDestinoLog THelperLog::doDestinoLogMotorNFe(const QDateTime& aMomento) {
    return {QStringLiteral("rotinas-sefaz"), aMomento.toString(QStringLiteral("'Log-nfe-'ddMMyyyy'.txt'")),
            kDiasManter};
}
