#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// One row of the IBPT table: a code (NCM, NBS or service list item), its IPI
// exception, its kind and the approximate tax burden, in percent.
struct TItemIbpt {
    QString Codigo;
    QString Ex;
    int Tipo = 0; // 0 NCM, 1 NBS, 2 service list
    QString Descricao;
    double Nacional = 0;  // federal, national goods
    double Importado = 0; // federal, imported goods
    double Estadual = 0;
    double Municipal = 0;
};

// The published IBPT table in its CSV layout: a header line, then one row per
// code, fields separated by ";", the description between quotes (quotes
// inside doubled), Windows-1252 text, rates with a decimal point, dates as
// dd/mm/yyyy. Validity and version are repeated on every row and kept once.
struct TTabelaIbpt {
    QList<TItemIbpt> Itens;
    QDate VigenciaInicio;
    QDate VigenciaFim;
    QString Versao;

    static inline const QString kCabecalho = QStringLiteral(
        "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
        "vigenciafim;chave;versao;fonte");

    // The whole file, or nothing: a file that cannot be read, a wrong header,
    // a row with another number of fields, a rate that is not a number, a date
    // that is not a date, a kind other than 0, 1 or 2, or a validity or
    // version different from the first row's fails with
    // "Erro [LER TABELA IBPT]: linha N: ...".
    static TTabelaIbpt doLerArquivo(const QString& aArquivo);
    static TTabelaIbpt doLer(const QByteArray& aConteudo);
};
