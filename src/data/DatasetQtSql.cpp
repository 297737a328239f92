/*
 * Runs SQL through Qt SQL behind the iDataset interface. Builder methods append lines to fSql and
 * parameter setters fill fParametros. ExecSQL and OpenSQL connect when needed and log when asked.
 * doExecutar then turns ":NAME" markers into positional "?" placeholders, checks the names against
 * the parameters, prepares, binds and runs. After every run, whether it succeeds or fails, the
 * text and the parameters are cleared. A result that OpenSQL leaves open without a target is
 * registered in a shared, mutex-guarded list keyed by connection name, so doLiberarConsultas can
 * drop all results open on one connection.
 */
#include "data/DatasetQtSql.h"

#include "core/ContextoAplicacao.h"
#include "core/Erro.h"
#include "core/HelperIni.h"
#include "core/HelperLog.h"
#include "core/LogTexto.h"
#include "data/ConexaoQtSql.h"
#include "data/Dialeto.h"

#include <QSqlDriver>
#include <QSqlError>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

// Every builder line ends with CR LF, the form TextoSql promises.
const QString kFimLinha = QStringLiteral("\r\n");
// A failure in OpenSQL is rethrown with kErroExecutarConsulta; OpenSQLToCDS then passes that
// exception again with kErroRetornarCds.
const QString kErroExecutarSql = QStringLiteral("Erro [EXECUTAR SQL]: ");
const QString kErroExecutarConsulta = QStringLiteral("Erro [EXECUTAR CONSULTA]: ");
const QString kErroRetornarCds = QStringLiteral("Erro [RETORNAR CLIENTDATASET]: ");

// Datasets whose last OpenSQL left a result open, with their connection name.
std::mutex gMutexAbertas;
// Holds raw pointers, so an entry must be erased before its dataset is destroyed; the destructor
// does this through doLiberarConsulta.
std::vector<std::pair<TDatasetQtSql*, QString>> gAbertas;

// Applies to the characters after a marker's first one; a digit is allowed here but cannot start a
// name.
bool IsCaractereNome(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Skips blanks and comments from position i.
qsizetype doPularBrancos(const QString& aSql, qsizetype i) {
    const qsizetype n = aSql.size();
    while (i < n) {
        if (aSql[i].isSpace()) {
            ++i;
        } else if (aSql[i] == QLatin1Char('-') && i + 1 < n && aSql[i + 1] == QLatin1Char('-')) {
            // A "--" comment runs to the newline, which the next pass then skips as a blank.
            while (i < n && aSql[i] != QLatin1Char('\n')) {
                ++i;
            }
        } else if (aSql[i] == QLatin1Char('/') && i + 1 < n && aSql[i + 1] == QLatin1Char('*')) {
            const qsizetype fim = aSql.indexOf(QLatin1String("*/"), i + 2);
            i = fim < 0 ? n : fim + 2;
        } else {
            break;
        }
    }
    return i;
}

// Returns the first word after blanks, comments and opening parentheses, upper-cased, and leaves i
// just past it; " ( select 1" gives "SELECT". Only letters count, so "X1" stops at "X".
QString doPalavra(const QString& aSql, qsizetype& i) {
    i = doPularBrancos(aSql, i);
    while (i < aSql.size() && aSql[i] == QLatin1Char('(')) {
        i = doPularBrancos(aSql, i + 1);
    }
    const qsizetype inicio = i;
    while (i < aSql.size() && aSql[i].isLetter()) {
        ++i;
    }
    return aSql.mid(inicio, i - inicio).toUpper();
}

// Statements that take parameters. Anything else (DDL, PSQL blocks) sent
// without parameters keeps its ":name" as written: they are PSQL variables.
bool IsInstrucaoDml(const QString& aSql) {
    qsizetype i = 0;
    const QString primeira = doPalavra(aSql, i);
    // "EXECUTE PROCEDURE" counts as DML and takes parameters; "EXECUTE BLOCK" does not, because
    // its ":name" are block variables.
    if (primeira == QLatin1String("EXECUTE")) {
        return doPalavra(aSql, i) != QLatin1String("BLOCK");
    }
    static const QStringList kDml = {
        QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
        QStringLiteral("DELETE"), QStringLiteral("WITH"),   QStringLiteral("MERGE"),
        QStringLiteral("VALUES"), QStringLiteral("CALL"),   QStringLiteral("REPLACE")};
    // A text that starts with an unlisted word such as "CREATE", or an empty text (which gives an
    // empty word), is not DML.
    return kDml.contains(primeira);
}

// Prefers the database's message, then the driver's, then a fixed text, so the exception message
// is never empty.
QString doTextoErro(const QSqlError& aErro) {
    QString texto = aErro.databaseText().trimmed();
    if (texto.isEmpty()) {
        texto = aErro.driverText().trimmed();
    }
    if (texto.isEmpty()) {
        texto = QStringLiteral("falha sem descrição do driver do banco de dados");
    }
    return texto;
}

[[noreturn]] void doValorInvalido(const TParametro& aParametro, const QString& aTipo) {
    throw EKardoException(QStringLiteral("Valor \"%1\" inválido para o parâmetro %2 (%3).")
                              .arg(aParametro.Valor.toString(), aParametro.Nome, aTipo));
}

// Only numeric QVariant types count: the string "12" is not a number here and goes through the
// text conversions instead.
bool IsNumero(const QVariant& aValor) {
    switch (aValor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// A date-time given as a number of days since 30/12/1899 (fraction = time of day).
QDateTime doDataHoraDeSerial(double aDias) {
    // The fraction is rounded to whole milliseconds. For example, 45000.5 gives day 45000 after
    // 30/12/1899 plus 43200000 ms, which is noon. -0.25 floors to -1 and adds 0.75 day, giving
    // 18:00 on 29/12/1899.
    const double dias = std::floor(aDias);
    const qint64 ms = std::llround((aDias - dias) * 86400000.0);
    return QDateTime(QDate(1899, 12, 30).addDays(static_cast<qint64>(dias)), QTime(0, 0)).addMSecs(ms);
}

QDateTime doLerDataHora(const TParametro& aParametro) {
    const QVariant& v = aParametro.Valor;
    // The order of checks is: a number read as a day serial, then a QDate at midnight, then
    // whatever toDateTime reads, then a bare ISO date text ("yyyy-MM-dd") at the start of its day.
    // Anything else raises the invalid-value error.
    if (IsNumero(v)) {
        return doDataHoraDeSerial(v.toDouble());
    }
    if (v.typeId() == QMetaType::QDate) {
        return v.toDate().startOfDay();
    }
    QDateTime dh = v.toDateTime();
    if (!dh.isValid() && v.typeId() == QMetaType::QString) {
        const QDate d = QDate::fromString(v.toString().trimmed(), Qt::ISODate);
        dh = d.isValid() ? d.startOfDay() : QDateTime();
    }
    if (!dh.isValid()) {
        doValorInvalido(aParametro, QStringLiteral("data e hora"));
    }
    return dh;
}

} // namespace

// ---------------------------------------------------------------------------

TDatasetQtSql::TDatasetQtSql() = default;

// Takes this dataset out of gAbertas before its pointer can dangle.
TDatasetQtSql::~TDatasetQtSql() {
    doLiberarConsulta();
}

iDatasetPtr TDatasetQtSql::New() {
    return std::make_shared<TDatasetQtSql>();
}

iDataset& TDatasetQtSql::Connection(const iConexaoPtr& aConexao) {
    if (!aConexao) {
        throw EKardoException(QStringLiteral("Conexão com o banco de dados não informada à consulta."));
    }
    // doBanco any_casts the std::any to QSqlDatabase, so a connection of another access layer is
    // refused here rather than failing later with std::bad_any_cast.
    if (aConexao->RetornaConexao().type() != typeid(QSqlDatabase)) {
        throw EKardoException(QStringLiteral("A conexão informada não é do componente de acesso Qt SQL "
                                             "(TIPO_ENGINE=0) usado pela consulta."));
    }
    // A result still open on the previous connection is closed before the switch.
    doLiberarConsulta();
    fConexao = aConexao;
    return *this;
}

QSqlDatabase TDatasetQtSql::doBanco() const {
    if (!fConexao) {
        throw EKardoException(
            QStringLiteral("Consulta sem conexão com o banco de dados: chame Connection antes "
                           "de executá-la."));
    }
    // QSqlDatabase is a handle: the copy returned refers to the same named connection.
    return std::any_cast<QSqlDatabase>(fConexao->RetornaConexao());
}

// --- text builder ----------------------------------------------------------

iDataset& TDatasetQtSql::doAcrescentar(const QString& aLinha) {
    // Each builder call adds one line and nothing reorders them. Clauses must therefore be called
    // in SQL order: Select, From, joins, Where, Group, Having, Order.
    fSql += aLinha;
    fSql += kFimLinha;
    return *this;
}

iDataset& TDatasetQtSql::Select(const QString& ASQL) {
    return doAcrescentar(QLatin1String("SELECT  ") + ASQL);
}

iDataset& TDatasetQtSql::SelectAdd(const QString& ASQL) {
    return doAcrescentar(ASQL);
}

iDataset& TDatasetQtSql::From(const QString& ASQL) {
    return doAcrescentar(QLatin1String("FROM ") + ASQL);
}

iDataset& TDatasetQtSql::Join(const QString& ATabela, const QString& ACampoLeft, const QString& ACampoRight) {
    return doAcrescentar(QStringLiteral("INNER JOIN  %1 ON %2 = %3").arg(ATabela, ACampoLeft, ACampoRight));
}

iDataset& TDatasetQtSql::LeftJoin(const QString& ATabela, const QString& ACampoLeft,
                                  const QString& ACampoRight) {
    return doAcrescentar(QStringLiteral("LEFT JOIN  %1 ON %2 = %3").arg(ATabela, ACampoLeft, ACampoRight));
}

iDataset& TDatasetQtSql::RightJoin(const QString& ATabela, const QString& ACampoLeft,
                                   const QString& ACampoRight) {
    return doAcrescentar(QStringLiteral("RIGHT JOIN  %1 ON %2 = %3").arg(ATabela, ACampoLeft, ACampoRight));
}

iDataset& TDatasetQtSql::Where(const QString& ASQL) {
    // A blank condition adds nothing, so an optional filter can be passed as is. A second Where
    // writes a second WHERE line; extra conditions belong in WhereAdd with their own AND/OR.
    if (ASQL.trimmed().isEmpty()) {
        return *this;
    }
    return doAcrescentar(QLatin1String("WHERE ") + ASQL);
}

iDataset& TDatasetQtSql::WhereAdd(const QString& ASQL) {
    if (ASQL.trimmed().isEmpty()) {
        return *this;
    }
    return doAcrescentar(ASQL);
}

// Limit and Concatenar depend on the connection's dialect, so Connection must be called before
// them, even though they only build text.
const TDialeto& TDatasetQtSql::doDialeto() const {
    if (!fConexao) {
        throw EKardoException(
            QStringLiteral("Consulta sem conexão com o banco de dados: chame Connection antes "
                           "de montar a instrução."));
    }
    return fConexao->Dialeto();
}

iDataset& TDatasetQtSql::Limit(int ALimite) {
    // The dialect receives the whole text built so far and replaces it, so anything appended
    // afterwards lies outside what it rewrote.
    fSql = doDialeto().doLimitar(fSql, ALimite);
    return *this;
}

iDataset& TDatasetQtSql::OrderDesc(const QString& ASQL) {
    return doAcrescentar(QLatin1String("ORDER BY  ") + ASQL + QLatin1String(" DESC"));
}

iDataset& TDatasetQtSql::OrderAsc(const QString& ASQL) {
    return doAcrescentar(QLatin1String("ORDER BY  ") + ASQL + QLatin1String(" ASC"));
}

iDataset& TDatasetQtSql::Group(const QString& ASQL) {
    return doAcrescentar(QLatin1String("GROUP BY ") + ASQL);
}

iDataset& TDatasetQtSql::Having(const QString& ASQL) {
    return doAcrescentar(QLatin1String("HAVING ") + ASQL);
}

iDataset& TDatasetQtSql::UnionAll() {
    return doAcrescentar(QStringLiteral("UNION ALL"));
}

iDataset& TDatasetQtSql::Concatenar(const QStringList& AValores, const QString& AApelido) {
    return doAcrescentar(doDialeto().doConcatenar(AValores, AApelido));
}

// Replaces the text but keeps the parameters. An empty argument leaves fSql empty, so the next
// ExecSQL or OpenSQL runs nothing and only clears the parameters.
iDataset& TDatasetQtSql::Sql(const QString& ASQL) {
    fSql.clear();
    if (!ASQL.isEmpty()) {
        doAcrescentar(ASQL);
    }
    return *this;
}

// --- parameters ------------------------------------------------------------

iDataset& TDatasetQtSql::SetParams(const TListaParametros& aParams) {
    // Replaces the whole list as given, duplicates included; doParametrosDosMarcadores then uses
    // the last entry of a repeated name.
    fParametros = aParams;
    return *this;
}

// A name given again replaces the value it had.
iDataset& TDatasetQtSql::doDefinirParametro(TParametro aParametro) {
    for (TParametro& p : fParametros) {
        if (p.Nome == aParametro.Nome) {
            p = std::move(aParametro);
            return *this;
        }
    }
    fParametros.append(std::move(aParametro));
    return *this;
}

iDataset& TDatasetQtSql::ParamInteger(const QString& aChave, qlonglong aValue) {
    doDefinirParametro({aChave, TTipoCampo::tcLargeint, QVariant(aValue)});
    return *this;
}

iDataset& TDatasetQtSql::ParamString(const QString& aChave, const QString& aValue) {
    doDefinirParametro({aChave, TTipoCampo::tcString, QVariant(aValue)});
    return *this;
}

iDataset& TDatasetQtSql::ParamFloat(const QString& aChave, double aValue) {
    doDefinirParametro({aChave, TTipoCampo::tcFloat, QVariant(aValue)});
    return *this;
}

iDataset& TDatasetQtSql::ParamBoolean(const QString& aChave, bool aValue) {
    doDefinirParametro({aChave, TTipoCampo::tcBoolean, QVariant(aValue)});
    return *this;
}

iDataset& TDatasetQtSql::ParamDate(const QString& aChave, const QDate& aValue) {
    // An invalid date binds a typed null, not an invalid value; ParamDateTime and ParamTime do the
    // same.
    doDefinirParametro({aChave, TTipoCampo::tcDate,
                        aValue.isValid() ? QVariant(aValue) : QVariant(QMetaType::fromType<QDate>())});
    return *this;
}

iDataset& TDatasetQtSql::ParamDateTime(const QString& aChave, const QDateTime& aValue) {
    doDefinirParametro({aChave, TTipoCampo::tcDateTime,
                        aValue.isValid() ? QVariant(aValue) : QVariant(QMetaType::fromType<QDateTime>())});
    return *this;
}

iDataset& TDatasetQtSql::ParamTime(const QString& aChave, const QTime& aValue) {
    doDefinirParametro({aChave, TTipoCampo::tcTime,
                        aValue.isValid() ? QVariant(aValue) : QVariant(QMetaType::fromType<QTime>())});
    return *this;
}

// A real blob parameter: a null QByteArray binds null.
iDataset& TDatasetQtSql::ParamBloby(const QString& aChave, const QByteArray& aValue) {
    doDefinirParametro({aChave, TTipoCampo::tcBlob,
                        aValue.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(aValue)});
    return *this;
}

// Converts by the declared TTipoCampo, not by the QVariant's own type. Each kind has a typed null,
// and a value that cannot be converted raises doValorInvalido. An undeclared type holding a bool
// is treated as boolean; any other undeclared value passes through unchanged.
QVariant TDatasetQtSql::doValorParaDriver(const TParametro& aParametro, int aTipoDriver) {
    const QVariant& v = aParametro.Valor;
    const bool postgre = aTipoDriver == QSqlDriver::PostgreSQL;
    TTipoCampo tipo = aParametro.Tipo;
    if (tipo == TTipoCampo::tcDesconhecido && v.typeId() == QMetaType::Bool) {
        tipo = TTipoCampo::tcBoolean;
    }
    switch (tipo) {
    case TTipoCampo::tcString:
    case TTipoCampo::tcMemo:
    case TTipoCampo::tcWideString:
    case TTipoCampo::tcWideMemo:
        return v.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v.toString());
    case TTipoCampo::tcSmallint:
    case TTipoCampo::tcInteger:
    case TTipoCampo::tcWord:
    case TTipoCampo::tcLargeint:
    case TTipoCampo::tcShortint: {
        if (v.isNull()) {
            return QVariant(QMetaType::fromType<qlonglong>());
        }
        bool ok = false;
        qlonglong n = v.toLongLong(&ok);
        // This path runs only when toLongLong refuses a numeric value. A whole double such as 3.0
        // is still accepted as 3, while 3.5 or an infinite value is refused.
        if (!ok && IsNumero(v)) {
            const double d = v.toDouble();
            ok = std::isfinite(d) && std::floor(d) == d;
            n = ok ? static_cast<qlonglong>(d) : 0;
        }
        if (!ok) {
            doValorInvalido(aParametro, QStringLiteral("inteiro"));
        }
        return QVariant(n);
    }
    case TTipoCampo::tcBoolean: {
        // Integer 0/1 columns take 1/0; PostgreSQL also has BOOLEAN columns,
        // which refuse integers but, like SMALLINT, accept the text '1'/'0'.
        if (v.isNull()) {
            return postgre ? QVariant(QMetaType::fromType<QString>()) : QVariant(QMetaType::fromType<int>());
        }
        bool b = v.toBool();
        if (v.typeId() == QMetaType::QString) {
            const QString t = v.toString().trimmed().toUpper();
            // Text is trimmed and upper-cased, so " s " is true. Anything other than 1, TRUE, T or
            // S is false, including "0" and "N".
            b = t == QLatin1String("1") || t == QLatin1String("TRUE") || t == QLatin1String("T") ||
                t == QLatin1String("S");
        }
        return postgre ? QVariant(b ? QStringLiteral("1") : QStringLiteral("0")) : QVariant(b ? 1 : 0);
    }
    case TTipoCampo::tcFloat:
    case TTipoCampo::tcCurrency:
    case TTipoCampo::tcBCD:
    case TTipoCampo::tcFMTBcd:
    case TTipoCampo::tcExtended: {
        if (v.isNull()) {
            return QVariant(QMetaType::fromType<double>());
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok || !std::isfinite(d)) {
            doValorInvalido(aParametro, QStringLiteral("número"));
        }
        return QVariant(d);
    }
    case TTipoCampo::tcDate:
        if (v.isNull()) {
            return QVariant(QMetaType::fromType<QDate>());
        }
        return QVariant(doLerDataHora(aParametro).date());
    case TTipoCampo::tcDateTime:
    case TTipoCampo::tcTimeStamp:
        if (v.isNull()) {
            return QVariant(QMetaType::fromType<QDateTime>());
        }
        return QVariant(doLerDataHora(aParametro));
    case TTipoCampo::tcTime: {
        if (v.isNull()) {
            return QVariant(QMetaType::fromType<QTime>());
        }
        QTime h = v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
        // A number is a day serial, and only its fraction is used: 0.75 gives 18:00. A QDateTime
        // gives its time part.
        if (IsNumero(v)) {
            h = doDataHoraDeSerial(v.toDouble()).time();
        }
        if (!h.isValid()) {
            doValorInvalido(aParametro, QStringLiteral("hora"));
        }
        return QVariant(h);
    }
    case TTipoCampo::tcBlob:
        if (v.isNull()) {
            return QVariant(QMetaType::fromType<QByteArray>());
        }
        // Text becomes its UTF-8 bytes; other values go through toByteArray.
        return v.typeId() == QMetaType::QString ? QVariant(v.toString().toUtf8()) : QVariant(v.toByteArray());
    case TTipoCampo::tcDesconhecido:
        break;
    }
    return v;
}

// Turns the named markers into "?" and lists their names in order. For example, "WHERE A = :ID OR
// B = :ID" becomes "WHERE A = ? OR B = ?" with markers [ID, ID]. Quoted text, comments and "::"
// are copied unchanged.
QString TDatasetQtSql::doTextoPosicional(const QString& aSql, QStringList& aMarcadores) {
    aMarcadores.clear();
    const qsizetype n = aSql.size();
    QString saida;
    saida.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const QChar c = aSql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // Quoted text or name; a doubled quote closes and reopens it.
            qsizetype fim = aSql.indexOf(c, i + 1);
            // An unclosed quote copies the rest of the text, so no marker after it is found.
            fim = fim < 0 ? n : fim + 1;
            saida += QStringView(aSql).mid(i, fim - i);
            i = fim;
        } else if ((c == QLatin1Char('-') && i + 1 < n && aSql[i + 1] == QLatin1Char('-')) ||
                   (c == QLatin1Char('/') && i + 1 < n && aSql[i + 1] == QLatin1Char('*'))) {
            // Comments are copied whole, so a ":x" inside one is never a marker.
            const qsizetype fim = doPularBrancos(aSql, i);
            saida += QStringView(aSql).mid(i, fim - i);
            i = fim;
        } else if (c == QLatin1Char(':') && i + 1 < n && aSql[i + 1] == QLatin1Char(':')) {
            // "::" is kept as written, as in PostgreSQL's "A::INT", so the name after it is not
            // read as a marker.
            saida += QLatin1String("::");
            i += 2;
        } else if (c == QLatin1Char(':') && i + 1 < n &&
                   (aSql[i + 1].isLetter() || aSql[i + 1] == QLatin1Char('_'))) {
            const qsizetype inicio = i + 1;
            // The first name character was already checked as a letter or underscore. A ':'
            // followed by a digit, as in ":1", stays literal text.
            i += 2;
            while (i < n && IsCaractereNome(aSql[i])) {
                ++i;
            }
            aMarcadores.append(aSql.mid(inicio, i - inicio));
            saida += QLatin1Char('?');
        } else {
            saida += c;
            ++i;
        }
    }
    return saida;
}

QList<qsizetype> TDatasetQtSql::doParametrosDosMarcadores(const QStringList& aMarcadores,
                                                          const TListaParametros& aParametros) {
    const auto posicao = [&aParametros](const QString& aNome) {
        // Searching from the end makes the last of equal names win.
        for (qsizetype k = aParametros.size() - 1; k >= 0; --k) {
            if (aParametros[k].Nome == aNome) {
                return k;
            }
        }
        return qsizetype(-1);
    };
    QList<qsizetype> posicoes;
    posicoes.reserve(aMarcadores.size());
    // Each marker needs a parameter, and each parameter must appear among the markers. Markers
    // [ID, ID] with a single ID parameter give positions [0, 0], so one value binds both places.
    for (const QString& marcador : aMarcadores) {
        const qsizetype k = posicao(marcador);
        if (k < 0) {
            throw EKardoException(QStringLiteral("Parâmetro :%1 não informado").arg(marcador));
        }
        posicoes.append(k);
    }
    for (const TParametro& p : aParametros) {
        if (!aMarcadores.contains(p.Nome)) {
            throw EKardoException(QStringLiteral("Parâmetro %1 não existe na instrução").arg(p.Nome));
        }
    }
    return posicoes;
}

iDataset& TDatasetQtSql::BindParams() {
    // fMarcadores is set only by doExecutar after a successful prepare; before that, any parameter
    // left over is an error.
    if (!fMarcadores) {
        if (!fParametros.isEmpty()) {
            throw EKardoException(
                QStringLiteral("Nenhuma instrução SQL preparada para receber os parâmetros."));
        }
        return *this;
    }
    const QList<qsizetype> posicoes = doParametrosDosMarcadores(*fMarcadores, fParametros);
    const QSqlDriver* driver = fConsulta.driver();
    const int tipoDriver = driver != nullptr ? driver->dbmsType() : QSqlDriver::UnknownDbms;
    for (qsizetype i = 0; i < posicoes.size(); ++i) {
        // Placeholder i takes the parameter at posicoes[i]; the driver type decides the boolean
        // form and the null types.
        fConsulta.bindValue(static_cast<int>(i), doValorParaDriver(fParametros[posicoes[i]], tipoDriver));
    }
    return *this;
}

// --- running ---------------------------------------------------------------

iDataset& TDatasetQtSql::ResetComponent() {
    doLiberarConsulta();
    return *this;
}

void TDatasetQtSql::doLiberarConsulta() {
    if (!fNomeConexaoAberta.isEmpty()) {
        // The mutex is taken only when this dataset is registered, that is, after OpenSQL without
        // a target.
        const std::lock_guard<std::mutex> trava(gMutexAbertas);
        std::erase_if(gAbertas, [this](const auto& a) { return a.first == this; });
        fNomeConexaoAberta.clear();
    }
    // A new, empty query: the old one's statement and transaction end here.
    fConsulta = QSqlQuery();
    // Clearing the markers makes a later BindParams treat the dataset as having no prepared
    // statement.
    fMarcadores.reset();
}

// Pointers are copied under the lock and released after it is dropped. doLiberarConsulta locks the
// same non-recursive std::mutex, so calling it inside the loop would deadlock.
void TDatasetQtSql::doLiberarConsultas(const QString& aNomeConexao) {
    std::vector<TDatasetQtSql*> liberar;
    {
        const std::lock_guard<std::mutex> trava(gMutexAbertas);
        for (const auto& [dataset, nome] : gAbertas) {
            if (nome == aNomeConexao) {
                liberar.push_back(dataset);
            }
        }
    }
    for (TDatasetQtSql* dataset : liberar) {
        dataset->doLiberarConsulta();
    }
}

void TDatasetQtSql::doLimparMontagem() {
    fSql.clear();
    fParametros.clear();
}

void TDatasetQtSql::doExecutar(TModo aModo) {
    // doBanco is called first, so a dataset without a connection throws before any state is
    // touched.
    const QSqlDatabase banco = doBanco();
    doLiberarConsulta();
    // A query made now takes the connection's current handle (a Firebird
    // query made before a reconnection would keep the old one).
    fConsulta = QSqlQuery(banco);
    const QSqlDriver* driver = banco.driver();
    const int tipoDriver = driver != nullptr ? driver->dbmsType() : QSqlDriver::UnknownDbms;
    // HighPrecision applies only to queries; commands return no rows to read.
    if (aModo == TModo::Consulta &&
        (tipoDriver == QSqlDriver::PostgreSQL || tipoDriver == QSqlDriver::MySqlServer)) {
        // Decimals as the server's exact text; Firebird's driver would only
        // print its double with 17 digits, and SQLite has no such text.
        fConsulta.setNumericalPrecisionPolicy(QSql::HighPrecision);
    }

    QStringList marcadores;
    const QString posicional = doTextoPosicional(fSql, marcadores);
    bool ok = false;
    // The statement runs directly when there are no parameters and either no markers or a non-DML
    // text, such as a CREATE PROCEDURE whose body uses :VAR. A SELECT with :ID but no parameters
    // takes the prepared path and fails with "Parâmetro :ID não informado".
    if (fParametros.isEmpty() && (marcadores.isEmpty() || !IsInstrucaoDml(fSql))) {
        ok = fConsulta.exec(fSql);
    } else {
        // Every name is checked before the statement reaches the database.
        doParametrosDosMarcadores(marcadores, fParametros);
        ok = fConsulta.prepare(posicional);
        if (ok) {
            // BindParams reads fMarcadores, so the markers must be stored before binding.
            fMarcadores = std::move(marcadores);
            BindParams();
            ok = fConsulta.exec();
        }
    }
    if (!ok) {
        const QSqlError erro = fConsulta.lastError();
        if (TConexaoQtSql::IsConexaoPerdida(erro, banco)) {
            // The next statement opens a new connection; this one is not
            // repeated, since a command may have reached the database.
            doLiberarConsulta();
            fConexao->Desconectar();
        }
        // The native error code travels with the message for callers that branch on it.
        throw EKardoException(doTextoErro(erro), erro.nativeErrorCode());
    }
}

iDataset& TDatasetQtSql::ExecSQL() {
    // Empty text is not an error: nothing runs and only the parameters are cleared.
    if (fSql.isEmpty()) {
        fParametros.clear();
        return *this;
    }
    try {
        // Used here as a check: with no connection, it throws inside the try, so the exception
        // gets kErroExecutarSql.
        doBanco();
        if (!fConexao->isConectado()) {
            fConexao->Conectar();
        }
        if (fConexao->isGravarLogSql()) {
            StoreLog();
        }
        ResetComponent();
        // Outside a transaction the driver commits the command as it runs; the
        // connection stays open for the next statement.
        doExecutar(TModo::Comando);
        // A command keeps no result, so the query is released right after it runs.
        doLiberarConsulta();
    } catch (const std::exception& e) {
        // On failure, the query and the builder are cleared before rethrowing, so the next
        // statement starts empty.
        doLiberarConsulta();
        doLimparMontagem();
        doRelancarComPrefixo(kErroExecutarSql, e);
    }
    doLimparMontagem();
    return *this;
}

iDataset& TDatasetQtSql::OpenSQL(TRecordSet* ACDS) {
    if (fSql.isEmpty()) {
        fParametros.clear();
        return *this;
    }
    try {
        doBanco();
        if (fConexao->isGravarLogSql()) {
            StoreLog();
        }
        if (!fConexao->isConectado()) {
            fConexao->Conectar();
        }
        ResetComponent();
        doExecutar(TModo::Consulta);
        if (ACDS != nullptr) {
            // The rows are copied into the target and the query is released, so no result stays
            // open on the connection.
            ACDS->doCopiarDe(fConsulta);
            doLiberarConsulta();
        } else {
            // The result stays readable through Dataset() until the next run, Connection,
            // ResetComponent or destruction, or until doLiberarConsultas is called for this
            // connection name.
            fNomeConexaoAberta = doBanco().connectionName();
            const std::lock_guard<std::mutex> trava(gMutexAbertas);
            gAbertas.emplace_back(this, fNomeConexaoAberta);
        }
    } catch (const std::exception& e) {
        doLiberarConsulta();
        doLimparMontagem();
        doRelancarComPrefixo(kErroExecutarConsulta, e);
    }
    doLimparMontagem();
    return *this;
}

QSqlQuery& TDatasetQtSql::Dataset() {
    return fConsulta;
}

iDataset& TDatasetQtSql::OpenCDS_Array(const QStringList& ASQL, const std::vector<TRecordSet*>& ACDS) {
    // Fewer statements than targets is refused. Extra statements are never run: with 3 statements
    // and 2 targets, only the first two run.
    if (static_cast<size_t>(ASQL.size()) < ACDS.size()) {
        doLimparMontagem();
        throw EKardoException(kErroExecutarConsulta +
                              QStringLiteral("%1 instrução(ões) SQL para %2 conjunto(s) de dados.")
                                  .arg(ASQL.size())
                                  .arg(ACDS.size()));
    }
    for (size_t i = 0; i < ACDS.size(); ++i) {
        // Each OpenSQL clears the parameters, so parameters set before this call reach only the
        // first statement.
        Sql(ASQL[static_cast<qsizetype>(i)]);
        OpenSQL(ACDS[i]);
    }
    return *this;
}

std::unique_ptr<TRecordSet> TDatasetQtSql::OpenSQLToCDS() {
    // The caller receives ownership. On failure, the partly filled record set is freed as the
    // exception leaves.
    auto cds = std::make_unique<TRecordSet>();
    try {
        OpenSQL(cds.get());
    } catch (const std::exception& e) {
        doRelancarComPrefixo(kErroRetornarCds, e);
    }
    return cds;
}

// The whole result is copied just to count its rows.
int TDatasetQtSql::ToCount() {
    TRecordSet cds;
    OpenSQL(&cds);
    return cds.RecordCount();
}

// Takes field 0 of the copied result. No row or no column gives 0, so a real 0 and an empty result
// look the same.
qlonglong TDatasetQtSql::ToResultInteger() {
    TRecordSet cds;
    OpenSQL(&cds);
    return cds.IsEmpty() || cds.QuantidadeCampos() == 0 ? 0 : cds.Campo(0).AsInteger();
}

double TDatasetQtSql::ToResultDouble() {
    TRecordSet cds;
    OpenSQL(&cds);
    return cds.IsEmpty() || cds.QuantidadeCampos() == 0 ? 0.0 : cds.Campo(0).AsFloat();
}

QString TDatasetQtSql::ToResultString() {
    TRecordSet cds;
    OpenSQL(&cds);
    return cds.IsEmpty() || cds.QuantidadeCampos() == 0 ? QString() : cds.Campo(0).AsString();
}

// No row (or null) gives an invalid date-time.
QDateTime TDatasetQtSql::ToResultDate() {
    TRecordSet cds;
    OpenSQL(&cds);
    return cds.IsEmpty() || cds.QuantidadeCampos() == 0 ? QDateTime() : cds.Campo(0).AsDateTime();
}

iDataset& TDatasetQtSql::StoreLog() {
    // Both entries go to the SQL log destination for the application's current time. They are
    // written before the statement runs, so failed statements are logged too.
    const TDestinoLog destino = THelperLog::doDestinoLogSql(TContextoAplicacao::Agora());
    const auto log = [&destino] {
        return TLogTexto::New()
            ->Diretorio(destino.Pasta)
            ->NomeArquivo(destino.Arquivo)
            ->DiasManterLog(destino.DiasManter);
    };
    // Text and parameters are written as two entries, each through a newly created log writer.
    log()->GravarLogSql(fSql);
    log()->GravarLogParams(fParametros);
    return *this;
}
