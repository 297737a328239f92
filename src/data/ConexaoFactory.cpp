#include "ConexaoFactory.h"

#include "ConexaoQtSql.h"
#include "Erro.h"
#include "HelperIni.h"

namespace {
QString ler(const char* aChave, const QString& aArquivo) {
    return THelperIni::doLeString(QStringLiteral("CONEXAO"), QString::fromLatin1(aChave), {}, aArquivo);
}
} // namespace

iConexaoPtr TFactoryConexao::New(const QString& aArquivoIni) {
    const QString secao = QStringLiteral("CONEXAO");
    const int tipoBanco = THelperIni::doLeInteger(secao, QStringLiteral("TIPO_BANCO"), 0, aArquivoIni);
    const int tipoEngine = THelperIni::doLeInteger(secao, QStringLiteral("TIPO_ENGINE"), 0, aArquivoIni);
    TSelecaoBanco::Definir(tipoBanco, tipoEngine);

    iConexaoPtr conexao;
    switch (TSelecaoBanco::TipoEngine()) {
    case TipoEngine::Padrao:
        conexao = TConexaoQtSql::New(TSelecaoBanco::TipoBanco());
        break;
    case TipoEngine::Zeos:
        throw EKardoException(
            QStringLiteral("Componente de acesso 1 (TIPO_ENGINE=1) ainda não disponível nesta "
                           "versão: use TIPO_ENGINE=0 em String_Conexao.ini."));
    case TipoEngine::DbExpress:
        throw EKardoException(
            QStringLiteral("Componente de acesso dbExpress (TIPO_ENGINE=2) não é suportado: use "
                           "TIPO_ENGINE=0 em String_Conexao.ini."));
    case 3:
    case 4:
        throw EKardoException(QStringLiteral("Componente de Acesso RESTDW não implementado !"));
    default:
        // An empty connection would only fail later, far from its cause.
        throw EKardoException(
            QStringLiteral("Componente de acesso ao banco de dados desconhecido (TIPO_ENGINE=%1) "
                           "em String_Conexao.ini.")
                .arg(TSelecaoBanco::TipoEngine()));
    }

    // Each value read just before its setter.
    conexao->DataBase(ler("Database", aArquivoIni));
    conexao->User(ler("User_name", aArquivoIni));
    conexao->Password(ler("Password", aArquivoIni));
    conexao->Porta(ler("Porta", aArquivoIni));
    conexao->Server(ler("Servidor", aArquivoIni));
    conexao->Driver(ler("Driver", aArquivoIni));
    conexao->LerParametros();
    return conexao;
}
