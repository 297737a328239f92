/*
 * Customers of one issuer, built on TServiceCadastro. A descriptor made from the TB_PESSOA column
 * names keeps the issuer as a fixed filter and numbers keys as the highest plus one. On top of
 * that come a lookup by id, a document check, an autocomplete search and the import of an NF-e
 * recipient. The import checks the issuer, requires a document and skips one already present. It
 * then fills an appended row of an empty query that carries the table's structure, and hands that
 * row to the base doInserir.
 */
#include "registers/ServiceCliente.h"

#include "core/Erro.h"
#include "nfe/Modelo/NFe.h"
#include "schema/tabelas/TabelaPessoa.h"

namespace {

// Turns a column-name constant into the QString that descriptors and query builders take.
QString campo(QLatin1StringView aCampo) {
    return QString(aCampo);
}

TDescritorCadastro doDescritor(int aIdEmpresa) {
    TDescritorCadastro d;
    d.Tabela = campo(TB_PESSOA::Tabela);
    d.CampoChave = campo(TB_PESSOA::ID_PESSOA);
    d.ChaveNova = TChaveNova::MaiorMaisUm;
    // Every search, the empty text included, keeps ID_EMPRESA equal to this issuer, bound as an
    // integer.
    d.Filtros = {{campo(TB_PESSOA::ID_EMPRESA), aIdEmpresa}};
    d.Busca = {{campo(TB_PESSOA::NOME), TComparacaoBusca::Contem},
               {campo(TB_PESSOA::CNPJ_CPF), TComparacaoBusca::Contem, 14},
               {campo(TB_PESSOA::EMAIL), TComparacaoBusca::Contem, 0, true}};
    d.Ordem = campo(TB_PESSOA::NOME);
    return d;
}

// A CEP of the NF-e (a number) as the 8 digits the register keeps; none
// when the document carries none.
QVariant doCep(int aCep) {
    // A null CEP is left out of the INSERT, which writes only values that are not null. For
    // example, 1310100 becomes "01310100", padded with zeros to 8 digits.
    if (aCep <= 0) {
        return {};
    }
    return QStringLiteral("%1").arg(aCep, 8, 10, QLatin1Char('0'));
}

// An empty text becomes null, so the INSERT leaves that column out instead of writing an empty
// string.
QVariant doTexto(const QString& aTexto) {
    return aTexto.isEmpty() ? QVariant() : QVariant(aTexto);
}

// The IBGE code is stored as text. For example, 3550308 becomes "3550308", while 0 or less gives
// null.
QVariant doCodigoIbge(int aCodigo) {
    return aCodigo > 0 ? QVariant(QString::number(aCodigo)) : QVariant();
}

} // namespace

TServiceCliente::TServiceCliente(TSessaoBancoPtr aSessao, int aIdEmpresa)
    : TServiceCadastro(std::move(aSessao), doDescritor(aIdEmpresa)), fIdEmpresa(aIdEmpresa) {}

void TServiceCliente::doConsultarPorId(qlonglong aIdPessoa, TRecordSet& aCDS) const {
    doNovaConsulta()
        ->Select(QStringLiteral("*"))
        .From(campo(TB_PESSOA::Tabela))
        .Where(QStringLiteral("ID_PESSOA = :ID_PESSOA"))
        .ParamInteger(QStringLiteral("ID_PESSOA"), aIdPessoa)
        .OpenSQL(&aCDS);
    // With no such id the record set stays empty, because the query is not filtered by issuer.
    aCDS.First();
}

void TServiceCliente::doExcluir(qlonglong aId) const {
    // Wraps the id as a QVariant for the base delete, which turns a foreign-key refusal into the
    // operator's message.
    TServiceCadastro::doExcluir(QVariant(aId));
}

// The document is compared exactly as given, without trimming or removing punctuation, so a
// formatted and an unformatted CNPJ do not match.
bool TServiceCliente::IsDocumentoJaExiste(const QString& aDocumento) const {
    return doNovaConsulta()
               ->Select(QStringLiteral("COUNT(*)"))
               .From(campo(TB_PESSOA::Tabela))
               .Where(QStringLiteral("ID_EMPRESA = :ID_EMPRESA AND CNPJ_CPF = :CNPJ_CPF"))
               .ParamInteger(QStringLiteral("ID_EMPRESA"), fIdEmpresa)
               .ParamString(QStringLiteral("CNPJ_CPF"), aDocumento)
               .ToResultInteger() > 0;
}

void TServiceCliente::doPesquisaAutoComplete(const QString& aTermo, TRecordSet& aCDS) const {
    iDatasetPtr consulta = doNovaConsulta();
    consulta->Select(QStringLiteral("DISTINCT ID_PESSOA, NOME, UF, CNPJ_CPF, CONSUMIDOR_FINAL, CONTRIBUINTE"))
        .From(campo(TB_PESSOA::Tabela))
        .Where(QStringLiteral("ID_EMPRESA = :ID_EMPRESA AND ATIVO = 'S'"))
        .ParamInteger(QStringLiteral("ID_EMPRESA"), fIdEmpresa);
    if (!aTermo.isEmpty()) {
        // NOME must contain the whole text, while CNPJ_CPF only has to contain its first 14
        // characters.
        consulta->WhereAdd(QStringLiteral("AND (NOME LIKE :NOME OR CNPJ_CPF LIKE :CNPJ_CPF)"))
            .ParamString(QStringLiteral("NOME"), QLatin1Char('%') + aTermo + QLatin1Char('%'))
            .ParamString(QStringLiteral("CNPJ_CPF"), QLatin1Char('%') + aTermo.left(14) + QLatin1Char('%'));
    }
    consulta->OrderAsc(QStringLiteral("NOME")).Limit(kLimiteAutoComplete).OpenSQL(&aCDS);
    aCDS.First();
}

void TServiceCliente::doGravarClienteXml(const TNFe& aNFe, TResumoImportacao& aResumo) const {
    // This is checked before anything is read, so no query runs without an issuer.
    if (fIdEmpresa <= 0) {
        throw EKardoException(QStringLiteral("Emissor não selecionado !"));
    }
    const TDest& dest = aNFe.Dest;
    // Without a document the next import could not tell it is the same
    // customer (a foreign recipient, for instance).
    if (dest.CNPJCPF.trimmed().isEmpty()) {
        throw EKardoException(
            QStringLiteral("Destinatário \"%1\" sem CNPJ/CPF: cliente não importado.").arg(dest.xNome));
    }
    // A document already present for this issuer only increments Duplicados; nothing is written.
    if (IsDocumentoJaExiste(dest.CNPJCPF)) {
        ++aResumo.Duplicados;
        return;
    }

    // A new row on the table's own structure, inserted as the register
    // screen inserts one.
    TRecordSet linha;
    // "1 = 0" returns no rows but gives linha the table's columns, so FieldByName finds every
    // field set below.
    doNovaConsulta()
        ->Select(QStringLiteral("*"))
        .From(campo(TB_PESSOA::Tabela))
        .Where(QStringLiteral("1 = 0"))
        .OpenSQL(&linha);
    // Appending puts the row in the inserting state that doInserir writes from.
    linha.Append();
    const auto valor = [&linha](QLatin1StringView aCampo, const QVariant& aValor) {
        linha.FieldByName(campo(aCampo)).DefinirValor(aValor);
    };
    const TEndereco& endereco = dest.EnderDest;
    valor(TB_PESSOA::NOME, doTexto(dest.xNome.toUpper()));
    valor(TB_PESSOA::ATIVO, QStringLiteral("S"));
    // A 14-character document is taken as a CNPJ ("J"); any other length, such as an 11-digit CPF,
    // gives "F".
    valor(TB_PESSOA::TIPO_PESSOA, dest.CNPJCPF.size() == 14 ? QStringLiteral("J") : QStringLiteral("F"));
    // The recipient is a taxpayer ("S") only when its IE has some non-blank character.
    valor(TB_PESSOA::CONTRIBUINTE, dest.IE.trimmed().isEmpty() ? QStringLiteral("N") : QStringLiteral("S"));
    valor(TB_PESSOA::CNPJ_CPF, doTexto(dest.CNPJCPF));
    valor(TB_PESSOA::IE_RG, doTexto(dest.IE));
    valor(TB_PESSOA::FONE, doTexto(endereco.fone));
    valor(TB_PESSOA::ENDERECO, doTexto(endereco.xLgr.toUpper()));
    valor(TB_PESSOA::COMPLEMENTO, doTexto(endereco.xCpl.toUpper()));
    valor(TB_PESSOA::BAIRRO, doTexto(endereco.xBairro.toUpper()));
    valor(TB_PESSOA::MUNICIPIO, doTexto(endereco.xMun.toUpper()));
    valor(TB_PESSOA::UF, doTexto(endereco.UF.toUpper()));
    valor(TB_PESSOA::NUMERO, doTexto(endereco.nro));
    valor(TB_PESSOA::CIDADE, doCodigoIbge(endereco.cMun));
    valor(TB_PESSOA::CEP, doCep(endereco.CEP));
    valor(TB_PESSOA::EMAIL, doTexto(dest.email.toLower()));
    valor(TB_PESSOA::CLIENTE, QStringLiteral("S"));
    valor(TB_PESSOA::FORNECEDOR, QStringLiteral("N"));
    valor(TB_PESSOA::ID_EMPRESA, fIdEmpresa);
    // The value is "1" only when the document's indFinal is cfConsumidorFinal; any other value
    // gives "0".
    valor(TB_PESSOA::CONSUMIDOR_FINAL, aNFe.Ide.indFinal == TpcnConsumidorFinal::cfConsumidorFinal
                                           ? QStringLiteral("1")
                                           : QStringLiteral("0"));
    // The delivery location, when the document has one.
    const TEntrega& entrega = aNFe.Entrega;
    // Delivery columns are set only when the delivery has a street; otherwise they stay null and
    // the INSERT omits them.
    if (!entrega.xLgr.isEmpty()) {
        valor(TB_PESSOA::CEP_ENTREGA, doCep(entrega.CEP));
        valor(TB_PESSOA::ENDERECO_ENTREGA, doTexto(entrega.xLgr.toUpper()));
        valor(TB_PESSOA::NUMERO_ENTREGA, doTexto(entrega.nro.toUpper()));
        valor(TB_PESSOA::COMPLEMENTO_ENTREGA, doTexto(entrega.xCpl.toUpper()));
        valor(TB_PESSOA::BAIRRO_ENTREGA, doTexto(entrega.xBairro.toUpper()));
        valor(TB_PESSOA::CIDADE_ENTREGA, doCodigoIbge(entrega.cMun));
        valor(TB_PESSOA::MUNICIPIO_ENTREGA, doTexto(entrega.xMun.toUpper()));
        valor(TB_PESSOA::UF_ENTREGA, doTexto(entrega.UF.toUpper()));
    }
    // doInserir numbers ID_PESSOA and retries when another station took the number. If it throws,
    // Inseridos is not incremented.
    doInserir(linha);
    ++aResumo.Inseridos;
}
