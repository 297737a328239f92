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

namespace {

const QString kChave44 = QStringLiteral("35240112345678000195550010000012341000012345");

// Items with a code, a description and a value; a variable for conditions.
TDadosRelatorio doDadosItens(int aLinhas) {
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

TRelatorioPreparado doPreparar(const QString& aModelo, const TDadosRelatorio& aDados) {
    TRelatorio relatorio;
    relatorio.CarregarModeloTexto(aModelo);
    return relatorio.Preparar(aDados);
}

int doContar(const QString& aTexto, const QString& aTrecho) {
    return static_cast<int>(aTexto.count(aTrecho));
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

TEST(Relatorio, DetalheEmVariasPaginasRepeteCabecalhosENumeraPaginas) {
    const TRelatorioPreparado preparado = doPreparar(kModeloLista, doDadosItens(60));
    ASSERT_EQ(preparado.Paginas(), 3);
    const int esperadas[] = {24, 24, 12};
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
        EXPECT_EQ(texto.contains(QLatin1String("Fim da lista")), pagina == 2);
    }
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

TEST(Relatorio, PdfComMetadadosFontesEmbutidasEArquivoNovo) {
    TDadosRelatorio dados = doDadosItens(3);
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
    for (const QString& fonte : doFontesPdf(pdf)) {
        EXPECT_TRUE(fonte.endsWith(QLatin1String(" yes"))) << fonte.toStdString();
    }
    EXPECT_FALSE(doFontesPdf(pdf).isEmpty());
    EXPECT_TRUE(pdf.contains("Kardo Sistemas"));
    EXPECT_TRUE(pdf.contains("Assunto do documento"));
    EXPECT_TRUE(pdf.contains("nfe, danfe"));

    // A file in folders that do not exist yet; same bytes as in memory apart from the dates.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("a/b/nota-nfe.pdf"));
    preparado.ExportarPDF(metadados, arquivo);
    QFile lido(arquivo);
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(doPaginasPdf(lido.readAll()), 1);
    EXPECT_EQ(QDir(pasta.filePath(QStringLiteral("a/b"))).entryList(QDir::Files),
              QStringList{QStringLiteral("nota-nfe.pdf")});
}

} // namespace
