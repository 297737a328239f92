#include "app/Inicializacao.h"

#include "core/ChaveInstalacao.h"
#include "core/ContextoAplicacao.h"
#include "core/Erro.h"
#include "core/HelperLog.h"
#include "core/HelperSystem.h"
#include "core/Implantacao.h"
#include "data/DataModuleDados.h"
#include "data/RecordSet.h"
#include "data/ServiceConfiguracao.h"
#include "invoices/ServiceNfe.h"
#include "invoices/telas/FormularioNfeCadastro.h"
#include "processing/DataModuleNFe.h"
#include "registers/CertificadoEmissor.h"
#include "registers/ConsultasCadastro.h"
#include "registers/SegredoBanco.h"
#include "registers/ServiceIbpt.h"
#include "registers/telas/FormularioCfopConsulta.h"
#include "registers/telas/FormularioClientesConsulta.h"
#include "registers/telas/FormularioEmissoresConsulta.h"
#include "registers/telas/FormularioIbptConsulta.h"
#include "registers/telas/FormularioMensagemRodapeConsulta.h"
#include "registers/telas/FormularioNaturezaOperacaoConsulta.h"
#include "registers/telas/FormularioProdutoConsulta.h"
#include "registers/telas/FormularioTransportadoraConsulta.h"
#include "registers/telas/FormularioUnidadeMedidaConsulta.h"
#include "schema/DataModulePrincipal.h"
#include "schema/ServiceCriacaoBanco.h"
#include "ui/DialogWindowsAlert.h"
#include "ui/SistemaFormularioAguarde.h"
#include "ui/TraducaoQt.h"
#include "ui/telas/FormularioSenhaBanco.h"
#include "ui/telas/FormularioSplash.h"

#include <QDir>
#include <QFile>

TInicializacao::TInicializacao(TOpcoes aOpcoes) : fOpcoes(std::move(aOpcoes)) {
    if (!fOpcoes.dialogos) {
        fOpcoes.dialogos = TDialogosWindowsAlert::New();
    }
    if (fOpcoes.pastaExecutavel.isEmpty()) {
        fOpcoes.pastaExecutavel = TContextoAplicacao::PastaExecutavel();
    }
}

TInicializacao::~TInicializacao() = default;

std::unique_ptr<TfrmPrincipal> TInicializacao::Executar() {
    // Qt's own buttons and dialogs in Portuguese from the first dialog on.
    TTraducaoQt::doInstalar();
    if (!doVerificarArquivoConfiguracao()) {
        return nullptr;
    }
    // The program's one database session, handed to every data module and service.
    try {
        sessao = doAbrirSessao();
        if (!sessao) {
            return nullptr;
        }
    } catch (const std::exception& e) {
        fOpcoes.dialogos->doExibeDialogDanger(QStringLiteral("ERRO AO INICIAR"), doMensagemDe(e));
        return nullptr;
    }
    dmDados = std::make_shared<TdmDados>(sessao);

    dm = std::make_unique<Tdm>(sessao);
    try {
        dm->doExecutaAtualizacoes();
    } catch (const std::exception& e) {
        fOpcoes.dialogos->doExibeDialogDanger(Tdm::TituloErroAtualizacao, doMensagemDe(e));
    }
    dm->FIsPossuiAtualizacao = false;
    dmNFe = std::make_unique<TdmNFe>();

    TdmDados* dados = dmDados.get();
    TPassosSplash passos;
    passos.carregarEmissores = [dados] { dados->doCarregaEmissores(); };
    passos.localizarEmissorPadrao = [dados] {
        TRecordSet& cds = dados->cdsEmissores;
        if (!cds.FindField(QStringLiteral("EMISSOR_PADRAO"))) {
            return;
        }
        for (int linha = 1; linha <= cds.RecordCount(); ++linha) {
            cds.MoverPara(linha);
            if (cds.FieldByName(QStringLiteral("EMISSOR_PADRAO")).AsInteger() == 1) {
                dados->DefinirIdEmpresaEmissora(
                    static_cast<int>(cds.FieldByName(QStringLiteral("ID_EMPRESA")).AsInteger()));
                return;
            }
        }
    };
    const QString pasta = fOpcoes.pastaExecutavel;
    passos.existeArquivoIni = [pasta] {
        return QFile::exists(QDir(pasta).filePath(QStringLiteral("String_Conexao.ini")));
    };
    // The item calculation reads the IBPT table from memory.
    passos.carregarIbpt = [dados] {
        TRecordSet linhas;
        TServiceIbpt(dados->Sessao()).doConsultar({}, linhas);
        dados->cdsIBPT.doCarregar(linhas);
    };
    // The online update check joins with its own service.
    passos.esperar = fOpcoes.esperar;

    // The shared dialog and wait band exist before the splash runs.
    TfrmWindowsAlert::Atual();
    TfrmAguarde::Instancia();

    bool finalizar = false;
    {
        TfrmSplash splash(passos);
        if (fOpcoes.exibirSplash) {
            splash.show();
            splash.repaint();
        }
        splash.FormActivate();
        finalizar = splash.IsFinalizar();
        dm->FIsPossuiAtualizacao = splash.IsPossuiAtualizacao();
        if (!finalizar) {
            if (fOpcoes.esperar) {
                fOpcoes.esperar(400);
            } else {
                TfrmSplash::doEsperar(400);
            }
        }
        splash.hide();
    }
    if (finalizar) {
        return nullptr;
    }

    TDependenciasPrincipal dep;
    dep.dialogos = fOpcoes.dialogos;
    dep.dados = dados;
    dep.possuiAtualizacao = dm->FIsPossuiAtualizacao;
    try {
        dep.versao = THelperSystem::doGetBuildInfo();
    } catch (const std::exception&) {
        dep.versao = QStringLiteral(KARDO_VERSAO);
    }
    if (fOpcoes.verificarDataInternet && IsServicoDataConfigurado()) {
        dep.dataInternetDiferente = [] { return THelperSystem::doDataInternetDiferente(); };
    }
    // The invoice services count for the current issuer, which is the one the window passes.
    dep.contadores.autorizadas = [dados](int) { return TServiceNfe(*dados).doQtdeNfeAutorizada(); };
    dep.contadores.canceladas = [dados](int) { return TServiceNfe(*dados).doQtdeNfeCancelada(); };
    dep.contadores.emDigitacao = [dados](int) { return TServiceNfe(*dados).doQtdeNfeEmDigitacao(); };
    dep.vencimentoCertificadoA1 = [segredos = TSegredoBanco(*sessao)](TRecordSet& aEmissor) {
        return TCertificadoEmissor::doDataValidade(aEmissor, segredos);
    };
    auto principal = std::make_unique<TfrmPrincipal>(std::move(dep));
    doRegistrarTelas(*principal);
    return principal;
}

bool TInicializacao::doVerificarArquivoConfiguracao() {
    const QString pasta = QDir::toNativeSeparators(fOpcoes.pastaExecutavel);
    const QString arquivo = QDir(fOpcoes.pastaExecutavel).filePath(TServiceCriacaoBanco::NomeArquivoIni);
    if (QFile::exists(arquivo)) {
        return true;
    }
    THelperLog::doGravaLogInicializacao(
        QStringLiteral("%1 não encontrado em %2.").arg(TServiceCriacaoBanco::NomeArquivoIni, pasta));
    const QString banco =
        QDir::toNativeSeparators(TServiceCriacaoBanco::doArquivoBancoEmbarcado(fOpcoes.pastaExecutavel));
    const TRespostaDialogo resposta = fOpcoes.dialogos->doExibeConfirmationWarning(
        QStringLiteral("CONFIGURAÇÃO DO BANCO DE DADOS NÃO ENCONTRADA"),
        QStringLiteral("Falta o arquivo %1 na pasta do programa (%2). É ele que diz onde fica o banco "
                       "de dados.\n"
                       "Deseja criar agora um banco de dados novo, neste computador (Firebird embarcado, "
                       "em %3)?\n"
                       "Responda NÃO para sair sem mudar nada. Para usar um banco que já existe, crie o "
                       "arquivo com \"kardo-admin criar-ini\" e ajuste nele o banco, o servidor, o usuário "
                       "e a senha.")
            .arg(TServiceCriacaoBanco::NomeArquivoIni, pasta, banco));
    if (resposta != TRespostaDialogo::Sim) {
        return false;
    }
    QString ini;
    try {
        TfrmAguarde::AguardeProcessamento(QStringLiteral("Criando o banco de dados ..."));
        ini = TServiceCriacaoBanco::doCriarIni(fOpcoes.pastaExecutavel);
        TServiceCriacaoBanco::doCriarBanco(ini);
        TfrmAguarde::Fechar();
    } catch (const std::exception& e) {
        TfrmAguarde::Fechar();
        // The database removed what it had made; the settings of a database that is not there go too.
        if (!ini.isEmpty()) {
            QFile::remove(ini);
        }
        fOpcoes.dialogos->doExibeDialogDanger(QStringLiteral("ERRO AO CRIAR O BANCO DE DADOS"),
                                              doMensagemDe(e));
        return false;
    }
    THelperLog::doGravaLogInicializacao(QStringLiteral("Banco de dados novo criado em %1.").arg(banco));
    return true;
}

bool TInicializacao::IsServicoDataConfigurado() {
    QString endereco;
    try {
        endereco = TImplantacao::UrlWebServiceProvedor().trimmed();
    } catch (const std::exception&) {
        // An unreadable Implantacao.ini is the check's own failure to report.
        return true;
    }
    if (!endereco.isEmpty()) {
        return true;
    }
    // An address the installation has not filled is no error: the check is skipped.
    THelperLog::doGravaLogInicializacao(
        QStringLiteral("Data do computador não conferida pela internet: o endereço do web service do "
                       "provedor ([WEBSERVICE] URL_BASE em %1) não foi preenchido.")
            .arg(TImplantacao::NomeArquivo()));
    return false;
}

namespace {

// The consult screen of a menu entry, closed by the main window when its FECHAR
// is pressed, built with what it runs on (aArgumentos, after its common
// dependencies: the database session).
template <typename TForm, typename... TArgumentos>
TfrmPrincipal::TFabricaFormulario doFabrica(std::shared_ptr<iDialogos> aDialogos,
                                            TArgumentos... aArgumentos) {
    return [aDialogos, aArgumentos...](TfrmPrincipal& aPrincipal) -> QWidget* {
        return new TForm(
            TDependenciasConsulta{
                aDialogos, [&aPrincipal](const QString& aForm) { aPrincipal.doRemoveFormulario(aForm); }},
            aArgumentos...);
    };
}

// The state of the current issuer (its UF), without moving the issuer list;
// empty when there is none.
QString doUfEmissorAtual(TdmDados& aDados) {
    TRecordSet& emissores = aDados.cdsEmissores;
    if (!emissores.FindField(QStringLiteral("UF"))) {
        return {};
    }
    const int posicao = emissores.RecNo();
    QString uf;
    for (int linha = 1; linha <= emissores.RecordCount(); ++linha) {
        emissores.MoverPara(linha);
        if (emissores.FieldByName(QStringLiteral("ID_EMPRESA")).AsInteger() == aDados.IdEmpresaEmissora()) {
            uf = emissores.FieldByName(QStringLiteral("UF")).AsString().trimmed();
            break;
        }
    }
    if (posicao > 0) {
        emissores.MoverPara(posicao);
    }
    return uf;
}

} // namespace

void TInicializacao::doRegistrarTelas(TfrmPrincipal& aPrincipal) {
    const std::shared_ptr<iDialogos>& dialogos = fOpcoes.dialogos;
    // The screens run on the program's data module and its session, built by Executar.
    const std::shared_ptr<TdmDados> dados = dmDados;
    if (!dados) {
        throw EKardoException(QStringLiteral("Telas registradas antes do módulo de dados."));
    }
    const TSessaoBancoPtr sessaoDados = dados->Sessao();
    aPrincipal.doRegistrarFormulario(
        QStringLiteral("btnMenuEmissores"), [dialogos, dados](TfrmPrincipal& aJanela) -> QWidget* {
            TDependenciasEmissores emissores;
            // The CEP, CNPJ and SMTP lookups; SMTP only when the provider web service is
            // configured (read each time the list opens).
            const TConsultasCadastro::TFuncoes consultas = TConsultasCadastro().Funcoes();
            emissores.cadastro.consultarCep = consultas.consultarCep;
            emissores.cadastro.consultarCnpj = consultas.consultarCnpj;
            emissores.cadastro.consultarSmtp = consultas.consultarSmtp;
            emissores.possuiNfeProcessada = [dados](int aIdEmpresa) {
                return TServiceNfe(*dados).doQtdeNfeProcessada(aIdEmpresa) > 0;
            };
            // A saved, inactivated or deleted issuer shows at once in the top bar's list.
            emissores.emissoresAlterados = [dados, &aJanela] {
                dados->doCarregaEmissores();
                aJanela.doEmissoresAlterados();
            };
            return new TfrmEmissoresConsulta(
                TDependenciasConsulta{
                    dialogos, [&aJanela](const QString& aForm) { aJanela.doRemoveFormulario(aForm); }},
                dados->Sessao(), std::move(emissores));
        });
    // The customers of the issuer chosen in the main window, read again when
    // another one is chosen (the main window presses ATUALIZAR), with the
    // address and company lookups.
    aPrincipal.doRegistrarFormulario(
        QStringLiteral("btnMenuClientes"), [dialogos, dados](TfrmPrincipal& aJanela) -> QWidget* {
            TDependenciasClientes clientes;
            clientes.emissorAtual = [dados] { return dados->IdEmpresaEmissora(); };
            const TConsultasCadastro::TFuncoes consultas = TConsultasCadastro().Funcoes();
            clientes.cadastro.internet = consultas.internet;
            clientes.cadastro.consultarCep = consultas.consultarCep;
            clientes.cadastro.consultarCnpj = consultas.consultarCnpj;
            return new TfrmClientesConsulta(
                TDependenciasConsulta{
                    dialogos, [&aJanela](const QString& aForm) { aJanela.doRemoveFormulario(aForm); }},
                dados->Sessao(), std::move(clientes));
        });
    // Products of the data module's current issuer, read at every search: the
    // main window presses ATUALIZAR on the open list when the issuer changes.
    aPrincipal.doRegistrarFormulario(
        QStringLiteral("btnMenuProdutos"), [dialogos, dados](TfrmPrincipal& aJanela) -> QWidget* {
            return new TfrmProdutoConsulta(
                TDependenciasConsulta{
                    dialogos, [&aJanela](const QString& aForm) { aJanela.doRemoveFormulario(aForm); }},
                *dados);
        });
    // The carrier register fills the data module's city list.
    aPrincipal.doRegistrarFormulario(
        QStringLiteral("btnMenuTransportadoras"), [dialogos, dados](TfrmPrincipal& aJanela) -> QWidget* {
            const TConsultasCadastro::TFuncoes consultas = TConsultasCadastro().Funcoes();
            TDependenciasCadastroTransportadora cadastro;
            cadastro.consultarCep = consultas.consultarCep;
            cadastro.consultarCnpj = consultas.consultarCnpj;
            return new TfrmTransportadoraConsulta(
                TDependenciasConsulta{
                    dialogos, [&aJanela](const QString& aForm) { aJanela.doRemoveFormulario(aForm); }},
                *dados, std::move(cadastro));
        });
    // The IBPT table: searched on the program's session; the download runs on a
    // worker thread with a session of its own and, when it succeeds, the new
    // copy takes the place of the data module's.
    aPrincipal.doRegistrarFormulario(
        QStringLiteral("btnSubMenuIbpt"),
        [dialogos, dados, pasta = fOpcoes.pastaExecutavel](TfrmPrincipal& aJanela) -> QWidget* {
            TDependenciasIbpt ibpt;
            ibpt.sessao = dados->Sessao();
            ibpt.novaSessao = [] { return TSessaoBanco::New(); };
            ibpt.configuracao = [dados, pasta] {
                TAtualizacaoIbpt::TConfiguracao configuracao;
                configuracao.UrlServidor = TImplantacao::UrlServidorAtualizacao();
                configuracao.ArquivoCa = TImplantacao::ArquivoCertificadosConfiaveis();
                configuracao.Pasta = pasta;
                configuracao.Uf = doUfEmissorAtual(*dados);
                return configuracao;
            };
            ibpt.copiaAtualizada = [dados](TIbptMemoria&& aCopia) { dados->cdsIBPT = std::move(aCopia); };
            return new TfrmIbptConsulta(
                TDependenciasConsulta{
                    dialogos, [&aJanela](const QString& aForm) { aJanela.doRemoveFormulario(aForm); }},
                std::move(ibpt));
        });
    // A new invoice of the current issuer, typed on the invoice screen (the
    // invoice list, when it exists, opens the same screen for each invoice).
    aPrincipal.doRegistrarJanelaModal(
        QStringLiteral("btnMenuEmitirNFe"), [dialogos, dados](TfrmPrincipal& aJanela) -> QWidget* {
            TRecordSet nfe;
            TServiceNfe(*dados).doNovaNfe(nfe);
            TDependenciasNfe dependencias;
            dependencias.Dialogos = dialogos;
            TfrmNfeCadastro tela(nfe, *dados, std::move(dependencias), &aJanela);
            tela.exec();
            return nullptr;
        });
    aPrincipal.doRegistrarFormulario(QStringLiteral("btnSubMenuCfop"),
                                     doFabrica<TfrmCfopConsulta>(dialogos, sessaoDados));
    aPrincipal.doRegistrarFormulario(QStringLiteral("btnSubMenuNaturezaOperacao"),
                                     doFabrica<TfrmNaturezaOperacaoConsulta>(dialogos, sessaoDados));
    aPrincipal.doRegistrarFormulario(QStringLiteral("btnSubMenuMensagemRodape"),
                                     doFabrica<TfrmMensagemRodapeConsulta>(dialogos, sessaoDados));
    aPrincipal.doRegistrarFormulario(QStringLiteral("btnSubMenuUnidadeMedida"),
                                     doFabrica<TfrmUnidadeMedidaConsulta>(dialogos, sessaoDados));
}

TSessaoBancoPtr TInicializacao::doAbrirSessao() {
    TSessaoBancoPtr nova;
    try {
        nova = TSessaoBanco::New();
    } catch (const std::exception&) {
        // A settings file copied from another computer: its password cannot be
        // read here, and the settings form is out of reach before the main window.
        if (!TServiceConfiguracao::IsSenhaDeOutroComputador()) {
            throw;
        }
        TfrmSenhaBanco pedido([](const QString& aSenha) {
            TServiceConfiguracao::doGravarSenha(aSenha);
            if (!TServiceConfiguracao::doTestarConexao()) {
                throw EKardoException(
                    QStringLiteral("Não foi possível conectar ao banco de dados com essa senha."));
            }
        });
        if (pedido.exec() != QDialog::Accepted) {
            return nullptr;
        }
        nova = TSessaoBanco::New();
    }
    // The key of this workstation (Implantacao.ini beside the executable); without it the
    // start-up goes on, and each use of a database secret tells how to bring it.
    nova->DefinirChaveInstalacao(
        TChaveInstalacao::doCarregar(QDir(fOpcoes.pastaExecutavel).filePath(TImplantacao::NomeArquivo())));
    return nova;
}
