#include "nfe/Xml/NFeXmlWriter.h"

#include "core/Erro.h"
#include "nfe/Assinatura/AssinadorXml.h"
#include "nfe/Modelo/ConversaoNFe.h"
#include "nfe/Modelo/NFe.h"
#include "nfe/Regras/Validadores.h"
#include "nfe/Xml/EscritorXmlNFe.h"
#include "nfe/Xml/FormatoNFe.h"

#include <QCryptographicHash>

using namespace escritornfe;

void doCopiarConfiguracoes(const TConfiguracoesNFe& aConf, TNFeXmlWriterOptions& aOpcoes) {
    aOpcoes.FormatoAlerta = aConf.Geral().FormatoAlerta();
    aOpcoes.RetirarAcentos = aConf.Geral().RetirarAcentos();
    aOpcoes.RetirarEspacos = aConf.Geral().RetirarEspacos();
    aOpcoes.IdentarXML = aConf.Geral().IdentarXML();
    aOpcoes.QuebraLinha = aConf.WebServices().QuebradeLinha();
    aOpcoes.NormatizarMunicipios = aConf.Arquivos().NormatizarMunicipios();
    aOpcoes.PathArquivoMunicipios = aConf.Arquivos().PathArquivoMunicipios();
    aOpcoes.CamposFatObrigatorios = aConf.Geral().CamposFatObrigatorios();
    aOpcoes.ForcarGerarTagRejeicao938 = aConf.Geral().ForcarGerarTagRejeicao938();
    aOpcoes.ForcarGerarTagRejeicao906 = aConf.Geral().ForcarGerarTagRejeicao906();
    aOpcoes.TimeZone = aConf.WebServices().TimeZoneConf();
    aOpcoes.IdCSRT = aConf.RespTec().IdCSRT();
    aOpcoes.CSRT = aConf.RespTec().CSRT();
}

namespace {

constexpr auto De2 = TMotorTipoCampo::tcDe2;
constexpr auto De3 = TMotorTipoCampo::tcDe3;
constexpr auto De4 = TMotorTipoCampo::tcDe4;
constexpr auto De10 = TMotorTipoCampo::tcDe10;
constexpr auto Dat = TMotorTipoCampo::tcDat;
constexpr int O = kObrigatorio;
constexpr int P = kOpcional;

const char* const kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";
const char* const kTextoHomologacaoDest = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
const char* const kTextoHomologacaoProd = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

// CNPJ/CPF without punctuation (CNPJ may carry letters since the alphanumeric CNPJ).
QString doSomenteDocumento(const QString& aTexto) {
    QString documento;
    documento.reserve(aTexto.size());
    for (const QChar c : aTexto) {
        if (c.isDigit() || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            documento.append(c);
        }
    }
    return documento;
}

QString doSomenteDigitos(const QString& aTexto) {
    QString digitos;
    digitos.reserve(aTexto.size());
    for (const QChar c : aTexto) {
        if (c.isDigit()) {
            digitos.append(c);
        }
    }
    return digitos;
}

// Blank text (nothing but white space), without building a trimmed copy.
bool IsVazio(const QString& aTexto) {
    for (const QChar c : aTexto) {
        if (!c.isSpace()) {
            return false;
        }
    }
    return true;
}

bool IsForcado(TForcarGeracaoTag aOpcao, TMotorTipoAmbiente aAmbiente) {
    switch (aOpcao) {
    case TForcarGeracaoTag::fgtSempre:
        return true;
    case TForcarGeracaoTag::fgtSomenteProducao:
        return aAmbiente == TMotorTipoAmbiente::taProducao;
    case TForcarGeracaoTag::fgtSomenteHomologacao:
        return aAmbiente == TMotorTipoAmbiente::taHomologacao;
    case TForcarGeracaoTag::fgtNunca:
        break;
    }
    return false;
}

class TGeradorNFe {
public:
    TGeradorNFe(TNFe& aNFe, const TNFeXmlWriterOptions& aOpcoes, const TSorteioCodigo& aSorteio,
                QStringList& aAlertas)
        : N(aNFe), fOpcoes(aOpcoes), fSorteio(aSorteio), E(aOpcoes, aAlertas) {}

    QString Gerar();

private:
    void doChave();
    void doIde();
    void doNFref(const TNFrefCollectionItem& aRef);
    void doEmit();
    void doEndereco(const char* aGrupo, const TEndereco& aEnd, bool aEmitente);
    void doAvulsa();
    void doDest();
    void doLocal(const char* aGrupo, const TEntrega& aLocal);
    void doAutXML();
    void doDet(const TDetCollectionItem& aDet, int aIndice);
    void doProd(const TProd& aProd, int aIndice);
    void doComb(const Tcomb& aComb);
    void doVeicProd(const TveicProd& aVeic);
    void doGtin(const char* aId, const char* aTag, const QString& aGtin);
    void doImposto(const TImposto& aImp);
    void doICMS(const TICMS& aIcms);
    void doICMSFCP(const TICMS& aIcms, bool aComBase);
    void doICMSFCPST(const TICMS& aIcms);
    void doICMSST(const TICMS& aIcms);
    void doICMSDeson(const TICMS& aIcms);
    void doICMSSTDeson(const TICMS& aIcms);
    void doICMSRetido(const TICMS& aIcms, bool aObrigatorio);
    void doICMSFCPSTRet(const TICMS& aIcms);
    void doICMSEfetivo(const TICMS& aIcms);
    void doIPI(const TIPI& aIpi);
    void doII(const TII& aII);
    void doISSQN(const TISSQN& aIss);
    void doPIS(const TPIS& aPis);
    void doPISST(const TPISST& aPis);
    void doCOFINS(const TCOFINS& aCofins);
    void doCOFINSST(const TCOFINSST& aCofins);
    void doICMSUFDest(const TICMSUFDest& aUF);
    void doIS(const TIS& aIS);
    void doIBSCBS(const TIBSCBS& aIbs);
    void doGruposAliquota(const std::optional<TgDif>& aDif, const std::optional<TgDevTrib>& aDev,
                          const std::optional<TgRed>& aRed);
    void doCredPres(const char* aGrupo, const TgCredPres& aCred);
    void doTotal();
    void doTransp();
    void doVeiculo(const char* aGrupo, const TVeiculo& aVeic);
    void doCobr();
    void doPag();
    void doInfIntermed();
    void doInfAdic();
    void doExporta();
    void doCompra();
    void doCana();
    void doInfRespTec();
    void doAgropecuario();
    void doInfPAA();
    void doInfNFeSupl();
    void doSignature();
    void doProtNFe();
    void doAlertaQuantidade(const char* aId, const char* aTag, std::size_t aQuantidade, std::size_t aMaximo,
                            const char* aDescricao);

    TNFe& N;
    const TNFeXmlWriterOptions& fOpcoes;
    const TSorteioCodigo& fSorteio;
    TEscritorXml E;
    TMotorTipoCampo fPerc = De4;
    TMotorTipoCampo fUnit = De10;
    bool fForcar938 = false;
    bool fForcar906 = false;
};

QString TGeradorNFe::Gerar() {
    // Percentages and unit values carry fewer places in the older layouts.
    fPerc = N.infNFe.Versao >= 3.10 ? De4 : De2;
    fUnit = N.infNFe.Versao >= 2.00 ? De10 : De4;
    fForcar938 = IsForcado(fOpcoes.ForcarGerarTagRejeicao938, N.Ide.tpAmb);
    fForcar906 = N.Ide.indFinal == TpcnConsumidorFinal::cfConsumidorFinal &&
                 IsForcado(fOpcoes.ForcarGerarTagRejeicao906, N.Ide.tpAmb);
    E.Reservar(4096 + N.Det.size() * 1536);

    doChave();
    // From 4.00 a product without a barcode says so explicitly. The tree keeps
    // it, as it keeps the drawn code and the key, so the checks made before
    // sending see what is sent.
    if (N.infNFe.Versao >= 4.00 && N.Ide.dEmi.isValid() && N.Ide.dEmi.date() > QDate(2018, 12, 1)) {
        for (TDetCollectionItem& det : N.Det) {
            if (det.Prod.cEAN.trimmed().isEmpty()) {
                det.Prod.cEAN = QStringLiteral("SEM GTIN");
            }
            if (det.Prod.cEANTrib.trimmed().isEmpty()) {
                det.Prod.cEANTrib = QStringLiteral("SEM GTIN");
            }
        }
    }
    const QString versao = doFormatarDecimalNFe(N.infNFe.Versao, 2);
    const bool comProtocolo = !IsVazio(N.procNFe.nProt);
    if (comProtocolo) {
        E.IniciarAbertura("nfeProc");
        E.Atributo("xmlns", kNamespaceNFe);
        E.Atributo("versao", versao);
        E.FecharInicio();
    }
    E.IniciarAbertura("NFe");
    E.Atributo("xmlns", kNamespaceNFe);
    E.FecharInicio();
    E.IniciarAbertura("infNFe");
    E.Atributo("Id", N.infNFe.ID);
    E.Atributo("versao", versao);
    E.FecharInicio();
    doIde();
    doEmit();
    doAvulsa();
    doDest();
    doLocal("retirada", N.Retirada);
    doLocal("entrega", N.Entrega);
    doAutXML();
    doAlertaQuantidade("H01", "det", N.Det.size(), 990, "Itens da NF-e");
    for (std::size_t i = 0; i < N.Det.size(); ++i) {
        doDet(N.Det[i], static_cast<int>(i));
    }
    doTotal();
    doTransp();
    doCobr();
    doPag();
    doInfIntermed();
    doInfAdic();
    doExporta();
    doCompra();
    doCana();
    if (N.infNFe.Versao >= 4.00) {
        doInfRespTec();
    }
    if (!IsVazio(N.infSolicNFF.xSolic)) {
        E.Abrir("infSolicNFF");
        E.Texto("ZT02", "xSolic", 2, 5000, O, N.infSolicNFF.xSolic,
                "Solicitação do pedido de emissão da NFF");
        E.Fechar();
    }
    doAgropecuario();
    doInfPAA();
    E.Fechar(); // infNFe
    doInfNFeSupl();
    doSignature();
    E.Fechar(); // NFe
    if (comProtocolo) {
        doProtNFe();
        E.Fechar();
    }
    return QString::fromUtf8(E.Buffer().data(), static_cast<qsizetype>(E.Buffer().size()));
}

void TGeradorNFe::doAlertaQuantidade(const char* aId, const char* aTag, std::size_t aQuantidade,
                                     std::size_t aMaximo, const char* aDescricao) {
    if (aQuantidade > aMaximo) {
        E.Alerta(aId, aTag, aDescricao,
                 QStringLiteral("Quantidade de ocorrências maior que o máximo permitido (%1)").arg(aMaximo),
                 QString::number(aQuantidade));
    }
}

void TGeradorNFe::doChave() {
    TDadosChaveAcesso dados;
    dados.cUF = N.Ide.cUF;
    dados.dEmi = N.Ide.dEmi.date();
    dados.documento = IsVazio(N.Avulsa.CNPJ) ? N.Emit.CNPJCPF : N.Avulsa.CNPJ;
    dados.modelo = N.Ide.modelo;
    dados.serie = N.Ide.serie;
    dados.nNF = N.Ide.nNF;
    dados.tpEmis = doTpEmisParaCodigo(N.Ide.tpEmis);
    // -1 (and anything below) means "no code yet": one is drawn.
    dados.cNF = N.Ide.cNF < 0 ? 0 : N.Ide.cNF;
    try {
        const TChaveAcesso chave = doMontarChaveAcesso(dados, fSorteio);
        N.infNFe.ID = QStringLiteral("NFe") + chave.chave;
        N.Ide.cDV = chave.cDV;
        N.Ide.cNF = chave.cNF;
    } catch (const EKardoException& e) {
        N.infNFe.ID.clear();
        E.Alerta("A03", "Id", "Chave de acesso", e.Mensagem());
    }
}

// ---------------------------------------------------------------- ide
void TGeradorNFe::doIde() {
    const TIde& I = N.Ide;
    const int cUF = I.cUF;
    E.Abrir("ide");
    E.Inteiro("B02", "cUF", 2, 2, O, I.cUF, "Código IBGE da UF do emitente");
    E.Inteiro("B03", "cNF", 8, 8, O, I.cNF, "Código numérico que compõe a chave de acesso");
    E.Texto("B04", "natOp", 1, 60, O, I.natOp, "Descrição da natureza da operação");
    if (N.infNFe.Versao < 4.00) {
        E.Codigo("B05", "indPag", 1, 1, O, doCodigoLayout(I.indPag), "Indicador da forma de pagamento");
    }
    E.Inteiro("B06", "mod", 2, 2, O, I.modelo, "Modelo do documento fiscal");
    E.Inteiro("B07", "serie", 1, 3, O, I.serie, "Série do documento fiscal");
    E.Inteiro("B08", "nNF", 1, 9, O, I.nNF, "Número do documento fiscal");
    E.Texto("B09", "dhEmi", 25, 25, O, doDataHoraNFe(I.dEmi, fOpcoes.TimeZone, cUF),
            "Data e hora de emissão do documento fiscal", false);
    if (I.modelo == 55 && I.dSaiEnt.isValid()) {
        E.Texto("B10", "dhSaiEnt", 25, 25, P, doDataHoraNFe(I.dSaiEnt, fOpcoes.TimeZone, cUF),
                "Data e hora de saída ou entrada da mercadoria", false);
    }
    E.Data(Dat, "B10a", "dPrevEntrega", P, I.dPrevEntrega, "Data da previsão de entrega");
    E.Codigo("B11", "tpNF", 1, 1, O, doCodigoLayout(I.tpNF), "Tipo do documento fiscal");
    E.Codigo("B11a", "idDest", 1, 1, O, doCodigoLayout(I.idDest),
             "Identificador de local de destino da operação");
    E.Inteiro("B12", "cMunFG", 7, 7, O, I.cMunFG, "Código do município de ocorrência do fato gerador");
    E.Inteiro("B12a", "cMunFGIBS", 7, 7, P, I.cMunFGIBS,
              "Município de ocorrência do fato gerador do IBS/CBS");
    E.Codigo("B21", "tpImp", 1, 1, O, doCodigoLayout(I.tpImp), "Formato de impressão do DANFE");
    E.Inteiro("B22", "tpEmis", 1, 1, O, doTpEmisParaCodigo(I.tpEmis), "Forma de emissão da NF-e");
    E.Inteiro("B23", "cDV", 1, 1, O, I.cDV, "Dígito verificador da chave de acesso");
    E.Inteiro("B24", "tpAmb", 1, 1, O, doTpAmbParaCodigo(I.tpAmb), "Identificação do ambiente");
    E.Codigo("B25", "finNFe", 1, 1, O, doCodigoLayout(I.finNFe), "Finalidade de emissão da NF-e");
    if (I.finNFe == TpcnFinalidadeNFe::fnDebito) {
        E.Texto("B25b", "tpNFDebito", 2, 2, O, I.tpNFDebito, "Tipo de nota de débito");
    }
    if (I.finNFe == TpcnFinalidadeNFe::fnCredito) {
        E.Texto("B25c", "tpNFCredito", 2, 2, O, I.tpNFCredito, "Tipo de nota de crédito");
    }
    E.Codigo("B25a", "indFinal", 1, 1, O, doCodigoLayout(I.indFinal), "Operação com consumidor final");
    E.Codigo("B25b", "indPres", 1, 1, O, doCodigoLayout(I.indPres), "Indicador de presença do comprador");
    if (N.infNFe.Versao >= 4.00 && I.indIntermed != TindIntermed::iiSemOperacao) {
        E.Codigo("B25c", "indIntermed", 1, 1, O, doCodigoLayout(I.indIntermed), "Indicador de intermediador");
    }
    E.Codigo("B26", "procEmi", 1, 1, O, doCodigoLayout(I.procEmi), "Processo de emissão da NF-e");
    E.Texto("B27", "verProc", 1, 20, O, I.verProc, "Versão do processo de emissão");
    if (I.dhCont.isValid() || !IsVazio(I.xJust)) {
        E.Texto("B28", "dhCont", 25, 25, O, doDataHoraNFe(I.dhCont, fOpcoes.TimeZone, cUF),
                "Data e hora de entrada em contingência", false);
        E.Texto("B29", "xJust", 15, 256, O, I.xJust, "Justificativa da entrada em contingência");
    }
    for (const TNFrefCollectionItem& ref : I.NFref) {
        doNFref(ref);
    }
    if (I.gCompraGov) {
        E.Abrir("gCompraGov");
        E.Texto("B31", "tpEnteGov", 1, 1, O, I.gCompraGov->tpEnteGov, "Tipo de ente governamental");
        E.Decimal(De4, "B32", "pRedutor", 1, 7, O, I.gCompraGov->pRedutor,
                  "Percentual de redução de alíquota");
        E.Texto("B33", "tpOperGov", 1, 1, O, I.gCompraGov->tpOperGov, "Tipo de operação com o ente");
        E.Fechar();
    }
    if (!I.gPagAntecipado.refNFe.empty()) {
        E.Abrir("gPagAntecipado");
        for (const QString& chave : I.gPagAntecipado.refNFe) {
            E.Texto("B35", "refNFe", 44, 44, O, chave, "Chave de acesso da NF-e de antecipação", false);
        }
        E.Fechar();
    }
    E.Fechar();
}

void TGeradorNFe::doNFref(const TNFrefCollectionItem& aRef) {
    E.Abrir("NFref");
    if (!IsVazio(aRef.refNFe)) {
        E.Texto("BA02", "refNFe", 44, 44, O, doSomenteDocumento(aRef.refNFe),
                "Chave de acesso da NF-e referenciada", false);
    } else if (!IsVazio(aRef.refNFeSig)) {
        E.Texto("BA02a", "refNFeSig", 44, 44, O, doSomenteDocumento(aRef.refNFeSig),
                "Chave de acesso da NF-e referenciada (sigilo)", false);
    } else if (!IsVazio(aRef.refNF.CNPJ)) {
        E.Abrir("refNF");
        E.Inteiro("BA04", "cUF", 2, 2, O, aRef.refNF.cUF, "Código da UF do emitente");
        E.Texto("BA05", "AAMM", 4, 4, O, aRef.refNF.AAMM, "Ano e mês de emissão");
        E.Texto("BA06", "CNPJ", 14, 14, O, doSomenteDocumento(aRef.refNF.CNPJ), "CNPJ do emitente");
        E.Inteiro("BA07", "mod", 2, 2, O, aRef.refNF.modelo, "Modelo do documento fiscal");
        E.Inteiro("BA08", "serie", 1, 3, O, aRef.refNF.serie, "Série do documento fiscal");
        E.Inteiro("BA09", "nNF", 1, 9, O, aRef.refNF.nNF, "Número do documento fiscal");
        E.Fechar();
    } else if (!IsVazio(aRef.refNFP.CNPJCPF)) {
        const TRefNFP& r = aRef.refNFP;
        E.Abrir("refNFP");
        E.Inteiro("BA11", "cUF", 2, 2, O, r.cUF, "Código da UF do emitente");
        E.Texto("BA12", "AAMM", 4, 4, O, r.AAMM, "Ano e mês de emissão");
        const QString documento = doSomenteDocumento(r.CNPJCPF);
        if (documento.size() == 11) {
            E.Texto("BA14", "CPF", 11, 11, O, documento, "CPF do emitente");
        } else {
            E.Texto("BA13", "CNPJ", 14, 14, O, documento, "CNPJ do emitente");
        }
        E.Texto("BA15", "IE", 1, 14, O, r.IE, "IE do emitente");
        E.Texto("BA16", "mod", 2, 2, O, r.modelo, "Modelo do documento fiscal");
        E.Inteiro("BA17", "serie", 1, 3, O, r.serie, "Série do documento fiscal");
        E.Inteiro("BA18", "nNF", 1, 9, O, r.nNF, "Número do documento fiscal");
        E.Fechar();
    } else if (!IsVazio(aRef.refCTe)) {
        E.Texto("BA19", "refCTe", 44, 44, O, doSomenteDocumento(aRef.refCTe),
                "Chave de acesso do CT-e referenciado", false);
    } else {
        E.Abrir("refECF");
        E.Texto("BA21", "mod", 2, 2, O, aRef.refECF.modelo, "Modelo do documento fiscal");
        E.NumeroTexto("BA22", "nECF", 3, 3, O, aRef.refECF.nECF, "Número de ordem do ECF");
        E.NumeroTexto("BA23", "nCOO", 6, 6, O, aRef.refECF.nCOO, "Número do contador de ordem de operação");
        E.Fechar();
    }
    E.Fechar();
}

// ---------------------------------------------------------------- parties
void TGeradorNFe::doEndereco(const char* aGrupo, const TEndereco& aEnd, bool aEmitente) {
    E.Abrir(aGrupo);
    E.Texto("C06", "xLgr", 2, 60, O, aEnd.xLgr, "Logradouro");
    E.Texto("C07", "nro", 1, 60, O, aEnd.nro, "Número");
    E.Texto("C08", "xCpl", 1, 60, P, aEnd.xCpl, "Complemento");
    E.Texto("C09", "xBairro", 2, 60, O, aEnd.xBairro, "Bairro");
    E.Inteiro("C10", "cMun", 7, 7, O, aEnd.cMun, "Código do município");
    E.Texto("C11", "xMun", 2, 60, O, aEnd.xMun, "Nome do município");
    E.Texto("C12", "UF", 2, 2, O, aEnd.UF, "Sigla da UF");
    E.Inteiro("C13", "CEP", 8, 8, aEmitente ? O : P, aEnd.CEP, "Código do CEP");
    E.Inteiro("C14", "cPais", 4, 4, P, aEnd.cPais, "Código do país");
    E.Texto("C15", "xPais", 1, 60, P, aEnd.xPais, "Nome do país");
    E.Texto("C16", "fone", 6, 14, P, doSomenteDigitos(aEnd.fone), "Telefone", false);
    E.Fechar();
}

void TGeradorNFe::doEmit() {
    const TEmit& em = N.Emit;
    E.Abrir("emit");
    const QString documento = doSomenteDocumento(em.CNPJCPF);
    if (documento.size() == 11) {
        E.Texto("C02a", "CPF", 11, 11, O, documento, "CPF do emitente", false);
    } else {
        E.Texto("C02", "CNPJ", 14, 14, O, documento.rightJustified(14, QLatin1Char('0')), "CNPJ do emitente",
                false);
    }
    E.Texto("C03", "xNome", 2, 60, O, em.xNome, "Razão social ou nome do emitente");
    E.Texto("C04", "xFant", 1, 60, P, em.xFant, "Nome fantasia");
    doEndereco("enderEmit", em.EnderEmit, true);
    const QString ie = em.IE.trimmed().toUpper() == QLatin1String("ISENTO") ? QStringLiteral("ISENTO")
                                                                            : doSomenteDigitos(em.IE);
    E.Texto("C17", "IE", 2, 14, O, ie, "Inscrição estadual do emitente", false);
    E.Texto("C18", "IEST", 2, 14, P, doSomenteDigitos(em.IEST), "IE do substituto tributário", false);
    if (!IsVazio(em.IM)) {
        E.Texto("C19", "IM", 1, 15, O, em.IM, "Inscrição municipal do prestador de serviço");
        E.Texto("C20", "CNAE", 7, 7, P, doSomenteDigitos(em.CNAE), "CNAE fiscal", false);
    }
    E.Codigo("C21", "CRT", 1, 1, O, doCodigoLayout(em.CRT), "Código de regime tributário");
    E.Fechar();
}

void TGeradorNFe::doAvulsa() {
    const TAvulsa& a = N.Avulsa;
    if (IsVazio(a.CNPJ)) {
        return;
    }
    E.Abrir("avulsa");
    E.Texto("D02", "CNPJ", 14, 14, O, doSomenteDocumento(a.CNPJ), "CNPJ do órgão emitente", false);
    E.Texto("D03", "xOrgao", 1, 60, O, a.xOrgao, "Órgão emitente");
    E.Texto("D04", "matr", 1, 60, O, a.matr, "Matrícula do agente");
    E.Texto("D05", "xAgente", 1, 60, O, a.xAgente, "Nome do agente");
    E.Texto("D06", "fone", 6, 14, P, doSomenteDigitos(a.fone), "Telefone", false);
    E.Texto("D07", "UF", 2, 2, O, a.UF, "Sigla da UF");
    E.Texto("D08", "nDAR", 1, 60, P, a.nDAR, "Número do documento de arrecadação");
    E.Data(Dat, "D09", "dEmi", P, a.dEmi, "Data de emissão do documento de arrecadação");
    E.Decimal(De2, "D10", "vDAR", 1, 15, P, a.vDAR, "Valor total do documento de arrecadação");
    E.Texto("D11", "repEmi", 1, 60, O, a.repEmi, "Repartição fiscal emitente");
    E.Data(Dat, "D12", "dPag", P, a.dPag, "Data de pagamento do documento de arrecadação");
    E.Fechar();
}

void TGeradorNFe::doDest() {
    const TDest& d = N.Dest;
    const bool nfce = N.Ide.modelo == 65;
    const QString documento = doSomenteDocumento(d.CNPJCPF);
    const bool exterior = (d.EnderDest.cPais != 0 && d.EnderDest.cPais != 1058) ||
                          d.EnderDest.UF.trimmed().toUpper() == QLatin1String("EX");
    if (nfce && documento.isEmpty() && IsVazio(d.idEstrangeiro) && !exterior) {
        return;
    }
    E.Abrir("dest");
    if (!IsVazio(d.idEstrangeiro) || exterior) {
        E.Texto("E03a", "idEstrangeiro", 0, 20, O, d.idEstrangeiro,
                "Identificação do destinatário estrangeiro");
    } else if (documento.size() == 11) {
        E.Texto("E03", "CPF", 11, 11, O, documento, "CPF do destinatário", false);
    } else {
        E.Texto("E02", "CNPJ", 14, 14, O, documento.isEmpty() ? documento : documento.rightJustified(14, '0'),
                "CNPJ do destinatário", false);
    }
    const bool homologacao = N.Ide.tpAmb == TMotorTipoAmbiente::taHomologacao;
    E.Texto("E04", "xNome", 2, 60, nfce ? P : O,
            homologacao ? QString::fromLatin1(kTextoHomologacaoDest) : d.xNome,
            "Razão social ou nome do destinatário");
    if (!nfce || !IsVazio(d.EnderDest.xLgr)) {
        doEndereco("enderDest", d.EnderDest, false);
    }
    E.Codigo("E16a", "indIEDest", 1, 1, O, doCodigoLayout(d.indIEDest), "Indicador da IE do destinatário");
    if (d.indIEDest != TpcnindIEDest::inIsento) {
        const QString ie =
            d.IE.trimmed().toUpper() == QLatin1String("ISENTO") ? d.IE.trimmed() : doSomenteDigitos(d.IE);
        E.Texto("E17", "IE", 2, 14, P, ie, "Inscrição estadual do destinatário", false);
    }
    E.Texto("E18", "ISUF", 8, 9, P, doSomenteDigitos(d.ISUF), "Inscrição na SUFRAMA", false);
    E.Texto("E18a", "IM", 1, 15, P, d.IM, "Inscrição municipal do tomador do serviço");
    E.Texto("E19", "email", 1, 60, P, d.email, "E-mail do destinatário");
    E.Fechar();
}

void TGeradorNFe::doLocal(const char* aGrupo, const TEntrega& aLocal) {
    if (IsVazio(aLocal.xLgr)) {
        return;
    }
    E.Abrir(aGrupo);
    const QString documento = doSomenteDocumento(aLocal.CNPJCPF);
    if (documento.size() == 11) {
        E.Texto("F02a", "CPF", 11, 11, O, documento, "CPF", false);
    } else {
        E.Texto("F02", "CNPJ", 0, 14, O, documento, "CNPJ", false);
    }
    E.Texto("F02b", "xNome", 2, 60, P, aLocal.xNome, "Razão social ou nome");
    E.Texto("F03", "xLgr", 2, 60, O, aLocal.xLgr, "Logradouro");
    E.Texto("F04", "nro", 1, 60, O, aLocal.nro, "Número");
    E.Texto("F05", "xCpl", 1, 60, P, aLocal.xCpl, "Complemento");
    E.Texto("F06", "xBairro", 2, 60, O, aLocal.xBairro, "Bairro");
    E.Inteiro("F07", "cMun", 7, 7, O, aLocal.cMun, "Código do município");
    E.Texto("F08", "xMun", 2, 60, O, aLocal.xMun, "Nome do município");
    E.Texto("F09", "UF", 2, 2, O, aLocal.UF, "Sigla da UF");
    E.Inteiro("F10", "CEP", 8, 8, P, aLocal.CEP, "Código do CEP");
    E.Inteiro("F11", "cPais", 4, 4, P, aLocal.cPais, "Código do país");
    E.Texto("F12", "xPais", 2, 60, P, aLocal.xPais, "Nome do país");
    E.Texto("F13", "fone", 6, 14, P, doSomenteDigitos(aLocal.fone), "Telefone", false);
    E.Texto("F14", "email", 1, 60, P, aLocal.email, "E-mail");
    const QString ie = aLocal.IE.trimmed().toUpper() == QLatin1String("ISENTO") ? QStringLiteral("ISENTO")
                                                                                : doSomenteDigitos(aLocal.IE);
    E.Texto("F15", "IE", 2, 14, P, ie, "Inscrição estadual", false);
    E.Fechar();
}

void TGeradorNFe::doAutXML() {
    doAlertaQuantidade("GA01", "autXML", N.autXML.size(), 10, "Autorizados a obter o XML");
    for (const TautXMLCollectionItem& aut : N.autXML) {
        E.Abrir("autXML");
        const QString documento = doSomenteDocumento(aut.CNPJCPF);
        if (documento.size() == 11) {
            E.Texto("GA03", "CPF", 11, 11, O, documento, "CPF autorizado", false);
        } else {
            E.Texto("GA02", "CNPJ", 14, 14, O, documento.rightJustified(14, QLatin1Char('0')),
                    "CNPJ autorizado", false);
        }
        E.Fechar();
    }
}

// ---------------------------------------------------------------- det
void TGeradorNFe::doDet(const TDetCollectionItem& aDet, int aIndice) {
    E.IniciarAbertura("det");
    E.Atributo("nItem", QString::number(aDet.Prod.nItem > 0 ? aDet.Prod.nItem : aIndice + 1));
    E.FecharInicio();
    doProd(aDet.Prod, aIndice);
    doImposto(aDet.Imposto);
    if (Tem(aDet.pDevol)) {
        E.Abrir("impostoDevol");
        E.Decimal(De2, "UA02", "pDevol", 1, 6, O, aDet.pDevol, "Percentual da mercadoria devolvida");
        E.Abrir("IPI");
        E.Decimal(De2, "UA04", "vIPIDevol", 1, 15, O, aDet.vIPIDevol, "Valor do IPI devolvido");
        E.Fechar();
        E.Fechar();
    }
    E.Texto("V01", "infAdProd", 1, 500, P, aDet.infAdProd, "Informações adicionais do produto");
    const TobsItem& obs = aDet.obsItem;
    if (!IsVazio(obs.obsCont.xCampo) || !IsVazio(obs.obsFisco.xCampo)) {
        E.Abrir("obsItem");
        if (!IsVazio(obs.obsCont.xCampo)) {
            E.IniciarAbertura("obsCont");
            E.Atributo("xCampo", obs.obsCont.xCampo.trimmed());
            E.FecharInicio();
            E.Texto("VA04", "xTexto", 1, 60, O, obs.obsCont.xTexto, "Conteúdo do campo");
            E.Fechar();
        }
        if (!IsVazio(obs.obsFisco.xCampo)) {
            E.IniciarAbertura("obsFisco");
            E.Atributo("xCampo", obs.obsFisco.xCampo.trimmed());
            E.FecharInicio();
            E.Texto("VA07", "xTexto", 1, 60, O, obs.obsFisco.xTexto, "Conteúdo do campo");
            E.Fechar();
        }
        E.Fechar();
    }
    E.Decimal(De2, "VB01", "vItem", 1, 15, P, aDet.vItem, "Valor total do item");
    if (!IsVazio(aDet.DFeReferenciado.chaveAcesso)) {
        E.Abrir("DFeReferenciado");
        E.Texto("VC02", "chaveAcesso", 44, 44, O, aDet.DFeReferenciado.chaveAcesso, "Chave de acesso do DF-e",
                false);
        E.Inteiro("VC03", "nItem", 1, 3, P, aDet.DFeReferenciado.nItem, "Número do item do DF-e");
        E.Fechar();
    }
    E.Fechar();
}

void TGeradorNFe::doGtin(const char* aId, const char* aTag, const QString& aGtin) {
    // From 4.00 a product without a barcode says so explicitly.
    QString gtin = aGtin.trimmed();
    if (gtin.isEmpty() && N.infNFe.Versao >= 4.00 && N.Ide.dEmi.isValid() &&
        N.Ide.dEmi.date() > QDate(2018, 12, 1)) {
        gtin = QStringLiteral("SEM GTIN");
    }
    if (!gtin.isEmpty() && gtin != QLatin1String("SEM GTIN")) {
        if (!IsGTINDigitoValido(gtin)) {
            E.Alerta(aId, aTag, "Código de barras (GTIN)",
                     QStringLiteral("GTIN com dígito verificador inválido"), gtin);
        } else if (!IsGTINPrefixoValido(gtin)) {
            E.Alerta(aId, aTag, "Código de barras (GTIN)", QStringLiteral("GTIN com prefixo inválido"), gtin);
        }
    }
    E.Texto(aId, aTag, 0, 14, O, gtin, "Código de barras (GTIN)", false);
}

void TGeradorNFe::doProd(const TProd& p, int aIndice) {
    E.Abrir("prod");
    E.Texto("I02", "cProd", 1, 60, O, p.cProd, "Código do produto ou serviço");
    doGtin("I03", "cEAN", p.cEAN);
    E.Texto("I03a", "cBarra", 3, 30, P, p.cBarra, "Código de barras diferente do padrão GTIN");
    const bool homologacaoNFCe =
        aIndice == 0 && N.Ide.modelo == 65 && N.Ide.tpAmb == TMotorTipoAmbiente::taHomologacao;
    E.Texto("I04", "xProd", 1, 120, O, homologacaoNFCe ? QString::fromLatin1(kTextoHomologacaoProd) : p.xProd,
            "Descrição do produto ou serviço");
    E.Texto("I05", "NCM", 2, 8, O, p.NCM, "Código NCM", false);
    for (const QString& nve : p.NVE) {
        E.Texto("I05a", "NVE", 6, 6, O, nve, "Nomenclatura de valor aduaneiro e estatística", false);
    }
    if (!IsVazio(p.CEST)) {
        E.Texto("I05c", "CEST", 7, 7, O, doSomenteDigitos(p.CEST), "Código CEST", false);
        E.Texto("I05d", "indEscala", 1, 1, P, p.indEscala, "Indicador de escala relevante", false);
        E.Texto("I05e", "CNPJFab", 14, 14, P, doSomenteDocumento(p.CNPJFab), "CNPJ do fabricante", false);
    }
    E.Texto("I05f", "cBenef", 8, 10, P, p.cBenef, "Código de benefício fiscal na UF", false);
    for (const TgCred& cred : p.gCred) {
        E.Abrir("gCred");
        E.Texto("I05h", "cCredPresumido", 8, 10, O, cred.cCredPresumido, "Código de crédito presumido",
                false);
        E.Decimal(fPerc, "I05i", "pCredPresumido", 1, 7, O, cred.pCredPresumido,
                  "Percentual do crédito presumido");
        E.Decimal(De2, "I05j", "vCredPresumido", 1, 15, O, cred.vCredPresumido, "Valor do crédito presumido");
        E.Fechar();
    }
    E.Texto("I05k", "tpCredPresIBSZFM", 1, 1, P, p.tpCredPresIBSZFM, "Tipo de crédito presumido IBS ZFM",
            false);
    E.Texto("I06", "EXTIPI", 2, 3, P, p.EXTIPI, "Código EX da TIPI", false);
    E.Especial("I08", "CFOP", 4, 4, O, p.CFOP, "Código fiscal de operações e prestações");
    E.Texto("I09", "uCom", 1, 6, O, p.uCom, "Unidade comercial");
    E.Decimal(De4, "I10", "qCom", 1, 15, O, p.qCom, "Quantidade comercial");
    E.Decimal(fUnit, "I10a", "vUnCom", 1, 21, O, p.vUnCom, "Valor unitário de comercialização");
    E.Decimal(De2, "I11", "vProd", 1, 15, O, p.vProd, "Valor total bruto dos produtos ou serviços");
    doGtin("I12", "cEANTrib", p.cEANTrib);
    E.Texto("I12a", "cBarraTrib", 3, 30, P, p.cBarraTrib, "Código de barras da unidade tributável");
    E.Texto("I13", "uTrib", 1, 6, O, p.uTrib, "Unidade tributável");
    E.Decimal(De4, "I14", "qTrib", 1, 15, O, p.qTrib, "Quantidade tributável");
    E.Decimal(fUnit, "I14a", "vUnTrib", 1, 21, O, p.vUnTrib, "Valor unitário de tributação");
    E.Decimal(De2, "I15", "vFrete", 1, 15, P, p.vFrete, "Valor total do frete");
    E.Decimal(De2, "I16", "vSeg", 1, 15, P, p.vSeg, "Valor total do seguro");
    E.Decimal(De2, "I17", "vDesc", 1, 15, P, p.vDesc, "Valor do desconto");
    E.Decimal(De2, "I17a", "vOutro", 1, 15, P, p.vOutro, "Outras despesas acessórias");
    E.Codigo("I17b", "indTot", 1, 1, O, p.IndTot ? "1" : "0",
             "Indicador de composição do valor total da NF-e");
    E.Texto("I17c", "indBemMovelUsado", 1, 1, P, p.indBemMovelUsado, "Indicador de bem móvel usado", false);
    for (const TDICollectionItem& di : p.DI) {
        E.Abrir("DI");
        E.Texto("I19", "nDI", 1, 15, O, di.nDI, "Número do documento de importação");
        E.Data(Dat, "I20", "dDI", O, di.dDI, "Data de registro do documento de importação");
        E.Texto("I21", "xLocDesemb", 1, 60, O, di.xLocDesemb, "Local de desembaraço");
        E.Texto("I22", "UFDesemb", 2, 2, O, di.UFDesemb, "UF do desembaraço");
        E.Data(Dat, "I23", "dDesemb", O, di.dDesemb, "Data do desembaraço aduaneiro");
        E.Texto("I23a", "tpViaTransp", 1, 2, O, di.tpViaTransp, "Via de transporte internacional", false);
        E.Decimal(De2, "I23b", "vAFRMM", 1, 15, P, di.vAFRMM, "Valor do AFRMM");
        E.Texto("I23c", "tpIntermedio", 1, 1, O, di.tpIntermedio,
                "Forma de importação quanto à intermediação", false);
        const QString documento = doSomenteDocumento(di.CNPJ);
        if (documento.size() == 11) {
            E.Texto("I23d", "CPF", 11, 11, O, documento, "CPF do adquirente ou encomendante", false);
        } else {
            E.Texto("I23d", "CNPJ", 14, 14, P, documento, "CNPJ do adquirente ou encomendante", false);
        }
        E.Texto("I23e", "UFTerceiro", 2, 2, P, di.UFTerceiro, "UF do adquirente ou encomendante");
        E.Texto("I24", "cExportador", 1, 60, O, di.cExportador, "Código do exportador");
        doAlertaQuantidade("I25", "adi", di.adi.size(), 999, "Adições");
        for (const TadiCollectionItem& adi : di.adi) {
            E.Abrir("adi");
            E.Inteiro("I26", "nAdicao", 1, 3, P, adi.nAdicao, "Número da adição");
            E.Inteiro("I27", "nSeqAdic", 1, 5, O, adi.nSeqAdic, "Número sequencial do item dentro da adição");
            E.Texto("I28", "cFabricante", 1, 60, O, adi.cFabricante, "Código do fabricante estrangeiro");
            E.Decimal(De2, "I29", "vDescDI", 1, 15, P, adi.vDescDI, "Valor do desconto do item da DI");
            E.Texto("I29a", "nDraw", 1, 20, P, adi.nDraw, "Número do ato concessório de drawback");
            E.Fechar();
        }
        E.Fechar();
    }
    for (const TdetExportCollectionItem& exp : p.detExport) {
        E.Abrir("detExport");
        E.Texto("I51", "nDraw", 1, 20, P, exp.nDraw, "Número do ato concessório de drawback");
        if (!IsVazio(exp.exportInd.chNFe)) {
            E.Abrir("exportInd");
            E.Texto("I53", "nRE", 0, 12, O, exp.exportInd.nRE, "Número do registro de exportação", false);
            E.Texto("I54", "chNFe", 44, 44, O, exp.exportInd.chNFe,
                    "Chave de acesso da NF-e recebida para exportação", false);
            E.Decimal(De4, "I55", "qExport", 1, 15, O, exp.exportInd.qExport, "Quantidade do item exportado");
            E.Fechar();
        }
        E.Fechar();
    }
    E.Texto("I60", "xPed", 1, 15, P, p.xPed, "Número do pedido de compra");
    E.Texto("I61", "nItemPed", 1, 6, P, p.nItemPed, "Item do pedido de compra", false);
    E.Texto("I70", "nFCI", 36, 36, P, p.nFCI, "Número de controle da FCI", false);
    for (const TrastroCollectionItem& r : p.rastro) {
        E.Abrir("rastro");
        E.Texto("I81", "nLote", 1, 20, O, r.nLote, "Número do lote do produto");
        E.Decimal(De3, "I82", "qLote", 1, 11, O, r.qLote, "Quantidade de produto no lote");
        E.Data(Dat, "I83", "dFab", O, r.dFab, "Data de fabricação ou produção");
        E.Data(Dat, "I84", "dVal", O, r.dVal, "Data de validade");
        E.Texto("I85", "cAgreg", 1, 20, P, r.cAgreg, "Código de agregação");
        E.Fechar();
    }
    if (!IsVazio(p.infProdNFF.cProdFisco)) {
        E.Abrir("infProdNFF");
        E.Texto("I91", "cProdFisco", 14, 14, O, p.infProdNFF.cProdFisco, "Código fiscal do produto");
        E.Texto("I92", "cOperNFF", 1, 5, O, p.infProdNFF.cOperNFF, "Código da operação NFF", false);
        E.Fechar();
    }
    if (!IsVazio(p.infProdEmb.xEmb)) {
        E.Abrir("infProdEmb");
        E.Texto("I94", "xEmb", 1, 8, O, p.infProdEmb.xEmb, "Embalagem do produto");
        E.Decimal(De3, "I95", "qVolEmb", 1, 11, O, p.infProdEmb.qVolEmb, "Volume do produto na embalagem");
        E.Texto("I96", "uEmb", 1, 8, O, p.infProdEmb.uEmb, "Unidade de medida da embalagem");
        E.Fechar();
    }
    if (!IsVazio(p.veicProd.chassi)) {
        doVeicProd(p.veicProd);
    } else if (!IsVazio(p.med.cProdANVISA)) {
        E.Abrir("med");
        E.Texto("K01a", "cProdANVISA", 11, 13, O, p.med.cProdANVISA, "Código de produto da ANVISA");
        E.Texto("K01b", "xMotivoIsencao", 1, 255, P, p.med.xMotivoIsencao, "Motivo da isenção da ANVISA");
        E.Decimal(De2, "K06", "vPMC", 1, 15, O, p.med.vPMC, "Preço máximo ao consumidor");
        E.Fechar();
    } else if (!p.arma.empty()) {
        doAlertaQuantidade("L01", "arma", p.arma.size(), 500, "Armamentos");
        for (const TArmaCollectionItem& arma : p.arma) {
            E.Abrir("arma");
            E.Texto("L02", "tpArma", 1, 1, O, arma.tpArma, "Indicador do tipo de arma de fogo", false);
            E.Texto("L03", "nSerie", 1, 15, O, arma.nSerie, "Número de série da arma");
            E.Texto("L04", "nCano", 1, 15, O, arma.nCano, "Número de série do cano");
            E.Texto("L05", "descr", 1, 256, O, arma.descr, "Descrição completa da arma");
            E.Fechar();
        }
    } else if (p.comb.cProdANP > 0) {
        doComb(p.comb);
    }
    E.Texto("LB01", "nRECOPI", 20, 20, P, p.nRECOPI, "Número do RECOPI", false);
    E.Fechar();
}

void TGeradorNFe::doVeicProd(const TveicProd& v) {
    E.Abrir("veicProd");
    E.Texto("J02", "tpOp", 1, 1, O, v.tpOP, "Tipo da operação", false);
    E.Texto("J03", "chassi", 17, 17, O, v.chassi, "Chassi do veículo", false);
    E.Texto("J04", "cCor", 1, 4, O, v.cCor, "Cor");
    E.Texto("J05", "xCor", 1, 40, O, v.xCor, "Descrição da cor");
    E.Texto("J06", "pot", 1, 4, O, v.pot, "Potência do motor");
    E.Texto("J07", "cilin", 1, 4, O, v.Cilin, "Cilindradas");
    E.Texto("J08", "pesoL", 1, 9, O, v.pesoL, "Peso líquido");
    E.Texto("J09", "pesoB", 1, 9, O, v.pesoB, "Peso bruto");
    E.Texto("J10", "nSerie", 1, 9, O, v.nSerie, "Serial");
    E.Texto("J11", "tpComb", 1, 2, O, v.tpComb, "Tipo de combustível");
    E.Texto("J12", "nMotor", 1, 21, O, v.nMotor, "Número de motor");
    E.Texto("J13", "CMT", 1, 9, O, v.CMT, "Capacidade máxima de tração");
    E.Texto("J14", "dist", 1, 4, O, v.dist, "Distância entre eixos");
    E.Inteiro("J16", "anoMod", 4, 4, O, v.anoMod, "Ano modelo de fabricação");
    E.Inteiro("J17", "anoFab", 4, 4, O, v.anoFab, "Ano de fabricação");
    E.Texto("J18", "tpPint", 1, 1, O, v.tpPint, "Tipo de pintura");
    E.Inteiro("J19", "tpVeic", 1, 2, O, v.tpVeic, "Tipo de veículo");
    E.Inteiro("J20", "espVeic", 1, 1, O, v.espVeic, "Espécie de veículo");
    E.Texto("J21", "VIN", 1, 1, O, v.VIN, "Condição do VIN", false);
    E.Texto("J22", "condVeic", 1, 1, O, v.condVeic, "Condição do veículo", false);
    E.Texto("J23", "cMod", 1, 6, O, v.cMod, "Código marca modelo", false);
    E.Texto("J24", "cCorDENATRAN", 1, 2, O, v.cCorDENATRAN, "Código da cor DENATRAN", false);
    E.Inteiro("J25", "lota", 1, 3, O, v.lota, "Capacidade máxima de lotação");
    E.Texto("J26", "tpRest", 1, 1, O, v.tpRest, "Restrição", false);
    E.Fechar();
}

void TGeradorNFe::doComb(const Tcomb& c) {
    E.Abrir("comb");
    E.Inteiro("LA02", "cProdANP", 9, 9, O, c.cProdANP, "Código de produto da ANP");
    E.Texto("LA03", "descANP", 2, 95, O, c.descANP, "Descrição do produto conforme ANP");
    E.Decimal(De4, "LA03a", "pGLP", 1, 7, P, c.pGLP, "Percentual de GLP");
    E.Decimal(De4, "LA03b", "pGNn", 1, 7, P, c.pGNn, "Percentual de gás natural nacional");
    E.Decimal(De4, "LA03c", "pGNi", 1, 7, P, c.pGNi, "Percentual de gás natural importado");
    E.Decimal(De2, "LA03d", "vPart", 1, 15, P, c.vPart, "Valor de partida");
    E.Texto("LA04", "CODIF", 1, 21, P, c.CODIF, "Código de autorização CODIF", false);
    E.Decimal(De4, "LA05", "qTemp", 1, 16, P, c.qTemp, "Quantidade faturada à temperatura ambiente");
    E.Texto("LA06", "UFCons", 2, 2, O, c.UFcons, "Sigla da UF de consumo");
    const TCIDE& cide = c.CIDE;
    if (Tem(cide.qBCProd) || Tem(cide.vAliqProd) || Tem(cide.vCIDE)) {
        E.Abrir("CIDE");
        E.Decimal(De4, "LA08", "qBCProd", 1, 16, O, cide.qBCProd, "Base de cálculo da CIDE em quantidade");
        E.Decimal(De4, "LA09", "vAliqProd", 1, 15, O, cide.vAliqProd, "Valor da alíquota da CIDE");
        E.Decimal(De2, "LA10", "vCIDE", 1, 15, O, cide.vCIDE, "Valor da CIDE");
        E.Fechar();
    }
    if (c.encerrante.nBico > 0) {
        E.Abrir("encerrante");
        E.Inteiro("LA12", "nBico", 1, 3, O, c.encerrante.nBico, "Número do bico");
        E.Inteiro("LA13", "nBomba", 1, 3, P, c.encerrante.nBomba, "Número da bomba");
        E.Inteiro("LA14", "nTanque", 1, 3, O, c.encerrante.nTanque, "Número do tanque");
        E.Decimal(De3, "LA15", "vEncIni", 1, 15, O, c.encerrante.vEncIni, "Valor do encerrante no início");
        E.Decimal(De3, "LA16", "vEncFin", 1, 15, O, c.encerrante.vEncFin, "Valor do encerrante no final");
        E.Fechar();
    }
    E.Decimal(De4, "LA17", "pBio", 1, 7, P, c.pBio, "Percentual do índice de mistura do biodiesel");
    doAlertaQuantidade("LA18", "origComb", c.origComb.size(), 30, "Origens do combustível");
    for (const TorigCombCollectionItem& orig : c.origComb) {
        E.Abrir("origComb");
        E.Texto("LA19", "indImport", 1, 1, O, orig.indImport, "Indicador de importação", false);
        E.Inteiro("LA20", "cUFOrig", 2, 2, O, orig.cUFOrig, "UF de origem do produtor ou importador");
        E.Decimal(De4, "LA21", "pOrig", 1, 7, O, orig.pOrig, "Percentual originário para a UF");
        E.Fechar();
    }
    E.Fechar();
}

// ---------------------------------------------------------------- imposto
void TGeradorNFe::doImposto(const TImposto& aImp) {
    E.Abrir("imposto");
    E.Decimal(De2, "M02", "vTotTrib", 1, 15, P, aImp.vTotTrib, "Valor aproximado total de tributos");
    if (IsVazio(aImp.ISSQN.cListServ)) {
        doICMS(aImp.ICMS);
        doIPI(aImp.IPI);
        doII(aImp.II);
    } else {
        doIPI(aImp.IPI);
        doISSQN(aImp.ISSQN);
    }
    doPIS(aImp.PIS);
    doPISST(aImp.PISST);
    doCOFINS(aImp.COFINS);
    doCOFINSST(aImp.COFINSST);
    doICMSUFDest(aImp.ICMSUFDest);
    if (aImp.IS) {
        doIS(*aImp.IS);
    }
    if (aImp.IBSCBS) {
        doIBSCBS(*aImp.IBSCBS);
    }
    E.Fechar();
}

void TGeradorNFe::doICMSFCP(const TICMS& c, bool aComBase) {
    if (Tem(c.vBCFCP) || Tem(c.pFCP) || Tem(c.vFCP)) {
        if (aComBase) {
            E.Decimal(De2, "N17a", "vBCFCP", 1, 15, O, c.vBCFCP, "Base de cálculo do FCP");
        }
        E.Decimal(fPerc, "N17b", "pFCP", 1, 7, O, c.pFCP, "Percentual do FCP");
        E.Decimal(De2, "N17c", "vFCP", 1, 15, O, c.vFCP, "Valor do FCP");
    }
}

void TGeradorNFe::doICMSFCPST(const TICMS& c) {
    if (Tem(c.vBCFCPST) || Tem(c.pFCPST) || Tem(c.vFCPST)) {
        E.Decimal(De2, "N23a", "vBCFCPST", 1, 15, O, c.vBCFCPST, "Base de cálculo do FCP retido por ST");
        E.Decimal(fPerc, "N23b", "pFCPST", 1, 7, O, c.pFCPST, "Percentual do FCP retido por ST");
        E.Decimal(De2, "N23d", "vFCPST", 1, 15, O, c.vFCPST, "Valor do FCP retido por ST");
    }
}

// modBCST … vICMSST and the ST FCP.
void TGeradorNFe::doICMSST(const TICMS& c) {
    E.Codigo("N18", "modBCST", 1, 1, O, doCodigoLayout(c.modBCST),
             "Modalidade de determinação da BC do ICMS ST");
    E.Decimal(fPerc, "N19", "pMVAST", 1, 7, P, c.pMVAST,
              "Percentual da margem de valor adicionado do ICMS ST");
    E.Decimal(fPerc, "N20", "pRedBCST", 1, 7, P, c.pRedBCST, "Percentual da redução de BC do ICMS ST");
    E.Decimal(De2, "N21", "vBCST", 1, 15, O, c.vBCST, "Valor da BC do ICMS ST");
    E.Decimal(fPerc, "N22", "pICMSST", 1, 7, O, c.pICMSST, "Alíquota do imposto do ICMS ST");
    E.Decimal(De2, "N23", "vICMSST", 1, 15, O, c.vICMSST, "Valor do ICMS ST");
    doICMSFCPST(c);
}

void TGeradorNFe::doICMSDeson(const TICMS& c) {
    if (Tem(c.vICMSDeson) || !IsVazio(c.motDesICMS)) {
        E.Decimal(De2, "N28a", "vICMSDeson", 1, 15, O, c.vICMSDeson, "Valor do ICMS desonerado");
        E.Texto("N28", "motDesICMS", 1, 2, O, c.motDesICMS, "Motivo da desoneração do ICMS", false);
        E.Texto("N28b", "indDeduzDeson", 1, 1, P, c.indDeduzDeson, "Indica se o ICMS desonerado é deduzido",
                false);
    }
}

void TGeradorNFe::doICMSSTDeson(const TICMS& c) {
    if (Tem(c.vICMSSTDeson) || !IsVazio(c.motDesICMSST)) {
        E.Decimal(De2, "N33a", "vICMSSTDeson", 1, 15, O, c.vICMSSTDeson, "Valor do ICMS ST desonerado");
        E.Texto("N33b", "motDesICMSST", 1, 2, O, c.motDesICMSST, "Motivo da desoneração do ICMS ST", false);
    }
}

// Retained ST of earlier stages: only when given, unless the 938 rejection must be avoided.
void TGeradorNFe::doICMSRetido(const TICMS& c, bool aObrigatorio) {
    const bool temValor = Tem(c.vBCSTRet) || Tem(c.pST) || Tem(c.vICMSSubstituto) || Tem(c.vICMSSTRet);
    if (!aObrigatorio && !temValor && !fForcar938) {
        return;
    }
    E.Decimal(De2, "N26", "vBCSTRet", 1, 15, O, c.vBCSTRet, "Valor da BC do ICMS ST retido");
    if (temValor || fForcar938) {
        E.Decimal(fPerc, "N26a", "pST", 1, 7, aObrigatorio ? P : O, c.pST,
                  "Alíquota suportada pelo consumidor final");
        E.Decimal(De2, "N26b", "vICMSSubstituto", 1, 15, fForcar938 ? O : P, c.vICMSSubstituto,
                  "Valor do ICMS próprio do substituto");
    }
    E.Decimal(De2, "N27", "vICMSSTRet", 1, 15, O, c.vICMSSTRet, "Valor do ICMS ST retido");
}

void TGeradorNFe::doICMSFCPSTRet(const TICMS& c) {
    if (Tem(c.vBCFCPSTRet) || Tem(c.pFCPSTRet) || Tem(c.vFCPSTRet)) {
        E.Decimal(De2, "N27a", "vBCFCPSTRet", 1, 15, O, c.vBCFCPSTRet,
                  "Base de cálculo do FCP retido anteriormente");
        E.Decimal(fPerc, "N27b", "pFCPSTRet", 1, 7, O, c.pFCPSTRet, "Percentual do FCP retido anteriormente");
        E.Decimal(De2, "N27d", "vFCPSTRet", 1, 15, O, c.vFCPSTRet, "Valor do FCP retido anteriormente");
    }
}

// Effective ICMS: only when given, unless the 906 rejection must be avoided.
void TGeradorNFe::doICMSEfetivo(const TICMS& c) {
    if (Tem(c.pRedBCEfet) || Tem(c.vBCEfet) || Tem(c.pICMSEfet) || Tem(c.vICMSEfet) || fForcar906) {
        E.Decimal(fPerc, "N34", "pRedBCEfet", 1, 7, O, c.pRedBCEfet, "Percentual de redução da base efetiva");
        E.Decimal(De2, "N35", "vBCEfet", 1, 15, O, c.vBCEfet, "Valor da base de cálculo efetiva");
        E.Decimal(fPerc, "N36", "pICMSEfet", 1, 7, O, c.pICMSEfet, "Alíquota do ICMS efetiva");
        E.Decimal(De2, "N37", "vICMSEfet", 1, 15, O, c.vICMSEfet, "Valor do ICMS efetivo");
    }
}

void TGeradorNFe::doICMS(const TICMS& c) {
    const bool simples = c.CSOSN != TpcnCSOSNIcms::csosnVazio &&
                         (N.Emit.CRT == TpcnCRT::crtSimplesNacional || N.Emit.CRT == TpcnCRT::crtMEI ||
                          c.CST == TpcnCSTIcms::cstVazio);
    if (!simples && c.CST == TpcnCSTIcms::cstVazio) {
        return;
    }
    E.Abrir("ICMS");
    const char* orig = doCodigoLayout(c.orig);
    if (simples) {
        const char* csosn = doCodigoLayout(c.CSOSN);
        const char* grupo = "ICMSSN900";
        switch (c.CSOSN) {
        case TpcnCSOSNIcms::csosn101:
            grupo = "ICMSSN101";
            break;
        case TpcnCSOSNIcms::csosn102:
        case TpcnCSOSNIcms::csosn103:
        case TpcnCSOSNIcms::csosn300:
        case TpcnCSOSNIcms::csosn400:
            grupo = "ICMSSN102";
            break;
        case TpcnCSOSNIcms::csosn201:
            grupo = "ICMSSN201";
            break;
        case TpcnCSOSNIcms::csosn202:
        case TpcnCSOSNIcms::csosn203:
            grupo = "ICMSSN202";
            break;
        case TpcnCSOSNIcms::csosn500:
            grupo = "ICMSSN500";
            break;
        default:
            break;
        }
        E.Abrir(grupo);
        E.Codigo("N11", "orig", 1, 1, O, orig, "Origem da mercadoria");
        E.Codigo("N12a", "CSOSN", 3, 3, O, csosn, "Código de situação da operação no Simples Nacional");
        switch (c.CSOSN) {
        case TpcnCSOSNIcms::csosn101:
            E.Decimal(fPerc, "N29", "pCredSN", 1, 7, O, c.pCredSN,
                      "Alíquota aplicável de cálculo do crédito");
            E.Decimal(De2, "N30", "vCredICMSSN", 1, 15, O, c.vCredICMSSN, "Valor de crédito do ICMS");
            break;
        case TpcnCSOSNIcms::csosn201:
            doICMSST(c);
            E.Decimal(fPerc, "N29", "pCredSN", 1, 7, O, c.pCredSN,
                      "Alíquota aplicável de cálculo do crédito");
            E.Decimal(De2, "N30", "vCredICMSSN", 1, 15, O, c.vCredICMSSN, "Valor de crédito do ICMS");
            break;
        case TpcnCSOSNIcms::csosn202:
        case TpcnCSOSNIcms::csosn203:
            doICMSST(c);
            break;
        case TpcnCSOSNIcms::csosn500:
            doICMSRetido(c, false);
            doICMSFCPSTRet(c);
            doICMSEfetivo(c);
            break;
        case TpcnCSOSNIcms::csosn900:
            if (Tem(c.vBC) || Tem(c.pICMS) || Tem(c.vICMS)) {
                E.Codigo("N13", "modBC", 1, 1, O, doCodigoLayout(c.modBC),
                         "Modalidade de determinação da BC");
                E.Decimal(De2, "N15", "vBC", 1, 15, O, c.vBC, "Valor da BC do ICMS");
                E.Decimal(fPerc, "N14", "pRedBC", 1, 7, P, c.pRedBC, "Percentual de redução da BC");
                E.Decimal(fPerc, "N16", "pICMS", 1, 7, O, c.pICMS, "Alíquota do imposto");
                E.Decimal(De2, "N17", "vICMS", 1, 15, O, c.vICMS, "Valor do ICMS");
            }
            if (Tem(c.vBCST) || Tem(c.pICMSST) || Tem(c.vICMSST)) {
                doICMSST(c);
            }
            if (Tem(c.pCredSN) || Tem(c.vCredICMSSN)) {
                E.Decimal(fPerc, "N29", "pCredSN", 1, 7, O, c.pCredSN,
                          "Alíquota aplicável de cálculo do crédito");
                E.Decimal(De2, "N30", "vCredICMSSN", 1, 15, O, c.vCredICMSSN, "Valor de crédito do ICMS");
            }
            break;
        default:
            break;
        }
        E.Fechar();
        E.Fechar();
        return;
    }

    const char* cst = doCodigoLayout(c.CST);
    const char* grupo = "ICMS90";
    switch (c.CST) {
    case TpcnCSTIcms::cst00:
        grupo = "ICMS00";
        break;
    case TpcnCSTIcms::cst02:
        grupo = "ICMS02";
        break;
    case TpcnCSTIcms::cst10:
        grupo = "ICMS10";
        break;
    case TpcnCSTIcms::cst15:
        grupo = "ICMS15";
        break;
    case TpcnCSTIcms::cst20:
        grupo = "ICMS20";
        break;
    case TpcnCSTIcms::cst30:
        grupo = "ICMS30";
        break;
    case TpcnCSTIcms::cst40:
    case TpcnCSTIcms::cst41:
    case TpcnCSTIcms::cst50:
        grupo = "ICMS40";
        break;
    case TpcnCSTIcms::cst51:
        grupo = "ICMS51";
        break;
    case TpcnCSTIcms::cst53:
        grupo = "ICMS53";
        break;
    case TpcnCSTIcms::cst60:
        grupo = "ICMS60";
        break;
    case TpcnCSTIcms::cst61:
        grupo = "ICMS61";
        break;
    case TpcnCSTIcms::cst70:
        grupo = "ICMS70";
        break;
    case TpcnCSTIcms::cstPart10:
    case TpcnCSTIcms::cstPart20:
    case TpcnCSTIcms::cstPart90:
        grupo = "ICMSPart";
        break;
    case TpcnCSTIcms::cstRep41:
    case TpcnCSTIcms::cstRep60:
        grupo = "ICMSST";
        break;
    default:
        break;
    }
    E.Abrir(grupo);
    E.Codigo("N11", "orig", 1, 1, O, orig, "Origem da mercadoria");
    E.Codigo("N12", "CST", 2, 2, O, cst, "Tributação do ICMS");
    const char* modBC = doCodigoLayout(c.modBC);
    switch (c.CST) {
    case TpcnCSTIcms::cst00:
        E.Codigo("N13", "modBC", 1, 1, O, modBC, "Modalidade de determinação da BC");
        E.Decimal(De2, "N15", "vBC", 1, 15, O, c.vBC, "Valor da BC do ICMS");
        E.Decimal(fPerc, "N16", "pICMS", 1, 7, O, c.pICMS, "Alíquota do imposto");
        E.Decimal(De2, "N17", "vICMS", 1, 15, O, c.vICMS, "Valor do ICMS");
        doICMSFCP(c, false);
        break;
    case TpcnCSTIcms::cst02:
        E.Decimal(De4, "N37a", "qBCMono", 1, 16, P, c.qBCMono, "Quantidade tributada");
        E.Decimal(fPerc, "N37b", "adRemICMS", 1, 7, O, c.adRemICMS, "Alíquota ad rem do imposto");
        E.Decimal(De2, "N37c", "vICMSMono", 1, 15, O, c.vICMSMono, "Valor do ICMS próprio");
        break;
    case TpcnCSTIcms::cst10:
        E.Codigo("N13", "modBC", 1, 1, O, modBC, "Modalidade de determinação da BC");
        E.Decimal(De2, "N15", "vBC", 1, 15, O, c.vBC, "Valor da BC do ICMS");
        E.Decimal(fPerc, "N16", "pICMS", 1, 7, O, c.pICMS, "Alíquota do imposto");
        E.Decimal(De2, "N17", "vICMS", 1, 15, O, c.vICMS, "Valor do ICMS");
        doICMSFCP(c, true);
        doICMSST(c);
        doICMSSTDeson(c);
        break;
    case TpcnCSTIcms::cst15:
        E.Decimal(De4, "N37a", "qBCMono", 1, 16, P, c.qBCMono, "Quantidade tributada");
        E.Decimal(fPerc, "N37b", "adRemICMS", 1, 7, O, c.adRemICMS, "Alíquota ad rem do imposto");
        E.Decimal(De2, "N37c", "vICMSMono", 1, 15, O, c.vICMSMono, "Valor do ICMS próprio");
        E.Decimal(De4, "N37d", "qBCMonoReten", 1, 16, P, c.qBCMonoReten,
                  "Quantidade tributada sujeita a retenção");
        E.Decimal(fPerc, "N37e", "adRemICMSReten", 1, 7, O, c.adRemICMSReten, "Alíquota ad rem com retenção");
        E.Decimal(De2, "N37f", "vICMSMonoReten", 1, 15, O, c.vICMSMonoReten, "Valor do ICMS com retenção");
        if (Tem(c.pRedAdRem) || !IsVazio(c.motRedAdRem)) {
            E.Decimal(De2, "N37g", "pRedAdRem", 1, 6, O, c.pRedAdRem,
                      "Percentual de redução do valor da alíquota");
            E.Texto("N37h", "motRedAdRem", 1, 1, O, c.motRedAdRem, "Motivo da redução do ad rem", false);
        }
        break;
    case TpcnCSTIcms::cst20:
        E.Codigo("N13", "modBC", 1, 1, O, modBC, "Modalidade de determinação da BC");
        E.Decimal(fPerc, "N14", "pRedBC", 1, 7, O, c.pRedBC, "Percentual de redução da BC");
        E.Decimal(De2, "N15", "vBC", 1, 15, O, c.vBC, "Valor da BC do ICMS");
        E.Decimal(fPerc, "N16", "pICMS", 1, 7, O, c.pICMS, "Alíquota do imposto");
        E.Decimal(De2, "N17", "vICMS", 1, 15, O, c.vICMS, "Valor do ICMS");
        doICMSFCP(c, true);
        doICMSDeson(c);
        break;
    case TpcnCSTIcms::cst30:
        doICMSST(c);
        doICMSDeson(c);
        break;
    case TpcnCSTIcms::cst40:
    case TpcnCSTIcms::cst41:
    case TpcnCSTIcms::cst50:
        doICMSDeson(c);
        break;
    case TpcnCSTIcms::cst51:
        if (Tem(c.vBC)) {
            E.Codigo("N13", "modBC", 1, 1, O, modBC, "Modalidade de determinação da BC");
        }
        E.Decimal(fPerc, "N14", "pRedBC", 1, 7, P, c.pRedBC, "Percentual de redução da BC");
        E.Texto("N14a", "cBenefRBC", 8, 10, P, c.cBenefRBC, "Código de benefício fiscal da redução de base",
                false);
        E.Decimal(De2, "N15", "vBC", 1, 15, P, c.vBC, "Valor da BC do ICMS");
        E.Decimal(fPerc, "N16", "pICMS", 1, 7, P, c.pICMS, "Alíquota do imposto");
        E.Decimal(De2, "N16a", "vICMSOp", 1, 15, P, c.vICMSOp, "Valor do ICMS da operação");
        E.Decimal(fPerc, "N16b", "pDif", 1, 7, P, c.pDif, "Percentual do diferimento");
        E.Decimal(De2, "N16c", "vICMSDif", 1, 15, P, c.vICMSDif, "Valor do ICMS diferido");
        E.Decimal(De2, "N17", "vICMS", 1, 15, P, c.vICMS, "Valor do ICMS");
        doICMSFCP(c, true);
        if (Tem(c.pFCPDif) || Tem(c.vFCPDif) || Tem(c.vFCPEfet)) {
            E.Decimal(fPerc, "N17d", "pFCPDif", 1, 7, O, c.pFCPDif, "Percentual do diferimento do FCP");
            E.Decimal(De2, "N17e", "vFCPDif", 1, 15, O, c.vFCPDif, "Valor do FCP diferido");
            E.Decimal(De2, "N17f", "vFCPEfet", 1, 15, P, c.vFCPEfet, "Valor efetivo do FCP");
        }
        break;
    case TpcnCSTIcms::cst53:
        E.Decimal(De4, "N37a", "qBCMono", 1, 16, P, c.qBCMono, "Quantidade tributada");
        E.Decimal(fPerc, "N37b", "adRemICMS", 1, 7, P, c.adRemICMS, "Alíquota ad rem do imposto");
        E.Decimal(De2, "N37i", "vICMSMonoOp", 1, 15, P, c.vICMSMonoOp, "Valor do ICMS da operação");
        E.Decimal(fPerc, "N16b", "pDif", 1, 7, P, c.pDif, "Percentual do diferimento");
        E.Decimal(De2, "N37j", "vICMSMonoDif", 1, 15, P, c.vICMSMonoDif, "Valor do ICMS diferido");
        E.Decimal(De2, "N37c", "vICMSMono", 1, 15, P, c.vICMSMono, "Valor do ICMS próprio devido");
        E.Decimal(De4, "N37k", "qBCMonoDif", 1, 16, P, c.qBCMonoDif, "Quantidade tributada diferida");
        E.Decimal(fPerc, "N37l", "adRemICMSDif", 1, 7, P, c.adRemICMSDif, "Alíquota ad rem diferida");
        break;
    case TpcnCSTIcms::cst60:
        doICMSRetido(c, false);
        doICMSFCPSTRet(c);
        doICMSEfetivo(c);
        break;
    case TpcnCSTIcms::cst61:
        E.Decimal(De4, "N37m", "qBCMonoRet", 1, 16, P, c.qBCMonoRet,
                  "Quantidade tributada retida anteriormente");
        E.Decimal(fPerc, "N37n", "adRemICMSRet", 1, 7, O, c.adRemICMSRet,
                  "Alíquota ad rem retida anteriormente");
        E.Decimal(De2, "N37o", "vICMSMonoRet", 1, 15, O, c.vICMSMonoRet,
                  "Valor do ICMS retido anteriormente");
        break;
    case TpcnCSTIcms::cst70:
        E.Codigo("N13", "modBC", 1, 1, O, modBC, "Modalidade de determinação da BC");
        E.Decimal(fPerc, "N14", "pRedBC", 1, 7, O, c.pRedBC, "Percentual de redução da BC");
        E.Decimal(De2, "N15", "vBC", 1, 15, O, c.vBC, "Valor da BC do ICMS");
        E.Decimal(fPerc, "N16", "pICMS", 1, 7, O, c.pICMS, "Alíquota do imposto");
        E.Decimal(De2, "N17", "vICMS", 1, 15, O, c.vICMS, "Valor do ICMS");
        doICMSFCP(c, true);
        doICMSST(c);
        doICMSDeson(c);
        doICMSSTDeson(c);
        break;
    case TpcnCSTIcms::cst90:
        if (Tem(c.vBC) || Tem(c.pICMS) || Tem(c.vICMS)) {
            E.Codigo("N13", "modBC", 1, 1, O, modBC, "Modalidade de determinação da BC");
            E.Decimal(De2, "N15", "vBC", 1, 15, O, c.vBC, "Valor da BC do ICMS");
            E.Decimal(fPerc, "N14", "pRedBC", 1, 7, P, c.pRedBC, "Percentual de redução da BC");
            E.Texto("N14a", "cBenefRBC", 8, 10, P, c.cBenefRBC,
                    "Código de benefício fiscal da redução de base", false);
            E.Decimal(fPerc, "N16", "pICMS", 1, 7, O, c.pICMS, "Alíquota do imposto");
            if (Tem(c.vICMSOp) || Tem(c.pDif) || Tem(c.vICMSDif)) {
                E.Decimal(De2, "N16a", "vICMSOp", 1, 15, O, c.vICMSOp, "Valor do ICMS da operação");
                E.Decimal(fPerc, "N16b", "pDif", 1, 7, O, c.pDif, "Percentual do diferimento");
                E.Decimal(De2, "N16c", "vICMSDif", 1, 15, O, c.vICMSDif, "Valor do ICMS diferido");
            }
            E.Decimal(De2, "N17", "vICMS", 1, 15, O, c.vICMS, "Valor do ICMS");
            doICMSFCP(c, true);
            if (Tem(c.pFCPDif) || Tem(c.vFCPDif) || Tem(c.vFCPEfet)) {
                E.Decimal(fPerc, "N17d", "pFCPDif", 1, 7, O, c.pFCPDif, "Percentual do diferimento do FCP");
                E.Decimal(De2, "N17e", "vFCPDif", 1, 15, O, c.vFCPDif, "Valor do FCP diferido");
                E.Decimal(De2, "N17f", "vFCPEfet", 1, 15, P, c.vFCPEfet, "Valor efetivo do FCP");
            }
        }
        if (Tem(c.vBCST) || Tem(c.pICMSST) || Tem(c.vICMSST)) {
            doICMSST(c);
        }
        doICMSDeson(c);
        doICMSSTDeson(c);
        break;
    case TpcnCSTIcms::cstPart10:
    case TpcnCSTIcms::cstPart20:
    case TpcnCSTIcms::cstPart90:
        E.Codigo("N13", "modBC", 1, 1, O, modBC, "Modalidade de determinação da BC");
        E.Decimal(De2, "N15", "vBC", 1, 15, O, c.vBC, "Valor da BC do ICMS");
        E.Decimal(fPerc, "N14", "pRedBC", 1, 7, P, c.pRedBC, "Percentual de redução da BC");
        E.Decimal(fPerc, "N16", "pICMS", 1, 7, O, c.pICMS, "Alíquota do imposto");
        E.Decimal(De2, "N17", "vICMS", 1, 15, O, c.vICMS, "Valor do ICMS");
        doICMSST(c);
        E.Decimal(fPerc, "N25", "pBCOp", 1, 7, O, c.pBCOp, "Percentual da BC da operação própria");
        E.Texto("N24", "UFST", 2, 2, O, c.UFST, "UF para a qual é devido o ICMS ST");
        doICMSDeson(c);
        break;
    case TpcnCSTIcms::cstRep41:
    case TpcnCSTIcms::cstRep60:
        doICMSRetido(c, true);
        doICMSFCPSTRet(c);
        E.Decimal(De2, "N31", "vBCSTDest", 1, 15, O, c.vBCSTDest, "Valor da BC do ICMS ST da UF de destino");
        E.Decimal(De2, "N32", "vICMSSTDest", 1, 15, O, c.vICMSSTDest, "Valor do ICMS ST da UF de destino");
        doICMSEfetivo(c);
        break;
    default:
        break;
    }
    E.Fechar();
    E.Fechar();
}

void TGeradorNFe::doIPI(const TIPI& ipi) {
    if (ipi.CST == TpcnCstIpi::ipiVazio) {
        return;
    }
    bool tributado = false;
    switch (ipi.CST) {
    case TpcnCstIpi::ipi00:
    case TpcnCstIpi::ipi49:
    case TpcnCstIpi::ipi50:
    case TpcnCstIpi::ipi99:
        tributado = true;
        break;
    default:
        break;
    }
    if (!tributado && !fOpcoes.GerarTagIPIparaNaoTributado) {
        return;
    }
    E.Abrir("IPI");
    E.Texto("O03", "CNPJProd", 14, 14, P, doSomenteDocumento(ipi.CNPJProd), "CNPJ do produtor da mercadoria",
            false);
    E.Texto("O04", "cSelo", 1, 60, P, ipi.cSelo, "Código do selo de controle IPI");
    E.Inteiro("O05", "qSelo", 1, 12, P, ipi.qSelo, "Quantidade de selo de controle");
    E.Texto("O06", "cEnq", 1, 3, O, ipi.cEnq, "Código de enquadramento legal do IPI");
    if (tributado) {
        E.Abrir("IPITrib");
        E.Codigo("O09", "CST", 2, 2, O, doCodigoLayout(ipi.CST), "Código da situação tributária do IPI");
        const bool porAliquota = Tem(ipi.vBC) || Tem(ipi.pIPI);
        const bool porQuantidade = Tem(ipi.qUnid) || Tem(ipi.vUnid);
        if (porAliquota && porQuantidade) {
            E.Alerta("O07", "IPITrib", "IPI",
                     QStringLiteral(
                         "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e "
                         "<vUnid>"));
        }
        if (porQuantidade) {
            E.Decimal(De4, "O11", "qUnid", 1, 16, O, ipi.qUnid, "Quantidade total na unidade padrão");
            E.Decimal(De4, "O12", "vUnid", 1, 15, O, ipi.vUnid, "Valor por unidade tributável");
        } else {
            E.Decimal(De2, "O10", "vBC", 1, 15, O, ipi.vBC, "Valor da BC do IPI");
            E.Decimal(fPerc, "O13", "pIPI", 1, 7, O, ipi.pIPI, "Alíquota do IPI");
        }
        E.Decimal(De2, "O14", "vIPI", 1, 15, O, ipi.vIPI, "Valor do IPI");
        E.Fechar();
    } else {
        E.Abrir("IPINT");
        E.Codigo("O09", "CST", 2, 2, O, doCodigoLayout(ipi.CST), "Código da situação tributária do IPI");
        E.Fechar();
    }
    E.Fechar();
}

void TGeradorNFe::doII(const TII& ii) {
    if (!Tem(ii.vBC) && !Tem(ii.vDespAdu) && !Tem(ii.vII) && !Tem(ii.vIOF)) {
        return;
    }
    E.Abrir("II");
    E.Decimal(De2, "P02", "vBC", 1, 15, O, ii.vBC, "Valor da BC do imposto de importação");
    E.Decimal(De2, "P03", "vDespAdu", 1, 15, O, ii.vDespAdu, "Valor das despesas aduaneiras");
    E.Decimal(De2, "P04", "vII", 1, 15, O, ii.vII, "Valor do imposto de importação");
    E.Decimal(De2, "P05", "vIOF", 1, 15, O, ii.vIOF, "Valor do IOF");
    E.Fechar();
}

void TGeradorNFe::doISSQN(const TISSQN& s) {
    E.Abrir("ISSQN");
    E.Decimal(De2, "U02", "vBC", 1, 15, O, s.vBC, "Valor da BC do ISSQN");
    E.Decimal(fPerc, "U03", "vAliq", 1, 7, O, s.vAliq, "Alíquota do ISSQN");
    E.Decimal(De2, "U04", "vISSQN", 1, 15, O, s.vISSQN, "Valor do ISSQN");
    E.Inteiro("U05", "cMunFG", 7, 7, O, s.cMunFG, "Código do município de ocorrência do fato gerador");
    E.Texto("U06", "cListServ", 5, 5, O, s.cListServ, "Item da lista de serviços", false);
    E.Decimal(De2, "U07", "vDeducao", 1, 15, P, s.vDeducao, "Valor dedução para redução da BC");
    E.Decimal(De2, "U08", "vOutro", 1, 15, P, s.vOutro, "Valor outras retenções");
    E.Decimal(De2, "U09", "vDescIncond", 1, 15, P, s.vDescIncond, "Valor desconto incondicionado");
    E.Decimal(De2, "U10", "vDescCond", 1, 15, P, s.vDescCond, "Valor desconto condicionado");
    E.Decimal(De2, "U11", "vISSRet", 1, 15, P, s.vISSRet, "Valor retenção ISS");
    E.Texto("U12", "indISS", 1, 1, O, s.indISS, "Indicador da exigibilidade do ISS", false);
    E.Texto("U13", "cServico", 1, 20, P, s.cServico, "Código do serviço prestado dentro do município");
    E.Inteiro("U14", "cMun", 7, 7, P, s.cMun, "Código do município de incidência do imposto");
    E.Inteiro("U15", "cPais", 4, 4, P, s.cPais, "Código do país onde o serviço foi prestado");
    E.Texto("U16", "nProcesso", 1, 30, P, s.nProcesso, "Número do processo judicial ou administrativo");
    E.Texto("U17", "indIncentivo", 1, 1, O, s.indIncentivo, "Indicador de incentivo fiscal", false);
    E.Fechar();
}

void TGeradorNFe::doPIS(const TPIS& pis) {
    if (pis.CST == TpcnCstPis::pisVazio) {
        return;
    }
    const char* cst = doCodigoLayout(pis.CST);
    E.Abrir("PIS");
    switch (pis.CST) {
    case TpcnCstPis::pis01:
    case TpcnCstPis::pis02:
        E.Abrir("PISAliq");
        E.Codigo("Q06", "CST", 2, 2, O, cst, "Código de situação tributária do PIS");
        E.Decimal(De2, "Q07", "vBC", 1, 15, O, pis.vBC, "Valor da BC do PIS");
        E.Decimal(fPerc, "Q08", "pPIS", 1, 7, O, pis.pPIS, "Alíquota do PIS (em percentual)");
        E.Decimal(De2, "Q09", "vPIS", 1, 15, O, pis.vPIS, "Valor do PIS");
        break;
    case TpcnCstPis::pis03:
        E.Abrir("PISQtde");
        E.Codigo("Q06", "CST", 2, 2, O, cst, "Código de situação tributária do PIS");
        E.Decimal(De4, "Q10", "qBCProd", 1, 16, O, pis.qBCProd, "Quantidade vendida");
        E.Decimal(De4, "Q11", "vAliqProd", 1, 15, O, pis.vAliqProd, "Alíquota do PIS (em reais)");
        E.Decimal(De2, "Q09", "vPIS", 1, 15, O, pis.vPIS, "Valor do PIS");
        break;
    case TpcnCstPis::pis04:
    case TpcnCstPis::pis05:
    case TpcnCstPis::pis06:
    case TpcnCstPis::pis07:
    case TpcnCstPis::pis08:
    case TpcnCstPis::pis09:
        E.Abrir("PISNT");
        E.Codigo("Q06", "CST", 2, 2, O, cst, "Código de situação tributária do PIS");
        break;
    default: {
        E.Abrir("PISOutr");
        E.Codigo("Q06", "CST", 2, 2, O, cst, "Código de situação tributária do PIS");
        const bool porAliquota = Tem(pis.vBC) || Tem(pis.pPIS);
        const bool porQuantidade = Tem(pis.qBCProd) || Tem(pis.vAliqProd);
        if (porAliquota && porQuantidade) {
            E.Alerta("Q05", "PISOutr", "PIS",
                     QStringLiteral(
                         "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> "
                         "e <vAliqProd>"));
        }
        if (porQuantidade) {
            E.Decimal(De4, "Q10", "qBCProd", 1, 16, O, pis.qBCProd, "Quantidade vendida");
            E.Decimal(De4, "Q11", "vAliqProd", 1, 15, O, pis.vAliqProd, "Alíquota do PIS (em reais)");
        } else {
            E.Decimal(De2, "Q07", "vBC", 1, 15, O, pis.vBC, "Valor da BC do PIS");
            E.Decimal(fPerc, "Q08", "pPIS", 1, 7, O, pis.pPIS, "Alíquota do PIS (em percentual)");
        }
        E.Decimal(De2, "Q09", "vPIS", 1, 15, O, pis.vPIS, "Valor do PIS");
        break;
    }
    }
    E.Fechar();
    E.Fechar();
}

void TGeradorNFe::doPISST(const TPISST& st) {
    if (!Tem(st.vBC) && !Tem(st.qBCProd) && !Tem(st.vPIS) && !Tem(st.pPIS) && !Tem(st.vAliqProd)) {
        return;
    }
    E.Abrir("PISST");
    const bool porAliquota = Tem(st.vBC) || Tem(st.pPIS);
    const bool porQuantidade = Tem(st.qBCProd) || Tem(st.vAliqProd);
    if (porAliquota && porQuantidade) {
        E.Alerta("R01", "PISST", "PIS ST",
                 QStringLiteral(
                     "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
                     "<vAliqProd>"));
    }
    if (porQuantidade) {
        E.Decimal(De4, "R04", "qBCProd", 1, 16, O, st.qBCProd, "Quantidade vendida");
        E.Decimal(De4, "R05", "vAliqProd", 1, 15, O, st.vAliqProd, "Alíquota do PIS ST (em reais)");
    } else {
        E.Decimal(De2, "R02", "vBC", 1, 15, O, st.vBC, "Valor da BC do PIS ST");
        E.Decimal(fPerc, "R03", "pPIS", 1, 7, O, st.pPIS, "Alíquota do PIS ST (em percentual)");
    }
    E.Decimal(De2, "R06", "vPIS", 1, 15, O, st.vPIS, "Valor do PIS ST");
    E.Texto("R07", "indSomaPISST", 1, 1, P, st.indSomaPISST, "Indica se o PIS ST compõe o valor total",
            false);
    E.Fechar();
}

void TGeradorNFe::doCOFINS(const TCOFINS& cof) {
    if (cof.CST == TpcnCstCofins::cofVazio) {
        return;
    }
    const char* cst = doCodigoLayout(cof.CST);
    E.Abrir("COFINS");
    switch (cof.CST) {
    case TpcnCstCofins::cof01:
    case TpcnCstCofins::cof02:
        E.Abrir("COFINSAliq");
        E.Codigo("S06", "CST", 2, 2, O, cst, "Código de situação tributária da COFINS");
        E.Decimal(De2, "S07", "vBC", 1, 15, O, cof.vBC, "Valor da BC da COFINS");
        E.Decimal(fPerc, "S08", "pCOFINS", 1, 7, O, cof.pCOFINS, "Alíquota da COFINS (em percentual)");
        E.Decimal(De2, "S11", "vCOFINS", 1, 15, O, cof.vCOFINS, "Valor da COFINS");
        break;
    case TpcnCstCofins::cof03:
        E.Abrir("COFINSQtde");
        E.Codigo("S06", "CST", 2, 2, O, cst, "Código de situação tributária da COFINS");
        E.Decimal(De4, "S09", "qBCProd", 1, 16, O, cof.qBCProd, "Quantidade vendida");
        E.Decimal(De4, "S10", "vAliqProd", 1, 15, O, cof.vAliqProd, "Alíquota da COFINS (em reais)");
        E.Decimal(De2, "S11", "vCOFINS", 1, 15, O, cof.vCOFINS, "Valor da COFINS");
        break;
    case TpcnCstCofins::cof04:
    case TpcnCstCofins::cof05:
    case TpcnCstCofins::cof06:
    case TpcnCstCofins::cof07:
    case TpcnCstCofins::cof08:
    case TpcnCstCofins::cof09:
        E.Abrir("COFINSNT");
        E.Codigo("S06", "CST", 2, 2, O, cst, "Código de situação tributária da COFINS");
        break;
    default: {
        E.Abrir("COFINSOutr");
        E.Codigo("S06", "CST", 2, 2, O, cst, "Código de situação tributária da COFINS");
        const bool porAliquota = Tem(cof.vBC) || Tem(cof.pCOFINS);
        const bool porQuantidade = Tem(cof.qBCProd) || Tem(cof.vAliqProd);
        if (porAliquota && porQuantidade) {
            E.Alerta(
                "S05", "COFINSOutr", "COFINS",
                QStringLiteral("As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG "
                               "<qBCProd> e <vAliqProd>"));
        }
        if (porQuantidade) {
            E.Decimal(De4, "S09", "qBCProd", 1, 16, O, cof.qBCProd, "Quantidade vendida");
            E.Decimal(De4, "S10", "vAliqProd", 1, 15, O, cof.vAliqProd, "Alíquota da COFINS (em reais)");
        } else {
            E.Decimal(De2, "S07", "vBC", 1, 15, O, cof.vBC, "Valor da BC da COFINS");
            E.Decimal(fPerc, "S08", "pCOFINS", 1, 7, O, cof.pCOFINS, "Alíquota da COFINS (em percentual)");
        }
        E.Decimal(De2, "S11", "vCOFINS", 1, 15, O, cof.vCOFINS, "Valor da COFINS");
        break;
    }
    }
    E.Fechar();
    E.Fechar();
}

void TGeradorNFe::doCOFINSST(const TCOFINSST& st) {
    if (!Tem(st.vBC) && !Tem(st.qBCProd) && !Tem(st.vCOFINS) && !Tem(st.pCOFINS) && !Tem(st.vAliqProd)) {
        return;
    }
    E.Abrir("COFINSST");
    const bool porAliquota = Tem(st.vBC) || Tem(st.pCOFINS);
    const bool porQuantidade = Tem(st.qBCProd) || Tem(st.vAliqProd);
    if (porAliquota && porQuantidade) {
        E.Alerta("T01", "COFINSST", "COFINS ST",
                 QStringLiteral(
                     "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> "
                     "e <vAliqProd>"));
    }
    if (porQuantidade) {
        E.Decimal(De4, "T04", "qBCProd", 1, 16, O, st.qBCProd, "Quantidade vendida");
        E.Decimal(De4, "T05", "vAliqProd", 1, 15, O, st.vAliqProd, "Alíquota da COFINS ST (em reais)");
    } else {
        E.Decimal(De2, "T02", "vBC", 1, 15, O, st.vBC, "Valor da BC da COFINS ST");
        E.Decimal(fPerc, "T03", "pCOFINS", 1, 7, O, st.pCOFINS, "Alíquota da COFINS ST (em percentual)");
    }
    E.Decimal(De2, "T06", "vCOFINS", 1, 15, O, st.vCOFINS, "Valor da COFINS ST");
    E.Texto("T07", "indSomaCOFINSST", 1, 1, P, st.indSomaCOFINSST,
            "Indica se a COFINS ST compõe o valor total", false);
    E.Fechar();
}

void TGeradorNFe::doICMSUFDest(const TICMSUFDest& u) {
    if (!Tem(u.vBCUFDest)) {
        return;
    }
    E.Abrir("ICMSUFDest");
    E.Decimal(De2, "NA03", "vBCUFDest", 1, 15, O, u.vBCUFDest, "Valor da BC do ICMS na UF de destino");
    E.Decimal(De2, "NA04", "vBCFCPUFDest", 1, 15, P, u.vBCFCPUFDest, "Valor da BC do FCP na UF de destino");
    E.Decimal(fPerc, "NA05", "pFCPUFDest", 1, 7, P, u.pFCPUFDest, "Percentual do FCP na UF de destino");
    E.Decimal(fPerc, "NA07", "pICMSUFDest", 1, 7, O, u.pICMSUFDest, "Alíquota interna da UF de destino");
    E.Decimal(De2, "NA09", "pICMSInter", 1, 5, O, u.pICMSInter, "Alíquota interestadual das UF envolvidas");
    E.Decimal(fPerc, "NA11", "pICMSInterPart", 1, 7, O, u.pICMSInterPart,
              "Percentual provisório de partilha");
    E.Decimal(De2, "NA13", "vFCPUFDest", 1, 15, P, u.vFCPUFDest, "Valor do FCP da UF de destino");
    E.Decimal(De2, "NA15", "vICMSUFDest", 1, 15, O, u.vICMSUFDest,
              "Valor do ICMS de partilha para a UF de destino");
    E.Decimal(De2, "NA17", "vICMSUFRemet", 1, 15, O, u.vICMSUFRemet,
              "Valor do ICMS de partilha para a UF do remetente");
    E.Fechar();
}

void TGeradorNFe::doIS(const TIS& is) {
    E.Abrir("IS");
    E.Texto("UB02", "CSTIS", 3, 3, O, is.CSTIS, "Código de situação tributária do Imposto Seletivo", false);
    E.Texto("UB03", "cClassTribIS", 6, 6, O, is.cClassTribIS, "Código de classificação tributária do IS",
            false);
    if (Tem(is.vBCIS) || Tem(is.pIS) || Tem(is.vIS)) {
        E.Decimal(De2, "UB05", "vBCIS", 1, 15, O, is.vBCIS, "Valor da BC do Imposto Seletivo");
        E.Decimal(De4, "UB06", "pIS", 1, 7, O, is.pIS, "Alíquota do Imposto Seletivo");
        E.Decimal(De4, "UB07", "pISEspec", 1, 7, P, is.pISEspec, "Alíquota específica por unidade de medida");
        if (!IsVazio(is.uTrib)) {
            E.Texto("UB09", "uTrib", 1, 6, O, is.uTrib, "Unidade de medida tributável");
            E.Decimal(De4, "UB10", "qTrib", 1, 15, O, is.qTrib, "Quantidade tributável");
        }
        E.Decimal(De2, "UB11", "vIS", 1, 15, O, is.vIS, "Valor do Imposto Seletivo");
    }
    E.Fechar();
}

void TGeradorNFe::doGruposAliquota(const std::optional<TgDif>& aDif, const std::optional<TgDevTrib>& aDev,
                                   const std::optional<TgRed>& aRed) {
    if (aDif) {
        E.Abrir("gDif");
        E.Decimal(De4, "UB22", "pDif", 1, 7, O, aDif->pDif, "Percentual do diferimento");
        E.Decimal(De2, "UB23", "vDif", 1, 15, O, aDif->vDif, "Valor do diferimento");
        E.Fechar();
    }
    if (aDev) {
        E.Abrir("gDevTrib");
        E.Decimal(De2, "UB25", "vDevTrib", 1, 15, O, aDev->vDevTrib, "Valor do tributo devolvido");
        E.Fechar();
    }
    if (aRed) {
        E.Abrir("gRed");
        E.Decimal(De4, "UB27", "pRedAliq", 1, 7, O, aRed->pRedAliq, "Percentual da redução de alíquota");
        E.Decimal(De4, "UB28", "pAliqEfet", 1, 7, O, aRed->pAliqEfet, "Alíquota efetiva");
        E.Fechar();
    }
}

void TGeradorNFe::doCredPres(const char* aGrupo, const TgCredPres& aCred) {
    E.Abrir(aGrupo);
    E.Decimal(De4, "UB122", "pCredPres", 1, 7, O, aCred.pCredPres, "Percentual do crédito presumido");
    if (Tem(aCred.vCredPresCondSus)) {
        E.Decimal(De2, "UB124", "vCredPresCondSus", 1, 15, O, aCred.vCredPresCondSus,
                  "Valor do crédito presumido em condição suspensiva");
    } else {
        E.Decimal(De2, "UB123", "vCredPres", 1, 15, O, aCred.vCredPres, "Valor do crédito presumido");
    }
    E.Fechar();
}

void TGeradorNFe::doIBSCBS(const TIBSCBS& t) {
    E.Abrir("IBSCBS");
    E.Texto("UB13", "CST", 3, 3, O, t.CST, "Código de situação tributária do IBS/CBS", false);
    E.Texto("UB14", "cClassTrib", 6, 6, O, t.cClassTrib, "Código de classificação tributária do IBS/CBS",
            false);
    E.Texto("UB14a", "indDoacao", 1, 1, P, t.indDoacao, "Indicador de doação", false);
    if (t.gIBSCBS) {
        const TgIBSCBS& g = *t.gIBSCBS;
        E.Abrir("gIBSCBS");
        E.Decimal(De2, "UB16", "vBC", 1, 15, O, g.vBC, "Base de cálculo do IBS/CBS");
        E.Abrir("gIBSUF");
        E.Decimal(De4, "UB18", "pIBSUF", 1, 7, O, g.gIBSUF.pIBSUF, "Alíquota do IBS de competência da UF");
        doGruposAliquota(g.gIBSUF.gDif, g.gIBSUF.gDevTrib, g.gIBSUF.gRed);
        E.Decimal(De2, "UB35", "vIBSUF", 1, 15, O, g.gIBSUF.vIBSUF, "Valor do IBS de competência da UF");
        E.Fechar();
        E.Abrir("gIBSMun");
        E.Decimal(De4, "UB37", "pIBSMun", 1, 7, O, g.gIBSMun.pIBSMun,
                  "Alíquota do IBS de competência do município");
        doGruposAliquota(g.gIBSMun.gDif, g.gIBSMun.gDevTrib, g.gIBSMun.gRed);
        E.Decimal(De2, "UB54", "vIBSMun", 1, 15, O, g.gIBSMun.vIBSMun,
                  "Valor do IBS de competência do município");
        E.Fechar();
        E.Decimal(De2, "UB55", "vIBS", 1, 15, O, g.vIBS, "Valor do IBS");
        E.Abrir("gCBS");
        E.Decimal(De4, "UB57", "pCBS", 1, 7, O, g.gCBS.pCBS, "Alíquota da CBS");
        doGruposAliquota(g.gCBS.gDif, g.gCBS.gDevTrib, g.gCBS.gRed);
        E.Decimal(De2, "UB67", "vCBS", 1, 15, O, g.gCBS.vCBS, "Valor da CBS");
        E.Fechar();
        if (g.gTribRegular) {
            const TgTribRegular& r = *g.gTribRegular;
            E.Abrir("gTribRegular");
            E.Texto("UB69", "CSTReg", 3, 3, O, r.CSTReg, "CST da tributação regular", false);
            E.Texto("UB70", "cClassTribReg", 6, 6, O, r.cClassTribReg, "Classificação da tributação regular",
                    false);
            E.Decimal(De4, "UB71", "pAliqEfetRegIBSUF", 1, 7, O, r.pAliqEfetRegIBSUF,
                      "Alíquota regular do IBS UF");
            E.Decimal(De2, "UB72", "vTribRegIBSUF", 1, 15, O, r.vTribRegIBSUF, "Valor regular do IBS UF");
            E.Decimal(De4, "UB73", "pAliqEfetRegIBSMun", 1, 7, O, r.pAliqEfetRegIBSMun,
                      "Alíquota regular do IBS município");
            E.Decimal(De2, "UB74", "vTribRegIBSMun", 1, 15, O, r.vTribRegIBSMun,
                      "Valor regular do IBS município");
            E.Decimal(De4, "UB75", "pAliqEfetRegCBS", 1, 7, O, r.pAliqEfetRegCBS, "Alíquota regular da CBS");
            E.Decimal(De2, "UB76", "vTribRegCBS", 1, 15, O, r.vTribRegCBS, "Valor regular da CBS");
            E.Fechar();
        }
        if (g.gTribCompraGov) {
            const TgTribCompraGov& cg = *g.gTribCompraGov;
            E.Abrir("gTribCompraGov");
            E.Decimal(De4, "UB82a", "pAliqIBSUF", 1, 7, O, cg.pAliqIBSUF, "Alíquota do IBS UF");
            E.Decimal(De2, "UB82b", "vTribIBSUF", 1, 15, O, cg.vTribIBSUF, "Valor do IBS UF");
            E.Decimal(De4, "UB82c", "pAliqIBSMun", 1, 7, O, cg.pAliqIBSMun, "Alíquota do IBS município");
            E.Decimal(De2, "UB82d", "vTribIBSMun", 1, 15, O, cg.vTribIBSMun, "Valor do IBS município");
            E.Decimal(De4, "UB82e", "pAliqCBS", 1, 7, O, cg.pAliqCBS, "Alíquota da CBS");
            E.Decimal(De2, "UB82f", "vTribCBS", 1, 15, O, cg.vTribCBS, "Valor da CBS");
            E.Fechar();
        }
        E.Fechar();
    } else if (t.gIBSCBSMono) {
        const TgIBSCBSMono& m = *t.gIBSCBSMono;
        E.Abrir("gIBSCBSMono");
        if (m.gMonoPadrao) {
            E.Abrir("gMonoPadrao");
            E.Decimal(De4, "UB84", "qBCMono", 1, 16, O, m.gMonoPadrao->qBCMono, "Quantidade tributada");
            E.Decimal(De4, "UB85", "adRemIBS", 1, 7, O, m.gMonoPadrao->adRemIBS, "Alíquota ad rem do IBS");
            E.Decimal(De4, "UB86", "adRemCBS", 1, 7, O, m.gMonoPadrao->adRemCBS, "Alíquota ad rem da CBS");
            E.Decimal(De2, "UB87", "vIBSMono", 1, 15, O, m.gMonoPadrao->vIBSMono, "Valor do IBS monofásico");
            E.Decimal(De2, "UB88", "vCBSMono", 1, 15, O, m.gMonoPadrao->vCBSMono, "Valor da CBS monofásica");
            E.Fechar();
        }
        if (m.gMonoReten) {
            E.Abrir("gMonoReten");
            E.Decimal(De4, "UB91", "qBCMonoReten", 1, 16, O, m.gMonoReten->qBCMonoReten,
                      "Quantidade sujeita a retenção");
            E.Decimal(De4, "UB92", "adRemIBSReten", 1, 7, O, m.gMonoReten->adRemIBSReten,
                      "Ad rem do IBS com retenção");
            E.Decimal(De2, "UB93", "vIBSMonoReten", 1, 15, O, m.gMonoReten->vIBSMonoReten,
                      "IBS com retenção");
            E.Decimal(De4, "UB94", "adRemCBSReten", 1, 7, O, m.gMonoReten->adRemCBSReten,
                      "Ad rem da CBS com retenção");
            E.Decimal(De2, "UB95", "vCBSMonoReten", 1, 15, O, m.gMonoReten->vCBSMonoReten,
                      "CBS com retenção");
            E.Fechar();
        }
        if (m.gMonoRet) {
            E.Abrir("gMonoRet");
            E.Decimal(De4, "UB96", "qBCMonoRet", 1, 16, O, m.gMonoRet->qBCMonoRet,
                      "Quantidade retida anteriormente");
            E.Decimal(De4, "UB97", "adRemIBSRet", 1, 7, O, m.gMonoRet->adRemIBSRet, "Ad rem do IBS retido");
            E.Decimal(De2, "UB98", "vIBSMonoRet", 1, 15, O, m.gMonoRet->vIBSMonoRet,
                      "IBS retido anteriormente");
            E.Decimal(De4, "UB99", "adRemCBSRet", 1, 7, O, m.gMonoRet->adRemCBSRet, "Ad rem da CBS retida");
            E.Decimal(De2, "UB100", "vCBSMonoRet", 1, 15, O, m.gMonoRet->vCBSMonoRet,
                      "CBS retida anteriormente");
            E.Fechar();
        }
        if (m.gMonoDif) {
            E.Abrir("gMonoDif");
            E.Decimal(De4, "UB102", "pDifIBS", 1, 7, O, m.gMonoDif->pDifIBS,
                      "Percentual do diferimento do IBS");
            E.Decimal(De2, "UB103", "vIBSMonoDif", 1, 15, O, m.gMonoDif->vIBSMonoDif, "IBS diferido");
            E.Decimal(De4, "UB104", "pDifCBS", 1, 7, O, m.gMonoDif->pDifCBS,
                      "Percentual do diferimento da CBS");
            E.Decimal(De2, "UB105", "vCBSMonoDif", 1, 15, O, m.gMonoDif->vCBSMonoDif, "CBS diferida");
            E.Fechar();
        }
        E.Decimal(De2, "UB106", "vTotIBSMonoItem", 1, 15, O, m.vTotIBSMonoItem,
                  "Total do IBS monofásico do item");
        E.Decimal(De2, "UB107", "vTotCBSMonoItem", 1, 15, O, m.vTotCBSMonoItem,
                  "Total da CBS monofásica do item");
        E.Fechar();
    } else if (t.gTransfCred) {
        E.Abrir("gTransfCred");
        E.Decimal(De2, "UB108", "vIBS", 1, 15, O, t.gTransfCred->vIBS, "Valor do IBS a transferir");
        E.Decimal(De2, "UB109", "vCBS", 1, 15, O, t.gTransfCred->vCBS, "Valor da CBS a transferir");
        E.Fechar();
    } else if (t.gAjusteCompet) {
        E.Abrir("gAjusteCompet");
        E.Texto("UB110", "competApur", 7, 7, O,
                t.gAjusteCompet->competApur.toString(QStringLiteral("yyyy-MM")), "Competência de apuração",
                false);
        E.Decimal(De2, "UB111", "vIBS", 1, 15, O, t.gAjusteCompet->vIBS, "Valor do IBS");
        E.Decimal(De2, "UB112", "vCBS", 1, 15, O, t.gAjusteCompet->vCBS, "Valor da CBS");
        E.Fechar();
    }
    if (t.gEstornoCred) {
        E.Abrir("gEstornoCred");
        E.Decimal(De2, "UB113", "vIBSEstCred", 1, 15, O, t.gEstornoCred->vIBSEstCred,
                  "Valor do IBS estornado");
        E.Decimal(De2, "UB114", "vCBSEstCred", 1, 15, O, t.gEstornoCred->vCBSEstCred,
                  "Valor da CBS estornada");
        E.Fechar();
    }
    if (t.gCredPresOper) {
        const TgCredPresOper& cp = *t.gCredPresOper;
        E.Abrir("gCredPresOper");
        E.Decimal(De2, "UB116", "vBCCredPres", 1, 15, O, cp.vBCCredPres, "Base do crédito presumido");
        E.Texto("UB117", "cCredPres", 2, 2, O, cp.cCredPres, "Código de classificação do crédito presumido",
                false);
        if (cp.gIBSCredPres) {
            doCredPres("gIBSCredPres", *cp.gIBSCredPres);
        }
        if (cp.gCBSCredPres) {
            doCredPres("gCBSCredPres", *cp.gCBSCredPres);
        }
        E.Fechar();
    } else if (t.gCredPresIBSZFM) {
        E.Abrir("gCredPresIBSZFM");
        E.Texto("UB131", "competApur", 7, 7, O,
                t.gCredPresIBSZFM->competApur.toString(QStringLiteral("yyyy-MM")), "Competência de apuração",
                false);
        E.Texto("UB132", "tpCredPresIBSZFM", 1, 1, O, t.gCredPresIBSZFM->tpCredPresIBSZFM,
                "Tipo de crédito presumido IBS ZFM", false);
        E.Decimal(De2, "UB133", "vCredPresIBSZFM", 1, 15, O, t.gCredPresIBSZFM->vCredPresIBSZFM,
                  "Valor do crédito presumido IBS ZFM");
        E.Fechar();
    }
    E.Fechar();
}

// ---------------------------------------------------------------- total
void TGeradorNFe::doTotal() {
    const TICMSTot& t = N.Total.ICMSTot;
    E.Abrir("total");
    E.Abrir("ICMSTot");
    E.Decimal(De2, "W03", "vBC", 1, 15, O, t.vBC, "Base de cálculo do ICMS");
    E.Decimal(De2, "W04", "vICMS", 1, 15, O, t.vICMS, "Valor total do ICMS");
    E.Decimal(De2, "W04a", "vICMSDeson", 1, 15, O, t.vICMSDeson, "Valor total do ICMS desonerado");
    E.Decimal(De2, "W04c", "vFCPUFDest", 1, 15, P, t.vFCPUFDest, "Valor total do FCP da UF de destino");
    E.Decimal(De2, "W04e", "vICMSUFDest", 1, 15, P, t.vICMSUFDest, "Valor total do ICMS da UF de destino");
    E.Decimal(De2, "W04g", "vICMSUFRemet", 1, 15, P, t.vICMSUFRemet,
              "Valor total do ICMS da UF do remetente");
    E.Decimal(De2, "W04h", "vFCP", 1, 15, O, t.vFCP, "Valor total do FCP");
    E.Decimal(De2, "W05", "vBCST", 1, 15, O, t.vBCST, "Base de cálculo do ICMS ST");
    E.Decimal(De2, "W06", "vST", 1, 15, O, t.vST, "Valor total do ICMS ST");
    E.Decimal(De2, "W06a", "vFCPST", 1, 15, O, t.vFCPST, "Valor total do FCP retido por ST");
    E.Decimal(De2, "W06b", "vFCPSTRet", 1, 15, O, t.vFCPSTRet, "Valor total do FCP retido anteriormente");
    E.Decimal(De2, "W06c", "qBCMono", 1, 15, P, t.qBCMono, "Quantidade tributada do ICMS monofásico");
    E.Decimal(De2, "W06d", "vICMSMono", 1, 15, P, t.vICMSMono, "Valor total do ICMS monofásico");
    E.Decimal(De2, "W06e", "qBCMonoReten", 1, 15, P, t.qBCMonoReten,
              "Quantidade tributada sujeita a retenção");
    E.Decimal(De2, "W06f", "vICMSMonoReten", 1, 15, P, t.vICMSMonoReten, "Valor total do ICMS com retenção");
    E.Decimal(De2, "W06g", "qBCMonoRet", 1, 15, P, t.qBCMonoRet, "Quantidade tributada retida anteriormente");
    E.Decimal(De2, "W06h", "vICMSMonoRet", 1, 15, P, t.vICMSMonoRet, "Valor do ICMS retido anteriormente");
    E.Decimal(De2, "W07", "vProd", 1, 15, O, t.vProd, "Valor total dos produtos e serviços");
    E.Decimal(De2, "W08", "vFrete", 1, 15, O, t.vFrete, "Valor total do frete");
    E.Decimal(De2, "W09", "vSeg", 1, 15, O, t.vSeg, "Valor total do seguro");
    E.Decimal(De2, "W10", "vDesc", 1, 15, O, t.vDesc, "Valor total do desconto");
    E.Decimal(De2, "W11", "vII", 1, 15, O, t.vII, "Valor total do II");
    E.Decimal(De2, "W12", "vIPI", 1, 15, O, t.vIPI, "Valor total do IPI");
    E.Decimal(De2, "W12a", "vIPIDevol", 1, 15, O, t.vIPIDevol, "Valor total do IPI devolvido");
    E.Decimal(De2, "W13", "vPIS", 1, 15, O, t.vPIS, "Valor do PIS");
    E.Decimal(De2, "W14", "vCOFINS", 1, 15, O, t.vCOFINS, "Valor da COFINS");
    E.Decimal(De2, "W15", "vOutro", 1, 15, O, t.vOutro, "Outras despesas acessórias");
    E.Decimal(De2, "W16", "vNF", 1, 15, O, t.vNF, "Valor total da NF-e");
    E.Decimal(De2, "W16a", "vTotTrib", 1, 15, P, t.vTotTrib, "Valor aproximado total de tributos");
    E.Fechar();

    const TISSQNtot& s = N.Total.ISSQNtot;
    if (s.dCompet.isValid()) {
        E.Abrir("ISSQNtot");
        E.Decimal(De2, "W18", "vServ", 1, 15, P, s.vServ, "Valor total dos serviços");
        E.Decimal(De2, "W19", "vBC", 1, 15, P, s.vBC, "Base de cálculo do ISS");
        E.Decimal(De2, "W20", "vISS", 1, 15, P, s.vISS, "Valor total do ISS");
        E.Decimal(De2, "W21", "vPIS", 1, 15, P, s.vPIS, "Valor do PIS sobre serviços");
        E.Decimal(De2, "W22", "vCOFINS", 1, 15, P, s.vCOFINS, "Valor da COFINS sobre serviços");
        E.Data(Dat, "W22a", "dCompet", O, s.dCompet, "Data da prestação do serviço");
        E.Decimal(De2, "W22b", "vDeducao", 1, 15, P, s.vDeducao, "Valor dedução para redução da BC");
        E.Decimal(De2, "W22c", "vOutro", 1, 15, P, s.vOutro, "Valor outras retenções");
        E.Decimal(De2, "W22d", "vDescIncond", 1, 15, P, s.vDescIncond, "Valor desconto incondicionado");
        E.Decimal(De2, "W22e", "vDescCond", 1, 15, P, s.vDescCond, "Valor desconto condicionado");
        E.Decimal(De2, "W22f", "vISSRet", 1, 15, P, s.vISSRet, "Valor total retenção ISS");
        E.Texto("W22g", "cRegTrib", 1, 1, P, s.cRegTrib, "Código do regime especial de tributação", false);
        E.Fechar();
    }
    const TretTrib& r = N.Total.retTrib;
    if (Tem(r.vRetPIS) || Tem(r.vRetCOFINS) || Tem(r.vRetCSLL) || Tem(r.vBCIRRF) || Tem(r.vIRRF) ||
        Tem(r.vBCRetPrev) || Tem(r.vRetPrev)) {
        E.Abrir("retTrib");
        E.Decimal(De2, "W24", "vRetPIS", 1, 15, P, r.vRetPIS, "Valor retido de PIS");
        E.Decimal(De2, "W25", "vRetCOFINS", 1, 15, P, r.vRetCOFINS, "Valor retido de COFINS");
        E.Decimal(De2, "W26", "vRetCSLL", 1, 15, P, r.vRetCSLL, "Valor retido de CSLL");
        E.Decimal(De2, "W27", "vBCIRRF", 1, 15, P, r.vBCIRRF, "Base de cálculo do IRRF");
        E.Decimal(De2, "W28", "vIRRF", 1, 15, P, r.vIRRF, "Valor retido do IRRF");
        E.Decimal(De2, "W29", "vBCRetPrev", 1, 15, P, r.vBCRetPrev,
                  "Base de cálculo da retenção da previdência");
        E.Decimal(De2, "W30", "vRetPrev", 1, 15, P, r.vRetPrev, "Valor da retenção da previdência");
        E.Fechar();
    }
    if (N.Total.ISTot) {
        E.Abrir("ISTot");
        E.Decimal(De2, "W32", "vIS", 1, 15, O, N.Total.ISTot->vIS, "Valor total do Imposto Seletivo");
        E.Fechar();
    }
    if (N.Total.IBSCBSTot) {
        const TIBSCBSTot& ib = *N.Total.IBSCBSTot;
        E.Abrir("IBSCBSTot");
        E.Decimal(De2, "W34", "vBCIBSCBS", 1, 15, O, ib.vBCIBSCBS, "Base de cálculo do IBS/CBS");
        if (ib.gIBS) {
            const TgIBSTot& g = *ib.gIBS;
            E.Abrir("gIBS");
            E.Abrir("gIBSUF");
            E.Decimal(De2, "W37", "vDif", 1, 15, O, g.gIBSUF.vDif, "Total do diferimento");
            E.Decimal(De2, "W38", "vDevTrib", 1, 15, O, g.gIBSUF.vDevTrib, "Total de devoluções de tributos");
            E.Decimal(De2, "W39", "vIBSUF", 1, 15, O, g.gIBSUF.vIBSUF, "Total do IBS da UF");
            E.Fechar();
            E.Abrir("gIBSMun");
            E.Decimal(De2, "W41", "vDif", 1, 15, O, g.gIBSMun.vDif, "Total do diferimento");
            E.Decimal(De2, "W42", "vDevTrib", 1, 15, O, g.gIBSMun.vDevTrib,
                      "Total de devoluções de tributos");
            E.Decimal(De2, "W43", "vIBSMun", 1, 15, O, g.gIBSMun.vIBSMun, "Total do IBS do município");
            E.Fechar();
            E.Decimal(De2, "W44", "vIBS", 1, 15, O, g.vIBS, "Total do IBS");
            E.Decimal(De2, "W45", "vCredPres", 1, 15, O, g.vCredPres, "Total do crédito presumido");
            E.Decimal(De2, "W46", "vCredPresCondSus", 1, 15, O, g.vCredPresCondSus,
                      "Total do crédito presumido em condição suspensiva");
            E.Fechar();
        }
        if (ib.gCBS) {
            const TgCBSTot& g = *ib.gCBS;
            E.Abrir("gCBS");
            E.Decimal(De2, "W48", "vDif", 1, 15, O, g.vDif, "Total do diferimento");
            E.Decimal(De2, "W49", "vDevTrib", 1, 15, O, g.vDevTrib, "Total de devoluções de tributos");
            E.Decimal(De2, "W50", "vCBS", 1, 15, O, g.vCBS, "Total da CBS");
            E.Decimal(De2, "W51", "vCredPres", 1, 15, O, g.vCredPres, "Total do crédito presumido");
            E.Decimal(De2, "W52", "vCredPresCondSus", 1, 15, O, g.vCredPresCondSus,
                      "Total do crédito presumido em condição suspensiva");
            E.Fechar();
        }
        if (ib.gMono) {
            const TgMonoTot& g = *ib.gMono;
            E.Abrir("gMono");
            E.Decimal(De2, "W54", "vIBSMono", 1, 15, O, g.vIBSMono, "Total do IBS monofásico");
            E.Decimal(De2, "W55", "vCBSMono", 1, 15, O, g.vCBSMono, "Total da CBS monofásica");
            E.Decimal(De2, "W56", "vIBSMonoReten", 1, 15, O, g.vIBSMonoReten, "Total do IBS com retenção");
            E.Decimal(De2, "W57", "vCBSMonoReten", 1, 15, O, g.vCBSMonoReten, "Total da CBS com retenção");
            E.Decimal(De2, "W58", "vIBSMonoRet", 1, 15, O, g.vIBSMonoRet,
                      "Total do IBS retido anteriormente");
            E.Decimal(De2, "W59", "vCBSMonoRet", 1, 15, O, g.vCBSMonoRet,
                      "Total da CBS retida anteriormente");
            E.Fechar();
        }
        if (ib.gEstornoCred) {
            E.Abrir("gEstornoCred");
            E.Decimal(De2, "W61", "vIBSEstCred", 1, 15, O, ib.gEstornoCred->vIBSEstCred,
                      "Total do IBS estornado");
            E.Decimal(De2, "W62", "vCBSEstCred", 1, 15, O, ib.gEstornoCred->vCBSEstCred,
                      "Total da CBS estornada");
            E.Fechar();
        }
        E.Fechar();
    }
    E.Decimal(De2, "W63", "vNFTot", 1, 15, P, N.Total.vNFTot, "Valor total da NF-e com IBS/CBS/IS");
    E.Fechar();
}

// ---------------------------------------------------------------- transp
void TGeradorNFe::doVeiculo(const char* aGrupo, const TVeiculo& aVeic) {
    E.Abrir(aGrupo);
    E.Texto("X19", "placa", 7, 7, O, aVeic.placa, "Placa do veículo", false);
    E.Texto("X20", "UF", 2, 2, P, aVeic.UF, "Sigla da UF");
    E.Texto("X21", "RNTC", 1, 20, P, aVeic.RNTC, "Registro nacional de transportador de carga");
    E.Fechar();
}

void TGeradorNFe::doTransp() {
    const TTransp& t = N.Transp;
    E.Abrir("transp");
    E.Codigo("X02", "modFrete", 1, 1, O, doCodigoLayout(t.modFrete), "Modalidade do frete");
    const TTransporta& tr = t.Transporta;
    if (!IsVazio(tr.CNPJCPF) || !IsVazio(tr.xNome) || !IsVazio(tr.IE) || !IsVazio(tr.xEnder) ||
        !IsVazio(tr.xMun) || !IsVazio(tr.UF)) {
        E.Abrir("transporta");
        const QString documento = doSomenteDocumento(tr.CNPJCPF);
        if (documento.size() == 11) {
            E.Texto("X05", "CPF", 11, 11, O, documento, "CPF do transportador", false);
        } else {
            E.Texto("X04", "CNPJ", 14, 14, P, documento, "CNPJ do transportador", false);
        }
        E.Texto("X06", "xNome", 2, 60, P, tr.xNome, "Razão social ou nome do transportador");
        const QString ie = tr.IE.trimmed().toUpper() == QLatin1String("ISENTO") ? QStringLiteral("ISENTO")
                                                                                : doSomenteDigitos(tr.IE);
        E.Texto("X07", "IE", 2, 14, P, ie, "Inscrição estadual do transportador", false);
        E.Texto("X08", "xEnder", 1, 60, P, tr.xEnder, "Endereço completo");
        E.Texto("X09", "xMun", 1, 60, P, tr.xMun, "Nome do município");
        E.Texto("X10", "UF", 2, 2, P, tr.UF, "Sigla da UF");
        E.Fechar();
    }
    const TretTransp& rt = t.retTransp;
    if (Tem(rt.vServ) || Tem(rt.vBCRet) || Tem(rt.vICMSRet)) {
        E.Abrir("retTransp");
        E.Decimal(De2, "X12", "vServ", 1, 15, O, rt.vServ, "Valor do serviço");
        E.Decimal(De2, "X13", "vBCRet", 1, 15, O, rt.vBCRet, "BC da retenção do ICMS");
        E.Decimal(fPerc, "X14", "pICMSRet", 1, 7, O, rt.pICMSRet, "Alíquota da retenção");
        E.Decimal(De2, "X15", "vICMSRet", 1, 15, O, rt.vICMSRet, "Valor do ICMS retido");
        E.Especial("X16", "CFOP", 4, 4, O, rt.CFOP, "CFOP do serviço de transporte");
        E.Inteiro("X17", "cMunFG", 7, 7, O, rt.cMunFG, "Código do município de ocorrência do fato gerador");
        E.Fechar();
    }
    if (!IsVazio(t.veicTransp.placa) || !t.Reboque.empty()) {
        if (!IsVazio(t.veicTransp.placa)) {
            doVeiculo("veicTransp", t.veicTransp);
        }
        doAlertaQuantidade("X22", "reboque", t.Reboque.size(), 5, "Reboques");
        for (const TVeiculo& reboque : t.Reboque) {
            doVeiculo("reboque", reboque);
        }
    } else if (!IsVazio(t.vagao)) {
        E.Texto("X25a", "vagao", 1, 20, O, t.vagao, "Identificação do vagão");
    } else if (!IsVazio(t.balsa)) {
        E.Texto("X25b", "balsa", 1, 20, O, t.balsa, "Identificação da balsa");
    }
    for (const TVolCollectionItem& vol : t.Vol) {
        E.Abrir("vol");
        E.Inteiro("X27", "qVol", 1, 15, P, vol.qVol, "Quantidade de volumes transportados");
        E.Texto("X28", "esp", 1, 60, P, vol.esp, "Espécie dos volumes transportados");
        E.Texto("X29", "marca", 1, 60, P, vol.marca, "Marca dos volumes transportados");
        E.Texto("X30", "nVol", 1, 60, P, vol.nVol, "Numeração dos volumes transportados");
        E.Decimal(De3, "X31", "pesoL", 1, 15, P, vol.pesoL, "Peso líquido (em kg)");
        E.Decimal(De3, "X32", "pesoB", 1, 15, P, vol.pesoB, "Peso bruto (em kg)");
        for (const TLacresCollectionItem& lacre : vol.Lacres) {
            E.Abrir("lacres");
            E.Texto("X34", "nLacre", 1, 60, O, lacre.nLacre, "Número dos lacres");
            E.Fechar();
        }
        E.Fechar();
    }
    E.Fechar();
}

// ---------------------------------------------------------------- cobr / pag
void TGeradorNFe::doCobr() {
    const TCobr& c = N.Cobr;
    const bool temFatura = !IsVazio(c.Fat.nFat) || Tem(c.Fat.vOrig) || Tem(c.Fat.vDesc) || Tem(c.Fat.vLiq);
    if (!temFatura && c.Dup.empty()) {
        return;
    }
    E.Abrir("cobr");
    if (temFatura) {
        const int ocorr = fOpcoes.CamposFatObrigatorios ? O : P;
        E.Abrir("fat");
        E.Texto("Y03", "nFat", 1, 60, P, c.Fat.nFat, "Número da fatura");
        E.Decimal(De2, "Y04", "vOrig", 1, 15, ocorr, c.Fat.vOrig, "Valor original da fatura");
        E.Decimal(De2, "Y05", "vDesc", 1, 15, ocorr, c.Fat.vDesc, "Valor do desconto");
        E.Decimal(De2, "Y06", "vLiq", 1, 15, ocorr, c.Fat.vLiq, "Valor líquido da fatura");
        E.Fechar();
    }
    doAlertaQuantidade("Y07", "dup", c.Dup.size(), 120, "Duplicatas");
    for (const TDupCollectionItem& dup : c.Dup) {
        E.Abrir("dup");
        E.Texto("Y08", "nDup", 1, 60, P, dup.nDup, "Número da duplicata");
        E.Data(Dat, "Y09", "dVenc", P, dup.dVenc, "Data de vencimento");
        E.Decimal(De2, "Y10", "vDup", 1, 15, O, dup.vDup, "Valor da duplicata");
        E.Fechar();
    }
    E.Fechar();
}

void TGeradorNFe::doPag() {
    if (N.pag.empty()) {
        return;
    }
    doAlertaQuantidade("YA01a", "detPag", N.pag.size(), 100, "Formas de pagamento");
    E.Abrir("pag");
    for (const TpagCollectionItem& p : N.pag) {
        E.Abrir("detPag");
        if (p.indPag != TpcnIndicadorPagamento::ipNenhum) {
            E.Codigo("YA01b", "indPag", 1, 1, O, doCodigoLayout(p.indPag), "Indicador da forma de pagamento");
        }
        E.Especial("YA02", "tPag", 2, 2, O, p.tPag.trimmed(), "Forma de pagamento");
        E.Texto("YA02a", "xPag", 2, 60, P, p.xPag, "Descrição do meio de pagamento");
        E.Decimal(De2, "YA03", "vPag", 1, 15, O, p.vPag, "Valor do pagamento");
        E.Data(Dat, "YA03a", "dPag", P, p.dPag, "Data do pagamento");
        if (!IsVazio(p.CNPJPag)) {
            E.Texto("YA03b", "CNPJPag", 14, 14, O, doSomenteDocumento(p.CNPJPag), "CNPJ do estabelecimento",
                    false);
            E.Texto("YA03c", "UFPag", 2, 2, O, p.UFPag, "UF do CNPJ do estabelecimento");
        }
        if (p.tpIntegra != TtpIntegra::tiNaoInformado) {
            E.Abrir("card");
            E.Codigo("YA04a", "tpIntegra", 1, 1, O, doCodigoLayout(p.tpIntegra),
                     "Tipo de integração do pagamento");
            E.Texto("YA05", "CNPJ", 14, 14, P, doSomenteDocumento(p.CNPJ), "CNPJ da credenciadora de cartão",
                    false);
            E.Texto("YA06", "tBand", 2, 2, P, p.tBand, "Bandeira da operadora de cartão", false);
            E.Texto("YA07", "cAut", 1, 128, P, p.cAut, "Número de autorização da operação");
            E.Texto("YA07a", "CNPJReceb", 14, 14, P, doSomenteDocumento(p.CNPJReceb), "CNPJ do beneficiário",
                    false);
            E.Texto("YA07b", "idTermPag", 1, 40, P, p.idTermPag, "Identificador do terminal de pagamento");
            E.Fechar();
        }
        E.Fechar();
    }
    E.Decimal(De2, "YA09", "vTroco", 1, 15, P, N.pag.vTroco, "Valor do troco");
    E.Fechar();
}

// ---------------------------------------------------------------- closing groups
void TGeradorNFe::doInfIntermed() {
    if (IsVazio(N.infIntermed.CNPJ)) {
        return;
    }
    E.Abrir("infIntermed");
    E.Texto("YB02", "CNPJ", 14, 14, O, doSomenteDocumento(N.infIntermed.CNPJ), "CNPJ do intermediador",
            false);
    E.Texto("YB03", "idCadIntTran", 2, 60, O, N.infIntermed.idCadIntTran, "Identificador no intermediador");
    E.Fechar();
}

void TGeradorNFe::doInfAdic() {
    const TInfAdic& a = N.InfAdic;
    if (IsVazio(a.infAdFisco) && IsVazio(a.infCpl) && a.obsCont.empty() && a.obsFisco.empty() &&
        a.procRef.empty()) {
        return;
    }
    E.Abrir("infAdic");
    E.Texto("Z02", "infAdFisco", 1, 2000, P, a.infAdFisco, "Informações adicionais de interesse do fisco");
    E.Texto("Z03", "infCpl", 1, 5000, P, a.infCpl, "Informações complementares de interesse do contribuinte");
    doAlertaQuantidade("Z04", "obsCont", a.obsCont.size(), 10, "Observações do contribuinte");
    for (const TobsContCollectionItem& obs : a.obsCont) {
        E.IniciarAbertura("obsCont");
        E.Atributo("xCampo", obs.xCampo.trimmed());
        E.FecharInicio();
        E.Texto("Z06", "xTexto", 1, 60, O, obs.xTexto, "Conteúdo do campo");
        E.Fechar();
    }
    doAlertaQuantidade("Z07", "obsFisco", a.obsFisco.size(), 10, "Observações do fisco");
    for (const TobsContCollectionItem& obs : a.obsFisco) {
        E.IniciarAbertura("obsFisco");
        E.Atributo("xCampo", obs.xCampo.trimmed());
        E.FecharInicio();
        E.Texto("Z09", "xTexto", 1, 60, O, obs.xTexto, "Conteúdo do campo");
        E.Fechar();
    }
    doAlertaQuantidade("Z10", "procRef", a.procRef.size(), 100, "Processos referenciados");
    for (const TprocRefCollectionItem& proc : a.procRef) {
        E.Abrir("procRef");
        E.Texto("Z11", "nProc", 1, 60, O, proc.nProc, "Identificador do processo ou ato concessório");
        E.Texto("Z12", "indProc", 1, 1, O, proc.indProc, "Indicador da origem do processo", false);
        E.Texto("Z13", "tpAto", 2, 2, P, proc.tpAto, "Tipo do ato concessório", false);
        E.Fechar();
    }
    E.Fechar();
}

void TGeradorNFe::doExporta() {
    if (IsVazio(N.exporta.UFSaidaPais)) {
        return;
    }
    E.Abrir("exporta");
    E.Texto("ZA02", "UFSaidaPais", 2, 2, O, N.exporta.UFSaidaPais, "Sigla da UF de embarque");
    E.Texto("ZA03", "xLocExporta", 1, 60, O, N.exporta.xLocExporta, "Local de embarque");
    E.Texto("ZA04", "xLocDespacho", 1, 60, P, N.exporta.xLocDespacho, "Local de despacho");
    E.Fechar();
}

void TGeradorNFe::doCompra() {
    const TCompra& c = N.compra;
    if (IsVazio(c.xNEmp) && IsVazio(c.xPed) && IsVazio(c.xCont)) {
        return;
    }
    E.Abrir("compra");
    E.Texto("ZB02", "xNEmp", 1, 22, P, c.xNEmp, "Nota de empenho");
    E.Texto("ZB03", "xPed", 1, 60, P, c.xPed, "Pedido");
    E.Texto("ZB04", "xCont", 1, 60, P, c.xCont, "Contrato");
    E.Fechar();
}

void TGeradorNFe::doCana() {
    const TCana& c = N.cana;
    if (IsVazio(c.safra)) {
        return;
    }
    E.Abrir("cana");
    E.Texto("ZC02", "safra", 4, 9, O, c.safra, "Identificação da safra");
    E.Texto("ZC03", "ref", 7, 7, O, c.ref, "Mês e ano de referência", false);
    for (const TForDiaCollectionItem& dia : c.fordia) {
        E.IniciarAbertura("forDia");
        E.Atributo("dia", QString::number(dia.dia));
        E.FecharInicio();
        E.Decimal(De10, "ZC06", "qtde", 1, 21, O, dia.qtde, "Quantidade de cana colhida no dia");
        E.Fechar();
    }
    E.Decimal(De10, "ZC07", "qTotMes", 1, 21, O, c.qTotMes, "Quantidade total do mês");
    E.Decimal(De10, "ZC08", "qTotAnt", 1, 21, O, c.qTotAnt, "Quantidade total anterior");
    E.Decimal(De10, "ZC09", "qTotGer", 1, 21, O, c.qTotGer, "Quantidade total geral");
    for (const TDeducCollectionItem& ded : c.deduc) {
        E.Abrir("deduc");
        E.Texto("ZC11", "xDed", 1, 60, O, ded.xDed, "Descrição da dedução");
        E.Decimal(De2, "ZC12", "vDed", 1, 15, O, ded.vDed, "Valor da dedução");
        E.Fechar();
    }
    E.Decimal(De2, "ZC13", "vFor", 1, 15, O, c.vFor, "Valor dos fornecimentos");
    E.Decimal(De2, "ZC14", "vTotDed", 1, 15, O, c.vTotDed, "Valor total da dedução");
    E.Decimal(De2, "ZC15", "vLiqFor", 1, 15, O, c.vLiqFor, "Valor líquido dos fornecimentos");
    E.Fechar();
}

void TGeradorNFe::doInfRespTec() {
    TinfRespTec& r = N.infRespTec;
    if (IsVazio(r.CNPJ)) {
        return;
    }
    const QString chave = N.infNFe.ID.mid(3);
    // The hash ties the technical-responsible token to this very key.
    if (fOpcoes.IdCSRT > 0 && !IsVazio(fOpcoes.CSRT)) {
        r.idCSRT = fOpcoes.IdCSRT;
        r.hashCSRT = QString::fromLatin1(
            QCryptographicHash::hash((fOpcoes.CSRT.trimmed() + chave).toUtf8(), QCryptographicHash::Sha1)
                .toBase64());
    }
    E.Abrir("infRespTec");
    E.Texto("ZD02", "CNPJ", 14, 14, O, doSomenteDocumento(r.CNPJ), "CNPJ do responsável técnico", false);
    E.Texto("ZD04", "xContato", 2, 60, O, r.xContato, "Nome da pessoa a ser contatada");
    E.Texto("ZD05", "email", 6, 60, O, r.email, "E-mail da pessoa jurídica a ser contatada");
    E.Texto("ZD06", "fone", 7, 12, O, doSomenteDigitos(r.fone), "Telefone da pessoa jurídica a ser contatada",
            false);
    if (!r.hashCSRT.isEmpty()) {
        E.Inteiro("ZD08", "idCSRT", 2, 2, O, r.idCSRT, "Identificador do CSRT");
        E.Texto("ZD09", "hashCSRT", 28, 28, O, r.hashCSRT, "Hash do CSRT", false);
    }
    E.Fechar();
}

void TGeradorNFe::doAgropecuario() {
    const TAgropecuario& a = N.agropecuario;
    if (a.defensivo.empty() && IsVazio(a.guiaTransito.tpGuia)) {
        return;
    }
    E.Abrir("agropecuario");
    if (!a.defensivo.empty()) {
        doAlertaQuantidade("ZF02", "defensivo", a.defensivo.size(), 20, "Defensivos agrícolas");
        for (const TdefensivoCollectionItem& d : a.defensivo) {
            E.Abrir("defensivo");
            E.Texto("ZF03", "nReceituario", 1, 30, O, d.nReceituario, "Número do receituário");
            E.Texto("ZF04", "CPFRespTec", 11, 11, O, doSomenteDigitos(d.CPFRespTec),
                    "CPF do responsável técnico", false);
            E.Fechar();
        }
    } else {
        const TguiaTransito& g = a.guiaTransito;
        E.Abrir("guiaTransito");
        E.Texto("ZF06", "tpGuia", 1, 1, O, g.tpGuia, "Tipo da guia", false);
        E.Texto("ZF07", "UFGuia", 2, 2, O, g.UFGuia, "UF de emissão da guia");
        E.Texto("ZF08", "serieGuia", 1, 9, P, g.serieGuia, "Série da guia");
        E.Texto("ZF09", "nGuia", 1, 9, O, g.nGuia, "Número da guia", false);
        E.Fechar();
    }
    E.Fechar();
}

void TGeradorNFe::doInfPAA() {
    const TinfPAA& p = N.infPAA;
    if (IsVazio(p.CNPJPAA)) {
        return;
    }
    E.Abrir("infPAA");
    E.Texto("ZG02", "CNPJPAA", 14, 14, O, doSomenteDocumento(p.CNPJPAA), "CNPJ do aplicativo de assinatura",
            false);
    E.Abrir("PAASignature");
    E.Texto("ZG04", "SignatureValue", 1, 4000, O, p.PAASignature.SignatureValue, "Assinatura do PAA", false);
    E.Abrir("RSAKeyValue");
    E.Texto("ZG06", "Modulus", 1, 4000, O, p.PAASignature.Modulus, "Módulo da chave pública", false);
    E.Texto("ZG07", "Exponent", 1, 100, O, p.PAASignature.Exponent, "Expoente da chave pública", false);
    E.Fechar();
    E.Fechar();
    E.Fechar();
}

void TGeradorNFe::doInfNFeSupl() {
    const TinfNFeSupl& s = N.infNFeSupl;
    if (N.Ide.modelo != 65 || IsVazio(s.qrCode)) {
        return;
    }
    E.Abrir("infNFeSupl");
    const QString qrCode = s.qrCode.trimmed();
    if (qrCode.size() < 60 || qrCode.size() > 1000) {
        E.Alerta("ZX02", "qrCode", "Texto com o QR-Code",
                 qrCode.size() < 60 ? QStringLiteral("Tamanho menor que o mínimo permitido")
                                    : QStringLiteral("Tamanho maior que o máximo permitido"),
                 qrCode);
    }
    if (qrCode.contains(QLatin1String("?p="))) {
        E.Texto("ZX02", "qrCode", 0, 1000, O, qrCode, "Texto com o QR-Code", false);
    } else if (!fOpcoes.SomenteValidar) {
        E.Bruto("<qrCode><![CDATA[");
        const QByteArray utf8 = qrCode.toUtf8();
        E.Buffer().append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        E.Bruto("]]></qrCode>");
    }
    E.Texto("ZX03", "urlChave", 21, 85, O, s.urlChave, "URL de consulta por chave de acesso", false);
    E.Fechar();
}

void TGeradorNFe::doSignature() {
    const TSignature& s = N.signature;
    const bool temDigest = !IsVazio(s.DigestValue);
    const bool temValor = !IsVazio(s.SignatureValue);
    const bool temCertificado = !IsVazio(s.X509Certificate);
    bool gerar = false;
    switch (fOpcoes.GerarTagAssinatura) {
    case TMotorTagAssinatura::taSempre:
        gerar = true;
        break;
    case TMotorTagAssinatura::taNunca:
        break;
    case TMotorTagAssinatura::taSomenteSeAssinada:
        gerar = temDigest && temValor && temCertificado;
        break;
    case TMotorTagAssinatura::taSomenteParaNaoAssinada:
        gerar = !temDigest && !temValor && !temCertificado;
        break;
    }
    if (!gerar || fOpcoes.SomenteValidar) {
        return;
    }
    // The algorithms the document was signed with, else those the signer will use.
    const QString metodoAssinatura = IsVazio(s.SignatureMethod)
                                         ? TAssinadorXml::doAlgoritmoAssinatura(fOpcoes.DigestAssinatura)
                                         : s.SignatureMethod.trimmed();
    const QString metodoDigest = IsVazio(s.DigestMethod)
                                     ? TAssinadorXml::doAlgoritmoDigest(fOpcoes.DigestAssinatura)
                                     : s.DigestMethod.trimmed();
    E.Bruto("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
            "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
            "<SignatureMethod Algorithm=\"");
    E.Escapado(metodoAssinatura, true);
    E.Bruto("\"/><Reference URI=\"");
    E.Escapado(QStringLiteral("#NFe") + doCaracteresChave(N.infNFe.ID), true);
    E.Bruto("\"><Transforms>"
            "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
            "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
            "</Transforms><DigestMethod Algorithm=\"");
    E.Escapado(metodoDigest, true);
    E.Bruto("\"/><DigestValue>");
    E.Escapado(s.DigestValue.trimmed(), false);
    E.Bruto("</DigestValue></Reference></SignedInfo><SignatureValue>");
    E.Escapado(s.SignatureValue.trimmed(), false);
    E.Bruto("</SignatureValue><KeyInfo><X509Data><X509Certificate>");
    E.Escapado(s.X509Certificate.trimmed(), false);
    E.Bruto("</X509Certificate></X509Data></KeyInfo></Signature>");
}

void TGeradorNFe::doProtNFe() {
    const TProcNFe& p = N.procNFe;
    E.IniciarAbertura("protNFe");
    E.Atributo("versao", doFormatarDecimalNFe(N.infNFe.Versao, 2));
    E.FecharInicio();
    E.IniciarAbertura("infProt");
    if (!IsVazio(p.Id)) {
        E.Atributo("Id", p.Id.trimmed());
    }
    E.FecharInicio();
    E.Inteiro("PR05", "tpAmb", 1, 1, O, doTpAmbParaCodigo(p.tpAmb), "Identificação do ambiente");
    E.Texto("PR06", "verAplic", 1, 20, O, p.verAplic, "Versão do aplicativo que processou a NF-e", false);
    E.Texto("PR07", "chNFe", 44, 44, O, p.chNFe, "Chave de acesso da NF-e", false);
    const QString dhRecbto =
        N.infNFe.Versao >= 3.10
            ? doDataHoraNFe(p.dhRecbto, fOpcoes.TimeZone, N.Ide.cUF)
            : (p.dhRecbto.isValid() ? p.dhRecbto.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString());
    E.Texto("PR08", "dhRecbto", 19, 25, O, dhRecbto, "Data e hora de processamento", false);
    E.Texto("PR09", "nProt", 15, 17, O, p.nProt, "Número do protocolo de status da NF-e", false);
    E.Texto("PR10", "digVal", 28, 28, O, p.digVal, "Digest value da NF-e processada", false);
    E.Inteiro("PR11", "cStat", 3, 4, O, p.cStat, "Código do status da resposta");
    E.Texto("PR12", "xMotivo", 1, 255, O, p.xMotivo, "Descrição literal do status da resposta", false);
    if (!IsVazio(p.cMsg)) {
        E.Texto("PR13", "cMsg", 1, 4, O, p.cMsg, "Código da mensagem da SEFAZ", false);
        E.Texto("PR14", "xMsg", 1, 200, O, p.xMsg, "Mensagem da SEFAZ", false);
    }
    E.Fechar();
    E.Fechar();
}

} // namespace

TNFeXmlWriter::TNFeXmlWriter(TNFe& aNFe) : fNFe(aNFe) {}

QString TNFeXmlWriter::GerarXml() {
    fAlertas.clear();
    TGeradorNFe gerador(fNFe, Opcoes, SorteioCodigo, fAlertas);
    return gerador.Gerar();
}
