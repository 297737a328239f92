/*
 * Product register for one issuer, built on TServiceCadastro. The descriptor from doDescritor
 * drives the base search; this class adds lookup by id, a capped autocomplete, exact duplicate
 * checks, new-row defaults and the import of NF-e items. Queries and inserts go through the base
 * class's doNovaConsulta and doInserir. kTaxas is the single list of rate columns and feeds both
 * display formats and new-row defaults, so a rate column added there gets both.
 */
#include "registers/ServiceProduto.h"

#include "core/Erro.h"
#include "data/Dialeto.h"
#include "nfe/Modelo/ConversaoNFe.h"
#include "nfe/Modelo/NFe.h"
#include "nfe/Regras/Validadores.h"
#include "registers/ImportacaoXml.h"
#include "schema/tabelas/TabelaProduto.h"

#include <cmath>
#include <memory>

namespace {

// Column and table constants are QLatin1StringView, while the dataset API takes QString.
QString campo(QLatin1StringView aCampo) {
    return QString(aCampo);
}

// The ID_EMPRESA filter and the search entries are handed to the base class.
// doPesquisaAutoComplete reads the same entries back, so a change here changes both searches.
TDescritorCadastro doDescritor(int aIdEmpresa) {
    TDescritorCadastro d;
    d.Tabela = campo(TB_PRODUTO::Tabela);
    d.CampoChave = campo(TB_PRODUTO::ID_PRODUTO);
    d.ChaveNova = TChaveNova::MaiorMaisUm;
    d.Busca = {{campo(TB_PRODUTO::DESCRICAO), TComparacaoBusca::Contem},
               {campo(TB_PRODUTO::CODIGO), TComparacaoBusca::Contem, 10},
               {campo(TB_PRODUTO::GTIN), TComparacaoBusca::Contem, 14}};
    d.Ordem = campo(TB_PRODUTO::DESCRICAO);
    d.Filtros = {{campo(TB_PRODUTO::ID_EMPRESA), aIdEmpresa}};
    return d;
}

// Rates and percentages: "0.00" in the list, 0 in a new row.
constexpr QLatin1StringView kTaxas[] = {
    TB_PRODUTO::ICMS_BASE,          TB_PRODUTO::ICMS_ALIQUOTA,
    TB_PRODUTO::REDUCAO_BC_ICMS,    TB_PRODUTO::ICMSST_BASE,
    TB_PRODUTO::ICMSST_ALIQUOTA,    TB_PRODUTO::ICMSST_MVA,
    TB_PRODUTO::REDUCAO_BC_ICMS_ST, TB_PRODUTO::ICMSST_RETVALOR_BASE,
    TB_PRODUTO::ICMSST_RETALIQUOTA, TB_PRODUTO::ICMSST_RETIDO_ANTERIORMENTE,
    TB_PRODUTO::ICMSST_SUBSTITUTO,  TB_PRODUTO::FCP_ALIQUOTA,
    TB_PRODUTO::SN_ALIQCREDITO,     TB_PRODUTO::PIS_BASE,
    TB_PRODUTO::PIS_ALIQUOTA,       TB_PRODUTO::PIS_ALIQUOTAST,
    TB_PRODUTO::COFINS_BASE,        TB_PRODUTO::COFINS_ALIQUOTA,
    TB_PRODUTO::COFINS_ALIQUOTAST,  TB_PRODUTO::IPI_BASE,
    TB_PRODUTO::IPI_ALIQUOTA,       TB_PRODUTO::PORCENTAGEM_GLP,
    TB_PRODUTO::PORCENTAGEM_GNN,    TB_PRODUTO::PORCENTAGEM_GNI,
    TB_PRODUTO::VALOR_PARTIDA,
};

// Columns missing from the record set are skipped. This lets the same format list serve the full
// row and the four-column autocomplete.
void doFormatar(TRecordSet& aCDS, QLatin1StringView aCampo, const QString& aFormato) {
    if (TCampo* c = aCDS.FindField(campo(aCampo))) {
        c->DefinirFormatoExibicao(aFormato);
    }
}

void doFormatos(TRecordSet& aCDS) {
    doFormatar(aCDS, TB_PRODUTO::ID_PRODUTO, QStringLiteral("000000"));
    doFormatar(aCDS, TB_PRODUTO::VL_UNITARIO, QStringLiteral("##,##0.00"));
    doFormatar(aCDS, TB_PRODUTO::QUANTIDADE_TRIBUTAVEL, QStringLiteral("##0.000"));
    doFormatar(aCDS, TB_PRODUTO::ALIQUOTA_ADREM_ICMS_RET, QStringLiteral("##0.0000"));
    for (QLatin1StringView taxa : kTaxas) {
        doFormatar(aCDS, taxa, QStringLiteral("0.00"));
    }
}

// A text of the document: null when empty, so the column keeps its default.
QVariant doTexto(const QString& aTexto) {
    return aTexto.isEmpty() ? QVariant() : QVariant(aTexto);
}

} // namespace

// The issuer id is kept for the queries written in this file, which bind ID_EMPRESA themselves.
TServiceProduto::TServiceProduto(TSessaoBancoPtr aSessao, int aIdEmpresa)
    : TServiceCadastro(std::move(aSessao), doDescritor(aIdEmpresa)), fIdEmpresa(aIdEmpresa) {}

void TServiceProduto::doAposConsultar(TRecordSet& aCDS) const {
    doFormatos(aCDS);
}

void TServiceProduto::doConsultarPorId(int aId, TRecordSet& aCDS) const {
    doNovaConsulta()
        ->Select(QStringLiteral("*"))
        .From(campo(TB_PRODUTO::Tabela))
        .Where(QStringLiteral("ID_PRODUTO = :ID"))
        .ParamInteger(QStringLiteral("ID"), aId)
        .OpenSQL(&aCDS);
    // The key mark goes on ID_PRODUTO only if that column came back. First() then puts the cursor
    // on the found row; an unknown id leaves the set empty.
    if (TCampo* chave = aCDS.FindField(campo(TB_PRODUTO::ID_PRODUTO))) {
        chave->DefinirMarca(TMarcaEscrita::Chave);
    }
    doFormatos(aCDS);
    aCDS.First();
}

void TServiceProduto::doPesquisaAutoComplete(const QString& aTermo, TRecordSet& aCDS) const {
    iDatasetPtr consulta = doNovaConsulta();
    consulta->Select(QStringLiteral("ID_PRODUTO, DESCRICAO, GTIN, VL_UNITARIO"))
        .From(campo(TB_PRODUTO::Tabela))
        .ParamInteger(QStringLiteral("EMPRESA"), fIdEmpresa);
    if (aTermo.isEmpty()) {
        consulta->Where(QStringLiteral("ID_EMPRESA = :EMPRESA"));
    } else {
        // The columns and lengths of the list's search.
        QStringList condicoes;
        const QList<TCampoBusca>& busca = Descritor().Busca;
        // Builds one LIKE per search entry, each with its own parameter BUSCA0, BUSCA1 and so on.
        // For a 16-character term, CODIGO gets its first 10 characters between %, GTIN its first
        // 14, and DESCRICAO the whole term. The placeholder text comes from the session's dialect.
        for (qsizetype i = 0; i < busca.size(); ++i) {
            const QString parametro = QStringLiteral("BUSCA%1").arg(i);
            const int caracteres = busca.at(i).Caracteres;
            const QString padrao =
                QLatin1Char('%') + (caracteres > 0 ? aTermo.left(caracteres) : aTermo) + QLatin1Char('%');
            condicoes << QStringLiteral("%1 LIKE %2")
                             .arg(busca.at(i).Coluna, Sessao()->Dialeto().ParametroPadraoLike(parametro));
            consulta->ParamString(parametro, padrao);
        }
        // The OR alternatives sit in parentheses so the issuer filter applies to every one of
        // them.
        consulta->Where(
            QStringLiteral("ID_EMPRESA = :EMPRESA AND (%1)").arg(condicoes.join(QStringLiteral(" OR "))));
    }
    consulta->OrderAsc(campo(TB_PRODUTO::DESCRICAO)).Limit(kLimiteAutoComplete).OpenSQL(&aCDS);
    doFormatos(aCDS);
    aCDS.First();
}

bool TServiceProduto::IsExiste(const QString& aColuna, const QString& aValor, bool aMaiusculas) const {
    // The database compares by its collation (MariaDB's ignores case and
    // accents, some ignore trailing spaces): what it finds is compared here
    // again, exactly.
    const QString expressao = aMaiusculas ? QStringLiteral("UPPER(%1)").arg(aColuna) : aColuna;
    // The raw column is selected, not the upper-cased expression, so the loop below sees the
    // stored value.
    const std::unique_ptr<TRecordSet> achados =
        doNovaConsulta()
            ->Select(aColuna + QStringLiteral(" AS VALOR"))
            .From(campo(TB_PRODUTO::Tabela))
            .Where(QStringLiteral("ID_EMPRESA = :EMPRESA AND %1 = :VALOR").arg(expressao))
            .ParamInteger(QStringLiteral("EMPRESA"), fIdEmpresa)
            .ParamString(QStringLiteral("VALOR"), aValor)
            .OpenSQLToCDS();
    // Example: with aMaiusculas, a stored "cafe" may come back for "CAFÉ" under an
    // accent-insensitive collation. Its upper case "CAFE" differs from "CAFÉ", so it is not a
    // match. The first exact match ends the loop.
    for (achados->First(); !achados->Eof(); achados->Next()) {
        const QString valor = achados->FieldByName(QStringLiteral("VALOR")).AsString();
        if ((aMaiusculas ? valor.toUpper() : valor) == aValor) {
            return true;
        }
    }
    return false;
}

bool TServiceProduto::IsCodigoJaExiste(const QString& aCodigo) const {
    return !aCodigo.isEmpty() && IsExiste(campo(TB_PRODUTO::CODIGO), aCodigo, false);
}

bool TServiceProduto::IsGtinJaExiste(const QString& aGtin) const {
    // "SEM GTIN" is shared by any product without a barcode, so it never counts as a repeat; an
    // empty GTIN skips the query.
    return !aGtin.isEmpty() && aGtin != SemGtin && IsExiste(campo(TB_PRODUTO::GTIN), aGtin, false);
}

bool TServiceProduto::IsDescricaoJaExiste(const QString& aDescricao) const {
    // The text is upper-cased here because IsExiste compares it both with UPPER(DESCRICAO) and
    // with the upper-cased stored value.
    return !aDescricao.isEmpty() && IsExiste(campo(TB_PRODUTO::DESCRICAO), aDescricao.toUpper(), true);
}

bool TServiceProduto::IsGtinValido(const QString& aGtin) {
    // "SEM GTIN" skips the checks. Any other value must pass both the check-digit test and the
    // prefix test.
    return aGtin == SemGtin || (IsGTINDigitoValido(aGtin) && IsGTINPrefixoValido(aGtin));
}

void TServiceProduto::doPreencherPadroes(TRecordSet& aCDS) {
    // As in doFormatar, a column the record set lacks is skipped rather than raising.
    const auto definir = [&aCDS](QLatin1StringView aCampo, const QVariant& aValor) {
        if (TCampo* c = aCDS.FindField(campo(aCampo))) {
            c->DefinirValor(aValor);
        }
    };
    definir(TB_PRODUTO::ESCALA_RELEVANTE, QStringLiteral("NENHUM"));
    definir(TB_PRODUTO::GTIN, SemGtin);
    definir(TB_PRODUTO::VL_UNITARIO, 0.0);
    definir(TB_PRODUTO::UND, QStringLiteral("UN"));
    definir(TB_PRODUTO::UND_TRIBUTAVEL, QStringLiteral("UN"));
    definir(TB_PRODUTO::QUANTIDADE_TRIBUTAVEL, 1.0);
    definir(TB_PRODUTO::ORIGEM, QStringLiteral("0"));
    definir(TB_PRODUTO::ID_CSTPIS, QStringLiteral("49"));
    definir(TB_PRODUTO::ID_CSTCOFINS, QStringLiteral("49"));
    definir(TB_PRODUTO::ID_CSTIPI, QStringLiteral("53"));
    definir(TB_PRODUTO::MODALIDADE_ICMS, kModalidadeIcmsPadrao);
    definir(TB_PRODUTO::MODALIDADE_ICMS_ST, kModalidadeIcmsStPadrao);
    definir(TB_PRODUTO::ALIQUOTA_ADREM_ICMS_RET, 0.0);
    for (QLatin1StringView taxa : kTaxas) {
        definir(taxa, 0.0);
    }
}

void TServiceProduto::doGravarProdutosXml(const TNFe& aNFe, TResumoImportacao& aResumo,
                                          const std::function<void(int, int)>& aProgressoItem) const {
    // An empty row of the table gives the columns with their types.
    TRecordSet linha;
    // WHERE 1 = 0 returns no rows but gives linha the table's columns and types. That is why
    // FieldByName below finds every column it writes.
    doNovaConsulta()
        ->Select(QStringLiteral("*"))
        .From(campo(TB_PRODUTO::Tabela))
        .Where(QStringLiteral("1 = 0"))
        .OpenSQL(&linha);

    // CFOP is stored only from a normal-purpose document. An interna operation fills
    // VENDA_CFOP_DENTRO; any other destination fills VENDA_CFOP_FORA.
    const bool normal = aNFe.Ide.finNFe == TpcnFinalidadeNFe::fnNormal;
    const bool interna = aNFe.Ide.idDest == TpcnDestinoOperacao::doInterna;
    // CST for the normal regime and Simples Nacional above the sub-limit,
    // CSOSN for Simples Nacional and MEI.
    const bool usaCst =
        aNFe.Emit.CRT == TpcnCRT::crtRegimeNormal || aNFe.Emit.CRT == TpcnCRT::crtSimplesExcessoReceita;
    const int total = static_cast<int>(aNFe.Det.size());
    int posicao = 0;
    for (const TDetCollectionItem& det : aNFe.Det) {
        // The progress callback runs before the checks, so duplicates and a failing item are
        // reported as well.
        ++posicao;
        if (aProgressoItem) {
            aProgressoItem(posicao, total);
        }
        const TProd& prod = det.Prod;
        // The checks run in this order and stop at the first repeat. A repeat is skipped before
        // the quantity test, so a duplicate with zero quantity does not raise.
        if (IsGtinJaExiste(prod.cEAN) || IsCodigoJaExiste(prod.cProd) || IsDescricaoJaExiste(prod.xProd)) {
            ++aResumo.Duplicados;
            continue;
        }
        // qCom is the divisor of the taxable factor below, so a zero or negative quantity stops
        // the import before any row is appended. For example, qTrib 12 over qCom 1 gives 12.000,
        // and 1 over 3 gives 0.333.
        if (prod.qCom.valor <= 0) {
            throw EKardoException(
                QStringLiteral("Erro [IMPORTAR PRODUTOS]: o item %1 (%2) tem quantidade comercial zero.")
                    .arg(posicao)
                    .arg(prod.cProd));
        }
        const TImposto& imposto = det.Imposto;
        // Each item gets one buffered row in linha. Cancel discards it after the insert, so linha
        // never accumulates rows.
        linha.Append();
        const auto definir = [&linha](QLatin1StringView aCampo, const QVariant& aValor) {
            linha.FieldByName(campo(aCampo)).DefinirValor(aValor);
        };
        definir(TB_PRODUTO::GTIN, doTexto(prod.cEAN));
        definir(TB_PRODUTO::DESCRICAO, doTexto(prod.xProd.toUpper()));
        definir(TB_PRODUTO::UND, doTexto(prod.uCom.toUpper()));
        definir(TB_PRODUTO::VL_UNITARIO, prod.vUnCom.valor);
        definir(TB_PRODUTO::NCM, doTexto(prod.NCM));
        definir(TB_PRODUTO::ORIGEM, doOrigParaCodigo(imposto.ICMS.orig));
        if (normal) {
            definir(interna ? TB_PRODUTO::VENDA_CFOP_DENTRO : TB_PRODUTO::VENDA_CFOP_FORA,
                    doTexto(prod.CFOP));
        }
        // CST and CSOSN both land in the CST column; usaCst picks which code is converted.
        definir(TB_PRODUTO::CST, doTexto(usaCst ? doCSTIcmsParaCodigo(imposto.ICMS.CST)
                                                : doCSOSNParaCodigo(imposto.ICMS.CSOSN)));
        definir(TB_PRODUTO::ICMS_ALIQUOTA, imposto.ICMS.pICMS.valor);
        definir(TB_PRODUTO::ID_CSTPIS, doTexto(doCSTPisParaCodigo(imposto.PIS.CST)));
        definir(TB_PRODUTO::PIS_ALIQUOTA, imposto.PIS.pPIS.valor);
        definir(TB_PRODUTO::ID_CSTCOFINS, doTexto(doCSTCofinsParaCodigo(imposto.COFINS.CST)));
        definir(TB_PRODUTO::COFINS_ALIQUOTA, imposto.COFINS.pCOFINS.valor);
        definir(TB_PRODUTO::ID_CSTIPI, doTexto(doCSTIpiParaCodigo(imposto.IPI.CST)));
        definir(TB_PRODUTO::IPI_ALIQUOTA, imposto.IPI.pIPI.valor);
        definir(TB_PRODUTO::CEST, doTexto(prod.CEST));
        definir(TB_PRODUTO::UND_TRIBUTAVEL, doTexto(prod.uTrib.toUpper()));
        // ANP is always written as a number's text. An item without fuel data therefore gets "0"
        // rather than null.
        definir(TB_PRODUTO::ANP, QString::number(prod.comb.cProdANP));
        definir(TB_PRODUTO::DESCRICAO_ANP, doTexto(prod.comb.descANP.toUpper()));
        definir(TB_PRODUTO::PORCENTAGEM_GLP, prod.comb.pGLP.valor);
        definir(TB_PRODUTO::PORCENTAGEM_GNN, prod.comb.pGNn.valor);
        definir(TB_PRODUTO::PORCENTAGEM_GNI, prod.comb.pGNi.valor);
        definir(TB_PRODUTO::CODIGO, doTexto(prod.cProd));
        definir(TB_PRODUTO::ID_EMPRESA, fIdEmpresa);
        definir(TB_PRODUTO::ESCALA_RELEVANTE, QStringLiteral("NENHUM"));
        // The column keeps 3 decimals: the factor is rounded to them.
        definir(TB_PRODUTO::QUANTIDADE_TRIBUTAVEL,
                std::round(prod.qTrib.valor / prod.qCom.valor * 1000.0) / 1000.0);
        definir(TB_PRODUTO::IPI_ENQUADRAMENTO, doTexto(imposto.IPI.cEnq));
        definir(TB_PRODUTO::IPI_SELO, doTexto(imposto.IPI.cSelo));
        // The seal quantity is set only when positive; otherwise the column keeps whatever Append
        // gave it.
        if (imposto.IPI.qSelo > 0) {
            definir(TB_PRODUTO::IPI_SELOQT, imposto.IPI.qSelo);
        }
        definir(TB_PRODUTO::IPI_CNPJPRODUTO, doTexto(imposto.IPI.CNPJProd));
        definir(TB_PRODUTO::INFO_PRODUTO, doTexto(det.infAdProd));
        // On a failed insert the buffered row is cancelled before the rethrow, so linha holds no
        // half-filled row.
        try {
            doInserir(linha);
        } catch (...) {
            linha.Cancel();
            throw;
        }
        linha.Cancel();
        ++aResumo.Inseridos;
    }
}
