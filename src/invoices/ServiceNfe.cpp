/*
 * Reads and writes invoice headers (TB_NFE) and their items (TB_NFE_ITEM) for the issuer of the
 * current database session, through query objects that the session hands out. The helpers in the
 * anonymous namespace build the shared key filter (issuer, series, number, environment), the
 * UPDATE and COUNT statements, and the checked header INSERT. TServiceNfe numbers a new invoice
 * from the issuer row that TdmDados loads, then fills, inserts, clones, updates or deletes its
 * header. TServiceNfeItem opens, formats and deletes items. Most public methods catch any
 * std::exception and rethrow it through doRelancarComPrefixo, with a bracketed prefix that names
 * the failed operation.
 */
#include "invoices/ServiceNfe.h"

#include "core/ContextoAplicacao.h"
#include "core/Erro.h"
#include "data/DataModuleDados.h"
#include "data/DatasetFactory.h"
#include "data/Dialeto.h"
#include "data/HelperDataSet.h"
#include "invoices/StatusNfe.h"
#include "nfe/Chave/ChaveAcesso.h"
#include "schema/Esquema.h"
#include "schema/tabelas/TabelaEmpresa.h"
#include "schema/tabelas/TabelaNfe.h"
#include "schema/tabelas/TabelaNfeItem.h"

#include <QRandomGenerator>

#include <functional>
#include <initializer_list>

namespace {

// One prefix per operation, passed to doRelancarComPrefixo so that a rethrown message starts with
// the bracketed name of the step that failed.
const QString kPrefixoXmlPorChave = QStringLiteral("[CONSULTAR XML NF-E POR CHAVE] ");
const QString kPrefixoXmlPorNumero = QStringLiteral("[CONSULTAR XML NF-E POR NÚMERO] ");
const QString kPrefixoConsultarNfe = QStringLiteral("[CONSULTAR NF-E POR NÚMERO] ");
const QString kPrefixoCarregarDados = QStringLiteral("[CARREGAR DADOS] ");
const QString kPrefixoGravarStatus = QStringLiteral("[GRAVAR STATUS NF-E] ");
const QString kPrefixoGravarXml = QStringLiteral("[GRAVAR XML NF-E] ");
const QString kPrefixoGravarAjuste = QStringLiteral("[GRAVAR AJUSTE NF-E] ");
const QString kPrefixoGravarCancelamento = QStringLiteral("[GRAVAR CANCELAMENTO NF-E] ");

// Columns of the invoice list, in the order the list screen shows them.
const QString kColunasLista = QStringLiteral(
    "N.ID_EMPRESA, N.SERIE, N.NUMERO, N.CHAVE_ACESSO, N.ID_PESSOA, N.ID_NATOPERACAO, N.DT_EMISSAO, "
    "N.DTHR_SAIDA, N.TIPO_NFE, N.TIPO_EMISSAO, N.FINALIDADE, N.FORMA_PAGAMENTO, N.TIPOFRETE, "
    "N.OBSERVACAO, N.ID_TRANSPORTADORA, N.CARRO_PLACA, N.VOL_QUANTIDADE, N.VOL_ESPECIE, N.VOL_MARCA, "
    "N.VOL_NUMERO, N.VOL_PESOLIQUIDO, N.VOL_PESOBRUTO, N.SITUACAO, N.PROTOCOLO, N.DHRECBTO, N.NPROT, "
    "N.CSTAT, N.XMOTIVO, N.VL_BASE_ICMS, N.VL_ICMS, N.VL_BASE_ICMS_ST, N.VL_ICMS_ST, N.VL_DESCONTO, "
    "N.VL_PRODUTOS, N.VL_FRETE, N.VL_SEGURO, N.VL_OUTRAS, N.VL_IPI, N.VL_TOTAL_NF, N.VL_PIS, "
    "N.VL_COFINS, N.VL_APROXI_IMPOSTO, N.AMBIENTE, N.MEIO_PAGAMENTO, N.NFE_REFERENCIADA, "
    "N.VL_IPI_DEVOLUCAO, N.DESTINO_OPERACAO, N.CLIENTE_CONSUMIDOR_FINAL, N.CODIGO_NUMERICO, P.NOME, "
    "P.EMAIL, N.USAR_ENDERECO_ENTREGA, N.PEDIDO, N.TIPO_ATENDIMENTO, N.V_ICMS_UF_REMET, "
    "N.V_ICMS_UF_DEST");

// Money columns of the list, all shown with the format "##,##0.00" after the list opens.
const std::initializer_list<QLatin1StringView> kColunasDinheiroLista = {
    TB_NFE::VL_BASE_ICMS,    TB_NFE::VL_ICMS,           TB_NFE::VL_BASE_ICMS_ST,
    TB_NFE::VL_ICMS_ST,      TB_NFE::VL_DESCONTO,       TB_NFE::VL_PRODUTOS,
    TB_NFE::VL_FRETE,        TB_NFE::VL_SEGURO,         TB_NFE::VL_OUTRAS,
    TB_NFE::VL_IPI,          TB_NFE::VL_TOTAL_NF,       TB_NFE::VL_PIS,
    TB_NFE::VL_COFINS,       TB_NFE::VL_APROXI_IMPOSTO, TB_NFE::VL_IPI_DEVOLUCAO,
    TB_NFE::V_ICMS_UF_REMET, TB_NFE::V_ICMS_UF_DEST,
};

// Pattern for a LIKE that matches the text anywhere: "ana" becomes "%ana%".
QString doContem(const QString& aTexto) {
    return QLatin1Char('%') + aTexto + QLatin1Char('%');
}

// Sets the same write mark on each named column of the open record set, looking each one up with
// FieldByName.
void doMarcar(TRecordSet& aCDS, std::initializer_list<QLatin1StringView> aCampos, TMarcaEscrita aMarca) {
    for (const QLatin1StringView campo : aCampos) {
        aCDS.FieldByName(QString(campo)).DefinirMarca(aMarca);
    }
}

// Sets the same display format on each named column of the open record set.
void doFormatar(TRecordSet& aCDS, std::initializer_list<QLatin1StringView> aCampos, const QString& aFormato) {
    for (const QLatin1StringView campo : aCampos) {
        aCDS.FieldByName(QString(campo)).DefinirFormatoExibicao(aFormato);
    }
}

// "WHERE" of one invoice: issuer, series, number and environment.
iDataset& doFiltroNfe(iDataset& aConsulta, const QString& aApelido, int aIdEmpresa, int aSerie, int aNumero,
                      const QString& aAmbiente) {
    // An empty alias leaves the column names bare; "I" gives "I.ID_EMPRESA = :ID_EMPRESA AND
    // I.SERIE = ...". The dataset is returned so that the caller can go on chaining WhereAdd,
    // ordering or execution.
    const QString p = aApelido.isEmpty() ? QString() : aApelido + QLatin1Char('.');
    return aConsulta
        .Where(QStringLiteral("%1ID_EMPRESA = :ID_EMPRESA AND %1SERIE = :SERIE AND %1NUMERO = :NUMERO AND "
                              "%1AMBIENTE = :AMBIENTE")
                   .arg(p))
        .ParamInteger(QStringLiteral("ID_EMPRESA"), aIdEmpresa)
        .ParamInteger(QStringLiteral("SERIE"), aSerie)
        .ParamInteger(QStringLiteral("NUMERO"), aNumero)
        .ParamString(QStringLiteral("AMBIENTE"), aAmbiente);
}

// Runs "UPDATE TB_NFE SET <aSet>" on one invoice. aParametrosSet binds the parameters named in
// aSet before the key filter is added. The issuer is always taken from the session, so only the
// session issuer's rows can change.
void doUpdateNfe(const TSessaoBanco& s, const QString& aSet,
                 const std::function<void(iDataset&)>& aParametrosSet, int aSerie, int aNumero,
                 const QString& aAmbiente) {
    iDatasetPtr consulta = s.NovaConsulta();
    consulta->Sql(QStringLiteral("UPDATE TB_NFE SET %1").arg(aSet));
    aParametrosSet(*consulta);
    doFiltroNfe(*consulta, {}, s.IdEmpresaEmissora(), aSerie, aNumero, aAmbiente).ExecSQL();
}

// True when at least one row has this issuer, series, number and environment (COUNT(*) > 0).
bool doExisteNfe(const TSessaoBanco& s, int aIdEmpresa, int aSerie, int aNumero, const QString& aAmbiente) {
    iDatasetPtr consulta = s.NovaConsulta();
    consulta->Select(QStringLiteral("COUNT(*)")).From(TB_NFE::Tabela);
    return doFiltroNfe(*consulta, {}, aIdEmpresa, aSerie, aNumero, aAmbiente).ToResultInteger() > 0;
}

// The four values that identify one invoice. They are copied out of a row so that they can still
// be checked after that row or the transaction has changed.
struct TChaveNfe {
    int IdEmpresa;
    int Serie;
    int Numero;
    QString Ambiente;
};

// Reads the key from the current row of aCDS. The integer columns are narrowed to int.
TChaveNfe doChaveDe(const TRecordSet& aCDS) {
    return {static_cast<int>(aCDS.FieldByName(TB_NFE::ID_EMPRESA).AsInteger()),
            static_cast<int>(aCDS.FieldByName(TB_NFE::SERIE).AsInteger()),
            static_cast<int>(aCDS.FieldByName(TB_NFE::NUMERO).AsInteger()),
            aCDS.FieldByName(TB_NFE::AMBIENTE).AsString()};
}

// Throws the same duplicate message that doMensagemNfeDuplicada gives callers who test the key
// themselves.
[[noreturn]] void doFalhaDuplicada(const TChaveNfe& aChave) {
    throw EKardoException(TServiceNfe::doMensagemNfeDuplicada(aChave.Serie, aChave.Numero, aChave.Ambiente));
}

// INSERT of the current row of a record set, as the register screens save.
void doInserirRegistro(const TSessaoBanco& s, const QString& aTabela, TRecordSet& aCDS) {
    // THelperDataSet builds both the statement and its parameters from the columns of the current
    // row. The SQL and the parameters therefore always follow the same column set.
    const QString sql = THelperDataSet::doMontaSQLInsert(aTabela, aCDS);
    TListaParametros parametros;
    THelperDataSet::doMontaParametrosInsert(parametros, aCDS);
    s.NovaConsulta()->Sql(sql).SetParams(parametros).ExecSQL();
}

// The header INSERT, refused when the key is taken. Two workstations may
// compute the same number (nothing is reserved): the key is checked before
// the insert, and a failed insert outside a transaction is checked again so
// that the primary key's refusal reads as the same message. Inside a
// transaction the caller checks after rolling back (PostgreSQL refuses any
// statement in a failed transaction).
void doInserirCabecalho(const TSessaoBanco& s, TRecordSet& aCDS) {
    // Posts any pending edit first, so that the key read below and the INSERT both use the values
    // as typed.
    if (aCDS.Estado() != TEstadoRecordSet::Navegacao) {
        aCDS.Post();
    }
    // The key is taken before the insert so that the catch below can look it up again.
    const TChaveNfe chave = doChaveDe(aCDS);
    if (doExisteNfe(s, chave.IdEmpresa, chave.Serie, chave.Numero, chave.Ambiente)) {
        doFalhaDuplicada(chave);
    }
    // A failure that is not a duplicate key, or any failure inside a transaction, is rethrown
    // unchanged.
    try {
        doInserirRegistro(s, QString(TB_NFE::Tabela), aCDS);
    } catch (const EKardoException&) {
        // Outside a transaction the failed statement leaves the connection usable, so the lookup
        // can run. If the key exists now, another workstation inserted it between the check and
        // the insert.
        if (!s.Conexao()->isTransacaoAberta() &&
            doExisteNfe(s, chave.IdEmpresa, chave.Serie, chave.Numero, chave.Ambiente)) {
            doFalhaDuplicada(chave);
        }
        throw;
    }
}

// The numeric columns of the item table other than those with a format of
// their own: tax bases, rates, values and percentages.
QStringList doColunasImpostoItem() {
    // Built on the first call from the schema and kept for the life of the program. Every later
    // call returns the same list.
    static const QStringList colunas = [] {
        // Columns that doAbrirItens formats on their own. They are left out so that the general
        // "#0.00" format does not overwrite them.
        const QStringList proprias = {
            QString(TB_NFE_ITEM::QUANTIDADE),  QString(TB_NFE_ITEM::QUANTIDADE_TRIBUTAVEL),
            QString(TB_NFE_ITEM::VL_UNITARIO), QString(TB_NFE_ITEM::SUB_TOTAL),
            QString(TB_NFE_ITEM::VL_DESCONTO), QString(TB_NFE_ITEM::VL_OUTROS),
            QString(TB_NFE_ITEM::VL_FRETE),    QString(TB_NFE_ITEM::VL_SEGURO),
            QString(TB_NFE_ITEM::VL_TOTAL),
        };
        QStringList lista;
        for (const TColunaEsquema& c : TEsquema::Tabela(QString(TB_NFE_ITEM::Tabela)).Colunas) {
            // Only numeric columns are kept. Text and date columns of the item table are never
            // formatted.
            if (c.Tipo == TTipoColuna::Numerico && !proprias.contains(QString(c.Nome))) {
                lista.append(QString(c.Nome));
            }
        }
        return lista;
    }();
    return colunas;
}

// Any issuer: an access key names one invoice.
void doAbrirXmlPorChave(const TSessaoBanco& s, const QString& aChave, TRecordSet& aCDS) {
    // The only filter is the access key: neither the issuer nor the environment is checked. An
    // unknown key opens an empty record set.
    s.NovaConsulta()
        ->Select(QString(TB_NFE::XML))
        .From(TB_NFE::Tabela)
        .Where(QStringLiteral("CHAVE_ACESSO = :CHAVE_ACESSO"))
        .ParamString(QStringLiteral("CHAVE_ACESSO"), aChave)
        .OpenSQL(&aCDS);
}

// Counts the session issuer's invoices with one SITUACAO value.
int doContarSituacao(const TSessaoBanco& s, const QString& aSituacao) {
    return static_cast<int>(s.NovaConsulta()
                                ->Select(QStringLiteral("COUNT(*)"))
                                .From(TB_NFE::Tabela)
                                .Where(QStringLiteral("ID_EMPRESA = :ID_EMPRESA AND SITUACAO = :SITUACAO"))
                                .ParamInteger(QStringLiteral("ID_EMPRESA"), s.IdEmpresaEmissora())
                                .ParamString(QStringLiteral("SITUACAO"), aSituacao)
                                .ToResultInteger());
}

} // namespace

// --- TServiceNfe --------------------------------------------------------------

TServiceNfe::TServiceNfe(TdmDados& aDados) : fDados(aDados), fSessao(aDados.Sessao()) {}

// Each call asks the session for a new query object, so no statement state is shared between
// calls.
iDatasetPtr TServiceNfe::doNovaConsulta() const {
    return fSessao->NovaConsulta();
}

// The issuer that scopes every query that does not take an issuer as an argument.
int TServiceNfe::doEmissorDaSessao() const {
    return fSessao->IdEmpresaEmissora();
}

// Opens the list with rows, filtered by aTermo and capped at aLimite.
void TServiceNfe::doConsultar(const QString& aTermo, TRecordSet& aCDS, int aLimite) {
    doAbrirLista(aTermo, aCDS, aLimite, false);
}

// Lists the session issuer's invoices, newest number first, with the person's NOME and EMAIL
// joined by LeftJoin, so an invoice without a matching person still appears. With aVazia the
// statement returns no rows but still gives the record set every column, mark and format.
// doNovaNfe uses this to get an empty record set to append into.
void TServiceNfe::doAbrirLista(const QString& aTermo, TRecordSet& aCDS, int aLimite, bool aVazia) {
    iDatasetPtr consulta = doNovaConsulta();
    consulta->Select(kColunasLista)
        .From(QStringLiteral("TB_NFE N"))
        .LeftJoin(QStringLiteral("TB_PESSOA P"), QStringLiteral("N.ID_PESSOA"), QStringLiteral("P.ID_PESSOA"))
        .Where(QStringLiteral("N.ID_EMPRESA = :ID_EMPRESA"))
        .ParamInteger(QStringLiteral("ID_EMPRESA"), doEmissorDaSessao());
    // An empty term lists everything. A term is matched either as an invoice number or as part of
    // the person's name.
    if (!aTermo.isEmpty()) {
        bool numero = false;
        // Only the trimmed term is read as a number: "42" gives NUMERO = 42 or a name containing
        // "42". "ana" is not a number, so NUMERO is bound to 0 and only the name test can match.
        // The LIKE pattern uses the term as typed, without trimming.
        const int valor = aTermo.trimmed().toInt(&numero);
        consulta
            ->WhereAdd(QStringLiteral("AND (N.NUMERO = :NUMERO OR P.NOME LIKE %1)")
                           .arg(fSessao->Dialeto().ParametroPadraoLike(QStringLiteral("NOME"))))
            .ParamInteger(QStringLiteral("NUMERO"), numero ? valor : 0)
            .ParamString(QStringLiteral("NOME"), doContem(aTermo));
    }
    // Added after the term filter, so that "1 = 0" comes last and no row can match.
    if (aVazia) {
        consulta->WhereAdd(QStringLiteral("AND 1 = 0"));
    }
    // Last: the statement has one SELECT, so the limit goes right on every
    // database (after it on Firebird, at the end on the others).
    consulta->OrderDesc(QStringLiteral("N.NUMERO")).Limit(aLimite).OpenSQL(&aCDS);
    // NOME and EMAIL come from TB_PESSOA, not TB_NFE. They get the Nenhuma mark, while the four
    // key columns get Chave.
    doMarcar(aCDS, {QLatin1StringView("NOME"), QLatin1StringView("EMAIL")}, TMarcaEscrita::Nenhuma);
    doMarcar(aCDS, {TB_NFE::AMBIENTE, TB_NFE::ID_EMPRESA, TB_NFE::SERIE, TB_NFE::NUMERO},
             TMarcaEscrita::Chave);
    // Invoice numbers are shown with six digits: 42 shows as 000042.
    doFormatar(aCDS, {TB_NFE::NUMERO}, QStringLiteral("000000"));
    doFormatar(aCDS, {TB_NFE::VOL_PESOLIQUIDO}, QStringLiteral("0.000"));
    doFormatar(aCDS, kColunasDinheiroLista, QStringLiteral("##,##0.00"));
    // Leaves the cursor on the first row. On an empty result there is none.
    aCDS.First();
}

// Opens every column of one invoice of the session issuer. No match gives an empty record set, not
// an error.
void TServiceNfe::doConsultarNfe(int aNumero, int aSerie, const QString& aAmbiente, TRecordSet& aCDs) {
    try {
        iDatasetPtr consulta = doNovaConsulta();
        consulta->Select(QStringLiteral("*")).From(TB_NFE::Tabela);
        doFiltroNfe(*consulta, {}, doEmissorDaSessao(), aSerie, aNumero, aAmbiente).OpenSQL(&aCDs);
    } catch (const std::exception& e) {
        doRelancarComPrefixo(kPrefixoConsultarNfe, e);
    }
}

// Only DHRECBTO counts, and its time of day is ignored. With a start and end on the same day, the
// range runs from that day's midnight up to, but not including, the next midnight, so a receipt at
// 23:59 counts. Join, not the list's LeftJoin, is used for the person, so an invoice without a
// matching TB_PESSOA row is left out.
void TServiceNfe::doConsultarNfeStatusPeriodo(const QDateTime& aDataInicio, const QDateTime& aDataFinal,
                                              const QString& aStatus, TRecordSet& aCDs) {
    // Days compared as a half-open range of date-times: the same on every
    // database (SQLite keeps date-times as text, where CAST AS DATE fails).
    doNovaConsulta()
        ->Select(QStringLiteral("N.NUMERO, N.SERIE, N.CHAVE_ACESSO, N.AMBIENTE, N.DHRECBTO, N.VL_TOTAL_NF, "
                                "P.NOME"))
        .From(QStringLiteral("TB_NFE N"))
        .Join(QStringLiteral("TB_PESSOA P"), QStringLiteral("N.ID_PESSOA"), QStringLiteral("P.ID_PESSOA"))
        .Where(QStringLiteral("N.SITUACAO = :SITUACAO AND N.ID_EMPRESA = :EMPRESA AND N.DHRECBTO >= :DTI AND "
                              "N.DHRECBTO < :DTF"))
        .ParamString(QStringLiteral("SITUACAO"), aStatus)
        .ParamInteger(QStringLiteral("EMPRESA"), doEmissorDaSessao())
        .ParamDateTime(QStringLiteral("DTI"), aDataInicio.date().startOfDay())
        .ParamDateTime(QStringLiteral("DTF"), aDataFinal.date().addDays(1).startOfDay())
        .OrderDesc(QStringLiteral("N.NUMERO"))
        .OpenSQL(&aCDs);
}

// Fills four record sets for one invoice of the session issuer, in a fixed order. Index 0 gets the
// header with the operation's description as NATUREZA_OPERACAO, 1 the customer, 2 the carrier with
// its city and state, and 3 the items joined to their products. Each one can be empty without
// error.
void TServiceNfe::doCarregaDataSetNotaFiscal(int aNumeroNota, int aSerie, const QString& aCodigoCliente,
                                             const QString& aAmbiente, const std::vector<TRecordSet*>& ACDS) {
    try {
        // Checked inside the try, so this message also gets the "[CARREGAR DADOS]" prefix.
        if (ACDS.size() != 4) {
            throw EKardoException(
                QStringLiteral("Esperados 4 conjuntos de dados (nota, cliente, transportadora e itens); "
                               "informados %1.")
                    .arg(ACDS.size()));
        }
        // The issuer is read once and used by all four statements.
        const int emissor = doEmissorDaSessao();
        // One query object, four statements, each with its own parameters.
        iDatasetPtr consulta = doNovaConsulta();

        // Join, not LeftJoin: a header whose ID_NATOPERACAO matches no operation is not returned.
        consulta->Select(QStringLiteral("N.*, O.DESCRICAO AS NATUREZA_OPERACAO"))
            .From(QStringLiteral("TB_NFE N"))
            .Join(QStringLiteral("TB_NATOPERACAO O"), QStringLiteral("N.ID_NATOPERACAO"),
                  QStringLiteral("O.ID_NATOPERACAO"));
        // The alias "N" is needed because both joined tables have their own columns next to the
        // invoice's.
        doFiltroNfe(*consulta, QStringLiteral("N"), emissor, aSerie, aNumeroNota, aAmbiente).OpenSQL(ACDS[0]);

        // The customer is found by aCodigoCliente, not by the invoice's ID_PESSOA. A blank code or
        // a code like "12a" is bound as -1.
        bool numero = false;
        const int idPessoa = aCodigoCliente.trimmed().toInt(&numero);
        consulta->Select(QStringLiteral("*"))
            .From(QStringLiteral("TB_PESSOA"))
            .Where(QStringLiteral("ID_PESSOA = :ID_PESSOA"))
            // A code that is not a number matches no customer.
            .ParamInteger(QStringLiteral("ID_PESSOA"), numero ? idPessoa : -1)
            .OpenSQL(ACDS[1]);

        // The carrier is reached through the invoice row, so an invoice without a carrier, or a
        // carrier whose CIDADE matches no COD_IBGE, leaves this record set empty.
        consulta->Select(QStringLiteral("DISTINCT T.*, C.DESCRICAO AS CIDADE_DESCRICAO, C.ID_UF AS UF"))
            .From(QStringLiteral("TB_TRANSPORTADORA T"))
            .Join(QStringLiteral("TB_NFE N"), QStringLiteral("N.ID_TRANSPORTADORA"),
                  QStringLiteral("T.ID_TRANSPORTADORA"))
            .Join(QStringLiteral("TB_CIDADE C"), QStringLiteral("T.CIDADE"), QStringLiteral("C.COD_IBGE"));
        doFiltroNfe(*consulta, QStringLiteral("N"), emissor, aSerie, aNumeroNota, aAmbiente).OpenSQL(ACDS[2]);

        // The record set names a repeated column NOME_1, so the product's
        // copies of the item's columns arrive as CEST_1, UND_1 and so on.
        consulta->Select(QStringLiteral("I.*, P.*"))
            .From(QStringLiteral("TB_NFE_ITEM I"))
            .Join(QStringLiteral("TB_PRODUTO P"), QStringLiteral("I.ID_PRODUTO"),
                  QStringLiteral("P.ID_PRODUTO"));
        // The product must belong to the same issuer as the invoice. An item whose product is
        // registered only for another issuer is not returned. Items come in ITEM order.
        doFiltroNfe(*consulta, QStringLiteral("I"), emissor, aSerie, aNumeroNota, aAmbiente)
            .WhereAdd(QStringLiteral("AND P.ID_EMPRESA = :ID_EMPRESA_PRODUTO"))
            .ParamInteger(QStringLiteral("ID_EMPRESA_PRODUTO"), emissor)
            .OrderAsc(QStringLiteral("I.ITEM"))
            .OpenSQL(ACDS[3]);
        // Each of the four record sets is left on its first row.
        for (TRecordSet* cds : ACDS) {
            cds->First();
        }
    } catch (const std::exception& e) {
        doRelancarComPrefixo(kPrefixoCarregarDados, e);
    }
}

// Returns the stored XML text for an access key of any issuer. A missing key throws "XML não
// encontrado !", with the prefix added by the catch. A row whose XML column is empty still returns
// that empty text.
QString TServiceNfe::doRetornaXMLNFePorChave(const QString& aChave) {
    try {
        TRecordSet cds;
        doAbrirXmlPorChave(*fSessao, aChave, cds);
        if (cds.IsEmpty()) {
            throw EKardoException(QStringLiteral("XML não encontrado !"));
        }
        return cds.FieldByName(TB_NFE::XML).AsString();
    } catch (const std::exception& e) {
        doRelancarComPrefixo(kPrefixoXmlPorChave, e);
    }
}

// Same lookup as above, but the caller gets the record set, and an empty result is not an error.
void TServiceNfe::doCapturaXMLNFePorChave(const QString& aChave, TRecordSet& aCDS) {
    try {
        doAbrirXmlPorChave(*fSessao, aChave, aCDS);
    } catch (const std::exception& e) {
        doRelancarComPrefixo(kPrefixoXmlPorChave, e);
    }
}

// Opens only the XML column of one invoice of the session issuer. An empty record set means no
// such invoice.
void TServiceNfe::doCapturaXMLNFePorNumero(int aNumeroNota, int aSerie, const QString& aAmbiente,
                                           TRecordSet& aCDS) {
    try {
        iDatasetPtr consulta = doNovaConsulta();
        consulta->Select(QString(TB_NFE::XML)).From(TB_NFE::Tabela);
        doFiltroNfe(*consulta, {}, doEmissorDaSessao(), aSerie, aNumeroNota, aAmbiente).OpenSQL(&aCDS);
    } catch (const std::exception& e) {
        doRelancarComPrefixo(kPrefixoXmlPorNumero, e);
    }
}

// Next number for the series and environment: the highest stored number plus one, raised to the
// issuer's NUMERO_NOTA when that is higher. With a highest of 41 and NUMERO_NOTA 100 it gives 100.
// With no invoices and NUMERO_NOTA 0 it gives 1. Nothing is reserved, so two callers can get the
// same number.
int TServiceNfe::doGeraNumeroNfe(int aIdEmpresa, int aSerie, const QString& aAmbiente) {
    try {
        // COALESCE turns the NULL MAX of a series with no invoices into 0, so the first number is
        // 1.
        const int proximo =
            static_cast<int>(doNovaConsulta()
                                 ->Select(QStringLiteral("COALESCE(MAX(NUMERO), 0) + 1"))
                                 .From(TB_NFE::Tabela)
                                 .Where(QStringLiteral("ID_EMPRESA = :ID_EMPRESA AND SERIE = :SERIE AND "
                                                       "AMBIENTE = :AMBIENTE"))
                                 .ParamInteger(QStringLiteral("ID_EMPRESA"), aIdEmpresa)
                                 .ParamInteger(QStringLiteral("SERIE"), aSerie)
                                 .ParamString(QStringLiteral("AMBIENTE"), aAmbiente)
                                 .ToResultInteger());
        // NUMERO_NOTA lets a company go on with a numbering begun elsewhere.
        TdmDados& dados = fDados;
        dados.doLocalizaEmissor();
        // Read from the emissor row that doLocalizaEmissor moved to, not from aIdEmpresa.
        const int piso =
            static_cast<int>(dados.cdsEmissores.FieldByName(TB_EMPRESA::NUMERO_NOTA).AsInteger());
        return proximo < piso ? piso : proximo;
    } catch (const std::exception& e) {
        // Errors are rethrown with their message, without an operation prefix.
        throw EKardoException(doMensagemDe(e));
    }
}

// Chooses the series, environment and number for a new invoice from the issuer's settings. Any
// WS_TIPO_AMBIENTE other than "P", after trimming and upper-casing, gives environment "H" with
// SERIE_INICIAL. "P" gives the higher of SERIE and SERIE_INICIAL: SERIE 2 with SERIE_INICIAL 5
// gives series 5.
TNumeracaoNovaNfe TServiceNfe::doSerieAmbienteNovaNfe() {
    TdmDados& dados = fDados;
    dados.doLocalizaEmissor();
    const TRecordSet& emissor = dados.cdsEmissores;
    const int serie = static_cast<int>(emissor.FieldByName(TB_EMPRESA::SERIE).AsInteger());
    const int serieInicial = static_cast<int>(emissor.FieldByName(TB_EMPRESA::SERIE_INICIAL).AsInteger());
    TNumeracaoNovaNfe nova;
    // " p" also counts as "P", because the value is trimmed and upper-cased before the comparison.
    if (emissor.FieldByName(TB_EMPRESA::WS_TIPO_AMBIENTE).AsString().trimmed().toUpper() !=
        QLatin1String("P")) {
        nova.Serie = serieInicial;
        nova.Ambiente = QStringLiteral("H");
    } else {
        // The number is counted in the series the invoice takes, so that the
        // next one follows the last stored there.
        nova.Serie = serie < serieInicial ? serieInicial : serie;
        nova.Ambiente = QStringLiteral("P");
    }
    // The number is counted in the chosen series and environment, under the emissor row's id.
    nova.Numero = doGeraNumeroNfe(dados.IdEmpresaEmissora(), nova.Serie, nova.Ambiente);
    return nova;
}

// Appends a new invoice row with its key and defaults and leaves it in insert state. Nothing is
// written to the database. A record set that has never been opened is first opened empty through
// doAbrirLista, so that it has the list's columns to fill.
void TServiceNfe::doNovaNfe(TRecordSet& aCDS) {
    // A record set already open keeps its columns and rows, and the new row is appended after
    // them.
    if (aCDS.QuantidadeCampos() == 0) {
        doAbrirLista(QString(), aCDS, 0, true);
    }
    const TNumeracaoNovaNfe nova = doSerieAmbienteNovaNfe();
    const QDateTime agora = TContextoAplicacao::Agora();
    // Append comes after the numbering, so a numbering error leaves the record set without a
    // half-filled row.
    aCDS.Append();
    const auto valor = [&aCDS](QLatin1StringView aCampo, const QVariant& aValor) {
        aCDS.FieldByName(QString(aCampo)).DefinirValor(aValor);
    };
    // The row always belongs to the session issuer, even though the number was counted under the
    // emissor row's id.
    valor(TB_NFE::ID_EMPRESA, doEmissorDaSessao());
    valor(TB_NFE::SERIE, nova.Serie);
    valor(TB_NFE::NUMERO, nova.Numero);
    valor(TB_NFE::AMBIENTE, nova.Ambiente);
    valor(TB_NFE::SITUACAO, kSituacaoEmDigitacao);
    valor(TB_NFE::DT_EMISSAO, agora);
    valor(TB_NFE::DTHR_SAIDA, agora);
    valor(TB_NFE::TIPO_NFE, 1);
    valor(TB_NFE::TIPO_EMISSAO, 1);
    valor(TB_NFE::FINALIDADE, 1);
    valor(TB_NFE::FORMA_PAGAMENTO, 0);
    valor(TB_NFE::TIPOFRETE, 1);
    valor(TB_NFE::DESTINO_OPERACAO, 0);
    valor(TB_NFE::CLIENTE_CONSUMIDOR_FINAL, 0);
    valor(TB_NFE::VOL_PESOLIQUIDO, 0);
    valor(TB_NFE::USAR_ENDERECO_ENTREGA, 0);
    valor(TB_NFE::VL_DESCONTO, 0);
    // The random code is drawn for the number just taken.
    valor(TB_NFE::CODIGO_NUMERICO, doSortearCodigoNumerico(nova.Numero));
}

// Draws the code with a securely seeded generator. The function passed in returns a number from 0
// up to, but not including, the limit it is given.
int TServiceNfe::doSortearCodigoNumerico(int aNumero) {
    // A new generator is created and seeded on each call.
    QRandomGenerator gerador = QRandomGenerator::securelySeeded();
    return ::doSortearCodigoNumerico(
        aNumero, [&gerador](int aLimite) { return static_cast<int>(gerador.bounded(aLimite)); });
}

// Checks the key with the issuer given by the caller, not the session's.
bool TServiceNfe::IsNfeExiste(int aIdEmpresa, int aSerie, int aNumero, const QString& aAmbiente) const {
    return doExisteNfe(*fSessao, aIdEmpresa, aSerie, aNumero, aAmbiente);
}

// Copies an invoice and its items under the next free number in the same series and environment,
// and returns that number. The copy loses its access key, XML, protocol, reason text and receipt
// time. It gets CSTAT 0, the typing status, the current time as issue and departure time, and a
// new random code. The header and all items are inserted in one transaction, so a failure leaves
// no part of the copy.
int TServiceNfe::doClonarNFe(int aNumero, int aSerie, const QString& aAmbiente) {
    const iConexaoPtr& conexao = fSessao->Conexao();
    // True only while the header insert runs. The catch uses it to tell a key taken by someone
    // else from any other failure.
    bool inserindoCabecalho = false;
    TChaveNfe chaveNova;
    try {
        const int emissor = doEmissorDaSessao();
        TRecordSet cabecalho;
        TRecordSet itens;
        // The source is looked up under the session issuer.
        doConsultarNfe(aNumero, aSerie, aAmbiente, cabecalho);
        if (cabecalho.IsEmpty()) {
            throw EKardoException(
                QStringLiteral("NF-e %1 da série %2 não encontrada !").arg(aNumero).arg(aSerie));
        }
        // Items are read before any change, under the same key as the source header.
        TServiceNfeItem(fSessao).doConsultarItemNfe(aNumero, aSerie, emissor, aAmbiente, itens);

        // The key columns are marked Armazenado before the new number is set.
        doMarcar(cabecalho, {TB_NFE::ID_EMPRESA, TB_NFE::NUMERO, TB_NFE::SERIE, TB_NFE::AMBIENTE},
                 TMarcaEscrita::Armazenado);
        // Counted before the transaction opens, so another workstation can take the same number
        // before the insert. The catch below handles that case.
        const int numero = doGeraNumeroNfe(emissor, aSerie, aAmbiente);

        const QDateTime agora = TContextoAplicacao::Agora();
        cabecalho.Edit();
        cabecalho.FieldByName(TB_NFE::NUMERO).DefinirValor(numero);
        for (const QLatin1StringView campo :
             {TB_NFE::CHAVE_ACESSO, TB_NFE::XML, TB_NFE::PROTOCOLO, TB_NFE::NPROT, TB_NFE::XMOTIVO}) {
            cabecalho.FieldByName(QString(campo)).Limpar();
        }
        // 0 replaces the source's response code instead of leaving the column empty.
        cabecalho.FieldByName(TB_NFE::CSTAT).DefinirValor(0);
        cabecalho.FieldByName(TB_NFE::SITUACAO).DefinirValor(kSituacaoEmDigitacao);
        cabecalho.FieldByName(TB_NFE::DT_EMISSAO).DefinirValor(agora);
        cabecalho.FieldByName(TB_NFE::DTHR_SAIDA).DefinirValor(agora);
        // The clone has no receipt time (left out of the insert).
        cabecalho.FieldByName(TB_NFE::DHRECBTO).Limpar();
        cabecalho.FieldByName(TB_NFE::CODIGO_NUMERICO).DefinirValor(doSortearCodigoNumerico(numero));
        cabecalho.Post();
        // Taken after Post, so it holds the new number the catch needs for its duplicate check.
        chaveNova = doChaveDe(cabecalho);

        conexao->AbrirTransacao();
        // doInserirCabecalho does not recheck inside a transaction, so this flag tells the catch
        // that the check is due after the rollback.
        inserindoCabecalho = true;
        doInserirCabecalho(*fSessao, cabecalho);
        inserindoCabecalho = false;

        // Same marking for the item key, including ITEM, before each item gets the new number.
        doMarcar(itens,
                 {TB_NFE_ITEM::ID_EMPRESA, TB_NFE_ITEM::NUMERO, TB_NFE_ITEM::SERIE, TB_NFE_ITEM::AMBIENTE,
                  TB_NFE_ITEM::ITEM},
                 TMarcaEscrita::Armazenado);
        // Each item keeps its ITEM value and the source's issuer, series and environment. Only
        // NUMERO changes, and each row is inserted right after it is posted.
        for (itens.First(); !itens.Eof(); itens.Next()) {
            itens.Edit();
            itens.FieldByName(TB_NFE_ITEM::NUMERO).DefinirValor(numero);
            itens.Post();
            doInserirRegistro(*fSessao, QString(TB_NFE_ITEM::Tabela), itens);
        }
        // The header and items become visible together only here.
        conexao->FecharTransacao();
        return numero;
    } catch (const std::exception& e) {
        // The rollback comes first because PostgreSQL refuses any statement in a failed
        // transaction, including the duplicate lookup below.
        QString mensagem = doMensagemDe(e);
        // A failure before AbrirTransacao leaves no transaction, so there is nothing to roll back.
        if (conexao->isTransacaoAberta()) {
            try {
                conexao->CancelarTransacao();
            } catch (const std::exception& desfazer) {
                // A failed rollback adds its message on a new line after the original error.
                mensagem += QStringLiteral("\r\n") + doMensagemDe(desfazer);
            }
        }
        // Only a failure of the header insert can be a duplicate key. Failures of the items keep
        // their own message.
        if (inserindoCabecalho) {
            try {
                // If the new key exists after the rollback, another workstation stored it in the
                // meantime, and the duplicate message replaces the database's.
                if (doExisteNfe(*fSessao, chaveNova.IdEmpresa, chaveNova.Serie, chaveNova.Numero,
                                chaveNova.Ambiente)) {
                    mensagem = doMensagemNfeDuplicada(chaveNova.Serie, chaveNova.Numero, chaveNova.Ambiente);
                }
            } catch (const std::exception&) {
                // The insert's own message is the one to show.
            }
        }
        throw EKardoException(mensagem);
    }
}

// Stores the current row of aCDS as a new header. The key columns are marked Armazenado, and the
// insert is refused with the duplicate message when the key is already taken.
void TServiceNfe::doInserirNfe(TRecordSet& aCDS) {
    // Posting here means doInserirCabecalho finds the record set in navigation state and does not
    // post again.
    if (aCDS.Estado() != TEstadoRecordSet::Navegacao) {
        aCDS.Post();
    }
    doMarcar(aCDS, {TB_NFE::ID_EMPRESA, TB_NFE::NUMERO, TB_NFE::SERIE, TB_NFE::AMBIENTE},
             TMarcaEscrita::Armazenado);
    doInserirCabecalho(*fSessao, aCDS);
}

// Deletes only the TB_NFE row of the given issuer's invoice. Item rows are deleted by the
// TServiceNfeItem methods.
void TServiceNfe::doExcluir(int aNumero, int aSerie, int aIdEmpresa, const QString& aAmbiente) {
    iDatasetPtr consulta = doNovaConsulta();
    consulta->Sql(QStringLiteral("DELETE FROM TB_NFE"));
    doFiltroNfe(*consulta, {}, aIdEmpresa, aSerie, aNumero, aAmbiente).ExecSQL();
}

// Writes the outcome of a transmission into one invoice of the session issuer: status, access key,
// receipt time, protocol number, CSTAT, reason text and XML, all in one UPDATE. No matching row
// changes nothing, and no error is raised.
void TServiceNfe::doGravarStatus(const QString& ASituacao, int ANumero, int ASerie, const QString& aAmbiente,
                                 const QString& AChave, const QString& ANumeroProtocolo,
                                 const QDateTime& ADataHoraRecto, const QString& AXML, int AStatus,
                                 const QString& AMensagem) {
    try {
        // The SET text and the parameters bound in the lambda must name the same seven parameters.
        doUpdateNfe(
            *fSessao,
            QStringLiteral("SITUACAO = :SITUACAO, CHAVE_ACESSO = :CHAVE_ACESSO, DHRECBTO = :DHRECBTO, "
                           "NPROT = :NPROT, CSTAT = :CSTAT, XMOTIVO = :XMOTIVO, XML = :XML"),
            [&](iDataset& c) {
                c.ParamString(QStringLiteral("SITUACAO"), ASituacao)
                    .ParamString(QStringLiteral("CHAVE_ACESSO"), AChave)
                    .ParamDateTime(QStringLiteral("DHRECBTO"), ADataHoraRecto)
                    .ParamString(QStringLiteral("NPROT"), ANumeroProtocolo)
                    .ParamInteger(QStringLiteral("CSTAT"), AStatus)
                    .ParamString(QStringLiteral("XMOTIVO"), AMensagem)
                    .ParamString(QStringLiteral("XML"), AXML);
            },
            ASerie, ANumero, aAmbiente);
    } catch (const std::exception& e) {
        doRelancarComPrefixo(kPrefixoGravarStatus, e);
    }
}

// Updates only the XML and SITUACAO of one invoice of the session issuer.
void TServiceNfe::doGravaXMLNFe(int aNumeroNota, int aSerie, const QString& aAmbiente,
                                const QString& ASituacao, const QString& AXML) {
    try {
        doUpdateNfe(
            *fSessao, QStringLiteral("XML = :XML, SITUACAO = :SITUACAO"),
            [&](iDataset& c) {
                c.ParamString(QStringLiteral("XML"), AXML).ParamString(QStringLiteral("SITUACAO"), ASituacao);
            },
            aSerie, aNumeroNota, aAmbiente);
    } catch (const std::exception& e) {
        doRelancarComPrefixo(kPrefixoGravarXml, e);
    }
}

// Sets SITUACAO to kSituacaoCancelada. The XML and protocol stay as they are.
void TServiceNfe::doGravaCancelamento(int aNumero, int aSerie, const QString& aAmbiente) {
    try {
        doUpdateNfe(
            *fSessao, QStringLiteral("SITUACAO = :SITUACAO"),
            [&](iDataset& c) { c.ParamString(QStringLiteral("SITUACAO"), kSituacaoCancelada); }, aSerie,
            aNumero, aAmbiente);
    } catch (const std::exception& e) {
        doRelancarComPrefixo(kPrefixoGravarCancelamento, e);
    }
}

// Finds the invoice by its current access key alone, with no issuer or environment filter, and
// moves it to the new key with new status, CSTAT and XML. Every row holding aChaveAtual is
// changed.
void TServiceNfe::doGravaAjusteNFe(const QString& aSituacao, const QString& aChaveAtual,
                                   const QString& aChaveNova, const QString& aXml, int aCstat) {
    try {
        doNovaConsulta()
            ->Sql(QStringLiteral("UPDATE TB_NFE SET SITUACAO = :SITUACAO, CHAVE_ACESSO = :CHAVE_NOVA, "
                                 "CSTAT = :CSTAT, XML = :XML WHERE CHAVE_ACESSO = :CHAVE_ATUAL"))
            .ParamString(QStringLiteral("SITUACAO"), aSituacao)
            .ParamString(QStringLiteral("CHAVE_NOVA"), aChaveNova)
            .ParamInteger(QStringLiteral("CSTAT"), aCstat)
            .ParamString(QStringLiteral("XML"), aXml)
            .ParamString(QStringLiteral("CHAVE_ATUAL"), aChaveAtual)
            .ExecSQL();
    } catch (const std::exception& e) {
        doRelancarComPrefixo(kPrefixoGravarAjuste, e);
    }
}

// The three counts below are scoped to the session issuer and differ only in the status counted.
int TServiceNfe::doQtdeNfeAutorizada() {
    return doContarSituacao(*fSessao, kSituacaoAutorizada);
}

int TServiceNfe::doQtdeNfeCancelada() {
    return doContarSituacao(*fSessao, kSituacaoCancelada);
}

int TServiceNfe::doQtdeNfeEmDigitacao() {
    return doContarSituacao(*fSessao, kSituacaoEmDigitacao);
}

// Counts the given issuer's invoices whose SITUACAO is 'E', 'C' or 'D'.
int TServiceNfe::doQtdeNfeProcessada(int aIdEmissor) {
    return static_cast<int>(doNovaConsulta()
                                ->Select(QStringLiteral("COUNT(*)"))
                                .From(TB_NFE::Tabela)
                                .Where(QStringLiteral("ID_EMPRESA = :ID_EMPRESA"))
                                .WhereAdd(QStringLiteral("AND SITUACAO IN ('E', 'C', 'D')"))
                                .ParamInteger(QStringLiteral("ID_EMPRESA"), aIdEmissor)
                                .ToResultInteger());
}

// Example: series 1, number 42, environment "H" gives "Já existe uma NF-e com a série 1, número 42
// e ambiente H para este emissor.".
QString TServiceNfe::doMensagemNfeDuplicada(int aSerie, int aNumero, const QString& aAmbiente) {
    return QStringLiteral("Já existe uma NF-e com a série %1, número %2 e ambiente %3 para este emissor.")
        .arg(aSerie)
        .arg(aNumero)
        .arg(aAmbiente);
}

// --- TServiceNfeItem ----------------------------------------------------------

TServiceNfeItem::TServiceNfeItem(TSessaoBancoPtr aSessao) : fSessao(std::move(aSessao)) {}

// Each call gets a new query object from the session that was passed to the constructor.
iDatasetPtr TServiceNfeItem::doNovaConsulta() const {
    return fSessao->NovaConsulta();
}

// Opens the items of one invoice, with its rows.
void TServiceNfeItem::doConsultarItemNfe(int aNumero, int aSerie, int aIdEmpresa, const QString& aAmbiente,
                                         TRecordSet& ACDS) {
    doAbrirItens(aNumero, aSerie, aIdEmpresa, aAmbiente, ACDS, false);
}

// The zero key and the extra "1 = 0" give a record set with every item column, mark and format but
// no rows.
void TServiceNfeItem::doAbrirItensVazio(TRecordSet& ACDS) {
    doAbrirItens(0, 0, 0, QString(), ACDS, true);
}

// Opens items joined to their product's DESCRICAO, in ITEM order, with two extra text columns of
// length 10 that the table does not store: NCM_TEMP starts empty and STATUS starts as 'E'. Join,
// not LeftJoin: an item whose product is gone is not listed. Unlike doCarregaDataSetNotaFiscal,
// the product's issuer is not checked.
void TServiceNfeItem::doAbrirItens(int aNumero, int aSerie, int aIdEmpresa, const QString& aAmbiente,
                                   TRecordSet& ACDS, bool aVazio) {
    iDatasetPtr consulta = doNovaConsulta();
    // The constants go through the dialect's doConverterParaTexto so that each database returns
    // them as text columns of length 10.
    consulta
        ->Select(QStringLiteral("I.*, P.DESCRICAO, %1 AS NCM_TEMP, %2 AS STATUS")
                     .arg(fSessao->Dialeto().doConverterParaTexto(QStringLiteral("''"), 10),
                          fSessao->Dialeto().doConverterParaTexto(QStringLiteral("'E'"), 10)))
        .From(QStringLiteral("TB_NFE_ITEM I"))
        .Join(QStringLiteral("TB_PRODUTO P"), QStringLiteral("I.ID_PRODUTO"), QStringLiteral("P.ID_PRODUTO"));
    // The issuer comes from the caller, not the session.
    doFiltroNfe(*consulta, QStringLiteral("I"), aIdEmpresa, aSerie, aNumero, aAmbiente);
    // Added after the key filter, so no row can match.
    if (aVazio) {
        consulta->WhereAdd(QStringLiteral("AND 1 = 0"));
    }
    consulta->OrderAsc(QStringLiteral("I.ITEM")).OpenSQL(&ACDS);
    // DESCRICAO comes from TB_PRODUTO, and the other two are computed by the query, so they get
    // the Nenhuma mark, while the item key gets Chave.
    doMarcar(ACDS,
             {QLatin1StringView("DESCRICAO"), QLatin1StringView("NCM_TEMP"), QLatin1StringView("STATUS")},
             TMarcaEscrita::Nenhuma);
    doMarcar(ACDS,
             {TB_NFE_ITEM::AMBIENTE, TB_NFE_ITEM::ID_EMPRESA, TB_NFE_ITEM::SERIE, TB_NFE_ITEM::NUMERO,
              TB_NFE_ITEM::ITEM},
             TMarcaEscrita::Chave);
    // Quantities show three decimals, the unit price four, and the money columns two.
    doFormatar(ACDS, {TB_NFE_ITEM::QUANTIDADE, TB_NFE_ITEM::QUANTIDADE_TRIBUTAVEL}, QStringLiteral("#0.000"));
    doFormatar(ACDS, {TB_NFE_ITEM::VL_UNITARIO}, QStringLiteral("##,##0.0000"));
    doFormatar(ACDS,
               {TB_NFE_ITEM::SUB_TOTAL, TB_NFE_ITEM::VL_DESCONTO, TB_NFE_ITEM::VL_OUTROS,
                TB_NFE_ITEM::VL_FRETE, TB_NFE_ITEM::VL_SEGURO},
               QStringLiteral("##,##0.00"));
    doFormatar(ACDS, {TB_NFE_ITEM::VL_TOTAL}, QStringLiteral("##,##0.000"));
    // Tax columns come from the cached schema list. FindField returns null for a column the open
    // record set lacks, and such a column is skipped instead of failing.
    for (const QString& campo : doColunasImpostoItem()) {
        // Columns a database delivered before the built-in changes may lack.
        if (TCampo* c = ACDS.FindField(campo)) {
            c->DefinirFormatoExibicao(QStringLiteral("#0.00"));
        }
    }
    // Leaves the cursor on the first item. An empty result has none.
    ACDS.First();
}

// Deletes one item, found by its invoice key and its ITEM number.
void TServiceNfeItem::doExcluir(int aNumero, int aSerie, int aIdEmpresa, int aItem,
                                const QString& aAmbiente) {
    iDatasetPtr consulta = doNovaConsulta();
    consulta->Sql(QStringLiteral("DELETE FROM TB_NFE_ITEM"));
    doFiltroNfe(*consulta, {}, aIdEmpresa, aSerie, aNumero, aAmbiente)
        .WhereAdd(QStringLiteral("AND ITEM = :ITEM"))
        .ParamInteger(QStringLiteral("ITEM"), aItem)
        .ExecSQL();
}

// Deletes every item of one invoice. The header row stays, and TServiceNfe::doExcluir deletes it.
void TServiceNfeItem::doExcluirItensNFe(int aNumero, int aSerie, int aIdEmpresa, const QString& aAmbiente) {
    iDatasetPtr consulta = doNovaConsulta();
    consulta->Sql(QStringLiteral("DELETE FROM TB_NFE_ITEM"));
    doFiltroNfe(*consulta, {}, aIdEmpresa, aSerie, aNumero, aAmbiente).ExecSQL();
}
