/*
 * Turns NF-e XML files into recorded rows. doListarArquivos expands folders into their XML files.
 * doImportar loads each file into one TNotasFiscais that it reuses, hands the first document to
 * the caller's recorder, and collects counts and failures in a TResumoImportacao, whose Texto
 * builds the report. Read failures go to NaoLidos; recorder failures go to ErrosGravacao and to
 * the optional callback. Neither kind stops the loop.
 */
#include "registers/ImportacaoXml.h"

#include "core/Erro.h"
#include "nfe/Configuracao/ConfiguracoesNFe.h"
#include "nfe/NotasFiscais.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

QString TResumoImportacao::Texto() const {
    QString texto =
        QStringLiteral("XML(s) Lido(s): %1\r\nRegistro(s) inserido(s): %2\r\nRegistro(s) duplicado(s): %3")
            .arg(Lidos)
            .arg(Inseridos)
            .arg(Duplicados);
    if (!NaoLidos.isEmpty()) {
        texto += QStringLiteral("\r\nXML(s) não lido(s): %1").arg(NaoLidos.size());
        for (const TFalha& f : NaoLidos) {
            // Only the file name is shown, not its folder; ErrosGravacao does not appear in this
            // text.
            texto += QStringLiteral("\r\n%1: %2").arg(QFileInfo(f.Arquivo).fileName(), f.Mensagem);
        }
    }
    return texto;
}

TResumoImportacao TImportacaoXml::doImportar(const QStringList& aArquivos, const TGravar& aGravar,
                                             const TProgresso& aProgresso, const TAoErro& aAoErro) {
    TResumoImportacao resumo;
    resumo.Arquivos = static_cast<int>(aArquivos.size());
    // Reading needs no certificate or web service: default settings do.
    const TConfiguracoesNFe configuracoes;
    TNotasFiscais notas(configuracoes);
    int posicao = 0;
    for (const QString& arquivo : aArquivos) {
        ++posicao;
        if (aProgresso) {
            aProgresso(posicao, resumo.Arquivos);
        }
        // Cleared before each load so that Items(0) is this file's document and not one left over
        // from the previous file.
        notas.Clear();
        try {
            // A false return is turned into an exception so that it goes through the same catch as
            // a parse error.
            if (!notas.LoadFromFile(arquivo)) {
                throw EKardoException(QStringLiteral("O arquivo não contém uma NF-e."));
            }
        } catch (const std::exception& e) {
            notas.Clear();
            // simplified() folds line breaks into spaces, so each reason fits on the single line
            // Texto gives it.
            resumo.NaoLidos.append({arquivo, doMensagemDe(e).simplified()});
            continue;
        }
        // Counted as read even when recording then fails.
        ++resumo.Lidos;
        try {
            aGravar(notas.Items(0).NFe, resumo);
        } catch (const std::exception& e) {
            const QString mensagem = doMensagemDe(e);
            resumo.ErrosGravacao.append({arquivo, mensagem});
            if (aAoErro) {
                aAoErro(arquivo, mensagem);
            }
        }
    }
    // Releases the last file's documents before returning.
    notas.Clear();
    return resumo;
}

QStringList TImportacaoXml::doListarArquivos(const QStringList& aCaminhos) {
    QStringList arquivos;
    for (const QString& caminho : aCaminhos) {
        const QFileInfo info(caminho);
        if (info.isDir()) {
            const QDir pasta(caminho);
            const QStringList nomes =
                pasta.entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files, QDir::Name);
            for (const QString& nome : nomes) {
                arquivos.append(pasta.filePath(nome));
            }
        } else {
            // A path that is not a folder is passed on unchecked; if it cannot be loaded,
            // doImportar lists it among the unread files.
            arquivos.append(caminho);
        }
    }
    return arquivos;
}
