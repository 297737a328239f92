#pragma once

#include "registers/RegistrosConsulta.h"
#include "ui/FormularioPadraoCadastro.h"

#include <functional>

class QComboBox;
class QLabel;
class TdmDados;

// The lookups of the carrier register (TConsultasCadastro, set by the
// composition root). An empty lookup leaves its button disabled.
struct TDependenciasCadastroTransportadora {
    std::function<TEnderecoCep(const QString& aCep)> consultarCep;
    std::function<TConfigEmpresa(const QString& aCnpj)> consultarCnpj;
    std::function<bool()> internet; // empty: the program's internet probe
};

// "TRANSPORTADORA": the carrier register over the consult screen's current
// row. The city is chosen in the list of every city (loaded when the screen
// opens, into the data module's city list). GRAVAR checks, in order, Razão
// Social, CNPJ, CEP (8 characters), Rua and Bairro, then saves through the
// carrier service (insert with the highest ID_TRANSPORTADORA + 1, or update
// of the changed columns). The button beside CEP fills Rua, Bairro and the
// city from the postal code; the one beside CNPJ fills the whole company.
class TfrmTransportadoraCadastro final : public TfrmPadraoCadastro {
    Q_OBJECT
public:
    static inline const QString TextoSemConsulta = QStringLiteral("Consulta não disponível nesta tela.");

    TfrmTransportadoraCadastro(TRecordSet& aRegistro, std::shared_ptr<iDialogos> aDialogos,
                               iGravacaoCadastroPtr aGravacao, TdmDados& aDados,
                               TDependenciasCadastroTransportadora aDependencias = {},
                               QWidget* aParent = nullptr);

    // CEP search: 8 digits (other characters ignored), internet, then Rua,
    // Bairro and the city; number and complement stay.
    void btnCEPClick();
    // Company search: Razão Social, CNPJ, Inscrição Estadual, Rua, Bairro,
    // Número, CEP, Complemento and the city.
    void sSpeedButton3Click();

    QLabel* Status() const { return lblStatus; }
    QComboBox* Cidades() const { return cmbCidade; }

protected:
    void showEvent(QShowEvent* aEvento) override;

private:
    QLineEdit* doTexto(const QString& aRotulo, const QString& aNome, QLatin1StringView aCampo, int aLinha,
                       int aColuna, int aColunas, TCaixaTexto aCaixa);
    // A caption over a line edit with a small lookup button at its right,
    // disabled when its lookup is missing.
    void doComConsulta(const QString& aRotulo, QLineEdit* aEditor, const QString& aNomeBotao, int aLinha,
                       int aColuna, bool aDisponivel, void (TfrmTransportadoraCadastro::*aAcao)());
    void doCarregarCidades();
    QLineEdit* Editor(const char* aNome) const;
    // The city list on that IBGE code (none when the code is not in it).
    void doPosicionarCidade(const QString& aCodigoIbge);
    void doStatus(const QString& aTexto);

    TdmDados& fDados;
    TDependenciasCadastroTransportadora fDep;
    QLabel* lblStatus = nullptr;
    QComboBox* cmbCidade = nullptr;
    bool fCidadesCarregadas = false;
};
