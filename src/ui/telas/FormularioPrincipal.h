#pragma once

#include "ui/Dialogos.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class TdmDados;
class TRecordSet;

// Text and look of the certificate warning in the top bar.
struct TAvisoCertificado {
    QString texto;
    bool negrito = false;
    QColor cor;
};

// The four dashboard counts of one issuer. An empty function reads 0 (its
// service is not part of this build yet).
struct TContadoresDashboard {
    std::function<int(int aIdEmpresa)> autorizadas;
    std::function<int(int aIdEmpresa)> canceladas;
    std::function<int(int aIdEmpresa)> emDigitacao;
    std::function<int(int aIdEmpresa)> inutilizacoes;
};

// What the main window needs from the rest of the program.
struct TDependenciasPrincipal {
    std::shared_ptr<iDialogos> dialogos;
    TdmDados* dados = nullptr;
    bool possuiAtualizacao = false;
    QString versao;
    std::function<QDateTime()> agora;            // empty: the computer's clock
    std::function<bool()> dataInternetDiferente; // may raise; empty: not checked
    std::function<bool()> exibeDashboard;        // empty: [PARAMETROS] EXIBE_DASHBOARD
    TContadoresDashboard contadores;
    // Expiry date of the current issuer's A1 certificate (the issuer list is
    // positioned on it); may raise. Empty: the certificate engine is not part
    // of this build and the warning stays hidden.
    std::function<QDate(TRecordSet& aEmissor)> vencimentoCertificadoA1;
    // Opens the settings form modally (tests replace it).
    std::function<void(QWidget* aPai)> abrirConfiguracao;
};

// The program's main window: top bar, side menu, tabbed content with the
// dashboard, and the registry of the forms embedded in the tabs.
class TfrmPrincipal : public QMainWindow {
    Q_OBJECT
public:
    // How a menu entry ends after opening its form.
    enum class TFinalizacao { Nenhuma, Destacar, OcultarSubMenu, OcultarSubMenuEDestacar };

    // Creates one embedded form (a widget whose objectName is its component name).
    using TFabricaFormulario = std::function<QWidget*(TfrmPrincipal& aPrincipal)>;

    explicit TfrmPrincipal(TDependenciasPrincipal aDependencias, QWidget* aParent = nullptr);
    ~TfrmPrincipal() override;

    // Makes a menu entry open an embedded form. Entries without a form stay
    // disabled, their hint saying the screen is not available in this build.
    void doRegistrarFormulario(const QString& aBotao, TFabricaFormulario aFabrica);
    // An entry that shows a modal window instead of its embedded form (the
    // factory shows it and returns nothing); the dashboard is read again after.
    void doRegistrarJanelaModal(const QString& aBotao, TFabricaFormulario aFabrica);

    // Tag (tab index) of the open embedded form with that component name; -1 when none.
    int doFormularioEmMemoria(const QString& aForm) const;
    void doAddFormualario(QWidget* aForm);
    // Closes the embedded form with that component name and its tab.
    void doRemoveFormulario(const QString& aForm);
    void doAjustaIndiceLista();
    void doAjustaCoresMenu(const QString& aBotaoMenu);
    void doAjustaDashboard();
    void doAjustaDataHora();
    void doAjustaFiltrosTelas();
    void doAlertaValidadeCertificado();

    // Selects an issuer as a click on the issuer list would (0 = none).
    void doSelecionarEmissor(int aIdEmpresa);
    // Refills the issuer list from TdmDados::cdsEmissores.
    void doAtualizarListaEmissores();
    // After the issuer screens saved, inactivated or deleted an issuer (TdmDados::cdsEmissores
    // already read again): refills the list; a current issuer that is gone gives way to the
    // default one (or none); dashboard, open lists and certificate warning follow.
    void doEmissoresAlterados();

    // The warning for a certificate expiring on aVencimento, seen on aHoje.
    static TAvisoCertificado doAvisoValidadeCertificado(const QDate& aVencimento, const QDate& aHoje);

    // Open embedded forms, in opening order.
    const std::vector<QPointer<QWidget>>& ListaFormularios() const { return fListaFormularios; }
    bool IsMenuExpandido() const { return fMenuExpandido; }

    static constexpr int LarguraMenuRecolhido = 65;
    static constexpr int LarguraMenuExpandido = 258;
    static inline const QColor CorAviso{230, 230, 0};

protected:
    void showEvent(QShowEvent* aEvento) override;
    void closeEvent(QCloseEvent* aEvento) override;
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;

private:
    struct TEntradaMenu {
        QString botao;      // button name
        QString legenda;    // caption
        QString dica;       // hint
        QString formulario; // component name of the embedded form ("" for other actions)
        QString aba;        // tab caption
        bool exigeEmissor = false;
        TFinalizacao finalizacao = TFinalizacao::Nenhuma;
        bool subMenu = false;
        TFabricaFormulario fabrica;
        bool modal = false; // the factory shows a modal window
        QPushButton* widget = nullptr;
    };

    void doMontarTela();
    void doMontarTopo(QWidget* aPai, QVBoxLayout* aLayout);
    void doMontarMenu(QWidget* aPai);
    void doMontarConteudo(QWidget* aPai);
    void doMontarSubMenu(QWidget* aPai);
    void doConectarSinais();
    void FormShow();
    void doVerificarDataComputador();
    void doAtualizarEstadoEntrada(TEntradaMenu& aEntrada);
    void doAbrirEntrada(TEntradaMenu& aEntrada);
    void doAbrirFormulario(TEntradaMenu& aEntrada);
    void doAlternarMenu();
    void doOcultarSubMenu();
    void doAjustaVersao();
    // The first step shown on the empty "Principal" tab while no issuer is chosen.
    void doAjustaPrimeirosPassos();
    // ID_EMPRESA of the first issuer marked EMISSOR_PADRAO; 0 when none.
    int doIdEmissorPadrao() const;
    // Whether the issuer list holds that issuer.
    bool IsEmissorNaLista(int aIdEmpresa) const;
    QDateTime doAgora() const;
    TEntradaMenu* doEntrada(const QString& aBotao);

    TDependenciasPrincipal fDep;
    std::vector<QPointer<QWidget>> fListaFormularios;
    bool fMenuExpandido = false;
    bool fMostrado = false;
    std::vector<std::unique_ptr<TEntradaMenu>> fEntradas;

    QWidget* pnlTopo = nullptr;
    QLabel* imgFechar = nullptr;
    QLabel* imgMinimizar = nullptr;
    QLabel* lblData = nullptr;
    QLabel* lblHora = nullptr;
    QToolButton* img = nullptr;
    QLabel* lblEmpresaEmissora = nullptr;
    QLabel* lblCertificado = nullptr;
    QComboBox* cmbEmpresaEmissora = nullptr;
    QLabel* lblVersao = nullptr;
    QFrame* pnlMenu = nullptr;
    QWidget* pnlConteudo = nullptr;
    QTabWidget* pgcContainer = nullptr;
    QWidget* pnlDashboard = nullptr;
    QFrame* pnlPrimeirosPassos = nullptr;
    QLabel* lblPrimeirosPassosTitulo = nullptr;
    QLabel* lblPrimeirosPassos = nullptr;
    QPushButton* btnPrimeirosPassos = nullptr;
    QLabel* lblNfeAutorizada = nullptr;
    QLabel* lblNfeCancelada = nullptr;
    QLabel* lblNfeEmDigitacao = nullptr;
    QLabel* lblInutilizacao = nullptr;
    QFrame* pnlSubMenuAuxiliares = nullptr;
    QLabel* imgClose = nullptr;
    QTimer* tmr1Minuto = nullptr;
};
