/*
 * Attaches a drop-down result grid to a line edit. Edits in the box run the search callback into
 * the shared record set, refresh the model over it and place the grid under the box within the
 * window when there are results. One event filter serves both the box and the grid: it moves focus
 * between them by key and turns Enter or a double click into escolhido. The record set is held by
 * reference and must outlive this object. Choosing only signals; the owner calls IsLinhaEscolhida
 * to position the record set.
 */
#include "ui/PesquisaGrade.h"

#include "core/Erro.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include <exception>

// Parented to aJanela, so this object is destroyed with the window.
TPesquisaGrade::TPesquisaGrade(QLineEdit* aCaixa, QWidget* aJanela, TRecordSet& aRegistros,
                               const QList<TModeloRecordSet::TColuna>& aColunas, TPesquisar aPesquisar,
                               TOpcoes aOpcoes)
    : QObject(aJanela), fCaixa(aCaixa), fJanela(aJanela), fRegistros(aRegistros),
      fPesquisar(std::move(aPesquisar)), fOpcoes(std::move(aOpcoes)) {
    fModelo = std::make_unique<TModeloRecordSet>(fRegistros);
    for (const TModeloRecordSet::TColuna& coluna : aColunas) {
        fModelo->doAdicionarColuna(coluna);
    }
    fGrade = new QTableView(fJanela);
    fGrade->setObjectName(fOpcoes.NomeGrade);
    fGrade->setModel(fModelo.get());
    fGrade->setSelectionBehavior(QAbstractItemView::SelectRows);
    fGrade->setSelectionMode(QAbstractItemView::SingleSelection);
    fGrade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fGrade->verticalHeader()->setVisible(false);
    fGrade->horizontalHeader()->setStretchLastSection(true);
    fGrade->setStyleSheet(QStringLiteral("QTableView { background: white; border: 1px solid #2b4a6f; }"));
    fGrade->setVisible(false);
    // The box and the grid share this filter, and eventFilter tells them apart by aObjeto.
    fGrade->installEventFilter(this);
    fCaixa->installEventFilter(this);
    connect(fGrade, &QTableView::doubleClicked, this, [this] { doEscolher(); });
    // Only what the operator types searches: a name written by the program does not.
    connect(fCaixa, &QLineEdit::textEdited, this, [this](const QString& aTexto) {
        // Whitespace-only text hides the grid without searching; otherwise the trimmed text is the
        // term, so "  ab " searches "ab".
        if (aTexto.trimmed().isEmpty()) {
            doExibir(false);
            return;
        }
        doPesquisar(aTexto.trimmed());
    });
}

TPesquisaGrade::~TPesquisaGrade() {
    // fCaixa is a QPointer and is null when the box was destroyed first, so no filter is removed
    // from a deleted widget.
    if (fCaixa != nullptr) {
        fCaixa->removeEventFilter(this);
    }
}

void TPesquisaGrade::doPesquisar(const QString& aTermo) {
    try {
        fPesquisar(aTermo, fRegistros);
        fModelo->doAtualizar();
        doExibir(!fRegistros.IsEmpty());
    } catch (const std::exception& e) {
        // The model is refreshed on failure as well, and the message is emitted for the owner to
        // show.
        fModelo->doAtualizar();
        doExibir(false);
        Q_EMIT erro(doMensagemDe(e));
    }
}

void TPesquisaGrade::doExibir(bool aExibir) {
    if (aExibir) {
        // The grid's origin is the box's bottom-left corner in aJanela's coordinates. Its width is
        // the larger of the box width and LarguraMinima, so a 300 px box gives a 520 px grid.
        const QPoint origem = fCaixa->mapTo(fJanela, QPoint(0, fCaixa->height()));
        fGrade->setGeometry(origem.x(), origem.y(), qMax(fCaixa->width(), fOpcoes.LarguraMinima),
                            fOpcoes.Altura);
        for (int coluna = 0; coluna < fOpcoes.LargurasColunas.size(); ++coluna) {
            fGrade->setColumnWidth(coluna, fOpcoes.LargurasColunas.at(coluna));
        }
        fGrade->raise();
    }
    fGrade->setVisible(aExibir);
}

bool TPesquisaGrade::IsLinhaEscolhida() {
    const QModelIndex atual = fGrade->currentIndex();
    // The current row is 0-based and MoverPara is 1-based. The short-circuit skips the move when
    // the set is empty or no row is current.
    return !fRegistros.IsEmpty() && atual.isValid() && fRegistros.MoverPara(atual.row() + 1);
}

void TPesquisaGrade::doEscolher() {
    Q_EMIT escolhido();
}

bool TPesquisaGrade::eventFilter(QObject* aObjeto, QEvent* aEvento) {
    const QEvent::Type tipo = aEvento->type();
    if (aObjeto == fCaixa) {
        if (tipo == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent*>(aEvento)->key();
            if (tecla == Qt::Key_Down || tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                if (fGrade->isVisible()) {
                    fGrade->setFocus();
                    fGrade->setCurrentIndex(fModelo->index(0, 0));
                }
                // Down and Enter are consumed even while the grid is hidden, so the box's own
                // handling never receives them.
                return true;
            }
        } else if (tipo == QEvent::MouseButtonDblClick) {
            if (fGrade->isVisible()) {
                doExibir(false);
            } else {
                doPesquisar(QString());
            }
            return true;
        }
        return false;
    }
    if (aObjeto == fGrade && tipo == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(aEvento)->key();
        if (tecla == Qt::Key_Escape) {
            doExibir(false);
            fCaixa->setFocus();
            return true;
        }
        // row() <= 0 also covers the invalid index (-1), when no row is current.
        if (tecla == Qt::Key_Up && fGrade->currentIndex().row() <= 0) {
            fCaixa->setFocus();
            return true;
        }
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            doEscolher();
            return true;
        }
    }
    return false;
}
