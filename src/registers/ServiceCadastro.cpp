/*
 * Runs a register table described by a TDescritorCadastro: table, alias, joins, fixed filters,
 * search columns, key column and how new keys are made. doConsultar builds a parameterized SELECT
 * and marks the key and extra columns on the result. doGravar sends the current row to doInserir
 * or doAtualizar, depending on the record-set state. doExcluir and IsChaveGravada act on one key.
 * THelperDataSet builds the INSERT and UPDATE text from field marks and tags, so the marks set
 * here decide which columns each statement writes. Every statement runs through doNovaConsulta on
 * the session given to the constructor.
 */
#include "registers/ServiceCadastro.h"

#include "core/Erro.h"
#include "data/Dialeto.h"
#include "data/ErroChaveDuplicada.h"
#include "data/HelperDataSet.h"
#include "data/ServiceGeral.h"
#include "schema/ExclusaoRecusada.h"

#include <algorithm>
#include <exception>

namespace {

// The new row's values on a record set of its own, so that a failed INSERT
// leaves the caller's row appended and the next try inserts again.
void doCopiarLinhaNova(const TRecordSet& aOrigem, TRecordSet& aDestino) {
    // Copies the structure (name, type, size, scale, mark, tag) and then one appended row; null
    // fields are left unset on the copy.
    QList<TDefinicaoCampo> campos;
    for (int i = 0; i < aOrigem.QuantidadeCampos(); ++i) {
        const TCampo& c = aOrigem.Campo(i);
        campos.append({c.Nome(), c.Tipo(), c.Tamanho(), c.Escala()});
    }
    aDestino.DefinirEstrutura(campos);
    for (int i = 0; i < aOrigem.QuantidadeCampos(); ++i) {
        aDestino.Campo(i).DefinirMarca(aOrigem.Campo(i).Marca());
        aDestino.Campo(i).DefinirTag(aOrigem.Campo(i).Tag());
    }
    aDestino.Append();
    for (int i = 0; i < aOrigem.QuantidadeCampos(); ++i) {
        if (!aOrigem.Campo(i).IsNulo()) {
            aDestino.Campo(i).DefinirValor(aOrigem.Campo(i).Valor());
        }
    }
}

// The field a column of the SELECT list gives: "C.DESCRICAO" → DESCRICAO,
// "C.DESCRICAO AS CIDADE" → CIDADE.
QString doNomeCampo(const QString& aColuna) {
    QString nome = aColuna.trimmed();
    // The alias wins: "c.nome as cidade" gives "cidade". Without an alias, the text after the last
    // dot is used; with no dot, lastIndexOf returns -1, so the whole name is kept.
    const qsizetype apelido = nome.lastIndexOf(QLatin1String(" AS "), -1, Qt::CaseInsensitive);
    if (apelido >= 0) {
        return nome.mid(apelido + 4).trimmed();
    }
    return nome.mid(nome.lastIndexOf(QLatin1Char('.')) + 1);
}

// Only integer types are bound as integers; every other value, including doubles, is bound as
// text.
bool IsValorInteiro(const QVariant& aValor) {
    switch (aValor.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

} // namespace

TServiceCadastro::TServiceCadastro(TSessaoBancoPtr aSessao, TDescritorCadastro aDescritor)
    : fSessao(std::move(aSessao)), fDescritor(std::move(aDescritor)) {
    // A session is required from the start, because every query and statement uses it.
    if (!fSessao) {
        throw EKardoException(
            QStringLiteral("Cadastro %1 sem sessão com o banco de dados.").arg(fDescritor.Tabela));
    }
}

void TServiceCadastro::doConsultar(const QString& aTermo, TRecordSet& aCDS) const {
    const TDescritorCadastro& d = fDescritor;
    // With an alias, only "alias.*" is selected, so joined tables contribute only the columns
    // named in ColunasExtras.
    QStringList colunas{d.Apelido.isEmpty() ? QStringLiteral("*") : d.Apelido + QStringLiteral(".*")};
    colunas << d.ColunasExtras;
    iDatasetPtr consulta = doNovaConsulta();
    consulta->Select(colunas.join(QStringLiteral(", ")))
        .From(d.Apelido.isEmpty() ? d.Tabela : d.Tabela + QLatin1Char(' ') + d.Apelido);
    for (const TJuncaoCadastro& juncao : d.Juncoes) {
        consulta->LeftJoin(juncao.Tabela, juncao.Coluna, juncao.Destino);
    }
    QStringList filtros;
    for (qsizetype i = 0; i < d.Filtros.size(); ++i) {
        const TFiltroFixo& filtro = d.Filtros.at(i);
        // Parameter names come from the position: FIXO0, FIXO1, and so on.
        const QString parametro = QStringLiteral("FIXO%1").arg(i);
        filtros << QStringLiteral("%1 = :%2").arg(filtro.Coluna, parametro);
        if (IsValorInteiro(filtro.Valor)) {
            consulta->ParamInteger(parametro, filtro.Valor.toLongLong());
        } else {
            consulta->ParamString(parametro, filtro.Valor.toString());
        }
    }
    // An empty term adds no search condition, so the query returns every row that passes the fixed
    // filters, up to Limite.
    if (!aTermo.isEmpty() && !d.Busca.isEmpty()) {
        QStringList condicoes;
        const TDialeto& dialeto = fSessao->Dialeto();
        for (qsizetype i = 0; i < d.Busca.size(); ++i) {
            const TCampoBusca& busca = d.Busca.at(i);
            const QString parametro = QStringLiteral("BUSCA%1").arg(i);
            // Example: Caracteres 3 and the term "abcdef" search with "abc"; Caracteres 0 keeps
            // the whole term.
            QString texto = busca.Caracteres > 0 ? aTermo.left(busca.Caracteres) : aTermo;
            if (busca.Minusculas) {
                texto = texto.toLower();
            }
            switch (busca.Comparacao) {
            case TComparacaoBusca::IgualInteiro: {
                bool numero = false;
                // A term that is not a number binds 0. Example: "abc" compares the column with 0.
                const int valor = texto.trimmed().toInt(&numero);
                condicoes << QStringLiteral("%1 = :%2").arg(busca.Coluna, parametro);
                consulta->ParamInteger(parametro, numero ? valor : 0);
                break;
            }
            case TComparacaoBusca::Contem:
                // The wildcards go into the bound value, never into the SQL text.
                condicoes
                    << QStringLiteral("%1 LIKE %2").arg(busca.Coluna, dialeto.ParametroPadraoLike(parametro));
                consulta->ParamString(parametro, QLatin1Char('%') + texto + QLatin1Char('%'));
                break;
            case TComparacaoBusca::ComecaCom:
                condicoes
                    << QStringLiteral("%1 LIKE %2").arg(busca.Coluna, dialeto.ParametroPadraoLike(parametro));
                consulta->ParamString(parametro, texto + QLatin1Char('%'));
                break;
            }
        }
        // Several search conditions are joined with OR inside parentheses so that they bind as one
        // term of the AND. Example: one fixed filter and two search columns give "F = :FIXO0 AND
        // (A LIKE … OR B LIKE …)".
        filtros << (condicoes.size() == 1
                        ? condicoes.first()
                        : QLatin1Char('(') + condicoes.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    }
    if (!filtros.isEmpty()) {
        consulta->Where(filtros.join(QStringLiteral(" AND ")));
    }
    if (!d.Ordem.isEmpty()) {
        consulta->OrderAsc(d.Ordem);
    }
    if (d.Limite > 0) {
        consulta->Limit(d.Limite);
    }
    consulta->OpenSQL(&aCDS);

    if (TCampo* chave = aCDS.FindField(d.CampoChave)) {
        // The Chave mark makes later UPDATEs compare the key instead of writing it.
        chave->DefinirMarca(TMarcaEscrita::Chave);
    }
    for (const QString& extra : d.ColunasExtras) {
        TCampo& coluna = aCDS.FieldByName(doNomeCampo(extra));
        // Nenhuma keeps these joined columns out of every INSERT and UPDATE.
        coluna.DefinirMarca(TMarcaEscrita::Nenhuma);
        // Writable on the row like any other column, but never stored.
        coluna.DefinirSomenteLeitura(false);
    }
    // Runs before the cursor moves to the first row, so its changes apply to the whole result.
    doAposConsultar(aCDS);
    aCDS.First();
}

namespace {

void doParametroChave(iDataset& aConsulta, bool aTexto, const QVariant& aChave) {
    if (aTexto) {
        aConsulta.ParamString(QStringLiteral("CHAVE"), aChave.toString());
    } else {
        aConsulta.ParamInteger(QStringLiteral("CHAVE"), aChave.toLongLong());
    }
}

} // namespace

void TServiceCadastro::doExcluir(const QVariant& aChave) const {
    iDatasetPtr exclusao = doNovaConsulta();
    exclusao->Sql(
        QStringLiteral("DELETE FROM %1 WHERE %2 = :CHAVE").arg(fDescritor.Tabela, fDescritor.CampoChave));
    // ChaveTexto decides whether the key is bound as text or as an integer; the same helper serves
    // IsChaveGravada.
    doParametroChave(*exclusao, fDescritor.ChaveTexto, aChave);
    try {
        exclusao->ExecSQL();
    } catch (const std::exception& e) {
        // TExclusaoRecusada turns a refused delete into a message; when it returns empty, the
        // original exception is rethrown unchanged.
        const QString emUso = TExclusaoRecusada::doMensagem(
            fSessao, fDescritor.Tabela,
            fDescritor.ChaveTexto ? QVariant(aChave.toString()) : QVariant(aChave.toLongLong()), e);
        if (emUso.isEmpty()) {
            throw;
        }
        throw EKardoException(emUso);
    }
}

bool TServiceCadastro::IsChaveGravada(const QVariant& aChave) const {
    iDatasetPtr consulta = doNovaConsulta();
    consulta->Select(QStringLiteral("COUNT(*)"))
        .From(fDescritor.Tabela)
        .Where(QStringLiteral("%1 = :CHAVE").arg(fDescritor.CampoChave));
    doParametroChave(*consulta, fDescritor.ChaveTexto, aChave);
    return consulta->ToResultInteger() > 0;
}

qlonglong TServiceCadastro::doMaiorChave() const {
    return TServiceGeral(fSessao).doMaiorValorCampoInteiro(fDescritor.Tabela, fDescritor.CampoChave);
}

bool TServiceCadastro::doGravar(TRecordSet& aRegistro) const {
    // Insert state inserts; every other state updates.
    return aRegistro.Estado() == TEstadoRecordSet::Insercao ? doInserir(aRegistro) : doAtualizar(aRegistro);
}

bool TServiceCadastro::doExecutarInsercao(TRecordSet& aLinha) const {
    const QString sql = THelperDataSet::doMontaSQLInsert(fDescritor.Tabela, aLinha);
    // An empty statement means there is nothing to insert: false, and no statement runs.
    if (sql.isEmpty()) {
        return false;
    }
    TListaParametros parametros;
    THelperDataSet::doMontaParametrosInsert(parametros, aLinha);
    doNovaConsulta()->Sql(sql).SetParams(parametros).ExecSQL();
    return true;
}

bool TServiceCadastro::doInserir(TRecordSet& aRegistro) const {
    // The database type is needed to recognise a duplicate-key error in the exception.
    const std::uint8_t tipoBanco = fSessao->TipoBanco();
    TRecordSet linha;
    switch (fDescritor.ChaveNova) {
    case TChaveNova::Banco:
        doCopiarLinhaNova(aRegistro, linha);
        // With the Nenhuma mark, the INSERT leaves the key out for the database to fill; the
        // caller's row does not get that value here.
        linha.FieldByName(fDescritor.CampoChave).DefinirMarca(TMarcaEscrita::Nenhuma);
        return doExecutarInsercao(linha);
    case TChaveNova::Digitada: {
        doCopiarLinhaNova(aRegistro, linha);
        TCampo& chave = linha.FieldByName(fDescritor.CampoChave);
        // A typed key is written as it is; a clash is reported with the key's label instead of the
        // database's text.
        chave.DefinirMarca(TMarcaEscrita::Armazenado);
        const QVariant valor = chave.Valor();
        try {
            return doExecutarInsercao(linha);
        } catch (const std::exception& e) {
            // A duplicate of another unique column keeps the database's message.
            if (!IsErroChaveDuplicada(tipoBanco, e) || !IsChaveGravada(valor)) {
                throw;
            }
            const QString rotulo =
                fDescritor.RotuloChave.isEmpty() ? fDescritor.CampoChave : fDescritor.RotuloChave;
            throw EKardoException(
                QStringLiteral("Já existe um registro com %1 \"%2\" !").arg(rotulo, valor.toString()));
        }
    }
    case TChaveNova::MaiorMaisUm:
        break;
    }

    // Two stations may read the same highest key: the one whose INSERT comes
    // second hits the key the first one stored and takes the next.
    qlonglong chave = 0;
    for (int tentativa = 1;; ++tentativa) {
        // The key moves forward even if the highest key is read stale. Example: highest 41 gives
        // 42; on a clash with the highest still read as 41 or 42, the next try is max(43, 42 or
        // 43) = 43.
        chave = std::max(chave + 1, doMaiorChave() + 1);
        doCopiarLinhaNova(aRegistro, linha);
        TCampo& campo = linha.FieldByName(fDescritor.CampoChave);
        campo.DefinirMarca(TMarcaEscrita::Armazenado);
        campo.DefinirValor(chave);
        if (fAntesDeInserir) {
            // Called with every candidate key before its attempt, so it may run several times for
            // one save.
            fAntesDeInserir(chave);
        }
        try {
            doExecutarInsercao(linha);
            break;
        } catch (const std::exception& e) {
            if (!IsErroChaveDuplicada(tipoBanco, e) || !IsChaveGravada(chave)) {
                throw;
            }
            // After kTentativasChave clashes in a row, the save gives up with a message instead of
            // looping.
            if (tentativa >= kTentativasChave) {
                throw EKardoException(QStringLiteral("Não foi possível gravar: outras estações ocuparam os "
                                                     "próximos %1 códigos ao mesmo tempo. Tente novamente.")
                                          .arg(kTentativasChave));
            }
        }
    }
    if (aRegistro.Estado() != TEstadoRecordSet::Navegacao) {
        // The chosen key is written back to the caller's row unless the row is in navigation
        // state.
        aRegistro.FieldByName(fDescritor.CampoChave).DefinirValor(chave);
    }
    return true;
}

bool TServiceCadastro::doAtualizar(TRecordSet& aRegistro) const {
    // An empty record set has no row to update.
    if (aRegistro.IsEmpty()) {
        return false;
    }
    // The key identifies the row: it is never written, only compared.
    aRegistro.FieldByName(fDescritor.CampoChave).DefinirMarca(TMarcaEscrita::Chave);
    const QStringList& sempre = fDescritor.SempreGravar;
    for (const QString& campo : sempre) {
        // The first build runs with these columns' Tag at 0, so its result tells only whether
        // anything else changed; they are set to 1 and the statement rebuilt only then.
        aRegistro.FieldByName(campo).DefinirTag(0);
    }
    QString sql = THelperDataSet::doMontaSQLUpdate(fDescritor.Tabela, aRegistro);
    // Columns always written go with a real change only: a save with
    // nothing changed runs no statement.
    if (!sql.isEmpty() && !sempre.isEmpty()) {
        for (const QString& campo : sempre) {
            aRegistro.FieldByName(campo).DefinirTag(1);
        }
        sql = THelperDataSet::doMontaSQLUpdate(fDescritor.Tabela, aRegistro);
    }
    if (sql.isEmpty()) {
        return false;
    }
    TListaParametros parametros;
    // Parameters are built from the same marks and tags as the statement text, so both are built
    // after the tags are final.
    THelperDataSet::doMontaParametrosUpdate(parametros, aRegistro);
    doNovaConsulta()->Sql(sql).SetParams(parametros).ExecSQL();
    return true;
}
