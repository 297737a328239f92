/*
 * Lays out a report template over its data into pages of drawing operations measured in
 * millimetres. TMedidor measures text on one shared virtual device of kDpiMedida and caches
 * per-font metrics and glyph advances. It hands the glyph runs and raw fonts to the output, so
 * painting reuses the positions computed here. TMontador first resolves every reference and file
 * image of the template against the data and sorts the bands by kind. It then fills pages: each
 * new page gets its background, footers, titles, headers and repeated group headers, and data
 * groups and summaries are then stacked at a cursor. Texts naming the total page count are laid
 * out again once all pages exist.
 */
#include "reports/LayoutRelatorio.h"

#include "core/Erro.h"
#include "core/FormatoLocal.h"
#include "reports/CodigoBarras.h"
#include "reports/ConjuntoDados.h"
#include "reports/FormatoRelatorio.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFontMetricsF>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

// Converts device points to millimetres: every length the layout stores is in mm, while Qt
// measures on the device.
constexpr double kMmPorPontoMedida = 25.4 / kDpiMedida;
// Tolerance for fit comparisons, so a band whose height equals the free space up to rounding still
// fits.
constexpr double kFolga = 1e-6;
// Smallest font size, in points, that Reduzir shrinks a text to.
constexpr double kTamanhoMinimoReduzir = 4.0;

// Every layout failure is an EKardoException whose message starts with kPrefixoErroModelo.
[[noreturn]] void doFalhar(const QString& aMensagem) {
    throw EKardoException(kPrefixoErroModelo + aMensagem);
}

// No hinting and no kerning, so the widths measured glyph by glyph match the glyphs later painted
// one by one.
QFont doFonteQt(const TFonteModelo& aFonte) {
    QFont fonte(aFonte.Familia);
    fonte.setPointSizeF(aFonte.Tamanho);
    fonte.setBold(aFonte.Negrito);
    fonte.setItalic(aFonte.Italico);
    fonte.setHintingPreference(QFont::PreferNoHinting);
    fonte.setKerning(false);
    return fonte;
}

// Fonts measured on the virtual device of kDpiMedida, lengths in mm.
class TMedidor {
public:
    // fFontes refers to the output's own font list, so fonts that IndiceFonte adds for shrunk
    // texts reach the output under the same indices.
    explicit TMedidor(TPaginasRelatorio& aSaida)
        : fSaida(aSaida), fFontes(aSaida.Fontes), fDispositivo(DispositivoMedida()) {}

    // The virtual device of kDpiMedida. Shared and never destroyed before exit: the rich-text
    // documents kept in the display lists stay laid out for it.
    static QImage& DispositivoMedida() {
        // A 1x1 monochrome image whose resolution is set from kDpiMedida in dots per metre; fonts
        // measured on it report lengths in its device points.
        static QImage dispositivo = [] {
            QImage imagem(1, 1, QImage::Format_Mono);
            const int pontosPorMetro = static_cast<int>(std::lround(kDpiMedida / 0.0254));
            imagem.setDotsPerMeterX(pontosPorMetro);
            imagem.setDotsPerMeterY(pontosPorMetro);
            return imagem;
        }();
        return dispositivo;
    }

    // Index 0 means the font has no glyph for the character.
    struct TGlifo {
        quint32 Indice = 0;
        double Avanco = -1; // mm; negative = not looked up yet
    };

    struct TMedida {
        QFont Fonte;
        QFontMetricsF Metricas;
        double Ascendente;
        double Espacamento; // line height
        QRawFont Bruta;     // glyphs at the measuring device's size
        // Code units below 512 are cached in this fixed-size table, which is never resized, so
        // references into it stay valid; other characters go to Outros.
        std::vector<TGlifo> Glifos = std::vector<TGlifo>(512);
        std::map<char16_t, TGlifo> Outros;
    };

    // Created on first use per font index. fMedidas grows with fFontes because IndiceFonte may
    // append fonts after earlier measurements. aFonte must be a valid index into fFontes.
    TMedida& Medida(int aFonte) {
        if (fMedidas.size() < fFontes.size()) {
            fMedidas.resize(fFontes.size());
        }
        auto& medida = fMedidas[static_cast<size_t>(aFonte)];
        if (!medida) {
            QFont fonte(doFonteQt(fFontes[static_cast<size_t>(aFonte)]), &fDispositivo);
            QFontMetricsF metricas(fonte, &fDispositivo);
            medida = std::make_unique<TMedida>(TMedida{fonte,
                                                       metricas,
                                                       metricas.ascent() * kMmPorPontoMedida,
                                                       metricas.lineSpacing() * kMmPorPontoMedida,
                                                       QRawFont(),
                                                       std::vector<TGlifo>(512),
                                                       {}});
            medida->Bruta = QRawFont::fromFont(fonte);
            // Pixel size is the point size times kDpiMedida/72, so raw advances come in device
            // points like QFontMetricsF and convert to mm by kMmPorPontoMedida.
            medida->Bruta.setPixelSize(fFontes[static_cast<size_t>(aFonte)].Tamanho * kDpiMedida / 72.0);
        }
        return *medida;
    }

    // The glyph of a character of the font; index 0 when the font lacks it.
    const TGlifo& Glifo(TMedida& aMedida, QChar aCaractere) {
        const char16_t codigo = aCaractere.unicode();
        TGlifo& glifo = codigo < aMedida.Glifos.size() ? aMedida.Glifos[codigo] : aMedida.Outros[codigo];
        // On a character's first use, its index and advance are looked up once and cached.
        if (glifo.Avanco < 0) {
            int quantidade = 1;
            // A failed lookup, or a character that maps to other than one glyph, falls back to
            // index 0, whose advance is still measured.
            if (!aMedida.Bruta.glyphIndexesForChars(&aCaractere, 1, &glifo.Indice, &quantidade) ||
                quantidade != 1) {
                glifo.Indice = 0;
            }
            QPointF avanco;
            aMedida.Bruta.advancesForGlyphIndexes(&glifo.Indice, &avanco, 1, QRawFont::UseDesignMetrics);
            glifo.Avanco = avanco.x() * kMmPorPontoMedida;
        }
        return glifo;
    }

    // Text drawn glyph by glyph without shaping: Latin scripts, general punctuation, currency
    // and letter-like symbols; anything else (tabs, combining marks, other scripts) is shaped by Qt.
    static bool IsSimples(const QString& aTexto) {
        for (const QChar c : aTexto) {
            const char16_t u = c.unicode();
            const bool simples = (u >= 0x20 && u < 0x0300) || (u >= 0x2000 && u < 0x2070) ||
                                 (u >= 0x20A0 && u < 0x20D0) || (u >= 0x2100 && u < 0x2150);
            if (!simples) {
                return false;
            }
        }
        return true;
    }

    // Width without shaping (glyph advances, no kerning: the same glyphs are painted).
    double Largura(int aFonte, const QString& aTexto) {
        TMedida& medida = Medida(aFonte);
        if (!IsSimples(aTexto)) {
            // Text outside the simple ranges is measured by Qt as a whole, with shaping.
            return medida.Metricas.horizontalAdvance(aTexto) * kMmPorPontoMedida;
        }
        double largura = 0;
        for (const QChar c : aTexto) {
            largura += Glifo(medida, c).Avanco;
        }
        return largura;
    }

    // The line's glyphs appended to the output's: first and count; none when the font lacks one
    // of them (painted as text then).
    std::pair<qsizetype, qsizetype> Glifos(int aFonte, const QString& aTexto) {
        TMedida& medida = Medida(aFonte);
        if (!IsSimples(aTexto) || !medida.Bruta.isValid()) {
            return {0, 0};
        }
        auto& glifos = fSaida.Glifos;
        const size_t primeiro = glifos.size();
        double x = 0;
        for (const QChar c : aTexto) {
            const TGlifo& glifo = Glifo(medida, c);
            // On the first missing glyph, the glyphs this call already appended are removed, so
            // the output holds a line's glyphs completely or not at all. The x offsets are kept in
            // device points from the start of the text.
            if (glifo.Indice == 0) {
                glifos.resize(primeiro);
                return {0, 0};
            }
            glifos.push_back({glifo.Indice, x / kMmPorPontoMedida});
            x += glifo.Avanco;
        }
        // The first index into fSaida.Glifos and the count, as TOperacaoRelatorio::Linhas records
        // them.
        return {static_cast<qsizetype>(primeiro), static_cast<qsizetype>(glifos.size() - primeiro)};
    }

    // The glyphs' fonts into the output, by font index.
    void doEntregarFontes() {
        // One entry per font index; fonts never measured stay as a default QRawFont.
        fSaida.FontesBrutas.assign(fFontes.size(), QRawFont());
        for (size_t i = 0; i < fMedidas.size(); ++i) {
            if (fMedidas[i]) {
                fSaida.FontesBrutas[i] = fMedidas[i]->Bruta;
            }
        }
    }

    // Linear search by equality; an unseen font is appended and its new index returned, so each
    // size Reduzir tries adds at most one entry.
    int IndiceFonte(const TFonteModelo& aFonte) {
        for (size_t i = 0; i < fFontes.size(); ++i) {
            if (fFontes[i] == aFonte) {
                return static_cast<int>(i);
            }
        }
        fFontes.push_back(aFonte);
        return static_cast<int>(fFontes.size()) - 1;
    }

    QPaintDevice* Dispositivo() { return &fDispositivo; }

private:
    TPaginasRelatorio& fSaida;
    std::vector<TFonteModelo>& fFontes;
    QImage& fDispositivo;
    // One measurement per font index, null until Medida first needs it.
    std::vector<std::unique_ptr<TMedida>> fMedidas;
};

// A template reference resolved once: the dataset and field index for fields, or the variable's
// value copied at binding time.
struct TVinculo {
    const TConjuntoDados* Conjunto = nullptr;
    int Campo = -1;
    QVariant Valor; // variables
};

// Pagina is zero-based; Valor adds one when a page number is printed.
struct TContexto {
    const TConjuntoDados* Conjunto = nullptr; // the dataset whose current row Linha is
    int Linha = 0;
    int Pagina = 0;
};

struct TLinhaMedida {
    QString Texto;
    double Largura = 0;
    // False for lines ended by wrapping, so justification stretches them but not a paragraph's
    // last line.
    bool FimParagrafo = true;
};

// A text measured and wrapped in its frame's width.
struct TTextoMedido {
    int Fonte = -1;
    std::vector<TLinhaMedida> Linhas;
    double Ascendente = 0;
    double Espacamento = 0;
    std::shared_ptr<QTextDocument> Documento;
    // Rich text: top and bottom (mm) of each of its laid-out lines, so that it can be
    // split between pages at a line boundary like a plain text.
    std::vector<double> Topos;
    std::vector<double> Fundos;

    // For plain text, the line count times the spacing plus both margins: 3 lines of 4 mm with a 1
    // mm margin give 14 mm. For rich text, the span from the first line's top to the last line's
    // bottom, plus the margins.
    double Altura(int aInicio, int aQuantidade, double aMargem) const {
        if (!Documento) {
            return aQuantidade * Espacamento + 2 * aMargem;
        }
        if (aQuantidade <= 0) {
            return 2 * aMargem;
        }
        return Fundos[static_cast<size_t>(aInicio + aQuantidade - 1)] - Topos[static_cast<size_t>(aInicio)] +
               2 * aMargem;
    }

    // How many lines from aInicio fit in aAltura (mm, margins excluded).
    int Cabem(int aInicio, double aAltura) const {
        // Plain text counts whole lines only: 10 mm at 4 mm spacing holds 2.
        if (!Documento) {
            return std::max(0, static_cast<int>(std::floor(aAltura / Espacamento)));
        }
        int cabem = 0;
        // A start past the last line fits 0 lines.
        const double topo =
            aInicio < static_cast<int>(Topos.size()) ? Topos[static_cast<size_t>(aInicio)] : 0;
        while (aInicio + cabem < static_cast<int>(Fundos.size()) &&
               Fundos[static_cast<size_t>(aInicio + cabem)] - topo <= aAltura + 1e-6) {
            ++cabem;
        }
        return cabem;
    }
};

// Operation the second pass sets again once the page count is known.
struct TPendente {
    // Index of the text operation: within its band at first, then within its page once doColocar
    // adds the page's base.
    size_t Operacao = 0;
    const TElementoModelo* Elemento = nullptr;
    TContexto Contexto;
};

struct TBandaMontada {
    double Altura = 0;
    std::vector<TOperacaoRelatorio> Operacoes;
    std::vector<TPendente> Pendentes;
    bool Restante = false; // dividir: text left for the next page
    bool Coube = true;     // dividir: something fitted in the limit
};

// All data bands naming the same dataset, compared without case, kept in template order.
struct TGrupoDados {
    QString Dados;
    std::vector<const TBandaModelo*> Cabecalhos;
    std::vector<const TBandaModelo*> Detalhes;
    std::vector<const TBandaModelo*> Rodapes;
};

// Line positions and glyph runs are not moved, since doPosicionarLinhas computes them from the
// frame's margin, relative to Caixa.
void doDeslocar(TOperacaoRelatorio& aOperacao, double aDx, double aDy) {
    aOperacao.Caixa.translate(aDx, aDy);
    aOperacao.Segmento.translate(aDx, aDy);
    for (auto& barra : aOperacao.Barras) {
        barra.translate(aDx, aDy);
    }
}

// Frame of a rotated element: at 90 or 270 degrees the text runs along the box's height, so width
// and height swap.
QSizeF doQuadro(const TElementoModelo& aElemento, double aLargura, double aAltura) {
    return aElemento.Rotacao == 90 || aElemento.Rotacao == 270 ? QSizeF(aAltura, aLargura)
                                                               : QSizeF(aLargura, aAltura);
}

class TMontador {
public:
    // Margins come in the order top, bottom, left, right, as passed to QPageLayout below, and a
    // negative entry takes the template's margin. fMedidor is built from *fSaida, so fSaida must
    // stay declared before it.
    TMontador(const TModeloRelatorio& aModelo, const TDadosRelatorio& aDados, const double aMargens[4])
        : fModelo(aModelo), fDados(aDados), fSaida(std::make_unique<TPaginasRelatorio>()), fMedidor(*fSaida) {
        fSaida->Fontes = aModelo.Fontes;
        for (int i = 0; i < 4; ++i) {
            fMargens[i] = aMargens[i] >= 0 ? aMargens[i] : aModelo.Margens[i];
        }
        fSaida->Layout = QPageLayout(aModelo.Papel, aModelo.Orientacao,
                                     QMarginsF(fMargens[2], fMargens[0], fMargens[3], fMargens[1]),
                                     QPageLayout::Millimeter);
        // The full paper size, margins included: band positions are absolute on the paper, with
        // content between fMargens[0] and the bottom margin.
        const QSizeF tamanho = fSaida->Layout.fullRect(QPageLayout::Millimeter).size();
        fLarguraPagina = tamanho.width();
        fAlturaPagina = tamanho.height();
    }

    // Each step needs the one before it: names are checked before anything is measured, bands are
    // sorted before the first page, and the second pass needs the final page count. The object is
    // single use, because the output is moved out.
    std::unique_ptr<TPaginasRelatorio> doMontar() {
        doVincular();
        doSepararBandas();
        doNovaPagina();
        for (const auto& grupo : fGrupos) {
            doMontarGrupo(grupo);
        }
        for (const TBandaModelo* banda : fResumos) {
            doMontarResumo(*banda);
        }
        doFecharPagina();
        doSegundaPassagem();
        fMedidor.doEntregarFontes();
        return std::move(fSaida);
    }

private:
    const TModeloRelatorio& fModelo;
    const TDadosRelatorio& fDados;
    std::unique_ptr<TPaginasRelatorio> fSaida;
    TMedidor fMedidor;
    double fMargens[4] = {0, 0, 0, 0};
    double fLarguraPagina = 0;
    double fAlturaPagina = 0;

    std::vector<TVinculo> fVinculos;
    // Valor returns a reference to this for numbers made on the spot.
    mutable QVariant fNumero; // the page number or count Valor gives
    // Loaded once per file name; doVincular loads them all, so an unreadable file fails before any
    // layout.
    std::map<QString, QImage> fImagensArquivo;
    // Keyed by dataset, row and field; null images are cached too.
    std::map<std::tuple<const void*, int, int>, QImage> fImagensCampo;

    std::vector<const TBandaModelo*> fFundos, fTitulos, fCabecalhosPagina, fRodapesPagina, fResumos;
    std::vector<TGrupoDados> fGrupos;

    // -1 before the first page; doNovaPagina increments it.
    int fPagina = -1;
    double fCursor = 0;
    double fInicioConteudo = 0; // cursor after the page's headers
    double fLimite = 0;         // top of the page footers
    const TGrupoDados* fGrupoAtual = nullptr;
    std::vector<TBandaMontada> fFrente; // fundo bands painted over the page
    struct TPendenteGlobal {
        int Pagina;
        TPendente Pendente;
    };
    // Texts to set again in the second pass, each with the page its operation lies on.
    std::vector<TPendenteGlobal> fPendentes;

    // ---- data -------------------------------------------------------------------------

    const TConjuntoDados& Conjunto(const QString& aNome, int aLinha) const {
        // The template line aLinha is reported in the message.
        const TConjuntoDados* conjunto = fDados.Procurar(aNome);
        if (conjunto == nullptr) {
            doFalhar(QStringLiteral("o modelo usa o conjunto \"%1\", que não existe nos dados (linha %2).")
                         .arg(aNome)
                         .arg(aLinha));
        }
        return *conjunto;
    }

    void doVincularElementos(const std::vector<TElementoModelo>& aElementos) {
        for (const auto& elemento : aElementos) {
            // A grid's dataset must exist and its children are checked too; file images are loaded
            // now.
            if (elemento.Tipo == TTipoElemento::Grade) {
                Conjunto(elemento.Dados, elemento.Linha);
                doVincularElementos(elemento.Filhos);
            } else if (elemento.Tipo == TTipoElemento::Imagem && elemento.Campo < 0) {
                ImagemArquivo(elemento);
            }
        }
    }

    // Every name the template uses must exist in the data: checked before laying anything out.
    void doVincular() {
        // fVinculos is indexed by each reference's Indice, not by its position in Referencias.
        fVinculos.resize(fModelo.Referencias.size());
        for (const auto& referencia : fModelo.Referencias) {
            auto& vinculo = fVinculos[static_cast<size_t>(referencia.Indice)];
            if (referencia.Tipo == TReferenciaModelo::TTipo::Campo) {
                vinculo.Conjunto = &Conjunto(referencia.Conjunto, referencia.Linha);
                vinculo.Campo = vinculo.Conjunto->IndiceCampo(referencia.Nome);
                if (vinculo.Campo < 0) {
                    doFalhar(
                        QStringLiteral("o modelo usa o campo \"%1.%2\", que não existe nos dados (linha %3).")
                            .arg(referencia.Conjunto, referencia.Nome)
                            .arg(referencia.Linha));
                }
            } else if (referencia.Tipo == TReferenciaModelo::TTipo::Variavel) {
                if (!fDados.PossuiVariavel(referencia.Nome)) {
                    doFalhar(
                        QStringLiteral("o modelo usa a variável \"%1\", que não existe nos dados (linha %2).")
                            .arg(referencia.Nome)
                            .arg(referencia.Linha));
                }
                // Variable values are read once, here.
                vinculo.Valor = fDados.Variavel(referencia.Nome);
            }
        }
        for (const auto& banda : fModelo.Bandas) {
            if (!banda.Dados.isEmpty()) {
                // A band's dataset is only checked for existence here; its rows are read during
                // layout.
                Conjunto(banda.Dados, banda.Linha);
            }
            doVincularElementos(banda.Elementos);
        }
    }

    // Valid until the next call (page numbers are made on the spot).
    const QVariant& Valor(int aReferencia, const TContexto& aContexto) const {
        const auto& referencia = fModelo.Referencias[static_cast<size_t>(aReferencia)];
        const auto& vinculo = fVinculos[static_cast<size_t>(aReferencia)];
        switch (referencia.Tipo) {
        case TReferenciaModelo::TTipo::Campo:
            // A field reads the context's row only when the context is its own dataset; a field of
            // any other dataset reads row 0.
            return vinculo.Conjunto->Valor(vinculo.Conjunto == aContexto.Conjunto ? aContexto.Linha : 0,
                                           vinculo.Campo);
        case TReferenciaModelo::TTipo::Variavel:
            return vinculo.Valor;
        case TReferenciaModelo::TTipo::Pagina:
            fNumero = aContexto.Pagina + 1;
            return fNumero;
        case TReferenciaModelo::TTipo::TotalPaginas:
            // The number of pages so far, which in the first pass is the current page's position;
            // texts using it are therefore set again in doSegundaPassagem.
            fNumero = static_cast<int>(fSaida->Paginas.size());
            return fNumero;
        }
        // Reached only for a type outside the cases above, giving an empty variant.
        fNumero.clear();
        return fNumero;
    }

    QString TextoConteudo(const TElementoModelo& aElemento, const TContexto& aContexto) const {
        // A single literal part is returned without formatting.
        if (aElemento.Conteudo.size() == 1 && aElemento.Conteudo.front().Referencia < 0) {
            return aElemento.Conteudo.front().Literal;
        }
        QString texto;
        for (const auto& parte : aElemento.Conteudo) {
            // Each reference part is formatted with the element's Formato, and literals are copied
            // as they are.
            texto += parte.Referencia < 0
                         ? parte.Literal
                         : doTextoValorRelatorio(Valor(parte.Referencia, aContexto), aElemento.Formato);
        }
        return texto;
    }

    // Bytes count as true when non-empty, and non-text values when they read as non-zero numbers.
    // Texts count as true when non-blank and neither "0" nor "false" in any letter case, so the
    // text "0.0" is true while the number 0.0 is false.
    static bool IsVerdadeiro(const QVariant& aValor) {
        if (aValor.isNull() || !aValor.isValid()) {
            return false;
        }
        if (aValor.typeId() == QMetaType::QByteArray) {
            return !aValor.toByteArray().isEmpty();
        }
        if (aValor.typeId() == QMetaType::Bool) {
            return aValor.toBool();
        }
        double numero = 0;
        if (aValor.typeId() != QMetaType::QString && doNumeroValorRelatorio(aValor, numero)) {
            return numero != 0;
        }
        const QString texto = aValor.toString().trimmed();
        return !texto.isEmpty() && texto != QLatin1String("0") &&
               texto.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    }

    // Clauses fold left to right with no precedence: A and B or C is (A and B) or C, while A or B
    // and C is (A or B) and C. An empty condition is visible.
    bool IsVisivel(const TCondicaoModelo& aCondicao, const TContexto& aContexto) const {
        bool resultado = true;
        bool primeira = true;
        for (const auto& clausula : aCondicao.Clausulas) {
            const QVariant& valor = Valor(clausula.Referencia, aContexto);
            bool verdade = false;
            using O = TClausulaCondicao::TOperador;
            switch (clausula.Operador) {
            case O::Verdadeiro:
                verdade = IsVerdadeiro(valor);
                break;
            case O::Igual:
                verdade = doTextoValorRelatorio(valor, {}) == clausula.Literal;
                break;
            case O::Diferente:
                verdade = doTextoValorRelatorio(valor, {}) != clausula.Literal;
                break;
            default: {
                double numero = 0;
                bool literalOk = false;
                const double literal = clausula.Literal.toDouble(&literalOk);
                // An ordering comparison is false when either side does not read as a number,
                // before Negada flips it.
                if (doNumeroValorRelatorio(valor, numero) && literalOk) {
                    verdade = clausula.Operador == O::Maior        ? numero > literal
                              : clausula.Operador == O::Menor      ? numero < literal
                              : clausula.Operador == O::MaiorIgual ? numero >= literal
                                                                   : numero <= literal;
                }
                break;
            }
            }
            // Negada inverts the clause's result.
            verdade = verdade != clausula.Negada;
            resultado = primeira                 ? verdade
                        : clausula.OuComAnterior ? (resultado || verdade)
                                                 : (resultado && verdade);
            primeira = false;
        }
        return resultado;
    }

    // ---- images -----------------------------------------------------------------------

    const QImage& ImagemArquivo(const TElementoModelo& aElemento) {
        auto it = fImagensArquivo.find(aElemento.Arquivo);
        if (it != fImagensArquivo.end()) {
            return it->second;
        }
        // Relative names resolve against the template's folder, or against the current directory
        // when it has none.
        const QString caminho = QDir(fModelo.Pasta.isEmpty() ? QDir::currentPath() : fModelo.Pasta)
                                    .absoluteFilePath(aElemento.Arquivo);
        QImage imagem(caminho);
        if (imagem.isNull()) {
            doFalhar(QStringLiteral("a imagem \"%1\" (linha %2) não pôde ser lida do arquivo \"%3\".")
                         .arg(aElemento.Nome)
                         .arg(aElemento.Linha)
                         .arg(caminho));
        }
        return fImagensArquivo.emplace(aElemento.Arquivo, std::move(imagem)).first->second;
    }

    QImage ImagemCampo(const TElementoModelo& aElemento, const TContexto& aContexto) {
        const auto& vinculo = fVinculos[static_cast<size_t>(aElemento.Campo)];
        const int linha = vinculo.Conjunto == aContexto.Conjunto ? aContexto.Linha : 0;
        const auto chave = std::make_tuple(static_cast<const void*>(vinculo.Conjunto), linha, vinculo.Campo);
        auto it = fImagensCampo.find(chave);
        if (it != fImagensCampo.end()) {
            return it->second;
        }
        // A QImage value is used as it is; otherwise its bytes are decoded, and empty bytes give a
        // null image that doOperacoesElemento skips.
        const QVariant valor = vinculo.Conjunto->Valor(linha, vinculo.Campo);
        QImage imagem;
        if (valor.typeId() == QMetaType::QImage) {
            imagem = valor.value<QImage>();
        } else {
            const QByteArray bytes = valor.toByteArray();
            if (!bytes.isEmpty() && !imagem.loadFromData(bytes)) {
                doFalhar(
                    QStringLiteral("a imagem \"%1\" (linha %2) não pôde ser lida: os dados de \"%3.%4\" não "
                                   "são uma imagem PNG, JPEG ou BMP.")
                        .arg(aElemento.Nome)
                        .arg(aElemento.Linha)
                        .arg(vinculo.Conjunto->Nome(),
                             vinculo.Conjunto->Campos()[static_cast<size_t>(vinculo.Campo)].Nome));
            }
        }
        return fImagensCampo.emplace(chave, std::move(imagem)).first->second;
    }

    // ---- texts ------------------------------------------------------------------------

    void doQuebrarParagrafo(int aFonte, const QString& aParagrafo, double aLargura,
                            std::vector<TLinhaMedida>& aLinhas) {
        // A paragraph that fits, or an empty one, becomes a single line that closes the paragraph.
        const double largura = fMedidor.Largura(aFonte, aParagrafo);
        if (largura <= aLargura + kFolga || aParagrafo.isEmpty()) {
            aLinhas.push_back({aParagrafo, largura, true});
            return;
        }
        auto medir = [&](const QString& aTrecho) { return fMedidor.Largura(aFonte, aTrecho); };
        // The width of one space is added between words instead of measuring the joined line.
        const double espaco = medir(QStringLiteral(" "));
        QString linha;
        double larguraLinha = 0;
        auto doFechar = [&]() {
            aLinhas.push_back({linha, larguraLinha, false});
            linha.clear();
            larguraLinha = 0;
        };
        // Splits at single spaces, so runs of spaces give empty words that each keep one space's
        // width. At 30 mm with 12 mm words and 1 mm spaces, two words take 25 mm and a third would
        // reach 38 mm, so it starts a new line.
        for (const QString& palavra : aParagrafo.split(' ')) {
            const double larguraPalavra = medir(palavra);
            const double acrescimo = linha.isEmpty() ? larguraPalavra : espaco + larguraPalavra;
            if (!linha.isEmpty() && larguraLinha + acrescimo > aLargura + kFolga) {
                doFechar();
            }
            if (linha.isEmpty() && larguraPalavra > aLargura + kFolga) {
                // A word wider than the line: broken by characters.
                QString resto = palavra;
                // Each piece is the longest prefix that fits, and at least one character even if
                // that is wider. The leftover stays as the open line so the following words can
                // join it.
                while (!resto.isEmpty() && medir(resto) > aLargura + kFolga) {
                    qsizetype corte = 1;
                    while (corte < resto.size() && medir(resto.left(corte + 1)) <= aLargura + kFolga) {
                        ++corte;
                    }
                    linha = resto.left(corte);
                    larguraLinha = medir(linha);
                    doFechar();
                    resto = resto.mid(corte);
                }
                linha = resto;
                larguraLinha = medir(resto);
                continue;
            }
            if (linha.isEmpty()) {
                linha = palavra;
                larguraLinha = larguraPalavra;
            } else {
                linha += ' ' + palavra;
                larguraLinha += espaco + larguraPalavra;
            }
        }
        // The open line always closes the paragraph.
        aLinhas.push_back({linha, larguraLinha, true});
    }

    TTextoMedido Medir(const TElementoModelo& aElemento, const QString& aTexto, double aLarguraQuadro) {
        TTextoMedido medido;
        medido.Fonte = aElemento.Fonte;
        // Usable width inside the element's margins, never negative.
        const double largura = std::max(0.0, aLarguraQuadro - 2 * aElemento.Margem);
        if (aElemento.Html) {
            auto documento = std::make_shared<QTextDocument>();
            // Laid out on the same device as plain text, so its device points convert to mm the
            // same way.
            documento->documentLayout()->setPaintDevice(fMedidor.Dispositivo());
            documento->setDefaultFont(fMedidor.Medida(aElemento.Fonte).Fonte);
            documento->setDocumentMargin(0);
            QString html = aTexto;
            static const QRegularExpression quebras(QStringLiteral("\r\n|\n|\r"));
            // Line breaks in the text become <br>, since HTML would otherwise fold them into
            // spaces.
            html.replace(quebras, QStringLiteral("<br>"));
            // A non-black element colour is applied by wrapping the whole text in a coloured span.
            if (aElemento.Cor != QColor(Qt::black)) {
                html = QStringLiteral("<span style=\"color:%1\">%2</span>").arg(aElemento.Cor.name(), html);
            }
            documento->setHtml(html);
            documento->setTextWidth(largura / kMmPorPontoMedida);
            // Every laid-out line with its text and its place, in document order. A line
            // ends where the next begins (their boxes may overlap by a rounding unit).
            for (QTextBlock bloco = documento->begin(); bloco.isValid(); bloco = bloco.next()) {
                const QTextLayout* layout = bloco.layout();
                for (int i = 0; layout != nullptr && i < layout->lineCount(); ++i) {
                    const QTextLine linha = layout->lineAt(i);
                    medido.Topos.push_back((layout->position().y() + linha.y()) * kMmPorPontoMedida);
                    QString texto = bloco.text().mid(linha.textStart(), linha.textLength());
                    texto.replace(QChar::LineSeparator, QLatin1Char(' '));
                    // Width stays 0 because doPosicionarLinhas never aligns rich lines;
                    // FimParagrafo marks each block's last line.
                    medido.Linhas.push_back({texto.trimmed(), 0, i + 1 == layout->lineCount()});
                }
            }
            for (size_t i = 0; i < medido.Topos.size(); ++i) {
                // A line's bottom is the next line's top, or the document height for the last
                // line; max keeps each bottom from lying above its own top.
                medido.Fundos.push_back(
                    i + 1 < medido.Topos.size()
                        ? std::max(medido.Topos[i], medido.Topos[i + 1])
                        : std::max(medido.Topos[i], documento->size().height() * kMmPorPontoMedida));
            }
            medido.Documento = std::move(documento);
            return medido;
        }
        // Plain text splits into paragraphs at CR LF, CR or LF; a text without breaks is one
        // paragraph.
        QVarLengthArray<QString, 1> paragrafos;
        if (aTexto.contains('\n') || aTexto.contains('\r')) {
            QString texto = aTexto;
            texto.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
            for (const QString& paragrafo : texto.split('\n')) {
                paragrafos.append(paragrafo);
            }
        } else {
            paragrafos.append(aTexto);
        }
        // Reduzir shrinks the font in 0.5 pt steps until the widest paragraph fits or 4 pt is
        // reached, each size getting its own font index. A 10 pt text too wide at 9.5 pt and 9 pt
        // but fitting at 8.5 pt is set in 8.5 pt.
        if (aElemento.Reduzir) {
            TFonteModelo fonte = fSaida->Fontes[static_cast<size_t>(aElemento.Fonte)];
            auto maior = [&]() {
                double resultado = 0;
                for (const auto& paragrafo : paragrafos) {
                    resultado = std::max(resultado, fMedidor.Largura(medido.Fonte, paragrafo));
                }
                return resultado;
            };
            while (fonte.Tamanho > kTamanhoMinimoReduzir && maior() > largura + kFolga) {
                fonte.Tamanho = std::max(kTamanhoMinimoReduzir, fonte.Tamanho - 0.5);
                medido.Fonte = fMedidor.IndiceFonte(fonte);
            }
        }
        const auto& medida = fMedidor.Medida(medido.Fonte);
        medido.Ascendente = medida.Ascendente;
        medido.Espacamento = medida.Espacamento;
        for (const auto& paragrafo : paragrafos) {
            // Wrapping applies only when not shrinking; otherwise each paragraph stays one line.
            if (aElemento.Quebra && !aElemento.Reduzir) {
                doQuebrarParagrafo(medido.Fonte, paragrafo, largura, medido.Linhas);
            } else {
                medido.Linhas.push_back({paragrafo, fMedidor.Largura(medido.Fonte, paragrafo), true});
            }
        }
        return medido;
    }

    // Lines [aInicio, aInicio + aQuantidade) of the measured text placed in aOperacao's frame.
    void doPosicionarLinhas(TOperacaoRelatorio& aOperacao, const TElementoModelo& aElemento,
                            const TTextoMedido& aMedido, int aInicio, int aQuantidade) {
        // Rebuilt from scratch, because doSegundaPassagem calls this again on an operation already
        // filled.
        aOperacao.Linhas.clear();
        aOperacao.Texto.clear();
        aOperacao.Fonte = aMedido.Fonte;
        aOperacao.Documento = aMedido.Documento;
        if (aMedido.Documento) {
            aOperacao.Tipo = TOperacaoRelatorio::TTipo::Html;
            aOperacao.Margem = aElemento.Margem;
            const int total = static_cast<int>(aMedido.Linhas.size());
            // The requested range is clamped to the lines measured.
            const int inicio = std::clamp(aInicio, 0, total);
            const int quantidade = std::clamp(aQuantidade, 0, total - inicio);
            if (inicio > 0 || quantidade < total) {
                // A piece of a text split between pages: only its lines are painted.
                aOperacao.TopoDocumento = quantidade > 0 ? aMedido.Topos[static_cast<size_t>(inicio)] : 0;
                aOperacao.LinhaInicial = inicio;
                aOperacao.QuantidadeLinhas = quantidade;
                for (int i = 0; i < quantidade; ++i) {
                    if (i > 0) {
                        aOperacao.Texto += '\n';
                    }
                    aOperacao.Texto += aMedido.Linhas[static_cast<size_t>(inicio + i)].Texto;
                }
                return;
            }
            // A whole rich text carries its document's plain text, with line and paragraph
            // separators turned into '\n'.
            aOperacao.Texto = aMedido.Documento->toPlainText();
            aOperacao.Texto.replace(QChar::LineSeparator, '\n').replace(QChar::ParagraphSeparator, '\n');
            return;
        }
        // Available lines come from the rotated frame, so a 90-degree element's lines run along
        // the box height.
        const QSizeF quadro = doQuadro(aElemento, aOperacao.Caixa.width(), aOperacao.Caixa.height());
        const double margem = aElemento.Margem;
        const double larguraUtil = quadro.width() - 2 * margem;
        const double alturaUtil = quadro.height() - 2 * margem;
        int quantidade = aQuantidade;
        if (!aElemento.Cresce && quantidade > 1) {
            // Lines beyond a fixed box are not painted (the first one always is).
            const int cabem = static_cast<int>(std::floor((alturaUtil + 1e-3) / aMedido.Espacamento));
            quantidade = std::clamp(cabem, 1, quantidade);
        }
        const double alturaBloco = quantidade * aMedido.Espacamento;
        double topo = margem;
        // VAlinhar 1 centres the block and 2 puts it at the bottom; a block taller than the box
        // starts at the top.
        if (aElemento.VAlinhar == 1) {
            topo += std::max(0.0, (alturaUtil - alturaBloco) / 2);
        } else if (aElemento.VAlinhar == 2) {
            topo += std::max(0.0, alturaUtil - alturaBloco);
        }
        aOperacao.Linhas.reserve(static_cast<size_t>(quantidade));
        for (int i = 0; i < quantidade; ++i) {
            const auto& linha = aMedido.Linhas[static_cast<size_t>(aInicio + i)];
            // Baseline of line i, measured from the frame's top.
            const double base = topo + aMedido.Ascendente + i * aMedido.Espacamento;
            if (i > 0) {
                aOperacao.Texto += '\n';
            }
            aOperacao.Texto += linha.Texto;
            // An empty line still adds its '\n' to Texto but nothing to draw.
            if (linha.Texto.isEmpty()) {
                continue;
            }
            // Justified lines (Alinhar 3) spread the free width over the gaps between words,
            // except a paragraph's last line or a single word. 50 mm of usable width, 44 mm of
            // text and 4 words give 2 mm more per gap. Each word then gets its own glyph run.
            if (aElemento.Alinhar == 3 && !linha.FimParagrafo && linha.Texto.contains(' ')) {
                const QStringList palavras = linha.Texto.split(' ');
                const double extra = (larguraUtil - linha.Largura) / static_cast<double>(palavras.size() - 1);
                const double espaco = fMedidor.Largura(aMedido.Fonte, QStringLiteral(" ")) + extra;
                double x = margem;
                for (const QString& palavra : palavras) {
                    if (!palavra.isEmpty()) {
                        const auto [primeiro, glifos] = fMedidor.Glifos(aMedido.Fonte, palavra);
                        aOperacao.Linhas.push_back({QPointF(x, base), palavra, primeiro, glifos});
                    }
                    // Empty words from repeated spaces still advance by one space.
                    x += fMedidor.Largura(aMedido.Fonte, palavra) + espaco;
                }
                continue;
            }
            double x = margem;
            // Alinhar 1 centres and 2 aligns right; any other value aligns left.
            if (aElemento.Alinhar == 1) {
                x += (larguraUtil - linha.Largura) / 2;
            } else if (aElemento.Alinhar == 2) {
                x += larguraUtil - linha.Largura;
            }
            const auto [primeiro, quantidadeGlifos] = fMedidor.Glifos(aMedido.Fonte, linha.Texto);
            aOperacao.Linhas.push_back({QPointF(x, base), linha.Texto, primeiro, quantidadeGlifos});
        }
    }

    // ---- elements and bands -------------------------------------------------------------

    struct TItem {
        const TElementoModelo* Elemento = nullptr;
        double Deslocamento = 0; // moved down (acompanha)
        double Crescimento = 0;  // grown height
        TTextoMedido Texto;
        bool Cresce = false; // a growing text
        int Inicio = 0;
        int Quantidade = 0;
    };

    // Turns one element into operations appended to aSaida, with aCaixa in band coordinates. When
    // given, aTexto is a text Montar already measured; otherwise texts are measured here.
    void doOperacoesElemento(const TElementoModelo& aElemento, const QRectF& aCaixa,
                             const TContexto& aContexto, const TTextoMedido* aTexto, int aInicio,
                             int aQuantidade, TBandaMontada& aSaida) {
        TOperacaoRelatorio operacao;
        operacao.Caixa = aCaixa;
        operacao.Cor = aElemento.Cor;
        operacao.Fundo = aElemento.Fundo;
        operacao.Espessura = aElemento.Espessura;
        switch (aElemento.Tipo) {
        case TTipoElemento::Texto: {
            operacao.Tipo = TOperacaoRelatorio::TTipo::Texto;
            operacao.Bordas = aElemento.Bordas;
            operacao.Rotacao = aElemento.Rotacao;
            if (aTexto != nullptr) {
                doPosicionarLinhas(operacao, aElemento, *aTexto, aInicio, aQuantidade);
            } else {
                const QSizeF quadro = doQuadro(aElemento, aCaixa.width(), aCaixa.height());
                const TTextoMedido medido =
                    Medir(aElemento, TextoConteudo(aElemento, aContexto), quadro.width());
                doPosicionarLinhas(operacao, aElemento, medido, 0, static_cast<int>(medido.Linhas.size()));
            }
            if (aElemento.UsaTotalPaginas) {
                // This is the index the operation gets once it is pushed at the end of this call.
                aSaida.Pendentes.push_back({aSaida.Operacoes.size(), &aElemento, aContexto});
            }
            break;
        }
        case TTipoElemento::Retangulo:
            operacao.Tipo = TOperacaoRelatorio::TTipo::Retangulo;
            operacao.Raio = aElemento.Raio;
            break;
        case TTipoElemento::Linha:
            operacao.Tipo = TOperacaoRelatorio::TTipo::Linha;
            operacao.Tracejada = aElemento.Tracejada;
            // For a line element, Largura and Altura hold the end point: the segment runs from (X,
            // Y) to (Largura, Altura), moved down with the box.
            operacao.Segmento =
                QLineF(aCaixa.topLeft(), aCaixa.topLeft() + QPointF(aElemento.Largura - aElemento.X,
                                                                    aElemento.Altura - aElemento.Y));
            break;
        case TTipoElemento::Imagem: {
            operacao.Tipo = TOperacaoRelatorio::TTipo::Imagem;
            QImage imagem =
                aElemento.Campo >= 0 ? ImagemCampo(aElemento, aContexto) : ImagemArquivo(aElemento);
            // An element whose image is null gives no operation.
            if (imagem.isNull()) {
                return;
            }
            operacao.Imagem = std::make_shared<const QImage>(std::move(imagem));
            if (aElemento.Proporcional) {
                // Scaled to fit the box, keeping its aspect ratio, then centred in it.
                QSizeF tamanho = QSizeF(operacao.Imagem->size()).scaled(aCaixa.size(), Qt::KeepAspectRatio);
                operacao.Caixa = QRectF(QPointF(), tamanho);
                operacao.Caixa.moveCenter(aCaixa.center());
            }
            break;
        }
        case TTipoElemento::Barras: {
            operacao.Tipo = TOperacaoRelatorio::TTipo::Barras;
            const QString texto = doTextoValorRelatorio(Valor(aElemento.Campo, aContexto), {}).trimmed();
            operacao.Barras = doBarrasCode128(texto, aCaixa, aElemento.Nome);
            // No operation when doBarrasCode128 returns no bars.
            if (operacao.Barras.empty()) {
                return;
            }
            break;
        }
        case TTipoElemento::Grade: {
            // The dataset's existence was checked in doVincular.
            const TConjuntoDados& conjunto = *fDados.Procurar(aElemento.Dados);
            const double larguraCelula = aElemento.Largura / aElemento.Colunas;
            for (int linha = 0; linha < conjunto.Linhas(); ++linha) {
                const TContexto contexto{&conjunto, linha, aContexto.Pagina};
                // Rows fill the columns left to right, then the next row of cells: with 3 columns,
                // data row 4 sits in column 1 of cell row 1.
                const QPointF celula(aCaixa.x() + (linha % aElemento.Colunas) * larguraCelula,
                                     aCaixa.y() + (linha / aElemento.Colunas) * aElemento.AlturaCelula);
                for (const auto& filho : aElemento.Filhos) {
                    if (IsVisivel(filho.Visivel, contexto)) {
                        const QRectF caixa(celula + QPointF(filho.X, filho.Y),
                                           QSizeF(filho.Largura, filho.Altura));
                        // Children are bound to the grid's dataset and row; the grid itself adds
                        // no operation.
                        doOperacoesElemento(filho, caixa, contexto, nullptr, 0, 0, aSaida);
                    }
                }
            }
            return;
        }
        }
        aSaida.Operacoes.push_back(std::move(operacao));
    }

    // The band at (0,0) with its elements grown; with a finite aLimite (dividir) its
    // growing texts show only the lines that fit, from aInicio on (advanced for the next piece).
    TBandaMontada Montar(const TBandaModelo& aBanda, const TContexto& aContexto,
                         double aLimite = std::numeric_limits<double>::infinity(),
                         std::vector<int>* aInicio = nullptr) {
        TBandaMontada saida;
        std::vector<TItem> itens;
        itens.reserve(aBanda.Elementos.size());
        for (size_t i = 0; i < aBanda.Elementos.size(); ++i) {
            const auto& elemento = aBanda.Elementos[i];
            if (!IsVisivel(elemento.Visivel, aContexto)) {
                continue;
            }
            TItem item;
            item.Elemento = &elemento;
            // Only texts at 0 or 180 degrees grow; rotated ones keep their box.
            if (elemento.Tipo == TTipoElemento::Texto && elemento.Cresce && elemento.Rotacao % 180 == 0) {
                item.Cresce = true;
                item.Texto = Medir(elemento, TextoConteudo(elemento, aContexto), elemento.Largura);
                // A split summary resumes each growing text at the line where the previous piece
                // stopped.
                item.Inicio = aInicio != nullptr && aInicio->size() > i ? (*aInicio)[i] : 0;
                item.Quantidade = std::max(0, static_cast<int>(item.Texto.Linhas.size()) - item.Inicio);
            } else if (elemento.Tipo == TTipoElemento::Grade) {
                const int linhas = fDados.Procurar(elemento.Dados)->Linhas();
                // A grid grows by the cell rows it needs beyond its height: 7 rows in 3 columns
                // need 3 cell rows, which at 5 mm is 15 mm, so a 10 mm element grows 5 mm.
                const int filas = (linhas + elemento.Colunas - 1) / elemento.Colunas;
                item.Crescimento = std::max(0.0, filas * elemento.AlturaCelula - elemento.Altura);
            }
            itens.push_back(std::move(item));
        }

        // Band height from the current line counts: the template height or the lowest element
        // bottom, whichever is greater.
        auto doCalcular = [&]() {
            double altura = aBanda.Altura;
            for (auto& item : itens) {
                const auto& elemento = *item.Elemento;
                if (item.Cresce) {
                    item.Crescimento =
                        std::max(0.0, item.Texto.Altura(item.Inicio, item.Quantidade, elemento.Margem) -
                                          elemento.Altura);
                }
                item.Deslocamento = 0;
                // An Acompanha element moves down by the largest shift plus growth of any non-line
                // element ending at or above its top.
                if (elemento.Acompanha) {
                    for (const auto& acima : itens) {
                        if (&acima != &item && acima.Elemento->Tipo != TTipoElemento::Linha &&
                            acima.Elemento->Y + acima.Elemento->Altura <= elemento.Y + 1e-3) {
                            item.Deslocamento =
                                std::max(item.Deslocamento, acima.Deslocamento + acima.Crescimento);
                        }
                    }
                }
                // A line's bottom is the lower of its start Y and its end Altura.
                const double fundo =
                    elemento.Tipo == TTipoElemento::Linha
                        ? std::max(elemento.Y, elemento.Altura) + item.Deslocamento
                        : elemento.Y + item.Deslocamento + elemento.Altura + item.Crescimento;
                altura = std::max(altura, fundo);
            }
            return altura;
        };
        // Items in the order of their y, so those moved down see the growth above them.
        std::stable_sort(itens.begin(), itens.end(),
                         [](const TItem& a, const TItem& b) { return a.Elemento->Y < b.Elemento->Y; });
        saida.Altura = doCalcular();

        if (saida.Altura > aLimite + kFolga) {
            // Split: fewer lines of the growing texts until the band fits.
            bool reduziu = true;
            while (saida.Altura > aLimite + kFolga && reduziu) {
                reduziu = false;
                // Each round shortens the growing text that reaches lowest, since it sets the
                // band's height.
                TItem* maior = nullptr;
                for (auto& item : itens) {
                    if (item.Cresce && item.Quantidade > 0 &&
                        (maior == nullptr ||
                         item.Elemento->Y + item.Deslocamento + item.Elemento->Altura + item.Crescimento >
                             maior->Elemento->Y + maior->Deslocamento + maior->Elemento->Altura +
                                 maior->Crescimento)) {
                        maior = &item;
                    }
                }
                if (maior != nullptr) {
                    // Straight to the count that fits, then one at a time.
                    const double disponivel =
                        aLimite - maior->Elemento->Y - maior->Deslocamento - 2 * maior->Elemento->Margem;
                    const int cabem = maior->Texto.Cabem(maior->Inicio, disponivel);
                    // At least one line fewer per round, so the loop ends; it stops when no
                    // growing text has lines left.
                    maior->Quantidade = std::min(maior->Quantidade - 1, cabem);
                    reduziu = true;
                    saida.Altura = doCalcular();
                }
            }
            bool algum = false;
            for (const auto& item : itens) {
                algum = algum || (item.Cresce && item.Quantidade > 0);
            }
            // Coube is false when the band still overflows after reducing, or when no growing text
            // shows any line, so the caller moves to a new page instead of placing an empty piece.
            saida.Coube = saida.Altura <= aLimite + kFolga && algum;
        }

        for (auto& item : itens) {
            const auto& elemento = *item.Elemento;
            double altura = elemento.Altura + item.Crescimento;
            // Estica stretches the element down to the band's bottom.
            if (elemento.Estica) {
                altura = std::max(altura, saida.Altura - elemento.Y - item.Deslocamento);
            }
            const QRectF caixa(elemento.X, elemento.Y + item.Deslocamento, elemento.Largura, altura);
            if (elemento.Tipo == TTipoElemento::Linha) {
                doOperacoesElemento(elemento, caixa, aContexto, nullptr, 0, 0, saida);
                if (elemento.Estica && !saida.Operacoes.empty()) {
                    // A vertical line that stretches reaches the band's bottom.
                    auto& segmento = saida.Operacoes.back().Segmento;
                    if (std::abs(segmento.x1() - segmento.x2()) < 1e-6) {
                        segmento.setP2(QPointF(segmento.x2(), saida.Altura));
                    }
                }
            } else if (item.Cresce) {
                doOperacoesElemento(elemento, caixa, aContexto, &item.Texto, item.Inicio, item.Quantidade,
                                    saida);
                // Lines left beyond this piece mark the band as continuing.
                if (item.Inicio + item.Quantidade < static_cast<int>(item.Texto.Linhas.size())) {
                    saida.Restante = true;
                }
            } else {
                doOperacoesElemento(elemento, caixa, aContexto, nullptr, 0, 0, saida);
            }
        }
        if (aInicio != nullptr) {
            // The next start lines are stored by element index in the template; items were sorted
            // by Y, so the index is taken from the element's address.
            aInicio->resize(aBanda.Elementos.size(), 0);
            for (const auto& item : itens) {
                if (item.Cresce) {
                    (*aInicio)[static_cast<size_t>(item.Elemento - aBanda.Elementos.data())] =
                        item.Inicio + item.Quantidade;
                }
            }
        }
        return saida;
    }

    // ---- pages ------------------------------------------------------------------------

    static bool IsDaPagina(const TBandaModelo& aBanda, int aPagina) {
        // Todas means every page, Primeira only page 0, and any other setting every page but the
        // first.
        return aBanda.Paginas == TPaginasBanda::Todas ||
               (aBanda.Paginas == TPaginasBanda::Primeira) == (aPagina == 0);
    }

    TContexto Contexto(const TConjuntoDados* aConjunto = nullptr, int aLinha = 0) const {
        return {aConjunto, aLinha, fPagina};
    }

    // Operations move from the band into the current page at offset (aX, aY); the band is spent
    // afterwards.
    void doColocar(TBandaMontada& aBanda, double aX, double aY) {
        auto& pagina = fSaida->Paginas.back();
        const size_t base = pagina.size();
        for (auto& operacao : aBanda.Operacoes) {
            doDeslocar(operacao, aX, aY);
            pagina.push_back(std::move(operacao));
        }
        for (auto& pendente : aBanda.Pendentes) {
            // Rebased from a band index to a page index.
            pendente.Operacao += base;
            fPendentes.push_back({fPagina, pendente});
        }
    }

    bool Cabe(double aAltura) const { return fCursor + aAltura <= fLimite + kFolga; }

    void doColocarNoCursor(TBandaMontada& aBanda) {
        // Bands at the cursor start at the left margin.
        doColocar(aBanda, fMargens[2], fCursor);
        fCursor += aBanda.Altura;
    }

    void doNovaPagina() {
        if (fPagina >= 0) {
            // The previous page is closed first, so its front bands land on it.
            doFecharPagina();
        }
        ++fPagina;
        auto& paginas = fSaida->Paginas;
        paginas.emplace_back();
        if (paginas.size() >= 2) {
            // Pages after the first usually hold as much as the one before.
            paginas.back().reserve(paginas[paginas.size() - 2].size());
        }
        const TContexto contexto = Contexto();
        // Background bands sit at the paper's origin, not inside the margins; those with Frente
        // wait for doFecharPagina.
        for (const TBandaModelo* banda : fFundos) {
            if (IsDaPagina(*banda, fPagina) && IsVisivel(banda->Visivel, contexto)) {
                TBandaMontada montada = Montar(*banda, contexto);
                if (banda->Frente) {
                    fFrente.push_back(std::move(montada));
                } else {
                    doColocar(montada, 0, 0);
                }
            }
        }
        // Footers stack upward from the bottom margin in template order, top to bottom, and
        // fLimite ends at the top of the first one.
        fLimite = fAlturaPagina - fMargens[1];
        std::vector<TBandaMontada> rodapes;
        for (const TBandaModelo* banda : fRodapesPagina) {
            if (IsDaPagina(*banda, fPagina) && IsVisivel(banda->Visivel, contexto)) {
                rodapes.push_back(Montar(*banda, contexto));
                fLimite -= rodapes.back().Altura;
            }
        }
        double y = fLimite;
        for (auto& rodape : rodapes) {
            const double altura = rodape.Altura;
            doColocar(rodape, fMargens[2], y);
            y += altura;
        }
        fCursor = fMargens[0];
        // Titles appear only on the first page, before the page headers.
        if (fPagina == 0) {
            for (const TBandaModelo* banda : fTitulos) {
                if (IsVisivel(banda->Visivel, contexto)) {
                    TBandaMontada montada = Montar(*banda, contexto);
                    doColocarNoCursor(montada);
                }
            }
        }
        for (const TBandaModelo* banda : fCabecalhosPagina) {
            if (IsDaPagina(*banda, fPagina) && IsVisivel(banda->Visivel, contexto)) {
                TBandaMontada montada = Montar(*banda, contexto);
                doColocarNoCursor(montada);
            }
        }
        // A page break inside a data group repeats the group's headers, with row 0 as context.
        if (fGrupoAtual != nullptr) {
            doCabecalhosDados(*fGrupoAtual);
        }
        // With the content area already overfull, no band could ever fit, so this fails rather
        // than opening more pages.
        if (fCursor > fLimite + kFolga) {
            doFalhar(
                QStringLiteral("os cabeçalhos e rodapés da página %1 não cabem na página.").arg(fPagina + 1));
        }
        fInicioConteudo = fCursor;
    }

    void doFecharPagina() {
        // Front bands are added last, after all the page's content, so they are painted over it.
        for (auto& montada : fFrente) {
            doColocar(montada, 0, 0);
        }
        fFrente.clear();
    }

    void doCabecalhosDados(const TGrupoDados& aGrupo) {
        const TConjuntoDados* conjunto = fDados.Procurar(aGrupo.Dados);
        const TContexto contexto = Contexto(conjunto, 0);
        for (const TBandaModelo* banda : aGrupo.Cabecalhos) {
            if (IsVisivel(banda->Visivel, contexto)) {
                TBandaMontada montada = Montar(*banda, contexto);
                doColocarNoCursor(montada);
            }
        }
    }

    [[noreturn]] void doFalharAltura(const TBandaModelo& aBanda, double aAltura) const {
        doFalhar(QStringLiteral("a banda \"%1\" (linha %2) tem %3 mm e não cabe numa página (%4 mm livres).")
                     .arg(aBanda.Nome)
                     .arg(aBanda.Linha)
                     .arg(TFormatoLocal::Locale().toString(aAltura, 'f', 1),
                          TFormatoLocal::Locale().toString(fLimite - fInicioConteudo, 'f', 1)));
    }

    // The band on the current page, or on a new one when it does not fit.
    void doColocarBanda(const TBandaModelo& aBanda, const TConjuntoDados* aConjunto, int aLinha) {
        // Laid out again on the new page, because the context now carries the new page number.
        TBandaMontada montada = Montar(aBanda, Contexto(aConjunto, aLinha));
        if (!Cabe(montada.Altura)) {
            doNovaPagina();
            montada = Montar(aBanda, Contexto(aConjunto, aLinha));
            if (!Cabe(montada.Altura)) {
                // A band that does not fit even on a fresh page fails rather than opening pages
                // forever.
                doFalharAltura(aBanda, montada.Altura);
            }
        }
        doColocarNoCursor(montada);
    }

    void doMontarGrupo(const TGrupoDados& aGrupo) {
        const TConjuntoDados* conjunto = fDados.Procurar(aGrupo.Dados);
        for (int linha = 0; linha < conjunto->Linhas(); ++linha) {
            const TContexto contexto = Contexto(conjunto, linha);
            if (linha == 0) {
                // The header never stays alone at the bottom of a page.
                double altura = 0;
                for (const TBandaModelo* banda : aGrupo.Cabecalhos) {
                    if (IsVisivel(banda->Visivel, contexto)) {
                        altura += Montar(*banda, Contexto(conjunto, 0)).Altura;
                    }
                }
                // Only the first visible detail band counts toward the header's height.
                for (const TBandaModelo* banda : aGrupo.Detalhes) {
                    if (IsVisivel(banda->Visivel, contexto)) {
                        altura += Montar(*banda, contexto).Altura;
                        break;
                    }
                }
                // No break when the page has no content yet, since a new page would give no more
                // room.
                if (!Cabe(altura) && fCursor > fInicioConteudo + kFolga) {
                    doNovaPagina();
                }
                doCabecalhosDados(aGrupo);
                // Set after the headers are placed, so that later page breaks within this group
                // repeat them.
                fGrupoAtual = &aGrupo;
            }
            for (const TBandaModelo* banda : aGrupo.Detalhes) {
                if (IsVisivel(banda->Visivel, contexto)) {
                    doColocarBanda(*banda, conjunto, linha);
                }
            }
        }
        // Cleared before the footers, so a break before a group footer repeats no headers.
        fGrupoAtual = nullptr;
        for (const TBandaModelo* banda : aGrupo.Rodapes) {
            if (IsVisivel(banda->Visivel, Contexto(conjunto, 0))) {
                doColocarBanda(*banda, conjunto, 0);
            }
        }
    }

    // A summary without Dividir goes whole on this page or the next. NoRodape puts it right above
    // the page footers and uses up the rest of the page.
    void doMontarResumo(const TBandaModelo& aBanda) {
        if (!IsVisivel(aBanda.Visivel, Contexto())) {
            return;
        }
        if (!aBanda.Dividir) {
            TBandaMontada montada = Montar(aBanda, Contexto());
            if (!Cabe(montada.Altura)) {
                doNovaPagina();
                montada = Montar(aBanda, Contexto());
                if (!Cabe(montada.Altura)) {
                    doFalharAltura(aBanda, montada.Altura);
                }
            }
            if (aBanda.NoRodape) {
                doColocar(montada, fMargens[2], fLimite - montada.Altura);
                fCursor = fLimite;
            } else {
                doColocarNoCursor(montada);
            }
            return;
        }
        std::vector<int> inicio;
        while (true) {
            // A copy, so a piece that does not fit leaves the start lines unchanged for the retry
            // on a new page.
            std::vector<int> proximo = inicio;
            TBandaMontada pedaco = Montar(aBanda, Contexto(), fLimite - fCursor, &proximo);
            if (!pedaco.Coube) {
                // When nothing fits even on a page without content, this fails instead of adding
                // pages forever.
                if (fCursor <= fInicioConteudo + kFolga) {
                    doFalharAltura(aBanda, pedaco.Altura);
                }
                doNovaPagina();
                continue;
            }
            inicio = std::move(proximo);
            if (aBanda.NoRodape) {
                doColocar(pedaco, fMargens[2], fLimite - pedaco.Altura);
                fCursor = fLimite;
            } else {
                doColocarNoCursor(pedaco);
            }
            // Pieces continue on new pages until every line of the growing texts is placed.
            if (!pedaco.Restante) {
                return;
            }
            doNovaPagina();
        }
    }

    // Keeps template order within each kind; data groups follow the order of their first band.
    void doSepararBandas() {
        for (const auto& banda : fModelo.Bandas) {
            switch (banda.Tipo) {
            case TTipoBanda::Fundo:
                fFundos.push_back(&banda);
                break;
            case TTipoBanda::Titulo:
                fTitulos.push_back(&banda);
                break;
            case TTipoBanda::CabecalhoPagina:
                fCabecalhosPagina.push_back(&banda);
                break;
            case TTipoBanda::RodapePagina:
                fRodapesPagina.push_back(&banda);
                break;
            case TTipoBanda::Resumo:
                fResumos.push_back(&banda);
                break;
            case TTipoBanda::CabecalhoDados:
            case TTipoBanda::Detalhe:
            case TTipoBanda::RodapeDados: {
                auto it = std::find_if(fGrupos.begin(), fGrupos.end(), [&](const TGrupoDados& g) {
                    return g.Dados.compare(banda.Dados, Qt::CaseInsensitive) == 0;
                });
                if (it == fGrupos.end()) {
                    fGrupos.push_back({banda.Dados, {}, {}, {}});
                    it = std::prev(fGrupos.end());
                }
                (banda.Tipo == TTipoBanda::CabecalhoDados ? it->Cabecalhos
                 : banda.Tipo == TTipoBanda::Detalhe      ? it->Detalhes
                                                          : it->Rodapes)
                    .push_back(&banda);
                break;
            }
            }
        }
    }

    // Texts naming [TotalPaginas] are set again now that the page count is known, in the boxes
    // the first pass gave them.
    void doSegundaPassagem() {
        // Each text is measured again with the final page count and laid out in the box the first
        // pass gave it; the box's height does not change, so nothing else moves.
        for (const auto& [pagina, pendente] : fPendentes) {
            auto& operacao = fSaida->Paginas[static_cast<size_t>(pagina)][pendente.Operacao];
            const auto& elemento = *pendente.Elemento;
            const QSizeF quadro = doQuadro(elemento, operacao.Caixa.width(), operacao.Caixa.height());
            const TTextoMedido medido =
                Medir(elemento, TextoConteudo(elemento, pendente.Contexto), quadro.width());
            doPosicionarLinhas(operacao, elemento, medido, 0, static_cast<int>(medido.Linhas.size()));
        }
    }
};

} // namespace

TPaginasRelatorio::TPaginasRelatorio() = default;
TPaginasRelatorio::~TPaginasRelatorio() = default;

std::unique_ptr<TPaginasRelatorio>
doMontarRelatorio(const TModeloRelatorio& aModelo, const TDadosRelatorio& aDados, const double aMargens[4]) {
    // A negative margin takes the template's; the pages carry their fonts, glyph runs and raw
    // fonts.
    return TMontador(aModelo, aDados, aMargens).doMontar();
}
