/*
 * Runs the product consult screen. The constructor sets the key column, the grid columns, the row
 * button "Duplicar" and the top button "IMPORTAR VIA XML". Every search, delete, duplicate and
 * import goes through a product service built anew on each call from the data module's session and
 * current issuer id. The register form is built over the shared row set cdsRegistro. The XML
 * import first asks for confirmation with the issuer's name, then picks files and runs the
 * importer, whose callbacks feed the wait band. Afterwards it closes the band, shows the summary
 * or the error, and searches again.
 */
#include "registers/telas/FormularioProdutoConsulta.h"

#include "core/Erro.h"
#include "data/DataModuleDados.h"
#include "registers/ServiceEmissor.h"
#include "registers/telas/FormularioProdutoCadastro.h"
#include "registers/telas/GravacaoServico.h"
#include "schema/tabelas/TabelaEmpresa.h"
#include "schema/tabelas/TabelaProduto.h"
#include "ui/SistemaFormularioAguarde.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QPushButton>

#include <exception>

namespace {

// Turns a table's Latin-1 column constant into the QString that the record set and the base's
// column setup take.
QString nomeCampo(QLatin1StringView aCampo) {
    return QString(aCampo);
}

} // namespace

TfrmProdutoConsulta::TfrmProdutoConsulta(TDependenciasConsulta aDependencias, TdmDados& aDados,
                                         TDependenciasProduto aProduto, QWidget* aParent)
    : TfrmPadraoConsulta(std::move(aDependencias), aParent), fDados(aDados), fProduto(std::move(aProduto)) {
    setObjectName(QStringLiteral("frmProdutoConsulta"));
    DefinirTitulo(QStringLiteral("CADASTRO - PRODUTOS"));
    DefinirDicaPesquisa(QStringLiteral("DIGITE O CÓDIGO, DESCRIÇÃO OU CÓDIGO DE BARRAS DO PRODUTO"));
    DefinirCampoChave(nomeCampo(TB_PRODUTO::ID_PRODUTO));

    // The row button passes its 0-based grid row, which doDuplicar turns into the row set's
    // position.
    doAdicionarBotaoLinha(BotaoDuplicar, [this](int aLinha) { doDuplicar(aLinha); });
    doAdicionarColuna({nomeCampo(TB_PRODUTO::ID_PRODUTO), QStringLiteral("ID Produto")}, 80);
    doAdicionarColuna({nomeCampo(TB_PRODUTO::CODIGO), QStringLiteral("Cód. Interno")}, 110);
    doAdicionarColuna({nomeCampo(TB_PRODUTO::DESCRICAO), QStringLiteral("Descrição")}, 300);
    doAdicionarColuna({nomeCampo(TB_PRODUTO::UND), QStringLiteral("UND")}, 60);
    doAdicionarColuna({nomeCampo(TB_PRODUTO::NCM), QStringLiteral("NCM")}, 90);
    doAdicionarColuna({nomeCampo(TB_PRODUTO::VENDA_CFOP_DENTRO), QStringLiteral("CFOP Venda")}, 90);
    doAdicionarColuna({nomeCampo(TB_PRODUTO::CST), QStringLiteral("CST/CSOSN")}, 90);
    doAdicionarColuna({nomeCampo(TB_PRODUTO::ID_CSTPIS), QStringLiteral("PIS")}, 60);
    // No width is given, so the base's default width applies to this last column.
    doAdicionarColuna({nomeCampo(TB_PRODUTO::ID_CSTCOFINS), QStringLiteral("COFINS")});

    QPushButton* btnImportarXml =
        doAdicionarBotaoTopo(QStringLiteral("IMPORTAR VIA XML"), QStringLiteral("btnImportarXml"));
    connect(btnImportarXml, &QPushButton::clicked, this, [this] { btnImportarXmlClick(); });
}

std::shared_ptr<TServiceProduto> TfrmProdutoConsulta::Servico() const {
    // Built per call, so a change of the data module's issuer is seen at the next search, delete
    // or form.
    return std::make_shared<TServiceProduto>(fDados.Sessao(), fDados.IdEmpresaEmissora());
}

void TfrmProdutoConsulta::doConsultar(const QString& aTermo, TRecordSet& aCDS) {
    try {
        Servico()->doConsultar(aTermo, aCDS);
    } catch (const std::exception& e) {
        // A plain box titled with the program's name, with no danger styling.
        Dialogos()->doExibeDialogInformation(QCoreApplication::applicationName(), doMensagemDe(e));
    }
}

void TfrmProdutoConsulta::doExcluirRegistro(TRecordSet& aCDS) {
    // The key comes from the current row of the record set the base passes in.
    Servico()->doExcluir(aCDS.FieldByName(nomeCampo(TB_PRODUTO::ID_PRODUTO)).AsInteger());
}

TfrmPadraoCadastro* TfrmProdutoConsulta::doCriarCadastro() {
    // IsCopiando() tells the form it was opened by "Duplicar", which enables its issuer list;
    // saving goes through a service of the current issuer.
    return new TfrmProdutoCadastro(cdsRegistro, Dialogos(), TGravacaoServico::New(Servico()), fDados,
                                   IsCopiando(), this);
}

void TfrmProdutoConsulta::cdsRegistroNewRecord() {
    // A new row gets the service's default values before the form shows it.
    TServiceProduto::doPreencherPadroes(cdsRegistro);
}

void TfrmProdutoConsulta::doDuplicar(int aLinha) {
    // MoverPara takes a 1-based position, so grid row 0 is position 1; an empty set or a failed
    // move ends without a question.
    if (cdsRegistro.IsEmpty() || !cdsRegistro.MoverPara(aLinha + 1)) {
        return;
    }
    const QString descricao = cdsRegistro.FieldByName(nomeCampo(TB_PRODUTO::DESCRICAO)).AsString();
    if (Dialogos()->doExibeConfirmationDanger(
            QStringLiteral("CONFIRMAÇÃO"),
            QStringLiteral("Deseja DUPLICAR o Produto \"%1\" ?").arg(descricao)) != TRespostaDialogo::Sim) {
        return;
    }
    try {
        TRecordSet origem;
        // The product is read again by id, so the copy gets every column and not only those shown
        // in the grid.
        Servico()->doConsultarPorId(
            static_cast<int>(cdsRegistro.FieldByName(nomeCampo(TB_PRODUTO::ID_PRODUTO)).AsInteger()), origem);
        if (origem.IsEmpty()) {
            throw EKardoException(QStringLiteral("Produto não encontrado !"));
        }
        // Every column by name; the key and the issuer are given again at the save.
        doIncluirCopia(origem);
    } catch (const std::exception& e) {
        Dialogos()->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
    }
}

void TfrmProdutoConsulta::doAguarde(const QString& aTexto) {
    // An injected function replaces the wait band; when it is empty, TfrmAguarde is used.
    if (fProduto.aguarde) {
        fProduto.aguarde(aTexto);
    } else {
        TfrmAguarde::AguardeProcessamento(aTexto);
    }
}

void TfrmProdutoConsulta::doFecharAguarde() {
    if (fProduto.fecharAguarde) {
        fProduto.fecharAguarde();
    } else {
        TfrmAguarde::Fechar();
    }
}

void TfrmProdutoConsulta::btnImportarXmlClick() {
    // One service serves the confirmation, the import and every per-NFe save, so all of them use
    // one issuer id.
    const std::shared_ptr<TServiceProduto> servico = Servico();
    try {
        TRecordSet emissor;
        // An error loading the issuer shows the ERRO dialog and stops before any file is chosen.
        TServiceEmissor(fDados.Sessao()).doCarregaEmissor(servico->IdEmpresa(), emissor);
        const QString razao = emissor.FieldByName(nomeCampo(TB_EMPRESA::RAZAO_SOCIAL)).AsString();
        if (Dialogos()->doExibeConfirmationDanger(
                QStringLiteral("CONFIRMAÇÃO"),
                QStringLiteral("Deseja IMPORTAR os produtos para o Emissor \n%1 ?").arg(razao)) !=
            TRespostaDialogo::Sim) {
            return;
        }
    } catch (const std::exception& e) {
        Dialogos()->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
        return;
    }

    const QString titulo = QStringLiteral("Selecione os XMLs");
    const QString filtro = QStringLiteral("Arquivo XML (*.xml)");
    const QStringList arquivos = fProduto.escolherArquivos
                                     ? fProduto.escolherArquivos(this, titulo, filtro)
                                     : QFileDialog::getOpenFileNames(this, titulo, QString(), filtro);
    // A cancelled chooser gives an empty list, which ends the import with no band or summary.
    if (arquivos.isEmpty()) {
        return;
    }

    TResumoImportacao resumo;
    try {
        // The callbacks do three jobs. The first saves each NFe's products and updates the band
        // per item, e.g. "Lendo Produto 3 de 10 ...". The second reports file progress. The third
        // shows each reported message in the ERRO dialog and ignores its first argument.
        resumo = TImportacaoXml::doImportar(
            arquivos,
            [this, &servico](const TNFe& aNFe, TResumoImportacao& aResumo) {
                servico->doGravarProdutosXml(aNFe, aResumo, [this](int aItem, int aItens) {
                    doAguarde(TextoLendoProduto.arg(aItem).arg(aItens));
                });
            },
            [this](int aPosicao, int aTotal) { doAguarde(TextoLendoXml.arg(aPosicao).arg(aTotal)); },
            [this](const QString&, const QString& aMensagem) {
                Dialogos()->doExibeDialogDanger(QStringLiteral("ERRO"), aMensagem);
            });
    } catch (const std::exception& e) {
        // The band is closed before any dialog on both paths, and the list is searched again so it
        // shows what the import saved.
        doFecharAguarde();
        Dialogos()->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
        doPesquisar();
        return;
    }
    doFecharAguarde();
    Dialogos()->doExibeDialogInformation(QStringLiteral("AVISO !"), resumo.Texto());
    doPesquisar();
}
