/*
 * Builds the read-only IBPT list. The constructor sets the key, the grid's columns and their text
 * formatters. doConsultar searches through a TServiceIbpt on the session in TDependenciasIbpt, and
 * deletion always throws. The top button opens the download dialog after a confirmation, handing
 * it the same TDependenciasIbpt, so the search and the update share one set of program callbacks.
 */
#include "registers/telas/FormularioIbptConsulta.h"

#include "core/Erro.h"
#include "core/FormatoLocal.h"
#include "registers/ServiceIbpt.h"
#include "schema/tabelas/TabelaIbpt.h"

#include <QPushButton>

namespace {

// Column constants are Latin-1 views, while the grid and key setters take QString.
QString campo(QLatin1StringView aCampo) {
    return QString(aCampo);
}

// "% #0.00": "% 4,50".
QString doTextoAliquota(const QVariant& aValor) {
    // A null rate shows as an empty cell, not as a zero rate.
    if (aValor.isNull()) {
        return {};
    }
    return QStringLiteral("% ") + TFormatoLocal::Locale().toString(aValor.toDouble(), 'f', 2);
}

// dd/MM/yyyy, also from a database that gives dates back as ISO text.
QString doTextoData(const QVariant& aValor) {
    // Anything toDate cannot read is shown as its own text, unchanged.
    const QDate data = aValor.toDate();
    return data.isValid() ? TFormatoLocal::doTextoData(data) : aValor.toString();
}

} // namespace

TfrmIbptConsulta::TfrmIbptConsulta(TDependenciasConsulta aDep, TDependenciasIbpt aIbpt, QWidget* aParent)
    : TfrmPadraoConsulta(std::move(aDep), aParent), fIbpt(std::move(aIbpt)) {
    setObjectName(QStringLiteral("frmIbptConsulta"));
    doSomenteLeitura();
    DefinirTitulo(QStringLiteral("TABELA IBPT"));
    DefinirDicaPesquisa(QStringLiteral("DIGITE O NCM OU A DESCRIÇÃO"));
    // The key is the NCM column, ID_CODIGO.
    DefinirCampoChave(campo(TB_IBPT::ID_CODIGO));

    doAdicionarColuna({campo(TB_IBPT::ID_CODIGO), QStringLiteral("NCM")}, 100);
    doAdicionarColuna({campo(TB_IBPT::DESCRICAO), QStringLiteral("Descrição")}, 420);
    // The four rate columns share one formatter, right alignment and a width of 95.
    const std::pair<QLatin1StringView, QString> aliquotas[] = {
        {TB_IBPT::ALIQ_NACIONAL, QStringLiteral("% Nacional")},
        {TB_IBPT::ALIQ_ESTADUAL, QStringLiteral("% Estadual")},
        {TB_IBPT::ALIQ_MUNICIPAL, QStringLiteral("% Municipal")},
        {TB_IBPT::ALIQ_IMPORTADO, QStringLiteral("% Importado")},
    };
    for (const auto& [nome, titulo] : aliquotas) {
        doAdicionarColuna({campo(nome), titulo, doTextoAliquota, Qt::AlignRight | Qt::AlignVCenter}, 95);
    }
    doAdicionarColuna({campo(TB_IBPT::VERSAO), QStringLiteral("Versão")}, 80);
    doAdicionarColuna({campo(TB_IBPT::DATA_INICIO), QStringLiteral("Início"), doTextoData}, 90);
    doAdicionarColuna({campo(TB_IBPT::DATA_FIM), QStringLiteral("Fim"), doTextoData}, 90);

    // The button goes on the top bar of the base consult screen.
    btnBaixarTabela =
        doAdicionarBotaoTopo(QStringLiteral("BAIXAR TABELA"), QStringLiteral("btnBaixarTabela"));
    connect(btnBaixarTabela, &QPushButton::clicked, this, &TfrmIbptConsulta::btnBaixarTabelaClick);
}

void TfrmIbptConsulta::doConsultar(const QString& aTermo, TRecordSet& aCDS) {
    TServiceIbpt(fIbpt.sessao).doConsultar(aTermo, aCDS);
}

void TfrmIbptConsulta::doExcluirRegistro(TRecordSet&) {
    // A read-only list: the table is replaced only as a whole.
    throw EKardoException(QStringLiteral("A tabela IBPT não permite exclusão de registros !"));
}

void TfrmIbptConsulta::btnBaixarTabelaClick() {
    // Any answer but Sim leaves without opening the dialog.
    if (Dialogos()->doExibeConfirmation(QStringLiteral("CONFIRMAÇÃO"),
                                        QStringLiteral("Essa operação pode demorar alguns MINUTOS !\r\n"
                                                       "Deseja continuar ?")) != TRespostaDialogo::Sim) {
        return;
    }
    // The rows now listed become the dialog's "Qtde Atual". The dialog lives in this stack frame,
    // so its destructor runs when this method returns, and that destructor waits for a launched
    // task.
    TfrmIbptDownload dialogo(cdsRegistro.RecordCount(), fIbpt, Dialogos(), this);
    dialogo.exec();
}
