// Whole documents: each realistic case is written, checked against the official
// schema and compared byte for byte with its golden file. KARDO_ATUALIZAR_GOLDEN=1
// rewrites the golden files (review the diff).

#include "nfe/Xml/NFeXmlWriter.h"
#include "nfe/apoio/ApoioNFe.h"
#include "nfe/apoio/DocumentosNFeTeste.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each case has a name, used both for its golden file and its test name, and a factory that builds
// a fresh document every time it is called.
struct TCasoGolden {
    const char* nome;
    std::function<TNFe()> documento;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const TCasoGolden& aCaso, std::ostream* aSaida) {
    *aSaida << aCaso.nome;
}

// Signed form with fixed signature values: nfe_v4.00.xsd requires Signature.
QByteArray doGerarAssinado(TNFe& aNFe) {
    // Fixed signature values make the output identical on every run, so a byte comparison is
    // possible.
    doPreencherAssinaturaFicticia(aNFe);
    TNFeXmlWriter writer(aNFe);
    // The signature element is forced to be written whatever the writer's default.
    writer.Opcoes.GerarTagAssinatura = TMotorTagAssinatura::taSempre;
    return writer.GerarXml().toUtf8();
}

class GoldenNFeTest : public ::testing::TestWithParam<TCasoGolden> {};

TEST_P(GoldenNFeTest, ValidoNoSchemaEIgualAoGolden) {
    TNFe nfe = GetParam().documento();
    const QByteArray xml = doGerarAssinado(nfe);

    // An empty error string means the document passed schema validation.
    EXPECT_EQ(doErrosSchemaNFe(xml).toStdString(), "");

    const QString caminho = QDir(doPastaGoldenNFe()).filePath(QString::fromLatin1(GetParam().nome) + ".xml");
    // In update mode the file is rewritten and the test returns without comparing anything.
    if (qEnvironmentVariableIntValue("KARDO_ATUALIZAR_GOLDEN") == 1) {
        QDir().mkpath(doPastaGoldenNFe());
        QFile arquivo(caminho);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        arquivo.write(xml);
        return;
    }
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << caminho.toStdString();
    EXPECT_EQ(xml.toStdString(), arquivo.readAll().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Casos, GoldenNFeTest,
                         ::testing::Values(TCasoGolden{"simples-nacional", doNFeSimplesNacional},
                                           TCasoGolden{"normal-st", doNFeRegimeNormalST},
                                           TCasoGolden{"ipi", doNFeIPI}, TCasoGolden{"difal", doNFeDifal},
                                           TCasoGolden{"devolucao", doNFeDevolucao},
                                           TCasoGolden{"combustivel", doNFeCombustivel},
                                           TCasoGolden{"st-retido", doNFeSTRetido},
                                           TCasoGolden{"cem-itens", [] { return doNFeComItens(100); }}),
                         [](const ::testing::TestParamInfo<TCasoGolden>& aInfo) {
                             // gtest accepts only letters, digits and underscores in parameter
                             // names, so the hyphens in the file names are swapped for
                             // underscores.
                             std::string nome = aInfo.param.nome;
                             for (char& c : nome) {
                                 if (c == '-') {
                                     c = '_';
                                 }
                             }
                             return nome;
                         });

// The golden documents carry no alert: they are the well-formed reference.
TEST(GoldenNFeSemAlertas, DocumentosDeReferenciaNaoGeramAlertas) {
    // The hundred-item case is not part of this alert check.
    const std::function<TNFe()> casos[] = {doNFeSimplesNacional, doNFeRegimeNormalST, doNFeIPI,
                                           doNFeDifal,           doNFeDevolucao,      doNFeCombustivel,
                                           doNFeSTRetido};
    for (const auto& caso : casos) {
        TNFe nfe = caso();
        TNFeXmlWriter writer(nfe);
        // The alert list is read only after generation, which is what fills it, and the document
        // here is left unsigned.
        writer.GerarXml();
        EXPECT_TRUE(writer.ListaDeAlertas().isEmpty()) << writer.ListaDeAlertas().join('\n').toStdString();
    }
}

} // namespace
