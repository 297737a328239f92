/*
 * Implements iConexao on a QSqlDatabase registered under a name unique to each object.
 * LerParametros maps the driver setting to a Qt driver, checks the port, registers the handle
 * again when needed and applies host, port, credentials and per-database options. Conectar opens
 * it and runs the session setup for PostgreSQL and SQLite. fTransacaoAberta counts only while the
 * handle is open. Every failure becomes an EKardoException that names the database, a reason and
 * the database's own detail. When an error shows the connection is gone, the connection is closed
 * so that the next use reconnects.
 */
#include "data/ConexaoQtSql.h"

#include "core/Erro.h"
#include "data/DatasetQtSql.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include <cstdlib>

namespace {

// Shared by all instances to number the Qt connection names; it is atomic, so constructors running
// at the same time draw distinct numbers.
QAtomicInt gContador;

struct TDriverQt {
    const char* id;
    const char* qt;
    std::uint8_t tipo;
};

// Each entry accepts either the settings name (id) or the Qt driver name (qt); doDriverQt compares
// both case-insensitively.
constexpr TDriverQt kDriversQt[] = {
    {"FB", "QIBASE", TipoBanco::Firebird},    {"PG", "QPSQL", TipoBanco::PostgreSQL},
    {"SQLite", "QSQLITE", TipoBanco::SQLite}, {"MSSQL", "QODBC", TipoBanco::SQLServer},
    {"MySQL", "QMYSQL", TipoBanco::MySQL},
};

// Used only in the missing-driver message; anything not listed, QMYSQL and QMARIADB included, gets
// the MySQL package.
QString pacoteDoDriver(const QString& aDriverQt) {
    if (aDriverQt == QLatin1String("QIBASE")) {
        return QStringLiteral("libqt6sql6-ibase e libfbclient2");
    }
    if (aDriverQt == QLatin1String("QPSQL")) {
        return QStringLiteral("libqt6sql6-psql");
    }
    if (aDriverQt == QLatin1String("QSQLITE")) {
        return QStringLiteral("libqt6sql6-sqlite");
    }
    if (aDriverQt == QLatin1String("QODBC")) {
        return QStringLiteral("libqt6sql6-odbc e tdsodbc");
    }
    return QStringLiteral("libqt6sql6-mysql");
}

bool contem(const QString& aTexto, std::initializer_list<const char*> aTrechos) {
    for (const char* t : aTrechos) {
        if (aTexto.contains(QLatin1String(t), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

// Names the usual reasons a connection fails, in the operator's language; the
// database's own text follows as detail.
QString motivo(const QSqlError& aErro) {
    // The tests run in order and the first match wins: credentials, then reachability, then a
    // locked embedded file, then a missing database. Each test matches either a native code or a
    // text fragment.
    const QString texto = aErro.databaseText() + QLatin1Char(' ') + aErro.driverText();
    const QString codigo = aErro.nativeErrorCode();
    if (codigo == QLatin1String("28P01") || codigo == QLatin1String("1045") ||
        codigo == QLatin1String("335544472") ||
        contem(texto, {"password authentication failed", "Access denied for user", "user name and password",
                       "autentica", "Login failed"})) {
        return QStringLiteral("usuário ou senha inválidos");
    }
    if (contem(texto, {"Connection refused", "Unable to complete network request", "Can't connect",
                       "could not connect", "timeout", "timed out", "Unknown host", "could not translate",
                       "Failed to establish", "Adaptive Server is unavailable"})) {
        return QStringLiteral("servidor inacessível");
    }
    // Embedded Firebird: the file is open in another program (one at a time).
    if (contem(texto, {"\"lock\" operation", "already opened with engine instance"})) {
        return QStringLiteral("banco de dados em uso por outro programa (o Firebird embarcado abre o arquivo "
                              "em um programa por vez)");
    }
    if (codigo == QLatin1String("3D000") || codigo == QLatin1String("1049") ||
        contem(texto, {"does not exist", "Unknown database", "I/O error", "No such file", "não existe"})) {
        return QStringLiteral("banco de dados não encontrado");
    }
    return QStringLiteral("falha de conexão");
}

// Prefers the database's text and falls back to the driver's, so the detail is empty only when
// both are empty.
QString detalhe(const QSqlError& aErro) {
    QString d = aErro.databaseText().trimmed();
    if (d.isEmpty()) {
        d = aErro.driverText().trimmed();
    }
    return d;
}

} // namespace

// fPorta and fDriver start at the type's defaults, so LerParametros has both even if their setters
// are never called. For an out-of-range type they are empty, and the check below then throws.
TConexaoQtSql::TConexaoQtSql(std::uint8_t aTipoBanco)
    : fTipoBanco(aTipoBanco),
      fNomeConexao(QStringLiteral("kardo-conexao-%1").arg(gContador.fetchAndAddRelaxed(1))),
      fPorta(TPadroesConexao::Porta(aTipoBanco)),
      fDriver(TPadroesConexao::Driver(TipoEngine::Padrao, aTipoBanco)) {
    if (aTipoBanco > TipoBanco::MySQL) {
        throw EKardoException(
            QStringLiteral("Tipo de banco de dados %1 não suportado (TIPO_BANCO deve ser de 0 a 4).")
                .arg(aTipoBanco));
    }
}

// Releases the datasets, rolls back an open transaction and clears its own handle before
// removeDatabase, because Qt warns while a QSqlDatabase for that name is still alive.
TConexaoQtSql::~TConexaoQtSql() {
    if (fConexao.isValid()) {
        doLiberarConsultas();
        if (fTransacaoAberta && fConexao.isOpen()) {
            fConexao.rollback();
        }
        fConexao.close();
        fConexao = QSqlDatabase();
        QSqlDatabase::removeDatabase(fNomeConexao);
    }
}

iConexaoPtr TConexaoQtSql::New(std::uint8_t aTipoBanco) {
    return std::make_shared<TConexaoQtSql>(aTipoBanco);
}

// Returns a QSqlDatabase handle wrapped in std::any; any_cast it to QSqlDatabase. The handle
// refers to the same named connection.
std::any TConexaoQtSql::RetornaConexao() {
    return fConexao;
}

QString TConexaoQtSql::doDriverQt(std::uint8_t aTipoBanco, const QString& aDriver) {
    for (const auto& d : kDriversQt) {
        if (aDriver.compare(QLatin1String(d.id), Qt::CaseInsensitive) == 0 ||
            aDriver.compare(QLatin1String(d.qt), Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(d.qt);
        }
    }
    // QMARIADB is accepted only by its Qt name; no settings name maps to it.
    if (aDriver.compare(QLatin1String("QMARIADB"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("QMARIADB");
    }
    // SQL Server: any other value names the ODBC driver itself.
    if (aTipoBanco == TipoBanco::SQLServer) {
        return QStringLiteral("QODBC");
    }
    // An empty result means unknown; LerParametros reports it as an unknown driver.
    return {};
}

QString TConexaoQtSql::doTextoConexaoOdbc(const QString& aDriver, const QString& aServidor,
                                          const QString& aPorta, const QString& aBanco) {
    QString driverOdbc = aDriver;
    // MSSQL, QODBC and an empty value all mean the FreeTDS ODBC driver; any other text is used as
    // the ODBC driver name itself.
    if (aDriver.isEmpty() || aDriver.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0 ||
        aDriver.compare(QLatin1String("QODBC"), Qt::CaseInsensitive) == 0) {
        driverOdbc = QStringLiteral("FreeTDS");
    }
    // Values in braces so that ";" or "=" inside them stay part of the value.
    const auto chave = [](const QString& v) {
        // A closing brace inside a value is doubled, so server a}b is written {a}}b}.
        return QLatin1Char('{') + QString(v).replace(QLatin1Char('}'), QLatin1String("}}")) +
               QLatin1Char('}');
    };
    QString texto = QStringLiteral("DRIVER=%1;SERVER=%2;PORT=%3;DATABASE=%4;")
                        .arg(chave(driverOdbc), chave(aServidor), chave(aPorta), chave(aBanco));
    // The TDS version and the UTF-8 charset are added only for FreeTDS; other ODBC drivers get the
    // four keys alone.
    if (driverOdbc == QLatin1String("FreeTDS")) {
        texto += QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;");
    }
    return texto;
}

bool TConexaoQtSql::IsConexaoPerdida(const QSqlError& aErro, const QSqlDatabase& aBanco) {
    // A closed handle counts as lost whatever the error text says.
    if (!aBanco.isOpen()) {
        return true;
    }
    static const char* const kTextos[] = {"server closed the connection",
                                          "connection to server",
                                          "no connection to the server",
                                          "terminating connection",
                                          "gone away",
                                          "Lost connection",
                                          "Error reading data from the connection",
                                          "Error writing data to the connection",
                                          "connection shutdown",
                                          "connection lost",
                                          "Connection is not active",
                                          "Communication link failure",
                                          "Unable to complete network request"};
    const QString texto = aErro.databaseText() + QLatin1Char(' ') + aErro.driverText();
    for (const char* t : kTextos) {
        if (texto.contains(QLatin1String(t), Qt::CaseInsensitive)) {
            return true;
        }
    }
    // Codes starting with 08 match the SQLSTATE connection-exception class.
    const QString codigo = aErro.nativeErrorCode();
    // Firebird: network error, connection shutdown; MySQL: server gone, lost.
    return codigo == QLatin1String("335544721") || codigo == QLatin1String("335544856") ||
           codigo == QLatin1String("2006") || codigo == QLatin1String("2013") ||
           codigo.startsWith(QLatin1String("08"));
}

// Example: server srv, port 5432 and database vendas give "PostgreSQL (srv:5432/vendas)"; without
// a server only the database path is shown.
QString TConexaoQtSql::doDescricao() const {
    QString onde = fDatabase;
    if (!fServer.isEmpty()) {
        onde = QStringLiteral("%1:%2/%3").arg(fServer, fPorta, fDatabase);
    }
    return QStringLiteral("%1 (%2)").arg(TipoBanco::Nome(fTipoBanco), onde);
}

// Always throws. The message gives the action, the description and the reason, with the raw detail
// on a second line.
void TConexaoQtSql::doFalhaConexao(const QString& aAcao) const {
    const QSqlError erro = fConexao.lastError();
    throw EKardoException(
        QStringLiteral("%1 %2: %3.\r\nDetalhe: %4").arg(aAcao, doDescricao(), motivo(erro), detalhe(erro)));
}

// The error is captured before Desconectar runs, so the message reports the original failure.
void TConexaoQtSql::doFecharConexaoPerdida(const QString& aAcao) {
    const QSqlError erro = fConexao.lastError();
    Desconectar();
    throw EKardoException(
        QStringLiteral("%1 %2: %3.\r\nDetalhe: %4").arg(aAcao, doDescricao(), motivo(erro), detalhe(erro)));
}

void TConexaoQtSql::doLiberarConsultas() {
    // Results the datasets left open are released first: Firebird keeps the
    // attachment of a statement that outlives its connection.
    TDatasetQtSql::doLiberarConsultas(fNomeConexao);
}

// An open connection is closed first, so that the new values take effect at the next open.
iConexao& TConexaoQtSql::LerParametros() {
    if (fConexao.isValid() && fConexao.isOpen()) {
        Desconectar();
    }
    const QString driverQt = doDriverQt(fTipoBanco, fDriver);
    if (driverQt.isEmpty()) {
        throw EKardoException(QStringLiteral("Driver \"%1\" desconhecido para o banco de dados %2.")
                                  .arg(fDriver, TipoBanco::Nome(fTipoBanco)));
    }
    if (!QSqlDatabase::isDriverAvailable(driverQt)) {
        throw EKardoException(
            QStringLiteral("Driver %1 do Qt SQL não disponível: a biblioteca cliente do banco de "
                           "dados %2 não foi encontrada (pacote %3).")
                .arg(driverQt, TipoBanco::Nome(fTipoBanco), pacoteDoDriver(driverQt)));
    }

    // SQLite and serverless Firebird pass port -1, Qt's "no port". Only a server connection has
    // its port parsed: " 5432 " trims to 5432, while "abc", 0 or 70000 throw.
    const bool usaPorta = !fServer.isEmpty() && fTipoBanco != TipoBanco::SQLite;
    int porta = -1;
    if (usaPorta) {
        bool ok = false;
        porta = fPorta.trimmed().toInt(&ok);
        if (!ok || porta <= 0 || porta > 65535) {
            throw EKardoException(
                QStringLiteral(
                    "Porta \"%1\" inválida para conectar ao banco de dados: informe um número de 1 a 65535.")
                    .arg(fPorta));
        }
    }

    // The handle is registered again only when the Qt driver changes; otherwise the existing one
    // is reused. It is cleared before removeDatabase for the same reason as in the destructor.
    if (!fConexao.isValid() || fConexao.driverName() != driverQt) {
        fConexao = QSqlDatabase();
        QSqlDatabase::removeDatabase(fNomeConexao);
        fConexao = QSqlDatabase::addDatabase(driverQt, fNomeConexao);
    }
    if (!fConexao.isValid()) {
        throw EKardoException(QStringLiteral("Não foi possível carregar o driver %1 do Qt SQL: %2.")
                                  .arg(driverQt, fConexao.lastError().text()));
    }

    fConexao.setHostName(fTipoBanco == TipoBanco::SQLite ? QString() : fServer);
    fConexao.setPort(porta);
    fConexao.setUserName(fUser);
    fConexao.setPassword(fPassword);
    QString opcoes;
    switch (fTipoBanco) {
    case TipoBanco::Firebird:
        // The embedded engine opens a plain path and always needs a user.
        if (fServer.isEmpty() && fUser.isEmpty()) {
            fConexao.setUserName(QStringLiteral("SYSDBA"));
        }
        fConexao.setDatabaseName(fDatabase);
        opcoes = QStringLiteral("ISC_DPB_LC_CTYPE=UTF8");
        break;
    case TipoBanco::PostgreSQL:
        fConexao.setDatabaseName(fDatabase);
        opcoes = QStringLiteral("connect_timeout=10");
        break;
    case TipoBanco::MySQL:
        fConexao.setDatabaseName(fDatabase);
        opcoes = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10");
        break;
    case TipoBanco::SQLServer:
        // SQL Server carries the server, port and database inside the ODBC connection text, so
        // host and port are cleared.
        fConexao.setHostName({});
        fConexao.setPort(-1);
        fConexao.setDatabaseName(doTextoConexaoOdbc(fDriver, fServer, fPorta, fDatabase));
        opcoes = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=10");
        break;
    default:
        fConexao.setDatabaseName(fDatabase);
        break;
    }
    // The options are set on every call, so a value left from an earlier call is replaced; types
    // without options get the empty text.
    fConexao.setConnectOptions(opcoes);
    return *this;
}

iConexao& TConexaoQtSql::Conectar() {
    // Parameters are applied here only when no valid handle exists. After changing a setter on a
    // configured connection, call LerParametros again.
    if (!fConexao.isValid()) {
        LerParametros();
    }
    if (fConexao.isOpen()) {
        return *this;
    }
    if (fTipoBanco == TipoBanco::SQLite && fDatabase != QLatin1String(":memory:") &&
        !QFileInfo::exists(fDatabase)) {
        // SQLite would silently create an empty database in its place.
        throw EKardoException(
            QStringLiteral("Não foi possível conectar ao banco de dados %1: banco de dados não "
                           "encontrado.")
                .arg(doDescricao()));
    }
    // doFalhaConexao throws, so the session setup below runs only after a successful open.
    if (!fConexao.open()) {
        doFalhaConexao(QStringLiteral("Não foi possível conectar ao banco de dados"));
    }
    if (fTipoBanco == TipoBanco::PostgreSQL) {
        doAjustarFusoPostgreSQL();
    }
    if (fTipoBanco == TipoBanco::SQLite) {
        doLigarChavesEstrangeirasSQLite();
    }
    // A fresh connection has no transaction, whatever the flag held before.
    fTransacaoAberta = false;
    return *this;
}

void TConexaoQtSql::doAjustarFusoPostgreSQL() {
    // QPSQL sends date-times as UTC instants, which the server turns into
    // TIMESTAMP values in the session's time zone: the session must be in this
    // computer's zone, or stored times shift (and CURRENT_TIMESTAMP with them).
    QString fuso = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    // Falls back to a numeric offset when the system zone id is empty or unknown to Qt: -10800
    // seconds gives "-03:00" and 19800 gives "+05:30".
    if (fuso.isEmpty() || !QTimeZone(fuso.toUtf8()).isValid()) {
        const int segundos = QDateTime::currentDateTime().offsetFromUtc();
        fuso = QStringLiteral("%1%2:%3")
                   .arg(segundos < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                   .arg(std::abs(segundos) / 3600, 2, 10, QLatin1Char('0'))
                   .arg(std::abs(segundos) % 3600 / 60, 2, 10, QLatin1Char('0'));
    }
    QSqlQuery consulta(fConexao);
    // Single quotes are doubled so that the zone stays inside the SQL literal.
    if (!consulta.exec(
            QStringLiteral("SET TIME ZONE '%1'").arg(fuso.replace(QLatin1Char('\''), QLatin1String("''"))))) {
        const QSqlError erro = consulta.lastError();
        // The query is reset before close so that it no longer holds the connection. The handle
        // stays valid but closed, so the next Conectar opens it and runs the setup again.
        consulta = QSqlQuery();
        fConexao.close();
        throw EKardoException(
            QStringLiteral("Não foi possível ajustar o fuso horário da sessão no banco de dados %1: %2")
                .arg(doDescricao(), detalhe(erro)));
    }
}

void TConexaoQtSql::doLigarChavesEstrangeirasSQLite() {
    // SQLite checks foreign keys only on connections that ask for it.
    QSqlQuery consulta(fConexao);
    if (!consulta.exec(QStringLiteral("PRAGMA foreign_keys = ON"))) {
        const QSqlError erro = consulta.lastError();
        // Same cleanup as for PostgreSQL: the connection is closed, so the next Conectar tries the
        // setup again.
        consulta = QSqlQuery();
        fConexao.close();
        throw EKardoException(
            QStringLiteral("Não foi possível ligar as chaves estrangeiras no banco de dados %1: %2")
                .arg(doDescricao(), detalhe(erro)));
    }
}

iConexao& TConexaoQtSql::Desconectar() {
    if (fConexao.isValid() && fConexao.isOpen()) {
        // The flag is cleared even when the connection was already closed.
        doLiberarConsultas();
        if (fTransacaoAberta) {
            fConexao.rollback();
        }
        fConexao.close();
    }
    fTransacaoAberta = false;
    return *this;
}

iConexao& TConexaoQtSql::AbrirTransacao() {
    // Connects on demand. A call while a transaction is open does nothing, so transactions do not
    // nest.
    Conectar();
    if (!fTransacaoAberta) {
        if (!fConexao.transaction()) {
            doFalhaConexao(QStringLiteral("Não foi possível abrir uma transação no banco de dados"));
        }
        fTransacaoAberta = true;
    }
    return *this;
}

iConexao& TConexaoQtSql::FecharTransacao() {
    // Goes through isTransacaoAberta, so the call does nothing once the connection is closed.
    if (isTransacaoAberta()) {
        // A failed commit leaves the transaction and the connection open, so
        // that the caller can still roll back; unless the connection itself is
        // gone: then it is closed, and the next statement opens a new one.
        doLiberarConsultas();
        if (!fConexao.commit()) {
            const QString acao = QStringLiteral("Não foi possível confirmar a transação no banco de dados");
            if (IsConexaoPerdida(fConexao.lastError(), fConexao)) {
                doFecharConexaoPerdida(acao);
            }
            // Reached only when the connection still looks alive, because doFecharConexaoPerdida
            // throws.
            doFalhaConexao(acao);
        }
        fTransacaoAberta = false;
    }
    return *this;
}

iConexao& TConexaoQtSql::CancelarTransacao() {
    // A failed rollback on a lost connection ends without an error and leaves the connection
    // closed, unlike a failed commit, which throws.
    if (isTransacaoAberta()) {
        doLiberarConsultas();
        if (!fConexao.rollback()) {
            // A transaction whose connection is gone was undone by the
            // database itself: closing the connection is all that is left.
            if (IsConexaoPerdida(fConexao.lastError(), fConexao)) {
                Desconectar();
                return *this;
            }
            doFalhaConexao(QStringLiteral("Não foi possível desfazer a transação no banco de dados"));
        }
        fTransacaoAberta = false;
    }
    return *this;
}

bool TConexaoQtSql::isConectado() {
    return fConexao.isValid() && fConexao.isOpen();
}

// The flag counts only while the handle is open.
bool TConexaoQtSql::isTransacaoAberta() {
    return isConectado() && fTransacaoAberta;
}

iConexao& TConexaoQtSql::GravarLogSql(bool AValue) {
    fGravarLogSql = AValue;
    return *this;
}

iConexao& TConexaoQtSql::DataBase(const QString& AValue) {
    fDatabase = AValue;
    return *this;
}

iConexao& TConexaoQtSql::User(const QString& AValue) {
    fUser = AValue;
    return *this;
}

iConexao& TConexaoQtSql::Password(const QString& AValue) {
    fPassword = AValue;
    return *this;
}

iConexao& TConexaoQtSql::Server(const QString& AValue) {
    fServer = AValue;
    return *this;
}

iConexao& TConexaoQtSql::Porta(const QString& AValue) {
    // The port rule applies at once, so after Porta("8082") on Firebird fPorta holds 3050.
    fPorta = TPadroesConexao::PortaEfetiva(fTipoBanco, AValue);
    return *this;
}

iConexao& TConexaoQtSql::Driver(const QString& AValue) {
    // An empty value restores the type's default driver, for example "PG" for PostgreSQL.
    fDriver = AValue.isEmpty() ? TPadroesConexao::Driver(TipoEngine::Padrao, fTipoBanco) : AValue;
    return *this;
}

iConexao& TConexaoQtSql::ExecuteSQLDireto(const QString& ASQL) {
    Conectar();
    // No result is returned to the caller, so this suits commands rather than queries.
    QSqlQuery consulta(fConexao);
    if (!consulta.exec(ASQL)) {
        const QSqlError erro = consulta.lastError();
        // The message is built before any disconnect, so it describes the statement's own error.
        const QString mensagem = QStringLiteral("Falha ao executar instrução no banco de dados %1: %2")
                                     .arg(doDescricao(), detalhe(erro));
        if (IsConexaoPerdida(erro, fConexao)) {
            // Closed, so that the next use opens a new connection.
            consulta = QSqlQuery();
            Desconectar();
        }
        throw EKardoException(mensagem);
    }
    return *this;
}
