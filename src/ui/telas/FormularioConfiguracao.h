#pragma once

#include "data/ServiceConfiguracao.h"
#include "ui/Dialogos.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QWidget;

// Settings form: connection values and behaviour switches of
// "String_Conexao.ini", with a connection test of the values on screen.
// Borderless and modal; dragged by its top bar.
class TfrmConfiguracao : public QDialog {
    Q_OBJECT
public:
    // Asks the user for a database file: (parent, caption, current name) → chosen name, empty when cancelled.
    using TEscolheArquivo = std::function<QString(QWidget*, const QString&, const QString&)>;

    explicit TfrmConfiguracao(std::shared_ptr<iDialogos> aDialogos, QWidget* aParent = nullptr);

    // Replaces the file-open dialog of the folder button (tests answer for the user).
    void DefinirEscolheArquivo(TEscolheArquivo aEscolheArquivo);

protected:
    void showEvent(QShowEvent* aEvento) override;

private Q_SLOTS:
    void btnGravarClick();
    void btnTestarConexaoClick();
    void btnBancoClick();

private:
    void doMontarTela();
    void doConectarSinais();
    void doCentralizar();
    void doCarregar();
    void doExibirDados(const TDadosConfiguracao& aDados);
    TDadosConfiguracao doLerTela() const;

    std::shared_ptr<iDialogos> fDialogos;
    TEscolheArquivo fEscolheArquivo;

    QWidget* pnlTopo = nullptr;
    QToolButton* btnFechar = nullptr;
    QLineEdit* edtServidor = nullptr;
    QLineEdit* edtBanco = nullptr;
    QToolButton* btnBanco = nullptr;
    QLineEdit* edtUsuario = nullptr;
    QLineEdit* edtSenha = nullptr;
    QSpinBox* edtPorta = nullptr;
    QCheckBox* ckbLogSQL = nullptr;
    QCheckBox* ckbGravaLogEnvioParametros = nullptr;
    QCheckBox* ckbExibeDashboard = nullptr;
    QCheckBox* ckbExigeResponsavelTecnico = nullptr;
    QCheckBox* ckbModoSincrono = nullptr;
    QPushButton* btnGravar = nullptr;
    QPushButton* btnTestarConexao = nullptr;
    QPushButton* btnAcoes = nullptr;
};
