/*
 * Shows a frameless modal dialog listing installed certificates and returns the serial number the
 * operator picks. The list is loaded once, on the first show, from the injected listing or from a
 * TDFeSSL engine. Rows are coloured by TCertificadoEmissor::EstadoLinha against the injected date
 * or the application date. The OK button and a double click both go through btnOkClick, which
 * accepts only when a row is current; the title strip's close button rejects.
 */
#include "registers/telas/FormularioCertificadoDigital.h"

#include "core/ContextoAplicacao.h"
#include "core/Erro.h"
#include "nfe/Certificado/DFeSSL.h"
#include "ui/FaixaTitulo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// Column order of the grid. cQuantidade is the column count and must stay last, and the header
// labels follow the same order.
enum TColuna { cNumeroSerie, cRazaoSocial, cCNPJ, cValidade, cCertificadora, cQuantidade };

} // namespace

TfrmCertificadoDigital::TfrmCertificadoDigital(TDependencias aDependencias, QWidget* aParent)
    : QDialog(aParent), fDep(std::move(aDependencias)) {
    setObjectName(QStringLiteral("frmCertificadoDigital"));
    setWindowTitle(QStringLiteral("CERTIFICADOS DIGITAIS INSTALADOS"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    resize(880, 380);
    setStyleSheet(QStringLiteral(
        "TfrmCertificadoDigital { background-color: #f4f6f8; border: 1px solid #2b4a6f; }"
        " QPushButton#btnOk { min-height: 34px; padding: 0 28px; font-weight: bold; color: white;"
        " background-color: #10ac84; border: none; }"));

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(1, 1, 1, 1);
    auto* pnlTopo = new TFaixaTitulo(windowTitle(), this);
    imgFechar = pnlTopo->Fechar();
    principal->addWidget(pnlTopo);

    // The model starts with no rows and cQuantidade (five) columns.
    fModelo = new QStandardItemModel(0, cQuantidade, this);
    fModelo->setHorizontalHeaderLabels({QStringLiteral("Nº DE SÉRIE"), QStringLiteral("RAZÃO SOCIAL"),
                                        QStringLiteral("CNPJ"), QStringLiteral("VALIDADE"),
                                        QStringLiteral("CERTIFICADORA")});
    grdCertificados = new QTableView(this);
    grdCertificados->setObjectName(QStringLiteral("grdCertificados"));
    grdCertificados->setModel(fModelo);
    grdCertificados->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCertificados->setSelectionMode(QAbstractItemView::SingleSelection);
    grdCertificados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCertificados->verticalHeader()->hide();
    grdCertificados->horizontalHeader()->setStretchLastSection(true);
    auto* grade = new QVBoxLayout();
    grade->setContentsMargins(14, 10, 14, 0);
    grade->addWidget(grdCertificados);
    principal->addLayout(grade, 1);

    auto* rodape = new QHBoxLayout();
    rodape->setContentsMargins(14, 8, 14, 14);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setAutoDefault(false);
    rodape->addStretch();
    rodape->addWidget(btnOk);
    principal->addLayout(rodape);

    connect(btnOk, &QPushButton::clicked, this, &TfrmCertificadoDigital::btnOkClick);
    // A double click takes the same path as OK and reads the current row, not the clicked index.
    connect(grdCertificados, &QTableView::doubleClicked, this, [this] { btnOkClick(); });
    connect(imgFechar, &QToolButton::clicked, this, &QDialog::reject);
}

// Qt sends a show event each time the dialog is shown; fCarregado limits the listing, which may
// query the token engine, to the first one.
void TfrmCertificadoDigital::showEvent(QShowEvent* aEvento) {
    QDialog::showEvent(aEvento);
    if (!fCarregado) {
        fCarregado = true;
        doCarregar();
    }
}

void TfrmCertificadoDigital::doCarregar() {
    // Old rows are removed first, so a repeated call replaces the listing instead of adding to it.
    fModelo->removeRows(0, fModelo->rowCount());
    QList<TCertificadoEmissor::TLinha> linhas;
    try {
        if (fDep.listar) {
            linhas = fDep.listar();
        } else {
            TDFeSSL ssl;
            linhas = TCertificadoEmissor::doListarCertificados(ssl);
        }
    } catch (const std::exception& e) {
        fDep.dialogos->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
        return;
    }
    // The injected date, when set, replaces the clock, so the colouring can be checked against a
    // fixed day.
    const QDate hoje = fDep.hoje ? fDep.hoje() : TContextoAplicacao::Agora().date();
    for (const TCertificadoEmissor::TLinha& linha : linhas) {
        QList<QStandardItem*> itens{new QStandardItem(linha.NumeroSerie),
                                    new QStandardItem(linha.RazaoSocial), new QStandardItem(linha.CNPJ),
                                    new QStandardItem(linha.Validade.toString(QStringLiteral("dd/MM/yyyy"))),
                                    new QStandardItem(linha.Certificadora)};
        // Every item of the row gets the same colours, so the whole line stands out. Normal rows
        // keep the grid's own colours.
        switch (TCertificadoEmissor::EstadoLinha(linha.Validade, hoje)) {
        case TCertificadoEmissor::TEstadoLinha::VenceHoje:
            for (QStandardItem* item : itens) {
                item->setBackground(CorVenceHoje);
                item->setForeground(QColor(Qt::white));
            }
            break;
        case TCertificadoEmissor::TEstadoLinha::Vencido:
            for (QStandardItem* item : itens) {
                item->setBackground(CorVencido);
            }
            break;
        case TCertificadoEmissor::TEstadoLinha::Normal:
            break;
        }
        fModelo->appendRow(itens);
    }
    grdCertificados->resizeColumnsToContents();
    // With rows present, the first one starts selected.
    if (fModelo->rowCount() > 0) {
        grdCertificados->selectRow(0);
    }
}

// Reads the serial number from the cNumeroSerie column of the current row, not from the selection,
// then accepts. NumeroSerieEscolhido stays empty on reject.
void TfrmCertificadoDigital::btnOkClick() {
    const QModelIndex atual = grdCertificados->currentIndex();
    if (!atual.isValid()) {
        // Nothing listed: nothing to choose.
        reject();
        return;
    }
    fNumeroSerie = fModelo->item(atual.row(), cNumeroSerie)->text();
    accept();
}
