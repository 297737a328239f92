/*
 * Runs the NF-e business-rule validator against a table of cases and checks its exact error text.
 * Each case starts from one document built to pass every rule, applies a single change to that
 * document or to the validator's settings, validates against a fixed "now", and compares Erros()
 * with text assembled from the expected rejection codes. The helpers build that document, total
 * its items and rebuild its access key whenever a field stored in the key changes, so that only
 * the intended rule fails. The parameterised suites are grouped by area. A few plain tests cover
 * time zones, rule order, an empty document, the log format, the configuration entry point and the
 * UF code tables.
 */
#include "nfe/Regras/ValidarRegras.h"
#include "nfe/Chave/ChaveAcesso.h"
#include "nfe/Configuracao/ConfiguracoesNFe.h"
#include "nfe/Modelo/ConversaoNFe.h"
#include "nfe/Modelo/NFe.h"

#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace {

// Fixed reception instant at noon with a -3 h offset, which is 15:00 UTC. Every date in the cases
// is derived from it, so the results never depend on the machine clock or its zone.
const QDateTime kAgora(QDate(2026, 12, 10), QTime(12, 0, 0), Qt::OffsetFromUTC, -3 * 3600);
// The GTIN-13 whose check digit 7 is traced in the validators cases. It is used as both cEAN and
// cEANTrib, so every item passes the GTIN digit and prefix rules unless a case replaces one of
// them.
const QString kGTIN = QStringLiteral("7891000315507");

// The rejection texts as SEFAZ publishes them.
const std::map<int, QString> kMensagens{
    {226, QStringLiteral("226-Rejeição: Código da UF do Emitente diverge da UF autorizadora")},
    {228, QStringLiteral("228-Rejeição: Data de Emissão muito atrasada")},
    {701, QStringLiteral("701-Rejeição: Versão inválida")},
    {703, QStringLiteral("703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento")},
    {897, QStringLiteral("897-Rejeição: Código numérico em formato inválido ")},
    {321, QStringLiteral("321-Rejeição: NF-e devolução não possui NF referenciada")},
    {504, QStringLiteral("504-Rejeição: Data de Entrada/Saída posterior ao permitido")},
    {505, QStringLiteral("505-Rejeição: Data de Entrada/Saída anterior ao permitido")},
    {506, QStringLiteral("506-Rejeição: Data de Saída menor que a Data de Emissão")},
    {710, QStringLiteral("710-Rejeição: NF-e com formato de DANFE inválido")},
    {711, QStringLiteral("711-Rejeição: NF-e com contingência off-line")},
    {254, QStringLiteral("254-Rejeição: NF-e complementar não possui NF referenciada")},
    {255, QStringLiteral("255-Rejeição: NF-e complementar possui mais de uma NF referenciada")},
    {269, QStringLiteral("269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada")},
    {678, QStringLiteral("678-Rejeição: NF referenciada com UF diferente da NF-e complementar")},
    {794, QStringLiteral("794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio")},
    {237, QStringLiteral("237-Rejeição: CPF do destinatário inválido")},
    {721, QStringLiteral("721-Rejeição: Operação interestadual deve informar CNPJ ou CPF")},
    {723, QStringLiteral(
              "723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final")},
    {724, QStringLiteral("724-Rejeição: NF-e sem o nome do destinatário")},
    {726, QStringLiteral("726-Rejeição: NF-e sem a informação de endereço do destinatário")},
    {509, QStringLiteral("509-Rejeição: Informado código de município diferente de \"9999999\" para operação "
                         "com o exterior")},
    {727, QStringLiteral("727-Rejeição: Operação com Exterior e UF diferente de EX")},
    {771, QStringLiteral("771-Rejeição: Operação Interestadual e UF de destino com EX")},
    {773, QStringLiteral(
              "773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial")},
    {790, QStringLiteral("790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS")},
    {768, QStringLiteral("768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento")},
    {769, QStringLiteral("769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento")},
    {864,
     QStringLiteral("864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não "
                    "informada NF referenciada")},
    {868, QStringLiteral("868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados")},
    {895, QStringLiteral("895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura")},
    {902, QStringLiteral(
              "902-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto")},
    {857, QStringLiteral("857-Rejeição: Número da parcela inválido ou não informado")},
    {894, QStringLiteral(
              "894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão")},
    {867, QStringLiteral("867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de "
                         "vencimento da parcela anterior")},
    {851, QStringLiteral("851-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura")},
    {253, QStringLiteral("253-Rejeição: Digito Verificador da chave de acesso composta inválida")},
    {270, QStringLiteral("270-Rejeição: Código Município do Fato Gerador: dígito inválido")},
    {271, QStringLiteral("271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente")},
    {570, QStringLiteral("570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC")},
    {571, QStringLiteral("571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN")},
    {713,
     QStringLiteral("713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada")},
    {252, QStringLiteral(
              "252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da "
              "NF-e difere do ambiente do Web Service)")},
    {370, QStringLiteral("370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido")},
    {556,
     QStringLiteral(
         "556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal")},
    {557, QStringLiteral("557-A Justificativa de entrada em contingência deve ser informada")},
    {558, QStringLiteral("558-Rejeição: Data de entrada em contingência posterior a data de recebimento")},
    {569, QStringLiteral("569-Rejeição: Data de entrada em contingência muito atrasada")},
    {207, QStringLiteral("207-Rejeição: CNPJ do emitente inválido")},
    {272, QStringLiteral("272-Rejeição: Código Município do Emitente: dígito inválido")},
    {273, QStringLiteral("273-Rejeição: Código Município do Emitente: difere da UF do emitente")},
    {229, QStringLiteral("229-Rejeição: IE do emitente não informada")},
    {209, QStringLiteral("209-Rejeição: IE do emitente inválida ")},
    {208, QStringLiteral("208-Rejeição: CNPJ do destinatário inválido")},
    {513,
     QStringLiteral(
         "513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\"")},
    {276, QStringLiteral("276-Rejeição: Código Município do Local de Retirada: dígito inválido")},
    {277, QStringLiteral(
              "277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada")},
    {515,
     QStringLiteral(
         "515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\"")},
    {278, QStringLiteral("278-Rejeição: Código Município do Local de Entrega: dígito inválido")},
    {279,
     QStringLiteral("279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega")},
    {542, QStringLiteral("542-Rejeição: CNPJ do Transportador inválido")},
    {543, QStringLiteral("543-Rejeição: CPF do Transportador inválido")},
    {559, QStringLiteral("559-Rejeição: UF do Transportador não informada")},
    {544, QStringLiteral("544-Rejeição: IE do Transportador inválida")},
    {325, QStringLiteral("325-Rejeição: CPF autorizado para download inválido")},
    {323, QStringLiteral("323-Rejeição: CNPJ autorizado para download inválido")},
    {777, QStringLiteral("777-Rejeição: Obrigatória a informação do NCM completo")},
    {528, QStringLiteral("528-Rejeição: Valor do ICMS difere do produto BC e Alíquota")},
    {625, QStringLiteral("625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM")},
    {530,
     QStringLiteral("530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal")},
    {287, QStringLiteral("287-Rejeição: Código Município do FG - ISSQN: dígito inválido")},
    {611, QStringLiteral("611-Rejeição: GTIN (cEAN) inválido")},
    {882, QStringLiteral("882-Rejeição: GTIN (cEAN) com prefixo inválido")},
    {885, QStringLiteral("885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável")},
    {612, QStringLiteral("612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido")},
    {884, QStringLiteral("884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido")},
    {886, QStringLiteral("886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN")},
    {889, QStringLiteral("889-Rejeição: Obrigatória a informação do GTIN para o produto")},
    {879, QStringLiteral("879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado "
                         "CNPJ do Fabricante")},
    {489, QStringLiteral("489-Rejeição: CNPJFab informado inválido (DV ou zeros)")},
    {854, QStringLiteral("854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado")},
    {877, QStringLiteral("877-Rejeição: Data de fabricação maior que a data de processamento")},
    {870, QStringLiteral("870-Rejeição: Data de validade incompatível com data de fabricação")},
    {873,
     QStringLiteral("873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade")},
    {461,
     QStringLiteral("461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto "
                    "diferente de GLP")},
    {855,
     QStringLiteral(
         "855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100")},
    {772, QStringLiteral("772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente")},
    {531, QStringLiteral("531-Rejeição: Total da BC ICMS difere do somatório dos itens")},
    {532, QStringLiteral("532-Rejeição: Total do ICMS difere do somatório dos itens")},
    {795, QStringLiteral("795-Rejeição: Total do ICMS desonerado difere do somatório dos itens")},
    {533, QStringLiteral("533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens")},
    {534, QStringLiteral("534-Rejeição: Total do ICMS-ST difere do somatório dos itens")},
    {564, QStringLiteral("564-Rejeição: Total do Produto / Serviço difere do somatório dos itens")},
    {535, QStringLiteral("535-Rejeição: Total do Frete difere do somatório dos itens")},
    {536, QStringLiteral("536-Rejeição: Total do Seguro difere do somatório dos itens")},
    {537, QStringLiteral("537-Rejeição: Total do Desconto difere do somatório dos itens")},
    {601, QStringLiteral("601-Rejeição: Total do II difere do somatório dos itens")},
    {538, QStringLiteral("538-Rejeição: Total do IPI difere do somatório dos itens")},
    {602, QStringLiteral("602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS")},
    {603, QStringLiteral("603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS")},
    {604, QStringLiteral("604-Rejeição: Total do vOutro difere do somatório dos itens")},
    {608, QStringLiteral("608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN")},
    {609, QStringLiteral("609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN")},
    {861, QStringLiteral("861-Rejeição: Total do FCP difere do somatório dos itens")},
    {862, QStringLiteral("862-Rejeição: Total do FCP ST difere do somatório dos itens")},
    {859,
     QStringLiteral("859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do "
                    "somatório dos itens")},
    {863, QStringLiteral("863-Rejeição: Total do IPI devolvido difere do somatório dos itens")},
    {610,
     QStringLiteral("610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.")},
    {685,
     QStringLiteral("685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens")},
    {866, QStringLiteral(
              "866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o "
              "total da nota")},
    {869, QStringLiteral("869-Rejeição: Valor do troco incorreto")},
    {871,
     QStringLiteral("871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento")},
};

// One expected rejection: the code is the key into kMensagens, and nItem -1 marks a rule on the
// whole document, so no " [nItem: n]" suffix is written for it.
struct TFalha {
    int Codigo;
    int nItem = -1;
};

// Builds the exact text Erros() must return. An empty list gives an empty string; otherwise there
// is a header line and one line per failure in the given order, each ended by CRLF. Example:
// {{777, 1}} gives the header, then "777-Rejeição: Obrigatória a informação do NCM completo
// [nItem: 1]" and CRLF.
QString doTextoEsperado(const std::vector<TFalha>& aFalhas) {
    if (aFalhas.empty()) {
        return {};
    }
    // 1001 is the nNF set by doNFeValida, so the helper fits only documents built from it; the
    // empty-document test checks its own header with nNF 7.
    QString texto = QStringLiteral("Erro(s) nas Regras de negócios da NF-e: 1001\r\n");
    for (const TFalha& f : aFalhas) {
        // at() throws std::out_of_range for a code missing from the table, so a case naming an
        // unlisted code fails loudly instead of expecting a blank message.
        texto += kMensagens.at(f.Codigo);
        // Zero counts as an item number here; the empty-document test expects "[nItem: 0]" for
        // default-constructed items.
        if (f.nItem >= 0) {
            texto += QStringLiteral(" [nItem: %1]").arg(f.nItem);
        }
        texto += QStringLiteral("\r\n");
    }
    return texto;
}

// One taxed sale line of quantity 1 at aValor, with ICMS CST 00 at 18 % on the full value and PIS
// 1.65 % and COFINS 7.6 % on it. For aValor 100 this gives vICMS 18, vPIS 1.65 and vCOFINS 7.6;
// for 50 it gives 9, 0.825 and 3.8.
TDetCollectionItem doItem(int anItem, double aValor) {
    TDetCollectionItem det;
    TProd& p = det.Prod;
    p.nItem = anItem;
    // Code and description carry the item number so the two lines of the valid note differ.
    p.cProd = QStringLiteral("P%1").arg(anItem);
    p.cEAN = kGTIN;
    p.xProd = QStringLiteral("PRODUTO %1").arg(anItem);
    // Eight-digit NCM; NCMIncompleto and ItensNaOrdemComNumero show that a shorter or padded value
    // raises 777 for the item.
    p.NCM = QStringLiteral("73181500");
    // A CFOP starting with 5, as for an output inside the emitter's state;
    // MedicamentoSemRastroCFOP5922Passa and the import case change it to show which CFOPs lift a
    // rule.
    p.CFOP = QStringLiteral("5102");
    p.uCom = QStringLiteral("UN");
    p.qCom = 1;
    p.vUnCom = aValor;
    p.vProd = aValor;
    p.cEANTrib = kGTIN;
    p.uTrib = QStringLiteral("UN");
    p.qTrib = 1;
    p.vUnTrib = aValor;
    TImposto& imp = det.Imposto;
    // Approximate taxes of 10 per item, so the two-item note totals 20; TotalDosTributos moves the
    // total one cent away from this sum to raise 685.
    imp.vTotTrib = 10;
    imp.ICMS.CST = TpcnCSTIcms::cst00;
    imp.ICMS.vBC = aValor;
    imp.ICMS.pICMS = 18;
    // vICMS equals vBC times pICMS / 100 exactly, so rule 528 passes; ICMSForaDeBCxAliquota adds
    // 0.02 to break it, while a 0.01 difference is still accepted.
    imp.ICMS.vICMS = aValor * 0.18;
    imp.PIS.CST = TpcnCstPis::pis01;
    imp.PIS.vPIS = aValor * 0.0165;
    imp.COFINS.CST = TpcnCstCofins::cof01;
    imp.COFINS.vCOFINS = aValor * 0.076;
    return det;
}

// Item sums into ICMSTot and vNF, the way an issuer would total the note.
void doTotalizar(TNFe& aNFe) {
    // Starts from a fresh TICMSTot, so only the fields summed in the loop follow the items; the
    // others keep their initial values, which the totals cases then move one at a time to raise
    // each rule alone.
    TICMSTot t;
    // Every item is summed, whatever its IndTot flag; ProdutoForaDoTotalNaoSoma relies on this to
    // produce a vProd total that still counts an item the validator leaves out.
    for (const TDetCollectionItem& d : aNFe.Det) {
        t.vProd += d.Prod.vProd;
        t.vFrete += d.Prod.vFrete;
        t.vSeg += d.Prod.vSeg;
        t.vDesc += d.Prod.vDesc;
        t.vOutro += d.Prod.vOutro;
        t.vBC += d.Imposto.ICMS.vBC;
        t.vICMS += d.Imposto.ICMS.vICMS;
        t.vST += d.Imposto.ICMS.vICMSST;
        t.vBCST += d.Imposto.ICMS.vBCST;
        t.vIPI += d.Imposto.IPI.vIPI;
        t.vPIS += d.Imposto.PIS.vPIS;
        t.vCOFINS += d.Imposto.COFINS.vCOFINS;
        t.vTotTrib += d.Imposto.vTotTrib;
    }
    // The note total is vProd + vST + vFrete + vSeg + vOutro + vIPI - vDesc. For the valid note
    // the items give 100 + 50, so vNF is 150 while the other terms stay at their initial values.
    t.vNF = t.vProd + t.vST + t.vFrete + t.vSeg + t.vOutro + t.vIPI - t.vDesc;
    aNFe.Total.ICMSTot = t;
}

// Rebuilds infNFe.ID from the fields stored in the access key (UF, emission date, issuer document,
// series, number, emission type and cNF) and adds the "NFe" prefix. Cases call it after changing
// any of these, so a stale key does not add its own rejection (253) to a case about another rule.
void doAtualizarChave(TNFe& aNFe) {
    TDadosChaveAcesso dados;
    dados.cUF = aNFe.Ide.cUF;
    // Only the date part of dEmi is passed to the key; its time and offset are dropped.
    dados.dEmi = aNFe.Ide.dEmi.date();
    dados.documento = aNFe.Emit.CNPJCPF;
    dados.serie = aNFe.Ide.serie;
    dados.nNF = aNFe.Ide.nNF;
    // The emission type enum is converted to its numeric code before it goes into the key, so the
    // key changes whenever a case switches tpEmis.
    dados.tpEmis = doTpEmisParaCodigo(aNFe.Ide.tpEmis);
    dados.cNF = aNFe.Ide.cNF;
    aNFe.infNFe.ID = QStringLiteral("NFe") + doMontarChaveAcesso(dados).chave;
}

// A sale inside São Paulo, one hour before "now", that passes every rule.
TNFe doNFeValida() {
    // Fills the fields in a required order: items first, then totals computed from them, then a
    // payment that copies vNF, and the key last, because it reads the Ide and Emit fields set
    // above. Emitter and destination are both in São Paulo, so the operation is internal and
    // presencial.
    TNFe n;
    TIde& i = n.Ide;
    // State code 35 matches the CodigoUF that doConfigurarPadrao gives the validator.
    i.cUF = 35;
    // cNF differs from nNF and does not repeat one digit; cNFIgualAnNF and cNFProibido show that
    // either of those raises 897.
    i.cNF = 48201937;
    i.natOp = QStringLiteral("VENDA");
    i.serie = 1;
    i.nNF = 1001;
    // One hour before kAgora, inside the 30-day lateness window and not after the reception
    // instant; 11:00 on the same day as kHoje.
    i.dEmi = kAgora.addSecs(-3600);
    // São Paulo's code, whose check digit 8 is traced in the municipality cases; its first two
    // digits must equal the emitter's state code 35, else 271.
    i.cMunFG = 3550308;
    // Homologation, matching the validator's Ambiente; AmbienteDiferente sets production on the
    // validator side and gets 252.
    i.tpAmb = TMotorTipoAmbiente::taHomologacao;
    // A presencial sale; other presence values raise 794, 864 or 773 in the model 55 cases.
    i.indPres = TpcnPresencaComprador::pcPresencial;

    // A CNPJ whose check digits pass, per the trace in the validators cases; it also goes into the
    // access key.
    n.Emit.CNPJCPF = QStringLiteral("11222333000181");
    n.Emit.xNome = QStringLiteral("EMITENTE LTDA");
    n.Emit.EnderEmit.xLgr = QStringLiteral("AVENIDA PAULISTA");
    n.Emit.EnderEmit.cMun = 3550308;
    n.Emit.EnderEmit.xMun = QStringLiteral("SAO PAULO");
    n.Emit.EnderEmit.UF = QStringLiteral("SP");
    // A São Paulo IE that passes rule 209; IEEmitenteInvalida changes only its last digit and gets
    // 209.
    n.Emit.IE = QStringLiteral("110.042.490.114");

    // A CNPJ that passes its check digits and differs from the emitter's, so the note is not to
    // the emitter itself (see InterestadualParaOProprioEmitentePassa).
    n.Dest.CNPJCPF = QStringLiteral("12345678000195");
    n.Dest.xNome = QStringLiteral("CLIENTE LTDA");
    n.Dest.EnderDest.xLgr = QStringLiteral("RUA BARAO DE JAGUARA");
    // Campinas, in the same state as the emitter, so the note stays internal.
    n.Dest.EnderDest.cMun = 3509502;
    n.Dest.EnderDest.xMun = QStringLiteral("CAMPINAS");
    n.Dest.EnderDest.UF = QStringLiteral("SP");
    // The destination is an ICMS contributor; ExteriorComUFNacionalEContribuinte keeps this and so
    // gets 790 along with 727.
    n.Dest.indIEDest = TpcnindIEDest::inContribuinte;

    // Two items worth 100 and 50; item1 returns the first, and the cases reach the second through
    // Det[1], so the reported nItem is 1 or 2.
    n.Det.push_back(doItem(1, 100));
    n.Det.push_back(doItem(2, 50));
    doTotalizar(n);
    TpagCollectionItem pag;
    pag.tPag = doTPagParaCodigo(TpcnFormaPagamento::fpDinheiro);
    // The payment equals vNF exactly, so there is no overpayment to need change (866) and no
    // vTroco to check (869).
    pag.vPag = n.Total.ICMSTot.vNF;
    n.pag.push_back(pag);
    // The key comes last because it reads cUF, dEmi, the emitter's CNPJ, serie, nNF, tpEmis and
    // cNF set above.
    doAtualizarChave(n);
    return n;
}

// Validator settings that match doNFeValida: layout 4.00, homologation, emission form code 1, UF
// SP with code 35. Contingency cases set the form code to 3, 6 or 7, and other cases change the
// ambient or the UF code.
void doConfigurarPadrao(TNFeValidarRegras& aValidador) {
    aValidador.VersaoDF = TpcnVersaoDF::ve400;
    aValidador.Ambiente = TMotorTipoAmbiente::taHomologacao;
    aValidador.FormaEmissaoCodigo = 1;
    aValidador.UF = QStringLiteral("SP");
    aValidador.CodigoUF = 35;
}

// One change to the valid document (and, when needed, to the settings) and the
// lines it must give, in order.
struct TCaso {
    // Also the gtest name of the instance through doNomeCaso, so it must hold only letters, digits
    // and underscores and be unique within its suite.
    const char* Nome;
    // Receives the document and the validator after the defaults are set, so it can override any
    // setting or field before Validar runs.
    std::function<void(TNFe&, TNFeValidarRegras&)> Alterar;
    // Expected rejections in the order Erros() lists them; an empty vector means the change must
    // pass every rule.
    std::vector<TFalha> Falhas;
};

// Lets gtest print a case by its name in failure messages instead of dumping its bytes.
void PrintTo(const TCaso& aCaso, std::ostream* aSaida) {
    *aSaida << aCaso.Nome;
}

// Fixture with no state of its own; each instance only reads its TCaso through GetParam().
class ValidarRegrasCaso : public ::testing::TestWithParam<TCaso> {};

TEST_P(ValidarRegrasCaso, DaAsLinhasEsperadas) {
    // A fresh valid document for each case, so no change leaks from one case into the next.
    TNFe nfe = doNFeValida();
    // The validator binds the document; the change is made before it runs.
    TNFeValidarRegras validador(nfe);
    // Defaults come first, so a case's Alterar can override any of them.
    doConfigurarPadrao(validador);
    GetParam().Alterar(nfe, validador);
    // Every parameterised case validates against the same kAgora, so dates built from kAgora or
    // kHoje keep their meaning.
    const bool ok = validador.Validar(kAgora);
    const QString esperado = doTextoEsperado(GetParam().Falhas);
    // Compared as std::string so that gtest prints both texts in full when they differ.
    EXPECT_EQ(validador.Erros().toStdString(), esperado.toStdString());
    // The return value must be true exactly when no failure is expected, so a false result with
    // empty Erros() also fails the case.
    EXPECT_EQ(ok, esperado.isEmpty());
}

std::string doNomeCaso(const ::testing::TestParamInfo<TCaso>& aInfo) {
    // The case name becomes the instance name after the suite prefix, such as
    // Comuns/ValidarRegrasCaso.DaAsLinhasEsperadas/Valida.
    return aInfo.param.Nome;
}

using N = TNFe;
using V = TNFeValidarRegras;

// Header rules: authorising UF, emission age, layout version, emission in the future and cNF
// format. Paired cases mark the edges: 30 days back passes and 31 fails; the same instant as
// reception passes and one second later fails. With layout 3.00 the valid note's payment group is
// rejected as well, hence 701 followed by 768.
const TCaso kComuns[] = {
    {"Valida", [](N&, V&) {}, {}},
    {"UFAutorizadoraDiferente", [](N&, V& v) { v.CodigoUF = 33; }, {{226}}},
    {"Emitida31DiasAtras", [](N& n, V&) { n.Ide.dEmi = kAgora.addDays(-31); }, {{228}}},
    {"Emitida30DiasAtrasPassa", [](N& n, V&) { n.Ide.dEmi = kAgora.addDays(-30); }, {}},
    {"Versao300", [](N&, V& v) { v.VersaoDF = TpcnVersaoDF::ve300; }, {{701}, {768}}},
    {"UmSegundoNoFuturo", [](N& n, V&) { n.Ide.dEmi = kAgora.addSecs(1); }, {{703}}},
    {"MesmoInstantePassa", [](N& n, V&) { n.Ide.dEmi = kAgora; }, {}},
    {"cNFIgualAnNF",
     [](N& n, V&) {
         // cNF equal to nNF; the key is rebuilt so 897 is the only rejection.
         n.Ide.cNF = 1001;
         doAtualizarChave(n);
     },
     {{897}}},
    {"cNFProibido",
     [](N& n, V&) {
         // cNF made of one repeated digit; the key is rebuilt for the same reason.
         n.Ide.cNF = 11111111;
         doAtualizarChave(n);
     },
     {{897}}},
};
// Each INSTANTIATE call runs the same test body over one table, with its name as the prefix.
INSTANTIATE_TEST_SUITE_P(Comuns, ValidarRegrasCaso, ::testing::ValuesIn(kComuns), doNomeCaso);

TEST(ValidarRegras, NowEmOutroFusoComparaOInstante) {
    // 10:00 at -3 h is 13:00 UTC.
    TNFe nfe = doNFeValida();
    nfe.Ide.dEmi = QDateTime(QDate(2026, 12, 10), QTime(10, 0), Qt::OffsetFromUTC, -3 * 3600);
    TNFeValidarRegras validador(nfe);
    doConfigurarPadrao(validador);
    // 09:30 at -4 h is 13:30 UTC, half an hour after the emission, so the note passes even though
    // the wall-clock reading is earlier.
    const QDateTime agora(QDate(2026, 12, 10), QTime(9, 30), Qt::OffsetFromUTC, -4 * 3600);
    EXPECT_TRUE(validador.Validar(agora)) << validador.Erros().toStdString();
    // The same wall-clock reading taken as 09:30 UTC would put the note in the future.
    TNFeValidarRegras outro(nfe);
    doConfigurarPadrao(outro);
    // 09:30 UTC is three and a half hours before 13:00 UTC, so the emission is in the future and
    // 703 is raised.
    EXPECT_FALSE(outro.Validar(QDateTime(QDate(2026, 12, 10), QTime(9, 30), Qt::UTC)));
    EXPECT_TRUE(outro.Erros().contains(QStringLiteral("703-")));
    // A local wall-clock "now" is the machine's local time of that instant.
    TNFeValidarRegras local(nfe);
    doConfigurarPadrao(local);
    // toLocalTime keeps the instant and only changes the offset, so the result must not depend on
    // the machine's zone.
    EXPECT_TRUE(local.Validar(agora.toLocalTime())) << local.Erros().toStdString();
}

// A 44-character access key used wherever a case needs an NF-e reference; every case that uses it
// expects no rejection from the reference itself.
TNFrefCollectionItem doRefNFe() {
    TNFrefCollectionItem r;
    r.refNFe = QStringLiteral("35261211222333000181550010000009991123456780");
    return r;
}

// A paper-model reference (modelo 1) with a chosen CNPJ and UF code; the complementar cases vary
// these against the emitter's CNPJ 11222333000181 and state 35 to raise 269 and 678.
TNFrefCollectionItem doRefNF(const QString& aCNPJ, int acUF) {
    TNFrefCollectionItem r;
    r.refNF.cUF = acUF;
    r.refNF.CNPJ = aCNPJ;
    r.refNF.modelo = 1;
    r.refNF.nNF = 55;
    return r;
}

// Sets the invoice group. The cases show the rules: vDesc above vOrig raises 895, and vLiq must
// equal vOrig - vDesc, 902, within a tolerance that accepts a 0.0005 difference.
void doFatura(N& n, double aOrig, double aDesc, double aLiq) {
    n.Cobr.Fat.nFat = QStringLiteral("1001");
    n.Cobr.Fat.vOrig = aOrig;
    n.Cobr.Fat.vDesc = aDesc;
    n.Cobr.Fat.vLiq = aLiq;
}

// Appends one installment with number, due date and value, in that order inside the braces.
void doDuplicata(N& n, const QString& anDup, const QDate& aVenc, double aValor) {
    n.Cobr.Dup.push_back({anDup, aVenc, aValor});
}

// The date of kAgora, which is also the emission date of the valid note, since dEmi is at 11:00
// that day.
const QDate kHoje = kAgora.date();

const TCaso kModelo55[] = {
    {"DevolucaoSemReferencia",
     [](N& n, V&) {
         // A devolução without a reference raises 321; the payment is switched to "sem pagamento"
         // so 871 does not join it.
         n.Ide.finNFe = TpcnFinalidadeNFe::fnDevolucao;
         n.pag.front().tPag = doTPagParaCodigo(TpcnFormaPagamento::fpSemPagamento);
     },
     {{321}}},
    {"DevolucaoComReferenciaNoItem",
     [](N& n, V&) {
         n.Ide.finNFe = TpcnFinalidadeNFe::fnDevolucao;
         n.pag.front().tPag = doTPagParaCodigo(TpcnFormaPagamento::fpSemPagamento);
         // A reference carried on the item's DFeReferenciado, rather than in NFref, is enough for
         // rule 321.
         n.Det.front().DFeReferenciado.chaveAcesso = doRefNFe().refNFe;
     },
     {}},
    {"SaidaMaisDe30DiasDepois", [](N& n, V&) { n.Ide.dSaiEnt = kAgora.addDays(31); }, {{504}}},
    {"SaidaMaisDe30DiasAntes", [](N& n, V&) { n.Ide.dSaiEnt = kAgora.addDays(-31); }, {{505}, {506}}},
    {"SaidaAntesDaEmissao", [](N& n, V&) { n.Ide.dSaiEnt = n.Ide.dEmi.addSecs(-60); }, {{506}}},
    {"SaidaNaEmissaoPassa", [](N& n, V&) { n.Ide.dSaiEnt = n.Ide.dEmi; }, {}},
    {"DanfeNFCe", [](N& n, V&) { n.Ide.tpImp = TMotorTipoImpressao::tiNFCe; }, {{710}}},
    {"DanfeMensagemEletronica",
     [](N& n, V&) { n.Ide.tpImp = TMotorTipoImpressao::tiMsgEletronica; },
     {{710}}},
    {"ContingenciaOffLine",
     [](N& n, V&) {
         // Off-line contingency is rejected for this model with 711; the justification and entry
         // time are set so 557 does not appear, and the key is rebuilt because tpEmis is stored in
         // it.
         n.Ide.tpEmis = TMotorTipoEmissao::teOffLine;
         n.Ide.xJust = QStringLiteral("SEM CONEXAO COM A INTERNET NO MOMENTO");
         n.Ide.dhCont = n.Ide.dEmi;
         doAtualizarChave(n);
     },
     {{711}}},
    {"ComplementarSemReferencia",
     [](N& n, V&) { n.Ide.finNFe = TpcnFinalidadeNFe::fnComplementar; },
     {{254}}},
    {"ComplementarComDuasReferencias",
     [](N& n, V&) {
         // Two references on a complementar raise 255, even though each one is a well-formed key.
         n.Ide.finNFe = TpcnFinalidadeNFe::fnComplementar;
         n.Ide.NFref = {doRefNFe(), doRefNFe()};
     },
     {{255}}},
    {"ComplementarReferenciaOutroCNPJ",
     [](N& n, V&) {
         n.Ide.finNFe = TpcnFinalidadeNFe::fnComplementar;
         // A reference to another CNPJ raises 269 only, since the UF code 35 matches the emitter.
         n.Ide.NFref = {doRefNF(QStringLiteral("12345678000195"), 35)};
     },
     {{269}}},
    {"ComplementarReferenciaMesmoCNPJPontuado",
     [](N& n, V&) {
         n.Ide.finNFe = TpcnFinalidadeNFe::fnComplementar;
         // The same CNPJ written with punctuation passes, so the comparison ignores formatting.
         n.Ide.NFref = {doRefNF(QStringLiteral("11.222.333/0001-81"), 35)};
     },
     {}},
    {"ComplementarReferenciaOutraUF",
     [](N& n, V&) {
         n.Ide.finNFe = TpcnFinalidadeNFe::fnComplementar;
         // Same CNPJ but UF code 33 against the emitter's 35 raises 678 only.
         n.Ide.NFref = {doRefNF(QStringLiteral("11222333000181"), 33)};
     },
     {{678}}},
    {"ComplementarProdutorOutroDocumentoEUF",
     [](N& n, V&) {
         // A producer note reference from another document (a CPF) and another UF (41) raises both
         // 269 and 678, in that order.
         n.Ide.finNFe = TpcnFinalidadeNFe::fnComplementar;
         TNFrefCollectionItem r;
         r.refNFP.cUF = 41;
         r.refNFP.CNPJCPF = QStringLiteral("52998224725");
         r.refNFP.nNF = 7;
         n.Ide.NFref = {r};
     },
     {{269}, {678}}},
    {"EntregaADomicilio",
     [](N& n, V&) { n.Ide.indPres = TpcnPresencaComprador::pcEntregaDomicilio; },
     {{794}}},
    {"CPFDestinatarioInvalido", [](N& n, V&) { n.Dest.CNPJCPF = QStringLiteral("529.982.247-26"); }, {{237}}},
    {"CPFDestinatarioValido", [](N& n, V&) { n.Dest.CNPJCPF = QStringLiteral("529.982.247-25"); }, {}},
    {"InterestadualSemDocumento",
     [](N& n, V&) {
         // Interstate with no CNPJ or CPF raises 721; the destination is moved to RJ so the
         // interstate rules on UF (771, 772) stay quiet.
         n.Ide.idDest = TpcnDestinoOperacao::doInterestadual;
         n.Dest.CNPJCPF.clear();
         n.Dest.EnderDest.UF = QStringLiteral("RJ");
         n.Dest.EnderDest.cMun = 3304557;
     },
     {{721}}},
    {"InternaComEstrangeiroNaoFinal",
     [](N& n, V&) {
         // An internal operation with only idEstrangeiro must be to a final consumer, else 723;
         // the next case sets indFinal and passes.
         n.Dest.CNPJCPF.clear();
         n.Dest.idEstrangeiro = QStringLiteral("AB123");
     },
     {{723}}},
    {"InternaComEstrangeiroConsumidorFinal",
     [](N& n, V&) {
         n.Dest.CNPJCPF.clear();
         n.Dest.idEstrangeiro = QStringLiteral("AB123");
         n.Ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
     },
     {}},
    {"SemNomeDoDestinatario", [](N& n, V&) { n.Dest.xNome = QStringLiteral("  "); }, {{724}}},
    {"SemEnderecoDoDestinatario", [](N& n, V&) { n.Dest.EnderDest.xLgr.clear(); }, {{726}}},
    {"ExteriorCom9999999Passa",
     [](N& n, V&) {
         // A foreign operation passes with UF EX, municipality 9999999, idEstrangeiro and a
         // non-contributor destination.
         n.Ide.idDest = TpcnDestinoOperacao::doExterior;
         n.Dest.CNPJCPF.clear();
         n.Dest.idEstrangeiro = QStringLiteral("AB123");
         n.Dest.EnderDest.UF = QStringLiteral("EX");
         n.Dest.EnderDest.cMun = 9999999;
         n.Dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
     },
     {}},
    {"ExteriorComOutroMunicipio",
     [](N& n, V&) {
         n.Ide.idDest = TpcnDestinoOperacao::doExterior;
         n.Dest.CNPJCPF.clear();
         // Lowercase "ex" is taken as EX, since only 509 for the municipality is expected and not
         // 727.
         n.Dest.EnderDest.UF = QStringLiteral("ex");
         n.Dest.EnderDest.cMun = 3550308;
         n.Dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
     },
     {{509}}},
    {"ExteriorComUFNacionalEContribuinte",
     [](N& n, V&) { n.Ide.idDest = TpcnDestinoOperacao::doExterior; },
     {{727}, {790}}},
    {"InterestadualParaEX",
     [](N& n, V&) {
         // Interstate to UF EX raises 771; the municipality is 9999999 so 509-style checks on it
         // stay quiet.
         n.Ide.idDest = TpcnDestinoOperacao::doInterestadual;
         n.Dest.EnderDest.UF = QStringLiteral("EX");
         n.Dest.EnderDest.cMun = 9999999;
     },
     {{771}}},
    {"InternaParaOutraUFNaoPresencial",
     [](N& n, V&) {
         // An internal operation to another UF is rejected only when not presencial; the next case
         // keeps presencial and passes.
         n.Dest.EnderDest.UF = QStringLiteral("RJ");
         n.Dest.EnderDest.cMun = 3304557;
         n.Ide.indPres = TpcnPresencaComprador::pcInternet;
     },
     {{773}}},
    {"InternaParaOutraUFPresencial",
     [](N& n, V&) {
         n.Dest.EnderDest.UF = QStringLiteral("RJ");
         n.Dest.EnderDest.cMun = 3304557;
     },
     {}},
    {"SemPagamento", [](N& n, V&) { n.pag.clear(); }, {{769}}},
    {"PresencialForaSemReferencia",
     [](N& n, V&) { n.Ide.indPres = TpcnPresencaComprador::pcPresencialForaEstabelecimento; },
     {{864}}},
    {"InterestadualComVeiculo",
     [](N& n, V&) {
         // Interstate with a vehicle plate raises 868; the next case shows a trailer alone has the
         // same effect.
         n.Ide.idDest = TpcnDestinoOperacao::doInterestadual;
         n.Dest.EnderDest.UF = QStringLiteral("RJ");
         n.Dest.EnderDest.cMun = 3304557;
         n.Transp.veicTransp.placa = QStringLiteral("ABC1D23");
     },
     {{868}}},
    {"InterestadualComReboque",
     [](N& n, V&) {
         n.Ide.idDest = TpcnDestinoOperacao::doInterestadual;
         n.Dest.EnderDest.UF = QStringLiteral("RJ");
         n.Dest.EnderDest.cMun = 3304557;
         n.Transp.Reboque.push_back({QStringLiteral("XYZ9A87"), QStringLiteral("SP"), {}});
     },
     {{868}}},
    {"FaturaComDescontoMaior", [](N& n, V&) { doFatura(n, 100, 100.01, 0); }, {{895}, {902}}},
    {"FaturaLiquidoErrado", [](N& n, V&) { doFatura(n, 100, 10, 95); }, {{902}}},
    {"FaturaLiquidoMeioMilesimoPassa", [](N& n, V&) { doFatura(n, 100, 10, 90.0005); }, {}},
    {"DuplicatasEmOrdem",
     [](N& n, V&) {
         // Two installments of 50 summing to the net 100, the first due on the emission date
         // itself, pass.
         doFatura(n, 100, 0, 100);
         doDuplicata(n, QStringLiteral("001"), kHoje, 50);
         doDuplicata(n, QStringLiteral("002"), kHoje.addDays(30), 50);
     },
     {}},
    {"DuplicataSemNumero",
     [](N& n, V&) {
         doFatura(n, 100, 0, 100);
         // An empty installment number raises 857 even when date and value are right.
         doDuplicata(n, QStringLiteral(""), kHoje.addDays(30), 100);
     },
     {{857}}},
    {"DuplicataAntesDaEmissao",
     [](N& n, V&) {
         doFatura(n, 100, 0, 100);
         // Due the day before emission: 894, and also 867, so the first installment is also held
         // to the emission date as its earlier date.
         doDuplicata(n, QStringLiteral("001"), kHoje.addDays(-1), 100);
     },
     {{894}, {867}}},
    {"DuplicataSemVencimento",
     [](N& n, V&) {
         doFatura(n, 100, 0, 100);
         // A null QDate counts as not given and raises both 894 and 867.
         doDuplicata(n, QStringLiteral("001"), QDate(), 100);
     },
     {{894}, {867}}},
    {"DuplicataAntesDaAnterior",
     [](N& n, V&) {
         doFatura(n, 100, 0, 100);
         // Due dates must not go backwards: 60 days then 30 days raises 867 for the second only.
         doDuplicata(n, QStringLiteral("001"), kHoje.addDays(60), 50);
         doDuplicata(n, QStringLiteral("002"), kHoje.addDays(30), 50);
     },
     {{867}}},
    {"SomaDasDuplicatasMenor",
     [](N& n, V&) {
         doFatura(n, 100, 0, 100);
         // 99.99 against a net value of 100 raises 851.
         doDuplicata(n, QStringLiteral("001"), kHoje.addDays(30), 99.99);
     },
     {{851}}},
    {"DuplicatasNaoConferidasNaDevolucao",
     [](N& n, V&) {
         // In a devolução the invoice and installments are not checked, so a discount over the
         // original value, an empty number, a past date and a wrong sum all pass.
         n.Ide.finNFe = TpcnFinalidadeNFe::fnDevolucao;
         n.Ide.NFref = {doRefNFe()};
         n.pag.front().tPag = doTPagParaCodigo(TpcnFormaPagamento::fpSemPagamento);
         doFatura(n, 100, 200, 0);
         doDuplicata(n, QString(), kHoje.addDays(-5), 1);
     },
     {}},
};
INSTANTIATE_TEST_SUITE_P(Modelo55, ValidarRegrasCaso, ::testing::ValuesIn(kModelo55), doNomeCaso);

// A pickup or delivery location with a CNPJ, a street, a UF and a municipality; used for both
// Retirada and Entrega.
TEntrega doLocal(const QString& aUF, int acMun, const QString& axMun) {
    TEntrega e;
    e.CNPJCPF = QStringLiteral("12345678000195");
    e.xLgr = QStringLiteral("RUA A");
    e.UF = aUF;
    e.cMun = acMun;
    e.xMun = axMun;
    return e;
}

// Puts the note in a contingency form with a justification and an entry time equal to the
// emission, then rebuilds the key because tpEmis is stored in it.
void doContingencia(N& n, TMotorTipoEmissao aTpEmis) {
    n.Ide.tpEmis = aTpEmis;
    n.Ide.xJust = QStringLiteral("FALHA NA COMUNICACAO COM A SEFAZ AUTORIZADORA");
    n.Ide.dhCont = n.Ide.dEmi;
    doAtualizarChave(n);
}

// Rules on the document's key, municipalities, contingency fields, emitter, destination,
// transporter and authorised downloaders.
const TCaso kDocumento[] = {
    {"ChaveComDigitoErrado",
     [](N& n, V&) {
         // Raises the last digit of the key by one modulo 10, so a final 9 becomes 0 and the key
         // never matches its own check digit.
         const int dv = n.infNFe.ID.right(1).toInt();
         n.infNFe.ID.chop(1);
         n.infNFe.ID += QString::number((dv + 1) % 10);
     },
     {{253}}},
    {"ChaveAusente", [](N& n, V&) { n.infNFe.ID.clear(); }, {{253}}},
    {"MunicipioFGDigitoErrado", [](N& n, V&) { n.Ide.cMunFG = 3550309; }, {{270}}},
    {"MunicipioFGCom0000", [](N& n, V&) { n.Ide.cMunFG = 3500000; }, {{270}}},
    {"MunicipioFGDeOutraUF", [](N& n, V&) { n.Ide.cMunFG = 3304557; }, {{271}}},
    {"MunicipioFGExcepcionalPassa",
     [](N& n, V& v) {
         // Goiás: a city whose check digit breaks the rule.
         v.CodigoUF = 52;
         // Both the emitter's city and the FG city are Goiás codes whose last digit breaks the
         // check rule but are accepted as listed exceptions; the destination UF is moved to GO so
         // the operation stays internal.
         n.Emit.EnderEmit.UF = QStringLiteral("GO");
         n.Emit.EnderEmit.cMun = 5203939;
         n.Emit.IE = QStringLiteral("ISENTO");
         n.Ide.cMunFG = 5203962;
         n.Dest.EnderDest.UF = QStringLiteral("GO");
     },
     {}},
    {"Municipio9999999ValidoMasDeOutraUF", [](N& n, V&) { n.Ide.cMunFG = 9999999; }, {{271}}},
    {"SCANSemContingencia", [](N& n, V&) { doContingencia(n, TMotorTipoEmissao::teSCAN); }, {{570}}},
    {"SVCANSemContingencia", [](N& n, V&) { doContingencia(n, TMotorTipoEmissao::teSVCAN); }, {{570}}},
    {"ContingenciaSCANComTpEmisNormal", [](N&, V& v) { v.FormaEmissaoCodigo = 3; }, {{571}}},
    {"ContingenciaSVCANComTpEmisNormal", [](N&, V& v) { v.FormaEmissaoCodigo = 6; }, {{713}}},
    {"ContingenciaSVCANComTpEmis6",
     [](N& n, V& v) {
         // SVC contingency with the matching emission type passes.
         v.FormaEmissaoCodigo = 6;
         doContingencia(n, TMotorTipoEmissao::teSVCAN);
     },
     {}},
    {"ContingenciaSVCRSComTpEmis6",
     [](N& n, V& v) {
         // Form code 7 also accepts the same SVC emission type set on the note.
         v.FormaEmissaoCodigo = 7;
         doContingencia(n, TMotorTipoEmissao::teSVCAN);
     },
     {}},
    {"AmbienteDiferente", [](N&, V& v) { v.Ambiente = TMotorTipoAmbiente::taProducao; }, {{252}}},
    {"AvulsaEmContingencia",
     [](N& n, V&) {
         // A note issued by the tax authority (avulsa) may not be in contingency, so 370.
         n.Ide.procEmi = TpcnProcessoEmissao::peAvulsaFisco;
         doContingencia(n, TMotorTipoEmissao::teContingencia);
     },
     {{370}}},
    {"NormalComJustificativa",
     [](N& n, V&) { n.Ide.xJust = QStringLiteral("QUALQUER MOTIVO DE TESTE"); },
     {{556}}},
    {"NormalComDataDeContingencia", [](N& n, V&) { n.Ide.dhCont = n.Ide.dEmi; }, {{556}}},
    {"ContingenciaSemJustificativa",
     [](N& n, V&) {
         // A contingency form with no justification raises 557.
         doContingencia(n, TMotorTipoEmissao::teFSDA);
         n.Ide.xJust.clear();
     },
     {{557}}},
    {"ContingenciaAmanha",
     [](N& n, V&) {
         doContingencia(n, TMotorTipoEmissao::teContingencia);
         // A contingency entry date of tomorrow raises 558; the next case shows a later hour on
         // the same day is not rejected.
         n.Ide.dhCont = kAgora.addDays(1);
     },
     {{558}}},
    {"ContingenciaMaisTardeHojePassa",
     [](N& n, V&) {
         doContingencia(n, TMotorTipoEmissao::teContingencia);
         n.Ide.dhCont = kAgora.addSecs(3600);
     },
     {}},
    {"ContingenciaAtrasada",
     [](N& n, V&) {
         doContingencia(n, TMotorTipoEmissao::teContingencia);
         // Contingency entered 31 days before reception raises 569.
         n.Ide.dhCont = kAgora.addDays(-31);
     },
     {{569}}},
    {"CNPJEmitenteInvalido",
     [](N& n, V&) {
         // The key is rebuilt with the invalid CNPJ, so 207 is the only rejection.
         n.Emit.CNPJCPF = QStringLiteral("11222333000182");
         doAtualizarChave(n);
     },
     {{207}}},
    {"CPFEmitenteValido",
     [](N& n, V&) {
         // A valid CPF as the emitter document passes; the key is rebuilt with it.
         n.Emit.CNPJCPF = QStringLiteral("52998224725");
         doAtualizarChave(n);
     },
     {}},
    {"MunicipioEmitenteInvalido", [](N& n, V&) { n.Emit.EnderEmit.cMun = 3550300; }, {{272}}},
    {"MunicipioEmitenteDeOutraUF",
     [](N& n, V& v) {
         // A valid RJ municipality for the SP emitter raises 273 only, although the validator's UF
         // code is changed too.
         n.Emit.EnderEmit.cMun = 3304557;
         v.CodigoUF = 33;
     },
     {{273}}},
    {"IEEmitenteVazia", [](N& n, V&) { n.Emit.IE.clear(); }, {{229}}},
    {"IEEmitenteInvalida", [](N& n, V&) { n.Emit.IE = QStringLiteral("110.042.490.115"); }, {{209}}},
    {"CNPJDestinatarioInvalido",
     [](N& n, V&) { n.Dest.CNPJCPF = QStringLiteral("12.345.678/0001-96"); },
     {{208}}},
    {"RetiradaNoExteriorSem9999999",
     [](N& n, V&) { n.Retirada = doLocal(QStringLiteral("ex"), 3550308, QStringLiteral("X")); },
     {{513}, {277}}},
    {"RetiradaNoExteriorCom9999999Passa",
     [](N& n, V&) { n.Retirada = doLocal(QStringLiteral("EX"), 9999999, QStringLiteral("EXTERIOR")); },
     {}},
    {"RetiradaMunicipioInvalido",
     [](N& n, V&) { n.Retirada = doLocal(QStringLiteral("SP"), 3550309, QStringLiteral("SAO PAULO")); },
     {{276}}},
    {"RetiradaMunicipioDeOutraUF",
     [](N& n, V&) { n.Retirada = doLocal(QStringLiteral("SP"), 3304557, QStringLiteral("RIO DE JANEIRO")); },
     {{277}}},
    {"EntregaNoExteriorSem9999999",
     [](N& n, V&) { n.Entrega = doLocal(QStringLiteral("EX"), 3550308, QStringLiteral("X")); },
     {{515}, {279}}},
    {"EntregaMunicipioInvalido",
     [](N& n, V&) { n.Entrega = doLocal(QStringLiteral("SP"), 3550309, QStringLiteral("SAO PAULO")); },
     {{278}}},
    {"EntregaMunicipioDeOutraUF",
     [](N& n, V&) { n.Entrega = doLocal(QStringLiteral("RJ"), 3550308, QStringLiteral("SAO PAULO")); },
     {{279}}},
    {"TransportadorCNPJInvalido",
     [](N& n, V&) { n.Transp.Transporta.CNPJCPF = QStringLiteral("11222333000180"); },
     {{542}}},
    {"TransportadorCPFInvalido",
     [](N& n, V&) { n.Transp.Transporta.CNPJCPF = QStringLiteral("52998224700"); },
     {{543}}},
    {"TransportadorIESemUF",
     [](N& n, V&) { n.Transp.Transporta.IE = QStringLiteral("110.042.490.114"); },
     {{559}, {544}}},
    {"TransportadorIEInvalida",
     [](N& n, V&) {
         // With UF SP set, a wrong last digit raises only 544; ISENTO passes.
         n.Transp.Transporta.IE = QStringLiteral("110.042.490.115");
         n.Transp.Transporta.UF = QStringLiteral("SP");
     },
     {{544}}},
    {"TransportadorIsentoPassa",
     [](N& n, V&) {
         n.Transp.Transporta.IE = QStringLiteral("ISENTO");
         n.Transp.Transporta.UF = QStringLiteral("SP");
     },
     {}},
    {"AutXMLInvalidos",
     [](N& n, V&) {
         // Two valid and two invalid documents: one rejection per invalid entry, the CPF's 325
         // before the CNPJ's 323.
         n.autXML = {{QStringLiteral("52998224725")},
                     {QStringLiteral("52998224726")},
                     {QStringLiteral("11222333000181")},
                     {QStringLiteral("11222333000180")}};
     },
     {{325}, {323}}},
};
INSTANTIATE_TEST_SUITE_P(Documento, ValidarRegrasCaso, ::testing::ValuesIn(kDocumento), doNomeCaso);

// Returns the first item; requires at least one item in Det.
TDetCollectionItem& item1(N& n) {
    return n.Det.front();
}

// Item rules, each reported with the item's number. Paired cases mark the edges: a 0.01 ICMS
// difference passes and 0.02 fails, "SEM GTIN" in both fields passes while in one field it fails,
// and medicine traceability is waived for internet sales and for CFOP 5922.
const TCaso kItens[] = {
    {"NCMIncompleto", [](N& n, V&) { item1(n).Prod.NCM = QStringLiteral("7318 "); }, {{777, 1}}},
    {"ServicoSemNCMPassa",
     [](N& n, V&) {
         // A service item: NCM "00", the emitter's IM and a service list code.
         item1(n).Prod.NCM = QStringLiteral("00");
         n.Emit.IM = QStringLiteral("123456");
         item1(n).Imposto.ISSQN.cListServ = QStringLiteral("14.01");
         // Its PIS/COFINS go to the service totals.
         n.Total.ICMSTot.vPIS -= item1(n).Imposto.PIS.vPIS;
         n.Total.ICMSTot.vCOFINS -= item1(n).Imposto.COFINS.vCOFINS;
         n.Total.ISSQNtot.vPIS = item1(n).Imposto.PIS.vPIS;
         n.Total.ISSQNtot.vCOFINS = item1(n).Imposto.COFINS.vCOFINS;
         // A service does not add its vProd to the goods total; vServ takes its place.
         n.Total.ICMSTot.vProd -= 100;
         n.Total.ISSQNtot.vServ = 100;
     },
     {}},
    {"ICMSForaDeBCxAliquota", [](N& n, V&) { item1(n).Imposto.ICMS.vICMS += 0.02; }, {{528, 1}, {532}}},
    {"ICMSCentavoDeDiferencaPassa",
     [](N& n, V&) {
         item1(n).Imposto.ICMS.vICMS += 0.01;
         n.Total.ICMSTot.vICMS += 0.01;
     },
     {}},
    {"ICMSForaDeBCxAliquotaNaComplementarPassa",
     [](N& n, V&) {
         // A complementar note with a reference may carry ICMS that is not base times rate; the
         // total is raised by the same 5 so 532 stays quiet.
         n.Ide.finNFe = TpcnFinalidadeNFe::fnComplementar;
         n.Ide.NFref = {doRefNFe()};
         item1(n).Imposto.ICMS.vICMS += 5;
         n.Total.ICMSTot.vICMS += 5;
     },
     {}},
    {"DesoneracaoSUFRAMASemISUF",
     [](N& n, V&) {
         // ICMS exemption with reason 7 needs a SUFRAMA registration for the destination, which
         // the valid note lacks, so 625.
         item1(n).Imposto.ICMS.CST = TpcnCSTIcms::cst40;
         item1(n).Imposto.ICMS.motDesICMS = QStringLiteral("7");
     },
     {{625, 1}}},
    {"ISSQNSemInscricaoMunicipal", [](N& n, V&) { item1(n).Imposto.ISSQN.cMunFG = 3550308; }, {{530, 1}}},
    {"ISSQNMunicipioInvalido",
     [](N& n, V&) {
         n.Emit.IM = QStringLiteral("123456");
         item1(n).Imposto.ISSQN.cMunFG = 3550309;
     },
     {{287, 1}}},
    {"GTINDigitoErrado", [](N& n, V&) { item1(n).Prod.cEAN = QStringLiteral("7891000315508"); }, {{611, 1}}},
    {"GTINPrefixoRestrito",
     [](N& n, V&) {
         // Prefix 2: restricted circulation; check digit right.
         item1(n).Prod.cEAN = QStringLiteral("2000000000008");
     },
     {{882, 1}}},
    {"GTINSemGTINTributavel",
     [](N& n, V&) { item1(n).Prod.cEANTrib = QStringLiteral("SEM GTIN"); },
     {{885, 1}}},
    {"GTINTributavelDigitoErrado",
     [](N& n, V&) { item1(n).Prod.cEANTrib = QStringLiteral("7891000315508"); },
     {{612, 1}}},
    {"GTINTributavelPrefixoRestrito",
     [](N& n, V&) { item1(n).Prod.cEANTrib = QStringLiteral("2000000000008"); },
     {{884, 1}}},
    {"GTINTributavelSemGTIN", [](N& n, V&) { item1(n).Prod.cEAN = QStringLiteral("SEM GTIN"); }, {{886, 1}}},
    {"SemGTINNosDoisPassa",
     [](N& n, V&) {
         item1(n).Prod.cEAN = QStringLiteral("SEM GTIN");
         item1(n).Prod.cEANTrib = QStringLiteral("SEM GTIN");
     },
     {}},
    {"GTINVazio",
     [](N& n, V&) {
         // Both GTIN fields empty raise one 889 for the item, not one per field.
         item1(n).Prod.cEAN.clear();
         item1(n).Prod.cEANTrib.clear();
     },
     {{889, 1}}},
    {"EscalaNaoRelevanteSemFabricante",
     [](N& n, V&) { item1(n).Prod.indEscala = QStringLiteral("N"); },
     {{879, 1}}},
    {"CNPJFabricanteInvalido",
     [](N& n, V&) {
         item1(n).Prod.indEscala = QStringLiteral("N");
         item1(n).Prod.CNPJFab = QStringLiteral("00000000000000");
     },
     {{489, 1}}},
    {"GLPForaDeKG",
     [](N& n, V&) {
         // A GLP product with percentages summing to 100 but traded in UN raises 854.
         item1(n).Prod.comb.cProdANP = 210203001;
         item1(n).Prod.comb.pGLP = 60;
         item1(n).Prod.comb.pGNn = 40;
     },
     {{854, 1}}},
    {"GLPSomaDiferenteDe100",
     [](N& n, V&) {
         item1(n).Prod.comb.cProdANP = 210203001;
         // Lowercase "kg" is accepted as the unit, so only the sum 60 + 30 = 90 raises 855.
         item1(n).Prod.uTrib = QStringLiteral("kg");
         item1(n).Prod.comb.pGLP = 60;
         item1(n).Prod.comb.pGNn = 30;
     },
     {{855, 1}}},
    {"PercentualGLPEmOutroProduto",
     [](N& n, V&) {
         // A GLP-type percentage on another fuel product raises 461.
         item1(n).Prod.comb.cProdANP = 320102001;
         item1(n).Prod.comb.pGNi = 1;
     },
     {{461, 1}}},
    {"RastroFabricadoDepoisDaEmissao",
     [](N& n, V&) {
         // Batch fields in order: lot, quantity, manufacture date, expiry date and a last one left
         // default. Manufactured tomorrow raises 877 for item 2.
         n.Det[1].Prod.rastro.push_back({QStringLiteral("L1"), 1, kHoje.addDays(1), kHoje.addDays(400), {}});
     },
     {{877, 2}}},
    {"RastroValidadeAntesDaFabricacao",
     [](N& n, V&) {
         // Expiry one day before manufacture raises 870 for item 2; the second valid lot adds
         // nothing, so one bad lot gives one line.
         n.Det[1].Prod.rastro.push_back(
             {QStringLiteral("L1"), 1, kHoje.addDays(-10), kHoje.addDays(-11), {}});
         n.Det[1].Prod.rastro.push_back({QStringLiteral("L2"), 1, kHoje, kHoje.addDays(10), {}});
     },
     {{870, 2}}},
    {"MedicamentoSemRastro",
     [](N& n, V&) { item1(n).Prod.med.cProdANVISA = QStringLiteral("1234567890123"); },
     {{873, 1}}},
    {"MedicamentoSemRastroPelaInternetPassa",
     [](N& n, V&) {
         item1(n).Prod.med.cProdANVISA = QStringLiteral("1234567890123");
         n.Ide.indPres = TpcnPresencaComprador::pcInternet;
     },
     {}},
    {"MedicamentoSemRastroCFOP5922Passa",
     [](N& n, V&) {
         item1(n).Prod.med.cProdANVISA = QStringLiteral("1234567890123");
         item1(n).Prod.CFOP = QStringLiteral("5922");
     },
     {}},
    {"ItensNaOrdemComNumero",
     [](N& n, V&) {
         // Rejections on different items come out in rule order with each item's number: 777 on
         // item 1, then 889 on item 2.
         item1(n).Prod.NCM = QStringLiteral("12");
         n.Det[1].Prod.cEAN.clear();
         n.Det[1].Prod.cEANTrib.clear();
     },
     {{777, 1}, {889, 2}}},
};
INSTANTIATE_TEST_SUITE_P(Itens, ValidarRegrasCaso, ::testing::ValuesIn(kItens), doNomeCaso);

// Marks the note interstate while the destination stays in SP, so rule 772 depends only on the
// extra data each case adds.
void doInterestadualNaMesmaUF(N& n) {
    n.Ide.idDest = TpcnDestinoOperacao::doInterestadual;
}

const TCaso kRegra772[] = {
    {"InterestadualSemLocalDeEntregaPassa", [](N& n, V&) { doInterestadualNaMesmaUF(n); }, {}},
    {"InterestadualEntregaNaMesmaUF",
     [](N& n, V&) {
         doInterestadualNaMesmaUF(n);
         // A delivery location in the emitter's own UF raises 772.
         n.Entrega = doLocal(QStringLiteral("SP"), 3550308, QStringLiteral("SAO PAULO"));
     },
     {{772}}},
    {"InterestadualCombustivelConsumidoEmOutraUFPassa",
     [](N& n, V&) {
         doInterestadualNaMesmaUF(n);
         n.Entrega = doLocal(QStringLiteral("SP"), 3550308, QStringLiteral("SAO PAULO"));
         // A fuel item consumed in another UF (MG) waives 772.
         n.Det[1].Prod.comb.cProdANP = 320102001;
         n.Det[1].Prod.comb.UFcons = QStringLiteral("MG");
     },
     {}},
    {"InterestadualParaOProprioEmitentePassa",
     [](N& n, V&) {
         doInterestadualNaMesmaUF(n);
         n.Entrega = doLocal(QStringLiteral("SP"), 3550308, QStringLiteral("SAO PAULO"));
         // A destination that is the emitter itself, even with punctuation, waives 772.
         n.Dest.CNPJCPF = QStringLiteral("11.222.333/0001-81");
     },
     {}},
};
INSTANTIATE_TEST_SUITE_P(Regra772, ValidarRegrasCaso, ::testing::ValuesIn(kRegra772), doNomeCaso);

// Totals rules. 0.0005 off a total passes and 0.01 fails. The cases imply that 610 compares vNF
// with a sum built from the items: changing only a total group field, such as vFrete, raises its
// own rule without 610, while item changes not mirrored in vNF raise 610.
const TCaso kTotais[] = {
    {"MeioMilesimoPassa", [](N& n, V&) { n.Total.ICMSTot.vBC += 0.0005; }, {}},
    {"BCICMS", [](N& n, V&) { n.Total.ICMSTot.vBC += 0.01; }, {{531}}},
    {"ICMS", [](N& n, V&) { n.Total.ICMSTot.vICMS -= 0.01; }, {{532}}},
    {"ICMSDesonerado", [](N& n, V&) { n.Total.ICMSTot.vICMSDeson = 0.01; }, {{795}}},
    {"BCICMSST", [](N& n, V&) { n.Total.ICMSTot.vBCST = 0.01; }, {{533}}},
    {"ICMSST", [](N& n, V&) { item1(n).Imposto.ICMS.vICMSST = 0.01; }, {{534}, {610}}},
    {"Produtos",
     [](N& n, V&) {
         // The item value and vNF move together but the vProd total does not, so only 564.
         item1(n).Prod.vProd += 0.01;
         n.Total.ICMSTot.vNF += 0.01;
     },
     {{564}}},
    {"ProdutoForaDoTotalNaoSoma",
     [](N& n, V&) {
         // Item 2 is taken out of the total and its ICMS zeroed; doTotalizar still counts its 50
         // in vProd, so the validator's sum differs (564) and vNF, built from that vProd, differs
         // too (610).
         n.Det[1].Prod.IndTot = false;
         n.Det[1].Imposto.ICMS.vBC = 0;
         n.Det[1].Imposto.ICMS.vICMS = 0;
         doTotalizar(n);
         n.pag.front().vPag = n.Total.ICMSTot.vNF;
     },
     {{564}, {610}}},
    {"Frete", [](N& n, V&) { n.Total.ICMSTot.vFrete = 0.01; }, {{535}}},
    {"Seguro", [](N& n, V&) { n.Total.ICMSTot.vSeg = 0.01; }, {{536}}},
    {"Desconto", [](N& n, V&) { n.Total.ICMSTot.vDesc = 0.01; }, {{537}}},
    {"II", [](N& n, V&) { n.Total.ICMSTot.vII = 0.01; }, {{601}}},
    {"IPI", [](N& n, V&) { n.Total.ICMSTot.vIPI = 0.01; }, {{538}}},
    {"PIS", [](N& n, V&) { n.Total.ICMSTot.vPIS += 0.01; }, {{602}}},
    {"COFINS", [](N& n, V&) { n.Total.ICMSTot.vCOFINS += 0.01; }, {{603}}},
    {"Outros", [](N& n, V&) { n.Total.ICMSTot.vOutro = 0.01; }, {{604}}},
    {"PISServico", [](N& n, V&) { n.Total.ISSQNtot.vPIS = 0.01; }, {{608}}},
    {"COFINSServico", [](N& n, V&) { n.Total.ISSQNtot.vCOFINS = 0.01; }, {{609}}},
    {"FCP", [](N& n, V&) { n.Total.ICMSTot.vFCP = 0.01; }, {{861}}},
    {"FCPST", [](N& n, V&) { n.Total.ICMSTot.vFCPST = 0.01; }, {{862}}},
    {"FCPSTRetido", [](N& n, V&) { n.Total.ICMSTot.vFCPSTRet = 0.01; }, {{859}}},
    {"IPIDevolvido", [](N& n, V&) { n.Total.ICMSTot.vIPIDevol = 0.01; }, {{863}}},
    {"TotalDaNotaMeioCentavoPassa", [](N& n, V&) { n.Total.ICMSTot.vNF += 0.005; }, {}},
    {"TotalDaNotaUmCentavo",
     [](N& n, V&) {
         // A cent more in vNF, with the payment raised to match, raises 610 only.
         n.Total.ICMSTot.vNF += 0.01;
         n.pag.front().vPag = n.Total.ICMSTot.vNF;
     },
     {{610}}},
    {"TotalDaNotaComDesoneracaoSomadaPassa",
     [](N& n, V&) {
         // With CST 20 and reason 9, a desonerated 3 left inside vNF passes.
         item1(n).Imposto.ICMS.CST = TpcnCSTIcms::cst20;
         item1(n).Imposto.ICMS.vICMSDeson = 3;
         item1(n).Imposto.ICMS.motDesICMS = QStringLiteral("9");
         n.Total.ICMSTot.vICMSDeson = 3;
     },
     {}},
    {"TotalDaNotaComDesoneracaoAbatidaPassa",
     [](N& n, V&) {
         // With the same 3 taken out of vNF and the payment, the note also passes, so both ways
         // are accepted.
         item1(n).Imposto.ICMS.vICMSDeson = 3;
         n.Total.ICMSTot.vICMSDeson = 3;
         n.Total.ICMSTot.vNF -= 3;
         n.pag.front().vPag = n.Total.ICMSTot.vNF;
     },
     {}},
    {"TotalDaNotaNaoConferidoNaImportacao",
     [](N& n, V&) {
         // An import CFOP (3102) on item 2 stops the vNF check, so 7 extra passes.
         n.Det[1].Prod.CFOP = QStringLiteral("3102");
         n.Total.ICMSTot.vNF += 7;
         n.pag.front().vPag = n.Total.ICMSTot.vNF;
     },
     {}},
    {"VeiculoVendaDiretaSemST",
     [](N& n, V&) {
         // A vehicle sold directly (tpOP "2") may keep its ST of 20 outside vNF;
         // STEntraNoTotalDaNota makes the same change without the vehicle and gets 610.
         item1(n).Prod.veicProd.chassi = QStringLiteral("9BWZZZ377VT004251");
         item1(n).Prod.veicProd.tpOP = QStringLiteral("2");
         item1(n).Imposto.ICMS.vICMSST = 20;
         n.Total.ICMSTot.vST = 20;
     },
     {}},
    {"STEntraNoTotalDaNota",
     [](N& n, V&) {
         item1(n).Imposto.ICMS.vICMSST = 20;
         n.Total.ICMSTot.vST = 20;
     },
     {{610}}},
    {"PISSTQueCompoeOTotal",
     [](N& n, V&) {
         // PIS ST flagged to compose the total must be added to vNF; the payment is raised by 2 to
         // match.
         item1(n).Imposto.PISST.vPIS = 2;
         item1(n).Imposto.PISST.indSomaPISST = QStringLiteral("1");
         n.Total.ICMSTot.vNF += 2;
         n.pag.front().vPag = n.Total.ICMSTot.vNF;
     },
     {}},
    {"TotalDosTributos", [](N& n, V&) { n.Total.ICMSTot.vTotTrib += 0.01; }, {{685}}},
};
INSTANTIATE_TEST_SUITE_P(Totais, ValidarRegrasCaso, ::testing::ValuesIn(kTotais), doNomeCaso);

// A payment of the given form and value, the form converted to its code.
TpagCollectionItem doPagamento(TpcnFormaPagamento aForma, double aValor) {
    TpagCollectionItem p;
    p.tPag = doTPagParaCodigo(aForma);
    p.vPag = aValor;
    return p;
}

// A devolução with a reference, so 321 does not appear in the payment cases.
void doDevolucao(N& n) {
    n.Ide.finNFe = TpcnFinalidadeNFe::fnDevolucao;
    n.Ide.NFref = {doRefNFe()};
}

const TCaso kPagamentos[] = {
    {"PagamentoMaiorSemTroco", [](N& n, V&) { n.pag.front().vPag += 10; }, {{866}}},
    {"PagamentoMaiorComTroco",
     [](N& n, V&) {
         // Paying 10 more passes when vTroco is exactly 10; 9.98 is 0.02 off and raises 869.
         n.pag.front().vPag += 10;
         n.pag.vTroco = 10;
     },
     {}},
    {"TrocoErrado",
     [](N& n, V&) {
         n.pag.front().vPag += 10;
         n.pag.vTroco = 9.98;
     },
     {{869}}},
    {"DevolucaoComPagamentosDiferentesDe90",
     [](N& n, V&) {
         // A devolução needs every payment to be "sem pagamento": the cash and card entries each
         // raise 871, the "sem pagamento" one does not, and the overpayment raises no 866.
         doDevolucao(n);
         n.pag.front().vPag += 10;
         n.pag.push_back(doPagamento(TpcnFormaPagamento::fpSemPagamento, 0));
         n.pag.push_back(doPagamento(TpcnFormaPagamento::fpCartaoCredito, 5));
     },
     {{871}, {871}}},
    {"DevolucaoSemPagamentoPassa",
     [](N& n, V&) {
         doDevolucao(n);
         // With its single payment switched to "sem pagamento" the devolução passes.
         n.pag.front().tPag = doTPagParaCodigo(TpcnFormaPagamento::fpSemPagamento);
     },
     {}},
};
INSTANTIATE_TEST_SUITE_P(Pagamentos, ValidarRegrasCaso, ::testing::ValuesIn(kPagamentos), doNomeCaso);

TEST(ValidarRegras, DuasRegrasNaOrdemDaTabelaSobUmTitulo) {
    TNFe nfe = doNFeValida();
    // 252 comes after 228 in the table, though set first here.
    TNFeValidarRegras validador(nfe);
    doConfigurarPadrao(validador);
    // Production against the note's homologation raises 252.
    validador.Ambiente = TMotorTipoAmbiente::taProducao;
    // 40 days back raises 228; the key is rebuilt after the date change so no 253 joins.
    nfe.Ide.dEmi = kAgora.addDays(-40);
    doAtualizarChave(nfe);
    EXPECT_FALSE(validador.Validar(kAgora));
    EXPECT_EQ(validador.Erros(),
              QStringLiteral("Erro(s) nas Regras de negócios da NF-e: 1001\r\n"
                             "228-Rejeição: Data de Emissão muito atrasada\r\n"
                             "252-Rejeição: Ambiente informado diverge do Ambiente de recebimento "
                             "(Tipo do ambiente da NF-e difere do ambiente do Web Service)\r\n"));
}

TEST(ValidarRegras, DocumentoSemGruposNaoQuebra) {
    // A default document with only nNF set and one default entry in each repeated group, validated
    // first with a null "now" and then with kAgora; Validar must return false and report rules
    // without crashing on empty fields.
    TNFe vazia;
    vazia.Ide.nNF = 7;
    // Two default items, one with a default batch, plus one default installment and one default
    // download entry, so the item and group loops run over empty fields.
    vazia.Det.resize(2);
    vazia.Det[1].Prod.rastro.resize(1);
    vazia.Cobr.Dup.resize(1);
    vazia.autXML.resize(1);
    TNFeValidarRegras validador(vazia);
    EXPECT_FALSE(validador.Validar(QDateTime()));
    EXPECT_TRUE(
        validador.Erros().startsWith(QStringLiteral("Erro(s) nas Regras de negócios da NF-e: 7\r\n")));
    // A name left empty raises 724; the empty GTIN fields raise 889 with the default item number
    // 0.
    EXPECT_TRUE(validador.Erros().contains(QStringLiteral("724-Rejeição")));
    EXPECT_TRUE(
        validador.Erros().contains(QStringLiteral("889-Rejeição: Obrigatória a informação do GTIN para o "
                                                  "produto [nItem: 0]")));

    TNFeValidarRegras comAgora(vazia);
    // No settings are set on this validator, so only the emission date rules differ from the first
    // run.
    EXPECT_FALSE(comAgora.Validar(kAgora));
    // An absent emission date counts as the empty (earliest) date.
    EXPECT_TRUE(comAgora.Erros().contains(kMensagens.at(228)));
    // An absent emission date raises 228 but not 703, since it is not after kAgora.
    EXPECT_FALSE(comAgora.Erros().contains(kMensagens.at(703)));
}

TEST(ValidarRegras, LogTemUmaLinhaPorRegraComHora) {
    TNFe nfe = doNFeValida();
    // NCM "12" on item 2 makes the run fail, so the log ends with an error text.
    nfe.Det[1].Prod.NCM = QStringLiteral("12");
    TNFeValidarRegras validador(nfe);
    doConfigurarPadrao(validador);
    EXPECT_FALSE(validador.Validar(kAgora));
    const QString log = validador.Log();
    // Lines are split on CRLF, the separator used for both log lines and error lines.
    const QStringList linhas = log.split(QStringLiteral("\r\n"));
    // Each log line starts with hours, minutes, seconds and milliseconds, such as "12:00:00:123 -
    // ".
    const QRegularExpression hora(QStringLiteral(R"(^\d\d:\d\d:\d\d:\d\d\d - )"));
    // More than 100 lines: one line per rule checked, not only per failure.
    ASSERT_GT(linhas.size(), 100);
    EXPECT_TRUE(hora.match(linhas.front()).hasMatch()) << linhas.front().toStdString();
    EXPECT_TRUE(linhas.front().endsWith(QStringLiteral(" - Inicio da Validação")));
    // The first rule line names rule 226, so the rules are logged in table order from the first.
    EXPECT_TRUE(
        linhas[1].endsWith(QStringLiteral(" - Validar: 226-UF do emitente diferente da UF autorizadora")))
        << linhas[1].toStdString();
    // Every line up to the closing one carries its time; the error text follows it.
    qsizetype fim = 0;
    // Scans until the closing line, checking the time prefix on each; if no closing line exists,
    // fim reaches the end and the ASSERT_LT below stops the test.
    while (fim < linhas.size() && !linhas[fim].contains(QStringLiteral("Fim da Validação. Tempo: "))) {
        EXPECT_TRUE(hora.match(linhas[fim]).hasMatch()) << linhas[fim].toStdString();
        ++fim;
    }
    ASSERT_LT(fim, linhas.size());
    EXPECT_TRUE(hora.match(linhas[fim]).hasMatch());
    // Item rules log their item number just as the error text does.
    EXPECT_TRUE(log.contains(QStringLiteral(" - Validar: 777-NCM completo [nItem: 2]\r\n")));
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral(
        R"( - Fim da Validação\. Tempo: \d\d:\d\d:\d\d:\d\d\d\r\nErros:Erro\(s\) nas Regras de negócios)"))));
    // The log ends with the same text as Erros() followed by CRLF, after the "Erros:" label.
    EXPECT_TRUE(log.endsWith(validador.Erros() + QStringLiteral("\r\n")));
}

TEST(ValidarRegras, EntradaDoMotorUsaAsConfiguracoes) {
    const TNFe nfe = doNFeValida();
    // The settings passed to doValidarRegrasNFe stand in for the validator's fields: UF, ambient
    // and a time-zone detection mode.
    TConfiguracoesNFe conf;
    conf.WebServices().setUF(QStringLiteral("SP"));
    conf.WebServices().setAmbiente(TMotorTipoAmbiente::taHomologacao);
    conf.WebServices().TimeZoneConf().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    // Filled beforehand so the check below shows that a passing run clears it.
    QString erros = QStringLiteral("sobra");
    // The same instant as kAgora given in UTC, so the note dated one hour earlier passes.
    EXPECT_TRUE(doValidarRegrasNFe(nfe, conf, kAgora.toUTC(), erros));
    EXPECT_TRUE(erros.isEmpty());

    // Production and RJ against the SP homologation note: 226 then 252, the header taken from nNF
    // 1001.
    conf.WebServices().setAmbiente(TMotorTipoAmbiente::taProducao);
    conf.WebServices().setUF(QStringLiteral("RJ"));
    EXPECT_FALSE(doValidarRegrasNFe(nfe, conf, kAgora.toUTC(), erros));
    EXPECT_EQ(erros, doTextoEsperado({{226}, {252}}));
}

TEST(ValidarRegras, CodigosDasUFs) {
    // The sigla is matched without regard to case; EX maps to 99 and an unknown sigla to 0.
    EXPECT_EQ(doCodigoUFRegras(QStringLiteral("sp")), 35);
    EXPECT_EQ(doCodigoUFRegras(QStringLiteral("EX")), 99);
    EXPECT_EQ(doCodigoUFRegras(QStringLiteral("XX")), 0);
    EXPECT_EQ(doSiglaUFRegras(53), QStringLiteral("DF"));
    // Code 90 has no sigla, although the municipality rules accept codes from state 90.
    EXPECT_TRUE(doSiglaUFRegras(90).isEmpty());
}

} // namespace
