#pragma once

#include "data/RecordSet.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Table model of a record set for the grids. Per-row button columns come
// first (their display text is the caption, the screen reacts to clicks on
// them), then the declared data columns. Display role: the value in pt-BR
// with the field's display format ("000000", "R$ #,##0.00", dates dd/MM/yyyy)
// or the column's own text function; edit role: the raw value. An empty record
// set shows one row with the grid's empty notice ("Não existem registros"
// unless the screen gives its own), centered, in the first data column; the
// view spans it over the data columns (see ui/GradeRecordSet.h).
// Rows are the record set's visible rows: a filtered record set shows filtered.
//
// The record set sends no notifications: whoever reloads or changes it calls
// doAtualizar (the base consult screen does it after every search, edit and
// delete).
class TModeloRecordSet final : public QAbstractTableModel {
    Q_OBJECT
public:
    // Text of a raw value for display (e.g. "E" → "ENTRADA").
    using TTextoColuna = std::function<QString(const QVariant& aValor)>;
    // Background of a row (0-based), or nothing for the view's own.
    using TCorLinha = std::function<std::optional<QColor>(int aLinha)>;

    struct TColuna {
        TColuna(QString aCampo, QString aTitulo, TTextoColuna aTexto = {},
                Qt::Alignment aAlinhamento = Qt::AlignLeft | Qt::AlignVCenter)
            : Campo(std::move(aCampo)), Titulo(std::move(aTitulo)), Texto(std::move(aTexto)),
              Alinhamento(aAlinhamento) {}

        QString Campo;
        QString Titulo;
        TTextoColuna Texto; // empty: the field's display format
        Qt::Alignment Alinhamento;
    };

    static inline const QString TextoVazio = QStringLiteral("Não existem registros");

    explicit TModeloRecordSet(TRecordSet& aRecordSet, QObject* aParent = nullptr);

    // Declaration (before the view shows the model; each resets it).
    void doAdicionarBotao(const QString& aLegenda);
    void doAdicionarColuna(const TColuna& aColuna);
    void DefinirCorLinha(TCorLinha aCorLinha);
    // Text shown when the record set has no rows (e.g. "Nenhum item informado").
    void DefinirTextoVazio(const QString& aTexto);
    const QString& TextoVazioGrade() const { return fTextoVazio; }

    int QuantidadeBotoes() const { return static_cast<int>(fBotoes.size()); }
    // Index of the button column with that caption; -1 when none.
    int ColunaBotao(const QString& aLegenda) const;
    QString LegendaBotao(int aColuna) const;
    // Data column of a field; -1 when not shown.
    int ColunaCampo(const QString& aCampo) const;
    // True when the record set has no rows (the single row is the empty notice).
    bool IsVazio() const;

    // The record set was reloaded or changed: the views read it again.
    void doAtualizar();

    int rowCount(const QModelIndex& aPai = {}) const override;
    int columnCount(const QModelIndex& aPai = {}) const override;
    QVariant data(const QModelIndex& aIndice, int aPapel = Qt::DisplayRole) const override;
    QVariant headerData(int aSecao, Qt::Orientation aOrientacao, int aPapel = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& aIndice) const override;

private:
    QVariant doValor(int aLinha, const TCampo& aCampo) const;

    TRecordSet& fRecordSet;
    std::vector<QString> fBotoes;
    std::vector<TColuna> fColunas;
    TCorLinha fCorLinha;
    QString fTextoVazio = TextoVazio;
};
