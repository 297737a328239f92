/*
 * Builds the data module around a database session and loads and positions the issuer list. The
 * constructor refuses a null session, because every accessor dereferences it. doCarregaEmissores
 * refills cdsEmissores through a query from that session. doLocalizaEmissor then moves the list's
 * cursor to the session's current issuer, so it is meant to run after a load.
 */
#include "data/DataModuleDados.h"

#include "core/Erro.h"
#include "data/DatasetFactory.h"

TdmDados::TdmDados(TSessaoBancoPtr aSessao) : fSessao(std::move(aSessao)) {
    if (!fSessao) {
        throw EKardoException(QStringLiteral("Módulo de dados sem sessão com o banco de dados."));
    }
}

void TdmDados::doCarregaEmissores() {
    cdsEmissores.EmptyDataSet();
    // The trailing comma of "E.*," joins the column list to the LABEL expression that the dialect
    // builds in Concatenar on the next line.
    fSessao->NovaConsulta()
        ->Select(QStringLiteral("E.*,"))
        .Concatenar({QStringLiteral("E.RAZAO_SOCIAL"), QStringLiteral("' - '"), QStringLiteral("E.CNPJ")},
                    QStringLiteral("LABEL"))
        .From(QStringLiteral("TB_EMPRESA E"))
        .OrderAsc(QStringLiteral("E.RAZAO_SOCIAL"))
        .OpenSQL(&cdsEmissores);
}

void TdmDados::doLocalizaEmissor() {
    if (cdsEmissores.IsEmpty()) {
        return;
    }
    if (IdEmpresaEmissora() <= 0) {
        throw EKardoException(QStringLiteral("Emissor não selecionado !"));
    }
    // Rows are walked from 1 to RecordCount, and the cursor stays on the matching row when the
    // method returns.
    for (int linha = 1; linha <= cdsEmissores.RecordCount(); ++linha) {
        cdsEmissores.MoverPara(linha);
        if (cdsEmissores.FieldByName(QStringLiteral("ID_EMPRESA")).AsInteger() == IdEmpresaEmissora()) {
            return;
        }
    }
    throw EKardoException(QStringLiteral("Emissor não encontrado !"));
}
