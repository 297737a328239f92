/*
 * Backs an NF-e edit form: the header row lives in the caller's record set fCabecalho, the items
 * in cdsItem, and the pick lists in four lookup sets filled by doCarregaLookups. doCarregaItensNfe
 * loads the items, and the item commands keep an STATUS column per row to tell added rows from
 * stored ones, and keep fItensExcluidos for stored rows removed. The total methods recompute
 * header amounts from the items. doGravar validates and fixes the key, then calls doTentarGravar,
 * which writes the header, item deletions, inserts and updates in one transaction and may report
 * the number as taken. After a success, doGravar turns the lists' pending state into the stored
 * state and clears fNova.
 */
#include "invoices/CadastroNfe.h"

#include "core/Decimal.h"
#include "core/Erro.h"
#include "data/DataModuleDados.h"
#include "data/Dialeto.h"
#include "data/ErroChaveDuplicada.h"
#include "data/HelperDataSet.h"
#include "data/InstrucoesPreparadas.h"
#include "data/ServiceGeral.h"
#include "invoices/LinhaItem.h"
#include "invoices/ServiceNfe.h"
#include "schema/tabelas/TabelaEmpresa.h"
#include "schema/tabelas/TabelaNfe.h"
#include "schema/tabelas/TabelaNfeItem.h"
#include "schema/tabelas/TabelaPessoa.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <memory>

namespace {

namespace TBI = TB_NFE_ITEM;

// User messages thrown as EKardoException: doValidarPreenchimento throws all but kChaveAlterada,
// which doGravar throws when a stored invoice's key was typed over.
const QString kInformeNatureza = QStringLiteral("Informe a NATUREZA DA OPERAÇÃO !");
const QString kInformeCliente = QStringLiteral("Informe a RAZÃO SOCIAL do cliente !");
const QString kClienteNaoEscolhido =
    QStringLiteral("Escolha o cliente na lista de pesquisa: o nome digitado não corresponde a nenhum "
                   "cliente escolhido !");
const QString kInformeMeioPagamento = QStringLiteral("Informe o MEIO DE PAGAMENTO !");
const QString kInformeTextoObrigatorio =
    QStringLiteral("Informe o texto obrigatório nas INFORMAÇÕES COMPLEMENTARES !");
const QString kInformeReferenciadas = QStringLiteral("Informe as NOTAS REFERENCIADAS para devolução !");
const QString kMeioPagamentoDevolucao =
    QStringLiteral("MEIO DE PAGAMENTO para NF-e de Devolução deve ser \"Sem Pagamento\" !");
const QString kChaveAlterada =
    QStringLiteral("O número, a série e o ambiente de uma NF-e já gravada não podem ser alterados !");

// The only MEIO_PAGAMENTO a devolution invoice may carry, compared with the trimmed text of the
// field.
const QString kMeioSemPagamento = QStringLiteral("90");
// With an empty OBSERVACAO and a Simples Nacional issuer, this type and kFinalidadeNormal make the
// complementary text required; kFinalidadeDevolucao requires referenced invoices.
constexpr int kTipoSaida = 1;
constexpr int kFinalidadeNormal = 1;
constexpr int kFinalidadeDevolucao = 4;
// Saves of a new invoice whose number other workstations keep taking.
constexpr int kTentativasNumero = 5;

// Columns named outside the schema constants: STATUS on item rows separates StatusIncluido from
// StatusExistente, and NOME on the header keeps the chosen client's name for comparison with the
// typed text.
const QString kStatus = QStringLiteral("STATUS");
const QString kNome = QStringLiteral("NOME");

// Turns a schema column constant into the QString that FieldByName and the other lookups take.
QString n(QLatin1StringView aNome) {
    return QString(aNome);
}

// Header total ← sum of an item column.
struct TSomaItens {
    // Header column that doCalculaTotalItens overwrites.
    QLatin1StringView Cabecalho;
    // Item column summed over every row into that header column.
    QLatin1StringView Item;
};
// Each pair is recomputed on every doCalculaTotalItens; VL_DESCONTO is left out because the header
// discount is only resummed on request.
const TSomaItens kTotais[] = {
    {TB_NFE::VL_BASE_ICMS, TBI::ICMS_VBASE},
    {TB_NFE::VL_ICMS, TBI::ICMS_VIMPOSTO},
    {TB_NFE::VL_BASE_ICMS_ST, TBI::ICMSST_VBASE},
    {TB_NFE::VL_ICMS_ST, TBI::ICMSST_VIMPOSTO},
    {TB_NFE::VL_PRODUTOS, TBI::SUB_TOTAL},
    {TB_NFE::VL_FRETE, TBI::VL_FRETE},
    {TB_NFE::VL_SEGURO, TBI::VL_SEGURO},
    {TB_NFE::VL_OUTRAS, TBI::VL_OUTROS},
    {TB_NFE::VL_IPI, TBI::IPI_VIMPOSTO},
    {TB_NFE::VL_PIS, TBI::PIS_VIMPOSTO},
    {TB_NFE::VL_COFINS, TBI::COFINS_VIMPOSTO},
    {TB_NFE::VL_APROXI_IMPOSTO, TBI::VAPROXI_IMPOSTO},
    {TB_NFE::VL_IPI_DEVOLUCAO, TBI::IPI_VDEVOLUCAO},
    {TB_NFE::V_ICMS_UF_DEST, TBI::V_ICMS_UF_DEST},
    {TB_NFE::V_ICMS_UF_REMET, TBI::V_ICMS_UF_REMET},
};

// Amounts a new item starts at zero.
const std::initializer_list<QLatin1StringView> kZeradosItemNovo = {
    TBI::VL_UNITARIO,
    TBI::SUB_TOTAL,
    TBI::VL_TOTAL,
    TBI::VL_DESCONTO,
    TBI::VL_OUTROS,
    TBI::VL_FRETE,
    TBI::VL_SEGURO,
    TBI::SN_VBASE,
    TBI::SN_ALIQCREDITO,
    TBI::SN_VCREDITO,
    TBI::VIMPOSTO_ICMS_DIFERIMENTO,
    TBI::ALIQUOTA_ICMS_DIFERIMENTO,
    TBI::REDUCAO_BC_ICMS,
    TBI::ICMS_VBASE,
    TBI::ICMS_ALIQUOTA,
    TBI::ICMS_VIMPOSTO,
    TBI::FCP_VBASE,
    TBI::FCP_ALIQUOTA,
    TBI::FCP_VIMPOSTO,
    TBI::REDUCAO_BC_ICMS_ST,
    TBI::ICMSST_VBASE,
    TBI::ICMSST_MVA,
    TBI::ICMSST_ALIQUOTA,
    TBI::ICMSST_VIMPOSTO,
    TBI::ICMSSTRET_VBASE,
    TBI::ICMSSTRET_ALIQUOTA,
    TBI::ICMSSTRET_VIMPOSTO,
    TBI::ICMSSTRET_RETIDO_ANTERIORMENTE,
    TBI::ICMSSTRET_SUBSTITUTO,
    TBI::ICMSST_RETVALOR_BASE,
    TBI::PIS_VBASE,
    TBI::PIS_ALIQUOTA,
    TBI::PIS_VIMPOSTO,
    TBI::COFINS_VBASE,
    TBI::COFINS_ALIQUOTA,
    TBI::COFINS_VIMPOSTO,
    TBI::IPI_VBASE,
    TBI::IPI_ALIQUOTA,
    TBI::IPI_VIMPOSTO,
    TBI::IPI_VDEVOLUCAO,
    TBI::DEVOLUCAO_PORCENTAGEM,
    TBI::V_BC_UF_DEST,
    TBI::P_ICMS_UF_DEST,
    TBI::P_ICMS_INTER,
    TBI::V_ICMS_UF_DEST,
    TBI::V_ICMS_UF_REMET,
};

// Item key columns; doMarcarChaveItem switches their write mark so inserts write them and updates
// use them to find the row.
const std::initializer_list<QLatin1StringView> kChaveItem = {TBI::ID_EMPRESA, TBI::NUMERO, TBI::SERIE,
                                                             TBI::AMBIENTE, TBI::ITEM};

// The per-unit retained ST the item calculation keeps beside each stored total.
struct TPorUnidade {
    // Name of an extra item column that is not in the table; bound by reference to a TLinhaItem
    // string.
    const QString& Unitario;
    QLatin1StringView Total;
};
// Each entry adds one float column after the columns read, in this order, so doCarregaItensNfe
// finds entry p at index colunas + p.
const TPorUnidade kPorUnidade[] = {
    {TLinhaItem::RetBaseUnitario, TBI::ICMSST_RETVALOR_BASE},
    {TLinhaItem::RetRetidoUnitario, TBI::ICMSSTRET_RETIDO_ANTERIORMENTE},
    {TLinhaItem::RetSubstitutoUnitario, TBI::ICMSSTRET_SUBSTITUTO},
};

// A null value gives a default TDecimal, the same value the sums start from; other values pass
// through double.
TDecimal doDecimal(const QVariant& aValor) {
    return aValor.isNull() ? TDecimal() : TDecimal::DeDouble(aValor.toDouble());
}

TDecimal doDecimal(const TCampo& aCampo) {
    return doDecimal(aCampo.Valor());
}

// Exact sum of a column over every row.
TDecimal doSomar(const TRecordSet& aCDS, const QString& aCampo) {
    // The column index is looked up once and each row read by position, so the cursor and any edit
    // state stay as they are; an empty set gives the default TDecimal.
    const int indice = aCDS.FieldByName(aCampo).Indice();
    TDecimal soma;
    for (int linha = 0; linha < aCDS.RecordCount(); ++linha) {
        soma += doDecimal(aCDS.ValorNaLinha(linha, indice));
    }
    return soma;
}

// Posts only outside navigation, so the row being typed is part of what the sums and row loops
// read afterwards.
void doPostarSeEditando(TRecordSet& aCDS) {
    if (aCDS.Estado() != TEstadoRecordSet::Navegacao) {
        aCDS.Post();
    }
}

// The structure and write marks of aOrigem, without rows (and without
// required fields: the copy only feeds the statement builders).
void doCopiarEstrutura(const TRecordSet& aOrigem, TRecordSet& aDestino,
                       const QList<TDefinicaoCampo>& aExtras = {}) {
    // Fields are defined by name, type, size and scale; aExtras go after, so their indices start
    // at aOrigem.QuantidadeCampos().
    QList<TDefinicaoCampo> defs;
    defs.reserve(aOrigem.QuantidadeCampos() + aExtras.size());
    for (int i = 0; i < aOrigem.QuantidadeCampos(); ++i) {
        const TCampo& c = aOrigem.Campo(i);
        defs.append({c.Nome(), c.Tipo(), c.Tamanho(), c.Escala()});
    }
    defs.append(aExtras);
    aDestino.DefinirEstrutura(defs);
    // Marks, tags and display formats can only be set once the fields exist; only the copied
    // fields get them, extras keep their defaults.
    for (int i = 0; i < aOrigem.QuantidadeCampos(); ++i) {
        const TCampo& c = aOrigem.Campo(i);
        TCampo& d = aDestino.Campo(i);
        d.DefinirMarca(c.Marca());
        d.DefinirTag(c.Tag());
        d.DefinirFormatoExibicao(c.FormatoExibicao());
    }
}

// A null clears the field rather than storing a null variant, so nulls in the source stay nulls in
// the copy.
void doDefinir(TCampo& aCampo, const QVariant& aValor) {
    if (aValor.isNull()) {
        aCampo.Limpar();
    } else {
        aCampo.DefinirValor(aValor);
    }
}

// Applies the same mark to every column of kChaveItem.
void doMarcarChaveItem(TRecordSet& aCDS, TMarcaEscrita aMarca) {
    for (const QLatin1StringView campo : kChaveItem) {
        aCDS.FieldByName(n(campo)).DefinirMarca(aMarca);
    }
}

// Puts the item key columns back to the key mark and the cursor back on its
// row whatever way the save ends.
class TRestauraItens {
public:
    // The current row number is kept; the destructor moves back to it only when it is positive.
    explicit TRestauraItens(TRecordSet& aCDS) : fCDS(aCDS), fRecNo(aCDS.RecNo()) {}
    // Runs whether doTentarGravar returns or throws, so the key columns never stay Armazenado
    // after a failed insert; exceptions are swallowed because a destructor must not throw during
    // unwinding.
    ~TRestauraItens() {
        try {
            // A set without structure has no key fields to find.
            if (fCDS.QuantidadeCampos() > 0) {
                doMarcarChaveItem(fCDS, TMarcaEscrita::Chave);
            }
            if (fRecNo > 0) {
                fCDS.MoverPara(fRecNo);
            }
        } catch (const std::exception&) {
            // Nothing to undo: the marks exist once the items are loaded.
        }
    }
    TRestauraItens(const TRestauraItens&) = delete;
    TRestauraItens& operator=(const TRestauraItens&) = delete;

private:
    TRecordSet& fCDS;
    int fRecNo;
};

} // namespace

// fNova records whether the header was being inserted when the form opened; it stays true after
// that row is posted, until doGravar stores it.
TCadastroNfe::TCadastroNfe(TdmDados& aDados, TRecordSet& aCabecalho)
    : fDados(aDados), fSessao(aDados.Sessao()), fCabecalho(aCabecalho),
      fNova(aCabecalho.Estado() == TEstadoRecordSet::Insercao) {}

// New while fNova holds or while the header is in insertion.
bool TCadastroNfe::IsNova() const {
    return fNova || fCabecalho.Estado() == TEstadoRecordSet::Insercao;
}

// The key that finds the stored invoice and its items; doGravar compares the typed key against it.
TCadastroNfe::TChave TCadastroNfe::doChaveCarregada() const {
    // Old values: those loaded (or last saved), whatever was typed since.
    return {fCabecalho.FieldByName(n(TB_NFE::ID_EMPRESA)).ValorAntigo().toInt(),
            fCabecalho.FieldByName(n(TB_NFE::SERIE)).ValorAntigo().toInt(),
            fCabecalho.FieldByName(n(TB_NFE::NUMERO)).ValorAntigo().toInt(),
            fCabecalho.FieldByName(n(TB_NFE::AMBIENTE)).ValorAntigo().toString()};
}

// For a new invoice the typed values, with an ID_EMPRESA of 0 replaced by the issuer: empresa 0
// and issuer 3 give 3.
TCadastroNfe::TChave TCadastroNfe::doChaveItens() const {
    if (!IsNova()) {
        return doChaveCarregada();
    }
    const int empresa = static_cast<int>(fCabecalho.FieldByName(n(TB_NFE::ID_EMPRESA)).AsInteger());
    return {empresa != 0 ? empresa : fDados.IdEmpresaEmissora(),
            static_cast<int>(fCabecalho.FieldByName(n(TB_NFE::SERIE)).AsInteger()),
            static_cast<int>(fCabecalho.FieldByName(n(TB_NFE::NUMERO)).AsInteger()),
            fCabecalho.FieldByName(n(TB_NFE::AMBIENTE)).AsString()};
}

// An insert or edit already in progress is left as it is, so a new header stays in insertion.
void TCadastroNfe::doEditarCabecalho() {
    if (fCabecalho.Estado() == TEstadoRecordSet::Navegacao) {
        fCabecalho.Edit();
    }
}

// --- Lists --------------------------------------------------------------------

void TCadastroNfe::doCarregaLookups() {
    const TServiceGeral geral(fSessao);
    const TDialeto& dialeto = fSessao->Dialeto();
    // Each pick list gets its own record set, loaded through TServiceGeral on this session.
    geral.doOpenConsulta(QStringLiteral("SELECT * FROM TB_NATOPERACAO ORDER BY DESCRICAO"), cdsNatOperacao);
    geral.doOpenConsulta(QStringLiteral("SELECT CODIGO, DESCRICAO FROM TB_FORMA_PAGAMENTO ORDER BY CODIGO"),
                         cdsMeioPagamento);
    // The message is a long text: cast so that every database can sort and
    // compare it.
    geral.doOpenConsulta(QStringLiteral("SELECT %1 AS DESCRICAO, MENSAGEM_PADRAO FROM TB_MENSAGEM_ADICIONAL "
                                        "ORDER BY 1")
                             .arg(dialeto.doConverterParaTexto(QStringLiteral("DESCRICAO"), 3000)),
                         cdsMensagem);
    // "NENHUMA" (a null id) only when a carrier exists, and first: databases
    // disagree on where NULL sorts, so the order says it.
    const QString inteiroNulo = fSessao->TipoBanco() == TipoBanco::MySQL
                                    ? QStringLiteral("CAST(NULL AS SIGNED)")
                                    : QStringLiteral("CAST(NULL AS INTEGER)");
    // With two carriers the list has three rows: NENHUMA, then the carriers by id; UNION also
    // drops repeated rows.
    geral.doOpenConsulta(
        QStringLiteral("SELECT T.ID_TRANSPORTADORA, T.RAZAO_SOCIAL FROM ("
                       "SELECT DISTINCT %1 AS ID_TRANSPORTADORA, 'NENHUMA' AS RAZAO_SOCIAL "
                       "FROM TB_TRANSPORTADORA "
                       "UNION SELECT ID_TRANSPORTADORA, RAZAO_SOCIAL FROM TB_TRANSPORTADORA) T "
                       "ORDER BY CASE WHEN T.ID_TRANSPORTADORA IS NULL THEN 0 ELSE 1 END, "
                       "T.ID_TRANSPORTADORA")
            .arg(inteiroNulo),
        cdsTransportadora);
    // Every pick list starts on its first row.
    for (TRecordSet* cds : {&cdsNatOperacao, &cdsMeioPagamento, &cdsMensagem, &cdsTransportadora}) {
        cds->First();
    }

    // The first default message goes into a new invoice, or one without a
    // text; a text already typed is kept.
    const int padrao = cdsMensagem.FieldByName(QStringLiteral("MENSAGEM_PADRAO")).Indice();
    // The scan stops at the first row with MENSAGEM_PADRAO 1, whether or not it wrote, so later
    // default rows are never used.
    const int descricao = cdsMensagem.FieldByName(QStringLiteral("DESCRICAO")).Indice();
    for (int linha = 0; linha < cdsMensagem.RecordCount(); ++linha) {
        if (cdsMensagem.ValorNaLinha(linha, padrao).toInt() != 1) {
            continue;
        }
        // An existing invoice's text is replaced only when it is empty after trimming; what is
        // written is the DESCRICAO column, cast as text.
        if (IsNova() || fCabecalho.FieldByName(n(TB_NFE::OBSERVACAO)).AsString().trimmed().isEmpty()) {
            doEditarCabecalho();
            fCabecalho.FieldByName(n(TB_NFE::OBSERVACAO))
                .DefinirValor(cdsMensagem.ValorNaLinha(linha, descricao).toString());
        }
        break;
    }
}

// --- Items ----------------------------------------------------------------------

void TCadastroNfe::doCarregaItensNfe() {
    TRecordSet lidos;
    TServiceNfeItem servico(fSessao);
    if (IsNova()) {
        // A new invoice still gets the item structure, with no rows, so the copy has every column.
        servico.doAbrirItensVazio(lidos);
    } else {
        const TChave chave = doChaveCarregada();
        // The service takes number, series, company, environment in that order.
        servico.doConsultarItemNfe(chave.Numero, chave.Serie, chave.IdEmpresa, chave.Ambiente, lidos);
    }

    // The rows read plus the per-unit retained ST, never written, filled as
    // stored total ÷ quantity (the total itself with quantity 0).
    QList<TDefinicaoCampo> extras;
    for (const TPorUnidade& p : kPorUnidade) {
        extras.append({p.Unitario, TTipoCampo::tcFloat, 0, 0});
    }
    doCopiarEstrutura(lidos, cdsItem, extras);
    const int colunas = lidos.QuantidadeCampos();
    for (int i = 0; i < extras.size(); ++i) {
        // The Nenhuma mark keeps the per-unit columns out of every statement built from cdsItem.
        cdsItem.Campo(colunas + i).DefinirMarca(TMarcaEscrita::Nenhuma);
    }
    const int quantidade = lidos.FieldByName(n(TBI::QUANTIDADE)).Indice();
    // Index of each stored total column in the rows read, parallel to kPorUnidade.
    int totais[std::size(kPorUnidade)];
    for (size_t p = 0; p < std::size(kPorUnidade); ++p) {
        totais[p] = lidos.FieldByName(n(kPorUnidade[p].Total)).Indice();
    }
    // Only non-null values are set, so null columns stay null in the appended row.
    for (int linha = 0; linha < lidos.RecordCount(); ++linha) {
        cdsItem.Append();
        for (int i = 0; i < colunas; ++i) {
            const QVariant& v = lidos.ValorNaLinha(linha, i);
            if (!v.isNull()) {
                cdsItem.Campo(i).DefinirValor(v);
            }
        }
        const TDecimal vQuantidade = doDecimal(lidos.ValorNaLinha(linha, quantidade));
        for (size_t p = 0; p < std::size(kPorUnidade); ++p) {
            const TDecimal total = doDecimal(lidos.ValorNaLinha(linha, totais[p]));
            // A total of 30 over quantity 4 gives 7.5; with quantity 0 the 30 is kept, and a zero
            // total stays zero.
            const TDecimal unitario = vQuantidade.IsZero() || total.IsZero() ? total : total / vQuantidade;
            cdsItem.Campo(colunas + static_cast<int>(p)).DefinirValor(unitario.ToDouble());
        }
        cdsItem.Post();
    }
    // Accepted as the baseline, so loaded rows count as unchanged and ValorAntigo gives the loaded
    // values that deletes and updates rely on.
    cdsItem.AceitarAlteracoes();
    cdsItem.First();
    // Deletions noted belong to the list just replaced.
    fItensExcluidos.clear();
}

// The new ITEM is the highest in the list plus one: items 1, 2, 5 give 6, an empty list gives 1; a
// removed row's number can be taken again.
void TCadastroNfe::doNovoItem() {
    doPostarSeEditando(cdsItem);
    const int indiceItem = cdsItem.FieldByName(n(TBI::ITEM)).Indice();
    int maior = 0;
    for (int linha = 0; linha < cdsItem.RecordCount(); ++linha) {
        maior =
            std::max(maior, static_cast<int>(std::trunc(cdsItem.ValorNaLinha(linha, indiceItem).toDouble())));
    }
    // Read before Append, so the new row's key matches the header as it stands.
    const TChave chave = doChaveItens();
    cdsItem.Append();
    // Sets only columns the structure has; STATUS goes through FieldByName since every item row
    // needs it.
    const auto valor = [this](QLatin1StringView aCampo, const QVariant& aValor) {
        if (TCampo* c = cdsItem.FindField(n(aCampo))) {
            c->DefinirValor(aValor);
        }
    };
    cdsItem.FieldByName(kStatus).DefinirValor(StatusIncluido);
    valor(TBI::ID_EMPRESA, chave.IdEmpresa);
    valor(TBI::NUMERO, chave.Numero);
    valor(TBI::SERIE, chave.Serie);
    valor(TBI::AMBIENTE, chave.Ambiente);
    valor(TBI::ITEM, maior + 1);
    valor(TBI::QUANTIDADE, 1);
    valor(TBI::QUANTIDADE_TRIBUTAVEL, 1);
    // Quantities start at 1, P_ICMS_INTER_PART at 100 and each kZeradosItemNovo amount at 0.
    valor(TBI::P_ICMS_INTER_PART, 100);
    for (const QLatin1StringView campo : kZeradosItemNovo) {
        valor(campo, 0);
    }
}

void TCadastroNfe::doExcluirItem() {
    doPostarSeEditando(cdsItem);
    if (cdsItem.IsEmpty()) {
        return;
    }
    // Only stored rows are noted, by their loaded ITEM, so a number edited since load still
    // deletes the stored row; added rows just leave the list.
    if (cdsItem.FieldByName(kStatus).AsString() == StatusExistente) {
        fItensExcluidos.append(static_cast<int>(cdsItem.FieldByName(n(TBI::ITEM)).ValorAntigo().toInt()));
    }
    cdsItem.Delete();
    // Header totals follow the removal; the header discount keeps its value.
    doCalculaTotalItens(false);
}

// --- Totals ---------------------------------------------------------------------

void TCadastroNfe::doCalculaTotalItens(bool aRecalculaDesconto) {
    doPostarSeEditando(cdsItem);
    doEditarCabecalho();
    for (const TSomaItens& s : kTotais) {
        fCabecalho.FieldByName(n(s.Cabecalho)).DefinirValor(doSomar(cdsItem, n(s.Item)).ToDouble());
    }
    // Without the flag the typed header discount is kept.
    if (aRecalculaDesconto) {
        fCabecalho.FieldByName(n(TB_NFE::VL_DESCONTO))
            .DefinirValor(doSomar(cdsItem, n(TBI::VL_DESCONTO)).ToDouble());
    }
    // The grand total uses VL_IPI and VL_ICMS_ST just written, so it must come after them.
    doCalculaTotalNFe();
}

void TCadastroNfe::doCalculaTotalNFe() {
    doPostarSeEditando(cdsItem);
    doEditarCabecalho();
    // VL_IPI 10 + items' VL_TOTAL 200 + VL_IPI_DEVOLUCAO 0 + VL_ICMS_ST 5 gives 215.
    const TDecimal total = doDecimal(fCabecalho.FieldByName(n(TB_NFE::VL_IPI))) +
                           doSomar(cdsItem, n(TBI::VL_TOTAL)) +
                           doDecimal(fCabecalho.FieldByName(n(TB_NFE::VL_IPI_DEVOLUCAO))) +
                           doDecimal(fCabecalho.FieldByName(n(TB_NFE::VL_ICMS_ST)));
    fCabecalho.FieldByName(n(TB_NFE::VL_TOTAL_NF)).DefinirValor(total.ToDouble());
}

// Each discount goes back into its item's total: total 90 with discount 10 becomes 100 and 0; then
// header totals and discount are resummed.
void TCadastroNfe::doZerarDescontoItens() {
    doPostarSeEditando(cdsItem);
    if (cdsItem.IsEmpty()) {
        return;
    }
    // The cursor goes back to this row after the pass.
    const int recNo = cdsItem.RecNo();
    for (cdsItem.First(); !cdsItem.Eof(); cdsItem.Next()) {
        const TDecimal desconto = doDecimal(cdsItem.FieldByName(n(TBI::VL_DESCONTO)));
        if (desconto.IsZero()) {
            continue;
        }
        cdsItem.Edit();
        TCampo& total = cdsItem.FieldByName(n(TBI::VL_TOTAL));
        total.DefinirValor((doDecimal(total) + desconto).ToDouble());
        cdsItem.FieldByName(n(TBI::VL_DESCONTO)).DefinirValor(0);
        cdsItem.Post();
    }
    cdsItem.MoverPara(recNo);
    doCalculaTotalItens(true);
}

// --- Header choices --------------------------------------------------------------

void TCadastroNfe::doAdicionarMensagem(const QString& aDescricao) {
    // An empty description does nothing; otherwise it goes after a blank line, even when
    // OBSERVACAO is empty.
    if (aDescricao.isEmpty()) {
        return;
    }
    doEditarCabecalho();
    TCampo& observacao = fCabecalho.FieldByName(n(TB_NFE::OBSERVACAO));
    observacao.DefinirValor(observacao.AsString() + QStringLiteral("\r\n\r\n") + aDescricao);
}

void TCadastroNfe::doEscolherCliente(const TRecordSet& aCliente) {
    if (aCliente.IsEmpty()) {
        return;
    }
    fDados.doLocalizaEmissor();
    const QString ufEmissor =
        fDados.cdsEmissores.FieldByName(n(TB_EMPRESA::UF)).AsString().trimmed().toUpper();
    const QString ufCliente = aCliente.FieldByName(n(TB_PESSOA::UF)).AsString().trimmed().toUpper();
    const QString consumidor =
        aCliente.FieldByName(n(TB_PESSOA::CONSUMIDOR_FINAL)).AsString().trimmed().toUpper();
    doEditarCabecalho();
    fCabecalho.FieldByName(n(TB_NFE::ID_PESSOA))
        .DefinirValor(aCliente.FieldByName(n(TB_PESSOA::ID_PESSOA)).Valor());
    fCabecalho.FieldByName(kNome).DefinirValor(aCliente.FieldByName(n(TB_PESSOA::NOME)).AsString());
    // 1 when the client's flag is "1" or "S" after trimming and upper-casing, 0 otherwise.
    fCabecalho.FieldByName(n(TB_NFE::CLIENTE_CONSUMIDOR_FINAL))
        .DefinirValor(consumidor == QLatin1String("1") || consumidor == QLatin1String("S") ? 1 : 0);
    // The states are compared trimmed and upper-cased: "sp " and "SP" give 0, different states
    // give 1.
    fCabecalho.FieldByName(n(TB_NFE::DESTINO_OPERACAO)).DefinirValor(ufCliente != ufEmissor ? 1 : 0);
}

// --- Validation and save ------------------------------------------------------------

void TCadastroNfe::doValidarPreenchimento(const QString& aTextoCliente) {
    // The checks run in order and the first that fails throws its message.
    const auto campo = [this](QLatin1StringView aNome) -> const TCampo& {
        return fCabecalho.FieldByName(n(aNome));
    };
    if (campo(TB_NFE::ID_NATOPERACAO).AsInteger() <= 0) {
        throw EKardoException(kInformeNatureza);
    }
    const QString cliente = aTextoCliente.trimmed();
    if (cliente.isEmpty()) {
        throw EKardoException(kInformeCliente);
    }
    // The client must have been picked from the list and the typed text must still match the
    // picked name, case ignored; typing over a picked name fails here.
    if (campo(TB_NFE::ID_PESSOA).IsNulo() ||
        cliente.compare(fCabecalho.FieldByName(kNome).AsString().trimmed(), Qt::CaseInsensitive) != 0) {
        throw EKardoException(kClienteNaoEscolhido);
    }
    const QString meio = campo(TB_NFE::MEIO_PAGAMENTO).AsString().trimmed();
    if (meio.isEmpty()) {
        throw EKardoException(kInformeMeioPagamento);
    }
    const int finalidade = static_cast<int>(campo(TB_NFE::FINALIDADE).AsInteger());
    // The Simples Nacional lookup is last in the chain, so the database is queried only when the
    // other conditions hold.
    if (campo(TB_NFE::TIPO_NFE).AsInteger() == kTipoSaida && finalidade == kFinalidadeNormal &&
        campo(TB_NFE::OBSERVACAO).AsString().trimmed().isEmpty() &&
        TServiceGeral(fSessao).IsEmpresaSimplesNacional(fDados.IdEmpresaEmissora())) {
        throw EKardoException(kInformeTextoObrigatorio);
    }
    if (finalidade == kFinalidadeDevolucao) {
        if (campo(TB_NFE::NFE_REFERENCIADA).AsString().trimmed().isEmpty()) {
            throw EKardoException(kInformeReferenciadas);
        }
        if (meio != kMeioSemPagamento) {
            throw EKardoException(kMeioPagamentoDevolucao);
        }
    }
}

// The counter rises before every statement, item deletions through the service included; the
// optional hook gets the table and the 1-based position.
void TCadastroNfe::doAntesInstrucao(const QString& aTabela, int& aOrdem) {
    ++aOrdem;
    if (fAntesInstrucao) {
        fAntesInstrucao(aTabela, aOrdem);
    }
}

// A fresh query object for each statement.
void TCadastroNfe::doExecutar(const QString& aTabela, const QString& aSql,
                              const TListaParametros& aParametros, int& aOrdem) {
    doAntesInstrucao(aTabela, aOrdem);
    fSessao->NovaConsulta()->Sql(aSql).SetParams(aParametros).ExecSQL();
}

// Returns Gravada after the commit, NumeroOcupado when the number is found taken, and throws on
// any other failure.
TCadastroNfe::TTentativa TCadastroNfe::doTentarGravar(bool aNova, const TChave& aChave) {
    const iConexaoPtr& conexao = fSessao->Conexao();
    const QString tabelaNfe = n(TB_NFE::Tabela);
    const QString tabelaItem = n(TBI::Tabela);
    TServiceNfe servico(fDados);
    // Declared before any mark changes, so its destructor undoes them on every way out.
    TRestauraItens restaura(cdsItem);
    // An item list with no structure means the items were never loaded; then only the header is
    // written.
    const bool temItens = cdsItem.QuantidadeCampos() > 0;
    bool inserindoCabecalho = false;
    int ordem = 0;

    // The header's statement is built on a copy of its row, so that the
    // list's row keeps its state (and its pending changes) when the save fails.
    TRecordSet cabecalho;
    doCopiarEstrutura(fCabecalho, cabecalho);
    cabecalho.Append();
    QString sql;
    TListaParametros parametros;
    if (aNova) {
        for (int i = 0; i < fCabecalho.QuantidadeCampos(); ++i) {
            doDefinir(cabecalho.Campo(i), fCabecalho.Campo(i).Valor());
        }
        // Marked Armazenado so the insert writes the key columns.
        for (const QLatin1StringView campo :
             {TB_NFE::ID_EMPRESA, TB_NFE::NUMERO, TB_NFE::SERIE, TB_NFE::AMBIENTE}) {
            cabecalho.FieldByName(n(campo)).DefinirMarca(TMarcaEscrita::Armazenado);
        }
        // Company and number come from aChave, which a retry may have moved on; series and
        // environment stay as typed.
        cabecalho.FieldByName(n(TB_NFE::ID_EMPRESA)).DefinirValor(aChave.IdEmpresa);
        cabecalho.FieldByName(n(TB_NFE::NUMERO)).DefinirValor(aChave.Numero);
        sql = THelperDataSet::doMontaSQLInsert(tabelaNfe, cabecalho);
        THelperDataSet::doMontaParametrosInsert(parametros, cabecalho);
    } else {
        // The row as loaded, then what was typed since (the key stays as loaded).
        for (int i = 0; i < fCabecalho.QuantidadeCampos(); ++i) {
            // The loaded values are posted and accepted as the baseline, then the changed stored
            // columns set again, so the update writes only what changed and finds the row by the
            // loaded key.
            doDefinir(cabecalho.Campo(i), fCabecalho.Campo(i).ValorAntigo());
        }
        cabecalho.Post();
        cabecalho.AceitarAlteracoes();
        cabecalho.Edit();
        for (int i = 0; i < fCabecalho.QuantidadeCampos(); ++i) {
            const TCampo& origem = fCabecalho.Campo(i);
            if (origem.Marca() == TMarcaEscrita::Armazenado && origem.IsModificado()) {
                doDefinir(cabecalho.Campo(i), origem.Valor());
            }
        }
        cabecalho.FieldByName(n(TB_NFE::OBSERVACAO)).DefinirTag(1);
        sql = THelperDataSet::doMontaSQLUpdate(tabelaNfe, cabecalho);
        THelperDataSet::doMontaParametrosUpdate(parametros, cabecalho);
    }

    conexao->AbrirTransacao();
    try {
        if (aNova) {
            // The check runs inside the transaction; a taken number ends it and returns without
            // throwing, so doGravar can try the next number.
            if (servico.IsNfeExiste(aChave.IdEmpresa, aChave.Serie, aChave.Numero, aChave.Ambiente)) {
                conexao->CancelarTransacao();
                return TTentativa::NumeroOcupado;
            }
            // True only while the header insert runs, so only a failure there is tested as a
            // duplicate key.
            inserindoCabecalho = true;
        }
        doExecutar(tabelaNfe, sql, parametros, ordem);
        inserindoCabecalho = false;

        if (temItens) {
            TInstrucoesPreparadas instrucoes(fSessao);
            // Deletions first: a new item may take the number of a removed one.
            for (const int item : std::as_const(fItensExcluidos)) {
                doAntesInstrucao(tabelaItem, ordem);
                TServiceNfeItem(fSessao).doExcluir(aChave.Numero, aChave.Serie, aChave.IdEmpresa, item,
                                                   aChave.Ambiente);
            }
            const int status = cdsItem.FieldByName(kStatus).Indice();
            // Armazenado so each insert writes the key columns, which are set to aChave because a
            // retry may have changed the number.
            doMarcarChaveItem(cdsItem, TMarcaEscrita::Armazenado);
            // Row positions are 1-based for MoverPara and 0-based for ValorNaLinha.
            for (int linha = 1; linha <= cdsItem.RecordCount(); ++linha) {
                if (cdsItem.ValorNaLinha(linha - 1, status).toString() != StatusIncluido) {
                    continue;
                }
                cdsItem.MoverPara(linha);
                cdsItem.Edit();
                cdsItem.FieldByName(n(TBI::ID_EMPRESA)).DefinirValor(aChave.IdEmpresa);
                cdsItem.FieldByName(n(TBI::NUMERO)).DefinirValor(aChave.Numero);
                cdsItem.FieldByName(n(TBI::SERIE)).DefinirValor(aChave.Serie);
                cdsItem.FieldByName(n(TBI::AMBIENTE)).DefinirValor(aChave.Ambiente);
                cdsItem.Post();
                const QString insert = THelperDataSet::doMontaSQLInsert(tabelaItem, cdsItem);
                THelperDataSet::doMontaParametrosInsert(parametros, cdsItem);
                doAntesInstrucao(tabelaItem, ordem);
                instrucoes.doExecutar(insert, parametros);
            }
            // Back to the key mark so updates find stored rows by key.
            doMarcarChaveItem(cdsItem, TMarcaEscrita::Chave);
            for (int linha = 1; linha <= cdsItem.RecordCount(); ++linha) {
                if (cdsItem.ValorNaLinha(linha - 1, status).toString() != StatusExistente) {
                    continue;
                }
                cdsItem.MoverPara(linha);
                const QString update = THelperDataSet::doMontaSQLUpdate(tabelaItem, cdsItem);
                // An empty statement means the row has no change to write.
                if (update.isEmpty()) {
                    continue;
                }
                THelperDataSet::doMontaParametrosUpdate(parametros, cdsItem);
                doAntesInstrucao(tabelaItem, ordem);
                instrucoes.doExecutar(update, parametros);
            }
        }
        conexao->FecharTransacao();
        return TTentativa::Gravada;
    } catch (const std::exception& e) {
        QString mensagem = doMensagemDe(e);
        // Rolled back only if still open; a rollback failure adds its message to the first.
        if (conexao->isTransacaoAberta()) {
            try {
                conexao->CancelarTransacao();
            } catch (const std::exception& desfazer) {
                mensagem += QStringLiteral("\r\n") + doMensagemDe(desfazer);
            }
        }
        if (inserindoCabecalho) {
            // The key taken between the check and the insert (another
            // workstation's save), as the database or a new look tells.
            try {
                // Either the database reports a duplicate key or a new lookup finds the invoice;
                // then the caller tries another number.
                if (IsErroChaveDuplicada(fSessao->TipoBanco(), e) ||
                    servico.IsNfeExiste(aChave.IdEmpresa, aChave.Serie, aChave.Numero, aChave.Ambiente)) {
                    return TTentativa::NumeroOcupado;
                }
            } catch (const std::exception&) {
                // The insert's own message is the one to show.
            }
        }
        // Any other failure reaches the caller with the database's code.
        throw EKardoException(mensagem, doCodigoBancoDe(e));
    }
}

TNfeGravada TCadastroNfe::doGravar(const QString& aTextoCliente) {
    doValidarPreenchimento(aTextoCliente);
    doPostarSeEditando(cdsItem);
    const bool nova = IsNova();
    TNfeGravada gravada;
    // The typed number is reported even when the stored number ends up different.
    gravada.NumeroDigitado = static_cast<int>(fCabecalho.FieldByName(n(TB_NFE::NUMERO)).AsInteger());

    TChave chave;
    if (nova) {
        chave = doChaveItens();
        // The session's issuer always owns a new invoice, whatever ID_EMPRESA holds.
        chave.IdEmpresa = fDados.IdEmpresaEmissora();
    } else {
        chave = doChaveCarregada();
        const TChave digitada{static_cast<int>(fCabecalho.FieldByName(n(TB_NFE::ID_EMPRESA)).AsInteger()),
                              static_cast<int>(fCabecalho.FieldByName(n(TB_NFE::SERIE)).AsInteger()),
                              gravada.NumeroDigitado, fCabecalho.FieldByName(n(TB_NFE::AMBIENTE)).AsString()};
        // The key of a stored invoice cannot change.
        if (digitada.IdEmpresa != chave.IdEmpresa || digitada.Serie != chave.Serie ||
            digitada.Numero != chave.Numero || digitada.Ambiente != chave.Ambiente) {
            throw EKardoException(kChaveAlterada);
        }
    }

    // If number 100 is taken and the generator still returns 100, the next try uses max(100, 101)
    // = 101; the fifth taken number throws.
    for (int tentativa = 1;; ++tentativa) {
        if (doTentarGravar(nova, chave) == TTentativa::Gravada) {
            break;
        }
        // Another workstation stored this number meanwhile: the next free one.
        if (tentativa == kTentativasNumero) {
            throw EKardoException(
                TServiceNfe::doMensagemNfeDuplicada(chave.Serie, chave.Numero, chave.Ambiente));
        }
        chave.Numero =
            std::max(TServiceNfe(fDados).doGeraNumeroNfe(chave.IdEmpresa, chave.Serie, chave.Ambiente),
                     chave.Numero + 1);
    }
    gravada.Numero = chave.Numero;

    // Stored: added items are now stored ones under the key they were saved
    // with, and the header row is the stored one.
    if (cdsItem.QuantidadeCampos() > 0) {
        const int recNo = cdsItem.RecNo();
        const int status = cdsItem.FieldByName(kStatus).Indice();
        for (int linha = 1; linha <= cdsItem.RecordCount(); ++linha) {
            if (cdsItem.ValorNaLinha(linha - 1, status).toString() == StatusIncluido) {
                cdsItem.MoverPara(linha);
                cdsItem.Edit();
                cdsItem.FieldByName(kStatus).DefinirValor(StatusExistente);
                cdsItem.Post();
            }
        }
        cdsItem.AceitarAlteracoes();
        if (recNo > 0) {
            cdsItem.MoverPara(recNo);
        }
    }
    fItensExcluidos.clear();
    // A new header takes the company and number actually stored.
    if (nova) {
        doEditarCabecalho();
        fCabecalho.FieldByName(n(TB_NFE::ID_EMPRESA)).DefinirValor(chave.IdEmpresa);
        fCabecalho.FieldByName(n(TB_NFE::NUMERO)).DefinirValor(chave.Numero);
    }
    // Posted and accepted, with fNova cleared, so the next save updates this invoice by its stored
    // key.
    doPostarSeEditando(fCabecalho);
    fCabecalho.AceitarAlteracoes();
    fNova = false;
    return gravada;
}
