#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// kardo-admin importar-xml: customers (the recipient) and products (the
// items) of NF-e XML files recorded for one issuer, as the register screens'
// "IMPORTAR VIA XML" does.
struct TPedidoImportacaoXml {
    int IdEmissor = 0;
    bool Clientes = false;
    bool Produtos = false;
    QStringList Caminhos; // files and folders (their *.xml files)
    QString ArquivoIni;   // empty: String_Conexao.ini of the working folder
};

// Prints the counters of each kind and one line per file that could not be
// read or recorded. Returns 0 when every file was read and recorded, 1
// otherwise; raises when the import cannot start (database, issuer, no file).
int doImportarXml(const TPedidoImportacaoXml& aPedido, QTextStream& aSaida, QTextStream& aErro);
