/*
 * Reads the [CONEXAO] and [PARAMETROS] sections of a settings file into TParametrosConexao and
 * builds a Qt SQL connection from them. Both New overloads first check the access layer with
 * doConferirEngine. doMontar then creates the connection, feeds it each value through its setters
 * and calls LerParametros, so the returned connection is configured but not yet open. doLerTipo
 * reads only the non-secret values, which New uses for the check before doLerParametros reads the
 * rest.
 */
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

TParametrosConexao TFactoryConexao::doLerTipo(const QString& aArquivoIni) {
    const QString secao = QStringLiteral("CONEXAO");
    TParametrosConexao parametros;
    // Settings values are kept as one byte.
    parametros.TipoBanco = static_cast<std::uint8_t>(
        THelperIni::doLeInteger(secao, QStringLiteral("TIPO_BANCO"), 0, aArquivoIni) & 0xFF);
    // Masked to one byte like TIPO_BANCO: TIPO_ENGINE=257 reads as 1, and -1 reads as 255, which
    // doConferirEngine then rejects.
    parametros.TipoEngine = static_cast<std::uint8_t>(
        THelperIni::doLeInteger(secao, QStringLiteral("TIPO_ENGINE"), 0, aArquivoIni) & 0xFF);
    parametros.Driver = ler("Driver", aArquivoIni);
    parametros.GravarLogSql = THelperIni::doLeBoolean(QStringLiteral("PARAMETROS"),
                                                      QStringLiteral("GRAVAR_LOG_SQL"), false, aArquivoIni);
    return parametros;
}

TParametrosConexao TFactoryConexao::doLerParametros(const QString& aArquivoIni) {
    TParametrosConexao parametros = doLerTipo(aArquivoIni);
    parametros.Banco = ler("Database", aArquivoIni);
    parametros.Usuario = ler("User_name", aArquivoIni);
    parametros.Senha = ler("Password", aArquivoIni);
    parametros.Porta = ler("Porta", aArquivoIni);
    parametros.Servidor = ler("Servidor", aArquivoIni);
    return parametros;
}

namespace {

void doConferirEngine(std::uint8_t tipoEngine) {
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
    // Values 3 and 4 are recognised but not built here, and they stop with their own message.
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
}

// The setters only store values, with Porta and Driver applying their default rules to empty
// input. LerParametros must come last because it reads all of them. It throws on an unknown or
// unavailable driver or an invalid port.
iConexaoPtr doMontar(const TParametrosConexao& aParametros) {
    iConexaoPtr conexao = TConexaoQtSql::New(aParametros.TipoBanco);
    conexao->DataBase(aParametros.Banco);
    conexao->User(aParametros.Usuario);
    conexao->Password(aParametros.Senha);
    conexao->Porta(aParametros.Porta);
    conexao->Server(aParametros.Servidor);
    conexao->Driver(aParametros.Driver);
    conexao->GravarLogSql(aParametros.GravarLogSql);
    conexao->LerParametros();
    return conexao;
}

} // namespace

iConexaoPtr TFactoryConexao::New(const QString& aArquivoIni) {
    // The access layer is checked before any secret is opened.
    doConferirEngine(doLerTipo(aArquivoIni).TipoEngine);
    return doMontar(doLerParametros(aArquivoIni));
}

iConexaoPtr TFactoryConexao::New(const TParametrosConexao& aParametros) {
    doConferirEngine(aParametros.TipoEngine);
    return doMontar(aParametros);
}
