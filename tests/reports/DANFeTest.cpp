// The DANFE end to end: an NF-e filled into the report data, laid out by the
// portrait and landscape templates and exported to PDF; the PDF is read back
// (text, barcode, rendered page) as the recipient would see it.

#include "apoio/ApoioPdf.h"
#include "nfe/Chave/ChaveAcesso.h"
#include "nfe/Danfe/MotorNFeDANFEClass.h"
#include "nfe/MotorNFe.h"
#include "nfe/apoio/DocumentosNFeTeste.h"
#include "reports/DadosDANFE.h"
#include "reports/Relatorio.h"
#include "support/Apoio.h"
#include "support/MensagemErro.h"

#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// The report settings the program gives the DANFE; printing itself is not used here.
class TConfDANFETeste : public TMotorNFeDANFEClass {
public:
    void ImprimirDANFE(const NotaFiscal*, const TNotasFiscais*) override {}
    QString ImprimirDANFEPDF(const NotaFiscal*, const TNotasFiscais*, QIODevice*) override { return {}; }
    void ImprimirEVENTO(const TEventoNFe&, const NotaFiscal*) override {}
    QString ImprimirEVENTOPDF(const TEventoNFe&, const NotaFiscal*, QIODevice*) override { return {}; }
    void ImprimirINUTILIZACAO(const TinutNFe*) override {}
    QString ImprimirINUTILIZACAOPDF(const TinutNFe*, QIODevice*) override { return {}; }
};

const QString kRetrato = QStringLiteral("DANFeRetrato.krt");
const QString kPaisagem = QStringLiteral("DANFePaisagem.krt");

// The whole way from the NF-e to the PDF bytes (the report component will wrap these steps).
QByteArray doPdfDANFE(const NotaFiscal& aNota, const TMotorNFeDANFEClass& aConf, const QString& aModelo) {
    TDadosRelatorio dados;
    doCriarConjuntosDANFE(dados);
    doPreencherDadosNFe(dados, aNota, aConf);
    TRelatorio relatorio;
    relatorio.CarregarModeloArquivo(QStringLiteral(KARDO_MODELOS_RELATORIO "/") + aModelo);
    TMetadadosPdf metadados;
    metadados.Titulo = QStringLiteral("Nota Fiscal Eletrônica");
    metadados.Autor = aConf.Sistema;
    return relatorio.Preparar(dados).ExportarPDF(metadados);
}

QString doMoeda(double aValor) {
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(aValor, 'f', 2);
}

// The key in groups of four, as printed under the barcode.
QString doChaveEmGrupos(const QString& aChave) {
    QStringList grupos;
    for (int i = 0; i < aChave.size(); i += 4) {
        grupos << aChave.mid(i, 4);
    }
    return grupos.join(QLatin1Char(' '));
}

// The PDF read back: its pages' text (pdftotext -layout) and images.
class TPdfLido {
public:
    explicit TPdfLido(QByteArray aPdf) : fPdf(std::move(aPdf)) {
        fTextos = doTextoPdf(fPdf).split(QLatin1Char('\f'));
        if (!fTextos.isEmpty() && fTextos.last().trimmed().isEmpty()) {
            fTextos.removeLast();
        }
    }
    int Paginas() const { return doPaginasPdf(fPdf); }
    QString Texto() const { return fTextos.join(QLatin1Char('\n')); }
    QString Texto(int aPagina) const { return fTextos.value(aPagina); }
    // Pages rendered at aDpi into the test's folder, in page order.
    QStringList Imagens(int aDpi) const { return doRenderizarPdf(fPdf, aDpi, fPasta.Caminho()); }

private:
    QByteArray fPdf;
    QStringList fTextos;
    TPastaTeste fPasta;
};

int doContar(const QString& aTexto, const QString& aTrecho) {
    return static_cast<int>(aTexto.count(aTrecho));
}

class DANFeTest : public ::testing::Test {
protected:
    // An authorized document: production environment, protocol 100.
    NotaFiscal& doAutorizada(TNFe aNFe) {
        NotaFiscal& nota = fMotor.NotasFiscais().Add();
        nota.NFe = std::move(aNFe);
        nota.NFe.Ide.tpAmb = TMotorTipoAmbiente::taProducao;
        nota.GerarXML(); // computes the key
        TProcNFe& prot = nota.NFe.procNFe;
        prot.tpAmb = TMotorTipoAmbiente::taProducao;
        prot.chNFe = nota.NumID();
        prot.nProt = QStringLiteral("135250000012345");
        prot.dhRecbto = QDateTime(QDate(2025, 11, 10), QTime(10, 31, 5), QTimeZone(-3 * 3600));
        prot.cStat = 100;
        prot.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
        return nota;
    }

    TPdfLido doLer(const NotaFiscal& aNota, const QString& aModelo = kRetrato) {
        return TPdfLido(doPdfDANFE(aNota, fConf, aModelo));
    }

    TMotorNFe fMotor;
    TConfDANFETeste fConf;
};

TEST_F(DANFeTest, RetratoTrazIdentificacaoPartesTotaisEItens) {
    TNFe nfe = doNFeRegimeNormalST();
    nfe.Det[0].infAdProd = QStringLiteral("LOTE 2025-44 COR BRANCO NEVE|VALIDADE 24 MESES");
    nfe.InfAdic.infCpl = QStringLiteral("PEDIDO DO CLIENTE 7788");
    NotaFiscal& nota = doAutorizada(nfe);
    const TPdfLido pdf = doLer(nota);

    ASSERT_EQ(pdf.Paginas(), 1);
    const QString texto = pdf.Texto();
    for (const QString& trecho : {doChaveEmGrupos(nota.NumID()),
                                  QStringLiteral("CHAVE DE ACESSO"),
                                  QStringLiteral("DANFE"),
                                  QStringLiteral("FOLHA 1/1"),
                                  QStringLiteral("KARDO COMERCIO DE MATERIAIS LTDA"),
                                  QStringLiteral("RECEBEMOS DE KARDO COMERCIO DE MATERIAIS LTDA"),
                                  QStringLiteral("DATA DE RECEBIMENTO"),
                                  QStringLiteral("CLIENTE EXEMPLO LTDA"),
                                  QStringLiteral("CAMPINAS"),
                                  QStringLiteral("VENDA DE MERCADORIA"),
                                  QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"),
                                  QStringLiteral("135250000012345"),
                                  QStringLiteral("FATURA / DUPLICATA"),
                                  QStringLiteral("10/12/2025"),
                                  QStringLiteral("TRANSPORTADORA RAPIDA LTDA"),
                                  QStringLiteral("BALDE"),
                                  QStringLiteral("TINTA ACRILICA FOSCA BRANCA 18L"),
                                  QStringLiteral("VALIDADE 24 MESES"),
                                  QStringLiteral("32091010"),
                                  QStringLiteral("010"),
                                  QStringLiteral("5401"),
                                  QStringLiteral("PEDIDO DO CLIENTE 7788"),
                                  QStringLiteral("RESERVADO AO FISCO")}) {
        EXPECT_TRUE(texto.contains(trecho)) << trecho.toStdString();
    }
    const TICMSTot& t = nota.NFe.Total.ICMSTot;
    for (double valor :
         std::initializer_list<double>{t.vBC, t.vICMS, t.vBCST, t.vST, t.vProd, t.vPIS, t.vCOFINS, t.vNF}) {
        EXPECT_TRUE(texto.contains(doMoeda(valor))) << doMoeda(valor).toStdString();
    }
    // an authorized document carries no watermark
    EXPECT_FALSE(texto.contains(QStringLiteral("SEM VALOR FISCAL")));
}

TEST_F(DANFeTest, CodigoDeBarrasLidoDaPaginaEAChave) {
    struct TCaso {
        const char* Nome;
        QString CNPJ;
    };
    for (const TCaso& caso : {TCaso{"numerico", QStringLiteral("11.222.333/0001-81")},
                              TCaso{"alfanumerico", QStringLiteral("12.ABC.345/01DE-35")}}) {
        SCOPED_TRACE(caso.Nome);
        fMotor.NotasFiscais().Clear();
        TNFe nfe = doNFeIPI();
        nfe.Emit.CNPJCPF = caso.CNPJ;
        NotaFiscal& nota = doAutorizada(nfe);
        ASSERT_TRUE(IsChaveAcessoValida(nota.NumID())) << nota.NumID().toStdString();
        const TPdfLido pdf = doLer(nota);
        EXPECT_EQ(doLerCodigoBarras(pdf.Imagens(300).value(0)), nota.NumID());
        EXPECT_TRUE(pdf.Texto().contains(doChaveEmGrupos(nota.NumID())));
    }
}

// Item codes in the order they appear in the text, one entry per occurrence.
QStringList doCodigosItens(const QString& aTexto) {
    static const QRegularExpression codigo(QStringLiteral("\\bP\\d{4}\\b"));
    QStringList codigos;
    for (const QRegularExpressionMatch& m : codigo.globalMatch(aTexto)) {
        codigos << m.captured();
    }
    return codigos;
}

TEST_F(DANFeTest, MuitosItensPaginadosSemPerderNemRepetir) {
    struct TCaso {
        int Itens;
        QString Modelo;
        int Paginas;
    };
    for (const TCaso& caso : {TCaso{100, kRetrato, 2}, TCaso{1000, kRetrato, 15}, TCaso{100, kPaisagem, 3}}) {
        SCOPED_TRACE(QStringLiteral("%1 itens, %2").arg(caso.Itens).arg(caso.Modelo).toStdString());
        fMotor.NotasFiscais().Clear();
        NotaFiscal& nota = doAutorizada(doNFeComItens(caso.Itens));
        const TPdfLido pdf = doLer(nota, caso.Modelo);

        ASSERT_EQ(pdf.Paginas(), caso.Paginas);
        QStringList esperados;
        for (int i = 1; i <= caso.Itens; ++i) {
            esperados << QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
        }
        EXPECT_EQ(doCodigosItens(pdf.Texto()), esperados);
        for (int pagina = 0; pagina < caso.Paginas; ++pagina) {
            const QString texto = pdf.Texto(pagina);
            // every page: its sheet number, the key and the items' header
            EXPECT_TRUE(texto.contains(QStringLiteral("FOLHA %1/%2").arg(pagina + 1).arg(caso.Paginas)))
                << pagina;
            EXPECT_TRUE(texto.contains(doChaveEmGrupos(nota.NumID()))) << pagina;
            EXPECT_TRUE(texto.contains(QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS"))) << pagina;
        }
        // the first page alone has the recipient, the additional data only the last
        EXPECT_EQ(doContar(pdf.Texto(), QStringLiteral("DESTINATÁRIO / REMETENTE")), 1);
        EXPECT_TRUE(pdf.Texto(caso.Paginas - 1).contains(QStringLiteral("DADOS ADICIONAIS")));
    }
}

TEST_F(DANFeTest, MarcaDaguaDaSituacaoEmTodasAsPaginas) {
    struct TCaso {
        const char* Nome;
        std::function<void(NotaFiscal&)> Preparar;
        QStringList Marca;   // the watermark, on every page
        QStringList Quadros; // printed once
    };
    const std::vector<TCaso> casos = {
        {"homologacao",
         [](NotaFiscal& n) { n.NFe.Ide.tpAmb = TMotorTipoAmbiente::taHomologacao; },
         {QStringLiteral("SEM VALOR FISCAL")},
         {QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL")}},
        {"cancelada",
         [](NotaFiscal& n) { n.NFe.procNFe.cStat = 135; },
         {QStringLiteral("NFE CANCELADA")},
         {QStringLiteral("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO")}},
        {"denegada",
         [](NotaFiscal& n) { n.NFe.procNFe.cStat = 110; },
         {QStringLiteral("NFe DENEGADA pelo Fisco")},
         {QStringLiteral("PROTOCOLO DE DENEGAÇÃO DE USO")}},
        {"sem protocolo",
         [](NotaFiscal& n) { n.NFe.procNFe = TProcNFe(); },
         {QStringLiteral("Sem Autorização de Uso da SEFAZ")},
         {QStringLiteral("NFe sem Autorização de Uso da SEFAZ")}},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        fMotor.NotasFiscais().Clear();
        NotaFiscal& nota = doAutorizada(doNFeComItens(100));
        caso.Preparar(nota);
        const TPdfLido pdf = doLer(nota);
        ASSERT_EQ(pdf.Paginas(), 2);
        for (int pagina = 0; pagina < pdf.Paginas(); ++pagina) {
            for (const QString& marca : caso.Marca) {
                EXPECT_TRUE(pdf.Texto(pagina).contains(marca)) << pagina << " " << marca.toStdString();
            }
        }
        for (const QString& quadro : caso.Quadros) {
            EXPECT_TRUE(pdf.Texto().contains(quadro)) << quadro.toStdString();
        }
    }
}

TEST_F(DANFeTest, PaisagemComCanhotoAoLado) {
    NotaFiscal& nota = doAutorizada(doNFeRegimeNormalST());
    const TPdfLido pdf = doLer(nota, kPaisagem);
    ASSERT_EQ(pdf.Paginas(), 1);
    const QStringList imagens = pdf.Imagens(300);
    const QImage pagina(imagens.value(0));
    EXPECT_GT(pagina.width(), pagina.height());
    EXPECT_EQ(doLerCodigoBarras(imagens.value(0)), nota.NumID());
    const QString texto = pdf.Texto();
    for (const QString& trecho :
         {QStringLiteral("INDICADA AO LADO"), QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"),
          doChaveEmGrupos(nota.NumID()), QStringLiteral("CLIENTE EXEMPLO LTDA"),
          QStringLiteral("TINTA ACRILICA FOSCA BRANCA 18L"), doMoeda(nota.NFe.Total.ICMSTot.vNF)}) {
        EXPECT_TRUE(texto.contains(trecho)) << trecho.toStdString();
    }
}

TEST_F(DANFeTest, InformacoesComplementaresLongasContinuamNaPaginaSeguinte) {
    TNFe nfe = doNFeIPI();
    QStringList linhas;
    for (int i = 1; i <= 120; ++i) {
        linhas << QStringLiteral("OBSERVACAO COMPLEMENTAR LINHA %1 DE 120").arg(i);
    }
    nfe.InfAdic.infCpl = linhas.join(QLatin1Char('|'));
    NotaFiscal& nota = doAutorizada(nfe);
    const TPdfLido pdf = doLer(nota);

    ASSERT_GE(pdf.Paginas(), 2);
    const QString texto = pdf.Texto();
    for (const QString& linha : linhas) {
        EXPECT_EQ(doContar(texto, linha + QLatin1Char('\n')) + doContar(texto, linha + QLatin1Char(' ')), 1)
            << linha.toStdString();
    }
}

TEST_F(DANFeTest, PaginaUmConfereComAReferencia) {
    // Reproducible output: KARDO_PDF_DATA_FIXA=1; KARDO_ATUALIZAR_GOLDEN=1 rewrites the images.
    qputenv("KARDO_PDF_DATA_FIXA", "1");
    for (const auto& [modelo, golden] : {std::pair{kRetrato, QStringLiteral("danfe-retrato.png")},
                                         std::pair{kPaisagem, QStringLiteral("danfe-paisagem.png")}}) {
        SCOPED_TRACE(golden.toStdString());
        fMotor.NotasFiscais().Clear();
        NotaFiscal& nota = doAutorizada(doNFeRegimeNormalST());
        const TPdfLido pdf = doLer(nota, modelo);
        EXPECT_LT(doDiferencaGolden(pdf.Imagens(60).value(0), golden), 0.01);
    }
}

TEST_F(DANFeTest, NFeSemItensNaoGeraPdf) {
    NotaFiscal& nota = doAutorizada(doNFeIPI());
    nota.NFe.Det.clear();
    QByteArray pdf;
    const QString erro = mensagemDe([&] { pdf = doPdfDANFE(nota, fConf, kRetrato); });
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro ["))) << erro.toStdString();
    EXPECT_TRUE(erro.contains(QStringLiteral("item"), Qt::CaseInsensitive)) << erro.toStdString();
    EXPECT_TRUE(pdf.isEmpty());
}

} // namespace
