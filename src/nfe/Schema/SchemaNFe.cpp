#include "nfe/Schema/SchemaNFe.h"

#include "core/Erro.h"

#include <QDir>
#include <QRegularExpression>

QString doNomeSchemaNFe(TSchemaNFe aSchema) {
    switch (aSchema) {
    case TSchemaNFe::schErro:
        return QStringLiteral("Erro");
    case TSchemaNFe::schNfe:
        return QStringLiteral("Nfe");
    case TSchemaNFe::schcancNFe:
        return QStringLiteral("cancNFe");
    case TSchemaNFe::schInutNFe:
        return QStringLiteral("InutNFe");
    case TSchemaNFe::schEnvCCe:
        return QStringLiteral("EnvCCe");
    case TSchemaNFe::schEnvEventoCancNFe:
        return QStringLiteral("EnvEventoCancNFe");
    case TSchemaNFe::schEnvConfRecebto:
        return QStringLiteral("EnvConfRecebto");
    case TSchemaNFe::schEnvEPEC:
        return QStringLiteral("EnvEPEC");
    case TSchemaNFe::schconsReciNFe:
        return QStringLiteral("consReciNFe");
    case TSchemaNFe::schconsSitNFe:
        return QStringLiteral("consSitNFe");
    case TSchemaNFe::schconsStatServ:
        return QStringLiteral("consStatServ");
    case TSchemaNFe::schconsCad:
        return QStringLiteral("consCad");
    case TSchemaNFe::schenvEvento:
        return QStringLiteral("envEvento");
    case TSchemaNFe::schenviNFe:
        return QStringLiteral("enviNFe");
    case TSchemaNFe::schprocNFe:
        return QStringLiteral("procNFe");
    case TSchemaNFe::schprocEventoNFe:
        return QStringLiteral("procEventoNFe");
    case TSchemaNFe::schprocInutNFe:
        return QStringLiteral("procInutNFe");
    case TSchemaNFe::schdistDFeInt:
        return QStringLiteral("distDFeInt");
    }
    return QStringLiteral("Erro");
}

TPastaSchemasNFe::TPastaSchemasNFe(QString aPasta) : fPasta(std::move(aPasta)) {}

const QStringList& TPastaSchemasNFe::arquivos() const {
    if (!fLida) {
        fArquivos =
            QDir(fPasta).entryList({QStringLiteral("*.xsd")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        fLida = true;
    }
    if (fArquivos.isEmpty()) {
        throw EKardoException(QStringLiteral("Nenhum arquivo de Schema encontrado na pasta: \r\n") + fPasta);
    }
    return fArquivos;
}

QString TPastaSchemasNFe::doArquivo(TSchemaNFe aSchema, double aVersao) const {
    return doArquivo(doNomeSchemaNFe(aSchema), aVersao);
}

QString TPastaSchemasNFe::doArquivo(const QString& aNome, double aVersao) const {
    const QStringList& lista = arquivos();
    const QString versao = QString::number(aVersao, 'f', 2);
    const QString exato = QStringLiteral("%1_v%2.xsd").arg(aNome, versao);
    const QDir pasta(fPasta);
    QString melhor;
    double versaoMelhor = -1;
    const QRegularExpression re(
        QStringLiteral("^%1_v(\\d+(?:\\.\\d+)?)\\.xsd$").arg(QRegularExpression::escape(aNome)),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& arquivo : lista) {
        if (arquivo.compare(exato, Qt::CaseInsensitive) == 0) {
            return pasta.filePath(arquivo);
        }
        const auto m = re.match(arquivo);
        if (m.hasMatch()) {
            const double v = m.captured(1).toDouble();
            // Compared in hundredths, so that "4.00" is not above 4.0.
            if (qRound(v * 100) <= qRound(aVersao * 100) && v > versaoMelhor) {
                versaoMelhor = v;
                melhor = arquivo;
            }
        }
    }
    return pasta.filePath(melhor.isEmpty() ? exato : melhor);
}

QString TPastaSchemasNFe::doArquivoEvento(const QString& aCodigoEvento, double aVersao) const {
    return doArquivo(QStringLiteral("e") + aCodigoEvento, aVersao);
}
