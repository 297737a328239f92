/*
 * Turns the current row of a TRecordSet into INSERT or UPDATE text with named markers (:FIELD),
 * and into the matching parameter list. Each text builder and its parameter builder pick fields
 * with the same tests in the same column order, so every marker has exactly one parameter; the two
 * loops must change together. The text builders post a row that is still being inserted or edited,
 * and write the field log when the ini flag is on. Column totals read values directly from the
 * record set's visible rows.
 */
#include "data/HelperDataSet.h"

#include "core/Erro.h"
#include "core/FormatoLocal.h"
#include "core/HelperIni.h"
#include "core/HelperSystem.h"

#include <QSqlQuery>

#include <optional>

namespace {

// These four groups decide the single parameter type that each family of field types sends to the
// driver.
bool IsTexto(TTipoCampo aTipo) {
    return aTipo == TTipoCampo::tcString || aTipo == TTipoCampo::tcMemo ||
           aTipo == TTipoCampo::tcWideString || aTipo == TTipoCampo::tcWideMemo;
}

bool IsInteiro(TTipoCampo aTipo) {
    return aTipo == TTipoCampo::tcSmallint || aTipo == TTipoCampo::tcInteger || aTipo == TTipoCampo::tcWord ||
           aTipo == TTipoCampo::tcLargeint || aTipo == TTipoCampo::tcShortint;
}

bool IsReal(TTipoCampo aTipo) {
    return aTipo == TTipoCampo::tcFloat || aTipo == TTipoCampo::tcCurrency || aTipo == TTipoCampo::tcBCD ||
           aTipo == TTipoCampo::tcFMTBcd || aTipo == TTipoCampo::tcExtended;
}

bool IsDataHora(TTipoCampo aTipo) {
    return aTipo == TTipoCampo::tcDateTime || aTipo == TTipoCampo::tcTimeStamp;
}

QVariant doNuloDe(QMetaType aTipo) {
    return QVariant(aTipo);
}

// The parameter for one field of the current row. Null values stay null
// parameters of the right type, except text, which goes as empty text (a text
// cleared on screen is written as '').
TParametro doParametro(const TCampo& aCampo, bool aUpdate) {
    const TTipoCampo tipo = aCampo.Tipo();
    const bool nulo = aCampo.IsNulo();
    if (IsTexto(tipo)) {
        // All text kinds go as tcString, and a null text becomes '' rather than NULL.
        return {aCampo.Nome(), TTipoCampo::tcString, QVariant(nulo ? QStringLiteral("") : aCampo.AsString())};
    }
    if (IsInteiro(tipo)) {
        // Large integers keep their own type so that no binder narrows them to int.
        const TTipoCampo t = tipo == TTipoCampo::tcLargeint ? TTipoCampo::tcLargeint : TTipoCampo::tcInteger;
        // Null integers of every width use a qlonglong-typed null.
        return {aCampo.Nome(), t,
                nulo ? doNuloDe(QMetaType::fromType<qlonglong>()) : QVariant(aCampo.AsInteger())};
    }
    if (tipo == TTipoCampo::tcBoolean) {
        return {aCampo.Nome(), tipo,
                nulo ? doNuloDe(QMetaType::fromType<bool>()) : QVariant(aCampo.AsBoolean())};
    }
    if (IsReal(tipo)) {
        return {aCampo.Nome(), TTipoCampo::tcFloat,
                nulo ? doNuloDe(QMetaType::fromType<double>()) : QVariant(aCampo.AsFloat())};
    }
    if (tipo == TTipoCampo::tcDate) {
        return {aCampo.Nome(), tipo,
                nulo ? doNuloDe(QMetaType::fromType<QDate>()) : QVariant(aCampo.AsDate())};
    }
    if (IsDataHora(tipo)) {
        return {aCampo.Nome(), TTipoCampo::tcDateTime,
                nulo ? doNuloDe(QMetaType::fromType<QDateTime>()) : QVariant(aCampo.AsDateTime())};
    }
    if (tipo == TTipoCampo::tcBlob) {
        // On UPDATE a null blob goes with no type and an invalid value. On INSERT null fields
        // never get here, because doMontaParametrosInsert skips them.
        if (nulo && aUpdate) {
            return {aCampo.Nome(), TTipoCampo::tcDesconhecido, QVariant()};
        }
        return {aCampo.Nome(), TTipoCampo::tcBlob,
                nulo ? doNuloDe(QMetaType::fromType<QByteArray>()) : QVariant(aCampo.AsBytes())};
    }
    // Any other type, such as time or unknown, passes the stored value unchanged with no declared
    // type.
    return {aCampo.Nome(), TTipoCampo::tcDesconhecido, aCampo.Valor()};
}

// Null equals only null; otherwise QVariant equality decides.
bool IsValoresIguais(const QVariant& aA, const QVariant& aB) {
    if (aA.isNull() || aB.isNull()) {
        return aA.isNull() && aB.isNull();
    }
    return aA == aB;
}

void doGravarLogCampos(const TRecordSet& aCDS) {
    // Off unless the PARAMETROS section sets GRAVAR_LOG_CAMPOS. When it is on, the current row's
    // fields are handed to doGravaLogCampos for logSQL.txt.
    if (THelperIni::doLeBoolean(QStringLiteral("PARAMETROS"), QStringLiteral("GRAVAR_LOG_CAMPOS"), false,
                                {})) {
        THelperSystem::doGravaLogCampos(QStringLiteral("logSQL.txt"), aCDS.CamposDoRegistro());
    }
}

// Only fields marked Armazenado are written. A key field carries the Chave mark instead, so it
// never enters an INSERT column list or a SET and appears only in the WHERE clause.
bool IsArmazenado(const TCampo& aCampo) {
    return aCampo.Marca() == TMarcaEscrita::Armazenado;
}

// Numeric variants become double and text is read with the local number format after trimming.
// Dates, booleans and other types give none.
std::optional<double> doNumeroDe(const QVariant& aValor) {
    switch (aValor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return aValor.toDouble();
    case QMetaType::QString:
        return TFormatoLocal::doLerNumero(aValor.toString().trimmed());
    default:
        return std::nullopt;
    }
}

} // namespace

QString THelperDataSet::doMontaSQLInsert(const QString& ATabela, TRecordSet& aCDS) {
    try {
        // Posting first moves the insert buffer into a stored row. Post raises when a required
        // field is null, and that error gets the prefix below.
        if (aCDS.Estado() == TEstadoRecordSet::Insercao) {
            aCDS.Post();
        }
        doGravarLogCampos(aCDS);
        QString colunas;
        QString valores;
        for (int i = 0; i < aCDS.QuantidadeCampos(); ++i) {
            const TCampo& campo = aCDS.Campo(i);
            // Null fields are left out, so the database applies its column defaults. Example: ID
            // 7, NOME 'A' and OBS null give INSERT INTO T(ID, NOME)VALUES(:ID, :NOME).
            if (IsArmazenado(campo) && !campo.IsNulo()) {
                colunas += campo.Nome() + QLatin1String(", ");
                valores += QLatin1Char(':') + campo.Nome() + QLatin1String(", ");
            }
        }
        // With no stored non-null field the result is empty text, never an INSERT with no columns.
        if (colunas.isEmpty()) {
            return {};
        }
        // chop(2) removes the trailing ", " from both lists.
        colunas.chop(2);
        valores.chop(2);
        return QStringLiteral("INSERT INTO ") + ATabela + QLatin1Char('(') + colunas +
               QLatin1String(")VALUES(") + valores + QLatin1Char(')');
    } catch (const std::exception& e) {
        // Any std::exception, a Post failure included, goes to doRelancarComPrefixo with the step
        // name.
        doRelancarComPrefixo(QStringLiteral("Erro [ESCRITA SQL INSERT]: "), e);
    }
}

void THelperDataSet::doMontaParametrosInsert(TListaParametros& aParametros, TRecordSet& aCDS) {
    aParametros.clear();
    for (int i = 0; i < aCDS.QuantidadeCampos(); ++i) {
        const TCampo& campo = aCDS.Campo(i);
        if (IsArmazenado(campo) && !campo.IsNulo()) {
            aParametros.append(doParametro(campo, false));
        }
    }
}

bool THelperDataSet::doUsaCampoNoUpdate(const TCampo& aCampo) {
    // Tag 1 forces the field into every UPDATE, even when it is unchanged.
    if (aCampo.Tag() == 1) {
        return true;
    }
    // Blobs are not compared byte by byte; being assigned is enough.
    if (aCampo.Tipo() == TTipoCampo::tcBlob) {
        return aCampo.IsModificado();
    }
    // Not assigned since load: unchanged, whatever the original value.
    const std::optional<QVariant> novo = aCampo.ValorNovo();
    if (!novo) {
        return false;
    }
    // Example: NOME loaded as 'A' and assigned 'A' again is not used; assigned 'B', or cleared to
    // null, it is used.
    return !IsValoresIguais(aCampo.ValorAntigo(), *novo);
}

QString THelperDataSet::doMontaSQLUpdate(const QString& ATabela, TRecordSet& aCDS) {
    try {
        // As with INSERT, an editing row is posted first, so a required-field error surfaces here
        // with the UPDATE prefix.
        if (aCDS.Estado() == TEstadoRecordSet::Edicao) {
            aCDS.Post();
        }
        doGravarLogCampos(aCDS);
        QString set;
        for (int i = 0; i < aCDS.QuantidadeCampos(); ++i) {
            const TCampo& campo = aCDS.Campo(i);
            if (IsArmazenado(campo) && doUsaCampoNoUpdate(campo)) {
                set += campo.Nome() + QLatin1String(" = :") + campo.Nome() + QLatin1String(", ");
            }
        }
        // When nothing changed the result is empty text, and the key check below never runs.
        if (set.isEmpty()) {
            return {};
        }
        set.chop(2);
        QString where;
        for (int i = 0; i < aCDS.QuantidadeCampos(); ++i) {
            const TCampo& campo = aCDS.Campo(i);
            // Keys are chosen by the Chave mark, not by Tag, and several keys are joined with AND.
            // Example: SET NOME = :NOME with key ID gives UPDATE T SET NOME = :NOME WHERE ID = :ID
            // followed by a blank.
            if (campo.Marca() == TMarcaEscrita::Chave) {
                where += campo.Nome() + QLatin1String(" = :") + campo.Nome() + QLatin1String(" AND ");
            }
        }
        // This raises so that no UPDATE is built without a key restriction; the catch below adds
        // the UPDATE prefix.
        if (where.isEmpty()) {
            throw EKardoException(QStringLiteral("Instrução UPDATE sem cláusula WHERE !"));
        }
        where.chop(4); // keeps the blank before "AND"
        return QStringLiteral("UPDATE ") + ATabela + QLatin1String(" SET ") + set + QLatin1String(" WHERE ") +
               where;
    } catch (const std::exception& e) {
        doRelancarComPrefixo(QStringLiteral("Erro [ESCRITA SQL UPDATE]: "), e);
    }
}

void THelperDataSet::doMontaParametrosUpdate(TListaParametros& aParametros, TRecordSet& aCDS) {
    // SET values come first and key values after, in the same order the text lists their markers.
    aParametros.clear();
    for (int i = 0; i < aCDS.QuantidadeCampos(); ++i) {
        const TCampo& campo = aCDS.Campo(i);
        if (IsArmazenado(campo) && doUsaCampoNoUpdate(campo)) {
            aParametros.append(doParametro(campo, true));
        }
    }
    for (int i = 0; i < aCDS.QuantidadeCampos(); ++i) {
        const TCampo& campo = aCDS.Campo(i);
        // The key parameter takes the field's current value, which after Post is the stored row's
        // value, not ValorAntigo.
        if (campo.Marca() == TMarcaEscrita::Chave) {
            aParametros.append(doParametro(campo, true));
        }
    }
}

// Replaces the structure and rows of ACDS with the query's rows; the conversions are those of
// TRecordSet::doCopiarDe.
void THelperDataSet::doCopyDataToClientDataSet(QSqlQuery& ADSOrigem, TRecordSet& ACDS) {
    ACDS.doCopiarDe(ADSOrigem);
}

double THelperDataSet::doRetornaValorAgreggate(TRecordSet& ClientDataSet, const QString& cField,
                                               TAggregateRetorne Tipo) {
    // FieldByName raises when the field is missing. The loop reads only visible rows, so an active
    // filter narrows the total.
    const int indice = ClientDataSet.FieldByName(cField).Indice();
    double soma = 0;
    std::optional<double> maxima;
    int contagem = 0;
    for (int linha = 0; linha < ClientDataSet.RecordCount(); ++linha) {
        const QVariant& v = ClientDataSet.ValorNaLinha(linha, indice);
        // Every kind skips nulls, so they neither count nor lower the average.
        if (v.isNull()) {
            continue;
        }
        ++contagem;
        // Counting skips the numeric test, so text or date columns can be counted.
        if (Tipo == TAggregateRetorne::tarContar) {
            continue;
        }
        // A single value that does not read as a number ends the scan for sum, maximum and
        // average.
        const std::optional<double> n = doNumeroDe(v);
        if (!n) {
            return 0; // not a number: no total
        }
        soma += *n;
        if (!maxima || *n > *maxima) {
            maxima = *n;
        }
    }
    // Example: values 2, null and 4 give sum 6, maximum 4, count 2 and average 3.
    switch (Tipo) {
    case TAggregateRetorne::tarSomar:
        return soma;
    case TAggregateRetorne::tarMaxima:
        return maxima.value_or(0);
    case TAggregateRetorne::tarContar:
        return contagem;
    case TAggregateRetorne::tarMedia:
        // With no non-null value the result is 0 instead of a division by zero.
        return contagem == 0 ? 0 : soma / contagem;
    }
    return 0;
}
