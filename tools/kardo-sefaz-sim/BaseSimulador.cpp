/*
 * Keeps the simulator's state in SQLite, either in a file inside the data folder or in memory. It
 * holds named counters, batches by receipt, NF-e by access key, events per key with a global
 * order, and number-range records. All SQL statements go through the local executar helper, which
 * throws EKardoException when the driver reports an error. Callers find out whether a row exists
 * from the optional or bool return values rather than from exceptions.
 */
#include "BaseSimulador.h"

#include "core/Erro.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace kardosim {

namespace {

// Prepares the statement, binds the parameters positionally in the order of the ? marks, and
// executes it. A prepare or exec failure throws with the driver's text. The returned query sits
// before its first row, so callers must call next().
QSqlQuery executar(const QSqlDatabase& aBase, const QString& aSql, const QVariantList& aParametros = {}) {
    QSqlQuery q(aBase);
    if (!q.prepare(aSql)) {
        throw EKardoException(QStringLiteral("Base do simulador: %1").arg(q.lastError().text()));
    }
    for (const QVariant& p : aParametros) {
        q.addBindValue(p);
    }
    if (!q.exec()) {
        throw EKardoException(QStringLiteral("Base do simulador: %1").arg(q.lastError().text()));
    }
    return q;
}

} // namespace

TBaseSimulador::TBaseSimulador(const QString& aPasta) : fConexao(QStringLiteral("kardo-sefaz-sim")) {
    // An empty folder means an in-memory SQLite database, whose contents are gone once the
    // connection closes.
    QString arquivo = QStringLiteral(":memory:");
    if (!aPasta.isEmpty()) {
        // mkpath creates any missing parent folders and also succeeds when the folder already
        // exists.
        if (!QDir().mkpath(aPasta)) {
            throw EKardoException(QStringLiteral("Pasta de dados \"%1\" não pôde ser criada.").arg(aPasta));
        }
        arquivo = QDir(aPasta).filePath(QStringLiteral("sefaz-sim.sqlite"));
    }
    // The database is registered under a fixed connection name, which the destructor removes.
    fBase = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fConexao);
    fBase.setDatabaseName(arquivo);
    if (!fBase.open()) {
        throw EKardoException(QStringLiteral("Base do simulador \"%1\" não pôde ser aberta: %2")
                                  .arg(arquivo, fBase.lastError().text()));
    }
    // IF NOT EXISTS lets a file-backed database be reopened without losing earlier data.
    const QStringList ddl{
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS sequencia (nome TEXT PRIMARY KEY, valor INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS lote (recibo TEXT PRIMARY KEY, cuf TEXT NOT NULL, "
                       "dhrecbto TEXT NOT NULL, consultas INTEGER NOT NULL, limite105 INTEGER NOT NULL, "
                       "protocolos TEXT NOT NULL, contexto TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS nfe (chave TEXT PRIMARY KEY, cstat TEXT NOT NULL, "
                       "nprot TEXT NOT NULL, digval TEXT NOT NULL, dhrecbto TEXT NOT NULL, "
                       "protnfe TEXT NOT NULL, dest TEXT NOT NULL, xml TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS evento (id TEXT PRIMARY KEY, chave TEXT NOT NULL, "
                       "tpevento TEXT NOT NULL, nprot TEXT NOT NULL, procevento TEXT NOT NULL, "
                       "ordem INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS inutilizacao (cnpj TEXT NOT NULL, modelo TEXT NOT NULL, "
                       "serie INTEGER NOT NULL, ano TEXT NOT NULL, inicio INTEGER NOT NULL, "
                       "fim INTEGER NOT NULL, nprot TEXT NOT NULL, xml TEXT NOT NULL)"),
    };
    for (const QString& sql : ddl) {
        executar(fBase, sql);
    }
}

TBaseSimulador::~TBaseSimulador() {
    // The member handle is cleared before removeDatabase because Qt expects no QSqlDatabase object
    // to still refer to a connection when it is removed.
    fBase.close();
    fBase = QSqlDatabase();
    QSqlDatabase::removeDatabase(fConexao);
}

qint64 TBaseSimulador::Proximo(const QString& aSequencia) {
    // The row is created at 0 only the first time. The update then makes the first call for a name
    // return 1, the second return 2, and so on.
    executar(fBase, QStringLiteral("INSERT OR IGNORE INTO sequencia (nome, valor) VALUES (?, 0)"),
             {aSequencia});
    executar(fBase, QStringLiteral("UPDATE sequencia SET valor = valor + 1 WHERE nome = ?"), {aSequencia});
    QSqlQuery q = executar(fBase, QStringLiteral("SELECT valor FROM sequencia WHERE nome = ?"), {aSequencia});
    q.next();
    return q.value(0).toLongLong();
}

void TBaseSimulador::GravarLote(const TLoteSimulador& aLote) {
    // recibo is the primary key, so recording the same receipt twice throws.
    executar(
        fBase,
        QStringLiteral("INSERT INTO lote (recibo, cuf, dhrecbto, consultas, limite105, protocolos, contexto) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {aLote.Recibo, aLote.CUf, aLote.DhRecbto, aLote.Consultas, aLote.Limite105, aLote.Protocolos,
         aLote.Contexto});
}

std::optional<TLoteSimulador> TBaseSimulador::Lote(const QString& aRecibo) {
    QSqlQuery q = executar(fBase,
                           QStringLiteral("SELECT recibo, cuf, dhrecbto, consultas, limite105, protocolos, "
                                          "contexto FROM lote WHERE recibo = ?"),
                           {aRecibo});
    // An unknown receipt gives nullopt.
    if (!q.next()) {
        return std::nullopt;
    }
    // Columns are read in the order of the SELECT, which matches the field order of
    // TLoteSimulador.
    return TLoteSimulador{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                          q.value(3).toInt(),    q.value(4).toInt(),    q.value(5).toString(),
                          q.value(6).toString()};
}

void TBaseSimulador::RegistrarConsultaLote(const QString& aRecibo) {
    // An unknown receipt updates no row and raises no error.
    executar(fBase, QStringLiteral("UPDATE lote SET consultas = consultas + 1 WHERE recibo = ?"), {aRecibo});
}

void TBaseSimulador::GravarNFe(const TNFeSimulador& aNFe, const QString& aXml, const QString& aDigVal,
                               const QString& aDhRecbto) {
    // chave is the primary key, so a second NF-e with the same key throws.
    executar(fBase,
             QStringLiteral("INSERT INTO nfe (chave, cstat, nprot, digval, dhrecbto, protnfe, dest, xml) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
             {aNFe.Chave, aNFe.CStat, aNFe.NProt, aDigVal, aDhRecbto, aNFe.ProtNFe, aNFe.Dest, aXml});
}

std::optional<TNFeSimulador> TBaseSimulador::NFe(const QString& aChave) {
    // digval, dhrecbto and xml are stored but not read back here.
    QSqlQuery q =
        executar(fBase, QStringLiteral("SELECT chave, cstat, nprot, protnfe, dest FROM nfe WHERE chave = ?"),
                 {aChave});
    if (!q.next()) {
        return std::nullopt;
    }
    return TNFeSimulador{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                         q.value(3).toString(), q.value(4).toString()};
}

bool TBaseSimulador::ExisteEvento(const QString& aId) {
    return executar(fBase, QStringLiteral("SELECT 1 FROM evento WHERE id = ?"), {aId}).next();
}

void TBaseSimulador::GravarEvento(const QString& aId, const QString& aChave, const QString& aTpEvento,
                                  const QString& aNProt, const QString& aProcEvento) {
    // ordem is one more than the highest value across all events, so it records insertion order
    // over the whole table; the first event gets 1.
    executar(fBase,
             QStringLiteral("INSERT INTO evento (id, chave, tpevento, nprot, procevento, ordem) "
                            "VALUES (?, ?, ?, ?, ?, (SELECT COALESCE(MAX(ordem), 0) + 1 FROM evento))"),
             {aId, aChave, aTpEvento, aNProt, aProcEvento});
}

QList<QString> TBaseSimulador::Eventos(const QString& aChave) {
    QSqlQuery q = executar(
        fBase, QStringLiteral("SELECT procevento FROM evento WHERE chave = ? ORDER BY ordem"), {aChave});
    QList<QString> eventos;
    while (q.next()) {
        eventos.append(q.value(0).toString());
    }
    return eventos;
}

bool TBaseSimulador::Cancelada(const QString& aChave) {
    // True when the key has any event of type 110111 or 110112.
    return executar(
               fBase,
               QStringLiteral("SELECT 1 FROM evento WHERE chave = ? AND tpevento IN ('110111', '110112')"),
               {aChave})
        .next();
}

std::optional<QString> TBaseSimulador::Cancelamento(const QString& aChave) {
    // When there are several such events, the earliest recorded one is returned.
    QSqlQuery q = executar(fBase,
                           QStringLiteral("SELECT procevento FROM evento WHERE chave = ? AND tpevento IN "
                                          "('110111', '110112') ORDER BY ordem"),
                           {aChave});
    if (!q.next()) {
        return std::nullopt;
    }
    return q.value(0).toString();
}

std::optional<QString> TBaseSimulador::InutilizacaoDaFaixa(const QString& aCnpj, const QString& aModelo,
                                                           int aSerie, const QString& aAno, qint64 aInicio,
                                                           qint64 aFim) {
    // Only an exact match on all six fields counts; a range that merely overlaps is handled by
    // InutilizacaoSobreposta.
    QSqlQuery q = executar(fBase,
                           QStringLiteral("SELECT nprot FROM inutilizacao WHERE cnpj = ? AND modelo = ? AND "
                                          "serie = ? AND ano = ? AND inicio = ? AND fim = ?"),
                           {aCnpj, aModelo, aSerie, aAno, aInicio, aFim});
    if (!q.next()) {
        return std::nullopt;
    }
    return q.value(0).toString();
}

// Finds the first key in text order for an NF-e with the given state, CNPJ and model whose series
// equals aSerie and whose number lies within the range. substr is 1-based, so characters 23–25 are
// the series and 26–34 the number. Both are cast to integers, so "001" matches series 1. The AAMM
// part, characters 3–6, is not compared.
std::optional<QString> TBaseSimulador::NFeNaFaixa(const QString& aCUf, const QString& aCnpj,
                                                  const QString& aModelo, int aSerie, qint64 aInicio,
                                                  qint64 aFim) {
    // The key: cUF(2) AAMM(4) CNPJ(14) mod(2) serie(3) nNF(9) tpEmis(1) cNF(8) cDV(1).
    QSqlQuery q = executar(
        fBase,
        QStringLiteral("SELECT chave FROM nfe WHERE substr(chave, 1, 2) = ? AND substr(chave, 7, 14) = ? AND "
                       "substr(chave, 21, 2) = ? AND CAST(substr(chave, 23, 3) AS INTEGER) = ? AND "
                       "CAST(substr(chave, 26, 9) AS INTEGER) BETWEEN ? AND ? ORDER BY chave LIMIT 1"),
        {aCUf, aCnpj, aModelo, aSerie, aInicio, aFim});
    if (!q.next()) {
        return std::nullopt;
    }
    return q.value(0).toString();
}

std::optional<QString> TBaseSimulador::InutilizacaoSobreposta(const QString& aCnpj, const QString& aModelo,
                                                              int aSerie, const QString& aAno, qint64 aInicio,
                                                              qint64 aFim) {
    // Two ranges overlap when the stored start is at most the requested end and the stored end is
    // at least the requested start. Example: a stored 10–20 overlaps a request for 15–30, but not
    // one for 21–30.
    QSqlQuery q = executar(fBase,
                           QStringLiteral("SELECT nprot FROM inutilizacao WHERE cnpj = ? AND modelo = ? AND "
                                          "serie = ? AND ano = ? AND inicio <= ? AND fim >= ?"),
                           {aCnpj, aModelo, aSerie, aAno, aFim, aInicio});
    if (!q.next()) {
        return std::nullopt;
    }
    return q.value(0).toString();
}

void TBaseSimulador::GravarInutilizacao(const QString& aCnpj, const QString& aModelo, int aSerie,
                                        const QString& aAno, qint64 aInicio, qint64 aFim,
                                        const QString& aNProt, const QString& aXml) {
    // The table has no key, so identical ranges can be recorded more than once.
    executar(fBase,
             QStringLiteral("INSERT INTO inutilizacao (cnpj, modelo, serie, ano, inicio, fim, nprot, xml) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
             {aCnpj, aModelo, aSerie, aAno, aInicio, aFim, aNProt, aXml});
}

} // namespace kardosim
