/*
 * Exercises the carrier register against each test database: the service's search, delete and
 * join-derived columns, then the search screen and its modal register screen driven by simulated
 * clicks and typing, with every dialog recorded by the fake in fDialogos. Each test seeds its own
 * rows with inserir, opens the search screen with consulta, and arms noCadastro before the click
 * that opens the register screen, so the lambda runs inside that modal. Assertions check both the
 * dialogs recorded and the rows left in the database afterwards. Tests that depend only on the
 * lookup server or on the main window skip on server databases.
 */
#include "app/Inicializacao.h"
#include "core/Implantacao.h"
#include "data/DataModuleDados.h"
#include "data/ServiceGeral.h"
#include "registers/ConsultasCadastro.h"
#include "registers/ServiceTransportadora.h"
#include "registers/apoio/ApoioConsultas.h"
#include "registers/apoio/ApoioTelasRegistros.h"
#include "registers/telas/FormularioTransportadoraCadastro.h"
#include "registers/telas/FormularioTransportadoraConsulta.h"
#include "support/DialogosFake.h"
#include "ui/telas/FormularioPrincipal.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Runs aAcao on the register screen the next click opens, then closes it if
// it is still open.
void noCadastro(const std::function<void(TfrmTransportadoraCadastro&)>& aAcao) {
    naJanelaModal<TfrmTransportadoraCadastro>(aAcao);
}

// The fields of a carrier as typed on the register screen.
struct TDigitado {
    // The defaults form a complete, valid carrier typed in lower case. The save tests clear or
    // alter one or two fields from here, and saved text comes back in upper case, e.g.
    // "transportes gama" is stored as "TRANSPORTES GAMA".
    QString Razao = QStringLiteral("transportes gama");
    QString Cnpj = QStringLiteral("33444555000166");
    QString Cep = QStringLiteral("01001000");
    QString Rua = QStringLiteral("praça da sé");
    QString Bairro = QStringLiteral("sé");
};

// Fills only these five boxes, in this order, leaving number, e-mail, IE and phone as they are.
// digitar clears each box first, so an empty value leaves that box empty.
void preencher(TfrmTransportadoraCadastro& aCadastro, const TDigitado& aDigitado) {
    digitar(aCadastro, "edtRazaoSocial", aDigitado.Razao);
    digitar(aCadastro, "edtCnpj", aDigitado.Cnpj);
    digitar(aCadastro, "edtCep", aDigitado.Cep);
    digitar(aCadastro, "edtRua", aDigitado.Rua);
    digitar(aCadastro, "edtBairro", aDigitado.Bairro);
}

// A database of its own with every table and the delivered cities, with a
// session on it.
class Transportadora : public TTesteTelasBanco {
protected:
    // The CIDADE placeholder is put in the SQL only when a code is given, and otherwise the
    // literal NULL is used. CEP, address, district and phone are fixed for every seeded row. For
    // example, inserir(2, "BETA CARGAS", ...) stores no city, which the join later shows as "/".
    void inserir(int aId, const QString& aRazao, const QString& aCnpj, const QString& aCidade = {}) const {
        iDatasetPtr insercao = fSessao->NovaConsulta();
        insercao
            ->Sql(QStringLiteral(
                      "INSERT INTO TB_TRANSPORTADORA (ID_TRANSPORTADORA, RAZAO_SOCIAL, CNPJ_CPF, CEP, "
                      "ENDERECO, BAIRRO, FONE, CIDADE) VALUES (:ID, :RAZAO, :CNPJ, '01001000', "
                      "'RUA A', 'CENTRO', '1133334444', %1)")
                      .arg(aCidade.isEmpty() ? QStringLiteral("NULL") : QStringLiteral(":CIDADE")))
            .ParamInteger(QStringLiteral("ID"), aId)
            .ParamString(QStringLiteral("RAZAO"), aRazao)
            .ParamString(QStringLiteral("CNPJ"), aCnpj);
        // The parameter is bound only when the statement names it, matching the choice made in the
        // SQL text above.
        if (!aCidade.isEmpty()) {
            insercao->ParamString(QStringLiteral("CIDADE"), aCidade);
        }
        insercao->ExecSQL();
    }

    // The screen shares the fixture's dialog fake and data module. aCadastro carries the register
    // screen's lookups and internet check, and these are empty by default, which leaves the lookup
    // buttons disabled. The screen is sized and shown so its grid has geometry for row-button
    // clicks and for screenshots.
    std::unique_ptr<TfrmTransportadoraConsulta> consulta(TDependenciasCadastroTransportadora aCadastro = {}) {
        auto tela = std::make_unique<TfrmTransportadoraConsulta>(TDependenciasConsulta{fDialogos, {}},
                                                                 *fDados, std::move(aCadastro));
        tela->resize(1100, 500);
        tela->show();
        return tela;
    }

    // Walks from First to Eof, so the names come out in the order the service returned them, and
    // the cursor is left at Eof.
    static QStringList razoes(TRecordSet& aCDS) {
        QStringList r;
        for (aCDS.First(); !aCDS.Eof(); aCDS.Next()) {
            r.append(aCDS.FieldByName("RAZAO_SOCIAL").AsString());
        }
        return r;
    }

    static int contar() {
        return doContar(QStringLiteral("SELECT ID_TRANSPORTADORA FROM TB_TRANSPORTADORA"));
    }
};

// Seeds three carriers: one with a city code the join resolves, one with no city, and one with
// code 9999999 and a quote in its name.
TEST_P(Transportadora, PesquisaPorCnpjOuRazaoComACidadeDaJuncao) {
    inserir(1, QStringLiteral("TRANSPORTES ALFA"), QStringLiteral("11222333000181"),
            QStringLiteral("3550308"));
    inserir(2, QStringLiteral("BETA CARGAS"), QStringLiteral("99888777000166"));
    inserir(3, QStringLiteral("D'OESTE LOGISTICA"), QStringLiteral("12345678000195"),
            QStringLiteral("9999999"));

    // The same record set is reused, and each doConsultar replaces its contents with the new
    // result.
    TRecordSet rs;
    const TServiceTransportadora servico(fSessao);
    servico.doConsultar(QString(), rs);
    // An empty term returns every carrier ordered by name, not by id; id order would put
    // TRANSPORTES ALFA first.
    EXPECT_EQ(razoes(rs), QStringList({"BETA CARGAS", "D'OESTE LOGISTICA", "TRANSPORTES ALFA"}));

    struct TCaso {
        const char* Termo;
        QStringList Esperado;
    };
    // "11222333000181XYZ" matches once cut to 14 characters, and "3330001" shows that any slice of
    // the CNPJ matches. "CARGAS" shows the same for the middle of a name, and the injection text
    // matches nothing.
    const TCaso casos[] = {
        // Only the first 14 characters are compared with the CNPJ.
        {"11222333000181XYZ", {"TRANSPORTES ALFA"}},
        {"3330001", {"TRANSPORTES ALFA"}},
        {"CARGAS", {"BETA CARGAS"}},
        // Quotes are data, never SQL.
        {"D'OESTE", {"D'OESTE LOGISTICA"}},
        {"' OR 1=1 --", {}},
    };
    for (const TCaso& caso : casos) {
        servico.doConsultar(QString::fromUtf8(caso.Termo), rs);
        EXPECT_EQ(razoes(rs), caso.Esperado) << caso.Termo;
    }

    // The city's name and state come from the join (none for an unknown or
    // missing code) and are never written; the key is only a key.
    servico.doConsultar(QString(), rs);
    QStringList cidades;
    for (rs.First(); !rs.Eof(); rs.Next()) {
        // BETA has no code and D'OESTE has an unknown one, so both give empty name and state, "/".
        // Only ALFA's code resolves, and rows keep name order.
        cidades.append(rs.FieldByName("DESCRICAO").AsString() + "/" + rs.FieldByName("ID_UF").AsString());
    }
    EXPECT_EQ(cidades, QStringList({"/", "/", "São Paulo/SP"}));
    EXPECT_EQ(rs.FieldByName("ID_TRANSPORTADORA").Marca(), TMarcaEscrita::Chave);
    EXPECT_EQ(rs.FieldByName("DESCRICAO").Marca(), TMarcaEscrita::Nenhuma);
    EXPECT_EQ(rs.FieldByName("ID_UF").Marca(), TMarcaEscrita::Nenhuma);
    EXPECT_EQ(rs.FieldByName("RAZAO_SOCIAL").Marca(), TMarcaEscrita::Armazenado);

    // Deletes by id. The next search no longer returns BETA, and the other two keep their order.
    servico.doExcluir(2);
    servico.doConsultar(QString(), rs);
    EXPECT_EQ(razoes(rs), QStringList({"D'OESTE LOGISTICA", "TRANSPORTES ALFA"}));
}

// Each case breaks one or more checks, and only the first failing one in the order name, CNPJ,
// CEP, street, district is reported. Clearing both CNPJ and CEP reports CNPJ. A 7-digit CEP with
// an empty street reports the CEP. A name of blanks counts as empty.
TEST_P(Transportadora, GravarVerificaNaOrdemENadaGravaAoFalhar) {
    struct TCaso {
        TDigitado Digitado;
        const char* Mensagem;
    };
    // Starts from the valid defaults and applies one change, so each case differs from a good
    // carrier only where it says.
    const auto com = [](const std::function<void(TDigitado&)>& aMudanca) {
        TDigitado d;
        aMudanca(d);
        return d;
    };
    const TCaso casos[] = {
        {com([](TDigitado& d) {
             // With every box empty only the first check, the name, is reported.
             d = {"", "", "", "", ""};
         }),
         "Informe a RAZÃO SOCIAL !"},
        {com([](TDigitado& d) { d.Razao = "   "; }), "Informe a RAZÃO SOCIAL !"},
        {com([](TDigitado& d) {
             d.Cnpj.clear();
             d.Cep.clear();
         }),
         "Informe a CNPJ/CPF !"},
        {com([](TDigitado& d) {
             d.Cep = "0100100";
             d.Rua.clear();
         }),
         "Informe o CEP !"},
        {com([](TDigitado& d) {
             d.Rua.clear();
             d.Bairro.clear();
         }),
         "Informe a RUA !"},
        {com([](TDigitado& d) { d.Bairro.clear(); }), "Informe o BAIRRO !"},
    };
    // One search screen serves every case, so its state after the loop shows that no failed save
    // touched it.
    auto tela = consulta();
    for (const TCaso& caso : casos) {
        // Cleared so the single dialog asserted belongs to this case alone.
        fDialogos->Limpar();
        noCadastro([&caso, this](TfrmTransportadoraCadastro& aCadastro) {
            preencher(aCadastro, caso.Digitado);
            clicar(aCadastro, "btnGravar");
            // A failed ASSERT returns from the lambda only; noCadastro still closes the screen,
            // and the loop goes on.
            ASSERT_EQ(fDialogos->Chamadas().size(), 1) << caso.Mensagem;
            EXPECT_EQ(fDialogos->Chamadas()[0].Tipo, tmDanger);
            EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, "ERRO");
            EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem, QString::fromUtf8(caso.Mensagem));
            // A refused save keeps the register screen open for correction.
            EXPECT_TRUE(aCadastro.isVisible());
        });
        clicar(*tela, "btnIncluir");
        // After each refused save the table still has no row.
        EXPECT_EQ(contar(), 0) << caso.Mensagem;
    }
    // The search model is still empty and its record set is back in navigation, so no pending
    // insert was left behind.
    EXPECT_TRUE(tela->Modelo().IsVazio());
    EXPECT_EQ(tela->cdsRegistro.Estado(), TEstadoRecordSet::Navegacao);
}

// The one seeded carrier has id 41, so the new one must get 42. NUMERO, CIDADE, FONE and EMAIL,
// left untouched, must be stored as NULL.
TEST_P(Transportadora, NovaGanhaMaiorMaisUmComOsOpcionaisVazios) {
    inserir(41, QStringLiteral("TRANSPORTES ALFA"), QStringLiteral("11222333000181"),
            QStringLiteral("3550308"));
    auto tela = consulta();
    EXPECT_EQ(controle<QLineEdit>(*tela, "edtPesquisa")->placeholderText(),
              QStringLiteral("DIGITE O CNPJ OU RAZÃO SOCIAL DA TRANSPORTADORA"));

    // -1 makes the check below fail if the lambda never ran.
    int resultado = -1;
    noCadastro([&resultado](TfrmTransportadoraCadastro& aCadastro) {
        EXPECT_EQ(aCadastro.windowTitle(), "TRANSPORTADORA");
        // Every city, none chosen for a new carrier.
        EXPECT_EQ(aCadastro.Cidades()->count(), 5571);
        EXPECT_EQ(aCadastro.Cidades()->currentIndex(), -1);
        EXPECT_TRUE(aCadastro.Status()->text().isEmpty());
        // consulta() was given no lookups, so both buttons are disabled and explain why in their
        // tooltip.
        for (const char* botao : {"btnConsultaCep", "btnConsultaCnpj"}) {
            auto* b = controle<QToolButton>(aCadastro, botao);
            EXPECT_FALSE(b->isEnabled()) << botao;
            EXPECT_EQ(b->toolTip(), TfrmTransportadoraCadastro::TextoSemConsulta);
        }
        // Longer text than the columns take is cut as typed.
        preencher(aCadastro, {"transportes gama", "33444555000166999", "010010009", "praça da sé", "sé"});
        // "33444555000166999" keeps its first 14 characters, and the 9-digit CEP "010010009" keeps
        // its first 8.
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtCnpj")->text(), "33444555000166");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtCep")->text(), "01001000");
        clicar(aCadastro, "btnGravar");
        resultado = aCadastro.result();
    });
    // This click opens the register screen armed just above.
    clicar(*tela, "btnIncluir");
    EXPECT_EQ(resultado, QDialog::Accepted);
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
    // The row is found only if every condition holds at once. This shows the upper-cased street
    // and district with their accents, and the empty optional fields as NULL.
    EXPECT_EQ(doValor("SELECT RAZAO_SOCIAL FROM TB_TRANSPORTADORA WHERE ID_TRANSPORTADORA = 42 AND "
                      "ENDERECO = 'PRAÇA DA SÉ' AND BAIRRO = 'SÉ' AND CNPJ_CPF = '33444555000166' AND "
                      "NUMERO IS NULL AND CIDADE IS NULL AND FONE IS NULL AND EMAIL IS NULL"),
              "TRANSPORTES GAMA");
    // The list is read again, in its order, with the stored key.
    EXPECT_EQ(coluna(*tela, "ID_TRANSPORTADORA"), QStringList({"000041", "000042"}));
}

TEST_P(Transportadora, EditarGravaSoOQueMudou) {
    inserir(7, QStringLiteral("TRANSPORTES ALFA"), QStringLiteral("11222333000181"),
            QStringLiteral("3550308"));
    // The list is read here, before the phone is changed in the table.
    auto tela = consulta();
    // Changed behind the screen's back after the list was read: an UPDATE of
    // every column would put the old phone back.
    TServiceGeral(fSessao).doExecSQL("UPDATE TB_TRANSPORTADORA SET FONE = '2122223333'");

    // Receives how many statements the save issued; one UPDATE is expected.
    int instrucoes = -1;
    noCadastro([&instrucoes](TfrmTransportadoraCadastro& aCadastro) {
        // The seeded city code is selected on opening and shown as "name - state".
        EXPECT_EQ(aCadastro.Cidades()->currentText(), "São Paulo - SP");
        digitar(aCadastro, "edtBairro", "vila nova");
        digitar(aCadastro, "edtEmail", "Contato@Alfa.COM.br");
        // The e-mail box lower-cases what is typed.
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtEmail")->text(), "contato@alfa.com.br");
        // The city is chosen by its code, which findData looks up in the items' data.
        aCadastro.Cidades()->setCurrentIndex(aCadastro.Cidades()->findData(QStringLiteral("3304557")));
        clicar(aCadastro, "btnGravar");
        instrucoes = aCadastro.QuantidadeInstrucoes();
    });
    // Opens the register screen through the edit button of the first grid row.
    clicarLinha(*tela, TfrmPadraoConsulta::BotaoEditar, 0);
    EXPECT_EQ(instrucoes, 1);
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
    // Matches only with the new district, city and lower-case e-mail and with the phone written
    // behind the screen still in place. Writing every column would have put the old phone back.
    EXPECT_EQ(
        doValor("SELECT BAIRRO FROM TB_TRANSPORTADORA WHERE ID_TRANSPORTADORA = 7 AND CIDADE = '3304557' "
                "AND EMAIL = 'contato@alfa.com.br' AND FONE = '2122223333'"),
        "VILA NOVA");
    // The reloaded row shows the new city through the join.
    EXPECT_EQ(tela->cdsRegistro.FieldByName("DESCRICAO").AsString(), "Rio de Janeiro");

    // Nothing changed: no statement, still OK.
    int resultado = -1;
    // The second edit saves without touching anything, so it must issue zero statements and still
    // accept.
    noCadastro([&](TfrmTransportadoraCadastro& aCadastro) {
        EXPECT_EQ(aCadastro.Cidades()->currentText(), "Rio de Janeiro - RJ");
        clicar(aCadastro, "btnGravar");
        instrucoes = aCadastro.QuantidadeInstrucoes();
        resultado = aCadastro.result();
    });
    clicarLinha(*tela, TfrmPadraoConsulta::BotaoEditar, 0);
    EXPECT_EQ(instrucoes, 0);
    EXPECT_EQ(resultado, QDialog::Accepted);
}

TEST_P(Transportadora, ConsultasDeCepECnpjPreenchemENadaMudamAoFalhar) {
    // Skipped on server databases, since the lookups behave the same on any of them.
    if (GetParam().Servidor()) {
        GTEST_SKIP() << "as consultas não dependem do banco";
    }
    TServidorConsultasTeste servidor;
    // When the lookup server is absent doObter has already skipped or failed the test, so
    // returning is enough.
    if (!TServidorConsultasTeste::doObter(servidor)) {
        return;
    }
    // The installation file pointing every lookup at the test server is written before the lookup
    // functions are built.
    fPasta.Escrever(TImplantacao::NomeArquivo(), servidor.Implantacao());
    TConsultasCadastro::TOpcoes opcoes;
    // The lookup service always sees a connection; only the screen's own check, below, follows the
    // local flag.
    opcoes.internet = [] { return true; };
    const TConsultasCadastro::TFuncoes consultas = TConsultasCadastro(opcoes).Funcoes();
    bool internet = true;
    TDependenciasCadastroTransportadora dep;
    dep.consultarCep = consultas.consultarCep;
    dep.consultarCnpj = consultas.consultarCnpj;
    // Captured by reference, so setting internet later changes what the screen sees on its next
    // check.
    dep.internet = [&internet] { return internet; };
    auto tela = consulta(dep);

    // Snapshot of every line edit as objectName=text plus the chosen city, used to prove a failed
    // lookup changed nothing.
    const auto textos = [](TfrmTransportadoraCadastro& aCadastro) {
        QStringList t;
        for (const QLineEdit* e : aCadastro.findChildren<QLineEdit*>()) {
            t.append(e->objectName() + "=" + e->text());
        }
        return t + QStringList{aCadastro.Cidades()->currentText()};
    };
    // Expects exactly one danger dialog with this message and then clears the fake, so each step
    // starts with no calls.
    const auto erro = [this](const QString& aMensagem) {
        ASSERT_EQ(fDialogos->Chamadas().size(), 1) << aMensagem.toStdString();
        EXPECT_EQ(fDialogos->Chamadas()[0].Tipo, tmDanger);
        EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, "ERRO");
        EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem, aMensagem);
        fDialogos->Limpar();
    };
    noCadastro([&](TfrmTransportadoraCadastro& aCadastro) {
        // Lookups were given this time, so both buttons are enabled.
        for (const char* botao : {"btnConsultaCep", "btnConsultaCnpj"}) {
            EXPECT_TRUE(controle<QToolButton>(aCadastro, botao)->isEnabled()) << botao;
        }
        // Typed first so the tests can show failures leave them alone and a CEP lookup keeps the
        // number.
        digitar(aCadastro, "edtNumero", "99");
        digitar(aCadastro, "edtRua", "rua digitada");
        const QStringList antes = textos(aCadastro);
        // Refused before any request, then failed lookups: nothing changes.
        struct TCaso {
            const char* Cep;
            bool Internet;
            const char* Mensagem;
        };
        // The 7-digit CEP is refused locally, the missing connection is refused before any
        // request, and 99999999 reaches the server and is not found.
        const TCaso casos[] = {
            {"0100100", true, "CEP deve possuir 8 dígitos !"},
            {"01001001", false, "Não existe conexão com a Internet !"},
            {"99999999", true, "CEP \"99999999\" não encontrado !"},
        };
        for (const TCaso& caso : casos) {
            // Set before the click, because the screen asks for the connection when the lookup
            // starts.
            internet = caso.Internet;
            digitar(aCadastro, "edtCep", QString::fromUtf8(caso.Cep));
            clicar(aCadastro, "btnConsultaCep");
            erro(QString::fromUtf8(caso.Mensagem));
            // The CEP is emptied again so the snapshot, taken while it was empty, can compare
            // equal.
            digitar(aCadastro, "edtCep", {});
            EXPECT_EQ(textos(aCadastro), antes) << caso.Cep;
            EXPECT_TRUE(aCadastro.Status()->text().isEmpty());
        }
        // The log spans the whole run, so this shows no request for that CEP was ever sent while
        // offline.
        EXPECT_FALSE(servidor.Pedidos().contains("GET /viacep/ws/01001001/json/"));
        internet = true;
        digitar(aCadastro, "edtCnpj", "33444555000166");
        clicar(aCadastro, "btnConsultaCnpj");
        // The CNPJ lookup fails with the server's empty answer, and the typed CNPJ stays in its
        // box.
        erro("[ERRO AO CONSULTAR] \r\nConsulta não retornou dados !");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtCnpj")->text(), "33444555000166");
        digitar(aCadastro, "edtCnpj", {});
        EXPECT_EQ(textos(aCadastro), antes);

        // The address; number and complement stay as they are.
        digitar(aCadastro, "edtCep", "01001000");
        clicar(aCadastro, "btnConsultaCep");
        EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtRua")->text(), "PRAÇA DA SÉ");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtBairro")->text(), "SÉ");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtNumero")->text(), "99");
        EXPECT_EQ(aCadastro.Cidades()->currentData().toString(), "3550308");
        EXPECT_TRUE(aCadastro.Status()->text().isEmpty());

        // The whole company, then saved.
        digitar(aCadastro, "edtCnpj", "11222333000181");
        clicar(aCadastro, "btnConsultaCnpj");
        EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtRazaoSocial")->text(), "EMPRESA MODELO LTDA");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtIE")->text(), "110042490114");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtNumero")->text(), "100");
        EXPECT_EQ(controle<QLineEdit>(aCadastro, "edtComplemento")->text(), "SALA 2");
        EXPECT_TRUE(aCadastro.Status()->text().isEmpty());
        // Saved to the captures folder for visual inspection.
        EXPECT_TRUE(aCadastro.grab().save(doPastaCapturas() + "/transportadora-cadastro-consultas.png"));
        clicar(aCadastro, "btnGravar");
    });
    clicar(*tela, "btnIncluir");
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
    // The stored row carries every value the two lookups filled, with the city from the CEP
    // lookup.
    EXPECT_EQ(doValor("SELECT RAZAO_SOCIAL FROM TB_TRANSPORTADORA WHERE CNPJ_CPF = '11222333000181' AND "
                      "IE_RG = '110042490114' AND CEP = '01001000' AND ENDERECO = 'PRAÇA DA SÉ' AND "
                      "BAIRRO = 'SÉ' AND NUMERO = '100' AND COMPLEMENTO = 'SALA 2' AND CIDADE = '3550308'"),
              "EMPRESA MODELO LTDA");
}

// Carriers ALFA and BETA are listed; AAA is added after the list is read and would sort first.
TEST_P(Transportadora, ExcluirPerguntaERemoveALinhaSemRecarregar) {
    inserir(1, QStringLiteral("ALFA"), QStringLiteral("11222333000181"));
    inserir(2, QStringLiteral("BETA"), QStringLiteral("99888777000166"));
    auto tela = consulta();
    // Shows only after a reload.
    inserir(3, QStringLiteral("AAA"), QStringLiteral("12345678000195"));

    // The first answer is no: a question is asked, and all three rows remain.
    fDialogos->Responder(TRespostaDialogo::Nao);
    clicarLinha(*tela, TfrmPadraoConsulta::BotaoExcluir, 1);
    EXPECT_EQ(contar(), 3);
    fDialogos->Responder(TRespostaDialogo::Sim);
    // Row 1 in name order is BETA.
    clicarLinha(*tela, TfrmPadraoConsulta::BotaoExcluir, 1);
    // Both questions were recorded; the second is the confirmed one.
    ASSERT_EQ(fDialogos->Chamadas().size(), 2);
    EXPECT_EQ(fDialogos->Chamadas()[1].Tipo, tmQuestionDanger);
    EXPECT_EQ(fDialogos->Chamadas()[1].Titulo, "CONFIRMAÇÃO");
    EXPECT_EQ(fDialogos->Chamadas()[1].Mensagem, "Deseja Excluir esse Registro ?");
    // The row leaves the grid without a reload, which is why AAA never appears.
    EXPECT_EQ(coluna(*tela, "RAZAO_SOCIAL"), QStringList({"ALFA"}));
    EXPECT_EQ(doContar("SELECT ID_TRANSPORTADORA FROM TB_TRANSPORTADORA WHERE ID_TRANSPORTADORA = 2"), 0);
}

// A carrier referenced by an NF-e can't be deleted: after the confirmation an error names the
// reason, and the row stays in grid and table.
TEST_P(Transportadora, ExcluirEmUsoMostraOMotivoENadaApaga) {
    inserir(1, QStringLiteral("ALFA"), QStringLiteral("11222333000181"));
    const TServiceGeral geral(fSessao);
    geral.doExecSQL("INSERT INTO TB_EMPRESA (RAZAO_SOCIAL) VALUES ('EMISSOR')");
    // MAX(ID_EMPRESA) picks the company just inserted, whatever id the database gave it.
    geral.doExecSQL("INSERT INTO TB_NFE (ID_EMPRESA, SERIE, NUMERO, AMBIENTE, ID_TRANSPORTADORA) "
                    "SELECT MAX(ID_EMPRESA), 1, 1, 'H', 1 FROM TB_EMPRESA");
    auto tela = consulta();

    fDialogos->Responder(TRespostaDialogo::Sim);
    clicarLinha(*tela, TfrmPadraoConsulta::BotaoExcluir, 0);
    ASSERT_EQ(fDialogos->Chamadas().size(), 2);
    EXPECT_EQ(fDialogos->Chamadas()[1].Tipo, tmDanger);
    EXPECT_EQ(fDialogos->Chamadas()[1].Titulo, "ERRO");
    EXPECT_EQ(fDialogos->Chamadas()[1].Mensagem, "Esta transportadora possui NF-e e não pode ser excluída.");
    EXPECT_EQ(coluna(*tela, "RAZAO_SOCIAL"), QStringList({"ALFA"}));
    EXPECT_EQ(contar(), 1);
}

// A failing search is reported in an information box rather than an ERRO danger dialog, and the
// screen stays open.
TEST_P(Transportadora, ErroDaPesquisaEmCaixaSimples) {
    auto tela = consulta();
    // Drops the calls made while the screen opened, so only the search's dialog is counted.
    fDialogos->Limpar();
    // The search joins the cities: without them it fails.
    TServiceGeral(fSessao).doExecSQL("DROP TABLE TB_CIDADE");
    clicar(*tela, "btnAtualizar");
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas()[0].Tipo, tmInformation);
    EXPECT_NE(fDialogos->Chamadas()[0].Titulo, "ERRO");
    EXPECT_FALSE(fDialogos->Chamadas()[0].Mensagem.isEmpty());
    EXPECT_TRUE(tela->isVisible());
}

// Registers every screen on a main window, then opens the carriers tab from its menu button and
// closes it again.
TEST_P(Transportadora, MenuTransportadorasAbreAConsulta) {
    if (GetParam().Servidor()) {
        GTEST_SKIP() << "a janela principal não depende do banco";
    }
    TDependenciasPrincipal dep;
    dep.dialogos = fDialogos;
    dep.dados = fDados.get();
    dep.exibeDashboard = [] { return false; };
    TfrmPrincipal principal(std::move(dep));
    TInicializacao::TOpcoes opcoes;
    opcoes.dialogos = fDialogos;
    opcoes.verificarDataInternet = false;
    TInicializacao inicializacao(opcoes);
    inicializacao.dmDados = fDados;
    inicializacao.doRegistrarTelas(principal);
    principal.show();

    auto* menu = controle<QPushButton>(principal, "btnMenuTransportadoras");
    ASSERT_TRUE(menu->isEnabled());
    menu->click();
    auto* paginas = controle<QTabWidget>(principal, "pgcContainer");
    // The menu adds a second tab holding the search screen.
    ASSERT_EQ(paginas->count(), 2);
    auto* tela = paginas->widget(1)->findChild<TfrmTransportadoraConsulta*>();
    ASSERT_NE(tela, nullptr);
    EXPECT_EQ(controle<QLabel>(*tela, "lblTitulo")->text(), "CADASTRO - TRANSPORTADORA");
    clicar(*tela, "btnFechar");
    // The tab goes away only when the closed screen is deleted, so the posted deferred deletions
    // are processed before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(paginas->count(), 1);
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
}

TEST_P(Transportadora, CapturasDeTela) {
    // Runs only on the Firebird configuration without a server, so the screenshots are taken once.
    if (GetParam().TipoBanco != TipoBanco::Firebird || GetParam().Servidor()) {
        GTEST_SKIP() << "uma captura basta";
    }
    inserir(1, QStringLiteral("TRANSPORTES ALFA LTDA"), QStringLiteral("11222333000181"),
            QStringLiteral("3550308"));
    inserir(2, QStringLiteral("BETA CARGAS E ENCOMENDAS"), QStringLiteral("99888777000166"),
            QStringLiteral("3304557"));
    TServiceGeral(fSessao).doExecSQL("UPDATE TB_TRANSPORTADORA SET EMAIL = 'logistica@alfa.com.br' WHERE "
                                     "ID_TRANSPORTADORA = 1");
    auto tela = consulta();
    // Name order puts BETA, id 2, first.
    EXPECT_EQ(coluna(*tela, "ID_TRANSPORTADORA"), QStringList({"000002", "000001"}));
    EXPECT_TRUE(tela->grab().save(doPastaCapturas() + "/transportadora-consulta.png"));
    // Captures the second row's register screen with a number and IE typed. It is never saved, and
    // noCadastro closes it.
    noCadastro([](TfrmTransportadoraCadastro& aCadastro) {
        digitar(aCadastro, "edtNumero", "1500");
        digitar(aCadastro, "edtIE", "110042490114");
        EXPECT_TRUE(aCadastro.grab().save(doPastaCapturas() + "/transportadora-cadastro.png"));
    });
    clicarLinha(*tela, TfrmPadraoConsulta::BotaoEditar, 1);
}

// Runs every test of the suite once for each database in kBancosTeste.
INSTANTIATE_TEST_SUITE_P(Bancos, Transportadora, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

} // namespace
