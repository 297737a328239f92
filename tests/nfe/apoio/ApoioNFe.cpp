#include "nfe/apoio/ApoioNFe.h"

QString doPastaSchemasNFe() {
    return QStringLiteral(KARDO_SCHEMAS_NFE);
}

QString doPastaGoldenNFe() {
    return QStringLiteral(KARDO_GOLDEN_NFE);
}

QString doCaminhoKardoNFe() {
    return QStringLiteral(KARDO_NFE_TOOL);
}
