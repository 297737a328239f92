/*
 * Builds the inputs the printing tests hand to the report component. These are golden NF-e texts,
 * optionally wrapped in an nfeProc with a fixed protocol, plus template paths and settings fixed
 * for the tests. doNFeProcTeste reads from doPastaGoldenNFe's folder. doConfigurarComponenteTeste
 * points the component at templates resolved by doModeloTeste.
 */
#include "reports/apoio/DocumentosImpressos.h"

#include "nfe/apoio/ApoioNFe.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

QString doNFeProcTeste(const QString& aCaso, int acStat) {
    QFile arquivo(QDir(doPastaGoldenNFe()).filePath(aCaso + QStringLiteral(".xml")));
    // A missing or unreadable case gives an empty string.
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return {};
    }
    QString nfe = QString::fromUtf8(arquivo.readAll()).trimmed();
    // The declaration is cut because the text is placed inside nfeProc, where a second declaration
    // would not be well-formed XML.
    if (nfe.startsWith(QStringLiteral("<?xml"))) {
        nfe = nfe.mid(nfe.indexOf(QStringLiteral("?>")) + 2).trimmed();
    }
    if (acStat == 0) {
        return nfe;
    }
    // Each capture is empty when its pattern is absent, which leaves chNFe or tpAmb empty in the
    // protocol.
    const QString chave =
        QRegularExpression(QStringLiteral("Id=\"NFe([0-9A-Z]{44})\"")).match(nfe).captured(1);
    const QString tpAmb = QRegularExpression(QStringLiteral("<tpAmb>([12])</tpAmb>")).match(nfe).captured(1);
    // Any other non-zero status, such as 110, gets the denial text.
    const QString xMotivo = acStat == 100   ? QStringLiteral("Autorizado o uso da NF-e")
                            : acStat == 101 ? QStringLiteral("Cancelamento de NF-e homologado")
                                            : QStringLiteral("Uso Denegado");
    // The three-argument arg fills %1 to %3 in one pass. The next two calls then fill %4 with
    // acStat and %5 with xMotivo.
    return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") + nfe +
           QStringLiteral(
               "<protNFe versao=\"4.00\"><infProt><tpAmb>%1</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
               "<chNFe>%2</chNFe><dhRecbto>2025-11-10T10:31:15-03:00</dhRecbto><nProt>%3</nProt>"
               "<digVal>AAECAwQFBgcICQoLDA0ODxAREhM=</digVal><cStat>%4</cStat><xMotivo>%5</xMotivo>"
               "</infProt></protNFe></nfeProc>")
               .arg(tpAmb, chave, kProtocoloTeste)
               .arg(acStat)
               .arg(xMotivo);
}

QString doModeloTeste(const QString& aNome) {
    return QDir(QStringLiteral(KARDO_MODELOS_RELATORIO)).filePath(aNome);
}

void doConfigurarComponenteTeste(TMotorNFeDANFEFR& aComponente) {
    aComponente.FastFile = doModeloTeste(QStringLiteral("DANFeRetrato.krt"));
    aComponente.FastFileEvento = doModeloTeste(QStringLiteral("EVENTOS.krt"));
    aComponente.FastFileInutilizacao = doModeloTeste(QStringLiteral("INUTILIZACAO.krt"));
    // All four margins are set to zero in one chained assignment.
    aComponente.MargemSuperior = aComponente.MargemInferior = aComponente.MargemEsquerda =
        aComponente.MargemDireita = 0;
    aComponente.Sistema = QStringLiteral("Kardo Teste");
    // Quantities get three decimals and unit values four, and each mask shows the same number of
    // decimals.
    aComponente.CasasDecimais.Formato = TDetFormato::tdetInteger;
    aComponente.CasasDecimais.qCom = 3;
    aComponente.CasasDecimais.vUnCom = 4;
    aComponente.CasasDecimais.MaskqCom = QStringLiteral(",0.000");
    aComponente.CasasDecimais.MaskvUnCom = QStringLiteral(",0.0000");
}
