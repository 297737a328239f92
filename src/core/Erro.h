#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The program's one error type: carries the Portuguese message shown to the
// operator. Layers re-raise it with their bracketed step prefix.
class EKardoException : public std::exception {
public:
    explicit EKardoException(QString aMensagem);

    const QString& Mensagem() const noexcept { return fMensagem; }
    const char* what() const noexcept override { return fUtf8.constData(); }

private:
    QString fMensagem;
    QByteArray fUtf8;
};

// Text of any exception: the Portuguese message of ours, or what() as UTF-8.
QString doMensagemDe(const std::exception& e);

// Re-raises `e` with `aPrefixo` in front of its message ("Erro [EXECUTAR SQL]: ").
[[noreturn]] void doRelancarComPrefixo(const QString& aPrefixo, const std::exception& e);
