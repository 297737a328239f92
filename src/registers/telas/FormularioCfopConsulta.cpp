#include "registers/telas/FormularioCfopConsulta.h"

#include "registers/telas/FormularioCfopCadastro.h"
#include "registers/ServiceCfop.h"
#include "schema/tabelas/TabelaCfop.h"

TfrmCfopConsulta::TfrmCfopConsulta(TDependenciasConsulta aDependencias, QWidget* aParent)
    : TfrmPadraoConsulta(std::move(aDependencias), aParent) {
    setObjectName(QStringLiteral("frmCfopConsulta"));
    DefinirTitulo(QStringLiteral("CADASTRO - CFOP"));
    DefinirDicaPesquisa(QStringLiteral("DIGITE O CFOP OU DESCRIÇÃO"));
    DefinirCampoChave(QString(TB_CFOP::CFOP));
    doAdicionarColuna({QString(TB_CFOP::CFOP), QStringLiteral("CFOP")}, 80);
    doAdicionarColuna({QString(TB_CFOP::DESCRICAO), QStringLiteral("Descrição")}, 560);
    doAdicionarColuna({QString(TB_CFOP::TIPO), QStringLiteral("Entrada/Saída"),
                       [](const QVariant& aValor) {
                           return aValor.toString() == QLatin1String("E") ? QStringLiteral("ENTRADA")
                                                                          : QStringLiteral("SAÍDA");
                       }},
                      110);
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
    TServiceCfop::doConsultarCfop(aTermo, aCDS);
}

void TfrmCfopConsulta::doExcluirRegistro(TRecordSet& aCDS) {
    TServiceCfop::doExcluiCfop(static_cast<int>(aCDS.FieldByName(QString(TB_CFOP::CFOP)).AsInteger()));
}

TfrmPadraoCadastro* TfrmCfopConsulta::doCriarCadastro() {
    return new TfrmCfopCadastro(cdsRegistro, Dialogos(), this);
}

void TfrmCfopConsulta::cdsRegistroNewRecord() {
    cdsRegistro.FieldByName(QString(TB_CFOP::TIPO)).DefinirValor(QStringLiteral("S"));
    cdsRegistro.FieldByName(QString(TB_CFOP::OPERACAO)).DefinirValor(QStringLiteral("D"));
}
