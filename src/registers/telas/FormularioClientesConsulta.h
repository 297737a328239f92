#pragma once

#include "data/SessaoBanco.h"
#include "registers/ServiceCliente.h"
#include "registers/telas/FormularioClienteCadastro.h"
#include "ui/FormularioPadraoConsulta.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPushButton;

// What the customer list needs besides the common consult dependencies.
struct TDependenciasClientes {
    // The current issuer (0: none), read at every search: the list follows
    // the issuer chosen in the main window.
    std::function<int()> emissorAtual;
    // A file dialog for several files: the chosen paths, none when cancelled.
    // aFiltro in Qt's form ("Arquivo XML (*.xml)"). Empty: QFileDialog.
    std::function<QStringList(QWidget* aPai, const QString& aTitulo, const QString& aFiltro)>
        escolherArquivos;
    // The wait band with a text, and its close. Empty: TfrmAguarde.
    std::function<void(const QString& aMensagem)> aguarde;
    std::function<void()> fecharAguarde;
    // Handed to the register screen (lookups).
    TDependenciasCadastroCliente cadastro;
};

// "CADASTRO - CLIENTES": the current issuer's customers on the session it is
// given, with the row buttons "Editar", "Excluir" and "Duplicar" and the
// button "IMPORTAR VIA XML". A search error shows in a plain message box
// rather than the "ERRO" dialog.
class TfrmClientesConsulta final : public TfrmPadraoConsulta {
    Q_OBJECT
public:
    static inline const QString BotaoDuplicar = QStringLiteral("Duplicar");
    static inline const QString FiltroXml = QStringLiteral("Arquivo XML (*.xml)");

    TfrmClientesConsulta(TDependenciasConsulta aDependencias, TSessaoBancoPtr aSessao,
                         TDependenciasClientes aClientes, QWidget* aParent = nullptr);

    // "Duplicar" of a row (0-based).
    void cxGrid1DBTableView1Column5PropertiesButtonClick(int aLinha);
    void btnImportarXmlClick();
    // Reads the files, records their recipients under the current issuer
    // and shows the summary ("AVISO !"); the list is read again.
    void doImportarClientesXML(const QStringList& aArquivos);

protected:
    void doConsultar(const QString& aTermo, TRecordSet& aCDS) override;
    void doExcluirRegistro(TRecordSet& aCDS) override;
    TfrmPadraoCadastro* doCriarCadastro() override;
    void cdsRegistroNewRecord() override;

private:
    int EmissorAtual() const;
    std::shared_ptr<TServiceCliente> Servico() const;
    void doAguarde(const QString& aMensagem);
    void doFecharAguarde();

    TSessaoBancoPtr fSessao;
    TDependenciasClientes fClientes;
    QPushButton* btnImportarXml = nullptr;
};
