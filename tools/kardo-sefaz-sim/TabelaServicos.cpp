/*
 * Builds the text of a service address table in which every authorizer, in both "P" and "H"
 * sections, points each service at the given base URL plus that service's path. The national
 * section "AN" lists only the event service. The section and key layout follows the address-table
 * format the header names, and the keys come from doServicosSefaz.
 */
#include "TabelaServicos.h"

#include "ServicosSefaz.h"

#include <QStringList>

namespace kardosim {

QString doTabelaServicos(const QString& aUrlBase) {
    QString base = aUrlBase;
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    static const QStringList autorizadores{
        QStringLiteral("AC"),   QStringLiteral("AL"),     QStringLiteral("AM"),     QStringLiteral("AP"),
        QStringLiteral("BA"),   QStringLiteral("CE"),     QStringLiteral("DF"),     QStringLiteral("ES"),
        QStringLiteral("GO"),   QStringLiteral("MA"),     QStringLiteral("MG"),     QStringLiteral("MS"),
        QStringLiteral("MT"),   QStringLiteral("PA"),     QStringLiteral("PB"),     QStringLiteral("PE"),
        QStringLiteral("PI"),   QStringLiteral("PR"),     QStringLiteral("RJ"),     QStringLiteral("RN"),
        QStringLiteral("RO"),   QStringLiteral("RR"),     QStringLiteral("RS"),     QStringLiteral("SC"),
        QStringLiteral("SE"),   QStringLiteral("SP"),     QStringLiteral("TO"),     QStringLiteral("SVAN"),
        QStringLiteral("SVRS"), QStringLiteral("SVC-AN"), QStringLiteral("SVC-RS"), QStringLiteral("AN")};
    QString texto =
        QStringLiteral("; Tabela de endereços gerada por kardo-sefaz-sim: todos os serviços apontam\n"
                       "; para o simulador local em %1 (não é a SEFAZ; sem valor fiscal).\n")
            .arg(base);
    // 32 authorizers times two sections yields 64 sections in all.
    for (const QString& autorizador : autorizadores) {
        for (const QString& ambiente : {QStringLiteral("P"), QStringLiteral("H")}) {
            texto += QStringLiteral("\n[NFe_%1_%2]\n").arg(autorizador, ambiente);
            for (const TServicoSefaz& s : doServicosSefaz()) {
                // The national environment only receives events.
                if (autorizador == QStringLiteral("AN") && s.Nome != QStringLiteral("evento")) {
                    continue;
                }
                texto += QStringLiteral("%1=%2%3\n").arg(s.Chave, base, s.Caminho);
            }
        }
    }
    return texto;
}

} // namespace kardosim
