#include "ExecDDLFactory.h"

#include "Erro.h"
#include "ExecDDLQtSql.h"
#include "HelperIni.h"

#include <cstdint>

iExecDDLPtr TFactoryExecDDL::New(const iConexaoPtr& AConexao, const QString& aArquivoIni) {
    // Settings values are one byte, as for the connection factory.
    const auto tipoEngine = static_cast<std::uint8_t>(
        THelperIni::doLeInteger(QStringLiteral("CONEXAO"), QStringLiteral("TIPO_ENGINE"), 0, aArquivoIni));
    switch (tipoEngine) {
    case TipoEngine::Padrao:
        return TExecDDLQtSql::New(AConexao);
    case TipoEngine::Zeos:
        throw EKardoException(
            QStringLiteral("Execução de scripts com o componente de acesso 1 (TIPO_ENGINE=1) ainda não "
                           "disponível nesta versão: use TIPO_ENGINE=0 em String_Conexao.ini."));
    case TipoEngine::DbExpress:
        throw EKardoException(QStringLiteral("Componente de Acesso RESTDW não implementado !"));
    case 3:
        throw EKardoException(QStringLiteral("Componente de Acesso UNIDAC não implementado !"));
    default:
        // No executor at all would only fail later, far from its cause.
        throw EKardoException(
            QStringLiteral("Componente de acesso ao banco de dados desconhecido (TIPO_ENGINE=%1) em "
                           "String_Conexao.ini: não há executor de scripts para ele.")
                .arg(tipoEngine));
    }
}
