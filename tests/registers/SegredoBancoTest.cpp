#include "registers/SegredoBanco.h"
#include "core/ProtecaoSegredo.h"
#include "data/HelperDataSet.h"
#include "support/MensagemErro.h"

#include <gtest/gtest.h>

namespace {

// Every test uses a machine identity of its own and gives the default back;
// fSegredos protects with an installation key.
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
    // The UPDATE of the current row after an edit of NOME only.
    QString updateSoDoNome(TRecordSet& aRs, const TSegredoBanco& aSegredos) const {
        aRs.Edit();
        aRs.FieldByName("NOME").DefinirValor(QStringLiteral("outro nome"));
        aSegredos.doProtegerAlterados(aRs, TSegredoBanco::CamposSegredoEmissor());
        return THelperDataSet::doMontaSQLUpdate(QStringLiteral("T"), aRs);
    }

    const TChaveInstalacaoPtr fChave = TChaveInstalacao::doGerar();
    const TSegredoBanco fSegredos{fChave};
};

TEST_F(SegredoBanco, ProtegeComAChaveDeInstalacaoELeTodasAsFormas) {
    const QString protegido = fSegredos.doProteger(QStringLiteral("senha-ção 1234"));
    EXPECT_TRUE(protegido.startsWith(TChaveInstalacao::Prefixo())) << protegido.toStdString();
    EXPECT_FALSE(protegido.contains("1234"));
    EXPECT_EQ(fSegredos.doLer(protegido), "senha-ção 1234");
    // Nothing to protect twice, nothing to protect in an empty text.
    EXPECT_EQ(fSegredos.doProteger(protegido), protegido);
    EXPECT_EQ(fSegredos.doProteger({}), "");
    // Values of older versions: plain ones read unchanged, machine-bound ones on their machine.
    EXPECT_EQ(fSegredos.doLer(QStringLiteral("senha antiga")), "senha antiga");
    const QString dessaMaquina = TProtecaoSegredo::doProteger(QStringLiteral("presa à máquina"));
    EXPECT_EQ(fSegredos.doLer(dessaMaquina), "presa à máquina");

    // A result wider than the column is refused instead of cut by the database.
    const QString erro = mensagemDe([&] { fSegredos.doProteger(QString(60, QLatin1Char('x')), 60); });
    EXPECT_TRUE(erro.startsWith("Senha muito longa")) << erro.toStdString();

    // Another machine with the same installation key reads the new form, not the old one.
    TProtecaoSegredo::DefinirIdentidadeMaquina("outra-maquina");
    EXPECT_EQ(fSegredos.doLer(protegido), "senha-ção 1234");
    const QString antiga = mensagemDe([&] { fSegredos.doLer(dessaMaquina); });
    EXPECT_TRUE(antiga.contains("versão anterior")) << antiga.toStdString();
    EXPECT_FALSE(antiga.contains("presa")) << antiga.toStdString();

    // Another installation's key, or none: a clear error, never the cipher text as the secret.
    EXPECT_TRUE(mensagemDe([&] {
                    TSegredoBanco(TChaveInstalacao::doGerar()).doLer(protegido);
                }).contains("outra chave de instalação"));
    for (const TChaveInstalacaoPtr& semChave : {TChaveInstalacaoPtr(), TChaveInstalacao::doAusente()}) {
        const TSegredoBanco segredos(semChave);
        EXPECT_EQ(mensagemDe([&] { segredos.doLer(protegido); }), TChaveInstalacao::MensagemAusente());
        EXPECT_EQ(mensagemDe([&] { segredos.doProteger(QStringLiteral("x")); }),
                  TChaveInstalacao::MensagemAusente());
        EXPECT_EQ(segredos.doLer(QStringLiteral("senha antiga")), "senha antiga");
    }
}

TEST_F(SegredoBanco, RevelaParaEditarSemRegravarOIntocado) {
    const QString protegidoAqui = fSegredos.doProteger(QStringLiteral("certificado"));
    const QString outraChave = TSegredoBanco(TChaveInstalacao::doGerar()).doProteger(QStringLiteral("de lá"));

    TRecordSet rs;
    preencher(rs, {{protegidoAqui, QStringLiteral("smtp em claro")}, {outraChave, QString()}});
    rs.Last();
    fSegredos.doRevelarSegredos(rs, TSegredoBanco::CamposSegredoEmissor());
    EXPECT_EQ(rs.RecNo(), 2); // the cursor stays where it was

    rs.First();
    EXPECT_EQ(rs.FieldByName("CERTIFICADO_SENHA").AsString(), "certificado");
    EXPECT_EQ(rs.FieldByName("CERTIFICADO_SENHA").ValorAntigo().toString(), protegidoAqui);
    EXPECT_EQ(rs.FieldByName("SMTP_SENHA").AsString(), "smtp em claro");
    // An edit that leaves the secrets alone does not write them, and the row
    // (which the field log reads) holds the stored form again.
    const QString sql = updateSoDoNome(rs, fSegredos);
    EXPECT_TRUE(sql.contains("NOME")) << sql.toStdString();
    EXPECT_FALSE(sql.contains("SENHA")) << sql.toStdString();
    EXPECT_EQ(rs.FieldByName("CERTIFICADO_SENHA").AsString(), protegidoAqui);

    // The value of another key stays as stored; using it tells why it cannot.
    rs.Next();
    EXPECT_EQ(rs.FieldByName("CERTIFICADO_SENHA").AsString(), outraChave);
    EXPECT_TRUE(mensagemDe([&] {
                    fSegredos.doLerSegredo(rs.FieldByName("CERTIFICADO_SENHA"));
                }).contains("outra chave de instalação"));
    const QString sqlOutra = updateSoDoNome(rs, fSegredos);
    EXPECT_FALSE(sqlOutra.contains("SENHA")) << sqlOutra.toStdString();
}

// A value of the earlier machine-bound form is written again with the
// installation key by the next save on its machine - when the key is there.
TEST_F(SegredoBanco, FormaAnteriorRegravadaComAChaveDeInstalacao) {
    const QString dessaMaquina = TProtecaoSegredo::doProteger(QStringLiteral("do pfx"));
    TRecordSet rs;
    preencher(rs, {{dessaMaquina, QStringLiteral("smtp em claro")}});
    fSegredos.doRevelarSegredos(rs, TSegredoBanco::CamposSegredoEmissor());
    EXPECT_EQ(rs.FieldByName("CERTIFICADO_SENHA").AsString(), "do pfx");

    const QString sql = updateSoDoNome(rs, fSegredos);
    EXPECT_TRUE(sql.contains("CERTIFICADO_SENHA")) << sql.toStdString();
    EXPECT_FALSE(sql.contains("SMTP_SENHA")) << sql.toStdString(); // a plain value is left alone
    const QString regravado = rs.FieldByName("CERTIFICADO_SENHA").AsString();
    EXPECT_TRUE(regravado.startsWith(TChaveInstalacao::Prefixo())) << regravado.toStdString();
    TProtecaoSegredo::DefinirIdentidadeMaquina("outra-maquina");
    EXPECT_EQ(fSegredos.doLer(regravado), "do pfx");

    // Without the key the save goes on, the old value untouched.
    TProtecaoSegredo::DefinirIdentidadeMaquina("maquina-de-teste");
    const TSegredoBanco semChave(TChaveInstalacao::doAusente());
    preencher(rs, {{dessaMaquina, QString()}});
    semChave.doRevelarSegredos(rs, TSegredoBanco::CamposSegredoEmissor());
    const QString sqlSemChave = updateSoDoNome(rs, semChave);
    EXPECT_FALSE(sqlSemChave.contains("SENHA")) << sqlSemChave.toStdString();
    EXPECT_EQ(rs.FieldByName("CERTIFICADO_SENHA").AsString(), dessaMaquina);
    // ... but a typed one needs it.
    rs.Edit();
    rs.FieldByName("SMTP_SENHA").DefinirValor(QStringLiteral("nova"));
    EXPECT_EQ(mensagemDe([&] { semChave.doProtegerAlterados(rs, TSegredoBanco::CamposSegredoEmissor()); }),
              TChaveInstalacao::MensagemAusente());
}

TEST_F(SegredoBanco, ProtegeSoOQueFoiDigitado) {
    TRecordSet rs;
    preencher(rs, {{QStringLiteral("velha"), QStringLiteral("smtp velha")}});
    rs.Edit();
    rs.FieldByName("CERTIFICADO_SENHA").DefinirValor(QStringLiteral("nova"));
    // Assigned again with the same value: not a change.
    rs.FieldByName("SMTP_SENHA").DefinirValor(QStringLiteral("smtp velha"));
    fSegredos.doProtegerAlterados(rs, TSegredoBanco::CamposSegredoEmissor());
    EXPECT_TRUE(TChaveInstalacao::IsProtegido(rs.FieldByName("CERTIFICADO_SENHA").AsString()));
    EXPECT_EQ(fSegredos.doLerSegredo(rs.FieldByName("CERTIFICADO_SENHA")), "nova");
    EXPECT_EQ(rs.FieldByName("SMTP_SENHA").AsString(), "smtp velha");

    // A new row: every typed secret; an empty one stays empty.
    rs.Append();
    rs.FieldByName("ID").DefinirValor(9);
    rs.FieldByName("SMTP_SENHA").DefinirValor(QStringLiteral("chave da api"));
    fSegredos.doProtegerAlterados(rs, TSegredoBanco::CamposSegredoEmissor());
    EXPECT_TRUE(rs.FieldByName("CERTIFICADO_SENHA").IsNulo());
    EXPECT_TRUE(TChaveInstalacao::IsProtegido(rs.FieldByName("SMTP_SENHA").AsString()));
    TListaParametros parametros;
    THelperDataSet::doMontaSQLInsert(QStringLiteral("T"), rs);
    THelperDataSet::doMontaParametrosInsert(parametros, rs);
    for (const TParametro& p : parametros) {
        EXPECT_FALSE(p.Valor.toString().contains("chave da api")) << p.Nome.toStdString();
    }
}

} // namespace
