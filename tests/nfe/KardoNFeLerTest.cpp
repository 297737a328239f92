/*
 * Runs kardo-nfe ler on NF-e files in a per-test folder and checks that the document is written
 * back byte for byte, either on stdout or to the -o file, with alerts on stderr. The fixture loads
 * the simples-nacional golden document without its XML declaration. semAssinatura and assinado
 * derive unsigned and fixed-signature variants from it, and gravar saves any content as an input
 * file. Rejected documents exit 1 and leave no output; bad arguments exit 2 with a message
 * starting with "Erro: ".
 */
#include "nfe/Modelo/NFe.h"
#include "nfe/Xml/NFeXmlReader.h"
#include "nfe/Xml/NFeXmlWriter.h"
#include "nfe/apoio/ApoioNFe.h"
#include "support/Apoio.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QString kDeclaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

struct TExecucao {
    int Codigo = -1;
    QByteArray Saida;
    QString Erro;
};

TExecucao executar(const QStringList& aArgs) {
    QProcess p;
    // Prepends the ler subcommand. Stdout is kept as raw bytes so the encoding can be compared
    // exactly.
    p.start(doCaminhoKardoNFe(), QStringList{QStringLiteral("ler")} + aArgs);
    EXPECT_TRUE(p.waitForFinished(60000)) << aArgs.join(' ').toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

// Reads a golden file, trims it and strips a leading XML declaration through its closing ?>, so
// tests can add the declaration they expect.
QString golden(const QString& aCaso) {
    QFile f(QDir(doPastaGoldenNFe()).filePath(aCaso + QStringLiteral(".xml")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    QString texto = QString::fromUtf8(f.readAll()).trimmed();
    if (texto.startsWith(QStringLiteral("<?xml"))) {
        texto = texto.mid(texto.indexOf(QStringLiteral("?>")) + 2);
    }
    return texto;
}

// The document without its signature block (the golden files are signed with fixed values).
QString semAssinatura(const QString& aNFe) {
    // Drops everything from the first <Signature up to and including the following </Signature>. A
    // document with no signature is returned unchanged.
    const qsizetype inicio = aNFe.indexOf(QStringLiteral("<Signature"));
    if (inicio < 0) {
        return aNFe;
    }
    const QString fim = QStringLiteral("</Signature>");
    return aNFe.left(inicio) + aNFe.mid(aNFe.indexOf(fim, inicio) + fim.size());
}

// The golden document signed with fixed values, as the writer writes a signed one.
QString assinado(const QString& aNFe) {
    // Round-trips through the reader and writer, with the three signature values fixed, so the
    // expected text is exactly what the writer produces for a signed document.
    TNFe nfe;
    TNFeXmlReader(nfe).LerXml(aNFe);
    nfe.signature.DigestValue = QStringLiteral("3q2+7wAAAAAAAAAAAAAAAAAAAAA=");
    nfe.signature.SignatureValue = QStringLiteral("c2lnbmF0dXJhIGRlIHRlc3Rl");
    nfe.signature.X509Certificate = QStringLiteral("Y2VydGlmaWNhZG8gZGUgdGVzdGU=");
    return TNFeXmlWriter(nfe).GerarXml();
}

class KardoNFeLer : public ::testing::Test {
protected:
    TPastaTeste fPasta;
    // Loaded again for each test, because gtest builds a new fixture per test.
    QString fOriginal = golden(QStringLiteral("simples-nacional"));

    // Writes the content under aNome in the test folder and returns its full path.
    QString gravar(const QString& aNome, const QByteArray& aConteudo) {
        fPasta.Escrever(aNome, aConteudo);
        return fPasta.Arquivo(aNome);
    }
};

} // namespace

TEST_F(KardoNFeLer, RegravaNaSaidaPadraoENoArquivo) {
    const QString entrada = gravar(QStringLiteral("nfe.xml"), (kDeclaracao + fOriginal).toUtf8());
    const TExecucao r = executar({entrada});
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    // The output adds the UTF-8 declaration to the original and changes nothing else.
    EXPECT_EQ(QString::fromUtf8(r.Saida), kDeclaracao + fOriginal);
    EXPECT_TRUE(r.Erro.isEmpty()) << r.Erro.toStdString();

    const QString saida = fPasta.Arquivo(QStringLiteral("saida.xml"));
    const TExecucao arquivo = executar({entrada, QStringLiteral("-o"), saida});
    ASSERT_EQ(arquivo.Codigo, 0) << arquivo.Erro.toStdString();
    // With -o the document goes only to the file, and stdout stays empty.
    EXPECT_TRUE(arquivo.Saida.isEmpty());
    EXPECT_EQ(fPasta.Ler(QStringLiteral("saida.xml")), (kDeclaracao + fOriginal).toUtf8());
}

TEST_F(KardoNFeLer, AssinadaContinuaAssinadaENaoAssinadaContinuaSem) {
    const QString naoAssinado = semAssinatura(fOriginal);
    const TExecucao r0 = executar({gravar(QStringLiteral("nfe.xml"), naoAssinado.toUtf8())});
    ASSERT_EQ(r0.Codigo, 0) << r0.Erro.toStdString();
    // An unsigned input comes back with no signature block.
    EXPECT_EQ(QString::fromUtf8(r0.Saida), kDeclaracao + naoAssinado);

    const QString comAssinatura = assinado(naoAssinado);
    // Confirms the fixed digest reached the writer's output before the program's output is
    // compared against it.
    ASSERT_TRUE(
        comAssinatura.contains(QStringLiteral("<DigestValue>3q2+7wAAAAAAAAAAAAAAAAAAAAA=</DigestValue>")));
    const TExecucao r = executar({gravar(QStringLiteral("assinada.xml"), comAssinatura.toUtf8())});
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.Saida), kDeclaracao + comAssinatura);
}

TEST_F(KardoNFeLer, TextoEmLatin1EAlertasNoErroPadrao) {
    // A declared ISO-8859-1 file keeps its accents; a nature of operation past
    // the 60 characters of the layout is written anyway, with the writer's alert.
    QString texto = fOriginal;
    // 71 characters, past the 60 of the layout.
    const QString natOp =
        QStringLiteral("Devolução de mercadoria recebida em consignação para conserto e revisão");
    texto.replace(QRegularExpression(QStringLiteral("<natOp>[^<]*</natOp>")),
                  QStringLiteral("<natOp>%1</natOp>").arg(natOp));
    const TExecucao r = executar({gravar(
        QStringLiteral("latin1.xml"),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>").toLatin1() + texto.toLatin1())});
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    // The output is UTF-8 with a UTF-8 declaration but carries the same text, long natOp included.
    EXPECT_EQ(QString::fromUtf8(r.Saida), kDeclaracao + texto);
    // The alert goes to stderr while the exit code stays 0.
    EXPECT_TRUE(r.Erro.contains(QStringLiteral("natOp"))) << r.Erro.toStdString();
    EXPECT_TRUE(r.Erro.contains(QStringLiteral("Tamanho maior que o máximo permitido")))
        << r.Erro.toStdString();
}

TEST_F(KardoNFeLer, DocumentoRecusadoSaiComUm) {
    struct TCaso {
        const char* nome;
        QByteArray conteudo;
        QString mensagem;
    };
    // Cases: a CT-e instead of an NF-e, the first 200 characters of the golden document, a DOCTYPE
    // with an external entity in front of it, and bytes that are not valid UTF-8. Each must be
    // refused with its own message.
    const TCaso casos[] = {
        {"outro documento", "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte/></CTe>",
         QStringLiteral("O XML não contém uma NF-e")},
        {"truncado", fOriginal.left(200).toUtf8(), QStringLiteral("Arquivo XML inválido")},
        {"DOCTYPE", "<!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + fOriginal.toUtf8(),
         QStringLiteral("DOCTYPE")},
        {"UTF-8 inválido", "<NFe>\xff\xfe</NFe>", QStringLiteral("Arquivo XML inválido")},
    };
    // The same output path is used for every case, and it must never be created.
    const QString saida = fPasta.Arquivo(QStringLiteral("saida.xml"));
    for (const TCaso& c : casos) {
        const TExecucao r =
            executar({gravar(QStringLiteral("ruim.xml"), c.conteudo), QStringLiteral("-o"), saida});
        EXPECT_EQ(r.Codigo, 1) << c.nome;
        EXPECT_TRUE(r.Erro.contains(c.mensagem)) << c.nome << ": " << r.Erro.toStdString();
        EXPECT_TRUE(r.Saida.isEmpty()) << c.nome;
        EXPECT_FALSE(QFile::exists(saida)) << c.nome;
    }
    // A missing input also exits 1, and its message names the file.
    const TExecucao inexistente = executar({fPasta.Arquivo(QStringLiteral("nao-existe.xml"))});
    EXPECT_EQ(inexistente.Codigo, 1);
    EXPECT_TRUE(inexistente.Erro.contains(QStringLiteral("nao-existe.xml")))
        << inexistente.Erro.toStdString();
}

TEST_F(KardoNFeLer, ArgumentosInvalidosSaemComDois) {
    const QString entrada = gravar(QStringLiteral("nfe.xml"), fOriginal.toUtf8());
    // No input, two inputs, an unknown option, -o without a value, and -o with only spaces.
    const QStringList casos[] = {
        {},
        {entrada, entrada},
        {entrada, QStringLiteral("--formato"), QStringLiteral("json")},
        {entrada, QStringLiteral("-o")},
        {entrada, QStringLiteral("-o"), QStringLiteral("  ")},
    };
    for (const QStringList& args : casos) {
        const TExecucao r = executar(args);
        EXPECT_EQ(r.Codigo, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.Erro.startsWith(QStringLiteral("Erro: "))) << r.Erro.toStdString();
        EXPECT_TRUE(r.Saida.isEmpty());
    }
}
