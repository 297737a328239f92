/*
 * Reads and writes single values in INI-style settings files. Each call loads the whole file into
 * a TArquivoIni that keeps the lines verbatim and finds the section and key case-insensitively. A
 * write changes or inserts just one line and then saves the file anew through QSaveFile. Nothing
 * is cached between calls, so every read sees the file as it is on disk. THelperIni adds path
 * resolution and integer and boolean conversion, and passes the Password and SMTP_KEY fields
 * through TProtecaoSegredo on the way in and out.
 */
#include "core/HelperIni.h"

#include "core/Erro.h"
#include "core/ProtecaoSegredo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

#include <optional>

namespace {

// Turns the file error into a Portuguese reason for the messages below; any unlisted error uses
// Qt's own text.
QString motivoArquivo(const QFileDevice& f) {
    switch (f.error()) {
    case QFileDevice::PermissionsError:
        return QStringLiteral("permissão negada");
    case QFileDevice::OpenError:
        return QStringLiteral("não foi possível abrir (%1)").arg(f.errorString());
    case QFileDevice::ReadError:
        return QStringLiteral("erro de leitura (%1)").arg(f.errorString());
    case QFileDevice::WriteError:
        return QStringLiteral("erro de gravação (%1)").arg(f.errorString());
    default:
        return f.errorString();
    }
}

// The file as lines, kept as they are so that a write changes only its line.
class TArquivoIni {
public:
    static TArquivoIni doCarregar(const QString& aCaminho) {
        TArquivoIni ini;
        ini.fCaminho = aCaminho;
        const QFileInfo info(aCaminho);
        // A missing file loads as empty, so a read returns nullopt and the first write creates the
        // file.
        if (!info.exists()) {
            return ini;
        }
        if (info.isDir()) {
            throw EKardoException(
                QStringLiteral("Arquivo de configuração \"%1\" é uma pasta, não um arquivo.").arg(aCaminho));
        }
        QFile f(aCaminho);
        if (!f.open(QIODevice::ReadOnly)) {
            throw EKardoException(QStringLiteral("Não foi possível ler o arquivo de configuração \"%1\": %2.")
                                      .arg(aCaminho, motivoArquivo(f)));
        }
        QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            throw EKardoException(QStringLiteral("Não foi possível ler o arquivo de configuração \"%1\": %2.")
                                      .arg(aCaminho, motivoArquivo(f)));
        }
        f.close();
        // A NUL byte marks a binary file, which is refused before any decoding.
        if (bytes.contains('\0')) {
            throw EKardoException(
                QStringLiteral("Arquivo de configuração inválido \"%1\": não é um arquivo de texto.")
                    .arg(aCaminho));
        }
        // A UTF-8 byte order mark is dropped so that it never becomes part of the first line.
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            bytes.remove(0, 3);
        }
        // Files written by the Windows versions are in the ANSI code page.
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString texto = utf8(bytes);
        // Bytes that are not valid UTF-8 are read as Latin-1; doSalvar always writes the text back
        // as UTF-8.
        if (utf8.hasError()) {
            texto = QString::fromLatin1(bytes);
        }
        // One CRLF anywhere makes the whole file CRLF: the lines are split on LF, and doSalvar
        // joins them again with the remembered ending.
        if (texto.contains(QLatin1String("\r\n"))) {
            ini.fFimLinha = QStringLiteral("\r\n");
            texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        }
        ini.fLinhas = texto.split(QLatin1Char('\n'));
        // The empty piece left after a final line break is dropped; doSalvar always ends the last
        // line with the terminator.
        if (!ini.fLinhas.isEmpty() && ini.fLinhas.last().isEmpty()) {
            ini.fLinhas.removeLast();
        }
        // Loading fails on any malformed line, so a write never rewrites a file that could not be
        // parsed.
        ini.doValidar();
        return ini;
    }

    std::optional<QString> Valor(const QString& aSecao, const QString& aChave) const {
        const auto linha = doLocalizarChave(aSecao, aChave);
        if (!linha) {
            return std::nullopt;
        }
        const QString& t = fLinhas.at(*linha);
        // The value is everything after the first '=', trimmed. One pair of matching quotes is
        // removed, so "a b" written in double quotes reads as a b; mismatched quotes are kept.
        QString valor = t.mid(t.indexOf(QLatin1Char('=')) + 1).trimmed();
        if (valor.size() >= 2 && (valor.front() == QLatin1Char('"') || valor.front() == QLatin1Char('\'')) &&
            valor.back() == valor.front()) {
            valor = valor.mid(1, valor.size() - 2);
        }
        return valor;
    }

    void DefinirValor(const QString& aSecao, const QString& aChave, const QString& aValor) {
        if (const auto linha = doLocalizarChave(aSecao, aChave)) {
            QString& t = fLinhas[*linha];
            // An existing key keeps its spelling as written, but the spaces around '=' and the old
            // value are replaced.
            t = t.left(t.indexOf(QLatin1Char('='))).trimmed() + QLatin1Char('=') + aValor;
            return;
        }
        if (const auto cabecalho = doLocalizarSecao(aSecao)) {
            // After the last non-blank line of the section.
            qsizetype posicao = *cabecalho + 1;
            // With the header at 0, "a=1" at 1, a blank line at 2 and "[B]" at 3, the position is
            // 2. The new key therefore joins the section ahead of its trailing blank line.
            for (qsizetype i = *cabecalho + 1; i < fLinhas.size() && !IsSecao(fLinhas.at(i)); ++i) {
                if (!fLinhas.at(i).trimmed().isEmpty()) {
                    posicao = i + 1;
                }
            }
            fLinhas.insert(posicao, aChave + QLatin1Char('=') + aValor);
            return;
        }
        // A new section goes at the end, separated by one blank line unless the file already ends
        // with a blank line.
        if (!fLinhas.isEmpty() && !fLinhas.last().trimmed().isEmpty()) {
            fLinhas.append(QString());
        }
        fLinhas.append(QLatin1Char('[') + aSecao + QLatin1Char(']'));
        fLinhas.append(aChave + QLatin1Char('=') + aValor);
    }

    void doSalvar() const {
        const QFileInfo info(fCaminho);
        // Missing folders on the path are created first, so that a new file can be written under
        // them.
        if (!QDir().mkpath(info.absolutePath())) {
            throw EKardoException(
                QStringLiteral("Não foi possível criar a pasta \"%1\" do arquivo de configuração.")
                    .arg(info.absolutePath()));
        }
        // Written aside and renamed over the old file: a failure never leaves
        // a half-written settings file behind.
        QSaveFile f(fCaminho);
        QString texto = fLinhas.join(fFimLinha);
        // An empty line list is written as an empty file; otherwise every line ends with the
        // remembered line ending.
        if (!fLinhas.isEmpty()) {
            texto += fFimLinha;
        }
        if (!f.open(QIODevice::WriteOnly) || f.write(texto.toUtf8()) < 0 || !f.commit()) {
            throw EKardoException(
                QStringLiteral("Não foi possível gravar o arquivo de configuração \"%1\": %2.")
                    .arg(fCaminho, motivoArquivo(f)));
        }
    }

private:
    // Any line that starts with '[' after trimming counts as a header, which also ends the scan of
    // the previous section.
    static bool IsSecao(const QString& aLinha) { return aLinha.trimmed().startsWith(QLatin1Char('[')); }

    static QString NomeSecao(const QString& aLinha) {
        const QString t = aLinha.trimmed();
        return t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
    }

    static bool IsIgnorada(const QString& aLinha) {
        const QString t = aLinha.trimmed();
        return t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
    }

    void doValidar() const {
        bool dentroSecao = false;
        for (qsizetype i = 0; i < fLinhas.size(); ++i) {
            const QString& linha = fLinhas.at(i);
            if (IsIgnorada(linha)) {
                continue;
            }
            const QString t = linha.trimmed();
            bool valida = false;
            if (IsSecao(t)) {
                // A ']' past position 1 means the name is not empty, so "[]" is rejected. A key
                // line needs an '=' after at least one character and a section header somewhere
                // above it.
                valida = t.indexOf(QLatin1Char(']')) > 1;
                dentroSecao = true;
            } else {
                valida = dentroSecao && t.indexOf(QLatin1Char('=')) > 0;
            }
            if (!valida) {
                // The message gives the 1-based line number and at most 80 characters of the line.
                throw EKardoException(
                    QStringLiteral("Arquivo de configuração inválido \"%1\", linha %2: \"%3\".")
                        .arg(fCaminho)
                        .arg(i + 1)
                        .arg(t.left(80)));
            }
        }
    }

    // The first header with the name wins, compared case-insensitively; a repeated section later
    // in the file is never read or written.
    std::optional<qsizetype> doLocalizarSecao(const QString& aSecao) const {
        for (qsizetype i = 0; i < fLinhas.size(); ++i) {
            if (IsSecao(fLinhas.at(i)) &&
                NomeSecao(fLinhas.at(i)).compare(aSecao, Qt::CaseInsensitive) == 0) {
                return i;
            }
        }
        return std::nullopt;
    }

    std::optional<qsizetype> doLocalizarChave(const QString& aSecao, const QString& aChave) const {
        const auto cabecalho = doLocalizarSecao(aSecao);
        if (!cabecalho) {
            return std::nullopt;
        }
        // Scans only up to the next header, skipping blank and comment lines; the first key with
        // the name wins.
        for (qsizetype i = *cabecalho + 1; i < fLinhas.size() && !IsSecao(fLinhas.at(i)); ++i) {
            const QString& t = fLinhas.at(i);
            if (IsIgnorada(t)) {
                continue;
            }
            if (t.left(t.indexOf(QLatin1Char('='))).trimmed().compare(aChave, Qt::CaseInsensitive) == 0) {
                return i;
            }
        }
        return std::nullopt;
    }

    QString fCaminho;
    QStringList fLinhas;
    QString fFimLinha = QStringLiteral("\n");
};

// A ']' in a section or an '=' in a key would be read back as a different name, and a line break
// would split the entry across lines.
void doValidarNomes(const QString& aSecao, const QString& aChave) {
    const auto invalido = [](const QString& s) {
        return s.trimmed().isEmpty() || s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
    };
    if (invalido(aSecao) || aSecao.contains(QLatin1Char(']')) || invalido(aChave) ||
        aChave.contains(QLatin1Char('='))) {
        throw EKardoException(
            QStringLiteral("Seção ou chave inválida para o arquivo de configuração: [%1] %2.")
                .arg(aSecao, aChave));
    }
}

std::optional<QString> doLerValor(const QString& aSecao, const QString& aCampo, const QString& aCaminho) {
    return TArquivoIni::doCarregar(aCaminho).Valor(aSecao, aCampo);
}

void doGravarValor(const QString& aSecao, const QString& aCampo, const QString& aValor,
                   const QString& aCaminho) {
    doValidarNomes(aSecao, aCampo);
    if (aValor.contains(QLatin1Char('\n')) || aValor.contains(QLatin1Char('\r'))) {
        throw EKardoException(
            QStringLiteral("O valor de [%1] %2 não pode conter quebra de linha.").arg(aSecao, aCampo));
    }
    // Load, change and save happen on every call, so two writes mean two full reads and two
    // rewrites.
    TArquivoIni ini = TArquivoIni::doCarregar(aCaminho);
    ini.DefinirValor(aSecao, aCampo, aValor);
    ini.doSalvar();
}

} // namespace

QString THelperIni::doCaminhoArquivo(const QString& AFile, const QString& aNomePadrao) {
    const QString nome = AFile.isEmpty() ? aNomePadrao : AFile;
    // A relative name resolves against the process's current directory, not against the
    // executable's folder.
    return QDir::isAbsolutePath(nome) ? QDir::cleanPath(nome) : QDir::current().absoluteFilePath(nome);
}

bool THelperIni::IsCampoSecreto(const QString& ACampo) {
    return ACampo.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
           ACampo.compare(QLatin1String("SMTP_KEY"), Qt::CaseInsensitive) == 0;
}

bool THelperIni::doConverteInteiro(const QString& aTexto, int& aValor) {
    QString t = aTexto.trimmed();
    bool negativo = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negativo = t.front() == QLatin1Char('-');
        t.remove(0, 1);
    }
    int base = 10;
    // Hexadecimal takes a "0x" or "$" prefix after the optional sign, so "-$10" reads as -16.
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    } else if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    }
    // A second sign, or a space after the sign or the prefix, makes the text invalid: "+-5", "- 5"
    // and "0x-1" return false.
    if (t.isEmpty() || t.front() == QLatin1Char('+') || t.front() == QLatin1Char('-') ||
        t.front().isSpace()) {
        return false;
    }
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    if (!ok) {
        return false;
    }
    const qlonglong comSinal = negativo ? -v : v;
    // Unsigned hex up to eight digits is taken as a 32-bit pattern, so "0x80000000" gives the
    // minimum int. A larger hex value falls through to the range check and fails.
    if (base == 16 && !negativo && v <= 0xFFFFFFFFLL) {
        // "0xFFFFFFFF" is -1, as the 32-bit profile routines read it.
        aValor = static_cast<int>(static_cast<quint32>(v));
        return true;
    }
    // "3000000000" parses as a long long but lies outside the int range, so the result is false.
    if (comSinal < std::numeric_limits<int>::min() || comSinal > std::numeric_limits<int>::max()) {
        return false;
    }
    aValor = static_cast<int>(comSinal);
    return true;
}

QString THelperIni::doLeString(const QString& ASecao, const QString& ACampo, const QString& APadrao,
                               const QString& AFile) {
    const auto valor = doLerValor(ASecao, ACampo, doCaminhoArquivo(AFile));
    if (!valor) {
        return APadrao;
    }
    // Only a stored value is decoded; the default is returned exactly as given.
    return IsCampoSecreto(ACampo) ? TProtecaoSegredo::doDesproteger(*valor) : *valor;
}

QString THelperIni::doLeStringGravada(const QString& ASecao, const QString& ACampo, const QString& APadrao,
                                      const QString& AFile) {
    // Returns the stored text of any field as is, secret fields included, without decoding.
    return doLerValor(ASecao, ACampo, doCaminhoArquivo(AFile)).value_or(APadrao);
}

int THelperIni::doLeInteger(const QString& ASecao, const QString& ACampo, int APadrao, const QString& AFile) {
    const auto valor = doLerValor(ASecao, ACampo, doCaminhoArquivo(AFile));
    int numero = 0;
    // A missing key and a value that is not an integer both give the default.
    return valor && doConverteInteiro(*valor, numero) ? numero : APadrao;
}

bool THelperIni::doLeBoolean(const QString& ASecao, const QString& ACampo, bool APadrao,
                             const QString& AFile) {
    // Any non-zero integer is true. Text such as "true" is not an integer, so the default applies.
    return doLeInteger(ASecao, ACampo, APadrao ? 1 : 0, AFile) != 0;
}

QString THelperIni::doLeStringVersao(const QString& ASecao, const QString& ACampo, const QString& APadrao,
                                     const QString& AFile) {
    // Passes VersaoServidor.ini as the name to use when AFile is empty.
    const auto valor =
        doLerValor(ASecao, ACampo, doCaminhoArquivo(AFile, QStringLiteral("VersaoServidor.ini")));
    return valor.value_or(APadrao);
}

void THelperIni::doGravaString(const QString& ASecao, const QString& ACampo, const QString& AValor,
                               const QString& AFile) {
    // Secret fields are stored in protected form, which doLeString undoes when reading.
    const QString valor = IsCampoSecreto(ACampo) ? TProtecaoSegredo::doProteger(AValor) : AValor;
    doGravarValor(ASecao, ACampo, valor, doCaminhoArquivo(AFile));
}

void THelperIni::doGravaInteger(const QString& ASecao, const QString& ACampo, int AValor,
                                const QString& AFile) {
    doGravarValor(ASecao, ACampo, QString::number(AValor), doCaminhoArquivo(AFile));
}

void THelperIni::doGravaBoolean(const QString& ASecao, const QString& ACampo, bool AValor,
                                const QString& AFile) {
    // Booleans are stored as 1 or 0, the integer form that doLeBoolean reads back.
    doGravarValor(ASecao, ACampo, AValor ? QStringLiteral("1") : QStringLiteral("0"),
                  doCaminhoArquivo(AFile));
}
