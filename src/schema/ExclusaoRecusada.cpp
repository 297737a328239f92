/*
 * Turns a database error raised by a delete into the operator's message for it. doMensagem first
 * asks doChaveEstrangeiraViolada whether the error is a foreign key refusal. When the database
 * named the constraint, its MensagemEmUso comes from the schema. When it named none,
 * doMensagemPelasLinhas counts referencing rows key by key, and MensagemGenerica covers whatever
 * is still unknown.
 */
#include "schema/ExclusaoRecusada.h"

#include "data/ErroChaveEstrangeira.h"
#include "schema/Esquema.h"

namespace {

// The message of the first key referencing aTabela by its one-column primary
// key that has a row pointing at aChave; empty when none has.
QString doMensagemPelasLinhas(const TSessaoBanco& aSessao, const QString& aTabela, const QVariant& aChave) {
    const TTabelaEsquema* tabela = TEsquema::ProcurarTabela(aTabela);
    // A composite primary key cannot be matched against the single value aChave, so the row search
    // gives up.
    if (tabela == nullptr || tabela->ChavePrimaria.size() != 1) {
        return {};
    }
    for (const TReferenciaEsquema& r : TEsquema::ReferenciasA(aTabela)) {
        if (r.Chave->Colunas.size() != 1 || r.Chave->MensagemEmUso.isEmpty()) {
            continue;
        }
        iDatasetPtr consulta = aSessao.NovaConsulta();
        consulta->Select(QStringLiteral("COUNT(*)"))
            .From(r.Tabela->Nome)
            .Where(QStringLiteral("%1 = :CHAVE").arg(r.Chave->Colunas.first()));
        // A string key is bound as text; any other QVariant goes through toLongLong, so a
        // non-numeric value binds as 0.
        if (aChave.typeId() == QMetaType::QString) {
            consulta->ParamString(QStringLiteral("CHAVE"), aChave.toString());
        } else {
            consulta->ParamInteger(QStringLiteral("CHAVE"), aChave.toLongLong());
        }
        // The first key with a referencing row wins, in the schema order ReferenciasA returns.
        if (consulta->ToResultInteger() > 0) {
            return r.Chave->MensagemEmUso;
        }
    }
    return {};
}

} // namespace

QString TExclusaoRecusada::doMensagem(const TSessaoBancoPtr& aSessao, const QString& aTabela,
                                      const QVariant& aChave, const std::exception& aErro) {
    const std::optional<QString> restricao = doChaveEstrangeiraViolada(aSessao->TipoBanco(), aErro);
    // nullopt means the error is not a foreign key refusal; the empty result tells the caller to
    // treat it as any other failure.
    if (!restricao) {
        return {};
    }
    // An empty name means the database reported the refusal without naming the constraint.
    if (!restricao->isEmpty()) {
        const TReferenciaEsquema r = TEsquema::ChaveEstrangeira(*restricao);
        if (r.Chave != nullptr && !r.Chave->MensagemEmUso.isEmpty()) {
            return r.Chave->MensagemEmUso;
        }
    }
    QString mensagem;
    try {
        mensagem = doMensagemPelasLinhas(*aSessao, aTabela, aChave);
    } catch (const std::exception&) {
        // The refusal is known; only which key refused it is not.
    }
    return mensagem.isEmpty() ? MensagemGenerica : mensagem;
}
