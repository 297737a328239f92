#include "schema/DataModulePrincipal.h"

#include "core/Erro.h"
#include "data/ConexaoInterfaces.h"
#include "data/DataModuleDados.h"
#include "data/ServiceGeral.h"
#include "schema/Catalogo.h"
#include "schema/Esquema.h"
#include "schema/GeradorDDL.h"
#include "schema/tabelas/TabelaEmpresa.h"
#include "schema/tabelas/TabelaMensagemAdicional.h"
#include "schema/tabelas/TabelaNfeItem.h"
#include "schema/tabelas/TabelaProduto.h"

#include <QStringList>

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
    doCriaIndicesAusentes();
}

void Tdm::doAtualizacaoVersao3000() {
    const std::uint8_t tipoBanco = fSessao->TipoBanco();
    const TServiceGeral geral(fSessao);
    for (const auto& passo : kPassos3000) {
        if (geral.IsCampoExisteNaTabela(passo.Tabela, passo.Coluna)) {
            continue;
        }
        geral.doCriaCampoTabela(TGeradorDDL::doAdicionarColuna(tipoBanco, passo.Tabela, passo.Coluna));
        for (const auto& instrucao : passo.Seguintes(tipoBanco)) {
            geral.doExecSQL(instrucao);
        }
    }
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
