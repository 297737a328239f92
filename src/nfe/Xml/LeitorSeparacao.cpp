#include "nfe/Xml/NFeXmlReader.h"

namespace {

const QString kFimNFe = QStringLiteral("</NFe>");
const QString kFimNfeProc = QStringLiteral("</nfeProc>");
const QString kFimProcNFe = QStringLiteral("</procNFe>");

qsizetype proximoFimDeProcesso(const QString& aTexto, qsizetype aDe) {
    const qsizetype a = aTexto.indexOf(kFimNfeProc, aDe);
    const qsizetype b = aTexto.indexOf(kFimProcNFe, aDe);
    if (a < 0) {
        return b;
    }
    return (b < 0 || a < b) ? a : b;
}

} // namespace

QStringList doSepararDocumentosNFe(const QString& aTexto) {
    QStringList documentos;
    // A byte-order mark that survived decoding is not part of any document.
    qsizetype inicio = aTexto.startsWith(QChar(0xFEFF)) ? 1 : 0;
    for (;;) {
        const qsizetype fimNFe = aTexto.indexOf(kFimNFe, inicio);
        if (fimNFe < 0) {
            break;
        }
        qsizetype fim = fimNFe + kFimNFe.size();
        // An NF-e wrapped with its protocol ends where the wrapper closes, as long
        // as that close belongs to this NF-e and not to one further on.
        const qsizetype fimProcesso = proximoFimDeProcesso(aTexto, fim);
        if (fimProcesso >= 0) {
            const qsizetype outroNFe = aTexto.indexOf(kFimNFe, fim);
            if (outroNFe < 0 || fimProcesso < outroNFe) {
                fim = fimProcesso + kFimNfeProc.size();
            }
        }
        QString documento = aTexto.mid(inicio, fim - inicio).trimmed();
        while (documento.startsWith(QChar(0xFEFF))) {
            documento = documento.mid(1).trimmed();
        }
        if (!documento.isEmpty()) {
            documentos << documento;
        }
        inicio = fim;
    }
    return documentos;
}
