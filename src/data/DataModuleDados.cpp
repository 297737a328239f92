#include "DataModuleDados.h"

#include "ConexaoFactory.h"
#include "DatasetFactory.h"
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

void TdmDados::doCarregaEmissores() {
    cdsEmissores.EmptyDataSet();
    TFactoryDataset::New()
        ->Connection(fConexao)
        .Select(QStringLiteral("E.*,"))
        .Concatenar({QStringLiteral("E.RAZAO_SOCIAL"), QStringLiteral("' - '"), QStringLiteral("E.CNPJ")},
                    QStringLiteral("LABEL"))
        .From(QStringLiteral("TB_EMPRESA E"))
        .OrderAsc(QStringLiteral("E.RAZAO_SOCIAL"))
        .OpenSQL(&cdsEmissores);
}

void TdmDados::doLocalizaEmissor() {
    if (cdsEmissores.IsEmpty()) {
        return;
    }
    if (fIdEmpresaEmissora <= 0) {
        throw EKardoException(QStringLiteral("Emissor não selecionado !"));
    }
    for (int linha = 1; linha <= cdsEmissores.RecordCount(); ++linha) {
        cdsEmissores.MoverPara(linha);
        if (cdsEmissores.FieldByName(QStringLiteral("ID_EMPRESA")).AsInteger() == fIdEmpresaEmissora) {
            return;
        }
    }
    throw EKardoException(QStringLiteral("Emissor não encontrado !"));
}
