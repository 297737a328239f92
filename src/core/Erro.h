#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The program's one error type: carries the Portuguese message shown to the
// operator. Layers re-raise it with their bracketed step prefix.
class EKardoException : public std::exception {
public:
    explicit EKardoException(QString aMensagem);
    // A failure the database reported: its own error code travels with the
    // message (the driver's native code: SQLSTATE, error number, SQLCODE).
    EKardoException(QString aMensagem, QString aCodigoBanco);

    const QString& Mensagem() const noexcept { return fMensagem; }
    // The database's error code; empty for any other failure.
    const QString& CodigoBanco() const noexcept { return fCodigoBanco; }
    const char* what() const noexcept override { return fUtf8.constData(); }

private:
    QString fMensagem;
    QString fCodigoBanco;
    QByteArray fUtf8;
};

// Text of any exception: the Portuguese message of ours, or what() as UTF-8.
QString doMensagemDe(const std::exception& e);

// The database's error code carried by `e` (EKardoException::CodigoBanco); empty otherwise.
QString doCodigoBancoDe(const std::exception& e);

// Re-raises `e` with `aPrefixo` in front of its message ("Erro [EXECUTAR SQL]: "),
// keeping the database's error code.
[[noreturn]] void doRelancarComPrefixo(const QString& aPrefixo, const std::exception& e);
