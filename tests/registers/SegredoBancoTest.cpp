#include "registers/SegredoBanco.h"
#include "core/ProtecaoSegredo.h"
#include "data/HelperDataSet.h"
#include "support/MensagemErro.h"

#include <gtest/gtest.h>

namespace {

// Every test uses a machine identity of its own and gives the default back.
class SegredoBanco : public ::testing::Test {
protected:
    void SetUp() override { TProtecaoSegredo::DefinirIdentidadeMaquina("maquina-de-teste"); }
    void TearDown() override { TProtecaoSegredo::DefinirIdentidadeMaquina({}); }

    // ID (key), CERTIFICADO_SENHA, SMTP_SENHA and NOME, one row per pair of secrets, changes accepted.
    static void preencher(TRecordSet& aRs, const QList<QPair<QString, QString>>& aLinhas) {
        aRs.DefinirEstrutura({{"ID", TTipoCampo::tcInteger},
                              {"CERTIFICADO_SENHA", TTipoCampo::tcString, 255},
                              {"SMTP_SENHA", TTipoCampo::tcString, 200},
                              {"NOME", TTipoCampo::tcString, 20}});
        int id = 0;
        for (const auto& [certificado, smtp] : aLinhas) {
            aRs.Append();
            aRs.FieldByName("ID").DefinirValor(++id);
            aRs.FieldByName("CERTIFICADO_SENHA").DefinirValor(certificado);
            aRs.FieldByName("SMTP_SENHA").DefinirValor(smtp);
            aRs.Post();
        }
        aRs.AceitarAlteracoes();
        aRs.FieldByName("ID").DefinirMarca(TMarcaEscrita::Chave);
        aRs.First();
    }
};

TEST_F(SegredoBanco, ProtegeComPrefixoELeDeVolta) {
    const QString protegido = TSegredoBanco::doProteger(QStringLiteral("senha-ção 1234"));
    EXPECT_TRUE(protegido.startsWith("KARDO-AES1:"));
    EXPECT_FALSE(protegido.contains("1234"));
    EXPECT_EQ(TSegredoBanco::doLer(protegido), "senha-ção 1234");
    // Each protection has its own nonce.
    EXPECT_NE(TSegredoBanco::doProteger(QStringLiteral("senha-ção 1234")), protegido);
    // Nothing to protect twice, nothing to protect in an empty text.
    EXPECT_EQ(TSegredoBanco::doProteger(protegido), protegido);
    EXPECT_EQ(TSegredoBanco::doProteger({}), "");
    // Values of older versions are plain and read unchanged.
    EXPECT_EQ(TSegredoBanco::doLer(QStringLiteral("senha antiga")), "senha antiga");

    // A result wider than the column is refused instead of cut by the database.
    const QString erro = mensagemDe([] { TSegredoBanco::doProteger(QString(60, QLatin1Char('x')), 60); });
    EXPECT_TRUE(erro.startsWith("Senha muito longa")) << erro.toStdString();

    // Written on another machine: a clear error, never the cipher text as the secret.
    TProtecaoSegredo::DefinirIdentidadeMaquina("outra-maquina");
    EXPECT_TRUE(mensagemDe([&] { TSegredoBanco::doLer(protegido); }).contains("outro computador"));
}

TEST_F(SegredoBanco, RevelaAoCarregarSemMarcarComoAlterado) {
    const QString protegidoAqui = TSegredoBanco::doProteger(QStringLiteral("certificado"));
    TProtecaoSegredo::DefinirIdentidadeMaquina("outra-maquina");
    const QString protegidoLa = TSegredoBanco::doProteger(QStringLiteral("de lá"));
    TProtecaoSegredo::DefinirIdentidadeMaquina("maquina-de-teste");

    TRecordSet rs;
    preencher(rs, {{protegidoAqui, QStringLiteral("smtp em claro")}, {protegidoLa, QString()}});
    rs.Last();
    TSegredoBanco::doRevelarSegredos(rs, TSegredoBanco::CamposSegredoEmissor());
    EXPECT_EQ(rs.RecNo(), 2); // the cursor stays where it was

    rs.First();
    EXPECT_EQ(rs.FieldByName("CERTIFICADO_SENHA").AsString(), "certificado");
    EXPECT_EQ(rs.FieldByName("SMTP_SENHA").AsString(), "smtp em claro");
    // Taken as loaded: an edit that leaves the secrets alone does not write them.
    rs.Edit();
    rs.FieldByName("NOME").DefinirValor(QStringLiteral("outro nome"));
    TSegredoBanco::doProtegerAlterados(rs, TSegredoBanco::CamposSegredoEmissor());
    const QString sql = THelperDataSet::doMontaSQLUpdate(QStringLiteral("T"), rs);
    EXPECT_TRUE(sql.contains("NOME")) << sql.toStdString();
    EXPECT_FALSE(sql.contains("SENHA")) << sql.toStdString();

    // The value of another machine stays as stored; using it tells why it cannot.
    rs.Next();
    EXPECT_EQ(rs.FieldByName("CERTIFICADO_SENHA").AsString(), protegidoLa);
    EXPECT_TRUE(mensagemDe([&] {
                    TSegredoBanco::doLerSegredo(rs.FieldByName("CERTIFICADO_SENHA"));
                }).contains("outro computador"));
}

TEST_F(SegredoBanco, ProtegeSoOQueFoiDigitado) {
    TRecordSet rs;
    preencher(rs, {{QStringLiteral("velha"), QStringLiteral("smtp velha")}});
    rs.Edit();
    rs.FieldByName("CERTIFICADO_SENHA").DefinirValor(QStringLiteral("nova"));
    // Assigned again with the same value: not a change.
    rs.FieldByName("SMTP_SENHA").DefinirValor(QStringLiteral("smtp velha"));
    TSegredoBanco::doProtegerAlterados(rs, TSegredoBanco::CamposSegredoEmissor());
    EXPECT_TRUE(TProtecaoSegredo::IsProtegido(rs.FieldByName("CERTIFICADO_SENHA").AsString()));
    EXPECT_EQ(TSegredoBanco::doLerSegredo(rs.FieldByName("CERTIFICADO_SENHA")), "nova");
    EXPECT_EQ(rs.FieldByName("SMTP_SENHA").AsString(), "smtp velha");

    // A new row: every typed secret; an empty one stays empty.
    rs.Append();
    rs.FieldByName("ID").DefinirValor(9);
    rs.FieldByName("SMTP_SENHA").DefinirValor(QStringLiteral("chave da api"));
    TSegredoBanco::doProtegerAlterados(rs, TSegredoBanco::CamposSegredoEmissor());
    EXPECT_TRUE(rs.FieldByName("CERTIFICADO_SENHA").IsNulo());
    EXPECT_TRUE(TProtecaoSegredo::IsProtegido(rs.FieldByName("SMTP_SENHA").AsString()));
    TListaParametros parametros;
    THelperDataSet::doMontaSQLInsert(QStringLiteral("T"), rs);
    THelperDataSet::doMontaParametrosInsert(parametros, rs);
    for (const TParametro& p : parametros) {
        EXPECT_FALSE(p.Valor.toString().contains("chave da api")) << p.Nome.toStdString();
    }
}

} // namespace
