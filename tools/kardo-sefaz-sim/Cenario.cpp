/*
 * Turns the text of a scenario file into a TCenario, and answers, for a service and the documents
 * of a request, which of its rules applies. doLerTexto walks the lines once and tracks whether it
 * is in [geral] or in a [regra NAME] section. Each key of a rule section is checked and stored on
 * the most recently opened rule. Any bad line raises EKardoException naming the origin and line
 * number. After all lines are read, every rule must carry at least one action. Decidir then tries
 * the rules in file order and returns the first whose service and document conditions hold.
 */
#include "Cenario.h"

#include "core/Erro.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace kardosim {

namespace {

// Accepted values of the servico key, compared case-sensitively; the same list, joined by "|", is
// shown in the error message.
const QStringList kServicos{QStringLiteral("autorizacao"),  QStringLiteral("retautorizacao"),
                            QStringLiteral("consulta"),     QStringLiteral("status"),
                            QStringLiteral("inutilizacao"), QStringLiteral("evento")};

// A CNPJ or CPF without punctuation (the alphanumeric CNPJ keeps its letters).
QString semPontuacao(const QString& aTexto) {
    QString s;
    for (const QChar c : aTexto) {
        // Lowercase letters are dropped, not uppercased: "12.345.678/0001-90" becomes
        // "12345678000190", while a lowercase letter simply disappears.
        if (c.isDigit() || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            s += c;
        }
    }
    return s;
}

// Forty-four characters: 6 digits, then 12 digits or uppercase letters (the issuer positions an
// alphanumeric CNPJ may fill), then 26 digits.
bool IsChave(const QString& aTexto) {
    static const QRegularExpression re(QStringLiteral("^[0-9]{6}[0-9A-Z]{12}[0-9]{26}$"));
    return re.match(aTexto).hasMatch();
}

// An 11-digit CPF, or a 14-character CNPJ whose first 12 may be uppercase letters and whose last 2
// are digits; punctuation and lowercase are rejected, so rule values never need semPontuacao.
bool IsDocumento(const QString& aTexto) {
    static const QRegularExpression re(QStringLiteral("^([0-9]{11}|[0-9A-Z]{12}[0-9]{2})$"));
    return re.match(aTexto).hasMatch();
}

// Checks the length bounds and that every character is a digit; an empty text always fails,
// because the pattern needs at least one digit.
bool soDigitos(const QString& aTexto, int aMin, int aMax) {
    static const QRegularExpression re(QStringLiteral("^[0-9]+$"));
    return aTexto.size() >= aMin && aTexto.size() <= aMax && re.match(aTexto).hasMatch();
}

} // namespace

TDocumentoContexto TDocumentoContexto::doDaChave(const QString& aChave) {
    TDocumentoContexto d;
    d.Chave = aChave;
    // Only a well-formed key is split; otherwise just Chave is set and the other fields keep their
    // unknown defaults (empty or -1), so rule conditions on them cannot hold.
    if (IsChave(aChave)) {
        d.Uf = aChave.left(2);
        // Characters 6 to 19 are the issuer, 22 to 24 the series and 25 to 33 the number; a key
        // covers a one-number range.
        d.Emit = aChave.mid(6, 14);
        d.Serie = aChave.mid(22, 3).toInt();
        d.NumeroInicial = d.NumeroFinal = aChave.mid(25, 9).toLongLong();
    }
    return d;
}

// Servico is not counted here: a rule that names only a service, or nothing at all, applies to
// every request of it, even one with no documents.
bool TRegraCenario::TemCondicaoDocumento() const {
    return !Uf.isEmpty() || Serie || Numero || !Dest.isEmpty() || !Emit.isEmpty() || !Chave.isEmpty() ||
           !TpEvento.isEmpty();
}

// A condition left empty or unset is a wildcard; every condition that is set must hold.
bool TRegraCenario::AtendeDocumento(const TDocumentoContexto& aDoc) const {
    if (!Uf.isEmpty() && Uf != aDoc.Uf) {
        return false;
    }
    if (Serie && *Serie != aDoc.Serie) {
        return false;
    }
    // A number condition holds when it lies inside the document's range, e.g. nnf = 15 matches a
    // voiding of 10 to 20; a document with an unknown number (-1) never matches.
    if (Numero && (aDoc.NumeroInicial < 0 || *Numero < aDoc.NumeroInicial || *Numero > aDoc.NumeroFinal)) {
        return false;
    }
    // The document's value is stripped of punctuation before comparing, because requests may carry
    // it formatted while rule values are already unpunctuated.
    if (!Dest.isEmpty() && Dest != semPontuacao(aDoc.Dest)) {
        return false;
    }
    if (!Emit.isEmpty() && Emit != semPontuacao(aDoc.Emit)) {
        return false;
    }
    if (!TpEvento.isEmpty() && TpEvento != aDoc.TpEvento) {
        return false;
    }
    return Chave.isEmpty() || Chave == aDoc.Chave;
}

// Rules are tried in file order, so an earlier, broader rule shadows a later one. The pointer
// refers into Regras and stays valid only while this TCenario lives and Regras is not changed.
const TRegraCenario* TCenario::Decidir(const QString& aServico,
                                       const QList<TDocumentoContexto>& aDocs) const {
    for (const TRegraCenario& regra : Regras) {
        if (!regra.Servico.isEmpty() && regra.Servico != aServico) {
            continue;
        }
        if (!regra.TemCondicaoDocumento()) {
            // With no document condition the rule matches without looking at aDocs.
            return &regra;
        }
        // With conditions, one matching document is enough; an empty aDocs never matches here.
        for (const TDocumentoContexto& doc : aDocs) {
            if (regra.AtendeDocumento(doc)) {
                return &regra;
            }
        }
    }
    return nullptr;
}

const TRegraCenario* TCenario::DecidirDocumento(const QString& aServico,
                                                const TDocumentoContexto& aDoc) const {
    // The same search over a one-element list, for deciding one document of a multi-document
    // request.
    return Decidir(aServico, {aDoc});
}

TCenario TCenario::doLerArquivo(const QString& aArquivo) {
    QFile f(aArquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        // The exception carries Qt's error text for the failed open.
        throw EKardoException(
            QStringLiteral("Arquivo de cenário \"%1\" não pôde ser lido: %2").arg(aArquivo, f.errorString()));
    }
    // Read as UTF-8; the file name becomes the origin in every error message.
    return doLerTexto(QString::fromUtf8(f.readAll()), aArquivo);
}

TCenario TCenario::doLerTexto(const QString& aTexto, const QString& aOrigem) {
    TCenario c;
    // Keys before any header are rejected; Geral and Regra choose which key table applies.
    enum { Nenhuma, Geral, Regra } secao = Nenhuma;
    // Splitting on '\n' alone still handles CRLF files, because trimmed() below removes the
    // trailing '\r'.
    const QStringList linhas = aTexto.split(QLatin1Char('\n'));
    for (int i = 0; i < linhas.size(); ++i) {
        const int numero = i + 1;
        // Builds the exception without throwing it, so each check writes throw falha(...); numero
        // is the current line, counted from 1.
        auto falha = [&](const QString& aMotivo) {
            return EKardoException(
                QStringLiteral("Cenário %1, linha %2: %3").arg(aOrigem).arg(numero).arg(aMotivo));
        };
        QString linha = linhas[i];
        // A UTF-8 byte-order mark survives fromUtf8 as U+FEFF and would otherwise break a header
        // on the first line.
        if (i == 0 && linha.startsWith(QChar(0xFEFF))) {
            linha.remove(0, 1);
        }
        // Everything from the first ';' or '#' on is dropped, wherever it appears, so no value can
        // contain either character.
        const qsizetype comentario = linha.indexOf(QRegularExpression(QStringLiteral("[;#]")));
        if (comentario >= 0) {
            linha.truncate(comentario);
        }
        linha = linha.trimmed();
        if (linha.isEmpty()) {
            continue;
        }
        if (linha.startsWith(QLatin1Char('['))) {
            if (!linha.endsWith(QLatin1Char(']'))) {
                throw falha(QStringLiteral("seção sem \"]\": %1").arg(linha));
            }
            // Header names are case-insensitive; for a rule, the text after the first space
            // becomes its name, so "[regra]" gives a rule with an empty name.
            const QString nome = linha.mid(1, linha.size() - 2).trimmed();
            if (nome.compare(QStringLiteral("geral"), Qt::CaseInsensitive) == 0) {
                secao = Geral;
            } else if (nome.section(QLatin1Char(' '), 0, 0)
                           .compare(QStringLiteral("regra"), Qt::CaseInsensitive) == 0) {
                secao = Regra;
                TRegraCenario regra;
                regra.Nome = nome.section(QLatin1Char(' '), 1).trimmed();
                // The header's line number is kept to point at the rule in the no-action error.
                regra.Linha = numero;
                c.Regras.append(regra);
            } else {
                throw falha(
                    QStringLiteral("seção desconhecida [%1] (use [geral] ou [regra NOME])").arg(nome));
            }
            continue;
        }
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        // A result of 0 or less rejects both a line without '=' and one that starts with it (an
        // empty key).
        if (igual <= 0) {
            throw falha(QStringLiteral("esperado \"chave = valor\": %1").arg(linha));
        }
        // Keys are case-insensitive, but values keep their case, so servico, dest, emit and chave
        // must be written exactly.
        const QString chave = linha.left(igual).trimmed().toLower();
        const QString valor = linha.mid(igual + 1).trimmed();
        bool ok = false;
        // Parsed for every line; numeroEntre uses it only for numeric keys and throws when it did
        // not parse or lies out of range, e.g. serie = 1000 fails against 0 to 999.
        const qint64 inteiro = valor.toLongLong(&ok);
        auto numeroEntre = [&](qint64 aMin, qint64 aMax) {
            if (!ok || inteiro < aMin || inteiro > aMax) {
                throw falha(QStringLiteral("valor inválido para %1: \"%2\" (esperado um número de %3 a %4)")
                                .arg(chave, valor)
                                .arg(aMin)
                                .arg(aMax));
            }
            return inteiro;
        };
        if (secao == Nenhuma) {
            throw falha(QStringLiteral("\"%1\" fora de uma seção").arg(chave));
        }
        // A repeated [geral] section or key overwrites the earlier value.
        if (secao == Geral) {
            if (chave == QStringLiteral("ambiente")) {
                c.Ambiente = static_cast<int>(numeroEntre(1, 2));
            } else if (chave == QStringLiteral("consultas_105")) {
                c.Consultas105 = static_cast<int>(numeroEntre(0, 1000));
            } else if (chave == QStringLiteral("tempo_medio")) {
                c.TempoMedio = static_cast<int>(numeroEntre(0, 9999));
            } else {
                throw falha(QStringLiteral("chave desconhecida em [geral]: %1").arg(chave));
            }
            continue;
        }
        // A Regra section always began with a header that appended a rule, so last() has an
        // element.
        TRegraCenario& r = c.Regras.last();
        if (chave == QStringLiteral("servico")) {
            if (!kServicos.contains(valor)) {
                throw falha(QStringLiteral("serviço desconhecido \"%1\" (use %2)")
                                .arg(valor, kServicos.join(QLatin1Char('|'))));
            }
            r.Servico = valor;
        } else if (chave == QStringLiteral("uf")) {
            if (!soDigitos(valor, 2, 2)) {
                throw falha(QStringLiteral("uf deve ser o código IBGE de 2 dígitos: \"%1\"").arg(valor));
            }
            r.Uf = valor;
        } else if (chave == QStringLiteral("serie")) {
            r.Serie = static_cast<int>(numeroEntre(0, 999));
        } else if (chave == QStringLiteral("nnf")) {
            r.Numero = numeroEntre(1, 999999999);
        } else if (chave == QStringLiteral("dest") || chave == QStringLiteral("emit")) {
            if (!IsDocumento(valor)) {
                throw falha(QStringLiteral("%1 deve ser um CNPJ (14 caracteres) ou CPF (11 dígitos) sem "
                                           "pontuação: \"%2\"")
                                .arg(chave, valor));
            }
            (chave == QStringLiteral("dest") ? r.Dest : r.Emit) = valor;
        } else if (chave == QStringLiteral("chave")) {
            if (!IsChave(valor)) {
                throw falha(
                    QStringLiteral("chave deve ser uma chave de acesso de 44 caracteres: \"%1\"").arg(valor));
            }
            r.Chave = valor;
        } else if (chave == QStringLiteral("tpevento")) {
            if (!soDigitos(valor, 6, 6)) {
                throw falha(
                    QStringLiteral("tpevento deve ser o código de 6 dígitos do evento: \"%1\"").arg(valor));
            }
            r.TpEvento = valor;
        } else if (chave == QStringLiteral("cstat")) {
            r.CStat = static_cast<int>(numeroEntre(100, 999));
        } else if (chave == QStringLiteral("consultas_105")) {
            // "sempre", in any case, stores kConsultas105Sempre (-1), which keeps the lot
            // answering 105 forever; otherwise a count from 0 to 1000.
            r.Consultas105 = valor.compare(QStringLiteral("sempre"), Qt::CaseInsensitive) == 0
                                 ? kConsultas105Sempre
                                 : static_cast<int>(numeroEntre(0, 1000));
        } else if (chave == QStringLiteral("digval")) {
            if (valor.compare(QStringLiteral("errado"), Qt::CaseInsensitive) != 0) {
                throw falha(QStringLiteral("digval aceita somente \"errado\": \"%1\"").arg(valor));
            }
            // digval takes no other value; its presence alone sets the flag.
            r.DigValErrado = true;
        } else if (chave == QStringLiteral("atraso_ms")) {
            r.AtrasoMs = static_cast<int>(numeroEntre(0, 600000));
        } else if (chave == QStringLiteral("http")) {
            r.Http = static_cast<int>(numeroEntre(100, 599));
        } else if (chave == QStringLiteral("derrubar")) {
            // Only 0 or 1 is accepted.
            r.Derrubar = numeroEntre(0, 1) == 1;
        } else {
            throw falha(QStringLiteral("chave desconhecida na regra \"%1\": %2").arg(r.Nome, chave));
        }
    }
    // Checked after all lines, so a rule's keys may come in any order.
    for (const TRegraCenario& r : c.Regras) {
        // Consultas105 counts as an action whenever it is present, so consultas_105 = 0 is enough;
        // conditions alone are not.
        if (!r.CStat && !r.Consultas105 && !r.DigValErrado && r.AtrasoMs == 0 && r.Http == 0 && !r.Derrubar) {
            throw EKardoException(
                QStringLiteral("Cenário %1, linha %2: a regra \"%3\" não tem nenhuma ação "
                               "(cstat, consultas_105, digval, atraso_ms, http ou derrubar).")
                    .arg(aOrigem)
                    .arg(r.Linha)
                    .arg(r.Nome));
        }
    }
    return c;
}

} // namespace kardosim
