/*
 * Builds the issuer register screen: three tabs (Cadastro, Configurações NF-e, Servidor de E-mail)
 * whose editors are bound through Vinculo to TB_EMPRESA columns of the row being edited. GRAVAR
 * goes through TGravacaoEmissor, which passes the three combo indexes and the new-row flag to
 * TValidacaoEmissor at save time. On the first showEvent the screen records whether the row is new
 * and selects those combos from the row. The action buttons (CEP and CNPJ lookups, certificate
 * load and test, logo, e-mail test and SMTP update) use the injected TDependenciasCadastroEmissor
 * where it is set, and report progress in lblStatus and errors in the "ERRO" dialog.
 */
#include "registers/telas/FormularioEmissoresCadastro.h"

#include "core/Erro.h"
#include "core/HelperIni.h"
#include "core/HelperSystem.h"
#include "core/Implantacao.h"
#include "nfe/Certificado/DFeSSL.h"
#include "registers/CertificadoEmissor.h"
#include "registers/SegredoBanco.h"
#include "registers/ServiceCrt.h"
#include "registers/ValidacaoEmissor.h"
#include "schema/tabelas/TabelaEmpresa.h"
#include "ui/VinculoRegistro.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Used both as the radio button labels and as the values stored in TIPO_CERTIFICADO, so the stored
// value must match these strings exactly.
const QString kA1 = QStringLiteral("A1");
const QString kA3 = QStringLiteral("A3");
// Section of the settings file where btnAtualizarSmtpClick writes the SMTP parameters.
const QString kParametros = QStringLiteral("PARAMETROS");

// The issuer's save: its checks, the list indexes chosen on the screen and
// the secrets protected, through the issuer service.
class TGravacaoEmissor final : public iGravacaoCadastro {
public:
    // Both functions are kept and called only inside doGravar, so they read the screen's state at
    // the moment of the save, not at construction.
    TGravacaoEmissor(TSessaoBancoPtr aSessao, std::function<TValidacaoEmissor::TListas()> aListas,
                     std::function<bool()> aNovo)
        : fValidacao(std::move(aSessao)), fListas(std::move(aListas)), fNovo(std::move(aNovo)) {}

    bool doGravar(TRecordSet& aRegistro) override {
        // The combo indexes are passed apart from the row because those three combos are not bound
        // through Vinculo.
        return fValidacao.doGravar(aRegistro, fListas(), fNovo());
    }

private:
    TValidacaoEmissor fValidacao;
    std::function<TValidacaoEmissor::TListas()> fListas;
    std::function<bool()> fNovo;
};

QString nomeCampo(QLatin1StringView aCampo) {
    return QString(aCampo);
}

// The layout is installed on aPai and owned by it.
QGridLayout* doNovaGrade(QWidget* aPai) {
    auto* grade = new QGridLayout(aPai);
    grade->setContentsMargins(12, 10, 12, 10);
    grade->setHorizontalSpacing(14);
    grade->setVerticalSpacing(4);
    return grade;
}

// An integer editor from 0 to aMaximo with no arrow buttons. The caller places it and binds it.
QSpinBox* doInteiro(const QString& aNome, int aMaximo, QWidget* aPai) {
    auto* editor = new QSpinBox(aPai);
    editor->setObjectName(aNome);
    editor->setRange(0, aMaximo);
    editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return editor;
}

} // namespace

TfrmEmissoresCadastro::TfrmEmissoresCadastro(TRecordSet& aRegistro, std::shared_ptr<iDialogos> aDialogos,
                                             TSessaoBancoPtr aSessao,
                                             TDependenciasCadastroEmissor aDependencias, QWidget* aParent)
    : TfrmPadraoCadastro(aRegistro, std::move(aDialogos),
                         // Called by GRAVAR only, once the screen is built.
                         std::make_shared<TGravacaoEmissor>(
                             aSessao,
                             [this] {
                                 // These combos are created later in the body by
                                 // doMontarConfiguracoes, so this lambda may run only after the
                                 // constructor finishes.
                                 return TValidacaoEmissor::TListas{cmbSSLLib->currentIndex(),
                                                                   cmbSSLType->currentIndex(),
                                                                   cmbVersaoNFe->currentIndex()};
                             },
                             [this] { return fNovo; }),
                         aParent),
      fSessao(std::move(aSessao)), fDep(std::move(aDependencias)) {
    setObjectName(QStringLiteral("frmEmissoresCadastro"));
    DefinirTitulo(QStringLiteral("EMISSORES"));
    setMinimumWidth(860);

    // Created before the doMontar calls, because each of them adds its page to this tab widget.
    pgcEmissor = new QTabWidget();
    pgcEmissor->setObjectName(QStringLiteral("pgcEmissor"));
    doAdicionarWidget(pgcEmissor, 0, 0, 4);
    lblStatus = new QLabel();
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setStyleSheet(QStringLiteral("color: #2b4a6f; font-weight: bold;"));
    doAdicionarWidget(lblStatus, 1, 0, 4);

    // Order sets the order of the tabs: Cadastro, Configurações NF-e, then Servidor de E-mail.
    doMontarCadastro();
    doMontarConfiguracoes();
    doMontarEmail();
}

TfrmEmissoresCadastro::~TfrmEmissoresCadastro() = default;

QLineEdit* TfrmEmissoresCadastro::doTexto(QGridLayout* aGrade, const QString& aRotulo, const QString& aNome,
                                          const QString& aCampo, int aLinha, int aColuna, int aColunas,
                                          TCaixaTexto aCaixa) {
    // The editor is both the widget placed in the grid and the one its label points to.
    QLineEdit* editor = doNovoEditor(aNome, aCampo, aCaixa);
    doPosicionar(aRotulo, editor, editor, aLinha, aColuna, aColunas, aGrade);
    return editor;
}

void TfrmEmissoresCadastro::doMontarCadastro() {
    auto* aba = new QWidget();
    aba->setObjectName(QStringLiteral("tabCadastro"));
    QGridLayout* g = doNovaGrade(aba);

    edtRazaoSocial = doTexto(g, QStringLiteral("Razão Social"), QStringLiteral("edtRazaoSocial"),
                             nomeCampo(TB_EMPRESA::RAZAO_SOCIAL), 0, 0, 2);
    edtRazaoSocial->setMinimumWidth(360);
    edtNomeFantasia = doTexto(g, QStringLiteral("Nome Fantasia"), QStringLiteral("edtNomeFantasia"),
                              nomeCampo(TB_EMPRESA::NOME_FANTASIA), 0, 2, 2);

    // Room for a CNPJ typed with its punctuation: only the digits are counted.
    edtCnpj = doNovoEditor(QStringLiteral("edtCnpj"), nomeCampo(TB_EMPRESA::CNPJ));
    // Fits 14 digits plus the two dots, slash and dash of the usual mask.
    edtCnpj->setMaxLength(18);
    QToolButton* btnConsultaCnpj = doAdicionarTextoComBotao(QStringLiteral("CNPJ"), edtCnpj,
                                                            QStringLiteral("btnConsultaCnpj"), 1, 0, 1, g);
    btnConsultaCnpj->setToolTip(QStringLiteral("Consultar os dados da empresa pelo CNPJ"));
    // Without a CNPJ lookup the button is disabled, and its tooltip explains why.
    if (!fDep.consultarCnpj) {
        btnConsultaCnpj->setEnabled(false);
        btnConsultaCnpj->setToolTip(TextoSemConsulta);
    }
    connect(btnConsultaCnpj, &QToolButton::clicked, this, &TfrmEmissoresCadastro::btnConsultaCnpjClick);
    edtIE = doTexto(g, QStringLiteral("Inscrição Estadual"), QStringLiteral("edtIE"),
                    nomeCampo(TB_EMPRESA::IE), 1, 1);

    cmbCrt = new QComboBox();
    cmbCrt->setObjectName(QStringLiteral("cmbCrt"));
    TRecordSet crt;
    // Each CRT row becomes an item shown as "ID - DESCRICAO" that carries ID_CRT as its data.
    TServiceCrt(fSessao).doCarregaCrt(crt);
    for (crt.First(); !crt.Eof(); crt.Next()) {
        cmbCrt->addItem(
            QStringLiteral("%1 - %2").arg(crt.FieldByName(QStringLiteral("ID_CRT")).AsString(),
                                          crt.FieldByName(QStringLiteral("DESCRICAO")).AsString()),
            crt.FieldByName(QStringLiteral("ID_CRT")).AsInteger());
    }
    Vinculo().doVincular(cmbCrt, nomeCampo(TB_EMPRESA::CRT));
    doPosicionar(QStringLiteral("CRT ( Código do Regime Tributário )"), cmbCrt, cmbCrt, 1, 2, 2, g);

    edtCep = doNovoEditor(QStringLiteral("edtCep"), nomeCampo(TB_EMPRESA::CEP));
    // Only digits can be typed, at most 8, which is the length btnConsultaCepClick requires.
    edtCep->setMaxLength(8);
    edtCep->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edtCep));
    QToolButton* btnConsultaCep =
        doAdicionarTextoComBotao(QStringLiteral("CEP"), edtCep, QStringLiteral("btnConsultaCep"), 2, 0, 1, g);
    btnConsultaCep->setToolTip(QStringLiteral("Consultar o endereço pelo CEP"));
    if (!fDep.consultarCep) {
        btnConsultaCep->setEnabled(false);
        btnConsultaCep->setToolTip(TextoSemConsulta);
    }
    connect(btnConsultaCep, &QToolButton::clicked, this, &TfrmEmissoresCadastro::btnConsultaCepClick);
    edtRua =
        doTexto(g, QStringLiteral("Rua"), QStringLiteral("edtRua"), nomeCampo(TB_EMPRESA::ENDERECO), 2, 1, 2);
    doTexto(g, QStringLiteral("Número"), QStringLiteral("edtNumero"), nomeCampo(TB_EMPRESA::NUMERO), 2, 3);

    doTexto(g, QStringLiteral("Complemento"), QStringLiteral("edtComplemento"),
            nomeCampo(TB_EMPRESA::COMPLEMENTO), 3, 0);
    edtBairro = doTexto(g, QStringLiteral("Bairro"), QStringLiteral("edtBairro"),
                        nomeCampo(TB_EMPRESA::BAIRRO), 3, 1);
    edtCidade = doTexto(g, QStringLiteral("Cidade"), QStringLiteral("edtCidade"),
                        nomeCampo(TB_EMPRESA::DESC_CIDADE), 3, 2);
    edtUf = doTexto(g, QStringLiteral("UF"), QStringLiteral("edtUf"), nomeCampo(TB_EMPRESA::UF), 3, 3);
    edtUf->setMaxLength(2);

    edtCodIbge = doTexto(g, QStringLiteral("Cód. IBGE"), QStringLiteral("edtCodIbge"),
                         nomeCampo(TB_EMPRESA::CIDADE), 4, 0);
    // Limited to 7 digits.
    edtCodIbge->setMaxLength(7);
    edtCodIbge->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edtCodIbge));
    doTexto(g, QStringLiteral("Fone 1"), QStringLiteral("edtFone"), nomeCampo(TB_EMPRESA::FONE), 4, 1);
    doTexto(g, QStringLiteral("E-mail"), QStringLiteral("edtEmail"), nomeCampo(TB_EMPRESA::EMAIL), 4, 2, 2,
            TCaixaTexto::Minusculas);

    // This list is stored in the FONE2 column.
    doTexto(g, QStringLiteral("CNPJs Autorizados para Download ( separar com \",\" )"),
            QStringLiteral("edtCnpjsAutorizados"), nomeCampo(TB_EMPRESA::FONE2), 5, 0, 2);
    auto* edtAliquotaSN = new QDoubleSpinBox();
    edtAliquotaSN->setObjectName(QStringLiteral("edtAliquotaSN"));
    edtAliquotaSN->setDecimals(2);
    edtAliquotaSN->setRange(0, 100);
    edtAliquotaSN->setButtonSymbols(QAbstractSpinBox::NoButtons);
    Vinculo().doVincular(edtAliquotaSN, nomeCampo(TB_EMPRESA::ALIQUOTA_SN));
    doPosicionar(QStringLiteral("% Crédito SN"), edtAliquotaSN, edtAliquotaSN, 5, 2, 1, g);
    auto* chkEmissorPadrao = new QCheckBox(QStringLiteral("Emissor Padrão ?"));
    chkEmissorPadrao->setObjectName(QStringLiteral("chkEmissorPadrao"));
    Vinculo().doVincular(chkEmissorPadrao, nomeCampo(TB_EMPRESA::EMISSOR_PADRAO));
    // Rows 6 to 10 are empty, so the check box sits below the editors, and the stretch on row 12
    // keeps the rows above from spreading out.
    g->addWidget(chkEmissorPadrao, 11, 3);
    g->setRowStretch(12, 1);

    pgcEmissor->addTab(aba, QStringLiteral("Cadastro"));
}

void TfrmEmissoresCadastro::doMontarConfiguracoes() {
    auto* aba = new QWidget();
    aba->setObjectName(QStringLiteral("tabConfiguracoesNFe"));
    QGridLayout* g = doNovaGrade(aba);

    struct TInteiro {
        const char* Rotulo;
        const char* Nome;
        QLatin1StringView Campo;
        int Maximo;
    };
    // Places one integer editor per entry on a single grid row, in consecutive columns starting at
    // 0, and binds each one to its column.
    const auto inteiros = [this](QGridLayout* aGrade, int aLinha, std::initializer_list<TInteiro> aCampos) {
        int coluna = 0;
        for (const TInteiro& c : aCampos) {
            QSpinBox* editor = doInteiro(QString::fromLatin1(c.Nome), c.Maximo, nullptr);
            Vinculo().doVincular(editor, nomeCampo(c.Campo));
            // The label is read as UTF-8 because labels such as "Série" contain accents, while the
            // object name is plain Latin-1.
            doPosicionar(QString::fromUtf8(c.Rotulo), editor, editor, aLinha, coluna++, 1, aGrade);
        }
    };
    inteiros(g, 0,
             {{"Série", "edtSerie", TB_EMPRESA::SERIE, 999},
              {"Nº NF-e Inicial", "edtNumeroNota", TB_EMPRESA::NUMERO_NOTA, 999999999},
              {"Nº Série Inicial", "edtSerieInicial", TB_EMPRESA::SERIE_INICIAL, 999}});

    // These combos are only filled and placed, not bound. doSelecionarListas sets their index from
    // the row and TGravacaoEmissor reads it back when saving.
    const auto lista = [this, g](const QString& aRotulo, const QString& aNome, const QStringList& aItens,
                                 int aLinha, int aColuna) {
        auto* cmb = new QComboBox();
        cmb->setObjectName(aNome);
        cmb->addItems(aItens);
        doPosicionar(aRotulo, cmb, cmb, aLinha, aColuna, 1, g);
        return cmb;
    };
    cmbVersaoNFe = lista(QStringLiteral("Versão NF-e"), QStringLiteral("cmbVersaoNFe"),
                         TValidacaoEmissor::ListaVersaoNFe(), 0, 3);
    cmbSSLLib =
        lista(QStringLiteral("SSLLib"), QStringLiteral("cmbSSLLib"), TValidacaoEmissor::ListaSSLLib(), 1, 0);
    cmbSSLType = lista(QStringLiteral("SSLType"), QStringLiteral("cmbSSLType"),
                       TValidacaoEmissor::ListaSSLType(), 1, 1);

    // Certificate.
    auto* grpCertificado = new QGroupBox(QStringLiteral("Certificado Digital"));
    grpCertificado->setObjectName(QStringLiteral("grpCertificado"));
    QGridLayout* gc = doNovaGrade(grpCertificado);
    auto* tipos = new QWidget();
    auto* linhaTipos = new QHBoxLayout(tipos);
    linhaTipos->setContentsMargins(0, 0, 0, 0);
    auto* rbA1 = new QRadioButton(kA1, tipos);
    rbA1->setObjectName(QStringLiteral("rbA1"));
    auto* rbA3 = new QRadioButton(kA3, tipos);
    rbA3->setObjectName(QStringLiteral("rbA3"));
    linhaTipos->addWidget(rbA1);
    linhaTipos->addWidget(rbA3);
    // A1 stores "A1" and A3 stores "A3" in TIPO_CERTIFICADO.
    Vinculo().doVincularOpcoes({rbA1, rbA3}, {kA1, kA3}, nomeCampo(TB_EMPRESA::TIPO_CERTIFICADO));
    // The label points at rbA1, while the widget placed in the grid is the container holding both
    // radios.
    doPosicionar(QStringLiteral("Tipo"), rbA1, tipos, 0, 0, 1, gc);
    edtCertificadoNumero = doNovoEditor(QStringLiteral("edtCertificadoNumero"),
                                        nomeCampo(TB_EMPRESA::CERTIFICADO_NUMERO), TCaixaTexto::Livre);
    edtCertificadoNumero->setMinimumWidth(300);
    QToolButton* btnCarregarCertificado =
        doAdicionarTextoComBotao(QStringLiteral("Carregar Certificado"), edtCertificadoNumero,
                                 QStringLiteral("btnCarregarCertificado"), 0, 1, 1, gc);
    btnCarregarCertificado->setToolTip(QStringLiteral("Carregar Certificado"));
    edtCertificadoSenha = doTexto(gc, QStringLiteral("Senha"), QStringLiteral("edtCertificadoSenha"),
                                  nomeCampo(TB_EMPRESA::CERTIFICADO_SENHA), 0, 2, 1, TCaixaTexto::Livre);
    // Masks the typed password.
    edtCertificadoSenha->setEchoMode(QLineEdit::Password);
    auto* btnTestarCertificado = new QPushButton(QStringLiteral("TESTAR CERTIFICADO"));
    btnTestarCertificado->setObjectName(QStringLiteral("btnTestarCertificado"));
    btnTestarCertificado->setAutoDefault(false);
    gc->addWidget(btnTestarCertificado, 1, 3);
    g->addWidget(grpCertificado, 4, 0, 1, 4);

    // DANFE.
    auto* grpDanfe = new QGroupBox(QStringLiteral("DANFE"));
    grpDanfe->setObjectName(QStringLiteral("grpDanfe"));
    QGridLayout* gd = doNovaGrade(grpDanfe);
    edtLogomarca =
        doNovoEditor(QStringLiteral("edtLogomarca"), nomeCampo(TB_EMPRESA::LOGOMARCA), TCaixaTexto::Livre);
    QToolButton* btnLogomarca = doAdicionarTextoComBotao(QStringLiteral("Caminho da Logomarca"), edtLogomarca,
                                                         QStringLiteral("btnLogomarca"), 0, 0, 2, gd);
    btnLogomarca->setToolTip(QStringLiteral("Selecionar a Logomarca"));
    auto* cmbOrientacao = new QComboBox();
    cmbOrientacao->setObjectName(QStringLiteral("cmbOrientacao"));
    // Each item's data ("R" or "P") is the value bound to DANFE_ORIENTACAO.
    cmbOrientacao->addItem(QStringLiteral("Retrato"), QStringLiteral("R"));
    cmbOrientacao->addItem(QStringLiteral("Paisagem"), QStringLiteral("P"));
    Vinculo().doVincular(cmbOrientacao, nomeCampo(TB_EMPRESA::DANFE_ORIENTACAO));
    doPosicionar(QStringLiteral("Orientação"), cmbOrientacao, cmbOrientacao, 0, 2, 1, gd);
    auto* chkFormaPagamento = new QCheckBox(QStringLiteral("Exibe forma de pagamento no rodapé"));
    chkFormaPagamento->setObjectName(QStringLiteral("chkExibeFormaPagamentoRodape"));
    Vinculo().doVincular(chkFormaPagamento, nomeCampo(TB_EMPRESA::EXIBE_FORMA_PAGAMENTO_RODAPE));
    gd->addWidget(chkFormaPagamento, 1, 3);
    g->addWidget(grpDanfe, 5, 0, 1, 4);

    // Web services.
    auto* grpWebService = new QGroupBox(QStringLiteral("Web Service"));
    grpWebService->setObjectName(QStringLiteral("grpWebService"));
    QGridLayout* gw = doNovaGrade(grpWebService);
    inteiros(
        gw, 0,
        {{"TimeOut Envio", "edtTimeout", TB_EMPRESA::TIMEOUT, 3600000},
         {"Tempo 1º Consulta", "edtAguardaRetorno", TB_EMPRESA::AGUARDA_RETORNO, 3600000},
         {"Nº de Tentativas", "edtNumeroTentativas", TB_EMPRESA::NUMERO_TENTATIVAS, 1000},
         {"Interv. entre Tentativas", "edtIntervaloTentativas", TB_EMPRESA::INTERVALO_TENTATIVAS, 3600000}});
    auto* cmbAmbiente = new QComboBox();
    cmbAmbiente->setObjectName(QStringLiteral("cmbAmbiente"));
    // The bound values are "H" for Homologação and "P" for Produção.
    cmbAmbiente->addItem(QStringLiteral("Homologação"), QStringLiteral("H"));
    cmbAmbiente->addItem(QStringLiteral("Produção"), QStringLiteral("P"));
    Vinculo().doVincular(cmbAmbiente, nomeCampo(TB_EMPRESA::WS_TIPO_AMBIENTE));
    doPosicionar(QStringLiteral("Ambiente"), cmbAmbiente, cmbAmbiente, 0, 4, 1, gw);
    g->addWidget(grpWebService, 6, 0, 1, 4);
    g->setRowStretch(7, 1);

    // The slots are connected after the whole tab is built, once every button exists.
    connect(btnCarregarCertificado, &QToolButton::clicked, this,
            &TfrmEmissoresCadastro::btnCarregarCertificadoClick);
    connect(btnTestarCertificado, &QPushButton::clicked, this,
            &TfrmEmissoresCadastro::btnTestarCertificadoClick);
    connect(btnLogomarca, &QToolButton::clicked, this, &TfrmEmissoresCadastro::btnLogomarcaClick);

    pgcEmissor->addTab(aba, QStringLiteral("Configurações NF-e"));
}

void TfrmEmissoresCadastro::doMontarEmail() {
    auto* aba = new QWidget();
    aba->setObjectName(QStringLiteral("tabServidorEmail"));
    QGridLayout* g = doNovaGrade(aba);

    edtSmtpServidor = doTexto(g, QStringLiteral("Servidor SMTP"), QStringLiteral("edtSmtpServidor"),
                              nomeCampo(TB_EMPRESA::SMTP_SERVIDOR), 0, 0, 2, TCaixaTexto::Minusculas);
    edtSmtpPorta = doTexto(g, QStringLiteral("Porta"), QStringLiteral("edtSmtpPorta"),
                           nomeCampo(TB_EMPRESA::SMTP_PORTA), 0, 2, 1, TCaixaTexto::Livre);
    edtSmtpUsuario = doTexto(g, QStringLiteral("Usuário"), QStringLiteral("edtSmtpUsuario"),
                             nomeCampo(TB_EMPRESA::SMTP_USUARIO), 1, 0, 2, TCaixaTexto::Minusculas);
    edtSmtpSenha = doTexto(g, QStringLiteral("Senha"), QStringLiteral("edtSmtpSenha"),
                           nomeCampo(TB_EMPRESA::SMTP_SENHA), 1, 2, 1, TCaixaTexto::Livre);
    edtSmtpSenha->setEchoMode(QLineEdit::Password);

    TVinculoRegistro::TOpcoes verdadeiroFalso;
    // These boxes store "T" and "F" instead of the default checked and unchecked values, matching
    // the values btnAtualizarSmtpClick writes to the settings file.
    verdadeiroFalso.ValorMarcado = QStringLiteral("T");
    verdadeiroFalso.ValorDesmarcado = QStringLiteral("F");
    chkSmtpSSL = new QCheckBox(QStringLiteral("Requer autenticação SSL"));
    chkSmtpSSL->setObjectName(QStringLiteral("chkSmtpSSL"));
    Vinculo().doVincular(chkSmtpSSL, nomeCampo(TB_EMPRESA::SMTP_SSL), verdadeiroFalso);
    chkSmtpTLS = new QCheckBox(QStringLiteral("Requer autenticação TLS"));
    chkSmtpTLS->setObjectName(QStringLiteral("chkSmtpTLS"));
    Vinculo().doVincular(chkSmtpTLS, nomeCampo(TB_EMPRESA::SMTP_TLS), verdadeiroFalso);
    // Grid rows are placed by number, not by insertion order, so these check boxes appear below
    // the row 3 editor even though they are added first.
    g->addWidget(chkSmtpSSL, 5, 0);
    g->addWidget(chkSmtpTLS, 5, 1);

    doTexto(g, QStringLiteral("E-mail da Contador"), QStringLiteral("edtEmailContador"),
            nomeCampo(TB_EMPRESA::EMAIL_CONTADOR), 3, 0, 2, TCaixaTexto::Minusculas);
    auto* chkEmailAutomatico =
        new QCheckBox(QStringLiteral("Enviar nota para o cliente automaticamente após autorização"));
    chkEmailAutomatico->setObjectName(QStringLiteral("chkEmailAutomatico"));
    Vinculo().doVincular(chkEmailAutomatico, nomeCampo(TB_EMPRESA::EMAIL_AUTOMATICO));
    g->addWidget(chkEmailAutomatico, 8, 0, 1, 3);

    auto* grpTeste = new QGroupBox(QStringLiteral("Teste do Servidor"));
    grpTeste->setObjectName(QStringLiteral("grpTesteEmail"));
    QGridLayout* gt = doNovaGrade(grpTeste);
    // Not bound to any column: the test address is used only by btnTestarEmailClick and is not
    // saved.
    edtEmailTeste = new QLineEdit();
    edtEmailTeste->setObjectName(QStringLiteral("edtEmailTeste"));
    edtEmailTeste->setValidator(new TValidadorCaixa(TCaixaTexto::Minusculas, edtEmailTeste));
    doPosicionar(QStringLiteral("E-mail de teste"), edtEmailTeste, edtEmailTeste, 0, 0, 2, gt);
    auto* btnTestarEmail = new QPushButton(QStringLiteral("TESTAR SERVIDOR DE E-MAIL"));
    btnTestarEmail->setObjectName(QStringLiteral("btnTestarEmail"));
    btnTestarEmail->setAutoDefault(false);
    gt->addWidget(btnTestarEmail, 1, 2);
    btnAtualizarSmtp = new QPushButton(QStringLiteral("Atualizar Configurações de SMTP"));
    btnAtualizarSmtp->setObjectName(QStringLiteral("btnAtualizarSmtp"));
    btnAtualizarSmtp->setAutoDefault(false);
    // Without an SMTP provider the button is disabled, and its tooltip gives the reason.
    if (!fDep.consultarSmtp) {
        btnAtualizarSmtp->setEnabled(false);
        btnAtualizarSmtp->setToolTip(TextoSmtpSemProvedor);
    }
    gt->addWidget(btnAtualizarSmtp, 1, 3);
    g->addWidget(grpTeste, 9, 0, 2, 3);
    g->setRowStretch(11, 1);

    connect(btnTestarEmail, &QPushButton::clicked, this, &TfrmEmissoresCadastro::btnTestarEmailClick);
    connect(btnAtualizarSmtp, &QPushButton::clicked, this, &TfrmEmissoresCadastro::btnAtualizarSmtpClick);

    pgcEmissor->addTab(aba, QStringLiteral("Servidor de E-mail"));
}

void TfrmEmissoresCadastro::showEvent(QShowEvent* aEvento) {
    // Runs only on the first show, so hiding and showing the screen again does not reset the tab
    // or the combos.
    if (!fAberto) {
        fAberto = true;
        // The consult screen appends or edits the row before showing the screen.
        fNovo = Registro().Estado() == TEstadoRecordSet::Insercao;
        pgcEmissor->setCurrentIndex(0);
        doSelecionarListas();
    }
    TfrmPadraoCadastro::showEvent(aEvento);
}

void TfrmEmissoresCadastro::doSelecionarListas() {
    // A row exists when the set has data or is being inserted or edited. With no row, every combo
    // stays on its first item.
    const bool haLinha = !Registro().IsEmpty() || Registro().Estado() != TEstadoRecordSet::Navegacao;
    const auto selecionar = [this, haLinha](QComboBox* aLista, QLatin1StringView aCampo) {
        aLista->setCurrentIndex(0);
        if (!haLinha) {
            return;
        }
        const TCampo& campo = Registro().FieldByName(QString(aCampo));
        const qlonglong indice = campo.AsInteger();
        // A null value or an index outside the list keeps item 0. For example, a stored 5 in a
        // three-item list selects item 0.
        if (!campo.IsNulo() && indice >= 0 && indice < aLista->count()) {
            aLista->setCurrentIndex(static_cast<int>(indice));
        }
    };
    selecionar(cmbSSLLib, TB_EMPRESA::SSLLIB);
    selecionar(cmbSSLType, TB_EMPRESA::SSLTYPE);
    selecionar(cmbVersaoNFe, TB_EMPRESA::VERSAO_NFE);
}

void TfrmEmissoresCadastro::doStatus(const QString& aTexto) {
    lblStatus->setText(aTexto);
    // Repaints at once so the text shows before the blocking lookup that follows.
    lblStatus->repaint();
}

void TfrmEmissoresCadastro::doErro(const std::exception& aErro) {
    Dialogos()->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(aErro));
}

TDFeSSL& TfrmEmissoresCadastro::SSL() {
    // Created on first use and then reused for every later load and test of a certificate.
    if (!fSSL) {
        fSSL = std::make_unique<TDFeSSL>();
    }
    return *fSSL;
}

void TfrmEmissoresCadastro::doRegistroGravado() {
    // Calls the injected callback, if one was set, after the row has been saved.
    if (fDep.gravado) {
        fDep.gravado();
    }
}

void TfrmEmissoresCadastro::btnCarregarCertificadoClick() {
    try {
        // The helpers below write to the row's fields, so a row that is only being browsed is put
        // in edit first.
        if (Registro().Estado() == TEstadoRecordSet::Navegacao && !Registro().IsEmpty()) {
            Registro().Edit();
        }
        const QString tipo = Registro().FieldByName(nomeCampo(TB_EMPRESA::TIPO_CERTIFICADO)).AsString();
        if (tipo == kA1) {
            const QString arquivo =
                fDep.escolherArquivo
                    ? fDep.escolherArquivo(this, QStringLiteral("Selecione o Certificado"),
                                           QStringLiteral("Arquivos PFX (*.pfx);;Todos os Arquivos (*.*)"))
                    : QFileDialog::getOpenFileName(
                          this, QStringLiteral("Selecione o Certificado"), QString(),
                          QStringLiteral("Arquivos PFX (*.pfx);;Todos os Arquivos (*.*)"));
            if (arquivo.isEmpty()) {
                // A cancelled dialog leaves the row unchanged.
                return;
            }
            TCertificadoEmissor::doCarregarArquivoA1(Registro(), arquivo, SSL(), TSegredoBanco(*fSessao));
        } else if (tipo == kA3) {
            TfrmCertificadoDigital lista({Dialogos(), fDep.listarCertificados, fDep.hoje}, this);
            // A cancelled dialog, or one closed without a serial number, changes nothing.
            if (lista.exec() != QDialog::Accepted || lista.NumeroSerieEscolhido().isEmpty()) {
                return;
            }
            TCertificadoEmissor::doEscolherA3(Registro(), lista.NumeroSerieEscolhido());
        } else {
            // Any type other than A1 or A3 is passed to doVerificarTipo, and an exception it
            // raises reaches the catch below.
            TCertificadoEmissor::doVerificarTipo(tipo);
        }
        // Reloads the bound editors from the row so they show the fields the helper just wrote.
        Vinculo().doCarregar();
    } catch (const std::exception& e) {
        doErro(e);
    }
}

void TfrmEmissoresCadastro::btnTestarCertificadoClick() {
    try {
        const QString tipo = Registro().FieldByName(nomeCampo(TB_EMPRESA::TIPO_CERTIFICADO)).AsString();
        const QByteArray pfx = Registro().FieldByName(nomeCampo(TB_EMPRESA::CERTIFICADO)).AsBytes();
        // Number and password come from the editors, so unsaved edits are tested. The file bytes
        // come from the row's CERTIFICADO column.
        const QString texto = TCertificadoEmissor::doTestarCertificado(
            SSL(), tipo, edtCertificadoNumero->text(), edtCertificadoSenha->text(), pfx);
        Dialogos()->doExibeDialogSuccess(QStringLiteral("INFORMAÇÕES DO CERTIFICADO"), texto);
    } catch (const std::exception& e) {
        doErro(e);
    }
}

void TfrmEmissoresCadastro::btnLogomarcaClick() {
    const QString titulo = QStringLiteral("Selecione a Logomarca");
    const QString filtro =
        QStringLiteral("Imagens (*.png *.jpg *.jpeg *.bmp *.gif);;Todos os Arquivos (*.*)");
    const QString arquivo = fDep.escolherArquivo
                                ? fDep.escolherArquivo(this, titulo, filtro)
                                : QFileDialog::getOpenFileName(this, titulo, QString(), filtro);
    if (!arquivo.isEmpty()) {
        // Only the editor text is changed, and a cancelled dialog keeps the previous path.
        edtLogomarca->setText(arquivo);
    }
}

void TfrmEmissoresCadastro::btnTestarEmailClick() {
    try {
        TEmailTeste::TDados dados;
        // Every value comes from the editors, so the server can be tested before the row is saved.
        dados.Servidor = edtSmtpServidor->text();
        dados.Porta = edtSmtpPorta->text();
        dados.Usuario = edtSmtpUsuario->text();
        dados.Senha = edtSmtpSenha->text();
        dados.SSL = chkSmtpSSL->isChecked();
        dados.TLS = chkSmtpTLS->isChecked();
        dados.EmailTeste = edtEmailTeste->text();
        TEmailTeste::doEnviar(
            dados, [this](const QString& aTexto) { doStatus(aTexto); }, fDep.internet, fDep.enviador);
        Dialogos()->doExibeDialogSuccess(TEmailTeste::TituloSucesso, TEmailTeste::MensagemSucesso);
    } catch (const std::exception& e) {
        doErro(e);
    }
}

bool TfrmEmissoresCadastro::IsPossuiInternet() const {
    // Uses the injected probe when set, otherwise the program's check against the deployment's
    // test address.
    return fDep.internet ? fDep.internet()
                         : THelperSystem::IsPossuiInternet(TImplantacao::EnderecoTesteInternet());
}

void TfrmEmissoresCadastro::btnConsultaCepClick() {
    if (!fDep.consultarCep) {
        return;
    }
    try {
        QString cep = edtCep->text();
        // Keeps only the digits, so "01310-100" becomes "01310100" and passes the length check.
        cep.removeIf([](QChar c) { return !c.isDigit(); });
        if (cep.size() != 8) {
            throw EKardoException(QStringLiteral("CEP deve possuir 8 dígitos !"));
        }
        if (!IsPossuiInternet()) {
            throw EKardoException(QStringLiteral("Não existe conexão com a Internet !"));
        }
        doStatus(QStringLiteral("Consultando CEP ..."));
        const TEnderecoCep endereco = fDep.consultarCep(cep);
        // When EnderecoOK is false the editors are left as they were. Number and complement are
        // never touched.
        if (endereco.EnderecoOK) {
            edtRua->setText(endereco.Logradouro.toUpper());
            edtBairro->setText(endereco.Bairro.toUpper());
            edtCidade->setText(endereco.Municipio.toUpper());
            edtCodIbge->setText(endereco.CodigoIBGE);
            edtUf->setText(endereco.UF.toUpper());
        }
        // Cleared on both the success path and the error path, so the status line does not stay
        // stale.
        doStatus({});
    } catch (const std::exception& e) {
        doStatus({});
        doErro(e);
    }
}

void TfrmEmissoresCadastro::btnConsultaCnpjClick() {
    if (!fDep.consultarCnpj) {
        return;
    }
    try {
        doStatus(QStringLiteral("Consultando dados ..."));
        // The CNPJ is passed as typed, with any punctuation it contains.
        const TConfigEmpresa empresa = fDep.consultarCnpj(edtCnpj->text());
        doStatus(QStringLiteral("Lendo dados ..."));
        edtRazaoSocial->setText(empresa.FRazaoSocial.toUpper());
        edtNomeFantasia->setText(empresa.FNomeFantasia.toUpper());
        edtIE->setText(empresa.FInscricaoEstadual);
        edtRua->setText(empresa.FRua.toUpper());
        edtBairro->setText(empresa.FBairro.toUpper());
        // The CEP is cleaned through doLimparString before being placed in the CEP editor, which
        // accepts at most 8 digits.
        edtCep->setText(THelperSystem::doLimparString(empresa.FCEP));
        edtCidade->setText(empresa.FCidade.toUpper());
        edtCodIbge->setText(empresa.FIBGE);
        edtUf->setText(empresa.FUF.toUpper());
        doStatus({});
    } catch (const std::exception& e) {
        doStatus({});
        doErro(e);
    }
}

void TfrmEmissoresCadastro::btnAtualizarSmtpClick() {
    if (!fDep.consultarSmtp) {
        return;
    }
    try {
        doStatus(QStringLiteral("Consultando dados ..."));
        const TConfigSmtp smtp = fDep.consultarSmtp();
        doStatus(QStringLiteral("Lendo dados ..."));
        // Any authentication value other than "SSL" or "TLS" clears both check boxes.
        const bool ssl = smtp.FAutenticacao == QLatin1String("SSL");
        const bool tls = smtp.FAutenticacao == QLatin1String("TLS");
        // The editors are filled first, so the host and user written to the settings file below
        // are the lowercased values read back from them.
        edtSmtpServidor->setText(smtp.FServidor.toLower());
        edtSmtpUsuario->setText(smtp.FUsuario.toLower());
        edtSmtpSenha->setText(smtp.FSenha);
        edtSmtpPorta->setText(smtp.FPorta);
        chkSmtpSSL->setChecked(ssl);
        chkSmtpTLS->setChecked(tls);
        const QString verdadeiro = QStringLiteral("T");
        const QString falso = QStringLiteral("F");
        // Written to the local settings file, outside the issuer's row: only the editors feed the
        // row.
        THelperIni::doGravaString(kParametros, QStringLiteral("SMTP_HOST"), edtSmtpServidor->text());
        THelperIni::doGravaString(kParametros, QStringLiteral("SMTP_PORTA"), smtp.FPorta);
        THelperIni::doGravaString(kParametros, QStringLiteral("SMTP_USUARIO"), edtSmtpUsuario->text());
        // Written protected by the settings helper.
        THelperIni::doGravaString(kParametros, QStringLiteral("SMTP_KEY"), smtp.FSenha);
        THelperIni::doGravaString(kParametros, QStringLiteral("SMTP_TLS"), tls ? verdadeiro : falso);
        THelperIni::doGravaString(kParametros, QStringLiteral("SMTP_SSL"), ssl ? verdadeiro : falso);
        doStatus({});
    } catch (const std::exception& e) {
        doStatus({});
        doErro(e);
    }
}
