/*
 * Builds the unit-of-measure register form: an abbreviation field marked as the key, a wider
 * description field, both bound to TB_UNIDADE columns, and three checks on them.
 */
#include "registers/telas/FormularioUnidadeMedidaCadastro.h"

#include "schema/tabelas/TabelaUnidade.h"

#include <QLineEdit>

TfrmUnidadeMedidaCadastro::TfrmUnidadeMedidaCadastro(TRecordSet& aRegistro,
                                                     std::shared_ptr<iDialogos> aDialogos,
                                                     iGravacaoCadastroPtr aGravacao, QWidget* aParent)
    : TfrmPadraoCadastro(aRegistro, std::move(aDialogos), std::move(aGravacao), aParent) {
    setObjectName(QStringLiteral("frmUnidadeMedidaCadastro"));
    DefinirTitulo(QStringLiteral("UNIDADE DE MEDIDA"));
    auto* edtSigla = doAdicionarTexto(QStringLiteral("Sigla"), QStringLiteral("edtSigla"),
                                      QString(TB_UNIDADE::ID_UNIDADE), 0, 0);
    // The abbreviation is the key: it is typed once, for a new row.
    doMarcarEditorChave(edtSigla);
    auto* edtDescricao = doAdicionarTexto(QStringLiteral("Descrição"), QStringLiteral("edtDescricao"),
                                          QString(TB_UNIDADE::UNIDADE), 0, 1, 3);
    // The description spans three grid columns beside the abbreviation and is kept at least 400
    // pixels wide.
    edtDescricao->setMinimumWidth(400);
    // Each predicate is true when the entry is wrong and is paired with its message; blanks count
    // as empty after trimming, and a seven-character abbreviation such as "CAIXAS1" fails the
    // second check.
    doAdicionarValidacao([edtSigla] { return edtSigla->text().trimmed().isEmpty(); },
                         QStringLiteral("Informe a SIGLA !"));
    doAdicionarValidacao([edtSigla] { return edtSigla->text().trimmed().size() > 6; },
                         QStringLiteral("SIGLA deve possuir no máximo 6 letras !"));
    doAdicionarValidacao([edtDescricao] { return edtDescricao->text().trimmed().isEmpty(); },
                         QStringLiteral("Informe a Descrição da UNIDADE DE MEDIDA !"));
}
