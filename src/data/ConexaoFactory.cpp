#include "data/ConexaoFactory.h"

#include "core/Erro.h"
#include "core/HelperIni.h"
#include "core/HelperLog.h"
#include "data/ConexaoQtSql.h"

namespace {
QString ler(const char* aChave, const QString& aArquivo) {
    return THelperIni::doLeString(QStringLiteral("CONEXAO"), QString::fromLatin1(aChave), {}, aArquivo);
}
} // namespace

iConexaoPtr TFactoryConexao::New(const QString& aArquivoIni) {
    const QString secao = QStringLiteral("CONEXAO");
    // Settings values are kept as one byte.
    const auto tipoBanco = static_cast<std::uint8_t>(
        THelperIni::doLeInteger(secao, QStringLiteral("TIPO_BANCO"), 0, aArquivoIni) & 0xFF);
    const auto tipoEngine = static_cast<std::uint8_t>(
        THelperIni::doLeInteger(secao, QStringLiteral("TIPO_ENGINE"), 0, aArquivoIni) & 0xFF);

    switch (tipoEngine) {
    case TipoEngine::Padrao:
        break;
    case TipoEngine::Zeos:
    case TipoEngine::DbExpress:
        // A settings file carried over from an earlier installation keeps working.
        THelperLog::doGravaLog(QStringLiteral("LogConexao.txt"), QStringLiteral("Conexao"),
                               QStringLiteral("TIPO_ENGINE=%1 em String_Conexao.ini: o acesso ao banco de "
                                              "dados usa o componente Qt SQL.")
                                   .arg(tipoEngine),
                               true);
        break;
    case 3:
    case 4:
        throw EKardoException(QStringLiteral("Componente de Acesso RESTDW não implementado !"));
    default:
        // An empty connection would only fail later, far from its cause.
        throw EKardoException(
            QStringLiteral("Componente de acesso ao banco de dados desconhecido (TIPO_ENGINE=%1) "
                           "em String_Conexao.ini.")
                .arg(tipoEngine));
    }

    iConexaoPtr conexao = TConexaoQtSql::New(tipoBanco);
    conexao->DataBase(ler("Database", aArquivoIni));
    conexao->User(ler("User_name", aArquivoIni));
    conexao->Password(ler("Password", aArquivoIni));
    conexao->Porta(ler("Porta", aArquivoIni));
    conexao->Server(ler("Servidor", aArquivoIni));
    conexao->Driver(ler("Driver", aArquivoIni));
    conexao->GravarLogSql(THelperIni::doLeBoolean(QStringLiteral("PARAMETROS"),
                                                  QStringLiteral("GRAVAR_LOG_SQL"), false, aArquivoIni));
    conexao->LerParametros();
    return conexao;
}
