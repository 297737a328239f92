/*
 * Splits a SQL script into statements in one left-to-right scan that tracks the current line, the
 * current terminator and where the open statement began. Blanks are skipped, comments outside
 * quotes are dropped, a terminator closes the open statement, and at a statement's start a SET
 * TERM line replaces the terminator through tamanhoSetTerm and novoTerminador. Statement text is
 * cut from the script by position and trimmed, so comments inside a statement stay in its text.
 * Each malformed input ends in falha.
 */
#include "data/ScriptSql.h"

#include "core/Erro.h"

#include <QStringList>
#include <QStringView>

namespace {

[[noreturn]] void falha(const QString& aMotivo) {
    throw EKardoException(QStringLiteral("Script SQL inválido: ") + aMotivo);
}

bool isEspacoDeLinha(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\f') || c == QLatin1Char('\v');
}

// Characters that may end a statement or start a quote, a comment or a line.
bool isEspecial(QChar c, QChar aTerminador) {
    switch (c.unicode()) {
    case '\n':
    case '-':
    case '/':
    case '\'':
    case '"':
    case '`':
        return true;
    default:
        return c == aTerminador;
    }
}

// Length of "SET TERM " (or "SET TERMINATOR ") at aTexto's start, 0 when
// the statement is something else.
qsizetype tamanhoSetTerm(QStringView aTexto) {
    // Matches aPalavra case-insensitively at aPos only when a space or tab follows it, and returns
    // the position after that run of blanks. 0 means no match, and a real match can never return
    // 0. Example: in "set term ^ ;", "set" gives 4 and "term" then gives 9.
    const auto palavra = [&aTexto](qsizetype aPos, QLatin1String aPalavra) -> qsizetype {
        const qsizetype fim = aPos + aPalavra.size();
        if (fim >= aTexto.size() || !isEspacoDeLinha(aTexto[fim]) ||
            aTexto.mid(aPos, aPalavra.size()).compare(aPalavra, Qt::CaseInsensitive) != 0) {
            return 0;
        }
        qsizetype p = fim;
        while (p < aTexto.size() && isEspacoDeLinha(aTexto[p])) {
            ++p;
        }
        return p;
    };
    const qsizetype depoisSet = palavra(0, QLatin1String("SET"));
    if (depoisSet == 0) {
        return 0;
    }
    // "TERM" is tried first. In "SET TERMINATOR" the letter after "TERM" is not blank, so that try
    // gives 0 and the longer word is tried next.
    qsizetype depoisTerm = palavra(depoisSet, QLatin1String("TERM"));
    if (depoisTerm == 0) {
        depoisTerm = palavra(depoisSet, QLatin1String("TERMINATOR"));
    }
    return depoisTerm;
}

// The terminator a SET TERM line sets. aArgumentos is the rest of the line:
// "<novo> <atual>", "<novo><atual>" or just "<novo>", then an optional "--"
// comment.
QString novoTerminador(QStringView aArgumentos, const QString& aAtual, int aLinha, QStringView aLinhaToda) {
    QStringList partes;
    // The caller turned tabs into spaces, so one split covers both. The first part that starts
    // with "--" ends the arguments.
    for (const QStringView parte : aArgumentos.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString p = parte.toString().trimmed();
        if (p.startsWith(QLatin1String("--"))) {
            break;
        }
        if (!p.isEmpty()) {
            partes << p;
        }
    }
    QString novo;
    // "SET TERM ;" while ";" is the terminator names no new one.
    if (partes.size() == 1 && partes.first() != aAtual) {
        novo = partes.first();
        if (novo.size() > aAtual.size() && novo.endsWith(aAtual)) {
            novo.chop(aAtual.size());
        }
    } else if (partes.size() == 2 && partes.last() == aAtual) {
        // Two parts count only when the second repeats the current terminator. "SET TERM ^ ;"
        // while ";" is current gives "^", and a later "SET TERM ; ^" gives ";" back.
        novo = partes.first();
    }
    const bool temAspas = novo.contains(QLatin1Char('\'')) || novo.contains(QLatin1Char('"')) ||
                          novo.contains(QLatin1Char('`'));
    // Any other shape leaves novo empty and fails here. That covers three or more parts and a
    // second part other than the current terminator.
    if (novo.isEmpty() || temAspas || novo.startsWith(QLatin1String("--")) ||
        novo.startsWith(QLatin1String("/*"))) {
        falha(QStringLiteral("comando SET TERM inválido na linha %1 (terminador atual \"%2\"): %3")
                  .arg(aLinha)
                  .arg(aAtual, aLinhaToda.trimmed().toString()));
    }
    return novo;
}

} // namespace

QList<TInstrucaoSql> TScriptSql::doDividir(const QString& aScript) {
    QList<TInstrucaoSql> instrucoes;
    const QStringView texto(aScript);
    const QChar* const s = aScript.constData();
    const qsizetype n = aScript.size();

    QString terminador = QStringLiteral(";");
    // The first character of the terminator, so each character is compared before any full match
    // is tried. novoTerminador never returns an empty terminator, so front() is valid.
    QChar primeiroDoTerminador = terminador.front();
    int linha = 1;
    qsizetype i = 0;
    // Start of the statement being read; -1 until its first character.
    qsizetype inicio = -1;
    int linhaInicio = 0;

    // Closes the open statement at aFim and keeps its trimmed text with the line where it began. A
    // statement that trims to nothing is dropped, and inicio goes back to -1 in every case.
    const auto fechar = [&](qsizetype aFim) {
        if (inicio >= 0) {
            QString t = texto.mid(inicio, aFim - inicio).trimmed().toString();
            if (!t.isEmpty()) {
                instrucoes.append(TInstrucaoSql{std::move(t), linhaInicio});
            }
        }
        inicio = -1;
    };

    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char('\n')) {
            ++linha;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // The "\n" that ends a line comment is left for the next pass, so the line count stays
        // right.
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n')) {
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int linhaComentario = linha;
            i += 2;
            while (i < n && !(s[i] == QLatin1Char('*') && i + 1 < n && s[i + 1] == QLatin1Char('/'))) {
                if (s[i] == QLatin1Char('\n')) {
                    ++linha;
                }
                ++i;
            }
            if (i >= n) {
                falha(QStringLiteral("comentário /* iniciado na linha %1 não foi fechado.")
                          .arg(linhaComentario));
            }
            i += 2;
            continue;
        }
        // A multi-character terminator must match in full from here. With "!!" as terminator, a
        // single "!" stays statement text.
        if (c == primeiroDoTerminador && (terminador.size() == 1 || texto.mid(i).startsWith(terminador))) {
            fechar(i);
            i += terminador.size();
            continue;
        }
        // A quote also opens a statement when none is open, so a statement that begins with a
        // quoted identifier keeps its first character.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            if (inicio < 0) {
                inicio = i;
                linhaInicio = linha;
            }
            const int linhaAspas = linha;
            ++i;
            // A doubled quote is the quote itself.
            while (i < n && !(s[i] == c && !(i + 1 < n && s[i + 1] == c))) {
                if (s[i] == c) {
                    ++i;
                } else if (s[i] == QLatin1Char('\n')) {
                    ++linha;
                }
                ++i;
            }
            if (i >= n) {
                const QString oQue = c == QLatin1Char('\'') ? QStringLiteral("texto entre aspas simples")
                                     : c == QLatin1Char('"')
                                         ? QStringLiteral("identificador entre aspas duplas")
                                         : QStringLiteral("identificador entre crases");
                falha(QStringLiteral("%1 iniciado na linha %2 não foi fechado.").arg(oQue).arg(linhaAspas));
            }
            ++i;
            continue;
        }
        // SET TERM is recognised only where a statement would start. Inside an open statement the
        // same words are plain text.
        if (inicio < 0) {
            if (c == QLatin1Char('S') || c == QLatin1Char('s')) {
                const QStringView resto = texto.mid(i);
                if (const qsizetype tamanho = tamanhoSetTerm(resto); tamanho > 0) {
                    qsizetype fimLinha = aScript.indexOf(QLatin1Char('\n'), i);
                    if (fimLinha < 0) {
                        fimLinha = n;
                    }
                    const QStringView linhaToda = texto.mid(i, fimLinha - i);
                    QString argumentos = linhaToda.mid(tamanho).toString();
                    argumentos.replace(QLatin1Char('\t'), QLatin1Char(' '));
                    terminador = novoTerminador(argumentos, terminador, linha, linhaToda);
                    primeiroDoTerminador = terminador.front();
                    // The scan resumes on the "\n" or at the end, so the line count goes up and
                    // nothing of the SET TERM line becomes a statement.
                    i = fimLinha;
                    continue;
                }
            }
            inicio = i;
            linhaInicio = linha;
        }
        // Inside a statement only a few characters matter: skip the rest.
        ++i;
        // isEspecial lists every character the branches above react to, so this loop stops before
        // any line break, quote, possible comment start or terminator start.
        while (i < n && !isEspecial(s[i], primeiroDoTerminador)) {
            ++i;
        }
    }
    fechar(n);
    return instrucoes;
}

QStringList TScriptSql::doDividirTextos(const QString& aScript) {
    QStringList textos;
    const QList<TInstrucaoSql> instrucoes = doDividir(aScript);
    textos.reserve(instrucoes.size());
    for (const TInstrucaoSql& instrucao : instrucoes) {
        textos << instrucao.Texto;
    }
    return textos;
}
