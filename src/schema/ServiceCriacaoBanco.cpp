/*
 * Builds a new installation from a settings file. doCriarIni writes a settings file that points at
 * an embedded Firebird file. doCriarBanco reads a settings file, makes the database file when the
 * engine needs one, refuses a database that already has schema tables, then calls doCriarTabelas.
 * doCriarTabelas runs the generated DDL script and loads the seed rows, inside one transaction
 * only on engines whose DDL can be rolled back. On failure doCriarBanco either deletes a database
 * file it made on this machine or drops the schema tables that now exist, and appends any drop
 * error to the original message.
 */
#include "schema/ServiceCriacaoBanco.h"

#include "core/Erro.h"
#include "core/HelperIni.h"
#include "data/ConexaoFactory.h"
#include "data/ExecDDLFactory.h"
#include "data/FirebirdBanco.h"
#include "schema/Catalogo.h"
#include "schema/GeradorDDL.h"
#include "schema/Sementes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace {

// Section of the settings file that holds the connection keys; doCriarIni writes it and
// criarArquivoSeNecessario reads the password from it.
const QString kConexao = QStringLiteral("CONEXAO");

// Builds the text for messages and the result: the engine name plus the database, with
// server:port/ in front for networked engines. SQLite ignores any server value. E.g. server db1,
// port 5432 and database kardo give "<engine> (db1:5432/kardo)".
QString descricao(std::uint8_t aTipoBanco, const iConexaoPtr& aConexao) {
    QString onde = aConexao->ValorDataBase();
    if (!aConexao->ValorServer().isEmpty() && aTipoBanco != TipoBanco::SQLite) {
        onde = QStringLiteral("%1:%2/%3").arg(aConexao->ValorServer(), aConexao->ValorPorta(), onde);
    }
    return QStringLiteral("%1 (%2)").arg(TipoBanco::Nome(aTipoBanco), onde);
}

// Only these three literal spellings count as this machine. Any other host name is treated as
// remote, even one that resolves locally.
bool isServidorLocal(const QString& aServidor) {
    return aServidor == QLatin1String("localhost") || aServidor == QLatin1String("127.0.0.1") ||
           aServidor == QLatin1String("::1");
}

// mkpath also succeeds when the folder already exists, so this raises only when the folder cannot
// be made.
void criarPastaDoArquivo(const QString& aArquivo) {
    const QString pasta = QFileInfo(aArquivo).absolutePath();
    if (!QDir().mkpath(pasta)) {
        throw EKardoException(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(pasta));
    }
}

// Creates the database file when it does not exist yet; true when it did.
bool criarArquivoSeNecessario(std::uint8_t aTipoBanco, const iConexaoPtr& aConexao,
                              const QString& aArquivoIni) {
    const QString banco = aConexao->ValorDataBase();
    // Other engines work in a database that must already exist, so no file is made for them.
    if (aTipoBanco != TipoBanco::Firebird && aTipoBanco != TipoBanco::SQLite) {
        return false;
    }
    if (banco.trimmed().isEmpty()) {
        throw EKardoException(
            QStringLiteral("Informe o arquivo do banco de dados (CONEXAO / Database) em \"%1\".")
                .arg(aArquivoIni));
    }
    // For SQLite an existing file is kept as it is. Otherwise an empty file is made with NewOnly,
    // which fails rather than overwrite a file that appeared in between.
    if (aTipoBanco == TipoBanco::SQLite) {
        if (QFileInfo::exists(banco)) {
            return false;
        }
        criarPastaDoArquivo(banco);
        QFile arquivo(banco);
        if (!arquivo.open(QIODevice::NewOnly)) {
            throw EKardoException(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2")
                                      .arg(banco, arquivo.errorString()));
        }
        return true;
    }

    const QString servidor = aConexao->ValorServer();
    // Firebird without a server is embedded: the path is a local file, and its existence is
    // checked on disk.
    if (servidor.isEmpty()) {
        if (QFileInfo::exists(banco)) {
            return false;
        }
        criarPastaDoArquivo(banco);
    } else {
        // A database the server already has is used as it is.
        try {
            aConexao->Conectar();
            aConexao->Desconectar();
            return false;
        } catch (const EKardoException& e) {
            // Only the not-found error leads to creation; any other connection failure is passed
            // on unchanged. The test matches the message text, so it depends on the wording of
            // that error.
            if (!e.Mensagem().contains(QStringLiteral("banco de dados não encontrado"))) {
                throw;
            }
            // The folder can be made here only when the server runs on this machine, because only
            // then is the path on the local disk.
            if (isServidorLocal(servidor)) {
                criarPastaDoArquivo(banco);
            }
        }
    }
    // The password is read from CONEXAO/Password in the settings file, with an empty default.
    const QString senha = THelperIni::doLeString(kConexao, QStringLiteral("Password"), {}, aArquivoIni);
    // A port is passed only together with a server. An embedded database gets a name built from
    // the path alone.
    TFirebirdBanco::doCriarBanco(
        TFirebirdBanco::doNomeConexao(servidor, servidor.isEmpty() ? QString() : aConexao->ValorPorta(),
                                      banco),
        aConexao->ValorUser(), senha);
    return true;
}

bool isDDLTransacional(std::uint8_t aTipoBanco) {
    // Firebird cannot fill a table created in the same transaction and MySQL
    // commits at every DDL statement.
    return aTipoBanco == TipoBanco::PostgreSQL || aTipoBanco == TipoBanco::SQLite ||
           aTipoBanco == TipoBanco::SQLServer;
}

// Puts the database back as it was before the creation began: none of the
// schema's tables existed then.
void desfazerTabelas(const iConexaoPtr& aConexao, std::uint8_t aTipoBanco, const QString& aArquivoIni) {
    const QStringList existentes = TCatalogo::doTabelasDoEsquemaExistentes(aConexao, aTipoBanco);
    QStringList remover;
    // Drops tables in reverse of the catalogue's order, so a table listed later goes first. This
    // keeps references satisfied when the list runs from referenced tables to referencing ones.
    for (auto it = existentes.crbegin(); it != existentes.crend(); ++it) {
        remover << QStringLiteral("DROP TABLE %1;").arg(*it);
    }
    // Nothing is run when no schema table exists.
    if (!remover.isEmpty()) {
        TFactoryExecDDL::New(aConexao, aArquivoIni)->doExecInstrucao(remover);
    }
}

} // namespace

QString TServiceCriacaoBanco::doCriarIni(const QString& aPasta) {
    // An empty folder means the working directory. The existing-file check comes before the folder
    // is created, so a refused call leaves the disk untouched.
    const QString pasta = QDir(aPasta.isEmpty() ? QDir::currentPath() : aPasta).absolutePath();
    const QString arquivo = QDir(pasta).filePath(NomeArquivoIni);
    if (QFileInfo::exists(arquivo)) {
        throw EKardoException(
            QStringLiteral("O arquivo de configuração \"%1\" já existe: nada foi alterado.").arg(arquivo));
    }
    if (!QDir().mkpath(pasta)) {
        throw EKardoException(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(pasta));
    }
    // This is the same path doArquivoBancoEmbarcado gives. Because Servidor is written empty,
    // doCriarBanco with this file creates that file as an embedded database.
    const QString banco = doArquivoBancoEmbarcado(pasta);
    THelperIni::doGravaInteger(kConexao, QStringLiteral("TIPO_BANCO"), TipoBanco::Firebird, arquivo);
    THelperIni::doGravaInteger(kConexao, QStringLiteral("TIPO_ENGINE"), TipoEngine::Padrao, arquivo);
    THelperIni::doGravaString(kConexao, QStringLiteral("Servidor"), {}, arquivo);
    THelperIni::doGravaString(kConexao, QStringLiteral("Database"), QDir::toNativeSeparators(banco), arquivo);
    // The authorities refuse asynchronous lots of a single NF-e (rejection
    // 452), and the program always sends one NF-e per lot.
    THelperIni::doGravaBoolean(QStringLiteral("PARAMETROS"), QStringLiteral("MODO_SINCRONO"), true, arquivo);
    return arquivo;
}

QString TServiceCriacaoBanco::doArquivoBancoEmbarcado(const QString& aPasta) {
    // E.g. aPasta "C:/kardo" gives "C:/kardo/dados/KARDO.FDB". The dados folder is not made here;
    // criarPastaDoArquivo makes it later.
    return QDir(QDir(aPasta.isEmpty() ? QDir::currentPath() : aPasta).absolutePath())
        .filePath(QStringLiteral("dados/KARDO.FDB"));
}

TResultadoCriacaoBanco TServiceCriacaoBanco::doCriarBanco(const QString& aArquivoIni,
                                                          const TOpcoesCriacaoBanco& aOpcoes) {
    const QString ini = THelperIni::doCaminhoArquivo(aArquivoIni, NomeArquivoIni);
    // The settings file must exist before a connection is built from it.
    if (!QFileInfo::exists(ini)) {
        throw EKardoException(QStringLiteral("Arquivo de configuração \"%1\" não encontrado.").arg(ini));
    }
    const iConexaoPtr conexao = TFactoryConexao::New(ini);
    const std::uint8_t tipoBanco = conexao->TipoDoBanco();

    const bool arquivoNovo = criarArquivoSeNecessario(tipoBanco, conexao, ini);
    // Only a file on this machine can be deleted afterwards: SQLite, or Firebird with no server. A
    // new database made on a server stays, and it is emptied by dropping tables instead.
    const bool arquivoLocalNovo =
        arquivoNovo && (tipoBanco == TipoBanco::SQLite || conexao->ValorServer().isEmpty());
    // Disconnects before deleting, so the connection does not still hold the file open when it is
    // removed.
    const auto removerArquivoNovo = [&] {
        if (arquivoLocalNovo) {
            conexao->Desconectar();
            QFile::remove(conexao->ValorDataBase());
        }
    };

    QStringList existentes;
    try {
        // If this check fails, a local file made just now is deleted before the error is rethrown.
        existentes = TCatalogo::doTabelasDoEsquemaExistentes(conexao, tipoBanco);
        conexao->Desconectar();
    } catch (const std::exception&) {
        removerArquivoNovo();
        throw;
    }
    // The refusal comes before any DDL runs, so a database that is already installed is never
    // altered.
    if (!existentes.isEmpty()) {
        throw EKardoException(
            QStringLiteral("O banco de dados %1 já possui tabelas do sistema (%2): nada foi "
                           "alterado.")
                .arg(descricao(tipoBanco, conexao), existentes.join(QLatin1String(", "))));
    }

    try {
        TResultadoCriacaoBanco resultado = doCriarTabelas(conexao, tipoBanco, ini, aOpcoes);
        resultado.Banco = descricao(tipoBanco, conexao);
        return resultado;
    } catch (const std::exception& e) {
        // The message is taken before cleanup so the original cause comes first; a cleanup error
        // is only appended to it.
        QString mensagem = doMensagemDe(e);
        if (arquivoLocalNovo) {
            removerArquivoNovo();
        } else {
            try {
                // On a database that already existed, every schema table now present was made by
                // this call, because the check above found none.
                desfazerTabelas(conexao, tipoBanco, ini);
            } catch (const std::exception& eDesfazer) {
                mensagem += QStringLiteral("\r\nAs tabelas já criadas não puderam ser removidas: ") +
                            doMensagemDe(eDesfazer);
            }
        }
        throw EKardoException(mensagem);
    }
}

TResultadoCriacaoBanco TServiceCriacaoBanco::doCriarTabelas(const iConexaoPtr& aConexao,
                                                            std::uint8_t aTipoBanco,
                                                            const QString& aArquivoIni,
                                                            const TOpcoesCriacaoBanco& aOpcoes) {
    TResultadoCriacaoBanco resultado;
    resultado.Banco = descricao(aTipoBanco, aConexao);
    // This is the number of schema tables, not of statements. It is reported only on success,
    // since failures throw.
    resultado.Tabelas = static_cast<int>(TEsquema::Tabelas().size());

    QStringList script;
    for (const auto& instrucao :
         TGeradorDDL::doCriarEsquema(aTipoBanco, {aOpcoes.AntesDaVersao3000, {}, aOpcoes.AntesDoFcpItem})) {
        script << instrucao + QLatin1Char(';');
    }

    // Where DDL is not transactional, the schema and rows are committed as they go. In that case
    // the drop step in doCriarBanco is what undoes them.
    const bool transacional = isDDLTransacional(aTipoBanco);
    QElapsedTimer relogio;
    relogio.start();
    try {
        if (transacional) {
            aConexao->AbrirTransacao();
        }
        TFactoryExecDDL::New(aConexao, aArquivoIni)->doExecInstrucao(script);
        // restart returns the schema time and resets the timer. MsDadosIniciais therefore measures
        // only the seed load, which is near zero when seeds are skipped.
        resultado.MsEsquema = relogio.restart();
        if (!aOpcoes.SemDadosIniciais) {
            // The seed rows run in the transaction opened above when there is one; otherwise
            // doCarregar opens its own.
            resultado.LinhasIniciais = TSementes::doCarregar(aConexao);
        }
        resultado.MsDadosIniciais = relogio.elapsed();
        if (transacional) {
            aConexao->FecharTransacao();
        }
    } catch (const std::exception& e) {
        // Cancels whatever transaction is still open, whichever step failed, before the error is
        // rethrown with a prefix.
        if (aConexao->isTransacaoAberta()) {
            aConexao->CancelarTransacao();
        }
        doRelancarComPrefixo(QStringLiteral("Erro [CRIAR BANCO DE DADOS]: "), e);
    }
    aConexao->Desconectar();
    return resultado;
}
