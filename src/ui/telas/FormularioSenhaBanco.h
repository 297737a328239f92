#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The start-up's error dialog for a settings file whose connection password
// was protected on another computer (the file was copied from there), so it
// cannot be read here and the settings form cannot be reached: it says so and
// asks for the password, typed twice. GRAVAR hands it to aGravar, which saves
// it protected for this computer (and may check it by connecting); a failure
// there is shown in the dialog, which stays open for another try. SAIR (or the
// close button) ends the start-up.
class TfrmSenhaBanco : public QDialog {
    Q_OBJECT
public:
    using TGravar = std::function<void(const QString& aSenha)>;

    explicit TfrmSenhaBanco(TGravar aGravar, QWidget* aParent = nullptr);

    static inline const QString Titulo = QStringLiteral("ERRO AO INICIAR");
    static inline const QString Mensagem = QStringLiteral(
        "A senha do banco de dados gravada em String_Conexao.ini foi protegida em outro computador "
        "(o arquivo foi copiado de lá) e não pode ser lida neste.\n\n"
        "Informe a senha do banco de dados: ela será gravada protegida para este computador e a "
        "abertura do sistema continua.\n\n"
        "No terminal, o mesmo se faz com \"kardo-admin senha-banco\".");

protected:
    void showEvent(QShowEvent* aEvento) override;

private Q_SLOTS:
    void btnGravarClick();

private:
    void doMontarTela();
    void doErro(const QString& aMensagem);

    TGravar fGravar;
    QLabel* lblMensagem = nullptr;
    QLineEdit* edtSenha = nullptr;
    QLineEdit* edtConfirmacao = nullptr;
    QLabel* lblErro = nullptr;
    QPushButton* btnGravar = nullptr;
    QPushButton* btnSair = nullptr;
};
