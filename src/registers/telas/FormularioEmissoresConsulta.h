#pragma once

#include "registers/ServiceEmissor.h"
#include "registers/telas/FormularioEmissoresCadastro.h"
#include "ui/FormularioPadraoConsulta.h"

#include <functional>

class QLabel;

// What the issuer list needs besides the common consult dependencies.
struct TDependenciasEmissores {
    // After a save, inactivation or delete: the program's issuer list
    // (TdmDados::doCarregaEmissores and the main window's selection list).
    std::function<void()> emissoresAlterados;
    // True when the issuer has invoices authorized, cancelled or denied, which
    // forbid its delete. Empty: none.
    std::function<bool(int aIdEmpresa)> possuiNfeProcessada;
    // Handed to the register screen (file dialogs, mail sender, ...).
    TDependenciasCadastroEmissor cadastro;
};

// "CADASTRO - EMISSORES": the issuer list on the session it is given, with
// the row buttons "Editar", "Excluir" and "Inativar", inactive issuers on
// light red and the line "ATIVOS: n | INATIVOS: m" under the grid.
class TfrmEmissoresConsulta final : public TfrmPadraoConsulta {
    Q_OBJECT
public:
    static inline const QString BotaoInativar = QStringLiteral("Inativar");
    static inline const QColor CorInativo{255, 205, 205};

    TfrmEmissoresConsulta(TDependenciasConsulta aDependencias, TSessaoBancoPtr aSessao,
                          TDependenciasEmissores aEmissores = {}, QWidget* aParent = nullptr);

    QLabel* Totais() const { return lblTotais; }

    void doInativar(int aLinha);
    void doExcluirEmissor(int aLinha);

protected:
    void doConsultar(const QString& aTermo, TRecordSet& aCDS) override;
    void doExcluirRegistro(TRecordSet& aCDS) override;
    TfrmPadraoCadastro* doCriarCadastro() override;
    void cdsRegistroNewRecord() override;

private:
    void doEmissoresAlterados();
    int IdDaLinha();

    TSessaoBancoPtr fSessao;
    TServiceEmissor fServico;
    TDependenciasEmissores fEmissores;
    QLabel* lblTotais = nullptr;
};
