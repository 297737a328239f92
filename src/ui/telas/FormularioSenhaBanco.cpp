/*
 * Builds and runs the database-password dialog. The constructor lays out a frameless window with
 * its own title strip, the message, two masked fields and the SAIR and GRAVAR buttons, then wires
 * GRAVAR to btnGravarClick and SAIR to reject. btnGravarClick checks that both fields agree before
 * handing the password to the injected fGravar. An exception from fGravar is shown in lblErro and
 * the dialog stays open; otherwise the dialog accepts. showEvent sizes, centres and focuses the
 * dialog each time the program shows it.
 */
#include "ui/telas/FormularioSenhaBanco.h"

#include "core/Erro.h"
#include "ui/FaixaTitulo.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kLargura = 560;

// The field is masked. Its object name is what the start-up tests use to find it.
QLineEdit* doCampoSenha(const char* aNome, QWidget* aPai) {
    auto* campo = new QLineEdit(aPai);
    campo->setObjectName(QString::fromLatin1(aNome));
    campo->setEchoMode(QLineEdit::Password);
    return campo;
}

} // namespace

TfrmSenhaBanco::TfrmSenhaBanco(TGravar aGravar, QWidget* aParent)
    : QDialog(aParent), fGravar(std::move(aGravar)) {
    doMontarTela();
    connect(btnGravar, &QPushButton::clicked, this, &TfrmSenhaBanco::btnGravarClick);
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSenhaBanco::doMontarTela() {
    setObjectName(QStringLiteral("frmSenhaBanco"));
    setWindowTitle(Titulo);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setFixedWidth(kLargura);
    setStyleSheet(
        QStringLiteral("QDialog#frmSenhaBanco { background-color: #f4f6f8; border: 1px solid #2b4a6f; }"
                       " QLineEdit { min-height: 26px; }"
                       " QPushButton { min-height: 30px; padding: 0 16px; font-weight: bold; }"
                       " QLabel#lblErro { color: #b3261e; font-weight: bold; }"));

    auto* principal = new QVBoxLayout(this);
    // The one-pixel margin keeps the stylesheet's border visible around the title strip and the
    // body.
    principal->setContentsMargins(1, 1, 1, 1);
    principal->setSpacing(0);
    TFaixaTitulo::TOpcoes faixa;
    faixa.NomeFechar = QStringLiteral("btnFechar");
    // The window has no system frame, so this strip supplies the title and a close button named
    // btnFechar. That button rejects the dialog exactly as SAIR does.
    auto* topo = new TFaixaTitulo(windowTitle(), faixa, this);
    connect(topo->Fechar(), &QToolButton::clicked, this, &QDialog::reject);
    principal->addWidget(topo);

    auto* corpo = new QWidget(this);
    auto* grade = new QGridLayout(corpo);
    grade->setContentsMargins(20, 18, 20, 12);
    grade->setHorizontalSpacing(14);
    grade->setVerticalSpacing(6);

    // The command stays on one line, so it can be read and typed as it is.
    const QString comando = QStringLiteral("kardo-admin senha-banco");
    // The message is escaped to HTML first, so the tags added next are its only markup: each
    // newline becomes a line break and the command is wrapped in nobr. The command text has no
    // quotes, so it still matches after escaping turns the message's quotes into entities.
    lblMensagem = new QLabel(Mensagem.toHtmlEscaped()
                                 .replace(QLatin1Char('\n'), QStringLiteral("<br>"))
                                 .replace(comando, QStringLiteral("<nobr>%1</nobr>").arg(comando)),
                             corpo);
    lblMensagem->setTextFormat(Qt::RichText);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setWordWrap(true);
    edtSenha = doCampoSenha("edtSenha", corpo);
    edtConfirmacao = doCampoSenha("edtConfirmacao", corpo);
    auto* rotuloSenha = new QLabel(QStringLiteral("Senha do banco de dados"), corpo);
    rotuloSenha->setBuddy(edtSenha);
    auto* rotuloConfirmacao = new QLabel(QStringLiteral("Confirme a senha"), corpo);
    rotuloConfirmacao->setBuddy(edtConfirmacao);
    lblErro = new QLabel(corpo);
    lblErro->setObjectName(QStringLiteral("lblErro"));
    lblErro->setWordWrap(true);
    // The label stays hidden until doErro gives it a message.
    lblErro->hide();

    grade->addWidget(lblMensagem, 0, 0, 1, 2);
    // Row 1 is left empty as a 10-pixel gap between the message and the field captions.
    grade->setRowMinimumHeight(1, 10);
    grade->addWidget(rotuloSenha, 2, 0);
    grade->addWidget(rotuloConfirmacao, 2, 1);
    grade->addWidget(edtSenha, 3, 0);
    grade->addWidget(edtConfirmacao, 3, 1);
    grade->addWidget(lblErro, 4, 0, 1, 2);
    principal->addWidget(corpo, 1);

    auto* rodape = new QHBoxLayout();
    rodape->setContentsMargins(20, 0, 20, 16);
    rodape->setSpacing(10);
    btnSair = new QPushButton(QStringLiteral("SAIR"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    // GRAVAR is the default button, so Enter in either field submits. SAIR never takes the default
    // role, even when it has focus.
    btnSair->setAutoDefault(false);
    btnGravar = new QPushButton(QStringLiteral("GRAVAR"), this);
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    btnGravar->setDefault(true);
    for (QPushButton* botao : {btnSair, btnGravar}) {
        botao->setCursor(Qt::PointingHandCursor);
    }
    rodape->addWidget(btnSair);
    rodape->addStretch();
    rodape->addWidget(btnGravar);
    principal->addLayout(rodape);
}

void TfrmSenhaBanco::showEvent(QShowEvent* aEvento) {
    QDialog::showEvent(aEvento);
    // Spontaneous shows come from the window system, for example restoring a minimised window.
    // Only a show requested by the program resizes, recentres and moves focus.
    if (!aEvento->spontaneous()) {
        // The width is fixed, so adjustSize only settles the height the wrapped message needs.
        // This has to happen before rect() is used for centring.
        adjustSize();
        // The dialog is centred on the screen it is on, falling back to the primary screen. With
        // neither, the position is left as it is.
        if (const QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen()) {
            move(tela->availableGeometry().center() - rect().center());
        }
        edtSenha->setFocus();
    }
}

void TfrmSenhaBanco::doErro(const QString& aMensagem) {
    lblErro->setText(aMensagem);
    lblErro->show();
    // Showing the error label adds a row, so the height is recomputed.
    adjustSize();
}

void TfrmSenhaBanco::btnGravarClick() {
    const QString senha = edtSenha->text();
    if (senha.isEmpty()) {
        doErro(QStringLiteral("Informe a senha do banco de dados."));
        edtSenha->setFocus();
        return;
    }
    // A mismatch clears only the confirmation field and keeps the first entry.
    if (edtConfirmacao->text() != senha) {
        doErro(QStringLiteral("A confirmação não confere com a senha."));
        edtConfirmacao->clear();
        edtConfirmacao->setFocus();
        return;
    }
    try {
        // When no callback was given, the password is accepted without being handed anywhere.
        if (fGravar) {
            fGravar(senha);
        }
    } catch (const std::exception& e) {
        // Only failures derived from std::exception are caught and shown here; the dialog then
        // stays open for another try.
        doErro(doMensagemDe(e));
        return;
    }
    accept();
}
