#pragma once

#include "registers/ImportacaoXml.h"
#include "registers/ServiceProduto.h"
#include "ui/FormularioPadraoConsulta.h"

#include <QStringList>

#include <functional>
#include <memory>

class TdmDados;

// What the product list needs besides the common consult dependencies,
// replaceable in tests.
struct TDependenciasProduto {
    // The import's file chooser: the chosen files, none when cancelled. aFiltro
    // in Qt's form ("Arquivo XML (*.xml)"). Empty: the system's file dialog.
    std::function<QStringList(QWidget* aPai, const QString& aTitulo, const QString& aFiltro)>
        escolherArquivos;
    // The wait band with a text, and its close. Empty: TfrmAguarde.
    std::function<void(const QString& aTexto)> aguarde;
    std::function<void()> fecharAguarde;
};

// "CADASTRO - PRODUTOS": the products of the data module's current issuer
// (read at every search, so the list follows the issuer the operator picks),
// with the row buttons "Editar", "Excluir" and "Duplicar" and the button
// "IMPORTAR VIA XML". A search error shows in a plain message box rather
// than the "ERRO" dialog.
class TfrmProdutoConsulta final : public TfrmPadraoConsulta {
    Q_OBJECT
public:
    static inline const QString BotaoDuplicar = QStringLiteral("Duplicar");
    static inline const QString TextoLendoXml = QStringLiteral("Lendo %1 de %2 XMLs ...");
    static inline const QString TextoLendoProduto = QStringLiteral("Lendo Produto %1 de %2 ...");

    TfrmProdutoConsulta(TDependenciasConsulta aDependencias, TdmDados& aDados,
                        TDependenciasProduto aProduto = {}, QWidget* aParent = nullptr);

    // "Duplicar" of row aLinha (0-based).
    void doDuplicar(int aLinha);
    // "IMPORTAR VIA XML".
    void btnImportarXmlClick();

protected:
    void doConsultar(const QString& aTermo, TRecordSet& aCDS) override;
    void doExcluirRegistro(TRecordSet& aCDS) override;
    TfrmPadraoCadastro* doCriarCadastro() override;
    void cdsRegistroNewRecord() override;

private:
    // The service of the current issuer.
    std::shared_ptr<TServiceProduto> Servico() const;
    void doAguarde(const QString& aTexto);
    void doFecharAguarde();

    TdmDados& fDados;
    TDependenciasProduto fProduto;
};
