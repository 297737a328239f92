/*
 * Checks the text logs: TLogTexto is set up by chained calls and appends CRLF-ended lines under
 * the Log folder of the test folder, while THelperLog and THelperSystem wrap it for fixed
 * destinations. Date-time prefixes read the clock that the fixture installs through
 * TContextoAplicacao, so every expected line is exact and a test can move the time with Definir.
 * Writing a file also deletes old files in its folder, and the retention test pins that deletion
 * to day boundaries. The other tests cover value formatting by doTextoValorCampo, masking of
 * password fields, the engine and SQL log names and the errors raised when the file system
 * refuses.
 */
#include "core/Erro.h"
#include "core/HelperLog.h"
#include "core/HelperSystem.h"
#include "core/LogTexto.h"
#include "core/TipoCampo.h"
#include "support/Apoio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Fixed moment for the fake clock; the retention cases count their day offsets back from its date,
// and the expected prefixes are this moment in dd/MM/yyyy - HH:mm:ss form.
const QDateTime kAgora(QDate(2024, 3, 15), QTime(9, 7, 3));

// Runs in a fresh "executable folder" with the clock at kAgora.
class LogTeste : public ::testing::Test {
protected:
    // The clock is installed before any test body runs, so every log written in the fixture sees
    // kAgora; the shared pointer is kept so a test can later change the time of that same clock.
    LogTeste() : fRelogio(std::make_shared<TRelogioFixo>(kAgora)) {
        TContextoAplicacao::DefinirRelogio(fRelogio);
    }

    // Creates a file, along with any missing parent folders such as sub/, and then backdates its
    // modification time for the retention checks.
    static void CriarComData(const QString& aCaminho, const QDateTime& aModificado) {
        QDir().mkpath(QFileInfo(aCaminho).absolutePath());
        QFile f(aCaminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("antigo\r\n");
        // Buffered bytes written after setFileTime would bump the modification time again, so they
        // are flushed first; an ASSERT failure here ends only this helper, not the test.
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(f.setFileTime(aModificado, QFileDevice::FileModificationTime));
    }

    TPastaTeste fPasta;
    std::shared_ptr<TRelogioFixo> fRelogio;
};

TEST_F(LogTeste, PrimeiraGravacaoCriaLogESubpasta) {
    // The Log folder must not exist yet, so the next write proves that it creates both Log and the
    // SQL subfolder.
    ASSERT_FALSE(QFileInfo::exists(fPasta.Arquivo("Log")));
    TLogTexto::New()->Diretorio("SQL")->NomeArquivo("a.txt")->GravarArquivo("linha");
    EXPECT_EQ(fPasta.Ler("Log/SQL/a.txt"), "linha\r\n");

    // A nested relative folder is created level by level; false means no date-time prefix, as the
    // later call with true shows.
    THelperLog::doGravaLog("b.txt", "rotinas-sefaz/sub", "texto", false);
    EXPECT_EQ(fPasta.Ler("Log/rotinas-sefaz/sub/b.txt"), "texto\r\n");

    // Without Diretorio the file goes straight into Log.
    TLogTexto::New()->NomeArquivo("raiz.txt")->GravarArquivo("sem pasta");
    EXPECT_EQ(fPasta.Ler("Log/raiz.txt"), "sem pasta\r\n");
}

TEST_F(LogTeste, LinhasComPrefixoEBlocoSqlByteAByte) {
    // The same object is reused, so every call appends to one file and any setting made on it
    // stays in force.
    auto log = TLogTexto::New()->Diretorio("SQL")->NomeArquivo("s.txt");
    // GravarLogSql writes a line of 30 dashes and then the statement, each followed by an empty
    // line, as the first two expected lines show.
    log->GravarLogSql("SELECT 1 FROM RDB$DATABASE");
    // Once DataHoraLinha(true) is set it also applies to the later GravarLogSql: the prefix goes
    // before the dash line and before the statement, but not before the empty lines, which are
    // only an extra CRLF.
    log->DataHoraLinha(true)->GravarArquivo("com data");
    log->GravarLogSql("UPDATE X");
    EXPECT_EQ(fPasta.Ler("Log/SQL/s.txt"), "------------------------------\r\n\r\n"
                                           "SELECT 1 FROM RDB$DATABASE\r\n\r\n"
                                           "15/03/2024 - 09:07:03 - com data\r\n"
                                           "15/03/2024 - 09:07:03 - ------------------------------\r\n\r\n"
                                           "15/03/2024 - 09:07:03 - UPDATE X\r\n\r\n");

    // Moving the clock shows that the prefix is taken at each write, not when the object was made.
    fRelogio->Definir(QDateTime(QDate(2024, 12, 1), QTime(23, 0, 9)));
    // THelperSystem::doGravaLog always writes into Log itself with a prefix, and a second call
    // appends to the same file.
    THelperSystem::doGravaLog("sistema.txt", "mensagem");
    THelperSystem::doGravaLog("sistema.txt", "acentuação");
    THelperLog::doGravaLog("h.txt", "P", "helper", true);
    // The file is compared as UTF-8 bytes, so accented text must be written in UTF-8.
    EXPECT_EQ(fPasta.Ler("Log/sistema.txt"), QString("01/12/2024 - 23:00:09 - mensagem\r\n"
                                                     "01/12/2024 - 23:00:09 - acentuação\r\n")
                                                 .toUtf8());
    EXPECT_EQ(fPasta.Ler("Log/P/h.txt"), "01/12/2024 - 23:00:09 - helper\r\n");
}

// Each case writes a file into a folder that already holds backdated files, and that write
// triggers the cleanup. The default retention is 10 days, DiasManterLog overrides it, and the
// THelperLog path keeps 30.
TEST_F(LogTeste, RetencaoApagaAteOLimiteDoDiaEMantemODiaSeguinte) {
    struct Caso {
        const char* pasta;
        int dias;
        std::function<void()> gravar;
    };
    const std::vector<Caso> casos = {
        {"padrao", 10,
         [] { TLogTexto::New()->Diretorio("padrao")->NomeArquivo("novo.txt")->GravarArquivo("x"); }},
        {"tres", 3,
         [] {
             TLogTexto::New()
                 ->Diretorio("tres")
                 ->DiasManterLog(3)
                 ->NomeArquivo("novo.txt")
                 ->GravarArquivo("x");
         }},
        {"helper", 30, [] { THelperLog::doGravaLog("novo.txt", "helper", "x", false); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pasta);
        // Ends with a slash because file names are appended straight onto it.
        const QString pasta = fPasta.Arquivo(QStringLiteral("Log/%1/").arg(c.pasta));
        const QDate hoje = kAgora.date();
        // This file is dated the last second of the day exactly c.dias days back, and it is
        // deleted, so the whole limit day counts as expired: with 10 days, anything modified 10
        // days back goes, even at 23:59:59.
        CriarComData(pasta + "limite.txt", QDateTime(hoje.addDays(-c.dias), QTime(23, 59, 59, 0)));
        // The .log extension is deleted too, so the cleanup does not filter by a .txt name.
        CriarComData(pasta + "muito-antigo.log", QDateTime(hoje.addDays(-c.dias - 40), QTime(8, 0)));
        // Midnight of the next day is kept: the cut is made by calendar day, not by hours counted
        // back from kAgora.
        CriarComData(pasta + "dia-seguinte.txt", QDateTime(hoje.addDays(-c.dias + 1), QTime(0, 0)));
        // Old files in a subfolder stay, so the cleanup only looks at the folder's own files.
        CriarComData(pasta + "sub/antigo.txt", QDateTime(hoje.addDays(-c.dias - 40), QTime(8, 0)));

        c.gravar();

        EXPECT_FALSE(QFile::exists(pasta + "limite.txt"));
        EXPECT_FALSE(QFile::exists(pasta + "muito-antigo.log"));
        EXPECT_TRUE(QFile::exists(pasta + "dia-seguinte.txt"));
        EXPECT_TRUE(QFile::exists(pasta + "sub/antigo.txt"));
        EXPECT_TRUE(QFile::exists(pasta + "novo.txt"));
    }

    // Explicit cleanup; an empty or missing folder is left alone.
    const QString pasta = fPasta.Arquivo("Log/manual/");
    // The file is five days old: with 6 days kept it survives, and with 5 it falls on the limit
    // day and is deleted, matching the rule above.
    CriarComData(pasta + "a.txt", QDateTime(kAgora.date().addDays(-5), QTime(12, 0)));
    THelperLog::doLimpaLog(pasta, 6);
    EXPECT_TRUE(QFile::exists(pasta + "a.txt"));
    TLogTexto::New()->DiasManterLog(5)->LimpaLog(pasta);
    EXPECT_FALSE(QFile::exists(pasta + "a.txt"));
    EXPECT_NO_THROW(THelperLog::doLimpaLog({}, 1));
    EXPECT_NO_THROW(THelperLog::doLimpaLog(fPasta.Arquivo("nao-existe"), 1));
    EXPECT_NO_THROW(TLogTexto::New()->LimpaLog({}));
}

// Expected text for each field type, null values included. A null tcString gives empty text, other
// null values give Vazio, and blobs give Campo Blob whatever their content; numbers use a decimal
// comma and date-times show only the date.
TEST(TextoValorCampo, TabelaDeTiposENulos) {
    const QDateTime momento(QDate(2024, 3, 5), QTime(14, 30, 15));
    struct Caso {
        TTipoCampo tipo;
        QVariant valor;
        const char* esperado;
    };
    // The large integer is 2^53+1, which a double cannot hold, so it must not pass through
    // floating point. -0.1-0.2 is not exactly -0.3 in binary yet still prints as -0,3. 123.4500
    // loses its trailing zeros. A variant given only a type has no value and prints as Vazio, not
    // as 0.
    const std::vector<Caso> casos = {
        {TTipoCampo::tcString, QString("São Paulo"), "São Paulo"},
        {TTipoCampo::tcWideMemo, QString("linha"), "linha"},
        {TTipoCampo::tcString, QVariant(), ""},
        {TTipoCampo::tcInteger, 42, "42"},
        {TTipoCampo::tcSmallint, -7, "-7"},
        {TTipoCampo::tcLargeint, Q_INT64_C(9007199254740993), "9007199254740993"},
        {TTipoCampo::tcInteger, QVariant(QMetaType(QMetaType::Int)), "Vazio"},
        {TTipoCampo::tcBoolean, true, "True"},
        {TTipoCampo::tcBoolean, false, "False"},
        {TTipoCampo::tcBoolean, QVariant(), "Vazio"},
        {TTipoCampo::tcFloat, 1234.5, "1234,5"},
        {TTipoCampo::tcCurrency, -0.1 - 0.2, "-0,3"},
        {TTipoCampo::tcFMTBcd, QString("123.4500"), "123,45"},
        {TTipoCampo::tcExtended, QVariant(), "Vazio"},
        {TTipoCampo::tcDate, momento.date(), "05/03/2024"},
        {TTipoCampo::tcDateTime, momento, "05/03/2024"},
        {TTipoCampo::tcTimeStamp, momento, "05/03/2024"},
        {TTipoCampo::tcDate, QVariant(QMetaType(QMetaType::QDate)), "Vazio"},
        {TTipoCampo::tcBlob, QByteArray("\x01\x02"), "Campo Blob"},
        {TTipoCampo::tcBlob, QVariant(), "Campo Blob"},
        {TTipoCampo::tcTime, QTime(8, 5, 0), "08:05:00"},
        {TTipoCampo::tcTime, QVariant(), "Vazio"},
        {TTipoCampo::tcDesconhecido, QString("guid"), "guid"},
        {TTipoCampo::tcDesconhecido, QVariant(), "Vazio"},
    };
    for (const Caso& c : casos) {
        // The type number and the value are streamed only when the check fails, to name the
        // failing row.
        EXPECT_EQ(doTextoValorCampo({"CAMPO", c.tipo, c.valor}), QString::fromUtf8(c.esperado))
            << static_cast<int>(c.tipo) << " " << c.valor.toString().toStdString();
    }
}

TEST_F(LogTeste, GravarLogParamsUmaLinhaPorParametro) {
    // An empty parameter list writes nothing and does not even create the Log folder.
    TLogTexto::New()->NomeArquivo("p.txt")->GravarLogParams({});
    EXPECT_FALSE(QFileInfo::exists(fPasta.Arquivo("Log")));

    // Each parameter becomes one PARAM [name] -> text line with doTextoValorCampo's formatting; a
    // name containing Senha is shown as eight asterisks, and no prefix appears because
    // DataHoraLinha is not set.
    TLogTexto::New()->NomeArquivo("p.txt")->GravarLogParams({
        {"ATIVO", TTipoCampo::tcBoolean, true},
        {"HORA", TTipoCampo::tcTime, QVariant()},
        {"XML", TTipoCampo::tcBlob, QByteArray("<NFe/>")},
        {"EMISSAO", TTipoCampo::tcTimeStamp, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))},
        {"VALOR", TTipoCampo::tcBCD, 10.25},
        {"Senha_Certificado", TTipoCampo::tcString, QString("segredo")},
    });
    EXPECT_EQ(fPasta.Ler("Log/p.txt"), "PARAM [ATIVO] -> True\r\n"
                                       "PARAM [HORA] -> Vazio\r\n"
                                       "PARAM [XML] -> Campo Blob\r\n"
                                       "PARAM [EMISSAO] -> 02/01/2024\r\n"
                                       "PARAM [VALOR] -> 10,25\r\n"
                                       "PARAM [Senha_Certificado] -> ********\r\n");
}

TEST_F(LogTeste, CamposComSenhaNuncaMostramOValorNoLogSql) {
    // Masking goes by the field name, in any letter case and for any type, so the integer under
    // senha_admin is hidden while SMTP_USUARIO shows its value.
    const QList<TValorCampo> campos = {
        {"ID_EMPRESA", TTipoCampo::tcInteger, 7},
        {"SMTP_SENHA", TTipoCampo::tcString, QString("relay-123")},
        {"CERTIFICADO_SENHA", TTipoCampo::tcString, QString("pfx-456")},
        {"senha_admin", TTipoCampo::tcInteger, 789},
        {"SMTP_USUARIO", TTipoCampo::tcString, QString("fiscal@x.com.br")},
    };
    // The file argument is not used: field logs always go to logSQL.txt.
    THelperSystem::doGravaLogCampos("outro.txt", campos);
    const QByteArray log = fPasta.Ler("Log/logSQL.txt");
    EXPECT_FALSE(QFile::exists(fPasta.Arquivo("Log/outro.txt")));
    EXPECT_EQ(log, "15/03/2024 - 09:07:03 - CAMPO [ID_EMPRESA] -> 7\r\n"
                   "15/03/2024 - 09:07:03 - CAMPO [SMTP_SENHA] -> ********\r\n"
                   "15/03/2024 - 09:07:03 - CAMPO [CERTIFICADO_SENHA] -> ********\r\n"
                   "15/03/2024 - 09:07:03 - CAMPO [senha_admin] -> ********\r\n"
                   "15/03/2024 - 09:07:03 - CAMPO [SMTP_USUARIO] -> fiscal@x.com.br\r\n");
    // Each masked value must be absent from the whole file, not just from its own line.
    for (const char* segredo : {"relay-123", "pfx-456", "789"}) {
        EXPECT_FALSE(log.contains(segredo)) << segredo;
    }
}

TEST_F(LogTeste, NomesDosLogsDoMotorEDoSql) {
    // The engine log lives in rotinas-sefaz, and its name carries the day's digits taken from the
    // clock.
    THelperLog::doGravaLogMotorNFe("<retConsStatServ/>");
    // A CRLF is appended to every entry even when the text already ends with one, which leaves an
    // empty line after the second entry.
    THelperLog::doGravaLogMotorNFe("termina com CR LF\r\n");
    EXPECT_EQ(fPasta.Ler("Log/rotinas-sefaz/Log-nfe-15032024.txt"),
              "<retConsStatServ/>\r\ntermina com CR LF\r\n\r\n");

    // The SQL log name is LogSQL_ followed by day, month, four-digit year and hour with no
    // separators. Minutes and seconds are dropped, so 23:59:59 still falls in hour 23 and one file
    // covers a whole hour.
    const TDestinoLog sql = THelperLog::doDestinoLogSql(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
    EXPECT_EQ(sql.Pasta, "SQL");
    EXPECT_EQ(sql.Arquivo, "LogSQL_0503202423.txt");
    EXPECT_EQ(sql.DiasManter, 10);
    // Hour zero is written as two digits, 00.
    EXPECT_EQ(THelperLog::doDestinoLogSql(QDateTime(QDate(2024, 11, 20), QTime(0, 1))).Arquivo,
              "LogSQL_2011202400.txt");
}

// The messages name the path that failed; the first case blocks the folder and the second blocks
// the file.
TEST_F(LogTeste, FalhasDoSistemaDeArquivosNomeiamOArquivo) {
    // "Log" is a file, so the folder cannot be created.
    fPasta.Escrever("Log", "não é pasta");
    try {
        THelperSystem::doGravaLog("x.txt", "m");
        FAIL() << "sem erro";
    } catch (const EKardoException& e) {
        // The message starts with fixed text and carries the full path of the Log entry.
        EXPECT_TRUE(e.Mensagem().startsWith("Não foi possível criar a pasta de log")) << e.what();
        EXPECT_TRUE(e.Mensagem().contains(fPasta.Arquivo("Log"))) << e.what();
    }
    // Removing the blocking file lets the next step create Log normally.
    QFile::remove(fPasta.Arquivo("Log"));

    // The log file name is taken by a folder.
    QDir().mkpath(fPasta.Arquivo("Log/SQL/ocupado.txt"));
    try {
        TLogTexto::New()->Diretorio("SQL")->NomeArquivo("ocupado.txt")->GravarArquivo("m");
        FAIL() << "sem erro";
    } catch (const EKardoException& e) {
        EXPECT_EQ(e.Mensagem(),
                  QStringLiteral("Não foi possível abrir o arquivo de log \"%1\": o caminho é uma pasta.")
                      .arg(fPasta.Arquivo("Log/SQL/ocupado.txt")));
    }
    // Writing without a file name also raises EKardoException.
    EXPECT_THROW(TLogTexto::New()->GravarArquivo("sem nome"), EKardoException);
}

} // namespace
