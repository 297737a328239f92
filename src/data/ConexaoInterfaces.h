#pragma once

#include <QString>

#include <any>
#include <cstdint>
#include <memory>

// Database types as the settings file numbers them ([CONEXAO] TIPO_BANCO).
namespace TipoBanco {
constexpr std::uint8_t Firebird = 0;
constexpr std::uint8_t PostgreSQL = 1;
constexpr std::uint8_t SQLite = 2;
constexpr std::uint8_t SQLServer = 3;
constexpr std::uint8_t MySQL = 4;

QString Nome(std::uint8_t aTipo);
} // namespace TipoBanco

// Access layers as the settings file numbers them ([CONEXAO] TIPO_ENGINE).
// There is one access layer here, Qt SQL; the values 1 and 2 written by
// earlier installations run on it too.
namespace TipoEngine {
constexpr std::uint8_t Padrao = 0;
constexpr std::uint8_t Zeos = 1;
constexpr std::uint8_t DbExpress = 2;
} // namespace TipoEngine

class TDialeto;

// Default drivers and ports of each database type.
class TPadroesConexao {
public:
    // Driver name an access layer uses when the settings give none.
    static QString Driver(std::uint8_t aTipoEngine, std::uint8_t aTipoBanco);
    static QString Porta(std::uint8_t aTipoBanco);
    // Port stored for a given value: empty means the type's default; for
    // Firebird "8082" means "3050".
    static QString PortaEfetiva(std::uint8_t aTipoBanco, const QString& aPorta);
};

// One database connection. Setters only store values; LerParametros hands
// them to the access layer. Operations returning iConexao& return the object
// itself so that calls chain. The connection stays open between statements;
// a command outside a transaction is committed as it runs.
class iConexao {
public:
    virtual ~iConexao() = default;

    // Database type (TipoBanco) and its SQL dialect.
    virtual std::uint8_t TipoDoBanco() const = 0;
    const TDialeto& Dialeto() const;

    // Statement log ([PARAMETROS] GRAVAR_LOG_SQL), read once with the settings.
    virtual bool isGravarLogSql() const = 0;
    virtual iConexao& GravarLogSql(bool AValue) = 0;

    // The access layer's own connection object (for Qt SQL a QSqlDatabase).
    virtual std::any RetornaConexao() = 0;
    virtual iConexao& Conectar() = 0;
    virtual iConexao& Desconectar() = 0;
    virtual iConexao& LerParametros() = 0;
    virtual iConexao& AbrirTransacao() = 0;
    virtual iConexao& FecharTransacao() = 0;
    virtual iConexao& CancelarTransacao() = 0;
    virtual bool isConectado() = 0;
    virtual bool isTransacaoAberta() = 0;
    virtual iConexao& DataBase(const QString& AValue) = 0;
    virtual iConexao& User(const QString& AValue) = 0;
    virtual iConexao& Password(const QString& AValue) = 0;
    virtual iConexao& Server(const QString& AValue) = 0;
    virtual iConexao& Porta(const QString& AValue) = 0;
    virtual iConexao& Driver(const QString& AValue) = 0;
    virtual iConexao& ExecuteSQLDireto(const QString& ASQL) = 0;

    // Values as last given through the setters (port and driver after their
    // default rules).
    virtual QString ValorDataBase() const = 0;
    virtual QString ValorUser() const = 0;
    virtual QString ValorServer() const = 0;
    virtual QString ValorPorta() const = 0;
    virtual QString ValorDriver() const = 0;
};

using iConexaoPtr = std::shared_ptr<iConexao>;
