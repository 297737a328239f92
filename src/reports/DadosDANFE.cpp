/*
 * Fills the datasets and variables a DANFE template reads, from an NF-e, an event or a number
 * inutilização. doCriarConjuntosDANFE must run first, since every filler reaches its dataset
 * through Conjunto, which throws for an unknown name. doPreencherDadosNFe checks the items, reads
 * the logo, then lets one helper per dataset clear and refill it and sets the show/hide variables
 * last. doPreencherDadosEvento fills the note's datasets too when it gets one, else empties them,
 * and then writes Eventos; doPreencherDadosInutilizacao writes only Inutilizacao. Field names in
 * each Definir must match the layouts declared in doCriarConjuntosDANFE, or Definir throws.
 */
#include "reports/DadosDANFE.h"

#include "reports/FormatoRelatorio.h"

#include "core/Erro.h"
#include "core/FormatoLocal.h"
#include "nfe/Chave/ChaveAcesso.h"
#include "nfe/Danfe/MotorNFeDANFEClass.h"
#include "nfe/Eventos/EventoNFe.h"
#include "nfe/Eventos/InutilizacaoNFe.h"
#include "nfe/Eventos/TextoEventos.h"
#include "nfe/Modelo/ConversaoNFe.h"
#include "nfe/NotasFiscais.h"
#include "nfe/Xml/FormatoNFe.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

using TTipo = TTipoCampoRelatorio;

// The line break used inside multi-line fields; LinhasOBS counts lines by its occurrences.
const QString kQuebra = QStringLiteral("\r\n");
// The money mask handed to doFormatarMascara; doCasas builds the same shape with other numbers of
// decimals.
const QString kMascaraMoeda = QStringLiteral(",0.00");

// ---------------------------------------------------------------- dataset layouts
TCampoRelatorio S(const char* aNome, int aTamanho) {
    // Short field builders so the layouts in doCriarConjuntosDANFE read as tables; only text
    // fields carry a size.
    return {QString::fromLatin1(aNome), TTipo::Texto, aTamanho};
}
TCampoRelatorio F(const char* aNome) {
    return {QString::fromLatin1(aNome), TTipo::Flutuante, 0};
}
TCampoRelatorio I(const char* aNome) {
    return {QString::fromLatin1(aNome), TTipo::Inteiro, 0};
}
TCampoRelatorio DT(const char* aNome) {
    return {QString::fromLatin1(aNome), TTipo::DataHora, 0};
}
TCampoRelatorio B(const char* aNome) {
    return {QString::fromLatin1(aNome), TTipo::Booleano, 0};
}
TCampoRelatorio BLOB(const char* aNome) {
    return {QString::fromLatin1(aNome), TTipo::Binario, 0};
}

// Shared by LocalRetirada and LocalEntrega; doLocal writes exactly these fourteen names, so a name
// changed here must change there too.
std::vector<TCampoRelatorio> doCamposLocal() {
    return {S("CNPJ", 18), S("XLgr", 60),  S("Nro", 60),  S("XCpl", 60),  S("XBairro", 60),
            S("CMun", 7),  S("XMun", 60),  S("UF", 2),    S("XNome", 60), S("CEP", 9),
            S("CPais", 4), S("XPais", 60), S("Fone", 17), S("IE", 15)};
}

// ---------------------------------------------------------------- text helpers
QString doMoeda(double aValor) {
    return doFormatarMascara(aValor, kMascaraMoeda);
}

QString doCasas(double aValor, int aCasas) {
    // Three decimals give ",0." followed by three zeros; zero or a negative count gives ",0", a
    // whole number.
    return doFormatarMascara(aValor, aCasas > 0 ? QStringLiteral(",0.") + QString(aCasas, QLatin1Char('0'))
                                                : QStringLiteral(",0"));
}

QString doSomenteDigitos(const QString& aTexto) {
    QString r;
    // Keeps every character QChar::isDigit accepts, so punctuation, spaces and letters are
    // dropped.
    for (const QChar c : aTexto) {
        if (c.isDigit()) {
            r.append(c);
        }
    }
    return r;
}

// CNPJ (numeric or alphanumeric) "00.000.000/0000-00", CPF "000.000.000-00"; anything else as it is.
QString doFormatarCNPJCPF(const QString& aDocumento) {
    const QString d = doSomenteAlfanumericos(aDocumento);
    // Any 14 alphanumeric characters are grouped 2.3.3/4-2, so letters in a CNPJ are kept.
    if (d.size() == 14) {
        return QStringLiteral("%1.%2.%3/%4-%5")
            .arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
    }
    // Eleven characters are formatted 3.3.3-2 only when all are digits; an 11-character text with
    // a letter falls through to the trimmed original.
    if (d.size() == 11 && d == doSomenteDigitos(d)) {
        return QStringLiteral("%1.%2.%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
    }
    return aDocumento.trimmed();
}

QString doFormatarCEP(int aCEP) {
    if (aCEP <= 0) {
        return {};
    }
    // Zero-padded to eight digits before the dash goes in: 1310100 becomes 01310100 and then
    // 01310-100.
    const QString d = QStringLiteral("%1").arg(aCEP, 8, 10, QLatin1Char('0'));
    return d.left(5) + QLatin1Char('-') + d.mid(5);
}

// "(11) 3333-4444", "(11) 93333-4444", "3333-4444"; other lengths as they are.
QString doFormatarFone(const QString& aFone) {
    const QString d = doSomenteDigitos(aFone);
    // Only the digits count: eight or nine split before the last four, and ten or eleven also take
    // the first two as the area code, so 11933334444 becomes (11) 93333-4444.
    switch (d.size()) {
    case 8:
    case 9:
        return d.left(d.size() - 4) + QLatin1Char('-') + d.right(4);
    case 10:
    case 11:
        // The middle part has the length minus six digits: four digits for a 10-digit number, five
        // for an 11-digit one.
        return QStringLiteral("(%1) %2-%3").arg(d.left(2), d.mid(2, d.size() - 6), d.right(4));
    default:
        return aFone.trimmed();
    }
}

QString doTextoData(const QDate& aData) {
    // Invalid dates print empty rather than as a formatted null date.
    return aData.isValid() ? TFormatoLocal::doTextoData(aData) : QString();
}
QString doTextoDataHora(const QDateTime& aValor) {
    return aValor.isValid() ? TFormatoLocal::doTextoDataHora(aValor) : QString();
}
QVariant doValorDataHora(const QDateTime& aValor) {
    // A null QVariant rather than an invalid QDateTime, so DataHora fields stay empty in the
    // template.
    return aValor.isValid() ? QVariant(aValor) : QVariant();
}

// The key in groups of four characters.
QString doChaveEmGrupos(const QString& aChave) {
    QStringList grupos;
    // A 44-character key gives eleven groups; a length that is not a multiple of four leaves a
    // shorter last group.
    for (int i = 0; i < aChave.size(); i += 4) {
        grupos.append(aChave.mid(i, 4));
    }
    return grupos.join(QLatin1Char(' '));
}

QString doTextoAmbiente(bool aHomologacao) {
    // Used for events and inutilizações, which carry only this flag and not a full note.
    return aHomologacao ? QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL") : QStringLiteral("PRODUÇÃO");
}

QString doJuntar(const QStringList& aPartes, const QString& aSeparador) {
    // Empty parts are skipped, so no doubled separators appear: "A", "", "C" joined by ", " give
    // "A, C". Parts are not trimmed here; callers trim them.
    QStringList cheias;
    for (const QString& p : aPartes) {
        if (!p.isEmpty()) {
            cheias.append(p);
        }
    }
    return cheias.join(aSeparador);
}

// ---------------------------------------------------------------- document states
bool IsCancelada(const TNFe& aNFe, const TMotorNFeDANFEClass& aConf) {
    const int c = aNFe.procNFe.cStat;
    // True when the settings flag the note as cancelled or when the processing status is one of
    // these four codes.
    return aConf.NFeCancelada || c == 101 || c == 135 || c == 151 || c == 155;
}

bool IsDenegada(const TNFe& aNFe) {
    const int c = aNFe.procNFe.cStat;
    // True only for these four processing status codes.
    return c == 110 || c == 301 || c == 302 || c == 303;
}

bool IsContingencia(const TNFe& aNFe) {
    // Every emission type other than normal counts, including the SVC, DPEC and security-paper
    // types handled below.
    return aNFe.Ide.tpEmis != TMotorTipoEmissao::teNormal;
}

bool IsSimplesNacional(const TEmit& aEmit) {
    // Both CRT values select the CSOSN labels in doDescricaoCST and doCSTItem.
    return aEmit.CRT == TpcnCRT::crtSimplesNacional || aEmit.CRT == TpcnCRT::crtMEI;
}

// The protocol the printout shows: the settings' text ("protocol - date") first,
// else the document's own.
struct TProtocolo {
    QString nProt;
    // The date exactly as it will be printed, whether typed in the settings or formatted from
    // dhRecbto.
    QString Data; // as shown
    QDateTime dhRecbto;
    // Only the number decides whether a protocol exists; a protocol with no date still counts.
    bool Existe() const { return !nProt.isEmpty(); }
};

TProtocolo doProtocolo(const TNFe& aNFe, const TMotorNFeDANFEClass& aConf) {
    TProtocolo p;
    const QString texto = aConf.ProtocoloNFe.trimmed();
    // A protocol typed in the settings wins even when the document carries its own.
    if (!texto.isEmpty()) {
        // Split at the first dash: "number - date" gives the number before it and the date text
        // after; with no dash the whole text is the number and Data stays empty.
        const qsizetype traco = texto.indexOf(QLatin1Char('-'));
        p.nProt = (traco < 0 ? texto : texto.left(traco)).trimmed();
        p.Data = traco < 0 ? QString() : texto.mid(traco + 1).trimmed();
        // Formats are tried from the most precise down and ISO last; when none parses, dhRecbto
        // stays invalid and only the typed Data is printed.
        for (const QString& formato : {QStringLiteral("dd/MM/yyyy HH:mm:ss"),
                                       QStringLiteral("dd/MM/yyyy HH:mm"), QStringLiteral("dd/MM/yyyy")}) {
            p.dhRecbto = QDateTime::fromString(p.Data, formato);
            if (p.dhRecbto.isValid()) {
                break;
            }
        }
        if (!p.dhRecbto.isValid()) {
            p.dhRecbto = QDateTime::fromString(p.Data, Qt::ISODate);
        }
        return p;
    }
    // Without settings text the document's own protocol is used, and its date is reformatted
    // locally, empty when dhRecbto is invalid.
    p.nProt = aNFe.procNFe.nProt.trimmed();
    p.dhRecbto = aNFe.procNFe.dhRecbto;
    p.Data = doTextoDataHora(p.dhRecbto);
    return p;
}

// The contingency data of the DANFE printed on security paper (FS, FS-DA): state,
// form, issuer, total, whether there is own and ST ICMS, day of issue and a
// modulus-11 check digit: 36 digits.
QString doDadosContingencia(const TNFe& aNFe) {
    // The issuer's digits left-padded with zeros to 14, so a CPF fills the same width as a CNPJ.
    const QString documento = doSomenteDigitos(aNFe.Emit.CNPJCPF).rightJustified(14, QLatin1Char('0'));
    // The note total in whole cents, rounded: 10.5 becomes 1050.
    const qint64 centavos = std::llround(aNFe.Total.ICMSTot.vNF.valor * 100.0);
    // Layout: state 2 digits, emission type 1, document 14, cents 14, own ICMS flag 1, ST flag 1
    // and day of issue 2, which is 35 digits before the check digit.
    QString d = QStringLiteral("%1").arg(aNFe.Ide.cUF, 2, 10, QLatin1Char('0'));
    d += QString::number(doTpEmisParaCodigo(aNFe.Ide.tpEmis));
    // right(14) keeps the last 14 digits when the document has more.
    d += documento.right(14);
    d += QStringLiteral("%1").arg(centavos, 14, 10, QLatin1Char('0'));
    // A flag is 1 when that tax is above zero and 2 otherwise.
    d += aNFe.Total.ICMSTot.vICMS.valor > 0 ? QLatin1Char('1') : QLatin1Char('2');
    d += aNFe.Total.ICMSTot.vST.valor > 0 ? QLatin1Char('1') : QLatin1Char('2');
    d += QStringLiteral("%1").arg(aNFe.Ide.dEmi.date().day(), 2, 10, QLatin1Char('0'));
    // The check digit is computed over the 35 digits already built, giving the 36 of the printout.
    d += QString::number(doDigitoModulo11(d));
    return d;
}

QString doDescricaoCST(const TEmit& aEmit) {
    return IsSimplesNacional(aEmit) ? QStringLiteral("CSOSN / CST") : QStringLiteral("CST");
}

QString doDadosEndereco(const TEndereco& e) {
    // Street, number and complement joined by ", ", then district and city/UF by " - ", each empty
    // part dropped: "L", "10", "" with district "B" and "X"/"SP" give "L, 10 - B - X/SP".
    QString texto = doJuntar({e.xLgr.trimmed(), e.nro.trimmed(), e.xCpl.trimmed()}, QStringLiteral(", "));
    const QString cidade = doJuntar({e.xMun.trimmed(), e.UF.trimmed()}, QStringLiteral("/"));
    texto = doJuntar({texto, e.xBairro.trimmed(), cidade}, QStringLiteral(" - "));
    // The CEP is added only when positive, so a missing code leaves no label.
    if (e.CEP > 0) {
        texto += QStringLiteral(" - CEP: ") + doFormatarCEP(e.CEP);
    }
    if (!e.fone.trimmed().isEmpty()) {
        // The phone goes on its own line after kQuebra, with a leading space.
        texto += kQuebra + QStringLiteral(" Fone: ") + doFormatarFone(e.fone);
    }
    return texto;
}

// The readable payment form of the DANFE.
QString doDescricaoPagamento(const TpagCollectionItem& aPag) {
    // tPag codes paired with their printed texts; a code outside the table prints as the code
    // itself.
    static const std::pair<const char*, const char*> kFormas[] = {
        {"01", "Dinheiro"},
        {"02", "Cheque"},
        {"03", "Cartão de Crédito"},
        {"04", "Cartão de Débito"},
        {"05", "Crédito Loja"},
        {"10", "Vale Alimentação"},
        {"11", "Vale Refeição"},
        {"12", "Vale Presente"},
        {"13", "Vale Combustível"},
        {"14", "Duplicata Mercantil"},
        {"15", "Boleto Bancário"},
        {"16", "Depósito Bancário"},
        {"17", "Pagamento Instantâneo (PIX)"},
        {"18", "Transferência Bancária, Carteira Digital"},
        {"19", "Programa de Fidelidade, Cashback, Crédito Virtual"},
        {"20", "Pagamento Instantâneo (PIX) Estático"},
        {"21", "Crédito em Loja"},
        {"22", "Pagamento Eletrônico não Informado"},
        {"90", "Sem Pagamento"},
        {"91", "Pagamento Posterior"},
        {"99", "Outros"},
    };
    // Code "99" with a free description prints that description instead of the table's text.
    if (aPag.tPag == QLatin1String("99") && !aPag.xPag.trimmed().isEmpty()) {
        return aPag.xPag.trimmed();
    }
    // Exact code match: a one-character code such as "1" finds no entry and prints as it is.
    for (const auto& [codigo, descricao] : kFormas) {
        if (aPag.tPag == QLatin1String(codigo)) {
            return QString::fromUtf8(descricao);
        }
    }
    return aPag.tPag;
}

QString doDescricaoModFrete(TpcnModalidadeFrete aModalidade) {
    switch (aModalidade) {
    case TpcnModalidadeFrete::mfContaEmitente:
        return QStringLiteral("0 - Por conta do Emitente");
    case TpcnModalidadeFrete::mfContaDestinatario:
        return QStringLiteral("1 - Por conta do Destinatário");
    case TpcnModalidadeFrete::mfContaTerceiros:
        return QStringLiteral("2 - Por conta de Terceiros");
    case TpcnModalidadeFrete::mfProprioRemetente:
        return QStringLiteral("3 - Próprio por conta do Remetente");
    case TpcnModalidadeFrete::mfProprioDestinatario:
        return QStringLiteral("4 - Próprio por conta do Destinatário");
    // mfSemFrete breaks to the final return, which also answers any value not listed here.
    case TpcnModalidadeFrete::mfSemFrete:
        break;
    }
    return QStringLiteral("9 - Sem Ocorrência de Transporte");
}

QString doDescricaoTipoEvento(TMotorTipoEvento aTipo) {
    switch (aTipo) {
    case TMotorTipoEvento::teCCe:
        return QStringLiteral("CARTA DE CORREÇÃO ELETRÔNICA");
    case TMotorTipoEvento::teCancelamento:
        return QStringLiteral("CANCELAMENTO DE NF-e");
    case TMotorTipoEvento::teCancSubst:
        return QStringLiteral("CANCELAMENTO DE NF-e POR SUBSTITUIÇÃO");
    case TMotorTipoEvento::teEPECNFe:
        return QStringLiteral("EVENTO PRÉVIO DE EMISSÃO EM CONTINGÊNCIA (EPEC)");
    case TMotorTipoEvento::teManifDestConfirmacao:
        return QStringLiteral("MANIFESTAÇÃO DO DESTINATÁRIO - CONFIRMAÇÃO DA OPERAÇÃO");
    case TMotorTipoEvento::teManifDestCiencia:
        return QStringLiteral("MANIFESTAÇÃO DO DESTINATÁRIO - CIÊNCIA DA OPERAÇÃO");
    case TMotorTipoEvento::teManifDestDesconhecimento:
        return QStringLiteral("MANIFESTAÇÃO DO DESTINATÁRIO - DESCONHECIMENTO DA OPERAÇÃO");
    case TMotorTipoEvento::teManifDestOperNaoRealizada:
        return QStringLiteral("MANIFESTAÇÃO DO DESTINATÁRIO - OPERAÇÃO NÃO REALIZADA");
    }
    // Event types without a text here give an empty description.
    return {};
}

// The payment indicator: the document's own below layout 4.00, from 4.00 the
// first payment's (ipNenhum when none tells it).
TpcnIndicadorPagamento doIndicadorPagamento(const TNFe& n) {
    // Layouts below 4.00 keep the indicator in Ide.
    if (n.infNFe.Versao < 4.0) {
        return n.Ide.indPag;
    }
    // From 4.00 the first payment with an indicator decides; later ones are not looked at.
    for (const TpagCollectionItem& p : n.pag) {
        if (p.indPag != TpcnIndicadorPagamento::ipNenhum) {
            return p.indPag;
        }
    }
    return TpcnIndicadorPagamento::ipNenhum;
}

// ---------------------------------------------------------------- NF-e datasets
void doIdentificacao(TConjuntoDados& c, const NotaFiscal& aNota, const TMotorNFeDANFEClass& aConf) {
    // One row with the note's identification; the fiscal messages are gathered first so both can
    // go into MensagemFiscal together.
    const TNFe& n = aNota.NFe;
    const TIde& i = n.Ide;
    const bool homologacao = i.tpAmb == TMotorTipoAmbiente::taHomologacao;
    QStringList mensagens;
    if (homologacao) {
        mensagens.append(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"));
    }
    // The pending-authorisation notice appears only when no protocol is known, from the settings
    // or the document.
    if (IsContingencia(n) && !doProtocolo(n, aConf).Existe()) {
        mensagens.append(QStringLiteral("EMITIDA EM CONTINGÊNCIA") + kQuebra +
                         QStringLiteral("Pendente de autorização"));
    }
    // The number is zero-padded to nine digits and dotted 3.3.3, so 1234 becomes 000.001.234.
    const QString nNF = QStringLiteral("%1").arg(i.nNF, 9, 10, QLatin1Char('0'));
    c.Limpar();
    c.Adicionar();
    // Id keeps the key in one piece; Chave is the same key in groups of four for display.
    c.Definir(QStringLiteral("Id"), aNota.NumID());
    c.Definir(QStringLiteral("Versao"), n.infNFe.Versao);
    c.Definir(QStringLiteral("Chave"), doChaveEmGrupos(aNota.NumID()));
    c.Definir(QStringLiteral("cUF"), QString::number(i.cUF));
    // cNF is zero-padded to eight digits.
    c.Definir(QStringLiteral("cNF"), QStringLiteral("%1").arg(i.cNF, 8, 10, QLatin1Char('0')));
    c.Definir(QStringLiteral("NatOp"), i.natOp);
    c.Definir(QStringLiteral("IndPag"), doIndPagParaCodigo(doIndicadorPagamento(n)));
    c.Definir(QStringLiteral("Mod_"), QString::number(i.modelo));
    // The series is zero-padded to three digits, so 1 becomes 001.
    c.Definir(QStringLiteral("Serie"), QStringLiteral("%1").arg(i.serie, 3, 10, QLatin1Char('0')));
    c.Definir(QStringLiteral("NNF"),
              nNF.left(3) + QLatin1Char('.') + nNF.mid(3, 3) + QLatin1Char('.') + nNF.mid(6));
    c.Definir(QStringLiteral("DEmi"), doTextoData(i.dEmi.date()));
    c.Definir(QStringLiteral("DSaiEnt"), doTextoData(i.dSaiEnt.date()));
    c.Definir(QStringLiteral("TpNF"), doTpNFParaCodigo(i.tpNF));
    c.Definir(QStringLiteral("CMunFG"), QString::number(i.cMunFG));
    c.Definir(QStringLiteral("TpImp"), doTpImpParaCodigo(i.tpImp));
    c.Definir(QStringLiteral("TpEmis"), QString::number(doTpEmisParaCodigo(i.tpEmis)));
    c.Definir(QStringLiteral("CDV"), QString::number(i.cDV));
    c.Definir(QStringLiteral("TpAmb"), QString::number(doTpAmbParaCodigo(i.tpAmb)));
    c.Definir(QStringLiteral("FinNFe"), doFinNFeParaCodigo(i.finNFe));
    c.Definir(QStringLiteral("ProcEmi"), doProcEmiParaCodigo(i.procEmi));
    c.Definir(QStringLiteral("VerProc"), i.verProc);
    // The exit time is filled only when the exit date and time is valid.
    c.Definir(QStringLiteral("HoraSaida"),
              i.dSaiEnt.isValid() ? TFormatoLocal::doTextoHora(i.dSaiEnt.time()) : QString());
    c.Definir(QStringLiteral("MensagemFiscal"), mensagens.join(kQuebra));
    // The consumer URL only goes out for model 65; every other model leaves it empty.
    c.Definir(QStringLiteral("URL"), i.modelo == 65 ? n.infNFeSupl.urlChave : QString());
    c.Definir(QStringLiteral("xPed"), n.compra.xPed);
}

// One row of issuer data; zero city or country codes print empty rather than 0, and DADOS_ENDERECO
// repeats the address as one block for layouts that print it so.
void doEmitente(TConjuntoDados& c, const TEmit& e) {
    const TEndereco& d = e.EnderEmit;
    c.Limpar();
    c.Adicionar();
    c.Definir(QStringLiteral("CNPJ"), doFormatarCNPJCPF(e.CNPJCPF));
    c.Definir(QStringLiteral("XNome"), e.xNome);
    c.Definir(QStringLiteral("XFant"), e.xFant);
    c.Definir(QStringLiteral("XLgr"), d.xLgr);
    c.Definir(QStringLiteral("Nro"), d.nro);
    c.Definir(QStringLiteral("XCpl"), d.xCpl);
    c.Definir(QStringLiteral("XBairro"), d.xBairro);
    c.Definir(QStringLiteral("CMun"), d.cMun > 0 ? QString::number(d.cMun) : QString());
    c.Definir(QStringLiteral("XMun"), d.xMun);
    c.Definir(QStringLiteral("UF"), d.UF);
    c.Definir(QStringLiteral("CEP"), doFormatarCEP(d.CEP));
    c.Definir(QStringLiteral("CPais"), d.cPais > 0 ? QString::number(d.cPais) : QString());
    c.Definir(QStringLiteral("XPais"), d.xPais);
    c.Definir(QStringLiteral("Fone"), doFormatarFone(d.fone));
    c.Definir(QStringLiteral("IE"), e.IE);
    c.Definir(QStringLiteral("IM"), e.IM);
    c.Definir(QStringLiteral("IEST"), e.IEST);
    c.Definir(QStringLiteral("CRT"), doCRTParaCodigo(e.CRT));
    c.Definir(QStringLiteral("DESCR_CST"), doDescricaoCST(e));
    c.Definir(QStringLiteral("DADOS_ENDERECO"), doDadosEndereco(d));
}

// The consumer block of the NFC-e.
QString doTextoConsumidor(const TDest& d) {
    // Only letters and digits count: 14 of them read as a CNPJ, any other non-empty length as a
    // CPF, then a foreign id, and otherwise an unidentified consumer.
    const QString documento = doSomenteAlfanumericos(d.CNPJCPF);
    QString texto;
    if (documento.size() == 14) {
        texto = QStringLiteral("CONSUMIDOR CNPJ: ") + doFormatarCNPJCPF(documento);
    } else if (!documento.isEmpty()) {
        // A CPF text that is not 11 digits is printed as given, trimmed, by doFormatarCNPJCPF.
        texto = QStringLiteral("CONSUMIDOR CPF: ") + doFormatarCNPJCPF(documento);
    } else if (!d.idEstrangeiro.trimmed().isEmpty()) {
        texto = QStringLiteral("ESTRANGEIRO: ") + d.idEstrangeiro.trimmed();
    } else {
        texto = QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO");
    }
    const TEndereco& e = d.EnderDest;
    const QString endereco =
        doJuntar({doJuntar({e.xLgr.trimmed(), e.nro.trimmed(), e.xCpl.trimmed()}, QStringLiteral(", ")),
                  e.xBairro.trimmed(), doJuntar({e.xMun.trimmed(), e.UF.trimmed()}, QStringLiteral("/"))},
                 QStringLiteral(" - "));
    // Document line, name and address, each on its own line, with empty ones dropped.
    return doJuntar({texto, d.xNome.trimmed(), endereco}, kQuebra);
}

void doDestinatario(TConjuntoDados& c, const TNFe& n) {
    const TDest& d = n.Dest;
    const TEndereco& e = d.EnderDest;
    c.Limpar();
    c.Adicionar();
    // A blank CNPJ/CPF falls back to the foreign id, so the field shows whichever identifies the
    // recipient.
    c.Definir(QStringLiteral("CNPJCPF"),
              d.CNPJCPF.trimmed().isEmpty() ? d.idEstrangeiro.trimmed() : doFormatarCNPJCPF(d.CNPJCPF));
    c.Definir(QStringLiteral("XNome"), d.xNome);
    c.Definir(QStringLiteral("XLgr"), e.xLgr);
    c.Definir(QStringLiteral("Nro"), e.nro);
    c.Definir(QStringLiteral("XCpl"), e.xCpl);
    c.Definir(QStringLiteral("XBairro"), e.xBairro);
    c.Definir(QStringLiteral("CMun"), e.cMun > 0 ? QString::number(e.cMun) : QString());
    c.Definir(QStringLiteral("XMun"), e.xMun);
    c.Definir(QStringLiteral("UF"), e.UF);
    c.Definir(QStringLiteral("CEP"), doFormatarCEP(e.CEP));
    c.Definir(QStringLiteral("CPais"), e.cPais > 0 ? QString::number(e.cPais) : QString());
    c.Definir(QStringLiteral("XPais"), e.xPais);
    c.Definir(QStringLiteral("Fone"), doFormatarFone(e.fone));
    c.Definir(QStringLiteral("IE"), d.IE);
    // The consumer block is built only for model 65; other models leave it empty.
    c.Definir(QStringLiteral("Consumidor"), n.Ide.modelo == 65 ? doTextoConsumidor(d) : QString());
}

// ---------------------------------------------------------------- items
// Label + value pairs of one group of specific details, each group starting with
// the separator and the pairs separated by it.
class TDetalhes {
public:
    explicit TDetalhes(const QString& aSeparador) : fSeparador(aSeparador) {}
    void Adicionar(const QString& aRotulo, const QString& aValor = {}) { fItens.append(aRotulo + aValor); }
    void FecharGrupo() {
        // An empty group adds nothing, so closing twice in a row is harmless.
        if (!fItens.isEmpty()) {
            fTexto += fSeparador + fItens.join(fSeparador);
            fItens.clear();
        }
    }
    // Closes any open group before answering, so a caller needs no final FecharGrupo.
    QString Texto() {
        FecharGrupo();
        return fTexto;
    }

private:
    QString fSeparador;
    QStringList fItens;
    QString fTexto;
};

QString doTextoArma(const QString& aTipo) {
    // Only "0" and "1" get a text; any other type prints as given.
    if (aTipo == QLatin1String("0")) {
        return QStringLiteral("0 - USO PERMITIDO");
    }
    if (aTipo == QLatin1String("1")) {
        return QStringLiteral("1 - USO RESTRITO");
    }
    return aTipo;
}

// Builds the item's specific details in a fixed order: fuel, each traceability lot, medicine, each
// weapon, then the vehicle, each as its own group.
QString doDetalhamentoEspecifico(const TDetCollectionItem& aDet, double aVersao, const QString& aSeparador) {
    const TProd& p = aDet.Prod;
    TDetalhes d(aSeparador);
    const Tcomb& comb = p.comb;
    // The fuel group is written only when there is an ANP product code; CODIF, ambient-temperature
    // quantity and CIDE lines appear only when filled, while UF of consumption always prints.
    if (comb.cProdANP > 0) {
        d.Adicionar(QStringLiteral("CÓD. PRODUTO ANP: "), QString::number(comb.cProdANP));
        if (!comb.CODIF.trimmed().isEmpty()) {
            d.Adicionar(QStringLiteral("AUTORIZAÇÃO/CODIF: "), comb.CODIF.trimmed());
        }
        if (comb.qTemp.valor > 0) {
            // Four decimals for the ambient-temperature quantity.
            d.Adicionar(QStringLiteral("QTD. FATURADA TEMP. AMBIENTE: "), doCasas(comb.qTemp, 4));
        }
        d.Adicionar(QStringLiteral("UF DE CONSUMO: "), comb.UFcons);
        if (comb.CIDE.qBCProd.valor > 0) {
            d.Adicionar(QStringLiteral("BASE DE CÁLCULO CIDE: "), doMoeda(comb.CIDE.qBCProd));
            d.Adicionar(QStringLiteral("ALÍQUOTA CIDE: "), doCasas(comb.CIDE.vAliqProd, 4));
            d.Adicionar(QStringLiteral("VALOR CIDE: "), doMoeda(comb.CIDE.vCIDE));
        }
        const Tencerrante& enc = comb.encerrante;
        // The meter block needs a nozzle number; "ENCERRANTE" stands alone as its heading, and the
        // pump line appears only when positive.
        if (enc.nBico > 0) {
            d.Adicionar(QStringLiteral("ENCERRANTE"));
            d.Adicionar(QStringLiteral("BICO: "), QString::number(enc.nBico));
            if (enc.nBomba > 0) {
                d.Adicionar(QStringLiteral("BOMBA: "), QString::number(enc.nBomba));
            }
            d.Adicionar(QStringLiteral("TANQUE: "), QString::number(enc.nTanque));
            // Meter readings print with three decimals.
            d.Adicionar(QStringLiteral("NO INÍCIO: "), doCasas(enc.vEncIni, 3));
            d.Adicionar(QStringLiteral("NO FINAL: "), doCasas(enc.vEncFin, 3));
        }
        d.FecharGrupo();
    }
    // One group per lot; invalid dates print empty through doTextoData.
    for (const TrastroCollectionItem& r : p.rastro) {
        d.Adicionar(QStringLiteral("LOTE: "), r.nLote);
        d.Adicionar(QStringLiteral("QTD: "), doCasas(r.qLote, 3));
        d.Adicionar(QStringLiteral("FAB: "), doTextoData(r.dFab));
        d.Adicionar(QStringLiteral("VAL: "), doTextoData(r.dVal));
        if (!r.cAgreg.trimmed().isEmpty()) {
            d.Adicionar(QStringLiteral("C.AGREGAÇÃO: "), r.cAgreg.trimmed());
        }
        d.FecharGrupo();
    }
    // From layout 4.00 the medicine carries only its registry and maximum price (the
    // lot moved to the traceability group above).
    if (aVersao >= 4.0 && !p.med.cProdANVISA.trimmed().isEmpty()) {
        d.Adicionar(QStringLiteral("Registro ANVISA "), p.med.cProdANVISA.trimmed());
        if (p.med.vPMC.valor > 0) {
            d.Adicionar(QStringLiteral("PMC: R$"), doMoeda(p.med.vPMC));
        }
        d.FecharGrupo();
    }
    // One group per weapon, every line printed even when its value is empty.
    for (const TArmaCollectionItem& a : p.arma) {
        d.Adicionar(QStringLiteral("TIPO DE ARMA: "), doTextoArma(a.tpArma));
        d.Adicionar(QStringLiteral("No. SÉRIE ARMA: "), a.nSerie);
        d.Adicionar(QStringLiteral("No. SÉRIE CANO: "), a.nCano);
        d.Adicionar(QStringLiteral("DESCRIÇÃO ARMA: "), a.descr);
        d.FecharGrupo();
    }
    const TveicProd& v = p.veicProd;
    // The vehicle group needs a chassis; once present, all its lines print, empty ones included.
    if (!v.chassi.trimmed().isEmpty()) {
        d.Adicionar(QStringLiteral("TIPO DA OPERAÇÃO: "), v.tpOP);
        d.Adicionar(QStringLiteral("CHASSI: "), v.chassi);
        d.Adicionar(QStringLiteral("CÓDIGO DA COR: "), v.cCor);
        d.Adicionar(QStringLiteral("NOME DA COR: "), v.xCor);
        d.Adicionar(QStringLiteral("POTÊNCIA DO MOTOR: "), v.pot);
        d.Adicionar(QStringLiteral("CILINDRADAS: "), v.Cilin);
        d.Adicionar(QStringLiteral("PESO LÍQUIDO: "), v.pesoL);
        d.Adicionar(QStringLiteral("PESO BRUTO: "), v.pesoB);
        d.Adicionar(QStringLiteral("NÚMERO DE SÉRIE: "), v.nSerie);
        d.Adicionar(QStringLiteral("COMBUSTÍVEL: "), v.tpComb);
        d.Adicionar(QStringLiteral("NÚMERO DO MOTOR: "), v.nMotor);
        d.Adicionar(QStringLiteral("CAP. MÁX. TRAÇÃO: "), v.CMT);
        d.Adicionar(QStringLiteral("DISTÂNCIA ENTRE EIXOS: "), v.dist);
        d.Adicionar(QStringLiteral("ANO DO MODELO: "), QString::number(v.anoMod));
        d.Adicionar(QStringLiteral("ANO DE FABRICAÇÃO: "), QString::number(v.anoFab));
        d.Adicionar(QStringLiteral("TIPO DE PINTURA: "), v.tpPint);
        d.Adicionar(QStringLiteral("TIPO DE VEÍCULO: "), QString::number(v.tpVeic));
        d.Adicionar(QStringLiteral("ESPÉCIE DO VEÍCULO: "), QString::number(v.espVeic));
        d.Adicionar(QStringLiteral("VIN (CHASSI): "), v.VIN);
        d.Adicionar(QStringLiteral("CONDIÇÃO DO VEÍCULO: "), v.condVeic);
        d.Adicionar(QStringLiteral("CÓDIGO MARCA MODELO: "), v.cMod);
        d.Adicionar(QStringLiteral("CÓDIGO COR DENATRAN: "), v.cCorDENATRAN);
        d.Adicionar(QStringLiteral("CAPACIDADE MÁXIMA DE LOTAÇÃO: "), QString::number(v.lota));
        d.Adicionar(QStringLiteral("RESTRIÇÃO: "), v.tpRest);
        d.FecharGrupo();
    }
    // Every group is closed by Texto before the text comes back.
    return d.Texto();
}

// The two-digit CST for the normal regime and for the single-phase fuel codes,
// else the CSOSN of the Simples Nacional.
QString doCSTItem(const TICMS& aICMS, const TEmit& aEmit) {
    const TpcnCSTIcms cst = aICMS.CST;
    // These four CSTs keep the two-digit CST even for a Simples Nacional issuer.
    const bool monofasico = cst == TpcnCSTIcms::cst02 || cst == TpcnCSTIcms::cst15 ||
                            cst == TpcnCSTIcms::cst53 || cst == TpcnCSTIcms::cst61;
    // A normal-regime issuer always shows the CST; a Simples issuer shows the CSOSN unless the CST
    // is one of those four or no CSOSN was given.
    const bool usaCST = !IsSimplesNacional(aEmit) || monofasico || aICMS.CSOSN == TpcnCSOSNIcms::csosnVazio;
    return usaCST ? doCSTIcmsParaCodigo(cst) : doCSOSNParaCodigo(aICMS.CSOSN);
}

// Fills the rows of a dataset field by field, each name looked up once: the k-th field set
// in a row is expected to be the k-th of the row before, and looked up again when it is not.
class TPreenchimentoLinhas {
public:
    // Caches field indexes by their position in the row: the first row looks up every name once,
    // and later rows that set the same names in the same order skip the lookup.
    explicit TPreenchimentoLinhas(TConjuntoDados& aConjunto) : fConjunto(aConjunto) {}

    void Adicionar() {
        fConjunto.Adicionar();
        // Each row starts again at the first cached position.
        fPosicao = 0;
    }

    void Definir(const QString& aCampo, QVariant aValor) {
        // A position seen for the first time is appended; a different name at a known position is
        // looked up again and replaces the cache entry, so changing the order costs lookups but
        // still writes the right fields.
        if (fPosicao == fCampos.size()) {
            fCampos.push_back({aCampo, fConjunto.IndiceCampo(aCampo)});
        } else if (fCampos[fPosicao].Nome != aCampo) {
            fCampos[fPosicao] = {aCampo, fConjunto.IndiceCampo(aCampo)};
        }
        const int indice = fCampos[fPosicao++].Indice;
        if (indice < 0) {
            // The name-based Definir throws the unknown field's message, so the index call below
            // is not reached with -1.
            fConjunto.Definir(aCampo, aValor); // the unknown field's error
        }
        fConjunto.Definir(indice, std::move(aValor));
    }

private:
    struct TCampo {
        QString Nome;
        int Indice = -1;
    };
    TConjuntoDados& fConjunto;
    std::vector<TCampo> fCampos;
    size_t fPosicao = 0;
};

void doDadosProdutos(TConjuntoDados& c, const TNFe& n, const TMotorNFeDANFEClass& aConf) {
    // Details are separated by line breaks when the settings ask for them, else by " - ".
    const QString sep = aConf.QuebraLinhaEmDetalhamentos ? kQuebra : QStringLiteral(" - ");
    const TCasasDecimais& casas = aConf.CasasDecimais;
    // In mask mode quantities and prices use the masks from the settings; otherwise they use the
    // configured numbers of decimals.
    const bool mascara = casas.Formato == TDetFormato::tdetMascara;
    const auto quantidade = [&](double v) {
        return mascara ? doFormatarMascara(v, casas.MaskqCom) : doCasas(v, casas.qCom);
    };
    const auto unitario = [&](double v) {
        return mascara ? doFormatarMascara(v, casas.MaskvUnCom) : doCasas(v, casas.vUnCom);
    };
    const QString marcador = aConf.QuebradeLinha;
    // An empty marker leaves the text untouched; otherwise every marker is replaced, by "\r" in
    // the description and by the separator in the additional information.
    const auto trocarMarcador = [&](QString aTexto, const QString& aPor) {
        return marcador.isEmpty() ? aTexto : aTexto.replace(marcador, aPor);
    };

    c.Limpar();
    // Room for one row per item, so the rows are allocated once.
    c.Reservar(static_cast<int>(n.Det.size()));
    TPreenchimentoLinhas linhas(c);
    for (const TDetCollectionItem& det : n.Det) {
        const TProd& p = det.Prod;
        const TImposto& imp = det.Imposto;
        const TICMS& icms = imp.ICMS;

        const QString ean = p.cEAN.trimmed();
        // The EAN replaces the product code only when the setting is on and the code is neither
        // blank nor exactly "SEM GTIN".
        const bool usaEan =
            aConf.ImprimeCodigoEan && !ean.isEmpty() && ean.compare(QLatin1String("SEM GTIN")) != 0;
        const QString xProd = trocarMarcador(p.xProd, QStringLiteral("\r"));

        QString tributos;
        if (aConf.ExibeTotalTributosItem && imp.vTotTrib.valor > 0) {
            // The percentage base is the product value, or with ptValorNF the product plus
            // freight, other costs, insurance, IPI and ICMS ST: product 100, freight 10 and taxes
            // 22 give 22 over 110, which is 20 percent.
            double base = p.vProd;
            if (aConf.TributosPercentual == TpcnPercentualTributos::ptValorNF) {
                base += p.vFrete + p.vOutro + p.vSeg + imp.IPI.vIPI + icms.vICMSST;
            }
            tributos = sep + QStringLiteral("Val Aprox Tributos: ") + doMoeda(imp.vTotTrib);
            // With a zero base only the amount is printed, without the percentage.
            if (base > 0) {
                tributos +=
                    QStringLiteral(" (") + doMoeda(imp.vTotTrib / base * 100.0) + QStringLiteral("%)");
            }
        }
        QString adicionais;
        const QString infAdProd = det.infAdProd.trimmed();
        // Additional information goes in unless the setting says none; its markers become the
        // separator.
        if (aConf.ExibeInforAdicProduto != TinfAdcProd::infNenhum && !infAdProd.isEmpty()) {
            adicionais = sep + trocarMarcador(infAdProd, sep);
        }
        const QString especificos = aConf.ImprimeDetalhamentoEspecifico
                                        ? doDetalhamentoEspecifico(det, n.infNFe.Versao, sep)
                                        : QString();
        QString pedido;
        if (aConf.ImprimeXPedNItemPed && (!p.xPed.trimmed().isEmpty() || !p.nItemPed.trimmed().isEmpty())) {
            pedido = sep + QStringLiteral("N.Pedido = ") + p.xPed.trimmed() + QStringLiteral("  N.Item = ") +
                     p.nItemPed.trimmed();
        }
        // Printed apart, the item's own additional information stays out of the description.
        const bool separado = aConf.ExibeInforAdicProduto == TinfAdcProd::infSeparadamente;
        // infAdProd always holds taxes, additional information and specific details, while the
        // description leaves the additional information out when it is printed separately; the
        // order numbers go only into the description.
        const QString textoInfAdProd = tributos + adicionais + especificos;
        const QString descricao = xProd + (separado ? tributos + especificos : textoInfAdProd) + pedido;

        QString unidade = p.uCom;
        QString qtde = quantidade(p.qCom);
        QString vUnit = unitario(p.vUnCom);
        // Commercial values stay by default; tributável swaps all three; both stacks the
        // tributável unit under the commercial one when the trimmed units differ, and the numbers
        // only when there is a tributável quantity.
        switch (aConf.ImprimeValor) {
        case TImprimirUnidQtdeValor::iuComercial:
            break;
        case TImprimirUnidQtdeValor::iuTributavel:
            unidade = p.uTrib;
            qtde = quantidade(p.qTrib);
            vUnit = unitario(p.vUnTrib);
            break;
        case TImprimirUnidQtdeValor::iuComercialETributavel:
            if (p.uCom.trimmed() != p.uTrib.trimmed()) {
                unidade = p.uCom + kQuebra + p.uTrib;
                if (p.qTrib.valor > 0) {
                    qtde += kQuebra + quantidade(p.qTrib);
                    vUnit += kQuebra + unitario(p.vUnTrib);
                }
            }
            break;
        }

        double vDesc = p.vDesc;
        // As a percentage, a discount of 5 on price 10 times quantity 5 gives 5 over 50, which is
        // 10; a zero price or quantity gives 0.
        if (aConf.ImprimeDescPorPercentual) {
            const double bruto = p.vUnCom * p.qCom;
            vDesc = p.vUnCom.valor > 0 && p.qCom.valor > 0 && bruto > 0 ? p.vDesc / bruto * 100.0 : 0.0;
        }
        // Desonerated ICMS counts as discount when the setting says so; it feeds ValorLiquido and
        // ValorDescontos.
        const double descontos =
            p.vDesc + (aConf.ExibeICMSDesoneradoComoDesconto ? static_cast<double>(icms.vICMSDeson) : 0.0);
        // ValorLiquido adds these: product 100, discount 5 and freight 10 give 105.
        const double acrescimos = p.vOutro + p.vFrete + p.vSeg;

        // Every row sets the same fields in the same order, which keeps the cached lookups of
        // TPreenchimentoLinhas valid.
        linhas.Adicionar();
        // The first column shows the EAN when chosen above, else the trimmed product code.
        linhas.Definir(QStringLiteral("CProd"), usaEan ? ean : p.cProd.trimmed());
        linhas.Definir(QStringLiteral("cEAN"), p.cEAN);
        linhas.Definir(QStringLiteral("XProd"), xProd);
        linhas.Definir(QStringLiteral("infAdProd"), textoInfAdProd);
        linhas.Definir(QStringLiteral("NCM"), p.NCM);
        linhas.Definir(QStringLiteral("EXTIPI"), p.EXTIPI);
        // The layout keeps a genero field, always filled empty.
        linhas.Definir(QStringLiteral("genero"), QString());
        linhas.Definir(QStringLiteral("CFOP"), p.CFOP);
        linhas.Definir(QStringLiteral("UCom"), p.uCom);
        linhas.Definir(QStringLiteral("QCom"), p.qCom.valor);
        linhas.Definir(QStringLiteral("VUnCom"), p.vUnCom.valor);
        // With the net total on, the product value has the item discount taken off, without the
        // desonerated ICMS.
        linhas.Definir(QStringLiteral("VProd"),
                       doMoeda(aConf.ImprimeTotalLiquido ? p.vProd - p.vDesc : p.vProd.valor));
        linhas.Definir(QStringLiteral("cEANTrib"), p.cEANTrib);
        linhas.Definir(QStringLiteral("UTrib"), p.uTrib);
        linhas.Definir(QStringLiteral("QTrib"), p.qTrib.valor);
        linhas.Definir(QStringLiteral("vUnTrib"), p.vUnTrib.valor);
        linhas.Definir(QStringLiteral("vFrete"), doMoeda(p.vFrete));
        linhas.Definir(QStringLiteral("vOutro"), doMoeda(p.vOutro));
        linhas.Definir(QStringLiteral("vSeg"), doMoeda(p.vSeg));
        linhas.Definir(QStringLiteral("vDesc"), doMoeda(vDesc));
        linhas.Definir(QStringLiteral("ORIGEM"), doOrigParaCodigo(icms.orig));
        linhas.Definir(QStringLiteral("CST"), doCSTItem(icms, n.Emit));
        linhas.Definir(QStringLiteral("vBC"), doMoeda(icms.vBC));
        linhas.Definir(QStringLiteral("pICMS"), doMoeda(icms.pICMS));
        linhas.Definir(QStringLiteral("vICMS"), doMoeda(icms.vICMS));
        linhas.Definir(QStringLiteral("vIPI"), doMoeda(imp.IPI.vIPI));
        linhas.Definir(QStringLiteral("vIPIDevol"), doMoeda(det.vIPIDevol));
        linhas.Definir(QStringLiteral("pIPI"), doMoeda(imp.IPI.pIPI));
        // Zero when per-item tax totals are switched off.
        linhas.Definir(QStringLiteral("VTotTrib"),
                       doMoeda(aConf.ExibeTotalTributosItem ? imp.vTotTrib.valor : 0.0));
        // Each item row carries the note's ID, as the duplicates do.
        linhas.Definir(QStringLiteral("ChaveNFe"), n.infNFe.ID);
        linhas.Definir(QStringLiteral("vISSQN"), doMoeda(imp.ISSQN.vISSQN));
        linhas.Definir(QStringLiteral("vBcISSQN"), doMoeda(imp.ISSQN.vBC));
        linhas.Definir(QStringLiteral("vBcST"), doMoeda(icms.vBCST));
        linhas.Definir(QStringLiteral("pMVAST"), doMoeda(icms.pMVAST));
        linhas.Definir(QStringLiteral("pICMSST"), doMoeda(icms.pICMSST));
        linhas.Definir(QStringLiteral("vICMSST"), doMoeda(icms.vICMSST));
        linhas.Definir(QStringLiteral("DescricaoProduto"), descricao);
        linhas.Definir(QStringLiteral("Unidade"), unidade);
        linhas.Definir(QStringLiteral("Quantidade"), qtde);
        linhas.Definir(QStringLiteral("ValorUnitario"), vUnit);
        linhas.Definir(QStringLiteral("ValorLiquido"), doMoeda(p.vProd - descontos + acrescimos));
        linhas.Definir(QStringLiteral("ValorAcrescimos"), doMoeda(acrescimos));
        linhas.Definir(QStringLiteral("ValorDescontos"), doMoeda(descontos));
        linhas.Definir(QStringLiteral("xPed"), p.xPed);
        linhas.Definir(QStringLiteral("nItemPed"), p.nItemPed);
    }
}

// ---------------------------------------------------------------- totals, billing, payment
double doTotalPago(const TNFe& n) {
    double total = 0;
    // The sum of all payments; change is not subtracted here.
    for (const TpagCollectionItem& p : n.pag) {
        total += p.vPag;
    }
    return total;
}

void doCalculoImposto(TConjuntoDados& c, const TNFe& n, const TMotorNFeDANFEClass& aConf) {
    const TICMSTot& t = n.Total.ICMSTot;
    // The tax percentage is taken over the note total with ptValorNF, else over the products
    // total; a zero base gives 0 rather than a division.
    const double base =
        aConf.TributosPercentual == TpcnPercentualTributos::ptValorNF ? t.vNF.valor : t.vProd.valor;
    const QString fonte = aConf.FonteTributos.trimmed();
    c.Limpar();
    c.Adicionar();
    c.Definir(QStringLiteral("VBC"), t.vBC.valor);
    c.Definir(QStringLiteral("VICMS"), t.vICMS.valor);
    c.Definir(QStringLiteral("VBCST"), t.vBCST.valor);
    c.Definir(QStringLiteral("VST"), t.vST.valor);
    c.Definir(QStringLiteral("VProd"), t.vProd.valor);
    c.Definir(QStringLiteral("VFrete"), t.vFrete.valor);
    c.Definir(QStringLiteral("VSeg"), t.vSeg.valor);
    c.Definir(QStringLiteral("VDesc"), t.vDesc.valor);
    c.Definir(QStringLiteral("vICMSDeson"), t.vICMSDeson.valor);
    c.Definir(QStringLiteral("VII"), t.vII.valor);
    c.Definir(QStringLiteral("VIPI"), t.vIPI.valor);
    c.Definir(QStringLiteral("VPIS"), t.vPIS.valor);
    c.Definir(QStringLiteral("VCOFINS"), t.vCOFINS.valor);
    c.Definir(QStringLiteral("VOutro"), t.vOutro.valor);
    c.Definir(QStringLiteral("VTotTrib"), t.vTotTrib.valor);
    c.Definir(QStringLiteral("VTribPerc"), base > 0 ? t.vTotTrib / base * 100.0 : 0.0);
    // The source prints as "(Fonte: ...)" only when the settings give one.
    c.Definir(QStringLiteral("VTribFonte"),
              fonte.isEmpty() ? QString() : QStringLiteral("(Fonte: %1)").arg(fonte));
    c.Definir(QStringLiteral("vTotPago"), doTotalPago(n));
    c.Definir(QStringLiteral("vTroco"), n.pag.vTroco.valor);
    // The amount to pay is the note total less the change.
    c.Definir(QStringLiteral("ValorApagar"), t.vNF - n.pag.vTroco);
    c.Definir(QStringLiteral("VFCP"), t.vFCP.valor);
    c.Definir(QStringLiteral("VFCPST"), t.vFCPST.valor);
    c.Definir(QStringLiteral("VFCPSTRet"), t.vFCPSTRet.valor);
    c.Definir(QStringLiteral("VIPIDevol"), t.vIPIDevol.valor);
    c.Definir(QStringLiteral("VNF"), t.vNF.valor);
    c.Definir(QStringLiteral("VICMSUFDest"), t.vICMSUFDest.valor);
    c.Definir(QStringLiteral("VFCPUFDest"), t.vFCPUFDest.valor);
    c.Definir(QStringLiteral("VICMSUFRemet"), t.vICMSUFRemet.valor);
}

void doDuplicatas(TConjuntoDados& c, const TNFe& n) {
    c.Limpar();
    // One row per duplicate; a note without duplicates leaves the dataset empty.
    for (const TDupCollectionItem& d : n.Cobr.Dup) {
        c.Adicionar();
        c.Definir(QStringLiteral("NDup"), d.nDup);
        c.Definir(QStringLiteral("DVenc"), doTextoData(d.dVenc));
        c.Definir(QStringLiteral("VDup"), d.vDup.valor);
        c.Definir(QStringLiteral("ChaveNFe"), n.infNFe.ID);
    }
}

// The billing block: the invoice's own data when it has them, else how it is
// paid (in cash, in instalments, other). iForma: 0 cash, 1 instalments, 2 other,
// 3 invoice data.
void doFatura(TConjuntoDados& c, const TNFe& n) {
    const TFat& f = n.Cobr.Fat;
    int forma = 0;
    // Any invoice number or a positive original or net value selects the invoice data, form 3.
    if (!f.nFat.trimmed().isEmpty() || f.vOrig.valor > 0 || f.vLiq.valor > 0) {
        forma = 3;
    } else {
        TpcnIndicadorPagamento indicador = doIndicadorPagamento(n);
        if (indicador == TpcnIndicadorPagamento::ipNenhum) {
            // "Sem pagamento" needs at least one payment and every one coded "90"; a note with no
            // payments does not count.
            const bool semPagamento =
                !n.pag.empty() && std::all_of(n.pag.begin(), n.pag.end(), [](const TpagCollectionItem& p) {
                    return p.tPag == QLatin1String("90");
                });
            // Without an indicator, duplicates mean instalments, all-"90" payments mean other, and
            // anything else means cash; duplicates are checked first.
            indicador = !n.Cobr.Dup.empty() ? TpcnIndicadorPagamento::ipPrazo
                        : semPagamento      ? TpcnIndicadorPagamento::ipOutras
                                            : TpcnIndicadorPagamento::ipVista;
        }
        forma = indicador == TpcnIndicadorPagamento::ipPrazo    ? 1
                : indicador == TpcnIndicadorPagamento::ipOutras ? 2
                                                                : 0;
    }
    // Indexed by forma, so the order must stay cash, instalments, other, invoice data.
    static const char* const kTextos[] = {"PAGAMENTO À VISTA", "PAGAMENTO A PRAZO", "OUTROS",
                                          "DADOS DA FATURA"};
    c.Limpar();
    c.Adicionar();
    c.Definir(QStringLiteral("iForma"), forma);
    c.Definir(QStringLiteral("Pagamento"), QString::fromUtf8(kTextos[forma]));
    c.Definir(QStringLiteral("nFat"), f.nFat);
    c.Definir(QStringLiteral("vOrig"), f.vOrig.valor);
    c.Definir(QStringLiteral("vDesc"), f.vDesc.valor);
    c.Definir(QStringLiteral("vLiq"), f.vLiq.valor);
}

void doPagamento(TConjuntoDados& c, const TNFe& n) {
    c.Limpar();
    // One row per payment, with its change field at 0.
    for (const TpagCollectionItem& p : n.pag) {
        c.Adicionar();
        c.Definir(QStringLiteral("tPag"), doDescricaoPagamento(p));
        c.Definir(QStringLiteral("vPag"), p.vPag.valor);
        c.Definir(QStringLiteral("vTroco"), 0.0);
        c.Definir(QStringLiteral("CNPJ"), p.CNPJ.trimmed().isEmpty() ? QString() : doFormatarCNPJCPF(p.CNPJ));
        c.Definir(QStringLiteral("tBand"), p.tBand);
        c.Definir(QStringLiteral("cAut"), p.cAut);
    }
    // Positive change adds a final "Troco R$" row whose vPag and vTroco both hold the change.
    if (n.pag.vTroco.valor > 0) {
        c.Adicionar();
        c.Definir(QStringLiteral("tPag"), QStringLiteral("Troco R$"));
        c.Definir(QStringLiteral("vPag"), n.pag.vTroco.valor);
        c.Definir(QStringLiteral("vTroco"), n.pag.vTroco.valor);
        c.Definir(QStringLiteral("CNPJ"), QString());
        c.Definir(QStringLiteral("tBand"), QString());
        c.Definir(QStringLiteral("cAut"), QString());
    }
}

// The payments as lines of the additional information.
QString doPagamentosTexto(const TNFe& n) {
    QStringList linhas;
    for (const TpagCollectionItem& p : n.pag) {
        // One "Pagamento:" line per payment, then a change line when there is change.
        linhas.append(QStringLiteral("Pagamento: %1 R$ %2").arg(doDescricaoPagamento(p), doMoeda(p.vPag)));
    }
    if (n.pag.vTroco.valor > 0) {
        linhas.append(QStringLiteral("Troco R$ ") + doMoeda(n.pag.vTroco));
    }
    return linhas.join(kQuebra);
}

// ---------------------------------------------------------------- transport and places
void doTransporte(TDadosRelatorio& aDados, const TNFe& n) {
    // Fills three datasets, hence the whole TDadosRelatorio: carrier and vehicle always get one
    // row, even when empty, and volumes one row per volume.
    const TTransp& t = n.Transp;
    TConjuntoDados& transp = aDados.Conjunto(QStringLiteral("Transportador"));
    transp.Limpar();
    transp.Adicionar();
    transp.Definir(QStringLiteral("ModFrete"), doDescricaoModFrete(t.modFrete));
    // A blank carrier document stays empty instead of going through the formatter.
    transp.Definir(QStringLiteral("CNPJCPF"), t.Transporta.CNPJCPF.trimmed().isEmpty()
                                                  ? QString()
                                                  : doFormatarCNPJCPF(t.Transporta.CNPJCPF));
    transp.Definir(QStringLiteral("XNome"), t.Transporta.xNome);
    transp.Definir(QStringLiteral("IE"), t.Transporta.IE);
    transp.Definir(QStringLiteral("XEnder"), t.Transporta.xEnder);
    transp.Definir(QStringLiteral("XMun"), t.Transporta.xMun);
    transp.Definir(QStringLiteral("UF"), t.Transporta.UF);

    TConjuntoDados& veiculo = aDados.Conjunto(QStringLiteral("Veiculo"));
    veiculo.Limpar();
    veiculo.Adicionar();
    veiculo.Definir(QStringLiteral("PLACA"), t.veicTransp.placa);
    veiculo.Definir(QStringLiteral("UF"), t.veicTransp.UF);
    veiculo.Definir(QStringLiteral("RNTC"), t.veicTransp.RNTC);

    TConjuntoDados& volumes = aDados.Conjunto(QStringLiteral("Volumes"));
    volumes.Limpar();
    for (const TVolCollectionItem& v : t.Vol) {
        volumes.Adicionar();
        // The volume count is converted to double for the Flutuante field QVol.
        volumes.Definir(QStringLiteral("QVol"), static_cast<double>(v.qVol));
        volumes.Definir(QStringLiteral("Esp"), v.esp);
        volumes.Definir(QStringLiteral("Marca"), v.marca);
        volumes.Definir(QStringLiteral("NVol"), v.nVol);
        volumes.Definir(QStringLiteral("PesoL"), v.pesoL.valor);
        volumes.Definir(QStringLiteral("PesoB"), v.pesoB.valor);
    }
}

void doISSQN(TConjuntoDados& c, const TNFe& n) {
    const TISSQNtot& t = n.Total.ISSQNtot;
    c.Limpar();
    c.Adicionar();
    c.Definir(QStringLiteral("vSERV"), t.vServ.valor);
    c.Definir(QStringLiteral("vBC"), t.vBC.valor);
    c.Definir(QStringLiteral("vISS"), t.vISS.valor);
    c.Definir(QStringLiteral("vDescIncond"), t.vDescIncond.valor);
    c.Definir(QStringLiteral("vISSRet"), t.vISSRet.valor);
}

// A pick-up or delivery place: one row when the document has it.
void doLocal(TConjuntoDados& c, const TEntrega& e) {
    // Cleared first, so a previous note's place never stays on this one; no street means no row.
    c.Limpar();
    if (e.xLgr.trimmed().isEmpty()) {
        return;
    }
    c.Adicionar();
    c.Definir(QStringLiteral("CNPJ"), doFormatarCNPJCPF(e.CNPJCPF));
    c.Definir(QStringLiteral("XLgr"), e.xLgr);
    c.Definir(QStringLiteral("Nro"), e.nro);
    c.Definir(QStringLiteral("XCpl"), e.xCpl);
    c.Definir(QStringLiteral("XBairro"), e.xBairro);
    c.Definir(QStringLiteral("CMun"), e.cMun > 0 ? QString::number(e.cMun) : QString());
    c.Definir(QStringLiteral("XMun"), e.xMun);
    c.Definir(QStringLiteral("UF"), e.UF);
    c.Definir(QStringLiteral("XNome"), e.xNome);
    c.Definir(QStringLiteral("CEP"), doFormatarCEP(e.CEP));
    c.Definir(QStringLiteral("CPais"), e.cPais > 0 ? QString::number(e.cPais) : QString());
    c.Definir(QStringLiteral("XPais"), e.xPais);
    c.Definir(QStringLiteral("Fone"), doFormatarFone(e.fone));
    c.Definir(QStringLiteral("IE"), e.IE);
}

// ---------------------------------------------------------------- additional information
QString doTextoContingencia(const TNFe& n, bool aProtocolada) {
    const TIde& i = n.Ide;
    // SVC-AN and SVC-RS give one bold line with the entry time and the justification, escaped
    // because OBS is rich text.
    if (i.tpEmis == TMotorTipoEmissao::teSVCAN || i.tpEmis == TMotorTipoEmissao::teSVCRS) {
        const QString nome =
            i.tpEmis == TMotorTipoEmissao::teSVCAN ? QStringLiteral("SVC-AN") : QStringLiteral("SVC-RS");
        return QStringLiteral("<b>CONTINGÊNCIA %1 Entrada em contingência em: %2 com justificativa: %3.</b>")
            .arg(nome, doTextoDataHora(i.dhCont), i.xJust.trimmed().toHtmlEscaped());
    }
    // Other contingency types get the bold notice, plus the pending line when no protocol exists.
    QString texto = QStringLiteral("<b>EMITIDA EM CONTINGÊNCIA</b>");
    if (!aProtocolada) {
        texto += kQuebra + QStringLiteral("Pendente de Autorização");
    }
    return texto;
}

void doInformacoesAdicionais(TConjuntoDados& c, const TNFe& n, const TMotorNFeDANFEClass& aConf) {
    // OBS is rich text (the contingency notice is bold): the document's own texts
    // are escaped so that a "<" or "&" in them prints as written.
    const QString marcador = aConf.QuebradeLinha;
    const auto texto = [&](QString aValor) {
        // Trimmed and escaped first, then each marker becomes a line break.
        aValor = aValor.trimmed().toHtmlEscaped();
        return marcador.isEmpty() ? aValor : aValor.replace(marcador, kQuebra);
    };
    // Fiscal information comes first, then the complement; empty ones are dropped by doJuntar
    // below.
    QStringList partes = {texto(n.InfAdic.infAdFisco), texto(n.InfAdic.infCpl)};
    if (IsContingencia(n)) {
        partes.append(doTextoContingencia(n, doProtocolo(n, aConf).Existe()));
    }
    // Payments go into OBS only when the settings place them among the additional information,
    // escaped like the other texts.
    if (aConf.ExibeCampoDePagamento == TpcnInformacoesDePagamento::eipAdicionais) {
        partes.append(doPagamentosTexto(n).toHtmlEscaped());
    }
    const QString obs = doJuntar(partes, kQuebra);
    c.Limpar();
    c.Adicionar();
    c.Definir(QStringLiteral("OBS"), obs);
    // One more line than there are line breaks: "A\r\nB" counts 2 and an empty OBS counts 0;
    // breaks inside the contingency or payment texts count too.
    c.Definir(QStringLiteral("LinhasOBS"), obs.isEmpty() ? 0 : static_cast<int>(obs.count(kQuebra)) + 1);
    c.Definir(QStringLiteral("MensagemSEFAZ"), n.procNFe.xMsg);
}

// ---------------------------------------------------------------- parameters
QByteArray doLerLogotipo(const QString& aArquivo) {
    // A blank path means no logo and no error; a missing or unreadable file throws.
    if (aArquivo.trimmed().isEmpty()) {
        return {};
    }
    if (!QFileInfo(aArquivo).isFile()) {
        throw EKardoException(
            QStringLiteral("Erro [DANFE]: arquivo do logotipo \"%1\" não encontrado.").arg(aArquivo));
    }
    QFile arquivo(aArquivo);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw EKardoException(
            QStringLiteral("Erro [DANFE]: arquivo do logotipo \"%1\" não pôde ser lido.").arg(aArquivo));
    }
    return arquivo.readAll();
}

// The watermark: every state that applies, one per line.
QString doMensagem0(const TNFe& n, const TMotorNFeDANFEClass& aConf, const TProtocolo& aProtocolo) {
    // Lines in a fixed order: homologação, cancelled, denied, no authorisation, then the mark from
    // the settings.
    QStringList linhas;
    if (n.Ide.tpAmb == TMotorTipoAmbiente::taHomologacao) {
        linhas.append(QStringLiteral("SEM VALOR FISCAL"));
    }
    if (IsCancelada(n, aConf)) {
        linhas.append(QStringLiteral("NFE CANCELADA"));
    }
    if (IsDenegada(n)) {
        linhas.append(QStringLiteral("NFe DENEGADA pelo Fisco"));
    }
    if (!aProtocolo.Existe()) {
        linhas.append(QStringLiteral("Sem Autorização de Uso da SEFAZ"));
    }
    const QString marca = aConf.MarcaDaguaMSG.trimmed();
    // The settings' mark is added only when no line already matches it exactly.
    if (!marca.isEmpty() && !linhas.contains(marca)) {
        linhas.append(marca);
    }
    return linhas.join(kQuebra);
}

void doParametros(TConjuntoDados& c, const TNFe& n, const TMotorNFeDANFEClass& aConf,
                  const QByteArray& aLogo) {
    const TProtocolo protocolo = doProtocolo(n, aConf);
    const TMotorTipoEmissao tpEmis = n.Ide.tpEmis;
    // Two emission types use security paper; without a protocol they print the contingency data.
    const bool formularioSeguranca =
        tpEmis == TMotorTipoEmissao::teContingencia || tpEmis == TMotorTipoEmissao::teFSDA;

    QString descricao = QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO");
    // With a protocol the number and date are joined by a space, an empty date dropped; without
    // one the value says there is no authorisation.
    QString valor = protocolo.Existe() ? doJuntar({protocolo.nProt, protocolo.Data}, QStringLiteral(" "))
                                       : QStringLiteral("NFe sem Autorização de Uso da SEFAZ");
    QString idContingencia;
    // Cancelled and denied change only the label and keep the protocol value; DPEC without a
    // protocol changes only the label; security paper without a protocol also replaces the value
    // with the contingency data in groups of four.
    if (IsCancelada(n, aConf)) {
        descricao = QStringLiteral("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO");
    } else if (IsDenegada(n)) {
        descricao = QStringLiteral("PROTOCOLO DE DENEGAÇÃO DE USO");
    } else if (!protocolo.Existe() && tpEmis == TMotorTipoEmissao::teDPEC) {
        descricao = QStringLiteral("NÚMERO DE REGISTRO DPEC");
    } else if (!protocolo.Existe() && formularioSeguranca) {
        descricao = QStringLiteral("DADOS DA NF-E");
        idContingencia = doDadosContingencia(n);
        valor = doChaveEmGrupos(idContingencia);
    }

    QString resumo;
    // The receipt stub summary shows issue date, recipient and total only when the setting is on.
    if (aConf.ExibeResumoCanhoto) {
        resumo =
            QStringLiteral("Emissão: %1  Dest/Reme: %2  Valor Total: %3")
                .arg(doTextoData(n.Ide.dEmi.date()), n.Dest.xNome.trimmed(), doMoeda(n.Total.ICMSTot.vNF));
    }
    const TCasasDecimais& casas = aConf.CasasDecimais;
    // In mask mode the rate mask comes from the settings, else from the rate's decimals the way
    // doCasas builds it.
    const QString mascaraAliquota =
        casas.Formato == TDetFormato::tdetMascara
            ? casas.MaskAliquota
            : (casas.Aliquota > 0 ? QStringLiteral(",0.") + QString(casas.Aliquota, QLatin1Char('0'))
                                  : QStringLiteral(",0"));

    c.Limpar();
    c.Adicionar();
    // Fixed values the template reads in this layout: position, flags and line counts stay the
    // same for every note.
    c.Definir(QStringLiteral("poscanhoto"), QStringLiteral("0"));
    c.Definir(QStringLiteral("ResumoCanhoto"), resumo);
    c.Definir(QStringLiteral("Mensagem0"), doMensagem0(n, aConf, protocolo));
    // Imagem holds the logo's path as configured, while LogoCarregado holds its bytes, null when
    // there is no logo.
    c.Definir(QStringLiteral("Imagem"), aConf.Logo);
    c.Definir(QStringLiteral("Sistema"), aConf.Sistema);
    c.Definir(QStringLiteral("Usuario"), aConf.Usuario);
    c.Definir(QStringLiteral("Site"), aConf.Site);
    c.Definir(QStringLiteral("Email"), aConf.Email);
    c.Definir(QStringLiteral("Desconto"),
              aConf.ImprimeDescPorPercentual ? QStringLiteral("DESC. %") : QStringLiteral("V.DESC."));
    c.Definir(QStringLiteral("TotalLiquido"),
              aConf.ImprimeTotalLiquido ? QStringLiteral("V.TOTAL LÍQUIDO") : QStringLiteral("V.TOTAL"));
    c.Definir(QStringLiteral("ChaveAcesso_Descricao"), QStringLiteral("CHAVE DE ACESSO"));
    c.Definir(QStringLiteral("Contingencia_ID"), idContingencia);
    c.Definir(QStringLiteral("Contingencia_Descricao"), descricao);
    c.Definir(QStringLiteral("Contingencia_Valor"), valor);
    c.Definir(QStringLiteral("LinhasPorPagina"), 0);
    c.Definir(QStringLiteral("LogoExpandido"), QStringLiteral("0"));
    c.Definir(QStringLiteral("DESCR_CST"), doDescricaoCST(n.Emit));
    c.Definir(QStringLiteral("ConsultaAutenticidade"),
              QStringLiteral(
                  "Consulta de autenticidade no portal nacional da NF-e %1 ou no site da Sefaz Autorizadora")
                  .arg(kPortalNacionalNFe));
    c.Definir(QStringLiteral("sDisplayFormat"), mascaraAliquota);
    c.Definir(QStringLiteral("iFormato"), static_cast<int>(casas.Formato));
    c.Definir(QStringLiteral("Casas_qCom"), casas.qCom);
    c.Definir(QStringLiteral("Casas_vUnCom"), casas.vUnCom);
    c.Definir(QStringLiteral("Mask_qCom"), casas.MaskqCom);
    c.Definir(QStringLiteral("Mask_vUnCom"), casas.MaskvUnCom);
    c.Definir(QStringLiteral("LogoCarregado"), aLogo.isEmpty() ? QVariant() : QVariant(aLogo));
    c.Definir(QStringLiteral("QrCodeCarregado"), QVariant());
    c.Definir(QStringLiteral("QrCodeLateral"), QStringLiteral("0"));
    c.Definir(QStringLiteral("ImprimeEm1Linha"), QStringLiteral("0"));
    c.Definir(QStringLiteral("ImprimeEmDuasLinhas"), QStringLiteral("0"));
    // The copy label applies only to model 65, where the setting picks consumer or establishment.
    c.Definir(QStringLiteral("DescricaoViaEstabelec"), n.Ide.modelo != 65 ? QString()
                                                       : aConf.ViaConsumidor
                                                           ? QStringLiteral("Via Consumidor")
                                                           : QStringLiteral("Via Estabelecimento"));
    c.Definir(QStringLiteral("QtdeItens"), static_cast<int>(n.Det.size()));
    c.Definir(QStringLiteral("ExpandirDadosAdicionaisAuto"), QStringLiteral("0"));
    c.Definir(QStringLiteral("ImprimeDescAcrescItem"), 1);
    c.Definir(QStringLiteral("nProt"), protocolo.nProt);
    // Null when the protocol's date could not be parsed.
    c.Definir(QStringLiteral("dhRecbto"), doValorDataHora(protocolo.dhRecbto));
    c.Definir(QStringLiteral("poscanhotolayout"), QStringLiteral("0"));
    c.Definir(QStringLiteral("ExibeICMSDesoneradoComoDesconto"), aConf.ExibeICMSDesoneradoComoDesconto);
}

// What the template shows or hides by the document; all off without one.
void doDefinirVariaveisNFe(TDadosRelatorio& aDados, const TNFe* n, const TMotorNFeDANFEClass& aConf) {
    // With no note every flag is false and QrCode is empty, so a document printed before leaves
    // nothing behind.
    aDados.DefinirVariavel(QStringLiteral("Contingencia"), n != nullptr && IsContingencia(*n));
    aDados.DefinirVariavel(QStringLiteral("ExibeQuadroPagamento"),
                           n != nullptr &&
                               aConf.ExibeCampoDePagamento == TpcnInformacoesDePagamento::eipQuadro);
    aDados.DefinirVariavel(QStringLiteral("ExibeInforAdicProdutoSeparadamente"),
                           n != nullptr && aConf.ExibeInforAdicProduto == TinfAdcProd::infSeparadamente);
    aDados.DefinirVariavel(QStringLiteral("Cancelada"), n != nullptr && IsCancelada(*n, aConf));
    aDados.DefinirVariavel(QStringLiteral("Homologacao"),
                           n != nullptr && n->Ide.tpAmb == TMotorTipoAmbiente::taHomologacao);
    // The QR code text goes out only for model 65.
    aDados.DefinirVariavel(QStringLiteral("QrCode"),
                           n != nullptr && n->Ide.modelo == 65 ? n->infNFeSupl.qrCode : QString());
}

} // namespace

// Declares every dataset with its fields; it must run before any filler. Calling it again replaces
// each dataset by an empty one of the same name.
void doCriarConjuntosDANFE(TDadosRelatorio& aDados) {
    aDados.Adicionar(QStringLiteral("Identificacao"), {S("Id", 44),
                                                       F("Versao"),
                                                       S("Chave", 60),
                                                       S("cUF", 2),
                                                       S("cNF", 9),
                                                       S("NatOp", 60),
                                                       S("IndPag", 1),
                                                       S("Mod_", 2),
                                                       S("Serie", 3),
                                                       S("NNF", 11),
                                                       S("DEmi", 19),
                                                       S("DSaiEnt", 10),
                                                       S("TpNF", 1),
                                                       S("CMunFG", 7),
                                                       S("TpImp", 1),
                                                       S("TpEmis", 1),
                                                       S("CDV", 1),
                                                       S("TpAmb", 1),
                                                       S("FinNFe", 1),
                                                       S("ProcEmi", 1),
                                                       S("VerProc", 6),
                                                       S("HoraSaida", 10),
                                                       S("MensagemFiscal", 200),
                                                       S("URL", 1000),
                                                       S("xPed", 20)});
    aDados.Adicionar(QStringLiteral("Emitente"),
                     {S("CNPJ", 18),  S("XNome", 60), S("XFant", 60),     S("XLgr", 60),
                      S("Nro", 60),   S("XCpl", 60),  S("XBairro", 60),   S("CMun", 7),
                      S("XMun", 60),  S("UF", 2),     S("CEP", 9),        S("CPais", 4),
                      S("XPais", 60), S("Fone", 17),  S("IE", 15),        S("IM", 15),
                      S("IEST", 15),  S("CRT", 1),    S("DESCR_CST", 30), S("DADOS_ENDERECO", 1000)});
    aDados.Adicionar(QStringLiteral("Destinatario"),
                     {S("CNPJCPF", 20), S("XNome", 60), S("XLgr", 60), S("Nro", 60), S("XCpl", 60),
                      S("XBairro", 60), S("CMun", 7), S("XMun", 60), S("UF", 2), S("CEP", 9), S("CPais", 4),
                      S("XPais", 60), S("Fone", 17), S("IE", 18), S("Consumidor", 400)});
    // Quantities and unit values are numbers, while money fields are text already formatted by the
    // filler.
    aDados.Adicionar(QStringLiteral("DadosProdutos"), {S("CProd", 60),
                                                       S("cEAN", 60),
                                                       S("XProd", 120),
                                                       S("infAdProd", 1000),
                                                       S("NCM", 9),
                                                       S("EXTIPI", 8),
                                                       S("genero", 8),
                                                       S("CFOP", 4),
                                                       S("UCom", 6),
                                                       F("QCom"),
                                                       F("VUnCom"),
                                                       S("VProd", 18),
                                                       S("cEANTrib", 60),
                                                       S("UTrib", 6),
                                                       F("QTrib"),
                                                       F("vUnTrib"),
                                                       S("vFrete", 18),
                                                       S("vOutro", 18),
                                                       S("vSeg", 18),
                                                       S("vDesc", 18),
                                                       S("ORIGEM", 1),
                                                       S("CST", 3),
                                                       S("vBC", 18),
                                                       S("pICMS", 18),
                                                       S("vICMS", 18),
                                                       S("vIPI", 18),
                                                       S("vIPIDevol", 18),
                                                       S("pIPI", 18),
                                                       S("VTotTrib", 18),
                                                       S("ChaveNFe", 50),
                                                       S("vISSQN", 18),
                                                       S("vBcISSQN", 18),
                                                       S("vBcST", 18),
                                                       S("pMVAST", 18),
                                                       S("pICMSST", 18),
                                                       S("vICMSST", 18),
                                                       S("DescricaoProduto", 10000),
                                                       S("Unidade", 14),
                                                       S("Quantidade", 50),
                                                       S("ValorUnitario", 50),
                                                       S("ValorLiquido", 18),
                                                       S("ValorAcrescimos", 18),
                                                       S("ValorDescontos", 18),
                                                       S("xPed", 15),
                                                       S("nItemPed", 6)});
    // Settings and computed texts for the page, in one row; the logo bytes and QR code are binary
    // fields.
    aDados.Adicionar(QStringLiteral("Parametros"), {S("poscanhoto", 1),
                                                    S("ResumoCanhoto", 200),
                                                    S("Mensagem0", 60),
                                                    S("Imagem", 256),
                                                    S("Sistema", 300),
                                                    S("Usuario", 60),
                                                    S("Site", 60),
                                                    S("Email", 60),
                                                    S("Desconto", 60),
                                                    S("TotalLiquido", 60),
                                                    S("ChaveAcesso_Descricao", 90),
                                                    S("Contingencia_ID", 36),
                                                    S("Contingencia_Descricao", 60),
                                                    S("Contingencia_Valor", 60),
                                                    I("LinhasPorPagina"),
                                                    S("LogoExpandido", 1),
                                                    S("DESCR_CST", 30),
                                                    S("ConsultaAutenticidade", 300),
                                                    S("sDisplayFormat", 25),
                                                    I("iFormato"),
                                                    I("Casas_qCom"),
                                                    I("Casas_vUnCom"),
                                                    S("Mask_qCom", 30),
                                                    S("Mask_vUnCom", 30),
                                                    BLOB("LogoCarregado"),
                                                    BLOB("QrCodeCarregado"),
                                                    S("QrCodeLateral", 1),
                                                    S("ImprimeEm1Linha", 1),
                                                    S("ImprimeEmDuasLinhas", 1),
                                                    S("DescricaoViaEstabelec", 30),
                                                    I("QtdeItens"),
                                                    S("ExpandirDadosAdicionaisAuto", 1),
                                                    I("ImprimeDescAcrescItem"),
                                                    S("nProt", 30),
                                                    DT("dhRecbto"),
                                                    S("poscanhotolayout", 1),
                                                    B("ExibeICMSDesoneradoComoDesconto")});
    aDados.Adicionar(QStringLiteral("Duplicatas"),
                     {S("NDup", 60), S("DVenc", 10), F("VDup"), S("ChaveNFe", 50)});
    // All amounts here are numbers, formatted by the template; only the tax source is text.
    aDados.Adicionar(QStringLiteral("CalculoImposto"),
                     {F("VBC"), F("VICMS"), F("VBCST"), F("VST"), F("VProd"), F("VFrete"), F("VSeg"),
                      F("VDesc"), F("vICMSDeson"), F("VII"), F("VIPI"), F("VPIS"), F("VCOFINS"), F("VOutro"),
                      F("VTotTrib"), F("VTribPerc"), S("VTribFonte", 100), F("vTotPago"), F("vTroco"),
                      F("ValorApagar"), F("VFCP"), F("VFCPST"), F("VFCPSTRet"), F("VIPIDevol"),
                      // The note's own total and the interstate
                      // sale's shares, which the box shows too.
                      F("VNF"), F("VICMSUFDest"), F("VFCPUFDest"), F("VICMSUFRemet")});
    aDados.Adicionar(QStringLiteral("Transportador"),
                     {S("ModFrete", 20), S("CNPJCPF", 18), S("XNome", 60), S("IE", 15), S("XEnder", 60),
                      S("XMun", 60), S("UF", 2)});
    aDados.Adicionar(QStringLiteral("Veiculo"), {S("PLACA", 8), S("UF", 2), S("RNTC", 20)});
    aDados.Adicionar(QStringLiteral("Volumes"),
                     {F("QVol"), S("Esp", 60), S("Marca", 60), S("NVol", 60), F("PesoL"), F("PesoB")});
    aDados.Adicionar(QStringLiteral("ISSQN"),
                     {F("vSERV"), F("vBC"), F("vISS"), F("vDescIncond"), F("vISSRet")});
    aDados.Adicionar(QStringLiteral("Fatura"),
                     {I("iForma"), S("Pagamento", 20), S("nFat", 60), F("vOrig"), F("vDesc"), F("vLiq")});
    aDados.Adicionar(QStringLiteral("LocalRetirada"), doCamposLocal());
    aDados.Adicionar(QStringLiteral("LocalEntrega"), doCamposLocal());
    aDados.Adicionar(QStringLiteral("InformacoesAdicionais"),
                     {S("OBS", 6900), I("LinhasOBS"), S("MensagemSEFAZ", 200)});
    aDados.Adicionar(QStringLiteral("Pagamento"),
                     {S("tPag", 50), F("vPag"), F("vTroco"), S("CNPJ", 50), S("tBand", 50), S("cAut", 20)});
    // The long texts are binary fields, though the event filler writes plain text into them.
    aDados.Adicionar(QStringLiteral("Eventos"), {S("DescricaoTipoEvento", 150),
                                                 S("Modelo", 2),
                                                 S("Serie", 3),
                                                 S("Numero", 9),
                                                 S("MesAno", 5),
                                                 S("Barras", 44),
                                                 S("ChaveAcesso", 60),
                                                 I("cOrgao"),
                                                 S("tpAmb", 100),
                                                 DT("dhEvento"),
                                                 S("TipoEvento", 6),
                                                 S("DescEvento", 100),
                                                 I("nSeqEvento"),
                                                 S("versaoEvento", 10),
                                                 I("cStat"),
                                                 S("xMotivo", 100),
                                                 S("nProt", 20),
                                                 DT("dhRegEvento"),
                                                 BLOB("xJust"),
                                                 BLOB("xCondUso"),
                                                 BLOB("xCorrecao")});
    // Numbers stay integers here, while the environment and the state code are filled as text.
    aDados.Adicionar(QStringLiteral("Inutilizacao"),
                     {S("ID", 44), S("CNPJ", 20), S("nProt", 20), I("Modelo"), I("Serie"), I("Ano"),
                      I("nNFIni"), I("nNFFin"), S("xJust", 50), S("versao", 20), S("TpAmb", 32),
                      S("verAplic", 20), I("cStat"), S("xMotivo", 50), S("cUF", 2), DT("dhRecbto")});
}

// Fills every NF-e dataset for one note in turn, then the show/hide variables.
void doPreencherDadosNFe(TDadosRelatorio& aDados, const NotaFiscal& aNota, const TMotorNFeDANFEClass& aConf) {
    // A document without items has no DANFE; checked before anything is filled.
    if (aNota.NFe.Det.empty()) {
        throw EKardoException(QStringLiteral("Erro [DANFE]: a NF-e %1 não tem itens; o DANFE não foi gerado.")
                                  .arg(aNota.NFe.Ide.nNF));
    }
    // The logo first: a file that cannot be read leaves the datasets as they were.
    const QByteArray logo = doLerLogotipo(aConf.Logo);
    // Each helper below clears its own dataset before filling it; a throw partway leaves the
    // earlier datasets with this note and the later ones with the note before.
    const TNFe& n = aNota.NFe;
    doIdentificacao(aDados.Conjunto(QStringLiteral("Identificacao")), aNota, aConf);
    doEmitente(aDados.Conjunto(QStringLiteral("Emitente")), n.Emit);
    doDestinatario(aDados.Conjunto(QStringLiteral("Destinatario")), n);
    doDadosProdutos(aDados.Conjunto(QStringLiteral("DadosProdutos")), n, aConf);
    doCalculoImposto(aDados.Conjunto(QStringLiteral("CalculoImposto")), n, aConf);
    doDuplicatas(aDados.Conjunto(QStringLiteral("Duplicatas")), n);
    doFatura(aDados.Conjunto(QStringLiteral("Fatura")), n);
    doPagamento(aDados.Conjunto(QStringLiteral("Pagamento")), n);
    // Transport fills three datasets, so it gets the whole TDadosRelatorio.
    doTransporte(aDados, n);
    doISSQN(aDados.Conjunto(QStringLiteral("ISSQN")), n);
    doLocal(aDados.Conjunto(QStringLiteral("LocalRetirada")), n.Retirada);
    doLocal(aDados.Conjunto(QStringLiteral("LocalEntrega")), n.Entrega);
    doInformacoesAdicionais(aDados.Conjunto(QStringLiteral("InformacoesAdicionais")), n, aConf);
    doParametros(aDados.Conjunto(QStringLiteral("Parametros")), n, aConf, logo);

    // Variables come last, after all datasets are filled.
    doDefinirVariaveisNFe(aDados, &n, aConf);
}

// With a note, fills its datasets as for the DANFE; without one, clears every other dataset.
// Eventos is always refilled.
void doPreencherDadosEvento(TDadosRelatorio& aDados, const TInfEventoCollectionItem& aEvento,
                            const NotaFiscal* aNota, const TMotorNFeDANFEClass& aConf) {
    if (aNota != nullptr) {
        doPreencherDadosNFe(aDados, *aNota, aConf);
    } else {
        // No NF-e: nothing of a document printed before may show on this one.
        for (const QString& nome : aDados.Nomes()) {
            // Eventos and Inutilizacao are spared, matched case-sensitively against the names
            // doCriarConjuntosDANFE gives them.
            if (nome != QLatin1String("Eventos") && nome != QLatin1String("Inutilizacao")) {
                aDados.Conjunto(nome).Limpar();
            }
        }
        doDefinirVariaveisNFe(aDados, nullptr, aConf);
    }
    // Tells the template whether the note's part of the layout has data.
    aDados.DefinirVariavel(QStringLiteral("PossuiNFe"), aNota != nullptr);

    const TInfEvento& e = aEvento.InfEvento;
    const TRetInfEvento& r = aEvento.RetInfEvento;
    const QString chave = doCaracteresChave(e.Chave);
    // The organ code comes from the event, else the response, else the first two characters of the
    // key; a key that does not start with digits gives 0.
    int cOrgao = e.cOrgao != 0 ? e.cOrgao : r.cOrgao;
    if (cOrgao == 0) {
        cOrgao = chave.left(2).toInt();
    }
    const bool cce = e.TpEvento == TMotorTipoEvento::teCCe;
    QString xCondUso = e.DetEvento.xCondUso;
    // A correction letter without conditions of use gets the standard text kCondUsoCCe.
    if (cce && xCondUso.isEmpty()) {
        xCondUso = kCondUsoCCe;
    }
    TConjuntoDados& c = aDados.Conjunto(QStringLiteral("Eventos"));
    c.Limpar();
    c.Adicionar();
    c.Definir(QStringLiteral("DescricaoTipoEvento"), doDescricaoTipoEvento(e.TpEvento));
    // Model, series and number are cut from fixed positions of the key: 20 for 2, 22 for 3, 25 for
    // 9; a short key gives short or empty texts.
    c.Definir(QStringLiteral("Modelo"), chave.mid(20, 2));
    c.Definir(QStringLiteral("Serie"), chave.mid(22, 3));
    c.Definir(QStringLiteral("Numero"), chave.mid(25, 9));
    // Characters 4 and 5, a slash, then characters 2 and 3: a key whose characters 2 to 5 are
    // "2405" gives "05/24"; a key shorter than six characters gives empty.
    c.Definir(QStringLiteral("MesAno"),
              chave.size() >= 6 ? chave.mid(4, 2) + QLatin1Char('/') + chave.mid(2, 2) : QString());
    c.Definir(QStringLiteral("Barras"), chave);
    c.Definir(QStringLiteral("ChaveAcesso"), doChaveEmGrupos(chave));
    c.Definir(QStringLiteral("cOrgao"), cOrgao);
    c.Definir(QStringLiteral("tpAmb"), doTextoAmbiente(e.tpAmbiente == TMotorTipoAmbiente::taHomologacao));
    c.Definir(QStringLiteral("dhEvento"), doValorDataHora(e.DataEvento));
    c.Definir(QStringLiteral("TipoEvento"), e.TipoEvento());
    // The event's own description wins; otherwise the standard one for its type.
    c.Definir(QStringLiteral("DescEvento"),
              e.DetEvento.descEvento.isEmpty() ? doDescEvento(e.TpEvento) : e.DetEvento.descEvento);
    c.Definir(QStringLiteral("nSeqEvento"), e.nSeqEvento);
    c.Definir(QStringLiteral("versaoEvento"), e.VersaoEvento);
    c.Definir(QStringLiteral("cStat"), r.cStat);
    c.Definir(QStringLiteral("xMotivo"), r.xMotivo);
    c.Definir(QStringLiteral("nProt"), r.nProt);
    c.Definir(QStringLiteral("dhRegEvento"), doValorDataHora(r.dhRegEvento));
    // Long texts: binary fields for the template, filled as text.
    c.Definir(QStringLiteral("xJust"), e.DetEvento.xJust);
    c.Definir(QStringLiteral("xCondUso"), xCondUso);
    c.Definir(QStringLiteral("xCorrecao"), e.DetEvento.xCorrecao);
}

// Fills the one Inutilizacao row, preferring the response's values and falling back, field by
// field, to the request's.
void doPreencherDadosInutilizacao(TDadosRelatorio& aDados, const TinutNFe& aInutilizacao,
                                  const TMotorNFeDANFEClass& /*aConf*/) {
    const TinutNFe& q = aInutilizacao;
    const TRetInutNFe& r = q.RetInutNFe;
    const auto texto = [](const QString& aResposta, const QString& aPedido) {
        // A blank response text falls back to the request's.
        return aResposta.trimmed().isEmpty() ? aPedido : aResposta;
    };
    // A zero response number falls back to the request's.
    const auto numero = [](int aResposta, int aPedido) { return aResposta != 0 ? aResposta : aPedido; };
    int ano = numero(r.ano, q.ano);
    // Values from 1 to 99 get 2000 added; zero and four-digit years are kept.
    if (ano > 0 && ano < 100) {
        ano += 2000;
    }
    // Response CNPJ first, then response CPF, then the request's CNPJ.
    const QString documento = !r.CNPJ.trimmed().isEmpty()  ? r.CNPJ
                              : !r.CPF.trimmed().isEmpty() ? r.CPF
                                                           : q.CNPJ;
    // The response's code, or the request's environment turned into its code.
    const int tpAmb = r.tpAmb != 0 ? r.tpAmb : doTpAmbParaCodigo(q.tpAmb);
    const int cUF = numero(r.cUF, q.cUF);

    TConjuntoDados& c = aDados.Conjunto(QStringLiteral("Inutilizacao"));
    c.Limpar();
    c.Adicionar();
    c.Definir(QStringLiteral("ID"), texto(r.Id, q.IDInutilizacao()));
    c.Definir(QStringLiteral("CNPJ"), doFormatarCNPJCPF(documento));
    c.Definir(QStringLiteral("nProt"), r.nProt);
    c.Definir(QStringLiteral("Modelo"), numero(r.mod, q.modelo));
    // The series follows the response only when the response carries a model, so then even a zero
    // series is kept.
    c.Definir(QStringLiteral("Serie"), r.mod != 0 ? r.serie : q.serie);
    c.Definir(QStringLiteral("Ano"), ano);
    c.Definir(QStringLiteral("nNFIni"), numero(r.nNFIni, q.nNFIni));
    c.Definir(QStringLiteral("nNFFin"), numero(r.nNFFin, q.nNFFin));
    c.Definir(QStringLiteral("xJust"), texto(r.xJust, q.xJust));
    c.Definir(QStringLiteral("versao"), texto(r.versao, q.Versao));
    // Code 2 prints the homologação text; any other code prints as produção.
    c.Definir(QStringLiteral("TpAmb"), doTextoAmbiente(tpAmb == 2));
    c.Definir(QStringLiteral("verAplic"), r.verAplic);
    c.Definir(QStringLiteral("cStat"), r.cStat);
    c.Definir(QStringLiteral("xMotivo"), r.xMotivo);
    // The state code is zero-padded to two digits, and zero prints empty.
    c.Definir(QStringLiteral("cUF"),
              cUF > 0 ? QStringLiteral("%1").arg(cUF, 2, 10, QLatin1Char('0')) : QString());
    c.Definir(QStringLiteral("dhRecbto"), doValorDataHora(r.dhRecbto));
}
