/*
 * Computes the folders for NF-e, event and inutilização XML files and writes those files. Each
 * public folder function fills a TPartesPasta with the issuer, model, date and a fixed literal.
 * doMontarPasta then appends one segment per configured ordering tag, creates the folder on disk
 * and returns it with native separators. doCalcularNomeArquivoCompleto resolves a file name
 * against a folder without touching the disk. doGravarArquivoXml makes the content's XML
 * declaration say UTF-8 before writing it through QSaveFile.
 */
#include "nfe/Arquivos/ArquivosNFe.h"

#include "core/Erro.h"
#include "nfe/Regras/Validadores.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// Keeps only ASCII digits, so an IE such as "12.345.678-9" gives "123456789". A value with no
// digits gives an empty string, and the IE segment is then skipped.
QString doDigitos(const QString& aTexto) {
    QString digitos;
    for (const QChar c : aTexto) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digitos += c;
        }
    }
    return digitos;
}

// Converts to forward slashes and adds a trailing one. An empty or blank path stays empty so
// callers can apply their own fallback.
QString doComSeparador(const QString& aPasta) {
    QString pasta = QDir::fromNativeSeparators(aPasta.trimmed());
    if (!pasta.isEmpty() && !pasta.endsWith(QLatin1Char('/'))) {
        pasta += QLatin1Char('/');
    }
    return pasta;
}

struct TPartesPasta {
    QString cnpj;
    QString ie;
    int modelo = 55;
    QDate data;
    QString literal;
    QString subpasta; // below the literal (event type)
};

// mkpath also succeeds when the folder already exists, so only a real failure to create it throws.
void doCriarPasta(const QString& aPasta) {
    if (!QDir().mkpath(aPasta)) {
        throw EKardoException(
            QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(QDir::toNativeSeparators(aPasta)));
    }
}

QString doMontarPasta(const TArquivosConfNFe& aArquivos, const QString& aBase, const TPartesPasta& aPartes) {
    // A blank configured base falls back to the system temporary folder. The result always ends in
    // '/', which the segment logic below relies on.
    QString pasta = doComSeparador(aBase.trimmed().isEmpty() ? QDir::tempPath() : aBase);
    // Empty parts are skipped, so a disabled option or a blank value never produces an empty "//"
    // segment.
    const auto acrescentar = [&pasta](const QString& aParte) {
        if (!aParte.isEmpty()) {
            pasta += aParte + QLatin1Char('/');
        }
    };

    // The configured order is deduplicated and opNenhum is dropped. When nothing is left, the
    // default order CNPJ, IE, model, date, literal is used.
    QList<TTagOrdenacaoPath> ordem;
    for (const TTagOrdenacaoPath parte : aArquivos.OrdenacaoPath()) {
        if (parte != TTagOrdenacaoPath::opNenhum && !ordem.contains(parte)) {
            ordem << parte;
        }
    }
    if (ordem.isEmpty()) {
        ordem = {TTagOrdenacaoPath::opCNPJ, TTagOrdenacaoPath::opIE, TTagOrdenacaoPath::opModelo,
                 TTagOrdenacaoPath::opData, TTagOrdenacaoPath::opLiteral};
    }

    for (const TTagOrdenacaoPath parte : ordem) {
        switch (parte) {
        case TTagOrdenacaoPath::opCNPJ:
            if (aArquivos.SepararPorCNPJ()) {
                // An alphanumeric CNPJ keeps its letters: the folder is the issuer's.
                acrescentar(doCaracteresCNPJCPF(aPartes.cnpj));
            }
            break;
        case TTagOrdenacaoPath::opIE:
            if (aArquivos.SepararPorIE()) {
                acrescentar(doDigitos(aPartes.ie));
            }
            break;
        case TTagOrdenacaoPath::opModelo:
            if (aArquivos.SepararPorModelo()) {
                acrescentar(aPartes.modelo == 65 ? QStringLiteral("NFCe") : QStringLiteral("NFe"));
            }
            break;
        case TTagOrdenacaoPath::opData:
            if (aArquivos.SepararPorAno()) {
                acrescentar(aPartes.data.toString(QStringLiteral("yyyy")));
            }
            // With both year and month on, the date gives a yyyy segment followed by an MM
            // segment. Month alone gives a single yyyyMM segment. The day is added only when month
            // splitting is on, never with year alone.
            if (aArquivos.SepararPorMes()) {
                acrescentar(aPartes.data.toString(aArquivos.SepararPorAno() ? QStringLiteral("MM")
                                                                            : QStringLiteral("yyyyMM")));
                if (aArquivos.SepararPorDia()) {
                    acrescentar(aPartes.data.toString(QStringLiteral("dd")));
                }
            }
            break;
        case TTagOrdenacaoPath::opLiteral:
            if (aArquivos.AdicionarLiteral()) {
                // Because the path ends in '/', section(-2, -2) is its last folder name. The
                // literal is skipped when that folder already equals it in any case; for example,
                // a base ending in "nfe/" with literal "NFe" gets no second NFe folder.
                const QString ultima = pasta.section(QLatin1Char('/'), -2, -2);
                if (ultima.compare(aPartes.literal, Qt::CaseInsensitive) != 0) {
                    acrescentar(aPartes.literal);
                }
                // The subfolder is added whenever the literal option is on, even when the literal
                // itself was skipped as already present.
                acrescentar(aPartes.subpasta);
            }
            break;
        case TTagOrdenacaoPath::opNenhum:
            break;
        }
    }
    doCriarPasta(pasta);
    return QDir::toNativeSeparators(pasta);
}

// The event type becomes one folder name: nothing that could climb or split
// the path.
QString doNomeSubpasta(const QString& aNome) {
    const QString nome = aNome.trimmed();
    if (nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char('\\')) || nome == QStringLiteral(".") ||
        nome == QStringLiteral("..")) {
        throw EKardoException(
            QStringLiteral("Tipo de evento inválido para nome de pasta: \"%1\".").arg(aNome));
    }
    return nome;
}

} // namespace

QString doPastaArquivosNFe(const TConfiguracoesNFe& aConf, const QString& aCNPJ, const QString& aIE,
                           int aModelo, const QDateTime& adEmi, const QDate& aHoje) {
    TPartesPasta partes;
    partes.cnpj = aCNPJ;
    partes.ie = aIE;
    partes.modelo = aModelo;
    // The emission date is used only when the configuration asks for it and the date is valid;
    // otherwise the caller's current date is used.
    partes.data = aConf.Arquivos().EmissaoPathNFe() && adEmi.isValid() ? adEmi.date() : aHoje;
    partes.literal = QStringLiteral("NFe");
    return doMontarPasta(aConf.Arquivos(), aConf.Arquivos().PathNFe(), partes);
}

QString doPastaArquivosEvento(const TConfiguracoesNFe& aConf, const QString& aCNPJ, const QString& aIE,
                              int aModelo, const QString& aTipoEvento, const QDate& aHoje) {
    TPartesPasta partes;
    partes.cnpj = aCNPJ;
    partes.ie = aIE;
    partes.modelo = aModelo;
    partes.data = aHoje;
    partes.literal = QStringLiteral("Evento");
    // The event type is checked before doMontarPasta runs, so an invalid name throws before any
    // folder is created.
    partes.subpasta = doNomeSubpasta(aTipoEvento);
    return doMontarPasta(aConf.Arquivos(), aConf.Arquivos().PathEvento(), partes);
}

QString doPastaArquivosInutilizacao(const TConfiguracoesNFe& aConf, const QString& aCNPJ, const QString& aIE,
                                    int aModelo, const QDate& aHoje) {
    TPartesPasta partes;
    partes.cnpj = aCNPJ;
    partes.ie = aIE;
    partes.modelo = aModelo;
    partes.data = aHoje;
    partes.literal = QStringLiteral("Inu");
    return doMontarPasta(aConf.Arquivos(), aConf.Arquivos().PathInu(), partes);
}

QString doCalcularNomeArquivoCompleto(const QString& aNomeArquivo, const QString& aPasta,
                                      const QString& aNomePadrao, const QString& aPastaPadrao) {
    // A blank name falls back to the default name. Both are trimmed and converted to '/', so a
    // name with backslashes is also recognised as carrying a folder.
    const QString nome = QDir::fromNativeSeparators(
        aNomeArquivo.trimmed().isEmpty() ? aNomePadrao.trimmed() : aNomeArquivo.trimmed());
    // Any slash means the name brings its own folder, relative or absolute, and both folder
    // arguments are then ignored.
    if (nome.contains(QLatin1Char('/'))) {
        return QDir::toNativeSeparators(nome);
    }
    const QString pasta = aPasta.trimmed().isEmpty() ? aPastaPadrao : aPasta;
    return QDir::toNativeSeparators(doComSeparador(pasta) + nome);
}

void doGravarArquivoXml(const QString& aCaminho, const QString& aConteudo, const QString& aPastaAlternativa) {
    const QString caminho = QDir::fromNativeSeparators(aCaminho.trimmed());
    // lastIndexOf gives -1 when there is no folder, so mid(0) is the whole path and the folder
    // stays empty. A path ending in '/' gives an empty name and throws.
    const qsizetype barra = caminho.lastIndexOf(QLatin1Char('/'));
    const QString nome = caminho.mid(barra + 1);
    if (nome.isEmpty()) {
        throw EKardoException(QStringLiteral("Nome de arquivo não informado"));
    }
    QString pasta = barra >= 0 ? caminho.left(barra + 1) : QString();
    if (pasta.isEmpty()) {
        pasta = aPastaAlternativa.trimmed().isEmpty() ? QDir::tempPath() : aPastaAlternativa;
    }
    pasta = doComSeparador(pasta);

    QString conteudo = aConteudo;
    conteudo.remove(QStringLiteral("<-><->"));
    // A leading BOM is dropped so that the declaration checked and added below is the first thing
    // in the file.
    if (conteudo.startsWith(QChar(0xFEFF))) {
        conteudo.remove(0, 1);
    }
    // Content without a declaration gets a UTF-8 one. Content with a declaration has only its
    // encoding value rewritten, and the \2 backreference keeps the original quote character. A
    // declaration without an encoding attribute is left as it is.
    if (!conteudo.trimmed().startsWith(QStringLiteral("<?xml"))) {
        conteudo.prepend(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    } else {
        // The bytes are UTF-8, so the declaration must say so.
        static const QRegularExpression encoding(
            QStringLiteral("^(\\s*<\\?xml[^>]*?encoding\\s*=\\s*)([\"'])[^\"']*\\2"));
        conteudo.replace(encoding, QStringLiteral("\\1\\2UTF-8\\2"));
    }

    const QString erroSalvar = QStringLiteral("Erro ao salvar. %1");
    // The folder is created here as well, so a caller-given path does not need to exist
    // beforehand.
    if (!QDir().mkpath(pasta)) {
        throw EKardoException(erroSalvar.arg(
            QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(QDir::toNativeSeparators(pasta))));
    }
    // Written beside the target and renamed over it, so a failure never
    // leaves a half-written file.
    QSaveFile arquivo(pasta + nome);
    if (!arquivo.open(QIODevice::WriteOnly)) {
        throw EKardoException(erroSalvar.arg(arquivo.errorString()));
    }
    const QByteArray bytes = conteudo.toUtf8();
    // A short write counts as failure. The error text is read first, then the temporary file is
    // discarded with cancelWriting, so commit never runs.
    if (arquivo.write(bytes) != bytes.size()) {
        const QString motivo = arquivo.errorString();
        arquivo.cancelWriting();
        throw EKardoException(erroSalvar.arg(motivo));
    }
    // Only commit replaces the target, and its failure is reported with the device's error text.
    if (!arquivo.commit()) {
        throw EKardoException(erroSalvar.arg(arquivo.errorString()));
    }
}
