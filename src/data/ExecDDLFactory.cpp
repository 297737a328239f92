#include "data/ExecDDLFactory.h"

#include "core/Erro.h"
#include "core/HelperIni.h"
#include "data/ExecDDLQtSql.h"

#include <cstdint>

iExecDDLPtr TFactoryExecDDL::New(const iConexaoPtr& AConexao, const QString& aArquivoIni) {
    // Settings values are one byte, as for the connection factory.
    const auto tipoEngine = static_cast<std::uint8_t>(
        THelperIni::doLeInteger(QStringLiteral("CONEXAO"), QStringLiteral("TIPO_ENGINE"), 0, aArquivoIni));
    switch (tipoEngine) {
    case TipoEngine::Padrao:
    case TipoEngine::Zeos:
    case TipoEngine::DbExpress:
        // One access layer: values of earlier installations run on Qt SQL too.
        return TExecDDLQtSql::New(AConexao);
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
