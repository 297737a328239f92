/*
 * Builds the operation nature register form: one line edit bound to DESCRICAO, at least 520 wide,
 * and a validation that refuses a blank description.
 */
#include "registers/telas/FormularioNaturezaOperacaoCadastro.h"

#include "schema/tabelas/TabelaNatOperacao.h"

#include <QLineEdit>

TfrmNaturezaOperacaoCadastro::TfrmNaturezaOperacaoCadastro(TRecordSet& aRegistro,
                                                           std::shared_ptr<iDialogos> aDialogos,
                                                           iGravacaoCadastroPtr aGravacao, QWidget* aParent)
    : TfrmPadraoCadastro(aRegistro, std::move(aDialogos), std::move(aGravacao), aParent) {
    setObjectName(QStringLiteral("frmNaturezaOperacaoCadastro"));
    DefinirTitulo(QStringLiteral("NATUREZA DA OPERAÇÃO"));
    auto* edtDescricao = doAdicionarTexto(QStringLiteral("Descrição"), QStringLiteral("edtDescricao"),
                                          QString(TB_NATOPERACAO::DESCRICAO), 0, 0);
    edtDescricao->setMinimumWidth(520);
    // Returns true, a fault, when the trimmed text is empty, so a description of only spaces
    // counts as blank.
    doAdicionarValidacao([edtDescricao] { return edtDescricao->text().trimmed().isEmpty(); },
                         QStringLiteral("Informe a DESCRIÇÃO !"));
}
