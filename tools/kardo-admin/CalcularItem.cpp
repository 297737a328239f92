/*
 * Computes one invoice item for a command-line request and prints how each value was reached. The
 * issuer, product and customer are loaded through the register services on one database session,
 * and the IBPT rows are loaded into memory. The tax context and the item are then built from their
 * columns, and TCalculoItem runs with explanations on. The explanation and warning lines go to
 * aSaida. It returns 1 through recusar when the product or customer is missing or when the
 * save-time check throws.
 */
#include "CalcularItem.h"

#include "core/Erro.h"
#include "data/IbptMemoria.h"
#include "data/RecordSet.h"
#include "data/SessaoBanco.h"
#include "invoices/CalculoItem.h"
#include "registers/ServiceCliente.h"
#include "registers/ServiceEmissor.h"
#include "registers/ServiceIbpt.h"
#include "registers/ServiceProduto.h"
#include "schema/Tabelas.h"

namespace {

// Column readers: numero reads a float, and texto trims the text so surrounding spaces do not
// break comparisons with literals such as "101", "1" or "EX".
double numero(const TRecordSet& aCDS, QLatin1StringView aCampo) {
    return aCDS.FieldByName(aCampo).AsFloat();
}

QString texto(const TRecordSet& aCDS, QLatin1StringView aCampo) {
    return aCDS.FieldByName(aCampo).AsString().trimmed();
}

} // namespace

int doCalcularItem(const TPedidoCalculoItem& aPedido, QTextStream& aSaida, QTextStream& aErro) {
    // Flushing aSaida first keeps the lines already printed ahead of the error when both streams
    // share one terminal.
    const auto recusar = [&](const QString& aMensagem) {
        aSaida.flush();
        aErro << "Erro: " << aMensagem << "\n";
        return 1;
    };
    const TSessaoBancoPtr sessao = TSessaoBanco::New(aPedido.Ini);

    TRecordSet emissor;
    TServiceEmissor(sessao).doCarregaEmissor(aPedido.Emissor, emissor);
    TRecordSet produto;
    TServiceProduto(sessao, aPedido.Emissor).doConsultarPorId(aPedido.Produto, produto);
    if (produto.IsEmpty()) {
        return recusar(QStringLiteral("PRODUTO não encontrado !"));
    }
    TRecordSet cliente;
    TServiceCliente(sessao, aPedido.Emissor).doConsultarPorId(aPedido.Cliente, cliente);
    if (cliente.IsEmpty()) {
        return recusar(QStringLiteral("Cliente não encontrado !"));
    }
    TRecordSet linhasIbpt;
    // The rows obtained with an empty first argument are copied into TIbptMemoria, which the
    // context then points to for rate lookups.
    TServiceIbpt(sessao).doConsultar({}, linhasIbpt);
    TIbptMemoria ibpt;
    ibpt.doCarregar(linhasIbpt);

    TContextoItem contexto;
    const qlonglong crt = emissor.FieldByName(TB_EMPRESA::CRT).AsInteger();
    // Only CRT 1 or 4 marks the issuer as Simples; any other number does not.
    contexto.Simples = crt == 1 || crt == 4;
    const QString ufCliente = texto(cliente, TB_PESSOA::UF).toUpper();
    // Example: a customer UF of "ex" is Exterior. For a customer "sp" and issuer "SP", the
    // uppercased UFs match, so the operation is Interna. For a customer "RJ" and issuer "SP", it
    // is Interestadual.
    contexto.Destino = ufCliente == QLatin1String("EX") ? TDestinoOperacao::Exterior
                       : ufCliente != texto(emissor, TB_EMPRESA::UF).toUpper()
                           ? TDestinoOperacao::Interestadual
                           : TDestinoOperacao::Interna;
    contexto.ConsumidorFinal = texto(cliente, TB_PESSOA::CONSUMIDOR_FINAL) == QLatin1String("1");
    // ibpt is local to this function, so the pointer is valid only here, which covers every use of
    // contexto below.
    contexto.Ibpt = &ibpt;

    const TPercentuaisBase percentuais{
        numero(produto, TB_PRODUTO::ICMS_BASE), numero(produto, TB_PRODUTO::ICMSST_BASE),
        numero(produto, TB_PRODUTO::PIS_BASE), numero(produto, TB_PRODUTO::COFINS_BASE),
        numero(produto, TB_PRODUTO::IPI_BASE)};
    TItemCalculo item;
    item.Quantidade = aPedido.Quantidade;
    item.VlUnitario = aPedido.Valor;
    item.VlDesconto = aPedido.Desconto;
    item.VlFrete = aPedido.Frete;
    item.Cst = texto(produto, TB_PRODUTO::CST);
    bool origemOk = false;
    const int origem = texto(produto, TB_PRODUTO::ORIGEM).toInt(&origemOk);
    // When ORIGEM is empty or not a number, toInt fails and the item gets -1 instead of 0.
    item.Origem = origemOk ? origem : -1;
    item.PisCst = texto(produto, TB_PRODUTO::ID_CSTPIS);
    item.CofinsCst = texto(produto, TB_PRODUTO::ID_CSTCOFINS);
    item.IpiCst = texto(produto, TB_PRODUTO::ID_CSTIPI);
    item.Ncm = texto(produto, TB_PRODUTO::NCM);
    item.IcmsAliquota = numero(produto, TB_PRODUTO::ICMS_ALIQUOTA);
    item.ReducaoBcIcms = numero(produto, TB_PRODUTO::REDUCAO_BC_ICMS);
    item.IcmsStAliquota = numero(produto, TB_PRODUTO::ICMSST_ALIQUOTA);
    item.IcmsStMva = numero(produto, TB_PRODUTO::ICMSST_MVA);
    item.ReducaoBcIcmsSt = numero(produto, TB_PRODUTO::REDUCAO_BC_ICMS_ST);
    item.FcpAliquota = numero(produto, TB_PRODUTO::FCP_ALIQUOTA);
    item.PisAliquota = numero(produto, TB_PRODUTO::PIS_ALIQUOTA);
    item.CofinsAliquota = numero(produto, TB_PRODUTO::COFINS_ALIQUOTA);
    item.IpiAliquota = numero(produto, TB_PRODUTO::IPI_ALIQUOTA);
    item.RetBaseUnitario = numero(produto, TB_PRODUTO::ICMSST_RETVALOR_BASE);
    item.RetRetidoUnitario = numero(produto, TB_PRODUTO::ICMSST_RETIDO_ANTERIORMENTE);
    item.RetSubstitutoUnitario = numero(produto, TB_PRODUTO::ICMSST_SUBSTITUTO);
    item.IcmsStRetAliquota = numero(produto, TB_PRODUTO::ICMSST_RETALIQUOTA);
    // The issuer's credit rate is copied only for a Simples issuer with CST 101 or 201; otherwise
    // SnAliqCredito keeps the value TItemCalculo starts with.
    if (contexto.Simples && (item.Cst == QLatin1String("101") || item.Cst == QLatin1String("201"))) {
        item.SnAliqCredito = numero(emissor, TB_EMPRESA::ALIQUOTA_SN);
    }
    // A nonzero --cfop wins. For 0, the product's VENDA_CFOP_DENTRO is used for Interna, and
    // VENDA_CFOP_FORA for both Interestadual and Exterior.
    const int cfop = aPedido.Cfop != 0
                         ? aPedido.Cfop
                         : static_cast<int>(produto
                                                .FieldByName(contexto.Destino == TDestinoOperacao::Interna
                                                                 ? TB_PRODUTO::VENDA_CFOP_DENTRO
                                                                 : TB_PRODUTO::VENDA_CFOP_FORA)
                                                .AsInteger());

    TCalculoItem calculo(contexto, percentuais);
    // Explanations must be switched on before doCalculaValorProduto runs, or Explicacoes() would
    // have nothing to print.
    calculo.DefinirExplicar(true);
    calculo.doCalculaValorProduto(item);
    aSaida << "Item: " << texto(produto, TB_PRODUTO::DESCRICAO) << ", " << item.Cst << ", CFOP " << cfop
           << "\n";
    for (const TExplicacao& e : calculo.Explicacoes()) {
        aSaida << e.Campo << ": " << e.Texto() << "\n";
    }
    for (const TAviso& a : calculo.Avisos()) {
        aSaida << "AVISO " << a.Campo << ": " << a.Mensagem << "\n";
    }
    // The check runs after everything is printed, so a refused item still shows its full
    // computation before the error line.
    try {
        TCalculoItem::doValidarPreenchimento(contexto, item, texto(produto, TB_PRODUTO::DESCRICAO),
                                             texto(produto, TB_PRODUTO::UND), cfop);
    } catch (const std::exception& e) {
        return recusar(doMensagemDe(e));
    }
    return 0;
}
