#include "data/ExecDDLQtSql.h"

#include "core/Erro.h"
#include "data/ConexaoQtSql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <typeinfo>

namespace {

const QString kPrefixo = QStringLiteral("Erro [EXECUTAR SQL]: ");
const QString kQuebra = QStringLiteral("\r\n");

// The first characters of a statement, on one line, to tell which it was.
QString inicioDaInstrucao(const QString& aTexto) {
    constexpr qsizetype kTamanho = 80;
    const QString linha = aTexto.simplified();
    return linha.size() <= kTamanho ? linha : linha.left(kTamanho) + QStringLiteral("...");
}

QString mensagemDoBanco(const QSqlError& aErro) {
    QString texto = aErro.databaseText().trimmed();
    if (texto.isEmpty()) {
        texto = aErro.driverText().trimmed();
    }
    return texto;
}

QString descreverFalha(qsizetype aNumero, qsizetype aTotal, const TInstrucaoSql& aInstrucao,
                       const QSqlError& aErro) {
    return QStringLiteral(
               "Falha na instrução %1 de %2 do script (linha %3): \"%4\"%5Mensagem do banco de dados: %6")
        .arg(aNumero)
        .arg(aTotal)
        .arg(aInstrucao.Linha)
        .arg(inicioDaInstrucao(aInstrucao.Texto), kQuebra, mensagemDoBanco(aErro));
}

// Statements that only change rows: the ones worth grouping into one commit.
bool isAlteracaoDeLinhas(const QString& aTexto) {
    qsizetype fim = 0;
    while (fim < aTexto.size() && aTexto[fim].isLetter()) {
        ++fim;
    }
    const QStringView palavra = QStringView(aTexto).left(fim);
    for (const char* comando : {"INSERT", "UPDATE", "DELETE", "MERGE"}) {
        if (palavra.compare(QLatin1String(comando), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Databases where a rolled-back group of row changes leaves nothing behind
// (every table transactional, no implicit commits inside a group). On MySQL
// a MyISAM table keeps rows after a rollback, so statements commit one by one.
bool isAgrupavel(const QSqlDatabase& aBanco) {
    const QString driver = aBanco.driverName();
    return driver == QLatin1String("QIBASE") || driver == QLatin1String("QSQLITE") ||
           driver == QLatin1String("QPSQL");
}

// Runs the statements in order through one query object and stops at the
// first failure.
//
// Each statement commits by itself in effect, but committing every single
// INSERT costs a disk flush (tens of seconds for a table load), so runs of row
// changes are grouped into one transaction of up to kTamanhoGrupo statements.
// When one of them fails, the group is rolled back, the statements before it
// run again and commit, and the failing one runs alone: the outcome is the
// one of committing statement by statement.
class TExecucaoScript {
public:
    TExecucaoScript(const QSqlDatabase& aBanco, const QList<TInstrucaoSql>& aInstrucoes, bool aAgrupar)
        : fBanco(aBanco), fConsulta(novaConsulta()), fInstrucoes(aInstrucoes), fAgrupar(aAgrupar) {}

    // Empty on success, otherwise what failed.
    QString Executar() {
        fConexaoPerdida = false;
        const qsizetype total = fInstrucoes.size();
        qsizetype inicioGrupo = -1;
        for (qsizetype k = 0; k < total; ++k) {
            const bool agrupar = fAgrupar && isAlteracaoDeLinhas(fInstrucoes[k].Texto);
            if (inicioGrupo >= 0 && (!agrupar || k - inicioGrupo >= kTamanhoGrupo)) {
                if (!confirmarGrupo(inicioGrupo, k)) {
                    return fFalha;
                }
                inicioGrupo = -1;
            }
            if (agrupar && inicioGrupo < 0 && abrirGrupo()) {
                inicioGrupo = k;
            }
            if (executar(k)) {
                continue;
            }
            if (inicioGrupo < 0) {
                return fFalha;
            }
            fConsulta.finish();
            fBanco.rollback();
            const qsizetype inicio = inicioGrupo;
            inicioGrupo = -1;
            if (!recuperar(inicio, k)) {
                return fFalha;
            }
        }
        if (inicioGrupo >= 0 && !confirmarGrupo(inicioGrupo, total)) {
            return fFalha;
        }
        return {};
    }

    // The last failure came from a connection that is gone.
    bool IsConexaoPerdida() const { return fConexaoPerdida; }

private:
    static constexpr qsizetype kTamanhoGrupo = 1000;

    QSqlQuery novaConsulta() const {
        QSqlQuery consulta(fBanco);
        consulta.setForwardOnly(true);
        return consulta;
    }

    // Without a transaction the statements simply commit one by one.
    bool abrirGrupo() {
        // A fresh query first: Firebird commits the transaction a procedure
        // call or a SELECT left open only when its query lets go of it, and
        // the group must see what that transaction wrote.
        fConsulta = novaConsulta();
        return fBanco.transaction();
    }

    bool executar(qsizetype aIndice) {
        if (fConsulta.exec(fInstrucoes[aIndice].Texto)) {
            return true;
        }
        const QSqlError erro = fConsulta.lastError();
        fFalha = descreverFalha(aIndice + 1, fInstrucoes.size(), fInstrucoes[aIndice], erro);
        fConexaoPerdida = TConexaoQtSql::IsConexaoPerdida(erro, fBanco);
        return false;
    }

    // Statements [aInicio, aFim) one by one, each committing by itself.
    bool refazer(qsizetype aInicio, qsizetype aFim) {
        for (qsizetype k = aInicio; k < aFim; ++k) {
            if (!executar(k)) {
                return false;
            }
        }
        return true;
    }

    bool confirmarGrupo(qsizetype aInicio, qsizetype aFim) {
        fConsulta.finish();
        if (fBanco.commit()) {
            return true;
        }
        fBanco.rollback();
        return refazer(aInicio, aFim);
    }

    // After the rollback of a group where [aInicio, aFalhou) ran and aFalhou
    // failed. Running the statements before it again as one group gives the
    // same result unless someone else changed the data in between; then, and
    // when the commit fails, they run one by one.
    bool recuperar(qsizetype aInicio, qsizetype aFalhou) {
        if (aInicio < aFalhou) {
            bool aplicado = abrirGrupo();
            for (qsizetype k = aInicio; aplicado && k < aFalhou; ++k) {
                aplicado = fConsulta.exec(fInstrucoes[k].Texto);
            }
            fConsulta.finish();
            if (aplicado && fBanco.commit()) {
                return executar(aFalhou);
            }
            fBanco.rollback();
        }
        return refazer(aInicio, aFalhou + 1);
    }

    QSqlDatabase fBanco;
    QSqlQuery fConsulta;
    const QList<TInstrucaoSql>& fInstrucoes;
    bool fAgrupar;
    QString fFalha;
    bool fConexaoPerdida = false;
};

} // namespace

TExecDDLQtSql::TExecDDLQtSql(iConexaoPtr aConexao) : fConexao(std::move(aConexao)) {
    if (!fConexao) {
        throw EKardoException(
            QStringLiteral("Executor de scripts SQL criado sem conexão com o banco de dados."));
    }
    if (fConexao->RetornaConexao().type() != typeid(QSqlDatabase)) {
        throw EKardoException(
            QStringLiteral("O executor de scripts SQL do componente de acesso 0 requer uma conexão do "
                           "mesmo componente (Qt SQL)."));
    }
}

iExecDDLPtr TExecDDLQtSql::New(const iConexaoPtr& aConexao) {
    return std::make_shared<TExecDDLQtSql>(aConexao);
}

QString TExecDDLQtSql::doPreparaScritpSQL(const QStringList& aSQL) {
    qsizetype tamanho = 0;
    for (const QString& linha : aSQL) {
        tamanho += linha.size() + 2;
    }
    QString texto;
    texto.reserve(tamanho);
    for (const QString& linha : aSQL) {
        texto += linha;
        texto += kQuebra;
    }
    return texto;
}

iExecDDL& TExecDDLQtSql::doExecInstrucaoDireta(const QString& aSQL, bool aDesconectar) {
    try {
        doExecutar(aSQL, aDesconectar);
    } catch (const std::exception& e) {
        throw EKardoException(kPrefixo + doMensagemDe(e) + kQuebra + aSQL);
    }
    return *this;
}

iExecDDL& TExecDDLQtSql::doExecInstrucao(const QStringList& aSQL) {
    try {
        doExecutar(doPreparaScritpSQL(aSQL), true);
    } catch (const std::exception& e) {
        doRelancarComPrefixo(kPrefixo, e);
    }
    return *this;
}

void TExecDDLQtSql::doExecutar(const QString& aScript, bool aDesconectar) {
    // A transaction the caller opened is the caller's: closing the connection
    // would roll it back, so it stays open whatever happens here.
    const bool transacaoDoChamador = fConexao->isTransacaoAberta();
    QString falha;
    bool conexaoPerdida = false;
    try {
        const QList<TInstrucaoSql> instrucoes = TScriptSql::doDividir(aScript);
        fConexao->Conectar();
        const auto banco = std::any_cast<QSqlDatabase>(fConexao->RetornaConexao());
        // In the caller's transaction the statements are simply part of it.
        TExecucaoScript execucao(banco, instrucoes, !transacaoDoChamador && isAgrupavel(banco));
        falha = execucao.Executar();
        conexaoPerdida = execucao.IsConexaoPerdida();
        // The execution (and its query) ends here, before the connection
        // closes: Firebird keeps the attachment of a live statement.
    } catch (const std::exception& e) {
        falha = doMensagemDe(e);
    }

    if (!falha.isEmpty()) {
        // A connection that is gone took the caller's transaction with it.
        if (!transacaoDoChamador || conexaoPerdida) {
            try {
                fConexao->Desconectar();
            } catch (const std::exception& e) {
                // The script's failure is the one to report; this one goes along.
                falha += kQuebra + QStringLiteral("Falha ao fechar a conexão: ") + doMensagemDe(e);
            }
        }
        throw EKardoException(falha);
    }
    if (aDesconectar && !transacaoDoChamador) {
        fConexao->Desconectar();
    }
}
