/*
 * Lists the current issuer's customers and handles deleting, duplicating, importing from XML and
 * opening the register screen. Each service call builds a new TServiceCliente from the session and
 * the issuer returned by EmissorAtual, so a change of issuer takes effect on the next action. New
 * rows get their defaults in cdsRegistroNewRecord, and doCriarCadastro hands cdsRegistro to
 * TfrmClienteCadastro. The wait band and the file dialog come from the injected
 * TDependenciasClientes when those are set, and otherwise from TfrmAguarde and QFileDialog.
 */
#include "registers/telas/FormularioClientesConsulta.h"

#include "core/Erro.h"
#include "registers/ImportacaoXml.h"
#include "registers/ServiceEmissor.h"
#include "registers/telas/GravacaoServico.h"
#include "schema/tabelas/TabelaEmpresa.h"
#include "schema/tabelas/TabelaPessoa.h"
#include "ui/SistemaFormularioAguarde.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QPushButton>

#include <exception>

namespace {

// Turns a table column constant into the QString form that FieldByName and the column definitions
// take.
QString campo(QLatin1StringView aCampo) {
    return QString(aCampo);
}

} // namespace

TfrmClientesConsulta::TfrmClientesConsulta(TDependenciasConsulta aDependencias, TSessaoBancoPtr aSessao,
                                           TDependenciasClientes aClientes, QWidget* aParent)
    : TfrmPadraoConsulta(std::move(aDependencias), aParent), fSessao(std::move(aSessao)),
      fClientes(std::move(aClientes)) {
    setObjectName(QStringLiteral("frmClientesConsulta"));
    DefinirTitulo(QStringLiteral("CADASTRO - CLIENTES"));
    DefinirDicaPesquisa(QStringLiteral("DIGITE O CNPJ, RAZÃO SOCIAL OU E-MAIL"));
    DefinirCampoChave(campo(TB_PESSOA::ID_PESSOA));

    doAdicionarBotaoLinha(BotaoDuplicar,
                          [this](int aLinha) { cxGrid1DBTableView1Column5PropertiesButtonClick(aLinha); });
    doAdicionarColuna({campo(TB_PESSOA::ID_PESSOA), QStringLiteral("Código"),
                       [](const QVariant& aValor) {
                           // Pads the key to six digits: 42 shows as "000042". A null key shows as
                           // an empty cell instead of "000000".
                           return aValor.isNull() ? QString()
                                                  : QStringLiteral("%1").arg(aValor.toLongLong(), 6, 10,
                                                                             QLatin1Char('0'));
                       }},
                      80);
    doAdicionarColuna({campo(TB_PESSOA::CNPJ_CPF), QStringLiteral("CNPJ")}, 150);
    doAdicionarColuna({campo(TB_PESSOA::NOME), QStringLiteral("Razão Social")}, 420);
    doAdicionarColuna({campo(TB_PESSOA::IE_RG), QStringLiteral("Inscrição Estadual")});

    btnImportarXml =
        doAdicionarBotaoTopo(QStringLiteral("IMPORTAR VIA XML"), QStringLiteral("btnImportarXml"));
    connect(btnImportarXml, &QPushButton::clicked, this, &TfrmClientesConsulta::btnImportarXmlClick);
}

int TfrmClientesConsulta::EmissorAtual() const {
    // The injected function is called on every call, and without it the session's issuer is used.
    return fClientes.emissorAtual ? fClientes.emissorAtual() : fSessao->IdEmpresaEmissora();
}

std::shared_ptr<TServiceCliente> TfrmClientesConsulta::Servico() const {
    // A new service is built on every call, bound to the issuer current at that moment.
    return std::make_shared<TServiceCliente>(fSessao, EmissorAtual());
}

void TfrmClientesConsulta::doConsultar(const QString& aTermo, TRecordSet& aCDS) {
    try {
        // The error is not raised again, so the record set stays as the service left it.
        Servico()->doConsultarClientes(aTermo, aCDS);
    } catch (const std::exception& e) {
        // A plain box titled with the program's name, with no danger styling.
        Dialogos()->doExibeDialogInformation(QCoreApplication::applicationName(), doMensagemDe(e));
    }
}

void TfrmClientesConsulta::doExcluirRegistro(TRecordSet& aCDS) {
    // The row is deleted by its ID_PESSOA key.
    Servico()->doExcluir(aCDS.FieldByName(campo(TB_PESSOA::ID_PESSOA)).AsInteger());
}

TfrmPadraoCadastro* TfrmClientesConsulta::doCriarCadastro() {
    return new TfrmClienteCadastro(cdsRegistro, Dialogos(), TGravacaoServico::New(Servico()), fSessao,
                                   EmissorAtual(), IsCopiando(), fClientes.cadastro, this);
}

void TfrmClientesConsulta::cdsRegistroNewRecord() {
    const auto valor = [this](QLatin1StringView aCampo, const QString& aValor) {
        cdsRegistro.FieldByName(campo(aCampo)).DefinirValor(aValor);
    };
    // Defaults for a new row: an active customer that is not a supplier, a legal person ("J"), not
    // a contributor, with consumer final "0".
    valor(TB_PESSOA::ATIVO, QStringLiteral("S"));
    valor(TB_PESSOA::CLIENTE, QStringLiteral("S"));
    valor(TB_PESSOA::FORNECEDOR, QStringLiteral("N"));
    valor(TB_PESSOA::TIPO_PESSOA, QStringLiteral("J"));
    valor(TB_PESSOA::CONTRIBUINTE, QStringLiteral("N"));
    valor(TB_PESSOA::CONSUMIDOR_FINAL, QStringLiteral("0"));
}

void TfrmClientesConsulta::cxGrid1DBTableView1Column5PropertiesButtonClick(int aLinha) {
    // The grid row is 0-based and MoverPara is given aLinha + 1, so row 0 is position 1. An empty
    // list or a failed move does nothing.
    if (cdsRegistro.IsEmpty() || !cdsRegistro.MoverPara(aLinha + 1)) {
        return;
    }
    const QString nome = cdsRegistro.FieldByName(campo(TB_PESSOA::NOME)).AsString();
    if (Dialogos()->doExibeConfirmation(QStringLiteral("CONFIRMAÇÃO"),
                                        QStringLiteral("Deseja DUPLICAR o Cliente \"%1\" ?").arg(nome)) !=
        TRespostaDialogo::Sim) {
        return;
    }
    try {
        TRecordSet origem;
        // The source row is read again by its key instead of being copied from the grid.
        Servico()->doConsultarPorId(cdsRegistro.FieldByName(campo(TB_PESSOA::ID_PESSOA)).AsInteger(), origem);
        if (origem.IsEmpty()) {
            // Raised when the key no longer returns a row, and shown through the "ERRO" dialog
            // below.
            throw EKardoException(QStringLiteral("Cliente não encontrado !"));
        }
        // Every column by name; the key is numbered again at the save.
        doIncluirCopia(origem);
    } catch (const std::exception& e) {
        Dialogos()->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
    }
}

void TfrmClientesConsulta::btnImportarXmlClick() {
    try {
        TRecordSet emissor;
        // The issuer is loaded only so its Razão Social can appear in the confirmation.
        TServiceEmissor(fSessao).doCarregaEmissor(EmissorAtual(), emissor);
        if (Dialogos()->doExibeConfirmation(
                QStringLiteral("CONFIRMAÇÃO"),
                QStringLiteral("Deseja IMPORTAR os clientes para o Emissor \r\n%1 ?")
                    .arg(emissor.FieldByName(campo(TB_EMPRESA::RAZAO_SOCIAL)).AsString())) !=
            TRespostaDialogo::Sim) {
            return;
        }
        const QString titulo = QStringLiteral("Selecione os XMLs");
        const QStringList arquivos = fClientes.escolherArquivos
                                         ? fClientes.escolherArquivos(this, titulo, FiltroXml)
                                         : QFileDialog::getOpenFileNames(this, titulo, QString(), FiltroXml);
        // A cancelled dialog returns an empty list and ends the action with nothing imported.
        if (arquivos.isEmpty()) {
            return;
        }
        doImportarClientesXML(arquivos);
    } catch (const std::exception& e) {
        // The wait band may still be open from the import's progress callback, so it is closed
        // before the error box.
        doFecharAguarde();
        Dialogos()->doExibeDialogDanger(QStringLiteral("ERRO"), doMensagemDe(e));
    }
}

void TfrmClientesConsulta::doImportarClientesXML(const QStringList& aArquivos) {
    // One service, bound to the issuer at the start, is used for every file of the import.
    const std::shared_ptr<TServiceCliente> servico = Servico();
    const TResumoImportacao resumo = TImportacaoXml::doImportar(
        aArquivos,
        [&servico](const TNFe& aNFe, TResumoImportacao& aResumo) {
            servico->doGravarClienteXml(aNFe, aResumo);
        },
        [this](int aPosicao, int aTotal) {
            // Progress text, for example "Lendo 3 de 10 XMLs ...".
            doAguarde(QStringLiteral("Lendo %1 de %2 XMLs ...").arg(aPosicao).arg(aTotal));
        },
        [this](const QString& /*aArquivo*/, const QString& aMensagem) {
            // Each file error is shown in its own "ERRO" dialog. The file name is not used.
            Dialogos()->doExibeDialogDanger(QStringLiteral("ERRO"), aMensagem);
        });
    // The wait band is closed before the summary so the summary box is not hidden behind it.
    doFecharAguarde();
    Dialogos()->doExibeDialogInformation(QStringLiteral("AVISO !"), resumo.Texto());
    // The list is searched again so the imported customers appear.
    doPesquisar();
}

void TfrmClientesConsulta::doAguarde(const QString& aMensagem) {
    if (fClientes.aguarde) {
        fClientes.aguarde(aMensagem);
    } else {
        TfrmAguarde::AguardeProcessamento(aMensagem);
    }
}

void TfrmClientesConsulta::doFecharAguarde() {
    if (fClientes.fecharAguarde) {
        fClientes.fecharAguarde();
    } else {
        TfrmAguarde::Fechar();
    }
}
