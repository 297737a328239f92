/*
 * Writes and maintains the program's log files. It builds the log folder path under the
 * executable's folder and prefixes lines with the current date and time. It prepares a folder by
 * creating it or deleting its old files, and appends one line per call through a raw POSIX
 * descriptor. Each failure raises an EKardoException whose text names the path and gives a
 * Portuguese reason from doMotivoErro. TDescritor closes the descriptor on every way out of an
 * append, so nothing stays open between calls.
 */
#include "core/ArquivoLog.h"

#include "core/ContextoAplicacao.h"
#include "core/Erro.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Collapses ".", ".." and doubled separators, then encodes the path as QFile would, so
// std::filesystem works on the same bytes as the Qt calls elsewhere in this file.
std::filesystem::path caminhoNativo(const QString& aCaminho) {
    return std::filesystem::path(QFile::encodeName(QDir::cleanPath(aCaminho)).toStdString());
}

// Closes the descriptor on every path out, also after a failed write.
class TDescritor {
public:
    explicit TDescritor(int aFd) : fFd(aFd) {}
    ~TDescritor() {
        // A negative value marks a failed open or a descriptor already closed by doFechar, so the
        // destructor never closes it twice.
        if (fFd >= 0) {
            ::close(fFd);
        }
    }
    TDescritor(const TDescritor&) = delete;
    TDescritor& operator=(const TDescritor&) = delete;

    int Fd() const { return fFd; }
    // Closes now, so that a failing close (full disk on a network share) is seen.
    int doFechar() {
        const int r = ::close(fFd);
        // Cleared even when close failed, because the destructor must not retry a descriptor the
        // system may already have released.
        fFd = -1;
        return r;
    }

private:
    int fFd;
};

} // namespace

QString TArquivoLog::PastaLog(const QString& aSubpasta) {
    QString pasta = TContextoAplicacao::PastaExecutavel() + QStringLiteral("/Log/");
    if (!aSubpasta.isEmpty()) {
        pasta += aSubpasta + QLatin1Char('/');
    }
    return pasta;
}

QString TArquivoLog::PrefixoDataHora() {
    return TContextoAplicacao::Agora().toString(QStringLiteral("dd/MM/yyyy - hh:mm:ss - "));
}

void TArquivoLog::doPrepararPasta(const QString& aPasta, int aDiasManter) {
    // An existing folder only has its old files removed; a missing path is created and, being new,
    // has nothing to clean.
    if (QFileInfo(aPasta).isDir()) {
        doLimpar(aPasta, aDiasManter);
    } else {
        doCriarPasta(aPasta);
    }
}

void TArquivoLog::doCriarPasta(const QString& aPasta) {
    std::error_code ec;
    std::filesystem::create_directories(caminhoNativo(aPasta), ec);
    if (ec) {
        throw EKardoException(QStringLiteral("Não foi possível criar a pasta de log \"%1\": %2.")
                                  .arg(QDir::toNativeSeparators(aPasta), doMotivoErro(ec.value())));
    }
}

void TArquivoLog::doLimpar(const QString& aPasta, int aDiasManter) {
    if (aPasta.isEmpty() || !QFileInfo(aPasta).isDir()) {
        return;
    }
    // With aDiasManter = 30 and today D, limite is D-30 at 23:59:59, so a file last modified any
    // time on D-30 or earlier goes and files from D-29 on stay; 0 removes every file written today
    // up to 23:59:59.
    const QDateTime limite(TContextoAplicacao::Agora().date().addDays(-aDiasManter), QTime(23, 59, 59, 0));

    std::error_code ec;
    std::filesystem::directory_iterator it(caminhoNativo(aPasta), ec);
    const std::filesystem::directory_iterator fim;
    // increment(ec) instead of ++ keeps a read error from throwing filesystem_error; the loop
    // stops and the error is raised after it.
    for (; !ec && it != fim; it.increment(ec)) {
        const QFileInfo info(QFile::decodeName(QByteArray::fromStdString(it->path().native())));
        // A name removed by another process between listing and checking is skipped rather than
        // failing.
        if (info.isDir() || !info.exists()) {
            continue;
        }
        if (info.lastModified() <= limite) {
            std::error_code ecRemover;
            std::filesystem::remove(it->path(), ecRemover);
            // The first file that cannot be removed stops the cleaning; files later in the listing
            // wait for the next call.
            if (ecRemover) {
                throw EKardoException(
                    QStringLiteral("Não foi possível excluir o arquivo de log antigo \"%1\": %2.")
                        .arg(QDir::toNativeSeparators(info.filePath()), doMotivoErro(ecRemover.value())));
            }
        }
    }
    if (ec) {
        throw EKardoException(QStringLiteral("Não foi possível ler a pasta de log \"%1\": %2.")
                                  .arg(QDir::toNativeSeparators(aPasta), doMotivoErro(ec.value())));
    }
}

void TArquivoLog::doAcrescentarLinha(const QString& aArquivo, const QString& aConteudo) {
    const QByteArray nome = QFile::encodeName(aArquivo);
    // O_APPEND puts each write at the current end even with other writers, O_CLOEXEC keeps the
    // descriptor out of child processes, and 0644 applies only when the file is created.
    TDescritor arquivo(::open(nome.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (arquivo.Fd() < 0) {
        throw EKardoException(QStringLiteral("Não foi possível abrir o arquivo de log \"%1\": %2.")
                                  .arg(QDir::toNativeSeparators(aArquivo), doMotivoErro(errno)));
    }
    const QByteArray dados = aConteudo.toUtf8() + "\r\n";
    const char* p = dados.constData();
    qsizetype resta = dados.size();
    // write may store fewer bytes than asked, so p and resta advance by what was written; EINTR
    // retries the same chunk, and zero bytes written is reported as EIO so the loop cannot spin.
    while (resta > 0) {
        const ssize_t n = ::write(arquivo.Fd(), p, static_cast<size_t>(resta));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw EKardoException(
                QStringLiteral("Não foi possível gravar no arquivo de log \"%1\": %2.")
                    .arg(QDir::toNativeSeparators(aArquivo), doMotivoErro(n < 0 ? errno : EIO)));
        }
        p += n;
        resta -= n;
    }
    // An error reported only at close is raised as a write failure; EINTR from close is not
    // counted as one.
    if (arquivo.doFechar() != 0 && errno != EINTR) {
        throw EKardoException(QStringLiteral("Não foi possível gravar no arquivo de log \"%1\": %2.")
                                  .arg(QDir::toNativeSeparators(aArquivo), doMotivoErro(errno)));
    }
}

QString TArquivoLog::doMotivoErro(int aErrno) {
    switch (aErrno) {
    case EACCES:
    case EPERM:
        return QStringLiteral("permissão negada");
    case ENOENT:
        return QStringLiteral("caminho não encontrado");
    case ENOTDIR:
        return QStringLiteral("parte do caminho não é uma pasta");
    case EISDIR:
        return QStringLiteral("o caminho é uma pasta");
    case EEXIST:
        return QStringLiteral("já existe um arquivo com esse nome");
    case ENOSPC:
        return QStringLiteral("não há espaço livre no disco");
    case EDQUOT:
        return QStringLiteral("cota de disco excedida");
    case EROFS:
        return QStringLiteral("o disco está protegido contra gravação");
    case ENAMETOOLONG:
        return QStringLiteral("nome longo demais");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("arquivos abertos demais");
    case EIO:
        return QStringLiteral("erro de entrada e saída no disco");
    // Numbers not listed above get the number itself and the C library's text in the local
    // encoding.
    default:
        return QStringLiteral("erro %1 do sistema (%2)")
            .arg(aErrno)
            .arg(QString::fromLocal8Bit(std::strerror(aErrno)));
    }
}
