#pragma once

#include "data/ConexaoInterfaces.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The initial rows of the code tables, kept as UTF-8 CSV files (header row =
// column names) in sementes/ and embedded in the library:
// - TB_CIDADE: the IBGE municipalities (COD_IBGE, ID_UF = state abbreviation);
// - TB_CFOP: TIPO "E" entrada (first digit 1-3) or "S" saída (5-7); OPERACAO
//   "D" dentro do estado (1, 5), "F" fora do estado (2, 6), "E" exterior (3, 7);
//   descriptions in upper case like the register screen writes them;
// - TB_CST: CST codes of the normal regime "N", CSOSN codes "S", and "A" for
//   the fuel monophase CSTs 02, 15, 53 and 61, which Simples Nacional issuers
//   use too;
// - TB_CSTPIS, TB_CSTCOFINS, TB_CSTIPI, TB_ORIGEM (0-8), TB_CRT (1-4),
//   TB_FORMA_PAGAMENTO (tPag codes of the published table), common units of
//   measure and natures of operation.
struct TArquivoSemente {
    QString Tabela;
    QStringList Colunas;
    QList<QStringList> Linhas;
};

class TSementes {
public:
    // Tables that have a seed file, in load order.
    static QStringList doTabelas();
    // Raises when the table has no seed file or the file is malformed.
    static TArquivoSemente doLer(const QString& aTabela);
    // RFC 4180: fields separated by ",", optional double quotes ("" inside
    // quotes is one quote), LF or CR LF line ends; empty lines are skipped.
    static QList<QStringList> doLerCsv(const QByteArray& aConteudo);

    // Inserts every seed row with bound parameters in one transaction on
    // aConexao: the caller's when one is open, else its own (rolled back on
    // failure). Returns the number of rows.
    static int doCarregar(const iConexaoPtr& aConexao);
};
