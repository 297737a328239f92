/*
 * Builder-style text log: the setters store the folder, file name, prefix flag and retention, then
 * return the same object. Each write resolves the folder, prepares it with the stored retention
 * and appends one line through TArquivoLog. Settings apply to the writes made after them.
 */
#include "core/LogTexto.h"

#include "core/ArquivoLog.h"
#include "core/Erro.h"

#include <QDir>

std::shared_ptr<iLog> TLogTexto::New() {
    // The private TChave tag lets make_shared call the public constructor while only New can name
    // the tag, so every instance is shared-owned and Eu() is valid.
    return std::make_shared<TLogTexto>(TChave{});
}

std::shared_ptr<iLog> TLogTexto::Diretorio(const QString& aValue) {
    fDiretorio = aValue;
    return Eu();
}

std::shared_ptr<iLog> TLogTexto::NomeArquivo(const QString& aValue) {
    fNomeArquivo = aValue;
    return Eu();
}

std::shared_ptr<iLog> TLogTexto::DataHoraLinha(bool aValue) {
    fDataHoraLinha = aValue;
    return Eu();
}

std::shared_ptr<iLog> TLogTexto::DiasManterLog(int aDiasManter) {
    fDiasManterLog = aDiasManter;
    return Eu();
}

std::shared_ptr<iLog> TLogTexto::LimpaLog(const QString& aPasta) {
    TArquivoLog::doLimpar(aPasta, fDiasManterLog);
    return Eu();
}

std::shared_ptr<iLog> TLogTexto::GravarArquivo(const QString& aConteudo) {
    const QString pasta = TArquivoLog::PastaLog(fDiretorio);
    // The name is checked before the folder is prepared, so a missing name neither creates nor
    // cleans anything.
    if (fNomeArquivo.isEmpty()) {
        throw EKardoException(QStringLiteral("Nome do arquivo de log não informado (pasta \"%1\").")
                                  .arg(QDir::toNativeSeparators(pasta)));
    }
    TArquivoLog::doPrepararPasta(pasta, fDiasManterLog);
    TArquivoLog::doAcrescentarLinha(pasta + fNomeArquivo,
                                    fDataHoraLinha ? TArquivoLog::PrefixoDataHora() + aConteudo : aConteudo);
    return Eu();
}

std::shared_ptr<iLog> TLogTexto::GravarLogSql(const QString& aConteudo) {
    // The explicit CR LF plus the one each write adds produces the empty lines; with DataHoraLinha
    // set, the separator line gets the prefix too.
    GravarArquivo(QString(30, QLatin1Char('-')) + QStringLiteral("\r\n"));
    return GravarArquivo(aConteudo + QStringLiteral("\r\n"));
}

std::shared_ptr<iLog> TLogTexto::GravarLogParams(const QList<TValorCampo>& aParametros) {
    for (const TValorCampo& p : aParametros) {
        GravarArquivo(QStringLiteral("PARAM [%1] -> %2").arg(p.Nome, doTextoValorCampo(p)));
    }
    return Eu();
}
