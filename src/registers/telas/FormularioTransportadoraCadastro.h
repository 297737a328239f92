#pragma once

#include "ui/FormularioPadraoCadastro.h"

class QComboBox;
class QLabel;
class TdmDados;

// "TRANSPORTADORA": the carrier register over the consult screen's current
// row. The city is chosen in the list of every city (loaded when the screen
// opens, into the data module's city list). GRAVAR checks, in order, Razão
// Social, CNPJ, CEP (8 characters), Rua and Bairro, then saves through the
// carrier service (insert with the highest ID_TRANSPORTADORA + 1, or update
// of the changed columns). The CEP and company lookup buttons are
// disabled until those lookups exist.
class TfrmTransportadoraCadastro final : public TfrmPadraoCadastro {
    Q_OBJECT
public:
    static inline const QString TextoEmBreve = QStringLiteral("Consulta disponível em uma próxima versão.");

    TfrmTransportadoraCadastro(TRecordSet& aRegistro, std::shared_ptr<iDialogos> aDialogos,
                               iGravacaoCadastroPtr aGravacao, TdmDados& aDados, QWidget* aParent = nullptr);

    QLabel* Status() const { return lblStatus; }
    QComboBox* Cidades() const { return cmbCidade; }

protected:
    void showEvent(QShowEvent* aEvento) override;

private:
    QLineEdit* doTexto(const QString& aRotulo, const QString& aNome, QLatin1StringView aCampo, int aLinha,
                       int aColuna, int aColunas, TCaixaTexto aCaixa);
    // A caption over a line edit with a small disabled lookup button at its right.
    void doComConsulta(const QString& aRotulo, QLineEdit* aEditor, const QString& aNomeBotao, int aLinha,
                       int aColuna);
    void doCarregarCidades();

    TdmDados& fDados;
    QLabel* lblStatus = nullptr;
    QComboBox* cmbCidade = nullptr;
    bool fCidadesCarregadas = false;
};
