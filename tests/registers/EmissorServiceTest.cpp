/*
 * Exercises the issuer register against real databases, and certificate handling without one. The
 * EmissorReal fixture runs once per database in kBancosTeste. It fixes a machine identity and
 * gives the session a freshly generated installation key. Each call then builds its service or
 * validation object over that session, and helpers make a valid defaulted new row, save it and
 * find it back by company name. The tests cover the order of save validations, duplicate
 * CNPJ-and-street rules among active issuers, inactivation and deletion, searches and lists,
 * defaults taken from settings files, stored passwords that are protected and kept out of the
 * logs, and sharing secrets between workstations through an exported installation key. The
 * certificate tests build a self-signed PFX with the openssl command and check loading, serial
 * number, expiry and the test report.
 */
#include "core/ChaveInstalacao.h"
#include "core/HelperIni.h"
#include "core/ProtecaoSegredo.h"
#include "data/DataModuleDados.h"
#include "data/ServiceGeral.h"
#include "nfe/Certificado/DFeSSL.h"
#include "registers/CertificadoEmissor.h"
#include "registers/SegredoBanco.h"
#include "registers/ServiceCrt.h"
#include "registers/ServiceEmissor.h"
#include "registers/ValidacaoEmissor.h"
#include "support/BancoEsquemaTeste.h"
#include "support/MensagemErro.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// --- real databases -------------------------------------------------------------

class EmissorReal : public TTesteBancoEsquema {
protected:
    // The tests count on this fixture adding no issuers of its own, so totals equal what each test
    // saves: three saves give a count of 3.
    EmissorReal() : TTesteBancoEsquema({.SemDadosIniciais = true}) {}

    // The identity is set before the base SetUp runs. The installation key is given only when the
    // base reported the database ready, and every test returns early when fPronto is false.
    void SetUp() override {
        TProtecaoSegredo::DefinirIdentidadeMaquina("maquina-de-teste");
        TTesteBancoEsquema::SetUp();
        if (fPronto) {
            fSessao->DefinirChaveInstalacao(TChaveInstalacao::doGerar());
        }
    }
    // The identity is reset to empty after the base teardown, so a later test does not inherit
    // "maquina-de-teste".
    void TearDown() override {
        TTesteBancoEsquema::TearDown();
        TProtecaoSegredo::DefinirIdentidadeMaquina({});
    }

    // Each call wraps the shared fSessao in a new object. The multi-workstation test builds the
    // same objects over other sessions directly.
    TServiceEmissor emissores() const { return TServiceEmissor(fSessao); }
    TValidacaoEmissor validacao() const { return TValidacaoEmissor(fSessao); }

    // A new row of the consult list, with the defaults and a valid issuer.
    void novo(TRecordSet& aCds, const QString& aRazao, const QString& aCnpj, const QString& aRua) const {
        // A record set with no fields is first filled by an empty-term consult, which gives it the
        // consult list's columns. A record set already used keeps its structure and skips the
        // query.
        if (aCds.QuantidadeCampos() == 0) {
            emissores().doConsultar({}, aCds);
        }
        aCds.Append();
        // Defaults go in before the caller's values so those values win. The defaults test reads
        // SMTP and series fields straight after this call.
        TValidacaoEmissor::doPreencherPadroes(aCds);
        aCds.FieldByName("RAZAO_SOCIAL").DefinirValor(aRazao);
        aCds.FieldByName("CNPJ").DefinirValor(aCnpj);
        aCds.FieldByName("ENDERECO").DefinirValor(aRua);
        // CRT 1 and the city code make the row pass every check, so each validation case can break
        // exactly one rule.
        aCds.FieldByName("CRT").DefinirValor(1);
        aCds.FieldByName("CIDADE").DefinirValor(QStringLiteral("3550308"));
    }
    void gravarNovo(const QString& aRazao, const QString& aCnpj, const QString& aRua) const {
        TRecordSet cds;
        novo(cds, aRazao, aCnpj, aRua);
        // ASSERT inside a void helper only ends the helper. The failure is recorded, but the
        // calling test goes on.
        ASSERT_TRUE(validacao().doGravar(cds, {}, true));
    }
    static int idDe(const QString& aRazao) {
        // Returns the ID of the row with exactly this company name. With no such row, toInt yields
        // 0.
        return doValor(
                   QStringLiteral("SELECT ID_EMPRESA FROM TB_EMPRESA WHERE RAZAO_SOCIAL = '%1'").arg(aRazao))
            .toInt();
    }
    // The consult list positioned on that issuer, ready to edit.
    void localizar(TRecordSet& aCds, const QString& aRazao) const {
        // The term must match exactly one issuer, so the names within one test are chosen not to
        // contain each other.
        emissores().doConsultar(aRazao, aCds);
        ASSERT_EQ(aCds.RecordCount(), 1);
    }
};

TEST_P(EmissorReal, ValidacoesDaGravacaoNaOrdem) {
    if (!fPronto) {
        return;
    }
    // This saved row is the one the "CNPJ e rua de um ativo" case collides with.
    gravarNovo(QStringLiteral("JA EXISTE"), QStringLiteral("12345678000195"), QStringLiteral("RUA A"));
    struct TCaso {
        const char* Nome;
        std::function<void(TRecordSet&)> Alterar;
        const char* Mensagem; // nullptr: saved
    };
    // Builds a change that sets one field. The name and value are captured by value because the
    // lambda outlives this call.
    const auto campo = [](const char* aNome, const QVariant& aValor) {
        return [=](TRecordSet& aCds) { aCds.FieldByName(QString::fromLatin1(aNome)).DefinirValor(aValor); };
    };
    const std::vector<TCaso> casos = {
        {"razão social vazia (e o resto errado)",
         [](TRecordSet& c) {
             // Company name, CNPJ and CRT are all wrong, yet only the company name message is
             // expected, which shows that check runs first.
             c.FieldByName("RAZAO_SOCIAL").DefinirValor(QString());
             c.FieldByName("CNPJ").DefinirValor(QStringLiteral("1"));
             c.FieldByName("CRT").Limpar();
         },
         "Informe a RAZAO SOCIAL !"},
        {"CNPJ curto", campo("CNPJ", QStringLiteral("1234567800019")),
         "CNPJ/CPF deve possuir 14 ou 11 dígitos !"},
        {"CNPJ de 12 dígitos", campo("CNPJ", QStringLiteral("123456780001")),
         "CNPJ/CPF deve possuir 14 ou 11 dígitos !"},
        {"CRT", [](TRecordSet& c) { c.FieldByName("CRT").Limpar(); }, "Informe o CRT do Emissor !"},
        {"código IBGE", campo("CIDADE", QString()), "Informe o código IBGE !"},
        {"CNPJ e rua de um ativo", campo("CNPJ", QStringLiteral("12345678000195")),
         "CNPJ/CPF e Endereço já existe como Emissor \"ATIVO\" !"},
        // Only digits are counted; the duplicate check compares the text as typed.
        {"CNPJ com pontuação", campo("CNPJ", QStringLiteral("12.345.678/0001-95")), nullptr},
        {"CPF", campo("CNPJ", QStringLiteral("123.456.789-09")), nullptr},
    };
    // Every case starts from a fresh valid row with CNPJ 11222333000181, which differs from the
    // saved one. The company name includes the case name, so the two accepted cases do not clash
    // by name.
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        TRecordSet cds;
        novo(cds, QStringLiteral("NOVO %1").arg(caso.Nome), QStringLiteral("11222333000181"),
             QStringLiteral("RUA A"));
        caso.Alterar(cds);
        // The count taken before the save proves that a rejected save writes no row.
        const int antes = emissores().ToCountEmissores({});
        // A save that raises nothing yields the text "<nenhum erro>", as the accepted branch
        // expects.
        const QString erro = mensagemDe([&] { validacao().doGravar(cds, {}, true); });
        if (caso.Mensagem) {
            EXPECT_EQ(erro.toStdString(), caso.Mensagem);
            EXPECT_EQ(emissores().ToCountEmissores({}), antes);
            // The same message again, still nothing written.
            EXPECT_EQ(mensagemDe([&] { validacao().doGravar(cds, {}, true); }).toStdString(), caso.Mensagem);
            EXPECT_EQ(emissores().ToCountEmissores({}), antes);
        } else {
            // An accepted case must add exactly one issuer. "12.345.678/0001-95" differs as text
            // from the stored "12345678000195", so it is not a duplicate.
            EXPECT_EQ(erro, "<nenhum erro>");
            EXPECT_EQ(emissores().ToCountEmissores({}), antes + 1);
        }
    }
}

// A new issuer is rejected only when both CNPJ and street equal those of an active issuer. The
// same CNPJ on another street, an edit of the issuer itself, and a match with an inactive issuer
// are all accepted.
TEST_P(EmissorReal, CnpjERuaDuplicadosSoEntreAtivos) {
    if (!fPronto) {
        return;
    }
    gravarNovo(QStringLiteral("PRIMEIRO"), QStringLiteral("12345678000195"), QStringLiteral("RUA A"));
    const QString duplicado = QStringLiteral("CNPJ/CPF e Endereço já existe como Emissor \"ATIVO\" !");
    {
        TRecordSet cds;
        novo(cds, QStringLiteral("SEGUNDO"), QStringLiteral("12345678000195"), QStringLiteral("RUA A"));
        EXPECT_EQ(mensagemDe([&] { validacao().doGravar(cds, {}, true); }), duplicado);
        // Another street: accepted.
        cds.FieldByName("ENDERECO").DefinirValor(QStringLiteral("RUA B"));
        EXPECT_TRUE(validacao().doGravar(cds, {}, true));
    }
    // An issuer does not collide with itself when edited.
    TRecordSet cds;
    localizar(cds, QStringLiteral("PRIMEIRO"));
    // Saving with false edits the existing row, and its own CNPJ and street do not count as a
    // duplicate.
    cds.Edit();
    cds.FieldByName("NOME_FANTASIA").DefinirValor(QStringLiteral("FANTASIA"));
    EXPECT_TRUE(validacao().doGravar(cds, {}, false));
    EXPECT_EQ(doValor("SELECT NOME_FANTASIA FROM TB_EMPRESA WHERE RAZAO_SOCIAL = 'PRIMEIRO'"), "FANTASIA");

    // An inactive issuer does not block.
    emissores().doInativarEmissor(idDe(QStringLiteral("PRIMEIRO")));
    // The status argument filters the search. With 0 as the third argument, PRIMEIRO is found only
    // under "INATIVO" once it has been inactivated.
    EXPECT_TRUE(emissores().CnpjNesseEnderecoJaExiste(QStringLiteral("12345678000195"), "INATIVO", 0,
                                                      QStringLiteral("RUA A")));
    EXPECT_FALSE(emissores().CnpjNesseEnderecoJaExiste(QStringLiteral("12345678000195"), "ATIVO", 0,
                                                       QStringLiteral("RUA A")));
    gravarNovo(QStringLiteral("TERCEIRO"), QStringLiteral("12345678000195"), QStringLiteral("RUA A"));
    // The two active issuers are SEGUNDO on RUA B and TERCEIRO on RUA A; PRIMEIRO is inactive.
    EXPECT_EQ(emissores().ToCountEmissores(QStringLiteral("ATIVO")), 2);
}

TEST_P(EmissorReal, InativarDuasVezesEExcluir) {
    if (!fPronto) {
        return;
    }
    gravarNovo(QStringLiteral("EMPRESA"), QStringLiteral("12345678000195"), QStringLiteral("RUA A"));
    gravarNovo(QStringLiteral("OUTRA"), QStringLiteral("11222333000181"), QStringLiteral("RUA A"));
    TRecordSet cds;
    localizar(cds, QStringLiteral("EMPRESA"));
    EXPECT_EQ(cds.FieldByName("STATUS").AsString(), "ATIVO"); // the column's default
    // On an active issuer this check raises nothing, so inactivation may proceed.
    TValidacaoEmissor::doVerificarInativacao(cds);
    emissores().doInativarEmissor(static_cast<int>(cds.FieldByName("ID_EMPRESA").AsInteger()));

    // The record set still shows the old status, so it is queried again before STATUS is read.
    localizar(cds, QStringLiteral("EMPRESA"));
    EXPECT_EQ(cds.FieldByName("STATUS").AsString(), "INATIVO");
    EXPECT_EQ(mensagemDe([&] { TValidacaoEmissor::doVerificarInativacao(cds); }),
              "Esse emissor já esta inativado !");
    // One active issuer (OUTRA) and one inactive (EMPRESA) give the formatted totals.
    EXPECT_EQ(TValidacaoEmissor::doTextoTotais(emissores().ToCountEmissores("ATIVO"),
                                               emissores().ToCountEmissores("INATIVO")),
              "ATIVOS: 1 | INATIVOS: 1");

    // Deleting OUTRA leaves only the inactive EMPRESA, so the total is 1.
    emissores().doExcluir(idDe(QStringLiteral("OUTRA")));
    EXPECT_EQ(emissores().ToCountEmissores({}), 1);
}

TEST_P(EmissorReal, ConsultasDoServico) {
    if (!fPronto) {
        return;
    }
    gravarNovo(QStringLiteral("BETA COMERCIO"), QStringLiteral("11222333000181"), QStringLiteral("RUA A"));
    gravarNovo(QStringLiteral("ALFA INDUSTRIA"), QStringLiteral("12345678000195"), QStringLiteral("RUA A"));
    // A percent sign and an apostrophe in the name test search terms that contain characters with
    // a meaning in SQL.
    gravarNovo(QStringLiteral("GAMA 100% O'BRIEN"), QStringLiteral("99888777000166"),
               QStringLiteral("RUA A"));
    emissores().doInativarEmissor(idDe(QStringLiteral("BETA COMERCIO")));

    TRecordSet cds;
    // The empty-term consult lists inactive issuers too: three rows although BETA was inactivated.
    emissores().doConsultar({}, cds);
    ASSERT_EQ(cds.RecordCount(), 3);
    EXPECT_EQ(cds.FieldByName("RAZAO_SOCIAL").AsString(), "ALFA INDUSTRIA"); // ordered by name
    // The ID field carries the key mark and the rate its display format, both set by the consult.
    EXPECT_EQ(cds.FieldByName("ID_EMPRESA").Marca(), TMarcaEscrita::Chave);
    EXPECT_EQ(cds.FieldByName("ALIQUOTA_SN").FormatoExibicao(), "#0.00");

    struct TBusca {
        QString Termo;
        int Linhas;
    };
    // "INDUS" matches ALFA INDUSTRIA by name, "COM" matches BETA COMERCIO, and "2223330" lies
    // inside 11222333000181. "0001" lies in all three CNPJs, and the inactive BETA still counts.
    // "11222333000181XYZ" matches BETA through its first 14 characters.
    for (const TBusca& b : std::vector<TBusca>{{"INDUS", 1},
                                               {"COM", 1},
                                               {"2223330", 1},
                                               {"0001", 3},
                                               // only the first 14 characters go to the CNPJ
                                               {"11222333000181XYZ", 1},
                                               {"O'BRIEN", 1},
                                               {"NADA", 0}}) {
        emissores().doConsultar(b.Termo, cds);
        EXPECT_EQ(cds.RecordCount(), b.Linhas) << b.Termo.toStdString();
    }

    // An empty status lists all three issuers, ALFA first. LABEL joins company name and CNPJ with
    // " - ".
    emissores().doCarregarEmissores(cds, {});
    EXPECT_EQ(cds.RecordCount(), 3);
    EXPECT_EQ(cds.FieldByName("LABEL").AsString(), "ALFA INDUSTRIA - 12345678000195");
    emissores().doCarregarEmissores(cds, QStringLiteral("ATIVO"));
    EXPECT_EQ(cds.RecordCount(), 2);
    emissores().doCarregarEmissores(cds, QStringLiteral("INATIVO"));
    ASSERT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.FieldByName("RAZAO_SOCIAL").AsString(), "BETA COMERCIO");

    // Loads a single issuer by ID. An ID with no row raises the not-found message.
    emissores().doCarregaEmissor(idDe(QStringLiteral("ALFA INDUSTRIA")), cds);
    EXPECT_EQ(cds.FieldByName("CNPJ").AsString(), "12345678000195");
    EXPECT_EQ(mensagemDe([&] { emissores().doCarregaEmissor(999999, cds); }), "Emissor não encontrado !");
    EXPECT_EQ(emissores().ToCountEmissores({}), 3);
    EXPECT_EQ(emissores().ToCountEmissores(QStringLiteral("INATIVO")), 1);

    // The rows are inserted with ID 3 first. Sorted by description, "Regime Normal" would come
    // first, so ID 1 on the first row shows the list is ordered by ID_CRT.
    TServiceGeral(fSessao).doExecSQL("INSERT INTO TB_CRT (ID_CRT, DESCRICAO) VALUES (3, 'Regime Normal')");
    TServiceGeral(fSessao).doExecSQL("INSERT INTO TB_CRT (ID_CRT, DESCRICAO) VALUES (1, 'Simples Nacional')");
    TServiceCrt(fSessao).doCarregaCrt(cds);
    ASSERT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(cds.FieldByName("ID_CRT").AsInteger(), 1);
    EXPECT_EQ(cds.FieldByName("DESCRICAO").AsString(), "Simples Nacional");
}

TEST_P(EmissorReal, PadroesDoNovoEmissorEValoresDaGravacao) {
    if (!fPronto) {
        return;
    }
    // The test folder's Implantacao.ini supplies only the SMTP host. Port, user, TLS and SSL come
    // from fixed defaults.
    fPasta.Escrever(QStringLiteral("Implantacao.ini"), "[SMTP]\r\nHOST=smtp.relay.test\r\n");
    TRecordSet cds;
    novo(cds, QStringLiteral("PADRAO"), QStringLiteral("12345678000195"), QStringLiteral("RUA A"));
    EXPECT_EQ(cds.FieldByName("SMTP_SERVIDOR").AsString(), "smtp.relay.test");
    EXPECT_EQ(cds.FieldByName("SMTP_PORTA").AsString(), "587");
    EXPECT_EQ(cds.FieldByName("SMTP_USUARIO").AsString(), "apikey");
    EXPECT_EQ(cds.FieldByName("SMTP_TLS").AsString(), "T");
    EXPECT_EQ(cds.FieldByName("SMTP_SSL").AsString(), "F");
    EXPECT_EQ(cds.FieldByName("SERIE").AsInteger(), 1);
    EXPECT_EQ(cds.FieldByName("TIMEOUT").AsInteger(), 30000);
    EXPECT_EQ(cds.FieldByName("WS_TIPO_AMBIENTE").AsString(), "P");
    EXPECT_EQ(cds.FieldByName("DANFE_ORIENTACAO").AsString(), "R");
    EXPECT_EQ(cds.FieldByName("TIPO_ENVIO").AsString(), "1");
    // The second argument's three numbers end up in SSLLIB, SSLTYPE and VERSAO_NFE, as the queries
    // below show, and STATUS takes "ATIVO".
    EXPECT_TRUE(validacao().doGravar(cds, {1, 6, 2}, true));
    EXPECT_EQ(doValor("SELECT SSLLIB FROM TB_EMPRESA").toInt(), 1);
    EXPECT_EQ(doValor("SELECT SSLTYPE FROM TB_EMPRESA").toInt(), 6);
    EXPECT_EQ(doValor("SELECT VERSAO_NFE FROM TB_EMPRESA").toInt(), 2);
    EXPECT_EQ(doValor("SELECT STATUS FROM TB_EMPRESA"), "ATIVO");

    // The settings file's values win; the relay key is stored protected there.
    THelperIni::doGravaString("PARAMETROS", "SMTP_HOST", "smtp.meu.test");
    THelperIni::doGravaString("PARAMETROS", "SMTP_PORTA", "465");
    THelperIni::doGravaString("PARAMETROS", "SMTP_USUARIO", "eu@meu.test");
    THelperIni::doGravaString("PARAMETROS", "SMTP_KEY", "chave-do-ini");
    THelperIni::doGravaString("PARAMETROS", "SMTP_TLS", "F");
    THelperIni::doGravaString("PARAMETROS", "SMTP_SSL", "T");
    // The record set already has its fields, so novo appends without querying again.
    novo(cds, QStringLiteral("DO INI"), QStringLiteral("11222333000181"), QStringLiteral("RUA A"));
    EXPECT_EQ(cds.FieldByName("SMTP_SERVIDOR").AsString(), "smtp.meu.test");
    EXPECT_EQ(cds.FieldByName("SMTP_PORTA").AsString(), "465");
    EXPECT_EQ(cds.FieldByName("SMTP_USUARIO").AsString(), "eu@meu.test");
    EXPECT_EQ(cds.FieldByName("SMTP_SENHA").AsString(), "chave-do-ini");
    EXPECT_EQ(cds.FieldByName("SMTP_TLS").AsString(), "F");
    EXPECT_EQ(cds.FieldByName("SMTP_SSL").AsString(), "T");

    // Each default index constant selects the shown entry of its list. The SSL type list has eight
    // entries.
    EXPECT_EQ(TValidacaoEmissor::ListaSSLLib().at(TValidacaoEmissor::kSSLLibPadrao), "libWinCrypt");
    EXPECT_EQ(TValidacaoEmissor::ListaSSLType().size(), 8);
    EXPECT_EQ(TValidacaoEmissor::ListaSSLType().at(TValidacaoEmissor::kSSLTypePadrao), "LT_TLSv1_2");
    EXPECT_EQ(TValidacaoEmissor::ListaVersaoNFe().at(TValidacaoEmissor::kVersaoNFePadrao), "ve400");
}

TEST_P(EmissorReal, SenhasGravadasProtegidasENuncaNoLog) {
    if (!fPronto) {
        return;
    }
    // Both logs are turned on so the end of the test can scan the files they write.
    THelperIni::doGravaBoolean("PARAMETROS", "GRAVAR_LOG_SQL", true);
    THelperIni::doGravaBoolean("PARAMETROS", "GRAVAR_LOG_CAMPOS", true);
    TRecordSet cds;
    novo(cds, QStringLiteral("SEGREDOS"), QStringLiteral("12345678000195"), QStringLiteral("RUA A"));
    cds.FieldByName("CERTIFICADO_SENHA").DefinirValor(QStringLiteral("senha-do-pfx"));
    cds.FieldByName("SMTP_SENHA").DefinirValor(QStringLiteral("senha-do-smtp"));
    ASSERT_TRUE(validacao().doGravar(cds, {}, true));

    const QString certificado = doValor("SELECT CERTIFICADO_SENHA FROM TB_EMPRESA");
    // The stored value starts with the protected prefix, so the clear password never reaches the
    // column.
    EXPECT_TRUE(certificado.startsWith("KARDO-INST1:")) << certificado.toStdString();
    EXPECT_TRUE(doValor("SELECT SMTP_SENHA FROM TB_EMPRESA").startsWith("KARDO-INST1:"));

    localizar(cds, QStringLiteral("SEGREDOS"));
    // The consult list returns the passwords in clear for editing.
    EXPECT_EQ(cds.FieldByName("CERTIFICADO_SENHA").AsString(), "senha-do-pfx");
    EXPECT_EQ(cds.FieldByName("SMTP_SENHA").AsString(), "senha-do-smtp");
    // Nothing changed: no statement, the stored form untouched.
    cds.Edit();
    // With no field changed, doGravar returns false and runs no statement, so the protected value
    // stays byte for byte the same.
    EXPECT_FALSE(validacao().doGravar(cds, {}, false));
    EXPECT_EQ(doValor("SELECT CERTIFICADO_SENHA FROM TB_EMPRESA"), certificado);

    // A plain value of an older version is read as it is, and protected when changed.
    // The issuer loads, like the program's list, give the stored form, read where used.
    TServiceGeral(fSessao).doExecSQL("UPDATE TB_EMPRESA SET SMTP_SENHA = 'senha antiga'");
    // Reads stored secrets with this session's installation key.
    const TSegredoBanco segredos(*fSessao);
    emissores().doCarregaEmissor(idDe(QStringLiteral("SEGREDOS")), cds);
    // The legacy plain value comes back as stored, and the certificate password in protected form;
    // doLerSegredo turns the latter into clear text.
    EXPECT_EQ(cds.FieldByName("SMTP_SENHA").AsString(), "senha antiga");
    EXPECT_EQ(cds.FieldByName("CERTIFICADO_SENHA").AsString(), certificado);
    EXPECT_EQ(segredos.doLerSegredo(cds.FieldByName("CERTIFICADO_SENHA")), "senha-do-pfx");
    TRecordSet cdsLista;
    emissores().doCarregarEmissores(cdsLista, {});
    EXPECT_EQ(cdsLista.FieldByName("CERTIFICADO_SENHA").AsString(), certificado);
    // The program's shared issuer list also holds the protected form, and the same reader decodes
    // it.
    fDados->doCarregaEmissores();
    EXPECT_EQ(fDados->cdsEmissores.FieldByName("CERTIFICADO_SENHA").AsString(), certificado);
    EXPECT_EQ(segredos.doLerSegredo(fDados->cdsEmissores.FieldByName("CERTIFICADO_SENHA")), "senha-do-pfx");
    localizar(cds, QStringLiteral("SEGREDOS"));
    cds.Edit();
    // Changing the plain legacy password makes the save protect it with the prefix.
    cds.FieldByName("SMTP_SENHA").DefinirValor(QStringLiteral("senha-nova"));
    EXPECT_TRUE(validacao().doGravar(cds, {}, false));
    EXPECT_TRUE(doValor("SELECT SMTP_SENHA FROM TB_EMPRESA").startsWith("KARDO-INST1:"));

    // Both logs were written, without any secret in clear.
    int arquivos = 0;
    // Walks the Log folder recursively. At least two files are expected, and none may contain any
    // of the three passwords.
    QDirIterator it(fPasta.Arquivo(QStringLiteral("Log")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray log = f.readAll();
        ++arquivos;
        for (const char* segredo : {"senha-do-pfx", "senha-do-smtp", "senha-nova"}) {
            EXPECT_FALSE(log.contains(segredo)) << segredo << " em " << f.fileName().toStdString();
        }
    }
    EXPECT_GE(arquivos, 2);
}

// One database, shared by workstations: what one saves, another reads once it
// has imported the installation key; one without the key is told how to get it.
// Each workstation's steps run under its own machine id (naEstacao); the
// settings file, and so the sessions' connections, belong to the test's.
TEST_P(EmissorReal, EstacoesCompartilhamOsSegredosPelaChaveDeInstalacao) {
    if (!fPronto) {
        return;
    }
    // Runs the steps under the given identity, then restores the fixture's. An ASSERT inside the
    // steps returns only from their lambda, so the restore still runs.
    const auto naEstacao = [](const char* aEstacao, const std::function<void()>& aPassos) {
        TProtecaoSegredo::DefinirIdentidadeMaquina(aEstacao);
        aPassos();
        TProtecaoSegredo::DefinirIdentidadeMaquina("maquina-de-teste");
    };
    const QString senhaArquivo = QStringLiteral("senha do pendrive");
    // Each workstation keeps its own Implantacao.ini in a subfolder named after it.
    const auto implantacao = [this](const char* aEstacao) {
        return fPasta.Arquivo(QStringLiteral("%1/Implantacao.ini").arg(QLatin1String(aEstacao)));
    };
    // A uses the fixture's session, while B and C open new sessions on the same database.
    const TSessaoBancoPtr sessaoA = fSessao;
    const TSessaoBancoPtr sessaoB = TSessaoBanco::New();
    const TSessaoBancoPtr sessaoC = TSessaoBanco::New();
    // Loads the issuer through the given session and decodes the field with that session's key, so
    // a missing or wrong key raises here.
    const auto lerEm = [](const TSessaoBancoPtr& aSessao, const char* aCampo, int aId) {
        TRecordSet cds;
        TServiceEmissor(aSessao).doCarregaEmissor(aId, cds);
        return TSegredoBanco(*aSessao).doLerSegredo(cds.FieldByName(QLatin1String(aCampo)));
    };
    // Finds ESTACOES, edits one field and saves as an edit. Any change is enough to make the save
    // rewrite the issuer.
    const auto gravarEm = [](const TSessaoBancoPtr& aSessao, const char* aCampo, const QString& aValor) {
        TRecordSet cds;
        TServiceEmissor(aSessao).doConsultar(QStringLiteral("ESTACOES"), cds);
        cds.Edit();
        cds.FieldByName(QLatin1String(aCampo)).DefinirValor(aValor);
        return TValidacaoEmissor(aSessao).doGravar(cds, {}, false);
    };

    // Workstation A creates the key and exports it; B imports it.
    naEstacao("estacao-a", [&] {
        // A generates the key, writes it to its file, exports it under a password, and loads it
        // into session A.
        TChaveInstalacao::doGerar()->doGravar(implantacao("a"));
        TChaveInstalacao::doLer(implantacao("a"))->doExportar(fPasta.Arquivo("chave.kardo"), senhaArquivo);
        sessaoA->DefinirChaveInstalacao(TChaveInstalacao::doCarregar(implantacao("a")));
    });
    naEstacao("estacao-b", [&] {
        EXPECT_FALSE(
            TChaveInstalacao::doCarregar(implantacao("a"))->IsDisponivel()); // a copied file is no use
        // B imports the exported file with the same password and writes its own copy.
        TChaveInstalacao::doImportar(fPasta.Arquivo("chave.kardo"), senhaArquivo)->doGravar(implantacao("b"));
        sessaoB->DefinirChaveInstalacao(TChaveInstalacao::doCarregar(implantacao("b")));
    });

    naEstacao("estacao-a", [&] {
        TRecordSet cds;
        novo(cds, QStringLiteral("ESTACOES"), QStringLiteral("12345678000195"), QStringLiteral("RUA A"));
        cds.FieldByName("CERTIFICADO_SENHA").DefinirValor(QStringLiteral("senha de A"));
        // A saves the issuer with the certificate password, protected with the shared key.
        ASSERT_TRUE(TValidacaoEmissor(sessaoA).doGravar(cds, {}, true));
    });
    const int id = idDe(QStringLiteral("ESTACOES"));
    naEstacao("estacao-b", [&] {
        // B decodes A's password and writes one of its own, which A then reads back.
        EXPECT_EQ(lerEm(sessaoB, "CERTIFICADO_SENHA", id), "senha de A");
        EXPECT_TRUE(gravarEm(sessaoB, "SMTP_SENHA", QStringLiteral("senha de B")));
    });
    naEstacao("estacao-a", [&] { EXPECT_EQ(lerEm(sessaoA, "SMTP_SENHA", id), "senha de B"); });

    // Workstation C has no key: every use of a secret says how to bring it, and nothing is written.
    const QString gravado = doValor("SELECT SMTP_SENHA FROM TB_EMPRESA");
    naEstacao("estacao-c", [&] {
        // C's settings file was never written, so the session has no usable key. Both the read and
        // the save raise MensagemAusente.
        sessaoC->DefinirChaveInstalacao(TChaveInstalacao::doCarregar(implantacao("c")));
        EXPECT_EQ(mensagemDe([&] { lerEm(sessaoC, "CERTIFICADO_SENHA", id); }),
                  TChaveInstalacao::MensagemAusente());
        EXPECT_EQ(mensagemDe([&] { gravarEm(sessaoC, "SMTP_SENHA", QStringLiteral("senha de C")); }),
                  TChaveInstalacao::MensagemAusente());
        // ... and with Implantacao.ini copied from A, that it cannot be read here.
        sessaoC->DefinirChaveInstalacao(TChaveInstalacao::doCarregar(implantacao("a")));
        const QString copiada = mensagemDe([&] { lerEm(sessaoC, "CERTIFICADO_SENHA", id); });
        EXPECT_TRUE(copiada.contains("protegida em outro computador")) << copiada.toStdString();
    });
    EXPECT_EQ(doValor("SELECT SMTP_SENHA FROM TB_EMPRESA"), gravado);

    // A value of the earlier machine-bound form, written on A: B cannot read it
    // until A saves the issuer again, which writes it with the installation key.
    naEstacao("estacao-a", [&] {
        // Writes a value protected by doProteger, bound to A's machine, straight into the column,
        // bypassing the issuer save.
        TServiceGeral(sessaoA).doExecSQL(
            QStringLiteral("UPDATE TB_EMPRESA SET CERTIFICADO_SENHA = '%1'")
                .arg(TProtecaoSegredo::doProteger(QStringLiteral("do tempo antigo"))));
    });
    naEstacao("estacao-b", [&] {
        // B cannot decode the machine-bound value and is told it is from an earlier version.
        const QString antiga = mensagemDe([&] { lerEm(sessaoB, "CERTIFICADO_SENHA", id); });
        EXPECT_TRUE(antiga.contains("versão anterior")) << antiga.toStdString();
    });
    naEstacao("estacao-a", [&] {
        EXPECT_EQ(lerEm(sessaoA, "CERTIFICADO_SENHA", id), "do tempo antigo");
        // A can still read it. Saving an unrelated field rewrites the secret with the installation
        // key, as the prefix check below shows.
        EXPECT_TRUE(gravarEm(sessaoA, "EMAIL", QStringLiteral("fiscal@estacoes.com")));
    });
    EXPECT_TRUE(doValor("SELECT CERTIFICADO_SENHA FROM TB_EMPRESA").startsWith(TChaveInstalacao::Prefixo()));
    naEstacao("estacao-b", [&] {
        EXPECT_EQ(lerEm(sessaoB, "CERTIFICADO_SENHA", id), "do tempo antigo");
        EXPECT_EQ(lerEm(sessaoB, "SMTP_SENHA", id), "senha de B");
    });

    // Only the sessions this test opened are disconnected; session A is the fixture's own.
    sessaoB->Conexao()->Desconectar();
    sessaoC->Conexao()->Desconectar();
}

// Each test runs once per entry of kBancosTeste, named by kNomeBancoTeste.
INSTANTIATE_TEST_SUITE_P(Bancos, EmissorReal, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

// --- certificates -----------------------------------------------------------------

// A self-signed A1 made with the openssl tool: CN "EMPRESA TESTE LTDA:12345678000195".
struct TPfxTeste {
    // The temporary folder and the files in it exist only while the struct lives, so Bytes and Pfx
    // must be used within its scope.
    QTemporaryDir Pasta;
    QString Pfx;
    QString NumeroSerie;
    // True only when all three openssl steps succeed. && skips the later steps after a failure.
    bool Ok = false;
    static inline const QString kSenha = QStringLiteral("senha-1234");

    TPfxTeste() {
        const QString chave = Pasta.filePath(QStringLiteral("chave.pem"));
        const QString cert = Pasta.filePath(QStringLiteral("cert.pem"));
        Pfx = Pasta.filePath(QStringLiteral("a1.pfx"));
        QString saida;
        // A 30-day validity is what the expiry checks compare with today plus 30.
        Ok = openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", chave, "-out", cert,
                      "-days", "30", "-subj", "/CN=EMPRESA TESTE LTDA:12345678000195"}) &&
             openssl({"pkcs12", "-export", "-inkey", chave, "-in", cert, "-out", Pfx, "-passout",
                      "pass:" + kSenha}) &&
             openssl({"x509", "-in", cert, "-noout", "-serial"}, &saida);
        // The serial output has the form serial=HEX, so the part after '=' is kept and uppercased:
        // "serial=0a1b" becomes "0A1B". If openssl failed, the output is empty and so is the
        // serial.
        NumeroSerie = saida.trimmed().section(QLatin1Char('='), 1).toUpper();
    }
    // Runs openssl from PATH. It succeeds only if the process ends within 30000 ms with exit code
    // 0, and standard output is read after it ends.
    static bool openssl(const QStringList& aArgs, QString* aSaida = nullptr) {
        QProcess p;
        p.start(QStringLiteral("openssl"), aArgs);
        const bool ok = p.waitForFinished(30000) && p.exitCode() == 0;
        if (aSaida) {
            *aSaida = QString::fromUtf8(p.readAllStandardOutput());
        }
        return ok;
    }
    QByteArray Bytes() const {
        QFile f(Pfx);
        // A file that cannot be opened gives an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// A fixture of its own so the certificate test gets a separate parameterized instantiation.
class EmissorRealCertificado : public EmissorReal {};

// The issuer columns the certificate actions use, one browsing row.
void doLinhaEmissor(TRecordSet& aCds, const QString& aTipo, const QString& aSenha) {
    // Only the five columns the certificate actions touch. After Post and AceitarAlteracoes the
    // row is in browsing state with no pending change, and CERTIFICADO stays null.
    aCds.DefinirEstrutura({{"ID_EMPRESA", TTipoCampo::tcInteger},
                           {"TIPO_CERTIFICADO", TTipoCampo::tcString, 10},
                           {"CERTIFICADO", TTipoCampo::tcBlob},
                           {"CERTIFICADO_NUMERO", TTipoCampo::tcString, 255},
                           {"CERTIFICADO_SENHA", TTipoCampo::tcString, 255}});
    aCds.Append();
    aCds.FieldByName("ID_EMPRESA").DefinirValor(1);
    aCds.FieldByName("TIPO_CERTIFICADO").DefinirValor(aTipo);
    aCds.FieldByName("CERTIFICADO_SENHA").DefinirValor(aSenha);
    aCds.Post();
    aCds.AceitarAlteracoes();
}

TEST(CertificadoEmissor, CarregaA1TestaEDataDeValidade) {
    const TPfxTeste pfx;
    ASSERT_TRUE(pfx.Ok);
    TDFeSSL ssl;
    TRecordSet cds;
    // Builds the secret reader from a generated key, with no database session.
    const TSegredoBanco segredos(TChaveInstalacao::doGerar());
    doLinhaEmissor(cds, QStringLiteral("A1"), QStringLiteral("errada"));
    // A wrong password leaves the row as it was.
    EXPECT_FALSE(mensagemDe([&] { TCertificadoEmissor::doCarregarA1(cds, pfx.Bytes(), ssl, segredos); }) ==
                 "<nenhum erro>");
    EXPECT_EQ(cds.Estado(), TEstadoRecordSet::Navegacao);
    EXPECT_TRUE(cds.FieldByName("CERTIFICADO").IsNulo());

    // The password as the database keeps it.
    doLinhaEmissor(cds, QStringLiteral("A1"), segredos.doProteger(TPfxTeste::kSenha));
    // Given the protected password, loading the file puts the row in edit state with the bytes,
    // the serial and tag 1 on the blob.
    TCertificadoEmissor::doCarregarArquivoA1(cds, pfx.Pfx, ssl, segredos);
    EXPECT_EQ(cds.Estado(), TEstadoRecordSet::Edicao);
    EXPECT_EQ(cds.FieldByName("CERTIFICADO").AsBytes(), pfx.Bytes());
    EXPECT_EQ(cds.FieldByName("CERTIFICADO").Tag(), 1); // always written by the UPDATE
    EXPECT_EQ(cds.FieldByName("CERTIFICADO_NUMERO").AsString(), pfx.NumeroSerie);
    cds.Post();

    const QDate validade = TCertificadoEmissor::doDataValidade(cds, segredos);
    // A tolerance of one day allows for the run crossing midnight.
    EXPECT_LE(qAbs(validade.daysTo(QDate::currentDate().addDays(30))), 1);
    // The password is passed in clear here. The report has five lines joined by CR LF.
    const QStringList linhas =
        TCertificadoEmissor::doTestarCertificado(ssl, QStringLiteral("A1"),
                                                 cds.FieldByName("CERTIFICADO_NUMERO").AsString(),
                                                 TPfxTeste::kSenha, cds.FieldByName("CERTIFICADO").AsBytes())
            .split(QStringLiteral("\r\n"));
    ASSERT_EQ(linhas.size(), 5);
    EXPECT_EQ(linhas[0], "Razão Social: EMPRESA TESTE LTDA");
    EXPECT_EQ(linhas[1], "CNPJ: 12345678000195");
    EXPECT_EQ(linhas[2], "Validade: " + validade.toString("dd/MM/yyyy"));
    EXPECT_EQ(linhas[3], "Nº de Série: " + pfx.NumeroSerie);
    EXPECT_TRUE(linhas[4].startsWith("Certificadora: ")) << linhas[4].toStdString();

    // Without the bytes, the number box holds the file's path.
    EXPECT_EQ(
        TCertificadoEmissor::doTestarCertificado(ssl, QStringLiteral("A1"), pfx.Pfx, TPfxTeste::kSenha, {})
            .split(QStringLiteral("\r\n"))
            .at(3),
        "Nº de Série: " + pfx.NumeroSerie);
}

// The PFX loaded on the register goes to the database with the serial, and the
// expiry is read back from the stored row.
TEST_P(EmissorRealCertificado, A1CarregadoEGravado) {
    if (!fPronto) {
        return;
    }
    const TPfxTeste pfx;
    ASSERT_TRUE(pfx.Ok);
    gravarNovo(QStringLiteral("COM CERTIFICADO"), QStringLiteral("12345678000195"), QStringLiteral("RUA A"));
    TRecordSet cds;
    localizar(cds, QStringLiteral("COM CERTIFICADO"));
    cds.Edit();
    cds.FieldByName("TIPO_CERTIFICADO").DefinirValor(QStringLiteral("A1"));
    // The clear password is set on the edited row; the save stores it protected.
    cds.FieldByName("CERTIFICADO_SENHA").DefinirValor(TPfxTeste::kSenha);
    TDFeSSL ssl;
    const TSegredoBanco segredos(*fSessao);
    TCertificadoEmissor::doCarregarA1(cds, pfx.Bytes(), ssl, segredos);
    EXPECT_TRUE(validacao().doGravar(cds, {}, false));

    const int id = idDe(QStringLiteral("COM CERTIFICADO"));
    // Reloading from the database proves the bytes and serial were written.
    emissores().doCarregaEmissor(id, cds);
    EXPECT_EQ(cds.FieldByName("CERTIFICADO").AsBytes(), pfx.Bytes());
    EXPECT_EQ(cds.FieldByName("CERTIFICADO_NUMERO").AsString(), pfx.NumeroSerie);
    EXPECT_LE(
        qAbs(TCertificadoEmissor::doDataValidade(cds, segredos).daysTo(QDate::currentDate().addDays(30))), 1);
    // The same from the program's issuer list, as the main window reads it.
    fDados->doCarregaEmissores();
    fDados->DefinirIdEmpresaEmissora(id);
    // Setting the ID and then locating positions the shared list on this issuer before its expiry
    // is read.
    fDados->doLocalizaEmissor();
    EXPECT_LE(qAbs(TCertificadoEmissor::doDataValidade(fDados->cdsEmissores, segredos)
                       .daysTo(QDate::currentDate().addDays(30))),
              1);
}

INSTANTIATE_TEST_SUITE_P(Bancos, EmissorRealCertificado, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

TEST(CertificadoEmissor, VerificacoesDoTesteEDaEscolha) {
    TDFeSSL ssl;
    const auto testar = [&](const QString& aTipo, const QString& aNumero, const QString& aSenha) {
        return mensagemDe([&] { TCertificadoEmissor::doTestarCertificado(ssl, aTipo, aNumero, aSenha, {}); });
    };
    // With type A1, a missing path or number is reported before a missing password. An empty type
    // with both present gives the type message.
    EXPECT_EQ(testar("A1", "", ""), "Informe o CAMINHO ou NÚMERO do certificado !");
    EXPECT_EQ(testar("A1", "/tmp/x.pfx", ""), "Informe o SENHA do certificado !");
    EXPECT_EQ(testar("", "/tmp/x.pfx", "s"), "Informe o Tipo do Certificado Digital !");
    EXPECT_EQ(mensagemDe([] { TCertificadoEmissor::doVerificarTipo({}); }),
              "Informe o Tipo do Certificado Digital !");

    TRecordSet cds;
    doLinhaEmissor(cds, QStringLiteral("A3"), QStringLiteral("1234"));
    // Choosing an A3 writes the chosen serial into CERTIFICADO_NUMERO.
    TCertificadoEmissor::doEscolherA3(cds, QStringLiteral("0A1B2C"));
    EXPECT_EQ(cds.FieldByName("CERTIFICADO_NUMERO").AsString(), "0A1B2C");

    // A fixed day keeps the results independent of the clock.
    const QDate hoje(2026, 12, 16);
    using E = TCertificadoEmissor::TEstadoLinha;
    // Expiry on the day itself gives VenceHoje, one day before gives Vencido, and one day after
    // gives Normal.
    EXPECT_EQ(TCertificadoEmissor::EstadoLinha(hoje, hoje), E::VenceHoje);
    EXPECT_EQ(TCertificadoEmissor::EstadoLinha(hoje.addDays(-1), hoje), E::Vencido);
    EXPECT_EQ(TCertificadoEmissor::EstadoLinha(hoje.addDays(1), hoje), E::Normal);
}

} // namespace
