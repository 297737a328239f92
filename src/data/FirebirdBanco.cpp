/*
 * Builds Firebird connection names and creates empty database files through the Firebird client
 * API, outside Qt SQL. doCriarBanco builds a CREATE DATABASE statement from quoted literals, runs
 * it with no prior attachment, then detaches from the new file. Failures carry the client
 * library's decoded status messages.
 */
#include "data/FirebirdBanco.h"

#include "core/Erro.h"

#include <QStringList>

#include <ibase.h>

namespace {

// Wraps text as an SQL string literal and doubles each embedded single quote: it's becomes
// 'it''s'.
QString literal(const QString& aTexto) {
    return QLatin1Char('\'') + QString(aTexto).replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}

QString mensagemStatus(const ISC_STATUS* aStatus) {
    QStringList partes;
    const ISC_STATUS* vetor = aStatus;
    char buffer[1024];
    // fb_interpret writes one message per call and moves vetor to the next entry; the loop ends
    // when it returns 0, so every message in the status vector is kept.
    while (fb_interpret(buffer, sizeof(buffer), &vetor) > 0) {
        partes << QString::fromLocal8Bit(buffer);
    }
    return partes.join(QLatin1String(" - "));
}

} // namespace

QString TFirebirdBanco::doNomeConexao(const QString& aServidor, const QString& aPorta,
                                      const QString& aCaminho) {
    if (aServidor.isEmpty()) {
        return aCaminho;
    }
    // Example: server srv, port 3051 and path /dados/a.fdb give srv/3051:/dados/a.fdb; without the
    // port the result is srv:/dados/a.fdb.
    return aPorta.isEmpty() ? QStringLiteral("%1:%2").arg(aServidor, aCaminho)
                            : QStringLiteral("%1/%2:%3").arg(aServidor, aPorta, aCaminho);
}

void TFirebirdBanco::doCriarBanco(const QString& aNomeConexao, const QString& aUsuario,
                                  const QString& aSenha) {
    QString comando =
        QStringLiteral("CREATE DATABASE %1 USER %2")
            .arg(literal(aNomeConexao), literal(aUsuario.isEmpty() ? QStringLiteral("SYSDBA") : aUsuario));
    if (!aSenha.isEmpty()) {
        comando += QStringLiteral(" PASSWORD %1").arg(literal(aSenha));
    }
    comando += QStringLiteral(" PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8");
    const QByteArray sql = comando.toUtf8();

    // Both handles start at zero because CREATE DATABASE through execute_immediate takes no
    // existing attachment and fills banco with the new one, which is then detached so the file is
    // left closed.
    ISC_STATUS_ARRAY status{};
    isc_db_handle banco = 0;
    isc_tr_handle transacao = 0;
    if (isc_dsql_execute_immediate(status, &banco, &transacao, 0, sql.constData(), SQL_DIALECT_V6, nullptr) !=
        0) {
        throw EKardoException(QStringLiteral("Não foi possível criar o banco de dados Firebird \"%1\": %2")
                                  .arg(aNomeConexao, mensagemStatus(status)));
    }
    isc_detach_database(status, &banco);
}
