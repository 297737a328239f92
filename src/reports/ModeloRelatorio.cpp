/*
 * Turns the text of an XML report template into a TModeloRelatorio. A first reader only checks
 * that the XML is well formed; a second one walks <relatorio>, its <banda> children and their
 * elements, filling in bands, elements, fonts and a flat list of field references. Small helpers
 * read text, numbers, yes/no flags, option lists and colours from the current start tag, and throw
 * EKardoException naming the element and line for a missing or invalid value. Texts and conditions
 * are split into parts whose references are appended to Referencias by index. Fonts are
 * deduplicated through IndiceFonte, and the first one is the report's default.
 */
#include "reports/ModeloRelatorio.h"

#include "core/Erro.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// Every template error passes through here, so each message starts with kPrefixoErroModelo.
[[noreturn]] void doFalhar(const QString& aMensagem) {
    throw EKardoException(kPrefixoErroModelo + aMensagem);
}

// Matches "[Nome]" or "[Conjunto.Campo]", where each name starts with a letter or underscore.
// Capture 1 holds the first name and capture 2 the second, which is empty in the one-name form. It
// is built once, as a function-local static.
const QRegularExpression& ExpressaoReferencia() {
    static const QRegularExpression expressao(
        QStringLiteral(R"(\[([A-Za-z_][A-Za-z0-9_]*)(?:\.([A-Za-z_][A-Za-z0-9_]*))?\])"));
    return expressao;
}

class TLeitorModelo {
public:
    // fTexto is a reference, so aTexto must outlive the reader.
    TLeitorModelo(const QString& aTexto, TModeloRelatorio& aModelo)
        : fTexto(aTexto), fXml(aTexto), fModelo(aModelo) {}

    void doLer() {
        // Well-formedness first, so a broken document is reported as such wherever it breaks.
        QXmlStreamReader verificacao(fTexto);
        while (!verificacao.atEnd()) {
            verificacao.readNext();
        }
        if (verificacao.hasError()) {
            doFalhar(QStringLiteral("o modelo não é um XML válido (linha %1, coluna %2: %3).")
                         .arg(verificacao.lineNumber())
                         .arg(verificacao.columnNumber())
                         .arg(verificacao.errorString()));
        }
        // doLerRelatorio consumes everything down to </relatorio>, so only the root reaches this
        // test. Any other root name fails at once.
        while (!fXml.atEnd()) {
            fXml.readNext();
            if (fXml.isStartElement()) {
                if (fXml.name() != QLatin1String("relatorio")) {
                    doFalhar(QStringLiteral("o elemento raiz deve ser <relatorio>, não <%1> (linha %2).")
                                 .arg(fXml.name().toString())
                                 .arg(fXml.lineNumber()));
                }
                doLerRelatorio();
            }
        }
        // Errors the main reader hits end the loop without a message, so they are turned into one
        // here.
        doVerificarXml();
        // doLerRelatorio always pushes the default font, so an empty list means no <relatorio> was
        // read.
        if (fModelo.Fontes.empty()) {
            doFalhar(QStringLiteral("o modelo não tem o elemento <relatorio>."));
        }
    }

private:
    const QString& fTexto;
    QXmlStreamReader fXml;
    TModeloRelatorio& fModelo;

    void doVerificarXml() {
        if (fXml.hasError()) {
            doFalhar(QStringLiteral("o modelo não é um XML válido (linha %1, coluna %2: %3).")
                         .arg(fXml.lineNumber())
                         .arg(fXml.columnNumber())
                         .arg(fXml.errorString()));
        }
    }

    int Linha() const { return static_cast<int>(fXml.lineNumber()); }

    // The element name comes from fXml.name(), so this must run while the reader is still on that
    // element's start tag. Every caller reads its attributes before it reads any children.
    [[noreturn]] void doFalharValor(const QString& aAtributo, const QString& aValor) const {
        doFalhar(QStringLiteral("valor \"%1\" inválido no atributo \"%2\" de <%3> (linha %4).")
                     .arg(aValor, aAtributo, fXml.name().toString())
                     .arg(Linha()));
    }

    // Returns aPadrao only when the attribute is absent. An attribute that is present but empty
    // gives "".
    QString Texto(const QString& aAtributo, const QString& aPadrao = {}) const {
        const auto atributos = fXml.attributes();
        return atributos.hasAttribute(aAtributo) ? atributos.value(aAtributo).toString() : aPadrao;
    }

    bool Possui(const QString& aAtributo) const { return fXml.attributes().hasAttribute(aAtributo); }

    // Only absence fails; a present but empty value passes and is returned as "".
    QString Obrigatorio(const QString& aAtributo) const {
        if (!Possui(aAtributo)) {
            doFalhar(QStringLiteral("falta o atributo \"%1\" em <%2> (linha %3).")
                         .arg(aAtributo, fXml.name().toString())
                         .arg(Linha()));
        }
        return Texto(aAtributo);
    }

    double Numero(const QString& aTexto, const QString& aAtributo) const {
        bool ok = false;
        const double valor = aTexto.trimmed().toDouble(&ok);
        if (!ok) {
            doFalharValor(aAtributo, aTexto);
        }
        return valor;
    }

    // The default applies only when the attribute is absent; altura="" still fails in Numero.
    double Medida(const QString& aAtributo, double aPadrao) const {
        return Possui(aAtributo) ? Numero(Texto(aAtributo), aAtributo) : aPadrao;
    }

    double MedidaObrigatoria(const QString& aAtributo) const {
        return Numero(Obrigatorio(aAtributo), aAtributo);
    }

    // An absent flag reads as "nao". The match ignores case and surrounding spaces, so "SIM" is
    // true and "Não" is false. Any other value fails.
    bool Sim(const QString& aAtributo) const {
        const QString valor = Texto(aAtributo, QStringLiteral("nao")).trimmed().toLower();
        if (valor == QLatin1String("sim")) {
            return true;
        }
        if (valor == QLatin1String("nao") || valor == QStringLiteral("não")) {
            return false;
        }
        doFalharValor(aAtributo, Texto(aAtributo));
    }

    // Returns the position of the trimmed value in aOpcoes, matched with case. Callers use that
    // position directly or cast it to an enum, so each list's order is part of the format. For
    // example, orientacao="paisagem" gives 1, which means Landscape.
    int Opcao(const QString& aAtributo, const QStringList& aOpcoes, int aPadrao) const {
        if (!Possui(aAtributo)) {
            return aPadrao;
        }
        const int indice = aOpcoes.indexOf(Texto(aAtributo).trimmed());
        if (indice < 0) {
            doFalharValor(aAtributo, Texto(aAtributo));
        }
        return indice;
    }

    // Only "#RRGGBB" and "#AARRGGBB" get past the regex. Names that QColor itself would accept,
    // such as "red", are rejected.
    QColor Cor(const QString& aAtributo, const QColor& aPadrao) const {
        if (!Possui(aAtributo)) {
            return aPadrao;
        }
        const QString texto = Texto(aAtributo).trimmed();
        static const QRegularExpression formato(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
        if (!formato.match(texto).hasMatch()) {
            doFalharValor(aAtributo, texto);
        }
        return QColor::fromString(texto);
    }

    // Indice is set to the entry's position in Referencias, so the index returned always addresses
    // this same entry.
    int NovaReferencia(TReferenciaModelo aReferencia) {
        aReferencia.Indice = static_cast<int>(fModelo.Referencias.size());
        aReferencia.Linha = Linha();
        fModelo.Referencias.push_back(std::move(aReferencia));
        return fModelo.Referencias.back().Indice;
    }

    // Two names give a Campo of a data set. A single "Pagina" or "TotalPaginas", in any case,
    // gives a page counter. Any other single name only sets Nome and leaves Tipo at its default.
    // Each call appends a new entry, so repeated references are not merged.
    int Referencia(const QString& aPrimeiro, const QString& aSegundo) {
        TReferenciaModelo referencia;
        if (!aSegundo.isEmpty()) {
            referencia.Tipo = TReferenciaModelo::TTipo::Campo;
            referencia.Conjunto = aPrimeiro;
            referencia.Nome = aSegundo;
        } else if (aPrimeiro.compare(QLatin1String("Pagina"), Qt::CaseInsensitive) == 0) {
            referencia.Tipo = TReferenciaModelo::TTipo::Pagina;
        } else if (aPrimeiro.compare(QLatin1String("TotalPaginas"), Qt::CaseInsensitive) == 0) {
            referencia.Tipo = TReferenciaModelo::TTipo::TotalPaginas;
        } else {
            referencia.Nome = aPrimeiro;
        }
        return NovaReferencia(std::move(referencia));
    }

    // "[Conjunto.Campo]" as a whole attribute value (imagem, barras).
    int ReferenciaCampo(const QString& aAtributo) {
        // The brackets are optional, so "Itens.Foto" and "[Itens.Foto]" both work. Exactly one dot
        // with a name on each side is needed, so "[Foto]" and "a.b.c" fail.
        const QString texto = Obrigatorio(aAtributo).trimmed();
        const QString semColchetes =
            texto.startsWith('[') && texto.endsWith(']') ? texto.mid(1, texto.size() - 2) : texto;
        const auto partes = semColchetes.split('.');
        if (partes.size() != 2 || partes[0].isEmpty() || partes[1].isEmpty()) {
            doFalharValor(aAtributo, texto);
        }
        return Referencia(partes[0], partes[1]);
    }

    // For example, "Total: [Pedido.Valor] de [TotalPaginas]" gives "Total: " (-1), a reference, "
    // de " (-1) and a reference, and sets *aUsaTotal. Text with no references gives one literal
    // part, and empty text gives none. The flag is only ever set to true, so the caller must start
    // it false.
    std::vector<TParteTexto> Partes(const QString& aTexto, bool* aUsaTotal) {
        std::vector<TParteTexto> partes;
        qsizetype inicio = 0;
        auto it = ExpressaoReferencia().globalMatch(aTexto);
        while (it.hasNext()) {
            const auto achado = it.next();
            if (achado.capturedStart() > inicio) {
                partes.push_back({aTexto.mid(inicio, achado.capturedStart() - inicio), -1});
            }
            const int indice = Referencia(achado.captured(1), achado.captured(2));
            if (fModelo.Referencias[static_cast<size_t>(indice)].Tipo ==
                    TReferenciaModelo::TTipo::TotalPaginas &&
                aUsaTotal != nullptr) {
                *aUsaTotal = true;
            }
            partes.push_back({{}, indice});
            inicio = achado.capturedEnd();
        }
        if (inicio < aTexto.size()) {
            partes.push_back({aTexto.mid(inicio), -1});
        }
        return partes;
    }

    // An absent or blank attribute gives a condition with no clauses. Each piece's OuComAnterior
    // records the connector before it, and the first piece's is false. For example, "[A.x] = 'sim'
    // ou ![B]" gives two clauses, the second negated with OuComAnterior set.
    TCondicaoModelo Condicao(const QString& aAtributo) {
        TCondicaoModelo condicao;
        const QString texto = Texto(aAtributo).trimmed();
        if (texto.isEmpty()) {
            return condicao;
        }
        // Split at " e " / " ou " outside quotes.
        std::vector<std::pair<QString, bool>> pedacos; // text, joined by "ou"
        QString atual;
        bool ou = false;
        bool aspas = false;
        // A quote toggles quoting, so the " e " in 'a e b' stays inside the literal. Only
        // lowercase connectors with a space on each side split, so "[a]e[b]" stays one piece and
        // fails the clause regex.
        for (qsizetype i = 0; i < texto.size(); ++i) {
            const QChar c = texto[i];
            if (c == '\'') {
                aspas = !aspas;
            }
            if (!aspas && c == ' ') {
                if (texto.mid(i, 3) == QLatin1String(" e ")) {
                    pedacos.emplace_back(atual, ou);
                    atual.clear();
                    ou = false;
                    i += 2;
                    continue;
                }
                if (texto.mid(i, 4) == QLatin1String(" ou ")) {
                    pedacos.emplace_back(atual, ou);
                    atual.clear();
                    ou = true;
                    i += 3;
                    continue;
                }
            }
            atual += c;
        }
        pedacos.emplace_back(atual, ou);

        // A clause is an optional "!", a reference, then optionally an operator followed by either
        // a quoted literal or a signed decimal number. Without an operator, the clause holds only
        // the reference.
        static const QRegularExpression clausula(QStringLiteral(
            R"(^\s*(!?)\s*\[([A-Za-z_][A-Za-z0-9_]*)(?:\.([A-Za-z_][A-Za-z0-9_]*))?\]\s*(?:(=|<>|>=|<=|>|<)\s*(?:'([^']*)'|(-?[0-9]+(?:\.[0-9]+)?))\s*)?$)"));
        for (const auto& [pedaco, juntaOu] : pedacos) {
            const auto achado = clausula.match(pedaco);
            if (!achado.hasMatch()) {
                doFalhar(QStringLiteral("condição \"%1\" inválida (linha %2).").arg(texto).arg(Linha()));
            }
            TClausulaCondicao item;
            item.Negada = !achado.captured(1).isEmpty();
            item.Referencia = Referencia(achado.captured(2), achado.captured(3));
            item.OuComAnterior = juntaOu;
            const QString operador = achado.captured(4);
            if (!operador.isEmpty()) {
                using O = TClausulaCondicao::TOperador;
                item.Operador = operador == QLatin1String("=")    ? O::Igual
                                : operador == QLatin1String("<>") ? O::Diferente
                                : operador == QLatin1String(">=") ? O::MaiorIgual
                                : operador == QLatin1String("<=") ? O::MenorIgual
                                : operador == QLatin1String(">")  ? O::Maior
                                                                  : O::Menor;
                // The quoted text is used when it is non-empty or when no number was given, so "=
                // ''" keeps an empty literal. A number is kept as text, such as "-3.5".
                item.Literal = achado.capturedLength(5) > 0 || achado.captured(6).isEmpty()
                                   ? achado.captured(5)
                                   : achado.captured(6);
            }
            condicao.Clausulas.push_back(std::move(item));
        }
        return condicao;
    }

    // The defaults are A4, portrait and Liberation Sans at size 7. The paper name is upper-cased
    // first, so "carta" gives Letter and "oficio" gives Legal. Without margens, the template's own
    // Margens stay as they are.
    void doLerRelatorio() {
        fModelo.Nome = Texto(QStringLiteral("nome"));
        const QString papel = Texto(QStringLiteral("papel"), QStringLiteral("A4")).trimmed().toUpper();
        if (papel == QLatin1String("A4")) {
            fModelo.Papel = QPageSize(QPageSize::A4);
        } else if (papel == QLatin1String("A3")) {
            fModelo.Papel = QPageSize(QPageSize::A3);
        } else if (papel == QLatin1String("A5")) {
            fModelo.Papel = QPageSize(QPageSize::A5);
        } else if (papel == QLatin1String("CARTA")) {
            fModelo.Papel = QPageSize(QPageSize::Letter);
        } else if (papel == QLatin1String("OFICIO")) {
            fModelo.Papel = QPageSize(QPageSize::Legal);
        } else {
            doFalharValor(QStringLiteral("papel"), Texto(QStringLiteral("papel")));
        }
        fModelo.Orientacao = Opcao(QStringLiteral("orientacao"),
                                   {QStringLiteral("retrato"), QStringLiteral("paisagem")}, 0) == 0
                                 ? QPageLayout::Portrait
                                 : QPageLayout::Landscape;
        if (Possui(QStringLiteral("margens"))) {
            const QString texto = Texto(QStringLiteral("margens"));
            // simplified() collapses runs of whitespace, so "10  10 15 15" gives four parts, but
            // "10,10,15,15" is one part and fails.
            const auto partes = texto.simplified().split(' ');
            if (partes.size() != 4) {
                doFalharValor(QStringLiteral("margens"), texto);
            }
            for (int i = 0; i < 4; ++i) {
                fModelo.Margens[i] = Numero(partes[i], QStringLiteral("margens"));
            }
        }
        // The default font is pushed first, at index 0, and doLerTexto copies it as the base for
        // every text.
        TFonteModelo padrao;
        padrao.Familia = Texto(QStringLiteral("fonte"), QStringLiteral("Liberation Sans"));
        padrao.Tamanho = Medida(QStringLiteral("tamanho"), 7);
        fModelo.Fontes.push_back(padrao);

        // readNextStartElement returns false at </relatorio>, which ends the loop. Any child other
        // than <banda> fails.
        while (fXml.readNextStartElement()) {
            if (fXml.name() != QLatin1String("banda")) {
                doFalhar(QStringLiteral("elemento <%1> desconhecido em <relatorio> (linha %2).")
                             .arg(fXml.name().toString())
                             .arg(Linha()));
            }
            doLerBanda();
        }
    }

    // The order of tipos must match TTipoBanda, because the index is cast to it. Altura is
    // required except for fundo, where it defaults to 0. The three data bands also require dados.
    void doLerBanda() {
        static const QStringList tipos = {QStringLiteral("fundo"),           QStringLiteral("titulo"),
                                          QStringLiteral("cabecalhoPagina"), QStringLiteral("cabecalhoDados"),
                                          QStringLiteral("detalhe"),         QStringLiteral("rodapeDados"),
                                          QStringLiteral("resumo"),          QStringLiteral("rodapePagina")};
        TBandaModelo banda;
        banda.Linha = Linha();
        const QString tipo = Obrigatorio(QStringLiteral("tipo")).trimmed();
        const int indice = tipos.indexOf(tipo);
        if (indice < 0) {
            doFalhar(QStringLiteral("tipo de banda \"%1\" desconhecido (linha %2).").arg(tipo).arg(Linha()));
        }
        banda.Tipo = static_cast<TTipoBanda>(indice);
        banda.Nome = Texto(QStringLiteral("nome"), tipo);
        banda.Altura = banda.Tipo == TTipoBanda::Fundo ? Medida(QStringLiteral("altura"), 0)
                                                       : MedidaObrigatoria(QStringLiteral("altura"));
        if (banda.Tipo == TTipoBanda::CabecalhoDados || banda.Tipo == TTipoBanda::Detalhe ||
            banda.Tipo == TTipoBanda::RodapeDados) {
            banda.Dados = Obrigatorio(QStringLiteral("dados")).trimmed();
        }
        banda.Paginas = static_cast<TPaginasBanda>(
            Opcao(QStringLiteral("paginas"),
                  {QStringLiteral("todas"), QStringLiteral("primeira"), QStringLiteral("seguintes")}, 0));
        banda.Visivel = Condicao(QStringLiteral("visivel"));
        // The value is still validated, so cresce="talvez" fails, but it is not stored.
        Sim(QStringLiteral("cresce")); // bands always grow with their growing elements
        banda.Dividir = Sim(QStringLiteral("dividir"));
        banda.NoRodape = Sim(QStringLiteral("noRodape"));
        banda.Frente =
            Opcao(QStringLiteral("camada"), {QStringLiteral("tras"), QStringLiteral("frente")}, 0) == 1;
        // Each child start tag is read as an element; an unknown name fails inside Elemento.
        while (fXml.readNextStartElement()) {
            banda.Elementos.push_back(Elemento());
        }
        fModelo.Bandas.push_back(std::move(banda));
    }

    // The order of tipos must match TTipoElemento. An element without nome is named after its type
    // and line, for example "texto da linha 12". The shared attributes are read before the
    // type-specific ones.
    TElementoModelo Elemento() {
        static const QStringList tipos = {QStringLiteral("texto"),  QStringLiteral("retangulo"),
                                          QStringLiteral("linha"),  QStringLiteral("imagem"),
                                          QStringLiteral("barras"), QStringLiteral("grade")};
        TElementoModelo elemento;
        elemento.Linha = Linha();
        const int indice = tipos.indexOf(fXml.name().toString());
        if (indice < 0) {
            doFalhar(QStringLiteral("elemento <%1> desconhecido (linha %2).")
                         .arg(fXml.name().toString())
                         .arg(Linha()));
        }
        elemento.Tipo = static_cast<TTipoElemento>(indice);
        elemento.Nome =
            Texto(QStringLiteral("nome"), QStringLiteral("%1 da linha %2").arg(tipos[indice]).arg(Linha()));
        elemento.Visivel = Condicao(QStringLiteral("visivel"));
        elemento.Acompanha = Sim(QStringLiteral("acompanha"));
        elemento.Estica = Sim(QStringLiteral("estica"));
        elemento.Espessura = Medida(QStringLiteral("espessura"), 0.2);
        elemento.Cor = Cor(QStringLiteral("cor"), Qt::black);
        elemento.Fundo = Cor(QStringLiteral("fundo"), QColor());
        // A line stores its endpoints in the size fields: x2 goes in Largura and y2 in Altura. For
        // lines these hold coordinates, not sizes.
        if (elemento.Tipo == TTipoElemento::Linha) {
            elemento.X = MedidaObrigatoria(QStringLiteral("x1"));
            elemento.Y = MedidaObrigatoria(QStringLiteral("y1"));
            elemento.Largura = MedidaObrigatoria(QStringLiteral("x2"));
            elemento.Altura = MedidaObrigatoria(QStringLiteral("y2"));
            elemento.Tracejada = Sim(QStringLiteral("tracejada"));
            // Skipping consumes any children through the end tag, so the caller's
            // readNextStartElement goes on at the next sibling.
            fXml.skipCurrentElement();
            return elemento;
        }
        elemento.X = MedidaObrigatoria(QStringLiteral("x"));
        elemento.Y = MedidaObrigatoria(QStringLiteral("y"));
        elemento.Largura = MedidaObrigatoria(QStringLiteral("largura"));
        switch (elemento.Tipo) {
        case TTipoElemento::Texto:
            elemento.Altura = MedidaObrigatoria(QStringLiteral("altura"));
            doLerTexto(elemento);
            break;
        case TTipoElemento::Retangulo:
            elemento.Altura = MedidaObrigatoria(QStringLiteral("altura"));
            elemento.Raio = Medida(QStringLiteral("raio"), 0);
            fXml.skipCurrentElement();
            break;
        case TTipoElemento::Imagem:
            elemento.Altura = MedidaObrigatoria(QStringLiteral("altura"));
            // campo wins over arquivo; arquivo is required only when campo is absent.
            if (Possui(QStringLiteral("campo"))) {
                elemento.Campo = ReferenciaCampo(QStringLiteral("campo"));
            } else {
                elemento.Arquivo = Obrigatorio(QStringLiteral("arquivo"));
            }
            elemento.Proporcional =
                Opcao(QStringLiteral("ajuste"), {QStringLiteral("proporcional"), QStringLiteral("esticar")},
                      0) == 0;
            fXml.skipCurrentElement();
            break;
        case TTipoElemento::Barras:
            elemento.Altura = MedidaObrigatoria(QStringLiteral("altura"));
            elemento.Campo = ReferenciaCampo(QStringLiteral("campo"));
            // The barcode type is checked against the single accepted value, but it is not stored.
            Opcao(QStringLiteral("tipo"), {QStringLiteral("code128")}, 0);
            fXml.skipCurrentElement();
            break;
        // A grid reads its own children recursively, so grids can nest. altura defaults to one
        // cell height. colunas is truncated to an int, so "2.7" gives 2 and "0.5" gives 0, which
        // fails.
        case TTipoElemento::Grade:
            elemento.Dados = Obrigatorio(QStringLiteral("dados")).trimmed();
            elemento.AlturaCelula = MedidaObrigatoria(QStringLiteral("alturaCelula"));
            elemento.Altura = Medida(QStringLiteral("altura"), elemento.AlturaCelula);
            elemento.Colunas = static_cast<int>(Medida(QStringLiteral("colunas"), 1));
            if (elemento.Colunas < 1) {
                doFalharValor(QStringLiteral("colunas"), Texto(QStringLiteral("colunas")));
            }
            if (elemento.AlturaCelula <= 0) {
                doFalharValor(QStringLiteral("alturaCelula"), Texto(QStringLiteral("alturaCelula")));
            }
            while (fXml.readNextStartElement()) {
                elemento.Filhos.push_back(Elemento());
            }
            break;
        case TTipoElemento::Linha:
            break;
        }
        return elemento;
    }

    // The font starts as a copy of the default font. negrito and italico fall back to false, not
    // to the default font's values. Equal fonts share one index through IndiceFonte.
    void doLerTexto(TElementoModelo& aElemento) {
        TFonteModelo fonte = fModelo.Fontes.front();
        fonte.Familia = Texto(QStringLiteral("fonte"), fonte.Familia);
        fonte.Tamanho = Medida(QStringLiteral("tamanho"), fonte.Tamanho);
        fonte.Negrito = Sim(QStringLiteral("negrito"));
        fonte.Italico = Sim(QStringLiteral("italico"));
        if (fonte.Tamanho <= 0) {
            doFalharValor(QStringLiteral("tamanho"), Texto(QStringLiteral("tamanho")));
        }
        aElemento.Fonte = fModelo.IndiceFonte(fonte);
        aElemento.Alinhar = Opcao(QStringLiteral("alinhar"),
                                  {QStringLiteral("esquerda"), QStringLiteral("centro"),
                                   QStringLiteral("direita"), QStringLiteral("justificado")},
                                  0);
        aElemento.VAlinhar =
            Opcao(QStringLiteral("valinhar"),
                  {QStringLiteral("topo"), QStringLiteral("meio"), QStringLiteral("base")}, 0);
        // This is a comma-separated list of sides, with bits esquerda 1, direita 2, topo 4 and
        // base 8, so "topo, base" gives 12. "todas" sets 15. "nenhuma" is accepted but does not
        // clear bits already set.
        if (Possui(QStringLiteral("borda"))) {
            const QString texto = Texto(QStringLiteral("borda")).trimmed();
            static const QStringList lados = {QStringLiteral("esquerda"), QStringLiteral("direita"),
                                              QStringLiteral("topo"), QStringLiteral("base")};
            for (const QString& lado : texto.split(',', Qt::SkipEmptyParts)) {
                const QString nome = lado.trimmed();
                if (nome == QLatin1String("todas")) {
                    aElemento.Bordas = 15;
                } else if (lados.contains(nome)) {
                    aElemento.Bordas |= 1 << lados.indexOf(nome);
                } else if (nome != QLatin1String("nenhuma")) {
                    doFalharValor(QStringLiteral("borda"), texto);
                }
            }
        }
        // Unlike the other flags, quebra is true when absent.
        aElemento.Quebra = !Possui(QStringLiteral("quebra")) || Sim(QStringLiteral("quebra"));
        aElemento.Cresce = Sim(QStringLiteral("cresce"));
        aElemento.Reduzir = Sim(QStringLiteral("reduzir"));
        aElemento.Html = Sim(QStringLiteral("html"));
        // The value is truncated to an int, so "90.5" passes as 90. Adding 360 and taking the
        // remainder maps -90 to 270 and leaves the other values as they are; for example, 180
        // gives 540 % 360 = 180.
        const int rotacao = static_cast<int>(Medida(QStringLiteral("rotacao"), 0));
        if (rotacao != 0 && rotacao != 90 && rotacao != 180 && rotacao != 270 && rotacao != -90) {
            doFalharValor(QStringLiteral("rotacao"), Texto(QStringLiteral("rotacao")));
        }
        aElemento.Rotacao = (rotacao + 360) % 360;
        aElemento.Margem = Medida(QStringLiteral("margem"), 0.5);
        aElemento.Formato = Texto(QStringLiteral("formato"));

        // The content: characters, and for html texts also inline markup written as XML.
        QString conteudo;
        // profundidade counts the open inline tags. An end tag at depth 0 belongs to the texto
        // element itself and ends the loop. Tags are rebuilt without their attributes, and br gets
        // no closing tag, so <br/> becomes "<br>".
        int profundidade = 0;
        while (!fXml.atEnd()) {
            fXml.readNext();
            if (fXml.isCharacters()) {
                conteudo += fXml.text();
            } else if (fXml.isStartElement()) {
                if (!aElemento.Html) {
                    doFalhar(QStringLiteral("<%1> dentro de um texto sem html=\"sim\" (linha %2).")
                                 .arg(fXml.name().toString())
                                 .arg(Linha()));
                }
                ++profundidade;
                conteudo += '<' + fXml.name().toString() + '>';
            } else if (fXml.isEndElement()) {
                if (profundidade == 0) {
                    break;
                }
                --profundidade;
                const QString nome = fXml.name().toString();
                if (nome != QLatin1String("br")) {
                    conteudo += QStringLiteral("</") + nome + '>';
                }
            }
        }
        // The loop also stops when the reader reaches its end on an error, so this check turns
        // that into a message.
        doVerificarXml();
        // References are found in the rebuilt string, so "<b>[Itens.Nome]</b>" still yields a
        // reference between two literal parts.
        aElemento.Conteudo = Partes(conteudo, &aElemento.UsaTotalPaginas);
    }
};

} // namespace

// Linear search by ==, appending on a miss. Two texts with the same family, size and style
// therefore share one index.
int TModeloRelatorio::IndiceFonte(const TFonteModelo& aFonte) {
    for (size_t i = 0; i < Fontes.size(); ++i) {
        if (Fontes[i] == aFonte) {
            return static_cast<int>(i);
        }
    }
    Fontes.push_back(aFonte);
    return static_cast<int>(Fontes.size()) - 1;
}

// Pasta is set before parsing. Any error throws out of doLer, and the unique_ptr frees the partly
// read template, so only a fully read one is returned.
std::unique_ptr<TModeloRelatorio> doLerModeloRelatorio(const QString& aTexto, const QString& aPasta) {
    auto modelo = std::make_unique<TModeloRelatorio>();
    modelo->Pasta = aPasta;
    TLeitorModelo(aTexto, *modelo).doLer();
    return modelo;
}
