// The DANFE end to end: an NF-e filled into the report data, laid out by the
// portrait and landscape templates and exported to PDF; the PDF is read back
// (text, barcode, rendered page) as the recipient would see it.

#include "apoio/ApoioPdf.h"
#include "apoio/DocumentosImpressos.h"
#include "nfe/Chave/ChaveAcesso.h"
#include "nfe/MotorNFe.h"
#include "nfe/apoio/DocumentosNFeTeste.h"
#include "support/Apoio.h"
#include "support/MensagemErro.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QString kRetrato = QStringLiteral("DANFeRetrato.krt");
const QString kPaisagem = QStringLiteral("DANFePaisagem.krt");

// The whole way from the NF-e to the PDF bytes, through the program's report component.
QByteArray doPdfDANFE(const NotaFiscal& aNota, TMotorNFeDANFEFR& aComponente, const QString& aModelo) {
    aComponente.FastFile = doModeloTeste(aModelo);
    QBuffer saida;
    saida.open(QIODevice::WriteOnly);
    aComponente.ImprimirDANFEPDF(&aNota, nullptr, &saida);
    return saida.data();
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
    // In reading order, every run of white space one space (a sentence across wrapped lines).
    QString TextoCorrido() const { return doTextoPdf(fPdf, false).simplified(); }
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
        return TPdfLido(doPdfDANFE(aNota, fComponente, aModelo));
    }

    void SetUp() override { doConfigurarComponenteTeste(fComponente); }

    TMotorNFe fMotor;
    TMotorNFeDANFEFR fComponente; // the program's settings
};

TEST_F(DANFeTest, RetratoTrazIdentificacaoPartesTotaisEItens) {
    TNFe nfe = doNFeRegimeNormalST();
    nfe.Det[0].infAdProd = QStringLiteral("LOTE 2025-44 COR BRANCO NEVE|VALIDADE 24 MESES");
    // plain text, not markup, however it looks
    nfe.InfAdic.infCpl = QStringLiteral("PEDIDO DO CLIENTE 7788 <URGENTE> & FRAGIL");
    fComponente.ExibeResumoCanhoto = true;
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
                                  QStringLiteral("Valor Total: 1.072,00"),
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
                                  QStringLiteral("PEDIDO DO CLIENTE 7788 <URGENTE> & FRAGIL"),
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

// Security-form contingency without a protocol: a second barcode with the NF-e's
// data (36 digits) in place of the authenticity sentence.
TEST_F(DANFeTest, ContingenciaFormularioDeSegurancaTrazSegundoCodigoDeBarras) {
    NotaFiscal& nota = fMotor.NotasFiscais().Add();
    nota.NFe = doNFeIPI();
    nota.NFe.Ide.tpEmis = TMotorTipoEmissao::teFSDA;
    nota.NFe.Ide.dhCont = QDateTime(QDate(2025, 11, 10), QTime(10, 0), QTimeZone(-3 * 3600));
    nota.NFe.Ide.xJust = QStringLiteral("SEFAZ FORA DO AR HA MAIS DE UMA HORA");
    nota.GerarXML();
    const TPdfLido pdf = doLer(nota);

    const QString texto = pdf.Texto();
    EXPECT_TRUE(texto.contains(QStringLiteral("DADOS DA NF-E")));
    EXPECT_TRUE(texto.contains(QStringLiteral("EMITIDA EM CONTINGÊNCIA")));
    QStringList codigos = doLerCodigoBarras(pdf.Imagens(300).value(0)).split(QLatin1Char('\n'));
    codigos.sort();
    ASSERT_EQ(codigos.size(), 2) << codigos.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(codigos.contains(nota.NumID()));
    codigos.removeAll(nota.NumID());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{36}$")).match(codigos.value(0)).hasMatch())
        << codigos.value(0).toStdString();
    EXPECT_TRUE(texto.contains(doChaveEmGrupos(codigos.value(0))));
}

// The ISSQN box only for a document with services.
TEST_F(DANFeTest, QuadroDoISSQNSoComServicos) {
    for (const bool servicos : {false, true}) {
        SCOPED_TRACE(servicos);
        fMotor.NotasFiscais().Clear();
        TNFe nfe = doNFeIPI();
        nfe.Emit.IM = QStringLiteral("4455667");
        if (servicos) {
            nfe.Total.ISSQNtot.vServ = 350;
            nfe.Total.ISSQNtot.vBC = 350;
            nfe.Total.ISSQNtot.vISS = 17.5;
        }
        const QString texto = doLer(doAutorizada(nfe)).Texto();
        EXPECT_EQ(texto.contains(QStringLiteral("CÁLCULO DO ISSQN")), servicos);
        EXPECT_EQ(texto.contains(QStringLiteral("4455667")), servicos);
        EXPECT_EQ(texto.contains(QStringLiteral("17,50")), servicos);
    }
}

// The issuer's logo beside its name, in the issuer box.
TEST_F(DANFeTest, LogotipoNoQuadroDoEmitente) {
    TPastaTeste pasta;
    QImage logo(120, 120, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(pasta.Arquivo(QStringLiteral("logo.png"))));
    fComponente.Logo = pasta.Arquivo(QStringLiteral("logo.png"));
    const TPdfLido pdf = doLer(doAutorizada(doNFeIPI()));

    // the whole name beside the logo (and in the stub's sentence)
    EXPECT_EQ(doContar(pdf.Texto(), QStringLiteral("MATERIAIS LTDA")), 2);
    const QImage pagina(pdf.Imagens(60).value(0));
    ASSERT_FALSE(pagina.isNull());
    // the logo box: 24 mm square, 6.5 mm from the left edge and 29 mm from the top
    const auto pixel = [&](double aXmm, double aYmm) {
        return pagina.pixelColor(qRound(aXmm * 60 / 25.4), qRound(aYmm * 60 / 25.4));
    };
    const QColor centro = pixel(18.5, 41);
    EXPECT_GT(centro.red(), 200);
    EXPECT_LT(centro.green(), 60);
    EXPECT_NE(pixel(60, 41), centro); // the name and address, not the logo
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
    // Room for one-line items: portrait 43 on the first page and 70 on each next one,
    // landscape 22 and 43; the additional data need about 31 mm on the last page.
    for (const TCaso& caso : {TCaso{100, kRetrato, 2}, TCaso{1000, kRetrato, 15}, TCaso{100, kPaisagem, 4}}) {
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
            // every page: its sheet number and the key; the items' header wherever items are
            EXPECT_TRUE(texto.contains(QStringLiteral("FOLHA %1/%2").arg(pagina + 1).arg(caso.Paginas)))
                << pagina;
            EXPECT_TRUE(texto.contains(doChaveEmGrupos(nota.NumID()))) << pagina;
            EXPECT_EQ(texto.contains(QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS")),
                      !doCodigosItens(texto).isEmpty())
                << pagina;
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

TEST_F(DANFeTest, PaisagemComCanhotoAoLadoEQuadroDePagamento) {
    fComponente.ExibeCampoDePagamento = TpcnInformacoesDePagamento::eipQuadro;
    NotaFiscal& nota = doAutorizada(doNFeRegimeNormalST());
    const TPdfLido pdf = doLer(nota, kPaisagem);
    ASSERT_EQ(pdf.Paginas(), 1);
    const QStringList imagens = pdf.Imagens(300);
    const QImage pagina(imagens.value(0));
    EXPECT_GT(pagina.width(), pagina.height());
    EXPECT_EQ(doLerCodigoBarras(imagens.value(0)), nota.NumID());
    EXPECT_TRUE(pdf.TextoCorrido().contains(QStringLiteral("NOTA FISCAL ELETRÔNICA INDICADA AO LADO")));
    const QString texto = pdf.Texto();
    for (const QString& trecho :
         {QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), doChaveEmGrupos(nota.NumID()),
          QStringLiteral("CLIENTE EXEMPLO LTDA"), QStringLiteral("TINTA ACRILICA FOSCA BRANCA 18L"),
          doMoeda(nota.NFe.Total.ICMSTot.vNF), QStringLiteral("PAGAMENTO"),
          QStringLiteral("Boleto Bancário")}) {
        EXPECT_TRUE(texto.contains(trecho)) << trecho.toStdString();
    }
}

// Longer than the room left on the first page: the whole box goes to the next page
// with its header, never cut.
TEST_F(DANFeTest, InformacoesComplementaresLongasContinuamNaPaginaSeguinte) {
    // 60 lines start on the first page and go on in the second; 200 lines (taller than a
    // whole page) need a third. Never cut, never repeated.
    for (const int total : {60, 200}) {
        SCOPED_TRACE(total);
        TNFe nfe = doNFeIPI();
        QStringList linhas;
        for (int i = 1; i <= total; ++i) {
            linhas << QStringLiteral("OBSERVACAO COMPLEMENTAR LINHA %1 DE %2").arg(i).arg(total);
        }
        nfe.InfAdic.infCpl = linhas.join(QLatin1Char('|'));
        fMotor.NotasFiscais().Clear();
        NotaFiscal& nota = doAutorizada(nfe);
        const TPdfLido pdf = doLer(nota);

        ASSERT_EQ(pdf.Paginas(), total == 60 ? 2 : 3);
        EXPECT_TRUE(pdf.Texto(0).contains(QStringLiteral("PARAFUSO SEXTAVADO 8MM CX 100")));
        EXPECT_TRUE(pdf.Texto(0).contains(linhas.first())) << "começa na primeira página";
        const QString ultima = pdf.Texto(pdf.Paginas() - 1);
        EXPECT_TRUE(ultima.contains(QStringLiteral("FOLHA %1/%1").arg(pdf.Paginas())));
        EXPECT_TRUE(ultima.contains(QStringLiteral("RESERVADO AO FISCO")));
        EXPECT_TRUE(ultima.contains(linhas.last()));
        for (const QString& linha : linhas) {
            EXPECT_EQ(doContar(pdf.Texto(), linha), 1) << linha.toStdString();
        }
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
    const QString erro = mensagemDe([&] { pdf = doPdfDANFE(nota, fComponente, kRetrato); });
    EXPECT_TRUE(erro.contains(QStringLiteral("não tem itens"))) << erro.toStdString();
    EXPECT_TRUE(pdf.isEmpty());
}

} // namespace
