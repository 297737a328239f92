/*
 * Checks TRecordSet, an in-memory table of typed fields, through gtest. It covers field lookup,
 * the cursor, the insert/edit/post/cancel/delete states, value conversion and display formats, and
 * old versus new values until AceitarAlteracoes. It also covers filters, Localizar, and copying
 * from another record set or a SQLite query. Most tests start from the RecordSetBase fixture's
 * three accepted rows and check both the data and the cursor after each step. Refusals are checked
 * by the exact Portuguese text that mensagemDe returns for a lambda. CopiaDeConsulta registers a
 * named SQLite connection for each test and removes it in TearDown.
 */
#include "data/RecordSet.h"
#include "core/Erro.h"
#include "support/Apoio.h"
#include "support/MensagemErro.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>

namespace {

// ID, NOME, VALOR (2 decimals), DATA, FOTO, with rows (1, "um"), (2, "dois"),
// (3, "três") loaded and accepted.
class RecordSetBase : public ::testing::Test {
protected:
    // Each row is appended, filled and posted in turn, because a field refuses values unless the
    // record is in insertion or edit. AceitarAlteracoes then makes these the old values, so tests
    // begin with no pending changes. First puts the cursor back on ID 1.
    void SetUp() override {
        // The fourth value of an entry is the scale, read back as 2 through Escala in the first
        // test.
        fRs.DefinirEstrutura({{"ID", TTipoCampo::tcInteger},
                              {"NOME", TTipoCampo::tcString, 60},
                              {"VALOR", TTipoCampo::tcBCD, 0, 2},
                              {"DATA", TTipoCampo::tcDate},
                              {"FOTO", TTipoCampo::tcBlob}});
        const QStringList nomes{"um", "dois", "três"};
        for (int i = 0; i < nomes.size(); ++i) {
            fRs.Append();
            fRs.FieldByName("ID").DefinirValor(i + 1);
            fRs.FieldByName("NOME").DefinirValor(nomes[i]);
            fRs.Post();
        }
        fRs.AceitarAlteracoes();
        fRs.First();
    }

    // Walks from First to Eof collecting ID, and leaves the cursor at Eof. Callers that need a
    // position afterwards must move again; with three rows RecNo is then 3.
    QList<qlonglong> ids() {
        QList<qlonglong> r;
        for (fRs.First(); !fRs.Eof(); fRs.Next()) {
            r << fRs.FieldByName("ID").AsInteger();
        }
        return r;
    }

    // gtest builds a new fixture object per test, so every test gets its own fresh record set.
    TRecordSet fRs;
};

// Names are matched without case: "valor" finds the very object Campo(2) returns, which keeps its
// declared upper-case name. Adding "id" collides with "ID" for the same reason.
TEST_F(RecordSetBase, EstruturaENomesSemDistinguirMaiusculas) {
    EXPECT_EQ(fRs.QuantidadeCampos(), 5);
    TCampo& valor = fRs.FieldByName("valor");
    EXPECT_EQ(&valor, &fRs.Campo(2));
    EXPECT_EQ(valor.Nome(), "VALOR");
    EXPECT_EQ(valor.Escala(), 2);
    EXPECT_EQ(valor.Indice(), 2);
    // Fields defined through DefinirEstrutura get the Armazenado write mark unless told otherwise.
    EXPECT_EQ(valor.Marca(), TMarcaEscrita::Armazenado);
    // FindField returns nullptr for an unknown name, while FieldByName refuses with a message.
    EXPECT_EQ(fRs.FindField("NADA"), nullptr);
    EXPECT_EQ(mensagemDe([this] { fRs.FieldByName("NADA"); }), "Campo NADA não encontrado");
    EXPECT_EQ(mensagemDe([this] { fRs.AdicionarCampo({"id", TTipoCampo::tcString}); }), "Campo id duplicado");
}

TEST_F(RecordSetBase, NavegacaoComoNumDataSet) {
    EXPECT_EQ(ids(), (QList<qlonglong>{1, 2, 3}));
    // Past the last row the cursor still reports RecNo 3, not 4.
    EXPECT_TRUE(fRs.Eof());
    EXPECT_EQ(fRs.RecNo(), 3);

    // Last already sets Eof, so a reverse loop must test Bof rather than Eof.
    fRs.Last();
    EXPECT_TRUE(fRs.Eof());
    QList<qlonglong> inverso;
    // Prior from row 1 sets Bof, so the loop reads 3, 2, 1 and stops.
    for (; !fRs.Bof(); fRs.Prior()) {
        inverso << fRs.FieldByName("ID").AsInteger();
    }
    EXPECT_EQ(inverso, (QList<qlonglong>{3, 2, 1}));

    // MoverPara counts from 1. Out-of-range 4 and 0 return false and leave the cursor where it
    // was, at 2.
    EXPECT_TRUE(fRs.MoverPara(2));
    EXPECT_EQ(fRs.FieldByName("NOME").AsString(), "dois");
    EXPECT_FALSE(fRs.MoverPara(4));
    EXPECT_FALSE(fRs.MoverPara(0));
    EXPECT_EQ(fRs.RecNo(), 2);

    // An empty set with a field is both Eof and Bof with RecNo 0. Its field reads as null, and
    // Edit and Delete refuse.
    TRecordSet vazio;
    vazio.AdicionarCampo({"A", TTipoCampo::tcInteger});
    EXPECT_TRUE(vazio.Eof());
    EXPECT_TRUE(vazio.Bof());
    EXPECT_EQ(vazio.RecNo(), 0);
    EXPECT_TRUE(vazio.Campo(0).IsNulo());
    EXPECT_EQ(mensagemDe([&] { vazio.Edit(); }), "Não há registro para editar");
    EXPECT_EQ(mensagemDe([&] { vazio.Delete(); }), "Não há registro para excluir");
}

TEST_F(RecordSetBase, InserirAnexarCancelarExcluir) {
    fRs.MoverPara(2);
    // Insert at row 2 places the new row before the current one. RecordCount stays 3 until Post;
    // after Post the cursor is on the new row at position 2, giving 1, 10, 2, 3.
    fRs.Insert();
    EXPECT_EQ(fRs.Estado(), TEstadoRecordSet::Insercao);
    EXPECT_EQ(fRs.RecordCount(), 3);
    fRs.FieldByName("ID").DefinirValor(10);
    fRs.Post();
    EXPECT_EQ(fRs.RecNo(), 2);
    EXPECT_EQ(ids(), (QList<qlonglong>{1, 10, 2, 3}));

    // Cancel drops an appended row entirely. Cancel on an edit restores the row's value, so row 3
    // reads ID 2 again.
    fRs.Append();
    fRs.FieldByName("ID").DefinirValor(20);
    fRs.Cancel();
    EXPECT_EQ(ids(), (QList<qlonglong>{1, 10, 2, 3}));

    fRs.MoverPara(3);
    fRs.Edit();
    fRs.FieldByName("ID").DefinirValor(99);
    fRs.Cancel();
    EXPECT_EQ(fRs.FieldByName("ID").AsInteger(), 2);

    // Deleting every row from the first one, the way screens clear a list.
    fRs.First();
    // Deleting row 1 moves the cursor to the next row (ID 10). Deleting the last row (ID 3) leaves
    // it on the new last row, ID 2, with Eof true.
    fRs.Delete();
    EXPECT_EQ(fRs.FieldByName("ID").AsInteger(), 10);
    fRs.Last();
    fRs.Delete();
    EXPECT_TRUE(fRs.Eof());
    EXPECT_EQ(fRs.FieldByName("ID").AsInteger(), 2);
    fRs.First();
    while (!fRs.Eof()) {
        fRs.Delete();
    }
    EXPECT_TRUE(fRs.IsEmpty());
}

TEST_F(RecordSetBase, MoverDuranteEdicaoGravaAsAlteracoes) {
    fRs.Edit();
    fRs.FieldByName("NOME").DefinirValor("UM");
    // Next while editing posts the edit and returns to Navegacao, so the change survives the move.
    fRs.Next();
    EXPECT_EQ(fRs.Estado(), TEstadoRecordSet::Navegacao);
    fRs.First();
    EXPECT_EQ(fRs.FieldByName("NOME").AsString(), "UM");

    // An inserted row nobody filled in goes away.
    fRs.Append();
    fRs.First();
    EXPECT_EQ(fRs.RecordCount(), 3);
}

TEST_F(RecordSetBase, RecusasComMensagemEmPortugues) {
    // A value set while merely browsing is refused.
    EXPECT_EQ(mensagemDe([this] { fRs.FieldByName("NOME").DefinirValor("x"); }),
              "Não é possível alterar o campo NOME: o registro não está em edição nem em inclusão");
    // Required and read-only are per-field flags. Read-only is checked on each assignment;
    // required is checked only at Post.
    fRs.FieldByName("NOME").DefinirObrigatorio(true);
    fRs.FieldByName("DATA").DefinirSomenteLeitura(true);
    fRs.Append();
    fRs.FieldByName("ID").DefinirValor(4);
    EXPECT_EQ(mensagemDe([this] { fRs.FieldByName("DATA").DefinirValor(QDate(2024, 1, 1)); }),
              "O campo DATA é somente leitura");
    // The text "quatro" does not convert to an integer, so the assignment is refused.
    EXPECT_EQ(mensagemDe([this] { fRs.FieldByName("ID").DefinirValor("quatro"); }),
              "Valor 'quatro' inválido para o campo ID");
    // A failed Post keeps the set in Insercao, so the row can be completed and posted again,
    // giving 4 rows.
    EXPECT_EQ(mensagemDe([this] { fRs.Post(); }), "O campo NOME é obrigatório");
    EXPECT_EQ(fRs.Estado(), TEstadoRecordSet::Insercao);
    fRs.FieldByName("NOME").DefinirValor("quatro");
    fRs.Post();
    EXPECT_EQ(fRs.RecordCount(), 4);
}

TEST_F(RecordSetBase, ValoresAntigosENovosAteAceitar) {
    TCampo& id = fRs.FieldByName("ID");
    TCampo& nome = fRs.FieldByName("NOME");
    TCampo& valor = fRs.FieldByName("VALOR");
    // ValorAntigo is the value as last accepted, and ValorNovo exists only for a field changed
    // since then; IsModificado follows ValorNovo.
    EXPECT_FALSE(nome.IsModificado());
    EXPECT_FALSE(nome.ValorNovo().has_value());

    fRs.Edit();
    nome.DefinirValor("primeiro");
    valor.DefinirValor(12.5);
    EXPECT_EQ(nome.ValorAntigo(), "um");
    fRs.Post();
    // After the edit, NOME reads old "um" and new "primeiro", and VALOR reads old null and new
    // 12.5. ID was untouched, so it has no new value and its old value is 1 as a qlonglong.
    EXPECT_EQ(nome.ValorAntigo(), "um");
    EXPECT_EQ(nome.ValorNovo(), QVariant("primeiro"));
    EXPECT_TRUE(valor.ValorAntigo().isNull());
    EXPECT_EQ(valor.ValorNovo(), QVariant(12.5));
    EXPECT_FALSE(id.IsModificado());
    EXPECT_FALSE(id.ValorNovo().has_value());
    EXPECT_EQ(id.ValorAntigo(), QVariant(qlonglong(1)));

    // A second edit keeps the original values and the earlier marks.
    fRs.Edit();
    // The second edit does not move "primeiro" into ValorAntigo, and VALOR stays marked though not
    // touched again.
    nome.DefinirValor("1º");
    fRs.Post();
    EXPECT_EQ(nome.ValorAntigo(), "um");
    EXPECT_TRUE(valor.IsModificado());

    // The other rows are untouched; a new row has no old values.
    fRs.Next();
    // nome is a reference to the field, and its marks follow the current row, so on row 2 it
    // reports no change.
    EXPECT_FALSE(nome.IsModificado());
    fRs.Append();
    nome.DefinirValor("novo");
    fRs.Post();
    // An appended row has null old values, and only the fields given a value are marked.
    EXPECT_TRUE(nome.ValorAntigo().isNull());
    EXPECT_TRUE(nome.IsModificado());
    EXPECT_FALSE(id.IsModificado());

    // AceitarAlteracoes turns every new value into the old one and clears the marks on all rows,
    // so row 1 now has old value "1º".
    fRs.AceitarAlteracoes();
    fRs.First();
    EXPECT_EQ(nome.ValorAntigo(), "1º");
    EXPECT_FALSE(nome.ValorNovo().has_value());
    EXPECT_FALSE(valor.IsModificado());
}

TEST_F(RecordSetBase, ValoresGuardadosNoTipoDoCampo) {
    fRs.Edit();
    struct Caso {
        const char* campo;
        QVariant entrada;
        QVariant guardado;
    };
    // Each input is converted to the field's type before storage. For ID, text and int become
    // qlonglong. For VALOR, "." or "," as separator both give 1234.56 as a double. A number stored
    // in NOME becomes the text "12.5". A date text or a QDateTime becomes a QDate, dropping the
    // time. Bytes stay bytes, zero byte included.
    for (const Caso& c :
         {Caso{"ID", "42", qlonglong(42)}, Caso{"ID", 7, qlonglong(7)}, Caso{"VALOR", "1234.56", 1234.56},
          Caso{"VALOR", "1234,56", 1234.56}, Caso{"VALOR", 3, 3.0}, Caso{"NOME", 12.5, "12.5"},
          Caso{"DATA", "2024-02-29", QDate(2024, 2, 29)},
          Caso{"DATA", QDateTime(QDate(2024, 3, 1), QTime(10, 0)), QDate(2024, 3, 1)},
          Caso{"FOTO", QByteArray("\x00\xff", 2), QByteArray("\x00\xff", 2)}}) {
        TCampo& campo = fRs.FieldByName(c.campo);
        campo.DefinirValor(c.entrada);
        // The meta type is compared on its own so the stored type is fixed, not only the value.
        EXPECT_EQ(campo.Valor().metaType(), c.guardado.metaType()) << c.campo;
        EXPECT_EQ(campo.Valor(), c.guardado) << c.campo;
    }
    // An empty text clears a text field; Limpar clears any field.
    fRs.FieldByName("NOME").DefinirValor(QString(""));
    EXPECT_TRUE(fRs.FieldByName("NOME").IsNulo());
    // A blank text clears a numeric field as well.
    fRs.FieldByName("VALOR").DefinirValor(" ");
    EXPECT_TRUE(fRs.FieldByName("VALOR").IsNulo());
    fRs.FieldByName("ID").Limpar();
    EXPECT_TRUE(fRs.FieldByName("ID").IsNulo());
    // A null field reads as 0 or as empty text.
    EXPECT_EQ(fRs.FieldByName("ID").AsInteger(), 0);
    EXPECT_EQ(fRs.FieldByName("NOME").AsString(), "");
    // DATA is not null here because it still holds 2024-03-01 from the last case above.
    EXPECT_FALSE(fRs.FieldByName("DATA").AsDateTime().isNull());
}

TEST(RecordSet, LeiturasConvertidasETextoDeExibicao) {
    TRecordSet rs;
    rs.DefinirEstrutura({{"R", TTipoCampo::tcFloat},
                         {"I", TTipoCampo::tcLargeint},
                         {"B", TTipoCampo::tcBoolean},
                         {"D", TTipoCampo::tcDate},
                         {"DH", TTipoCampo::tcDateTime},
                         {"T", TTipoCampo::tcString}});
    rs.Append();
    rs.FieldByName("R").DefinirValor(1234567.5);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. Reading it back exactly shows
    // tcLargeint keeps a 64-bit integer.
    rs.FieldByName("I").DefinirValor(Q_INT64_C(9007199254740993));
    // The text "S" is taken as true for a boolean field.
    rs.FieldByName("B").DefinirValor("S");
    rs.FieldByName("D").DefinirValor(QDate(2025, 3, 3));
    rs.FieldByName("DH").DefinirValor(QDateTime(QDate(2025, 3, 3), QTime(14, 5, 9)));
    rs.FieldByName("T").DefinirValor(" 15 ");
    rs.Post();

    // AsString gives the raw value with "." as the decimal point. AsInteger rounds 1234567.5 up to
    // 1234568.
    EXPECT_EQ(rs.FieldByName("R").AsString(), "1234567.5");
    EXPECT_EQ(rs.FieldByName("R").AsInteger(), 1234568);
    EXPECT_EQ(rs.FieldByName("I").AsInteger(), Q_INT64_C(9007199254740993));
    EXPECT_TRUE(rs.FieldByName("B").AsBoolean());
    // " 15 " reads as 15 despite the spaces.
    EXPECT_EQ(rs.FieldByName("T").AsInteger(), 15);
    // A date reads as ISO text or as a midnight QDateTime, but never as a number.
    EXPECT_EQ(rs.FieldByName("D").AsString(), "2025-03-03");
    EXPECT_EQ(rs.FieldByName("D").AsDateTime(), QDateTime(QDate(2025, 3, 3), QTime(0, 0)));
    EXPECT_EQ(mensagemDe([&] { rs.FieldByName("D").AsFloat(); }),
              "Valor '2025-03-03' do campo D não é um número");

    struct Caso {
        const char* campo;
        const char* formato;
        const char* texto;
    };
    // TextoExibicao shows "," for decimals and "." for thousands even with no format, and dates as
    // dd/mm/yyyy. "0" forces a digit and pads with zeros, and "#,##0" groups digits by three.
    // "Sim;Não" gives the text for true, dates use mm for the month and nn for minutes, and text
    // shows unchanged.
    for (const Caso& c :
         {Caso{"R", "", "1234567,5"}, Caso{"R", "#,##0.00", "1.234.567,50"},
          Caso{"R", "0.000", "1234567,500"}, Caso{"I", "#,##0", "9.007.199.254.740.993"},
          Caso{"I", "0.00", "9007199254740993,00"},
          Caso{"I", "0000000000000000000000", "0000009007199254740993"}, Caso{"B", "", "True"},
          Caso{"B", "Sim;Não", "Sim"}, Caso{"D", "", "03/03/2025"}, Caso{"D", "mm/yyyy", "03/2025"},
          Caso{"DH", "", "03/03/2025 14:05:09"}, Caso{"DH", "dd/mm/yyyy hh:nn", "03/03/2025 14:05"},
          Caso{"T", "", " 15 "},
          // Literal text around the digits is kept, quoted or not.
          Caso{"R", "R$ #,##0.00", "R$ 1.234.567,50"}, Caso{"R", "'R$ '#,##0.00", "R$ 1.234.567,50"},
          Caso{"R", "#0.0 %", "1234567,5 %"}, Caso{"I", "Qtd. #,##0", "Qtd. 9.007.199.254.740.993"}}) {
        // Formats are read as UTF-8 so "Não" keeps its accent.
        rs.FieldByName(c.campo).DefinirFormatoExibicao(QString::fromUtf8(c.formato));
        EXPECT_EQ(rs.FieldByName(c.campo).TextoExibicao(), QString::fromUtf8(c.texto))
            << c.campo << " " << c.formato;
    }
}

TEST(RecordSet, TextoDeExibicaoDeUmValor) {
    // doTextoExibicao formats a loose value by field type without a record set. A negative number
    // keeps its sign after the literal prefix, and a null double gives empty text.
    EXPECT_EQ(doTextoExibicao(4.5, TTipoCampo::tcBCD, "% #0.00"), "% 4,50");
    EXPECT_EQ(doTextoExibicao(1234.56, TTipoCampo::tcFMTBcd, "R$ #,##0.00"), "R$ 1.234,56");
    EXPECT_EQ(doTextoExibicao(-1234.56, TTipoCampo::tcFloat, "R$ #,##0.00"), "R$ -1.234,56");
    EXPECT_EQ(doTextoExibicao(13, TTipoCampo::tcInteger, "000000"), "000013");
    EXPECT_EQ(doTextoExibicao(QVariant(QMetaType::fromType<double>()), TTipoCampo::tcFloat, "R$ #0.00"), "");
}

TEST_F(RecordSetBase, FiltroMostraSoAsLinhasAceitas) {
    // Once filtered, RecordCount, navigation and ValorNaLinha count only the visible rows.
    // ValorNaLinha(0, 0) is the first visible row's ID, 2, not the ID 1 of the first stored row.
    fRs.DefinirFiltro("NOME", "dois");
    EXPECT_TRUE(fRs.IsFiltrado());
    EXPECT_EQ(fRs.RecordCount(), 1);
    EXPECT_EQ(ids(), QList<qlonglong>({2}));
    EXPECT_EQ(fRs.ValorNaLinha(0, 0).toLongLong(), 2);

    // A predicate reads each row's fields; navigation counts the visible rows.
    fRs.DefinirFiltro([](const TRecordSet& aRs) { return aRs.FieldByName("ID").AsInteger() != 2; });
    // A new filter puts the cursor on the first visible row. Last is RecNo 2 (ID 3), and
    // MoverPara(3) is out of range.
    EXPECT_EQ(fRs.RecNo(), 1);
    fRs.Last();
    EXPECT_EQ(fRs.RecNo(), 2);
    EXPECT_EQ(fRs.FieldByName("NOME").AsString(), "três");
    EXPECT_FALSE(fRs.MoverPara(3));
    EXPECT_EQ(ids(), QList<qlonglong>({1, 3}));

    // The value is taken in the field's type; null matches only null.
    fRs.DefinirFiltro("ID", "3");
    EXPECT_EQ(ids(), QList<qlonglong>({3}));
    // Every VALOR is null, so all three rows pass. An empty text for NOME is taken as null, and
    // every NOME is set, so no row passes.
    fRs.DefinirFiltro("VALOR", QVariant());
    EXPECT_EQ(fRs.RecordCount(), 3);
    fRs.DefinirFiltro("NOME", "");
    EXPECT_TRUE(fRs.IsEmpty());
    EXPECT_TRUE(fRs.Eof());

    // Refusals keep the filter there was.
    EXPECT_EQ(mensagemDe([this] { fRs.DefinirFiltro("ID", "x"); }), "Valor 'x' inválido para o campo ID");
    EXPECT_EQ(mensagemDe([this] { fRs.DefinirFiltro("NADA", 1); }), "Campo NADA não encontrado");
    // The predicate is run when set, so a bad field name inside it is refused by DefinirFiltro
    // itself.
    EXPECT_EQ(mensagemDe([this] {
                  fRs.DefinirFiltro([](const TRecordSet& aRs) { return aRs.FieldByName("NADA").IsNulo(); });
              }),
              "Campo NADA não encontrado");
    EXPECT_TRUE(fRs.IsEmpty());

    fRs.RemoverFiltro();
    EXPECT_FALSE(fRs.IsFiltrado());
    EXPECT_EQ(ids(), QList<qlonglong>({1, 2, 3}));
}

TEST_F(RecordSetBase, AlteracoesSobFiltroEmTodasAsLinhas) {
    fRs.DefinirFiltro([](const TRecordSet& aRs) { return aRs.FieldByName("ID").AsInteger() >= 2; });
    // Inserted and edited rows stay visible; each lands in its place among all rows.
    fRs.Append();
    fRs.FieldByName("ID").DefinirValor(4);
    fRs.Post();
    fRs.First();
    fRs.Insert();
    fRs.FieldByName("ID").DefinirValor(0);
    fRs.Post();
    EXPECT_EQ(fRs.RecNo(), 1);
    EXPECT_EQ(ids(), QList<qlonglong>({0, 2, 3, 4}));
    fRs.MoverPara(3);
    fRs.Delete(); // ID 3
    EXPECT_EQ(fRs.FieldByName("ID").AsInteger(), 4);
    fRs.First();
    fRs.Edit();
    fRs.FieldByName("NOME").DefinirValor("zero");
    // Setting the filter again keeps the pending edit and applies to it.
    fRs.DefinirFiltro("NOME", "zero");
    EXPECT_EQ(ids(), QList<qlonglong>({0}));

    // Without the filter every row is back, the cursor still on its row.
    fRs.RemoverFiltro();
    // The row with ID 0 is second among all rows, after the hidden ID 1, giving 1, 0, 2, 4.
    EXPECT_EQ(fRs.RecNo(), 2);
    EXPECT_EQ(fRs.FieldByName("NOME").AsString(), "zero");
    EXPECT_EQ(ids(), QList<qlonglong>({1, 0, 2, 4}));

    // A new structure drops the filter.
    fRs.DefinirFiltro("ID", 1);
    fRs.AdicionarCampo({"OBS", TTipoCampo::tcString});
    EXPECT_FALSE(fRs.IsFiltrado());
}

TEST_F(RecordSetBase, LocalizarPelaChave) {
    EXPECT_TRUE(fRs.Localizar("NOME", "três"));
    EXPECT_EQ(fRs.RecNo(), 3);
    // Values are converted to each field's type, so the text "2" matches ID 2. Every listed field
    // must match.
    EXPECT_TRUE(fRs.Localizar(QStringList{"ID", "NOME"}, QVariantList{"2", "dois"}));
    EXPECT_EQ(fRs.RecNo(), 2);
    // Not found: position and state kept.
    fRs.Edit();
    fRs.FieldByName("VALOR").DefinirValor(1.5);
    EXPECT_FALSE(fRs.Localizar(QStringList{"ID", "NOME"}, QVariantList{2, "um"}));
    EXPECT_EQ(fRs.RecNo(), 2);
    EXPECT_EQ(fRs.Estado(), TEstadoRecordSet::Edicao);
    // Found: the edit is kept, as when moving.
    EXPECT_TRUE(fRs.Localizar("ID", 1));
    EXPECT_EQ(fRs.Estado(), TEstadoRecordSet::Navegacao);
    // Localizar posted the pending VALOR of 1.5 when it found ID 1, which is why 1.5 is then found
    // on row 2.
    EXPECT_TRUE(fRs.Localizar("VALOR", 1.5));
    EXPECT_EQ(fRs.RecNo(), 2);

    // Only visible rows are searched.
    fRs.DefinirFiltro("NOME", "um");
    EXPECT_FALSE(fRs.Localizar("ID", 2));
    // Field and value lists must be the same length. A value that does not convert is refused just
    // as in DefinirValor.
    EXPECT_EQ(mensagemDe([this] { fRs.Localizar(QStringList{"ID"}, QVariantList{}); }),
              "Localizar: 1 campo(s) para 0 valor(es)");
    EXPECT_EQ(mensagemDe([this] { fRs.Localizar("DATA", "ontem"); }),
              "Valor 'ontem' inválido para o campo DATA");
}

TEST_F(RecordSetBase, CopiaDeOutroRecordSetECamposParaLog) {
    // The Chave mark and the posted edit on row 2 are set before copying, to show marks and old
    // and new values come along.
    fRs.FieldByName("ID").DefinirMarca(TMarcaEscrita::Chave);
    fRs.MoverPara(2);
    fRs.Edit();
    fRs.FieldByName("NOME").DefinirValor("DOIS");
    fRs.Post();

    TRecordSet copia;
    copia.doCopiarDe(fRs);
    // The copy starts on its first row even though the source was on row 2.
    EXPECT_EQ(copia.RecNo(), 1);
    EXPECT_EQ(copia.RecordCount(), 3);
    EXPECT_EQ(copia.FieldByName("ID").Marca(), TMarcaEscrita::Chave);
    copia.MoverPara(2);
    EXPECT_EQ(copia.FieldByName("NOME").ValorAntigo(), "dois");
    EXPECT_EQ(copia.FieldByName("NOME").AsString(), "DOIS");

    // CamposDoRegistro gives name, type and value for each field of the current row, in order. The
    // null FOTO yields a null value.
    const QList<TValorCampo> campos = copia.CamposDoRegistro();
    ASSERT_EQ(campos.size(), 5);
    EXPECT_EQ(campos[1].Nome, "NOME");
    EXPECT_EQ(campos[1].Tipo, TTipoCampo::tcString);
    EXPECT_EQ(campos[1].Valor, "DOIS");
    EXPECT_TRUE(campos[4].Valor.isNull());
}

// ---------------------------------------------------------------------------
// Copying a query result (SQLite file).

class CopiaDeConsulta : public ::testing::Test {
protected:
    // Qt warns if removeDatabase runs while QSqlDatabase handles still exist. So the opening
    // handle lives only in this block, and db() hands out temporaries.
    void SetUp() override {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kNome);
            db.setDatabaseName(fPasta.Arquivo("copia.sqlite"));
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        }
        executar("CREATE TABLE T (ID INTEGER NOT NULL, NOME VARCHAR(60), VALOR NUMERIC(15,2), "
                 "PRECO DOUBLE, ATIVO BOOLEAN, FOTO BLOB, ID_X INTEGER)");
        // The rows mix NULLs, an empty blob, a non-ASCII name and an integer in a NUMERIC column.
        executar("INSERT INTO T VALUES (1, 'ação', 12.5, 0.1, 1, X'00FF10', 7)");
        executar("INSERT INTO T VALUES (2, NULL, 12, NULL, 0, NULL, NULL)");
        executar("INSERT INTO T VALUES (3, 'c', NULL, 2.25, NULL, X'', 9)");
    }
    void TearDown() override { QSqlDatabase::removeDatabase(kNome); }

    QSqlDatabase db() { return QSqlDatabase::database(kNome); }
    // An ASSERT in this void helper returns only from executar; gtest still marks the test failed.
    void executar(const char* aSql) {
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(QString::fromUtf8(aSql))) << q.lastError().text().toStdString();
    }

    // One connection name serves the fixture: SetUp adds it and TearDown removes it, so each test
    // starts with a new registration.
    static inline const QString kNome = QStringLiteral("copia-recordset");
    TPastaTeste fPasta;
};

TEST_F(CopiaDeConsulta, EstruturaLinhasEAlteracoesAceitas) {
    TRecordSet rs;
    // VELHO shows that copying replaces the old structure rather than adding to it.
    rs.AdicionarCampo({"VELHO", TTipoCampo::tcString});
    {
        QSqlQuery q(db());
        // The query is forward-only, so it can be read only once, from where it stands.
        q.setForwardOnly(true);
        ASSERT_TRUE(q.exec("SELECT T.*, T.ID FROM T ORDER BY ID"));
        rs.doCopiarDe(q);
    }
    ASSERT_EQ(rs.QuantidadeCampos(), 8);
    EXPECT_EQ(rs.FindField("VELHO"), nullptr);
    EXPECT_EQ(rs.Campo(7).Nome(), "ID_1"); // the repeated column gets a new name
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs.RecNo(), 1);
    EXPECT_EQ(rs.Estado(), TEstadoRecordSet::Navegacao);

    struct Tipo {
        const char* campo;
        TTipoCampo tipo;
    };
    for (const Tipo& t : {Tipo{"ID", TTipoCampo::tcInteger}, Tipo{"NOME", TTipoCampo::tcString},
                          Tipo{"PRECO", TTipoCampo::tcFloat}, Tipo{"ATIVO", TTipoCampo::tcBoolean},
                          Tipo{"FOTO", TTipoCampo::tcBlob}}) {
        EXPECT_EQ(rs.FieldByName(t.campo).Tipo(), t.tipo) << t.campo;
    }
    // Copied fields carry no marks, flags or pending changes.
    for (int i = 0; i < rs.QuantidadeCampos(); ++i) {
        const TCampo& c = rs.Campo(i);
        EXPECT_EQ(c.Marca(), TMarcaEscrita::Armazenado);
        EXPECT_FALSE(c.Obrigatorio());
        EXPECT_FALSE(c.SomenteLeitura());
        EXPECT_FALSE(c.IsModificado());
    }

    EXPECT_EQ(rs.FieldByName("NOME").AsString(), "ação");
    EXPECT_EQ(rs.FieldByName("VALOR").Valor(), QVariant(12.5));
    EXPECT_EQ(rs.FieldByName("ID").Valor(), QVariant(qlonglong(1)));
    EXPECT_EQ(rs.FieldByName("FOTO").AsBytes(), QByteArray("\x00\xff\x10", 3));
    rs.Next();
    // SQLite keeps 12 of a NUMERIC column as an integer: it still reads as a number of the field's kind.
    EXPECT_EQ(rs.FieldByName("VALOR").Valor().metaType(), QMetaType::fromType<double>());
    EXPECT_TRUE(rs.FieldByName("NOME").IsNulo());
    EXPECT_TRUE(rs.FieldByName("FOTO").IsNulo());
    EXPECT_FALSE(rs.FieldByName("ATIVO").AsBoolean());
    EXPECT_EQ(rs.FieldByName("NOME").ValorAntigo().isNull(), true);

    // Copied rows count as accepted, so an edit gets a new value as usual.
    rs.Edit();
    rs.FieldByName("NOME").DefinirValor("b");
    rs.Post();
    EXPECT_EQ(rs.FieldByName("NOME").ValorNovo(), QVariant("b"));
}

TEST_F(CopiaDeConsulta, DeOndeAConsultaEstiver) {
    TRecordSet rs;
    {
        // A scrollable query already read to its end is copied from the start.
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec("SELECT ID FROM T ORDER BY ID"));
        while (q.next()) {
        }
        rs.doCopiarDe(q);
        EXPECT_EQ(rs.RecordCount(), 3);
    }
    {
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec("SELECT ID FROM T WHERE ID > 100"));
        // An empty result still gives its columns: one field, no rows, and Eof.
        rs.doCopiarDe(q);
        EXPECT_TRUE(rs.IsEmpty());
        EXPECT_EQ(rs.QuantidadeCampos(), 1);
        EXPECT_TRUE(rs.Eof());
    }
    // A query that was never executed is refused.
    QSqlQuery inativa(db());
    EXPECT_EQ(mensagemDe([&] { rs.doCopiarDe(inativa); }), "A consulta não está aberta");
}

TEST(TipoCampoDeMetaTipo, NumericosComEscalaViramBCD) {
    struct Caso {
        int meta;
        int precisao;
        TTipoCampo tipo;
    };
    // Double with precision 2 or 4 maps to tcBCD, 6 to tcFMTBcd, and 0 or -1 to tcFloat. Other
    // types ignore precision, and an unmapped type gives tcDesconhecido.
    for (const Caso& c :
         {Caso{QMetaType::Double, 2, TTipoCampo::tcBCD}, Caso{QMetaType::Double, 4, TTipoCampo::tcBCD},
          Caso{QMetaType::Double, 6, TTipoCampo::tcFMTBcd}, Caso{QMetaType::Double, 0, TTipoCampo::tcFloat},
          Caso{QMetaType::Double, -1, TTipoCampo::tcFloat}, Caso{QMetaType::Int, 0, TTipoCampo::tcInteger},
          Caso{QMetaType::LongLong, 0, TTipoCampo::tcLargeint},
          Caso{QMetaType::Short, 0, TTipoCampo::tcSmallint},
          Caso{QMetaType::QString, 0, TTipoCampo::tcString}, Caso{QMetaType::QDate, 0, TTipoCampo::tcDate},
          Caso{QMetaType::QDateTime, 3, TTipoCampo::tcDateTime},
          Caso{QMetaType::QTime, 0, TTipoCampo::tcTime}, Caso{QMetaType::QByteArray, 0, TTipoCampo::tcBlob},
          Caso{QMetaType::Bool, 0, TTipoCampo::tcBoolean},
          Caso{QMetaType::QJsonValue, 0, TTipoCampo::tcDesconhecido}}) {
        EXPECT_EQ(doTipoCampoDeMetaTipo(c.meta, c.precisao), c.tipo) << c.meta << "/" << c.precisao;
    }
}

} // namespace
