/*
 * Exercises the report engine from the outside: XML templates loaded as text or from files, laid
 * out over A4 pages with repeated headers and footers, growing and splitting bands, formatted
 * values and visibility conditions, and then read back as per-page text, as pixels painted at 10
 * px/mm, or as exported PDF. Helpers build a TDadosRelatorio of named data sets and variables. A
 * TRelatorio must load a template before Preparar, and the resulting TRelatorioPreparado is what
 * Texto, PintarPagina and ExportarPDF work on. Template errors and failed exports are checked
 * through the exact messages they throw.
 */
#include "reports/Relatorio.h"
#include "apoio/ApoioPdf.h"
#include "core/Erro.h"
#include "reports/FormatoRelatorio.h"
#include "support/Apoio.h"
#include "support/MensagemErro.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Readable QStrings in failure messages.
void PrintTo(const QString& aTexto, std::ostream* aSaida) {
    *aSaida << '"' << aTexto.toStdString() << '"';
}

namespace {

// A 44-digit key, used both as barcode content and as the Barras field of the event data.
const QString kChave44 = QStringLiteral("35240112345678000195550010000012341000012345");

// Items with a code, a description and a value; a variable for conditions.
TDadosRelatorio doDadosItens(int aLinhas) {
    // Row i gets Codigo i, Descricao "PRODUTO i" and Valor i * 1000.5. For example, row 60 has
    // Valor 60030.0, which ",0.00" prints as "60.030,00". The variable Empresa is always defined,
    // because the list template prints it in its page header.
    TDadosRelatorio dados;
    auto& itens =
        dados.Adicionar(QStringLiteral("Itens"), {{QStringLiteral("Codigo"), TTipoCampoRelatorio::Inteiro},
                                                  {QStringLiteral("Descricao"), TTipoCampoRelatorio::Texto},
                                                  {QStringLiteral("Valor"), TTipoCampoRelatorio::Flutuante}});
    for (int i = 1; i <= aLinhas; ++i) {
        itens.Adicionar();
        itens.Definir(QStringLiteral("Codigo"), i);
        itens.Definir(QStringLiteral("Descricao"), QStringLiteral("PRODUTO %1").arg(i));
        itens.Definir(QStringLiteral("Valor"), i * 1000.5);
    }
    dados.DefinirVariavel(QStringLiteral("Empresa"), QStringLiteral("KARDO LTDA"));
    return dados;
}

// Each call uses a fresh TRelatorio, so no template or state is carried over between preparations.
TRelatorioPreparado doPreparar(const QString& aModelo, const TDadosRelatorio& aDados) {
    TRelatorio relatorio;
    relatorio.CarregarModeloTexto(aModelo);
    return relatorio.Preparar(aDados);
}

// Counts non-overlapping occurrences of the fragment in the page text.
int doContar(const QString& aTexto, const QString& aTrecho) {
    return static_cast<int>(aTexto.count(aTrecho));
}

// The page painted at 10 px/mm on white.
QImage doPintar(const TRelatorioPreparado& aPreparado, int aPagina) {
    // Page size in millimetres: A4 portrait is 210 x 297 mm, which becomes a 2100 x 2970 pixel
    // image.
    const QSizeF tamanho = aPreparado.Layout().fullRect(QPageLayout::Millimeter).size();
    QImage imagem((tamanho * 10).toSize(), QImage::Format_RGB32);
    // 10000 dots per metre is 10 dots per millimetre, matching the pixel size, so text painted on
    // the image gets the same physical size it has on the page.
    imagem.setDotsPerMeterX(10000);
    imagem.setDotsPerMeterY(10000);
    imagem.fill(Qt::white);
    QPainter painter(&imagem);
    // After scale(10, 10) one painter unit is one millimetre, the unit PintarPagina is called
    // with.
    painter.scale(10, 10);
    aPreparado.PintarPagina(aPagina, painter);
    return imagem;
}

// Box (in mm) of the pixels matching the predicate.
QRectF doCaixaDe(const QImage& aImagem, const std::function<bool(QRgb)>& aCor) {
    // The minimum starts at the far edge and the maximum at -1, so a still-negative x1 means no
    // pixel matched.
    int x0 = aImagem.width(), y0 = aImagem.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < aImagem.height(); ++y) {
        const auto* linha = reinterpret_cast<const QRgb*>(aImagem.constScanLine(y));
        for (int x = 0; x < aImagem.width(); ++x) {
            if (aCor(linha[x])) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    // Pixels are converted to millimetres by dividing by 10, and the size counts both end pixels.
    // For example, matches at x 100..499 give left 10 mm and width 40 mm. The box is relative to
    // the image passed in, so callers working on a crop add the crop's offset back.
    return x1 < 0 ? QRectF() : QRectF(x0 / 10.0, y0 / 10.0, (x1 - x0 + 1) / 10.0, (y1 - y0 + 1) / 10.0);
}

// The colour thresholds leave room for antialiased edges while still telling pure red, blue and
// dark ink apart.
bool IsVermelho(QRgb aCor) {
    return qRed(aCor) > 200 && qGreen(aCor) < 80 && qBlue(aCor) < 80;
}
bool IsAzul(QRgb aCor) {
    return qBlue(aCor) > 200 && qRed(aCor) < 80 && qGreen(aCor) < 80;
}
bool IsEscuro(QRgb aCor) {
    return qGray(aCor) < 128;
}

// A solid 40 x 20 PNG. Its 2:1 proportion is what the image-fitting checks measure.
QByteArray doPng(const QColor& aCor) {
    QImage imagem(40, 20, QImage::Format_RGB32);
    imagem.fill(aCor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imagem.save(&buffer, "PNG");
    return bytes;
}

// A4, 10 mm margins: 277 mm of height; header 20 + footer 10 + data header 7 leave 240 mm,
// 24 detail rows of 10 mm per page.
const QString kModeloLista = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<relatorio nome="Lista" papel="A4" orientacao="retrato" margens="10 10 10 10" fonte="Liberation Sans" tamanho="8">
  <banda tipo="cabecalhoPagina" altura="20">
    <texto x="0" y="0" largura="190" altura="8" tamanho="12" negrito="sim">[Empresa]</texto>
    <texto x="0" y="10" largura="190" altura="6" alinhar="direita">Página [Pagina] de [TotalPaginas]</texto>
  </banda>
  <banda tipo="cabecalhoDados" dados="Itens" altura="7">
    <texto x="0" y="0" largura="30" altura="7" borda="todas">Código</texto>
    <texto x="30" y="0" largura="160" altura="7" borda="todas">Descrição</texto>
  </banda>
  <banda tipo="detalhe" dados="Itens" altura="10">
    <texto x="0" y="0" largura="30" altura="10">Item [Itens.Codigo]</texto>
    <texto x="30" y="0" largura="120" altura="10">[Itens.Descricao]</texto>
    <texto x="150" y="0" largura="40" altura="10" alinhar="direita" formato=",0.00">[Itens.Valor]</texto>
  </banda>
  <banda tipo="rodapeDados" dados="Itens" altura="8">
    <texto x="0" y="0" largura="190" altura="8">Fim da lista</texto>
  </banda>
  <banda tipo="rodapePagina" altura="10">
    <texto x="0" y="2" largura="190" altura="6">Rodapé [Pagina]</texto>
  </banda>
</relatorio>)");

// Sixty rows at 24 per page give 24, 24 and 12. Each page must carry its own page number, the
// total of 3, the header and the data header once, and the rows in unbroken order.
TEST(Relatorio, DetalheEmVariasPaginasRepeteCabecalhosENumeraPaginas) {
    const TRelatorioPreparado preparado = doPreparar(kModeloLista, doDadosItens(60));
    ASSERT_EQ(preparado.Paginas(), 3);
    const int esperadas[] = {24, 24, 12};
    // proximo is carried across pages, so a row dropped or repeated at a page break breaks the
    // sequence.
    int proximo = 1;
    for (int pagina = 0; pagina < 3; ++pagina) {
        const QString texto = preparado.Texto(pagina);
        SCOPED_TRACE(texto.toStdString());
        EXPECT_TRUE(texto.contains(QStringLiteral("Página %1 de 3").arg(pagina + 1)));
        EXPECT_TRUE(texto.contains(QStringLiteral("Rodapé %1").arg(pagina + 1)));
        EXPECT_EQ(doContar(texto, QStringLiteral("KARDO LTDA")), 1);
        EXPECT_EQ(doContar(texto, QStringLiteral("Código")), 1); // data header repeated on every page
        // Rows in order, none lost nor repeated.
        const auto linhas = texto.split('\n');
        int naPagina = 0;
        for (const QString& linha : linhas) {
            if (linha.startsWith(QLatin1String("Item "))) {
                EXPECT_EQ(linha, QStringLiteral("Item %1").arg(proximo));
                ++proximo;
                ++naPagina;
            }
        }
        EXPECT_EQ(naPagina, esperadas[pagina]);
        // The data footer prints only once, after the last row, which is on page 3.
        EXPECT_EQ(texto.contains(QLatin1String("Fim da lista")), pagina == 2);
    }
    // Row 1 has Valor 1000.5, which the ",0.00" format prints as "1.000,50".
    EXPECT_TRUE(preparado.Texto(0).contains(QStringLiteral("1.000,50")));
    EXPECT_TRUE(preparado.Texto(2).contains(QStringLiteral("60.030,00")));

    // The data footer itself goes to a new page when the last page is full.
    const TRelatorioPreparado cheio = doPreparar(kModeloLista, doDadosItens(48));
    ASSERT_EQ(cheio.Paginas(), 3);
    EXPECT_TRUE(cheio.Texto(2).contains(QLatin1String("Fim da lista")));
    EXPECT_FALSE(cheio.Texto(2).contains(QStringLiteral("Código")));
    EXPECT_TRUE(cheio.Texto(2).contains(QStringLiteral("Página 3 de 3")));

    // No rows: the data header is left out, the data footer prints.
    const TRelatorioPreparado vazio = doPreparar(kModeloLista, doDadosItens(0));
    ASSERT_EQ(vazio.Paginas(), 1);
    EXPECT_FALSE(vazio.Texto(0).contains(QStringLiteral("Código")));
    EXPECT_TRUE(vazio.Texto(0).contains(QLatin1String("Fim da lista")));
    EXPECT_TRUE(vazio.Texto(0).contains(QStringLiteral("Página 1 de 1"))) << vazio.Texto(0).toStdString();
}

// The barcode is read back from a PDF rendered at 150 dpi. The three values test an all-digit key,
// a key with letters, and free text with punctuation, and each must decode to exactly the value
// given.
TEST(Relatorio, CodigoDeBarrasDaChaveLidoDeVoltaNoPdf) {
    const QString modelo = QStringLiteral(R"(<relatorio margens="10 10 10 10">
  <banda tipo="titulo" altura="20">
    <barras x="10" y="0" largura="110" altura="15" campo="Chave.Valor"/>
  </banda>
</relatorio>)");
    QTemporaryDir pasta;
    for (const QString& chave : {kChave44, QStringLiteral("35240112ABC456000195550010000012341000012345"),
                                 QStringLiteral("NFe-Teste/abc")}) {
        SCOPED_TRACE(chave.toStdString());
        TDadosRelatorio dados;
        auto& conjunto =
            dados.Adicionar(QStringLiteral("Chave"), {{QStringLiteral("Valor"), TTipoCampoRelatorio::Texto}});
        conjunto.Adicionar();
        conjunto.Definir(QStringLiteral("Valor"), chave);
        const QByteArray pdf = doPreparar(modelo, dados).ExportarPDF({});
        const QStringList paginas = doRenderizarPdf(pdf, 150, pasta.path());
        ASSERT_EQ(paginas.size(), 1);
        EXPECT_EQ(doLerCodigoBarras(paginas.first()), chave);
    }
}

// The page variable mixes typographic punctuation with Greek and a check mark so that text
// extraction proves the glyphs were written as text. Metadata set through TMetadadosPdf must
// appear in both the pdfinfo summary and the raw file.
TEST(Relatorio, PdfComMetadadosFontesEmbutidasEArquivoNovo) {
    TDadosRelatorio dados = doDadosItens(3);
    // Punctuation drawn as glyphs, and characters left to Qt's shaping (Greek, a symbol the font lacks).
    dados.DefinirVariavel(QStringLiteral("Empresa"), QStringLiteral("KARDO – “LTDA” € Ωmega ✓"));
    const TRelatorioPreparado preparado = doPreparar(kModeloLista, dados);
    TMetadadosPdf metadados;
    metadados.Titulo = QStringLiteral("Nota Fiscal Eletrônica");
    metadados.Assunto = QStringLiteral("Assunto do documento");
    metadados.PalavrasChave = QStringLiteral("nfe, danfe");
    metadados.Autor = QStringLiteral("Kardo Sistemas");
    const QByteArray pdf = preparado.ExportarPDF(metadados);
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(doPaginasPdf(pdf), 1);
    const QString texto = doTextoPdf(pdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("Página 1 de 1"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("PRODUTO 3")));
    EXPECT_TRUE(texto.contains(QStringLiteral("KARDO – “LTDA” € Ωmega ✓"))) << texto.toStdString();
    // pdfinfo's font list marks embedded fonts with "yes"; the check below it keeps this loop from
    // passing on an empty list.
    for (const QString& fonte : doFontesPdf(pdf)) {
        EXPECT_TRUE(fonte.endsWith(QLatin1String(" yes"))) << fonte.toStdString();
    }
    EXPECT_FALSE(doFontesPdf(pdf).isEmpty());
    const QString info = doInfoPdf(pdf);
    EXPECT_TRUE(info.contains(QStringLiteral("Title:           Nota Fiscal Eletrônica")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Creator:         Kardo Sistemas")));
    // 595 x 842 points is A4 portrait (210 x 297 mm at 72 points per inch).
    EXPECT_TRUE(info.contains(QStringLiteral("Page size:       595 x 842 pts (A4)")));
    // Subject and keywords are looked for in the raw bytes, so they must be written uncompressed
    // somewhere in the file.
    EXPECT_TRUE(pdf.contains("Kardo Sistemas"));
    EXPECT_TRUE(pdf.contains("Assunto do documento"));
    EXPECT_TRUE(pdf.contains("nfe, danfe"));

    // Landscape: the page turns, the content keeps its place from the page corner.
    const TRelatorioPreparado paisagem = doPreparar(
        QStringLiteral("<relatorio orientacao=\"paisagem\" margens=\"10 10 10 10\"><banda tipo=\"titulo\" "
                       "altura=\"10\"><texto x=\"0\" y=\"0\" largura=\"270\" altura=\"10\">paisagem</texto>"
                       "</banda></relatorio>"),
        dados);
    // In landscape the page size swaps to 842 x 595 points.
    EXPECT_TRUE(
        doInfoPdf(paisagem.ExportarPDF({})).contains(QStringLiteral("Page size:       842 x 595 pts (A4)")));
    // The first ink sits about 10.5 mm from the left: the 10 mm margin plus the text's small
    // inset. It is also near the top, so the content was not moved by the page turning.
    const QRectF tinta = doCaixaDe(doPintar(paisagem, 0), IsEscuro);
    EXPECT_NEAR(tinta.left(), 10.5, 0.5);
    EXPECT_LT(tinta.top(), 13);

    // A file in folders that do not exist yet.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("a/b/nota-nfe.pdf"));
    // Writing to a/b/ must create both missing folders. Afterwards, only the final file is left in
    // b.
    preparado.ExportarPDF(metadados, arquivo);
    QFile lido(arquivo);
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(doPaginasPdf(lido.readAll()), 1);
    EXPECT_EQ(QDir(pasta.filePath(QStringLiteral("a/b"))).entryList(QDir::Files),
              QStringList{QStringLiteral("nota-nfe.pdf")});
}

} // namespace

namespace {

TEST(Relatorio, FormatosDeNumeroEData) {
    struct TCaso {
        double Valor;
        const char* Mascara;
        const char* Esperado;
    };
    const TCaso casos[] = {
        {1234.5, ",0.00", "1.234,50"},
        {1234.5, "0.0000", "1234,5000"},
        {1234.5, "0", "1235"},
        {-1234.5, ",0.00", "-1.234,50"},
        {1234567.891, "#,##0.000", "1.234.567,891"},
        {0.5, "#.##", ",5"},
        {1.005, "0.00", "1,01"},
        {2.5, "0.###", "2,5"},
        {1000, "R$ ,0.00", "R$ 1.000,00"},
        {-5, "0.00;(0.00)", "(5,00)"},
        {0, "0.00;-0.00;zero", "zero"},
        {-0.001, "0.00", "0,00"},
        {999999.995, ",0.00", "1.000.000,00"},
        {42, "000000", "000042"},
        {7, "'Total; R$' 0.00", "Total; R$ 7,00"},
        {3, "0 \"un.\"", "3 un."},
        {1234567, "000000000,", "001.234.567"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(doFormatarMascara(caso.Valor, QString::fromUtf8(caso.Mascara)),
                  QString::fromUtf8(caso.Esperado))
            << caso.Valor << " " << caso.Mascara;
    }
    const QDateTime momento(QDate(2024, 3, 5), QTime(14, 7, 9));
    // The "data:" prefix switches the mask to a Qt date format.
    EXPECT_EQ(doTextoValorRelatorio(momento, QStringLiteral("data:dd/MM/yyyy HH:mm:ss")),
              QStringLiteral("05/03/2024 14:07:09"));
    EXPECT_EQ(
        doTextoValorRelatorio(QStringLiteral("2024-03-05T14:07:09-03:00"), QStringLiteral("data:dd/MM/yyyy")),
        QStringLiteral("05/03/2024"));
    // Without a format: pt-BR numbers, the date-time in full, binary fields as UTF-8 text.
    EXPECT_EQ(doTextoValorRelatorio(1234.5, {}), QStringLiteral("1234,5"));
    EXPECT_EQ(doTextoValorRelatorio(momento, {}), QStringLiteral("05/03/2024 14:07:09"));
    EXPECT_EQ(doTextoValorRelatorio(QStringLiteral("Correção").toUtf8(), {}), QStringLiteral("Correção"));
    // A null value prints as an empty string even when a mask is given.
    EXPECT_EQ(doTextoValorRelatorio(QVariant(), QStringLiteral(",0.00")), QString());
    // A text that reads as a number takes the mask too.
    EXPECT_EQ(doTextoValorRelatorio(QStringLiteral("1234.5"), QStringLiteral(",0.00")),
              QStringLiteral("1.234,50"));
}

// Each case becomes a text element carrying that condition; the case counts as visible when its
// "caso i" line appears in the page text. Empty text and zero count as false. "e" and "ou" combine
// strictly left to right, so the second-to-last case is (false ou true) e false, which is false.
// The quoted 'a e b' is compared as one value and not split at its "e".
TEST(Relatorio, CondicoesDeVisibilidade) {
    struct TCaso {
        const char* Condicao;
        bool Visivel;
    };
    const TCaso casos[] = {
        {"[PossuiNFe]", true},
        {"![PossuiNFe]", false},
        {"[SemNFe]", false},
        {"[Nota.Tipo] = 'CANCELAMENTO'", true},
        {"[Nota.Tipo] <> 'CANCELAMENTO'", false},
        {"[Nota.Valor] > 0", true},
        {"[Nota.Valor] > 1500.5", false},
        {"[Nota.Status] >= 135", true},
        {"[Nota.Status] < 100", false},
        {"[Nota.Obs]", false},
        {"![Nota.Obs]", true},
        {"[Nota.Zero]", false},
        {"[Nota.Tipo] = 'CANCELAMENTO' e [Nota.Valor] > 100", true},
        {"[Nota.Tipo] = 'CANCELAMENTO' e [Nota.Obs]", false},
        {"[Nota.Obs] ou [PossuiNFe]", true},
        {"[Nota.Obs] ou [PossuiNFe] e [Nota.Zero]", false}, // left to right
        {"[Nota.Frase] = 'a e b'", true},
    };
    QString elementos;
    for (size_t i = 0; i < std::size(casos); ++i) {
        // Each element sits 5 mm below the previous one. With 17 cases the last is at 80 mm,
        // inside the 100 mm title band.
        elementos +=
            QStringLiteral(
                "<texto x=\"0\" y=\"%1\" largura=\"100\" altura=\"5\" visivel=\"%2\">caso %3</texto>\n")
                .arg(i * 5)
                .arg(QString::fromUtf8(casos[i].Condicao).toHtmlEscaped())
                .arg(i);
    }
    // A band whose condition is false takes no space: the 250 mm band would push the last one to page 2.
    const QString modelo =
        QStringLiteral("<relatorio margens=\"10 10 10 10\"><banda tipo=\"titulo\" altura=\"100\">") +
        elementos +
        QStringLiteral("</banda><banda tipo=\"titulo\" altura=\"250\" visivel=\"[SemNFe]\"/>"
                       "<banda tipo=\"resumo\" altura=\"20\"><texto x=\"0\" y=\"0\" largura=\"50\" "
                       "altura=\"5\">fim</texto></banda></relatorio>");
    // One Nota row holds the values the conditions compare against: Status 135, Valor 1500.5, an
    // empty Obs and a zero Zero.
    TDadosRelatorio dados;
    auto& nota =
        dados.Adicionar(QStringLiteral("Nota"), {{QStringLiteral("Status"), TTipoCampoRelatorio::Inteiro},
                                                 {QStringLiteral("Tipo"), TTipoCampoRelatorio::Texto},
                                                 {QStringLiteral("Valor"), TTipoCampoRelatorio::Flutuante},
                                                 {QStringLiteral("Obs"), TTipoCampoRelatorio::Texto},
                                                 {QStringLiteral("Zero"), TTipoCampoRelatorio::Flutuante},
                                                 {QStringLiteral("Frase"), TTipoCampoRelatorio::Texto}});
    nota.Adicionar();
    nota.Definir(QStringLiteral("Status"), 135);
    nota.Definir(QStringLiteral("Tipo"), QStringLiteral("CANCELAMENTO"));
    nota.Definir(QStringLiteral("Valor"), 1500.5);
    nota.Definir(QStringLiteral("Obs"), QString());
    nota.Definir(QStringLiteral("Zero"), 0.0);
    nota.Definir(QStringLiteral("Frase"), QStringLiteral("a e b"));
    dados.DefinirVariavel(QStringLiteral("PossuiNFe"), true);
    dados.DefinirVariavel(QStringLiteral("SemNFe"), false);
    const TRelatorioPreparado preparado = doPreparar(modelo, dados);
    // One page proves the hidden 250 mm band took no space: 100 + 250 mm would exceed the 277 mm
    // between the margins.
    ASSERT_EQ(preparado.Paginas(), 1);
    const QStringList linhas = preparado.Texto(0).split('\n');
    for (size_t i = 0; i < std::size(casos); ++i) {
        EXPECT_EQ(linhas.contains(QStringLiteral("caso %1").arg(i)), casos[i].Visivel) << casos[i].Condicao;
    }
}

// Items whose description has aLinhas lines "R<i>-<n>".
TDadosRelatorio doDadosLinhas(int aItens, int aLinhas) {
    TDadosRelatorio dados;
    auto& itens =
        dados.Adicionar(QStringLiteral("Itens"), {{QStringLiteral("Descricao"), TTipoCampoRelatorio::Texto}});
    for (int i = 1; i <= aItens; ++i) {
        QStringList linhas;
        for (int n = 1; n <= aLinhas; ++n) {
            linhas << QStringLiteral("R%1-%2").arg(i).arg(n);
        }
        itens.Adicionar();
        itens.Definir(QStringLiteral("Descricao"), linhas.join(QStringLiteral("\r\n")));
    }
    return dados;
}

// Page of each text line "R<i>-<n>": every row's lines on a single page.
void doVerificarLinhasInteiras(const TRelatorioPreparado& aPreparado, int aItens, int aLinhas) {
    std::map<QString, int> pagina;
    for (int p = 0; p < aPreparado.Paginas(); ++p) {
        for (const QString& linha : aPreparado.Texto(p).split('\n')) {
            if (linha.startsWith('R')) {
                EXPECT_EQ(pagina.count(linha), 0u) << linha.toStdString();
                pagina[linha] = p;
            }
        }
    }
    for (int i = 1; i <= aItens; ++i) {
        for (int n = 1; n <= aLinhas; ++n) {
            const QString linha = QStringLiteral("R%1-%2").arg(i).arg(n);
            ASSERT_EQ(pagina.count(linha), 1u) << linha.toStdString();
            EXPECT_EQ(pagina[linha], pagina[QStringLiteral("R%1-1").arg(i)]) << linha.toStdString();
        }
    }
}

// The page header prints only on pages after the first. The description box grows with its text,
// and "depois" follows it down. The summary's dividir attribute is a placeholder swapped in as
// text before parsing, so the same template is used with and without splitting.
TEST(Relatorio, LinhaQueCresceNuncaSeDivideEResumoDividido) {
    const QString modelo = QStringLiteral(R"(<relatorio margens="10 10 10 10" tamanho="8">
  <banda tipo="cabecalhoPagina" altura="10" paginas="seguintes">
    <texto x="0" y="0" largura="190" altura="5">Continuação</texto>
  </banda>
  <banda tipo="cabecalhoDados" dados="Itens" altura="6"><texto x="0" y="0" largura="190" altura="6">Itens da nota</texto></banda>
  <banda tipo="detalhe" dados="Itens" altura="6">
    <texto x="0" y="0" largura="100" altura="6" cresce="sim" borda="todas">[Itens.Descricao]</texto>
    <texto x="100" y="0" largura="90" altura="6" acompanha="sim">depois</texto>
  </banda>
  <banda tipo="resumo" altura="12" dividir="[DIVIDIR]">
    <texto x="0" y="0" largura="190" altura="5">OBSERVAÇÕES</texto>
    <texto x="0" y="6" largura="190" altura="6" cresce="sim">[Obs.Texto]</texto>
  </banda>
  <banda tipo="rodapePagina" altura="10"><texto x="0" y="0" largura="190" altura="5">[Pagina]/[TotalPaginas]</texto></banda>
</relatorio>)");
    // Builds aObs lines "Obs 001", "Obs 002", and so on, zero-padded to three digits so they sort
    // and compare as text. They are stored as UTF-8 bytes in a binary field, which prints as text.
    auto doDados = [](int aItens, int aLinhas, int aObs) {
        TDadosRelatorio dados = doDadosLinhas(aItens, aLinhas);
        QStringList obs;
        for (int n = 1; n <= aObs; ++n) {
            obs << QStringLiteral("Obs %1").arg(n, 3, 10, QLatin1Char('0'));
        }
        auto& conjunto =
            dados.Adicionar(QStringLiteral("Obs"), {{QStringLiteral("Texto"), TTipoCampoRelatorio::Binario}});
        conjunto.Adicionar();
        conjunto.Definir(QStringLiteral("Texto"), obs.join('\n').toUtf8());
        return dados;
    };
    auto doModelo = [&](bool aDividir) {
        return QString(modelo).replace(QStringLiteral("[DIVIDIR]"),
                                       aDividir ? QStringLiteral("sim") : QStringLiteral("nao"));
    };

    // Rows of 7 lines: several pages, no row split, the data header repeated under the page header.
    const TRelatorioPreparado linhas = doPreparar(doModelo(true), doDados(30, 7, 0));
    ASSERT_GT(linhas.Paginas(), 2);
    doVerificarLinhasInteiras(linhas, 30, 7);
    for (int p = 0; p < linhas.Paginas(); ++p) {
        const QString texto = linhas.Texto(p);
        EXPECT_EQ(texto.contains(QStringLiteral("Continuação")), p > 0);
        EXPECT_EQ(doContar(texto, QStringLiteral("Itens da nota")), 1);
        // One "depois" per row started on the page: it is counted against the row's first line,
        // which ends in "-1".
        EXPECT_EQ(doContar(texto, QStringLiteral("depois")), doContar(texto, QStringLiteral("-1\n")));
    }

    // A long summary continues on the next pages, every line once and in order, the band painted again.
    const TRelatorioPreparado dividido = doPreparar(doModelo(true), doDados(3, 2, 150));
    ASSERT_GE(dividido.Paginas(), 2);
    QStringList vistas;
    for (int p = 0; p < dividido.Paginas(); ++p) {
        const QString texto = dividido.Texto(p);
        EXPECT_EQ(doContar(texto, QStringLiteral("OBSERVAÇÕES")), 1) << p;
        for (const QString& linha : texto.split('\n')) {
            if (linha.startsWith(QLatin1String("Obs "))) {
                vistas << linha;
            }
        }
    }
    ASSERT_EQ(vistas.size(), 150);
    for (int n = 0; n < 150; ++n) {
        EXPECT_EQ(vistas[n], QStringLiteral("Obs %1").arg(n + 1, 3, 10, QLatin1Char('0')));
    }
    EXPECT_TRUE(dividido.Texto(0).contains(QStringLiteral("Obs 001")));

    // Without dividir the summary moves whole to a new page...
    const TRelatorioPreparado inteiro = doPreparar(doModelo(false), doDados(12, 7, 40));
    ASSERT_GE(inteiro.Paginas(), 2);
    const int ultima = inteiro.Paginas() - 1;
    EXPECT_FALSE(inteiro.Texto(ultima - 1).contains(QLatin1String("Obs ")));
    EXPECT_EQ(doContar(inteiro.Texto(ultima), QStringLiteral("Obs ")), 40);
    // ...and one taller than a page is an error naming the band.
    const QString erro = mensagemDe([&] { doPreparar(doModelo(false), doDados(1, 1, 150)); });
    EXPECT_TRUE(
        erro.startsWith(QStringLiteral("Erro [MODELO DE RELATÓRIO]: a banda \"resumo\" (linha 10) tem ")));
    EXPECT_TRUE(erro.endsWith(QStringLiteral(" mm e não cabe numa página (257,0 mm livres).")))
        << erro.toStdString();
}

} // namespace

namespace {

TEST(Relatorio, ErrosDoModeloComMensagem) {
    auto doModelo = [](const QString& aBanda) {
        return QStringLiteral("<relatorio>\n") + aBanda + QStringLiteral("\n</relatorio>");
    };
    const QString texto = QStringLiteral("<texto x=\"0\" y=\"0\" largura=\"50\" altura=\"5\">%1</texto>");
    struct TCaso {
        QString Modelo;
        QString Mensagem;
    };
    const TCaso casos[] = {
        {QStringLiteral(
             "<relatorio>\n<banda tipo=\"titulo\" altura=\"10\">\n<texto x=\"0\"></banda>\n</relatorio>"),
         QStringLiteral("o modelo não é um XML válido (linha 3")},
        {doModelo(QStringLiteral("<banda tipo=\"cabecalho\" altura=\"10\"/>")),
         QStringLiteral("tipo de banda \"cabecalho\" desconhecido (linha 2).")},
        {doModelo(QStringLiteral("<banda tipo=\"titulo\" altura=\"10\"><circulo x=\"0\"/></banda>")),
         QStringLiteral("elemento <circulo> desconhecido (linha 2).")},
        {doModelo(QStringLiteral(
             "<banda tipo=\"titulo\" altura=\"10\"><texto x=\"0\" y=\"0\" altura=\"5\">a</texto></banda>")),
         QStringLiteral("falta o atributo \"largura\" em <texto> (linha 2).")},
        {doModelo(QStringLiteral("<banda tipo=\"detalhe\" altura=\"10\"/>")),
         QStringLiteral("falta o atributo \"dados\" em <banda> (linha 2).")},
        {doModelo(QStringLiteral(
             "<banda tipo=\"titulo\" altura=\"10\"><texto x=\"0\" y=\"0\" largura=\"5\" altura=\"5\" "
             "alinhar=\"meio\">a</texto></banda>")),
         QStringLiteral("valor \"meio\" inválido no atributo \"alinhar\" de <texto> (linha 2).")},
        {doModelo(QStringLiteral("<banda tipo=\"titulo\" altura=\"1x\"/>")),
         QStringLiteral("valor \"1x\" inválido no atributo \"altura\" de <banda> (linha 2).")},
        {doModelo(QStringLiteral("<banda tipo=\"titulo\" altura=\"10\" visivel=\"[Empresa] ==\"/>")),
         QStringLiteral("condição \"[Empresa] ==\" inválida (linha 2).")},
        {doModelo(QStringLiteral("<banda tipo=\"titulo\" altura=\"10\">") +
                  texto.arg(QStringLiteral("[Itens.Preco]")) + QStringLiteral("</banda>")),
         QStringLiteral("o modelo usa o campo \"Itens.Preco\", que não existe nos dados (linha 2).")},
        {doModelo(QStringLiteral("<banda tipo=\"detalhe\" dados=\"Produtos\" altura=\"10\"/>")),
         QStringLiteral("o modelo usa o conjunto \"Produtos\", que não existe nos dados (linha 2).")},
        {doModelo(QStringLiteral("<banda tipo=\"titulo\" altura=\"10\">") +
                  texto.arg(QStringLiteral("[Usuario]")) + QStringLiteral("</banda>")),
         QStringLiteral("o modelo usa a variável \"Usuario\", que não existe nos dados (linha 2).")},
        {doModelo(QStringLiteral(
             "<banda tipo=\"titulo\" altura=\"10\"><imagem nome=\"logo\" x=\"0\" y=\"0\" largura=\"5\" "
             "altura=\"5\" campo=\"Itens.Descricao\"/></banda>")),
         QStringLiteral(
             "a imagem \"logo\" (linha 2) não pôde ser lida: os dados de \"Itens.Descricao\" não são uma "
             "imagem PNG, JPEG ou BMP.")},
        {doModelo(QStringLiteral(
             "<banda tipo=\"titulo\" altura=\"10\"><imagem nome=\"logo\" x=\"0\" y=\"0\" largura=\"5\" "
             "altura=\"5\" arquivo=\"/nao/existe.png\"/></banda>")),
         QStringLiteral("a imagem \"logo\" (linha 2) não pôde ser lida do arquivo \"/nao/existe.png\".")},
        {doModelo(QStringLiteral("<banda tipo=\"detalhe\" nome=\"itens\" dados=\"Itens\" altura=\"300\"/>")),
         QStringLiteral(
             "a banda \"itens\" (linha 2) tem 300,0 mm e não cabe numa página (297,0 mm livres).")},
    };
    const TDadosRelatorio dados = doDadosItens(2);
    for (const auto& caso : casos) {
        const QString mensagem = mensagemDe([&] {
            TRelatorio relatorio;
            // Zero margins leave the whole 297 mm page height free. This is the figure the last
            // case's message must report for its 300 mm band.
            relatorio.DefinirMargens(0, 0, 0, 0);
            relatorio.CarregarModeloTexto(caso.Modelo);
            relatorio.Preparar(dados);
        });
        EXPECT_TRUE(mensagem.startsWith(QStringLiteral("Erro [MODELO DE RELATÓRIO]: ") + caso.Mensagem))
            << mensagem.toStdString();
    }
    // A missing template file fails when it is loaded, before any Preparar.
    EXPECT_TRUE(mensagemDe([] { TRelatorio().CarregarModeloArquivo(QStringLiteral("/nao/existe.krt")); })
                    .startsWith(QStringLiteral(
                        "Erro [MODELO DE RELATÓRIO]: o modelo \"/nao/existe.krt\" não pôde ser lido")));
    // Preparing with no template loaded is an error of its own, not an empty report.
    EXPECT_EQ(mensagemDe([] { TRelatorio().Preparar(TDadosRelatorio()); }),
              QStringLiteral("Erro [MODELO DE RELATÓRIO]: nenhum modelo foi carregado."));
}

// An empty prepared report must fail without creating the file. Hidden entries are listed as well,
// so no temporary file is left behind either.
TEST(Relatorio, ExportacaoQueFalhaNaoDeixaArquivo) {
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("pdf/nota-nfe.pdf"));
    EXPECT_EQ(mensagemDe([&] { TRelatorioPreparado().ExportarPDF({}, arquivo); }),
              QStringLiteral("Erro [EXPORTAR PDF]: não há relatório preparado."));
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_TRUE(QDir(pasta.filePath(QStringLiteral("pdf"))).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // A folder that cannot be created (a file is in the way).
    QFile estorvo(pasta.filePath(QStringLiteral("arquivo")));
    ASSERT_TRUE(estorvo.open(QIODevice::WriteOnly));
    estorvo.close();
    const TRelatorioPreparado preparado = doPreparar(kModeloLista, doDadosItens(1));
    EXPECT_TRUE(mensagemDe([&] {
                    preparado.ExportarPDF({}, pasta.filePath(QStringLiteral("arquivo/x/n.pdf")));
                }).startsWith(QStringLiteral("Erro [EXPORTAR PDF]: a pasta ")));
    // A stream that does not take writing.
    QByteArray bytes;
    // A buffer opened read-only makes the stream overload refuse to write.
    QBuffer leitura(&bytes);
    leitura.open(QIODevice::ReadOnly);
    EXPECT_EQ(mensagemDe([&] { preparado.ExportarPDF({}, leitura); }),
              QStringLiteral("Erro [EXPORTAR PDF]: a saída não aceita escrita."));
}

// Background bands are placed from the page corner, not from the margins. The red square covers
// 140..160 x 90..110 mm and the front blue one 150..170 x 100..120 mm. The point (155, 105) is in
// both and must be blue, while (145, 95) is red only.
TEST(Relatorio, PosicoesNaPaginaPintada) {
    const QString modelo = QStringLiteral(R"(<relatorio margens="10 10 10 10">
  <banda tipo="fundo" camada="frente"><retangulo x="150" y="100" largura="20" altura="20" fundo="#0000FF" espessura="0"/></banda>
  <banda tipo="fundo"><retangulo x="140" y="90" largura="20" altura="20" fundo="#FF0000" espessura="0"/></banda>
  <banda tipo="titulo" altura="80">
    <texto x="0" y="0" largura="10" altura="60" rotacao="90" tamanho="12">ROTACIONADO</texto>
    <texto x="20" y="0" largura="60" altura="10" tamanho="12">HORIZONTAL</texto>
    <imagem x="100" y="0" largura="40" altura="40" campo="Imagens.Logo"/>
    <imagem x="100" y="50" largura="40" altura="20" campo="Imagens.Vazia"/>
  </banda>
  <banda tipo="resumo" altura="15" noRodape="sim">
    <retangulo x="0" y="0" largura="190" altura="15" fundo="#FF0000" espessura="0"/>
  </banda>
  <banda tipo="rodapePagina" altura="20"><texto x="0" y="10" largura="50" altura="5">rodapé</texto></banda>
</relatorio>)");
    TDadosRelatorio dados;
    auto& imagens =
        dados.Adicionar(QStringLiteral("Imagens"), {{QStringLiteral("Logo"), TTipoCampoRelatorio::Binario},
                                                    {QStringLiteral("Vazia"), TTipoCampoRelatorio::Binario}});
    imagens.Adicionar();
    imagens.Definir(QStringLiteral("Logo"), doPng(Qt::blue));
    imagens.Definir(QStringLiteral("Vazia"), QByteArray());
    const QImage pagina = doPintar(doPreparar(modelo, dados), 0);
    // The painted page is saved to the captures folder for inspection only; nothing below reads it
    // back.
    pagina.save(QDir(doPastaCapturas()).filePath(QStringLiteral("relatorio_posicoes.png")));

    // The summary sits right above the page footer: 297 - 10 (margin) - 20 (footer) = 267 mm.
    const QRectF resumo = doCaixaDe(pagina.copy(0, 2000, 2100, 970), IsVermelho);
    EXPECT_NEAR(200 + resumo.bottom(), 267, 0.3);
    EXPECT_NEAR(200 + resumo.top(), 252, 0.3);
    // Rotated text runs upwards inside its tall box; plain text along its wide box.
    const QRectF vertical = doCaixaDe(pagina.copy(100, 100, 100, 600), IsEscuro);
    EXPECT_GT(vertical.height(), 3 * vertical.width());
    // This crop covers page x 30..90 mm and y 10..20 mm, where the plain text lies along its box.
    const QRectF horizontal = doCaixaDe(pagina.copy(300, 100, 600, 100), IsEscuro);
    EXPECT_GT(horizontal.width(), 3 * horizontal.height());
    // The 2:1 image keeps its proportion in the 40 x 40 box: 40 x 20, centred; the empty one paints nothing.
    const QRectF logo = doCaixaDe(pagina.copy(1100, 100, 400, 400), IsAzul);
    EXPECT_NEAR(logo.width(), 40, 0.3);
    EXPECT_NEAR(logo.height(), 20, 0.3);
    EXPECT_NEAR(logo.top(), 10, 0.3);
    // The front background covers the red one where they overlap; the back one stays under the content.
    EXPECT_TRUE(IsAzul(pagina.pixel(1550, 1050)));
    EXPECT_TRUE(IsVermelho(pagina.pixel(1450, 950)));
}

} // namespace

namespace {

// Builds fields of one type with size 0, in the order the names are given.
std::vector<TCampoRelatorio> doCampos(const QStringList& aNomes,
                                      TTipoCampoRelatorio aTipo = TTipoCampoRelatorio::Texto) {
    std::vector<TCampoRelatorio> campos;
    for (const QString& nome : aNomes) {
        campos.push_back({nome, aTipo, 0});
    }
    return campos;
}

// Appends one row and sets only the fields listed; any other field of the row keeps whatever
// Adicionar gives it.
void doLinha(TConjuntoDados& aConjunto, const std::vector<std::pair<QString, QVariant>>& aValores) {
    aConjunto.Adicionar();
    for (const auto& [campo, valor] : aValores) {
        aConjunto.Definir(campo, valor);
    }
}

// The event printout's data as the program fills it: a correction letter, with its NF-e or without.
TDadosRelatorio doDadosEvento(bool aCorrecao, bool aPossuiNFe) {
    TDadosRelatorio dados;
    using T = TTipoCampoRelatorio;
    auto& eventos =
        dados.Adicionar(QStringLiteral("Eventos"), {{QStringLiteral("DescricaoTipoEvento"), T::Texto, 150},
                                                    {QStringLiteral("Modelo"), T::Texto, 2},
                                                    {QStringLiteral("Serie"), T::Texto, 3},
                                                    {QStringLiteral("Numero"), T::Texto, 9},
                                                    {QStringLiteral("MesAno"), T::Texto, 5},
                                                    {QStringLiteral("Barras"), T::Texto, 44},
                                                    {QStringLiteral("ChaveAcesso"), T::Texto, 60},
                                                    {QStringLiteral("cOrgao"), T::Inteiro, 0},
                                                    {QStringLiteral("tpAmb"), T::Texto, 100},
                                                    {QStringLiteral("dhEvento"), T::DataHora, 0},
                                                    {QStringLiteral("TipoEvento"), T::Texto, 6},
                                                    {QStringLiteral("DescEvento"), T::Texto, 100},
                                                    {QStringLiteral("nSeqEvento"), T::Inteiro, 0},
                                                    {QStringLiteral("versaoEvento"), T::Texto, 10},
                                                    {QStringLiteral("cStat"), T::Inteiro, 0},
                                                    {QStringLiteral("xMotivo"), T::Texto, 100},
                                                    {QStringLiteral("nProt"), T::Texto, 20},
                                                    {QStringLiteral("dhRegEvento"), T::DataHora, 0},
                                                    {QStringLiteral("xJust"), T::Binario, 0},
                                                    {QStringLiteral("xCondUso"), T::Binario, 0},
                                                    {QStringLiteral("xCorrecao"), T::Binario, 0}});
    // The conditions-of-use text is stored only for the correction letter; the cancellation gets
    // an empty value.
    const QString condicao = QStringLiteral(
        "A Carta de Correção é disciplinada pelo § 1º-A do art. 7º do Convênio S/N, de 15 de dezembro de "
        "1970 e pode "
        "ser utilizada para regularização de erro ocorrido na emissão de documento fiscal, desde que o erro "
        "não esteja "
        "relacionado com: I - as variáveis que determinam o valor do imposto tais como: base de cálculo, "
        "alíquota, "
        "diferença de preço, quantidade, valor da operação ou da prestação; II - a correção de dados "
        "cadastrais que "
        "implique mudança do remetente ou do destinatário; III - a data de emissão ou de saída.");
    doLinha(
        eventos,
        {{QStringLiteral("DescricaoTipoEvento"), aCorrecao ? QStringLiteral("CARTA DE CORREÇÃO ELETRÔNICA")
                                                           : QStringLiteral("CANCELAMENTO DE NF-e")},
         {QStringLiteral("Modelo"), QStringLiteral("55")},
         {QStringLiteral("Serie"), QStringLiteral("1")},
         {QStringLiteral("Numero"), QStringLiteral("000.001.234")},
         {QStringLiteral("MesAno"), QStringLiteral("01/24")},
         {QStringLiteral("Barras"), kChave44},
         {QStringLiteral("ChaveAcesso"),
          QStringLiteral("3524 0112 3456 7800 0195 5500 1000 0012 3410 0001 2345")},
         {QStringLiteral("cOrgao"), 35},
         {QStringLiteral("tpAmb"), QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL")},
         {QStringLiteral("dhEvento"), QDateTime(QDate(2024, 1, 15), QTime(10, 30, 5))},
         {QStringLiteral("TipoEvento"), aCorrecao ? QStringLiteral("110110") : QStringLiteral("110111")},
         {QStringLiteral("DescEvento"),
          aCorrecao ? QStringLiteral("Carta de Correcao") : QStringLiteral("Cancelamento")},
         {QStringLiteral("nSeqEvento"), 1},
         {QStringLiteral("versaoEvento"), QStringLiteral("1.00")},
         {QStringLiteral("cStat"), 135},
         {QStringLiteral("xMotivo"), QStringLiteral("Evento registrado e vinculado a NF-e")},
         {QStringLiteral("nProt"), QStringLiteral("135240000012345")},
         {QStringLiteral("dhRegEvento"), QDateTime(QDate(2024, 1, 15), QTime(10, 30, 7))},
         {QStringLiteral("xJust"),
          aCorrecao ? QByteArray() : QStringLiteral("Pedido cancelado pelo cliente antes da saída").toUtf8()},
         {QStringLiteral("xCondUso"), aCorrecao ? condicao.toUtf8() : QByteArray()},
         {QStringLiteral("xCorrecao"),
          aCorrecao ? QStringLiteral(
                          "Onde se lê peso líquido 10 kg, leia-se 12 kg.\r\nTransportadora: KARDO FRETES")
                          .toUtf8()
                    : QByteArray()}});
    auto& emitente =
        dados.Adicionar(QStringLiteral("Emitente"),
                        doCampos({"CNPJ", "XNome", "XFant", "XLgr", "Nro",       "XCpl",          "XBairro",
                                  "CMun", "XMun",  "UF",    "CEP",  "CPais",     "XPais",         "Fone",
                                  "IE",   "IM",    "IEST",  "CRT",  "DESCR_CST", "DADOS_ENDERECO"}));
    auto& destinatario =
        dados.Adicionar(QStringLiteral("Destinatario"),
                        doCampos({"CNPJCPF", "XNome", "XLgr", "Nro", "XCpl", "XBairro", "CMun", "XMun", "UF",
                                  "CEP", "CPais", "XPais", "Fone", "IE", "Consumidor"}));
    if (aPossuiNFe) {
        doLinha(emitente, {{QStringLiteral("CNPJ"), QStringLiteral("12.345.678/0001-95")},
                           {QStringLiteral("XNome"), QStringLiteral("KARDO COMÉRCIO DE PEÇAS LTDA")},
                           {QStringLiteral("IE"), QStringLiteral("123.456.789.110")},
                           {QStringLiteral("DADOS_ENDERECO"),
                            QStringLiteral("RUA DAS FLORES, 100, SALA 2, CENTRO, SÃO PAULO, SP - CEP: "
                                           "01001-000\r\n Fone: (11) 3333-4444")}});
        doLinha(destinatario, {{QStringLiteral("CNPJCPF"), QStringLiteral("98.765.432/0001-10")},
                               {QStringLiteral("XNome"), QStringLiteral("CLIENTE EXEMPLO INDÚSTRIA S.A.")},
                               {QStringLiteral("XLgr"), QStringLiteral("AVENIDA BRASIL")},
                               {QStringLiteral("Nro"), QStringLiteral("2000")},
                               {QStringLiteral("XBairro"), QStringLiteral("JARDIM AMÉRICA")},
                               {QStringLiteral("XMun"), QStringLiteral("CAMPINAS")},
                               {QStringLiteral("UF"), QStringLiteral("SP")},
                               {QStringLiteral("CEP"), QStringLiteral("13010-000")},
                               {QStringLiteral("Fone"), QStringLiteral("(19) 3222-1111")},
                               {QStringLiteral("IE"), QStringLiteral("ISENTO")}});
    }
    dados.DefinirVariavel(QStringLiteral("PossuiNFe"), aPossuiNFe);
    return dados;
}

// Loads a shipped template from the folder given by the KARDO_MODELOS_RELATORIO macro, so these
// tests run against the real templates and not inline text.
TRelatorioPreparado doPrepararModelo(const QString& aNome, const TDadosRelatorio& aDados) {
    TRelatorio relatorio;
    relatorio.CarregarModeloArquivo(QDir(QStringLiteral(KARDO_MODELOS_RELATORIO)).filePath(aNome));
    return relatorio.Preparar(aDados);
}

// Page 1 rendered at 100 dpi, compared with its golden image.
void doCompararGolden(const QByteArray& aPdf, const QString& aNome) {
    QTemporaryDir pasta;
    // Renders at 100 dpi into a temporary folder and compares only the first page.
    const QStringList paginas = doRenderizarPdf(aPdf, 100, pasta.path());
    ASSERT_FALSE(paginas.isEmpty());
    const QString captura = QDir(doPastaCapturas()).filePath(aNome);
    // QFile::copy does not overwrite, so the old capture is removed first to keep the saved image
    // current.
    QFile::remove(captura);
    QFile::copy(paginas.first(), captura);
    // The rendered page must differ from its golden image by less than 0.005 on the scale
    // doDiferencaGolden returns.
    EXPECT_LT(doDiferencaGolden(paginas.first(), aNome), 0.005) << aNome.toStdString();
}

// The correction letter with its note must fit on one page and show the emitter, the recipient,
// the correction text and the conditions of use. JUSTIFICATIVA must be absent because xJust is
// empty. The barcode must decode to the key.
TEST(ModelosRelatorio, CartaDeCorrecaoComANota) {
    const TRelatorioPreparado preparado =
        doPrepararModelo(QStringLiteral("EVENTOS.krt"), doDadosEvento(true, true));
    ASSERT_EQ(preparado.Paginas(), 1);
    const QByteArray pdf = preparado.ExportarPDF({});
    const QString texto = doTextoPdf(pdf, false);
    for (const char* trecho :
         {"CARTA DE CORREÇÃO ELETRÔNICA", "HOMOLOGAÇÃO - SEM VALOR FISCAL", "KARDO COMÉRCIO DE PEÇAS LTDA",
          "12.345.678/0001-95", "CLIENTE EXEMPLO INDÚSTRIA S.A.", "AVENIDA BRASIL, 2000",
          "15/01/2024 10:30:05", "135 - Evento registrado e vinculado a NF-e",
          "Onde se lê peso líquido 10 kg, leia-se 12 kg.", "Transportadora: KARDO FRETES", "CONDIÇÕES DE USO",
          "Página 1 de 1"}) {
        EXPECT_TRUE(texto.contains(QString::fromUtf8(trecho))) << trecho;
    }
    EXPECT_FALSE(texto.contains(QStringLiteral("JUSTIFICATIVA")));
    QTemporaryDir pasta;
    const QStringList paginas = doRenderizarPdf(pdf, 150, pasta.path());
    ASSERT_EQ(paginas.size(), 1);
    EXPECT_EQ(doLerCodigoBarras(paginas.first()), kChave44);
    doCompararGolden(pdf, QStringLiteral("eventos_cce.png"));
}

// The cancellation without its note prints the justification. The emitter, recipient, correction
// and conditions sections must all be absent, because PossuiNFe is false and the correction fields
// are empty.
TEST(ModelosRelatorio, CancelamentoSemANota) {
    const TRelatorioPreparado preparado =
        doPrepararModelo(QStringLiteral("EVENTOS.krt"), doDadosEvento(false, false));
    ASSERT_EQ(preparado.Paginas(), 1);
    const QString texto = preparado.Texto(0);
    EXPECT_TRUE(texto.contains(QStringLiteral("CANCELAMENTO DE NF-e")));
    EXPECT_TRUE(texto.contains(QStringLiteral("JUSTIFICATIVA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Pedido cancelado pelo cliente antes da saída")));
    EXPECT_FALSE(texto.contains(QStringLiteral("EMITENTE")));
    EXPECT_FALSE(texto.contains(QStringLiteral("DESTINATÁRIO")));
    EXPECT_FALSE(texto.contains(QStringLiteral("CORREÇÃO")));
    EXPECT_FALSE(texto.contains(QStringLiteral("CONDIÇÕES DE USO")));
    doCompararGolden(preparado.ExportarPDF({}), QStringLiteral("eventos_cancelamento.png"));
}

// One inutilização row with every field the template uses; the printout must show the number
// range, status, receipt time, justification and ID on one page.
TEST(ModelosRelatorio, Inutilizacao) {
    TDadosRelatorio dados;
    using T = TTipoCampoRelatorio;
    auto& inutilizacao =
        dados.Adicionar(QStringLiteral("Inutilizacao"), {{QStringLiteral("ID"), T::Texto, 44},
                                                         {QStringLiteral("CNPJ"), T::Texto, 20},
                                                         {QStringLiteral("nProt"), T::Texto, 20},
                                                         {QStringLiteral("Modelo"), T::Inteiro, 0},
                                                         {QStringLiteral("Serie"), T::Inteiro, 0},
                                                         {QStringLiteral("Ano"), T::Inteiro, 0},
                                                         {QStringLiteral("nNFIni"), T::Inteiro, 0},
                                                         {QStringLiteral("nNFFin"), T::Inteiro, 0},
                                                         {QStringLiteral("xJust"), T::Texto, 50},
                                                         {QStringLiteral("versao"), T::Texto, 20},
                                                         {QStringLiteral("TpAmb"), T::Texto, 32},
                                                         {QStringLiteral("verAplic"), T::Texto, 20},
                                                         {QStringLiteral("cStat"), T::Inteiro, 0},
                                                         {QStringLiteral("xMotivo"), T::Texto, 50},
                                                         {QStringLiteral("cUF"), T::Texto, 2},
                                                         {QStringLiteral("dhRecbto"), T::DataHora, 0}});
    doLinha(inutilizacao,
            {{QStringLiteral("ID"), QStringLiteral("ID35241234567800019555001000000100000000110")},
             {QStringLiteral("CNPJ"), QStringLiteral("12.345.678/0001-95")},
             {QStringLiteral("nProt"), QStringLiteral("135240000054321")},
             {QStringLiteral("Modelo"), 55},
             {QStringLiteral("Serie"), 1},
             {QStringLiteral("Ano"), 24},
             {QStringLiteral("nNFIni"), 100},
             {QStringLiteral("nNFFin"), 110},
             {QStringLiteral("xJust"), QStringLiteral("Falha no sistema pulou a numeração")},
             {QStringLiteral("versao"), QStringLiteral("4.00")},
             {QStringLiteral("TpAmb"), QStringLiteral("PRODUÇÃO")},
             {QStringLiteral("verAplic"), QStringLiteral("SP_NFE_PL009_V4")},
             {QStringLiteral("cStat"), 102},
             {QStringLiteral("xMotivo"), QStringLiteral("Inutilização de número homologado")},
             {QStringLiteral("cUF"), QStringLiteral("35")},
             {QStringLiteral("dhRecbto"), QDateTime(QDate(2024, 2, 1), QTime(9, 0, 0))}});
    const TRelatorioPreparado preparado = doPrepararModelo(QStringLiteral("INUTILIZACAO.krt"), dados);
    ASSERT_EQ(preparado.Paginas(), 1);
    const QString texto = preparado.Texto(0);
    for (const char* trecho :
         {"INUTILIZAÇÃO DE NUMERAÇÃO DA NF-e", "PRODUÇÃO", "NÚMERO INICIAL", "100", "110",
          "102 - Inutilização de número homologado", "01/02/2024 09:00:00",
          "Falha no sistema pulou a numeração", "ID35241234567800019555001000000100000000110"}) {
        EXPECT_TRUE(texto.contains(QString::fromUtf8(trecho))) << trecho;
    }
    doCompararGolden(preparado.ExportarPDF({}), QStringLiteral("inutilizacao.png"));
}

} // namespace

namespace {

// One title band tries each text option: wrapping at 40 mm, quebra="nao", CRLF and LF line breaks
// from data, an XML entity, text shrunk to fit, HTML tags with a field inside, a five-item grid
// and an element that follows the grid's growth. The 170 mm summary checks how much the band grew.
TEST(Relatorio, QuebraReducaoHtmlEGrade) {
    const QString longo =
        QStringLiteral("uma frase bastante comprida que não cabe numa linha de quarenta milímetros");
    const QString modelo = QStringLiteral(R"(<relatorio margens="10 10 10 10" tamanho="10">
  <banda tipo="titulo" altura="100">
    <texto x="0" y="0" largura="40" altura="30">%1</texto>
    <texto x="50" y="0" largura="40" altura="30" quebra="nao">%1</texto>
    <texto x="100" y="0" largura="40" altura="30">[Textos.Linhas]</texto>
    <texto x="150" y="0" largura="40" altura="30">a &lt; b</texto>
    <texto x="0" y="40" largura="20" altura="6" reduzir="sim" margem="0">REDUZIDO PARA CABER</texto>
    <texto x="0" y="50" largura="100" altura="10" html="sim">Texto <b>negrito</b> e <i>itálico</i><br/>[Textos.Html]</texto>
    <grade dados="Itens" x="0" y="70" largura="100" alturaCelula="10" colunas="2">
      <texto x="0" y="0" largura="50" altura="5">célula [Itens.Codigo]</texto>
    </grade>
    <texto x="0" y="85" largura="50" altura="5" acompanha="sim">ABAIXO</texto>
  </banda>
  <banda tipo="resumo" altura="170"><texto x="0" y="0" largura="50" altura="5">RESUMO</texto></banda>
</relatorio>)")
                               .arg(longo);
    TDadosRelatorio dados = doDadosItens(5);
    auto& textos = dados.Adicionar(QStringLiteral("Textos"), doCampos({"Linhas", "Html"}));
    doLinha(textos, {{QStringLiteral("Linhas"), QStringLiteral("primeira\r\nsegunda\nterceira")},
                     {QStringLiteral("Html"), QStringLiteral("<u>dado</u> em html")}});
    const TRelatorioPreparado preparado = doPreparar(modelo, dados);
    const QStringList textosPagina = preparado.Texto(0).split('\n');

    // Wrapped at the width, words kept in order; no wrap when told; explicit breaks always break.
    const int inicio = static_cast<int>(textosPagina.indexOf(QStringLiteral("uma frase bastante")));
    ASSERT_GE(inicio, 0) << preparado.Texto(0).toStdString();
    QStringList quebradas;
    // The lines after the first wrapped line are gathered until an empty line or the unwrapped
    // copy, so only the wrapped element's own lines are collected.
    for (int i = inicio; !textosPagina[i].isEmpty() && textosPagina[i] != longo; ++i) {
        quebradas << textosPagina[i];
    }
    EXPECT_GT(quebradas.size(), 2);
    EXPECT_EQ(quebradas.join(' '), longo);
    EXPECT_EQ(textosPagina.count(longo), 1); // quebra="nao": one line
    EXPECT_TRUE(textosPagina.contains(QStringLiteral("REDUZIDO PARA CABER")));
    // Both CRLF and LF in the data end a line, giving three separate lines.
    EXPECT_TRUE(preparado.Texto(0).contains(QStringLiteral("\nprimeira\nsegunda\nterceira\n")));
    EXPECT_TRUE(textosPagina.contains(QStringLiteral("a < b")));
    // HTML tags are rendered away, and the <br/> and the field's own markup follow the same rule.
    EXPECT_TRUE(preparado.Texto(0).contains(QStringLiteral("Texto negrito e itálico\ndado em html")));
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(textosPagina.contains(QStringLiteral("célula %1").arg(i)));
    }
    // The grid's three rows grow the band by 20 mm: the summary no longer fits on page 1.
    ASSERT_EQ(preparado.Paginas(), 2);
    EXPECT_TRUE(preparado.Texto(1).contains(QStringLiteral("RESUMO")));

    const QImage pagina = doPintar(preparado, 0);
    pagina.save(QDir(doPastaCapturas()).filePath(QStringLiteral("relatorio_textos.png")));
    // The reduced text stays inside its 20 mm box (page x 10..30 mm, y 50..56 mm).
    const QRectF reduzido = doCaixaDe(pagina.copy(0, 500, 1000, 60), IsEscuro);
    EXPECT_GT(reduzido.width(), 15);
    EXPECT_LE(reduzido.right(), 30.2);
    // ABAIXO moved down with the grid's growth: 10 + 85 + 20 mm.
    const QRectF abaixo = doCaixaDe(pagina.copy(0, 1050, 600, 200), IsEscuro);
    EXPECT_NEAR(105 + abaixo.top(), 115.5, 1.5);
}

TEST(Relatorio, PdfReprodutivelComDataFixa) {
    const TRelatorioPreparado preparado = doPreparar(kModeloLista, doDadosItens(2));
    TMetadadosPdf metadados;
    metadados.Titulo = QStringLiteral("Nota Fiscal Eletrônica");
    // With the variable set, the XMP creation date is fixed at 2000-01-01. It is unset right after
    // the two exports so that later exports in the same process use the real clock.
    qputenv("KARDO_PDF_DATA_FIXA", "1");
    const QByteArray primeiro = preparado.ExportarPDF(metadados);
    const QByteArray segundo = preparado.ExportarPDF(metadados);
    qunsetenv("KARDO_PDF_DATA_FIXA");
    EXPECT_TRUE(primeiro.contains("<xmp:CreateDate>2000-01-01T00:00:00Z</xmp:CreateDate>"));
    // Qt writes the Info dictionary's /CreationDate from the clock: every other byte is the same.
    static const QRegularExpression data(QStringLiteral(R"(/CreationDate \(D:[0-9Z+'\-]*\))"));
    // Once the Info /CreationDate is removed from both exports, the remaining bytes must be
    // identical.
    EXPECT_EQ(QString::fromLatin1(primeiro).replace(data, QString()),
              QString::fromLatin1(segundo).replace(data, QString()));
    // An explicit DataCriacao is written to the XMP creation date as given, in UTC.
    metadados.DataCriacao = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
    EXPECT_TRUE(
        preparado.ExportarPDF(metadados).contains("<xmp:CreateDate>2024-05-06T07:08:09Z</xmp:CreateDate>"));
}

} // namespace

namespace {

// A relative image path is read beside the template file, whatever the working folder.
TEST(Relatorio, ImagemDeArquivoAoLadoDoModelo) {
    QTemporaryDir pasta;
    QDir(pasta.path()).mkpath(QStringLiteral("imagens"));
    QFile imagem(pasta.filePath(QStringLiteral("imagens/logo.png")));
    ASSERT_TRUE(imagem.open(QIODevice::WriteOnly));
    imagem.write(doPng(Qt::blue));
    imagem.close();
    QFile modelo(pasta.filePath(QStringLiteral("LOGO.krt")));
    ASSERT_TRUE(modelo.open(QIODevice::WriteOnly));
    modelo.write(R"(<relatorio margens="10 10 10 10"><banda tipo="titulo" altura="30">
<imagem x="0" y="0" largura="40" altura="20" arquivo="imagens/logo.png" ajuste="esticar"/></banda></relatorio>)");
    modelo.close();

    // The working folder is different from the template's folder, so a path resolved against it
    // would not find imagens/logo.png.
    TPastaTeste outraPasta; // a different working folder
    TRelatorio relatorio;
    relatorio.CarregarModeloArquivo(modelo.fileName());
    // The image is stretched to its 40 x 20 mm box, and its left edge sits at the 10 mm margin.
    const QRectF logo = doCaixaDe(doPintar(relatorio.Preparar(TDadosRelatorio()), 0), IsAzul);
    EXPECT_NEAR(logo.left(), 10, 0.3);
    EXPECT_NEAR(logo.width(), 40, 0.3);
    EXPECT_NEAR(logo.height(), 20, 0.3);
}

} // namespace
