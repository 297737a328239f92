/*
 * Tests that schema files for NF-e documents are picked from a folder by schema kind and version,
 * and that XML is validated against them. The helpers sign a generated test NF-e with the test
 * certificate, build paths in the official schema folder, and copy chosen official files into a
 * temporary folder. The tests cover picking files by version, messages for missing folders or
 * files, validation and schema errors, no network fetching, reloading files changed on disk,
 * sharing one schema across threads, and validation through TDFeSSL.
 */
#include "nfe/apoio/ApoioNFe.h"
#include "nfe/apoio/CertificadosTeste.h"

#include "nfe/Certificado/DFeSSL.h"
#include "nfe/Schema/SchemaNFe.h"
#include "nfe/Schema/ValidadorSchema.h"
#include "support/Apoio.h"
#include "support/MensagemErro.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

QByteArray nfeAssinada(int aItens = 2) {
    // One TDFeSSL is kept for all calls, but each call sets the library, PFX file and password
    // again before signing, so an earlier setting never leaks into the next document.
    static TDFeSSL ssl;
    ssl.setSSLLib(TSSLLib::libWinCrypt);
    ssl.setArquivoPFX(TCertificadosTeste::Instancia().Principal.Pfx);
    ssl.setSenha(TCertificadosTeste::kSenha);
    return ssl.AssinarUtf8(doNFeTeste(aItens), "NFe", "infNFe");
}

QString oficial(const QString& aNome) {
    return QDir(doPastaSchemasNFe()).filePath(aNome);
}

void copiarSchemas(const TPastaTeste& aPasta, const QStringList& aNomes) {
    for (const QString& nome : aNomes) {
        // ASSERT_TRUE inside a void helper only returns from this helper, so the calling test goes
        // on after a failed copy; the streamed name tells which file was missing.
        ASSERT_TRUE(QFile::copy(oficial(nome), aPasta.Arquivo(nome))) << nome.toStdString();
    }
}

} // namespace

TEST(SchemaNFe, PastaSoComNfeValidaUmDocumento400) {
    TPastaTeste pasta;
    // Only these five official files are copied, and the signed document still validates, so this
    // set is enough for the 4.00 NFe layout.
    copiarSchemas(pasta,
                  {QStringLiteral("nfe_v4.00.xsd"), QStringLiteral("leiauteNFe_v4.00.xsd"),
                   QStringLiteral("tiposBasico_v4.00.xsd"), QStringLiteral("DFeTiposBasicos_v1.00.xsd"),
                   QStringLiteral("xmldsig-core-schema_v1.01.xsd")});
    const TPastaSchemasNFe schemas(pasta.Caminho());
    const QString arquivo = schemas.doArquivo(TSchemaNFe::schNfe, 4.00);
    EXPECT_EQ(arquivo, pasta.Arquivo(QStringLiteral("nfe_v4.00.xsd")));
    QString erro;
    EXPECT_TRUE(TValidadorSchema::doValidarUtf8(nfeAssinada(), arquivo, erro)) << erro.toStdString();
}

TEST(SchemaNFe, PastaVaziaOuSemOArquivo) {
    TPastaTeste pasta;
    // The subfolder is created so that it exists but holds no files; the expected message then
    // names that folder after a CRLF.
    QDir().mkpath(pasta.Arquivo(QStringLiteral("vazia")));
    const TPastaSchemasNFe vazia(pasta.Arquivo(QStringLiteral("vazia")));
    EXPECT_EQ(mensagemDe([&] { vazia.doArquivo(TSchemaNFe::schNfe, 4.00); }),
              QStringLiteral("Nenhum arquivo de Schema encontrado na pasta: \r\n") +
                  pasta.Arquivo(QStringLiteral("vazia")));

    QString erro;
    // An empty schema path gets its own message, distinct from the not-found message for a path
    // that does not exist.
    EXPECT_EQ(mensagemDe([&] { TValidadorSchema::doValidar(QStringLiteral("<a/>"), QString(), erro); }),
              QStringLiteral("Arquivo de Schema não especificado"));
    const QString falta = pasta.Arquivo(QStringLiteral("nfe_v4.00.xsd"));
    EXPECT_EQ(mensagemDe([&] { TValidadorSchema::doValidar(QStringLiteral("<a/>"), falta, erro); }),
              QStringLiteral("Arquivo \r\n%1\r\nNão encontrado").arg(falta));
}

TEST(SchemaNFe, EscolhaDoArquivoPelaVersao) {
    TPastaTeste pasta;
    // Every file holds only "<x/>" because picking a file reads names, not contents.
    for (const char* nome :
         {"NFE_V3.10.xsd", "nfe_v4.00.xsd", "envEvento_v1.00.xsd", "consReciNFe_v2.00.xsd",
          "consReciNFe_v3.10.xsd", "consReciNFe_v5.00.xsd", "e110111_v1.00.xsd", "consStatServ_v4.00.xsd"}) {
        pasta.Escrever(QString::fromLatin1(nome), "<x/>");
    }
    // Worked cases: NFe 3.50 picks NFE_V3.10 as the highest version not above it, whatever the
    // case of the name; consReciNFe 4.00 skips v5.00 as too high and takes v3.10 over v2.00;
    // InutNFe, and NFe 2.00 where no file is low enough, fall back to a built name even though no
    // such file exists.
    const TPastaSchemasNFe s(pasta.Caminho());
    struct TCaso {
        TSchemaNFe schema;
        double versao;
        QString esperado;
    } casos[] = {
        {TSchemaNFe::schNfe, 4.00, QStringLiteral("nfe_v4.00.xsd")},
        {TSchemaNFe::schNfe, 3.10, QStringLiteral("NFE_V3.10.xsd")}, // case does not matter
        {TSchemaNFe::schNfe, 3.50, QStringLiteral("NFE_V3.10.xsd")}, // highest not above
        {TSchemaNFe::schconsReciNFe, 4.00, QStringLiteral("consReciNFe_v3.10.xsd")},
        {TSchemaNFe::schenvEvento, 1.00, QStringLiteral("envEvento_v1.00.xsd")},
        {TSchemaNFe::schInutNFe, 4.00, QStringLiteral("InutNFe_v4.00.xsd")}, // none: the exact name
        {TSchemaNFe::schNfe, 2.00, QStringLiteral("Nfe_v2.00.xsd")},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(s.doArquivo(c.schema, c.versao), pasta.Arquivo(c.esperado)) << c.esperado.toStdString();
    }
    // Event schemas are found by event code, here matching the file e110111_v1.00.xsd.
    EXPECT_EQ(s.doArquivoEvento(QStringLiteral("110111"), 1.00),
              pasta.Arquivo(QStringLiteral("e110111_v1.00.xsd")));
    EXPECT_EQ(doNomeSchemaNFe(TSchemaNFe::schconsStatServ), QStringLiteral("consStatServ"));
}

TEST(SchemaNFe, ErrosDeValidacaoEDeSchema) {
    TPastaTeste pasta;
    const QString nfe = oficial(QStringLiteral("nfe_v4.00.xsd"));
    QString erro;
    // Unsigned: the layout requires the signature.
    EXPECT_FALSE(TValidadorSchema::doValidarUtf8(doNFeTeste(), nfe, erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("Signature"))) << erro.toStdString();
    EXPECT_TRUE(erro.startsWith(QStringLiteral(" --> "))) << erro.toStdString();

    QByteArray errado = nfeAssinada();
    // A five-digit CFOP breaks the field's type, so the message must name CFOP.
    errado.replace("<CFOP>5102</CFOP>", "<CFOP>51020</CFOP>");
    EXPECT_FALSE(TValidadorSchema::doValidarUtf8(errado, nfe, erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("CFOP"))) << erro.toStdString();

    // Truncated XML fails at parsing, which gets the "Falha ao interpretar o XML" prefix instead
    // of the bare " --> ".
    EXPECT_FALSE(TValidadorSchema::doValidarUtf8("<NFe><infNFe>", nfe, erro));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro: Falha ao interpretar o XML --> ")))
        << erro.toStdString();

    pasta.Escrever(QStringLiteral("ruim.xsd"),
                   "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element "
                   "name=\"a\" type=\"naoExiste\"/></xs:schema>");
    // A schema that cannot be compiled, here a reference to an undefined type, is not returned as
    // false; the test reads the message that mensagemDe captures from the call.
    const QString msg = mensagemDe([&] {
        TValidadorSchema::doValidar(QStringLiteral("<a/>"), pasta.Arquivo(QStringLiteral("ruim.xsd")), erro);
    });
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Erro: Schema inválido --> "))) << msg.toStdString();
}

TEST(SchemaNFe, NadaEhBuscadoNaRede) {
    TPastaTeste pasta;
    // The import points to an http location; the schema must be rejected as invalid instead of
    // being downloaded.
    pasta.Escrever(QStringLiteral("remoto.xsd"),
                   "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:r=\"urn:r\">"
                   "<xs:import namespace=\"urn:r\" schemaLocation=\"http://192.0.2.1/remoto.xsd\"/>"
                   "<xs:element name=\"a\" type=\"r:T\"/></xs:schema>");
    QString erro;
    const QString msg = mensagemDe([&] {
        TValidadorSchema::doValidar(QStringLiteral("<a/>"), pasta.Arquivo(QStringLiteral("remoto.xsd")),
                                    erro);
    });
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Erro: Schema inválido"))) << msg.toStdString();
}

// The schema files replaced on disk (same paths, new contents): the next validation uses
// them, also when only a file the main schema includes changed.
TEST(SchemaNFe, SchemaSubstituidoNoDiscoValeNaProximaValidacao) {
    TPastaTeste pasta;
    // Both lambdas rewrite a file at the same path, so only the contents change between
    // validations.
    const auto tipos = [&](const char* aTipo) {
        pasta.Escrever(QStringLiteral("tipos.xsd"),
                       QByteArray("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                  "<xs:simpleType name=\"TValor\"><xs:restriction base=\"") +
                           aTipo + "\"/></xs:simpleType></xs:schema>");
    };
    const auto principal = [&](const char* aElemento) {
        pasta.Escrever(QStringLiteral("principal.xsd"),
                       QByteArray("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                  "<xs:include schemaLocation=\"tipos.xsd\"/><xs:element name=\"") +
                           aElemento + "\" type=\"TValor\"/></xs:schema>");
    };
    tipos("xs:int");
    principal("a");
    const QString arquivo = pasta.Arquivo(QStringLiteral("principal.xsd"));
    QString erro;
    EXPECT_TRUE(TValidadorSchema::doValidar(QStringLiteral("<a>1</a>"), arquivo, erro)) << erro.toStdString();
    // With TValor based on xs:int, "x" is rejected.
    EXPECT_FALSE(TValidadorSchema::doValidar(QStringLiteral("<a>x</a>"), arquivo, erro));

    // The included file changes.
    tipos("xs:string");
    // Only tipos.xsd changed, yet "x" now passes, so changes to included files are detected too.
    EXPECT_TRUE(TValidadorSchema::doValidar(QStringLiteral("<a>x</a>"), arquivo, erro)) << erro.toStdString();

    // The main file changes.
    principal("b");
    EXPECT_FALSE(TValidadorSchema::doValidar(QStringLiteral("<a>x</a>"), arquivo, erro));
    EXPECT_TRUE(TValidadorSchema::doValidar(QStringLiteral("<b>x</b>"), arquivo, erro)) << erro.toStdString();

    // Unchanged: the compiled schema is kept (a broken file written without touching the
    // recorded ones is not read).
    pasta.Escrever(QStringLiteral("outro.xsd"), "nada");
    EXPECT_TRUE(TValidadorSchema::doValidar(QStringLiteral("<b>y</b>"), arquivo, erro)) << erro.toStdString();
}

TEST(SchemaNFe, UmSchemaCompartilhadoEntreThreads) {
    const QString nfe = oficial(QStringLiteral("nfe_v4.00.xsd"));
    const QByteArray valido = nfeAssinada(5);
    QByteArray invalido = valido;
    invalido.replace("<CFOP>5102</CFOP>", "<CFOP>X</CFOP>");
    std::atomic<int> acertos{0};
    std::vector<std::thread> threads;
    // Four threads run ten validations each against the same schema path, 40 in all.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                QString erro;
                // (i + t) % 2 alternates valid and invalid documents within each thread and
                // offsets them between threads, so the two kinds run at the same time; all 40
                // results must match.
                const bool esperado = (i + t) % 2 == 0;
                if (TValidadorSchema::doValidarUtf8(esperado ? valido : invalido, nfe, erro) == esperado) {
                    ++acertos;
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(acertos.load(), 40);
}

TEST(SchemaNFe, ValidarPeloDFeSSL) {
    TDFeSSL ssl;
    ssl.setSSLLib(TSSLLib::libWinCrypt);
    QString erro;
    EXPECT_TRUE(ssl.Validar(QString::fromUtf8(nfeAssinada()), oficial(QStringLiteral("nfe_v4.00.xsd")), erro))
        << erro.toStdString();
    // With the Capicom library, validation is not done; the test checks that the message names
    // xsMsXmlCapicom.
    ssl.setSSLLib(TSSLLib::libCapicom);
    const QString msg = mensagemDe(
        [&] { ssl.Validar(QStringLiteral("<a/>"), oficial(QStringLiteral("nfe_v4.00.xsd")), erro); });
    EXPECT_TRUE(msg.contains(QStringLiteral("xsMsXmlCapicom"))) << msg.toStdString();
}
