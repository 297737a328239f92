#pragma once

// The NF-e of layout 4.00 as a tree of plain structs. Members are named as the
// layout tags; groups as the engine names them. Texts are QString, decimals
// TDecimalNFe, date-times QDateTime (null = empty; an offset-carrying value is
// written with its own offset, a local one gets the configured offset), dates
// QDate (null = empty). Optional groups of the classic layout are written when
// their key field is filled; the IBS/CBS/IS groups, whose choices hang on which
// group is present, are std::optional.

#include "nfe/Modelo/DecimalNFe.h"
#include "nfe/Modelo/TiposNFe.h"
#include "nfe/TiposMotor.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// ---------------------------------------------------------------- ide
struct TRefNF {
    int cUF = 0;
    QString AAMM;
    QString CNPJ;
    int modelo = 0; // mod: 1 or 2
    int serie = 0;
    int nNF = 0;
};

struct TRefNFP {
    int cUF = 0;
    QString AAMM;
    QString CNPJCPF;
    QString IE;
    QString modelo; // mod: "01" or "04"
    int serie = 0;
    int nNF = 0;
};

struct TRefECF {
    QString modelo; // mod: "2B", "2C", "2D"
    QString nECF;
    QString nCOO;
};

// One NFref item holds exactly one of its references; the first filled one is written.
struct TNFrefCollectionItem {
    QString refNFe;
    QString refNFeSig;
    TRefNF refNF;
    TRefNFP refNFP;
    QString refCTe;
    TRefECF refECF;
};

struct TgCompraGov {
    QString tpEnteGov;
    TDecimalNFe pRedutor;
    QString tpOperGov;
};

struct TgPagAntecipado {
    std::vector<QString> refNFe;
};

struct TIde {
    int cUF = 0;
    int cNF = 0; // 0: drawn when the key is built
    QString natOp;
    TpcnIndicadorPagamento indPag = TpcnIndicadorPagamento::ipVista; // only below 4.00
    int modelo = 55;
    int serie = 0;
    int nNF = 0;
    QDateTime dEmi;
    QDateTime dSaiEnt;
    QDate dPrevEntrega;
    TpcnTipoNFe tpNF = TpcnTipoNFe::tnSaida;
    TpcnDestinoOperacao idDest = TpcnDestinoOperacao::doInterna;
    int cMunFG = 0;
    int cMunFGIBS = 0;
    TMotorTipoImpressao tpImp = TMotorTipoImpressao::tiRetrato;
    TMotorTipoEmissao tpEmis = TMotorTipoEmissao::teNormal;
    int cDV = 0;
    TMotorTipoAmbiente tpAmb = TMotorTipoAmbiente::taProducao;
    TpcnFinalidadeNFe finNFe = TpcnFinalidadeNFe::fnNormal;
    QString tpNFDebito;  // only for fnDebito
    QString tpNFCredito; // only for fnCredito
    TpcnConsumidorFinal indFinal = TpcnConsumidorFinal::cfNao;
    TpcnPresencaComprador indPres = TpcnPresencaComprador::pcNao;
    TindIntermed indIntermed = TindIntermed::iiSemOperacao;
    TpcnProcessoEmissao procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
    QString verProc;
    QDateTime dhCont;
    QString xJust;
    std::vector<TNFrefCollectionItem> NFref;
    std::optional<TgCompraGov> gCompraGov;
    TgPagAntecipado gPagAntecipado;
};

// ---------------------------------------------------------------- parties
struct TEndereco {
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    QString UF;
    int CEP = 0;
    int cPais = 0;
    QString xPais;
    QString fone;
};

struct TEmit {
    QString CNPJCPF;
    QString xNome;
    QString xFant;
    TEndereco EnderEmit;
    QString IE;
    QString IEST;
    QString IM;
    QString CNAE;
    TpcnCRT CRT = TpcnCRT::crtRegimeNormal;
};

// Written only when CNPJ is set; its CNPJ then also goes into the access key.
struct TAvulsa {
    QString CNPJ;
    QString xOrgao;
    QString matr;
    QString xAgente;
    QString fone;
    QString UF;
    QString nDAR;
    QDate dEmi;
    TDecimalNFe vDAR;
    QString repEmi;
    QDate dPag;
};

struct TDest {
    QString CNPJCPF;
    QString idEstrangeiro;
    QString xNome;
    TEndereco EnderDest;
    TpcnindIEDest indIEDest = TpcnindIEDest::inNaoContribuinte;
    QString IE;
    QString ISUF;
    QString IM;
    QString email;
};

// retirada / entrega: written when xLgr is set.
struct TEntrega {
    QString CNPJCPF;
    QString xNome;
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    QString UF;
    int CEP = 0;
    int cPais = 0;
    QString xPais;
    QString fone;
    QString email;
    QString IE;
};

struct TautXMLCollectionItem {
    QString CNPJCPF;
};

// ---------------------------------------------------------------- prod
struct TgCred {
    QString cCredPresumido;
    TDecimalNFe pCredPresumido;
    TDecimalNFe vCredPresumido;
};

struct TadiCollectionItem {
    int nAdicao = 0;
    int nSeqAdic = 0;
    QString cFabricante;
    TDecimalNFe vDescDI;
    QString nDraw;
};

struct TDICollectionItem {
    QString nDI;
    QDate dDI;
    QString xLocDesemb;
    QString UFDesemb;
    QDate dDesemb;
    QString tpViaTransp;
    TDecimalNFe vAFRMM;
    QString tpIntermedio;
    QString CNPJ; // CNPJ or CPF of the buyer on whose behalf it was imported
    QString UFTerceiro;
    QString cExportador;
    std::vector<TadiCollectionItem> adi;
};

struct TexportInd {
    QString nRE;
    QString chNFe;
    TDecimalNFe qExport;
};

struct TdetExportCollectionItem {
    QString nDraw;
    TexportInd exportInd; // written when chNFe is set
};

struct TrastroCollectionItem {
    QString nLote;
    TDecimalNFe qLote;
    QDate dFab;
    QDate dVal;
    QString cAgreg;
};

struct TinfProdNFF {
    QString cProdFisco;
    QString cOperNFF;
};

struct TinfProdEmb {
    QString xEmb;
    TDecimalNFe qVolEmb;
    QString uEmb;
};

// Written when chassi is set.
struct TveicProd {
    QString tpOP;
    QString chassi;
    QString cCor;
    QString xCor;
    QString pot;
    QString Cilin;
    QString pesoL;
    QString pesoB;
    QString nSerie;
    QString tpComb;
    QString nMotor;
    QString CMT;
    QString dist;
    int anoMod = 0;
    int anoFab = 0;
    QString tpPint;
    int tpVeic = 0;
    int espVeic = 0;
    QString VIN;
    QString condVeic;
    QString cMod;
    QString cCorDENATRAN;
    int lota = 0;
    QString tpRest;
};

// Written when cProdANVISA is set.
struct Tmed {
    QString cProdANVISA;
    QString xMotivoIsencao;
    TDecimalNFe vPMC;
};

struct TArmaCollectionItem {
    QString tpArma;
    QString nSerie;
    QString nCano;
    QString descr;
};

struct TCIDE {
    TDecimalNFe qBCProd;
    TDecimalNFe vAliqProd;
    TDecimalNFe vCIDE;
};

struct Tencerrante {
    int nBico = 0;
    int nBomba = 0;
    int nTanque = 0;
    TDecimalNFe vEncIni;
    TDecimalNFe vEncFin;
};

struct TorigCombCollectionItem {
    QString indImport;
    int cUFOrig = 0;
    TDecimalNFe pOrig;
};

// Written when cProdANP is set.
struct Tcomb {
    int cProdANP = 0;
    QString descANP;
    TDecimalNFe pGLP;
    TDecimalNFe pGNn;
    TDecimalNFe pGNi;
    TDecimalNFe vPart;
    QString CODIF;
    TDecimalNFe qTemp;
    QString UFcons;
    TCIDE CIDE;             // written when qBCProd, vAliqProd or vCIDE is set
    Tencerrante encerrante; // written when nBico is set
    TDecimalNFe pBio;
    std::vector<TorigCombCollectionItem> origComb;
};

struct TProd {
    int nItem = 0;
    QString cProd;
    QString cEAN;
    QString cBarra;
    QString xProd;
    QString NCM;
    std::vector<QString> NVE;
    QString CEST;
    QString indEscala; // "S", "N" or empty
    QString CNPJFab;
    QString cBenef;
    std::vector<TgCred> gCred;
    QString tpCredPresIBSZFM;
    QString EXTIPI;
    QString CFOP;
    QString uCom;
    TDecimalNFe qCom;
    TDecimalNFe vUnCom;
    TDecimalNFe vProd;
    QString cEANTrib;
    QString cBarraTrib;
    QString uTrib;
    TDecimalNFe qTrib;
    TDecimalNFe vUnTrib;
    TDecimalNFe vFrete;
    TDecimalNFe vSeg;
    TDecimalNFe vDesc;
    TDecimalNFe vOutro;
    bool IndTot = true; // indTot: 1 = the value enters the total
    QString indBemMovelUsado;
    std::vector<TDICollectionItem> DI;
    std::vector<TdetExportCollectionItem> detExport;
    QString xPed;
    QString nItemPed;
    QString nFCI;
    std::vector<TrastroCollectionItem> rastro;
    TinfProdNFF infProdNFF; // written when cProdFisco is set
    TinfProdEmb infProdEmb; // written when xEmb is set
    TveicProd veicProd;
    Tmed med;
    std::vector<TArmaCollectionItem> arma;
    Tcomb comb;
    QString nRECOPI;
};

// ---------------------------------------------------------------- imposto
// Every ICMS group in one: the writer picks the group by CST (or by CSOSN when the
// issuer is in the Simples Nacional) and writes the fields that group has.
struct TICMS {
    TpcnOrigemMercadoria orig = TpcnOrigemMercadoria::oeNacional;
    TpcnCSTIcms CST = TpcnCSTIcms::cstVazio;
    TpcnCSOSNIcms CSOSN = TpcnCSOSNIcms::csosnVazio;
    TpcnDeterminacaoBaseIcms modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
    TDecimalNFe pRedBC;
    QString cBenefRBC;
    TDecimalNFe vBC;
    TDecimalNFe pICMS;
    TDecimalNFe vICMS;
    TDecimalNFe vBCFCP;
    TDecimalNFe pFCP;
    TDecimalNFe vFCP;
    TpcnDeterminacaoBaseIcmsST modBCST = TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
    TDecimalNFe pMVAST;
    TDecimalNFe pRedBCST;
    TDecimalNFe vBCST;
    TDecimalNFe pICMSST;
    TDecimalNFe vICMSST;
    TDecimalNFe vBCFCPST;
    TDecimalNFe pFCPST;
    TDecimalNFe vFCPST;
    TDecimalNFe vICMSDeson;
    QString motDesICMS; // layout code ("9", "12" ...); written with vICMSDeson
    QString indDeduzDeson;
    TDecimalNFe vICMSSTDeson;
    QString motDesICMSST;
    // single-phase fuel (CST 02, 15, 53, 61)
    TDecimalNFe qBCMono;
    TDecimalNFe adRemICMS;
    TDecimalNFe vICMSMono;
    TDecimalNFe qBCMonoReten;
    TDecimalNFe adRemICMSReten;
    TDecimalNFe vICMSMonoReten;
    TDecimalNFe pRedAdRem;
    QString motRedAdRem;
    TDecimalNFe vICMSMonoOp;
    TDecimalNFe vICMSMonoDif;
    TDecimalNFe qBCMonoDif;
    TDecimalNFe adRemICMSDif;
    TDecimalNFe qBCMonoRet;
    TDecimalNFe adRemICMSRet;
    TDecimalNFe vICMSMonoRet;
    // deferral (CST 51, 90)
    TDecimalNFe vICMSOp;
    TDecimalNFe pDif;
    TDecimalNFe vICMSDif;
    TDecimalNFe pFCPDif;
    TDecimalNFe vFCPDif;
    TDecimalNFe vFCPEfet;
    // retained ST (CST 60, ICMSST, CSOSN 500)
    TDecimalNFe vBCSTRet;
    TDecimalNFe pST;
    TDecimalNFe vICMSSubstituto;
    TDecimalNFe vICMSSTRet;
    TDecimalNFe vBCFCPSTRet;
    TDecimalNFe pFCPSTRet;
    TDecimalNFe vFCPSTRet;
    TDecimalNFe pRedBCEfet;
    TDecimalNFe vBCEfet;
    TDecimalNFe pICMSEfet;
    TDecimalNFe vICMSEfet;
    TDecimalNFe vBCSTDest;
    TDecimalNFe vICMSSTDest;
    // shared ICMS (ICMSPart)
    TDecimalNFe pBCOp;
    QString UFST;
    // Simples Nacional credit
    TDecimalNFe pCredSN;
    TDecimalNFe vCredICMSSN;
};

// Written when CST is not ipiVazio (a non-taxed CST only with GerarTagIPIparaNaoTributado).
struct TIPI {
    QString CNPJProd;
    QString cSelo;
    qint64 qSelo = 0;
    QString cEnq;
    TpcnCstIpi CST = TpcnCstIpi::ipiVazio;
    TDecimalNFe vBC;
    TDecimalNFe pIPI;
    TDecimalNFe qUnid;
    TDecimalNFe vUnid;
    TDecimalNFe vIPI;
};

// Written when any value is above zero or was read.
struct TII {
    TDecimalNFe vBC;
    TDecimalNFe vDespAdu;
    TDecimalNFe vII;
    TDecimalNFe vIOF;
};

struct TPIS {
    TpcnCstPis CST = TpcnCstPis::pisVazio;
    TDecimalNFe vBC;
    TDecimalNFe pPIS;
    TDecimalNFe qBCProd;
    TDecimalNFe vAliqProd;
    TDecimalNFe vPIS;
};

// Written when a base, quantity or value is above zero.
struct TPISST {
    TDecimalNFe vBC;
    TDecimalNFe pPIS;
    TDecimalNFe qBCProd;
    TDecimalNFe vAliqProd;
    TDecimalNFe vPIS;
    QString indSomaPISST;
};

struct TCOFINS {
    TpcnCstCofins CST = TpcnCstCofins::cofVazio;
    TDecimalNFe vBC;
    TDecimalNFe pCOFINS;
    TDecimalNFe qBCProd;
    TDecimalNFe vAliqProd;
    TDecimalNFe vCOFINS;
};

struct TCOFINSST {
    TDecimalNFe vBC;
    TDecimalNFe pCOFINS;
    TDecimalNFe qBCProd;
    TDecimalNFe vAliqProd;
    TDecimalNFe vCOFINS;
    QString indSomaCOFINSST;
};

// Written when cListServ is set; the item then has no ICMS group.
struct TISSQN {
    TDecimalNFe vBC;
    TDecimalNFe vAliq;
    TDecimalNFe vISSQN;
    int cMunFG = 0;
    QString cListServ;
    TDecimalNFe vDeducao;
    TDecimalNFe vOutro;
    TDecimalNFe vDescIncond;
    TDecimalNFe vDescCond;
    TDecimalNFe vISSRet;
    QString indISS;
    QString cServico;
    int cMun = 0;
    int cPais = 0;
    QString nProcesso;
    QString indIncentivo;
};

// Written when vBCUFDest is above zero or was read.
struct TICMSUFDest {
    TDecimalNFe vBCUFDest;
    TDecimalNFe vBCFCPUFDest;
    TDecimalNFe pFCPUFDest;
    TDecimalNFe pICMSUFDest;
    TDecimalNFe pICMSInter;
    TDecimalNFe pICMSInterPart;
    TDecimalNFe vFCPUFDest;
    TDecimalNFe vICMSUFDest;
    TDecimalNFe vICMSUFRemet;
};

// Selective tax (IS).
struct TIS {
    QString CSTIS;
    QString cClassTribIS;
    TDecimalNFe vBCIS; // the base sequence is written when vBCIS or vIS is set
    TDecimalNFe pIS;
    TDecimalNFe pISEspec;
    QString uTrib;
    TDecimalNFe qTrib;
    TDecimalNFe vIS;
};

struct TgDif {
    TDecimalNFe pDif;
    TDecimalNFe vDif;
};

struct TgDevTrib {
    TDecimalNFe vDevTrib;
};

struct TgRed {
    TDecimalNFe pRedAliq;
    TDecimalNFe pAliqEfet;
};

struct TgIBSUF {
    TDecimalNFe pIBSUF;
    std::optional<TgDif> gDif;
    std::optional<TgDevTrib> gDevTrib;
    std::optional<TgRed> gRed;
    TDecimalNFe vIBSUF;
};

struct TgIBSMun {
    TDecimalNFe pIBSMun;
    std::optional<TgDif> gDif;
    std::optional<TgDevTrib> gDevTrib;
    std::optional<TgRed> gRed;
    TDecimalNFe vIBSMun;
};

struct TgCBS {
    TDecimalNFe pCBS;
    std::optional<TgDif> gDif;
    std::optional<TgDevTrib> gDevTrib;
    std::optional<TgRed> gRed;
    TDecimalNFe vCBS;
};

struct TgTribRegular {
    QString CSTReg;
    QString cClassTribReg;
    TDecimalNFe pAliqEfetRegIBSUF;
    TDecimalNFe vTribRegIBSUF;
    TDecimalNFe pAliqEfetRegIBSMun;
    TDecimalNFe vTribRegIBSMun;
    TDecimalNFe pAliqEfetRegCBS;
    TDecimalNFe vTribRegCBS;
};

struct TgTribCompraGov {
    TDecimalNFe pAliqIBSUF;
    TDecimalNFe vTribIBSUF;
    TDecimalNFe pAliqIBSMun;
    TDecimalNFe vTribIBSMun;
    TDecimalNFe pAliqCBS;
    TDecimalNFe vTribCBS;
};

struct TgIBSCBS {
    TDecimalNFe vBC;
    TgIBSUF gIBSUF;
    TgIBSMun gIBSMun;
    TDecimalNFe vIBS;
    TgCBS gCBS;
    std::optional<TgTribRegular> gTribRegular;
    std::optional<TgTribCompraGov> gTribCompraGov;
};

struct TgMonoPadrao {
    TDecimalNFe qBCMono;
    TDecimalNFe adRemIBS;
    TDecimalNFe adRemCBS;
    TDecimalNFe vIBSMono;
    TDecimalNFe vCBSMono;
};

struct TgMonoReten {
    TDecimalNFe qBCMonoReten;
    TDecimalNFe adRemIBSReten;
    TDecimalNFe vIBSMonoReten;
    TDecimalNFe adRemCBSReten;
    TDecimalNFe vCBSMonoReten;
};

struct TgMonoRet {
    TDecimalNFe qBCMonoRet;
    TDecimalNFe adRemIBSRet;
    TDecimalNFe vIBSMonoRet;
    TDecimalNFe adRemCBSRet;
    TDecimalNFe vCBSMonoRet;
};

struct TgMonoDif {
    TDecimalNFe pDifIBS;
    TDecimalNFe vIBSMonoDif;
    TDecimalNFe pDifCBS;
    TDecimalNFe vCBSMonoDif;
};

struct TgIBSCBSMono {
    std::optional<TgMonoPadrao> gMonoPadrao;
    std::optional<TgMonoReten> gMonoReten;
    std::optional<TgMonoRet> gMonoRet;
    std::optional<TgMonoDif> gMonoDif;
    TDecimalNFe vTotIBSMonoItem;
    TDecimalNFe vTotCBSMonoItem;
};

struct TgTransfCred {
    TDecimalNFe vIBS;
    TDecimalNFe vCBS;
};

struct TgAjusteCompet {
    QDate competApur; // year and month ("YYYY-MM")
    TDecimalNFe vIBS;
    TDecimalNFe vCBS;
};

struct TgEstornoCred {
    TDecimalNFe vIBSEstCred;
    TDecimalNFe vCBSEstCred;
};

struct TgCredPres {
    TDecimalNFe pCredPres;
    TDecimalNFe vCredPres; // one of these two: vCredPresCondSus when it is set
    TDecimalNFe vCredPresCondSus;
};

struct TgCredPresOper {
    TDecimalNFe vBCCredPres;
    QString cCredPres;
    std::optional<TgCredPres> gIBSCredPres;
    std::optional<TgCredPres> gCBSCredPres;
};

struct TgCredPresIBSZFM {
    QDate competApur;
    QString tpCredPresIBSZFM;
    TDecimalNFe vCredPresIBSZFM;
};

// IBS/CBS of an item: at most one of the four alternatives and one of the two credit groups.
struct TIBSCBS {
    QString CST;
    QString cClassTrib;
    QString indDoacao;
    std::optional<TgIBSCBS> gIBSCBS;
    std::optional<TgIBSCBSMono> gIBSCBSMono;
    std::optional<TgTransfCred> gTransfCred;
    std::optional<TgAjusteCompet> gAjusteCompet;
    std::optional<TgEstornoCred> gEstornoCred;
    std::optional<TgCredPresOper> gCredPresOper;
    std::optional<TgCredPresIBSZFM> gCredPresIBSZFM;
};

struct TImposto {
    TDecimalNFe vTotTrib;
    TICMS ICMS;
    TIPI IPI;
    TII II;
    TISSQN ISSQN;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TICMSUFDest ICMSUFDest;
    std::optional<TIS> IS;
    std::optional<TIBSCBS> IBSCBS;
};

struct TobsItemCampo {
    QString xCampo;
    QString xTexto;
};

// obsCont / obsFisco of an item: each written when its xCampo is set.
struct TobsItem {
    TobsItemCampo obsCont;
    TobsItemCampo obsFisco;
};

struct TDFeReferenciado {
    QString chaveAcesso;
    int nItem = 0;
};

struct TDetCollectionItem {
    TProd Prod;
    TImposto Imposto;
    TDecimalNFe pDevol; // impostoDevol: written when pDevol is above zero or was read
    TDecimalNFe vIPIDevol;
    QString infAdProd;
    TobsItem obsItem;
    TDecimalNFe vItem;
    TDFeReferenciado DFeReferenciado; // written when chaveAcesso is set
};

// ---------------------------------------------------------------- total
struct TICMSTot {
    TDecimalNFe vBC;
    TDecimalNFe vICMS;
    TDecimalNFe vICMSDeson;
    TDecimalNFe vFCPUFDest;
    TDecimalNFe vICMSUFDest;
    TDecimalNFe vICMSUFRemet;
    TDecimalNFe vFCP;
    TDecimalNFe vBCST;
    TDecimalNFe vST;
    TDecimalNFe vFCPST;
    TDecimalNFe vFCPSTRet;
    TDecimalNFe qBCMono;
    TDecimalNFe vICMSMono;
    TDecimalNFe qBCMonoReten;
    TDecimalNFe vICMSMonoReten;
    TDecimalNFe qBCMonoRet;
    TDecimalNFe vICMSMonoRet;
    TDecimalNFe vProd;
    TDecimalNFe vFrete;
    TDecimalNFe vSeg;
    TDecimalNFe vDesc;
    TDecimalNFe vII;
    TDecimalNFe vIPI;
    TDecimalNFe vIPIDevol;
    TDecimalNFe vPIS;
    TDecimalNFe vCOFINS;
    TDecimalNFe vOutro;
    TDecimalNFe vNF;
    TDecimalNFe vTotTrib;
};

// Written when dCompet is set.
struct TISSQNtot {
    TDecimalNFe vServ;
    TDecimalNFe vBC;
    TDecimalNFe vISS;
    TDecimalNFe vPIS;
    TDecimalNFe vCOFINS;
    QDate dCompet;
    TDecimalNFe vDeducao;
    TDecimalNFe vOutro;
    TDecimalNFe vDescIncond;
    TDecimalNFe vDescCond;
    TDecimalNFe vISSRet;
    QString cRegTrib;
};

// Written when any value is above zero or was read.
struct TretTrib {
    TDecimalNFe vRetPIS;
    TDecimalNFe vRetCOFINS;
    TDecimalNFe vRetCSLL;
    TDecimalNFe vBCIRRF;
    TDecimalNFe vIRRF;
    TDecimalNFe vBCRetPrev;
    TDecimalNFe vRetPrev;
};

struct TISTot {
    TDecimalNFe vIS;
};

struct TgIBSUFTot {
    TDecimalNFe vDif;
    TDecimalNFe vDevTrib;
    TDecimalNFe vIBSUF;
};

struct TgIBSMunTot {
    TDecimalNFe vDif;
    TDecimalNFe vDevTrib;
    TDecimalNFe vIBSMun;
};

struct TgIBSTot {
    TgIBSUFTot gIBSUF;
    TgIBSMunTot gIBSMun;
    TDecimalNFe vIBS;
    TDecimalNFe vCredPres;
    TDecimalNFe vCredPresCondSus;
};

struct TgCBSTot {
    TDecimalNFe vDif;
    TDecimalNFe vDevTrib;
    TDecimalNFe vCBS;
    TDecimalNFe vCredPres;
    TDecimalNFe vCredPresCondSus;
};

struct TgMonoTot {
    TDecimalNFe vIBSMono;
    TDecimalNFe vCBSMono;
    TDecimalNFe vIBSMonoReten;
    TDecimalNFe vCBSMonoReten;
    TDecimalNFe vIBSMonoRet;
    TDecimalNFe vCBSMonoRet;
};

struct TIBSCBSTot {
    TDecimalNFe vBCIBSCBS;
    std::optional<TgIBSTot> gIBS;
    std::optional<TgCBSTot> gCBS;
    std::optional<TgMonoTot> gMono;
    std::optional<TgEstornoCred> gEstornoCred;
};

struct TTotal {
    TICMSTot ICMSTot;
    TISSQNtot ISSQNtot;
    TretTrib retTrib;
    std::optional<TISTot> ISTot;
    std::optional<TIBSCBSTot> IBSCBSTot;
    TDecimalNFe vNFTot;
};

// ---------------------------------------------------------------- transp
// Written when any field is set.
struct TTransporta {
    QString CNPJCPF;
    QString xNome;
    QString IE;
    QString xEnder;
    QString xMun;
    QString UF;
};

// Written when vServ is above zero or was read.
struct TretTransp {
    TDecimalNFe vServ;
    TDecimalNFe vBCRet;
    TDecimalNFe pICMSRet;
    TDecimalNFe vICMSRet;
    QString CFOP;
    int cMunFG = 0;
};

// veicTransp is written when placa is set.
struct TVeiculo {
    QString placa;
    QString UF;
    QString RNTC;
};

struct TLacresCollectionItem {
    QString nLacre;
};

struct TVolCollectionItem {
    qint64 qVol = 0;
    QString esp;
    QString marca;
    QString nVol;
    TDecimalNFe pesoL;
    TDecimalNFe pesoB;
    std::vector<TLacresCollectionItem> Lacres;
};

struct TTransp {
    TpcnModalidadeFrete modFrete = TpcnModalidadeFrete::mfSemFrete;
    TTransporta Transporta;
    TretTransp retTransp;
    TVeiculo veicTransp;
    std::vector<TVeiculo> Reboque;
    QString vagao;
    QString balsa;
    std::vector<TVolCollectionItem> Vol;
};

// ---------------------------------------------------------------- cobr / pag
// Written when nFat is set or a value is above zero.
struct TFat {
    QString nFat;
    TDecimalNFe vOrig;
    TDecimalNFe vDesc;
    TDecimalNFe vLiq;
};

struct TDupCollectionItem {
    QString nDup;
    QDate dVenc;
    TDecimalNFe vDup;
};

struct TCobr {
    TFat Fat;
    std::vector<TDupCollectionItem> Dup;
};

struct TpagCollectionItem {
    TpcnIndicadorPagamento indPag = TpcnIndicadorPagamento::ipNenhum; // ipNenhum: not written
    // The payment code as read or set ("01" cash, "17" PIX, "90" no payment ...): any two
    // digits the schema allows, so a code newer than this program is kept as it came.
    QString tPag = QStringLiteral("01");
    QString xPag;
    TDecimalNFe vPag;
    QDate dPag;
    QString CNPJPag;
    QString UFPag;
    TtpIntegra tpIntegra = TtpIntegra::tiNaoInformado; // card: written when informed
    QString CNPJ;
    QString tBand;
    QString cAut;
    QString CNPJReceb;
    QString idTermPag;
};

// The payment items, with the change given on the collection.
struct TpagCollection : std::vector<TpagCollectionItem> {
    TDecimalNFe vTroco;
};

// ---------------------------------------------------------------- closing groups
// Written when CNPJ is set.
struct TinfIntermed {
    QString CNPJ;
    QString idCadIntTran;
};

struct TobsContCollectionItem {
    QString xCampo;
    QString xTexto;
};

struct TprocRefCollectionItem {
    QString nProc;
    QString indProc;
    QString tpAto;
};

struct TInfAdic {
    QString infAdFisco;
    QString infCpl;
    std::vector<TobsContCollectionItem> obsCont;
    std::vector<TobsContCollectionItem> obsFisco;
    std::vector<TprocRefCollectionItem> procRef;
};

// Written when UFSaidaPais is set.
struct TExporta {
    QString UFSaidaPais;
    QString xLocExporta;
    QString xLocDespacho;
};

// Written when any field is set.
struct TCompra {
    QString xNEmp;
    QString xPed;
    QString xCont;
};

struct TForDiaCollectionItem {
    int dia = 0;
    TDecimalNFe qtde;
};

struct TDeducCollectionItem {
    QString xDed;
    TDecimalNFe vDed;
};

// Written when safra is set.
struct TCana {
    QString safra;
    QString ref;
    std::vector<TForDiaCollectionItem> fordia;
    TDecimalNFe qTotMes;
    TDecimalNFe qTotAnt;
    TDecimalNFe qTotGer;
    std::vector<TDeducCollectionItem> deduc;
    TDecimalNFe vFor;
    TDecimalNFe vTotDed;
    TDecimalNFe vLiqFor;
};

// Written when CNPJ is set; idCSRT/hashCSRT come from the settings at generation.
struct TinfRespTec {
    QString CNPJ;
    QString xContato;
    QString email;
    QString fone;
    int idCSRT = 0;
    QString hashCSRT;
};

struct TinfSolicNFF {
    QString xSolic;
};

struct TdefensivoCollectionItem {
    QString nReceituario;
    QString CPFRespTec;
};

// guiaTransito is written when tpGuia is set.
struct TguiaTransito {
    QString tpGuia;
    QString UFGuia;
    QString serieGuia;
    QString nGuia;
};

// Either the pesticide prescriptions or the transit guide.
struct TAgropecuario {
    std::vector<TdefensivoCollectionItem> defensivo;
    TguiaTransito guiaTransito;
};

struct TPAASignature {
    QString SignatureValue;
    QString Modulus;
    QString Exponent;
};

// Written when CNPJPAA is set.
struct TinfPAA {
    QString CNPJPAA;
    TPAASignature PAASignature;
};

struct TinfNFeSupl {
    QString qrCode;
    QString urlChave;
};

struct TSignature {
    QString URI;
    // Algorithms of the signature as signed or read (empty: the signer's digest setting).
    QString SignatureMethod;
    QString DigestMethod;
    QString DigestValue;
    QString SignatureValue;
    QString X509Certificate;
};

// The authorization protocol; with nProt set the document is written as nfeProc.
struct TProcNFe {
    TMotorTipoAmbiente tpAmb = TMotorTipoAmbiente::taProducao;
    QString verAplic;
    QString chNFe;
    QDateTime dhRecbto;
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    QString cMsg;
    QString xMsg;
    QString Id; // infProt Id attribute, kept when read
};

struct TinfNFe {
    QString ID; // "NFe" + 44-digit key, computed at generation
    double Versao = 4.00;
};

struct TNFe {
    TinfNFe infNFe;
    TIde Ide;
    TEmit Emit;
    TAvulsa Avulsa;
    TDest Dest;
    TEntrega Retirada;
    TEntrega Entrega;
    std::vector<TautXMLCollectionItem> autXML;
    std::vector<TDetCollectionItem> Det;
    TTotal Total;
    TTransp Transp;
    TCobr Cobr;
    TpagCollection pag;
    TinfIntermed infIntermed;
    TInfAdic InfAdic;
    TExporta exporta;
    TCompra compra;
    TCana cana;
    TinfRespTec infRespTec;
    TinfSolicNFF infSolicNFF;
    TAgropecuario agropecuario;
    TinfPAA infPAA;
    TinfNFeSupl infNFeSupl;
    TSignature signature;
    TProcNFe procNFe;
};
