#pragma once

#include "data/ConexaoInterfaces.h"

#include <QSqlDatabase>
#include <QSqlError>

// Connection through Qt SQL (access layer 0): QIBASE for Firebird (embedded
// when no server is given, or on a server), QPSQL, QSQLITE, QODBC for SQL
// Server and QMYSQL for MySQL/MariaDB.
class TConexaoQtSql final : public iConexao {
public:
    explicit TConexaoQtSql(std::uint8_t aTipoBanco);
    ~TConexaoQtSql() override;
    TConexaoQtSql(const TConexaoQtSql&) = delete;
    TConexaoQtSql& operator=(const TConexaoQtSql&) = delete;

    static iConexaoPtr New(std::uint8_t aTipoBanco);

    std::uint8_t TipoDoBanco() const override { return fTipoBanco; }
    bool isGravarLogSql() const override { return fGravarLogSql; }
    iConexao& GravarLogSql(bool AValue) override;

    std::any RetornaConexao() override;
    iConexao& Conectar() override;
    iConexao& Desconectar() override;
    iConexao& LerParametros() override;
    iConexao& AbrirTransacao() override;
    iConexao& FecharTransacao() override;
    iConexao& CancelarTransacao() override;
    bool isConectado() override;
    bool isTransacaoAberta() override;
    iConexao& DataBase(const QString& AValue) override;
    iConexao& User(const QString& AValue) override;
    iConexao& Password(const QString& AValue) override;
    iConexao& Server(const QString& AValue) override;
    iConexao& Porta(const QString& AValue) override;
    iConexao& Driver(const QString& AValue) override;
    iConexao& ExecuteSQLDireto(const QString& ASQL) override;

    QString ValorDataBase() const override { return fDatabase; }
    QString ValorUser() const override { return fUser; }
    QString ValorServer() const override { return fServer; }
    QString ValorPorta() const override { return fPorta; }
    QString ValorDriver() const override { return fDriver; }

    // Qt SQL driver for a driver value: the layer's own ids ("FB", "PG",
    // "SQLite", "MSSQL", "MySQL") or a Qt driver name ("QIBASE", ...).
    static QString doDriverQt(std::uint8_t aTipoBanco, const QString& aDriver);

    // ODBC connection text for SQL Server; the ODBC driver is FreeTDS unless
    // the driver value names another one. Credentials are passed apart.
    static QString doTextoConexaoOdbc(const QString& aDriver, const QString& aServidor, const QString& aPorta,
                                      const QString& aBanco);

    // The connection itself is gone (server restarted, network down, idle
    // connection dropped), as opposed to a statement the database refused.
    static bool IsConexaoPerdida(const QSqlError& aErro, const QSqlDatabase& aBanco);

private:
    void doLiberarConsultas();
    void doAjustarFusoPostgreSQL();
    // Foreign keys are checked on this connection (SQLite leaves them off by default).
    void doLigarChavesEstrangeirasSQLite();
    QString doDescricao() const;
    [[noreturn]] void doFalhaConexao(const QString& aAcao) const;
    // doFalhaConexao after closing a connection that is gone.
    [[noreturn]] void doFecharConexaoPerdida(const QString& aAcao);

    std::uint8_t fTipoBanco;
    QString fNomeConexao;
    QSqlDatabase fConexao;
    QString fDatabase;
    QString fUser;
    QString fPassword;
    QString fPorta;
    QString fDriver;
    QString fServer;
    bool fTransacaoAberta = false;
    bool fGravarLogSql = false;
};
