#include "support/Apoio.h"
#include "support/MensagemErro.h"
#include "ui/VinculoRegistro.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QTimeEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// An invoice's issue and departure date-times: one set, one null.
TEST(VinculoDataHora, EditorDeDataHoraComNuloVazio) {
    TRecordSet rs;
    rs.DefinirEstrutura({{"DH_EMISSAO", TTipoCampo::tcDateTime}, {"DH_SAIDA", TTipoCampo::tcDateTime}});
    const QDateTime emissao(QDate(2026, 3, 9), QTime(14, 5, 9));
    rs.Append();
    rs.FieldByName("DH_EMISSAO").DefinirValor(emissao);
    rs.Post();
    rs.AceitarAlteracoes();

    QWidget tela;
    auto* edtEmissao = new QDateTimeEdit(&tela);
    auto* edtSaida = new QDateTimeEdit(&tela);
    edtEmissao->setDisplayFormat("dd/MM/yyyy HH:mm:ss");
    edtSaida->setDisplayFormat("dd/MM/yyyy HH:mm:ss");
    edtSaida->move(0, 30);
    TVinculoRegistro vinculo(rs);
    vinculo.doVincular(edtEmissao, "DH_EMISSAO");
    vinculo.doVincular(edtSaida, "DH_SAIDA");
    tela.resize(200, 60);
    tela.show();

    EXPECT_EQ(edtEmissao->dateTime(), emissao);
    EXPECT_EQ(edtEmissao->text(), "09/03/2026 14:05:09");
    EXPECT_EQ(edtSaida->text().trimmed(), ""); // null shows empty
    tela.grab().save(QDir(doPastaCapturas()).filePath("vinculo_data_hora.png"));
    EXPECT_EQ(rs.Estado(), TEstadoRecordSet::Navegacao); // showing is no edit

    // Typing a value writes it; going back to the empty box writes null.
    const QDateTime saida(QDate(2026, 3, 10), QTime(8, 0));
    edtSaida->setDateTime(saida);
    EXPECT_EQ(rs.Estado(), TEstadoRecordSet::Edicao);
    EXPECT_EQ(rs.FieldByName("DH_SAIDA").AsDateTime(), saida);
    edtEmissao->setDateTime(edtEmissao->minimumDateTime());
    EXPECT_TRUE(rs.FieldByName("DH_EMISSAO").IsNulo());

    // After a cancel, doCarregar shows the stored values again.
    rs.Cancel();
    vinculo.doCarregar();
    EXPECT_EQ(edtEmissao->dateTime(), emissao);
    EXPECT_EQ(edtSaida->text().trimmed(), "");

    // A time-only editor is not a date-time editor.
    EXPECT_EQ(mensagemDe([&] { vinculo.doVincular(new QTimeEdit(&tela), "DH_SAIDA"); }),
              "Controle  não pode ser vinculado ao campo DH_SAIDA.");
}

} // namespace
