#pragma once

#include "core/TipoCampo.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class QSqlQuery;

// Which statements a field takes part in when INSERT/UPDATE text is
// generated from a record set.
enum class TMarcaEscrita {
    Armazenado, // in INSERT column lists and UPDATE SET lists (default)
    Chave,      // only in the UPDATE WHERE clause
    Nenhuma,    // never written (joined or computed columns)
};

enum class TEstadoRecordSet { Navegacao, Edicao, Insercao };

// Which total doRetornaValorAgreggate returns.
enum class TAggregateRetorne { tarSomar, tarMaxima, tarContar, tarMedia };

// A query parameter: name, data type and value (null QVariant = null).
using TParametro = TValorCampo;
using TListaParametros = QList<TParametro>;

struct TDefinicaoCampo {
    QString Nome;
    TTipoCampo Tipo = TTipoCampo::tcString;
    int Tamanho = 0; // text length, when known
    int Escala = 0;  // decimals of numeric kinds, when known
};

class TRecordSet;

// A field of a record set: its definition and marks, and access to its value
// in the current row. Handles stay valid while the structure is unchanged.
class TCampo {
public:
    const QString& Nome() const;
    TTipoCampo Tipo() const;
    int Tamanho() const;
    int Escala() const;
    int Indice() const { return fIndice; }

    int Tag() const;
    void DefinirTag(int aTag);
    TMarcaEscrita Marca() const;
    void DefinirMarca(TMarcaEscrita aMarca);
    bool Obrigatorio() const;
    void DefinirObrigatorio(bool aObrigatorio);
    bool SomenteLeitura() const;
    void DefinirSomenteLeitura(bool aSomenteLeitura);
    QString FormatoExibicao() const;
    void DefinirFormatoExibicao(const QString& aFormato);

    // Value of the current row (the edit buffer while editing or inserting).
    QVariant Valor() const;
    bool IsNulo() const;
    // Value before the pending changes of the current row (null for a new row).
    QVariant ValorAntigo() const;
    // Changed value of the current row; nullopt when the field was not
    // assigned since the row was loaded or changes were last accepted.
    std::optional<QVariant> ValorNovo() const;
    // Assigned in the current row since it was loaded or changes accepted.
    bool IsModificado() const;

    // Only while the record set is editing or inserting; otherwise raises.
    void DefinirValor(const QVariant& aValor);
    void Limpar();

    QString AsString() const;     // null gives ""
    qlonglong AsInteger() const;  // null gives 0
    double AsFloat() const;       // null gives 0
    bool AsBoolean() const;       // null gives false
    QDate AsDate() const;         // null gives an invalid date
    QDateTime AsDateTime() const; // null gives an invalid date-time
    QByteArray AsBytes() const;

    // Text for display with the field's display format, pt-BR.
    QString TextoExibicao() const;

private:
    friend class TRecordSet;
    TCampo(TRecordSet* aDono, int aIndice) : fDono(aDono), fIndice(aIndice) {}
    TRecordSet* fDono;
    int fIndice;
};

// In-memory table of named, typed fields with rows, a current-row cursor and
// the browse/edit/insert states; query results are copied into it and the
// screens bind to it. Plain C++ over Qt Core.
class TRecordSet {
public:
    TRecordSet();
    ~TRecordSet();
    TRecordSet(const TRecordSet&) = delete;
    TRecordSet& operator=(const TRecordSet&) = delete;

    // Whether a row is visible under a filter: the predicate reads the row's
    // fields (aRs.FieldByName(...)) as if it were the current one.
    using TFiltro = std::function<bool(const TRecordSet& aRs)>;

    // Structure. Changing it drops every row and the filter.
    void DefinirEstrutura(const QList<TDefinicaoCampo>& aCampos);
    void AdicionarCampo(const TDefinicaoCampo& aCampo);
    int QuantidadeCampos() const;
    TCampo& Campo(int aIndice);
    const TCampo& Campo(int aIndice) const;
    // Raises "Campo NOME não encontrado" when missing (case-insensitive).
    TCampo& FieldByName(const QString& aNome);
    const TCampo& FieldByName(const QString& aNome) const;
    TCampo* FindField(const QString& aNome);

    // Replaces structure and rows with a query's result (every field
    // writable, not required, marked stored); the cursor goes to the first row.
    void doCopiarDe(QSqlQuery& aConsulta);
    // Same, from another record set (structure, marks and rows).
    void doCopiarDe(const TRecordSet& aOrigem);

    // Navigation, over the visible rows (every row when unfiltered).
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecNo() const; // 1-based; 0 when empty
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const;
    bool Bof() const;
    bool MoverPara(int aRecNo);

    // States.
    TEstadoRecordSet Estado() const;
    void Append(); // new row at the end, inserting state
    void Insert(); // new row before the current one, inserting state
    void Edit();   // edit the current row (raises when empty)
    void Post();   // keep the pending changes; required fields must have values
    void Cancel(); // drop the pending changes
    void Delete(); // remove the current row
    void EmptyDataSet();
    // Pending changes become the rows' original values (old values = values).
    void AceitarAlteracoes();

    // Fields of the current row as the logs take them.
    QList<TValorCampo> CamposDoRegistro() const;

    // Stored value of field aCampo in row aLinha (0-based), without moving the
    // cursor; a row being edited gives its value before the edit. For totals
    // and models that read every row.
    const QVariant& ValorNaLinha(int aLinha, int aCampo) const;

    // Filter: only the rows the predicate accepts are seen (navigation,
    // RecordCount, RecNo, ValorNaLinha, Delete); the cursor goes to the first
    // of them. A pending edit is kept (posted) first, as when moving. Rows
    // inserted or edited under the filter stay visible until it is set again.
    // A predicate that raises leaves the previous filter in place.
    void DefinirFiltro(TFiltro aFiltro);
    // Rows whose field aCampo equals aValor (converted to the field's type;
    // null matches only null). Raises for an unknown field or a value that
    // does not fit it.
    void DefinirFiltro(const QString& aCampo, const QVariant& aValor);
    // Every row is seen again; the cursor stays on the row it was on.
    void RemoverFiltro();
    bool IsFiltrado() const;

    // Key lookup: moves to the first visible row whose fields aCampos equal
    // aValores (stored values; converted as in the filter). False, with the
    // cursor and state untouched, when no row matches.
    bool Localizar(const QStringList& aCampos, const QVariantList& aValores);
    bool Localizar(const QString& aCampo, const QVariant& aValor);

private:
    friend class TCampo;
    struct TDados;
    std::unique_ptr<TDados> d;
};

// Display text, pt-BR, of a value of a field of type aTipo with the display
// format aFormato: numeric masks ("#,##0.00", "000000") with any literal text
// around the digits kept ("R$ #,##0.00" → "R$ 1.234,56", "% #0.00" → "% 4,50"),
// date masks ("dd/mm/yyyy hh:nn"), "Sim;Não" for logical values. Null gives "".
QString doTextoExibicao(const QVariant& aValor, TTipoCampo aTipo, const QString& aFormato);

// Maps a Qt SQL column type (QMetaType id, plus the declared precision when
// known) to the data type of a field.
TTipoCampo doTipoCampoDeMetaTipo(int aMetaTipo, int aPrecisao);
