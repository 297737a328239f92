/*
 * Lays out the CFOP register form on the base register screen. It has a digits-only code editor
 * marked as the key, a description editor, and two option groups whose buttons store letters in
 * TIPO and OPERACAO. Three checks guard the save.
 */
#include "registers/telas/FormularioCfopCadastro.h"

#include "schema/tabelas/TabelaCfop.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

TfrmCfopCadastro::TfrmCfopCadastro(TRecordSet& aRegistro, std::shared_ptr<iDialogos> aDialogos,
                                   iGravacaoCadastroPtr aGravacao, QWidget* aParent)
    : TfrmPadraoCadastro(aRegistro, std::move(aDialogos), std::move(aGravacao), aParent) {
    setObjectName(QStringLiteral("frmCfopCadastro"));
    DefinirTitulo(QStringLiteral("CFOP"));
    auto* edtCfop =
        doAdicionarTexto(QStringLiteral("CFOP"), QStringLiteral("edtCfop"), QString(TB_CFOP::CFOP), 0, 0);
    // Only digits can be typed, so the length check below amounts to exactly four digits: "510"
    // fails with the second message.
    edtCfop->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edtCfop));
    // The code is the key: it is typed once, for a new row.
    edtCfop->setMaximumWidth(140);
    doMarcarEditorChave(edtCfop);
    auto* edtDescricao = doAdicionarTexto(QStringLiteral("Descrição do CFOP"), QStringLiteral("edtDescricao"),
                                          QString(TB_CFOP::DESCRICAO), 1, 0, 3);
    edtDescricao->setMinimumWidth(560);
    // Stored values pair with the labels by position: ENTRADA stores "E" and SAÍDA stores "S".
    doAdicionarOpcoes(QStringLiteral("Entrada ou Saída"),
                      {QStringLiteral("ENTRADA"), QStringLiteral("SAÍDA")},
                      {QStringLiteral("rbEntrada"), QStringLiteral("rbSaida")},
                      {QStringLiteral("E"), QStringLiteral("S")}, QString(TB_CFOP::TIPO), 2, 0);
    // Here DENTRO stores "D", FORA "F" and EXTERIOR "E", the same letter ENTRADA uses in the other
    // group.
    doAdicionarOpcoes(QStringLiteral("Tipo de Operação UF"),
                      {QStringLiteral("DENTRO"), QStringLiteral("FORA"), QStringLiteral("EXTERIOR")},
                      {QStringLiteral("rbDentro"), QStringLiteral("rbFora"), QStringLiteral("rbExterior")},
                      {QStringLiteral("D"), QStringLiteral("F"), QStringLiteral("E")},
                      QString(TB_CFOP::OPERACAO), 2, 1, 2);

    // An empty code also fails the length test below; this test is registered first.
    doAdicionarValidacao([edtCfop] { return edtCfop->text().trimmed().isEmpty(); },
                         QStringLiteral("Informe o CFOP !"));
    doAdicionarValidacao([edtCfop] { return edtCfop->text().trimmed().size() != 4; },
                         QStringLiteral("CFOP deve possuir 4 dígitos !"));
    doAdicionarValidacao([edtDescricao] { return edtDescricao->text().trimmed().isEmpty(); },
                         QStringLiteral("Informe a DESCRIÇÃO DO CFOP !"));
}
