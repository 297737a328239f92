#pragma once

#include "registers/CertificadoEmissor.h"
#include "ui/Dialogos.h"

#include <QColor>
#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QToolButton;

// "CERTIFICADOS DIGITAIS INSTALADOS": the token certificates that carry a
// CNPJ, listed when the dialog is shown; "OK" (or a double click on a row)
// closes it with the chosen row's serial number in NumeroSerieEscolhido().
// Rows expiring today are yellow with white text, expired ones light red.
class TfrmCertificadoDigital final : public QDialog {
    Q_OBJECT
public:
    using TListar = std::function<QList<TCertificadoEmissor::TLinha>()>;

    struct TDependencias {
        std::shared_ptr<iDialogos> dialogos;
        TListar listar;              // empty: the engine's token listing
        std::function<QDate()> hoje; // empty: the application clock
    };

    explicit TfrmCertificadoDigital(TDependencias aDependencias, QWidget* aParent = nullptr);

    QString NumeroSerieEscolhido() const { return fNumeroSerie; }
    QTableView* Grade() const { return grdCertificados; }

    static inline const QColor CorVenceHoje{214, 170, 0};
    static inline const QColor CorVencido{255, 205, 205};

    void doCarregar();
    void btnOkClick();

protected:
    void showEvent(QShowEvent* aEvento) override;

private:
    TDependencias fDep;
    QStandardItemModel* fModelo = nullptr;
    QTableView* grdCertificados = nullptr;
    QPushButton* btnOk = nullptr;
    QToolButton* imgFechar = nullptr;
    QString fNumeroSerie;
    bool fCarregado = false;
};
