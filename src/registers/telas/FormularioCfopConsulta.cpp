/*
 * Wires the CFOP consult screen to one TServiceCadastro for the Cfop descriptor. Searching,
 * deleting and, through TGravacaoServico, saving from the register form all use that one service.
 * The grid shows the stored letters of TIPO and OPERACAO as words. A new row starts with "S" and
 * "D".
 */
#include "registers/telas/FormularioCfopConsulta.h"

#include "registers/CadastrosBasicos.h"
#include "registers/telas/FormularioCfopCadastro.h"
#include "registers/telas/GravacaoServico.h"
#include "schema/tabelas/TabelaCfop.h"

TfrmCfopConsulta::TfrmCfopConsulta(TDependenciasConsulta aDependencias, TSessaoBancoPtr aSessao,
                                   QWidget* aParent)
    : TfrmPadraoConsulta(std::move(aDependencias), aParent),
      fServico(std::make_shared<TServiceCadastro>(std::move(aSessao), TCadastrosBasicos::Cfop())) {
    setObjectName(QStringLiteral("frmCfopConsulta"));
    DefinirTitulo(QStringLiteral("CADASTRO - CFOP"));
    DefinirDicaPesquisa(QStringLiteral("DIGITE O CFOP OU DESCRIÇÃO"));
    DefinirCampoChave(QString(TB_CFOP::CFOP));
    doAdicionarColuna({QString(TB_CFOP::CFOP), QStringLiteral("CFOP")}, 80);
    doAdicionarColuna({QString(TB_CFOP::DESCRICAO), QStringLiteral("Descrição")}, 560);
    // Any value other than "E", empty included, is shown as SAÍDA.
    doAdicionarColuna({QString(TB_CFOP::TIPO), QStringLiteral("Entrada/Saída"),
                       [](const QVariant& aValor) {
                           return aValor.toString() == QLatin1String("E") ? QStringLiteral("ENTRADA")
                                                                          : QStringLiteral("SAÍDA");
                       }},
                      110);
    // Only "D" and "F" are matched; any other value, empty included, is shown as EXTERIOR.
    doAdicionarColuna({QString(TB_CFOP::OPERACAO), QStringLiteral("Operação UF"), [](const QVariant& aValor) {
                           const QString operacao = aValor.toString();
                           if (operacao == QLatin1String("D")) {
                               return QStringLiteral("DENTRO");
                           }
                           return operacao == QLatin1String("F") ? QStringLiteral("FORA")
                                                                 : QStringLiteral("EXTERIOR");
                       }});
}

void TfrmCfopConsulta::doConsultar(const QString& aTermo, TRecordSet& aCDS) {
    fServico->doConsultar(aTermo, aCDS);
}

void TfrmCfopConsulta::doExcluirRegistro(TRecordSet& aCDS) {
    // Deletes by the value of the descriptor's key column in the current row, not by a column
    // fixed here.
    fServico->doExcluir(aCDS.FieldByName(fServico->Descritor().CampoChave).Valor());
}

TfrmPadraoCadastro* TfrmCfopConsulta::doCriarCadastro() {
    // The form edits cdsRegistro, the consult screen's own row, and saves through the same service
    // instance.
    return new TfrmCfopCadastro(cdsRegistro, Dialogos(), TGravacaoServico::New(fServico), this);
}

// These are the same letters the register form's SAÍDA and DENTRO options store.
void TfrmCfopConsulta::cdsRegistroNewRecord() {
    cdsRegistro.FieldByName(QString(TB_CFOP::TIPO)).DefinirValor(QStringLiteral("S"));
    cdsRegistro.FieldByName(QString(TB_CFOP::OPERACAO)).DefinirValor(QStringLiteral("D"));
}
