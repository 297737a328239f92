#pragma once

#include "core/ChaveInstalacao.h"
#include "data/ConexaoInterfaces.h"
#include "data/DatasetInterfaces.h"

#include <QString>

#include <memory>

class TDialeto;

// One database session: the connection, its SQL dialect, the current issuer
// and the installation key the database's secrets are protected with. The
// composition root builds it and hands it to each service through
// the service's constructor; nothing reaches it through a global. Two sessions
// (the program's, a "Testar conexão" on other values, a worker thread) live
// side by side without touching each other.
class TSessaoBanco {
public:
    explicit TSessaoBanco(iConexaoPtr aConexao);
    TSessaoBanco(const TSessaoBanco&) = delete;
    TSessaoBanco& operator=(const TSessaoBanco&) = delete;

    // A session on the connection of the settings file ("String_Conexao.ini"
    // in the working directory, or the file given), read once here.
    static std::shared_ptr<TSessaoBanco> New(const QString& aArquivoIni = {});
    // A session on a connection built elsewhere (tools, tests).
    static std::shared_ptr<TSessaoBanco> New(iConexaoPtr aConexao);

    const iConexaoPtr& Conexao() const { return fConexao; }
    const TDialeto& Dialeto() const;
    std::uint8_t TipoBanco() const { return fConexao->TipoDoBanco(); }

    // Current issuer (TB_EMPRESA.ID_EMPRESA); 0 = none.
    int IdEmpresaEmissora() const { return fIdEmpresaEmissora; }
    void DefinirIdEmpresaEmissora(int aId) { fIdEmpresaEmissora = aId; }

    // The installation key (TChaveInstalacao) the services protect and read
    // the database's secrets with; nullptr until the composition root (or a
    // tool) hands one, which stands for an absent key.
    const TChaveInstalacaoPtr& ChaveInstalacao() const { return fChaveInstalacao; }
    void DefinirChaveInstalacao(TChaveInstalacaoPtr aChave) { fChaveInstalacao = std::move(aChave); }

    // A new query object on this session's connection.
    iDatasetPtr NovaConsulta() const;

private:
    iConexaoPtr fConexao;
    int fIdEmpresaEmissora = 0;
    TChaveInstalacaoPtr fChaveInstalacao;
};

using TSessaoBancoPtr = std::shared_ptr<TSessaoBanco>;
