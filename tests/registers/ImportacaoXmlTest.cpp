// The file loop of the XML import: each file read as an NF-e and handed to
// the recorder; unreadable files and recorder errors named, the rest still
// imported.

#include "registers/ImportacaoXml.h"
#include "nfe/Configuracao/ConfiguracoesNFe.h"
#include "nfe/NotasFiscais.h"
#include "nfe/apoio/DocumentosNFeTeste.h"
#include "support/Apoio.h"

#include "core/Erro.h"
#include "nfe/Modelo/NFe.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Generates the XML with default settings through the NF-e engine, so the files hold what the
// generator writes, stored as UTF-8 bytes.
QByteArray doXml(TNFe aNFe) {
    const TConfiguracoesNFe configuracoes;
    NotaFiscal nota(configuracoes);
    nota.NFe = std::move(aNFe);
    return nota.GerarXML().toUtf8();
}

} // namespace

TEST(ImportacaoXml, ArquivoIlegivelEContadoENomeadoEAImportacaoSegue) {
    TPastaTeste pasta;
    pasta.Escrever(QStringLiteral("a.xml"), doXml(doNFeSimplesNacional()));
    // b.xml and c.xml end in .xml but are not readable NF-e documents. The .txt file is left out
    // of the listing.
    pasta.Escrever(QStringLiteral("b.xml"), QByteArrayLiteral("<html>isto não é uma NF-e</html>"));
    pasta.Escrever(QStringLiteral("c.xml"), QByteArrayLiteral("<NFe><infNFe>truncado"));
    pasta.Escrever(QStringLiteral("d.xml"), doXml(doNFeComItens(3)));
    pasta.Escrever(QStringLiteral("leia-me.txt"), QByteArrayLiteral("fora da lista"));

    // Only the four .xml files of the folder are listed, and a.xml comes first.
    const QStringList arquivos = TImportacaoXml::doListarArquivos({pasta.Caminho()});
    ASSERT_EQ(arquivos.size(), 4);
    EXPECT_TRUE(arquivos.first().endsWith(QStringLiteral("/a.xml")));

    QList<int> posicoes;
    QStringList recebidos;
    const TResumoImportacao resumo = TImportacaoXml::doImportar(
        arquivos,
        [&](const TNFe& aNFe, TResumoImportacao& aResumo) {
            recebidos.append(QString::number(aNFe.Det.size()));
            aResumo.Inseridos += static_cast<int>(aNFe.Det.size());
            ++aResumo.Duplicados;
        },
        [&](int aPosicao, int aTotal) {
            EXPECT_EQ(aTotal, 4);
            posicoes.append(aPosicao);
        });

    EXPECT_EQ(posicoes, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(recebidos.size(), 2);
    EXPECT_EQ(resumo.Arquivos, 4);
    EXPECT_EQ(resumo.Lidos, 2);
    ASSERT_EQ(resumo.NaoLidos.size(), 2);
    EXPECT_TRUE(resumo.NaoLidos[0].Arquivo.endsWith(QStringLiteral("b.xml")));
    EXPECT_FALSE(resumo.NaoLidos[0].Mensagem.isEmpty());
    // Texto holds the read count, inserted, duplicated and unread count, then one "name: message"
    // line for each unread file, all joined by CRLF.
    const QString texto = resumo.Texto();
    EXPECT_TRUE(
        texto.startsWith(QStringLiteral("XML(s) Lido(s): 2\r\nRegistro(s) inserido(s): %1\r\n"
                                        "Registro(s) duplicado(s): 2\r\nXML(s) não lido(s): 2\r\nb.xml: ")
                             .arg(resumo.Inseridos)))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("\r\nc.xml: ")));
}

TEST(ImportacaoXml, ErroDoGravadorEAvisadoEOProximoArquivoSegue) {
    TPastaTeste pasta;
    pasta.Escrever(QStringLiteral("1.xml"), doXml(doNFeSimplesNacional()));
    pasta.Escrever(QStringLiteral("2.xml"), doXml(doNFeIPI()));
    int chamadas = 0;
    QStringList avisos;
    const TResumoImportacao resumo = TImportacaoXml::doImportar(
        {pasta.Arquivo(QStringLiteral("1.xml")), pasta.Arquivo(QStringLiteral("2.xml"))},
        [&](const TNFe&, TResumoImportacao& aResumo) {
            // The first call throws. The import reports it through the fourth callback with the
            // file path and message, then goes on to 2.xml.
            if (++chamadas == 1) {
                throw EKardoException(QStringLiteral("falha de gravação"));
            }
            ++aResumo.Inseridos;
        },
        {},
        [&](const QString& aArquivo, const QString& aMensagem) {
            avisos.append(aArquivo + "|" + aMensagem);
        });
    EXPECT_EQ(chamadas, 2);
    EXPECT_EQ(resumo.Lidos, 2);
    EXPECT_EQ(resumo.Inseridos, 1);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].endsWith(QStringLiteral("1.xml|falha de gravação")));
    ASSERT_EQ(resumo.ErrosGravacao.size(), 1);
    EXPECT_TRUE(resumo.NaoLidos.isEmpty());
    // A recorder error still counts the file as read and is kept in ErrosGravacao, not NaoLidos.
    // Texto then adds no unread section.
    EXPECT_EQ(
        resumo.Texto(),
        QStringLiteral("XML(s) Lido(s): 2\r\nRegistro(s) inserido(s): 1\r\nRegistro(s) duplicado(s): 0"));
}
