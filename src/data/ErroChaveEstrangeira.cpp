#include "data/ErroChaveEstrangeira.h"

#include "core/Erro.h"
#include "data/ConexaoInterfaces.h"
#include "data/TrechoErroBanco.h"

#include <QRegularExpression>

#include <initializer_list>

namespace {

// Exact, case-sensitive comparison of the code against each listed one; an empty list gives false.
bool umDe(const QString& aCodigo, std::initializer_list<const char*> aCodigos) {
    for (const char* codigo : aCodigos) {
        if (aCodigo == QLatin1String(codigo)) {
            return true;
        }
    }
    return false;
}

// Decides by the code when the driver gave one, otherwise by the message; an empty code fails the
// exact comparisons and leaves it to the text.
bool IsViolacao(std::uint8_t aTipoBanco, const QString& aCodigo, const QString& aMensagem) {
    switch (aTipoBanco) {
    case TipoBanco::Firebird:
        return aCodigo == QLatin1String("-530") ||
               IsTextoComTrecho(aMensagem, {"violation of FOREIGN KEY constraint", "335544466"});
    case TipoBanco::PostgreSQL:
        // The state code is the same whatever language the server answers in.
        return aCodigo == QLatin1String("23503") || IsTextoComTrecho(aMensagem, {"(23503)"});
    case TipoBanco::MySQL:
        return umDe(aCodigo, {"1451", "1452", "1216", "1217"}) ||
               IsTextoComTrecho(aMensagem, {"a foreign key constraint fails"});
    case TipoBanco::SQLite:
        // 787: SQLITE_CONSTRAINT_FOREIGNKEY, the extended result code.
        return aCodigo == QLatin1String("787") ||
               IsTextoComTrecho(aMensagem, {"FOREIGN KEY constraint failed"});
    case TipoBanco::SQLServer:
        // 547 also reports CHECK constraints, so the message must still name a reference or
        // foreign key. The code may hold several numbers separated by ';': "547;3621" matches.
        return (aCodigo.isEmpty() || aCodigo.split(QLatin1Char(';')).contains(QLatin1String("547"))) &&
               IsTextoComTrecho(aMensagem, {"REFERENCE constraint", "FOREIGN KEY constraint"});
    default:
        return false;
    }
}

} // namespace

std::optional<QString> doChaveEstrangeiraViolada(std::uint8_t aTipoBanco, const QString& aCodigo,
                                                 const QString& aMensagem) {
    // First decides whether this is a foreign-key failure at all, then looks for the constraint's
    // name, so an empty result still means a violation.
    if (!IsViolacao(aTipoBanco, aCodigo.trimmed(), aMensagem)) {
        return std::nullopt;
    }
    // The name between the quotes each database puts around it: "FK_X"
    // (Firebird, PostgreSQL in lower case, SQL Server) or `FK_X` (MySQL).
    static const QRegularExpression kNome(QStringLiteral("[\"'`](FK_\\w+)[\"'`]"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch nome = kNome.match(aMensagem);
    // A match of "fk_pedido_cliente" gives "FK_PEDIDO_CLIENTE"; a message without a quoted FK_
    // name gives an empty string.
    return nome.hasMatch() ? nome.captured(1).toUpper() : QString();
}

std::optional<QString> doChaveEstrangeiraViolada(std::uint8_t aTipoBanco, const std::exception& aErro) {
    return doChaveEstrangeiraViolada(aTipoBanco, doCodigoBancoDe(aErro), doMensagemDe(aErro));
}
