#pragma once

#include "core/LogInterfaces.h"

#include <memory>

// The text-file iLog. Made for one use through New() and released with its
// last reference.
class TLogTexto final : public iLog, public std::enable_shared_from_this<TLogTexto> {
    struct TChave {};

public:
    // Defaults: no folder, no file name, no date-and-time prefix, 10 days kept.
    static std::shared_ptr<iLog> New();
    explicit TLogTexto(TChave) {}

    std::shared_ptr<iLog> Diretorio(const QString& aValue) override;
    std::shared_ptr<iLog> NomeArquivo(const QString& aValue) override;
    std::shared_ptr<iLog> DataHoraLinha(bool aValue) override;
    std::shared_ptr<iLog> DiasManterLog(int aDiasManter) override;
    std::shared_ptr<iLog> LimpaLog(const QString& aPasta) override;
    std::shared_ptr<iLog> GravarArquivo(const QString& aConteudo) override;
    std::shared_ptr<iLog> GravarLogSql(const QString& aConteudo) override;
    std::shared_ptr<iLog> GravarLogParams(const QList<TValorCampo>& aParametros) override;

private:
    std::shared_ptr<iLog> Eu() { return shared_from_this(); }

    QString fDiretorio;
    QString fNomeArquivo;
    bool fDataHoraLinha = false;
    int fDiasManterLog = 10;
};
