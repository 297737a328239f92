#include "schema/DataModulePrincipal.h"

#include "core/Erro.h"
#include "core/HelperLog.h"
#include "data/ConexaoInterfaces.h"
#include "data/DataModuleDados.h"
#include "data/RecordSet.h"
#include "data/ServiceGeral.h"
#include "schema/Catalogo.h"
#include "schema/Esquema.h"
#include "schema/GeradorDDL.h"
#include "schema/tabelas/TabelaEmpresa.h"
#include "schema/tabelas/TabelaMensagemAdicional.h"
#include "schema/tabelas/TabelaNfeItem.h"
#include "schema/tabelas/TabelaProduto.h"

#include <QStringList>

#include <cstddef>
#include <memory>

namespace {

// One built-in change: the column it adds (with its definition from the
// schema) and the statements that follow the addition.
struct TPassoAtualizacao {
    QLatin1StringView Tabela;
    QLatin1StringView Coluna;
    QStringList (*Seguintes)(std::uint8_t aTipoBanco);
};

QStringList nenhum(std::uint8_t) {
    return {};
}

QStringList depoisAliquotaSn(std::uint8_t aTipoBanco) {
    QStringList instrucoes{QStringLiteral("UPDATE TB_EMPRESA SET ALIQUOTA_SN = 0")};
    // SQLite does not enforce VARCHAR lengths: nothing to widen there.
    const QString alargar =
        TGeradorDDL::doAlargarTexto(aTipoBanco, TB_EMPRESA::Tabela, TB_EMPRESA::SMTP_SENHA, 200);
    if (!alargar.isEmpty()) {
        instrucoes << alargar;
    }
    return instrucoes;
}

QStringList depoisMensagemPadrao(std::uint8_t) {
    return {QStringLiteral("UPDATE TB_MENSAGEM_ADICIONAL SET MENSAGEM_PADRAO = 0")};
}

const TPassoAtualizacao kPassos3000[] = {
    {TB_PRODUTO::Tabela, TB_PRODUTO::REDUCAO_BC_ICMS, nenhum},
    {TB_PRODUTO::Tabela, TB_PRODUTO::REDUCAO_BC_ICMS_ST, nenhum},
    {TB_NFE_ITEM::Tabela, TB_NFE_ITEM::REDUCAO_BC_ICMS, nenhum},
    {TB_NFE_ITEM::Tabela, TB_NFE_ITEM::REDUCAO_BC_ICMS_ST, nenhum},
    {TB_NFE_ITEM::Tabela, TB_NFE_ITEM::ALIQUOTA_ICMS_DIFERIMENTO, nenhum},
    {TB_NFE_ITEM::Tabela, TB_NFE_ITEM::VIMPOSTO_ICMS_DIFERIMENTO, nenhum},
    {TB_EMPRESA::Tabela, TB_EMPRESA::CERTIFICADO, nenhum},
    {TB_EMPRESA::Tabela, TB_EMPRESA::ALIQUOTA_SN, depoisAliquotaSn},
    {TB_MENSAGEM_ADICIONAL::Tabela, TB_MENSAGEM_ADICIONAL::MENSAGEM_PADRAO, depoisMensagemPadrao},
};

// The FCP on the ST base and the destination state's FCP of the items.
const TPassoAtualizacao kPassosFcpItem[] = {
    {TB_NFE_ITEM::Tabela, TB_NFE_ITEM::FCPST_VBASE, nenhum},
    {TB_NFE_ITEM::Tabela, TB_NFE_ITEM::FCPST_ALIQUOTA, nenhum},
    {TB_NFE_ITEM::Tabela, TB_NFE_ITEM::FCPST_VIMPOSTO, nenhum},
    {TB_NFE_ITEM::Tabela, TB_NFE_ITEM::P_FCP_UF_DEST, nenhum},
    {TB_NFE_ITEM::Tabela, TB_NFE_ITEM::V_FCP_UF_DEST, nenhum},
};

// Each step whose column is missing: the column added, then its statements.
template <std::size_t N>
void aplicarPassos(const TSessaoBancoPtr& aSessao, const TPassoAtualizacao (&aPassos)[N]) {
    const std::uint8_t tipoBanco = aSessao->TipoBanco();
    const TServiceGeral geral(aSessao);
    for (const auto& passo : aPassos) {
        if (geral.IsCampoExisteNaTabela(passo.Tabela, passo.Coluna)) {
            continue;
        }
        geral.doCriaCampoTabela(TGeradorDDL::doAdicionarColuna(tipoBanco, passo.Tabela, passo.Coluna));
        for (const auto& instrucao : passo.Seguintes(tipoBanco)) {
            geral.doExecSQL(instrucao);
        }
    }
}

// Firebird measures an index only when it builds it (or on SET STATISTICS):
// the indexes made with the table, while it was empty, still claim to find
// any key in no rows at all. Next to a new index measured over the real
// rows the optimizer would believe them and pass the new one over (the
// invoice list sorted everything instead of reading the descending index),
// so every index of the table is measured again.
void atualizarEstatisticasFirebird(const TServiceGeral& aGeral, const iConexaoPtr& aConexao,
                                   const QString& aTabela) {
    for (const auto& nome : TCatalogo::doIndicesDaTabela(aConexao, TipoBanco::Firebird, aTabela)) {
        // Quoted as the catalogue keeps it, whatever the name holds.
        aGeral.doExecSQL(QStringLiteral("SET STATISTICS INDEX \"%1\"")
                             .arg(QString(nome).replace(QLatin1Char('"'), QLatin1String("\"\""))));
    }
}

void registrar(const QString& aTexto) {
    THelperLog::doGravaLog(Tdm::ArquivoLogAtualizacao, Tdm::PastaLogAtualizacao, aTexto, true);
}

QString colunas(const QList<QLatin1StringView>& aColunas) {
    QStringList nomes;
    for (const auto& c : aColunas) {
        nomes << QString(c);
    }
    return nomes.join(QLatin1String(", "));
}

// The rows of aTabela that break the key.
qlonglong doLinhasSemReferencia(const TSessaoBanco& aSessao, const TTabelaEsquema& aTabela,
                                const TChaveEstrangeiraEsquema& aChave) {
    return aSessao.NovaConsulta()->Sql(TGeradorDDL::doContarSemReferencia(aTabela, aChave)).ToResultInteger();
}

// SQLite: the table made again with every key of the schema but aOmitidas.
// Foreign key enforcement must be off while the old table is dropped and the
// new one renamed (it cannot change inside a transaction); the copy is then
// checked against the keys before it is committed. False, with a log line,
// when the table was left as it was.
bool doRecriarTabelaSQLite(const TSessaoBancoPtr& aSessao, const TTabelaEsquema& aTabela,
                           const QStringList& aOmitidas) {
    const iConexaoPtr& conexao = aSessao->Conexao();
    const TServiceGeral geral(aSessao);
    const std::unique_ptr<TRecordSet> info =
        aSessao->NovaConsulta()
            ->Sql(QStringLiteral("SELECT name FROM pragma_table_info(:TABELA)"))
            .ParamString(QStringLiteral("TABELA"), QString(aTabela.Nome))
            .OpenSQLToCDS();
    QStringList existentes;
    for (info->First(); !info->Eof(); info->Next()) {
        const QString coluna = info->Campo(0).AsString();
        if (aTabela.Coluna(coluna) == nullptr) {
            registrar(
                QStringLiteral("Chaves estrangeiras de %1 não criadas: a tabela tem a coluna %2, que o "
                               "sistema não conhece, e o SQLite só acrescenta chaves recriando a tabela.")
                    .arg(aTabela.Nome, coluna));
            return false;
        }
        existentes << coluna;
    }

    geral.doExecSQL(QStringLiteral("PRAGMA foreign_keys = OFF"));
    try {
        conexao->AbrirTransacao();
        for (const QString& instrucao :
             TGeradorDDL::doRecriarTabelaSQLite(aTabela, existentes, {false, aOmitidas})) {
            geral.doExecSQL(instrucao);
        }
        const qlonglong quebradas =
            aSessao->NovaConsulta()
                ->Sql(QStringLiteral("SELECT COUNT(*) FROM pragma_foreign_key_check(:TABELA)"))
                .ParamString(QStringLiteral("TABELA"), QString(aTabela.Nome))
                .ToResultInteger();
        if (quebradas > 0) {
            throw EKardoException(QStringLiteral("%1 registro(s) não atendem às chaves.").arg(quebradas));
        }
        conexao->FecharTransacao();
    } catch (const std::exception& e) {
        QString motivo = doMensagemDe(e);
        try {
            if (conexao->isTransacaoAberta()) {
                conexao->CancelarTransacao();
            }
        } catch (const std::exception& desfazer) {
            motivo += QStringLiteral("\r\n") + doMensagemDe(desfazer);
        }
        geral.doExecSQL(QStringLiteral("PRAGMA foreign_keys = ON"));
        registrar(QStringLiteral("Chaves estrangeiras de %1 não criadas: %2").arg(aTabela.Nome, motivo));
        return false;
    }
    geral.doExecSQL(QStringLiteral("PRAGMA foreign_keys = ON"));
    return true;
}

// A version part as a non-negative integer; raises with the reason otherwise.
qint64 parteNumerica(const QString& aParte) {
    bool ok = !aParte.isEmpty();
    for (const QChar c : aParte) {
        ok = ok && c.isDigit() && c.unicode() < 128;
    }
    const qint64 valor = ok ? aParte.toLongLong(&ok) : 0;
    if (!ok) {
        throw EKardoException(QStringLiteral("'%1' não é um número inteiro válido").arg(aParte));
    }
    return valor;
}

} // namespace

Tdm::Tdm(TSessaoBancoPtr aSessao) : fSessao(std::move(aSessao)) {
    if (!fSessao) {
        throw EKardoException(QStringLiteral("Módulo de dados sem sessão com o banco de dados."));
    }
}

void Tdm::doExecutaAtualizacoes() {
    doAtualizacaoVersao3000();
    doAtualizacaoFcpItem();
    doCriaIndicesAusentes();
    doCriaChavesEstrangeirasAusentes();
}

void Tdm::doAtualizacaoVersao3000() {
    aplicarPassos(fSessao, kPassos3000);
}

void Tdm::doAtualizacaoFcpItem() {
    aplicarPassos(fSessao, kPassosFcpItem);
}

void Tdm::doCriaIndicesAusentes() {
    const std::uint8_t tipoBanco = fSessao->TipoBanco();
    const iConexaoPtr& conexao = fSessao->Conexao();
    const TServiceGeral geral(fSessao);
    for (const auto& tabela : TEsquema::Tabelas()) {
        // Runs at every start: one catalogue read per table, not one per index.
        QStringList existentes;
        bool lidos = false;
        bool criou = false;
        for (const auto& indice : tabela.Indices) {
            if (!TGeradorDDL::IsIndiceNoBanco(tipoBanco, indice)) {
                continue;
            }
            if (!lidos) {
                for (const QString& nome : TCatalogo::doIndicesDaTabela(conexao, tipoBanco, tabela.Nome)) {
                    existentes << nome.toUpper();
                }
                lidos = true;
            }
            if (existentes.contains(QString(indice.Nome).toUpper())) {
                continue;
            }
            geral.doExecSQL(TGeradorDDL::doCriarIndice(tipoBanco, tabela, indice));
            criou = true;
        }
        if (criou && tipoBanco == TipoBanco::Firebird) {
            atualizarEstatisticasFirebird(geral, conexao, tabela.Nome);
        }
    }
}

void Tdm::doCriaChavesEstrangeirasAusentes() {
    const std::uint8_t tipoBanco = fSessao->TipoBanco();
    const iConexaoPtr& conexao = fSessao->Conexao();
    const TServiceGeral geral(fSessao);
    for (const auto& tabela : TEsquema::Tabelas()) {
        if (tabela.ChavesEstrangeiras.isEmpty()) {
            continue;
        }
        const QStringList existentes =
            TCatalogo::doChavesEstrangeirasDaTabela(conexao, tipoBanco, tabela.Nome);
        QStringList omitidas;
        QList<const TChaveEstrangeiraEsquema*> novas;
        for (const auto& chave : tabela.ChavesEstrangeiras) {
            const QString nome = QString(chave.Nome).toUpper();
            if (existentes.contains(nome)) {
                continue;
            }
            const qlonglong quebradas = doLinhasSemReferencia(*fSessao, tabela, chave);
            if (quebradas > 0) {
                registrar(QStringLiteral("Chave estrangeira %1 não criada: %2 registro(s) de %3 apontam para "
                                         "um registro de %4 que não existe (%5). Corrija esses registros; a "
                                         "chave será criada numa próxima inicialização.")
                              .arg(chave.Nome)
                              .arg(quebradas)
                              .arg(tabela.Nome, chave.TabelaReferenciada, colunas(chave.Colunas)));
                omitidas << nome;
                continue;
            }
            novas << &chave;
        }
        if (novas.isEmpty()) {
            continue;
        }

        if (tipoBanco == TipoBanco::SQLite) {
            if (doRecriarTabelaSQLite(fSessao, tabela, omitidas)) {
                for (const auto* chave : novas) {
                    registrar(
                        QStringLiteral("Chave estrangeira %1 criada em %2.").arg(chave->Nome, tabela.Nome));
                }
            }
            continue;
        }
        for (const auto* chave : novas) {
            try {
                geral.doExecSQL(TGeradorDDL::doAdicionarChaveEstrangeira(tipoBanco, tabela, *chave));
                registrar(QStringLiteral("Chave estrangeira %1 criada em %2.").arg(chave->Nome, tabela.Nome));
            } catch (const std::exception& e) {
                registrar(QStringLiteral("Chave estrangeira %1 não criada em %2: %3")
                              .arg(chave->Nome, tabela.Nome, doMensagemDe(e)));
            }
        }
    }
}

void Tdm::doLimpaVersao(const QString& ALinha, QString& AVersaoLimpa, qint64& AVersaoFormatada) {
    try {
        QString limpa = ALinha.toLower();
        limpa.remove(QStringLiteral("-- versão "));
        limpa.remove(QStringLiteral("-- versao "));
        // Every blank, including the CR of a script line read with CR LF ends.
        QString semBrancos;
        for (const QChar c : limpa) {
            if (!c.isSpace()) {
                semBrancos += c;
            }
        }
        AVersaoLimpa = semBrancos;

        const QStringList partes = AVersaoLimpa.split(QLatin1Char('.'));
        if (partes.size() < 4) {
            throw EKardoException(
                QStringLiteral("Versão '%1' inválida: são esperadas quatro partes separadas por ponto")
                    .arg(AVersaoLimpa));
        }
        QString numero = QString::number(parteNumerica(partes.at(0)));
        for (int i = 1; i < 4; ++i) {
            numero += QStringLiteral("%1").arg(parteNumerica(partes.at(i)), 2, 10, QLatin1Char('0'));
        }
        bool ok = false;
        const qint64 valor = numero.toLongLong(&ok);
        if (!ok) {
            throw EKardoException(QStringLiteral("'%1' não é um número inteiro válido").arg(numero));
        }
        AVersaoFormatada = valor;
    } catch (const std::exception& e) {
        throw EKardoException(QStringLiteral("Erro: \r\n") + doMensagemDe(e));
    }
}
