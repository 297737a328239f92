/*
 * Checks how NF-e folders and file paths are built from the file settings and how XML text is
 * written to disk. A helper applies the settings the program uses, and expected paths go through
 * native separators because the functions return them that way. The folder functions take the
 * settings, CNPJ, IE, model, emission date and today's date; each split option adds a path level,
 * and the returned folder is created. The write tests cover the prepended declaration, the
 * alternative folder, missing names, and a failed write leaving no partial file.
 */
#include "nfe/Arquivos/ArquivosNFe.h"
#include "support/Apoio.h"
#include "support/MensagemErro.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Punctuation is removed when the CNPJ becomes a folder name, giving 12345678000195.
const QString kCNPJ = QStringLiteral("12.345.678/0001-95");
// Emission (November 2025) and today (December 2026) differ in both month and year, so each path
// shows which date chose its folder.
const QDateTime kEmissao(QDate(2025, 11, 18), QTime(10, 0));
const QDate kHoje(2026, 12, 16);

QString nativo(const QString& aCaminho) {
    return QDir::toNativeSeparators(aCaminho);
}

// The file settings the program applies before every operation.
void doConfigurarComoOPrograma(TConfiguracoesNFe& aConf, const QString& aBase) {
    // Turns on the literal, emission-date folders, the month, CNPJ and model splits, and saving,
    // with one base shared by documents, voids and events.
    auto& arq = aConf.Arquivos();
    arq.setAdicionarLiteral(true);
    arq.setEmissaoPathNFe(true);
    arq.setSepararPorMes(true);
    arq.setSepararPorCNPJ(true);
    arq.setSepararPorModelo(true);
    arq.setSalvar(true);
    arq.setSalvarEvento(true);
    arq.setPathNFe(aBase);
    arq.setPathInu(aBase);
    arq.setPathEvento(aBase);
}

} // namespace

TEST(ArquivosNFe, PastasComAsConfiguracoesDoPrograma) {
    TPastaTeste pasta;
    const QString base = pasta.Arquivo("DOCUMENTOS/ARQUIVOS/");
    TConfiguracoesNFe conf;
    doConfigurarComoOPrograma(conf, base);

    // The levels come out as CNPJ, model literal, emission year-month 202511, then the NFe
    // literal, and isDir confirms the folder was created.
    const QString nfe = doPastaArquivosNFe(conf, kCNPJ, QStringLiteral("123.456"), 55, kEmissao, kHoje);
    EXPECT_EQ(nfe, nativo(base + "12345678000195/NFe/202511/NFe/"));
    EXPECT_TRUE(QFileInfo(nfe).isDir());

    // Events and voids ignore the emission date and use today, 202612. The event type becomes the
    // last level.
    EXPECT_EQ(doPastaArquivosEvento(conf, kCNPJ, {}, 55, QStringLiteral("Cancelamento"), kHoje),
              nativo(base + "12345678000195/NFe/202612/Evento/Cancelamento/"));
    EXPECT_EQ(doPastaArquivosEvento(conf, kCNPJ, {}, 55, QStringLiteral("CCe"), kHoje),
              nativo(base + "12345678000195/NFe/202612/Evento/CCe/"));
    EXPECT_EQ(doPastaArquivosInutilizacao(conf, kCNPJ, {}, 55, kHoje),
              nativo(base + "12345678000195/NFe/202612/Inu/"));
    EXPECT_TRUE(QFileInfo(base + "12345678000195/NFe/202612/Inu").isDir());

    // Without the emission-date option the current date picks the folder.
    conf.Arquivos().setEmissaoPathNFe(false);
    // Without emission-date folders the NFe path also takes today's 202612.
    EXPECT_EQ(doPastaArquivosNFe(conf, kCNPJ, {}, 55, kEmissao, kHoje),
              nativo(base + "12345678000195/NFe/202612/NFe/"));
}

TEST(ArquivosNFe, OutrasDivisoesDePastas) {
    TPastaTeste pasta;
    const QString base = pasta.Arquivo("docs/");
    TConfiguracoesNFe conf;
    auto& arq = conf.Arquivos();
    arq.setPathNFe(base);
    arq.setEmissaoPathNFe(true);

    EXPECT_EQ(doPastaArquivosNFe(conf, kCNPJ, {}, 55, kEmissao, kHoje), nativo(base));

    arq.setSepararPorAno(true);
    arq.setSepararPorDia(true);
    arq.setSepararPorIE(true);
    arq.setSepararPorModelo(true);
    // Model 65 gives the NFCe literal, the IE loses its dots, and the emission date is split as
    // 2025/11/18.
    EXPECT_EQ(doPastaArquivosNFe(conf, {}, QStringLiteral("110.042.490.114"), 65, kEmissao, kHoje),
              nativo(base + "110042490114/NFCe/2025/11/18/"));

    arq.setSepararPorMes(false);
    arq.setSepararPorIE(false);
    arq.setSepararPorModelo(false);
    arq.setSepararPorCNPJ(true);
    // The ordering puts the date before the CNPJ. opNenhum adds no level, so with month, IE and
    // model off the result is 2025/12345678000195.
    arq.setOrdenacaoPath({TTagOrdenacaoPath::opData, TTagOrdenacaoPath::opNenhum, TTagOrdenacaoPath::opCNPJ});
    EXPECT_EQ(doPastaArquivosNFe(conf, kCNPJ, {}, 55, kEmissao, kHoje),
              nativo(base + "2025/12345678000195/"));

    // A base that already ends with the literal does not get it twice.
    TConfiguracoesNFe outra;
    // The base already ends in NFe, so with the literal on only the trailing separator is added.
    outra.Arquivos().setPathNFe(pasta.Arquivo("saida/NFe"));
    outra.Arquivos().setAdicionarLiteral(true);
    EXPECT_EQ(doPastaArquivosNFe(outra, kCNPJ, {}, 55, kEmissao, kHoje), nativo(pasta.Arquivo("saida/NFe/")));
}

TEST(ArquivosNFe, TipoDeEventoNaoSaiDaPasta) {
    TPastaTeste pasta;
    TConfiguracoesNFe conf;
    doConfigurarComoOPrograma(conf, pasta.Arquivo("base"));
    // A type containing ../ is refused before any folder is made, so nothing appears outside the
    // base.
    EXPECT_EQ(
        mensagemDe([&] { doPastaArquivosEvento(conf, kCNPJ, {}, 55, QStringLiteral("../../x"), kHoje); }),
        QStringLiteral("Tipo de evento inválido para nome de pasta: \"../../x\"."));
    EXPECT_FALSE(QFileInfo::exists(pasta.Arquivo("x")));
}

TEST(ArquivosNFe, NomeArquivoCompleto) {
    const QString padrao = QStringLiteral("3525-nfe.xml");
    const QString pastaPadrao = QStringLiteral("/arquivos/NFe/");
    // A name with its own folder wins. Otherwise the name, or the default name when none is given,
    // goes under the given folder, falling back to the default folder.
    EXPECT_EQ(doCalcularNomeArquivoCompleto({}, {}, padrao, pastaPadrao),
              nativo("/arquivos/NFe/3525-nfe.xml"));
    EXPECT_EQ(doCalcularNomeArquivoCompleto({}, QStringLiteral("/outra"), padrao, pastaPadrao),
              nativo("/outra/3525-nfe.xml"));
    EXPECT_EQ(doCalcularNomeArquivoCompleto(QStringLiteral("x.xml"), QStringLiteral("/outra/"), padrao,
                                            pastaPadrao),
              nativo("/outra/x.xml"));
    EXPECT_EQ(doCalcularNomeArquivoCompleto(QStringLiteral("/propria/x.xml"), QStringLiteral("/outra/"),
                                            padrao, pastaPadrao),
              nativo("/propria/x.xml"));
}

TEST(ArquivosNFe, GravacaoDoXml) {
    TPastaTeste pasta;
    const QString caminho = pasta.Arquivo("novas/pastas/a.xml");
    // A UTF-8 declaration is prepended and the <-> markers are dropped from the saved bytes;
    // missing parent folders are created.
    doGravarArquivoXml(caminho, QStringLiteral("<NFe><x>Ação<-><-></x></NFe>"));
    EXPECT_EQ(pasta.Ler("novas/pastas/a.xml"),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe><x>Ação</x></NFe>"));

    // A declared encoding becomes UTF-8, since the bytes are.
    doGravarArquivoXml(caminho, QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>é</a>"));
    EXPECT_EQ(pasta.Ler("novas/pastas/a.xml"),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>é</a>"));

    // A bare name goes to the alternative folder.
    doGravarArquivoXml(QStringLiteral("b.xml"), QStringLiteral("<b/>"), pasta.Arquivo("alt"));
    EXPECT_EQ(pasta.Ler("alt/b.xml"), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><b/>"));

    // Both an empty name and a path ending in a separator give the same missing-name error.
    EXPECT_EQ(mensagemDe([] { doGravarArquivoXml({}, QStringLiteral("<a/>")); }),
              QStringLiteral("Nome de arquivo não informado"));
    EXPECT_EQ(mensagemDe([&] { doGravarArquivoXml(pasta.Arquivo("alt/"), QStringLiteral("<a/>")); }),
              QStringLiteral("Nome de arquivo não informado"));
}

TEST(ArquivosNFe, FalhaAoGravarNaoDeixaArquivoPelaMetade) {
    TPastaTeste pasta;
    // The target is a folder: nothing can be written there.
    QDir().mkpath(pasta.Arquivo("destino/c.xml"));
    const QString erro =
        mensagemDe([&] { doGravarArquivoXml(pasta.Arquivo("destino/c.xml"), QStringLiteral("<c/>")); });
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro ao salvar. "))) << erro.toStdString();
    EXPECT_GT(erro.size(), QStringLiteral("Erro ao salvar. ").size());
    EXPECT_EQ(QDir(pasta.Arquivo("destino")).entryList(QDir::Files | QDir::Hidden), QStringList());

    // A parent that is a file.
    pasta.Escrever("arquivo", "x");
    const QString erroPasta =
        mensagemDe([&] { doGravarArquivoXml(pasta.Arquivo("arquivo/d.xml"), QStringLiteral("<d/>")); });
    EXPECT_TRUE(erroPasta.startsWith(QStringLiteral("Erro ao salvar. "))) << erroPasta.toStdString();
    // The blocking file keeps its content after the failed write.
    EXPECT_EQ(pasta.Ler("arquivo"), QByteArray("x"));
}
