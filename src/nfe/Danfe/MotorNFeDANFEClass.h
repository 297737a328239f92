#pragma once

// The engine's link to the printed documents: the settings the program gives the
// DANFE, event and voiding printouts, and the operations a report component
// carries out. The engine knows only this interface; the report library derives
// the component that lays the pages out.

#include <QIODevice>
#include <QString>

class NotaFiscal;
class TEventoNFe;
class TinutNFe;
class TNotasFiscais;

enum class TTipoDANFE { tiRetrato, tiPaisagem };

// Where the payment information goes.
enum class TpcnInformacoesDePagamento { eipNunca, eipAdicionais, eipQuadro };

// How the item's additional information (infAdProd) is printed.
enum class TinfAdcProd { infNenhum, infDescricao, infSeparadamente };

// Base of the tax-estimate percentage printed per item.
enum class TpcnPercentualTributos { ptValorProdutos, ptValorNF };

// Which unit, quantity and unit value an item line shows.
enum class TImprimirUnidQtdeValor { iuComercial, iuTributavel, iuComercialETributavel };

enum class TDetFormato { tdetInteger, tdetMascara };

struct TCasasDecimais {
    TDetFormato Formato = TDetFormato::tdetInteger;
    int qCom = 2;
    int vUnCom = 2;
    int Aliquota = 2;
    QString MaskqCom = QStringLiteral(",0.00");
    QString MaskvUnCom = QStringLiteral(",0.00");
    QString MaskAliquota = QStringLiteral(",0.00");
};

class TMotorNFeDANFEClass {
public:
    virtual ~TMotorNFeDANFEClass() = default;

    // Templates: a value ending in the template extension is a file that must
    // exist; any other value is the template text itself.
    QString FastFile;
    QString FastFileEvento;
    QString FastFileInutilizacao;
    TTipoDANFE TipoDANFE = TTipoDANFE::tiRetrato;
    // Millimetres.
    double MargemSuperior = 8;
    double MargemInferior = 8;
    double MargemEsquerda = 6;
    double MargemDireita = 5.1;
    QString Sistema;
    QString Usuario;
    QString Site;
    QString Email;
    QString PathPDF;
    QString Logo;
    bool MostraSetup = true;
    bool MostraPreview = true;
    bool MostraStatus = true;
    int NumCopias = 1;
    QString Impressora;
    QString NomeDocumento;
    QString ProtocoloNFe;
    TpcnInformacoesDePagamento ExibeCampoDePagamento = TpcnInformacoesDePagamento::eipAdicionais;
    bool NFeCancelada = false;
    QString MarcaDaguaMSG;
    bool ImprimeCodigoEan = false;
    bool ImprimeTotalLiquido = false;
    bool ExibeTotalTributosItem = false;
    TpcnPercentualTributos TributosPercentual = TpcnPercentualTributos::ptValorProdutos;
    TinfAdcProd ExibeInforAdicProduto = TinfAdcProd::infDescricao;
    bool QuebraLinhaEmDetalhamentos = true;
    bool ImprimeXPedNItemPed = false;
    bool ImprimeDetalhamentoEspecifico = true;
    TImprimirUnidQtdeValor ImprimeValor = TImprimirUnidQtdeValor::iuComercial;
    bool ImprimeDescPorPercentual = false;
    bool ExibeICMSDesoneradoComoDesconto = false;
    TCasasDecimais CasasDecimais;
    // Which loaded event is printed, from 1.
    int IndexImpressaoEventosIndividual = 1;
    // The line-break marker of texts (the engine's QuebradeLinha).
    QString QuebradeLinha = QStringLiteral("|");
    // The receipt stub carries a summary (issue date, recipient, total).
    bool ExibeResumoCanhoto = false;
    // NFC-e (model 65): the consumer's copy, else the establishment's.
    bool ViaConsumidor = true;
    // Source of the approximate tax values ("IBPT"), shown as "(Fonte: ...)"; empty: none.
    QString FonteTributos;

    // Preview (or print, by the settings) of the given NF-e, or of each NF-e of
    // aNotas when aNFe is null. Throws EKardoException with the Part's messages.
    virtual void ImprimirDANFE(const NotaFiscal* aNFe, const TNotasFiscais* aNotas) = 0;
    // PDF of the given NF-e (or of each of aNotas) to its file, or into aStream
    // when given (one document only). Returns the file written (empty for a stream).
    virtual QString ImprimirDANFEPDF(const NotaFiscal* aNFe, const TNotasFiscais* aNotas,
                                     QIODevice* aStream = nullptr) = 0;
    // The event printout of aEventos' IndexImpressaoEventosIndividual-th event, with
    // the NF-e's data when aNFe is given.
    virtual void ImprimirEVENTO(const TEventoNFe& aEventos, const NotaFiscal* aNFe) = 0;
    virtual QString ImprimirEVENTOPDF(const TEventoNFe& aEventos, const NotaFiscal* aNFe,
                                      QIODevice* aStream = nullptr) = 0;
    virtual void ImprimirINUTILIZACAO(const TinutNFe* aInutilizacao) = 0;
    virtual QString ImprimirINUTILIZACAOPDF(const TinutNFe* aInutilizacao, QIODevice* aStream = nullptr) = 0;
};
