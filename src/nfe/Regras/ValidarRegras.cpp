#include "nfe/Regras/ValidarRegras.h"

#include "nfe/Chave/ChaveAcesso.h"
#include "nfe/Configuracao/ConfiguracoesNFe.h"
#include "nfe/Regras/ValidadorIE.h"
#include "nfe/Regras/Validadores.h"
#include "nfe/Xml/FormatoNFe.h"

#include <cmath>
#include <unordered_map>

// Code, short description for the log and the rejection text of SEFAZ.
struct TRegraNegocio {
    int Codigo;
    const char* Descricao;
    const char* Mensagem;
};

namespace {

// Rules in the order they run. The program issues the NF-e (model 55) only, so
// the NFC-e's own rules (704 … 789 and its item rules) are left out; its three
// payment rules (767, 899, 865) are cheap and kept.
// clang-format off
// common
constexpr TRegraNegocio r226{226, "UF do emitente diferente da UF autorizadora", "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora"};
constexpr TRegraNegocio r228{228, "Data de emissão muito atrasada", "228-Rejeição: Data de Emissão muito atrasada"};
constexpr TRegraNegocio r701{701, "Versão do layout", "701-Rejeição: Versão inválida"};
constexpr TRegraNegocio r703{703, "Data de emissão posterior ao recebimento", "703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento"};
constexpr TRegraNegocio r897{897, "Código numérico da chave", "897-Rejeição: Código numérico em formato inválido "};
// model 55
constexpr TRegraNegocio r321{321, "Devolução sem NF referenciada", "321-Rejeição: NF-e devolução não possui NF referenciada"};
constexpr TRegraNegocio r504{504, "Data de entrada/saída posterior ao permitido", "504-Rejeição: Data de Entrada/Saída posterior ao permitido"};
constexpr TRegraNegocio r505{505, "Data de entrada/saída anterior ao permitido", "505-Rejeição: Data de Entrada/Saída anterior ao permitido"};
constexpr TRegraNegocio r506{506, "Data de saída menor que a de emissão", "506-Rejeição: Data de Saída menor que a Data de Emissão"};
constexpr TRegraNegocio r710{710, "Formato de DANFE", "710-Rejeição: NF-e com formato de DANFE inválido"};
constexpr TRegraNegocio r711{711, "Contingência off-line", "711-Rejeição: NF-e com contingência off-line"};
constexpr TRegraNegocio r254{254, "Complementar sem NF referenciada", "254-Rejeição: NF-e complementar não possui NF referenciada"};
constexpr TRegraNegocio r255{255, "Complementar com mais de uma NF referenciada", "255-Rejeição: NF-e complementar possui mais de uma NF referenciada"};
constexpr TRegraNegocio r269{269, "CNPJ da NF referenciada da complementar", "269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada"};
constexpr TRegraNegocio r678{678, "UF da NF referenciada da complementar", "678-Rejeição: NF referenciada com UF diferente da NF-e complementar"};
constexpr TRegraNegocio r794{794, "Entrega a domicílio", "794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio"};
constexpr TRegraNegocio r237{237, "CPF do destinatário", "237-Rejeição: CPF do destinatário inválido"};
constexpr TRegraNegocio r721{721, "Interestadual sem CNPJ/CPF", "721-Rejeição: Operação interestadual deve informar CNPJ ou CPF"};
constexpr TRegraNegocio r723{723, "Interna com idEstrangeiro", "723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final"};
constexpr TRegraNegocio r724{724, "Nome do destinatário", "724-Rejeição: NF-e sem o nome do destinatário"};
constexpr TRegraNegocio r726{726, "Endereço do destinatário", "726-Rejeição: NF-e sem a informação de endereço do destinatário"};
constexpr TRegraNegocio r509{509, "Município do destinatário no exterior", "509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior"};
constexpr TRegraNegocio r727{727, "Exterior com UF diferente de EX", "727-Rejeição: Operação com Exterior e UF diferente de EX"};
constexpr TRegraNegocio r771{771, "Interestadual com UF EX", "771-Rejeição: Operação Interestadual e UF de destino com EX"};
constexpr TRegraNegocio r773{773, "Interna com UF de destino diferente", "773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial"};
constexpr TRegraNegocio r790{790, "Exterior para contribuinte", "790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS"};
constexpr TRegraNegocio r768{768, "Grupo de pagamento antes da 4.00", "768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento"};
constexpr TRegraNegocio r769{769, "Grupo de pagamento", "769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento"};
constexpr TRegraNegocio r864{864, "Presencial fora do estabelecimento sem NF referenciada", "864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF referenciada"};
constexpr TRegraNegocio r868{868, "Veículo e reboque em operação interestadual", "868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados"};
constexpr TRegraNegocio r895{895, "Desconto da fatura", "895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura"};
constexpr TRegraNegocio r902{902, "Valor líquido da fatura", "902-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto"};
constexpr TRegraNegocio r857{857, "Número da parcela", "857-Rejeição: Número da parcela inválido ou não informado"};
constexpr TRegraNegocio r894{894, "Vencimento da parcela antes da emissão", "894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão"};
constexpr TRegraNegocio r867{867, "Vencimento da parcela antes da anterior", "867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela anterior"};
constexpr TRegraNegocio r851{851, "Soma das parcelas", "851-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura"};
// document
constexpr TRegraNegocio r253{253, "Dígito da chave de acesso", "253-Rejeição: Digito Verificador da chave de acesso composta inválida"};
constexpr TRegraNegocio r270{270, "Município do fato gerador", "270-Rejeição: Código Município do Fato Gerador: dígito inválido"};
constexpr TRegraNegocio r271{271, "UF do município do fato gerador", "271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente"};
constexpr TRegraNegocio r570{570, "Tipo de emissão de contingência SCAN/SVC", "570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC"};
constexpr TRegraNegocio r571{571, "Tipo de emissão na contingência SCAN", "571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN"};
constexpr TRegraNegocio r713{713, "Tipo de emissão na contingência SVC", "713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada"};
constexpr TRegraNegocio r252{252, "Ambiente", "252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e difere do ambiente do Web Service)"};
constexpr TRegraNegocio r370{370, "Tipo de emissão da nota avulsa", "370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido"};
constexpr TRegraNegocio r556{556, "Justificativa de contingência na emissão normal", "556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal"};
constexpr TRegraNegocio r557{557, "Justificativa de contingência", "557-A Justificativa de entrada em contingência deve ser informada"};
constexpr TRegraNegocio r558{558, "Data de entrada em contingência posterior", "558-Rejeição: Data de entrada em contingência posterior a data de recebimento"};
constexpr TRegraNegocio r569{569, "Data de entrada em contingência atrasada", "569-Rejeição: Data de entrada em contingência muito atrasada"};
constexpr TRegraNegocio r207{207, "CNPJ do emitente", "207-Rejeição: CNPJ do emitente inválido"};
constexpr TRegraNegocio r272{272, "Município do emitente", "272-Rejeição: Código Município do Emitente: dígito inválido"};
constexpr TRegraNegocio r273{273, "UF do município do emitente", "273-Rejeição: Código Município do Emitente: difere da UF do emitente"};
constexpr TRegraNegocio r229{229, "IE do emitente informada", "229-Rejeição: IE do emitente não informada"};
constexpr TRegraNegocio r209{209, "IE do emitente", "209-Rejeição: IE do emitente inválida "};
constexpr TRegraNegocio r208{208, "CNPJ do destinatário", "208-Rejeição: CNPJ do destinatário inválido"};
constexpr TRegraNegocio r513{513, "Município da retirada no exterior", "513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\""};
constexpr TRegraNegocio r276{276, "Município da retirada", "276-Rejeição: Código Município do Local de Retirada: dígito inválido"};
constexpr TRegraNegocio r277{277, "UF do município da retirada", "277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada"};
constexpr TRegraNegocio r515{515, "Município da entrega no exterior", "515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\""};
constexpr TRegraNegocio r278{278, "Município da entrega", "278-Rejeição: Código Município do Local de Entrega: dígito inválido"};
constexpr TRegraNegocio r279{279, "UF do município da entrega", "279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega"};
constexpr TRegraNegocio r542{542, "CNPJ do transportador", "542-Rejeição: CNPJ do Transportador inválido"};
constexpr TRegraNegocio r543{543, "CPF do transportador", "543-Rejeição: CPF do Transportador inválido"};
constexpr TRegraNegocio r559{559, "UF do transportador", "559-Rejeição: UF do Transportador não informada"};
constexpr TRegraNegocio r544{544, "IE do transportador", "544-Rejeição: IE do Transportador inválida"};
constexpr TRegraNegocio r325{325, "CPF autorizado para download", "325-Rejeição: CPF autorizado para download inválido"};
constexpr TRegraNegocio r323{323, "CNPJ autorizado para download", "323-Rejeição: CNPJ autorizado para download inválido"};
// item
constexpr TRegraNegocio r777{777, "NCM completo", "777-Rejeição: Obrigatória a informação do NCM completo"};
constexpr TRegraNegocio r528{528, "ICMS = BC x Alíquota", "528-Rejeição: Valor do ICMS difere do produto BC e Alíquota"};
constexpr TRegraNegocio r625{625, "Inscrição SUFRAMA", "625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM"};
constexpr TRegraNegocio r530{530, "ISSQN sem Inscrição Municipal", "530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal"};
constexpr TRegraNegocio r287{287, "Município do ISSQN", "287-Rejeição: Código Município do FG - ISSQN: dígito inválido"};
constexpr TRegraNegocio r611{611, "GTIN (cEAN)", "611-Rejeição: GTIN (cEAN) inválido"};
constexpr TRegraNegocio r882{882, "Prefixo do GTIN (cEAN)", "882-Rejeição: GTIN (cEAN) com prefixo inválido"};
constexpr TRegraNegocio r885{885, "GTIN da unidade tributável ausente", "885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável"};
constexpr TRegraNegocio r612{612, "GTIN (cEANTrib)", "612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido"};
constexpr TRegraNegocio r884{884, "Prefixo do GTIN (cEANTrib)", "884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido"};
constexpr TRegraNegocio r886{886, "GTIN ausente com GTIN tributável", "886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN"};
constexpr TRegraNegocio r889{889, "GTIN obrigatório", "889-Rejeição: Obrigatória a informação do GTIN para o produto"};
constexpr TRegraNegocio r879{879, "CNPJ do fabricante", "879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do Fabricante"};
constexpr TRegraNegocio r489{489, "CNPJFab", "489-Rejeição: CNPJFab informado inválido (DV ou zeros)"};
constexpr TRegraNegocio r854{854, "Unidade tributável do GLP", "854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado"};
constexpr TRegraNegocio r877{877, "Data de fabricação", "877-Rejeição: Data de fabricação maior que a data de processamento"};
constexpr TRegraNegocio r870{870, "Data de validade", "870-Rejeição: Data de validade incompatível com data de fabricação"};
constexpr TRegraNegocio r873{873, "Rastreabilidade de medicamento", "873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade"};
constexpr TRegraNegocio r461{461, "Percentuais de GLP em outro produto", "461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente de GLP"};
constexpr TRegraNegocio r855{855, "Soma dos percentuais de GLP", "855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100"};
constexpr TRegraNegocio r772{772, "Interestadual com UF de destino igual", "772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente"};
// totals
constexpr TRegraNegocio r531{531, "Total da BC do ICMS", "531-Rejeição: Total da BC ICMS difere do somatório dos itens"};
constexpr TRegraNegocio r532{532, "Total do ICMS", "532-Rejeição: Total do ICMS difere do somatório dos itens"};
constexpr TRegraNegocio r795{795, "Total do ICMS desonerado", "795-Rejeição: Total do ICMS desonerado difere do somatório dos itens"};
constexpr TRegraNegocio r533{533, "Total da BC do ICMS-ST", "533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens"};
constexpr TRegraNegocio r534{534, "Total do ICMS-ST", "534-Rejeição: Total do ICMS-ST difere do somatório dos itens"};
constexpr TRegraNegocio r564{564, "Total dos produtos", "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens"};
constexpr TRegraNegocio r535{535, "Total do frete", "535-Rejeição: Total do Frete difere do somatório dos itens"};
constexpr TRegraNegocio r536{536, "Total do seguro", "536-Rejeição: Total do Seguro difere do somatório dos itens"};
constexpr TRegraNegocio r537{537, "Total do desconto", "537-Rejeição: Total do Desconto difere do somatório dos itens"};
constexpr TRegraNegocio r601{601, "Total do II", "601-Rejeição: Total do II difere do somatório dos itens"};
constexpr TRegraNegocio r538{538, "Total do IPI", "538-Rejeição: Total do IPI difere do somatório dos itens"};
constexpr TRegraNegocio r602{602, "Total do PIS", "602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS"};
constexpr TRegraNegocio r603{603, "Total da COFINS", "603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS"};
constexpr TRegraNegocio r604{604, "Total de outras despesas", "604-Rejeição: Total do vOutro difere do somatório dos itens"};
constexpr TRegraNegocio r608{608, "Total do PIS do ISSQN", "608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN"};
constexpr TRegraNegocio r609{609, "Total da COFINS do ISSQN", "609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN"};
constexpr TRegraNegocio r861{861, "Total do FCP", "861-Rejeição: Total do FCP difere do somatório dos itens"};
constexpr TRegraNegocio r862{862, "Total do FCP ST", "862-Rejeição: Total do FCP ST difere do somatório dos itens"};
constexpr TRegraNegocio r859{859, "Total do FCP ST retido", "859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos itens"};
constexpr TRegraNegocio r863{863, "Total do IPI devolvido", "863-Rejeição: Total do IPI devolvido difere do somatório dos itens"};
constexpr TRegraNegocio r610{610, "Total da NF", "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."};
constexpr TRegraNegocio r685{685, "Total dos tributos", "685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens"};
// payments
constexpr TRegraNegocio r767{767, "Soma dos pagamentos da NFC-e", "767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal"};
constexpr TRegraNegocio r899{899, "Meio de pagamento da NFC-e", "899-Rejeição: Informado incorretamente o campo meio de pagamento"};
constexpr TRegraNegocio r865{865, "Pagamentos menores que a nota", "865-Rejeição: Total dos pagamentos menor que o total da nota"};
constexpr TRegraNegocio r866{866, "Ausência de troco", "866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota"};
constexpr TRegraNegocio r869{869, "Valor do troco", "869-Rejeição: Valor do troco incorreto"};
constexpr TRegraNegocio r871{871, "Meio de pagamento da devolução", "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento"};
// clang-format on

constexpr double kTolerancia = 0.001;
constexpr int kMunicipioExterior = 9999999;
constexpr int kCodigoGLP = 210203001;

// Instant of the empty date (Delphi's zero date): an absent date-time is the
// earliest there is, so "not given or too early" rules fail on it.
const qint64 kInstanteZero = QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();

qint64 doInstante(const QDateTime& aDataHora) {
    return aDataHora.isValid() ? aDataHora.toMSecsSinceEpoch() : kInstanteZero;
}

// Days from aDe to aAte (negative when aAte is earlier).
double doDias(const QDateTime& aDe, const QDateTime& aAte) {
    return static_cast<double>(doInstante(aAte) - doInstante(aDe)) / 86400000.0;
}

// The calendar day of aDataHora on the wall clock of aReferencia.
QDate doDiaNoFusoDe(const QDateTime& aDataHora, const QDateTime& aReferencia) {
    if (aReferencia.timeSpec() == Qt::LocalTime) {
        return aDataHora.toLocalTime().date();
    }
    return aDataHora.toOffsetFromUtc(aReferencia.offsetFromUtc()).date();
}

double doArredondar9(double aValor) {
    return std::round(aValor * 1e9) / 1e9;
}

bool IsDiferente(double a, double b, double aTolerancia = kTolerancia) {
    return std::fabs(doArredondar9(a - b)) > aTolerancia;
}

// a exceeds b by more than the tolerance.
bool IsMaior(double a, double b, double aTolerancia = kTolerancia) {
    return doArredondar9(a - b) > aTolerancia;
}

bool IsVazio(const QString& aTexto) {
    return aTexto.trimmed().isEmpty();
}

bool IsEX(const QString& aUF) {
    return aUF.trimmed().compare(QLatin1String("EX"), Qt::CaseInsensitive) == 0;
}

bool IsMesmaUF(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// A CNPJ/CPF without its punctuation, upper-case. Letters stay: the
// alphanumeric CNPJ has them, and dropping them would turn it into a "CPF".
QString doDocumento(const QString& aDocumento) {
    QString r;
    r.reserve(aDocumento.size());
    for (const QChar c : aDocumento) {
        if (c.isLetterOrNumber()) {
            r.append(c.toUpper());
        }
    }
    return r;
}

// tPag 90: no payment.
bool IsSemPagamento(const TpagCollectionItem& aPag) {
    return aPag.tPag.trimmed() == QLatin1String("90");
}

int doUFDoMunicipio(int acMun) {
    return acMun / 100000;
}

bool IsItemServico(const TDetCollectionItem& aDet) {
    return aDet.Prod.NCM.trimmed() == QLatin1String("00") || !IsVazio(aDet.Imposto.ISSQN.cListServ);
}

bool IsSemGTIN(const QString& aGTIN) {
    return aGTIN.trimmed().compare(QLatin1String("SEM GTIN"), Qt::CaseInsensitive) == 0;
}

// "hh:mm:ss:zzz" of a time of day in milliseconds, without building a QTime per line.
void doAnexarHora(QString& aTexto, qint64 aMs) {
    aMs %= 86400000;
    const auto dois = [&](qint64 v) {
        aTexto.append(QChar(u'0' + static_cast<char16_t>(v / 10)));
        aTexto.append(QChar(u'0' + static_cast<char16_t>(v % 10)));
    };
    dois(aMs / 3600000);
    aTexto.append(u':');
    dois(aMs / 60000 % 60);
    aTexto.append(u':');
    dois(aMs / 1000 % 60);
    aTexto.append(u':');
    const qint64 ms = aMs % 1000;
    aTexto.append(QChar(u'0' + static_cast<char16_t>(ms / 100)));
    dois(ms % 100);
}

} // namespace

// The settings' state table, read leniently, plus "EX" (abroad) as 99.
int doCodigoUFRegras(const QString& aUF) {
    const QString uf = aUF.trimmed().toUpper();
    if (uf == QLatin1String("EX")) {
        return 99;
    }
    return qMax(doCodigoDaUF(uf), 0);
}

QString doSiglaUFRegras(int acUF) {
    return acUF == 99 ? QStringLiteral("EX") : doSiglaDaUF(acUF);
}

TNFeValidarRegras::TNFeValidarRegras(const TNFe& aNFe) : fNFe(aNFe) {}

void TNFeValidarRegras::registrar(const TRegraNegocio& aRegra, int anItem) {
    fLog.push_back({fCronometro.elapsed(), &aRegra, anItem});
}

void TNFeValidarRegras::falhar(const TRegraNegocio& aRegra, int anItem) {
    fErros += QString::fromUtf8(aRegra.Mensagem);
    if (anItem >= 0) {
        fErros += QStringLiteral(" [nItem: %1]").arg(anItem);
    }
    fErros += QStringLiteral("\r\n");
}

// The log entry goes before the check, so the log shows where a run stopped.
template <class F> void TNFeValidarRegras::verificar(const TRegraNegocio& aRegra, F&& aFalha) {
    registrar(aRegra, -1);
    if (aFalha()) {
        falhar(aRegra, -1);
    }
}

template <class F>
void TNFeValidarRegras::verificarItem(const TRegraNegocio& aRegra, int anItem, F&& aFalha) {
    registrar(aRegra, anItem);
    if (aFalha()) {
        falhar(aRegra, anItem);
    }
}

bool TNFeValidarRegras::Validar(const QDateTime& aAgora) {
    fAgora = aAgora;
    fErros.clear();
    fLog.clear();
    fLog.reserve(64 + fNFe.Det.size() * 24);
    fHoraInicio = QTime::currentTime();
    fCronometro.start();

    validarComuns();
    if (fNFe.Ide.modelo != 65) {
        validarModelo55();
    }
    validarDocumento();
    for (const TDetCollectionItem& det : fNFe.Det) {
        validarItem(det);
    }
    validar772();
    validarTotais();
    validarPagamentos();

    fDuracaoMs = fCronometro.elapsed();
    fExecutado = true;
    if (fErros.isEmpty()) {
        return true;
    }
    fErros.prepend(QStringLiteral("Erro(s) nas Regras de negócios da NF-e: %1\r\n").arg(fNFe.Ide.nNF));
    return false;
}

QString TNFeValidarRegras::Log() const {
    if (!fExecutado) {
        return {};
    }
    const qint64 inicio = fHoraInicio.msecsSinceStartOfDay();
    QString texto;
    texto.reserve(static_cast<qsizetype>(fLog.size()) * 72 + fErros.size() + 128);
    const auto linha = [&](qint64 aMs) {
        doAnexarHora(texto, inicio + aMs);
        texto.append(QLatin1String(" - "));
    };
    std::unordered_map<const TRegraNegocio*, QString> textos;
    linha(0);
    texto.append(QStringLiteral("Inicio da Validação\r\n"));
    for (const TEntradaLog& e : fLog) {
        linha(e.ms);
        // Item rules repeat for every item: their text is built once.
        QString& regra = textos[e.regra];
        if (regra.isEmpty()) {
            regra = QStringLiteral("Validar: %1-%2")
                        .arg(e.regra->Codigo)
                        .arg(QString::fromUtf8(e.regra->Descricao));
        }
        texto.append(regra);
        if (e.nItem >= 0) {
            texto.append(QLatin1String(" [nItem: "));
            texto.append(QString::number(e.nItem));
            texto.append(u']');
        }
        texto.append(QLatin1String("\r\n"));
    }
    linha(fDuracaoMs);
    texto.append(QStringLiteral("Fim da Validação. Tempo: "));
    doAnexarHora(texto, fDuracaoMs);
    texto.append(QLatin1String("\r\nErros:"));
    texto.append(fErros);
    texto.append(QLatin1String("\r\n"));
    return texto;
}

void TNFeValidarRegras::validarComuns() {
    const TIde& ide = fNFe.Ide;
    verificar(r226, [&] { return doUFDoMunicipio(fNFe.Emit.EnderEmit.cMun) != CodigoUF; });
    verificar(r228, [&] { return doDias(ide.dEmi, fAgora) > 30.0; });
    verificar(r701, [&] { return VersaoDF == TpcnVersaoDF::ve200 || VersaoDF == TpcnVersaoDF::ve300; });
    verificar(r703, [&] { return doInstante(ide.dEmi) > doInstante(fAgora); });
    verificar(r897, [&] { return !IsCodigoNumericoValido(ide.cNF, ide.nNF, 8); });
}

void TNFeValidarRegras::validarModelo55() {
    const TIde& ide = fNFe.Ide;
    const TDest& dest = fNFe.Dest;
    const bool temReferencia = !ide.NFref.empty();
    const bool complementar = ide.finNFe == TpcnFinalidadeNFe::fnComplementar;
    const bool interna = ide.idDest == TpcnDestinoOperacao::doInterna;
    const bool interestadual = ide.idDest == TpcnDestinoOperacao::doInterestadual;
    const bool exterior = ide.idDest == TpcnDestinoOperacao::doExterior;
    const bool versao400 = VersaoDF == TpcnVersaoDF::ve400;
    const QString docDest = doDocumento(dest.CNPJCPF);
    const QString docEmit = doDocumento(fNFe.Emit.CNPJCPF);
    const int ufEmit = doCodigoUFRegras(fNFe.Emit.EnderEmit.UF);

    bool itemReferencia = false;
    for (const TDetCollectionItem& det : fNFe.Det) {
        if (!IsVazio(det.DFeReferenciado.chaveAcesso)) {
            itemReferencia = true;
            break;
        }
    }
    verificar(r321, [&] {
        return !itemReferencia && ide.finNFe == TpcnFinalidadeNFe::fnDevolucao && !temReferencia;
    });
    verificar(r504, [&] { return ide.dSaiEnt.isValid() && doDias(fAgora, ide.dSaiEnt) > 30.0; });
    verificar(r505, [&] { return ide.dSaiEnt.isValid() && doDias(ide.dSaiEnt, fAgora) > 30.0; });
    verificar(r506, [&] { return ide.dSaiEnt.isValid() && doInstante(ide.dSaiEnt) < doInstante(ide.dEmi); });
    verificar(r710, [&] {
        return ide.tpImp == TMotorTipoImpressao::tiNFCe || ide.tpImp == TMotorTipoImpressao::tiMsgEletronica;
    });
    verificar(r711, [&] { return ide.tpEmis == TMotorTipoEmissao::teOffLine; });
    verificar(r254, [&] { return complementar && !temReferencia; });
    verificar(r255, [&] { return complementar && ide.NFref.size() > 1; });
    {
        bool falha269 = false;
        bool falha678 = false;
        if (complementar && ide.NFref.size() == 1) {
            const TNFrefCollectionItem& ref = ide.NFref.front();
            const QString cnpjNF = doDocumento(ref.refNF.CNPJ);
            const QString docNFP = doDocumento(ref.refNFP.CNPJCPF);
            falha269 = (!cnpjNF.isEmpty() && cnpjNF != docEmit) || (!docNFP.isEmpty() && docNFP != docEmit);
            if (ref.refNF.nNF > 0) {
                falha678 = ref.refNF.cUF != ufEmit;
            } else if (ref.refNFP.nNF > 0) {
                falha678 = ref.refNFP.cUF != ufEmit;
            }
        }
        verificar(r269, [&] { return falha269; });
        verificar(r678, [&] { return falha678; });
    }
    verificar(r794, [&] { return ide.indPres == TpcnPresencaComprador::pcEntregaDomicilio; });
    verificar(r237, [&] { return !docDest.isEmpty() && docDest.size() <= 11 && !IsCPFValido(docDest); });
    verificar(r721, [&] { return interestadual && docDest.isEmpty(); });
    verificar(r723, [&] {
        return interna && !IsVazio(dest.idEstrangeiro) &&
               ide.indFinal != TpcnConsumidorFinal::cfConsumidorFinal;
    });
    verificar(r724, [&] { return IsVazio(dest.xNome); });
    verificar(r726, [&] { return IsVazio(dest.EnderDest.xLgr); });
    verificar(r509, [&] { return IsEX(dest.EnderDest.UF) && dest.EnderDest.cMun != kMunicipioExterior; });
    verificar(r727, [&] { return exterior && !IsEX(dest.EnderDest.UF); });
    verificar(r771, [&] { return interestadual && IsEX(dest.EnderDest.UF); });
    verificar(r773, [&] {
        return interna && !IsMesmaUF(dest.EnderDest.UF, fNFe.Emit.EnderEmit.UF) &&
               ide.indPres != TpcnPresencaComprador::pcPresencial;
    });
    verificar(r790, [&] { return exterior && dest.indIEDest != TpcnindIEDest::inNaoContribuinte; });
    if (!versao400) {
        verificar(r768, [&] { return !fNFe.pag.empty(); });
        return;
    }
    const TTransp& transp = fNFe.Transp;
    verificar(r769, [&] { return fNFe.pag.empty(); });
    verificar(r864, [&] {
        return ide.indPres == TpcnPresencaComprador::pcPresencialForaEstabelecimento && !temReferencia;
    });
    verificar(r868, [&] {
        return interestadual && (!IsVazio(transp.veicTransp.placa) || !IsVazio(transp.veicTransp.UF) ||
                                 !IsVazio(transp.veicTransp.RNTC) || !transp.Reboque.empty());
    });
    if (ide.finNFe != TpcnFinalidadeNFe::fnNormal && !complementar) {
        return;
    }
    const TFat& fat = fNFe.Cobr.Fat;
    verificar(r895, [&] { return IsMaior(fat.vDesc, fat.vOrig); });
    verificar(r902, [&] { return IsDiferente(fat.vLiq, fat.vOrig - fat.vDesc); });
    const QDate diaEmissao = ide.dEmi.date();
    QDate vencimentoAnterior = diaEmissao;
    double somaDup = 0;
    for (const TDupCollectionItem& dup : fNFe.Cobr.Dup) {
        verificar(r857, [&] { return IsVazio(dup.nDup); });
        // An absent due date is the earliest date: "não informada ou menor".
        verificar(r894, [&] { return !dup.dVenc.isValid() || dup.dVenc < diaEmissao; });
        verificar(r867, [&] {
            return vencimentoAnterior.isValid() && (!dup.dVenc.isValid() || dup.dVenc < vencimentoAnterior);
        });
        vencimentoAnterior = dup.dVenc;
        somaDup += dup.vDup;
    }
    if (!fNFe.Cobr.Dup.empty()) {
        verificar(r851, [&] {
            return (fat.vLiq > 0 && IsMaior(fat.vLiq, somaDup)) || IsMaior(fat.vOrig - fat.vDesc, somaDup);
        });
    }
}

void TNFeValidarRegras::validarDocumento() {
    const TIde& ide = fNFe.Ide;
    const TEmit& emit = fNFe.Emit;
    const int tpEmis = doTpEmisParaCodigo(ide.tpEmis);
    const int ufEmit = doCodigoUFRegras(emit.EnderEmit.UF);

    QString chave = fNFe.infNFe.ID.trimmed();
    if (chave.startsWith(QLatin1String("NFe"), Qt::CaseInsensitive)) {
        chave.remove(0, 3);
    }
    verificar(r253, [&] { return !IsChaveAcessoValida(chave); });
    verificar(r270, [&] { return !IsCodigoMunicipioValido(ide.cMunFG); });
    verificar(r271, [&] { return doUFDoMunicipio(ide.cMunFG) != ufEmit; });
    verificar(r570, [&] { return (tpEmis == 3 || tpEmis == 6 || tpEmis == 7) && FormaEmissaoCodigo == 1; });
    verificar(r571, [&] { return FormaEmissaoCodigo == 3 && tpEmis != 3; });
    verificar(r713, [&] {
        return (FormaEmissaoCodigo == 6 || FormaEmissaoCodigo == 7) && tpEmis != 6 && tpEmis != 7;
    });
    verificar(r252, [&] { return ide.tpAmb != Ambiente; });
    verificar(r370, [&] {
        return (ide.procEmi == TpcnProcessoEmissao::peAvulsaFisco ||
                ide.procEmi == TpcnProcessoEmissao::peAvulsaContribuinte) &&
               tpEmis != 1;
    });
    verificar(r556, [&] { return tpEmis == 1 && (!IsVazio(ide.xJust) || ide.dhCont.isValid()); });
    verificar(r557, [&] { return (tpEmis == 2 || tpEmis == 5 || tpEmis == 9) && IsVazio(ide.xJust); });
    verificar(r558, [&] {
        return ide.dhCont.isValid() && fAgora.isValid() && doDiaNoFusoDe(ide.dhCont, fAgora) > fAgora.date();
    });
    verificar(r569, [&] { return ide.dhCont.isValid() && doDias(ide.dhCont, fAgora) > 30.0; });

    const QString docEmit = doDocumento(emit.CNPJCPF);
    verificar(r207, [&] { return docEmit.size() > 11 ? !IsCNPJValido(docEmit) : !IsCPFValido(docEmit); });
    verificar(r272, [&] { return !IsCodigoMunicipioValido(emit.EnderEmit.cMun); });
    verificar(r273, [&] { return doUFDoMunicipio(emit.EnderEmit.cMun) != ufEmit; });
    verificar(r229, [&] { return IsVazio(emit.IE); });
    // An empty IE is rule 229's; 209 judges the one given.
    verificar(r209, [&] { return !IsVazio(emit.IE) && !IsIEValida(emit.IE, emit.EnderEmit.UF); });
    const QString docDest = doDocumento(fNFe.Dest.CNPJCPF);
    verificar(r208, [&] { return docDest.size() > 13 && !IsCNPJValido(docDest); });

    const TEntrega& ret = fNFe.Retirada;
    verificar(r513, [&] { return IsEX(ret.UF) && ret.cMun != kMunicipioExterior; });
    verificar(r276,
              [&] { return !IsEX(ret.UF) && !IsVazio(ret.xMun) && !IsCodigoMunicipioValido(ret.cMun); });
    verificar(r277, [&] {
        return !IsVazio(ret.UF) && ret.cMun > 0 && doUFDoMunicipio(ret.cMun) != doCodigoUFRegras(ret.UF);
    });
    const TEntrega& ent = fNFe.Entrega;
    verificar(r515, [&] { return IsEX(ent.UF) && ent.cMun != kMunicipioExterior; });
    verificar(r278,
              [&] { return !IsEX(ent.UF) && !IsVazio(ent.xMun) && !IsCodigoMunicipioValido(ent.cMun); });
    verificar(r279, [&] {
        return !IsVazio(ent.UF) && ent.cMun > 0 && doUFDoMunicipio(ent.cMun) != doCodigoUFRegras(ent.UF);
    });

    const TTransporta& transp = fNFe.Transp.Transporta;
    const QString docTransp = doDocumento(transp.CNPJCPF);
    verificar(r542,
              [&] { return !docTransp.isEmpty() && docTransp.size() > 13 && !IsCNPJValido(docTransp); });
    verificar(r543,
              [&] { return !docTransp.isEmpty() && docTransp.size() <= 11 && !IsCPFValido(docTransp); });
    verificar(r559, [&] { return !IsVazio(transp.IE) && IsVazio(transp.UF); });
    verificar(r544, [&] { return !IsVazio(transp.IE) && !IsIEValida(transp.IE, transp.UF); });

    for (const TautXMLCollectionItem& aut : fNFe.autXML) {
        const QString doc = doDocumento(aut.CNPJCPF);
        verificar(r325, [&] { return doc.size() <= 11 && !IsCPFValido(doc); });
        verificar(r323, [&] { return doc.size() > 11 && !IsCNPJValido(doc); });
    }
}

void TNFeValidarRegras::validarItem(const TDetCollectionItem& aDet) {
    const TProd& prod = aDet.Prod;
    const TImposto& imp = aDet.Imposto;
    const TIde& ide = fNFe.Ide;
    const int n = prod.nItem;

    verificarItem(r777, n, [&] { return !IsItemServico(aDet) && prod.NCM.trimmed().size() < 8; });
    const TpcnCSTIcms cst = imp.ICMS.CST;
    verificarItem(r528, n, [&] {
        return (cst == TpcnCSTIcms::cst00 || cst == TpcnCSTIcms::cst10 || cst == TpcnCSTIcms::cst20 ||
                cst == TpcnCSTIcms::cst70) &&
               ide.finNFe == TpcnFinalidadeNFe::fnNormal &&
               IsDiferente(imp.ICMS.vICMS, imp.ICMS.vBC * imp.ICMS.pICMS / 100.0, 0.01);
    });
    verificarItem(r625, n, [&] {
        return imp.ICMS.motDesICMS.trimmed() == QLatin1String("7") && IsVazio(fNFe.Dest.ISUF);
    });
    const TISSQN& iss = imp.ISSQN;
    verificarItem(r530, n, [&] {
        return IsVazio(fNFe.Emit.IM) &&
               (iss.vBC > 0 || iss.vAliq > 0 || iss.vISSQN > 0 || iss.cMunFG > 0 || !IsVazio(iss.cListServ));
    });
    verificarItem(r287, n, [&] { return iss.cMunFG > 0 && !IsCodigoMunicipioValido(iss.cMunFG); });

    if (VersaoDF != TpcnVersaoDF::ve400) {
        return;
    }
    const QString cEAN = prod.cEAN.trimmed();
    const QString cEANTrib = prod.cEANTrib.trimmed();
    const bool temGTIN = !cEAN.isEmpty() && !IsSemGTIN(cEAN);
    const bool temGTINTrib = !cEANTrib.isEmpty() && !IsSemGTIN(cEANTrib);
    verificarItem(r611, n, [&] { return temGTIN && !IsGTINDigitoValido(cEAN); });
    verificarItem(r882, n, [&] { return temGTIN && !IsGTINPrefixoValido(cEAN); });
    verificarItem(r885, n, [&] { return temGTIN && !temGTINTrib; });
    verificarItem(r612, n, [&] { return temGTINTrib && !IsGTINDigitoValido(cEANTrib); });
    verificarItem(r884, n, [&] { return temGTINTrib && !IsGTINPrefixoValido(cEANTrib); });
    verificarItem(r886, n, [&] { return temGTINTrib && !temGTIN; });
    verificarItem(r889, n, [&] { return cEAN.isEmpty(); });
    verificarItem(r879, n,
                  [&] { return prod.indEscala.trimmed() == QLatin1String("N") && IsVazio(prod.CNPJFab); });
    verificarItem(r489, n, [&] { return !IsVazio(prod.CNPJFab) && !IsCNPJValido(prod.CNPJFab); });
    const Tcomb& comb = prod.comb;
    verificarItem(r854, n, [&] {
        return comb.cProdANP == kCodigoGLP &&
               prod.uTrib.trimmed().compare(QLatin1String("KG"), Qt::CaseInsensitive) != 0;
    });
    const QDate diaEmissao = ide.dEmi.date();
    for (const TrastroCollectionItem& rastro : prod.rastro) {
        verificarItem(r877, n, [&] {
            return rastro.dFab.isValid() && (!diaEmissao.isValid() || rastro.dFab > diaEmissao);
        });
        // An absent date is the earliest: a missing dVal is "before" a given dFab.
        verificarItem(r870, n, [&] {
            return rastro.dFab.isValid() && (!rastro.dVal.isValid() || rastro.dVal < rastro.dFab);
        });
    }
    if (!IsVazio(prod.med.cProdANVISA)) {
        static const QStringList kCFOPsSemRastro{
            QStringLiteral("5922"), QStringLiteral("6922"), QStringLiteral("5118"), QStringLiteral("6118"),
            QStringLiteral("5119"), QStringLiteral("6119"), QStringLiteral("5120"), QStringLiteral("6120")};
        verificarItem(r873, n, [&] {
            return prod.rastro.empty() &&
                   (ide.finNFe == TpcnFinalidadeNFe::fnNormal || ide.finNFe == TpcnFinalidadeNFe::fnCredito ||
                    ide.finNFe == TpcnFinalidadeNFe::fnDebito) &&
                   ide.indPres != TpcnPresencaComprador::pcInternet &&
                   ide.indPres != TpcnPresencaComprador::pcTeleatendimento &&
                   !kCFOPsSemRastro.contains(prod.CFOP.trimmed()) && ide.tpNF == TpcnTipoNFe::tnSaida;
        });
    }
    verificarItem(r461, n, [&] {
        return comb.cProdANP != kCodigoGLP && (comb.pGLP > 0 || comb.pGNn > 0 || comb.pGNi > 0);
    });
    verificarItem(r855, n, [&] {
        return comb.cProdANP == kCodigoGLP && IsDiferente(comb.pGLP + comb.pGNn + comb.pGNi, 100.0);
    });
}

void TNFeValidarRegras::validar772() {
    const TIde& ide = fNFe.Ide;
    const QString& ufEmit = fNFe.Emit.EnderEmit.UF;
    bool consumoEmOutraUF = false;
    for (const TDetCollectionItem& det : fNFe.Det) {
        const QString& ufCons = det.Prod.comb.UFcons;
        if (!IsVazio(ufCons) && !IsMesmaUF(ufCons, ufEmit)) {
            consumoEmOutraUF = true;
            break;
        }
    }
    verificar(r772, [&] {
        return !consumoEmOutraUF && ide.idDest == TpcnDestinoOperacao::doInterestadual &&
               IsMesmaUF(fNFe.Dest.EnderDest.UF, ufEmit) &&
               doDocumento(fNFe.Dest.CNPJCPF) != doDocumento(fNFe.Emit.CNPJCPF) &&
               IsMesmaUF(fNFe.Entrega.UF, ufEmit);
    });
}

void TNFeValidarRegras::validarTotais() {
    struct TSomas {
        double vBC = 0, vICMS = 0, vICMSDeson = 0, vBCST = 0, vICMSST = 0, vProd = 0, vFrete = 0, vSeg = 0,
               vDesc = 0, vII = 0, vIPI = 0, vIPIDevol = 0, vPIS = 0, vCOFINS = 0, vPISServ = 0,
               vCOFINSServ = 0, vOutro = 0, vFCP = 0, vFCPST = 0, vFCPSTRet = 0, vICMSMonoReten = 0,
               vPISST = 0, vCOFINSST = 0, vTotTrib = 0;
    } s;
    const bool ajuste = fNFe.Ide.finNFe == TpcnFinalidadeNFe::fnAjuste;
    bool vendaDireta = false;
    bool importacao = false;
    for (const TDetCollectionItem& det : fNFe.Det) {
        const TProd& p = det.Prod;
        const TImposto& imp = det.Imposto;
        const bool servico = IsItemServico(det);
        s.vFrete += p.vFrete;
        s.vSeg += p.vSeg;
        s.vDesc += p.vDesc;
        s.vOutro += p.vOutro;
        s.vII += imp.II.vII;
        s.vIPI += imp.IPI.vIPI;
        s.vIPIDevol += det.vIPIDevol;
        s.vICMSDeson += imp.ICMS.vICMSDeson;
        s.vTotTrib += imp.vTotTrib;
        if (servico) {
            s.vPISServ += imp.PIS.vPIS;
            s.vCOFINSServ += imp.COFINS.vCOFINS;
        } else {
            s.vPIS += imp.PIS.vPIS;
            s.vCOFINS += imp.COFINS.vCOFINS;
        }
        if (p.IndTot) {
            s.vBC += imp.ICMS.vBC;
            s.vICMS += imp.ICMS.vICMS;
            s.vBCST += imp.ICMS.vBCST;
            s.vICMSST += imp.ICMS.vICMSST;
            s.vFCP += imp.ICMS.vFCP;
            s.vFCPST += imp.ICMS.vFCPST;
            s.vFCPSTRet += imp.ICMS.vFCPSTRet;
            s.vICMSMonoReten += imp.ICMS.vICMSMonoReten;
            if (imp.PISST.indSomaPISST.trimmed() == QLatin1String("1")) {
                s.vPISST += imp.PISST.vPIS;
            }
            if (imp.COFINSST.indSomaCOFINSST.trimmed() == QLatin1String("1")) {
                s.vCOFINSST += imp.COFINSST.vCOFINS;
            }
            if (!servico || ajuste) {
                s.vProd += p.vProd;
            }
        }
        if (p.veicProd.tpOP.trimmed() == QLatin1String("2")) {
            vendaDireta = true;
        }
        if (p.CFOP.trimmed().startsWith(u'3')) {
            importacao = true;
        }
    }

    const TICMSTot& t = fNFe.Total.ICMSTot;
    const TISSQNtot& iss = fNFe.Total.ISSQNtot;
    const bool modelo55 = fNFe.Ide.modelo != 65;
    verificar(r531, [&] { return IsDiferente(s.vBC, t.vBC); });
    verificar(r532, [&] { return IsDiferente(s.vICMS, t.vICMS); });
    verificar(r795, [&] { return IsDiferente(s.vICMSDeson, t.vICMSDeson); });
    verificar(r533, [&] { return IsDiferente(s.vBCST, t.vBCST); });
    verificar(r534, [&] { return IsDiferente(s.vICMSST, t.vST); });
    verificar(r564, [&] { return IsDiferente(s.vProd, t.vProd); });
    verificar(r535, [&] { return IsDiferente(s.vFrete, t.vFrete); });
    verificar(r536, [&] { return IsDiferente(s.vSeg, t.vSeg); });
    verificar(r537, [&] { return IsDiferente(s.vDesc, t.vDesc); });
    verificar(r601, [&] { return IsDiferente(s.vII, t.vII); });
    verificar(r538, [&] { return IsDiferente(s.vIPI, t.vIPI); });
    verificar(r602, [&] { return IsDiferente(s.vPIS, t.vPIS); });
    verificar(r603, [&] { return IsDiferente(s.vCOFINS, t.vCOFINS); });
    verificar(r604, [&] { return IsDiferente(s.vOutro, t.vOutro); });
    verificar(r608, [&] { return IsDiferente(s.vPISServ, iss.vPIS); });
    verificar(r609, [&] { return IsDiferente(s.vCOFINSServ, iss.vCOFINS); });
    verificar(r861, [&] { return IsDiferente(s.vFCP, t.vFCP); });
    if (modelo55) {
        verificar(r862, [&] { return IsDiferente(s.vFCPST, t.vFCPST); });
        verificar(r859, [&] { return IsDiferente(s.vFCPSTRet, t.vFCPSTRet); });
        verificar(r863, [&] { return IsDiferente(s.vIPIDevol, t.vIPIDevol); });
    }
    // A vehicle sold by direct invoicing carries ST and returned IPI that are
    // not part of the note's total.
    const double parcelasST = vendaDireta ? 0.0 : s.vICMSST + s.vFCPST + s.vICMSMonoReten + s.vIPIDevol;
    const double calculado = s.vProd + parcelasST + s.vFrete + s.vSeg + s.vOutro + s.vIPI + s.vII +
                             iss.vServ + s.vPISST + s.vCOFINSST - s.vDesc - s.vICMSDeson;
    verificar(r610, [&] {
        return !importacao && IsDiferente(t.vNF, calculado, 0.009) &&
               IsDiferente(t.vNF, calculado + s.vICMSDeson, 0.009);
    });
    verificar(r685, [&] { return IsDiferente(s.vTotTrib, t.vTotTrib); });
}

void TNFeValidarRegras::validarPagamentos() {
    const TpagCollection& pag = fNFe.pag;
    const double vNF = fNFe.Total.ICMSTot.vNF;
    double somaPag = 0;
    for (const TpagCollectionItem& p : pag) {
        somaPag += p.vPag;
    }
    const bool versao400 = VersaoDF == TpcnVersaoDF::ve400;
    if (fNFe.Ide.modelo == 65) {
        if (!versao400) {
            verificar(r767, [&] { return IsDiferente(somaPag, vNF); });
            return;
        }
        for (const TpagCollectionItem& p : pag) {
            verificar(r899, [&] { return IsSemPagamento(p); });
        }
        verificar(r865, [&] { return IsMaior(vNF, somaPag); });
    }
    if (!versao400) {
        return;
    }
    const TpcnFinalidadeNFe fin = fNFe.Ide.finNFe;
    if (fin == TpcnFinalidadeNFe::fnNormal || fin == TpcnFinalidadeNFe::fnComplementar) {
        const double troco = pag.vTroco;
        verificar(r866, [&] { return troco <= 0 && IsMaior(somaPag, vNF); });
        verificar(r869, [&] { return troco > 0 && IsDiferente(somaPag - troco, vNF); });
    } else if (fin == TpcnFinalidadeNFe::fnDevolucao) {
        for (const TpagCollectionItem& p : pag) {
            verificar(r871, [&] { return !IsSemPagamento(p); });
        }
    }
}

bool doValidarRegrasNFe(const TNFe& aNFe, const TConfiguracoesNFe& aConf, const QDateTime& aAgoraSistema,
                        QString& aErros) {
    TNFeValidarRegras validador(aNFe);
    validador.VersaoDF = aConf.Geral().VersaoDF();
    validador.Ambiente = aConf.WebServices().Ambiente();
    validador.FormaEmissaoCodigo = aConf.Geral().FormaEmissaoCodigo();
    validador.UF = aConf.WebServices().UF();
    validador.CodigoUF = aConf.WebServices().UFCodigo();
    const bool ok = validador.Validar(
        doAgoraNFe(aConf.WebServices().TimeZoneConf(), aConf.WebServices().UFCodigo(), aAgoraSistema));
    aErros = validador.Erros();
    return ok;
}
