/*
 * Drives the database-password dialog through its child widgets, found by object name, with a save
 * callback that records every password it receives and throws while fFalha holds a message. SetUp
 * builds and shows the dialog. The helpers type into both line edits, click GRAVAR and read the
 * error label only while it is shown. The first test covers the refusals made before any save,
 * then a failing save that leaves the dialog open with the message, then a passing save by Enter
 * that accepts and hides it. The second test checks that Sair rejects and saves nothing.
 */
#include "core/Erro.h"
#include "support/Apoio.h"
#include "ui/telas/FormularioSenhaBanco.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The dialog with a recorder as its save: each GRAVAR that reaches it is
// recorded, and it fails while fFalha holds a message.
class SenhaBanco : public ::testing::Test {
protected:
    void SetUp() override {
        fTela = std::make_unique<TfrmSenhaBanco>([this](const QString& aSenha) {
            fGravadas << aSenha;
            if (!fFalha.isEmpty()) {
                throw EKardoException(fFalha);
            }
        });
        fTela->show();
        // Key and mouse events sent before the window is exposed may be lost, so the fixture stops
        // here if the dialog never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fTela.get()));
    }

    template <typename T> T* Campo(const char* aNome) {
        T* campo = fTela->findChild<T*>(QString::fromLatin1(aNome));
        // A missing child fails the test and prints its object name, but the null pointer is still
        // returned to the caller.
        EXPECT_NE(campo, nullptr) << aNome;
        return campo;
    }
    void Digitar(const QString& aSenha, const QString& aConfirmacao) {
        for (const auto& [nome, texto] :
             {std::pair{"edtSenha", aSenha}, std::pair{"edtConfirmacao", aConfirmacao}}) {
            QLineEdit* campo = Campo<QLineEdit>(nome);
            // Clearing first makes each call replace the text, so a second Digitar in the same
            // test does not append to the first.
            campo->clear();
            QTest::keyClicks(campo, texto);
        }
    }
    void Gravar() { QTest::mouseClick(Campo<QPushButton>("btnGravar"), Qt::LeftButton); }
    QString Erro() {
        QLabel* erro = Campo<QLabel>("lblErro");
        // A hidden label counts as no error, so text left in it from an earlier attempt does not
        // match.
        return erro->isVisible() ? erro->text() : QString();
    }

    std::unique_ptr<TfrmSenhaBanco> fTela;
    QStringList fGravadas;
    QString fFalha;
};

TEST_F(SenhaBanco, PedeASenhaDuasVezesEFicaAbertaAteGravar) {
    EXPECT_EQ(fTela->windowTitle(), "ERRO AO INICIAR");
    EXPECT_TRUE(Campo<QLabel>("lblMensagem")->text().contains("protegida em outro computador"));
    EXPECT_TRUE(Campo<QLabel>("lblMensagem")->text().contains("kardo-admin senha-banco"));
    EXPECT_EQ(Campo<QLineEdit>("edtSenha")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Campo<QLineEdit>("edtConfirmacao")->echoMode(), QLineEdit::Password);

    Gravar();
    EXPECT_EQ(Erro(), "Informe a senha do banco de dados.");
    Digitar("senha do banco", "senha do bamco");
    Gravar();
    EXPECT_EQ(Erro(), "A confirmação não confere com a senha.");
    // Neither the empty nor the mismatched entry reached the save callback.
    EXPECT_TRUE(fGravadas.isEmpty());

    // A save that fails (the connection refuses the password) is told in the dialog.
    fFalha = QStringLiteral("Não foi possível conectar ao banco de dados: senha recusada.");
    Digitar("senha errada", "senha errada");
    Gravar();
    EXPECT_EQ(Erro(), fFalha);
    EXPECT_TRUE(fTela->isVisible());
    const QString captura = QDir(doPastaCapturas()).absoluteFilePath("senha-banco-erro.png");
    EXPECT_TRUE(fTela->grab().save(captura)) << captura.toStdString();

    fFalha.clear();
    Digitar("senha do banco", "senha do banco");
    QTest::keyClick(Campo<QLineEdit>("edtConfirmacao"), Qt::Key_Return); // Enter saves too
    // Both passwords that passed validation reached the save in order, the refused one included.
    EXPECT_EQ(fGravadas, QStringList({"senha errada", "senha do banco"}));
    EXPECT_EQ(fTela->result(), QDialog::Accepted);
    EXPECT_FALSE(fTela->isVisible());
}

TEST_F(SenhaBanco, SairNaoGrava) {
    Digitar("senha do banco", "senha do banco");
    QTest::mouseClick(Campo<QPushButton>("btnSair"), Qt::LeftButton);
    EXPECT_EQ(fTela->result(), QDialog::Rejected);
    EXPECT_TRUE(fGravadas.isEmpty());
}

} // namespace
