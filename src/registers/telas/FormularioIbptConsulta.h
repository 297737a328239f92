#pragma once

#include "registers/telas/FormularioIbptDownload.h"
#include "ui/FormularioPadraoConsulta.h"

class QPushButton;

// "TABELA IBPT": the read-only list of TB_IBPT with the rates of each code,
// and "BAIXAR TABELA", which asks for confirmation and opens the download
// dialog (TfrmIbptDownload) with the rows listed. The list is not reloaded
// when the dialog closes: ATUALIZAR shows the new table.
class TfrmIbptConsulta final : public TfrmPadraoConsulta {
    Q_OBJECT
public:
    TfrmIbptConsulta(TDependenciasConsulta aDep, TDependenciasIbpt aIbpt, QWidget* aParent = nullptr);

    void btnBaixarTabelaClick();

protected:
    void doConsultar(const QString& aTermo, TRecordSet& aCDS) override;
    void doExcluirRegistro(TRecordSet& aCDS) override;
    TfrmPadraoCadastro* doCriarCadastro() override { return nullptr; }

    QPushButton* btnBaixarTabela = nullptr;

private:
    TDependenciasIbpt fIbpt;
};
