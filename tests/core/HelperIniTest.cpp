/*
 * Tests the static read and write helpers of THelperIni against INI files in a per-test
 * TPastaTeste folder. An empty file argument means String_Conexao.ini, and a plain name like
 * "outro.ini" is resolved inside that folder. The tests cover defaults when the file is missing,
 * in-place edits that keep every other line, secret keys stored with a protection prefix and
 * decoded on read, and malformed or unreadable files. Those bad files raise EKardoException on
 * both read and write and are left byte-for-byte unchanged.
 */
#include "core/HelperIni.h"
#include "core/Erro.h"
#include "core/ProtecaoSegredo.h"
#include "support/Apoio.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString kConexao = QStringLiteral("CONEXAO");
const QString kParametros = QStringLiteral("PARAMETROS");

TEST(HelperIni, ArquivoAusenteLePadraoEPrimeiraGravacaoCria) {
    TPastaTeste pasta;
    // Reads from a missing file return the caller's default, and the check below shows a read
    // never creates the file.
    EXPECT_EQ(THelperIni::doLeString(kConexao, "Servidor", "padrao", {}), "padrao");
    EXPECT_EQ(THelperIni::doLeInteger(kConexao, "TIPO_BANCO", 7, {}), 7);
    EXPECT_TRUE(THelperIni::doLeBoolean(kParametros, "EXIBE_DASHBOARD", true, {}));
    EXPECT_FALSE(QFile::exists(pasta.Arquivo("String_Conexao.ini")));

    THelperIni::doGravaString(kConexao, "Servidor", "192.168.0.10", {});
    THelperIni::doGravaBoolean(kParametros, "GRAVAR_LOG_SQL", true, {});
    THelperIni::doGravaInteger(kConexao, "TIPO_BANCO", 4, {});
    // Sections appear in first-write order and keys are appended in write order. A boolean is
    // written as 1, and a blank line separates sections.
    EXPECT_EQ(pasta.Ler("String_Conexao.ini"),
              "[CONEXAO]\nServidor=192.168.0.10\nTIPO_BANCO=4\n\n[PARAMETROS]\nGRAVAR_LOG_SQL=1\n");
    // Key lookup ignores case, so "servidor" finds the "Servidor" written above.
    EXPECT_EQ(THelperIni::doLeString(kConexao, "servidor", {}, {}), "192.168.0.10");
}

TEST(HelperIni, InteirosEBooleanosComoAsRotinasDePerfil) {
    TPastaTeste pasta;
    // The values cover padded decimal, 0x and 0X hex, $ hex, a negative, text, a number followed
    // by text, empty, and a number too large for int.
    pasta.Escrever("String_Conexao.ini", "[PARAMETROS]\n"
                                         "DEC= 42 \nHEX=0x1F\nHEXM=0XfF\nDOLAR=$10\nNEG=-3\nTEXTO=abc\n"
                                         "MISTO=12abc\nVAZIO=\nDOIS=2\nZERO=0\nGRANDE=99999999999\n");
    struct Caso {
        const char* chave;
        int esperado;
    };
    // The hex cases give 0x1F = 31, 0XfF = 255 and $10 = 16. GRANDE does not fit an int, so like
    // TEXTO, MISTO and VAZIO it yields the default -99.
    for (const Caso& c : {Caso{"DEC", 42}, Caso{"HEX", 31}, Caso{"HEXM", 255}, Caso{"DOLAR", 16},
                          Caso{"NEG", -3}, Caso{"TEXTO", -99}, Caso{"MISTO", -99}, Caso{"VAZIO", -99},
                          Caso{"AUSENTE", -99}, Caso{"GRANDE", -99}}) {
        EXPECT_EQ(THelperIni::doLeInteger(kParametros, c.chave, -99, {}), c.esperado) << c.chave;
    }
    // Any non-zero integer is true; a non-integer reads as the default.
    EXPECT_TRUE(THelperIni::doLeBoolean(kParametros, "DOIS", false, {}));
    EXPECT_FALSE(THelperIni::doLeBoolean(kParametros, "ZERO", true, {}));
    // TEXTO is read with both defaults to show the default is returned as given, not coerced to
    // false.
    EXPECT_FALSE(THelperIni::doLeBoolean(kParametros, "TEXTO", false, {}));
    EXPECT_TRUE(THelperIni::doLeBoolean(kParametros, "TEXTO", true, {}));
}

TEST(HelperIni, GravacaoPreservaORestoDoArquivo) {
    TPastaTeste pasta;
    // The input has CRLF line ends, a comment line, a lowercase section name and spaces around
    // '='.
    pasta.Escrever("String_Conexao.ini",
                   "; configurado na instalação\r\n[conexao]\r\nDatabase = C:\\dados\\KARDO.FDB\r\n"
                   "Porta=3050\r\n\r\n[PARAMETROS]\r\nEXIBE_DASHBOARD=0\r\n");
    THelperIni::doGravaString(kConexao, "Porta", "3051", {});
    THelperIni::doGravaString(kConexao, "Servidor", "srv", {});
    THelperIni::doGravaBoolean(kParametros, "MODO_SINCRONO", false, {});
    // The section match ignores case, so CONEXAO keys land in [conexao]. Porta is replaced on its
    // own line, and Servidor is added at the end of that section before the blank line. New lines
    // use CRLF, and the comment and the spaced Database line stay as they were.
    EXPECT_EQ(pasta.Ler("String_Conexao.ini"),
              "; configurado na instalação\r\n[conexao]\r\nDatabase = C:\\dados\\KARDO.FDB\r\nPorta=3051\r\n"
              "Servidor=srv\r\n\r\n[PARAMETROS]\r\nEXIBE_DASHBOARD=0\r\nMODO_SINCRONO=0\r\n");
    EXPECT_FALSE(THelperIni::doLeBoolean(kParametros, "EXIBE_DASHBOARD", true, {}));
    // Spaces around '=' are trimmed when reading.
    EXPECT_EQ(THelperIni::doLeString(kConexao, "Database", {}, {}), "C:\\dados\\KARDO.FDB");
}

TEST(HelperIni, ArquivosNomeadosEVersao) {
    TPastaTeste pasta;
    pasta.Escrever("VersaoServidor.ini", "[Atualizacao]\nVersao=\"3.0.1.5\"\n");
    // doLeStringVersao reads VersaoServidor.ini and drops the surrounding quotes. Plain doLeString
    // with the same section and key looks in the default file and so returns its default "x".
    EXPECT_EQ(THelperIni::doLeStringVersao("Atualizacao", "Versao", {}, {}), "3.0.1.5");
    EXPECT_EQ(THelperIni::doLeString("Atualizacao", "Versao", "x", {}), "x");
    THelperIni::doGravaString("A", "B", "c", "outro.ini");
    // The write used the bare name "outro.ini", and this read with the folder's full path finds
    // it.
    EXPECT_EQ(THelperIni::doLeString("A", "B", {}, pasta.Arquivo("outro.ini")), "c");
}

TEST(HelperIni, SegredosGravadosProtegidosETextoAntigoAindaLido) {
    TPastaTeste pasta;
    // Password and SMTP_KEY are written protected: the plain text is absent from the file, and the
    // Password line starts with "KARDO-AES1:". Reads return the original text.
    THelperIni::doGravaString(kConexao, "Password", "masterkey", {});
    THelperIni::doGravaString(kParametros, "SMTP_KEY", "chave-relay", {});
    const QByteArray conteudo = pasta.Ler("String_Conexao.ini");
    EXPECT_FALSE(conteudo.contains("masterkey"));
    EXPECT_FALSE(conteudo.contains("chave-relay"));
    EXPECT_TRUE(conteudo.contains("Password=KARDO-AES1:"));
    EXPECT_EQ(THelperIni::doLeString(kConexao, "Password", {}, {}), "masterkey");
    EXPECT_EQ(THelperIni::doLeString(kParametros, "SMTP_KEY", {}, {}), "chave-relay");

    // Written by an earlier version in plain text.
    pasta.Escrever("String_Conexao.ini", "[CONEXAO]\nPassword=senha antiga\n");
    // A value without the prefix is returned as stored.
    EXPECT_EQ(THelperIni::doLeString(kConexao, "Password", {}, {}), "senha antiga");

    // An empty password stays an empty value.
    THelperIni::doGravaString(kConexao, "Password", "", {});
    EXPECT_EQ(pasta.Ler("String_Conexao.ini"), "[CONEXAO]\nPassword=\n");
}

TEST(HelperIni, SegredoDeOutraMaquinaERecusado) {
    TPastaTeste pasta;
    // The secret is written under a different machine identity, and the identity is cleared before
    // reading. Decoding must then fail with a message naming another computer.
    TProtecaoSegredo::DefinirIdentidadeMaquina("outra-maquina");
    THelperIni::doGravaString(kConexao, "Password", "segredo", {});
    TProtecaoSegredo::DefinirIdentidadeMaquina({});
    try {
        THelperIni::doLeString(kConexao, "Password", {}, {});
        FAIL() << "senha de outra máquina foi lida";
    } catch (const EKardoException& e) {
        EXPECT_TRUE(e.Mensagem().contains("outro computador")) << e.Mensagem().toStdString();
    }
    // A prefixed value whose payload cannot be decoded also throws, rather than being returned as
    // text.
    pasta.Escrever("String_Conexao.ini", "[CONEXAO]\nPassword=KARDO-AES1:%%%\n");
    EXPECT_THROW(THelperIni::doLeString(kConexao, "Password", {}, {}), EKardoException);
}

TEST(HelperIni, ArquivoInvalidoOuIlegivelDaErroClaroSemAlterarNada) {
    TPastaTeste pasta;
    struct Caso {
        QByteArray conteudo;
        const char* trecho;
    };
    for (const Caso& c :
         {Caso{"[CONEXAO]\nisto nao e ini\n", "linha 2"}, Caso{"Servidor=x\n", "linha 1"},
          Caso{"[CONEXAO\nServidor=x\n", "linha 1"}, Caso{QByteArray("[A]\nB=\0\n", 8), "texto"}}) {
        pasta.Escrever("String_Conexao.ini", c.conteudo);
        try {
            THelperIni::doLeString(kConexao, "Servidor", {}, {});
            ADD_FAILURE() << "aceitou " << c.conteudo.toStdString();
        } catch (const EKardoException& e) {
            EXPECT_TRUE(e.Mensagem().contains("Arquivo de configuração inválido"))
                << e.Mensagem().toStdString();
            EXPECT_TRUE(e.Mensagem().contains(c.trecho)) << e.Mensagem().toStdString();
        }
        // A write must also refuse the bad file, and the comparison below shows it kept every
        // byte.
        EXPECT_THROW(THelperIni::doGravaString(kConexao, "Servidor", "y", {}), EKardoException);
        EXPECT_EQ(pasta.Ler("String_Conexao.ini"), c.conteudo);
    }

    // Unreadable: a folder where the file should be (root reads files without permission bits).
    QFile::remove(pasta.Arquivo("String_Conexao.ini"));
    QDir(pasta.Caminho()).mkdir("String_Conexao.ini");
    try {
        THelperIni::doLeString(kConexao, "Servidor", {}, {});
        FAIL();
    } catch (const EKardoException& e) {
        // The message says the path is a folder, and the write after it is refused too.
        EXPECT_TRUE(e.Mensagem().contains("é uma pasta")) << e.Mensagem().toStdString();
    }
    EXPECT_THROW(THelperIni::doGravaString(kConexao, "Servidor", "y", {}), EKardoException);
}

TEST(HelperIni, ValorComQuebraDeLinhaERecusado) {
    TPastaTeste pasta;
    // A newline in the value would add a second key "B", so the write is refused before any file
    // is created.
    EXPECT_THROW(THelperIni::doGravaString(kConexao, "Servidor", "a\nB=c", {}), EKardoException);
    EXPECT_FALSE(QFile::exists(pasta.Arquivo("String_Conexao.ini")));
}

} // namespace
