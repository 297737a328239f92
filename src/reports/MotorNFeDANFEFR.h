#pragma once

// The report component of the NF-e engine: DANFE, event and voiding printouts
// laid out from their templates over the engine's datasets, shown (preview or
// printer, through the presenter the program's screens install) or exported as PDF.

#include "nfe/Danfe/MotorNFeDANFEClass.h"
#include "reports/ConjuntoDados.h"
#include "reports/Relatorio.h"

#include <QDateTime>

#include <functional>
#include <map>
#include <memory>

// How a prepared report is to be shown.
struct TApresentacaoRelatorio {
    QString Titulo;         // window and print-job title
    bool Visualizar = true; // preview; false: straight to the printer
    bool MostraSetup = true;
    int NumCopias = 1;
    QString Impressora; // empty: the system's default printer
};

// Shows a prepared report: the screens' preview window and printer. Throws
// EKardoException when it cannot.
using TApresentarRelatorio = std::function<void(const TRelatorioPreparado&, const TApresentacaoRelatorio&)>;

class TMotorNFeDANFEFR : public TMotorNFeDANFEClass {
public:
    TMotorNFeDANFEFR();
    ~TMotorNFeDANFEFR() override;

    void setApresentar(TApresentarRelatorio aApresentar) { fApresentar = std::move(aApresentar); }

    void ImprimirDANFE(const NotaFiscal* aNFe, const TNotasFiscais* aNotas) override;
    QString ImprimirDANFEPDF(const NotaFiscal* aNFe, const TNotasFiscais* aNotas,
                             QIODevice* aStream = nullptr) override;
    void ImprimirEVENTO(const TEventoNFe& aEventos, const NotaFiscal* aNFe) override;
    QString ImprimirEVENTOPDF(const TEventoNFe& aEventos, const NotaFiscal* aNFe,
                              QIODevice* aStream = nullptr) override;
    void ImprimirINUTILIZACAO(const TinutNFe* aInutilizacao) override;
    QString ImprimirINUTILIZACAOPDF(const TinutNFe* aInutilizacao, QIODevice* aStream = nullptr) override;

    // Lays out without showing or exporting; the result stays in PreparedReport.
    const TRelatorioPreparado& PrepararDANFE(const NotaFiscal& aNFe);
    const TRelatorioPreparado& PrepararEVENTO(const TEventoNFe& aEventos, const NotaFiscal* aNFe);
    const TRelatorioPreparado& PrepararINUTILIZACAO(const TinutNFe* aInutilizacao);
    // The last prepared report (empty before the first).
    const TRelatorioPreparado& PreparedReport() const { return fPreparado; }
    // The datasets of the last preparation.
    const TDadosRelatorio& Dados() const { return fDados; }

    // File name the PDF of each document gets (PathPDF + digits of the Id +
    // suffix, or NomeDocumento when set).
    QString doNomePDF(const QString& aId, const QString& aSufixo) const;

private:
    enum class TTipoModelo { DANFE, Evento, Inutilizacao };
    const TRelatorio& doModelo(TTipoModelo aTipo);
    QString doExportar(const TMetadadosPdf& aMetadados, const QString& aArquivo, QIODevice* aStream) const;
    void doApresentar(const QString& aTitulo) const;
    const TRelatorioPreparado& doPreparar(TTipoModelo aTipo);

    struct TModeloEmCache {
        QDateTime Alteracao;
        std::unique_ptr<TRelatorio> Relatorio;
    };
    std::map<QString, TModeloEmCache> fModelos; // by template value
    TDadosRelatorio fDados;
    TRelatorioPreparado fPreparado;
    TApresentarRelatorio fApresentar;
};
