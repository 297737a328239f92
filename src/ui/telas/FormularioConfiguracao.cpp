/*
 * Builds a fixed-size, frameless, modal settings dialog whose editors mirror a TDadosConfiguracao.
 * Each time the program shows it, it centres itself and fills the editors through
 * TServiceConfiguracao::doCarregar. GRAVAR passes the editor values to doGravar, and TESTAR
 * CONEXÃO passes them to doTestarConexao. doLerTela and doExibirDados convert between the screen
 * and the data. Every service failure is reported through the injected iDialogos instead of
 * leaving the slot. The folder button goes through a replaceable file-chooser function.
 */
#include "ui/telas/FormularioConfiguracao.h"

#include "ui/FaixaTitulo.h"

#include "core/Erro.h"
#include "data/DataModuleDados.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// Fixed dialog size in pixels; setFixedSize keeps the user from resizing it.
constexpr int kLargura = 683;
constexpr int kAltura = 382;
// Port the spin box shows until a loaded value replaces it.
constexpr int kPortaPadrao = 3050;

// The password is masked with asterisks whatever the platform style draws.
class TEstiloSenha final : public QProxyStyle {
public:
    // Only the password-character hint is overridden; every other hint goes to the base style.
    int styleHint(StyleHint aHint, const QStyleOption* aOpcao, const QWidget* aWidget,
                  QStyleHintReturn* aRetorno) const override {
        if (aHint == SH_LineEdit_PasswordCharacter) {
            // Returned as the character's code, which the line edit draws for each masked
            // character.
            return '*';
        }
        return QProxyStyle::styleHint(aHint, aOpcao, aWidget, aRetorno);
    }
};

// The buddy ties the label to its editor, so a mnemonic in the label text would move focus to the
// editor.
QLabel* doRotulo(const QString& aTexto, QWidget* aCampo, QWidget* aPai) {
    auto* rotulo = new QLabel(aTexto, aPai);
    rotulo->setBuddy(aCampo);
    return rotulo;
}

} // namespace

TfrmConfiguracao::TfrmConfiguracao(std::shared_ptr<iDialogos> aDialogos, QWidget* aParent)
    : QDialog(aParent), fDialogos(std::move(aDialogos)) {
    // Default chooser: the platform file-open dialog, starting at the current path.
    // DefinirEscolheArquivo can replace it.
    fEscolheArquivo = [](QWidget* aPai, const QString& aTitulo, const QString& aAtual) {
        return QFileDialog::getOpenFileName(aPai, aTitulo, aAtual);
    };
    // The widgets must exist before doConectarSinais connects their pointers.
    doMontarTela();
    doConectarSinais();
}

void TfrmConfiguracao::DefinirEscolheArquivo(TEscolheArquivo aEscolheArquivo) {
    fEscolheArquivo = std::move(aEscolheArquivo);
}

void TfrmConfiguracao::doMontarTela() {
    setObjectName(QStringLiteral("frmConfiguracao"));
    setWindowTitle(QStringLiteral("CONFIGURAÇÕES DO SISTEMA"));
    // No system frame: the title strip supplies the caption and the close button.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setFixedSize(kLargura, kAltura);
    setStyleSheet(
        QStringLiteral("QDialog#frmConfiguracao { background-color: #f4f6f8; border: 1px solid #2b4a6f; }"
                       " QLineEdit, QSpinBox { min-height: 26px; }"
                       " QPushButton { min-height: 30px; padding: 0 16px; font-weight: bold; }"));

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(1, 1, 1, 1);
    principal->setSpacing(0);

    // The program's title strip; its close button keeps this form's name.
    TFaixaTitulo::TOpcoes faixa;
    faixa.NomeFechar = QStringLiteral("btnFechar");
    auto* topo = new TFaixaTitulo(windowTitle(), faixa, this);
    pnlTopo = topo;
    // The close button is created by the title strip; doConectarSinais connects it to reject.
    btnFechar = topo->Fechar();
    principal->addWidget(pnlTopo);

    auto* corpo = new QWidget(this);
    auto* grade = new QGridLayout(corpo);
    grade->setContentsMargins(20, 18, 20, 12);
    grade->setHorizontalSpacing(14);
    grade->setVerticalSpacing(6);

    edtServidor = new QLineEdit(corpo);
    edtServidor->setObjectName(QStringLiteral("edtServidor"));
    edtBanco = new QLineEdit(corpo);
    edtBanco->setObjectName(QStringLiteral("edtBanco"));
    btnBanco = new QToolButton(corpo);
    btnBanco->setObjectName(QStringLiteral("btnBanco"));
    btnBanco->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btnBanco->setToolTip(QStringLiteral("Selecionar o arquivo do banco de dados"));
    edtUsuario = new QLineEdit(corpo);
    edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
    edtSenha = new QLineEdit(corpo);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    // The proxy style is parented to the password box so it is deleted with it, because setStyle
    // does not take ownership.
    auto* estiloSenha = new TEstiloSenha();
    estiloSenha->setParent(edtSenha);
    edtSenha->setStyle(estiloSenha);
    edtPorta = new QSpinBox(corpo);
    edtPorta->setObjectName(QStringLiteral("edtPorta"));
    // Range of a TCP port. doExibirDados relies on these limits to drop values outside them.
    edtPorta->setRange(0, 65535);
    edtPorta->setValue(kPortaPadrao);

    // Labels go in even rows and their editors in the row below. Server and path span the three
    // left columns, while user, password and port share a row.
    grade->addWidget(doRotulo(QStringLiteral("Servidor"), edtServidor, corpo), 0, 0, 1, 3);
    grade->addWidget(edtServidor, 1, 0, 1, 3);
    grade->addWidget(doRotulo(QStringLiteral("Caminho Banco de Dados"), edtBanco, corpo), 2, 0, 1, 3);
    auto* linhaBanco = new QHBoxLayout();
    linhaBanco->setSpacing(4);
    linhaBanco->addWidget(edtBanco);
    linhaBanco->addWidget(btnBanco);
    grade->addLayout(linhaBanco, 3, 0, 1, 3);
    grade->addWidget(doRotulo(QStringLiteral("Usuário"), edtUsuario, corpo), 4, 0);
    grade->addWidget(doRotulo(QStringLiteral("Senha"), edtSenha, corpo), 4, 1);
    grade->addWidget(doRotulo(QStringLiteral("Porta"), edtPorta, corpo), 4, 2);
    grade->addWidget(edtUsuario, 5, 0);
    grade->addWidget(edtSenha, 5, 1);
    grade->addWidget(edtPorta, 5, 2);
    // A 3:3:2 stretch gives user and password more width than the port.
    grade->setColumnStretch(0, 3);
    grade->setColumnStretch(1, 3);
    grade->setColumnStretch(2, 2);

    auto* opcoes = new QVBoxLayout();
    opcoes->setSpacing(12);
    // Each check box is named and stacked in the right-hand column.
    const auto novaOpcao = [corpo, opcoes](const char* aNome, const QString& aTexto) {
        auto* caixa = new QCheckBox(aTexto, corpo);
        caixa->setObjectName(QString::fromLatin1(aNome));
        opcoes->addWidget(caixa);
        return caixa;
    };
    opcoes->addSpacing(20);
    ckbLogSQL = novaOpcao("ckbLogSQL", QStringLiteral("Gravar Log Instruções SQL"));
    ckbGravaLogEnvioParametros =
        novaOpcao("ckbGravaLogEnvioParametros", QStringLiteral("Gravar Log Envio de Parâmetros"));
    ckbExibeDashboard = novaOpcao("ckbExibeDashboard", QStringLiteral("Exibe painel Dashboard"));
    ckbExigeResponsavelTecnico =
        novaOpcao("ckbExigeResponsavelTecnico", QStringLiteral("UF exige Responsável Tecnico"));
    ckbModoSincrono = novaOpcao("ckbModoSincrono", QStringLiteral("Modo Síncrono"));
    opcoes->addStretch();
    // The switches span all seven rows of column 3, beside the connection fields.
    grade->addLayout(opcoes, 0, 3, 7, 1);
    grade->setColumnMinimumWidth(3, 230);
    // The empty row 6 takes the spare height, keeping the fields at the top.
    grade->setRowStretch(6, 1);
    principal->addWidget(corpo, 1);

    auto* rodape = new QHBoxLayout();
    rodape->setContentsMargins(20, 0, 20, 16);
    rodape->setSpacing(10);
    btnGravar = new QPushButton(QStringLiteral("GRAVAR"), this);
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    btnTestarConexao = new QPushButton(QStringLiteral("TESTAR CONEXÃO"), this);
    btnTestarConexao->setObjectName(QStringLiteral("btnTestarConexao"));
    btnAcoes = new QPushButton(QStringLiteral("ATUALIZAÇÕES"), this);
    btnAcoes->setObjectName(QStringLiteral("btnAcoes"));
    // The update tool is not part of this build yet.
    btnAcoes->setEnabled(false);
    btnAcoes->setToolTip(QStringLiteral("A ferramenta de atualização ainda não está disponível."));
    for (QPushButton* botao : {btnGravar, btnTestarConexao, btnAcoes}) {
        // No button is auto-default, so Enter in an editor clicks neither GRAVAR nor the test.
        botao->setAutoDefault(false);
        botao->setCursor(Qt::PointingHandCursor);
    }
    rodape->addWidget(btnAcoes);
    rodape->addStretch();
    rodape->addWidget(btnTestarConexao);
    rodape->addWidget(btnGravar);
    principal->addLayout(rodape);
}

void TfrmConfiguracao::doConectarSinais() {
    // Closing is a rejection. Saving does not close the dialog.
    connect(btnFechar, &QToolButton::clicked, this, &QDialog::reject);
    connect(btnBanco, &QToolButton::clicked, this, &TfrmConfiguracao::btnBancoClick);
    connect(btnGravar, &QPushButton::clicked, this, &TfrmConfiguracao::btnGravarClick);
    connect(btnTestarConexao, &QPushButton::clicked, this, &TfrmConfiguracao::btnTestarConexaoClick);
}

void TfrmConfiguracao::doCentralizar() {
    // Falls back to the primary screen when the dialog has no screen yet. With neither, the
    // position is left as it is.
    const QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen();
    if (tela) {
        // Moves the dialog's centre onto the centre of the screen's available area.
        move(tela->availableGeometry().center() - rect().center());
    }
}

void TfrmConfiguracao::showEvent(QShowEvent* aEvento) {
    QDialog::showEvent(aEvento);
    // Spontaneous shows come from the window system and do not reload. Each show from the program
    // re-centres the dialog and reloads, replacing unsaved edits.
    if (!aEvento->spontaneous()) {
        doCentralizar();
        doCarregar();
    }
}

void TfrmConfiguracao::doCarregar() {
    // The load fills this object, which starts as the screen's values, so anything the load does
    // not set keeps what is shown.
    TDadosConfiguracao dados = doLerTela();
    try {
        TServiceConfiguracao::doCarregar(dados);
        doExibirDados(dados);
    } catch (const std::exception& e) {
        // What was read before the failure still reaches the screen.
        doExibirDados(dados);
        // Shown after the editors are filled, so the partial values sit behind the error dialog.
        fDialogos->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
    }
}

void TfrmConfiguracao::doExibirDados(const TDadosConfiguracao& aDados) {
    edtServidor->setText(aDados.Servidor);
    edtBanco->setText(aDados.Banco);
    edtUsuario->setText(aDados.Usuario);
    edtSenha->setText(aDados.Senha);
    bool isNumero = false;
    // The port is text in the data. For example, " 3306 " trims to 3306 and is shown, while "abc"
    // or "70000" leave the spin box as it is.
    const int porta = aDados.Porta.trimmed().toInt(&isNumero);
    // A value the spin cannot show keeps the current one.
    if (isNumero && porta >= edtPorta->minimum() && porta <= edtPorta->maximum()) {
        edtPorta->setValue(porta);
    }
    ckbLogSQL->setChecked(aDados.LogSQL);
    ckbGravaLogEnvioParametros->setChecked(aDados.LogCampos);
    ckbExibeDashboard->setChecked(aDados.ExibeDashboard);
    ckbExigeResponsavelTecnico->setChecked(aDados.ExigeResponsavelTecnico);
    ckbModoSincrono->setChecked(aDados.ModoSincrono);
}

TDadosConfiguracao TfrmConfiguracao::doLerTela() const {
    TDadosConfiguracao dados;
    dados.Servidor = edtServidor->text();
    dados.Banco = edtBanco->text();
    dados.Usuario = edtUsuario->text();
    dados.Senha = edtSenha->text();
    // The spin box always holds an in-range number, so the text written is always numeric.
    dados.Porta = QString::number(edtPorta->value());
    dados.LogSQL = ckbLogSQL->isChecked();
    dados.LogCampos = ckbGravaLogEnvioParametros->isChecked();
    dados.ExibeDashboard = ckbExibeDashboard->isChecked();
    dados.ExigeResponsavelTecnico = ckbExigeResponsavelTecnico->isChecked();
    dados.ModoSincrono = ckbModoSincrono->isChecked();
    return dados;
}

void TfrmConfiguracao::btnGravarClick() {
    try {
        // Saves the values on screen as they are. Nothing is loaded back afterwards.
        TServiceConfiguracao::doGravar(doLerTela());
    } catch (const std::exception& e) {
        fDialogos->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
    }
}

void TfrmConfiguracao::btnTestarConexaoClick() {
    try {
        // A false result means the connection failed. An exception is an error in the test itself
        // and gets its own dialog below.
        if (TServiceConfiguracao::doTestarConexao(doLerTela())) {
            fDialogos->doExibeDialogSuccess(QStringLiteral("AVISO"),
                                            QStringLiteral("Conectado com Banco de Dados !"));
        } else {
            fDialogos->doExibeDialogDanger(QStringLiteral("AVISO"),
                                           QStringLiteral("Não foi possível conectar !"));
        }
    } catch (const std::exception& e) {
        fDialogos->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
    }
}

void TfrmConfiguracao::btnBancoClick() {
    const QString arquivo = fEscolheArquivo(this, QStringLiteral("Caminho Banco de Dados"), edtBanco->text());
    // An empty result means the chooser was cancelled, and the current path is kept.
    if (!arquivo.isEmpty()) {
        edtBanco->setText(arquivo);
    }
}
