#include "DataModuleDados.h"

#include "ConexaoFactory.h"
#include "Erro.h"

namespace {
std::shared_ptr<TdmDados> gAtual;
} // namespace

TdmDados::TdmDados(iConexaoPtr aConexao) {
    if (!aConexao) {
        throw EKardoException(QStringLiteral("Módulo de dados sem conexão com o banco de dados."));
    }
    fConexao = std::move(aConexao);
}

std::shared_ptr<TdmDados> TdmDados::New() {
    return std::make_shared<TdmDados>(TFactoryConexao::New());
}

TdmDados& TdmDados::Atual() {
    if (!gAtual) {
        throw EKardoException(
            QStringLiteral("Módulo de dados (TdmDados) não inicializado: a conexão com o banco "
                           "de dados ainda não foi criada."));
    }
    return *gAtual;
}

void TdmDados::Definir(std::shared_ptr<TdmDados> aDados) {
    gAtual = std::move(aDados);
}
