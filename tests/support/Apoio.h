#pragma once

#include "core/ContextoAplicacao.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A clock that stays where the test puts it.
class TRelogioFixo final : public iRelogio {
public:
    explicit TRelogioFixo(QDateTime aAgora) : fAgora(std::move(aAgora)) {}
    QDateTime Agora() const override { return fAgora; }
    void Definir(const QDateTime& aAgora) { fAgora = aAgora; }

private:
    QDateTime fAgora;
};

// Runs a test inside a fresh folder: it is the working directory and the
// "executable folder" while the object lives; both are restored afterwards.
class TPastaTeste {
public:
    TPastaTeste();
    ~TPastaTeste();
    TPastaTeste(const TPastaTeste&) = delete;
    TPastaTeste& operator=(const TPastaTeste&) = delete;

    QString Caminho() const { return fPasta.path(); }
    QString Arquivo(const QString& aNome) const { return fPasta.filePath(aNome); }

    void Escrever(const QString& aNome, const QByteArray& aConteudo) const;
    QByteArray Ler(const QString& aNome) const;

private:
    QTemporaryDir fPasta;
    QString fPastaAnterior;
};

// Value of an environment variable the test runner sets; empty when unset.
QString doVariavelAmbiente(const char* aNome);

// True when the suite runs under ./test, where every server must be there:
// a missing one is then a failure, not a skip.
bool IsServidoresObrigatorios();

// Where the screenshots go: KARDO_SCREENSHOTS, else screenshots/ beside the
// programs' folder; created when missing.
QString doPastaCapturas();
