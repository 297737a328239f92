/*
 * Adapts a TRecordSet to a Qt table model: button columns take the first QuantidadeBotoes() view
 * columns and the declared data columns follow, so every data column index is offset by the button
 * count. Each declaration call resets the model, and doAtualizar is a bare reset because the
 * record set emits nothing itself. data() reads the record set for every cell. The current record
 * shows its field's live value, so unposted edits appear, while other rows come from ValorNaLinha.
 * An empty record set is reported as one placeholder row whose cells cannot be selected.
 */
#include "models/ModeloRecordSet.h"

#include <QBrush>
#include <QFont>

TModeloRecordSet::TModeloRecordSet(TRecordSet& aRecordSet, QObject* aParent)
    : QAbstractTableModel(aParent), fRecordSet(aRecordSet) {}

// Every declaration change is wrapped in a full reset so attached views ask again for the column
// count and headers.
void TModeloRecordSet::doAdicionarBotao(const QString& aLegenda) {
    beginResetModel();
    fBotoes.push_back(aLegenda);
    endResetModel();
}

void TModeloRecordSet::doAdicionarColuna(const TColuna& aColuna) {
    beginResetModel();
    fColunas.push_back(aColuna);
    endResetModel();
}

void TModeloRecordSet::DefinirTextoVazio(const QString& aTexto) {
    beginResetModel();
    fTextoVazio = aTexto;
    endResetModel();
}

void TModeloRecordSet::DefinirCorLinha(TCorLinha aCorLinha) {
    beginResetModel();
    fCorLinha = std::move(aCorLinha);
    endResetModel();
}

// Linear search by exact, case-sensitive caption. When captions repeat, the first match wins. The
// index is already a view column because buttons come first.
int TModeloRecordSet::ColunaBotao(const QString& aLegenda) const {
    for (size_t i = 0; i < fBotoes.size(); ++i) {
        if (fBotoes[i] == aLegenda) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString TModeloRecordSet::LegendaBotao(int aColuna) const {
    return aColuna >= 0 && aColuna < QuantidadeBotoes() ? fBotoes[static_cast<size_t>(aColuna)] : QString();
}

// Matches field names case-insensitively and offsets the result by the button count. For example,
// with two buttons the first declared data column is view column 2. A field declared twice returns
// its first column.
int TModeloRecordSet::ColunaCampo(const QString& aCampo) const {
    for (size_t i = 0; i < fColunas.size(); ++i) {
        if (fColunas[i].Campo.compare(aCampo, Qt::CaseInsensitive) == 0) {
            return QuantidadeBotoes() + static_cast<int>(i);
        }
    }
    return -1;
}

bool TModeloRecordSet::IsVazio() const {
    return fRecordSet.IsEmpty();
}

// An empty reset pair: the structure stays the same, but views drop what they cached and call
// rowCount and data again.
void TModeloRecordSet::doAtualizar() {
    beginResetModel();
    endResetModel();
}

int TModeloRecordSet::rowCount(const QModelIndex& aPai) const {
    if (aPai.isValid()) {
        return 0;
    }
    // The empty case still reports one row so the placeholder text has a cell to live in. IsVazio
    // lets callers tell it apart from a real single-row record set.
    return IsVazio() ? 1 : fRecordSet.RecordCount();
}

int TModeloRecordSet::columnCount(const QModelIndex& aPai) const {
    return aPai.isValid() ? 0 : QuantidadeBotoes() + static_cast<int>(fColunas.size());
}

// RecNo is 1-based and view rows are 0-based, so row 3 is the current record when RecNo() is 4.
// Only that row reads the field's current value.
QVariant TModeloRecordSet::doValor(int aLinha, const TCampo& aCampo) const {
    // The current row shows its edit buffer; the others their stored values.
    return aLinha + 1 == fRecordSet.RecNo() ? aCampo.Valor()
                                            : fRecordSet.ValorNaLinha(aLinha, aCampo.Indice());
}

QVariant TModeloRecordSet::data(const QModelIndex& aIndice, int aPapel) const {
    if (!aIndice.isValid()) {
        return {};
    }
    const int coluna = aIndice.column();
    const int linha = aIndice.row();
    // In the placeholder row only the first data column (index QuantidadeBotoes()) has text and
    // alignment. Every other cell and role returns nothing, including background.
    if (IsVazio()) {
        if (coluna == QuantidadeBotoes()) {
            if (aPapel == Qt::DisplayRole) {
                return fTextoVazio;
            }
            if (aPapel == Qt::TextAlignmentRole) {
                return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
            }
        }
        return {};
    }
    // Row colour is decided before the column branches, so it applies to button and data cells
    // alike. An absent callback or an empty optional leaves the view's own background.
    if (aPapel == Qt::BackgroundRole) {
        if (fCorLinha) {
            if (const std::optional<QColor> cor = fCorLinha(linha)) {
                return QBrush(*cor);
            }
        }
        return {};
    }
    // Button cells repeat their caption on every row, centred, bold and underlined, in a fixed
    // foreground colour.
    if (coluna < QuantidadeBotoes()) {
        if (aPapel == Qt::DisplayRole) {
            return fBotoes[static_cast<size_t>(coluna)];
        }
        if (aPapel == Qt::TextAlignmentRole) {
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        }
        if (aPapel == Qt::ForegroundRole) {
            return QBrush(QColor(41, 128, 185));
        }
        if (aPapel == Qt::FontRole) {
            QFont fonte;
            fonte.setBold(true);
            fonte.setUnderline(true);
            return fonte;
        }
        return {};
    }
    const TColuna& col = fColunas[static_cast<size_t>(coluna - QuantidadeBotoes())];
    // The field is looked up by name on each call. A declared column whose field the record set
    // lacks shows empty cells instead of failing.
    const TCampo* campo = fRecordSet.FindField(col.Campo);
    if (campo == nullptr) {
        return {};
    }
    switch (aPapel) {
    case Qt::DisplayRole: {
        const QVariant valor = doValor(linha, *campo);
        // A column's own text function takes precedence over the field's display format.
        if (col.Texto) {
            return col.Texto(valor);
        }
        return doTextoExibicao(valor, campo->Tipo(), campo->FormatoExibicao());
    }
    case Qt::EditRole:
        return doValor(linha, *campo);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(col.Alinhamento);
    default:
        return {};
    }
}

QVariant TModeloRecordSet::headerData(int aSecao, Qt::Orientation aOrientacao, int aPapel) const {
    if (aOrientacao != Qt::Horizontal || aPapel != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(aSecao, aOrientacao, aPapel);
    }
    // A button column's header is its caption; a section past the last data column gives an empty
    // variant.
    if (aSecao < QuantidadeBotoes()) {
        return fBotoes[static_cast<size_t>(aSecao)];
    }
    const size_t i = static_cast<size_t>(aSecao - QuantidadeBotoes());
    return i < fColunas.size() ? fColunas[i].Titulo : QVariant();
}

Qt::ItemFlags TModeloRecordSet::flags(const QModelIndex& aIndice) const {
    // Invalid indexes and the placeholder cell are enabled but never selectable, so the empty
    // notice cannot become a selected row.
    if (!aIndice.isValid() || IsVazio()) {
        return Qt::ItemIsEnabled;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
