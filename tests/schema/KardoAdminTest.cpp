/*
 * Runs the kardo-admin command-line tool as a separate process and checks its exit codes, its
 * messages and the files it leaves behind. The helpers start the tool in one of three ways: plain
 * with QProcess, with text piped on standard input, or on a pseudo-terminal that answers prompts
 * as they appear. Each test works inside its own TPastaTeste folder. Several tests copy the
 * executable into subfolders, because the tool keeps the installation key beside itself. Some
 * tests first call TProtecaoSegredo::DefinirIdentidadeMaquina in the test process, so that a file
 * protected for another machine can be written.
 */
#include "core/ChaveInstalacao.h"
#include "core/HelperIni.h"
#include "core/ProtecaoSegredo.h"
#include "data/ConexaoFactory.h"
#include "data/ConexaoInterfaces.h"
#include "schema/Catalogo.h"
#include "schema/Esquema.h"
#include "support/Apoio.h"
#include "support/BancosTeste.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

// Result of one run of the tool. Codigo stays -1 when the process did not exit normally. Erro is
// left empty by executarNoTerminal, because the terminal merges both streams into Saida.
struct TExecucao {
    int Codigo = -1;
    QString Saida;
    QString Erro;
};

// Waits up to 120 s for the tool to finish. A timeout is recorded as a non-fatal failure, and the
// output gathered so far is still returned. The default folder is read when the call is made, so
// it is the test process's current directory at that moment.
TExecucao executar(const QStringList& aArgs, const QString& aPasta = QDir::currentPath(),
                   const QString& aPrograma = QStringLiteral(KARDO_ADMIN)) {
    QProcess p;
    p.setWorkingDirectory(aPasta);
    p.start(aPrograma, aArgs);
    EXPECT_TRUE(p.waitForFinished(120000)) << aArgs.join(' ').toStdString();
    // A crash is reported as -1 rather than as the exit code, so tests that expect 0, 1 or 2 also
    // fail when the tool crashes.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// The "<ausente>" default lets a missing key be told apart from a key stored with an empty value,
// as the empty Servidor check relies on.
QString ler(const QString& aArquivo, const char* aSecao, const char* aChave) {
    return THelperIni::doLeString(QString::fromLatin1(aSecao), QString::fromLatin1(aChave),
                                  QStringLiteral("<ausente>"), aArquivo);
}

// A copy of the tool in aPasta/aSubpasta: the installation key goes beside the
// executable, so each "workstation" of a test runs its own copy.
QString copiarAdmin(const TPastaTeste& aPasta, const QString& aSubpasta) {
    // The copy is made with EXPECT, not ASSERT, because this helper returns a value. A failed copy
    // still returns the path, and the later run of the tool then fails.
    const QString copia = aPasta.Arquivo(aSubpasta + QStringLiteral("/kardo-admin"));
    QDir().mkpath(aPasta.Arquivo(aSubpasta));
    EXPECT_TRUE(QFile::copy(QStringLiteral(KARDO_ADMIN), copia));
    return copia;
}

// Runs the tool with aEntrada on its standard input (not a terminal).
TExecucao executarComEntrada(const QString& aPrograma, const QStringList& aArgs, const QByteArray& aEntrada) {
    // No working directory is set, so relative file arguments resolve against the test process's
    // current directory.
    QProcess p;
    p.start(aPrograma, aArgs);
    p.write(aEntrada);
    // Closing the write channel gives the tool end-of-file after aEntrada, so a tool that reads
    // more than one line does not wait forever.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000)) << aArgs.join(' ').toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Runs the tool on a terminal of its own (a pseudo-terminal), answering each
// question as it shows with the next of aRespostas. Saida has everything the
// terminal showed (the tool's standard output and error, and any echo).
TExecucao executarNoTerminal(const QString& aPrograma, const QStringList& aArgs,
                             const QStringList& aRespostas) {
    TExecucao r;
    int mestre = -1;
    // forkpty returns 0 in the child, the child's pid in the parent, or -1 on failure. The child's
    // standard streams are attached to the terminal whose master end is returned in mestre.
    const pid_t filho = forkpty(&mestre, nullptr, nullptr, nullptr);
    if (filho == 0) {
        // argv[0] is the program path itself, since execv does not search PATH. The QByteArrays in
        // partes must outlive argv, because argv only points into their buffers.
        std::vector<QByteArray> partes{QFile::encodeName(aPrograma)};
        for (const QString& arg : aArgs) {
            partes.push_back(arg.toUtf8());
        }
        std::vector<char*> argv;
        for (QByteArray& parte : partes) {
            argv.push_back(parte.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the child's copy of the test process's
        // cleanup, and 127 then shows as the run's exit code.
        _exit(127);
    }
    EXPECT_GT(filho, 0);
    QByteArray tela;
    qsizetype respondidas = 0;
    QElapsedTimer relogio;
    relogio.start();
    // Reads the terminal in 100 ms polls for at most 120 s. A poll with no data still reaches the
    // answer check, so a prompt already on screen is answered even while the tool is silent.
    while (relogio.elapsed() < 120000) {
        pollfd pfd{mestre, POLLIN, 0};
        if (poll(&pfd, 1, 100) > 0) {
            char buffer[512];
            const ssize_t lidos = read(mestre, buffer, sizeof(buffer));
            // When the child exits, reading the master end returns 0 or an error, and the loop
            // stops.
            if (lidos <= 0) {
                break; // the tool ended
            }
            tela.append(buffer, lidos);
        }
        // A question ends with ": " and waits.
        if (respondidas < aRespostas.size() && tela.count(": ") > respondidas &&
            tela.trimmed().endsWith(':')) {
            const QByteArray resposta = aRespostas.at(respondidas++).toUtf8() + '\n';
            EXPECT_EQ(write(mestre, resposta.constData(), static_cast<size_t>(resposta.size())),
                      resposta.size());
        }
    }
    // The master end is closed before waitpid, so a tool still blocked on the terminal is not left
    // waiting for input while the parent waits for it.
    close(mestre);
    int estado = 0;
    waitpid(filho, &estado, 0);
    // When the loop ends on the time limit, the parent still blocks in waitpid until the child
    // ends.
    r.Codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    r.Saida = QString::fromUtf8(tela);
    return r;
}

TEST(KardoAdmin, CriarIniParaOFirebirdEmbarcado) {
    TPastaTeste pasta;
    const QString destino = pasta.Arquivo("instalacao");
    // --pasta names the folder that gets String_Conexao.ini. The Database path it writes is built
    // from that same folder.
    const TExecucao r = executar({"criar-ini", "--pasta", destino});
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    const QString ini = destino + "/String_Conexao.ini";
    EXPECT_TRUE(r.Saida.contains("Arquivo de configuração criado: " + ini)) << r.Saida.toStdString();
    EXPECT_EQ(ler(ini, "CONEXAO", "TIPO_BANCO"), "0");
    EXPECT_EQ(ler(ini, "CONEXAO", "TIPO_ENGINE"), "0");
    EXPECT_EQ(ler(ini, "CONEXAO", "Servidor"), "");
    EXPECT_EQ(ler(ini, "CONEXAO", "Database"), destino + "/dados/KARDO.FDB");
    EXPECT_EQ(ler(ini, "PARAMETROS", "MODO_SINCRONO"), "1");

    // The bytes are saved before the second run so the test can prove that a refused run left the
    // file untouched, not merely that it still exists.
    const QByteArray antes = pasta.Ler("instalacao/String_Conexao.ini");
    const TExecucao outra = executar({"criar-ini", "--pasta", destino});
    EXPECT_EQ(outra.Codigo, 1);
    EXPECT_TRUE(outra.Erro.contains("já existe")) << outra.Erro.toStdString();
    EXPECT_EQ(pasta.Ler("instalacao/String_Conexao.ini"), antes);

    // Without --pasta, the file goes beside the executable.
    const QString copia = pasta.Arquivo("bin/kardo-admin");
    QDir().mkpath(pasta.Arquivo("bin"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KARDO_ADMIN), copia));
    // The working directory is the test folder, yet the file is expected under bin. The location
    // follows the executable's folder, not the current directory.
    EXPECT_EQ(executar({"criar-ini"}, pasta.Caminho(), copia).Codigo, 0);
    EXPECT_EQ(ler(pasta.Arquivo("bin/String_Conexao.ini"), "CONEXAO", "Database"),
              pasta.Arquivo("bin/dados/KARDO.FDB"));
}

// The first start of an installation: settings file, then the database and
// the installation key beside the tool.
TEST(KardoAdmin, CriarBancoFirebirdEmbarcadoERecusarOExistente) {
    TPastaTeste pasta;
    const QString admin = copiarAdmin(pasta, QStringLiteral("bin"));
    // The settings file is written by the shared executable into the test folder. The copy in bin
    // then finds it through its working directory, because no --ini is given.
    ASSERT_EQ(executar({"criar-ini", "--pasta", pasta.Caminho()}).Codigo, 0);
    const TExecucao r = executar({"criar-banco"}, pasta.Caminho(), admin);
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    EXPECT_TRUE(
        r.Saida.startsWith("Banco de dados criado: Firebird (" + pasta.Arquivo("dados/KARDO.FDB") + ")"))
        << r.Saida.toStdString();
    // These counts are the tool's fixed output for a freshly created schema. Any change to the
    // seeded tables or rows must update them.
    EXPECT_TRUE(r.Saida.contains("22 tabelas e 6366 registros iniciais")) << r.Saida.toStdString();
    EXPECT_TRUE(QFileInfo::exists(pasta.Arquivo("dados/KARDO.FDB")));
    const QString implantacao = pasta.Arquivo("bin/Implantacao.ini");
    const TChaveInstalacaoPtr chave = TChaveInstalacao::doLer(implantacao);
    ASSERT_NE(chave, nullptr);
    EXPECT_TRUE(r.Saida.contains("Chave de instalação criada em " + implantacao + " (impressão " +
                                 chave->Impressao() + ")"))
        << r.Saida.toStdString();
    // The success message must also tell the user the export command, so the key can be taken to
    // other workstations.
    EXPECT_TRUE(r.Saida.contains("kardo-admin chave-instalacao exportar ARQUIVO")) << r.Saida.toStdString();

    // This second run names the settings file with --ini, so the refusal comes from the existing
    // database, not from a lookup failure.
    const TExecucao outra =
        executar({"criar-banco", "--ini", pasta.Arquivo("String_Conexao.ini")}, pasta.Caminho(), admin);
    EXPECT_EQ(outra.Codigo, 1);
    EXPECT_TRUE(outra.Erro.startsWith("Erro: O banco de dados Firebird")) << outra.Erro.toStdString();
    EXPECT_TRUE(outra.Erro.contains("nada foi alterado")) << outra.Erro.toStdString();
    // The refused run must not regenerate the key either. The key read now must equal the one
    // created by the first run.
    EXPECT_TRUE(TChaveInstalacao::doLer(implantacao)->IsMesmaChave(*chave));
}

TEST(KardoAdmin, CriarBancoSQLiteComArquivoIndicado) {
    TPastaTeste pasta;
    const QString admin = copiarAdmin(pasta, QStringLiteral("bin"));
    const QString ini = pasta.Arquivo("outro.ini");
    // The settings file is written directly, not through criar-ini, and its name is not the
    // default. The tool can only find it through --ini.
    THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", TipoBanco::SQLite, ini);
    THelperIni::doGravaString("CONEXAO", "Database", pasta.Arquivo("base/kardo.sqlite"), ini);
    // The workstation has its key already: a second database of the installation keeps it.
    const TChaveInstalacaoPtr chave = TChaveInstalacao::doGerar();
    chave->doGravar(pasta.Arquivo("bin/Implantacao.ini"));
    const TExecucao r = executar({"criar-banco", "--ini", "outro.ini"}, pasta.Caminho(), admin);
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    EXPECT_TRUE(QFileInfo::exists(pasta.Arquivo("base/kardo.sqlite")));
    EXPECT_TRUE(
        r.Saida.contains("Chave de instalação desta estação mantida (impressão " + chave->Impressao()))
        << r.Saida.toStdString();
    EXPECT_TRUE(TChaveInstalacao::doLer(pasta.Arquivo("bin/Implantacao.ini"))->IsMesmaChave(*chave));
    // Running again on the same settings file fails with 1, because the SQLite file now exists.
    EXPECT_EQ(executar({"criar-banco", "--ini", "outro.ini"}, pasta.Caminho(), admin).Codigo, 1);

    // A key entry protected on another computer stops it before anything is made.
    TProtecaoSegredo::DefinirIdentidadeMaquina("outro-computador");
    // The same key is written again while the test process claims another machine identity.
    // Resetting the identity afterwards leaves the file readable only by that other identity, and
    // the separate tool process cannot read it.
    chave->doGravar(pasta.Arquivo("bin/Implantacao.ini"));
    TProtecaoSegredo::DefinirIdentidadeMaquina({});
    // The database is moved to a new path, so the refusal can only come from the key entry. The
    // later check that nova.sqlite is absent shows that the key is checked before the database is
    // made.
    THelperIni::doGravaString("CONEXAO", "Database", pasta.Arquivo("base/nova.sqlite"), ini);
    const TExecucao copiada = executar({"criar-banco", "--ini", "outro.ini"}, pasta.Caminho(), admin);
    EXPECT_EQ(copiada.Codigo, 1);
    EXPECT_TRUE(copiada.Erro.contains("protegida em outro computador")) << copiada.Erro.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pasta.Arquivo("base/nova.sqlite")));

    // No admin copy is given here, so the shared executable runs in the current directory.
    const TExecucao semIni = executar({"criar-banco", "--ini", "nao-existe.ini"});
    EXPECT_EQ(semIni.Codigo, 1);
    EXPECT_TRUE(semIni.Erro.contains("não encontrado")) << semIni.Erro.toStdString();
}

// The key carried from the first workstation to another: exported with a
// password (from a file, from the standard input, or typed on the terminal
// without echo) and imported there.
TEST(KardoAdmin, ChaveDeInstalacaoCriadaExportadaEImportada) {
    TPastaTeste pasta;
    const QString estacaoA = copiarAdmin(pasta, QStringLiteral("a"));
    const QString estacaoB = copiarAdmin(pasta, QStringLiteral("b"));
    const QString senha = QStringLiteral("senha do pendrive");
    pasta.Escrever("senha.txt", senha.toUtf8() + "\n");

    // B has no key yet: exporting from there says how to get one.
    const TExecucao semChave =
        executar({"chave-instalacao", "exportar", "x.kardo", "--senha-arquivo", "senha.txt"}, pasta.Caminho(),
                 estacaoB);
    EXPECT_EQ(semChave.Codigo, 1);
    // The whole of standard error is compared, so the message from MensagemAusente must be the
    // only text written, followed by one newline.
    EXPECT_EQ(semChave.Erro, "Erro: " + TChaveInstalacao::MensagemAusente() + "\n");
    EXPECT_FALSE(QFileInfo::exists(pasta.Arquivo("x.kardo")));

    const TExecucao criada = executar({"chave-instalacao", "criar"}, pasta.Caminho(), estacaoA);
    ASSERT_EQ(criada.Codigo, 0) << criada.Erro.toStdString();
    const TChaveInstalacaoPtr chave = TChaveInstalacao::doLer(pasta.Arquivo("a/Implantacao.ini"));
    ASSERT_NE(chave, nullptr);
    // Only the fingerprint is compared with the output, so the key itself can be checked without
    // printing it.
    EXPECT_TRUE(criada.Saida.contains(chave->Impressao())) << criada.Saida.toStdString();
    const TExecucao outraVez = executar({"chave-instalacao", "criar"}, pasta.Caminho(), estacaoA);
    EXPECT_EQ(outraVez.Codigo, 1);
    EXPECT_TRUE(outraVez.Erro.contains("já tem uma chave de instalação")) << outraVez.Erro.toStdString();
    EXPECT_TRUE(TChaveInstalacao::doLer(pasta.Arquivo("a/Implantacao.ini"))->IsMesmaChave(*chave));

    const TExecucao exportada =
        executar({"chave-instalacao", "exportar", "chave.kardo", "--senha-arquivo", "senha.txt"},
                 pasta.Caminho(), estacaoA);
    ASSERT_EQ(exportada.Codigo, 0) << exportada.Erro.toStdString();
    EXPECT_TRUE(exportada.Saida.contains("exportada para chave.kardo (impressão " + chave->Impressao()))
        << exportada.Saida.toStdString();
    // The exported file is opened here, in the test process, with the same password. This proves
    // the file holds A's key and that the password read from the file lost its trailing newline.
    EXPECT_TRUE(TChaveInstalacao::doImportar(pasta.Arquivo("chave.kardo"), senha)->IsMesmaChave(*chave));
    EXPECT_EQ(executar({"chave-instalacao", "exportar", "chave.kardo", "--senha-arquivo", "senha.txt"},
                       pasta.Caminho(), estacaoA)
                  .Codigo,
              1); // never over an existing file

    // Importing on B: a wrong password changes nothing; the right one, from the standard input, brings it.
    const TExecucao errada =
        executarComEntrada(estacaoB, {"chave-instalacao", "importar", "chave.kardo"}, "outra senha\n");
    EXPECT_EQ(errada.Codigo, 1);
    EXPECT_TRUE(errada.Erro.contains("Senha incorreta")) << errada.Erro.toStdString();
    // A wrong password must fail before anything is written, so B still has no key file at all.
    EXPECT_FALSE(QFileInfo::exists(pasta.Arquivo("b/Implantacao.ini")));
    const TExecucao importada =
        executarComEntrada(estacaoB, {"chave-instalacao", "importar", "chave.kardo"}, senha.toUtf8() + "\n");
    ASSERT_EQ(importada.Codigo, 0) << importada.Erro.toStdString();
    EXPECT_TRUE(TChaveInstalacao::doLer(pasta.Arquivo("b/Implantacao.ini"))->IsMesmaChave(*chave));
    // The password given on standard input must not appear in either output stream.
    EXPECT_FALSE(importada.Saida.contains(senha) || importada.Erro.contains(senha));
    const TExecucao repetida =
        executar({"chave-instalacao", "importar", "chave.kardo", "--senha-arquivo", "senha.txt"},
                 pasta.Caminho(), estacaoB);
    // Importing the key B already has is not an error. It returns 0 and says so.
    EXPECT_EQ(repetida.Codigo, 0);
    EXPECT_TRUE(repetida.Saida.contains("já tem esta chave")) << repetida.Saida.toStdString();

    // Another key over B's: refused unless --substituir.
    TChaveInstalacao::doGerar()->doExportar(pasta.Arquivo("outra.kardo"), senha);
    const TExecucao outra =
        executar({"chave-instalacao", "importar", "outra.kardo", "--senha-arquivo", "senha.txt"},
                 pasta.Caminho(), estacaoB);
    EXPECT_EQ(outra.Codigo, 1);
    EXPECT_TRUE(outra.Erro.contains("--substituir")) << outra.Erro.toStdString();
    EXPECT_TRUE(TChaveInstalacao::doLer(pasta.Arquivo("b/Implantacao.ini"))->IsMesmaChave(*chave));
    EXPECT_EQ(executar({"chave-instalacao", "importar", "outra.kardo", "--senha-arquivo", "senha.txt",
                        "--substituir"},
                       pasta.Caminho(), estacaoB)
                  .Codigo,
              0);
    // With --substituir the import goes through. B's key is now the new one and no longer A's.
    EXPECT_FALSE(TChaveInstalacao::doLer(pasta.Arquivo("b/Implantacao.ini"))->IsMesmaChave(*chave));

    // A third workstation whose Implantacao.ini was copied from A: the import replaces the useless entry.
    const QString estacaoC = copiarAdmin(pasta, QStringLiteral("c"));
    TProtecaoSegredo::DefinirIdentidadeMaquina("estacao-a");
    chave->doGravar(pasta.Arquivo("c/Implantacao.ini"));
    TProtecaoSegredo::DefinirIdentidadeMaquina({});

    // On the terminal: typed twice for the export, never shown.
    const TExecucao naoConfere =
        executarNoTerminal(estacaoA, {"chave-instalacao", "exportar", "terminal.kardo"},
                           {senha, QStringLiteral("senha do pendrivE")});
    EXPECT_EQ(naoConfere.Codigo, 1);
    EXPECT_TRUE(naoConfere.Saida.contains("não conferem")) << naoConfere.Saida.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pasta.Arquivo("terminal.kardo")));
    const TExecucao terminal =
        executarNoTerminal(estacaoA, {"chave-instalacao", "exportar", "terminal.kardo"}, {senha, senha});
    EXPECT_EQ(terminal.Codigo, 0) << terminal.Saida.toStdString();
    EXPECT_TRUE(terminal.Saida.contains("Senha para proteger o arquivo: ")) << terminal.Saida.toStdString();
    EXPECT_TRUE(terminal.Saida.contains("Repita a senha: ")) << terminal.Saida.toStdString();
    // A terminal normally echoes typed input. The typed password missing from the screen shows
    // that the tool turned echo off while reading it.
    EXPECT_FALSE(terminal.Saida.contains("pendrive")) << terminal.Saida.toStdString();
    const TExecucao importadaC =
        executarNoTerminal(estacaoC, {"chave-instalacao", "importar", "terminal.kardo"}, {senha});
    EXPECT_EQ(importadaC.Codigo, 0) << importadaC.Saida.toStdString();
    EXPECT_FALSE(importadaC.Saida.contains("pendrive")) << importadaC.Saida.toStdString();
    EXPECT_TRUE(TChaveInstalacao::doLer(pasta.Arquivo("c/Implantacao.ini"))->IsMesmaChave(*chave));
}

// The connection password of a settings file, protected for this computer,
// then the connection tested with it.
TEST(KardoAdmin, SenhaBancoGravadaProtegidaETestada) {
    TPastaTeste pasta;
    TBancoDescartavel banco(kPostgreSQL, pasta);
    // Without a reachable PostgreSQL server the test reports that and returns, and nothing is
    // checked.
    if (!banco.Disponivel()) {
        doServidorAusente(kPostgreSQL);
        return;
    }
    const QString ini = banco.ArquivoIni();
    // The password the disposable database gave the settings file is read here, in the test
    // process, to be typed later as the right answer.
    const QString senha = THelperIni::doLeString("CONEXAO", "Password", {}, ini);
    // The file came from another computer: its password does not open here.
    TProtecaoSegredo::DefinirIdentidadeMaquina("outro-computador");
    // The password is written again while the test process claims another identity. The tool
    // therefore sees a password protected for a different computer.
    THelperIni::doGravaString("CONEXAO", "Password", senha, ini);
    TProtecaoSegredo::DefinirIdentidadeMaquina({});

    const TExecucao errada =
        executarComEntrada(QStringLiteral(KARDO_ADMIN), {"senha-banco", "--ini", ini}, "senha errada\n");
    EXPECT_EQ(errada.Codigo, 1);
    EXPECT_TRUE(
        errada.Erro.startsWith("Erro: A senha foi gravada, mas a conexão com o banco de dados falhou"))
        << errada.Erro.toStdString();
    EXPECT_FALSE(errada.Erro.contains("senha errada")) << errada.Erro.toStdString();
    // The wrong password was still saved, as the error says, and reads back as typed.
    EXPECT_EQ(THelperIni::doLeString("CONEXAO", "Password", {}, ini), "senha errada");

    const TExecucao naoConfere = executarNoTerminal(
        QStringLiteral(KARDO_ADMIN), {"senha-banco", "--ini", ini}, {senha, senha + QStringLiteral("x")});
    EXPECT_EQ(naoConfere.Codigo, 1);
    EXPECT_TRUE(naoConfere.Saida.contains("não conferem")) << naoConfere.Saida.toStdString();
    // Two answers that do not match leave the stored password as it was after the previous run.
    EXPECT_EQ(THelperIni::doLeString("CONEXAO", "Password", {}, ini), "senha errada");

    const TExecucao certa =
        executarNoTerminal(QStringLiteral(KARDO_ADMIN), {"senha-banco", "--ini", ini}, {senha, senha});
    EXPECT_EQ(certa.Codigo, 0) << certa.Saida.toStdString();
    EXPECT_TRUE(certa.Saida.contains("Senha do banco de dados: ")) << certa.Saida.toStdString();
    EXPECT_TRUE(certa.Saida.contains("protegida para este computador")) << certa.Saida.toStdString();
    EXPECT_TRUE(certa.Saida.contains("Conexão com o banco de dados testada com sucesso"))
        << certa.Saida.toStdString();
    EXPECT_FALSE(certa.Saida.contains(senha)) << certa.Saida.toStdString();
    // The raw stored value carries the protection prefix, while doLeString on the next line gives
    // back the plain password. So the file never holds it in the clear.
    EXPECT_TRUE(THelperIni::doLeStringGravada("CONEXAO", "Password", {}, ini)
                    .startsWith(TProtecaoSegredo::Prefixo()));
    EXPECT_EQ(THelperIni::doLeString("CONEXAO", "Password", {}, ini), senha);

    const TExecucao semIni = executar({"senha-banco", "--ini", "nao-existe.ini"});
    EXPECT_EQ(semIni.Codigo, 1);
    EXPECT_TRUE(semIni.Erro.contains("não encontrado")) << semIni.Erro.toStdString();
}

// The tool makes the tables with the program's own creation code: the
// foreign keys come with them.
TEST(KardoAdmin, CriarBancoComAsChavesEstrangeiras) {
    TPastaTeste pasta;
    ASSERT_EQ(executar({"criar-ini", "--pasta", pasta.Caminho()}).Codigo, 0);
    const TExecucao r = executar({"criar-banco"}, pasta.Caminho(), copiarAdmin(pasta, QStringLiteral("bin")));
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString();
    // The connection opens the Firebird database just made through the generated settings file, to
    // read its catalog.
    const iConexaoPtr c = TFactoryConexao::New(pasta.Arquivo("String_Conexao.ini"));
    int chaves = 0;
    for (const auto& t : TEsquema::Tabelas()) {
        QStringList esperadas;
        for (const auto& k : t.ChavesEstrangeiras) {
            esperadas << QString(k.Nome);
        }
        // Sorting both lists makes the comparison ignore the order in which the catalog returns
        // constraint names.
        QStringList existentes = TCatalogo::doChavesEstrangeirasDaTabela(c, TipoBanco::Firebird, t.Nome);
        esperadas.sort();
        existentes.sort();
        EXPECT_EQ(existentes, esperadas) << t.Nome.data();
        chaves += static_cast<int>(existentes.size());
    }
    c->Desconectar();
    // The total across all tables is checked as well, so a schema that declares fewer keys still
    // fails even when each table matches its own list.
    EXPECT_EQ(chaves, 10);
}

TEST(KardoAdmin, ArgumentosInvalidos) {
    TPastaTeste pasta;
    // Each list is a bad call: no command, an unknown command or subcommand, an option with no
    // value, a repeated option, an extra argument, or an option that the subcommand does not
    // accept. Every one must give exit code 2 and the usage text.
    for (const QStringList& args :
         {QStringList{}, QStringList{"apagar-tudo"}, QStringList{"criar-ini", "--pasta"},
          QStringList{"criar-ini", "--ini", "x"}, QStringList{"criar-banco", "extra"},
          QStringList{"criar-banco", "--ini", "a", "--ini", "b"}, QStringList{"chave-instalacao"},
          QStringList{"chave-instalacao", "apagar"}, QStringList{"chave-instalacao", "criar", "x"},
          QStringList{"chave-instalacao", "exportar"}, QStringList{"chave-instalacao", "importar", "a", "b"},
          QStringList{"chave-instalacao", "exportar", "a", "--substituir"},
          QStringList{"senha-banco", "--senha-arquivo"}, QStringList{"senha-banco", "x"}}) {
        const TExecucao r = executar(args);
        EXPECT_EQ(r.Codigo, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.Erro.startsWith("Erro: ")) << r.Erro.toStdString();
        EXPECT_TRUE(r.Erro.contains("uso: kardo-admin")) << r.Erro.toStdString();
    }
    const TExecucao ajuda = executar({"--ajuda"});
    EXPECT_EQ(ajuda.Codigo, 0);
    // The help must list at least these commands, including a subcommand written with its parent.
    for (const char* comando : {"criar-banco", "chave-instalacao importar", "senha-banco"}) {
        EXPECT_TRUE(ajuda.Saida.contains(comando)) << ajuda.Saida.toStdString();
    }
    // None of the refused calls, nor the help, may create anything in the current folder.
    EXPECT_TRUE(QDir(pasta.Caminho()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

} // namespace

namespace {

// One item of a product with ST and IPI for a customer in the same state, on
// a SQLite database made by the tool: every base and value with its line.
TEST(KardoAdmin, ItemCalcularMostraCadaValorComAConta) {
    TPastaTeste pasta;
    const QString admin = copiarAdmin(pasta, QStringLiteral("bin"));
    const QString ini = pasta.Arquivo("kardo.ini");
    const QString arquivo = pasta.Arquivo("kardo.sqlite");
    // A SQLite database is used, so the test can seed rows through Qt's SQL driver without a
    // server.
    THelperIni::doGravaInteger("CONEXAO", "TIPO_BANCO", TipoBanco::SQLite, ini);
    THelperIni::doGravaString("CONEXAO", "Database", arquivo, ini);
    ASSERT_EQ(executar({"criar-banco", "--ini", "kardo.ini"}, pasta.Caminho(), admin).Codigo, 0);
    {
        // A named connection keeps this setup away from the default connection. The inner scope
        // destroys db and q before removeDatabase, which Qt requires.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("item-calcular"));
        db.setDatabaseName(arquivo);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The company row gets no explicit id. The ID_EMPRESA 1 of the other rows and the
        // --emissor 1 argument expect it to receive 1. The product carries ICMS 12, ST base 100,
        // ST rate 18, MVA 40 and IPI 10, and the client is in SP, the same state as the issuer.
        for (const char* sql :
             {"INSERT INTO TB_EMPRESA (RAZAO_SOCIAL, UF, CRT, ALIQUOTA_SN) VALUES ('EMISSOR', 'SP', 3, 0)",
              "INSERT INTO TB_PESSOA (ID_PESSOA, ID_EMPRESA, NOME, UF, CONSUMIDOR_FINAL) "
              "VALUES (7, 1, 'CLIENTE', 'SP', '0')",
              "INSERT INTO TB_PRODUTO (ID_PRODUTO, ID_EMPRESA, DESCRICAO, UND, NCM, ORIGEM, CST, "
              "ICMS_ALIQUOTA, "
              "ICMSST_BASE, ICMSST_ALIQUOTA, ICMSST_MVA, ID_CSTPIS, PIS_ALIQUOTA, ID_CSTCOFINS, "
              "COFINS_ALIQUOTA, "
              "ID_CSTIPI, IPI_ALIQUOTA, VENDA_CFOP_DENTRO, VENDA_CFOP_FORA) VALUES (5, 1, 'PARAFUSO', 'UN', "
              "'73181500', '0', '10', 12, 100, 18, 40, '07', 0, '07', 0, '50', 10, 5405, 6404)"}) {
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << q.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("item-calcular"));

    const QStringList base{"item",      "calcular", "--ini",     "kardo.ini", "--emissor", "1",
                           "--produto", "5",        "--cliente", "7",         "--valor",   "100"};
    // The first call is the complete one. The later calls each change one argument from this base
    // list.
    const TExecucao r = executar(base + QStringList{"--quantidade", "1"}, pasta.Caminho(), admin);
    ASSERT_EQ(r.Codigo, 0) << r.Erro.toStdString() << r.Saida.toStdString();
    // IPI 100 × 10 % = 10,00; ST (100 + 10 IPI) × 1,40 = 154,00; 27,72 − 12,00 = 15,72.
    EXPECT_TRUE(r.Saida.contains("CFOP 5405")) << r.Saida.toStdString();
    EXPECT_TRUE(r.Saida.contains("IPI_VIMPOSTO: IPI = 100,00 × 10,00 % = 10,00")) << r.Saida.toStdString();
    EXPECT_TRUE(r.Saida.contains("ICMS_VIMPOSTO: ICMS = 100,00 × 12,00 % = 12,00")) << r.Saida.toStdString();
    // 110 from value plus IPI, times 1 + 40/100, gives 154,00. Then 154 × 18 % = 27,72 for ST
    // before the own ICMS is taken off.
    EXPECT_TRUE(r.Saida.contains("→ 154,00")) << r.Saida.toStdString();
    EXPECT_TRUE(r.Saida.contains("= 15,72")) << r.Saida.toStdString();
    EXPECT_TRUE(r.Saida.contains("PIS_VIMPOSTO: PIS = 0,00 — CST PIS 07 não tem PIS por alíquota"))
        << r.Saida.toStdString();

    const TExecucao semQuantidade = executar(base, pasta.Caminho(), admin);
    // A missing or non-numeric --quantidade is an argument error (code 2). Zero passes argument
    // parsing and is refused by the calculation with code 1.
    EXPECT_EQ(semQuantidade.Codigo, 2);
    EXPECT_TRUE(semQuantidade.Erro.contains("informe --quantidade")) << semQuantidade.Erro.toStdString();
    EXPECT_EQ(executar(base + QStringList{"--quantidade", "x"}, pasta.Caminho(), admin).Codigo, 2);
    const TExecucao zero = executar(base + QStringList{"--quantidade", "0"}, pasta.Caminho(), admin);
    EXPECT_EQ(zero.Codigo, 1);
    EXPECT_TRUE(zero.Erro.contains("Preencha o campo QUANTIDADE !")) << zero.Erro.toStdString();
    QStringList outroProduto = base + QStringList{"--quantidade", "1"};
    // Index 7 of the base list is the value after "--produto" (item, calcular, --ini, kardo.ini,
    // --emissor, 1, --produto, 5). Setting it to 99 asks for a product that was never inserted.
    outroProduto[7] = QStringLiteral("99");
    const TExecucao semProduto = executar(outroProduto, pasta.Caminho(), admin);
    EXPECT_EQ(semProduto.Codigo, 1);
    EXPECT_TRUE(semProduto.Erro.contains("PRODUTO não encontrado !")) << semProduto.Erro.toStdString();
}

} // namespace
