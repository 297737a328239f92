/*
 * Runs shared database operations through a TSessaoBanco. Each method takes a fresh query object
 * from the session, sets its SQL and parameters and runs it, so calls share no query state. Table
 * and column names that go into SQL text are checked first by doValidarNome, and catalogue queries
 * come from the session's dialect. doClonarRegistro works on record sets only and needs no
 * session.
 */
#include "data/ServiceGeral.h"

#include "core/Erro.h"
#include "data/Dialeto.h"

#include <QRegularExpression>

#include <vector>

namespace {

// Names that go into the SQL text itself cannot be bound: only plain
// identifiers are accepted.
void doValidarNome(const QString& aNome, const QString& aOque) {
    // Compiled once. "TB_EMPRESA" and "_X$1" pass, while "TB EMPRESA", "1ID" and an empty name are
    // refused.
    static const QRegularExpression kIdentificador(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!kIdentificador.match(aNome).hasMatch()) {
        throw EKardoException(QStringLiteral("Nome de %1 inválido: \"%2\".").arg(aOque, aNome));
    }
}

} // namespace

TServiceGeral::TServiceGeral(TSessaoBancoPtr aSessao) : fSessao(std::move(aSessao)) {
    // A null session is refused here, so later methods use fSessao without checking it.
    if (!fSessao) {
        throw EKardoException(QStringLiteral("Serviço sem sessão com o banco de dados."));
    }
}

void TServiceGeral::doExecSQL(const QString& aSQL) const {
    doNovaConsulta()->Sql(aSQL).ExecSQL();
}

void TServiceGeral::doCriaCampoTabela(const QString& aSql) const {
    doNovaConsulta()->Sql(aSql).ExecSQL();
}

void TServiceGeral::doOpenConsulta(const QString& aSQL, TRecordSet& aCDS) const {
    doNovaConsulta()->Sql(aSQL).OpenSQL(&aCDS);
}

qlonglong TServiceGeral::doMaiorValorCampoInteiro(const QString& aTabela, const QString& aCampo) const {
    doValidarNome(aTabela, QStringLiteral("tabela"));
    doValidarNome(aCampo, QStringLiteral("campo"));
    // COALESCE makes both an empty table and a column holding only nulls give 0.
    return doNovaConsulta()
        ->Select(QStringLiteral("COALESCE(MAX(%1), 0)").arg(aCampo))
        .From(aTabela)
        .ToResultInteger();
}

bool TServiceGeral::IsCampoExisteNaTabela(const QString& aTabela, const QString& aCampo) const {
    // Names are trimmed and upper-cased before binding, so " tb_empresa " is looked up as
    // "TB_EMPRESA". The dialect's SQL must take the TABELA and CAMPO parameters.
    return doNovaConsulta()
               ->Sql(fSessao->Dialeto().SqlCampoExiste())
               .ParamString(QStringLiteral("TABELA"), aTabela.trimmed().toUpper())
               .ParamString(QStringLiteral("CAMPO"), aCampo.trimmed().toUpper())
               .ToCount() > 0;
}

bool TServiceGeral::IsTabelaExiste(const QString& aTabela) const {
    return doNovaConsulta()
               ->Sql(fSessao->Dialeto().SqlTabelaExiste())
               .ParamString(QStringLiteral("TABELA"), aTabela.trimmed().toUpper())
               .ToCount() > 0;
}

void TServiceGeral::doClonarRegistro(const TRecordSet& aOrigem, TRecordSet& aDestino) {
    // Emptiness is checked first. FieldByName then raises for any origin field that aDestino
    // lacks, and all of this happens before Append.
    if (aOrigem.IsEmpty()) {
        throw EKardoException(QStringLiteral("Não há registro de origem para copiar."));
    }
    // Every field is matched before the new row exists, so that a missing one
    // leaves the destination as it was.
    std::vector<std::pair<const TCampo*, TCampo*>> pares;
    pares.reserve(static_cast<size_t>(aOrigem.QuantidadeCampos()));
    for (int i = 0; i < aOrigem.QuantidadeCampos(); ++i) {
        const TCampo& origem = aOrigem.Campo(i);
        pares.emplace_back(&origem, &aDestino.FieldByName(origem.Nome()));
    }
    // Destination fields with no counterpart in aOrigem keep whatever Append gives the new row.
    aDestino.Append();
    try {
        for (const auto& [origem, destino] : pares) {
            destino->DefinirValor(origem->Valor());
        }
    } catch (...) {
        aDestino.Cancel();
        throw;
    }
}

bool TServiceGeral::IsEmpresaSimplesNacional(int aIdEmpresa) const {
    // CRT is read as text so that integer and character columns both serve.
    const QString crt = doNovaConsulta()
                            ->Select(QStringLiteral("CRT"))
                            .From(QStringLiteral("TB_EMPRESA"))
                            .Where(QStringLiteral("ID_EMPRESA = :ID"))
                            .ParamInteger(QStringLiteral("ID"), aIdEmpresa)
                            .ToResultString()
                            .trimmed();
    // A trimmed "1" or "4" means Simples Nacional. Any other text, such as "3" or "", gives false.
    return crt == QLatin1String("1") || crt == QLatin1String("4");
}
