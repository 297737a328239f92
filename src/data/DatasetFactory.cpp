#include "DatasetFactory.h"

#include "DatasetQtSql.h"
#include "Erro.h"

iDatasetPtr TFactoryDataset::New() {
    switch (TSelecaoBanco::TipoEngine()) {
    case TipoEngine::Padrao:
        return TDatasetQtSql::New();
    case TipoEngine::Zeos:
        throw EKardoException(
            QStringLiteral("Componente de acesso 1 (TIPO_ENGINE=1) ainda não disponível nesta versão: use "
                           "TIPO_ENGINE=0 em String_Conexao.ini."));
    case TipoEngine::DbExpress:
        throw EKardoException(QStringLiteral(
            "Componente de acesso dbExpress (TIPO_ENGINE=2) não é suportado: use TIPO_ENGINE=0 em "
            "String_Conexao.ini."));
    case 3:
    case 4:
        throw EKardoException(QStringLiteral("Componente de Acesso RDW não implementado !"));
    default:
        // An empty object would only fail later, far from its cause.
        throw EKardoException(
            QStringLiteral("Componente de acesso ao banco de dados desconhecido (TIPO_ENGINE=%1) em "
                           "String_Conexao.ini.")
                .arg(TSelecaoBanco::TipoEngine()));
    }
}
