/*
 * Loads and saves the settings form's values in the CONEXAO and PARAMETROS sections of the
 * settings file through THelperIni, and tests connections that TFactoryConexao builds. doCarregar
 * and doGravar use the default file, while the test and password methods take an optional file
 * name. Each test opens a connection of its own and closes it again.
 */
#include "data/ServiceConfiguracao.h"

#include "data/ConexaoFactory.h"

#include "core/Erro.h"
#include "core/HelperIni.h"
#include "core/Implantacao.h"
#include "core/ProtecaoSegredo.h"
#include "data/ConexaoInterfaces.h"

namespace {

const QString kConexao = QStringLiteral("CONEXAO");
const QString kParametros = QStringLiteral("PARAMETROS");

QString lerConexao(const char* aCampo, const QString& aPadrao = {}) {
    return THelperIni::doLeString(kConexao, QString::fromLatin1(aCampo), aPadrao);
}

bool lerParametro(const char* aCampo, bool aPadrao) {
    return THelperIni::doLeBoolean(kParametros, QString::fromLatin1(aCampo), aPadrao);
}

void gravarConexao(const char* aCampo, const QString& aValor) {
    THelperIni::doGravaString(kConexao, QString::fromLatin1(aCampo), aValor);
}

void gravarParametro(const char* aCampo, bool aValor) {
    THelperIni::doGravaBoolean(kParametros, QString::fromLatin1(aCampo), aValor);
}

// Returns the state seen right after Conectar. An exception from Conectar reaches the caller
// instead of giving a false result.
bool doConectarEFechar(const iConexaoPtr& aConexao) {
    aConexao->Conectar();
    const bool conectado = aConexao->isConectado();
    aConexao->Desconectar();
    return conectado;
}

} // namespace

// Missing keys take defaults: "SYSDBA" as user, the deployment's default administrator password,
// and false for every flag except EXIBE_DASHBOARD, which defaults to true.
void TServiceConfiguracao::doCarregar(TDadosConfiguracao& aDados) {
    aDados.Servidor = lerConexao("Servidor");
    aDados.Banco = lerConexao("Database");
    aDados.Usuario = lerConexao("User_name", QStringLiteral("SYSDBA"));
    aDados.Senha = lerConexao("Password", TImplantacao::SenhaAdministradorPadrao());
    // A port made only of blanks counts as none. Example: "  " trims to "", and the default port
    // of the configured database type is used.
    aDados.Porta = lerConexao("Porta").trimmed();
    if (aDados.Porta.isEmpty()) {
        // The port the connection uses when none is given: the database type's own.
        aDados.Porta = TPadroesConexao::Porta(TFactoryConexao::doLerTipo().TipoBanco);
    }
    aDados.LogSQL = lerParametro("GRAVAR_LOG_SQL", false);
    aDados.LogCampos = lerParametro("GRAVAR_LOG_CAMPOS", false);
    aDados.ExibeDashboard = lerParametro("EXIBE_DASHBOARD", true);
    aDados.ExigeResponsavelTecnico = lerParametro("EXIGE_RESPONSAVEL_TECNICO", false);
    aDados.ModoSincrono = lerParametro("MODO_SINCRONO", false);
}

void TServiceConfiguracao::doGravar(const TDadosConfiguracao& aDados) {
    gravarConexao("Servidor", aDados.Servidor);
    gravarConexao("Database", aDados.Banco);
    gravarConexao("User_name", aDados.Usuario);
    gravarConexao("Password", aDados.Senha);
    // An empty port is written as it is. The next doCarregar turns it into the default port again.
    gravarConexao("Porta", aDados.Porta);
    gravarParametro("GRAVAR_LOG_SQL", aDados.LogSQL);
    gravarParametro("EXIBE_DASHBOARD", aDados.ExibeDashboard);
    gravarParametro("GRAVAR_LOG_CAMPOS", aDados.LogCampos);
    gravarParametro("EXIGE_RESPONSAVEL_TECNICO", aDados.ExigeResponsavelTecnico);
    gravarParametro("MODO_SINCRONO", aDados.ModoSincrono);
}

bool TServiceConfiguracao::doTestarConexao(const TDadosConfiguracao& aDados, const QString& aArquivoIni) {
    // The values on screen, on a connection of its own: the program's session
    // is never touched. Database type, access layer and driver are the file's.
    TParametrosConexao parametros = TFactoryConexao::doLerTipo(aArquivoIni);
    parametros.Banco = aDados.Banco;
    parametros.Usuario = aDados.Usuario;
    parametros.Senha = aDados.Senha;
    parametros.Porta = aDados.Porta;
    parametros.Servidor = aDados.Servidor;
    return doConectarEFechar(TFactoryConexao::New(parametros));
}

bool TServiceConfiguracao::doTestarConexao(const QString& aArquivoIni) {
    return doConectarEFechar(TFactoryConexao::New(aArquivoIni));
}

bool TServiceConfiguracao::IsSenhaDeOutroComputador(const QString& aArquivoIni) {
    const QString gravada =
        THelperIni::doLeStringGravada(kConexao, QStringLiteral("Password"), {}, aArquivoIni);
    // A value not in protected form is readable on any computer, so it never counts as coming from
    // another one.
    if (!TProtecaoSegredo::IsProtegido(gravada)) {
        return false;
    }
    // Only an EKardoException from doDesproteger means "another computer". Any other exception
    // propagates to the caller.
    try {
        TProtecaoSegredo::doDesproteger(gravada);
        return false;
    } catch (const EKardoException&) {
        return true;
    }
}

void TServiceConfiguracao::doGravarSenha(const QString& aSenha, const QString& aArquivoIni) {
    // Only the Password key of the CONEXAO section is written, so the other keys of the file keep
    // their values.
    THelperIni::doGravaString(kConexao, QStringLiteral("Password"), aSenha, aArquivoIni);
}
