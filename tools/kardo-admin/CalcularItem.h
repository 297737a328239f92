#pragma once

#include <QString>
#include <QTextStream>

// kardo-admin item calcular: one invoice item of a product for a customer of
// an issuer, computed as the item screen does, with every base and value and
// how it was reached.
struct TPedidoCalculoItem {
    QString Ini; // settings file; empty: the default one
    int Emissor = 0;
    int Produto = 0;
    qlonglong Cliente = 0;
    double Quantidade = 0;
    double Valor = 0; // unit price
    double Desconto = 0;
    double Frete = 0;
    int Cfop = 0; // 0: the product's sale CFOP for the destination
};

// Prints one line per computed column ("BC ICMS ST = ... = 154,00 [...] (...)")
// and one per warning; 0 when the item passes the checks of the save, 1 on
// a refusal (issuer, product or customer missing, a check failing).
int doCalcularItem(const TPedidoCalculoItem& aPedido, QTextStream& aSaida, QTextStream& aErro);
