/*
 * Text-level XML helpers built on QXmlStreamReader. Element locations are kept as character
 * offsets into the original string, so messages can be cut out exactly as sent, and doLerEnvelope
 * uses the same offset technique to isolate the request inside the SOAP body. Documents are
 * flattened into path/value pairs for lookup. The remaining helpers escape text, fit reasons into
 * xMotivo, format times at -03:00, and build the response and fault envelopes as plain strings.
 */
#include "XmlSimulador.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>
#include <QXmlStreamReader>

namespace kardosim {

QList<TTrechoXml> doTrechosElemento(const QString& aXml, const QString& aNome) {
    QList<TTrechoXml> trechos;
    QXmlStreamReader r(aXml);
    int profundidade = 0;
    // `antes` holds the offset before the current token, so a start element's recorded position
    // points at its '<', not past its '>'.
    qsizetype antes = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.hasError()) {
            break;
        }
        if (r.isStartElement() && r.name() == aNome) {
            // The depth counter records only the outermost occurrence. In "<NFe><NFe/></NFe>", one
            // range covers the whole outer element.
            if (profundidade++ == 0) {
                trechos.append({antes, -1});
            }
        } else if (r.isEndElement() && r.name() == aNome && profundidade > 0) {
            if (--profundidade == 0) {
                // After the end element is read, the offset sits just past its '>', so Fim is
                // exclusive.
                trechos.last().Fim = r.characterOffset();
            }
        }
        antes = r.characterOffset();
    }
    // On a parse error inside an element, its open range is dropped, and only fully closed
    // elements are returned.
    if (!trechos.isEmpty() && trechos.last().Fim < 0) {
        trechos.removeLast();
    }
    return trechos;
}

QString doRecortar(const QString& aXml, const TTrechoXml& aTrecho) {
    return aXml.mid(aTrecho.Inicio, aTrecho.Fim - aTrecho.Inicio);
}

QString doRecortarDocumento(const QString& aXml, const TTrechoXml& aTrecho) {
    QString texto = doRecortar(aXml, aTrecho);
    const qsizetype fimTag = texto.indexOf(QLatin1Char('>'));
    // The search starts at 1 to skip the '<'. The first blank, '/' or '>' after that ends the
    // element name.
    const qsizetype fimNome = texto.indexOf(QRegularExpression(QStringLiteral("[\\s/>]")), 1);
    if (fimTag > 0 && fimNome > 0 && !texto.left(fimTag).contains(QStringLiteral("xmlns=")) &&
        !texto.left(fimNome).contains(QLatin1Char(':'))) {
        texto.insert(fimNome, QStringLiteral(" xmlns=\"%1\"").arg(kNsNFe));
    }
    return texto;
}

TCamposXml TCamposXml::doLer(const QString& aXml) {
    TCamposXml campos;
    QXmlStreamReader r(aXml);
    QStringList caminho;
    QString texto;
    while (!r.atEnd()) {
        r.readNext();
        if (r.hasError()) {
            break;
        }
        if (r.isStartElement()) {
            // The path is built from local names, so prefixes and namespaces are ignored:
            // "soap:Body/x" and "Body/x" give the same path.
            caminho.append(r.name().toString());
            const QString base = caminho.join(QLatin1Char('/'));
            for (const auto& a : r.attributes()) {
                // Attributes are stored at their element's start as "path@name", for example
                // "NFe/infNFe@Id".
                campos.fValores.append({base + QLatin1Char('@') + a.name().toString(), a.value().toString()});
            }
            // Text is cleared at each start and end tag. An element with children therefore keeps
            // only the text after its last child, which is usually blank.
            texto.clear();
        } else if (r.isCharacters()) {
            texto += r.text();
        } else if (r.isEndElement()) {
            // Values are appended when elements close, so children come before their parent.
            // Duplicate paths are all kept, in document order.
            campos.fValores.append({caminho.join(QLatin1Char('/')), texto.trimmed()});
            texto.clear();
            caminho.removeLast();
        }
    }
    return campos;
}

QString TCamposXml::Valor(const QString& aCaminho) const {
    const QString sufixo = QLatin1Char('/') + aCaminho;
    for (const auto& [caminho, valor] : fValores) {
        // The "/" in the suffix keeps "cUF" from matching a path ending in "xcUF". A missing path
        // and an empty element both return an empty string.
        if (caminho == aCaminho || caminho.endsWith(sufixo)) {
            return valor;
        }
    }
    return {};
}

QString doEscapar(const QString& aTexto) {
    QString s;
    s.reserve(aTexto.size());
    for (const QChar c : aTexto) {
        // The apostrophe is not escaped, which is enough for element text and for attribute values
        // in double quotes.
        switch (c.unicode()) {
        case '&':
            s += QStringLiteral("&amp;");
            break;
        case '<':
            s += QStringLiteral("&lt;");
            break;
        case '>':
            s += QStringLiteral("&gt;");
            break;
        case '"':
            s += QStringLiteral("&quot;");
            break;
        default:
            s += c;
        }
    }
    return s;
}

QString doTextoMotivo(const QString& aTexto) {
    QString s;
    for (const QChar c : aTexto) {
        // Tabs, newlines and other control characters become spaces. simplified() below then
        // collapses the runs and trims the ends.
        if (c.unicode() < 0x20 || c.isSpace()) {
            s += QLatin1Char(' ');
        } else if (c.unicode() > 0xFF) {
            // The layout's string type stops at Latin-1; quotes and dashes
            // from the validator become their plain forms.
            const ushort u = c.unicode();
            s += (u == 0x201C || u == 0x201D)   ? QLatin1Char('"')
                 : (u == 0x2018 || u == 0x2019) ? QLatin1Char('\'')
                 : (u == 0x2013 || u == 0x2014) ? QLatin1Char('-')
                                                : QLatin1Char('?');
        } else {
            s += c;
        }
    }
    s = s.simplified();
    if (s.size() > 255) {
        // 252 characters plus "..." caps the length at 255. If trimming removes trailing blanks,
        // the result is shorter.
        s = s.left(252).trimmed() + QStringLiteral("...");
    }
    // A reason that is empty after cleaning becomes a fixed word, which keeps the minimum length
    // of 1.
    return s.isEmpty() ? QStringLiteral("Rejeição") : s;
}

QString doDataHora(const QDateTime& aMomento) {
    // A fixed offset is used with no daylight rules: the UTC time shifted back 3 h, labelled
    // -03:00. For example, 01:30 UTC becomes 22:30 of the previous day with "-03:00".
    return aMomento.toUTC().addSecs(-3 * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral("-03:00");
}

bool doLerEnvelope(const QByteArray& aCorpo, const QString& aServicoSoap, TMensagemSoap& aSaida,
                   QString& aErro) {
    // The body must be strict UTF-8. Any invalid sequence rejects the request before XML parsing.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8.decode(aCorpo);
    if (utf8.hasError()) {
        aErro = QStringLiteral("O corpo da requisição não está em UTF-8.");
        return false;
    }
    const QString nsServico = kNsWsdl + aServicoSoap;
    QXmlStreamReader r(texto);
    bool envelope = false, corpo = false, dados = false;
    qsizetype inicio = -1, fim = -1;
    int profundidade = 0;
    qsizetype antes = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.hasError()) {
            break;
        }
        if (r.isStartElement()) {
            ++profundidade;
            // Depth counts open elements. 1 is the Envelope, 2 is its children (Header or Body), 3
            // is the Body's children, and 4 is the message inside nfeDadosMsg.
            if (profundidade == 1) {
                if (r.name() != QStringLiteral("Envelope") || r.namespaceUri() != kNsSoap12) {
                    aErro = r.name() == QStringLiteral("Envelope")
                                ? QStringLiteral("Envelope SOAP de versão não suportada (namespace \"%1\"): "
                                                 "use SOAP 1.2 (%2).")
                                      .arg(r.namespaceUri().toString(), kNsSoap12)
                                : QStringLiteral("O corpo da requisição não é um envelope SOAP 1.2 "
                                                 "(elemento raiz \"%1\").")
                                      .arg(r.name().toString());
                    return false;
                }
                envelope = true;
            } else if (profundidade == 2 && r.name() == QStringLiteral("Body") &&
                       r.namespaceUri() == kNsSoap12) {
                corpo = true;
            } else if (profundidade == 3 && corpo) {
                // Once nfeDadosMsg has been seen, `dados` makes any further element directly in
                // Body an error, so the Body holds exactly one child.
                if (dados || r.name() != QStringLiteral("nfeDadosMsg") || r.namespaceUri() != nsServico) {
                    aErro =
                        QStringLiteral("O corpo SOAP deve trazer somente o elemento nfeDadosMsg do serviço "
                                       "%1 (namespace %2); encontrado \"%3\".")
                            .arg(aServicoSoap, nsServico, r.qualifiedName().toString());
                    return false;
                }
                dados = true;
            } else if (profundidade == 4 && dados) {
                if (inicio >= 0) {
                    aErro = QStringLiteral("nfeDadosMsg deve conter uma única mensagem.");
                    return false;
                }
                // `antes` is the offset before this start tag, so the slice begins at the
                // message's '<'.
                inicio = antes;
                aSaida.Nome = r.name().toString();
            }
        } else if (r.isEndElement()) {
            // The depth is checked before the decrement below, so this catches the close of the
            // depth-4 message element itself. `fim < 0` keeps the first such close.
            if (profundidade == 4 && dados && fim < 0) {
                fim = r.characterOffset();
            } else if (profundidade == 2) {
                // Leaving Body clears `corpo`, so elements at depth 3 under a later sibling of
                // Body are not taken as the service's data.
                corpo = false;
            }
            --profundidade;
        }
        antes = r.characterOffset();
    }
    // Any XML error stops the loop and is reported with the reader's position, even if a message
    // had already been found.
    if (r.hasError()) {
        aErro = QStringLiteral("XML mal formado no corpo da requisição (linha %1, coluna %2): %3")
                    .arg(r.lineNumber())
                    .arg(r.columnNumber())
                    .arg(r.errorString());
        return false;
    }
    if (!envelope) {
        aErro = QStringLiteral("O corpo da requisição está vazio ou não é XML.");
        return false;
    }
    if (!dados || inicio < 0 || fim < 0) {
        aErro = QStringLiteral("O envelope SOAP não traz a mensagem do serviço %1 dentro de "
                               "Body/nfeDadosMsg.")
                    .arg(aServicoSoap);
        return false;
    }
    // The message is returned as the exact substring the client sent, prefixes and whitespace
    // included, so signatures computed on it still match.
    aSaida.Texto = texto.mid(inicio, fim - inicio);
    return true;
}

QByteArray doEnvelopeResposta(const QString& aServicoSoap, const QString& aMensagem) {
    // aMensagem is inserted without escaping, so the caller must pass well-formed XML.
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"") +
            kNsSoap12 + QStringLiteral("\"><soap:Body><nfeResultMsg xmlns=\"") + kNsWsdl + aServicoSoap +
            QStringLiteral("\">") + aMensagem + QStringLiteral("</nfeResultMsg></soap:Body></soap:Envelope>"))
        .toUtf8();
}

QByteArray doFalhaSoap(const QString& aTexto, bool aCulpaCliente) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"") +
            kNsSoap12 + QStringLiteral("\"><soap:Body><soap:Fault><soap:Code><soap:Value>") +
            (aCulpaCliente ? QStringLiteral("soap:Sender") : QStringLiteral("soap:Receiver")) +
            QStringLiteral("</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt-BR\">") +
            doEscapar(aTexto) +
            QStringLiteral("</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>"))
        .toUtf8();
}

} // namespace kardosim
