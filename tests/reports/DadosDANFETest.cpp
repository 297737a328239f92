// The datasets of the DANFE, event and voiding printouts filled from the
// engine's documents: the texts and values the templates print.

#include "reports/DadosDANFE.h"
#include "reports/FormatoRelatorio.h"

#include "nfe/Chave/ChaveAcesso.h"
#include "nfe/Configuracao/ConfiguracoesNFe.h"
#include "nfe/Danfe/MotorNFeDANFEClass.h"
#include "nfe/Eventos/EventoNFe.h"
#include "nfe/Eventos/InutilizacaoNFe.h"
#include "nfe/NotasFiscais.h"
#include "nfe/apoio/ApoioNFe.h"
#include "nfe/apoio/DocumentosNFeTeste.h"
#include "support/MensagemErro.h"

#include "core/Erro.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The settings alone; printing is the report component's.
class TConfDANFE : public TMotorNFeDANFEClass {
public:
    // Every print override is empty, and the PDF ones return an empty QString, so TConfDANFE
    // prints nothing. It only carries the settings that doPreencherDadosNFe,
    // doPreencherDadosEvento and doPreencherDadosInutilizacao read from the conf argument.
    void ImprimirDANFE(const NotaFiscal*, const TNotasFiscais*) override {}
    QString ImprimirDANFEPDF(const NotaFiscal*, const TNotasFiscais*, QIODevice*) override { return {}; }
    void ImprimirEVENTO(const TEventoNFe&, const NotaFiscal*) override {}
    QString ImprimirEVENTOPDF(const TEventoNFe&, const NotaFiscal*, QIODevice*) override { return {}; }
    void ImprimirINUTILIZACAO(const TinutNFe*) override {}
    QString ImprimirINUTILIZACAOPDF(const TinutNFe*, QIODevice*) override { return {}; }
};

// The access key that loading combustivel.xml gives as Identificacao.Id. doUmItem also stamps it
// into infNFe.ID, so documents built from doNFeRegimeNormalST share it. The Eventos, Identificacao
// and Duplicatas checks compare against it, raw, in groups of four or with the "NFe" prefix.
const QString kChaveCombustivel = QStringLiteral("35251111222333000181550010000010061607080900");

// A fixed UTC-03:00 offset, so expected QDateTime values name the same instant as the ones the
// fill produces. Their text form ("10/11/2025 10:31:05") reads in that offset. Seconds default to
// 0.
QDateTime doDataHora(int aAno, int aMes, int aDia, int aHora, int aMinuto, int aSegundo = 0) {
    return QDateTime(QDate(aAno, aMes, aDia), QTime(aHora, aMinuto, aSegundo), Qt::OffsetFromUTC, -3 * 3600);
}

// One NotaFiscal, one settings object and one set of datasets are shared by every case of a test.
// Each doPreencher refills dados from the current nota and conf. Any conf field a loop case sets
// stays set for the later cases and the checks after the loop, unless a case sets it again.
class DadosDANFETest : public testing::Test {
protected:
    // Builds the empty datasets and their field lists. Nomes, Campos and every fill below expect
    // them to exist.
    void SetUp() override { doCriarConjuntosDANFE(dados); }

    // Replaces nota with the parsed contents of a file in the NF-e golden folder. A failed open
    // records a fatal failure but returns only from this helper. The calling test then goes on
    // with whatever nota held before.
    void doCarregarGolden(const QString& aArquivo) {
        QFile f(QDir(doPastaGoldenNFe()).filePath(aArquivo));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << aArquivo.toStdString();
        nota.LerXML(doTextoDoArquivoXml(f.readAll()));
    }

    // A one-item document of the normal regime whose item the test shapes.
    TDetCollectionItem& doUmItem() {
        // Reassigning nota.NFe drops everything an earlier case changed (Dest, Cobr, pag, Ide,
        // Det), so each call starts from the same regime-normal document with the combustivel key.
        nota.NFe = doNFeRegimeNormalST();
        nota.NFe.infNFe.ID = QStringLiteral("NFe") + kChaveCombustivel;
        // resize(1) keeps the old first item. The assignment on the next line is what clears its
        // taxes, details and additional text before the fields are set.
        nota.NFe.Det.resize(1);
        TDetCollectionItem& d = nota.NFe.Det[0];
        d = TDetCollectionItem();
        // The padding is deliberate: the expected CProd is "TIN-18", so the fill must trim the
        // product code.
        d.Prod.cProd = QStringLiteral(" TIN-18 ");
        d.Prod.cEAN = QStringLiteral("7896020110019");
        d.Prod.xProd = QStringLiteral("TINTA ACRILICA");
        d.Prod.uCom = QStringLiteral("UN");
        d.Prod.uTrib = QStringLiteral("UN");
        // Commercial and tributable sides agree (4 × 250 = 1000 = vProd). A test that wants them
        // to differ changes them itself.
        d.Prod.qCom = 4;
        d.Prod.vUnCom = 250;
        d.Prod.vProd = 1000;
        d.Prod.qTrib = 4;
        d.Prod.vUnTrib = 250;
        // Regime-normal CST 00 as the default. CSTOuCSOSNPeloRegime overrides CST and CSOSN per
        // case.
        d.Imposto.ICMS.CST = TpcnCSTIcms::cst00;
        return d;
    }

    // A full refill: rows from the previous fill are replaced, not appended. The second-document
    // and event checks depend on this.
    void doPreencher() { doPreencherDadosNFe(dados, nota, conf); }
    // Row aLinha of field aCampo in the named dataset. Row 0 is the only row for single-row
    // datasets such as Identificacao and Parametros.
    QVariant V(const char* aConjunto, const char* aCampo, int aLinha = 0) const {
        return dados.Conjunto(QString::fromLatin1(aConjunto)).Valor(aLinha, QString::fromLatin1(aCampo));
    }
    // UTF-8, so that a failure shows the texts.
    std::string T(const char* aConjunto, const char* aCampo, int aLinha = 0) const {
        // toStdString encodes as UTF-8, so accented expectations like "HOMOLOGAÇÃO" compare byte
        // for byte and print readably when they fail.
        return V(aConjunto, aCampo, aLinha).toString().toStdString();
    }
    // Row count of a dataset. 0 means the fill wrote nothing there, for example LocalEntrega
    // without a delivery place.
    int Linhas(const char* aConjunto) const {
        return dados.Conjunto(QString::fromLatin1(aConjunto)).Linhas();
    }

    // Members are built in declaration order, so confNFe must stay above nota, which takes it in
    // its initializer.
    TConfiguracoesNFe confNFe;
    NotaFiscal nota{confNFe};
    TConfDANFE conf;
    TDadosRelatorio dados;
};

// ---------------------------------------------------------------- datasets and formats
TEST_F(DadosDANFETest, ConjuntosComCamposNaOrdemETipos) {
    // Nomes must return exactly these eighteen names in this order, the creation order of
    // doCriarConjuntosDANFE.
    const std::vector<QString> esperados = {
        "Identificacao", "Emitente",       "Destinatario",  "DadosProdutos", "Parametros",
        "Duplicatas",    "CalculoImposto", "Transportador", "Veiculo",       "Volumes",
        "ISSQN",         "Fatura",         "LocalRetirada", "LocalEntrega",  "InformacoesAdicionais",
        "Pagamento",     "Eventos",        "Inutilizacao"};
    EXPECT_EQ(dados.Nomes(), esperados);

    const TConjuntoDados& produtos = dados.Conjunto(QStringLiteral("DadosProdutos"));
    // DadosProdutos has 45 fields, from CProd at index 0 to nItemPed at 44. QCom at index 9 is a
    // float, and DescricaoProduto at 36 is sized 10000 to hold the description with all appended
    // details.
    ASSERT_EQ(produtos.Campos().size(), 45U);
    EXPECT_EQ(produtos.Campos()[0].Nome, "CProd");
    EXPECT_EQ(produtos.Campos()[44].Nome, "nItemPed");
    EXPECT_EQ(produtos.Campos()[9].Tipo, TTipoCampoRelatorio::Flutuante); // QCom
    EXPECT_EQ(produtos.Campos()[36].Nome, "DescricaoProduto");
    EXPECT_EQ(produtos.Campos()[36].Tamanho, 10000);

    // Type checks by field name. IndiceCampo gives a negative index for an unknown name, and the
    // ASSERT then stops the test before the index is used.
    struct {
        const char* Conjunto;
        const char* Campo;
        TTipoCampoRelatorio Tipo;
    } const tipos[] = {
        {"Parametros", "LogoCarregado", TTipoCampoRelatorio::Binario},
        {"Parametros", "QrCodeCarregado", TTipoCampoRelatorio::Binario},
        {"Parametros", "dhRecbto", TTipoCampoRelatorio::DataHora},
        {"Parametros", "ExibeICMSDesoneradoComoDesconto", TTipoCampoRelatorio::Booleano},
        {"Parametros", "QtdeItens", TTipoCampoRelatorio::Inteiro},
        {"Eventos", "xCorrecao", TTipoCampoRelatorio::Binario},
        {"Inutilizacao", "nNFFin", TTipoCampoRelatorio::Inteiro},
        {"CalculoImposto", "VTribFonte", TTipoCampoRelatorio::Texto},
    };
    // Each entry looks the field up in its own dataset, so a field moved between datasets fails
    // here as a missing name.
    for (const auto& t : tipos) {
        const TConjuntoDados& c = dados.Conjunto(QString::fromLatin1(t.Conjunto));
        const int i = c.IndiceCampo(QString::fromLatin1(t.Campo));
        ASSERT_GE(i, 0) << t.Campo;
        EXPECT_EQ(c.Campos()[static_cast<size_t>(i)].Tipo, t.Tipo) << t.Campo;
    }
    // Field counts of two more datasets. Adding or removing a field in either must update these
    // numbers.
    EXPECT_EQ(dados.Conjunto(QStringLiteral("Parametros")).Campos().size(), 37U);
    EXPECT_EQ(dados.Conjunto(QStringLiteral("LocalEntrega")).Campos().size(), 14U);
}

// Masks read as follows: a leading comma turns on thousands groups shown as ".", the decimal
// separator prints as ",", "0" places are always shown and "#" places only when nonzero. So
// 999.995 rounds up to "1.000,00". -0.001 rounds to zero and loses its sign. 1.23456 with ",0.0##"
// keeps three places ("1,235"), while 1.5 drops the optional zeros ("1,5"). Without the comma,
// 1234.5 prints as "1234,50".
TEST(FormatarMascara, SeparadoresBrasileirosEArredondamento) {
    struct {
        double Valor;
        const char* Mascara;
        const char* Esperado;
    } const casos[] = {
        {1234.5, ",0.00", "1.234,50"},
        {0, ",0.00", "0,00"},
        {-1234567.891, ",0.00", "-1.234.567,89"},
        {999.995, ",0.00", "1.000,00"},
        {-0.001, ",0.00", "0,00"},
        {2, ",0.000", "2,000"},
        {10.04166667, ",0.0000", "10,0417"},
        {1234.5, "0.00", "1234,50"},
        {1000000, ",0", "1.000.000"},
        {1.5, ",0.0##", "1,5"},
        {1.23456, ",0.0##", "1,235"},
    };
    // Each failure reports both the value and the mask that produced the wrong text.
    for (const auto& c : casos) {
        EXPECT_EQ(doFormatarMascara(c.Valor, QString::fromLatin1(c.Mascara)), QString::fromUtf8(c.Esperado))
            << c.Valor << " " << c.Mascara;
    }
}

// ---------------------------------------------------------------- identification, parties
TEST_F(DadosDANFETest, IdentificacaoEmitenteDestinatarioDoDocumento) {
    // combustivel.xml is a homologation document, which is why MensagemFiscal carries the
    // homologation sentence and TpAmb is "2".
    doCarregarGolden(QStringLiteral("combustivel.xml"));
    doPreencher();
    EXPECT_EQ(T("Identificacao", "Id"), kChaveCombustivel.toStdString());
    // The printed key is split into eleven groups of four digits. NNF is padded to nine digits
    // with dots, and Serie to three digits.
    EXPECT_EQ(T("Identificacao", "Chave"), "3525 1111 2223 3300 0181 5500 1000 0010 0616 0708 0900");
    EXPECT_EQ(T("Identificacao", "NNF"), "000.001.006");
    EXPECT_EQ(T("Identificacao", "Serie"), "001");
    EXPECT_EQ(T("Identificacao", "DEmi"), "10/11/2025");
    EXPECT_EQ(T("Identificacao", "HoraSaida"), "11:00:00");
    EXPECT_EQ(T("Identificacao", "TpAmb"), "2");
    EXPECT_EQ(T("Identificacao", "MensagemFiscal"), "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");

    EXPECT_EQ(T("Emitente", "CNPJ"), "11.222.333/0001-81");
    EXPECT_EQ(T("Emitente", "CEP"), "01310-100");
    EXPECT_EQ(T("Emitente", "DESCR_CST"), "CST");
    // The address, district, city/state and CEP join into one text. The phone follows after a CRLF
    // and a space.
    EXPECT_EQ(T("Emitente", "DADOS_ENDERECO"), "AVENIDA PAULISTA, 1000, CONJ 101 - BELA VISTA - SAO PAULO/SP "
                                               "- CEP: 01310-100\r\n Fone: (11) 3333-4444");
    EXPECT_EQ(T("Destinatario", "CNPJCPF"), "12.345.678/0001-95");
    EXPECT_EQ(T("Destinatario", "Fone"), "(19) 3232-1000");
    // Consumidor is filled only for NFC-e (model 65, see ConsumidorDaNFCe). It stays empty for
    // this document.
    EXPECT_EQ(T("Destinatario", "Consumidor"), "");
    EXPECT_EQ(T("Transportador", "ModFrete"), "9 - Sem Ocorrência de Transporte");
    // No delivery place in this document, so the fill adds no LocalEntrega row.
    EXPECT_EQ(Linhas("LocalEntrega"), 0);
    EXPECT_EQ(V("Parametros", "QtdeItens").toInt(), 1);
    EXPECT_EQ(T("Parametros", "ConsultaAutenticidade"),
              ("Consulta de autenticidade no portal nacional da NF-e " + kPortalNacionalNFe +
               " ou no site da Sefaz Autorizadora")
                  .toStdString());

    // A second document replaces every row of the first.
    doCarregarGolden(QStringLiteral("cem-itens.xml"));
    // Loading a second document and filling again must replace every row: 100 product rows and
    // still a single Identificacao row. The CST label follows the new document.
    doPreencher();
    EXPECT_EQ(Linhas("DadosProdutos"), 100);
    EXPECT_EQ(Linhas("Identificacao"), 1);
    EXPECT_EQ(T("Emitente", "DESCR_CST"), "CSOSN / CST");
}

// The Consumidor text is chosen per case: 14 digits give a CNPJ mask, 11 digits a CPF mask, and no
// document with a foreign ID gives ESTRANGEIRO. Neither gives the not-identified sentence.
TEST_F(DadosDANFETest, ConsumidorDaNFCe) {
    struct {
        const char* Documento;
        const char* Estrangeiro;
        const char* Inicio;
    } const casos[] = {
        {"12345678000195", "", "CONSUMIDOR CNPJ: 12.345.678/0001-95"},
        {"12345678909", "", "CONSUMIDOR CPF: 123.456.789-09"},
        {"", "AB123", "ESTRANGEIRO: AB123"},
        {"", "", "CONSUMIDOR NÃO IDENTIFICADO"},
    };
    for (const auto& c : casos) {
        // doUmItem rebuilds the document each time, so model 65 and the empty TDest are applied to
        // a fresh NF-e per case.
        doUmItem();
        nota.NFe.Ide.modelo = 65;
        nota.NFe.Dest = TDest();
        nota.NFe.Dest.CNPJCPF = QString::fromLatin1(c.Documento);
        nota.NFe.Dest.idEstrangeiro = QString::fromLatin1(c.Estrangeiro);
        // Name and address only for the cases with a document. The expected text then adds CRLF,
        // the name, CRLF and "street, number - city/UF". The foreign-ID case stays one line.
        if (*c.Documento != 0) {
            nota.NFe.Dest.xNome = QStringLiteral("FULANO");
            nota.NFe.Dest.EnderDest.xLgr = QStringLiteral("RUA A");
            nota.NFe.Dest.EnderDest.nro = QStringLiteral("10");
            nota.NFe.Dest.EnderDest.xMun = QStringLiteral("CAMPINAS");
            nota.NFe.Dest.EnderDest.UF = QStringLiteral("SP");
        }
        doPreencher();
        const QString esperado =
            QString::fromUtf8(c.Inicio) +
            (*c.Documento != 0 ? QStringLiteral("\r\nFULANO\r\nRUA A, 10 - CAMPINAS/SP") : QString());
        EXPECT_EQ(T("Destinatario", "Consumidor"), esperado.toStdString());
    }
    // conf.ViaConsumidor was never changed before this point, so this is the default caption.
    // Turning the option off switches it to the establishment copy.
    EXPECT_EQ(T("Parametros", "DescricaoViaEstabelec"), "Via Consumidor");
    conf.ViaConsumidor = false;
    doPreencher();
    EXPECT_EQ(T("Parametros", "DescricaoViaEstabelec"), "Via Estabelecimento");
}

// ---------------------------------------------------------------- watermark and protocol
TEST_F(DadosDANFETest, MarcaDaguaEProtocoloPorSituacao) {
    // Mensagem0 is the watermark, and Contingencia_Descricao/Valor are the protocol box.
    // Homologation prefixes "SEM VALOR FISCAL" and a CRLF to any other message. cStat 101, 135,
    // 151, 155 or conf.NFeCancelada gives the cancel texts, and 110 or 301–303 the denial texts. A
    // settings protocol "nProt - date" prints without the " - ". A program watermark replaces
    // Mensagem0 but not the protocol caption.
    const QString autorizacao = QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO");
    const QString cancelamento = QStringLiteral("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO");
    const QString denegacao = QStringLiteral("PROTOCOLO DE DENEGAÇÃO DE USO");
    const QString semProtocolo = QStringLiteral("NFe sem Autorização de Uso da SEFAZ");
    const QString doDocumento = QStringLiteral("135250000012345 10/11/2025 10:31:05");
    struct {
        const char* Nome;
        bool Homologacao;
        int cStat;
        bool ComProtocolo;
        bool Cancelada;
        const char* ProtocoloConf;
        const char* MarcaDagua;
        QString Mensagem0;
        QString Descricao;
        QString Valor;
    } const casos[] = {
        {"autorizada", false, 100, true, false, "", "", "", autorizacao, doDocumento},
        {"sem protocolo", false, 0, false, false, "", "", "Sem Autorização de Uso da SEFAZ", autorizacao,
         semProtocolo},
        {"homologacao", true, 100, true, false, "", "", "SEM VALOR FISCAL", autorizacao, doDocumento},
        {"homologacao sem protocolo", true, 0, false, false, "", "",
         "SEM VALOR FISCAL\r\nSem Autorização de Uso da SEFAZ", autorizacao, semProtocolo},
        {"cancelada pela opcao", false, 100, true, true, "", "", "NFE CANCELADA", cancelamento, doDocumento},
        {"cancelada pela opcao com protocolo", false, 100, true, true,
         "135260000000001 - 16/12/2026 11:00:05", "", "NFE CANCELADA", cancelamento,
         "135260000000001 16/12/2026 11:00:05"},
        {"cStat 101", false, 101, true, false, "", "", "NFE CANCELADA", cancelamento, doDocumento},
        {"cStat 135", false, 135, true, false, "", "", "NFE CANCELADA", cancelamento, doDocumento},
        {"cStat 151", true, 151, true, false, "", "", "SEM VALOR FISCAL\r\nNFE CANCELADA", cancelamento,
         doDocumento},
        {"cStat 155", false, 155, true, false, "", "", "NFE CANCELADA", cancelamento, doDocumento},
        {"cStat 110", false, 110, true, false, "", "", "NFe DENEGADA pelo Fisco", denegacao, doDocumento},
        {"cStat 301", false, 301, true, false, "", "", "NFe DENEGADA pelo Fisco", denegacao, doDocumento},
        {"cStat 302", false, 302, true, false, "", "", "NFe DENEGADA pelo Fisco", denegacao, doDocumento},
        {"cStat 303", false, 303, true, false, "", "", "NFe DENEGADA pelo Fisco", denegacao, doDocumento},
        {"protocolo das opcoes", false, 0, false, false, "135250000099999 - 11/11/2025 08:00:00", "", "",
         autorizacao, "135250000099999 11/11/2025 08:00:00"},
        {"marca d'agua do programa", false, 100, true, false, "", "NOTA FISCAL\r\nCANCELADA",
         "NOTA FISCAL\r\nCANCELADA", autorizacao, doDocumento},
    };
    // Each case reloads normal-st.xml and sets all three conf fields it uses, so no case inherits
    // document or settings state from the one before.
    for (const auto& c : casos) {
        doCarregarGolden(QStringLiteral("normal-st.xml"));
        TNFe& n = nota.NFe;
        n.Ide.tpAmb = c.Homologacao ? TMotorTipoAmbiente::taHomologacao : TMotorTipoAmbiente::taProducao;
        n.procNFe.cStat = c.cStat;
        if (c.ComProtocolo) {
            n.procNFe.nProt = QStringLiteral("135250000012345");
            n.procNFe.dhRecbto = doDataHora(2025, 11, 10, 10, 31, 5);
        }
        conf.NFeCancelada = c.Cancelada;
        conf.ProtocoloNFe = QString::fromUtf8(c.ProtocoloConf);
        conf.MarcaDaguaMSG = QString::fromUtf8(c.MarcaDagua);
        doPreencher();
        EXPECT_EQ(T("Parametros", "Mensagem0"), c.Mensagem0.toStdString()) << c.Nome;
        EXPECT_EQ(T("Parametros", "Contingencia_Descricao"), c.Descricao.toStdString()) << c.Nome;
        EXPECT_EQ(T("Parametros", "Contingencia_Valor"), c.Valor.toStdString()) << c.Nome;
        // The Cancelada variable follows the cancel message, so it is true for the homologation
        // cStat 151 case. It is false for the program watermark that merely says "CANCELADA".
        EXPECT_EQ(dados.Variavel(QStringLiteral("Cancelada")).toBool(),
                  c.Mensagem0.contains(QStringLiteral("NFE CANCELADA")))
            << c.Nome;
    }
    // The settings' protocol is also the one the stub shows.
    EXPECT_EQ(T("Parametros", "nProt"), "135250000012345");
    // The loop's last case left no settings protocol, so nProt and dhRecbto come from the
    // document's own protocol.
    EXPECT_EQ(V("Parametros", "dhRecbto").toDateTime(), doDataHora(2025, 11, 10, 10, 31, 5));
    // A settings protocol is split at " - ". The number goes to nProt, and the dd/MM/yyyy hh:mm:ss
    // part becomes dhRecbto, compared as ISO text without any offset.
    conf.ProtocoloNFe = QStringLiteral("135250000099999 - 11/11/2025 08:00:00");
    doPreencher();
    EXPECT_EQ(T("Parametros", "nProt"), "135250000099999");
    EXPECT_EQ(V("Parametros", "dhRecbto").toDateTime().toString(Qt::ISODate), "2025-11-11T08:00:00");
}

// SVC-AN and authorized. OBS joins the fisco text, the complementary text with each '|' turned
// into CRLF, and a bold contingency sentence with entry date and reason. LinhasOBS counts the
// CRLF-separated lines: 3 breaks, so 4.
TEST_F(DadosDANFETest, Contingencia) {
    // SVC, authorized: named, with the entry date and reason.
    doCarregarGolden(QStringLiteral("normal-st.xml"));
    nota.NFe.Ide.tpEmis = TMotorTipoEmissao::teSVCAN;
    nota.NFe.Ide.dhCont = doDataHora(2025, 11, 10, 9, 0);
    nota.NFe.Ide.xJust = QStringLiteral("FALHA NA COMUNICACAO COM A SEFAZ SP");
    nota.NFe.InfAdic.infAdFisco = QStringLiteral("FISCO");
    nota.NFe.InfAdic.infCpl = QStringLiteral("LINHA 1|LINHA 2");
    nota.NFe.procNFe.cStat = 100;
    nota.NFe.procNFe.nProt = QStringLiteral("135250000012345");
    // Payments are kept out of OBS here. With the default setting they would be appended to it
    // (see PagamentoComTrocoTotaisEFonte).
    conf.ExibeCampoDePagamento = TpcnInformacoesDePagamento::eipNunca;
    doPreencher();
    EXPECT_EQ(T("InformacoesAdicionais", "OBS"),
              "FISCO\r\nLINHA 1\r\nLINHA 2\r\n<b>CONTINGÊNCIA SVC-AN Entrada em contingência em: 10/11/2025 "
              "09:00:00 "
              "com justificativa: FALHA NA COMUNICACAO COM A SEFAZ SP.</b>");
    EXPECT_EQ(V("InformacoesAdicionais", "LinhasOBS").toInt(), 4);
    EXPECT_EQ(T("Identificacao", "MensagemFiscal"), "");
    // An authorized contingency document keeps the authorization caption in the protocol box.
    EXPECT_EQ(T("Parametros", "Contingencia_Descricao"), "PROTOCOLO DE AUTORIZAÇÃO DE USO");
    EXPECT_TRUE(dados.Variavel(QStringLiteral("Contingencia")).toBool());

    // Security paper, not yet authorized: the contingency data in place of the protocol.
    nota.NFe.Ide.tpEmis = TMotorTipoEmissao::teFSDA;
    nota.NFe.Ide.tpAmb = TMotorTipoAmbiente::taHomologacao;
    nota.NFe.procNFe = TProcNFe();
    nota.NFe.InfAdic = TInfAdic();
    doPreencher();
    EXPECT_EQ(T("Identificacao", "MensagemFiscal"),
              "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL\r\n"
              "EMITIDA EM CONTINGÊNCIA\r\nPendente de autorização");
    EXPECT_EQ(T("InformacoesAdicionais", "OBS"), "<b>EMITIDA EM CONTINGÊNCIA</b>\r\nPendente de Autorização");
    EXPECT_EQ(T("Parametros", "Contingencia_Descricao"), "DADOS DA NF-E");
    const QString id = QString::fromStdString(T("Parametros", "Contingencia_ID"));
    // State, form 5, issuer, total 1.072,00 in cents, own ICMS yes, ST yes, day 10, check digit.
    EXPECT_EQ(id.left(35), "35511222333000181000000001072001110");
    // The last digit must be the modulo-11 check digit of the first 35.
    EXPECT_EQ(id.right(1).toInt(), doDigitoModulo11(id.left(35)));
    // Contingencia_Valor is the same ID with spaces between groups for printing. Removing them
    // must give the ID back.
    EXPECT_EQ(QString::fromStdString(T("Parametros", "Contingencia_Valor")).remove(QLatin1Char(' ')), id);

    // DPEC has its own caption and no generated ID.
    nota.NFe.Ide.tpEmis = TMotorTipoEmissao::teDPEC;
    doPreencher();
    EXPECT_EQ(T("Parametros", "Contingencia_Descricao"), "NÚMERO DE REGISTRO DPEC");
    EXPECT_EQ(T("Parametros", "Contingencia_ID"), "");

    // Back to normal emission: the Contingencia variable is off. OBS is empty because InfAdic was
    // cleared and no contingency sentence is added.
    nota.NFe.Ide.tpEmis = TMotorTipoEmissao::teNormal;
    doPreencher();
    EXPECT_FALSE(dados.Variavel(QStringLiteral("Contingencia")).toBool());
    EXPECT_EQ(T("InformacoesAdicionais", "OBS"), "");
}

// ---------------------------------------------------------------- items
TEST_F(DadosDANFETest, CSTOuCSOSNPeloRegime) {
    struct {
        TpcnCRT CRT;
        TpcnCSTIcms CST;
        TpcnCSOSNIcms CSOSN;
        const char* Esperado;
    } const casos[] = {
        {TpcnCRT::crtRegimeNormal, TpcnCSTIcms::cst00, TpcnCSOSNIcms::csosnVazio, "00"},
        {TpcnCRT::crtRegimeNormal, TpcnCSTIcms::cstPart10, TpcnCSOSNIcms::csosnVazio, "10"},
        {TpcnCRT::crtSimplesNacional, TpcnCSTIcms::cstVazio, TpcnCSOSNIcms::csosn102, "102"},
        {TpcnCRT::crtMEI, TpcnCSTIcms::cstVazio, TpcnCSOSNIcms::csosn500, "500"},
        {TpcnCRT::crtSimplesNacional, TpcnCSTIcms::cst60, TpcnCSOSNIcms::csosn500, "500"},
        {TpcnCRT::crtSimplesNacional, TpcnCSTIcms::cst02, TpcnCSOSNIcms::csosn900, "02"},
        {TpcnCRT::crtSimplesNacional, TpcnCSTIcms::cst15, TpcnCSOSNIcms::csosn900, "15"},
        {TpcnCRT::crtSimplesNacional, TpcnCSTIcms::cst53, TpcnCSOSNIcms::csosn900, "53"},
        {TpcnCRT::crtSimplesNacional, TpcnCSTIcms::cst61, TpcnCSOSNIcms::csosn900, "61"},
    };
    for (const auto& c : casos) {
        TDetCollectionItem& d = doUmItem();
        nota.NFe.Emit.CRT = c.CRT;
        d.Imposto.ICMS.CST = c.CST;
        d.Imposto.ICMS.CSOSN = c.CSOSN;
        d.Imposto.ICMS.orig = TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta;
        doPreencher();
        EXPECT_EQ(T("DadosProdutos", "CST"), c.Esperado) << c.Esperado;
        EXPECT_EQ(T("DadosProdutos", "ORIGEM"), "1");
    }
}

// Commercial: CX, 2 at 120.5 with 3 and 4 places. Tributable: UN, 24 at 10.04166667, which rounds
// to "10,0417". Both: the two lines joined by CRLF. With qTrib 0 the units still list both, but
// quantity and value show only the commercial ones. When uTrib equals uCom, only the commercial
// line prints.
TEST_F(DadosDANFETest, UnidadeQuantidadeEValorPelaOpcao) {
    struct {
        TImprimirUnidQtdeValor Opcao;
        const char* UTrib;
        double QTrib;
        const char* Unidade;
        const char* Quantidade;
        const char* Valor;
    } const casos[] = {
        {TImprimirUnidQtdeValor::iuComercial, "UN", 24, "CX", "2,000", "120,5000"},
        {TImprimirUnidQtdeValor::iuTributavel, "UN", 24, "UN", "24,000", "10,0417"},
        {TImprimirUnidQtdeValor::iuComercialETributavel, "UN", 24, "CX\r\nUN", "2,000\r\n24,000",
         "120,5000\r\n10,0417"},
        {TImprimirUnidQtdeValor::iuComercialETributavel, "UN", 0, "CX\r\nUN", "2,000", "120,5000"},
        {TImprimirUnidQtdeValor::iuComercialETributavel, "CX", 2, "CX", "2,000", "120,5000"},
    };
    // Set once before the loop, so every case formats with 3 quantity places and 4 price places.
    conf.CasasDecimais.qCom = 3;
    conf.CasasDecimais.vUnCom = 4;
    for (const auto& c : casos) {
        TDetCollectionItem& d = doUmItem();
        d.Prod.uCom = QStringLiteral("CX");
        d.Prod.qCom = 2;
        d.Prod.vUnCom = 120.5;
        d.Prod.vProd = 241;
        d.Prod.uTrib = QString::fromLatin1(c.UTrib);
        d.Prod.qTrib = c.QTrib;
        d.Prod.vUnTrib = 10.04166667;
        conf.ImprimeValor = c.Opcao;
        doPreencher();
        EXPECT_EQ(T("DadosProdutos", "Unidade"), c.Unidade) << c.Quantidade;
        EXPECT_EQ(T("DadosProdutos", "Quantidade"), c.Quantidade);
        EXPECT_EQ(T("DadosProdutos", "ValorUnitario"), c.Valor);
    }
    // The raw QCom and vUnTrib fields keep the unformatted numbers, whatever the printing option.
    EXPECT_DOUBLE_EQ(V("DadosProdutos", "QCom").toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(V("DadosProdutos", "vUnTrib").toDouble(), 10.04166667);

    // By mask the places of the settings do not count.
    conf.ImprimeValor = TImprimirUnidQtdeValor::iuComercial;
    // Mask mode ignores the decimal-places settings. ",0.0###" makes 2 into "2,0". iFormato 1 and
    // the mask texts are also passed to Parametros for the templates.
    conf.CasasDecimais.Formato = TDetFormato::tdetMascara;
    conf.CasasDecimais.MaskqCom = QStringLiteral(",0.0###");
    conf.CasasDecimais.MaskvUnCom = QStringLiteral(",0.00");
    doPreencher();
    EXPECT_EQ(T("DadosProdutos", "Quantidade"), "2,0");
    EXPECT_EQ(T("DadosProdutos", "ValorUnitario"), "120,50");
    EXPECT_EQ(V("Parametros", "iFormato").toInt(), 1);
    EXPECT_EQ(T("Parametros", "Mask_qCom"), ",0.0###");
}

// Worked values: additions 10 + 5 + 2.5 = 17,50, and net 1000 − 50 + 17.5 = 967,50. Counting the
// 30 of exempted ICMS as discount gives discounts of 80 and net 937,50. The net-total option shows
// VProd 950 (1000 − 50). The percent option shows vDesc 5,00 (50 of 1000), or 0,00 when qCom is 0,
// while ValorDescontos stays 50.
TEST_F(DadosDANFETest, ValoresDoItemPelasOpcoes) {
    struct {
        const char* Nome;
        bool TotalLiquido;
        bool DescPercentual;
        bool DesoneradoDesconto;
        double qCom;
        const char* VProd;
        const char* vDesc;
        const char* ValorDescontos;
        const char* ValorLiquido;
    } const casos[] = {
        {"padrao", false, false, false, 4, "1.000,00", "50,00", "50,00", "967,50"},
        {"total liquido", true, false, false, 4, "950,00", "50,00", "50,00", "967,50"},
        {"desconto em percentual", false, true, false, 4, "1.000,00", "5,00", "50,00", "967,50"},
        {"percentual sem quantidade", false, true, false, 0, "1.000,00", "0,00", "50,00", "967,50"},
        {"desonerado como desconto", false, false, true, 4, "1.000,00", "50,00", "80,00", "937,50"},
    };
    for (const auto& c : casos) {
        TDetCollectionItem& d = doUmItem();
        d.Prod.qCom = c.qCom;
        d.Prod.vDesc = 50;
        d.Prod.vFrete = 10;
        d.Prod.vSeg = 5;
        d.Prod.vOutro = 2.5;
        d.Imposto.ICMS.vICMSDeson = 30;
        d.Imposto.ICMS.vBC = 1234.5;
        conf.ImprimeTotalLiquido = c.TotalLiquido;
        conf.ImprimeDescPorPercentual = c.DescPercentual;
        conf.ExibeICMSDesoneradoComoDesconto = c.DesoneradoDesconto;
        doPreencher();
        EXPECT_EQ(T("DadosProdutos", "VProd"), c.VProd) << c.Nome;
        EXPECT_EQ(T("DadosProdutos", "vDesc"), c.vDesc) << c.Nome;
        EXPECT_EQ(T("DadosProdutos", "ValorDescontos"), c.ValorDescontos) << c.Nome;
        EXPECT_EQ(T("DadosProdutos", "ValorLiquido"), c.ValorLiquido) << c.Nome;
        EXPECT_EQ(T("DadosProdutos", "ValorAcrescimos"), "17,50") << c.Nome;
        EXPECT_EQ(T("DadosProdutos", "vBC"), "1.234,50");
        EXPECT_EQ(V("Parametros", "ExibeICMSDesoneradoComoDesconto").toBool(), c.DesoneradoDesconto);
    }
}

// In XProd '|' becomes a lone CR. infAdProd is trimmed, its '|' become CRLF (or " - " without line
// breaks), and it starts with that separator. Tax line: 100 of vProd 1000 is 10%, 100 of 1250 is
// 8%. With infSeparadamente the text stays in infAdProd but not in the description. With infNenhum
// it leaves infAdProd too. The order line is appended to the description only.
TEST_F(DadosDANFETest, DescricaoComInformacaoAdicionalTributosEPedido) {
    struct {
        const char* Nome;
        bool Quebra;
        bool Tributos;
        TpcnPercentualTributos Base;
        TinfAdcProd InfAdic;
        bool Pedido;
        const char* infAdProd;
        const char* Descricao;
    } const casos[] = {
        {"padrao", true, false, TpcnPercentualTributos::ptValorProdutos, TinfAdcProd::infDescricao, false,
         "\r\nLOTE A\r\nCOR B", "TINTA\rBRANCA\r\nLOTE A\r\nCOR B"},
        {"sem quebra", false, false, TpcnPercentualTributos::ptValorProdutos, TinfAdcProd::infDescricao,
         false, " - LOTE A - COR B", "TINTA\rBRANCA - LOTE A - COR B"},
        {"tributos sobre produtos", true, true, TpcnPercentualTributos::ptValorProdutos,
         TinfAdcProd::infDescricao, false, "\r\nVal Aprox Tributos: 100,00 (10,00%)\r\nLOTE A\r\nCOR B",
         "TINTA\rBRANCA\r\nVal Aprox Tributos: 100,00 (10,00%)\r\nLOTE A\r\nCOR B"},
        {"tributos sobre a nota", true, true, TpcnPercentualTributos::ptValorNF, TinfAdcProd::infNenhum,
         false, "\r\nVal Aprox Tributos: 100,00 (8,00%)",
         "TINTA\rBRANCA\r\nVal Aprox Tributos: 100,00 (8,00%)"},
        {"separadamente", true, false, TpcnPercentualTributos::ptValorProdutos, TinfAdcProd::infSeparadamente,
         false, "\r\nLOTE A\r\nCOR B", "TINTA\rBRANCA"},
        {"pedido", true, false, TpcnPercentualTributos::ptValorProdutos, TinfAdcProd::infNenhum, true, "",
         "TINTA\rBRANCA\r\nN.Pedido = PED-77  N.Item = 3"},
    };
    for (const auto& c : casos) {
        TDetCollectionItem& d = doUmItem();
        d.Prod.xProd = QStringLiteral("TINTA|BRANCA");
        d.infAdProd = QStringLiteral("  LOTE A|COR B ");
        d.Prod.xPed = QStringLiteral("PED-77");
        d.Prod.nItemPed = QStringLiteral("3");
        // ptValorNF: 1000 + 50 + 25 + 100 + 50 + 25 = 1250.
        d.Prod.vFrete = 50;
        d.Prod.vOutro = 25;
        d.Prod.vSeg = 100;
        d.Imposto.IPI.vIPI = 50;
        d.Imposto.ICMS.vICMSST = 25;
        d.Imposto.vTotTrib = 100;
        conf.QuebraLinhaEmDetalhamentos = c.Quebra;
        conf.ExibeTotalTributosItem = c.Tributos;
        conf.TributosPercentual = c.Base;
        conf.ExibeInforAdicProduto = c.InfAdic;
        conf.ImprimeXPedNItemPed = c.Pedido;
        doPreencher();
        EXPECT_EQ(T("DadosProdutos", "XProd"), "TINTA\rBRANCA") << c.Nome;
        EXPECT_EQ(T("DadosProdutos", "infAdProd"), c.infAdProd) << c.Nome;
        EXPECT_EQ(T("DadosProdutos", "DescricaoProduto"), c.Descricao) << c.Nome;
        EXPECT_EQ(T("DadosProdutos", "VTotTrib"), c.Tributos ? "100,00" : "0,00") << c.Nome;
    }
}

// cEAN replaces the code only when the option is on and the trimmed EAN is neither empty nor "SEM
// GTIN". Otherwise the trimmed cProd prints.
TEST_F(DadosDANFETest, CodigoDoProdutoOuEAN) {
    struct {
        bool ImprimeEan;
        const char* EAN;
        const char* Esperado;
    } const casos[] = {
        {false, "7896020110019", "TIN-18"},
        {true, " 7896020110019 ", "7896020110019"},
        {true, "SEM GTIN", "TIN-18"},
        {true, "", "TIN-18"},
    };
    for (const auto& c : casos) {
        doUmItem().Prod.cEAN = QString::fromLatin1(c.EAN);
        conf.ImprimeCodigoEan = c.ImprimeEan;
        doPreencher();
        EXPECT_EQ(T("DadosProdutos", "CProd"), c.Esperado) << c.EAN;
    }
}

// The golden fuel item prints its ANP code, consumption UF and meter readings as CRLF lines. Next,
// CODIF, ambient-temperature quantity (4 places) and CIDE base/rate/value (2/4/2 places) are
// added, the meter group is cleared, and " - " separators are used. With the specific detail
// switched off, infAdProd is empty.
TEST_F(DadosDANFETest, DetalhamentoEspecifico) {
    doCarregarGolden(QStringLiteral("combustivel.xml"));
    doPreencher();
    EXPECT_EQ(T("DadosProdutos", "CST"), "61");
    EXPECT_EQ(T("DadosProdutos", "infAdProd"),
              "\r\nCÓD. PRODUTO ANP: 320102001\r\nUF DE CONSUMO: SP\r\nENCERRANTE\r\nBICO: 3\r\nBOMBA: 2\r\n"
              "TANQUE: 1\r\nNO INÍCIO: 152.340,125\r\nNO FINAL: 152.380,125");
    nota.NFe.Det[0].Prod.comb.CODIF = QStringLiteral("998877");
    nota.NFe.Det[0].Prod.comb.qTemp = 39.8765;
    nota.NFe.Det[0].Prod.comb.CIDE.qBCProd = 40;
    nota.NFe.Det[0].Prod.comb.CIDE.vAliqProd = 0.1;
    nota.NFe.Det[0].Prod.comb.CIDE.vCIDE = 4;
    nota.NFe.Det[0].Prod.comb.encerrante = Tencerrante();
    conf.QuebraLinhaEmDetalhamentos = false;
    doPreencher();
    EXPECT_EQ(
        T("DadosProdutos", "infAdProd"),
        " - CÓD. PRODUTO ANP: 320102001 - AUTORIZAÇÃO/CODIF: 998877 - QTD. FATURADA TEMP. AMBIENTE: 39,8765"
        " - UF DE CONSUMO: SP - BASE DE CÁLCULO CIDE: 40,00 - ALÍQUOTA CIDE: 0,1000 - VALOR CIDE: 4,00");
    conf.ImprimeDetalhamentoEspecifico = false;
    doPreencher();
    EXPECT_EQ(T("DadosProdutos", "infAdProd"), "");

    // Traceability (each lot its own group), the medicine, the weapon and the vehicle.
    conf.QuebraLinhaEmDetalhamentos = true;
    conf.ImprimeDetalhamentoEspecifico = true;
    TDetCollectionItem& d = doUmItem();
    TrastroCollectionItem lote;
    lote.nLote = QStringLiteral("L1");
    lote.qLote = 10;
    lote.dFab = QDate(2025, 1, 2);
    lote.dVal = QDate(2027, 1, 2);
    d.Prod.rastro.push_back(lote);
    // The lot struct is reused, so L2 inherits L1's fabrication and expiry dates. Only L2 gets an
    // aggregation code. Quantities print with 3 places, dates as dd/MM/yyyy, then the ANVISA line
    // and the PMC as "R$45,90".
    lote.nLote = QStringLiteral("L2");
    lote.qLote = 2.5;
    lote.cAgreg = QStringLiteral("AG9");
    d.Prod.rastro.push_back(lote);
    d.Prod.med.cProdANVISA = QStringLiteral("1234567890123");
    d.Prod.med.vPMC = 45.9;
    doPreencher();
    EXPECT_EQ(T("DadosProdutos", "infAdProd"),
              "\r\nLOTE: L1\r\nQTD: 10,000\r\nFAB: 02/01/2025\r\nVAL: 02/01/2027"
              "\r\nLOTE: L2\r\nQTD: 2,500\r\nFAB: 02/01/2025\r\nVAL: 02/01/2027\r\nC.AGREGAÇÃO: AG9"
              "\r\nRegistro ANVISA 1234567890123\r\nPMC: R$45,90");

    // Resetting through the reference clears the lots and medicine of Det[0] before the weapon and
    // vehicle are added. Only the start, two vehicle lines and the empty final restriction line
    // are checked, not the whole text.
    d = TDetCollectionItem();
    d.Prod.xProd = QStringLiteral("ITEM");
    d.Prod.arma.push_back(
        {QStringLiteral("0"), QStringLiteral("S1"), QStringLiteral("C1"), QStringLiteral("PISTOLA")});
    d.Prod.veicProd.chassi = QStringLiteral("9BWZZZ377VT004251");
    d.Prod.veicProd.anoMod = 2026;
    doPreencher();
    const QString texto = QString::fromStdString(T("DadosProdutos", "infAdProd"));
    EXPECT_TRUE(texto.startsWith(
        QStringLiteral("\r\nTIPO DE ARMA: 0 - USO PERMITIDO\r\nNo. SÉRIE ARMA: S1\r\n"
                       "No. SÉRIE CANO: C1\r\nDESCRIÇÃO ARMA: PISTOLA\r\nTIPO DA OPERAÇÃO: ")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("\r\nCHASSI: 9BWZZZ377VT004251\r\n"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("\r\nANO DO MODELO: 2026\r\n"))) << texto.toStdString();
    EXPECT_TRUE(texto.endsWith(QStringLiteral("\r\nRESTRIÇÃO: "))) << texto.toStdString();
}

// ---------------------------------------------------------------- totals, billing, payment
TEST_F(DadosDANFETest, PagamentoComTrocoTotaisEFonte) {
    // Worked totals: paid 1000 + 150 = 1150, change 30, and ValorApagar is vNF 1120 − 30 = 1090.
    // VTribPerc is 224 of vProd 1000 = 22.4. The change becomes a third Pagamento row, and the
    // card's CNPJ is masked.
    doUmItem();
    TNFe& n = nota.NFe;
    n.Total.ICMSTot.vNF = 1120;
    n.Total.ICMSTot.vTotTrib = 224;
    n.Total.ICMSTot.vProd = 1000;
    n.pag.clear();
    TpagCollectionItem dinheiro;
    dinheiro.tPag = QStringLiteral("01");
    dinheiro.vPag = 1000;
    TpagCollectionItem cartao;
    cartao.tPag = QStringLiteral("03");
    cartao.vPag = 150;
    cartao.CNPJ = QStringLiteral("01027058000191");
    cartao.tBand = QStringLiteral("02");
    cartao.cAut = QStringLiteral("AUT123");
    n.pag.push_back(dinheiro);
    n.pag.push_back(cartao);
    n.pag.vTroco = 30;
    conf.FonteTributos = QStringLiteral("IBPT");
    doPreencher();

    ASSERT_EQ(Linhas("Pagamento"), 3);
    EXPECT_EQ(T("Pagamento", "tPag", 0), "Dinheiro");
    EXPECT_EQ(T("Pagamento", "tPag", 1), "Cartão de Crédito");
    EXPECT_EQ(T("Pagamento", "CNPJ", 1), "01.027.058/0001-91");
    EXPECT_EQ(T("Pagamento", "tPag", 2), "Troco R$");
    EXPECT_DOUBLE_EQ(V("Pagamento", "vPag", 2).toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(V("CalculoImposto", "vTotPago").toDouble(), 1150.0);
    EXPECT_DOUBLE_EQ(V("CalculoImposto", "vTroco").toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(V("CalculoImposto", "ValorApagar").toDouble(), 1090.0);
    EXPECT_DOUBLE_EQ(V("CalculoImposto", "VTribPerc").toDouble(), 22.4);
    EXPECT_EQ(T("CalculoImposto", "VTribFonte"), "(Fonte: IBPT)");
    // Listed in the additional information by default, in their own box on request.
    EXPECT_EQ(T("InformacoesAdicionais", "OBS"),
              "Pagamento: Dinheiro R$ 1.000,00\r\nPagamento: Cartão de Crédito R$ 150,00\r\nTroco R$ 30,00");
    EXPECT_FALSE(dados.Variavel(QStringLiteral("ExibeQuadroPagamento")).toBool());
    // In box mode the payments leave OBS and the box variable turns on. With no change, no change
    // row is added, so only the two payment rows remain.
    conf.ExibeCampoDePagamento = TpcnInformacoesDePagamento::eipQuadro;
    n.pag.vTroco = 0;
    doPreencher();
    EXPECT_EQ(T("InformacoesAdicionais", "OBS"), "");
    EXPECT_TRUE(dados.Variavel(QStringLiteral("ExibeQuadroPagamento")).toBool());
    EXPECT_EQ(Linhas("Pagamento"), 2);
}

// Any invoice (Fat) gives form 3. Otherwise the first payment's indicator decides: cash 0, term 1,
// other 2. With no indicator, the cases show duplicates giving 1, tPag "90" giving 2, and
// otherwise 0.
TEST_F(DadosDANFETest, FaturaPelaCobrancaOuPeloPagamento) {
    struct {
        const char* Nome;
        bool Fatura;
        TpcnIndicadorPagamento IndPag;
        const char* tPag;
        bool Duplicata;
        int iForma;
        const char* Texto;
    } const casos[] = {
        {"fatura", true, TpcnIndicadorPagamento::ipVista, "01", true, 3, "DADOS DA FATURA"},
        {"a vista", false, TpcnIndicadorPagamento::ipVista, "01", false, 0, "PAGAMENTO À VISTA"},
        {"a prazo", false, TpcnIndicadorPagamento::ipPrazo, "15", false, 1, "PAGAMENTO A PRAZO"},
        {"outras", false, TpcnIndicadorPagamento::ipOutras, "99", false, 2, "OUTROS"},
        {"sem indicador, duplicatas", false, TpcnIndicadorPagamento::ipNenhum, "15", true, 1,
         "PAGAMENTO A PRAZO"},
        {"sem indicador, sem pagamento", false, TpcnIndicadorPagamento::ipNenhum, "90", false, 2, "OUTROS"},
        {"sem indicador", false, TpcnIndicadorPagamento::ipNenhum, "01", false, 0, "PAGAMENTO À VISTA"},
    };
    for (const auto& c : casos) {
        doUmItem();
        TNFe& n = nota.NFe;
        n.Cobr = TCobr();
        if (c.Fatura) {
            n.Cobr.Fat = {QStringLiteral("FAT-1"), 1000, 10, 990};
        }
        if (c.Duplicata) {
            n.Cobr.Dup.push_back({QStringLiteral("001"), QDate(2025, 12, 10), 990});
        }
        n.pag.clear();
        TpagCollectionItem p;
        p.indPag = c.IndPag;
        p.tPag = QString::fromLatin1(c.tPag);
        n.pag.push_back(p);
        doPreencher();
        EXPECT_EQ(V("Fatura", "iForma").toInt(), c.iForma) << c.Nome;
        EXPECT_EQ(T("Fatura", "Pagamento"), c.Texto) << c.Nome;
        EXPECT_EQ(Linhas("Duplicatas"), c.Duplicata ? 1 : 0) << c.Nome;
    }
    // An invoice with one duplicate: the due date prints as dd/MM/yyyy, and each duplicate row
    // carries the document ID with its "NFe" prefix.
    doUmItem();
    nota.NFe.Cobr.Fat = {QStringLiteral("FAT-1"), 1000, 10, 990};
    nota.NFe.Cobr.Dup = {{QStringLiteral("001"), QDate(2025, 12, 10), 990}};
    doPreencher();
    EXPECT_EQ(T("Fatura", "nFat"), "FAT-1");
    EXPECT_DOUBLE_EQ(V("Fatura", "vLiq").toDouble(), 990.0);
    EXPECT_EQ(T("Duplicatas", "DVenc"), "10/12/2025");
    EXPECT_EQ(T("Duplicatas", "ChaveNFe"), ("NFe" + kChaveCombustivel).toStdString());
}

// Each freight mode prints as its code and description.
TEST_F(DadosDANFETest, FreteLocaisResumoDoCanhoto) {
    const struct {
        TpcnModalidadeFrete Modalidade;
        const char* Texto;
    } fretes[] = {
        {TpcnModalidadeFrete::mfContaEmitente, "0 - Por conta do Emitente"},
        {TpcnModalidadeFrete::mfContaDestinatario, "1 - Por conta do Destinatário"},
        {TpcnModalidadeFrete::mfContaTerceiros, "2 - Por conta de Terceiros"},
        {TpcnModalidadeFrete::mfProprioRemetente, "3 - Próprio por conta do Remetente"},
        {TpcnModalidadeFrete::mfProprioDestinatario, "4 - Próprio por conta do Destinatário"},
    };
    for (const auto& f : fretes) {
        doUmItem();
        nota.NFe.Transp.modFrete = f.Modalidade;
        doPreencher();
        EXPECT_EQ(T("Transportador", "ModFrete"), f.Texto);
    }
    // The 11-digit delivery document gets the CPF mask, and the numeric CEP prints as "13015-001".
    // Only LocalEntrega gets a row. The stub summary joins emission date, recipient name and vNF.
    nota.NFe.Entrega.CNPJCPF = QStringLiteral("12345678909");
    nota.NFe.Entrega.xLgr = QStringLiteral("RUA DA ENTREGA");
    nota.NFe.Entrega.CEP = 13015001;
    nota.NFe.Dest.xNome = QStringLiteral("CLIENTE");
    nota.NFe.Total.ICMSTot.vNF = 1234.5;
    conf.ExibeResumoCanhoto = true;
    doPreencher();
    ASSERT_EQ(Linhas("LocalEntrega"), 1);
    EXPECT_EQ(T("LocalEntrega", "CNPJ"), "123.456.789-09");
    EXPECT_EQ(T("LocalEntrega", "CEP"), "13015-001");
    EXPECT_EQ(Linhas("LocalRetirada"), 0);
    EXPECT_EQ(T("Parametros", "ResumoCanhoto"),
              "Emissão: 10/11/2025  Dest/Reme: CLIENTE  Valor Total: 1.234,50");
}

// ---------------------------------------------------------------- logo
TEST_F(DadosDANFETest, Logotipo) {
    // A logo path to a missing file makes the fill raise an error naming the path in quotes.
    // Identificacao is left with no rows.
    doUmItem();
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("logo.png"));
    conf.Logo = arquivo;
    EXPECT_EQ(mensagemDe([&] { doPreencher(); }),
              "Erro [DANFE]: arquivo do logotipo \"" + arquivo + "\" não encontrado.");
    EXPECT_EQ(Linhas("Identificacao"), 0);

    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Nine arbitrary bytes, not a real image: LogoCarregado must hold the file's bytes as read,
    // and Imagem its path.
    f.write(QByteArray("\x89PNG-logo", 9));
    f.close();
    doPreencher();
    EXPECT_EQ(V("Parametros", "LogoCarregado").toByteArray(), QByteArray("\x89PNG-logo", 9));
    EXPECT_EQ(T("Parametros", "Imagem"), arquivo.toStdString());
}

// ---------------------------------------------------------------- events and voiding
TEST_F(DadosDANFETest, EventoCancelamentoECartaDeCorrecao) {
    // A cancellation event in homologation with its registration answer. The same struct is
    // changed later for the correction letter.
    TInfEventoCollectionItem evento;
    evento.InfEvento.Chave = kChaveCombustivel;
    evento.InfEvento.tpAmbiente = TMotorTipoAmbiente::taHomologacao;
    evento.InfEvento.TpEvento = TMotorTipoEvento::teCancelamento;
    evento.InfEvento.DataEvento = doDataHora(2026, 12, 16, 10, 0);
    evento.InfEvento.DetEvento.xJust = QStringLiteral("CANCELAMENTO POR ERRO NO PEDIDO");
    evento.RetInfEvento.cStat = 135;
    evento.RetInfEvento.xMotivo = QStringLiteral("Evento registrado e vinculado a NF-e");
    evento.RetInfEvento.nProt = QStringLiteral("135260000000001");
    evento.RetInfEvento.dhRegEvento = doDataHora(2026, 12, 16, 11, 0, 5);

    // Left over from an earlier printout: must not show on an event without its NF-e.
    doCarregarGolden(QStringLiteral("combustivel.xml"));
    // With no NF-e passed, the rows and variables of the NF-e filled just before must be cleared,
    // so nothing of that document shows on the event printout.
    doPreencher();
    doPreencherDadosEvento(dados, evento, nullptr, conf);
    EXPECT_FALSE(dados.Variavel(QStringLiteral("PossuiNFe")).toBool());
    EXPECT_FALSE(dados.Variavel(QStringLiteral("Homologacao")).toBool());
    EXPECT_EQ(Linhas("Identificacao"), 0);
    EXPECT_EQ(Linhas("DadosProdutos"), 0);

    // Without an NF-e, model, series, nine-digit number and month/year are expected from the
    // event's key alone. Barras is the raw key and ChaveAcesso the grouped one. cOrgao reads 35
    // while the event sets none.
    EXPECT_EQ(T("Eventos", "DescricaoTipoEvento"), "CANCELAMENTO DE NF-e");
    EXPECT_EQ(T("Eventos", "Modelo"), "55");
    EXPECT_EQ(T("Eventos", "Serie"), "001");
    EXPECT_EQ(T("Eventos", "Numero"), "000001006");
    EXPECT_EQ(T("Eventos", "MesAno"), "11/25");
    EXPECT_EQ(T("Eventos", "Barras"), kChaveCombustivel.toStdString());
    EXPECT_EQ(T("Eventos", "ChaveAcesso"), "3525 1111 2223 3300 0181 5500 1000 0010 0616 0708 0900");
    EXPECT_EQ(V("Eventos", "cOrgao").toInt(), 35);
    EXPECT_EQ(T("Eventos", "tpAmb"), "HOMOLOGAÇÃO - SEM VALOR FISCAL");
    EXPECT_EQ(T("Eventos", "TipoEvento"), "110111");
    EXPECT_EQ(T("Eventos", "DescEvento"), doDescEvento(TMotorTipoEvento::teCancelamento).toStdString());
    EXPECT_EQ(V("Eventos", "cStat").toInt(), 135);
    EXPECT_EQ(T("Eventos", "nProt"), "135260000000001");
    EXPECT_EQ(V("Eventos", "dhEvento").toDateTime(), doDataHora(2026, 12, 16, 10, 0));
    EXPECT_EQ(V("Eventos", "dhRegEvento").toDateTime(), doDataHora(2026, 12, 16, 11, 0, 5));
    // xJust reaches the dataset as a plain QString, while xCorrecao is declared Binario in the
    // schema.
    EXPECT_EQ(V("Eventos", "xJust").typeId(), QMetaType::QString);
    EXPECT_EQ(T("Eventos", "xJust"), "CANCELAMENTO POR ERRO NO PEDIDO");
    EXPECT_EQ(T("Eventos", "xCondUso"), "");

    evento.InfEvento.TpEvento = TMotorTipoEvento::teCCe;
    evento.InfEvento.tpAmbiente = TMotorTipoAmbiente::taProducao;
    evento.InfEvento.cOrgao = 91;
    // DetEvento is reset so the cancellation reason does not carry into the correction letter.
    evento.InfEvento.DetEvento = TDetEvento();
    evento.InfEvento.DetEvento.xCorrecao = QStringLiteral("PESO BRUTO 12,5 KG");
    // Passing the NF-e refills its datasets and sets PossuiNFe. The event's own cOrgao 91 is used,
    // the fixed conditions-of-use text is added for a CC-e, and Eventos still holds one row.
    doPreencherDadosEvento(dados, evento, &nota, conf);
    EXPECT_TRUE(dados.Variavel(QStringLiteral("PossuiNFe")).toBool());
    EXPECT_EQ(T("Identificacao", "Id"), kChaveCombustivel.toStdString());
    EXPECT_EQ(T("Eventos", "DescricaoTipoEvento"), "CARTA DE CORREÇÃO ELETRÔNICA");
    EXPECT_EQ(T("Eventos", "tpAmb"), "PRODUÇÃO");
    EXPECT_EQ(V("Eventos", "cOrgao").toInt(), 91);
    EXPECT_EQ(T("Eventos", "xCorrecao"), "PESO BRUTO 12,5 KG");
    EXPECT_EQ(T("Eventos", "xCondUso"), kCondUsoCCe.toStdString());
    EXPECT_EQ(Linhas("Eventos"), 1);
}

TEST_F(DadosDANFETest, InutilizacaoPelaRespostaOuPeloPedido) {
    TinutNFe inut;
    inut.tpAmb = TMotorTipoAmbiente::taHomologacao;
    inut.cUF = 35;
    inut.ano = 2026;
    inut.CNPJ = QStringLiteral("11222333000181");
    inut.serie = 1;
    inut.nNFIni = 10;
    inut.nNFFin = 12;
    inut.xJust = QStringLiteral("NUMERACAO PULADA POR FALHA DO SISTEMA");

    // Only the request: its own fields.
    doPreencherDadosInutilizacao(dados, inut, conf);
    EXPECT_EQ(T("Inutilizacao", "ID"), inut.IDInutilizacao().toStdString());
    EXPECT_EQ(T("Inutilizacao", "CNPJ"), "11.222.333/0001-81");
    EXPECT_EQ(V("Inutilizacao", "Modelo").toInt(), 55);
    EXPECT_EQ(V("Inutilizacao", "Serie").toInt(), 1);
    EXPECT_EQ(V("Inutilizacao", "Ano").toInt(), 2026);
    EXPECT_EQ(V("Inutilizacao", "nNFIni").toInt(), 10);
    EXPECT_EQ(V("Inutilizacao", "nNFFin").toInt(), 12);
    EXPECT_EQ(T("Inutilizacao", "xJust"), inut.xJust.toStdString());
    EXPECT_EQ(T("Inutilizacao", "versao"), "4.00");
    EXPECT_EQ(T("Inutilizacao", "TpAmb"), "HOMOLOGAÇÃO - SEM VALOR FISCAL");
    EXPECT_EQ(T("Inutilizacao", "cUF"), "35");
    EXPECT_TRUE(V("Inutilizacao", "dhRecbto").isNull());

    // The answer wins where it has the field.
    TRetInutNFe& r = inut.RetInutNFe;
    r.Id = QStringLiteral("ID135260000000009");
    r.versao = QStringLiteral("4.00");
    r.tpAmb = 1;
    r.verAplic = QStringLiteral("SP_NFE_PL009_V4");
    r.cStat = 102;
    r.xMotivo = QStringLiteral("Inutilização de número homologado");
    r.cUF = 35;
    r.ano = 26;
    r.CNPJ = QStringLiteral("11222333000181");
    r.mod = 55;
    r.serie = 2;
    r.nNFIni = 20;
    r.nNFFin = 21;
    r.dhRecbto = doDataHora(2026, 12, 16, 9, 30);
    r.nProt = QStringLiteral("135260000000009");
    // Where the answer has a field, it wins: ID, protocol, series 2, range from 20, production
    // caption from tpAmb 1, cStat and reason. Ano still reads 2026 though the answer holds 26, and
    // xJust stays the request's. Inutilizacao keeps a single row.
    doPreencherDadosInutilizacao(dados, inut, conf);
    EXPECT_EQ(T("Inutilizacao", "ID"), "ID135260000000009");
    EXPECT_EQ(T("Inutilizacao", "nProt"), "135260000000009");
    EXPECT_EQ(V("Inutilizacao", "Serie").toInt(), 2);
    EXPECT_EQ(V("Inutilizacao", "Ano").toInt(), 2026);
    EXPECT_EQ(V("Inutilizacao", "nNFIni").toInt(), 20);
    EXPECT_EQ(T("Inutilizacao", "TpAmb"), "PRODUÇÃO");
    EXPECT_EQ(V("Inutilizacao", "cStat").toInt(), 102);
    EXPECT_EQ(T("Inutilizacao", "xMotivo"), "Inutilização de número homologado");
    EXPECT_EQ(T("Inutilizacao", "xJust"), inut.xJust.toStdString());
    EXPECT_EQ(V("Inutilizacao", "dhRecbto").toDateTime(), doDataHora(2026, 12, 16, 9, 30));
    EXPECT_EQ(Linhas("Inutilizacao"), 1);
}

} // namespace
