#include "models/ModeloRecordSet.h"

#include "core/FormatoLocal.h"

#include <QBrush>
#include <QFont>

namespace {

// Display text of a stored value of a row other than the current one while the
// record set is editing (the cursor cannot move then): the usual formats.
QString doTextoSimples(const QVariant& aValor, const QString& aFormato) {
    if (aValor.isNull()) {
        return {};
    }
    switch (aValor.typeId()) {
    case QMetaType::QDate:
        return TFormatoLocal::doTextoData(aValor.toDate());
    case QMetaType::QDateTime:
        return TFormatoLocal::doTextoDataHora(aValor.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float: {
        const qsizetype ponto = aFormato.indexOf(QLatin1Char('.'));
        if (ponto < 0) {
            return TFormatoLocal::doTextoNumero(aValor.toDouble());
        }
        const int casas = static_cast<int>(aFormato.size() - ponto - 1);
        return TFormatoLocal::Locale().toString(aValor.toDouble(), 'f', casas);
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        if (!aFormato.isEmpty() && aFormato.count(QLatin1Char('0')) == aFormato.size()) {
            return QStringLiteral("%1").arg(aValor.toLongLong(), static_cast<int>(aFormato.size()), 10,
                                            QLatin1Char('0'));
        }
        return QString::number(aValor.toLongLong());
    default:
        return aValor.toString();
    }
}

} // namespace

TModeloRecordSet::TModeloRecordSet(TRecordSet& aRecordSet, QObject* aParent)
    : QAbstractTableModel(aParent), fRecordSet(aRecordSet) {}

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

void TModeloRecordSet::DefinirCorLinha(TCorLinha aCorLinha) {
    beginResetModel();
    fCorLinha = std::move(aCorLinha);
    endResetModel();
}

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

void TModeloRecordSet::doAtualizar() {
    beginResetModel();
    endResetModel();
}

int TModeloRecordSet::rowCount(const QModelIndex& aPai) const {
    if (aPai.isValid()) {
        return 0;
    }
    return IsVazio() ? 1 : fRecordSet.RecordCount();
}

int TModeloRecordSet::columnCount(const QModelIndex& aPai) const {
    return aPai.isValid() ? 0 : QuantidadeBotoes() + static_cast<int>(fColunas.size());
}

QString TModeloRecordSet::doTextoExibicao(int aLinha, const TCampo& aCampo) const {
    const QString formato = aCampo.FormatoExibicao();
    if (!formato.isEmpty() && formato.count(QLatin1Char('0')) == formato.size()) {
        // Zero-padded codes ("000000"): formatted from the stored value, without visiting the row.
        const QVariant valor = aLinha + 1 == fRecordSet.RecNo()
                                   ? aCampo.Valor()
                                   : fRecordSet.ValorNaLinha(aLinha, aCampo.Indice());
        return doTextoSimples(valor, formato);
    }
    if (aLinha + 1 == fRecordSet.RecNo()) {
        return aCampo.TextoExibicao();
    }
    if (fRecordSet.Estado() == TEstadoRecordSet::Navegacao) {
        // The record set formats only its current row: visit the row and come back.
        const int atual = fRecordSet.RecNo();
        fRecordSet.MoverPara(aLinha + 1);
        QString texto = aCampo.TextoExibicao();
        fRecordSet.MoverPara(atual);
        return texto;
    }
    return doTextoSimples(fRecordSet.ValorNaLinha(aLinha, aCampo.Indice()), aCampo.FormatoExibicao());
}

QVariant TModeloRecordSet::data(const QModelIndex& aIndice, int aPapel) const {
    if (!aIndice.isValid()) {
        return {};
    }
    const int coluna = aIndice.column();
    const int linha = aIndice.row();
    if (IsVazio()) {
        if (aPapel == Qt::DisplayRole && coluna == QuantidadeBotoes()) {
            return TextoVazio;
        }
        return {};
    }
    if (aPapel == Qt::BackgroundRole) {
        if (fCorLinha) {
            if (const std::optional<QColor> cor = fCorLinha(linha)) {
                return QBrush(*cor);
            }
        }
        return {};
    }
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
    const TCampo* campo = fRecordSet.FindField(col.Campo);
    if (campo == nullptr) {
        return {};
    }
    switch (aPapel) {
    case Qt::DisplayRole: {
        if (col.Texto) {
            const QVariant valor = linha + 1 == fRecordSet.RecNo()
                                       ? campo->Valor()
                                       : fRecordSet.ValorNaLinha(linha, campo->Indice());
            return col.Texto(valor);
        }
        return doTextoExibicao(linha, *campo);
    }
    case Qt::EditRole:
        return linha + 1 == fRecordSet.RecNo() ? campo->Valor()
                                               : fRecordSet.ValorNaLinha(linha, campo->Indice());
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
    if (aSecao < QuantidadeBotoes()) {
        return fBotoes[static_cast<size_t>(aSecao)];
    }
    const size_t i = static_cast<size_t>(aSecao - QuantidadeBotoes());
    return i < fColunas.size() ? fColunas[i].Titulo : QVariant();
}

Qt::ItemFlags TModeloRecordSet::flags(const QModelIndex& aIndice) const {
    if (!aIndice.isValid() || IsVazio()) {
        return Qt::ItemIsEnabled;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
