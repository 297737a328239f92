/*
 * Tests the customer register of TServiceCliente and its two screens: searches, autocomplete,
 * recipients imported from NF-e XML, and the consult and register screens driven by clicks and
 * typing, on each test database. The Cliente fixture inserts two issuers and TB_PESSOA rows by SQL
 * and builds the consult screen with dependencies that record what the screen asks for. The
 * current issuer is read from fEmissor (or an exception is thrown when fErroEmissor is set). The
 * file chooser returns fArquivos and records its filters, and wait messages go to fAguarde.
 * Dialogs go to the fDialogos fake, which records each call; the register form is driven through
 * noCadastro, set up just before the click that opens it.
 */
#include "app/Inicializacao.h"
#include "core/Erro.h"
#include "data/DataModuleDados.h"
#include "data/ServiceGeral.h"
#include "nfe/Configuracao/ConfiguracoesNFe.h"
#include "nfe/NotasFiscais.h"
#include "nfe/apoio/DocumentosNFeTeste.h"
#include "registers/ServiceCliente.h"
#include "registers/apoio/ApoioTelasRegistros.h"
#include "registers/telas/FormularioClienteCadastro.h"
#include "registers/telas/FormularioClientesConsulta.h"
#include "support/DialogosFake.h"
#include "ui/telas/FormularioPrincipal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Hands aAcao to naJanelaModal for the register form; every test here calls it just before the
// click that opens that form.
void noCadastro(const std::function<void(TfrmClienteCadastro&)>& aAcao) {
    naJanelaModal<TfrmClienteCadastro>(aAcao);
}

// Null when the active modal widget is not a register form, because qobject_cast gives null for
// any other type.
TfrmClienteCadastro* cadastroAberto() {
    return qobject_cast<TfrmClienteCadastro*>(QApplication::activeModalWidget());
}

// A control that does not exist gives an empty text instead of a crash, and in marcado it reads as
// unchecked.
QString texto(QWidget& aTela, const char* aNome) {
    auto* editor = controle<QLineEdit>(aTela, aNome);
    return editor ? editor->text() : QString();
}

bool marcado(QWidget& aTela, const char* aNome) {
    auto* marca = controle<QCheckBox>(aTela, aNome);
    return marca && marca->isChecked();
}

// The fields of a customer as typed on the register screen.
struct TDigitado {
    QString Razao = QStringLiteral("comércio delta");
    QString Documento = QStringLiteral("33444555000166");
    QString Cep = QStringLiteral("01001000");
    QString Rua = QStringLiteral("praça da sé");
    QString Numero = QStringLiteral("100");
    QString CodIbge = QStringLiteral("3550308");
    QString Cidade = QStringLiteral("são paulo");
    QString Bairro = QStringLiteral("sé");
};

void preencher(TfrmClienteCadastro& aCadastro, const TDigitado& aDigitado) {
    digitar(aCadastro, "edtRazaoSocial", aDigitado.Razao);
    digitar(aCadastro, "edtDocumento", aDigitado.Documento);
    digitar(aCadastro, "edtCep", aDigitado.Cep);
    digitar(aCadastro, "edtRua", aDigitado.Rua);
    digitar(aCadastro, "edtNumero", aDigitado.Numero);
    digitar(aCadastro, "edtCodIbge", aDigitado.CodIbge);
    digitar(aCadastro, "edtCidade", aDigitado.Cidade);
    digitar(aCadastro, "edtBairro", aDigitado.Bairro);
}

// A database of its own with every table, two issuers (A current) and a
// session on it; the consult screen's outside needs are recorded here.
class Cliente : public TTesteTelasBanco {
protected:
    // Issuer A is current at the start; tests switch fEmissor to B to check that rows are filtered
    // by issuer.
    void SetUp() override {
        TTesteTelasBanco::SetUp();
        if (!fPronto) {
            return;
        }
        fEmissorA = emissor(QStringLiteral("EMISSOR ALFA LTDA"), QStringLiteral("11222333000181"));
        fEmissorB = emissor(QStringLiteral("EMISSOR BETA LTDA"), QStringLiteral("99888777000166"));
        fEmissor = fEmissorA;
    }

    // Reads the generated key back by CNPJ, so each issuer here needs a CNPJ of its own.
    int emissor(const QString& aRazao, const QString& aCnpj) const {
        fSessao->NovaConsulta()
            ->Sql(QStringLiteral("INSERT INTO TB_EMPRESA (RAZAO_SOCIAL, CNPJ) VALUES (:RAZAO, :CNPJ)"))
            .ParamString(QStringLiteral("RAZAO"), aRazao)
            .ParamString(QStringLiteral("CNPJ"), aCnpj)
            .ExecSQL();
        return doValor(QStringLiteral("SELECT ID_EMPRESA FROM TB_EMPRESA WHERE CNPJ = '%1'").arg(aCnpj))
            .toInt();
    }

    // Only the key, issuer, name, document, e-mail and active flag vary. Every row shares the same
    // address, UF SP, contributor 'S', CONSUMIDOR_FINAL '0', IE and delivery CEP 02002000, which
    // DuplicarParaOutroEmissor checks in the copy.
    void inserir(int aId, int aEmpresa, const QString& aNome, const QString& aCnpj,
                 const QString& aEmail = QStringLiteral("contato@empresa.com.br"),
                 const QString& aAtivo = QStringLiteral("S")) const {
        fSessao->NovaConsulta()
            ->Sql(QStringLiteral(
                "INSERT INTO TB_PESSOA (ID_PESSOA, ID_EMPRESA, NOME, CNPJ_CPF, EMAIL, ATIVO, TIPO_PESSOA, "
                "UF, "
                "CONTRIBUINTE, CONSUMIDOR_FINAL, CLIENTE, FORNECEDOR, CEP, ENDERECO, NUMERO, BAIRRO, CIDADE, "
                "MUNICIPIO, IE_RG, CEP_ENTREGA, ENDERECO_ENTREGA) VALUES (:ID, :EMPRESA, :NOME, :CNPJ, "
                ":EMAIL, "
                ":ATIVO, 'J', 'SP', 'S', '0', 'S', 'N', '01001000', 'RUA A', '10', 'CENTRO', '3550308', "
                "'SAO PAULO', '110042490114', '02002000', 'RUA DA ENTREGA')"))
            .ParamInteger(QStringLiteral("ID"), aId)
            .ParamInteger(QStringLiteral("EMPRESA"), aEmpresa)
            .ParamString(QStringLiteral("NOME"), aNome)
            .ParamString(QStringLiteral("CNPJ"), aCnpj)
            .ParamString(QStringLiteral("EMAIL"), aEmail)
            .ParamString(QStringLiteral("ATIVO"), aAtivo)
            .ExecSQL();
    }

    // The document written as an XML file of the test folder by the engine.
    QString xml(const QString& aNome, const TNFe& aNFe) const {
        // Uses default NF-e settings; the path returned goes into fArquivos, so the screen's file
        // chooser hands it to the import.
        const TConfiguracoesNFe configuracoes;
        TNotasFiscais notas(configuracoes);
        NotaFiscal& nota = notas.Add();
        nota.NFe = aNFe;
        nota.GerarXML();
        fPasta.Escrever(aNome, nota.XMLOriginal().toUtf8());
        return fPasta.Arquivo(aNome);
    }

    // The lambdas read fEmissor, fErroEmissor and fArquivos at each call, so changing them later
    // changes what the screen sees on its next action. The screen is sized and shown so that
    // clicks reach visible controls.
    std::unique_ptr<TfrmClientesConsulta> consulta() {
        TDependenciasClientes dep;
        dep.emissorAtual = [this] {
            if (fErroEmissor) {
                throw EKardoException(QStringLiteral("Falha ao ler o emissor."));
            }
            return fEmissor;
        };
        dep.escolherArquivos = [this](QWidget*, const QString&, const QString& aFiltro) {
            fFiltros.append(aFiltro);
            return fArquivos;
        };
        dep.aguarde = [this](const QString& aMensagem) { fAguarde.append(aMensagem); };
        dep.fecharAguarde = [this] { fAguarde.append(QStringLiteral("<fechado>")); };
        dep.cadastro = fCadastro;
        auto tela = std::make_unique<TfrmClientesConsulta>(TDependenciasConsulta{fDialogos, {}}, fSessao,
                                                           std::move(dep));
        tela->resize(1100, 500);
        tela->show();
        return tela;
    }

    // Walks the rows from the first one and leaves the cursor at Eof.
    static QStringList valores(TRecordSet& aCDS, const char* aCampo) {
        QStringList r;
        for (aCDS.First(); !aCDS.Eof(); aCDS.Next()) {
            r.append(aCDS.FieldByName(QString::fromLatin1(aCampo)).AsString());
        }
        return r;
    }

    // The default "1 = 1" counts every customer of every issuer.
    static int contar(const QString& aFiltro = QStringLiteral("1 = 1")) {
        return doContar(QStringLiteral("SELECT ID_PESSOA FROM TB_PESSOA WHERE ") + aFiltro);
    }

    QString ultimaMensagem() const {
        return fDialogos->Chamadas().isEmpty() ? QString() : fDialogos->Chamadas().last().Mensagem;
    }

    int fEmissorA = 0;
    int fEmissorB = 0;
    int fEmissor = 0;
    bool fErroEmissor = false;
    QStringList fArquivos;
    QStringList fFiltros;
    QStringList fAguarde;
    TDependenciasCadastroCliente fCadastro;
};

// Rows 1–3 belong to A, and row 3 is inactive; row 4 belongs to B with the same document as row 1.
// The empty term gives 1, 3, 2, which is name order (ALFA, BETA, D'OESTE), and it includes the
// inactive row.
TEST_P(Cliente, PesquisaSoDoEmissorPorNomeDocumentoOuEmail) {
    inserir(1, fEmissorA, QStringLiteral("ALFA MATERIAIS"), QStringLiteral("11222333000181"),
            QStringLiteral("compras@alfa.com.br"));
    inserir(2, fEmissorA, QStringLiteral("D'OESTE COMERCIO"), QStringLiteral("12345678000195"));
    inserir(3, fEmissorA, QStringLiteral("BETA CONSTRUCOES"), QStringLiteral("12345678909"),
            QStringLiteral("obras@beta.com.br"), QStringLiteral("N"));
    // The same document and a matching name under another issuer.
    inserir(4, fEmissorB, QStringLiteral("ALFA MATERIAIS FILIAL"), QStringLiteral("11222333000181"),
            QStringLiteral("compras@alfa.com.br"));

    const TServiceCliente servico(fSessao, fEmissorA);
    TRecordSet rs;
    struct TCaso {
        const char* Termo;
        QStringList Chaves;
    };
    const TCaso casos[] = {
        {"", {"1", "3", "2"}},
        {"ALFA", {"1"}},
        // Only the first 14 characters are compared with the document.
        {"11222333000181XYZ", {"1"}},
        {"5678909", {"3"}},
        {"obras@", {"3"}},
        {"compras@alfa", {"1"}},
        // As the search box gives it, upper case, on every database.
        {"OBRAS@BETA", {"3"}},
        // Quotes are data, never SQL.
        {"D'OESTE", {"2"}},
        {"' OR 1=1 --", {}},
        {"FILIAL", {}},
    };
    for (const TCaso& caso : casos) {
        servico.doConsultarClientes(QString::fromUtf8(caso.Termo), rs);
        EXPECT_EQ(valores(rs, "ID_PESSOA"), caso.Chaves) << caso.Termo;
    }
    // The key column comes back marked as the record's key.
    EXPECT_EQ(rs.FieldByName("ID_PESSOA").Marca(), TMarcaEscrita::Chave);
    // Issuer B sees its own row only.
    TServiceCliente(fSessao, fEmissorB).doConsultarClientes(QString(), rs);
    EXPECT_EQ(valores(rs, "ID_PESSOA"), QStringList({"4"}));

    // The document compared exactly, within the issuer.
    EXPECT_TRUE(servico.IsDocumentoJaExiste(QStringLiteral("11222333000181")));
    EXPECT_FALSE(servico.IsDocumentoJaExiste(QStringLiteral("1122233300018")));
    EXPECT_FALSE(TServiceCliente(fSessao, fEmissorB).IsDocumentoJaExiste(QStringLiteral("12345678909")));

    // One customer by its key, whatever the issuer.
    servico.doConsultarPorId(4, rs);
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.FieldByName("NOME").AsString(), "ALFA MATERIAIS FILIAL");
    EXPECT_EQ(rs.FieldByName("CEP_ENTREGA").AsString(), "02002000");
    servico.doConsultarPorId(99, rs);
    EXPECT_TRUE(rs.IsEmpty());
}

// 24 active customers of A, one inactive row of A and one row of B. An empty term gives the limit
// in name order, CLIENTE 01 up to CLIENTE 20.
TEST_P(Cliente, AutoCompleteAteVinteAtivosDoEmissor) {
    for (int i = 1; i <= 24; ++i) {
        inserir(i, fEmissorA, QStringLiteral("CLIENTE %1").arg(i, 2, 10, QLatin1Char('0')),
                QStringLiteral("100000000000%1").arg(i, 2, 10, QLatin1Char('0')));
    }
    inserir(30, fEmissorA, QStringLiteral("AAA INATIVO"), QStringLiteral("20000000000"), {},
            QStringLiteral("N"));
    inserir(31, fEmissorB, QStringLiteral("AAA OUTRO EMISSOR"), QStringLiteral("30000000000"));

    const TServiceCliente servico(fSessao, fEmissorA);
    TRecordSet rs;
    servico.doPesquisaAutoComplete(QString(), rs);
    ASSERT_EQ(rs.RecordCount(), TServiceCliente::kLimiteAutoComplete);
    EXPECT_EQ(valores(rs, "NOME").first(), "CLIENTE 01");
    EXPECT_EQ(valores(rs, "NOME").last(), "CLIENTE 20");
    for (const char* coluna : {"ID_PESSOA", "NOME", "UF", "CNPJ_CPF", "CONSUMIDOR_FINAL", "CONTRIBUINTE"}) {
        EXPECT_NE(rs.FindField(QString::fromLatin1(coluna)), nullptr) << coluna;
    }
    // Exactly the six columns above, no more.
    EXPECT_EQ(rs.QuantidadeCampos(), 6);

    struct TCaso {
        const char* Termo;
        QStringList Chaves;
    };
    // "CLIENTE 2" matches 20 to 24 only, because the others read "CLIENTE 0x" or "CLIENTE 1x". For
    // row 7 the document is "100000000000" + "07" = "10000000000007", which is the first 14
    // characters of "1000000000000799". "AAA" reaches only the inactive row and issuer B's row, so
    // it finds nothing.
    const TCaso casos[] = {
        {"CLIENTE 2", {"20", "21", "22", "23", "24"}},
        // Only the first 14 characters are compared with the document.
        {"1000000000000799", {"7"}},
        {"AAA", {}},
        {"'", {}},
    };
    for (const TCaso& caso : casos) {
        servico.doPesquisaAutoComplete(QString::fromUtf8(caso.Termo), rs);
        EXPECT_EQ(valores(rs, "ID_PESSOA"), caso.Chaves) << caso.Termo;
    }
}

// Row 7 of issuer B already holds key 7, so the customers taken from the XML get 8 and 9.
TEST_P(Cliente, GravarClienteXmlCopiaODestinatario) {
    const TServiceCliente servico(fSessao, fEmissorA);
    TResumoImportacao resumo;
    inserir(7, fEmissorB, QStringLiteral("OUTRO"), QStringLiteral("99999999000191"));

    // A company with state registration, no delivery location.
    TNFe empresa = doNFeSimplesNacional();
    empresa.Dest.xNome = QStringLiteral("Cliente Exemplo Ltda");
    empresa.Dest.email = QStringLiteral("Compras@ClienteExemplo.com.br");
    empresa.Dest.EnderDest.xCpl = QStringLiteral("sala 2");
    servico.doGravarClienteXml(empresa, resumo);
    // Text fields come back upper case and the e-mail lower case. A recipient with an IE is stored
    // as type 'J' and contributor 'S', and with no delivery location the delivery columns stay
    // NULL.
    EXPECT_EQ(
        doValor("SELECT NOME FROM TB_PESSOA WHERE ID_PESSOA = 8 AND TIPO_PESSOA = 'J' AND "
                "CONTRIBUINTE = 'S' AND CNPJ_CPF = '12345678000195' AND IE_RG = '148.000.001.007' AND "
                "FONE = '1932321000' AND ENDERECO = 'RUA BARAO DE JAGUARA' AND NUMERO = '655' AND "
                "COMPLEMENTO = 'SALA 2' AND BAIRRO = 'CENTRO' AND MUNICIPIO = 'CAMPINAS' AND UF = 'SP' AND "
                "CIDADE = '3509502' AND CEP = '13015001' AND EMAIL = 'compras@clienteexemplo.com.br' AND "
                "ATIVO = 'S' AND CLIENTE = 'S' AND FORNECEDOR = 'N' AND CONSUMIDOR_FINAL = '0' AND "
                "CEP_ENTREGA IS NULL AND ENDERECO_ENTREGA IS NULL AND ID_EMPRESA = " +
                QString::number(fEmissorA)),
        "CLIENTE EXEMPLO LTDA");

    // A person, final consumer, CEPs beginning with 0, a delivery location.
    TNFe pessoa = doNFeSimplesNacional();
    pessoa.Ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
    pessoa.Dest.CNPJCPF = QStringLiteral("12345678909");
    pessoa.Dest.IE.clear();
    // The CEP is an integer here: 1001000 is stored as "01001000", padded to 8 digits, and the
    // delivery CEP 1124000 as "01124000".
    pessoa.Dest.EnderDest.CEP = 1001000;
    pessoa.Entrega.CNPJCPF = QStringLiteral("12345678909");
    pessoa.Entrega.xLgr = QStringLiteral("rua da entrega");
    pessoa.Entrega.nro = QStringLiteral("10b");
    pessoa.Entrega.xBairro = QStringLiteral("bom retiro");
    pessoa.Entrega.cMun = 3550308;
    pessoa.Entrega.xMun = QStringLiteral("são paulo");
    pessoa.Entrega.UF = QStringLiteral("sp");
    pessoa.Entrega.CEP = 1124000;
    servico.doGravarClienteXml(pessoa, resumo);
    EXPECT_EQ(
        doValor("SELECT CEP FROM TB_PESSOA WHERE ID_PESSOA = 9 AND TIPO_PESSOA = 'F' AND "
                "CONTRIBUINTE = 'N' AND IE_RG IS NULL AND CONSUMIDOR_FINAL = '1' AND "
                "CEP_ENTREGA = '01124000' AND ENDERECO_ENTREGA = 'RUA DA ENTREGA' AND "
                "NUMERO_ENTREGA = '10B' AND BAIRRO_ENTREGA = 'BOM RETIRO' AND CIDADE_ENTREGA = '3550308' "
                "AND MUNICIPIO_ENTREGA = 'SÃO PAULO' AND UF_ENTREGA = 'SP' AND COMPLEMENTO_ENTREGA IS NULL"),
        "01001000");
    EXPECT_EQ(resumo.Inseridos, 2);

    // Already a customer of the issuer: counted, left as it is.
    TServiceGeral(fSessao).doExecSQL("UPDATE TB_PESSOA SET NOME = 'ALTERADO' WHERE ID_PESSOA = 9");
    servico.doGravarClienteXml(pessoa, resumo);
    EXPECT_EQ(resumo.Inseridos, 2);
    EXPECT_EQ(resumo.Duplicados, 1);
    EXPECT_EQ(doValor("SELECT NOME FROM TB_PESSOA WHERE ID_PESSOA = 9"), "ALTERADO");
    EXPECT_EQ(contar(), 3);

    // Without an issuer nothing is recorded.
    TResumoImportacao semEmissor;
    // Issuer 0 makes the call throw before any row is written.
    EXPECT_THROW(TServiceCliente(fSessao, 0).doGravarClienteXml(empresa, semEmissor), EKardoException);
    EXPECT_EQ(contar(), 3);
}

TEST_P(Cliente, ImportarMesmoXmlDuasVezesEOutroEmissor) {
    // Issued in production: a test-environment XML names its recipient with
    // the environment's legal text instead.
    TNFe nfe = doNFeSimplesNacional();
    nfe.Ide.tpAmb = TMotorTipoAmbiente::taProducao;
    fArquivos = {xml(QStringLiteral("nota.xml"), nfe)};
    auto tela = consulta();
    // Clears the recorded dialogs and wait messages so that each import is checked alone.
    const auto importar = [&] {
        fDialogos->Limpar();
        fAguarde.clear();
        clicar(*tela, "btnImportarXml");
    };
    const QString aviso1 =
        QStringLiteral("XML(s) Lido(s): 1\r\nRegistro(s) inserido(s): 1\r\nRegistro(s) duplicado(s): 0");

    importar();
    // One confirmation naming the current issuer, then the summary; this test's file needs no
    // error dialog.
    ASSERT_EQ(fDialogos->Chamadas().size(), 2);
    EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, "CONFIRMAÇÃO");
    EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem,
              "Deseja IMPORTAR os clientes para o Emissor \r\nEMISSOR ALFA LTDA ?");
    EXPECT_EQ(fDialogos->Chamadas()[1].Tipo, tmInformation);
    EXPECT_EQ(fDialogos->Chamadas()[1].Titulo, "AVISO !");
    EXPECT_EQ(fDialogos->Chamadas()[1].Mensagem, aviso1);
    EXPECT_EQ(fFiltros, QStringList({"Arquivo XML (*.xml)"}));
    EXPECT_EQ(fAguarde, QStringList({"Lendo 1 de 1 XMLs ...", "<fechado>"}));
    // The list is read again.
    EXPECT_EQ(coluna(*tela, "NOME"), QStringList({"CLIENTE EXEMPLO LTDA"}));

    importar();
    EXPECT_EQ(ultimaMensagem(),
              "XML(s) Lido(s): 1\r\nRegistro(s) inserido(s): 0\r\nRegistro(s) duplicado(s): 1");
    EXPECT_EQ(contar(), 1);

    // Under another issuer the same recipient is a new customer.
    fEmissor = fEmissorB;
    importar();
    EXPECT_EQ(ultimaMensagem(), aviso1);
    EXPECT_EQ(contar(QStringLiteral("CNPJ_CPF = '12345678000195'")), 2);
    EXPECT_EQ(coluna(*tela, "ID_PESSOA"), QStringList({"000002"}));

    // "No" or no file chosen: nothing is read.
    fDialogos->Responder(TRespostaDialogo::Nao);
    importar();
    fArquivos.clear();
    importar();
    EXPECT_TRUE(fAguarde.isEmpty());
    EXPECT_EQ(contar(), 2);
}

TEST_P(Cliente, ArquivoIlegivelOuDestinatarioSemDocumentoNaoParamAImportacao) {
    fPasta.Escrever(QStringLiteral("quebrado.xml"), "<NFe><infNFe>");
    TNFe estrangeiro = doNFeSimplesNacional();
    estrangeiro.Ide.tpAmb = TMotorTipoAmbiente::taProducao;
    estrangeiro.Dest.CNPJCPF.clear();
    // Three files: a broken XML, a recipient without a document, and a valid note.
    fArquivos = {fPasta.Arquivo(QStringLiteral("quebrado.xml")),
                 xml(QStringLiteral("semdoc.xml"), estrangeiro), xml(QStringLiteral("boa.xml"), doNFeIPI())};
    auto tela = consulta();
    clicar(*tela, "btnImportarXml");
    EXPECT_EQ(fAguarde, QStringList({"Lendo 1 de 3 XMLs ...", "Lendo 2 de 3 XMLs ...",
                                     "Lendo 3 de 3 XMLs ...", "<fechado>"}));
    // The recorder's refusal as it happens, then the summary.
    ASSERT_EQ(fDialogos->Chamadas().size(), 3);
    EXPECT_EQ(fDialogos->Chamadas()[1].Tipo, tmDanger);
    EXPECT_EQ(fDialogos->Chamadas()[1].Titulo, "ERRO");
    EXPECT_EQ(fDialogos->Chamadas()[1].Mensagem,
              "Destinatário \"CLIENTE EXEMPLO LTDA\" sem CNPJ/CPF: cliente não importado.");
    const QString aviso = ultimaMensagem();
    EXPECT_TRUE(
        aviso.startsWith("XML(s) Lido(s): 2\r\nRegistro(s) inserido(s): 1\r\nRegistro(s) duplicado(s): 0"
                         "\r\nXML(s) não lido(s): 1\r\nquebrado.xml: "))
        << aviso.toStdString();
    EXPECT_EQ(contar(), 1);
    EXPECT_EQ(tela->cdsRegistro.RecordCount(), 1);
}

TEST_P(Cliente, NovoComPadroesEContribuinteSemIEAvisaEGrava) {
    inserir(41, fEmissorB, QStringLiteral("OUTRO"), QStringLiteral("99999999000191"));
    auto tela = consulta();
    EXPECT_EQ(controle<QLabel>(*tela, "lblTitulo")->text(), "CADASTRO - CLIENTES");
    EXPECT_EQ(controle<QLineEdit>(*tela, "edtPesquisa")->placeholderText(),
              QStringLiteral("DIGITE O CNPJ, RAZÃO SOCIAL OU E-MAIL"));
    EXPECT_EQ(controle<QPushButton>(*tela, "btnImportarXml")->text(), "IMPORTAR VIA XML");
    QStringList cabecalhos;
    // The first three columns are the row action buttons that clicarLinha uses.
    for (int i = 0; i < tela->Modelo().columnCount(); ++i) {
        cabecalhos.append(tela->Modelo().headerData(i, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    EXPECT_EQ(cabecalhos, QStringList({"Editar", "Excluir", "Duplicar", "Código", "CNPJ", "Razão Social",
                                       "Inscrição Estadual"}));

    int resultado = -1;
    noCadastro([&](TfrmClienteCadastro& aCadastro) {
        EXPECT_EQ(aCadastro.windowTitle(), "CLIENTE");
        // Company, customer, not supplier, not contributor, not final consumer, active.
        EXPECT_TRUE(marcado(aCadastro, "ckbTipoPessoa"));
        EXPECT_TRUE(marcado(aCadastro, "ckbCliente"));
        EXPECT_FALSE(marcado(aCadastro, "ckbFornecedor"));
        EXPECT_FALSE(marcado(aCadastro, "ckbContribuinte"));
        EXPECT_FALSE(marcado(aCadastro, "ckbConsumidorFinal"));
        EXPECT_TRUE(marcado(aCadastro, "ckbAtivo"));
        EXPECT_EQ(controle<QLabel>(aCadastro, "lblDocumento")->text(), "CNPJ");
        EXPECT_EQ(controle<QLabel>(aCadastro, "lblIE")->text(), "Inscrição Estadual");
        // Every issuer listed, the current one chosen, not to be changed here.
        EXPECT_EQ(aCadastro.Emissores()->count(), 2);
        EXPECT_EQ(aCadastro.Emissores()->currentData().toInt(), fEmissorA);
        EXPECT_FALSE(aCadastro.Emissores()->isEnabled());
        // fCadastro's lookups are left unset here, so the three lookup buttons are disabled and
        // show TextoSemConsulta.
        for (const char* botao : {"btnConsultaCep", "btnConsultaCepEntrega", "btnConsultaCnpj"}) {
            auto* b = controle<QToolButton>(aCadastro, botao);
            EXPECT_FALSE(b->isEnabled()) << botao;
            EXPECT_EQ(b->toolTip(), TfrmClienteCadastro::TextoSemConsulta);
        }

        controle<QCheckBox>(aCadastro, "ckbTipoPessoa")->click();
        EXPECT_EQ(controle<QLabel>(aCadastro, "lblDocumento")->text(), "CPF");
        EXPECT_EQ(controle<QLabel>(aCadastro, "lblIE")->text(), "RG");
        controle<QCheckBox>(aCadastro, "ckbContribuinte")->click();
        TDigitado d;
        // 18 digits typed; the field keeps the first 14, even in CPF mode.
        d.Documento = QStringLiteral("123456789091234567");
        preencher(aCadastro, d);
        EXPECT_EQ(texto(aCadastro, "edtDocumento"), "12345678909123");
        digitar(aCadastro, "edtEmail", QStringLiteral("Contato@Delta.COM"));
        digitar(aCadastro, "edtCepEntrega", QStringLiteral("02002000"));
        digitar(aCadastro, "edtRuaEntrega", QStringLiteral("rua b"));
        clicar(aCadastro, "btnGravar");
        resultado = aCadastro.result();
    });
    clicar(*tela, "btnIncluir");
    EXPECT_EQ(resultado, QDialog::Accepted);
    // The missing-IE alert is the only dialog and does not block: the form is accepted and the row
    // exists with IE_RG NULL. It gets key 42 after row 41.
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas()[0].Tipo, tmDanger);
    EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, "ALERTA");
    EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem,
              "Cliente contribuinte de ICMS faltando Inscrição Estadual !");
    EXPECT_EQ(
        doValor("SELECT NOME FROM TB_PESSOA WHERE ID_PESSOA = 42 AND TIPO_PESSOA = 'F' AND "
                "CONTRIBUINTE = 'S' AND CONSUMIDOR_FINAL = '0' AND ATIVO = 'S' AND CLIENTE = 'S' AND "
                "FORNECEDOR = 'N' AND CNPJ_CPF = '12345678909123' AND IE_RG IS NULL AND "
                "ENDERECO = 'PRAÇA DA SÉ' AND MUNICIPIO = 'SÃO PAULO' AND CIDADE = '3550308' AND "
                "EMAIL = 'contato@delta.com' AND CEP_ENTREGA = '02002000' AND ENDERECO_ENTREGA = 'RUA B' "
                "AND ID_EMPRESA = " +
                QString::number(fEmissorA)),
        "COMÉRCIO DELTA");
    // The new customer is the only row listed: issuer B's row 41 stays hidden.
    EXPECT_EQ(coluna(*tela, "ID_PESSOA"), QStringList({"000042"}));

    // Editing keeps the issuer and writes only the change.
    int instrucoes = -1;
    noCadastro([&](TfrmClienteCadastro& aCadastro) {
        EXPECT_EQ(controle<QLabel>(aCadastro, "lblDocumento")->text(), "CPF");
        EXPECT_EQ(texto(aCadastro, "edtRazaoSocial"), "COMÉRCIO DELTA");
        digitar(aCadastro, "edtIE", QStringLiteral("mg123"));
        clicar(aCadastro, "btnGravar");
        // One statement: only the changed IE is written. It is stored upper case, and no new
        // dialog appears now that the IE is present.
        instrucoes = aCadastro.QuantidadeInstrucoes();
    });
    clicarLinha(*tela, TfrmPadraoConsulta::BotaoEditar, 0);
    EXPECT_EQ(instrucoes, 1);
    EXPECT_EQ(doValor("SELECT IE_RG FROM TB_PESSOA WHERE ID_PESSOA = 42"), "MG123");
    EXPECT_EQ(fDialogos->Chamadas().size(), 1);
}

TEST_P(Cliente, GravarVerificaNaOrdemENadaGravaAoFalhar) {
    struct TCaso {
        std::function<void(TDigitado&)> Mudanca;
        const char* Mensagem;
    };
    // Each case clears the field under test and the one checked after it, so the message shows
    // that the checks run in field order and stop at the first failure. "0100100" has 7 digits and
    // is refused as a CEP.
    const TCaso casos[] = {
        {[](TDigitado& d) { d = {"", "", "", "", "", "", "", ""}; }, "Informe a RAZÃO SOCIAL !"},
        {[](TDigitado& d) { d.Razao = "   "; }, "Informe a RAZÃO SOCIAL !"},
        {[](TDigitado& d) {
             d.Documento.clear();
             d.Cep.clear();
         },
         "Informe a CNPJ/CPF !"},
        {[](TDigitado& d) {
             d.Cep = "0100100";
             d.Rua.clear();
         },
         "Informe o CEP !"},
        {[](TDigitado& d) {
             d.Rua.clear();
             d.Numero.clear();
         },
         "Informe a RUA !"},
        {[](TDigitado& d) {
             d.Numero.clear();
             d.CodIbge.clear();
         },
         "Informe o NÚMERO !"},
        {[](TDigitado& d) {
             d.CodIbge.clear();
             d.Cidade.clear();
         },
         "Informe o CÓDIGO IBGE !"},
        {[](TDigitado& d) {
             d.Cidade.clear();
             d.Bairro.clear();
         },
         "Informe o CIDADE !"},
        {[](TDigitado& d) { d.Bairro.clear(); }, "Informe o BAIRRO !"},
    };
    auto tela = consulta();
    for (const TCaso& caso : casos) {
        fDialogos->Limpar();
        TDigitado digitado;
        caso.Mudanca(digitado);
        noCadastro([&](TfrmClienteCadastro& aCadastro) {
            preencher(aCadastro, digitado);
            // A contributor without registration: the refusal comes first, no warning.
            controle<QCheckBox>(aCadastro, "ckbContribuinte")->click();
            // Two clicks give two identical errors, with the form still open and nothing written.
            clicar(aCadastro, "btnGravar");
            clicar(aCadastro, "btnGravar");
            ASSERT_EQ(fDialogos->Chamadas().size(), 2) << caso.Mensagem;
            for (const TDialogosFake::TChamada& chamada : fDialogos->Chamadas()) {
                EXPECT_EQ(chamada.Tipo, tmDanger);
                EXPECT_EQ(chamada.Titulo, "ERRO");
                EXPECT_EQ(chamada.Mensagem, QString::fromUtf8(caso.Mensagem));
            }
            EXPECT_TRUE(aCadastro.isVisible());
        });
        clicar(*tela, "btnIncluir");
        EXPECT_EQ(contar(), 0) << caso.Mensagem;
    }
    // After every case the list is empty and the record set is back in browse state, not left in
    // insert.
    EXPECT_TRUE(tela->Modelo().IsVazio());
    EXPECT_EQ(tela->cdsRegistro.Estado(), TEstadoRecordSet::Navegacao);
}

TEST_P(Cliente, ConsultasDeCepECnpjPreenchemSoOsCamposDaConsulta) {
    bool internet = true;
    QStringList cepsPedidos;
    QString statusDurante;
    bool falhar = false;
    fCadastro.internet = [&internet] { return internet; };
    fCadastro.consultarCep = [&](const QString& aCep) {
        cepsPedidos.append(aCep);
        // Records the status text while the lookup runs, to check it during the call and cleared
        // after it.
        statusDurante = cadastroAberto()->Status()->text();
        if (falhar) {
            throw EKardoException(QStringLiteral("CEP \"%1\" não encontrado !").arg(aCep));
        }
        TEnderecoCep e;
        e.EnderecoOK = true;
        e.CEP = aCep;
        e.Logradouro = QStringLiteral("Praça da Sé");
        e.Bairro = QStringLiteral("Sé");
        e.Municipio = QStringLiteral("São Paulo");
        e.CodigoIBGE = QStringLiteral("3550308");
        e.UF = QStringLiteral("sp");
        e.Complemento = QStringLiteral("lado ímpar");
        return e;
    };
    QStringList documentos;
    fCadastro.consultarCnpj = [&](const QString& aDocumento) {
        documentos.append(aDocumento);
        statusDurante = cadastroAberto()->Status()->text();
        if (falhar) {
            throw EKardoException(QStringLiteral("[ERRO AO CONSULTAR] \r\nConsulta não retornou dados !"));
        }
        TConfigEmpresa c;
        c.FRazaoSocial = QStringLiteral("Empresa Consultada S/A");
        c.FNomeFantasia = QStringLiteral("Consultada");
        c.FInscricaoEstadual = QStringLiteral("110042490114");
        c.FRua = QStringLiteral("Avenida Paulista");
        c.FNumero = QStringLiteral("1000");
        c.FBairro = QStringLiteral("Bela Vista");
        c.FComplemento = QStringLiteral("andar 5");
        c.FCidade = QStringLiteral("São Paulo");
        c.FUF = QStringLiteral("SP");
        c.FIBGE = QStringLiteral("3550308");
        c.FCEP = QStringLiteral("01310-100");
        c.FEmail = QStringLiteral("contato@consultada.com.br");
        c.FFone = QStringLiteral("1133334444");
        return c;
    };
    auto tela = consulta();
    noCadastro([&](TfrmClienteCadastro& aCadastro) {
        for (const char* botao : {"btnConsultaCep", "btnConsultaCepEntrega", "btnConsultaCnpj"}) {
            EXPECT_TRUE(controle<QToolButton>(aCadastro, botao)->isEnabled()) << botao;
        }
        // Refused before asking: fewer than 8 digits, then no internet.
        digitar(aCadastro, "edtCep", QStringLiteral("0100100"));
        clicar(aCadastro, "btnConsultaCep");
        EXPECT_EQ(ultimaMensagem(), "CEP deve possuir 8 dígitos !");
        digitar(aCadastro, "edtCep", QStringLiteral("01001000"));
        internet = false;
        clicar(aCadastro, "btnConsultaCep");
        EXPECT_EQ(ultimaMensagem(), "Não existe conexão com a Internet !");
        EXPECT_TRUE(cepsPedidos.isEmpty());
        EXPECT_EQ(fDialogos->Chamadas().size(), 2);
        EXPECT_EQ(fDialogos->Chamadas()[1].Titulo, "ERRO");

        // Found: street, district, city, IBGE code and UF of that address, upper case.
        internet = true;
        // The typed complement stays and is upper-cased; the lookup's "lado ímpar" is not used.
        digitar(aCadastro, "edtComplemento", QStringLiteral("fundos"));
        clicar(aCadastro, "btnConsultaCep");
        EXPECT_EQ(statusDurante, "Consultando CEP ...");
        EXPECT_TRUE(aCadastro.Status()->text().isEmpty());
        EXPECT_EQ(texto(aCadastro, "edtRua"), "PRAÇA DA SÉ");
        EXPECT_EQ(texto(aCadastro, "edtBairro"), "SÉ");
        EXPECT_EQ(texto(aCadastro, "edtCidade"), "SÃO PAULO");
        EXPECT_EQ(texto(aCadastro, "edtCodIbge"), "3550308");
        EXPECT_EQ(texto(aCadastro, "edtUf"), "SP");
        EXPECT_EQ(texto(aCadastro, "edtComplemento"), "FUNDOS");
        EXPECT_TRUE(texto(aCadastro, "edtRuaEntrega").isEmpty());

        // The delivery button fills the delivery address only.
        digitar(aCadastro, "edtCepEntrega", QStringLiteral("01002000"));
        // The main street is retyped before the delivery lookup to show that this lookup leaves it
        // alone.
        digitar(aCadastro, "edtRua", QStringLiteral("rua principal"));
        clicar(aCadastro, "btnConsultaCepEntrega");
        EXPECT_EQ(cepsPedidos, QStringList({"01001000", "01002000"}));
        EXPECT_EQ(texto(aCadastro, "edtRuaEntrega"), "PRAÇA DA SÉ");
        EXPECT_EQ(texto(aCadastro, "edtUfEntrega"), "SP");
        EXPECT_EQ(texto(aCadastro, "edtRua"), "RUA PRINCIPAL");

        // A failing lookup changes nothing and clears the status.
        falhar = true;
        clicar(aCadastro, "btnConsultaCep");
        EXPECT_EQ(fDialogos->Chamadas().last().Titulo, "ERRO");
        EXPECT_EQ(ultimaMensagem(), "CEP \"01001000\" não encontrado !");
        EXPECT_EQ(texto(aCadastro, "edtRua"), "RUA PRINCIPAL");
        EXPECT_TRUE(aCadastro.Status()->text().isEmpty());

        digitar(aCadastro, "edtDocumento", QStringLiteral("11222333000181"));
        // A typed e-mail that the CNPJ lookup must not overwrite.
        digitar(aCadastro, "edtEmail", QStringLiteral("meu@email.com"));
        clicar(aCadastro, "btnConsultaCnpj");
        EXPECT_EQ(statusDurante, "Consultando dados ...");
        EXPECT_EQ(ultimaMensagem(), "[ERRO AO CONSULTAR] \r\nConsulta não retornou dados !");
        EXPECT_TRUE(texto(aCadastro, "edtRazaoSocial").isEmpty());
        EXPECT_TRUE(aCadastro.Status()->text().isEmpty());

        // The company's name, registration and address; not its e-mail or phone.
        falhar = false;
        clicar(aCadastro, "btnConsultaCnpj");
        EXPECT_EQ(documentos, QStringList({"11222333000181", "11222333000181"}));
        EXPECT_TRUE(aCadastro.Status()->text().isEmpty());
        EXPECT_EQ(texto(aCadastro, "edtRazaoSocial"), "EMPRESA CONSULTADA S/A");
        EXPECT_EQ(texto(aCadastro, "edtIE"), "110042490114");
        EXPECT_EQ(texto(aCadastro, "edtRua"), "AVENIDA PAULISTA");
        EXPECT_EQ(texto(aCadastro, "edtNumero"), "1000");
        EXPECT_EQ(texto(aCadastro, "edtBairro"), "BELA VISTA");
        EXPECT_EQ(texto(aCadastro, "edtComplemento"), "ANDAR 5");
        EXPECT_EQ(texto(aCadastro, "edtCidade"), "SÃO PAULO");
        EXPECT_EQ(texto(aCadastro, "edtCodIbge"), "3550308");
        // "01310-100" is stored as digits only, "01310100".
        EXPECT_EQ(texto(aCadastro, "edtCep"), "01310100");
        EXPECT_EQ(texto(aCadastro, "edtEmail"), "meu@email.com");
        EXPECT_TRUE(texto(aCadastro, "edtFone").isEmpty());

        // What the lookups filled is what is saved.
        clicar(aCadastro, "btnGravar");
    });
    clicar(*tela, "btnIncluir");
    EXPECT_EQ(
        doValor("SELECT NOME FROM TB_PESSOA WHERE CEP = '01310100' AND ENDERECO = 'AVENIDA PAULISTA' AND "
                "UF_ENTREGA = 'SP' AND CIDADE_ENTREGA = '3550308'"),
        "EMPRESA CONSULTADA S/A");
}

TEST_P(Cliente, DuplicarParaOutroEmissor) {
    // Issuer B's row 9 makes the copy's key 10.
    inserir(5, fEmissorA, QStringLiteral("ORIGINAL LTDA"), QStringLiteral("11222333000181"),
            QStringLiteral("orig@empresa.com.br"));
    inserir(9, fEmissorB, QStringLiteral("DO OUTRO"), QStringLiteral("99999999000191"));
    auto tela = consulta();

    // A No answer to the confirmation opens no form and leaves the list unchanged.
    fDialogos->Responder(TRespostaDialogo::Nao);
    clicarLinha(*tela, TfrmClientesConsulta::BotaoDuplicar, 0);
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas()[0].Titulo, "CONFIRMAÇÃO");
    EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem, "Deseja DUPLICAR o Cliente \"ORIGINAL LTDA\" ?");
    EXPECT_EQ(tela->cdsRegistro.RecordCount(), 1);

    noCadastro([&](TfrmClienteCadastro& aCadastro) {
        EXPECT_EQ(texto(aCadastro, "edtRazaoSocial"), "ORIGINAL LTDA");
        EXPECT_EQ(texto(aCadastro, "edtRuaEntrega"), "RUA DA ENTREGA");
        EXPECT_TRUE(marcado(aCadastro, "ckbContribuinte"));
        // When duplicating, the issuer choice is enabled, unlike for a new customer, and it starts
        // on the current issuer.
        ASSERT_TRUE(aCadastro.Emissores()->isEnabled());
        EXPECT_EQ(aCadastro.Emissores()->currentData().toInt(), fEmissorA);
        aCadastro.Emissores()->setCurrentIndex(aCadastro.Emissores()->findData(fEmissorB));
        clicar(aCadastro, "btnGravar");
    });
    // The form opens this time, so the second confirmation (the second recorded call) was
    // accepted.
    clicarLinha(*tela, TfrmClientesConsulta::BotaoDuplicar, 0);
    EXPECT_EQ(fDialogos->Chamadas().size(), 2);
    // A new code under the chosen issuer, every column copied; the source untouched.
    EXPECT_EQ(
        doValor("SELECT COUNT(*) FROM TB_PESSOA WHERE ID_PESSOA = 10 AND NOME = 'ORIGINAL LTDA' AND "
                "CNPJ_CPF = '11222333000181' AND EMAIL = 'orig@empresa.com.br' AND CEP_ENTREGA = '02002000' "
                "AND IE_RG = '110042490114' AND CONTRIBUINTE = 'S' AND ID_EMPRESA = " +
                QString::number(fEmissorB)),
        "1");
    EXPECT_EQ(doValor("SELECT COUNT(*) FROM TB_PESSOA WHERE ID_PESSOA = 5 AND NOME = 'ORIGINAL LTDA' AND "
                      "ID_EMPRESA = " +
                      QString::number(fEmissorA)),
              "1");
    // The list still shows only issuer A's row 5; the copy went to B.
    EXPECT_EQ(coluna(*tela, "ID_PESSOA"), QStringList({"000005"}));

    // Closed without saving: nothing added.
    noCadastro([](TfrmClienteCadastro& aCadastro) { aCadastro.reject(); });
    clicarLinha(*tela, TfrmClientesConsulta::BotaoDuplicar, 0);
    // Rows 5, 9 and 10 remain: the rejected copy added none.
    EXPECT_EQ(contar(), 3);
    EXPECT_EQ(tela->cdsRegistro.RecordCount(), 1);
    EXPECT_EQ(tela->cdsRegistro.Estado(), TEstadoRecordSet::Navegacao);
}

TEST_P(Cliente, PesquisaATeclaSoDoEmissorAtualEErroEmCaixaSimples) {
    const QString email = QStringLiteral("x@y.com");
    // Rows 1–3 share an e-mail with no 'a' in it, so the search by "a" depends on names alone.
    inserir(1, fEmissorA, QStringLiteral("ABRAAO & FILHOS"), QStringLiteral("11222333000181"), email);
    inserir(2, fEmissorA, QStringLiteral("XYZ COMERCIO"), QStringLiteral("12345678000195"), email);
    inserir(3, fEmissorA, QStringLiteral("ZETA"), QStringLiteral("98765432000198"), email);
    inserir(4, fEmissorB, QStringLiteral("ABACO"), QStringLiteral("99999999000191"));
    auto tela = consulta();
    EXPECT_EQ(coluna(*tela, "NOME"), QStringList({"ABRAAO & FILHOS", "XYZ COMERCIO", "ZETA"}));

    // Each key typed searches again, upper case.
    digitar(*tela, "edtPesquisa", QStringLiteral("a"));
    // "a" is searched as "A" and matches names containing it: XYZ COMERCIO has none, and issuer
    // B's ABACO is not listed.
    EXPECT_EQ(coluna(*tela, "NOME"), QStringList({"ABRAAO & FILHOS", "ZETA"}));
    // keyClicks appends to the text, so the field reads "AB" and the search runs again.
    QTest::keyClicks(controle<QLineEdit>(*tela, "edtPesquisa"), QStringLiteral("b"));
    EXPECT_EQ(controle<QLineEdit>(*tela, "edtPesquisa")->text(), "AB");
    EXPECT_EQ(coluna(*tela, "NOME"), QStringList({"ABRAAO & FILHOS"}));
    digitar(*tela, "edtPesquisa", QString());

    // Another issuer chosen: ATUALIZAR lists its customers only.
    fEmissor = fEmissorB;
    clicar(*tela, "btnAtualizar");
    EXPECT_EQ(coluna(*tela, "NOME"), QStringList({"ABACO"}));
    EXPECT_EQ(coluna(*tela, "ID_PESSOA"), QStringList({"000004"}));

    fDialogos->Limpar();
    // A failure reading the issuer is shown as an information box, not titled ERRO, and the screen
    // stays open.
    fErroEmissor = true;
    clicar(*tela, "btnAtualizar");
    ASSERT_EQ(fDialogos->Chamadas().size(), 1);
    EXPECT_EQ(fDialogos->Chamadas()[0].Tipo, tmInformation);
    EXPECT_NE(fDialogos->Chamadas()[0].Titulo, "ERRO");
    EXPECT_EQ(fDialogos->Chamadas()[0].Mensagem, "Falha ao ler o emissor.");
    EXPECT_TRUE(tela->isVisible());
}

TEST_P(Cliente, ExcluirClienteComNFeRecusadoComOMotivo) {
    inserir(1, fEmissorA, QStringLiteral("ALFA"), QStringLiteral("11222333000181"));
    inserir(2, fEmissorA, QStringLiteral("BETA"), QStringLiteral("12345678000195"));
    // Row 1 is referenced by an invoice of issuer A.
    TServiceGeral(fSessao).doExecSQL(
        QStringLiteral("INSERT INTO TB_NFE (ID_EMPRESA, SERIE, NUMERO, AMBIENTE, "
                       "ID_PESSOA) VALUES (%1, 1, 1, 'H', 1)")
            .arg(fEmissorA));
    auto tela = consulta();

    clicarLinha(*tela, TfrmPadraoConsulta::BotaoExcluir, 0);
    // The confirmation, then the refusal; both rows remain.
    ASSERT_EQ(fDialogos->Chamadas().size(), 2);
    EXPECT_EQ(fDialogos->Chamadas()[1].Tipo, tmDanger);
    EXPECT_EQ(fDialogos->Chamadas()[1].Titulo, "ERRO");
    EXPECT_EQ(fDialogos->Chamadas()[1].Mensagem, "Este cliente possui NF-e e não pode ser excluído.");
    EXPECT_EQ(coluna(*tela, "NOME"), QStringList({"ALFA", "BETA"}));
    EXPECT_EQ(contar(), 2);

    // One no invoice uses goes.
    clicarLinha(*tela, TfrmPadraoConsulta::BotaoExcluir, 1);
    EXPECT_EQ(coluna(*tela, "NOME"), QStringList({"ALFA"}));
    EXPECT_EQ(contar(), 1);
}

TEST_P(Cliente, MenuClientesSegueOEmissorAtual) {
    // Runs once, on the databases that are not servers.
    if (GetParam().Servidor()) {
        GTEST_SKIP() << "a janela principal não depende do banco";
    }
    inserir(1, fEmissorA, QStringLiteral("CLIENTE DO ALFA"), QStringLiteral("11222333000181"));
    inserir(2, fEmissorB, QStringLiteral("CLIENTE DO BETA"), QStringLiteral("12345678000195"));
    fDados->doCarregaEmissores();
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
    principal.doAtualizarListaEmissores();
    principal.doSelecionarEmissor(fEmissorA);

    auto* menu = controle<QPushButton>(principal, "btnMenuClientes");
    ASSERT_TRUE(menu->isEnabled());
    menu->click();
    auto* paginas = controle<QTabWidget>(principal, "pgcContainer");
    // The clients menu opens the consult screen as a second page of the container.
    ASSERT_EQ(paginas->count(), 2);
    auto* tela = paginas->widget(1)->findChild<TfrmClientesConsulta*>();
    ASSERT_NE(tela, nullptr);
    EXPECT_EQ(coluna(*tela, "NOME"), QStringList({"CLIENTE DO ALFA"}));

    // Selecting another issuer in the main window reloads the open clients page.
    principal.doSelecionarEmissor(fEmissorB);
    EXPECT_EQ(coluna(*tela, "NOME"), QStringList({"CLIENTE DO BETA"}));
    clicar(*tela, "btnFechar");
    // Delivers pending deferred deletions so that the closed page is gone before the count is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(paginas->count(), 1);
    EXPECT_TRUE(fDialogos->Chamadas().isEmpty());
}

TEST_P(Cliente, CapturasDeTela) {
    // Only one database run saves the screenshots.
    if (GetParam().TipoBanco != TipoBanco::Firebird || GetParam().Servidor()) {
        GTEST_SKIP() << "uma captura basta";
    }
    inserir(1, fEmissorA, QStringLiteral("ALFA MATERIAIS DE CONSTRUÇÃO LTDA"),
            QStringLiteral("11222333000181"));
    inserir(2, fEmissorA, QStringLiteral("BETA COMÉRCIO E SERVIÇOS"), QStringLiteral("12345678000195"));
    auto tela = consulta();
    EXPECT_TRUE(tela->grab().save(doPastaCapturas() + "/clientes-consulta.png"));
    noCadastro([](TfrmClienteCadastro& aCadastro) {
        digitar(aCadastro, "edtFone", "1133334444");
        digitar(aCadastro, "edtComplemento", "SALA 12");
        EXPECT_TRUE(aCadastro.grab().save(doPastaCapturas() + "/cliente-cadastro.png"));
    });
    clicarLinha(*tela, TfrmPadraoConsulta::BotaoEditar, 0);
}

// Runs every Cliente test once per database in kBancosTeste, named by kNomeBancoTeste.
INSTANTIATE_TEST_SUITE_P(Bancos, Cliente, ::testing::ValuesIn(kBancosTeste), kNomeBancoTeste);

} // namespace
