/*
 * Wraps one connection for the services. The dialect is the connection's own, and each
 * NovaConsulta gets a new dataset from TFactoryDataset on that same connection. The constructor
 * refuses a null connection, so both New overloads raise when given or built with one.
 */
#include "data/SessaoBanco.h"

#include "core/Erro.h"
#include "data/ConexaoFactory.h"
#include "data/DatasetFactory.h"
#include "data/Dialeto.h"

TSessaoBanco::TSessaoBanco(iConexaoPtr aConexao) : fConexao(std::move(aConexao)) {
    if (!fConexao) {
        throw EKardoException(QStringLiteral("Sessão sem conexão com o banco de dados."));
    }
}

std::shared_ptr<TSessaoBanco> TSessaoBanco::New(const QString& aArquivoIni) {
    return std::make_shared<TSessaoBanco>(TFactoryConexao::New(aArquivoIni));
}

std::shared_ptr<TSessaoBanco> TSessaoBanco::New(iConexaoPtr aConexao) {
    return std::make_shared<TSessaoBanco>(std::move(aConexao));
}

const TDialeto& TSessaoBanco::Dialeto() const {
    return fConexao->Dialeto();
}

iDatasetPtr TSessaoBanco::NovaConsulta() const {
    return TFactoryDataset::New(fConexao);
}
