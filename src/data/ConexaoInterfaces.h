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
// 0 is served here by Qt SQL; 1 and 2 keep their numbers for the layers that
// replace Zeos and dbExpress.
namespace TipoEngine {
constexpr std::uint8_t Padrao = 0;
constexpr std::uint8_t Zeos = 1;
constexpr std::uint8_t DbExpress = 2;
} // namespace TipoEngine

// Database type and access layer of this process, set once by the connection
// factory and read by the query builder and the script runner to pick their
// SQL dialect and implementation.
class TSelecaoBanco {
public:
    static std::uint8_t TipoBanco();
    static std::uint8_t TipoEngine();
    // Values from the settings file are kept modulo 256, as one byte.
    static void Definir(int aTipoBanco, int aTipoEngine);
};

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

// The one database connection of the program. Setters only store values;
// LerParametros hands them to the access layer. Operations returning
// iConexao& return the object itself so that calls chain.
class iConexao {
public:
    virtual ~iConexao() = default;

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
