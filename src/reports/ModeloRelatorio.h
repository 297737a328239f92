#pragma once

// The parsed report template (.krt): page, bands and their elements, with every
// expression already split into literal text and references. Built by
// doLerModeloRelatorio; checked against the data and laid out by the engine.

#include <QColor>
#include <QPageLayout>
#include <QString>

#include <memory>
#include <vector>

inline const QString kPrefixoErroModelo = QStringLiteral("Erro [MODELO DE RELATÓRIO]: ");

// A reference inside "[...]": a dataset field, a variable, the page number or the page count.
struct TReferenciaModelo {
    enum class TTipo { Campo, Variavel, Pagina, TotalPaginas };
    TTipo Tipo = TTipo::Variavel;
    QString Conjunto; // Campo only
    QString Nome;     // field or variable
    int Indice = -1;  // position among the template's references (bound per preparation)
    int Linha = 0;    // line of the template
};

// Literal text or a reference.
struct TParteTexto {
    QString Literal;
    int Referencia = -1; // index into TModeloRelatorio::Referencias; -1 = literal
};

// One clause of a condition: "[X]", "![X]", "[X] = 'a'", "[X] <> 'a'", "[X] > 0"...
struct TClausulaCondicao {
    enum class TOperador { Verdadeiro, Igual, Diferente, Maior, Menor, MaiorIgual, MenorIgual };
    int Referencia = -1;
    bool Negada = false;
    TOperador Operador = TOperador::Verdadeiro;
    QString Literal;
    bool OuComAnterior = false; // joined to what precedes by "ou" (else "e")
};

struct TCondicaoModelo {
    std::vector<TClausulaCondicao> Clausulas; // empty = always true
};

enum class TTipoElemento { Texto, Retangulo, Linha, Imagem, Barras, Grade };

struct TElementoModelo {
    TTipoElemento Tipo = TTipoElemento::Texto;
    QString Nome;
    int Linha = 0;
    double X = 0, Y = 0, Largura = 0, Altura = 0; // linha: X,Y = x1,y1; Largura,Altura = x2,y2
    TCondicaoModelo Visivel;
    bool Acompanha = false;
    bool Estica = false; // height follows the band's final height

    // texto
    std::vector<TParteTexto> Conteudo;
    bool UsaTotalPaginas = false;
    int Fonte = -1; // index into TModeloRelatorio::Fontes
    QColor Cor = Qt::black;
    QColor Fundo;           // invalid = none
    int Alinhar = 0;        // 0 esquerda, 1 centro, 2 direita, 3 justificado
    int VAlinhar = 0;       // 0 topo, 1 meio, 2 base
    int Bordas = 0;         // bits: 1 esquerda, 2 direita, 4 topo, 8 base
    double Espessura = 0.2; // borders, rectangles, lines (mm)
    bool Quebra = true;
    bool Cresce = false;
    bool Reduzir = false;
    bool Html = false;
    int Rotacao = 0; // 0, 90, 180, 270 (counter-clockwise)
    double Margem = 0.5;
    QString Formato; // number mask, or "data:..." for dates

    // retangulo / linha
    double Raio = 0;
    bool Tracejada = false;

    // imagem / barras
    int Campo = -1; // reference of the BLOB/text field
    QString Arquivo;
    bool Proporcional = true;

    // grade
    QString Dados;
    double AlturaCelula = 0;
    int Colunas = 1;
    std::vector<TElementoModelo> Filhos;
};

enum class TTipoBanda {
    Fundo,
    Titulo,
    CabecalhoPagina,
    CabecalhoDados,
    Detalhe,
    RodapeDados,
    Resumo,
    RodapePagina
};
enum class TPaginasBanda { Todas, Primeira, Seguintes };

struct TBandaModelo {
    TTipoBanda Tipo = TTipoBanda::Titulo;
    QString Nome;
    int Linha = 0;
    double Altura = 0;
    QString Dados;
    TPaginasBanda Paginas = TPaginasBanda::Todas;
    TCondicaoModelo Visivel;
    bool Dividir = false;
    bool NoRodape = false;
    bool Frente = false; // fundo painted over everything
    std::vector<TElementoModelo> Elementos;
};

struct TFonteModelo {
    QString Familia;
    double Tamanho = 7;
    bool Negrito = false;
    bool Italico = false;
    bool operator==(const TFonteModelo&) const = default;
};

class TModeloRelatorio {
public:
    QString Nome;
    QString Pasta; // folder of the template file (relative image paths); empty = current
    QPageSize Papel{QPageSize::A4};
    QPageLayout::Orientation Orientacao = QPageLayout::Portrait;
    double Margens[4] = {0, 0, 0, 0}; // top bottom left right
    std::vector<TFonteModelo> Fontes; // [0] = the template's default font
    std::vector<TReferenciaModelo> Referencias;
    std::vector<TBandaModelo> Bandas; // document order

    // Index of the font (added when new).
    int IndiceFonte(const TFonteModelo& aFonte);
};

// Parses the template text. Throws EKardoException with kPrefixoErroModelo for a
// malformed template (naming the line), an unknown band or element kind, a missing
// required attribute or a bad attribute value.
std::unique_ptr<TModeloRelatorio> doLerModeloRelatorio(const QString& aTexto, const QString& aPasta);
